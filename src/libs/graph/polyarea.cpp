#include "libs/graph/polyarea.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <utility>
#include <vector>

#include "libs/graph/geom.h"
#include "libs/graph/polymerge.h"
#include "libs/graph/trig.h"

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

i128 cross_v(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
  return static_cast<i128>(ax) * by - static_cast<i128>(ay) * bx;
}
// (a - o) x (b - o)
i128 cross(const Pt& o, const Pt& a, const Pt& b) {
  return cross_v(a.x - o.x, a.y - o.y, b.x - o.x, b.y - o.y);
}

int64_t floor_div(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
i128 floor_div128(i128 a, i128 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The outline's points without consecutive repeats (the closing point
// included).
Ring ring_of(const gpoly* p) {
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

// All points on one line (or fewer than three): no area at all.
bool degenerate(const Ring& r) {
  if (r.size() < 3) return true;
  for (size_t i = 1; i + 1 < r.size(); ++i)
    if (cross(r[0], r[i], r[i + 1]) != 0) return false;
  return true;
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

uint64_t cell_key(int64_t cx, int64_t cy) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(cx)) << 32) | static_cast<uint32_t>(cy);
}

// Calls fn(key) for every cell of side `side` that the closed segment a-b
// meets (a cell may be named more than once). A cell is the half-open square
// [cx s, (cx + 1) s) x [cy s, (cy + 1) s), so two figures that share a point
// both name the cell of that point.
template <class F>
void for_segment_cells(const Pt& a, const Pt& b, int64_t side, F fn) {
  const int64_t x1 = std::min(a.x, b.x), x2 = std::max(a.x, b.x);
  const int64_t dx = b.x - a.x, dy = b.y - a.y;
  for (int64_t cx = floor_div(x1, side), cx2 = floor_div(x2, side); cx <= cx2; ++cx) {
    int64_t lo, hi;
    if (dx == 0) {
      lo = std::min(a.y, b.y);
      hi = std::max(a.y, b.y);
    } else {
      // The segment's y over the part of it within the column.
      const int64_t cl = std::max(x1, cx * side);
      const int64_t cr = std::min(x2, (cx + 1) * side);
      const i128 q = dx > 0 ? dx : -dx;
      const int sg = dx > 0 ? 1 : -1;
      auto num = [&](int64_t x) {
        return sg * (static_cast<i128>(a.y) * dx + static_cast<i128>(x - a.x) * dy);
      };
      const i128 nl = num(cl), nr = num(cr);
      lo = static_cast<int64_t>(floor_div128(std::min(nl, nr), q));
      hi = static_cast<int64_t>(-floor_div128(-std::max(nl, nr), q));
    }
    for (int64_t cy = floor_div(lo, side), cy2 = floor_div(hi, side); cy <= cy2; ++cy)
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
    auto it =
        std::lower_bound(pairs_.begin(), pairs_.end(), std::pair<uint64_t, int>{key, INT_MIN});
    for (; it != pairs_.end() && it->first == key; ++it) fn(it->second);
  }
  size_t count(uint64_t key) const {
    auto lo =
        std::lower_bound(pairs_.begin(), pairs_.end(), std::pair<uint64_t, int>{key, INT_MIN});
    auto hi = std::lower_bound(lo, pairs_.end(), std::pair<uint64_t, int>{key + 1, INT_MIN});
    return static_cast<size_t>(hi - lo);
  }

 private:
  std::vector<std::pair<uint64_t, int>> pairs_;
};

// Whether the segment from a to b meets the pixel of h: the unit square
// centred at h with its left and bottom sides included and its right and top
// sides left out, so that every point of the plane lies in exactly one pixel.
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

// A cell side of about the typical length of the segments.
template <class It>
int64_t cell_side_for(It begin, It end) {
  i128 sum = 0;
  int64_t n = 0;
  for (It it = begin; it != end; ++it, ++n)
    sum += std::max(std::abs(it->b.x - it->a.x), std::abs(it->b.y - it->a.y));
  if (n == 0) return 2;
  return std::max<int64_t>(2, static_cast<int64_t>(sum / n) + 1);
}

// Order of directions counter-clockwise from +x.
int half_of(const Pt& d) { return d.y < 0 || (d.y == 0 && d.x < 0) ? 1 : 0; }
bool ccw_before(const Pt& a, const Pt& b) {
  const int ha = half_of(a), hb = half_of(b);
  if (ha != hb) return ha < hb;
  return cross_v(a.x, a.y, b.x, b.y) > 0;
}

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

// The coverage of a place: how often the outline (class 0) and the cutters
// (class 1) wind round it.
struct Cover {
  int w[2] = {0, 0};
  bool operator==(const Cover& o) const { return w[0] == o.w[0] && w[1] == o.w[1]; }
  bool operator!=(const Cover& o) const { return !(*this == o); }
};

// An edge of an input outline (every outline turned counter-clockwise).
struct InEdge {
  Pt a, b;
  int cls;    // 0: the outline of a cut, 1: a cutter or a polygon of a union
  int first;  // the outline's first edge
  int n;      // the outline's number of edges
};

// A piece of an input edge after routing, in its outline's direction.
struct Piece {
  Pt a, b;
  int cls;
};

// An edge of the combined outlines, u < v (vertex ids), with how much each
// class winds across it: crossing it from its right side to its left side
// (u -> v ahead) adds w to the coverage.
struct GEdge {
  int u, v;
  int w[2];
};

class AreaRun {
 public:
  AreaRun(bool cut, void (*progress)()) : cut_(cut), progress_(progress) {}

  void add(const gpoly* p, int cls) {
    Ring r = ring_of(p);
    if (degenerate(r)) return;
    if (area2(r) < 0) std::reverse(r.begin(), r.end());
    const int first = static_cast<int>(edges_.size());
    const int n = static_cast<int>(r.size());
    for (int i = 0; i < n; ++i) edges_.push_back({r[i], r[(i + 1) % n], cls, first, n});
  }

  // The contours; false when the pieces could not be linked into outlines.
  bool run(std::vector<Ring>* out) {
    if (edges_.empty()) return true;
    find_hot_points();
    route();
    split_at_vertices();
    build_graph();
    if (G_.empty()) return true;
    if (!classify_by_faces()) classify_by_rays();
    return link(out);
  }

 private:
  bool cut_;
  void (*progress_)();
  int64_t ticks_ = 0;
  std::vector<InEdge> edges_;
  std::vector<Pt> hot_;
  std::vector<Piece> pieces_;
  std::vector<Pt> verts_;
  std::vector<GEdge> G_;
  std::vector<Cover> left_;  // the coverage on the left of each edge of G_

  void tick() {
    if (progress_ && (++ticks_ & 4095) == 0) progress_();
  }

  bool adjacent(int i, int j) const {
    const InEdge& e = edges_[static_cast<size_t>(i)];
    if (e.first != edges_[static_cast<size_t>(j)].first) return false;
    const int a = i - e.first, b = j - e.first;
    return (a + 1) % e.n == b || (b + 1) % e.n == a;
  }

  // Hot points: every vertex and every crossing of two edges, rounded.
  void find_hot_points() {
    hot_.reserve(edges_.size() * 2);
    for (const InEdge& e : edges_) hot_.push_back(e.a);
    const int64_t side = cell_side_for(edges_.begin(), edges_.end());
    CellList cells;
    for (int i = 0; i < static_cast<int>(edges_.size()); ++i)
      for_segment_cells(edges_[static_cast<size_t>(i)].a, edges_[static_cast<size_t>(i)].b, side,
                        [&](uint64_t key) { cells.add(key, i); });
    cells.finish();
    std::vector<int> seen(edges_.size(), -1);
    for (int i = 0; i < static_cast<int>(edges_.size()); ++i) {
      tick();
      const InEdge& ea = edges_[static_cast<size_t>(i)];
      for_segment_cells(ea.a, ea.b, side, [&](uint64_t key) {
        cells.each(key, [&](int j) {
          if (j <= i || seen[static_cast<size_t>(j)] == i) return;
          seen[static_cast<size_t>(j)] = i;
          if (!adjacent(i, j)) meet(ea, edges_[static_cast<size_t>(j)]);
        });
      });
    }
    std::sort(hot_.begin(), hot_.end());
    hot_.erase(std::unique(hot_.begin(), hot_.end()), hot_.end());
  }

  // A crossing of two edges becomes a hot point (parallel edges meet only
  // along stretches whose ends are vertices, hot already).
  void meet(const InEdge& ea, const InEdge& eb) {
    if (std::max(eb.a.x, eb.b.x) < std::min(ea.a.x, ea.b.x) ||
        std::min(eb.a.x, eb.b.x) > std::max(ea.a.x, ea.b.x) ||
        std::max(eb.a.y, eb.b.y) < std::min(ea.a.y, ea.b.y) ||
        std::min(eb.a.y, eb.b.y) > std::max(ea.a.y, ea.b.y))
      return;
    const int64_t dax = ea.b.x - ea.a.x, day = ea.b.y - ea.a.y;
    const int64_t dbx = eb.b.x - eb.a.x, dby = eb.b.y - eb.a.y;
    i128 d = cross_v(dax, day, dbx, dby);
    if (d == 0) return;
    const int64_t wx = eb.a.x - ea.a.x, wy = eb.a.y - ea.a.y;
    i128 tn = cross_v(wx, wy, dbx, dby);
    i128 un = cross_v(wx, wy, dax, day);
    if (d < 0) {
      d = -d;
      tn = -tn;
      un = -un;
    }
    if (tn < 0 || tn > d || un < 0 || un > d) return;
    const i128 x = div_near128(static_cast<i128>(ea.a.x) * d + tn * dax, d);
    const i128 y = div_near128(static_cast<i128>(ea.a.y) * d + tn * day, d);
    hot_.push_back({static_cast<int64_t>(x), static_cast<int64_t>(y)});
  }

  // Every edge routed through the hot points whose pixel it passes.
  void route() {
    const int64_t side = cell_side_for(edges_.begin(), edges_.end()) / 4 + 1;
    CellList hot_cells;
    for (int h = 0; h < static_cast<int>(hot_.size()); ++h) {
      const Pt& p = hot_[static_cast<size_t>(h)];
      for (int64_t cx = floor_div(p.x - 1, side); cx <= floor_div(p.x + 1, side); ++cx)
        for (int64_t cy = floor_div(p.y - 1, side); cy <= floor_div(p.y + 1, side); ++cy)
          hot_cells.add(cell_key(cx, cy), h);
    }
    hot_cells.finish();
    std::vector<int> seen(hot_.size(), -1);
    std::vector<std::pair<i128, Pt>> on;
    pieces_.reserve(edges_.size() * 2);
    for (int ei = 0; ei < static_cast<int>(edges_.size()); ++ei) {
      tick();
      const InEdge& e = edges_[static_cast<size_t>(ei)];
      on.clear();
      const int64_t x1 = std::min(e.a.x, e.b.x) - 1, x2 = std::max(e.a.x, e.b.x) + 1;
      const int64_t y1 = std::min(e.a.y, e.b.y) - 1, y2 = std::max(e.a.y, e.b.y) + 1;
      for_segment_cells(e.a, e.b, side, [&](uint64_t key) {
        hot_cells.each(key, [&](int h) {
          if (seen[static_cast<size_t>(h)] == ei) return;
          seen[static_cast<size_t>(h)] = ei;
          const Pt& p = hot_[static_cast<size_t>(h)];
          if (p.x < x1 || p.x > x2 || p.y < y1 || p.y > y2) return;
          if (p == e.a || p == e.b || !seg_hits_pixel(e.a, e.b, p)) return;
          const i128 t = static_cast<i128>(p.x - e.a.x) * (e.b.x - e.a.x) +
                         static_cast<i128>(p.y - e.a.y) * (e.b.y - e.a.y);
          on.push_back({t, p});
        });
      });
      std::sort(on.begin(), on.end(), [](const auto& p, const auto& q) {
        return p.first < q.first || (p.first == q.first && p.second < q.second);
      });
      Pt prev = e.a;
      for (const auto& o : on) {
        if (o.second != prev) pieces_.push_back({prev, o.second, e.cls});
        prev = o.second;
      }
      if (e.b != prev) pieces_.push_back({prev, e.b, e.cls});
    }
  }

  // A routed piece may run exactly through a point where other pieces end
  // (a point whose pixel its edge did not pass): it is split there, so that
  // pieces meet only at their ends.
  void split_at_vertices() {
    verts_.clear();
    verts_.reserve(pieces_.size() * 2);
    for (const Piece& p : pieces_) {
      verts_.push_back(p.a);
      verts_.push_back(p.b);
    }
    std::sort(verts_.begin(), verts_.end());
    verts_.erase(std::unique(verts_.begin(), verts_.end()), verts_.end());
    const int64_t side = cell_side_for(pieces_.begin(), pieces_.end());
    CellList cells;
    for (int v = 0; v < static_cast<int>(verts_.size()); ++v) {
      const Pt& p = verts_[static_cast<size_t>(v)];
      cells.add(cell_key(floor_div(p.x, side), floor_div(p.y, side)), v);
    }
    cells.finish();
    std::vector<Piece> out;
    out.reserve(pieces_.size());
    std::vector<std::pair<i128, Pt>> on;
    for (const Piece& pc : pieces_) {
      tick();
      on.clear();
      for_segment_cells(pc.a, pc.b, side, [&](uint64_t key) {
        cells.each(key, [&](int v) {
          const Pt& p = verts_[static_cast<size_t>(v)];
          if (p == pc.a || p == pc.b || cross(pc.a, pc.b, p) != 0) return;
          if (p.x < std::min(pc.a.x, pc.b.x) || p.x > std::max(pc.a.x, pc.b.x) ||
              p.y < std::min(pc.a.y, pc.b.y) || p.y > std::max(pc.a.y, pc.b.y))
            return;
          const i128 t = static_cast<i128>(p.x - pc.a.x) * (pc.b.x - pc.a.x) +
                         static_cast<i128>(p.y - pc.a.y) * (pc.b.y - pc.a.y);
          on.push_back({t, p});
        });
      });
      if (on.empty()) {
        out.push_back(pc);
        continue;
      }
      std::sort(on.begin(), on.end(), [](const auto& p, const auto& q) {
        return p.first < q.first || (p.first == q.first && p.second < q.second);
      });
      on.erase(std::unique(on.begin(), on.end(),
                           [](const auto& p, const auto& q) { return p.second == q.second; }),
               on.end());
      Pt prev = pc.a;
      for (const auto& o : on) {
        out.push_back({prev, o.second, pc.cls});
        prev = o.second;
      }
      out.push_back({prev, pc.b, pc.cls});
    }
    pieces_.swap(out);
  }

  int vid(const Pt& p) const {
    return static_cast<int>(std::lower_bound(verts_.begin(), verts_.end(), p) - verts_.begin());
  }

  // The pieces merged into the undirected edges of the combined outlines;
  // an edge that no class winds across (two cutters running along it both
  // ways) separates nothing and is left out.
  void build_graph() {
    struct Key {
      int u, v, cls, dir;
    };
    std::vector<Key> keys;
    keys.reserve(pieces_.size());
    for (const Piece& p : pieces_) {
      const int a = vid(p.a), b = vid(p.b);
      keys.push_back({std::min(a, b), std::max(a, b), p.cls, a < b ? 1 : -1});
    }
    pieces_.clear();
    pieces_.shrink_to_fit();
    std::sort(keys.begin(), keys.end(),
              [](const Key& p, const Key& q) { return p.u < q.u || (p.u == q.u && p.v < q.v); });
    for (size_t i = 0; i < keys.size();) {
      GEdge g{keys[i].u, keys[i].v, {0, 0}};
      size_t j = i;
      for (; j < keys.size() && keys[j].u == g.u && keys[j].v == g.v; ++j)
        g.w[keys[j].cls] += keys[j].dir;
      if (g.w[0] != 0 || g.w[1] != 0) G_.push_back(g);
      i = j;
    }
  }

  // ---- Coverage ------------------------------------------------------------------------------

  // The coverage just left of edge e, counted along a ray that leaves it to
  // that side along an axis. The ray starts at e's middle moved a step eps to
  // the left and a step eps^2 along e (0 < eps << 1), a place on no edge, so
  // that no crossing is ambiguous. Each edge the ray crosses adds its winding
  // with the sign of the turn from the ray to the edge. `candidates` gives
  // the edges to test along a row (ray along x) or a column (along y).
  template <class Each>
  Cover cover_left(int e, bool along_y, Each each) const {
    const GEdge& g = G_[static_cast<size_t>(e)];
    const Pt& u = verts_[static_cast<size_t>(g.u)];
    const Pt& v = verts_[static_cast<size_t>(g.v)];
    // Doubled coordinates: the middle is whole.
    int64_t mx = u.x + v.x, my = u.y + v.y;
    int64_t tx = v.x - u.x, ty = v.y - u.y;
    int64_t nx = -ty, ny = tx;  // the left normal
    if (along_y) {
      std::swap(mx, my);
      std::swap(tx, ty);
      std::swap(nx, ny);
    }
    const int s = nx > 0 ? 1 : -1;  // away from e along the ray
    // Where a coordinate lies against the start across the ray: its sign.
    auto across = [&](int64_t c) {
      if (c != my) return c > my ? 1 : -1;
      if (ny != 0) return ny > 0 ? -1 : 1;
      return ty > 0 ? -1 : 1;
    };
    Cover c;
    each([&](int f) {
      if (f == e) return;
      const GEdge& h = G_[static_cast<size_t>(f)];
      const Pt& p = verts_[static_cast<size_t>(h.u)];
      const Pt& q = verts_[static_cast<size_t>(h.v)];
      int64_t ax = 2 * p.x, ay = 2 * p.y, bx = 2 * q.x, by = 2 * q.y;
      if (along_y) {
        std::swap(ax, ay);
        std::swap(bx, by);
      }
      if (across(ay) == across(by)) return;
      const i128 d = by - ay;
      const i128 ex = bx - ax;
      const i128 t0 = static_cast<i128>(ax - mx) * d + static_cast<i128>(my - ay) * ex;
      const i128 t1 = static_cast<i128>(ny) * ex - static_cast<i128>(nx) * d;
      const i128 t2 = static_cast<i128>(ty) * ex - static_cast<i128>(tx) * d;
      const int lead = t0 != 0 ? sign(t0) : t1 != 0 ? sign(t1) : sign(t2);
      if (lead == 0 || lead * sign(d) != s) return;
      // The turn from the ray to the edge (in the unswapped plane a swap
      // mirrors it).
      const int turn = (along_y ? -1 : 1) * s * sign(d);
      c.w[0] += turn * h.w[0];
      c.w[1] += turn * h.w[1];
    });
    return c;
  }

  bool in_area(const Cover& c) const { return cut_ ? (c.w[0] != 0 && c.w[1] == 0) : c.w[1] != 0; }

  // Rows and columns of the edges, for the rays.
  struct Bands {
    int64_t band = 2;
    CellList rows, cols;
  };

  Bands make_bands() const {
    Bands b;
    i128 sum = 0;
    for (const GEdge& g : G_) {
      const Pt &p = verts_[static_cast<size_t>(g.u)], &q = verts_[static_cast<size_t>(g.v)];
      sum += 2 * std::max(std::abs(q.x - p.x), std::abs(q.y - p.y));
    }
    b.band = std::max<int64_t>(2, static_cast<int64_t>(sum / static_cast<i128>(G_.size())) + 1);
    for (int f = 0; f < static_cast<int>(G_.size()); ++f) {
      const Pt& p = verts_[static_cast<size_t>(G_[static_cast<size_t>(f)].u)];
      const Pt& q = verts_[static_cast<size_t>(G_[static_cast<size_t>(f)].v)];
      for (int64_t k = floor_div(2 * std::min(p.y, q.y), b.band),
                   k2 = floor_div(2 * std::max(p.y, q.y), b.band);
           k <= k2; ++k)
        b.rows.add(static_cast<uint64_t>(k), f);
      for (int64_t k = floor_div(2 * std::min(p.x, q.x), b.band),
                   k2 = floor_div(2 * std::max(p.x, q.x), b.band);
           k <= k2; ++k)
        b.cols.add(static_cast<uint64_t>(k), f);
    }
    b.rows.finish();
    b.cols.finish();
    return b;
  }

  // The coverage left of e through the bands: along x unless e is
  // horizontal, along y when e is vertical or its column holds fewer edges.
  Cover cover_left(int e, const Bands& b) const {
    const GEdge& g = G_[static_cast<size_t>(e)];
    const Pt& u = verts_[static_cast<size_t>(g.u)];
    const Pt& v = verts_[static_cast<size_t>(g.v)];
    const uint64_t row = static_cast<uint64_t>(floor_div(u.y + v.y, b.band));
    const uint64_t col = static_cast<uint64_t>(floor_div(u.x + v.x, b.band));
    bool along_y = u.y == v.y;
    if (u.y != v.y && u.x != v.x) along_y = b.cols.count(col) < b.rows.count(row);
    return cover_left(e, along_y, [&](auto fn) {
      if (along_y)
        b.cols.each(col, fn);
      else
        b.rows.each(row, fn);
    });
  }

  // Faces: at every vertex the sides of its edges that face one another
  // across a gap (taken counter-clockwise) lie in one face. Each face gets
  // its coverage from one ray; the edges carry it to the faces beside them.
  // False when two ways give a face different coverages (pieces that cross
  // after all): the rays then decide edge by edge.
  bool classify_by_faces() {
    const int ne = static_cast<int>(G_.size());
    const int nv = static_cast<int>(verts_.size());
    // Side 2e is left of u -> v, side 2e + 1 right of it.
    std::vector<int> parent(static_cast<size_t>(2 * ne));
    std::iota(parent.begin(), parent.end(), 0);
    auto find = [&](int s) {
      while (parent[static_cast<size_t>(s)] != s) {
        parent[static_cast<size_t>(s)] =
            parent[static_cast<size_t>(parent[static_cast<size_t>(s)])];
        s = parent[static_cast<size_t>(s)];
      }
      return s;
    };
    std::vector<int> start(static_cast<size_t>(nv) + 1, 0);
    for (const GEdge& g : G_) {
      ++start[static_cast<size_t>(g.u) + 1];
      ++start[static_cast<size_t>(g.v) + 1];
    }
    for (int i = 0; i < nv; ++i) start[static_cast<size_t>(i) + 1] += start[static_cast<size_t>(i)];
    std::vector<int> inc(static_cast<size_t>(2 * ne));
    {
      std::vector<int> fill(start.begin(), start.end() - 1);
      for (int e = 0; e < ne; ++e) {
        inc[static_cast<size_t>(fill[static_cast<size_t>(G_[static_cast<size_t>(e)].u)]++)] = 2 * e;
        inc[static_cast<size_t>(fill[static_cast<size_t>(G_[static_cast<size_t>(e)].v)]++)] =
            2 * e + 1;
      }
    }
    // inc holds 2e for e leaving from its u, 2e + 1 for e leaving from its v.
    auto dir_of = [&](int o, int at) {
      const GEdge& g = G_[static_cast<size_t>(o >> 1)];
      const Pt& p = verts_[static_cast<size_t>(at)];
      const Pt& q = verts_[static_cast<size_t>((o & 1) ? g.u : g.v)];
      return Pt{q.x - p.x, q.y - p.y};
    };
    for (int at = 0; at < nv; ++at) {
      tick();
      auto b = inc.begin() + start[static_cast<size_t>(at)];
      auto en = inc.begin() + start[static_cast<size_t>(at) + 1];
      const int k = static_cast<int>(en - b);
      if (k == 0) continue;
      std::sort(b, en, [&](int x, int y) { return ccw_before(dir_of(x, at), dir_of(y, at)); });
      for (int i = 0; i < k; ++i) {
        const int o = *(b + i), p = *(b + (i + 1) % k);
        // Left of an edge leaving from u is its left side; leaving from v,
        // its right side. Right of the next edge likewise the other way.
        const int left_out = (o & 1) ? (o & ~1) + 1 : (o & ~1);
        const int right_out = (p & 1) ? (p & ~1) : (p & ~1) + 1;
        const int ra = find(left_out), rb = find(right_out);
        if (ra != rb) parent[static_cast<size_t>(ra)] = rb;
      }
    }
    // Faces and the edges beside them.
    std::vector<int> face(static_cast<size_t>(2 * ne));
    for (int s = 0; s < 2 * ne; ++s) face[static_cast<size_t>(s)] = find(s);
    std::vector<int> fstart(static_cast<size_t>(2 * ne) + 1, 0);
    for (int s = 0; s < 2 * ne; ++s)
      ++fstart[static_cast<size_t>(face[static_cast<size_t>(s)]) + 1];
    for (int s = 0; s < 2 * ne; ++s)
      fstart[static_cast<size_t>(s) + 1] += fstart[static_cast<size_t>(s)];
    std::vector<int> fsides(static_cast<size_t>(2 * ne));
    {
      std::vector<int> fill(fstart.begin(), fstart.end() - 1);
      for (int s = 0; s < 2 * ne; ++s)
        fsides[static_cast<size_t>(fill[static_cast<size_t>(face[static_cast<size_t>(s)])]++)] = s;
    }
    std::vector<Cover> fcover(static_cast<size_t>(2 * ne));
    std::vector<char> known(static_cast<size_t>(2 * ne), 0);
    std::vector<int> queue;
    Bands bands;
    bool have_bands = false;
    for (int e = 0; e < ne; ++e) {
      const int f0 = face[static_cast<size_t>(2 * e)];
      if (known[static_cast<size_t>(f0)]) continue;
      if (!have_bands) {
        bands = make_bands();
        have_bands = true;
      }
      fcover[static_cast<size_t>(f0)] = cover_left(e, bands);
      known[static_cast<size_t>(f0)] = 1;
      queue.assign(1, f0);
      while (!queue.empty()) {
        const int f = queue.back();
        queue.pop_back();
        tick();
        for (int k = fstart[static_cast<size_t>(f)]; k < fstart[static_cast<size_t>(f) + 1]; ++k) {
          const int s = fsides[static_cast<size_t>(k)];
          const GEdge& g = G_[static_cast<size_t>(s >> 1)];
          // Across the edge: left = right + w.
          Cover other = fcover[static_cast<size_t>(f)];
          const int sg = (s & 1) ? 1 : -1;
          other.w[0] += sg * g.w[0];
          other.w[1] += sg * g.w[1];
          const int of = face[static_cast<size_t>(s ^ 1)];
          if (known[static_cast<size_t>(of)]) {
            if (fcover[static_cast<size_t>(of)] != other) return false;
            continue;
          }
          fcover[static_cast<size_t>(of)] = other;
          known[static_cast<size_t>(of)] = 1;
          queue.push_back(of);
        }
      }
    }
    left_.resize(static_cast<size_t>(ne));
    for (int e = 0; e < ne; ++e)
      left_[static_cast<size_t>(e)] = fcover[static_cast<size_t>(face[static_cast<size_t>(2 * e)])];
    return true;
  }

  void classify_by_rays() {
    const Bands bands = make_bands();
    left_.resize(G_.size());
    for (int e = 0; e < static_cast<int>(G_.size()); ++e) {
      tick();
      left_[static_cast<size_t>(e)] = cover_left(e, bands);
    }
  }

  // ---- Contours ------------------------------------------------------------------------------

  // The edges that bound the area, turned so that it lies on their left,
  // linked into outlines: at each point the next edge is the first one
  // clockwise from the edge just arrived on, and a walk that comes back to
  // a point it passed is cut there, so that every outline visits each point
  // once.
  bool link(std::vector<Ring>* out) {
    struct REdge {
      int from, to;
      bool used;
    };
    std::vector<REdge> red;
    for (int e = 0; e < static_cast<int>(G_.size()); ++e) {
      const GEdge& g = G_[static_cast<size_t>(e)];
      const Cover l = left_[static_cast<size_t>(e)];
      Cover r = l;
      r.w[0] -= g.w[0];
      r.w[1] -= g.w[1];
      const bool il = in_area(l), ir = in_area(r);
      if (il == ir) continue;
      red.push_back(il ? REdge{g.u, g.v, false} : REdge{g.v, g.u, false});
    }
    const int nv = static_cast<int>(verts_.size());
    std::vector<int> out_start(static_cast<size_t>(nv) + 1, 0);
    for (const REdge& r : red) ++out_start[static_cast<size_t>(r.from) + 1];
    for (int i = 0; i < nv; ++i)
      out_start[static_cast<size_t>(i) + 1] += out_start[static_cast<size_t>(i)];
    std::vector<int> out_list(red.size());
    {
      std::vector<int> fill(out_start.begin(), out_start.end() - 1);
      for (int i = 0; i < static_cast<int>(red.size()); ++i)
        out_list[static_cast<size_t>(
            fill[static_cast<size_t>(red[static_cast<size_t>(i)].from)]++)] = i;
    }
    std::vector<int> pos(static_cast<size_t>(nv), -1);  // place of a point in the current walk
    std::vector<int> path;
    for (int s = 0; s < static_cast<int>(red.size()); ++s) {
      if (red[static_cast<size_t>(s)].used) continue;
      red[static_cast<size_t>(s)].used = true;
      path.clear();
      path.push_back(red[static_cast<size_t>(s)].from);
      pos[static_cast<size_t>(path[0])] = 0;
      int in = s;
      int v = red[static_cast<size_t>(s)].to;
      for (;;) {
        tick();
        if (pos[static_cast<size_t>(v)] >= 0) {
          const int i = pos[static_cast<size_t>(v)];
          Ring r;
          for (size_t j = static_cast<size_t>(i); j < path.size(); ++j) {
            r.push_back(verts_[static_cast<size_t>(path[j])]);
            if (static_cast<int>(j) > i) pos[static_cast<size_t>(path[j])] = -1;
          }
          path.resize(static_cast<size_t>(i) + 1);
          drop_collinear(r);
          if (r.size() >= 3 && area2(r) != 0) out->push_back(std::move(r));
          if (i == 0) break;
        } else {
          pos[static_cast<size_t>(v)] = static_cast<int>(path.size());
          path.push_back(v);
        }
        const Pt& pv = verts_[static_cast<size_t>(v)];
        const Pt& from = verts_[static_cast<size_t>(red[static_cast<size_t>(in)].from)];
        const Pt back{from.x - pv.x, from.y - pv.y};
        int best = -1;
        Pt best_d{0, 0};
        for (int k = out_start[static_cast<size_t>(v)]; k < out_start[static_cast<size_t>(v) + 1];
             ++k) {
          const int o = out_list[static_cast<size_t>(k)];
          if (red[static_cast<size_t>(o)].used) continue;
          const Pt& to = verts_[static_cast<size_t>(red[static_cast<size_t>(o)].to)];
          const Pt d{to.x - pv.x, to.y - pv.y};
          if (best < 0 || cw_before(back, d, best_d)) {
            best = o;
            best_d = d;
          }
        }
        if (best < 0) {
          for (int p : path) pos[static_cast<size_t>(p)] = -1;
          return false;  // an edge arrives where none leaves
        }
        red[static_cast<size_t>(best)].used = true;
        in = best;
        v = red[static_cast<size_t>(best)].to;
      }
      pos[static_cast<size_t>(path[0])] = -1;
    }
    return true;
  }
};

gpoly* poly_of(const Ring& r) {
  gpnt* head = nullptr;
  gpnt* tail = nullptr;
  for (const Pt& p : r)
    tail = pnt_insert(&head, tail, static_cast<int32_t>(p.x), static_cast<int32_t>(p.y));
  gpoly* poly = poly_new(head);
  pnt_free_list(&head);
  return poly;
}

glist* area_list(AreaRun& run) {
  std::vector<Ring> rings;
  if (!run.run(&rings)) {
    ++poly_trace_failures;
    return nullptr;
  }
  glist* list = nullptr;
  for (auto it = rings.rbegin(); it != rings.rend(); ++it) poly_list_push(&list, poly_of(*it));
  return list;
}

}  // namespace

glist* poly_area_union(const gpoly* const* polys, size_t count, void (*progress)()) {
  AreaRun run(false, progress);
  for (size_t i = 0; i < count; ++i) run.add(polys[i], 1);
  return area_list(run);
}

glist* poly_area_cut(const gpoly* outline, const gpoly* const* cutters, size_t count,
                     void (*progress)()) {
  if (!outline || !outline->pnts) return nullptr;
  if (count == 0) {
    glist* list = nullptr;
    poly_list_push(&list, poly_copy(outline));
    return list;
  }
  AreaRun run(true, progress);
  run.add(outline, 0);
  for (size_t i = 0; i < count; ++i) run.add(cutters[i], 1);
  return area_list(run);
}
