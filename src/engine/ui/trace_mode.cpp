// Trace mode: entering and leaving it, the layer keys of picking commands
// and the routing keys, layer stepping over the stack, the net highlight
// that survives redraws, the guide line to the next pad to connect, and the
// choice dialogs of the routing keys.
#include "engine/ui/trace_mode.h"

#include <cstdint>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/layers.h"
#include "engine/db/tech.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/draw.h"
#include "engine/disp/highl.h"
#include "engine/disp/rats.h"
#include "engine/disp/redraw.h"
#include "engine/edit/trace_edit.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "engine/ui/route.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "host/shell_hooks.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"

uint32_t hl_net = NO_NET;

namespace {

// 1 while trace mode is on.
int trace_mode_active = 0;

// The remembered highlight of net_highlight_at.
uint32_t remembered_net = NO_NET;
int remembered_mode = 0;
int32_t remembered_x = 0, remembered_y = 0;

// The guide line.
int32_t guide_x = NO_POINT, guide_y = NO_POINT;
int guide_drawn = 0;
int guide_index = 0;
int32_t guide_from_x = 0, guide_from_y = 0;  // where the drawn line starts

// The routed net's traces drawn highlighted (F3).
int traces_shown = 0;
// The net whose traces F3 drew highlighted: the picked net may change while
// they are shown (pick-and-move), and only the drawn net may be taken off.
uint32_t traces_net = NO_NET;

// Handlers that a key family replaced, bound again when the family goes.
struct key_frame {
  bool bound = false;
  std::vector<std::pair<int, keypre_handler>> saved;
};
key_frame layer_frame, route_frame;

// The nine codes taken aside around a dialog, and their handlers.
constexpr int kSavedCodes[9] = {KEY_PAD_PLUS, KEY_PAD_MINUS,  KEY_MBUTTON,
                                key_f(3),     KEY_CTRL_F3,    key_shift_f(3),
                                key_f(5),     key_shift_f(5), KEY_CTRL_F5};
keypre_handler saved_slots[9] = {};

void frame_bind(key_frame& f, std::initializer_list<std::pair<int, keypre_handler>> keys) {
  if (f.bound) return;
  f.saved.clear();
  for (const auto& [code, handler] : keys) f.saved.emplace_back(code, key_bind(code, handler));
  f.bound = true;
}

void frame_unbind(key_frame& f) {
  if (!f.bound) return;
  for (auto it = f.saved.rbegin(); it != f.saved.rend(); ++it) key_bind(it->first, it->second);
  f.saved.clear();
  f.bound = false;
}

int zoom_full_consumed(int) { return zoom_full_key(); }
int zoom_in_consumed(int) { return zoom_in(); }
int zoom_out_consumed(int) { return zoom_out(); }
int zoom_pan_consumed(int) { return zoom_pan(); }

int rubber_colour_of(int layer) {
  const int c = layer_color_get(layer);
  return c ? c : layer_default_color(layer);
}

// Stack position of an internal layer number, and back.
int pos_of(int layer) {
  if (layer == LAYER_TOP) return 0;
  if (layer == LAYER_BOTTOM) return num_layers - 1;
  const int code = layer_num_to_code(layer);
  return code >= 1 && code <= num_layers - 2 ? code : -1;
}
int layer_at(int pos) {
  if (pos == 0) return LAYER_TOP;
  if (pos == num_layers - 1) return LAYER_BOTTOM;
  return layer_code_to_num(pos);
}

int layer_step(int layer, int skip, int dir) {
  if (num_layers < 3) return layer;
  int pos = pos_of(layer);
  if (pos < 0) return layer;
  const int skip_pos = skip ? pos_of(skip) : -1;
  for (int i = 0; i < 2; ++i) {
    pos = (pos + dir + num_layers) % num_layers;
    if (pos != skip_pos) break;
  }
  return layer_at(pos);
}

int guide_rop(bool erase) {
  const int x = draw_mode_xor(DM_SERVICE_LINES);
  return (erase ? 2 : 0) | x;
}

void guide_draw(int32_t x, int32_t y, bool erase) {
  draw_line(x, y, guide_x, guide_y, 0, mark_color_get(), 3, 1, guide_rop(erase));
}

// The other active layer than the one given.
int other_active(int layer) { return layer == route_layer_1 ? route_layer_2 : route_layer_1; }

// The frame around a dialog opened from a routing key.
template <class F>
void dialog_frame(F&& body) {
  trace_keys_save();
  drc_marks_clear();
  body();
  input_ptr_resume();
  trace_keys_restore();
}

}  // namespace

