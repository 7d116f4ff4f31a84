// The open lists of the router's search: the refusals and cost doubling of
// a new point, the duplicate rule, the ordered insertion with its cache of
// recent points, taking (with the switch of sides while a bus is routed),
// unlinking, re-costing a line's points, meeting points and freeing.
#include "engine/router/open_points.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/db/design.h"
#include "engine/db/router_opts.h"
#include "engine/router/line_store.h"
#include "engine/router/route_window.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"

namespace zt {
namespace {

struct OpenPointsTest : ::testing::Test {
  CNODE* vert = nullptr;  // x = 100, y -500..500, layer 1, side 0
  CNODE* hor = nullptr;   // y = 0, x -500..500, layer 2, side 0

  void SetUp() override {
    engine_stores_up();
    router_pools_init();
    num_layers = 2;
    grid_size = 10;
    route_win = {-1000, -300, 1000, 300};
    vert = put(2, 1, 0, 100, -500, 500);
    hor = put(1, 2, 0, 0, -500, 500);
  }
  void TearDown() override {
    open_lists_free();
    free_stores();
    route_window_reset();
    route_win_layer = 0;
  }

  static CNODE* put(int dir, int layer, int side, int32_t c, int32_t low, int32_t high,
                    int32_t cost = 100) {
    line_rec r{};
    r.c = c;
    r.high = high;
    r.entry = low;
    r.cost = cost;
    r.flags = line_dir_flags(dir);
    r.layer = static_cast<uint8_t>(layer);
    line_candidate cand{&r, low};
    return store_line(&cand, side);
  }

