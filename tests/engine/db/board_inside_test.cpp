// Whether points lie on the board: a table of outlines (a rectangle, a notch,
// a rounded corner, a triangle, an open outline, none) built as their copy on
// layer 33, with points inside, on the edge and beyond it.
#include "engine/db/board_inside.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "libs/graph/geom.h"
#include "support/engine/check_boards.h"

namespace zt {
namespace {

struct arc_piece {
  int32_t cx, cy, r, start, sweep;
};

struct outline_case {
  const char* name;
  std::vector<std::pair<int32_t, int32_t>> polyline;  // closed when first == last
  std::vector<arc_piece> arcs;
  struct probe {
    int32_t x, y;
    int inside;
  };
  std::vector<probe> probes;
};

void outline_store(const outline_case& c) {
  for (size_t i = 1; i < c.polyline.size(); ++i)
    ASSERT_NE(trc_insert_seg(c.polyline[i - 1].first, c.polyline[i - 1].second, c.polyline[i].first,
                             c.polyline[i].second, LAYER_BOARD, ANY_NET, TRC_CODE_BOARD, 0),
              nullptr);
  for (const arc_piece& a : c.arcs) {
    garc* arc = arc_new(a.cx, a.cy, a.r, a.start, a.sweep);
    ASSERT_NE(arc, nullptr);
    ASSERT_NE(trc_store_arc(arc, LAYER_BOARD, ANY_NET, TRC_CODE_BOARD, 0), nullptr);
    arc_free(arc);
  }
}

TEST(BoardInside, PointsAgainstOutlinesOfEveryForm) {
  const outline_case cases[] = {
      {"rectangle",
       {{-1000, -1000}, {1000, -1000}, {1000, 1000}, {-1000, 1000}, {-1000, -1000}},
       {},
       {{0, 0, 1}, {1000, 0, 1}, {1000, 1000, 1}, {1001, 0, 0}, {0, -1001, 0}, {5000, 5000, 0}}},
      // A notch from the top edge down to y = 0 between x = -200 and 200.
      {"notch",
       {{-1000, -1000},
        {1000, -1000},
        {1000, 1000},
        {200, 1000},
        {200, 0},
        {-200, 0},
        {-200, 1000},
        {-1000, 1000},
        {-1000, -1000}},
       {},
       {{0, 500, 0},
        {0, 1, 0},
        {199, 999, 0},
        {0, 0, 1},
        {200, 500, 1},
        {0, -500, 1},
        {500, 500, 1},
        {-500, 999, 1}}},
      // The top right corner rounded with radius 500 about (500, 500).
      {"rounded corner",
       {{500, 1000}, {-1000, 1000}, {-1000, -1000}, {1000, -1000}, {1000, 500}},
       {{500, 500, 500, 0, 5760}},
       {{950, 950, 0}, {900, 850, 0}, {800, 800, 1}, {600, 900, 1}, {0, 0, 1}, {999, 400, 1}}},
      {"triangle",
       {{0, 0}, {1000, 0}, {0, 1000}, {0, 0}},
       {},
       {{400, 400, 1}, {500, 500, 1}, {501, 500, 0}, {600, 600, 0}, {-1, 10, 0}}},
      // An open outline bounds nothing exactly: the board extent serves.
      {"open", {{-1000, 600}, {1000, 600}}, {}, {{0, 0, 1}, {0, 700, 1}, {0, 1001, 0}}},
      {"none", {}, {}, {{0, 0, 1}, {20000, -20000, 1}}},
  };
  auto b = check_tech(2);
  for (const outline_case& c : cases) {
    SCOPED_TRACE(c.name);
    board_min = {-1000, -1000};
    board_max = {1000, 1000};
    outline_store(c);
    board_outline_shape s;
    board_outline_take(&s);
    board_outline_shape indexed = s;
    board_outline_index(&indexed);
    for (const auto& p : c.probes) {
      EXPECT_EQ(board_outline_holds(s, p.x, p.y), p.inside) << "(" << p.x << ", " << p.y << ")";
      EXPECT_EQ(board_outline_holds(indexed, p.x, p.y), p.inside)
          << "(" << p.x << ", " << p.y << ")";
      EXPECT_EQ(board_pnt_inside(p.x, p.y), p.inside) << "(" << p.x << ", " << p.y << ")";
    }
    // The cells answer as the pieces do, everywhere.
    int differ = 0;
    for (int32_t y = -1050; y <= 1050; y += 7)
      for (int32_t x = -1050; x <= 1050; x += 7)
        differ += board_outline_holds(s, x, y) != board_outline_holds(indexed, x, y);
    EXPECT_EQ(differ, 0);
    // A box the outline holds away from its pieces, and one across the right
    // edge that none but "none" holds.
    board_outline_keep(1);
    const bool triangle = std::string(c.name) == "triangle";
    EXPECT_EQ(
        triangle ? board_box_within(100, 100, 200, 200) : board_box_within(-900, -900, -700, -700),
        1);
    EXPECT_EQ(board_box_within(900, -100, 1100, 100), std::string(c.name) == "none" ? 1 : 0);
    board_outline_keep(0);
    trc_layer_clear(LAYER_BOARD);
  }
}

}  // namespace
}  // namespace zt
