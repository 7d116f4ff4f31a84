// The geometric relations: copper against copper, copper against pads, pads
// against pads, and the contact points of two copper objects.
#include "engine/db/trc_rel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/db/layers.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"

namespace zt {
namespace {

pad_handle pad_at_(int32_t x, int32_t y, uint32_t net, int code, int16_t rot = 0,
                   uint32_t mask = 0xFFFFFFFFu) {
  pad_handle* h = pad_new(x, y, code >= 240 ? nullptr : fake_cmp(), net, code, rot, 0, 0, mask,
                          code >= 240 ? PAD_PIN_NONE : 0);
  EXPECT_NE(h, nullptr);
  return h ? *h : pad_handle{};
}

TEST(TrcRelTest, OverlapOfParallelTraces) {
  auto b = check_tech();
  b.net(1).code(0).seg(0, 0, 1000, 0);
  const trc_handle a = b.last();
  // Different nets: limit (20 + 20 + 1) / 2 + 10 = 30.
  const std::pair<int32_t, int> other[] = {{29, 1}, {30, 0}, {31, 0}};
  for (auto [d, want] : other) {
    b.net(2).seg(0, d, 1000, d);
    const trc_handle o = b.last();
    EXPECT_EQ(trc_overlap(&a, &o), want) << d;
    EXPECT_EQ(trc_overlap(&o, &a), want) << d;
  }
  // Same net: (90 x 40 + 100) / 200 - 10 = 8.
  const std::pair<int32_t, int> same[] = {{-8, 2}, {-9, 0}};
  for (auto [d, want] : same) {
    b.net(1).seg(0, d, 1000, d);
    const trc_handle o = b.last();
    EXPECT_EQ(trc_overlap(&a, &o), want) << d;
    // While a drag runs: (20 + 20) / 2 = 20.
    trc_drag_active_set(1);
    EXPECT_EQ(trc_overlap(&a, &o), 2) << d;
    trc_drag_active_set(0);
  }
  EXPECT_EQ(trc_overlap(&a, &a), 0);
  // Two netless objects count as one net.
  b.net(NO_NET).seg(0, 2000, 100, 2000);
  const trc_handle n1 = b.last();
  b.seg(50, 2005, 50, 2100);
  const trc_handle n2 = b.last();
  EXPECT_EQ(trc_overlap(&n1, &n2), 2);
}

TEST(TrcRelTest, OverlapWithArcsVectorsAndPolygons) {
  auto b = check_tech();
  b.net(1).code(0).arc(0, 0, 100, 0, 23040);
  const trc_handle arc = b.last();
  b.net(2).vec(0, 125, 200, 131);  // 25..31 from the circle: within 30 of it at its start
  const trc_handle vec = b.last();
  EXPECT_EQ(trc_overlap(&arc, &vec), 1);
  b.net(1).poly({{500, 500}, {900, 500}, {900, 900}, {500, 900}},
                {{{500, 500}, {900, 500}, {900, 900}, {500, 900}}});
  const trc_handle poly = b.last();
  b.net(2).seg(600, 600, 700, 600);  // wholly inside, away from the edges
  const trc_handle inside_other = b.last();
  b.net(1).seg(600, 700, 700, 700);
  const trc_handle inside_same = b.last();
  EXPECT_EQ(trc_overlap(&poly, &inside_other), 1);
  EXPECT_EQ(trc_overlap(&inside_other, &poly), 1);
  EXPECT_EQ(trc_overlap(&poly, &inside_same), 2);
  b.net(2).seg(400, 520, 485, 520);  // 15 left of the edge: within 30
  const trc_handle near = b.last();
  EXPECT_EQ(trc_overlap(&poly, &near), 1);
  // A polygon without fill contours has no copper.
  b.net(2).poly({{500, 500}, {900, 500}, {900, 900}, {500, 900}});
  const trc_handle empty = b.last();
  EXPECT_EQ(trc_overlap(&empty, &inside_other), 0);
  EXPECT_EQ(trc_overlap(&empty, &poly), 0);
}

TEST(TrcRelTest, TraceAgainstRoundPad) {
  auto b = check_tech();
  const pad_handle pad = pad_at_(0, 0, 5, TH);
  const pad_handle netless = pad_at_(1000, 0, NO_NET, TH);
  struct row {
    uint32_t net;
    int32_t y;  // a horizontal trace at this height over the pad's centre
    int want;
  };
  // Touching the centre box (a point) means crossing it: y = 0.
  // Same net: r = 30, w = 10, o = 10: L = 30: connected within d2 <= 900 and d2 < r^2.
  // Other net: L = 30 + 10 + 10 = 50.
  const row rows[] = {{5, 0, 2},  {6, 0, 1},  {5, 29, 2}, {5, 30, 2},
                      {5, 31, 0}, {6, 49, 1}, {6, 50, 0}, {NO_NET, 0, 1}};
  for (const row& r : rows) {
    b.net(r.net).code(0).seg(-100, r.y, 100, r.y);
    const trc_handle t = b.last();
    EXPECT_EQ(trc_pad_relation(&t, &pad), r.want) << r.net << " at " << r.y;
    trc_handle copy = t;
    ASSERT_EQ(trc_remove(&copy), 1);
    trc_record_free(&copy);
  }
  b.net(5).seg(900, 0, 1100, 0);
  const trc_handle over_netless = b.last();
  EXPECT_EQ(trc_pad_relation(&over_netless, &netless), 1);
  // A mask lacking the layer: touching copper of the net is not connected.
  const pad_handle top_only = pad_at_(0, 1000, 5, SMD, 0, 1);
  b.on(2).net(5).seg(-100, 1000, 100, 1000);
  const trc_handle bottom = b.last();
  EXPECT_EQ(trc_pad_relation(&bottom, &top_only), 0);
}

TEST(TrcRelTest, TurnedRectanglePadUsesItsOutline) {
  auto b = check_tech();
  // Turned by 30 degrees (1920 / 64): corners at about (41, 33) from the centre.
  const pad_handle pad = pad_at_(0, 0, 5, SMD, 1920);
  b.net(6).code(0).seg(0, 60, 200, 60);  // past the turned corner's reach + 10 + 8
  const trc_handle far = b.last();
  EXPECT_EQ(trc_pad_relation(&far, &pad), 0);
  b.net(6).seg(-100, 30, 100, 30);  // crosses the outline
  const trc_handle cross = b.last();
  EXPECT_EQ(trc_pad_relation(&cross, &pad), 1);
}

// A rounded rectangle for the turned-pad cases: 80 x 30, corner radius 10,
// clearance 8; its inner rectangle is 60 x 10.
constexpr int ROUNDED = 3;
void rounded_code() {
  for (int g = 0; g < PAD_GROUPS; ++g)
    pad_shape_tab[g][ROUNDED] = pad_shape{40, 40, 30, 10, 8, 0, 0, 0, 0};
  tech_changed();
}

// (lx, ly) in a pad's frame turned by rot, moved to (cx, cy).
std::pair<int32_t, int32_t> turned(int32_t cx, int32_t cy, int32_t rot, double lx, double ly) {
  const double a = rot / 64.0 * M_PI / 180.0;
  return {cx + static_cast<int32_t>(std::lround(lx * std::cos(a) - ly * std::sin(a))),
          cy + static_cast<int32_t>(std::lround(lx * std::sin(a) + ly * std::cos(a)))};
}

// Pads turned by other than quarter turns (a package turned by 45 degrees)
// are measured by their copper, as they are in quarter turns: two pads of a
// row with a gap of the clearance are apart, a gap two units smaller
// violates. pad_rect's box of two turned corners made such rows violate.
TEST(TrcRelTest, TurnedPadsInARowAreMeasuredByTheirCopper) {
  auto b = check_tech(4);
  rounded_code();
  int32_t base = -24000;  // each case on its own stretch of the board
  for (int32_t rot : {1920, ANGLE_45, 4000, ANGLE_90 + ANGLE_45, -ANGLE_45}) {
    for (int code : {SMD, ROUNDED}) {
      SCOPED_TRACE(testing::Message() << "rot " << rot << " code " << code);
      const auto r16 = static_cast<int16_t>(rot);
      // The row runs along the pads' own y axis; pitch = height 30 + gap.
      auto pair = [&](int32_t y, double lx, double ly) {
        const pad_handle first = pad_at_(base, y, 1, code, r16);
        const auto [x2, y2] = turned(base, y, rot, lx, ly);
        const pad_handle second = pad_at_(x2, y2, 2, code, r16);
        return pad_pad_relation(&first, &second) * 10 + pad_pad_relation(&second, &first);
      };
      EXPECT_EQ(pair(-20000, 0, 30 + 9), 0);  // gap 9, clearance 8
      EXPECT_EQ(pair(-10000, 0, 30 + 6), 11);
      // Side by side along x: gap 9 apart, gap 6 too close.
      EXPECT_EQ(pair(0, 80 + 9, 0), 0);
      EXPECT_EQ(pair(10000, 80 + 6, 0), 11);
      // Corner to corner along the diagonal, 20 units apart in both axes.
      EXPECT_EQ(pair(20000, 80 + 20, 30 + 20), 0);
      base += 4800;
    }
  }
}

// A same-net via whose hole (8 + 2) reaches across a turned pad's edge still
// violates; one in the middle of the pad (15 from its edges) does not.
TEST(TrcRelTest, SameNetViaAcrossATurnedPadsEdge) {
  auto b = check_tech(4);
  const pad_handle pad = pad_at_(0, 0, 3, SMD, ANGLE_45);
  const auto [ex, ey] = turned(0, 0, ANGLE_45, 38, 0);  // 2 inside the end
  const pad_handle via_edge = pad_at_(ex, ey, 3, VIA);
  EXPECT_EQ(pad_pad_relation(&pad, &via_edge), 1);
  EXPECT_EQ(pad_pad_relation(&via_edge, &pad), 1);
  const pad_handle via_mid = pad_at_(1, 0, 3, VIA);
  EXPECT_EQ(pad_pad_relation(&pad, &via_mid), 0);
  EXPECT_EQ(pad_pad_relation(&via_mid, &pad), 0);
}

// A pour's cut-out around a turned rounded pad follows the pad's rounded
// corners at the clearance: the pad and the pour are apart. Measured with the
// pad's sharp rectangle the corners reached into the clearance.
TEST(TrcRelTest, TurnedPadAgainstAPourCutOutAtTheClearance) {
  auto b = check_tech(4);
  rounded_code();
  int32_t cx = -4000;
  for (int32_t rot : {ANGLE_45, 1920, -ANGLE_45}) {
    SCOPED_TRACE(rot);
    // Limit from the inner rectangle: r 10 + half the width 10 + the
    // clearance 10 = 30; the cut-out at `offset` from the inner rectangle,
    // its arcs as chords outside the circle.
    auto pour = [&](double offset) {
      std::vector<pt> hole;
      const double ix = 30, iy = 5, r = offset / std::cos(M_PI / 24);
      const double corners[4][2] = {{ix, iy}, {-ix, iy}, {-ix, -iy}, {ix, -iy}};
      for (int c = 0; c < 4; ++c)
        for (int k = 0; k <= 6; ++k) {
          const double a = (c * 90 + k * 15) * M_PI / 180;
          const auto [x, y] =
              turned(cx, 0, rot, corners[c][0] + r * std::cos(a), corners[c][1] + r * std::sin(a));
          hole.push_back({x, y});
        }
      const std::vector<pt> square = {
          {cx - 500, -500}, {cx + 500, -500}, {cx + 500, 500}, {cx - 500, 500}};
      b.net(6).code(0).poly({{cx - 500, -500}, {cx + 500, -500}, {cx + 500, 500}, {cx - 500, 500}},
                            {square, hole});
      return b.last();
    };
    const pad_handle pad = pad_at_(cx, 0, 5, ROUNDED, static_cast<int16_t>(rot));
    const trc_handle clear = pour(32);
    EXPECT_EQ(trc_pad_relation(&clear, &pad), 0);
    const trc_handle close = pour(27);
    EXPECT_EQ(trc_pad_relation(&close, &pad), 1);
    cx += 4000;
  }
}

TEST(TrcRelTest, AutorouterDuringDragConnectsOnlyTouchingCopper) {
  auto b = check_tech();
  const pad_handle pad = pad_at_(0, 0, 5, SMD);  // box 80 x 30, r = 0
  b.net(5).code(0).seg(-100, 20, 100, 20);       // 5 above the box
  const trc_handle t = b.last();
  // Without the flags: w = 10, o = min(10, 15, 12) = 10, L = o = 10; L < w + r fails.
  EXPECT_EQ(trc_pad_relation(&t, &pad), 0);
  autoroute_flag = 1;
  trc_drag_active_set(1);
  EXPECT_EQ(trc_pad_relation(&t, &pad), 0);
  b.seg(-100, 15, 100, 15);  // on the box's edge: touches
  const trc_handle edge = b.last();
  EXPECT_EQ(trc_pad_relation(&edge, &pad), 2);
  autoroute_flag = 0;
  trc_drag_active_set(0);
}

TEST(TrcRelTest, PolygonAgainstPad) {
  auto b = check_tech();
  const pad_handle pad = pad_at_(0, 0, 5, SMD);
  b.net(6).code(0).poly({{-500, -500}, {500, -500}, {500, 500}, {-500, 500}},
                        {{{-500, -500}, {500, -500}, {500, 500}, {-500, 500}}});
  const trc_handle other = b.last();
  EXPECT_EQ(trc_pad_relation(&other, &pad), 1);  // holds the pad's centre
  b.net(5).poly({{-500, -500}, {500, -500}, {500, 500}, {-500, 500}},
                {{{-500, -500}, {500, -500}, {500, 500}, {-500, 500}}});
  const trc_handle same = b.last();
  EXPECT_EQ(trc_pad_relation(&same, &pad), 2);
  // A contour reaching over the pad's edge but not its centre touches it.
  b.net(5).poly({{20, -100}, {300, -100}, {300, 100}, {20, 100}},
                {{{20, -100}, {300, -100}, {300, 100}, {20, 100}}});
  const trc_handle edge = b.last();
  EXPECT_EQ(trc_pad_relation(&edge, &pad), 2);
}

TEST(TrcRelTest, PadAgainstPad) {
  auto b = check_tech(4);
  const pad_handle a = pad_at_(0, 0, 1, TH);
  // Another net: r_a + r_b + max(C) = 30 + 30 + 10; boxes are the centres.
  const pad_handle near = pad_at_(69, 0, 2, TH);
  const pad_handle clear = pad_at_(0, 70, 2, TH);
  EXPECT_EQ(pad_pad_relation(&a, &near), 1);
  EXPECT_EQ(pad_pad_relation(&a, &clear), 0);
  EXPECT_EQ(pad_pad_relation(&a, &a), 0);
  // Same net: a hole (8 + 2) across the edge of the other's copper.
  const pad_handle big = pad_at_(1000, 0, 3, SMD);  // box 960..1040 x -15..15
  const pad_handle via_edge = pad_at_(1038, 0, 3, VIA);
  const pad_handle via_mid = pad_at_(1000, 1, 3, VIA);
  EXPECT_EQ(pad_pad_relation(&big, &via_edge), 1);
  EXPECT_EQ(pad_pad_relation(&big, &via_mid), 0);
}

TEST(TrcRelTest, PadAgainstPadWaveOversizeAndViaSpans) {
  auto b = check_tech(4);
  // Two top SMD pads of different nets with a gap of 20 (limit 0 + 0 + 8).
  const pad_handle a = pad_at_(0, 0, 1, SMD, 0, 1);
  const pad_handle c = pad_at_(100, 0, 2, SMD, 0, 1);
  EXPECT_EQ(pad_pad_relation(&a, &c), 0);
  wave_direction = 'H';
  wave_oversize[PAD_GROUP_TOP] = 7;  // gap 6: within 8
  EXPECT_EQ(pad_pad_relation(&a, &c), 1);
  wave_direction = 'V';  // lengthened across: the gap stays 20
  EXPECT_EQ(pad_pad_relation(&a, &c), 0);
  wave_oversize[PAD_GROUP_TOP] = 0;
  wave_direction = 'H';
  // Vias of spans that share no layer never violate; of one span they do.
  via_spans[0] = {0, 3};
  via_spans[1] = {0, 1};
  via_spans[2] = {2, 3};
  via_spans[3] = {LAYER_SPAN_END, LAYER_SPAN_END};
  pad_handle* v1 = pad_new(1000, 0, nullptr, 1, VIA, 0, 0, 1, 0xFFFFFFFFu, PAD_PIN_NONE);
  ASSERT_NE(v1, nullptr);
  const pad_handle top_pair = *v1;
  pad_handle* v2 = pad_new(1030, 0, nullptr, 2, VIA, 0, 0, 2, 0xFFFFFFFFu, PAD_PIN_NONE);
  ASSERT_NE(v2, nullptr);
  const pad_handle bottom_pair = *v2;
  EXPECT_EQ(pad_pad_relation(&top_pair, &bottom_pair), 0);
  pad_handle* v3 = pad_new(1000, 30, nullptr, 3, VIA, 0, 0, 0, 0xFFFFFFFFu, PAD_PIN_NONE);
  ASSERT_NE(v3, nullptr);
  const pad_handle through = *v3;
  EXPECT_EQ(pad_pad_relation(&top_pair, &through), 1);
  EXPECT_EQ(pad_pad_relation(&bottom_pair, &through), 1);
}

TEST(TrcRelTest, ContactPointsByKinds) {
  auto b = check_tech();
  b.net(1).code(0);
  auto pts = [](const trc_handle& a, const trc_handle& c) {
    gpnt* l = trc_contact_points(&a, &c);
    std::vector<std::pair<int32_t, int32_t>> v;
    for (const gpnt* p = l; p; p = p->next) v.push_back({p->x, p->y});
    pnt_free_list(&l);
    return v;
  };
  using pv = std::vector<std::pair<int32_t, int32_t>>;
  b.seg(0, 0, 100, 0);
  const trc_handle h1 = b.last();
  b.seg(90, 0, 200, 0);
  const trc_handle h2 = b.last();
  b.seg(50, -50, 50, 50);
  const trc_handle v = b.last();
  b.seg(150, -50, 250, 50);
  const trc_handle d45 = b.last();
  b.vec(0, 10, 300, 40);
  const trc_handle vec = b.last();
  EXPECT_EQ(pts(h1, h2), (pv{{100, 0}}));  // h1's low end below h2's: its high end
  EXPECT_EQ(pts(h2, h1), (pv{{90, 0}}));
  EXPECT_EQ(pts(h1, v), (pv{{50, 0}}));
  EXPECT_EQ(pts(h2, d45), (pv{{200, 0}}));  // crossing at 200, inside h2
  EXPECT_EQ(pts(h1, d45), (pv{{100, 0}}));  // crossing at 200, clamped to h1
  EXPECT_EQ(pts(vec, v), (pv{{50, 15}}));
  b.arc(0, 0, 50, 0, 23040);
  const trc_handle circle = b.last();
  EXPECT_EQ(pts(h1, circle), (pv{{50, 0}}));
  b.poly({{-20, -20}, {20, -20}, {20, 20}, {-20, 20}},
         {{{-20, -20}, {20, -20}, {20, 20}, {-20, 20}}});
  const trc_handle poly = b.last();
  EXPECT_EQ(pts(h1, poly), (pv{{20, 0}}));
  b.seg(-5, 5, 5, 5);  // inside: its end points
  const trc_handle inside = b.last();
  EXPECT_EQ(pts(poly, inside), (pv{{-5, 5}, {5, 5}}));
}

}  // namespace
}  // namespace zt
