// The bus expansion: which stored lines it handles (root lines with stops,
// lines with a grandparent) and which it leaves to the fall-back, the open
// points it places beside the obstacles by the side flags, the fall-back's
// points, and the side flags, which a nested expansion with exchanged flags
// gives back.
#include "engine/router/bus_expand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/text.h"
#include "engine/router/line_store.h"
#include "engine/router/open_points.h"
#include "engine/router/route_conn.h"
#include "engine/router/route_profile.h"
#include "engine/router/route_run.h"
#include "engine/router/route_window.h"
#include "engine/router/search_core.h"
#include "engine/router/step_cost.h"
#include "support/engine/check_boards.h"

namespace zt {
namespace {

// An open point as (direction byte, constant coordinate, low, high, layer).
using point_row = std::tuple<int, int32_t, int32_t, int32_t, int>;

start_pt far_target{nullptr, 3000, 3000, 3000, 0, 3};
start_pt* one_far_target(int side) { return side == 0 ? &far_target : nullptr; }

// Layer 1 prefers horizontal lines, layer 2 vertical ones; the routing window
// spans (-5000, -5000)-(5000, 5000) and side 0 heads for a target far away.
struct BusExpandTest : ::testing::Test {
  board_builder b = check_tech();
  void SetUp() override {
    txt_pool_init();
    router_pools_init();
    grid_size = 25;
    autoroute_half_width = 10;
    autoroute_clear = 5;
    layer_dir[0] = 1;
    layer_dir[1] = 2;
    route_win_layer = 1;
    num_layers = 2;
    route_win = {-5000, -5000, 5000, 5000};
    route_profile = route_profile_words{1, 1, 1000, 1000, 40, 0};
    via_group_weight = 2;
    autoroute_net = 1;
    step_cost_targets_from(one_far_target);
  }
  void TearDown() override {
    open_lists_free();
    step_cost_targets_from(nullptr);
    free_stores();
  }

  static void set_flags(int a, int b) {
    route_side_a_set(a, 0);
    route_side_b_set(b, 0);
  }
  // Side 0's open points, sorted.
  static std::vector<point_row> points() {
    std::vector<point_row> rows;
    for (open_pt* p = open_first(0); p; p = p->next)
      rows.emplace_back(p->dir, p->pos, p->low, p->high, p->layer);
    std::sort(rows.begin(), rows.end());
    return rows;
  }
  static std::vector<point_row> sorted(std::vector<point_row> rows) {
    std::sort(rows.begin(), rows.end());
    return rows;
  }

