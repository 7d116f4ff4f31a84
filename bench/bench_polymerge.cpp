// Polygon merge and subtract at the sizes a pour reaches:
// - clearance outlines cut out of one large pour (a grid of them, the outer
//   ring crossing the pour's edge), which should grow about as n log n;
// - small circles cut out along one edge of a long strip, every one of them
//   crossing the same edge, so that the strip's outline grows with every cut;
// - the merge and the subtraction of two large outlines that cross at every
//   edge.
// Each benchmark reports a digest of its result (outline and point counts and
// a hash of the points) beside the time, so that a faster version is seen to
// give the same answer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "libs/graph/geom.h"
#include "libs/graph/outline.h"
#include "libs/graph/polymerge.h"

namespace {

constexpr int kW = 7559, kH = 4724;

// Outline count, point count and a hash (FNV-1a) of a polygon list, in list
// order; the hash goes into the label, where it is shown in full.
struct Digest {
  int64_t outlines = 0, points = 0;
  uint64_t hash = 1469598103934665603ull;
  void add(int64_t v) {
    for (int i = 0; i < 8; ++i) {
      hash ^= static_cast<uint64_t>(v >> (8 * i)) & 0xFF;
      hash *= 1099511628211ull;
    }
  }
  void add_poly(const gpoly* p) {
    ++outlines;
    add(-1);
    for (const gpnt* q = p->pnts; q; q = q->next) {
      ++points;
      add(q->x);
      add(q->y);
    }
  }
  void report(benchmark::State& state) const {
    state.counters["outlines"] = static_cast<double>(outlines);
    state.counters["points"] = static_cast<double>(points);
    char label[32];
    std::snprintf(label, sizeof label, "hash=%016llx", static_cast<unsigned long long>(hash));
    state.SetLabel(label);
  }
};

Digest digest_of(const glist* list) {
  Digest d;
  for (; list; list = list->next) d.add_poly(list->item);
  return d;
}

gpoly* pour_poly() {
  gpnt* head = nullptr;
  pnt_append(&head, -kW / 2, -kH / 2);
  pnt_append(&head, kW / 2, -kH / 2);
  pnt_append(&head, kW / 2, kH / 2);
  pnt_append(&head, -kW / 2, kH / 2);
  gpoly* p = poly_new(head);
  pnt_free_list(&head);
  return p;
}

// About n clearance outlines on a grid over the pour whose outer ring of
// centres lies on the pour's edge, so that the same share of them crosses
// the edge at every n.
glist* make_cutters(int n) {
  const int cols =
      std::max(2, static_cast<int>(std::lround(std::sqrt(n * static_cast<double>(kW) / kH))));
  const int rows = std::max(2, (n + cols - 1) / cols);
  const double dx = static_cast<double>(kW) / (cols - 1), dy = static_cast<double>(kH) / (rows - 1);
  const int r = static_cast<int>(std::min(dx, dy) / 4);
  glist* list = nullptr;
  for (int i = 0; i < cols * rows; ++i) {
    const int x = static_cast<int>(std::lround(-kW / 2 + (i % cols) * dx));
    const int y = static_cast<int>(std::lround(-kH / 2 + (i / cols) * dy));
    gpoly* c;
    if (i % 3 == 0) {
      gbox* b = box_new(x - r / 2, y - r / 3, x + r / 2, y + r / 3);
      c = box_outline_poly(b, r / 2);
      box_free(b);
    } else {
      c = circ_outline_poly(x, y, r);
    }
    poly_list_push(&list, c);
  }
  return list;
}

void BM_PourListSubtract(benchmark::State& state) {
  graph_init();
  const int n = static_cast<int>(state.range(0));
  glist* cutters = make_cutters(n);
  Digest d;
  for (auto _ : state) {
    state.PauseTiming();
    glist* list = nullptr;
    poly_list_push(&list, pour_poly());
    state.ResumeTiming();
    poly_list_subtract(cutters, &list, nullptr);
    state.PauseTiming();
    d = digest_of(list);
    poly_list_free(&list);
    state.ResumeTiming();
  }
  d.report(state);
  state.counters["failures"] = static_cast<double>(poly_trace_failures);
  state.counters["cutters"] = list_count(cutters);
  state.SetComplexityN(n);
  poly_list_free(&cutters);
  graph_exit();
}
BENCHMARK(BM_PourListSubtract)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// One subtraction of a clearance outline crossing the edge of a pour that
// already carries many cut-outs along that edge.
void BM_SubtractFromBusyEdge(benchmark::State& state) {
  graph_init();
  glist* list = nullptr;
  poly_list_push(&list, pour_poly());
  glist* cutters = nullptr;
  const int n = static_cast<int>(state.range(0));
  for (int i = 0; i < n; ++i)
    poly_list_push(&cutters, circ_outline_poly(-kW / 2 + 20 + i * (kW - 40) / n, -kH / 2, 2));
  poly_list_subtract(cutters, &list, nullptr);
  gpoly* cut = circ_outline_poly(0, -kH / 2 + 2, 30);
  Digest d;
  for (auto _ : state) {
    glist* out = nullptr;
    benchmark::DoNotOptimize(poly_subtract(list->item, cut, &out));
    state.PauseTiming();
    d = digest_of(out);
    poly_list_free(&out);
    state.ResumeTiming();
  }
  d.report(state);
  state.counters["pour_points"] = list_count(list->item->pnts);
  poly_free(cut);
  poly_list_free(&cutters);
  poly_list_free(&list);
  graph_exit();
}
BENCHMARK(BM_SubtractFromBusyEdge)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

// n circles of radius 30, 100 apart, centred on the bottom edge of a strip
// n x 100 long and 1000 high, cut out with one list subtraction: every
// cutter crosses the strip's outline, which gains a notch with each cut.
void BM_StripCutouts(benchmark::State& state) {
  graph_init();
  const int n = static_cast<int>(state.range(0));
  glist* cutters = nullptr;
  for (int i = n - 1; i >= 0; --i) poly_list_push(&cutters, circ_outline_poly(50 + 100 * i, 0, 30));
  Digest d;
  for (auto _ : state) {
    state.PauseTiming();
    gpnt* head = nullptr;
    pnt_append(&head, 0, 0);
    pnt_append(&head, 100 * n, 0);
    pnt_append(&head, 100 * n, 1000);
    pnt_append(&head, 0, 1000);
    glist* list = nullptr;
    poly_list_push(&list, poly_new(head));
    pnt_free_list(&head);
    state.ResumeTiming();
    poly_list_subtract(cutters, &list, nullptr);
    state.PauseTiming();
    d = digest_of(list);
    poly_list_free(&list);
    state.ResumeTiming();
  }
  d.report(state);
  state.counters["failures"] = static_cast<double>(poly_trace_failures);
  state.SetComplexityN(n);
  poly_list_free(&cutters);
  graph_exit();
}
BENCHMARK(BM_StripCutouts)
    ->Arg(1000)
    ->Arg(3000)
    ->Arg(6000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// Two zigzag rings of n points each around the same centre, the points
// alternating between the radii 1,000,000 and 980,000 at the same angles,
// the second ring in opposite phase: each edge of one crosses an edge of the
// other in its angular step. The union is the outer zigzag; the difference
// is n / 2 small triangles.
gpoly* zigzag_poly(int n, bool opposite) {
  gpnt* head = nullptr;
  gpnt* tail = nullptr;
  for (int i = 0; i < n; ++i) {
    const double a = 2 * M_PI * i / n;
    const double r = ((i % 2 == 0) != opposite) ? 1000000 : 980000;
    tail = pnt_insert(&head, tail, static_cast<int32_t>(std::lround(r * std::cos(a))),
                      static_cast<int32_t>(std::lround(r * std::sin(a))));
  }
  gpoly* p = poly_new(head);
  pnt_free_list(&head);
  return p;
}

void run_zigzag(benchmark::State& state, bool merge) {
  graph_init();
  const int n = static_cast<int>(state.range(0));
  gpoly* a = zigzag_poly(n, false);
  gpoly* b = zigzag_poly(n, true);
  Digest d;
  int result = 0;
  for (auto _ : state) {
    glist* out = nullptr;
    result = merge ? poly_merge(a, b, &out) : poly_subtract(a, b, &out);
    state.PauseTiming();
    d = digest_of(out);
    poly_list_free(&out);
    state.ResumeTiming();
  }
  d.report(state);
  state.counters["result"] = result;
  state.counters["failures"] = static_cast<double>(poly_trace_failures);
  state.SetComplexityN(n);
  poly_free(a);
  poly_free(b);
  graph_exit();
}

void BM_MergeCrossingOutlines(benchmark::State& state) { run_zigzag(state, true); }
void BM_SubtractCrossingOutlines(benchmark::State& state) { run_zigzag(state, false); }
BENCHMARK(BM_MergeCrossingOutlines)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_SubtractCrossingOutlines)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
