// The integer ring arithmetic shared by the polygon merge and subtract
// (polymerge.cpp) and the one-pass area operations (polyarea.cpp): points
// and outlines in 64-bit coordinates with 128-bit cross products, the
// outline of a polygon record, its signed area, collinear points dropped,
// the pixel a segment meets (crossings are rounded to pixels the same way
// in both) and the clockwise order of directions round a vertex.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "libs/graph/geom.h"
#include "libs/graph/trig.h"

namespace poly_ring {

using i128 = __int128;

struct Pt {
  int64_t x, y;
  bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Pt& o) const { return !(*this == o); }
  bool operator<(const Pt& o) const { return x < o.x || (x == o.x && y < o.y); }
};

using Ring = std::vector<Pt>;

inline int sign(i128 v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

inline i128 cross_v(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  return static_cast<i128>(ax) * by - static_cast<i128>(ay) * bx;
}
// (a - o) x (b - o)
inline i128 cross(const Pt& o, const Pt& a, const Pt& b) {
  return cross_v(a.x - o.x, a.y - o.y, b.x - o.x, b.y - o.y);
}

inline int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
inline i128 floor_div128(i128 a, i128 b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

// The outline's points without consecutive repeats (the closing point
// included).
inline Ring ring_of(const gpoly* p) {
  Ring r;
  if (!p) return r;
  for (const gpnt* q = p->pnts; q; q = q->next) {
    const Pt v{q->x, q->y};
    if (r.empty() || r.back() != v) r.push_back(v);
  }
  while (r.size() > 1 && r.back() == r.front()) r.pop_back();
  return r;
}

// Twice the signed area (positive counter-clockwise).
inline i128 area2(const Ring& r) {
  i128 s = 0;
  const size_t n = r.size();
  for (size_t i = 0; i < n; ++i) {
    const Pt& a = r[i];
    const Pt& b = r[(i + 1) % n];
    s += static_cast<i128>(a.x) * b.y - static_cast<i128>(b.x) * a.y;
  }
  return s;
}

// An outline without area: fewer than three points, or all on one line. (An
// outline whose signed area is 0 without that, such as a figure eight with
// equal loops, crosses itself and is left to the tracing, which gives up on
// it.)
inline bool degenerate(const Ring& r) {
  if (r.size() < 3) return true;
  for (size_t i = 1; i + 1 < r.size(); ++i)
    if (cross(r[0], r[i], r[i + 1]) != 0) return false;
  return true;
}

// Drops points that lie on the straight line between their neighbours.
inline void drop_collinear(Ring& r) {
  bool changed = true;
  while (changed && r.size() >= 3) {
    changed = false;
    Ring out;
    out.reserve(r.size());
    const size_t n = r.size();
    for (size_t i = 0; i < n; ++i) {
      const Pt& prev = out.empty() ? r[n - 1] : out.back();
      const Pt& next = r[(i + 1) % n];
      if (cross(prev, r[i], next) == 0) {
        changed = true;
        continue;
      }
      out.push_back(r[i]);
    }
    r.swap(out);
  }
}

// Whether the segment from a to b meets the pixel of h: the unit square
// centred at h with its left and bottom sides included and its right and top
// sides left out, so that every point of the plane lies in exactly one pixel
// (a segment through the corner of four pixels meets one of them).
inline bool seg_hits_pixel(const Pt& a, const Pt& b, const Pt& h) {
  // Doubled coordinates keep the square's sides on integers.
  const int64_t px = 2 * a.x, py = 2 * a.y, dx = 2 * (b.x - a.x), dy = 2 * (b.y - a.y);
  const int64_t lo[2] = {2 * h.x - 1, 2 * h.y - 1}, hi[2] = {2 * h.x + 1, 2 * h.y + 1};
  const int64_t p0[2] = {px, py}, d[2] = {dx, dy};
  // The parameter interval [t0, t1] (fractions n / q, q > 0) within the
  // closed square, clipped to the segment's [0, 1].
  i128 t0n = 0, t0q = 1, t1n = 1, t1q = 1;
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0) {
      if (p0[k] < lo[k] || p0[k] > hi[k]) return false;
      continue;
    }
    i128 an = lo[k] - p0[k], bn = hi[k] - p0[k], q = d[k];
    if (q < 0) {
      an = -an;
      bn = -bn;
      q = -q;
      std::swap(an, bn);
    }
    // Now the interval is [an / q, bn / q].
    if (an * t0q > t0n * q) {
      t0n = an;
      t0q = q;
    }
    if (bn * t1q < t1n * q) {
      t1n = bn;
      t1q = q;
    }
  }
  if (t0n * t1q > t1n * t0q) return false;  // misses the closed square
  if (t0n * t1q < t1n * t0q) {
    // A stretch of positive length: left out only when it runs along the
    // right or the top side.
    if (dx == 0 && px == hi[0]) return false;
    if (dy == 0 && py == hi[1]) return false;
    return true;
  }
  // A single point: inside unless on the right or the top side.
  const i128 qx = static_cast<i128>(px) * t0q + t0n * dx;
  const i128 qy = static_cast<i128>(py) * t0q + t0n * dy;
  return qx < static_cast<i128>(hi[0]) * t0q && qy < static_cast<i128>(hi[1]) * t0q;
}

