// Hand routing: Traces New, Arc and Continue as one state machine (start
// prompt, routing with the rubber band, the pick-and-move loop in between),
// the start point's net, code and type, the commit of each piece with the
// online clearance check and the rule level, the take-over of a net by a
// trace started without one, and the vias of a layer change. The store work
// is in engine/edit/route_edit.h.
#include "engine/ui/route.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/flag_bits.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/units.h"
#include "engine/edit/route_edit.h"
#include "engine/edit/via_edit.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "engine/ui/trace_mode.h"
#include "host/crsh.h"
#include "host/errors.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/graph/geom.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"

// Carries a trace from its start point to its last piece around one shared route point (route_x,
// route_y) with its net, code and flags. The commands enter trace_route, which gets a start
// through route_start and then hands over to route_pieces, where each accepted point becomes a
// route_commit call. A stored piece moves the route point to its end; a refused one leaves it, so
// the next piece starts from the same place. Cancelling a trace leads back to the start prompt,
// and cancelling that saves the state in resume before the pick-and-move loop.
uint32_t route_net = NO_NET;
// Set to 1 when a piece is stored or a via is placed, removed or widened; route_state_reset clears
// it.
int copper_touched = 0;

namespace {

constexpr int kRouteKinds = TRC_STRAIGHT | TRC_VEC | TRC_ARC;  // kinds 1..32

int32_t route_x = 0, route_y = 0;
int start_connected = 0;
int routing_highlight = 0;
// One-shot request: trace_continue sets it and trace_route clears it as it reads it.
int continue_request = 0;
// Stays 1 until a start point is accepted, which tells route_begin whether to clear the status
// line afterwards.
int no_start = 1;
char route_net_name[NET_NAME_MAX + 1] = "";

// The routing state as it was before the pick-and-move loop. The record outlives the command, so a
// later trace_continue can start from its point without a prompt.
struct resume_record {
  bool valid = false;
  int32_t x = 0, y = 0;
  int layer = 1;
  uint32_t net = NO_NET;
  int code = 0;
  int flags = 0;
};
resume_record resume;

// The arc of the next arc piece.
garc route_arc{};
// While false, route_commit refuses arc pieces, because route_arc holds no usable geometry.
bool route_arc_valid = false;

// A layer colour of 0 counts as unset and gives way to the layer's default colour.
int rubber_colour() {
  const int c = layer_color_get(cur_layer);
  return c ? c : layer_default_color(cur_layer);
}

// The name is a copy, so this has to run after each change of route_net, before the status line is
// printed. No net, or a number without a record, leaves it empty.
void route_name_update() {
  route_net_name[0] = '\0';
  if (route_net == NO_NET) return;
  if (const net_rec* n = net_by_number(route_net)) {
    std::strncpy(route_net_name, n->name, NET_NAME_MAX);
    // strncpy writes no terminator when the name fills all NET_NAME_MAX characters.
    route_net_name[NET_NAME_MAX] = '\0';
  }
}

std::string trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
  return text;
}

std::string error_one() { return trimmed(error_text(ERR_CLEARANCE_VIOLATION)); }

bool trace_near(int32_t x, int32_t y, int layer) {
  // The reach is three quarters of the grid, multiplied before dividing: a grid of 10 gives 30 / 4
  // = 7.
  trc_handle* t = trc_find_near(x, y, grid_size * 3 / 4, layer, kRouteKinds);
  const bool found = t != nullptr;
  trc_handle_free(t);
  return found;
}

// Whether the point lies on connected copper of cur_layer: a trace, or a pad
// or via that is connected.
int connected_at(int32_t x, int32_t y) {
  if (trc_handle* t = trc_find_near(x, y, (grid_size + 1) / 2, cur_layer, kRouteKinds)) {
    trc_handle_free(t);
    return 1;
  }
  int connected = 0;
  if (pad_handle* p = pad_find_near(x, y, search_margin, cur_layer)) {
    if (pad_on_layer(p->pad, cur_layer, 0)) connected = pad_is_connected(p) ? 1 : 0;
    pad_handle_free(p);
  }
  return connected;
}

