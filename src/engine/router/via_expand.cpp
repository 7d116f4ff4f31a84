#include "engine/router/via_expand.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/layers.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/trace_edit.h"
#include "engine/edit/via_edit.h"
#include "engine/router/line_store.h"
#include "engine/router/route_conn.h"
#include "engine/router/route_guard.h"
#include "engine/router/route_run.h"
#include "engine/router/route_window.h"
#include "libs/graph/geom.h"
#include "libs/graph/trig.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"

namespace {

// Whether a piece of the route net from position a to b on the line keeps
// clear of the copper areas of other nets.
bool pour_clear_span(int32_t c, int32_t a, int32_t b, int d, int layer) {
  int32_t x1, y1, x2, y2;
  line_frame_to_xy(d, c, a, &x1, &y1);
  line_frame_to_xy(d, c, b, &x2, &y2);
  return route_pour_clear_seg(x1, y1, x2, y2, layer, autoroute_net,
                              static_cast<int>(autoroute_code)) != 0;
}

// The free stretch [lo, hi] through p cut back to where it keeps clear of
// the copper areas of other nets (the free-extent routine leaves them to
// the batch check, but nothing refills a pour after a run): each end by a
// binary search, since lengthening a piece only adds copper. A diagonal
// line's positions step by 2. With `check_only` any area reaching the
// stretch fails it. 0 when p itself is not clear.
bool pour_cut(int32_t c, int32_t p, int32_t* lo, int32_t* hi, int d, int layer, int check_only) {
  if (pour_clear_span(c, *lo, *hi, d, layer)) return true;
  if (check_only || !pour_clear_span(c, p, p, d, layer)) return false;
  const int32_t unit = d == 4 || d == 8 ? 2 : 1;
  if (!pour_clear_span(c, p, *hi, d, layer)) {
    int32_t good = p, bad = *hi;  // in steps of the unit from p
    while ((bad - good) / unit > 1) {
      const int32_t mid = good + ((bad - good) / unit / 2) * unit;
      (pour_clear_span(c, p, mid, d, layer) ? good : bad) = mid;
    }
    *hi = good;
  }
  if (!pour_clear_span(c, *lo, p, d, layer)) {
    int32_t good = p, bad = *lo;
    while ((good - bad) / unit > 1) {
      const int32_t mid = good - ((good - bad) / unit / 2) * unit;
      (pour_clear_span(c, mid, p, d, layer) ? good : bad) = mid;
    }
    *lo = good;
  }
  return true;
}

}  // namespace

int probe_extent(int32_t c, int32_t p, int32_t* lo, int32_t* hi, int d, int layer, int flag) {
  if (d != 1 && d != 2 && d != 4 && d != 8) return 0;
  // On a diagonal line only positions of c's parity are board points: the
  // point must be one, and the stretch is narrowed to its outermost ones,
  // so that the free-extent routine measures a 45-degree segment.
  if (!line_pos_on_board(d, c, p)) return 0;
  if (!line_pos_on_board(d, c, *lo)) ++*lo;
  if (!line_pos_on_board(d, c, *hi)) --*hi;
  if (p < *lo || p > *hi) return 0;
  int32_t x, y, x1, y1, x2, y2;
  line_frame_to_xy(d, c, p, &x, &y);
  // A line through a point off the board would lie beyond the outline: the
  // free extent only keeps lines from crossing it.
  if (!route_on_board(x, y)) return 0;
  line_frame_to_xy(d, c, *lo, &x1, &y1);
  line_frame_to_xy(d, c, *hi, &x2, &y2);
  if (!trc_expand(x, y, &x1, &y1, &x2, &y2, layer, autoroute_net, static_cast<int>(autoroute_code),
                  flag))
    return 0;
  // The free-extent routine gives end 1 the smaller x (the smaller y on a
  // vertical line): the end with the smaller position in every frame.
  int32_t c1, p1, c2, p2;
  line_xy_to_frame(d, x1, y1, &c1, &p1);
  line_xy_to_frame(d, x2, y2, &c2, &p2);
  *lo = std::min(p1, p2);
  *hi = std::max(p1, p2);
  if (route_pours_on(layer) && !pour_cut(c, p, lo, hi, d, layer, flag)) return 0;
  return 1;
}

void via_pts_free(via_pt* list) {
  while (list) {
    via_pt* next = list->next;
    blk_free(via_pt_pool, list);
    list = next;
  }
}

via_pt* via_pts_append(via_pt** list, int32_t x, int32_t y) {
  auto* pt = static_cast<via_pt*>(blkget(via_pt_pool));
  pt->next = nullptr;
  pt->x = x;
  pt->y = y;
  while (*list) list = &(*list)->next;
  *list = pt;
  return pt;
}

namespace {

// A text's layer and box.
struct text_box {
  int layer;
  std::array<int32_t, 4> box;
};

// The boxes of every text, measured once per run of the router (texts do
// not change while it runs); forgotten when a run starts and ends.
bool run_texts_measured = false;
std::vector<text_box> run_texts;

}  // namespace

void via_expand_reset() {
  via_expand_texts_forget();
  via_walk_forget();
}

void via_expand_texts_forget() {
  run_texts_measured = false;
  run_texts.clear();
}

// ---- The via being placed ------------------------------------------------------------

