#include "engine/router/route_conn.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/checks/conn.h"
#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/flag_bits.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/disp/draw.h"
#include "engine/edit/cleanup_marks.h"
#include "engine/edit/edit_record.h"
#include "engine/files/report.h"
#include "engine/router/autoroute.h"
#include "engine/router/backtrack.h"
#include "engine/router/line_store.h"
#include "engine/router/open_points.h"
#include "engine/router/probe_meet.h"
#include "engine/router/route_cleanup.h"
#include "engine/router/route_guard.h"
#include "engine/router/route_profile.h"
#include "engine/router/route_run.h"
#include "engine/router/route_window.h"
#include "engine/router/search_core.h"
#include "engine/router/step_cost.h"
#include "engine/router/via_expand.h"
#include "engine/router/via_place.h"
#include "host/pump.h"
#include "libs/pelib/blk.h"

int32_t route_ends[4] = {0, 0, 0, 0};
uint32_t autoroute_code = 0;
int32_t autoroute_half_width = 0;
int32_t autoroute_clear = 0;
uint32_t start_line_made = 0;

namespace {

// The target lists of the two sides.
start_pt* targets[2] = {nullptr, nullptr};

constexpr int kConnLineColour = 15;
constexpr int kConnLineMode = 3;
constexpr int kRopXor = 1;
constexpr int kBreakEvery = 25;
constexpr int32_t kExitMargin = 30;  // an undrilled pad's exit line reaches this far beyond it
constexpr int32_t kExitStep = 30;    // and ends on a multiple of this
constexpr int32_t kExitReach = 90;   // copper this near an exit pad may be moved off its way out
constexpr int kExitSweeps = 25;      // at most this many sweeps clear the way out
constexpr int kFloodRestarts = 3;    // floods started again after the way out was cleared

// Sweeps of pad_exit_rework that moved copper, since start-up.
uint32_t exit_moves = 0;
// Sweeps of pad_exit_rework that changed the store at all (kept or taken
// back), since start-up.
uint32_t exit_changes = 0;

// A flag byte a flood marked and the bit it set there.
struct flood_mark {
  uint8_t* flags;
  uint8_t bit;
};
// The marks the floods of one connection set, while a flood_marks scope
// collects them (null otherwise).
std::vector<flood_mark>* flood_marked = nullptr;

// Collects the flag bytes the floods mark and clears those bits as it ends,
// instead of the bits of every copper and pad record of the board. When the
// way out of a pad changed the store meanwhile (a record may have been
// taken out, put back or copied with its mark), every record is cleared, as
// a sweep of the stores always did. Made after the borrows of the bits, so
// that it ends before they are returned.
class flood_marks {
 public:
  flood_marks() : changes_(exit_changes) {
    marked_.clear();
    flood_marked = &marked_;
  }
  ~flood_marks() {
    flood_marked = nullptr;
    if (exit_changes != changes_) {
      flag_bits_clear(FLAG_PAD, PAD_VISITED);
      flag_bits_clear(FLAG_COPPER, TRC_VISITED);
      return;
    }
    for (const flood_mark& m : marked_) *m.flags = static_cast<uint8_t>(*m.flags & ~m.bit);
  }
  flood_marks(const flood_marks&) = delete;
  flood_marks& operator=(const flood_marks&) = delete;

