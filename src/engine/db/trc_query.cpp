#include "engine/db/trc_query.h"

#include <algorithm>
#include <cstdlib>

#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "host/pump.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/rtl/basetypes.h"

// ---- Range walk ---------------------------------------------------------------------

namespace {

// The range walk; with a span, each line starts at the greater of b_lo and
// need - its span (read when the line starts: trc_line_span of the store's
// layer and tree), which skips only pieces that end before need when no
// piece stored on the line is longer than its span.
struct line_span_of {
  int layer, t;
};
// A narrowing of the walk read again as it goes (the marked pieces' keys of
// trc_sweep_marked): lines beyond [a_lo, a_hi], pieces past b_hi and pieces
// ending below need are passed over. False when nothing is left to visit.
struct walk_clip {
  bool (*bounds)(const void* context, int32_t* a_lo, int32_t* a_hi, int32_t* b_hi, int32_t* need);
  const void* context;
};
int range_walk(CNODE* const* tree, int32_t a_lo, int32_t a_hi, int32_t b_lo, int32_t b_hi,
               const line_span_of* span, int32_t need, tree2d_range_fn fn, void* context,
               const walk_clip* clip = nullptr) {
  if (!tree || !fn || a_lo > a_hi || b_lo > b_hi) return 1;
  // Keys beyond the reach of the floor and ceiling searches are never stored.
  a_lo = std::max(a_lo, -CNODE_KEY_REACH);
  a_hi = std::min(a_hi, CNODE_KEY_REACH);
  b_lo = std::max(b_lo, -CNODE_KEY_REACH);
  b_hi = std::min(b_hi, CNODE_KEY_REACH);
  if (a_lo > a_hi || b_lo > b_hi) return 1;
  cnode_defer_on();
  int result = 1;
  int32_t bound = a_hi;
  // The places in the tree and in the line: while no tree changed (the
  // callbacks seldom change one), the next line and the next piece are the
  // neighbours of the ones just visited; otherwise they are found again by
  // key from the root, as a callback may have changed the tree, even this
  // very line.
  cnode_cursor lines, pieces;
  int32_t c_lo = a_lo, c_hi = a_hi, c_bhi = b_hi, c_need = need;
  // The clip's bounds now, met with the walk's own.
  auto clipped = [&]() {
    int32_t l = 0, h = 0, bh = 0, n = 0;
    if (!clip->bounds(clip->context, &l, &h, &bh, &n)) return false;
    c_lo = std::max(a_lo, l), c_hi = std::min(a_hi, h);
    c_bhi = std::min(b_hi, bh), c_need = std::max(need, n);
    return c_lo <= c_hi;
  };
  for (;;) {
    if (clip && !clipped()) break;
    CNODE* outer = cnode_cursor_valid(&lines) ? cnode_cursor_prev(&lines)
                                              : cnode_cursor_le(&lines, *tree, bound);
    // Lines above the clip hold nothing to visit: on to the first within it.
    if (clip && outer && outer->key > c_hi) outer = cnode_cursor_le(&lines, *tree, c_hi);
    if (!outer || outer->key < c_lo) break;
    const int32_t a = outer->key;
    int32_t b = b_lo;
    if (span)
      b = static_cast<int32_t>(
          std::max<int64_t>(b_lo, int64_t{c_need} - trc_line_span(span->layer, span->t, a)));
    if (b > c_bhi) {
      if (a <= a_lo) break;
      bound = a - 1;
      continue;
    }
    CNODE* line = outer;
    for (bool first = true;; first = false) {
      CNODE* inner;
      if (first) {
        inner = cnode_cursor_ge(&pieces, static_cast<CNODE*>(line->data), b);
      } else if (cnode_cursor_valid(&pieces)) {
        inner = cnode_cursor_next(&pieces);  // nothing changed: the same line
      } else {
        line = cnode_find(*tree, a);
        if (!line) break;
        inner = cnode_cursor_ge(&pieces, static_cast<CNODE*>(line->data), b);
      }
      if (!inner || inner->key > c_bhi) break;
      const int32_t key = inner->key;
      const int answer = fn(line, inner, context);
      if (answer == 1) {
        result = 0;
        break;
      }
      if (answer == 2 || key >= b_hi) break;
      // The callback may have stored marked pieces further along the line.
      if (clip && !clipped()) break;
      if (key >= c_bhi) break;
      b = key + 1;
    }
    if (result == 0 || a <= a_lo) break;
    bound = a - 1;
  }
  cnode_defer_flush();
  return result;
}

}  // namespace

