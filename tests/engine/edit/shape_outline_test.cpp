// The shape editor's outline list: starting and adding line segments
// (continuing at a point within half a grid, new strokes, the pen-up flips
// of a segment drawn over itself, ends made even), tidying, removing and
// moving points, the neighbour of a point, adding arcs and the list limits;
// and seeded random edit scripts after which the outline stays tidy and
// tidying never changes what is drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/shape.h"
#include "engine/edit/shape_editor.h"
#include "engine/edit/shape_editor_ops.h"
#include "engine/engine_life.h"
#include "libs/pelib/msgcat.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"

namespace zt {
namespace {

std::string outline_text() {
  std::string s;
  for (int i = 0; i < shape_work_point_count; ++i) {
    const shape_vertex& v = shape_work_points[i];
    if (!s.empty()) s += ' ';
    if (v.x & SHAPE_PEN_UP) s += '*';
    s += std::to_string(v.x & ~SHAPE_PEN_UP) + "," + std::to_string(v.y);
  }
  return s;
}

// Sets the outline from the same text form.
void outline_set(const std::string& text) {
  shape_work_point_count = 0;
  size_t i = 0;
  while (i < text.size()) {
    const bool up = text[i] == '*';
    if (up) ++i;
    size_t used = 0;
    const int x = std::stoi(text.substr(i), &used);
    i += used + 1;
    const int y = std::stoi(text.substr(i), &used);
    i += used;
    while (i < text.size() && text[i] == ' ') ++i;
    shape_work_point_add(x, y, up);
  }
}

using segment = std::tuple<int32_t, int32_t, int32_t, int32_t>;

// The drawn segments of the outline, each with its lower end first.
std::set<segment> drawn() {
  std::set<segment> out;
  for (int i = 0; i + 1 < shape_work_point_count; ++i) {
    const shape_vertex& a = shape_work_points[i];
    const shape_vertex& b = shape_work_points[i + 1];
    if (b.x & SHAPE_PEN_UP) continue;
    segment s{a.x & ~1, a.y, b.x & ~1, b.y};
    segment r{b.x & ~1, b.y, a.x & ~1, a.y};
    if (std::get<0>(s) == std::get<2>(s) && std::get<1>(s) == std::get<3>(s)) continue;
    out.insert(std::min(s, r));
  }
  return out;
}

// What a tidy outline never holds: two equal points in a row, two pen-up
// points in a row, a pen-up point last, a first point without the pen-up
// bit, an odd y.
std::string untidy() {
  const shape_vertex* p = shape_work_points;
  const int n = shape_work_point_count;
  if (n > 0 && !(p[0].x & SHAPE_PEN_UP)) return "first point not pen-up";
  if (n > 0 && (p[n - 1].x & SHAPE_PEN_UP)) return "pen-up point last";
  for (int i = 0; i + 1 < n; ++i) {
    if ((p[i].x & ~1) == (p[i + 1].x & ~1) && p[i].y == p[i + 1].y)
      return "equal points at " + std::to_string(i);
    if ((p[i].x & SHAPE_PEN_UP) && (p[i + 1].x & SHAPE_PEN_UP))
      return "two pen-up points at " + std::to_string(i);
  }
  for (int i = 0; i < n; ++i)
    if (p[i].y & 1) return "odd y at " + std::to_string(i);
  return "";
}

class ShapeOutline : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    grid_size = 20;  // a point within 10 units is found
    shape_work_clear();
    shape_editor_reset();
  }
  void TearDown() override { engine_exit(0); }

  scripted_engine_backend ui;
};

struct seg_case {
  const char* name;
  const char* outline_before;
  std::vector<segment> drawn_segments;  // each through shape_segment_add
  const char* outline_after;
};

