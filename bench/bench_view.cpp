// The view's zoom and scroll steps on a generated board of 5,000 components
// (a 100 x 50 grid of 14-pin parts), in a 1024 x 768 view on the offscreen
// platform. Every step re-renders the visible area: the surface is cleared
// and the redraw callback draws every component whose extent meets the
// visible window (its extent and its pads, through the drawing device). The
// engine's own redraw replaces this callback when it is registered.
//
// The digest (components drawn over a fixed sequence of steps, and a hash of
// the visible windows) is computed outside the timed loop.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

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
#include "frontend/zb_view.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "libs/graph/geom.h"
#include "stores_up.h"

namespace {

constexpr int COLS = 100, ROWS = 50;
constexpr int32_t PITCH_X = 240, PITCH_Y = 400;

CZbwinView* the_view = nullptr;
int64_t drawn = 0;

void draw_component(cmp_rec* c, void*) {
  int32_t x0, y0, x1, y1;
  cmp_extent(c, &x0, &y0, &x1, &y1);
  gfx_set_attr(0, 0, -1, -1, 3, 8);
  gfx_rect(x0, y0, x1, y1);
  ++drawn;
}

void redraw_visible(int, int, int, int) {
  gfx_clear();
  view_rect v;
  the_view->GetViewWindow(&v);
  cmp_for_each_in_window(draw_component, v.left, v.bottom, v.right, v.top, nullptr);
}

void board_up() {
  bench_stores_up();
  shape_work_clear();
  for (int i = 0; i < 14; ++i) {
    shape_pin pin{};
    pin.pad_code = 1;
    pin.layers = 0xFFFFFFFFu;
    pin.x = (i % 7) * 25;
    pin.y = (i / 7) * 75;
    shape_work_pin_add(pin, std::to_string(i + 1).c_str());
  }
  shape_work_point_add(-20, -20, false);
  shape_work_point_add(170, -20, false);
  shape_work_point_add(170, 95, false);
  shape_work_point_add(-20, 95, false);
  shape_rec* s = shape_store("DIP14");
  const int32_t x_start = -COLS * PITCH_X / 2, y_start = -ROWS * PITCH_Y / 2;
  for (int r = 0; r < ROWS; ++r)
    for (int c = 0; c < COLS; ++c) {
      const std::string name = "U" + std::to_string(r * COLS + c + 1);
      cmp_new_from_shape(x_start + c * PITCH_X, y_start + r * PITCH_Y, s, name.c_str(), "", 0, 0);
    }
  board_min = {x_start - 200, y_start - 200};
  board_max = {x_start + COLS * PITCH_X + 200, y_start + ROWS * PITCH_Y + 200};
}

uint64_t mix(uint64_t h, uint64_t v) { return (h ^ v) * 1099511628211ull; }

// The step sequence: zoom in three times about places across the board, pan,
// out three times; scroll lines and pages both ways on both bars.
void zoom_step(int i) {
  const int k = i % 8;
  const int32_t x = ((i * 7919) % 20000) - 10000, y = ((i * 104729) % 16000) - 8000;
  the_view->SurfaceView()->SetCursorPos(x, y);
  static const int modes[8] = {ZOOM_IN,  ZOOM_IN,  ZOOM_IN,  ZOOM_PAN,
                               ZOOM_OUT, ZOOM_OUT, ZOOM_OUT, ZOOM_FULL};
  the_view->Zoom(modes[k]);
}

void scroll_step(int i) {
  static const int codes[8] = {SCROLL_LINE_FORWARD, SCROLL_PAGE_FORWARD, SCROLL_LINE_BACK,
                               SCROLL_PAGE_BACK,    SCROLL_PAN_RIGHT,    SCROLL_PAN_LEFT,
                               SCROLL_PAGE_FORWARD, SCROLL_PAGE_BACK};
  if ((i / 8) % 2 == 0)
    the_view->OnHScroll(codes[i % 8]);
  else
    the_view->OnVScroll(codes[i % 8]);
}

std::string digest(void (*step)(int), int scale_start_mode) {
  the_view->Zoom(scale_start_mode);
  drawn = 0;
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < 64; ++i) {
    step(i);
    view_rect v;
    the_view->GetViewWindow(&v);
    h = mix(mix(mix(mix(h, uint32_t(v.left)), uint32_t(v.top)), uint32_t(v.right)),
            uint32_t(v.bottom));
  }
  char text[96];
  std::snprintf(text, sizeof text, "drawn=%lld hash=%016llx", static_cast<long long>(drawn),
                static_cast<unsigned long long>(h));
  return text;
}

void BM_ViewZoomStep(benchmark::State& state) {
  const std::string d = digest(zoom_step, ZOOM_FULL);
  the_view->Zoom(ZOOM_FULL);
  int i = 0;
  for (auto _ : state) zoom_step(i++);
  state.SetLabel(d);
}
BENCHMARK(BM_ViewZoomStep)->Unit(benchmark::kMicrosecond);

void BM_ViewScrollStepFull(benchmark::State& state) {
  const std::string d = digest(scroll_step, ZOOM_FULL);
  the_view->Zoom(ZOOM_FULL);
  int i = 0;
  for (auto _ : state) scroll_step(i++);
  state.SetLabel(d);
}
BENCHMARK(BM_ViewScrollStepFull)->Unit(benchmark::kMicrosecond);

void zoomed_in_scroll_start() {
  the_view->Zoom(ZOOM_FULL);
  the_view->SurfaceView()->SetCursorPos(0, 0);
  the_view->Zoom(ZOOM_IN);
  the_view->Zoom(ZOOM_IN);
}

void BM_ViewScrollStepZoomedIn(benchmark::State& state) {
  zoomed_in_scroll_start();
  drawn = 0;
  uint64_t h = 1469598103934665603ull;
  for (int i = 0; i < 64; ++i) {
    scroll_step(i);
    view_rect v;
    the_view->GetViewWindow(&v);
    h = mix(mix(h, uint32_t(v.left)), uint32_t(v.top));
  }
  char d[96];
  std::snprintf(d, sizeof d, "drawn=%lld hash=%016llx", static_cast<long long>(drawn),
                static_cast<unsigned long long>(h));
  zoomed_in_scroll_start();
  int i = 0;
  for (auto _ : state) scroll_step(i++);
  state.SetLabel(d);
}
BENCHMARK(BM_ViewScrollStepZoomedIn)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  board_up();
  redraw_callback_set(redraw_visible);
  auto view = std::make_unique<CZbwinView>();
  the_view = view.get();
  view->resize(1024 + view->VerticalBar()->sizeHint().width(),
               768 + view->HorizontalBar()->sizeHint().height());
  view->show();
  QCoreApplication::processEvents();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  the_view = nullptr;
  return 0;
}
