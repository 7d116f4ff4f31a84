// Route All on a generated board of 300 components (2 layers,
// engine/files/boardgen.h, the seed of scripts/bench, without its pours)
// whose copper has all been taken away, so that every connection is open:
//  - BM_RouteAll300: one whole run (the orthogonal and all-direction passes
//    with their clean-up), once.
// The label is the digest: the open connections before the run, how many
// were routed, the copper objects afterwards and a hash of the copper dump.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>

#include "engine/checks/conn.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "engine/router/autoroute.h"
#include "gen_board.h"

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

// Takes every copper object out of the store, one at a time.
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

void BM_RouteAll300(benchmark::State& state) {
  gen::engine_board board(gen::unpoured_board(COMPONENTS, 2));
  if (board.status != 0) {
    state.SkipWithError("the board was not generated");
    return;
  }
  strip_copper();
  if (!layer_dir[0]) layer_dir[0] = 1;
  if (!layer_dir[1]) layer_dir[1] = 2;
  const uint32_t before = open_connections();
  for (auto _ : state) {
    autoroute_begin();
    route_all();
  }
  const uint32_t after = open_connections();
  char label[160];
  std::snprintf(label, sizeof label, "open=%u routed=%u copper=%d dump=%016llx", before,
                before - after, copper_count(),
                static_cast<unsigned long long>(gen::fnv(dump_copper())));
  state.SetLabel(label);
}

}  // namespace

BENCHMARK(BM_RouteAll300)->Iterations(1)->Unit(benchmark::kMillisecond);
