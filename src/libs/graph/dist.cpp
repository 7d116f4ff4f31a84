/*
 * Measures squared distances between points, segments, arcs, boxes and polygons on integer
 * coordinates, widening before subtracting and multiplying. For two segments or arcs, a compute
 * function looks for a crossing first, which gives 0, and otherwise compares a few candidate point
 * pairs. Thin pair entries around these store the outcome in one shared record that
 * dist_last_result exposes. Polygon and box routines cut outlines into segments, feed them to
 * those entries and keep the least value, often skipping edges by a box bound. Each measured edge
 * rewrites the record, so after such a scan it holds the edge measured last, which need not be the
 * nearest.
 */
#include "libs/graph/dist.h"

#include "libs/graph/edgeidx.h"
#include "libs/graph/isect.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"

namespace {

using i128 = __int128;

// Written by seg_seg_pair, seg_arc_pair and arc_arc_pair alone; the point routines and the pure
// box arithmetic leave it as it was.
dist_pair g_last = {0, 0, 0, 0, 0, 0};

// Both bounds exclude -2^31 on purpose: with differences of at most 2^31 - 1 the sum stays below
// 2^63, while two differences of -2^31 would give exactly 2^63 and overflow.
int64_t sq2(int64_t dx, int64_t dy) {
  if (dx > -2147483648LL && dx < 2147483648LL && dy > -2147483648LL && dy < 2147483648LL)
    return dx * dx + dy * dy;
  // Differences of 32-bit coordinates reach 2^32 - 1, whose square does not fit 64 bits. For
  // example dx = 4000000000, dy = 0 gives 1.6e19, above INT64_MAX (about 9.22e18), and is cut to
  // INT64_MAX, so comparisons still order it as very far.
  i128 s = static_cast<i128>(dx) * dx + static_cast<i128>(dy) * dy;
  return s > INT64_MAX ? INT64_MAX : static_cast<int64_t>(s);
}

int64_t sq1(int64_t v) { return sq2(v, 0); }

int64_t pair_d2(const dist_pair& p) {
  return sq2(static_cast<int64_t>(p.ax) - p.bx, static_cast<int64_t>(p.ay) - p.by);
}

// The distance is taken from the stored integer points, so d2 agrees with the pair even where a
// nearest point was rounded. Count 1 marks an ordinary pair, not two crossings.
dist_pair make_pair(int32_t ax, int32_t ay, int32_t bx, int32_t by) {
  dist_pair p{ax, ay, bx, by, 0, 1};
  p.d2 = pair_d2(p);
  return p;
}

// The tag is set here because the segment is a raw local; seg_set takes the ends, and the code
// below then relies on the derived kind, dx, dy, ymin and ymax.
void make_seg(gseg* s, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  s->tag = GSEG_TAG;
  seg_set(s, x1, y1, x2, y2);
}

// A null output skips that side, so callers build just the sides they measure. The order is
// bottom, top, left, right, which matters because callers pass array elements in other orders.
void box_edges(const gbox* b, gseg* bottom, gseg* top, gseg* left, gseg* right) {
  if (bottom) make_seg(bottom, b->x1, b->y1, b->x2, b->y1);
  if (top) make_seg(top, b->x1, b->y2, b->x2, b->y2);
  if (left) make_seg(left, b->x1, b->y1, b->x1, b->y2);
  if (right) make_seg(right, b->x2, b->y1, b->x2, b->y2);
}

// a's point (x, y) and its nearest point on b.
dist_pair from_a(int32_t x, int32_t y, const gseg* b) {
  int32_t bx = x, by = y;
  seg_nearest_pnt(&bx, &by, b);
  return make_pair(x, y, bx, by);
}

// b's point (x, y) and its nearest point on a.
dist_pair from_b(const gseg* a, int32_t x, int32_t y) {
  int32_t ax = x, ay = y;
  seg_nearest_pnt(&ax, &ay, a);
  return make_pair(ax, ay, x, y);
}

// How far v lies outside lo..hi (0 within).
int64_t gap(int64_t v, int64_t lo, int64_t hi) { return v < lo ? lo - v : v > hi ? v - hi : 0; }

// The comparison is strict, so on a tie the candidate offered first stays; changing the order of
// the calls changes which points are reported.
void take_if_nearer(dist_pair* best, const dist_pair& cand) {
  if (cand.d2 < best->d2) *best = cand;
}

// Expects parallel segments whose ends are ordered (x1 <= x2, and y1 <= y2 for vertical ones), so
// that both run the same way. The result is a facing pair of ends when they lie one after the
// other, else a pair taken where they overlap.
dist_pair seg_seg_parallel(const gseg* a, const gseg* b) {
  if (a->kind == GSEG_HOR && b->kind == GSEG_HOR) {
    if (a->x1 >= b->x2) return make_pair(a->x1, a->y1, b->x2, b->y2);
    if (a->x2 <= b->x1) return make_pair(a->x2, a->y2, b->x1, b->y1);
    // They overlap in x, so the larger left end lies on both. With a from 0 to 10 at y = 0 and b
    // from 4 to 20 at y = 3, x is 4 and the pair (4, 0), (4, 3) gives d2 = 9.
    int32_t x = a->x1 > b->x1 ? a->x1 : b->x1;
    dist_pair p{x, a->y1, x, b->y1, 0, 1};
    p.d2 = sq1(static_cast<int64_t>(a->y1) - b->y1);
    return p;
  }
  if (a->kind == GSEG_VER && b->kind == GSEG_VER) {
    if (a->y1 >= b->y2) return make_pair(a->x1, a->y1, b->x2, b->y2);
    if (a->y2 <= b->y1) return make_pair(a->x2, a->y2, b->x1, b->y1);
    int32_t y = a->y1 > b->y1 ? a->y1 : b->y1;
    dist_pair p{a->x1, y, b->x1, y, 0, 1};
    p.d2 = sq1(static_cast<int64_t>(a->x1) - b->x1);
    return p;
  }
  // Sloped: from the foot of a's first end on b's line. Whether a end lies
  // before or beyond b is decided on the exact projection: the rounded foot
  // can land on b's first end's x while the end lies before b.
  int32_t fx, fy;
  seg_line_foot(a->x1, a->y1, b, &fx, &fy);
  if (fx >= b->x1 && fx <= b->x2 && fy >= b->ymin && fy <= b->ymax)
    return make_pair(a->x1, a->y1, fx, fy);
  // Zero at b's first end and len2 at its second. For b from (0, 0) to (30, 40), len2 is 2500; a
  // first end of a at (60, 80) gives 1800 + 3200 = 5000, so a starts beyond b and is measured to
  // b's second end.
  auto along_b = [b](int32_t x, int32_t y) {  // (p - b1) . (b2 - b1)
    return static_cast<i128>(static_cast<int64_t>(x) - b->x1) * b->dx +
           static_cast<i128>(static_cast<int64_t>(y) - b->y1) * b->dy;
  };
  i128 len2 = static_cast<i128>(b->dx) * b->dx + static_cast<i128>(b->dy) * b->dy;
  i128 t1 = along_b(a->x1, a->y1);
  if (t1 > len2) return make_pair(a->x1, a->y1, b->x2, b->y2);                   // a beyond b
  if (along_b(a->x2, a->y2) <= 0) return make_pair(a->x2, a->y2, b->x1, b->y1);  // a before b
  // Overlapping along the lines: a's first end projects onto b, or else b's
  // first end projects onto a (the foot of a's first end would lie off b).
  if (t1 >= 0) return from_a(a->x1, a->y1, b);
  // Here a starts before b's first end and finishes after it, so that end has its foot within a.
  return from_b(a, b->x1, b->y1);
}

// The four end points measured to the other segment; the first strictly
// nearest wins.
dist_pair seg_seg_ends(const gseg* a, const gseg* b) {
  dist_pair best = from_a(a->x1, a->y1, b);
  take_if_nearer(&best, from_a(a->x2, a->y2, b));
  take_if_nearer(&best, from_b(a, b->x1, b->y1));
  take_if_nearer(&best, from_b(a, b->x2, b->y2));
  return best;
}

// Works from the crossing of the two infinite lines: none means parallel or out of range, a
// crossing on both segments means distance 0, and otherwise the kinds and positions of the
// segments pick the end to measure from.
dist_pair seg_seg_compute(const gseg* a, const gseg* b) {
  int32_t cx, cy;
  if (!seg_intersect(a, b, &cx, &cy, 0)) {
    // The cross product is compared in 128 bits because the products of two coordinate differences
    // can pass 64 bits.
    bool parallel = (a->kind == GSEG_HOR && b->kind == GSEG_HOR) ||
                    (a->kind == GSEG_VER && b->kind == GSEG_VER) ||
                    static_cast<i128>(a->dx) * b->dy == static_cast<i128>(a->dy) * b->dx;
    if (parallel) return seg_seg_parallel(a, b);
    // Lines crossing beyond the 32-bit range: the segments cannot meet, so
    // the distance is taken at an end point.
    return seg_seg_ends(a, b);
  }
  // seg_intersect is asked about the lines, so the crossing may lie off either segment. Since the
  // point is on both lines, a range test against each segment's box decides whether it is on the
  // segments.
  if (cx >= a->x1 && cx <= a->x2 && cy >= a->ymin && cy <= a->ymax && cx >= b->x1 && cx <= b->x2 &&
      cy >= b->ymin && cy <= b->ymax)
    return dist_pair{cx, cy, cx, cy, 0, 1};
  if (a->kind == GSEG_HOR && b->kind == GSEG_VER) {
    // The crossing's x is b's x; clamping it to a gives a's point nearest to b's line. With a from
    // 0 to 10 at y = 0 and b at x = 15 from y = 5 to 20, x becomes 10 and the nearest point of b
    // is (15, 5), so d2 = 25 + 25 = 50.
    int32_t x = cx < a->x1 ? a->x1 : cx > a->x2 ? a->x2 : cx;
    return from_a(x, a->y1, b);
  }
  if (a->kind == GSEG_VER && b->kind == GSEG_HOR) {
    int32_t x = cx < b->x1 ? b->x1 : cx > b->x2 ? b->x2 : cx;
    return from_b(a, x, b->y1);
  }
  // When the other segment lies wholly past one end of an axis-parallel segment, that end is the
  // nearest point for all of it, so one projection is enough. The next three blocks apply the same
  // argument to b and to vertical segments.
  if (a->kind == GSEG_HOR) {
    if (b->x2 <= a->x1) return from_a(a->x1, a->y1, b);
    if (b->x1 >= a->x2) return from_a(a->x2, a->y2, b);
  }
  if (b->kind == GSEG_HOR) {
    if (a->x2 <= b->x1) return from_b(a, b->x1, b->y1);
    if (a->x1 >= b->x2) return from_b(a, b->x2, b->y2);
  }
  if (a->kind == GSEG_VER) {
    if (a->y1 >= b->ymax) return from_a(a->x1, a->y1, b);
    if (a->y2 <= b->ymin) return from_a(a->x2, a->y2, b);
  }
  if (b->kind == GSEG_VER) {
    if (b->y1 >= a->ymax) return from_b(a, b->x1, b->y1);
    if (b->y2 <= a->ymin) return from_b(a, b->x2, b->y2);
  }
  // Segments that do not cross have a nearest pair that includes at least one end point, so four
  // projections cover what the shortcuts above did not settle.
  return seg_seg_ends(a, b);
}

// Squared gap between the boxes of two segments (0 when they overlap): no
// pair of points of the two can be nearer.
int64_t seg_box_gap2(const gseg* a, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  // The coordinates of the box come in as 64-bit values, so these differences cannot wrap even for
  // boxes at opposite ends of the 32-bit range.
  int64_t dx = a->x2 < x1 ? x1 - a->x2 : a->x1 > x2 ? a->x1 - x2 : 0;
  int64_t dy = a->ymax < y1 ? y1 - a->ymax : a->ymin > y2 ? a->ymin - y2 : 0;
  return sq2(dx, dy);
}

// Edge i of an edge index as a segment.
void edge_of(const gedge_index* ix, uint32_t i, gseg* e) {
  // The edge after the last point returns to point 0, which closes the polygon.
  const uint32_t j = i + 1 == ix->xs.size() ? 0 : i + 1;
  make_seg(e, ix->xs[i], ix->ys[i], ix->xs[j], ix->ys[j]);
}

// The edge's ends come in polygon order, so they are sorted into a box here before the gap is
// taken.
int64_t edge_gap2(const gseg* a, const gpnt* p, const gpnt* q) {
  return seg_box_gap2(a, p->x < q->x ? p->x : q->x, p->y < q->y ? p->y : q->y,
                      p->x < q->x ? q->x : p->x, p->y < q->y ? q->y : p->y);
}

// The nearer end of the arc by angle from the direction a.
void arc_nearer_end(const garc* arc, int32_t a, int32_t* x, int32_t* y) {
  // Angular separations folded to 0..11520 (around the circle either way).
  auto sep = [](int32_t d) {
    // The remainder can be negative, hence the added turn. With a = 100 and start = 23000, d is
    // 22900, more than half a turn, and folds to 23040 - 22900 = 140. Without folding, an end just
    // across angle 0 would look far away.
    d %= ANGLE_FULL;
    if (d < 0) d += ANGLE_FULL;
    return d > ANGLE_180 ? ANGLE_FULL - d : d;
  };
  int32_t ds = sep(arc->start - a), de = sep(arc->end - a);
  // On equal separations the start wins.
  pnt_on_circle(arc->cx, arc->cy, arc->r, ds > de ? arc->end : arc->start, x, y);
}

// Tries the centre's nearest point on the segment first, then crossings, then the ends of both
// objects. The segment is the first object of the pair, which hand_out's callers depend on.
dist_pair seg_arc_compute(const gseg* s, const garc* arc) {
  int32_t fx = arc->cx, fy = arc->cy;
  seg_nearest_pnt(&fx, &fy, s);
  int32_t a;
  if (arc_pnt_angle_in_span(fx, fy, arc, nullptr, &a)) {
    int64_t d = pnt_dist64(fx, fy, arc->cx, arc->cy);
    // Outside the circle and within the arc's span, the shortest link runs along the radius
    // through this point. A point inside the circle proves nothing yet, as the segment may still
    // cross the arc further along.
    if (d >= arc->r) {
      int32_t px, py;
      pnt_on_circle(arc->cx, arc->cy, arc->r, a, &px, &py);
      // d2 comes from the radial gap rather than from the rounded point on the circle: d = 130 and
      // r = 100 give 30 * 30 = 900. It can therefore differ slightly from the distance between the
      // two stored points.
      return dist_pair{fx, fy, px, py, sq1(d - arc->r), 1};
    }
  }
  int32_t x1, y1, x2, y2;
  int n = seg_arc_intersect(s, arc, &x1, &y1, &x2, &y2, 1);
  if (n == 1) return dist_pair{x1, y1, x1, y1, 0, 1};
  if (n == 2) return dist_pair{x1, y1, x2, y2, 0, 2};
  int32_t sx, sy, ex, ey;
  arc_end_pnts(arc, &sx, &sy, &ex, &ey);
  // With no crossing and no radial answer, the candidates are the arc's two ends against the
  // segment and the segment's two ends against the arc. Each pair keeps the segment's point first.
  dist_pair best = from_b(s, sx, sy);
  take_if_nearer(&best, from_b(s, ex, ey));
  int32_t px = s->x1, py = s->y1;
  arc_nearest_pnt(&px, &py, arc);
  take_if_nearer(&best, make_pair(s->x1, s->y1, px, py));
  px = s->x2;
  py = s->y2;
  arc_nearest_pnt(&px, &py, arc);
  take_if_nearer(&best, make_pair(s->x2, s->y2, px, py));
  return best;
}

dist_pair arc_arc_compute(const garc* a, const garc* b) {
  int32_t x1, y1, x2, y2;
  int n = arc_arc_intersect(a, b, &x1, &y1, &x2, &y2);
  if (n == 1) return dist_pair{x1, y1, x1, y1, 0, 1};
  if (n == 2) return dist_pair{x1, y1, x2, y2, 0, 2};
  // Starts at the largest value so that the end points tried below can replace it; they are tried
  // on each path that gets that far.
  dist_pair best{0, 0, 0, 0, INT64_MAX, 1};
  int64_t d = pnt_dist64(a->cx, a->cy, b->cx, b->cy);
  int64_t ra = a->r, rb = b->r;
  // Points on the line of centres are tried unless d lies between the larger radius and the sum of
  // the radii. With radii 100 and 60, d = 120 skips them and leaves the ends to decide; d = 200 or
  // d = 20 tries them.
  if (!(d <= ra + rb && d >= (ra > rb ? ra : rb))) {
    int32_t ang;
    bool has_a = arc_pnt_angle_in_span(b->cx, b->cy, a, nullptr, &ang);
    int32_t pax = 0, pay = 0, pbx = 0, pby = 0;
    if (has_a) pnt_on_circle(a->cx, a->cy, a->r, ang, &pax, &pay);
    bool has_b = arc_pnt_angle_in_span(a->cx, a->cy, b, nullptr, &ang);
    if (has_b) pnt_on_circle(b->cx, b->cy, b->r, ang, &pbx, &pby);
    // Separate circles with both facing points on their arcs cannot do better than this pair.
    // Centres (0, 0) and (200, 0) with radii 100 and 60 give (100, 0) and (140, 0), d2 = 1600.
    if (has_a && has_b && d > ra + rb) return make_pair(pax, pay, pbx, pby);
    // With just one facing point available, or one circle reaching past the other's centre, each
    // point is only a candidate and is paired with the nearest point of the other arc.
    if (has_a) {
      int32_t qx = pax, qy = pay;
      arc_nearest_pnt(&qx, &qy, b);
      take_if_nearer(&best, make_pair(pax, pay, qx, qy));
    }
    if (has_b) {
      int32_t qx = pbx, qy = pby;
      arc_nearest_pnt(&qx, &qy, a);
      take_if_nearer(&best, make_pair(qx, qy, pbx, pby));
    }
  }
  int32_t e[2][2], f[2][2];
  arc_end_pnts(a, &e[0][0], &e[0][1], &e[1][0], &e[1][1]);
  arc_end_pnts(b, &f[0][0], &f[0][1], &f[1][0], &f[1][1]);
  for (auto& p : e) {
    int32_t qx = p[0], qy = p[1];
    arc_nearest_pnt(&qx, &qy, b);
    take_if_nearer(&best, make_pair(p[0], p[1], qx, qy));
  }
  // b's ends are the known points here, so the arguments are swapped to keep a's point first in
  // the pair.
  for (auto& p : f) {
    int32_t qx = p[0], qy = p[1];
    arc_nearest_pnt(&qx, &qy, a);
    take_if_nearer(&best, make_pair(qx, qy, p[0], p[1]));
  }
  return best;
}

}  // namespace