 private:
  static inline std::vector<flood_mark> marked_;
  uint32_t changes_;
};

int side_index(int side) { return side ? 1 : 0; }

bool layer_ok(int layer) { return layer >= 1 && layer <= num_layers && layer <= LAYER_MAX; }

// The preferred direction of a layer: the lowest of its direction bits, 0
// when the layer has none.
int layer_pref(int layer) {
  const int bits = layer_ok(layer) ? (layer_dir[layer - 1] & 15) : 0;
  return bits & -bits;
}

// The point a pad or via is routed from: a shifted via's grid point.
void pad_route_point(const pad_handle* p, int32_t* x, int32_t* y) {
  *x = p->x;
  *y = p->y;
  const int shift = p->pad->flags & PAD_SHIFT_MASK;
  if (p->pad->cmp || !shift) return;
  int32_t dx = 0, dy = 0;
  via_shift_offset(shift, &dx, &dy, p->pad->code);
  *x -= dx;
  *y -= dy;
}

int32_t seg_high(const trc_handle* h) { return static_cast<const trc_seg*>(h->rec)->high; }

bool straight(const trc_handle* h) { return (h->kind & TRC_STRAIGHT) != 0; }

void conn_line_draw() {
  draw_line(route_ends[0], route_ends[1], route_ends[2], route_ends[3], 0, kConnLineColour,
            kConnLineMode, 1, kRopXor);
}

// One end of the connection: the pad or via exactly at it (its point moved
// to a shifted via's grid point), else the horizontal or vertical copper
// nearest it on its end layer. The first target of `side` is made from it.
struct conn_end {
  pad_handle* pad = nullptr;
  trc_handle* trc = nullptr;
};

conn_end end_find(int32_t* x, int32_t* y, int layer, int side) {
  conn_end e;
  e.pad = pad_at(*x, *y);
  start_pt* first = nullptr;
  if (e.pad) {
    pad_route_point(e.pad, x, y);
    first = start_pt_new(*x, *y, *y, 0, e.pad->pad->mask);
  } else if (layer_ok(layer)) {
    e.trc = trc_find_near(*x, *y, 1, layer, TRC_HOR | TRC_VER);
    if (e.trc)
      first = start_pt_new(e.trc->a, e.trc->b, seg_high(e.trc), static_cast<uint8_t>(e.trc->kind),
                           layer_bit(static_cast<int>(e.trc->layer)));
  }
  if (first) {
    first->next = targets[side_index(side)];
    targets[side_index(side)] = first;
  }
  return e;
}

void end_free(conn_end* e) {
  pad_handle_free(e->pad);
  trc_handle_free(e->trc);
  e->pad = nullptr;
  e->trc = nullptr;
}

void end_flood(const conn_end& e, int side) {
  if (e.pad)
    flood_pad(e.pad, side);
  else if (e.trc)
    flood_trc(e.trc, side);
}

// Everything one connection's search holds: targets, open points, lines.
void search_clear() {
  start_pts_free();
  open_lists_free();
  free_stores();
}

// A stretch's low end rounded down and its high end rounded up to the
// exit step.
void round_outward(int32_t* lo, int32_t* hi) {
  int32_t l = grid_round(*lo, kExitStep);
  if (l > *lo) l -= kExitStep;
  int32_t h = grid_round(*hi, kExitStep);
  if (h < *hi) h += kExitStep;
  *lo = l;
  *hi = h;
}

}  // namespace

// ---- Groups moved by the way out of a pad --------------------------------------------

namespace {

// A copper group measured by a pad or via of it and the pads and vias it
// holds.
struct group_size {
  pad_handle anchor;
  int pads;
};

// A straight piece as the way out of a pad may find it.
struct piece_key {
  uint32_t net;
  int kind;
  int32_t a, b, high;
  bool operator==(const piece_key&) const = default;
};

// The straight pieces of other nets than `net` of the kinds in the window
// on the layer, with their handles.
std::vector<std::pair<piece_key, trc_handle>> exit_pieces(int32_t x1, int32_t y1, int32_t x2,
                                                          int32_t y2, int layer, int kinds,
                                                          uint32_t net) {
  struct collect {
    uint32_t net;
    std::vector<std::pair<piece_key, trc_handle>> pieces;
  } c{net, {}};
  trc_sweep(
      x1, y1, x2, y2, 1, 0, layer, kinds,
      [](trc_handle* h, void* context) {
        auto* cc = static_cast<collect*>(context);
        if (h->rec->net == cc->net) return TRC_GO_ON;
        const piece_key k{h->rec->net, h->kind & TRC_STRAIGHT, h->a, h->b,
                          static_cast<const trc_seg*>(h->rec)->high};
        cc->pieces.emplace_back(k, *h);
        return TRC_GO_ON;
      },
      &c);
  return c.pieces;
}

// The groups of the pieces of `before` that `after` does not hold as they
// were (each group once), measured on the copper as it is now.
std::vector<group_size> moved_groups(const std::vector<std::pair<piece_key, trc_handle>>& before,
                                     const std::vector<std::pair<piece_key, trc_handle>>& after) {
  route_group_batch batch;  // one state of the copper: the groups share their contact lists
  std::vector<group_size> groups;
  for (const auto& [key, handle] : before) {
    bool kept = false;
    for (const auto& other : after) kept = kept || other.first == key;
    if (kept) continue;
    group_size g{};
    g.pads = route_group_anchor(&handle, &g.anchor);
    if (!g.pads) continue;
    bool known = false;
    for (const group_size& k : groups) known = known || k.anchor.pad == g.anchor.pad;
    if (!known) groups.push_back(g);
  }
  return groups;
}

// Whether the two lists hold the same pieces.
bool same_pieces(const std::vector<std::pair<piece_key, trc_handle>>& a,
                 const std::vector<std::pair<piece_key, trc_handle>>& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [key, handle] : a) {
    bool found = false;
    for (const auto& other : b) found = found || other.first == key;
    if (!found) return false;
  }
  return true;
}

