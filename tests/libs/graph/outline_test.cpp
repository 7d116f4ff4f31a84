#include "libs/graph/outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "libs/graph/isect.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"
#include "support/graph/graph_fixture.h"

namespace {

class Outline : public zt::GraphTest {};

using Pts = std::vector<std::pair<int, int>>;

Pts points_of(const gpoly* p) {
  Pts v;
  for (const gpnt* q = p->pnts; q; q = q->next) v.push_back({q->x, q->y});
  return v;
}

Pts array_pts(const int32_t* a, int32_t n) {
  Pts v;
  for (int32_t i = 0; i < n; ++i) v.push_back({a[2 * i], a[2 * i + 1]});
  return v;
}

TEST_F(Outline, StepAngleFollowsTheRadius) {
  const std::pair<int, int> table[] = {{0, ANGLE_90}, {8, ANGLE_90}, {9, 5696},
                                       {100, 1728},   {459, 768},    {1200, 768}};
  for (auto [r, step] : table) EXPECT_EQ(arc_step_angle(r), step) << "radius " << r;
}

TEST_F(Outline, QuarterCircleWorkedExample) {
  garc* arc = arc_new(0, 0, 1000, 0, ANGLE_90);
  int32_t *outer = nullptr, *inner = nullptr, count = 0;
  ASSERT_EQ(arc_to_polyline(arc, 0, 2, &outer, &inner, &count), 1);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(array_pts(outer, count), (Pts{{1000, 1}, {1000, 416}, {416, 1000}, {1, 1000}}));
  // The inner polyline runs from the end angle back to the start, inside the
  // arc (radius 998, ends at the chord radius less 4).
  const Pts in = array_pts(inner, count);
  // A coordinate of 0 is moved one unit "towards the centre" like any
  // other whose rounding went outward.
  EXPECT_EQ(in.front().first, -1);
  EXPECT_LT(in.front().second, 1000 - 2);
  EXPECT_EQ(in.back().second, -1);
  EXPECT_LT(in.back().first, 1000 - 2);
  for (auto [x, y] : in) EXPECT_LT(std::hypot(x, y), 998.5);
  mem_free(outer);
  mem_free(inner);
  arc_free(arc);
}

TEST_F(Outline, ZeroSpanGivesNoArrays) {
  garc* arc = arc_new(0, 0, 500, 0, ANGLE_45);
  arc->end = arc->start;
  int32_t* outer = reinterpret_cast<int32_t*>(1);
  int32_t count = 7;
  const int64_t before = mem_used();
  EXPECT_EQ(arc_to_polyline(arc, 10, 0, &outer, nullptr, &count), 0);
  EXPECT_EQ(outer, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(mem_used(), before);
  arc_free(arc);
}

// The count equals the points placed for every step, odd ones included, and
// a step too large for a chord (one segment over a full turn) is limited to a
// quarter turn instead of dividing by a cosine of 0 or below.
TEST_F(Outline, CountMatchesThePointsForAnyStep) {
  struct Case {
    int span, segments;
  } cases[] = {{ANGLE_90, 3},   {5761, 2},       {3, 1},         {1, 1}, {ANGLE_FULL, 7},
               {ANGLE_FULL, 1}, {ANGLE_FULL, 2}, {ANGLE_180, 1}, {7, 3}, {ANGLE_270, 0}};
  for (const Case& c : cases) {
    garc* arc = arc_new(100, -50, 700, 1000, c.span);
    const int span = arc->end - arc->start;
    int s = c.segments ? span / c.segments : arc_step_angle(700);
    if (s <= 0) s = span;
    s = std::min(s, ANGLE_90);
    const int h = (s + 1) / 2;
    int expect = 2;
    for (int a = h; a < span; a += s) ++expect;
    int32_t *outer = nullptr, *inner = nullptr, count = 0;
    const int64_t before = mem_used();
    ASSERT_EQ(arc_to_polyline(arc, 20, c.segments, &outer, &inner, &count), 1);
    EXPECT_EQ(count, expect) << "span " << c.span << " segments " << c.segments;
    EXPECT_EQ(mem_used() - before, 2 * (static_cast<int64_t>(count) * 8 + 12));
    // Every outer point lies within the bounding square and outside the
    // outer edge less a unit; every inner point inside the inner edge.
    for (auto [x, y] : array_pts(outer, count)) {
      EXPECT_LE(std::abs(x - 100), 720);
      EXPECT_LE(std::abs(y + 50), 720);
      EXPECT_GE(std::hypot(x - 100, y + 50), 719.0);
    }
    for (auto [x, y] : array_pts(inner, count)) EXPECT_LE(std::hypot(x - 100, y + 50), 680.0);
    mem_free(outer);
    mem_free(inner);
    arc_free(arc);
  }
}

TEST_F(Outline, CircleVertexCountAndWideArcAsCircle) {
  gpoly* c120 = circ_outline_poly(0, 0, 120);
  gpoly* c121 = circ_outline_poly(0, 0, 121);
  EXPECT_EQ(list_count(c120->pnts), 8);
  EXPECT_EQ(list_count(c121->pnts), 16);
  poly_free(c120);
  poly_free(c121);

  // Ends 2w apart or closer: the circle of radius r + w.
  garc* arc = arc_new(500, 500, 300, 0, 22000);
  int32_t xs, ys, xe, ye;
  arc_end_pnts(arc, &xs, &ys, &xe, &ye);
  const int w = static_cast<int>(std::ceil(std::hypot(xe - xs, ye - ys) / 2));
  gpoly* p = arc_outline_poly(arc, w);
  gpoly* c = circ_outline_poly(500, 500, 300 + w);
  EXPECT_EQ(points_of(p), points_of(c));
  poly_free(p);
  poly_free(c);
  arc_free(arc);

  // A box with no rounding keeps its corners.
  gbox* b = box_new(-10, -20, 30, 40);
  gpoly* bp = box_outline_poly(b, 0);
  EXPECT_EQ(points_of(bp), (Pts{{30, 40}, {-10, 40}, {-10, -20}, {30, -20}}));
  poly_free(bp);
  box_free(b);
}

TEST_F(Outline, ClampPicksTheNearestEdgeInOrder) {
  gbox* b = box_new(0, 0, 100, 100);
  const struct {
    int x, y, ex, ey;
  } cases[] = {{105, 50, 100, 50},   {50, -3, 50, 0},    {-5, -5, 0, 0},
               {120, 130, 100, 100}, {40, 101, 40, 100}, {-1, 60, 0, 60}};
  for (const auto& c : cases) {
    int32_t x = c.x, y = c.y;
    box_clamp_pnt(&x, &y, b);
    EXPECT_EQ(x, c.ex);
    EXPECT_EQ(y, c.ey);
  }
  box_free(b);
}

// Coverage: every lattice point of the true shape lies inside or on its
// outline polygon, up to rounding on sides that the bounding-square clamp
// puts exactly on the true edge (45-degree sides of track caps): no point
// deeper than one unit inside the true shape may be missed. This is what the
// copper pour relies on for clearance.
TEST_F(Outline, OutlinesCoverTheTrueShape) {
  std::mt19937 rng(12345);
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  double worst = -1e9;
  // depth(x, y): how far the point lies inside the true shape (negative
  // outside).
  auto check = [&](gpoly* poly, auto depth, int x1, int y1, int x2, int y2, const char* what) {
    for (int k = 0; k < 400; ++k) {
      const int x = uni(x1, x2), y = uni(y1, y2);
      const double d = depth(x, y);
      if (d < 0 || pnt_in_poly(x, y, poly)) continue;
      worst = std::max(worst, d);
      EXPECT_LT(d, 1.0) << what << " misses (" << x << ", " << y << ")";
    }
  };
  for (int iter = 0; iter < 150; ++iter) {
    // Wide segment with round ends.
    {
      const int x1 = uni(-3000, 3000), y1 = uni(-3000, 3000);
      const int x2 = x1 + uni(-800, 800), y2 = y1 + uni(-800, 800);
      const int w = uni(1, 150);
      gseg* s = seg_new(x1, y1, x2, y2);
      gpoly* p = seg_outline_poly(s, w);
      auto depth = [&](int x, int y) {
        const double dx = x2 - x1, dy = y2 - y1;
        const double l2 = dx * dx + dy * dy;
        double t = l2 > 0 ? ((x - x1) * dx + (y - y1) * dy) / l2 : 0;
        t = std::clamp(t, 0.0, 1.0);
        return w - std::hypot(x - (x1 + t * dx), y - (y1 + t * dy));
      };
      check(p, depth, std::min(x1, x2) - w, std::min(y1, y2) - w, std::max(x1, x2) + w,
            std::max(y1, y2) + w, "segment");
      poly_free(p);
      seg_free(s);
    }
    // Circle.
    {
      const int cx = uni(-3000, 3000), cy = uni(-3000, 3000), r = uni(1, 1500);
      gpoly* p = circ_outline_poly(cx, cy, r);
      auto depth = [&](int x, int y) { return r - std::hypot(x - cx, y - cy); };
      check(p, depth, cx - r, cy - r, cx + r, cy + r, "circle");
      poly_free(p);
    }
    // Box with rounded corners.
    {
      const int x1 = uni(-3000, 3000), y1 = uni(-3000, 3000);
      const int x2 = x1 + uni(0, 500), y2 = y1 + uni(0, 500), r = uni(0, 200);
      gbox* b = box_new(x1, y1, x2, y2);
      gpoly* p = box_outline_poly(b, r);
      auto depth = [&](int x, int y) {
        const double dx = std::max({x1 - x, 0, x - x2}), dy = std::max({y1 - y, 0, y - y2});
        return r - std::hypot(dx, dy);
      };
      check(p, depth, x1 - r, y1 - r, x2 + r, y2 + r, "box");
      poly_free(p);
      box_free(b);
    }
    // Wide arc with round ends.
    {
      const int cx = uni(-2000, 2000), cy = uni(-2000, 2000), r = uni(20, 2500);
      const int w = uni(1, std::min(r, 200));
      // The sweep drawn before the start: the order the cases were made in
      // (as arguments of one call the order would be the compiler's).
      const int sweep = uni(200, 22800);
      const int start = uni(-ANGLE_FULL, ANGLE_FULL);
      garc* a = arc_new(cx, cy, r, start, sweep);
      int32_t xs, ys, xe, ye;
      arc_end_pnts(a, &xs, &ys, &xe, &ye);
      gpoly* p = arc_outline_poly(a, w);
      const double a0 = a->start * M_PI / ANGLE_180, a1 = a->end * M_PI / ANGLE_180;
      auto depth = [&](int x, int y) {
        double ang = std::atan2(y - cy, x - cx);
        while (ang < a0) ang += 2 * M_PI;
        while (ang > a0 + 2 * M_PI) ang -= 2 * M_PI;
        double d = std::max(w - std::hypot(x - xs, y - ys), w - std::hypot(x - xe, y - ye));
        if (ang <= a1) d = std::max(d, w - std::abs(std::hypot(x - cx, y - cy) - r));
        return d;
      };
      check(p, depth, cx - r - w, cy - r - w, cx + r + w, cy + r + w, "arc");
      poly_free(p);
      arc_free(a);
    }
  }
  std::printf("deepest missed point: %.3f\n", worst);
}

}  // namespace
