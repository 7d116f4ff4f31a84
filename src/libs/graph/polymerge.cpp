#include "libs/graph/polymerge.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>
#include <unordered_map>
#include <vector>

#include "libs/graph/isect.h"
#include "libs/graph/trig.h"

int64_t poly_trace_failures = 0;
bool poly_merge_plain_search = false;

namespace {

using i128 = __int128;

struct Pt {
  int64_t x, y;
  bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Pt& o) const { return !(*this == o); }
  bool operator<(const Pt& o) const { return x < o.x || (x == o.x && y < o.y); }
};

using Ring = std::vector<Pt>;

int sign(i128 v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// (a - o) x (b - o)
i128 cross(const Pt& o, const Pt& a, const Pt& b) {
  return static_cast<i128>(a.x - o.x) * (b.y - o.y) - static_cast<i128>(a.y - o.y) * (b.x - o.x);
}
i128 cross_v(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  return static_cast<i128>(ax) * by - static_cast<i128>(ay) * bx;
}

// The outline's points without consecutive repeats (the closing point
// included).
Ring ring_of(const gpoly* p) {
  Ring r;
  if (!p) return r;
  for (const gpnt* q = p->pnts; q; q = q->next) {
    Pt v{q->x, q->y};
    if (r.empty() || r.back() != v) r.push_back(v);
  }
  while (r.size() > 1 && r.back() == r.front()) r.pop_back();
  return r;
}

// Twice the signed area (positive counter-clockwise).
i128 area2(const Ring& r) {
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
bool degenerate(const Ring& r) {
  if (r.size() < 3) return true;
  for (size_t i = 1; i + 1 < r.size(); ++i)
    if (cross(r[0], r[i], r[i + 1]) != 0) return false;
  return true;
}

struct Box {
  int64_t x1, y1, x2, y2;
};

Box ring_box(const Ring& r) {
  Box b{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
  for (const Pt& p : r) {
    b.x1 = std::min(b.x1, p.x);
    b.y1 = std::min(b.y1, p.y);
    b.x2 = std::max(b.x2, p.x);
    b.y2 = std::max(b.y2, p.y);
  }
  return b;
}

// An edge of an input outline.
struct InEdge {
  Pt a, b;
  int owner;    // 0: first polygon, 1: second
  bool active;  // near the other polygon's box: split and classified
};

// A hot point: a vertex or a rounded crossing. Edges passing through its unit
// square are routed through it.
struct Hot {
  Pt p;
  int mask;  // 1: vertex of the first polygon, 2: of the second, 4: crossing
};

// A piece of an input edge after routing, in the outline's direction.
struct Piece {
  int u, v;  // vertex ids
  int owner;
  bool active;
};

// An undirected edge of the combined outlines (u < v) with the net number of
// traversals by each polygon.
struct GEdge {
  int u, v;
  int cnt[2];  // pieces of each polygon on it
  int dir[2];  // traversals u -> v minus traversals v -> u
  bool active;
  int chain;  // the run of a kept outline's edges it stands for, or -1
};

// Whether the segment from a to b meets the pixel of h: the unit square
// centred at h with its left and bottom sides included and its right and top
// sides left out, so that every point of the plane lies in exactly one pixel
// (a segment through the corner of four pixels meets one of them).
bool seg_hits_pixel(const Pt& a, const Pt& b, const Pt& h) {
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

int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
i128 floor_div128(i128 a, i128 b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

uint64_t cell_key(int64_t cx, int64_t cy) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cy);
}

// Calls fn(key) for every cell of side `side` that the closed segment a-b
// grown by `margin` on every side (a square of that half-side swept along
// it) meets; a cell may be named more than once. A cell is the half-open
// square [cx s, (cx + 1) s) x [cy s, (cy + 1) s), so that two figures that
// share a point both name the cell of that point.
template <class F>
void for_segment_cells(const Pt& a, const Pt& b, int64_t margin, int64_t side, F fn) {
  const int64_t x1 = std::min(a.x, b.x), x2 = std::max(a.x, b.x);
  const int64_t dx = b.x - a.x, dy = b.y - a.y;
  for (int64_t cx = floor_div(x1 - margin, side), cx2 = floor_div(x2 + margin, side); cx <= cx2;
       ++cx) {
    // The segment's points whose x lies within margin of the column.
    int64_t lo, hi;
    if (dx == 0) {
      lo = std::min(a.y, b.y);
      hi = std::max(a.y, b.y);
    } else {
      const int64_t cl = std::max(x1, cx * side - margin);
      const int64_t cr = std::min(x2, (cx + 1) * side + margin);
      // y at x, as the fraction (a.y dx + (x - a.x) dy) / dx.
      const i128 q = dx > 0 ? dx : -dx;
      const int sg = dx > 0 ? 1 : -1;
      auto num = [&](int64_t x) {
        return sg * (static_cast<i128>(a.y) * dx + static_cast<i128>(x - a.x) * dy);
      };
      const i128 nl = num(cl), nr = num(cr);
      const i128 nmin = std::min(nl, nr), nmax = std::max(nl, nr);
      lo = static_cast<int64_t>(floor_div128(nmin, q));
      hi = static_cast<int64_t>(-floor_div128(-nmax, q));
    }
    for (int64_t cy = floor_div(lo - margin, side), cy2 = floor_div(hi + margin, side); cy <= cy2;
         ++cy)
      fn(cell_key(cx, cy));
  }
}

// Items filed under cell keys: a sorted list of (key, item) pairs.
class CellList {
 public:
  void add(uint64_t key, int item) { pairs_.push_back({key, item}); }
  void finish() {
    std::sort(pairs_.begin(), pairs_.end());
    pairs_.erase(std::unique(pairs_.begin(), pairs_.end()), pairs_.end());
  }
  template <class F>
  void each(uint64_t key, F fn) const {
    auto it = std::lower_bound(pairs_.begin(), pairs_.end(), std::pair<uint64_t, int>{key, INT_MIN});
    for (; it != pairs_.end() && it->first == key; ++it) fn(it->second);
  }
  size_t count(uint64_t key) const {
    auto lo = std::lower_bound(pairs_.begin(), pairs_.end(), std::pair<uint64_t, int>{key, INT_MIN});
    auto hi = std::lower_bound(lo, pairs_.end(), std::pair<uint64_t, int>{key + 1, INT_MIN});
    return static_cast<size_t>(hi - lo);
  }
  bool empty() const { return pairs_.empty(); }

 private:
  std::vector<std::pair<uint64_t, int>> pairs_;
};

// A cell side of about the typical length of the segments, so that each
// segment meets a few cells.
int64_t cell_side_for(const std::vector<std::pair<Pt, Pt>>& segs) {
  if (segs.empty()) return 1;
  i128 sum = 0;
  for (const auto& [a, b] : segs) sum += std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
  return std::max<int64_t>(2, static_cast<int64_t>(sum / static_cast<i128>(segs.size())) + 1);
}

enum class Outcome { no_contact, loops, failed };

struct Combined {
  std::vector<Ring> loops;  // region on the left: outer outlines counter-clockwise
  bool same_as_first = false;  // the result is the first polygon's own area
  bool overlap = false;        // the two polygons share some area
};

// The ray of the side test of an edge u-v: from the edge's middle, cast to
// one of its sides along x (along y for a horizontal edge), so that it leaves
// the edge at once. Coordinates doubled.
struct Ray {
  int64_t mx, my;
  bool along_x;
  int dir;  // +1 or -1: the sense along the axis
};

Ray ray_of(const Pt& u, const Pt& v, bool left) {
  Ray r{u.x + v.x, u.y + v.y, u.y != v.y, 0};
  if (r.along_x)
    r.dir = ((v.y > u.y) == left) ? -1 : 1;
  else
    r.dir = ((v.x > u.x) == left) ? 1 : -1;
  return r;
}

// Whether the segment p0-q0 crosses the ray: it has one end above the ray's
// line and the other at or below it (left and right for a ray along y), and
// meets the line strictly beyond the ray's start.
bool ray_crosses(const Ray& r, const Pt& p0, const Pt& q0) {
  if (r.along_x) {
    const int64_t py = 2 * p0.y, qy = 2 * q0.y;
    if ((py > r.my) == (qy > r.my)) return false;
    const int64_t px = 2 * p0.x, qx = 2 * q0.x;
    const i128 num =
        static_cast<i128>(px - r.mx) * (qy - py) + static_cast<i128>(r.my - py) * (qx - px);
    return sign(num) * sign(static_cast<i128>(qy - py)) == r.dir;
  }
  const int64_t px = 2 * p0.x, qx = 2 * q0.x;
  if ((px > r.mx) == (qx > r.mx)) return false;
  const int64_t py = 2 * p0.y, qy = 2 * q0.y;
  const i128 num =
      static_cast<i128>(py - r.my) * (qx - px) + static_cast<i128>(r.mx - px) * (qy - py);
  return sign(num) * sign(static_cast<i128>(qx - px)) == r.dir;
}

// Parity of the crossings of the side ray of edge e with the edges of `set`
// (e itself excluded): whether the side of e lies inside the outline they
// form. Every edge of the set is tested.
bool ray_parity(const std::vector<Pt>& V, const std::vector<GEdge>& G, int e, bool left,
                const std::vector<int>& set) {
  const Ray r = ray_of(V[G[e].u], V[G[e].v], left);
  int count = 0;
  for (int f : set)
    if (f != e && ray_crosses(r, V[G[f].u], V[G[f].v])) ++count;
  return (count & 1) != 0;
}

// A point an infinitely small step away from a point (X, Y) of doubled
// coordinates: (X + ax d + bx e, Y + ay d + by e) with 0 < e << d << 1, each
// coefficient -1, 0 or 1. The start of the side ray of an edge, moved a step
// d along the ray and a still smaller step e across it, lies on no edge with
// whole ends, and counting the crossings of its ray is counting those of any
// ray from it: the parity is whether it lies inside.
struct NearPt {
  int64_t X, Y;
  int ax, bx, ay, by;
};

NearPt near_start(const Ray& r) {
  // Along x: moved by dir d along x and by e up (a crossing at the start
  // itself is not counted; an end on the ray's line counts as below it).
  // Along y: moved by dir d along y and by e to the right.
  if (r.along_x) return {r.mx, r.my, r.dir, 0, 0, 1};
  return {r.mx, r.my, 0, 1, r.dir, 0};
}

// Whether the ray from q along +x (+y with along_y) crosses the segment
// a-b (doubled coordinates), exactly.
bool near_ray_crosses(NearPt q, Pt a, Pt b, bool along_y) {
  if (along_y) {
    // Mirror about the diagonal: the ray runs along +x.
    std::swap(q.X, q.Y);
    std::swap(q.ax, q.ay);
    std::swap(q.bx, q.by);
    std::swap(a.x, a.y);
    std::swap(b.x, b.y);
  }
  const int sy = q.ay != 0 ? q.ay : q.by;  // the side of Y the point lies on
  auto above = [&](int64_t v) { return v > q.Y || (v == q.Y && sy < 0); };
  if (above(a.y) == above(b.y)) return false;
  const i128 dy = b.y - a.y, dx = b.x - a.x;
  // The crossing's x on the line y = Y, less X, is num / dy.
  const i128 num = static_cast<i128>(a.x - q.X) * dy + static_cast<i128>(q.Y - a.y) * dx;
  if (num != 0) return sign(num) * sign(dy) > 0;
  // The segment passes through (X, Y): the steps decide.
  const int s1 = sign(q.ay * dx * dy - q.ax * dy * dy);
  if (s1 != 0) return s1 > 0;
  return sign(q.by * dx * dy - q.bx * dy * dy) > 0;
}

// The parity of ray_parity found through horizontal and vertical bands: an
// edge is filed under every band its extent meets, and the count is made
// along the band (row or column) that holds fewer edges.
class RayIndex {
 public:
  RayIndex(const std::vector<Pt>& V, const std::vector<GEdge>& G, const std::vector<int>& set)
      : V_(V), G_(G) {
    i128 sum = 0;
    for (int f : set) {
      const Pt &p = V[G[f].u], &q = V[G[f].v];
      sum += 2 * std::max(std::abs(q.x - p.x), std::abs(q.y - p.y));
    }
    band_ = set.empty() ? 2 : std::max<int64_t>(2, static_cast<int64_t>(sum / set.size()) + 1);
    for (int f : set) {
      const Pt &p = V[G[f].u], &q = V[G[f].v];
      // Rows for rays along x (a horizontal edge never crosses one), columns
      // for rays along y.
      if (p.y != q.y)
        for (int64_t b = floor_div(2 * std::min(p.y, q.y), band_),
                     b2 = floor_div(2 * std::max(p.y, q.y), band_);
             b <= b2; ++b)
          rows_.add(static_cast<uint64_t>(b), f);
      if (p.x != q.x)
        for (int64_t b = floor_div(2 * std::min(p.x, q.x), band_),
                     b2 = floor_div(2 * std::max(p.x, q.x), band_);
             b <= b2; ++b)
          cols_.add(static_cast<uint64_t>(b), f);
    }
    rows_.finish();
    cols_.finish();
  }

  bool parity(int e, bool left) const {
    const Ray r = ray_of(V_[G_[e].u], V_[G_[e].v], left);
    const NearPt q = near_start(r);
    const uint64_t row = static_cast<uint64_t>(floor_div(r.my, band_));
    const uint64_t col = static_cast<uint64_t>(floor_div(r.mx, band_));
    const bool along_y = cols_.count(col) < rows_.count(row);
    bool in = false;
    (along_y ? cols_ : rows_).each(along_y ? col : row, [&](int f) {
      if (f == e) return;
      const Pt &a = V_[G_[f].u], &b = V_[G_[f].v];
      if (near_ray_crosses(q, {2 * a.x, 2 * a.y}, {2 * b.x, 2 * b.y}, along_y)) in = !in;
    });
    return in;
  }

 private:
  const std::vector<Pt>& V_;
  const std::vector<GEdge>& G_;
  int64_t band_;
  CellList rows_, cols_;
};

// Order of directions clockwise from r: the group of d, then within a group
// by the cross product.
int cw_group(const Pt& r, const Pt& d) {
  const i128 c = cross_v(r.x, r.y, d.x, d.y);
  if (c < 0) return 0;
  if (c > 0) return 2;
  const i128 dot = static_cast<i128>(r.x) * d.x + static_cast<i128>(r.y) * d.y;
  return dot < 0 ? 1 : 3;
}
bool cw_before(const Pt& r, const Pt& a, const Pt& b) {
  const int ga = cw_group(r, a), gb = cw_group(r, b);
  if (ga != gb) return ga < gb;
  return cross_v(a.x, a.y, b.x, b.y) < 0;
}

// Drops points that lie on the straight line between their neighbours.
void drop_collinear(Ring& r) {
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

// Below these sizes the plain loops are quicker than building an index:
// pairs of active edges, active edges to route, side tests per polygon.
constexpr int64_t kPlainPairs = 4096;
constexpr int64_t kPlainEdges = 64;
constexpr int kPlainSideTests = 64;

// The active edges of both outlines, met pairwise: crossings become hot
// points (mask 4), a crossing or a stretch in common makes contact, and
// `crossings` counts the crossings. Returns true when two active edges of
// one outline that are not neighbours (neighbours(i, j) tells) cross inside
// both: the outline crosses itself near the other polygon.
template <class Neighbours>
bool find_crossings(const std::vector<InEdge>& edges, const std::vector<int> act[2],
                    Neighbours neighbours, std::vector<Hot>* hot, bool* contact, int* crossings) {
  if (act[0].empty() || act[1].empty()) return false;  // nothing meets
  bool self_crossing = false;
  auto meet = [&](int i, int j) {
    const InEdge& ea = edges[i];
    const InEdge& eb = edges[j];
    if (std::max(eb.a.x, eb.b.x) < std::min(ea.a.x, ea.b.x) ||
        std::min(eb.a.x, eb.b.x) > std::max(ea.a.x, ea.b.x) ||
        std::max(eb.a.y, eb.b.y) < std::min(ea.a.y, ea.b.y) ||
        std::min(eb.a.y, eb.b.y) > std::max(ea.a.y, ea.b.y))
      return;
    const int64_t dax = ea.b.x - ea.a.x, day = ea.b.y - ea.a.y;
    const int64_t dbx = eb.b.x - eb.a.x, dby = eb.b.y - eb.a.y;
    i128 d = cross_v(dax, day, dbx, dby);
    const int64_t wx = eb.a.x - ea.a.x, wy = eb.a.y - ea.a.y;
    if (d == 0) {
      // Parallel: they meet only when collinear (the boxes overlap).
      if (cross_v(dax, day, wx, wy) == 0) *contact = true;
      return;
    }
    i128 tn = cross_v(wx, wy, dbx, dby);
    i128 un = cross_v(wx, wy, dax, day);
    if (d < 0) {
      d = -d;
      tn = -tn;
      un = -un;
    }
    if (tn < 0 || tn > d || un < 0 || un > d) return;
    *contact = true;
    ++*crossings;
    const i128 x = div_near128(static_cast<i128>(ea.a.x) * d + tn * dax, d);
    const i128 y = div_near128(static_cast<i128>(ea.a.y) * d + tn * day, d);
    hot->push_back({{static_cast<int64_t>(x), static_cast<int64_t>(y)}, 4});
  };
  auto crosses_inside = [&](int i, int j) {
    const InEdge& ea = edges[i];
    const InEdge& eb = edges[j];
    const int o1 = sign(cross(ea.a, ea.b, eb.a)), o2 = sign(cross(ea.a, ea.b, eb.b));
    const int o3 = sign(cross(eb.a, eb.b, ea.a)), o4 = sign(cross(eb.a, eb.b, ea.b));
    return o1 * o2 < 0 && o3 * o4 < 0;
  };
  const int64_t n_act = static_cast<int64_t>(act[0].size() + act[1].size());
  if (poly_merge_plain_search || n_act * n_act <= kPlainPairs) {
    for (int i : act[0])
      for (int j : act[1]) meet(i, j);
    for (int k = 0; k < 2 && !self_crossing; ++k)
      for (size_t x = 0; x < act[k].size() && !self_crossing; ++x)
        for (size_t y = x + 1; y < act[k].size() && !self_crossing; ++y)
          if (!neighbours(act[k][x], act[k][y]) && crosses_inside(act[k][x], act[k][y]))
            self_crossing = true;
    return self_crossing;
  }
  // The active edges filed under the cells they pass through: two edges
  // that meet share the cell of a common point.
  std::vector<std::pair<Pt, Pt>> segs;
  for (int k = 0; k < 2; ++k)
    for (int i : act[k]) segs.push_back({edges[i].a, edges[i].b});
  const int64_t side = cell_side_for(segs);
  CellList cells[2];
  for (int k = 0; k < 2; ++k) {
    for (int i : act[k])
      for_segment_cells(edges[i].a, edges[i].b, 0, side,
                        [&](uint64_t key) { cells[k].add(key, i); });
    cells[k].finish();
  }
  std::vector<int> seen(edges.size(), -1);
  std::vector<int> near;
  for (int k = 0; k < 2; ++k)
    for (int i : act[k]) {
      // Edges of the second outline (k = 0) sharing a cell with edge i, and
      // later edges of the same outline (the self-crossing check).
      near.clear();
      for_segment_cells(edges[i].a, edges[i].b, 0, side, [&](uint64_t key) {
        if (k == 0)
          cells[1].each(key, [&](int j) {
            if (seen[j] != i) {
              seen[j] = i;
              near.push_back(j);
            }
          });
        cells[k].each(key, [&](int j) {
          if (j > i && seen[j] != -2 - i) {
            seen[j] = -2 - i;
            if (!self_crossing && !neighbours(i, j) && crosses_inside(i, j)) self_crossing = true;
          }
        });
      });
      for (int j : near) meet(i, j);
    }
  return self_crossing;
}

// Sorts the hot points and merges those at one point (their masks joined);
// a point that is a vertex of both outlines makes contact.
void merge_hot(std::vector<Hot>* hot, bool* contact) {
  std::sort(hot->begin(), hot->end(), [](const Hot& a, const Hot& b) { return a.p < b.p; });
  size_t w = 0;
  for (size_t i = 0; i < hot->size(); ++i) {
    if (w > 0 && (*hot)[w - 1].p == (*hot)[i].p)
      (*hot)[w - 1].mask |= (*hot)[i].mask;
    else
      (*hot)[w++] = (*hot)[i];
  }
  hot->resize(w);
  for (const Hot& h : *hot)
    if ((h.mask & 3) == 3) *contact = true;  // a shared vertex
}

// A piece of an active edge after routing, in the edge's direction.
struct RawPiece {
  Pt a, b;
  int owner;
  int edge;  // the input edge it belongs to
};

// Routes every active edge through the hot points (sorted, merged) whose
// pixel it passes, appending its pieces in order; passing a vertex of the
// other outline or a crossing makes contact. The hot points are filed under
// the cells their unit squares (grown by half a unit) meet, so that an edge
// finds them in the cells it passes through.
void route_edges(const std::vector<InEdge>& edges, const std::vector<Hot>& hot,
                 std::vector<RawPiece>* raw, bool* contact) {
  std::vector<std::pair<i128, Pt>> on;
  int n_active = 0;
  for (const InEdge& e : edges) n_active += e.active;
  CellList hot_cells;
  int64_t hot_side = 1;
  // Few active edges look through the hot points sorted by x.
  const bool plain_routing = poly_merge_plain_search || n_active <= kPlainEdges;
  if (!plain_routing) {
    std::vector<std::pair<Pt, Pt>> segs;
    for (const InEdge& e : edges)
      if (e.active) segs.push_back({e.a, e.b});
    hot_side = cell_side_for(segs) / 4 + 1;
    for (int h = 0; h < static_cast<int>(hot.size()); ++h) {
      const Pt& p = hot[h].p;
      for (int64_t cx = floor_div(p.x - 1, hot_side); cx <= floor_div(p.x + 1, hot_side); ++cx)
        for (int64_t cy = floor_div(p.y - 1, hot_side); cy <= floor_div(p.y + 1, hot_side); ++cy)
          hot_cells.add(cell_key(cx, cy), h);
    }
    hot_cells.finish();
  }
  std::vector<int> hot_seen(plain_routing ? 0 : hot.size(), -1);
  for (int ei = 0; ei < static_cast<int>(edges.size()); ++ei) {
    const InEdge& e = edges[ei];
    if (!e.active) continue;
    on.clear();
    const int other_vertex = 1 << (1 - e.owner);
    const int64_t x1 = std::min(e.a.x, e.b.x) - 1, x2 = std::max(e.a.x, e.b.x) + 1;
    const int64_t y1 = std::min(e.a.y, e.b.y) - 1, y2 = std::max(e.a.y, e.b.y) + 1;
    auto consider = [&](const Hot& hp) {
      const Pt& h = hp.p;
      if (h.x < x1 || h.x > x2 || h.y < y1 || h.y > y2) return;
      if (h == e.a || h == e.b || !seg_hits_pixel(e.a, e.b, h)) return;
      if (hp.mask & (other_vertex | 4)) *contact = true;
      const i128 t = static_cast<i128>(h.x - e.a.x) * (e.b.x - e.a.x) +
                     static_cast<i128>(h.y - e.a.y) * (e.b.y - e.a.y);
      on.push_back({t, h});
    };
    if (plain_routing) {
      auto it = std::lower_bound(hot.begin(), hot.end(), Pt{x1, INT64_MIN},
                                 [](const Hot& h, const Pt& p) { return h.p < p; });
      for (; it != hot.end() && it->p.x <= x2; ++it) consider(*it);
    } else {
      for_segment_cells(e.a, e.b, 0, hot_side, [&](uint64_t key) {
        hot_cells.each(key, [&](int h) {
          if (hot_seen[h] == ei) return;
          hot_seen[h] = ei;
          consider(hot[h]);
        });
      });
    }
    std::sort(on.begin(), on.end(), [](const auto& p, const auto& q) {
      return p.first < q.first || (p.first == q.first && p.second < q.second);
    });
    Pt prev = e.a;
    for (const auto& o : on) {
      raw->push_back({prev, o.second, e.owner, ei});
      prev = o.second;
    }
    raw->push_back({prev, e.b, e.owner, ei});
  }
}

// The sorted, distinct points of the pieces: the vertices they share.
std::vector<Pt> piece_points(const std::vector<RawPiece>& raw) {
  std::vector<Pt> verts;
  verts.reserve(2 * raw.size());
  for (const RawPiece& r : raw) {
    verts.push_back(r.a);
    verts.push_back(r.b);
  }
  std::sort(verts.begin(), verts.end());
  verts.erase(std::unique(verts.begin(), verts.end()), verts.end());
  return verts;
}

// The pieces merged into the undirected edges of the combined outlines, in
// the order of their vertex ids (vid gives them).
template <class Vid>
void merge_pieces(const std::vector<RawPiece>& raw, Vid vid, std::vector<GEdge>* G) {
  std::vector<Piece> pieces;
  pieces.reserve(raw.size());
  for (const RawPiece& r : raw) {
    if (r.a == r.b) continue;
    pieces.push_back({vid(r.a), vid(r.b), r.owner, true});
  }
  auto key_less = [](const Piece& p, const Piece& q) {
    const int pu = std::min(p.u, p.v), pv = std::max(p.u, p.v);
    const int qu = std::min(q.u, q.v), qv = std::max(q.u, q.v);
    return pu < qu || (pu == qu && pv < qv);
  };
  std::sort(pieces.begin(), pieces.end(), key_less);
  for (const Piece& p : pieces) {
    const int u = std::min(p.u, p.v), v = std::max(p.u, p.v);
    if (G->empty() || G->back().u != u || G->back().v != v)
      G->push_back({u, v, {0, 0}, {0, 0}, false, -1});
    GEdge& g = G->back();
    g.cnt[p.owner] += 1;
    g.dir[p.owner] += p.u == u ? 1 : -1;
    g.active = g.active || p.active;
  }
}

// A run of edges of a kept outline that stands for one edge of the combined
// outlines: its first point, the point its first edge leads to, the point
// its last edge comes from (for the turns at its ends) and its vertices.
struct Chain {
  int start, end;     // the first vertex and the vertex after the last edge
  Pt first_to, last_from;
};

// A result outline as the walk found it: its points (vertex ids) and for
// each the result edge that leaves it.
struct Walk {
  std::vector<int> at;
  std::vector<int> chain;  // the chain that edge stands for, or -1
};

// Classifies every edge of the combined outlines against both polygons,
// keeps those that bound the result (oriented with the result on the left)
// and links them into outlines. side_inside(i, k) tells whether the side of
// edge i lies inside polygon k. An edge standing for a chain runs with its
// polygon's sense.
template <class SideInside>
Outcome classify_and_link(const std::vector<Pt>& verts, const std::vector<GEdge>& G,
                          const std::vector<Chain>& chains, const bool ccw[2], bool diff,
                          int64_t cap, SideInside side_inside, Combined* res,
                          std::vector<Walk>* walks) {
  struct REdge {
    int from, to;
    bool used;
    int chain;
  };
  std::vector<REdge> red;
  bool same_as_first = true;
  for (int i = 0; i < static_cast<int>(G.size()); ++i) {
    const GEdge& g = G[i];
    bool in_l[2], in_r[2];
    for (int k = 0; k < 2; ++k) {
      if (g.cnt[k] & 1) {
        if (g.cnt[k] == 1 && (g.dir[k] == 1 || g.dir[k] == -1))
          in_l[k] = (g.dir[k] > 0) == ccw[k];
        else
          in_l[k] = side_inside(i, k);
        in_r[k] = !in_l[k];
      } else if (g.cnt[k] == 0 && !g.active) {
        in_l[k] = in_r[k] = false;
      } else {
        in_l[k] = in_r[k] = side_inside(i, k);
      }
    }
    const bool fl = diff ? (in_l[0] && !in_l[1]) : (in_l[0] || in_l[1]);
    const bool fr = diff ? (in_r[0] && !in_r[1]) : (in_r[0] || in_r[1]);
    const bool result = fl != fr;
    if ((in_l[0] && in_l[1]) || (in_r[0] && in_r[1])) res->overlap = true;
    if (result) {
      if (g.chain >= 0 && !fl) return Outcome::failed;  // a chain runs one way only
      red.push_back(fl ? REdge{g.u, g.v, false, g.chain} : REdge{g.v, g.u, false, g.chain});
    }
    // The first polygon's own outline, unchanged and in its own sense?
    const bool first_edge = (g.cnt[0] & 1) != 0;
    if (result != first_edge || (result && fl != in_l[0])) same_as_first = false;
  }
  res->same_as_first = same_as_first;

  // Link the result edges into outlines: at each point the next edge is the
  // first one clockwise from the edge just arrived on (the region stays on
  // the left), and a walk that comes back to a point it passed is cut there,
  // so that every outline visits each point once.
  const int nv = static_cast<int>(verts.size());
  std::vector<int> out_start(nv + 1, 0);
  for (const REdge& r : red) ++out_start[r.from + 1];
  for (int i = 0; i < nv; ++i) out_start[i + 1] += out_start[i];
  std::vector<int> out_list(red.size());
  {
    std::vector<int> fill(out_start.begin(), out_start.end() - 1);
    for (int i = 0; i < static_cast<int>(red.size()); ++i) out_list[fill[red[i].from]++] = i;
  }
  // The point the first step of a result edge leads to, and the point its
  // last step comes from.
  auto first_to = [&](int r) { return red[r].chain >= 0 ? chains[red[r].chain].first_to : verts[red[r].to]; };
  auto last_from = [&](int r) {
    return red[r].chain >= 0 ? chains[red[r].chain].last_from : verts[red[r].from];
  };
  int64_t steps = 0;
  std::vector<int> pos(nv, -1);  // place of a point in the current walk
  std::vector<int> path, path_edge;
  for (int s = 0; s < static_cast<int>(red.size()); ++s) {
    if (red[s].used) continue;
    red[s].used = true;
    path.clear();
    path_edge.clear();
    path.push_back(red[s].from);
    path_edge.push_back(s);
    pos[red[s].from] = 0;
    int in = s;
    int v = red[s].to;
    for (;;) {
      if (++steps > cap) {
        for (int p : path) pos[p] = -1;
        return Outcome::failed;
      }
      if (pos[v] >= 0) {
        const int i = pos[v];
        Walk w;
        for (size_t j = i; j < path.size(); ++j) {
          w.at.push_back(path[j]);
          w.chain.push_back(red[path_edge[j]].chain);
          if (static_cast<int>(j) > i) pos[path[j]] = -1;
        }
        path.resize(i + 1);
        path_edge.resize(i);
        walks->push_back(std::move(w));
        if (i == 0) break;
      } else {
        pos[v] = static_cast<int>(path.size());
        path.push_back(v);
      }
      // The next edge out of v.
      const Pt& pv = verts[v];
      const Pt from = last_from(in);
      const Pt back{from.x - pv.x, from.y - pv.y};
      int best = -1;
      Pt best_d{0, 0};
      for (int k = out_start[v]; k < out_start[v + 1]; ++k) {
        const int o = out_list[k];
        if (red[o].used) continue;
        const Pt to = first_to(o);
        const Pt d{to.x - pv.x, to.y - pv.y};
        if (best < 0 || cw_before(back, d, best_d)) {
          best = o;
          best_d = d;
        }
      }
      if (best < 0) {
        for (int p : path) pos[p] = -1;
        return Outcome::failed;  // an edge arrives where none leaves
      }
      red[best].used = true;
      path_edge.push_back(best);
      in = best;
      v = red[best].to;
    }
    pos[path[0]] = -1;
  }
  return Outcome::loops;
}

// Combines two simple outlines: the union, or the first minus the second.
Outcome combine(const Ring& A, const Ring& B, bool diff, Combined* res) {
  const Ring* rings[2] = {&A, &B};
  const Box boxes[2] = {ring_box(A), ring_box(B)};
  const bool ccw[2] = {area2(A) > 0, area2(B) > 0};

  // Input edges; those near the other polygon's box take part in splitting.
  std::vector<InEdge> edges;
  edges.reserve(A.size() + B.size());
  for (int k = 0; k < 2; ++k) {
    const Ring& r = *rings[k];
    const Box& ob = boxes[1 - k];
    for (size_t i = 0; i < r.size(); ++i) {
      const Pt& a = r[i];
      const Pt& b = r[(i + 1) % r.size()];
      const bool active = std::max(a.x, b.x) >= ob.x1 - 1 && std::min(a.x, b.x) <= ob.x2 + 1 &&
                          std::max(a.y, b.y) >= ob.y1 - 1 && std::min(a.y, b.y) <= ob.y2 + 1;
      edges.push_back({a, b, k, active});
    }
  }
  std::vector<int> act[2];
  for (int i = 0; i < static_cast<int>(edges.size()); ++i)
    if (edges[i].active) act[edges[i].owner].push_back(i);

  // Hot points: every vertex of both outlines (a long active edge may pass
  // close to a vertex far from the other polygon) and the rounded crossings.
  std::vector<Hot> hot;
  hot.reserve(A.size() + B.size() + 16);
  for (int k = 0; k < 2; ++k)
    for (const Pt& v : *rings[k]) hot.push_back({v, 1 << k});
  bool contact = false;
  int crossings = 0;
  const int first_b = static_cast<int>(A.size());
  auto neighbours = [&](int i, int j) {
    const int base = i < first_b ? 0 : first_b;
    const int n = static_cast<int>(rings[i < first_b ? 0 : 1]->size());
    const int a = i - base, b = j - base;
    return (a + 1) % n == b || (b + 1) % n == a;
  };
  if (find_crossings(edges, act, neighbours, &hot, &contact, &crossings)) return Outcome::failed;
  merge_hot(&hot, &contact);

  // Route every active edge through the hot points it passes.
  std::vector<RawPiece> raw;
  raw.reserve(act[0].size() + act[1].size() + hot.size());
  route_edges(edges, hot, &raw, &contact);
  if (!contact) return Outcome::no_contact;

  // Vertices: the points of the active pieces, sorted, come first; a vertex
  // of an input outline that only inactive edges reach keeps a point of its
  // own after them (those edges lie away from the other polygon and meet
  // nothing, so they need no sorting or merging).
  std::vector<Pt> verts = piece_points(raw);
  const int shared = static_cast<int>(verts.size());
  auto vid = [&](const Pt& p) {
    return static_cast<int>(std::lower_bound(verts.begin(), verts.begin() + shared, p) -
                            verts.begin());
  };
  const int offset[2] = {0, static_cast<int>(A.size())};
  verts.insert(verts.end(), A.begin(), A.end());
  verts.insert(verts.end(), B.begin(), B.end());
  std::vector<GEdge> G;
  G.reserve(raw.size() + edges.size());
  merge_pieces(raw, vid, &G);
  for (int k = 0; k < 2; ++k) {
    const int n = static_cast<int>(rings[k]->size());
    for (int i = 0; i < n; ++i) {
      const int e = offset[k] + i;
      if (edges[e].active) continue;
      const int in = (i + 1) % n;
      // An end that some active piece reaches too (its own outline's next
      // edge, or an edge routed through it) takes that piece's vertex.
      auto id_of = [&](const Pt& p, int own) {
        const int j = vid(p);
        return j < shared && verts[j] == p ? j : own;
      };
      const int u = id_of(edges[e].a, shared + offset[k] + i);
      const int v = id_of(edges[e].b, shared + offset[k] + in);
      GEdge g{u, v, {0, 0}, {0, 0}, false, -1};
      g.cnt[k] = 1;
      g.dir[k] = 1;
      G.push_back(g);
    }
  }

  // Classify: inside each polygon on the left and on the right of u -> v.
  std::vector<int> bset[2];
  for (int i = 0; i < static_cast<int>(G.size()); ++i)
    for (int k = 0; k < 2; ++k)
      if (G[i].cnt[k] & 1) bset[k].push_back(i);
  // The first few side tests walk the whole set; the bands pay when there
  // are many.
  std::unique_ptr<RayIndex> ray_index[2];
  int plain_tests[2] = {0, 0};
  auto side_inside = [&](int i, int k) {
    if (poly_merge_plain_search || plain_tests[k] < kPlainSideTests) {
      ++plain_tests[k];
      return ray_parity(verts, G, i, true, bset[k]);
    }
    if (!ray_index[k]) ray_index[k] = std::make_unique<RayIndex>(verts, G, bset[k]);
    return ray_index[k]->parity(i, true);
  };
  const int64_t cap = 4 * (static_cast<int64_t>(A.size()) + static_cast<int64_t>(B.size()) +
                           crossings + static_cast<int64_t>(G.size())) +
                      16;
  std::vector<Walk> walks;
  const Outcome out =
      classify_and_link(verts, G, {}, ccw, diff, cap, side_inside, res, &walks);
  if (out != Outcome::loops) return out;

  // Tidy the outlines: no collinear points, no outline without area.
  for (const Walk& w : walks) {
    Ring r;
    r.reserve(w.at.size());
    for (int v : w.at) r.push_back(verts[v]);
    drop_collinear(r);
    if (r.size() >= 3 && area2(r) != 0) res->loops.push_back(std::move(r));
  }
  return Outcome::loops;
}

gpoly* poly_of(const Ring& r, bool reverse) {
  gpnt* head = nullptr;
  gpnt* tail = nullptr;
  const size_t n = r.size();
  for (size_t i = 0; i < n; ++i) {
    const Pt& p = reverse ? r[(n - i) % n] : r[i];
    tail = pnt_insert(&head, tail, static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
  }
  gpoly* poly = poly_new(head);
  pnt_free_list(&head);
  return poly;
}

// Whether inner lies inside outer when their outlines are known not to meet:
// then every point of inner lies on the same side, so one point decides.
bool inside_apart(const gpoly* outer, const gpoly* inner) {
  return pnt_in_poly_test(inner->pnts->x, inner->pnts->y, outer, 0) == 1;
}

int subtract_apart(const gpoly* p, const gpoly* cutter, glist** list, bool apart) {
  if (apart ? inside_apart(p, cutter) : poly_inside_poly(p, cutter) != 0) {
    poly_list_push(list, poly_copy(cutter));
    return 0;
  }
  if (apart ? inside_apart(cutter, p) : poly_inside_poly(cutter, p) != 0) return 1;
  return 0;
}

int merge_apart(const gpoly* a, const gpoly* b, glist** list) {
  if (poly_inside_poly(a, b)) {
    poly_list_push(list, poly_copy(a));
    return 1;
  }
  if (poly_inside_poly(b, a)) {
    poly_list_push(list, poly_copy(b));
    return 1;
  }
  return 0;
}

}  // namespace

int poly_subtract(const gpoly* p, const gpoly* cutter, glist** list) {
  if (!p || !cutter || !p->pnts || !cutter->pnts) return 0;
  const Ring A = ring_of(p), B = ring_of(cutter);
  if (degenerate(A) || degenerate(B)) return subtract_apart(p, cutter, list, false);
  Combined res;
  switch (combine(A, B, true, &res)) {
    case Outcome::no_contact:
      return subtract_apart(p, cutter, list, true);
    case Outcome::failed:
      ++poly_trace_failures;
      return 0;
    case Outcome::loops:
      break;
  }
  if (res.same_as_first) return 0;
  if (res.loops.empty()) return 1;
  for (const Ring& r : res.loops) poly_list_push(list, poly_of(r, false));
  return static_cast<int>(res.loops.size());
}

int poly_merge(const gpoly* a, const gpoly* b, glist** list) {
  if (!a || !b || !a->pnts || !b->pnts) return 0;
  const Ring A = ring_of(a), B = ring_of(b);
  if (degenerate(A) || degenerate(B)) return merge_apart(a, b, list);
  Combined res;
  switch (combine(A, B, false, &res)) {
    case Outcome::no_contact:
      return merge_apart(a, b, list);
    case Outcome::failed:
      ++poly_trace_failures;
      return 0;
    case Outcome::loops:
      break;
  }
  std::vector<const Ring*> outers;
  for (const Ring& r : res.loops)
    if (area2(r) > 0) outers.push_back(&r);
  if (outers.empty()) return 0;
  // Several outer outlines touching at points: when a and b share no area
  // they are left as they are; else the union is made of all of them.
  if (outers.size() > 1 && !res.overlap) return 0;
  for (const Ring* r : outers) poly_list_push(list, poly_of(*r, true));
  return static_cast<int>(outers.size());
}

int poly_inside_poly(const gpoly* outer, const gpoly* inner) {
  if (!outer || !inner || !inner->pnts || !outer->pnts) return 0;
  bool strictly = false;
  for (const gpnt* q = inner->pnts; q; q = q->next) {
    const int r = pnt_in_poly_test(q->x, q->y, outer, 0);
    if (r == 0) return 0;
    if (r == 1) strictly = true;
  }
  if (strictly) return 1;
  const gpnt* f = inner->pnts;
  for (const gpnt* q = f->next; q; q = q->next) {
    const int32_t mx = static_cast<int32_t>((static_cast<int64_t>(f->x) + q->x) / 2);
    const int32_t my = static_cast<int32_t>((static_cast<int64_t>(f->y) + q->y) / 2);
    if (pnt_in_poly_test(mx, my, inner, 0) == 1 && pnt_in_poly_test(mx, my, outer, 0) == 1) return 1;
  }
  return 0;
}

int poly_coincide(const gpoly* a, const gpoly* b) {
  for (const gpnt* q = b->pnts; q; q = q->next)
    if (!pnt_in_poly(q->x, q->y, a)) return 0;
  for (const gpnt* q = a->pnts; q; q = q->next)
    if (!pnt_in_poly(q->x, q->y, b)) return 0;
  return 1;
}

int poly_orientation(const gpoly* poly) {
  std::vector<Pt> r;
  for (const gpnt* q = poly ? poly->pnts : nullptr; q; q = q->next) r.push_back({q->x, q->y});
  const int n = static_cast<int>(r.size());
  if (n < 2) return 1;
  int64_t lx = 27000, ly = 27000;
  for (const Pt& p : r)
    if (p.y < ly || (p.y == ly && p.x < lx)) {
      lx = p.x;
      ly = p.y;
    }
  // For each occurrence of the lowest point: the directions to the previous
  // and the next point that differ from it.
  int best_ap = 0, best_an = 0;
  int64_t best_diff = -1;
  for (int i = 0; i < n; ++i) {
    if (r[i].x != lx || r[i].y != ly) continue;
    int ip = i, in = i;
    int guard = n;
    do {
      ip = (ip + n - 1) % n;
    } while (r[ip] == r[i] && --guard > 0);
    guard = n;
    do {
      in = (in + 1) % n;
    } while (r[in] == r[i] && --guard > 0);
    if (r[ip] == r[i] || r[in] == r[i]) continue;  // every point the same
    const int ap = iatan2(r[ip].y - ly, r[ip].x - lx);
    const int an = iatan2(r[in].y - ly, r[in].x - lx);
    const int64_t diff = ap > an ? ap - an : an - ap;
    if (diff > best_diff) {
      best_diff = diff;
      best_ap = ap;
      best_an = an;
    }
  }
  if (best_diff < 0) {
    // No point at or below the start values (or all points equal): judge
    // by the area's sign, clockwise being 1.
    Ring rr(r.begin(), r.end());
    return area2(rr) <= 0 ? 1 : 0;
  }
  return best_ap <= best_an ? 1 : 0;
}

void poly_list_drop_inner(glist** list) {
  glist** link_a = list;
  while (*link_a) {
    glist* a = *link_a;
    bool a_gone = false;
    glist** link_b = &a->next;
    while (*link_b) {
      glist* b = *link_b;
      const gpoly* pa = a->item;
      const gpoly* pb = b->item;
      if (pa->pnts && pnt_in_poly_test(pa->pnts->x, pa->pnts->y, pb, 0) == 1) {
        *link_a = a->next;
        poly_list_node_free(a);
        a_gone = true;
        break;
      }
      if (pb->pnts && pnt_in_poly_test(pb->pnts->x, pb->pnts->y, pa, 0) == 1) {
        *link_b = b->next;
        poly_list_node_free(b);
        continue;
      }
      link_b = &b->next;
    }
    if (!a_gone) link_a = &a->next;
  }
}

namespace {

// An entry of the list being cut: its node, its place in the list order (a
// lower key lies nearer the front) and its box.
struct ListEntry {
  glist* node;
  int64_t key;
  bool alive;
  int32_t x1, y1, x2, y2;
  int points;
};

// A uniform grid over the boxes of the list polygons, so that each cutter
// meets only the polygons near it. Polygons covering many cells are kept in
// a separate short list that every cutter looks at.
class BoxIndex {
 public:
  explicit BoxIndex(int64_t cell) : cell_(cell < 1 ? 1 : cell) {}

  void add(const std::vector<ListEntry>& all, int id) {
    const ListEntry& e = all[id];
    int64_t cx1, cy1, cx2, cy2;
    cells(e.x1, e.y1, e.x2, e.y2, &cx1, &cy1, &cx2, &cy2);
    if ((cx2 - cx1 + 1) * (cy2 - cy1 + 1) > kBigCells) {
      big_.push_back(id);
      return;
    }
    for (int64_t cy = cy1; cy <= cy2; ++cy)
      for (int64_t cx = cx1; cx <= cx2; ++cx) grid_[key(cx, cy)].push_back(id);
  }

  // The living entries whose boxes overlap the box, each once, in list order.
  void query(const std::vector<ListEntry>& all, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
             std::vector<int>* out, std::vector<int64_t>* stamp, int64_t mark) const {
    out->clear();
    auto take = [&](int id) {
      if ((*stamp)[id] == mark) return;
      (*stamp)[id] = mark;
      const ListEntry& e = all[id];
      if (!e.alive || e.x1 > x2 || e.x2 < x1 || e.y1 > y2 || e.y2 < y1) return;
      out->push_back(id);
    };
    int64_t cx1, cy1, cx2, cy2;
    cells(x1, y1, x2, y2, &cx1, &cy1, &cx2, &cy2);
    if ((cx2 - cx1 + 1) * (cy2 - cy1 + 1) > static_cast<int64_t>(grid_.size()) + kBigCells) {
      for (int id = 0; id < static_cast<int>(all.size()); ++id) take(id);
    } else {
      for (int id : big_) take(id);
      for (int64_t cy = cy1; cy <= cy2; ++cy)
        for (int64_t cx = cx1; cx <= cx2; ++cx) {
          auto it = grid_.find(key(cx, cy));
          if (it == grid_.end()) continue;
          for (int id : it->second) take(id);
        }
    }
    std::sort(out->begin(), out->end(),
              [&](int a, int b) { return all[a].key < all[b].key; });
  }

 private:
  static constexpr int64_t kBigCells = 64;
  static int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
  void cells(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t* cx1, int64_t* cy1,
             int64_t* cx2, int64_t* cy2) const {
    *cx1 = floor_div(x1, cell_);
    *cy1 = floor_div(y1, cell_);
    *cx2 = floor_div(x2, cell_);
    *cy2 = floor_div(y2, cell_);
  }
  static uint64_t key(int64_t cx, int64_t cy) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cy);
  }
  int64_t cell_;
  std::unordered_map<uint64_t, std::vector<int>> grid_;
  std::vector<int> big_;
};

// The edges of a polygon with many points, indexed so that a cutter far
// from its outline is settled without walking every edge: a grid of cells
// for "is any edge near this box", and horizontal bands for the ray test.
class EdgeIndex {
 public:
  EdgeIndex(const gpoly* p, int64_t cell) : cell_(cell < 1 ? 1 : cell) {
    for (const gpnt* q = p->pnts; q; q = q->next) {
      const gpnt* n = q->next ? q->next : p->pnts;
      edges_.push_back({q->x, q->y, n->x, n->y});
    }
    for (int i = 0; i < static_cast<int>(edges_.size()); ++i) {
      const E& e = edges_[i];
      const int64_t cx1 = floor_div(std::min(e.x1, e.x2)), cx2 = floor_div(std::max(e.x1, e.x2));
      const int64_t cy1 = floor_div(std::min(e.y1, e.y2)), cy2 = floor_div(std::max(e.y1, e.y2));
      if (cy2 - cy1 >= kTallBands)
        tall_.push_back(i);
      else
        for (int64_t cy = cy1; cy <= cy2; ++cy) bands_[cy].push_back(i);
      if ((cx2 - cx1 + 1) * (cy2 - cy1 + 1) > kLongCells) {
        long_.push_back(i);
        continue;
      }
      for (int64_t cy = cy1; cy <= cy2; ++cy)
        for (int64_t cx = cx1; cx <= cx2; ++cx) cells_[key(cx, cy)].push_back(i);
    }
  }

  // Whether some edge's box meets the box.
  bool any_near(int64_t x1, int64_t y1, int64_t x2, int64_t y2) const {
    auto meets = [&](int i) {
      const E& e = edges_[i];
      return std::max(e.x1, e.x2) >= x1 && std::min(e.x1, e.x2) <= x2 && std::max(e.y1, e.y2) >= y1 &&
             std::min(e.y1, e.y2) <= y2;
    };
    for (int i : long_)
      if (meets(i)) return true;
    const int64_t cx1 = floor_div(x1), cx2 = floor_div(x2), cy1 = floor_div(y1), cy2 = floor_div(y2);
    if ((cx2 - cx1 + 1) * (cy2 - cy1 + 1) > static_cast<int64_t>(edges_.size())) {
      for (int i = 0; i < static_cast<int>(edges_.size()); ++i)
        if (meets(i)) return true;
      return false;
    }
    for (int64_t cy = cy1; cy <= cy2; ++cy)
      for (int64_t cx = cx1; cx <= cx2; ++cx) {
        auto it = cells_.find(key(cx, cy));
        if (it == cells_.end()) continue;
        for (int i : it->second)
          if (meets(i)) return true;
      }
    return false;
  }

  // Even-odd parity of the crossings of a ray from the point to the left; the
  // point must not lie on the outline.
  bool inside(int64_t x, int64_t y) const {
    bool in = false;
    auto cross = [&](int i) {
      const E& e = edges_[i];
      if ((e.y1 > y) == (e.y2 > y)) return;
      // Crossing left of x: (cx - x) has the sign of num / (y2 - y1).
      const i128 num = static_cast<i128>(e.x1 - x) * (e.y2 - e.y1) +
                       static_cast<i128>(y - e.y1) * (e.x2 - e.x1);
      if (sign(num) * sign(static_cast<i128>(e.y2 - e.y1)) < 0) in = !in;
    };
    for (int i : tall_) cross(i);
    auto it = bands_.find(floor_div(y));
    if (it != bands_.end())
      for (int i : it->second) cross(i);
    return in;
  }

 private:
  struct E {
    int64_t x1, y1, x2, y2;
  };
  static constexpr int64_t kLongCells = 256;
  static constexpr int64_t kTallBands = 1024;
  int64_t floor_div(int64_t a) const { return a >= 0 ? a / cell_ : -((-a + cell_ - 1) / cell_); }
  static uint64_t key(int64_t cx, int64_t cy) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cy);
  }
  int64_t cell_;
  std::vector<E> edges_;
  std::unordered_map<uint64_t, std::vector<int>> cells_;
  std::unordered_map<int64_t, std::vector<int>> bands_;
  std::vector<int> long_;  // edges covering many cells, always tested
  std::vector<int> tall_;  // edges crossing many bands, always tested
};

// Whether two outlines are the same: the same points in the same cyclic
// order, in either sense (consecutive repeats and a closing point aside).
// Outlines that merely have their points inside or on each other may still
// bound different areas, so only this lets a list polygon go without being
// cut.
bool same_outline(const gpoly* a, const gpoly* b) {
  const Ring ra = ring_of(a), rb = ring_of(b);
  const size_t n = ra.size();
  if (n != rb.size() || n == 0) return false;
  for (size_t s = 0; s < n; ++s) {
    if (ra[s] != rb[0]) continue;
    bool fwd = true, back = true;
    for (size_t i = 1; i < n && (fwd || back); ++i) {
      if (ra[(s + i) % n] != rb[i]) fwd = false;
      if (ra[(s + n - i) % n] != rb[i]) back = false;
    }
    if (fwd || back) return true;
  }
  return false;
}

// Polygons with more points than this get an edge index during a list
// subtraction.
constexpr int kIndexPoints = 32;

ListEntry entry_of(glist* node, int64_t key) {
  gpoly* p = node->item;
  const gbox* b = p->box ? p->box : poly_update_box(p);
  return {node, key, true, b->x1, b->y1, b->x2, b->y2, list_count(p->pnts)};
}

}  // namespace

