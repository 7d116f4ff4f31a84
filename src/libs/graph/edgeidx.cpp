#include "libs/graph/edgeidx.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <memory>
#include <unordered_map>

bool edge_index_enabled = true;

namespace {

constexpr uint32_t FANOUT = 8;

gedge_index* live = nullptr;  // every index, newest first
int live_count = 0;

// One entry to pack: its box and what it stands for.
struct entry {
  int32_t x1, y1, x2, y2;
  uint32_t id;
  int64_t cx() const { return int64_t{x1} + x2; }
  int64_t cy() const { return int64_t{y1} + y2; }
};

// Sorts entries [from, to) by a centre coordinate. Entries of equal centres
// keep their order (the tree's shape may differ with it; what a query finds
// does not). A counting sort by digits of 11 bits over the centres' span,
// or the library's sort for a short run or a span beyond 44 bits.
void sort_by(std::vector<entry>& e, size_t from, size_t to, bool by_y) {
  auto centre = [by_y](const entry& a) { return by_y ? a.cy() : a.cx(); };
  const auto first = e.begin() + static_cast<std::ptrdiff_t>(from);
  const auto last = e.begin() + static_cast<std::ptrdiff_t>(to);
  if (to - from < 256) {
    std::stable_sort(first, last,
                     [&centre](const entry& a, const entry& b) { return centre(a) < centre(b); });
    return;
  }
  int64_t lo = centre(*first), hi = lo;
  for (auto it = first; it != last; ++it)
    lo = std::min(lo, centre(*it)), hi = std::max(hi, centre(*it));
  const auto span = static_cast<uint64_t>(hi - lo);
  if (span >= (uint64_t{1} << 44)) {
    std::stable_sort(first, last,
                     [&centre](const entry& a, const entry& b) { return centre(a) < centre(b); });
    return;
  }
  constexpr int BITS = 11;
  constexpr size_t BUCKETS = size_t{1} << BITS;
  std::vector<entry> other(to - from);
  entry* src = &*first;
  entry* dst = other.data();
  const size_t n = to - from;
  for (int shift = 0; shift == 0 || (span >> shift) != 0; shift += BITS) {
    size_t counts[BUCKETS + 1] = {};
    for (size_t k = 0; k < n; ++k)
      ++counts[((static_cast<uint64_t>(centre(src[k]) - lo) >> shift) & (BUCKETS - 1)) + 1];
    for (size_t b = 0; b < BUCKETS; ++b) counts[b + 1] += counts[b];
    for (size_t k = 0; k < n; ++k)
      dst[counts[(static_cast<uint64_t>(centre(src[k]) - lo) >> shift) & (BUCKETS - 1)]++] = src[k];
    std::swap(src, dst);
  }
  if (src != &*first) std::copy(src, src + n, first);
}

// Sorts the entries into tiles: vertical slabs by the centres' x, each slab
// by the centres' y, so that each run of FANOUT entries is one compact node.
void tile(std::vector<entry>& e) {
  const size_t nodes = (e.size() + FANOUT - 1) / FANOUT;
  const auto slabs = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(nodes))));
  const size_t per_slab = std::max<size_t>(1, (nodes + slabs - 1) / slabs) * FANOUT;
  sort_by(e, 0, e.size(), false);
  for (size_t from = 0; from < e.size(); from += per_slab)
    sort_by(e, from, std::min(e.size(), from + per_slab), true);
}

// The nodes over runs of FANOUT consecutive entries.
std::vector<gedge_index::node> group(const std::vector<entry>& e) {
  std::vector<gedge_index::node> out;
  out.reserve((e.size() + FANOUT - 1) / FANOUT);
  for (size_t i = 0; i < e.size(); i += FANOUT) {
    const size_t end = std::min(e.size(), i + FANOUT);
    gedge_index::node n{e[i].x1,
                        e[i].y1,
                        e[i].x2,
                        e[i].y2,
                        static_cast<uint32_t>(i),
                        static_cast<uint32_t>(end - i)};
    for (size_t k = i + 1; k < end; ++k) {
      n.x1 = std::min(n.x1, e[k].x1);
      n.y1 = std::min(n.y1, e[k].y1);
      n.x2 = std::max(n.x2, e[k].x2);
      n.y2 = std::max(n.y2, e[k].y2);
    }
    out.push_back(n);
  }
  return out;
}

