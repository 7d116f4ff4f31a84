#include "libs/graph/dist.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "libs/graph/isect.h"
#include "libs/graph/trig.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"
#include "support/graph/graph_fixture.h"

namespace {

class Dist : public zt::GraphTest {};
using zt::B;
using zt::make_poly;
using zt::S;

// A segment's four coordinates drawn one after another, the last one first:
// the order the cases of these tests were made in. As arguments of one call
// the draws would come in the compiler's order, which is unspecified (GCC
// and clang differ), and so would the cases.
template <class Draw>
gseg drawn_seg(Draw draw) {
  const int32_t y2 = draw(), x2 = draw(), y1 = draw(), x1 = draw();
  return S(x1, y1, x2, y2);
}

// ---- Exact references ----

int orient(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
  __int128 v =
      static_cast<__int128>(bx - ax) * (cy - ay) - static_cast<__int128>(by - ay) * (cx - ax);
  return v > 0 ? 1 : v < 0 ? -1 : 0;
}

bool on_seg(const gseg& s, int64_t x, int64_t y) {
  return orient(s.x1, s.y1, s.x2, s.y2, x, y) == 0 && x >= s.x1 && x <= s.x2 && y >= s.ymin &&
         y <= s.ymax;
}

// Whether two segments share a point, exactly.
bool touches(const gseg& a, const gseg& b) {
  int o1 = orient(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1),
      o2 = orient(a.x1, a.y1, a.x2, a.y2, b.x2, b.y2);
  int o3 = orient(b.x1, b.y1, b.x2, b.y2, a.x1, a.y1),
      o4 = orient(b.x1, b.y1, b.x2, b.y2, a.x2, a.y2);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return on_seg(a, b.x1, b.y1) || on_seg(a, b.x2, b.y2) || on_seg(b, a.x1, a.y1) ||
         on_seg(b, a.x2, a.y2);
}

// Exact point-segment distance (long double for the final quotient only).
long double ref_pnt_seg(long double px, long double py, const gseg& s) {
  long double dx = s.dx, dy = s.dy;
  long double l2 = dx * dx + dy * dy;
  long double t = l2 > 0 ? ((px - s.x1) * dx + (py - s.y1) * dy) / l2 : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return std::hypot(px - (s.x1 + t * dx), py - (s.y1 + t * dy));
}

long double ref_seg_seg(const gseg& a, const gseg& b) {
  if (touches(a, b)) return 0;
  return std::min({ref_pnt_seg(a.x1, a.y1, b), ref_pnt_seg(a.x2, a.y2, b),
                   ref_pnt_seg(b.x1, b.y1, a), ref_pnt_seg(b.x2, b.y2, a)});
}

// Rounding of the nearest points to whole units moves each by at most
// half a unit diagonally.
constexpr double ROUNDING = 1.5;

// ---- The documented values ----

TEST_F(Dist, DocumentedValues) {
  gbox b10 = B(0, 0, 10, 10);
  EXPECT_EQ(pnt_box_dist2(5, 5, &b10), 25);
  EXPECT_EQ(pnt_box_dist2(13, 14, &b10), 25);
  gbox inner = B(2, 2, 5, 5), across = B(5, 5, 20, 20), wide = B(8, 2, 20, 5);
  EXPECT_EQ(box_box_dist2(&b10, &inner), 4);
  EXPECT_EQ(box_box_dist2(&inner, &b10), 4);
  EXPECT_EQ(box_box_dist2(&b10, &across), 0);
  gseg a = S(0, 0, 10, 0), b = S(5, 3, 20, 3);
  EXPECT_EQ(seg_seg_dist2(&a, &b), 9);
  garc* arc = arc_new(0, 0, 100, 0, ANGLE_90);
  EXPECT_EQ(pnt_arc_dist2(0, 0, arc), 10000);
  EXPECT_EQ(box_overlap_depth2(&b10, &wide), 4);
  gpoly* empty = poly_new(nullptr);
  EXPECT_EQ(pnt_poly_dist2(0, 0, empty), NO_DIST);
  EXPECT_EQ(seg_poly_dist2(&a, empty), NO_DIST);
  EXPECT_EQ(arc_poly_dist2(arc, empty), NO_DIST);
  EXPECT_EQ(box_poly_dist2(&b10, empty), NO_DIST);
  gpoly* tri = make_poly({{0, 0}, {10, 0}, {0, 10}});
  EXPECT_EQ(poly_poly_dist2(tri, empty), NO_DIST);
  EXPECT_EQ(poly_poly_dist2(empty, tri), NO_DIST);
  poly_free(tri);
  poly_free(empty);
  arc_free(arc);
}

TEST_F(Dist, SegSegAcrossKinds) {
  struct Case {
    const char* what;
    gseg a, b;
    int64_t d2;
  } cases[] = {
      {"H/H overlapping", S(0, 0, 10, 0), S(5, 3, 20, 3), 9},
      {"H/H apart", S(0, 0, 10, 0), S(13, 4, 20, 4), 25},
      {"H/H collinear apart", S(0, 0, 10, 0), S(12, 0, 20, 0), 4},
      {"H/H collinear overlapping", S(0, 0, 10, 0), S(5, 0, 20, 0), 0},
      {"V/V overlapping", S(0, 0, 0, 10), S(4, 5, 4, 20), 16},
      {"V/V apart", S(0, 0, 0, 10), S(3, 14, 3, 20), 25},
      {"H/V crossing", S(-5, 0, 5, 0), S(0, -5, 0, 5), 0},
      {"H/V T", S(-5, 0, 5, 0), S(0, 0, 0, 5), 0},
      {"H/V apart", S(0, 0, 10, 0), S(13, 4, 13, 20), 25},
      {"H/V beside", S(0, 0, 10, 0), S(5, 3, 5, 20), 9},
      {"V/H", S(0, 3, 0, 20), S(-10, 0, 10, 0), 9},
      {"H/D45 left", S(0, 0, 10, 0), S(-10, -3, -4, 3), 25},
      {"H/D45 crossing", S(0, 0, 10, 0), S(2, -3, 8, 3), 0},
      {"H/D135 right", S(0, 0, 10, 0), S(13, 4, 17, 0), 25},
      {"V/D45 above", S(0, 10, 0, 20), S(-5, 0, 5, 10), 13},
      {"V/D45 below", S(0, -20, 0, -10), S(-5, -5, 5, 5), 50},
      {"D45/D45 parallel overlapping", S(0, 0, 10, 10), S(0, 2, 10, 12), 2},
      {"D45/D45 parallel apart", S(0, 0, 10, 10), S(13, 14, 20, 21), 25},
      {"D45/D45 collinear", S(0, 0, 10, 10), S(5, 5, 20, 20), 0},
      {"D45/D135 crossing", S(0, 0, 10, 10), S(0, 10, 10, 0), 0},
      {"D45/D135 T", S(0, 0, 10, 10), S(5, 5, 9, 1), 0},
      {"D45/D135 apart", S(0, 0, 10, 10), S(13, 10, 16, 7), 9},
      {"ANY/ANY parallel overlapping", S(0, 0, 20, 10), S(0, 5, 20, 15), 20},
      {"ANY/ANY parallel apart", S(0, 0, 20, 10), S(30, 15, 50, 25), 125},
      {"ANY/ANY crossing", S(0, 0, 20, 10), S(0, 10, 20, 0), 0},
      {"ANY/H end to segment", S(0, 0, 20, 10), S(25, 0, 40, 0), 125},
      {"zero length to ANY", S(10, 0, 10, 0), S(0, 5, 20, 15), 80},
      {"two zero lengths", S(0, 0, 0, 0), S(3, 4, 3, 4), 25},
      // Parallel sloped pairs whose rounded foot lands on b's first end
      // while a lies before b (exactly 6.5 and 18; taking the rounded foot
      // at face value measured to b's far end: 169 and 90).
      {"parallel, foot rounded onto b's end", S(-20, -13, -16, 7), S(-22, -10, -20, 0), 9},
      {"parallel, foot rounded onto b's end (2)", S(45, -48, 46, -41), S(41, -46, 42, -39), 17},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(seg_seg_dist2(&c.a, &c.b), c.d2) << c.what;
    EXPECT_EQ(seg_seg_dist2(&c.b, &c.a), c.d2) << c.what << " (exchanged)";
  }
}

// Nearest points: the point handed out lies on b and the pair realises the
// squared distance.
TEST_F(Dist, SegSegNearestPointsLieOnTheSegments) {
  gseg a = S(0, 0, 10, 0), b = S(13, 4, 13, 20);
  int32_t x, y;
  EXPECT_EQ(seg_seg_nearest(&a, &b, &x, &y), 25);
  EXPECT_EQ(x, 13);
  EXPECT_EQ(y, 4);
  const dist_pair* last = dist_last_result();
  EXPECT_EQ(last->ax, 10);
  EXPECT_EQ(last->ay, 0);
  EXPECT_EQ(last->d2, 25);
  // Parallel sloped segments overlapping along their lines, a starting
  // before b: both points on their segments.
  gseg p = S(0, 0, 20, 10), q = S(6, 13, 26, 23);
  dist_pair r = seg_seg_pair(&p, &q);
  EXPECT_TRUE(r.bx >= q.x1 && r.bx <= q.x2 && r.by >= q.ymin && r.by <= q.ymax);
  EXPECT_TRUE(r.ax >= p.x1 && r.ax <= p.x2 && r.ay >= p.ymin && r.ay <= p.ymax);
  EXPECT_EQ(r.d2, pnt_dist2(r.ax, r.ay, r.bx, r.by));
  EXPECT_NEAR(std::sqrt(double(r.d2)), double(ref_seg_seg(p, q)), ROUNDING);
}

// Seeded random segments against the exact reference: within rounding,
// zero whenever they share a point, symmetric, and never above the exact
// distance by more than the rounding.
TEST_F(Dist, SegSegPropertiesAgainstReference) {
  std::mt19937 rng(12345);
  for (int range : {30, 1000, 27000}) {
    std::uniform_int_distribution<int> c(-range, range);
    std::uniform_int_distribution<int> kind(0, 4);
    auto pick = [&] {
      int x1 = c(rng), y1 = c(rng), len = c(rng);
      switch (kind(rng)) {  // every kind often, not only ANY
        case 0:
          return S(x1, y1, x1 + len, y1);
        case 1:
          return S(x1, y1, x1, y1 + len);
        case 2:
          return S(x1, y1, x1 + len, y1 + len);
        case 3:
          return S(x1, y1, x1 + len, y1 - len);
        default: {
          const int y2 = c(rng), x2 = c(rng);
          return S(x1, y1, x2, y2);
        }
      }
    };
    for (int i = 0; i < 30000; ++i) {
      gseg a = pick(), b = pick();
      int64_t d2 = seg_seg_dist2(&a, &b);
      ASSERT_EQ(d2, seg_seg_dist2(&b, &a)) << i;
      long double ref = ref_seg_seg(a, b);
      if (touches(a, b)) {
        ASSERT_EQ(d2, 0) << i;
      }
      if (d2 == 0) {
        ASSERT_LT(ref, 1.0L) << i;
      }
      ASSERT_NEAR(std::sqrt(static_cast<long double>(d2)), ref, ROUNDING) << i;
    }
  }
}

// Near the edge of the working area and along the router's scan lines.
TEST_F(Dist, FarSegmentsMatchExactReference) {
  gseg hscan = S(-2147483647, 300, 2147483647, 300);
  gseg vscan = S(-500, -2147483647, -500, 2147483647);
  gseg dscan = S(-2147483647, -2147483647, 2147483647, 2147483647);
  EXPECT_EQ(pnt_seg_dist2(27000, -27000, &hscan), 27300LL * 27300);
  EXPECT_EQ(pnt_seg_dist2(27000, -27000, &vscan), 27500LL * 27500);
  // (27000 - -27000)^2 / 2 exactly.
  EXPECT_EQ(pnt_seg_dist2(27000, -27000, &dscan), 54000LL * 54000 / 2);
  EXPECT_EQ(seg_seg_dist2(&hscan, &vscan), 0);
  EXPECT_EQ(seg_seg_dist2(&hscan, &dscan), 0);
  std::mt19937 rng(77);
  std::uniform_int_distribution<int> c(-27000, 27000);
  for (int i = 0; i < 20000; ++i) {
    gseg b = drawn_seg([&] { return c(rng); });
    // Against the horizontal and vertical scans the distance is exact.
    int64_t hy = b.ymin > 300 ? b.ymin - 300 : b.ymax < 300 ? 300 - b.ymax : 0;
    ASSERT_EQ(seg_seg_dist2(&hscan, &b), hy * hy) << i;
    ASSERT_EQ(seg_seg_dist2(&b, &hscan), hy * hy) << i;
    int64_t vx = b.x1 > -500 ? b.x1 + 500 : b.x2 < -500 ? -500 - b.x2 : 0;
    ASSERT_EQ(seg_seg_dist2(&vscan, &b), vx * vx) << i;
    // Against the diagonal one, within rounding of the exact value.
    long double ref = ref_seg_seg(dscan, b);
    ASSERT_NEAR(std::sqrt(static_cast<long double>(seg_seg_dist2(&dscan, &b))), ref, ROUNDING) << i;
    // Box distances with the scan lines.
    gbox box = B(b.x1, b.ymin, b.x2, b.ymax);
    ASSERT_NEAR(std::sqrt(static_cast<long double>(seg_box_dist2(&hscan, &box))),
                std::min({ref_seg_seg(hscan, S(box.x1, box.y1, box.x2, box.y1)),
                          ref_seg_seg(hscan, S(box.x1, box.y2, box.x2, box.y2)),
                          ref_seg_seg(hscan, S(box.x1, box.y1, box.x1, box.y2)),
                          ref_seg_seg(hscan, S(box.x2, box.y1, box.x2, box.y2))}),
                ROUNDING);
  }
  // Far sloped segments (ends anywhere in the 32-bit range) against short
  // ones inside the area and against each other.
  std::mt19937_64 r64(78);
  std::uniform_int_distribution<int64_t> far(-2147483647, 2147483647);
  for (int i = 0; i < 20000; ++i) {
    auto f = [&] { return static_cast<int32_t>(far(r64)); };
    gseg a = drawn_seg(f);
    gseg b = i % 2 ? drawn_seg([&] { return c(rng); }) : drawn_seg(f);
    long double ref = ref_seg_seg(a, b);
    int64_t d2 = seg_seg_dist2(&a, &b);
    ASSERT_EQ(d2, seg_seg_dist2(&b, &a)) << i;
    if (touches(a, b)) {
      ASSERT_EQ(d2, 0) << i;
    }
    if (d2 == INT64_MAX) continue;  // beyond the 64-bit square: saturated
    ASSERT_NEAR(std::sqrt(static_cast<long double>(d2)), ref, ROUNDING) << i;
  }
  // Nearly parallel far lines that cross beyond the 32-bit range: the
  // distance is taken at the nearer ends.
  gseg n1 = S(-2147483647, 0, 2147483647, 1000), n2 = S(-2147483647, 10, 2147483647, 1001);
  EXPECT_EQ(seg_seg_dist2(&n1, &n2), 1);

  // Corners of the working area: squares beyond 32 bits.
  gseg lo = S(-27000, -27000, -26000, -27000), hi = S(27000, 27000, 27000, 26000);
  EXPECT_EQ(seg_seg_dist2(&lo, &hi), 53000LL * 53000 + 53000LL * 53000);
  EXPECT_EQ(pnt_dist2(-27000, -27000, 27000, 27000), 2 * 54000LL * 54000);
  // Scan ends far apart: the square saturates rather than wrapping.
  gseg left = S(-2147483647, -2147483647, -2147483647, -2147483647);
  gseg right = S(2147483647, 2147483647, 2147483647, 2147483647);
  EXPECT_EQ(seg_seg_dist2(&left, &right), INT64_MAX);
}

// ---- Arcs ----

TEST_F(Dist, ArcNearestPointTakesTheNearerEnd) {
  garc* a = arc_new(0, 0, 100, 0, ANGLE_90);
  int32_t x = 0, y = -1000;  // straight below: the start (0 degrees) is nearer
  arc_nearest_pnt(&x, &y, a);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 0);
  x = -1000, y = 10;  // left: the end (90 degrees) is nearer
  arc_nearest_pnt(&x, &y, a);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 100);
  x = 500, y = 500;  // within the span: the circle's point in that direction
  arc_nearest_pnt(&x, &y, a);
  EXPECT_EQ(x, 71);
  EXPECT_EQ(y, 71);
  // An arc across 0 degrees (stored -3040..1960).
  arc_set(a, 0, 0, 100, 20000, 5000);
  int32_t sx, sy, ex, ey;
  arc_end_pnts(a, &sx, &sy, &ex, &ey);
  x = -1000, y = 0;  // 180 degrees: 132.5 from the start, 149.4 from the end
  arc_nearest_pnt(&x, &y, a);
  EXPECT_EQ(x, sx);
  EXPECT_EQ(y, sy);
  pnt_on_circle(0, 0, 1000, 9000, &x, &y);  // 140.6 degrees: the end is nearer
  arc_nearest_pnt(&x, &y, a);
  EXPECT_EQ(x, ex);
  EXPECT_EQ(y, ey);
  // Every end choice is the Euclidean nearer end.
  for (int ang = 0; ang < ANGLE_FULL; ang += 97) {
    int32_t px, py;
    pnt_on_circle(0, 0, 400, ang, &px, &py);
    if (arc_pnt_in_span(px, py, a)) continue;
    int64_t want = std::min(pnt_dist2(px, py, sx, sy), pnt_dist2(px, py, ex, ey));
    EXPECT_EQ(pnt_arc_dist2(px, py, a), want) << ang;
  }
  arc_free(a);
}

