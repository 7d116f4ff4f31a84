// The ratsnest of a board of 5,000 eight-pin components and no copper (40,000
// pins, 5,000 nets: two supply nets of 5,000 pins each and 4,998 signal nets
// scattered over the board), built deterministically through the stores,
// without power planes: the lines of every net (every pad is tested
// with the real connection test), the same drawn into an off-screen raster
// surface, and, for comparison, the plain per-net form (one walk of the whole
// pad store per net, a full scan of the earlier pads per unconnected pad).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/disp/rats.h"
#include "engine/disp/rats_plain.h"
#include "host/gfx.h"
#include "host/raster.h"
#include "libs/graph/geom.h"
#include "stores_up.h"

namespace {

constexpr int COMPONENTS = 5000;
constexpr int COLUMNS = 100;
constexpr int PINS = 8;
constexpr int NETS = 5000;

// What the stores need without the data files: the geometry and node
// pools, the copper and pad pools, the technology tables with their
// defaults, the net table, the component and attribute pools; two layers
// and the default board extent.
void stores_up() {
  bench_stores_up();
  board_default_area(60, &board_min, &board_max);
}

// The eight-pin shape "DIP8": pins 1-4 along the bottom row left to right,
// 5-8 along the top row back, pad code 1, and a square outline.
void store_dip8() {
  shape_work_clear();
  for (int i = 0; i < PINS; ++i) {
    shape_pin pin{};
    pin.pad_code = 1;
    pin.layers = 0xFFFFFFFFu;
    pin.x = i < 4 ? -150 + 100 * i : 150 - 100 * (i - 4);
    pin.y = i < 4 ? -150 : 150;
    if (shape_work_pin_add(pin, std::to_string(i + 1).c_str()) != 0) std::abort();
  }
  const int32_t outline[][2] = {{-200, -200}, {200, -200}, {200, 200}, {-200, 200}};
  for (const auto& v : outline)
    if (shape_work_point_add(v[0], v[1], false) != 0) std::abort();
  if (shape_store("DIP8") == nullptr) std::abort();
}

void build_board() {
  static bool built = false;
  if (built) return;
  built = true;
  stores_up();
  // No power planes: every pad's connection comes from copper alone.
  for (uint32_t& n : plane_net) n = NO_NET;
  store_dip8();
  shape_rec* dip = find_shape("DIP8");
  for (int n = 0; n < NETS; ++n) net_new(("N" + std::to_string(n)).c_str(), 0);
  std::mt19937 rng(20261216);
  std::uniform_int_distribution<uint32_t> signal(2, NETS - 1);
  for (int c = 0; c < COMPONENTS; ++c) {
    const std::string name = "U" + std::to_string(c + 1);
    const int32_t x = -24750 + 500 * (c % COLUMNS);
    const int32_t y = -10000 + 400 * (c / COLUMNS);
    const cmp_rec* cmp = cmp_new_from_shape(x, y, dip, name.c_str(), "", 0, 0);
    if (cmp == nullptr) std::abort();
    for (int p = 0; p < PINS; ++p) {
      const uint32_t net = p == 3 ? 0 : p == 7 ? 1 : signal(rng);
      pad_handle* h = cmp_pin_pad(cmp, p);
      if (h == nullptr) std::abort();
      pad_set_net(h, net, h->pad->mask);
      pad_handle_free(h);
    }
  }
}

void report(benchmark::State& state, const std::vector<rat_line>& lines) {
  state.counters["lines"] = static_cast<double>(lines.size());
  state.counters["digest"] = static_cast<double>(rat_lines_digest(lines) & 0xFFFFFFFFu);
}

void BM_RatsAllLines(benchmark::State& state) {
  build_board();
  std::vector<rat_line> lines;
  for (auto _ : state) {
    lines.clear();
    rat_all_lines(&lines);
    benchmark::DoNotOptimize(lines.data());
  }
  report(state, lines);
}
BENCHMARK(BM_RatsAllLines)->Unit(benchmark::kMillisecond);

void BM_RatsAllDraw(benchmark::State& state) {
  build_board();
  CRasterSurface surface;
  surface.Resize(1600, 800);
  surface.SetOriginXY(-27000, -13500);
  surface.SetScale(3400);
  gfx_set_target(GFX_TARGET_CONTEXT, nullptr, &surface);
  for (auto _ : state) {
    surface.Clear(0);
    rat_all_draw(0);
  }
  gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);
  uint64_t h = 1469598103934665603ull;
  int64_t lit = 0;
  for (int y = 0; y < surface.Height(); ++y)
    for (int x = 0; x < surface.RowLength(); ++x) {
      const int p = surface.Pixel(x, y);
      lit += p != 0;
      h = (h ^ static_cast<uint64_t>(p)) * 1099511628211ull;
    }
  state.counters["pixels"] = static_cast<double>(lit);
  state.counters["digest"] = static_cast<double>(h & 0xFFFFFFFFu);
}
BENCHMARK(BM_RatsAllDraw)->Unit(benchmark::kMillisecond);

void BM_RatsPlainPerNet(benchmark::State& state) {
  build_board();
  std::vector<rat_line> lines;
  for (auto _ : state) {
    lines = rat_plain_all();
    benchmark::DoNotOptimize(lines.data());
  }
  report(state, lines);
}
BENCHMARK(BM_RatsPlainPerNet)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
