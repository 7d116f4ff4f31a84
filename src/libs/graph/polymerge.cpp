#include "libs/graph/polymerge.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "libs/graph/isect.h"
#include "libs/graph/poly_ring.h"
#include "libs/graph/trig.h"

int64_t poly_trace_failures = 0;
bool poly_merge_plain_search = false;

namespace {

using namespace poly_ring;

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
  std::vector<Ring> loops;     // region on the left: outer outlines counter-clockwise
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
    Pt at;
    switch (edges_meet(ea.a, ea.b, eb.a, eb.b, &at)) {
      case EdgeMeet::apart:
      case EdgeMeet::parallel:
        return;
      case EdgeMeet::collinear:
        // Parallel edges meet only when collinear (the boxes overlap).
        *contact = true;
        return;
      case EdgeMeet::cross:
        *contact = true;
        ++*crossings;
        hot->push_back({at, 4});
        return;
    }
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
  int start, end;  // the first vertex and the vertex after the last edge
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
  auto first_to = [&](int r) {
    return red[r].chain >= 0 ? chains[red[r].chain].first_to : verts[red[r].to];
  };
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
  const Outcome out = classify_and_link(verts, G, {}, ccw, diff, cap, side_inside, res, &walks);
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
    if (pnt_in_poly_test(mx, my, inner, 0) == 1 && pnt_in_poly_test(mx, my, outer, 0) == 1)
      return 1;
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

// An entry of the list being cut: its node (or its kept ring), its place in
// the list order (a lower key lies nearer the front) and its box.
struct ListEntry {
  glist* node;
  int64_t key;
  bool alive;
  int32_t x1, y1, x2, y2;
  int points;
  int kept = -1;  // the kept ring standing for the polygon, without a node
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
  // Entries that have gone are dropped from the cells looked at.
  void query(const std::vector<ListEntry>& all, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
             std::vector<int>* out, std::vector<int64_t>* stamp, int64_t mark) {
    out->clear();
    auto take = [&](int id) {
      if ((*stamp)[id] == mark) return;
      (*stamp)[id] = mark;
      const ListEntry& e = all[id];
      if (e.x1 > x2 || e.x2 < x1 || e.y1 > y2 || e.y2 < y1) return;
      out->push_back(id);
    };
    auto take_all = [&](std::vector<int>& ids) {
      for (size_t i = 0; i < ids.size();) {
        if (!all[ids[i]].alive) {
          ids[i] = ids.back();
          ids.pop_back();
          continue;
        }
        take(ids[i++]);
      }
    };
    int64_t cx1, cy1, cx2, cy2;
    cells(x1, y1, x2, y2, &cx1, &cy1, &cx2, &cy2);
    if ((cx2 - cx1 + 1) * (cy2 - cy1 + 1) > static_cast<int64_t>(grid_.size()) + kBigCells) {
      for (int id = 0; id < static_cast<int>(all.size()); ++id)
        if (all[id].alive) take(id);
    } else {
      take_all(big_);
      for (int64_t cy = cy1; cy <= cy2; ++cy)
        for (int64_t cx = cx1; cx <= cx2; ++cx) {
          auto it = grid_.find(key(cx, cy));
          if (it == grid_.end()) continue;
          take_all(it->second);
        }
    }
    std::sort(out->begin(), out->end(), [&](int a, int b) { return all[a].key < all[b].key; });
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
      return std::max(e.x1, e.x2) >= x1 && std::min(e.x1, e.x2) <= x2 &&
             std::max(e.y1, e.y2) >= y1 && std::min(e.y1, e.y2) <= y2;
    };
    for (int i : long_)
      if (meets(i)) return true;
    const int64_t cx1 = floor_div(x1), cx2 = floor_div(x2), cy1 = floor_div(y1),
                  cy2 = floor_div(y2);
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
      const i128 num =
          static_cast<i128>(e.x1 - x) * (e.y2 - e.y1) + static_cast<i128>(y - e.y1) * (e.x2 - e.x1);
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

// ---- Kept outlines ----
//
// A list subtraction with many cutters along the outline of one large polygon
// would rebuild that outline at every cut. Instead such an outline is kept,
// while the list is cut, as a ring of vertices held in a balanced tree in
// outline order (a treap that gives the place of a vertex, the box, the point
// count and the area of any run of the outline), with spatial indexes of its
// edges and vertices. A cut then looks only at the edges near the cutter:
// the runs of edges away from it stand as single edges of the combined
// outlines ("chains"), and the result is spliced from those runs and the new
// pieces. The cut follows the steps of the tracing above exactly, so that
// the list ends as if every polygon had been rebuilt; only the outlines it
// keeps (counter-clockwise, as outer outlines of a subtraction are) are
// held so, holes stay plain polygons.

// Segment a-b meets the closed box x1..x2, y1..y2.
bool seg_meets_box(const Pt& a, const Pt& b, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  if (std::max(a.x, b.x) < x1 || std::min(a.x, b.x) > x2 || std::max(a.y, b.y) < y1 ||
      std::min(a.y, b.y) > y2)
    return false;
  const Pt c[4] = {{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
  int pos = 0, neg = 0;
  for (const Pt& q : c) {
    const int s = sign(cross(a, b, q));
    pos += s > 0;
    neg += s < 0;
  }
  return pos < 4 && neg < 4;
}

// Number of grid levels needed for cells of side `cell` to reach a side of
// at least `extent`.
int levels_for(int64_t cell, int64_t extent) {
  int l = 1;
  while ((cell << (l - 1)) < extent && l < 40) ++l;
  return l;
}

class KeptRings {
 public:
  // Cells of about `cell` units; the rings will lie within `extent` units
  // of the origin's cell grid.
  KeptRings(int64_t cell, int64_t extent)
      : cell_(std::max<int64_t>(cell, 1)), levels_(levels_for(cell_, extent) + 1) {
    edge_cells_.resize(levels_);
    edge_count_.assign(levels_, 0);
    vert_counts_.resize(levels_);
  }

  // A new kept ring of the points (a clean outline: no point twice, no
  // collinear points, counter-clockwise); returns its handle.
  int add_ring(const Ring& r) {
    int root = -1;
    std::vector<int> ids;
    ids.reserve(r.size());
    for (const Pt& p : r) {
      ids.push_back(new_vertex(p));
      root = merge(root, ids.back());
    }
    node(root).par = -1;
    link_run(ids);
    return root;
  }

  Box box(int root) const {
    const Node& n = node(root);
    return {n.x1, n.y1, n.x2, n.y2};
  }
  int count(int root) const { return node(root).size; }
  i128 area2(int root) const {
    const Node& n = node(root);
    return n.cs + pt_cross(node(n.last).p, node(n.first).p);
  }
  Ring points(int root) const {
    Ring r;
    r.reserve(node(root).size);
    in_order(root, &r);
    return r;
  }
  // Frees nothing: the vertices of a ring that goes out of the list stay in
  // the store, dead.
  void drop(int root) { kill_tree(root); }

  // Whether the point q (doubled coordinates, moved an infinitely small
  // step) lies inside the ring.
  bool inside(int root, const NearPt& q) {
    const Box b = box(root);
    // The ray goes out by the nearest side of the box, so that it meets few
    // edges.
    const int64_t d[4] = {2 * b.x2 - q.X, 2 * b.y2 - q.Y, q.X - 2 * b.x1, q.Y - 2 * b.y1};
    int dir = 0;
    for (int k = 1; k < 4; ++k)
      if (d[k] < d[dir]) dir = k;
    if (d[dir] < 0) return false;  // beyond the box
    const int64_t x = floor_div(q.X, 2), y = floor_div(q.Y, 2);
    Box qb{x - 1, y - 1, x + 2, y + 2};
    if (dir == 0) qb.x2 = b.x2;
    if (dir == 1) qb.y2 = b.y2;
    if (dir == 2) qb.x1 = b.x1;
    if (dir == 3) qb.y1 = b.y1;
    NearPt m = q;
    if (dir >= 2) m = dir == 2 ? mirror_x(q) : mirror_y(q);
    bool in = false;
    query_edges(qb, [&](int v) {
      if (root_of(v) != root) return;
      Pt a{2 * node(v).p.x, 2 * node(v).p.y},
          c{2 * node(node(v).nxt).p.x, 2 * node(node(v).nxt).p.y};
      if (dir == 2) a.x = -a.x, c.x = -c.x;
      if (dir == 3) a.y = -a.y, c.y = -c.y;
      if (near_ray_crosses(m, a, c, dir == 1 || dir == 3)) in = !in;
    });
    return in;
  }

  // The result of a cut: the pieces in the order they go to the front of the
  // list, each a kept ring or a plain polygon.
  struct Piece {
    int root;      // or -1
    gpoly* plain;  // or null
  };

  // The kept ring minus the cutter, as poly_subtract(p, cutter) gives it for
  // the ring's polygon p. Returns that result, the pieces added in *out;
  // when it is above 0 the ring is gone (replaced by its pieces, or inside
  // the cutter). Sets *unsupported, changing nothing, where the cut cannot
  // be made here; the caller then cuts the ring's polygon.
  int cut(int root, const gpoly* cutter, std::vector<Piece>* out, bool* unsupported);

 private:
  struct Node {
    Pt p;
    int l = -1, r = -1, par = -1;
    uint32_t prio = 0;
    int size = 1;
    int first = -1, last = -1;  // the first and the last vertex of the subtree
    int64_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    i128 cs = 0;             // cross products of the consecutive points of the subtree
    int nxt = -1, prv = -1;  // ring neighbours
    int version = 0;         // changes when the edge from this vertex does
    bool alive = true;
  };

  static i128 pt_cross(const Pt& a, const Pt& b) {
    return static_cast<i128>(a.x) * b.y - static_cast<i128>(b.x) * a.y;
  }
  static NearPt mirror_x(NearPt q) {
    q.X = -q.X;
    q.ax = -q.ax;
    q.bx = -q.bx;
    return q;
  }
  static NearPt mirror_y(NearPt q) {
    q.Y = -q.Y;
    q.ay = -q.ay;
    q.by = -q.by;
    return q;
  }

  Node& node(int v) { return nodes_[v]; }
  const Node& node(int v) const { return nodes_[v]; }

  // ---- the treap ----
  void pull(int v) {
    Node& n = nodes_[v];
    n.size = 1;
    n.first = n.last = v;
    n.x1 = n.x2 = n.p.x;
    n.y1 = n.y2 = n.p.y;
    n.cs = 0;
    if (n.l >= 0) {
      Node& c = nodes_[n.l];
      c.par = v;
      n.size += c.size;
      n.first = c.first;
      n.x1 = std::min(n.x1, c.x1);
      n.y1 = std::min(n.y1, c.y1);
      n.x2 = std::max(n.x2, c.x2);
      n.y2 = std::max(n.y2, c.y2);
      n.cs += c.cs + pt_cross(nodes_[c.last].p, n.p);
    }
    if (n.r >= 0) {
      Node& c = nodes_[n.r];
      c.par = v;
      n.size += c.size;
      n.last = c.last;
      n.x1 = std::min(n.x1, c.x1);
      n.y1 = std::min(n.y1, c.y1);
      n.x2 = std::max(n.x2, c.x2);
      n.y2 = std::max(n.y2, c.y2);
      n.cs += pt_cross(n.p, nodes_[c.first].p) + c.cs;
    }
  }
  // All of a before all of b.
  int merge(int a, int b) {
    if (a < 0) return b;
    if (b < 0) return a;
    if (nodes_[a].prio > nodes_[b].prio) {
      nodes_[a].r = merge(nodes_[a].r, b);
      pull(a);
      return a;
    }
    nodes_[b].l = merge(a, nodes_[b].l);
    pull(b);
    return b;
  }
  // The first k vertices of t into *a, the rest into *b.
  void split(int t, int k, int* a, int* b) {
    if (t < 0) {
      *a = *b = -1;
      return;
    }
    const int ls = nodes_[t].l >= 0 ? nodes_[nodes_[t].l].size : 0;
    if (k <= ls) {
      int l = -1;
      split(nodes_[t].l, k, a, &l);
      nodes_[t].l = l;
      pull(t);
      *b = t;
    } else {
      int r = -1;
      split(nodes_[t].r, k - ls - 1, &r, b);
      nodes_[t].r = r;
      pull(t);
      *a = t;
    }
  }
  // The vertex at place k of the ring.
  int at_rank(int t, int k) const {
    for (;;) {
      const int ls = nodes_[t].l >= 0 ? nodes_[nodes_[t].l].size : 0;
      if (k < ls) {
        t = nodes_[t].l;
      } else if (k == ls) {
        return t;
      } else {
        k -= ls + 1;
        t = nodes_[t].r;
      }
    }
  }
  int root_of(int v) const {
    while (nodes_[v].par >= 0) v = nodes_[v].par;
    return v;
  }
  // The place of v in its ring, from 0.
  int rank(int v) const {
    int r = nodes_[v].l >= 0 ? nodes_[nodes_[v].l].size : 0;
    while (nodes_[v].par >= 0) {
      const int p = nodes_[v].par;
      if (nodes_[p].r == v) r += 1 + (nodes_[p].l >= 0 ? nodes_[nodes_[p].l].size : 0);
      v = p;
    }
    return r;
  }
  void in_order(int t, Ring* r) const {
    // Iterative, so that a degenerate tree cannot exhaust the stack.
    std::vector<int> stack;
    while (t >= 0 || !stack.empty()) {
      while (t >= 0) {
        stack.push_back(t);
        t = nodes_[t].l;
      }
      t = stack.back();
      stack.pop_back();
      r->push_back(nodes_[t].p);
      t = nodes_[t].r;
    }
  }
  void tree_vertices(int t, std::vector<int>* out) const {
    std::vector<int> stack;
    if (t >= 0) stack.push_back(t);
    while (!stack.empty()) {
      const int v = stack.back();
      stack.pop_back();
      out->push_back(v);
      if (nodes_[v].l >= 0) stack.push_back(nodes_[v].l);
      if (nodes_[v].r >= 0) stack.push_back(nodes_[v].r);
    }
  }

  // ---- vertices and their indexes ----
  int new_vertex(const Pt& p) {
    const int v = static_cast<int>(nodes_.size());
    nodes_.emplace_back();
    Node& n = nodes_.back();
    n.p = p;
    rng_ ^= rng_ << 13;
    rng_ ^= rng_ >> 7;
    rng_ ^= rng_ << 17;
    n.prio = static_cast<uint32_t>(rng_ >> 11);
    pull(v);
    points_.emplace(point_key(p), v);
    for (int l = 1; l < levels_; ++l) ++vert_counts_[l][level_key(p, l)];
    vert_base_[level_key(p, 0)].push_back(v);
    return v;
  }
  void kill(int v) {
    Node& n = nodes_[v];
    if (!n.alive) return;
    n.alive = false;
    ++n.version;
    auto range = points_.equal_range(point_key(n.p));
    for (auto it = range.first; it != range.second; ++it)
      if (it->second == v) {
        points_.erase(it);
        break;
      }
    for (int l = 1; l < levels_; ++l) {
      auto it = vert_counts_[l].find(level_key(n.p, l));
      if (--it->second == 0) vert_counts_[l].erase(it);
    }
    auto base = vert_base_.find(level_key(n.p, 0));
    base->second.erase(std::find(base->second.begin(), base->second.end(), v));
    if (base->second.empty()) vert_base_.erase(base);
  }
  void kill_tree(int t) {
    std::vector<int> vs;
    tree_vertices(t, &vs);
    for (int v : vs) kill(v);
  }
  // Links the vertices into a ring in this order and files their edges.
  void link_run(const std::vector<int>& ids) {
    const size_t n = ids.size();
    for (size_t i = 0; i < n; ++i) set_next(ids[i], ids[(i + 1) % n]);
  }
  void set_next(int v, int w) {
    nodes_[v].nxt = w;
    nodes_[w].prv = v;
    ++nodes_[v].version;
    add_edge(v);
  }
  static uint64_t point_key(const Pt& p) { return cell_key(p.x, p.y); }
  int64_t side(int l) const { return cell_ << l; }
  uint64_t level_key(const Pt& p, int l) const {
    return cell_key(floor_div(p.x, side(l)), floor_div(p.y, side(l)));
  }

  // Edges, filed under the cell of their box's low corner at the level
  // whose cells are at least as large as the box (a loose grid).
  void add_edge(int v) {
    const Pt& a = nodes_[v].p;
    const Pt& b = nodes_[nodes_[v].nxt].p;
    const int64_t ext = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
    int l = 0;
    while (l + 1 < levels_ && side(l) < ext) ++l;
    const Pt lo{std::min(a.x, b.x), std::min(a.y, b.y)};
    edge_cells_[l][level_key(lo, l)].push_back({v, nodes_[v].version});
    ++edge_count_[l];
  }
  // Calls fn(v) for every live edge v -> nxt whose box may meet the box q
  // (each once).
  template <class F>
  void query_edges(const Box& q, F fn) {
    for (int l = 0; l < levels_; ++l) {
      if (edge_count_[l] == 0) continue;
      const int64_t s = side(l);
      for (int64_t cx = floor_div(q.x1, s) - 1; cx <= floor_div(q.x2, s); ++cx)
        for (int64_t cy = floor_div(q.y1, s) - 1; cy <= floor_div(q.y2, s); ++cy) {
          auto it = edge_cells_[l].find(cell_key(cx, cy));
          if (it == edge_cells_[l].end()) continue;
          auto& list = it->second;
          for (size_t i = 0; i < list.size();) {
            const auto [v, ver] = list[i];
            if (!nodes_[v].alive || nodes_[v].version != ver) {
              list[i] = list.back();  // a stale entry
              list.pop_back();
              --edge_count_[l];
              continue;
            }
            fn(v);
            ++i;
          }
        }
    }
  }
  // Calls fn(v) for the live vertices that may lie within `margin` of the
  // segment a-b (some more), descending from coarse cells to fine ones
  // through those that hold vertices.
  template <class F>
  void query_tube(const Pt& a, const Pt& b, int64_t margin, F fn) const {
    const int64_t x1 = std::min(a.x, b.x) - margin, x2 = std::max(a.x, b.x) + margin;
    const int64_t y1 = std::min(a.y, b.y) - margin, y2 = std::max(a.y, b.y) + margin;
    int top = 0;
    while (top + 1 < levels_ && side(top) < std::max(x2 - x1, y2 - y1)) ++top;
    for (int64_t cx = floor_div(x1, side(top)); cx <= floor_div(x2, side(top)); ++cx)
      for (int64_t cy = floor_div(y1, side(top)); cy <= floor_div(y2, side(top)); ++cy)
        descend(top, cx, cy, a, b, margin, fn);
  }
  template <class F>
  void descend(int l, int64_t cx, int64_t cy, const Pt& a, const Pt& b, int64_t margin,
               F& fn) const {
    const uint64_t key = cell_key(cx, cy);
    if (l > 0 ? !vert_counts_[l].count(key) : !vert_base_.count(key)) return;
    const int64_t s = side(l);
    if (!seg_meets_box(a, b, cx * s - margin, cy * s - margin, (cx + 1) * s - 1 + margin,
                       (cy + 1) * s - 1 + margin))
      return;
    if (l == 0) {
      for (int v : vert_base_.at(key)) fn(v);
      return;
    }
    for (int i = 0; i < 2; ++i)
      for (int j = 0; j < 2; ++j) descend(l - 1, 2 * cx + i, 2 * cy + j, a, b, margin, fn);
  }
  // The live vertices of the ring at the point.
  template <class F>
  void vertices_at(const Pt& p, int root, F fn) const {
    auto range = points_.equal_range(point_key(p));
    for (auto it = range.first; it != range.second; ++it)
      if (root_of(it->second) == root) fn(it->second);
  }

  int64_t cell_;
  int levels_;
  uint64_t rng_ = 0x9E3779B97F4A7C15ull;
  std::vector<Node> nodes_;
  std::vector<std::unordered_map<uint64_t, std::vector<std::pair<int, int>>>> edge_cells_;
  std::vector<int64_t> edge_count_;
  std::vector<std::unordered_map<uint64_t, int>> vert_counts_;
  std::unordered_map<uint64_t, std::vector<int>> vert_base_;
  std::unordered_multimap<uint64_t, int> points_;
};

int KeptRings::cut(int root, const gpoly* cutter, std::vector<Piece>* out, bool* unsupported) {
  *unsupported = false;
  const Ring B = ring_of(cutter);
  if (B.empty() || degenerate(B) || area2(root) <= 0) {
    *unsupported = true;
    return 0;
  }
  const int N = count(root);
  const Box boxA = box(root), boxB = ring_box(B);
  const bool ccw[2] = {true, ::area2(B) > 0};

  // The active edges: those of the ring near the cutter's box, in outline
  // order, then the cutter's, active when near the ring's box.
  std::vector<int> act_v;
  query_edges({boxB.x1 - 1, boxB.y1 - 1, boxB.x2 + 1, boxB.y2 + 1}, [&](int v) {
    const Pt& a = node(v).p;
    const Pt& b = node(node(v).nxt).p;
    if (std::max(a.x, b.x) >= boxB.x1 - 1 && std::min(a.x, b.x) <= boxB.x2 + 1 &&
        std::max(a.y, b.y) >= boxB.y1 - 1 && std::min(a.y, b.y) <= boxB.y2 + 1 &&
        root_of(v) == root)
      act_v.push_back(v);
  });
  std::vector<std::pair<int, int>> by_rank;
  for (int v : act_v) by_rank.push_back({rank(v), v});
  std::sort(by_rank.begin(), by_rank.end());
  for (size_t i = 0; i < by_rank.size(); ++i) act_v[i] = by_rank[i].second;
  const int na = static_cast<int>(act_v.size());
  std::vector<InEdge> edges;
  edges.reserve(na + B.size());
  std::vector<int> act[2];
  for (int i = 0; i < na; ++i) {
    edges.push_back({node(act_v[i]).p, node(node(act_v[i]).nxt).p, 0, true});
    act[0].push_back(i);
  }
  const int nb = static_cast<int>(B.size());
  for (int i = 0; i < nb; ++i) {
    const Pt& a = B[i];
    const Pt& b = B[(i + 1) % nb];
    const bool active = std::max(a.x, b.x) >= boxA.x1 - 1 && std::min(a.x, b.x) <= boxA.x2 + 1 &&
                        std::max(a.y, b.y) >= boxA.y1 - 1 && std::min(a.y, b.y) <= boxA.y2 + 1;
    edges.push_back({a, b, 1, active});
    if (active) act[1].push_back(na + i);
  }
  auto neighbours = [&](int i, int j) {
    if (i < na) return node(act_v[i]).nxt == act_v[j] || node(act_v[j]).nxt == act_v[i];
    const int a = i - na, b = j - na;
    return (a + 1) % nb == b || (b + 1) % nb == a;
  };

  // Hot points: the cutter's vertices, the ends of the active edges, the
  // crossings, and the ring's vertices near an active edge: all that the
  // active edges can pass. A point is marked a vertex of either outline as
  // it is one.
  std::vector<Hot> hot;
  for (const Pt& p : B) hot.push_back({p, 2});
  for (int v : act_v) hot.push_back({node(v).p, 1});
  bool contact = false;
  int crossings = 0;
  if (find_crossings(edges, act, neighbours, &hot, &contact, &crossings)) {
    ++poly_trace_failures;
    return 0;
  }
  for (const InEdge& e : edges)
    if (e.active)
      query_tube(e.a, e.b, 1, [&](int v) {
        if (root_of(v) == root) hot.push_back({node(v).p, 1});
      });
  Ring b_sorted = B;
  std::sort(b_sorted.begin(), b_sorted.end());
  for (Hot& h : hot) {
    if (!(h.mask & 1)) vertices_at(h.p, root, [&](int) { h.mask |= 1; });
    if (!(h.mask & 2) && std::binary_search(b_sorted.begin(), b_sorted.end(), h.p)) h.mask |= 2;
  }
  merge_hot(&hot, &contact);
  std::vector<RawPiece> raw;
  route_edges(edges, hot, &raw, &contact);

  if (!contact) {
    // Apart: the cutter is a hole, or the ring lies inside the cutter.
    if (inside(root, {2 * B[0].x, 2 * B[0].y, 1, 0, 0, 1})) {
      out->push_back({-1, poly_copy(cutter)});
      return 0;
    }
    const Pt& f = node(node(root).first).p;
    if (pnt_in_poly_test(static_cast<int32_t>(f.x), static_cast<int32_t>(f.y), cutter, 0) == 1) {
      kill_tree(root);
      return 1;
    }
    return 0;
  }

  // The combined outlines: the pieces, then the runs of the ring's edges
  // between active ones (cut where an active piece passes a vertex of the
  // run), then the cutter's inactive edges.
  std::vector<Pt> verts = piece_points(raw);
  const int shared = static_cast<int>(verts.size());
  auto vid = [&](const Pt& p) {
    return static_cast<int>(std::lower_bound(verts.begin(), verts.begin() + shared, p) -
                            verts.begin());
  };
  std::vector<GEdge> G;
  merge_pieces(raw, vid, &G);
  std::vector<Chain> chains;
  struct Run {
    int start_rank, len;    // vertices start_rank .. start_rank + len - 1 (around)
    std::vector<int> cuts;  // offsets of the vertices it is cut at
  };
  std::vector<Run> runs;
  for (int i = 0; i < na; ++i) {
    const int w = node(act_v[i]).nxt;
    const int next = act_v[(i + 1) % na];
    if (w == next) continue;
    const int s = rank(w);
    runs.push_back({s, ((rank(next) - s) % N + N) % N, {}});
  }
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return a.start_rank < b.start_rank; });
  if (!runs.empty()) {
    // Vertices of a run at a point of the pieces cut it there.
    for (int j = 0; j < shared; ++j)
      vertices_at(verts[j], root, [&](int x) {
        const int r = rank(x);
        // The run starting at or before r (around).
        auto it = std::upper_bound(runs.begin(), runs.end(), r,
                                   [](int rr, const Run& run) { return rr < run.start_rank; });
        Run& run = it == runs.begin() ? runs.back() : *(it - 1);
        const int off = ((r - run.start_rank) % N + N) % N;
        if (off > 0 && off < run.len) run.cuts.push_back(off);
      });
  }
  // The runs' pieces, by the rank where each starts.
  struct RunPiece {
    int start_rank, len;
    int chain;
  };
  std::vector<RunPiece> run_pieces;
  for (Run& run : runs) {
    std::sort(run.cuts.begin(), run.cuts.end());
    run.cuts.erase(std::unique(run.cuts.begin(), run.cuts.end()), run.cuts.end());
    std::vector<int> bounds = {0};
    bounds.insert(bounds.end(), run.cuts.begin(), run.cuts.end());
    bounds.push_back(run.len);
    for (size_t k = 0; k + 1 < bounds.size(); ++k) {
      const int s = (run.start_rank + bounds[k]) % N;
      const int len = bounds[k + 1] - bounds[k];
      run_pieces.push_back({s, len, static_cast<int>(chains.size())});
      chains.push_back({-1, -1, {0, 0}, {0, 0}});
    }
  }
  // The vertices at the pieces' ends, found by their ranks.
  {
    std::vector<std::pair<int, int>> want;  // (rank, slot)
    for (size_t k = 0; k < run_pieces.size(); ++k) {
      want.push_back({run_pieces[k].start_rank, static_cast<int>(2 * k)});
      want.push_back(
          {(run_pieces[k].start_rank + run_pieces[k].len) % N, static_cast<int>(2 * k + 1)});
    }
    for (const auto& [r, slot] : want) {
      const int v = at_rank(root, r);
      Chain& c = chains[run_pieces[slot / 2].chain];
      if (slot % 2 == 0) {
        c.start = v;
        c.first_to = node(node(v).nxt).p;
      } else {
        c.end = v;
        c.last_from = node(node(v).prv).p;
      }
    }
  }
  for (size_t c = 0; c < chains.size(); ++c) {
    GEdge g{vid(node(chains[c].start).p), vid(node(chains[c].end).p), {1, 0}, {1, 0}, false,
            static_cast<int>(c)};
    G.push_back(g);
  }
  verts.insert(verts.end(), B.begin(), B.end());
  for (int i = 0; i < nb; ++i) {
    if (edges[na + i].active) continue;
    auto id_of = [&](const Pt& p, int own) {
      const int j = vid(p);
      return j < shared && verts[j] == p ? j : own;
    };
    GEdge g{id_of(B[i], shared + i),
            id_of(B[(i + 1) % nb], shared + (i + 1) % nb),
            {0, 0},
            {0, 0},
            false,
            -1};
    g.cnt[1] = 1;
    g.dir[1] = 1;
    G.push_back(g);
  }

  // Side tests. Against the cutter: its edges are all at hand. Against the
  // ring: whether the point lies inside the kept ring, corrected for each
  // active edge by the thin outline between the edge and its pieces (only
  // those whose box holds the point can hold it).
  std::vector<int> bset1;
  for (int i = 0; i < static_cast<int>(G.size()); ++i)
    if (G[i].cnt[1] & 1) bset1.push_back(i);
  std::vector<int> piece_start(edges.size() + 1, 0);
  for (const RawPiece& r : raw) ++piece_start[r.edge + 1];
  for (size_t i = 0; i < edges.size(); ++i) piece_start[i + 1] += piece_start[i];
  std::unique_ptr<RayIndex> ray_index;
  int plain_tests = 0;
  auto side_inside = [&](int i, int k) {
    if (k == 1) {
      if (poly_merge_plain_search || plain_tests < kPlainSideTests) {
        ++plain_tests;
        return ray_parity(verts, G, i, true, bset1);
      }
      if (!ray_index) ray_index = std::make_unique<RayIndex>(verts, G, bset1);
      return ray_index->parity(i, true);
    }
    const Ray r = ray_of(verts[G[i].u], verts[G[i].v], true);
    const NearPt q = near_start(r);
    bool in = inside(root, q);
    for (int e = 0; e < na; ++e) {
      const InEdge& ed = edges[e];
      if (q.X < 2 * std::min(ed.a.x, ed.b.x) - 2 || q.X > 2 * std::max(ed.a.x, ed.b.x) + 2 ||
          q.Y < 2 * std::min(ed.a.y, ed.b.y) - 2 || q.Y > 2 * std::max(ed.a.y, ed.b.y) + 2)
        continue;
      auto crosses = [&](const Pt& a, const Pt& b) {
        return near_ray_crosses(q, {2 * a.x, 2 * a.y}, {2 * b.x, 2 * b.y}, false);
      };
      bool c = crosses(ed.a, ed.b);
      for (int p = piece_start[e]; p < piece_start[e + 1]; ++p)
        if (raw[p].a != raw[p].b && crosses(raw[p].a, raw[p].b)) c = !c;
      if (c) in = !in;
    }
    return in;
  };
  const int64_t cap =
      4 * (2 * static_cast<int64_t>(N) + nb + crossings + static_cast<int64_t>(G.size())) + 16;
  Combined res;
  std::vector<Walk> walks;
  const Outcome oc = classify_and_link(verts, G, chains, ccw, true, cap, side_inside, &res, &walks);
  if (oc == Outcome::failed) {
    ++poly_trace_failures;
    return 0;
  }
  if (res.same_as_first) return 0;

  // The outlines as runs of elements: a point (a new vertex) or a chain (a
  // run of the ring's vertices, start to the one before end). A point, or
  // the first vertex of a chain, goes when it lies on the line between its
  // neighbours; the other vertices of a chain keep theirs and stay.
  struct Elem {
    int chain;  // or -1
    Pt p;       // the point, or the chain's first point
    bool drop_first = false;
  };
  struct Loop {
    std::vector<Elem> el;
    int64_t size = 0;
  };
  std::vector<Loop> loops;
  auto chain_len = [&](int c) {
    return ((rank(chains[c].end) - rank(chains[c].start)) % N + N) % N;
  };
  std::vector<int> chain_len_of(chains.size());
  for (size_t c = 0; c < chains.size(); ++c) chain_len_of[c] = chain_len(static_cast<int>(c));
  for (const Walk& w : walks) {
    Loop lp;
    const size_t m = w.at.size();
    for (size_t j = 0; j < m; ++j) lp.el.push_back({w.chain[j], verts[w.at[j]]});
    for (size_t j = 0; j < m; ++j) {
      const Elem& prev = lp.el[(j + m - 1) % m];
      const Elem& next = lp.el[(j + 1) % m];
      Elem& e = lp.el[j];
      const Pt before = prev.chain >= 0 ? chains[prev.chain].last_from : prev.p;
      Pt after = next.p;
      if (e.chain >= 0 && chain_len_of[e.chain] > 1) after = chains[e.chain].first_to;
      e.drop_first = cross(before, e.p, after) == 0;
      lp.size += (e.chain >= 0 ? chain_len_of[e.chain] : 1) - (e.drop_first ? 1 : 0);
    }
    loops.push_back(std::move(lp));
  }

  // Splice: cut the ring's tree at the ends of every chain, then build each
  // outline from its chains' runs and new vertices.
  std::vector<int> bounds;
  for (size_t c = 0; c < chains.size(); ++c) {
    bounds.push_back(rank(chains[c].start));
    bounds.push_back(rank(chains[c].end));
  }
  std::vector<std::pair<int, int>> chain_ranks(chains.size());
  for (size_t c = 0; c < chains.size(); ++c)
    chain_ranks[c] = {rank(chains[c].start), chain_len_of[c]};
  std::sort(bounds.begin(), bounds.end());
  bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
  // Parts of the tree: part k runs from bounds[k] to bounds[k + 1] (the last
  // around to bounds[0]); without bounds the whole ring is one part.
  std::vector<int> parts(bounds.size(), -1);
  {
    int rest = root;
    for (size_t k = bounds.size(); k-- > 0;) {
      int a = -1, b = -1;
      split(rest, bounds[k], &a, &b);
      if (a >= 0) nodes_[a].par = -1;
      if (b >= 0) nodes_[b].par = -1;
      parts[k] = b;
      rest = a;
    }
    if (!parts.empty()) {
      parts.back() = merge(parts.back(), rest);  // the part around the end
      if (parts.back() >= 0) nodes_[parts.back()].par = -1;
    }
  }
  std::vector<bool> part_used(parts.size(), false);
  auto part_of = [&](int r) {
    return static_cast<int>(std::lower_bound(bounds.begin(), bounds.end(), r) - bounds.begin());
  };
  // A chain's tree: its parts merged.
  auto chain_tree = [&](int c) {
    int t = -1;
    int k = part_of(chain_ranks[c].first);
    int covered = 0;
    while (covered < chain_ranks[c].second) {
      const int pt = parts[k];
      part_used[k] = true;
      covered += pt >= 0 ? nodes_[pt].size : 0;
      t = merge(t, pt);
      k = (k + 1) % static_cast<int>(parts.size());
    }
    if (t >= 0) nodes_[t].par = -1;
    return t;
  };
  for (Loop& lp : loops) {
    if (lp.size < 3) {
      for (const Elem& e : lp.el)
        if (e.chain >= 0) kill_tree(chain_tree(e.chain));
      continue;
    }
    // Each element's tree with its first and last vertex.
    struct Built {
      int tree, first, last;
    };
    std::vector<Built> built;
    for (const Elem& e : lp.el) {
      if (e.chain < 0) {
        if (e.drop_first) continue;
        const int v = new_vertex(e.p);
        built.push_back({v, v, v});
        continue;
      }
      int t = chain_tree(e.chain);
      if (e.drop_first) {
        int a = -1, b = -1;
        split(t, 1, &a, &b);
        if (b >= 0) nodes_[b].par = -1;
        kill(a);
        t = b;
        if (t < 0) continue;  // the chain was that one vertex
      }
      built.push_back({t, nodes_[t].first, nodes_[t].last});
    }
    // The outline starts at its first point that stays.
    int t = -1;
    for (const Built& b : built) t = merge(t, b.tree);
    nodes_[t].par = -1;
    for (size_t k = 0; k < built.size(); ++k)
      set_next(built[k].last, built[(k + 1) % built.size()].first);
    const i128 a2 = area2(t);
    if (a2 > 0) {
      out->push_back({t, nullptr});
    } else {
      if (a2 < 0) out->push_back({-1, poly_of(points(t), false)});
      kill_tree(t);
    }
  }
  // What is left of the ring: the starts of its active edges that begin no
  // chain.
  for (size_t k = 0; k < parts.size(); ++k)
    if (!part_used[k] && parts[k] >= 0) kill_tree(parts[k]);
  if (parts.empty()) kill_tree(root);
  return out->empty() ? 1 : static_cast<int>(out->size());
}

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
// subtraction, and the outer outlines cut from them are kept as rings.
constexpr int kIndexPoints = 32;

ListEntry entry_of(glist* node, int64_t key) {
  gpoly* p = node->item;
  const gbox* b = p->box ? p->box : poly_update_box(p);
  return {node, key, true, b->x1, b->y1, b->x2, b->y2, list_count(p->pnts)};
}

ListEntry entry_of_kept(const KeptRings& kept, int root, int64_t key) {
  const Box b = kept.box(root);
  return {nullptr,
          key,
          true,
          static_cast<int32_t>(b.x1),
          static_cast<int32_t>(b.y1),
          static_cast<int32_t>(b.x2),
          static_cast<int32_t>(b.y2),
          kept.count(root),
          root};
}

glist* node_of(gpoly* p) {
  glist* n = nullptr;
  poly_list_push(&n, p);
  n->next = nullptr;
  return n;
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

  // The kept rings, made when a large polygon is first cut. Their indexes
  // must reach over everything the cut can touch.
  std::unique_ptr<KeptRings> kept;
  auto keep = [&]() -> KeptRings& {
    if (!kept) {
      int64_t x1 = INT64_MAX, y1 = INT64_MAX, x2 = INT64_MIN, y2 = INT64_MIN;
      auto grow = [&](const gbox* b) {
        x1 = std::min<int64_t>(x1, b->x1);
        y1 = std::min<int64_t>(y1, b->y1);
        x2 = std::max<int64_t>(x2, b->x2);
        y2 = std::max<int64_t>(y2, b->y2);
      };
      for (const ListEntry& e : all)
        if (e.node) grow(e.node->item->box);
      for (const glist* c = cutters; c; c = c->next)
        if (c->item && c->item->pnts && c->item->box) grow(c->item->box);
      const int64_t extent =
          2 * std::max({std::abs(x1), std::abs(x2), std::abs(y1), std::abs(y2)}) + 16;
      kept = std::make_unique<KeptRings>(cell, extent);
    }
    return *kept;
  };
  auto add_entry = [&](const ListEntry& e) {
    all.push_back(e);
    index.add(all, static_cast<int>(all.size()) - 1);
  };
  // A piece of a plain polygon's cut: an outer outline with many points is
  // kept as a ring.
  auto add_piece = [&](glist* n) {
    gpoly* q = n->item;
    const Ring r = ring_of(q);
    if (static_cast<int>(r.size()) > kIndexPoints && area2(r) > 0 &&
        static_cast<int>(r.size()) == list_count(q->pnts)) {
      KeptRings& k = keep();
      const int root = k.add_ring(r);
      poly_list_node_free(n);
      add_entry(entry_of_kept(k, root, --front_key));
    } else {
      add_entry(entry_of(n, --front_key));
    }
  };
  // A kept ring back into a plain polygon.
  auto to_plain = [&](int id) {
    all[id].node = node_of(poly_of(kept->points(all[id].kept), false));
    kept->drop(all[id].kept);
    all[id].kept = -1;
  };

  std::vector<int> cand;
  std::vector<int64_t> stamp(all.size(), -1);
  int64_t mark = 0;
  std::vector<glist*> fresh;
  std::vector<std::unique_ptr<EdgeIndex>> edge_index;
  std::vector<KeptRings::Piece> kept_out;
  for (const glist* cn = cutters; cn; cn = cn->next) {
    const gpoly* c = cn->item;
    if (progress) progress();
    if (!c || !c->pnts) continue;  // cuts nothing
    const gbox* cb = c->box;
    if (!cb) continue;
    stamp.resize(all.size(), -1);
    index.query(all, cb->x1, cb->y1, cb->x2, cb->y2, &cand, &stamp, mark++);
    const int c_points = static_cast<int>(ring_of(c).size());
    for (int id : cand) {
      bool remove = false;
      const bool same_box = all[id].x1 == cb->x1 && all[id].y1 == cb->y1 && all[id].x2 == cb->x2 &&
                            all[id].y2 == cb->y2;
      if (same_box && all[id].kept >= 0 && all[id].points == c_points) to_plain(id);
      if (same_box && all[id].kept < 0 && same_outline(all[id].node->item, c)) {
        remove = true;
      } else {
        if (progress) progress();
        if (all[id].kept >= 0) {
          kept_out.clear();
          bool unsupported = false;
          const int result = kept->cut(all[id].kept, c, &kept_out, &unsupported);
          if (!unsupported) {
            for (const KeptRings::Piece& piece : kept_out) {
              if (piece.root >= 0)
                add_entry(entry_of_kept(*kept, piece.root, --front_key));
              else
                add_entry(entry_of(node_of(piece.plain), --front_key));
            }
            if (result > 0) all[id].alive = false;
            continue;
          }
          to_plain(id);  // cut as a plain polygon
        }
        gpoly* p = all[id].node->item;
        if (all[id].points > kIndexPoints) {
          // A large polygon with no edge near the cutter: the outlines cannot
          // meet, so the cutter is a hole or misses (as poly_subtract finds).
          if (edge_index.size() < all.size()) edge_index.resize(all.size());
          if (!edge_index[id]) edge_index[id] = std::make_unique<EdgeIndex>(p, cell);
          const EdgeIndex& ei = *edge_index[id];
          if (!ei.any_near(static_cast<int64_t>(cb->x1) - 1, static_cast<int64_t>(cb->y1) - 1,
                           static_cast<int64_t>(cb->x2) + 1, static_cast<int64_t>(cb->y2) + 1)) {
            if (ei.inside(c->pnts->x, c->pnts->y))
              add_entry(entry_of(node_of(poly_copy(c)), --front_key));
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
          add_piece(*it);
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

  // Kept rings back into polygons.
  for (ListEntry& e : all)
    if (e.alive && e.kept >= 0) {
      e.node = node_of(poly_of(kept->points(e.kept), false));
      e.kept = -1;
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
