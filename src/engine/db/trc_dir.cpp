#include "engine/db/trc_dir.h"

#include <algorithm>

#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/rline.h"
#include "libs/graph/dist.h"
#include "libs/graph/edgeidx.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/rtl/basetypes.h"

namespace {

constexpr uint8_t dir_kinds[4] = {TRC_HOR, TRC_VER, TRC_D45, TRC_D135};

// A distance across a diagonal in rotated units, rounded up; the sign kept.
int64_t diag_scale(int32_t v) {
  return v >= 0 ? sqrt2_mul_up(v) : -int64_t{sqrt2_mul_up(v == INT32_MIN ? INT32_MAX : -v)};
}

int32_t key_clamp(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, -CNODE_KEY_REACH, CNODE_KEY_REACH));
}

// One direction kind on one layer. Returns true when fn stopped the sweep.
bool sweep_kind(bool plus, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t reach,
                int32_t margin, int layer, int t, trc_walk_fn fn, void* context) {
  const int kind = dir_kinds[t];
  int64_t c1, a1, c2, a2;
  trc_line_coords(kind, x1, y1, &c1, &a1);
  trc_line_coords(kind, x2, y2, &c2, &a2);
  const int64_t r = t >= 2 ? diag_scale(reach) : reach;
  const int64_t m = t >= 2 ? diag_scale(margin) : margin;
  const int64_t c_lo = plus ? std::min(c1, c2) : std::min(c1, c2) - r + 1;
  const int64_t c_hi = plus ? std::max(c1, c2) + r - 1 : std::max(c1, c2);
  const int64_t low_max = std::max(a1, a2) + m - 1;   // low end below the far end + margin
  const int64_t high_min = std::min(a1, a2) - m + 1;  // high end above the near end - margin
  if (c_lo > c_hi || c_hi < -CNODE_KEY_REACH || c_lo > CNODE_KEY_REACH) return false;
  if (low_max < -CNODE_KEY_REACH) return false;
  const int32_t lo = key_clamp(c_lo), hi = key_clamp(c_hi);
  const int32_t b_hi = key_clamp(low_max);
  CNODE* const* tree = &trc_trees[layer][t];
  bool stopped = false;
  cnode_defer_on();
  int32_t bound = plus ? lo : hi;
  // The places in the tree and in the line: while no tree changed (the
  // callbacks seldom change one), the next line and the next piece are the
  // neighbours of the ones just visited; otherwise they are found again by
  // key from the root, as fn may have changed the tree, even this very line.
  cnode_cursor lines, pieces;
  for (;;) {
    CNODE* line;
    if (cnode_cursor_valid(&lines))
      line = plus ? cnode_cursor_next(&lines) : cnode_cursor_prev(&lines);
    else
      line = plus ? cnode_cursor_ge(&lines, *tree, bound) : cnode_cursor_le(&lines, *tree, bound);
    if (!line || line->key < lo || line->key > hi) break;
    const int32_t key = line->key;
    // A piece is reported when its high end reaches high_min; no piece is
    // longer than the line's span, so the line starts that far before
    // high_min rather than at its first piece (the span is read as the line
    // starts: a piece the callback enters is counted in it).
    int32_t b = key_clamp(high_min - trc_line_span(layer, t, key));
    for (bool first = true;; first = false) {
      CNODE* inner;
      if (first) {
        inner = cnode_cursor_ge(&pieces, static_cast<CNODE*>(line->data), b);
      } else if (cnode_cursor_valid(&pieces)) {
        inner = cnode_cursor_next(&pieces);  // nothing changed: the same line
      } else {
        line = cnode_find(*tree, key);
        if (!line) break;
        inner = cnode_cursor_ge(&pieces, static_cast<CNODE*>(line->data), b);
      }
      if (!inner || inner->key > b_hi) break;
      const int32_t low = inner->key;
      auto* s = static_cast<trc_seg*>(inner->data);
      if (s->high >= high_min) {
        trc_handle h{};
        h.tag = TRC_TAG;
        h.kind = static_cast<uint8_t>(kind);
        h.layer = static_cast<uint32_t>(layer);
        h.a = key;
        h.b = low;
        h.rec = s;
        const int answer = fn(&h, context);
        if ((h.kind & TRC_UNSTORED) && h.rec) trc_record_free(&h);
        if (answer == 1) {
          stopped = true;
          break;
        }
      }
      if (low >= b_hi) break;
      b = low + 1;
    }
    if (stopped) break;
    if (plus ? key >= hi : key <= lo) break;
    bound = plus ? key + 1 : key - 1;
  }
  cnode_defer_flush();
  return stopped;
}

