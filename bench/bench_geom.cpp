// The hot geometry calls of clearance checks, pours and picking.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"

namespace {

// Times single geometry calls on random input drawn from fixed seeds before the loop starts. Each
// benchmark cycles through 1024 inputs by masking its index, which needs a power of two, and hands
// each result to DoNotOptimize so that the call is not dropped. The segment benchmark takes its
// mix of directions from its argument; the two polygon ones share the star outline.
std::vector<gseg> random_segs(int n, unsigned seed, int kinds) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> c(-27000, 27000), len(-2000, 2000), k(0, kinds - 1);
  std::vector<gseg> v(n);
  for (auto& s : v) {
    // Lengths may be negative or 0, so segments run both ways and can shrink to a point.
    int x = c(rng), y = c(rng), l = len(rng);
    s.tag = GSEG_TAG;
    switch (k(rng)) {
      case 0:
        seg_set(&s, x, y, x + l, y);
        break;
      case 1:
        seg_set(&s, x, y, x, y + l);
        break;
      case 2:
        seg_set(&s, x, y, x + l, y + l);
        break;
      case 3:
        seg_set(&s, x, y, x + l, y - l);
        break;
      default:
        // Reached only when kinds is 5 or more; two separate lengths give any slope.
        seg_set(&s, x, y, x + len(rng), y + len(rng));
        break;
    }
  }
  return v;
}

// A star-shaped outline with n vertices around the origin.
gpoly* star(int n) {
  gpnt* head = nullptr;
  for (int i = 0; i < n; ++i) {
    // Radii alternate between 12000 at even and 20000 at odd vertices. With n = 16, vertex 0 is
    // (12000, 0) and vertex 1, at 22.5 degrees, is (18477, 7653).
    double a = i * 2 * M_PI / n, r = i % 2 ? 20000 : 12000;
    pnt_append(&head, static_cast<int32_t>(r * std::cos(a)), static_cast<int32_t>(r * std::sin(a)));
  }
  gpoly* p = poly_new(head);
  pnt_free_list(&head);
  return p;
}

// Orthogonal and diagonal traces (the common case), then any angle.
void BM_SegSegDist2(benchmark::State& state) {
  auto a = random_segs(1024, 1, static_cast<int>(state.range(0)));
  auto b = random_segs(1024, 2, static_cast<int>(state.range(0)));
  size_t i = 0;
  for (auto _ : state) {
    // 7 shares no factor with 1024, so b is visited in full but in another order than a: i = 200
    // pairs a[200] with b[376].
    benchmark::DoNotOptimize(seg_seg_dist2(&a[i & 1023], &b[(i * 7) & 1023]));
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SegSegDist2)->Arg(4)->Arg(5);

void BM_PntInPoly(benchmark::State& state) {
  graph_init();
  gpoly* p = star(static_cast<int>(state.range(0)));
  std::mt19937 rng(3);
  // Slightly wider than the outer radius of 20000, so points can fall inside or outside the
  // outline.
  std::uniform_int_distribution<int> c(-21000, 21000);
  std::vector<std::pair<int, int>> pts(1024);
  for (auto& q : pts) q = {c(rng), c(rng)};
  size_t i = 0;
  for (auto _ : state) {
    auto [x, y] = pts[i++ & 1023];
    benchmark::DoNotOptimize(pnt_in_poly(x, y, p));
  }
  state.SetItemsProcessed(state.iterations());
  poly_free(p);
  graph_exit();
}
BENCHMARK(BM_PntInPoly)->Arg(16)->Arg(256)->Arg(4096);

void BM_BoxPolyOverlap(benchmark::State& state) {
  graph_init();
  gpoly* p = star(static_cast<int>(state.range(0)));
  std::mt19937 rng(4);
  std::uniform_int_distribution<int> c(-25000, 25000), w(10, 400);
  std::vector<gbox> boxes(1024);
  for (auto& b : boxes) {
    int x = c(rng), y = c(rng);
    b = gbox{GBOX_TAG, x, y, x + w(rng), y + w(rng), nullptr, nullptr, nullptr, nullptr};
  }
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(box_poly_overlap(&boxes[i++ & 1023], p));
  state.SetItemsProcessed(state.iterations());
  poly_free(p);
  graph_exit();
}
BENCHMARK(BM_BoxPolyOverlap)->Arg(16)->Arg(256)->Arg(4096);

}  // namespace
