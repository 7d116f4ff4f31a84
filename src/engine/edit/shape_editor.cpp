// The shape editor's work on the work area and on the design: the session
// state, the outline list edits, the origin move, and putting the edited
// shape into the design on the edit record.
#include "engine/edit/shape_editor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/shape.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/shape_editor_ops.h"
#include "engine/files/shape_pads.h"
#include "engine/files/shplib.h"
#include "host/errors.h"
#include "libs/rtl/str.h"

int shape_edit_modified = 0;
char shp_edit_name[SHAPE_NAME_MAX + 1] = {};
shape_edit_session shape_session;
int shape_line_cur = -1;
int shape_line_first = -1;

namespace {

constexpr int32_t ANGLE_FULL_TURN = 23040;

int32_t even(int32_t v) { return v & ~SHAPE_PEN_UP; }
bool pen_up(const shape_vertex& v) { return (v.x & SHAPE_PEN_UP) != 0; }
bool same_place(const shape_vertex& a, const shape_vertex& b) {
  return even(a.x) == even(b.x) && a.y == b.y;
}

int64_t manhattan(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  return std::llabs(int64_t(ax) - bx) + std::llabs(int64_t(ay) - by);
}

int append_point(int32_t x, int32_t y, bool up) {
  if (shape_work_point_count >= SHAPE_MAX_POINTS) return -1;
  shape_work_points[shape_work_point_count++] = {up ? (even(x) | SHAPE_PEN_UP) : even(x), y};
  return shape_work_point_count - 1;
}

void outline_full() { show_error(ERR_TOO_MANY_OUTLINE_POINTS); }

}  // namespace

// ---- Session -------------------------------------------------------------------------

std::string shape_temp_name(const char* name) {
  if (!name || !*name) return {};
  std::string base = name;
  long n = 0;
  const size_t bang = base.rfind('!');
  if (bang != std::string::npos) {
    n = std::strtol(base.c_str() + bang + 1, nullptr, 10);
    if (n < 0) n = 0;
    base.resize(bang + 1);
  } else {
    base += '!';
  }
  // The number is bounded by the name's field: once the name no longer fits
  // there is no free temporary name.
  for (;; ++n) {
    const std::string candidate = base + std::to_string(n);
    if (candidate.size() > static_cast<size_t>(SHAPE_NAME_MAX)) return {};
    if (!find_shape(candidate.c_str())) return candidate;
  }
}

std::string shape_temp_name_too_long_text() {
  return "Temporary shape name, needed for editing, will exceed the maximum of " +
         std::to_string(SHAPE_NAME_MAX) + " characters.";
}

int shape_in_use(const shape_rec* shape) {
  if (!shape) return 0;
  for (const cmp_rec* c = cmp_list; c; c = c->next)
    if (c->shape == shape) return 1;
  return 0;
}

// ---- Outline points ------------------------------------------------------------------

int shape_vertex_near(int32_t x, int32_t y) {
  if (!shape_work_points) return -1;
  const int64_t window = (int64_t(grid_size) + 1) / 2;
  int best = -1;
  int64_t best_d = 0;
  for (int i = 0; i < shape_work_point_count; ++i) {
    const shape_vertex& v = shape_work_points[i];
    const int64_t dx = std::llabs(int64_t(v.x) - x), dy = std::llabs(int64_t(v.y) - y);
    if (dx > window || dy > window) continue;
    if (best < 0 || dx + dy < best_d) {
      best = i;
      best_d = dx + dy;
    }
  }
  return best;
}

int shape_vertex_nearest(int32_t x, int32_t y) {
  if (!shape_work_points) return -1;
  int best = -1;
  int64_t best_d = 0;
  for (int i = 0; i < shape_work_point_count; ++i) {
    const int64_t d = manhattan(shape_work_points[i].x, shape_work_points[i].y, x, y);
    if (best < 0 || d < best_d) {
      best = i;
      best_d = d;
    }
  }
  return best;
}

