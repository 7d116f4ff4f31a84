#include "engine/router/search_core.h"

#include <algorithm>

#include "engine/db/design.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/rline.h"
#include "engine/db/router_opts.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/disp/draw.h"
#include "engine/router/bus_expand.h"
#include "engine/router/line_store.h"
#include "engine/router/open_points.h"
#include "engine/router/route_conn.h"
#include "engine/router/route_profile.h"
#include "engine/router/step_cost.h"
#include "engine/router/via_expand.h"
#include "engine/router/via_place.h"
#include "host/pump.h"

namespace {

constexpr int32_t kUnknownKind = -60000;

bool orthogonal(int dir) { return dir == 1 || dir == 2; }
bool diagonal(int dir) { return dir == 4 || dir == 8; }

// The other direction of the same family: 1 and 2, 4 and 8.
int perpendicular(int dir) {
  switch (dir) {
    case 1:
      return 2;
    case 2:
      return 1;
    case 4:
      return 8;
    default:
      return 4;
  }
}

// The preferred direction of a layer 1..32; 0 when it has none.
int preferred_dir(int layer) {
  if (layer < 1 || layer > 32) return 0;
  int dir = layer_dir[layer - 1];
  return dir == 1 || dir == 2 || dir == 4 || dir == 8 ? dir : 0;
}

// Rounds a minimum down and a maximum up to whole grid steps.
int32_t grid_floor(int32_t v, int32_t g) {
  if (g <= 0) return v;
  int32_t r = grid_round(v, g);
  return r > v ? r - g : r;
}
int32_t grid_ceil(int32_t v, int32_t g) {
  if (g <= 0) return v;
  int32_t r = grid_round(v, g);
  return r < v ? r + g : r;
}

// The clearance distance of a stop object on the layer (0 when it has none
// there): the distance from the object's outline (trace: its centre line, pad:
// its inner box) that the centre line of the connection's track must keep.
int obstacle_dist(const void* stop, uint32_t stop_kind, int layer, int32_t box[4]) {
  if (stop_kind == LINE_STOP_TRACE) {
    const auto* trace = static_cast<const trc_handle*>(stop);
    if (!trace->rec || static_cast<int>(trace->layer) != layer) return -1;
    int kind = trace->kind & ~TRC_UNSTORED;
    int32_t x1, y1, x2, y2;
    // An arc or an area: its whole extent, not only its end points.
    if (kind == TRC_ARC || kind == TRC_POLY) {
      trc_extent(trace, &x1, &y1, &x2, &y2);
    } else if (!trc_seg_ends(trace, &x1, &y1, &x2, &y2)) {
      return -1;
    }
    box[0] = std::min(x1, x2), box[1] = std::min(y1, y2);
    box[2] = std::max(x1, x2), box[3] = std::max(y1, y2);
    int code = trace->rec->code & 63;
    int32_t width = std::max<int32_t>(trc_code_width(code), 0);
    int32_t clear = std::max(trc_code_clearance(code), autoroute_clear);
    return clear + (width + 1) / 2 + autoroute_half_width;
  }
  const auto* pad = static_cast<const pad_handle*>(stop);
  if (!pad->pad || !pad_on_layer(pad->pad, layer, 1)) return -1;
  int32_t corner = 0, clearance = 0;
  pad_rect(pad, layer, &box[0], &box[1], &box[2], &box[3], &corner, &clearance);
  return std::max(clearance, autoroute_clear) + corner + autoroute_half_width;
}

// The position of a board point along a line of the direction.
int32_t frame_pos(int dir, int32_t x, int32_t y) {
  int32_t c = 0, pos = x;
  line_xy_to_frame(dir, x, y, &c, &pos);
  return pos;
}

// The stop object at one end of a line (0 low, 1 high).
struct stop_ref {
  const void* handle;
  uint32_t kind;
};
stop_ref line_stop(const line_rec* line, int end) {
  return end == 0 ? stop_ref{line->low_handle, line->low_handle ? line->low_stop : 0}
                  : stop_ref{line->high_handle, line->high_handle ? line->high_stop : 0};
}

// The open point where a line against its layer's direction leaves, entered
// at one end with a parent: where it meets the facing edge of the keep-out box
// of the parent's stop object. L's far end when the parent has no such stop.
int32_t against_dir_pos(const CNODE* node, int d, bool entered_low) {
  const line_rec* line = line_of(node);
  const line_rec* parent = line_of(line->parent);
  int dir = line_dir(line);
  int32_t far_end = entered_low ? line->high : node->key;
  // Which parent end's stop and which box edge (0 x min, 1 y min, 2 x max,
  // 3 y max), by the entered end, d and L's direction.
  int end = 0, edge = 0;
  if (entered_low) {
    if (d == 1) {
      end = 1, edge = dir == 8 ? 1 : 3;
    } else {
      end = dir == 4 ? 1 : 0, edge = 2;
    }
  } else {
    if (d == 1) {
      end = 0, edge = dir == 8 ? 3 : 1;
    } else {
      end = dir == 4 ? 0 : 1, edge = 0;
    }
  }
  stop_ref stop = line_stop(parent, end);
  int32_t box[4];
  if (!stop.kind || !obstacle_box(stop.handle, stop.kind, line->layer, d, box)) return far_end;
  int32_t pos = pos_conv(box[edge], line->c, edge & 1 ? 2 : 1, dir);
  // A box that misses the line: the point stays on it.
  return std::clamp(pos, node->key, line->high);
}

// The hug points along one stop object of the line (0 low end, 1 high end).
void hug_points(CNODE* node, int end, int d, int side) {
  line_rec* line = line_of(node);
  stop_ref stop = line_stop(line, end);
  if (!stop.kind) return;
  int32_t box[4];
  if (!obstacle_box(stop.handle, stop.kind, line->layer, d, box)) return;
  int edges = stop_edge_kinds(stop.handle, stop.kind);
  bool low_obj = end == 0;
  if (edges & d) {
    // The box edge of direction d that faces the line, spanning the box.
    // d 1: y max / y min over x; d 2: x max / x min over y; d 4: v max /
    // v min over w; d 8: w max / w min over v.
    int across = d == 1 || d == 8 ? 1 : 0;
    int32_t c = low_obj ? box[across + 2] : box[across];
    int32_t lo = box[1 - across], hi = box[3 - across];
    open_add_cost_via(node, c, lo, hi, line->layer, d, side);
  }
  int dir = line_dir(line);
  bool crossing_pair = (d == 1 && dir == 2) || (d == 2 && dir == 1);
  if (!crossing_pair || !(edges & 12)) return;
  int32_t dbox[4];  // v min, w min, v max, w max
  if (!obstacle_box(stop.handle, stop.kind, line->layer, 4, dbox)) return;
  for (int k : {4, 8}) {
    if (!(edges & k)) continue;
    int32_t ec;
    bool crossing_high;  // the crossing is the high end of the hug line's extent
    if (dir == 2) {
      if (low_obj)
        ec = k == 4 ? dbox[0] : dbox[3], crossing_high = k == 4;
      else
        ec = k == 4 ? dbox[2] : dbox[1], crossing_high = k == 8;
    } else {
      if (low_obj)
        ec = k == 4 ? dbox[2] : dbox[3], crossing_high = true;
      else
        ec = k == 4 ? dbox[0] : dbox[1], crossing_high = false;
    }
    int32_t cross = line_cross_pos(line, ec, k);
    if (low_obj ? cross > line->entry : cross < line->entry) continue;
    int32_t on_line = k == 4 ? line_get_w(line, ec) : line_get_v(line, ec);
    // The other end: where the hug line meets the orthogonal box's side.
    int32_t side_value;
    int side_kind;
    if (dir == 2) {
      side_kind = 1;
      side_value = crossing_high ? box[0] : box[2];
    } else {
      side_kind = 2;
      bool y_max = (low_obj && k == 8) || (!low_obj && k == 4);
      side_value = y_max ? box[3] : box[1];
    }
    int32_t at_box = pos_conv(side_value, ec, side_kind, k);
    int32_t lo = crossing_high ? at_box : on_line, hi = crossing_high ? on_line : at_box;
    if (lo > hi) continue;
    open_add_cost_via(node, ec, lo, hi, line->layer, k, side);
  }
}

}  // namespace

