#include "libs/graph/polyarea.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "libs/graph/outline.h"
#include "libs/graph/polymerge.h"
#include "support/graph/graph_fixture.h"
#include "support/graph/ring_oracle.h"

namespace {

using namespace zt::ring;

class PolyArea : public zt::GraphTest {
 protected:
  void SetUp() override {
    zt::GraphTest::SetUp();
    poly_trace_failures = 0;
    poly_area_rays_only = false;
  }
  void TearDown() override {
    poly_area_rays_only = false;
    zt::GraphTest::TearDown();
  }
};

Ring rect(int x1, int y1, int x2, int y2) { return {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}; }
Ring reversed(Ring r) {
  std::reverse(r.begin(), r.end());
  return r;
}

Ring ring_from(gpoly* p) {
  Ring r = ring_of(p);
  poly_free(p);
  return r;
}

// The union of the shapes (cut: the first shape less the union of the
// others) as rings, in the list's order.
std::vector<Ring> area_of(bool cut, const std::vector<Ring>& shapes, void (*progress)() = nullptr) {
  std::vector<gpoly*> polys;
  for (const Ring& r : shapes) polys.push_back(make_poly(r));
  glist* list = cut ? poly_area_cut(polys[0], polys.data() + 1, polys.size() - 1, progress)
                    : poly_area_union(polys.data(), polys.size(), progress);
  std::vector<Ring> out = rings_of(list);
  poly_list_free(&list);
  for (gpoly* p : polys) poly_free(p);
  return out;
}

// How many of the other contours hold a point just inside contour i (beside
// the middle of its first edge, on the side its sense calls inside).
int depth_of(const std::vector<Ring>& rs, size_t i) {
  const P &a = rs[i][0], &b = rs[i][1];
  const double len = std::hypot(b.first - a.first, b.second - a.second);
  const double side = area2(rs[i]) > 0 ? 1 : -1;
  const double px = (a.first + b.first) / 2.0 - side * (b.second - a.second) / len * 1e-3;
  const double py = (a.second + b.second) / 2.0 + side * (b.first - a.first) / len * 1e-3;
  int depth = 0;
  for (size_t j = 0; j < rs.size(); ++j)
    if (j != i && in_ring(px, py, rs[j])) ++depth;
  return depth;
}

// What is wrong with the contours as a result: each simple, no two crossing
// (touching at points is allowed), outer outlines counter-clockwise and
// holes clockwise.
std::string contours_problem(const std::vector<Ring>& rs) {
  for (size_t i = 0; i < rs.size(); ++i) {
    const std::string p = simple_problem(rs[i]);
    if (!p.empty()) return "contour " + std::to_string(i) + ": " + p;
    const bool hole = depth_of(rs, i) % 2 == 1;
    if (hole != (area2(rs[i]) < 0)) return "contour " + std::to_string(i) + " runs the wrong way";
  }
  for (size_t i = 0; i < rs.size(); ++i)
    for (size_t j = i + 1; j < rs.size(); ++j)
      for (size_t k = 0; k < rs[i].size(); ++k)
        for (size_t l = 0; l < rs[j].size(); ++l) {
          const P &a = rs[i][k], &b = rs[i][(k + 1) % rs[i].size()];
          const P &c = rs[j][l], &d = rs[j][(l + 1) % rs[j].size()];
          if (orient(a, b, c) * orient(a, b, d) < 0 && orient(c, d, a) * orient(c, d, b) < 0)
            return "contours " + std::to_string(i) + " and " + std::to_string(j) + " cross";
        }
  return "";
}

// Sample points (those within tol of an input edge left out) where the
// result's even-odd area differs from the reference: in the union of the
// shapes, or for a cut in the first shape and in none of the others. A
// point counts as in a shape when the shape winds round it.
int wrong_points(bool cut, const std::vector<Ring>& shapes, const std::vector<Ring>& got,
                 double tol = 1.5) {
  int64_t x1 = 1 << 30, y1 = 1 << 30, x2 = -(1 << 30), y2 = -(1 << 30);
  for (const Ring& r : shapes)
    for (auto [x, y] : r) {
      x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
    }
  const int steps = 100;
  const double sx = (x2 - x1 + 20) / static_cast<double>(steps);
  const double sy = (y2 - y1 + 20) / static_cast<double>(steps);
  int wrong = 0;
  for (int i = 0; i <= steps; ++i)
    for (int j = 0; j <= steps; ++j) {
      const double x = x1 - 10 + (i + 0.3183) * sx, y = y1 - 10 + (j + 0.2718) * sy;
      if (near_edge(x, y, shapes) <= tol) continue;
      bool covered = false;
      for (size_t k = cut ? 1 : 0; k < shapes.size(); ++k)
        covered = covered || in_ring(x, y, shapes[k]);
      const bool expect = cut ? in_ring(x, y, shapes[0]) && !covered : covered;
      if (in_rings(x, y, got) != expect) ++wrong;
    }
  return wrong;
}

double even_odd_area(const std::vector<Ring>& rs) {
  double s = 0;
  for (const Ring& r : rs) s += area2(r) / 2;  // holes run clockwise
  return s;
}

// Four bars overlapping at the corners of a square frame: the frame's
// middle is covered by none of them.
std::vector<Ring> frame_bars() {
  return {rect(100, 100, 500, 180), rect(420, 100, 500, 500), rect(100, 420, 500, 500),
          rect(100, 100, 180, 500)};
}

TEST_F(PolyArea, ARingOfPolygonsKeepsTheRegionItEncloses) {
  // The union is the frame: its outer outline and its hole.
  const std::vector<Ring> u = area_of(false, frame_bars());
  ASSERT_EQ(u.size(), 2u);
  EXPECT_EQ(contours_problem(u), "");
  EXPECT_DOUBLE_EQ(even_odd_area(u), 400.0 * 400 - 240.0 * 240);
  EXPECT_EQ(wrong_points(false, frame_bars(), u), 0);

  // Cut from a larger outline: the outline, the frame as a hole in it, and
  // the frame's middle as an island.
  std::vector<Ring> shapes = {rect(0, 0, 600, 600)};
  for (const Ring& r : frame_bars()) shapes.push_back(r);
  const std::vector<Ring> c = area_of(true, shapes);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(contours_problem(c), "");
  EXPECT_DOUBLE_EQ(even_odd_area(c), 600.0 * 600 - 400.0 * 400 + 240.0 * 240);
  EXPECT_EQ(wrong_points(true, shapes, c), 0);
  EXPECT_TRUE(in_rings(300, 300, c));
  EXPECT_FALSE(in_rings(140, 300, c));
}

TEST_F(PolyArea, TableOfCases) {
  struct row {
    const char* what;
    bool cut;
    std::vector<Ring> shapes;
    size_t contours;
    double area;
  };
  const Ring bow_tie = {{0, 0}, {100, 100}, {100, 0}, {0, 100}};  // crosses itself at (50, 50)
  const std::vector<row> rows = {
      {"disjoint", false, {rect(0, 0, 10, 10), rect(20, 0, 30, 10)}, 2, 200},
      {"nested", false, {rect(0, 0, 100, 100), rect(20, 20, 30, 30)}, 1, 10000},
      {"equal, one turned the other way",
       false,
       {rect(0, 0, 10, 10), reversed(rect(0, 0, 10, 10))},
       1,
       100},
      {"sharing an edge", false, {rect(0, 0, 10, 10), rect(10, 0, 20, 10)}, 1, 200},
      {"touching at a corner", false, {rect(0, 0, 10, 10), rect(10, 10, 20, 20)}, 2, 200},
      {"crossing itself", false, {bow_tie}, 2, 5000},
      {"a cutter covering the outline", true, {rect(10, 10, 20, 20), rect(0, 0, 30, 30)}, 0, 0},
      {"a cutter outside the outline", true, {rect(0, 0, 10, 10), rect(20, 20, 30, 30)}, 1, 100},
      {"a cutter inside the outline", true, {rect(0, 0, 100, 100), rect(20, 20, 30, 30)}, 2, 9900},
      {"a cutter across an edge", true, {rect(0, 0, 100, 100), rect(-10, 40, 50, 60)}, 1, 9000},
      {"a cutter splitting the outline",
       true,
       {rect(0, 0, 100, 100), rect(-10, 40, 110, 60)},
       2,
       8000},
      {"overlapping cutters inside",
       true,
       {rect(0, 0, 100, 100), rect(20, 20, 40, 40), rect(30, 30, 50, 50)},
       2,
       10000 - 700},
      {"the outline turned the other way",
       true,
       {reversed(rect(0, 0, 100, 100)), rect(20, 20, 30, 30)},
       2,
       9900},
      {"a degenerate cutter",
       true,
       {rect(0, 0, 100, 100), {{10, 10}, {20, 20}, {30, 30}}},
       1,
       10000},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::vector<Ring> got = area_of(r.cut, r.shapes);
    EXPECT_EQ(got.size(), r.contours);
    EXPECT_EQ(contours_problem(got), "");
    EXPECT_DOUBLE_EQ(even_odd_area(got), r.area);
    EXPECT_EQ(wrong_points(r.cut, r.shapes, got), 0);
  }
  EXPECT_EQ(poly_trace_failures, 0);
}

TEST_F(PolyArea, WithoutACutterTheOutlineIsCopiedAsItStands) {
  // Clockwise, with a point in line: kept as it is.
  const Ring outline = {{0, 0}, {0, 100}, {50, 100}, {100, 100}, {100, 0}};
  const std::vector<Ring> got = area_of(true, {outline});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], outline);
}

