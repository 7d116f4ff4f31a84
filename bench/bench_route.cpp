// Hand routing on the generated realistic board of 5,000 components (2
// layers, engine/files/boardgen.h, the seed of scripts/bench, without its
// pours). From 20 component pads with a net spread over the board, a piece
// runs 10 grid steps to the right on the top layer:
//  - BM_RouteRubberStep5000: one rubber-band step with the online check
//    (the piece built outside the store and checked, markers collected);
//    the goal is at most 16 ms.
//  - BM_RouteStorePiece5000: one stored piece through the routing command's
//    commit (status, check, rule level, the store with joining in its own
//    record, the highlight off and on) under rule level 2, so that every
//    piece the store takes is stored; each inside an outer edit record
//    that is rolled back, untimed, so every piece starts from the same
//    board. The goal is at most 2 ms.
// The labels are digests: the pieces, how many passed the check (or were
// stored), a hash of the results and a hash of the copper dump after the run
// (the board as it was).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "engine/ui/route.h"
#include "engine/ui/trace_mode.h"
#include "gen_board.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/paths.h"

namespace {

using gen::fnv;
using gen::mix;

constexpr int PIECES = 20;

struct piece {
  int32_t x0, y0, x1, y1;
  uint32_t net;
};

struct board {
  gen::engine_board engine{gen::unpoured_board(5000, 2)};
  std::vector<piece> pieces;
  board() {
    std::vector<piece> all;
    pad_for_each(
        [](pad_handle* p, void* context) {
          if (!p->pad->cmp || p->pad->net == NO_NET || !pad_on_layer(p->pad, 1, 0)) return 0;
          const int32_t g = grid_size > 0 ? grid_size : 1;
          static_cast<std::vector<piece>*>(context)->push_back(
              {p->x, p->y, p->x + 10 * g, p->y, p->pad->net});
          return 0;
        },
        &all);
    const size_t step = all.size() / PIECES > 0 ? all.size() / PIECES : 1;
    for (size_t i = 0; i < all.size() && pieces.size() < PIECES; i += step)
      pieces.push_back(all[i]);
    rule_level = 0;
    cur_layer = 1;
  }
};

board& the_board() {
  static board b;
  return b;
}

int check_piece(const piece& p) {
  trc_handle* h = trc_make_seg(p.x0, p.y0, p.x1, p.y1, 1, p.net, route_code, 0);
  const int r = drc_check_trc(h);
  trc_free_seg(h);
  return r;
}

void BM_RouteRubberStep5000(benchmark::State& state) {
  board& b = the_board();
  size_t next = 0;
  int64_t steps = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(check_piece(b.pieces[next]));
    next = (next + 1) % b.pieces.size();
    ++steps;
  }
  int clear = 0;
  uint64_t results = 1469598103934665603ull;
  for (const piece& p : b.pieces) {
    const int r = check_piece(p);
    clear += r;
    results =
        mix(results, static_cast<uint64_t>(r) << 32 | static_cast<uint32_t>(drc_result_get()));
  }
  drc_marks_free(nullptr);
  char label[128];
  std::snprintf(label, sizeof label, "pieces=%zu clear=%d results=%016llx dump=%016llx",
                b.pieces.size(), clear, static_cast<unsigned long long>(results),
                static_cast<unsigned long long>(fnv(dump_copper())));
  state.SetLabel(label);
  state.SetItemsProcessed(steps);
}

int store_piece(const piece& p) {
  rule_level = 2;  // the check runs; a piece is stored whatever it finds
  route_net = p.net;
  hl_net = p.net;
  route_arc_mode = 0;
  route_point_set(p.x0, p.y0);
  return route_commit(p.x1, p.y1);
}

void BM_RouteStorePiece5000(benchmark::State& state) {
  board& b = the_board();
  size_t next = 0;
  int64_t stored = 0;
  for (auto _ : state) {
    const piece& p = b.pieces[next];
    next = (next + 1) % b.pieces.size();
    edit_begin();
    benchmark::DoNotOptimize(store_piece(p));
    state.PauseTiming();
    edit_rollback();
    state.ResumeTiming();
    ++stored;
  }
  int kept = 0;
  uint64_t results = 1469598103934665603ull;
  for (const piece& p : b.pieces) {
    edit_begin();
    const int r = store_piece(p);
    edit_rollback();
    kept += r;
    results = mix(results, static_cast<uint64_t>(r) << 32 | edit_stats_get().last_steps);
  }
  route_highlight_reset();
  char label[128];
  std::snprintf(label, sizeof label, "pieces=%zu stored=%d results=%016llx dump=%016llx",
                b.pieces.size(), kept, static_cast<unsigned long long>(results),
                static_cast<unsigned long long>(fnv(dump_copper())));
  state.SetLabel(label);
  state.SetItemsProcessed(stored);
}

}  // namespace

BENCHMARK(BM_RouteRubberStep5000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RouteStorePiece5000)->Iterations(20)->Unit(benchmark::kMillisecond);
