#include "engine/ui/picks.h"

#include "engine/db/design.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/ui/point_input.h"
#include "host/errors.h"
#include "libs/rtl/basetypes.h"

namespace {

pick_point_fn point_source = nullptr;
pick_copper_net_fn copper_source = nullptr;

constexpr int ERR_NO_PAD = 33;
constexpr int ERR_NO_NET = 70;

// 1 when cancelled.
int ask_point(int prompt, int32_t* x, int32_t* y) {
  const int r = point_source ? point_source(prompt, x, y) : get_point(prompt, x, y);
  return r == POINT_CANCEL ? 1 : 0;
}

}  // namespace

pick_point_fn pick_point_source_set(pick_point_fn fn) {
  pick_point_fn old = point_source;
  point_source = fn;
  return old;
}

pick_copper_net_fn pick_copper_net_source_set(pick_copper_net_fn fn) {
  pick_copper_net_fn old = copper_source;
  copper_source = fn;
  return old;
}

pad_handle* pick_pad_at(int32_t x, int32_t y, int layer) {
  return pad_find_near(x, y, search_margin, layer);
}

int net_pick(int prompt, uint32_t* net) {
  int32_t x = 0, y = 0;
  if (ask_point(prompt, &x, &y)) return 1;
  const int layer = route_layer_1;
  uint32_t found = NO_NET;
  if (copper_source && copper_source(x, y, layer, &found)) {
    *net = found;
    return 0;
  }
  if (pad_handle* h = pick_pad_at(x, y, layer)) {
    *net = h->pad->net;
    pad_handle_free(h);
    return 0;
  }
  *net = NO_NET;
  show_error_status(ERR_NO_NET, 0, 0);
  return -1;
}

int pad_pick(int prompt, pad_handle** pad) {
  int32_t x = 0, y = 0;
  if (ask_point(prompt, &x, &y)) return 1;
  *pad = pick_pad_at(x, y, 0);
  if (*pad) return 0;
  show_error_status(ERR_NO_PAD, 0, 0);
  return -1;
}

void picks_reset() {
  point_source = nullptr;
  copper_source = nullptr;
}
