// Record pool get/free patterns on 100k records.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "libs/pelib/blk.h"

namespace {

constexpr int N = 100000;

void BM_GetThenFreeInOrder(benchmark::State& state) {
  blk_pool* p = blk_create(48, 254);
  std::vector<void*> recs(N);
  for (auto _ : state) {
    for (int i = 0; i < N; ++i) recs[i] = blkget(p);
    for (int i = 0; i < N; ++i) blk_free(p, recs[i]);
  }
  blk_destroy(p);
  state.SetItemsProcessed(state.iterations() * N * 2);
}
BENCHMARK(BM_GetThenFreeInOrder);

// Bulk free of every other record, then reuse: the free slots lie in old
// blocks while the front blocks are full (block delete and undo).
void BM_BulkFreeThenReuse(benchmark::State& state) {
  blk_pool* p = blk_create(48, 254);
  std::vector<void*> recs(N);
  for (int i = 0; i < N; ++i) recs[i] = blkget(p);
  for (auto _ : state) {
    for (int i = 0; i < N; i += 2) blk_free(p, recs[i]);
    for (int i = 0; i < N; i += 2) recs[i] = blkget(p);
  }
  for (int i = 0; i < N; ++i) blk_free(p, recs[i]);
  blk_destroy(p);
  state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_BulkFreeThenReuse);

void BM_RandomFreeOrder(benchmark::State& state) {
  blk_pool* p = blk_create(48, 254);
  std::vector<void*> recs(N);
  std::mt19937 rng(42);
  for (auto _ : state) {
    for (int i = 0; i < N; ++i) recs[i] = blkget(p);
    std::shuffle(recs.begin(), recs.end(), rng);
    for (int i = 0; i < N; ++i) blk_free(p, recs[i]);
  }
  blk_destroy(p);
  state.SetItemsProcessed(state.iterations() * N * 2);
}
BENCHMARK(BM_RandomFreeOrder);

}  // namespace
