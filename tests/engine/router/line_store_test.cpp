// The router's line store: the rotated frames and their conversions, storing
// and looking up lines, the scans against a brute-force list of random lines
// (dead lines skipped by the scans, found by the lookup), pool reuse and the
// extent of a new line.
#include "engine/router/line_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <tuple>
#include <vector>

#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/router_opts.h"
#include "engine/db/text.h"
#include "engine/router/route_run.h"
#include "engine/router/route_window.h"
#include "engine/router/via_expand.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"

namespace zt {
namespace {

struct LineStoreTest : ::testing::Test {
  void SetUp() override {
    engine_stores_up();
    router_pools_init();
    num_layers = 4;
  }
  void TearDown() override { free_stores(); }

  // Stores a line and returns its node.
  CNODE* put(int dir, int layer, int side, int32_t c, int32_t low, int32_t high,
             int32_t cost = 10) {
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
};

TEST(LineFrames, RoundTripAndShiftRounding) {
  // Every board point goes to each frame and back unchanged.
  const int32_t pts[][2] = {{0, 0},          {100, 40},       {-100, 40}, {7, -3},
                            {-27000, 27000}, {27000, -27000}, {-1, -1},   {13, 13}};
  for (int dir : {1, 2, 4, 8}) {
    for (const auto& p : pts) {
      int32_t c, pos, x, y;
      ASSERT_EQ(line_xy_to_frame(dir, p[0], p[1], &c, &pos), 1);
      ASSERT_EQ(line_frame_to_xy(dir, c, pos, &x, &y), 1);
      EXPECT_EQ(x, p[0]) << dir;
      EXPECT_EQ(y, p[1]) << dir;
    }
  }
  // Known frames, and the halving of odd sums towards minus infinity.
  struct {
    int dir;
    int32_t c, pos, x, y;
  } cases[] = {
      {1, 40, 100, 100, 40}, {2, 100, 40, 100, 40}, {4, 60, 140, 100, 40},
      {8, 140, 60, 100, 40}, {4, -3, 0, -2, 1},     {8, 0, -3, -2, 1},
      {4, 3, 0, 1, -2},      {8, -5, -4, -5, -1},   {4, -60, -140, -100, -40},
  };
  for (const auto& t : cases) {
    int32_t x, y;
    ASSERT_EQ(line_frame_to_xy(t.dir, t.c, t.pos, &x, &y), 1);
    EXPECT_EQ(x, t.x) << t.dir << " " << t.c << " " << t.pos;
    EXPECT_EQ(y, t.y) << t.dir << " " << t.c << " " << t.pos;
  }
  int32_t a = 0, b = 0;
  EXPECT_EQ(line_frame_to_xy(3, 0, 0, &a, &b), 0);
  EXPECT_EQ(line_dir_flags(16), 0);
  // Direction codes: 2 is direction 8 and 3 is direction 4.
  EXPECT_EQ(line_dir_flags(8), 2 << 6);
  EXPECT_EQ(line_dir_flags(4), 3 << 6);
  for (int dir : {1, 2, 4, 8}) EXPECT_EQ(line_flags_dir(line_dir_flags(dir) | 5), dir);
}

TEST(LineFrames, GridRoundHalvesAwayFromZero) {
  struct {
    int32_t a, g, expected;
  } cases[] = {{90, 60, 120}, {-90, 60, -120}, {-89, 60, -60},    {89, 60, 60},
               {0, 60, 0},    {29, 60, 0},     {30, 60, 60},      {-30, 60, -60},
               {5, 3, 6},     {-4, 3, -3},     {26999, 25, 27000}};
  for (const auto& t : cases) EXPECT_EQ(grid_round(t.a, t.g), t.expected) << t.a << " " << t.g;
}

TEST(LineFrames, GetCoordinatesPerDirection) {
  line_rec l{};
  l.c = 30;
  struct {
    int dir;
    int32_t x_of_y10, y_of_x10, v_of_w10, w_of_v10;
  } cases[] = {
      {1, NO_POINT, 30, 10 - 60, 10 + 60},
      {2, 30, NO_POINT, 60 - 10, 60 - 10},
      {4, 40, -20, 30, NO_POINT},
      {8, 20, 20, NO_POINT, 30},
  };
  testing::internal::CaptureStderr();
  for (const auto& t : cases) {
    l.flags = line_dir_flags(t.dir);
    EXPECT_EQ(line_get_x(&l, 10), t.x_of_y10) << t.dir;
    EXPECT_EQ(line_get_y(&l, 10), t.y_of_x10) << t.dir;
    EXPECT_EQ(line_get_v(&l, 10), t.v_of_w10) << t.dir;
    EXPECT_EQ(line_get_w(&l, 10), t.w_of_v10) << t.dir;
  }
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(" function line_get_x in file Pcbrt10 at line"), std::string::npos);
  EXPECT_NE(err.find("not implemented.\n"), std::string::npos);
}

// Every (direction, direction 2) pair: the converted point and the crossing
// position describe the same board point, on both lines.
TEST(LineFrames, ConversionsAgreeOnTheBoardPoint) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int32_t> coord(-500, 500);
  for (int dir : {1, 2, 4, 8}) {
    for (int dir2 : {1, 2, 4, 8}) {
      for (int i = 0; i < 50; ++i) {
        // A board point with an even sum, so that every frame holds it exactly.
        int32_t x = coord(rng), y = coord(rng);
        if ((x + y) & 1) ++x;
        line_rec l{};
        l.flags = line_dir_flags(dir);
        int32_t pos;
        line_xy_to_frame(dir, x, y, &l.c, &pos);
        int32_t a = pos, b = 0;
        if (dir == dir2) {
          testing::internal::CaptureStderr();
          EXPECT_EQ(line_conv_pnt(&l, &a, &b, dir2), 0);
          EXPECT_EQ(a, pos);
          testing::internal::GetCapturedStderr();
          continue;
        }
        ASSERT_EQ(line_conv_pnt(&l, &a, &b, dir2), 1);
        int32_t px, py;
        line_frame_to_xy(dir2, a, b, &px, &py);
        EXPECT_EQ(px, x) << dir << "->" << dir2;
        EXPECT_EQ(py, y) << dir << "->" << dir2;
        // The dir2 line through the point crosses ours at that point's position.
        EXPECT_EQ(line_cross_pos(&l, a, dir2), pos) << dir << "x" << dir2;
      }
    }
  }
  // The documented case: x = 100 on the horizontal line y = 40 into direction 4.
  line_rec h{};
  h.flags = line_dir_flags(1);
  h.c = 40;
  int32_t a = 100, b = 0;
  ASSERT_EQ(line_conv_pnt(&h, &a, &b, 4), 1);
  EXPECT_EQ(a, 60);
  EXPECT_EQ(b, 140);
}

TEST_F(LineStoreTest, FindStoreStepsBackOverShortLines) {
  put(1, 1, 0, 40, 0, 100);
  put(1, 1, 0, 40, 50, 60);
  put(1, 1, 0, 41, 70, 200);  // another c
  put(1, 1, 1, 40, 70, 90);   // the other side
  put(1, 2, 0, 40, 70, 90);   // another layer
  struct {
    int32_t pos, low;  // low -1: nothing
  } cases[] = {{55, 50}, {80, 0}, {101, -1}, {0, 0}, {100, 0}, {60, 50}, {-1, -1}};
  for (const auto& t : cases) {
    CNODE* n = find_store(40, t.pos, 1, 1, 0);
    if (t.low < 0) {
      EXPECT_EQ(n, nullptr) << t.pos;
    } else {
      ASSERT_NE(n, nullptr) << t.pos;
      EXPECT_EQ(n->key, t.low) << t.pos;
    }
  }
  EXPECT_EQ(find_store(39, 55, 1, 1, 0), nullptr);
  EXPECT_EQ(find_store(40, 55, 2, 1, 0), nullptr);
  testing::internal::CaptureStderr();
  EXPECT_EQ(find_store(40, 55, 3, 1, 0), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("find_store in file Pcbrt10"),
            std::string::npos);
}

TEST_F(LineStoreTest, StoreCopiesTheRecordAndRefusesBadPlaces) {
  line_rec r{};
  r.c = -300;
  r.high = 500;
  r.entry = 20;
  r.cost = 77;
  r.flags = line_dir_flags(8) | 3;
  r.layer = 2;
  r.low_stop = 5;  // stop fields are not copied
  line_candidate cand{&r, -40};
  CNODE* n = store_line(&cand, 1);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->key, -40);
  const line_rec* s = line_of(n);
  EXPECT_NE(s, &r);
  EXPECT_EQ(std::tie(s->c, s->high, s->entry, s->cost, s->flags, s->layer, s->low_stop),
            std::make_tuple(-300, 500, 20, 77, static_cast<uint8_t>((2 << 6) | 3),
                            static_cast<uint8_t>(2), 0u));
  EXPECT_EQ(find_store(-300, 0, 8, 2, 1), n);
  // The same (c, low) twice, a bad side, a bad layer, a key beyond reach.
  EXPECT_EQ(store_line(&cand, 1), nullptr);
  EXPECT_EQ(store_line(&cand, 2), nullptr);
  r.layer = 33;
  EXPECT_EQ(store_line(&cand, 0), nullptr);
  r.layer = 0;
  EXPECT_EQ(store_line(&cand, 0), nullptr);
  r.layer = 2;
  cand.low = -60000;
  EXPECT_EQ(store_line(&cand, 0), nullptr);
  // The refused records went back to the pool: one line is left.
  free_stores();
  EXPECT_EQ(line_store_root(8, 2, 1), nullptr);
}