int via_model_setup(int layer1, int layer2, uint32_t net, via_model* out) {
  *out = via_model{};
  if (!tech_tables_exist() || layer1 < 1 || layer1 > 32 || layer2 < 1 || layer2 > 32) return 0;
  const uint32_t wanted = (1u << (layer1 - 1)) | (1u << (layer2 - 1));
  const int type = via_mask_to_type(wanted);
  if (type < 0) return 0;
  out->type = type;
  out->mask = via_type_to_mask(type);
  out->code = via_default_shape(type);
  out->net = net;
  out->hole_reach = pad_hole_radius(out->code);
  // A via record at the origin, never stored, for the pad geometry.
  pad_rec rec{};
  rec.net = net;
  rec.mask = out->mask;
  rec.code = static_cast<uint8_t>(out->code);
  rec.via_type = static_cast<uint8_t>(type);
  pad_handle handle{};
  handle.pad = &rec;
  // A layer of each group: 1 top, 2 bottom, 3 the first inner layer.
  const int group_layer[3] = {3, LAYER_TOP, LAYER_BOTTOM};
  for (int g = 0; g < 3; ++g) {
    if (g == PAD_GROUP_INNER && num_layers < 3) continue;
    out->group_used[g] = true;
    int32_t x1, y1, x2, y2, corner, clearance;
    pad_rect(&handle, group_layer[g], &x1, &y1, &x2, &y2, &corner, &clearance);
    const int64_t dx = std::max(std::abs(int64_t{x1}), std::abs(int64_t{x2}));
    const int64_t dy = std::max(std::abs(int64_t{y1}), std::abs(int64_t{y2}));
    const int64_t far =
        (dx == 0 || dy == 0) ? std::max(dx, dy) : (isqrt100(dx * dx + dy * dy) + 50) / 100;
    out->reach[g] = static_cast<int32_t>(corner + far);
    out->clearance[g] = clearance;
  }
  return 1;
}

// ---- Forbidden stretches of a scan line ------------------------------------------

namespace {

// The scan line as P(q) = a + q * d over its position q.
struct scan_line {
  double ax, ay, dx, dy;
};

bool make_scan(int s, int32_t k, scan_line* l) {
  switch (s) {
    case 1:
      *l = {0, double(k), 1, 0};
      return true;
    case 2:
      *l = {double(k), 0, 0, 1};
      return true;
    case 4:  // v = k: x = (k + q) / 2, y = (q - k) / 2
      *l = {k / 2.0, -k / 2.0, 0.5, 0.5};
      return true;
    case 8:  // w = k: x = (q + k) / 2, y = (k - q) / 2
      *l = {k / 2.0, k / 2.0, 0.5, -0.5};
      return true;
    default:
      return false;
  }
}

struct interval {
  double lo = 1, hi = 0;  // empty
  bool empty() const { return !(lo < hi); }
};

// Where lo < a + b q < hi.
interval linear_between(double a, double b, double lo, double hi) {
  interval r;
  if (b == 0) {
    if (a > lo && a < hi) r = {-1e18, 1e18};
    return r;
  }
  double q1 = (lo - a) / b, q2 = (hi - a) / b;
  return {std::min(q1, q2), std::max(q1, q2)};
}

interval meet(interval a, interval b) { return {std::max(a.lo, b.lo), std::min(a.hi, b.hi)}; }

// Where the line runs strictly within r of (cx, cy).
interval in_circle(const scan_line& l, double cx, double cy, double r) {
  double ex = l.ax - cx, ey = l.ay - cy;
  double qa = l.dx * l.dx + l.dy * l.dy, qb = 2 * (ex * l.dx + ey * l.dy),
         qc = ex * ex + ey * ey - r * r;
  double disc = qb * qb - 4 * qa * qc;
  if (disc <= 0) return {};
  double root = std::sqrt(disc);
  return {(-qb - root) / (2 * qa), (-qb + root) / (2 * qa)};
}

void join(interval* all, interval part) {
  if (part.empty()) return;
  if (all->empty()) {
    *all = part;
  } else {
    all->lo = std::min(all->lo, part.lo);
    all->hi = std::max(all->hi, part.hi);
  }
}

// The real stretch rounded to points of the line, each end moved one point
// outward while the point still lies inside.
template <typename Inside>
int round_stretch(int s, int32_t k, interval in, Inside inside, int32_t* lo, int32_t* hi) {
  if (in.empty()) return 0;
  const bool diag = s == 4 || s == 8;
  const int step = diag ? 2 : 1;
  auto nearest = [&](double q) -> int64_t {
    if (!diag) return std::llround(q);
    return k + 2 * std::llround((q - k) / 2.0);
  };
  auto point_inside = [&](int64_t q) {
    int32_t x, y;
    line_frame_to_xy(s, k, static_cast<int32_t>(q), &x, &y);
    return inside(x, y);
  };
  int64_t a = nearest(in.lo), b = nearest(in.hi);
  if (point_inside(a)) a -= step;
  if (point_inside(b)) b += step;
  *lo = static_cast<int32_t>(a);
  *hi = static_cast<int32_t>(b);
  return 1;
}

int64_t sq(int64_t v) { return v * v; }

// Whether the scan line passes the box (corners in order) at r + 2 or more:
// then no point of it lies within r of anything in the box, and the exact
// test below, whose rounding errors are far below a unit, finds no stretch
// either. Most shapes the via walk gathers pass its lines at a distance, so
// this integer test spares them the floating one. A diagonal scan line's
// constant coordinate changes by 2 per diagonal step of the board, so a
// difference g in it is a distance of g / sqrt(2).
bool scan_far_from(int s, int32_t k, int32_t bx1, int32_t by1, int32_t bx2, int32_t by2,
                   int32_t r) {
  int64_t c_lo, c_hi;  // the box's range of the scan line's constant coordinate
  switch (s) {
    case 1:
      c_lo = by1, c_hi = by2;
      break;
    case 2:
      c_lo = bx1, c_hi = bx2;
      break;
    case 4:  // v = x - y
      c_lo = int64_t{bx1} - by2, c_hi = int64_t{bx2} - by1;
      break;
    case 8:  // w = x + y
      c_lo = int64_t{bx1} + by1, c_hi = int64_t{bx2} + by2;
      break;
    default:
      return false;
  }
  const int64_t gap = std::max<int64_t>({c_lo - k, int64_t{k} - c_hi, 0});
  const int64_t need = int64_t{r} + 2;
  if (s == 1 || s == 2) return gap >= need;
  return sq(gap) >= 2 * sq(need);
}

}  // namespace

