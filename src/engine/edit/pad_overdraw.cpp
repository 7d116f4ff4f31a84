/*
 * Records the box and margin of a trace object, then sweeps that area and draws each pad found
 * again.
 */
#include "engine/edit/pad_overdraw.h"

#include "engine/db/pad_sizes.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/trc.h"
#include "engine/db/trc_rel.h"
#include "engine/disp/draw.h"

namespace {

int pad_redraw_fn(pad_handle* pad, void*) {
  pad_draw(pad);
  return 0;
}

}  // namespace

drawn_area drawn_area_of(const trc_handle* h) {
  drawn_area a;
  a.box = trc_extent(h, &a.x1, &a.y1, &a.x2, &a.y2);
  a.layer = static_cast<int>(h->layer);
  // The half width rounds up, so an odd width 7 gives 4, not 3.
  a.margin = (trc_obj_width(h) + 1) / 2 + pad_reach[pad_layer_group(a.layer)];
  return a;
}

void pads_redraw(const drawn_area& a) {
  pad_sweep(a.x1, a.y1, a.x2, a.y2, a.box, a.margin, a.layer, pad_redraw_fn, nullptr);
}