TEST_F(LineStoreTest, FreedRecordsAndNodesAreReused) {
  const int64_t nodes_before = cnode_live();
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 200; ++i) put(1 << (i % 4), 1 + i % 4, i % 2, i * 3 - 300, i, i + 50);
    const int blocks = blk_block_count(line_pool);
    EXPECT_EQ(blocks, 8) << round;  // 200 lines, 25 to a block
    free_stores();
    EXPECT_EQ(cnode_live(), nodes_before) << round;
    for (int dir : {1, 2, 4, 8})
      for (int l = 0; l <= 32; ++l)
        for (int s : {0, 1}) EXPECT_EQ(line_store_root(dir, l, s), nullptr);
  }
}

// ---- Scans against a brute-force list --------------------------------------------

struct stored {
  CNODE* node;
  int dir, layer, side;
  int32_t c, low, high, cost;
};

// A few hundred random lines on even coordinates (every crossing is then a
// board point of both lines), some of them dead.
std::vector<stored> random_lines(LineStoreTest& t, uint32_t seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> half(-150, 150), len(0, 60), pick(0, 99);
  std::vector<stored> out;
  while (out.size() < 400) {
    int dir = 1 << (pick(rng) % 4);
    int layer = 1 + pick(rng) % 3;
    int side = pick(rng) % 2;
    int32_t c = 2 * half(rng), low = 2 * half(rng), high = low + 2 * len(rng);
    int32_t cost = pick(rng) < 15 ? (pick(rng) < 50 ? LINE_DEAD_COST : LINE_STUB_COST) : 100;
    CNODE* n = t.put(dir, layer, side, c, low, high, cost);
    if (n) out.push_back({n, dir, layer, side, c, low, high, cost});
  }
  return out;
}