int tree2d_range_walk(CNODE* const* tree, int32_t a_lo, int32_t a_hi, int32_t b_lo, int32_t b_hi,
                      tree2d_range_fn fn, void* context) {
  return range_walk(tree, a_lo, a_hi, b_lo, b_hi, nullptr, 0, fn, context);
}

// ---- Sweeps -------------------------------------------------------------------------

namespace {

constexpr uint8_t tree_kinds[4] = {TRC_HOR, TRC_VER, TRC_D45, TRC_D135};
constexpr uint8_t list_kinds[3] = {TRC_VEC, TRC_ARC, TRC_POLY};
constexpr int32_t ROT_LIMIT = 2 * WORLD_LIMIT;

enum mode_t { MODE_WINDOW, MODE_CORRIDOR, MODE_ANY };

struct query {
  trc_walk_fn fn;
  void* context;
  int mode;
  int layer;
  int kind;  // the kind of the phase in progress
  // The window (x, y), the corridor in (d, s) and the x/y box that spans it.
  int32_t wx1, wy1, wx2, wy2;
  int32_t rd1, rs1, rd2, rs2;
  int32_t bx1, by1, bx2, by2;
  gseg* seg;   // scratch for the vector test
  gbox* wbox;  // W
  gbox* rbox;  // R, in (d, s)
  bool stopped;
  const trc_piece_source* source;  // null: the store's trees
  bool marked;                     // trc_sweep_marked: the trees clipped to the marked box
};

bool meet(int32_t lo1, int32_t hi1, int32_t lo2, int32_t hi2) { return lo1 <= hi2 && lo2 <= hi1; }

int32_t clamp64(int64_t v, int32_t limit) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, -limit, limit));
}

int64_t floor_half(int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }
int64_t ceil_half(int64_t v) { return -floor_half(-v); }

// Builds the stack handle, calls fn and frees the record when fn took the
// object out of the store through this handle.
int dispatch(trc_walk_fn fn, void* context, int kind, int layer, int32_t a, int32_t b,
             trc_rec* rec) {
  trc_handle h{};
  h.tag = TRC_TAG;
  h.kind = static_cast<uint8_t>(kind);
  h.layer = static_cast<uint32_t>(layer);
  h.a = a;
  h.b = b;
  h.rec = rec;
  const int answer = fn(&h, context);
  if ((h.kind & TRC_UNSTORED) && h.rec) trc_record_free(&h);
  return answer;
}

// Whether a straight piece (line key a, low end lo, high end hi) of the
// phase's kind is reported in the query's mode.
bool accept(const query* q, int32_t a, int32_t lo, int32_t hi) {
  const bool corridor = q->mode == MODE_CORRIDOR || (q->mode == MODE_ANY && q->kind >= TRC_D45);
  switch (q->kind) {
    case TRC_HOR:
      if (q->mode != MODE_CORRIDOR) return hi >= q->wx1;
      return meet(lo - a, hi - a, q->rd1, q->rd2) && meet(lo + a, hi + a, q->rs1, q->rs2);
    case TRC_VER:
      if (q->mode != MODE_CORRIDOR) return hi >= q->wy1;
      return meet(a - hi, a - lo, q->rd1, q->rd2) && meet(a + lo, a + hi, q->rs1, q->rs2);
    case TRC_D45:  // a = d, along s
      if (corridor) return hi >= q->rs1;
      return hi >= q->wx1 + q->wy1 && meet((a + lo) >> 1, (a + hi) >> 1, q->wx1, q->wx2) &&
             meet((lo - a) >> 1, (hi - a) >> 1, q->wy1, q->wy2);
    default:  // TRC_D135: a = s, along d
      if (corridor) return hi >= q->rd1;
      return hi >= q->wx1 - q->wy2 && meet((a + lo) >> 1, (a + hi) >> 1, q->wx1, q->wx2) &&
             meet((a - hi) >> 1, (a - lo) >> 1, q->wy1, q->wy2);
  }
}

int piece_visit(int32_t a, int32_t b, trc_seg* s, void* context) {
  auto* q = static_cast<query*>(context);
  if (!accept(q, a, b, s->high)) return 0;
  if (dispatch(q->fn, q->context, q->kind, q->layer, a, b, s) == 1) {
    q->stopped = true;
    return 1;
  }
  return 0;  // every other answer: the walk finds its place again by key
}

int tree_visit(CNODE* outer, CNODE* inner, void* context) {
  return piece_visit(outer->key, inner->key, static_cast<trc_seg*>(inner->data), context);
}