  // The side's list, first to last.
  static std::vector<open_pt*> list(int side) {
    std::vector<open_pt*> out;
    for (open_pt* p = open_first(side); p; p = p->next) out.push_back(p);
    return out;
  }
  static std::vector<int32_t> positions(int side) {
    std::vector<int32_t> out;
    for (open_pt* p : list(side)) out.push_back(p->pos);
    return out;
  }
  // A horizontal open point on the vertical carrier at y = pos.
  void add_h(int32_t pos, int32_t cost, int side = 0) {
    open_add(vert, pos, -500, 500, 1, 1, cost, side, 0);
  }
};

TEST_F(OpenPointsTest, CostDoubledOnceOffGridOrOutsideTheWindow) {
  struct {
    int32_t pos;  // y of a horizontal point on x = 100
    int32_t want;
  } cases[] = {
      {200, 100},   // on the grid, in the window
      {205, 200},   // off the grid
      {400, 200},   // outside the window (y up to 300)
      {405, 200},   // both: doubled once
      {-300, 100},  // the window's bound is inside
  };
  for (const auto& t : cases) {
    add_h(t.pos, 100);
    ASSERT_EQ(list(0).size(), 1u) << t.pos;
    EXPECT_EQ(open_first(0)->cost, t.want) << t.pos;
    open_lists_free();
  }
  // A diagonal point takes its place from the carrier: v = 100 on the
  // horizontal line y = 0 lies at (100, 0), inside; v = 1300 at (1300, 0),
  // outside.
  open_add(hor, 100, -500, 500, 1, 4, 100, 0, 0);
  open_add(hor, 1300, -500, 500, 1, 4, 100, 0, 0);
  EXPECT_EQ(positions(0), (std::vector<int32_t>{100, 1300}));
  EXPECT_EQ(list(0)[1]->cost, 200);
  // A doubled cost that leaves the 32-bit range stays the dearest there is.
  open_lists_free();
  add_h(205, 2000000000);
  EXPECT_EQ(open_first(0)->cost, 2147483647);
}

TEST_F(OpenPointsTest, SamePointKeepsTheCheaperAndOfEqualOnesTheFirst) {
  // Direction 4 with v = 100 from the horizontal line y = 0 and from the
  // vertical line x = 100 is the same point (100, 0).
  struct {
    int32_t first, second;
    int32_t want_cost;
    bool want_second;
  } cases[] = {
      {100, 80, 80, true},
      {100, 100, 100, false},
      {100, 120, 100, false},
  };
  for (const auto& t : cases) {
    open_add(hor, 100, -500, 500, 1, 4, t.first, 0, 0);
    open_add(vert, 100, -500, 500, 1, 4, t.second, 0, 0);
    auto l = list(0);
    ASSERT_EQ(l.size(), 1u) << t.first << " " << t.second;
    EXPECT_EQ(l[0]->cost, t.want_cost);
    EXPECT_EQ(l[0]->node, t.want_second ? vert : hor);
    open_lists_free();
  }
  // Another layer, another direction, a via point or the other side's list
  // make a different point.
  open_add(hor, 100, -500, 500, 1, 4, 100, 0, 0);
  open_add(vert, 100, -500, 500, 2, 4, 100, 0, 0);
  open_add(hor, 100, -500, 500, 1, 8, 100, 0, 0);
  open_add(vert, 100, -500, 500, 1, 4, 100, 0, 1);
  open_add(vert, 100, -500, 500, 1, 4, 100, 1, 0);
  EXPECT_EQ(list(0).size(), 4u);
  EXPECT_EQ(list(1).size(), 1u);
  int via_points = 0;
  for (open_pt* p : list(0)) via_points += p->dir == (4 | OPEN_VIA);
  EXPECT_EQ(via_points, 1);
}

TEST_F(OpenPointsTest, SamePointRuleHoldsThroughGrowthRemovalsAndClears) {
  // Enough places for the table of places to grow several times, points
  // leaving it from the head of the list, by unlinking and by freeing the
  // lists, and the same places added again after each.
  constexpr int kPlaces = 3000;
  auto y_of = [](int i) { return -15000 + 10 * i; };
  auto add_all = [&](int32_t cost) {
    for (int i = 0; i < kPlaces; ++i) add_h(y_of(i), cost);
  };
  // Costs are doubled outside the window (y -300..300).
  auto want_cost = [](int32_t y, int32_t cost) { return y < -300 || y > 300 ? 2 * cost : cost; };
  auto check = [&](int32_t cost, const char* stage) {
    auto l = list(0);
    ASSERT_EQ(l.size(), static_cast<size_t>(kPlaces)) << stage;
    std::vector<bool> seen(kPlaces);
    for (open_pt* p : l) {
      const int i = (p->pos + 15000) / 10;
      ASSERT_TRUE(i >= 0 && i < kPlaces && !seen[i]) << stage << " " << p->pos;
      seen[i] = true;
      EXPECT_EQ(p->cost, want_cost(p->pos, cost)) << stage << " " << p->pos;
    }
  };
  add_all(100);
  add_all(100);  // no cheaper: every one refused
  check(100, "added twice");

  int side = 0;
  for (int i = 0; i < 100; ++i) open_free(open_take(&side));
  int k = 0;
  for (open_pt* p : list(0))
    if (k++ % 3 == 0) open_free(open_unlink(p, 0));
  add_all(100);  // only the places that left come back
  check(100, "removed and added again");

  add_all(60);  // cheaper: each replaces its place's point
  check(60, "replaced");

  open_lists_free();
  add_all(100);  // the freed lists' places refuse nothing
  check(100, "after freeing the lists");
}

TEST_F(OpenPointsTest, PointOnALineOfItsOwnTreeIsRefused) {
  // A horizontal line of side 0 on y = 200 covers x = 100.
  put(1, 1, 0, 200, 0, 300);
  add_h(200, 10);
  EXPECT_TRUE(list(0).empty());
  // The other tree, another layer and a spot beyond the line's end are free.
  add_h(200, 10, 1);
  open_add(vert, 200, -500, 500, 2, 1, 10, 0, 0);
  put(1, 1, 0, 250, 200, 300);
  add_h(250, 10);
  EXPECT_EQ(list(0).size(), 2u);
  EXPECT_EQ(list(1).size(), 1u);
}

TEST_F(OpenPointsTest, OwnLineRefusalInEachDirection) {
  // Carriers of side 1, and a line of the new point's direction through the
  // point (refused) or ending just short of it (added). All points lie at
  // (100, 40).
  struct {
    int carrier_dir;
    int32_t carrier_c;
    int d;
    int32_t pos;
    int32_t along;  // the point's position along the new line
  } cases[] = {
      {2, 100, 1, 40, 100}, {1, 40, 2, 100, 40},  {1, 40, 4, 60, 140},
      {2, 100, 8, 140, 60}, {8, 140, 1, 40, 100}, {4, 60, 2, 100, 40},
  };
  for (const auto& t : cases) {
    for (const bool covered : {true, false}) {
      CNODE* carrier = put(t.carrier_dir, 1, 1, t.carrier_c, -1000, 1000);
      ASSERT_NE(carrier, nullptr);
      ASSERT_NE(put(t.d, 1, 1, t.pos, t.along - 50, covered ? t.along : t.along - 1), nullptr);
      open_add(carrier, t.pos, -500, 500, 1, t.d, 10, 1, 0);
      EXPECT_EQ(list(1).size(), covered ? 0u : 1u) << t.carrier_dir << " -> " << t.d;
      open_lists_free();
      free_stores();
    }
  }
}

TEST_F(OpenPointsTest, InsertionOrder) {
  struct {
    std::vector<int32_t> costs;  // inserted in turn, point i at y = 10 * i
    std::vector<int32_t> order;  // the points' y, first to last
  } cases[] = {
      {{30, 10}, {10, 0}},
      // The dearest cached point below 25 is 20: the walk from it.
      {{10, 20, 30, 25}, {0, 10, 30, 20}},
      // Equal costs: the new point goes behind the old one.
      {{10, 15, 20, 20}, {0, 10, 20, 30}},
      // Only the first point is cheaper: straight behind it.
      {{10, 30, 20}, {0, 20, 10}},
  };
  for (const auto& t : cases) {
    for (size_t i = 0; i < t.costs.size(); ++i) add_h(10 * static_cast<int32_t>(i), t.costs[i]);
    EXPECT_EQ(positions(0), t.order);
    open_lists_free();
  }
}

TEST_F(OpenPointsTest, WithNoCheaperPointCachedADearerPointGoesSecond) {
  add_h(0, 10);
  add_h(10, 20);
  add_h(20, 30);
  // Twenty cheap points fill the cache and are taken again: the cache is
  // empty, the list 10, 20, 30.
  for (int i = 0; i < 20; ++i) add_h(-200 - 10 * i, 1);
  int side = 0;
  for (int i = 0; i < 20; ++i) open_free(open_take(&side));
  add_h(30, 40);
  EXPECT_EQ(positions(0), (std::vector<int32_t>{0, 30, 10, 20}));
}

TEST_F(OpenPointsTest, UnlinkedPointLeavesTheCache) {
  add_h(0, 10);
  add_h(10, 20);
  add_h(20, 30);
  open_pt* mid = list(0)[1];
  EXPECT_EQ(open_unlink(mid, 0), mid);
  // 25 would walk from the point of 20 if it were still cached.
  add_h(30, 25);
  EXPECT_EQ(positions(0), (std::vector<int32_t>{0, 30, 20}));
  EXPECT_EQ(mid->next, nullptr);
  open_free(mid);
}

TEST_F(OpenPointsTest, TakeAnswersTheFirstAndSwitchesSidesOnlyForABus) {
  add_h(0, 10, 1);
  int side = 0;
  EXPECT_EQ(open_take(&side), nullptr);
  EXPECT_EQ(side, 0);
  EXPECT_EQ(list(1).size(), 1u);

  route_win_layer = 1;
  open_pt* p = open_take(&side);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(side, 1);
  EXPECT_EQ(p->pos, 0);
  open_free(p);
  // While side 1 has points it is not switched; both empty: null.
  add_h(10, 5, 1);
  add_h(20, 5, 0);
  p = open_take(&side);
  EXPECT_EQ(side, 1);
  EXPECT_EQ(p->pos, 10);
  open_free(p);
  open_free(open_take(&side));
  EXPECT_EQ(side, 0);
  EXPECT_EQ(open_take(&side), nullptr);
}

TEST_F(OpenPointsTest, RecostingALineMovesItsPoints) {
  CNODE* other = put(2, 1, 0, 300, -500, 500);
  add_h(0, 150);  // on vert (cost 100)
  open_add(other, 10, -500, 500, 1, 1, 120, 0, 0);
  add_h(20, 200);
  open_add_meet(vert, 40, 2, 170, 0);
  open_recost_line(line_of(vert), 40, 0);  // 60 cheaper
  std::vector<int32_t> costs;
  for (open_pt* p : list(0)) costs.push_back(p->cost);
  EXPECT_EQ(costs, (std::vector<int32_t>{90, 110, 120, 140}));
  EXPECT_EQ(positions(0), (std::vector<int32_t>{0, 40, 10, 20}));
  // The line's own cost is the caller's to change.
  EXPECT_EQ(line_of(vert)->cost, 100);
}

TEST_F(OpenPointsTest, MeetingPointFoundByPlaceLayerAndSide) {
  struct {
    int dir;
    int32_t c, pos;
  } cases[] = {{1, 40, 100}, {2, 100, 40}, {4, 60, 140}, {8, 140, 60}};  // all at (100, 40)
  for (const auto& t : cases) {
    CNODE* n = put(t.dir, 2, 1, t.c, -1000, 1000);
    ASSERT_NE(n, nullptr);
    // An ordinary open point at the same place does not count.
    open_add(n, 40, -500, 500, 2, t.dir == 1 ? 2 : 1, 5, 1, 0);
    open_add_meet(n, t.pos, 1, 50, 1);
    open_pt* m = open_find_meet(100, 40, 2, 1);
    ASSERT_NE(m, nullptr) << t.dir;
    EXPECT_EQ(m->dir, OPEN_MEET);
    EXPECT_EQ(m->low, NO_POINT);
    EXPECT_EQ(m->high, NO_POINT);
    EXPECT_EQ(open_find_meet(100, 40, 1, 1), nullptr);  // the carrier's layer counts
    EXPECT_EQ(open_find_meet(100, 40, 2, 0), nullptr);
    EXPECT_EQ(open_find_meet(101, 40, 2, 1), nullptr);
    open_lists_free();
    free_stores();
  }
}

TEST_F(OpenPointsTest, AddOnLineOnlyWithinTheCarrier) {
  // A horizontal line on y = 600 would cross x = 100 beyond its end (500).
  EXPECT_EQ(open_add_on_line(vert, 600, -500, 500, 1, 1, 10, 0), 600);
  EXPECT_TRUE(list(0).empty());
  EXPECT_EQ(open_add_on_line(vert, 500, -500, 500, 1, 1, 10, 0), 1);
  EXPECT_EQ(list(0).size(), 1u);
}

TEST_F(OpenPointsTest, ListsFreeReturnsEveryPointToThePool) {
  auto fill = [&] {
    for (int i = 0; i < 3 * OPEN_PTS_PER_BLOCK; ++i) add_h(-250 + 5 * i, i % 7, i % 2);
  };
  fill();
  const int blocks = blk_block_count(open_pool);
  open_lists_free();
  EXPECT_EQ(open_first(0), nullptr);
  EXPECT_EQ(open_first(1), nullptr);
  fill();
  EXPECT_EQ(blk_block_count(open_pool), blocks);
}

}  // namespace
}  // namespace zt
