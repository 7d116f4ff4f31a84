// Edge indexes of large polygons.
//
// The copper of a pour is a few outlines of tens of thousands of points, and
// the connection and clearance tests ask again and again which of their edges
// come near one place. A polygon of at least EDGE_INDEX_MIN_POINTS points
// gets an index of its edges on first need: a packed box tree (the edges'
// boxes sorted into tiles, eight entries a node, nodes packed the same way
// level by level) beside a copy of its points. A box query then costs about
// the log of the edges plus the edges it finds.
//
// The index is kept with the polygon (gpoly::edges) until its points change:
// poly_set_points and poly_transform drop it, poly_free frees it and
// graph_exit frees every index. Code that changes a polygon's points in
// place calls poly_edge_index_drop. The index is a cache of what the points
// say: its memory comes from the heap, outside the counted memory
// (mem_used), so the figures of the counted memory stay what they were.
//
// Every user visits the edges an index finds in the polygon's own edge order
// and applies its own exact test to each, so its answers are those of a walk
// over every edge.
//
// A pour refilled by the program is its outer contours and a hole contour for
// every cut-out: thousands of small contours in one list. The queries over a
// list (the inside test, the edges near a place, the extent) pass over a
// contour whose box misses the place, and inside a contour-index scope a
// list of at least CONTOUR_INDEX_MIN contours gets an index of its contours'
// boxes (the same packed box tree), so that a query visits only the
// contours whose boxes meet the place, still in list order. A scope is open
// while a batch check or a build of the connection lists runs: the lists do
// not change then, except where the code that changes one says so
// (contour_index_forget; the contact lists' polygon splits and merges).
// The indexes go when the outermost scope ends.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "libs/graph/geom.h"

// Polygons with at least this many points get an index.
constexpr int EDGE_INDEX_MIN_POINTS = 32;
// Edges wider than this are kept apart in the ray's rows.
constexpr int32_t RAY_WIDE = 512;
// Edges over more rows of the ray than this are listed by blocks of rows.
constexpr size_t RAY_SHORT_ROWS = 8;

struct gedge_index {
  // The polygon's points in list order: edge i runs from point i to point
  // i + 1, the last one back to point 0.
  std::vector<int32_t> xs, ys;
  int32_t x1, y1, x2, y2;  // the extremes of the points
  struct node {
    int32_t x1, y1, x2, y2;  // the box over the entries below
    uint32_t first, count;   // entries: nodes of the level below, or edge numbers
  };
  // levels[0] are the leaves, each over a run of edges in the polygon's
  // order (edges first .. first + count - 1); every further level over the
  // one before; the last level holds the root.
  std::vector<std::vector<node>> levels;
  // For the ray of the inside test: the extent in y cut into rows of ray_h
  // units from ray_y0 (ray_h 0 until the first use works the cut out).
  // A row is made on its first query: the edges whose y range meets it
  // and that are at most RAY_WIDE wide, by ascending least x (in ray_edges
  // from `first`, their least x beside them in ray_min_x), the widest of
  // them `reach` wide, and the wider ones (in ray_wide_edges from
  // `wide_first`). A pour is tested at a few thousand places of its
  // millions of rows' entries: rows made on demand keep the memory (and
  // the time of touching it) to the rows asked about.
  struct ray_row {
    uint32_t first = 0, count = 0, wide_first = 0, wide_count = 0;
    int32_t reach = 0;
    bool made = false;
    // Rows of one y (ray_h 1): ray_parity holds, for each entry, the
    // parity of what the row's entries up to it add to a ray from a point
    // right of all of them (made by the inside test on its first query of
    // the row).
    bool parity_made = false;
  };
  mutable int64_t ray_y0 = 0, ray_h = 0;
  mutable std::vector<ray_row> ray_rows;
  mutable std::vector<uint32_t> ray_edges;
  mutable std::vector<int32_t> ray_min_x;
  mutable std::vector<uint8_t> ray_parity;  // beside ray_edges
  mutable std::vector<uint32_t> ray_wide_edges;
  // What the rows are made from (made with the cut): the edges over at
  // most RAY_SHORT_ROWS rows by their first row (ray_first[ray_first_start[r]
  // .. ray_first_start[r + 1]), each with the number of rows it covers
  // beyond the first in ray_first_span), the taller ones in the list of
  // every block of RAY_SHORT_ROWS rows they meet (ray_tall, ray_tall_start).
  mutable std::vector<uint32_t> ray_first_start, ray_first;
  mutable std::vector<uint8_t> ray_first_span;
  mutable std::vector<uint32_t> ray_tall_start, ray_tall;
  gpoly* owner;
  gedge_index* prev;  // every live index, for graph_exit
  gedge_index* next;
};