int shape_vertex_index(const shape_vertex* v) {
  if (!v || !shape_work_points || v < shape_work_points ||
      v >= shape_work_points + shape_work_point_count)
    return -1;
  return static_cast<int>(v - shape_work_points);
}

shape_vertex* shp_vertex_neighbour(shape_vertex* v, int32_t x, int32_t y) {
  const int i = shape_vertex_index(v);
  if (i < 0) return nullptr;
  shape_vertex* before = (i > 0 && !pen_up(*v)) ? v - 1 : nullptr;
  shape_vertex* after =
      (i + 1 < shape_work_point_count && !pen_up(shape_work_points[i + 1])) ? v + 1 : nullptr;
  if (!before) return after;
  if (!after) return before;
  const int64_t db = manhattan(even(before->x), before->y, x, y);
  const int64_t da = manhattan(even(after->x), after->y, x, y);
  return da <= db ? after : before;
}

int shape_line_start(int32_t* x, int32_t* y) {
  shape_work_alloc();
  *x = even(*x);
  *y = even(*y);
  const int near = shape_vertex_near(*x, *y);
  if (near >= 0) {
    shape_line_cur = shape_line_first = near;
    *x = even(shape_work_points[near].x);
    *y = shape_work_points[near].y;
    return 0;
  }
  const int i = append_point(*x, *y, true);
  if (i < 0) {
    outline_full();
    shape_line_cur = shape_line_first = -1;
    return 1;
  }
  shape_line_cur = shape_line_first = i;
  shape_edit_modified = 1;
  return 0;
}

namespace {

// Takes point i out of the list; the line state follows.
void erase_point(int i) {
  std::copy(shape_work_points + i + 1, shape_work_points + shape_work_point_count,
            shape_work_points + i);
  --shape_work_point_count;
  auto follow = [i](int& k) {
    if (k > i)
      --k;
    else if (k == i)
      k = -1;
    if (k >= shape_work_point_count) k = -1;
  };
  follow(shape_line_cur);
  follow(shape_line_first);
}

}  // namespace

int shape_vertex_remove(int i) {
  if (!shape_work_points || i < 0 || i >= shape_work_point_count) return -1;
  const int32_t bit = shape_work_points[i].x & SHAPE_PEN_UP;
  if (i + 1 < shape_work_point_count) shape_work_points[i + 1].x |= bit;
  erase_point(i);
  return 0;
}

int shape_outline_tidy() {
  if (!shape_work_points) return 0;
  int removed = 0;
  int i = 0;
  if (shape_work_point_count > 0) shape_work_points[0].x |= SHAPE_PEN_UP;
  while (i < shape_work_point_count) {
    const shape_vertex* p = shape_work_points;
    const bool last = i + 1 == shape_work_point_count;
    if (i > 0 && same_place(p[i], p[i - 1])) {
      // The later of two equal points goes: a zero-length segment, or a
      // stroke that starts where the one before ends and so continues it.
      erase_point(i);
      ++removed;
      --i;  // the point before may now be a stroke of one point
      continue;
    }
    if (pen_up(p[i]) && (last || pen_up(p[i + 1]))) {
      // A stroke of one point; its pen-up bit passes on to the next point.
      shape_vertex_remove(i);
      ++removed;
      if (i > 0) --i;  // the point before may now equal the next one
      continue;
    }
    ++i;
  }
  // The outline always starts with a lifted pen.
  if (shape_work_point_count > 0) shape_work_points[0].x |= SHAPE_PEN_UP;
  return removed;
}

void shape_vertex_set(int i, int32_t x, int32_t y) {
  if (!shape_work_points || i < 0 || i >= shape_work_point_count) return;
  shape_vertex& v = shape_work_points[i];
  v.x = even(x) | (v.x & SHAPE_PEN_UP);
  v.y = even(y);
  shape_edit_modified = 1;
}

