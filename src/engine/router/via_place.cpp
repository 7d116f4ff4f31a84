#include "engine/router/via_place.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/db/design.h"
#include "engine/router/line_store.h"
#include "engine/router/open_points.h"
#include "engine/router/route_profile.h"
#include "engine/router/search_core.h"
#include "engine/router/step_cost.h"
#include "engine/router/via_expand.h"
#include "libs/rtl/basetypes.h"

namespace {

// The two places of the pair being served: still open or served.
bool place_open[2] = {false, false};

void not_implemented(const char* function, int line) {
  std::fprintf(stderr, " function %s in file %s at line %d not implemented.\n", function, "Pcbrt11",
               line);
}

bool diagonal(int dir) { return dir == 4 || dir == 8; }

// The candidate's board point; a candidate on a diagonal line is held as
// (v, w).
void candidate_xy(const via_pt* v, int dn, int32_t* x, int32_t* y) {
  if (diagonal(dn)) {
    *x = (v->y + v->x) >> 1;
    *y = (v->y - v->x) >> 1;
  } else {
    *x = v->x;
    *y = v->y;
  }
}

// The coordinate of a line of direction dir along its positions that a line
// of the node's direction and layer would reach at constant coordinate a.
int32_t along_at(const line_rec* line, int32_t a, int dir) {
  switch (dir) {
    case 1:
      return line_get_x(line, a);
    case 2:
      return line_get_y(line, a);
    case 4:
      return line_get_w(line, a);
    default:
      return line_get_v(line, a);
  }
}

// The place pair of a keep-out box: its two sides across a line of
// direction d, and its extent along such a line.
void box_sides(const int32_t box[4], int d, int32_t* a, int32_t* b, int32_t* p_lo, int32_t* p_hi) {
  if (d == 1 || d == 8) {  // constant coordinate second (y, w), position first (x, v)
    *a = box[1], *b = box[3], *p_lo = box[0], *p_hi = box[2];
  } else {
    *a = box[0], *b = box[2], *p_lo = box[1], *p_hi = box[3];
  }
}

struct try_scan {
  int32_t a, b;
  CNODE* line;
  int32_t low, high;
  int which, side;
};

int try_found(CNODE* node, void* context) {
  auto& t = *static_cast<try_scan*>(context);
  via_try_on_line(node, t.a, t.b, t.line, t.low, t.high, t.which, t.side);
  return place_open[0] || place_open[1] ? 1 : 0;
}

// The parallel through a via point, for project_via_pnt's scan.
struct project_scan {
  int dir;        // the remembered line's direction
  int layer;      // and layer
  int32_t c;      // the via's coordinate across that line
  int32_t pos;    // the via's position along it
  int tree_side;  // the tree the open points go to
};

int project_found(CNODE* node, void* context) {
  auto& t = *static_cast<project_scan*>(context);
  const line_rec* s = line_of(node);
  const int sd = line_dir(s);
  if (sd == t.dir) return 1;
  // Where the parallel crosses S: its position along the parallel and the
  // point, which must lie on S.
  line_rec parallel{};
  parallel.c = t.c;
  parallel.flags = line_dir_flags(t.dir);
  const int32_t q = line_cross_pos(&parallel, s->c, sd);
  if (q == NO_POINT) return 1;
  int32_t x, y, c2, p2;
  line_frame_to_xy(t.dir, t.c, q, &x, &y);
  line_xy_to_frame(sd, x, y, &c2, &p2);
  if (p2 < node->key || p2 > s->high) return 1;
  if (s->layer != t.layer && via_cost_at(x, y, s->layer, t.layer) >= ROUTE_COST_NEVER) return 1;
  open_add_cost(node, t.c, std::min(q, t.pos), std::max(q, t.pos), t.layer, t.dir, t.tree_side);
  return 1;
}

}  // namespace

void via_places_open(int a_open, int b_open) {
  place_open[0] = a_open != 0;
  place_open[1] = b_open != 0;
}

int via_places_open_mask() { return (place_open[0] ? 1 : 0) | (place_open[1] ? 2 : 0); }

void via_points_from(open_pt* point, CNODE* line, int side) {
  if (!point || !line) return;
  const line_rec* l = line_of(line);
  const int d = line_dir(l);
  const bool with_dir = l->layer >= 1 && l->layer <= 32 && layer_dir[l->layer - 1] == d;
  if (!with_dir && !route_profile.free_dir) return;
  CNODE* parent = l->parent;
  for (int n = 1; n <= num_layers && n <= 32; ++n) {
    for (int which = 0; which < 2; ++which) {
      const uint32_t kind = which == 0 ? l->low_stop : l->high_stop;
      const void* handle = which == 0 ? l->low_handle : l->high_handle;
      int32_t box[4];
      if (kind == 0 || !handle || !obstacle_box(handle, kind, n, d, box)) continue;
      int32_t a, b, p_lo, p_hi;
      box_sides(box, d, &a, &b, &p_lo, &p_hi);
      const int32_t low = which == 0 ? std::min(point->low, p_lo) : point->low;
      const int32_t high = which == 0 ? point->high : std::max(point->high, p_hi);
      via_places_open(a != NO_POINT, b != NO_POINT);
      if (!place_open[0] && !place_open[1]) continue;
      if (parent) via_try_on_line(parent, a, b, line, low, high, which, side);
      if (!place_open[0] && !place_open[1]) continue;
      try_scan t{a, b, line, low, high, which, side};
      const int32_t c_from = a != NO_POINT ? a : l->c;
      const int32_t c_to = b != NO_POINT ? b : l->c;
      if (which == 0)
        scan_stretch_up(c_from, c_to, line->key, 27000, d, n, side, try_found, &t);
      else
        scan_stretch_down(c_from, c_to, -27000, l->high, d, n, side, try_found, &t);
    }
  }
}

