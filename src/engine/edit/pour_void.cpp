// Voiding a copper pour: one void around every object of another net that
// comes within its void distance of the outline (copper segments and arcs,
// the copper polygons before the poured one on its layer, pads and vias,
// board texts), with thermal spokes or solid joins at the pads and vias of
// the pour's own net.
//
// The fill is stroked with the polygon's trace width when drawn and
// measured, so every void distance holds half that width (w2) besides the
// object's own half width and the larger of the polygon's minimum clearance
// and the object's clearance. An object is near when its squared distance to
// the outline is below (d + 1)^2; only near objects get a void.
//
// The steps (engine/edit/pour_void.h): the primary test of each class
// classifies its objects once, in sweep order; the first void an object
// gets starts the connect passes, which void the near neighbours of every
// voided object (the merge test) until nothing more is voided. Each object
// is classified once (its marks and void are kept in a side table of the
// run, never in flag bits: docs/ARCHITECTURE.md, flag bits) and each near
// object's void is built once, the same whichever step reaches it first.
//
// The voids are joined into outlines that share no area (every pair of
// overlapping voids merged, the union keeping its outer outline) before they
// are subtracted from a copy of the outline: subtracting overlapping voids
// one by one would leave parts of them as holes in the fill list, whose
// even-odd rule would then count the area two voids share as copper. They
// go to the union in the order of the primary sweeps, so the result does not
// depend on which step voided an object.
#include "engine/edit/pour_void.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>
#include <utility>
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
#include "engine/edit/pour.h"
#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/graph/outline.h"
#include "libs/graph/polyarea.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"

namespace {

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

// ---- The run -----------------------------------------------------------------------------

enum : uint8_t { M_FAR = 1, M_NEAR = 2, M_VOIDED = 4, M_VISITED = 8, M_EMITTED = 16 };
enum : uint8_t { K_COPPER = 0, K_POLY = 1, K_PAD = 2, K_TEXT = 3 };
enum : uint8_t { G_NONE = 0, G_SEG, G_ARC, G_BOX, G_POLY };

// One classified object. Near objects keep their shape for the distance
// of the merge test and the extent their neighbours are looked for around.
struct pour_obj {
  uint8_t cls = K_COPPER;
  uint8_t marks = 0;
  uint8_t geom = G_NONE;
  bool arc = false;      // a copper arc
  bool pad_seg = false;  // a pad taken as a segment
  int64_t d = 0;         // void distance of the merge test (no any-angle or arc addition)
  gseg* seg = nullptr;
  const garc* arc_shape = nullptr;
  gbox* box = nullptr;
  const gpoly* poly = nullptr;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // extent
  gpoly* v = nullptr;                      // the void; null for a near object without one
};

struct pour_run {
  const gpoly* outline = nullptr;
  int32_t bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;
  uint32_t net = NO_NET;
  int32_t w2 = 0;
  int32_t min_clear = 0;
  int layer = 1;
  bool th_std = false, th_smd = false, th_via = false;
  int32_t copper_margin = 0, pad_margin = 0;
  int cls = K_COPPER;  // the class of the running primary sweep
  bool passes = true;  // the connect passes run
  pour_progress* progress = nullptr;

  std::vector<pour_obj> objs;
  std::unordered_map<const void*, uint32_t> index;
  std::vector<uint32_t> copper_queue, pad_queue, text_queue;  // voided, to visit
  std::vector<uint32_t> layer_texts;                          // near texts of the layer
  std::vector<gpoly*> voids;                                  // in primary order
  uint32_t a = 0;                                             // the current A
  int64_t da = 0;                                             // its distance
  int64_t merged = 0;                                         // objects voided by connect passes
  poly_void_stats stats;

