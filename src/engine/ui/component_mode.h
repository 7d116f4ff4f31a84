// Component mode and the component commands: picking, moving, dragging,
// deleting and gluing components, moving their texts, and attaching a shape
// to the cursor while a new component is placed.
#pragma once

#include <cstdint>
#include <string>

struct cmp_rec;
struct shape_rec;

// 1 when component mode is on or was entered, 0 when another mode is on.
int component_mode_enter();
// The finish callback (mode off, keys back). Returns 0.
int component_mode_exit();

// Lets the user pick a component by typed name or by pointing; null (with
// message 17) when none is found or the input was cancelled.
cmp_rec* cmp_pick();

// Move picked components with the cursor; drag also drags their traces.
// Return 1.
int component_move();
int component_drag();
// Picks a component, asks, deletes it and logs it for back-annotation: 1
// when a component was deleted, 0 otherwise (No, or no component picked).
int component_delete();
// Flips the glued bit of each picked component. Returns 1.
int component_glue();

// Attaches the shape's outline to the cursor at the anchor and binds the
// middle button (turn by 90 degrees) and F5 (other side) to place_rotation;
// the end removes it and unbinds them.
void shape_cursor_start(const shape_rec* shape, int32_t anchor_x, int32_t anchor_y);
void shape_cursor_end();
// The front end's names while it places a new component.
inline void cmp_place_drag_begin(const shape_rec* shape, int32_t anchor_x, int32_t anchor_y) {
  shape_cursor_start(shape, anchor_x, anchor_y);
}
inline void cmp_place_drag_end() { shape_cursor_end(); }
// Shows message 203 with the component name in the status line.
void cmp_place_prompt(const char* name);

// Picks the name or value text nearest the cursor and drags it: 1, or 0
// after error 20.
int cmp_text_move_any();
// Drags a text of the given component: the text move's result (1 also when
// cancelled at once).
int cmp_text_move_of(cmp_rec* component);

// ---- The mode's own parts ----

// The component being moved (null otherwise) and the shape whose outline
// follows the cursor (null when none).
extern cmp_rec* cmp_moving;
extern const shape_rec* shape_cursor;

// Picks components one after another and moves each with the cursor until
// the point input is cancelled; drag also re-lays the traces at its pins.
// Returns 1.
int cmp_move_loop(int drag);
// place_rotation from the component, "name = alias" on the status line and
// the rotation after it.
void cmp_status_show(const cmp_rec* component);
// Writes the rotation text (cmp_rotation_text of place_rotation) at the
// status column.
void cmp_rotation_show();
// The whole degrees of a rotation: (rotation + 32) / 64 rounded down
// (negative on the bottom side, whose 0 is -360).
int cmp_rotation_degrees(int32_t rotation);
// The rotation as the component dialogs give it: whole degrees 0..359 and,
// on the bottom side, the side named ("Rotation 270 deg, bottom side" for
// -17280, "Rotation 0 deg, bottom side" for -23040).
std::string cmp_rotation_text(int32_t rotation);

// The keys of the shape cursor: the middle button turns by 90 degrees, F5
// changes the side (and the current layer). Return 0 (the key is used).
int shape_cursor_rotate_key(int code);
int shape_cursor_mirror_key(int code);
// The shape cursor's drawing (cursor graphics): the outline in XOR at the
// cursor in the ghost colour for modes 0 and 1.
int shape_cursor_crsh(int32_t x, int32_t y, int mode);
// F3 while moving: the nearest-pin rubber lines on or off.
int move_rats_toggle_key(int code);
// F7 to F10 in component mode: the zoom keys with the mode's cursor
// graphics and rubber lines taken off and put back around the zoom.
int cmp_zoom_full_key(int code);
int cmp_zoom_in_key(int code);
int cmp_zoom_out_key(int code);
int cmp_zoom_pan_key(int code);

// Start-up: the edit bar's component list, and the placement aids as the
// redraw's histogram and force-vector entries.
void component_mode_connect();
// Back to the start state (tests, engine reset).
void component_mode_reset();
