#include "libs/graph/isect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "libs/graph/dist.h"
#include "libs/graph/trig.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"
#include "support/graph/graph_fixture.h"

namespace {

using i128 = __int128;

class Isect : public zt::GraphTest {};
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

// Rounded to nearest, halves up: floor((2n + d) / 2d) for d > 0.
i128 ref_round(i128 n, i128 d) {
  if (d < 0) {
    n = -n;
    d = -d;
  }
  i128 num = 2 * n + d, den = 2 * d;
  i128 q = num / den;
  if (num % den != 0 && num < 0) --q;
  return q;
}

// The crossing of the lines through (p1, p2) and (p3, p4) from the
// end points (an independent form of the same exact arithmetic).
bool ref_cross(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t x3, int64_t y3, int64_t x4,
               int64_t y4, i128* x, i128* y) {
  i128 den = static_cast<i128>(x1 - x2) * (y3 - y4) - static_cast<i128>(y1 - y2) * (x3 - x4);
  if (den == 0) return false;
  i128 a = static_cast<i128>(x1) * y2 - static_cast<i128>(y1) * x2;
  i128 b = static_cast<i128>(x3) * y4 - static_cast<i128>(y3) * x4;
  *x = ref_round(a * (x3 - x4) - (x1 - x2) * b, den);
  *y = ref_round(a * (y3 - y4) - (y1 - y2) * b, den);
  return true;
}

TEST_F(Isect, SegIntersectTable) {
  struct Case {
    const char* what;
    gseg a, b;
    int check, result, x, y;
  } cases[] = {
      {"X through (5, 5)", S(0, 0, 10, 10), S(0, 10, 10, 0), 1, 1, 5, 5},
      {"collinear horizontals", S(0, 0, 10, 0), S(5, 0, 20, 0), 1, 0, 0, 0},
      {"collinear verticals", S(0, 0, 0, 10), S(0, 5, 0, 20), 0, 0, 0, 0},
      {"parallel diagonals", S(0, 0, 10, 10), S(0, 1, 10, 11), 0, 0, 0, 0},
      {"parallel sloped", S(0, 0, 10, 3), S(0, 5, 20, 11), 0, 0, 0, 0},
      {"shared end, opposite sides", S(0, 0, 10, 10), S(10, 10, 20, 0), 1, 1, 10, 10},
      {"rounded point beside both lines", S(1, 3, 5, 4), S(3, 8, 6, 3), 1, 0, 5, 4},
      {"the same without check", S(1, 3, 5, 4), S(3, 8, 6, 3), 0, 1, 5, 4},
      {"T junction", S(0, 0, 10, 0), S(5, 0, 5, 10), 1, 1, 5, 0},
      {"T on a sloped line", S(0, 0, 10, 10), S(5, 5, 9, 1), 1, 1, 5, 5},
      {"lines cross beyond the segments", S(0, 0, 10, 0), S(20, -5, 20, 5), 1, 0, 0, 0},
      {"the same without check", S(0, 0, 10, 0), S(20, -5, 20, 5), 0, 1, 20, 0},
      {"horizontal and sloped", S(-10, 3, 10, 3), S(0, 0, 4, 6), 1, 1, 2, 3},
      {"vertical and sloped", S(2, -10, 2, 10), S(0, 0, 4, 6), 1, 1, 2, 3},
      {"sloped and horizontal", S(0, 0, 4, 6), S(-10, 3, 10, 3), 1, 1, 2, 3},
      {"half rounds up", S(0, 0, 2, 1), S(1, -5, 1, 5), 0, 1, 1, 1},
      {"negative half rounds up", S(0, 0, 2, -1), S(1, -5, 1, 5), 0, 1, 1, 0},
      {"near the area edge", S(-27000, -27000, 27000, 26999), S(-27000, 26999, 27000, -27000), 1, 1,
       0, 0},
  };
  for (const auto& c : cases) {
    int32_t x = 0, y = 0;
    int r = seg_intersect(&c.a, &c.b, &x, &y, c.check);
    EXPECT_EQ(r, c.result) << c.what;
    if (c.result) {
      EXPECT_EQ(x, c.x) << c.what;
      EXPECT_EQ(y, c.y) << c.what;
    }
  }
}

// Long segments (up to the router's +-2147483647 scan lines) against the
// exact reference: the same point, or no point when it leaves 32 bits.
TEST_F(Isect, SegIntersectFarEndsMatchExactReference) {
  std::mt19937_64 rng(5);
  std::uniform_int_distribution<int64_t> far(-2147483647, 2147483647);
  std::uniform_int_distribution<int64_t> near_area(-27000, 27000);
  int compared = 0;
  for (int i = 0; i < 40000; ++i) {
    bool big = i % 2 == 0;
    auto pick = [&] { return static_cast<int32_t>(big ? far(rng) : near_area(rng)); };
    int32_t x1 = pick(), y1 = pick(), x2 = pick(), y2 = pick();
    // The second segment is short and inside the area, as a scan meets objects.
    int32_t x3 = static_cast<int32_t>(near_area(rng)), y3 = static_cast<int32_t>(near_area(rng));
    int32_t x4 = static_cast<int32_t>(near_area(rng)), y4 = static_cast<int32_t>(near_area(rng));
    gseg a = S(x1, y1, x2, y2), b = S(x3, y3, x4, y4);
    if (a.kind == GSEG_HOR || a.kind == GSEG_VER || b.kind == GSEG_HOR || b.kind == GSEG_VER)
      continue;
    i128 rx, ry;
    bool has = ref_cross(a.x1, a.y1, a.x2, a.y2, b.x1, b.y1, b.x2, b.y2, &rx, &ry);
    bool fits = has && rx >= INT32_MIN && rx <= INT32_MAX && ry >= INT32_MIN && ry <= INT32_MAX;
    int32_t x, y;
    ASSERT_EQ(seg_intersect(&a, &b, &x, &y, 0), fits ? 1 : 0) << i;
    if (fits) {
      ASSERT_TRUE(x == rx && y == ry) << i;
      ++compared;
    }
  }
  EXPECT_GT(compared, 10000);
  // Horizontal scan lines across the whole range.
  gseg scan = S(-2147483647, 100, 2147483647, 100);
  gseg b = S(0, 0, 300, 250);
  int32_t x, y;
  ASSERT_EQ(seg_intersect(&scan, &b, &x, &y, 1), 1);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 100);
  gseg diag = S(-2147483647, -2147483647, 2147483647, 2147483647);
  gseg d135 = S(0, 10, 10, 0);
  ASSERT_EQ(seg_intersect(&diag, &d135, &x, &y, 1), 1);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 5);
  gseg vscan = S(7, -2147483647, 7, 2147483647);
  ASSERT_EQ(seg_intersect(&vscan, &diag, &x, &y, 1), 1);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 7);
  // Nearly parallel far lines whose crossing leaves the 32-bit range.
  gseg p1 = S(0, 0, 2147483647, 2147483646);
  gseg p2 = S(0, 1, 2147483646, 2147483646);
  i128 rx, ry;
  ASSERT_TRUE(ref_cross(p1.x1, p1.y1, p1.x2, p1.y2, p2.x1, p2.y1, p2.x2, p2.y2, &rx, &ry));
  EXPECT_TRUE(rx > INT32_MAX || rx < INT32_MIN);
  EXPECT_EQ(seg_intersect(&p1, &p2, &x, &y, 0), 0);
}