void via_try_on_line(CNODE* node, int32_t a, int32_t b, CNODE* line, int32_t low, int32_t high,
                     int which, int side) {
  if (!node || !line) return;
  const line_rec* n = line_of(node);
  const line_rec* l = line_of(line);
  const int d = line_dir(l);
  // A line parallel to L never crosses the places.
  if (line_dir(n) == d) return;
  const int32_t places[2] = {a, b};
  for (int k = 0; k < 2; ++k) {
    if (!place_open[k] || places[k] == NO_POINT) continue;
    const int32_t p = line_cross_pos(n, places[k], d);
    // Only where the place's line crosses the node's line within its ends.
    if (p == NO_POINT || p < node->key || p > n->high) continue;
    via_pt* candidates = line_via_points(node, p, l->layer);
    if (!candidates) continue;
    const int32_t at = along_at(n, places[k], d);
    int32_t new_low = low, new_high = high;
    if (which == 0)
      new_high = at;
    else
      new_low = at;
    if (place_via_pnts(candidates, node, p, new_low, new_high, l->layer, d, side, k == 0 ? 1 : 2))
      place_open[k] = false;
    via_pts_free(candidates);
  }
}

int place_via_pnts(via_pt* candidates, CNODE* node, int32_t pos, int32_t low, int32_t high,
                   int layer, int d, int side, int mode) {
  if (!node) return 0;
  const line_rec* n = line_of(node);
  const int dn = line_dir(n);
  if (d == dn) {
    not_implemented("place_via_pnts", __LINE__);
    return 0;
  }
  int added = 0;
  for (via_pt* v = candidates; v; v = v->next) {
    int32_t x, y;
    candidate_xy(v, dn, &x, &y);
    // The candidate's coordinate across N and its position along it, in
    // N's frame (v and w for a diagonal N).
    int32_t across, along;
    if (dn == 1 || dn == 8)
      across = v->y, along = v->x;
    else
      across = v->x, along = v->y;
    const bool on_line = across == n->c;
    const bool taken = along == pos || (along < pos && (mode & 1)) || (along > pos && (mode & 2));
    if (on_line && taken) {
      int32_t c;
      switch (d) {
        case 1:
          c = y;
          break;
        case 2:
          c = x;
          break;
        case 4:
          c = x - y;
          break;
        default:
          c = x + y;
          break;
      }
      if (open_add_cost(node, c, low, high, layer, d, side)) added = 1;
      continue;
    }
    // A place beside N (both directions accepted): a line of N's direction
    // and layer through the via place, launched from N's parent Q (N's own
    // constant coordinate would only repeat N, which the open list refuses).
    if ((mode & 3) != 3 || !n->parent) continue;
    CNODE* q = n->parent;
    const line_rec* ql = line_of(q);
    if (ql->layer != n->layer) {
      // The layer change happens where the relaunched line leaves Q: the
      // point of Q on the line through the place, not the place itself.
      const int32_t on_q = line_cross_pos(ql, across, dn);
      int32_t qx = 0, qy = 0;
      if (on_q == NO_POINT || !line_frame_to_xy(line_dir(ql), ql->c, on_q, &qx, &qy) ||
          via_cost_at(qx, qy, n->layer, ql->layer) >= ROUTE_COST_NEVER)
        continue;
    }
    open_add_cost(q, across, node->key, n->high, n->layer, dn, side);
  }
  return added;
}

void project_via_pnt(const via_pt* via, CNODE* a, CNODE* b, int32_t cost, int side) {
  if (!via) return;
  CNODE* lines[2] = {a, b};
  const int sides[2] = {1 - side, side};
  for (int k = 0; k < 2; ++k) {
    CNODE* node = lines[k];
    if (!node) continue;
    const line_rec* l = line_of(node);
    const int d = line_dir(l);
    int32_t across, along;
    if (!line_xy_to_frame(d, via->x, via->y, &across, &along)) {
      not_implemented("project_via_pnt", __LINE__);
      return;
    }
    const int64_t diff = std::abs(int64_t{across} - l->c);
    if (diff <= grid_size) {
      const int cross_dir = d == 1 ? 2 : d == 2 ? 1 : d == 4 ? 8 : 4;
      const int64_t c = cost + int64_t{route_profile.len_weight} * diff;
      open_add_on_line(node, along, std::min(across, l->c), std::max(across, l->c), l->layer,
                       cross_dir, static_cast<int32_t>(std::min<int64_t>(c, ROUTE_COST_NEVER)),
                       sides[k]);
      continue;
    }
    if (diagonal(d)) continue;
    project_scan t{d, l->layer, across, along, sides[k]};
    if (along > l->entry)
      scan_stretch_down(across, across, node->key, l->entry, d, 0, sides[k], project_found, &t);
    else
      scan_stretch_up(across, across, l->entry, l->high, d, 0, sides[k], project_found, &t);
  }
}

void via_place_reset() { place_open[0] = place_open[1] = false; }
