/*
 * Turns the table entry of a pad's code into board geometry: axis ends, corner points, boxes,
 * radii and polygons around the pad's position, turned by its rotation. Most shape functions first
 * take a layer group's half extents from extents_of, which enlarges them to the drill hole, and
 * then send offsets from the centre through place. The pad_shape_* functions work on the bare
 * entry without the hole. pad_rect answers through two stores, one by record that pad_rect_keep
 * switches and empties, and one by the measures that went into the box. The picking functions at
 * the end run a pad sweep for the nearest centre and then test the point against these shapes.
 */
#include "engine/db/padgeom.h"

#include <algorithm>
#include <cstdlib>

#include "engine/db/design.h"
#include "engine/db/kept_table.h"
#include "engine/db/layers.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"

namespace {

// Offsets of a pad from its centre are kept within this bound so that a
// broken technology entry cannot overflow the turn and the move.
constexpr int64_t OFFSET_LIMIT = 1 << 28;

// With both offsets within 2^28, a turned offset is at most about 1.42 times that in either
// direction, which still fits 32 bits.
int32_t c32(int64_t v) { return static_cast<int32_t>(std::clamp(v, -OFFSET_LIMIT, OFFSET_LIMIT)); }

// Adds in 64 bits and stops at the ends of the 32-bit range, so a pad near the edge of the
// coordinates does not wrap to the other side.
int32_t add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(static_cast<int64_t>(a) + b, INT32_MIN, INT32_MAX));
}

// The shape of a pad code 0..255 (the maxima entry is no pad's).
const pad_shape& entry(int group, int code) {
  return code < PAD_CODES ? pad_shape_get(group, code) : PAD_SHAPE_NONE;
}

// Turns (dx, dy) and moves it to the centre.
void place(int32_t cx, int32_t cy, int32_t rot, int64_t dx, int64_t dy, int32_t* x, int32_t* y) {
  // The limit comes before the turn because rotate_point works in place on 32-bit values.
  int32_t px = c32(dx), py = c32(dy);
  rotate_point(&px, &py, rot);
  *x = add32(cx, px);
  *y = add32(cy, py);
}

// Lets callers pass null for a result they do not want, as pad_find_near does for the clearance.
void set(int32_t* out, int32_t v) {
  if (out) *out = v;
}

// The hole-enlarged half extents of a code on a group, with its raw entry.
struct extents {
  // Distances from the centre, counted positive on both sides: x1 to the left, x2 to the right, h
  // both up and down. x1 and x2 may differ, so the centre need not be the middle of the pad.
  int64_t x1, x2, h;  // X1', X2', H'
  int64_t raw_x1, raw_x2, raw_h;
  int64_t d;       // hole radius
  int64_t corner;  // limited to 0..min(X1', X2', H')
  int64_t clear;
};

// Half the height is rounded up, so Y = 25 gives 13. Each extent is then raised to the hole
// radius: raw 10, 30 and 13 with a radius of 15 become 15, 30 and 15.
extents extents_of(int group, int code) {
  const pad_shape& s = entry(group, code);
  extents e{};
  e.d = pad_hole_radius(code);
  e.raw_x1 = s.x1;
  e.raw_x2 = s.x2;
  e.raw_h = (static_cast<int64_t>(s.y) + 1) >> 1;
  e.x1 = std::max(e.raw_x1, e.d);
  e.x2 = std::max(e.raw_x2, e.d);
  e.h = std::max(e.raw_h, e.d);
  // The inner maximum keeps the upper bound from falling below 0, since std::clamp needs its low
  // bound not above its high one.
  e.corner = std::clamp<int64_t>(s.corner, 0, std::max<int64_t>(0, std::min({e.x1, e.x2, e.h})));
  e.clear = s.clearance;
  return e;
}

// True for 0 and for negative multiples too. For these turns a box stays parallel to the axes, so
// callers can do without a polygon.
bool quarter_turns(int32_t rot) { return rot % ANGLE_90 == 0; }

}  // namespace

