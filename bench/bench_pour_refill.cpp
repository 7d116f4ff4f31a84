// Refilling every copper polygon of a generated board (poly_refill_all):
// the realistic boards of 5,000 components on 2 and 4 layers with their
// ground and supply pours, the realistic 200-component 4-layer board, and
// the pour-heavy 200-component board (every layer poured in one piece).
// Each iteration builds the board with the generator (not timed) and
// refills all its polygons once. The label is a digest of the result: the
// number of fill contours and points and a hash of the fill contours in
// store order.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/db/design.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/pour.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "gen_board.h"
#include "libs/graph/geom.h"
#include "libs/graph/polymerge.h"
#include "libs/rtl/paths.h"

namespace {

struct digest {
  uint64_t hash = 1469598103934665603ull;
  int64_t contours = 0;
  int64_t points = 0;
};

digest fills_digest() {
  digest d;
  trc_for_each(
      0, TRC_POLY,
      [](trc_handle* h, void* context) {
        auto* dd = static_cast<digest*>(context);
        dd->hash = gen::mix(dd->hash, h->layer);
        for (const glist* g = static_cast<const trc_poly*>(h->rec)->fill; g; g = g->next) {
          ++dd->contours;
          for (const gpnt* p = g->item->pnts; p; p = p->next) {
            ++dd->points;
            dd->hash = gen::mix(dd->hash, static_cast<uint32_t>(p->x));
            dd->hash = gen::mix(dd->hash, static_cast<uint32_t>(p->y));
          }
        }
        return 0;
      },
      &d);
  return d;
}

struct engine_once {
  engine_once() {
    path_data_dir_set(ZUROZA_BUILD_DATA_DIR);
    engine_start();
  }
  ~engine_once() { engine_exit(0); }
};

void refill_board(benchmark::State& state, const boardgen_options& options) {
  static engine_once engine;
  digest d;
  int64_t failures = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (boardgen_build(options) != 0) std::abort();
    const int64_t before = poly_trace_failures;
    state.ResumeTiming();
    edit_scope record;
    poly_refill_all();
    record.commit();
    state.PauseTiming();
    failures = poly_trace_failures - before;
    d = fills_digest();
    state.ResumeTiming();
  }
  char label[128];
  std::snprintf(label, sizeof label, "contours=%lld points=%lld hash=%016llx failures=%lld",
                static_cast<long long>(d.contours), static_cast<long long>(d.points),
                static_cast<unsigned long long>(d.hash), static_cast<long long>(failures));
  state.SetLabel(label);
}

void BM_RefillRealistic(benchmark::State& state) {
  refill_board(state, gen::realistic_board(static_cast<int>(state.range(0)),
                                           static_cast<int>(state.range(1))));
}

void BM_RefillPourHeavy(benchmark::State& state) { refill_board(state, gen::pour_heavy_board(1)); }

}  // namespace

BENCHMARK(BM_RefillRealistic)
    ->Args({200, 4})
    ->Args({5000, 2})
    ->Args({5000, 4})
    ->ArgNames({"components", "layers"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefillPourHeavy)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
