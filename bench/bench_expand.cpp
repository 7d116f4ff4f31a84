// Free-extent queries on generated boards of 1,000 and 5,000 components
// (gen_board.h): for straight traces of the board, the free extent of a
// track of its net through its middle, proposed 2,000 units longer at each
// end. The digest counts the extents found and hashes their end points.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/trace_edit.h"
#include "gen_board.h"

namespace {

struct query {
  int32_t x, y, x1, y1, x2, y2;
  int layer;
  uint32_t net;
  int code;
};

void BM_FreeExtent(benchmark::State& state) {
  gen::stores_up();
  const int components = static_cast<int>(state.range(0));
  gen::build_board(components, 20261216);
  static std::vector<query> queries;
  queries.clear();
  trc_for_each(
      0, TRC_STRAIGHT,
      [](trc_handle* h, void*) {
        int32_t x1, y1, x2, y2;
        trc_seg_ends(h, &x1, &y1, &x2, &y2);
        const int kind = h->kind & 0x7F;
        const int32_t dx = x2 > x1 ? 1 : 0, dy = y2 > y1 ? 1 : (y2 < y1 ? -1 : 0);
        query q{};
        // The middle on the line (a diagonal's middle on a grid point).
        const int32_t steps = kind == TRC_VER ? (y2 - y1) / 2 : (x2 - x1) / 2;
        q.x = x1 + dx * steps;
        q.y = y1 + dy * steps;
        q.x1 = x1 - 2000 * dx, q.y1 = y1 - 2000 * dy;
        q.x2 = x2 + 2000 * dx, q.y2 = y2 + 2000 * dy;
        q.layer = static_cast<int>(h->layer);
        q.net = h->rec->net;
        q.code = h->rec->code & 0x3F;
        if (queries.size() < 20000) queries.push_back(q);
        return 0;
      },
      nullptr);
  int64_t found = 0;
  uint64_t digest = 0;
  for (auto _ : state) {
    found = 0;
    digest = 1469598103934665603ull;
    for (const query& q : queries) {
      int32_t x1 = q.x1, y1 = q.y1, x2 = q.x2, y2 = q.y2;
      if (!trc_expand(q.x, q.y, &x1, &y1, &x2, &y2, q.layer, q.net, q.code, 0)) continue;
      ++found;
      digest = gen::mix(digest, (static_cast<uint64_t>(static_cast<uint32_t>(x1)) << 32) |
                                    static_cast<uint32_t>(y1));
      digest = gen::mix(digest, (static_cast<uint64_t>(static_cast<uint32_t>(x2)) << 32) |
                                    static_cast<uint32_t>(y2));
    }
  }
  state.counters["queries"] = static_cast<double>(queries.size());
  state.counters["found"] = static_cast<double>(found);
  state.counters["digest"] = static_cast<double>(digest & 0xFFFFFFFFu);
  state.counters["per_second"] = benchmark::Counter(static_cast<double>(queries.size()),
                                                    benchmark::Counter::kIsIterationInvariantRate);
  gen::stores_down();
}
BENCHMARK(BM_FreeExtent)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