// The pointer stays the same for the whole run, but the next pair computation overwrites what it
// shows; copy the record to keep it.
const dist_pair* dist_last_result() { return &g_last; }

// The coordinates are widened before subtracting, since the difference of two 32-bit values may
// need 33 bits.
int64_t pnt_dist2(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return sq2(static_cast<int64_t>(x1) - x2, static_cast<int64_t>(y1) - y2);
}

// ---- Point to object ----

void arc_nearest_pnt(int32_t* x, int32_t* y, const garc* arc) {
  // The angle is used in both branches, so arc_pnt_angle_in_span has to deliver it even when it
  // answers false.
  int32_t a;
  if (arc_pnt_angle_in_span(*x, *y, arc, nullptr, &a))
    pnt_on_circle(arc->cx, arc->cy, arc->r, a, x, y);
  else
    arc_nearer_end(arc, a, x, y);
}

int64_t pnt_arc_dist2(int32_t x, int32_t y, const garc* arc) {
  int32_t nx = x, ny = y;
  arc_nearest_pnt(&nx, &ny, arc);
  return pnt_dist2(x, y, nx, ny);
}

int64_t pnt_seg_dist2(int32_t x, int32_t y, const gseg* seg) {
  int32_t nx = x, ny = y;
  seg_nearest_pnt(&nx, &ny, seg);
  return pnt_dist2(x, y, nx, ny);
}

