// Directional pad sweeps: reach limits, the order of visits, the layer
// filter, callbacks that change the tree, and random sweeps against a
// brute-force scan of the stored pads; each of them both over the tree and
// over the sorted arrays the sweeps keep while pad_sweep_keep is on. Window
// sweeps over the kept arrays against the same sweeps over the tree.
#include "engine/db/pad_sweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

#include "engine/db/journal.h"
#include "engine/db/layers.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "pad_fixture.h"

namespace zt {
namespace {

using pos = std::pair<int32_t, int32_t>;
using pos_list = std::vector<pos>;

int collect(pad_handle* h, void* c) {
  static_cast<pos_list*>(c)->push_back({h->x, h->y});
  return 0;
}

pos_list sweep(bool plus, int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t reach, int cls,
               uint32_t mask = LAYER_MASK_ALL) {
  pos_list out;
  const int r = plus ? pad_sweep_plus(x, y, x2, y2, reach, cls, mask, collect, &out)
                     : pad_sweep_minus(x, y, x2, y2, reach, cls, mask, collect, &out);
  EXPECT_EQ(r, 1);
  return out;
}

// The parameter: whether the sweeps keep the pad tree as sorted arrays.
class PadSweepTest : public PadTest, public testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    PadTest::SetUp();
    pad_sweep_keep(GetParam() ? 1 : 0);
  }
  void TearDown() override {
    pad_sweep_keep(0);
    PadTest::TearDown();
  }
  // Vias are round, drilled and pass every layer filter of a two-layer board.
  static void vias(const pos_list& at) {
    for (auto [x, y] : at) ASSERT_NE(via(x, y), nullptr) << x << "," << y;
  }
};

TEST_P(PadSweepTest, HorizontalClassStopsJustShortOfTheReach) {
  vias({{0, 0},
        {-1, 0},
        {10, 49},
        {10, 50},
        {10, -49},
        {10, -50},
        {10, 3},
        {10, -3},
        {149, 49},
        {150, 0},
        {-49, 7},
        {-50, 0}});
  // Columns 0..149 ascending; in each, from y2 upwards, then below it downwards.
  EXPECT_EQ(sweep(true, 0, 0, 100, 0, 50, 1),
            (pos_list{{0, 0}, {10, 3}, {10, 49}, {10, -3}, {10, -49}, {149, 49}}));
  // Minus: columns 0 down to -49.
  EXPECT_EQ(sweep(false, 0, 0, 0, 0, 50, 1), (pos_list{{0, 0}, {-1, 0}, {-49, 7}}));
  // Reach 0 or below finds nothing.
  EXPECT_TRUE(sweep(true, 0, 0, 100, 0, 0, 1).empty());
}

TEST_P(PadSweepTest, VerticalClassOrdersByDistanceThenByColumn) {
  vias({{19, 50},
        {20, 50},
        {-19, 60},
        {-20, 60},
        {0, 119},
        {0, 120},
        {0, -1},
        {0, 70},
        {-1, 70},
        {1, 70},
        {-2, 70},
        {5, 0}});
  // |x| < 20, y from 0 up to 119; at y = 70 the columns 0, -1, 1, -2.
  EXPECT_EQ(
      sweep(true, 0, 0, 0, 100, 20, 2),
      (pos_list{{5, 0}, {19, 50}, {-19, 60}, {0, 70}, {-1, 70}, {1, 70}, {-2, 70}, {0, 119}}));
  // Minus from y = 70 down to y2 - reach = -20 (exclusive).
  EXPECT_EQ(sweep(false, 0, 70, 0, 0, 20, 2),
            (pos_list{{0, 70}, {-1, 70}, {1, 70}, {-2, 70}, {-19, 60}, {19, 50}, {5, 0}, {0, -1}}));
}

