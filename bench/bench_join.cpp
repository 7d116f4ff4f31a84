// Storing routed pieces with joining on the generated realistic board of
// 5,000 components (2 layers, engine/files/boardgen.h, the seed of
// scripts/bench): 1,000 straight pieces spread over the board are each
// lengthened by two grid steps at their high end (trc_join_add: the new piece
// joins the old one) and the added stretch is then retraced away again
// (trc_join_add_merge), which puts the board back. One benchmark iteration
// is the 1,000 adds and 1,000 retraces; the time per stored piece is
// the counter "per_piece" (the goal is at most 2 ms). The label is a
// digest of the copper dump after the run (lines and a hash), the same
// however many iterations ran.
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
#include "engine/edit/trc_join.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "gen_board.h"
#include "libs/rtl/paths.h"

namespace {

using gen::fnv;

constexpr int PIECES = 1000;

struct piece {
  int32_t x1, y1, x2, y2;
  int layer;
  uint32_t net;
  int code, flags;
};

struct board {
  gen::engine_board engine{gen::realistic_board(5000, 2)};
  std::vector<piece> pieces;
  board() {
    std::vector<piece> all;
    trc_for_each(
        0, TRC_STRAIGHT,
        [](trc_handle* h, void* context) {
          piece p{};
          trc_seg_ends(h, &p.x1, &p.y1, &p.x2, &p.y2);
          p.layer = static_cast<int>(h->layer);
          p.net = h->rec->net;
          p.code = h->rec->code;
          p.flags = h->rec->flags;
          static_cast<std::vector<piece>*>(context)->push_back(p);
          return 0;
        },
        &all);
    const size_t step = std::max<size_t>(1, all.size() / PIECES);
    for (size_t i = 0; i < all.size() && pieces.size() < PIECES; i += step)
      pieces.push_back(all[i]);
  }
};

board& the_board() {
  static board b;
  return b;
}

int sign(int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

void BM_JoinAddAndRetrace5000(benchmark::State& state) {
  board& b = the_board();
  const int32_t ext = 2 * grid_size;
  int64_t stored = 0, pieces = 0;
  for (auto _ : state) {
    for (const piece& p : b.pieces) {
      const int32_t dx = sign(p.x2 - p.x1), dy = sign(p.y2 - p.y1);
      const int32_t ex = p.x2 + ext * dx, ey = p.y2 + ext * dy;
      stored += trc_join_add(p.x2, p.y2, ex, ey, p.layer, p.net, p.code, p.flags, 0, 0);
      stored += trc_join_add_merge(p.x2, p.y2, ex, ey, p.layer, p.net, p.code, p.flags, 0, 0);
      pieces += 2;
    }
  }
  const std::string dump = dump_copper();
  char label[96];
  std::snprintf(label, sizeof label, "pieces=%zu lines=%lld hash=%016llx", b.pieces.size(),
                static_cast<long long>(std::count(dump.begin(), dump.end(), '\n')),
                static_cast<unsigned long long>(fnv(dump)));
  state.SetLabel(label);
  state.SetItemsProcessed(pieces);
  // Seconds per stored piece (printed with its prefix: "29u" is 29 us).
  state.counters["per_piece"] = benchmark::Counter(
      static_cast<double>(pieces), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["stored_share"] =
      pieces ? static_cast<double>(stored) / static_cast<double>(pieces) : 0.0;
}

}  // namespace

BENCHMARK(BM_JoinAddAndRetrace5000)->Unit(benchmark::kMillisecond);
