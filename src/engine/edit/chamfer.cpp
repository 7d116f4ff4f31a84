// Chamfering trace corners: right-angle corners between horizontal and
// vertical segments become 45-degree pieces, a staircase of short steps one
// long diagonal.
//
// The command walks chains of perpendicular segments of one trace code and
// type. At each corner the two legs are cut back by the chamfer size and the
// cut points joined by a diagonal, unless the diagonal fails the online
// clearance check, the corner sits on a pad the cut points leave, or a third
// trace meets the corner. Pieces added during a pass are marked visited, so
// a pass never works on its own results; passes repeat until one makes no
// chamfer.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/flag_bits.h"
#include "engine/db/host_glue.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/sizes.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/trace_bulk.h"
#include "engine/edit/trace_edit.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/pforce/clock.h"

int32_t chamfer_distance = 0;

int32_t chamfer_grid() { return chamfer_distance > 0 ? chamfer_distance : grid_size; }

int32_t chamfer_mils(int factor, int32_t grid) {
  const int64_t tenths = int64_t{factor} * grid * 10;  // mil x 12
  return static_cast<int32_t>((tenths + 6) / 12);
}

char* chamfer_mil_text(int factor, int32_t grid, char* buffer) {
  std::snprintf(buffer, 16, "%d mil", static_cast<int>(chamfer_mils(factor, grid)));
  return buffer;
}

void chamfer_reset() { chamfer_distance = 0; }