// The highlight of the routed net from the route point, and the guide line.
void highlight_from_route_point() {
  // hl_net keeps the net so that route_commit can bring the highlight back after switching it off
  // for drawing.
  hl_net = route_net;
  net_highlight_at(route_net, start_connected ? 0 : 1, route_x, route_y);
  routing_highlight = 1;
}

void begin_trace() {
  trace_keys_bind();
  route_status_show();
  highlight_from_route_point();
  if (guide_line_on) guide_line_show();
  gfx_flush();
}

// Takes down what begin_trace and the rubber band put up, except the net highlight, which stays
// until the command calls route_highlight_reset.
void end_trace() {
  stat_clear();
  drc_marks_clear();
  guide_line_off();
  crsh_remove_all();
  trace_keys_unbind();
  gfx_flush();
}

// The start prompt: 1 accepted (route_start ran), 0 cancelled.
int route_start_prompt() {
  stat_refresh();
  layer_keys_bind();
  int32_t x = route_x, y = route_y;
  last_point_get(&x, &y);
  const int r = get_point(MSG_ROUTE_START_POINT, &x, &y);
  layer_keys_unbind();
  if (r == POINT_CANCEL) {
    stat_clear();
    return 0;
  }
  no_start = 0;
  route_start(x, y);
  return 1;
}

// The routing loop of one trace: rubber band, a piece per accepted point.
void route_pieces() {
  // Set after an arc piece that was not stored, so that the next rubber_input call is told to
  // enter again.
  int reenter = 0;
  for (;;) {
    int mode = route_arc_mode ? 1 : 0;
    void* geometry = nullptr;
    const int r = rubber_input(route_x, route_y, rubber_colour(), 1, route_all_angles_get(),
                               &geometry, &mode, reenter, key_shift_f(3), 0);
    // The mode may change during the input, so it is written back before route_commit reads it.
    // This happens on a cancel too, and the next trace then starts in the mode last used.
    route_arc_mode = mode;
    if (r == POINT_CANCEL) {
      end_trace();
      return;
    }
    drc_marks_clear();
    int32_t x = 0, y = 0;
    rubber_last_point(&x, &y);
    // geometry is read as an arc in mode 1 only, and has to be handed over before the commit,
    // which draws on route_arc.
    if (mode == 1) route_arc_geometry_set(static_cast<const garc*>(geometry));
    const int stored = route_commit(x, y);
    reenter = mode == 1 && !stored ? 1 : 0;
    // Tested after the commit, so a point already accepted still gets its piece.
    if (input_stop) {
      end_trace();
      return;
    }
  }
}

void trace_route(int resuming) {
  stat_refresh();
  bool routing = false;
  if (continue_request) {
    // The request is used up even when no valid record exists; the start prompt then appears as
    // for a new trace.
    continue_request = 0;
    if (resuming && resume.valid) {
      route_x = resume.x;
      route_y = resume.y;
      start_connected = connected_at(route_x, route_y);
      routing = true;
    }
  }
  for (;;) {
    if (!routing) {
      if (input_stop) return;
      if (!route_start_prompt()) {
        // A window command that cancelled the prompt ends the command.
        if (input_stop || input_cancelled()) return;
        trace_keys_unbind();
        resume = {true, route_x, route_y, cur_layer, route_net, route_code, route_flags};
        if (!route_pick_move()) return;
        // A nonzero result means that no copper of the saved net lies at the saved point any more,
        // so the user is asked for a new start. Otherwise the state is restored and routing goes
        // on without a prompt.
        if (route_resume_check(resume.x, resume.y, resume.layer, resume.net, resume.code,
                               resume.flags) != 0)
          continue;
        start_connected = connected_at(route_x, route_y);
      }
    }
    // Cleared so that the next turn, after this trace ends, begins with the start prompt.
    routing = false;
    begin_trace();
    route_pieces();
    if (input_stop) return;
  }
}

void route_begin() {
  no_start = 1;
  trace_route(0);
  if (no_start) stat_clear();
}

// The layers of a via's connected mask: the lowest and the next higher.
void two_lowest(uint32_t mask, int* l1, int* l2) {
  *l1 = *l2 = 0;
  // Walking up from layer 1, a mask with layers 2, 5 and 7 gives 2 and 5. With a single layer in
  // the mask, l2 stays 0.
  for (int layer = 1; layer <= LAYER_MAX; ++layer) {
    if (!(mask & layer_bit(layer))) continue;
    if (!*l1)
      *l1 = layer;
    else if (!*l2) {
      *l2 = layer;
      return;
    }
  }
}

