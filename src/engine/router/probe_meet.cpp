// Storing probe lines: a new line gets a unique key (its low end moved down
// past lines with the same constant coordinate and low end), an identical
// line is merged into the stored one (the cheaper parent wins), a line that
// found no free stretch becomes a stub. A newly stored line is tested
// against the other tree's lines: where they touch, meeting points go into
// both open lists.
#include "engine/router/probe_meet.h"

#include <cstdint>
#include <cstdlib>

#include "engine/db/cnode.h"
#include "engine/db/router_opts.h"
#include "engine/router/line_store.h"
#include "engine/router/open_points.h"
#include "engine/router/route_profile.h"
#include "engine/router/search_core.h"
#include "engine/router/step_cost.h"
#include "engine/router/via_expand.h"
#include "engine/router/via_place.h"

namespace {

// The line a meeting scan runs for and its side (meet_points_add puts the
// second point of a meeting on it).
CNODE* meet_node = nullptr;
int meet_side = 0;

bool diagonal(int dir) { return dir == 4 || dir == 8; }

// Sums of costs saturate instead of wrapping: a stub's cost is the largest
// 32-bit value.
int32_t cost_sum(int64_t a) {
  if (a >= INT32_MAX) return INT32_MAX;
  if (a <= INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(a);
}

// The stored line of the direction, layer and side with exactly this
// constant coordinate and low end.
CNODE* line_at(int dir, int layer, int side, int32_t c, int32_t low) {
  CNODE* root = line_store_root(dir, layer, side);
  return root ? find2d(root, c, low) : nullptr;
}

// 1 when `line` is `target` or one of its ancestors leads to `target`
// (making `target` the parent of a line of its own subtree would close a
// loop that the backtrack would walk forever).
bool chain_reaches(const CNODE* line, const CNODE* target) {
  int steps = 0;
  for (const CNODE* n = line; n; n = line_of(n)->parent) {
    if (n == target) return true;
    if (++steps > 1000000) return true;  // a loop already: treat as reached
  }
  return false;
}

// A board point's position along a line of the direction.
int32_t pos_on(int dir, int32_t x, int32_t y) {
  int32_t c = 0, pos = 0;
  line_xy_to_frame(dir, x, y, &c, &pos);
  return pos;
}

// A via candidate of a line's list as a board point: the lists of diagonal
// lines hold (v, w).
void via_board(int dir, const via_pt* v, int32_t* x, int32_t* y) {
  if (diagonal(dir)) {
    *x = (v->x + v->y) >> 1;
    *y = (v->y - v->x) >> 1;
  } else {
    *x = v->x;
    *y = v->y;
  }
}

// The candidate merged into the stored line `node`.
CNODE* merge_into(CNODE* node, line_cand* cand, int32_t x, int32_t y, int side, int expand) {
  line_rec* e = line_of(node);
  // The candidate's parent must not lie in the subtree of the stored line.
  if (cand->rec.parent && chain_reaches(cand->rec.parent, node)) return node;
  if (cand->rec.cost < e->cost) {
    if (expand) open_recost_line(e, cand->rec.cost, side);
    e->parent = cand->rec.parent;
    e->entry = cand->rec.entry;
    e->cost = cand->rec.cost;
    e->flags = cand->rec.flags;
    return node;
  }
  const int64_t mine =
      static_cast<int64_t>(cand->rec.cost) + line_len_cost(&cand->rec, cand->rec.parent, x, y, 1);
  const int64_t theirs = static_cast<int64_t>(e->cost) + line_len_cost(e, e->parent, x, y, 1);
  if (mine < theirs) {
    e->parent = cand->rec.parent;
    e->entry = cand->rec.entry;
    e->flags = cand->rec.flags;
  }
  return node;
}

struct better_ctx {
  line_cand* cand;
  int32_t x, y;
  int64_t best;
  int found;
};

int better_parent_cb(CNODE* c, int32_t cx, int32_t cy, void* context) {
  auto* k = static_cast<better_ctx*>(context);
  line_rec* rec = &k->cand->rec;
  const line_rec* other = line_of(c);
  const int64_t path = path_cost(rec, c, cx, cy, k->x, k->y);
  const int64_t len = line_len_cost(rec, c, k->x, k->y, 1);
  int64_t v = 0;
  if (other->layer != rec->layer) {
    // A via cost is never below 0 while the via weight and the group weight
    // keep every via span's cost at 0 or more: a parent that is no better
    // without its via cannot be with it, and its via need not be measured.
    if (route_profile.via_cost >= 0 && via_group_weight >= 2 && len + path >= k->best) return 1;
    // A via that cannot make the parent better is not checked.
    v = via_cost_below(cx, cy, rec->layer, other->layer, k->best - len - path);
    if (v >= ROUTE_COST_NEVER) return 1;
  }
  const int64_t total = len + v + path;
  if (total < k->best) {
    rec->cost = cost_sum(v + path);
    rec->parent = c;
    k->best = total;
    k->found = 1;
  }
  return 1;
}

struct meet_ctx {
  CNODE* node;
  int side;
  bool fine;
  bool free_dir;
};

int meet_scan_cb(CNODE* o, int32_t x, int32_t y, void* context) {
  auto* k = static_cast<meet_ctx*>(context);
  const line_rec* n = line_of(k->node);
  const line_rec* other = line_of(o);
  const int ndir = line_dir(n), odir = line_dir(other);
  int64_t cost = 0;
  if (k->fine) {
    int32_t ox, oy, nx, ny;
    line_frame_to_xy(odir, other->c, other->entry, &ox, &oy);
    line_frame_to_xy(ndir, n->c, n->entry, &nx, &ny);
    cost = static_cast<int64_t>(path_cost(other, k->node, x, y, ox, oy)) +
           path_cost(n, o, x, y, nx, ny);
  }
  if (other->layer == n->layer) {
    meet_points_add(o, x, y, cost_sum(cost));
    return 1;
  }
  if (!k->free_dir) {
    const int32_t v = via_cost_at(x, y, n->layer, other->layer);
    if (v >= ROUTE_COST_NEVER) return 1;
    if (k->fine) cost += v;
    meet_points_add(o, x, y, cost_sum(cost));
    return 1;
  }
  cost += via_cost_est(x, y, n->layer, other->layer);
  const int32_t c = cost_sum(cost);
  const int other_side = 1 - k->side;
  via_pt* list = line_via_points(o, pos_on(odir, x, y), n->layer);
  for (const via_pt* v = list; v; v = v->next) {
    int32_t vx, vy;
    via_board(odir, v, &vx, &vy);
    if (vx == x && vy == y)
      meet_points_add(o, x, y, c);
    else if (odir != ndir)
      project_via_pnt(v, o, k->node, c, k->side);
  }
  via_pts_free(list);
  if (odir == ndir) return 1;
  list = line_via_points(k->node, pos_on(ndir, x, y), other->layer);
  for (const via_pt* v = list; v; v = v->next) {
    int32_t vx, vy;
    via_board(ndir, v, &vx, &vy);
    if (vx != x || vy != y) project_via_pnt(v, k->node, o, c, other_side);
  }
  via_pts_free(list);
  return 1;
}

}  // namespace

CNODE* store_probe_line(line_cand* cand, int32_t x, int32_t y, CNODE* existing, int side,
                        int expand) {
  if (!cand) return nullptr;
  if (existing) return merge_into(existing, cand, x, y, side, expand);
  CNODE* const saved_parent = cand->rec.parent;
  const int32_t saved_cost = cand->rec.cost;
  const int32_t saved_entry = cand->rec.entry;
  int relinked = 0;
  if (route_profile.free_dir)
    relinked = line_better_parent(cand, x, y, cand->low, cand->rec.high, side);
  const int dir = line_dir(&cand->rec);
  const int32_t step = diagonal(dir) ? 2 : 1;
  int32_t key = cand->low;
  for (;;) {
    CNODE* same = line_at(dir, cand->rec.layer, side, cand->rec.c, key);
    if (!same) break;
    if (line_of(same)->high != cand->rec.high) {
      key -= step;
      if (key < -CNODE_KEY_REACH) return nullptr;
      continue;
    }
    // The same line is stored already.
    if (relinked) {
      cand->rec.parent = saved_parent;
      cand->rec.cost = saved_cost;
      cand->rec.entry = saved_entry;
    }
    if (!line_split_retry(cand, key, line_of(same)->high, side))
      return merge_into(same, cand, x, y, side, expand);
    CNODE* rest = line_at(dir, cand->rec.layer, side, cand->rec.c, cand->low);
    if (rest) return merge_into(rest, cand, x, y, side, expand);
    key = cand->low;
    break;
  }
  const line_candidate stored{&cand->rec, key};
  CNODE* node = store_line(&stored, side);
  if (!node || !expand) return node;
  line_set_stops(node, relinked);
  meet_scan(node, side);
  line_expand(node, side);
  return node;
}

int line_better_parent(line_cand* cand, int32_t x, int32_t y, int32_t low, int32_t high, int side) {
  if (!cand) return 0;
  line_rec* rec = &cand->rec;
  const int dir = line_dir(rec);
  if (line_dir_code(dir) < 0) return 0;
  better_ctx k{cand, x, y,
               static_cast<int64_t>(rec->cost) + line_len_cost(rec, rec->parent, x, y, 1), 0};
  // The scan reads the candidate as a line from `low` to `high`.
  const int32_t keep_high = rec->high;
  rec->high = high;
  CNODE probe{};
  probe.data = rec;
  probe.key = low;
  scan_crossing_lines(&probe, 15 & ~dir, side, better_parent_cb, &k);
  rec->high = keep_high;
  if (rec->parent) {
    const line_rec* p = line_of(rec->parent);
    const int pdir = line_dir(p);
    if (pdir != dir) {
      const int32_t entry = line_cross_pos(rec, p->c, pdir);
      rec->entry = entry;
      if (diagonal(pdir)) {
        const int32_t at = pos_on(dir, x, y);
        if (entry <= at && entry < cand->low) cand->low = entry;
        if (entry >= at && entry > rec->high) rec->high = entry;
      }
    }
  }
  return k.found;
}

int line_split_retry(line_cand* cand, int32_t low, int32_t high, int side) {
  if (!cand) return 0;
  line_rec* rec = &cand->rec;
  const int dir = line_dir(rec);
  int32_t x = 0, y = 0;
  // The next board point past the stored line (every other position of a
  // diagonal line is none).
  const int32_t step = diagonal(dir) ? 2 : 1;
  if (cand->low == low) {
    // The part above the stored line.
    if (high >= rec->high) return 0;
    cand->low = high + step;
    line_frame_to_xy(dir, rec->c, rec->high, &x, &y);
  } else {
    // The part below it.
    if (low <= cand->low) return 0;
    rec->high = low - step;
    line_frame_to_xy(dir, rec->c, cand->low, &x, &y);
  }
  line_better_parent(cand, x, y, cand->low, rec->high, side);
  return 1;
}

void meet_scan(CNODE* node, int side) {
  if (!node) return;
  CNODE* const keep_node = meet_node;
  const int keep_side = meet_side;
  meet_node = node;
  meet_side = side;
  meet_ctx k{node, side, router_fine_step_get() != 0, route_profile.free_dir != 0};
  scan_crossing_lines(node, 15, 1 - side, meet_scan_cb, &k);
  meet_node = keep_node;
  meet_side = keep_side;
}

void meet_points_add(CNODE* other, int32_t x, int32_t y, int32_t cost) {
  if (!other || !meet_node) return;
  const line_rec* n = line_of(meet_node);
  const line_rec* o = line_of(other);
  open_add_meet(meet_node, pos_on(line_dir(n), x, y), o->layer, cost, meet_side);
  open_add_meet(other, pos_on(line_dir(o), x, y), n->layer, cost, 1 - meet_side);
}

CNODE* store_stub_line(line_cand* cand, int side) {
  if (!cand) return nullptr;
  if (line_at(line_dir(&cand->rec), cand->rec.layer, side, cand->rec.c, cand->low)) return nullptr;
  cand->rec.parent = nullptr;
  cand->rec.cost = LINE_STUB_COST;
  const line_candidate stored{&cand->rec, cand->low};
  CNODE* node = store_line(&stored, side);
  if (node) line_set_stops(node, 0);
  return node;
}

void probe_meet_reset() {
  meet_node = nullptr;
  meet_side = 0;
}
