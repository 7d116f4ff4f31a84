#include "engine/router/route_cleanup.h"

#include <cstdlib>

#include "engine/db/design.h"
#include "engine/db/flag_bits.h"
#include "engine/db/sizes.h"
#include "engine/db/trc.h"
#include "engine/db/trc_dir.h"
#include "engine/db/trc_query.h"
#include "engine/edit/drag.h"
#include "engine/router/route_profile.h"
#include "host/pump.h"

namespace {

constexpr int kPasses = 25;
constexpr int32_t kShort = 120;  // a run shorter than this may be folded away
constexpr int32_t kReach = 121;
// The sweeps report pieces that overlap the segment's span strictly; one
// unit more takes in the runs that only meet it at an end (a jog's runs).
constexpr int32_t kTouch = 1;

// A straight horizontal or vertical segment: constant coordinate c, span
// [lo, hi] along its direction.
struct straight {
  int kind;
  int layer;
  uint32_t net;
  int32_t c, lo, hi;
  int32_t length() const { return hi - lo; }
  // The point at position v along the segment's direction on line cc.
  void point(int32_t v, int32_t cc, int32_t* x, int32_t* y) const {
    if (kind == TRC_HOR) {
      *x = v;
      *y = cc;
    } else {
      *x = cc;
      *y = v;
    }
  }
};

straight of(const trc_handle* h) {
  const auto* seg = static_cast<const trc_seg*>(h->rec);
  return {h->kind & (TRC_HOR | TRC_VER),
          static_cast<int>(h->layer),
          h->rec->net,
          h->a,
          h->b,
          seg->high};
}

struct move {
  int32_t x0, y0, x1, y1;
};

struct cleanup_state {
  bool changed = false;
  // Set while a move's follow-up is only looked for: the move found is
  // recorded, not made.
  bool nesting = false;
  bool found = false;
  move follow{};
};
cleanup_state st;

// Makes the move, or only records it while nesting. 1 done (or recorded).
int do_move(const move& m, int layer) {
  if (st.nesting) {
    st.follow = m;
    st.found = true;
    return 1;
  }
  return jog_drag(m.x0, m.y0, m.x1, m.y1, layer);
}

// Folds a (shorter than 120) into the line of its parallel b: the
// perpendicular segment that joins the two lines at one end of a is dragged
// to a's other end, so a has no length left.
int jog_fold(const straight& a, const straight& b) {
  const int32_t lo = a.c < b.c ? a.c : b.c;
  const int32_t hi = a.c < b.c ? b.c : a.c;
  const int perpendicular = a.kind == TRC_HOR ? TRC_VER : TRC_HOR;
  const int32_t ends[2] = {a.lo, a.hi};
  for (int e = 0; e < 2; ++e) {
    int32_t x, y;
    a.point(ends[e], a.c, &x, &y);
    trc_handle* q = trc_find_near(x, y, 1, a.layer, perpendicular);
    if (!q) continue;
    const straight qs = of(q);
    trc_handle_free(q);
    if (qs.net != a.net || qs.lo > lo || qs.hi < hi) continue;
    move m{};
    a.point(ends[e], a.c, &m.x0, &m.y0);
    a.point(ends[1 - e], a.c, &m.x1, &m.y1);
    return do_move(m, a.layer);
  }
  return 0;
}

struct solv_context {
  straight s;
  int done = 0;
};

int solv_candidate(trc_handle* h, void* context) {
  auto* c = static_cast<solv_context*>(context);
  const straight& s = c->s;
  if (h->rec->net != s.net || (h->kind & (TRC_HOR | TRC_VER)) != s.kind) return TRC_GO_ON;
  const straight p = of(h);
  if (p.c == s.c) return TRC_GO_ON;
  if (s.length() < kShort && jog_fold(s, p)) {
    c->done = 1;
    return TRC_STOP;
  }
  if (p.length() < kShort && jog_fold(p, s)) {
    c->done = 1;
    return TRC_STOP;
  }
  // The shorter one (p on equal lengths) moves onto the longer one's line.
  const bool p_shorter = p.length() <= s.length();
  const straight& shorter = p_shorter ? p : s;
  const straight& longer = p_shorter ? s : p;
  int32_t v;
  if (p.hi > s.hi)
    v = s.hi;
  else if (p.lo < s.lo)
    v = s.lo;
  else
    v = (p.lo + p.hi) >> 1;
  move m{};
  shorter.point(v, shorter.c, &m.x0, &m.y0);
  shorter.point(v, longer.c, &m.x1, &m.y1);
  if (do_move(m, s.layer)) {
    c->done = 1;
    return TRC_STOP;
  }
  return TRC_GO_ON;
}

int cleanup_seg(trc_handle* h, void*) {
  if (!(h->rec->flags & TRC_AUTOROUTED)) return TRC_GO_ON;
  trc_handle copy;
  trc_handle_copy(&copy, h);
  if (trc_solv(&copy)) st.changed = true;
  return st.changed ? TRC_STOP : TRC_GO_ON;
}

}  // namespace

