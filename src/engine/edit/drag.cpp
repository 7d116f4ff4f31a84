// Dragging a straight segment sideways: choosing the segment and the offset,
// the recursive core that finds room (pushing one obstacle of another net
// aside, which may push further ones), the free-extent test and the grid
// snap of a free extent.
//
// The whole drag runs inside one level of the edit record: a drag that
// cannot finish, at any depth, rolls back, so pushed obstacles go back to
// their places. Before the outermost drag commits it checks what it built:
// every piece it laid (rebuild mark) passes the clearance check, and every
// net it touched is connected at least as well as before; otherwise the
// drag is refused and rolled back.
#include "engine/edit/drag.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/disp_hooks.h"
#include "engine/db/drc.h"
#include "engine/db/flag_bits.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/sizes.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "engine/edit/drag_util.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/trace_edit.h"
#include "host/shell_hooks.h"
#include "libs/rtl/basetypes.h"

using namespace drag_util;

namespace {

// A bus of parallel traces pushes one another; deeper chains are refused.
constexpr int kMaxDepth = 12;

int g_nest = 0;                       // trc_drag calls in progress
int g_depth = 0;                      // trc_drag_move recursion depth
int g_last_depth = 0;                 // the deepest push of the last drag
std::vector<const trc_rec*> g_chain;  // segments being dragged (never obstacles)

bool has_net(uint32_t net) { return net != NO_NET && net != ANY_NET; }

// ---- What the drag must keep ---------------------------------------------------------
//
// While the outermost drag runs, the copper and pad stores tell it every
// record they enter, take out or change (trc_watch_add, pad_watch_add), the
// undo steps of nested rollbacks included, so at the end it knows exactly
// what changed. The checks then look only at that:
// - every piece the drag laid (a record entered with the rebuild mark and
//   still stored) passes the clearance check;
// - for every net the drag worked on (the dragged segment's, each pushed
//   obstacle's), the copper and pads that touched a changed record before
//   the drag (the changed one's own contacts at its old place), the laid
//   pieces and the changed pads still stored are all connected to one
//   another. Anything else of the net touched no change, so it reaches one
//   of those objects by the same path as before: the part of the net around
//   the drag is connected at least as well as before. A pad or via of those
//   nets that is gone at the end refuses the drag.
// The connection is a search over the contact lists (copper to copper,
// copper to pads and vias, pads to their copper on every layer of their
// mask; copper areas are reached but not searched through, planes are not
// followed) that starts at one of the objects and stops as soon as all are
// reached, so it stays near the drag instead of covering whole nets.

template <typename Rec, typename Handle>
struct change_state {
  struct entry {
    Handle before{};  // the record as it was before the drag (existed)
    Handle now{};     // the latest handle it was entered with
    bool existed = false;
    bool stored = false;
    bool changed = false;  // a field changed in place
  };
  std::unordered_map<const Rec*, entry> map;

