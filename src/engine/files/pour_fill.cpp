#include "engine/files/pour_fill.h"

#include <algorithm>
#include <numeric>
#include <vector>

#include "engine/db/drc.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "libs/graph/geom.h"
#include "libs/graph/polymerge.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"

namespace {

struct pt {
  int32_t x, y;
};
using ring = std::vector<pt>;

// ---- Outlines of the cut-outs ---------------------------------------------------------

// The radius at which polygon vertices step by the angle so that every chord
// stays at least r from the centre (the rounding of a vertex moves it by
// less than one unit, which the extra unit covers).
int32_t outer_radius(int32_t r, int32_t step) {
  const int64_t c = icos(step / 2);  // x 10000
  return static_cast<int32_t>((int64_t{r} * 10000 + c - 1) / c) + 1;
}

void push(ring* out, int32_t x, int32_t y) {
  if (!out->empty() && out->back().x == x && out->back().y == y) return;
  out->push_back({x, y});
}

int steps_for(int points_per_turn, int32_t span) {
  const int64_t n = (int64_t{points_per_turn} * span + ANGLE_FULL - 1) / ANGLE_FULL;
  return static_cast<int>(std::max<int64_t>(1, n));
}

// Vertices about (cx, cy) from angle a0 over the span (1/64 degree, negative
// clockwise) in `steps` equal steps, the last one exactly at a0 + span, at
// the radius that keeps every chord outside r.
void arc_pts(ring* out, int32_t cx, int32_t cy, int32_t r, int32_t a0, int32_t span, int steps) {
  const int32_t longest = static_cast<int32_t>((std::abs(int64_t{span}) + steps - 1) / steps);
  const int32_t rr = outer_radius(r, longest);
  for (int k = 0; k <= steps; ++k) {
    int32_t x, y;
    pnt_on_circle(cx, cy, rr, static_cast<int32_t>(a0 + int64_t{span} * k / steps), &x, &y);
    push(out, x, y);
  }
}

// The box (x1, y1)-(x2, y2) grown by r with round corners, counter-clockwise.
ring rounded_box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int n) {
  ring out;
  const int steps = steps_for(n, ANGLE_90);
  arc_pts(&out, x2, y2, r, 0, ANGLE_90, steps);
  arc_pts(&out, x1, y2, r, ANGLE_90, ANGLE_90, steps);
  arc_pts(&out, x1, y1, r, ANGLE_180, ANGLE_90, steps);
  arc_pts(&out, x2, y1, r, ANGLE_270, ANGLE_90, steps);
  if (out.size() > 1 && out.front().x == out.back().x && out.front().y == out.back().y)
    out.pop_back();
  return out;
}

// The segment grown by r with round ends. The direction comes from the
// integer arc tangent (good to about 1/64 degree), so the sides get a unit
// for every 2,000 units of length besides.
ring stadium(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int n) {
  if (x1 == x2 && y1 == y2) return rounded_box(x1, y1, x1, y1, r, n);
  const int64_t len = pnt_dist64(x1, y1, x2, y2);
  r += static_cast<int32_t>(len / 2000) + 1;
  const int32_t a = iatan2(int64_t{y2} - y1, int64_t{x2} - x1);
  const int steps = steps_for(n, ANGLE_180);
  ring out;
  arc_pts(&out, x2, y2, r, a - ANGLE_90, ANGLE_180, steps);
  arc_pts(&out, x1, y1, r, a + ANGLE_90, ANGLE_180, steps);
  return out;
}

// The part of a convex polygon on the side of the line x = v (axis 0) or
// y = v (axis 1) where the coordinate is >= v (keep_above) or <= v.
ring clip(const ring& in, int axis, int32_t v, bool keep_above) {
  ring out;
  const size_t n = in.size();
  auto coord = [axis](const pt& p) { return axis == 0 ? p.x : p.y; };
  auto inside = [&](const pt& p) { return keep_above ? coord(p) >= v : coord(p) <= v; };
  for (size_t i = 0; i < n; ++i) {
    const pt& p = in[i];
    const pt& q = in[(i + 1) % n];
    const bool pi = inside(p), qi = inside(q);
    if (pi) push(&out, p.x, p.y);
    if (pi != qi) {
      const int64_t dp = coord(p) - int64_t{v}, dq = coord(q) - int64_t{v};
      if (axis == 0) {
        const int64_t y = p.y + div_near((int64_t{q.y} - p.y) * dp, dp - dq);
        push(&out, v, static_cast<int32_t>(y));
      } else {
        const int64_t x = p.x + div_near((int64_t{q.x} - p.x) * dp, dp - dq);
        push(&out, static_cast<int32_t>(x), v);
      }
    }
  }
  if (out.size() > 1 && out.front().x == out.back().x && out.front().y == out.back().y)
    out.pop_back();
  return out;
}