// The inside test comes first because the edge scan knows only the outline and would give an inner
// point its distance to the nearest edge.
int64_t pnt_poly_dist2(int32_t x, int32_t y, const gpoly* poly) {
  const gpnt* first = poly->pnts;
  // NO_DIST is smaller than many real results (any distance above 46340 units), so a caller
  // looking for the least value must test for it separately.
  if (!first) return NO_DIST;
  if (pnt_in_poly(x, y, poly)) return 0;
  if (const gedge_index* ix = poly_edge_index(poly)) {
    // The first callback gives a lower bound for a box of edges, the second the true distance of
    // one edge. The bound must never exceed the distance of an edge in the box, or the nearest
    // edge could be passed over.
    return edge_index_nearest(
        ix,
        [&](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
          return sq2(gap(x, x1, x2), gap(y, y1, y2));
        },
        [&](uint32_t i) {
          gseg e;
          edge_of(ix, i, &e);
          return pnt_seg_dist2(x, y, &e);
        });
  }
  int64_t best = INT64_MAX;
  for (const gpnt* p = first; p; p = p->next) {
    const gpnt* q = p->next ? p->next : first;
    // The edge's box is a lower bound: skip edges that cannot be nearer.
    int64_t gx = gap(x, p->x < q->x ? p->x : q->x, p->x < q->x ? q->x : p->x);
    int64_t gy = gap(y, p->y < q->y ? p->y : q->y, p->y < q->y ? q->y : p->y);
    if (sq2(gx, gy) >= best) continue;
    gseg e;
    make_seg(&e, p->x, p->y, q->x, q->y);
    int64_t d = pnt_seg_dist2(x, y, &e);
    if (d < best) best = d;
    if (best == 0) return 0;
  }
  return best;
}