int stop_edge_kinds(const void* stop, uint32_t stop_kind) {
  if (stop_kind == 0 || !stop) return 0;
  if (stop_kind != LINE_STOP_TRACE) return 15;
  return static_cast<const trc_handle*>(stop)->kind & TRC_STRAIGHT;
}

int32_t pos_conv(int32_t value, int32_t c, int kind, int dir) {
  if (dir != 1 && dir != 2 && dir != 4 && dir != 8) return kUnknownKind;
  switch (kind) {
    case 1:  // x
      return orthogonal(dir) ? value : 2 * value - c;
    case 2:  // y
      if (orthogonal(dir)) return value;
      return dir == 4 ? c + 2 * value : c - 2 * value;
    case 4:  // w
      return diagonal(dir) ? value : value - c;
    case 8:  // v
      if (diagonal(dir)) return value;
      return dir == 1 ? value + c : c - value;
    default:
      return kUnknownKind;
  }
}

int obstacle_box(const void* stop, uint32_t stop_kind, int layer, int dir_mask, int32_t box[4]) {
  if (stop_kind == 0 || !stop || !(dir_mask & 15)) return 0;
  int32_t xy[4];
  int32_t dist = obstacle_dist(stop, stop_kind, layer, xy);
  if (dist < 0) return 0;
  bool diag = !(dir_mask & 3);
  if (!diag) {
    std::copy(xy, xy + 4, box);
  } else {
    box[0] = xy[0] - xy[3], box[1] = xy[0] + xy[1];
    box[2] = xy[2] - xy[1], box[3] = xy[2] + xy[3];
    if (stop_kind == LINE_STOP_TRACE) {
      // A diagonal segment is a line of the frame: its own constant and ends.
      const auto* trace = static_cast<const trc_handle*>(stop);
      int kind = trace->kind & ~TRC_UNSTORED;
      int32_t x1, y1, x2, y2;
      if ((kind == TRC_D45 || kind == TRC_D135) && trc_seg_ends(trace, &x1, &y1, &x2, &y2)) {
        if (kind == TRC_D45) {
          box[0] = box[2] = x1 - y1;
          box[1] = std::min(x1 + y1, x2 + y2), box[3] = std::max(x1 + y1, x2 + y2);
        } else {
          box[1] = box[3] = x1 + y1;
          box[0] = std::min(x1 - y1, x2 - y2), box[2] = std::max(x1 - y1, x2 - y2);
        }
      }
    }
    dist = sqrt2_mul_up(dist);
  }
  box[0] = grid_floor(box[0] - dist, grid_size);
  box[1] = grid_floor(box[1] - dist, grid_size);
  box[2] = grid_ceil(box[2] + dist, grid_size);
  box[3] = grid_ceil(box[3] + dist, grid_size);
  return 1;
}

