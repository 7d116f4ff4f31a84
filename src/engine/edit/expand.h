// The free extent of a straight trace segment (trc_expand, declared in
// engine/edit/trace_edit.h) and the helpers it shares with the autorouter:
// the limiters of the last expansion, clipping a segment to the working area
// and the two side lines of a trace object.
#pragma once

#include <cstdint>

#include "engine/db/pads.h"
#include "engine/db/trc.h"

// What last cut one end of the extent: its class (OBJ_PAD, OBJ_TRC, or 0
// when nothing did or the end was cut by the board outline, an any-angle
// segment, an arc or a text) and a copy of its handle. The copies point at
// stored records: they stay valid until the store changes.
struct expand_limit {
  int cls = 0;
  trc_handle trc{};
  pad_handle pad{};
};

// The limiters of the last trc_expand (end 1 and end 2); either pointer may
// be null.
void trc_expand_limits(expand_limit* end1, expand_limit* end2);

// Clips the straight segment to the working area along its own line: 0
// clipped (or inside already), 1 outside. Horizontal and vertical segments
// whose constant coordinate lies within the area get the other coordinate
// clamped to it; a diagonal whose constant key (x - y or x + y) lies within
// twice the area gets its varying key clamped to the part of its line inside
// the area (|varying| <= 2 x area - |constant|), its ends staying on grid
// points of the line; any other segment must lie inside as it is.
int seg_clip_area(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);

// A line given by two points.
struct side_line {
  int32_t x1, y1, x2, y2;
};

// The two lines parallel to a straight or any-angle trace object at distance
// k on either side (a first, b second): horizontal and vertical objects
// shifted in y or x by k, diagonals in their key by k x sqrt 2 (rounded to
// nearest), any-angle objects by the perpendicular offset rounded to
// the nearest unit and then grown until it is at least k long. Line a lies on
// the left of the object's direction from its first end to its second, line
// b on the right. 1, or 0 for an arc or polygon.
int seg_side_lines(const trc_handle* object, side_line* a, side_line* b, int32_t k);

// Back to the start state (tests): no limiters.
void expand_reset();