bool via_inside_box(int32_t x, int32_t y, int32_t bx1, int32_t by1, int32_t bx2, int32_t by2,
                    int32_t r) {
  int64_t dx = std::max<int64_t>({int64_t{bx1} - x, 0, int64_t{x} - bx2});
  int64_t dy = std::max<int64_t>({int64_t{by1} - y, 0, int64_t{y} - by2});
  return sq(dx) + sq(dy) < sq(r);
}

bool via_inside_seg(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    int32_t r) {
  const int64_t ux = int64_t{x2} - x1, uy = int64_t{y2} - y1;
  const int64_t px = int64_t{x} - x1, py = int64_t{y} - y1;
  const int64_t dot = px * ux + py * uy, len2 = ux * ux + uy * uy;
  if (len2 == 0 || dot <= 0) return sq(px) + sq(py) < sq(r);
  if (dot >= len2) return sq(int64_t{x} - x2) + sq(int64_t{y} - y2) < sq(r);
  // Beside the straight part: cross^2 / len2 < r^2, in 128 bits (the squared
  // cross product of coordinates within the key reach exceeds 64 bits).
  const __int128 cross = static_cast<__int128>(px) * uy - static_cast<__int128>(py) * ux;
  return cross * cross < static_cast<__int128>(sq(r)) * len2;
}

int via_stretch_box(int s, int32_t k, int32_t bx1, int32_t by1, int32_t bx2, int32_t by2, int32_t r,
                    int32_t* lo, int32_t* hi) {
  scan_line l;
  if (!make_scan(s, k, &l) || r <= 0) return 0;
  if (bx1 > bx2) std::swap(bx1, bx2);
  if (by1 > by2) std::swap(by1, by2);
  if (scan_far_from(s, k, bx1, by1, bx2, by2, r)) return 0;
  interval all;
  // The box widened across x, the box widened across y, the four corners.
  join(&all, meet(linear_between(l.ax, l.dx, bx1 - double(r), bx2 + double(r)),
                  linear_between(l.ay, l.dy, by1 - 1e-9, by2 + 1e-9)));
  join(&all, meet(linear_between(l.ax, l.dx, bx1 - 1e-9, bx2 + 1e-9),
                  linear_between(l.ay, l.dy, by1 - double(r), by2 + double(r))));
  for (int32_t cx : {bx1, bx2})
    for (int32_t cy : {by1, by2}) join(&all, in_circle(l, cx, cy, r));
  return round_stretch(
      s, k, all, [&](int32_t x, int32_t y) { return via_inside_box(x, y, bx1, by1, bx2, by2, r); },
      lo, hi);
}

int via_stretch_seg(int s, int32_t k, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r,
                    int32_t* lo, int32_t* hi) {
  scan_line l;
  if (!make_scan(s, k, &l) || r <= 0) return 0;
  if (scan_far_from(s, k, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2),
                    r))
    return 0;
  interval all;
  join(&all, in_circle(l, x1, y1, r));
  join(&all, in_circle(l, x2, y2, r));
  const double ux = double(x2) - x1, uy = double(y2) - y1, len2 = ux * ux + uy * uy;
  if (len2 > 0) {
    // Beside the straight part: the projection within the segment and the
    // distance from its line below r.
    const double ex = l.ax - x1, ey = l.ay - y1;
    interval along = linear_between(ex * ux + ey * uy, l.dx * ux + l.dy * uy, 0, len2);
    const double len = std::sqrt(len2);
    interval across = linear_between(ex * uy - ey * ux, l.dx * uy - l.dy * ux, -r * len, r * len);
    join(&all, meet(along, across));
  }
  return round_stretch(
      s, k, all, [&](int32_t x, int32_t y) { return via_inside_seg(x, y, x1, y1, x2, y2, r); }, lo,
      hi);
}

// ---- The via walk ------------------------------------------------------------------------