int64_t area2(const ring& r) {
  int64_t a = 0;
  for (size_t i = 0, n = r.size(); i < n; ++i) {
    const pt& p = r[i];
    const pt& q = r[(i + 1) % n];
    a += int64_t{p.x} * q.y - int64_t{q.x} * p.y;
  }
  return a;
}

gpoly* poly_of(const ring& r) {
  gpnt* head = nullptr;
  gpnt* tail = nullptr;
  for (const pt& p : r) tail = pnt_insert(&head, tail, p.x, p.y);
  gpoly* poly = poly_new(head);
  pnt_free_list(&head);
  return poly;
}

ring ring_of(const gpoly* p) {
  ring r;
  for (const gpnt* q = p ? p->pnts : nullptr; q; q = q->next) push(&r, q->x, q->y);
  if (r.size() > 1 && r.front().x == r.back().x && r.front().y == r.back().y) r.pop_back();
  return r;
}

// ---- Collecting the cut-outs -------------------------------------------------------------

struct collector {
  pour_fill_params p;
  int32_t half_width = 0;  // the pour's (width + 1) / 2
  int32_t width = 0;
  int32_t bx1 = 0, by1 = 0, bx2 = 0, by2 = 0;  // the outline's box
  std::vector<ring> cutters;
  std::vector<pt> anchors;  // own-net pads and vias
  int thermals = 0;

  bool near_box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t reach) const {
    return int64_t{x2} + reach >= bx1 && int64_t{x1} - reach <= bx2 && int64_t{y2} + reach >= by1 &&
           int64_t{y1} - reach <= by2;
  }
  void add(ring r) {
    if (r.size() >= 3 && area2(r) != 0) cutters.push_back(std::move(r));
  }
};

int copper_visit(trc_handle* h, void* context) {
  collector& c = *static_cast<collector*>(context);
  if (h->rec->net == c.p.net) return TRC_GO_ON;
  const int kind = h->kind & static_cast<uint8_t>(~TRC_UNSTORED);
  if (kind == TRC_POLY) return TRC_GO_ON;  // see the header
  const int32_t limit =
      static_cast<int32_t>((int64_t{c.width} + trc_obj_width(h) + 1) / 2 +
                           std::max<int64_t>(c.p.min_clear, trc_obj_clearance(h)) + c.p.margin);
  if (kind == TRC_ARC) {
    const garc* a = static_cast<const trc_arc*>(h->rec)->arc;
    if (!a) return TRC_GO_ON;
    // Chords of the arc, each grown by the limit and the chord's sagitta.
    const int32_t span = a->end - a->start;
    const int k = std::max(2, steps_for(c.p.arc_points, span));
    const int32_t step = span / k;
    const int32_t sag =
        static_cast<int32_t>((int64_t{a->r} * (10000 - icos(step / 2)) + 9999) / 10000 + 1);
    int32_t px, py;
    pnt_on_circle(a->cx, a->cy, a->r, a->start, &px, &py);
    for (int i = 1; i <= k; ++i) {
      int32_t qx, qy;
      pnt_on_circle(a->cx, a->cy, a->r, i == k ? a->end : a->start + i * step, &qx, &qy);
      c.add(stadium(px, py, qx, qy, limit + sag + 1, c.p.arc_points));
      px = qx, py = qy;
    }
    return TRC_GO_ON;
  }
  int32_t x1, y1, x2, y2;
  if (!trc_seg_ends(h, &x1, &y1, &x2, &y2)) return TRC_GO_ON;
  c.add(stadium(x1, y1, x2, y2, limit, c.p.arc_points));
  return TRC_GO_ON;
}

int pad_kind_bit(const pad_rec* rec) {
  if (!rec->cmp) return 8;
  return pad_hole_radius(rec->code) > 0 ? 2 : 4;
}