TEST_F(Isect, LineSideFootAndNearestPoint) {
  gseg flat = S(0, 0, 10, 2), steep = S(0, 0, 2, 10), hor = S(0, 5, 10, 5), ver = S(3, 0, 3, 9);
  EXPECT_EQ(pnt_line_side(5, 5, &flat), -1);  // flat: x compared (x on line at y=5 is 25)
  EXPECT_EQ(pnt_line_side(30, 5, &flat), 1);
  EXPECT_EQ(pnt_line_side(25, 5, &flat), 0);
  EXPECT_EQ(pnt_line_side(1, 9, &steep), 1);  // steep: y compared (y at x=1 is 5)
  EXPECT_EQ(pnt_line_side(1, 5, &steep), 0);
  EXPECT_EQ(pnt_line_side(1, 2, &steep), -1);
  EXPECT_EQ(pnt_line_side(100, 4, &hor), -1);
  EXPECT_EQ(pnt_line_side(2, 100, &ver), -1);
  EXPECT_EQ(pnt_line_side_nonpos(2, 100, &ver), 1);
  EXPECT_EQ(pnt_line_side_nonpos(3, 100, &ver), 1);
  EXPECT_EQ(pnt_line_side_nonpos(4, 100, &ver), 0);

  struct FootCase {
    gseg s;
    int x, y, fx, fy;
  } feet[] = {
      {S(0, 5, 10, 5), 3, 9, 3, 5},     {S(3, 0, 3, 9), 8, -2, 3, -2},
      {S(0, 0, 10, 10), 4, 0, 2, 2},    {S(0, 0, 10, 10), 3, 0, 1, 1},  // floor of 1.5
      {S(0, 0, 10, 10), -3, 0, -2, -2},                                 // floor of -1.5
      {S(0, 10, 10, 0), 0, 0, 5, 5},    {S(0, 0, 10, 5), 0, 5, 2, 1},
  };
  for (const auto& f : feet) {
    int32_t fx, fy;
    seg_line_foot(f.x, f.y, &f.s, &fx, &fy);
    EXPECT_EQ(fx, f.fx) << f.x << "," << f.y;
    EXPECT_EQ(fy, f.fy) << f.x << "," << f.y;
  }
  // Sloped feet against the exact projection.
  std::mt19937 rng(9);
  std::uniform_int_distribution<int> c(-27000, 27000);
  for (int i = 0; i < 5000; ++i) {
    gseg s = drawn_seg([&] { return c(rng); });
    if (s.kind != GSEG_ANY) continue;
    int px = c(rng), py = c(rng);
    double t = ((px - s.x1) * double(s.dx) + (py - s.y1) * double(s.dy)) /
               (double(s.dx) * s.dx + double(s.dy) * s.dy);
    int32_t fx, fy;
    seg_line_foot(px, py, &s, &fx, &fy);
    EXPECT_NEAR(fx, s.x1 + t * s.dx, 0.5 + 1e-6);
    EXPECT_NEAR(fy, s.y1 + t * s.dy, 0.5 + 1e-6);
  }

  struct NearCase {
    gseg s;
    int x, y, nx, ny;
  } nears[] = {
      {S(0, 0, 10, 0), 20, 5, 10, 0}, {S(0, 0, 10, 0), -3, 5, 0, 0},
      {S(0, 0, 10, 0), 4, 5, 4, 0},   {S(0, 0, 0, 10), 5, 20, 0, 10},
      {S(0, 0, 0, 10), 5, -1, 0, 0},  {S(0, 0, 10, 10), 30, 0, 10, 10},
      {S(0, 10, 10, 0), -5, 0, 2, 8}, {S(0, 10, 10, 0), -5, 20, 0, 10},
      {S(0, 0, 10, 5), 4, 3, 4, 2},
  };
  for (const auto& n : nears) {
    int32_t x = n.x, y = n.y;
    seg_nearest_pnt(&x, &y, &n.s);
    EXPECT_EQ(x, n.nx) << n.x << "," << n.y;
    EXPECT_EQ(y, n.ny) << n.x << "," << n.y;
  }
}