namespace {

// How far a via may sit beside the line (frame units).
constexpr int32_t kJog = 120;

int64_t floor_to(int64_t a, int64_t u) {
  int64_t q = a / u;
  if (q * u > a) --q;
  return q * u;
}

int64_t ceil_to(int64_t a, int64_t u) {
  int64_t q = a / u;
  if (q * u < a) ++q;
  return q * u;
}

// The nearer whole multiple of u, the lower one on a tie.
int32_t nearest_to(int32_t a, int32_t u) {
  const int64_t low = floor_to(a, u), high = low + u;
  return static_cast<int32_t>(a - low <= high - a ? low : high);
}

// Cursors: 0 grid down, 1 fine down, 2 grid up, 3 fine up.
bool cursor_down(int i) { return i < 2; }
bool cursor_fine(int i) { return (i & 1) != 0; }
// Sideways bounds: 0 fine left, 1 grid left, 2 fine right, 3 grid right.
bool bound_left(int i) { return i < 2; }
bool bound_fine(int i) { return (i & 1) == 0; }

struct via_walk {
  via_model m{};
  int d = 0, s = 0;  // the line's direction and the sideways one
  int32_t c = 0;     // the line's constant coordinate (grid-point terms)
  int32_t op = 0;    // the shift offset along the line
  int32_t oc = 0;    // and across it
  int32_t step = 1, grid = 1;
  int32_t lo = 0, hi = 0;
  int32_t cur[4] = {};
  bool active[4] = {};
  // The position being examined and its sideways bounds.
  int32_t p = 0;
  int32_t bound[4] = {};
  bool bound_moved[4] = {};
  int32_t reach_max = 0, clear_max = 0;
  pad_rec wanted_rec{};
  pad_handle wanted{};
  via_pt* list = nullptr;
  // The obstacles near the position being examined, gathered by its first
  // round of tests: the design does not change while a position is
  // examined, so later rounds replay them in the same order.
  struct found_shape {
    int (*shape)(int s, int32_t k, const int32_t* g, int32_t r, int32_t* lo, int32_t* hi);
    int32_t g[4];
    int32_t r;
  };
  std::vector<pad_handle> near_pads;
  std::vector<found_shape> near_shapes;
  // What each gathered obstacle forbids on the line and on the scan line
  // through the examined position: the same in every round of tests of the
  // position, so measured in its first round only. Only the obstacles that
  // forbid something are listed, in the order they were gathered.
  struct stretch {
    bool hit = false;
    int32_t lo = 0, hi = 0;
  };
  struct pad_hit {
    bool have = false, widen = false;
    stretch line_bare, line, scan_bare, scan;  // the *_bare ones only for a widening via
    int32_t vp = 0, vc = 0;
  };
  struct shape_hit {
    stretch line, scan;
  };
  // The measured obstacles of positions, one after another: a position's
  // hits are a stretch of each list. The store kept for the connection's
  // search keeps its storage from one connection to the next instead of
  // allocating two lists for each position.
  struct hit_store {
    std::vector<pad_hit> pads;
    std::vector<shape_hit> shapes;
  };
  struct hits {
    const hit_store* store = nullptr;
    uint32_t pads_lo = 0, pads_hi = 0;
    uint32_t shapes_lo = 0, shapes_hi = 0;
  };
  // The hits of the examined position: own_hits in own_store, or those kept
  // for the connection's search (position_hits in kept_hits).
  const hits* found = nullptr;
  hits own_hits;
  hit_store own_store;
  // The boxes of the texts, measured once per walk outside a router run.
  bool texts_measured = false;
  std::vector<text_box> text_boxes;
  // Each pad met, measured against the via once (pad_geometry), by pad and
  // via: in the walk's own map, or in the one kept for the connection's
  // search (kept_geoms).
  struct pad_geom {
    bool have = false;
    bool widen = false;
    int32_t box[4] = {0, 0, 0, 0};
    int32_t bare[4] = {0, 0, 0, 0};
    int32_t dist = 0, corner_max = 0;
  };
  struct pad_geom_key {
    const pad_rec* pad;
    uint32_t net;
    int type;
    bool operator==(const pad_geom_key&) const = default;
  };
  struct pad_geom_hash {
    size_t operator()(const pad_geom_key& k) const {
      uint64_t h = reinterpret_cast<uintptr_t>(k.pad);
      h ^= (uint64_t{k.net} << 8 | static_cast<uint8_t>(k.type)) * 0x9E3779B97F4A7C15ull;
      h *= 0xBF58476D1CE4E5B9ull;
      return static_cast<size_t>(h ^ (h >> 31));
    }
  };
  using pad_geom_map = std::unordered_map<pad_geom_key, pad_geom, pad_geom_hash>;
  pad_geom_map own_geoms;
  pad_geom_map* pad_geoms = &own_geoms;
  // Whether the walk keeps what it measures for the connection's search
  // (the search memos are not paused, line_store.h).
  bool keep = false;
};

// The hits of the via walk's positions, kept for the search of one
// connection (the design does not change while it runs; via_costs_forget
// forgets them with the via costs): the search examines the same positions
// again for other lines through them and for the other layers. What a
// position's obstacles forbid depends only on the line, the position, the
// via (its type and net) and the walk's steps.
struct position_key {
  int32_t c, p, op, oc, step, grid;
  uint32_t net;
  uint8_t d, type;
  bool operator==(const position_key&) const = default;
};
struct position_hash {
  size_t operator()(const position_key& k) const {
    uint64_t h = 1469598103934665603ull;
    for (int64_t v : {int64_t{k.c}, int64_t{k.p}, int64_t{k.op}, int64_t{k.oc}, int64_t{k.step},
                      int64_t{k.grid}, int64_t{k.net} << 16 | int64_t{k.d} << 8 | k.type})
      h = (h ^ static_cast<uint64_t>(v)) * 1099511628211ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};
std::unordered_map<position_key, via_walk::hits, position_hash> position_hits;
via_walk::hit_store kept_hits;
// The gathering lists of the last walk, empty or not: the next walk takes
// their storage instead of growing lists of its own.
std::vector<pad_handle> spare_pads;
std::vector<via_walk::found_shape> spare_shapes;

// Lends the spare gathering lists to a walk for its life (gather empties
// them before each use).
class spare_lists {
 public:
  explicit spare_lists(via_walk& w) : w_(w) { swap(); }
  ~spare_lists() { swap(); }
  spare_lists(const spare_lists&) = delete;
  spare_lists& operator=(const spare_lists&) = delete;

