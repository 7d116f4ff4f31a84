#include "engine/edit/trc_join.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/sizes.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "engine/edit/edit_record.h"

namespace {

// ---- The batch: what one call took out and stored ----------------------------------
//
// Every public entry runs its store changes as one level of the edit record
// (a level of the running command's record, or a record of its own), so that
// a refusal rolls back exactly what the call changed, list order included,
// and the command around it goes on. The batch also keeps the pieces it
// took out (detached, TRC_UNSTORED, owned) and copies of the handles of the
// pieces it stored. The screen follows at the end of the outermost record,
// which draws again where pieces were taken out and stored (the callers'
// draw switch asks for nothing more).

struct batch {
  edit_scope scope;                  // opened before anything changes
  std::vector<trc_handle*> removed;  // detached records, owned
  std::vector<trc_handle> stored;    // copies of the handles of stored pieces

  explicit batch(int) {}
  batch(const batch&) = delete;
  batch& operator=(const batch&) = delete;
  ~batch() {
    if (!scope.done()) rollback();
  }

  bool was_removed(const trc_rec* rec) const {
    for (const trc_handle* h : removed)
      if (h->rec == rec) return true;
    return false;
  }

  // Takes a stored object out; a piece this batch stored itself is simply
  // forgotten. 1 taken out, 0 not stored.
  int take_out(const trc_handle* object) {
    trc_handle* h = trc_handle_copy(trc_handle_new(), object);
    h->kind &= static_cast<uint8_t>(~TRC_UNSTORED);
    if (trc_remove(h) != 1) {
      trc_handle_free(h);
      return 0;
    }
    for (size_t i = 0; i < stored.size(); ++i) {
      if (stored[i].rec == h->rec) {
        stored.erase(stored.begin() + static_cast<std::ptrdiff_t>(i));
        trc_handle_free(h);  // frees the record as well
        return 1;
      }
    }
    removed.push_back(h);
    return 1;
  }

  // Stores a segment; false when the store refused it (or it has no length).
  bool insert(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net, int code,
              int flags) {
    trc_handle* h = trc_insert_seg(x1, y1, x2, y2, layer, net, code, flags);
    if (!h) return false;
    stored.push_back(*h);
    return true;
  }

  // Keeps the changes and commits this level of the record.
  void commit() {
    for (trc_handle* h : removed) trc_handle_free(h);  // readable until the record ends
    removed.clear();
    stored.clear();
    scope.commit();
  }

  // Undoes this level: the record puts the pieces taken out back into the
  // store (so their handles let go of them without freeing) and takes the
  // stored ones out.
  void rollback() {
    for (trc_handle* h : removed) {
      h->kind &= static_cast<uint8_t>(~TRC_UNSTORED);
      trc_handle_free(h);
    }
    removed.clear();
    stored.clear();
    scope.rollback();
  }

  int finish(int result) {
    if (result == 1)
      commit();
    else
      rollback();
    return result;
  }
};

int kind_of(const trc_handle* h) { return h->kind & ~TRC_UNSTORED; }
int code_bits(int code) { return code & 0x3F; }
bool same_net_code(const trc_handle* h, uint32_t net, int code) {
  return h->rec->net == net && code_bits(h->rec->code) == code_bits(code);
}
int32_t seg_high(const trc_handle* h) { return static_cast<const trc_seg*>(h->rec)->high; }

// The kind of a segment given with ordered ends, in the order the joining
// classifies: vertical first (so a point is "vertical"), then horizontal,
// then the diagonals.
int classify(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 == x2) return TRC_VER;
  if (y1 == y2) return TRC_HOR;
  if (int64_t{x1} - y1 == int64_t{x2} - y2) return TRC_D45;
  if (int64_t{x1} + y1 == int64_t{x2} + y2) return TRC_D135;
  return TRC_VEC;
}