// The polygon's index, made now when it has none; null for null, for a
// polygon of fewer than EDGE_INDEX_MIN_POINTS points, or while
// edge_index_enabled is false.
const gedge_index* poly_edge_index(const gpoly* poly);
// Frees the polygon's index, if any.
void poly_edge_index_drop(gpoly* poly);
// Frees every index (graph_exit: before the polygon records go).
void edge_index_free_all();
// Number of live indexes (tests).
int edge_index_count();
// While false, poly_edge_index makes and returns no index and the queries
// over a polygon list neither test each contour's box nor use a contour
// index, so every query walks all edges of every contour (tests compare the
// two forms). True at start.
extern bool edge_index_enabled;

// The numbers of the edges whose boxes meet the box x1..x2, y1..y2 (bounds
// included), ascending, into out (cleared first).
void edge_index_find(const gedge_index* index, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                     std::vector<uint32_t>* out);

// The numbers of the edges whose y range holds y and whose least x is at
// most x (those a ray from (x, y) to the left can meet), in no particular
// order, into out (cleared first).
void edge_index_ray(const gedge_index* index, int64_t x, int64_t y, std::vector<uint32_t>* out);
// Works out the rows for the ray (edge_index_ray, edge_index_ray_each) when
// the index has no cut yet; the rows themselves are made on first need.
void edge_index_rays_make(const gedge_index* index);
// The row of the ray that holds y (y within the index's extent), made now
// when it has not been made yet.
const gedge_index::ray_row& edge_index_ray_row(const gedge_index* index, int64_t y);
// Calls fn(i) for the same edges as edge_index_ray, without a list; fn
// answers false to stop.
template <class F>
void edge_index_ray_each(const gedge_index* ix, int64_t x, int64_t y, F fn) {
  if (!ix || ix->xs.empty() || y < ix->y1 || y > ix->y2) return;
  const gedge_index::ray_row& row = edge_index_ray_row(ix, y);
  const auto n = static_cast<uint32_t>(ix->xs.size());
  for (uint32_t k = row.first; k < row.first + row.count && ix->ray_min_x[k] <= x; ++k) {
    const uint32_t i = ix->ray_edges[k];
    const uint32_t j = i + 1 == n ? 0 : i + 1;
    if (std::min(ix->ys[i], ix->ys[j]) <= y && std::max(ix->ys[i], ix->ys[j]) >= y && !fn(i))
      return;
  }
  for (uint32_t k = row.wide_first; k < row.wide_first + row.wide_count; ++k) {
    const uint32_t i = ix->ray_wide_edges[k];
    const uint32_t j = i + 1 == n ? 0 : i + 1;
    if (std::min(ix->xs[i], ix->xs[j]) <= x && std::min(ix->ys[i], ix->ys[j]) <= y &&
        std::max(ix->ys[i], ix->ys[j]) >= y && !fn(i))
      return;
  }
}

// ---- Contour indexes ------------------------------------------------------------------

// Lists with at least this many contours get an index inside a scope.
constexpr int CONTOUR_INDEX_MIN = 16;

// A packed box tree over numbered boxes (as the edge index's tree): fill
// the boxes, then box_tree_build; a box with x1 > x2 is empty and never
// found.
struct gbox_tree {
  std::vector<int32_t> x1s, y1s, x2s, y2s;  // by number
  // As in gedge_index, but the leaves are over `order` (box numbers in leaf
  // order): levels[0] are the leaves, every further level over the one
  // before.
  std::vector<std::vector<gedge_index::node>> levels;
  std::vector<uint32_t> order;
};
void box_tree_build(gbox_tree* tree);
// The numbers of the boxes that meet the box (bounds included), ascending,
// into out (cleared first).
void box_tree_find(const gbox_tree* tree, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                   std::vector<uint32_t>* out);

struct gcontour_index {
  // The list's contours in list order (null items kept), and the tree of
  // their boxes by position; a contour without points has none.
  std::vector<const gpoly*> items;
  gbox_tree boxes;
  bool any = false;                        // some contour has points
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;  // then: the extent of every point
};

// Opens a scope (scopes nest); the outermost end frees every contour index.
void contour_index_scope_begin();
void contour_index_scope_end();
// 1 while a scope is open.
int contour_index_scope_open();
struct contour_index_scope {
  contour_index_scope() { contour_index_scope_begin(); }
  ~contour_index_scope() { contour_index_scope_end(); }
  contour_index_scope(const contour_index_scope&) = delete;
  contour_index_scope& operator=(const contour_index_scope&) = delete;
};
// The list whose first node is `head` changes (or the node goes): its
// index, if any, is dropped.
void contour_index_forget(const glist* head);
// The list's index, made now when it has none: null outside a scope, while
// edge_index_enabled is false, for a null list or one of fewer than
// CONTOUR_INDEX_MIN contours.
const gcontour_index* contour_index_of(const glist* list);
// Number of live contour indexes (tests).
int contour_index_count();
// The positions of the contours whose boxes meet the box (bounds
// included), ascending, into out (cleared first).
void contour_index_find(const gcontour_index* index, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                        std::vector<uint32_t>* out);

