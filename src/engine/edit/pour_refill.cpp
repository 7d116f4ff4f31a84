// Refilling copper polygons: the fill contours of a polygon are its outline
// less a void around every object of another net that comes within its
// void distance of the outline (copper segments and arcs, the copper
// polygons before it on its layer, pads and vias, board texts), with thermal
// spokes or solid joins at the pads and vias of its own net.
//
// The fill is stroked with the polygon's trace width when drawn and
// measured, so every void distance holds half that width (w2) besides the
// object's own half width and the larger of the polygon's minimum clearance
// and the object's clearance. An object is near when its squared distance to
// the outline is below (d + 1)^2; only near objects get a void.
//
// Each object is classified once, in the order of the four classes, and
// each near object's void is built once. The voids are then joined into
// outlines that share no area (every pair of overlapping voids merged, the
// union keeping its outer outline) before they are subtracted from a copy of
// the outline: subtracting overlapping voids one by one would leave parts
// of them as holes in the fill list, whose even-odd rule would then count
// the area two voids share as copper. Objects are marked in a side table of
// the run, never in their flag bits (docs/ARCHITECTURE.md, flag bits).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/db/drc.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/disp/redraw.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/pour.h"
#include "engine/files/pour_fill.h"
#include "host/errors.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/graph/outline.h"
#include "libs/graph/polymerge.h"
#include "libs/graph/trig.h"
#include "libs/pelib/msgcat.h"
#include "libs/pforce/clock.h"
#include "libs/rtl/basetypes.h"

namespace {

int64_t refills = 0;
// The running number of the polygon in Update All (0 outside it).
int all_number = 0;

// ---- Progress ---------------------------------------------------------------------------

// A counter shown at a column of the status line, at most every 500 ms of
// the clock (the first value at once).
struct progress_counter {
  int col = 0;
  int value = 1;
  int64_t shown_at = -1;

