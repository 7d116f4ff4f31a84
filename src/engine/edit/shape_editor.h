// The shape editor's work on its work area without input: loading a stored
// shape, the editor's state (modified flag, name, settings for new pads),
// finding the object under a point, drawing the edited shape and its
// highlight pairs, and the front end's names for the work area
// (engine/db/shape.h holds the work area itself).
//
// Declared here; the bodies come with the shape editor itself, except the
// aliases of what the work area already has.
#pragma once

#include <cstdint>

#include "engine/db/shape.h"

// ---- Loading and state -------------------------------------------------------------------

// Copies a stored shape (header, outline, pads, arcs, texts, pin names) into
// the work area.
inline void shape_edit_load(const shape_rec* shape) { shape_work_load(shape); }

// 1 when some component of the design uses the shape, else 0.
int shape_in_use(const shape_rec* shape);

// Set when the shape in the editor has been changed (also by the front end's
// attribute and pad dialogs).
extern int shape_edit_modified;
// The name of the shape open in the editor as the user sees it (the stored
// name without its temporary-copy suffix); shape_work_name keeps the name
// it is stored under.
extern char shp_edit_name[SHAPE_NAME_MAX + 1];

// What new pads get: rotation in 1/64 degree (negative: the other side of
// surface pads; readers of it as an index normalise it first), pad code, and
// the layer mask of drilled pads (bit L - 1 for layer L).
extern int shape_pad_angle;
int shape_pad_code_get();
// Codes outside 0..254 (255 marks a free pin slot) are not taken.
void shape_pad_code_set(int code);
uint32_t shape_pad_layers_get();
void shape_pad_layers_set(uint32_t mask);

// ---- Picking -----------------------------------------------------------------------------------

// Kinds of the objects of the edited shape.
enum : int {
  SHAPE_OBJ_ARC = 1,
  SHAPE_OBJ_VERTEX = 2,  // an outline segment, handed over as its nearer vertex
  SHAPE_OBJ_PAD = 4,
  SHAPE_OBJ_NAME = 8,
  SHAPE_OBJ_ALIAS = 16,
};

// The object of the kinds in `mask` nearest (x, y) and its kind in *kind;
// null and kind 0 when none.
void* shape_obj_at(int32_t x, int32_t y, int mask, int* kind);
inline void* shp_edit_pick(int32_t x, int32_t y, int mask, int* kind) {
  return shape_obj_at(x, y, mask, kind);
}

// Of the vertex before `v` (when `v` does not start a line) and the vertex
// after it (when that does not start a line), the one nearer (x, y); the one
// after on a tie; null when neither counts.
shape_vertex* shp_vertex_neighbour(shape_vertex* v, int32_t x, int32_t y);

// ---- Drawing
// -------------------------------------------------------------------------------------

// Draws the work-area shape through the drawing device: pads with their pin
// names, outline and arcs, then the name text (the shape's name when
// `name_text` is null) and "ALIAS" at their places.
void shape_draw_objects(const char* name_text);
inline void shape_work_draw(const char* name_text) { shape_draw_objects(name_text); }
// shape_work_draw for a preview of a shape that may not be in the design:
// pads whose code the design does not define are drawn with the sizes the
// shape brings into the design when it is placed (the records of the design
// file `source`, else the built-in technology), given to the tables for
// this drawing only and put back right after it.
void shape_work_preview_draw(const char* name_text, const char* source);
// The editor's whole view: cleared when `clear` is set, grid, origin cross
// and the objects.
void shape_draw_all(const char* name_text, int clear);
// The front end's name; there is one work area, so it takes no argument.
inline void shp_edit_draw() { shape_draw_all(nullptr, 0); }

// Erases or draws a work-area pad with its pin name, for callers that change
// a pad between the two calls: the editor's view is drawn again without the
// pad, then as a whole. Nothing is drawn while the editor's view is not the
// one shown.
void shape_pad_erase(shape_pin* pad);
void shape_pad_draw(shape_pin* pad);
// The name (SHAPE_TEXT_NAME) or alias text (SHAPE_TEXT_ALIAS) as the
// editor's view draws it: in the silk colour of its side (bottom for a
// negative angle), plain or XOR by the component-text draw mode.
void shape_work_text_draw(int which);

// Highlight pairs for the information dialogs: mark (1) or unmark (0), each
// drawn over the view in XOR. An arc is drawn in the mark colour, an outline
// point gets a cross and its lines, a pad a cross (shape_pad_cross), a text
// its box (shape_text_box_mark: the box remembered when marked is the one
// unmarked).
void shp_arc_mark(shape_arc* arc, int on);
void shp_vertex_mark(shape_vertex* vertex, int on);
void shp_pad_mark(shape_pin* pad, int on);
void shp_name_mark(int on);
void shp_alias_mark(int on);
// The cross of half size 20 x the view scale (at least 20) in the mark
// colour at (x, y), in XOR: a second call takes it off.
void shape_pad_cross(int32_t x, int32_t y);
void shape_text_box_mark(int which, int on);
// The drawing's state back to the start (tests).
void shape_draw_reset();

// ---- The front end's names for the work area --------------------------------------------------

inline shape_pin*& shp_pins = shape_work_pads;
inline char*& shp_pin_names = shape_work_pin_names;
inline shape_vertex*& shp_vertices = shape_work_points;
inline int& shp_vertex_count = shape_work_point_count;
inline shape_work_text& shp_name_text = shape_work_name_text;
inline shape_work_text& shp_alias_text = shape_work_alias_text;
