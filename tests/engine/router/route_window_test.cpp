// The routing window of a connection: the normal window by cost profile
// (grown box clipped to the board less its outline margin, or the whole
// board), and the bus window with its layer, widening and side flags.
#include "engine/router/route_window.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/db/design.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/tech.h"
#include "engine/engine_life.h"
#include "engine/router/route_profile.h"
#include "support/engine/check_boards.h"

namespace zt {
namespace {

void expect_window(const route_rect& w, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  EXPECT_EQ(w.x1, x1);
  EXPECT_EQ(w.y1, y1);
  EXPECT_EQ(w.x2, x2);
  EXPECT_EQ(w.y2, y2);
}

// A board from (0, 0) to (10000, 8000) with an outline margin of 25 + 30 / 2;
// layer 1 horizontal, layer 2 vertical.
class RouteWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    check_tech();
    board_min = {0, 0};
    board_max = {10000, 8000};
    trc_size_tab[TRC_BOARD_CLEARANCE] = 25;
    trc_size_tab[TRC_BOARD_CLEARANCE - 1] = 30;
    layer_dir[0] = 1;
    layer_dir[1] = 2;
  }
  void TearDown() override { engine_exit(0); }

  // A stand-in via with copper on the layers of `mask`.
  static pad_rec via_on(uint32_t mask) {
    pad_rec p{};
    p.cmp = nullptr;
    p.mask = mask;
    return p;
  }
};

TEST_F(RouteWindow, NormalWindowByProfile) {
  struct window_case {
    const char* name;
    char profile;
    int32_t x1, y1, x2, y2;
    route_rect expected;
  } cases[] = {
      // Grown by (400 + 200) / 2 = 300 on every side.
      {"orthogonal, inside", 'O', 3000, 2000, 3400, 2200, {2700, 1700, 3700, 2500}},
      {"orthogonal, ends swapped", 'O', 3400, 2200, 3000, 2000, {2700, 1700, 3700, 2500}},
      // Clipped to the board less 40.
      {"orthogonal, near the corner", 'O', 100, 200, 900, 600, {40, 40, 1500, 1200}},
      {"orthogonal, odd length halves down", 'O', 5000, 5000, 5003, 5000, {4999, 4999, 5004, 5001}},
      {"all direction: the board", 'A', 3000, 2000, 3400, 2200, {40, 40, 9960, 7960}},
      {"via reduction: the board", 'N', 3000, 2000, 3400, 2200, {40, 40, 9960, 7960}},
  };
  for (const window_case& c : cases) {
    SCOPED_TRACE(c.name);
    route_profile_set(c.profile);
    route_win_layer = 5;
    route_window_set(c.x1, c.y1, c.x2, c.y2);
    expect_window(route_win, c.expected.x1, c.expected.y1, c.expected.x2, c.expected.y2);
    EXPECT_EQ(route_win_layer, 0);
  }
}

TEST_F(RouteWindow, NormalWindowReturnsFromTheBusProfile) {
  route_profile_set('A');
  const pad_rec p = via_on(3);
  ASSERT_EQ(route_window_straight(&p, &p, 100, 100, 100, 900, 64, 64), 1);
  EXPECT_EQ(route_profile.via_cost, 10000);
  route_window_set(3000, 2000, 3400, 2200);
  EXPECT_EQ(route_profile.free_dir, 1);
  EXPECT_EQ(route_profile_letter(), 'A');
  expect_window(route_win, 40, 40, 9960, 7960);
}

TEST_F(RouteWindow, BusWindowLayerAndWidth) {
  const pad_rec both = via_on(3), top = via_on(1), bottom = via_on(2);
  struct bus_case {
    const char* name;
    char profile;
    const pad_rec *p1, *p2;
    int32_t x1, y1, x2, y2;
    int answer, layer;
    route_rect window;
  } cases[] = {
      // Vertical, 50 apart across: 50 + 60 on each side.
      {"vertical, narrow",
       'O',
       &both,
       &both,
       1000,
       1000,
       1050,
       3000,
       1,
       2,
       {940, 1000, 1110, 3000}},
      {"vertical, wide", 'O', &both, &both, 1000, 1000, 1100, 3000, 1, 2, {1000, 1000, 1100, 3000}},
      // Widened across the board's edge: held to the board less 40.
      {"vertical, narrow, at the edge",
       'O',
       &both,
       &both,
       50,
       1000,
       60,
       7990,
       1,
       2,
       {40, 1000, 120, 7960}},
      {"horizontal, narrow", 'O', &both, &both, 4000, 700, 1000, 720, 1, 1, {1000, 640, 4000, 780}},
      // The only vertical layer is missing on one pad.
      {"vertical, one pad on top only", 'O', &both, &top, 1000, 1000, 1000, 3000, 0, 0, {}},
      // Ignoring directions, the first layer both pads reach.
      {"free directions",
       'A',
       &bottom,
       &both,
       1000,
       1000,
       1000,
       3000,
       1,
       2,
       {940, 1000, 1060, 3000}},
  };
  for (const bus_case& c : cases) {
    SCOPED_TRACE(c.name);
    route_profile_set(c.profile);
    route_win = {1, 2, 3, 4};
    route_win_layer = 0;
    EXPECT_EQ(route_window_straight(c.p1, c.p2, c.x1, c.y1, c.x2, c.y2, 64, 0), c.answer);
    EXPECT_EQ(route_win_layer, c.layer);
    if (c.answer) {
      expect_window(route_win, c.window.x1, c.window.y1, c.window.x2, c.window.y2);
      EXPECT_EQ(route_profile.max_generations, 100);
      EXPECT_EQ(route_profile_letter(), c.profile);
    } else {
      expect_window(route_win, 1, 2, 3, 4);
    }
  }
}

TEST_F(RouteWindow, BusSideFlags) {
  const pad_rec p = via_on(3);
  struct side_case {
    const char* name;
    int32_t x1, y1, x2, y2;
    int mark1, mark2;
    int a0, b0;
  } cases[] = {
      {"lined up", 1000, 1000, 1000, 3000, 64, 0, 64, 0},
      {"both marks", 1000, 1000, 1040, 3000, 64, 64, 64, 64},
      {"end 1 right of end 2", 1040, 1000, 1000, 3000, 64, 0, 0, 0},
      {"end 1 right of end 2, end 2 marked", 1040, 1000, 1000, 3000, 0, 64, 64, 0},
      {"end 1 left of end 2", 1000, 1000, 1040, 3000, 64, 0, 0, 64},
      {"horizontal, end 1 below", 1000, 1000, 3000, 1040, 64, 0, 0, 64},
  };
  for (const side_case& c : cases) {
    SCOPED_TRACE(c.name);
    route_profile_set('O');
    for (int side : {0, 1}) {
      route_side_a_set(99, side);
      route_side_b_set(99, side);
    }
    ASSERT_EQ(route_window_straight(&p, &p, c.x1, c.y1, c.x2, c.y2, c.mark1, c.mark2), 1);
    EXPECT_EQ(route_side_a(1), c.mark1);
    EXPECT_EQ(route_side_b(1), c.mark2);
    EXPECT_EQ(route_side_a(0), c.a0);
    EXPECT_EQ(route_side_b(0), c.b0);
  }
  // The setters answer the previous value.
  EXPECT_EQ(route_side_a_set(64, 0), cases[5].a0);
  EXPECT_EQ(route_side_a_set(0, 0), 64);
}

}  // namespace
}  // namespace zt
