/*
 * Checks how a pad's code, rotation, layer and hole become boxes, outlines and search hits, first
 * against hand-worked numbers and then against two independent models. The fixed-value tests fill
 * shape entries with set_code, take a pad from loose or place one in the tree with via or
 * comp_pad, and compare what the geometry calls return. The random pad test samples a grid of
 * points, brings each one back into the pad's own frame and asks the reference functions below
 * whether copper is there. The last test fills the tree and compares a sweep with a plain filter
 * over a list of what was placed. Shapes, drills, layer count and wave settings are global, so a
 * test has to set them before the call that reads them.
 */
#include "engine/db/padgeom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/db/pad_sweep.h"
#include "libs/graph/dist.h"
#include "libs/graph/isect.h"
#include "libs/rtl/basetypes.h"
#include "pad_fixture.h"

namespace {

using zt::CODE_SMD;
using zt::CODE_TH;
using zt::CODE_VIA;

class PadGeom : public zt::PadTest {
 protected:
  // The wave settings are process-wide, so an oversize left behind by one test would widen the
  // boxes of the next. The base class is torn down last, after the handles made here are gone.
  void TearDown() override {
    for (pad_handle* h : handles_) pad_handle_free(h);
    handles_.clear();
    wave_direction = 'H';
    for (int32_t& o : wave_oversize) o = 0;
    zt::PadTest::TearDown();
  }
  // A detached handle over a record of its own (no tree).
  pad_handle* loose(int32_t x, int32_t y, int code, int16_t rot, uint32_t mask = LAYER_MASK_ALL) {
    // The pad goes through the tree only to be built: it is copied while still stored, then the
    // stored one is looked up by position, removed and freed. Since nothing stays in the tree, a
    // table of cases can reuse a single position, as the quarter-turn test does with (100, 200).
    pad_handle* h = comp_pad(x, y, code, rot, mask);
    pad_handle* d = pad_dup(h, fake_cmp());
    pad_handle* stored = pad_at(x, y);
    pad_remove(stored);
    pad_handle_free(stored);
    handles_.push_back(d);
    return d;
  }

