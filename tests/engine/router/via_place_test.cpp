// Via places: candidate via points on stored lines turned into open points
// for lines on another layer.
#include "engine/router/via_place.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/router_opts.h"
#include "engine/db/text.h"
#include "engine/router/line_store.h"
#include "engine/router/open_points.h"
#include "engine/router/route_profile.h"
#include "engine/router/route_run.h"
#include "engine/router/route_window.h"
#include "engine/router/step_cost.h"
#include "engine/router/via_expand.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/check_boards.h"

namespace zt {
namespace {

// One far point target per side, so that every open point has a cost.
start_pt far_targets[2] = {{nullptr, 5000, 5000, 5000, 0, 3}, {nullptr, -5000, 5000, 5000, 0, 3}};
start_pt* test_targets(int side) { return &far_targets[side & 1]; }

// An open point as the tests compare it: (line's constant coordinate, pos,
// low, high, layer, direction byte).
using open_row = std::tuple<int32_t, int32_t, int32_t, int32_t, int, int>;

std::vector<open_row> opens(int side) {
  std::vector<open_row> out;
  for (open_pt* p = open_first(side); p; p = p->next)
    out.emplace_back(line_of(p->node)->c, p->pos, p->low, p->high, p->layer, p->dir);
  std::sort(out.begin(), out.end());
  return out;
}

// A two-layer board without copper (check_tech: vias fit everywhere), design
// grid 50, the routing window over the whole working area, route net 1.
struct ViaPlaceTest : ::testing::Test {
  board_builder b = check_tech();
  void SetUp() override {
    txt_pool_init();
    router_pools_init();
    grid_size = 50;
    route_step_set(10);
    router_opts_from_mask(ROUTER_FINE_STEP);
    route_profile = route_profile_words{1, 1, 1000, 1000, 40, 0};
    via_group_weight = 2;
    autoroute_net = 1;
    route_win = {-20000, -20000, 20000, 20000};
    step_cost_targets_from(test_targets);
    via_place_reset();
  }
  void TearDown() override {
    open_lists_free();
    free_stores();
    step_cost_targets_from(nullptr);
    route_window_reset();
    router_opts_default();
  }