namespace {

constexpr int32_t kWorkMargin = 27000;
// Each pass shortens legs, so the passes end; the cap guards against a
// geometry that would make them go on for ever.
constexpr int kMaxPasses = 64;
constexpr uint8_t kVisited = TRC_CHAMFER_VISITED;
constexpr uint8_t kInChain = TRC_CHAMFER_CHAIN;

struct pnt {
  int32_t x, y;
  bool operator==(const pnt& o) const { return x == o.x && y == o.y; }
};

// A stored horizontal or vertical segment: its handle (a copy) and ends
// (smaller x first, then smaller y).
struct seg {
  trc_handle h{};
  int kind = 0;
  pnt e1{}, e2{};
  int32_t length() const { return kind == TRC_HOR ? e2.x - e1.x : e2.y - e1.y; }
  trc_rec* rec() const { return h.rec; }
};

bool seg_of(const trc_handle* h, seg* s) {
  s->h = *h;
  s->kind = h->kind & ~TRC_UNSTORED;
  return trc_seg_ends(h, &s->e1.x, &s->e1.y, &s->e2.x, &s->e2.y) != 0;
}

bool near1(pnt a, pnt b) { return std::abs(a.x - b.x) <= 1 && std::abs(a.y - b.y) <= 1; }

int64_t dist2(pnt a, pnt b) {
  const int64_t dx = int64_t{a.x} - b.x, dy = int64_t{a.y} - b.y;
  return dx * dx + dy * dy;
}

int type_of(const trc_rec* r) { return r->flags & TRC_VARIABLE; }

struct context {
  int layer = 0;
  int32_t g = 0, grid = 0;
  long total = 0;
  int64_t started = 0;
  bool aborted = false;
  std::vector<trc_rec*> chain;  // records marked in-chain by the current visit
};

void mark(trc_rec* r, uint8_t bits, context* cx) {
  if ((bits & kInChain) && !(r->flags & kInChain)) cx->chain.push_back(r);
  r->flags |= bits;
}

void chain_clear(context* cx) {
  for (trc_rec* r : cx->chain) r->flags &= static_cast<uint8_t>(~kInChain);
  cx->chain.clear();
}

// The straight segments of the layer, marks cleared.
void marks_clear(int layer) {
  trc_for_each(
      layer, TRC_STRAIGHT,
      [](trc_handle* h, void*) {
        h->rec->flags &= static_cast<uint8_t>(~(kVisited | kInChain));
        return 0;
      },
      nullptr);
}

// Horizontal and vertical segments of the kinds whose end touches p within
// one unit, of the net, code and type, other than `skip`. (Copper of another
// net touching there is a short already; a chain never runs into it.)
std::vector<seg> segs_at(int layer, pnt p, int kinds, uint32_t net, int code, int type,
                         const trc_rec* skip) {
  struct ctx {
    pnt p;
    uint32_t net;
    int code, type;
    const trc_rec* skip;
    std::vector<seg> out;
  } c{p, net, code, type, skip, {}};
  trc_sweep(
      p.x, p.y, p.x, p.y, 1, 1, layer, kinds,
      [](trc_handle* h, void* context) {
        auto* cc = static_cast<ctx*>(context);
        if (h->rec == cc->skip || h->rec->net != cc->net) return TRC_GO_ON;
        if ((h->rec->code & 0x3F) != cc->code || type_of(h->rec) != cc->type) return TRC_GO_ON;
        seg s;
        if (!seg_of(h, &s)) return TRC_GO_ON;
        if (near1(s.e1, cc->p) || near1(s.e2, cc->p)) cc->out.push_back(s);
        return TRC_GO_ON;
      },
      &c);
  return c.out;
}

// The stored piece of the kind whose end points are exactly a and b, found
// again after a store change.
bool find_piece(int layer, int kind, pnt a, pnt b, seg* out) {
  trc_handle* h = trc_find_near((a.x + b.x) / 2, (a.y + b.y) / 2, 1, layer, kind);  // a new handle
  if (!h) return false;
  const bool ok =
      seg_of(h, out) && ((out->e1 == a && out->e2 == b) || (out->e1 == b && out->e2 == a));
  trc_handle_free(h);
  return ok;
}

// What a walk's new pieces carry: the walked trace's net, code and flags
// (the command's own marks left out).
struct trace_kind {
  uint32_t net;
  int code;
  int flags;
};

trace_kind kind_of_trace(const trc_rec* r) {
  return {r->net, r->code, r->flags & ~(kVisited | kInChain)};
}

// Stores a piece of the walk's trace, joined with the collinear pieces of
// its net and code at its ends, and marks the stored segment visited; the
// stored segment (found again one unit from the piece's first end towards
// the other, since a join may have made it longer) when it was stored.
bool add_piece(context* cx, const trace_kind& t, pnt a, pnt b, seg* stored) {
  if (a == b) return false;
  if (b.x < a.x || (b.x == a.x && b.y < a.y)) std::swap(a, b);
  if (!trc_join_add(a.x, a.y, b.x, b.y, cx->layer, t.net, t.code, t.flags, 1, 0)) return false;
  const int kind = a.y == b.y ? TRC_HOR : a.x == b.x ? TRC_VER : b.y > a.y ? TRC_D45 : TRC_D135;
  const auto step = [](int32_t from, int32_t to) { return from < to ? 1 : from > to ? -1 : 0; };
  trc_handle* h =
      trc_find_near(a.x + step(a.x, b.x), a.y + step(a.y, b.y), 1, cx->layer, kind);  // new handle
  if (!h) return false;
  seg s;
  const bool ok = seg_of(h, &s);
  trc_handle_free(h);
  if (!ok) return false;
  mark(s.rec(), kVisited, cx);
  if (stored) *stored = s;
  return true;
}

// Takes a stored segment out and frees it; it leaves the chain.
void remove_seg(context* cx, const seg& s) {
  cx->chain.erase(std::remove(cx->chain.begin(), cx->chain.end(), s.rec()), cx->chain.end());
  // The marks go first: a record the edit record puts back after a rollback
  // must come back without the command's bits.
  s.rec()->flags &= static_cast<uint8_t>(~(kVisited | kInChain));
  trc_handle h = s.h;
  if (trc_remove(&h)) trc_record_free(&h);
}

void status_show(const context* cx) {
  const int64_t secs = (clock_hundredths() - cx->started) / 100;
  char clock[32];
  std::snprintf(clock, sizeof clock, " %02d:%02d:%02d", static_cast<int>(secs / 3600),
                static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
  const std::string text = message_fmt(MSG_CHAMFERING, static_cast<int>(cx->total)) + clock;
  stat_print(text.c_str());
}

// The point c units from `from` towards `to` (an axis-parallel leg).
pnt along(pnt from, pnt to, int32_t c) {
  pnt p = from;
  if (to.x > from.x) p.x += c;
  if (to.x < from.x) p.x -= c;
  if (to.y > from.y) p.y += c;
  if (to.y < from.y) p.y -= c;
  return p;
}

pnt far_end(const seg& s, pnt corner) {
  return dist2(s.e1, corner) <= dist2(s.e2, corner) ? s.e2 : s.e1;
}

bool diagonal(pnt a, pnt b) { return std::abs(std::abs(a.x - b.x) - std::abs(a.y - b.y)) < 2; }

// P4 continues the pending diagonal S-T: both S-T and S-P4 are 45-degree
// lines (within 2 units) and P4 lies beyond T in the diagonal's direction.
bool continues(pnt s, pnt t, pnt p4) {
  if (!diagonal(s, t) || !diagonal(s, p4)) return false;
  if (t.x == s.x) return false;
  const bool right = t.x > s.x, up = t.y > s.y;
  const bool x_beyond = right ? p4.x > t.x : p4.x < t.x;
  const bool y_beyond = up ? p4.y > t.y : p4.y < t.y;
  return x_beyond && y_beyond;
}

struct candidate {
  pnt p4{}, p8{};
};

// The chamfer of the corner between prev and cur, measured with the walk's
// previous length; false when the corner keeps its right angle.
bool corner_candidate(context* cx, const seg& prev, const seg& cur, pnt corner, int32_t prev_len,
                      candidate* out) {
  const int32_t lp = prev.length(), lc = cur.length();
  if (lp < 2 || lc < 2) return false;
  const int32_t m = std::min(lc, prev_len);
  const int32_t lo = std::min(cx->g, cx->grid), hi = std::max(cx->g, cx->grid);
  if (m <= lo) return false;
  const int32_t c = m > hi ? cx->g : m - lo;
  // A cut point past the far end of a leg would not lie on the copper.
  if (c > lp || c > lc) return false;
  out->p4 = along(corner, far_end(cur, corner), c);
  out->p8 = along(corner, far_end(prev, corner), c);
  const trc_rec* r = cur.rec();
  // A corner on a pad or via stays unless a cut point stays on that pad.
  if (pad_handle* pad = pad_at(corner.x, corner.y)) {
    bool on = false;
    for (const pnt p : {out->p4, out->p8}) {
      if (pad_handle* q = pad_find_near(p.x, p.y, search_margin, cx->layer)) {
        on = on || obj_same(pad, q);
        pad_handle_free(q);
      }
    }
    pad_handle_free(pad);
    if (!on) return false;
  }
  if (!drc_check_seg(out->p8.x, out->p8.y, out->p4.x, out->p4.y, cx->layer, r->net, r->code))
    return false;
  // A third trace of the net at the corner.
  trc_handle* probe = trc_make_seg(corner.x, corner.y, corner.x + 1, corner.y, cx->layer, r->net,
                                   r->code, r->flags);
  contact_rec* list = trc_contacts(probe);
  bool third = false;
  for (const contact_rec* e = list; e; e = e->next)
    if (e->trc && e->trc->rec != prev.rec() && e->trc->rec != cur.rec()) third = true;
  contacts_free(list);
  trc_free_seg(probe);
  return !third;
}

// The walk from the corner point along `start`.
void walk(context* cx, pnt corner, seg cur) {
  status_show(cx);
  long count = 0;
  int state = 1;
  int32_t prev_len = cur.length();
  bool pending = false;
  pnt ps{}, pt{};
  const int code = cur.rec()->code & 0x3F, type = type_of(cur.rec());
  const trace_kind trace = kind_of_trace(cur.rec());
  const trc_rec* prev_rec = nullptr;
  for (;;) {
    const pnt far = far_end(cur, corner);
    const int want = cur.kind == TRC_HOR ? TRC_VER : TRC_HOR;
    seg next;
    bool found = false;
    for (const seg& s : segs_at(cx->layer, far, want, trace.net, code, type, cur.rec())) {
      const uint8_t f = s.rec()->flags;
      if (s.rec() == prev_rec) continue;
      if (!(f & kVisited) || (f & kInChain)) {
        next = s;
        found = true;
        break;
      }
    }
    if (!found) break;
    seg prev = cur;
    prev_rec = prev.rec();
    corner = far;
    cur = next;
    mark(cur.rec(), kVisited, cx);

    candidate cand;
    const bool have = corner_candidate(cx, prev, cur, corner, prev_len, &cand);
    const int32_t a = prev_len, b = cur.length();
    const int g = cx->g;
    const bool old_stair = state == 2 || state == 3;
    if (!have)
      state = old_stair ? 4 : 1;
    else if (a > g)
      state = b > g ? 1 : 2;
    else if (b > g)
      state = old_stair ? 4 : 1;
    else if (old_stair)
      state = a - b >= 2 ? 4 : (pending && continues(ps, pt, cand.p4)) ? 3 : 4;
    else
      state = a < b ? 1 : 2;
    prev_len = cur.length();

    if (have) {
      ++count;
      switch (state) {
        case 1:
          add_piece(cx, trace, cand.p8, cand.p4, nullptr);
          break;
        case 2:
          if (pending) add_piece(cx, trace, ps, pt, nullptr);
          pending = true;
          ps = cand.p8;
          pt = cand.p4;
          break;
        case 3:
          pt = cand.p4;
          break;
        default:
          if (pending && continues(ps, pt, cand.p4))
            pt = cand.p4;
          else
            add_piece(cx, trace, cand.p8, cand.p4, nullptr);
          break;
      }
      const pnt prev_far = far_end(prev, corner), cur_far = far_end(cur, corner);
      remove_seg(cx, prev);
      remove_seg(cx, cur);
      seg stored;
      prev_rec = nullptr;
      if (add_piece(cx, trace, cand.p8, prev_far, &stored)) {
        mark(stored.rec(), kInChain, cx);
        prev_rec = stored.rec();
      }
      if (!add_piece(cx, trace, cand.p4, cur_far, &stored)) {
        if (pending) add_piece(cx, trace, ps, pt, nullptr);
        pending = false;
        break;  // nothing left to walk on
      }
      cur = stored;
      corner = cand.p4;
    }
    if (state == 4 && pending) {
      add_piece(cx, trace, ps, pt, nullptr);
      pending = false;
    }
  }
  if (pending) add_piece(cx, trace, ps, pt, nullptr);
  cx->total += count;
}

// 1 when the end is a chain end: not exactly one other unvisited horizontal
// or vertical segment of the code and type touches it.
bool chain_end(const context* cx, const seg& s, pnt end) {
  int n = 0;
  for (const seg& o : segs_at(cx->layer, end, TRC_HOR | TRC_VER, s.rec()->net, s.rec()->code & 0x3F,
                              type_of(s.rec()), s.rec()))
    if (!(o.rec()->flags & kVisited)) ++n;
  return n != 1;
}

void visit(context* cx, const seg& s) {
  const uint8_t f = s.rec()->flags;
  if (f & kVisited) return;
  if (s.length() > cx->g) {
    mark(s.rec(), kVisited | kInChain, cx);
    const pnt first = s.e1, second = s.e2;
    walk(cx, first, s);
    // The piece at the middle of S (the first walk may have shortened it)
    // walks the other way.
    trc_handle* h =
        trc_find_near((first.x + second.x) / 2, (first.y + second.y) / 2, 1, cx->layer, s.kind);
    if (h) {
      seg again;
      if (seg_of(h, &again)) {
        mark(again.rec(), kVisited | kInChain, cx);
        walk(cx, again.e2 == second || near1(again.e2, second) ? again.e2 : again.e1, again);
      }
      trc_handle_free(h);
    }
    chain_clear(cx);
    return;
  }
  for (const pnt end : {s.e1, s.e2}) {
    if (chain_end(cx, s, end)) {
      mark(s.rec(), kVisited, cx);
      walk(cx, end, s);
      chain_clear(cx);
      return;
    }
  }
}

// One layer's sweep; the chamfers made.
long layer_pass(context* cx, int layer) {
  cx->layer = layer;
  marks_clear(layer);
  struct collect {
    std::vector<seg> segs;
  } c;
  trc_sweep(
      -kWorkMargin, -kWorkMargin, kWorkMargin, kWorkMargin, 1, 0, layer, TRC_HOR | TRC_VER,
      [](trc_handle* h, void* context) {
        seg s;
        if (seg_of(h, &s)) static_cast<collect*>(context)->segs.push_back(s);
        return TRC_GO_ON;
      },
      &c);
  const long before = cx->total;
  for (const seg& s : c.segs) {
    if (abort_poll()) {
      cx->aborted = true;
      break;
    }
    // Skip what an earlier walk of this sweep took out or replaced.
    seg now;
    if (!find_piece(layer, s.kind, s.e1, s.e2, &now)) continue;
    visit(cx, now);
  }
  marks_clear(layer);
  return cx->total - before;
}

}  // namespace

int trc_chamfer() {
  flag_borrow_scope borrow(FLAG_COPPER, kVisited | kInChain, true);
  if (!borrow.ok()) return 1;
  edit_scope record;
  wait_cursor_begin();
  (void)abort_poll();  // a break pressed before the command does not count
  trc_sel_unmark();
  context cx;
  cx.g = chamfer_grid();
  cx.grid = grid_size;
  cx.started = clock_hundredths();
  if (cx.g > 0 && cx.grid > 0) {
    for (int pass = 0; pass < kMaxPasses && !cx.aborted; ++pass) {
      long made = 0;
      for (int layer = 1; layer <= LAYER_MAX && !cx.aborted; ++layer) {
        if (layer > num_layers) break;
        made += layer_pass(&cx, layer);
        if (abort_poll()) cx.aborted = true;
      }
      if (made == 0) break;
    }
  }
  if (cx.total) design_changed(OBJ_TRC);
  record.commit();
  stat_clear_row(0);
  wait_cursor_end();
  (void)abort_poll();
  return 1;
}
