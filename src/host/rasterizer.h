// The software rasteriser's angle helpers. The drawing routines themselves
// are members of CRasterSurface (host/raster.h) and live in rasterizer.cpp.
//
// Angles are in 1/64 degree (23040 to a full turn); sines come from the
// rasteriser's own table of whole degrees x 10000, interpolated.
#pragma once

#include <cstdint>

// Sine x 10000 of any angle.
int32_t raster_sin(int32_t angle);
// raster_sin(angle + 5760).
int32_t raster_cos(int32_t angle);
// The point of the circle (cx, cy, r) at the angle in pixel space (y grows
// downward, so positive angles turn counter-clockwise on the screen).
void raster_circle_point(int64_t* x, int64_t* y, int64_t cx, int64_t cy, int64_t r, int32_t angle);
// Half width of the row at offset k (0..r) of the disc of radius r, as the
// disc routine fills it (the row spans cx - w to cx + w, the right end
// excluded); -1 for an offset outside the disc.
int64_t raster_disc_half_width(int64_t r, int64_t k);
