// Small geometry shared by the segment drag's core, its neighbour planning
// and its re-lay: positions along the dragged segment, points on its old and
// its moved line, and the free extent as a range of positions.
#pragma once

#include <algorithm>
#include <cstdint>

#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/trc.h"
#include "engine/edit/drag.h"

namespace drag_util {

// The position of a point along S: y for axis 1, x for axis 2.
inline int32_t along(const drag_job* j, int32_t x, int32_t y) { return j->axis == 1 ? y : x; }

// The point of the old line (moved = false) or the moved line at position v.
inline void line_at(const drag_job* j, bool moved, int32_t v, int32_t* x, int32_t* y) {
  const int32_t x0 = j->sx1 + (moved && j->axis == 1 ? j->off : 0);
  const int32_t y0 = j->sy1 + (moved && j->axis == 2 ? j->off : 0);
  if (j->axis == 1) {
    *y = v;
    *x = trc_x_at_y(x0, y0, j->kind, v);
  } else {
    *x = v;
    *y = trc_y_at_x(x0, y0, j->kind, v);
  }
}

// Whether end 1 of S (and of the extent) is its lower position: all but a
// D135 segment moved in x, whose first end (smaller x) has the larger y.
inline bool end1_low(const drag_job* j) { return !(j->kind == TRC_D135 && j->axis == 1); }

inline void seg_range(const drag_job* j, int32_t* lo, int32_t* hi) {
  const int32_t a = along(j, j->sx1, j->sy1), b = along(j, j->sx2, j->sy2);
  *lo = std::min(a, b);
  *hi = std::max(a, b);
}

// The extent's low and high positions in the order of its ends: an extent
// that snapping turned inside out comes back with lo > hi.
inline void ext_range(const drag_job* j, int32_t* lo, int32_t* hi) {
  const int32_t a = along(j, j->fx1, j->fy1), b = along(j, j->fx2, j->fy2);
  *lo = end1_low(j) ? a : b;
  *hi = end1_low(j) ? b : a;
}

// The free extent set to the positions lo..hi of the moved line.
inline void ext_set(drag_job* j, int32_t lo, int32_t hi) {
  const bool low1 = end1_low(j);
  line_at(j, true, low1 ? lo : hi, &j->fx1, &j->fy1);
  line_at(j, true, low1 ? hi : lo, &j->fx2, &j->fy2);
}

// The leg at position v: from the old line across the offset to the moved
// line, checked with the trace code.
inline int leg_clear(const drag_job* j, int32_t v, int code) {
  int32_t x1, y1, x2, y2;
  line_at(j, false, v, &x1, &y1);
  line_at(j, true, v, &x2, &y2);
  return drc_check_seg(x1, y1, x2, y2, j->layer, j->net, code);
}

// The grid, at least 1.
inline int32_t grid() { return grid_size > 0 ? grid_size : 1; }

// a brought onto the grid upwards (up) or downwards.
inline int32_t grid_round(int32_t a, bool up, int32_t g = grid()) {
  int32_t r = a % g;
  if (r == 0) return a;
  if (r < 0) r += g;
  return up ? a - r + g : a - r;
}

}  // namespace drag_util