TEST_F(Dist, SegmentToArc) {
  garc* a = arc_new(0, 0, 100, 0, ANGLE_180);  // upper half
  int32_t x1, y1, x2, y2;
  gseg above = S(-50, 150, 50, 150);
  EXPECT_EQ(seg_arc_dist2(&above, a), 2500);
  EXPECT_EQ(seg_arc_nearest(&above, a, &x1, &y1, &x2, &y2), 1);
  EXPECT_EQ(x1, 0);  // the arc's point first
  EXPECT_EQ(y1, 100);
  EXPECT_EQ(x2, 0);
  EXPECT_EQ(y2, 150);
  EXPECT_EQ(arc_seg_nearest(a, &above, &x1, &y1, &x2, &y2), 1);
  EXPECT_EQ(x1, 0);  // the segment's point first
  EXPECT_EQ(y1, 150);
  gseg inside = S(-30, 50, 30, 50);  // the ends are nearest (at 58.3 from the centre)
  EXPECT_NEAR(std::sqrt(double(seg_arc_dist2(&inside, a))), 100 - std::hypot(30.0, 50.0), 1.0);
  gseg crossing = S(-200, 50, 200, 50);
  EXPECT_EQ(seg_arc_dist2(&crossing, a), 0);
  EXPECT_EQ(seg_arc_nearest(&crossing, a, &x1, &y1, &x2, &y2), 2);
  EXPECT_EQ(y1, 50);
  EXPECT_EQ(y2, 50);
  EXPECT_EQ(x1, -x2);
  gseg below = S(-50, -20, 50, -20);  // the arc's ends are nearest
  EXPECT_EQ(seg_arc_dist2(&below, a), 50 * 50 + 20 * 20);
  gseg touching = S(100, -50, 100, 0);
  EXPECT_EQ(seg_arc_dist2(&touching, a), 0);
  arc_free(a);
}