// The position along a straight kind's line (x, y, x + y, x - y).
int64_t along(int kind, int32_t x, int32_t y) {
  int64_t line = 0, pos = 0;
  trc_line_coords(kind, x, y, &line, &pos);
  return pos;
}
int64_t line_key(int kind, int32_t x, int32_t y) {
  int64_t line = 0, pos = 0;
  trc_line_coords(kind, x, y, &line, &pos);
  return line;
}

// Puts the ends in the joining's order: x ascending, on equal x y ascending.
void order_ends(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  if (*x2 < *x1 || (*x2 == *x1 && *y2 < *y1)) {
    std::swap(*x1, *x2);
    std::swap(*y1, *y2);
  }
}

// Whether (x, y) lies exactly on the line through (ax, ay)-(bx, by).
bool on_line(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t x, int32_t y) {
  return (int64_t{bx} - ax) * (int64_t{y} - ay) == (int64_t{by} - ay) * (int64_t{x} - ax);
}

// ---- Finders restricted to one net and code ------------------------------------------
//
// The general finders take NO_NET for "any net"; joining needs the exact net
// (netless copper joins only netless copper) and never another net's piece,
// so it has finders of its own.

struct near_find {
  int32_t x, y, x2, y2;
  int64_t limit;
  uint32_t net;
  int code;
  int64_t best = INT64_MAX;
  trc_handle* found = nullptr;
  bool line = false;  // both points within the radius, least sum (last of equals)
};

int near_visit(trc_handle* h, void* context) {
  auto* f = static_cast<near_find*>(context);
  if (!same_net_code(h, f->net, f->code)) return 0;
  const int64_t d1 = trc_pnt_dist2(h, f->x, f->y);
  if (d1 > f->limit) return 0;
  int64_t d = d1;
  if (f->line) {
    const int64_t d2 = trc_pnt_dist2(h, f->x2, f->y2);
    if (d2 > f->limit) return 0;
    d = d1 + d2;
    if (d > f->best) return 0;
  } else if (d >= f->best) {
    return 0;
  }
  f->best = d;
  if (!f->found) f->found = trc_handle_new();
  trc_handle_copy(f->found, h);
  return d == 0 ? 1 : 0;
}

// The object of the kinds, net and code nearest to (x, y) within the radius
// (the first of equals); a new handle or null.
trc_handle* find_near_same(int32_t x, int32_t y, int32_t radius, int layer, uint32_t net, int code,
                           int kinds) {
  near_find f{x, y, x, y, int64_t{radius} * radius, net, code};
  trc_sweep(x, y, x, y, 0, radius, layer, kinds, near_visit, &f);
  return f.found;
}

// The any-angle piece of the net and code on which both points lie within
// the radius (the least sum of squared distances, the last of equals).
trc_handle* find_line_same(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t radius,
                           int layer, uint32_t net, int code) {
  near_find f{x1, y1, x2, y2, int64_t{radius} * radius, net, code};
  f.line = true;
  trc_sweep(x1, y1, x2, y2, 0, radius, layer, TRC_VEC, near_visit, &f);
  return f.found;
}

// ---- Adding with joining ---------------------------------------------------------------

struct seg_args {
  int layer;
  uint32_t net;
  int code;
};

int join_add_in(batch* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const seg_args& s,
                int flags, int jog, bool merge);

// Variable only when both parts are; the other bits from either.
int merge_flags(int collected, int existing) {
  return (collected & existing & TRC_VARIABLE) | ((collected | existing) & ~TRC_VARIABLE & 0xFF);
}

// Takes over the existing piece e: its flags merged in, e out of the store
// (once, when both ends found the same piece).
void take_over(batch* b, const trc_handle* e, int* flags) {
  *flags = merge_flags(*flags, e->rec->flags);
  if (!b->was_removed(e->rec)) b->take_out(e);
}