int pad_visit(pad_handle* h, void* context) {
  collector& c = *static_cast<collector*>(context);
  const pad_rec* rec = h->pad;
  if (!pad_on_layer(rec, c.p.layer, 1)) return 0;
  // The pad as a box with round corners: exact in 90-degree steps; a pad
  // turned otherwise gets the box over its turned shape (pad_extent), which
  // holds it.
  int32_t x1, y1, x2, y2, corner = 0, clear = 0;
  if (rec->rot % ANGLE_90 == 0)
    pad_rect(h, c.p.layer, &x1, &y1, &x2, &y2, &corner, &clear);
  else
    pad_extent(h, &x1, &y1, &x2, &y2, &corner, &clear);
  const int32_t d = corner + c.half_width + std::max(clear, c.p.min_clear) + c.p.margin;
  if (!c.near_box(x1, y1, x2, y2, d)) return 0;
  const int n = c.p.arc_points;
  if (rec->net == NO_NET || rec->net != c.p.net) {
    c.add(rounded_box(x1, y1, x2, y2, d, n));
    return 0;
  }
  c.anchors.push_back({h->x, h->y});
  if (c.p.thermal != 1 && !(c.p.thermal & pad_kind_bit(rec))) return 0;
  // Thermal relief: the gap around the pad in four wedges, leaving a spoke
  // of the spoke width along each axis through the pad's centre.
  const ring grown = rounded_box(x1, y1, x2, y2, d, n);
  const int32_t s = (c.p.spoke_width + 1) / 2;
  for (int q = 0; q < 4; ++q) {
    const bool right = q == 0 || q == 3, top = q < 2;
    ring w = clip(grown, 0, right ? h->x + s : h->x - s, right);
    w = clip(w, 1, top ? h->y + s : h->y - s, top);
    c.add(std::move(w));
  }
  ++c.thermals;
  return 0;
}

void text_visit(txt_rec* t, void* context) {
  collector& c = *static_cast<collector*>(context);
  if (t->layer != c.p.layer) return;
  // The box the clearance check gives the text, made symmetric about the
  // text's reference point so that it also holds the text as drawn
  // (centred there).
  int32_t x1, y1, x2, y2;
  drc_text_box(t, &x1, &y1, &x2, &y2);
  const int64_t hx = std::max(std::llabs(int64_t{x1} - t->x), std::llabs(int64_t{x2} - t->x));
  const int64_t hy = std::max(std::llabs(int64_t{y1} - t->y), std::llabs(int64_t{y2} - t->y));
  const int64_t d = c.half_width + int64_t{c.p.min_clear} + c.p.margin;
  const int64_t ax = t->x - hx - d, bx = t->x + hx + d, ay = t->y - hy - d, by = t->y + hy + d;
  if (!c.near_box(static_cast<int32_t>(ax), static_cast<int32_t>(ay), static_cast<int32_t>(bx),
                  static_cast<int32_t>(by), 0))
    return;
  c.add({{static_cast<int32_t>(ax), static_cast<int32_t>(ay)},
         {static_cast<int32_t>(bx), static_cast<int32_t>(ay)},
         {static_cast<int32_t>(bx), static_cast<int32_t>(by)},
         {static_cast<int32_t>(ax), static_cast<int32_t>(by)}});
}

// ---- The union of the cut-outs -------------------------------------------------------------
//
// Subtracting overlapping cut-outs one by one would leave the pieces of the
// cut-outs as separate holes whose shared edges lie inside the cut area; the
// clearance check measures every edge of a fill, so those edges would count
// as copper. The cut-outs are therefore joined first (poly_merge) into
// outlines that share no area, and those are subtracted.
//
// The union is built by halves: the cut-outs are split at the median of
// their centres along the longer side of their box, each half is joined on
// its own, and the pieces of the two halves that overlap across the split
// are merged. A merge drops the holes of its union, so copper that a ring of
// cut-outs encloses is cut away with it.

struct piece {
  gpoly* poly;
  int64_t cx, cy;  // the centre of its box, for the splits
};

bool boxes_meet(const gbox* a, const gbox* b) {
  return a->x1 <= b->x2 && b->x1 <= a->x2 && a->y1 <= b->y2 && b->y1 <= a->y2;
}

int64_t merge_failures = 0;