int64_t pnt_box_dist2(int32_t x, int32_t y, const gbox* b) {
  if (x >= b->x1 && x <= b->x2 && y >= b->y1 && y <= b->y2) {
    // The least of the four gaps to the sides. In a box 0..100 by 0..50 the point (10, 30) has
    // gaps 10, 90, 30 and 20, so the result is 100, not 0.
    int64_t m = static_cast<int64_t>(x) - b->x1;
    int64_t v = static_cast<int64_t>(b->x2) - x;
    if (v < m) m = v;
    v = static_cast<int64_t>(y) - b->y1;
    if (v < m) m = v;
    v = static_cast<int64_t>(b->y2) - y;
    if (v < m) m = v;
    return sq1(m);
  }
  int64_t dx = x < b->x1   ? static_cast<int64_t>(b->x1) - x
               : x > b->x2 ? static_cast<int64_t>(x) - b->x2
                           : 0;
  int64_t dy = y < b->y1   ? static_cast<int64_t>(b->y1) - y
               : y > b->y2 ? static_cast<int64_t>(y) - b->y2
                           : 0;
  return sq2(dx, dy);
}

// ---- Two objects ----

dist_pair seg_seg_pair(const gseg* a, const gseg* b) {
  g_last = seg_seg_compute(a, b);
  return g_last;
}

