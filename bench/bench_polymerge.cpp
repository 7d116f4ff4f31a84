// Cutting clearance outlines out of one large copper pour: n pad and via
// clearances (circles and rounded boxes) spread evenly over a board-sized
// pour, the outer ring of them crossing the pour's edge. The list
// subtraction should grow about as n log n.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>

#include "libs/graph/geom.h"
#include "libs/graph/outline.h"
#include "libs/graph/polymerge.h"

namespace {

constexpr int kW = 7559, kH = 4724;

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
  const int cols = std::max(2, static_cast<int>(std::lround(std::sqrt(n * static_cast<double>(kW) / kH))));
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
  int64_t pieces = 0;
  for (auto _ : state) {
    state.PauseTiming();
    glist* list = nullptr;
    poly_list_push(&list, pour_poly());
    state.ResumeTiming();
    poly_list_subtract(cutters, &list, nullptr);
    state.PauseTiming();
    pieces = list_count(list);
    poly_list_free(&list);
    state.ResumeTiming();
  }
  state.counters["outlines"] = static_cast<double>(pieces);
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
  for (auto _ : state) {
    glist* out = nullptr;
    benchmark::DoNotOptimize(poly_subtract(list->item, cut, &out));
    poly_list_free(&out);
  }
  state.counters["pour_points"] = list_count(list->item->pnts);
  poly_free(cut);
  poly_list_free(&cutters);
  poly_list_free(&list);
  graph_exit();
}
BENCHMARK(BM_SubtractFromBusyEdge)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
