// The bulk trace tools on the generated board of 5,000 components
// (gen_board.h): chamfering every corner, and the copper statistics of every
// net. The digests count the copper objects and diagonals after the chamfer
// and hash the copper dump; the statistics digest sums and hashes every
// net's six figures.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/dump.h"
#include "engine/db/flag_bits.h"
#include "engine/db/nets.h"
#include "engine/db/trc_query.h"
#include "engine/edit/trace_bulk.h"
#include "engine/edit/trace_edit.h"
#include "gen_board.h"

namespace {

// Times two bulk operations on a freshly generated board: chamfering, which changes the copper,
// and per-net statistics, computed either net by net or in one pass. board_up() prepares the
// stores, clears the plane nets, builds the board and returns the number of nets to visit;
// board_down() must follow before the next board_up(). The chamfer benchmark does this pair around
// every iteration, the statistics benchmarks once around the whole loop.
uint32_t board_up(int components) {
  gen::stores_up();
  for (uint32_t& n : plane_net) n = NO_NET;
  contacts_init();
  drc_marks_init();
  gen::build_board(components, 20261216);
  grid_size = 25;
  uint32_t max_net = 0;
  pad_for_each(
      [](pad_handle* h, void* context) {
        auto* m = static_cast<uint32_t*>(context);
        // Keeps the highest net number plus one, so it serves as a loop bound and array size: pads
        // on nets 0, 1 and 4 give 5. Pads without a net are passed over, as NO_NET is no index.
        if (h->pad->net != NO_NET && h->pad->net + 1 > *m) *m = h->pad->net + 1;
        return 0;
      },
      &max_net);
  return max_net;
}

void board_down() {
  drc_marks_exit();
  contacts_exit();
  gen::stores_down();
  flag_bits_reset();
}

// Counts the objects whose kind is in the given mask, through a visitor that returns 0 for each.
int64_t count(int kinds) {
  int64_t n = 0;
  trc_for_each(
      0, kinds,
      [](trc_handle*, void* context) {
        ++*static_cast<int64_t*>(context);
        return 0;
      },
      &n);
  return n;
}

void BM_ChamferEveryCorner(benchmark::State& state) {
  int64_t objects = 0, diagonals = 0;
  uint64_t digest = 0;
  for (auto _ : state) {
    // The chamfer alters the board, so every iteration needs a new one; a second run on the same
    // board would find corners already cut. Building, counting and teardown stay outside the
    // timing.
    state.PauseTiming();
    board_up(static_cast<int>(state.range(0)));
    state.ResumeTiming();
    trc_chamfer();
    state.PauseTiming();
    objects = count(TRC_ALL);
    diagonals = count(TRC_D45 | TRC_D135);
    digest = gen::fnv(dump_copper());
    board_down();
    state.ResumeTiming();
  }
  state.counters["objects"] = static_cast<double>(objects);
  state.counters["diagonals"] = static_cast<double>(diagonals);
  // Counters are doubles, exact only up to 53 bits, so the low 32 bits of the hash are reported.
  state.counters["digest"] = static_cast<double>(digest & 0xFFFFFFFFu);
}
BENCHMARK(BM_ChamferEveryCorner)->Arg(5000)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_StatisticsOfEveryNet(benchmark::State& state) {
  const uint32_t nets = board_up(static_cast<int>(state.range(0)));
  int64_t sum = 0;
  uint64_t digest = 0;
  for (auto _ : state) {
    sum = 0;
    digest = 1469598103934665603ull;
    for (uint32_t net = 0; net < nets; ++net) {
      int64_t v[5];
      int32_t polygons;
      trc_net_stats(net, &v[0], &v[1], &v[2], &v[3], &v[4], &polygons);
      // The five lengths enter both the sum and the digest; the polygon count enters the digest
      // alone, as it is not a length.
      for (int64_t x : v) {
        sum += x;
        digest = gen::mix(digest, static_cast<uint64_t>(x));
      }
      digest = gen::mix(digest, static_cast<uint64_t>(polygons));
    }
    benchmark::DoNotOptimize(sum);
  }
  board_down();
  state.counters["nets"] = static_cast<double>(nets);
  state.counters["length"] = static_cast<double>(sum);
  state.counters["digest"] = static_cast<double>(digest & 0xFFFFFFFFu);
}
BENCHMARK(BM_StatisticsOfEveryNet)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same figures in one pass over the copper.
void BM_StatisticsOfEveryNetOnePass(benchmark::State& state) {
  const uint32_t nets = board_up(static_cast<int>(state.range(0)));
  int64_t sum = 0;
  uint64_t digest = 0;
  // One entry per net, allocated before the loop so that the allocation is not timed; the call
  // gets only a bare pointer and the count, so the size must be at least nets.
  std::vector<trc_stats> all(nets);
  for (auto _ : state) {
    sum = 0;
    digest = 1469598103934665603ull;
    trc_net_stats_all(nets, all.data());
    for (const trc_stats& s : all) {
      // The hash depends on order: these fields must be mixed in the same sequence as v[0] to v[4]
      // in the net-by-net benchmark, with polygons last, for the two digests to be comparable.
      for (int64_t x : {s.horizontal, s.vertical, s.diagonal, s.any_angle, s.arc}) {
        sum += x;
        digest = gen::mix(digest, static_cast<uint64_t>(x));
      }
      digest = gen::mix(digest, static_cast<uint64_t>(s.polygons));
    }
    benchmark::DoNotOptimize(sum);
  }
  board_down();
  state.counters["nets"] = static_cast<double>(nets);
  state.counters["length"] = static_cast<double>(sum);
  state.counters["digest"] = static_cast<double>(digest & 0xFFFFFFFFu);
}
BENCHMARK(BM_StatisticsOfEveryNetOnePass)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
