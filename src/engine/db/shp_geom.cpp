/*
 * Answers geometric questions about a stored shape at a rotation and position, without changing
 * the record. Pin positions come from shp_pad_get, which turns one pin about the shape origin;
 * loops raise n until it returns 0. The fit tests join those pins with the turned extent, and the
 * outline walk hands lines and arcs to the drawing functions. The hooks for libraries, conflicts
 * and drawing are file state, and a step whose hook is unset is left out.
 */
#include "engine/db/shp_geom.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "host/errors.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/names.h"

namespace {

shp_library_hooks library_hooks;
shp_conflict_fn conflict_hook = nullptr;
shp_draw_hooks draw_hooks;

// Whether any pin position is taken; each taken one goes to `taken`.
template <class F>
bool pins_taken(const shape_rec* shape, int32_t x, int32_t y, int32_t rotation, F taken) {
  // There is no early exit at the first hit, because shp_fit_block has to report every occupied
  // position through `taken`.
  bool any = false;
  shp_pin_values pin{};
  for (int n = 0; shp_pad_get(shape, n, rotation, &pin); ++n) {
    const int32_t px = x + pin.x, py = y + pin.y;
    if (pad_exists_at(px, py)) {
      any = true;
      taken(px, py);
    }
  }
  return any;
}

bool within_world(const shape_rec* shape, int32_t x, int32_t y, int32_t rotation) {
  int32_t x0, y0, x1, y1;
  shp_extent_rotated(shape, rotation, &x0, &y0, &x1, &y1);
  // The sums are 64-bit so that a position near the int32_t limit cannot wrap round and pass the
  // test. The limits are inclusive: an extent reaching 300 to the right still fits at x =
  // WORLD_LIMIT - 300, but not one unit further.
  const int64_t lo_x = int64_t{x0} + x, hi_x = int64_t{x1} + x;
  const int64_t lo_y = int64_t{y0} + y, hi_y = int64_t{y1} + y;
  return lo_x >= -WORLD_LIMIT && lo_y >= -WORLD_LIMIT && hi_x <= WORLD_LIMIT && hi_y <= WORLD_LIMIT;
}

}  // namespace

void shp_library_hooks_set(const shp_library_hooks& hooks) { library_hooks = hooks; }

shape_rec* shp_find_or_load(std::string name) {
  // name_normalize edits its argument in place, so it gets a writable, terminated copy; n points
  // into buf for the rest of the search.
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  name_normalize(buf.data());
  const char* n = buf.data();
  if (shape_rec* s = find_shape(n)) return s;
  if (!library_hooks.slot_path || !library_hooks.load) return nullptr;
  for (int slot = 0; slot < SHP_LIBRARY_SLOTS; ++slot) {
    const char* path = library_hooks.slot_path(slot);
    if (!path || !*path) continue;
    // The loader returns only a status, so the shape is looked up again after a success. If the
    // list still lacks it, the next slot is tried.
    if (library_hooks.load(path, n) == 0)
      if (shape_rec* s = find_shape(n)) return s;
  }
  return nullptr;
}

int shp_pad_get(const shape_rec* shape, int n, int32_t rotation, shp_pin_values* pin) {
  // The range check comes before any write, which keeps *pin unchanged on 0 and lets callers use 0
  // as the end of their pin loop.
  if (!shape || n < 0 || n >= shape->pin_count) return 0;
  const shape_pin& p = shape_pins(shape)[n];
  shp_pin_values& v = *pin;
  v.code = p.pad_code;
  v.x = p.x;
  v.y = p.y;
  rotate_point(&v.x, &v.y, rotation);
  v.angle = p.rotation;
  v.mask = p.layers;
  // Works in place on the stored angle and mask, so both must be filled in first.
  pin_rotate_add(&v.angle, &v.mask, rotation);
  return 1;
}

int shp_pad_pos(const shape_rec* shape, int n, int32_t rotation, int32_t* x, int32_t* y) {
  shp_pin_values pin{};
  if (!shp_pad_get(shape, n, rotation, &pin)) return 0;
  *x = pin.x;
  *y = pin.y;
  return 1;
}

