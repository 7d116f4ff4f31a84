#include "engine/router/via_expand.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/edit/trace_edit.h"
#include "engine/edit/via_edit.h"
#include "engine/router/line_store.h"
#include "libs/graph/trig.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"

namespace {

constexpr uint32_t kFreeNet = NO_NET;

uint32_t probe_net = kFreeNet;
int probe_code = 0;

}  // namespace

void probe_net_set(uint32_t net, int code) {
  probe_net = net;
  probe_code = code;
}

uint32_t probe_net_get() { return probe_net; }
int probe_code_get() { return probe_code; }

int probe_extent(int32_t c, int32_t p, int32_t* lo, int32_t* hi, int d, int layer, int flag) {
  if (d != 1 && d != 2 && d != 4 && d != 8) return 0;
  int32_t x, y, x1, y1, x2, y2;
  line_frame_to_xy(d, c, p, &x, &y);
  line_frame_to_xy(d, c, *lo, &x1, &y1);
  line_frame_to_xy(d, c, *hi, &x2, &y2);
  if (!trc_expand(x, y, &x1, &y1, &x2, &y2, layer, probe_net, probe_code, flag)) return 0;
  // The free-extent routine gives end 1 the smaller x (the smaller y on a
  // vertical line): the end with the smaller position in every frame.
  int32_t c1, p1, c2, p2;
  line_xy_to_frame(d, x1, y1, &c1, &p1);
  line_xy_to_frame(d, x2, y2, &c2, &p2);
  *lo = std::min(p1, p2);
  *hi = std::max(p1, p2);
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

void via_expand_reset() {
  probe_net = kFreeNet;
  probe_code = 0;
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

via_pt* via_expand(int32_t, int32_t, int32_t, int32_t, int, int, int, uint32_t, int32_t) {
  return nullptr;
}