TEST_F(Isect, ClipAndOverlapWithBoxes) {
  gbox box = B(0, 0, 10, 10);
  int32_t x1, y1, x2, y2;
  gseg h = S(-5, 4, 5, 4);
  EXPECT_EQ(seg_clip_box(&h, &box, &x1, &y1, &x2, &y2, 0), 2);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(x2, 10);
  EXPECT_EQ(seg_clip_box(&h, &box, &x1, &y1, &x2, &y2, 1), 1);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(y1, 4);
  gseg v = S(3, 2, 3, 5);
  EXPECT_EQ(seg_clip_box(&v, &box, &x1, &y1, &x2, &y2, 1), 0);
  gseg out = S(-5, 40, 5, 40);
  EXPECT_EQ(seg_clip_box(&out, &box, &x1, &y1, &x2, &y2, 0), 0);
  gseg d = S(-5, -5, 20, 20);  // through two corners
  EXPECT_EQ(seg_clip_box(&d, &box, &x1, &y1, &x2, &y2, 1), 2);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(y1, 0);
  EXPECT_EQ(x2, 10);
  EXPECT_EQ(y2, 10);
  gseg s = S(2, -4, 8, 8);  // y = 2x - 8: enters by the bottom, leaves by the top
  EXPECT_EQ(seg_clip_box(&s, &box, &x1, &y1, &x2, &y2, 0), 2);
  EXPECT_EQ(x1, 4);
  EXPECT_EQ(y1, 0);
  EXPECT_EQ(x2, 9);
  EXPECT_EQ(y2, 10);
  EXPECT_EQ(seg_clip_box(&s, &box, &x1, &y1, &x2, &y2, 1), 1);
  EXPECT_EQ(x1, 4);
  EXPECT_EQ(y1, 0);
  gseg miss = S(-10, 15, 5, 30);
  EXPECT_EQ(seg_clip_box(&miss, &box, &x1, &y1, &x2, &y2, 0), 0);
  gseg inside_end = S(5, 5, 15, 15);  // the point on the segment comes first
  EXPECT_EQ(seg_clip_box(&inside_end, &box, &x1, &y1, &x2, &y2, 1), 1);
  EXPECT_EQ(x1, 10);
  EXPECT_EQ(y1, 10);

  struct Ov {
    gseg s;
    int want;
  } ovs[] = {
      {S(-5, 5, 5, 5), 1},    {S(11, 0, 20, 0), 0},     {S(10, 10, 20, 20), 1},  // corner
      {S(-5, 26, 26, -5), 0}, {S(-5, 25, 25, -5), 1},  // past / at the corner
      {S(2, 2, 3, 3), 1},     {S(-100, -1, 100, 1), 1}, {S(5, -1, 5, -1), 0},
  };
  for (const auto& o : ovs)
    EXPECT_EQ(seg_box_overlap(&o.s, &box), o.want) << o.s.x1 << "," << o.s.y1;
  // A scan line across the whole range.
  gseg scan = S(-2147483647, 5, 2147483647, 7);
  EXPECT_EQ(seg_box_overlap(&scan, &box), 1);
}