int64_t seg_seg_dist2(const gseg* a, const gseg* b) { return seg_seg_pair(a, b).d2; }

int64_t seg_seg_nearest(const gseg* a, const gseg* b, int32_t* x, int32_t* y) {
  // The local copy is the pair with b's point second; either output may be null.
  dist_pair p = seg_seg_pair(a, b);
  if (x) *x = p.bx;
  if (y) *y = p.by;
  return p.d2;
}

dist_pair seg_arc_pair(const gseg* seg, const garc* arc) {
  g_last = seg_arc_compute(seg, arc);
  return g_last;
}

int64_t seg_arc_dist2(const gseg* seg, const garc* arc) { return seg_arc_pair(seg, arc).d2; }

namespace {
// Orders the pair's points for the *_nearest entries: the point of the second-named object comes
// out first. Any output may be null.
int hand_out(const dist_pair& p, bool first_is_a, int32_t* x1, int32_t* y1, int32_t* x2,
             int32_t* y2) {
  int32_t fx = first_is_a ? p.ax : p.bx, fy = first_is_a ? p.ay : p.by;
  int32_t sx = first_is_a ? p.bx : p.ax, sy = first_is_a ? p.by : p.ay;
  // Two crossings belong to both objects, so there is nothing to swap and they keep the order in
  // which they were found.
  if (p.count == 2) {
    fx = p.ax;
    fy = p.ay;
    sx = p.bx;
    sy = p.by;
  }
  if (x1) *x1 = fx;
  if (y1) *y1 = fy;
  if (x2) *x2 = sx;
  if (y2) *y2 = sy;
  return p.count;
}
}  // namespace

