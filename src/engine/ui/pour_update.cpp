// Polygon Update All: refills every copper polygon after a question when
// there are several, or, answered No, the polygons the user points at.
#include <cstdint>

#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/disp/redraw.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/pour.h"
#include "engine/ui/point_input.h"
#include "host/errors.h"
#include "host/prompts.h"
#include "host/status.h"
#include "libs/graph/isect.h"
#include "libs/pelib/msgcat.h"

namespace {

// The first copper polygon of the layer, in list order, whose outline holds
// the point; a copy of its handle, or false.
bool polygon_at(int32_t x, int32_t y, int layer, trc_handle* out) {
  struct find {
    int32_t x, y;
    trc_handle* out;
    bool found;
  } f{x, y, out, false};
  trc_for_each(
      layer, TRC_POLY,
      [](trc_handle* h, void* context) {
        auto* ff = static_cast<find*>(context);
        if (ff->found) return 0;
        const auto* p = static_cast<const trc_poly*>(h->rec);
        if (p->outline && pnt_in_poly(ff->x, ff->y, p->outline)) {
          *ff->out = *h;
          ff->found = true;
        }
        return 0;
      },
      &f);
  return f.found;
}

}  // namespace

int poly_update_all() {
  int count = 0;
  trc_for_each_interruptible(
      0, TRC_POLY,
      [](trc_handle*, void* context) {
        ++*static_cast<int*>(context);
        return 0;
      },
      &count);
  if (count == 0) {
    stat_print(message_text(MSG_NO_COPPER_POLYGONS));
    return 1;
  }
  int answer = 'Y';
  if (count > 1) ask_yes_no_msg(MSG_REFILL_ALL_POLYGONS, &answer);
  if (answer == 'Y') {
    edit_scope record;
    poly_refill_all();
    design_changed(OBJ_TRC);
    record.commit();
    return 1;
  }
  layer_keys_enable(1);
  for (;;) {
    int32_t x, y;
    if (get_point(MSG_REFILL_PICK_POLYGON, &x, &y) == POINT_CANCEL) break;
    trc_handle h{};
    if (!polygon_at(x, y, route_layer_1, &h)) {
      show_error(ERR_NO_POLYGON_HERE);
      continue;
    }
    edit_scope record;
    poly_refill(&h);
    design_changed(OBJ_TRC);
    record.commit();
    redraw_screen();
    beep_tune(1);
  }
  layer_keys_enable(0);
  return 1;
}
