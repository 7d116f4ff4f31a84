// One segment drag step with push on the generated realistic board of 5,000
// components (2 layers, engine/files/boardgen.h, the seed of scripts/bench,
// without its pours):
// 20 straight horizontal and vertical segments spread over the board are
// each dragged one grid step across themselves (trc_drag: free extent,
// obstacle push, neighbour planning, re-lay and the final checks). Each drag
// runs inside an outer edit record that is rolled back, untimed, so every
// drag starts from the same board. The goal is at most 16 ms per step (the
// time per iteration). The label is a digest: the drags that moved, a hash of
// their results (moved or not and the number of changes each recorded) and
// a hash of the copper dump after the run (the board as it was).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/drag.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "gen_board.h"
#include "libs/rtl/paths.h"

namespace {

using gen::fnv;
using gen::mix;

constexpr int DRAGS = 20;

struct drag_step {
  int32_t x0, y0, x1, y1;
  int layer;
};

struct board {
  gen::engine_board engine{gen::unpoured_board(5000, 2)};
  std::vector<drag_step> steps;
  board() {
    std::vector<drag_step> all;
    trc_for_each(
        0, TRC_HOR | TRC_VER,
        [](trc_handle* h, void* context) {
          int32_t x1, y1, x2, y2;
          trc_seg_ends(h, &x1, &y1, &x2, &y2);
          const int32_t g = grid_size > 0 ? grid_size : 1;
          if (std::max(x2 - x1, y2 - y1) < 4 * g || h->layer > 2) return 0;
          drag_step s{};
          // The middle on the grid, one step across.
          s.x0 = (x1 + x2) / 2 / g * g;
          s.y0 = (y1 + y2) / 2 / g * g;
          if ((h->kind & 0x7F) == TRC_HOR) {
            s.x0 = std::clamp(s.x0, x1, x2);
            s.y0 = y1;
            s.x1 = s.x0;
            s.y1 = s.y0 + g;
          } else {
            s.y0 = std::clamp(s.y0, y1, y2);
            s.x0 = x1;
            s.x1 = s.x0 + g;
            s.y1 = s.y0;
          }
          s.layer = static_cast<int>(h->layer);
          static_cast<std::vector<drag_step>*>(context)->push_back(s);
          return 0;
        },
        &all);
    const size_t step = std::max<size_t>(1, all.size() / DRAGS);
    for (size_t i = 0; i < all.size() && steps.size() < DRAGS; i += step) steps.push_back(all[i]);
  }
};

board& the_board() {
  static board b;
  return b;
}

void BM_DragStep5000(benchmark::State& state) {
  board& b = the_board();
  size_t next = 0;
  int64_t drags = 0;
  for (auto _ : state) {
    const drag_step& s = b.steps[next];
    next = (next + 1) % b.steps.size();
    edit_begin();
    benchmark::DoNotOptimize(trc_drag(s.x0, s.y0, s.x1, s.y1, s.layer));
    state.PauseTiming();
    edit_rollback();
    state.ResumeTiming();
    ++drags;
  }
  // The digest: every drag once more, from the same board.
  int moved = 0;
  uint64_t results = 1469598103934665603ull;
  for (const drag_step& s : b.steps) {
    edit_begin();
    const int r = trc_drag(s.x0, s.y0, s.x1, s.y1, s.layer);
    edit_rollback();
    moved += r;
    results = mix(results, static_cast<uint64_t>(r) << 32 | edit_stats_get().last_steps);
  }
  const std::string dump = dump_copper();
  char label[128];
  std::snprintf(label, sizeof label, "drags=%zu moved=%d results=%016llx dump=%016llx",
                b.steps.size(), moved, static_cast<unsigned long long>(results),
                static_cast<unsigned long long>(fnv(dump)));
  state.SetLabel(label);
  state.SetItemsProcessed(drags);
}

}  // namespace

BENCHMARK(BM_DragStep5000)->Iterations(20)->Unit(benchmark::kMillisecond);