// Merges b into the pieces of acc that overlap it (taking them out of acc)
// and appends the result to acc.
void merge_into(std::vector<gpoly*>* acc, gpoly* b) {
  gpoly* cur = b;
  for (bool again = true; again;) {
    again = false;
    for (size_t i = 0; i < acc->size(); ++i) {
      gpoly* a = (*acc)[i];
      if (!a || !boxes_meet(a->box, cur->box)) continue;
      glist* out = nullptr;
      const int64_t before = poly_trace_failures;
      const int n = poly_merge(a, cur, &out);
      merge_failures += poly_trace_failures - before;
      if (n <= 0) continue;
      // The union replaces both; an outline pinched at a point comes as
      // several outlines, which stay as they are.
      (*acc)[i] = nullptr;
      poly_free(a);
      poly_free(cur);
      cur = out->item;
      out->item = nullptr;
      for (glist* l = out->next; l; l = l->next) {
        acc->push_back(l->item);
        l->item = nullptr;
      }
      poly_list_free(&out);
      again = true;
    }
  }
  acc->push_back(cur);
}

std::vector<gpoly*> join(std::vector<piece>& items, size_t lo, size_t hi) {
  if (hi - lo == 1) return {items[lo].poly};
  int64_t x1 = INT64_MAX, y1 = INT64_MAX, x2 = INT64_MIN, y2 = INT64_MIN;
  for (size_t i = lo; i < hi; ++i) {
    x1 = std::min(x1, items[i].cx);
    x2 = std::max(x2, items[i].cx);
    y1 = std::min(y1, items[i].cy);
    y2 = std::max(y2, items[i].cy);
  }
  const bool by_x = x2 - x1 >= y2 - y1;
  const size_t mid = lo + (hi - lo) / 2;
  std::nth_element(items.begin() + static_cast<std::ptrdiff_t>(lo),
                   items.begin() + static_cast<std::ptrdiff_t>(mid),
                   items.begin() + static_cast<std::ptrdiff_t>(hi),
                   [by_x](const piece& a, const piece& b) {
                     const int64_t ka = by_x ? a.cx : a.cy, kb = by_x ? b.cx : b.cy;
                     if (ka != kb) return ka < kb;
                     const int64_t la = by_x ? a.cy : a.cx, lb = by_x ? b.cy : b.cx;
                     return la < lb;
                   });
  std::vector<gpoly*> left = join(items, lo, mid);
  std::vector<gpoly*> right = join(items, mid, hi);
  // Only pieces whose boxes reach across the split can meet: they merge,
  // the others pass through.
  int64_t left_max = INT64_MIN, right_min = INT64_MAX;
  for (gpoly* p : left) left_max = std::max<int64_t>(left_max, by_x ? p->box->x2 : p->box->y2);
  for (gpoly* p : right) right_min = std::min<int64_t>(right_min, by_x ? p->box->x1 : p->box->y1);
  std::vector<gpoly*> out, seam;
  for (gpoly* p : left) ((by_x ? p->box->x2 : p->box->y2) >= right_min ? seam : out).push_back(p);
  for (gpoly* p : right) {
    if ((by_x ? p->box->x1 : p->box->y1) <= left_max)
      merge_into(&seam, p);
    else
      out.push_back(p);
  }
  for (gpoly* p : seam)
    if (p) out.push_back(p);
  return out;
}

// The cut-outs as outlines that share no area, in a fixed order.
std::vector<gpoly*> join_all(const std::vector<ring>& cutters) {
  std::vector<gpoly*> polys;
  polys.reserve(cutters.size());
  for (const ring& r : cutters) polys.push_back(poly_of(r));
  return pour_fill_union(std::move(polys), nullptr);
}

// ---- Joining the holes to their islands -----------------------------------------------------

// The contours as rings of nodes, with a grid of their non-horizontal edges
// (an edge is a node and its successor). Contours are taken in the order of
// their leftmost vertices; a ray from a contour's leftmost vertex to the left
// meets first an edge of a contour taken before (every edge reaching further
// left belongs to one). Which side of that edge is copper tells whether the
// new contour is a hole, joined there by a bridge, or an island of its own.
class fracturer {
 public:
  explicit fracturer(const glist* contours) {
    std::vector<const gpoly*> polys;
    for (const glist* l = contours; l; l = l->next) polys.push_back(l->item);
    take(polys);
  }
  explicit fracturer(const std::vector<const gpoly*>& polys) { take(polys); }