void poly_list_subtract(const glist* cutters, glist** list, void (*progress)()) {
  if (!cutters) return;
  std::vector<ListEntry> all;
  int64_t front_key = 0;
  {
    int64_t k = 0;
    for (glist* n = *list; n;) {
      glist* next = n->next;
      if (!n->item || !n->item->pnts) {
        poly_list_node_free(n);  // a polygon without points
      } else {
        all.push_back(entry_of(n, k++));
      }
      n = next;
    }
    *list = nullptr;
  }

  // Cell size: about the size of a typical cutter, so that a cutter looks at
  // a few cells.
  std::vector<int64_t> sizes;
  for (const glist* c = cutters; c; c = c->next) {
    const gpoly* p = c->item;
    if (!p || !p->pnts || !p->box) continue;
    sizes.push_back(std::max<int64_t>(static_cast<int64_t>(p->box->x2) - p->box->x1,
                                      static_cast<int64_t>(p->box->y2) - p->box->y1));
  }
  int64_t cell = 64;
  if (!sizes.empty()) {
    std::nth_element(sizes.begin(), sizes.begin() + sizes.size() / 2, sizes.end());
    cell = std::max<int64_t>(sizes[sizes.size() / 2], 16);
  }
  BoxIndex index(cell);
  for (int id = 0; id < static_cast<int>(all.size()); ++id) index.add(all, id);

  std::vector<int> cand;
  std::vector<int64_t> stamp(all.size(), -1);
  int64_t mark = 0;
  std::vector<glist*> fresh;
  std::vector<std::unique_ptr<EdgeIndex>> edge_index;
  for (const glist* cn = cutters; cn; cn = cn->next) {
    const gpoly* c = cn->item;
    if (progress) progress();
    if (!c || !c->pnts) continue;  // cuts nothing
    const gbox* cb = c->box;
    if (!cb) continue;
    stamp.resize(all.size(), -1);
    index.query(all, cb->x1, cb->y1, cb->x2, cb->y2, &cand, &stamp, mark++);
    for (int id : cand) {
      ListEntry& e = all[id];
      gpoly* p = e.node->item;
      bool remove = false;
      if (e.x1 == cb->x1 && e.y1 == cb->y1 && e.x2 == cb->x2 && e.y2 == cb->y2 && same_outline(p, c)) {
        remove = true;
      } else {
        if (progress) progress();
        if (all[id].points > kIndexPoints) {
          // A large polygon with no edge near the cutter: the outlines cannot
          // meet, so the cutter is a hole or misses (as poly_subtract finds).
          if (edge_index.size() < all.size()) edge_index.resize(all.size());
          if (!edge_index[id]) edge_index[id] = std::make_unique<EdgeIndex>(p, cell);
          const EdgeIndex& ei = *edge_index[id];
          if (!ei.any_near(static_cast<int64_t>(cb->x1) - 1, static_cast<int64_t>(cb->y1) - 1,
                           static_cast<int64_t>(cb->x2) + 1, static_cast<int64_t>(cb->y2) + 1)) {
            if (ei.inside(c->pnts->x, c->pnts->y)) {
              glist* hole = nullptr;
              poly_list_push(&hole, poly_copy(c));
              all.push_back(entry_of(hole, --front_key));
              index.add(all, static_cast<int>(all.size()) - 1);
            }
            continue;
          }
        }
        glist* pieces = nullptr;
        remove = poly_subtract(p, c, &pieces) > 0;
        // Pieces went to the front of the list, the last pushed first.
        fresh.clear();
        for (glist* n = pieces; n; n = n->next) fresh.push_back(n);
        for (auto it = fresh.rbegin(); it != fresh.rend(); ++it) {
          (*it)->next = nullptr;
          all.push_back(entry_of(*it, --front_key));
          index.add(all, static_cast<int>(all.size()) - 1);
        }
      }
      if (remove) {
        if (id < static_cast<int>(edge_index.size())) edge_index[id].reset();
        all[id].alive = false;
        all[id].node->next = nullptr;
        poly_list_node_free(all[id].node);
        all[id].node = nullptr;
      }
    }
  }

  // Relink the surviving nodes in list order.
  std::vector<int> order;
  for (int id = 0; id < static_cast<int>(all.size()); ++id)
    if (all[id].alive) order.push_back(id);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return all[a].key < all[b].key; });
  glist** link = list;
  for (int id : order) {
    *link = all[id].node;
    link = &all[id].node->next;
  }
  *link = nullptr;
}
