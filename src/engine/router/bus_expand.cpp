#include "engine/router/bus_expand.h"

#include <algorithm>
#include <cstdlib>

#include "engine/db/design.h"
#include "engine/router/line_store.h"
#include "engine/router/open_points.h"
#include "engine/router/route_window.h"
#include "engine/router/search_core.h"

namespace {

bool orthogonal(int dir) { return dir == 1 || dir == 2; }
bool diagonal(int dir) { return dir == 4 || dir == 8; }

struct stop_ref {
  const void* handle;
  uint32_t kind;
};
stop_ref line_stop(const line_rec* line, int end) {
  return end == 0 ? stop_ref{line->low_handle, line->low_handle ? line->low_stop : 0}
                  : stop_ref{line->high_handle, line->high_handle ? line->high_stop : 0};
}

// The position along a diagonal line of direction k with constant c where it
// meets the line.
int32_t diag_cross(const line_rec* line, int32_t c, int k) {
  return k == 4 ? line_get_w(line, c) : line_get_v(line, c);
}

int32_t v_of(int32_t x, int32_t y) { return x - y; }
int32_t w_of(int32_t x, int32_t y) { return x + y; }

// The midpoint between the line's entry and a pad's facing box edge, on the
// grid (the edge a y for d horizontal, an x for d vertical).
int32_t entry_mid(const line_rec* line, int32_t edge, int d) {
  int32_t x, y;
  line_frame_to_xy(line_dir(line), line->c, line->entry, &x, &y);
  int32_t entry = d == 1 ? y : x;
  return grid_round((entry + 1 + edge) >> 1, grid_size);
}

// The bus points along one stop object of a root line (0 low end, 1 high end):
// 0 when the object has no keep-out box.
int root_object(CNODE* node, int end, int d, int side, int plus, int minus) {
  line_rec* line = line_of(node);
  stop_ref stop = line_stop(line, end);
  int32_t box[4];
  if (!stop.kind || !obstacle_box(stop.handle, stop.kind, line->layer, d, box)) return 0;
  bool low_obj = end == 0;
  bool pad = stop.kind != LINE_STOP_TRACE;
  int edges = stop_edge_kinds(stop.handle, stop.kind);
  int dir = line_dir(line);
  int layer = line->layer;
  if (diagonal(d)) {
    // Along the box edge that faces the line.
    int across = d == 8 ? 1 : 0;
    int32_t c = low_obj ? box[across + 2] : box[across];
    open_add_cost(node, c, box[1 - across], box[3 - across], layer, d, side);
    return 1;
  }
  // d 1: y max (low end) or y min (high end); d 2: x max or x min.
  int across = d == 1 ? 1 : 0;
  int edge_i = low_obj ? across + 2 : across;
  int32_t mid = 0;
  bool have_mid = false;
  if (pad) {
    mid = entry_mid(line, box[edge_i], d);
    box[edge_i] = mid;
    have_mid = true;
  }
  if (edges & d) {
    int32_t c = box[edge_i];
    int32_t cross = d == 1 ? line_get_x(line, c) : line_get_y(line, c);
    int32_t lo = minus ? box[1 - across] : cross;
    int32_t hi = plus ? box[3 - across] : cross;
    open_add_cost(node, c, lo, hi, layer, d, side);
  }
  bool crossing_pair = (d == 1 && dir == 2) || (d == 2 && dir == 1);
  int32_t dbox[4];  // v min, w min, v max, w max
  if (!crossing_pair || !(edges & 12) || !obstacle_box(stop.handle, stop.kind, layer, 4, dbox))
    return 1;
  for (int k : {4, 8}) {
    if (!(edges & k)) continue;
    int need = low_obj ? (k == 4 ? minus : plus) : (k == 4 ? plus : minus);
    if (!need) continue;
    int i;               // the facing edge in dbox
    bool crossing_high;  // the crossing is the high end of the extent
    if (dir == 2) {
      i = low_obj ? (k == 4 ? 0 : 3) : (k == 4 ? 2 : 1);
      crossing_high = low_obj ? k == 4 : k == 8;
    } else {
      i = low_obj ? (k == 4 ? 2 : 3) : (k == 4 ? 0 : 1);
      crossing_high = low_obj;
    }
    int32_t ec = dbox[i];
    if (have_mid) {
      // The diagonal through the point of L at the midpoint, when that lies
      // further out.
      int32_t x = dir == 2 ? line->c : mid, y = dir == 2 ? mid : line->c;
      int32_t through = k == 4 ? v_of(x, y) : w_of(x, y);
      ec = i < 2 ? std::min(ec, through) : std::max(ec, through);
    }
    int32_t cross = line_cross_pos(line, ec, k);
    if (low_obj ? cross > line->entry : cross < line->entry) continue;
    int32_t at = diag_cross(line, ec, k);
    int32_t lo, hi;
    line_extent(k, layer, ec, at, &lo, &hi);
    (crossing_high ? hi : lo) = at;
    if (lo > hi) continue;
    open_add_cost(node, ec, lo, hi, layer, k, side);
  }
  return 1;
}

// Runs the expansion on the line as if it were a root line, the side's flags
// exchanged for it when asked; both flags and the parent come back after.
void nested(CNODE* node, int d, int side, bool exchange) {
  line_rec* line = line_of(node);
  tree2d_node* parent = line->parent;
  line->parent = nullptr;
  int a = route_side_a(side), b = route_side_b(side);
  if (exchange) {
    route_side_a_set(b, side);
    route_side_b_set(a, side);
  }
  bus_expand(node, d, side);
  if (exchange) {
    route_side_a_set(a, side);
    route_side_b_set(b, side);
  }
  line->parent = parent;
}

// The new bus line beside the grandparent's stop object (0 low end, 1 high
// end) in direction d2: open_add_cost's answer.
int beside_object(CNODE* node, int end, int d2, stop_ref stop, const int32_t box[4],
                  const CNODE* pnode, const CNODE* gnode, int side) {
  line_rec* line = line_of(node);
  const line_rec* p = line_of(pnode);
  int layer = line->layer;
  bool low_obj = end == 0;
  if (orthogonal(d2)) {
    int32_t c, lo, hi;
    if (d2 == 1) {
      c = low_obj ? box[1] - std::abs(p->c - box[3]) : box[3];
      lo = box[0], hi = box[2];
    } else {
      c = low_obj ? box[0] : box[2];
      lo = box[1], hi = box[3];
    }
    return open_add_cost(node, c, lo, hi, layer, d2, side);
  }
  int32_t dbox[4];  // v min, w min, v max, w max
  if (!obstacle_box(stop.handle, stop.kind, layer, 4, dbox)) return 0;
  const int32_t vmin = dbox[0], wmin = dbox[1], vmax = dbox[2], wmax = dbox[3];
  bool pad = stop.kind != LINE_STOP_TRACE;
  int gdir = line_dir(line_of(gnode));
  bool g_vertical = gdir == 2, g_horizontal = gdir == 1;
  bool l_horizontal = line_dir(line) == 1;
  int32_t x1, y1, x2, y2;
  line_ends(node, &x1, &y1, &x2, &y2);
  int32_t ex = low_obj ? x1 : x2, ey = low_obj ? y1 : y2;  // L's end at the object
  int32_t pc = p->c;
  int32_t c;
  bool cut_high;  // the crossing with L replaces the extent's high end
  if (d2 == 4) {
    if (low_obj) {
      c = pad ? (g_vertical ? vmax + std::abs(pc - wmax) : vmin - std::abs(pc - wmax))
              : ((l_horizontal ? vmax : vmin) + v_of(ex, ey)) >> 1;
    } else {
      c = pad ? (g_vertical ? vmin - std::abs(pc - wmin) : vmax + std::abs(pc - wmin))
              : ((l_horizontal ? vmax : vmin) + v_of(ex, ey)) >> 1;
    }
    cut_high = low_obj;
  } else {
    if (low_obj) {
      c = pad ? (g_vertical ? wmin - std::abs(pc - vmin) : wmin - std::abs(pc - vmax))
              : (wmin + w_of(ex, ey)) >> 1;
      cut_high = g_horizontal;
    } else {
      c = pad ? (g_vertical ? wmax + std::abs(pc - vmax) : wmax + std::abs(pc - vmin))
              : (wmax + w_of(ex, ey)) >> 1;
      cut_high = !g_horizontal;
    }
  }
  int32_t at = diag_cross(line, c, d2);
  int32_t lo, hi;
  line_extent(d2, layer, c, at, &lo, &hi);
  (cut_high ? hi : lo) = at;
  if (lo > hi) return 0;
  return open_add_cost(node, c, lo, hi, layer, d2, side);
}

}  // namespace

