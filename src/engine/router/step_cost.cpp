#include "engine/router/step_cost.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/layers.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_rel.h"
#include "engine/edit/via_edit.h"
#include "engine/router/line_store.h"
#include "engine/router/route_conn.h"
#include "engine/router/route_guard.h"
#include "engine/router/route_profile.h"
#include "engine/router/route_run.h"
#include "engine/router/route_window.h"
#include "engine/router/via_expand.h"

start_pt* best_target = nullptr;

namespace {

step_targets_fn targets_source = nullptr;

start_pt* targets_of(int side) {
  return targets_source ? targets_source(side) : side_targets(side);
}

// The distance below which the remaining route needs no further turn.
constexpr int32_t NEAR_DIST = 120;

bool diagonal(int dir) { return dir == 4 || dir == 8; }

// Sums of costs saturate at the largest value (never taken) instead of
// wrapping round to a cheap one.
int32_t cost_clamp(int64_t cost) {
  if (cost > INT32_MAX) return INT32_MAX;
  if (cost < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(cost);
}

int32_t iabs(int32_t v) { return v < 0 ? -v : v; }

// The preferred direction bits of a layer (0 outside 1..32).
int dir_of_layer(int layer) { return layer >= 1 && layer <= 32 ? layer_dir[layer - 1] : 0; }

// The position of a board point along a line of the direction.
int32_t pos_on(int dir, int32_t x, int32_t y) {
  switch (dir) {
    case 1:
      return x;
    case 2:
      return y;
    case 4:
      return x + y;
    default:
      return x - y;
  }
}

// The board length of a difference of positions along a line of the
// direction: along a diagonal a difference of rotated coordinates is 1.4142
// board units per unit, halved.
int64_t board_len(int dir, int64_t diff) {
  if (diff < 0) diff = -diff;
  if (!diagonal(dir)) return diff;
  return ((diff * 14142 + 5000) / 10000) >> 1;
}

// The position along `line` where it crosses `other`: the other's point at
// the line's constant coordinate. Two lines of one direction share their
// frame: there the entry position of the one launched from the other
// (`child_entry`) stands for the crossing.
int32_t cross_along(const line_rec* line, const line_rec* other, int32_t child_entry) {
  const int dir = line_dir(line);
  if (line_dir(other) == dir) return child_entry;
  switch (dir) {
    case 1:
      return line_get_x(other, line->c);
    case 2:
      return line_get_y(other, line->c);
    case 4:
      return line_get_w(other, line->c);
    default:
      return line_get_v(other, line->c);
  }
}

// The candidate's low-end and high-end points.
void cand_ends(const line_cand* cand, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  const int dir = line_dir(&cand->rec);
  line_frame_to_xy(dir, cand->rec.c, cand->low, x1, y1);
  line_frame_to_xy(dir, cand->rec.c, cand->rec.high, x2, y2);
}

// The layers new vias may span: every layer of the stack.
uint32_t via_layers() {
  if (num_layers >= 32) return LAYER_MASK_ALL;
  if (num_layers <= 0) return 0;
  return (1u << static_cast<uint32_t>(num_layers)) - 1u;
}

// Cost of a via of the given layer set (the formula of the via cost).
int32_t via_span_cost(uint32_t mask) {
  if (num_layers <= 0) return ROUTE_COST_NEVER;
  const int64_t spanned = std::popcount(mask & via_layers());
  const int64_t cost =
      (spanned - 2 + via_group_weight) * int64_t{route_profile.via_cost} / num_layers;
  return cost_clamp(cost);
}

// Steps 2 and 3 of the via cost: the type, layer set and shape of a via
// between the two layers, and a pad or via near the point that a via of the
// route net may join (1 with *cost set).
int via_join_cost(int32_t x, int32_t y, int type, uint32_t mask, int shape, int32_t* cost) {
  pad_handle* near = pad_find_near(x, y, search_margin, 0);
  if (!near) return 0;
  pad_rec rec{};
  rec.cmp = nullptr;
  rec.net = autoroute_net;
  rec.mask = mask;
  rec.pin = PAD_PIN_NONE;
  rec.rot = 0;
  rec.code = static_cast<uint8_t>(shape);
  rec.via_type = static_cast<uint8_t>(type < 0 ? 0 : type);
  rec.flags = static_cast<uint8_t>(via_shift_get() & PAD_SHIFT_MASK);
  pad_handle wanted{};
  wanted.tag = PAD_TAG;
  wanted.x = x;
  wanted.y = y;
  wanted.flags = PAD_UNSTORED;
  wanted.pad = &rec;
  const int joins = via_can_widen(near, &wanted);
  if (joins) *cost = (near->pad->mask & 1u) ? 0 : route_profile.via_cost >> 1;
  pad_handle_free(near);
  return joins;
}

}  // namespace

// ---- Distance to the targets ----------------------------------------------------------

void line_target_nearest(const start_pt* target, const line_cand* cand, int32_t* lx, int32_t* ly,
                         int32_t* tx, int32_t* ty) {
  const line_rec* line = &cand->rec;
  const int dir = line_dir(line);
  const bool s_hor = target->kind == 1;  // else vertical (a point: a vertical stretch b = c)
  const int32_t a = target->a;
  const int32_t s_lo = std::min(target->b, target->c);
  const int32_t s_hi = std::max(target->b, target->c);
  const int32_t low = cand->low, high = line->high;
  if (!diagonal(dir)) {
    const bool line_hor = dir == 1;
    if (line_hor != s_hor) {
      // Perpendicular: each point takes the other's constant coordinate
      // clamped to its own range.
      const int32_t lpos = std::clamp(a, low, high);
      const int32_t tpos = std::clamp(line->c, s_lo, s_hi);
      line_frame_to_xy(dir, line->c, lpos, lx, ly);
      line_frame_to_xy(line_hor ? 2 : 1, a, tpos, tx, ty);
      return;
    }
    // Parallel.
    int32_t lpos, tpos;
    if (s_hi <= low) {
      lpos = low;
      tpos = s_hi;
    } else if (s_lo >= high) {
      lpos = high;
      tpos = s_lo;
    } else {
      lpos = s_lo >= low ? s_lo : (s_hi <= high ? s_hi : line->entry);
      tpos = lpos;
    }
    line_frame_to_xy(dir, line->c, lpos, lx, ly);
    line_frame_to_xy(dir, a, tpos, tx, ty);
    return;
  }
  // A diagonal line: its ends and their coordinates along S (x for a
  // horizontal S, y for a vertical one) and across it.
  int32_t x1, y1, x2, y2;
  cand_ends(cand, &x1, &y1, &x2, &y2);
  const int32_t along1 = s_hor ? x1 : y1, along2 = s_hor ? x2 : y2;
  const int32_t across1 = s_hor ? y1 : x1, across2 = s_hor ? y2 : x2;
  const int32_t l_lo = std::min(along1, along2), l_hi = std::max(along1, along2);
  // S lies below the line in that coordinate (its high end faces the line).
  bool s_below = s_hi <= l_lo;
  if (l_lo < s_hi && s_lo < l_hi) {
    // Overlapping: the line's point at S's constant coordinate, or the end
    // of the line nearer to it across S.
    const bool first_small = across1 <= across2;
    const int32_t small = first_small ? across1 : across2, big = first_small ? across2 : across1;
    if (a <= small) {
      *lx = first_small ? x1 : x2;
      *ly = first_small ? y1 : y2;
    } else if (a >= big) {
      *lx = first_small ? x2 : x1;
      *ly = first_small ? y2 : y1;
    } else if (s_hor) {
      *ly = a;
      *lx = line_get_x(line, a);
    } else {
      *lx = a;
      *ly = line_get_y(line, a);
    }
    // The target point is S's point across from it, when S reaches there.
    // Otherwise (a short stretch or a point target beside the line) that
    // place is no target copper: S's end facing it is taken as below.
    const int32_t l_along = s_hor ? *lx : *ly;
    if (l_along >= s_lo && l_along <= s_hi) {
      *tx = s_hor ? *lx : a;
      *ty = s_hor ? a : *ly;
      return;
    }
    s_below = l_along > s_hi;
  }
  // S lies to one side: E is its end facing the line.
  const int32_t e_along = s_below ? s_hi : s_lo;
  const int32_t ex = s_hor ? e_along : a, ey = s_hor ? a : e_along;
  const int32_t p = pos_on(dir, ex, ey);
  if (p >= low && p <= high) {
    line_frame_to_xy(dir, line->c, p, lx, ly);
    *tx = ex;
    *ty = ey;
    return;
  }
  const bool at_low = p < low;
  const int32_t q = at_low ? low : high;
  *lx = at_low ? x1 : x2;
  *ly = at_low ? y1 : y2;
  // Going along S away from E: the sign of the change of the position.
  const int step = s_below ? -1 : 1;  // along S's coordinate
  const int pos_step = (s_hor || dir == 4) ? step : -step;
  const bool further = at_low ? pos_step < 0 : pos_step > 0;
  if (further) {
    *tx = ex;
    *ty = ey;
    return;
  }
  // The point of S on the other diagonal through Q, at most S's far end.
  int32_t t_along;
  if (s_hor)
    t_along = dir == 4 ? q - a : q + a;
  else
    t_along = dir == 4 ? q - a : a - q;
  t_along = std::clamp(t_along, s_lo, s_hi);
  *tx = s_hor ? t_along : a;
  *ty = s_hor ? a : t_along;
}

int target_reached(const start_pt* target, int32_t x, int32_t y, int32_t distance, int layer) {
  if (!target || !(target->layer_mask & layer_bit(layer))) return 0;
  if (target->kind == 0) {
    pad_handle* pad = pad_find_near(x, y, std::min(distance, search_margin), layer);
    if (!pad) return 0;
    int32_t x1, y1, x2, y2, corner = 0;
    pad_rect(pad, layer, &x1, &y1, &x2, &y2, &corner, nullptr);
    pad_handle_free(pad);
    return distance <= corner ? 1 : 0;
  }
  const int kinds = target->kind == 1 ? TRC_HOR : TRC_VER;
  trc_handle* trace = trc_find_near(x, y, std::min(distance, trc_max_width()), layer, kinds);
  if (!trace) return 0;
  const int32_t half = trc_obj_width(trace) / 2;
  trc_handle_free(trace);
  return distance <= half ? 1 : 0;
}

int32_t target_dist(const line_cand* cand, int side, int32_t* lx, int32_t* ly, int32_t* tx,
                    int32_t* ty) {
  const bool diag = diagonal(line_dir(&cand->rec));
  // Without targets both points are the line's entry point.
  line_frame_to_xy(line_dir(&cand->rec), cand->rec.c, cand->rec.entry, lx, ly);
  *tx = *lx;
  *ty = *ly;
  int32_t best = 2147483647;
  // How far from a target a point can still lie on its copper: a pad's
  // corner radius (no more than the largest pad), half the widest track.
  int32_t pad_bound = search_margin;
  if (tech_tables_exist())
    for (int g = 0; g < PAD_GROUPS; ++g)
      pad_bound = std::max(pad_bound, pad_shape_get(g, PAD_MAX_ENTRY).corner);
  const int32_t trace_bound = (trc_max_width() + 1) / 2;
  // The line's box, for a lower bound of each target's distance: a target
  // whose box lies at least as far as the best so far, and too far to be
  // reached, changes nothing.
  int32_t bx1, by1, bx2, by2;
  line_frame_to_xy(line_dir(&cand->rec), cand->rec.c, cand->low, &bx1, &by1);
  line_frame_to_xy(line_dir(&cand->rec), cand->rec.c, cand->rec.high, &bx2, &by2);
  if (bx1 > bx2) std::swap(bx1, bx2);
  if (by1 > by2) std::swap(by1, by2);
  for (start_pt* t = targets_of(side); t; t = t->next) {
    int32_t tx1, ty1, tx2, ty2;
    if (t->kind == 1) {
      tx1 = std::min(t->b, t->c), tx2 = std::max(t->b, t->c), ty1 = ty2 = t->a;
    } else if (t->kind == 2) {
      ty1 = std::min(t->b, t->c), ty2 = std::max(t->b, t->c), tx1 = tx2 = t->a;
    } else {
      tx1 = tx2 = t->a, ty1 = ty2 = t->b;
    }
    const int64_t gx = std::max<int64_t>({0, int64_t{tx1} - bx2, int64_t{bx1} - tx2});
    const int64_t gy = std::max<int64_t>({0, int64_t{ty1} - by2, int64_t{by1} - ty2});
    const int64_t low_bound = diag ? std::max(gx, gy) : gx + gy;
    const int32_t reach = t->kind == 0 ? pad_bound : trace_bound;
    if (low_bound >= best && low_bound > reach) continue;
    int32_t ax, ay, bx, by;
    line_target_nearest(t, cand, &ax, &ay, &bx, &by);
    int64_t dist;
    if (diag) {
      const int64_t dv = int64_t{ax - ay} - (bx - by), dw = int64_t{ax + ay} - (bx + by);
      dist = (std::llabs(dv) + std::llabs(dw) + 1) >> 1;
    } else {
      dist = std::llabs(int64_t{ax} - bx) + std::llabs(int64_t{ay} - by);
    }
    const int32_t d32 = static_cast<int32_t>(std::min<int64_t>(dist, 2147483647));
    const int reached = d32 <= reach && target_reached(t, ax, ay, d32, cand->rec.layer);
    if (d32 < best || reached) {
      *lx = ax;
      *ly = ay;
      *tx = bx;
      *ty = by;
      best_target = t;
      best = d32;
      if (reached) return 0;
    }
  }
  return best;
}

// ---- Travelled cost --------------------------------------------------------------------

int32_t bend_cost(const line_rec* line, int32_t pos, const CNODE* parent, int32_t tx, int32_t ty) {
  const line_rec* p = line_of(parent);
  const int dn = line_dir(line), dp = line_dir(p);
  const int32_t t = route_profile.turn_cost;
  if (diagonal(dn) == diagonal(dp) || pos == p->entry) {
    const int pref = dir_of_layer(line->layer);
    const bool against = diagonal(dn) ? (pref & 3) != 0 : (pref & 12) != 0;
    return cost_clamp(int64_t{t} * (against ? 4 : 2));
  }
  // A 45-degree turn: onwards in P's direction of travel, or back.
  const int64_t travel = int64_t{pos} - p->entry;
  const int64_t towards = int64_t{pos_on(dp, tx, ty)} - pos;
  const bool onwards = travel > 0 ? towards > 0 : towards < 0;
  return onwards ? t >> 1 : cost_clamp(int64_t{t} * 16);
}

int32_t line_len_cost(const line_rec* line, const CNODE* parent, int32_t x, int32_t y,
                      int zero_len) {
  const int dir = line_dir(line);
  const int32_t from = parent ? cross_along(line, line_of(parent), line->entry) : line->entry;
  const int64_t diff = int64_t{pos_on(dir, x, y)} - from;
  if (diff == 0) return zero_len ? 0 : cost_clamp(int64_t{route_profile.via_cost} * 16);
  return cost_clamp(board_len(dir, diff) * route_profile.len_weight);
}

int32_t path_cost(const line_rec* line, const CNODE* parent, int32_t ex, int32_t ey, int32_t tx,
                  int32_t ty) {
  const line_rec* p = line_of(parent);
  const int dp = line_dir(p);
  int64_t cost = p->cost;
  if (p->parent)
    cost += bend_cost(p, cross_along(line_of(p->parent), p, p->entry), p->parent, ex, ey);
  const int32_t exit = pos_on(dp, ex, ey);
  cost += board_len(dp, int64_t{exit} - p->entry) * route_profile.len_weight;
  cost += bend_cost(line, exit, parent, tx, ty);
  return cost_clamp(cost);
}

int32_t line_cost(line_cand* cand, int32_t* nx, int32_t* ny, int side) {
  int32_t tx, ty;
  target_dist(cand, side, nx, ny, &tx, &ty);
  const CNODE* parent = cand->rec.parent;
  if (!parent) {
    cand->rec.cost = 0;
    return 0;
  }
  // The entry point: where the candidate meets its parent.
  CNODE self{};
  self.data = &cand->rec;
  self.key = cand->low;
  int32_t ex, ey;
  if (!line_meet_pnt(&self, parent, &ex, &ey))
    line_frame_to_xy(line_dir(&cand->rec), cand->rec.c, cand->rec.entry, &ex, &ey);
  int64_t cost = path_cost(&cand->rec, parent, ex, ey, *nx, *ny);
  const int parent_layer = line_of(parent)->layer;
  if (parent_layer != cand->rec.layer) cost += via_cost_est(ex, ey, cand->rec.layer, parent_layer);
  cand->rec.cost = cost_clamp(cost);
  return cand->rec.cost;
}

// ---- Open points --------------------------------------------------------------------

int32_t point_cost(const CNODE* node, int32_t c, int32_t low, int32_t high, int d, int layer,
                   int side) {
  if (!node || line_dir_code(d) < 0) return ROUTE_COST_NEVER;
  const line_rec* s = line_of(node);
  const int ds = line_dir(s);
  const int32_t e = line_cross_pos(s, c, d);
  if (e < node->key || e > s->high) return ROUTE_COST_NEVER;
  int32_t ex, ey;
  line_frame_to_xy(ds, s->c, e, &ex, &ey);

  line_cand n{};
  n.rec.parent = const_cast<CNODE*>(node);
  n.rec.c = c;
  n.rec.high = high;
  n.rec.flags = line_dir_flags(d);
  n.rec.layer = static_cast<uint8_t>(layer);
  n.rec.entry = ds == d ? e : line_cross_pos(&n.rec, s->c, ds);
  n.low = low;

  int32_t nx, ny, tx, ty;
  const int32_t dist = target_dist(&n, side, &nx, &ny, &tx, &ty);
  const int64_t t = route_profile.turn_cost, p = route_profile.via_cost;
  int64_t rest;
  if (dist > NEAR_DIST) {
    const bool far_x = iabs(tx - nx) > NEAR_DIST, far_y = iabs(ty - ny) > NEAR_DIST;
    const int pref = dir_of_layer(layer);
    const bool diag = diagonal(d);
    if (far_x && far_y)
      rest = diag ? t + p : 2 * (t + p);
    else if (far_x)
      rest = (diag || pref == 1) ? (t + p) >> 1 : t + p;
    else if (far_y)
      rest = (diag || pref == 2) ? (t + p) >> 1 : t + p;
    else
      rest = t;
  } else if (!best_target || !(best_target->layer_mask & layer_bit(layer))) {
    rest = p;  // a via will be needed
  } else if (route_win_layer == 0) {
    rest = 0;
  } else {
    const bool by_y = dir_of_layer(route_win_layer) == 1;
    const int32_t tc = by_y ? ty : tx, nc = by_y ? ny : nx;
    if (tc < nc && route_side_b(side))
      rest = 0;
    else if (tc > nc && route_side_a(side))
      rest = 0;
    else
      rest = t;
  }
  int64_t cost = rest + int64_t{route_profile.dist_weight} * dist;
  cost += line_len_cost(&n.rec, nullptr, nx, ny, 0);
  cost += path_cost(&n.rec, node, ex, ey, nx, ny);
  if (s->layer != layer) cost += via_cost_est(ex, ey, s->layer, layer);
  return cost_clamp(cost);
}

// ---- Vias -------------------------------------------------------------------------------

namespace {

// The via costs of one connection's search, by place, layers and net.
struct via_cost_key {
  int32_t x, y;
  uint32_t net;
  uint8_t a, b;
  bool operator==(const via_cost_key&) const = default;
};
struct via_cost_hash {
  size_t operator()(const via_cost_key& k) const {
    uint64_t h =
        (static_cast<uint64_t>(static_cast<uint32_t>(k.x)) << 32) ^ static_cast<uint32_t>(k.y);
    h ^= (uint64_t{k.net} << 16 | uint64_t{k.a} << 8 | k.b) * 0x9E3779B97F4A7C15ull;
    h *= 0xBF58476D1CE4E5B9ull;
    return static_cast<size_t>(h ^ (h >> 31));
  }
};
std::unordered_map<via_cost_key, int32_t, via_cost_hash> via_costs;
// The estimates (via_cost_est) the same way: the open points of one place
// ask for them again and again.
std::unordered_map<via_cost_key, int32_t, via_cost_hash> via_estimates;

// The via cost at the place up to its placement check: ROUTE_COST_NEVER
// when no via may be placed, the cost of joining a pad or via near the
// place (*final true), or the cost of the via's span, which the placement
// check (via_cost_checked) still has to confirm (*final false).
int32_t via_cost_plain(int32_t x, int32_t y, int layer_a, int layer_b, bool* final) {
  *final = true;
  if (router_opts_get() & ROUTER_NO_VIAS) return ROUTE_COST_NEVER;
  const int type = via_mask_to_type(layer_bit(layer_a) | layer_bit(layer_b));
  // No via type spans the two layers: no via can be placed.
  if (type < 0) return ROUTE_COST_NEVER;
  const uint32_t mask = via_type_to_mask(type) & via_layers();
  const int shape = via_default_shape(type);
  int32_t joined = 0;
  if (via_join_cost(x, y, type, mask, shape, &joined)) return joined;
  *final = false;
  return via_span_cost(mask);
}

// The placement check of a via of that span cost at the place: the cost,
// or ROUTE_COST_NEVER when the via does not fit there.
int32_t via_cost_checked(int32_t x, int32_t y, int layer_a, int layer_b, int32_t span_cost) {
  const int type = via_mask_to_type(layer_bit(layer_a) | layer_bit(layer_b));
  const uint32_t mask = via_type_to_mask(type) & via_layers();
  const int shape = via_default_shape(type);
  const int shift = via_shift_get();
  if (shift) {
    int32_t dx = 0, dy = 0;
    via_shift_offset(shift, &dx, &dy, shape);
    x += dx;
    y += dy;
  }
  if (!drc_check_via(x, y, autoroute_net, shape, 0, mask, type, 0) ||
      !route_pour_clear_via(x, y, autoroute_net, shape, 0, mask, type))
    return ROUTE_COST_NEVER;
  return span_cost;
}

}  // namespace

void via_costs_forget() {
  via_costs.clear();
  via_estimates.clear();
  // What the via walk keeps (via_expand.h) is kept for as long as the via
  // costs.
  via_walk_forget();
}

int32_t via_cost_at(int32_t x, int32_t y, int layer_a, int layer_b) {
  return via_cost_below(x, y, layer_a, layer_b, INT64_MAX);
}

int32_t via_cost_below(int32_t x, int32_t y, int layer_a, int layer_b, int64_t limit) {
  const bool keep = !search_memos_paused();
  const via_cost_key k{x, y, autoroute_net, static_cast<uint8_t>(layer_a),
                       static_cast<uint8_t>(layer_b)};
  if (keep)
    if (auto hit = via_costs.find(k); hit != via_costs.end()) return hit->second;
  bool final = true;
  int32_t cost = via_cost_plain(x, y, layer_a, layer_b, &final);
  if (!final) {
    // A span cost that reaches the limit is not checked, nor kept (the
    // check that could refuse the via has not been made).
    if (cost >= limit) return cost;
    cost = via_cost_checked(x, y, layer_a, layer_b, cost);
  }
  if (keep) via_costs.emplace(k, cost);
  return cost;
}

int32_t via_cost_est(int32_t x, int32_t y, int layer_a, int layer_b) {
  const bool keep = !search_memos_paused();
  const via_cost_key k{x, y, autoroute_net, static_cast<uint8_t>(layer_a),
                       static_cast<uint8_t>(layer_b)};
  if (keep)
    if (auto hit = via_estimates.find(k); hit != via_estimates.end()) return hit->second;
  const int type = via_mask_to_type(layer_bit(layer_a) | layer_bit(layer_b));
  const uint32_t mask = via_type_to_mask(type) & via_layers();
  const int shape = via_default_shape(type);
  int32_t joined = 0;
  const int32_t cost =
      type >= 0 && via_join_cost(x, y, type, mask, shape, &joined) ? joined : via_span_cost(mask);
  if (keep) via_estimates.emplace(k, cost);
  return cost;
}

void step_cost_targets_from(step_targets_fn source) { targets_source = source; }

void step_cost_reset() {
  via_costs.clear();
  via_estimates.clear();
  via_walk_forget();
  best_target = nullptr;
  targets_source = nullptr;
}
