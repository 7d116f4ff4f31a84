// Shape drawing: thin wrappers that set the drawing device's attributes and
// draw one primitive (host/gfx.h), and the outline and hatch drawing of
// polygon lists. Coordinates are design units, angles 1/64 degree.
//
// The attribute arguments reach gfx_set_attr(style, attr1, attr2, attr3,
// colour, rop) as follows:
// - colour: the engine colour index.
// - mode (colour mode): a value with bit 7 set keeps the device's line style;
//   1, 2 or 3 select that line style (patterned on drawing contexts, solid on
//   the raster surface); any other value selects line style 0.
// - style: attribute 1 (1 = filled where a fill is possible, solid wide
//   lines); attribute 2 becomes 2 when style is 1 (solid wide lines get round
//   caps on the raster surface), else 0; attribute 3 is kept.
// - rop: the raster-operation flags (bit 0 XOR, bit 1 erase, bit 3 copy,
//   none: merge).
#pragma once

#include <cstdint>

struct glist;
struct gpoly;

void drw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int color, int mode,
              int style, int rop);
// fill 1: a filled rectangle; else its four edges as lines of width 0 with
// style = fill: (x1,y1)-(x1,y2), (x1,y2)-(x2,y2), (x2,y2)-(x2,y1), (x2,y1)-(x1,y1).
void drw_box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int color, int mode, int fill,
             int rop);
// Other attributes kept.
void drw_pixel(int32_t x, int32_t y, int color, int rop);
void drw_arc(int32_t cx, int32_t cy, int32_t r, int32_t start, int32_t sweep, int32_t width,
             int color, int mode, int style, int rop);
// fill 1: a filled disc; else a full-circle arc of width 1 with style = fill.
void drw_circle(int32_t cx, int32_t cy, int32_t r, int color, int mode, int fill, int rop);
// A full-circle arc at radius (r1 + r2) / 2 with width r2 - r1.
void drw_ring(int32_t cx, int32_t cy, int32_t r1, int32_t r2, int color, int mode, int style,
              int rop);
// A pad shape of half width hw and half height hh with corners of radius r,
// made of boxes and circles.
void drw_round_box(int32_t cx, int32_t cy, int32_t r, int color, int mode, int fill, int rop,
                   int32_t hw, int32_t hh);

// ---- Polygon drawing ----------------------------------------------------------
// Every line of the outline and hatch drawing is drawn only when it touches
// the clip box. Until a clip box is set nothing is clipped.
void drw_set_clip(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// One-shot offset and rotation (about (cx, cy)) of the next outline or hatch
// drawing; cleared when that drawing ends.
void drw_set_offset(int32_t dx, int32_t dy);
void drw_set_rotation(int32_t cx, int32_t cy, int32_t angle);
// Every edge of every polygon of the list (closing edges included). Returns 0.
int drw_poly_list_outline(const glist* list, int32_t width, int color, int mode, int style,
                          int rop);
// One polygon, moved by (dx, dy).
void drw_poly_outline(const gpoly* poly, int32_t dx, int32_t dy, int32_t width, int color, int mode,
                      int style, int rop);
// Hatch lines over the polygons of the list. With directions 0, or a spacing
// not above the width, the polygons are filled instead: horizontal lines with
// the spacing width - 3, so that neighbouring lines overlap.
void drw_poly_hatch(const glist* list, int directions, int32_t spacing, int32_t width, int color,
                    int mode, int style, int rop);
// Frees the clip box and clears the polygon drawing state.
void drw_reset();