// The scaled angle must fit 16 bits: 90 gives 5760, and 511 is the largest whole value that fits
// (32704).
int16_t via_rot() { return static_cast<int16_t>(via_rotation * 64); }

// A piece that ends on a pad or via of the routed net without copper on the
// routed layer (a surface pad of the other side) makes no contact with it:
// the status line says why the connection stays open.
void off_layer_end_note(int32_t x, int32_t y) {
  if (route_net == NO_NET) return;
  // Searched first on the routed layer, so that a pad with contact there ends the check even when
  // a pad of the other side lies close by.
  if (pad_handle* on = pad_find_near(x, y, search_margin, cur_layer)) {
    const bool contact = pad_on_layer(on->pad, cur_layer, 0) != 0;
    pad_handle_free(on);
    if (contact) return;
  }
  pad_handle* p = pad_find_near(x, y, search_margin, 0);
  if (!p) return;
  const bool off = p->pad->net == route_net && !pad_on_layer(p->pad, cur_layer, 0);
  pad_handle_free(p);
  if (off) show_error_status(ERR_PAD_NOT_ON_ROUTED_LAYER, layer_name(cur_layer));
}

}  // namespace

// ---- Commands ----

int trace_new() {
  stat_clear();
  layer_keys_enable(1);
  route_arc_mode = 0;
  route_begin();
  layer_keys_enable(0);
  route_highlight_reset();
  return 1;
}

int trace_arc() {
  layer_keys_enable(1);
  route_arc_mode = 1;
  route_begin();
  layer_keys_enable(0);
  route_highlight_reset();
  return 1;
}

int trace_continue() {
  layer_keys_enable(1);
  // Unlike the other two commands, this one leaves route_arc_mode as it was.
  continue_request = 1;
  trace_route(1);
  layer_keys_enable(0);
  route_highlight_reset();
  return 1;
}

void route_highlight_reset() {
  hl_net = NO_NET;
  routing_highlight = 0;
  route_traces_off();
  net_highlight(NO_NET);
  gfx_flush();
}

void route_highlight_set(int on) { routing_highlight = on ? 1 : 0; }
int route_highlight_get() { return routing_highlight; }

void route_point_get(int32_t* x, int32_t* y) {
  *x = route_x;
  *y = route_y;
}

void route_point_set(int32_t x, int32_t y) {
  route_x = x;
  route_y = y;
}

// Stores a copy. Null only marks the geometry invalid, which makes route_commit refuse arcs until
// a new one is set.
void route_arc_geometry_set(const garc* arc) {
  route_arc_valid = arc != nullptr;
  if (arc) route_arc = *arc;
}

void route_status_show() {
  const std::string text = message_fmt(MSG_ROUTING_NET, route_net_name);
  stat_print_at(0, text.c_str());
  stat_refresh();
}

// ---- Start and resume ----

