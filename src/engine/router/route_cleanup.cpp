#include "engine/router/route_cleanup.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/flag_bits.h"
#include "engine/db/journal.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_dir.h"
#include "engine/db/trc_query.h"
#include "engine/edit/cleanup_marks.h"
#include "engine/edit/drag.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/trace_edit.h"
#include "engine/edit/trim.h"
#include "engine/edit/via_edit.h"
#include "engine/router/autoroute.h"
#include "engine/router/route_guard.h"
#include "engine/router/route_profile.h"
#include "engine/router/route_run.h"
#include "engine/router/route_window.h"
#include "host/pump.h"
#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"

namespace {

constexpr int kPasses = 25;
constexpr int32_t kShort = 120;  // a run shorter than this may be folded away
constexpr int32_t kReach = 121;
// The sweeps report pieces that overlap the segment's span strictly; one
// unit more takes in the runs that only meet it at an end (a jog's runs).
constexpr int32_t kTouch = 1;
constexpr int32_t kHugMin = 120;   // shortest run that is hugged
constexpr int kProbeDepth = 20;    // deepest nesting of the free-length probe
constexpr int32_t kPadNear = 90;   // pads within this of a segment are reworked
constexpr int32_t kPadRow = 120;   // two pads this far apart or less form a row
constexpr int32_t kLongLeg = 120;  // a leg longer than this leaves the row
constexpr int32_t kLongRun = 120;  // a run longer than this must follow its layer
constexpr int32_t kMinStep = 30;   // the second clean-up's least step

// A straight horizontal or vertical segment: constant coordinate c, span
// [lo, hi] along its direction.
struct straight {
  int kind;
  int layer;
  uint32_t net;
  int code;
  int flags;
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
          h->rec->code & 63,
          h->rec->flags,
          h->a,
          h->b,
          seg->high};
}

int other_kind(int kind) { return kind == TRC_HOR ? TRC_VER : TRC_HOR; }

// The grid point at or below v.
int32_t grid_floor(int32_t v) {
  const int32_t g = grid_size > 0 ? grid_size : 1;
  int32_t q = v / g;
  if (v % g != 0 && v < 0) --q;
  return q * g;
}

bool horizontal_move(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return std::llabs(int64_t{x1} - x0) > std::llabs(int64_t{y1} - y0);
}

struct move {
  int32_t x0, y0, x1, y1;
};

struct best_pad {
  bool set = false;
  pad_handle pad{};
  int64_t d2 = 0;
};

struct cleanup_state {
  bool changed = false;   // the first clean-up's pass
  bool changed2 = false;  // the second clean-up's pass (and the pad-exit sweeps)
  // Set while a move's follow-up is only looked for: the move found is
  // recorded, not made.
  bool nesting = false;
  bool found = false;
  move follow{};
  int depth = 0;  // nesting of hug_free_len
  best_pad* best = nullptr;
  best_pad exit_pad;
  best_pad* exit_saved = nullptr;
  int exit_dir = 0;
  int vias_taken = 0;
};
cleanup_state st;
std::vector<cleanup_moved_at> moves;

// Notes a point of a piece about to be changed (its first end).
void note_move(const trc_handle* h) {
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (trc_seg_ends(h, &x1, &y1, &x2, &y2)) moves.push_back({x1, y1, static_cast<int>(h->layer)});
}

// ---- The log of moves ----------------------------------------------------------------

// The moves the log knows: a jog drag, a pad rework drag, a hugging drag.
enum move_op { MOVE_JOG = 1, MOVE_REWORK, MOVE_HUG };

struct logged_move {
  int op;
  int32_t x0, y0, x1, y1;
  int layer, kind;
  bool moved;
  // What a failed move left behind besides the copper, given back when it is
  // skipped: the follow-up it looked for may have marked a pass changed and
  // noted the piece it would have moved.
  bool changed = false, changed2 = false;
  std::vector<cleanup_moved_at> noted;
  bool same(const logged_move& o) const {
    return op == o.op && x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1 && layer == o.layer &&
           kind == o.kind;
  }
};

enum class log_mode { off, record, replay };

}  // namespace

struct route_cleanup_log::state {
  log_mode mode = log_mode::off;
  std::vector<logged_move> moves;
  size_t next = 0;
  int skipped = 0;
  bool departed = false;
};

