// The costs of the router's search: turn costs, length costs along
// orthogonal and diagonal lines, the travelled cost through a chain of
// lines, the distance to point and stretch targets (with target copper
// reached), the cost of an open point with its remaining-route penalty, the
// cost of a new line, and the via costs at free and blocked places.
#include "engine/router/step_cost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/router_opts.h"
#include "engine/router/line_store.h"
#include "engine/router/open_points.h"
#include "engine/router/route_profile.h"
#include "engine/router/route_run.h"
#include "engine/router/route_window.h"
#include "support/engine/check_boards.h"

namespace zt {
namespace {

// The targets the tests hand to the distance estimate, per side.
std::vector<start_pt> targets[2];

start_pt* test_targets(int side) {
  auto& list = targets[side & 1];
  for (size_t i = 0; i < list.size(); ++i)
    list[i].next = i + 1 < list.size() ? &list[i + 1] : nullptr;
  return list.empty() ? nullptr : list.data();
}

start_pt point_target(int32_t x, int32_t y, uint32_t mask = 3) {
  return start_pt{nullptr, x, y, y, 0, mask};
}
start_pt stretch_target(int kind, int32_t a, int32_t b, int32_t c, uint32_t mask = 3) {
  return start_pt{nullptr, a, b, c, static_cast<uint8_t>(kind), mask};
}

line_rec rec(int dir, int32_t c, int32_t high, int32_t entry, int layer = 1, int32_t cost = 0) {
  line_rec r{};
  r.c = c;
  r.high = high;
  r.entry = entry;
  r.cost = cost;
  r.flags = line_dir_flags(dir);
  r.layer = static_cast<uint8_t>(layer);
  return r;
}

struct StepCostTest : ::testing::Test {
  board_builder b = check_tech();

  void SetUp() override {
    router_pools_init();
    route_profile = route_profile_words{1, 1, 1000, 1000, 40, 0};  // L 1, D 1, P 1000, T 40
    via_group_weight = 2;
    autoroute_net = 1;
    targets[0].clear();
    targets[1].clear();
    step_cost_targets_from(test_targets);
  }
  void TearDown() override {
    open_lists_free();
    free_stores();
    targets[0].clear();
    targets[1].clear();
  }

