#include "libs/graph/polyarea.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <numeric>
#include <utility>
#include <vector>

#include "libs/graph/geom.h"
#include "libs/graph/poly_ring.h"
#include "libs/graph/polymerge.h"
#include "libs/graph/trig.h"

bool poly_area_rays_only = false;

namespace {

using namespace poly_ring;

// Items filed under the cells of a grid over a box: the items of each cell
// in the order they were filed (an item filed twice under a cell is there
// twice). The cells are squares of a side chosen by the caller, made larger
// when the box would hold many more cells than items.
class Grid {
 public:
  Grid(int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t side, size_t items) {
    x0_ = x1 - 2;
    y0_ = y1 - 2;
    const int64_t w = x2 - x1 + 5, h = y2 - y1 + 5;
    const i128 limit = 2 * static_cast<i128>(items) + 4096;
    side_ = std::max<int64_t>(side, 1);
    while (static_cast<i128>(w / side_ + 1) * (h / side_ + 1) > limit) side_ *= 2;
    nx_ = w / side_ + 1;
    ny_ = h / side_ + 1;
  }
  int64_t side() const { return side_; }
  size_t cell_of(int64_t x, int64_t y) const { return cell(col(x), row(y)); }
  int64_t col(int64_t x) const {
    return std::clamp<int64_t>(floor_div(x - x0_, side_), 0, nx_ - 1);
  }
  int64_t row(int64_t y) const {
    return std::clamp<int64_t>(floor_div(y - y0_, side_), 0, ny_ - 1);
  }
  int64_t cols() const { return nx_; }
  int64_t rows() const { return ny_; }
  size_t cell(int64_t cx, int64_t cy) const { return static_cast<size_t>(cy * nx_ + cx); }

  // Calls fn(cell) for every cell that the closed segment a-b meets (a cell
  // may be named more than once). A cell is the half-open square
  // [x0 + cx s, x0 + (cx + 1) s) x ..., so two figures that share a point both
  // name the cell of that point.
  template <class F>
  void segment_cells(const Pt& a, const Pt& b, F fn) const {
    const int64_t x1 = std::min(a.x, b.x), x2 = std::max(a.x, b.x);
    const int64_t dx = b.x - a.x, dy = b.y - a.y;
    for (int64_t cx = col(x1), cx2 = col(x2); cx <= cx2; ++cx) {
      int64_t lo, hi;
      if (dx == 0) {
        lo = std::min(a.y, b.y);
        hi = std::max(a.y, b.y);
      } else {
        // The segment's y over the part of it within the column.
        const int64_t cl = std::max(x1, x0_ + cx * side_);
        const int64_t cr = std::min(x2, x0_ + (cx + 1) * side_);
        const i128 q = dx > 0 ? dx : -dx;
        const int sg = dx > 0 ? 1 : -1;
        auto num = [&](int64_t x) {
          return sg * (static_cast<i128>(a.y) * dx + static_cast<i128>(x - a.x) * dy);
        };
        const i128 nl = num(cl), nr = num(cr);
        lo = static_cast<int64_t>(floor_div128(std::min(nl, nr), q));
        hi = static_cast<int64_t>(-floor_div128(-std::max(nl, nr), q));
      }
      for (int64_t cy = row(lo), cy2 = row(hi); cy <= cy2; ++cy) fn(cell(cx, cy));
    }
  }
  // Every cell the box x1..x2, y1..y2 meets.
  template <class F>
  void box_cells(int64_t x1, int64_t y1, int64_t x2, int64_t y2, F fn) const {
    for (int64_t cx = col(x1), cx2 = col(x2); cx <= cx2; ++cx)
      for (int64_t cy = row(y1), cy2 = row(y2); cy <= cy2; ++cy) fn(cell(cx, cy));
  }

  void file(size_t cell, int item) { filed_.push_back({static_cast<uint32_t>(cell), item}); }
  // Sorts the filed items into their cells.
  void finish() {
    start_.assign(static_cast<size_t>(nx_ * ny_) + 1, 0);
    for (const auto& f : filed_) ++start_[f.first + 1];
    for (size_t i = 1; i < start_.size(); ++i) start_[i] += start_[i - 1];
    items_.resize(filed_.size());
    std::vector<uint32_t> fill(start_.begin(), start_.end() - 1);
    for (const auto& f : filed_) items_[fill[f.first]++] = f.second;
    filed_.clear();
    filed_.shrink_to_fit();
  }
  template <class F>
  void each(size_t cell, F fn) const {
    for (uint32_t k = start_[cell]; k < start_[cell + 1]; ++k) fn(items_[k]);
  }

