// Edge indexes of large polygons: what a box query finds, when an index is
// made and dropped, and every polygon test that uses one against the same
// test walking every edge (edge_index_enabled off), on seeded random
// polygons on a coarse grid, so that collinear runs, repeated points,
// horizontal and vertical edges and vertices on a query's line all occur.
// The same for the contour indexes of long polygon lists: what they find,
// the scope they live in, what drops them, and the list tests through them
// against the walk over every contour.
#include "libs/graph/edgeidx.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "libs/graph/dist.h"
#include "libs/graph/isect.h"
#include "support/graph/graph_fixture.h"

namespace {

class EdgeIndex : public zt::GraphTest {};

// The two forms of one test: through the indexes, then walking every edge.
template <class F>
auto both(F f) {
  const auto indexed = f();
  edge_index_enabled = false;
  const auto plain = f();
  edge_index_enabled = true;
  return std::make_pair(indexed, plain);
}

gpoly* poly_of(const std::vector<std::pair<int32_t, int32_t>>& pts) {
  gpnt* head = nullptr;
  gpnt* tail = nullptr;
  for (auto [x, y] : pts) tail = pnt_insert(&head, tail, x, y);
  gpoly* p = poly_new(head);
  pnt_free_list(&head);
  return p;
}

// A closed wavy ring about (cx, cy) of n points on a grid of 10, some of its
// points repeated or in line with their neighbours.
gpoly* random_ring(std::mt19937& rng, int32_t cx, int32_t cy, int32_t r, int n) {
  std::uniform_int_distribution<int> wobble(-r / 3, r / 3), kind(0, 9);
  std::vector<std::pair<int32_t, int32_t>> pts;
  for (int i = 0; i < n; ++i) {
    const double a = 6.283185307179586 * i / n;
    const int32_t rr = r + wobble(rng);
    int32_t x = cx + static_cast<int32_t>(rr * std::cos(a)) / 10 * 10;
    int32_t y = cy + static_cast<int32_t>(rr * std::sin(a)) / 10 * 10;
    const int k = kind(rng);
    if (k == 0 && !pts.empty()) x = pts.back().first;   // a vertical edge
    if (k == 1 && !pts.empty()) y = pts.back().second;  // a horizontal edge
    pts.push_back({x, y});
    if (k == 2) pts.push_back({x, y});  // a repeated point
  }
  return poly_of(pts);
}

TEST_F(EdgeIndex, FindsExactlyTheEdgesWhoseBoxesMeetAndThoseAcrossARay) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> pos(-1200, 1200), size(0, 400);
  for (int round = 0; round < 20; ++round) {
    gpoly* p = random_ring(rng, 0, 0, 800, 40 + round * 50);
    const gedge_index* ix = poly_edge_index(p);
    ASSERT_NE(ix, nullptr);
    const auto n = static_cast<uint32_t>(ix->xs.size());
    for (int q = 0; q < 50; ++q) {
      const int64_t x1 = pos(rng), y1 = pos(rng), x2 = x1 + size(rng), y2 = y1 + size(rng) / 4;
      std::vector<uint32_t> want;
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = i + 1 == n ? 0 : i + 1;
        if (std::min(ix->xs[i], ix->xs[j]) <= x2 && std::max(ix->xs[i], ix->xs[j]) >= x1 &&
            std::min(ix->ys[i], ix->ys[j]) <= y2 && std::max(ix->ys[i], ix->ys[j]) >= y1)
          want.push_back(i);
      }
      std::vector<uint32_t> got;
      edge_index_find(ix, x1, y1, x2, y2, &got);
      ASSERT_EQ(got, want) << "round " << round << " query " << q;
      // The ray from (x2, y1) to the left: the edges across its line.
      std::vector<uint32_t> ray_want, ray_got;
      for (uint32_t i = 0; i < n; ++i) {
        const uint32_t j = i + 1 == n ? 0 : i + 1;
        if (std::min(ix->xs[i], ix->xs[j]) <= x2 && std::min(ix->ys[i], ix->ys[j]) <= y1 &&
            std::max(ix->ys[i], ix->ys[j]) >= y1)
          ray_want.push_back(i);
      }
      edge_index_ray(ix, x2, y1, &ray_got);
      std::sort(ray_got.begin(), ray_got.end());
      ASSERT_EQ(ray_got, ray_want) << "round " << round << " ray " << q;
    }
    poly_free(p);
  }
}