TEST_F(Dist, ArcToArc) {
  garc* a = arc_new(0, 0, 100, 0, ANGLE_180);
  garc* b = arc_new(0, 0, 60, 0, ANGLE_90);  // concentric
  EXPECT_EQ(arc_arc_dist2(a, b), 1600);
  arc_set(b, 500, 0, 100, ANGLE_90, ANGLE_180);  // facing each other, far apart
  EXPECT_EQ(arc_arc_dist2(a, b), 300 * 300);
  int32_t x1, y1, x2, y2;
  EXPECT_EQ(arc_arc_nearest(a, b, &x1, &y1, &x2, &y2), 1);
  EXPECT_EQ(x1, 400);  // b's point first
  EXPECT_EQ(y1, 0);
  EXPECT_EQ(x2, 100);
  arc_set(b, 100, 0, 100, 0, ANGLE_FULL);  // crossing twice? only the upper half of a
  EXPECT_EQ(arc_arc_dist2(a, b), 0);
  arc_set(a, 0, 0, 100, 0, ANGLE_FULL);
  EXPECT_EQ(arc_arc_nearest(a, b, &x1, &y1, &x2, &y2), 2);
  EXPECT_EQ(x1, 50);
  EXPECT_EQ(x2, 50);
  EXPECT_EQ(y1, -y2);
  arc_free(a);
  arc_free(b);
}