  void show() {
    const int64_t now = clock_hundredths();
    if (shown_at >= 0 && now - shown_at < 50) return;
    shown_at = now;
    stat_printf(0, col, "%d", value);
  }
  void step() {
    ++value;
    show();
  }
};

progress_counter* subtraction_progress = nullptr;

void subtraction_step() {
  if (subtraction_progress) subtraction_progress->step();
}

// ---- Geometry of the voids -----------------------------------------------------------------

gpoly* poly_of_points(const std::vector<std::pair<int32_t, int32_t>>& pts) {
  gpnt* head = nullptr;
  gpnt* tail = nullptr;
  for (const auto& p : pts) tail = pnt_insert(&head, tail, p.first, p.second);
  gpoly* poly = poly_new(head);
  pnt_free_list(&head);
  return poly;
}

// A regular polygon of 8 sides (radius below 121) or 16 around the circle,
// every side outside it, turned by half a step so that four sides are
// exactly horizontal or vertical (where thermal slots go). Counter-clockwise.
gpoly* void_circle(int32_t cx, int32_t cy, int32_t r) {
  const int n = r < 121 ? 8 : 16;
  const int m = n / 4;
  const int32_t step = ANGLE_FULL / n;
  const int64_t c = icos(step / 2);
  const int64_t big = (int64_t{r} * 10000 + c - 1) / c + 1;
  std::vector<int64_t> xs(static_cast<size_t>(m)), ys(static_cast<size_t>(m));
  for (int j = 0; j < m; ++j) {
    const int32_t a = step / 2 + j * step;
    xs[static_cast<size_t>(j)] = (big * icos(a) + 9999) / 10000;
    ys[static_cast<size_t>(j)] = (big * isin(a) + 9999) / 10000;
  }
  std::vector<std::pair<int32_t, int32_t>> pts;
  auto put = [&](int64_t x, int64_t y) {
    pts.emplace_back(static_cast<int32_t>(cx + x), static_cast<int32_t>(cy + y));
  };
  for (int j = 0; j < m; ++j) put(xs[static_cast<size_t>(j)], ys[static_cast<size_t>(j)]);
  for (int j = 0; j < m; ++j)
    put(-xs[static_cast<size_t>(m - 1 - j)], ys[static_cast<size_t>(m - 1 - j)]);
  for (int j = 0; j < m; ++j) put(-xs[static_cast<size_t>(j)], -ys[static_cast<size_t>(j)]);
  for (int j = 0; j < m; ++j)
    put(xs[static_cast<size_t>(m - 1 - j)], -ys[static_cast<size_t>(m - 1 - j)]);
  return poly_of_points(pts);
}

// Cuts a thermal slot into every exactly horizontal or vertical edge of the
// void: at the edge's midpoint m a slot 2 units wide (m - 1 to m + 1) runs
// from the edge towards the centre (cx, cy) to the depth.
gpoly* with_slots(gpoly* v, int32_t cx, int32_t cy, int32_t depth) {
  if (depth <= 0) return v;
  std::vector<std::pair<int32_t, int32_t>> in, out;
  for (const gpnt* p = v->pnts; p; p = p->next) in.emplace_back(p->x, p->y);
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    const auto a = in[i];
    const auto b = in[(i + 1) % n];
    out.push_back(a);
    if (a == b) continue;
    if (a.second == b.second && std::abs(int64_t{b.first} - a.first) > 2) {
      const int32_t m = static_cast<int32_t>((int64_t{a.first} + b.first + 1) >> 1);
      const int32_t s = b.first > a.first ? 1 : -1;
      const int32_t in_y = cy > a.second ? 1 : -1;
      const int32_t y = static_cast<int32_t>(a.second + int64_t{in_y} * depth);
      out.emplace_back(m - s, a.second);
      out.emplace_back(m - s, y);
      out.emplace_back(m + s, y);
      out.emplace_back(m + s, a.second);
    } else if (a.first == b.first && std::abs(int64_t{b.second} - a.second) > 2) {
      const int32_t m = static_cast<int32_t>((int64_t{a.second} + b.second + 1) >> 1);
      const int32_t s = b.second > a.second ? 1 : -1;
      const int32_t in_x = cx > a.first ? 1 : -1;
      const int32_t x = static_cast<int32_t>(a.first + int64_t{in_x} * depth);
      out.emplace_back(a.first, m - s);
      out.emplace_back(x, m - s);
      out.emplace_back(x, m + s);
      out.emplace_back(a.first, m + s);
    }
  }
  poly_free(v);
  return poly_of_points(out);
}