bool groups_kept(const std::vector<group_size>& groups) {
  route_group_batch batch;  // one state of the copper: the groups share their contact lists
  for (const group_size& g : groups)
    if (route_group_again(g.anchor) < g.pads) return false;
  return true;
}

}  // namespace

// ---- Targets ---------------------------------------------------------------------------

start_pt* start_pt_new(int32_t a, int32_t b, int32_t c, uint8_t kind, uint32_t layer_mask) {
  if (!start_pool) start_pool_create();
  auto* s = static_cast<start_pt*>(blkget(start_pool));
  s->next = nullptr;
  s->a = a;
  s->b = b;
  s->c = c;
  s->kind = kind;
  s->layer_mask = layer_mask;
  return s;
}

void start_pt_add(int32_t a, int32_t b, int32_t c, uint8_t kind, uint32_t layer_mask, int side) {
  start_pt* s = start_pt_new(a, b, c, kind, layer_mask);
  start_pt*& head = targets[side_index(1 - side_index(side))];
  if (!head) {
    head = s;
    return;
  }
  s->next = head->next;
  head->next = s;
}

start_pt* side_targets(int side) { return targets[side_index(side)]; }

void start_pts_free() {
  for (start_pt*& head : targets) {
    while (head) {
      start_pt* next = head->next;
      if (start_pool) blk_free(start_pool, head);
      head = next;
    }
  }
}

// ---- Floods ----------------------------------------------------------------------------

void flood_trc(const trc_handle* trace, int side) {
  if (!trace || !trace->rec || (trace->rec->flags & TRC_VISITED)) return;
  start_from_trc(trace, side);
  trace->rec->flags |= TRC_VISITED;
  if (flood_marked) flood_marked->push_back({&trace->rec->flags, TRC_VISITED});
  contact_rec* pads = trc_pad_contacts(trace);
  for (contact_rec* c = pads; c; c = c->next) flood_pad(c->pad, side);
  pad_contacts_free(pads);
  contact_rec* copper = trc_contacts(trace);
  for (contact_rec* c = copper; c; c = c->next) flood_trc(c->trc, side);
  contacts_free(copper);
}

void flood_pad(const pad_handle* pad, int side) {
  if (!pad || !pad->pad || (pad->pad->flags & PAD_VISITED)) return;
  start_from_pad(pad, side);
  if (route_win_layer != 0) return;
  pad->pad->flags |= PAD_VISITED;
  if (flood_marked) flood_marked->push_back({&pad->pad->flags, PAD_VISITED});
  for (int layer = 1; layer <= num_layers && layer <= LAYER_MAX; ++layer) {
    if (!(pad->pad->mask & layer_bit(layer))) continue;
    contact_rec* copper = pad_contacts(pad, TRC_ALL, layer);
    for (contact_rec* c = copper; c; c = c->next) flood_trc(c->trc, side);
    contacts_free(copper);
  }
}

// ---- Probe starts ----------------------------------------------------------------------

