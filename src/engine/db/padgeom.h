// Pad geometry and pad picking.
//
// A pad's copper on one layer group (0 inner layers, 1 top, 2 bottom) comes
// from its pad code's shape (pad_shape_get): a rectangle from X1 left of the
// centre to X2 right of it and from -H to H with H = (Y + 1) / 2 rounded
// down, its corners rounded with radius R, with clearance C around it. A
// drilled code (drill radius d) covers its hole D = d + drill_tolerance:
// X1' = max(X1, D), X2' = max(X2, D), H' = max(H, D). The shape is turned by
// the pad's rotation (rotate_point: a negative rotation mirrors x after the
// turn) and moved to the pad's centre.
//
// The corner radius is limited to min(X1', X2', H') (and to 0 below), so a
// table entry with a radius beyond the pad's half size never makes the pad
// larger than its rectangle.
#pragma once

#include <cstdint>

struct gbox;
struct gpoly;
struct pad_handle;

// Layer group of a layer: 1 top, 2 bottom, 0 any other value.
int pad_layer_group(int layer);
// The hole radius D of a pad code (0 without a drill or tables).
int32_t pad_hole_radius(int code);

// 1 when the code's entry in the group is round: with
// m = (X1 + X2 + Y/2 + R + 2) / 4 (halving and the final division rounding
// down), |Y/2 - m|, |X1 - m|, |X2 - m| and |R - m| are all at most 2. m goes
// to *radius either way.
int pad_shape_round(int group, int code, int32_t* radius);
// The offset of a via with the shift code from its grid point. Only when the
// code is round in all three groups: step = 0.7 x the smallest mean radius,
// at most 14; code 1 (+step, +step), 2 (+step, -step), 3 (-step, -step),
// 4 (-step, +step). Anything else gives (0, 0). Result 1 when all groups are
// round, else 1 only for shift code 0.
int via_shift_offset(int shift, int32_t* dx, int32_t* dy, int code);

// The corners (-X1, -H) and (X2, H) turned and moved to (x, y): no hole, no
// rounding.
void pad_shape_rect(int32_t x, int32_t y, int32_t rot, int code, int group, int32_t* x1,
                    int32_t* y1, int32_t* x2, int32_t* y2);
// The centre line (-X1, 0)-(X2, 0), turned and moved.
void pad_shape_axis(int32_t x, int32_t y, int32_t rot, int code, int group, int32_t* x1,
                    int32_t* y1, int32_t* x2, int32_t* y2);
// The centre line lengthened by the clearance at both ends.
void pad_shape_axis_clear(int32_t x, int32_t y, int32_t rot, int code, int group, int32_t* x1,
                          int32_t* y1, int32_t* x2, int32_t* y2);

// The pad on the layer's group as an inner box (x1 <= x2, y1 <= y2) plus a
// corner radius: the copper is the box grown by *corner, its clearance zone
// the box grown by *corner + *clearance. Exact for rotations in 90-degree
// steps; at other rotations the box holds the turned inner rectangle (all
// four corners), so the pad lies within it grown by *corner. When the hole is
// larger than the pad in every direction the box is the centre, the corner
// radius 0 and the clearance C + D. The layer mask is not consulted. Any
// out-pointer may be null.
void pad_rect(const pad_handle* pad, int layer, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2,
              int32_t* corner, int32_t* clearance);
// While on, pad_rect keeps its answers by pad record, position and layer
// group and gives them again (the batch design-rule check asks for the same
// pads' rectangles again and again, and nothing moves while it runs); each
// call empties what is kept.
void pad_rect_keep(int on);
// The pad on the layer's group at a rotation that is not a whole number of
// quarter turns, as its turned inner rectangle: a new polygon of four points
// (the caller frees it) that, grown by *corner, is the pad's copper (the
// rounding may be a unit smaller than the entry's, so that the rectangle keeps
// an inside). *clearance is the group's clearance C. Null in quarter turns and
// when the hole is larger than the pad in every direction, where pad_rect is
// exact.
gpoly* pad_inner_outline(const pad_handle* pad, int layer, int32_t* corner, int32_t* clearance);
// The hole-enlarged rectangle of the group, unrotated and relative to the
// centre, grown by C when the clearance flag is set: (left, bottom),
// (right, bottom), (right, top), (left, top) into xs and ys. *corner is the
// corner radius, *clearance the growth (C or 0).
void pad_corners(const pad_handle* pad, int group, int with_clearance, int32_t xs[4], int32_t ys[4],
                 int32_t* corner, int32_t* clearance);
// The axis-parallel box over the pad's layer groups (1 and 2 on a two-layer
// design, 0, 1 and 2 otherwise): the pad is the box grown by *corner, which
// is 0 in 90-degree steps and the largest corner radius otherwise. Each
// group's corners are moved in by its own corner radius before the turn, so
// the grown box covers every group whatever its radius.
// *clearance is the largest clearance of those groups.
void pad_extent(const pad_handle* pad, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2,
                int32_t* corner, int32_t* clearance);
// Sets the box to pad_rect of the layer's group. With the oversize flag, a
// non-zero wave_oversize of the group lengthens it at both ends along
// wave_direction ('H' in x, 'V' in y) when the pad has copper on the layer.
gbox* pad_box(const pad_handle* pad, gbox* box, int layer, int32_t* corner, int32_t* clearance,
              int oversize);
// The same into a new box (box_new; the caller frees it).
gbox* pad_box_new(const pad_handle* pad, int layer, int32_t* corner, int32_t* clearance,
                  int oversize);

// The outline of the pad on the layer's group as a new polygon (the caller
// frees it): the hole-enlarged rectangle grown by margin + max(C or 0,
// minimum clearance), turned and moved. With slots, a slot 2 units wide is
// cut into the middle of every side (20 points), for thermal connections.
gpoly* pad_outline(const pad_handle* pad, int layer, int32_t margin, int32_t min_clearance,
                   int slots, int with_clearance);
// The same for a layer group.
gpoly* pad_outline_group(const pad_handle* pad, int group, int32_t margin, int32_t min_clearance,
                         int slots, int with_clearance);

// A new handle (the caller frees it) of the pad or via on the layer (0: any)
// whose centre is nearest to (x, y) within the radius; on ties the first met
// wins, a centre exactly at the point ends the search. Null when none.
pad_handle* pad_nearest(int32_t x, int32_t y, int32_t radius, int layer);
// A new handle of the pad or via under the point: the nearest centre
// (pad_nearest) whose copper on the layer contains the point. On layer 0 the
// pad's extent (90-degree steps) or its outline on the inner, top and bottom
// groups (other rotations) decides. Null when none.
pad_handle* pad_find_near(int32_t x, int32_t y, int32_t radius, int layer);