// Any layer other than top and bottom, 0 included, gives the inner group.
int pad_layer_group(int layer) {
  if (layer == LAYER_TOP) return PAD_GROUP_TOP;
  if (layer == LAYER_BOTTOM) return PAD_GROUP_BOTTOM;
  return PAD_GROUP_INNER;
}

// The result is 0 for a code without a hole, which leaves the maxima in extents_of at the table's
// own values. The range test comes first so that the drill table is not asked about a code beyond
// it.
int32_t pad_hole_radius(int code) {
  if (code >= PAD_CODES || !drill_has_hole(code)) return 0;
  return c32(static_cast<int64_t>(drill_radius(code)) + drill_tolerance);
}

// Round means that both half widths, half the height and the corner radius each lie within 2 units
// of their rounded mean. With 30, 30, 30 and 30 the mean is 30 and the answer 1; with a corner of
// 20 it is (110 + 2) >> 2 = 28, the corner is 8 off, and the answer is 0. The radius is set in
// both cases.
int pad_shape_round(int group, int code, int32_t* radius) {
  const pad_shape& s = entry(group, code);
  const int64_t half_y = static_cast<int64_t>(s.y) >> 1;
  const int64_t m =
      (static_cast<int64_t>(s.x1) + s.x2 + half_y + static_cast<int64_t>(s.corner) + 2) >> 2;
  set(radius, c32(m));
  return (std::llabs(half_y - m) <= 2 && std::llabs(s.x1 - m) <= 2 && std::llabs(s.x2 - m) <= 2 &&
          std::llabs(s.corner - m) <= 2)
             ? 1
             : 0;
}

// Shifts 1 to 4 give the four diagonal directions, any other value gives no offset. Returns 0 only
// when a shift other than 0 is asked for a code that is not round in every group; the offsets are
// then 0.
int via_shift_offset(int shift, int32_t* dx, int32_t* dy, int code) {
  set(dx, 0);
  set(dy, 0);
  bool round = true;
  int64_t smallest = 0;
  for (int g = 0; g < PAD_GROUPS; ++g) {
    int32_t r = 0;
    if (!pad_shape_round(g, code, &r)) round = false;
    // The first group sets the minimum; starting from the initial 0 would hold it at 0 for good.
    smallest = g == 0 ? r : std::min<int64_t>(smallest, r);
  }
  if (!round) return shift == 0 ? 1 : 0;
  // 0.7 of the radius in both x and y is a diagonal move of just under one radius: 10 gives 7 and
  // 7, about 9.9 away. From a radius of 20 on, the step stays at 14.
  const int32_t step = static_cast<int32_t>(std::min<int64_t>(smallest * 700 / 1000, 14));
  switch (shift) {
    case 1:
      set(dx, step);
      set(dy, step);
      break;
    case 2:
      set(dx, step);
      set(dy, -step);
      break;
    case 3:
      set(dx, -step);
      set(dy, -step);
      break;
    case 4:
      set(dx, -step);
      set(dy, step);
      break;
    default:
      break;
  }
  return 1;
}

// Gives two opposite corners as they come out of the turn, not sorted. With x1 = 10, x2 = 20 and Y
// = 10, a half turn about (0, 0) yields (10, 5) and (-20, -5), so a caller that needs a box must
// order them.
void pad_shape_rect(int32_t x, int32_t y, int32_t rot, int code, int group, int32_t* x1,
                    int32_t* y1, int32_t* x2, int32_t* y2) {
  const pad_shape& s = entry(group, code);
  const int64_t h = (static_cast<int64_t>(s.y) + 1) >> 1;
  int32_t ax, ay, bx, by;
  place(x, y, rot, -static_cast<int64_t>(s.x1), -h, &ax, &ay);
  place(x, y, rot, s.x2, h, &bx, &by);
  set(x1, ax);
  set(y1, ay);
  set(x2, bx);
  set(y2, by);
}

// The ends of the pad's centre line, from its left edge to its right edge before the turn.
void pad_shape_axis(int32_t x, int32_t y, int32_t rot, int code, int group, int32_t* x1,
                    int32_t* y1, int32_t* x2, int32_t* y2) {
  const pad_shape& s = entry(group, code);
  int32_t ax, ay, bx, by;
  place(x, y, rot, -static_cast<int64_t>(s.x1), 0, &ax, &ay);
  place(x, y, rot, s.x2, 0, &bx, &by);
  set(x1, ax);
  set(y1, ay);
  set(x2, bx);
  set(y2, by);
}