  void tell(const Handle& h, Rec* rec, int change) {
    auto [it, fresh] = map.try_emplace(rec);
    entry& e = it->second;
    if (fresh && change != 1) {
      e.existed = true;
      e.before = h;
    }
    if (change == 1) {
      e.stored = true;
      e.now = h;
    } else if (change == 0) {
      e.stored = false;
    } else {
      if (fresh) {
        e.stored = true;
        e.now = h;
      }
      e.changed = true;
    }
  }
  // Whether the record was there before the drag (and is not one the drag
  // entered).
  bool old(const Rec* rec) const {
    auto it = map.find(rec);
    return it == map.end() || it->second.existed;
  }
};

struct watch_state {
  change_state<trc_rec, trc_handle> copper;
  change_state<pad_rec, pad_handle> pads;
  std::vector<uint32_t> nets;  // the nets whose connection the drag keeps
};
watch_state* g_watch = nullptr;

void copper_told(const trc_handle* h, int change) {
  if (!g_watch || !h->rec) return;
  trc_handle c = *h;
  c.kind &= static_cast<uint8_t>(~TRC_UNSTORED);
  g_watch->copper.tell(c, h->rec, change);
}

void pad_told(const pad_handle* h, int change) {
  if (!g_watch || !h->pad) return;
  pad_handle c = *h;
  c.flags &= static_cast<uint8_t>(~PAD_UNSTORED);
  g_watch->pads.tell(c, h->pad, change);
}

void note_part(const trc_handle* seed) {
  if (!g_watch || !has_net(seed->rec->net)) return;
  std::vector<uint32_t>& nets = g_watch->nets;
  if (std::find(nets.begin(), nets.end(), seed->rec->net) == nets.end())
    nets.push_back(seed->rec->net);
}

// The objects of one net that must end up connected.
struct targets {
  std::unordered_map<const trc_rec*, trc_handle> copper;
  std::unordered_map<const pad_rec*, pad_handle> pads;
};

// Whether every target is reached from the first one (plain touching rule:
// the caller has the drag switch off).
bool joined(uint32_t net, const targets& t) {
  size_t left = t.copper.size() + t.pads.size();
  if (left <= 1) return true;
  std::unordered_set<const trc_rec*> seen_copper;
  std::unordered_set<const pad_rec*> seen_pads;
  std::deque<trc_handle> copper;
  std::deque<pad_handle> pads;
  auto reach_copper = [&](const trc_handle& h) {
    if (!seen_copper.insert(h.rec).second) return;
    if (t.copper.count(h.rec)) --left;
    copper.push_back(h);
  };
  auto reach_pad = [&](const pad_handle& p) {
    if (!seen_pads.insert(p.pad).second) return;
    if (t.pads.count(p.pad)) --left;
    pads.push_back(p);
  };
  if (!t.copper.empty())
    reach_copper(t.copper.begin()->second);
  else
    reach_pad(t.pads.begin()->second);
  std::vector<trc_handle> found;
  std::vector<pad_handle> found_pads;
  while (left > 0 && (!copper.empty() || !pads.empty())) {
    if (!copper.empty()) {
      const trc_handle h = copper.front();
      copper.pop_front();
      if ((h.kind & ~TRC_UNSTORED) == TRC_POLY) continue;  // reached, not searched through
      found.clear();
      trc_contacts_into(&h, &found);
      for (trc_handle& c : found)
        if (c.rec->net == net) {
          c.kind &= static_cast<uint8_t>(~TRC_UNSTORED);
          reach_copper(c);
        }
      found_pads.clear();
      trc_pad_contacts_into(&h, &found_pads);
      for (const pad_handle& p : found_pads)
        if (p.pad->net == net) reach_pad(p);
      continue;
    }
    const pad_handle p = pads.front();
    pads.pop_front();
    for (int l = 1; l <= num_layers && l <= 32; ++l) {
      if (!(p.pad->mask & (1u << (l - 1)))) continue;
      found.clear();
      pad_contacts_into(&p, TRC_ALL, l, &found);
      for (trc_handle& c : found)
        if (c.rec->net == net) {
          c.kind &= static_cast<uint8_t>(~TRC_UNSTORED);
          reach_copper(c);
        }
    }
  }
  return left == 0;
}

// After the drag: every piece it laid passes the clearance check and the
// nets it worked on are connected around it as before.
bool drag_kept() {
  watch_state& w = *g_watch;
  g_watch = nullptr;  // the checks change nothing that matters here
  std::vector<trc_handle> laid;
  for (const auto& [rec, e] : w.copper.map) {
    if (!e.stored || !(rec->flags & TRC_DRAG_DONE) || e.now.layer == LAYER_BOARD) continue;
    laid.push_back(e.now);
  }
  // The same order on every run.
  std::sort(laid.begin(), laid.end(), [](const trc_handle& a, const trc_handle& b) {
    return std::tie(a.layer, a.kind, a.a, a.b) < std::tie(b.layer, b.kind, b.a, b.b);
  });
  bool clear = true;
  for (trc_handle& h : laid) {
    if (clear && !drc_check_trc(&h)) clear = false;
  }
  if (!clear) return false;

  const int was_active = trc_drag_active();
  trc_drag_active_set(0);
  bool ok = true;
  for (const uint32_t net : w.nets) {
    targets t;
    for (const trc_handle& h : laid)
      if (h.rec->net == net) t.copper.emplace(h.rec, h);
    std::vector<trc_handle> found;
    std::vector<pad_handle> found_pads;
    auto take_copper = [&](std::vector<trc_handle>& list) {
      for (trc_handle& c : list)
        if (c.rec->net == net && w.copper.old(c.rec)) {
          c.kind &= static_cast<uint8_t>(~TRC_UNSTORED);
          t.copper.emplace(c.rec, c);
        }
    };
    for (const auto& [rec, e] : w.copper.map) {
      if (!e.existed || e.before.rec->net != net) continue;
      const bool back = e.stored && !e.changed;  // taken out and put back as it was
      if (back) continue;
      if (e.stored) t.copper.emplace(rec, e.now);
      trc_handle before = e.before;
      if (!e.stored) before.kind |= TRC_UNSTORED;
      found.clear();
      trc_contacts_into(&before, &found);
      take_copper(found);
      found_pads.clear();
      trc_pad_contacts_into(&before, &found_pads);
      for (const pad_handle& p : found_pads)
        if (p.pad->net == net && w.pads.old(p.pad)) t.pads.emplace(p.pad, p);
    }
    for (const auto& [rec, e] : w.pads.map) {
      if (!e.existed || rec->net != net) continue;
      // A pad or via of the net that is gone (a via the via drag removed as
      // connected on fewer than two layers) refuses the drag, as a pad no
      // longer reached.
      if (!e.stored) {
        ok = false;
        break;
      }
      if (!e.changed && e.now.x == e.before.x && e.now.y == e.before.y) continue;
      t.pads.emplace(rec, e.now);
      pad_handle before = e.before;
      for (int l = 1; l <= num_layers && l <= 32; ++l) {
        if (!(rec->mask & (1u << (l - 1)))) continue;
        found.clear();
        pad_contacts_into(&before, TRC_ALL, l, &found);
        take_copper(found);
      }
    }
    if (!ok || !joined(net, t)) {
      ok = false;
      break;
    }
  }
  trc_drag_active_set(was_active);
  if (!ok) return false;
  // The rebuild mark comes off the laid pieces (the only ones that carry
  // it), so the end of the drag needs no walk over the whole design.
  for (trc_handle& h : laid)
    trc_head_set(&h, h.rec->net, h.rec->code & 0x3F, h.rec->flags & ~TRC_DRAG_DONE);
  return true;
}

// ---- The free extent --------------------------------------------------------------

// The moved ends narrowed to the free extent around the grab point, snapped
// and tested. 1 when usable.
int extent_find(drag_job* j) {
  j->mode &= ~(DRAG_LEG1 | DRAG_LEG2 | DRAG_SLIDE1 | DRAG_SLIDE2);
  j->given_back[0] = j->given_back[1] = false;
  j->fx1 = j->mx1, j->fy1 = j->my1, j->fx2 = j->mx2, j->fy2 = j->my2;
  if (!trc_expand(j->x, j->y, &j->fx1, &j->fy1, &j->fx2, &j->fy2, j->layer, j->net, j->code, 0))
    return 0;
  drag_extent_snap(j->mx1, j->my1, j->mx2, j->my2, &j->fx1, &j->fy1, &j->fx2, &j->fy2, grid());
  return drag_extent_ok(j);
}

// S's contacts, copied (the lists are freed at once).
void contacts_list(drag_job* j) {
  j->tc.clear();
  j->pc.clear();
  contact_rec* list = trc_contacts(j->seg);
  for (const contact_rec* e = list; e; e = e->next) {
    drag_contact c{};
    c.x = e->x, c.y = e->y;
    c.h = *e->trc;
    c.kind = e->trc->kind & ~TRC_UNSTORED;
    c.code = e->trc->rec->code & 0x3F;
    c.width = trc_obj_width(e->trc);
    j->tc.push_back(c);
  }
  contacts_free(list);
  list = trc_pad_contacts(j->seg);
  for (const contact_rec* e = list; e; e = e->next) {
    drag_pad p{};
    p.h = *e->pad;
    pad_contact_centre(e, j->kind, &p.x, &p.y);
    p.via = e->pad->pad->cmp == nullptr;
    if (p.via) {
      int32_t dx = 0, dy = 0;
      via_shift_offset(e->pad->pad->flags & PAD_SHIFT_MASK, &dx, &dy, e->pad->pad->code);
      p.x -= dx;
      p.y -= dy;
    }
    j->pc.push_back(p);
  }
  pad_contacts_free(list);
}

// The segment of `kind` of another net than S's nearest to (x, y) within m,
// none of the segments being dragged.
bool obstacle_find(const drag_job* j, int32_t m, trc_handle* out) {
  struct ctx {
    const drag_job* j;
    int32_t x, y;
    int64_t best;
    trc_handle found;
    bool any;
  } c{j, j->x, j->y, int64_t{m} * m, {}, false};
  trc_sweep(
      j->x, j->y, j->x, j->y, 1, m, j->layer, j->kind,
      [](trc_handle* h, void* context) {
        auto* cc = static_cast<ctx*>(context);
        if (h->rec->net == cc->j->net) return 0;
        if (std::find(g_chain.begin(), g_chain.end(), h->rec) != g_chain.end()) return 0;
        const int64_t d = trc_pnt_dist2(h, cc->x, cc->y);
        if (d <= cc->best && (!cc->any || d < cc->best)) {
          cc->best = d;
          cc->found = *h;
          cc->any = true;
        }
        return 0;
      },
      &c);
  if (c.any) *out = c.found;
  return c.any;
}

// The trace objects of the obstacle's net within half its width of its ends.
std::vector<trc_handle> obstacle_ends(const trc_handle* o) {
  int32_t x1, y1, x2, y2;
  trc_seg_ends(o, &x1, &y1, &x2, &y2);
  struct ctx {
    const trc_handle* o;
    std::vector<trc_handle> out;
  } c{o, {}};
  const int32_t r = std::max<int32_t>(trc_obj_width(o) / 2, 1);
  const int32_t pts[2][2] = {{x1, y1}, {x2, y2}};
  for (const auto& p : pts)
    trc_sweep(
        p[0], p[1], p[0], p[1], 1, r, o->layer, TRC_ALL & ~TRC_POLY,
        [](trc_handle* h, void* context) {
          auto* cc = static_cast<ctx*>(context);
          if (h->rec == cc->o->rec || h->rec->net != cc->o->rec->net) return 0;
          for (const trc_handle& k : cc->out)
            if (k.rec == h->rec) return 0;
          if (std::find(g_chain.begin(), g_chain.end(), h->rec) != g_chain.end()) return 0;
          cc->out.push_back(*h);
          return 0;
        },
        &c);
  return c.out;
}

struct chain_entry {
  explicit chain_entry(const trc_rec* r) { g_chain.push_back(r); }
  ~chain_entry() { g_chain.pop_back(); }
  chain_entry(const chain_entry&) = delete;
  chain_entry& operator=(const chain_entry&) = delete;
};

struct depth_entry {
  depth_entry() { g_last_depth = std::max(g_last_depth, ++g_depth); }
  ~depth_entry() { --g_depth; }
  depth_entry(const depth_entry&) = delete;
  depth_entry& operator=(const depth_entry&) = delete;
};

int drag_move_in(const trc_handle* segment, int32_t x, int32_t y, int32_t below, int32_t above,
                 int32_t off, int axis, int mode, edit_scope* scope) {
  drag_job job{};
  drag_job* j = &job;
  trc_handle seg = *segment;
  j->seg = &seg;
  j->kind = seg.kind & ~TRC_UNSTORED;
  if (j->kind != TRC_HOR && j->kind != TRC_VER && j->kind != TRC_D45 && j->kind != TRC_D135)
    return 0;
  if (j->kind == axis || (axis != 1 && axis != 2) || off == 0) return 0;
  j->layer = static_cast<int>(seg.layer);
  j->net = seg.rec->net;
  j->code = seg.rec->code & 0x3F;
  j->flags = seg.rec->flags & TRC_VARIABLE;
  j->w = trc_obj_width(&seg);
  j->c = trc_obj_clearance(&seg);
  j->off = off;
  j->axis = axis;
  j->mode = mode;
  j->x = x, j->y = y;
  trc_seg_ends(&seg, &j->sx1, &j->sy1, &j->sx2, &j->sy2);
  const int32_t m = trc_max_width() + trc_max_clearance();
  int32_t slo, shi;
  seg_range(j, &slo, &shi);
  const int32_t ga = along(j, x, y);
  j->lo = std::max(slo, ga - below);
  j->hi = std::min(shi, ga + above);
  j->mx1 = j->sx1 + (axis == 1 ? off : 0), j->my1 = j->sy1 + (axis == 2 ? off : 0);
  j->mx2 = j->sx2 + (axis == 1 ? off : 0), j->my2 = j->sy2 + (axis == 2 ? off : 0);

  bool obstacle = false;
  trc_handle o{};
  std::vector<trc_handle> lifted;
  if (!extent_find(j)) {
    if (!obstacle_find(j, m, &o)) return 0;
    lifted = obstacle_ends(&o);
    lifted.insert(lifted.begin(), o);
    for (trc_handle& h : lifted)
      if (!trc_remove(&h)) return 0;
    if (!extent_find(j)) return 0;  // the caller's rollback puts them back
    obstacle = true;
  }
  contacts_list(j);
  int ok = drag_neighbours(j);
  if (obstacle) {
    if (ok) ok = drag_obstacle_fit(j);
    for (trc_handle& h : lifted)
      if (!trc_reinsert(&h)) ok = 0;
    if (!ok) return 0;
    o = lifted.front();
    // The push: one clearance spacing, in whole grid steps, over the part
    // of the obstacle the moved segment needs.
    int32_t flo, fhi;
    ext_range(j, &flo, &fhi);
    int32_t d_lo = ga - flo, d_hi = fhi - ga;
    int32_t p = (j->w + 1 + trc_obj_width(&o)) / 2 + std::max(j->c, trc_obj_clearance(&o));
    p = grid_round(p, true);
    d_lo = std::max(d_lo, p + below);
    d_hi = std::max(d_hi, p + above);
    if (off < 0) p = -p;
    int32_t ox1, oy1, ox2, oy2;
    trc_seg_ends(&o, &ox1, &oy1, &ox2, &oy2);
    const int okind = o.kind & ~TRC_UNSTORED;
    int32_t gx = x, gy = y;
    if (axis == 1)
      gx = trc_x_at_y(ox1, oy1, okind, y) + p;
    else
      gy = trc_y_at_x(ox1, oy1, okind, x) + p;
    note_part(&o);
    if (!trc_drag_move(&o, gx, gy, d_lo, d_hi, p, axis, (mode & DRAG_FOR_VIA) | DRAG_SEGMENT))
      return 0;
    // Room again for S, planned afresh.
    if (!extent_find(j)) return 0;
    contacts_list(j);
    if (!drag_neighbours(j)) return 0;
  } else if (!ok) {
    return 0;
  }
  if (mode & DRAG_FOR_VIA) return 1;
  int laid = 0;
  if (j->kind == TRC_HOR || j->kind == TRC_VER || (mode & DRAG_DIAG_DONE)) {
    laid = relay_general(j);
  } else {
    laid = relay_diag_ends(j);
    if (!laid) laid = relay_general(j);
  }
  (void)scope;
  return laid ? 1 : 0;
}

}  // namespace