TEST_F(EdgeIndex, MadeForLargePolygonsKeptUntilThePointsChangeAndFreedWithThem) {
  std::mt19937 rng(1);
  gpoly* small = random_ring(rng, 0, 0, 500, EDGE_INDEX_MIN_POINTS / 2);
  EXPECT_EQ(poly_edge_index(small), nullptr);
  gpoly* large = random_ring(rng, 0, 0, 500, 3 * EDGE_INDEX_MIN_POINTS);
  EXPECT_EQ(large->edges, nullptr) << "made on first need";
  pnt_in_poly(0, 0, large);
  const gedge_index* ix = large->edges;
  ASSERT_NE(ix, nullptr);
  EXPECT_EQ(poly_edge_index(large), ix) << "kept";
  EXPECT_EQ(edge_index_count(), 1);
  // Moved points: the index goes and the next test makes one of the new points.
  poly_transform(large, 0, 0, 5000, 0, 0);
  EXPECT_EQ(large->edges, nullptr);
  EXPECT_EQ(pnt_in_poly(5000, 0, large), [&] {
    edge_index_enabled = false;
    const int r = pnt_in_poly(5000, 0, large);
    edge_index_enabled = true;
    return r;
  }());
  EXPECT_NE(large->edges, nullptr);
  poly_set_points(large, small->pnts);
  EXPECT_EQ(large->edges, nullptr);
  EXPECT_EQ(edge_index_count(), 0);
  // A copy gets its own; freeing the polygon frees it; graph_exit frees the rest.
  gpoly* other = random_ring(rng, 0, 0, 500, 100);
  gpoly* copy = poly_copy(other);
  ASSERT_NE(poly_edge_index(other), nullptr);
  EXPECT_EQ(copy->edges, nullptr);
  ASSERT_NE(poly_edge_index(copy), nullptr);
  EXPECT_EQ(edge_index_count(), 2);
  poly_free(other);
  EXPECT_EQ(edge_index_count(), 1);
  edge_index_enabled = false;
  EXPECT_EQ(poly_edge_index(copy), nullptr) << "the plain form uses no index";
  edge_index_enabled = true;
  poly_free(copy);
  poly_free(small);
  poly_free(large);
  EXPECT_EQ(edge_index_count(), 0);
  gpoly* left = random_ring(rng, 0, 0, 500, 100);
  ASSERT_NE(poly_edge_index(left), nullptr);
  poly_free(left);
  gpoly* kept = random_ring(rng, 0, 0, 500, 100);
  ASSERT_NE(poly_edge_index(kept), nullptr);
  edge_index_free_all();
  EXPECT_EQ(kept->edges, nullptr);
  EXPECT_EQ(edge_index_count(), 0);
  poly_free(kept);
}

// A pour's copper as one contour, the way a fill joins its holes: an outer
// rectangle walked with a zero-width bridge from its left edge to each hole
// (a small square or a wavy ring) and back, the holes in rows across it.
gpoly* bridged_pour(std::mt19937& rng, int32_t w, int32_t h, int cols, int rows) {
  std::vector<std::pair<int32_t, int32_t>> pts{{0, 0}, {w, 0}, {w, h}};
  std::uniform_int_distribution<int> wobble(0, 2);
  for (int r = rows - 1; r >= 0; --r) {
    const int32_t y = (r + 1) * h / (rows + 1) / 10 * 10;
    pts.push_back({0, y});
    for (int c = 0; c < cols; ++c) {
      const int32_t x = (c + 1) * w / (cols + 1) / 10 * 10;
      // Along the bridge to the hole's left point, round the hole, back.
      pts.push_back({x - 10, y});
      if (c % 2 == 0) {
        pts.insert(pts.end(), {{x - 10, y - 10 - 5 * wobble(rng)},
                               {x + 10, y - 10},
                               {x + 10, y + 10},
                               {x - 10, y + 10},
                               {x - 10, y}});
      } else {
        for (int k = 1; k < 12; ++k) {
          const double a = 3.141592653589793 + 6.283185307179586 * k / 12;
          pts.push_back({x + static_cast<int32_t>(std::lround(12 * std::cos(a))),
                         y + static_cast<int32_t>(std::lround(12 * std::sin(a)))});
        }
        pts.push_back({x - 10, y});
      }
    }
    pts.push_back({0, y});
  }
  pts.push_back({0, h});
  return poly_of(pts);
}