// One end of the new segment against the piece e found near it at P; side 0
// looks at e's first end, side 1 at its second. Returns the new end in
// (*nx, *ny).
void join_end(batch* b, const trc_handle* e, int32_t px, int32_t py, int32_t ox, int32_t oy,
              int side, const seg_args& s, int* flags, int jog, int32_t* nx, int32_t* ny) {
  *nx = px;
  *ny = py;
  int32_t ex1, ey1, ex2, ey2;
  trc_seg_ends(e, &ex1, &ey1, &ex2, &ey2);
  const int kind = kind_of(e);
  switch (kind) {
    case TRC_HOR:
      if (py == e->a) {
        *nx = side == 0 ? std::min(px, ex1) : std::max(px, ex2);
        take_over(b, e, flags);
      } else if (jog) {
        b->insert(px, e->a, px, py, s.layer, s.net, s.code, *flags);
      }
      break;
    case TRC_VER:
      if (px == e->a) {
        *ny = side == 0 ? std::min(py, ey1) : std::max(py, ey2);
        take_over(b, e, flags);
      } else if (jog) {
        b->insert(e->a, py, px, py, s.layer, s.net, s.code, *flags);
      }
      break;
    case TRC_D45: {
      const int64_t d = int64_t{px} - py;
      if (d == e->a) {
        *nx = side == 0 ? std::min(px, ex1) : std::max(px, ex2);
        *ny = side == 0 ? std::min(py, ey1) : std::max(py, ey2);
        take_over(b, e, flags);
      } else if (jog) {
        // The D135 piece through P between its own x - y and e's.
        const int64_t sp = int64_t{px} + py;
        const int64_t dmin = std::min<int64_t>(d, e->a), dmax = std::max<int64_t>(d, e->a);
        b->insert(static_cast<int32_t>((sp + dmin) >> 1), static_cast<int32_t>((sp - dmin) >> 1),
                  static_cast<int32_t>((sp + dmax) >> 1), static_cast<int32_t>((sp - dmax) >> 1),
                  s.layer, s.net, s.code, *flags);
      }
      break;
    }
    case TRC_D135: {
      const int64_t sp = int64_t{px} + py;
      if (sp == e->a) {
        *nx = side == 0 ? std::min(px, ex1) : std::max(px, ex2);
        *ny = side == 0 ? std::max(py, ey1) : std::min(py, ey2);
        take_over(b, e, flags);
      } else if (jog) {
        // The D45 piece through P between its own x + y and e's.
        const int64_t d = int64_t{px} - py;
        const int64_t smin = std::min<int64_t>(sp, e->a), smax = std::max<int64_t>(sp, e->a);
        b->insert(static_cast<int32_t>((d + smin) >> 1), static_cast<int32_t>((smin - d) >> 1),
                  static_cast<int32_t>((d + smax) >> 1), static_cast<int32_t>((smax - d) >> 1),
                  s.layer, s.net, s.code, *flags);
      }
      break;
    }
    case TRC_VEC: {
      int32_t x1 = px, y1 = py, x2 = ox, y2 = oy;
      if (side == 1) std::swap(x1, x2), std::swap(y1, y2);
      const bool same_step =
          int64_t{ex2} - ex1 == int64_t{x2} - x1 && int64_t{ey2} - ey1 == int64_t{y2} - y1;
      if (same_step) {
        *nx = side == 0 ? ex1 : ex2;
        *ny = side == 0 ? ey1 : ey2;
        take_over(b, e, flags);
      } else if (on_line(x1, y1, x2, y2, ex1, ey1) && on_line(x1, y1, x2, y2, ex2, ey2)) {
        // On the new segment's line: the end goes to whichever of P and e's
        // end on this side lies further out.
        const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
        auto pos = [dx, dy](int32_t x, int32_t y) { return dx * x + dy * y; };
        const int32_t cx = side == 0 ? ex1 : ex2, cy = side == 0 ? ey1 : ey2;
        const bool further = side == 0 ? pos(cx, cy) < pos(px, py) : pos(cx, cy) > pos(px, py);
        if (further) *nx = cx, *ny = cy;
        take_over(b, e, flags);
      }
      break;
    }
    default:
      break;
  }
}