int seg_arc_nearest(const gseg* seg, const garc* arc, int32_t* x1, int32_t* y1, int32_t* x2,
                    int32_t* y2) {
  // seg_arc_pair stores the segment as the first object, so false puts the arc's point first;
  // arc_seg_nearest makes the same call and passes true to get the segment's point first.
  return hand_out(seg_arc_pair(seg, arc), false, x1, y1, x2, y2);
}

int arc_seg_nearest(const garc* arc, const gseg* seg, int32_t* x1, int32_t* y1, int32_t* x2,
                    int32_t* y2) {
  return hand_out(seg_arc_pair(seg, arc), true, x1, y1, x2, y2);
}

dist_pair arc_arc_pair(const garc* a, const garc* b) {
  g_last = arc_arc_compute(a, b);
  return g_last;
}

int64_t arc_arc_dist2(const garc* a, const garc* b) { return arc_arc_pair(a, b).d2; }

int arc_arc_nearest(const garc* a, const garc* b, int32_t* x1, int32_t* y1, int32_t* x2,
                    int32_t* y2) {
  return hand_out(arc_arc_pair(a, b), false, x1, y1, x2, y2);
}

int64_t seg_poly_dist2(const gseg* seg, const gpoly* poly) {
  const gpnt* first = poly->pnts;
  if (!first) return NO_DIST;
  // Needed for a segment lying wholly inside the polygon: it meets no edge, and the scan alone
  // would return its gap to the outline.
  if (seg_poly_overlap(seg, poly)) return 0;
  if (const gedge_index* ix = poly_edge_index(poly)) {
    return edge_index_nearest(
        ix,
        [&](int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
          return seg_box_gap2(seg, x1, y1, x2, y2);
        },
        [&](uint32_t i) {
          gseg e;
          edge_of(ix, i, &e);
          return seg_seg_dist2(seg, &e);
        });
  }
  int64_t best = INT64_MAX;
  for (const gpnt* p = first; p; p = p->next) {
    const gpnt* q = p->next ? p->next : first;
    // The box gap never exceeds the true distance, so an edge that cannot beat the best so far is
    // skipped without the costlier segment computation.
    if (edge_gap2(seg, p, q) >= best) continue;
    gseg e;
    make_seg(&e, p->x, p->y, q->x, q->y);
    int64_t d = seg_seg_dist2(seg, &e);
    if (d < best) best = d;
    if (best == 0) return 0;
  }
  return best;
}

int64_t arc_poly_dist2(const garc* arc, const gpoly* poly) {
  const gpnt* first = poly->pnts;
  if (!first) return NO_DIST;
  int32_t xs, ys, xe, ye;
  arc_end_pnts(arc, &xs, &ys, &xe, &ye);
  // An arc wholly inside crosses no edge, so its ends are tested here. An arc with both ends
  // outside that passes through the polygon is caught by the edge scan, which gives 0 at a
  // crossing.
  if (pnt_in_poly(xs, ys, poly) || pnt_in_poly(xe, ye, poly)) return 0;
  int64_t best = INT64_MAX;
  for (const gpnt* p = first; p; p = p->next) {
    const gpnt* q = p->next ? p->next : first;
    gseg e;
    make_seg(&e, p->x, p->y, q->x, q->y);
    int64_t d = seg_arc_dist2(&e, arc);
    if (d < best) best = d;
    if (best == 0) return 0;
  }
  return best;
}

namespace {

// Whether one of q's edges meets p. Only q's edges whose boxes meet p's box
// can (a large q finds them through its edge index).
bool q_edge_meets(const gpoly* p, const gpoly* q) {
  // A polygon without a box uses the full 64-bit range, so none of q's edges is filtered out.
  const gbox* pb = p->box;
  bool meets = false;
  poly_edges_near(q, pb ? pb->x1 : INT64_MIN, pb ? pb->y1 : INT64_MIN, pb ? pb->x2 : INT64_MAX,
                  pb ? pb->y2 : INT64_MAX, [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                    // Keeps the first hit: without this guard a later edge that misses p would set
                    // the flag back to false.
                    if (meets) return 0;
                    gseg e;
                    make_seg(&e, x1, y1, x2, y2);
                    meets = seg_poly_overlap(&e, p) != 0;
                    return 0;
                  });
  return meets;
}

}  // namespace

