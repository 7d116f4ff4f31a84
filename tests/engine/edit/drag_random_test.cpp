// Seeded random drags on 2- and 4-layer random boards, each checked with the
// editing oracles: a drag that moved leaves no new clearance violation, no
// net connected worse, no more joinable pieces than before, no via left
// connected on fewer than two layers or laid over another via of its net,
// no borrowed bit and a consistent store and screen; a refused drag leaves
// the dump as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/flag_bits.h"
#include "engine/db/trc.h"
#include "engine/db/trc_rel.h"
#include "engine/edit/drag.h"
#include "trace_bulk_fixture.h"

namespace zt {
namespace {

struct straight {
  int32_t x1, y1, x2, y2;
  int kind, layer;
};

std::vector<straight> straights() {
  std::vector<straight> out;
  trc_for_each(
      0, TRC_STRAIGHT,
      [](trc_handle* h, void* context) {
        straight s{};
        trc_seg_ends(h, &s.x1, &s.y1, &s.x2, &s.y2);
        s.kind = h->kind & ~TRC_UNSTORED;
        s.layer = static_cast<int>(h->layer);
        if (h->layer != LAYER_BOARD) static_cast<std::vector<straight>*>(context)->push_back(s);
        return 0;
      },
      &out);
  return out;
}

// The findings after a drag that were not there before; the rest of a
// dragged segment that violated before is reported again with its new ends.
// (A piece the drag laid is checked before the drag commits.)
std::string new_findings(const drc_findings& before, const drc_findings& after) {
  return new_violations_off_old_lines(before, after, true);
}

long lines(const std::string& t) { return std::count(t.begin(), t.end(), '\n'); }

class DragRandom : public TraceBulk {
 protected:
  void SetUp() override {
    TraceBulk::SetUp();
    drag_reset();
  }
  void TearDown() override {
    drag_reset();
    TraceBulk::TearDown();
  }

  // One drag with the oracles: 1 moved, 0 refused (the dump as before), -1
  // when a check failed.
  int checked_drag(int32_t gx, int32_t gy, int32_t tx, int32_t ty, int layer) {
    const std::string before = dump();
    const drc_findings found = findings();
    const net_groups groups = net_groups_now();
    const long joinable = lines(joinable_pairs());
    const std::string lone = lone_layer_vias();
    const std::string overlapping = overlapping_vias();
    ui.paint();
    const int r = trc_drag(gx, gy, tx, ty, layer);
    EXPECT_TRUE(no_borrowed_bit_left());
    EXPECT_EQ(trc_drag_active(), 0);
    EXPECT_EQ(trc_store_check(), std::string());
    if (!r) {
      EXPECT_EQ(dump(), before);
    } else {
      EXPECT_EQ(screen_check(ui), "");
      EXPECT_EQ(new_findings(found, findings()), "");
      EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "");
      EXPECT_LE(lines(joinable_pairs()), joinable);
      EXPECT_EQ(new_lines(lone, lone_layer_vias()), "") << "vias connected on one layer only\n"
                                                        << before << "----\n"
                                                        << dump();
      EXPECT_EQ(new_lines(overlapping, overlapping_vias()), "") << "vias of one net overlapping\n"
                                                                << before << "----\n"
                                                                << dump();
    }
    if (HasFailure()) return -1;
    return r ? 1 : 0;
  }