TEST_P(PadSweepTest, DiagonalClassesAddEachPadsHalfHeight) {
  // reach 10 -> 14 across the diagonal. SMD pads are 30 high (half 15),
  // through-hole pads 60 (half 30).
  comp_pad(5, 33, CODE_SMD);   // column 5, diagonal at y 5: below 5 + 14 + 15
  comp_pad(5, 34, CODE_SMD);   // not
  comp_pad(5, -23, CODE_SMD);  // above 5 - 14 - 15
  comp_pad(5, -24, CODE_SMD);  // not
  comp_pad(7, 36, CODE_SMD);   // 7 + 14 + 15 = 36: not ...
  comp_pad(7, 50, CODE_TH);    // ... but the taller pad above it is (7 + 14 + 30)
  comp_pad(10, 10, CODE_SMD);  // column 10 is beyond x2 + reach
  EXPECT_EQ(sweep(true, 0, 0, 0, 0, 10, 4), (pos_list{{5, 33}, {5, -23}, {7, 50}}));

  // x + y constant: at column 105 the diagonal through (100, 0) is at y -5.
  for (int32_t y : {23, 24, -33, -34}) comp_pad(105, y, CODE_SMD);
  EXPECT_EQ(sweep(true, 100, 0, 100, 0, 10, 8), (pos_list{{105, 23}, {105, -33}}));
  // Minus, x - y constant: column -105 of the diagonal through (-100, 0).
  for (int32_t y : {23, 24, -33, -34}) comp_pad(-105, y, CODE_SMD);
  EXPECT_EQ(sweep(false, -100, 0, -100, 0, 10, 4), (pos_list{{-105, 23}, {-105, -33}}));
}

TEST_P(PadSweepTest, HalfHeightTakesTheGroupsTheMaskTouches) {
  constexpr int code = 3;
  set_code(code, PAD_GROUP_TOP, 5, 5, 20, 0, 0);
  set_code(code, PAD_GROUP_BOTTOM, 5, 5, 41, 0, 0);
  set_code(code, PAD_GROUP_INNER, 5, 5, 100, 0, 0);
  const pad_rec* rec = comp_pad(0, 0, code)->pad;
  const std::pair<uint32_t, int32_t> cases[] = {{0, 0},  {1, 10}, {2, 21},          {3, 21},
                                                {4, 50}, {5, 50}, {0x80000000u, 50}};
  for (auto [mask, half] : cases) EXPECT_EQ(pad_half_height(rec, mask), half) << mask;
  EXPECT_EQ(pad_half_height(nullptr, 1), 0);
}

TEST_P(PadSweepTest, LayerFilterAndUnknownClasses) {
  comp_pad(1, 0, CODE_SMD, 0, 1);  // top only, no hole
  comp_pad(2, 0, CODE_SMD, 0, 2);  // bottom only
  comp_pad(3, 0, CODE_TH, 0, 1);   // drilled: every layer
  via(4, 0);                       // through via: layers 1 and 2
  EXPECT_EQ(sweep(true, 0, 0, 0, 0, 10, 1, 1), (pos_list{{1, 0}, {3, 0}, {4, 0}}));
  EXPECT_EQ(sweep(true, 0, 0, 0, 0, 10, 1, 2), (pos_list{{2, 0}, {3, 0}, {4, 0}}));
  EXPECT_EQ(sweep(true, 0, 0, 0, 0, 10, 1, 4), (pos_list{{3, 0}}));
  for (int cls : {0, 3, 16, 32, 64, -1}) {
    EXPECT_TRUE(sweep(true, 0, 0, 0, 0, 10, cls).empty()) << cls;
    EXPECT_TRUE(sweep(false, 0, 0, 0, 0, 10, cls).empty()) << cls;
  }
  EXPECT_EQ(pad_sweep_plus(0, 0, 0, 0, 10, 1, 1, nullptr, nullptr), 1);
}

// Callback state for the removal tests (reset by every test).
struct remover {
  pos_list seen;
  pos_list drop;   // removed through the stack handle when visited
  pos_list ahead;  // removed through a copy when the first pad is visited
  int answer = 0;  // the answer after a removal
  pos stop_at{-99999, -99999};