  bool near(int64_t dist2, int64_t d) const { return dist2 < (d + 1) * (d + 1); }
  int64_t clear_of(int32_t c) const { return std::max<int64_t>(min_clear, c); }
};

pour_run& run_of(void* context) { return *static_cast<pour_run*>(context); }

poly_void_stats last_stats;

int32_t half_width(int code) { return (std::max(0, trc_code_width(code)) + 1) >> 1; }
int32_t code_clear(int code) { return std::max(0, trc_code_clearance(code)); }

int32_t clamp32(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A built void, or null when it has fewer than three points.
gpoly* usable(gpoly* v) {
  if (v && (!v->pnts || list_count(v->pnts) < 3)) {
    poly_free(v);
    return nullptr;
  }
  return v;
}

// A new entry, or the index of the object's existing one.
bool known(pour_run& r, const void* key, int64_t* at) {
  const auto it = r.index.find(key);
  if (it == r.index.end()) return false;
  *at = it->second;
  return true;
}

int64_t add_entry(pour_run& r, const void* key, pour_obj&& o) {
  if (o.marks & M_NEAR)
    ++r.stats.near;
  else
    ++r.stats.far;
  const auto at = static_cast<uint32_t>(r.objs.size());
  r.objs.push_back(std::move(o));
  r.index.emplace(key, at);
  return at;
}

// Copper segments and arcs: near ones get a round-ended outline at the void
// distance (any-angle segments 4 more, arcs 3 more). -1 for copper of the
// pour's net and for an arc without its shape.
int64_t copper_entry(pour_run& r, const trc_handle* h) {
  const trc_rec* rec = h->rec;
  if (rec->net == r.net) return -1;
  int64_t at = 0;
  if (known(r, rec, &at)) return at;
  const int kind = h->kind & static_cast<uint8_t>(~TRC_UNSTORED);
  const int64_t base = int64_t{half_width(rec->code)} + r.w2 + r.clear_of(code_clear(rec->code));
  pour_obj o;
  o.cls = K_COPPER;
  o.d = base;
  if (kind == TRC_ARC) {
    const garc* a = static_cast<const trc_arc*>(rec)->arc;
    if (!a) return -1;
    const int64_t d = base + 3;
    o.arc = true;
    if (!r.near(arc_poly_dist2(a, r.outline), d)) {
      o.marks = M_FAR;
      return add_entry(r, rec, std::move(o));
    }
    gpoly* v = arc_outline_poly(a, static_cast<int32_t>(d));
    if (!outline_simple(v)) {
      // Wider than the arc is tight: the circle through its far side holds
      // the whole zone.
      poly_free(v);
      v = void_circle(a->cx, a->cy, static_cast<int32_t>(a->r + d));
    }
    o.marks = M_NEAR;
    o.v = usable(v);
    o.geom = G_ARC;
    o.arc_shape = a;
    trc_extent(h, &o.x1, &o.y1, &o.x2, &o.y2);
    return add_entry(r, rec, std::move(o));
  }
  int32_t x1, y1, x2, y2;
  if (!trc_seg_ends(h, &x1, &y1, &x2, &y2)) return -1;
  const int64_t d = base + (kind == TRC_VEC ? 4 : 0);
  gseg* s = seg_new(x1, y1, x2, y2);
  if (!r.near(seg_poly_dist2(s, r.outline), d)) {
    seg_free(s);
    o.marks = M_FAR;
    return add_entry(r, rec, std::move(o));
  }
  o.marks = M_NEAR;
  o.v = usable(seg_outline_poly(s, static_cast<int32_t>(d)));
  o.geom = G_SEG;
  o.seg = s;
  o.x1 = std::min(x1, x2), o.x2 = std::max(x1, x2);
  o.y1 = std::min(y1, y2), o.y2 = std::max(y1, y2);
  return add_entry(r, rec, std::move(o));
}

// A copper polygon before the poured one: its outline moved out by d + 2.
// -1 for a polygon of the pour's net or without an outline.
int64_t polygon_entry(pour_run& r, const trc_poly* p) {
  if (p->net == r.net || !p->outline) return -1;
  int64_t at = 0;
  if (known(r, p, &at)) return at;
  // The clearance check gives a polygon its minimum clearance: the larger
  // of that and its code's counts.
  const int64_t d = int64_t{half_width(p->code)} + r.w2 +
                    r.clear_of(std::max<int32_t>(code_clear(p->code), p->min_clear));
  pour_obj o;
  o.cls = K_POLY;
  o.d = d;
  if (!r.near(poly_poly_dist2(p->outline, r.outline), d)) {
    o.marks = M_FAR;
    return add_entry(r, p, std::move(o));
  }
  int32_t x1, y1, x2, y2;
  pnt_list_bbox(p->outline->pnts, &x1, &y1, &x2, &y2);
  gpoly* v = offset_outline(p->outline, static_cast<int32_t>(d + 2));
  if (!outline_simple(v)) {
    // Moved edges that cross (a deep notch narrower than the distance): the
    // outline's box grown by the distance holds the whole zone.
    poly_free(v);
    gbox* b = box_new(x1, y1, x2, y2);
    v = box_outline_poly(b, static_cast<int32_t>(d + 2));
    box_free(b);
  }
  o.marks = M_NEAR;
  o.v = usable(v);
  o.geom = G_POLY;
  o.poly = p->outline;
  o.x1 = x1, o.y1 = y1, o.x2 = x2, o.y2 = y2;
  return add_entry(r, p, std::move(o));
}

// The squared distance between a box and the pour outline, 0 when the
// outline lies wholly inside the box (its edges then come near none of the
// box's edges, but the box covers it).
int64_t box_outline_dist2(const gbox* b, const gpoly* outline) {
  const int64_t dist2 = box_poly_dist2(b, outline);
  const gpnt* p = outline->pnts;
  if (dist2 > 0 && p && p->x >= b->x1 && p->x <= b->x2 && p->y >= b->y1 && p->y <= b->y2) return 0;
  return dist2;
}

// Pads and vias: clearance voids for other nets, thermal or solid voids for
// the own net's pads that have copper on the layer. The rule is the same
// whichever step reaches the pad.
int64_t pad_entry(pour_run& r, const pad_handle* h) {
  const pad_rec* rec = h->pad;
  int64_t at = 0;
  if (known(r, rec, &at)) return at;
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
  pour_obj o;
  o.cls = K_PAD;
  int32_t round_r = 0;
  const bool as_segment = !pad_shape_round(group, rec->code, &round_r) && rec->rot % ANGLE_90 != 0;
  if (as_segment) {
    int32_t x1, y1, x2, y2;
    pad_shape_axis_clear(h->x, h->y, rec->rot, rec->code, group, &x1, &y1, &x2, &y2);
    const int64_t rad = (int64_t{shape.y} + 1) >> 1;
    const int64_t d = rad + r.w2 + r.clear_of(shape.clearance);
    o.d = d;
    o.pad_seg = true;
    gseg* s = seg_new(x1, y1, x2, y2);
    if (!r.near(seg_poly_dist2(s, r.outline), d)) {
      seg_free(s);
      o.marks = M_FAR;
      return add_entry(r, rec, std::move(o));
    }
    o.marks = M_NEAR;
    o.geom = G_SEG;
    o.seg = s;
    o.x1 = std::min(x1, x2), o.x2 = std::max(x1, x2);
    o.y1 = std::min(y1, y2), o.y2 = std::max(y1, y2);
    // A solid join leaves a turned pad no void at all: the connection
    // lists measure a turned pad by its outline, and a small hole round its
    // centre would leave the pad's outline in copper but its centre out,
    // which they do not take as a contact.
    if (own && !relief) return add_entry(r, rec, std::move(o));
    const int64_t slots = relief ? std::max<int64_t>(0, d - (rad >> 1)) : 0;
    o.v = usable(pad_outline(h, r.layer, r.w2 + 1, r.min_clear, static_cast<int>(slots), 1));
    return add_entry(r, rec, std::move(o));
  }
  int32_t x1, y1, x2, y2, rad = 0, cl = 0;
  pad_rect(h, r.layer, &x1, &y1, &x2, &y2, &rad, &cl);
  const int64_t d = int64_t{rad} + r.w2 + r.clear_of(cl);
  o.d = d;
  gbox* b = box_new(x1, y1, x2, y2);
  if (!r.near(box_outline_dist2(b, r.outline), d)) {
    box_free(b);
    o.marks = M_FAR;
    return add_entry(r, rec, std::move(o));
  }
  o.marks = M_NEAR;
  o.x1 = x1, o.y1 = y1, o.x2 = x2, o.y2 = y2;
  if (own && !relief) {
    o.v = usable(void_circle(h->x, h->y, shape.y >> 2));
  } else {
    gpoly* v = x1 == x2 && y1 == y2 ? void_circle(x1, y1, static_cast<int32_t>(d))
                                    : box_outline_poly(b, static_cast<int32_t>(d));
    if (relief) v = with_slots(v, h->x, h->y, static_cast<int32_t>(d - (rad >> 1)));
    o.v = usable(v);
  }
  o.geom = G_BOX;
  o.box = b;
  return add_entry(r, rec, std::move(o));
}

// Board texts on the layer: the box the clearance check gives the text,
// made symmetric about its reference point (the text is drawn centred
// there), grown by w2 + the minimum clearance. -1 for a text of another
// layer.
int64_t text_entry(pour_run& r, const txt_rec* t) {
  if (t->layer != r.layer) return -1;
  int64_t at = 0;
  if (known(r, t, &at)) return at;
  int32_t x1, y1, x2, y2;
  drc_text_box(t, &x1, &y1, &x2, &y2);
  const int64_t hx = std::max(std::llabs(int64_t{x1} - t->x), std::llabs(int64_t{x2} - t->x));
  const int64_t hy = std::max(std::llabs(int64_t{y1} - t->y), std::llabs(int64_t{y2} - t->y));
  const int64_t d = int64_t{r.w2} + r.min_clear;
  pour_obj o;
  o.cls = K_TEXT;
  o.d = d;
  gbox* b = box_new(static_cast<int32_t>(t->x - hx), static_cast<int32_t>(t->y - hy),
                    static_cast<int32_t>(t->x + hx), static_cast<int32_t>(t->y + hy));
  if (!r.near(box_outline_dist2(b, r.outline), d)) {
    box_free(b);
    o.marks = M_FAR;
    return add_entry(r, t, std::move(o));
  }
  std::vector<std::pair<int32_t, int32_t>> pts = {
      {static_cast<int32_t>(b->x1 - d), static_cast<int32_t>(b->y1 - d)},
      {static_cast<int32_t>(b->x2 + d), static_cast<int32_t>(b->y1 - d)},
      {static_cast<int32_t>(b->x2 + d), static_cast<int32_t>(b->y2 + d)},
      {static_cast<int32_t>(b->x1 - d), static_cast<int32_t>(b->y2 + d)}};
  o.marks = M_NEAR;
  o.v = usable(poly_of_points(pts));
  o.geom = G_BOX;
  o.box = b;
  o.x1 = b->x1, o.y1 = b->y1, o.x2 = b->x2, o.y2 = b->y2;
  return add_entry(r, t, std::move(o));
}

// ---- Distances and the merge test --------------------------------------------------------

// The squared distance between the shapes of two near objects.
int64_t shape_dist2(const pour_obj& a, const pour_obj& b) {
  const pour_obj* p = &a;
  const pour_obj* q = &b;
  if (p->geom > q->geom) std::swap(p, q);  // G_SEG < G_ARC < G_BOX < G_POLY
  switch (p->geom) {
    case G_SEG:
      switch (q->geom) {
        case G_SEG:
          return seg_seg_dist2(p->seg, q->seg);
        case G_ARC:
          return seg_arc_dist2(p->seg, q->arc_shape);
        case G_BOX:
          return seg_box_dist2(p->seg, q->box);
        case G_POLY:
          return seg_poly_dist2(p->seg, q->poly);
        default:
          break;
      }
      break;
    case G_ARC:
      switch (q->geom) {
        case G_ARC:
          return arc_arc_dist2(p->arc_shape, q->arc_shape);
        case G_BOX:
          return arc_box_dist2(p->arc_shape, q->box);
        case G_POLY:
          return arc_poly_dist2(p->arc_shape, q->poly);
        default:
          break;
      }
      break;
    case G_BOX:
      switch (q->geom) {
        case G_BOX:
          return box_box_dist2(p->box, q->box);
        case G_POLY:
          return box_poly_dist2(p->box, q->poly);
        default:
          break;
      }
      break;
    case G_POLY:
      return poly_poly_dist2(p->poly, q->poly);
    default:
      break;
  }
  return NO_DIST;
}

// The merge test of B against A at squared distance s, with D = (dA + dB)^2:
// s < 4D / 3 + 1, or s < 4D when A or B is an arc (copper B), when A is an
// arc (pad B), or when B is a pad taken as a segment. Wide in 128 bits: a
// pad's dA is four times its void distance.
bool merge_test(const pour_obj& a, int64_t da, const pour_obj& b, int64_t s) {
  const __int128 sum = static_cast<__int128>(da) + b.d;
  const __int128 big_d = sum * sum;
  const __int128 ss = s;
  if (ss < big_d * 4 / 3 + 1) return true;
  const bool wide =
      (b.cls == K_COPPER && (a.arc || b.arc)) || (b.cls == K_PAD && (a.arc || b.pad_seg));
  return wide && ss < big_d * 4;
}

void enqueue(pour_run& r, uint32_t at) {
  switch (r.objs[at].cls) {
    case K_COPPER:
    case K_POLY:
      r.copper_queue.push_back(at);
      break;
    case K_PAD:
      r.pad_queue.push_back(at);
      break;
    default:
      r.text_queue.push_back(at);
      break;
  }
}

// B, classified, offered to the current A: a near B not voided yet whose
// distance to A passes the merge test is voided with A.
void offer(pour_run& r, int64_t b_at) {
  if (b_at < 0) return;
  const auto bi = static_cast<uint32_t>(b_at);
  const pour_obj& b = r.objs[bi];
  if (b.marks & (M_FAR | M_VOIDED)) return;
  if (!b.v) return;  // near without a void (the solid join of a turned pad)
  const pour_obj& a = r.objs[r.a];
  if (!merge_test(a, r.da, b, shape_dist2(a, b))) return;
  r.objs[bi].marks |= M_VOIDED;
  ++r.merged;
  ++r.stats.by_connect;
  enqueue(r, bi);
}

// The window around the current A: its extent grown by the distance, clipped
// to the outline's box. False when nothing of it is left.
bool window(const pour_run& r, const pour_obj& a, int64_t grow, int32_t* x1, int32_t* y1,
            int32_t* x2, int32_t* y2) {
  const int64_t wx1 = std::max<int64_t>(int64_t{a.x1} - grow, r.bx1);
  const int64_t wy1 = std::max<int64_t>(int64_t{a.y1} - grow, r.by1);
  const int64_t wx2 = std::min<int64_t>(int64_t{a.x2} + grow, r.bx2);
  const int64_t wy2 = std::min<int64_t>(int64_t{a.y2} + grow, r.by2);
  if (wx1 > wx2 || wy1 > wy2) return false;
  *x1 = clamp32(wx1), *y1 = clamp32(wy1), *x2 = clamp32(wx2), *y2 = clamp32(wy2);
  return true;
}

void offer_copper(pour_run& r, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  trc_sweep(x1, y1, x2, y2, 1, r.copper_margin, r.layer, TRC_ALL & ~TRC_POLY, trc_void_conn, &r);
  trc_list_walk_box(r.layer, TRC_LIST_POLY, clamp32(int64_t{x1} - r.copper_margin),
                    clamp32(int64_t{y1} - r.copper_margin), clamp32(int64_t{x2} + r.copper_margin),
                    clamp32(int64_t{y2} + r.copper_margin), poly_void_conn, &r);
}

void offer_texts(pour_run& r) {
  for (const uint32_t t : r.layer_texts) offer(r, t);
}

// Takes the next not yet visited object of a queue as A; false when the
// queue is empty.
bool next_a(pour_run& r, std::vector<uint32_t>& queue) {
  while (!queue.empty()) {
    const uint32_t at = queue.back();
    queue.pop_back();
    if (r.objs[at].marks & M_VISITED) continue;
    r.objs[at].marks |= M_VISITED;
    r.a = at;
    return true;
  }
  return false;
}

// Emits the void of a voided object at its place in the primary order.
void emit(pour_run& r, pour_obj& o) {
  if (!(o.marks & M_VOIDED) || (o.marks & M_EMITTED)) return;
  o.marks |= M_EMITTED;
  if (!o.v) return;
  r.voids.push_back(o.v);
  o.v = nullptr;
  ++r.stats.voids;
  if (r.progress) r.progress->step();
}

// The connect passes, again and again until one voids nothing.
void connect_passes(pour_run& r) {
  for (;;) {
    int n = 0;
    if (r.cls <= K_POLY) n += trc_check_conn_void(&r);
    if (r.cls <= K_PAD) n += pad_check_conn_void(&r);
    n += txt_check_conn_void(&r);
    if (n == 0) break;
  }
}

// The primary step for one classified object of the running class.
void primary(pour_run& r, int64_t at) {
  if (at < 0) return;
  const auto i = static_cast<uint32_t>(at);
  if (r.objs[i].marks & M_FAR) return;
  if (!(r.objs[i].marks & M_VOIDED)) {
    if (!r.objs[i].v) return;  // near without a void
    r.objs[i].marks |= M_VOIDED;
    ++r.stats.groups;
    if (r.passes) {
      enqueue(r, i);
      connect_passes(r);
    }
  }
  emit(r, r.objs[i]);
}

void release(pour_run& r) {
  for (pour_obj& o : r.objs) {
    if (o.seg) seg_free(o.seg);
    if (o.box) box_free(o.box);
    if (o.v) poly_free(o.v);
    o.seg = nullptr, o.box = nullptr, o.v = nullptr;
  }
}

}  // namespace

// ---- Primary tests -------------------------------------------------------------------------

int trc_find_free(trc_handle* h, void* run) {
  pour_run& r = run_of(run);
  primary(r, copper_entry(r, h));
  return TRC_GO_ON;
}

int poly_find_free(trc_listed* record, void* run) {
  pour_run& r = run_of(run);
  const auto* p = static_cast<const trc_poly*>(record);
  if (p->outline == r.outline) return 1;
  primary(r, polygon_entry(r, p));
  return 0;
}

int pad_find_free(pad_handle* h, void* run) {
  pour_run& r = run_of(run);
  primary(r, pad_entry(r, h));
  return 0;
}

void txt_find_free(txt_rec* t, void* run) {
  pour_run& r = run_of(run);
  primary(r, text_entry(r, t));
}

// ---- Connect passes ------------------------------------------------------------------------

int trc_check_conn_void(void* run) {
  pour_run& r = run_of(run);
  ++r.stats.passes;
  const int64_t before = r.merged;
  while (next_a(r, r.copper_queue)) {
    const pour_obj& a = r.objs[r.a];
    r.da = a.d;
    int32_t x1, y1, x2, y2;
    if (!window(r, a, r.da, &x1, &y1, &x2, &y2)) continue;
    pad_sweep(x1, y1, x2, y2, 1, r.pad_margin + r.w2, r.layer, pad_void_conn, &r);
    offer_copper(r, x1, y1, x2, y2);
    offer_texts(r);
  }
  return static_cast<int>(r.merged - before);
}

int pad_check_conn_void(void* run) {
  pour_run& r = run_of(run);
  ++r.stats.passes;
  const int64_t before = r.merged;
  const int64_t margin =
      4 * (int64_t{r.w2} + search_margin + std::max<int64_t>(pad_max_clear, r.min_clear)) - 4;
  while (next_a(r, r.pad_queue)) {
    const pour_obj& a = r.objs[r.a];
    r.da = 4 * a.d;
    int32_t x1, y1, x2, y2;
    if (!window(r, a, r.da, &x1, &y1, &x2, &y2)) continue;
    pad_sweep(x1, y1, x2, y2, 1, clamp32(margin), r.layer, pad_void_conn, &r);
    if (r.cls <= K_POLY) offer_copper(r, x1, y1, x2, y2);
    offer_texts(r);
  }
  return static_cast<int>(r.merged - before);
}

int txt_check_conn_void(void* run) {
  pour_run& r = run_of(run);
  ++r.stats.passes;
  const int64_t before = r.merged;
  const int64_t margin = 4 * (int64_t{pad_max_clear} + search_margin);
  while (next_a(r, r.text_queue)) {
    const pour_obj& a = r.objs[r.a];
    r.da = a.d;
    int32_t x1, y1, x2, y2;
    if (!window(r, a, r.da, &x1, &y1, &x2, &y2)) continue;
    if (r.cls <= K_PAD) pad_sweep(x1, y1, x2, y2, 1, clamp32(margin), r.layer, pad_void_conn, &r);
    if (r.cls <= K_POLY) offer_copper(r, x1, y1, x2, y2);
    offer_texts(r);
  }
  return static_cast<int>(r.merged - before);
}

// ---- Neighbour tests -----------------------------------------------------------------------

int trc_void_conn(trc_handle* b, void* run) {
  pour_run& r = run_of(run);
  offer(r, copper_entry(r, b));
  return TRC_GO_ON;
}

int poly_void_conn(trc_listed* b, void* run) {
  pour_run& r = run_of(run);
  const auto* p = static_cast<const trc_poly*>(b);
  if (p->outline == r.outline) return 1;
  offer(r, polygon_entry(r, p));
  return 0;
}

int pad_void_conn(pad_handle* b, void* run) {
  pour_run& r = run_of(run);
  offer(r, pad_entry(r, b));
  return 0;
}

void txt_void_conn(txt_rec* b, void* run) {
  pour_run& r = run_of(run);
  offer(r, text_entry(r, b));
}

// ---- The voiding ---------------------------------------------------------------------------

std::vector<gpoly*> poly_void_shapes(const gpoly* outline, uint32_t net, int code, int min_clear,
                                     int layer, int thermal, pour_progress* progress, bool passes) {
  last_stats = {};
  if (!outline || !outline->pnts || layer < 1 || layer > TRC_LAYERS - 1) return {};
  pour_run r;
  r.passes = passes;
  r.outline = outline;
  r.progress = progress;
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
  if (progress) progress->show();

  // The texts of the layer are few and every connect pass offers all of
  // them: they are classified once up front, and only the near ones are
  // offered (a far one is never voided).
  std::vector<txt_rec*> texts;
  txt_for_each(
      [](txt_rec* t, void* context) { static_cast<std::vector<txt_rec*>*>(context)->push_back(t); },
      &texts);
  for (txt_rec* t : texts) {
    const int64_t at = text_entry(r, t);
    if (at >= 0 && (r.objs[static_cast<size_t>(at)].marks & M_NEAR))
      r.layer_texts.push_back(static_cast<uint32_t>(at));
  }

  r.cls = K_COPPER;
  trc_sweep(r.bx1, r.by1, r.bx2, r.by2, 1, r.copper_margin, layer, TRC_ALL & ~TRC_POLY,
            trc_find_free, &r);
  r.cls = K_POLY;
  trc_list_walk(layer, TRC_LIST_POLY, poly_find_free, &r);
  r.cls = K_PAD;
  pad_sweep(r.bx1, r.by1, r.bx2, r.by2, 1, r.pad_margin, layer, pad_find_free, &r);
  r.cls = K_TEXT;
  for (txt_rec* t : texts) txt_find_free(t, &r);

  release(r);
  last_stats = r.stats;
  return std::move(r.voids);
}

glist* poly_void(const gpoly* outline, uint32_t net, int code, int min_clear, int layer,
                 int thermal) {
  std::vector<gpoly*> shapes =
      poly_void_shapes(outline, net, code, min_clear, layer, thermal, nullptr);
  glist* list = poly_area_union(shapes.data(), shapes.size(), nullptr);
  for (gpoly* v : shapes) poly_free(v);
  return list;
}

const poly_void_stats& poly_void_last_stats() { return last_stats; }