// Large polygons have rows of a single y for the ray, where the part of the
// row left of the point is added up once for all; the inside test there,
// at every point of a fine grid (vertices, edges, bridges and holes
// included) and on wide edges kept apart, is that of the walk over every
// edge.
TEST_F(EdgeIndex, InsideTestOnRowsOfOneYAgreesWithTheWalk) {
  std::mt19937 rng(8);
  // A saw of 600 teeth 0 to 4 high over a strip 100 high: many vertices on
  // every row, runs of equal height, sloped and vertical edges.
  std::vector<std::pair<int32_t, int32_t>> saw{{1200, 0}, {0, 0}};
  std::uniform_int_distribution<int> tooth(0, 4);
  for (int32_t x = 0; x < 1200; x += 2) saw.push_back({x, 100 + tooth(rng)});
  gpoly* dense = poly_of(saw);
  gpoly* pour = bridged_pour(rng, 3000, 240, 48, 4);
  for (gpoly* p : {dense, pour}) {
    const gedge_index* ix = poly_edge_index(p);
    ASSERT_NE(ix, nullptr);
    edge_index_rays_make(ix);
    ASSERT_EQ(ix->ray_h, 1) << "rows of one y";
    const int32_t step = p == dense ? 1 : 5;
    for (int32_t y = ix->y1 - 10; y <= ix->y2 + 10; y += step)
      for (int32_t x = ix->x1 - 20; x <= ix->x2 + 20; x += step) {
        auto r = both([&] { return pnt_in_poly_test(x, y, p, 0); });
        ASSERT_EQ(r.first, r.second) << x << "," << y;
      }
  }
  EXPECT_GT(poly_edge_index(pour)->ray_wide_edges.size(), 0u) << "wide edges kept apart";
  poly_free(dense);
  poly_free(pour);
}

class EdgeIndexRandom : public zt::GraphTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(EdgeIndexRandom, PolygonTestsAgreeWithTheWalkOverEveryEdge) {
  std::mt19937 rng(GetParam());
  std::uniform_int_distribution<int> pos(-1500, 1500), len(0, 600), npts(32, 400);
  auto grid = [&] { return pos(rng) / 10 * 10; };
  gpoly* a = random_ring(rng, grid(), grid(), 900, npts(rng));
  gpoly* b = random_ring(rng, grid(), grid(), 300, npts(rng));
  gpoly* c = random_ring(rng, grid(), grid(), 100, npts(rng));
  glist* list = nullptr;
  for (gpoly* p : {a, b, c}) poly_list_append(&list, poly_copy(p));
  for (int q = 0; q < 300; ++q) {
    const int32_t x = grid(), y = grid();
    const int32_t x2 = x + len(rng) / 10 * 10 * (q % 3 == 0 ? 0 : 1), y2 = y + len(rng) / 10 * 10;
    const gseg s = zt::S(x, y, x2, y2);
    const gbox box = zt::B(std::min(x, x2), std::min(y, y2), std::max(x, x2), std::max(y, y2));
    for (gpoly* p : {a, b, c}) {
      SCOPED_TRACE(testing::Message() << "query " << q << " at " << x << "," << y);
      auto r1 = both([&] { return pnt_in_poly_test(x, y, p, 0); });
      EXPECT_EQ(r1.first, r1.second);
      auto r2 = both([&] { return pnt_poly_dist2(x, y, p); });
      EXPECT_EQ(r2.first, r2.second);
      auto r3 = both([&] { return seg_poly_overlap(&s, p); });
      EXPECT_EQ(r3.first, r3.second);
      auto r4 = both([&] { return seg_poly_dist2(&s, p); });
      EXPECT_EQ(r4.first, r4.second);
      auto r5 = both([&] { return box_poly_dist2(&box, p); });
      EXPECT_EQ(r5.first, r5.second);
      auto r6 = both([&] { return box_poly_overlap(&box, p); });
      EXPECT_EQ(r6.first, r6.second);
    }
    auto r7 = both([&] { return pnt_in_poly_list(x, y, nullptr, list); });
    EXPECT_EQ(r7.first, r7.second);
  }
  for (gpoly* p : {a, b, c})
    for (gpoly* q : {a, b, c}) {
      auto r = both([&] { return poly_poly_dist2(p, q); });
      EXPECT_EQ(r.first, r.second);
    }
  // Moved apart, the polygons measure their gap; moved into each other they touch.
  for (int32_t dx : {0, 40, 700, 3000}) {
    gpoly* m = poly_copy(b);
    poly_transform(m, 0, 0, dx, dx / 2, 0);
    auto r = both([&] { return std::make_pair(poly_poly_dist2(a, m), poly_poly_dist2(m, a)); });
    EXPECT_EQ(r.first, r.second) << dx;
    poly_free(m);
  }
  // A small polygon (no index of its own) against the large one, both ways:
  // inside it, across its outline and apart.
  for (int k = 0; k < 40; ++k) {
    gpoly* s = random_ring(rng, grid(), grid(), 20 + k * 5, 8);
    auto r = both([&] { return std::make_pair(poly_poly_dist2(s, a), poly_poly_dist2(a, s)); });
    EXPECT_EQ(r.first, r.second) << k;
    poly_free(s);
  }
  poly_list_free(&list);
  for (gpoly* p : {a, b, c}) poly_free(p);
}

