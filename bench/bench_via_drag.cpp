// One via drag step on the generated realistic board of 5,000 components (2
// layers, engine/files/boardgen.h, the seed of scripts/bench): a via with
// traces on both layers is dragged one grid step to the right with its
// traces re-laid (via_drag: the target check, the trial of every attached
// trace, the execution), inside an edit record that is rolled back untimed,
// so every step starts from the same board. One iteration is one step; the
// steps cycle over 200 vias spread over the board. The goal is one frame
// (16 ms) a step. The label is a digest: the vias, how many of the 200
// moved, a hash of which moved, and a hash of the dump after the run (the
// board as generated, since every step is rolled back).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/pads.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/via_edit.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "gen_board.h"
#include "libs/rtl/paths.h"

namespace {

using gen::fnv;

constexpr size_t VIAS = 200;

struct board {
  gen::engine_board engine{gen::realistic_board(5000, 2)};
  std::vector<pad_handle> vias;
  board() {
    std::vector<pad_handle> all;
    pad_for_each(
        [](pad_handle* h, void* context) {
          if (!h->pad->cmp && pad_conn_count(h) >= 2)
            static_cast<std::vector<pad_handle>*>(context)->push_back(*h);
          return 0;
        },
        &all);
    const size_t step = std::max<size_t>(1, all.size() / VIAS);
    for (size_t i = 0; i < all.size() && vias.size() < VIAS; i += step) vias.push_back(all[i]);
  }
};

board& the_board() {
  static board b;
  return b;
}

void BM_ViaDragStep5000(benchmark::State& state) {
  board& b = the_board();
  if (b.vias.empty()) {
    state.SkipWithError("the board has no via connected on two layers");
    return;
  }
  std::vector<int> moved(b.vias.size(), -1);
  size_t next = 0;
  for (auto _ : state) {
    const size_t i = next++ % b.vias.size();
    const pad_handle& v = b.vias[i];
    edit_scope record;
    pad_handle* h = pad_handle_copy(pad_handle_new(), &v);
    moved[i] = via_drag(h, v.x + grid_size, v.y);
    state.PauseTiming();
    pad_handle_free(h);
    record.rollback();
    state.ResumeTiming();
  }
  uint64_t which = 1469598103934665603ull;
  int count = 0;
  for (int m : moved) {
    which = (which ^ static_cast<uint64_t>(m + 1)) * 1099511628211ull;
    if (m == 1) ++count;
  }
  const std::string dump = dump_copper() + dump_pads();
  char label[128];
  std::snprintf(label, sizeof label, "vias=%zu moved=%d which=%016llx dump=%016llx", b.vias.size(),
                count, static_cast<unsigned long long>(which),
                static_cast<unsigned long long>(fnv(dump)));
  state.SetLabel(label);
}

}  // namespace

BENCHMARK(BM_ViaDragStep5000)->Unit(benchmark::kMillisecond)->Iterations(400);
