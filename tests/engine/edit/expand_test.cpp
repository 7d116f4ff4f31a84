// The free extent of a segment: each obstacle kind cuts the ends back to the
// last unit that keeps the clearance (tables with negative coordinates), own
// net and ANY_NET, failures, check-only, clipping to the working area, the
// limiters, and seeded random boards where every extent found passes the
// clearance check and is maximal to one unit.
#include "engine/edit/expand.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/db/drc.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/edit/trace_edit.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/random_board.h"

namespace zt {
namespace {

struct ext {
  int32_t x1, y1, x2, y2;
  bool operator==(const ext&) const = default;
};

void PrintTo(const ext& e, std::ostream* os) {
  *os << "(" << e.x1 << ", " << e.y1 << ")-(" << e.x2 << ", " << e.y2 << ")";
}

struct expansion_result {
  int ok;
  ext e;
};

expansion_result expand(int32_t x, int32_t y, ext e, uint32_t net, int code = 0, int layer = 1,
                        int check_only = 0) {
  const int ok = trc_expand(x, y, &e.x1, &e.y1, &e.x2, &e.y2, layer, net, code, check_only);
  return {ok, e};
}

struct ExpandTest : ::testing::Test {
  board_builder b = check_tech();
  void SetUp() override { txt_pool_init(); }
};

// A vertical segment between two horizontal traces of another net stops
// K = (20 + 1 + 20) / 2 + 10 = 30 short of each; the same board shifted into
// negative coordinates and turned to the other straight kinds.
struct band_case {
  const char* name;
  int32_t ox, oy;  // the board's offset
};

class ExpandBandTest : public ExpandTest, public ::testing::WithParamInterface<band_case> {};

TEST_P(ExpandBandTest, StopsTheKeepOutShortOfForeignTraces) {
  const band_case& c = GetParam();
  const int32_t ox = c.ox, oy = c.oy;
  b.on(1).net(2).code(0).seg(ox - 500, oy + 200, ox + 500, oy + 200);
  b.seg(ox - 500, oy - 300, ox + 500, oy - 300);
  // Vertical through the point.
  auto r = expand(ox, oy, {ox, oy - 1000, ox, oy + 1000}, 1);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.e, (ext{ox, oy - 270, ox, oy + 170}));
  // A 45-degree diagonal: (x, y) = (ox + t, oy + t); the foreign horizontals
  // are met at t = 200 and t = -300, and the keep-out of 30 ends the band.
  r = expand(ox, oy, {ox - 1000, oy - 1000, ox + 1000, oy + 1000}, 1);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.e, (ext{ox - 270, oy - 270, ox + 170, oy + 170}));
  // A 135-degree diagonal through the point.
  r = expand(ox, oy, {ox - 1000, oy + 1000, ox + 1000, oy - 1000}, 1);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.e, (ext{ox - 170, oy + 170, ox + 270, oy - 270}));
  // Parallel: a horizontal segment between them is free over its length.
  r = expand(ox, oy, {ox - 800, oy, ox + 800, oy}, 1);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.e, (ext{ox - 800, oy, ox + 800, oy}));
  // Of the traces' own net nothing blocks.
  r = expand(ox, oy, {ox, oy - 1000, ox, oy + 1000}, 2);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.e, (ext{ox, oy - 1000, ox, oy + 1000}));
  // A wider track (code 1: 40, clearance 15): K = (40 + 1 + 20) / 2 + 15 = 45.
  r = expand(ox, oy, {ox, oy - 1000, ox, oy + 1000}, 1, 1);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.e, (ext{ox, oy - 255, ox, oy + 155}));
  // The ends found pass the clearance check; one unit further does not.
  EXPECT_EQ(drc_check_seg(ox, oy - 270, ox, oy + 170, 1, 1, 0), 1);
  EXPECT_EQ(drc_check_seg(ox, oy - 270, ox, oy + 171, 1, 1, 0), 0);
  EXPECT_EQ(drc_check_seg(ox, oy - 271, ox, oy + 170, 1, 1, 0), 0);
  EXPECT_TRUE(no_borrowed_bit_left());
}