void route_start(int32_t x, int32_t y) {
  // The pick reaches at least half the widest trace, rounded up, so a wide trace can be hit at its
  // edge: width 25 with grid 10 gives 13.
  const int32_t r = std::max<int32_t>((trc_max_width() + 1) / 2, grid_size);
  trc_handle* t = trc_pick(x, y, r, (grid_size + 1) / 2, cur_layer, TRC_ALL);
  pad_handle* p = pad_find_near(x, y, search_margin, cur_layer);
  if (p && !pad_on_layer(p->pad, cur_layer, 0)) {
    pad_handle_free(p);
    p = nullptr;
  }
  bool look_for_pad = true;
  const int saved_flags = route_flags;
  if (t) {
    // Both distances are squares, and the pad's differences are taken in 64 bits so that far
    // coordinates cannot overflow.
    const int64_t dt = trc_pnt_dist2(t, x, y);
    int64_t dp = 0;
    if (p) {
      const int64_t dx = int64_t{p->x} - x, dy = int64_t{p->y} - y;
      dp = dx * dx + dy * dy;
    }
    const bool area = (t->kind & TRC_POLY) != 0;
    // A trace pulls the start onto its nearest point; inside a polygon the start stays where it
    // was picked.
    if (!area) trc_nearest_pnt(t, &x, &y);
    route_net = t->rec->net;
    route_code = t->rec->code & NET_CODE_MASK;
    route_flags = t->rec->flags & TRC_VARIABLE;
    start_connected = 1;
    // The pad wins only when strictly nearer than the trace: squares of 9 against 25 choose the
    // pad, a tie keeps the trace. A polygon lets a pad within reach win regardless of distance.
    look_for_pad = area || (p && dp < dt);
  }
  if (look_for_pad) {
    pad_handle* p2 = pad_find_near(x, y, search_margin, cur_layer);
    if (p2 && !pad_on_layer(p2->pad, cur_layer, 0)) {
      pad_handle_free(p2);
      p2 = nullptr;
    }
    if (p2) {
      // The pad replaces the trace as the source, so the flags taken from the trace are undone.
      route_flags = saved_flags;
      x = p2->x;
      y = p2->y;
      const int shift = p2->pad->flags & PAD_SHIFT_MASK;
      // A shifted via lies beside the point where its trace ends, so the offset that route_via
      // added is taken off again: a route point at 100 with a shift of 30 puts the via at 130, and
      // the start returns to 100.
      if (!p2->pad->cmp && shift) {
        int32_t dx = 0, dy = 0;
        via_shift_offset(shift, &dx, &dy, p2->pad->code);
        x -= dx;
        y -= dy;
      }
      route_net = p2->pad->net;
      if (route_net != NO_NET)
        if (const net_rec* n = net_by_number(route_net)) route_code = n->flags & NET_CODE_MASK;
      start_connected = pad_is_connected(p2) ? 1 : 0;
      pad_handle_free(p2);
    } else if (!t) {
      // Neither trace nor pad: the trace starts free, without a net, and keeps the code and flags
      // in force.
      route_net = NO_NET;
      start_connected = 0;
    }
  }
  route_name_update();
  route_x = x;
  route_y = y;
  trc_handle_free(t);
  pad_handle_free(p);
}

// Returns 0 after restoring the saved state, or 1 when neither a trace nor a pad of the net is
// found at the point with search radius 0. On 1 the routing state is left untouched.
int route_resume_check(int32_t x, int32_t y, int layer, uint32_t net, int code, int flags) {
  bool found = false;
  if (trc_handle* t = trc_find_near(x, y, 0, layer, TRC_STRAIGHT | TRC_VEC | TRC_ARC)) {
    found = t->rec->net == net;
    trc_handle_free(t);
  }
  if (!found) {
    if (pad_handle* p = pad_find_near(x, y, 0, layer)) {
      found = p->pad->net == net;
      pad_handle_free(p);
    }
  }
  if (!found) {
    stat_clear();
    return 1;
  }
  cur_layer = layer;
  route_x = x;
  route_y = y;
  route_net = net;
  route_code = code;
  route_flags = flags;
  route_name_update();
  return 0;
}

// ---- Commit ----

int rule_violation_ask() {
  // Level 2 stores without marks or a question, level 0 shows the violation and refuses, and other
  // levels let the user decide. A result of 1 means store.
  if (rule_level == 2) return 1;
  drc_marks_draw();
  show_error_status(ERR_CLEARANCE_VIOLATION);
  if (rule_level == 0) return 0;
  trace_keys_save();
  const std::string question = error_one() + "; " + trimmed(message_text(MSG_STORE_ANYWAY)) + "?";
  int answer = 'N';
  ask_yes_no(question.c_str(), &answer);
  drc_marks_clear();
  input_ptr_resume();
  trace_keys_restore();
  return answer == 'Y' || answer == 'y' ? 1 : 0;
}