  static int visit(pad_handle* h, void* c) {
    auto* r = static_cast<remover*>(c);
    const pos p{h->x, h->y};
    r->seen.push_back(p);
    if (p == r->stop_at) return 1;
    int answer = 0;
    if (std::find(r->drop.begin(), r->drop.end(), p) != r->drop.end()) {
      EXPECT_EQ(pad_remove(h), 1);  // the sweep frees the record
      answer = r->answer;
    }
    for (auto [x, y] : r->ahead) {
      pad_handle* other = pad_at(x, y);
      if (!other) continue;
      EXPECT_EQ(pad_remove(other), 1);
      pad_handle_free(other);
      answer = r->answer;
    }
    r->ahead.clear();
    return answer;
  }
};

TEST_P(PadSweepTest, CallbacksThatRemovePadsKeepTheOrder) {
  struct cls_case {
    int cls;
    int32_t x, y, x2, y2, reach;
  };
  // The same board seen along each class: a column 0 of pads at y 0..2, a
  // column 1 at y 0 and 3, a column 2 at y 1.
  const pos_list board{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 3}, {2, 1}};
  for (const cls_case& c : {cls_case{1, 0, 0, 0, 0, 10}, cls_case{2, 0, 0, 0, 0, 10},
                            cls_case{4, 0, 0, 0, 0, 10}, cls_case{8, 0, 0, 0, 0, 10}}) {
    for (int answer : {0, 2, -1}) {
      SCOPED_TRACE(testing::Message() << "class " << c.cls << " answer " << answer);
      pad_store_clear();
      vias(board);
      const pos_list all = sweep(true, c.x, c.y, c.x2, c.y2, c.reach, c.cls);
      ASSERT_EQ(all.size(), board.size());

      // Every visited pad removed: the same order, and the tree ends empty.
      remover r;
      r.drop = board;
      r.answer = answer;
      EXPECT_EQ(
          pad_sweep_plus(c.x, c.y, c.x2, c.y2, c.reach, c.cls, LAYER_MASK_ALL, remover::visit, &r),
          1);
      EXPECT_EQ(r.seen, all);
      for (auto [x, y] : board) EXPECT_FALSE(pad_exists_at(x, y));

      // The last two pads in order taken out ahead from the first callback:
      // they are not visited; the rest keeps its order.
      vias(board);
      remover ahead;
      ahead.ahead = {all[4], all[5]};
      ahead.answer = answer;
      pad_sweep_plus(c.x, c.y, c.x2, c.y2, c.reach, c.cls, LAYER_MASK_ALL, remover::visit, &ahead);
      EXPECT_EQ(ahead.seen, pos_list(all.begin(), all.begin() + 4));

      // The pad next in order (in another column for class 2) taken out
      // ahead from the first callback: it is not visited.
      pad_store_clear();
      vias(board);
      remover next;
      next.ahead = {all[1]};
      next.answer = answer;
      pad_sweep_plus(c.x, c.y, c.x2, c.y2, c.reach, c.cls, LAYER_MASK_ALL, remover::visit, &next);
      pos_list without_next = all;
      without_next.erase(without_next.begin() + 1);
      EXPECT_EQ(next.seen, without_next);
      pad_store_clear();
      vias(board);

      // Stop on the third pad: result 0, nothing after it.
      remover stop;
      stop.stop_at = all[2];
      EXPECT_EQ(pad_sweep_plus(c.x, c.y, c.x2, c.y2, c.reach, c.cls, LAYER_MASK_ALL, remover::visit,
                               &stop),
                0);
      EXPECT_EQ(stop.seen, pos_list(all.begin(), all.begin() + 3));
    }
  }
}

TEST_P(PadSweepTest, RemovingAColumnsLastPadMovesOnToTheNextColumn) {
  vias({{0, 0}, {1, 0}, {1, 1}, {3, 0}});
  remover r;
  r.drop = {{0, 0}, {1, 0}, {1, 1}};
  r.answer = 2;
  pad_sweep_plus(0, 0, 0, 0, 10, 1, LAYER_MASK_ALL, remover::visit, &r);
  EXPECT_EQ(r.seen, (pos_list{{0, 0}, {1, 0}, {1, 1}, {3, 0}}));
}