// The outline moved outward by dist on every edge. At a convex vertex the
// two moved edges meet in their mitre point, or, when their ends there lie
// farther apart than dist x 1.4142, the corner is cut by a line at dist
// from the vertex, square to the corner's bisector. Points are rounded away
// from their vertex.
gpoly* offset_outline(const gpoly* outline, int32_t dist) {
  std::vector<std::pair<int32_t, int32_t>> pts;
  for (const gpnt* p = outline->pnts; p; p = p->next)
    if (pts.empty() || pts.back() != std::make_pair(p->x, p->y)) pts.emplace_back(p->x, p->y);
  while (pts.size() > 1 && pts.front() == pts.back()) pts.pop_back();
  const size_t n = pts.size();
  if (n < 3) return nullptr;
  int64_t area2 = 0;
  for (size_t i = 0; i < n; ++i) {
    const auto& p = pts[i];
    const auto& q = pts[(i + 1) % n];
    area2 += int64_t{p.first} * q.second - int64_t{q.first} * p.second;
  }
  if (area2 == 0) return nullptr;
  const double side = area2 > 0 ? 1.0 : -1.0;  // outward normal of (dx, dy): side * (dy, -dx)
  const double d = dist;
  const int64_t cut_limit = (int64_t{dist} * 14142 + 5000) / 10000;
  std::vector<std::pair<int32_t, int32_t>> out;
  auto away = [](double v, double from) {
    return static_cast<int32_t>(v >= from ? std::ceil(v) : std::floor(v));
  };
  auto put = [&](double x, double y, double vx, double vy) {
    const std::pair<int32_t, int32_t> p{away(x, vx), away(y, vy)};
    if (out.empty() || out.back() != p) out.push_back(p);
  };
  for (size_t i = 0; i < n; ++i) {
    const auto& pv = pts[(i + n - 1) % n];
    const auto& v = pts[i];
    const auto& nx = pts[(i + 1) % n];
    const double ex1 = double(v.first) - pv.first, ey1 = double(v.second) - pv.second;
    const double ex2 = double(nx.first) - v.first, ey2 = double(nx.second) - v.second;
    const double l1 = std::hypot(ex1, ey1), l2 = std::hypot(ex2, ey2);
    const double t1x = ex1 / l1, t1y = ey1 / l1, t2x = ex2 / l2, t2y = ey2 / l2;
    const double n1x = side * t1y, n1y = -side * t1x, n2x = side * t2y, n2y = -side * t2x;
    const double vx = v.first, vy = v.second;
    const double ax = vx + n1x * d, ay = vy + n1y * d, bx = vx + n2x * d, by = vy + n2y * d;
    const double turn = side * (ex1 * ey2 - ey1 * ex2);  // > 0: convex
    const double dot = n1x * n2x + n1y * n2y;
    if (dot > 1.0 - 1e-12) {  // straight on
      put(ax, ay, vx, vy);
      continue;
    }
    if (1.0 + dot < 1e-9) {  // the outline folds straight back: a square end past the tip
      put(ax + t1x * d, ay + t1y * d, vx, vy);
      put(bx + t1x * d, by + t1y * d, vx, vy);
      continue;
    }
    const double gap = std::hypot(ax - bx, ay - by);
    if (turn > 0 && gap > static_cast<double>(cut_limit)) {
      double ux = n1x + n2x, uy = n1y + n2y;
      const double ul = std::hypot(ux, uy);
      ux /= ul, uy /= ul;
      // Points on the moved edges whose projection on the bisector is d.
      const double c = n1x * ux + n1y * uy;  // cos of half the angle between the normals
      const double s1 = t1x * ux + t1y * uy, s2 = t2x * ux + t2y * uy;
      const double k1 = d * (1.0 - c) / s1, k2 = d * (1.0 - c) / s2;
      put(ax + t1x * k1, ay + t1y * k1, vx, vy);
      put(bx + t2x * k2, by + t2y * k2, vx, vy);
      continue;
    }
    const double k = d / (1.0 + dot);
    put(vx + (n1x + n2x) * k, vy + (n1y + n2y) * k, vx, vy);
  }
  while (out.size() > 1 && out.front() == out.back()) out.pop_back();
  if (out.size() < 3) return nullptr;
  return poly_of_points(out);
}