// Packs the levels above the leaves of a tree (levels->back()): each further
// level packs the nodes of the one below, which is put into the packed
// order so that every node's entries lie together.
void pack_above(std::vector<std::vector<gedge_index::node>>* levels) {
  while (levels->back().size() > 1) {
    std::vector<gedge_index::node>& below = levels->back();
    std::vector<entry> up(below.size());
    for (size_t i = 0; i < below.size(); ++i)
      up[i] = {below[i].x1, below[i].y1, below[i].x2, below[i].y2, static_cast<uint32_t>(i)};
    tile(up);
    std::vector<gedge_index::node> sorted(below.size());
    for (size_t i = 0; i < up.size(); ++i) sorted[i] = below[up[i].id];
    below.swap(sorted);
    levels->push_back(group(up));
  }
}

// Packs the entries into the levels of a tree: the leaves over `order`
// (the entries' ids in leaf order), then every further level.
void pack(std::vector<entry>& e, std::vector<uint32_t>* order,
          std::vector<std::vector<gedge_index::node>>* levels) {
  tile(e);
  order->resize(e.size());
  for (size_t i = 0; i < e.size(); ++i) (*order)[i] = e[i].id;
  levels->push_back(group(e));
  pack_above(levels);
}

gedge_index* build(const gpoly* poly) {
  auto* ix = new gedge_index{};
  size_t count = 0;
  for (const gpnt* p = poly->pnts; p; p = p->next) ++count;
  const auto n = static_cast<uint32_t>(count);
  // Each array is written once, as it is filled (no zero fill before).
  ix->xs.reserve(n);
  ix->ys.reserve(n);
  int32_t x1 = poly->pnts->x, x2 = x1, y1 = poly->pnts->y, y2 = y1;
  for (const gpnt* p = poly->pnts; p; p = p->next) {
    ix->xs.push_back(p->x);
    ix->ys.push_back(p->y);
    x1 = std::min(x1, p->x), x2 = std::max(x2, p->x);
    y1 = std::min(y1, p->y), y2 = std::max(y2, p->y);
  }
  ix->x1 = x1, ix->y1 = y1, ix->x2 = x2, ix->y2 = y2;
  // The edges of a contour follow each other: runs of them in the contour's
  // order already make compact leaves, and only the levels above are tiled.
  // Edge i runs from point i to point i + 1 (the last back to point 0); a
  // leaf is the box over a run of FANOUT edges, the points of the run and
  // the one after it.
  const int32_t* xs = ix->xs.data();
  const int32_t* ys = ix->ys.data();
  std::vector<gedge_index::node> leaves;
  leaves.reserve((n + FANOUT - 1) / FANOUT);
  for (uint32_t i = 0; i < n; i += FANOUT) {
    const uint32_t end = std::min(n, i + FANOUT);
    const uint32_t after = end == n ? 0 : end;
    int32_t lx1 = std::min(xs[i], xs[after]), lx2 = std::max(xs[i], xs[after]);
    int32_t ly1 = std::min(ys[i], ys[after]), ly2 = std::max(ys[i], ys[after]);
    for (uint32_t j = i + 1; j < end; ++j) {
      lx1 = std::min(lx1, xs[j]), lx2 = std::max(lx2, xs[j]);
      ly1 = std::min(ly1, ys[j]), ly2 = std::max(ly2, ys[j]);
    }
    leaves.push_back({lx1, ly1, lx2, ly2, i, end - i});
  }
  ix->levels.push_back(std::move(leaves));
  pack_above(&ix->levels);
  return ix;
}

// ---- Contour indexes ----

int scope_depth = 0;
// The indexes of the lists queried in the open scope, by first node; null
// for a list too short for one.
std::unordered_map<const glist*, std::unique_ptr<gcontour_index>>* contour_indexes = nullptr;
int contour_live = 0;

std::unordered_map<const glist*, std::unique_ptr<gcontour_index>>& contour_map() {
  if (!contour_indexes)
    contour_indexes = new std::unordered_map<const glist*, std::unique_ptr<gcontour_index>>();
  return *contour_indexes;
}