TEST_P(PadSweepTest, SweepsNest) {
  vias({{0, 0}, {1, 0}, {2, 0}});
  static pos_list inner;
  inner.clear();
  pos_list outer;
  pad_sweep_plus(
      0, 0, 0, 0, 10, 1, LAYER_MASK_ALL,
      [](pad_handle* h, void* c) {
        static_cast<pos_list*>(c)->push_back({h->x, h->y});
        pad_sweep_minus(h->x, 0, h->x, 0, 2, 1, LAYER_MASK_ALL, collect, &inner);
        return 0;
      },
      &outer);
  EXPECT_EQ(outer, (pos_list{{0, 0}, {1, 0}, {2, 0}}));
  EXPECT_EQ(inner, (pos_list{{0, 0}, {1, 0}, {0, 0}, {2, 0}, {1, 0}}));
}

// ---- Random sweeps against a brute-force scan ------------------------------------------

struct stored_pad {
  int32_t x, y;
  const pad_rec* rec;
};

bool passes(const pad_rec* rec, uint32_t mask) {
  if (rec->cmp) return drill_tab->radius[rec->code] != 0 || (rec->mask & mask) != 0;
  return (via_type_to_mask(rec->via_type & PAD_VIA_TYPE_MASK) & mask) != 0;
}

// What a sweep must visit, in its order, from the definitions alone.
pos_list expected(const std::vector<stored_pad>& pads, bool plus, int32_t x, int32_t y, int32_t x2,
                  int32_t y2, int64_t reach, int cls, uint32_t mask) {
  // Sort key: (primary, secondary, tertiary) ascending.
  std::vector<std::tuple<int64_t, int64_t, int64_t, pos>> hits;
  const int64_t sgn = plus ? 1 : -1;
  const int64_t rd = (reach * 14142 + (reach >= 0 ? 5000 : -5000)) / 10000;
  for (const stored_pad& p : pads) {
    if (!passes(p.rec, mask)) continue;
    const int64_t px = p.x, py = p.y;
    if (cls == 1 || cls == 4 || cls == 8) {
      // Columns from x towards x2 +- reach (exclusive).
      if (sgn * (px - x) < 0 || sgn * (px - x2) >= reach) continue;
      int64_t centre = y2, up_lim = reach, down_lim = reach;
      if (cls != 1) {
        centre = cls == 4 ? int64_t{y2} + px - x2 : int64_t{y2} + x2 - px;
        up_lim = down_lim = rd + pad_half_height(p.rec, mask);
      }
      const bool up = py >= centre;
      if (up ? py - centre >= up_lim : centre - py >= down_lim) continue;
      hits.push_back({sgn * px, up ? 0 : 1, up ? py : -py, {p.x, p.y}});
    } else if (cls == 2) {
      if (std::abs(px - x) >= reach) continue;
      if (sgn * (py - y) < 0 || sgn * (py - y2) >= reach) continue;
      const int64_t rank = px >= x ? 2 * (px - x) : 2 * (x - px) - 1;
      hits.push_back({sgn * py, rank, 0, {p.x, p.y}});
    }
  }
  std::sort(hits.begin(), hits.end());
  pos_list out;
  for (auto& h : hits) out.push_back(std::get<3>(h));
  return out;
}