// Whether the outline is simple: no vertex repeated and no two edges that
// are not neighbours meeting. The polygon operations give up on outlines
// that cross themselves, which a wide outline of a tight arc or an offset of
// a deeply concave polygon can be.
bool outline_simple(const gpoly* p) {
  std::vector<std::pair<int64_t, int64_t>> v;
  for (const gpnt* q = p ? p->pnts : nullptr; q; q = q->next) v.emplace_back(q->x, q->y);
  while (v.size() > 1 && v.front() == v.back()) v.pop_back();
  const size_t n = v.size();
  if (n < 3) return false;
  auto orient = [](const std::pair<int64_t, int64_t>& a, const std::pair<int64_t, int64_t>& b,
                   const std::pair<int64_t, int64_t>& c) {
    const int64_t x =
        (b.first - a.first) * (c.second - a.second) - (b.second - a.second) * (c.first - a.first);
    return x > 0 ? 1 : x < 0 ? -1 : 0;
  };
  auto on = [](const std::pair<int64_t, int64_t>& a, const std::pair<int64_t, int64_t>& b,
               const std::pair<int64_t, int64_t>& c) {  // c on segment a-b, collinear known
    return std::min(a.first, b.first) <= c.first && c.first <= std::max(a.first, b.first) &&
           std::min(a.second, b.second) <= c.second && c.second <= std::max(a.second, b.second);
  };
  for (size_t i = 0; i < n; ++i) {
    const auto& a = v[i];
    const auto& b = v[(i + 1) % n];
    for (size_t j = i + 1; j < n; ++j) {
      const bool next = j == i + 1 || (i == 0 && j == n - 1);
      const auto& c = v[j];
      const auto& d = v[(j + 1) % n];
      if (next) {
        // Neighbours share one vertex; they must not fold back over each other.
        const auto& far = j == i + 1 ? d : c;
        const auto& shared = j == i + 1 ? b : a;
        const auto& other = j == i + 1 ? a : b;
        if (orient(other, shared, far) == 0 && on(other, far, shared) == false) return false;
        continue;
      }
      const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a),
                o4 = orient(c, d, b);
      if (o1 != o2 && o3 != o4) return false;
      if (o1 == 0 && on(a, b, c)) return false;
      if (o2 == 0 && on(a, b, d)) return false;
      if (o3 == 0 && on(c, d, a)) return false;
      if (o4 == 0 && on(c, d, b)) return false;
    }
  }
  return true;
}

// ---- One voiding -------------------------------------------------------------------------

struct pour_run {
  const gpoly* outline = nullptr;
  int32_t bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  uint32_t net = NO_NET;
  int32_t w2 = 0;
  int32_t min_clear = 0;
  int layer = 1;
  bool th_std = false, th_smd = false, th_via = false;
  int32_t copper_margin = 0, pad_margin = 0;
  std::vector<gpoly*> voids;
  progress_counter* counter = nullptr;

  bool near(int64_t dist2, int64_t d) const { return dist2 < (d + 1) * (d + 1); }
  void add(gpoly* v) {
    if (!v) return;
    if (!v->pnts || list_count(v->pnts) < 3) {
      poly_free(v);
      return;
    }
    voids.push_back(v);
    if (counter) counter->step();
  }
  int64_t clear_of(int32_t c) const { return std::max<int64_t>(min_clear, c); }
};

int32_t half_width(int code) { return (std::max(0, trc_code_width(code)) + 1) >> 1; }
int32_t code_clear(int code) { return std::max(0, trc_code_clearance(code)); }

// Copper segments and arcs: near ones get a round-ended outline at the void
// distance (any-angle segments 4 more, arcs 3 more).
int trc_find_free(trc_handle* h, void* context) {
  pour_run& r = *static_cast<pour_run*>(context);
  const trc_rec* rec = h->rec;
  if (rec->net == r.net) return TRC_GO_ON;
  const int kind = h->kind & static_cast<uint8_t>(~TRC_UNSTORED);
  const int64_t base = int64_t{half_width(rec->code)} + r.w2 + r.clear_of(code_clear(rec->code));
  if (kind == TRC_ARC) {
    const garc* a = static_cast<const trc_arc*>(rec)->arc;
    if (!a) return TRC_GO_ON;
    const int64_t d = base + 3;
    if (!r.near(arc_poly_dist2(a, r.outline), d)) return TRC_GO_ON;
    gpoly* v = arc_outline_poly(a, static_cast<int32_t>(d));
    if (!outline_simple(v)) {
      // Wider than the arc is tight: the circle through its far side holds
      // the whole zone.
      poly_free(v);
      v = void_circle(a->cx, a->cy, static_cast<int32_t>(a->r + d));
    }
    r.add(v);
    return TRC_GO_ON;
  }
  int32_t x1, y1, x2, y2;
  if (!trc_seg_ends(h, &x1, &y1, &x2, &y2)) return TRC_GO_ON;
  const int64_t d = base + (kind == TRC_VEC ? 4 : 0);
  gseg* s = seg_new(x1, y1, x2, y2);
  if (r.near(seg_poly_dist2(s, r.outline), d)) r.add(seg_outline_poly(s, static_cast<int32_t>(d)));
  seg_free(s);
  return TRC_GO_ON;
}

