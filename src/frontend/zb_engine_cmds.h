// How the main frame's handlers start the engine's interactive commands.
// The engine runs them as loops that keep pumping window events, so a menu
// command can arrive while another one runs; these patterns decide what
// happens then. The handlers themselves (and the redraws after them) live
// with their menus (zb_menus.h).
//
// A menu command chosen while the engine waits for input is queued by the
// back end: the wait ends with Esc, the running command ends, and the queued
// command runs once the engine is idle (docs/ARCHITECTURE.md, "The Qt front
// end"). A handler that runs while another mode is still on (a command that
// runs beside a wait, a handler called from inside an engine command) finds
// the mode's enter function answering 0 and does nothing.
#pragma once

#include <cstdint>

#include "libs/pelib/msgcat.h"

// The mode's enter function; when it answers 0 (another mode's loop runs)
// nothing happens and the result is 0. Otherwise the command runs its own
// input loop and the mode ends: through `exit` when given (trace and
// component commands), else through the finish callback the enter function
// registered (text and netlist commands, the shape editor). 1 when the
// command ran.
int zb_run_mode_command(int (*enter)(), int (*command)(), int (*exit)());

// A block command: a pending block operation is ended first (its finish
// callback called), so the command starts from a fresh block; then block
// mode is entered and, only when that answers 1, the operation runs. 1 when
// the operation ran.
int zb_run_block_command(int (*operation)());

// Picking a net for a dialog's pick button: the layer keys switch layers
// meanwhile; the pick is repeated while it finds nothing. The net, or NO_NET
// when the user cancelled.
uint32_t zb_pick_net(message_id<> prompt);

// Runs `command` again as long as it answers nonzero (one object after
// another until the user cancels). Returns 1.
int zb_repeat(int (*command)());

// The wait cursor for the lifetime of the object (long operations on the
// window's thread).
class zb_wait_cursor {
 public:
  zb_wait_cursor();
  ~zb_wait_cursor();
  zb_wait_cursor(const zb_wait_cursor&) = delete;
  zb_wait_cursor& operator=(const zb_wait_cursor&) = delete;
};

// ---- The engine calls of the trace and block commands ----
// The handlers reach trace mode, routing and block mode through these
// tables, so that a test can watch the calls a handler makes (spies in
// place of the engine functions). The defaults are the engine's own.

struct zb_trace_calls {
  int (*mode_enter)();
  int (*mode_exit)();
  int (*trace_new)();
  int (*trace_move)();
  int (*trace_delete)();
  int (*trace_continue)();
  int (*trace_arc)();
  int (*layer_push)();
};

struct zb_block_calls {
  int (*mode_enter)();
  int (*mode_exit)();  // the finish callback block mode registers
  int (*move)();
  int (*copy)();
  int (*erase)();   // block_delete
  int (*resume)();  // block_continue
  int (*undo)();
  int (*move_cmps)();
  int (*defined)();  // block_usable: asked by the menus' enabled states, says nothing
};

const zb_trace_calls& zb_trace_calls_get();
void zb_trace_calls_set(const zb_trace_calls& calls);
const zb_block_calls& zb_block_calls_get();
void zb_block_calls_set(const zb_block_calls& calls);
// Both tables back to the engine's functions.
void zb_engine_calls_reset();