TEST_P(PadSweepTest, RandomSweepsAgreeWithABruteForceScan) {
  num_layers = 4;
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    pad_store_clear();
    std::mt19937 rng(seed);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int spread = seed % 2 ? 60 : 400;
    // Every third board in a narrow band of columns: columns of many pads.
    const int narrow = seed % 3 == 0 ? 10 : 1;
    for (int i = 0; i < 300; ++i) {
      const int32_t px = rnd(-spread, spread) / narrow, py = rnd(-spread, spread);
      switch (rnd(0, 3)) {
        case 0:
          comp_pad(px, py, CODE_TH, 0, 1u << rnd(0, 3));
          break;
        case 1:
          comp_pad(px, py, CODE_SMD, 0, rnd(1, 15));
          break;
        default:
          via(px, py, CODE_VIA, 0, LAYER_MASK_ALL);
          break;
      }
    }
    std::vector<stored_pad> pads;
    for (int32_t px = -spread; px <= spread; ++px)
      for (int32_t py = -spread; py <= spread; ++py)
        if (pad_handle* h = pad_at(px, py)) {
          pads.push_back({px, py, h->pad});
          pad_handle_free(h);
        }
    int several = 0;  // sweeps with more than one pad, so the order was checked
    for (int q = 0; q < 200; ++q) {
      const bool plus = rnd(0, 1) == 1;
      const int cls = std::array{1, 2, 4, 8}[rnd(0, 3)];
      const int32_t x = rnd(-spread, spread), y = rnd(-spread, spread);
      const int32_t x2 = x + rnd(-20, 60) * (plus ? 1 : -1),
                    y2 = y + rnd(-20, 60) * (plus ? 1 : -1);
      const int32_t reach = rnd(-2, spread / 2);
      const uint32_t mask = rnd(0, 15);
      SCOPED_TRACE(testing::Message()
                   << (plus ? "plus" : "minus") << " class " << cls << " (" << x << "," << y
                   << ")-(" << x2 << "," << y2 << ") reach " << reach << " mask " << mask);
      const pos_list want = expected(pads, plus, x, y, x2, y2, reach, cls, mask);
      ASSERT_EQ(sweep(plus, x, y, x2, y2, reach, cls, mask), want);
      if (want.size() > 1) ++several;
    }
    EXPECT_GT(several, 40);
    // Sweeps that remove every pad they visit see the same pads in order.
    for (int q = 0; q < 20; ++q) {
      const bool plus = rnd(0, 1) == 1;
      const int cls = std::array{1, 2, 4, 8}[rnd(0, 3)];
      const int32_t x = rnd(-spread, spread), y = rnd(-spread, spread);
      const int32_t reach = rnd(1, spread / 3);
      const pos_list want = expected(pads, plus, x, y, x, y, reach, cls, LAYER_MASK_ALL);
      remover r;
      r.drop = want;
      r.answer = rnd(-1, 2) == 1 ? 0 : 2;
      if (plus)
        pad_sweep_plus(x, y, x, y, reach, cls, LAYER_MASK_ALL, remover::visit, &r);
      else
        pad_sweep_minus(x, y, x, y, reach, cls, LAYER_MASK_ALL, remover::visit, &r);
      ASSERT_EQ(r.seen, want);
      std::erase_if(pads, [&](const stored_pad& p) { return !pad_exists_at(p.x, p.y); });
      for (const pos& p : want) EXPECT_FALSE(pad_exists_at(p.first, p.second));
    }
  }
}

// ---- Window sweeps over the kept arrays -----------------------------------------------

// What a window sweep's callback saw, and what it did: removes every pad in
// `drop` it is given (through the stack handle, answering `answer`), takes
// the pads of `ahead` out through copies at its first call, and stops at
// stop_at.
struct window_log {
  pos_list seen;
  pos_list drop, ahead;
  int answer = 0;
  pos stop_at{-99999, -99999};

  static int visit(pad_handle* h, void* c) {
    auto* w = static_cast<window_log*>(c);
    const pos p{h->x, h->y};
    w->seen.push_back(p);
    if (p == w->stop_at) return 1;
    int answer = 0;
    for (auto [x, y] : w->ahead) {
      pad_handle* other = pad_at(x, y);
      if (!other) continue;
      EXPECT_EQ(pad_remove(other), 1);
      pad_handle_free(other);
      answer = w->answer;
    }
    w->ahead.clear();
    if (std::find(w->drop.begin(), w->drop.end(), p) != w->drop.end()) {
      EXPECT_EQ(pad_remove(h), 1);
      answer = w->answer;
    }
    return answer;
  }
};

