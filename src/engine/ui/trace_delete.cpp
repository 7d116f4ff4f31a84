// The delete commands by net and area (Traces Delete single net, all
// traces, open trace ends, the Modify traces "Delete traces") and the
// Modify traces selection's start and finish.
#include <cstring>
#include <string>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/disp/draw.h"
#include "engine/edit/trace_bulk.h"
#include "engine/edit/trace_edit.h"
#include "engine/ui/engine_dialogs.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "engine/ui/trace_mode.h"
#include "host/crsh.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"

namespace {

// Deletes traces either for one named net or for whatever the selection filters and an area choice
// cover. The area commands share one path: the choice dialog stores the area mode, then the apply
// step collects the corners, asks for confirmation and calls the cut function it was handed with
// the current filter values. Delete all and open ends widen the filters first and must put them
// back afterwards, while the modify command cuts with the user's own filters. The area mode is
// kept from one command to the next until the reset.
int area_mode = 0;
constexpr int kBoxColour = 7;
constexpr int kRopXor = 1;

// The selection filters, saved while a delete command opens them to every
// piece of copper.
struct saved_filters {
  uint32_t net;
  int code;
  int type;
  uint32_t layers;
};

// Takes the snapshot before widening anything, so each caller must pass the result to
// filters_restore on its way out, including when the user cancels.
saved_filters filters_open() {
  const saved_filters s{trc_sel_net_get(), trc_sel_code_get(), trc_sel_type_get(),
                        trc_sel_layers_get()};
  trc_sel_set_net(ANY_NET);
  trc_sel_set_code(255);
  trc_sel_set_type(255);
  trc_sel_set_layers(LAYER_MASK_ALL);
  return s;
}

void filters_restore(const saved_filters& s) {
  trc_sel_set_net(s.net);
  trc_sel_set_code(s.code);
  trc_sel_set_type(s.type);
  trc_sel_set_layers(s.layers);
}

void cut_selection(uint32_t net, int code, int type, uint32_t layer_mask, int32_t x1, int32_t y1,
                   int32_t x2, int32_t y2, int inside) {
  trc_sel_unmark();
  trc_cut_area(net, code, type, layer_mask, x1, y1, x2, y2, inside);
}

// Has the trc_area_fn signature so trc_area_apply can call it; the filter arguments are ignored
// and only the area counts.
void cut_open_ends(uint32_t, int, int, uint32_t, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   int inside) {
  trc_open_ends_area(x1, y1, x2, y2, inside);
}

}  // namespace

int trc_modify_enter() {
  cmd_finish_set(trc_modify_exit);
  return 1;
}

int trc_modify_exit() {
  stat_clear_row(0);
  trc_sel_unmark();
  return 0;
}

int trc_area_mode_get() { return area_mode; }
void trc_area_mode_set(int mode) {
  // Values outside 0..2 are dropped and the previous mode stays.
  if (mode >= 0 && mode <= 2) area_mode = mode;
}

int trc_area_choice() {
  int option = area_mode;
  if (area_select_dialog(&option)) trc_area_mode_set(option);
  return 0;
}

// Returns 0 once fn has run and -1 on a cancelled corner or any answer but yes. In mode 0 no
// corners are asked for, so fn receives NO_POINT for all four coordinates.
int trc_area_apply(trc_area_fn fn) {
  int32_t x1 = NO_POINT, y1 = NO_POINT, x2 = NO_POINT, y2 = NO_POINT;
  const bool window = area_mode == 1 || area_mode == 2;
  if (window) {
    keys_reset();  // the zoom keys work while the corners are picked
    if (get_point(MSG_AREA_FIRST_CORNER, &x1, &y1) == POINT_CANCEL) {
      keys_reset();
      return -1;
    }
    crsh_box_color_set(kBoxColour);
    crsh_box_install(x1, y1);
    x2 = x1;
    y2 = y1;
    const int r = get_point(MSG_AREA_SECOND_CORNER, &x2, &y2);
    crsh_box_remove();
    keys_reset();
    if (r == POINT_CANCEL) return -1;
    draw_box(x1, y1, x2, y2, kBoxColour, 0, 0, kRopXor);
    gfx_flush();
  }
  int answer = 'N';
  ask_yes_no_msg(MSG_DELETE_SELECTED_TRACES_IN_AREA, &answer);
  // Drawing the same box again in XOR removes it, so both calls need identical arguments and
  // nothing may return between them.
  if (window) {
    draw_box(x1, y1, x2, y2, kBoxColour, 0, 0, kRopXor);
    gfx_flush();
  }
  if (answer != 'Y') return -1;
  // The last argument is 1 for modes 0 and 1, and 0 for mode 2.
  fn(trc_sel_net_get(), trc_sel_code_get(), trc_sel_type_get(), trc_sel_layers_get(), x1, y1, x2,
     y2, area_mode != 2);
  return 0;
}

int trace_delete_net() {
  char name[NET_NAME_MAX + 1] = "";
  prompt_list_set(PROMPT_LIST_NETS);
  if (get_text(MSG_NET_NAME_OR_PICK, prompt_text{name, text_start::empty}, NET_NAME_MAX, 0) == 1)
    return 0;
  char lookup[NET_NAME_MAX + 1];
  std::memcpy(lookup, name, sizeof lookup);
  const uint32_t net = net_num_by_name(lookup);
  if (net == NO_NET) return 0;
  char* buffer = trc_sel_net_name();
  std::memcpy(buffer, lookup, NET_NAME_MAX + 1);
  int answer = 'N';
  ask_yes_no(message_fmt(MSG_DELETE_NET_COPPER, buffer).c_str(), &answer);
  if (answer != 'Y') return 0;
  // The comma runs the cut first, then returns trc_cut_changed() as the result.
  return trc_cut_area(net, 255, 255, LAYER_MASK_ALL, NO_POINT, NO_POINT, NO_POINT, NO_POINT, 1),
         trc_cut_changed();
}

int trace_delete_all() {
  const saved_filters saved = filters_open();
  stat_print(message_text(MSG_DELETE_SELECTED_TRACES_IN_AREA));
  trc_area_choice();
  const int r = trc_area_apply(trc_cut_area);
  filters_restore(saved);
  stat_clear_row(0);
  // Turns 0 into 1 and -1 into 0: 1 means the cut was run, even if it found nothing to delete.
  return r == 0 ? 1 : 0;
}

void trc_sel_delete() {
  trc_area_choice();
  trc_area_apply(cut_selection);
  gfx_flush();
}

int trace_delete_open_ends() {
  const saved_filters saved = filters_open();
  trc_area_choice();
  const int r = trc_area_apply(cut_open_ends);
  filters_restore(saved);
  stat_clear_row(0);
  gfx_flush();
  return r == 0 ? 1 : 0;
}

void trace_delete_reset() { area_mode = 0; }
