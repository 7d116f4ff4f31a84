#include "libs/graph/polymerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "libs/graph/isect.h"
#include "libs/graph/outline.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/mem.h"
#include "support/graph/graph_fixture.h"
#include "support/graph/ring_oracle.h"

namespace {

class PolyMerge : public zt::GraphTest {
 protected:
  void SetUp() override {
    zt::GraphTest::SetUp();
    poly_trace_failures = 0;
    poly_merge_plain_search = false;
  }
  void TearDown() override {
    poly_merge_plain_search = false;
    zt::GraphTest::TearDown();
  }
};

using namespace zt::ring;

double area_signed(const Ring& r) { return area2(r) / 2; }

Ring rect(int x1, int y1, int x2, int y2) { return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}; }
// A rectangle turned by 45 degrees: centre, half-diagonals a (along 45
// degrees) and b (along 135 degrees).
Ring diamond(int cx, int cy, int a, int b) {
  return {{cx + a, cy + a}, {cx - b, cy + b}, {cx - a, cy - a}, {cx + b, cy - b}};
}

enum class Op { merge, subtract };

struct Outcome {
  int result = 0;
  std::vector<Ring> list;  // the polygons added, front first
};

Outcome run(Op op, const Ring& a, const Ring& b) {
  gpoly* pa = make_poly(a);
  gpoly* pb = make_poly(b);
  glist* list = nullptr;
  Outcome o;
  o.result = op == Op::merge ? poly_merge(pa, pb, &list) : poly_subtract(pa, pb, &list);
  o.list = rings_of(list);
  poly_list_free(&list);
  poly_free(pa);
  poly_free(pb);
  return o;
}

// The area the caller ends up with, by the documented meaning of the result.
std::vector<Ring> result_area(Op op, const Ring& a, const Ring& b, const Outcome& o) {
  std::vector<Ring> area = o.list;
  if (op == Op::subtract) {
    if (o.result == 0) area.push_back(a);  // p stays; the list may hold a hole
  } else if (o.result == 0) {
    area.push_back(a);  // both stay
    area.push_back(b);
  }
  return area;
}

// Checks one operation against the reference: every sample point farther than
// `tol` from both input outlines has the expected membership, every produced
// outline is simple, and the failure counter did not move. With
// degenerate_input (outlines that cross themselves, fold back or have no
// area) the operation may instead give up, and then it must have added
// nothing and left p as it was; and a copy of an input outline may be as
// degenerate as that input.
void check_op(Op op, const Ring& a, const Ring& b, const std::string& what, double tol = 1.5,
              bool union_may_fill_holes = false, bool degenerate_input = false) {
  const int64_t failures = poly_trace_failures;
  const Outcome o = run(op, a, b);
  if (degenerate_input && poly_trace_failures != failures) {
    EXPECT_EQ(poly_trace_failures, failures + 1) << what;
    EXPECT_EQ(o.result, 0) << what;
    EXPECT_TRUE(o.list.empty()) << what;
    return;
  }
  EXPECT_EQ(poly_trace_failures, failures) << what;
  for (const Ring& r : o.list) {
    if (degenerate_input && (r == a || r == b)) continue;
    const std::string problem = simple_problem(r);
    EXPECT_EQ(problem, "") << what;
  }
  const std::vector<Ring> area = result_area(op, a, b, o);
  const std::vector<Ring> inputs = {a, b};
  int64_t x1 = 1 << 30, y1 = 1 << 30, x2 = -(1 << 30), y2 = -(1 << 30);
  for (const Ring& r : inputs)
    for (auto [x, y] : r) {
      x1 = std::min(x1, x);
      y1 = std::min(y1, y);
      x2 = std::max(x2, x);
      y2 = std::max(y2, y);
    }
  const int steps = 120;
  const double sx = (x2 - x1 + 20) / static_cast<double>(steps);
  const double sy = (y2 - y1 + 20) / static_cast<double>(steps);
  int wrong = 0;
  for (int i = 0; i <= steps; ++i)
    for (int j = 0; j <= steps; ++j) {
      const double x = x1 - 10 + (i + 0.3183) * sx, y = y1 - 10 + (j + 0.2718) * sy;
      if (near_edge(x, y, inputs) <= tol) continue;
      const bool ia = in_ring(x, y, a), ib = in_ring(x, y, b);
      const bool expect = op == Op::merge ? (ia || ib) : (ia && !ib);
      const bool got = in_rings(x, y, area);
      // A merge keeps only outer outlines: a hole of the union is covered.
      if (union_may_fill_holes && op == Op::merge && o.result > 0 && got && !expect) continue;
      if (got != expect) ++wrong;
    }
  EXPECT_EQ(wrong, 0) << what;
}

// Area of an even-odd list whose outer outlines run counter-clockwise and
// whose holes run clockwise (as the subtraction produces them).
double signed_sum(const std::vector<Ring>& rs) {
  double s = 0;
  for (const Ring& r : rs) s += area_signed(r);
  return s;
}