int trc_drag_move(const trc_handle* segment, int32_t x, int32_t y, int32_t below, int32_t above,
                  int32_t off, int axis, int mode) {
  if (!segment || !segment->rec || g_depth >= kMaxDepth) return 0;
  depth_entry depth;
  chain_entry chain(segment->rec);
  edit_scope scope;
  const int r = drag_move_in(segment, x, y, below, above, off, axis, mode, &scope);
  if (r)
    scope.commit();
  else
    scope.rollback();
  return r;
}

namespace {

// A diagonal of S's net (not S) within 1 unit of (x, y) on S's layer.
bool end_diagonal(const drag_job* j, int32_t x, int32_t y, trc_handle* out) {
  struct ctx {
    const drag_job* j;
    int32_t x, y;
    trc_handle found;
    bool any;
  } c{j, x, y, {}, false};
  trc_sweep(
      x, y, x, y, 1, 1, j->layer, TRC_D45 | TRC_D135,
      [](trc_handle* h, void* context) {
        auto* cc = static_cast<ctx*>(context);
        if (h->rec == cc->j->seg->rec || h->rec->net != cc->j->net) return TRC_GO_ON;
        if (trc_pnt_dist2(h, cc->x, cc->y) > 1) return TRC_GO_ON;
        cc->found = *h;
        cc->any = true;
        return TRC_STOP;
      },
      &c);
  if (c.any) *out = c.found;
  return c.any;
}

// The give-back of drag_extent_ok for the end of the extent at the low
// (high = false) or the high position: *fe is that end's position, se S's
// own end's.
void give_back(drag_job* j, bool high, int32_t* fe, int32_t se) {
  const int e = (high ? 2 : 1) == (end1_low(j) ? 1 : 2) ? 1 : 2;  // S's end at se
  if (*fe == se || (j->mode & (e == 1 ? DRAG_LEG1 | DRAG_SLIDE1 : DRAG_LEG2 | DRAG_SLIDE2))) return;
  int32_t ex, ey;
  line_at(j, false, se, &ex, &ey);
  trc_handle n{};
  if (!end_diagonal(j, ex, ey, &n)) return;
  int32_t fx, fy, tx, ty;
  line_at(j, true, *fe, &fx, &fy);
  int32_t to = se;
  if (j->kind == TRC_HOR || j->kind == TRC_VER) {
    // Where the diagonal's line meets the moved line: at or beyond the
    // narrowed end, else the end cannot slide there.
    int32_t n1x, n1y, n2x, n2y, qx, qy;
    trc_seg_ends(&n, &n1x, &n1y, &n2x, &n2y);
    const int nk = n.kind & ~TRC_UNSTORED;
    line_at(j, true, se, &qx, &qy);
    if (j->axis == 1)
      qy = trc_y_at_x(n1x, n1y, nk, qx);
    else
      qx = trc_x_at_y(n1x, n1y, nk, qy);
    const int32_t qa = along(j, qx, qy);
    if (high ? qa < *fe : qa > *fe) return;
    to = qa;
  }
  line_at(j, true, to, &tx, &ty);
  if ((fx != tx || fy != ty) && !drc_check_seg(fx, fy, tx, ty, j->layer, j->net, j->code)) return;
  j->narrowed[high ? 1 : 0] = *fe;
  j->given_back[high ? 1 : 0] = true;
  *fe = se;
}

}  // namespace