// Dense sampling in double: the computed distance is never above the nearest
// sampled pair by more than the rounding, and not far below it.
TEST_F(Dist, ArcDistancesAgainstSampling) {
  std::mt19937 rng(99);
  std::uniform_int_distribution<int> c(-5000, 5000), rr(50, 3000), ang(0, ANGLE_FULL - 1),
      sw(-ANGLE_FULL, ANGLE_FULL);
  const int N = 360;
  auto arc_samples = [&](const garc* a) {
    std::vector<std::pair<double, double>> v;
    for (int i = 0; i <= N; ++i) {
      double t = (a->start + (a->end - a->start) * double(i) / N) / 64.0 * M_PI / 180.0;
      v.emplace_back(a->cx + a->r * std::cos(t), a->cy + a->r * std::sin(t));
    }
    return v;
  };
  for (int i = 0; i < 600; ++i) {
    // Drawn one after another, the last argument first (see drawn_seg).
    auto drawn_arc = [&] {
      const int sweep = sw(rng), start = ang(rng), r = rr(rng), cy = c(rng), cx = c(rng);
      return arc_new(cx, cy, r, start, sweep);
    };
    garc* a = drawn_arc();
    garc* b = drawn_arc();
    gseg s = drawn_seg([&] { return c(rng); });
    auto sa = arc_samples(a), sb = arc_samples(b);
    double step_a = a->r * (a->end - a->start) / 64.0 * M_PI / 180.0 / N;
    double step_b = b->r * (b->end - b->start) / 64.0 * M_PI / 180.0 / N;
    double seg_min = 1e300;
    for (auto [x, y] : sa) seg_min = std::min(seg_min, double(ref_pnt_seg(x, y, s)));
    double got = std::sqrt(double(seg_arc_dist2(&s, a)));
    ASSERT_LE(got, seg_min + ROUNDING + 1.0) << i;
    ASSERT_GE(got, seg_min - step_a - ROUNDING - 1.0) << i;
    double arc_min = 1e300;
    for (auto [x, y] : sa)
      for (auto [u, v] : sb) arc_min = std::min(arc_min, std::hypot(x - u, y - v));
    got = std::sqrt(double(arc_arc_dist2(a, b)));
    ASSERT_LE(got, arc_min + ROUNDING + 1.0) << i;
    ASSERT_GE(got, arc_min - step_a - step_b - ROUNDING - 1.0) << i;
    ASSERT_EQ(arc_arc_dist2(a, b), arc_arc_dist2(b, a)) << i;
    arc_free(a);
    arc_free(b);
  }
}

