// Interactive modes and the key bindings every mode shares.
//
// At most one interactive command runs at a time. It is represented by the
// current mode (engine_mode) and by its finish callback (cmd_finish), which
// the front end calls before it starts the next command and when the main
// frame closes.
//
// Mode contract. An enter function returns 1 when its mode is current already
// (nothing changes) or was entered, 0 when another mode is current (nothing
// changes; the caller must not run the command). On entry it sets
// engine_mode, resets its own state, binds its keys with key_bind and
// registers its finish callback with cmd_finish_set. The finish callback sets
// MODE_NONE, restores the default zoom keys (keys_reset), clears the status
// line, calls ptr_track_reset and undoes the mode's own marks
// (mode_finish_common does the shared part). Commands that are not modes
// register a finish callback the same way without changing engine_mode.
#pragma once

#include "host/keypre.h"

enum : int {
  MODE_NONE = 0,
  MODE_TRACE = 1,
  MODE_COMP = 2,
  MODE_BLOCK = 3,
  MODE_TEXT = 4,
  MODE_SHAPE = 5,
  MODE_NET = 6,
};
extern int engine_mode;

// ---- Finish callback ---------------------------------------------------------------------
using cmd_finish_fn = int (*)();
// The current finish callback; null when none.
cmd_finish_fn cmd_finish_get();
// Calls the finish callback when one is set, then clears it (also when none
// was set); the callback's result, 0 when there was none. A callback that
// registers a new finish callback while it runs loses it to the clearing.
int cmd_finish_call();
// Makes fn the finish callback (the previous one is not called); returns fn.
cmd_finish_fn cmd_finish_set(cmd_finish_fn fn);
// The shared part of every finish callback: MODE_NONE, keys_reset, the status
// line cleared, ptr_track_reset.
void mode_finish_common();

// ---- Keys -----------------------------------------------------------------------------------
// Binds a handler to an engine key code in the key pre-processor (null
// unbinds) and returns the previous one. The handler's result replaces the
// key; 0 swallows it.
keypre_handler key_bind(int code, keypre_handler handler);
// Unbinds 514, 515 and 517 and binds F7 to F10 (519..522) to the zoom keys.
int keys_reset();
// The start-up key table: Ctrl+Left 276, Ctrl+Right Tab, keypad '-' and '+'
// the plain characters, the left button itself, the right button Esc,
// Ctrl+Q origin_reset_key, F7 to F10 the zoom keys.
void keys_install_default();
// Ctrl+Q: the board reference point becomes (0, 0) with its mark redrawn and
// the drawing copied to the window. Returns 0 (the key is swallowed).
int origin_reset_key();

// ---- Relative coordinates and pointer tracking -----------------------------------------
// Coordinates are shown relative to the last point while set (initially 0).
extern int relative_mode;
// Flips relative_mode; switching it on takes the cursor position as the
// reference point and turns "Numeric cursor" on. Returns 0.
int relative_mode_toggle();
// Puts input_poll into slot 0 of the after-input hooks (once, at start-up).
void input_hooks_install();
// Blanks the cursor-position field: the last 23 columns of status line 0.
void status_pos_clear();

void ptr_track_resume();
int ptr_track_suspend();
int ptr_track_get();
void input_ptr_resume();
int input_ptr_suspend();
// When tracking is on, empties the saved pointer state (it stays on). 0.
int ptr_track_reset();

// The zoom keys bound to F7 to F10 (whole board, in, out, pan to the
// cursor); each returns 0, so the key is swallowed. F7 hides the cursor
// graphics and pauses pointer tracking meanwhile.
int zoom_full_key();
int zoom_in();
int zoom_out();
int zoom_pan();

// Back to the state at program start (tests call it between cases).
void modes_reset();