// An L-shaped outline and one with a horizontal run and a spike.
TEST_F(Isect, PointInPolygonTable) {
  gpoly* ell = make_poly({{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}});
  // (0,0) (30,0) (30,10) (20,10) spike up to (15,20) back to (10,10), then (0,10).
  gpoly* spike = make_poly({{0, 0}, {30, 0}, {30, 10}, {20, 10}, {15, 20}, {10, 10}, {0, 10}});
  struct Case {
    const char* what;
    gpoly* p;
    int x, y, strict, loose;
  } cases[] = {
      {"inside the foot", ell, 15, 5, 1, 1},
      {"inside the leg", ell, 5, 15, 1, 1},
      {"in the notch", ell, 15, 15, 0, 0},
      {"outside the box", ell, 25, 5, 0, 0},
      {"left of the outline", ell, -1, 5, 0, 0},
      {"on a vertex", ell, 10, 10, -1, 1},
      {"on a corner vertex", ell, 20, 0, -1, 1},
      {"first vertex", ell, 0, 0, -1, 1},
      {"on a horizontal edge", ell, 15, 10, -1, 1},
      {"on a vertical edge", ell, 20, 5, -1, 1},
      {"ray along the notch edge", ell, 15, 10, -1, 1},
      {"ray along a horizontal edge, sides opposite", ell, 25, 10, 0, 0},
      {"ray along the top edge", ell, 5, 20, -1, 1},
      {"inside, ray through the spike's base", spike, 25, 10, -1, 1},
      {"inside below the spike", spike, 15, 5, 1, 1},
      {"inside the spike", spike, 15, 15, 1, 1},
      {"tip of the spike", spike, 15, 20, -1, 1},
      {"ray through the touching tip", spike, 25, 20, 0, 0},
      {"beside the spike", spike, 12, 17, 0, 0},
      {"right of the spike at its base height", spike, 25, 11, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pnt_in_poly_test(c.x, c.y, c.p, 0), c.strict) << c.what;
    EXPECT_EQ(pnt_in_poly_test(c.x, c.y, c.p, 1), c.loose) << c.what;
    EXPECT_EQ(pnt_in_poly(c.x, c.y, c.p), c.loose) << c.what;
    EXPECT_EQ(pnt_in_pnt_list(c.x, c.y, c.p->pnts), c.loose) << c.what;
  }
  // A ray through a vertex where the outline only touches its line, from a
  // point inside: (0,0) (20,0) (20,20) (10,10) (0,20): the dip's vertex at
  // (10,10) lies on the ray of (15,10) and (5,10) is outside-to-left.
  gpoly* dip = make_poly({{0, 0}, {20, 0}, {20, 20}, {10, 10}, {0, 20}});
  EXPECT_EQ(pnt_in_poly(15, 10, dip), 1);
  EXPECT_EQ(pnt_in_poly(18, 10, dip), 1);
  EXPECT_EQ(pnt_in_poly(10, 12, dip), 0);
  EXPECT_EQ(pnt_in_poly(4, 10, dip), 1);
  poly_free(ell);
  poly_free(spike);
  poly_free(dip);
}