std::set<std::pair<int32_t, int32_t>> lattice(const stored& s) {
  std::set<std::pair<int32_t, int32_t>> pts;
  const int step = (s.dir == 4 || s.dir == 8) ? 2 : 1;
  for (int32_t p = s.low; p <= s.high; p += step) {
    int32_t x, y;
    line_frame_to_xy(s.dir, s.c, p, &x, &y);
    pts.insert({x, y});
  }
  return pts;
}

struct seen {
  std::vector<CNODE*> nodes;
  std::vector<std::pair<int32_t, int32_t>> points;
  int stop_after = -1;
};

int record(CNODE* n, void* ctx) {
  auto* s = static_cast<seen*>(ctx);
  s->nodes.push_back(n);
  return static_cast<int>(s->nodes.size()) != s->stop_after;
}

int record_meet(CNODE* n, int32_t x, int32_t y, void* ctx) {
  static_cast<seen*>(ctx)->points.push_back({x, y});
  return record(n, ctx);
}

TEST_F(LineStoreTest, FindStoreMatchesBruteForceAndFindsDeadLines) {
  const auto lines = random_lines(*this, 11);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int32_t> pos(-400, 400);
  int dead_found = 0;
  for (const auto& probe : lines) {
    for (int i = 0; i < 4; ++i) {
      int32_t p = i == 0 ? probe.low : i == 1 ? probe.high : pos(rng);
      const stored* best = nullptr;
      for (const auto& s : lines)
        if (s.dir == probe.dir && s.layer == probe.layer && s.side == probe.side &&
            s.c == probe.c && s.low <= p && s.high >= p && (!best || s.low > best->low))
          best = &s;
      CNODE* n = find_store(probe.c, p, probe.dir, probe.layer, probe.side);
      EXPECT_EQ(n, best ? best->node : nullptr);
      if (best && best->cost >= LINE_DEAD_COST) ++dead_found;
    }
  }
  EXPECT_GT(dead_found, 0);
}