// Area of an even-odd list whose outlines do not cross one another: each
// outline counts with the sign of its nesting depth.
double even_odd_area(const std::vector<Ring>& rs) {
  double s = 0;
  for (size_t i = 0; i < rs.size(); ++i) {
    int depth = 0;
    for (size_t j = 0; j < rs.size(); ++j) {
      if (j == i) continue;
      // A point just inside outline i, near the middle of its first edge.
      const P &a = rs[i][0], &b = rs[i][1];
      const double mx = (a.first + b.first) / 2.0, my = (a.second + b.second) / 2.0;
      const double len = std::hypot(b.first - a.first, b.second - a.second);
      const double side = area_signed(rs[i]) > 0 ? 1 : -1;
      const double px = mx - side * (b.second - a.second) / len * 1e-3;
      const double py = my + side * (b.first - a.first) / len * 1e-3;
      if (in_ring(px, py, rs[j])) ++depth;
    }
    s += (depth % 2 == 0 ? 1 : -1) * std::fabs(area_signed(rs[i]));
  }
  return s;
}

TEST_F(PolyMerge, TableOfCases) {
  const Ring sq = rect(0, 0, 100, 100);
  struct Case {
    const char* name;
    Ring a, b;
    int merge_result, subtract_result, subtract_added;
  } cases[] = {
      {"corner overlap", sq, rect(50, 50, 150, 150), 1, 1, 1},
      {"equal", sq, sq, 1, 1, 0},
      {"equal, other sense", sq, Ring{{0, 0}, {0, 100}, {100, 100}, {100, 0}}, 1, 1, 0},
      {"cutter inside", sq, rect(20, 20, 40, 40), 1, 0, 1},
      {"p inside cutter", rect(20, 20, 40, 40), sq, 1, 1, 0},
      {"disjoint", sq, rect(200, 0, 300, 100), 0, 0, 0},
      {"cut into two", rect(0, 0, 100, 40), rect(40, -10, 60, 50), 1, 2, 2},
      {"L minus notch", Ring{{0, 0}, {100, 0}, {100, 40}, {40, 40}, {40, 100}, {0, 100}},
       rect(20, 30, 60, 50), 1, 1, 1},
      {"shared edge", sq, rect(100, 0, 200, 100), 1, 0, 0},
      {"part of an edge shared", sq, rect(100, 20, 200, 80), 1, 0, 0},
      {"touching at a vertex", sq, rect(100, 100, 200, 200), 0, 0, 0},
      {"cutter edge through a vertex", sq, Ring{{50, 150}, {50, 50}, {150, 50}}, 1, 1, 1},
      {"touching at a vertex from outside", sq, Ring{{80, 120}, {120, 80}, {140, 140}}, 0, 0, 0},
      {"cutter inside touching an edge", sq, rect(0, 40, 20, 60), 1, 1, 1},
      {"cutter inside touching at a vertex", sq, Ring{{0, 50}, {30, 40}, {30, 60}}, 1, 2, 2},
      {"collinear edges overlapping", rect(0, 0, 100, 50), rect(50, 0, 150, 50), 1, 1, 1},
      {"cross", rect(0, 40, 100, 60), rect(40, 0, 60, 100), 1, 2, 2},
      {"diamonds", diamond(0, 0, 50, 30), diamond(40, 0, 30, 50), 1, 2, 2},
      {"diamond over square", sq, diamond(100, 50, 30, 30), 1, 1, 1},
  };
  for (const Case& c : cases) {
    const Outcome m = run(Op::merge, c.a, c.b);
    EXPECT_EQ(m.result, c.merge_result) << c.name;
    EXPECT_EQ(static_cast<int>(m.list.size()), c.merge_result) << c.name;
    const Outcome s = run(Op::subtract, c.a, c.b);
    EXPECT_EQ(s.result, c.subtract_result) << c.name;
    EXPECT_EQ(static_cast<int>(s.list.size()), c.subtract_added) << c.name;
    check_op(Op::merge, c.a, c.b, std::string(c.name) + " (merge)");
    check_op(Op::subtract, c.a, c.b, std::string(c.name) + " (subtract)");
    check_op(Op::subtract, c.b, c.a, std::string(c.name) + " (reverse subtract)");
  }
  EXPECT_EQ(poly_trace_failures, 0);
}