INSTANTIATE_TEST_SUITE_P(Offsets, ExpandBandTest,
                         ::testing::Values(band_case{"Origin", 0, 0},
                                           band_case{"Negative", -7001, -4000},
                                           band_case{"Mixed", 5000, -12345}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExpandTest, PadsOfTheOwnNetDoNotLimitForeignOnesDo) {
  // A through-hole pad (radius 30, clearance 10) on the line at y = 300.
  pad_new(0, 300, fake_cmp(), 1, TH, 0, 0, 0, LAYER_MASK_ALL, 0);
  auto r = expand(0, 0, {0, -1000, 0, 1000}, 1);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.e, (ext{0, -1000, 0, 1000}));
  // Another net: 30 + 10 + 10 = 50 before the centre.
  r = expand(0, 0, {0, -1000, 0, 1000}, 2);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.e, (ext{0, -1000, 0, 250}));
  expand_limit l1, l2;
  trc_expand_limits(&l1, &l2);
  EXPECT_EQ(l1.cls, 0);
  EXPECT_EQ(l2.cls, static_cast<int>(OBJ_PAD));
  EXPECT_EQ(l2.pad.x, 0);
  EXPECT_EQ(l2.pad.y, 300);
  // Passing beside it at x = 45: the band is cut around the circle, but
  // the point itself is not in it, so the nearer end stops.
  r = expand(45, -200, {45, -1000, 45, 1000}, 2);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.e.y1, -1000);
  EXPECT_LT(r.e.y2, 300);
  EXPECT_EQ(drc_check_seg(r.e.x1, r.e.y1, r.e.x2, r.e.y2, 1, 2, 0), 1);
  EXPECT_EQ(drc_check_seg(r.e.x1, r.e.y1, r.e.x2, r.e.y2 + 1, 1, 2, 0), 0);
}

TEST_F(ExpandTest, FailuresLeaveTheClippedInput) {
  pad_new(0, 300, fake_cmp(), 2, TH, 0, 0, 0, LAYER_MASK_ALL, 0);
  // The point lies inside the pad's keep-out.
  auto r = expand(0, 280, {0, -1000, 0, 40000}, 1);
  EXPECT_EQ(r.ok, 0);
  EXPECT_EQ(r.e, (ext{0, -1000, 0, WORLD_LIMIT}));
  // The point is not on the segment.
  r = expand(1, 0, {0, -1000, 0, 1000}, 1);
  EXPECT_EQ(r.ok, 0);
  r = expand(0, 0, {-10, 0, 10, 1}, 1);  // any-angle: not handled
  EXPECT_EQ(r.ok, 0);
  // Outside the working area.
  r = expand(0, 30000, {-10, 30000, 10, 30000}, 1);
  EXPECT_EQ(r.ok, 0);
  // A pad turned by 30 degrees near the segment fails the whole expansion,
  // even where the point is far from it.
  pad_new(-2000, 300, fake_cmp(1), 2, SMD, 1920, 0, 0, LAYER_MASK_ALL, 0);
  r = expand(-2000, -500, {-2000, -1000, -2000, 1000}, 1);
  EXPECT_EQ(r.ok, 0);
  // A pad at 45 degrees is measured.
  pad_new(2000, 300, fake_cmp(2), 2, SMD, 2880, 0, 0, LAYER_MASK_ALL, 0);
  r = expand(2000, -500, {2000, -1000, 2000, 1000}, 1);
  EXPECT_EQ(r.ok, 1);
  EXPECT_LT(r.e.y2, 300);
  EXPECT_EQ(drc_check_seg(r.e.x1, r.e.y1, r.e.x2, r.e.y2, 1, 1, 0), 1);
  EXPECT_EQ(drc_check_seg(r.e.x1, r.e.y1, r.e.x2, r.e.y2 + 1, 1, 1, 0), 0);
  EXPECT_TRUE(no_borrowed_bit_left());
}

TEST_F(ExpandTest, CheckOnlyFailsOnAnyReach) {
  b.on(1).net(2).code(0).seg(-500, 200, 500, 200);
  auto r = expand(0, 0, {0, -1000, 0, 1000}, 1, 0, 1, 1);
  EXPECT_EQ(r.ok, 0);
  r = expand(0, 0, {0, -1000, 0, 150}, 1, 0, 1, 1);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.e, (ext{0, -1000, 0, 150}));
  // On the other layer nothing reaches.
  r = expand(0, 0, {0, -1000, 0, 1000}, 1, 0, 2, 1);
  EXPECT_EQ(r.ok, 1);
}

TEST_F(ExpandTest, AnyAngleSegmentsBlockWhateverTheirNet) {
  b.on(1).net(1).code(0).vec(-500, 400, 500, 500);
  auto r = expand(0, 0, {0, -1000, 0, 1000}, 1);
  EXPECT_EQ(r.ok, 1);
  EXPECT_LT(r.e.y2, 450);
  EXPECT_GT(r.e.y2, 400);
  expand_limit l2;
  trc_expand_limits(nullptr, &l2);
  EXPECT_EQ(l2.cls, 0);  // an any-angle segment is no limiter
}