// As pad_shape_axis, with each end moved outwards by the clearance before the turn, so the line
// grows by twice the clearance.
void pad_shape_axis_clear(int32_t x, int32_t y, int32_t rot, int code, int group, int32_t* x1,
                          int32_t* y1, int32_t* x2, int32_t* y2) {
  const pad_shape& s = entry(group, code);
  int32_t ax, ay, bx, by;
  place(x, y, rot, -(static_cast<int64_t>(s.x1) + s.clearance), 0, &ax, &ay);
  place(x, y, rot, static_cast<int64_t>(s.x2) + s.clearance, 0, &bx, &by);
  set(x1, ax);
  set(y1, ay);
  set(x2, bx);
  set(y2, by);
}

namespace {

// pad_rect's answers while they are kept (pad_rect_keep): by record,
// position and layer group.
struct rect_key {
  // Code, rotation and table values are not part of the key. A kept answer therefore holds only
  // while these stay as they are for the record; after a change pad_rect_keep has to empty the
  // store.
  const pad_rec* rec;
  int32_t x, y;
  int group;
  bool operator==(const rect_key&) const = default;
};
struct rect_hash {
  size_t operator()(const rect_key& k) const {
    // The coordinates pass through uint32_t so that a negative y does not spread its sign bits
    // over the half that holds x.
    return static_cast<size_t>(
        reinterpret_cast<uintptr_t>(k.rec) * 0x9E3779B97F4A7C15ull ^
        (uint64_t{static_cast<uint32_t>(k.x)} << 32 | static_cast<uint32_t>(k.y)) *
            0xC2B2AE3D27D4EB4Full ^
        static_cast<uint64_t>(k.group));
  }
};
struct rect_value {
  int32_t x1, y1, x2, y2, corner, clearance;
};
bool keep_rects = false;
kept_table<rect_key, rect_value, rect_hash> kept_rects;

void pad_rect_made(const pad_handle* pad, int layer, int32_t* x1, int32_t* y1, int32_t* x2,
                   int32_t* y2, int32_t* corner, int32_t* clearance);

}  // namespace

// Empties the store whether it is turned on or off, so calling it with 1 again also starts afresh.
void pad_rect_keep(int on) {
  keep_rects = on != 0;
  kept_rects.clear();
}

void pad_rect(const pad_handle* pad, int layer, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2,
              int32_t* corner, int32_t* clearance) {
  if (!keep_rects) {
    pad_rect_made(pad, layer, x1, y1, x2, y2, corner, clearance);
    return;
  }
  const rect_key key{pad->pad, pad->x, pad->y, pad_layer_group(layer)};
  const rect_value* kept = kept_rects.find(key);
  if (!kept) {
    // All six values are made, even those this caller passes null for, because a later call with
    // the same key may want them.
    rect_value v{};
    pad_rect_made(pad, layer, &v.x1, &v.y1, &v.x2, &v.y2, &v.corner, &v.clearance);
    kept = &kept_rects.insert(key, v);
  }
  const rect_value& v = *kept;
  set(x1, v.x1);
  set(y1, v.y1);
  set(x2, v.x2);
  set(y2, v.y2);
  set(corner, v.corner);
  set(clearance, v.clearance);
}