// Joins both ends and stores the result. 1 stored, 0 refused.
int join_store(batch* b, const trc_handle* ea, const trc_handle* eb, int32_t x1, int32_t y1,
               int32_t x2, int32_t y2, const seg_args& s, int flags, int jog) {
  int32_t n1x = x1, n1y = y1, n2x = x2, n2y = y2;
  if (ea) join_end(b, ea, x1, y1, x2, y2, 0, s, &flags, jog, &n1x, &n1y);
  if (eb) join_end(b, eb, x2, y2, x1, y1, 1, s, &flags, jog, &n2x, &n2y);
  if (n1x == n2x && n1y == n2y) return 1;
  return b->insert(n1x, n1y, n2x, n2y, s.layer, s.net, s.code, flags) ? 1 : 0;
}

struct absorb_find {
  int kind;
  int64_t key, lo, hi;
  uint32_t net;
  int code;
  // any-angle: the new segment
  int32_t x1, y1, x2, y2;
  std::vector<trc_handle> hits;
};

int absorb_visit(trc_handle* h, void* context) {
  auto* f = static_cast<absorb_find*>(context);
  if (kind_of(h) != f->kind || !same_net_code(h, f->net, f->code)) return 0;
  if (f->kind == TRC_VEC) {
    int32_t ex1, ey1, ex2, ey2;
    trc_seg_ends(h, &ex1, &ey1, &ex2, &ey2);
    if (!on_line(f->x1, f->y1, f->x2, f->y2, ex1, ey1) ||
        !on_line(f->x1, f->y1, f->x2, f->y2, ex2, ey2))
      return 0;
    const int64_t dx = int64_t{f->x2} - f->x1, dy = int64_t{f->y2} - f->y1;
    auto pos = [dx, dy](int32_t x, int32_t y) { return dx * x + dy * y; };
    const int64_t lo = pos(f->x1, f->y1), hi = pos(f->x2, f->y2);
    const int64_t a = pos(ex1, ey1), c = pos(ex2, ey2);
    if (std::min(a, c) < lo || std::max(a, c) > hi) return 0;
  } else {
    if (h->a != f->key || h->b < f->lo || seg_high(h) > f->hi) return 0;
  }
  f->hits.push_back(*h);
  return 0;
}

int join_along_in(batch* b, const trc_handle* e, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  const seg_args& s, int flags, int jog);

int join_add_in(batch* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const seg_args& s,
                int flags, int jog, bool merge) {
  order_ends(&x1, &y1, &x2, &y2);
  if (x1 == x2 && y1 == y2) return 1;
  const int kind = classify(x1, y1, x2, y2);

  trc_handle* ea = nullptr;
  trc_handle* eb = nullptr;
  if (kind != TRC_VEC) {
    const int32_t half = std::max(grid_size / 2, 1);
    int64_t r = half;
    if (kind == TRC_D45 || kind == TRC_D135)
      r = std::max<int64_t>((14142 * r + 5000) / 10000 - 1, 1);
    const int64_t a1 = along(kind, x1, y1), a2 = along(kind, x2, y2);
    r = std::min(r, a2 - a1);

    // Absorb the pieces of the net and code lying inside the span.
    absorb_find f{kind, line_key(kind, x1, y1), a1 + r, a2 - r, s.net, s.code, x1, y1, x2, y2, {}};
    trc_sweep(x1, y1, x2, y2, 0, 0, s.layer, kind, absorb_visit, &f);
    for (const trc_handle& h : f.hits) b->take_out(&h);

    ea = find_near_same(x1, y1, static_cast<int32_t>(r), s.layer, s.net, s.code, kind);
    eb = find_near_same(x2, y2, static_cast<int32_t>(r), s.layer, s.net, s.code, kind);
  } else {
    constexpr int32_t R = 5;
    ea = find_line_same(x1, y1, x2, y2, R, s.layer, s.net, s.code);
    if (ea) {
      eb = trc_handle_copy(trc_handle_new(), ea);
    } else {
      // Pieces exactly on the new segment's line and inside it go.
      absorb_find f{kind, 0, 0, 0, s.net, s.code, x1, y1, x2, y2, {}};
      trc_sweep(x1, y1, x2, y2, 0, 0, s.layer, TRC_VEC, absorb_visit, &f);
      for (const trc_handle& h : f.hits) b->take_out(&h);
      ea = find_near_same(x1, y1, R, s.layer, s.net, s.code, TRC_VEC);
      eb = find_near_same(x2, y2, R, s.layer, s.net, s.code, TRC_VEC);
    }
  }

  int result;
  if (merge && ea && eb && ea->rec == eb->rec)
    result = join_along_in(b, ea, x1, y1, x2, y2, s, flags, jog);
  else
    result = join_store(b, ea, eb, x1, y1, x2, y2, s, flags, jog);
  if (ea) trc_handle_free(ea);
  if (eb) trc_handle_free(eb);
  return result;
}

