// Dragging a straight segment sideways with obstacle push, its neighbours
// planned and re-laid, every step clearance-checked.
//
// Declared here; the bodies come with the drag itself.
#pragma once

#include <cstdint>

struct trc_handle;

// Moves the straight segment found at (x0, y0) on the layer so that it
// passes through (x1, y1): 1 moved, 0 when not (the copper is then as
// before).
int trc_drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer);

// The same for a given straight segment, as a via drag's trial asks for it:
// neither sets nor clears the segment-drag switch. 1 moved, 0 not.
int trc_drag_seg(const trc_handle* segment, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// Puts the free extent (fx1, fy1)-(fx2, fy2) of the segment (sx1, sy1)-(sx2,
// sy2) on the grid: an end that differs from the segment's own end and lies
// off the grid moves inwards to the grid. Changes the extent in place.
void drag_extent_snap(int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, int32_t* fx1,
                      int32_t* fy1, int32_t* fx2, int32_t* fy2, int grid);