void contour_indexes_free() {
  if (contour_indexes) contour_indexes->clear();
  contour_live = 0;
}

gcontour_index* build_contours(const glist* list) {
  auto* cx = new gcontour_index{};
  gbox_tree& t = cx->boxes;
  for (; list; list = list->next) {
    const gpoly* p = list->item;
    cx->items.push_back(p);
    int32_t bx1 = 1, by1 = 1, bx2 = 0, by2 = 0;  // no box
    if (p && p->pnts) {
      if (const gedge_index* ix = p->edges) {
        bx1 = ix->x1, by1 = ix->y1, bx2 = ix->x2, by2 = ix->y2;
      } else if (const gbox* b = p->box) {
        bx1 = b->x1, by1 = b->y1, bx2 = b->x2, by2 = b->y2;
      } else {
        pnt_list_bbox(p->pnts, &bx1, &by1, &bx2, &by2);
      }
      if (!cx->any) {
        cx->x1 = bx1, cx->y1 = by1, cx->x2 = bx2, cx->y2 = by2;
        cx->any = true;
      } else {
        cx->x1 = std::min(cx->x1, bx1), cx->y1 = std::min(cx->y1, by1);
        cx->x2 = std::max(cx->x2, bx2), cx->y2 = std::max(cx->y2, by2);
      }
    }
    t.x1s.push_back(bx1);
    t.y1s.push_back(by1);
    t.x2s.push_back(bx2);
    t.y2s.push_back(by2);
  }
  box_tree_build(&t);
  return cx;
}

bool meets(const gedge_index::node& n, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  return n.x1 <= x2 && n.x2 >= x1 && n.y1 <= y2 && n.y2 >= y1;
}

}  // namespace

const gedge_index* poly_edge_index(const gpoly* poly) {
  if (!poly || !edge_index_enabled) return nullptr;
  if (poly->edges) return poly->edges;
  if (poly->few_points) return nullptr;
  // The index and the mark are caches kept with the polygon: making them
  // changes nothing the polygon's users see.
  auto* owner = const_cast<gpoly*>(poly);
  int n = 0;
  for (const gpnt* p = poly->pnts; p && n < EDGE_INDEX_MIN_POINTS; p = p->next) ++n;
  if (n < EDGE_INDEX_MIN_POINTS) {
    owner->few_points = 1;
    return nullptr;
  }
  gedge_index* ix = build(poly);
  ix->owner = owner;
  ix->prev = nullptr;
  ix->next = live;
  if (live) live->prev = ix;
  live = ix;
  ++live_count;
  owner->edges = ix;
  return ix;
}

void poly_edge_index_drop(gpoly* poly) {
  if (!poly) return;
  poly->few_points = 0;
  if (!poly->edges) return;
  gedge_index* ix = poly->edges;
  if (ix->prev)
    ix->prev->next = ix->next;
  else
    live = ix->next;
  if (ix->next) ix->next->prev = ix->prev;
  --live_count;
  poly->edges = nullptr;
  delete ix;
}

void edge_index_free_all() {
  while (live) poly_edge_index_drop(live->owner);
  contour_indexes_free();
  scope_depth = 0;
}

void contour_index_scope_begin() { ++scope_depth; }

void contour_index_scope_end() {
  if (scope_depth > 0 && --scope_depth == 0) contour_indexes_free();
}

int contour_index_scope_open() { return scope_depth > 0 ? 1 : 0; }

void contour_index_forget(const glist* head) {
  if (!head || !contour_indexes || contour_indexes->empty()) return;
  const auto it = contour_indexes->find(head);
  if (it == contour_indexes->end()) return;
  if (it->second) --contour_live;
  contour_indexes->erase(it);
}

const gcontour_index* contour_index_of(const glist* list) {
  if (!list || scope_depth == 0 || !edge_index_enabled) return nullptr;
  auto& map = contour_map();
  if (const auto it = map.find(list); it != map.end()) return it->second.get();
  int n = 0;
  for (const glist* l = list; l && n < CONTOUR_INDEX_MIN; l = l->next) ++n;
  std::unique_ptr<gcontour_index>& slot = map[list];
  if (n >= CONTOUR_INDEX_MIN) {
    slot.reset(build_contours(list));
    ++contour_live;
  }
  return slot.get();
}