// ---- Boxes and polygons ----

TEST_F(Dist, BoxDistances) {
  gbox a = B(0, 0, 10, 10);
  struct Case {
    gbox b;
    int64_t d2;
  } cases[] = {
      {B(13, 2, 20, 5), 9},      // right
      {B(-20, 2, -14, 5), 196},  // left
      {B(2, 15, 5, 30), 25},     // above
      {B(2, -30, 5, -11), 121},  // below
      {B(13, 14, 20, 20), 25},   // diagonal: corner to corner
      {B(10, 10, 20, 20), 0},    // touching corner
      {B(3, 3, 3, 3), 9},        // a point inside: the gap to the outline
      {B(13, 14, 13, 14), 25},   // a point outside
      {B(0, 0, 10, 10), 0},      // the same box
  };
  for (const auto& c : cases) {
    EXPECT_EQ(box_box_dist2(&a, &c.b), c.d2) << c.b.x1 << "," << c.b.y1;
    EXPECT_EQ(box_box_dist2(&c.b, &a), c.d2) << c.b.x1 << "," << c.b.y1;
  }
  gbox p = B(1, 1, 1, 1), q = B(4, 5, 4, 5);
  EXPECT_EQ(box_box_dist2(&p, &q), 25);
  gbox inner = B(1, 2, 7, 9);
  EXPECT_EQ(box_inner_gap2(&inner, &a), 1);
  gbox apart = B(20, 20, 30, 30);
  EXPECT_EQ(box_overlap_depth2(&a, &apart), 0);
  gbox over = B(5, -5, 30, 30);
  EXPECT_EQ(box_overlap_depth2(&a, &over), 25);
}

