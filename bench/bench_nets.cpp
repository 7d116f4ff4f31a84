// Creating 50,000 nets by name (as a netlist import does) and finding each
// of them by name.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/db/cnode.h"
#include "engine/db/nets.h"

namespace {

constexpr int N = 50000;

std::vector<std::string> names() {
  std::vector<std::string> v;
  v.reserve(N);
  for (int i = 0; i < N; ++i) {
    char b[32];
    std::snprintf(b, sizeof b, "NET%05d_%d", (i * 7919) % N, i % 13);
    v.emplace_back(b);
  }
  return v;
}

// FNV-1a over the numbers found.
uint64_t mix(uint64_t h, uint32_t v) {
  for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
  return h;
}

void BM_CreateAndFindNets(benchmark::State& state) {
  cnode_pool_create(1024);
  net_pool_create();
  const std::vector<std::string> all = names();
  std::vector<char> query(64);
  uint64_t digest = 0;
  int64_t found = 0;
  for (auto _ : state) {
    digest = 1469598103934665603ull;
    found = 0;
    for (const std::string& n : all) net_new(n.c_str(), 1);
    // Every tenth net deleted and created again: the nameless ones are taken over.
    for (uint32_t i = 0; i < N; i += 10) net_delete(i);
    for (int i = 0; i < N; i += 10) net_new(all[i].c_str(), 1);
    for (const std::string& n : all) {
      std::snprintf(query.data(), query.size(), "%s", n.c_str());
      query[0] = static_cast<char>(query[0] | 0x20);  // lower case: found all the same
      const uint32_t num = net_num_by_name(query.data());
      if (num != NO_NET) ++found;
      digest = mix(digest, num);
    }
    nets_clear();
  }
  net_pool_destroy();
  cnode_pool_destroy();
  state.counters["found"] = static_cast<double>(found);
  state.SetLabel("found " + std::to_string(found) + " digest " +
                 std::to_string(digest % 1000000007ull));
  state.SetItemsProcessed(state.iterations() * N);
}
BENCHMARK(BM_CreateAndFindNets)->Unit(benchmark::kMillisecond);

}  // namespace