// ---- Mode ----

int trace_mode_enter() {
  if (engine_mode == MODE_TRACE) return 1;
  if (engine_mode != MODE_NONE) return 0;
  engine_mode = MODE_TRACE;
  trace_mode_active = 1;
  guide_drawn = 0;
  traces_shown = 0;
  copper_touched = 0;
  hl_net = NO_NET;
  key_bind(key_f(7), zoom_full_consumed);
  key_bind(key_f(8), zoom_in_consumed);
  key_bind(key_f(9), zoom_out_consumed);
  key_bind(key_f(10), zoom_pan_consumed);
  if (cur_layer != route_layer_1 && cur_layer != route_layer_2) cur_layer = route_layer_1;
  rubber_color_set(rubber_colour_of(cur_layer));
  // The chosen via code stays chosen only while it is a via code; a choice
  // of the calculated shape is kept (the switch is off then).
  if (via_code_default < PAD_CODE_VIA || via_code_default > 255) via_code_chosen = 0;
  cmd_finish_set(trace_mode_exit);
  return 1;
}

int trace_mode_exit() {
  // A routing or picking key family still bound (a command ended by a
  // window command) gives its keys back first.
  frame_unbind(route_frame);
  frame_unbind(layer_frame);
  guide_line_off();
  mode_finish_common();
  trace_mode_active = 0;
  highl_clear();
  net_highlight(NO_NET);
  return 0;
}

// ---- Highlight ----

void net_highlight(uint32_t net) {
  if (net == NO_NET)
    highl_net(NO_NET, 0, 0, 0);
  else if (net == remembered_net)
    highl_net(net, remembered_mode, remembered_x, remembered_y);
  else
    highl_net(net, 0, 0, 0);
}

void net_highlight_at(uint32_t net, int unconnected, int32_t x, int32_t y) {
  remembered_net = net;
  remembered_mode = unconnected ? HIGHL_WANT_CONNECTED : HIGHL_WANT_UNCONNECTED;
  remembered_x = x;
  remembered_y = y;
  highl_net(net, remembered_mode, x, y);
}

void overlays_erase() {
  if (guide_drawn && guide_x != NO_POINT) guide_draw(guide_from_x, guide_from_y, true);
  guide_drawn = 0;
  trc_sel_unmark();
  net_highlight(NO_NET);
  route_traces_off();
  drc_marks_clear();
}

void overlays_redraw() {
  net_highlight(hl_net);
  guide_line_follow();
}

// ---- Layer stepping ----

int layer_next(int layer, int skip) { return layer_step(layer, skip, 1); }
int layer_prev(int layer, int skip) { return layer_step(layer, skip, -1); }

namespace {

int picking_step(int dir) {
  if (cur_layer == route_layer_1) {
    const int n = layer_step(cur_layer, route_layer_2, dir);
    cur_layer = route_layer_1 = n;
  } else {
    const int n = layer_step(cur_layer, route_layer_1, dir);
    cur_layer = route_layer_2 = n;
  }
  stat_refresh();
  return 0;
}

int via_target_step(int dir) {
  if (cur_layer == route_layer_1)
    route_layer_2 = layer_step(route_layer_2, cur_layer, dir);
  else
    route_layer_1 = layer_step(route_layer_1, cur_layer, dir);
  stat_refresh();
  return 0;
}

}  // namespace

int layer_step_next_key(int) { return picking_step(1); }
int layer_step_prev_key(int) { return picking_step(-1); }

