// Turning the two search trees into copper. The meeting of the trees gives a
// leave point (where the path leaves a line) and a parent point (where it
// reaches the next line: a via or jog position, or the leave point itself);
// each tree is walked from there back to its start copper, segment by
// segment, with vias where the path changes layer. Everything one backtrack
// lays is one level of the run's edit record: a segment or via the stores
// refuse takes the whole path back.
#include "engine/router/backtrack.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/layers.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/tech.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/route_edit.h"
#include "engine/edit/trc_join.h"
#include "engine/edit/via_edit.h"
#include "engine/router/line_store.h"
#include "engine/router/open_points.h"
#include "engine/router/route_conn.h"
#include "engine/router/route_guard.h"
#include "engine/router/route_profile.h"
#include "engine/router/route_run.h"
#include "engine/router/step_cost.h"
#include "engine/router/via_expand.h"

namespace {

// A parent point that names no position (a re-link on the same layer).
constexpr int32_t NO_PARENT_POINT = -60000;
constexpr int64_t BEST_START = 2000000000;
// Trace flag of the copper the router lays.
constexpr int ROUTE_TRACE_FLAGS = 128;
// How far a via moves to the right looking for a free position.
constexpr int VIA_FREE_TRIES = 64;
// Walks and cost chains longer than this are taken to be loops.
constexpr int CHAIN_LIMIT = 100000;

struct point {
  int32_t x, y;
  bool operator==(const point&) const = default;
};

// The meeting or re-link found last.
point leave_pt{0, 0};
point parent_pt{NO_PARENT_POINT, NO_PARENT_POINT};
CNODE* meet_line = nullptr;
// Set when the stores refused a segment or via of the running backtrack.
bool lay_failed = false;
// The pieces laid since the last clear.
std::vector<route_laid_piece> laid;

bool diagonal(int dir) { return dir == 4 || dir == 8; }

int32_t cost_sum(int64_t a) {
  if (a >= INT32_MAX) return INT32_MAX;
  if (a <= INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(a);
}

point entry_point(const CNODE* node) {
  const line_rec* r = line_of(node);
  point p{0, 0};
  line_frame_to_xy(line_dir(r), r->c, r->entry, &p.x, &p.y);
  return p;
}

int32_t pos_on(const line_rec* r, point p) {
  int32_t c = 0, pos = 0;
  line_xy_to_frame(line_dir(r), p.x, p.y, &c, &pos);
  return pos;
}

// 1 when the point lies on the (infinite) line of the record.
bool on_line(const line_rec* r, point p) {
  int32_t c = 0, pos = 0;
  if (!line_xy_to_frame(line_dir(r), p.x, p.y, &c, &pos)) return false;
  return c == r->c;
}

// A via candidate of a line's list as a board point: the lists of diagonal
// lines hold (v, w).
point via_board(int dir, const via_pt* v) {
  if (diagonal(dir)) return {(v->x + v->y) >> 1, (v->y - v->x) >> 1};
  return {v->x, v->y};
}

// 1 when the two points lie on one horizontal, vertical or 45-degree line.
bool straight(point a, point b) {
  const int32_t dx = std::abs(b.x - a.x), dy = std::abs(b.y - a.y);
  return dx == 0 || dy == 0 || dx == dy;
}

bool seg_clear(point a, point b, int layer) {
  return drc_check_seg(a.x, a.y, b.x, b.y, layer, autoroute_net,
                       static_cast<int>(autoroute_code)) != 0;
}

// A segment of the route net; a zero-length one adds nothing. A piece that
// is not clear, or that runs in none of the four directions (a point of the
// path off its line), is refused (the path is then taken back whole).
void seg_add(point a, point b, int layer) {
  if (a == b || lay_failed) return;
  if (!straight(a, b)) {
    lay_failed = true;
    return;
  }
  if (!route_seg_clear(a.x, a.y, b.x, b.y, layer)) {
    route_guard_refused_piece();
    lay_failed = true;
    return;
  }
  if (!trc_join_add(a.x, a.y, b.x, b.y, layer, autoroute_net, static_cast<int>(autoroute_code),
                    ROUTE_TRACE_FLAGS, 1, 0)) {
    lay_failed = true;
    return;
  }
  laid.push_back({a.x, a.y, b.x, b.y, layer, autoroute_net, static_cast<int>(autoroute_code)});
}

// The board length of a difference of positions along a line.
int64_t board_len(int dir, int32_t d) {
  const int64_t a = std::abs(static_cast<int64_t>(d));
  if (!diagonal(dir)) return a;
  return ((a * 14142 + 5000) / 10000) >> 1;
}

bool off_grid(point p) {
  if (grid_size <= 0) return false;
  return p.x % grid_size != 0 || p.y % grid_size != 0;
}

// ---- Best meeting ----------------------------------------------------------------------

struct meet_ctx {
  CNODE* line;
  point ref;
  int64_t best;
  CNODE* found;
  point leave, parent;
};

int meet_best_cb(CNODE* m, int32_t x, int32_t y, void* context) {
  auto* k = static_cast<meet_ctx*>(context);
  const line_rec* l = line_of(k->line);
  const line_rec* mr = line_of(m);
  const point at{x, y};
  const point m_entry = entry_point(m);
  const int64_t cost = static_cast<int64_t>(path_cost(mr, k->line, x, y, m_entry.x, m_entry.y)) +
                       path_cost(l, m, x, y, k->ref.x, k->ref.y);
  if (mr->layer == l->layer) {
    if (cost < k->best) {
      k->best = cost;
      k->found = m;
      k->leave = k->parent = at;
    }
    return 1;
  }
  const int64_t est = via_cost_est(x, y, l->layer, mr->layer);
  const int mdir = line_dir(mr);
  via_pt* list = line_via_points(m, pos_on(mr, at), l->layer);
  for (const via_pt* v = list; v; v = v->next) {
    const point vp = via_board(mdir, v);
    if (!straight(at, vp)) continue;
    const int64_t c = cost + est +
                      (std::abs(static_cast<int64_t>(vp.x) - x) + std::abs(vp.y - y)) * 2 *
                          route_profile.len_weight;
    if (c >= k->best) continue;
    if (!(vp == at) && !(seg_clear(at, vp, l->layer) && seg_clear(at, vp, mr->layer))) continue;
    k->best = c;
    k->found = m;
    k->leave = at;
    k->parent = vp;
  }
  via_pts_free(list);
  return 1;
}

// ---- Re-linking ---------------------------------------------------------------------------

// 1 when `line` is `target` or descends from it.
bool chain_reaches(const CNODE* line, const CNODE* target) {
  int steps = 0;
  for (const CNODE* n = line; n; n = line_of(n)->parent) {
    if (n == target || ++steps > CHAIN_LIMIT) return true;
  }
  return false;
}

struct reparent_ctx {
  CNODE* line;
  point p;
  int64_t best;
  int found;
};

int reparent_cb(CNODE* c, int32_t x, int32_t y, void* context) {
  auto* k = static_cast<reparent_ctx*>(context);
  line_rec* r = line_of(k->line);
  const line_rec* cr = line_of(c);
  if (cr->cost >= r->cost || chain_reaches(c, k->line)) return 1;
  const int64_t cost = path_cost_back(k->line, c, x, y, k->p.x, k->p.y);
  if (cost >= k->best) return 1;
  const point at{x, y};
  if (cr->layer == r->layer) {
    r->parent = c;
    leave_pt = at;
    parent_pt = {NO_PARENT_POINT, NO_PARENT_POINT};
    k->best = cost;
    k->found = 1;
    return 1;
  }
  const int cdir = line_dir(cr);
  const int32_t step = route_step_get();
  const int32_t half = std::max<int32_t>(120, diagonal(cdir) ? 2 * step : step);
  const int32_t at_pos = pos_on(cr, at);
  via_pt* list = line_via_points(c, at_pos, r->layer);
  for (const via_pt* v = list; v; v = v->next) {
    const point vp = via_board(cdir, v);
    if (!on_line(cr, vp) || std::abs(pos_on(cr, vp) - at_pos) > half) continue;
    if (!straight(at, vp)) continue;
    int64_t extra = (std::abs(static_cast<int64_t>(vp.x) - x) + std::abs(vp.y - y)) * 2 *
                    route_profile.len_weight;
    if (off_grid(vp)) extra *= 2;
    const int64_t total = cost + extra;
    if (total >= k->best) continue;
    if (!(vp == at) && !(seg_clear(at, vp, r->layer) && seg_clear(at, vp, cr->layer))) continue;
    r->parent = c;
    leave_pt = at;
    parent_pt = vp;
    k->best = total;
    k->found = 1;
  }
  via_pts_free(list);
  return 1;
}

// ---- Walk ---------------------------------------------------------------------------------

// Whether a layer change from `from` to `to` is possible at the point.
bool via_possible(point p, int from, int to) {
  return from == to || via_cost_at(p.x, p.y, from, to) < ROUTE_COST_NEVER;
}

// The layer R's segment from p to `end` is laid on (see backtrack_tree).
int walk_layer(const CNODE* node, point p, point end, int arriving) {
  const line_rec* r = line_of(node);
  if (arriving == r->layer) return r->layer;
  const int dir = line_dir(r);
  const int32_t len = dir == 2 ? std::abs(end.y - p.y) : std::abs(end.x - p.x);
  if (len > (route_profile.free_dir ? 600 : 120)) return r->layer;
  if (!seg_clear(p, end, arriving)) return r->layer;
  bool ok = false;
  if (!r->parent) {
    const int start_layer = r->flags & 63;
    if (start_layer) {
      ok = via_possible(end, start_layer, arriving);
    } else {
      pad_handle* pad = pad_find_near(end.x, end.y, search_margin, r->layer);
      ok = pad && pad->pad && (pad->pad->mask & layer_bit(arriving));
      if (pad) pad_handle_free(pad);
    }
  } else {
    const int parent_layer = line_of(r->parent)->layer;
    ok = parent_layer != r->layer && via_possible(end, parent_layer, arriving);
  }
  return ok ? arriving : r->layer;
}

// Lays one tree from the meeting (leave point a, parent point b).
void lay_tree(CNODE* node, int side, point a, point b, int arriving) {
  if (on_line(line_of(node), b)) {
    backtrack_tree(node, b.x, b.y, arriving, side);
  } else {
    backtrack_tree(node, a.x, a.y, arriving, side);
    seg_add(a, b, line_of(node)->layer);
  }
}

}  // namespace

int route_backtrack(open_pt* point_in, int side) {
  if (!point_in || !point_in->node) return 0;
  CNODE* l = point_in->node;
  const int other = 1 - side;
  CNODE* m = nullptr;
  point a{0, 0}, b{0, 0};
  if (meet_best(l, side)) {
    m = meet_line;
    a = leave_pt;
    b = parent_pt;
    if (meet_best(m, other)) {
      l = meet_line;
      a = leave_pt;
      b = parent_pt;
    }
  } else {
    const line_rec* lr = line_of(l);
    point at{0, 0};
    line_frame_to_xy(line_dir(lr), lr->c, point_in->pos, &at.x, &at.y);
    // The other tree's meeting point here lies on a line of the layer this
    // point names.
    open_pt* mp = open_find_meet(at.x, at.y, point_in->layer, other);
    if (!mp || !mp->node) return 0;
    m = mp->node;
    a = b = at;
  }
  const uint32_t vias_before = route_via_count;
  const size_t laid_before = laid.size();
  lay_failed = false;
  // The path's copper changes the design: via places and costs found
  // before may not hold any more, and none is kept while it is laid.
  via_points_forget();
  search_memos_pause(true);
  struct resume {
    ~resume() { search_memos_pause(false); }
  } resume_memos;
  edit_scope record;
  lay_tree(l, side, a, b, line_of(m)->layer);
  lay_tree(m, other, a, b, line_of(l)->layer);
  const int ll = line_of(l)->layer, ml = line_of(m)->layer;
  if (ll != ml) route_via_place(b.x, b.y, ll, ml);
  if (lay_failed) {
    lay_failed = false;
    route_via_count = vias_before;
    laid.resize(laid_before);
    record.rollback();
    return 0;
  }
  record.commit();
  return 1;
}

int meet_best(CNODE* node, int side) {
  if (!node) return 0;
  meet_ctx k{node, entry_point(node), BEST_START, nullptr, {0, 0}, {0, 0}};
  scan_crossing_lines(node, 15, 1 - side, meet_best_cb, &k);
  if (!k.found) return 0;
  meet_line = k.found;
  leave_pt = k.leave;
  parent_pt = k.parent;
  return 1;
}

void backtrack_tree(CNODE* node, int32_t x, int32_t y, int layer, int side) {
  CNODE* r = node;
  point p{x, y};
  int arriving = layer;
  bool pending_set = false;
  point pending{0, 0};
  int previous = 0;
  for (int steps = 0; r && steps < CHAIN_LIMIT; ++steps) {
    line_rec* rec = line_of(r);
    // 1. Where the path leaves R.
    bool jog = false;
    if (!line_reparent(r, p.x, p.y, side)) {
      leave_pt = parent_pt = entry_point(r);
    } else if (parent_pt.x != NO_PARENT_POINT && line_of(rec->parent)->layer != rec->layer &&
               !(parent_pt == leave_pt)) {
      jog = true;
    }
    const point leave = leave_pt;
    const point par = parent_pt;
    const point end = jog && on_line(rec, par) ? par : leave;
    // 2. The layer of R's segment.
    const int seg_layer = walk_layer(r, p, end, arriving);
    if (seg_layer != rec->layer) rec->layer = static_cast<uint8_t>(seg_layer);
    // 3. The pending point of the previous step's jog.
    if (pending_set && !on_line(rec, pending)) seg_add(pending, p, seg_layer);
    // 4. A layer change from the previous step.
    if (previous && previous != seg_layer) {
      const point at = pending_set ? pending : p;
      route_via_place(at.x, at.y, previous, seg_layer);
      if (join_to_start(at.x, at.y, seg_layer, side)) return;
    }
    // 5. R's segment.
    seg_add(p, end, seg_layer);
    if (join_to_start(end.x, end.y, seg_layer, side)) return;
    // 6. The root: down to its start layer.
    if (!rec->parent) {
      const int start_layer = rec->flags & 63;
      if (start_layer && start_layer != seg_layer)
        route_via_place(end.x, end.y, seg_layer, start_layer);
      return;
    }
    // 7. On to the parent.
    CNODE* next = rec->parent;
    p = leave;
    pending_set = par.x != NO_PARENT_POINT;
    pending = par;
    previous = seg_layer;
    arriving = seg_layer;
    if (jog) {
      seg_add(end, par, seg_layer);
      if (join_to_start(par.x, par.y, seg_layer, side)) return;
      if (on_line(line_of(next), par)) p = par;
    }
    r = next;
  }
}

int line_reparent(CNODE* node, int32_t x, int32_t y, int side) {
  if (!node || !line_of(node)->parent) return 0;
  reparent_ctx k{node, {x, y}, BEST_START, 0};
  scan_crossing_lines(node, 15, side, reparent_cb, &k);
  return k.found;
}

int32_t path_cost_back(const CNODE* r, const CNODE* c, int32_t x, int32_t y, int32_t px,
                       int32_t py) {
  int64_t total = 0;
  for (int steps = 0; r && c && steps < CHAIN_LIMIT; ++steps) {
    const line_rec* rr = line_of(r);
    const line_rec* cr = line_of(c);
    if (rr->layer != cr->layer) total += via_cost_est(x, y, rr->layer, cr->layer);
    const int rdir = line_dir(rr);
    total += board_len(rdir, pos_on(rr, {px, py}) - pos_on(rr, {x, y})) * route_profile.len_weight;
    total += cr->cost;
    if (line_dir(cr) != rdir) total += bend_cost(rr, pos_on(cr, {x, y}), c, px, py);
    if (total >= INT32_MAX) break;
    const CNODE* g = cr->parent;
    int32_t mx = 0, my = 0;
    if (!g || !line_meet_pnt(c, g, &mx, &my)) break;
    r = c;
    c = g;
    px = x;
    py = y;
    x = mx;
    y = my;
  }
  return cost_sum(total);
}

int join_to_start(int32_t x, int32_t y, int layer, int side) {
  line_cand probe{};
  probe.rec.c = y;
  probe.rec.high = x;
  probe.rec.entry = x;
  probe.rec.flags = line_dir_flags(1);
  probe.rec.layer = static_cast<uint8_t>(layer);
  probe.low = x;
  int32_t lx = x, ly = y, tx = x, ty = y;
  if (target_dist(&probe, 1 - side, &lx, &ly, &tx, &ty) != 0) return 0;
  const start_pt* target = best_target;
  if (!target || !(target->layer_mask & layer_bit(layer))) return 0;
  const point t{tx, ty}, p{lx, ly};
  const auto clear = [layer](point a, point b) { return a == b || seg_clear(a, b, layer); };
  if (std::abs(t.x - p.x) == std::abs(t.y - p.y) && clear(t, p)) {
    seg_add(t, p, layer);
    return 1;
  }
  for (const point corner : {point{t.x, p.y}, point{p.x, t.y}}) {
    if (clear(t, corner) && clear(corner, p)) {
      seg_add(t, corner, layer);
      seg_add(corner, p, layer);
      return 1;
    }
  }
  return 0;
}

void route_via_place(int32_t x, int32_t y, int layer_a, int layer_b) {
  if (layer_a == layer_b) return;
  const uint32_t want = layer_bit(layer_a) | layer_bit(layer_b);
  const int type = via_mask_to_type(want);
  if (type < 0) {
    lay_failed = true;  // no via joins the two layers
    return;
  }
  const uint32_t mask = via_type_to_mask(type);
  const int shape = via_default_shape(type);
  if (pad_handle* near = pad_find_near(x, y, search_margin, 0)) {
    pad_rec wanted_rec{};
    wanted_rec.net = autoroute_net;
    wanted_rec.mask = mask;
    wanted_rec.code = static_cast<uint8_t>(shape);
    wanted_rec.via_type = static_cast<uint8_t>(type);
    wanted_rec.pin = PAD_PIN_NONE;
    pad_handle wanted{};
    wanted.tag = PAD_TAG;
    wanted.x = x;
    wanted.y = y;
    wanted.pad = &wanted_rec;
    bool done = false;
    if (via_can_widen(near, &wanted)) {
      done = true;
      const uint32_t have = near->pad->mask;
      if (!near->pad->cmp && (have & mask) != mask) {
        const int wide = via_mask_to_type(have | mask);
        const int wide_shape = wide < 0 ? 0 : via_default_shape(wide);
        if (wide < 0 || !route_pour_clear_via(near->x, near->y, autoroute_net, wide_shape,
                                              near->pad->rot, via_type_to_mask(wide), wide)) {
          if (wide >= 0) route_guard_refused_via();
          lay_failed = true;
        } else if (!route_via_widen(near, wide, wide_shape)) {
          lay_failed = true;
        }
      }
    }
    pad_handle_free(near);
    if (done) return;
  }
  int shift = via_shift_get();
  int32_t dx = 0, dy = 0;
  if (shift && !via_shift_offset(shift, &dx, &dy, shape)) {
    shift = 0;
    dx = dy = 0;
  }
  const int rotation = via_rotation_get() * 64;
  // A taken position moves the via one unit to the right; every position
  // tried must keep its clearances.
  for (int i = 0; i < VIA_FREE_TRIES; ++i) {
    if (!route_via_clear(x + dx + i, y + dy, shape, rotation, mask, type)) {
      route_guard_refused_via();
      break;
    }
    if (route_via_place(x + dx + i, y + dy, autoroute_net, shape, rotation, shift, type)) {
      ++route_via_count;
      return;
    }
  }
  lay_failed = true;
}

int route_point_conn(int32_t x, int32_t y, int layer_a, int layer_b) {
  if (layer_a == layer_b) return 1;  // one layer: the two ends touch already
  via_pt* list =
      via_expand(x, y, x - 120, x + 120, layer_a, layer_b, 1, autoroute_net, route_step_get());
  const point at{x, y};
  const uint32_t vias_before = route_via_count;
  const size_t laid_before = laid.size();
  const auto lay = [&](point corner, point v) {
    lay_failed = false;
    edit_scope record;
    seg_add(at, corner, layer_a);
    seg_add(corner, v, layer_a);
    route_via_place(v.x, v.y, layer_a, layer_b);
    if (lay_failed) {
      lay_failed = false;
      route_via_count = vias_before;
      laid.resize(laid_before);
      record.rollback();
      return false;
    }
    record.commit();
    return true;
  };
  int done = 0;
  for (const via_pt* v = list; v && !done; v = v->next) {
    const point vp{v->x, v->y};
    if ((vp.y == y || vp.x == x) && (vp == at || seg_clear(at, vp, layer_a)))
      done = lay(vp, vp) ? 1 : 0;
  }
  const auto clear = [layer_a](point a, point b) { return a == b || seg_clear(a, b, layer_a); };
  for (const via_pt* v = list; v && !done; v = v->next) {
    const point vp{v->x, v->y};
    for (const point corner : {point{vp.x, y}, point{x, vp.y}}) {
      if (clear(at, corner) && clear(corner, vp)) {
        done = lay(corner, vp) ? 1 : 0;
        break;
      }
    }
  }
  via_pts_free(list);
  return done;
}

const std::vector<route_laid_piece>& route_laid_pieces() { return laid; }

void route_laid_clear() { laid.clear(); }

void backtrack_reset() {
  laid.clear();
  leave_pt = {0, 0};
  parent_pt = {NO_PARENT_POINT, NO_PARENT_POINT};
  meet_line = nullptr;
  lay_failed = false;
}
