// Contact lists of every pad of a generated 5,000-component board: about
// 40,000 pads (two-pin parts and multi-pin parts), nets of neighbouring pins
// joined by L-shaped traces on the two outer layers.
// The digest counts the entries of every list and hashes their points.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "engine/db/cnode.h"
#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pads.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"

namespace {

constexpr int COMPONENTS = 5000;
constexpr int CODE_SMD = 1;
constexpr int CODE_TH = 2;

char fake_component;

uint64_t mix(uint64_t h, uint64_t v) {
  for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
  return h;
}

void setup_tech() {
  tech_recompute_hook_set(sizes_recompute);
  tech_alloc();
  for (int g = 0; g < PAD_GROUPS; ++g) {
    pad_shape_tab[g][CODE_SMD] = pad_shape{12, 12, 16, 0, 4, 0, 0, 0, 0};
    pad_shape_tab[g][CODE_TH] = pad_shape{15, 15, 30, 15, 5, 0, 0, 0, 0};
  }
  drill_tab->radius[CODE_SMD] = 0;
  drill_tab->radius[CODE_TH] = 8;
  trc_size_tab[0] = 8;  // trace code 0: width 8, clearance 6
  trc_size_tab[1] = 6;
  tech_changed();
}

struct pin {
  int32_t x, y;
};

// The board for a seed: components on a grid over the working area, each a
// two-pin part (60 %) or a two-row part of 8 to 24 pins; every net joins a
// pin with one to three pins of neighbouring parts by L-shaped traces.
int64_t build_board(uint32_t seed) {
  std::mt19937 rng(seed);
  auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto* cmp = reinterpret_cast<cmp_rec*>(&fake_component);
  const int side = 71;  // 71 x 71 cells of 700
  std::vector<pin> pins;
  for (int c = 0; c < COMPONENTS; ++c) {
    const int32_t cx = -24500 + (c % side) * 700, cy = -24500 + (c / side) * 700;
    if (uni(0, 9) < 6) {
      const bool bottom = uni(0, 3) == 0;
      for (int k = 0; k < 2; ++k) {
        const int32_t x = cx + k * 100, y = cy;
        if (pad_new(x, y, cmp, NO_NET, CODE_SMD, 0, 0, 0, bottom ? 2u : 1u, k))
          pins.push_back({x, y});
      }
    } else {
      const int n = 2 * uni(4, 12);
      for (int k = 0; k < n; ++k) {
        const int32_t x = cx + (k % (n / 2)) * 50, y = cy + (k < n / 2 ? 0 : 300);
        if (pad_new(x, y, cmp, NO_NET, CODE_TH, 0, 0, 0, 0xFFFFFFFFu, k)) pins.push_back({x, y});
      }
    }
  }
  // Nets: a pin and the next pins in the list (neighbours on the grid).
  uint32_t net = 0;
  int64_t traces = 0;
  for (size_t i = 0; i + 1 < pins.size(); i += static_cast<size_t>(uni(2, 4))) {
    const size_t end = std::min(pins.size() - 1, i + static_cast<size_t>(uni(1, 3)));
    for (size_t k = i; k <= end; ++k) {
      pad_handle* h = pad_at(pins[k].x, pins[k].y);
      if (h) pad_set_net(h, net, 0xFFFFFFFFu);
      pad_handle_free(h);
    }
    for (size_t k = i; k < end; ++k) {
      const pin a = pins[k], b = pins[k + 1];
      const int layer = uni(1, 2);
      if (trc_insert_seg(a.x, a.y, b.x, a.y, layer, net, 0, 0)) ++traces;
      if (trc_insert_seg(b.x, a.y, b.x, b.y, layer, net, 0, 0)) ++traces;
    }
    net = (net + 1) % 60000;
  }
  return traces;
}

void BM_PadContacts(benchmark::State& state) {
  graph_init();
  cnode_pool_create(1024);
  trc_pools_init();
  pad_pools_init();
  contacts_init();
  setup_tech();
  num_layers = 2;
  build_board(20261216);
  std::vector<pad_handle> pads;
  static std::vector<pad_handle>* sink;
  sink = &pads;
  pad_for_each([](pad_handle* h) {
    sink->push_back(*h);
    return 0;
  });
  uint64_t digest = 0;
  int64_t entries = 0;
  for (auto _ : state) {
    digest = 1469598103934665603ull;
    entries = 0;
    for (const pad_handle& p : pads) {
      for (int layer = 1; layer <= 2; ++layer) {
        if (!(p.pad->mask & (1u << (layer - 1)))) continue;
        contact_rec* list = pad_contacts(&p, TRC_ALL, layer);
        for (const contact_rec* e = list; e; e = e->next) {
          ++entries;
          digest = mix(digest, (static_cast<uint64_t>(static_cast<uint32_t>(e->x)) << 32) |
                                   static_cast<uint32_t>(e->y));
        }
        contacts_free(list);
      }
    }
  }
  state.counters["pads"] = static_cast<double>(pads.size());
  state.counters["entries"] = static_cast<double>(entries);
  state.counters["digest"] = static_cast<double>(digest & 0xFFFFFFFFu);
  contacts_exit();
  trc_store_clear();
  pad_store_clear();
  pad_pools_exit();
  trc_pools_exit();
  cnode_pool_destroy();
  tech_free();
}
BENCHMARK(BM_PadContacts)->Unit(benchmark::kMillisecond);

// pad_is_connected of every pad (two directional sweeps per layer).
void BM_PadIsConnected(benchmark::State& state) {
  graph_init();
  cnode_pool_create(1024);
  trc_pools_init();
  pad_pools_init();
  contacts_init();
  setup_tech();
  num_layers = 2;
  build_board(20261216);
  std::vector<pad_handle> pads;
  static std::vector<pad_handle>* sink;
  sink = &pads;
  pad_for_each([](pad_handle* h) {
    sink->push_back(*h);
    return 0;
  });
  int64_t connected = 0;
  uint64_t digest = 0;
  for (auto _ : state) {
    connected = 0;
    digest = 1469598103934665603ull;
    for (const pad_handle& p : pads) {
      const int c = pad_is_connected(&p);
      connected += c;
      digest = mix(digest, static_cast<uint64_t>(c));
    }
  }
  state.counters["pads"] = static_cast<double>(pads.size());
  state.counters["connected"] = static_cast<double>(connected);
  state.counters["digest"] = static_cast<double>(digest & 0xFFFFFFFFu);
  contacts_exit();
  trc_store_clear();
  pad_store_clear();
  pad_pools_exit();
  trc_pools_exit();
  cnode_pool_destroy();
  tech_free();
}
BENCHMARK(BM_PadIsConnected)->Unit(benchmark::kMillisecond);

}  // namespace