 private:
  int64_t x0_ = 0, y0_ = 0, side_ = 1, nx_ = 1, ny_ = 1;
  std::vector<std::pair<uint32_t, int>> filed_;
  std::vector<uint32_t> start_;
  std::vector<int> items_;
};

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

// A piece of an input edge after routing, in its outline's direction: its
// ends as hot points.
struct Piece {
  int a, b;
  int cls;
  bool on_line;  // both ends on the line of its input edge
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

  // Room for the edges of polygons of `points` points in all.
  void reserve(size_t points) { edges_.reserve(points); }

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
    if (poly_area_rays_only || !classify_by_faces()) classify_by_rays();
    return link(out);
  }

 private:
  bool cut_;
  void (*progress_)();
  int64_t ticks_ = 0;
  std::vector<InEdge> edges_;
  int64_t bx1_ = INT64_MAX, by1_ = INT64_MAX, bx2_ = INT64_MIN, by2_ = INT64_MIN;  // their box
  std::vector<Pt> hot_;
  std::vector<Piece> pieces_;
  std::vector<char> used_;  // hot points that pieces end at
  std::vector<int> vid_;    // the vertex of each hot point, or -1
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
    for (const InEdge& e : edges_) {
      bx1_ = std::min({bx1_, e.a.x, e.b.x});
      by1_ = std::min({by1_, e.a.y, e.b.y});
      bx2_ = std::max({bx2_, e.a.x, e.b.x});
      by2_ = std::max({by2_, e.a.y, e.b.y});
    }
    hot_.reserve(edges_.size() * 2);
    for (const InEdge& e : edges_) hot_.push_back(e.a);
    Grid cells(bx1_, by1_, bx2_, by2_, cell_side_for(edges_.begin(), edges_.end()), edges_.size());
    for (int i = 0; i < static_cast<int>(edges_.size()); ++i)
      cells.segment_cells(edges_[static_cast<size_t>(i)].a, edges_[static_cast<size_t>(i)].b,
                          [&](size_t c) { cells.file(c, i); });
    cells.finish();
    std::vector<int> seen(edges_.size(), -1);
    for (int i = 0; i < static_cast<int>(edges_.size()); ++i) {
      tick();
      const InEdge& ea = edges_[static_cast<size_t>(i)];
      cells.segment_cells(ea.a, ea.b, [&](size_t c) {
        cells.each(c, [&](int j) {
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
    Pt at;
    if (edges_meet(ea.a, ea.b, eb.a, eb.b, &at) == EdgeMeet::cross) hot_.push_back(at);
  }

  // Every edge routed through the hot points whose pixel it passes. A piece
  // whose ends both lie on its edge's line is marked: no point where other
  // pieces end can lie inside it (the edge would have passed that point's
  // pixel and been routed through it).
  void route() {
    Grid hot_cells(bx1_, by1_, bx2_, by2_, cell_side_for(edges_.begin(), edges_.end()),
                   hot_.size());
    for (int h = 0; h < static_cast<int>(hot_.size()); ++h) {
      const Pt& p = hot_[static_cast<size_t>(h)];
      hot_cells.box_cells(p.x - 1, p.y - 1, p.x + 1, p.y + 1,
                          [&](size_t c) { hot_cells.file(c, h); });
    }
    hot_cells.finish();
    auto hot_id = [&](const Pt& p) {
      return static_cast<int>(std::lower_bound(hot_.begin(), hot_.end(), p) - hot_.begin());
    };
    used_.assign(hot_.size(), 0);
    std::vector<int> seen(hot_.size(), -1);
    std::vector<std::pair<i128, int>> on;
    pieces_.reserve(edges_.size() + edges_.size() / 2);
    for (int ei = 0; ei < static_cast<int>(edges_.size()); ++ei) {
      tick();
      const InEdge& e = edges_[static_cast<size_t>(ei)];
      on.clear();
      const int64_t x1 = std::min(e.a.x, e.b.x) - 1, x2 = std::max(e.a.x, e.b.x) + 1;
      const int64_t y1 = std::min(e.a.y, e.b.y) - 1, y2 = std::max(e.a.y, e.b.y) + 1;
      const i128 span = static_cast<i128>(std::abs(e.b.x - e.a.x)) + std::abs(e.b.y - e.a.y);
      hot_cells.segment_cells(e.a, e.b, [&](size_t c) {
        hot_cells.each(c, [&](int h) {
          if (seen[static_cast<size_t>(h)] == ei) return;
          seen[static_cast<size_t>(h)] = ei;
          const Pt& p = hot_[static_cast<size_t>(h)];
          if (p.x < x1 || p.x > x2 || p.y < y1 || p.y > y2) return;
          // The line passes the unit square round p only within half the
          // square's width across it.
          const i128 off = cross(e.a, e.b, p);
          if (2 * (off < 0 ? -off : off) > span) return;
          if (p == e.a || p == e.b || !seg_hits_pixel(e.a, e.b, p)) return;
          const i128 t = static_cast<i128>(p.x - e.a.x) * (e.b.x - e.a.x) +
                         static_cast<i128>(p.y - e.a.y) * (e.b.y - e.a.y);
          on.push_back({t, h});
        });
      });
      const int a = hot_id(e.a), b = hot_id(e.b);
      used_[static_cast<size_t>(a)] = used_[static_cast<size_t>(b)] = 1;
      if (on.empty()) {
        pieces_.push_back({a, b, e.cls, true});
        continue;
      }
      // Hot points are sorted, so their ids order them as their points do.
      std::sort(on.begin(), on.end());
      int prev = a;
      bool prev_on = true;
      for (const auto& o : on) {
        const bool now_on = cross(e.a, e.b, hot_[static_cast<size_t>(o.second)]) == 0;
        used_[static_cast<size_t>(o.second)] = 1;
        if (o.second != prev) pieces_.push_back({prev, o.second, e.cls, prev_on && now_on});
        prev = o.second;
        prev_on = now_on;
      }
      if (b != prev) pieces_.push_back({prev, b, e.cls, prev_on});
    }
  }

  // A routed piece may run exactly through a point where other pieces end
  // (a point whose pixel its edge did not pass): it is split there, so that
  // pieces meet only at their ends. The vertices are the hot points that
  // pieces end at, in the order of the points.
  void split_at_vertices() {
    vid_.assign(hot_.size(), -1);
    verts_.clear();
    for (size_t h = 0; h < hot_.size(); ++h)
      if (used_[h]) {
        vid_[h] = static_cast<int>(verts_.size());
        verts_.push_back(hot_[h]);
      }
    used_.clear();
    used_.shrink_to_fit();
    size_t off_line = 0;
    for (const Piece& p : pieces_) off_line += !p.on_line;
    if (off_line == 0) return;
    int64_t sum = 0;
    for (const Piece& p : pieces_) {
      const Pt &a = hot_[static_cast<size_t>(p.a)], &b = hot_[static_cast<size_t>(p.b)];
      sum += std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    }
    Grid cells(bx1_, by1_, bx2_, by2_,
               std::max<int64_t>(2, sum / static_cast<int64_t>(pieces_.size()) + 1), verts_.size());
    for (size_t h = 0; h < hot_.size(); ++h)
      if (vid_[h] >= 0) cells.file(cells.cell_of(hot_[h].x, hot_[h].y), static_cast<int>(h));
    cells.finish();
    std::vector<std::pair<i128, int>> on;
    const size_t n = pieces_.size();
    for (size_t i = 0; i < n; ++i) {
      tick();
      const Piece pc = pieces_[i];
      if (pc.on_line) continue;
      const Pt &a = hot_[static_cast<size_t>(pc.a)], &b = hot_[static_cast<size_t>(pc.b)];
      on.clear();
      cells.segment_cells(a, b, [&](size_t c) {
        cells.each(c, [&](int h) {
          const Pt& p = hot_[static_cast<size_t>(h)];
          if (h == pc.a || h == pc.b || cross(a, b, p) != 0) return;
          if (p.x < std::min(a.x, b.x) || p.x > std::max(a.x, b.x) || p.y < std::min(a.y, b.y) ||
              p.y > std::max(a.y, b.y))
            return;
          const i128 t = static_cast<i128>(p.x - a.x) * (b.x - a.x) +
                         static_cast<i128>(p.y - a.y) * (b.y - a.y);
          on.push_back({t, h});
        });
      });
      if (on.empty()) continue;
      std::sort(on.begin(), on.end());
      on.erase(std::unique(on.begin(), on.end()), on.end());
      int prev = pc.a;
      for (size_t k = 0; k < on.size(); ++k) {
        const Piece part{prev, on[k].second, pc.cls, true};
        if (k == 0)
          pieces_[i] = part;
        else
          pieces_.push_back(part);
        prev = on[k].second;
      }
      pieces_.push_back({prev, pc.b, pc.cls, true});
    }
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
      const int a = vid_[static_cast<size_t>(p.a)], b = vid_[static_cast<size_t>(p.b)];
      keys.push_back({std::min(a, b), std::max(a, b), p.cls, a < b ? 1 : -1});
    }
    pieces_.clear();
    pieces_.shrink_to_fit();
    vid_.clear();
    vid_.shrink_to_fit();
    G_.reserve(keys.size());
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

  // The coverage just beside edge e (on its left, or with `right` on its
  // right), counted along a ray that leaves it to that side along an axis.
  // The ray starts at e's middle moved a step eps to that side and a step
  // eps^2 along e, turned so that the side is its left (0 < eps << 1): a
  // place on no edge, so that no crossing is ambiguous. Each edge the ray
  // crosses adds its winding with the sign of the turn from the ray to the
  // edge. `each` gives the edges that may cross it.
  template <class Each>
  Cover cover_side(int e, bool right, bool along_y, Each each) const {
    const GEdge& g = G_[static_cast<size_t>(e)];
    const Pt& u = verts_[static_cast<size_t>(right ? g.v : g.u)];
    const Pt& v = verts_[static_cast<size_t>(right ? g.u : g.v)];
    // Doubled coordinates: the middle is whole.
    int64_t mx = u.x + v.x, my = u.y + v.y;
    int64_t tx = v.x - u.x, ty = v.y - u.y;
    int64_t nx = -ty, ny = tx;  // the normal to the side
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

  // The edges filed under the rows (along_y: columns) of doubled
  // coordinates their extent meets, for the rays; an edge along the row
  // meets no ray along it and is left out.
  struct Bands {
    int64_t origin = 0, band = 2;
    std::vector<uint32_t> start;
    std::vector<int> items;
    size_t of(int64_t c2) const {
      return static_cast<size_t>(std::clamp<int64_t>(floor_div(c2 - origin, band), 0,
                                                     static_cast<int64_t>(start.size()) - 2));
    }
  };

  Bands make_bands(bool along_y) const {
    Bands b;
    i128 sum = 0;
    for (const GEdge& g : G_) {
      const Pt &p = verts_[static_cast<size_t>(g.u)], &q = verts_[static_cast<size_t>(g.v)];
      sum += 2 * std::max(std::abs(q.x - p.x), std::abs(q.y - p.y));
    }
    b.band = std::max<int64_t>(2, static_cast<int64_t>(sum / static_cast<i128>(G_.size())) + 1);
    b.origin = 2 * (along_y ? bx1_ : by1_);
    const int64_t extent = 2 * (along_y ? bx2_ - bx1_ : by2_ - by1_);
    b.start.assign(static_cast<size_t>(extent / b.band) + 2, 0);
    auto span = [&](const GEdge& g, size_t* k1, size_t* k2) {
      const Pt& p = verts_[static_cast<size_t>(g.u)];
      const Pt& q = verts_[static_cast<size_t>(g.v)];
      const int64_t c1 = along_y ? p.x : p.y, c2 = along_y ? q.x : q.y;
      if (c1 == c2) return false;
      *k1 = b.of(2 * std::min(c1, c2));
      *k2 = b.of(2 * std::max(c1, c2));
      return true;
    };
    std::vector<uint32_t> count(b.start.size(), 0);
    size_t k1 = 0, k2 = 0;
    for (const GEdge& g : G_)
      if (span(g, &k1, &k2))
        for (size_t k = k1; k <= k2; ++k) ++count[k];
    for (size_t k = 0; k + 1 < b.start.size(); ++k) b.start[k + 1] = b.start[k] + count[k];
    b.items.resize(b.start.back());
    std::vector<uint32_t>& fill = count;
    std::copy(b.start.begin(), b.start.end() - 1, fill.begin());
    for (int f = 0; f < static_cast<int>(G_.size()); ++f)
      if (span(G_[static_cast<size_t>(f)], &k1, &k2))
        for (size_t k = k1; k <= k2; ++k) b.items[fill[k]++] = f;
    return b;
  }

  // The coverage left of e through the bands (along x unless e is
  // horizontal, then along y): the ray runs towards the nearer end of its
  // row and gives the coverage of the side it leaves; the other side
  // differs by e's winding.
  Cover cover_left(int e, const Bands& rows, const Bands& cols) const {
    const GEdge& g = G_[static_cast<size_t>(e)];
    const Pt& u = verts_[static_cast<size_t>(g.u)];
    const Pt& v = verts_[static_cast<size_t>(g.v)];
    const bool along_y = u.y == v.y;
    const Bands& b = along_y ? cols : rows;
    const size_t k = b.of(along_y ? u.x + v.x : u.y + v.y);
    // Along the ray (doubled): the middle, and the extent's ends.
    const int64_t m = along_y ? u.y + v.y : u.x + v.x;
    const int64_t lo = 2 * (along_y ? by1_ : bx1_), hi = 2 * (along_y ? by2_ : bx2_);
    // The left side's ray runs along +axis when the left normal points so.
    const int64_t n_axis = along_y ? v.x - u.x : -(v.y - u.y);
    const bool up = m - lo > hi - m;  // the nearer end is the upper one
    const bool right = up != (n_axis > 0);
    Cover c = cover_side(e, right, along_y, [&](auto fn) {
      for (uint32_t i = b.start[k]; i < b.start[k + 1]; ++i) {
        // Only edges reaching the middle or beyond it the ray's way.
        const int f = b.items[i];
        const GEdge& h = G_[static_cast<size_t>(f)];
        const Pt& p = verts_[static_cast<size_t>(h.u)];
        const Pt& q = verts_[static_cast<size_t>(h.v)];
        const int64_t a = 2 * (along_y ? p.y : p.x), c = 2 * (along_y ? q.y : q.x);
        if (up ? std::max(a, c) >= m : std::min(a, c) <= m) fn(f);
      }
    });
    if (right) {
      c.w[0] += g.w[0];
      c.w[1] += g.w[1];
    }
    return c;
  }

  // Faces: the edges are taken both ways (half-edge 2e runs u -> v, 2e + 1
  // v -> u), each with the face on its left. Round a vertex, the half-edges
  // leaving it are sorted counter-clockwise; the face left of a half-edge
  // arriving at a vertex goes on along the half-edge that leaves the vertex
  // next clockwise from its way back. Following that from half-edge to
  // half-edge gives the boundary cycles of the faces. Each cycle gets its
  // coverage from one ray, or from a cycle beside it across an edge. False
  // when two ways give a cycle different coverages (pieces that cross after
  // all): the rays then decide edge by edge.
  bool classify_by_faces() {
    const int ne = static_cast<int>(G_.size());
    const int nv = static_cast<int>(verts_.size());
    const int nh = 2 * ne;
    auto origin = [&](int h) {
      const GEdge& g = G_[static_cast<size_t>(h >> 1)];
      return (h & 1) ? g.v : g.u;
    };
    std::vector<int> start(static_cast<size_t>(nv) + 1, 0);
    for (const GEdge& g : G_) {
      ++start[static_cast<size_t>(g.u) + 1];
      ++start[static_cast<size_t>(g.v) + 1];
    }
    for (int i = 0; i < nv; ++i) start[static_cast<size_t>(i) + 1] += start[static_cast<size_t>(i)];
    std::vector<int> out(static_cast<size_t>(nh));
    {
      std::vector<int> fill(start.begin(), start.end() - 1);
      for (int h = 0; h < nh; ++h)
        out[static_cast<size_t>(fill[static_cast<size_t>(origin(h))]++)] = h;
    }
    auto dir_of = [&](int h) {
      const GEdge& g = G_[static_cast<size_t>(h >> 1)];
      const Pt& p = verts_[static_cast<size_t>((h & 1) ? g.v : g.u)];
      const Pt& q = verts_[static_cast<size_t>((h & 1) ? g.u : g.v)];
      return Pt{q.x - p.x, q.y - p.y};
    };
    std::vector<int> pos(static_cast<size_t>(nh));
    for (int at = 0; at < nv; ++at) {
      tick();
      const int b = start[static_cast<size_t>(at)], en = start[static_cast<size_t>(at) + 1];
      // Two half-edges are in either order a cycle round the vertex.
      if (en - b > 2)
        std::sort(out.begin() + b, out.begin() + en,
                  [&](int x, int y) { return ccw_before(dir_of(x), dir_of(y)); });
      for (int k = b; k < en; ++k) pos[static_cast<size_t>(out[static_cast<size_t>(k)])] = k - b;
    }
    auto next = [&](int h) {
      const int t = origin(h ^ 1);
      const int b = start[static_cast<size_t>(t)], k = start[static_cast<size_t>(t) + 1] - b;
      return out[static_cast<size_t>(b + (pos[static_cast<size_t>(h ^ 1)] + k - 1) % k)];
    };
    // The cycles, each a run of `order`.
    std::vector<int> cycle(static_cast<size_t>(nh), -1);
    std::vector<int> order;
    order.reserve(static_cast<size_t>(nh));
    std::vector<int> cstart;
    for (int h0 = 0; h0 < nh; ++h0) {
      if (cycle[static_cast<size_t>(h0)] >= 0) continue;
      const int c = static_cast<int>(cstart.size());
      cstart.push_back(static_cast<int>(order.size()));
      for (int h = h0; cycle[static_cast<size_t>(h)] < 0; h = next(h)) {
        cycle[static_cast<size_t>(h)] = c;
        order.push_back(h);
      }
    }
    const int nc = static_cast<int>(cstart.size());
    cstart.push_back(static_cast<int>(order.size()));
    std::vector<Cover> ccover(static_cast<size_t>(nc));
    std::vector<char> known(static_cast<size_t>(nc), 0);
    std::vector<int> queue;
    const Bands rows = make_bands(false);
    Bands cols;
    for (int c0 = 0; c0 < nc; ++c0) {
      if (known[static_cast<size_t>(c0)]) continue;
      // The cycle's coverage from a half-edge of it that a ray along x
      // leaves (one that is not horizontal), else along y.
      int seed = -1;
      for (int k = cstart[static_cast<size_t>(c0)]; k < cstart[static_cast<size_t>(c0) + 1]; ++k) {
        const int h = order[static_cast<size_t>(k)];
        const GEdge& g = G_[static_cast<size_t>(h >> 1)];
        if (verts_[static_cast<size_t>(g.u)].y != verts_[static_cast<size_t>(g.v)].y) {
          seed = h;
          break;
        }
      }
      if (seed < 0) {
        if (cols.start.empty()) cols = make_bands(true);
        seed = order[static_cast<size_t>(cstart[static_cast<size_t>(c0)])];
      }
      Cover c = cover_left(seed >> 1, rows, cols);
      if (seed & 1) {
        c.w[0] -= G_[static_cast<size_t>(seed >> 1)].w[0];
        c.w[1] -= G_[static_cast<size_t>(seed >> 1)].w[1];
      }
      ccover[static_cast<size_t>(c0)] = c;
      known[static_cast<size_t>(c0)] = 1;
      queue.assign(1, c0);
      while (!queue.empty()) {
        const int cy = queue.back();
        queue.pop_back();
        tick();
        for (int k = cstart[static_cast<size_t>(cy)]; k < cstart[static_cast<size_t>(cy) + 1];
             ++k) {
          const int h = order[static_cast<size_t>(k)];
          const GEdge& g = G_[static_cast<size_t>(h >> 1)];
          // Across the edge: left of u -> v = right of it + w.
          Cover other = ccover[static_cast<size_t>(cy)];
          const int sg = (h & 1) ? 1 : -1;
          other.w[0] += sg * g.w[0];
          other.w[1] += sg * g.w[1];
          const int oc = cycle[static_cast<size_t>(h ^ 1)];
          if (known[static_cast<size_t>(oc)]) {
            if (ccover[static_cast<size_t>(oc)] != other) return false;
            continue;
          }
          ccover[static_cast<size_t>(oc)] = other;
          known[static_cast<size_t>(oc)] = 1;
          queue.push_back(oc);
        }
      }
    }
    left_.resize(static_cast<size_t>(ne));
    for (int e = 0; e < ne; ++e)
      left_[static_cast<size_t>(e)] =
          ccover[static_cast<size_t>(cycle[static_cast<size_t>(2 * e)])];
    return true;
  }

  void classify_by_rays() {
    const Bands rows = make_bands(false), cols = make_bands(true);
    left_.resize(G_.size());
    for (int e = 0; e < static_cast<int>(G_.size()); ++e) {
      tick();
      left_[static_cast<size_t>(e)] = cover_left(e, rows, cols);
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

// The points of the polygons.
size_t points_of(const gpoly* const* polys, size_t count) {
  size_t n = 0;
  for (size_t i = 0; i < count; ++i)
    for (const gpnt* p = polys[i] ? polys[i]->pnts : nullptr; p; p = p->next) ++n;
  return n;
}

}  // namespace

glist* poly_area_union(const gpoly* const* polys, size_t count, void (*progress)()) {
  AreaRun run(false, progress);
  run.reserve(points_of(polys, count));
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
  run.reserve(points_of(&outline, 1) + points_of(cutters, count));
  run.add(outline, 0);
  for (size_t i = 0; i < count; ++i) run.add(cutters[i], 1);
  return area_list(run);
}