TEST_F(ExpandTest, AnyNetMeetsEveryCopperObjectAndTheOutline) {
  trc_code_clearance_set(TRC_CODE_BOARD, 25);
  b.on(1).net(1).code(0).seg(-500, 200, 500, 200);
  b.on(LAYER_BOARD).net(ANY_NET).code(TRC_CODE_BOARD).seg(-3000, -800, 3000, -800);
  // A real net passes its own trace, stops at the outline:
  // (0 + 1 + 20) / 2 + max(10, 25) = 35.
  auto r = expand(0, 0, {0, -1000, 0, 1000}, 1);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.e, (ext{0, -765, 0, 1000}));
  expand_limit l1;
  trc_expand_limits(&l1, nullptr);
  EXPECT_EQ(l1.cls, 0);  // the outline is no limiter
  // ANY_NET: its trace blocks too.
  r = expand(0, 0, {0, -1000, 0, 1000}, ANY_NET);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.e, (ext{0, -765, 0, 170}));
  expand_limit l2;
  trc_expand_limits(nullptr, &l2);
  EXPECT_EQ(l2.cls, static_cast<int>(OBJ_TRC));
  EXPECT_EQ(l2.trc.a, 200);
}

TEST_F(ExpandTest, TextsOfTheLayerBlock) {
  txt_rec* t = txt_new();
  t->x = 0;
  t->y = 400;
  t->height = 100;
  t->width = 80;
  t->line = 100;
  t->layer = 1;
  txt_set_text(t, "AB");
  txt_insert(t);
  int32_t x1, y1, x2, y2;
  drc_text_box(t, &x1, &y1, &x2, &y2);
  auto r = expand(0, 0, {0, -1000, 0, 1000}, 1);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.e, (ext{0, -1000, 0, y1 - 20}));  // half width 10 + clearance 10
  expand_limit l2;
  trc_expand_limits(nullptr, &l2);
  EXPECT_EQ(l2.cls, 0);
  r = expand(0, 0, {0, -1000, 0, 1000}, 1, 0, 2);  // another layer
  EXPECT_EQ(r.e, (ext{0, -1000, 0, 1000}));
}

struct clip_case {
  const char* name;
  ext in;
  int result;
  ext out;
};

class SegClipTest : public ::testing::TestWithParam<clip_case> {};