// Measures p's edges against q, which also finds p inside q. The reverse case needs q_edge_meets:
// with q at 40..60 inside p at 0..100 both ways, the scan gives 40 * 40 = 1600, though the
// polygons overlap and the answer is 0.
int64_t poly_poly_dist2(const gpoly* p, const gpoly* q) {
  if (!p->pnts || !q->pnts) return NO_DIST;
  const gbox* qb = q->box;
  if (const gedge_index* ix = poly_edge_index(p)) {
    // The least over p's edges of their distance to q (an edge no nearer to
    // q's box than the least so far cannot lower it), then whether one of
    // q's edges meets p, which needs its box to meet p's box.
    const int64_t best = edge_index_nearest(
        ix,
        [&](int64_t x1, int64_t y1, int64_t x2, int64_t y2) -> int64_t {
          // With no box for q there is no useful bound; 0 lets no edge be ruled out before it is
          // measured.
          if (!qb) return 0;
          return sq2(x2 < qb->x1   ? qb->x1 - x2
                     : x1 > qb->x2 ? x1 - qb->x2
                                   : 0,
                     y2 < qb->y1   ? qb->y1 - y2
                     : y1 > qb->y2 ? y1 - qb->y2
                                   : 0);
        },
        [&](uint32_t i) {
          gseg e;
          edge_of(ix, i, &e);
          return seg_poly_dist2(&e, q);
        });
    if (best == 0) return 0;
    return q_edge_meets(p, q) ? 0 : best;
  }
  int64_t best = INT64_MAX;
  for (const gpnt* a = p->pnts; a; a = a->next) {
    const gpnt* b = a->next ? a->next : p->pnts;
    gseg e;
    make_seg(&e, a->x, a->y, b->x, b->y);
    // An edge whose box is no nearer to q's box than the best cannot improve it.
    if (qb && seg_box_gap2(&e, qb->x1, qb->y1, qb->x2, qb->y2) >= best) continue;
    int64_t d = seg_poly_dist2(&e, q);
    if (d < best) best = d;
    if (best == 0) return 0;
  }
  return q_edge_meets(p, q) ? 0 : best;
}

// The box counts as an outline and the polygon as an area: a box inside the polygon gives 0, while
// a polygon strictly inside the box gives its gap to the nearest side.
int64_t box_poly_dist2(const gbox* box, const gpoly* poly) {
  if (!poly->pnts) return NO_DIST;
  gseg e[4];
  box_edges(box, &e[0], &e[1], &e[2], &e[3]);
  int64_t best = INT64_MAX;
  for (auto& s : e) {
    int64_t d = seg_poly_dist2(&s, poly);
    if (d < best) best = d;
    if (best == 0) return 0;
  }
  return best;
}

int64_t box_inner_gap2(const gbox* inner, const gbox* outer) {
  int64_t m = static_cast<int64_t>(inner->x1) - outer->x1;
  int64_t v = static_cast<int64_t>(outer->x2) - inner->x2;
  if (v < m) m = v;
  v = static_cast<int64_t>(inner->y1) - outer->y1;
  if (v < m) m = v;
  v = static_cast<int64_t>(outer->y2) - inner->y2;
  if (v < m) m = v;
  return sq1(m);
}

namespace {
// Shared borders count as inside, and the gap is then 0.
bool box_inside(const gbox* in, const gbox* out) {
  return in->x1 >= out->x1 && in->x2 <= out->x2 && in->y1 >= out->y1 && in->y2 <= out->y2;
}
bool box_is_pnt(const gbox* b) { return b->x1 == b->x2 && b->y1 == b->y2; }
}  // namespace

int64_t box_box_dist2(const gbox* a, const gbox* b) {
  // Boxes shrunk to a point go to the point routines, which spares building sides of zero length.
  if (box_is_pnt(a)) {
    if (box_is_pnt(b)) return pnt_dist2(a->x1, a->y1, b->x1, b->y1);
    return pnt_box_dist2(a->x1, a->y1, b);
  }
  if (box_is_pnt(b)) return pnt_box_dist2(b->x1, b->y1, a);
  if (a->x1 <= b->x2 && a->x2 >= b->x1 && a->y1 <= b->y2 && a->y2 >= b->y1) {
    if (box_inside(a, b)) return box_inner_gap2(a, b);
    if (box_inside(b, a)) return box_inner_gap2(b, a);
    return 0;
  }
  // Disjoint boxes need just the two facing sides. Boxes apart in both directions work too, since
  // corners are ends of the sides: 0..10 squared against 13..20 by 14..20 compares x = 10 with x =
  // 13 and gives 9 + 16 = 25.
  gseg ea, eb;
  if (a->x1 > b->x2) {
    box_edges(a, nullptr, nullptr, &ea, nullptr);
    box_edges(b, nullptr, nullptr, nullptr, &eb);
  } else if (a->x2 < b->x1) {
    box_edges(a, nullptr, nullptr, nullptr, &ea);
    box_edges(b, nullptr, nullptr, &eb, nullptr);
  } else if (a->y1 > b->y2) {
    box_edges(a, &ea, nullptr, nullptr, nullptr);
    box_edges(b, nullptr, &eb, nullptr, nullptr);
  } else {
    box_edges(a, nullptr, &ea, nullptr, nullptr);
    box_edges(b, &eb, nullptr, nullptr, nullptr);
  }
  return seg_seg_dist2(&ea, &eb);
}