  // Stores a line of side 0; its stops are copies of the given pads.
  static CNODE* put(int dir, int layer, int32_t c, int32_t low, int32_t high, int32_t entry,
                    CNODE* parent = nullptr, const pad_handle* low_pad = nullptr,
                    const pad_handle* high_pad = nullptr) {
    line_rec r{};
    r.parent = parent;
    r.c = c;
    r.high = high;
    r.entry = entry;
    r.flags = line_dir_flags(dir);
    r.layer = static_cast<uint8_t>(layer);
    line_candidate cand{&r, low};
    CNODE* node = store_line(&cand, 0);
    EXPECT_NE(node, nullptr);
    line_rec* line = line_of(node);
    if (low_pad) {
      line->low_stop = OBJ_PAD;
      line->low_handle = pad_handle_copy(pad_handle_new(), low_pad);
    }
    if (high_pad) {
      line->high_stop = OBJ_PAD;
      line->high_handle = pad_handle_copy(pad_handle_new(), high_pad);
    }
    return node;
  }
};

TEST_F(BusExpandTest, RootLineNeedsAStopWithABoxOnItsLayer) {
  b.net(3).pad(0, -400, fake_cmp(0), 0, TH);
  pad_handle th = pad_last;
  b.net(3).pad(0, 400, fake_cmp(1), 0, SMD, 0, layer_bit(1));
  pad_handle smd = pad_last;
  // Vertical lines on layer 2 between the two pads.
  EXPECT_EQ(bus_expand(put(2, 2, 0, -300, 300, 0, nullptr, &th, &smd), 1, 0), 1);
  EXPECT_EQ(bus_expand(put(2, 2, 25, -300, 300, 0, nullptr, nullptr, &th), 1, 0), 1);
  // The surface pad has no copper on layer 2: no box, nothing to follow.
  EXPECT_EQ(bus_expand(put(2, 2, 50, -300, 300, 0, nullptr, nullptr, &smd), 1, 0), 0);
  EXPECT_EQ(bus_expand(put(2, 2, 75, -300, 300, 0), 1, 0), 0);
  // A direction of its own or no direction: nothing.
  EXPECT_EQ(bus_expand(put(2, 2, 100, -300, 300, 0, nullptr, &th), 2, 0), 0);
  EXPECT_EQ(bus_expand(put(2, 2, 125, -300, 300, 0, nullptr, &th), 3, 0), 0);
}

TEST_F(BusExpandTest, LineWithoutGrandparentIsLeftToTheFallBack) {
  b.net(3).pad(1100, 0, fake_cmp(0), 0, TH);
  pad_handle th = pad_last;
  CNODE* root = put(1, 1, 0, 0, 1000, 0, nullptr, nullptr, &th);
  CNODE* child = put(2, 1, 500, 0, 800, 0, root, &th, &th);
  EXPECT_EQ(bus_expand(child, 1, 0), 0);
}

// G horizontal on y = 0 stopped by a pad at (1100, 0); P of direction 4
// leaves G at x = 900 and L runs horizontally from P's high end at
// (1000, 100). The pad is G's high-end object; whether L reaches past its
// box or not, the expansion answers 1, and the side flags keep their values
// whatever nested expansion ran.
TEST_F(BusExpandTest, GrandparentCaseKeepsTheSideFlags) {
  b.net(3).pad(1100, 0, fake_cmp(0), 0, TH);
  pad_handle th = pad_last;
  CNODE* g = put(1, 1, 0, 0, 1000, 0, nullptr, nullptr, &th);
  CNODE* p = put(4, 1, 900, 900, 1100, 900, g);
  struct {
    int32_t l_high;
    int a, b;
  } cases[] = {{1200, 64, 0}, {1100, 64, 0}, {1200, 0, 64}, {1100, 64, 64}, {1100, 0, 0}};
  int32_t y = 100;
  for (const auto& t : cases) {
    CNODE* l = put(1, 1, y++, 1000, t.l_high, 1000, p);
    route_side_a_set(t.a, 0);
    route_side_b_set(t.b, 0);
    EXPECT_EQ(bus_expand(l, 2, 0), 1) << t.l_high;
    EXPECT_EQ(route_side_a(0), t.a) << t.l_high;
    EXPECT_EQ(route_side_b(0), t.b) << t.l_high;
    EXPECT_EQ(line_of(l)->parent, p) << "the parent comes back";
  }
}

// A vertical root line on x = 0 between two pads at (0, -400) and (0, 400)
// (keep-out boxes y <= -350 and y >= 350). Each pad gets a horizontal line
// midway between L's entry (0) and its box edge, on the grid: y = -175 and
// y = 175. It starts at L when B is clear and at the box's left edge when B
// is set; it ends at L when A is clear and at the box's right edge when A is
// set. A set flag also lets a diagonal run from L along the pad, no further
// out than the midpoint.
TEST_F(BusExpandTest, RootLineBetweenPadsFollowsTheSideFlags) {
  route_win_layer = 2;
  b.net(3).pad(0, -400, fake_cmp(0), 0, TH);
  pad_handle below = pad_last;
  b.net(3).pad(0, 400, fake_cmp(1), 0, TH);
  pad_handle above = pad_last;
  struct {
    int a, b;
    std::vector<point_row> want;
  } cases[] = {
      {0, 0, {{1, -175, 0, 0, 2}, {1, 175, 0, 0, 2}}},
      {0,
       64,
       {{1, -175, -50, 0, 2},
        {1, 175, -50, 0, 2},
        {4, 175, -9825, -175, 2},
        {8, 175, -9825, -175, 2}}},
      {64,
       0,
       {{1, -175, 0, 50, 2}, {1, 175, 0, 50, 2}, {8, -175, 175, 9825, 2}, {4, -175, 175, 9825, 2}}},
  };
  for (const auto& t : cases) {
    set_flags(t.a, t.b);
    CNODE* l = put(2, 2, 0, -350, 350, 0, nullptr, &below, &above);
    EXPECT_EQ(bus_expand(l, 1, 0), 1);
    EXPECT_EQ(points(), sorted(t.want)) << t.a << " " << t.b;
    open_lists_free();
    free_stores();
  }
}

// G horizontal on y = 0 stopped by a pad at (1100, 0) (box x 1050..1150);
// P vertical at x = 950, nearer G's high end; L horizontal on y = 500. When
// L reaches past the box, a vertical line along the box's far side; when it
// does not, L is expanded as a root line (without stops: nothing).
TEST_F(BusExpandTest, LineBesideTheGrandparentsStop) {
  b.net(3).pad(1100, 0, fake_cmp(0), 0, TH);
  pad_handle th = pad_last;
  struct {
    int32_t l_high;
    std::vector<point_row> want;
  } cases[] = {{1200, {{2, 1150, -50, 50, 1}}}, {1100, {}}};
  for (const auto& t : cases) {
    CNODE* g = put(1, 1, 0, 0, 1000, 0, nullptr, nullptr, &th);
    CNODE* p = put(2, 1, 950, 0, 500, 0, g);
    CNODE* l = put(1, 1, 500, 950, t.l_high, 950, p);
    EXPECT_EQ(bus_expand(l, 2, 0), 1) << t.l_high;
    EXPECT_EQ(points(), t.want) << t.l_high;
    open_lists_free();
    free_stores();
  }
}

// A line whose parent is a root line gets no bus points; the fall-back opens
// a horizontal line from the middle of the half of L between its entry and
// the nearest position, cut at L on the sides whose flag is clear, and the
// diagonal the flags allow, running towards the end bounding that half.
TEST_F(BusExpandTest, FallBackFromTheMiddleOfTheNearerHalf) {
  route_win_layer = 2;
  struct {
    int a, b;
    int32_t entry, nearest;
    std::vector<point_row> want;
  } cases[] = {
      // Upper half 0..1000 from the entry at 0: the middle at y = 500.
      {64, 0, 0, 800, {{1, 500, 0, 5000, 2}, {4, -500, 500, 9500, 2}}},
      {0, 64, 0, 800, {{1, 500, -5000, 0, 2}, {8, 500, -9500, -500, 2}}},
      // Lower half from the entry at 400 down to 0: the middle at y = 200.
      {64, 0, 400, 100, {{1, 200, 0, 5000, 2}, {8, 200, -200, 9800, 2}}},
      // The nearest position at the entry: no half, no point.
      {64, 64, 400, 400, {}},
  };
  for (const auto& t : cases) {
    set_flags(t.a, t.b);
    CNODE* root = put(1, 2, t.entry, -1000, 1000, 0);
    CNODE* l = put(2, 2, 0, 0, 1000, t.entry, root);
    EXPECT_EQ(bus_expand(l, 1, 0), 0);
    line_expand_near(l, t.nearest, 1, 0);
    EXPECT_EQ(points(), sorted(t.want)) << t.entry << " " << t.nearest;
    open_lists_free();
    free_stores();
  }
}

}  // namespace
}  // namespace zt