  // Joins every hole to the island around it; with `join`, only the holes
  // it marks (by their index in the input), the others staying contours of
  // their own (an empty `join` joins none: the contours are only told
  // apart).
  void run(const std::vector<char>* join = nullptr) {
    std::vector<int> order(cs.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [this](int a, int b) {
      const node& p = nodes[static_cast<size_t>(cs[static_cast<size_t>(a)].leftmost)];
      const node& q = nodes[static_cast<size_t>(cs[static_cast<size_t>(b)].leftmost)];
      if (p.x != q.x) return p.x < q.x;
      if (p.y != q.y) return p.y < q.y;
      return a < b;
    });
    for (int id : order) {
      contour& h = cs[static_cast<size_t>(id)];
      const node v = nodes[static_cast<size_t>(h.leftmost)];
      hit e;
      const bool found = first_left(v.x, v.y, id, &e);
      const bool copper_left = found && copper_right_of(e.node);
      h.copper_inside = !copper_left;
      h.met = found ? nodes[static_cast<size_t>(e.node)].contour : -1;
      h.done = true;
      if (!copper_left) {
        h.root = id;
        islands.push_back(id);
        continue;
      }
      const int island = root_of(h.met);
      h.root = island;
      const size_t at = static_cast<size_t>(h.input);
      if (!join || (at < join->size() && (*join)[at]))
        bridge(e, id);
      else
        apart.push_back(id);
    }
  }

  // After run, by contour: whether it is an island (copper inside it), the
  // island whose hole it is (for an island, itself), the contour whose edge
  // the ray to the left from its leftmost point met first (-1: none), and
  // its index in the input; the contour of an input (-1: left out, no area).
  int index_of(int input) const {
    return input < static_cast<int>(by_input.size()) ? by_input[static_cast<size_t>(input)] : -1;
  }
  bool is_island(int c) const { return cs[static_cast<size_t>(c)].copper_inside; }
  int root(int c) const { return cs[static_cast<size_t>(c)].root; }
  int met(int c) const { return cs[static_cast<size_t>(c)].met; }
  int input_of(int c) const { return cs[static_cast<size_t>(c)].input; }
  int count() const { return static_cast<int>(cs.size()); }
  // The holes left apart by a run with `join`, in the order taken.
  const std::vector<int>& apart_list() const { return apart; }

 private:
  void take(const std::vector<const gpoly*>& polys) {
    for (size_t k = 0; k < polys.size(); ++k) {
      by_input.push_back(-1);
      const ring r = ring_of(polys[k]);
      const int64_t a = area2(r);
      if (r.size() < 3 || a == 0) continue;
      by_input.back() = static_cast<int>(cs.size());
      contour c;
      c.input = static_cast<int>(k);
      c.ccw = a > 0;
      c.first = static_cast<int>(nodes.size());
      c.leftmost = c.first;
      for (size_t i = 0; i < r.size(); ++i) {
        const int id = static_cast<int>(nodes.size());
        nodes.push_back(
            {r[i].x, r[i].y, i + 1 < r.size() ? id + 1 : c.first, static_cast<int>(cs.size())});
        const node& m = nodes[static_cast<size_t>(c.leftmost)];
        if (r[i].x < m.x || (r[i].x == m.x && r[i].y < m.y)) c.leftmost = id;
      }
      c.before_leftmost =
          c.leftmost == c.first ? static_cast<int>(nodes.size()) - 1 : c.leftmost - 1;
      cs.push_back(c);
    }
    build_grid();
  }

 public:
  // The island whose copper holds (x, y), or -1.
  int island_at(int32_t x, int32_t y) {
    hit e;
    if (!first_left(x, y, -1, &e) || !copper_right_of(e.node)) return -1;
    return root_of(nodes[static_cast<size_t>(e.node)].contour);
  }

  const std::vector<int>& island_list() const { return islands; }

  // The island as one contour.
  gpoly* island_poly(int island) const {
    const int start = cs[static_cast<size_t>(island)].leftmost;
    gpnt* head = nullptr;
    gpnt* tail = nullptr;
    int n = start;
    size_t guard = 0;
    do {
      const node& m = nodes[static_cast<size_t>(n)];
      if (!tail || tail->x != m.x || tail->y != m.y) tail = pnt_insert(&head, tail, m.x, m.y);
      n = m.next;
    } while (n != start && ++guard <= nodes.size());
    if (tail && head != tail && head->x == tail->x && head->y == tail->y) pnt_remove(&head, tail);
    gpoly* p = poly_new(head);
    pnt_free_list(&head);
    return p;
  }