int64_t box_overlap_depth2(const gbox* a, const gbox* b) {
  // Width and height of the common part; negative means disjoint. For 0..10 squared and 7..20 by
  // 2..20, w is 3 and h is 8, so the result is 9. Boxes that merely touch also give 0.
  int64_t w = static_cast<int64_t>(a->x2 < b->x2 ? a->x2 : b->x2) - (a->x1 > b->x1 ? a->x1 : b->x1);
  int64_t h = static_cast<int64_t>(a->y2 < b->y2 ? a->y2 : b->y2) - (a->y1 > b->y1 ? a->y1 : b->y1);
  if (w < 0 || h < 0) return 0;
  return sq1(w < h ? w : h);
}

int64_t seg_box_dist2(const gseg* seg, const gbox* box) {
  if (box_is_pnt(box)) return pnt_seg_dist2(box->x1, box->y1, seg);
  gseg e[4];  // top, bottom, right, left
  // A segment on one side of the box is measured against that side alone,
  // which is the only edge made then.
  if (seg->x1 >= box->x2) {
    box_edges(box, nullptr, nullptr, nullptr, &e[2]);
    return seg_seg_dist2(seg, &e[2]);
  }
  if (seg->x2 <= box->x1) {
    box_edges(box, nullptr, nullptr, &e[3], nullptr);
    return seg_seg_dist2(seg, &e[3]);
  }
  if (seg->ymin >= box->y2) {
    box_edges(box, nullptr, &e[0], nullptr, nullptr);
    return seg_seg_dist2(seg, &e[0]);
  }
  if (seg->ymax <= box->y1) {
    box_edges(box, &e[1], nullptr, nullptr, nullptr);
    return seg_seg_dist2(seg, &e[1]);
  }
  // The segment's box reaches into the box, so any side may be nearest. A segment wholly inside
  // gets its gap to the nearest side, and one crossing the outline gives 0.
  box_edges(box, &e[1], &e[0], &e[3], &e[2]);
  int64_t best = INT64_MAX;
  for (auto& s : e) {
    int64_t d = seg_seg_dist2(seg, &s);
    if (d < best) best = d;
    if (best == 0) return 0;
  }
  return best;
}

int64_t arc_box_dist2(const garc* arc, const gbox* box) {
  if (box_is_pnt(box)) return pnt_arc_dist2(box->x1, box->y1, arc);
  gbox ab;
  // A local box used for its coordinates; the side pointers are cleared so that none is left
  // undefined.
  ab.tag = GBOX_TAG;
  ab.bottom = ab.top = ab.left = ab.right = nullptr;
  if (arc->box) {
    ab.x1 = arc->box->x1;
    ab.y1 = arc->box->y1;
    ab.x2 = arc->box->x2;
    ab.y2 = arc->box->y2;
  } else {
    int32_t xs, ys, xe, ye;
    arc_end_pnts(arc, &xs, &ys, &xe, &ye);
    ab.x1 = xs < xe ? xs : xe;
    ab.x2 = xs < xe ? xe : xs;
    ab.y1 = ys < ye ? ys : ye;
    ab.y2 = ys < ye ? ye : ys;
  }
  gseg e[4];  // right, left, top, bottom
  // box_edges takes bottom, top, left, right, so the indexes run backwards to match the order
  // right, left, top, bottom that the single-side returns at the end rely on.
  box_edges(box, &e[3], &e[2], &e[1], &e[0]);
  if (ab.x1 <= box->x2 && ab.x2 >= box->x1 && ab.y1 <= box->y2 && ab.y2 >= box->y1) {
    if (box_inside(&ab, box)) return box_inner_gap2(&ab, box);
    // The arc meets the outline somewhere: the least distance to an edge
    // (the corners alone miss an arc crossing an edge between them).
    int64_t best = INT64_MAX;
    for (auto& s : e) {
      int64_t d = seg_arc_dist2(&s, arc);
      if (d < best) best = d;
      if (best == 0) return 0;
    }
    return best;
  }
  // The boxes are disjoint from here on, so the side facing the arc is enough. If the first three
  // tests fail, the arc lies below the box, which leaves the bottom side.
  if (ab.x1 > box->x2) return seg_arc_dist2(&e[0], arc);
  if (ab.x2 < box->x1) return seg_arc_dist2(&e[1], arc);
  if (ab.y1 > box->y2) return seg_arc_dist2(&e[2], arc);
  return seg_arc_dist2(&e[3], arc);
}