void start_from_trc(const trc_handle* trace, int side) {
  if (!trace || !straight(trace)) return;
  const int kind = trace->kind & TRC_STRAIGHT;
  const int layer = static_cast<int>(trace->layer);
  const int32_t c = trace->a;
  const int32_t low = trace->b;
  const int32_t high = seg_high(trace);
  if (start_line_made && (kind == TRC_HOR || kind == TRC_VER))
    start_pt_add(c, low, high, static_cast<uint8_t>(kind), layer_bit(layer), side);

  // The piece's point nearest the other tree, on the grid within the piece.
  line_cand piece{};
  piece.rec.c = c;
  piece.rec.high = high;
  piece.rec.entry = static_cast<int32_t>((int64_t{low} + high) / 2);
  piece.rec.flags = line_dir_flags(kind);
  piece.rec.layer = static_cast<uint8_t>(layer);
  piece.low = low;
  int32_t lx = 0, ly = 0, tx = 0, ty = 0;
  line_frame_to_xy(kind, c, piece.rec.entry, &lx, &ly);
  target_dist(&piece, side, &lx, &ly, &tx, &ty);
  int32_t pos = 0;
  switch (kind) {
    case TRC_HOR:
      pos = lx;
      break;
    case TRC_VER:
      pos = ly;
      break;
    case TRC_D45:
      pos = lx + ly;
      break;
    default:
      pos = lx - ly;
      break;
  }
  const int32_t g = std::max<int32_t>(1, grid_size);
  const int32_t nearest = pos;
  pos = grid_round(pos, g);
  if (pos > high) {
    pos -= g;
    if (pos < low) pos = high;
  } else if (pos < low) {
    pos += g;
    if (pos > high) pos = low;
  }
  pos = line_board_pos(kind, c, pos, nearest, low, high);
  int32_t x = 0, y = 0;
  if (!line_frame_to_xy(kind, c, pos, &x, &y) || !in_route_window(x, y)) return;
  for (int l = 1; l <= num_layers && l <= LAYER_MAX; ++l) probe_start(x, y, side, l, layer, 0);
}

void start_from_pad(const pad_handle* pad, int side) {
  if (!pad || !pad->pad) return;
  int32_t x = 0, y = 0;
  pad_route_point(pad, &x, &y);
  if (start_line_made) start_pt_add(x, y, y, 0, pad->pad->mask, side);
  if (!in_route_window(x, y)) return;
  const int undrilled = drill_tab && drill_tab->radius[pad->pad->code] == 0 ? 1 : 0;
  if (route_win_layer != 0) {
    probe_start(x, y, side, route_win_layer, route_win_layer, undrilled);
    return;
  }
  for (int l = 1; l <= num_layers && l <= LAYER_MAX; ++l)
    if (pad_on_layer(pad->pad, l, 0)) probe_start(x, y, side, l, l, undrilled);
}