// Inputs on which earlier versions went wrong: an edge passing exactly
// through the corner shared by two pixels, a long edge passing within half a
// unit of a vertex far from the other polygon (of either outline), and two
// thin spikes crossing twice (a union with a hole whose outline pinches at a
// point).
TEST_F(PolyMerge, NearDegenerateContacts) {
  const struct {
    const char* name;
    Ring a, b;
  } cases[] = {
      {"pixel corner",
       {{33, 20},
        {25, 21},
        {24, 22},
        {22, 25},
        {17, 27},
        {21, 21},
        {21, 19},
        {22, 18},
        {23, 18},
        {24, 18},
        {33, 14}},
       {{22, 20},
        {22, 21},
        {21, 22},
        {20, 22},
        {19, 21},
        {18, 21},
        {18, 19},
        {19, 18},
        {20, 18},
        {21, 18},
        {22, 19}}},
      {"far vertex",
       {{0, 40}, {1, 40}, {1, 41}, {0, 41}},
       {{2, -32768}, {-1, 9471}, {22999, 0}, {0, 0}}},
      {"own vertex near an edge",
       {{148, -44}, {20, -4}, {-20, 124}, {108, 84}},
       {{-1, -5}, {-226, 2560}, {0, 128}, {0, 1024}, {20, 2580}}},
      {"own vertex near an edge 2",
       {{40, 176}, {168, 176}, {168, 88}, {40, 88}},
       {{-1, 255}, {-1, 2565}, {-129, -163}, {-1, 2570}, {256, -6116}}},
      {"crossing spikes",
       {{85, 120},
        {139, 181},
        {81, 133},
        {77, 124},
        {37, 133},
        {39, 101},
        {48, 63},
        {81, 115},
        {115, 92}},
       {{97, 105}, {135, 178}, {89, 108}, {47, 100}, {90, 100}, {95, 100}}},
  };
  for (const auto& c : cases) {
    check_op(Op::merge, c.a, c.b, std::string(c.name) + " (merge)", 1.5, true);
    check_op(Op::subtract, c.a, c.b, std::string(c.name) + " (subtract)");
    check_op(Op::subtract, c.b, c.a, std::string(c.name) + " (reverse subtract)");
  }
  // The spikes' union pinches at a point: two outer outlines, both kept.
  EXPECT_EQ(run(Op::merge, cases[4].a, cases[4].b).result, 2);
  EXPECT_EQ(poly_trace_failures, 0);
}

TEST_F(PolyMerge, ShapesOfSimpleResults) {
  // Two squares overlapping in one corner: eight corners, none collinear,
  // clockwise.
  Outcome m = run(Op::merge, rect(0, 0, 100, 100), rect(50, 50, 150, 150));
  ASSERT_EQ(m.list.size(), 1u);
  EXPECT_EQ(m.list[0].size(), 8u);
  EXPECT_LT(area_signed(m.list[0]), 0);
  EXPECT_DOUBLE_EQ(-area_signed(m.list[0]), 17500);
  gpoly* merged = make_poly(m.list[0]);
  EXPECT_EQ(poly_orientation(merged), 1);
  poly_free(merged);

  // A shared edge merges into one rectangle without the collinear points.
  m = run(Op::merge, rect(0, 0, 100, 100), rect(100, 0, 200, 100));
  ASSERT_EQ(m.list.size(), 1u);
  EXPECT_EQ(m.list[0].size(), 4u);

  // A ring-shaped union keeps only its outer outline.
  const Ring c1 = {{0, 0},   {100, 0},  {100, 20},  {20, 20},
                   {20, 80}, {100, 80}, {100, 100}, {0, 100}};
  const Ring c2 = rect(80, 0, 120, 100);
  m = run(Op::merge, c1, c2);
  ASSERT_EQ(m.list.size(), 1u);
  EXPECT_DOUBLE_EQ(-area_signed(m.list[0]), 120.0 * 100);

  // Subtraction pieces run counter-clockwise and add up to the difference.
  Outcome s = run(Op::subtract, rect(0, 0, 100, 40), rect(40, -10, 60, 50));
  ASSERT_EQ(s.list.size(), 2u);
  for (const Ring& r : s.list) EXPECT_DOUBLE_EQ(area_signed(r), 1600);

  // A cutter wholly inside: p stays and the copy of the cutter is the hole.
  s = run(Op::subtract, rect(0, 0, 100, 100), rect(20, 20, 40, 40));
  EXPECT_EQ(s.result, 0);
  ASSERT_EQ(s.list.size(), 1u);
  EXPECT_EQ(s.list[0], rect(20, 20, 40, 40));

  // A cutter touching the outline from inside at one point gives an outer
  // outline and a hole, each simple, summing to the difference.
  s = run(Op::subtract, rect(0, 0, 100, 100), Ring{{0, 50}, {30, 40}, {30, 60}});
  ASSERT_EQ(s.list.size(), 2u);
  EXPECT_DOUBLE_EQ(signed_sum(s.list), 10000 - 300);
}

