// The free stretch of a probe line in the four frames (a fixed fixture in
// each direction, and seeded random boards checked with the clearance check:
// every stretch found is clear and each cut end fails one lattice step
// further), the stop objects it leaves for the stored line, and the via
// point lists.
#include "engine/router/via_expand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/router_opts.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/router/line_store.h"
#include "engine/router/route_conn.h"
#include "engine/router/route_run.h"
#include "libs/pelib/blk.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/random_board.h"

namespace zt {
namespace {

struct ProbeExtentTest : ::testing::Test {
  board_builder b = check_tech();
  void SetUp() override {
    txt_pool_init();
    router_pools_init();
    // A board that holds every probe (no line is made off the board).
    board_min = {-20000, -20000};
    board_max = {20000, 20000};
  }
  void TearDown() override { free_stores(); }
};

// Two traces of net 2 across y = 200 and y = -300 (code 0: 20 wide,
// clearance 10): a code-0 track of net 1 keeps 30 from each. Each direction
// of probe through (ox, oy), in its own frame.
TEST_F(ProbeExtentTest, StretchInEachFrameStopsShortOfForeignCopper) {
  for (const auto& [ox, oy] : {std::pair{0, 0}, std::pair{-7000, -4000}, std::pair{5000, -12344}}) {
    b.on(1).net(2).code(0).seg(ox - 500, oy + 200, ox + 500, oy + 200);
    b.seg(ox - 500, oy - 300, ox + 500, oy - 300);
    autoroute_net = 1, autoroute_code = 0;
    struct {
      int d;
      int32_t lo, hi;  // looked at, relative to the point's position
      int ok;
      int32_t want_lo, want_hi;  // relative to the point's position
    } cases[] = {
        {2, -1000, 1000, 1, -270, 170},
        {4, -2000, 2000, 1, -540, 340},  // w = x + y: (t, t) steps w by 2
        {8, -2000, 2000, 1, -340, 540},  // v = x - y: (t, -t)
        {1, -800, 800, 1, -800, 800},    // parallel: free over its length
        {2, -100, 100, 1, -100, 100},    // nothing in reach
        {2, 180, 400, 0, 180, 400},      // the point itself is too close
    };
    for (const auto& t : cases) {
      int32_t c, p;
      line_xy_to_frame(t.d, ox, oy, &c, &p);
      if (t.ok == 0) {
        // A point within the keep-out of the upper trace.
        line_xy_to_frame(t.d, ox, oy + 190, &c, &p);
      }
      int32_t lo = p + t.lo, hi = p + t.hi;
      if (t.ok == 0) lo = p - 10, hi = p + 10;
      EXPECT_EQ(probe_extent(c, p, &lo, &hi, t.d, 1, 0), t.ok) << t.d << " at " << ox;
      if (t.ok) {
        EXPECT_EQ(lo, p + t.want_lo) << t.d << " at " << ox;
        EXPECT_EQ(hi, p + t.want_hi) << t.d << " at " << ox;
      } else {
        EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(p - 10, p + 10));
      }
    }
    // The traces' own net passes them.
    autoroute_net = 2, autoroute_code = 0;
    int32_t lo = oy - 1000, hi = oy + 1000;
    EXPECT_EQ(probe_extent(ox, oy, &lo, &hi, 2, 1, 0), 1);
    EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(oy - 1000, oy + 1000));
  }
  // Not a direction: 0, nothing changed.
  int32_t lo = -5, hi = 5;
  EXPECT_EQ(probe_extent(0, 0, &lo, &hi, 3, 1, 0), 0);
  EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(-5, 5));
  EXPECT_TRUE(no_borrowed_bit_left());
}