  // Owned by the fixture. A test must not free what loose returned, because TearDown would free it
  // a second time.
  std::vector<pad_handle*> handles_;
};

// Lets four coordinates be compared in one expectation. The corners are not sorted, so x1 may be
// greater than x2, as in the turned case of ShapeRectAndAxes.
struct box4 {
  int32_t x1, y1, x2, y2;
  bool operator==(const box4&) const = default;
};

// The two optional outputs are handed on as they are, so pad_rect gets null for whichever the
// caller leaves out.
box4 rect_of(const pad_handle* h, int layer, int32_t* corner = nullptr,
             int32_t* clearance = nullptr) {
  box4 b{};
  pad_rect(h, layer, &b.x1, &b.y1, &b.x2, &b.y2, corner, clearance);
  return b;
}

// Keeps the order of the list, so a comparison also fixes the starting corner and the direction of
// travel, not just the set of points.
std::vector<std::pair<int32_t, int32_t>> points_of(const gpoly* p) {
  std::vector<std::pair<int32_t, int32_t>> v;
  for (const gpnt* n = p->pnts; n; n = n->next) v.emplace_back(n->x, n->y);
  return v;
}

TEST_F(PadGeom, RoundTestUsesTheMeanRadius) {
  struct row {
    int32_t x1, x2, y, r;
    int round;
    int32_t mean;
  } rows[] = {
      {30, 30, 60, 30, 1, 30}, {30, 30, 60, 27, 1, 29},
      {30, 30, 60, 20, 0, 28}, {30, 30, 59, 30, 1, 30},  // Y/2 rounds down: 29
      {10, 50, 60, 30, 0, 30},
  };
  // x1 and x2 are half extents but y is a full height, so the mean is that of x1, x2, y / 2 and
  // the corner, rounded to nearest: (30 + 30 + 30 + 20) / 4 = 27.5 gives 28. The mean is expected
  // even where the pad is not round, as with 10 and 50, whose mean of 30 hides unequal sides.
  for (const row& r : rows) {
    set_code(7, PAD_GROUP_TOP, r.x1, r.x2, r.y, r.r, 0);
    int32_t m = -1;
    EXPECT_EQ(pad_shape_round(PAD_GROUP_TOP, 7, &m), r.round) << r.x1 << " " << r.r;
    EXPECT_EQ(m, r.mean) << r.x1 << " " << r.r;
  }
}

TEST_F(PadGeom, ViaShiftOffsetByCodeAndRadius) {
  for (int g = 0; g < PAD_GROUPS; ++g) set_code(7, g, 10, 10, 20, 10, 0);
  // Indexed by the shift code. Codes 1 to 4 are the four diagonals, while 0 and 5 both leave the
  // via in place and still succeed. With radius 10 the step on each axis is 7, so the diagonal
  // move is just under 10.
  const int32_t want[6][2] = {{0, 0}, {7, 7}, {7, -7}, {-7, -7}, {-7, 7}, {0, 0}};
  for (int code = 0; code <= 5; ++code) {
    // Starting from 99 shows that both outputs are written, also where the expected offset is
    // zero.
    int32_t dx = 99, dy = 99;
    EXPECT_EQ(via_shift_offset(code, &dx, &dy, 7), 1) << code;
    EXPECT_EQ(dx, want[code][0]) << code;
    EXPECT_EQ(dy, want[code][1]) << code;
  }
  // The smallest group's radius decides; a step of 28 is capped at 14.
  for (int g = 0; g < PAD_GROUPS; ++g) set_code(7, g, 40, 40, 80, 40, 0);
  int32_t dx = 0, dy = 0;
  EXPECT_EQ(via_shift_offset(3, &dx, &dy, 7), 1);
  EXPECT_EQ(dx, -14);
  EXPECT_EQ(dy, -14);
  // Not round in one group: no offset, and only code 0 succeeds.
  set_code(7, PAD_GROUP_BOTTOM, 40, 40, 80, 0, 0);
  for (int code = 0; code <= 5; ++code) {
    dx = dy = 99;
    EXPECT_EQ(via_shift_offset(code, &dx, &dy, 7), code == 0 ? 1 : 0) << code;
    EXPECT_EQ(dx, 0);
    EXPECT_EQ(dy, 0);
  }
}

TEST_F(PadGeom, ShapeRectAndAxes) {
  int32_t x1, y1, x2, y2;
  pad_shape_rect(100, 200, ANGLE_90, CODE_SMD, PAD_GROUP_TOP, &x1, &y1, &x2, &y2);
  // The two corners are turned but not put in order: (-20, -15) becomes (15, -20) and (40, 15)
  // becomes (-15, 40), so x1 is 115 and x2 is 85.
  EXPECT_EQ((box4{x1, y1, x2, y2}), (box4{115, 180, 85, 240}));
  pad_shape_axis(100, 200, 0, CODE_SMD, PAD_GROUP_TOP, &x1, &y1, &x2, &y2);
  EXPECT_EQ((box4{x1, y1, x2, y2}), (box4{80, 200, 140, 200}));
  pad_shape_axis_clear(100, 200, ANGLE_180, CODE_SMD, PAD_GROUP_TOP, &x1, &y1, &x2, &y2);
  // The axis is lengthened by the clearance of 8 at both ends before the half turn: -20 - 8 = -28
  // lands at 128 and 40 + 8 = 48 lands at 52.
  EXPECT_EQ((box4{x1, y1, x2, y2}), (box4{128, 200, 52, 200}));
}

TEST_F(PadGeom, RectAtQuarterTurnsHolesAndClampedCorners) {
  // Degenerate: the hole (10 + 2) is larger than the pad everywhere.
  for (int g = 0; g < PAD_GROUPS; ++g) set_code(3, g, 5, 5, 10, 4, 6);
  drill(3, 10);
  // A corner radius beyond the half size is limited to it.
  for (int g = 0; g < PAD_GROUPS; ++g) set_code(4, g, 10, 10, 20, 30, 5);
  // Different inner-layer entry.
  set_code(5, PAD_GROUP_INNER, 7, 7, 14, 0, 1);
  set_code(5, PAD_GROUP_TOP, 50, 50, 100, 0, 1);
  // A negative rotation means mirrored, and -ANGLE_FULL stands for no turn because zero cannot
  // carry a sign. The turn comes first and the mirror second: with -ANGLE_270 the x range -20..40
  // becomes y -40..20, hence 160 to 220; mirroring first would give 180 to 240. The box excludes
  // the corner radius, so code 4 shrinks to its centre with corner 10. For code 3 the clearance is
  // counted from the centre: hole 12 plus 6 makes 18.
  struct row {
    int code;
    int16_t rot;
    int layer;
    box4 box;
    int32_t corner, clearance;
  } rows[] = {
      {CODE_SMD, 0, 1, {80, 185, 140, 215}, 0, 8},
      {CODE_SMD, ANGLE_90, 1, {85, 180, 115, 240}, 0, 8},
      {CODE_SMD, ANGLE_180, 2, {60, 185, 120, 215}, 0, 8},
      {CODE_SMD, -ANGLE_FULL, 1, {60, 185, 120, 215}, 0, 8},  // mirrored, no turn
      {CODE_SMD, -ANGLE_270, 1, {85, 160, 115, 220}, 0, 8},
      {CODE_TH, 0, 1, {70, 170, 130, 230}, 0, 10},
      {3, 0, 1, {100, 200, 100, 200}, 0, 18},
      {4, 0, 1, {100, 200, 100, 200}, 10, 5},
      {5, 0, 3, {93, 193, 107, 207}, 0, 1},
      {5, 0, 1, {50, 150, 150, 250}, 0, 1},
  };
  for (const row& r : rows) {
    pad_handle* h = loose(100, 200, r.code, r.rot);
    int32_t corner = -1, clearance = -1;
    EXPECT_EQ(rect_of(h, r.layer, &corner, &clearance), r.box) << r.code << " " << r.rot;
    EXPECT_EQ(corner, r.corner) << r.code;
    EXPECT_EQ(clearance, r.clearance) << r.code;
  }
}

// While kept (the batch check), pad_rect answers as it computes, for every
// pad and layer group, also for a record seen at another position (another
// handle); each switch empties what is kept.
TEST_F(PadGeom, KeptRectsAreThoseComputed) {
  std::vector<pad_handle*> pads;
  for (int16_t rot : {int16_t{0}, int16_t{ANGLE_90}, int16_t{1920}, int16_t{-ANGLE_180}})
    for (int code : {CODE_SMD, CODE_TH, CODE_VIA})
      pads.push_back(loose(100 + 300 * static_cast<int32_t>(pads.size()), -50, code, rot));
  auto all = [&] {
    std::vector<std::pair<box4, std::pair<int32_t, int32_t>>> v;
    // Two rounds, so that with keeping switched on the second one asks for rectangles already
    // answered in the first.
    for (int round = 0; round < 2; ++round)
      for (pad_handle* h : pads)
        for (int layer : {1, 2, 3}) {
          int32_t corner = -1, clearance = -1;
          const box4 b = rect_of(h, layer, &corner, &clearance);
          v.push_back({b, {corner, clearance}});
        }
    return v;
  };
  const auto computed = all();
  pad_rect_keep(1);
  EXPECT_EQ(all(), computed);
  // The same record under a handle at another place: kept by position too.
  pad_handle moved = *pads[0];
  moved.x += 1000;
  const box4 first = rect_of(pads[0], 1), elsewhere = rect_of(&moved, 1);
  EXPECT_EQ(elsewhere.x1, first.x1 + 1000);
  pad_rect_keep(0);
  // Asked again after the switch, so the kept answer for the moved handle is compared with a
  // freshly computed one.
  EXPECT_EQ(rect_of(&moved, 1), elsewhere);
  EXPECT_EQ(all(), computed);
}

TEST_F(PadGeom, ExtentCornerRadiusAndLayerGroups) {
  for (int g = 0; g < PAD_GROUPS; ++g) set_code(6, g, 20, 20, 40, 5, 3);
  set_code(6, PAD_GROUP_INNER, 60, 60, 40, 9, 11);  // only on inner layers
  int32_t x1, y1, x2, y2, corner, clearance;
  // At a quarter turn the extent is the full box with corner 0, even though the shape has a corner
  // radius of 5. The larger inner entry has no effect yet; it counts only once num_layers is
  // raised to 4 below.
  pad_extent(loose(0, 0, 6, ANGLE_90), &x1, &y1, &x2, &y2, &corner, &clearance);
  EXPECT_EQ((box4{x1, y1, x2, y2}), (box4{-20, -20, 20, 20}));
  EXPECT_EQ(corner, 0);
  EXPECT_EQ(clearance, 3);
  pad_extent(loose(0, 100, 6, ANGLE_45), &x1, &y1, &x2, &y2, &corner, &clearance);
  // Away from quarter turns the radius is kept apart, and the box covers only the turned inner
  // rectangle of half size 20 - 5 = 15; 15 times the square root of 2 is 21.2, giving 21.
  EXPECT_EQ(corner, 5);
  // The inner box turned by 45 degrees: the corner (15, 15) goes to (0, 21).
  EXPECT_EQ((box4{x1, y1, x2, y2}), (box4{-21, 79, 21, 121}));
  num_layers = 4;
  pad_extent(loose(0, 200, 6, ANGLE_180), &x1, &y1, &x2, &y2, &corner, &clearance);
  EXPECT_EQ((box4{x1, y1, x2, y2}), (box4{-60, 180, 60, 220}));
  EXPECT_EQ(corner, 0);
  // The clearance is the largest over the layer groups in use, so the inner 11 now wins over 3.
  EXPECT_EQ(clearance, 11);
}

TEST_F(PadGeom, BoxOversizeAlongTheWaveOnlyWhereThePadHasCopper) {
  wave_oversize[PAD_GROUP_TOP] = 7;
  pad_handle* top = loose(0, 0, CODE_SMD, 0, layer_bit(1));
  pad_handle* bottom = loose(500, 0, CODE_SMD, 0, layer_bit(2));
  int32_t corner, clearance;
  // The last argument asks for the oversize. With direction 'H' it is added at both x ends, -20 -
  // 7 = -27 and 40 + 7 = 47, and y stays as it is; with 'V' below only y grows, from 15 to 22.
  gbox* b = pad_box_new(top, 1, &corner, &clearance, 1);
  EXPECT_EQ((box4{b->x1, b->y1, b->x2, b->y2}), (box4{-27, -15, 47, 15}));
  // pad_box overwrites the box it is given, so a single allocation serves all the cases and is
  // freed once at the end.
  pad_box(top, b, 1, &corner, &clearance, 0);
  EXPECT_EQ((box4{b->x1, b->y1, b->x2, b->y2}), (box4{-20, -15, 40, 15}));
  pad_box(bottom, b, 1, &corner, &clearance, 1);  // no copper on the top layer
  EXPECT_EQ((box4{b->x1, b->y1, b->x2, b->y2}), (box4{480, -15, 540, 15}));
  pad_box(top, b, 2, &corner, &clearance, 1);  // no oversize in the bottom group
  EXPECT_EQ((box4{b->x1, b->y1, b->x2, b->y2}), (box4{-20, -15, 40, 15}));
  wave_direction = 'V';
  pad_box(top, b, 1, &corner, &clearance, 1);
  EXPECT_EQ((box4{b->x1, b->y1, b->x2, b->y2}), (box4{-20, -22, 40, 22}));
  box_free(b);
}

TEST_F(PadGeom, OutlineCornersAndThermalSlots) {
  pad_handle* h = loose(100, 200, CODE_SMD, 0);
  gpoly* p = pad_outline(h, 1, 0, 0, 0, 0);
  EXPECT_EQ(points_of(p), (std::vector<std::pair<int32_t, int32_t>>{
                              {80, 185}, {140, 185}, {140, 215}, {80, 215}}));
  poly_free(p);
  // Margin 1 plus the larger of the clearance (8) and the minimum clearance.
  p = pad_outline(h, 1, 1, 5, 0, 1);
  // The offset is 1 + max(8, 5) = 9, so 80 becomes 71 and 185 becomes 176. With a minimum of 12 it
  // is 13, giving 67 and 172.
  EXPECT_EQ(points_of(p)[0], (std::pair<int32_t, int32_t>{71, 176}));
  poly_free(p);
  p = pad_outline(h, 1, 1, 12, 0, 1);
  EXPECT_EQ(points_of(p)[0], (std::pair<int32_t, int32_t>{67, 172}));
  poly_free(p);

  p = pad_outline(h, 1, 0, 0, 1, 0);
  // Corners relative to the pad's centre, in the order of the outline. A slot 2 wide and 8 deep is
  // cut in the middle of each side; the middle in x is that of the box, (-20 + 40) / 2 = 10, not
  // the pad's centre.
  const std::vector<std::pair<int32_t, int32_t>> slots = {
      {-20, -15}, {9, -15},  {9, -7},  {11, -7}, {11, -15}, {40, -15}, {40, -1},
      {32, -1},   {32, 1},   {40, 1},  {40, 15}, {11, 15},  {11, 7},   {9, 7},
      {9, 15},    {-20, 15}, {-20, 1}, {-12, 1}, {-12, -1}, {-20, -1}};
  std::vector<std::pair<int32_t, int32_t>> want;
  for (auto [x, y] : slots) want.emplace_back(100 + x, 200 + y);
  EXPECT_EQ(points_of(p), want);
  poly_free(p);
  // A quarter turn: (x, y) becomes (-y, x).
  pad_handle* q = loose(100, 400, CODE_SMD, ANGLE_90);
  p = pad_outline(q, 1, 0, 0, 1, 0);
  want.clear();
  for (auto [x, y] : slots) want.emplace_back(100 - y, 400 + x);
  EXPECT_EQ(points_of(p), want);
  poly_free(p);
  // Midpoints halve rounding down: -40 + 20 + 1 = -19 gives -10.
  set_code(8, PAD_GROUP_TOP, 40, 20, 30, 0, 0);
  p = pad_outline(loose(0, 600, 8, 0), 1, 0, 0, 1, 0);
  // The slot's edge lies one before the midpoint, at -11. Division that truncates towards zero
  // would make the midpoint -9 and put the edge at -10.
  EXPECT_EQ(points_of(p)[1], (std::pair<int32_t, int32_t>{-11, 585}));
  poly_free(p);
}

TEST_F(PadGeom, NearestTiesGoToTheFirstMet) {
  // The sweep visits x downwards, and y upwards within one x.
  via(-10, 0);
  via(10, 0);
  // Both vias are 10 away. The one at x = 10 is met first and an equal distance does not replace
  // it, so a change in the sweep's order changes this answer.
  pad_handle* h = pad_nearest(0, 0, 20, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->x, 10);
  pad_handle_free(h);
  via(0, 500);
  via(0, 520);
  h = pad_nearest(0, 510, 20, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->y, 500);
  // The search hands back a handle that the caller has to free, unlike those from loose.
  pad_handle_free(h);
  EXPECT_EQ(pad_nearest(0, 250, 20, 0), nullptr);
  // The radius bounds the centre distance: 10 is within 10.
  h = pad_nearest(0, 0, 10, 0);
  ASSERT_NE(h, nullptr);
  pad_handle_free(h);
  EXPECT_EQ(pad_nearest(0, 0, 9, 0), nullptr);
}

TEST_F(PadGeom, FindNearInsideTheBoxWithinTheCornerAndOutside) {
  via(0, 0);  // round: a point box grown by 20
  comp_pad(300, 0, CODE_SMD, 0, layer_bit(1));
  struct row {
    int32_t x, y;
    int layer;
    bool found;
  } rows[] = {
      {14, 14, 1, true},   // 392 <= 400
      {15, 15, 1, false},  // 450 > 400
      {0, 20, 0, true},    // layer 0: the extent
      {330, 10, 1, true},  // inside the SMD's box
      {339, 14, 1, true},  // near its right end
      {341, 0, 1, false},  // beyond it
      {290, 0, 2, false},  // the SMD has no copper on the bottom layer
  };
  for (const row& r : rows) {
    pad_handle* h = pad_find_near(r.x, r.y, 100, r.layer);
    EXPECT_EQ(h != nullptr, r.found) << r.x << "," << r.y << " layer " << r.layer;
    // Runs for the misses too, so this relies on pad_handle_free accepting null.
    pad_handle_free(h);
  }
}

TEST_F(PadGeom, FindNearOfATurnedPadOnLayerZeroTriesEveryGroup) {
  // Each group gets a different shape: a small square inside, a bar along x on top and a bar along
  // y at the bottom. A point 40 out along one bar therefore lies well outside the other two.
  set_code(9, PAD_GROUP_INNER, 5, 5, 10, 0, 0);
  set_code(9, PAD_GROUP_TOP, 50, 50, 20, 0, 0);
  set_code(9, PAD_GROUP_BOTTOM, 5, 5, 100, 0, 0);
  comp_pad(0, 0, 9, 1920);  // 30 degrees
  // (40, 0) turned by 30 degrees: on the top shape only.
  const int32_t tx = static_cast<int32_t>(std::lround(40 * std::cos(M_PI / 6)));
  const int32_t ty = static_cast<int32_t>(std::lround(40 * std::sin(M_PI / 6)));
  // (0, 40) turned: on the bottom shape only.
  const int32_t bx = static_cast<int32_t>(std::lround(-40 * std::sin(M_PI / 6)));
  const int32_t by = static_cast<int32_t>(std::lround(40 * std::cos(M_PI / 6)));
  struct row {
    int32_t x, y;
    int layer;
    bool found;
  } rows[] = {
      {tx, ty, 0, true}, {tx, ty, 1, true}, {tx, ty, 2, false}, {tx, ty, 3, false},
      {bx, by, 0, true}, {bx, by, 2, true}, {bx, by, 1, false},
  };
  for (const row& r : rows) {
    pad_handle* h = pad_find_near(r.x, r.y, 100, r.layer);
    EXPECT_EQ(h != nullptr, r.found) << r.x << "," << r.y << " layer " << r.layer;
    pad_handle_free(h);
  }
}

// ---- Rasterised reference ------------------------------------------------------------

struct ref_shape {
  double x1, x2, h;  // hole-enlarged half extents
  double r;          // corner radius
};

ref_shape reference(int group, int code) {
  const pad_shape& s = pad_shape_tab[group][code];
  // The tolerance is added only where there is a hole; without one, d is 0 and the extents stay
  // those of the shape.
  const double d = drill_tab->radius[code] ? drill_tab->radius[code] + drill_tolerance : 0;
  // The half height rounds up, so y = 15 gives 8. A hole pushes out only the sides it passes, and
  // the corner radius is then limited to the smallest of the enlarged sides.
  ref_shape out{std::max<double>(s.x1, d), std::max<double>(s.x2, d),
                std::max<double>(std::floor((s.y + 1) / 2.0), d), 0};
  out.r = std::clamp<double>(s.corner, 0, std::min({out.x1, out.x2, out.h}));
  return out;
}

// A point relative to the pad's centre in the pad's own frame.
void to_local(double dx, double dy, int32_t rot, double* lx, double* ly) {
  // Undoes the steps in reverse: the pad was turned and then mirrored, so the mirror comes off
  // first and the turn second. Angles are in 1/64 degree.
  if (rot < 0) dx = -dx;
  const double a = -std::abs(rot) / 64.0 * M_PI / 180.0;
  *lx = dx * std::cos(a) - dy * std::sin(a);
  *ly = dx * std::sin(a) + dy * std::cos(a);
}

// Signed distance to the rectangle's outline (negative inside).
double rect_sdist(const ref_shape& s, double lx, double ly) {
  const double ox = std::max(-s.x1 - lx, lx - s.x2), oy = std::max(-s.h - ly, ly - s.h);
  // Inside, both values are negative or zero and the larger belongs to the nearest side. Outside,
  // the negative one is dropped, so that only a point beyond a corner is measured diagonally.
  if (ox <= 0 && oy <= 0) return std::max(ox, oy);
  return std::hypot(std::max(ox, 0.0), std::max(oy, 0.0));
}

// Distance from the copper (rounded rectangle), 0 inside.
double copper_dist(const ref_shape& s, double lx, double ly) {
  // The rounded rectangle is an inner rectangle, r smaller on each side, grown by r. The distance
  // is thus taken to the inner one and reduced by r, and the max makes it exactly 0 on copper,
  // which the callers compare against.
  const double ix1 = -s.x1 + s.r, ix2 = s.x2 - s.r, iy = s.h - s.r;
  const double ox = std::max({ix1 - lx, lx - ix2, 0.0}), oy = std::max({-iy - ly, ly - iy, 0.0});
  return std::max(0.0, std::hypot(ox, oy) - s.r);
}

// Exact inverse of a quarter-turn rotation (with mirror) in integers.
void to_local_exact(int64_t dx, int64_t dy, int32_t rot, int64_t* lx, int64_t* ly) {
  // Only for multiples of ANGLE_90, since the division drops any remainder. A quarter turn takes
  // (x, y) to (-y, x), so its inverse is (dy, -dx); a full turn, as in -ANGLE_FULL, wraps to case
  // 0.
  if (rot < 0) dx = -dx;
  switch ((std::abs(rot) / ANGLE_90) % 4) {
    case 1:
      *lx = dy, *ly = -dx;
      break;
    case 2:
      *lx = -dx, *ly = -dy;
      break;
    case 3:
      *lx = -dy, *ly = dx;
      break;
    default:
      *lx = dx, *ly = dy;
  }
}

TEST_F(PadGeom, RandomPadsAgreeWithARasterisedReference) {
  num_layers = 4;
  // The fixed seed repeats the same cases from run to run, though the standard does not fix how
  // uniform_int_distribution maps them, so another library may draw other shapes.
  std::mt19937 rng(20240521);
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int layers[] = {1, 2, 3};
  for (int n = 0; n < 240; ++n) {
    // Codes repeat after 200 pads. That is fine because set_code and drill refill the entry before
    // it is used, and earlier pads are not asked about again.
    const int code = 10 + n % 200;
    for (int g = 0; g < PAD_GROUPS; ++g)
      set_code(code, g, uni(0, 150), uni(0, 150), uni(0, 300), uni(0, 120), uni(0, 30));
    drill(code, uni(0, 2) == 0 ? uni(1, 100) : 0);
    int32_t rot;
    // The angle kind and the layer both follow n % 3, so layers 1 and 2 get the multiples of 45
    // degrees and layer 3 the free angles.
    if (n % 3 == 2)
      rot = uni(-23039, 23039);
    else
      rot = uni(-8, 7) * ANGLE_45;  // every multiple of 45 degrees, mirrored or not
    const bool quarter = rot % ANGLE_90 == 0;
    const bool eighth = rot % ANGLE_45 == 0;
    // Quarter turns map whole units to whole units and must match exactly. Other angles round the
    // corners to the grid, hence the slack.
    const double tol = quarter ? 0 : (eighth ? 1.5 : 2.5);
    const int32_t cx = uni(-2000, 2000), cy = uni(-2000, 2000);
    pad_handle* h = loose(cx, cy, code, static_cast<int16_t>(rot));
    const int layer = layers[n % 3];
    const ref_shape s = reference(pad_layer_group(layer), code);

    gpoly* outline = pad_outline(h, layer, 0, 0, 0, 0);
    int32_t bx1, by1, bx2, by2, corner;
    pad_rect(h, layer, &bx1, &by1, &bx2, &by2, &corner, nullptr);
    int32_t inner_corner = -1, inner_clear = -1;
    gpoly* inner = pad_inner_outline(h, layer, &inner_corner, &inner_clear);
    int32_t ex1, ey1, ex2, ey2, ecorner, eclear;
    pad_extent(h, &ex1, &ey1, &ex2, &ey2, &ecorner, &eclear);
    const auto& e = pad_shape_tab[pad_layer_group(layer)][code];
    // The hole has to pass the pad on all four sides. If it passes only some, copper remains and
    // the usual checks apply.
    const bool degenerate =
        s.x1 > e.x1 && s.x2 > e.x2 && s.h > std::floor((e.y + 1) / 2.0);  // the hole beyond the pad

    // Extents stay within 150, so the farthest corner is about 212 from the centre and the grid
    // reaches well outside at any angle. Steps of 7 from -320 pass from -5 to 2, so the centre
    // itself is not sampled.
    const int reach = 320;
    for (int dy = -reach; dy <= reach; dy += 7) {
      for (int dx = -reach; dx <= reach; dx += 7) {
        const int32_t px = cx + dx, py = cy + dy;
        double lx, ly;
        to_local(dx, dy, rot, &lx, &ly);
        // The outline is the hole-enlarged rectangle.
        const double sd = rect_sdist(s, lx, ly);
        // Points nearer to the edge than the rounding are skipped. The 0.01 absorbs floating-point
        // error and, at quarter turns, leaves out points exactly on the outline.
        if (std::abs(sd) > tol + 0.01) {
          ASSERT_EQ(pnt_in_poly(px, py, outline) == 1, sd < 0)
              << "code " << code << " rot " << rot << " at " << dx << "," << dy;
        }
        // Copper lies within the extent box grown by its corner radius.
        if (!degenerate && copper_dist(s, lx, ly) == 0) {
          // The extent covers all layer groups, so copper of the one layer tested here has to fit
          // inside it, but the box may well be larger.
          const double gx = std::max({ex1 - px, px - ex2, 0});
          const double gy = std::max({ey1 - py, py - ey2, 0});
          ASSERT_LE(std::hypot(gx, gy), ecorner + tol + 0.01)
              << "extent: code " << code << " rot " << rot << " at " << dx << "," << dy << " layer "
              << layer << " groups " << [&] {
                   std::string t;
                   for (int g = 0; g < 3; ++g) {
                     const auto& q = pad_shape_tab[g][code];
                     t += std::to_string(q.x1) + "/" + std::to_string(q.x2) + "/" +
                          std::to_string(q.y) + "/" + std::to_string(q.corner) + " ";
                   }
                   return t + " drill " + std::to_string(drill_tab->radius[code]);
                 }();
        }
        // In quarter turns the inner box and corner radius are the copper,
        // exactly.
        if (quarter) {
          int64_t qx, qy;
          to_local_exact(dx, dy, rot, &qx, &qy);
          bool copper;
          if (degenerate) {
            copper = dx == 0 && dy == 0;
          } else {
            // Whole numbers throughout, so a point exactly on the rounded edge counts as copper
            // here and must do so in the product's test as well; there is no tolerance.
            const int64_t r = static_cast<int64_t>(s.r);
            const int64_t ox = std::max<int64_t>(
                {static_cast<int64_t>(-s.x1) + r - qx, qx - static_cast<int64_t>(s.x2) + r, 0});
            const int64_t oy = std::max<int64_t>(
                {static_cast<int64_t>(-s.h) + r - qy, qy - static_cast<int64_t>(s.h) + r, 0});
            copper = ox * ox + oy * oy <= r * r;
          }
          const bool in_box = px >= bx1 && px <= bx2 && py >= by1 && py <= by2;
          gbox* b = box_new(bx1, by1, bx2, by2);
          const bool on = in_box || pnt_box_dist2(px, py, b) <= int64_t{corner} * corner;
          box_free(b);
          ASSERT_EQ(on, copper) << "rect: code " << code << " rot " << rot << " at " << dx << ","
                                << dy;
        }
        // At every rotation the copper lies within pad_rect's box grown by
        // its corner radius.
        if (!degenerate && copper_dist(s, lx, ly) == 0) {
          gbox* b = box_new(bx1, by1, bx2, by2);
          const int64_t d2 =
              (px >= bx1 && px <= bx2 && py >= by1 && py <= by2) ? 0 : pnt_box_dist2(px, py, b);
          box_free(b);
          ASSERT_LE(std::sqrt(static_cast<double>(d2)), corner + tol + 0.01)
              << "rect box: code " << code << " rot " << rot << " at " << dx << "," << dy;
        }
        // Turned pads: the inner outline grown by its corner radius is the
        // copper (the rounding a unit smaller at most).
        if (inner) {
          const double cd = copper_dist(s, lx, ly);
          const double od = std::sqrt(static_cast<double>(pnt_poly_dist2(px, py, inner)));
          // One unit more than the usual slack, for the rounding of the inner radius. Points
          // between the two limits are not judged either way.
          if (cd > tol + 1.01) {
            ASSERT_GT(od, inner_corner)
                << "inner: code " << code << " rot " << rot << " at " << dx << "," << dy;
          }
          if (cd == 0) {
            ASSERT_LE(od, inner_corner + tol + 0.01)
                << "inner: code " << code << " rot " << rot << " at " << dx << "," << dy;
          }
        }
      }
    }
    if (quarter || degenerate) {
      // No inner outline is expected where pad_rect's box and radius already describe the copper,
      // or where the hole leaves none.
      EXPECT_EQ(inner, nullptr) << "code " << code << " rot " << rot;
    } else {
      ASSERT_NE(inner, nullptr) << "code " << code << " rot " << rot;
      EXPECT_LE(inner_corner, corner);
      EXPECT_EQ(inner_clear, pad_shape_tab[pad_layer_group(layer)][code].clearance);
    }
    if (inner) poly_free(inner);
    poly_free(outline);
  }
}

TEST_F(PadGeom, SweepWindowsAgreeWithBruteForce) {
  num_layers = 4;
  via_spans[0] = {0, 3};  // type 0 through, type 1 top to the first inner layer
  via_spans[1] = {0, 1};
  via_spans[2] = {LAYER_SPAN_END, LAYER_SPAN_END};
  std::mt19937 rng(7);
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  struct placed {
    int32_t x, y;
    bool via;
    uint32_t mask;
    int code;
    int type;
  };
  std::vector<placed> all;
  for (int i = 0; i < 600; ++i) {
    const int32_t x = uni(-800, 800), y = uni(-800, 800);
    // One pad per position makes x and y a complete sort key, so the order of the expected list is
    // unambiguous.
    if (pad_exists_at(x, y)) continue;
    if (i % 3 == 0) {
      // Type 2 meets the end entry of via_spans. The expectation also asks via_type_to_mask, so it
      // follows whatever that gives for such a type.
      const int type = uni(0, 2);
      via(x, y, CODE_VIA, type);
      all.push_back({x, y, true, pad_last.pad->mask, CODE_VIA, type});
    } else {
      const int code = i % 3 == 1 ? CODE_TH : CODE_SMD;
      // Any non-empty choice of the four layers. For CODE_TH the mask plays no part in the
      // expectation: those pads count on every layer.
      const uint32_t mask = static_cast<uint32_t>(uni(1, 15));
      comp_pad(x, y, code, 0, mask);
      all.push_back({x, y, false, mask, code, 0});
    }
  }
  // Static so that the callback can reach it without a capture; a capturing lambda would not
  // convert to a plain function pointer. It therefore has to be cleared before each query.
  static std::vector<std::pair<int32_t, int32_t>> seen;
  for (int q = 0; q < 60; ++q) {
    const int32_t x1 = uni(-900, 900), y1 = uni(-900, 900);
    // The second corner may lie below or left of the first, so the sweep must sort the window
    // itself, as the min and max do in the expectation.
    const int32_t x2 = x1 + uni(-200, 200), y2 = y1 + uni(-200, 200);
    const int32_t margin = uni(0, 50);
    const int layer = uni(0, 4);
    seen.clear();
    pad_sweep(
        x1, y1, x2, y2, 1, margin, layer,
        [](pad_handle* h, void*) {
          seen.emplace_back(h->x, h->y);
          return 0;
        },
        nullptr);
    std::vector<std::pair<int32_t, int32_t>> want;
    for (const placed& p : all) {
      // The window includes its edges: a pad exactly margin away is wanted.
      if (p.x < std::min(x1, x2) - margin || p.x > std::max(x1, x2) + margin) continue;
      if (p.y < std::min(y1, y2) - margin || p.y > std::max(y1, y2) + margin) continue;
      if (layer != 0) {
        const uint32_t bit = layer_bit(layer);
        const bool on = p.via ? (via_type_to_mask(p.type) & bit) != 0
                              : (p.code == CODE_TH || (p.mask & bit) != 0);
        if (!on) continue;
      }
      want.emplace_back(p.x, p.y);
    }
    // x descending, y ascending.
    std::sort(want.begin(), want.end(), [](auto a, auto b) {
      return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    EXPECT_EQ(seen, want) << "query " << q;
  }
}

}  // namespace