INSTANTIATE_TEST_SUITE_P(Seeds, EdgeIndexRandom, ::testing::Range(1u, 13u));

}  // namespace

// ---- Contour indexes ----------------------------------------------------------------

// A pour as the refill leaves it: one large outline and many small hole
// rings inside it (some touching or overlapping each other, some on its
// edge), plus an island outside, in a shuffled order.
glist* holey_list(std::mt19937& rng, int holes) {
  std::uniform_int_distribution<int> pos(-1400, 1400), r(20, 120), n(4, 40);
  std::vector<gpoly*> polys;
  polys.push_back(random_ring(rng, 0, 0, 1800, 200));
  polys.push_back(random_ring(rng, 4000, 0, 300, 50));
  for (int i = 0; i < holes; ++i)
    polys.push_back(random_ring(rng, pos(rng) / 10 * 10, pos(rng) / 10 * 10, r(rng), n(rng)));
  std::shuffle(polys.begin(), polys.end(), rng);
  glist* list = nullptr;
  for (gpoly* p : polys) poly_list_append(&list, p);
  return list;
}

TEST_F(EdgeIndex, ContourIndexFindsExactlyTheContoursWhoseBoxesMeet) {
  std::mt19937 rng(3);
  glist* list = holey_list(rng, 300);
  const contour_index_scope scope;
  const gcontour_index* cx = contour_index_of(list);
  ASSERT_NE(cx, nullptr);
  ASSERT_EQ(cx->items.size(), static_cast<size_t>(list_count(list)));
  std::uniform_int_distribution<int> pos(-2500, 4500), size(0, 600);
  for (int q = 0; q < 200; ++q) {
    const int64_t x1 = pos(rng), y1 = pos(rng) / 2, x2 = x1 + size(rng) * (q % 4 != 0),
                  y2 = y1 + size(rng) * (q % 4 != 0);
    std::vector<uint32_t> want;
    uint32_t i = 0;
    for (const glist* l = list; l; l = l->next, ++i) {
      const gbox* b = l->item->box;
      if (b->x1 <= x2 && b->x2 >= x1 && b->y1 <= y2 && b->y2 >= y1) want.push_back(i);
    }
    std::vector<uint32_t> got;
    contour_index_find(cx, x1, y1, x2, y2, &got);
    ASSERT_EQ(got, want) << "query " << q;
  }
  int32_t x1, y1, x2, y2;
  ASSERT_EQ(poly_list_extent(list, &x1, &y1, &x2, &y2), 1);
  const auto plain = [&] {
    edge_index_enabled = false;
    int32_t e[4];
    poly_list_extent(list, &e[0], &e[1], &e[2], &e[3]);
    edge_index_enabled = true;
    return std::vector<int32_t>(e, e + 4);
  }();
  EXPECT_EQ((std::vector<int32_t>{x1, y1, x2, y2}), plain);
  poly_list_free(&list);
}

