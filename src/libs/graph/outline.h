// Straight-edged outlines of curved and wide primitives.
//
// The copper pour and the polygon operations handle straight edges only, so a
// wide arc, a wide segment with round ends, a circle and a box with rounded
// corners are replaced by polygons that enclose them. Vertices are rounded
// away from the centre on the outer side and towards it on the inner side, so
// the polygon always covers the true shape.
#pragma once

#include <cstdint>

#include "libs/graph/geom.h"

// Step angle (1/64 degree) for turning an arc of this radius into chords:
// 5760 for radius 0; else 64 x round(sqrt(72000 / radius)), limited to
// 768..5760 (12 to 90 degrees).
int32_t arc_step_angle(int32_t radius);

// Turns an arc drawn with half width w into an outer polyline (outside the
// outer edge) and an inner polyline (inside the inner edge, running from the
// end angle back to the start angle). With segments not 0 the span is cut into
// that many steps, else the step follows arc_step_angle; a step is never more
// than a quarter turn. Each array is made with mem_alloc as *count (x, y)
// pairs and belongs to the caller; a null address skips that polyline.
// Returns 0 (no arrays, *count 0) for an arc of zero span, else 1.
int arc_to_polyline(const garc* arc, int32_t w, int32_t segments, int32_t** outer, int32_t** inner,
                    int32_t* count);

// A new polygon enclosing the arc drawn with width 2w and semicircular ends;
// a circle of radius radius + w when the arc's ends lie within 2w.
gpoly* arc_outline_poly(const garc* arc, int32_t w);
// A new polygon enclosing the segment drawn with width 2w and semicircular ends.
gpoly* seg_outline_poly(const gseg* seg, int32_t w);
// A new polygon enclosing the circle: 8 vertices below radius 121, else 16.
gpoly* circ_outline_poly(int32_t cx, int32_t cy, int32_t radius);
// A new polygon enclosing the box grown by r with quarter-circle corners.
gpoly* box_outline_poly(const gbox* box, int32_t r);

// Moves the point to the nearest point of the box's outline.
void box_clamp_pnt(int32_t* x, int32_t* y, gbox* box);