// Order of directions clockwise from r: the group of d, then within a group
// by the cross product.
inline int cw_group(const Pt& r, const Pt& d) {
  const i128 c = cross_v(r.x, r.y, d.x, d.y);
  if (c < 0) return 0;
  if (c > 0) return 2;
  const i128 dot = static_cast<i128>(r.x) * d.x + static_cast<i128>(r.y) * d.y;
  return dot < 0 ? 1 : 3;
}
inline bool cw_before(const Pt& r, const Pt& a, const Pt& b) {
  const int ga = cw_group(r, a), gb = cw_group(r, b);
  if (ga != gb) return ga < gb;
  return cross_v(a.x, a.y, b.x, b.y) < 0;
}

// How two edges a1-a2 and b1-b2 meet: not at all (their boxes apart, or
// their lines crossing outside one of them), parallel (collinear when their
// lines are one), or crossing, with the crossing rounded to the nearest
// board point in *at.
enum class EdgeMeet { apart, parallel, collinear, cross };
inline EdgeMeet edges_meet(const Pt& a1, const Pt& a2, const Pt& b1, const Pt& b2, Pt* at) {
  if (std::max(b1.x, b2.x) < std::min(a1.x, a2.x) || std::min(b1.x, b2.x) > std::max(a1.x, a2.x) ||
      std::max(b1.y, b2.y) < std::min(a1.y, a2.y) || std::min(b1.y, b2.y) > std::max(a1.y, a2.y))
    return EdgeMeet::apart;
  const int64_t dax = a2.x - a1.x, day = a2.y - a1.y;
  const int64_t dbx = b2.x - b1.x, dby = b2.y - b1.y;
  const int64_t wx = b1.x - a1.x, wy = b1.y - a1.y;
  i128 d = cross_v(dax, day, dbx, dby);
  if (d == 0) return cross_v(dax, day, wx, wy) == 0 ? EdgeMeet::collinear : EdgeMeet::parallel;
  i128 tn = cross_v(wx, wy, dbx, dby);
  i128 un = cross_v(wx, wy, dax, day);
  if (d < 0) {
    d = -d;
    tn = -tn;
    un = -un;
  }
  if (tn < 0 || tn > d || un < 0 || un > d) return EdgeMeet::apart;
  at->x = static_cast<int64_t>(div_near128(static_cast<i128>(a1.x) * d + tn * dax, d));
  at->y = static_cast<int64_t>(div_near128(static_cast<i128>(a1.y) * d + tn * day, d));
  return EdgeMeet::cross;
}

}  // namespace poly_ring