// On a diagonal line only the positions of c's parity are board points (an
// odd grid rounds to the others every other step). A stretch given between
// them is narrowed to its outermost board points and measured as a 45-degree
// segment; a point between them is no place to probe from. Either way the
// free-extent routine never sees a segment off 45 degrees (it would say "not
// implemented" on the error stream).
TEST_F(ProbeExtentTest, DiagonalStretchKeepsToBoardPoints) {
  b.on(1).net(2).code(0).seg(-500, 200, 500, 200);
  autoroute_net = 1, autoroute_code = 0;
  struct {
    int d;
    int32_t c, p, lo, hi;
    int ok;
    int32_t want_lo, want_hi;
  } cases[] = {
      // v = 0: the trace at y = 200 stops w at 2 x 170 = 340.
      {4, 0, 0, -401, 401, 1, -400, 340},
      {4, 0, 0, -1001, 1001, 1, -1000, 340},
      // w = 7: y = (7 - v) / 2 reaches 170 at v = -333.
      {8, 7, 7, -693, 693, 1, -333, 693},
      {8, 7, 7, -694, 694, 1, -333, 693},
      {4, 0, 7, -401, 401, 0, -401, 401},  // (7, 0) names no board point
      {8, 7, 0, -400, 400, 0, -400, 400},
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(::testing::Message() << t.d << " c " << t.c << " p " << t.p);
    int32_t lo = t.lo, hi = t.hi;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(probe_extent(t.c, t.p, &lo, &hi, t.d, 1, 0), t.ok);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    if (t.ok) {
      EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(t.want_lo, t.want_hi));
      EXPECT_TRUE(line_pos_on_board(t.d, t.c, lo) && line_pos_on_board(t.d, t.c, hi));
    }
  }
  EXPECT_TRUE(no_borrowed_bit_left());
}

// The stops of a stored line come from the copper that cut the last stretch;
// an end at the entry position records nothing when asked.
TEST_F(ProbeExtentTest, StoredLineTakesTheStopsOfItsStretch) {
  b.on(1).net(2).code(0).seg(-500, 200, 500, 200);
  b.via(0, -300, VIA);
  autoroute_net = 1, autoroute_code = 0;
  int32_t lo = -1000, hi = 1000;
  ASSERT_EQ(probe_extent(0, 0, &lo, &hi, 2, 1, 0), 1);
  EXPECT_EQ(hi, 170);
  for (int entry_end : {0, 1}) {
    line_rec r{};
    r.c = 0;
    r.high = hi;
    r.entry = entry_end ? hi : 0;
    r.cost = 5;
    r.flags = line_dir_flags(2);
    r.layer = 1;
    line_candidate cand{&r, lo + entry_end};
    CNODE* n = store_line(&cand, entry_end);
    ASSERT_NE(n, nullptr);
    line_set_stops(n, entry_end);
    const line_rec* s = line_of(n);
    EXPECT_NE(s->low_stop, 0u) << entry_end;
    EXPECT_NE(s->low_stop, LINE_STOP_TRACE) << entry_end;  // the via
    EXPECT_NE(s->low_handle, nullptr);
    if (entry_end) {
      EXPECT_EQ(s->high_stop, 0u);
      EXPECT_EQ(s->high_handle, nullptr);
    } else {
      EXPECT_EQ(s->high_stop, LINE_STOP_TRACE);
      ASSERT_NE(s->high_handle, nullptr);
      EXPECT_EQ(static_cast<trc_handle*>(s->high_handle)->kind, TRC_HOR);
    }
    // Setting the stops again replaces the handles (no leak, no double free).
    line_set_stops(n, entry_end);
  }
  free_stores();
  EXPECT_TRUE(no_borrowed_bit_left());
}