int drag_extent_ok(drag_job* j) {
  int32_t flo, fhi, slo, shi;
  ext_range(j, &flo, &fhi);
  seg_range(j, &slo, &shi);
  if (flo == slo && fhi == shi) return 1;
  const int32_t g = grid();
  if (j->lo != j->hi && !((j->lo >= flo + g && j->hi <= fhi) || (j->lo >= flo && j->hi <= fhi - g)))
    return 0;
  const bool long_enough = int64_t{fhi} - flo >= g;
  // The corridor (a single grab point too: snapping may have moved an end
  // past it) must lie in the extent for the ends to be given back: an extent
  // beside the grab point is never lengthened around it. Such an extent is
  // usable as it is when it is long; a short one is not.
  if (!(flo <= j->lo && j->hi <= fhi)) return long_enough ? 1 : 0;
  give_back(j, false, &flo, slo);
  give_back(j, true, &fhi, shi);
  ext_set(j, flo, fhi);
  return int64_t{fhi} - flo >= g ? 1 : 0;
}

void drag_extent_snap(int32_t sx1, int32_t sy1, int32_t sx2, int32_t sy2, int32_t* fx1,
                      int32_t* fy1, int32_t* fx2, int32_t* fy2, int grid) {
  if (grid <= 0) return;
  auto snap = [grid](int32_t v, bool low) { return grid_round(v, low, grid); };
  if (sy1 == sy2) {
    const bool low1 = *fx1 <= *fx2;
    if (*fx1 != sx1 && *fx1 % grid) *fx1 = snap(*fx1, low1);
    if (*fx2 != sx2 && *fx2 % grid) *fx2 = snap(*fx2, !low1);
  } else if (sx1 == sx2) {
    const bool low1 = *fy1 <= *fy2;
    if (*fy1 != sy1 && *fy1 % grid) *fy1 = snap(*fy1, low1);
    if (*fy2 != sy2 && *fy2 % grid) *fy2 = snap(*fy2, !low1);
  } else if (std::abs(int64_t{sx2} - sx1) == std::abs(int64_t{sy2} - sy1)) {
    const int kind = int64_t{sx2} - sx1 == int64_t{sy2} - sy1 ? TRC_D45 : TRC_D135;
    const bool xlow1 = *fx1 <= *fx2, ylow1 = *fy1 <= *fy2;
    auto end = [&](int32_t* fx, int32_t* fy, int32_t sx, int32_t sy, bool xlow, bool ylow) {
      if (*fx != sx && *fx % grid) {
        const int32_t nx = snap(*fx, xlow);
        *fy = trc_y_at_x(*fx, *fy, kind, nx);
        *fx = nx;
      } else if (*fy != sy && *fy % grid) {
        const int32_t ny = snap(*fy, ylow);
        *fx = trc_x_at_y(*fx, *fy, kind, ny);
        *fy = ny;
      }
    };
    end(fx1, fy1, sx1, sy1, xlow1, ylow1);
    end(fx2, fy2, sx2, sy2, !xlow1, !ylow1);
  }
}

