// Arithmetic of the router's line store shared with the copper searches.
#pragma once

#include <cstdint>

// v x 14142 / 10000 rounded up (any remainder raises the result by one), for
// v >= 0: turns a distance across a diagonal into the matching difference of
// rotated coordinates. Computed in 64 bits.
int32_t sqrt2_mul_up(int32_t v);