class ProbeExtentRandomTest : public ProbeExtentTest,
                              public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ProbeExtentRandomTest, StretchesAreClearAndMaximal) {
  random_board_options o;
  o.kinds = {random_kind::hor, random_kind::ver, random_kind::d45, random_kind::d135,
             random_kind::vec};
  o.copper = 40;
  o.pads = 15;
  o.th = TH;
  o.smd = SMD;
  o.via = VIA;
  o.long_smd = SMD;
  o.asym_smd = SMD;
  o.cmp = fake_cmp();
  random_board(GetParam(), o);
  const std::string before = dump_design();
  std::mt19937 rng(GetParam() * 131u + 7);
  auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const uint32_t net = 9;  // a net the board does not use
  autoroute_net = net, autoroute_code = 0;
  int found = 0, cut = 0;
  for (int i = 0; i < 300; ++i) {
    const int d = 1 << uni(0, 3);
    const int32_t x = uni(-600, 600), y = uni(-600, 600);
    const int layer = uni(1, 2);
    int32_t c, p;
    line_xy_to_frame(d, x, y, &c, &p);
    const int step = (d == 4 || d == 8) ? 2 : 1;  // one lattice point along the line
    int32_t lo = p - step * uni(0, 500), hi = p + step * uni(0, 500);
    const int32_t in_lo = lo, in_hi = hi;
    if (!probe_extent(c, p, &lo, &hi, d, layer, 0)) continue;
    ++found;
    SCOPED_TRACE(::testing::Message()
                 << "case " << i << " d " << d << " point " << x << "," << y << " layer " << layer);
    EXPECT_LE(lo, p);
    EXPECT_GE(hi, p);
    EXPECT_GE(lo, in_lo);
    EXPECT_LE(hi, in_hi);
    int32_t x1, y1, x2, y2;
    line_frame_to_xy(d, c, lo, &x1, &y1);
    line_frame_to_xy(d, c, hi, &x2, &y2);
    EXPECT_EQ(drc_check_seg(x1, y1, x2, y2, layer, net, 0), 1);
    // A cut end fails one lattice point further (unless the working area cut it).
    if (lo > in_lo) {
      ++cut;
      line_frame_to_xy(d, c, lo - step, &x1, &y1);
      EXPECT_EQ(drc_check_seg(x1, y1, x2, y2, layer, net, 0), 0) << "low end " << lo;
      line_frame_to_xy(d, c, lo, &x1, &y1);
    }
    if (hi < in_hi) {
      ++cut;
      line_frame_to_xy(d, c, hi + step, &x2, &y2);
      EXPECT_EQ(drc_check_seg(x1, y1, x2, y2, layer, net, 0), 0) << "high end " << hi;
    }
  }
  EXPECT_GT(found, 10);
  EXPECT_GT(cut, 10);
  EXPECT_EQ(dump_design(), before);
  EXPECT_TRUE(no_borrowed_bit_left());
}

INSTANTIATE_TEST_SUITE_P(Seeds, ProbeExtentRandomTest, ::testing::Range(1u, 7u));

TEST(ViaPoints, ListsAppendInOrderAndGoBackToThePool) {
  router_pools_init();
  via_pt* list = nullptr;
  via_pts_free(list);  // null is accepted
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 200; ++i) via_pts_append(&list, i, -i);
    int i = 0;
    for (via_pt* p = list; p; p = p->next, ++i)
      EXPECT_EQ(std::make_pair(p->x, p->y), std::make_pair(i, -i));
    EXPECT_EQ(i, 200);
    EXPECT_EQ(blk_block_count(via_pt_pool), 3);  // 85 to a block
    via_pts_free(list);
    list = nullptr;
  }
}

// ---- The via being placed --------------------------------------------------------------