TEST_F(Dist, SegmentToBoxOutline) {
  gbox box = B(0, 0, 10, 10);
  struct Case {
    gseg s;
    int64_t d2;
  } cases[] = {
      {S(13, 0, 13, 10), 9}, {S(-4, 5, -2, 8), 4},   {S(2, 13, 8, 20), 9},
      {S(2, -3, 8, -5), 9},  {S(3, 4, 6, 6), 9},  // inside: to the nearest edge
      {S(-5, 5, 5, 5), 0},   {S(12, 12, 20, 20), 8}, {S(-5, 16, 16, -5), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(seg_box_dist2(&c.s, &box), c.d2) << c.s.x1 << "," << c.s.y1;
  gbox pt = B(3, 4, 3, 4);
  gseg s = S(0, 0, 10, 0);
  EXPECT_EQ(seg_box_dist2(&s, &pt), 16);
}

TEST_F(Dist, ArcToBoxOutline) {
  garc* a = arc_new(0, 0, 100, 0, ANGLE_90);  // first quadrant
  gbox around = B(-20, -30, 140, 110);
  EXPECT_EQ(arc_box_dist2(a, &around), 100);  // gap of the arc's box
  gbox across = B(50, -50, 60, 200);          // crossed by the arc between its corners
  EXPECT_EQ(arc_box_dist2(a, &across), 0);
  gbox corner = B(80, 80, 300, 300);  // overlapping boxes, the arc outside
  EXPECT_NEAR(std::sqrt(double(arc_box_dist2(a, &corner))), std::hypot(80.0, 80.0) - 100, 1.0);
  gbox right = B(150, -10, 200, 10);
  EXPECT_EQ(arc_box_dist2(a, &right), 2500);
  gbox left = B(-300, 0, -50, 50);  // the arc's end (0, 100) to the corner (-50, 50)
  EXPECT_EQ(arc_box_dist2(a, &left), 5000);
  gbox top = B(-10, 130, 10, 140);
  EXPECT_EQ(arc_box_dist2(a, &top), 900);
  gbox bottom = B(90, -50, 110, -40);
  EXPECT_EQ(arc_box_dist2(a, &bottom), 1600);
  gbox pt = B(0, 0, 0, 0);
  EXPECT_EQ(arc_box_dist2(a, &pt), 10000);
  arc_free(a);
}

TEST_F(Dist, PolygonDistances) {
  gpoly* sq = make_poly({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  EXPECT_EQ(pnt_poly_dist2(50, 50, sq), 0);
  EXPECT_EQ(pnt_poly_dist2(100, 50, sq), 0);
  EXPECT_EQ(pnt_poly_dist2(103, 104, sq), 25);
  gseg in = S(10, 10, 20, 20), out = S(110, 0, 120, 50), cross = S(-10, 50, 50, 50);
  EXPECT_EQ(seg_poly_dist2(&in, sq), 0);
  EXPECT_EQ(seg_poly_dist2(&out, sq), 100);
  EXPECT_EQ(seg_poly_dist2(&cross, sq), 0);
  garc* a = arc_new(200, 50, 50, ANGLE_90, ANGLE_180);  // left half, nearest at (150, 50)
  EXPECT_EQ(arc_poly_dist2(a, sq), 2500);
  arc_set(a, 50, 50, 20, 0, ANGLE_FULL);  // inside
  EXPECT_EQ(arc_poly_dist2(a, sq), 0);
  arc_set(a, 50, 50, 500, 0, ANGLE_90);  // around, no end inside
  EXPECT_NEAR(std::sqrt(double(arc_poly_dist2(a, sq))), 500 - std::hypot(50.0, 50.0), 1.0);
  gbox box = B(130, 20, 150, 40);
  EXPECT_EQ(box_poly_dist2(&box, sq), 900);
  gbox over = B(90, 20, 150, 40);
  EXPECT_EQ(box_poly_dist2(&over, sq), 0);

  gpoly* nested = make_poly({{20, 20}, {30, 20}, {30, 30}});
  EXPECT_EQ(poly_poly_dist2(sq, nested), 0);
  EXPECT_EQ(poly_poly_dist2(nested, sq), 0);
  gpoly* apart = make_poly({{130, 0}, {200, 0}, {200, 100}});
  EXPECT_EQ(poly_poly_dist2(sq, apart), 900);
  EXPECT_EQ(poly_poly_dist2(apart, sq), 900);
  // A polygon whose one edge reaches into p: p's edges miss q, q's edge overlaps.
  gpoly* reach = make_poly({{50, 50}, {300, 40}, {300, 60}});
  EXPECT_EQ(poly_poly_dist2(sq, reach), 0);
  EXPECT_EQ(poly_poly_dist2(reach, sq), 0);
  poly_free(nested);
  poly_free(apart);
  poly_free(reach);
  poly_free(sq);
  arc_free(a);
}

// Polygon distances are the least over their edges, zero when they overlap.
TEST_F(Dist, PolygonPropertiesAgainstReference) {
  std::mt19937 rng(31);
  std::uniform_int_distribution<int> c(-27000, 27000), nv(3, 12), rad(100, 6000);
  auto random_poly = [&](std::vector<gseg>* edges) {
    gpnt* head = nullptr;
    int n = nv(rng), cx = c(rng), cy = c(rng);
    std::vector<std::pair<int, int>> pts;
    for (int i = 0; i < n; ++i) {
      double a = i * 2 * M_PI / n;
      int r = rad(rng);
      pts.emplace_back(cx + int(r * std::cos(a)), cy + int(r * std::sin(a)));
      pnt_append(&head, pts.back().first, pts.back().second);
    }
    for (size_t i = 0; i < pts.size(); ++i) {
      auto [x1, y1] = pts[i];
      auto [x2, y2] = pts[(i + 1) % pts.size()];
      edges->push_back(S(x1, y1, x2, y2));
    }
    gpoly* p = poly_new(head);
    pnt_free_list(&head);
    return p;
  };
  for (int i = 0; i < 400; ++i) {
    std::vector<gseg> ep, eq;
    gpoly* p = random_poly(&ep);
    gpoly* q = random_poly(&eq);
    long double ref = 1e300;
    for (auto& a : ep)
      for (auto& b : eq) ref = std::min(ref, ref_seg_seg(a, b));
    int64_t d2 = poly_poly_dist2(p, q);
    ASSERT_EQ(d2 == 0, d2 == poly_poly_dist2(q, p) && d2 == 0) << i;
    bool inside = pnt_in_poly(p->pnts->x, p->pnts->y, q) || pnt_in_poly(q->pnts->x, q->pnts->y, p);
    if (ref == 0 || inside) {
      ASSERT_EQ(d2, 0) << i;
    } else {
      ASSERT_NEAR(std::sqrt(static_cast<long double>(d2)), ref, ROUNDING) << i;
    }
    gseg s = drawn_seg([&] { return c(rng); });
    long double sref = 1e300;
    for (auto& b : eq) sref = std::min(sref, ref_seg_seg(s, b));
    int64_t sd2 = seg_poly_dist2(&s, q);
    if (sref == 0 || pnt_in_poly(s.x1, s.y1, q)) {
      ASSERT_EQ(sd2, 0) << i;
    } else {
      ASSERT_NEAR(std::sqrt(static_cast<long double>(sd2)), sref, ROUNDING) << i;
    }
    poly_free(p);
    poly_free(q);
  }
}

}  // namespace