  // `count` drags of random segments of the board (only diagonal ones when
  // `diagonals` is set) by random grid offsets; returns how many moved.
  int drags(uint32_t seed, int count, bool diagonals = false) {
    std::mt19937 rng(seed * 7919u + 1);
    auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int moved = 0;
    for (int i = 0; i < count; ++i) {
      std::vector<straight> all = straights();
      if (diagonals)
        all.erase(std::remove_if(
                      all.begin(), all.end(),
                      [](const straight& s) { return s.kind != TRC_D45 && s.kind != TRC_D135; }),
                  all.end());
      if (all.empty()) break;
      const straight& s = all[static_cast<size_t>(uni(0, static_cast<int>(all.size()) - 1))];
      // A grab point on the segment, and a target one or two grid steps away
      // across it.
      const int32_t steps = s.kind == TRC_VER ? s.y2 - s.y1 : s.x2 - s.x1;
      const int32_t t = steps > 0 ? uni(0, steps) : 0;
      const int32_t gx = s.kind == TRC_VER ? s.x1 : s.x1 + t;
      const int32_t gy = s.kind == TRC_HOR   ? s.y1
                         : s.kind == TRC_VER ? s.y1 + t
                         : s.kind == TRC_D45 ? s.y1 + t
                                             : s.y1 - t;
      const int32_t off = (uni(0, 1) ? 1 : -1) * 60 * uni(1, 2);
      bool in_x = s.kind == TRC_VER || (s.kind != TRC_HOR && uni(0, 1));
      const int32_t tx = gx + (in_x ? off : 0), ty = gy + (in_x ? 0 : off);
      SCOPED_TRACE("seed " + std::to_string(seed) + " drag " + std::to_string(i) + ": (" +
                   std::to_string(gx) + "," + std::to_string(gy) + ") to (" + std::to_string(tx) +
                   "," + std::to_string(ty) + ") layer " + std::to_string(s.layer));
      const int r = checked_drag(gx, gy, tx, ty, s.layer);
      if (r < 0) break;
      moved += r;
    }
    return moved;
  }
};

TEST_F(DragRandom, TwoLayerBoards) {
  int moved = 0;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    trc_store_clear();
    pad_store_clear();
    random_conn_board(seed, 30, 40);
    moved += drags(seed, 10);
    if (HasFailure()) break;
  }
  EXPECT_GT(moved, 20);
  RecordProperty("moved", moved);
}

// Traces that change layer through a via at a corner, and vias beside
// traces: a drag leaves no via connected on one layer only.
TEST_F(DragRandom, LayerChangesAndViasBesideTraces) {
  int moved = 0;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    trc_store_clear();
    pad_store_clear();
    random_conn_board(seed, 30, 40, true);
    moved += drags(seed + 500, 10);
    if (HasFailure()) break;
  }
  EXPECT_GT(moved, 20);
  RecordProperty("moved", moved);
}

TEST_F(DragRandom, FourLayerBoards) {
  b = check_tech(4);
  int moved = 0;
  for (uint32_t seed = 1; seed <= 15; ++seed) {
    trc_store_clear();
    pad_store_clear();
    random_board_options o;
    o.layers = 4;
    o.copper = 50;
    o.nets = {1, 2, 3};
    o.span = 600;
    o.length = 400;
    o.kinds = {random_kind::hor, random_kind::ver, random_kind::hor,
               random_kind::ver, random_kind::d45, random_kind::d135};
    o.pads = 12;
    random(seed, o);
    moved += drags(seed + 100, 10);
    if (HasFailure()) break;
  }
  EXPECT_GT(moved, 15);
  RecordProperty("moved", moved);
}

// Boards of mostly diagonal pieces with horizontal and vertical ones among
// them, and only diagonal segments dragged: the diagonal end forms and the
// diagonal neighbours of the re-lay.
TEST_F(DragRandom, DiagonalBoards) {
  int moved = 0;
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    trc_store_clear();
    pad_store_clear();
    random_board_options o;
    o.copper = 40;
    o.nets = {1, 2, 3};
    o.span = 480;
    o.length = 360;
    o.kinds = {random_kind::d45,  random_kind::d135, random_kind::d45,
               random_kind::d135, random_kind::hor,  random_kind::ver};
    o.pads = 10;
    random(seed, o);
    moved += drags(seed + 300, 10, true);
    if (HasFailure()) break;
  }
  EXPECT_GT(moved, 15);
  RecordProperty("moved", moved);
}

// A diagonal board where a dragged diagonal has a parallel piece of its net
// (another trace code) lying along it: the re-lay must not trim that piece
// away from the moved segment.
TEST_F(DragRandom, ADiagonalBoardWithParallelPiecesAlongEachOther) {
  random_board_options o;
  o.copper = 40;
  o.nets = {1, 2, 3};
  o.span = 480;
  o.length = 360;
  o.kinds = {random_kind::d45,  random_kind::d135, random_kind::d45,
             random_kind::d135, random_kind::hor,  random_kind::ver};
  o.pads = 10;
  random(111, o);
  EXPECT_GT(drags(111 + 300, 10, true), 2);
}