int layer_swap_key(int) {
  cur_layer = cur_layer != route_layer_1 ? route_layer_1 : route_layer_2;
  stat_refresh();
  return 0;
}

void layer_keys_bind() {
  frame_bind(layer_frame, {{KEY_PAD_PLUS, layer_step_next_key},
                           {KEY_PAD_MINUS, layer_step_prev_key},
                           {KEY_MBUTTON, layer_swap_key}});
}

void layer_keys_unbind() { frame_unbind(layer_frame); }

// ---- Routing keys ----

int via_layer_next_key(int) { return via_target_step(1); }
int via_layer_prev_key(int) { return via_target_step(-1); }

int via_key(int) {
  route_via_switch(cur_layer, other_active(cur_layer));
  return 0;
}

int route_traces_toggle(int) {
  drc_marks_clear();
  guide_line_erase();
  if (traces_shown) {
    if (traces_net != NO_NET) rat_net_draw_traces(traces_net, 2);
    traces_shown = 0;
    traces_net = NO_NET;
  } else {
    if (route_net != NO_NET) rat_net_draw_traces(route_net, 0);
    traces_shown = 1;
    traces_net = route_net;
  }
  guide_line_follow();
  gfx_flush();
  return 0;
}

int trc_code_key(int) {
  dialog_frame([] { trc_code_choose(); });
  return 0;
}

int via_code_key(int) {
  dialog_frame([] { via_code_choose(); });
  return 0;
}

int via_shift_key(int) {
  if (!via_shift_allowed()) {
    via_shift_refuse();
    return 0;
  }
  dialog_frame([] { via_shift_choose(); });
  return 0;
}

int guide_key(int) {
  if (guide_line_on)
    guide_line_next();
  else
    guide_line_show();
  gfx_flush();
  return 0;
}

int view_redraw_key(int) {
  view_redraw();
  return 1;
}

void trace_keys_bind() {
  frame_bind(route_frame, {{KEY_PAD_PLUS, via_layer_next_key},
                           {KEY_PAD_MINUS, via_layer_prev_key},
                           {KEY_MBUTTON, via_key},
                           {key_f(3), route_traces_toggle},
                           {key_f(5), trc_code_key},
                           {KEY_CTRL_F3, guide_key},
                           {KEY_CTRL_F5, via_shift_key},
                           {key_shift_f(5), via_code_key}});
}

void trace_keys_unbind() { frame_unbind(route_frame); }

void trace_keys_save() {
  for (int i = 0; i < 9; ++i) saved_slots[i] = key_bind(kSavedCodes[i], nullptr);
}

void trace_keys_restore() {
  for (int i = 0; i < 9; ++i) key_bind(kSavedCodes[i], saved_slots[i]);
}

namespace {
keypre_handler hl_key_saved = nullptr;
bool hl_key_bound = false;
}  // namespace

void trace_hl_key_bind() {
  if (hl_key_bound) return;
  hl_key_saved = key_bind(key_f(3), route_traces_toggle);
  hl_key_bound = true;
}

void trace_hl_key_unbind() {
  if (!hl_key_bound) return;
  key_bind(key_f(3), hl_key_saved);
  hl_key_saved = nullptr;
  hl_key_bound = false;
}

// ---- Choice dialogs ----

int trc_code_choose() {
  // The list shows only the codes with a width and a clearance, so list
  // positions and codes differ wherever a code is missing.
  std::vector<int> codes;
  for (int code = 0; code < 32; ++code)
    if (trc_code_width(code) > 0 && trc_code_clearance(code) > 0) codes.push_back(code);
  int index = 0;
  for (size_t i = 0; i < codes.size(); ++i)
    if (codes[i] == route_code) index = static_cast<int>(i);
  if (choice_dialog(MSG_TRACE_CODE, &index, CHOICE_TRACE_CODES_1) == 0 && index >= 0 &&
      index < static_cast<int>(codes.size()))
    route_trc_code_set(codes[static_cast<size_t>(index)]);
  route_status_show();
  return 1;
}

