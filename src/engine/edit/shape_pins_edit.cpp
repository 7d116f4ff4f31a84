// The shape editor's pad settings, the pad finders, the pitch conversion of
// a row of pads, the text boxes and the object pick of the work area.
#include <cstdlib>
#include <limits>

#include "engine/db/tech.h"
#include "engine/edit/shape_editor.h"
#include "engine/edit/shape_pins.h"
#include "host/font.h"
#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"

int shape_pad_angle = 0;

namespace {

constexpr int kDefaultPadCode = 1;
constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
// Pad code of a free pin slot.
constexpr int kFreeSlot = 255;

int pad_code = kDefaultPadCode;
uint32_t pad_layers = kAllLayers;

// A / b rounded to the nearest integer, halves away from zero (b > 0).
int64_t div_round(int64_t a, int64_t b) {
  const int64_t q = (a < 0 ? -a : a);
  const int64_t r = (q * 2 + b) / (b * 2);
  return a < 0 ? -r : r;
}

}  // namespace

int shape_pad_code_get() { return pad_code; }
// Pins keep their code in 8 bits, and 255 marks a free slot: other codes
// are not taken.
void shape_pad_code_set(int code) {
  if (code >= 0 && code < kFreeSlot) pad_code = code;
}
uint32_t shape_pad_layers_get() { return pad_layers; }
void shape_pad_layers_set(uint32_t mask) { pad_layers = mask; }

void shape_pin_defaults() {
  pad_code = kDefaultPadCode;
  pad_layers = kAllLayers;
  shape_pad_angle = 0;
  // A loaded shape keeps its reference pin (its first stored pin): storing
  // it again without one would sort another pin first and so change which
  // pin is pin 1 of the shape and of every component on it.
  if (shape_work_pad_count == 0) shape_pin1_set(-1);
}

void shape_pins_reset() {
  pad_code = kDefaultPadCode;
  pad_layers = kAllLayers;
  shape_pad_angle = 0;
}

int shape_pin_at(int32_t x, int32_t y) {
  if (!shape_work_pads) return -1;
  for (int i = 0; i < shape_work_pad_count; ++i)
    if (shape_work_pads[i].x == x && shape_work_pads[i].y == y) return i;
  return -1;
}

shape_pin* shape_pin_nearest(int32_t x, int32_t y, int64_t* d2, int* on) {
  if (!shape_work_pads) return nullptr;
  shape_pin* best = nullptr;
  int64_t best_d2 = std::numeric_limits<int64_t>::max();
  for (int i = 0; i < shape_work_pad_count; ++i) {
    shape_pin& p = shape_work_pads[i];
    if (p.pad_code == kFreeSlot) continue;
    const int64_t d = pnt_dist2(x, y, p.x, p.y);
    if (!best || d < best_d2) {
      best = &p;
      best_d2 = d;
    }
  }
  if (best) {
    if (d2) *d2 = best_d2;
    if (on) *on = best_d2 == 0;
  }
  return best;
}

