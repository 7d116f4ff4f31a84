// The shape editor's work without input, beside the names of shape_editor.h:
// the editor's session state (what was chosen, the temporary copy, the
// origin moves), the outline list edits (finding a point, starting and
// adding line segments with their pen-up flips, tidying, removing points,
// adding arcs), moving the origin of the work area, and the steps that put
// an edited shape into the design (storing it, moving the components that
// use it, freeing the temporary copy, deleting an unused shape).
//
// The outline is a list of points where bit 0 of x (SHAPE_PEN_UP) lifts the
// pen before the point; coordinates entered in the editor are even, so the
// bit stays free for the mark.
#pragma once

#include <cstdint>
#include <string>

#include "engine/db/shape.h"

// ---- Session state ------------------------------------------------------------------

struct shape_edit_session {
  int opened = 0;                        // a shape was opened since the mode began
  char source[SHAPE_NAME_MAX + 1] = {};  // the shape as it was chosen
  char picked[SHAPE_NAME_MAX + 1] = {};  // component it was chosen through ("" none)
  int temp_copy = 0;                     // edited as a temporary copy
  int chosen_in_use = 0;                 // the copy was made for a name in use
  int32_t origin_dx = 0, origin_dy = 0;  // sum of the origin moves of this edit
};
extern shape_edit_session shape_session;

// The temporary-copy name of a shape: "NAME!0" (or the number after an
// existing '!' kept), the number raised while a shape of that name is in
// memory. Empty when the name would not fit SHAPE_NAME_MAX characters.
std::string shape_temp_name(const char* name);
// The text shown when a temporary name does not fit.
std::string shape_temp_name_too_long_text();

// ---- The outline ----------------------------------------------------------------------

// The line state: where the next segment starts and the start of the line
// being drawn (-1: none).
extern int shape_line_cur;
extern int shape_line_first;

// The outline point nearest (x, y) by |dx| + |dy| (x as stored) with both
// |dx| and |dy| at most (grid_size + 1) / 2; -1 when none. The second form
// has no window (the nearest point at all; -1 without points).
int shape_vertex_near(int32_t x, int32_t y);
int shape_vertex_nearest(int32_t x, int32_t y);
// The index of a point of the work area (-1 when v is not one).
int shape_vertex_index(const shape_vertex* v);

// Starts a line at (x, y) (bit 0 cleared in place): continues at a point
// within the window (x, y snap to it) or appends a pen-up point. 0, or 1
// when the outline is full (error 54 shown; the line state is -1).
int shape_line_start(int32_t* x, int32_t* y);
// Adds the segment (x1, y1)-(x2, y2) of a drawn line: a segment drawn over
// an existing one between neighbouring points lifts the pen there (or sets
// it down again over a gap); otherwise the end becomes a new point after the
// start. 0 when something changed, 1 when nothing could be added (full:
// error 54 shown). The editor's drawing follows.
int shape_segment_add(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// Merges equal neighbouring points, drops the earlier of two pen-up points
// in a row and a pen-up point left last, and lifts the pen before the first
// point. Returns the number of points removed.
int shape_outline_tidy();
// Removes point i; the point after it takes over its pen-up bit. 0, or -1
// for an index out of range.
int shape_vertex_remove(int i);
// Moves point i to (x, y) with bit 0 cleared, keeping its pen-up bit.
void shape_vertex_set(int i, int32_t x, int32_t y);

// Appends an arc: a negative sweep turned positive (start + sweep becoming
// the start), a full circle started at 0, the start within 0..23039. 0, or
// -1 when the work area holds SHAPE_MAX_ARCS arcs (nothing stored). Draws it
// and sets the modified flag.
int shape_arc_add(int32_t cx, int32_t cy, int32_t r, int32_t start, int32_t sweep);
// Removes arc i (the following arcs move down). 0, or -1 out of range.
int shape_arc_remove(int i);
int shape_arc_index(const shape_arc* a);

// Moves the origin of the work area to (x, y) (odd coordinates taken one
// unit away from zero first): every pin, outline point, arc centre and both
// texts move by minus that point, which is added to the session's origin
// offset. The point used is returned in *x, *y.
void shape_origin_move(int32_t* x, int32_t* y);

// The fields of a new shape: no outline, pins, arcs or attributes; the name
// text at (0, 120) and the alias text at (0, 240), 60 high, 50 wide, line
// 100, angle 0.
void shape_work_new(const char* name);

// ---- Into the design ------------------------------------------------------------------

// Stores the work area under the name on an edit record (a "BOARD" shape
// rebuilds the board's outline copper on it). The stored record.
shape_rec* shape_editor_store(const char* name);
// Frees a shape that no component uses: 1, or 0 (kept) when one does.
int shape_free_unused(shape_rec* shape);
// Moves every component on `from` to `to`, each shifted by (dx + i, dy + j)
// in its own frame for the first (i, j) of (0, 0), (0, 1), (1, 1), (1, 2),
// ... (at most SHAPE_CHANGE_TRIES) where it fits; all or nothing: when one
// does not fit anywhere, every component is put back and the result is -1.
int shape_users_move(shape_rec* from, shape_rec* to, int32_t dx, int32_t dy);

// Finishing with every component: the components on the source shape take
// the temporary copy (shifted by the origin offset), the source is freed,
// the work area is stored under the source name and the components move
// onto it, and the copy is freed. 0; -1 when a component does not take the
// new shape, -2 when the copy names a pad code the design cannot define
// (shape_pad_codes_ready, shown): nothing changed, the copy stays under its
// temporary name.
int shape_settle_all(const char* source, const char* temp, int32_t dx, int32_t dy);
// Finishing with the picked component only: it takes the copy (shifted by
// the offset, no other place tried). 0; -1 when it does not fit, -2 when
// the copy names a pad code the design cannot define (shown): it keeps its
// shape and the copy is freed.
int shape_settle_picked(const char* component, const char* temp, int32_t dx, int32_t dy);

// Deletes the shape of that (normalised) name when no component uses it and
// it is not "BOARD": 1 freed, -69 in use or "BOARD", -3 not found. An
// empty name lets the user choose among the unused shapes.
int shape_delete_named(const char* name);

// Back to the start state (tests): session and line state cleared.
void shape_editor_reset();

// ---- Drawing ----------------------------------------------------------------------------

// The outline lines and arcs (plain or XOR by the component-outline draw mode
// and the mode's flags); lifts the pen before the first point.
void shape_outline_draw(int mode);
// The name of work-area pin `pin` above its pad, in the drill colour.
void shape_pin_label_draw(int pin, int mode);
// The view's redraw entry while the editor runs (the pixel rectangle is not
// used: the whole view is drawn).
void shape_view_redraw_rect(int x0, int y0, int x1, int y1);
// The editor's view drawn again at once, when it is the view shown and no
// paint of the view is running.
void shape_view_refresh();