int shp_pad_info(const shape_rec* shape, int n, int32_t rotation, int32_t* x, int32_t* y,
                 uint32_t* mask, int* code, int32_t* angle) {
  shp_pin_values pin{};
  if (!shp_pad_get(shape, n, rotation, &pin)) return 0;
  // Each output may be null when the caller has no use for it, unlike in shp_pad_pos, which writes
  // both.
  if (x) *x = pin.x;
  if (y) *y = pin.y;
  if (mask) *mask = pin.mask;
  if (code) *code = pin.code;
  if (angle) *angle = pin.angle;
  return 1;
}

const char* shp_pin_name(const shape_rec* shape, int n) {
  // Null marks an index out of range, whereas shape_pin_name would give "" there.
  if (!shape || n < 0 || n >= shape->pin_count) return nullptr;
  return shape_pin_name(shape, n);
}

int shp_pin_index(const shape_rec* shape, const char* name) {
  if (!shape || !name) return -1;
  // Steps through the packed names, one terminator at a time. With "1", "2", "10" stored, a search
  // for "10" moves p on by 2 twice and returns 2. The match is exact, and the first of equal names
  // wins.
  const char* p = shape->pin_names;
  for (int i = 0; p && i < shape->pin_count; ++i) {
    if (std::strcmp(p, name) == 0) return i;
    p += std::strlen(p) + 1;
  }
  return -1;
}

uint32_t shp_pin_layers(const shape_rec* shape, int n, int32_t rotation) {
  shp_pin_values pin{};
  return shp_pad_get(shape, n, rotation, &pin) ? pin.mask : 0;
}

void shp_pad_centroid(const shape_rec* shape, int32_t rotation, int32_t* x, int32_t* y) {
  // 64-bit sums keep many large coordinates from overflowing. The loop leaves n at the pin count,
  // which is then the divisor: x values 0, 0 and -100 give -33, rounded towards zero.
  int64_t sx = 0, sy = 0;
  int n = 0;
  shp_pin_values pin{};
  for (; shp_pad_get(shape, n, rotation, &pin); ++n) {
    sx += pin.x;
    sy += pin.y;
  }
  *x = n ? static_cast<int32_t>(sx / n) : 0;
  *y = n ? static_cast<int32_t>(sy / n) : 0;
}

void shp_extent_rotated(const shape_rec* shape, int32_t rotation, int32_t* x0, int32_t* y0,
                        int32_t* x1, int32_t* y1) {
  if (!shape) {
    *x0 = *y0 = *x1 = *y1 = 0;
    return;
  }
  // Turning can swap which corner holds the smaller value, so the results are sorted again. For a
  // turn taking (x, y) to (-y, x), corners (0, 0) and (10, 4) become (0, 0) and (-4, 10), giving x
  // from -4 to 0.
  int32_t ax = shape->min_x, ay = shape->min_y, bx = shape->max_x, by = shape->max_y;
  rotate_point(&ax, &ay, rotation);
  rotate_point(&bx, &by, rotation);
  *x0 = std::min(ax, bx);
  *x1 = std::max(ax, bx);
  *y0 = std::min(ay, by);
  *y1 = std::max(ay, by);
}

int shp_fit_test(const shape_rec* shape, int32_t x, int32_t y, int32_t rotation, int show_message) {
  if (!shape) return 0;
  // Pins are tested first, and only they cause a message; a shape that merely leaves the working
  // area is refused silently.
  if (pins_taken(shape, x, y, rotation, [](int32_t, int32_t) {})) {
    if (show_message) show_error_status(ERR_POSITION_TAKEN);
    return 0;
  }
  return within_world(shape, x, y, rotation) ? 1 : 0;
}

int shp_fit_check(const shape_rec* shape, int32_t x, int32_t y, int32_t rotation) {
  return shp_fit_test(shape, x, y, rotation, 1);
}

void shp_conflict_hook_set(shp_conflict_fn fn) { conflict_hook = fn; }

int shp_fit_block(const shape_rec* shape, int32_t x, int32_t y, int32_t rotation) {
  if (!shape) return 0;
  if (pins_taken(shape, x, y, rotation, [](int32_t px, int32_t py) {
        if (conflict_hook) conflict_hook(px, py);
      }))
    return 0;
  return within_world(shape, x, y, rotation) ? 1 : 0;
}