int32_t shape_pitch_units(int64_t pitch, char unit, int32_t resolution) {
  // Beyond any coordinate; keeps the products below within 64 bits.
  constexpr int64_t kLimit = int64_t{1} << 40;
  if (pitch > kLimit) pitch = kLimit;
  if (pitch < -kLimit) pitch = -kLimit;
  const int64_t r = resolution >= 1 ? resolution : 1;
  int64_t v = pitch;
  if (unit == 'I')
    v = div_round(pitch * 12 * r, 10);
  else if (unit == 'M')
    v = div_round(pitch * 120 * r, 254);
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

int shape_rotation_stored(int rotation) {
  int r = rotation % ANGLE_FULL;
  if (r < 0) r += ANGLE_FULL;
  return r;
}

uint32_t shape_pad_layers_for(int code, int rotation) {
  if (drill_has_hole(code)) return pad_layers;
  return rotation < 0 ? 2u : 1u;
}

shape_work_text& shape_text_of(int which) {
  return which == SHAPE_TEXT_NAME ? shape_work_name_text : shape_work_alias_text;
}

const char* shape_text_string(int which) {
  if (which != SHAPE_TEXT_NAME) return "ALIAS";
  return shp_edit_name[0] ? shp_edit_name : shape_work_name;
}

void shape_text_box(int which, const shape_work_text& t, int32_t box[4]) {
  font_text_extent(shape_text_string(which), t.x, t.y, t.width, t.height, 0, t.angle, 4, &box[0],
                   &box[1], &box[2], &box[3]);
}

// ---- The object pick ------------------------------------------------------------------------

namespace {

struct pick_state {
  void* best = nullptr;
  int kind = 0;
  int64_t d2 = 0;
  bool on = false;
};

// The rule of the pick: an object the point lies on beats one it does not;
// among two of the same standing the nearer wins and a tie keeps the earlier.
void offer(pick_state& st, void* object, int kind, int64_t d2, bool on) {
  if (!object) return;
  const bool better = on ? (!st.on || d2 < st.d2) : (!st.on && d2 < st.d2);
  if (!better) return;
  st.best = object;
  st.kind = kind;
  st.d2 = d2;
  st.on = on;
}

int32_t vx(const shape_vertex& v) { return v.x & ~SHAPE_PEN_UP; }
bool pen_up(const shape_vertex& v) { return (v.x & SHAPE_PEN_UP) != 0; }

int64_t seg_dist2(int32_t x, int32_t y, const shape_vertex& a, const shape_vertex& b) {
  gseg s{};
  seg_set(&s, vx(a), a.y, vx(b), b.y);
  return pnt_seg_dist2(x, y, &s);
}

// The outline segment nearest the point, found from the outline point nearest
// by |dx| + |dy|: its segment to the point before it (when it does not start
// a stroke) or to the point after it (when that does not start one), the
// nearer of the two, the one after on a tie. The vertex handed over is the
// segment's end nearer the point (the later one on a tie).
void pick_segment(pick_state& st, int32_t x, int32_t y) {
  const int n = shape_work_point_count;
  if (!shape_work_points || n < 2) return;
  int nearest = -1;
  int64_t best = 0;
  for (int i = 0; i < n; ++i) {
    const shape_vertex& v = shape_work_points[i];
    const int64_t d = std::llabs(int64_t(vx(v)) - x) + std::llabs(int64_t(v.y) - y);
    if (nearest < 0 || d < best) {
      nearest = i;
      best = d;
    }
  }
  const shape_vertex* pts = shape_work_points;
  int other = -1;
  int64_t d2 = 0;
  if (nearest > 0 && !pen_up(pts[nearest])) {
    other = nearest - 1;
    d2 = seg_dist2(x, y, pts[other], pts[nearest]);
  }
  if (nearest + 1 < n && !pen_up(pts[nearest + 1])) {
    const int64_t d = seg_dist2(x, y, pts[nearest], pts[nearest + 1]);
    if (other < 0 || d <= d2) {
      other = nearest + 1;
      d2 = d;
    }
  }
  if (other < 0) return;
  const int64_t da = pnt_dist2(x, y, vx(pts[nearest]), pts[nearest].y);
  const int64_t db = pnt_dist2(x, y, vx(pts[other]), pts[other].y);
  int handed = nearest;
  if (db < da || (db == da && other > nearest)) handed = other;
  offer(st, &shape_work_points[handed], SHAPE_OBJ_VERTEX, d2, d2 == 0);
}

void pick_arc(pick_state& st, int32_t x, int32_t y) {
  if (!shape_work_arcs || shape_work_arc_count <= 0) return;
  garc* g = arc_new(0, 0, 0, 0, 0);
  shape_arc* best = nullptr;
  int64_t best_d2 = 0;
  for (int i = 0; i < shape_work_arc_count; ++i) {
    shape_arc& a = shape_work_arcs[i];
    arc_set(g, a.cx, a.cy, a.r, a.start, a.sweep);
    const int64_t d = pnt_arc_dist2(x, y, g);
    if (!best || d < best_d2) {
      best = &a;
      best_d2 = d;
    }
  }
  arc_free(g);
  offer(st, best, SHAPE_OBJ_ARC, best_d2, best_d2 == 0);
}

void pick_text(pick_state& st, int which, int32_t x, int32_t y) {
  shape_work_text& t = shape_text_of(which);
  int32_t b[4];
  shape_text_box(which, t, b);
  gbox box{};
  box_set(&box, b[0], b[1], b[2], b[3]);
  const int64_t d = pnt_box_dist2(x, y, &box);
  const bool inside = x >= box.x1 && x <= box.x2 && y >= box.y1 && y <= box.y2;
  offer(st, &t, which == SHAPE_TEXT_NAME ? SHAPE_OBJ_NAME : SHAPE_OBJ_ALIAS, d, inside);
}

}  // namespace

void* shape_obj_at(int32_t x, int32_t y, int mask, int* kind) {
  pick_state st;
  st.d2 = 0x7FFFFFFF;
  if (mask & SHAPE_OBJ_PAD) {
    int64_t d2 = 0;
    int on = 0;
    if (shape_pin* p = shape_pin_nearest(x, y, &d2, &on)) offer(st, p, SHAPE_OBJ_PAD, d2, on != 0);
  }
  if (mask & SHAPE_OBJ_VERTEX) pick_segment(st, x, y);
  if (mask & SHAPE_OBJ_ARC) pick_arc(st, x, y);
  if (shape_work_pads) {  // the texts exist with the work area
    if (mask & SHAPE_OBJ_NAME) pick_text(st, SHAPE_TEXT_NAME, x, y);
    if (mask & SHAPE_OBJ_ALIAS) pick_text(st, SHAPE_TEXT_ALIAS, x, y);
  }
  if (kind) *kind = st.best ? st.kind : 0;
  return st.best;
}
