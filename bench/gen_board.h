// A generated board for the benchmarks, built deterministically for a seed
// through the stores: components on a grid over the working area, each a
// two-pin surface part (60 %) or a two-row through-hole part of 8 to 24
// pins; every net joins a pin with one to three following pins by L-shaped
// traces on the two outer layers. About 7.7 pads per component. The
// micro-benchmarks use it on the bare stores, without the engine.
//
// Also the options of the realistic boards of scripts/bench
// (realistic_board, pour_heavy_board), for benchmarks that start the engine
// and want the same designs.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pads.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/paths.h"

namespace gen {

constexpr int CODE_SMD = 1;
constexpr int CODE_TH = 2;

// A zero-filled stand-in component (an empty name): the reports read its
// fields, so it has a component's size.
alignas(cmp_rec) inline char fake_component[sizeof(cmp_rec)];

// The digests beside the times: FNV-1a over bytes, from the start value
// every digest of the table was taken with.
constexpr uint64_t FNV_START = 1469598103934665603ull;
constexpr uint64_t FNV_PRIME = 1099511628211ull;

inline uint64_t fnv(const std::string& text, uint64_t h = FNV_START) {
  for (unsigned char c : text) h = (h ^ c) * FNV_PRIME;
  return h;
}

inline std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The eight bytes of v into the digest h, lowest first.
inline uint64_t mix(uint64_t h, uint64_t v) {
  for (int i = 0; i < 8; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 1099511628211ull;
  return h;
}

// The stores and a small technology: SMD 24 x 16, TH round 30 with a drill
// of radius 8, trace code 0 8 wide with clearance 6.
inline void stores_up() {
  graph_init();
  cnode_pool_create(1024);
  trc_pools_init();
  pad_pools_init();
  tech_recompute_hook_set(sizes_recompute);
  tech_alloc();
  for (int g = 0; g < PAD_GROUPS; ++g) {
    pad_shape_tab[g][CODE_SMD] = pad_shape{12, 12, 16, 0, 4, 0, 0, 0, 0};
    pad_shape_tab[g][CODE_TH] = pad_shape{15, 15, 30, 15, 5, 0, 0, 0, 0};
  }
  drill_tab->radius[CODE_SMD] = 0;
  drill_tab->radius[CODE_TH] = 8;
  trc_size_tab[0] = 8;
  trc_size_tab[1] = 6;
  tech_changed();
  num_layers = 2;
}

inline void stores_down() {
  trc_store_clear();
  pad_store_clear();
  pad_pools_exit();
  trc_pools_exit();
  cnode_pool_destroy();
  tech_free();
}

struct pin {
  int32_t x, y;
};

// Builds the board; returns the number of traces stored.
inline int64_t build_board(int components, uint32_t seed) {
  std::mt19937 rng(seed);
  auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto* cmp = reinterpret_cast<cmp_rec*>(&fake_component);
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(components))));
  std::vector<pin> pins;
  for (int c = 0; c < components; ++c) {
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

// ---- The boards of scripts/bench ---------------------------------------------------------
//
// The designs bench/bench_boards.cpp measures, for every benchmark that
// wants the same boards (engine/files/boardgen.h makes them; the engine must be
// started). Changing them changes every digest of the table.

constexpr uint64_t BENCH_SEED = 20260101;

// The realistic board of 1,000 or 5,000 components on 2 or 4 layers: its
// pours in squares of 5 x 5 cells, 16 points to a full circle of a cut-out.
// Component values keep the "4K7" form: the component store does not take a
// decimal comma in a value yet.
inline boardgen_options realistic_board(int components, int layers) {
  boardgen_options o;
  o.components = components;
  o.layers = layers;
  o.seed = BENCH_SEED;
  o.realistic = true;
  o.pour_tile = 5;
  o.pour_arc_points = 16;
  return o;
}

// The same board without its pours, for the editing benchmarks: filling
// them takes minutes on a loaded machine, and the edits measured never
// change a pour.
inline boardgen_options unpoured_board(int components, int layers) {
  boardgen_options o;
  o.components = components;
  o.layers = layers;
  o.seed = BENCH_SEED;
  o.realistic = true;
  o.pours = false;
  return o;
}

// The pour-heavy board: 200 components on 4 layers, every layer poured in
// one piece. At scale 1 its fills hold about 150,000 points (52 points to a
// full circle of a cut-out); scale 2 and 4 double and quadruple the points
// per circle.
constexpr int POUR_HEAVY_COMPONENTS = 200;
constexpr int POUR_HEAVY_LAYERS = 4;
inline boardgen_options pour_heavy_board(int scale) {
  boardgen_options o;
  o.components = POUR_HEAVY_COMPONENTS;
  o.layers = POUR_HEAVY_LAYERS;
  o.seed = BENCH_SEED;
  o.realistic = true;
  o.pour_every_layer = true;
  o.pour_arc_points = 52 * scale;
  return o;
}

// The filled board: the realistic board of `components` on `layers` with
// every copper layer poured in one piece over the whole board, 64 points to a
// full circle of a cut-out. Each fill is few islands of a million points or
// more, every cut-out and thermal joined into them, as a design tool that
// fills its own pours stores them. Its pours value in the benchmarks'
// arguments is FILLED_POURS.
constexpr int FILLED_POURS = 100;
inline boardgen_options filled_board(int components, int layers) {
  boardgen_options o;
  o.components = components;
  o.layers = layers;
  o.seed = BENCH_SEED;
  o.realistic = true;
  o.pour_every_layer = true;
  o.pour_arc_points = 64;
  return o;
}

// The engine started on a generated board, for the benchmarks of one
// program that share it (made on first use, ended at exit).
struct engine_board {
  boardgen_result built{};
  int status = -1;  // boardgen_build's result: 0 when the board was made
  explicit engine_board(const boardgen_options& o) {
    path_data_dir_set(ZUROZA_BUILD_DATA_DIR);
    engine_start();
    status = boardgen_build(o, &built);
  }
  ~engine_board() { engine_exit(0); }
  engine_board(const engine_board&) = delete;
  engine_board& operator=(const engine_board&) = delete;
};

inline std::vector<pad_handle>* pad_sink = nullptr;

// Copies of the handles of every pad and via.
inline std::vector<pad_handle> all_pads() {
  std::vector<pad_handle> v;
  pad_sink = &v;
  pad_for_each(
      [](pad_handle* h, void*) {
        pad_sink->push_back(*h);
        return 0;
      },
      nullptr);
  pad_sink = nullptr;
  return v;
}

}  // namespace gen
