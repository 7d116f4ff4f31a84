#include "libs/graph/hatch.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "libs/graph/geom.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"

namespace {

struct hpt {
  int64_t x, y;
};

// The points of a scan are 32-bit (rotated as 32-bit points), so an edge
// keeps them in 32 bits: the sort moves half the bytes.
struct hedge {
  int32_t px, py, qx, qy;
  int32_t ylo, yhi;
  uint32_t row;  // the first line that meets the edge (0: the line on ymin)
  bool skip_q;   // q is counted by the following edge
};

// x of the edge at row y: p.x + (q.x - p.x)(y - p.y) / (q.y - p.y), the
// quotient rounded to the nearest, halves upward (div_near128). The product
// of two differences below 2^31 fits 64 bits, and the division is then a
// 64-bit one with the same rounding; larger ones take the 128-bit division.
int64_t edge_x(const hedge& e, int64_t y) {
  const int64_t dx = int64_t(e.qx) - e.px, dy = y - e.py;
  int64_t d = int64_t(e.qy) - e.py;
  if (dx == 0) return e.px;  // an upright edge (many in a fill)
  constexpr int64_t lim = int64_t(1) << 31;
  if (dx >= lim || dx <= -lim || dy >= lim || dy <= -lim)
    return e.px + static_cast<int64_t>(div_near128(static_cast<__int128>(dx) * dy, d));
  int64_t n = dx * dy;
  if (d < 0) {
    n = -n;
    d = -d;
  }
  int64_t q = n / d, r = n % d;
  if (r > 0 && r >= d - r) ++q;
  if (r < 0 && -r > d + r) --q;
  return e.px + q;
}

int32_t clamp32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// The working lists of a scan. A pour's fill has tens of thousands of
// points and the display hatches it on every redraw, so the lists are sized
// once for the whole fill and kept for the next scan (a scan started from a
// callback of another gets lists of its own).
struct scan_lists {
  std::vector<hedge> edges;
  std::vector<hpt> pts;
  std::vector<size_t> ends;  // one past each polygon's last point in pts
  std::vector<hedge> sorted;
  std::vector<uint32_t> starts;  // the edges' places by their first line
  std::vector<const hedge*> active;
  std::vector<int64_t> xs;
};
scan_lists kept_lists;
bool kept_lists_busy = false;

// One scan of the list with its points rotated by `angle` (0: as they are);
// every line found is turned back before the callback.
void scan(const glist* list, int32_t angle, int64_t spacing, int64_t inset, hatch_line_fn fn,
          void* context) {
  scan_lists own;
  const bool kept = !kept_lists_busy;
  scan_lists& lists = kept ? kept_lists : own;
  struct busy_scope {
    bool on;
    explicit busy_scope(bool k) : on(k) {
      if (on) kept_lists_busy = true;
    }
    ~busy_scope() {
      if (on) kept_lists_busy = false;
    }
  } busy(kept);
  std::vector<hedge>& edges = lists.edges;
  std::vector<hpt>& pts = lists.pts;
  std::vector<size_t>& ends = lists.ends;
  edges.clear();
  pts.clear();
  ends.clear();
  size_t total = 0;
  for (const glist* node = list; node; node = node->next)
    for (const gpnt* p = node->item ? node->item->pnts : nullptr; p; p = p->next) ++total;
  pts.reserve(total);
  // Every polygon's points first (turned), each polygon ending at its entry
  // of `ends`: the rows are known before the edges are made.
  int64_t ymin = WORLD_LIMIT, ymax = -WORLD_LIMIT;
  for (const glist* node = list; node; node = node->next) {
    const gpoly* poly = node->item;
    if (!poly) continue;
    const size_t first = pts.size();
    for (const gpnt* p = poly->pnts; p; p = p->next) {
      int32_t x = p->x, y = p->y;
      if (angle != 0) rotate_point(&x, &y, angle);
      pts.push_back({x, y});
      ymin = std::min<int64_t>(ymin, y);
      ymax = std::max<int64_t>(ymax, y);
    }
    if (pts.size() == first) {
      // A polygon without points has the whole working area as its box.
      ymin = std::min<int64_t>(ymin, -WORLD_LIMIT);
      ymax = std::max<int64_t>(ymax, WORLD_LIMIT);
    }
    ends.push_back(pts.size());
  }
  if (ymin > ymax) return;
  // The lines lie on ymin + k * spacing. An edge that no line meets (most
  // edges of a fine outline under a coarse hatch) gives no crossing, so it
  // is left out of the sort and of the active list.
  const auto first_line = [ymin, spacing](int64_t lo) {
    return (lo - ymin + spacing - 1) / spacing;  // lo >= ymin
  };
  const int64_t lines = (ymax - ymin) / spacing + 1;
  size_t first = 0;
  for (const size_t end : ends) {
    const size_t m = end - first;
    const hpt* const poly_pts = pts.data() + first;
    first = end;
    for (size_t i = 0; i < m; ++i) {
      const hpt& p = poly_pts[i];
      const hpt& q = poly_pts[i + 1 < m ? i + 1 : 0];
      if (p.y == q.y) continue;  // horizontal edges give no crossings
      const int64_t lo = std::min(p.y, q.y), hi = std::max(p.y, q.y);
      const int64_t row = first_line(lo);
      if (ymin + row * spacing > hi) continue;
      // The next vertex after q with another y than q.
      int64_t ry = q.y;
      for (size_t k = 2; k <= m + 1; ++k) {
        const hpt& r = poly_pts[(i + k) % m];
        if (r.y != q.y) {
          ry = r.y;
          break;
        }
      }
      bool through = (p.y < q.y && ry > q.y) || (p.y > q.y && ry < q.y);
      const auto n32 = [](int64_t v) { return static_cast<int32_t>(v); };
      edges.push_back({n32(p.x), n32(p.y), n32(q.x), n32(q.y), n32(lo), n32(hi),
                       static_cast<uint32_t>(std::min<int64_t>(row, UINT32_MAX)), through});
    }
  }
  // The edges in the order of their first line (the scan takes an edge in
  // when its first line comes; the order among the edges of one line does
  // not matter, their crossings are sorted). A count per line where the
  // lines are not many more than the edges, else a sort.
  if (lines <= int64_t(4 * edges.size()) + 1024) {
    std::vector<uint32_t>& starts = lists.starts;
    starts.assign(static_cast<size_t>(lines) + 1, 0);
    for (const hedge& e : edges) ++starts[e.row + 1];
    for (size_t i = 1; i < starts.size(); ++i) starts[i] += starts[i - 1];
    std::vector<hedge>& sorted = lists.sorted;
    sorted.resize(edges.size());
    for (const hedge& e : edges) sorted[starts[e.row]++] = e;
    edges.swap(sorted);
  } else {
    std::sort(edges.begin(), edges.end(),
              [](const hedge& a, const hedge& b) { return a.ylo < b.ylo; });
  }

  std::vector<const hedge*>& active = lists.active;
  std::vector<int64_t>& xs = lists.xs;
  active.clear();
  size_t next = 0;
  for (int64_t y = ymin; y <= ymax; y += spacing) {
    while (next < edges.size() && edges[next].ylo <= y) active.push_back(&edges[next++]);
    active.erase(
        std::remove_if(active.begin(), active.end(), [y](const hedge* e) { return e->yhi < y; }),
        active.end());
    xs.clear();
    for (const hedge* e : active) {
      if (y == e->qy && e->skip_q) continue;
      xs.push_back(edge_x(*e, y));
    }
    if (xs.empty()) continue;
    std::sort(xs.begin(), xs.end());
    for (size_t i = 0; i < xs.size(); i += 2) {
      int64_t left = xs[i] + inset;
      int64_t right = (i + 1 < xs.size() ? xs[i + 1] : xs[0]) - inset;
      if (!(left < right)) continue;
      int32_t x1 = clamp32(left), y1 = clamp32(y), x2 = clamp32(right), y2 = clamp32(y);
      if (angle != 0) {
        rotate_point_inverse(&x1, &y1, angle);
        rotate_point_inverse(&x2, &y2, angle);
      }
      fn(context, x1, y1, x2, y2);
    }
  }
}

// ---- Kept results ---------------------------------------------------------------
// The display hatches every pour on every redraw, and a pour's fill holds tens
// of thousands of points. The lines of a large list are kept with a copy of
// its points and given again while the points are the same: each use compares
// the list's points with the copy (the lines are a function of the points and
// the arguments alone), so a list changed, freed or reused at the same address
// is scanned afresh. The results kept are bounded in number and in the
// coordinates they hold (points and lines), and the oldest go first; a list
// whose lines alone would pass the bound is scanned each time.

// Lists with fewer points are scanned each time.
constexpr size_t MEMO_MIN_POINTS = 32;
constexpr size_t MEMO_MAX_ENTRIES = 4096;
// Coordinates kept (two a point, four a line): 64 MB.
constexpr size_t MEMO_MAX_VALUES = size_t(16) << 20;
constexpr uint32_t NO_POLY = UINT32_MAX;

struct memo_key {
  const glist* list = nullptr;
  int directions = 0;
  int64_t step = 0, inset = 0;
  bool operator==(const memo_key&) const = default;
};

struct memo_key_hash {
  size_t operator()(const memo_key& k) const {
    uint64_t h = reinterpret_cast<uintptr_t>(k.list);
    for (uint64_t v : {uint64_t(k.directions), uint64_t(k.step), uint64_t(k.inset)})
      h = (h ^ v) * 0x100000001b3ull;
    return static_cast<size_t>(h ^ (h >> 29));
  }
};

struct hatch_memo {
  std::vector<uint32_t> counts;  // points of each node (NO_POLY: node without a polygon)
  std::vector<int32_t> coords;   // x, y of every point in list order
  std::vector<int32_t> lines;    // x1, y1, x2, y2 of every line in the order found
  bool streamed = false;         // too many lines to keep: scanned each time
  uint64_t used = 0;
  uint64_t serial = 0;  // names these lines (never given twice)
};

struct memo_store {
  std::unordered_map<memo_key, hatch_memo, memo_key_hash> entries;
  size_t values = 0;  // coordinates held by the entries
  uint64_t clock = 0;
  uint64_t serials = 0;  // the last serial given (kept by poly_list_hatch_forget)
  bool busy = false;     // a callback of a replay hatches again: that one is scanned
};
memo_store memos;
// The lines of a scan being kept are collected here, a buffer kept from scan
// to scan (it grows to the largest list's lines), and copied once at their
// size (poly_list_hatch_forget frees it).
std::vector<int32_t> collected_lines;

size_t list_points(const glist* list) {
  size_t n = 0;
  for (const glist* node = list; node; node = node->next)
    for (const gpnt* p = node->item ? node->item->pnts : nullptr; p; p = p->next) ++n;
  return n;
}

bool same_points(const hatch_memo& m, const glist* list) {
  size_t node_index = 0, at = 0;
  for (const glist* node = list; node; node = node->next, ++node_index) {
    if (node_index >= m.counts.size()) return false;
    const uint32_t count = m.counts[node_index];
    if (!node->item) {
      if (count != NO_POLY) return false;
      continue;
    }
    if (count == NO_POLY) return false;
    uint32_t k = 0;
    for (const gpnt* p = node->item->pnts; p; p = p->next, ++k) {
      if (k >= count || m.coords[at] != p->x || m.coords[at + 1] != p->y) return false;
      at += 2;
    }
    if (k != count) return false;
  }
  return node_index == m.counts.size();
}

void snapshot(hatch_memo& m, const glist* list, size_t points) {
  m.counts.clear();
  m.coords.clear();
  m.coords.reserve(2 * points);
  for (const glist* node = list; node; node = node->next) {
    if (!node->item) {
      m.counts.push_back(NO_POLY);
      continue;
    }
    uint32_t k = 0;
    for (const gpnt* p = node->item->pnts; p; p = p->next, ++k) {
      m.coords.push_back(p->x);
      m.coords.push_back(p->y);
    }
    m.counts.push_back(k);
  }
}

void scan_all(const glist* list, int directions, int64_t step, int64_t inset, hatch_line_fn fn,
              void* context) {
  if (directions & 1) scan(list, 0, step, inset, fn, context);
  if (directions & 2) scan(list, ANGLE_90, step, inset, fn, context);
  if (directions & 4) scan(list, ANGLE_315, step, inset, fn, context);
  if (directions & 8) scan(list, ANGLE_45, step, inset, fn, context);
}

size_t values_of(const hatch_memo& m) { return m.coords.size() + m.lines.size(); }

// Drops the least recently used results until one more of `values` fits.
void make_room(size_t values) {
  while (!memos.entries.empty() &&
         (memos.entries.size() >= MEMO_MAX_ENTRIES || memos.values + values > MEMO_MAX_VALUES)) {
    auto oldest = std::min_element(
        memos.entries.begin(), memos.entries.end(),
        [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
    memos.values -= values_of(oldest->second);
    memos.entries.erase(oldest);
  }
}

// Collects the lines of a scan while they fit the bound.
struct line_sink {
  std::vector<int32_t>* lines;
  size_t room;
  bool over = false;
};

}  // namespace

void poly_list_hatch(const glist* list, int directions, int32_t spacing, int32_t width,
                     hatch_line_fn fn, void* context) {
  if (!fn) return;
  if (directions == 0) directions = 1;
  int64_t step = spacing < 1 ? 1 : spacing;
  int64_t inset = static_cast<int64_t>(width) >> 1;
  const size_t points = memos.busy ? 0 : list_points(list);
  if (points < MEMO_MIN_POINTS || 2 * points > MEMO_MAX_VALUES) {
    scan_all(list, directions, step, inset, fn, context);
    return;
  }
  const memo_key key{list, directions, step, inset};
  auto found = memos.entries.find(key);
  if (found != memos.entries.end() && !same_points(found->second, list)) {
    memos.values -= values_of(found->second);
    memos.entries.erase(found);
    found = memos.entries.end();
  }
  if (found == memos.entries.end()) {
    hatch_memo m;
    m.serial = ++memos.serials;
    std::vector<int32_t>& collected = collected_lines;
    collected.clear();
    line_sink sink{&collected, MEMO_MAX_VALUES - 2 * points};
    scan_all(
        list, directions, step, inset,
        [](void* c, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
          auto& s = *static_cast<line_sink*>(c);
          if (s.over) return;
          if (s.lines->size() + 4 > s.room) {
            s.over = true;
            std::vector<int32_t>().swap(*s.lines);
            return;
          }
          s.lines->insert(s.lines->end(), {x1, y1, x2, y2});
        },
        &sink);
    if (sink.over) {
      // Kept without its lines, so the next use scans once, not twice.
      m.streamed = true;
      snapshot(m, list, points);
      make_room(values_of(m));
      memos.values += values_of(m);
      memos.entries.emplace(key, std::move(m));
      scan_all(list, directions, step, inset, fn, context);
      return;
    }
    m.lines.assign(collected.begin(), collected.end());
    snapshot(m, list, points);
    make_room(values_of(m));
    memos.values += values_of(m);
    found = memos.entries.emplace(key, std::move(m)).first;
  }
  hatch_memo* memo = &found->second;
  memo->used = ++memos.clock;
  if (memo->streamed) {
    scan_all(list, directions, step, inset, fn, context);
    return;
  }
  // A hatch started from a callback is scanned without the kept results, so
  // the entry stays where it is while its lines are given.
  struct busy_scope {
    busy_scope() { memos.busy = true; }
    ~busy_scope() { memos.busy = false; }
  } busy;
  const std::vector<int32_t>& lines = memo->lines;
  for (size_t i = 0; i + 3 < lines.size(); i += 4)
    fn(context, lines[i], lines[i + 1], lines[i + 2], lines[i + 3]);
}

uint64_t poly_list_hatch_serial(const glist* list, int directions, int32_t spacing, int32_t width) {
  if (directions == 0) directions = 1;
  const int64_t step = spacing < 1 ? 1 : spacing;
  const int64_t inset = static_cast<int64_t>(width) >> 1;
  if (memos.busy) return 0;
  const auto found = memos.entries.find(memo_key{list, directions, step, inset});
  if (found == memos.entries.end() || found->second.streamed || !same_points(found->second, list))
    return 0;
  found->second.used = ++memos.clock;
  return found->second.serial;
}

void poly_list_hatch_forget() {
  memos.entries = {};
  memos.values = 0;
  memos.clock = 0;
  std::vector<int32_t>().swap(collected_lines);
}