  static CNODE* put(int dir, int layer, int side, int32_t c, int32_t low, int32_t high,
                    CNODE* parent = nullptr) {
    line_rec r{};
    r.parent = parent;
    r.c = c;
    r.high = high;
    r.entry = low;
    r.cost = 10;
    r.flags = line_dir_flags(dir);
    r.layer = static_cast<uint8_t>(layer);
    line_candidate cand{&r, low};
    return store_line(&cand, side);
  }
};

// New lines in the carrying line's own direction cannot be launched from it:
// the "not implemented" text and no point.
TEST_F(ViaPlaceTest, OwnDirectionIsRefused) {
  CNODE* h = put(1, 1, 0, 0, -500, 500);
  ASSERT_NE(h, nullptr);
  via_pt* list = nullptr;
  via_pts_append(&list, 0, 0);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(place_via_pnts(list, h, 0, -100, 100, 2, 1, 0, 3), 0);
  const std::string text = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(text.rfind(" function place_via_pnts in file Pcbrt11 at line ", 0), 0u) << text;
  via_pts_free(list);
}

// Candidates on a vertical line x = 0 (y = -100, 0, 100, and one beside it
// at x = 30): the mode picks those at or below the position, at or above
// it, or both; the one at the position always. The open points are for
// horizontal lines through the candidates on the other layer.
TEST_F(ViaPlaceTest, ModeChoosesTheCandidates) {
  CNODE* q = put(1, 1, 0, 50, -500, 500);
  CNODE* n = put(2, 1, 0, 0, -500, 500, q);
  ASSERT_TRUE(q && n);
  struct {
    int mode;
    std::vector<int32_t> want;  // the new lines' y
    bool relaunch;              // the candidate beside N: a parallel through it from Q
  } cases[] = {
      {0, {0}, false},
      {1, {-100, 0}, false},
      {2, {0, 100}, false},
      {3, {-100, 0, 100}, true},
  };
  for (const auto& t : cases) {
    via_pt* list = nullptr;
    for (auto [x, y] : {std::pair{0, -100}, {0, 0}, {0, 100}, {30, 50}})
      via_pts_append(&list, x, y);
    EXPECT_EQ(place_via_pnts(list, n, 0, -400, 400, 2, 1, 0, t.mode), 1) << t.mode;
    via_pts_free(list);
    std::vector<open_row> want;
    for (int32_t y : t.want) want.emplace_back(0, y, -400, 400, 2, 1);
    if (t.relaunch) want.emplace_back(50, 30, -500, 500, 1, 2);
    std::sort(want.begin(), want.end());
    EXPECT_EQ(opens(0), want) << t.mode;
    open_lists_free();
  }
  // Nothing on the line: nothing added.
  via_pt* beside = nullptr;
  via_pts_append(&beside, 30, 0);
  EXPECT_EQ(place_via_pnts(beside, n, 0, -400, 400, 2, 1, 0, 1), 0);
  via_pts_free(beside);
  EXPECT_TRUE(opens(0).empty());
}

// On a diagonal line the candidates are (v, w); the new line's constant
// coordinate is taken from the board point.
TEST_F(ViaPlaceTest, DiagonalLineCandidates) {
  CNODE* n = put(4, 1, 0, 0, -1000, 1000);  // x = y
  ASSERT_NE(n, nullptr);
  via_pt* list = nullptr;
  via_pts_append(&list, 0, 200);  // (100, 100)
  EXPECT_EQ(place_via_pnts(list, n, 200, -400, 400, 2, 2, 0, 0), 1);
  via_pts_free(list);
  EXPECT_EQ(opens(0), (std::vector<open_row>{{0, 100, -400, 400, 2, 2}}));
}

// The places a and b are lines of L's direction (horizontal, layer 2) beside
// an obstacle; on a vertical line of layer 1 each becomes an open point up
// to (which 0) or from (which 1) the crossing, and is served then.
TEST_F(ViaPlaceTest, TryOnLineServesThePlaces) {
  CNODE* n = put(2, 1, 0, 0, -500, 500);
  CNODE* n_short = put(2, 1, 0, 300, -50, 50);
  CNODE* l = put(1, 2, 0, 0, 600, 900);
  CNODE* l_same = put(1, 1, 0, 0, 600, 900);
  ASSERT_TRUE(n && n_short && l && l_same);
  struct {
    const char* what;
    CNODE* node;
    CNODE* line;
    int which;
    uint32_t opts;
    int open_after;
    std::vector<open_row> want;
  } cases[] = {
      {"which 0",
       n,
       l,
       0,
       ROUTER_FINE_STEP,
       0,
       {{0, -100, -1000, 0, 2, 1}, {0, 100, -1000, 0, 2, 1}}},
      {"which 1",
       n,
       l,
       1,
       ROUTER_FINE_STEP,
       0,
       {{0, -100, 0, 1000, 2, 1}, {0, 100, 0, 1000, 2, 1}}},
      {"same layer: no via needed",
       n,
       l_same,
       0,
       ROUTER_NO_VIAS,
       0,
       {{0, -100, -1000, 0, 1, 1}, {0, 100, -1000, 0, 1, 1}}},
      {"no vias", n, l, 0, ROUTER_NO_VIAS, 3, {}},
      {"the places miss the line", n_short, l, 0, ROUTER_FINE_STEP, 3, {}},
  };
  for (const auto& t : cases) {
    router_opts_from_mask(t.opts);
    via_places_open(1, 1);
    via_try_on_line(t.node, -100, 100, t.line, -1000, 1000, t.which, 0);
    EXPECT_EQ(via_places_open_mask(), t.open_after) << t.what;
    EXPECT_EQ(opens(0), t.want) << t.what;
    open_lists_free();
  }
  // A served place is not tried again; a missing one (NO_POINT) is never.
  router_opts_from_mask(ROUTER_FINE_STEP);
  via_places_open(0, 1);
  via_try_on_line(n, -100, NO_POINT, l, -1000, 1000, 0, 0);
  EXPECT_TRUE(opens(0).empty());
  // A line parallel to L is passed over.
  via_places_open(1, 1);
  via_try_on_line(l_same, -100, 100, l, -1000, 1000, 0, 0);
  EXPECT_EQ(via_places_open_mask(), 3);
}

// A via point between a line of each tree: within one grid step of a line,
// an open point across that line at the via, its cost raised by len_weight
// per unit of the offset; farther from an orthogonal line, open points on
// the stored lines of its tree that the parallel through the via crosses.
TEST_F(ViaPlaceTest, ProjectViaPoint) {
  route_profile.len_weight = 3;
  CNODE* a = put(1, 1, 1, 0, -500, 500);    // tree 1 (1 - side), y = 0
  CNODE* bl = put(2, 2, 0, 20, -500, 500);  // tree 0, x = 20
  ASSERT_TRUE(a && bl);
  via_pt near{nullptr, 50, 50};
  project_via_pnt(&near, a, bl, 1000, 0);
  // On A: a vertical line at x = 50 over y 0..50, cost 1000 + 3 x 50.
  ASSERT_EQ(opens(1), (std::vector<open_row>{{0, 50, 0, 50, 1, 2}}));
  EXPECT_EQ(open_first(1)->cost, 1150);
  // On B: a horizontal line at y = 50 over x 20..50, cost 1000 + 3 x 30.
  ASSERT_EQ(opens(0), (std::vector<open_row>{{20, 50, 20, 50, 2, 1}}));
  EXPECT_EQ(open_first(0)->cost, 1090);
  open_lists_free();
  // 200 above A, beyond A's entry (0): tree 1's lines crossing y = 200
  // between A's low end and its entry; S at x = -100 (layer 1) and T at
  // x = -300 on layer 2 (a via joins them there). Beyond the entry: not
  // scanned.
  line_of(a)->entry = 0;
  CNODE* s = put(2, 1, 1, -100, -500, 500);
  CNODE* t = put(2, 2, 1, -300, -500, 500);
  CNODE* beyond = put(2, 1, 1, 400, -500, 500);
  ASSERT_TRUE(s && t && beyond);
  via_pt far{nullptr, 50, 200};
  project_via_pnt(&far, a, nullptr, 1000, 0);
  EXPECT_EQ(opens(1),
            (std::vector<open_row>{{-300, 200, -300, 50, 1, 1}, {-100, 200, -100, 50, 1, 1}}));
  open_lists_free();
  // Before the entry: the part from the entry to the high end.
  via_pt before{nullptr, -50, 200};
  line_of(a)->entry = -50;
  project_via_pnt(&before, a, nullptr, 1000, 0);
  EXPECT_EQ(opens(1), (std::vector<open_row>{{400, 200, -50, 400, 1, 1}}));
}

}  // namespace
}  // namespace zt