// The keys of the pieces of the phase's tree that lie in the layer's marked
// box (trc_marked_box): the window-mode keys of tree_phase for that box.
bool marked_bounds(const void* context, int32_t* a_lo, int32_t* a_hi, int32_t* b_hi,
                   int32_t* need) {
  const auto* q = static_cast<const query*>(context);
  int32_t x1, y1, x2, y2;
  if (!trc_marked_box(q->layer, &x1, &y1, &x2, &y2)) return false;
  auto key = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
  };
  switch (q->kind) {
    case TRC_HOR:
      *a_lo = y1, *a_hi = y2, *b_hi = x2, *need = x1;
      break;
    case TRC_VER:
      *a_lo = x1, *a_hi = x2, *b_hi = y2, *need = y1;
      break;
    case TRC_D45:  // a = x - y, along x + y
      *a_lo = key(int64_t{x1} - y2), *a_hi = key(int64_t{x2} - y1);
      *b_hi = key(int64_t{x2} + y2), *need = key(int64_t{x1} + y1);
      break;
    default:  // TRC_D135: a = x + y, along x - y
      *a_lo = key(int64_t{x1} + y1), *a_hi = key(int64_t{x2} + y2);
      *b_hi = key(int64_t{x2} - y1), *need = key(int64_t{x1} - y2);
      break;
  }
  return true;
}

void tree_phase(query* q, int t) {
  q->kind = tree_kinds[t];
  const bool corridor = q->mode == MODE_CORRIDOR || (q->mode == MODE_ANY && t >= 2);
  const bool boxed = q->mode == MODE_CORRIDOR && t < 2;  // H/V in the box spanning R
  const int32_t x1 = boxed ? q->bx1 : q->wx1, x2 = boxed ? q->bx2 : q->wx2;
  const int32_t y1 = boxed ? q->by1 : q->wy1, y2 = boxed ? q->by2 : q->wy2;
  int32_t a_lo, a_hi, b_hi;
  switch (t) {
    case 0:
      a_lo = y1, a_hi = y2, b_hi = x2;
      break;
    case 1:
      a_lo = x1, a_hi = x2, b_hi = y2;
      break;
    case 2:
      if (corridor)
        a_lo = q->rd1, a_hi = q->rd2, b_hi = q->rs2;
      else
        a_lo = x1 - y2, a_hi = x2 - y1, b_hi = x2 + y2;
      break;
    default:
      if (corridor)
        a_lo = q->rs1, a_hi = q->rs2, b_hi = q->rd2;
      else
        a_lo = x1 + y1, a_hi = x2 + y2, b_hi = x2 - y1;
      break;
  }
  const int32_t b_lo = -CNODE_KEY_REACH;
  // The least high end a piece needs to be accepted (every mode but the
  // straight pieces of a corridor, whose need depends on the line).
  bool bounded = true;
  int32_t need = 0;
  switch (t) {
    case 0:
      bounded = q->mode != MODE_CORRIDOR;
      need = q->wx1;
      break;
    case 1:
      bounded = q->mode != MODE_CORRIDOR;
      need = q->wy1;
      break;
    case 2:
      need = corridor ? q->rs1 : q->wx1 + q->wy1;
      break;
    default:
      need = corridor ? q->rd1 : q->wx1 - q->wy2;
      break;
  }
  if (q->source) {
    q->source->walk(q->layer, t, a_lo, a_hi, b_lo, b_hi, bounded, need, piece_visit, q);
    return;
  }
  const line_span_of span{q->layer, t};
  const walk_clip clip{marked_bounds, q};
  range_walk(&trc_trees[q->layer][t], a_lo, a_hi, b_lo, b_hi, bounded ? &span : nullptr, need,
             tree_visit, q, q->marked ? &clip : nullptr);
}

bool box_meets(const gbox* b, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  return meet(b->x1, b->x2, x1, x2) && meet(b->y1, b->y2, y1, y2);
}

// The scratch segment and boxes of the list tests, made when a list record
// is first tested (most sweeps meet none).
void scratch_make(query* q) {
  if (q->seg) return;
  q->seg = seg_new(0, 0, 0, 0);
  q->wbox = box_new(q->wx1, q->wy1, q->wx2, q->wy2);
  q->rbox = box_new(q->rd1, q->rs1, q->rd2, q->rs2);
}

