// One component move step (erase, fit test, pads re-made, the edit record
// committed, drawn again with its nearest-pin rubber lines) on the realistic
// generated 5,000-component board of 2 layers, drawn into a 1920 x 1080
// raster surface
// with the whole board in view. The component with the most pins on nets
// near the board's centre goes back and forth by 40 units, one step per
// iteration. The digest is the count of rubber lines at the end and a hash
// of the components, pads and nets as the canonical dump writes them (the
// component is back at its place when the digest is taken).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/disp/redraw.h"
#include "engine/edit/component_edit.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "gen_board.h"
#include "host/gfx.h"
#include "host/raster.h"

namespace {

constexpr int W = 1920, H = 1080;

uint64_t fnv(const std::string& text) { return gen::fnv(text, 14695981039346656037ull); }

int pins_on_nets(cmp_rec* c) {
  pad_array* a = cmp_pads_collect(c);
  int n = 0;
  for (const pad_handle* h : a->pads) n += h && h->pad && h->pad->net != NO_NET;
  cmp_pads_release(a);
  return n;
}

void BM_ComponentMoveStep5000(benchmark::State& state) {
  engine_start();
  boardgen_result built;
  if (boardgen_build(gen::realistic_board(5000, 2), &built) != 0) {
    state.SkipWithError("the board was not generated");
    engine_exit(0);
    return;
  }
  CRasterSurface s(8);
  s.Resize(W, H);
  const int64_t bw = int64_t(board_max.x) - board_min.x, bh = int64_t(board_max.y) - board_min.y;
  const int64_t cx = (int64_t(board_min.x) + board_max.x) / 2;
  const int64_t cy = (int64_t(board_min.y) + board_max.y) / 2;
  const int64_t scale = std::max(bw * 105 / W, bh * 105 / H) + 1;
  s.SetOriginXY(static_cast<int32_t>(cx - scale * W / 200),
                static_cast<int32_t>(cy - scale * H / 200));
  s.SetFlipY(1);
  s.SetScale(static_cast<int32_t>(scale));
  gfx_set_target(GFX_TARGET_VIEW, nullptr, &s);
  redraw_view_rect(0, 0, W, H);

  // The component nearest the centre among those with the most pins on nets.
  cmp_rec* moved = nullptr;
  int best_pins = -1;
  int64_t best_d = INT64_MAX;
  for (cmp_rec* c = cmp_list; c; c = c->next) {
    const int64_t dx = c->x - cx, dy = c->y - cy;
    const int64_t d = dx * dx + dy * dy;
    if (d > (bw * bw + bh * bh) / 16) continue;
    const int pins = pins_on_nets(c);
    if (pins > best_pins || (pins == best_pins && d < best_d)) {
      moved = c;
      best_pins = pins;
      best_d = d;
    }
  }
  if (!moved) {
    state.SkipWithError("no component near the centre");
    engine_exit(0);
    return;
  }
  const int32_t x0 = moved->x, y0 = moved->y;
  place_rotation = moved->rotation;
  move_rats_set(1);
  move_rats_toggle(moved);
  int64_t steps = 0, refused = 0;
  for (auto _ : state) {
    const int32_t x = (steps & 1) ? x0 : x0 + 40;
    refused += cmp_move_to(moved, x, y0, 0) == 0;
    ++steps;
  }
  if (steps & 1) cmp_move_to(moved, x0, y0, 0);
  const size_t lines = move_rats_lines().size();
  move_rats_toggle(moved);
  const uint64_t hash = fnv(dump_components() + dump_pads() + dump_nets());
  char label[160];
  std::snprintf(label, sizeof label, "component=%s pins=%d lines=%zu refused=%lld dump=%016llx",
                moved->name, best_pins, lines, static_cast<long long>(refused),
                static_cast<unsigned long long>(hash));
  state.SetLabel(label);
  gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);
  component_edit_reset();
  engine_exit(0);
}

BENCHMARK(BM_ComponentMoveStep5000)->Unit(benchmark::kMillisecond);

}  // namespace