pos_list stored_pads(int32_t spread) {
  pos_list out;
  for (int32_t x = -spread; x <= spread; ++x)
    for (int32_t y = -spread; y <= spread; ++y)
      if (pad_exists_at(x, y)) out.push_back({x, y});
  return out;
}

TEST_F(PadTest, WindowSweepsOverTheKeptArraysAgreeWithTheTree) {
  num_layers = 4;
  for (uint32_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int spread = seed % 2 ? 50 : 300;
    // The same random board, made again before every sweep that changes it.
    auto board = [&](uint32_t board_seed) {
      pad_store_clear();
      std::mt19937 b(board_seed);
      auto brnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(b); };
      // Seeds 3 and 4 in a narrow band of columns: columns of many pads.
      const int narrow = seed >= 3 ? 10 : 1;
      for (int i = 0; i < 250; ++i) {
        const int32_t px = brnd(-spread, spread) / narrow, py = brnd(-spread, spread);
        if (brnd(0, 2) == 0)
          comp_pad(px, py, CODE_SMD, 0, brnd(1, 15));
        else
          via(px, py, CODE_VIA, 0, LAYER_MASK_ALL);
      }
    };
    for (int q = 0; q < 150; ++q) {
      const int32_t x1 = rnd(-spread, spread), y1 = rnd(-spread, spread);
      // Every third query a 45-degree segment, which keeps to its corridor.
      const int32_t len = rnd(-spread / 2, spread / 2);
      const bool diagonal = q % 3 == 0;
      const int32_t x2 = x1 + len, y2 = diagonal ? y1 + (q % 2 ? len : -len) : rnd(-spread, spread);
      const int box = diagonal ? 0 : 1;
      const int32_t margin = rnd(0, spread / 4);
      const int layer = rnd(0, 4);
      // 0: look only; 1: remove what it visits; 2: remove ahead; 3: stop.
      const int action = rnd(0, 3);
      const int answer = std::array{0, 2, -1}[rnd(0, 2)];
      SCOPED_TRACE(testing::Message() << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2
                                      << ") box " << box << " margin " << margin << " layer "
                                      << layer << " action " << action << " answer " << answer);
      const uint32_t board_seed = seed * 1000 + static_cast<uint32_t>(q);
      window_log runs[2];
      pos_list after[2];
      for (int keep = 0; keep < 2; ++keep) {
        board(board_seed);
        pad_sweep_keep(keep);
        window_log look;
        pad_sweep(x1, y1, x2, y2, box, margin, layer, window_log::visit, &look);
        window_log& w = runs[keep];
        w.answer = answer;
        if (action == 1) w.drop = look.seen;
        if (action == 2 && look.seen.size() > 2) w.ahead = {look.seen[1], look.seen.back()};
        if (action == 3 && !look.seen.empty()) w.stop_at = look.seen[look.seen.size() / 2];
        pad_sweep(x1, y1, x2, y2, box, margin, layer, window_log::visit, &w);
        after[keep] = stored_pads(spread);
        pad_sweep_keep(0);
      }
      ASSERT_EQ(runs[1].seen, runs[0].seen);
      ASSERT_EQ(after[1], after[0]);
    }
  }
}