TEST_F(ShapeOutline, SegmentsContinueFlipAndStartStrokes) {
  const seg_case cases[] = {
      {"a new line starts a stroke", "", {{0, 0, 200, 0}}, "*0,0 200,0"},
      {"continues at its last point within half a grid",
       "*0,0 200,0",
       {{196, 6, 200, 200}},
       "*0,0 200,0 200,200"},
      {"a start in the middle of the list starts a stroke at the end",
       "*0,0 200,0 200,200",
       {{8, -4, -200, 0}},
       "*0,0 200,0 200,200 *0,0 -200,0"},
      {"elsewhere: a new stroke",
       "*0,0 200,0",
       {{500, 500, 600, 500}},
       "*0,0 200,0 *500,500 600,500"},
      {"drawn over a segment: its end is lifted",
       "*0,0 200,0 200,200 0,200",
       {{200, 0, 200, 200}},
       "*0,0 200,0 *200,200 0,200"},
      {"drawn over again: restored",
       "*0,0 200,0 200,200 0,200",
       {{200, 0, 200, 200}, {200, 0, 200, 200}},
       "*0,0 200,0 200,200 0,200"},
      {"drawn backwards over a segment: the same",
       "*0,0 200,0 200,200 0,200",
       {{200, 200, 200, 0}},
       "*0,0 200,0 *200,200 0,200"},
      {"the first segment of a stroke lifted: the stroke starts later",
       "*0,0 200,0 200,200",
       {{0, 0, 200, 0}},
       "*200,0 200,200"},
      {"drawn towards an existing point: starts there",
       "*0,0 200,0 200,200",
       {{600, 600, 200, 0}},
       "*0,0 200,0 200,200 *200,0 600,600"},
      {"odd ends made even", "", {{1, 3, 201, -5}}, "*0,2 200,-6"},
      {"no length: nothing", "*0,0 200,0", {{200, 0, 200, 0}}, "*0,0 200,0"},
  };
  for (const seg_case& c : cases) {
    SCOPED_TRACE(c.name);
    outline_set(c.outline_before);
    shape_edit_modified = 0;
    for (const segment& s : c.drawn_segments)
      shape_segment_add(std::get<0>(s), std::get<1>(s), std::get<2>(s), std::get<3>(s));
    EXPECT_EQ(outline_text(), c.outline_after);
    EXPECT_EQ(shape_edit_modified, std::string(c.name) == "no length: nothing" ? 0 : 1);
  }
}

TEST_F(ShapeOutline, LineStartFindsOrAppends) {
  outline_set("*0,0 200,0");
  int32_t x = 211, y = -9;
  EXPECT_EQ(shape_line_start(&x, &y), 0);
  EXPECT_EQ(x, 200) << "snapped to the point";
  EXPECT_EQ(y, 0);
  EXPECT_EQ(shape_line_first, 1);
  x = 213;
  y = -9;
  EXPECT_EQ(shape_line_start(&x, &y), 0);
  EXPECT_EQ(outline_text(), "*0,0 200,0 *212,-10") << "just outside the window";
  EXPECT_EQ(shape_line_first, 2);
}

TEST_F(ShapeOutline, TidyRemovingAndMovingPoints) {
  struct row {
    const char* before;
    const char* after;
  } tidy_rows[] = {
      {"*0,0 0,0 200,0", "*0,0 200,0"},
      {"*0,0 200,0 *200,0 200,200", "*0,0 200,0 200,200"},  // a stroke continued
      {"*0,0 *100,0 200,0", "*100,0 200,0"},
      {"*0,0 200,0 *300,0", "*0,0 200,0"},
      {"*0,0", ""},
      {"0,0 200,0", "*0,0 200,0"},
      {"*0,0 *0,0 *0,0 200,0 200,0", "*0,0 200,0"},
  };
  for (const row& r : tidy_rows) {
    SCOPED_TRACE(r.before);
    outline_set(r.before);
    shape_outline_tidy();
    EXPECT_EQ(outline_text(), r.after);
  }

  struct remove_row {
    const char* before;
    int index;
    const char* after;
  } remove_rows[] = {
      {"*0,0 200,0 200,200", 0, "*200,0 200,200"},  // the next point starts the stroke
      {"*0,0 200,0 200,200", 1, "*0,0 200,200"},
      {"*0,0 200,0 *0,100 200,100", 1, "*0,0 *0,100 200,100"},
      {"*0,0 200,0", 5, "*0,0 200,0"},
  };
  for (const remove_row& r : remove_rows) {
    SCOPED_TRACE(r.before);
    outline_set(r.before);
    shape_vertex_remove(r.index);
    EXPECT_EQ(outline_text(), r.after);
  }

  outline_set("*0,0 200,0");
  shape_vertex_set(0, 31, 45);
  shape_vertex_set(1, -31, -45);
  EXPECT_EQ(outline_text(), "*30,44 -32,-46") << "even, the pen-up bit kept";
}

TEST_F(ShapeOutline, NeighbourOfAPoint) {
  outline_set("*0,0 200,0 400,0 *0,300 200,300");
  shape_vertex* v = shape_work_points;
  EXPECT_EQ(shp_vertex_neighbour(&v[1], 150, 10), &v[0]);
  EXPECT_EQ(shp_vertex_neighbour(&v[1], 250, 10), &v[2]);
  EXPECT_EQ(shp_vertex_neighbour(&v[1], 200, 0), &v[2]) << "a tie: the one after";
  EXPECT_EQ(shp_vertex_neighbour(&v[0], -50, 0), &v[1]) << "a stroke's start has none before";
  EXPECT_EQ(shp_vertex_neighbour(&v[2], 500, 0), &v[1]) << "the next starts a stroke";
  EXPECT_EQ(shp_vertex_neighbour(&v[4], 0, 0), &v[3]);
  outline_set("*0,0");
  EXPECT_EQ(shp_vertex_neighbour(&shape_work_points[0], 0, 0), nullptr);
  EXPECT_EQ(shp_vertex_neighbour(nullptr, 0, 0), nullptr);
}