TEST_P(SegClipTest, ClipsAlongTheLine) {
  const clip_case& c = GetParam();
  ext e = c.in;
  EXPECT_EQ(seg_clip_area(&e.x1, &e.y1, &e.x2, &e.y2), c.result);
  if (c.result == 0) {
    EXPECT_EQ(e, c.out);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SegClipTest,
    ::testing::Values(
        clip_case{"HorInside", {-100, -5, 100, -5}, 0, {-100, -5, 100, -5}},
        clip_case{"HorClamped", {-40000, -5, 40000, -5}, 0, {-27000, -5, 27000, -5}},
        clip_case{"HorOutside", {-10, -27001, 10, -27001}, 1, {}},
        clip_case{"VerClamped", {-3, -30000, -3, 100}, 0, {-3, -27000, -3, 100}},
        // x + y = 40000 lies in the area's corner: kept from (13000, 27000)
        // to (27000, 13000).
        clip_case{"D135Corner", {10000, 30000, 30000, 10000}, 0, {13000, 27000, 27000, 13000}},
        clip_case{"D45Negative", {-40000, -40001, -100, -101}, 0, {-26999, -27000, -100, -101}},
        clip_case{"D45Outside", {-60000, 0, -50000, 10000}, 1, {}},
        clip_case{"VecInside", {-100, -200, 300, 17}, 0, {-100, -200, 300, 17}},
        clip_case{"VecOutside", {-100, -200, 30000, 17}, 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExpandTest, ClippedDiagonalExpands) {
  auto r = expand(20000, 20000, {10000, 30000, 30000, 10000}, 1);
  EXPECT_EQ(r.ok, 1);
  EXPECT_EQ(r.e, (ext{13000, 27000, 27000, 13000}));
}

TEST_F(ExpandTest, SideLinesLieAtTheDistance) {
  b.on(1).net(1).code(0).seg(-100, 50, 100, 50);
  side_line a, c;
  trc_handle h = b.last();
  ASSERT_EQ(seg_side_lines(&h, &a, &c, 30), 1);
  EXPECT_EQ(a.y1, 80);
  EXPECT_EQ(c.y1, 20);
  b.seg(0, 0, 300, 400);  // any-angle, length 500
  h = b.last();
  ASSERT_EQ(seg_side_lines(&h, &a, &c, 50), 1);
  // Offset (40, 30) to the left of the direction (3, 4): (-40, 30).
  EXPECT_EQ(a.x1, -40);
  EXPECT_EQ(a.y1, 30);
  EXPECT_EQ(c.x2, 340);
  EXPECT_EQ(c.y2, 370);
  b.seg(0, 0, 100, 100);  // D45: key shifted by 50 x 1.4142 = 71
  h = b.last();
  ASSERT_EQ(seg_side_lines(&h, &a, &c, 50), 1);
  EXPECT_EQ(int64_t{a.x1} - a.y1, -71);
  EXPECT_EQ(int64_t{c.x1} - c.y1, 71);
  b.seg(0, 0, 100, -100);  // D135: the left side has the smaller x + y
  h = b.last();
  ASSERT_EQ(seg_side_lines(&h, &a, &c, 50), 1);
  EXPECT_EQ(int64_t{a.x1} + a.y1, -71);
  EXPECT_EQ(int64_t{c.x2} + c.y2, 71);
}

// Seeded random boards (straight pieces, vectors, arcs, pads turned in
// 45-degree steps and 30 degrees, vias, texts): every extent found for a
// net the board does not use passes the clearance check, and each end that
// was cut fails it one unit further; for a net of the board the extents
// pass the check too.
class ExpandRandomTest : public ExpandTest, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ExpandRandomTest, ExtentsAreClearAndMaximal) {
  random_board_options o;
  o.kinds = {random_kind::hor,  random_kind::ver, random_kind::d45,
             random_kind::d135, random_kind::vec, random_kind::arc};
  o.copper = 40;
  o.texts = 3;
  o.pads = 15;
  o.th = TH;
  o.smd = SMD;
  o.via = VIA;
  o.long_smd = SMD;
  o.asym_smd = SMD;
  o.cmp = fake_cmp();
  random_board(GetParam(), o);
  const std::string before = dump_design();
  std::mt19937 rng(GetParam() * 7919u + 1);
  auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int32_t dirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
  int found = 0, ends_checked = 0;
  for (int i = 0; i < 300; ++i) {
    const int32_t x = uni(-600, 600), y = uni(-600, 600);
    const int d = uni(0, 3);
    const int32_t len = uni(0, 900);
    ext e{x - dirs[d][0] * len, y - dirs[d][1] * len, x + dirs[d][0] * uni(0, 900),
          y + dirs[d][1] * uni(0, 900)};
    if (d == 0) e.y2 = y;
    if (d == 1) e.x2 = x;
    if (d == 2) e.y2 = e.x2 - (x - y);
    if (d == 3) e.y2 = (x + y) - e.x2;
    const int layer = uni(1, 2), code = uni(0, 1);
    const uint32_t net = i % 3 == 0 ? 1u : 9u;
    ext in = e;
    ASSERT_EQ(seg_clip_area(&in.x1, &in.y1, &in.x2, &in.y2), 0);
    auto r = expand(x, y, e, net, code, layer);
    if (!r.ok) continue;
    ++found;
    SCOPED_TRACE(::testing::Message() << "case " << i << " net " << net << " layer " << layer
                                      << " code " << code << " point " << x << "," << y);
    EXPECT_EQ(drc_check_seg(r.e.x1, r.e.y1, r.e.x2, r.e.y2, layer, net, code), 1);
    if (net != 9) continue;
    // One unit further at a cut end fails (the input ends are in the
    // order of the result's ends).
    const int32_t sx = dirs[d][0], sy = dirs[d][1];
    const bool vertical = d == 1;
    ext lo = r.e, hi = r.e;
    const bool cut1 =
        vertical ? r.e.y1 != std::min(in.y1, in.y2) : r.e.x1 != std::min(in.x1, in.x2);
    const bool cut2 =
        vertical ? r.e.y2 != std::max(in.y1, in.y2) : r.e.x2 != std::max(in.x1, in.x2);
    // The result's end 1 is the one with the smaller x (y when vertical).
    const int32_t ux = vertical ? 0 : 1, uy = vertical ? 1 : (sx == 0 ? 0 : sy * sx);
    ends_checked += (cut1 ? 1 : 0) + (cut2 ? 1 : 0);
    if (cut1) {
      lo.x1 -= ux, lo.y1 -= uy;
      EXPECT_EQ(drc_check_seg(lo.x1, lo.y1, lo.x2, lo.y2, layer, net, code), 0) << "end 1";
    }
    if (cut2) {
      hi.x2 += ux, hi.y2 += uy;
      EXPECT_EQ(drc_check_seg(hi.x1, hi.y1, hi.x2, hi.y2, layer, net, code), 0) << "end 2";
    }
  }
  EXPECT_GT(found, 10);
  EXPECT_GT(ends_checked, 10);
  EXPECT_EQ(dump_design(), before);  // nothing stored or changed
  EXPECT_TRUE(no_borrowed_bit_left());
}

INSTANTIATE_TEST_SUITE_P(Seeds, ExpandRandomTest, ::testing::Range(1u, 13u));

}  // namespace
}  // namespace zt