int via_code_choose() {
  const int slot = via_code_get();
  int index = via_code_chosen ? slot : 0;
  const int r = choice_dialog(MSG_VIA_CODE, &index, CHOICE_VIA_CODES);
  // The dialog's list has "Calculated" first, then the drilled via codes in
  // ascending order: the slots via_code_get fills from slot 1.
  via_code_get();
  if (r == 0 && index >= 0) via_code_set(index);
  return 1;
}

int via_shift_choose() {
  int index = via_shift;
  if (choice_dialog(MSG_VIA_SHIFT, &index, CHOICE_CORNERS) == 0 && index >= 0) via_shift_set(index);
  return 1;
}

// ---- Guide line ----

void guide_line_show() {
  guide_line_erase();
  guide_index = 0;
  int32_t x = NO_POINT, y = NO_POINT;
  if (!highl_nth_pad(&x, &y, 0)) {
    guide_x = guide_y = NO_POINT;
    return;
  }
  guide_x = x;
  guide_y = y;
  route_point_get(&guide_from_x, &guide_from_y);
  guide_draw(guide_from_x, guide_from_y, false);
  guide_drawn = 1;
}

void guide_line_erase() {
  if (guide_drawn && guide_x != NO_POINT) guide_draw(guide_from_x, guide_from_y, true);
  guide_drawn = 0;
}

void guide_line_off() {
  guide_line_erase();
  guide_index = 0;
  guide_x = guide_y = NO_POINT;
}

void guide_line_next() {
  guide_line_erase();
  ++guide_index;
  int32_t x = NO_POINT, y = NO_POINT;
  if (!highl_nth_pad(&x, &y, guide_index)) {
    guide_index = -1;
    guide_x = guide_y = NO_POINT;
  } else {
    guide_x = x;
    guide_y = y;
  }
  guide_line_follow();
}

void guide_line_follow() {
  if (guide_x == NO_POINT) return;
  int32_t x = 0, y = 0;
  route_point_get(&x, &y);
  const int64_t reach = (int64_t{grid_size} + 1) / 2;
  const int64_t dx = int64_t{x} - guide_x, dy = int64_t{y} - guide_y;
  if (dx <= reach && dx >= -reach && dy <= reach && dy >= -reach) {
    // The target is reached: the highlight is made again from here and the
    // line goes to the next pad.
    guide_line_off();
    hl_net = route_net;
    net_highlight_at(route_net, 0, x, y);
    if (guide_line_on) guide_line_show();
    return;
  }
  guide_line_erase();
  guide_from_x = x;
  guide_from_y = y;
  guide_draw(x, y, false);
  guide_drawn = 1;
}

void guide_line_target(int32_t* x, int32_t* y, int* index, int* drawn) {
  if (x) *x = guide_x;
  if (y) *y = guide_y;
  if (index) *index = guide_index;
  if (drawn) *drawn = guide_drawn;
}

int route_traces_shown() { return traces_shown; }

void route_traces_off() {
  if (traces_shown && traces_net != NO_NET) rat_net_draw_traces(traces_net, 2);
  traces_shown = 0;
  traces_net = NO_NET;
}

// ---- Start-up and reset ----

namespace {

// The status refresh after a mode or layer change: the rubber band takes the
// current layer's colour.
void rubber_follow_layer() { rubber_color_set(rubber_colour_of(cur_layer)); }

}  // namespace

void trace_mode_connect() {
  redraw_overlay_add(overlays_erase, overlays_redraw);
  stat_refresh_hook_set(rubber_follow_layer);
}

void trace_mode_reset() {
  hl_net = NO_NET;
  trace_mode_active = 0;
  remembered_net = NO_NET;
  remembered_mode = 0;
  remembered_x = remembered_y = 0;
  guide_x = guide_y = NO_POINT;
  guide_drawn = 0;
  guide_index = 0;
  traces_shown = 0;
  traces_net = NO_NET;
  layer_frame = key_frame();
  route_frame = key_frame();
  for (keypre_handler& h : saved_slots) h = nullptr;
  hl_key_saved = nullptr;
  hl_key_bound = false;
  route_state_reset();
}