// ---- Rests and stubs -----------------------------------------------------------------

int rest_insert_in(batch* b, int kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   const seg_args& s, int flags) {
  const int64_t dx = std::abs(int64_t{x2} - x1), dy = std::abs(int64_t{y2} - y1);
  int64_t extent = 0, needed = grid_size;
  switch (kind) {
    case TRC_HOR:
      extent = dx;
      break;
    case TRC_VER:
      extent = dy;
      break;
    case TRC_D45:
      extent = std::abs((int64_t{x2} + y2) - (int64_t{x1} + y1));
      needed = (3 * int64_t{grid_size} + 1) / 2;
      break;
    case TRC_D135:
      extent = std::abs((int64_t{x2} - y2) - (int64_t{x1} - y1));
      needed = (3 * int64_t{grid_size} + 1) / 2;
      break;
    default:
      extent = std::max(dx, dy);
      break;
  }
  if (extent == 0 || (x1 == x2 && y1 == y2)) return 0;
  if (extent < needed) {
    trc_handle* t = trc_make_seg(x1, y1, x2, y2, s.layer, s.net, s.code, flags);
    contact_rec* pads = trc_pad_contacts(t);
    bool touches = pads != nullptr;
    pad_contacts_free(pads);
    if (!touches && (kind & TRC_STRAIGHT)) {
      contact_rec* copper = trc_contacts(t);
      touches = copper != nullptr;
      contacts_free(copper);
    }
    trc_free_seg(t);
    if (!touches) return 0;
  }
  return b->insert(x1, y1, x2, y2, s.layer, s.net, s.code, flags) ? 1 : -1;
}

struct stub_find {
  const trc_handle* deleted;
  int kind;
  int64_t limit;  // a stub's extent along its line is below this
  std::vector<trc_handle> hits;
};

int stub_visit(trc_handle* h, void* context) {
  auto* f = static_cast<stub_find*>(context);
  if (kind_of(h) != f->kind) return 0;
  if (int64_t{seg_high(h)} - h->b >= f->limit) return 0;
  if (trc_overlap(f->deleted, h) != REL_CONNECTED) return 0;
  contact_rec* pads = trc_pad_contacts(h);
  const bool padded = pads != nullptr;
  pad_contacts_free(pads);
  if (!padded) f->hits.push_back(*h);
  return 0;
}