TEST_F(ShapeOutline, ArcsAreNormalisedAndLimited) {
  struct row {
    int32_t start, sweep;
    int16_t stored_start, stored_sweep;
  } rows[] = {
      {5760, -5760, 0, 5760},        {100, 23040, 0, 23040}, {-100, -23040, 0, 23040},
      {20000, 5000, 20000, 5000},    {0, -30000, 0, 23040},  {-5760, 5760, 17280, 5760},
      {11520, -17280, 17280, 17280},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.start) + " " + std::to_string(r.sweep));
    shape_work_arc_count = 0;
    shape_edit_modified = 0;
    ASSERT_EQ(shape_arc_add(10, 20, 30, r.start, r.sweep), 0);
    EXPECT_EQ(shape_work_arcs[0].start, r.stored_start);
    EXPECT_EQ(shape_work_arcs[0].sweep, r.stored_sweep);
    EXPECT_EQ(shape_edit_modified, 1);
  }
  shape_work_arc_count = 0;
  for (int i = 0; i < SHAPE_MAX_ARCS; ++i) ASSERT_EQ(shape_arc_add(i, 0, 10, 0, 100), 0);
  EXPECT_EQ(shape_arc_add(0, 0, 10, 0, 100), -1);
  EXPECT_EQ(shape_work_arc_count, SHAPE_MAX_ARCS);
  EXPECT_EQ(shape_arc_remove(0), 0);
  EXPECT_EQ(shape_work_arcs[0].cx, 1) << "the following arcs move down";
  EXPECT_EQ(shape_arc_remove(SHAPE_MAX_ARCS), -1);
}

// At 1000 points the line stops growing with error 54, and no index the
// line keeps points outside the list.
TEST_F(ShapeOutline, FullOutlineStopsTheLine) {
  command_session s(ui);
  struct row {
    const char* name;
    int filled;     // points before (one stroke along y = 0)
    segment added;  // the segment then drawn
    int count_after;
    int errors;
  } rows[] = {
      {"continuing at the last point, one left",
       SHAPE_MAX_POINTS - 1,
       {2 * (SHAPE_MAX_POINTS - 2), 0, 0, 600},
       SHAPE_MAX_POINTS,
       0},
      {"continuing at the last point, none left",
       SHAPE_MAX_POINTS,
       {2 * (SHAPE_MAX_POINTS - 1), 0, 0, 600},
       SHAPE_MAX_POINTS,
       1},
      {"a new stroke, one left", SHAPE_MAX_POINTS - 1, {0, 900, 100, 900}, SHAPE_MAX_POINTS, 1},
      {"from the first point, one left", SHAPE_MAX_POINTS - 1, {0, 0, 0, 600}, SHAPE_MAX_POINTS, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    shape_work_point_count = 0;
    // Points 2 apart: within one grid window, so a start finds the nearest.
    for (int i = 0; i < r.filled; ++i) shape_work_point_add(2 * i, 0, i == 0);
    s.run([&] {
      return shape_segment_add(std::get<0>(r.added), std::get<1>(r.added), std::get<2>(r.added),
                               std::get<3>(r.added));
    });
    EXPECT_EQ(shape_work_point_count, r.count_after);
    EXPECT_LE(shape_line_cur, shape_work_point_count - 1);
    EXPECT_LE(shape_line_first, shape_work_point_count - 1);
    EXPECT_EQ(s.count(ERR_TOO_MANY_OUTLINE_POINTS), r.errors);
    shape_outline_tidy();
    EXPECT_EQ(untidy(), "");
  }
}

// Seeded random edit scripts on a small grid (so that segments meet and
// retrace each other): after every step and the tidying the editor's commands
// run, the outline is tidy, tidying again changes nothing, and tidying never
// changes the drawn segments.
TEST_F(ShapeOutline, RandomEditScriptsStayTidy) {
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    auto coord = [&] { return int32_t(std::uniform_int_distribution<int>(0, 4)(rng)) * 40; };
    shape_work_point_count = 0;
    for (int step = 0; step < 200; ++step) {
      const int op = std::uniform_int_distribution<int>(0, 9)(rng);
      if (op < 7) {
        shape_segment_add(coord(), coord(), coord(), coord());
      } else if (op < 9 && shape_work_point_count > 0) {
        shape_vertex_remove(std::uniform_int_distribution<int>(0, shape_work_point_count - 1)(rng));
      } else if (shape_work_point_count > 0) {
        shape_vertex_set(std::uniform_int_distribution<int>(0, shape_work_point_count - 1)(rng),
                         coord() + 1, coord() + 1);
      }
      const std::set<segment> before = drawn();
      shape_outline_tidy();
      ASSERT_EQ(untidy(), "") << "step " << step << ": " << outline_text();
      ASSERT_EQ(drawn(), before) << "step " << step;
      const std::string once = outline_text();
      shape_outline_tidy();
      ASSERT_EQ(outline_text(), once);
    }
  }
}

}  // namespace
}  // namespace zt
