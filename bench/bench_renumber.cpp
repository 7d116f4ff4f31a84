// Renumbering every component of the generated realistic board of 5,000
// components (2 layers, engine/files/boardgen.h, the seed of scripts/bench)
// by rows from the upper left corner, on the edit record. A second run
// gives every component the name the first gave it, so each iteration does
// the whole work and the result does not depend on the iteration count. The
// label is a digest of the component dump after the run (lines and a hash).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/edit/component_edit.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "gen_board.h"
#include "libs/rtl/paths.h"

namespace {

using gen::fnv;

constexpr uint64_t SEED = 20260101;  // the seed of scripts/bench's boards

struct board {
  board() {
    path_data_dir_set(ZUROZA_BUILD_DATA_DIR);
    engine_start();
    boardgen_options o;
    o.components = 5000;
    o.layers = 2;
    o.seed = SEED;
    o.realistic = true;
    boardgen_build(o);
  }
  ~board() { engine_exit(0); }
};

board& the_board() {
  static board b;
  return b;
}

void BM_RenumberAll5000(benchmark::State& state) {
  the_board();
  for (auto _ : state) cmp_renumber("*", 0, 0);
  const std::string dump = dump_components();
  char label[96];
  std::snprintf(label, sizeof label, "components=%d lines=%lld sorted=%d hash=%016llx", cmp_count(),
                static_cast<long long>(std::count(dump.begin(), dump.end(), '\n')),
                cmp_list_check() ? 1 : 0, static_cast<unsigned long long>(fnv(dump)));
  state.SetLabel(label);
}

}  // namespace

BENCHMARK(BM_RenumberAll5000)->Unit(benchmark::kMillisecond);