 private:
  void swap() {
    w_.near_pads.swap(spare_pads);
    w_.near_shapes.swap(spare_shapes);
  }
  via_walk& w_;
};
// The pads measured against the vias of the connection's search.
via_walk::pad_geom_map kept_geoms;
// The vias of the connection's search, by the layers they join and net.
struct model_key {
  int layer1, layer2;
  uint32_t net;
  bool operator<(const model_key& o) const {
    return std::tie(layer1, layer2, net) < std::tie(o.layer1, o.layer2, o.net);
  }
};
struct kept_model {
  bool ok = false;
  via_model m{};
};
std::map<model_key, kept_model> kept_models;

int32_t unit_of(const via_walk& w, bool fine) { return fine ? w.step : w.grid; }

// A forbidden stretch of the line (centre positions) pushes the cursors
// strictly inside it (rounded outward to each cursor's unit) to its ends.
void push_cursors(via_walk& w, int32_t lo, int32_t hi) {
  // The stretch rounded outward to the grid and to the fine step (the
  // same when the walk has no fine cursors).
  const int64_t l = int64_t{lo} - w.op, h = int64_t{hi} - w.op;
  const int64_t a_grid = floor_to(l, w.grid), b_grid = ceil_to(h, w.grid);
  const bool same = w.step == w.grid;
  const int64_t a_fine = same ? a_grid : floor_to(l, w.step);
  const int64_t b_fine = same ? b_grid : ceil_to(h, w.step);
  for (int i = 0; i < 4; ++i) {
    const bool fine = cursor_fine(i);
    const int64_t a = fine ? a_fine : a_grid, b = fine ? b_fine : b_grid;
    if (w.cur[i] > a && w.cur[i] < b) w.cur[i] = static_cast<int32_t>(cursor_down(i) ? a : b);
  }
}

// The same for the sideways scan line and its bounds.
void push_bounds(via_walk& w, int32_t lo, int32_t hi) {
  const int64_t l = int64_t{lo} - w.oc, h = int64_t{hi} - w.oc;
  const int64_t a_grid = floor_to(l, w.grid), b_grid = ceil_to(h, w.grid);
  const bool same = w.step == w.grid;
  const int64_t a_fine = same ? a_grid : floor_to(l, w.step);
  const int64_t b_fine = same ? b_grid : ceil_to(h, w.step);
  for (int i = 0; i < 4; ++i) {
    const bool fine = bound_fine(i);
    const int64_t a = fine ? a_fine : a_grid, b = fine ? b_fine : b_grid;
    if (w.bound[i] > a && w.bound[i] < b) {
      w.bound[i] = static_cast<int32_t>(bound_left(i) ? a : b);
      w.bound_moved[i] = true;
    }
  }
}

// A via of the net that can take the new via: a position inside its stretch
// that has not reached the via's own position goes to it; one that passed
// it goes to the stretch's end; one standing on it stays.
void pull_value(int32_t* value, bool down, int32_t u, int32_t lo, int32_t hi, int32_t target,
                bool* moved) {
  const int64_t a = floor_to(lo, u), b = ceil_to(hi, u);
  if (!(*value > a && *value < b) || *value == target) return;
  const bool before = down ? *value > target : *value < target;
  *value = before ? target : static_cast<int32_t>(down ? a : b);
  if (moved) *moved = true;
}

// The centre of the scan line's point at sideways coordinate q (grid-point
// terms) in board coordinates.
void scan_point(const via_walk& w, int32_t q, int32_t* x, int32_t* y) {
  line_frame_to_xy(w.s, w.p + w.op, q + w.oc, x, y);
}

using shape_fn = int (*)(int s, int32_t k, const int32_t* g, int32_t r, int32_t* lo, int32_t* hi);

int box_shape(int s, int32_t k, const int32_t* g, int32_t r, int32_t* lo, int32_t* hi) {
  return via_stretch_box(s, k, g[0], g[1], g[2], g[3], r, lo, hi);
}
int seg_shape(int s, int32_t k, const int32_t* g, int32_t r, int32_t* lo, int32_t* hi) {
  return via_stretch_seg(s, k, g[0], g[1], g[2], g[3], r, lo, hi);
}

// Groups with copper: of a via mask, and of a pad.
bool mask_in_group(uint32_t mask, int g) {
  if (g == PAD_GROUP_TOP) return mask & 1u;
  if (g == PAD_GROUP_BOTTOM) return mask & 2u;
  return (mask & ~3u) != 0;
}

bool pad_in_group(const pad_rec* pad, int g) {
  if (g == PAD_GROUP_TOP) return pad_on_layer(pad, LAYER_TOP, 1);
  if (g == PAD_GROUP_BOTTOM) return pad_on_layer(pad, LAYER_BOTTOM, 1);
  for (int l = 3; l <= num_layers; ++l)
    if (pad_on_layer(pad, l, 1)) return true;
  return false;
}

// What a pad is to the via of the walk: its joined box (with and without
// the wave-soldering oversize), the distance the via's centre keeps from
// it, and whether it is a via of the net that can take the new via. The
// same for the whole walk (the design does not change during it), so it
// is measured once per pad.
void pad_geometry(via_walk& w, pad_handle* h, via_walk::pad_geom* out) {
  const pad_rec* pad = h->pad;
  const via_model& m = w.m;
  const bool same_net = pad->net == m.net && m.net != NO_NET;
  const int group_layer[3] = {3, LAYER_TOP, LAYER_BOTTOM};
  int32_t* box = out->box;
  int32_t* box_bare = out->bare;  // without the oversize
  bool have = false;
  int32_t dist = -1, corner_max = 0;
  for (int g = 0; g < 3; ++g) {
    if (!m.group_used[g] || !mask_in_group(m.mask, g) || !pad_in_group(pad, g)) continue;
    int32_t x1, y1, x2, y2, corner, clearance;
    pad_rect(h, group_layer[g], &x1, &y1, &x2, &y2, &corner, &clearance);
    const int32_t bare[4] = {x1, y1, x2, y2};
    const int32_t ov = wave_oversize[g];
    if (ov > 0) {
      if (wave_direction == 'V') {
        y1 -= ov, y2 += ov;
      } else {
        x1 -= ov, x2 += ov;
      }
    }
    const int32_t grown[4] = {x1, y1, x2, y2};
    for (int k = 0; k < 4; ++k) {
      const bool low = k < 2;
      box[k] = !have ? grown[k] : low ? std::min(box[k], grown[k]) : std::max(box[k], grown[k]);
      box_bare[k] = !have ? bare[k]
                    : low ? std::min(box_bare[k], bare[k])
                          : std::max(box_bare[k], bare[k]);
    }
    have = true;
    corner_max = std::max(corner_max, corner);
    int32_t need;
    if (same_net)
      need = std::max(corner + m.hole_reach, pad_hole_radius(pad->code) + m.reach[g]);
    else
      need = std::max(ov, 0) + corner + m.reach[g] + std::max(m.clearance[g], clearance);
    dist = std::max(dist, need);
  }
  out->have = have && dist > 0;
  out->dist = dist;
  out->corner_max = corner_max;
  out->widen = false;
  if (out->have && same_net && !pad->cmp) {
    // A via of the net that can take the new via's layers.
    pad_handle existing = *h;
    w.wanted_rec.net = m.net;
    w.wanted.x = h->x;
    w.wanted.y = h->y;
    out->widen = via_can_widen(&existing, &w.wanted) != 0;
  }
}

// What the pad forbids on the line and the scan line of the examined
// position.
void pad_measure(via_walk& w, pad_handle* h, via_walk::pad_hit* out) {
  auto [it, fresh] = w.pad_geoms->try_emplace(via_walk::pad_geom_key{h->pad, w.m.net, w.m.type});
  if (fresh) pad_geometry(w, h, &it->second);
  const via_walk::pad_geom& g = it->second;
  *out = via_walk::pad_hit{};
  if (!g.have) return;
  out->have = true;
  out->widen = g.widen;
  const int32_t* box = g.box;
  const int32_t* box_bare = g.bare;
  const int32_t dist = g.dist;
  auto measure = [](via_walk::stretch* st, int s, int32_t k, const int32_t* b, int32_t r) {
    st->hit = via_stretch_box(s, k, b[0], b[1], b[2], b[3], r, &st->lo, &st->hi) != 0;
  };
  measure(&out->line, w.d, w.c + w.oc, box, dist);
  measure(&out->scan, w.s, w.p + w.op, box, dist);
  if (!g.widen) return;
  line_xy_to_frame(w.d, h->x, h->y, &out->vc, &out->vp);
  const int32_t copper_r = std::max(g.corner_max, 1);
  measure(&out->line_bare, w.d, w.c + w.oc, box_bare, copper_r);
  if (w.p + w.op == out->vp) measure(&out->scan_bare, w.s, w.p + w.op, box_bare, copper_r);
}

void pad_obstacle(via_walk& w, const via_walk::pad_hit& m) {
  if (!m.have) return;
  if (m.widen) {
    // The line itself.
    if (m.line_bare.hit) {
      if (m.line.hit)
        for (int i = 0; i < 4; ++i)
          pull_value(&w.cur[i], cursor_down(i), unit_of(w, cursor_fine(i)), m.line.lo - w.op,
                     m.line.hi - w.op, m.vp - w.op, nullptr);
    } else if (m.line.hit) {
      push_cursors(w, m.line.lo, m.line.hi);
    }
    // The scan line: only the one through the via's centre leads to it (a
    // bound at the via's sideways coordinate on another scan line would
    // put the new hole on the via's).
    if (m.scan_bare.hit) {
      if (m.scan.hit)
        for (int i = 0; i < 4; ++i)
          pull_value(&w.bound[i], bound_left(i), unit_of(w, bound_fine(i)), m.scan.lo - w.oc,
                     m.scan.hi - w.oc, m.vc - w.oc, &w.bound_moved[i]);
    } else if (m.scan.hit) {
      push_bounds(w, m.scan.lo, m.scan.hi);
    }
    return;
  }
  if (m.line.hit) push_cursors(w, m.line.lo, m.line.hi);
  if (m.scan.hit) push_bounds(w, m.scan.lo, m.scan.hi);
}

int collect_pad(pad_handle* h, void* context) {
  static_cast<std::vector<pad_handle>*>(context)->push_back(*h);
  return 0;
}

struct copper_test {
  via_walk* w;
  int group;
  int32_t clearance;  // the via's clearance to use
  int32_t reach;
  bool outline;
};

int copper_obstacle(trc_handle* h, void* context) {
  auto& t = *static_cast<copper_test*>(context);
  via_walk& w = *t.w;
  const trc_rec* rec = h->rec;
  if (!t.outline && rec->net == w.m.net && w.m.net != NO_NET) return TRC_GO_ON;
  const int code = t.outline ? TRC_CODE_BOARD : (rec->code & 63);
  const int32_t width = t.outline ? 0 : std::max(trc_code_width(code), 0);
  const int32_t clearance = std::max(trc_code_clearance(code), 0);
  const int32_t dist = t.reach + (width + 1) / 2 + std::max(t.clearance, clearance);
  const int kind = h->kind & ~TRC_UNSTORED;
  int32_t g[4];
  if (kind & TRC_STRAIGHT) {
    line_frame_to_xy(kind, h->a, h->b, &g[0], &g[1]);
    line_frame_to_xy(kind, h->a, static_cast<const trc_seg*>(rec)->high, &g[2], &g[3]);
    w.near_shapes.push_back({seg_shape, {g[0], g[1], g[2], g[3]}, dist});
  } else if (kind == TRC_VEC) {
    const auto* v = static_cast<const trc_vec*>(rec);
    const int32_t seg[4] = {v->x1, v->y1, v->x2, v->y2};
    w.near_shapes.push_back({seg_shape, {seg[0], seg[1], seg[2], seg[3]}, dist});
  } else if (kind == TRC_ARC) {
    // The arc's whole circle: never closer than the arc itself.
    const garc* a = static_cast<const trc_arc*>(rec)->arc;
    const int32_t box[4] = {a->cx - a->r, a->cy - a->r, a->cx + a->r, a->cy + a->r};
    w.near_shapes.push_back({box_shape, {box[0], box[1], box[2], box[3]}, dist});
  }
  return TRC_GO_ON;
}

void measure_text(txt_rec* t, void* context) {
  text_box tb{t->layer, {}};
  if (t->layer >= 1 && t->layer <= 32)
    drc_text_box(t, &tb.box[0], &tb.box[1], &tb.box[2], &tb.box[3]);
  static_cast<std::vector<text_box>*>(context)->push_back(tb);
}

const std::vector<text_box>& text_boxes(via_walk& w) {
  if (autoroute_flag) {
    if (!run_texts_measured) {
      run_texts.clear();
      txt_for_each(measure_text, &run_texts);
      run_texts_measured = true;
    }
    return run_texts;
  }
  if (!w.texts_measured) {
    txt_for_each(measure_text, &w.text_boxes);
    w.texts_measured = true;
  }
  return w.text_boxes;
}

// The texts on the via's layers near the window (x1, y1)-(x2, y2), in store
// order.
void text_obstacles(via_walk& w, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  const int g = PAD_GROUP_TOP;
  const int32_t dist = w.m.reach[g] + w.m.clearance[g];
  for (const text_box& t : text_boxes(w)) {
    if (t.layer < 1 || t.layer > 32 || !(w.m.mask & (1u << (t.layer - 1)))) continue;
    const auto& box = t.box;
    if (box[2] < x1 - dist || box[0] > x2 + dist || box[3] < y1 - dist || box[1] > y2 + dist)
      continue;
    w.near_shapes.push_back({box_shape, {box[0], box[1], box[2], box[3]}, dist});
  }
}

// Measures what the gathered obstacles forbid on the line and the scan line
// (the pads first, then the copper, the board outline and the texts) and
// lists those that forbid something.
void measure_hits(via_walk& w, via_walk::hit_store* store, via_walk::hits* out) {
  out->store = store;
  out->pads_lo = static_cast<uint32_t>(store->pads.size());
  for (pad_handle& h : w.near_pads) {
    via_walk::pad_hit m;
    pad_measure(w, &h, &m);
    if (m.have && (m.line.hit || m.scan.hit || m.line_bare.hit || m.scan_bare.hit))
      store->pads.push_back(m);
  }
  out->pads_hi = static_cast<uint32_t>(store->pads.size());
  out->shapes_lo = static_cast<uint32_t>(store->shapes.size());
  for (const auto& f : w.near_shapes) {
    via_walk::shape_hit m;
    m.line.hit = f.shape(w.d, w.c + w.oc, f.g, f.r, &m.line.lo, &m.line.hi) != 0;
    m.scan.hit = f.shape(w.s, w.p + w.op, f.g, f.r, &m.scan.lo, &m.scan.hi) != 0;
    if (m.line.hit || m.scan.hit) store->shapes.push_back(m);
  }
  out->shapes_hi = static_cast<uint32_t>(store->shapes.size());
}

// Applies the measured obstacles in the order they were gathered.
void replay_tests(via_walk& w) {
  const via_walk::hits& f = *w.found;
  for (uint32_t i = f.pads_lo; i < f.pads_hi; ++i) pad_obstacle(w, f.store->pads[i]);
  for (uint32_t i = f.shapes_lo; i < f.shapes_hi; ++i) {
    const via_walk::shape_hit& m = f.store->shapes[i];
    if (m.line.hit) push_cursors(w, m.line.lo, m.line.hi);
    if (m.scan.hit) push_bounds(w, m.scan.lo, m.scan.hi);
  }
}

// Gathers every obstacle near the scan line through the examined position
// and measures what they forbid.
void gather(via_walk& w, via_walk::hit_store* store, via_walk::hits* out) {
  w.near_pads.clear();
  w.near_shapes.clear();
  const int32_t span = kJog + 2 * w.grid + 2 * w.step;
  int32_t x1, y1, x2, y2;
  scan_point(w, w.c - span, &x1, &y1);
  scan_point(w, w.c + span, &x2, &y2);
  const via_model& m = w.m;
  // Pads and vias.
  int32_t pad_margin =
      std::max(search_margin, 2 * std::max({pad_reach[0], pad_reach[1], pad_reach[2]}));
  const int32_t oversize = std::max({wave_oversize[0], wave_oversize[1], wave_oversize[2], 0});
  pad_margin += w.reach_max + oversize + std::max(w.clear_max, pad_max_clear) + 1;
  pad_sweep(x1, y1, x2, y2, 0, pad_margin, 0, collect_pad, &w.near_pads);
  // Copper on each layer of the via.
  for (int l = 1; l <= num_layers && l <= 32; ++l) {
    if (!(m.mask & (1u << (l - 1)))) continue;
    const int g = pad_layer_group(l);
    copper_test t{&w, g, m.clearance[g], m.reach[g], false};
    const int32_t margin =
        (trc_max_width() + 1) / 2 + m.reach[g] + std::max(m.clearance[g], trc_max_clearance()) + 1;
    trc_sweep(x1, y1, x2, y2, 0, margin, l, TRC_STRAIGHT | TRC_VEC | TRC_ARC, copper_obstacle, &t);
  }
  // The board outline.
  copper_test outline{&w, PAD_GROUP_TOP, w.clear_max, w.reach_max, true};
  const int32_t board_margin =
      w.reach_max + std::max(w.clear_max, std::max(trc_code_clearance(TRC_CODE_BOARD), 0)) + 1;
  trc_sweep(x1, y1, x2, y2, 0, board_margin, LAYER_BOARD, TRC_STRAIGHT | TRC_VEC | TRC_ARC,
            copper_obstacle, &outline);
  // Board texts.
  text_obstacles(w, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
  measure_hits(w, store, out);
}

// Every obstacle near the scan line through the examined position: gathered
// and measured in its first round of tests (or found kept from an earlier
// walk of the connection's search), replayed in every round.
void run_tests(via_walk& w) {
  if (!w.found) {
    if (!w.keep) {
      // Only the examined position's hits are needed: the store starts empty.
      w.own_store.pads.clear();
      w.own_store.shapes.clear();
      gather(w, &w.own_store, &w.own_hits);
      w.found = &w.own_hits;
    } else {
      const position_key k{w.c,
                           w.p,
                           w.op,
                           w.oc,
                           w.step,
                           w.grid,
                           w.m.net,
                           static_cast<uint8_t>(w.d),
                           static_cast<uint8_t>(w.m.type)};
      auto [it, fresh] = position_hits.try_emplace(k);
      if (fresh) gather(w, &kept_hits, &it->second);
      w.found = &it->second;
    }
  }
  replay_tests(w);
}

void add_point(via_walk& w, int32_t side) {
  int32_t x, y;
  if (w.d == 1 || w.d == 8)
    x = w.p, y = side;
  else
    x = side, y = w.p;
  for (via_pt* q = w.list; q; q = q->next)
    if (q->x == x && q->y == y) return;
  via_pts_append(&w.list, x, y);
}

// Examines the position of cursor i; 1 when a via fits on the line there.
bool examine(via_walk& w, int i) {
  w.p = w.cur[i];
  w.found = nullptr;
  for (int32_t& b : w.bound) b = w.c;
  const bool on_grid = w.p % w.grid == 0;
  bool moving = true;
  while (moving) {
    for (bool& b : w.bound_moved) b = false;
    run_tests(w);
    bool side_moving[2] = {false, false};
    for (int b = 0; b < 4; ++b) {
      bool moved = w.bound_moved[b];
      if (!on_grid && !bound_fine(b)) moved = false;
      if (std::abs(int64_t{w.bound[b]} - w.c) > kJog) moved = false;
      if (moved) side_moving[bound_left(b) ? 0 : 1] = true;
    }
    moving = side_moving[0] || side_moving[1];
  }
  auto near = [&](int b) { return std::abs(int64_t{w.bound[b]} - w.c) <= kJog; };
  auto place = [&](int grid_b, int fine_b, int32_t* out) {
    if (on_grid && near(grid_b)) {
      *out = w.bound[grid_b];
      return true;
    }
    if (near(fine_b)) {
      *out = w.bound[fine_b];
      return true;
    }
    return false;
  };
  int32_t left = 0, right = 0;
  const bool has_left = place(1, 0, &left), has_right = place(3, 2, &right);
  if (has_left && !(has_right && right == w.c && left != w.c)) {
    add_point(w, left);
    if (left == w.c) return true;
  }
  if (has_right && !(has_left && right == left)) {
    add_point(w, right);
    if (right == w.c) return true;
  }
  return false;
}

}  // namespace

void via_walk_forget() {
  position_hits.clear();
  kept_hits.pads.clear();
  kept_hits.shapes.clear();
  kept_geoms.clear();
  kept_models.clear();
}

via_pt* via_expand(int32_t x, int32_t y, int32_t lo, int32_t hi, int layer1, int layer2, int d,
                   uint32_t net, int32_t step) {
  if (d != 1 && d != 2 && d != 4 && d != 8) {
    std::fprintf(stderr, " function %s in file %s at line %d not implemented.\n", "via_expand",
                 "Pcxvia4", __LINE__);
    return nullptr;
  }
  via_walk w;
  const spare_lists spare(w);
  w.keep = !search_memos_paused();
  if (w.keep) {
    w.pad_geoms = &kept_geoms;
    auto [it, fresh] = kept_models.try_emplace(model_key{layer1, layer2, net});
    if (fresh) it->second.ok = via_model_setup(layer1, layer2, net, &it->second.m) != 0;
    if (!it->second.ok) return nullptr;
    w.m = it->second.m;
  } else if (!via_model_setup(layer1, layer2, net, &w.m)) {
    return nullptr;
  }
  w.d = d;
  w.step = step > 0 ? step : (grid_size > 0 ? grid_size : 1);
  const bool diag = d == 4 || d == 8;
  if (grid_size <= 0 || grid_size % w.step != 0) {
    w.grid = diag ? 2 * w.step : w.step;
    x = nearest_to(x, w.step);
    y = nearest_to(y, w.step);
  } else {
    w.grid = grid_size;
  }
  // The via's offset from its grid point, in the line's frame.
  int32_t dx = 0, dy = 0;
  via_shift_offset(via_shift_get(), &dx, &dy, w.m.code);
  const int32_t fx = diag ? dx - dy : dx, fy = diag ? dx + dy : dy;
  int32_t start;
  if (d == 1 || d == 8) {
    start = x, w.c = y, w.op = fx, w.oc = fy;
    w.s = d == 1 ? 2 : 4;
  } else {
    start = y, w.c = x, w.op = fy, w.oc = fx;
    w.s = d == 2 ? 1 : 8;
  }
  w.lo = lo;
  w.hi = hi;
  for (int g = 0; g < 3; ++g) {
    if (!w.m.group_used[g]) continue;
    w.reach_max = std::max(w.reach_max, w.m.reach[g]);
    w.clear_max = std::max(w.clear_max, w.m.clearance[g]);
  }
  w.wanted_rec.net = net;
  w.wanted_rec.mask = w.m.mask;
  w.wanted_rec.code = static_cast<uint8_t>(w.m.code);
  w.wanted_rec.via_type = static_cast<uint8_t>(w.m.type);
  w.wanted_rec.pin = PAD_PIN_NONE;
  w.wanted.pad = &w.wanted_rec;
  for (int32_t& cur : w.cur) cur = start;
  const bool fine = w.grid != w.step;
  w.active[0] = w.active[2] = true;
  w.active[1] = w.active[3] = fine;
  while (w.active[0] || w.active[1] || w.active[2] || w.active[3]) {
    for (int i = 0; i < 4; ++i) {
      if (!w.active[i]) continue;
      if (cursor_down(i) ? w.cur[i] < w.lo : w.cur[i] > w.hi) {
        w.active[i] = false;
        continue;
      }
      const int32_t before = w.cur[i];
      const bool on_line = examine(w, i);
      if (!on_line && w.cur[i] != before) continue;
      w.active[i] = false;
      if (!cursor_fine(i)) w.active[i + 1] = false;
      if (i == 0)
        for (int j : {2, 3})
          if (w.cur[j] == w.cur[0]) w.active[j] = false;
    }
  }
  // The walk keeps a via's copper clear of the outline's pieces; a place
  // found sideways may still lie beyond them, off the board.
  via_pt** link = &w.list;
  while (*link) {
    via_pt* v = *link;
    const int32_t bx = diag ? (v->x + v->y) >> 1 : v->x;
    const int32_t by = diag ? (v->y - v->x) >> 1 : v->y;
    if (route_on_board(bx + dx, by + dy)) {
      link = &v->next;
      continue;
    }
    *link = v->next;
    v->next = nullptr;
    via_pts_free(v);
  }
  return w.list;
}
