// The clearance check of every copper object and every pad and via of
// generated boards of 1,000 and 5,000 components (gen_board.h), as the batch
// design-rule check runs it. The digest counts the failed checks and the
// markers and hashes the marker positions.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/checks/drc_batch.h"
#include "engine/db/drc.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "gen_board.h"

namespace {

void BM_DrcWholeBoard(benchmark::State& state) {
  gen::stores_up();
  drc_marks_init();
  const int components = static_cast<int>(state.range(0));
  gen::build_board(components, 20261216);
  const std::vector<pad_handle> pads = gen::all_pads();
  static std::vector<trc_handle> copper;
  copper.clear();
  trc_for_each(
      0, TRC_ALL,
      [](trc_handle* h, void*) {
        copper.push_back(*h);
        return 0;
      },
      nullptr);
  drc_batch_running_set(1);
  int64_t failed = 0, markers = 0;
  uint64_t digest = 0;
  for (auto _ : state) {
    failed = markers = 0;
    digest = 1469598103934665603ull;
    auto take = [&](int clear) {
      failed += clear ? 0 : 1;
      for (const drc_mark* m = drc_marks(); m; m = m->next) {
        ++markers;
        digest = gen::mix(digest, (static_cast<uint64_t>(static_cast<uint32_t>(m->x)) << 32) |
                                      static_cast<uint32_t>(m->y));
      }
    };
    for (const trc_handle& h : copper) take(drc_check_trc(&h));
    for (const pad_handle& p : pads) take(drc_check_pad(&p, 1));
  }
  drc_batch_running_set(0);
  state.counters["objects"] = static_cast<double>(copper.size() + pads.size());
  state.counters["failed"] = static_cast<double>(failed);
  state.counters["markers"] = static_cast<double>(markers);
  state.counters["digest"] = static_cast<double>(digest & 0xFFFFFFFFu);
  drc_marks_exit();
  gen::stores_down();
}
BENCHMARK(BM_DrcWholeBoard)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