int bus_expand(CNODE* node, int d, int side) {
  if (!node || !(orthogonal(d) || diagonal(d))) return 0;
  line_rec* line = line_of(node);
  int dir = line_dir(line);
  if (dir == d) return 0;
  int plus = route_side_a(side), minus = route_side_b(side);
  if (!line->parent) {
    int low = root_object(node, 0, d, side, plus, minus);
    int high = root_object(node, 1, d, side, plus, minus);
    return low || high ? 1 : 0;
  }
  CNODE* pnode = line->parent;
  const line_rec* p = line_of(pnode);
  if (!p->parent) return 0;
  CNODE* gnode = p->parent;
  const line_rec* g = line_of(gnode);
  int pdir = line_dir(p), gdir = line_dir(g);
  int d2 = orthogonal(pdir) ? pdir : (pdir == 4 ? 8 : 4);
  // Which of G's stop objects the new lines follow.
  int end;
  if (orthogonal(pdir)) {
    end = std::abs(int64_t{p->c} - g->high) < std::abs(int64_t{p->c} - gnode->key) ? 1 : 0;
  } else {
    int32_t px1, py1, px2, py2;
    line_ends(pnode, &px1, &py1, &px2, &py2);
    bool low;
    if (gdir == 1)
      low = py2 == g->c;
    else
      low = (pdir == 4 ? px1 : px2) == g->c;
    end = low ? 0 : 1;
  }
  stop_ref stop = line_stop(g, end);
  int32_t box[4];
  if (!stop.kind || !obstacle_box(stop.handle, stop.kind, line->layer, dir, box)) return 0;
  bool ahead;  // the obstacle lies ahead of L's end on its side
  if (end == 0)
    ahead = (dir == 1 && node->key <= box[0]) || (dir == 2 && node->key <= box[1]);
  else
    ahead = (dir == 1 && line->high >= box[2]) || (dir == 2 && line->high >= box[3]);
  if (!ahead) {
    nested(node, d, side, false);
    return 1;
  }
  int added = beside_object(node, end, d2, stop, box, pnode, gnode, side);
  if (diagonal(d2) && !added) nested(node, d, side, true);
  return 1;
}