// The board's typical geometry: axis-aligned and 45-degree rectangles and
// the clearance outlines of pads and tracks, checked against exact areas
// where both are convex rectangles and by sampling everywhere.
TEST_F(PolyMerge, RandomRectanglesAgainstTheReference) {
  std::mt19937 rng(20261216);
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto random_shape = [&](int kind) -> Ring {
    switch (kind) {
      case 0: {
        const int x = uni(0, 150), y = uni(0, 150);
        return rect(x, y, x + uni(1, 100), y + uni(1, 100));
      }
      case 1:
        return diamond(uni(20, 150), uni(20, 150), uni(1, 60), uni(1, 60));
      case 2: {
        gpoly* p = circ_outline_poly(uni(20, 150), uni(20, 150), uni(5, 200));
        Ring r = ring_of(p);
        poly_free(p);
        return r;
      }
      default: {
        gseg* s = seg_new(uni(0, 150), uni(0, 150), uni(0, 150), uni(0, 150));
        gpoly* p = seg_outline_poly(s, uni(3, 30));
        Ring r = ring_of(p);
        poly_free(p);
        seg_free(s);
        return r;
      }
    }
  };
  for (int iter = 0; iter < 300; ++iter) {
    const int ka = iter % 2 == 0 ? 0 : uni(0, 3), kb = uni(0, 3);
    const Ring a = random_shape(ka), b = random_shape(kb);
    const std::string what = "iteration " + std::to_string(iter);
    check_op(Op::merge, a, b, what + " merge");
    check_op(Op::subtract, a, b, what + " subtract");
    if (ka == 0 && kb == 0) {
      // Exact areas for two axis-aligned rectangles.
      const double ix =
          std::max<int64_t>(0, std::min(a[1].first, b[1].first) - std::max(a[0].first, b[0].first));
      const double iy = std::max<int64_t>(
          0, std::min(a[2].second, b[2].second) - std::max(a[0].second, b[0].second));
      const double aa = area_signed(a), ab = area_signed(b), ai = ix * iy;
      const Outcome s = run(Op::subtract, a, b);
      const double got = s.result > 0 ? signed_sum(s.list) : aa - signed_sum(s.list);
      EXPECT_DOUBLE_EQ(got, aa - ai) << what;
      const Outcome m = run(Op::merge, a, b);
      if (m.result == 1 && ai > 0) {
        // A copy of the outer one when nested, else the traced (clockwise) union.
        EXPECT_DOUBLE_EQ(std::fabs(area_signed(m.list[0])), aa + ab - ai) << what;
      }
      if (m.result == 0) {
        EXPECT_EQ(ai, 0) << what;
      }
    }
  }
  EXPECT_EQ(poly_trace_failures, 0);
}

