// Hand routing's state that outlives a command (the routed net, the routing
// highlight, whether copper was touched), and the pieces of trace mode that
// the trace edit commands share with routing: the key frames around
// dialogs, the F3 toggle of Traces Move, the via shift choice, the reaction
// to a rule violation, and the pick-and-move loop that routing falls back to
// when its start prompt is left.
#pragma once

#include <cstdint>

// The net of the trace being routed or moved (NO_NET: none).
extern uint32_t route_net;
// Set whenever routing or moving changes copper or vias; cleared when trace
// mode is entered; read by the copper polygon editing.
extern int copper_touched;

// hl_net = NO_NET, routing highlight off, the net highlight off.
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