void line_expand(CNODE* node, int side) {
  if (!node) return;
  line_rec* line = line_of(node);
  int dir = line_dir(line);
  int pref = preferred_dir(line->layer);
  int d;
  if (!line->parent) {
    d = pref && pref != dir ? pref : perpendicular(dir);
  } else {
    int pdir = line_dir(line_of(line->parent));
    d = pdir;
    if (diagonal(pdir) && orthogonal(pref))
      d = dir == 1 ? 2 : 1;
    else if (orthogonal(pdir) && diagonal(pref))
      d = dir == 8 ? 4 : 8;
  }
  if (dir != pref && !route_profile.free_dir) {
    // Against the layer's direction: points only at special places.
    bool at_low = line->entry == node->key;
    bool at_high = !at_low && line->entry == line->high;
    if (!at_low && !at_high) {
      line_launch(node, node->key, d, side);
      line_launch(node, line->high, d, side);
      return;
    }
    int32_t pos = at_low ? line->high : node->key;
    if (line->parent && ((d == 1 && dir != 2) || (d == 2 && dir != 1)))
      pos = against_dir_pos(node, d, at_low);
    line_launch(node, pos, d, side);
    return;
  }
  // The point of L nearest the side's targets (its entry when there are none).
  line_cand cand{*line, node->key};
  int32_t lx, ly, tx, ty;
  line_frame_to_xy(dir, line->c, line->entry, &lx, &ly);
  tx = lx, ty = ly;
  target_dist(&cand, side, &lx, &ly, &tx, &ty);
  line_expand_near(node, frame_pos(dir, lx, ly), d, side);
  if (route_profile.free_dir) line_launch(node, node->key, d, side);
}

void line_launch(CNODE* node, int32_t pos, int d, int side) {
  if (!node) return;
  line_rec* line = line_of(node);
  int layer = line->parent ? line_of(line->parent)->layer : line->layer;
  int32_t c = pos, at = 0;
  if (!line_conv_pnt(line, &c, &at, d)) return;
  if (layer != line->layer) {
    int32_t x, y;
    line_frame_to_xy(line_dir(line), line->c, pos, &x, &y);
    if (via_cost_at(x, y, line->layer, layer) >= ROUTE_COST_NEVER) return;
  }
  int32_t lo, hi;
  line_extent(d, layer, c, at, &lo, &hi);
  open_add_cost(node, c, lo, hi, layer, d, side);
}

void line_expand_near(CNODE* node, int32_t nearest, int d, int side) {
  if (!node) return;
  line_rec* line = line_of(node);
  if (route_win_layer == 0) {
    hug_points(node, 0, d, side);
    hug_points(node, 1, d, side);
  }
  int32_t low = node->key, high = line->high;
  int32_t pos = grid_round(nearest, grid_size);
  int32_t step = std::max<int32_t>(grid_size, 0);
  if (pos > high) {
    pos -= step;
    if (pos < low) pos = high;
  } else if (pos < low) {
    pos += step;
    if (pos > high) pos = low;
  }
  pos = line_board_pos(line_dir(line), line->c, pos, nearest, low, high);
  int32_t c = pos, at = 0;
  if (!line_conv_pnt(line, &c, &at, d)) return;
  if (route_win_layer != 0) {
    if (!bus_expand(node, d, side)) bus_expand_fallback(node, pos, d, side);
    return;
  }
  int32_t lo, hi;
  line_extent(d, line->layer, c, at, &lo, &hi);
  for (int k = 1; k <= num_layers && k <= 32; ++k) {
    int kd = preferred_dir(k);
    if (kd != d && !(route_profile.free_dir && kd)) continue;
    via_pt* vias = line_via_points(node, pos, k);
    if (!vias) continue;
    place_via_pnts(vias, node, pos, lo, hi, k, d, side, 3);
    via_pts_free(vias);
  }
}

void route_conn_end() {
  start_pts_free();
  open_lists_free();
  free_stores();
}

void route_conn_erase() {
  // Width 0, colour 15, the service-line colour mode and style, erase in XOR.
  draw_line(route_ends[0], route_ends[1], route_ends[2], route_ends[3], 0, 15, 3, 1, 3);
  screen_update();
}

void search_core_reset() {}