int contour_index_count() { return contour_live; }

int edge_index_count() { return live_count; }

void edge_index_find(const gedge_index* ix, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                     std::vector<uint32_t>* out) {
  out->clear();
  if (!ix || ix->levels.empty() || x1 > x2 || y1 > y2) return;
  const auto n = static_cast<uint32_t>(ix->xs.size());
  const int32_t* xs = ix->xs.data();
  const int32_t* ys = ix->ys.data();
  // The edges of a leaf that meets the box.
  auto leaf = [&](const gedge_index::node& nd) {
    for (uint32_t i = nd.first; i < nd.first + nd.count; ++i) {
      const uint32_t j = i + 1 == n ? 0 : i + 1;
      const int32_t ax = xs[i], ay = ys[i], bx = xs[j], by = ys[j];
      if (std::min(ax, bx) <= x2 && std::max(ax, bx) >= x1 && std::min(ay, by) <= y2 &&
          std::max(ay, by) >= y1)
        out->push_back(i);
    }
  };
  // (level, node) pairs that meet the box and are still to look into: a
  // node's children are tested as it is taken, and only those that meet the
  // box are kept (leaves at once).
  struct item {
    uint32_t level, node;
  };
  item stack[64 * FANOUT];
  int top = 0;
  const auto root_level = static_cast<uint32_t>(ix->levels.size() - 1);
  for (const gedge_index::node& nd : ix->levels[root_level]) {
    if (!meets(nd, x1, y1, x2, y2)) continue;
    if (root_level == 0)
      leaf(nd);
    else
      stack[top++] = {root_level, static_cast<uint32_t>(&nd - ix->levels[root_level].data())};
  }
  while (top > 0) {
    const item it = stack[--top];
    const gedge_index::node& nd = ix->levels[it.level][it.node];
    const gedge_index::node* below = ix->levels[it.level - 1].data();
    for (uint32_t k = nd.first; k < nd.first + nd.count; ++k) {
      const gedge_index::node& child = below[k];
      if (!meets(child, x1, y1, x2, y2)) continue;
      if (it.level == 1)
        leaf(child);
      else
        stack[top++] = {it.level - 1, k};
    }
  }
  std::sort(out->begin(), out->end());
}

void box_tree_build(gbox_tree* t) {
  t->levels.clear();
  t->order.clear();
  std::vector<entry> e;
  for (size_t i = 0; i < t->x1s.size(); ++i)
    if (t->x1s[i] <= t->x2s[i])
      e.push_back({t->x1s[i], t->y1s[i], t->x2s[i], t->y2s[i], static_cast<uint32_t>(i)});
  if (!e.empty()) pack(e, &t->order, &t->levels);
}

void box_tree_find(const gbox_tree* t, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                   std::vector<uint32_t>* out) {
  out->clear();
  if (!t || t->levels.empty() || x1 > x2 || y1 > y2) return;
  struct item {
    uint32_t level, node;
  };
  item stack[64 * FANOUT];
  int top = 0;
  const auto root_level = static_cast<uint32_t>(t->levels.size() - 1);
  for (uint32_t i = 0; i < t->levels[root_level].size(); ++i) stack[top++] = {root_level, i};
  while (top > 0) {
    const item it = stack[--top];
    const gedge_index::node& nd = t->levels[it.level][it.node];
    if (!meets(nd, x1, y1, x2, y2)) continue;
    if (it.level == 0) {
      for (uint32_t k = nd.first; k < nd.first + nd.count; ++k) {
        const uint32_t i = t->order[k];
        if (t->x1s[i] <= x2 && t->x2s[i] >= x1 && t->y1s[i] <= y2 && t->y2s[i] >= y1)
          out->push_back(i);
      }
      continue;
    }
    for (uint32_t k = nd.first; k < nd.first + nd.count; ++k) stack[top++] = {it.level - 1, k};
  }
  std::sort(out->begin(), out->end());
}

void contour_index_find(const gcontour_index* cx, int64_t x1, int64_t y1, int64_t x2, int64_t y2,
                        std::vector<uint32_t>* out) {
  if (!cx) {
    out->clear();
    return;
  }
  box_tree_find(&cx->boxes, x1, y1, x2, y2, out);
}