// A straight segment of net 1 with diagonals of its net teeing into it at
// random places (both kinds, on both sides, some ending on a pad, some
// continued by a straight piece) and short tracks and pads of nets 2 and 3
// about the moved line that cut the moved stretch short: the segment
// dragged one or two grid steps either way. Reaches every form that joins a
// diagonal neighbour again (bent, slid down, stepped, moved with the
// segment, stubbed).
TEST_F(DragRandom, DiagonalsTeeingIntoAStraightSegment) {
  int moved = 0;
  for (uint32_t seed = 1; seed <= 120; ++seed) {
    trc_store_clear();
    pad_store_clear();
    std::mt19937 rng(seed * 104729u + 7);
    auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const bool vertical = uni(0, 1) == 1;
    // a along the segment, c across it. The store keeps one piece of a
    // direction per line and low end: a second one there is left out.
    std::set<std::vector<int32_t>> built;
    auto seg = [&](int32_t a1, int32_t c1, int32_t a2, int32_t c2) {
      const int32_t dir = c1 == c2 ? 0 : a1 == a2 ? 1 : (a2 - a1 > 0) == (c2 - c1 > 0) ? 2 : 3;
      const int32_t key = dir == 0 ? c1 : dir == 1 ? a1 : dir == 2 ? a1 - c1 : a1 + c1;
      const int32_t low = dir == 1 ? std::min(c1, c2) : std::min(a1, a2);
      if (!built.insert({dir, key, low}).second) return;
      if (vertical)
        b.seg(c1, a1, c2, a2);
      else
        b.seg(a1, c1, a2, c2);
    };
    b.on(1).net(1);
    seg(0, 0, 600, 0);
    for (int k = uni(1, 4); k > 0; --k) {
      // Half of them a little off a grid line, where a cut-short moved
      // stretch may end.
      const int32_t a =
          uni(0, 1) ? uni(0, 600)
                    : std::clamp(60 * uni(0, 10) + (uni(0, 1) ? 1 : -1) * uni(20, 32), 0, 600);
      const int32_t side = uni(0, 1) ? 1 : -1, lean = uni(0, 1) ? 1 : -1;
      const int32_t len = 15 * uni(2, 10);
      const int32_t fa = a + lean * len, fc = side * len;
      seg(a, 0, fa, fc);
      const int far = uni(0, 3);
      if (far == 0)
        b.pad(vertical ? fc : fa, vertical ? fa : fc, fake_cmp(), 0, TH);
      else if (far == 1)
        seg(fa, fc, fa + lean * 120, fc);
    }
    const int32_t off = (uni(0, 1) ? 1 : -1) * 60 * uni(1, 2);
    for (int k = uni(1, 3); k > 0; --k) {
      b.net(static_cast<uint32_t>(uni(2, 3)));
      // Half of them just beyond the moved line near a grid line.
      const bool beyond = uni(0, 1) == 1;
      const int32_t a = beyond ? 60 * uni(0, 10) + uni(-20, 20) : uni(-60, 660);
      const int32_t c = beyond ? (off > 0 ? 1 : -1) * (std::abs(off) + uni(20, 60))
                               : (uni(0, 1) ? 1 : -1) * uni(70, 200);
      if (uni(0, 2) == 0)
        b.pad(vertical ? c : a, vertical ? a : c, fake_cmp(), 0, TH);
      else
        seg(a, c, a, c + (c > 0 ? 1 : -1) * uni(40, 150));
    }
    const int32_t ga = uni(120, 480);
    SCOPED_TRACE("seed " + std::to_string(seed) + (vertical ? " vertical" : " horizontal") +
                 " at " + std::to_string(ga) + " by " + std::to_string(off));
    const int r = vertical ? checked_drag(0, ga, off, ga, 1) : checked_drag(ga, 0, ga, off, 1);
    if (r < 0) break;
    moved += r;
  }
  EXPECT_GT(moved, 20);
  RecordProperty("moved", moved);
}

}  // namespace
}  // namespace zt