TEST_F(PolyMerge, ListSubtractCutsAPour) {
  // A pour with a cutter inside, one crossing its edge, one overlapping the
  // first cutter's hole, one equal to a later piece and an empty polygon.
  glist* list = nullptr;
  poly_list_push(&list, make_poly(rect(0, 0, 400, 300)));
  poly_list_push(&list, poly_new(nullptr));
  glist* cutters = nullptr;
  const std::vector<Ring> cut_rings = {rect(50, 50, 100, 100), rect(80, 80, 130, 120),
                                       rect(350, 100, 450, 150), diamond(200, 150, 40, 20),
                                       rect(-10, 280, 30, 310)};
  for (const Ring& r : cut_rings) poly_list_append(&cutters, make_poly(r));
  int calls = 0;
  static int* counter;
  counter = &calls;
  poly_list_subtract(cutters, &list, [] { ++*counter; });
  EXPECT_GT(calls, 0);
  const std::vector<Ring> got = rings_of(list);
  for (const Ring& r : got) EXPECT_EQ(simple_problem(r), "");
  int wrong = 0;
  for (double x = -20.3; x < 460; x += 3.1)
    for (double y = -20.7; y < 320; y += 2.9) {
      if (near_edge(x, y, cut_rings) < 1.5) continue;
      bool expect = in_ring(x, y, rect(0, 0, 400, 300));
      for (const Ring& c : cut_rings) expect = expect && !in_ring(x, y, c);
      if (in_rings(x, y, got) != expect) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  // The area left: the pour less the cutters' parts inside it, the two
  // overlapping ones counted once (sampled on a unit grid).
  int64_t expect_area = 0;
  for (int x = 0; x < 400; ++x)
    for (int y = 0; y < 300; ++y) {
      bool in = true;
      for (const Ring& c : cut_rings) in = in && !in_ring(x + 0.5, y + 0.5, c);
      expect_area += in;
    }
  EXPECT_NEAR(even_odd_area(got), static_cast<double>(expect_area), 200);
  EXPECT_EQ(poly_trace_failures, 0);
  poly_list_free(&list);
  poly_list_free(&cutters);

  // Equal polygons: the one in the list goes.
  poly_list_push(&list, make_poly(rect(0, 0, 10, 10)));
  poly_list_push(&cutters, make_poly(rect(0, 0, 10, 10)));
  poly_list_subtract(cutters, &list, nullptr);
  EXPECT_EQ(list, nullptr);
  poly_list_free(&cutters);
}

// Outlines whose points lie inside or on each other without being the same
// outline bound different areas: the list polygon is cut, not dropped. The
// same outline, in either sense and from any point, is dropped.
TEST_F(PolyMerge, ListSubtractDropsOnlyTheSameOutline) {
  const Ring p = {{912, -4829}, {-3407, 3141}, {5459, 3767}, {2753, 1769}, {6516, 1456}};
  const Ring c = {{912, -4829}, {-3407, 3141}, {5459, 3767}, {1927, 2476}, {6516, 1456}};
  const Outcome direct = run(Op::subtract, p, c);
  ASSERT_GT(direct.result, 0);
  EXPECT_NEAR(signed_sum(direct.list), 1.42e6, 0.01e6);

  glist* list = nullptr;
  glist* cutters = nullptr;
  poly_list_push(&list, make_poly(p));
  poly_list_push(&cutters, make_poly(c));
  poly_list_subtract(cutters, &list, nullptr);
  const std::vector<Ring> got = rings_of(list);
  EXPECT_EQ(got, direct.list);
  int wrong = 0;
  for (int i = 0; i <= 100; ++i)
    for (int j = 0; j <= 100; ++j) {
      const double x = -3500 + i * 101.3, y = -4900 + j * 87.1;
      if (near_edge(x, y, {p, c}) < 1.5) continue;
      if (in_rings(x, y, got) != (in_ring(x, y, p) && !in_ring(x, y, c))) ++wrong;
    }
  EXPECT_EQ(wrong, 0);
  poly_list_free(&list);
  poly_list_free(&cutters);

  Ring turned(p.rbegin(), p.rend());
  std::rotate(turned.begin(), turned.begin() + 2, turned.end());
  poly_list_push(&list, make_poly(p));
  poly_list_push(&cutters, make_poly(turned));
  poly_list_subtract(cutters, &list, nullptr);
  EXPECT_EQ(list, nullptr);
  poly_list_free(&cutters);
  EXPECT_EQ(poly_trace_failures, 0);
}

TEST_F(PolyMerge, ListSubtractIndexKeepsThePlainResult) {
  std::mt19937 rng(77);
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 10; ++round) {
    glist* cutters = nullptr;
    for (int i = 0; i < 60; ++i) {
      const int x = uni(-50, 1000), y = uni(-50, 800);
      gpoly* c = uni(0, 2) == 0 ? make_poly(rect(x, y, x + uni(5, 80), y + uni(5, 80)))
                                : circ_outline_poly(x, y, uni(5, 60));
      poly_list_append(&cutters, c);
    }
    glist* a = nullptr;
    // The pour carries points every 25 units along its edges, so that it is
    // large enough for the edge index from the start.
    Ring pour;
    for (int x = 0; x < 1000; x += 25) pour.push_back({x, 0});
    for (int y = 0; y < 800; y += 25) pour.push_back({1000, y});
    for (int x = 1000; x > 0; x -= 25) pour.push_back({x, 800});
    for (int y = 800; y > 0; y -= 25) pour.push_back({0, y});
    poly_list_push(&a, make_poly(pour));
    poly_list_push(&a, make_poly(rect(300, 300, 320, 310)));
    poly_list_push(&a, poly_new(nullptr));
    glist* b = poly_list_copy(a);
    // poly_list_copy reverses; restore the same order.
    glist* rev = nullptr;
    while (b) {
      glist* n = b->next;
      b->next = rev;
      rev = b;
      b = n;
    }
    b = rev;
    poly_list_subtract(cutters, &a, nullptr);
    plain_list_subtract(cutters, &b);
    EXPECT_EQ(rings_of(a), rings_of(b)) << "round " << round;
    poly_list_free(&a);
    poly_list_free(&b);
    poly_list_free(&cutters);
  }
  EXPECT_EQ(poly_trace_failures, 0);
}

// Star-shaped outlines around a centre (simple), on coarse and on unit
// grids, and free point sequences (self-crossing as a rule).
Ring random_star(std::mt19937& rng, int n, int cx, int cy, int r_lo, int r_hi) {
  std::uniform_int_distribution<int> rad(r_lo, r_hi), jit(0, 200);
  Ring r;
  for (int i = 0; i < n; ++i) {
    const double ang = (i + jit(rng) / 256.0) * 2 * M_PI / n;
    const double d = rad(rng);
    r.push_back({static_cast<int64_t>(std::lround(cx + d * std::cos(ang))),
                 static_cast<int64_t>(std::lround(cy + d * std::sin(ang)))});
  }
  // Rounding may repeat a point or make an edge fold back on a tiny star.
  r.erase(std::unique(r.begin(), r.end()), r.end());
  return r;
}

// Copies a list in its own order.
glist* copy_in_order(const glist* l) {
  glist* out = nullptr;
  glist** link = &out;
  for (; l; l = l->next) {
    poly_list_push(link, poly_copy(l->item));
    link = &(*link)->next;
  }
  return out;
}