namespace {

// The turned rectangles of pad_rect_made, remembered by what they are made
// of (the position, the rotation and the code's extents, so that a change of
// the tables makes them again): the clearance checks and the router's
// searches measure the same pads over and over, and a pad turned by other
// than a half turn takes four rotations.
struct turned_key {
  int32_t x, y, rot;
  int64_t lx, hx, ly, hy;
  bool operator==(const turned_key&) const = default;
};
// Each slot holds one rectangle; another pad that falls on the same slot overwrites it, so the
// table never grows.
struct turned_memo {
  bool used = false;
  turned_key key{};
  int32_t box[4] = {};
};
constexpr size_t kTurnedMemos = 4096;
turned_memo turned_memos[kTurnedMemos];

// Gives the box around the turned inner rectangle, which is the pad moved in by its corner radius.
// Extents 30, 30 and 20 with corner 5 give, without a turn, a box from (-25, -15) to (25, 15)
// around the centre and a corner of 5 to grow it by.
void pad_rect_made(const pad_handle* pad, int layer, int32_t* x1, int32_t* y1, int32_t* x2,
                   int32_t* y2, int32_t* corner, int32_t* clearance) {
  const pad_rec* rec = pad->pad;
  const extents e = extents_of(pad_layer_group(layer), rec->code);
  // The hole reaches beyond the pad on every side, so the shape is a circle: a point box whose
  // clearance carries the radius. A clearance of 8 and a hole radius of 15 give 23.
  if (e.raw_x1 < e.d && e.raw_x2 < e.d && e.raw_h < e.d) {
    set(x1, pad->x);
    set(y1, pad->y);
    set(x2, pad->x);
    set(y2, pad->y);
    set(corner, 0);
    set(clearance, c32(e.clear + e.d));
    return;
  }
  // All four corners of the inner rectangle: turned by other than quarter
  // turns, two opposite corners alone would give a box that leaves out the
  // other two (a square turned by 45 degrees would shrink to a line).
  const int64_t lx = e.corner - e.x1, hx = e.x2 - e.corner;
  const int64_t ly = e.corner - e.h, hy = e.h - e.corner;
  // The layer group need not be in the key, since it acts on the box only through the four
  // extents. Corner and clearance are not remembered either; they come from the current tables on
  // each call.
  const turned_key key{pad->x, pad->y, rec->rot, lx, hx, ly, hy};
  uint64_t k =
      (static_cast<uint64_t>(static_cast<uint32_t>(pad->x)) << 32 | static_cast<uint32_t>(pad->y)) *
      0x9E3779B97F4A7C15ull;
  // The hash only picks the slot. Whether the stored box fits is decided by comparing the whole
  // key.
  k ^= (static_cast<uint64_t>(static_cast<uint32_t>(rec->rot)) << 8 | rec->code) *
       0xBF58476D1CE4E5B9ull;
  turned_memo& memo = turned_memos[(k ^ (k >> 31)) % kTurnedMemos];
  int32_t bx1 = INT32_MAX, by1 = INT32_MAX, bx2 = INT32_MIN, by2 = INT32_MIN;
  if (memo.used && memo.key == key) {
    bx1 = memo.box[0], by1 = memo.box[1], bx2 = memo.box[2], by2 = memo.box[3];
  } else {
    const int64_t cx[4] = {lx, hx, hx, lx}, cy[4] = {ly, ly, hy, hy};
    for (int i = 0; i < 4; ++i) {
      int32_t px, py;
      place(pad->x, pad->y, rec->rot, cx[i], cy[i], &px, &py);
      bx1 = std::min(bx1, px);
      by1 = std::min(by1, py);
      bx2 = std::max(bx2, px);
      by2 = std::max(by2, py);
    }
    memo.used = true;
    memo.key = key;
    memo.box[0] = bx1, memo.box[1] = by1, memo.box[2] = bx2, memo.box[3] = by2;
  }
  set(x1, bx1);
  set(y1, by1);
  set(x2, bx2);
  set(y2, by2);
  set(corner, c32(e.corner));
  set(clearance, c32(e.clear));
}

}  // namespace

