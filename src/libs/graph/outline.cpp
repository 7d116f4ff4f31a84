#include "libs/graph/outline.h"

#include "libs/graph/dist.h"
#include "libs/graph/isect.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"

namespace {

// One coordinate of a polyline vertex: centre + r x (cos or sin) of the angle,
// with v = r x table value (scaled by 10000). Rounded to the nearest unit,
// then moved one unit further out (outward) or in (inward) when the rounding
// went towards the far side, so that outer points never fall inside the true
// edge and inner points never outside it.
int32_t place_coord(int32_t centre, int64_t r, int32_t table_value, bool outward) {
  const int64_t v = r * table_value;
  int64_t c = centre + div_near(v, 10000);
  const int64_t rem = (v < 0 ? -v : v) % 10000;
  if (rem < 5000) {
    if (outward)
      c += v >= 0 ? 1 : -1;
    else
      c += v >= 0 ? -1 : 1;
  }
  return static_cast<int32_t>(c);
}

void place_pnt(int32_t cx, int32_t cy, int64_t r, int32_t angle, bool outward, int32_t* x,
               int32_t* y) {
  *x = place_coord(cx, r, icos(angle), outward);
  *y = place_coord(cy, r, isin(angle), outward);
}

// Appends the points of a polyline array without its first and last point.
void append_inner_pnts(gpnt** list, const int32_t* pts, int32_t count) {
  for (int32_t i = 1; i + 1 < count; ++i) pnt_append(list, pts[2 * i], pts[2 * i + 1]);
}

int arc_polylines(const garc* arc, int32_t w, int32_t segments, int32_t** outer, int32_t** inner,
                  int32_t* count, bool clamp_outer);

// Appends the points of a circle, half or quarter circle of radius r around
// (cx, cy), from start over sweep, cut into `segments` steps, without its first
// and last point (the points at the half-step angles). With clamp set the
// points are kept within the circle's bounding square, which still encloses a
// full circle or a box corner. The round ends of tracks and arcs are not
// clamped: their square is not aligned with the track, and clamping pulls the
// long sides inside the true edge (to 0.92 w at 30 degrees).
void append_cap(gpnt** list, int32_t cx, int32_t cy, int32_t r, int32_t start, int32_t sweep,
                int32_t segments, bool clamp) {
  garc* cap = arc_new(cx, cy, r, start, sweep);
  int32_t* pts = nullptr;
  int32_t count = 0;
  if (arc_polylines(cap, 0, segments, &pts, nullptr, &count, clamp)) {
    append_inner_pnts(list, pts, count);
    mem_free(pts);
  }
  arc_free(cap);
}

}  // namespace

int32_t arc_step_angle(int32_t radius) {
  if (radius == 0) return ANGLE_90;
  const int64_t k = (isqrt100(72000 / radius) + 50) / 100;
  int64_t step = ANGLE_DEGREE * k;
  if (step < 12 * ANGLE_DEGREE) step = 12 * ANGLE_DEGREE;
  if (step > ANGLE_90) step = ANGLE_90;
  return static_cast<int32_t>(step);
}

void box_clamp_pnt(int32_t* x, int32_t* y, gbox* box) {
  box_make_edges(box);
  const gseg* edges[4] = {box->bottom, box->right, box->top, box->left};
  const gseg* best = edges[0];
  int64_t best_d2 = pnt_seg_dist2(*x, *y, edges[0]);
  for (int i = 1; i < 4; ++i) {
    const int64_t d2 = pnt_seg_dist2(*x, *y, edges[i]);
    if (d2 < best_d2) {
      best_d2 = d2;
      best = edges[i];
    }
  }
  seg_nearest_pnt(x, y, best);
}