int list_visit(trc_listed* r, void* context) {
  auto* q = static_cast<query*>(context);
  scratch_make(q);
  bool hit = false;
  if (q->kind == TRC_VEC) {
    auto* v = static_cast<trc_vec*>(r);
    if (q->mode == MODE_WINDOW) {
      seg_set(q->seg, v->x1, v->y1, v->x2, v->y2);
      hit = seg_box_overlap(q->seg, q->wbox) != 0;
    } else if (q->mode == MODE_CORRIDOR) {
      seg_set(q->seg, v->x1 - v->y1, v->x1 + v->y1, v->x2 - v->y2, v->x2 + v->y2);
      hit = seg_box_overlap(q->seg, q->rbox) != 0;
    } else {
      hit = true;
    }
  } else if (q->kind == TRC_ARC) {
    hit = q->mode != MODE_WINDOW || arc_box_overlap(static_cast<trc_arc*>(r)->arc, q->wbox);
  } else {
    gpoly* outline = static_cast<trc_poly*>(r)->outline;
    if (outline) {
      const gbox* b = poly_update_box(outline);
      hit = q->mode == MODE_CORRIDOR ? box_meets(b, q->bx1, q->by1, q->bx2, q->by2)
                                     : box_meets(b, q->wx1, q->wy1, q->wx2, q->wy2);
    }
  }
  if (hit && dispatch(q->fn, q->context, q->kind, q->layer, 0, 0, r) == 1) {
    q->stopped = true;
    return 1;
  }
  return 0;
}

void sweep_layer(query* q, int kinds) {
  static constexpr int window_order[4] = {0, 1, 2, 3};
  static constexpr int corridor_order[4] = {2, 3, 0, 1};
  const int* order = q->mode == MODE_CORRIDOR ? corridor_order : window_order;
  for (int i = 0; i < 4 && !q->stopped; ++i) {
    if (kinds & tree_kinds[order[i]]) tree_phase(q, order[i]);
  }
  for (int li = 0; li < 3 && !q->stopped; ++li) {
    if (!(kinds & list_kinds[li])) continue;
    q->kind = list_kinds[li];
    // Only the records whose box meets the query's box can be reported: the
    // window, the x/y box spanning a corridor, and for any other segment the
    // window of its end points grown by the margin, where the straight
    // pieces are looked for too; each grown by two units, which covers the
    // rounding of the corridor's exact test.
    const bool corridor = q->mode == MODE_CORRIDOR;
    auto grow = [](int32_t v, int d) {
      return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + d, INT32_MIN, INT32_MAX));
    };
    const int32_t x1 = grow(corridor ? q->bx1 : q->wx1, -2);
    const int32_t y1 = grow(corridor ? q->by1 : q->wy1, -2);
    const int32_t x2 = grow(corridor ? q->bx2 : q->wx2, 2);
    const int32_t y2 = grow(corridor ? q->by2 : q->wy2, 2);
    if (q->source && q->source->walk_list(q->layer, li, x1, y1, x2, y2, list_visit, q)) continue;
    trc_list_walk_box(q->layer, li, x1, y1, x2, y2, list_visit, q);
  }
}

// The layers a query visits: 0 every layer in use; 1..33 that one.
bool layer_range(int layer, int* first, int* last) {
  if (layer == 0) {
    *first = 1;
    *last = std::min<int>(num_layers, LAYER_MAX);
    return *last >= 1;
  }
  *first = *last = layer;
  return layer >= 1 && layer < TRC_LAYERS;
}

}  // namespace

int trc_sweep(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int box, int32_t margin, int layer,
              int kinds, trc_walk_fn fn, void* context) {
  return trc_sweep_in(nullptr, x1, y1, x2, y2, box, margin, layer, kinds, fn, context);
}

