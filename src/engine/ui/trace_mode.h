// Trace mode and the trace commands: entering and leaving the mode, the
// layer keys of picking commands, the net highlight that survives redraws,
// hand routing (new, arc, continue), the trace edit commands (move, delete,
// layer push, object status), the delete commands by net and area, and the
// Modify traces selection's start and finish.
//
// Where the front end calls a service by another name than the one it is
// defined under here, the other name is a thin alias declared beside it
// (docs/ARCHITECTURE.md, "Names of the editing services").
//
// Declared here; the bodies come with the trace commands themselves.
#pragma once

#include <cstdint>

// ---- Mode ------------------------------------------------------------------------------------

// 1 when trace mode is on or was entered, 0 when another mode is on.
int trace_mode_enter();
// The finish callback: mode off, default keys, status cleared, highlight off.
// Returns 0.
int trace_mode_exit();
// The Modify traces selection: start (finish callback trc_modify_exit; the
// dialog does the rest) and finish (status cleared, marks off). 1 and 0.
int trc_modify_enter();
int trc_modify_exit();

// Keypad +, keypad - and the middle button step the current layer and swap
// the two active layers, for commands that pick on a layer.
void layer_keys_bind();
void layer_keys_unbind();

// Registers the trace-mode overlays with the redraw and, as the status
// refresh's hook (stat_refresh), the rubber band's colour from the current
// layer (start-up).
void trace_mode_connect();
// Back to the start state (tests, engine reset): routing and highlight
// state, the guide line and the kept key handlers.
void trace_mode_reset();

// ---- Net highlight ---------------------------------------------------------------------------

// The highlighted net (NO_NET for none), set by routing and by the Highlight
// net dialog; whenever it is not NO_NET the redraw draws it again.
extern uint32_t hl_net;
inline uint32_t& highlighted_net = hl_net;

// Highlights the net's pads (NO_NET: off), at the remembered point and mode
// when it is the net last highlighted with net_highlight_at.
void net_highlight(uint32_t net);
// Remembers the net, the point and the mode (unconnected pads first when
// `unconnected` is set) and highlights it.
void net_highlight_at(uint32_t net, int unconnected, int32_t x, int32_t y);

// What the redraw erases before and draws again after every redraw: guide
// line, selection marks, net highlight, polygon outline, online-check marks.
void overlays_erase();
void overlays_redraw();

// ---- Routing ------------------------------------------------------------------------------------

// Traces New, Arc and Continue: each runs its own input loop until the user
// ends it. Return 1.
int trace_new();
int trace_arc();
int trace_continue();

// ---- Trace edit commands
// -------------------------------------------------------------------------

// Pick a segment and drag it (with push).
int trace_move();
// Deletes the whole stored object that both picked points lie on, then its
// short stubs.
int trace_delete();
// Picks segments (prompt 493) and pushes each to the other active layer with
// vias.
int trace_layer_push();
// The Object status command: describes the item under the cursor.
int item_info();

struct pad_handle;
// The steps of Traces Move (bodies with the trace edit commands): the drag
// of the segment picked at (x, y), repeated for each point until cancelled;
// the move of a picked via, ended by a cancel or when the via leaves the
// store (merged into a via of its net); and the Ctrl+F5 handler during a via
// move, which changes the moved via's shift under a clearance check (0: the
// key is swallowed). The loops return 1.
int seg_drag_loop(int32_t x, int32_t y);
int via_move_loop(pad_handle* via, int layer);
int via_move_shift_key(int code);
// Picks vias (prompt 732) and deletes each after a question.
int via_delete_pick();

// ---- Delete by net and area
// ------------------------------------------------------------------------

// Asks a net name and, after a question, deletes all its copper: 1 when
// copper was deleted, 0 otherwise (cancelled, No, unknown name).
int trace_delete_net();
// All copper in the area chosen in the Area select dialog (whole design,
// inside or outside a rectangular window), after a question: 1 when the cut
// was confirmed.
int trace_delete_all();
// Open trace ends in the chosen area.
int trace_delete_open_ends();
// The Modify traces selection cut in the chosen area.
void trc_sel_delete();

// The area mode of the delete commands: 0 whole design, 1 inside a window,
// 2 outside a window; kept between commands.
int trc_area_mode_get();
void trc_area_mode_set(int mode);
// Opens the Area select dialog on the area mode (unchanged when the dialog
// is cancelled). Returns 0.
int trc_area_choice();
// What trc_area_apply calls on a Yes: the Modify traces filters, the window
// (x1 NO_POINT: none) and the inside flag.
using trc_area_fn = void (*)(uint32_t net, int code, int type, uint32_t layer_mask, int32_t x1,
                             int32_t y1, int32_t x2, int32_t y2, int inside);
// With a window mode the two corners of a rubber rectangle, then the
// question; on Yes fn with the selection's filters: 0, else (a corner
// cancelled, No) -1 with nothing changed.
int trc_area_apply(trc_area_fn fn);
// Back to the start state (tests).
void trace_delete_reset();