// The copper polygons before this one on its layer (the walk stops at the
// polygon whose outline is being filled): their outline moved out by d + 2.
int poly_find_free(trc_listed* record, void* context) {
  pour_run& r = *static_cast<pour_run*>(context);
  const auto* p = static_cast<const trc_poly*>(record);
  if (p->outline == r.outline) return 1;
  if (p->net == r.net || !p->outline) return 0;
  // The clearance check gives a polygon its minimum clearance: the larger
  // of that and its code's counts.
  const int64_t d = int64_t{half_width(p->code)} + r.w2 +
                    r.clear_of(std::max<int32_t>(code_clear(p->code), p->min_clear));
  if (!r.near(poly_poly_dist2(p->outline, r.outline), d)) return 0;
  gpoly* v = offset_outline(p->outline, static_cast<int32_t>(d + 2));
  if (!outline_simple(v)) {
    // Moved edges that cross (a deep notch narrower than the distance): the
    // outline's box grown by the distance holds the whole zone.
    poly_free(v);
    int32_t x1, y1, x2, y2;
    pnt_list_bbox(p->outline->pnts, &x1, &y1, &x2, &y2);
    gbox* b = box_new(x1, y1, x2, y2);
    v = box_outline_poly(b, static_cast<int32_t>(d + 2));
    box_free(b);
  }
  r.add(v);
  return 0;
}

// Pads and vias: clearance voids for other nets, thermal or solid voids for
// the own net's pads that have copper on the layer.
int pad_find_free(pad_handle* h, void* context) {
  pour_run& r = *static_cast<pour_run*>(context);
  const pad_rec* rec = h->pad;
  const int group = pad_layer_group(r.layer);
  const pad_shape& shape = pad_shape_get(group, rec->code);
  const bool own = rec->net != NO_NET && rec->net == r.net && pad_on_layer(rec, r.layer, 1);
  bool relief = false;
  if (own) {
    if (!rec->cmp)
      relief = r.th_via;
    else if (pad_hole_radius(rec->code) > 0)
      relief = r.th_std;
    else
      relief = r.th_smd;
  }
  int32_t round_r = 0;
  const bool as_segment = !pad_shape_round(group, rec->code, &round_r) && rec->rot % ANGLE_90 != 0;
  if (as_segment) {
    int32_t x1, y1, x2, y2;
    pad_shape_axis_clear(h->x, h->y, rec->rot, rec->code, group, &x1, &y1, &x2, &y2);
    const int64_t rad = (int64_t{shape.y} + 1) >> 1;
    const int64_t d = rad + r.w2 + r.clear_of(shape.clearance);
    gseg* s = seg_new(x1, y1, x2, y2);
    const int64_t dist2 = seg_poly_dist2(s, r.outline);
    seg_free(s);
    if (!r.near(dist2, d)) return 0;
    // A solid join leaves a turned pad no void at all: the connection
    // lists measure a turned pad by its outline, and a small hole round its
    // centre would leave the pad's outline in copper but its centre out,
    // which they do not take as a contact.
    if (own && !relief) return 0;
    const int64_t slots = relief ? std::max<int64_t>(0, d - (rad >> 1)) : 0;
    r.add(pad_outline(h, r.layer, r.w2 + 1, r.min_clear, static_cast<int>(slots), 1));
    return 0;
  }
  int32_t x1, y1, x2, y2, rad = 0, cl = 0;
  pad_rect(h, r.layer, &x1, &y1, &x2, &y2, &rad, &cl);
  const int64_t d = int64_t{rad} + r.w2 + r.clear_of(cl);
  gbox* b = box_new(x1, y1, x2, y2);
  int64_t dist2 = box_poly_dist2(b, r.outline);
  // An outline wholly inside the box has no edge near the box's edges.
  if (dist2 > 0 && r.outline->pnts && r.outline->pnts->x >= x1 && r.outline->pnts->x <= x2 &&
      r.outline->pnts->y >= y1 && r.outline->pnts->y <= y2)
    dist2 = 0;
  if (!r.near(dist2, d)) {
    box_free(b);
    return 0;
  }
  if (own && !relief) {
    box_free(b);
    r.add(void_circle(h->x, h->y, shape.y >> 2));
    return 0;
  }
  gpoly* v = x1 == x2 && y1 == y2 ? void_circle(x1, y1, static_cast<int32_t>(d))
                                  : box_outline_poly(b, static_cast<int32_t>(d));
  box_free(b);
  if (relief) v = with_slots(v, h->x, h->y, static_cast<int32_t>(d - (rad >> 1)));
  r.add(v);
  return 0;
}