 private:
  struct node {
    int32_t x, y;
    int next;
    int contour;  // the contour the node's edge came from
  };
  struct contour {
    int input = 0;  // its index in the input
    int first = 0;
    int leftmost = 0;
    int before_leftmost = 0;
    bool ccw = true;
    bool copper_inside = true;
    bool done = false;
    int root = -1;
    int met = -1;  // the contour first met to the left
  };
  struct hit {
    int node = -1;    // the edge node -> next
    int64_t num = 0;  // the crossing's x is num / den (den > 0)
    int64_t den = 1;
    int64_t slope = 0;  // the edge's x per y is slope / den
  };

  std::vector<node> nodes;
  std::vector<contour> cs;
  std::vector<int> by_input;  // the contour of each input, or -1
  std::vector<int> islands;
  std::vector<int> apart;
  int64_t ox = 0, oy = 0, cell = 64;
  int64_t cols = 1, rows = 1;
  std::vector<std::vector<int>> cells;

  int root_of(int c) const { return cs[static_cast<size_t>(c)].root; }

  int64_t col_of(int64_t x) const { return std::clamp<int64_t>((x - ox) / cell, 0, cols - 1); }
  int64_t row_of(int64_t y) const { return std::clamp<int64_t>((y - oy) / cell, 0, rows - 1); }

  void build_grid() {
    if (nodes.empty()) return;
    int64_t x1 = INT64_MAX, y1 = INT64_MAX, x2 = INT64_MIN, y2 = INT64_MIN;
    for (const node& n : nodes) {
      x1 = std::min<int64_t>(x1, n.x);
      y1 = std::min<int64_t>(y1, n.y);
      x2 = std::max<int64_t>(x2, n.x);
      y2 = std::max<int64_t>(y2, n.y);
    }
    // About four edges per cell.
    const int64_t w = x2 - x1 + 1, h = y2 - y1 + 1;
    const int64_t want = std::max<int64_t>(1, static_cast<int64_t>(nodes.size()) / 4);
    cell = 8;
    while ((w / cell + 1) * (h / cell + 1) > want) cell *= 2;
    ox = x1;
    oy = y1;
    cols = w / cell + 1;
    rows = h / cell + 1;
    cells.assign(static_cast<size_t>(cols * rows), {});
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) add_edge(i);
  }

  void add_edge(int i) {
    const node& a = nodes[static_cast<size_t>(i)];
    const node& b = nodes[static_cast<size_t>(a.next)];
    if (a.y == b.y) return;  // a horizontal edge is never met by a horizontal ray
    const int64_t c1 = col_of(std::min(a.x, b.x)), c2 = col_of(std::max(a.x, b.x));
    const int64_t r1 = row_of(std::min(a.y, b.y)), r2 = row_of(std::max(a.y, b.y));
    for (int64_t r = r1; r <= r2; ++r)
      for (int64_t c = c1; c <= c2; ++c) cells[static_cast<size_t>(r * cols + c)].push_back(i);
  }

  // The +x side of the edge is copper.
  bool copper_right_of(int i) const {
    const node& a = nodes[static_cast<size_t>(i)];
    const node& b = nodes[static_cast<size_t>(a.next)];
    const contour& c = cs[static_cast<size_t>(a.contour)];
    // Left of an edge running down is +x; the inside of a counter-clockwise
    // contour lies left of its edges.
    const bool inside_right = c.ccw ? b.y < a.y : b.y > a.y;
    return inside_right == c.copper_inside;
  }

  // The nearest edge crossing the ray from (x, y) to the left (at x itself
  // included) among the contours taken so far, other than `skip`. Edges
  // count from their lower end up to, not including, their upper end.
  bool first_left(int32_t x, int32_t y, int skip, hit* best) const {
    if (cells.empty()) return false;
    bool found = false;
    const int64_t row = row_of(y);
    if (y < oy || y > oy + rows * cell) return false;
    for (int64_t col = col_of(x); col >= 0; --col) {
      for (int i : cells[static_cast<size_t>(row * cols + col)]) {
        const node& a = nodes[static_cast<size_t>(i)];
        if (a.contour == skip || !cs[static_cast<size_t>(a.contour)].done) continue;
        const node& b = nodes[static_cast<size_t>(a.next)];
        const int32_t lo = std::min(a.y, b.y), hi = std::max(a.y, b.y);
        if (y < lo || y >= hi) continue;
        int64_t den = int64_t{b.y} - a.y;
        int64_t num = int64_t{a.x} * den + (int64_t{y} - a.y) * (int64_t{b.x} - a.x);
        int64_t slope = int64_t{b.x} - a.x;  // x per y, over |den|
        if (den < 0) den = -den, num = -num, slope = -slope;
        // The ray runs an infinitesimal step above y (which is why an edge
        // counts from its lower end up to, not including, its upper end):
        // an edge through the start point counts when it leans left, and of
        // two edges that meet the ray at one point the one leaning further
        // right is met first.
        const int64_t at = int64_t{x} * den;
        if (num > at || (num == at && slope > 0)) continue;
        if (found) {
          const int64_t l = num * best->den, r = best->num * den;
          if (l < r) continue;
          if (l == r) {
            const int64_t sl = slope * best->den, sr = best->slope * den;
            if (sl < sr || (sl == sr && i > best->node)) continue;
          }
        }
        *best = {i, num, den, slope};
        found = true;
      }
      if (found && best->num >= (ox + col * cell) * best->den) break;
    }
    return found;
  }

  // Splices hole h into the ring of the edge at the crossing: the edge's
  // start, the crossing, the hole from its leftmost vertex round to it
  // again, the crossing again, the edge's end.
  void bridge(const hit& e, int h) {
    const contour& c = cs[static_cast<size_t>(h)];
    const node v = nodes[static_cast<size_t>(c.leftmost)];
    const int32_t px = static_cast<int32_t>(div_near(e.num, e.den));
    const int a = e.node;
    const int b = nodes[static_cast<size_t>(a)].next;
    const int from = nodes[static_cast<size_t>(a)].contour;
    const int p1 = static_cast<int>(nodes.size());
    const int v2 = p1 + 1, p2 = p1 + 2;
    nodes.push_back({px, v.y, c.leftmost, from});
    nodes.push_back({v.x, v.y, p2, h});
    nodes.push_back({px, v.y, b, from});
    nodes[static_cast<size_t>(a)].next = p1;
    nodes[static_cast<size_t>(c.before_leftmost)].next = v2;
    add_edge(p2);
  }
};

}  // namespace

