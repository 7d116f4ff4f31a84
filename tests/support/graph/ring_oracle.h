// Reference geometry for checking polygon operations: outlines as plain
// point vectors, exact integer segment tests and floating-point even-odd
// sampling. Header-only, so that the fuzz targets share it without the test
// framework.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "libs/graph/geom.h"
#include "libs/graph/polymerge.h"

namespace zt::ring {

using P = std::pair<int64_t, int64_t>;
using Ring = std::vector<P>;

inline gpoly* make_poly(const Ring& r) {
  gpnt* head = nullptr;
  for (auto [x, y] : r) pnt_append(&head, static_cast<int32_t>(x), static_cast<int32_t>(y));
  gpoly* p = poly_new(head);
  pnt_free_list(&head);
  return p;
}

inline Ring ring_of(const gpoly* p) {
  Ring r;
  for (const gpnt* q = p->pnts; q; q = q->next) r.push_back({q->x, q->y});
  return r;
}

inline std::vector<Ring> rings_of(const glist* l) {
  std::vector<Ring> v;
  for (; l; l = l->next) v.push_back(ring_of(l->item));
  return v;
}

// Twice the signed area (counter-clockwise positive).
inline double area2(const Ring& r) {
  double s = 0;
  for (size_t i = 0; i < r.size(); ++i) {
    const P& a = r[i];
    const P& b = r[(i + 1) % r.size()];
    s += static_cast<double>(a.first) * b.second - static_cast<double>(b.first) * a.second;
  }
  return s;
}

// Even-odd test in floating point.
inline bool in_ring(double x, double y, const Ring& r) {
  bool in = false;
  for (size_t i = 0, j = r.size() - 1; i < r.size(); j = i++) {
    const double xi = r[i].first, yi = r[i].second, xj = r[j].first, yj = r[j].second;
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

inline bool in_rings(double x, double y, const std::vector<Ring>& rs) {
  bool in = false;
  for (const Ring& r : rs)
    if (in_ring(x, y, r)) in = !in;
  return in;
}

inline double seg_dist(double x, double y, const P& a, const P& b) {
  const double dx = b.first - a.first, dy = b.second - a.second;
  const double l2 = dx * dx + dy * dy;
  double t = l2 > 0 ? ((x - a.first) * dx + (y - a.second) * dy) / l2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(x - (a.first + t * dx), y - (a.second + t * dy));
}

// Distance from a point to the nearest edge of the outlines.
inline double near_edge(double x, double y, const std::vector<Ring>& rs) {
  double d = 1e18;
  for (const Ring& r : rs)
    for (size_t i = 0; i < r.size(); ++i)
      d = std::min(d, seg_dist(x, y, r[i], r[(i + 1) % r.size()]));
  return d;
}

// Exact orientation of c against the line a-b.
inline int orient(const P& a, const P& b, const P& c) {
  const __int128 v = static_cast<__int128>(b.first - a.first) * (c.second - a.second) -
                     static_cast<__int128>(b.second - a.second) * (c.first - a.first);
  return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

inline bool on_seg(const P& a, const P& b, const P& c) {
  return std::min(a.first, b.first) <= c.first && c.first <= std::max(a.first, b.first) &&
         std::min(a.second, b.second) <= c.second && c.second <= std::max(a.second, b.second);
}

// Whether two segments meet (touching counts), exactly.
inline bool segs_meet(const P& a, const P& b, const P& c, const P& d) {
  const int o1 = orient(a, b, c), o2 = orient(a, b, d), o3 = orient(c, d, a), o4 = orient(c, d, b);
  if (o1 != o2 && o3 != o4) return true;
  return (o1 == 0 && on_seg(a, b, c)) || (o2 == 0 && on_seg(a, b, d)) ||
         (o3 == 0 && on_seg(c, d, a)) || (o4 == 0 && on_seg(c, d, b));
}

// The same points in the same cyclic order, in either sense.
inline bool same_outline(const Ring& a, const Ring& b) {
  if (a.size() != b.size() || a.empty()) return false;
  const size_t n = a.size();
  for (size_t s = 0; s < n; ++s) {
    bool fwd = true, back = true;
    for (size_t i = 0; i < n; ++i) {
      fwd = fwd && a[(s + i) % n] == b[i];
      back = back && a[(s + n - i) % n] == b[i];
    }
    if (fwd || back) return true;
  }
  return false;
}

// The outline without repeated consecutive points or a closing point.
inline Ring clean_ring(const gpoly* p) {
  Ring r;
  for (const gpnt* q = p->pnts; q; q = q->next)
    if (r.empty() || r.back() != P{q->x, q->y}) r.push_back({q->x, q->y});
  while (r.size() > 1 && r.back() == r.front()) r.pop_back();
  return r;
}

// The list subtraction as a plain double loop: each cutter against every
// polygon of the list from its head, pieces to the front.
inline void plain_list_subtract(const glist* cutters, glist** list) {
  for (const glist* cn = cutters; cn; cn = cn->next) {
    const gpoly* c = cn->item;
    glist** link = list;
    while (*link) {
      glist* node = *link;
      gpoly* p = node->item;
      bool remove = false;
      if (!p->pnts) {
        remove = true;
      } else if (c->pnts && p->box->x1 == c->box->x1 && p->box->y1 == c->box->y1 &&
                 p->box->x2 == c->box->x2 && p->box->y2 == c->box->y2 &&
                 same_outline(clean_ring(p), clean_ring(c))) {
        remove = true;
      } else if (c->pnts && p->box->x1 <= c->box->x2 && p->box->x2 >= c->box->x1 &&
                 p->box->y1 <= c->box->y2 && p->box->y2 >= c->box->y1) {
        glist* pieces = nullptr;
        remove = poly_subtract(p, c, &pieces) > 0;
        if (pieces) {
          glist* last = pieces;
          while (last->next) last = last->next;
          last->next = *list;
          if (link == list) link = &last->next;
          *list = pieces;
        }
      }
      if (remove) {
        *link = node->next;
        poly_list_node_free(node);
      } else {
        link = &node->next;
      }
    }
  }
}

// A simple closed outline: at least three points, no point twice, no two
// edges meeting except neighbours at their shared point, some area.
inline std::string simple_problem(const Ring& r) {
  const size_t n = r.size();
  if (n < 3) return "fewer than 3 points";
  if (area2(r) == 0) return "no area";
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (r[i] == r[j]) return "a point visited twice";
  for (size_t i = 0; i < n; ++i) {
    const P &a = r[i], &b = r[(i + 1) % n];
    for (size_t j = i + 1; j < n; ++j) {
      const P &c = r[j], &d = r[(j + 1) % n];
      const bool next = j == i + 1, prev = (j + 1) % n == i;
      if (next || prev) {
        // Neighbours share one point; they may not fold back on each other.
        const P& far = next ? d : c;
        const P& mine = next ? a : b;
        const P& shared = next ? b : a;
        if (orient(mine, shared, far) == 0 &&
            (static_cast<long long>(far.first - shared.first) * (mine.first - shared.first) +
             static_cast<long long>(far.second - shared.second) * (mine.second - shared.second)) >
                0)
          return "edges folding back";
        continue;
      }
      if (segs_meet(a, b, c, d)) return "edges meeting";
    }
  }
  return "";
}

}  // namespace zt::ring