TEST_F(LineStoreTest, BoxScansMatchBruteForceInOrder) {
  const auto lines = random_lines(*this, 12);
  std::mt19937 rng(5);
  std::uniform_int_distribution<int32_t> coord(-320, 320);
  for (int q = 0; q < 60; ++q) {
    int dir = 1 << (q % 4);
    int layer = q % 5 == 0 ? 0 : 1 + q % 3;
    int side = (q / 4) % 2;
    int32_t c1 = coord(rng), c2 = coord(rng), p1 = coord(rng), p2 = coord(rng);
    int32_t c_lo = std::min(c1, c2), c_hi = std::max(c1, c2);
    int32_t lo = std::min(p1, p2), hi = std::max(p1, p2);
    for (bool up : {true, false}) {
      // The expected order: layer, then c up (down), then low end down.
      std::vector<const stored*> want;
      for (const auto& s : lines)
        if (s.dir == dir && (layer == 0 || s.layer == layer) && s.side == side && s.c >= c_lo &&
            s.c <= c_hi && s.low <= hi && s.high >= lo && s.cost < LINE_DEAD_COST)
          want.push_back(&s);
      std::sort(want.begin(), want.end(), [&](const stored* a, const stored* b) {
        if (a->layer != b->layer) return a->layer < b->layer;
        if (a->c != b->c) return up ? a->c < b->c : a->c > b->c;
        return a->low > b->low;
      });
      seen got;
      int r = up ? scan_store_box_up(dir, c_lo, c_hi, lo, hi, layer, side, record, &got)
                 : scan_store_box_down(dir, c_hi, c_lo, lo, hi, layer, side, record, &got);
      EXPECT_EQ(r, 1);
      ASSERT_EQ(got.nodes.size(), want.size()) << q << " " << up;
      for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(got.nodes[i], want[i]->node) << q;
      if (want.size() >= 2) {
        seen stopped;
        stopped.stop_after = 2;
        r = up ? scan_store_box_up(dir, c_lo, c_hi, lo, hi, layer, side, record, &stopped)
               : scan_store_box_down(dir, c_hi, c_lo, lo, hi, layer, side, record, &stopped);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(stopped.nodes.size(), 2u);
      }
    }
  }
}

TEST_F(LineStoreTest, CrossingScanMatchesLatticeIntersection) {
  const auto lines = random_lines(*this, 13);
  for (size_t q = 0; q < lines.size(); q += 7) {
    const stored& given = lines[q];
    const auto given_pts = lattice(given);
    for (int side : {0, 1}) {
      const int mask = q % 3 == 0 ? 15 : (5 << (q % 2));
      // Expected: every live line of the side and mask sharing a lattice
      // point, met at its first shared point along the candidate.
      std::set<std::tuple<CNODE*, int32_t, int32_t>> want;
      for (const auto& s : lines) {
        if (s.side != side || !(mask & s.dir) || s.cost >= LINE_DEAD_COST) continue;
        if (s.dir == given.dir && s.c != given.c) continue;
        std::pair<int32_t, int32_t> first{0, 0};
        bool any = false;
        int32_t best_pos = 0;
        for (const auto& p : lattice(s)) {
          if (!given_pts.count(p)) continue;
          int32_t c, pos;
          line_xy_to_frame(s.dir, p.first, p.second, &c, &pos);
          if (!any || pos < best_pos) first = p, best_pos = pos, any = true;
        }
        if (any) want.insert({s.node, first.first, first.second});
      }
      seen got;
      ASSERT_EQ(scan_crossing_lines(given.node, mask, side, record_meet, &got), 1);
      std::set<std::tuple<CNODE*, int32_t, int32_t>> have;
      for (size_t i = 0; i < got.nodes.size(); ++i)
        have.insert({got.nodes[i], got.points[i].first, got.points[i].second});
      EXPECT_EQ(have.size(), got.nodes.size()) << "a line reported twice";
      EXPECT_EQ(have, want) << q << " side " << side;
    }
  }
}