int sweep_dir(bool plus, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t reach,
              int32_t margin, int layer, int kinds, trc_walk_fn fn, void* context) {
  if (!fn || !trc_seg_pool) return 1;
  int first = layer, last = layer;
  if (layer == 0) {
    first = 1;
    last = std::min<int>(num_layers, LAYER_MAX);
  } else if (layer < 1 || layer >= TRC_LAYERS) {
    return 1;
  }
  for (int t = 0; t < 4; ++t) {
    if (!(kinds & dir_kinds[t])) continue;
    for (int l = first; l <= last; ++l)
      if (sweep_kind(plus, x1, y1, x2, y2, reach, margin, l, t, fn, context)) return 0;
  }
  if (kinds & TRC_LISTED)
    return trc_sweep(x1, y1, x2, y2, 0, std::max(reach, margin), layer, kinds & TRC_LISTED, fn,
                     context);
  return 1;
}

}  // namespace

int trc_sweep_plus(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t reach, int32_t margin,
                   int layer, int kinds, trc_walk_fn fn, void* context) {
  return sweep_dir(true, x1, y1, x2, y2, reach, margin, layer, kinds, fn, context);
}

int trc_sweep_minus(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t reach, int32_t margin,
                    int layer, int kinds, trc_walk_fn fn, void* context) {
  return sweep_dir(false, x1, y1, x2, y2, reach, margin, layer, kinds, fn, context);
}

// ---- Copper areas ----------------------------------------------------------------------

namespace {

int32_t grow(int64_t v) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

gbox* grown_box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t c) {
  return box_new(grow(int64_t{std::min(x1, x2)} - c), grow(int64_t{std::min(y1, y2)} - c),
                 grow(int64_t{std::max(x1, x2)} + c), grow(int64_t{std::max(y1, y2)} + c));
}

const gbox* arc_box(const garc* arc) { return arc_update_box(const_cast<garc*>(arc)); }

// The edges of the contours that may meet the box (x1, y1)-(x2, y2) grown
// by |c|, in the contours' order: every edge the exact tests below can take,
// and through the contours' edge indexes few others. (A negative c shrinks
// the grown box, which box_new then puts in order: it stays within the box
// grown by |c|.)
template <class F>
void edges_near(const glist* contours, int64_t x1, int64_t y1, int64_t x2, int64_t y2, int64_t c,
                F fn) {
  const int64_t g = c < 0 ? -c : c;
  poly_list_edges_near(contours, std::min(x1, x2) - g, std::min(y1, y2) - g, std::max(x1, x2) + g,
                       std::max(y1, y2) + g, fn);
}

// Appends a point after the list's last one, the last one kept.
struct pnt_tail {
  gpnt** head;
  gpnt* last;
  explicit pnt_tail(gpnt** h) : head(h), last(list_last(h)) {}
  void add(int32_t x, int32_t y) { last = pnt_insert(head, last, x, y); }
};

}  // namespace

int64_t poly_box_dist(const glist* contours, const gbox* box, int32_t c, bool* meets) {
  int64_t best = NO_DIST;
  if (meets) *meets = false;
  if (!box) return best;
  gseg* edge = seg_new(0, 0, 0, 0);
  gbox* near = grown_box(box->x1, box->y1, box->x2, box->y2, c);
  edges_near(contours, box->x1, box->y1, box->x2, box->y2, c,
             [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
               seg_set(edge, x1, y1, x2, y2);
               if (!seg_box_overlap(edge, near)) return 0;
               const bool on_box = seg_box_overlap(edge, box) != 0;
               if (on_box && meets) *meets = true;
               const int64_t d = on_box ? 0 : seg_box_dist2(edge, box);
               best = std::min(best, d);
               return 0;
             });
  seg_free(edge);
  box_free(near);
  return best;
}

int64_t poly_list_seg_dist2(const glist* contours, const gseg* seg, int32_t c) {
  int64_t best = NO_DIST;
  if (!seg) return best;
  gseg* edge = seg_new(0, 0, 0, 0);
  gbox* near = grown_box(seg->x1, seg->y1, seg->x2, seg->y2, c);
  edges_near(contours, seg->x1, seg->y1, seg->x2, seg->y2, c,
             [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
               seg_set(edge, x1, y1, x2, y2);
               if (seg_box_overlap(edge, near)) best = std::min(best, seg_seg_dist2(edge, seg));
               return 0;
             });
  seg_free(edge);
  box_free(near);
  return best;
}

