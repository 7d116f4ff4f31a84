// Traces Delete single via: vias picked one after another, each deleted after
// a question, until the pick is cancelled.
#include <cstdint>

#include "engine/db/pad_sizes.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/edit/via_edit.h"
#include "engine/ui/point_input.h"
#include "engine/ui/trace_mode.h"
#include "host/crsh.h"
#include "host/errors.h"
#include "host/prompts.h"
#include "libs/pelib/msgcat.h"

int via_delete_pick() {
  for (;;) {
    int32_t x = 0, y = 0;
    if (get_point(MSG_DELETE_VIA_PICK, &x, &y) == POINT_CANCEL) break;
    const int shown = crsh_hide();
    pad_handle* p = pad_find_near(x, y, search_margin, 0);
    if (!p || !p->pad || p->pad->cmp) {
      show_error(ERR_NO_VIA_HERE);
    } else {
      int answer = 'N';
      ask_yes_no_msg(MSG_DELETE_MARKED_ITEM, &answer);
      if (answer == 'Y') via_remove(p);
    }
    pad_handle_free(p);
    if (shown) crsh_show();
  }
  return 1;
}
