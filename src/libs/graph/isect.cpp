#include "libs/graph/isect.h"

#include <algorithm>
#include <vector>

#include "libs/graph/dist.h"
#include "libs/graph/edgeidx.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"

namespace {

using i128 = __int128;

constexpr int64_t I32_MAX = 2147483647;
constexpr int64_t I32_MIN = -2147483647 - 1;

bool fits32(i128 v) { return v >= I32_MIN && v <= I32_MAX; }
bool fits64(i128 v) { return v >= INT64_MIN + 1 && v <= INT64_MAX; }

int32_t clamp32(i128 v) {
  return static_cast<int32_t>(v > I32_MAX ? I32_MAX : v < I32_MIN ? I32_MIN : v);
}

// near(n / d) with the 64-bit division whenever the operands allow it.
i128 qnear(i128 n, i128 d) {
  if (fits64(n) && fits64(d)) return div_near(static_cast<int64_t>(n), static_cast<int64_t>(d));
  return div_near128(n, d);
}

// The x of the segment's line at y (not for horizontal segments) and the y at
// x (not for vertical ones), rounded, from the first (ordered) end.
i128 x_at_y(const gseg* s, int64_t y) {
  return qnear(static_cast<i128>(y - s->y1) * s->dx, s->dy) + s->x1;
}
i128 y_at_x(const gseg* s, int64_t x) {
  return qnear(static_cast<i128>(x - s->x1) * s->dy, s->dx) + s->y1;
}

bool in_box(const gseg* s, int64_t x, int64_t y) {
  return x >= s->x1 && x <= s->x2 && y >= s->ymin && y <= s->ymax;
}

bool is_end(const gseg* s, int32_t x, int32_t y) {
  return (x == s->x1 && y == s->y1) || (x == s->x2 && y == s->y2);
}

void make_seg(gseg* s, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  s->tag = GSEG_TAG;
  seg_set(s, x1, y1, x2, y2);
}

void put(int32_t* x, int32_t* y, int32_t vx, int32_t vy) {
  if (x) *x = vx;
  if (y) *y = vy;
}

}  // namespace

// ---- Lines and segments ----

int seg_intersect(const gseg* a, const gseg* b, int32_t* x, int32_t* y, int check) {
  if (check && (a->x1 > b->x2 || a->x2 < b->x1 || a->ymin > b->ymax || a->ymax < b->ymin)) return 0;
  i128 px, py;
  if (a->kind == GSEG_HOR && b->kind == GSEG_HOR) return 0;
  if (a->kind == GSEG_VER && b->kind == GSEG_VER) return 0;
  if (a->kind == GSEG_HOR) {
    py = a->y1;
    px = b->kind == GSEG_VER ? b->x1 : x_at_y(b, a->y1);
  } else if (a->kind == GSEG_VER) {
    px = a->x1;
    py = b->kind == GSEG_HOR ? b->y1 : y_at_x(b, a->x1);
  } else if (b->kind == GSEG_HOR) {
    py = b->y1;
    px = x_at_y(a, b->y1);
  } else if (b->kind == GSEG_VER) {
    px = b->x1;
    py = y_at_x(a, b->x1);
  } else {
    // Two sloped lines: Cramer's rule on dy*X - dx*Y = -c, exactly.
    i128 d = static_cast<i128>(a->dx) * b->dy - static_cast<i128>(a->dy) * b->dx;
    if (d == 0) return 0;
    px = qnear(static_cast<i128>(b->dx) * a->c - static_cast<i128>(a->dx) * b->c, d);
    py = qnear(static_cast<i128>(b->dy) * a->c - static_cast<i128>(a->dy) * b->c, d);
  }
  if (!fits32(px) || !fits32(py)) return 0;
  int32_t ix = static_cast<int32_t>(px), iy = static_cast<int32_t>(py);
  put(x, y, ix, iy);
  if (!check) return 1;
  if (!in_box(a, ix, iy) || !in_box(b, ix, iy)) return 0;
  // The end-point rule: a crossing at an end point counts only where the
  // segments really pass each other.
  if (is_end(a, ix, iy)) {
    int s1 = pnt_line_side(a->x1, a->y1, b), s2 = pnt_line_side(a->x2, a->y2, b);
    if (s1 * s2 > 0) return 0;
  }
  if (is_end(b, ix, iy)) {
    int s1 = pnt_line_side(b->x1, b->y1, a), s2 = pnt_line_side(b->x2, b->y2, a);
    if (s1 * s2 > 0) return 0;
  }
  return 1;
}

