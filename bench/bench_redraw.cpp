// Full redraws of generated boards (1,000 and 5,000 components, copper,
// vias, texts) into a 1920 x 1080 raster surface: the whole board in view,
// and a window 20 mm wide around the board's centre. The digest is the count
// of drawn (non-background) pixels and a hash of the surface.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/disp/redraw.h"
#include "engine/engine_life.h"
#include "engine/files/display_board.h"
#include "host/gfx.h"
#include "host/raster.h"

namespace {

// Times complete view redraws into an in-memory surface. Each benchmark is a thin wrapper that
// gives redraw() a component count and a choice of view. That function starts the engine, builds
// the board, derives scale and origin from the board's extent, and makes the surface the view
// target before the timed loop. The digest is read from the surface after the last redraw, and
// then target and engine are released.
constexpr int W = 1920, H = 1080;
// 20 mm in design units (1200 per inch).
constexpr int64_t WINDOW_20MM = 20 * 1200 * 10 / 254;

struct digest {
  uint64_t drawn = 0;
  uint64_t hash = 14695981039346656037ull;
  std::string label() const {
    // The longest text is 6 + 20 + 6 + 16 = 48 characters, which fits with its terminator.
    char buf[64];
    std::snprintf(buf, sizeof buf, "drawn=%llu hash=%016llx", (unsigned long long)drawn,
                  (unsigned long long)hash);
    return buf;
  }
};

digest surface_digest(const CRasterSurface& s) {
  digest d;
  const uint8_t* p = s.Bits();
  const size_t n = size_t(s.RowLength()) * s.Height();
  for (size_t i = 0; i < n; ++i) {
    d.drawn += p[i] != 0;
    d.hash = (d.hash ^ p[i]) * 1099511628211ull;
  }
  return d;
}

void redraw(benchmark::State& state, int components, bool zoomed) {
  engine_start();
  display_board_build(components);
  CRasterSurface s(8);
  s.Resize(W, H);
  const int64_t bw = int64_t(board_max.x) - board_min.x, bh = int64_t(board_max.y) - board_min.y;
  const int64_t cx = (int64_t(board_min.x) + board_max.x) / 2;
  const int64_t cy = (int64_t(board_min.y) + board_max.y) / 2;
  // The scale is in hundredths of a unit per pixel. Zoomed, 944 * 100 / 1920 gives 49, so the
  // width shows about 940 units. Otherwise the axis needing the coarser scale decides, with 5
  // percent to spare, and the + 1 makes up for the truncating division.
  const int64_t scale = zoomed ? std::max<int64_t>(1, WINDOW_20MM * 100 / W)
                               : std::max(bw * 105 / W, bh * 105 / H) + 1;
  // Half the view is scale / 100 * W / 2 units, hence the divisor 200; at scale 49 the origin lies
  // 470 units left of the centre.
  s.SetOriginXY(static_cast<int32_t>(cx - scale * W / 200),
                static_cast<int32_t>(cy - scale * H / 200));
  s.SetFlipY(1);
  s.SetScale(static_cast<int32_t>(scale));
  gfx_set_target(GFX_TARGET_VIEW, nullptr, &s);
  for (auto _ : state) redraw_view_rect(0, 0, W, H);
  state.SetLabel(surface_digest(s).label() + " components=" + std::to_string(cmp_count()));
  // Detached while the surface still exists, since the target holds its address.
  gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);
  engine_exit(0);
}

void BM_Redraw1000Full(benchmark::State& state) { redraw(state, 1000, false); }
void BM_Redraw1000Window20mm(benchmark::State& state) { redraw(state, 1000, true); }
void BM_Redraw5000Full(benchmark::State& state) { redraw(state, 5000, false); }
void BM_Redraw5000Window20mm(benchmark::State& state) { redraw(state, 5000, true); }

BENCHMARK(BM_Redraw1000Full)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw1000Window20mm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw5000Full)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Redraw5000Window20mm)->Unit(benchmark::kMillisecond);

}  // namespace
