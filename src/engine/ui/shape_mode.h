// The shape editor as a mode and its commands: opening a shape (typed or
// picked), storing it on leaving, deleting shapes, the origin, placing
// outline lines, arcs and rows of pads, and moving, changing and deleting
// the objects of the edited shape.
//
// Declared here; the bodies come with the shape editor itself.
#pragma once

#include <cstdint>

struct shape_arc;

// 1 when the shape editor is on or was entered, 0 when another mode is on.
int shape_mode_enter();
// The finish callback: marks the design changed when a shape was opened,
// frees the editor's tables, restores the design's view. Returns 1.
int shape_mode_exit();

// Opens the named shape (loaded when it exists, else a new one) and shows it.
int shape_edit(const char* name);
// Asks for the shape to edit (prompt 53: a typed name or a picked component)
// and opens it: 1 when a shape was opened.
int shape_edit_prompt();
inline int shape_choose_open() { return shape_edit_prompt(); }
// Stores the edited shape when it was changed and settles a temporary copy
// (question 419 only for a changed temporary copy). Returns 0.
int shape_edit_finish();
inline int shape_edit_store() { return shape_edit_finish(); }

// Asks a shape name among the shapes no component uses ("BOARD" left out)
// and deletes it: 0 when cancelled, else 1.
int shape_delete_cmd();
inline int shp_delete_ask() { return shape_delete_cmd(); }

// The user points at the new origin of the edited shape (prompt 707).
int shape_origin_set();
inline int shp_origin_set() { return shape_origin_set(); }

// Place outline lines or arcs (prompt 57). Return 1.
int shape_line_cmd();
int shape_arc_cmd();
inline int shp_place_line() { return shape_line_cmd(); }
inline int shp_place_arc() { return shape_arc_cmd(); }

// Edit Move, Change and Delete (prompts 373, 372, 374). Return 1.
int shape_move_cmd();
int shape_change_cmd();
int shape_delete_obj_cmd();
inline int shp_edit_move() { return shape_move_cmd(); }
inline int shp_edit_change() { return shape_change_cmd(); }
inline int shp_edit_delete() { return shape_delete_obj_cmd(); }

// Places a row of pads (the Place pads command): without `fixed` it shows
// message 52 with the pad number and the pad code and asks for the first
// position; pitches in the unit steps of their letters ('I' mils, 'M'
// hundredths of a millimetre, else design units). `name` (a buffer of
// SHAPE_PIN_NAME_MAX + 1 bytes) is increased in place. 0 when a pad was
// refused, else 1.
int shape_pads_place(int fixed, int32_t x, int32_t y, int step, char* name, int first, int last,
                     int32_t x_pitch, char x_unit, int32_t y_pitch, char y_unit, int number_part);
inline int shape_pad_row_place(int fixed, int32_t x, int32_t y, int step, char* name, int first,
                               int last, int32_t x_pitch, char x_unit, int32_t y_pitch, char y_unit,
                               int number_part) {
  return shape_pads_place(fixed, x, y, step, name, first, last, x_pitch, x_unit, y_pitch, y_unit,
                          number_part);
}

// Outline and arc edits of the picked object (Edit Move and Edit Delete):
// the outline vertex at the point follows the user's next point or goes;
// the arc is dragged to a new centre or deleted. Each returns 1 when the
// shape changed.
int shape_vertex_move(int32_t x, int32_t y);
int shape_vertex_delete(int32_t x, int32_t y);
int shape_arc_move(shape_arc* arc, int32_t x, int32_t y);
int shape_arc_delete(shape_arc* arc);

// ---- Pins and texts of the edited shape ------------------------------------------------------
struct shape_pin;

// Places work-area pin `index` at (x, y) with the current pad settings: an
// existing pin (index below the pin count) is moved and keeps its name; index
// equal to the pin count adds a pin named `name` (raising the count), which
// becomes the reference pin when there is none and `number_part` is "1".
// Refused (0): index 1000 or more (error 26), another pin at (x, y)
// (message 13 in the status line), a position outside the shape's
// coordinate range (error 115), a name that is not a valid pin name (too
// long: error 32). 1 when placed.
int shape_pin_place(int32_t x, int32_t y, int index, const char* name, const char* number_part);
// Edit Move of a pad: the pad follows the user's points until cancelled,
// turned by the middle button (code 514). 1.
int shape_pin_move(shape_pin* pin);
// The middle button while a pad is moved: a quarter turn clockwise; surface
// pads pass over to the other side after a full turn.
int shape_pin_rotate_key(int code);
// Edit Delete of a pad after question 1: 1 when deleted.
int shape_pin_delete(shape_pin* pin);
// Edit Change of a pad with the "Change pad settings" dialog: 1 when changed.
int shape_pin_change(shape_pin* pin);
// The cross that marks a pad (shape_pad_cross: half size 20 x the view
// scale, at least 20, in the "Mark color"); drawn in XOR, so a second call
// takes it off.
void shape_pin_cross(const shape_pin* pin);

// Edit Move of the name or alias text: the text follows the user's points
// until cancelled, turned by -90 degrees with the middle button. 1.
int shape_name_move();
int shape_alias_move();
// Edit Change of the name or alias text with the "Change text" dialog: 1
// when confirmed.
int shape_name_change();
int shape_alias_change();
// Draws the name (0) or alias (1) text as the editor's view does
// (shape_work_text_draw): the moves and changes of a text draw the editor's
// view again as a whole.
void shape_text_draw(int which);
// The highlight of a text for the info dialog: its box in the "Mark color"
// in XOR, on (1) and off (0) (shape_text_box_mark).
void shape_text_mark(int which, int on);

// The cursor of a pad or text drag: the straight rubber line from the anchor
// and `fn` drawing at the cursor, with F7 to F10 bound to zoom keys that take
// both off around the zoom and put them back at the anchor. shape_drag_end
// removes them and binds again the keys bound before.
void shape_drag_begin(int (*fn)(int32_t x, int32_t y, int mode), int32_t x, int32_t y);
void shape_drag_anchor(int32_t x, int32_t y);
void shape_drag_end();

// Back to the state at program start (tests call it between cases).
void shape_objects_reset();
