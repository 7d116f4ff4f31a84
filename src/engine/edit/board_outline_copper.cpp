#include "engine/edit/board_outline_copper.h"

#include <cstdint>

#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/disp/redraw.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/trace_edit.h"
#include "engine/files/board_outline.h"
#include "libs/graph/geom.h"

namespace {

// Takes one object of layer 33 out and frees it (recorded when a record is
// open, so that a rollback brings it back).
int remove_one(trc_handle* handle, void*) {
  trc_handle h = *handle;
  if (trc_remove(&h)) trc_record_free(&h);
  return 0;
}

void layer_empty() {
  if (edit_active())
    trc_for_each(LAYER_BOARD, TRC_ALL, remove_one, nullptr);
  else
    trc_layer_clear(LAYER_BOARD);
}

}  // namespace

void board_copper_set(const shape_rec* shape) {
  if (!shape) return;
  layer_empty();
  shp_outline_walk walk = shp_outline_begin(shape, 0);
  shp_line l{};
  while (shp_outline_next_line(&walk, &l))
    trc_join_add(l.x1, l.y1, l.x2, l.y2, LAYER_BOARD, ANY_NET, TRC_CODE_BOARD, 0, 0, 0);
  shp_arc_values a{};
  while (shp_outline_next_arc(&walk, &a)) {
    garc* arc = arc_new(a.cx, a.cy, a.r, a.start, a.sweep);
    if (!arc) continue;
    trc_store_arc(arc, LAYER_BOARD, ANY_NET, TRC_CODE_BOARD, 0);
    arc_free(arc);
  }
  // The extent first: a net's pin extent counts only pins on the board, so
  // it is recomputed when the extent moved.
  const design_point lo = {shape->min_x, shape->min_y}, hi = {shape->max_x, shape->max_y};
  const bool moved =
      lo.x != board_min.x || lo.y != board_min.y || hi.x != board_max.x || hi.y != board_max.y;
  board_min = lo;
  board_max = hi;
  if (moved && !board_outline_keep_pins) net_extents_recompute();
  if (const auto free_histograms = redraw_hooks_get().histo_free) free_histograms();
}

void board_copper_register() { shape_board_hook_set(board_copper_set); }