int shape_segment_add(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  shape_work_alloc();
  x1 = even(x1);
  y1 = even(y1);
  x2 = even(x2);
  y2 = even(y2);
  // A segment drawn towards an existing point starts there.
  if (shape_vertex_near(x2, y2) >= 0) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  if (x1 == x2 && y1 == y2) return 1;  // no segment
  if (shape_line_start(&x1, &y1) != 0) return 1;
  if (x1 == x2 && y1 == y2) return 1;  // the start snapped onto the end
  int s = shape_line_first;
  if (s < 0) return 1;
  shape_vertex* p = shape_work_points;
  const shape_vertex end{x2, y2};
  int flip = -1;
  if (s > 0 && same_place(p[s - 1], end))
    flip = s;
  else if (s + 1 < shape_work_point_count && same_place(p[s + 1], end))
    flip = s + 1;
  if (flip >= 0) {
    p[flip].x ^= SHAPE_PEN_UP;
    shape_outline_tidy();
    shape_edit_modified = 1;
    shape_line_cur = shape_line_first = -1;
    shape_view_refresh();
    return 0;
  }
  if (s != shape_work_point_count - 1) {
    const int i = append_point(x1, y1, true);
    if (i < 0) {
      outline_full();
      shape_line_cur = s - 1;
      return 1;
    }
    s = i;
  }
  const int i = append_point(x2, y2, false);
  if (i < 0) {
    outline_full();
    shape_line_cur = s - 1;
    return 1;
  }
  shape_line_cur = shape_line_first = i;
  shape_edit_modified = 1;
  shape_view_refresh();
  return 0;
}

// ---- Arcs ----------------------------------------------------------------------------

int shape_arc_add(int32_t cx, int32_t cy, int32_t r, int32_t start, int32_t sweep) {
  shape_work_alloc();
  if (shape_work_arc_count >= SHAPE_MAX_ARCS) return -1;
  if (sweep < 0) {
    start += sweep;
    sweep = -sweep;
  }
  sweep = std::min<int32_t>(sweep, ANGLE_FULL_TURN);
  if (sweep == ANGLE_FULL_TURN) start = 0;
  start %= ANGLE_FULL_TURN;
  if (start < 0) start += ANGLE_FULL_TURN;
  shape_arc a{};
  a.cx = cx;
  a.cy = cy;
  a.r = r;
  a.start = static_cast<int16_t>(start);
  a.sweep = static_cast<int16_t>(sweep);
  shape_work_arcs[shape_work_arc_count++] = a;
  shape_edit_modified = 1;
  shape_view_refresh();
  return 0;
}

int shape_arc_index(const shape_arc* a) {
  if (!a || !shape_work_arcs || a < shape_work_arcs || a >= shape_work_arcs + shape_work_arc_count)
    return -1;
  return static_cast<int>(a - shape_work_arcs);
}

int shape_arc_remove(int i) {
  if (!shape_work_arcs || i < 0 || i >= shape_work_arc_count) return -1;
  std::copy(shape_work_arcs + i + 1, shape_work_arcs + shape_work_arc_count, shape_work_arcs + i);
  --shape_work_arc_count;
  shape_edit_modified = 1;
  return 0;
}

// ---- Origin and new shapes -----------------------------------------------------------

void shape_origin_move(int32_t* x, int32_t* y) {
  shape_work_alloc();
  // Bit 0 of the outline x values is the pen-up mark: the move stays even.
  auto away = [](int32_t v) { return (v & 1) ? (v > 0 ? v + 1 : v - 1) : v; };
  const int32_t dx = away(*x), dy = away(*y);
  *x = dx;
  *y = dy;
  shape_session.origin_dx += dx;
  shape_session.origin_dy += dy;
  for (int i = 0; i < shape_work_pad_count; ++i) {
    shape_work_pads[i].x -= dx;
    shape_work_pads[i].y -= dy;
  }
  for (int i = 0; i < shape_work_point_count; ++i) {
    shape_work_points[i].x -= dx;
    shape_work_points[i].y -= dy;
  }
  for (int i = 0; i < shape_work_arc_count; ++i) {
    shape_work_arcs[i].cx -= dx;
    shape_work_arcs[i].cy -= dy;
  }
  shape_work_name_text.x -= dx;
  shape_work_name_text.y -= dy;
  shape_work_alias_text.x -= dx;
  shape_work_alias_text.y -= dy;
  shape_edit_modified = 1;
}