// The reach of each group: the corner radius plus the distance to the
// farthest corner of the inner rectangle, rounded to the nearest unit.
TEST(ViaModel, ReachAndClearancePerGroup) {
  struct {
    const char* what;
    int32_t top[5], bottom[5];  // X1, X2, Y, corner radius, clearance
    int32_t drill;              // drill radius
    int32_t reach_top, reach_bottom;
  } cases[] = {
      {"round", {20, 20, 40, 20, 6}, {20, 20, 40, 20, 6}, 8, 20, 20},
      {"square: 15 x sqrt 2 = 21.2", {15, 15, 30, 0, 5}, {20, 20, 40, 20, 6}, 8, 21, 20},
      {"a line: the longer side", {25, 25, 0, 0, 4}, {10, 30, 0, 0, 4}, 0, 25, 30},
      // The hole (8 + 2) widens a line to a box: sqrt(25^2 + 10^2) = 26.9.
      {"a line round a hole", {25, 25, 0, 0, 4}, {10, 30, 0, 0, 4}, 8, 27, 32},
      // 10 + sqrt(20^2 + 10^2) = 32.4; 10 + sqrt(21^2 + 11^2) = 33.7.
      {"rounded", {30, 30, 40, 10, 7}, {31, 31, 42, 10, 7}, 8, 32, 34},
  };
  for (const auto& t : cases) {
    board_builder b = check_tech();
    auto shape = [](const int32_t(&v)[5]) {
      pad_shape p{};
      p.x1 = v[0], p.x2 = v[1], p.y = v[2], p.corner = v[3], p.clearance = v[4];
      return p;
    };
    pad_shape_tab[PAD_GROUP_TOP][VIA] = shape(t.top);
    pad_shape_tab[PAD_GROUP_BOTTOM][VIA] = shape(t.bottom);
    drill_tab->radius[VIA] = t.drill;
    tech_changed();
    via_model m;
    ASSERT_EQ(via_model_setup(1, 2, 5, &m), 1) << t.what;
    EXPECT_EQ(m.type, 0);
    EXPECT_EQ(m.code, VIA);
    EXPECT_EQ(m.net, 5u);
    EXPECT_EQ(m.mask & 3u, 3u);
    EXPECT_EQ(m.hole_reach, t.drill ? t.drill + 2 : 0) << t.what;  // drill radius + tolerance
    EXPECT_FALSE(m.group_used[PAD_GROUP_INNER]);
    EXPECT_EQ(m.reach[PAD_GROUP_TOP], t.reach_top) << t.what;
    EXPECT_EQ(m.reach[PAD_GROUP_BOTTOM], t.reach_bottom) << t.what;
    EXPECT_EQ(m.clearance[PAD_GROUP_TOP], t.top[4]) << t.what;
    EXPECT_EQ(m.clearance[PAD_GROUP_BOTTOM], t.bottom[4]) << t.what;
  }
}

TEST(ViaModel, InnerGroupAndRefusals) {
  board_builder b = check_tech(4);
  via_spans[0] = {0, 3};  // a through via over the four layers
  via_model m;
  ASSERT_EQ(via_model_setup(1, 3, NO_NET, &m), 1);
  EXPECT_TRUE(m.group_used[PAD_GROUP_INNER]);
  EXPECT_EQ(m.reach[PAD_GROUP_INNER], 20);
  EXPECT_EQ(m.mask & 5u, 5u);
  drill_tab->radius[m.code] = 0;  // no drill: no hole reach
  ASSERT_EQ(via_model_setup(1, 3, NO_NET, &m), 1);
  EXPECT_EQ(m.hole_reach, 0);
  // Layers outside the stack or out of range: no via.
  EXPECT_EQ(via_model_setup(1, 5, NO_NET, &m), 0);
  EXPECT_EQ(via_model_setup(0, 2, NO_NET, &m), 0);
  EXPECT_EQ(via_model_setup(1, 33, NO_NET, &m), 0);
  EXPECT_EQ(m.type, 0);
  EXPECT_EQ(m.mask, 0u);
}

// ---- Forbidden stretches ------------------------------------------------------------

