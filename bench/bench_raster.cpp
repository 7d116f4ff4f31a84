// The software rasteriser on a full-HD surface: 100,000 short wide lines and
// 10,000 discs per iteration, as a busy redraw of a dense board draws them.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "host/colors.h"
#include "host/raster.h"

namespace {

constexpr int W = 1920, H = 1080;

struct line_rec {
  int32_t x1, y1, x2, y2, w;
};

std::vector<line_rec> make_lines(int n, bool axis_parallel_share) {
  std::mt19937 rng(42);
  std::vector<line_rec> v;
  v.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    int32_t x = int32_t(rng() % W), y = int32_t(rng() % H);
    int32_t len = 10 + int32_t(rng() % 50);
    int32_t dx, dy;
    switch (axis_parallel_share ? rng() % 4 : 3) {
      case 0:
        dx = len;
        dy = 0;
        break;  // horizontal
      case 1:
        dx = 0;
        dy = len;
        break;  // vertical
      case 2:
        dx = len;
        dy = len;
        break;  // 45 degrees
      default:
        dx = len;
        dy = int32_t(rng() % 41) - 20;
        break;  // any angle
    }
    v.push_back({x, y, x + dx, y + dy, 3 + int32_t(rng() % 13)});
  }
  return v;
}

void setup(CRasterSurface& s) {
  s.Resize(W, H);
  s.SetScale(100);
  s.SetColor(color_rgb_get(2));
  s.SetRop(RASTER_ROP_MERGE);
  s.SetFill(true);
}

// Traces as a board has them: horizontal, vertical, 45 degrees and any angle.
void BM_WideLines(benchmark::State& state) {
  CRasterSurface s;
  setup(s);
  auto lines = make_lines(100000, true);
  for (auto _ : state) {
    for (const line_rec& l : lines) s.DrawLine(l.x1, l.y1, l.x2, l.y2, l.w, true);
    benchmark::DoNotOptimize(s.Bits());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(lines.size()));
}
BENCHMARK(BM_WideLines)->Unit(benchmark::kMillisecond);

// Only slanted lines: a quadrilateral and two round caps each.
void BM_WideLinesSlanted(benchmark::State& state) {
  CRasterSurface s;
  setup(s);
  auto lines = make_lines(100000, false);
  for (auto _ : state) {
    for (const line_rec& l : lines) s.DrawLine(l.x1, l.y1, l.x2, l.y2, l.w, true);
    benchmark::DoNotOptimize(s.Bits());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(lines.size()));
}
BENCHMARK(BM_WideLinesSlanted)->Unit(benchmark::kMillisecond);

void BM_Discs(benchmark::State& state) {
  CRasterSurface s;
  setup(s);
  std::mt19937 rng(7);
  struct disc {
    int32_t x, y, r;
  };
  std::vector<disc> discs;
  for (int i = 0; i < 10000; ++i)
    discs.push_back({int32_t(rng() % W), int32_t(rng() % H), 2 + int32_t(rng() % 40)});
  for (auto _ : state) {
    for (const disc& d : discs) s.DrawCircle(d.x, d.y, d.r, true);
    benchmark::DoNotOptimize(s.Bits());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(discs.size()));
}
BENCHMARK(BM_Discs)->Unit(benchmark::kMillisecond);

// Deep zoom (scale 1): long traces and big pads of which only a sliver is
// visible.
void BM_DeepZoom(benchmark::State& state) {
  CRasterSurface s;
  setup(s);
  s.SetScale(1);
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) {
      s.DrawLine(-27000, i % 7, 27000, 3 + i % 5, 1, true);  // a band 100 pixels wide
      s.DrawCircle(-20000, 5 + i % 3, 20001 + i % 5, true);  // a sliver at the left edge
    }
    benchmark::DoNotOptimize(s.Bits());
  }
  state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_DeepZoom)->Unit(benchmark::kMillisecond);

}  // namespace