namespace {

int arc_polylines(const garc* arc, int32_t w, int32_t segments, int32_t** outer, int32_t** inner,
                  int32_t* count, bool clamp_outer) {
  if (outer) *outer = nullptr;
  if (inner) *inner = nullptr;
  *count = 0;
  const int32_t span = arc->end - arc->start;
  if (span <= 0) return 0;  // no span (a stored arc always has end > start)

  int32_t s = segments != 0 ? span / segments : arc_step_angle(arc->r);
  if (s <= 0) s = span;
  // A step beyond a quarter turn would put the half step at or past 90
  // degrees, where its cosine (the divisor below) is 0 or negative.
  if (s > ANGLE_90) s = ANGLE_90;
  const int32_t h = (s + 1) / 2;
  const int32_t c = icos(h);

  const int64_t r = arc->r;
  const int64_t ro = div_near((r + w) * 10000, c) + 4;
  const int64_t ri = (static_cast<int64_t>(w) + 1 < r) ? r - w - 2 : 0;
  const int64_t re = div_near(ri * c, 10000) - 4;

  // Count first: the start point, one point per half-step angle inside the
  // span, the end point.
  int32_t mid = 0;
  for (int64_t a = h; a < span; a += s) ++mid;
  const int32_t n = mid + 2;

  int32_t* out = outer ? static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * 2 * n)) : nullptr;
  int32_t* in = inner ? static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * 2 * n)) : nullptr;

  gbox* clamp = nullptr;
  if (out && clamp_outer) {
    const int64_t half = r + w;
    clamp = box_new(static_cast<int32_t>(arc->cx - half), static_cast<int32_t>(arc->cy - half),
                    static_cast<int32_t>(arc->cx + half), static_cast<int32_t>(arc->cy + half));
  }
  auto put_outer = [&](int32_t i, int64_t radius, int32_t angle) {
    int32_t x, y;
    place_pnt(arc->cx, arc->cy, radius, angle, true, &x, &y);
    if (clamp && (x < clamp->x1 || x > clamp->x2 || y < clamp->y1 || y > clamp->y2))
      box_clamp_pnt(&x, &y, clamp);
    out[2 * i] = x;
    out[2 * i + 1] = y;
  };
  // The inner polyline is stored from the last place backwards.
  auto put_inner = [&](int32_t i, int64_t radius, int32_t angle) {
    int32_t x, y;
    place_pnt(arc->cx, arc->cy, radius, angle, false, &x, &y);
    in[2 * (n - 1 - i)] = x;
    in[2 * (n - 1 - i) + 1] = y;
  };

  const int32_t start = arc->start;
  if (out) put_outer(0, r + w, start);
  if (in) put_inner(0, re, start);
  int32_t i = 1;
  for (int64_t a = h; a < span; a += s, ++i) {
    const int32_t angle = static_cast<int32_t>(start + a);
    if (out) put_outer(i, ro, angle);
    if (in) put_inner(i, ri, angle);
  }
  if (out) put_outer(n - 1, ro, arc->end);
  if (in) put_inner(n - 1, re, arc->end);

  if (clamp) box_free(clamp);
  if (outer) *outer = out;
  if (inner) *inner = in;
  *count = n;
  return 1;
}

}  // namespace

int arc_to_polyline(const garc* arc, int32_t w, int32_t segments, int32_t** outer, int32_t** inner,
                    int32_t* count) {
  return arc_polylines(arc, w, segments, outer, inner, count, true);
}

gpoly* circ_outline_poly(int32_t cx, int32_t cy, int32_t radius) {
  gpnt* list = nullptr;
  append_cap(&list, cx, cy, radius, 0, ANGLE_FULL, radius < 121 ? 8 : 16, true);
  gpoly* poly = poly_new(list);
  pnt_free_list(&list);
  return poly;
}

gpoly* arc_outline_poly(const garc* arc, int32_t w) {
  int32_t xs, ys, xe, ye;
  arc_end_pnts(arc, &xs, &ys, &xe, &ye);
  const int64_t two_w = 2 * static_cast<int64_t>(w);
  if (pnt_dist2(xs, ys, xe, ye) <= two_w * two_w)
    return circ_outline_poly(arc->cx, arc->cy,
                             static_cast<int32_t>(arc->r + static_cast<int64_t>(w)));

  gpnt* list = nullptr;
  // Round cap at the start point, from the inner side round the back.
  append_cap(&list, xs, ys, w, arc->start - ANGLE_180, ANGLE_180, 4, false);
  int32_t* outer = nullptr;
  int32_t* inner = nullptr;
  int32_t count = 0;
  if (arc_to_polyline(arc, w, 0, &outer, &inner, &count)) {
    for (int32_t i = 0; i < count; ++i) pnt_append(&list, outer[2 * i], outer[2 * i + 1]);
  }
  // Round cap at the end point, from the outer side round the front.
  append_cap(&list, xe, ye, w, arc->end, ANGLE_180, 4, false);
  for (int32_t i = 0; i < count; ++i) pnt_append(&list, inner[2 * i], inner[2 * i + 1]);
  mem_free(outer);
  mem_free(inner);
  gpoly* poly = poly_new(list);
  pnt_free_list(&list);
  return poly;
}

gpoly* seg_outline_poly(const gseg* seg, int32_t w) {
  const int32_t a = iatan2(seg->dy, seg->dx) - ANGLE_90;
  gpnt* list = nullptr;
  append_cap(&list, seg->x2, seg->y2, w, a, ANGLE_180, 4, false);
  append_cap(&list, seg->x1, seg->y1, w, a + ANGLE_180, ANGLE_180, 4, false);
  gpoly* poly = poly_new(list);
  pnt_free_list(&list);
  return poly;
}

gpoly* box_outline_poly(const gbox* box, int32_t r) {
  gpnt* list = nullptr;
  append_cap(&list, box->x2, box->y2, r, 0, ANGLE_90, 2, true);
  append_cap(&list, box->x1, box->y2, r, ANGLE_90, ANGLE_90, 2, true);
  append_cap(&list, box->x1, box->y1, r, ANGLE_180, ANGLE_90, 2, true);
  append_cap(&list, box->x2, box->y1, r, ANGLE_270, ANGLE_90, 2, true);
  gpoly* poly = poly_new(list);
  pnt_free_list(&list);
  return poly;
}