TEST_F(PadTest, KeptArraysFollowChangesBetweenSweeps) {
  pad_sweep_keep(1);
  via(0, 0);
  via(10, 0);
  pos_list seen;
  auto window = [&] {
    seen.clear();
    pad_sweep(-100, -100, 100, 100, 1, 0, 0, collect, &seen);
    return seen;
  };
  EXPECT_EQ(window(), (pos_list{{10, 0}, {0, 0}}));
  via(5, 5);
  EXPECT_EQ(window(), (pos_list{{10, 0}, {5, 5}, {0, 0}}));
  pad_handle* h = pad_at(10, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(pad_remove(h), 1);
  pad_handle_free(h);
  EXPECT_EQ(window(), (pos_list{{5, 5}, {0, 0}}));
  pad_sweep_keep(0);
}

// Pads entered, removed and brought back by undo between sweeps: the kept
// arrays follow each change (or are made again), so every sweep, window and
// directional, still reports what the stored pads say, in the sweep's order.
TEST_P(PadSweepTest, SweepsFollowEntersRemovalsAndUndos) {
  num_layers = 4;
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    pad_store_clear();
    journal_reset();
    std::mt19937 rng(seed);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    const int spread = seed == 1 ? 40 : 150;
    // Seed 3 in a narrow band of columns: columns that fill and empty.
    const int narrow = seed == 3 ? 15 : 1;
    auto enter = [&] {
      const int32_t px = rnd(-spread, spread) / narrow, py = rnd(-spread, spread);
      if (rnd(0, 3) == 0)
        comp_pad(px, py, CODE_SMD, 0, rnd(1, 15));
      else
        via(px, py, CODE_VIA, 0, LAYER_MASK_ALL);
    };
    for (int i = 0; i < 150; ++i) enter();
    bool open = false;
    journal_mark mark;
    for (int step = 0; step < 300; ++step) {
      SCOPED_TRACE(testing::Message() << "step " << step);
      switch (rnd(0, 9)) {
        case 0:
          // Opens an edit record (with a mark inside it), or undoes it all.
          if (!open) {
            ASSERT_TRUE(journal_open());
            open = true;
            mark = journal_mark_get();
          } else {
            journal_rollback();
            open = false;
          }
          break;
        case 1:
          if (open) {
            journal_rollback_to(mark);
          } else {
            ASSERT_TRUE(journal_open());
            open = true;
            mark = journal_mark_get();
          }
          break;
        case 2:
          if (open) {
            journal_commit();
            open = false;
          }
          break;
        case 3:
        case 4:
        case 5: {
          pos_list all;
          pad_for_each(
              [](pad_handle* h, void* c) {
                static_cast<pos_list*>(c)->push_back({h->x, h->y});
                return 0;
              },
              &all);
          if (all.empty()) break;
          const pos p = all[static_cast<size_t>(rnd(0, static_cast<int>(all.size()) - 1))];
          pad_handle* h = pad_at(p.first, p.second);
          ASSERT_NE(h, nullptr);
          EXPECT_EQ(pad_remove(h), 1);
          pad_handle_free(h);
          break;
        }
        default:
          enter();
          break;
      }
      std::vector<stored_pad> pads;
      pad_for_each(
          [](pad_handle* h, void* c) {
            static_cast<std::vector<stored_pad>*>(c)->push_back({h->x, h->y, h->pad});
            return 0;
          },
          &pads);
      // A window over part of the board: columns from high x down, each
      // column from low y up.
      const int32_t x1 = rnd(-spread, spread), y1 = rnd(-spread, spread);
      const int32_t x2 = x1 + rnd(0, spread), y2 = y1 + rnd(0, spread);
      pos_list want;
      for (const stored_pad& p : pads)
        if (p.x >= x1 && p.x <= x2 && p.y >= y1 && p.y <= y2) want.push_back({p.x, p.y});
      std::sort(want.begin(), want.end(), [](const pos& a, const pos& b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
      });
      pos_list seen;
      pad_sweep(x1, y1, x2, y2, 1, 0, 0, collect, &seen);
      ASSERT_EQ(seen, want);
      // A directional sweep against the brute-force scan.
      const bool plus = rnd(0, 1) == 1;
      const int cls = std::array{1, 2, 4, 8}[rnd(0, 3)];
      const int32_t reach = rnd(1, spread);
      ASSERT_EQ(sweep(plus, x1, y1, x1, y1, reach, cls),
                expected(pads, plus, x1, y1, x1, y1, reach, cls, LAYER_MASK_ALL));
    }
    if (open) journal_commit();
  }
  journal_reset();
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(TreeAndKeptArrays, PadSweepTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "KeptArrays" : "Tree";
                         });

}  // namespace zt