TEST_F(EdgeIndex, ContourIndexLivesInAScopeUntilItsListChanges) {
  std::mt19937 rng(4);
  glist* list = holey_list(rng, 40);
  glist* short_list = holey_list(rng, CONTOUR_INDEX_MIN - 3);  // 2 + 13 contours
  EXPECT_EQ(contour_index_of(list), nullptr) << "none outside a scope";
  contour_index_scope_begin();
  EXPECT_EQ(contour_index_of(short_list), nullptr) << "too few contours";
  const gcontour_index* cx = contour_index_of(list);
  ASSERT_NE(cx, nullptr);
  EXPECT_EQ(contour_index_of(list), cx) << "kept";
  EXPECT_EQ(contour_index_count(), 1);
  {
    const contour_index_scope inner;  // nested: the end of the inner scope keeps it
  }
  EXPECT_EQ(contour_index_of(list), cx);
  // What changes the list drops its index: a contour appended, the contours
  // moved, a node freed, and the code that relinks a list by hand.
  poly_list_append(&list, random_ring(rng, 0, 0, 50, 8));
  EXPECT_EQ(contour_index_count(), 0);
  cx = contour_index_of(list);
  ASSERT_NE(cx, nullptr);
  EXPECT_EQ(cx->items.size(), 43u);
  const int32_t left = cx->x1;
  poly_list_transform(list, 0, 0, 100, 0, 0);
  EXPECT_EQ(contour_index_count(), 0);
  ASSERT_NE(contour_index_of(list), nullptr);
  EXPECT_EQ(contour_index_of(list)->x1, left + 100) << "made again of the moved contours";
  contour_index_forget(list);
  EXPECT_EQ(contour_index_count(), 0);
  ASSERT_NE(contour_index_of(list), nullptr);
  edge_index_enabled = false;
  EXPECT_EQ(contour_index_of(short_list), nullptr);
  edge_index_enabled = true;
  glist* head = list;
  list = list->next;
  poly_list_node_free(head);
  EXPECT_EQ(contour_index_count(), 0) << "the freed first node's index went with it";
  ASSERT_NE(contour_index_of(list), nullptr);
  contour_index_scope_end();
  EXPECT_EQ(contour_index_count(), 0) << "the outermost end frees them";
  EXPECT_EQ(contour_index_of(list), nullptr);
  // graph_exit's free of every index also ends a scope left open.
  contour_index_scope_begin();
  ASSERT_NE(contour_index_of(list), nullptr);
  edge_index_free_all();
  EXPECT_EQ(contour_index_count(), 0);
  EXPECT_EQ(contour_index_scope_open(), 0);
  poly_list_free(&list);
  poly_list_free(&short_list);
}

class ContourIndexRandom : public zt::GraphTest, public ::testing::WithParamInterface<unsigned> {};

// The inside test, the edges found near a box (in the order visited) and the
// extent of a long list, through its contour index in a scope, against the
// walk over every contour and every edge.
TEST_P(ContourIndexRandom, ListTestsAgreeWithTheWalkOverEveryContour) {
  std::mt19937 rng(GetParam());
  glist* list = holey_list(rng, 60 + static_cast<int>(GetParam()) * 20);
  std::uniform_int_distribution<int> pos(-2200, 4500), len(0, 500);
  auto edges_near = [&](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    std::vector<int32_t> seen;
    poly_list_edges_near(list, x1, y1, x2, y2, [&](int32_t a, int32_t b, int32_t c, int32_t d) {
      // The walk gives every edge; only those meeting the box count.
      if (std::min(a, c) <= x2 && std::max(a, c) >= x1 && std::min(b, d) <= y2 &&
          std::max(b, d) >= y1)
        seen.insert(seen.end(), {a, b, c, d});
      return 0;
    });
    return seen;
  };
  const contour_index_scope scope;
  for (int q = 0; q < 300; ++q) {
    const int32_t x = pos(rng) / 10 * 10, y = pos(rng) / 20 * 10;
    SCOPED_TRACE(testing::Message() << "query " << q << " at " << x << "," << y);
    auto in = both([&] { return pnt_in_poly_list(x, y, nullptr, list); });
    EXPECT_EQ(in.first, in.second);
    const int64_t w = len(rng), h = len(rng) / 2;
    auto near = both([&] { return edges_near(x, y, x + w, y + h); });
    EXPECT_EQ(near.first, near.second);
  }
  EXPECT_EQ(contour_index_count(), 1);
  poly_list_free(&list);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ContourIndexRandom, ::testing::Range(1u, 7u));
