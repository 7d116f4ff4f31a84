#include "libs/graph/hatch.h"

#include <algorithm>
#include <vector>

#include "libs/graph/geom.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"

namespace {

struct hpt {
  int64_t x, y;
};

struct hedge {
  int64_t px, py, qx, qy;
  int64_t ylo, yhi;
  bool skip_q;  // q is counted by the following edge
};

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
  edges.clear();
  size_t total = 0, longest = 0;
  for (const glist* node = list; node; node = node->next) {
    size_t n = 0;
    for (const gpnt* p = node->item ? node->item->pnts : nullptr; p; p = p->next) ++n;
    total += n;
    longest = std::max(longest, n);
  }
  edges.reserve(total);
  pts.reserve(longest);
  int64_t ymin = WORLD_LIMIT, ymax = -WORLD_LIMIT;
  for (const glist* node = list; node; node = node->next) {
    const gpoly* poly = node->item;
    if (!poly) continue;
    pts.clear();
    for (const gpnt* p = poly->pnts; p; p = p->next) {
      int32_t x = p->x, y = p->y;
      if (angle != 0) rotate_point(&x, &y, angle);
      pts.push_back({x, y});
    }
    if (pts.empty()) {
      // A polygon without points has the whole working area as its box.
      ymin = std::min<int64_t>(ymin, -WORLD_LIMIT);
      ymax = std::max<int64_t>(ymax, WORLD_LIMIT);
      continue;
    }
    const size_t m = pts.size();
    for (size_t i = 0; i < m; ++i) {
      ymin = std::min(ymin, pts[i].y);
      ymax = std::max(ymax, pts[i].y);
    }
    for (size_t i = 0; i < m; ++i) {
      const hpt& p = pts[i];
      const hpt& q = pts[(i + 1) % m];
      if (p.y == q.y) continue;  // horizontal edges give no crossings
      // The next vertex after q with another y than q.
      int64_t ry = q.y;
      for (size_t k = 2; k <= m + 1; ++k) {
        const hpt& r = pts[(i + k) % m];
        if (r.y != q.y) {
          ry = r.y;
          break;
        }
      }
      bool through = (p.y < q.y && ry > q.y) || (p.y > q.y && ry < q.y);
      edges.push_back({p.x, p.y, q.x, q.y, std::min(p.y, q.y), std::max(p.y, q.y), through});
    }
  }
  if (ymin > ymax) return;
  std::sort(edges.begin(), edges.end(),
            [](const hedge& a, const hedge& b) { return a.ylo < b.ylo; });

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
      __int128 num = static_cast<__int128>(e->qx - e->px) * (y - e->py);
      xs.push_back(e->px + static_cast<int64_t>(div_near128(num, e->qy - e->py)));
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

}  // namespace

void poly_list_hatch(const glist* list, int directions, int32_t spacing, int32_t width,
                     hatch_line_fn fn, void* context) {
  if (!fn) return;
  if (directions == 0) directions = 1;
  int64_t step = spacing < 1 ? 1 : spacing;
  int64_t inset = static_cast<int64_t>(width) >> 1;
  if (directions & 1) scan(list, 0, step, inset, fn, context);
  if (directions & 2) scan(list, ANGLE_90, step, inset, fn, context);
  if (directions & 4) scan(list, ANGLE_315, step, inset, fn, context);
  if (directions & 8) scan(list, ANGLE_45, step, inset, fn, context);
}