void probe_start(int32_t x, int32_t y, int side, int layer, int from_layer, int undrilled) {
  int expand = 1;
  if (!router_fine_step_get() && start_line_made) expand = router_no_vias_get() ? 1 : 0;
  const int pref = layer_pref(layer);
  if (!pref) return;  // no routing direction on this layer
  int32_t cost = 0;
  if (from_layer != layer) {
    cost = via_cost_at(x, y, layer, from_layer);
    if (cost >= ROUTE_COST_NEVER) return;
  }

  int d = pref;
  int32_t c = 0, p = 0, lo = 0, hi = 0;
  pad_handle* exit_pad = undrilled ? pad_at(x, y) : nullptr;
  if (exit_pad) {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, r = 0, clr = 0;
    pad_rect(exit_pad, layer, &x1, &y1, &x2, &y2, &r, &clr);
    const int32_t w = x2 - x1, h = y2 - y1;
    // A square pad leaves in the layer's direction; on a diagonal layer
    // vertically, which is what its stretch is measured for.
    d = w > h ? 1 : h > w ? 2 : (pref == 1 ? 1 : 2);
    if (d == 2) {
      c = x;
      p = y;
      lo = y1 - (r + kExitMargin);
      hi = y2 + r + kExitMargin;
    } else {
      c = y;
      p = x;
      lo = x1 - (r + kExitMargin);
      hi = x2 + r + kExitMargin;
    }
    round_outward(&lo, &hi);
    if (d == pref) {
      int32_t elo = lo, ehi = hi;
      line_extent(d, layer, c, p, &elo, &ehi);
      lo = std::min(lo, elo);
      hi = std::max(hi, ehi);
    }
    if (!start_line_made) pad_exit_rework(exit_pad, layer, d);
  } else {
    line_xy_to_frame(d, x, y, &c, &p);
    line_extent(d, layer, c, p, &lo, &hi);
  }

  line_cand cand{};
  cand.rec.parent = nullptr;
  cand.rec.c = c;
  cand.rec.entry = p;
  cand.rec.cost = cost;
  cand.rec.flags =
      static_cast<uint8_t>(line_dir_flags(d) | (from_layer != layer ? from_layer & 63 : 0));
  cand.rec.layer = static_cast<uint8_t>(layer);

  CNODE* existing = find_store(c, p, d, layer, side);
  bool found = false;
  if (existing) {
    cand.low = existing->key;
    cand.rec.high = line_of(existing)->high;
    found = true;
  } else {
    int32_t l2 = lo, h2 = hi;
    if (probe_extent(c, p, &l2, &h2, d, layer, 0)) {
      found = true;
    } else if (!start_line_made && !undrilled) {
      pad_handle* at = pad_at(x, y);
      if (at) {
        pad_exit_rework(at, layer, d);
        l2 = lo;
        h2 = hi;
        found = probe_extent(c, p, &l2, &h2, d, layer, 0) != 0;
        pad_handle_free(at);
      }
    }
    if (found) {
      cand.low = l2;
      cand.rec.high = h2;
      start_line_made = 1;
    }
  }
  pad_handle_free(exit_pad);
  if (!found) return;

  int32_t nx = x, ny = y, tx = 0, ty = 0;
  target_dist(&cand, side, &nx, &ny, &tx, &ty);
  store_probe_line(&cand, nx, ny, existing, side, expand);
}

// Clears the way out of a pad in direction dir on the layer: the straight
// copper of the other directions near the pad that crosses its centre line
// is moved off the line or away from it (the pad rework of the clean-up
// passes), sweep after sweep while a sweep changed something. Copper the
// drags lay carries the router's mark during a run; that mark is cleared
// after each sweep so the connection's own clean-up leaves the moved copper
// alone. The clean-up's remembered pad is put back at the end.
void pad_exit_rework(const pad_handle* pad, int layer, int dir) {
  if (!pad || !layer_ok(layer)) return;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0, r = 0, clr = 0;
  pad_rect(pad, layer, &x1, &y1, &x2, &y2, &r, &clr);
  const int kinds = TRC_STRAIGHT & ~dir;
  const int32_t wx1 = x1 - kExitReach, wy1 = y1 - kExitReach;
  const int32_t wx2 = x2 + kExitReach, wy2 = y2 + kExitReach;
  const auto sweep_once = [&] {
    pad_rework_changed_clear();
    trc_sweep(wx1, wy1, wx2, wy2, 1, 0, layer, kinds, pad_exit_seg, nullptr);
    // The moved copper (of other nets, maybe not the router's) keeps every
    // piece but the short stubs: the ends the moves left hanging are cut
    // back.
    loose_trim_scope trim;
    trim.drop = false;
    trc_route_loose_trim(trim);
    trc_route_marks_clear(TRC_ALL);
    return pad_rework_changed() != 0;
  };
  pad_exit_begin(pad, dir);
  const uint32_t net = pad->pad->net;
  for (int sweep = 0; sweep < kExitSweeps; ++sweep) {
    const auto before = exit_pieces(wx1, wy1, wx2, wy2, layer, kinds, net);
    // The sweep made again starts from the copper this one starts from: the
    // moves that failed here are not tried again.
    route_cleanup_log log;
    log.record();
    // Any sweep may change the store, also one that reports no move (a
    // drag tried and taken back puts its records back, possibly copied
    // with their flood marks): the floods' marks are then cleared on
    // every record.
    ++exit_changes;
    edit_scope first;
    if (!sweep_once()) {
      first.commit();
      break;
    }
    // Copper of other nets was moved: it must stay joined to what it was
    // joined to. The groups of the pieces that moved are measured on the
    // copper as it was, and the sweep made again.
    const auto after = exit_pieces(wx1, wy1, wx2, wy2, layer, kinds, net);
    first.rollback();
    // A sweep whose moves end where they began (a move and its way back)
    // gains nothing: the sweeps end there.
    if (same_pieces(before, after)) break;
    // The lists of the groups measured now serve the measures after the
    // sweep made again, away from the pieces it moved.
    route_group_memory memory;
    const std::vector<group_size> groups = moved_groups(before, after);
    edit_scope again;
    log.replay();
    const bool moved = sweep_once();
    if (!groups_kept(groups)) {
      again.rollback();
      break;
    }
    again.commit();
    if (!moved) break;
    ++exit_moves;
  }
  pad_exit_end();
}