TEST(ViaStretch, KnownStretches) {
  struct {
    const char* what;
    bool seg;
    int s;
    int32_t k, x1, y1, x2, y2, r;
    int ok;
    int32_t lo, hi;
  } cases[] = {
      {"beside a box", false, 1, 5, -20, 0, 30, 10, 10, 1, -30, 40},
      {"beside a box, vertical", false, 2, -20, -20, 0, 30, 10, 10, 1, -10, 20},
      {"circle 6 off its centre", false, 1, 6, 0, 0, 0, 0, 10, 1, -8, 8},
      {"circle, negative side", false, 2, -6, 0, 0, 0, 0, 10, 1, -8, 8},
      {"circle on a diagonal", false, 4, 0, 0, 0, 0, 0, 10, 1, -16, 16},
      {"circle on the other diagonal", false, 8, 0, 0, 0, 0, 0, 10, 1, -16, 16},
      {"touching only", false, 1, 10, 0, 0, 0, 0, 10, 0, 0, 0},
      {"passing far", false, 2, 500, 0, 0, 100, 100, 10, 0, 0, 0},
      {"no distance", false, 1, 0, 0, 0, 10, 10, 0, 0, 0, 0},
      {"bad direction", false, 3, 0, 0, 0, 10, 10, 5, 0, 0, 0},
      {"across a segment", true, 2, 50, 0, 0, 100, 0, 10, 1, -10, 10},
      {"along a segment", true, 1, 0, 0, 0, 100, 0, 10, 1, -10, 110},
      {"round end of a segment", true, 2, 106, 0, 0, 100, 0, 10, 1, -8, 8},
      {"diagonal segment, horizontal scan", true, 1, 0, -50, -50, 50, 50, 10, 1, -15, 15},
  };
  for (const auto& t : cases) {
    int32_t lo = 0, hi = 0;
    int ok = t.seg ? via_stretch_seg(t.s, t.k, t.x1, t.y1, t.x2, t.y2, t.r, &lo, &hi)
                   : via_stretch_box(t.s, t.k, t.x1, t.y1, t.x2, t.y2, t.r, &lo, &hi);
    EXPECT_EQ(ok, t.ok) << t.what;
    if (t.ok) {
      EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(t.lo, t.hi)) << t.what;
    }
  }
}

// Random shapes and scan lines in the four directions: the points strictly
// inside the stretch are exactly the points of the line within the distance,
// its ends lie outside, and a missed shape has no point within it.
TEST(ViaStretch, MatchesThePointsWithinTheDistance) {
  std::mt19937 rng(21);
  auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  int hits = 0;
  for (int i = 0; i < 4000; ++i) {
    const bool seg = i % 2 == 1;
    const int s = 1 << (i % 4 == 3 ? uni(0, 3) : (i / 2) % 4);
    const int32_t ox = uni(-20000, 20000), oy = uni(-20000, 20000);
    int32_t x1 = ox + uni(-60, 60), y1 = oy + uni(-60, 60);
    int32_t x2 = ox + uni(-60, 60), y2 = oy + uni(-60, 60);
    if (!seg) {
      if (x1 > x2) std::swap(x1, x2);
      if (y1 > y2) std::swap(y1, y2);
    }
    const int32_t r = uni(1, 45);
    int32_t cx, cp;
    line_xy_to_frame(s, ox + uni(-110, 110), oy + uni(-110, 110), &cx, &cp);
    const int32_t k = cx;
    auto inside = [&](int32_t q) {
      int32_t x, y;
      line_frame_to_xy(s, k, q, &x, &y);
      return seg ? via_inside_seg(x, y, x1, y1, x2, y2, r)
                 : via_inside_box(x, y, x1, y1, x2, y2, r);
    };
    int32_t lo = 0, hi = 0;
    const int ok = seg ? via_stretch_seg(s, k, x1, y1, x2, y2, r, &lo, &hi)
                       : via_stretch_box(s, k, x1, y1, x2, y2, r, &lo, &hi);
    const int step = (s == 4 || s == 8) ? 2 : 1;
    // Points of the line near the shape: positions of k's parity on a diagonal.
    int32_t from = cp - 2 * 400;
    if (step == 2 && ((from - k) & 1)) ++from;
    SCOPED_TRACE(::testing::Message()
                 << "case " << i << (seg ? " seg " : " box ") << x1 << "," << y1 << " " << x2 << ","
                 << y2 << " r " << r << " s " << s << " k " << k);
    if (!ok) {
      for (int32_t q = from; q <= cp + 800; q += step) ASSERT_FALSE(inside(q)) << q;
      continue;
    }
    ++hits;
    ASSERT_EQ((lo - from) % step, 0);
    ASSERT_EQ((hi - from) % step, 0);
    EXPECT_FALSE(inside(lo));
    EXPECT_FALSE(inside(hi));
    for (int32_t q = from; q <= cp + 800; q += step)
      ASSERT_EQ(inside(q), q > lo && q < hi) << q << " stretch " << lo << ".." << hi;
  }
  EXPECT_GT(hits, 1000);
}

// ---- The via walk ------------------------------------------------------------------------

