/*
 * Turns a point, asked from the user or given, into the net or the pad under it. Copper is looked
 * up first and pads and vias second, so where a trace runs over a pad the trace answers. The point
 * source and the copper lookup are two replaceable function pointers, read at each call.
 */
#include "engine/ui/picks.h"

#include "engine/db/design.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/units.h"
#include "engine/ui/point_input.h"
#include "host/errors.h"
#include "libs/rtl/basetypes.h"

namespace {

pick_point_fn point_source = nullptr;
pick_copper_net_fn copper_source = nullptr;

// 1 when cancelled.
int ask_point(message_id<> prompt, int32_t* x, int32_t* y) {
  const int r = point_source ? point_source(prompt, x, y) : get_point(prompt, x, y);
  return r == POINT_CANCEL ? 1 : 0;
}

// The net of the copper under the point on the layer: the nearest copper
// object within the largest trace width in use, taken when the point lies
// within half its own track width (inside a copper polygon: distance 0). A
// pad or via under the point inside a polygon answers for it.
int copper_net_at(int32_t x, int32_t y, int layer, uint32_t* net) {
  // The widest trace bounds the search: copper whose centre line lies farther away than this
  // cannot cover the point.
  const int32_t radius = trc_max_width();
  trc_handle* h = trc_find_near(x, y, radius, layer, TRC_ALL);
  if (!h) return 0;
  int found = 0;
  // The flag is masked off so that the comparison with TRC_POLY works with or without it.
  const int kind = h->kind & static_cast<uint8_t>(~TRC_UNSTORED);
  const trc_rec* rec = static_cast<const trc_rec*>(h->rec);
  if (kind == TRC_POLY) {
    if (pad_handle* p = pick_pad_at(x, y, layer)) {
      *net = p->pad->net;
      pad_handle_free(p);
      trc_handle_free(h);
      return 1;
    }
  }
  if (rec) {
    // Half the width is rounded up and distances are compared squared, in 64 bits. A width of 25
    // gives 13: a point 13 away (169 <= 169) hits, one 14 away (196) does not.
    const int64_t half = (static_cast<int64_t>(trc_code_width(rec->code)) + 1) / 2;
    if (trc_pnt_dist2(h, x, y) <= half * half) {
      *net = rec->net;
      found = 1;
    }
  }
  trc_handle_free(h);
  return found;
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

int pick_net_at(int32_t x, int32_t y, int layer, uint32_t* net) {
  const pick_copper_net_fn copper = copper_source ? copper_source : copper_net_at;
  uint32_t found = NO_NET;
  // The caller's *net is written only on a hit.
  if (copper(x, y, layer, &found)) {
    *net = found;
    return 1;
  }
  if (pad_handle* h = pick_pad_at(x, y, layer)) {
    *net = h->pad->net;
    pad_handle_free(h);
    return 1;
  }
  return 0;
}

int net_pick(message_id<> prompt, uint32_t* net) {
  int32_t x = 0, y = 0;
  if (ask_point(prompt, &x, &y)) return 1;
  // Read after the point is given, so a change of layer during the question counts.
  const int layer = cur_layer;
  uint32_t found = NO_NET;
  const pick_copper_net_fn copper = copper_source ? copper_source : copper_net_at;
  if (copper(x, y, layer, &found)) {
    *net = found;
    return 0;
  }
  if (pad_handle* h = pick_pad_at(x, y, layer)) {
    *net = h->pad->net;
    pad_handle_free(h);
    return 0;
  }
  *net = NO_NET;
  show_error_status(ERR_NO_TRACE_PAD_OR_VIA);
  return -1;
}

int pad_pick(message_id<> prompt, pad_handle** pad) {
  int32_t x = 0, y = 0;
  // A cancel leaves *pad as it was, so the caller may look at it only after 0 or -1.
  if (ask_point(prompt, &x, &y)) return 1;
  *pad = pick_pad_at(x, y, 0);
  if (*pad) return 0;
  show_error_status(ERR_NO_PAD_HERE);
  return -1;
}

void picks_reset() {
  point_source = nullptr;
  copper_source = nullptr;
}