// Reference even-odd test in exact arithmetic (half-open rule), used away
// from the outline only.
bool ref_inside(const std::vector<std::pair<int, int>>& pts, int x, int y) {
  bool in = false;
  size_t n = pts.size();
  for (size_t i = 0, j = n - 1; i < n; j = i++) {
    auto [xi, yi] = pts[i];
    auto [xj, yj] = pts[j];
    if ((yi > y) != (yj > y)) {
      // x of the edge at y compared exactly: x < xi + (y - yi)(xj - xi)/(yj - yi)
      int64_t lhs = static_cast<int64_t>(x - xi) * (yj - yi);
      int64_t rhs = static_cast<int64_t>(y - yi) * (xj - xi);
      if (yj - yi > 0 ? lhs < rhs : lhs > rhs) in = !in;
    }
  }
  return in;
}

double edge_dist(const std::vector<std::pair<int, int>>& pts, double x, double y) {
  double best = 1e300;
  for (size_t i = 0; i < pts.size(); ++i) {
    auto [ax, ay] = pts[i];
    auto [bx, by] = pts[(i + 1) % pts.size()];
    double dx = bx - ax, dy = by - ay, l2 = dx * dx + dy * dy;
    double t = l2 ? ((x - ax) * dx + (y - ay) * dy) / l2 : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    best = std::min(best, std::hypot(x - ax - t * dx, y - ay - t * dy));
  }
  return best;
}

TEST_F(Isect, PointInPolygonAgreesWithReference) {
  std::mt19937 rng(21);
  std::uniform_int_distribution<int> c(-27000, 27000), nv(3, 24);
  int compared = 0;
  for (int k = 0; k < 60; ++k) {
    std::vector<std::pair<int, int>> pts;
    gpnt* head = nullptr;
    int n = nv(rng);
    // Star-shaped about a random centre, possibly self-crossing on purpose
    // every few polygons.
    int cx = c(rng) / 2, cy = c(rng) / 2;
    for (int i = 0; i < n; ++i) {
      double a = (k % 5 == 0 ? (i * 7 % n) : i) * 2 * M_PI / n;
      double r = 1000 + (rng() % 12000);
      int x = cx + static_cast<int>(r * std::cos(a)), y = cy + static_cast<int>(r * std::sin(a));
      pts.emplace_back(x, y);
      pnt_append(&head, x, y);
    }
    gpoly* p = poly_new(head);
    pnt_free_list(&head);
    for (int i = 0; i < 400; ++i) {
      int x = cx + (c(rng) / 2), y = cy + (c(rng) / 2);
      if (edge_dist(pts, x, y) < 2.0) continue;
      ASSERT_EQ(pnt_in_poly(x, y, p), ref_inside(pts, x, y) ? 1 : 0) << k << " " << x << "," << y;
      ++compared;
    }
    poly_free(p);
  }
  EXPECT_GT(compared, 10000);
}