// A two-layer board (check_tech: the via is round, reach 20, clearance 6,
// hole reach 10; trace code 0 is 20 wide with clearance 10), design grid 50,
// route net 1.
struct ViaWalkTest : ::testing::Test {
  board_builder b = check_tech();
  void SetUp() override {
    txt_pool_init();
    router_pools_init();
    grid_size = 50;
    autoroute_net = 1;
    autoroute_code = 0;
  }

  using points = std::vector<std::pair<int32_t, int32_t>>;
  static points walk(int32_t x, int32_t y, int32_t lo, int32_t hi, int d, int32_t step,
                     uint32_t net = 1) {
    via_pt* list = via_expand(x, y, lo, hi, 1, 2, d, net, step);
    points out;
    for (via_pt* p = list; p; p = p->next) out.emplace_back(p->x, p->y);
    via_pts_free(list);
    return out;
  }
};

// On a clear line the walk ends at the point given; a point off the call's
// grid is first moved to the nearest step (the lower one on a tie).
TEST_F(ViaWalkTest, ClearLineGivesTheStartPoint) {
  struct {
    int32_t x, y;
    int d;
    int32_t step;
    points want;
  } cases[] = {
      {0, 0, 1, 50, {{0, 0}}},
      {30, 0, 1, 10, {{30, 0}}},    // the fine step divides the grid: no move
      {30, 0, 1, 20, {{20, 0}}},    // 20 does not divide 50: to the step, lower on the tie
      {0, 35, 2, 20, {{0, 40}}},    // vertical line: positions are y
      {100, 0, 4, 50, {{100, 0}}},  // diagonal: (v, w)
      {0, -100, 8, 10, {{0, -100}}},
  };
  for (const auto& t : cases)
    EXPECT_EQ(walk(t.x, t.y, -1000, 1000, t.d, t.step), t.want) << t.d << " step " << t.step;
}

// A foreign trace across a horizontal line at x = 0 keeps the via's centre
// 40 away (20 reach + 10 half width + 10 clearance): the cursors jump to the
// first free grid and fine positions on both sides. The grid-up cursor
// stopping stops the fine-up cursor with it. With the fine step equal to the
// grid only the grid cursors walk.
TEST_F(ViaWalkTest, ObstacleOnTheLineMovesTheCandidates) {
  b.on(1).net(2).code(0).seg(0, -500, 0, 500);
  EXPECT_EQ(walk(0, 0, -1000, 1000, 1, 10), (points{{-40, 0}, {50, 0}, {-50, 0}}));
  EXPECT_EQ(walk(0, 0, -1000, 1000, 1, 50), (points{{50, 0}, {-50, 0}}));
  // The range cuts the walk: nothing below -20, the grid-up cursor past 45
  // stops without taking the fine one with it.
  EXPECT_EQ(walk(0, 0, -20, 45, 1, 10), (points{{40, 0}}));
  EXPECT_EQ(walk(0, 0, -45, 45, 1, 10), (points{{-40, 0}, {40, 0}}));
  // The trace's own net is no obstacle.
  EXPECT_EQ(walk(0, 0, -1000, 1000, 1, 10, 2), (points{{0, 0}}));
}

// With a via shift the via's centre sits 14 off its grid point in x and y:
// the obstacle is measured from the centre, the candidates stay grid points.
TEST_F(ViaWalkTest, ShiftOffsetMovesTheCentre) {
  b.on(1).net(2).code(0).seg(0, -500, 0, 500);
  via_shift_set(1);
  ASSERT_EQ(via_shift_get(), 1);
  // Centres at -46, 64 and -86: at least 40 from the trace.
  EXPECT_EQ(walk(0, 0, -1000, 1000, 1, 10), (points{{-60, 0}, {50, 0}, {-100, 0}}));
  via_shift_set(0);
  EXPECT_EQ(walk(0, 0, -1000, 1000, 1, 10), (points{{-40, 0}, {50, 0}, {-50, 0}}));
}