namespace {

// The drag of a chosen segment by the outermost command or a nested one:
// the switch, the rebuild mark, the edit record and the final checks.
int drag_run(const trc_handle* s, int32_t x1, int32_t y1, int32_t off, int axis) {
  const int was_active = trc_drag_active();
  trc_drag_active_set(1);
  const bool outer = g_nest++ == 0;
  if (outer) g_last_depth = 0;
  std::optional<flag_borrow_scope> marks;
  if (outer && !(flag_borrowed(FLAG_COPPER) & TRC_DRAG_DONE))
    marks.emplace(FLAG_COPPER, TRC_DRAG_DONE, false);
  watch_state watch;
  watch_state* saved_watch = g_watch;
  if (outer) {
    g_watch = &watch;
    trc_watch_add(copper_told);
    pad_watch_add(pad_told);
  }
  int r = 0;
  {
    edit_scope scope;
    note_part(s);
    r = trc_drag_move(s, x1, y1, 0, 0, off, axis, DRAG_SEGMENT);
    if (r && outer && !drag_kept()) r = 0;
    if (r)
      scope.commit();
    else
      scope.rollback();
  }
  if (outer) {
    trc_watch_remove(copper_told);
    pad_watch_remove(pad_told);
    g_watch = saved_watch;
  }
  marks.reset();
  --g_nest;
  trc_drag_active_set(was_active);
  return r;
}

bool within(int32_t v, int32_t a, int32_t b) { return v >= std::min(a, b) && v <= std::max(a, b); }

}  // namespace