// Large outlines cut many times along their edges: the outlines the list
// subtraction keeps between cuts end exactly as the plain double loop leaves
// them, on pours of many shapes and scales, with cutters that overlap each
// other, split the pour, pass its vertices or touch it on a unit grid.
TEST_F(PolyMerge, ListSubtractOfLargeOutlinesKeepsThePlainResult) {
  std::mt19937 rng(4242);
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int round = 0; round < 60; ++round) {
    const int scale = round % 3 == 0 ? 1 : (round % 3 == 1 ? 10 : 100);
    // The pour: a rectangle, a 45-degree octagon or a star, with many
    // points.
    Ring pour;
    const int w = 60 * scale, h = 40 * scale;
    switch (round % 4) {
      case 0:
        for (int i = 0; i < 40; ++i) pour.push_back({i * w / 40, 0});
        for (int i = 0; i < 20; ++i) pour.push_back({w, i * h / 20});
        for (int i = 40; i > 0; --i) pour.push_back({i * w / 40, h});
        for (int i = 20; i > 0; --i) pour.push_back({0, i * h / 20});
        break;
      case 1: {
        const int c = 10 * scale;
        pour = {{c, 0}, {w - c, 0}, {w, c}, {w, h - c}, {w - c, h}, {c, h}, {0, h - c}, {0, c}};
        break;
      }
      default:
        pour = random_star(rng, 80, w / 2, h / 2, h / 4, h / 2);
        break;
    }
    glist* cutters = nullptr;
    const int n = uni(40, 160);
    for (int i = 0; i < n; ++i) {
      // Mostly near the pour's outline.
      const P& v = pour[uni(0, static_cast<int>(pour.size()) - 1)];
      const P& v2 = pour[(&v - &pour[0] + 1) % pour.size()];
      const double t = uni(0, 100) / 100.0;
      int x = static_cast<int>(v.first + t * (v2.first - v.first)) + uni(-2, 2) * scale;
      int y = static_cast<int>(v.second + t * (v2.second - v.second)) + uni(-2, 2) * scale;
      if (uni(0, 5) == 0) {
        x = uni(0, w);
        y = uni(0, h);
      }
      gpoly* c;
      switch (uni(0, 5)) {
        case 0:
          c = make_poly(rect(x, y, x + uni(1, 4 * scale), y + uni(1, 4 * scale)));
          break;
        case 1:
          c = make_poly(random_star(rng, uni(3, 9), x, y, 1, 1 + 3 * scale));
          break;
        case 2: {
          // A strip across the pour: splits it.
          const int x2 = uni(0, w);
          c = make_poly(rect(x2, -5 * scale, x2 + uni(1, 2 * scale), h + 5 * scale));
          break;
        }
        default:
          c = circ_outline_poly(x, y, uni(1, 5 * scale));
          break;
      }
      poly_list_append(&cutters, c);
    }
    glist* a = nullptr;
    poly_list_push(&a, make_poly(pour));
    poly_list_push(&a, make_poly(rect(w / 3, h / 3, w / 3 + 2 * scale, h / 3 + scale)));
    glist* b = copy_in_order(a);
    poly_list_subtract(cutters, &a, nullptr);
    const int64_t failures = poly_trace_failures;
    plain_list_subtract(cutters, &b);
    EXPECT_EQ(poly_trace_failures - failures, failures) << "round " << round;
    EXPECT_EQ(rings_of(a), rings_of(b)) << "round " << round;
    poly_list_free(&a);
    poly_list_free(&b);
    poly_list_free(&cutters);
    poly_trace_failures = 0;
  }
}

// A kept outline whose long edge passes within half a unit of one of its
// own vertices far away: a cut near one end of that edge routes it through
// that vertex, which splits the run of untouched edges there.
TEST_F(PolyMerge, ListSubtractRoutesAKeptEdgeThroughAFarVertex) {
  // The bottom edge runs from (0, 0) to (1000, 1); a notch comes down to
  // (500, 1), half a unit above it. The top edge zigzags through many
  // points.
  Ring pour = {{0, 0}, {1000, 1}, {1000, 300}};
  for (int x = 980; x > 520; x -= 20) pour.push_back({x, 300 + x / 20 % 2});
  pour.push_back({510, 300});
  pour.push_back({500, 1});
  pour.push_back({490, 300});
  for (int x = 470; x > 0; x -= 20) pour.push_back({x, 300 + x / 20 % 2});
  pour.push_back({0, 300});
  ASSERT_EQ(simple_problem(pour), "");
  for (int start = 0; start < 8; ++start) {
    Ring turned = pour;
    std::rotate(turned.begin(), turned.begin() + start * 5 % turned.size(), turned.end());
    glist* cutters = nullptr;
    // A cut in the top edge makes the pour a kept outline; then cuts at
    // both ends of the bottom edge, and another in the top edge.
    poly_list_append(&cutters, make_poly(rect(200, 290, 220, 310)));
    poly_list_append(&cutters, circ_outline_poly(4, 0, 3));
    poly_list_append(&cutters, circ_outline_poly(996, 1, 3));
    poly_list_append(&cutters, make_poly(rect(700, 290, 720, 310)));
    poly_list_append(&cutters, circ_outline_poly(300, 0, 2));
    glist* a = nullptr;
    poly_list_push(&a, make_poly(turned));
    glist* b = copy_in_order(a);
    poly_list_subtract(cutters, &a, nullptr);
    plain_list_subtract(cutters, &b);
    EXPECT_EQ(rings_of(a), rings_of(b)) << start;
    poly_list_free(&a);
    poly_list_free(&b);
    poly_list_free(&cutters);
  }
  EXPECT_EQ(poly_trace_failures, 0);
}