int stub_cleanup_in(batch* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const seg_args& s,
                    int stub_kind) {
  if (!(stub_kind & TRC_STRAIGHT)) return 0;
  order_ends(&x1, &y1, &x2, &y2);
  const int64_t g = grid_size / 2;
  int64_t m = g, wx1 = x1, wy1 = y1, wx2 = x2, wy2 = y2;
  switch (stub_kind) {
    case TRC_HOR:  // across a vertical segment
      wy1 = y1 + g;
      wy2 = y2 - g;
      break;
    case TRC_VER:  // across a horizontal segment
      wx1 = x1 + g;
      wx2 = x2 - g;
      break;
    case TRC_D45: {  // across a D135 segment (x + y = sc)
      m = (3 * g + 1) / 2;
      const int64_t sc = int64_t{x1} + y1;
      const int64_t d1 = int64_t{x1} - y1, d2 = int64_t{x2} - y2;
      const int64_t dmin = std::min(d1, d2), dmax = std::max(d1, d2);
      wx1 = (sc + dmin + m) >> 1;
      wy1 = (sc - dmin - m) >> 1;
      wx2 = (sc + dmax - m) >> 1;
      wy2 = (sc - dmax + m) >> 1;
      break;
    }
    default: {  // TRC_D135 across a D45 segment (x - y = d)
      m = (3 * g + 1) / 2;
      const int64_t d = int64_t{x1} - y1;
      const int64_t s1 = int64_t{x1} + y1, s2 = int64_t{x2} + y2;
      const int64_t smin = std::min(s1, s2), smax = std::max(s1, s2);
      wx1 = (d + smin + m) >> 1;
      wy1 = (smin + m - d) >> 1;
      wx2 = (d + smax - m) >> 1;
      wy2 = (smax - m - d) >> 1;
      break;
    }
  }
  trc_handle* deleted = trc_make_seg(x1, y1, x2, y2, s.layer, s.net, s.code, TRC_VARIABLE);
  stub_find f{deleted, stub_kind, 2 * m, {}};
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN / 2, INT32_MAX / 2));
  };
  trc_sweep(clamp(wx1), clamp(wy1), clamp(wx2), clamp(wy2), 0, static_cast<int32_t>(m), s.layer,
            stub_kind, stub_visit, &f);
  trc_free_seg(deleted);
  int removed = 0;
  for (const trc_handle& h : f.hits) removed += b->take_out(&h);
  return removed;
}

// The kind that crosses a straight kind at right angles.
int across(int kind) {
  switch (kind) {
    case TRC_HOR:
      return TRC_VER;
    case TRC_VER:
      return TRC_HOR;
    case TRC_D45:
      return TRC_D135;
    case TRC_D135:
      return TRC_D45;
    default:
      return TRC_VEC;
  }
}

