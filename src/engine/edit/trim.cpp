// Trimming traces back to their contacts.
//
// A contact's position on the trimmed object: a pad or via by its centre
// (a shifted via by its grid point), a trace by the contact point the
// contact list reports, each projected onto the object (straight kinds along
// their line, an any-angle segment to its nearest point, an arc to the
// direction angle of its nearest point). The object is taken out of the
// store while its contacts are collected, so that it does not meet itself,
// and put back before anything is cut.
#include "engine/edit/trim.h"

#include <algorithm>
#include <cstdlib>

#include "engine/db/contacts.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/sizes.h"
#include "engine/db/trc.h"
#include "engine/db/trc_rel.h"
#include "engine/edit/edit_record.h"
#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/graph/trig.h"

namespace {

constexpr int32_t ANGLE_FULL = 23040;

trim_cut_along_fn cut_along = nullptr;

int kind_of(const trc_handle* h) { return h->kind & static_cast<uint8_t>(~TRC_UNSTORED); }

// Floor of v / 2 (an arithmetic shift).
int64_t half_floor(int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

// The working values of one trim: the object's geometry and the window.
struct trim_work {
  int kind = 0;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // end points (trc_seg_ends)
  bool by_y = false;                       // positions compare y
  garc* arc = nullptr;                     // arcs: the object's arc
  // The window: two points (straight and any-angle) or two angles (arcs in
  // a1, a2).
  int32_t wx1 = 0, wy1 = 0, wx2 = 0, wy2 = 0;
  int32_t a1 = 0, a2 = 0;
};

int64_t pos_of(const trim_work& t, int32_t x, int32_t y) { return t.by_y ? y : x; }

bool load(trim_work& t, const trc_handle* h) {
  t.kind = kind_of(h);
  if (t.kind == TRC_ARC) {
    t.arc = trc_arc_copy(h);
    if (!t.arc) return false;
    t.a1 = t.arc->start;
    t.a2 = t.arc->end;
    arc_end_pnts(t.arc, &t.x1, &t.y1, &t.x2, &t.y2);
    return true;
  }
  if (t.kind > TRC_VEC || !trc_seg_ends(h, &t.x1, &t.y1, &t.x2, &t.y2)) return false;
  t.by_y = t.kind == TRC_VER || (t.kind == TRC_VEC && t.x1 == t.x2);
  t.wx1 = t.x1, t.wy1 = t.y1, t.wx2 = t.x2, t.wy2 = t.y2;
  return true;
}

void unload(trim_work& t) {
  if (t.arc) arc_free(t.arc);
  t.arc = nullptr;
}

// An angle of the arc's circle taken into the arc's span where a whole turn
// either way brings it there; otherwise the nearer end.
int32_t arc_angle_in(const garc* arc, int64_t a) {
  for (int64_t c : {a, a - ANGLE_FULL, a + ANGLE_FULL, a - 2 * ANGLE_FULL})
    if (c >= arc->start && c <= arc->end) return static_cast<int32_t>(c);
  // Outside the span: the nearer end by angle.
  auto gap = [](int64_t from, int64_t to) {
    int64_t d = (to - from) % ANGLE_FULL;
    if (d < 0) d += ANGLE_FULL;
    return std::min(d, ANGLE_FULL - d);
  };
  return gap(a, arc->start) <= gap(a, arc->end) ? arc->start : arc->end;
}

// The angle on the arc of the point of the arc nearest to (x, y).
int32_t arc_angle_of(const garc* arc, int32_t x, int32_t y) {
  arc_nearest_pnt(&x, &y, arc);
  int32_t angle = 0;
  pnt_dist_angle(arc->cx, arc->cy, x, y, nullptr, &angle);
  return arc_angle_in(arc, angle);
}

// The point (x, y) projected onto a straight object's line.
void project(const trim_work& t, int32_t* x, int32_t* y) {
  switch (t.kind) {
    case TRC_HOR:
      *y = t.y1;
      break;
    case TRC_VER:
      *x = t.x1;
      break;
    case TRC_D45: {
      const int64_t d = int64_t{t.x1} - t.y1;
      const int64_t px = half_floor(d + *x + *y);
      *x = static_cast<int32_t>(px);
      *y = static_cast<int32_t>(px - d);
      break;
    }
    case TRC_D135: {
      const int64_t s = int64_t{t.x1} + t.y1;
      const int64_t px = half_floor(s + *x - *y);
      *x = static_cast<int32_t>(px);
      *y = static_cast<int32_t>(s - px);
      break;
    }
    default: {
      gseg* s = seg_new(t.x1, t.y1, t.x2, t.y2);
      seg_nearest_pnt(x, y, s);
      seg_free(s);
      break;
    }
  }
}

// A pad's contact point (its grid point) from an entry of trc_pad_contacts.
void pad_point(const contact_rec* c, int kind, int32_t* x, int32_t* y) {
  pad_contact_centre(c, kind, x, y);
  const pad_rec* rec = c->pad ? c->pad->pad : nullptr;
  if (rec && !rec->cmp && (rec->flags & PAD_SHIFT_MASK) != 0) {
    int32_t dx = 0, dy = 0;
    via_shift_offset(rec->flags & PAD_SHIFT_MASK, &dx, &dy, rec->code);
    *x -= dx;
    *y -= dy;
  }
}

// The window as a temporary object (the arc itself for arcs).
trc_handle* window_piece(const trim_work& t, const trc_handle* h) {
  if (t.kind == TRC_ARC) return trc_dup(h);
  trc_handle* w = trc_make_seg(t.wx1, t.wy1, t.wx2, t.wy2, static_cast<int>(h->layer), h->rec->net,
                               h->rec->code, TRC_VARIABLE);
  return w;
}

// A window position with its point, for moving one bound of the window.
void set_w1(trim_work& t, int32_t x, int32_t y) { t.wx1 = x, t.wy1 = y; }
void set_w2(trim_work& t, int32_t x, int32_t y) { t.wx2 = x, t.wy2 = y; }

bool window_empty(const trim_work& t) {
  if (t.kind == TRC_ARC) return t.a2 <= t.a1;
  return pos_of(t, t.wx2, t.wy2) <= pos_of(t, t.wx1, t.wy1);
}

// Takes the object out, or 0.
bool take_out(trc_handle* h) { return trc_remove(h) == 1; }

// Puts the object back: true. A place taken meanwhile cannot happen
// (nothing is stored while it is out); should it happen all the same, the
// object is stored anew rather than lost, and the answer is false (the
// handle then points at nothing).
bool put_back(trc_handle* h) {
  if (trc_reinsert(h)) return true;
  trc_handle* copy = trc_dup(h);
  trc_record_free(h);
  if (!copy) return false;
  if (kind_of(copy) == TRC_ARC) {
    trc_store_arc(static_cast<trc_arc*>(copy->rec)->arc, static_cast<int>(copy->layer),
                  copy->rec->net, copy->rec->code, copy->rec->flags);
  } else {
    int32_t x1, y1, x2, y2;
    trc_seg_ends(copy, &x1, &y1, &x2, &y2);
    trc_insert_seg(x1, y1, x2, y2, static_cast<int>(copy->layer), copy->rec->net, copy->rec->code,
                   copy->rec->flags);
  }
  trc_free_seg(copy);
  return false;
}

// The cut of the window out of a stored object.
int cut_window(const trim_work& t, const trc_handle* h, int draw) {
  const int layer = static_cast<int>(h->layer);
  if (t.kind == TRC_ARC)
    return trc_arc_cut(h, t.a1, t.a2, layer, h->rec->net, h->rec->code, h->rec->flags, draw);
  trim_cut_along_fn fn = cut_along ? cut_along : trim_cut_plain;
  return fn(h, t.wx1, t.wy1, t.wx2, t.wy2, layer, h->rec->net, h->rec->code, h->rec->flags, draw,
            0);
}

// Narrows the window by the pad and via contacts of the (removed) object.
// side 2 raises the window's first bound to the farthest contact, side 1
// lowers the second bound to the nearest. `inside_box` keeps only contacts
// within the window's bounding box (cut back).
void narrow_by_pads(trim_work& t, const trc_handle* h, int side, bool inside_box) {
  contact_rec* list = trc_pad_contacts(h);
  for (const contact_rec* c = list; c; c = c->next) {
    int32_t x, y;
    pad_point(c, t.kind, &x, &y);
    if (t.kind == TRC_ARC) {
      const int32_t a = arc_angle_of(t.arc, x, y);
      if (inside_box && (a < t.a1 || a > t.a2)) continue;
      if (side == 2)
        t.a1 = std::clamp(a, t.a1, std::max(t.a1, t.a2));
      else
        t.a2 = std::clamp(a, std::min(t.a1, t.a2), t.a2);
      continue;
    }
    project(t, &x, &y);
    const int64_t p = pos_of(t, x, y);
    const int64_t w1 = pos_of(t, t.wx1, t.wy1), w2 = pos_of(t, t.wx2, t.wy2);
    // Cutting back takes only contacts within the window; an any-angle
    // segment only a nearest point within the window and strictly beyond
    // the bound being moved. Otherwise a contact is clamped into the window.
    if ((inside_box || t.kind == TRC_VEC) && (p < w1 || p > w2)) continue;
    if (side == 2 && p > w1) {
      if (p >= w2)
        set_w1(t, t.wx2, t.wy2);
      else
        set_w1(t, x, y);
    } else if (side == 1 && p < w2) {
      if (p <= w1)
        set_w2(t, t.wx1, t.wy1);
      else
        set_w2(t, x, y);
    }
  }
  pad_contacts_free(list);
}

// Narrows the window by the trace contacts of the window piece: side 1
// lowers the second bound to a contact at or after the first bound and
// strictly before it; side 2 raises the first bound to a contact strictly
// after it and at or before the second.
void narrow_by_traces(trim_work& t, const trc_handle* h, int side) {
  if (window_empty(t)) return;
  trc_handle* piece = window_piece(t, h);
  if (!piece) return;
  contact_rec* list = trc_contacts(piece);
  for (const contact_rec* c = list; c; c = c->next) {
    int32_t x = c->x, y = c->y;
    if (t.kind == TRC_ARC) {
      const int32_t a = arc_angle_of(t.arc, x, y);
      if (side == 1 && a >= t.a1 && a < t.a2) t.a2 = a;
      if (side == 2 && a > t.a1 && a <= t.a2) t.a1 = a;
      continue;
    }
    project(t, &x, &y);
    const int64_t p = pos_of(t, x, y);
    const int64_t w1 = pos_of(t, t.wx1, t.wy1), w2 = pos_of(t, t.wx2, t.wy2);
    if (side == 1 && p >= w1 && p < w2) set_w2(t, x, y);
    if (side == 2 && p > w1 && p <= w2) set_w1(t, x, y);
  }
  contacts_free(list);
  trc_free_seg(piece);
}

}  // namespace

trim_cut_along_fn trim_cut_along_set(trim_cut_along_fn fn) {
  trim_cut_along_fn old = cut_along;
  cut_along = fn;
  return old;
}

static int cut_plain_work(const trc_handle* object, int32_t wx1, int32_t wy1, int32_t wx2,
                          int32_t wy2, int layer, uint32_t net, int code, int flags, int draw,
                          int /*jog*/) {
  if (!object || !object->rec) return 0;
  int32_t x1, y1, x2, y2;
  if (!trc_seg_ends(object, &x1, &y1, &x2, &y2) || kind_of(object) > TRC_VEC) return 0;
  trim_work t;
  if (!load(t, object)) return 0;
  // The window in the object's order.
  if (pos_of(t, wx2, wy2) < pos_of(t, wx1, wy1)) std::swap(wx1, wx2), std::swap(wy1, wy2);
  trc_handle h;
  trc_handle_copy(&h, object);
  if (!take_out(&h)) return 0;
  // The rests on either side of the window.
  struct rest {
    int32_t x1, y1, x2, y2;
  };
  const rest rests[2] = {{x1, y1, wx1, wy1}, {wx2, wy2, x2, y2}};
  trc_handle stored[2]{};
  int count = 0;
  bool refused = false;
  for (const rest& r : rests) {
    if (r.x1 == r.x2 && r.y1 == r.y2) continue;
    if (pos_of(t, r.x2, r.y2) < pos_of(t, r.x1, r.y1)) continue;  // window past the end
    trc_handle* s = trc_insert_seg(r.x1, r.y1, r.x2, r.y2, layer, net, code, flags);
    if (!s) {
      refused = true;
      break;
    }
    trc_handle_copy(&stored[count++], s);
  }
  if (refused) {
    // Back as it was: the rests stored so far go, the object returns.
    for (int i = 0; i < count; ++i)
      if (trc_remove(&stored[i])) trc_record_free(&stored[i]);
    put_back(&h);
    return 0;
  }
  trc_record_free(&h);
  return 1;
}

static int trim_free_end_work(const trc_handle* object, int side, int draw) {
  if (!object || !object->rec) return 0;
  trim_work t;
  if (!load(t, object)) return 0;
  trc_handle h;
  trc_handle_copy(&h, object);
  if (!take_out(&h)) {
    unload(t);
    return 0;
  }
  narrow_by_pads(t, &h, side, false);
  narrow_by_traces(t, &h, side);
  int result = 0;
  if (put_back(&h) && !window_empty(t)) result = cut_window(t, &h, draw);
  unload(t);
  return result;
}

static int trim_free_ends_work(const trc_handle* object, int draw) {
  if (!object || !object->rec) return 0;
  trim_work t;
  if (!load(t, object)) return 0;
  unload(t);
  const int kind = t.kind;
  const int layer = static_cast<int>(object->layer);
  int result = trc_trim_free_end(object, 2, draw);
  trc_handle* other = trc_find_near(t.x1, t.y1, 1, layer, kind);
  if (other) {
    result |= trc_trim_free_end(other, 1, draw);
    trc_handle_free(other);
  }
  return result;
}

static int cut_back_end_work(const trc_handle* object, int32_t wx1, int32_t wy1, int32_t wx2,
                             int32_t wy2, int side, int draw) {
  if (!object || !object->rec) return 0;
  trim_work t;
  if (!load(t, object)) return 0;
  if (t.kind != TRC_ARC) {
    t.wx1 = wx1, t.wy1 = wy1, t.wx2 = wx2, t.wy2 = wy2;
    if (pos_of(t, t.wx2, t.wy2) < pos_of(t, t.wx1, t.wy1))
      std::swap(t.wx1, t.wx2), std::swap(t.wy1, t.wy2);
  }
  trc_handle h;
  trc_handle_copy(&h, object);
  if (!take_out(&h)) {
    unload(t);
    return 0;
  }
  // Contacts inside the window: side 1 takes the one nearest the first end
  // as the window's second bound, side 2 the one nearest the second end as
  // its first bound.
  const int narrowing = side == 1 ? 1 : 2;
  narrow_by_pads(t, &h, narrowing, true);
  narrow_by_traces(t, &h, narrowing);
  int result = 0;
  if (put_back(&h) && !window_empty(t)) {
    // The window reaches out to the object's own end.
    if (t.kind == TRC_ARC) {
      if (side == 1)
        t.a1 = t.arc->start;
      else
        t.a2 = t.arc->end;
    } else if (side == 1) {
      t.wx1 = t.x1, t.wy1 = t.y1;
    } else {
      t.wx2 = t.x2, t.wy2 = t.y2;
    }
    result = cut_window(t, &h, draw);
  }
  unload(t);
  return result;
}

namespace {

// One unit inside an end of a straight object along its line (dir +1 at the
// first end, -1 at the second); any-angle segments and arcs unchanged.
void step_inside(int kind, int dir, int32_t* x, int32_t* y) {
  switch (kind) {
    case TRC_HOR:
      *x += dir;
      break;
    case TRC_VER:
      *y += dir;
      break;
    case TRC_D45:
      *x += dir, *y += dir;
      break;
    case TRC_D135:
      *x += dir, *y -= dir;
      break;
    default:
      break;
  }
}

}  // namespace

static int cut_back_ends_work(const trc_handle* object, int sides, int draw) {
  if (!object || !object->rec) return 0;
  const int kind = kind_of(object);
  if (kind > TRC_ARC || kind == TRC_POLY) return 0;
  trim_work t;
  if (!load(t, object)) return 0;
  unload(t);
  const int layer = static_cast<int>(object->layer);
  const uint32_t net = object->rec->net;
  const int code = object->rec->code;
  int result = 0;
  if (sides & 1) {
    int32_t x = t.x1, y = t.y1;
    step_inside(kind, 1, &x, &y);
    result |= trc_cut_back_end(object, x, y, t.x2, t.y2, 1, draw);
  }
  if ((sides & 2) || !(sides & 1)) {
    trc_handle* target = nullptr;
    trim_work u = t;
    if (sides & 1) {
      target = trc_find_near_net(t.x2, t.y2, 1, layer, net, code & 0x3F, kind);
      if (!target) return result;
      if (!load(u, target)) {
        trc_handle_free(target);
        return result;
      }
      unload(u);
    }
    int32_t x = u.x2, y = u.y2;
    step_inside(kind, -1, &x, &y);
    result |= trc_cut_back_end(target ? target : object, u.x1, u.y1, x, y, 2, draw);
    if (target) trc_handle_free(target);
  }
  return result;
}

static int arc_cut_work(const trc_handle* arc, int32_t a, int32_t b, int layer, uint32_t net,
                        int code, int flags, int draw) {
  if (!arc || !arc->rec || kind_of(arc) != TRC_ARC) return 0;
  garc* g = trc_arc_copy(arc);
  if (!g) return 0;
  trc_handle h;
  trc_handle_copy(&h, arc);
  if (!take_out(&h)) {
    arc_free(g);
    return 0;
  }
  const int32_t lo = std::min(a, b), hi = std::max(a, b);
  auto sweep_of = [](int64_t from, int64_t to) {
    int64_t s = (to - from) % ANGLE_FULL;
    if (s < 0) s += ANGLE_FULL;
    return static_cast<int32_t>(s);
  };
  garc* piece = arc_new(g->cx, g->cy, g->r, 0, 1);
  auto store = [&](int32_t from, int32_t sweep) {
    if (sweep == 0) return;
    arc_set(piece, g->cx, g->cy, g->r, from, sweep);
    trc_store_arc(piece, layer, net, code, flags);
  };
  if (g->start != lo) store(g->start, sweep_of(g->start, lo));
  if (g->end != hi) store(hi, sweep_of(hi, g->end));
  arc_free(piece);
  arc_free(g);
  trc_record_free(&h);
  return 1;
}

static int arc_cut_between_work(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer,
                                uint32_t net, int code, int flags, int draw) {
  trc_handle* p = trc_find_near(x1, y1, 5, layer, TRC_ARC);
  trc_handle* q = trc_find_near(x2, y2, 5, layer, TRC_ARC);
  int result = 0;
  if (p && q && p->rec == q->rec) {
    garc* g = trc_arc_copy(p);
    int32_t xs, ys, xe, ye;
    arc_end_pnts(g, &xs, &ys, &xe, &ye);
    auto angle = [&](int32_t x, int32_t y) -> int32_t {
      if (x == xs && y == ys) return g->start;
      if (x == xe && y == ye) return g->end;
      int32_t a = 0;
      pnt_dist_angle(g->cx, g->cy, x, y, nullptr, &a);
      return arc_angle_in(g, a);
    };
    const int32_t a = angle(x1, y1), b = angle(x2, y2);
    arc_free(g);
    result = trc_arc_cut(p, a, b, layer, net, code, flags, draw);
  }
  if (p) trc_handle_free(p);
  if (q) trc_handle_free(q);
  return result;
}

// ---- Entries on the edit record ----------------------------------------------------
//
// Each entry runs on one level of the edit record: committed when it cut,
// rolled back when it did not, so a refused cut leaves the design as it was
// and, inside a command's own record, joins that command's changes.

namespace {

template <class F>
int on_record(F&& work) {
  edit_scope scope;
  const int result = work();
  if (result)
    scope.commit();
  else
    scope.rollback();
  return result;
}

}  // namespace

int trim_cut_plain(const trc_handle* object, int32_t wx1, int32_t wy1, int32_t wx2, int32_t wy2,
                   int layer, uint32_t net, int code, int flags, int draw, int jog) {
  return on_record([&] {
    return cut_plain_work(object, wx1, wy1, wx2, wy2, layer, net, code, flags, draw, jog);
  });
}

int trc_trim_free_end(const trc_handle* object, int side, int draw) {
  return on_record([&] { return trim_free_end_work(object, side, draw); });
}

int trc_trim_free_ends(const trc_handle* object, int draw) {
  return on_record([&] { return trim_free_ends_work(object, draw); });
}

int trc_cut_back_end(const trc_handle* object, int32_t wx1, int32_t wy1, int32_t wx2, int32_t wy2,
                     int side, int draw) {
  return on_record([&] { return cut_back_end_work(object, wx1, wy1, wx2, wy2, side, draw); });
}

int trc_cut_back_ends(const trc_handle* object, int sides, int draw) {
  return on_record([&] { return cut_back_ends_work(object, sides, draw); });
}

int trc_arc_cut(const trc_handle* arc, int32_t a, int32_t b, int layer, uint32_t net, int code,
                int flags, int draw) {
  return on_record([&] { return arc_cut_work(arc, a, b, layer, net, code, flags, draw); });
}

int trc_arc_cut_between(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net,
                        int code, int flags, int draw) {
  return on_record(
      [&] { return arc_cut_between_work(x1, y1, x2, y2, layer, net, code, flags, draw); });
}