std::vector<gpoly*> pour_fill_union(std::vector<gpoly*> polys, int64_t* failures) {
  const int64_t before = merge_failures;
  std::vector<piece> items;
  items.reserve(polys.size());
  for (gpoly* p : polys) {
    poly_update_box(p);
    items.push_back(
        {p, (int64_t{p->box->x1} + p->box->x2) / 2, (int64_t{p->box->y1} + p->box->y2) / 2});
  }
  std::vector<gpoly*> out;
  if (!items.empty()) out = join(items, 0, items.size());
  if (failures) *failures = merge_failures - before;
  return out;
}

glist* pour_fill_fracture(const glist* contours) {
  fracturer f(contours);
  f.run();
  glist* out = nullptr;
  const std::vector<int>& islands = f.island_list();
  for (auto it = islands.rbegin(); it != islands.rend(); ++it)
    poly_list_push(&out, f.island_poly(*it));
  return out;
}

glist* pour_fill_unnest(const glist* contours, bool (*keep)(const gpoly* island, void* context),
                        void* context) {
  std::vector<const gpoly*> all;
  for (const glist* l = contours; l; l = l->next) all.push_back(l->item);
  const std::vector<char> none;
  // The hole an island lies in: to its left is the void of that hole, bounded
  // by the hole or by another island in it; -1 for an island in no hole.
  auto hole_of = [](const fracturer& f, int c) {
    std::vector<char> seen(static_cast<size_t>(f.count()), 0);
    while (c >= 0 && f.is_island(c) && !seen[static_cast<size_t>(c)]) {
      seen[static_cast<size_t>(c)] = 1;
      c = f.met(c);
    }
    return c >= 0 && !f.is_island(c) ? c : -1;
  };
  // Islands in holes that keep() refuses go, and their holes with them.
  std::vector<const gpoly*> kept;
  {
    fracturer f(all);
    f.run(&none);
    std::vector<char> drop(static_cast<size_t>(f.count()), 0);
    for (int c = 0; c < f.count(); ++c)
      if (f.is_island(c) && f.met(c) >= 0 && hole_of(f, f.met(c)) >= 0 &&
          !keep(all[static_cast<size_t>(f.input_of(c))], context))
        drop[static_cast<size_t>(c)] = 1;
    for (int c = 0; c < f.count(); ++c)
      if (!f.is_island(c) && f.root(c) >= 0 && drop[static_cast<size_t>(f.root(c))])
        drop[static_cast<size_t>(c)] = 1;
    for (size_t k = 0; k < all.size(); ++k) {
      const int c = f.index_of(static_cast<int>(k));
      if (c >= 0 && !drop[static_cast<size_t>(c)]) kept.push_back(all[k]);
    }
  }
  // The holes with an island in them are joined to their islands, and so is
  // every hole their bridges run to.
  std::vector<char> join(kept.size(), 0);
  {
    fracturer f(kept);
    f.run(&none);
    std::vector<int> queue;
    for (int c = 0; c < f.count(); ++c) {
      if (!f.is_island(c) || f.met(c) < 0) continue;
      const int h = hole_of(f, f.met(c));
      if (h >= 0) queue.push_back(h);
    }
    while (!queue.empty()) {
      const int h = queue.back();
      queue.pop_back();
      char& j = join[static_cast<size_t>(f.input_of(h))];
      if (j) continue;
      j = 1;
      const int t = f.met(h);
      if (t >= 0 && !f.is_island(t)) queue.push_back(t);
    }
  }
  fracturer f(kept);
  f.run(&join);
  glist* out = nullptr;
  const std::vector<int>& apart = f.apart_list();
  for (auto it = apart.rbegin(); it != apart.rend(); ++it) poly_list_push(&out, f.island_poly(*it));
  const std::vector<int>& islands = f.island_list();
  for (auto it = islands.rbegin(); it != islands.rend(); ++it)
    poly_list_push(&out, f.island_poly(*it));
  return out;
}