// ---- One connection --------------------------------------------------------------------

int route_connection(conn_rec* conn, uint32_t code) {
  if (!conn) return 1;
  search_clear();
  route_ends[0] = conn->x1;
  route_ends[1] = conn->y1;
  route_ends[2] = conn->x2;
  route_ends[3] = conn->y2;
  autoroute_code = code;
  const int32_t width = std::max<int32_t>(0, trc_code_width(static_cast<int>(code)));
  autoroute_half_width = (width + 1) >> 1;
  autoroute_clear = std::max<int32_t>(0, trc_code_clearance(static_cast<int>(code)));
  const int layer1 = conn->end1 & CONN_LAYER_MASK;
  const int layer2 = conn->end2 & CONN_LAYER_MASK;

  if (conn->x1 == conn->x2 && conn->y1 == conn->y2) {
    route_point_conn(conn->x1, conn->y1, layer1, layer2);
    return 0;
  }

  conn_line_draw();
  screen_update();

  const int32_t ends[4] = {route_ends[0], route_ends[1], route_ends[2], route_ends[3]};
  conn_end e1 = end_find(&route_ends[0], &route_ends[1], layer1, 0);
  conn_end e2 = end_find(&route_ends[2], &route_ends[3], layer2, 1);

  if (e1.pad && e2.pad && ((conn->end1 | conn->end2) & CONN_MARK)) {
    if (!route_window_straight(e1.pad->pad, e2.pad->pad, route_ends[0], route_ends[1],
                               route_ends[2], route_ends[3], conn->end1 & CONN_MARK,
                               conn->end2 & CONN_MARK))
      route_window_set(route_ends[0], route_ends[1], route_ends[2], route_ends[3]);
  } else {
    route_window_set(route_ends[0], route_ends[1], route_ends[2], route_ends[3]);
  }

  bool started = false;
  // Clearing the way out of a pad of end 1 moves copper of other nets after
  // the lines of end 2 were probed: those lines could then run through the
  // moved copper. The floods therefore start again (the moves done, so they
  // find the store as it now is) until the second flood moves nothing.
  for (int attempt = 0;; ++attempt) {
    // The floods mark what they reached; the marks go before the scope ends.
    flag_borrow_scope pads(FLAG_PAD, PAD_VISITED, false);
    flag_borrow_scope copper(FLAG_COPPER, TRC_VISITED, false);
    if (!pads.ok() || !copper.ok()) break;
    flood_marks marks;
    start_line_made = 0;
    end_flood(e2, 0);
    bool moved = false;
    if (start_line_made) {
      start_line_made = 0;
      const uint32_t exits_before = exit_moves;
      end_flood(e1, 1);
      started = start_line_made != 0;
      moved = exit_moves != exits_before;
    }
    // The marks clear the flood bits as they end, before the scopes return them.
    if (!moved || attempt >= kFloodRestarts) break;
    started = false;
    end_free(&e1);
    end_free(&e2);
    search_clear();
    for (int i = 0; i < 4; ++i) route_ends[i] = ends[i];
    e1 = end_find(&route_ends[0], &route_ends[1], layer1, 0);
    e2 = end_find(&route_ends[2], &route_ends[3], layer2, 1);
  }
  end_free(&e1);
  end_free(&e2);

  if (started && side_targets(0) && side_targets(1)) return route_generations();
  route_conn_erase();
  route_conn_end();
  search_clear();
  return 1;
}