// A position blocked on the line looks up to 120 units to each side.
TEST_F(ViaWalkTest, SidewaysJogIsLimitedTo120) {
  struct {
    int32_t half;  // the crossing trace runs over y in [-half, half]
    points want;
  } cases[] = {
      {10, {{0, -50}, {0, 50}}},    // free 50 to each side (10 + 40): on the grid
      {20, {{0, -100}, {0, 100}}},  // free from 60: the grid place is preferred
      {70, {{0, -110}, {0, 110}}},  // the grid place (150) is too far: the fine one
      {80, {{0, -120}, {0, 120}}},
      {85, {}},  // 125: too far
      {110, {}},
  };
  for (const auto& t : cases) {
    board_builder fresh = check_tech();
    txt_pool_init();
    grid_size = 50;
    fresh.on(1).net(2).code(0).seg(0, -t.half, 0, t.half);
    // The walk along the line may not leave the point.
    EXPECT_EQ(walk(0, 0, 0, 0, 1, 10), t.want) << t.half;
  }
}

// A via of the route net that already spans the layers makes its own
// position a candidate, even off the grid; a via of another net there is an
// ordinary obstacle.
TEST_F(ViaWalkTest, ViaOfTheSameNetIsOffered) {
  b.net(1).via(37, 0, VIA);
  b.net(3).via(537, 0, VIA);
  // From beside it: the cursors inside its hole distance (30) that have not
  // reached it are pulled onto it; the scan line through 50 keeps the hole
  // distance sideways.
  EXPECT_EQ(walk(50, 0, -1000, 1000, 1, 10), (points{{50, -50}, {50, 50}, {37, 0}, {100, 0}}));
  // A line passing 10 beside its centre: the via's own position, off the line.
  points got = walk(50, 10, -1000, 1000, 1, 10);
  EXPECT_NE(std::find(got.begin(), got.end(), std::pair<int32_t, int32_t>{37, 0}), got.end());
  // Outside its hole distance nothing changes.
  EXPECT_EQ(walk(0, 0, 0, 1000, 1, 50), (points{{0, 0}}));
  // A via of another net: an obstacle like any other.
  got = walk(550, 0, -1000, 1000, 1, 10);
  EXPECT_EQ(std::find(got.begin(), got.end(), std::pair<int32_t, int32_t>{537, 0}), got.end());
  ASSERT_FALSE(got.empty());
  for (const auto& [x, y] : got) {
    if (y == 0) {
      EXPECT_GE(std::abs(x - 537), 46) << x;  // 20 + 20 + 6
    }
  }
}

// Not a direction: the "not implemented" text and no list. No via type
// joining the layers: no list.
TEST_F(ViaWalkTest, RefusedCalls) {
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(via_expand(0, 0, -100, 100, 1, 2, 3, 1, 50), nullptr);
  const std::string text = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(text.rfind(" function via_expand in file Pcxvia4 at line ", 0), 0u) << text;
  EXPECT_EQ(text.substr(text.size() - 18), " not implemented.\n");
  EXPECT_EQ(via_expand(0, 0, -100, 100, 1, 3, 1, 1, 50), nullptr);
}

