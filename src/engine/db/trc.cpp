#include "engine/db/trc.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/journal.h"
#include "engine/db/nets.h"
#include "engine/db/router_opts.h"
#include "engine/db/sizes.h"
#include "host/errors.h"
#include "libs/graph/dist.h"
#include "libs/graph/edgeidx.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/fatal.h"

CNODE* trc_trees[TRC_LAYERS][4];
int32_t trc_tree_span[TRC_LAYERS][4];
trc_list trc_lists[TRC_LAYERS][3];
int32_t trc_code_use[32];
trc_handle trc_last;

blk_pool* trc_seg_pool = nullptr;
blk_pool* trc_vec_pool = nullptr;
blk_pool* trc_arc_pool = nullptr;
blk_pool* trc_poly_pool = nullptr;
blk_pool* trc_handle_pool = nullptr;

namespace {

const trc_use_hooks default_hooks = {trc_size_first_use, trc_size_last_use};
trc_use_hooks use_hooks = default_hooks;

bool layer_ok(int layer) { return layer >= 1 && layer < TRC_LAYERS; }
uint8_t kind_of(const trc_handle* h) { return h->kind & static_cast<uint8_t>(~TRC_UNSTORED); }

// Codes 0..31 are counted; the board outline's code 33 (and anything else
// outside the table) is not.
void code_take(int code) {
  code &= 0x3F;
  if (code >= 32) return;
  if (trc_code_use[code] == 0 && use_hooks.first_use) use_hooks.first_use(code);
  ++trc_code_use[code];
}

void code_release(int code) {
  code &= 0x3F;
  if (code >= 32 || trc_code_use[code] <= 0) return;
  if (--trc_code_use[code] == 0 && use_hooks.last_use) use_hooks.last_use(code);
}

// Per tree and line (its key): the greatest length of a piece entered on
// the line since the tree was last emptied, or NO_SPAN for a line without
// one. A table over every key a tree holds (-CNODE_KEY_REACH ..
// CNODE_KEY_REACH), made when the tree gets its first piece: the walks read a
// line's span for every line they pass. The table holds each span plus one,
// so that a line without a piece is 0: it is allocated zero-filled, and the
// memory of the lines no piece lies on is never written (a design's copper
// lies on a small part of the keys, and a fresh zero-filled table costs
// nothing for the pages left alone).
constexpr int32_t NO_SPAN = -1;
struct span_table_free {
  void operator()(uint32_t* table) const { std::free(table); }
};
std::unique_ptr<uint32_t[], span_table_free> line_spans[TRC_LAYERS][4];
constexpr size_t LINE_SPAN_KEYS = 2 * size_t{CNODE_KEY_REACH} + 1;

// A piece from low to high entered into tree t of the layer on line a.
void span_take(int layer, int t, int32_t a, int32_t low, int32_t high) {
  const int64_t length = int64_t{high} - low;
  const auto clipped = static_cast<int32_t>(std::clamp<int64_t>(length, 0, INT32_MAX));
  int32_t& span = trc_tree_span[layer][t];
  if (clipped > span) span = clipped;
  // A key the trees do not hold keeps no span of its own (it reads the
  // tree's, which is never smaller).
  if (a < -CNODE_KEY_REACH || a > CNODE_KEY_REACH) return;
  auto& lines = line_spans[layer][t];
  if (!lines) {
    lines.reset(static_cast<uint32_t*>(std::calloc(LINE_SPAN_KEYS, sizeof(uint32_t))));
    if (!lines) throw std::bad_alloc();
  }
  uint32_t& line = lines[static_cast<size_t>(a + CNODE_KEY_REACH)];
  const uint32_t stored = static_cast<uint32_t>(clipped) + 1;
  if (stored > line) line = stored;
}

void spans_clear(int layer) {
  for (int32_t& span : trc_tree_span[layer]) span = 0;
  for (auto& lines : line_spans[layer]) lines.reset();
}

void head_set(trc_rec* r, uint32_t net, int code, int flags) {
  r->net = net;
  r->code = static_cast<uint8_t>(code & 0x3F);
  r->flags = static_cast<uint8_t>(flags);
  r->sweep = 0;
}

// ---- Box index of the vector and arc lists ---------------------------------------

// A box in 64-bit coordinates (x1 > x2: meets nothing).
struct box64 {
  int64_t x1, y1, x2, y2;
  bool meets(const box64& o) const {
    return x1 <= x2 && x1 <= o.x2 && o.x1 <= x2 && y1 <= o.y2 && o.y1 <= y2;
  }
};

// The records of one list in list order with their boxes (a vector's end
// points, an arc's whole circle, a polygon's outline), and a grid of cells over
// them, so that a query near a place looks at the records near it only. The
// index is made on the first query after the list lost a record (an unlink
// moves the order of what is left only by taking the record out, but the
// record's memory may come back as another record); records appended since
// the index was made are kept after it and looked at one by one until there
// are too many of them. The records' geometry never changes while they are
// stored (edits remove and store again).
struct list_index {
  bool valid = false;
  std::vector<trc_listed*> recs;  // list order
  std::vector<box64> boxes;
  size_t gridded = 0;  // recs[0, gridded) are in the grid, the rest only in recs
  int64_t x0 = 0, y0 = 0, cell = 1;
  int64_t cols = 0, rows = 0;
  std::vector<uint32_t> cell_first;  // cols * rows + 1 offsets into cell_items
  std::vector<uint32_t> cell_items;  // record positions, ascending within a cell
  std::vector<uint32_t> wide;        // records over too many cells: always looked at
};

list_index list_indexes[TRC_LAYERS][3];

// The index of a list (null for a list outside the store).
list_index* index_of(const trc_list* l) {
  const auto at = l - &trc_lists[0][0];
  if (at < 0 || at >= TRC_LAYERS * 3) return nullptr;
  return &list_indexes[at / 3][at % 3];
}

box64 record_box(int li, const trc_listed* r) {
  if (li == TRC_LIST_VEC) {
    auto* v = static_cast<const trc_vec*>(r);
    return {std::min(v->x1, v->x2), std::min(v->y1, v->y2), std::max(v->x1, v->x2),
            std::max(v->y1, v->y2)};
  }
  if (li == TRC_LIST_POLY) {
    gpoly* outline = static_cast<const trc_poly*>(r)->outline;
    if (!outline) return {1, 1, 0, 0};  // meets nothing
    const gbox* b = poly_update_box(outline);
    return {b->x1, b->y1, b->x2, b->y2};
  }
  const garc* a = static_cast<const trc_arc*>(r)->arc;
  if (!a) return {1, 1, 0, 0};  // meets nothing
  const int64_t radius = std::abs(int64_t{a->r});
  return {a->cx - radius, a->cy - radius, a->cx + radius, a->cy + radius};
}

// Records over more cells than this go to the wide list.
constexpr int64_t INDEX_WIDE_CELLS = 64;

void index_build(list_index& x, int li, const trc_list* l) {
  x.recs.clear();
  x.boxes.clear();
  x.wide.clear();
  for (trc_listed* r = l->head; r; r = r->next) {
    x.recs.push_back(r);
    x.boxes.push_back(record_box(li, r));
  }
  x.gridded = x.recs.size();
  x.valid = true;
  const size_t n = x.recs.size();
  x.cols = x.rows = 0;
  x.cell_first.assign(1, 0);
  x.cell_items.clear();
  if (n == 0) return;
  int64_t bx1 = INT64_MAX, by1 = INT64_MAX, bx2 = INT64_MIN, by2 = INT64_MIN;
  for (const box64& b : x.boxes) {
    if (b.x1 > b.x2) continue;
    bx1 = std::min(bx1, b.x1), by1 = std::min(by1, b.y1);
    bx2 = std::max(bx2, b.x2), by2 = std::max(by2, b.y2);
  }
  if (bx1 > bx2) return;  // nothing meets anything: the records stay in recs only
  // About one record a cell.
  const double area = double(bx2 - bx1 + 1) * double(by2 - by1 + 1);
  x.cell = std::max<int64_t>(16, static_cast<int64_t>(std::sqrt(area / double(n))));
  while ((bx2 - bx1) / x.cell + 1 > 4096 || (by2 - by1) / x.cell + 1 > 4096 ||
         ((bx2 - bx1) / x.cell + 1) * ((by2 - by1) / x.cell + 1) > 4 * int64_t(n) + 64)
    x.cell *= 2;
  x.x0 = bx1, x.y0 = by1;
  x.cols = (bx2 - bx1) / x.cell + 1;
  x.rows = (by2 - by1) / x.cell + 1;
  std::vector<uint32_t> count(static_cast<size_t>(x.cols * x.rows) + 1, 0);
  auto span = [&](const box64& b, int64_t& c1, int64_t& c2, int64_t& r1, int64_t& r2) {
    c1 = (b.x1 - x.x0) / x.cell, c2 = (b.x2 - x.x0) / x.cell;
    r1 = (b.y1 - x.y0) / x.cell, r2 = (b.y2 - x.y0) / x.cell;
  };
  for (size_t i = 0; i < n; ++i) {
    const box64& b = x.boxes[i];
    if (b.x1 > b.x2) continue;
    int64_t c1, c2, r1, r2;
    span(b, c1, c2, r1, r2);
    if ((c2 - c1 + 1) * (r2 - r1 + 1) > INDEX_WIDE_CELLS) continue;
    for (int64_t r = r1; r <= r2; ++r)
      for (int64_t c = c1; c <= c2; ++c) ++count[static_cast<size_t>(r * x.cols + c) + 1];
  }
  for (size_t i = 1; i < count.size(); ++i) count[i] += count[i - 1];
  x.cell_first = count;
  x.cell_items.resize(count.back());
  for (size_t i = 0; i < n; ++i) {
    const box64& b = x.boxes[i];
    if (b.x1 > b.x2) continue;
    int64_t c1, c2, r1, r2;
    span(b, c1, c2, r1, r2);
    if ((c2 - c1 + 1) * (r2 - r1 + 1) > INDEX_WIDE_CELLS) {
      x.wide.push_back(static_cast<uint32_t>(i));
      continue;
    }
    for (int64_t r = r1; r <= r2; ++r)
      for (int64_t c = c1; c <= c2; ++c)
        x.cell_items[count[static_cast<size_t>(r * x.cols + c)]++] = static_cast<uint32_t>(i);
  }
}

// Links and unlinks of the vector and arc lists (trc_vec_arc_change_count).
uint64_t vec_arc_changes = 0;

void count_change(const trc_list* l) {
  const auto at = l - &trc_lists[0][0];
  if (at >= 0 && at < TRC_LAYERS * 3 && at % 3 != TRC_LIST_POLY) ++vec_arc_changes;
}

void index_drop(trc_list* l) {
  count_change(l);
  if (list_index* x = index_of(l)) x->valid = false;
}

void list_reset(trc_list* l) {
  count_change(l);
  l->head = nullptr;
  l->tail = &l->head;
  l->sweeps = 0;
  l->pending = 0;
  // An emptied list gives its index's memory back.
  if (list_index* x = index_of(l)) *x = list_index{};
}

void list_append(trc_list* l, trc_listed* r) {
  count_change(l);
  r->next = nullptr;
  *l->tail = r;
  l->tail = &r->next;
  list_index* x = index_of(l);
  if (!x || !x->valid) return;
  // Kept after the gridded records until there are too many of them.
  if (x->recs.size() - x->gridded >= std::max<size_t>(64, x->gridded / 8)) {
    x->valid = false;
    return;
  }
  x->recs.push_back(r);
  x->boxes.push_back(record_box(static_cast<int>((l - &trc_lists[0][0]) % 3), r));
}

// The link that points at the record, or null when it is not in the list.
trc_listed** list_link(trc_list* l, const trc_listed* r) {
  trc_listed** link = &l->head;
  while (*link && *link != r) link = &(*link)->next;
  return *link ? link : nullptr;
}

void list_unlink(trc_list* l, trc_listed** link) {
  index_drop(l);
  trc_listed* r = *link;
  *link = r->next;
  if (l->tail == &r->next) l->tail = link;
  r->next = nullptr;
}

// The link that points at the record and the record before it (null at the
// head), or null when it is not in the list.
trc_listed** list_link_prev(trc_list* l, const trc_listed* r, trc_listed** prev) {
  *prev = nullptr;
  trc_listed** link = &l->head;
  while (*link && *link != r) {
    *prev = *link;
    link = &(*link)->next;
  }
  return *link ? link : nullptr;
}

// Links the record after `prev` (at the head for null): the undo of an
// unlink, which finds the list as it was just after that unlink.
void list_link_after(trc_list* l, trc_listed* prev, trc_listed* r) {
  // Not an append: the box index's order no longer holds.
  index_drop(l);
  trc_listed** link = prev ? &prev->next : &l->head;
  r->next = *link;
  *link = r;
  if (l->tail == link) l->tail = &r->next;
}

// Frees a list record with its geometry. The geometry goes back only while
// the geometry pools live (at engine exit they are gone first).
void listed_free(int list, trc_listed* r) {
  if (list == TRC_LIST_VEC) {
    blk_free(trc_vec_pool, r);
  } else if (list == TRC_LIST_ARC) {
    auto* a = static_cast<trc_arc*>(r);
    if (a->arc && garc_pool) arc_free(a->arc);
    a->arc = nullptr;
    blk_free(trc_arc_pool, r);
  } else {
    auto* p = static_cast<trc_poly*>(r);
    if (gpoly_pool) {
      if (p->outline) poly_free(p->outline);
      poly_list_free(&p->fill);
    }
    p->outline = nullptr;
    p->fill = nullptr;
    blk_free(trc_poly_pool, r);
  }
}

// The commit's free of a list record kept by the edit journal: at once, or
// at the deferred unlink while it is still linked under an open sweep.
void listed_release(int list, trc_listed* r) {
  if (r->sweep & TRC_MARK_DELETED)
    r->sweep |= TRC_MARK_FREE;
  else
    listed_free(list, r);
}

trc_handle* fill_last(int kind, int layer, int32_t a, int32_t b, trc_rec* rec) {
  trc_last.tag = TRC_TAG;
  trc_last.kind = static_cast<uint8_t>(kind);
  trc_last.zero = 0;
  trc_last.layer = static_cast<uint32_t>(layer);
  trc_last.a = a;
  trc_last.b = b;
  trc_last.rec = rec;
  return &trc_last;
}

// ---- Edit journal ----
//
// Undo steps of the copper store (engine/db/journal.h). Each runs with the
// journal off and finds the store as it was just after its change.

trc_handle handle_of(int kind, int layer, int32_t a, int32_t b, trc_rec* rec) {
  trc_handle h{};
  h.tag = TRC_TAG;
  h.kind = static_cast<uint8_t>(kind);
  h.layer = static_cast<uint32_t>(layer);
  h.a = a;
  h.b = b;
  h.rec = rec;
  return h;
}

// A record entered into the store: the undo takes it out again, and frees it
// unless it was taken out of the store earlier in the same record (then the
// undo of that removal puts it back).
struct watcher {
  trc_watch_fn fn;
  bool polygons;
};
constexpr int WATCHERS_MAX = 4;
watcher watchers[WATCHERS_MAX];
int watch_count = 0;
int polygon_watch_held = 0;

void watch_tell(int kind, int layer, int32_t a, int32_t b, trc_rec* rec, int change) {
  if (watch_count == 0) return;
  const bool polygon = kind == TRC_POLY;
  if (polygon && polygon_watch_held > 0) return;
  const trc_handle h = handle_of(kind, layer, a, b, rec);
  for (int i = 0; i < watch_count; ++i)
    if (!polygon || watchers[i].polygons) watchers[i].fn(&h, change);
}

void journal_entered(int kind, int layer, int32_t a, int32_t b, trc_rec* rec) {
  watch_tell(kind, layer, a, b, rec, 1);
  if (!journal_on()) return;
  const bool known = journal_removed(rec);
  journal_undo(OBJ_TRC, [=] {
    trc_handle h = handle_of(kind, layer, a, b, rec);
    if (trc_remove(&h) && !known) trc_record_free(&h);
  });
}

// The greatest length of a tree, before an insert may raise it.
void journal_span(int layer, int t) {
  if (journal_on()) journal_bytes(OBJ_TRC, &trc_tree_span[layer][t], sizeof(int32_t));
}

void journal_relink(trc_list* l, trc_listed* prev, trc_listed* r, uint8_t marks) {
  journal_undo(OBJ_TRC, [=] {
    list_link_after(l, prev, r);
    r->sweep = marks;
  });
}

// Tree keys of a straight segment between two points (32-bit keys; copper
// coordinates lie far inside that range).
void seg_keys(int kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t* a, int32_t* e1,
              int32_t* e2) {
  int64_t c, p1, p2;
  trc_line_coords(kind, x1, y1, &c, &p1);
  trc_line_coords(kind, x2, y2, &c, &p2);
  *a = static_cast<int32_t>(c);
  *e1 = static_cast<int32_t>(p1);
  *e2 = static_cast<int32_t>(p2);
}

// The point of a straight line of the kind at key a, position p along it.
void seg_point(int kind, int32_t a, int32_t p, int32_t* x, int32_t* y) {
  switch (kind) {
    case TRC_HOR:
      *x = p, *y = a;
      break;
    case TRC_VER:
      *x = a, *y = p;
      break;
    case TRC_D45:  // a = x - y, p = x + y
      *x = (a + p) >> 1, *y = (p - a) >> 1;
      break;
    default:  // a = x + y, p = x - y
      *x = (a + p) >> 1, *y = (a - p) >> 1;
      break;
  }
}

// The boxes of trc_marked_box: x1 > x2 when empty.
struct mark_box {
  int32_t x1, y1, x2, y2;
};
constexpr mark_box kMarkWorld{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
constexpr mark_box kMarkNone{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
mark_box mark_boxes[TRC_LAYERS] = {};
bool mark_boxes_set = false;

void mark_boxes_world() {
  for (mark_box& m : mark_boxes) m = kMarkWorld;
  mark_boxes_set = true;
}

// Grows the layer's box by the straight piece (line key a, ends b and high)
// when its flags carry the router's mark; one unit more on each side.
void mark_grow(int kind, int layer, int32_t a, int32_t b, int32_t high, int flags) {
  if (!(flags & TRC_AUTOROUTED) || !(kind & TRC_STRAIGHT) || !layer_ok(layer)) return;
  if (!mark_boxes_set) mark_boxes_world();
  int64_t x[2], y[2];
  const int64_t p[2] = {b, high};
  for (int e = 0; e < 2; ++e) {
    switch (kind) {
      case TRC_HOR:
        x[e] = p[e], y[e] = a;
        break;
      case TRC_VER:
        x[e] = a, y[e] = p[e];
        break;
      case TRC_D45:  // a = x - y, p = x + y
        x[e] = (a + p[e]) >> 1, y[e] = (p[e] - a) >> 1;
        break;
      default:  // a = x + y, p = x - y
        x[e] = (a + p[e]) >> 1, y[e] = (a - p[e]) >> 1;
        break;
    }
  }
  auto clamp = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  mark_box& m = mark_boxes[layer];
  const int32_t x1 = clamp(std::min(x[0], x[1]) - 1), x2 = clamp(std::max(x[0], x[1]) + 1);
  const int32_t y1 = clamp(std::min(y[0], y[1]) - 1), y2 = clamp(std::max(y[0], y[1]) + 1);
  if (m.x1 > m.x2) {
    m = {x1, y1, x2, y2};
    return;
  }
  m.x1 = std::min(m.x1, x1), m.y1 = std::min(m.y1, y1);
  m.x2 = std::max(m.x2, x2), m.y2 = std::max(m.y2, y2);
}

void order_ends(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  if (*x2 < *x1 || (*x2 == *x1 && *y2 < *y1)) {
    std::swap(*x1, *x2);
    std::swap(*y1, *y2);
  }
}

// Every record of a tree2d, for the counts and the checks.
template <class F>
void tree2d_each(CNODE* outer, F fn) {
  if (!outer) return;
  tree2d_each(outer->left, fn);
  struct inner_walk {
    static void run(CNODE* n, int32_t a, F& f) {
      if (!n) return;
      run(n->left, a, f);
      f(a, n->key, static_cast<trc_seg*>(n->data));
      run(n->right, a, f);
    }
  };
  inner_walk::run(static_cast<CNODE*>(outer->data), outer->key, fn);
  tree2d_each(outer->right, fn);
}

void list_clear(int layer, int list) {
  trc_list* l = &trc_lists[layer][list];
  trc_listed* r = l->head;
  while (r) {
    trc_listed* next = r->next;
    if (!(r->sweep & TRC_MARK_DELETED)) {
      code_release(r->code);
      listed_free(list, r);
    } else if (r->sweep & TRC_MARK_FREE) {
      listed_free(list, r);
    } else {
      // Removed under a sweep that is still open: its handle owns it.
      r->next = nullptr;
      r->sweep = 0;
    }
    r = next;
  }
  list_reset(l);
}

void sweep_begin(int layer, int list) {
  if (!layer_ok(layer)) return;
  ++trc_lists[layer][list].sweeps;
}

void sweep_end(int layer, int list) {
  if (!layer_ok(layer)) return;
  trc_list* l = &trc_lists[layer][list];
  if (l->sweeps <= 0) {
    l->sweeps = 0;
    show_internal_error(list == TRC_LIST_POLY ? "poly sweep error" : "vector sweep error");
    return;
  }
  if (--l->sweeps > 0 || !l->pending) return;
  // The deferred unlink: every record removed during the sweeps leaves the
  // list; those freed meanwhile go back to their pool.
  index_drop(l);
  trc_listed** link = &l->head;
  trc_listed* prev = nullptr;
  l->tail = &l->head;
  while (*link) {
    trc_listed* r = *link;
    if (r->sweep & TRC_MARK_DELETED) {
      if (journal_on() && !(r->sweep & TRC_MARK_FREE)) journal_relink(l, prev, r, r->sweep);
      *link = r->next;
      r->next = nullptr;
      if (r->sweep & TRC_MARK_FREE)
        listed_free(list, r);
      else
        r->sweep = 0;
    } else {
      prev = r;
      link = &r->next;
      l->tail = link;
    }
  }
  l->pending = 0;
}

}  // namespace

int32_t trc_line_span(int layer, int t, int32_t a) {
  if (!layer_ok(layer) || t < 0 || t > 3) return 0;
  const auto& lines = line_spans[layer][t];
  const int32_t line =
      !lines || a < -CNODE_KEY_REACH || a > CNODE_KEY_REACH
          ? NO_SPAN
          : static_cast<int32_t>(lines[static_cast<size_t>(a + CNODE_KEY_REACH)] - 1u);
  // A line whose pieces all came another way is bounded by the tree's span.
  return line == NO_SPAN ? trc_tree_span[layer][t] : line;
}

int trc_tree_index(int kind) {
  switch (kind) {
    case TRC_HOR:
      return 0;
    case TRC_VER:
      return 1;
    case TRC_D45:
      return 2;
    case TRC_D135:
      return 3;
    default:
      return -1;
  }
}

int trc_list_index(int kind) {
  switch (kind) {
    case TRC_VEC:
      return TRC_LIST_VEC;
    case TRC_ARC:
      return TRC_LIST_ARC;
    case TRC_POLY:
      return TRC_LIST_POLY;
    default:
      return -1;
  }
}

// ---- Pools and handles ----------------------------------------------------------

void trc_pools_init() {
  if (!trc_seg_pool) {
    trc_seg_pool = blk_create(sizeof(trc_seg), TRC_SEG_PER_BLOCK);
    trc_vec_pool = blk_create(sizeof(trc_vec), TRC_VEC_PER_BLOCK);
    trc_arc_pool = blk_create(sizeof(trc_arc), TRC_ARC_PER_BLOCK);
    trc_poly_pool = blk_create(sizeof(trc_poly), TRC_POLY_PER_BLOCK);
    trc_handle_pool = blk_create(sizeof(trc_handle), TRC_HANDLE_PER_BLOCK);
  } else {
    trc_store_clear();
  }
  for (int layer = 0; layer < TRC_LAYERS; ++layer) {
    for (CNODE*& root : trc_trees[layer]) root = nullptr;
    spans_clear(layer);
    for (trc_list& l : trc_lists[layer]) list_reset(&l);
  }
  mark_boxes_world();
}

void trc_pools_exit() {
  if (!trc_seg_pool) return;
  trc_store_clear();
  blk_destroy(trc_seg_pool);
  blk_destroy(trc_vec_pool);
  blk_destroy(trc_arc_pool);
  blk_destroy(trc_poly_pool);
  blk_destroy(trc_handle_pool);
  trc_seg_pool = trc_vec_pool = trc_arc_pool = trc_poly_pool = trc_handle_pool = nullptr;
}

trc_handle* trc_handle_new() {
  if (!trc_handle_pool) trc_pools_init();
  auto* h = static_cast<trc_handle*>(blkget(trc_handle_pool));
  *h = trc_handle{};
  h->tag = TRC_TAG;
  return h;
}

int trc_handle_free(trc_handle* handle) {
  if (!handle || handle->tag != TRC_TAG || handle == &trc_last) return 0;
  if (handle->kind & TRC_UNSTORED) trc_record_free(handle);
  handle->tag = DEAD_TAG;
  if (blk_free(trc_handle_pool, handle) != 0) {
    handle->tag = TRC_TAG;
    return 0;
  }
  return 1;
}

trc_handle* trc_handle_copy(trc_handle* destination, const trc_handle* source) {
  *destination = *source;
  return destination;
}

// ---- Objects outside the store ---------------------------------------------------

trc_handle* trc_make_seg(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net,
                         int code, int flags) {
  int kind = x1 == x2                               ? TRC_VER
             : y1 == y2                             ? TRC_HOR
             : int64_t{x1} - y1 == int64_t{x2} - y2 ? TRC_D45
             : int64_t{x1} + y1 == int64_t{x2} + y2 ? TRC_D135
                                                    : TRC_VEC;
  trc_handle* h = trc_handle_new();
  h->kind = static_cast<uint8_t>(kind);
  h->layer = static_cast<uint32_t>(layer);
  if (kind == TRC_VEC) {
    auto* v = static_cast<trc_vec*>(blkget(trc_vec_pool));
    head_set(v, net, code, flags);
    v->next = nullptr;
    v->x1 = x1, v->y1 = y1, v->x2 = x2, v->y2 = y2;
    h->rec = v;
    return h;
  }
  int32_t a, e1, e2;
  seg_keys(kind, x1, y1, x2, y2, &a, &e1, &e2);
  auto* s = static_cast<trc_seg*>(blkget(trc_seg_pool));
  head_set(s, net, code, flags);
  s->high = std::max(e1, e2);
  h->a = a;
  h->b = std::min(e1, e2);
  h->rec = s;
  return h;
}

trc_handle* trc_make_arc(const garc* arc, int layer, uint32_t net, int code, int flags) {
  trc_handle* h = trc_handle_new();
  auto* r = static_cast<trc_arc*>(blkget(trc_arc_pool));
  head_set(r, net, code, flags);
  r->next = nullptr;
  r->arc = arc_new(0, 0, 0, 0, 0);
  arc_copy(r->arc, arc);
  h->kind = TRC_ARC;
  h->layer = static_cast<uint32_t>(layer);
  h->rec = r;
  return h;
}

void trc_free_seg(trc_handle* handle) {
  if (!handle || handle->tag != TRC_TAG) return;
  if (handle->rec) {
    const int kind = kind_of(handle);
    if (trc_tree_index(kind) >= 0)
      blk_free(trc_seg_pool, handle->rec);
    else if (trc_list_index(kind) >= 0)
      listed_free(trc_list_index(kind), static_cast<trc_listed*>(handle->rec));
    handle->rec = nullptr;
  }
  handle->kind = 0;
  trc_handle_free(handle);
}

trc_handle* trc_dup(const trc_handle* handle) {
  if (!handle || !handle->rec) return nullptr;
  const int kind = kind_of(handle);
  const trc_rec* r = handle->rec;
  if (kind == TRC_ARC) {
    return trc_make_arc(static_cast<const trc_arc*>(r)->arc, static_cast<int>(handle->layer),
                        r->net, r->code, r->flags);
  }
  if (kind == TRC_POLY) {
    auto* src = static_cast<const trc_poly*>(r);
    auto* p = static_cast<trc_poly*>(blkget(trc_poly_pool));
    *p = *src;
    p->sweep = 0;
    p->next = nullptr;
    p->outline = poly_copy(src->outline);
    p->fill = nullptr;
    for (const glist* g = src->fill; g; g = g->next) poly_list_append(&p->fill, poly_copy(g->item));
    trc_handle* h = trc_handle_new();
    trc_handle_copy(h, handle);
    // The copy is built outside the store: it is never owned as detached.
    h->kind = TRC_POLY;
    h->rec = p;
    return h;
  }
  int32_t x1, y1, x2, y2;
  if (kind == TRC_VEC) {
    auto* v = static_cast<const trc_vec*>(r);
    x1 = v->x1, y1 = v->y1, x2 = v->x2, y2 = v->y2;
  } else if (!trc_seg_ends(handle, &x1, &y1, &x2, &y2)) {
    return nullptr;
  }
  return trc_make_seg(x1, y1, x2, y2, static_cast<int>(handle->layer), r->net, r->code, r->flags);
}

// ---- Storing -------------------------------------------------------------------------

trc_handle* trc_insert_seg(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net,
                           int code, int flags) {
  if (x1 == x2 && y1 == y2) return nullptr;
  flags = autoroute_marks_copper() ? (flags | TRC_AUTOROUTED) : (flags & ~TRC_AUTOROUTED);
  int kind = int64_t{x1} + y1 == int64_t{x2} + y2   ? TRC_D135
             : int64_t{x1} - y1 == int64_t{x2} - y2 ? TRC_D45
             : y1 == y2                             ? TRC_HOR
             : x1 == x2                             ? TRC_VER
                                                    : TRC_VEC;
  if (kind == TRC_VEC) return trc_store_vec(x1, y1, x2, y2, layer, net, code, flags);
  int32_t a, e1, e2;
  seg_keys(kind, x1, y1, x2, y2, &a, &e1, &e2);
  return trc_store_seg(kind, a, e1, e2, layer, net, code, flags);
}

trc_handle* trc_store_seg(int kind, int32_t a, int32_t end1, int32_t end2, int layer, uint32_t net,
                          int code, int flags) {
  const int t = trc_tree_index(kind);
  if (t < 0 || !layer_ok(layer)) return nullptr;
  if (!trc_seg_pool) trc_pools_init();
  auto* s = static_cast<trc_seg*>(blkget(trc_seg_pool));
  head_set(s, net, code, flags);
  s->high = std::max(end1, end2);
  const int32_t b = std::min(end1, end2);
  trc_trees[layer][t] = enter2d(trc_trees[layer][t], s, a, b);
  if (!enter2d_ok()) {
    blk_free(trc_seg_pool, s);
    return nullptr;
  }
  journal_span(layer, t);
  span_take(layer, t, a, b, s->high);
  code_take(code);
  mark_grow(kind, layer, a, b, s->high, s->flags);
  journal_entered(kind, layer, a, b, s);
  return fill_last(kind, layer, a, b, s);
}

trc_handle* trc_store_vec(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net,
                          int code, int flags) {
  if (!layer_ok(layer)) return nullptr;
  if (!trc_seg_pool) trc_pools_init();
  auto* v = static_cast<trc_vec*>(blkget(trc_vec_pool));
  head_set(v, net, code, flags);
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  v->x1 = x1, v->y1 = y1, v->x2 = x2, v->y2 = y2;
  list_append(&trc_lists[layer][TRC_LIST_VEC], v);
  code_take(code);
  journal_entered(TRC_VEC, layer, 0, 0, v);
  return fill_last(TRC_VEC, layer, 0, 0, v);
}

trc_handle* trc_store_arc(const garc* arc, int layer, uint32_t net, int code, int flags) {
  if (!layer_ok(layer) || !arc) return nullptr;
  if (!trc_seg_pool) trc_pools_init();
  auto* r = static_cast<trc_arc*>(blkget(trc_arc_pool));
  head_set(r, net, code, flags);
  r->arc = arc_new(0, 0, 0, 0, 0);
  arc_copy(r->arc, arc);
  list_append(&trc_lists[layer][TRC_LIST_ARC], r);
  code_take(code);
  journal_entered(TRC_ARC, layer, 0, 0, r);
  return fill_last(TRC_ARC, layer, 0, 0, r);
}

trc_handle* trc_store_poly(gpoly* outline, glist* fill, int layer, uint32_t net, int code,
                           int flags, int fill_pattern, int fill_dist, int min_clear, int thermal) {
  if (!layer_ok(layer)) return nullptr;
  if (!trc_seg_pool) trc_pools_init();
  auto* p = static_cast<trc_poly*>(blkget(trc_poly_pool));
  head_set(p, net, code, flags);
  p->outline = outline;
  p->fill = fill;
  p->spare = 0;
  p->fill_dist = static_cast<uint16_t>(fill_dist);
  p->fill_pattern = static_cast<uint8_t>(fill_pattern);
  p->min_clear = static_cast<uint8_t>(min_clear);
  p->thermal = static_cast<uint8_t>(thermal);
  // The edge index of each large fill contour is made now, so that the
  // first distance or inside test against the area does not pay for it; it
  // stays with its contour (also when the contact lists move the contour to
  // another record and back) until the contour changes or is freed.
  for (const glist* g = fill; g; g = g->next) poly_edge_index(g->item);
  list_append(&trc_lists[layer][TRC_LIST_POLY], p);
  code_take(code);
  journal_entered(TRC_POLY, layer, 0, 0, p);
  return fill_last(TRC_POLY, layer, 0, 0, p);
}

// ---- Removing and putting back ---------------------------------------------------

int trc_remove(trc_handle* handle) {
  if (!handle || !handle->rec || (handle->kind & TRC_UNSTORED)) return 0;
  const int layer = static_cast<int>(handle->layer);
  if (!layer_ok(layer)) return 0;
  const int kind = kind_of(handle);
  const int t = trc_tree_index(kind);
  if (t >= 0) {
    // Only this handle's own record leaves the tree: a handle whose keys
    // point at another object's place removes nothing.
    if (find2d_data(trc_trees[layer][t], handle->a, handle->b) != handle->rec) return 0;
    watch_tell(kind, layer, handle->a, handle->b, handle->rec, 0);
    trc_trees[layer][t] = delete2d(trc_trees[layer][t], handle->a, handle->b);
    if (journal_on()) {
      journal_note_removed(handle->rec);
      trc_handle h = handle_of(kind, layer, handle->a, handle->b, handle->rec);
      journal_undo(OBJ_TRC, [h]() mutable { trc_reinsert(&h); });
    }
  } else {
    const int li = trc_list_index(kind);
    if (li < 0) return 0;
    trc_list* l = &trc_lists[layer][li];
    auto* r = static_cast<trc_listed*>(handle->rec);
    if (r->sweep & TRC_MARK_DELETED) return 0;  // removed already
    trc_listed* prev = nullptr;
    trc_listed** link = list_link_prev(l, r, &prev);
    if (!link) return 0;
    watch_tell(kind, layer, 0, 0, handle->rec, 0);
    if (l->sweeps > 0) {
      r->sweep |= TRC_MARK_DELETED;
      l->pending = 1;
      if (journal_on()) {
        journal_note_removed(r);
        journal_undo(OBJ_TRC, [r, kind, layer] {
          r->sweep = 0;
          code_take(r->code);
          watch_tell(kind, layer, 0, 0, r, 1);
        });
      }
    } else {
      list_unlink(l, link);
      if (journal_on()) {
        journal_note_removed(r);
        journal_undo(OBJ_TRC, [l, prev, r, kind, layer] {
          list_link_after(l, prev, r);
          r->sweep = 0;
          code_take(r->code);
          watch_tell(kind, layer, 0, 0, r, 1);
        });
      }
    }
  }
  handle->kind |= TRC_UNSTORED;
  code_release(handle->rec->code);
  return 1;
}

int trc_reinsert(trc_handle* handle) {
  if (!handle || !handle->rec) return 0;
  const int layer = static_cast<int>(handle->layer);
  if (!layer_ok(layer)) return 0;
  const int kind = kind_of(handle);
  const int t = trc_tree_index(kind);
  if (t >= 0) {
    trc_trees[layer][t] = enter2d(trc_trees[layer][t], handle->rec, handle->a, handle->b);
    if (!enter2d_ok()) return 0;
    journal_span(layer, t);
    span_take(layer, t, handle->a, handle->b, static_cast<const trc_seg*>(handle->rec)->high);
    journal_entered(kind, layer, handle->a, handle->b, handle->rec);
    mark_grow(kind, layer, handle->a, handle->b, static_cast<const trc_seg*>(handle->rec)->high,
              handle->rec->flags);
  } else {
    const int li = trc_list_index(kind);
    if (li < 0) return 0;
    trc_list* l = &trc_lists[layer][li];
    auto* r = static_cast<trc_listed*>(handle->rec);
    if (r->sweep & TRC_MARK_DELETED) {
      // Still linked under an open sweep: it only loses its marks.
      const uint8_t marks = r->sweep;
      r->sweep = 0;
      if (journal_on()) {
        journal_undo(OBJ_TRC, [r, marks] {
          r->sweep = marks;
          code_release(r->code);
        });
      }
    } else {
      if (!(handle->kind & TRC_UNSTORED) && list_link(l, r)) return 0;  // stored already
      list_append(l, r);
      journal_entered(kind, layer, 0, 0, r);
    }
  }
  handle->kind &= static_cast<uint8_t>(~TRC_UNSTORED);
  code_take(handle->rec->code);
  return 1;
}

int trc_reinsert_after(trc_handle* handle, const trc_listed* after) {
  if (!handle || !handle->rec) return 0;
  const int layer = static_cast<int>(handle->layer);
  if (!layer_ok(layer)) return 0;
  const int kind = kind_of(handle);
  const int li = trc_tree_index(kind) >= 0 ? -1 : trc_list_index(kind);
  if (li < 0) return trc_reinsert(handle);
  trc_list* l = &trc_lists[layer][li];
  auto* r = static_cast<trc_listed*>(handle->rec);
  // Still linked under an open sweep, stored already, or no place to go
  // after: as trc_reinsert.
  if (r->sweep & TRC_MARK_DELETED) return trc_reinsert(handle);
  if (!(handle->kind & TRC_UNSTORED) && list_link(l, r)) return 0;
  trc_listed** at = after ? list_link(l, after) : &l->head;
  if (!at || (after && (after->sweep & TRC_MARK_DELETED))) return trc_reinsert(handle);
  list_link_after(l, after ? *at : nullptr, r);
  journal_entered(kind, layer, 0, 0, r);
  handle->kind &= static_cast<uint8_t>(~TRC_UNSTORED);
  code_take(handle->rec->code);
  return 1;
}

int trc_list_detach(trc_handle* handle) {
  if (!handle || !handle->rec) return 0;
  const int layer = static_cast<int>(handle->layer);
  const int li = trc_list_index(kind_of(handle));
  if (li < 0 || !layer_ok(layer)) return 0;
  trc_list* l = &trc_lists[layer][li];
  if (l->sweeps > 0) return 0;
  auto* r = static_cast<trc_listed*>(handle->rec);
  trc_listed* prev = nullptr;
  trc_listed** link = list_link_prev(l, r, &prev);
  if (!link) return 0;
  const int kind = kind_of(handle);
  watch_tell(kind, layer, 0, 0, r, 0);
  list_unlink(l, link);
  if (journal_on()) {
    journal_note_removed(r);
    const uint8_t marks = r->sweep;
    journal_undo(OBJ_TRC, [l, prev, r, marks, kind, layer] {
      list_link_after(l, prev, r);
      r->sweep = marks;
      watch_tell(kind, layer, 0, 0, r, 1);
    });
  }
  return 1;
}

int trc_record_free(trc_handle* handle) {
  if (!handle || !handle->rec) return 0;
  const int layer = static_cast<int>(handle->layer);
  const int kind = kind_of(handle);
  const int t = trc_tree_index(kind);
  if (t >= 0) {
    if (layer_ok(layer) && find2d_data(trc_trees[layer][t], handle->a, handle->b) == handle->rec)
      return 0;  // still stored
    trc_rec* rec = handle->rec;
    if (!journal_defer_free(rec, [rec] { blk_free(trc_seg_pool, rec); }))
      blk_free(trc_seg_pool, rec);
  } else {
    const int li = trc_list_index(kind);
    if (li < 0) return 0;
    auto* r = static_cast<trc_listed*>(handle->rec);
    if (journal_defer_free(r, [li, r] { listed_release(li, r); })) {
      // Kept for the edit record: freed at its commit.
    } else if (r->sweep & TRC_MARK_DELETED) {
      // Linked under an open sweep: the walk in progress may still stand on
      // it, so it goes at the deferred unlink.
      r->sweep |= TRC_MARK_FREE;
    } else {
      if (layer_ok(layer) && list_link(&trc_lists[layer][li], r)) return 0;  // still stored
      listed_free(li, r);
    }
  }
  handle->rec = nullptr;
  handle->kind &= static_cast<uint8_t>(~TRC_UNSTORED);
  return 1;
}

// ---- The router's marks on straight pieces ------------------------------------------

int trc_marked_box(int layer, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  if (!layer_ok(layer)) return 0;
  if (!mark_boxes_set) mark_boxes_world();
  const mark_box& m = mark_boxes[layer];
  if (m.x1 > m.x2) return 0;
  *x1 = m.x1, *y1 = m.y1, *x2 = m.x2, *y2 = m.y2;
  return 1;
}

void trc_marked_box_clear(int layer) {
  if (!layer_ok(layer)) return;
  if (!mark_boxes_set) mark_boxes_world();
  mark_boxes[layer] = kMarkNone;
}

// ---- Changing a stored object ------------------------------------------------------

int trc_head_set(trc_handle* handle, uint32_t net, int code, int flags) {
  if (!handle || !handle->rec || handle->tag != TRC_TAG) return 0;
  trc_rec* r = handle->rec;
  const bool stored = !(handle->kind & TRC_UNSTORED);
  if (stored)
    watch_tell(kind_of(handle), static_cast<int>(handle->layer), handle->a, handle->b, r, 2);
  // A stored straight piece that takes the router's mark grows the marked
  // box, now or when the undo gives the mark back.
  const int kind = kind_of(handle);
  const int layer = static_cast<int>(handle->layer);
  const int32_t a = handle->a, b = handle->b;
  const int32_t high = (kind & TRC_STRAIGHT) ? static_cast<const trc_seg*>(r)->high : 0;
  if (journal_on() && (stored || journal_removed(r))) {
    const trc_rec old = *r;
    journal_undo(OBJ_TRC, [r, old, stored, kind, layer, a, b, high] {
      if (stored) code_release(r->code);
      r->net = old.net;
      r->code = old.code;
      r->flags = old.flags;
      if (stored) code_take(r->code);
      if (stored) mark_grow(kind, layer, a, b, high, old.flags);
    });
  }
  if (stored) code_release(r->code);
  r->net = net;
  r->code = static_cast<uint8_t>(code & 0x3F);
  r->flags = static_cast<uint8_t>(flags);
  if (stored) code_take(r->code);
  if (stored) mark_grow(kind, layer, a, b, high, flags);
  return 1;
}

namespace {

// The fill contours a polygon had before a change inside an edit record:
// freed with the undo step (at the commit) unless the rollback took them
// back.
struct kept_fill {
  glist* list = nullptr;
  kept_fill() = default;
  kept_fill(const kept_fill&) = delete;
  kept_fill& operator=(const kept_fill&) = delete;
  ~kept_fill() { poly_list_free(&list); }
};

}  // namespace

int trc_poly_fill_set(trc_handle* handle, glist* fill) {
  if (!handle || !handle->rec || handle->tag != TRC_TAG || kind_of(handle) != TRC_POLY) {
    poly_list_free(&fill);
    return 0;
  }
  auto* p = static_cast<trc_poly*>(handle->rec);
  const bool stored = !(handle->kind & TRC_UNSTORED);
  if (stored) watch_tell(TRC_POLY, static_cast<int>(handle->layer), 0, 0, p, 2);
  for (const glist* g = fill; g; g = g->next) poly_edge_index(g->item);
  contour_index_forget(p->fill);
  if (journal_on() && (stored || journal_removed(p))) {
    auto old = std::make_shared<kept_fill>();
    old->list = p->fill;
    journal_undo(OBJ_TRC, [p, old] {
      glist* now = p->fill;
      p->fill = old->list;
      old->list = nullptr;
      poly_list_free(&now);
    });
  } else {
    poly_list_free(&p->fill);
  }
  p->fill = fill;
  return 1;
}

// ---- Sweeps ------------------------------------------------------------------------

void trc_vec_sweep_begin(int layer) { sweep_begin(layer, TRC_LIST_VEC); }
void trc_vec_sweep_end(int layer) { sweep_end(layer, TRC_LIST_VEC); }
void trc_arc_sweep_begin(int layer) { sweep_begin(layer, TRC_LIST_ARC); }
void trc_arc_sweep_end(int layer) { sweep_end(layer, TRC_LIST_ARC); }
void trc_poly_sweep_begin(int layer) { sweep_begin(layer, TRC_LIST_POLY); }
void trc_poly_sweep_end(int layer) { sweep_end(layer, TRC_LIST_POLY); }

int trc_list_walk(int layer, int list, trc_list_fn fn, void* context) {
  if (!layer_ok(layer) || list < 0 || list > 2) return 0;
  trc_list* l = &trc_lists[layer][list];
  if (!l->head) return 0;
  sweep_begin(layer, list);
  // The last record when the walk began: records appended later are not
  // visited. Records stay linked during the sweep, so next stays readable.
  trc_listed** const end = l->tail;
  int stopped = 0;
  for (trc_listed* r = l->head; r; r = r->next) {
    if (!(r->sweep & TRC_MARK_DELETED) && fn(r, context) == 1) {
      stopped = 1;
      break;
    }
    if (&r->next == end) break;
  }
  sweep_end(layer, list);
  return stopped;
}

namespace {

// A list of values on the stack while it is short (a walk finds a few
// records), on the heap beyond.
template <class T, size_t N>
class short_list {
 public:
  void push_back(T v) {
    if (size_ < N) {
      local_[size_++] = v;
      return;
    }
    if (heap_.empty()) heap_.assign(local_, local_ + N);
    heap_.push_back(v);
    ++size_;
  }
  T* begin() { return heap_.empty() ? local_ : heap_.data(); }
  T* end() { return begin() + size_; }
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  void resize_down(size_t n) {
    size_ = n;
    if (!heap_.empty()) heap_.resize(n);
  }

 private:
  T local_[N];
  std::vector<T> heap_;
  size_t size_ = 0;
};

}  // namespace

uint64_t trc_vec_arc_change_count() { return vec_arc_changes; }

int trc_list_walk_box(int layer, int list, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      trc_list_fn fn, void* context) {
  if (!layer_ok(layer) || list < 0 || list > 2) return 0;
  trc_list* l = &trc_lists[layer][list];
  list_index* x = index_of(l);
  if (!l->head) return 0;
  if (!x->valid) index_build(*x, list, l);
  const box64 q{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  // The records whose boxes meet the box, as positions in list order.
  short_list<uint32_t, 64> found;
  if (x->cols > 0) {
    const int64_t c1 = std::max<int64_t>(0, q.x1 < x->x0 ? 0 : (q.x1 - x->x0) / x->cell);
    const int64_t r1 = std::max<int64_t>(0, q.y1 < x->y0 ? 0 : (q.y1 - x->y0) / x->cell);
    const int64_t c2 = q.x2 < x->x0 ? -1 : std::min(x->cols - 1, (q.x2 - x->x0) / x->cell);
    const int64_t r2 = q.y2 < x->y0 ? -1 : std::min(x->rows - 1, (q.y2 - x->y0) / x->cell);
    for (int64_t r = r1; r <= r2; ++r) {
      for (int64_t c = c1; c <= c2; ++c) {
        const size_t cell = static_cast<size_t>(r * x->cols + c);
        for (uint32_t k = x->cell_first[cell]; k < x->cell_first[cell + 1]; ++k) {
          const uint32_t i = x->cell_items[k];
          if (x->boxes[i].meets(q)) found.push_back(i);
        }
      }
    }
    const bool several = c2 > c1 || r2 > r1;
    for (uint32_t i : x->wide)
      if (x->boxes[i].meets(q)) found.push_back(i);
    if (several || !x->wide.empty()) {
      std::sort(found.begin(), found.end());
      found.resize_down(
          static_cast<size_t>(std::unique(found.begin(), found.end()) - found.begin()));
    }
  }
  for (size_t i = x->gridded; i < x->recs.size(); ++i)
    if (x->boxes[i].meets(q)) found.push_back(static_cast<uint32_t>(i));
  if (found.empty()) return 0;
  // The records themselves, taken before any callback runs: a callback may
  // change the list (and a nested query remake the index); records appended
  // meanwhile are not visited, those removed stay linked with their mark
  // until the sweep ends.
  short_list<trc_listed*, 64> recs;
  for (uint32_t i : found) recs.push_back(x->recs[i]);
  sweep_begin(layer, list);
  int stopped = 0;
  for (trc_listed* r : recs) {
    if (!(r->sweep & TRC_MARK_DELETED) && fn(r, context) == 1) {
      stopped = 1;
      break;
    }
  }
  sweep_end(layer, list);
  return stopped;
}

// ---- Clearing --------------------------------------------------------------------

void trc_vec_list_clear(int layer) {
  if (layer_ok(layer)) list_clear(layer, TRC_LIST_VEC);
}

void trc_arc_list_clear(int layer) {
  if (layer_ok(layer)) list_clear(layer, TRC_LIST_ARC);
}

void trc_poly_delete_layer(int layer) {
  if (!layer_ok(layer)) return;
  trc_list_walk(
      layer, TRC_LIST_POLY,
      [](trc_listed* r, void* ctx) {
        trc_handle h{};
        h.tag = TRC_TAG;
        h.kind = TRC_POLY;
        h.layer = static_cast<uint32_t>(*static_cast<int*>(ctx));
        h.rec = r;
        if (trc_remove(&h)) trc_record_free(&h);
        return 0;
      },
      &layer);
}

void trc_layer_clear(int layer) {
  if (!layer_ok(layer)) return;
  for (CNODE*& root : trc_trees[layer]) {
    tree2d_each(root, [](int32_t, int32_t, trc_seg* s) { code_release(s->code); });
    root = free2d(root, trc_seg_pool);
  }
  spans_clear(layer);
  for (int li = 0; li < 3; ++li) list_clear(layer, li);
}

void trc_store_clear() {
  if (!trc_seg_pool) return;
  for (int layer = 1; layer < TRC_LAYERS; ++layer) trc_layer_clear(layer);
  for (int32_t& n : trc_code_use) n = 0;
}

trc_use_hooks trc_use_hooks_set(const trc_use_hooks& hooks) {
  trc_use_hooks old = use_hooks;
  use_hooks = hooks;
  return old;
}

// ---- Geometry ----------------------------------------------------------------------

int trc_seg_ends(const trc_handle* handle, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  if (!handle || !handle->rec) return 0;
  const int kind = kind_of(handle);
  int32_t ax, ay, bx, by;
  if (trc_tree_index(kind) >= 0) {
    seg_point(kind, handle->a, handle->b, &ax, &ay);
    seg_point(kind, handle->a, static_cast<const trc_seg*>(handle->rec)->high, &bx, &by);
  } else if (kind == TRC_VEC) {
    auto* v = static_cast<const trc_vec*>(handle->rec);
    ax = v->x1, ay = v->y1, bx = v->x2, by = v->y2;
  } else if (kind == TRC_ARC) {
    arc_end_pnts(static_cast<const trc_arc*>(handle->rec)->arc, &ax, &ay, &bx, &by);
  } else {
    return 0;
  }
  order_ends(&ax, &ay, &bx, &by);
  *x1 = ax, *y1 = ay, *x2 = bx, *y2 = by;
  return 1;
}

int trc_extent(const trc_handle* handle, int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) {
  if (!handle || !handle->rec) return 1;
  const int kind = kind_of(handle);
  const gbox* box = nullptr;
  if (kind == TRC_ARC) {
    box = arc_update_box(static_cast<trc_arc*>(handle->rec)->arc);
  } else if (kind == TRC_POLY) {
    gpoly* outline = static_cast<trc_poly*>(handle->rec)->outline;
    if (!outline) return 1;
    box = poly_update_box(outline);
  } else {
    return trc_seg_ends(handle, x1, y1, x2, y2) ? 0 : 1;
  }
  *x1 = box->x1, *y1 = box->y1, *x2 = box->x2, *y2 = box->y2;
  return 1;
}

gseg* trc_to_seg(const trc_handle* handle) {
  const int kind = handle ? kind_of(handle) : 0;
  if (!(kind & (TRC_STRAIGHT | TRC_VEC))) return nullptr;
  int32_t x1, y1, x2, y2;
  if (!trc_seg_ends(handle, &x1, &y1, &x2, &y2)) return nullptr;
  return seg_new(x1, y1, x2, y2);
}

garc* trc_arc_copy(const trc_handle* handle) {
  if (!handle || !handle->rec || kind_of(handle) != TRC_ARC) return nullptr;
  garc* a = arc_new(0, 0, 0, 0, 0);
  arc_copy(a, static_cast<const trc_arc*>(handle->rec)->arc);
  return a;
}

void trc_nearest_pnt(const trc_handle* handle, int32_t* x, int32_t* y) {
  if (!handle || !handle->rec) return;
  const int kind = kind_of(handle);
  if (kind == TRC_ARC) {
    arc_nearest_pnt(x, y, static_cast<const trc_arc*>(handle->rec)->arc);
    return;
  }
  gseg* s = trc_to_seg(handle);
  if (!s) return;
  seg_nearest_pnt(x, y, s);
  seg_free(s);
}

int32_t trc_x_at_y(int32_t x0, int32_t y0, int kind, int32_t y) {
  switch (kind) {
    case TRC_VER:
      return x0;
    case TRC_D45:
      return x0 + y - y0;
    case TRC_D135:
      return x0 + y0 - y;
    default:
      return y;
  }
}

int32_t trc_y_at_x(int32_t x0, int32_t y0, int kind, int32_t x) {
  switch (kind) {
    case TRC_HOR:
      return y0;
    case TRC_D45:
      return y0 + x - x0;
    case TRC_D135:
      return y0 + x0 - x;
    default:
      return x;
  }
}

// ---- Checks and reset ------------------------------------------------------------

const char* trc_store_check() {
  static std::string error;
  error.clear();
  int32_t counted[32] = {};
  auto count = [&](uint8_t code) {
    if ((code & 0x3F) < 32) ++counted[code & 0x3F];
  };
  for (int layer = 1; layer < TRC_LAYERS && error.empty(); ++layer) {
    for (int t = 0; t < 4; ++t) {
      tree2d_each(trc_trees[layer][t], [&](int32_t, int32_t b, trc_seg* s) {
        if (s->high < b && error.empty())
          error = "layer " + std::to_string(layer) + ": segment high end below its low end";
        if (s->sweep && error.empty())
          error = "layer " + std::to_string(layer) + ": marked segment";
        count(s->code);
      });
    }
    for (int li = 0; li < 3; ++li) {
      const trc_list* l = &trc_lists[layer][li];
      trc_listed* const* link = &l->head;
      while (*link) {
        const trc_listed* r = *link;
        if (!(r->sweep & TRC_MARK_DELETED)) count(r->code);
        if (r->sweep && l->sweeps == 0 && error.empty())
          error = "layer " + std::to_string(layer) + ": mark left after the sweeps";
        link = &(*link)->next;
      }
      if (link != l->tail && error.empty())
        error = "layer " + std::to_string(layer) + ": list tail out of step";
      // The box index holds each record with the box it has now: a stored
      // record's geometry is never changed in place.
      const list_index& x = list_indexes[layer][li];
      for (size_t i = 0; x.valid && i < x.recs.size() && error.empty(); ++i) {
        const box64 now = record_box(li, x.recs[i]);
        const box64& kept = x.boxes[i];
        if (now.x1 != kept.x1 || now.y1 != kept.y1 || now.x2 != kept.x2 || now.y2 != kept.y2)
          error = "layer " + std::to_string(layer) + ": a listed record changed in place";
      }
      if (li == TRC_LIST_VEC) {
        for (const trc_listed* r = l->head; r; r = r->next) {
          auto* v = static_cast<const trc_vec*>(r);
          if (v->x2 < v->x1 && error.empty())
            error = "layer " + std::to_string(layer) + ": vector ends out of order";
        }
      }
    }
  }
  for (int c = 0; c < 32 && error.empty(); ++c) {
    if (counted[c] != trc_code_use[c])
      error = "trace code " + std::to_string(c) + ": counted " + std::to_string(trc_code_use[c]) +
              ", stored " + std::to_string(counted[c]);
  }
  return error.c_str();
}

void trc_store_reset() {
  trc_pools_exit();
  for (int layer = 0; layer < TRC_LAYERS; ++layer) {
    for (CNODE*& root : trc_trees[layer]) root = nullptr;
    spans_clear(layer);
    for (trc_list& l : trc_lists[layer]) list_reset(&l);
  }
  mark_boxes_world();
  for (int32_t& n : trc_code_use) n = 0;
  trc_last = trc_handle{};
  use_hooks = default_hooks;
  watch_count = 0;
  polygon_watch_held = 0;
}

void trc_watch_add(trc_watch_fn fn, bool polygons) {
  if (!fn) return;
  for (int i = 0; i < watch_count; ++i)
    if (watchers[i].fn == fn) {
      watchers[i].polygons = polygons;
      return;
    }
  if (watch_count == WATCHERS_MAX) fatal_error("copper store: too many change watchers");
  watchers[watch_count++] = watcher{fn, polygons};
}

void trc_watch_remove(trc_watch_fn fn) {
  for (int i = 0; i < watch_count; ++i)
    if (watchers[i].fn == fn) {
      for (int j = i + 1; j < watch_count; ++j) watchers[j - 1] = watchers[j];
      --watch_count;
      return;
    }
}

void trc_watch_polygons_hold(int on) { polygon_watch_held += on ? 1 : -1; }

void trc_line_coords(int kind, int32_t x, int32_t y, int64_t* line, int64_t* along) {
  switch (kind) {
    case TRC_HOR:
      *line = y, *along = x;
      break;
    case TRC_VER:
      *line = x, *along = y;
      break;
    case TRC_D45:
      *line = int64_t{x} - y, *along = int64_t{x} + y;
      break;
    default:
      *line = int64_t{x} + y, *along = int64_t{x} - y;
      break;
  }
}