// Null means that no polygon is needed: the pad is turned by quarter turns only, or it is the
// circle of its hole. The corner is then 0, and the clearance does not include the hole radius as
// it does in pad_rect. Otherwise the caller owns the polygon, which grown by the returned corner
// gives the rounded pad.
gpoly* pad_inner_outline(const pad_handle* pad, int layer, int32_t* corner, int32_t* clearance) {
  const pad_rec* rec = pad->pad;
  const extents e = extents_of(pad_layer_group(layer), rec->code);
  set(corner, 0);
  set(clearance, c32(e.clear));
  if (quarter_turns(rec->rot)) return nullptr;
  if (e.raw_x1 < e.d && e.raw_x2 < e.d && e.raw_h < e.d) return nullptr;  // the hole: a circle
  // The rectangle moved in by the corner radius, kept at least a unit from
  // the centre line on every side so that it stays a polygon with an inside
  // (an oblong pad keeps a 2-unit-wide core and 1 unit less of rounding).
  const int64_t r = std::max<int64_t>(0, std::min({e.corner, e.x1 - 1, e.x2 - 1, e.h - 1}));
  gpnt* list = nullptr;
  const int64_t lx = r - e.x1, hx = e.x2 - r, ly = r - e.h, hy = e.h - r;
  const int64_t cx[4] = {lx, hx, hx, lx}, cy[4] = {ly, ly, hy, hy};
  for (int i = 0; i < 4; ++i) {
    int32_t px, py;
    place(pad->x, pad->y, rec->rot, cx[i], cy[i], &px, &py);
    pnt_append(&list, px, py);
  }
  gpoly* poly = poly_new(list);
  pnt_free_list(&list);
  set(corner, c32(r));
  return poly;
}

// The corners are offsets from the centre before any turn, in the order lower left, lower right,
// upper right, upper left. With clearance they move outwards, while the corner radius returned
// stays that of the pad itself.
void pad_corners(const pad_handle* pad, int group, int with_clearance, int32_t xs[4], int32_t ys[4],
                 int32_t* corner, int32_t* clearance) {
  const extents e = extents_of(group, pad->pad->code);
  const int64_t c = with_clearance ? e.clear : 0;
  const int32_t left = c32(-(e.x1 + c)), right = c32(e.x2 + c);
  const int32_t bottom = c32(-(e.h + c)), top = c32(e.h + c);
  xs[0] = left;
  ys[0] = bottom;
  xs[1] = right;
  ys[1] = bottom;
  xs[2] = right;
  ys[2] = top;
  xs[3] = left;
  ys[3] = top;
  set(corner, c32(e.corner));
  set(clearance, c32(c));
}

void pad_extent(const pad_handle* pad, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2,
                int32_t* corner, int32_t* clearance) {
  const pad_rec* rec = pad->pad;
  // Starting at the centre keeps the pad's position inside the box even where the shape lies to
  // one side of it.
  int32_t bx1 = pad->x, by1 = pad->y, bx2 = pad->x, by2 = pad->y;
  int32_t r_out = 0, c_out = 0;
  // On a two-layer board the loop starts past the inner group, which relies on that group being
  // numbered before the top and bottom ones.
  const int first = layer_count() == 2 ? PAD_GROUP_TOP : PAD_GROUP_INNER;
  for (int g = first; g < PAD_GROUPS; ++g) {
    int32_t xs[4], ys[4], r = 0, c = 0;
    pad_corners(pad, g, 0, xs, ys, &r, &c);
    // pad_corners was asked for corners without clearance and so returned 0 here; the real value
    // has to come from the entry.
    c = entry(g, rec->code).clearance;
    // Each group's corners move in by its own corner radius: moved by a
    // larger radius of another group, the sharper corners of this group
    // would stick out of the box grown by that radius.
    const int32_t inset = quarter_turns(rec->rot) ? 0 : r;
    r_out = std::max(r_out, inset);
    c_out = std::max(c_out, c);
    for (int i = 0; i < 4; ++i) {
      // Moves each corner towards the centre whichever side it is on: with an inset of 5, -30
      // becomes -25 and 30 becomes 25. An extent of 0 also has a corner of 0, so its sign does not
      // matter.
      const int64_t ix = xs[i] + (xs[i] < 0 ? inset : -inset);
      const int64_t iy = ys[i] + (ys[i] < 0 ? inset : -inset);
      int32_t px, py;
      place(pad->x, pad->y, rec->rot, ix, iy, &px, &py);
      bx1 = std::min(bx1, px);
      by1 = std::min(by1, py);
      bx2 = std::max(bx2, px);
      by2 = std::max(by2, py);
    }
  }
  set(x1, bx1);
  set(y1, by1);
  set(x2, bx2);
  set(y2, by2);
  set(corner, r_out);
  set(clearance, c_out);
}