// Seeded random boards: every candidate lies within the range and 120 units
// of the line, and the design-rule check accepts a via of the route net
// there.
class ViaWalkRandomTest : public ViaWalkTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ViaWalkRandomTest, EveryCandidateFits) {
  random_board_options o;
  o.kinds = {random_kind::hor,  random_kind::ver, random_kind::d45,
             random_kind::d135, random_kind::vec, random_kind::arc};
  o.copper = 30;
  o.pads = 12;
  o.texts = 3;
  o.th = TH;
  o.smd = SMD;
  o.via = VIA;
  o.long_smd = SMD;
  o.asym_smd = SMD;
  o.cmp = fake_cmp();
  random_board(GetParam(), o);
  grid_size = 50;
  const std::string before = dump_design();
  std::mt19937 rng(GetParam() * 977u + 3);
  auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const uint32_t net = uni(0, 1) ? 1 : 9;  // a net of the board, or one it does not use
  autoroute_net = net;
  int found = 0;
  for (int i = 0; i < 60; ++i) {
    const int d = 1 << uni(0, 3);
    const int32_t step = uni(0, 1) ? 10 : 50;
    const int32_t x = 50 * uni(-8, 8), y = 50 * uni(-8, 8);
    int32_t c, p;
    line_xy_to_frame(d, x, y, &c, &p);
    const int32_t lo = p - uni(0, 600), hi = p + uni(0, 600);
    const int32_t fx = (d == 1 || d == 8) ? p : c, fy = (d == 1 || d == 8) ? c : p;
    via_pt* list = via_expand(fx, fy, lo, hi, 1, 2, d, net, step);
    SCOPED_TRACE(::testing::Message()
                 << "case " << i << " d " << d << " at " << x << "," << y << " step " << step);
    for (via_pt* v = list; v; v = v->next) {
      ++found;
      const int32_t pos = (d == 1 || d == 8) ? v->x : v->y;
      const int32_t side = (d == 1 || d == 8) ? v->y : v->x;
      EXPECT_GE(pos, lo);
      EXPECT_LE(pos, hi);
      EXPECT_LE(std::abs(side - c), 120);
      int32_t vx, vy;
      line_frame_to_xy(d, side, pos, &vx, &vy);
      EXPECT_EQ(drc_check_via(vx, vy, net, VIA, 0, 3, 0, 0), 1) << "via at " << vx << "," << vy;
    }
    via_pts_free(list);
  }
  EXPECT_GT(found, 20);
  EXPECT_EQ(dump_design(), before);
  EXPECT_TRUE(no_borrowed_bit_left());
}

INSTANTIATE_TEST_SUITE_P(Seeds, ViaWalkRandomTest, ::testing::Range(1u, 9u));

// During a router run the walk keeps what it measured at each position for
// the connection's search: walks that share positions (the same line with
// other ranges, steps and nets, lines crossing it) give what fresh walks
// give, and after a change of the design and via_points_forget the walks
// see the change.
TEST_P(ViaWalkRandomTest, KeptPositionsGiveWhatFreshWalksGive) {
  random_board_options o;
  o.kinds = {random_kind::hor, random_kind::ver, random_kind::d45, random_kind::vec};
  o.copper = 30;
  o.pads = 12;
  o.th = TH;
  o.smd = SMD;
  o.via = VIA;
  o.cmp = fake_cmp();
  random_board(GetParam(), o);
  grid_size = 50;
  std::mt19937 rng(GetParam() * 131u + 7);
  auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  struct call {
    int32_t x, y, lo, hi;
    int d;
    int32_t step;
    uint32_t net;
  };
  std::vector<call> calls;
  for (int i = 0; i < 25; ++i) {
    const int d = 1 << uni(0, 3);
    const int32_t x = 50 * uni(-6, 6), y = 50 * uni(-6, 6);
    int32_t c, p;
    line_xy_to_frame(d, x, y, &c, &p);
    const int32_t fx = (d == 1 || d == 8) ? p : c, fy = (d == 1 || d == 8) ? c : p;
    for (int j = 0; j < 3; ++j)
      calls.push_back(
          {fx, fy, p - uni(0, 400), p + uni(0, 400), d, uni(0, 1) ? 10 : 50, uni(0, 2) ? 1u : 2u});
  }
  auto walks = [&] {
    std::vector<points> out;
    for (const call& c : calls) out.push_back(walk(c.x, c.y, c.lo, c.hi, c.d, c.step, c.net));
    return out;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "as generated" : "after a new trace");
    autoroute_flag = 0;
    const std::vector<points> fresh = walks();
    autoroute_flag = 1;
    const std::vector<points> kept = walks();
    const std::vector<points> again = walks();
    autoroute_flag = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(kept[i], fresh[i]) << "call " << i;
      EXPECT_EQ(again[i], fresh[i]) << "call " << i;
    }
    if (round == 0) {
      // A foreign trace through the middle of the walked area.
      b.on(1).net(3).code(0).seg(-300, 25, 300, 25);
      via_points_forget();
    }
  }
  via_expand_reset();
}

}  // namespace
}  // namespace zt