TEST_F(LineStoreTest, StretchScansCoverTheBoxInOtherDirections) {
  const auto lines = random_lines(*this, 14);
  std::mt19937 rng(9);
  std::uniform_int_distribution<int32_t> coord(-200, 200);
  for (int q = 0; q < 40; ++q) {
    const int d = 1 << (q % 4);
    int32_t c1 = 2 * coord(rng), c2 = 2 * coord(rng), p1 = 2 * coord(rng), p2 = 2 * coord(rng);
    int32_t c_from = std::min(c1, c2), c_to = std::max(c1, c2);
    int32_t lo = std::min(p1, p2), hi = std::max(p1, p2);
    const int side = q % 2;
    // The board rectangle of the box's corners.
    int32_t xmin = INT32_MAX, ymin = INT32_MAX, xmax = INT32_MIN, ymax = INT32_MIN;
    for (int32_t c : {c_from, c_to})
      for (int32_t p : {lo, hi}) {
        int32_t x, y;
        line_frame_to_xy(d, c, p, &x, &y);
        xmin = std::min(xmin, x), xmax = std::max(xmax, x);
        ymin = std::min(ymin, y), ymax = std::max(ymax, y);
      }
    for (bool up : {true, false}) {
      seen got;
      ASSERT_EQ(up ? scan_stretch_up(c_from, c_to, lo, hi, d, 0, side, record, &got)
                   : scan_stretch_down(c_from, c_to, lo, hi, d, 0, side, record, &got),
                1);
      std::set<CNODE*> have(got.nodes.begin(), got.nodes.end());
      EXPECT_EQ(have.size(), got.nodes.size());
      for (const auto& s : lines) {
        if (s.side != side) continue;
        bool reported = have.count(s.node) != 0;
        if (s.dir == d || s.cost >= LINE_DEAD_COST) {
          EXPECT_FALSE(reported) << q;
          continue;
        }
        bool inside = false;
        for (const auto& p : lattice(s))
          inside |= p.first >= xmin && p.first <= xmax && p.second >= ymin && p.second <= ymax;
        if (inside) {
          EXPECT_TRUE(reported) << q << " dir " << s.dir << " c " << s.c;
        }
      }
    }
  }
}

// A callback that stores lines while the scans walk the trees they go into:
// every line that was there before is still reported once.
TEST_F(LineStoreTest, ScansSurviveLinesStoredByTheCallback) {
  const auto lines = random_lines(*this, 15);
  struct ctx_t {
    LineStoreTest* t;
    std::vector<CNODE*> nodes;
    int32_t next_c = 1;
  } ctx{this, {}, 1};
  auto store_more = [](CNODE* n, void* c) {
    auto* x = static_cast<ctx_t*>(c);
    x->nodes.push_back(n);
    const line_rec* l = line_of(n);
    // A new line on an odd c (the random ones are even), same tree.
    x->t->put(line_dir(l), l->layer, 0, x->next_c, n->key, n->key + 4);
    x->next_c += 2;
    return 1;
  };
  ASSERT_EQ(scan_store_box_up(1, -400, 400, -400, 400, 0, 0, store_more, &ctx), 1);
  std::set<CNODE*> have(ctx.nodes.begin(), ctx.nodes.end());
  EXPECT_EQ(have.size(), ctx.nodes.size());
  for (const auto& s : lines) {
    if (s.dir == 1 && s.side == 0 && s.cost < LINE_DEAD_COST) {
      EXPECT_TRUE(have.count(s.node)) << s.c << " " << s.low;
    }
  }
}

TEST_F(LineStoreTest, DeadLinesAreNeverScanned) {
  CNODE* dead = put(1, 1, 0, 0, -100, 100, LINE_DEAD_COST);
  CNODE* stub = put(1, 1, 0, 0, -50, 50, LINE_STUB_COST);
  CNODE* live = put(2, 1, 0, 0, -100, 100);
  CNODE* live_h = put(1, 1, 0, 10, -100, 100);
  seen got;
  scan_store_box_up(1, -10, 10, 0, 0, 0, 0, record, &got);
  EXPECT_EQ(got.nodes, std::vector<CNODE*>{live_h});
  got = {};
  scan_crossing_lines(live, 15, 0, record_meet, &got);
  EXPECT_EQ(std::count(got.nodes.begin(), got.nodes.end(), dead), 0);
  EXPECT_EQ(std::count(got.nodes.begin(), got.nodes.end(), stub), 0);
  EXPECT_EQ(find_store(0, 0, 1, 1, 0), stub);
  EXPECT_EQ(find_store(0, 80, 1, 1, 0), dead);
}

