// The shape editor's mode beside the names of shape_mode.h: the view swap
// between the design and the editor, the editor's zoom keys, the rubber-band
// input of outline lines and arcs, and the finish callback that closes an
// open shape and leaves the mode.
#pragma once

#include <cstdint>

// 1: the design's view is saved and the editor's put in force (grid, visual
// grid, unit, layers 1 and 2 shown, zoom keys, redraw entry). 2: when the
// editor's view is in force, the editor's settings are kept for its next
// use and the design's view comes back and is drawn again.
void shape_view_swap(int which);
// Whether the editor's view is in force.
int shape_view_in_force();

// F7 to F10 while the editor runs: the whole shape, zoom in, zoom out, pan
// to the cursor; a move's cursor graphics come back after the zoom. Each
// returns 0 (the key is swallowed).
int shape_zoom_full_key(int key);
int shape_zoom_in_key(int key);
int shape_zoom_out_key(int key);
int shape_zoom_pan_key(int key);
void shape_zoom_keys_bind();

// The rubber-band input from (x, y): kind 0 outline lines, 1 arcs, until
// cancelled. Returns 1.
int shape_rubber_input(int32_t x, int32_t y, int kind);

// The finish callback while a shape is open: the shape is finished
// (shape_edit_finish) and the mode left (shape_mode_exit), so that any
// command taking over leaves the design's view restored. Returns 1.
int shape_editor_close();

// Start-up: the edit bar's shape lists (every shape, or those no component
// uses) come from the shapes in memory, and the libraries' "edit this
// shape" opens the editor as Shapes Edit with the name typed does.
void shape_mode_connect();

// Back to the state at program start (tests): the mode's state, the editor's
// view settings and the saved view.
void shape_mode_reset();