int trc_drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer) {
  const int64_t dx = std::abs(int64_t{x1} - x0), dy = std::abs(int64_t{y1} - y0);
  const int32_t r = (grid() + 1) / 2;
  trc_handle* v = dx ? trc_find_near(x0, y0, r, layer, TRC_VER) : nullptr;
  trc_handle* h = dy ? trc_find_near(x0, y0, r, layer, TRC_HOR) : nullptr;
  int32_t ax, ay, bx, by;
  if (v) {
    trc_seg_ends(v, &ax, &ay, &bx, &by);
    if (!within(y1, ay, by)) {
      trc_handle_free(v);
      v = nullptr;
    }
  }
  if (h) {
    trc_seg_ends(h, &ax, &ay, &bx, &by);
    if (!within(x1, ax, bx)) {
      trc_handle_free(h);
      h = nullptr;
    }
  }
  trc_handle* s = nullptr;
  int axis = 0;
  int32_t off = 0;
  if (v && !(dx <= dy && h)) {
    s = v;
    axis = 1;
    trc_seg_ends(v, &ax, &ay, &bx, &by);
    off = x1 - ax;
  } else if (h) {
    s = h;
    axis = 2;
    trc_seg_ends(h, &ax, &ay, &bx, &by);
    off = y1 - ay;
  }
  if (!s) {
    const int64_t dd = std::abs((int64_t{x1} - y1) - (int64_t{x0} - y0));
    const int64_t ds = std::abs((int64_t{x1} + y1) - (int64_t{x0} + y0));
    trc_handle* d = dd ? trc_find_near(x0, y0, r, layer, TRC_D45) : nullptr;
    trc_handle* e = ds ? trc_find_near(x0, y0, r, layer, TRC_D135) : nullptr;
    for (trc_handle** q : {&d, &e}) {
      if (!*q) continue;
      trc_seg_ends(*q, &ax, &ay, &bx, &by);
      if (!within(x1, ax, bx) && !within(y1, ay, by)) {
        trc_handle_free(*q);
        *q = nullptr;
      }
    }
    if (d && (ds < dd || !e)) {
      s = d;
      d = nullptr;
    } else if (e) {
      s = e;
      e = nullptr;
    }
    if (d) trc_handle_free(d);
    if (e) trc_handle_free(e);
    if (s) {
      trc_seg_ends(s, &ax, &ay, &bx, &by);
      const int kind = s->kind & ~TRC_UNSTORED;
      if (dy < dx && within(y1, ay, by)) {
        axis = 1;
        off = x1 - trc_x_at_y(ax, ay, kind, y1);
      } else {
        axis = 2;
        off = y1 - trc_y_at_x(ax, ay, kind, x1);
      }
    }
  }
  if (s != v && v) trc_handle_free(v);
  if (s != h && h) trc_handle_free(h);
  int result = 0;
  if (s && off != 0) result = drag_run(s, x1, y1, off, axis);
  if (s) trc_handle_free(s);
  return result;
}