TEST_F(LineStoreTest, MeetingPointsOfStoredLines) {
  CNODE* h = put(1, 1, 0, 40, 0, 200);
  CNODE* h_overlap = put(1, 1, 1, 40, 150, 300);
  CNODE* h_apart = put(1, 1, 1, 40, 201, 300);
  CNODE* v = put(2, 1, 1, 100, 0, 100);
  CNODE* d4 = put(4, 1, 1, 60, 100, 200);    // through (100, 40): v 60, w 140
  CNODE* d8 = put(8, 1, 1, 140, -100, 100);  // through (100, 40): w 140, v 60
  CNODE* d4_short = put(4, 2, 1, 60, 0, 138);
  // Diagonals whose keys differ in parity cross between board points (v 61,
  // w 140: x would be 100.5); a horizontal line meets one at its key,
  // whatever its low end (w -1 is no board point of v 61).
  CNODE* d4_odd = put(4, 1, 1, 61, -1, 301);
  struct {
    CNODE *a, *b;
    int ok;
    int32_t x, y;
  } cases[] = {
      {h, h_overlap, 1, 150, 40}, {h_overlap, h, 1, 150, 40}, {h, h_apart, 0, 0, 0},
      {h, v, 1, 100, 40},         {v, h, 1, 100, 40},         {h, d4, 1, 100, 40},
      {d4, h, 1, 100, 40},        {d8, h, 1, 100, 40},        {d4, d8, 1, 100, 40},
      {v, d8, 1, 100, 40},        {h, d4_short, 0, 0, 0},     {d4_odd, d8, 0, 0, 0},
      {d8, d4_odd, 0, 0, 0},      {h, d4_odd, 1, 101, 40},    {d4_odd, h, 1, 101, 40},
  };
  for (const auto& t : cases) {
    int32_t x = 0, y = 0;
    EXPECT_EQ(line_meet_pnt(t.a, t.b, &x, &y), t.ok);
    if (t.ok) {
      EXPECT_EQ(std::make_pair(x, y), std::make_pair(t.x, t.y));
    }
  }
}

// A position on a diagonal line names a board point when c + pos is even;
// one that does not moves a unit towards `toward`, or the other way at the
// end of the stretch.
TEST_F(LineStoreTest, BoardPositionsOfDiagonals) {
  struct {
    int dir;
    int32_t c, pos, toward, low, high;
    bool on;
    int32_t want;
  } cases[] = {
      {1, 7, 14, 0, 0, 100, true, 14},     // horizontal and vertical: every position
      {2, 7, 21, 0, 0, 100, true, 21},     //
      {4, 7, 21, 0, 0, 100, true, 21},     // 7 + 21 even
      {4, 7, 14, 20, 0, 100, false, 15},   // towards 20
      {4, 7, 14, 0, 0, 100, false, 13},    // towards 0
      {8, -7, 14, 0, 14, 100, false, 15},  // the low end: up
      {8, -7, 14, 20, 0, 14, false, 13},   // the high end: down
      {8, -7, -14, -20, -100, 0, false, -15},
      {4, 7, 14, 20, 14, 14, false, 14},  // no room either way: left as it is
  };
  for (const auto& t : cases) {
    SCOPED_TRACE(::testing::Message() << t.dir << " c " << t.c << " pos " << t.pos);
    EXPECT_EQ(line_pos_on_board(t.dir, t.c, t.pos), t.on);
    EXPECT_EQ(line_board_pos(t.dir, t.c, t.pos, t.toward, t.low, t.high), t.want);
  }
}