void bus_expand_fallback(CNODE* node, int32_t pos, int d, int side) {
  if (!node) return;
  line_rec* line = line_of(node);
  int dir = line_dir(line);
  int32_t c = pos, at = 0;
  if (!line_conv_pnt(line, &c, &at, d)) return;
  // The half of L between its entry and the end on the side of the nearest
  // position.
  if (pos == line->entry) return;
  bool lower = pos < line->entry;
  int32_t end = lower ? node->key : line->high;
  int32_t m = grid_round((line->entry + 1 + end) >> 1, grid_size);
  int plus = route_side_a(side), minus = route_side_b(side);
  int layer = line->layer;
  int32_t cm = m, pm = 0;
  if (!line_conv_pnt(line, &cm, &pm, d)) return;
  int32_t lo, hi;
  line_extent(d, layer, cm, pm, &lo, &hi);
  if (!plus) hi = pm;
  if (!minus) lo = pm;
  if (lo <= hi) open_add_cost(node, cm, lo, hi, layer, d, side);
  if (!orthogonal(dir)) return;
  int32_t x, y, ex, ey;
  line_frame_to_xy(dir, line->c, m, &x, &y);
  line_frame_to_xy(dir, line->c, end, &ex, &ey);
  for (int k : {4, 8}) {
    bool want = lower ? (k == 4 ? minus : plus) : (k == 4 ? plus : minus);
    if (!want) continue;
    int32_t kc = k == 4 ? v_of(x, y) : w_of(x, y);
    int32_t kp = k == 4 ? w_of(x, y) : v_of(x, y);
    int32_t end_pos = k == 4 ? w_of(ex, ey) : v_of(ex, ey);
    line_extent(k, layer, kc, kp, &lo, &hi);
    (end_pos < kp ? hi : lo) = kp;
    if (lo <= hi) open_add_cost(node, kc, lo, hi, layer, k, side);
  }
}