// ---- Outline walk ----

shp_outline_walk shp_outline_begin(const shape_rec* shape, int32_t rotation) {
  // The walk keeps only a pointer, so the shape must outlive it.
  return {shape, rotation, 0, 0};
}

int shp_outline_next_line(shp_outline_walk* walk_at, shp_line* line) {
  shp_outline_walk& walk = *walk_at;
  const shape_rec* s = walk.shape;
  if (!s) return 0;
  const shape_vertex* v = shape_vertices(s);
  // A line runs from vertex i - 1 to vertex i unless i lifts the pen.
  int i = walk.next_vertex == 0 ? 1 : walk.next_vertex;
  while (i < s->vertex_count && (v[i].x & SHAPE_PEN_UP)) ++i;
  // With vertices A, B, C (pen up), D the calls yield A-B, then C-D, then 0. Fewer than two
  // vertices give no line.
  if (i >= s->vertex_count) {
    walk.next_vertex = s->vertex_count;
    return 0;
  }
  shp_line& l = *line;
  // The pen bit is cleared at both ends before turning, or it would shift the point by one unit: a
  // stored x of 101 means 100, pen up.
  l = {v[i - 1].x & ~SHAPE_PEN_UP, v[i - 1].y, v[i].x & ~SHAPE_PEN_UP, v[i].y};
  rotate_point(&l.x1, &l.y1, walk.rotation);
  rotate_point(&l.x2, &l.y2, walk.rotation);
  walk.next_vertex = i + 1;
  return 1;
}

int shp_outline_next_arc(shp_outline_walk* walk_at, shp_arc_values* arc) {
  shp_outline_walk& walk = *walk_at;
  const shape_rec* s = walk.shape;
  // Arcs have their own cursor, so taking lines and arcs in any order does not disturb either
  // sequence.
  if (!s || walk.next_arc >= s->arc_count) return 0;
  const shape_arc& a = shape_arcs(s)[walk.next_arc++];
  shp_arc_values& c = *arc;
  c.cx = a.cx;
  c.cy = a.cy;
  rotate_point(&c.cx, &c.cy, walk.rotation);
  c.start = a.start;
  angle_rotate(&c.start, walk.rotation);
  c.r = a.r;
  // Mirroring reverses the direction of travel: a sweep of 5760 (90 degrees) becomes -5760.
  c.sweep = walk.rotation < 0 ? -a.sweep : a.sweep;
  return 1;
}

void shp_draw_hooks_set(const shp_draw_hooks& hooks) { draw_hooks = hooks; }

void shp_outline_draw(const shape_rec* shape, int32_t x, int32_t y, int32_t rotation, int colour,
                      int rop) {
  if (!shape) return;
  shp_outline_walk walk = shp_outline_begin(shape, rotation);
  shp_line l{};
  while (shp_outline_next_line(&walk, &l)) {
    // The position is added after the turn, since the shape turns about its own origin.
    if (draw_hooks.line) draw_hooks.line(l.x1 + x, l.y1 + y, l.x2 + x, l.y2 + y, colour, rop);
  }
  shp_arc_values a{};
  while (shp_outline_next_arc(&walk, &a)) {
    if (draw_hooks.arc) draw_hooks.arc(a.cx + x, a.cy + y, a.r, a.start, a.sweep, colour, rop);
  }
}

void cmp_outline_draw(const shape_rec* shape, int32_t x, int32_t y, int32_t rotation, int rop) {
  const int bottom = rotation < 0 ? 1 : 0;
  // Without a silk_shown hook nothing is drawn, while a missing silk_colour only means colour 0.
  if (!draw_hooks.silk_shown || !draw_hooks.silk_shown(bottom)) return;
  const int colour = draw_hooks.silk_colour ? draw_hooks.silk_colour(bottom) : 0;
  shp_outline_draw(shape, x, y, rotation, colour, rop);
}

void shp_geom_reset() {
  library_hooks = {};
  conflict_hook = nullptr;
  draw_hooks = {};
}