// Board texts on the layer: the box the clearance check gives the text,
// made symmetric about its reference point (the text is drawn centred
// there), grown by w2 + the minimum clearance.
void txt_find_free(txt_rec* t, void* context) {
  pour_run& r = *static_cast<pour_run*>(context);
  if (t->layer != r.layer) return;
  int32_t x1, y1, x2, y2;
  drc_text_box(t, &x1, &y1, &x2, &y2);
  const int64_t hx = std::max(std::llabs(int64_t{x1} - t->x), std::llabs(int64_t{x2} - t->x));
  const int64_t hy = std::max(std::llabs(int64_t{y1} - t->y), std::llabs(int64_t{y2} - t->y));
  const int64_t d = int64_t{r.w2} + r.min_clear;
  gbox* b = box_new(static_cast<int32_t>(t->x - hx), static_cast<int32_t>(t->y - hy),
                    static_cast<int32_t>(t->x + hx), static_cast<int32_t>(t->y + hy));
  int64_t dist2 = box_poly_dist2(b, r.outline);
  if (dist2 > 0 && r.outline->pnts && r.outline->pnts->x >= b->x1 && r.outline->pnts->x <= b->x2 &&
      r.outline->pnts->y >= b->y1 && r.outline->pnts->y <= b->y2)
    dist2 = 0;
  if (r.near(dist2, d)) {
    std::vector<std::pair<int32_t, int32_t>> pts = {
        {static_cast<int32_t>(b->x1 - d), static_cast<int32_t>(b->y1 - d)},
        {static_cast<int32_t>(b->x2 + d), static_cast<int32_t>(b->y1 - d)},
        {static_cast<int32_t>(b->x2 + d), static_cast<int32_t>(b->y2 + d)},
        {static_cast<int32_t>(b->x1 - d), static_cast<int32_t>(b->y2 + d)}};
    r.add(poly_of_points(pts));
  }
  box_free(b);
}