// Cutters a kept outline is not cut locally by: one without area (a line
// across it) and one that is the kept outline itself, met in later cuts.
TEST_F(PolyMerge, ListSubtractOfAKeptOutlineByALineAndByItself) {
  Ring pour;
  for (int i = 0; i < 60; ++i) {
    const double a = 2 * M_PI * i / 60;
    pour.push_back({std::lround(1000 * std::cos(a)), std::lround(1000 * std::sin(a))});
  }
  glist* first = nullptr;
  poly_list_append(&first, make_poly(rect(990, -20, 1010, 20)));
  // What the pour is after the first cut.
  glist* cut_once = nullptr;
  poly_list_push(&cut_once, make_poly(pour));
  plain_list_subtract(first, &cut_once);
  ASSERT_EQ(list_count(cut_once), 1);
  const Ring once = ring_of(cut_once->item);
  poly_list_free(&cut_once);

  for (int turn : {0, 1, 2}) {
    glist* cutters = nullptr;
    poly_list_append(&cutters, make_poly(rect(990, -20, 1010, 20)));
    if (turn < 2) {
      Ring same = once;
      if (turn) std::reverse(same.begin(), same.end());
      poly_list_append(&cutters, make_poly(same));
    } else {
      poly_list_append(&cutters, make_poly({{-2000, 5}, {0, 5}, {2000, 5}}));
    }
    poly_list_append(&cutters, circ_outline_poly(-1000, 0, 30));
    glist* a = nullptr;
    poly_list_push(&a, make_poly(pour));
    poly_list_push(&a, make_poly(rect(0, 0, 10, 10)));
    glist* b = copy_in_order(a);
    poly_list_subtract(cutters, &a, nullptr);
    plain_list_subtract(cutters, &b);
    EXPECT_EQ(rings_of(a), rings_of(b)) << turn;
    // Cut by itself the pour goes, and the square inside it.
    EXPECT_EQ(list_count(a), turn < 2 ? 0 : 2) << turn;
    poly_list_free(&a);
    poly_list_free(&b);
    poly_list_free(&cutters);
  }
  poly_list_free(&first);
}

// The indexed crossing search, edge routing and side tests give exactly the
// results of the plain loops over all pairs, on simple and on self-crossing
// outlines of many sizes.
TEST_F(PolyMerge, IndexedSearchKeepsThePlainResult) {
  std::mt19937 rng(1612);
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto shape = [&](int kind) -> Ring {
    switch (kind) {
      case 0:  // large star, far apart points
        return random_star(rng, uni(20, 400), uni(0, 3000), uni(0, 3000), uni(200, 1500),
                           uni(1600, 3000));
      case 1:  // small star on a unit grid: many near contacts
        return random_star(rng, uni(5, 40), uni(0, 30), uni(0, 30), uni(1, 10), uni(11, 25));
      case 2: {  // clearance outline
        gseg* sg = seg_new(uni(0, 3000), uni(0, 3000), uni(0, 3000), uni(0, 3000));
        gpoly* p = seg_outline_poly(sg, uni(3, 300));
        Ring r = ring_of(p);
        poly_free(p);
        seg_free(sg);
        return r;
      }
      default: {  // free points
        Ring r;
        for (int i = uni(3, 30); i > 0; --i) r.push_back({uni(0, 3000), uni(0, 3000)});
        return r;
      }
    }
  };
  for (int iter = 0; iter < 400; ++iter) {
    const Ring a = shape(uni(0, 3)), b = shape(iter % 4 == 0 ? uni(0, 3) : uni(0, 2));
    for (Op op : {Op::merge, Op::subtract}) {
      poly_merge_plain_search = true;
      const int64_t f0 = poly_trace_failures;
      const Outcome plain = run(op, a, b);
      const int64_t plain_failed = poly_trace_failures - f0;
      poly_merge_plain_search = false;
      const Outcome indexed = run(op, a, b);
      const int64_t indexed_failed = poly_trace_failures - f0 - plain_failed;
      EXPECT_EQ(indexed.result, plain.result) << iter;
      EXPECT_EQ(indexed.list, plain.list) << iter;
      EXPECT_EQ(indexed_failed, plain_failed) << iter;
    }
  }
}

