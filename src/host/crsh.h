// Cursor graphics: XOR drawings that follow the graphics cursor (rubber-band
// lines from an anchor point, selection rectangles, the outline of an object
// being moved).
//
// Each drawing is a callback fn(x, y, mode) at the cursor position (design
// units), drawing in XOR through the drawing device, so erasing means drawing
// the same thing again. Modes:
//   0  draw the normal drawing; the low 16 bits of the result become the
//      callback's state, above 0 meaning it has a fuller rest drawing;
//   1  erase the normal drawing;
//   2  draw the fuller rest drawing;
//   3  erase the fuller rest drawing.
// Every cursor move erases and redraws all of them; once the cursor has
// rested 0.8 s (on the program's monotonic clock) the rest check shows the
// fuller drawings. Engine drawing hides the cursor graphics first and shows
// them again afterwards, so that the XOR drawings stay in step with the
// surface.
#pragma once

#include <cstdint>

using crshfunc = int (*)(int32_t x, int32_t y, int mode);
using crsh_cursor_hook = void (*)(int32_t x, int32_t y);

constexpr int CRSH_MAX = 20;
// Rest time before the fuller drawing, hundredths of a second.
constexpr int CRSH_REST_DELAY = 80;

// Installs a callback with the anchor (x, y) and draws everything. A callback
// already installed, or a full table, is refused with a status message (the
// drawings then stay erased until the next move).
void crsh_install(crshfunc fn, int32_t x, int32_t y);
// Erases the callback's drawing and removes it; later entries move up. An
// unknown callback is reported when complain is set.
void crsh_remove(crshfunc fn, int complain);
void crsh_uninstall(crshfunc fn);  // crsh_remove(fn, 1)
void crsh_remove_all();
// 1 when something is drawn already (nothing done); else draws every callback
// (mode 0) and returns 0.
int crsh_draw_all();
// 1 when something was shown; erases whatever is shown.
int crsh_erase_all();
// Erases and redraws at a new position; at an unchanged position (no pointer
// move waiting) runs the rest check.
void crsh_move(int32_t x, int32_t y);
// The rest check: once the cursor rested CRSH_REST_DELAY hundredths, the
// fuller drawings replace the normal ones. Nothing while a pointer move waits.
// The front end's idle tick calls it.
void crsh_rest_check();
// The front end's input loop with every pointer position: crsh_move, then the
// cursor-position hook when the position changed.
void crsh_set_cursor(int32_t x, int32_t y);
// Sets the cursor-position hook (null removes it) and calls it at once with
// the remembered position.
void crsh_set_cursor_hook(crsh_cursor_hook fn);
// Return the old shown flag.
int crsh_hide();
int crsh_show();
// 1 when an input event waits: a key or button event, or a pointer move (which
// also holds off the rest drawing); 0 otherwise.
int crsh_input_pending();
// A state word kept for the callers.
void crsh_state_set(int v);
int crsh_state_get();

// The cursor position at which the drawings stand, the anchor, and the table
// (for the view and for tests).
void crsh_cursor_get(int32_t* x, int32_t* y);
void crsh_anchor_get(int32_t* x, int32_t* y);
int crsh_count();
crshfunc crsh_entry(int i);
int crsh_entry_state(int i);
// 1 normal drawing shown, 2 rest drawing shown, 0 none.
int crsh_shown_kind();

// ---- Rubber-band rectangle (from the anchor to the cursor) --------------------
void crsh_box_install(int32_t x, int32_t y);
void crsh_box_begin(int32_t x, int32_t y);
void crsh_box_remove();
void crsh_box_color_set(int color);

// ---- Rubber-band line (one or two legs from the anchor to the cursor) ---------
// Line modes: 0 two axis-parallel legs (the bend follows the anchor line the
// cursor last crossed), 1 a straight and a 45-degree leg, 2 one straight line.
void crsh_line_install(int32_t x, int32_t y, int mode);  // mode -1 keeps the mode
void crsh_line_install_straight(int32_t x, int32_t y);
void crsh_line_remove();
void crsh_line_mode_set(int mode);
int crsh_line_color_set(int color);  // returns the old colour
// The bend point of the last drawn line.
void crsh_line_bend(int32_t* x, int32_t* y);
void crsh_set_anchor(int32_t x, int32_t y);
// The leg kind for a cursor (x, y), anchor (ax, ay), line mode, previous kind
// and previous cursor (lx, ly): 0 straight + 45 degrees, 1 horizontal leg
// first, 2 vertical leg first, 3 one straight line.
int crsh_leg_kind(int32_t x, int32_t y, int32_t ax, int32_t ay, int mode, int prev_kind, int32_t lx,
                  int32_t ly);
// The bend point of a leg kind 0..2 (kind 3 has none: the cursor is returned).
void crsh_bend_point(int kind, int32_t x, int32_t y, int32_t ax, int32_t ay, int32_t* bx,
                     int32_t* by);

// Clears every state (tests and engine reset); frees the rest timer.
void crsh_reset();
