// Copper queries at scale: 200,000 straight segments (plus vectors and arcs)
// over 4 layers. Window queries of a 2 mm and a 20 mm square, corridors along
// a 50 mm trace (horizontal, diagonal, any-angle) and directional sweeps, one
// query per iteration over 1024 fixed places. The digest (count and hash of
// every report over the 1024 places) is computed outside the timed loop.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_dir.h"
#include "engine/db/trc_query.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"

namespace {

// Measures how fast the copper store answers window, corridor and directional queries. A
// pseudo-random board is built on first use and shared by the benchmarks, which differ only in the
// query number they pass to BM_Query. A run first asks its query at the fixed places to form the
// digest, then times the same query over the same places. Reports arrive through a callback that
// adds to a two-element accumulator, a count and a hash.
constexpr int SEGMENTS = 200000;
// Rounded to whole units: 20 mm is 20 / 25.4 * 1200 = 944.9, hence 945.
constexpr int32_t MM2 = 94, MM20 = 945, MM50 = 2362;  // 1200 units per inch

uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 1099511628211ull; }

bool board_built = false;

// Guarded because Google Benchmark may call a benchmark function several times, and a second pass
// would insert the copper again. The seed is fixed, so adding, dropping or reordering draws gives
// another board and other digests.
void board_up() {
  if (board_built) return;
  board_built = true;
  graph_init();
  cnode_pool_create(1024);
  trc_pools_init();
  tech_recompute_hook_set(sizes_recompute);
  tech_alloc();
  num_layers = 4;
  std::mt19937 rng(20260101);
  std::uniform_int_distribution<int> pos(-1000, 1000), len(1, 40), kind(0, 3), layer(1, 4),
      net(1, 2000);
  for (int i = 0; i < SEGMENTS; ++i) {
    const int32_t x = pos(rng) * 25, y = pos(rng) * 20, l = len(rng) * 25;
    int32_t x2 = x, y2 = y;
    switch (kind(rng)) {
      case 0:
        x2 += l;
        break;
      case 1:
        y2 += l;
        break;
      case 2:
        x2 += l, y2 += l;
        break;
      default:
        x2 -= l, y2 += l;
        break;
    }
    trc_insert_seg(x, y, x2, y2, layer(rng), static_cast<uint32_t>(net(rng)), 0, 0);
  }
  for (int i = 0; i < 2000; ++i) {
    const int32_t x = pos(rng) * 25, y = pos(rng) * 20;
    trc_store_vec(x, y, x + len(rng) * 7, y + len(rng) * 3, layer(rng), 1, 0, 0);
    if (i % 4 == 0) {
      garc* a = arc_new(x, y, len(rng) * 5, 0, ANGLE_90);
      trc_store_arc(a, layer(rng), 1, 0, 0);
      arc_free(a);
    }
  }
}

struct place {
  int32_t x, y;
};

std::vector<place> places() {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pos(-22000, 22000);
  std::vector<place> out(1024);
  for (place& p : out) p = {pos(rng), pos(rng)};
  return out;
}

// The hash depends on the order of the reports as well as their content. The kind goes to bits 56
// and up, a to bits 24-55 and b to the low 32 bits: kind 1, a 2, b 3 mix in 0x0100000002000003.
// The casts through uint32_t keep a negative value from spreading its sign over the upper bits.
int count_fn(trc_handle* h, void* c) {
  auto* acc = static_cast<uint64_t*>(c);
  acc[0] += 1;
  acc[1] = mix(acc[1], static_cast<uint64_t>(h->kind) << 56 ^
                           static_cast<uint64_t>(static_cast<uint32_t>(h->a)) << 24 ^
                           static_cast<uint32_t>(h->b));
  return 0;
}

// The values become the benchmark arguments and so part of the reported names; reordering them
// renames the results.
enum query_kind { WIN2, WIN20, COR_H, COR_D, COR_ANY, DIR_PLUS, DIR_MINUS };

void one(int q, const place& p, uint64_t* acc) {
  switch (q) {
    case WIN2:
      trc_sweep(p.x, p.y, p.x + MM2, p.y + MM2, 1, 0, 0, TRC_ALL, count_fn, acc);
      break;
    case WIN20:
      trc_sweep(p.x, p.y, p.x + MM20, p.y + MM20, 1, 0, 0, TRC_ALL, count_fn, acc);
      break;
    case COR_H:
      trc_sweep(p.x, p.y, p.x + MM50, p.y, 0, 30, 0, TRC_ALL, count_fn, acc);
      break;
    case COR_D:
      // Each axis gets 2362 * 7 / 10 = 1653 units, so the diagonal is about 2338 long, close to
      // the horizontal corridor's 2362.
      trc_sweep(p.x, p.y, p.x + MM50 * 7 / 10, p.y + MM50 * 7 / 10, 0, 30, 0, TRC_ALL, count_fn,
                acc);
      break;
    case COR_ANY:
      trc_sweep(p.x, p.y, p.x + MM50, p.y + MM50 / 3, 0, 30, 0, TRC_STRAIGHT, count_fn, acc);
      break;
    case DIR_PLUS:
      trc_sweep_plus(p.x, p.y, p.x + 60, p.y, 200, 50, 0, TRC_STRAIGHT, count_fn, acc);
      break;
    default:
      trc_sweep_minus(p.x, p.y, p.x + 60, p.y, 200, 50, 0, TRC_STRAIGHT, count_fn, acc);
      break;
  }
}

void BM_Query(benchmark::State& state) {
  board_up();
  const int q = static_cast<int>(state.range(0));
  const std::vector<place> at = places();
  uint64_t digest[2] = {0, 14695981039346656037ull};
  for (const place& p : at) one(q, p, digest);
  size_t i = 0;
  uint64_t acc[2] = {0, 0};
  // The mask wraps the index without a division and relies on places() returning exactly 1024
  // entries, a power of two: after index 1023 comes 0 again.
  for (auto _ : state) one(q, at[i++ & 1023], acc);
  benchmark::DoNotOptimize(acc[0]);
  state.counters["found/1024"] = static_cast<double>(digest[0]);
  state.SetLabel("hash " + std::to_string(digest[1] % 1000000007));
}

}  // namespace

BENCHMARK(BM_Query)->ArgName("window2mm")->Arg(WIN2)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Query)->ArgName("window20mm")->Arg(WIN20)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Query)->ArgName("corridor50mm_h")->Arg(COR_H)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Query)->ArgName("corridor50mm_45")->Arg(COR_D)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Query)->ArgName("corridor50mm_any")->Arg(COR_ANY)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Query)->ArgName("sweep_plus")->Arg(DIR_PLUS)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Query)->ArgName("sweep_minus")->Arg(DIR_MINUS)->Unit(benchmark::kMicrosecond);