TEST_F(LineStoreTest, ExtentOfANewLine) {
  board_min = {-1000, -500};
  board_max = {2000, 1500};
  layer_dir[0] = 1;
  layer_dir[1] = 8;
  route_win = {0, 0, 400, 200};
  struct {
    int dir, layer;
    int32_t c, pos, low, high;
    int bus;
  } cases[] = {
      {1, 1, 100, 50, 0, 400, 0},         // in the window
      {2, 1, 100, 50, 0, 200, 0},         // in the window
      {4, 1, 0, 100, 0, 400, 0},          // v 0: from (0, 0) to (200, 200)
      {8, 1, 400, 100, 0, 400, 0},        // w 400: from (200, 200) to (400, 0)
      {4, 1, 300, 500, 300, 500, 0},      // v 300: from (300, 0) to (400, 100)
      {1, 1, 100, 50, 0, 400, 1},         // in the window even for a bus
      {1, 1, 300, 50, 50, 50, 1},         // outside while a bus is routed: the point
      {1, 1, 300, 50, -1000, 2000, 0},    // the layer's preferred direction: the board
      {8, 2, 1000, 600, -2000, 2000, 0},  // w 1000: from (-500, 1500) to (1500, -500)
      {2, 1, 700, 300, 180, 420, 0},      // another direction: 120 either side
      {1, 2, 1000, -7, -127, 113, 0},
  };
  for (const auto& t : cases) {
    route_win_layer = t.bus;
    int32_t low = 0, high = 0;
    line_extent(t.dir, t.layer, t.c, t.pos, &low, &high);
    EXPECT_EQ(std::make_pair(low, high), std::make_pair(t.low, t.high))
        << t.dir << " c " << t.c << " pos " << t.pos;
  }
  route_win_layer = 0;
  EXPECT_EQ(in_route_window(400, 200), 1);
  EXPECT_EQ(in_route_window(401, 200), 0);
  route_window_reset();
}

// Via candidates of a stored line: its own point on its own layer; on
// another layer the via walk between the line's ends for the route net, in
// the fine step or the grid; none with "No vias".
TEST(LineViaPoints, OwnLayerWalkAndNoVias) {
  board_builder b = check_tech();
  txt_pool_init();
  router_pools_init();
  grid_size = 50;
  route_step_set(10);
  autoroute_net = 1;
  b.on(1).net(2).code(0).seg(0, -500, 0, 500);  // keeps a via's centre 40 away
  auto put = [](int dir, int32_t c, int32_t low, int32_t high) {
    line_rec r{};
    r.c = c;
    r.high = high;
    r.entry = low;
    r.cost = 10;
    r.flags = line_dir_flags(dir);
    r.layer = 1;
    line_candidate cand{&r, low};
    return store_line(&cand, 0);
  };
  using points = std::vector<std::pair<int32_t, int32_t>>;
  auto get = [](const CNODE* n, int32_t pos, int layer) {
    via_pt* list = line_via_points(n, pos, layer);
    points out;
    for (via_pt* p = list; p; p = p->next) out.emplace_back(p->x, p->y);
    via_pts_free(list);
    return out;
  };
  CNODE* h = put(1, 0, -1000, 1000);
  CNODE* h_short = put(1, 0, -990, 45);
  CNODE* v = put(2, 300, -1000, 1000);
  CNODE* d4 = put(4, 0, -1000, 1000);
  ASSERT_TRUE(h && h_short && v && d4);
  struct {
    const char* what;
    const CNODE* node;
    int32_t pos;
    int layer;
    uint32_t opts;
    uint32_t net;
    points want;
  } cases[] = {
      {"own layer, even on the trace", h, 0, 1, ROUTER_FINE_STEP, 1, {{0, 0}}},
      {"own layer, vertical", v, 70, 1, 0, 1, {{300, 70}}},
      {"own layer, diagonal (v, w)", d4, 100, 1, 0, 1, {{0, 100}}},
      {"fine step", h, 0, 2, ROUTER_FINE_STEP, 1, {{-40, 0}, {50, 0}, {-50, 0}}},
      {"grid", h, 0, 2, 0, 1, {{50, 0}, {-50, 0}}},
      {"up to the line's high end",
       h_short,
       0,
       2,
       ROUTER_FINE_STEP,
       1,
       {{-40, 0}, {40, 0}, {-50, 0}}},
      {"the trace's own net", h, 0, 2, ROUTER_FINE_STEP, 2, {{0, 0}}},
      {"clear", v, 0, 2, ROUTER_FINE_STEP, 1, {{300, 0}}},
      {"no vias", h, 0, 2, ROUTER_FINE_STEP | ROUTER_NO_VIAS, 1, {}},
      {"no vias, own layer", h, 0, 1, ROUTER_NO_VIAS, 1, {{0, 0}}},
  };
  for (const auto& t : cases) {
    router_opts_from_mask(t.opts);
    autoroute_net = t.net;
    EXPECT_EQ(get(t.node, t.pos, t.layer), t.want) << t.what;
  }
  router_opts_default();
  free_stores();
}

}  // namespace
}  // namespace zt
