// Route All on boards whose copper has been taken away, so that every
// connection is open. Each row is one whole run (the orthogonal and
// all-direction passes with their clean-up), once:
//  - BM_RouteAll300: the generated 300-component board of 2 layers
//    (engine/files/boardgen.h, the seed of scripts/bench, without its
//    pours), its copper removed and its vias kept;
//  - BM_RouteAll300/method_N: the same with the routing method "Via
//    reduction": the nets one by one, each in a record of its own, with the
//    cost profile that searches the whole board in every direction;
//  - BM_RouteAll/smd200_2: the plain generator's board of 200 components on
//    2 layers (surface-mount chips, SOIC and QFP packages, a few connectors),
//    its copper and vias removed;
//  - BM_RouteAll/real160_4: the realistic board of 160 components on 4
//    layers, its copper, pours and vias removed;
//  - with ZUROZA_BENCH_DESIGN=FILE, BM_RouteAll/design:FILE: that design with
//    its copper, pours and vias removed (the board outline stays).
// The label is the digest: the open connections before the run, how many
// were routed, the copper objects afterwards and a hash of the copper dump;
// then the vias afterwards, the connections still open counted by a fresh
// build of the connection lists, and the failing objects the batch
// design-rule check reports on the result (its report goes to a temporary
// folder), so that a change that lays copper against the rules changes the
// digest. The counters give the seconds of the run and the pieces and vias
// the router's own clearance guard refused.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/checks/conn.h"
#include "engine/checks/drc_batch.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/copper_strip.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "engine/files/design_io.h"
#include "engine/router/autoroute.h"
#include "engine/router/route_guard.h"
#include "gen_board.h"
#include "libs/rtl/paths.h"

namespace {

constexpr int COMPONENTS = 300;

int count_copper(trc_handle*, void* context) {
  ++*static_cast<int*>(context);
  return 0;
}

int copper_count() {
  int n = 0;
  trc_for_each(0, TRC_ALL, count_copper, &n);
  return n;
}

int take_first(trc_handle* h, void* context) {
  trc_handle_copy(static_cast<trc_handle*>(context), h);
  return 1;  // the first one found is enough
}

// Takes every copper object out of the store, one at a time (the vias stay).
void strip_copper() {
  for (;;) {
    trc_handle h{};
    bool found = false;
    struct slot {
      trc_handle* h;
      bool* found;
    } s{&h, &found};
    trc_for_each(
        0, TRC_ALL,
        [](trc_handle* got, void* context) {
          slot* sl = static_cast<slot*>(context);
          *sl->found = true;
          return take_first(got, sl->h);
        },
        &s);
    if (!found || !trc_remove(&h)) return;
  }
}

uint32_t open_connections() {
  design_changed(OBJ_CONN_BITS);
  conn_build(CONN_ALL_NETS);
  return conn_open;
}

// The failing objects of the batch design-rule check of the whole design,
// its report written into a temporary folder.
int drc_failing() {
  const std::string saved = design_path;
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("zuroza_bench_route_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  design_path = (folder / "routed.ddf").string();
  drc_run_all();
  const int failing = drc_failed_objects();
  drc_errors_clear();
  design_path = saved;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return failing;
}

// Runs Route All once on the loaded board and sets the digest and counters.
void route_and_digest(benchmark::State& state) {
  // A layer without a routing direction gets none of the router's lines.
  if (!layer_dir[0]) layer_dir[0] = 1;
  if (!layer_dir[1]) layer_dir[1] = 2;
  const uint32_t before = open_connections();
  route_guard_reset();
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    autoroute_begin();
    route_all();
    autoroute_mode_exit();
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const int copper = copper_count();
  const uint64_t dump = gen::fnv(dump_copper());
  const uint32_t after = open_connections();
  const int failing = drc_failing();
  char label[240];
  std::snprintf(label, sizeof label,
                "open=%u routed=%u copper=%d dump=%016llx vias=%d left=%u drc=%d", before,
                before - after, copper, static_cast<unsigned long long>(dump), pad_via_count(),
                after, failing);
  state.SetLabel(label);
  state.counters["routed_pct"] = before ? 100.0 * (before - after) / before : 100.0;
  state.counters["seconds"] = seconds;
  state.counters["guard_pieces"] = route_guard_counts_get().pieces;
  state.counters["guard_vias"] = route_guard_counts_get().vias;
}

void BM_RouteAll300(benchmark::State& state) {
  gen::engine_board board(gen::unpoured_board(COMPONENTS, 2));
  if (board.status != 0) {
    state.SkipWithError("the board was not generated");
    return;
  }
  strip_copper();
  route_and_digest(state);
}

void BM_RouteAll300MethodN(benchmark::State& state) {
  gen::engine_board board(gen::unpoured_board(COMPONENTS, 2));
  if (board.status != 0) {
    state.SkipWithError("the board was not generated");
    return;
  }
  strip_copper();
  const char method = route_method_get();
  route_method_set('N');
  route_and_digest(state);
  route_method_set(method);
}

// A generated board with its copper and vias removed.
void route_generated(benchmark::State& state, const boardgen_options& options) {
  gen::engine_board board(options);
  if (board.status != 0) {
    state.SkipWithError("the board was not generated");
    return;
  }
  copper_strip_all(nullptr);
  // The runs of the table route on the two outer layers alone (top
  // horizontal, bottom vertical), whatever directions the generator gives
  // the inner layers.
  for (int l = 3; l <= 32; ++l) layer_dir[l - 1] = 0;
  route_and_digest(state);
}

void BM_RouteAllSmd(benchmark::State& state) {
  boardgen_options o;
  o.components = 200;
  o.layers = 2;
  o.seed = gen::BENCH_SEED;
  o.pours = false;
  route_generated(state, o);
}

void BM_RouteAllReal4(benchmark::State& state) {
  boardgen_options o = gen::unpoured_board(160, 4);
  route_generated(state, o);
}

void BM_RouteAllDesign(benchmark::State& state, const std::string& file) {
  path_data_dir_set(ZUROZA_BUILD_DATA_DIR);
  engine_start();
  if (design_load(file.c_str()) != 0 || design_path.empty()) {
    engine_exit(0);
    state.SkipWithError("the design did not load");
    return;
  }
  copper_strip_all(nullptr);
  route_and_digest(state);
  engine_exit(0);
}

}  // namespace

BENCHMARK(BM_RouteAll300)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteAll300MethodN)
    ->Name("BM_RouteAll300/method_N")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteAllSmd)
    ->Name("BM_RouteAll/smd200_2")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteAllReal4)
    ->Name("BM_RouteAll/real160_4")
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
// ZUROZA_BENCH_DESIGN=FILE adds the row of that design.
const bool design_row = [] {
  const char* file = std::getenv("ZUROZA_BENCH_DESIGN");
  if (!file || !*file) return false;
  const std::string path = file;
  const std::string name = "BM_RouteAll/design:" + std::filesystem::path(path).filename().string();
  benchmark::RegisterBenchmark(name.c_str(),
                               [path](benchmark::State& st) { BM_RouteAllDesign(st, path); })
      ->Iterations(1)
      ->Unit(benchmark::kMillisecond);
  return true;
}();