namespace {

int sweep(const trc_piece_source* source, bool marked, int32_t x1, int32_t y1, int32_t x2,
          int32_t y2, int box, int32_t margin, int layer, int kinds, trc_walk_fn fn,
          void* context) {
  int first, last;
  if (!fn || !trc_seg_pool || !(kinds & TRC_ALL) || !layer_range(layer, &first, &last)) return 1;
  query q{};
  q.source = source;
  q.marked = marked;
  q.fn = fn;
  q.context = context;
  const int64_t m = margin;
  const int64_t xl = std::min(x1, x2), xh = std::max(x1, x2);
  const int64_t yl = std::min(y1, y2), yh = std::max(y1, y2);
  const int64_t dx = xh - xl, dy = yh - yl;
  // A box is the window it spans grown by the margin (its centre line along
  // the longer side, shortened by half the shorter side, with that half added
  // to the margin): always a window query.
  if (box || dx == 0 || dy == 0)
    q.mode = MODE_WINDOW;
  else if (dx == dy)
    q.mode = MODE_CORRIDOR;
  else
    q.mode = MODE_ANY;
  q.wx1 = clamp64(xl - m, WORLD_LIMIT);
  q.wx2 = clamp64(xh + m, WORLD_LIMIT);
  q.wy1 = clamp64(yl - m, WORLD_LIMIT);
  q.wy2 = clamp64(yh + m, WORLD_LIMIT);
  const int64_t d1 = int64_t{x1} - y1, d2 = int64_t{x2} - y2;
  const int64_t s1 = int64_t{x1} + y1, s2 = int64_t{x2} + y2;
  q.rd1 = clamp64(std::min(d1, d2) - 2 * m, ROT_LIMIT);
  q.rd2 = clamp64(std::max(d1, d2) + 2 * m, ROT_LIMIT);
  q.rs1 = clamp64(std::min(s1, s2) - 2 * m, ROT_LIMIT);
  q.rs2 = clamp64(std::max(s1, s2) + 2 * m, ROT_LIMIT);
  // The x/y box spanned by R, rounded outwards.
  q.bx1 = clamp64(floor_half(int64_t{q.rs1} + q.rd1), WORLD_LIMIT);
  q.bx2 = clamp64(ceil_half(int64_t{q.rs2} + q.rd2), WORLD_LIMIT);
  q.by1 = clamp64(floor_half(int64_t{q.rs1} - q.rd2), WORLD_LIMIT);
  q.by2 = clamp64(ceil_half(int64_t{q.rs2} - q.rd1), WORLD_LIMIT);
  const bool empty = q.wx1 > q.wx2 || q.wy1 > q.wy2;  // a negative margin ate the window
  for (int l = first; l <= last && !q.stopped && !empty; ++l) {
    q.layer = l;
    sweep_layer(&q, kinds);
  }
  if (q.seg) {
    seg_free(q.seg);
    box_free(q.wbox);
    box_free(q.rbox);
  }
  return q.stopped ? 0 : 1;
}

}  // namespace

int trc_sweep_in(const trc_piece_source* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                 int box, int32_t margin, int layer, int kinds, trc_walk_fn fn, void* context) {
  return sweep(source, false, x1, y1, x2, y2, box, margin, layer, kinds, fn, context);
}

int trc_sweep_marked(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, int kinds,
                     trc_walk_fn fn, void* context) {
  return sweep(nullptr, true, x1, y1, x2, y2, 1, 0, layer, kinds & TRC_STRAIGHT, fn, context);
}

// ---- Walks over everything ------------------------------------------------------------

namespace {

struct each_state {
  trc_walk_fn fn;
  void* context;
  int layer;
  int kind;
  bool interruptible;
};

int each_tree_visit(int32_t a, CNODE* node, void* context) {
  const auto* e = static_cast<const each_state*>(context);
  dispatch(e->fn, e->context, e->kind, e->layer, a, node->key, static_cast<trc_rec*>(node->data));
  return 0;
}

int each_list_visit(trc_listed* r, void* context) {
  auto* e = static_cast<each_state*>(context);
  if (e->interruptible && abort_poll()) return 1;  // ends this list only
  dispatch(e->fn, e->context, e->kind, e->layer, 0, 0, r);
  return 0;
}

void for_each(int layer, int kinds, trc_walk_fn fn, void* context, bool interruptible) {
  int first, last;
  if (!fn || !trc_seg_pool || !layer_range(layer, &first, &last)) return;
  each_state e{fn, context, 0, 0, interruptible};
  for (int l = first; l <= last; ++l) {
    e.layer = l;
    for (int t = 0; t < 4; ++t) {
      if (!(kinds & tree_kinds[t])) continue;
      e.kind = tree_kinds[t];
      const int zigzag = walk2d_set_zigzag(1);
      const int brk = walk2d_set_break(interruptible ? 1 : 0);
      walk2d(trc_trees[l][t], each_tree_visit, &e);
      walk2d_set_zigzag(zigzag);
      walk2d_set_break(brk);
    }
    for (int li = 0; li < 3; ++li) {
      if (!(kinds & list_kinds[li])) continue;
      e.kind = list_kinds[li];
      trc_list_walk(l, li, each_list_visit, &e);
    }
  }
}

}  // namespace

void trc_for_each(int layer, int kinds, trc_walk_fn fn, void* context) {
  for_each(layer, kinds, fn, context, false);
}

void trc_for_each_interruptible(int layer, int kinds, trc_walk_fn fn, void* context) {
  for_each(layer, kinds, fn, context, true);
}