TEST_F(PolyMerge, DropInnerRemovesNestedPolygons) {
  glist* list = nullptr;
  // Three levels: the middle and the innermost lie inside the outer one.
  poly_list_append(&list, make_poly(rect(10, 10, 20, 20)));
  poly_list_append(&list, make_poly(rect(0, 0, 100, 100)));
  poly_list_append(&list, make_poly(rect(5, 5, 50, 50)));
  poly_list_append(&list, make_poly(rect(200, 0, 300, 100)));
  poly_list_drop_inner(&list);
  EXPECT_EQ(rings_of(list), (std::vector<Ring>{rect(0, 0, 100, 100), rect(200, 0, 300, 100)}));
  poly_list_free(&list);
  // The outer one first: the later inner one goes.
  poly_list_append(&list, make_poly(rect(0, 0, 100, 100)));
  poly_list_append(&list, make_poly(rect(10, 10, 20, 20)));
  poly_list_drop_inner(&list);
  EXPECT_EQ(rings_of(list), (std::vector<Ring>{rect(0, 0, 100, 100)}));
  poly_list_free(&list);
}

TEST_F(PolyMerge, InsideCoincideAndOrientation) {
  gpoly* sq = make_poly(rect(0, 0, 100, 100));
  gpoly* in = make_poly(rect(10, 10, 20, 20));
  gpoly* edge = make_poly(rect(0, 0, 100, 50));  // every point on sq's outline
  gpoly* out = make_poly(rect(50, 50, 150, 150));
  gpoly* sq_cw = make_poly(Ring{{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  EXPECT_EQ(poly_inside_poly(sq, in), 1);
  EXPECT_EQ(poly_inside_poly(in, sq), 0);
  EXPECT_EQ(poly_inside_poly(sq, edge), 1);  // by the midpoint rule
  EXPECT_EQ(poly_inside_poly(sq, out), 0);
  EXPECT_EQ(poly_coincide(sq, sq_cw), 1);
  EXPECT_EQ(poly_coincide(sq, in), 0);
  EXPECT_EQ(poly_orientation(sq), 0);
  EXPECT_EQ(poly_orientation(sq_cw), 1);
  // The lowest point visited twice: the occurrence with the wider angle
  // between its neighbours decides.
  gpoly* twice = make_poly(Ring{{0, 0}, {100, 0}, {100, 100}, {50, 10}, {0, 0}, {-20, 100}});
  EXPECT_EQ(poly_orientation(twice), 0);
  gpoly* one = poly_new(nullptr);
  EXPECT_EQ(poly_orientation(one), 1);
  for (gpoly* p : {sq, in, edge, out, sq_cw, twice, one}) poly_free(p);
}

TEST_F(PolyMerge, DegenerateInputNeverCrashes) {
  // Self-crossing and degenerate outlines: no crash, no endless loop; a
  // result that cannot be traced consistently is refused (p stays).
  const Ring bow = {{0, 0}, {100, 100}, {100, 0}, {0, 100}};
  const Ring spike = {{0, 0}, {100, 0}, {100, 100}, {50, 100}, {50, 200}, {50, 100}, {0, 100}};
  const Ring line = {{0, 0}, {50, 50}, {100, 100}};
  const Ring one = {{5, 5}};
  const Ring sq = rect(0, 0, 100, 100);
  const struct {
    const char* name;
    const Ring* ring;
  } shapes[] = {{"bow", &bow}, {"spike", &spike}, {"line", &line}, {"one", &one}, {"sq", &sq}};
  for (const auto& a : shapes)
    for (const auto& b : shapes) {
      const std::string what = std::string(a.name) + " and " + b.name;
      check_op(Op::merge, *a.ring, *b.ring, what + " (merge)", 1.5, true, true);
      check_op(Op::subtract, *a.ring, *b.ring, what + " (subtract)", 1.5, false, true);
    }
  // The spike is a repeated edge out and back: the square's area stays.
  check_op(Op::subtract, spike, rect(40, 40, 60, 60), "spike");

  // A self-crossing cutter whose pieces cannot be linked into consistent
  // outlines: the operation gives up, adds nothing and p stays.
  const Ring tri = {{42, 21}, {50, 16}, {46, 93}};
  const Ring knot = {{76, 23}, {52, 74}, {54, 29}, {96, 18}, {3, 87}, {73, 37}, {66, 3}};
  const int64_t before = poly_trace_failures;
  const Outcome o = run(Op::subtract, tri, knot);
  EXPECT_EQ(poly_trace_failures, before + 1);
  EXPECT_EQ(o.result, 0);
  EXPECT_TRUE(o.list.empty());
}

}  // namespace