namespace {

route_cleanup_log::state* active_log = nullptr;

// Makes the move (make() gives its outcome) through the active log: recorded,
// or skipped when the replay reads that it failed.
template <class Make>
int logged(int op, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer, int kind, Make make) {
  route_cleanup_log::state* log = active_log;
  if (!log || log->mode == log_mode::off) return make();
  const logged_move key{op, x0, y0, x1, y1, layer, kind, false, false, false, {}};
  if (log->mode == log_mode::record) {
    // Its place is taken first: a move made inside it comes after it.
    const size_t at = log->moves.size();
    log->moves.push_back(key);
    const bool changed = st.changed, changed2 = st.changed2;
    const size_t noted = moves.size();
    const int r = make();
    logged_move& e = log->moves[at];
    e.moved = r != 0;
    if (!r) {
      e.changed = !changed && st.changed;
      e.changed2 = !changed2 && st.changed2;
      if (moves.size() > noted) e.noted.assign(moves.begin() + noted, moves.end());
    }
    return r;
  }
  if (log->next < log->moves.size() && log->moves[log->next].same(key)) {
    const logged_move& e = log->moves[log->next++];
    if (!e.moved) {
      if (e.changed) st.changed = true;
      if (e.changed2) st.changed2 = true;
      moves.insert(moves.end(), e.noted.begin(), e.noted.end());
      ++log->skipped;
      return 0;
    }
    const int r = make();
    if (!r) {
      log->mode = log_mode::off;
      log->departed = true;
    }
    return r;
  }
  log->mode = log_mode::off;
  log->departed = true;
  return make();
}

// ---- Drags ---------------------------------------------------------------------------

// The straight segment the drag takes at (x, y): across the move.
struct dragged {
  bool found = false;
  straight s{};
};

dragged dragged_at(int32_t x0, int32_t y0, bool horizontal, int layer) {
  dragged d;
  trc_handle* h = trc_find_near(x0, y0, 1, layer, horizontal ? TRC_VER : TRC_HOR);
  if (h) {
    d.found = true;
    d.s = of(h);
    trc_handle_free(h);
  }
  return d;
}

// Hanging copper after a drag. A piece of the dragged segment's net along
// the move that ended at one of the segment's old ends (a jog the move used
// up, wholly or in part, or lengthened past the moved line) may be left
// hanging there: its free part goes. A piece that goes wholly may leave the
// pieces at its other end hanging in turn; they are trimmed the same way.
// Only ends that touched something before are looked at, and a trim stops at
// the first contact, so nothing that connects anything goes.
struct end_pieces {
  int32_t x, y;
  uint32_t net;
  std::vector<trc_handle> found;
};

// The straight pieces of the net on the layer with an end at (x, y).
std::vector<trc_handle> pieces_ending_at(int32_t x, int32_t y, int layer, uint32_t net, int kinds) {
  end_pieces at{x, y, net, {}};
  trc_sweep(
      x, y, x, y, 0, 0, layer, kinds,
      [](trc_handle* h, void* context) {
        auto* c = static_cast<end_pieces*>(context);
        int32_t x1, y1, x2, y2;
        trc_seg_ends(h, &x1, &y1, &x2, &y2);
        if (h->rec->net == c->net && ((x1 == c->x && y1 == c->y) || (x2 == c->x && y2 == c->y))) {
          trc_handle copy;
          trc_handle_copy(&copy, h);
          c->found.push_back(copy);
        }
        return TRC_GO_ON;
      },
      &at);
  return at.found;
}

constexpr int kTrimChain = 8;  // how far a chain of hanging pieces is followed

void hanging_trim_at(int32_t x, int32_t y, int layer, uint32_t net, int kinds, int depth) {
  if (depth >= kTrimChain) return;
  // Ends and kinds first: a trim changes the store under the handles.
  struct end_of {
    int kind;
    int32_t x1, y1, x2, y2;
  };
  std::vector<end_of> ends;
  for (const trc_handle& h : pieces_ending_at(x, y, layer, net, kinds)) {
    end_of e{h.kind & TRC_STRAIGHT, 0, 0, 0, 0};
    trc_seg_ends(&h, &e.x1, &e.y1, &e.x2, &e.y2);
    ends.push_back(e);
  }
  for (const end_of& e : ends) {
    trc_handle* p = trc_find_line(e.x1, e.y1, e.x2, e.y2, 0, layer, e.kind);
    if (!p) continue;
    const bool first = e.x1 == x && e.y1 == y;
    const int cut = p->rec->net == net ? trc_trim_free_end(p, first ? 1 : 2, 1) : 0;
    trc_handle_free(p);
    if (!cut) continue;
    // Gone wholly when nothing of its kind lies next to its far end any more.
    const int32_t fx = first ? e.x2 : e.x1, fy = first ? e.y2 : e.y1;
    const int32_t nx = fx + (x > fx) - (x < fx), ny = fy + (y > fy) - (y < fy);
    trc_handle* rest = trc_find_near_net(nx, ny, 0, layer, net, -1, e.kind);
    if (rest) {
      trc_handle_free(rest);
      continue;
    }
    hanging_trim_at(fx, fy, layer, net, TRC_STRAIGHT, depth + 1);
  }
}

// The old ends of the segment about to be dragged that touch a piece along
// the move (only those can be left hanging by it).
struct drag_ends {
  int count = 0;
  int32_t x[2], y[2];
};

drag_ends touched_ends(const dragged& d) {
  drag_ends out;
  if (!d.found) return out;
  const int32_t ends[2] = {d.s.lo, d.s.hi};
  for (int32_t e : ends) {
    int32_t x, y;
    d.s.point(e, d.s.c, &x, &y);
    if (pieces_ending_at(x, y, d.s.layer, d.s.net, other_kind(d.s.kind)).empty()) continue;
    out.x[out.count] = x;
    out.y[out.count] = y;
    ++out.count;
  }
  return out;
}

// How near a copper area a move must not come: the pieces a drag rebuilds
// reach a grid step or two beyond the move, with their widths and
// clearances.
int32_t pour_reach() {
  const int32_t g = std::max<int32_t>(grid_size, kMinStep);
  return 2 * g + 2 * trc_max_width() + trc_max_clearance() + 255;
}

// Whether a via at (x, y) with the via's layers would come near a copper
// area (see pour_reach).
bool via_near_pour(const pad_handle* via, int32_t x, int32_t y) {
  for (int l = 1; l <= num_layers && l <= LAYER_MAX; ++l)
    if ((via->pad->mask & layer_bit(l)) &&
        route_pour_near(std::min(x, via->x), std::min(y, via->y), std::max(x, via->x),
                        std::max(y, via->y), l, pour_reach()))
      return true;
  return false;
}

// The segment drag with the hanging jogs trimmed. 1 moved.
int drag_tidy(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer) {
  // A drag may carry vias along, which reach every layer.
  for (int l = 1; l <= num_layers && l <= LAYER_MAX; ++l)
    if (route_pour_near(x0, y0, x1, y1, l, pour_reach())) return 0;
  const bool horizontal = horizontal_move(x0, y0, x1, y1);
  const dragged d = dragged_at(x0, y0, horizontal, layer);
  const drag_ends ends = touched_ends(d);
  if (!trc_drag(x0, y0, x1, y1, layer)) return 0;
  for (int i = 0; i < ends.count; ++i)
    hanging_trim_at(ends.x[i], ends.y[i], layer, d.s.net, other_kind(d.s.kind), 0);
  return 1;
}

// Whether the follow-up f of the move m only undoes it: both along one axis
// and ending where m started, or across it and running from one end of the
// moved segment to its other end (a fold of it).
bool follow_undoes(const move& m, const move& f, const straight& moved) {
  const bool h = horizontal_move(m.x0, m.y0, m.x1, m.y1);
  const bool fh = horizontal_move(f.x0, f.y0, f.x1, f.y1);
  if (h && fh) return f.x1 == m.x0;
  if (!h && !fh) return f.y1 == m.y0;
  int32_t ax, ay, bx, by;
  moved.point(moved.lo, moved.c, &ax, &ay);
  moved.point(moved.hi, moved.c, &bx, &by);
  return (f.x0 == ax && f.y0 == ay && f.x1 == bx && f.y1 == by) ||
         (f.x0 == bx && f.y0 == by && f.x1 == ax && f.y1 == ay);
}

// ---- Jog removal -----------------------------------------------------------------------

// Makes the move, or only records it while nesting. 1 done (or recorded).
int do_move(const move& m, int layer) {
  if (st.nesting) {
    st.follow = m;
    st.found = true;
    return 1;
  }
  return jog_drag(m.x0, m.y0, m.x1, m.y1, layer);
}

int fold(const straight& a, const straight& b) {
  const int32_t lo = std::min(a.c, b.c);
  const int32_t hi = std::max(a.c, b.c);
  const int32_t ends[2] = {a.lo, a.hi};
  for (int e = 0; e < 2; ++e) {
    int32_t x, y;
    a.point(ends[e], a.c, &x, &y);
    trc_handle* q = trc_find_near(x, y, 1, a.layer, other_kind(a.kind));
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
  if ((s.length() < kShort && fold(s, p)) || (p.length() < kShort && fold(p, s))) {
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

// ---- Hugging -----------------------------------------------------------------------------

struct hug_line {
  int kind, layer, code;
};

int32_t blocked_len(const hug_line& l, int32_t c, int32_t lo, int32_t hi, uint32_t net) {
  return (hi - lo) - hug_free_len(l.kind, l.layer, l.code, c, lo, hi, net, 0);
}

// What a hugging move at one span comes to.
enum hug_result { HUG_NONE, HUG_MOVED, HUG_REFUSED };

hug_result hug_move_span(const straight& s, int d, int32_t lo, int32_t hi) {
  const int32_t g = grid_size;
  const hug_line l{s.kind, s.layer, s.code};
  const int32_t mid = (lo + hi) >> 1;
  const int32_t c2 = s.c + d * g;
  int32_t a = 0, b = 0;
  if (hug_probe(s.kind, s.layer, s.code, c2, mid, lo, hi, s.net, &a, &b)) {
    const int32_t len = b - a;
    bool go = !(len < 60 || (len < 120 && a != lo && b != hi));
    if (go) {
      const int32_t b2 = blocked_len(l, s.c + 2 * d * g, a, b, ANY_NET);
      const int32_t bb = blocked_len(l, s.c - d * g, a, b, ANY_NET);
      go = len <= 3 * b2 && ((b2 > bb && b2 > 60) ||
                             (b2 + g >= bb && bb == blocked_len(l, s.c - d * g, a, b, s.net) &&
                              b2 > blocked_len(l, s.c + 2 * d * g, a, b, s.net)));
    }
    move m{};
    s.point(mid, s.c, &m.x0, &m.y0);
    s.point(mid, c2, &m.x1, &m.y1);
    if (go && len < 241) {
      trc_handle* at = trc_find_near(m.x0, m.y0, 0, s.layer, s.kind);
      if (at) {
        const straight here = of(at);
        trc_handle_free(at);
        go = here.lo == a || here.hi == b;
      }
    }
    if (go) {
      if (st.nesting) {
        st.follow = m;
        st.found = true;
        return HUG_MOVED;
      }
      const int moved = logged(MOVE_HUG, m.x0, m.y0, m.x1, m.y1, s.layer, s.kind, [&] {
        hug_drag_active = 1;
        const int r = drag_tidy(m.x0, m.y0, m.x1, m.y1, s.layer);
        hug_drag_active = 0;
        return r;
      });
      if (!moved) return HUG_REFUSED;
      st.changed = true;
      return HUG_MOVED;
    }
  }
  // Skipped or blocked at the middle: the lower part, then the upper part.
  const int32_t p = grid_floor(mid - g);
  if (p > lo + 60) {
    const hug_result r = hug_move_span(s, d, lo, p);
    if (r != HUG_NONE) return r;
  }
  const int32_t q = grid_floor(mid + 2 * g);
  if (q + 60 < hi) return hug_move_span(s, d, q, hi);
  return HUG_NONE;
}

// ---- Pad rework --------------------------------------------------------------------------

// Any straight segment: its ends (trc_seg_ends order) and kind.
struct piece {
  int kind, layer;
  uint32_t net;
  int32_t x1, y1, x2, y2;
};

piece piece_of(const trc_handle* h) {
  piece p{h->kind & TRC_STRAIGHT, static_cast<int>(h->layer), h->rec->net, 0, 0, 0, 0};
  trc_seg_ends(h, &p.x1, &p.y1, &p.x2, &p.y2);
  return p;
}

int32_t rework_step() { return std::max<int32_t>(grid_size, kMinStep); }

bool is_via(const pad_rec* p) { return p->code >= PAD_CODE_VIA || !p->cmp; }

int layer_direction(int layer) { return layer >= 1 && layer <= 32 ? layer_dir[layer - 1] : 0; }

// Makes a rework move, or records it while nesting.
int rework_move(const move& m, int layer, int kind) {
  if (st.nesting) {
    st.follow = m;
    st.found = true;
    return 1;
  }
  return pad_rework_drag(m.x0, m.y0, m.x1, m.y1, layer, kind);
}

// The drag with its retry cut to one grid step. 1 moved.
int drag_or_step(move* m, int layer) {
  if (drag_tidy(m->x0, m->y0, m->x1, m->y1, layer)) return 1;
  const int32_t g = grid_size;
  const int32_t dx = m->x1 - m->x0, dy = m->y1 - m->y0;
  if (std::abs(dx) > g) {
    m->x1 = m->x0 + (dx > 0 ? g : -g);
    m->y1 = m->y0;
  } else if (std::abs(dy) > g) {
    m->y1 = m->y0 + (dy > 0 ? g : -g);
    m->x1 = m->x0;
  } else {
    return 0;
  }
  return drag_tidy(m->x0, m->y0, m->x1, m->y1, layer);
}

int pad_rework_offline(const piece& s, int32_t line, int32_t v, int column) {
  const int32_t t = rework_step();
  // The end nearer the line across its direction.
  int32_t ex, ey, ox, oy;
  const bool first = column ? (std::abs(s.x1 - line) < std::abs(s.x2 - line) ||
                               (std::abs(s.x1 - line) == std::abs(s.x2 - line) && s.x1 <= s.x2))
                            : std::abs(s.y1 - line) <= std::abs(s.y2 - line);
  if (first) {
    ex = s.x1, ey = s.y1, ox = s.x2, oy = s.y2;
  } else {
    ex = s.x2, ey = s.y2, ox = s.x1, oy = s.y1;
  }
  move m{};
  if (s.kind == TRC_HOR || s.kind == TRC_VER) {
    if (column) {
      const int32_t y = std::clamp(v, std::min(s.y1, s.y2), std::max(s.y1, s.y2));
      m = {ex, y, ex <= line ? ex - t : ex + t, y};
    } else {
      const int32_t x = std::clamp(v, std::min(s.x1, s.x2), std::max(s.x1, s.x2));
      m = {x, ey, x, ey <= line ? ey - t : ey + t};
    }
  } else if (column) {
    m = {ex, ey, ex + (ox >= ex ? t : -t), ey};
  } else {
    m = {ex, ey, ex, ey + (oy >= ey ? t : -t)};
  }
  return rework_move(m, s.layer, s.kind);
}

int rework_seg(const trc_handle* h);
int jog_drag_made(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer);
int pad_rework_drag_made(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer, int kind);

}  // namespace

// ---- The first clean-up ----------------------------------------------------------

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

int jog_fold(const trc_handle* a, const trc_handle* b) { return fold(of(a), of(b)); }

int jog_drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer) {
  return logged(MOVE_JOG, x0, y0, x1, y1, layer, 0,
                [&] { return jog_drag_made(x0, y0, x1, y1, layer); });
}

namespace {

int jog_drag_made(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer) {
  // One level of the caller's record: an undone move is rolled back exactly.
  edit_scope level;
  if (!drag_tidy(x0, y0, x1, y1, layer)) return 0;
  const bool horizontal = horizontal_move(x0, y0, x1, y1);
  trc_handle* moved = trc_find_near(x1, y1, 1, layer, horizontal ? TRC_VER : TRC_HOR);
  if (!moved) {
    level.commit();
    return 1;
  }
  const straight ms = of(moved);
  st.nesting = true;
  st.found = false;
  trc_solv(moved);
  trc_handle_free(moved);
  st.nesting = false;
  if (!st.found) {
    level.commit();
    return 1;
  }
  const move f = st.follow;
  if (follow_undoes({x0, y0, x1, y1}, f, ms)) {
    level.rollback();
    return 0;
  }
  drag_tidy(f.x0, f.y0, f.x1, f.y1, layer);
  level.commit();
  return 1;
}

}  // namespace

int trc_hug(const trc_handle* segment) {
  const straight s = of(segment);
  const int32_t g = grid_size;
  if (s.length() < kHugMin || g <= 0) return 0;
  if (trc_code_width(s.code) + trc_code_clearance(s.code) > g) return 0;
  const int32_t span = s.length();
  const int32_t o_plus =
      span - hug_free_len(s.kind, s.layer, s.code, s.c + g, s.lo, s.hi, s.net, 1);
  const int32_t a_plus =
      span - hug_free_len(s.kind, s.layer, s.code, s.c + g, s.lo, s.hi, ANY_NET, 0);
  const int32_t o_minus =
      span - hug_free_len(s.kind, s.layer, s.code, s.c - g, s.lo, s.hi, s.net, -1);
  const int32_t a_minus =
      span - hug_free_len(s.kind, s.layer, s.code, s.c - g, s.lo, s.hi, ANY_NET, 0);
  if (o_minus >= o_plus && o_minus > a_plus + g && o_minus != a_minus) return hug_move(segment, -1);
  if (o_plus >= o_minus && o_plus > a_minus + g && o_plus != a_plus) return hug_move(segment, 1);
  return 0;
}

int32_t hug_free_len(int kind, int layer, int code, int32_t c, int32_t lo, int32_t hi, uint32_t net,
                     int direction) {
  if (st.depth >= kProbeDepth) return 0;
  struct depth_guard {
    depth_guard() { ++st.depth; }
    ~depth_guard() { --st.depth; }
  } guard;
  const int32_t g = grid_size;
  const int32_t m = grid_snap((lo + hi) >> 1);
  int32_t a = 0, b = 0, p, q;
  int32_t total = 0;
  if (hug_probe(kind, layer, code, c, m, lo, hi, net, &a, &b)) {
    total = b - a;
    if (direction)
      total -= (b - a) - hug_free_len(kind, layer, code, c + direction * g, a, b, ANY_NET, 0);
    q = b + 2 * g;
    p = a - 2 * g;
  } else {
    p = grid_floor(m - g);
    q = grid_floor(m + 2 * g);
  }
  if (q + g < hi) total += hug_free_len(kind, layer, code, c, q, hi, net, direction);
  if (p > lo + g) total += hug_free_len(kind, layer, code, c, lo, p, net, direction);
  return total;
}

int hug_probe(int kind, int layer, int code, int32_t c, int32_t m, int32_t lo, int32_t hi,
              uint32_t net, int32_t* a, int32_t* b) {
  if (hi <= lo || m < lo || m > hi) return 0;
  const bool hor = kind == TRC_HOR;
  int32_t x1 = hor ? lo : c, y1 = hor ? c : lo, x2 = hor ? hi : c, y2 = hor ? c : hi;
  const int32_t sx1 = x1, sy1 = y1, sx2 = x2, sy2 = y2;
  if (!trc_expand(hor ? m : c, hor ? c : m, &x1, &y1, &x2, &y2, layer, net, code, 0)) return 0;
  drag_extent_snap(sx1, sy1, sx2, sy2, &x1, &y1, &x2, &y2, grid_size);
  const int32_t ra = hor ? std::min(x1, x2) : std::min(y1, y2);
  const int32_t rb = hor ? std::max(x1, x2) : std::max(y1, y2);
  if (rb <= ra || m < ra || m > rb) return 0;
  *a = ra;
  *b = rb;
  return 1;
}

int hug_move(const trc_handle* segment, int direction) {
  const straight s = of(segment);
  return hug_move_span(s, direction < 0 ? -1 : 1, s.lo, s.hi) == HUG_MOVED ? 1 : 0;
}

namespace {

int cleanup_seg(trc_handle* h, void*) {
  if (!(h->rec->flags & TRC_AUTOROUTED)) return TRC_GO_ON;
  trc_handle copy;
  trc_handle_copy(&copy, h);
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  const bool ends = trc_seg_ends(h, &x1, &y1, &x2, &y2) != 0;
  const int layer = static_cast<int>(h->layer);
  if (trc_solv(&copy)) {
    st.changed = true;
  } else if (!via_reduce_running && router_hugging_get() && of(&copy).length() >= kHugMin) {
    if (trc_hug(&copy)) st.changed = true;
  }
  if (st.changed && ends) moves.push_back({x1, y1, layer});
  return st.changed ? TRC_STOP : TRC_GO_ON;
}

}  // namespace

int route_cleanup(int poll) {
  for (int pass = 0; pass < kPasses; ++pass) {
    if (poll && abort_poll()) return 0;
    st.changed = false;
    // Only marked pieces are cleaned up: the sweep passes over the rest.
    trc_sweep_marked(board_min.x, board_min.y, board_max.x, board_max.y, 0, TRC_HOR | TRC_VER,
                     cleanup_seg, nullptr);
    if (!st.changed) break;
  }
  return 1;
}

// ---- The second clean-up ---------------------------------------------------------

namespace {

struct pad_search {
  piece s;
  const trc_handle* seg;
  gseg* line;
  bool stop = false;
};

int pad_candidate(pad_handle* h, void* context) {
  auto* c = static_cast<pad_search*>(context);
  if (is_via(h->pad)) return TRC_GO_ON;
  int32_t x1, y1, x2, y2, corner, clearance;
  pad_extent(h, &x1, &y1, &x2, &y2, &corner, &clearance);
  gbox* box = box_new(x1, y1, x2, y2);
  const int64_t d = seg_box_dist2(c->line, box);
  box_free(box);
  if (d > int64_t{kPadNear} * kPadNear) return TRC_GO_ON;
  best_pad* best = st.best;
  int r = 0;
  if ((!best->set || d < best->d2) && pad_rework_accept(c->s.layer, c->s.kind, h)) {
    if (best->set) {
      r = pad_rework_pair(c->seg, h, &best->pad);
    } else {
      best->set = true;
      best->pad = *h;
      best->d2 = d;
    }
  } else if (best->set) {
    r = pad_rework_pair(c->seg, &best->pad, h);
  }
  if (r) {
    st.changed2 = true;
    c->stop = true;
    return 1;
  }
  return TRC_GO_ON;
}

int rework_seg(const trc_handle* h) {
  if (!(h->rec->flags & TRC_AUTOROUTED)) return 0;
  const piece s = piece_of(h);
  const int32_t extent = s.kind == TRC_VER ? std::abs(s.y2 - s.y1) : std::abs(s.x2 - s.x1);
  if (extent > kLongRun && layer_direction(s.layer) != s.kind && !route_profile.free_dir) return 0;
  best_pad local;
  best_pad* saved = st.best;
  st.best = &local;
  const size_t noted = moves.size();
  note_move(h);
  pad_search c{s, h, seg_new(s.x1, s.y1, s.x2, s.y2)};
  pad_sweep(std::min(s.x1, s.x2), std::min(s.y1, s.y2), std::max(s.x1, s.x2), std::max(s.y1, s.y2),
            0, kPadNear, s.layer, pad_candidate, &c);
  seg_free(c.line);
  st.best = saved;
  if (!c.stop) moves.resize(noted);
  return c.stop ? 1 : 0;
}

}  // namespace

void route_cleanup2(int whole) {
  const route_rect area =
      whole ? route_rect{board_min.x, board_min.y, board_max.x, board_max.y} : route_win;
  best_pad none;
  best_pad* saved = st.best;
  if (!st.best) st.best = &none;
  for (int pass = 0; pass < kPasses; ++pass) {
    st.changed2 = false;
    const size_t steps = journal_steps();
    // pad_rework_seg reworks only marked pieces: the sweep passes over the rest.
    trc_sweep_marked(area.x1, area.y1, area.x2, area.y2, 0, TRC_STRAIGHT, pad_rework_seg, nullptr);
    if (!st.changed2) break;
    // A pass that stored nothing (every move it tried failed, though the
    // follow-up one of them looked for marked the pass changed) leaves the
    // copper as the pass found it: the next pass would try the same moves
    // with the same outcomes, and so would every pass after it.
    if (edit_active() && journal_steps() == steps) break;
  }
  st.best = saved;
  if (whole) {
    // The moves leave stubs behind (a run's old end, a leg to where a
    // neighbour was): the marked pieces' loose ends are cut back first.
    loose_trim_scope trim;
    trim.net = autoroute_net;
    trc_route_loose_trim(trim);
    trc_route_marks_clear(TRC_STRAIGHT);
  }
}

int pad_rework_seg(trc_handle* segment, void*) {
  trc_handle copy;
  trc_handle_copy(&copy, segment);
  rework_seg(&copy);
  return TRC_GO_ON;
}

int pad_rework_accept(int layer, int kind, const pad_handle* pad) {
  if (kind == TRC_D45 || kind == TRC_D135) return 1;
  const int dir = layer_direction(layer);
  if ((kind == TRC_HOR && dir == TRC_VER) || (kind == TRC_VER && dir == TRC_HOR)) return 1;
  return !drill_has_hole(pad->pad->code) && pad_on_layer(pad->pad, layer, 0) ? 1 : 0;
}

int pad_rework_pair(const trc_handle* segment, const pad_handle* a, const pad_handle* b) {
  const piece s = piece_of(segment);
  if (a->y == b->y && std::abs(a->x - b->x) <= kPadRow && s.kind != TRC_VER &&
      std::max(s.x1, s.x2) > std::min(a->x, b->x))
    return pad_rework(segment, a->y, a->x, 0);
  if (a->x == b->x && std::abs(a->y - b->y) <= kPadRow && s.kind != TRC_HOR &&
      std::max(s.y1, s.y2) > std::min(a->y, b->y))
    return pad_rework(segment, a->x, a->y, 1);
  return 0;
}

int pad_rework(const trc_handle* segment, int32_t line, int32_t v, int column) {
  const piece s = piece_of(segment);
  const bool on_line =
      column ? (s.kind == TRC_VER && s.x1 == line) : (s.kind == TRC_HOR && s.y1 == line);
  if (!on_line) return pad_rework_offline(s, line, v, column);
  const int32_t t = rework_step();
  const straight ss = of(segment);
  // The end farther from v (the low end on ties).
  const int32_t end = std::abs(ss.lo - v) >= std::abs(ss.hi - v) ? ss.lo : ss.hi;
  int32_t ex, ey;
  ss.point(end, ss.c, &ex, &ey);
  const best_pad* best = st.best;
  if (best && best->set && drill_has_hole(best->pad.pad->code)) {
    pad_handle* under = pad_find_near(ex, ey, search_margin, s.layer);
    if (under) {
      int r = 0;
      if (is_via(under->pad)) r = via_rework(under, s.layer, column);
      pad_handle_free(under);
      return r;
    }
  }
  trc_handle* qh = trc_find_near(ex, ey, 0, s.layer, other_kind(ss.kind));
  if (!qh) return 0;
  const straight q = of(qh);
  trc_handle_free(qh);
  const int32_t qmid = (q.lo + q.hi) >> 1;
  move m{};
  if (q.length() > kLongLeg && (q.lo == line || q.hi == line)) {
    // Off the line on the side the leg leaves to.
    const bool up = q.lo == line;
    int32_t to = grid_snap(line);
    if (up && to <= line) to += t;
    if (!up && to >= line) to -= t;
    const int32_t mid = (ss.lo + ss.hi) >> 1;
    ss.point(mid, ss.c, &m.x0, &m.y0);
    ss.point(mid, to, &m.x1, &m.y1);
    return rework_move(m, s.layer, ss.kind);
  }
  if (q.length() >= t && (q.flags & TRC_VARIABLE)) {
    // The bend slides along the line onto the pad.
    q.point(qmid, q.c, &m.x0, &m.y0);
    q.point(qmid, v, &m.x1, &m.y1);
    return rework_move(m, s.layer, q.kind);
  }
  return 0;
}

int pad_rework_drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer, int kind) {
  return logged(MOVE_REWORK, x0, y0, x1, y1, layer, kind,
                [&] { return pad_rework_drag_made(x0, y0, x1, y1, layer, kind); });
}

namespace {

int pad_rework_drag_made(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer, int kind) {
  edit_scope level;
  move first{x0, y0, x1, y1};
  if (!drag_or_step(&first, layer)) return 0;
  trc_handle* moved = trc_find_near(first.x1, first.y1, 1, layer, kind);
  if (!moved) {
    level.commit();
    return 1;
  }
  const bool straight_kind = kind == TRC_HOR || kind == TRC_VER;
  const straight ms = straight_kind ? of(moved) : straight{};
  const bool was_nesting = st.nesting;
  st.nesting = true;
  st.found = false;
  rework_seg(moved);
  trc_handle_free(moved);
  st.nesting = was_nesting;
  if (!st.found) {
    level.commit();
    return 1;
  }
  move f = st.follow;
  if (straight_kind && follow_undoes(first, f, ms)) {
    level.rollback();
    return 0;
  }
  drag_or_step(&f, layer);
  level.commit();
  return 1;
}

}  // namespace

int via_rework(const pad_handle* via, int layer, int column) {
  // A via move is never only looked for: while nesting nothing moves.
  if (st.nesting || !is_via(via->pad) || !st.best || !st.best->set) return 0;
  const pad_handle& best = st.best->pad;
  pad_handle h = *via;
  if (via_near_pour(via, best.x, best.y)) return 0;
  if (via_drag_to(&h, best.x, best.y, layer)) {
    ++st.vias_taken;
    return 1;
  }
  // One step towards the pad from the via's grid point.
  int32_t dx = 0, dy = 0;
  via_shift_offset(via->pad->flags & PAD_SHIFT_MASK, &dx, &dy, via->pad->code);
  const int32_t gx = via->x - dx, gy = via->y - dy;
  const int32_t t = rework_step();
  int32_t tx = gx, ty = gy;
  if (column)
    ty = gy + (best.y >= gy ? t : -t);
  else
    tx = gx + (best.x >= gx ? t : -t);
  pad_handle h2 = *via;
  if (via_near_pour(via, tx, ty)) return 0;
  return via_drag_to(&h2, tx, ty, layer);
}

// ---- The pad-exit clean-up -------------------------------------------------------

int pad_exit_seg(trc_handle* segment, void*) {
  const best_pad* best = st.best;
  if (!best || !best->set) return TRC_GO_ON;
  // The pad's own net's copper is no obstacle to its way out (the free
  // extent passes it), and moving it off the pad could part the net.
  if (segment->rec->net == best->pad.pad->net) return TRC_GO_ON;
  trc_handle copy;
  trc_handle_copy(&copy, segment);
  const piece s = piece_of(&copy);
  const pad_handle& p = best->pad;
  int r = 0;
  if (st.exit_dir == 1) {
    if (std::min(s.y1, s.y2) <= p.y && p.y <= std::max(s.y1, s.y2))
      r = pad_rework(&copy, p.x, p.y, 1);
  } else if (std::min(s.x1, s.x2) <= p.x && p.x <= std::max(s.x1, s.x2)) {
    r = pad_rework(&copy, p.y, p.x, 0);
  }
  if (r) st.changed2 = true;
  return TRC_GO_ON;
}

void pad_exit_begin(const pad_handle* pad, int direction) {
  st.exit_saved = st.best;
  st.exit_pad = best_pad{};
  if (pad) {
    st.exit_pad.set = true;
    st.exit_pad.pad = *pad;
  }
  st.exit_dir = direction;
  st.best = &st.exit_pad;
}

void pad_exit_end() {
  st.best = st.exit_saved;
  st.exit_saved = nullptr;
}

route_cleanup_log::route_cleanup_log() : own_(new state), saved_(active_log) { active_log = own_; }

route_cleanup_log::~route_cleanup_log() {
  active_log = saved_;
  delete own_;
}

void route_cleanup_log::record() {
  *own_ = state{};
  own_->mode = log_mode::record;
}

void route_cleanup_log::replay() {
  own_->mode = log_mode::replay;
  own_->next = 0;
  own_->skipped = 0;
  own_->departed = false;
}

int route_cleanup_log::recorded() const { return static_cast<int>(own_->moves.size()); }
int route_cleanup_log::skipped() const { return own_->skipped; }
bool route_cleanup_log::departed() const { return own_->departed; }

void route_cleanup_moves_clear() { moves.clear(); }
const std::vector<cleanup_moved_at>& route_cleanup_moves() { return moves; }

void pad_rework_changed_clear() { st.changed2 = false; }
int pad_rework_changed() { return st.changed2 ? 1 : 0; }

int route_cleanup_vias_taken() {
  const int n = st.vias_taken;
  st.vias_taken = 0;
  return n;
}

void route_cleanup_reset() {
  st = cleanup_state{};
  moves.clear();
  hug_drag_active = 0;
}
