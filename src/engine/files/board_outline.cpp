// The "BOARD" shape: building it in the shape work area and storing it.
#include "engine/files/board_outline.h"

#include <cstring>

#include "engine/db/design.h"
#include "engine/db/shape.h"
#include "engine/files/shplib.h"
#include "libs/graph/geom.h"

namespace {

// The work area with the header the outline shape carries: the name text at
// the centre of the board extent, its sizes 100, no points yet.
void work_begin() {
  shape_work_clear();
  shape_work_name_text = {};
  shape_work_alias_text = {};
  shape_work_name_text.x = static_cast<int>((int64_t{board_min.x} + board_max.x) >> 1);
  shape_work_name_text.y = static_cast<int>((int64_t{board_min.y} + board_max.y) >> 1);
  shape_work_name_text.height = 100;
  shape_work_name_text.width = 100;
  shape_work_name_text.line = 100;
}

// A vertex: the pen-up bit (bit 0 of x) set on the first of a polyline,
// cleared on the others.
bool vertex_add(int32_t x, int32_t y, bool first) {
  const int32_t vx = first ? (x | SHAPE_PEN_UP) : (x & ~SHAPE_PEN_UP);
  return shape_work_point_add(vx, y, first) == 0;
}

shape_rec* work_store() {
  shape_rec* s = shape_store(BOARD_SHAPE_NAME);
  shape_work_clear();
  return s;
}

}  // namespace

shape_rec* board_outline_rect() {
  work_begin();
  const int32_t xs[5] = {board_min.x, board_max.x, board_max.x, board_min.x, board_min.x};
  const int32_t ys[5] = {board_min.y, board_min.y, board_max.y, board_max.y, board_min.y};
  for (int i = 0; i < 5; ++i) vertex_add(xs[i], ys[i], i == 0);
  return work_store();
}

shape_rec* board_shape_get() {
  if (shape_rec* s = find_shape(BOARD_SHAPE_NAME)) return s;
  return board_outline_rect();
}

int board_outline_keep_pins = 0;

void board_outline_ensure() {
  if (find_shape(BOARD_SHAPE_NAME)) return;
  // The design's own default outline: the modified flag stays as it was.
  const int modified = design_modified;
  board_outline_keep_pins = 1;
  board_outline_rect();
  board_outline_keep_pins = 0;
  design_modified = modified;
}

int board_outline_from_points(const gpnt* points) {
  int n = 0;
  for (const gpnt* p = points; p; p = p->next) ++n;
  if (n < 3) return find_shape(BOARD_SHAPE_NAME) ? 0 : 1;
  // The work area holds a bounded number of vertices: a longer list is
  // refused before anything changes.
  if (n + 1 > SHAPE_MAX_POINTS) return 1;
  work_begin();
  bool ok = true;
  for (const gpnt* p = points; p && ok; p = p->next) ok = vertex_add(p->x, p->y, p == points);
  if (ok) ok = vertex_add(points->x, points->y, false);
  if (!ok) {
    shape_work_clear();
    return 1;
  }
  work_store();
  return find_shape(BOARD_SHAPE_NAME) ? 0 : 1;
}

int board_outline_load(const char* path) {
  if (!path || !*path) return -2;
  return shp_load(path, BOARD_SHAPE_NAME);
}