int join_along_in(batch* b, const trc_handle* e, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  const seg_args& s, int flags, int jog) {
  order_ends(&x1, &y1, &x2, &y2);
  int32_t ex1, ey1, ex2, ey2;
  if (!trc_seg_ends(e, &ex1, &ey1, &ex2, &ey2)) return 0;
  const int kind = kind_of(e);

  const bool sticks = kind == TRC_VER ? (y1 < ey1 || ey2 < y2) : (x1 < ex1 || ex2 < x2);
  if (sticks) {
    int32_t u1x = std::min(x1, ex1), u1y = y1, u2x = std::max(x2, ex2), u2y = y2;
    switch (kind) {
      case TRC_VER:
        u1x = x1;
        u2x = x2;
        u1y = std::min(y1, ey1);
        u2y = std::max(y2, ey2);
        break;
      case TRC_D45:
        u1y = std::min(y1, ey1);
        u2y = std::max(y2, ey2);
        break;
      case TRC_D135:
        u1y = std::max(y1, ey1);
        u2y = std::min(y2, ey2);
        break;
      case TRC_VEC:
        // Whichever end lies further out, as a whole point.
        if (ex1 < x1)
          u1x = ex1, u1y = ey1;
        else
          u1x = x1, u1y = y1;
        if (ex2 > x2)
          u2x = ex2, u2y = ey2;
        else
          u2x = x2, u2y = y2;
        break;
      default:
        break;
    }
    return join_add_in(b, u1x, u1y, u2x, u2y, s, flags, jog, false);
  }

  bool on = false;
  switch (kind) {
    case TRC_HOR:
      on = y1 == e->a;
      break;
    case TRC_VER:
      on = x1 == e->a;
      break;
    case TRC_D45:
      on = int64_t{x1} - y1 == e->a;
      break;
    case TRC_D135:
      on = int64_t{x1} + y1 == e->a;
      break;
    case TRC_VEC:
      on = (int64_t{ex2} - ex1 == int64_t{x2} - x1 && int64_t{ey2} - ey1 == int64_t{y2} - y1) ||
           (on_line(ex1, ey1, ex2, ey2, x1, y1) && on_line(ex1, ey1, ex2, ey2, x2, y2));
      break;
    default:
      break;
  }
  if (!on) return b->insert(x1, y1, x2, y2, s.layer, s.net, s.code, flags) ? 1 : 0;

  // Retracing: the part of e under the new segment goes.
  const seg_args es{static_cast<int>(e->layer), e->rec->net, e->rec->code};
  const int eflags = e->rec->flags;
  if (!b->take_out(e)) return 0;
  if (!trc_drag_active()) stub_cleanup_in(b, x1, y1, x2, y2, es, across(kind));
  if (rest_insert_in(b, kind, ex1, ey1, x1, y1, es, eflags) < 0) return 0;
  if (rest_insert_in(b, kind, x2, y2, ex2, ey2, es, eflags) < 0) return 0;
  return 1;
}

}  // namespace

// ---- Entry points ------------------------------------------------------------------------

int trc_join_add(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net, int code,
                 int flags, int draw, int jog) {
  batch b(draw);
  return b.finish(join_add_in(&b, x1, y1, x2, y2, {layer, net, code}, flags, jog, false));
}

int trc_join_add_merge(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net,
                       int code, int flags, int draw, int jog) {
  batch b(draw);
  return b.finish(join_add_in(&b, x1, y1, x2, y2, {layer, net, code}, flags, jog, true));
}

int trc_join_along(const trc_handle* existing, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   int layer, uint32_t net, int code, int flags, int draw, int jog) {
  if (!existing || !existing->rec) return 0;
  batch b(draw);
  return b.finish(join_along_in(&b, existing, x1, y1, x2, y2, {layer, net, code}, flags, jog));
}

int trc_join_store(const trc_handle* at_end1, const trc_handle* at_end2, int32_t x1, int32_t y1,
                   int32_t x2, int32_t y2, int layer, uint32_t net, int code, int flags, int draw,
                   int jog) {
  batch b(draw);
  return b.finish(join_store(&b, at_end1, at_end2, x1, y1, x2, y2, {layer, net, code}, flags, jog));
}

void trc_join_end(const trc_handle* existing, int32_t x, int32_t y, int32_t ox, int32_t oy,
                  int32_t* nx, int32_t* ny, int layer, uint32_t net, int code, int* flags, int draw,
                  int jog, int side) {
  *nx = x;
  *ny = y;
  if (!existing || !existing->rec) return;
  batch b(draw);
  join_end(&b, existing, x, y, ox, oy, side, {layer, net, code}, flags, jog, nx, ny);
  b.finish(1);
}

int trc_rest_insert(const trc_handle* object, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    int layer, uint32_t net, int code, int flags, int draw) {
  if (!object) return 0;
  batch b(draw);
  const int r = rest_insert_in(&b, kind_of(object), x1, y1, x2, y2, {layer, net, code}, flags);
  b.finish(r >= 0 ? 1 : 0);
  return r;
}

int trc_stub_cleanup(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net,
                     int code, int stub_kind) {
  batch b(1);
  const int removed = stub_cleanup_in(&b, x1, y1, x2, y2, {layer, net, code}, stub_kind);
  b.finish(1);
  return removed;
}