// Random round, square and turned shapes, many overlapping, as the voids of
// a pour are: the area matches the reference away from the edges, the
// contours are a sound even-odd list, and the same shapes in another order
// and sense give the very same contours, as does a ray for every edge.
TEST_F(PolyArea, RandomShapesAgainstTheReferenceInAnyOrder) {
  std::mt19937 rng(20261218);
  auto uni = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto shape = [&]() -> Ring {
    switch (uni(0, 3)) {
      case 0: {
        const int x = uni(0, 300), y = uni(0, 300);
        return rect(x, y, x + uni(1, 80), y + uni(1, 80));
      }
      case 1:
        return ring_from(circ_outline_poly(uni(0, 300), uni(0, 300), uni(3, 60)));
      case 2: {
        gbox* b = box_new(uni(0, 250), uni(0, 250), uni(250, 300), uni(250, 300));
        const Ring r = ring_from(box_outline_poly(b, uni(1, 30)));
        box_free(b);
        return r;
      }
      default: {
        gseg* s = seg_new(uni(0, 300), uni(0, 300), uni(0, 300), uni(0, 300));
        const Ring r = ring_from(seg_outline_poly(s, uni(2, 25)));
        seg_free(s);
        return r;
      }
    }
  };
  for (int iter = 0; iter < 80; ++iter) {
    const std::string what = "iteration " + std::to_string(iter);
    const bool cut = iter % 3 != 0;
    std::vector<Ring> shapes;
    if (cut)
      shapes.push_back(iter % 2 ? rect(20, 30, 280, 290)
                                : Ring{{150, 0}, {300, 150}, {150, 300}, {0, 150}});
    const int n = uni(2, 25);
    for (int k = 0; k < n; ++k) shapes.push_back(shape());
    const std::vector<Ring> got = area_of(cut, shapes);
    EXPECT_EQ(contours_problem(got), "") << what;
    EXPECT_EQ(wrong_points(cut, shapes, got), 0) << what;
    std::vector<Ring> other = shapes;
    std::reverse(other.begin() + (cut ? 1 : 0), other.end());
    for (Ring& r : other) std::rotate(r.begin(), r.begin() + 1, r.end());
    for (size_t k = 1; k < other.size(); k += 2) other[k] = reversed(other[k]);
    EXPECT_EQ(area_of(cut, other), got) << what;
    poly_area_rays_only = true;
    EXPECT_EQ(area_of(cut, shapes), got) << what << ": every edge by its own ray";
    poly_area_rays_only = false;
  }
  EXPECT_EQ(poly_trace_failures, 0);
}

int progress_calls = 0;
void count_progress() { ++progress_calls; }

TEST_F(PolyArea, ProgressAndEmptyInput) {
  // A grid of overlapping squares: thousands of edges report progress.
  std::vector<Ring> shapes;
  for (int i = 0; i < 40; ++i)
    for (int j = 0; j < 40; ++j) shapes.push_back(rect(i * 10, j * 10, i * 10 + 12, j * 10 + 12));
  progress_calls = 0;
  const std::vector<Ring> got = area_of(false, shapes, count_progress);
  EXPECT_GT(progress_calls, 0);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_DOUBLE_EQ(even_odd_area(got), 402.0 * 402);

  EXPECT_EQ(poly_area_union(nullptr, 0, nullptr), nullptr);
  EXPECT_EQ(poly_area_cut(nullptr, nullptr, 0, nullptr), nullptr);
  gpoly* line = make_poly({{0, 0}, {10, 10}, {20, 20}});
  const gpoly* one[] = {line};
  EXPECT_EQ(poly_area_union(one, 1, nullptr), nullptr);
  poly_free(line);
}

}  // namespace