gbox* pad_box(const pad_handle* pad, gbox* box, int layer, int32_t* corner, int32_t* clearance,
              int oversize) {
  int32_t x1, y1, x2, y2;
  pad_rect(pad, layer, &x1, &y1, &x2, &y2, corner, clearance);
  const int group = pad_layer_group(layer);
  // The box grows only for a pad with copper on this very layer; the through flag is 0, so a drill
  // hole alone does not count. The growth is along y for direction 'V' and along x otherwise, and
  // corner and clearance stay as they were.
  if (oversize && wave_oversize[group] != 0 && pad_on_layer(pad->pad, layer, 0)) {
    const int32_t o = wave_oversize[group];
    if (wave_direction == 'V') {
      y1 = add32(y1, -o);
      y2 = add32(y2, o);
    } else {
      x1 = add32(x1, -o);
      x2 = add32(x2, o);
    }
  }
  box_set(box, x1, y1, x2, y2);
  return box;
}

// The box is newly allocated and belongs to the caller.
gbox* pad_box_new(const pad_handle* pad, int layer, int32_t* corner, int32_t* clearance,
                  int oversize) {
  gbox* box = box_new(0, 0, 0, 0);
  return pad_box(pad, box, layer, corner, clearance, oversize);
}

// Draws the hole-enlarged pad with square corners; the corner radius plays no part. The caller
// owns the polygon.
gpoly* pad_outline_group(const pad_handle* pad, int group, int32_t margin, int32_t min_clearance,
                         int slots, int with_clearance) {
  const pad_rec* rec = pad->pad;
  const extents e = extents_of(group, rec->code);
  // The minimum counts even when the pad's own clearance is not asked for: margin 5 and minimum 10
  // give 15 with a pad clearance of 8, and also without it.
  const int64_t m =
      static_cast<int64_t>(margin) + std::max<int64_t>(with_clearance ? e.clear : 0, min_clearance);
  const int64_t xmin = -(e.x1 + m), xmax = e.x2 + m, ymin = -(e.h + m), ymax = e.h + m;
  int64_t pts[20][2];
  int n = 0;
  auto add = [&](int64_t px, int64_t py) {
    pts[n][0] = px;
    pts[n][1] = py;
    ++n;
  };
  if (!slots) {
    add(xmin, ymin);
    add(xmax, ymin);
    add(xmax, ymax);
    add(xmin, ymax);
  } else {
    // Each side gets a notch 2 units wide at its middle, deep enough to cross the margin and half
    // of h. Extents 30, 30 and 20 with m = 10 give c = 20: the bottom notch runs from y = -30 to
    // -10 and the right one from x = 40 to 20. The points must stay in this order round the pad,
    // or the outline would cross itself.
    const int64_t c = ((e.h + 1) >> 1) + m;
    const int64_t xmid = (xmin + xmax + 1) >> 1, ymid = (ymin + ymax + 1) >> 1;
    add(xmin, ymin);
    add(xmid - 1, ymin);
    add(xmid - 1, ymin + c);
    add(xmid + 1, ymin + c);
    add(xmid + 1, ymin);
    add(xmax, ymin);
    add(xmax, ymid - 1);
    add(xmax - c, ymid - 1);
    add(xmax - c, ymid + 1);
    add(xmax, ymid + 1);
    add(xmax, ymax);
    add(xmid + 1, ymax);
    add(xmid + 1, ymax - c);
    add(xmid - 1, ymax - c);
    add(xmid - 1, ymax);
    add(xmin, ymax);
    add(xmin, ymid + 1);
    add(xmin + c, ymid + 1);
    add(xmin + c, ymid - 1);
    add(xmin, ymid - 1);
  }
  gpnt* list = nullptr;
  for (int i = 0; i < n; ++i) {
    int32_t px, py;
    place(pad->x, pad->y, rec->rot, pts[i][0], pts[i][1], &px, &py);
    pnt_append(&list, px, py);
  }
  gpoly* poly = poly_new(list);
  pnt_free_list(&list);
  return poly;
}