int trc_drag_seg(const trc_handle* segment, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!segment || !segment->rec) return 0;
  const int kind = segment->kind & ~TRC_UNSTORED;
  int32_t ax, ay, bx, by;
  if (!trc_seg_ends(segment, &ax, &ay, &bx, &by)) return 0;
  int axis = 0;
  int32_t off = 0;
  if (kind == TRC_HOR) {
    if (!within(x1, ax, bx)) return 0;
    axis = 2, off = y1 - ay;
  } else if (kind == TRC_VER) {
    if (!within(y1, ay, by)) return 0;
    axis = 1, off = x1 - ax;
  } else if (kind == TRC_D45 || kind == TRC_D135) {
    if (!within(x1, ax, bx) && !within(y1, ay, by)) return 0;
    if (std::abs(int64_t{x1} - x0) > std::abs(int64_t{y1} - y0) && within(y1, ay, by)) {
      axis = 1, off = x1 - trc_x_at_y(ax, ay, kind, y1);
    } else {
      axis = 2, off = y1 - trc_y_at_x(ax, ay, kind, x1);
    }
  } else {
    return 0;
  }
  if (off == 0) return 0;
  // A trial for the via drag: obstacles lifted for it are put back, so
  // nothing it did stays.
  edit_scope scope;
  const int r = trc_drag_move(segment, x1, y1, 0, 0, off, axis, DRAG_FOR_VIA | DRAG_SEGMENT);
  scope.rollback();
  return r;
}

void drag_reset() {
  g_nest = 0;
  g_depth = 0;
  g_last_depth = 0;
  g_chain.clear();
  g_watch = nullptr;
}

int drag_last_depth() { return g_last_depth; }