namespace {

// The row of y (y within the extent).
size_t ray_row(const gedge_index* ix, int64_t y) {
  // Rows of one y (a large pour's usual cut) need no division.
  if (ix->ray_h == 1) return static_cast<size_t>(y - ix->ray_y0);
  return static_cast<size_t>((y - ix->ray_y0) / ix->ray_h);
}

// The cut of the extent into rows (about four edges a row, with fewer rows
// when the edges are so tall that the rows would hold more than eight
// entries an edge), and the edges by their first row for make_row: an
// edge over at most RAY_SHORT_ROWS rows in the list of its first row with
// the rows it covers beyond that, a taller one in the list of every block
// of RAY_SHORT_ROWS rows it meets.
void cut_rows(const gedge_index* ix) {
  const auto n = static_cast<uint32_t>(ix->xs.size());
  const int64_t height = int64_t{ix->y2} - ix->y1 + 1;
  auto ends = [ix, n](uint32_t i, size_t* r0, size_t* r1) {
    const uint32_t j = i + 1 == n ? 0 : i + 1;
    *r0 = ray_row(ix, std::min(ix->ys[i], ix->ys[j]));
    *r1 = ray_row(ix, std::max(ix->ys[i], ix->ys[j]));
  };
  int64_t rows = std::clamp<int64_t>(n / 4, 1, 65536);
  for (;;) {
    ix->ray_y0 = ix->y1;
    ix->ray_h = (height + rows - 1) / rows;
    uint64_t entries = 0;
    for (uint32_t i = 0; i < n; ++i) {
      size_t r0 = 0, r1 = 0;
      ends(i, &r0, &r1);
      entries += r1 - r0 + 1;
    }
    if (entries <= 8ull * n || rows == 1) break;
    rows /= 2;
  }
  const size_t count = ray_row(ix, ix->y2) + 1;
  const size_t blocks = (count + RAY_SHORT_ROWS - 1) / RAY_SHORT_ROWS;
  ix->ray_rows.assign(count, gedge_index::ray_row{});
  // Counting sorts: the counts of each list, their running sums, then the
  // edges in ascending order into their places.
  std::vector<uint32_t>& start = ix->ray_first_start;
  std::vector<uint32_t>& tall = ix->ray_tall_start;
  start.assign(count + 1, 0);
  tall.assign(blocks + 1, 0);
  for (uint32_t i = 0; i < n; ++i) {
    size_t r0 = 0, r1 = 0;
    ends(i, &r0, &r1);
    if (r1 - r0 < RAY_SHORT_ROWS) {
      ++start[r0 + 1];
    } else {
      for (size_t b = r0 / RAY_SHORT_ROWS; b <= r1 / RAY_SHORT_ROWS; ++b) ++tall[b + 1];
    }
  }
  for (size_t r = 0; r < count; ++r) start[r + 1] += start[r];
  for (size_t b = 0; b < blocks; ++b) tall[b + 1] += tall[b];
  ix->ray_first.resize(start[count]);
  ix->ray_first_span.resize(start[count]);
  ix->ray_tall.resize(tall[blocks]);
  std::vector<uint32_t> at(start.begin(), start.end() - 1), tall_at(tall.begin(), tall.end() - 1);
  for (uint32_t i = 0; i < n; ++i) {
    size_t r0 = 0, r1 = 0;
    ends(i, &r0, &r1);
    if (r1 - r0 < RAY_SHORT_ROWS) {
      const uint32_t k = at[r0]++;
      ix->ray_first[k] = i;
      ix->ray_first_span[k] = static_cast<uint8_t>(r1 - r0);
    } else {
      for (size_t b = r0 / RAY_SHORT_ROWS; b <= r1 / RAY_SHORT_ROWS; ++b)
        ix->ray_tall[tall_at[b]++] = i;
    }
  }
}

// Working lists of make_row, kept from row to row.
std::vector<uint32_t> row_found;
std::vector<std::pair<int32_t, uint32_t>> row_narrow;

// Makes row r: the edges whose rows take in r (from the lists of the rows
// up to RAY_SHORT_ROWS - 1 before it and the list of its block), the narrow
// ones sorted by least x and then by number.
void make_row(const gedge_index* ix, size_t r) {
  gedge_index::ray_row& row = ix->ray_rows[r];
  const auto n = static_cast<uint32_t>(ix->xs.size());
  row_found.clear();
  for (size_t f = r >= RAY_SHORT_ROWS - 1 ? r - (RAY_SHORT_ROWS - 1) : 0; f <= r; ++f) {
    const auto reach = static_cast<uint8_t>(r - f);
    for (uint32_t k = ix->ray_first_start[f]; k < ix->ray_first_start[f + 1]; ++k)
      if (ix->ray_first_span[k] >= reach) row_found.push_back(ix->ray_first[k]);
  }
  const size_t b = r / RAY_SHORT_ROWS;
  for (uint32_t k = ix->ray_tall_start[b]; k < ix->ray_tall_start[b + 1]; ++k) {
    const uint32_t i = ix->ray_tall[k];
    const uint32_t j = i + 1 == n ? 0 : i + 1;
    if (ray_row(ix, std::min(ix->ys[i], ix->ys[j])) <= r &&
        ray_row(ix, std::max(ix->ys[i], ix->ys[j])) >= r)
      row_found.push_back(i);
  }
  row_narrow.clear();
  row.wide_first = static_cast<uint32_t>(ix->ray_wide_edges.size());
  for (uint32_t i : row_found) {
    const uint32_t j = i + 1 == n ? 0 : i + 1;
    const int32_t x1 = std::min(ix->xs[i], ix->xs[j]), x2 = std::max(ix->xs[i], ix->xs[j]);
    if (int64_t{x2} - x1 > RAY_WIDE) {
      ix->ray_wide_edges.push_back(i);
      continue;
    }
    row_narrow.push_back({x1, i});
    row.reach = std::max(row.reach, x2 - x1);
  }
  row.wide_count = static_cast<uint32_t>(ix->ray_wide_edges.size()) - row.wide_first;
  std::sort(row_narrow.begin(), row_narrow.end());
  row.first = static_cast<uint32_t>(ix->ray_edges.size());
  row.count = static_cast<uint32_t>(row_narrow.size());
  for (const auto& [x, i] : row_narrow) {
    ix->ray_edges.push_back(i);
    ix->ray_min_x.push_back(x);
  }
  ix->ray_parity.resize(ix->ray_edges.size());
  row.made = true;
}

}  // namespace