int trc_solv(const trc_handle* segment) {
  solv_context c;
  c.s = of(segment);
  const straight& s = c.s;
  const int32_t reach = route_profile.free_dir ? s.length() / 4 : kReach;
  int32_t x0, y0, x1, y1;
  // Minus side first, from the segment moved one unit that way; then plus.
  s.point(s.lo, s.c - 1, &x0, &y0);
  s.point(s.hi, s.c - 1, &x1, &y1);
  trc_sweep_minus(x0, y0, x1, y1, reach, kTouch, s.layer, s.kind, solv_candidate, &c);
  if (!c.done) {
    s.point(s.lo, s.c + 1, &x0, &y0);
    s.point(s.hi, s.c + 1, &x1, &y1);
    trc_sweep_plus(x0, y0, x1, y1, reach, kTouch, s.layer, s.kind, solv_candidate, &c);
  }
  return c.done;
}

int jog_drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer) {
  if (!trc_drag(x0, y0, x1, y1, layer)) return 0;
  const bool horizontal = std::llabs(int64_t{x1} - x0) > std::llabs(int64_t{y1} - y0);
  trc_handle* moved = trc_find_near(x1, y1, 1, layer, horizontal ? TRC_VER : TRC_HOR);
  if (!moved) return 1;
  const straight ms = of(moved);
  st.nesting = true;
  st.found = false;
  trc_solv(moved);
  trc_handle_free(moved);
  st.nesting = false;
  if (!st.found) return 1;
  const move f = st.follow;
  const bool f_horizontal = std::llabs(int64_t{f.x1} - f.x0) > std::llabs(int64_t{f.y1} - f.y0);
  bool undo = false;
  if (horizontal && f_horizontal)
    undo = f.x1 == x0;
  else if (!horizontal && !f_horizontal)
    undo = f.y1 == y0;
  else {
    int32_t ax, ay, bx, by;
    ms.point(ms.lo, ms.c, &ax, &ay);
    ms.point(ms.hi, ms.c, &bx, &by);
    undo = (f.x0 == ax && f.y0 == ay && f.x1 == bx && f.y1 == by) ||
           (f.x0 == bx && f.y0 == by && f.x1 == ax && f.y1 == ay);
  }
  if (undo) {
    trc_drag(x1, y1, x0, y0, layer);
    return 0;
  }
  trc_drag(f.x0, f.y0, f.x1, f.y1, layer);
  return 1;
}

int route_cleanup() {
  for (int pass = 0; pass < kPasses; ++pass) {
    if (abort_poll()) return 0;
    st.changed = false;
    trc_sweep(board_min.x, board_min.y, board_max.x, board_max.y, 1, 0, 0, TRC_HOR | TRC_VER,
              cleanup_seg, nullptr);
    if (!st.changed) break;
  }
  return 1;
}