glist* void_run(const gpoly* outline, uint32_t net, int code, int min_clear, int layer, int thermal,
                progress_counter* counter) {
  pour_run r;
  r.outline = outline;
  r.counter = counter;
  if (!outline || !outline->pnts || layer < 1 || layer > TRC_LAYERS - 1) return nullptr;
  pnt_list_bbox(outline->pnts, &r.bx1, &r.by1, &r.bx2, &r.by2);
  r.net = net;
  r.w2 = half_width(code & 0x3F);
  r.min_clear = std::max(0, min_clear);
  r.layer = layer;
  r.th_std = thermal == 1 || (thermal & 2);
  r.th_smd = thermal == 1 || (thermal & 4);
  r.th_via = thermal == 1 || (thermal & 8);
  r.copper_margin = trc_max_width() + trc_max_clearance() + r.w2 + r.min_clear;
  r.pad_margin = ((trc_max_width() + 1) >> 1) + search_margin +
                 std::max(pad_max_clear, trc_max_clearance()) + r.w2 + r.min_clear;
  if (counter) counter->show();

  trc_sweep(r.bx1, r.by1, r.bx2, r.by2, 1, r.copper_margin, layer, TRC_ALL & ~TRC_POLY,
            trc_find_free, &r);
  trc_list_walk(layer, TRC_LIST_POLY, poly_find_free, &r);
  pad_sweep(r.bx1, r.by1, r.bx2, r.by2, 1, r.pad_margin, layer, pad_find_free, &r);
  txt_for_each(txt_find_free, &r);

  const std::vector<gpoly*> joined = pour_fill_union(std::move(r.voids), nullptr);
  glist* list = nullptr;
  for (auto it = joined.rbegin(); it != joined.rend(); ++it) poly_list_push(&list, *it);
  poly_list_drop_inner(&list);
  return list;
}

}  // namespace

glist* poly_void(const gpoly* outline, uint32_t net, int code, int min_clear, int layer,
                 int thermal) {
  return void_run(outline, net, code, min_clear, layer, thermal, nullptr);
}

void poly_refill(trc_handle* polygon) {
  if (!polygon || polygon->tag != TRC_TAG || !polygon->rec ||
      (polygon->kind & static_cast<uint8_t>(~TRC_UNSTORED)) != TRC_POLY)
    return;
  if (abort_poll()) return;
  auto* p = static_cast<trc_poly*>(polygon->rec);
  edit_scope record;
  ++refills;

  int col = 0;
  if (all_number > 0) {
    stat_clear_row(0);
    const std::string head = message_fmt(MSG_POLYGON_NUMBER, all_number);
    stat_print_at(0, head.c_str());
    int row = 0;
    stat_get_pos(&row, &col);
  }
  const std::string building = message_text(MSG_BUILDING_VOIDS);
  stat_print_at(col, building.c_str());
  progress_counter counter;
  counter.col = col + static_cast<int>(building.size()) + 1;

  trc_poly_fill_set(polygon, nullptr);
  glist* voids = void_run(p->outline, p->net, p->code, p->min_clear,
                          static_cast<int>(polygon->layer), p->thermal, &counter);

  std::string keep = stat_text();
  keep.resize(std::min<size_t>(keep.size(), static_cast<size_t>(col)));
  stat_clear_row(0);
  if (!keep.empty()) stat_print_at(0, keep.c_str());
  const std::string subtracting = message_text(MSG_SUBTRACTING_VOIDS);
  stat_print_at(col, subtracting.c_str());
  progress_counter sub;
  sub.col = col + static_cast<int>(subtracting.size()) + 1;
  sub.show();

  glist* area = nullptr;
  poly_list_push(&area, poly_copy(p->outline));
  subtraction_progress = &sub;
  poly_list_subtract(voids, &area, subtraction_step);
  subtraction_progress = nullptr;
  poly_list_free(&voids);
  trc_poly_fill_set(polygon, area);
  stat_clear_row(0);
  record.commit();
}

void poly_refill_all() {
  std::vector<trc_handle> polys;
  trc_for_each(
      0, TRC_POLY,
      [](trc_handle* h, void* context) {
        static_cast<std::vector<trc_handle>*>(context)->push_back(*h);
        return 0;
      },
      &polys);
  edit_scope record;
  const int64_t before = refills;
  all_number = 0;
  for (trc_handle& h : polys) {
    ++all_number;
    poly_refill(&h);
  }
  all_number = 0;
  record.commit();
  stat_clear_row(0);
  if (refills != before) redraw_screen();
  beep_tune(1);
}

int64_t poly_refill_count() { return refills; }

void poly_refill_reset() {
  refills = 0;
  all_number = 0;
  subtraction_progress = nullptr;
}
