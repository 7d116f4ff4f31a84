// Storing 60,000 component pads and 20,000 vias, then finding them: every
// one by its position, every one by a pick at its centre, and the pads of
// 100 nets by walks over the store.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "engine/db/cnode.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "gen_board.h"
#include "libs/graph/geom.h"

namespace {

using gen::mix;

// Runs the pad store through a full cycle per iteration: fill, two kinds of lookup, walks by net,
// clear. The items are drawn once before timing starts. One digest is chained through the lookups
// and walks, and one count adds up the hits of all phases, so a change in any of them shows in the
// counters. The walk callback exchanges its data with the benchmark through the walk_ variables.
constexpr int PADS = 60000;
constexpr int VIAS = 20000;
constexpr int NETS = 2000;

struct item {
  int32_t x, y;
  uint32_t net;
  bool via;
};

// Distinct positions on a 10-unit lattice of the working area, seeded.
std::vector<item> board() {
  std::mt19937 rng(12345);
  std::uniform_int_distribution<int> coord(-2600, 2600);
  std::uniform_int_distribution<int> net(0, NETS - 1);
  std::vector<item> v;
  // One bit per lattice point: 5201 values per axis make 27,050,401 bits. The division rounds
  // down, so the extra byte holds the last one, bit 27,050,400, at index 3,381,300.
  std::vector<uint8_t> taken(5201 * 5201 / 8 + 1);
  while (static_cast<int>(v.size()) < PADS + VIAS) {
    const int gx = coord(rng), gy = coord(rng);
    const size_t bit = static_cast<size_t>(gx + 2600) * 5201 + (gy + 2600);
    if (taken[bit / 8] & (1u << (bit % 8))) continue;
    taken[bit / 8] |= static_cast<uint8_t>(1u << (bit % 8));
    // The size before the push is the new item's index, so items 0 to 59,999 are pads and the rest
    // vias.
    v.push_back(
        {gx * 10, gy * 10, static_cast<uint32_t>(net(rng)), static_cast<int>(v.size()) >= PADS});
  }
  return v;
}

// Only its address is used, as one non-null component pointer for all component pads. No cmp_rec
// lies behind it, so the benchmark depends on the pad calls not reading through it.
char fake_component;
uint32_t walk_net = 0;
uint64_t walk_digest = 0;
int64_t walk_count = 0;

int count_net(pad_handle* h, void*) {
  if (h->pad->net == walk_net) {
    ++walk_count;
    walk_digest = mix(walk_digest, (static_cast<uint64_t>(static_cast<uint32_t>(h->x)) << 32) |
                                       static_cast<uint32_t>(h->y));
  }
  return 0;
}

void setup_tech() {
  tech_alloc();
  // Fills just the two codes that pad_new is given below.
  for (int g = 0; g < PAD_GROUPS; ++g) {
    pad_shape_tab[g][1] = pad_shape{3, 3, 6, 0, 1, 0, 0, 0, 0};
    pad_shape_tab[g][PAD_CODE_VIA] = pad_shape{2, 2, 4, 2, 1, 0, 0, 0, 0};
  }
  drill_tab->radius[1] = 1;
  drill_tab->radius[PAD_CODE_VIA] = 1;
}

void BM_PadStore(benchmark::State& state) {
  cnode_pool_create(1024);
  pad_pools_init();
  graph_init();
  setup_tech();
  const std::vector<item> all = board();
  auto* cmp = reinterpret_cast<cmp_rec*>(&fake_component);
  uint64_t digest = 0;
  int64_t found = 0;
  for (auto _ : state) {
    digest = 1469598103934665603ull;
    found = 0;
    for (const item& it : all) {
      pad_handle* h = it.via ? pad_new(it.x, it.y, nullptr, it.net, PAD_CODE_VIA, 0, 0, 0,
                                       0xFFFFFFFFu, PAD_PIN_NONE)
                             : pad_new(it.x, it.y, cmp, it.net, 1, 0, 0, 0, 0xFFFFFFFFu, 0);
      if (h) ++found;
    }
    // By position.
    for (const item& it : all) {
      pad_handle* h = pad_at(it.x, it.y);
      if (h) {
        ++found;
        digest = mix(digest, h->pad->net);
      }
      pad_handle_free(h);
    }
    // By a pick at the centre on the top layer.
    for (const item& it : all) {
      pad_handle* h = pad_find_near(it.x, it.y, 5, 1);
      if (h) {
        ++found;
        digest = mix(digest, static_cast<uint32_t>(h->x));
      }
      pad_handle_free(h);
    }
    // By net: 100 nets, one walk each.
    for (uint32_t n = 0; n < 100; ++n) {
      // NETS / 100 is 20, so the walks take nets 0, 20, 40 and so on up to 1980.
      walk_net = n * (NETS / 100);
      walk_digest = digest;
      walk_count = 0;
      pad_for_each(count_net, nullptr);
      digest = mix(walk_digest, static_cast<uint64_t>(walk_count));
      found += walk_count;
    }
    // The next iteration stores the same positions again, so it has to start empty.
    pad_store_clear();
    sizes_reset_pads();
  }
  // 240,000 if all inserts and both lookups succeed, plus the net matches: 100 nets of about 40
  // items each, near 4,000.
  state.counters["found"] = static_cast<double>(found);
  // A double holds integers exactly only up to 2^53, so just the low 32 bits are reported.
  state.counters["digest"] = static_cast<double>(digest & 0xFFFFFFFFu);
  pad_pools_exit();
  cnode_pool_destroy();
  tech_free();
}
BENCHMARK(BM_PadStore)->Unit(benchmark::kMillisecond);

}  // namespace