TEST_F(Isect, PolygonListHolesByEvenOdd) {
  gpoly* outer = make_poly({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  gpoly* hole = make_poly({{40, 40}, {60, 40}, {60, 60}, {40, 60}});
  glist* list = nullptr;
  poly_list_append(&list, outer);
  poly_list_append(&list, hole);
  EXPECT_EQ(pnt_in_poly_list(10, 10, outer, list), 1);
  EXPECT_EQ(pnt_in_poly_list(50, 50, outer, list), 0);  // in the hole
  EXPECT_EQ(pnt_in_poly_list(150, 50, outer, list), 0);
  EXPECT_EQ(pnt_in_poly_list(40, 50, outer, list), 0);  // on the hole's outline: both count
  EXPECT_EQ(pnt_in_poly_list(10, 10, nullptr, list), 1);
  poly_list_free(&list);
}

TEST_F(Isect, BoxAndSegmentAgainstPolygon) {
  gpoly* tri = make_poly({{0, 0}, {100, 0}, {0, 100}});
  struct BoxCase {
    gbox b;
    int want;
  } boxes[] = {
      {B(10, 10, 20, 20), 1},      // inside
      {B(-50, -50, 200, 200), 1},  // around
      {B(60, 60, 80, 80), 0},      // beside the slope
      {B(45, 45, 80, 80), 1},      // over the slope
      {B(50, 50, 80, 80), 1},      // corner on the slope
      {B(200, 0, 300, 10), 0},    {B(-10, 20, -1, 30), 0},
  };
  for (const auto& c : boxes)
    EXPECT_EQ(box_poly_overlap(&c.b, tri), c.want) << c.b.x1 << "," << c.b.y1;
  struct SegCase {
    gseg s;
    int want;
  } segs[] = {
      {S(10, 10, 20, 20), 1},  {S(-10, 50, 200, 50), 1}, {S(60, 60, 90, 90), 0},
      {S(-5, -5, -5, 200), 0}, {S(100, 0, 200, 0), 1},   {S(50, 50, 60, 60), 1},
  };
  for (const auto& c : segs)
    EXPECT_EQ(seg_poly_overlap(&c.s, tri), c.want) << c.s.x1 << "," << c.s.y1;
  gpoly* empty = poly_new(nullptr);
  gbox b = B(0, 0, 10, 10);
  gseg s = S(0, 0, 10, 10);
  EXPECT_EQ(box_poly_overlap(&b, empty), 0);
  EXPECT_EQ(seg_poly_overlap(&s, empty), 0);
  poly_free(tri);
  poly_free(empty);
}

// The overlap test is the shortcut of its definition: the box touches the
// polygon's outline, holds its first point, or has its corner inside.
TEST_F(Isect, BoxPolyOverlapMatchesItsDefinition) {
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> c(-3000, 3000), w(0, 1500), nv(3, 10), rad(50, 2000);
  int hits = 0;
  for (int k = 0; k < 300; ++k) {
    gpnt* head = nullptr;
    int n = nv(rng);
    for (int i = 0; i < n; ++i) {
      double a = i * 2 * M_PI / n;
      int r = rad(rng);
      pnt_append(&head, static_cast<int>(r * std::cos(a)), static_cast<int>(r * std::sin(a)));
    }
    gpoly* p = poly_new(head);
    pnt_free_list(&head);
    for (int i = 0; i < 50; ++i) {
      int x = c(rng), y = c(rng);
      gbox b = B(x, y, x + w(rng), y + w(rng));
      const gpnt* f = p->pnts;
      bool def = box_poly_dist2(&b, p) == 0 ||
                 (f->x >= b.x1 && f->x <= b.x2 && f->y >= b.y1 && f->y <= b.y2) ||
                 pnt_in_poly(b.x1, b.y1, p);
      ASSERT_EQ(box_poly_overlap(&b, p), def ? 1 : 0) << k << " " << i;
      hits += def;
    }
    poly_free(p);
  }
  EXPECT_GT(hits, 1000);
}

TEST_F(Isect, CircleCircle) {
  gcirc* a = circ_new(0, 0, 100);
  gcirc* b = circ_new(200, 0, 100);
  int32_t x1, y1, x2, y2;
  EXPECT_EQ(circ_circ_intersect(a, b, &x1, &y1, &x2, &y2), 1);  // touching
  EXPECT_EQ(x1, 100);
  EXPECT_EQ(y1, 0);
  EXPECT_EQ(x2, 100);
  EXPECT_EQ(y2, 0);
  circ_set(b, 0, 0, 50);
  EXPECT_EQ(circ_circ_intersect(a, b, &x1, &y1, &x2, &y2), 0);  // concentric
  circ_set(b, 100, 0, 100);
  EXPECT_EQ(circ_circ_intersect(a, b, &x1, &y1, &x2, &y2), 2);
  EXPECT_EQ(x1, 50);
  EXPECT_EQ(y1, 87);
  EXPECT_EQ(x2, 50);
  EXPECT_EQ(y2, -87);
  circ_set(b, 500, 0, 100);
  EXPECT_EQ(circ_circ_intersect(a, b, &x1, &y1, &x2, &y2), 0);  // far apart
  circ_set(b, 30, 0, 20);
  EXPECT_EQ(circ_circ_intersect(a, b, &x1, &y1, &x2, &y2), 0);  // one inside the other
  // Large circles across the working area: 64-bit squares.
  circ_set(a, -20000, 0, 30000);
  circ_set(b, 20000, 0, 30000);
  ASSERT_EQ(circ_circ_intersect(a, b, &x1, &y1, &x2, &y2), 2);
  EXPECT_EQ(x1, 0);
  EXPECT_NEAR(y1, std::sqrt(30000.0 * 30000 - 20000.0 * 20000), 1.0);
  EXPECT_EQ(y2, -y1);
  // Centres 4e9 apart: the squares pass 64 bits.
  circ_set(a, -2000000000, 0, 2100000000);
  circ_set(b, 2000000000, 0, 2100000000);
  ASSERT_EQ(circ_circ_intersect(a, b, &x1, &y1, &x2, &y2), 2);
  EXPECT_EQ(x1, 0);
  EXPECT_NEAR(y1, std::sqrt(2.1e9 * 2.1e9 - 2e9 * 2e9), 1.0);
  EXPECT_EQ(y2, -y1);
  circ_free(a);
  circ_free(b);
}

TEST_F(Isect, SegmentCircle) {
  gcirc* c = circ_new(0, 0, 100);
  int32_t x1, y1, x2, y2;
  gseg h = S(-200, 0, 200, 0);
  EXPECT_EQ(seg_circ_intersect(&h, c, &x1, &y1, &x2, &y2, 0), 2);
  EXPECT_EQ(x1, 100);  // the plus point first
  EXPECT_EQ(x2, -100);
  gseg half = S(-200, 0, 0, 0);
  EXPECT_EQ(seg_circ_intersect(&half, c, &x1, &y1, &x2, &y2, 1), 1);  // moved to the first place
  EXPECT_EQ(x1, -100);
  gseg tangent = S(-200, 100, 200, 100);
  EXPECT_EQ(seg_circ_intersect(&tangent, c, &x1, &y1, &x2, &y2, 0), 1);
  EXPECT_EQ(x1, 0);
  EXPECT_EQ(y1, 100);
  gseg v = S(60, -500, 60, 500);
  EXPECT_EQ(seg_circ_intersect(&v, c, &x1, &y1, &x2, &y2, 1), 2);
  EXPECT_EQ(y1, 80);
  EXPECT_EQ(y2, -80);
  gseg miss = S(0, 200, 300, 150);
  EXPECT_EQ(seg_circ_intersect(&miss, c, &x1, &y1, &x2, &y2, 0), 0);
  // Sloped lines against the exact crossings.
  std::mt19937 rng(4);
  std::uniform_int_distribution<int> co(-20000, 20000), rr(10, 20000);
  int compared = 0;
  for (int i = 0; i < 3000; ++i) {
    {
      const int r = rr(rng), cy = co(rng), cx = co(rng);  // the last first, as drawn_seg
      circ_set(c, cx, cy, r);
    }
    gseg s = drawn_seg([&] { return co(rng); });
    if (s.kind != GSEG_ANY) continue;
    int n = seg_circ_intersect(&s, c, &x1, &y1, &x2, &y2, 0);
    // Exact: distance of the centre from the line.
    double L = std::hypot(double(s.dx), double(s.dy));
    double dist = std::fabs(double(s.dy) * c->cx - double(s.dx) * c->cy + double(s.c)) / L;
    if (n == 0) continue;
    ASSERT_LE(dist, c->r + 1.0);
    for (auto [px, py] : {std::pair{x1, y1}, std::pair{x2, y2}}) {
      double on_circle = std::hypot(double(px - c->cx), double(py - c->cy));
      EXPECT_NEAR(on_circle, c->r, 2.5 + c->r * 2e-4) << i;
    }
    ++compared;
  }
  EXPECT_GT(compared, 300);
  circ_free(c);
}

TEST_F(Isect, ArcSpansFilterCrossings) {
  garc* a = arc_new(0, 0, 100, 20000, 5000);  // stored -3040..1960
  ASSERT_EQ(a->start, -3040);
  int32_t x, y, dist, angle;
  pnt_on_circle(0, 0, 200, 22000, &x, &y);
  EXPECT_EQ(arc_pnt_angle_in_span(x, y, a, &dist, &angle), 1);
  EXPECT_EQ(angle, iatan2(y, x));
  EXPECT_EQ(dist, 200);
  pnt_on_circle(0, 0, 200, ANGLE_90, &x, &y);
  EXPECT_EQ(arc_pnt_in_span(x, y, a), 0);
  EXPECT_EQ(arc_pnt_in_span(150, -1, a), 1);  // direction 23040 - small
  int32_t x1, y1, x2, y2;
  gseg v = S(50, -500, 50, 500);  // crosses the circle at +-87: only +87... check spans
  int n = seg_arc_intersect(&v, a, &x1, &y1, &x2, &y2, 1);
  // (50, 87) lies at 60 degrees (outside), (50, -87) at -60 degrees (outside too: span -47.5..30.6)
  EXPECT_EQ(n, 0);
  gseg v2 = S(90, -500, 90, 500);  // (90, +-44): 26 degrees in, -26 degrees in
  EXPECT_EQ(seg_arc_intersect(&v2, a, &x1, &y1, &x2, &y2, 1), 2);
  garc* up = arc_new(0, 0, 100, 0, ANGLE_180);  // upper half
  EXPECT_EQ(seg_arc_intersect(&v2, up, &x1, &y1, &x2, &y2, 1), 1);
  EXPECT_EQ(x1, 90);
  EXPECT_EQ(y1, 44);
  // Arc against arc: the circles cross at (50, +-87); the upper half keeps one.
  garc* b = arc_new(100, 0, 100, 0, ANGLE_FULL);
  EXPECT_EQ(arc_arc_intersect(up, b, &x1, &y1, &x2, &y2), 1);
  EXPECT_EQ(x1, 50);
  EXPECT_EQ(y1, 87);
  garc* c = arc_new(100, 0, 100, ANGLE_90, ANGLE_180);  // left half of the second circle
  EXPECT_EQ(arc_arc_intersect(up, c, &x1, &y1, &x2, &y2), 1);
  garc* d = arc_new(100, 0, 100, -ANGLE_90, ANGLE_180);  // right half: misses both
  EXPECT_EQ(arc_arc_intersect(up, d, &x1, &y1, &x2, &y2), 0);
  arc_free(a);
  arc_free(up);
  arc_free(b);
  arc_free(c);
  arc_free(d);
}

TEST_F(Isect, ArcBoxOverlap) {
  garc* a = arc_new(0, 0, 100, 0, ANGLE_90);  // quarter in the first quadrant
  gbox inside = B(-10, -10, 200, 200), miss = B(200, 200, 300, 300);
  gbox cross = B(50, 50, 300, 300);   // the arc passes (71, 71)
  gbox corner = B(80, 80, 300, 300);  // boxes overlap, the arc passes below-left
  gbox left = B(-300, 90, 30, 98);    // crossed through its right edge at (30, 95)
  EXPECT_EQ(arc_box_overlap(a, &inside), 1);
  EXPECT_EQ(arc_box_overlap(a, &miss), 0);
  EXPECT_EQ(arc_box_overlap(a, &cross), 1);
  EXPECT_EQ(arc_box_overlap(a, &corner), 0);
  EXPECT_EQ(arc_box_overlap(a, &left), 1);
  arc_free(a);
}

TEST_F(Isect, EdgesOfPolygonLists) {
  glist* list = nullptr;
  poly_list_append(&list, make_poly({{0, 0}, {10, 0}, {10, 10}}));
  poly_list_append(&list, poly_new(nullptr));
  poly_list_append(&list, make_poly({{5, 5}, {6, 6}}));
  std::vector<std::vector<int>> edges;
  poly_list_for_each_edge(list, [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    edges.push_back({x1, y1, x2, y2});
    return 0;
  });
  std::vector<std::vector<int>> want = {
      {0, 0, 10, 0}, {10, 0, 10, 10}, {10, 10, 0, 0}, {5, 5, 6, 6}, {6, 6, 5, 5}};
  EXPECT_EQ(edges, want);
  static int count;
  count = 0;
  poly_list_for_each_edge(list, static_cast<poly_edge_fn>([](int32_t, int32_t, int32_t, int32_t) {
                            ++count;
                            return 1;
                          }));
  EXPECT_EQ(count, 5);
  poly_list_for_each_edge(nullptr, [&](int32_t, int32_t, int32_t, int32_t) { return ++count; });
  EXPECT_EQ(count, 5);
  poly_list_free(&list);
}

TEST_F(Isect, ArcPolygonCrossingsInOrderAlongTheArc) {
  // An arc from -45 to 225 degrees around a square that cuts it four times.
  garc* a = arc_new(0, 0, 100, -ANGLE_45, 15360);
  gpoly* sq = make_poly({{-80, -80}, {80, -80}, {80, 80}, {-80, 80}});
  gpnt* list = nullptr;
  int n = arc_poly_intersect(a, sq, &list, 0);
  ASSERT_EQ(n, list_count(list));
  ASSERT_GE(n, 4);
  int prev = -1;
  for (gpnt* p = list; p; p = p->next) {
    int32_t ang = iatan2(p->y, p->x);
    if (ang > a->end) ang -= ANGLE_FULL;
    EXPECT_GE(ang - a->start, prev);
    prev = ang - a->start;
    EXPECT_NEAR(std::hypot(double(p->x), double(p->y)), 100, 1.5);
  }
  // The first crossing after -45 degrees is on the right edge below the axis.
  EXPECT_EQ(list->x, 80);
  EXPECT_LT(list->y, 0);
  EXPECT_EQ(arc_poly_intersect(a, sq, nullptr, 1), n);
  pnt_free_list(&list);
  gpoly* empty = poly_new(nullptr);
  EXPECT_EQ(arc_poly_intersect(a, empty, &list, 0), 0);
  EXPECT_EQ(list, nullptr);
  poly_free(empty);
  poly_free(sq);
  arc_free(a);
}

}  // namespace
