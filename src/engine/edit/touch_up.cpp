// Drawing a small area again after erasures, so that the neighbours of an
// erased object keep the pixels it shared with them.
#include <algorithm>
#include <cstdint>

#include "engine/db/design.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/pads.h"
#include "engine/db/sizes.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/draw.h"
#include "engine/edit/trace_bulk.h"

namespace {

int copper_again(trc_handle* h, void*) {
  trc_draw(h, 0);
  return TRC_GO_ON;
}

int pad_again(pad_handle* h, void*) {
  // A pad with a component follows the pin display switch, one without is a via and follows the
  // via switch.
  if (h->pad->cmp ? disp_flag(DISP_CMP_PIN) : disp_flag(DISP_VIA)) pad_draw(h);
  return 0;
}

}  // namespace

// The corners may come in any order, since the swaps sort them before both sweeps use them.
void area_touch_up(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // The larger value wins: 50 and 80 give 80.
  const int32_t margin = std::max<int32_t>(search_margin, trc_max_width());
  auto copper = [&] {
    for (int layer = 1; layer <= num_layers; ++layer) {
      // Skipped so that the redraw does not bring up copper on layers that are hidden or have
      // colour 0.
      if (layer_color_get(layer) == 0 || !layer_visible_get(layer)) continue;
      trc_sweep(x1, y1, x2, y2, 1, margin, layer, TRC_ALL, copper_again, nullptr);
    }
  };
  auto pads = [&] { pad_sweep(x1, y1, x2, y2, 1, margin, 0, pad_again, nullptr); };
  // The order matters where pads and copper overlap: filled pads go first so that traces are drawn
  // over them, otherwise pads come last.
  if (filled_pads) {
    pads();
    copper();
  } else {
    copper();
    pads();
  }
}

void trc_touch_up(const trc_handle* h) {
  int32_t x1, y1, x2, y2;
  trc_extent(h, &x1, &y1, &x2, &y2);
  area_touch_up(x1, y1, x2, y2);
}