gpoly* pad_outline(const pad_handle* pad, int layer, int32_t margin, int32_t min_clearance,
                   int slots, int with_clearance) {
  return pad_outline_group(pad, pad_layer_group(layer), margin, min_clearance, slots,
                           with_clearance);
}

// ---- Picking -------------------------------------------------------------------------

namespace {

struct nearest_state {
  int32_t x = 0, y = 0;
  int64_t limit = 0;
  int64_t best = 0;
  pad_handle* result = nullptr;
};

// Keeps the nearest centre so far. The strict comparison lets the pad visited first win a tie. The
// sweep's handle lives only for the call, so it is copied into one that is allocated at the first
// hit and reused afterwards. A distance of 0 cannot be beaten and stops the sweep.
int nearest_visit(pad_handle* h, void* context) {
  nearest_state& nst = *static_cast<nearest_state*>(context);
  const int64_t d = pnt_dist2(nst.x, nst.y, h->x, h->y);
  if (d <= nst.limit && d < nst.best) {
    nst.best = d;
    if (!nst.result) nst.result = pad_handle_new();
    pad_handle_copy(nst.result, h);
    if (d == 0) return 1;
  }
  return 0;
}

// Tests against the box grown by the corner radius with round corners. For a box (0, 0)-(10, 10)
// and corner 5, the point (13, 14) is 3 and 4 away, 25 squared, and just counts. The plain test
// first saves allocating a box for points inside.
bool within_box(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                int32_t corner) {
  if (x >= x1 && x <= x2 && y >= y1 && y <= y2) return true;
  gbox* box = box_new(x1, y1, x2, y2);
  const int64_t d = pnt_box_dist2(x, y, box);
  box_free(box);
  return d <= static_cast<int64_t>(corner) * corner;
}

bool within_outline(const pad_handle* h, int group, int32_t x, int32_t y) {
  gpoly* poly = pad_outline_group(h, group, 0, 0, 0, 0);
  const bool in = pnt_in_poly(x, y, poly) != 0;
  poly_free(poly);
  return in;
}

}  // namespace

// Returns a handle the caller must free, or null when no centre is in range.
pad_handle* pad_nearest(int32_t x, int32_t y, int32_t radius, int layer) {
  nearest_state nst;
  nst.x = x;
  nst.y = y;
  nst.limit = static_cast<int64_t>(radius) * radius;
  // Has to be set before the sweep: with the initial 0 no distance could be smaller and nothing
  // would be found.
  nst.best = INT64_MAX;
  // The sweep's window is a square, and the limit in nearest_visit cuts it to a circle: with
  // radius 10, a pad at (8, 8) from the point is visited but dropped, as 128 is above 100.
  pad_sweep(x, y, x, y, 1, std::max(radius, 0), layer, nearest_visit, &nst);
  return nst.result;
}

// Only the pad with the nearest centre is tested; when the point misses it, the handle is freed
// and the answer is null, without trying a pad farther away. A handle that is returned belongs to
// the caller.
pad_handle* pad_find_near(int32_t x, int32_t y, int32_t radius, int layer) {
  pad_handle* h = pad_nearest(x, y, radius, layer);
  if (!h) return nullptr;
  bool on = false;
  // After quarter turns a box with its corner radius describes the pad, so the cheaper test will
  // do. At other angles the box would take in area beside the pad, hence the outline.
  if (quarter_turns(h->pad->rot)) {
    int32_t x1, y1, x2, y2, corner = 0;
    if (layer != 0)
      pad_rect(h, layer, &x1, &y1, &x2, &y2, &corner, nullptr);
    else
      pad_extent(h, &x1, &y1, &x2, &y2, &corner, nullptr);
    on = within_box(x, y, x1, y1, x2, y2, corner);
  } else if (layer != 0) {
    on = within_outline(h, pad_layer_group(layer), x, y);
  } else {
    for (int g = PAD_GROUP_INNER; g < PAD_GROUPS && !on; ++g) on = within_outline(h, g, x, y);
  }
  if (on) return h;
  pad_handle_free(h);
  return nullptr;
}
