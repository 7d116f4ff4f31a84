// Dragging a straight segment sideways with obstacle push, its neighbours
// planned and re-laid, every step clearance-checked.
//
// Declared here; the bodies come with the drag itself.
#pragma once

#include <cstdint>

// Moves the straight segment found at (x0, y0) on the layer so that it
// passes through (x1, y1): 1 moved, 0 when not (the copper is then as
// before).
int trc_drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer);
