/*
 * Strips a design in two phases, copper objects and then vias. Each phase first copies the
 * matching handles into a vector and only then removes them, so no walk is running while the store
 * changes. One edit scope spans both phases.
 */
#include "engine/edit/copper_strip.h"

#include <vector>

#include "engine/db/design.h"
#include "engine/db/disp_hooks.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/edit_record.h"

namespace {

std::vector<trc_handle> copper_of(int kinds) {
  std::vector<trc_handle> found;
  for (int layer = 1; layer <= num_layers && layer <= LAYER_MAX; ++layer)
    trc_for_each(
        layer, kinds,
        [](trc_handle* h, void* context) {
          static_cast<std::vector<trc_handle>*>(context)->push_back(*h);
          return TRC_GO_ON;
        },
        &found);
  return found;
}

std::vector<pad_handle> all_vias() {
  std::vector<pad_handle> vias;
  pad_for_each(
      [](pad_handle* h, void* context) {
        // A pad without a component is a via; component pads are skipped here and so survive the
        // strip.
        if (!h->pad->cmp) static_cast<std::vector<pad_handle>*>(context)->push_back(*h);
        return 0;
      },
      &vias);
  return vias;
}

}  // namespace

int copper_strip_all(int* copper) {
  edit_scope record;
  // Copper areas first, then everything else: nothing is drawn again piece
  // by piece (the view is redrawn whole at the end).
  int removed_copper = 0;
  for (int kinds : {static_cast<int>(TRC_POLY), TRC_ALL & ~TRC_POLY}) {
    for (trc_handle& h : copper_of(kinds)) {
      // An object that cannot be removed stays out of the count, and its record is not freed.
      if (!trc_remove(&h)) continue;
      trc_record_free(&h);
      ++removed_copper;
    }
  }
  int removed_vias = 0;
  for (pad_handle& v : all_vias()) {
    // Removal works on a heap copy of the handle, which is freed whether or not it succeeds.
    pad_handle* owned = pad_handle_copy(pad_handle_new(), &v);
    if (pad_remove(owned)) ++removed_vias;
    pad_handle_free(owned);
  }
  if (copper) *copper = removed_copper;
  // With 5 traces and no vias removed, only OBJ_TRC is reported.
  if (removed_copper || removed_vias) design_changed(OBJ_TRC | (removed_vias ? OBJ_PAD : 0u));
  record.commit();
  if (removed_copper || removed_vias) disp_redraw();
  return removed_vias;
}