  static CNODE* put(int dir, int32_t c, int32_t low, int32_t high, int32_t entry, int layer = 1,
                    int32_t cost = 0, CNODE* parent = nullptr, int side = 0) {
    line_rec r = rec(dir, c, high, entry, layer, cost);
    r.parent = parent;
    line_candidate cand{&r, low};
    return store_line(&cand, side);
  }
};

TEST_F(StepCostTest, TurnCosts) {
  struct {
    int parent_dir;
    int32_t parent_entry;
    int new_dir;
    int32_t pos;  // the turn's position on the parent
    int32_t tx, ty;
    int pref;  // layer_dir of layer 1
    int32_t want;
  } cases[] = {
      {1, 0, 2, 100, 100, 300, 0, 80},   // 90 degrees: 2 T
      {1, 0, 2, 100, 100, 300, 4, 160},  // orthogonal against a diagonal layer: 4 T
      {8, 0, 4, 100, 0, 0, 8, 80},       // diagonal on a diagonal layer
      {8, 0, 4, 100, 0, 0, 2, 160},      // diagonal against a vertical layer
      {1, 0, 4, 100, 200, 100, 0, 20},   // 45 degrees onwards: T / 2
      {1, 0, 4, 100, 50, -50, 0, 640},   // doubling back: 16 T
      {1, 0, 4, 100, 100, 50, 0, 640},   // level with the turn counts as back
      {1, 0, 8, -100, -200, 0, 0, 20},   // travelling towards smaller x
      {1, 0, 4, 0, 200, 200, 1, 160},    // at the parent's entry: as a 90-degree turn
      {4, 0, 1, 100, 100, 50, 0, 20},    // along a diagonal: x + y onwards
      {4, 0, 1, 100, 0, 0, 0, 640},
      {8, 0, 2, -100, 0, 200, 0, 20},  // direction 8 towards smaller x - y
  };
  for (const auto& t : cases) {
    layer_dir[0] = static_cast<uint8_t>(t.pref);
    CNODE* parent = put(t.parent_dir, 0, -1000, 1000, t.parent_entry);
    ASSERT_NE(parent, nullptr);
    const line_rec n = rec(t.new_dir, 0, 0, 0);
    EXPECT_EQ(bend_cost(&n, t.pos, parent, t.tx, t.ty), t.want)
        << t.parent_dir << " -> " << t.new_dir << " at " << t.pos << " towards " << t.tx << ","
        << t.ty;
    free_stores();
  }
}

TEST_F(StepCostTest, LengthCosts) {
  route_profile.len_weight = 2;
  struct {
    int dir;
    int32_t c, entry;
    int parent_dir;  // 0: none
    int32_t parent_c;
    int32_t x, y;
    int zero_len;
    int32_t want;
  } cases[] = {
      {1, 0, 0, 0, 0, 100, 0, 0, 200},
      {1, 0, 0, 0, 0, -100, 0, 0, 200},
      {1, 0, 0, 0, 0, 0, 0, 0, 16000},  // no nearer: 16 P
      {1, 0, 0, 0, 0, 0, 0, 1, 0},
      // A diagonal step of (100, 100) is 141 long.
      {4, 0, 0, 0, 0, 100, 100, 0, 282},
      {8, 0, 0, 0, 0, 100, -100, 0, 282},
      // From the crossing with the parent, not from the entry.
      {1, 50, 999, 2, 30, 130, 50, 0, 200},
      // w = 100 crosses y = 10 at v = 80; (70, 30) has v = 40: 40 x 1.4142 / 2.
      {8, 100, 999, 1, 10, 70, 30, 0, 56},
      // A parent of the same direction shares the frame: from the entry.
      {2, 0, 20, 2, 0, 0, 70, 0, 100},
  };
  for (const auto& t : cases) {
    CNODE* parent = t.parent_dir ? put(t.parent_dir, t.parent_c, -1000, 1000, 0, 2) : nullptr;
    const line_rec line = rec(t.dir, t.c, 1000, t.entry);
    EXPECT_EQ(line_len_cost(&line, parent, t.x, t.y, t.zero_len), t.want)
        << t.dir << " to " << t.x << "," << t.y;
    free_stores();
  }
}

TEST_F(StepCostTest, TravelledCostThroughTheParentChain) {
  // G horizontal y = 0 entered at x = -500; P vertical x = 100 entered from G
  // at y = 0 with cost 500; the new line leaves P at (100, 300).
  CNODE* g = put(1, 0, -1000, 1000, -500);
  CNODE* p = put(2, 100, -1000, 1000, 0, 1, 500, g);
  const line_rec n = rec(1, 300, 1000, 100);
  // 500 + turn G->P 80 + length 300 + turn P->N 80.
  EXPECT_EQ(path_cost(&n, p, 100, 300, 400, 300), 960);
  // A diagonal P: v = 100 entered from G at w = 100 (100, 0), left at
  // (300, 200) (w = 500) for a vertical line running on upwards.
  CNODE* d = put(4, 100, -1000, 1000, 100, 1, 500, g);
  const line_rec up = rec(2, 300, 1000, 0);
  // 500 + turn G->P 20 (onwards) + 400 x 1.4142 / 2 = 283 + turn P->N 20.
  EXPECT_EQ(path_cost(&up, d, 300, 200, 300, 400), 823);
  // Turning back down costs 16 T instead.
  EXPECT_EQ(path_cost(&up, d, 300, 200, 300, -400), 823 - 20 + 640);
  // A dead parent stays dead: the sum does not wrap round.
  CNODE* dead = put(2, 200, -1000, 1000, 0, 1, 2147483000, g);
  EXPECT_EQ(path_cost(&n, dead, 200, 1000, 1000, 1000), 2147483647);
}

TEST_F(StepCostTest, NearestPointsOfALineAndATarget) {
  struct {
    int dir;
    int32_t c, low, high, entry;
    start_pt target;
    int32_t lx, ly, tx, ty;
    int32_t dist;
  } cases[] = {
      // Horizontal line y = 0, x 0..100 (entered at 30).
      {1, 0, 0, 100, 30, point_target(50, 30), 50, 0, 50, 30, 30},
      {1, 0, 0, 100, 30, point_target(150, 30), 100, 0, 150, 30, 80},
      {1, 0, 0, 100, 30, stretch_target(1, 40, 120, 200), 100, 0, 120, 40, 60},
      {1, 0, 0, 100, 30, stretch_target(1, 40, -250, -50), 0, 0, -50, 40, 90},
      {1, 0, 0, 100, 30, stretch_target(1, 40, -50, 50), 50, 0, 50, 40, 40},
      {1, 0, 0, 100, 30, stretch_target(1, 40, 60, 150), 60, 0, 60, 40, 40},
      {1, 0, 0, 100, 30, stretch_target(1, 40, -50, 150), 30, 0, 30, 40, 40},
      {1, 0, 0, 100, 30, stretch_target(2, 70, 20, 90), 70, 0, 70, 20, 20},
      // Vertical line x = 0, y 0..100.
      {2, 0, 0, 100, 0, stretch_target(2, 30, 200, 300), 0, 100, 30, 200, 130},
      // Diagonal v = 0 from (0, 0) to (100, 100): a crossing stretch.
      {4, 0, 0, 200, 0, stretch_target(1, 40, -50, 150), 40, 40, 40, 40, 0},
      {4, 0, 0, 200, 0, stretch_target(2, 70, -50, 150), 70, 70, 70, 70, 0},
      // A point beside it projects across the diagonal.
      {4, 0, 0, 200, 0, point_target(80, 20), 50, 50, 80, 20, 30},
      // A short stretch that does not reach the line: its end facing it.
      {4, 0, 0, 200, 0, stretch_target(1, 50, 0, 20), 35, 35, 20, 50, 15},
      // Beyond the line's end, S's end leads further away: that end.
      {4, 0, 0, 200, 0, point_target(200, 300), 100, 100, 200, 300, 200},
      {4, 0, 0, 200, 0, stretch_target(1, 150, 100, 300), 100, 100, 100, 150, 50},
      // Direction 8: w = 100 from (100, 0) (v = 100) to (0, 100) (v = -100).
      {8, 100, -100, 100, 0, point_target(0, 0), 50, 50, 0, 0, 50},
      {8, 100, -100, 100, 0, stretch_target(2, 200, -300, -100), 100, 0, 200, -100, 100},
      // Beyond the line's end, S runs back across the other diagonal through
      // that end: S's point on it.
      {8, 100, -100, 100, 0, stretch_target(1, 300, 150, 400), 0, 100, 200, 300, 200},
  };
  for (const auto& t : cases) {
    line_cand cand{rec(t.dir, t.c, t.high, t.entry), t.low};
    int32_t lx = 0, ly = 0, tx = 0, ty = 0;
    targets[0] = {t.target};
    EXPECT_EQ(target_dist(&cand, 0, &lx, &ly, &tx, &ty), t.dist)
        << "line " << t.dir << " target " << t.target.a << "," << t.target.b << "," << t.target.c;
    EXPECT_EQ(lx, t.lx);
    EXPECT_EQ(ly, t.ly);
    EXPECT_EQ(tx, t.tx);
    EXPECT_EQ(ty, t.ty);
    EXPECT_EQ(best_target, test_targets(0));
  }
}

TEST_F(StepCostTest, DistanceTakesTheNearestTargetOrTheFirstReached) {
  line_cand cand{rec(1, 15, 300, 0), -300};
  int32_t lx, ly, tx, ty;
  EXPECT_EQ(target_dist(&cand, 0, &lx, &ly, &tx, &ty), 2147483647);  // no targets

  // Nearest of several; the first on equal distances.
  targets[0] = {point_target(0, 500), point_target(400, 40), point_target(-400, 40)};
  EXPECT_EQ(target_dist(&cand, 0, &lx, &ly, &tx, &ty), 125);
  EXPECT_EQ(best_target, &targets[0][1]);
  EXPECT_EQ(lx, 300);

  // A via (radius 20) at the first target: the line's point 15 from it lies
  // on its copper, which ends the walk although the second target is nearer.
  b.on(1).net(1).via(200, 0, VIA);
  targets[0] = {point_target(200, 0), point_target(100, 15)};
  EXPECT_EQ(target_dist(&cand, 0, &lx, &ly, &tx, &ty), 0);
  EXPECT_EQ(best_target, &targets[0][0]);
  EXPECT_EQ(tx, 200);
  EXPECT_EQ(ty, 0);
  // Not on a layer outside the target's mask.
  targets[0] = {point_target(200, 0, 2)};
  EXPECT_EQ(target_dist(&cand, 0, &lx, &ly, &tx, &ty), 15);

  // A stretch target reached on its trace (code 0, half width 10) ...
  b.on(1).net(1).code(0).seg(-1000, 1000, 1000, 1000);
  line_cand near{rec(1, 1008, 300, 0), -300};
  targets[0] = {stretch_target(1, 1000, -1000, 1000)};
  EXPECT_EQ(target_dist(&near, 0, &lx, &ly, &tx, &ty), 0);
  // ... and not beyond it.
  line_cand off{rec(1, 1011, 300, 0), -300};
  EXPECT_EQ(target_dist(&off, 0, &lx, &ly, &tx, &ty), 11);
}

TEST_F(StepCostTest, OpenPointCost) {
  // S: vertical x = 0, y -500..500, entered at y = 0 with no cost. The
  // open point: a horizontal line on y = 0 over x -300..300, layer 1.
  // Cost = R + D x distance + length on N + travelled (here the 2 T turn).
  struct {
    start_pt target;
    int pref;  // layer_dir of layer 1
    int bus;   // route_win_layer
    int side_a, side_b;
    int32_t want;
  } cases[] = {
      // Far in x and y: 2 (T + P) + 1700 + 300 + 80.
      {point_target(1000, 1000), 0, 0, 0, 0, 2080 + 1700 + 300 + 80},
      // Far in x only: T + P, halved on a horizontal layer.
      {point_target(1000, 50), 0, 0, 0, 0, 1040 + 750 + 300 + 80},
      {point_target(1000, 50), 1, 0, 0, 0, 520 + 750 + 300 + 80},
      // Far in y only: halved on a vertical layer.
      {point_target(100, 1000), 0, 0, 0, 0, 1040 + 1000 + 100 + 80},
      {point_target(100, 1000), 2, 0, 0, 0, 520 + 1000 + 100 + 80},
      // Farther than 120 but near in x and y: T.
      {point_target(400, 100), 0, 0, 0, 0, 40 + 200 + 300 + 80},
      // Near: nothing more to pay ...
      {point_target(200, 50), 0, 0, 0, 0, 0 + 50 + 200 + 80},
      // ... unless the target has no copper on the layer: a via.
      {point_target(200, 50, 2), 0, 0, 0, 0, 1000 + 50 + 200 + 80},
      // Nearest at its own entry point: 16 P for the length.
      {point_target(0, 50), 0, 0, 0, 0, 0 + 50 + 16000 + 80},
      // A bus on horizontal layer 1: by y, the target above needs flag A,
      // one below flag B; otherwise T.
      {point_target(200, 50), 1, 1, 64, 0, 0 + 50 + 200 + 80},
      {point_target(200, 50), 1, 1, 0, 64, 40 + 50 + 200 + 80},
      {point_target(200, -50), 1, 1, 0, 64, 0 + 50 + 200 + 80},
      {point_target(200, 0), 1, 1, 64, 64, 40 + 0 + 200 + 80},
  };
  for (const auto& t : cases) {
    layer_dir[0] = static_cast<uint8_t>(t.pref);
    route_win_layer = t.bus;
    route_side_a_set(t.side_a, 0);
    route_side_b_set(t.side_b, 0);
    CNODE* s = put(2, 0, -500, 500, 0);
    targets[0] = {t.target};
    EXPECT_EQ(point_cost(s, 0, -300, 300, 1, 1, 0), t.want)
        << t.target.a << "," << t.target.b << " pref " << t.pref << " bus " << t.bus;
    free_stores();
  }
  route_win_layer = 0;
  layer_dir[0] = 0;
  CNODE* s = put(2, 0, -500, 500, 0);
  // A diagonal line far in x and y: T + P; its nearest point is its upper
  // end (300, 300), 700 from the target; its length 600 x 1.4142 / 2.
  targets[0] = {point_target(1000, 0)};
  EXPECT_EQ(point_cost(s, 0, -600, 600, 4, 1, 0), 1040 + 700 + 424 + 80);
  // On another layer the via estimate is added: (2 - 2 + 2) x P / 2.
  targets[0] = {point_target(200, 50)};
  EXPECT_EQ(point_cost(s, 0, -300, 300, 1, 2, 0), 50 + 200 + 80 + 1000);
  // A line crossing S outside its extent, and a side without targets.
  EXPECT_EQ(point_cost(s, 600, -300, 300, 1, 1, 0), ROUTE_COST_NEVER);
  EXPECT_GE(point_cost(s, 0, -300, 300, 1, 1, 1), ROUTE_COST_NEVER);
}

TEST_F(StepCostTest, OpenPointsTakeTheirCostOrAreRefused) {
  grid_size = 10;
  route_win = {-1000, -1000, 1000, 1000};
  CNODE* s = put(2, 0, -500, 500, 0);
  targets[0] = {point_target(200, 50)};
  EXPECT_EQ(open_add_cost(s, 0, -300, 300, 1, 1, 0), 1);
  ASSERT_NE(open_first(0), nullptr);
  EXPECT_EQ(open_first(0)->cost, 330);
  EXPECT_EQ(open_first(0)->dir, 1);
  EXPECT_EQ(open_add_cost(s, 600, -300, 300, 1, 1, 0), 0);
  EXPECT_EQ(open_add_cost_via(s, 600, -300, 300, 1, 1, 0), ROUTE_COST_NEVER);
  EXPECT_EQ(open_add_cost_via(s, 100, -300, 300, 1, 1, 0), 1);
  EXPECT_EQ(open_first(0)->next->dir, 1 | OPEN_VIA);
  route_window_reset();
}

TEST_F(StepCostTest, NewLineCost) {
  // Parent S vertical x = 0 on layer 1 with cost 100; the candidate runs
  // horizontally on y = 0 towards the target (200, 50).
  CNODE* s = put(2, 0, -500, 500, 0, 1, 100);
  targets[1] = {point_target(200, 50)};
  for (int layer : {1, 2}) {
    line_cand cand{rec(1, 0, 300, 0, layer, 7), -300};
    cand.rec.parent = s;
    int32_t nx = 0, ny = 0;
    // 100 + turn 80, plus the via estimate (2 - 2 + 2) x P / 2 on layer 2.
    const int32_t want = layer == 1 ? 180 : 1180;
    EXPECT_EQ(line_cost(&cand, &nx, &ny, 1), want);
    EXPECT_EQ(cand.rec.cost, want);
    EXPECT_EQ(nx, 200);
    EXPECT_EQ(ny, 0);
  }
}

TEST_F(StepCostTest, ViaCosts) {
  // Two layers, group weight 2, P 1000: (2 - 2 + 2) x 1000 / 2.
  EXPECT_EQ(via_cost_at(0, 0, 1, 2), 1000);
  EXPECT_EQ(via_cost_est(0, 0, 1, 2), 1000);
  via_group_weight = 4;
  EXPECT_EQ(via_cost_at(0, 0, 2, 1), 2000);
  via_group_weight = 2;

  // A trace of another net over the place: no via there, the estimate
  // does not look.
  b.on(2).net(2).code(0).seg(-500, 300, 500, 300);
  EXPECT_EQ(via_cost_at(0, 300, 1, 2), ROUTE_COST_NEVER);
  EXPECT_EQ(via_cost_est(0, 300, 1, 2), 1000);

  // A via of the route net already there (copper on layer 1): free; one of
  // another net blocks.
  b.on(1).net(1).via(0, -300, VIA);
  EXPECT_EQ(via_cost_at(0, -300, 1, 2), 0);
  EXPECT_EQ(via_cost_est(5, -300, 1, 2), 0);
  // A via of the route net on layer 2 alone that can be widened: P / 2.
  b.on(1).net(1).via(-600, 0, VIA, 0, 0, 2);
  EXPECT_EQ(via_cost_at(-600, 0, 1, 2), 500);
  b.on(1).net(2).via(600, 0, VIA);
  EXPECT_EQ(via_cost_at(600, 0, 1, 2), ROUTE_COST_NEVER);

  // "No vias": every via refused, the estimate stays finite.
  router_opts_from_mask(router_opts_get() | ROUTER_NO_VIAS);
  EXPECT_EQ(via_cost_at(0, 0, 1, 2), ROUTE_COST_NEVER);
  EXPECT_EQ(via_cost_at(0, -300, 1, 2), ROUTE_COST_NEVER);
  EXPECT_EQ(via_cost_est(0, 0, 1, 2), 1000);
}

// A caller that takes a via only below a limit gets the via's cost when it
// is below the limit, and a cost at or above it otherwise: a place whose
// span cost reaches the limit is not checked, and that unchecked cost is
// not kept for the search (a later full question still finds the via
// refused), in a run or outside one.
TEST_F(StepCostTest, ViaCostBelowALimit) {
  b.on(2).net(2).code(0).seg(-500, 300, 500, 300);  // blocks (0, 300)
  b.on(1).net(1).via(0, -300, VIA);                 // joined at (0, -300)
  b.on(1).net(2).via(600, 0, VIA);                  // blocks (600, 0)
  const std::pair<int32_t, int32_t> places[] = {{0, 0}, {0, 300}, {0, -300}, {600, 0}};
  const int64_t limits[] = {-1, 0, 1, 999, 1000, 1001, ROUTE_COST_NEVER, INT64_MAX};
  for (const uint32_t run : {0u, 1u}) {
    for (const auto& [x, y] : places) {
      for (const int64_t limit : limits) {
        SCOPED_TRACE(::testing::Message()
                     << "run " << run << " at " << x << "," << y << " limit " << limit);
        autoroute_flag = 0;
        const int32_t full = via_cost_at(x, y, 1, 2);
        autoroute_flag = run;
        via_costs_forget();
        const int32_t below = via_cost_below(x, y, 1, 2, limit);
        EXPECT_EQ(std::min<int64_t>(below, limit), std::min<int64_t>(full, limit));
        if (full < limit) {
          EXPECT_EQ(below, full);
        }
        EXPECT_EQ(via_cost_at(x, y, 1, 2), full);
      }
    }
  }
  autoroute_flag = 0;
  via_costs_forget();
}

}  // namespace
}  // namespace zt
