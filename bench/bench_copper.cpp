// The copper store at scale: 200,000 straight segments over 4 layers, a
// window query, a nearest-copper query and the design clear.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "libs/graph/geom.h"

namespace {

// Fills the engine's global stores from a fixed random sequence and times one kind of work on the
// result. Each benchmark calls stores_up first, then build, and leaves the store empty through
// trc_store_clear. Counters and labels carry what the calls produced, so a speed-up that changes
// the result shows.
constexpr int SEGMENTS = 200000;

void stores_up() {
  graph_init();
  cnode_pool_create(1024);
  trc_pools_init();
  tech_recompute_hook_set(sizes_recompute);
  tech_alloc();
  num_layers = 4;
}

// Depends on order: the same values mixed in another sequence give another hash, so a changed
// visiting order shows as well.
uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 1099511628211ull; }

// A reproducible board: horizontal, vertical and diagonal pieces on a grid
// of 25 units. Returns the number stored (duplicates are refused).
int build(uint64_t* hash) {
  // The fixed seed repeats the same draws on each call. The standard leaves the distributions'
  // algorithm open, so hashes compare only between builds with the same standard library.
  std::mt19937 rng(20260101);
  std::uniform_int_distribution<int> pos(-1000, 1000), len(1, 40), kind(0, 3), layer(1, 4),
      net(1, 2000), code(0, 7);
  int stored = 0;
  for (int i = 0; i < SEGMENTS; ++i) {
    // x spans -25000 to 25000 in steps of 25, y -20000 to 20000 in steps of 20, and l is 25 to
    // 1000, so no segment has zero length.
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
    const int lay = layer(rng);
    const uint32_t n = static_cast<uint32_t>(net(rng));
    if (trc_insert_seg(x, y, x2, y2, lay, n, code(rng), 0)) {
      // Casting y to unsigned 32 bits keeps a negative y from spreading its sign over the half
      // that holds x.
      ++stored;
      *hash = mix(*hash, static_cast<uint64_t>(x) << 32 ^ static_cast<uint32_t>(y));
    }
  }
  return stored;
}

int count_fn(trc_handle* h, void* c) {
  auto* acc = static_cast<uint64_t*>(c);
  acc[0] += 1;
  acc[1] = mix(acc[1], static_cast<uint64_t>(h->a) << 32 ^ static_cast<uint32_t>(h->b));
  return 0;
}

void BM_InsertSegments(benchmark::State& state) {
  stores_up();
  int stored = 0;
  uint64_t hash = 14695981039346656037ull;
  for (auto _ : state) {
    state.PauseTiming();
    // Without this the next build, drawing the same segments, would meet its own copies and have
    // them refused.
    trc_store_clear();
    hash = 14695981039346656037ull;
    state.ResumeTiming();
    stored = build(&hash);
  }
  state.counters["stored"] = stored;
  state.SetLabel("hash " + std::to_string(hash % 1000000007));
  trc_store_clear();
}
BENCHMARK(BM_InsertSegments)->Unit(benchmark::kMillisecond);

void BM_WindowQuery(benchmark::State& state) {
  stores_up();
  uint64_t hash = 0;
  build(&hash);
  uint64_t acc[2] = {0, 0};
  for (auto _ : state) {
    // Starting over on each pass keeps the result that of one query, whatever the iteration count.
    acc[0] = 0;
    acc[1] = 14695981039346656037ull;
    trc_sweep(-2000, -2000, 2000, 2000, 1, 0, 0, TRC_ALL, count_fn, acc);
  }
  state.counters["found"] = static_cast<double>(acc[0]);
  state.SetLabel("hash " + std::to_string(acc[1] % 1000000007));
  trc_store_clear();
}
BENCHMARK(BM_WindowQuery)->Unit(benchmark::kMicrosecond);

void BM_NearestCopper(benchmark::State& state) {
  stores_up();
  uint64_t hash = 0;
  build(&hash);
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> pos(-24000, 24000);
  std::vector<std::pair<int32_t, int32_t>> points(1024);
  for (auto& p : points) p = {pos(rng), pos(rng)};
  uint64_t digest = 14695981039346656037ull;
  int found = 0;
  size_t i = 0;
  for (auto _ : state) {
    const auto [x, y] = points[i++ & 1023];
    trc_handle* h = trc_find_near_net(x, y, 300, 0, 65535, -1, TRC_ALL);
    if (h) {
      ++found;
      digest = mix(digest, static_cast<uint64_t>(h->a) << 32 ^ static_cast<uint32_t>(h->b));
      trc_handle_free(h);
    }
  }
  state.counters["found"] = found;
  state.SetLabel("hash " + std::to_string(digest % 1000000007));
  trc_store_clear();
}
BENCHMARK(BM_NearestCopper)->Unit(benchmark::kMicrosecond);

void BM_DesignClear(benchmark::State& state) {
  stores_up();
  int stored = 0;
  for (auto _ : state) {
    state.PauseTiming();
    uint64_t hash = 0;
    stored = build(&hash);
    state.ResumeTiming();
    trc_store_clear();
  }
  state.counters["cleared"] = stored;
  // Taken after the last clear, so the label shows what copper remains.
  state.SetLabel(dump_copper());
}
BENCHMARK(BM_DesignClear)->Unit(benchmark::kMillisecond);

}  // namespace