// Calls fn(x1, y1, x2, y2) for the polygon's edges (the closing edge
// included) in the order of its points: through its index for at least every
// edge whose box meets the box bx1..bx2, by1..by2, or without an index for
// every edge. fn applies its own test; its result is not used.
template <class F>
void poly_edges_near(const gpoly* poly, int64_t bx1, int64_t by1, int64_t bx2, int64_t by2, F fn) {
  if (!poly || !poly->pnts) return;
  if (const gedge_index* ix = poly_edge_index(poly)) {
    std::vector<uint32_t> found;
    edge_index_find(ix, bx1, by1, bx2, by2, &found);
    const uint32_t n = static_cast<uint32_t>(ix->xs.size());
    for (uint32_t i : found) {
      const uint32_t j = i + 1 == n ? 0 : i + 1;
      fn(ix->xs[i], ix->ys[i], ix->xs[j], ix->ys[j]);
    }
    return;
  }
  for (const gpnt* q = poly->pnts; q; q = q->next) {
    const gpnt* n = q->next ? q->next : poly->pnts;
    fn(q->x, q->y, n->x, n->y);
  }
}

// The same for every polygon of a list, in list order; a polygon whose box
// misses the box has no such edge and is passed over (through the list's
// contour index when it has one).
template <class F>
void poly_list_edges_near(const glist* list, int64_t bx1, int64_t by1, int64_t bx2, int64_t by2,
                          F fn) {
  if (const gcontour_index* cx = contour_index_of(list)) {
    std::vector<uint32_t> found;
    contour_index_find(cx, bx1, by1, bx2, by2, &found);
    for (uint32_t i : found) poly_edges_near(cx->items[i], bx1, by1, bx2, by2, fn);
    return;
  }
  for (; list; list = list->next) {
    const gpoly* p = list->item;
    if (!p) continue;
    if (const gbox* b = p->box;
        b && edge_index_enabled && (b->x1 > bx2 || b->x2 < bx1 || b->y1 > by2 || b->y2 < by1))
      continue;
    poly_edges_near(p, bx1, by1, bx2, by2, fn);
  }
}

// The least exact(i) over the index's edges i, found without measuring every
// edge: bound(x1, y1, x2, y2) is a lower bound of exact(i) for every edge i
// whose box lies within that box, so a part of the tree (or an edge) whose
// bound is not below the least so far is passed over. Ends early at 0.
// INT64_MAX when nothing was measured.
template <class Bound, class Exact>
int64_t edge_index_nearest(const gedge_index* ix, Bound bound, Exact exact) {
  int64_t best = INT64_MAX;
  if (!ix || ix->levels.empty()) return best;
  const auto n = static_cast<uint32_t>(ix->xs.size());
  struct item {
    uint32_t level, node;
    int64_t bound;
  };
  // Depth first, the children of a node taken nearest first.
  std::vector<item> stack;
  const auto root = static_cast<uint32_t>(ix->levels.size() - 1);
  for (uint32_t i = 0; i < ix->levels[root].size(); ++i) {
    const gedge_index::node& r = ix->levels[root][i];
    stack.push_back({root, i, bound(r.x1, r.y1, r.x2, r.y2)});
  }
  while (!stack.empty() && best > 0) {
    const item it = stack.back();
    stack.pop_back();
    if (it.bound >= best) continue;
    const gedge_index::node& nd = ix->levels[it.level][it.node];
    if (it.level == 0) {
      for (uint32_t k = nd.first; k < nd.first + nd.count && best > 0; ++k) {
        const uint32_t i = k;
        const uint32_t j = i + 1 == n ? 0 : i + 1;
        const int32_t ax = ix->xs[i], ay = ix->ys[i], bx = ix->xs[j], by = ix->ys[j];
        if (bound(ax < bx ? ax : bx, ay < by ? ay : by, ax < bx ? bx : ax, ay < by ? by : ay) >=
            best)
          continue;
        const int64_t d = exact(i);
        if (d < best) best = d;
      }
      continue;
    }
    const size_t mark = stack.size();
    for (uint32_t k = nd.first; k < nd.first + nd.count; ++k) {
      const gedge_index::node& c = ix->levels[it.level - 1][k];
      const int64_t b = bound(c.x1, c.y1, c.x2, c.y2);
      if (b < best) stack.push_back({it.level - 1, k, b});
    }
    // The nearest child on top.
    std::sort(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end(),
              [](const item& a, const item& b) { return a.bound > b.bound; });
  }
  return best;
}

// The extremes of the points of every polygon of the list (from the indexes
// where there are, else from the points): 0 when the list has no point.
int poly_list_extent(const glist* list, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2);