int route_commit(int32_t x, int32_t y) {
  const bool arc = route_arc_mode != 0;
  if (!arc && x == route_x && y == route_y) return 0;
  if (arc && !route_arc_valid) return 0;
  route_status_show();
  // This piece serves the clearance check only and is freed before the store; the store calls get
  // the coordinates or the arc again.
  trc_handle* piece =
      arc ? trc_make_arc(&route_arc, cur_layer, route_net, route_code, route_flags)
          : trc_make_seg(route_x, route_y, x, y, cur_layer, route_net, route_code, route_flags);
  uint32_t take_over = NO_NET;
  // Reset before the check, so that a net read afterwards comes from this check and not from an
  // earlier piece.
  inherit_net = INHERIT_NONE;
  if (!drc_check_trc(piece)) {
    bool go = false;
    const int32_t inherit = inherit_net;
    // Inheriting is offered only to a trace without a net whose violation involves pads and whose
    // check reported a real net.
    if (route_net == NO_NET && (drc_result_get() & DRC_PADS) && inherit >= 0 && inherit != NO_NET) {
      const std::string question = error_one() + "; inherit net?";
      int answer = 'Y';
      ask_yes_no(question.c_str(), &answer);
      input_ptr_resume();
      // The piece is stored with the pads' net; whatever it still violates
      // then (copper of another net, the board outline) goes to the rule
      // level before the record is kept.
      if (answer == 'Y' || answer == 'y') {
        take_over = static_cast<uint32_t>(inherit);
        go = true;
      }
    }
    if (piece) {
      if (!go) go = rule_violation_ask();
      trc_free_seg(piece);
      // Nulled so that the free after this block does not release the piece a second time.
      piece = nullptr;
      if (!go) return 0;
    }
  }
  if (piece) trc_free_seg(piece);
  const int was = crsh_hide();
  guide_line_erase();
  // The pad marks of the highlight go off while copper is drawn beside them
  // and come back on top, as a redraw draws them.
  net_highlight(NO_NET);
  const int result = arc ? route_store_arc(&route_arc, cur_layer, route_net, route_code,
                                           route_flags, take_over, rule_violation_ask)
                         : route_store_seg(route_x, route_y, x, y, cur_layer, route_net, route_code,
                                           route_flags, take_over, rule_violation_ask);
  // Only 1 counts as stored. A 0 is reported as a taken position, and other values pass without a
  // message here.
  const bool stored = result == 1;
  if (result == 0) {
    show_error_status(ERR_POSITION_TAKEN);
  }
  if (stored) {
    route_x = x;
    route_y = y;
    copper_touched = 1;
  }
  if (stored && take_over != NO_NET) {
    // From here on the trace belongs to the inherited net, so name, status line and highlight
    // follow it before the next piece.
    route_net = take_over;
    route_name_update();
    route_status_show();
    start_connected = 1;
    highlight_from_route_point();
  } else {
    net_highlight(hl_net);
  }
  if (was) crsh_show();
  guide_line_follow();
  if (stored) off_layer_end_note(x, y);
  gfx_flush();
  return stored ? 1 : 0;
}

// ---- Vias ----

void route_via_switch(int from, int to) {
  drc_marks_clear();
  trace_keys_unbind();
  const int was = crsh_hide();
  // A result of 0 means that no trace end on the old layer called for a via, so only the layer
  // changes and the start is looked up again there. On 1, route_via has already set cur_layer
  // where a change was due.
  if (route_via(route_x, route_y, from, to) == 0) {
    cur_layer = to;
    route_start(route_x, route_y);
    route_status_show();
    highlight_from_route_point();
    if (guide_line_on) {
      guide_line_off();
      guide_line_show();
    }
  }
  // route_start may have moved the route point onto a trace or pad, so the rubber band has to be
  // anchored anew.
  crsh_set_anchor(route_x, route_y);
  trace_keys_bind();
  if (was) crsh_show();
  stat_refresh();
  gfx_flush();
}