int64_t poly_list_arc_dist2(const glist* contours, const garc* arc, int32_t c) {
  int64_t best = NO_DIST;
  if (!arc) return best;
  const gbox* b = arc_box(arc);
  gseg* edge = seg_new(0, 0, 0, 0);
  gbox* near = grown_box(b->x1, b->y1, b->x2, b->y2, c);
  edges_near(contours, b->x1, b->y1, b->x2, b->y2, c,
             [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
               seg_set(edge, x1, y1, x2, y2);
               if (seg_box_overlap(edge, near)) best = std::min(best, seg_arc_dist2(edge, arc));
               return 0;
             });
  seg_free(edge);
  box_free(near);
  return best;
}

int64_t poly_list_list_dist2(const glist* a, const glist* b, int32_t c) {
  int64_t best = NO_DIST;
  // Only an edge of a within c of b's extent can have an edge of b near it.
  int32_t x1, y1, x2, y2;
  if (!poly_list_extent(b, &x1, &y1, &x2, &y2)) return best;
  gseg* edge = seg_new(0, 0, 0, 0);
  edges_near(a, x1, y1, x2, y2, c, [&](int32_t ex1, int32_t ey1, int32_t ex2, int32_t ey2) {
    seg_set(edge, ex1, ey1, ex2, ey2);
    best = std::min(best, poly_list_seg_dist2(b, edge, c));
    return 0;
  });
  seg_free(edge);
  return best;
}

namespace {

void seg_crossings_into(pnt_tail* out, const glist* contours, const gseg* seg, int flag) {
  gseg* edge = seg_new(0, 0, 0, 0);
  gbox* near = grown_box(seg->x1, seg->y1, seg->x2, seg->y2, 0);
  edges_near(contours, seg->x1, seg->y1, seg->x2, seg->y2, 0,
             [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
               seg_set(edge, x1, y1, x2, y2);
               int32_t x, y;
               if (seg_box_overlap(edge, near) && seg_intersect(seg, edge, &x, &y, flag))
                 out->add(x, y);
               return 0;
             });
  seg_free(edge);
  box_free(near);
}

}  // namespace

gpnt* poly_list_seg_crossings(const glist* contours, const gseg* seg, int flag) {
  gpnt* out = nullptr;
  pnt_tail tail(&out);
  if (seg) seg_crossings_into(&tail, contours, seg, flag);
  return out;
}

gpnt* poly_list_arc_crossings(const glist* contours, const garc* arc, int flag) {
  gpnt* out = nullptr;
  if (!arc) return out;
  pnt_tail tail(&out);
  const gbox* b = arc_box(arc);
  gseg* edge = seg_new(0, 0, 0, 0);
  gbox* near = grown_box(b->x1, b->y1, b->x2, b->y2, 0);
  edges_near(contours, b->x1, b->y1, b->x2, b->y2, 0,
             [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
               seg_set(edge, x1, y1, x2, y2);
               if (!seg_box_overlap(edge, near)) return 0;
               int32_t px[2], py[2];
               const int n = seg_arc_intersect(edge, arc, &px[0], &py[0], &px[1], &py[1], flag);
               for (int i = 0; i < n && i < 2; ++i) tail.add(px[i], py[i]);
               return 0;
             });
  seg_free(edge);
  box_free(near);
  return out;
}

gpnt* poly_list_list_crossings(const glist* a, const glist* b, int flag) {
  gpnt* out = nullptr;
  int32_t x1, y1, x2, y2;
  if (!poly_list_extent(b, &x1, &y1, &x2, &y2)) return out;
  pnt_tail tail(&out);
  gseg* edge = seg_new(0, 0, 0, 0);
  // Only an edge of a that meets b's extent can cross an edge of b.
  edges_near(a, x1, y1, x2, y2, 0, [&](int32_t ex1, int32_t ey1, int32_t ex2, int32_t ey2) {
    seg_set(edge, ex1, ey1, ex2, ey2);
    seg_crossings_into(&tail, b, edge, flag);
    return 0;
  });
  seg_free(edge);
  return out;
}