// ---- The generation loop ---------------------------------------------------------------

int route_generations() {
  int stop_after = 0, result = 0, side = 1;
  int32_t generations = 0;
  if (!autoroute_break(&stop_after, &result)) {
    route_conn_erase();
    route_conn_end();
    search_clear();
    return result;
  }
  for (;;) {
    open_pt* point = open_take(&side);
    if (!point) {
      route_conn_erase();
      result = stop_after ? 2 : 4;
      break;
    }
    bool done = false;
    if (generations % kBreakEvery == 0) {
      if (!autoroute_break(&stop_after, &result)) {
        route_conn_erase();
        done = true;
      } else {
        elapsed_show();
        screen_update();
      }
    }
    if (!done && (point->dir & OPEN_MEET)) {
      route_conn_erase();
      if (!route_backtrack(point, side)) {
        result = stop_after ? 2 : 5;
      } else {
        design_changed(0);
        result = stop_after ? 7 : 0;
      }
      done = true;
    }
    if (!done && generations >= route_profile.max_generations) {
      route_conn_erase();
      result = stop_after ? 2 : 6;
      done = true;
    }
    if (!done) {
      ++generations;
      if (!expand_point(point, side)) {
        route_conn_erase();
        result = stop_after ? 2 : 3;
        done = true;
      }
    }
    open_free(point);
    if (done) break;
    side = 1 - side;
  }
  route_conn_end();
  search_clear();
  return result;
}

int expand_point(open_pt* point, int side) {
  if (!point || !point->node) return 0;
  const line_rec* carrier = line_of(point->node);
  const int d = point->dir & 63;
  const int32_t c = point->pos;
  int32_t p = 0;
  switch (d) {
    case 1:
      p = line_get_x(carrier, c);
      break;
    case 2:
      p = line_get_y(carrier, c);
      break;
    case 4:
      p = line_get_w(carrier, c);
      break;
    case 8:
      p = line_get_v(carrier, c);
      break;
    default:
      return 0;
  }
  const bool via_point = (point->dir & OPEN_VIA) != 0;
  // Two diagonals whose keys differ in parity cross between board points:
  // no line can be entered there.
  if (!line_pos_on_board(d, c, p)) return 1;

  line_cand cand{};
  cand.rec.parent = point->node;
  cand.rec.c = c;
  cand.rec.entry = p;
  cand.rec.flags = line_dir_flags(d);
  cand.rec.layer = point->layer;

  CNODE* existing = find_store(c, p, d, point->layer, side);
  if (existing) {
    cand.low = existing->key;
    cand.rec.high = line_of(existing)->high;
  } else {
    int32_t lo = point->low, hi = point->high;
    if (!probe_extent(c, p, &lo, &hi, d, point->layer, via_point ? 1 : 0)) {
      if (via_point) return 1;
      cand.low = cand.rec.high = p;
      if (CNODE* stub = store_stub_line(&cand, side)) via_points_from(point, stub, side);
      return 1;
    }
    cand.low = lo;
    cand.rec.high = hi;
  }

  int32_t nx = 0, ny = 0;
  line_frame_to_xy(d, c, p, &nx, &ny);
  line_cost(&cand, &nx, &ny, side);
  CNODE* node = store_probe_line(&cand, nx, ny, existing, side, 1);
  if (!node) return 0;
  if (!existing && !via_point) via_points_from(point, node, side);
  return 1;
}

void route_conn_reset() {
  start_pts_free();
  route_ends[0] = route_ends[1] = route_ends[2] = route_ends[3] = 0;
  autoroute_code = 0;
  autoroute_half_width = autoroute_clear = 0;
  start_line_made = 0;
}