int route_via(int32_t x, int32_t y, int from, int to) {
  const int type = via_mask_to_type(layer_bit(from) | layer_bit(to));
  if (type < 0) {
    // No via type spans the two layers: nothing is placed, the layer stays.
    show_error_status(ERR_POSITION_TAKEN);
    return 1;
  }
  const uint32_t vmask = via_type_to_mask(type);
  const int shape = via_code_chosen ? via_code_default : via_default_shape(type);
  pad_handle* p = pad_find_near(x, y, search_margin, 0);
  if (!p) {
    // Without a trace on the old layer there is nothing to connect, and the caller just switches
    // layers.
    if (!trace_near(x, y, from)) return 0;
    int32_t vx = x, vy = y;
    int shift = via_shift_get();
    if (shift) {
      int32_t dx = 0, dy = 0;
      if (via_shift_offset(shift, &dx, &dy, shape)) {
        vx += dx;
        vy += dy;
      } else {
        // Clears the setting itself, so later vias are unshifted too; this one goes on the route
        // point.
        via_shift = 0;
        shift = 0;
        status_alert(message_text(MSG_VIA_SHIFT_NOT_POSSIBLE));
      }
    }
    if (!drc_check_via(vx, vy, route_net, shape, via_rot(), vmask, type, 1) &&
        !rule_violation_ask())
      return 1;
    if (!route_via_place(vx, vy, route_net, shape, via_rot(), shift, type)) {
      show_error_status(ERR_POSITION_TAKEN);
      return 1;
    }
    cur_layer = to;
    prompt_clear();
    const std::string text = via_code_chosen
                                 ? message_fmt(MSG_VIA_PLACED, shape - PAD_CODE_VIA)
                                 : message_fmt(MSG_VIA_PLACED_DEFAULT_SHAPE, shape - PAD_CODE_VIA);
    stat_print_at(0, text.c_str());
    copper_touched = 1;
    return 1;
  }
  int result = 1;
  if (p->pad->cmp) {
    const bool near = trace_near(x, y, from);
    // A component pad with copper on both layers already makes the connection, so the layer
    // changes without a via.
    if ((p->pad->mask & vmask) == vmask) {
      cur_layer = to;
      result = near ? 1 : 0;
    } else if (near) {
      show_error_status(ERR_PAD_NOT_ON_LAYER);
    } else {
      result = 0;
    }
    pad_handle_free(p);
    return result;
  }
  uint32_t connected = 0;
  const int n = pad_conn_layers(p, &connected);
  bool done = false;
  if (n < 2) {
    via_remove(p);
    // The layer changes only when the remaining copper is not on the old one. After a change from
    // 1 to 2 with nothing routed on 2, asking for 1 again removes the via and returns to layer 1.
    if (!(connected & layer_bit(from))) cur_layer = to;
    copper_touched = 1;
    done = true;
  } else {
    int l1 = 0, l2 = 0;
    two_lowest(connected, &l1, &l2);
    const std::string question =
        message_fmt(MSG_REMOVE_VIA_BETWEEN, layer_name(l1).c_str(), layer_name(l2).c_str());
    int answer = 'N';
    ask_yes_no(question.c_str(), &answer);
    if (answer == 'Y' || answer == 'y') {
      via_remove(p);
      cur_layer = to;
      copper_touched = 1;
      done = true;
    }
  }
  if (!done) {
    if (!trace_near(x, y, from)) {
      result = 0;
    } else {
      // A kept via must span the layers it already connects plus the new pair: connecting 1 and 2,
      // a change from 2 to 4 needs 1, 2 and 4.
      const uint32_t wanted = connected | vmask;
      if ((p->pad->mask & wanted) == wanted) {
        cur_layer = to;
      } else {
        const int wide = via_mask_to_type(wanted);
        if (wide < 0) {
          show_error_status(ERR_POSITION_TAKEN);
        } else {
          // A via with a locked code keeps its shape when widened; others take the default shape
          // of the wider type.
          const int code =
              (p->pad->via_type & PAD_CODE_LOCKED) ? p->pad->code : via_default_shape(wide);
          // The rule level is consulted only when the wider via fails its clearance check; a
          // refusal leaves via and layer as they are.
          if (route_via_widen_clear(p, route_net, wide, code) || rule_violation_ask()) {
            if (route_via_widen(p, wide, code)) {
              cur_layer = to;
              copper_touched = 1;
            } else {
              show_error_status(ERR_POSITION_TAKEN);
            }
          }
        }
      }
    }
  }
  pad_handle_free(p);
  route_status_show();
  input_ptr_resume();
  return result;
}

// Also drops the resume record, so the next trace_continue starts with the prompt. The code, flags
// and arc mode are not reset here.
void route_state_reset() {
  route_net = NO_NET;
  copper_touched = 0;
  route_x = route_y = 0;
  start_connected = 0;
  routing_highlight = 0;
  continue_request = 0;
  no_start = 1;
  route_net_name[0] = '\0';
  resume = resume_record();
  route_arc = garc{};
  route_arc_valid = false;
}
