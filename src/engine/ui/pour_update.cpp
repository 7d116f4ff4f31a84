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

// Counts the stored polygons first and lets the count choose the path: none prints a message, one
// is refilled at once, several bring the question. Answered No, it refills one picked polygon of
// the current layer at a time until the prompt is cancelled. Each refill runs inside its own
// edit_scope, committed after the traces are marked as changed.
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
  // The preset Y stands when the question is skipped, so a single polygon is refilled unasked.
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
    trc_handle* h = poly_at_point(x, y, cur_layer);
    if (!h) {
      show_error(ERR_NO_POLYGON_HERE);
      continue;
    }
    edit_scope record;
    poly_refill(h);
    trc_handle_free(h);
    design_changed(OBJ_TRC);
    record.commit();
    redraw_screen();
    beep_tune(1);
  }
  layer_keys_enable(0);
  return 1;
}
