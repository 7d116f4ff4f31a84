// Hand routing's state that outlives a command (the routed net, the routing
// highlight, whether copper was touched), and the pieces of trace mode that
// the trace edit commands share with routing: the key frames around
// dialogs, the F3 toggle of Traces Move, the via shift choice, the reaction
// to a rule violation, and the pick-and-move loop that routing falls back to
// when its start prompt is left.
#pragma once

#include <cstdint>

struct garc;

// The net of the trace being routed or moved (NO_NET: none).
extern uint32_t route_net;
// Set whenever routing or moving changes copper or vias; cleared when trace
// mode is entered; read by the copper polygon editing.
extern int copper_touched;

// hl_net = NO_NET, routing highlight off, the net highlight and the
// highlighted traces of F3 off.
void route_highlight_reset();
// The routing highlight flag (the redraw restores the net highlight while
// it is on).
void route_highlight_set(int on);

// Takes the routing keys' handlers aside (unbinding them) and binds them
// again, around every dialog or question opened from a routing key.
void trace_keys_save();
void trace_keys_restore();
// F3 alone toggles the routed net's traces (Traces Move).
void trace_hl_key_bind();
void trace_hl_key_unbind();

// The via shift choice (choice dialog 23 in corner mode from via_shift):
// 1; via_shift takes the choice unless cancelled.
int via_shift_choose();

// The reaction to a failed clearance check of a routed piece or a via under
// the rule level: 1 go ahead, 0 refused.
int rule_violation_ask();

// The pick-and-move loop of Traces Move, also the second state of routing:
// 0 when its first prompt is cancelled, else 1.
int route_pick_move();

// ---- Layer stepping and the key handlers of trace mode ------------------------------

// The next and the previous copper layer of the stack cycle top, inner 1 ..
// inner n-2, bottom, top, leaving out `skip` (an internal layer number, 0
// for none). Internal layer numbers in and out; with fewer than three
// layers the layer comes back unchanged.
int layer_next(int layer, int skip);
int layer_prev(int layer, int skip);

// Picking: keypad plus and minus step cur_layer together with the active
// layer it is; the middle button makes the other active layer current.
int layer_step_next_key(int code);
int layer_step_prev_key(int code);
int layer_swap_key(int code);

// Routing: keypad plus and minus step the via's target layer (the active
// layer that is not cur_layer); the middle button places a via; F3 toggles
// the routed net's traces; F5, Shift+F5 and Ctrl+F5 choose the trace code,
// the via code and the via shift; Ctrl+F3 steps the guide line. Each
// returns 0 (the key is consumed).
int via_layer_next_key(int code);
int via_layer_prev_key(int code);
int via_key(int code);
int route_traces_toggle(int code);
int trc_code_key(int code);
int via_code_key(int code);
int via_shift_key(int code);
int guide_key(int code);
// A full redraw of the view: 1.
int view_redraw_key(int code);

// The routing keys bound while a trace is routed (the handlers they replace
// are kept and bound again by trace_keys_unbind), and the layer keys of the
// picking prompts (likewise).
void trace_keys_bind();
void trace_keys_unbind();

// The choice dialogs of the routing keys: 1.
int trc_code_choose();
int via_code_choose();

// ---- Guide line ---------------------------------------------------------------------

// The line from the route point to the nearest (then the second nearest)
// pad of the highlighted net still to be connected.
void guide_line_show();
void guide_line_erase();
void guide_line_off();
void guide_line_next();
void guide_line_follow();
// The target (NO_POINT when none), the index (0, 1, -1 none) and whether the
// line is on the screen.
void guide_line_target(int32_t* x, int32_t* y, int* index, int* drawn);

// ---- Routing ------------------------------------------------------------------------

// The route point: the end of the last stored piece, or the start point.
void route_point_get(int32_t* x, int32_t* y);
void route_point_set(int32_t x, int32_t y);
// The routing highlight flag.
int route_highlight_get();
// The routed net's traces shown highlighted (F3).
int route_traces_shown();
// Takes the traces F3 drew highlighted off the screen (at a command's end).
void route_traces_off();

// The inner steps of the routing commands. route_start decides the start
// point, net, trace code and type at a clicked point; route_commit stores
// one piece from the route point (1 stored, 0 nothing stored);
// route_via_switch is the middle button; route_via places, removes or
// widens a via at the point (1 handled, 0 nothing there to put a via on);
// route_resume_check: 0 resumed, 1 not.
void route_start(int32_t x, int32_t y);
int route_commit(int32_t x, int32_t y);
void route_via_switch(int from, int to);
int route_via(int32_t x, int32_t y, int from, int to);
void route_status_show();
int route_resume_check(int32_t x, int32_t y, int layer, uint32_t net, int code, int flags);
// The geometry of the next arc piece (route_commit in arc mode); a copy is
// kept.
void route_arc_geometry_set(const garc* arc);
// The routing state back to the start (trace_mode_reset calls it).
void route_state_reset();