void shape_work_new(const char* name) {
  shape_work_clear();
  shape_work_name_text = {0, 120, 60, 50, 100, 0};
  shape_work_alias_text = {0, 240, 60, 50, 100, 0};
  str_copy(shape_work_name, name ? name : "");
}

// ---- Into the design ---------------------------------------------------------------

shape_rec* shape_editor_store(const char* name) {
  // Shapes are not on the record; what storing does to the design (the
  // board outline's copper, the components moved to the new record) is.
  edit_scope record;
  shape_rec* s = shape_store(name);
  record.commit();
  return s;
}

int shape_free_unused(shape_rec* shape) {
  if (!shape || shape_in_use(shape)) return 0;
  shp_free(shape);
  design_changed(OBJ_SHP);
  return 1;
}

int shape_users_move(shape_rec* from, shape_rec* to, int32_t dx, int32_t dy) {
  if (!from || !to) return -1;
  edit_scope record;
  for (cmp_rec* c = cmp_list; c; c = c->next) {
    if (c->shape != from) continue;
    int32_t i = 0, j = 0;
    bool done = false;
    for (int t = 0; t < SHAPE_CHANGE_TRIES && !done; ++t) {
      if (cmp_change_shape(c, to, dx + i, dy + j) == 0)
        done = true;
      else if (i == j)
        ++j;
      else
        ++i;
    }
    if (!done) {
      record.rollback();
      return -1;
    }
  }
  record.commit();
  return 0;
}

int shape_settle_all(const char* source, const char* temp, int32_t dx, int32_t dy) {
  shape_rec* src = find_shape(source);
  shape_rec* tmp = find_shape(temp);
  if (!tmp) return -1;
  // One record for the whole change: the design is marked once. The only
  // way back is the first move (nothing freed yet); afterwards every step
  // either succeeds or leaves the components on a shape that stays.
  edit_begin();
  // No component takes pins whose pad code the design does not define.
  if (!shape_pad_codes_ready(tmp)) {
    edit_rollback();
    return -2;
  }
  if (src && shape_users_move(src, tmp, dx, dy) != 0) {
    edit_rollback();
    return -1;
  }
  if (src) shp_free(src);
  // The work area holds the copy; it is stored under the source's name and
  // from now on is that shape (its extent counts that name's text).
  str_copy(shape_work_name, source);
  shape_rec* stored = shape_store(source);
  if (shape_users_move(tmp, stored, 0, 0) == 0) shape_free_unused(tmp);
  edit_commit();
  return 0;
}

int shape_settle_picked(const char* component, const char* temp, int32_t dx, int32_t dy) {
  shape_rec* tmp = find_shape(temp);
  cmp_rec* c = component && *component ? cmp_by_name(component) : nullptr;
  if (!tmp) return -1;
  int r = -1;
  if (c) {
    edit_scope record;
    r = shape_pad_codes_ready(tmp) ? cmp_change_shape(c, tmp, dx, dy) : -2;
    if (r == 0)
      record.commit();
    else
      record.rollback();
  }
  if (r != 0) {
    edit_scope record;
    shape_free_unused(tmp);
    record.commit();
  }
  return r;
}

int shape_delete_named(const char* name) {
  if (!name || !*name) return -3;
  char key[SHAPE_NAME_MAX + 1];
  str_copy(key, name);
  shape_rec* s = find_shape(key);
  if (!s) return -3;
  if (std::strcmp(s->name, "BOARD") == 0 || shape_in_use(s)) return -69;
  edit_scope record;
  shape_free_unused(s);
  record.commit();
  return 1;
}

void shape_editor_reset() {
  shape_session = shape_edit_session{};
  shape_edit_modified = 0;
  shp_edit_name[0] = 0;
  shape_line_cur = shape_line_first = -1;
  shape_draw_reset();
}