int pnt_line_side(int32_t x, int32_t y, const gseg* s) {
  int64_t adx = s->dx < 0 ? -s->dx : s->dx, ady = s->dy < 0 ? -s->dy : s->dy;
  i128 v, ref;
  if (adx <= ady) {
    if (s->dx != 0) {
      v = y;
      ref = y_at_x(s, x);
    } else {
      v = x;
      ref = s->x1;
    }
  } else if (s->dy != 0) {
    v = x;
    ref = x_at_y(s, y);
  } else {
    v = y;
    ref = s->y1;
  }
  return v == ref ? 0 : v < ref ? -1 : 1;
}

int pnt_line_side_nonpos(int32_t x, int32_t y, const gseg* seg) {
  return pnt_line_side(x, y, seg) <= 0 ? 1 : 0;
}

namespace {
int64_t floor_half(int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
}  // namespace

void seg_line_foot(int32_t x, int32_t y, const gseg* s, int32_t* fx, int32_t* fy) {
  switch (s->kind) {
    case GSEG_HOR:
      *fx = x;
      *fy = s->y1;
      return;
    case GSEG_VER:
      *fx = s->x1;
      *fy = y;
      return;
    case GSEG_D45: {
      int64_t f = floor_half(static_cast<int64_t>(x) + y + s->x1 - s->y1);
      *fx = clamp32(f);
      *fy = clamp32(static_cast<i128>(f) - s->x1 + s->y1);
      return;
    }
    case GSEG_D135: {
      int64_t f = floor_half(static_cast<int64_t>(x) - y + s->x1 + s->y1);
      *fx = clamp32(f);
      *fy = clamp32(static_cast<i128>(s->x1) + s->y1 - f);
      return;
    }
    default: {
      i128 dot = static_cast<i128>(x) * s->dx + static_cast<i128>(y) * s->dy;
      i128 len2 = static_cast<i128>(s->dx) * s->dx + static_cast<i128>(s->dy) * s->dy;
      *fx = clamp32(qnear(s->dx * dot - s->dy * s->c, len2));
      *fy = clamp32(qnear(s->dy * dot + s->dx * s->c, len2));
      return;
    }
  }
}

void seg_nearest_pnt(int32_t* x, int32_t* y, const gseg* s) {
  int32_t fx, fy;
  seg_line_foot(*x, *y, s, &fx, &fy);
  if (s->kind == GSEG_VER) {
    if (fy > s->y2) {
      fx = s->x2;
      fy = s->y2;
    } else if (fy < s->y1) {
      fx = s->x1;
      fy = s->y1;
    }
  } else if (fx > s->x2) {
    fx = s->x2;
    fy = s->y2;
  } else if (fx < s->x1) {
    fx = s->x1;
    fy = s->y1;
  } else if (s->kind != GSEG_HOR && (fy > s->ymax || fy < s->ymin)) {
    // Rounding put the foot past an end's y: take that end.
    bool past_top = fy > s->ymax;
    bool first_is_top = s->y1 == s->ymax;
    if (past_top == first_is_top) {
      fx = s->x1;
      fy = s->y1;
    } else {
      fx = s->x2;
      fy = s->y2;
    }
  }
  *x = fx;
  *y = fy;
}

int seg_clip_box(const gseg* s, const gbox* box, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2,
                 int on_segment) {
  i128 ax, ay, bx, by;
  if (s->kind == GSEG_HOR) {
    if (s->y1 < box->y1 || s->y1 > box->y2) return 0;
    ax = box->x1;
    bx = box->x2;
    ay = by = s->y1;
  } else if (s->kind == GSEG_VER) {
    if (s->x1 < box->x1 || s->x1 > box->x2) return 0;
    ay = box->y1;
    by = box->y2;
    ax = bx = s->x1;
  } else {
    // From the left edge's line, moved to the bottom or top edge's line when
    // it falls below or above the box; then the same from the right.
    auto clip = [&](int32_t edge_x, i128* px, i128* py) {
      *px = edge_x;
      *py = y_at_x(s, edge_x);
      if (*py < box->y1) {
        *py = box->y1;
        *px = x_at_y(s, box->y1);
      } else if (*py > box->y2) {
        *py = box->y2;
        *px = x_at_y(s, box->y2);
      }
      return *px >= box->x1 && *px <= box->x2;
    };
    if (!clip(box->x1, &ax, &ay)) return 0;
    if (!clip(box->x2, &bx, &by)) return 0;
  }
  int32_t p[2][2] = {{clamp32(ax), clamp32(ay)}, {clamp32(bx), clamp32(by)}};
  if (!on_segment) {
    put(x1, y1, p[0][0], p[0][1]);
    put(x2, y2, p[1][0], p[1][1]);
    return 2;
  }
  int n = 0;
  int32_t kept[2][2] = {{p[0][0], p[0][1]}, {p[1][0], p[1][1]}};
  for (auto& q : p)
    if (in_box(s, q[0], q[1])) {
      kept[n][0] = q[0];
      kept[n][1] = q[1];
      ++n;
    }
  put(x1, y1, kept[0][0], kept[0][1]);
  put(x2, y2, kept[1][0], kept[1][1]);
  return n;
}

int seg_box_overlap(const gseg* s, const gbox* box) {
  if (s->x1 > box->x2 || s->x2 < box->x1 || s->ymin > box->y2 || s->ymax < box->y1) return 0;
  if (s->kind == GSEG_HOR || s->kind == GSEG_VER) return 1;
  // Follow the line across the part of the box's x range the segment covers
  // (truncating divisions).
  int64_t xa = s->x1 > box->x1 ? s->x1 : box->x1;
  int64_t xb = s->x2 < box->x2 ? s->x2 : box->x2;
  i128 ya = static_cast<i128>(xa - s->x1) * s->dy / s->dx + s->y1;
  i128 yb = static_cast<i128>(xb - s->x1) * s->dy / s->dx + s->y1;
  i128 lo = ya < yb ? ya : yb, hi = ya < yb ? yb : ya;
  return hi >= box->y1 && lo <= box->y2 ? 1 : 0;
}

// ---- Polygons ----

namespace {

// The points of a polygon as its list or as the copy in its edge index; a
// position steps to the next point, the last one to the first.
struct list_points {
  using pos = const gpnt*;
  const gpnt* first;
  int32_t x(pos p) const { return p->x; }
  int32_t y(pos p) const { return p->y; }
  pos next(pos p) const { return p->next ? p->next : first; }
};

struct index_points {
  using pos = uint32_t;
  const gedge_index* ix;
  int32_t x(pos i) const { return ix->xs[i]; }
  int32_t y(pos i) const { return ix->ys[i]; }
  pos next(pos i) const { return i + 1 == ix->xs.size() ? 0 : i + 1; }
};

// The even-odd ray test's part for the edge from p to the next point: 0
// nothing, 1 one crossing of the ray to the left of (x, y), 2 the point lies
// on the edge. It depends on the edge and the points after it only, so the
// edges may be taken in any order and those that cannot meet the ray (outside
// the ray's line in y, or wholly right of the point) left out.
template <class Points>
int ray_edge(int32_t x, int32_t y, const Points& pts, typename Points::pos p) {
  const typename Points::pos q = pts.next(p);
  const int32_t px = pts.x(p), py = pts.y(p), qx = pts.x(q), qy = pts.y(q);
  int32_t ylo = py < qy ? py : qy, yhi = py < qy ? qy : py;
  if (y < ylo || y > yhi) return 0;
  if ((px < qx ? px : qx) > x) return 0;
  if (py == qy) {
    int32_t xlo = px < qx ? px : qx, xhi = px < qx ? qx : px;
    if (x >= xlo && x <= xhi && x != px) return 2;
    return 0;
  }
  // The crossing of the ray's line with the edge, rounded as the crossing
  // of a horizontal line with the ordered edge segment.
  gseg e;
  make_seg(&e, px, py, qx, qy);
  i128 cx = e.kind == GSEG_VER ? e.x1 : x_at_y(&e, y);
  if (cx == px && y == py) return 0;  // counted with the edge ending at p
  if (cx == x) return 2;
  if (cx > x) return 0;
  if (y == qy) {
    // Through the vertex q: count only when the outline goes on to the
    // other side of the ray's line (vertices on the line skipped).
    typename Points::pos v = q;
    do {
      v = pts.next(v);
    } while (pts.y(v) == y && v != q);
    if ((pts.y(v) > y) == (py > y)) return 0;
  }
  return 1;
}

// The even-odd ray test on a point list: 1 inside, 0 outside, 2 on the outline.
int ray_test(int32_t x, int32_t y, const gpnt* first) {
  if (!first) return 0;
  const list_points pts{first};
  int count = 0;
  for (const gpnt* p = first; p; p = p->next) {
    const int r = ray_edge(x, y, pts, p);
    if (r == 2) return 2;
    count += r;
  }
  return count & 1;
}

// The same on a polygon: through its edge index over the edges that meet
// the ray (the answer is that of the walk over every edge).
// What each narrow entry of a row of one y of the index adds to a ray from
// a point right of it: ray_edge at x beyond every coordinate, as a running
// parity along the row (gedge_index::ray_parity), made for a row on its
// first query.
void make_ray_parity(const gedge_index* ix, const gedge_index::ray_row& row, int32_t y) {
  const index_points pts{ix};
  const auto n = static_cast<uint32_t>(ix->xs.size());
  uint8_t parity = 0;
  for (uint32_t k = row.first; k < row.first + row.count; ++k) {
    const uint32_t i = ix->ray_edges[k];
    const uint32_t j = i + 1 == n ? 0 : i + 1;
    const int32_t py = ix->ys[i], qy = ix->ys[j];
    // Between its ends in y an edge left of the point always crosses the
    // ray; at an end the vertex rules decide.
    const bool through = (py < y) != (qy < y) && py != y && qy != y;
    parity ^= through ? 1 : static_cast<uint8_t>(ray_edge(INT32_MAX, y, pts, i) & 1);
    ix->ray_parity[k] = parity;
  }
}

int ray_test_poly(int32_t x, int32_t y, const gpoly* poly) {
  const gedge_index* ix = poly_edge_index(poly);
  if (!ix) return ray_test(x, y, poly->pnts);
  const index_points pts{ix};
  const auto n = static_cast<uint32_t>(ix->xs.size());
  edge_index_rays_make(ix);
  if (ix->ray_h == 1 && y >= ix->y1 && y <= ix->y2) {
    // A row of this y alone: the entries wholly left of the point add what
    // the running parity says; only those that reach the point (their least
    // x within the row's widest narrow edge of it) and the wide ones are
    // tested one by one.
    edge_index_ray_row(ix, y);
    gedge_index::ray_row& row = ix->ray_rows[static_cast<size_t>(int64_t{y} - ix->ray_y0)];
    if (!row.parity_made) {
      make_ray_parity(ix, row, y);
      row.parity_made = true;
    }
    const uint32_t start = row.first, end = row.first + row.count;
    const int32_t* mins = ix->ray_min_x.data();
    const auto k = static_cast<uint32_t>(std::upper_bound(mins + start, mins + end, x) - mins);
    uint8_t parity = k > start ? ix->ray_parity[k - 1] : 0;
    const int64_t from = int64_t{x} - row.reach;
    for (uint32_t e = k; e > start && mins[e - 1] >= from; --e) {
      const uint8_t part = ix->ray_parity[e - 1] ^ (e - 1 > start ? ix->ray_parity[e - 2] : 0);
      const int v = ray_edge(x, y, pts, ix->ray_edges[e - 1]);
      if (v == 2) return 2;
      parity ^= part ^ static_cast<uint8_t>(v);
    }
    for (uint32_t e = row.wide_first; e < row.wide_first + row.wide_count; ++e) {
      const int v = ray_edge(x, y, pts, ix->ray_wide_edges[e]);
      if (v == 2) return 2;
      parity ^= static_cast<uint8_t>(v);
    }
    return parity & 1;
  }
  int count = 0;
  bool on = false;
  edge_index_ray_each(ix, x, y, [&](uint32_t i) {
    const uint32_t j = i + 1 == n ? 0 : i + 1;
    // An edge wholly left of the point that crosses the ray's line between
    // its ends: its crossing lies within its x range, left of the point, and
    // no vertex rule applies (ray_edge answers 1).
    const int32_t py = ix->ys[i], qy = ix->ys[j];
    if ((py < y) != (qy < y) && py != y && qy != y && std::max(ix->xs[i], ix->xs[j]) < x) {
      ++count;
      return true;
    }
    const int r = ray_edge(x, y, pts, i);
    if (r == 2) {
      on = true;
      return false;
    }
    count += r;
    return true;
  });
  if (on) return 2;
  return count & 1;
}

}  // namespace

int pnt_in_poly_test(int32_t x, int32_t y, const gpoly* poly, int edge_is_inside) {
  const gbox* b = poly->box;
  if (b && (x < b->x1 || x > b->x2 || y < b->y1 || y > b->y2)) return 0;
  int r = ray_test_poly(x, y, poly);
  if (r == 2) return edge_is_inside ? 1 : -1;
  return r;
}

int pnt_in_poly(int32_t x, int32_t y, const gpoly* poly) {
  return pnt_in_poly_test(x, y, poly, 1) > 0 ? 1 : 0;
}

int pnt_in_pnt_list(int32_t x, int32_t y, const gpnt* points) {
  return ray_test(x, y, points) ? 1 : 0;
}

int pnt_in_poly_list(int32_t x, int32_t y, const gpoly* outer, const glist* list) {
  if (outer && outer->box) {
    const gbox* b = outer->box;
    if (x < b->x1 || x > b->x2 || y < b->y1 || y > b->y2) return 0;
  }
  int in = 0;
  if (const gcontour_index* cx = contour_index_of(list)) {
    std::vector<uint32_t> found;
    contour_index_find(cx, x, y, x, y, &found);
    for (uint32_t i : found) in ^= ray_test_poly(x, y, cx->items[i]) ? 1 : 0;
    return in;
  }
  for (; list; list = list->next) {
    const gpoly* c = list->item;
    if (!c) continue;
    // A point outside a contour's box lies outside the contour: the ray
    // crosses its outline an even number of times, if at all. (The plain
    // form of the tests, without indexes, tests every contour.)
    if (const gbox* b = c->box;
        b && edge_index_enabled && (x < b->x1 || x > b->x2 || y < b->y1 || y > b->y2))
      continue;
    in ^= ray_test_poly(x, y, c) ? 1 : 0;
  }
  return in;
}

int box_poly_overlap(const gbox* box, const gpoly* poly) {
  const gpnt* first = poly->pnts;
  if (!first) return 0;
  // Disjoint boxes: no point of one can touch the other.
  const gbox* pb = poly->box;
  if (pb && (pb->x1 > box->x2 || pb->x2 < box->x1 || pb->y1 > box->y2 || pb->y2 < box->y1))
    return 0;
  if (first->x >= box->x1 && first->x <= box->x2 && first->y >= box->y1 && first->y <= box->y2)
    return 1;
  if (pnt_in_poly(box->x1, box->y1, poly)) return 1;
  // box_poly_dist2 == 0, decided without measuring: a box edge overlaps the
  // polygon (an end inside, or crossing an edge), or touches an edge. Both
  // need the polygon edge's box to meet the box.
  if (pnt_in_poly(box->x2, box->y1, poly) || pnt_in_poly(box->x1, box->y2, poly) ||
      pnt_in_poly(box->x2, box->y2, poly))
    return 1;
  gseg be[4];
  make_seg(&be[0], box->x1, box->y1, box->x2, box->y1);
  make_seg(&be[1], box->x1, box->y2, box->x2, box->y2);
  make_seg(&be[2], box->x1, box->y1, box->x1, box->y2);
  make_seg(&be[3], box->x2, box->y1, box->x2, box->y2);
  int hit = 0;
  poly_edges_near(poly, box->x1, box->y1, box->x2, box->y2,
                  [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                    if (hit || std::min(x1, x2) > box->x2 || std::max(x1, x2) < box->x1 ||
                        std::min(y1, y2) > box->y2 || std::max(y1, y2) < box->y1)
                      return 0;
                    gseg e;
                    make_seg(&e, x1, y1, x2, y2);
                    for (const gseg& b : be)
                      if (seg_intersect(&b, &e, nullptr, nullptr, 1) || seg_seg_dist2(&b, &e) == 0)
                        hit = 1;
                    return 0;
                  });
  return hit;
}

int seg_poly_overlap(const gseg* seg, const gpoly* poly) {
  const gpnt* first = poly->pnts;
  if (!first) return 0;
  const gbox* b = poly->box;
  if (b && (seg->x1 > b->x2 || seg->x2 < b->x1 || seg->ymin > b->y2 || seg->ymax < b->y1)) return 0;
  if (pnt_in_poly(seg->x1, seg->y1, poly) || pnt_in_poly(seg->x2, seg->y2, poly)) return 1;
  // seg_intersect with its box check: only edges whose boxes meet the
  // segment's box can cross it.
  int hit = 0;
  poly_edges_near(poly, seg->x1, seg->ymin, seg->x2, seg->ymax,
                  [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
                    if (hit) return 0;
                    gseg e;
                    make_seg(&e, x1, y1, x2, y2);
                    hit = seg_intersect(seg, &e, nullptr, nullptr, 1) ? 1 : 0;
                    return 0;
                  });
  return hit;
}

// ---- Circles and arcs ----

int arc_pnt_angle_in_span(int32_t x, int32_t y, const garc* arc, int32_t* distance,
                          int32_t* angle) {
  int32_t a = iatan2(static_cast<int64_t>(y) - arc->cy, static_cast<int64_t>(x) - arc->cx);
  if (distance) *distance = pnt_dist(arc->cx, arc->cy, x, y);
  if (angle) *angle = a;
  return (arc->start <= a && a <= arc->end) ||
                 (arc->start <= a - ANGLE_FULL && a - ANGLE_FULL <= arc->end)
             ? 1
             : 0;
}

int arc_pnt_in_span(int32_t x, int32_t y, const garc* arc) {
  return arc_pnt_angle_in_span(x, y, arc, nullptr, nullptr);
}

namespace {

// The circle's box: the record's own box (an arc's box when an arc stands for
// its circle), or the full circle's when the record has none.
void circ_box(const gcirc* c, int64_t* x1, int64_t* y1, int64_t* x2, int64_t* y2) {
  if (c->box) {
    *x1 = c->box->x1;
    *y1 = c->box->y1;
    *x2 = c->box->x2;
    *y2 = c->box->y2;
  } else {
    *x1 = static_cast<int64_t>(c->cx) - c->r;
    *y1 = static_cast<int64_t>(c->cy) - c->r;
    *x2 = static_cast<int64_t>(c->cx) + c->r;
    *y2 = static_cast<int64_t>(c->cy) + c->r;
  }
}

}  // namespace

int circ_circ_intersect(const gcirc* c1, const gcirc* c2, int32_t* x1, int32_t* y1, int32_t* x2,
                        int32_t* y2) {
  int64_t a1, b1, a2, b2, p1, q1, p2, q2;
  circ_box(c1, &a1, &b1, &a2, &b2);
  circ_box(c2, &p1, &q1, &p2, &q2);
  if (a1 > p2 || a2 < p1 || b1 > q2 || b2 < q1) return 0;
  if (c1->cx == c2->cx && c1->cy == c2->cy) return 0;
  int64_t r1 = c1->r, r2 = c2->r;
  int64_t d = pnt_dist64(c1->cx, c1->cy, c2->cx, c2->cy);
  if (d > r1 + r2) return 0;
  if (d < (r1 > r2 ? r1 - r2 : r2 - r1)) return 0;
  // Squares of radii and distances up to 2^32 need more than 64 bits.
  i128 a = qnear(static_cast<i128>(r1) * r1 - static_cast<i128>(r2) * r2 + static_cast<i128>(d) * d,
                 2 * static_cast<i128>(d));
  i128 h2 = static_cast<i128>(r1) * r1 - a * a;
  int64_t h = (isqrt100(h2 > INT64_MAX ? INT64_MAX : static_cast<int64_t>(h2)) + 50) / 100;
  int64_t ux = static_cast<int64_t>(c2->cx) - c1->cx, uy = static_cast<int64_t>(c2->cy) - c1->cy;
  i128 ax = ux == 0 ? 0 : qnear(a * ux, d);
  i128 ay = qnear(a * uy, d);
  i128 hx = qnear(static_cast<i128>(h) * ux, d);
  i128 hy = qnear(static_cast<i128>(h) * uy, d);
  int32_t px1 = clamp32(static_cast<i128>(c1->cx) + ax - hy);
  int32_t py1 = clamp32(static_cast<i128>(c1->cy) + ay + hx);
  int32_t px2 = clamp32(static_cast<i128>(c1->cx) + ax + hy);
  int32_t py2 = clamp32(static_cast<i128>(c1->cy) + ay - hx);
  put(x1, y1, px1, py1);
  put(x2, y2, px2, py2);
  return px1 == px2 && py1 == py2 ? 1 : 2;
}

namespace {

int64_t sat_sq_sum(i128 a, i128 b) {
  i128 s = a * a + b * b;
  return s > INT64_MAX ? INT64_MAX : static_cast<int64_t>(s);
}

}  // namespace

int seg_circ_intersect(const gseg* s, const gcirc* c, int32_t* x1, int32_t* y1, int32_t* x2,
                       int32_t* y2, int on_segment) {
  int64_t bx1, by1, bx2, by2;
  circ_box(c, &bx1, &by1, &bx2, &by2);
  gbox cb;
  cb.tag = GBOX_TAG;
  cb.x1 = clamp32(bx1);
  cb.y1 = clamp32(by1);
  cb.x2 = clamp32(bx2);
  cb.y2 = clamp32(by2);
  cb.bottom = cb.top = cb.left = cb.right = nullptr;
  if (!seg_box_overlap(s, &cb)) return 0;
  int64_t r = c->r;
  i128 p[2][2];
  if (s->kind == GSEG_HOR || s->kind == GSEG_VER) {
    bool hor = s->kind == GSEG_HOR;
    int64_t off = hor ? static_cast<int64_t>(s->y1) - c->cy : static_cast<int64_t>(s->x1) - c->cx;
    if (off > r || -off > r) return 0;
    int64_t v = r * r - off * off;
    int64_t w = (isqrt100(v) + 50) / 100;
    if (hor) {
      p[0][0] = static_cast<i128>(c->cx) + w;
      p[0][1] = s->y1;
      p[1][0] = static_cast<i128>(c->cx) - w;
      p[1][1] = s->y1;
    } else {
      p[0][0] = s->x1;
      p[0][1] = static_cast<i128>(c->cy) + w;
      p[1][0] = s->x1;
      p[1][1] = static_cast<i128>(c->cy) - w;
    }
  } else {
    int32_t fx, fy;
    seg_line_foot(c->cx, c->cy, s, &fx, &fy);
    int64_t f2 = sat_sq_sum(static_cast<i128>(c->cx) - fx, static_cast<i128>(c->cy) - fy);
    if (f2 > r * r) return 0;
    int64_t h = (isqrt100(r * r - f2) + 50) / 100;
    int64_t len = (isqrt100(sat_sq_sum(s->dx, s->dy)) + 50) / 100;
    if (len == 0) return 0;
    i128 ox = qnear(static_cast<i128>(h) * s->dx, len);
    i128 oy = qnear(static_cast<i128>(h) * s->dy, len);
    p[0][0] = fx - ox;
    p[0][1] = fy - oy;
    p[1][0] = fx + ox;
    p[1][1] = fy + oy;
  }
  int32_t q[2][2] = {{clamp32(p[0][0]), clamp32(p[0][1])}, {clamp32(p[1][0]), clamp32(p[1][1])}};
  bool same = q[0][0] == q[1][0] && q[0][1] == q[1][1];
  if (!on_segment) {
    put(x1, y1, q[0][0], q[0][1]);
    put(x2, y2, q[1][0], q[1][1]);
    return same ? 1 : 2;
  }
  int n = 0;
  int32_t kept[2][2] = {{q[0][0], q[0][1]}, {q[1][0], q[1][1]}};
  for (int i = 0; i < (same ? 1 : 2); ++i)
    if (in_box(s, q[i][0], q[i][1])) {
      kept[n][0] = q[i][0];
      kept[n][1] = q[i][1];
      ++n;
    }
  put(x1, y1, kept[0][0], kept[0][1]);
  put(x2, y2, kept[1][0], kept[1][1]);
  return n;
}

namespace {

// Keeps the n crossings q that lie in the arcs' spans (in their order) and
// reports them; the outputs are written whenever there were crossings at all
// (the dropped ones leave the circle's points behind). Returns how many were
// kept.
template <class InSpan>
int keep_crossings(const int32_t (&q)[2][2], int n, InSpan in_span, int32_t* x1, int32_t* y1,
                   int32_t* x2, int32_t* y2) {
  int k = 0;
  int32_t kept[2][2] = {{q[0][0], q[0][1]}, {q[1][0], q[1][1]}};
  for (int i = 0; i < n; ++i)
    if (in_span(q[i][0], q[i][1])) {
      kept[k][0] = q[i][0];
      kept[k][1] = q[i][1];
      ++k;
    }
  if (n) {
    put(x1, y1, kept[0][0], kept[0][1]);
    put(x2, y2, kept[1][0], kept[1][1]);
  }
  return k;
}

}  // namespace

int seg_arc_intersect(const gseg* seg, const garc* arc, int32_t* x1, int32_t* y1, int32_t* x2,
                      int32_t* y2, int on_segment) {
  int32_t q[2][2];
  int n = seg_circ_intersect(seg, arc, &q[0][0], &q[0][1], &q[1][0], &q[1][1], on_segment);
  return keep_crossings(
      q, n, [&](int32_t x, int32_t y) { return arc_pnt_in_span(x, y, arc); }, x1, y1, x2, y2);
}

int arc_arc_intersect(const garc* a, const garc* b, int32_t* x1, int32_t* y1, int32_t* x2,
                      int32_t* y2) {
  int32_t q[2][2];
  int n = circ_circ_intersect(a, b, &q[0][0], &q[0][1], &q[1][0], &q[1][1]);
  return keep_crossings(
      q, n,
      [&](int32_t x, int32_t y) { return arc_pnt_in_span(x, y, a) && arc_pnt_in_span(x, y, b); },
      x1, y1, x2, y2);
}

int arc_box_overlap(const garc* arc, const gbox* box) {
  int64_t ax1, ay1, ax2, ay2;
  circ_box(arc, &ax1, &ay1, &ax2, &ay2);
  if (ax1 > box->x2 || ax2 < box->x1 || ay1 > box->y2 || ay2 < box->y1) return 0;
  if (ax1 >= box->x1 && ax2 <= box->x2 && ay1 >= box->y1 && ay2 <= box->y2) return 1;
  gseg e;
  if (ax1 <= box->x1) {
    make_seg(&e, box->x1, box->y1, box->x1, box->y2);
    if (seg_arc_intersect(&e, arc, nullptr, nullptr, nullptr, nullptr, 1)) return 1;
  }
  if (ay1 <= box->y1) {
    make_seg(&e, box->x1, box->y1, box->x2, box->y1);
    if (seg_arc_intersect(&e, arc, nullptr, nullptr, nullptr, nullptr, 1)) return 1;
  }
  if (ax2 >= box->x2) {
    make_seg(&e, box->x2, box->y1, box->x2, box->y2);
    if (seg_arc_intersect(&e, arc, nullptr, nullptr, nullptr, nullptr, 1)) return 1;
  }
  if (ay2 >= box->y2) {
    make_seg(&e, box->x1, box->y2, box->x2, box->y2);
    if (seg_arc_intersect(&e, arc, nullptr, nullptr, nullptr, nullptr, 1)) return 1;
  }
  return 0;
}

void poly_list_for_each_edge(const glist* list, poly_edge_fn fn) {
  poly_list_for_each_edge<poly_edge_fn>(list, fn);
}

int arc_poly_intersect(const garc* arc, const gpoly* poly, gpnt** list, int any_point) {
  const gpnt* first = poly->pnts;
  if (!first) return 0;
  // Angular distance from the arc's start, an angle past the end first
  // lowered by a turn.
  auto from_start = [arc](const gpnt* p) {
    int32_t a = iatan2(static_cast<int64_t>(p->y) - arc->cy, static_cast<int64_t>(p->x) - arc->cx);
    if (a > arc->end) a -= ANGLE_FULL;
    return a - arc->start;
  };
  int total = 0;
  for (const gpnt* p = first; p; p = p->next) {
    const gpnt* q = p->next ? p->next : first;
    gseg e;
    make_seg(&e, p->x, p->y, q->x, q->y);
    int32_t c[2][2];
    int n = seg_arc_intersect(&e, arc, &c[0][0], &c[0][1], &c[1][0], &c[1][1], 1);
    for (int i = 0; i < n; ++i) {
      if (!any_point && !in_box(&e, c[i][0], c[i][1])) continue;
      ++total;
      if (list) {
        gpnt* node = pnt_new(c[i][0], c[i][1]);
        list_insert_sorted(list, node, [&](const gpnt* old, const gpnt* add) {
          return from_start(old) > from_start(add) ? 1 : 0;
        });
      }
    }
  }
  return total;
}