glist* pour_fill_build(const gpoly* outline, const pour_fill_params& params,
                       pour_fill_stats* stats) {
  pour_fill_stats st;
  if (stats) *stats = st;
  if (!outline || !outline->pnts) return nullptr;
  collector c;
  c.p = params;
  c.p.arc_points = std::clamp(params.arc_points, 8, 1024);
  c.p.margin = std::max(0, params.margin);
  c.width = std::max(0, trc_code_width(params.code & 0x3F));
  c.half_width = (c.width + 1) / 2;
  pnt_list_bbox(outline->pnts, &c.bx1, &c.by1, &c.bx2, &c.by2);

  // Every object whose cut-out can reach the outline: the largest reach is a
  // pad's corner radius and clearance or a trace's width and clearance, well
  // within the margin of the sweeps.
  constexpr int32_t REACH = 512;
  trc_sweep(c.bx1, c.by1, c.bx2, c.by2, 1, REACH, params.layer, TRC_ALL & ~TRC_POLY, copper_visit,
            &c);
  pad_sweep(c.bx1, c.by1, c.bx2, c.by2, 1, REACH, params.layer, pad_visit, &c);
  txt_for_each(text_visit, &c);
  st.cutters = static_cast<int>(c.cutters.size());
  st.thermals = c.thermals;

  merge_failures = 0;
  const std::vector<gpoly*> holes = join_all(c.cutters);
  glist* area = nullptr;
  poly_list_push(&area, poly_copy(outline));
  glist* cutters = nullptr;
  for (auto it = holes.rbegin(); it != holes.rend(); ++it) poly_list_push(&cutters, *it);
  const int64_t failures = poly_trace_failures;
  poly_list_subtract(cutters, &area, nullptr);
  poly_list_free(&cutters);
  st.failures = poly_trace_failures - failures + merge_failures;

  fracturer f(area);
  poly_list_free(&area);
  f.run();
  const std::vector<int>& islands = f.island_list();
  std::vector<char> keep;
  if (!islands.empty()) {
    keep.assign(static_cast<size_t>(*std::max_element(islands.begin(), islands.end())) + 1,
                params.keep_islands ? 1 : 0);
    for (const pt& a : c.anchors) {
      const int i = f.island_at(a.x, a.y);
      if (i >= 0) keep[static_cast<size_t>(i)] = 1;
    }
  }
  glist* out = nullptr;
  for (auto it = islands.rbegin(); it != islands.rend(); ++it) {
    if (!keep[static_cast<size_t>(*it)]) {
      ++st.islands_dropped;
      continue;
    }
    gpoly* p = f.island_poly(*it);
    st.points += list_count(p->pnts);
    ++st.islands;
    poly_list_push(&out, p);
  }
  if (stats) *stats = st;
  return out;
}