void edge_index_rays_make(const gedge_index* ix) {
  if (ix && !ix->xs.empty() && ix->ray_h == 0) cut_rows(ix);
}

const gedge_index::ray_row& edge_index_ray_row(const gedge_index* ix, int64_t y) {
  edge_index_rays_make(ix);
  const size_t r = ray_row(ix, y);
  if (!ix->ray_rows[r].made) make_row(ix, r);
  return ix->ray_rows[r];
}

void edge_index_ray(const gedge_index* ix, int64_t x, int64_t y, std::vector<uint32_t>* out) {
  out->clear();
  edge_index_ray_each(ix, x, y, [out](uint32_t i) {
    out->push_back(i);
    return true;
  });
}

int poly_list_extent(const glist* list, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  if (const gcontour_index* cx = contour_index_of(list)) {
    if (!cx->any) return 0;
    *x1 = cx->x1, *y1 = cx->y1, *x2 = cx->x2, *y2 = cx->y2;
    return 1;
  }
  bool any = false;
  auto take = [&](int32_t ax, int32_t ay, int32_t bx, int32_t by) {
    if (!any) {
      *x1 = ax, *y1 = ay, *x2 = bx, *y2 = by;
      any = true;
      return;
    }
    *x1 = std::min(*x1, ax), *y1 = std::min(*y1, ay);
    *x2 = std::max(*x2, bx), *y2 = std::max(*y2, by);
  };
  for (; list; list = list->next) {
    const gpoly* p = list->item;
    if (!p || !p->pnts) continue;
    if (const gedge_index* ix = p->edges) {
      take(ix->x1, ix->y1, ix->x2, ix->y2);
      continue;
    }
    if (const gbox* b = p->box) {
      take(b->x1, b->y1, b->x2, b->y2);
      continue;
    }
    for (const gpnt* q = p->pnts; q; q = q->next) take(q->x, q->y, q->x, q->y);
  }
  return any ? 1 : 0;
}
