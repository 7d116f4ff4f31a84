#include "engine/db/pad_sweep.h"

#include <algorithm>
#include <vector>

#include "engine/db/cnode.h"
#include "engine/db/layers.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"

namespace {

int32_t clamp_to(int64_t v, int32_t limit) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, -limit, limit));
}

// What one window sweep works with; it lives on the sweep's stack, so a
// callback may start any other sweep or query.
struct sweep_state {
  int layer = 0;
  bool corridor = false;
  int64_t d_lo = 0, d_hi = 0, s_lo = 0, s_hi = 0;
  pad_sweep_fn fn = nullptr;
  void* context = nullptr;
};

bool wanted(const sweep_state& cur, const pad_rec* rec, int32_t x, int32_t y) {
  if (cur.corridor) {
    const int64_t d = static_cast<int64_t>(x) - y, s = static_cast<int64_t>(x) + y;
    if (d < cur.d_lo || d > cur.d_hi || s < cur.s_lo || s > cur.s_hi) return false;
  }
  if (cur.layer == 0) return true;
  const uint32_t bit = layer_bit(cur.layer);
  if (rec->cmp) return drill_has_hole(rec->code) || (rec->mask & bit) != 0;
  return (via_type_to_mask(rec->via_type & PAD_VIA_TYPE_MASK) & bit) != 0;
}

// Reports one pad; frees its record when the callback detached it through
// the stack handle.
int dispatch(const sweep_state& cur, pad_rec* rec, int32_t x, int32_t y) {
  pad_handle h{PAD_TAG, x, y, 0, rec};
  const int answer = cur.fn(&h, cur.context);
  if (h.flags & PAD_UNSTORED) blk_free(pad_pool, rec);
  return answer;
}

// The pad tree as sorted arrays, kept while pad_sweep_keep is on (the batch
// check and Route All): a sweep's steps from column to column and from pad
// to pad are then searches and steps in contiguous arrays instead of
// descents through the tree's nodes. The arrays describe the tree of one
// generation. The pad store tells them of each pad it enters or takes out
// (pad_sweep_follow), which they follow in place, so that the vias Route All
// adds and removes between its sweeps do not cost a remake; after any other
// change the next sweep makes them again. A step taken after a callback
// changed the tree goes to the tree itself, since the walk's places in the
// arrays may have moved. Their keys are the tree's keys, so every search
// answers what the same search of the tree answers.
struct pad_flat {
  bool keep = false;
  bool made = false;
  uint64_t generation = 0;
  std::vector<int32_t> xs;     // the column keys, ascending
  std::vector<uint32_t> from;  // column i holds the pads from[i] .. from[i + 1] - 1
  std::vector<int32_t> ys;     // each column's pad keys, ascending
  std::vector<pad_rec*> recs;  // the record of each pad
  // Where the last searches ended: a walk's next search mostly ends one
  // step further, which these let it find without a search.
  size_t last_col = 0;
  size_t last_pad = 0;
};
pad_flat flat;

// In key order; the recursion is as deep as the AVL tree is high.
void flat_add(const CNODE* n) {
  if (!n) return;
  flat_add(n->left);
  flat.ys.push_back(n->key);
  flat.recs.push_back(static_cast<pad_rec*>(n->data));
  flat_add(n->right);
}

void flat_columns(const CNODE* n) {
  if (!n) return;
  flat_columns(n->left);
  flat.xs.push_back(n->key);
  flat.from.push_back(static_cast<uint32_t>(flat.ys.size()));
  flat_add(static_cast<const CNODE*>(n->data));
  flat_columns(n->right);
}

// Whether the arrays describe the tree as it is.
bool flat_ok() { return flat.made && flat.generation == pad_tree_generation(); }

// At the start of a sweep: the arrays made again when kept and out of date.
void flat_refresh() {
  if (!flat.keep || flat_ok()) return;
  flat.xs.clear();
  flat.from.clear();
  flat.ys.clear();
  flat.recs.clear();
  flat_columns(pad_tree);
  flat.from.push_back(static_cast<uint32_t>(flat.ys.size()));
  flat.last_col = 0;
  flat.generation = pad_tree_generation();
  flat.made = true;
}

// Follows one change of the tree in the arrays, when they described the tree
// just before it: the pad's key and record go in at (or out of) their sorted
// places, a column that appears or empties with them, and the columns after
// it move by one pad. Anything that does not fit the arrays leaves them to
// be made again by the next sweep.
void flat_follow(pad_rec* rec, int32_t x, int32_t y, bool entered) {
  if (!flat.made || flat.generation + 1 != pad_tree_generation()) return;
  flat.made = false;
  const auto col =
      static_cast<size_t>(std::lower_bound(flat.xs.begin(), flat.xs.end(), x) - flat.xs.begin());
  const bool have_col = col < flat.xs.size() && flat.xs[col] == x;
  if (!have_col && !entered) return;
  if (!have_col) {
    // An empty column where the pads of the column after it start.
    const uint32_t start = flat.from[col];
    flat.xs.insert(flat.xs.begin() + static_cast<ptrdiff_t>(col), x);
    flat.from.insert(flat.from.begin() + static_cast<ptrdiff_t>(col), start);
  }
  const auto lo = flat.ys.begin() + flat.from[col], hi = flat.ys.begin() + flat.from[col + 1];
  const auto at = std::lower_bound(lo, hi, y);
  const bool have_pad = at != hi && *at == y;
  const auto pos = at - flat.ys.begin();
  if (entered) {
    if (have_pad) return;
    flat.ys.insert(at, y);
    flat.recs.insert(flat.recs.begin() + pos, rec);
    for (size_t i = col + 1; i < flat.from.size(); ++i) ++flat.from[i];
  } else {
    if (!have_pad || flat.recs[static_cast<size_t>(pos)] != rec) return;
    flat.ys.erase(at);
    flat.recs.erase(flat.recs.begin() + pos);
    for (size_t i = col + 1; i < flat.from.size(); ++i) --flat.from[i];
    if (flat.from[col] == flat.from[col + 1]) {
      flat.xs.erase(flat.xs.begin() + static_cast<ptrdiff_t>(col));
      flat.from.erase(flat.from.begin() + static_cast<ptrdiff_t>(col));
    }
  }
  flat.generation = pad_tree_generation();
  flat.made = true;
}

// The position in keys[lo, hi) of the least key not below key (up) or the
// greatest not above it; -1 when none. The positions at and next to *hint
// are tried first; *hint becomes the answer.
int64_t flat_search(const int32_t* keys, size_t lo, size_t hi, int32_t key, bool up, size_t* hint) {
  const size_t h = *hint;
  if (h >= lo && h < hi) {
    if (up) {
      // keys[h - 1] < key <= keys[h], or keys[h] < key <= keys[h + 1].
      if (keys[h] >= key && (h == lo || keys[h - 1] < key)) return static_cast<int64_t>(h);
      if (keys[h] < key && h + 1 < hi && keys[h + 1] >= key)
        return static_cast<int64_t>(*hint = h + 1);
    } else {
      if (keys[h] <= key && (h + 1 == hi || keys[h + 1] > key)) return static_cast<int64_t>(h);
      if (keys[h] > key && h > lo && keys[h - 1] <= key) return static_cast<int64_t>(*hint = h - 1);
    }
  }
  // A short run (most columns hold a few pads) is read in order.
  if (hi - lo <= 8) {
    if (up) {
      for (size_t i = lo; i < hi; ++i)
        if (keys[i] >= key) return static_cast<int64_t>(*hint = i);
      return -1;
    }
    for (size_t i = hi; i > lo; --i)
      if (keys[i - 1] <= key) return static_cast<int64_t>(*hint = i - 1);
    return -1;
  }
  if (up) {
    const int32_t* p = std::lower_bound(keys + lo, keys + hi, key);
    if (p == keys + hi) return -1;
    *hint = static_cast<size_t>(p - keys);
    return p - keys;
  }
  const int32_t* p = std::upper_bound(keys + lo, keys + hi, key);
  if (p == keys + lo) return -1;
  *hint = static_cast<size_t>(p - keys) - 1;
  return (p - keys) - 1;
}

// The index of column x in the arrays, or -1.
int64_t flat_column(int32_t x) {
  const int64_t c = flat_search(flat.xs.data(), 0, flat.xs.size(), x, true, &flat.last_col);
  return c >= 0 && flat.xs[c] == x ? c : -1;
}

// Columns from a_hi down to a_lo, each from b_lo up to b_hi. Removed nodes
// stay readable while the walk's deferral is open.
// True when a callback stopped the walk.
bool tree_range_walk(const sweep_state& cur, int32_t a_lo, int32_t a_hi, int32_t b_lo,
                     int32_t b_hi) {
  cnode_defer_on();
  int64_t a_bound = a_hi;
  bool stop = false;
  // While no tree changed, the next column and the next pad are the
  // neighbours of the ones just visited (see cnode_cursor).
  cnode_cursor columns, pads;
  while (!stop && a_bound >= a_lo) {
    CNODE* outer = cnode_cursor_valid(&columns)
                       ? cnode_cursor_prev(&columns)
                       : cnode_cursor_le(&columns, pad_tree, static_cast<int32_t>(a_bound));
    if (!outer || outer->key < a_lo) break;
    const int32_t a = outer->key;
    int64_t b_bound = b_lo;
    for (bool first = true; b_bound <= b_hi; first = false) {
      CNODE* inner = !first && cnode_cursor_valid(&pads)
                         ? cnode_cursor_next(&pads)
                         : cnode_cursor_ge(&pads, static_cast<CNODE*>(outer->data),
                                           static_cast<int32_t>(b_bound));
      if (!inner || inner->key > b_hi) break;
      const int32_t b = inner->key;
      b_bound = static_cast<int64_t>(b) + 1;
      auto* rec = static_cast<pad_rec*>(inner->data);
      if (!wanted(cur, rec, a, b)) continue;
      const int answer = dispatch(cur, rec, a, b);
      if (answer == 1) {
        stop = true;
        break;
      }
      if (answer != 0 || outer->freed) {
        // The tree changed: the column is looked up again by its key.
        outer = cnode_find(pad_tree, a);
        if (!outer) break;
      }
    }
    a_bound = static_cast<int64_t>(a) - 1;
  }
  cnode_defer_flush();
  return stop;
}

// The walk of tree_range_walk over the kept arrays while they describe the
// tree; after a callback that changed the tree, the rest of the walk (the
// rest of the column, then the columns below it) goes to the tree.
void range_walk(const sweep_state& cur, int32_t a_lo, int32_t a_hi, int32_t b_lo, int32_t b_hi) {
  flat_refresh();
  if (!flat_ok()) {
    tree_range_walk(cur, a_lo, a_hi, b_lo, b_hi);
    return;
  }
  const uint64_t generation = flat.generation;
  for (int64_t c = flat_search(flat.xs.data(), 0, flat.xs.size(), a_hi, false, &flat.last_col);
       c >= 0 && flat.xs[c] >= a_lo; --c) {
    const int32_t a = flat.xs[c];
    const size_t end = flat.from[c + 1];
    for (int64_t i = flat_search(flat.ys.data(), flat.from[c], end, b_lo, true, &flat.last_pad);
         i >= 0 && static_cast<size_t>(i) < end && flat.ys[i] <= b_hi; ++i) {
      const int32_t b = flat.ys[i];
      pad_rec* rec = flat.recs[i];
      if (!wanted(cur, rec, a, b)) continue;
      const int answer = dispatch(cur, rec, a, b);
      if (answer == 1) return;
      if (answer != 0 || pad_tree_generation() != generation) {
        if (b < b_hi && tree_range_walk(cur, a, a, b + 1, b_hi)) return;
        if (a > a_lo) tree_range_walk(cur, a_lo, a - 1, b_lo, b_hi);
        return;
      }
    }
  }
}

// A pad of a source's walk: the same test and report as the tree walk's.
int source_visit(int32_t x, int32_t y, pad_rec* rec, void* context) {
  const auto& cur = *static_cast<const sweep_state*>(context);
  if (!wanted(cur, rec, x, y)) return 0;
  return dispatch(cur, rec, x, y) == 1 ? 1 : 0;
}

}  // namespace

int pad_on_layer(const pad_rec* pad, int layer, int through) {
  if (!pad) return 0;
  const uint32_t bit = layer_bit(layer);
  if (pad->cmp) {
    if (through && drill_has_hole(pad->code)) return 1;
    if (layer == LAYER_TOP || layer == LAYER_BOTTOM) return (pad->mask & bit) != 0;
    return (pad->mask & ~3u) != 0;
  }
  if (layer == 0) return 0;
  if (through) return (via_type_to_mask(pad->via_type & PAD_VIA_TYPE_MASK) & bit) != 0;
  return (pad->mask & bit) != 0;
}

void pad_sweep(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int box, int32_t margin, int layer,
               pad_sweep_fn fn, void* context) {
  pad_sweep_in(nullptr, x1, y1, x2, y2, box, margin, layer, fn, context);
}

void pad_sweep_in(const pad_point_source* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                  int box, int32_t margin, int layer, pad_sweep_fn fn, void* context) {
  if (!fn || !pad_tree) return;
  sweep_state cur;
  cur.layer = layer;
  cur.fn = fn;
  cur.context = context;
  const int64_t m = margin;
  const int32_t xlo = clamp_to(std::min<int64_t>(x1, x2) - m, WORLD_LIMIT);
  const int32_t xhi = clamp_to(std::max<int64_t>(x1, x2) + m, WORLD_LIMIT);
  const int32_t ylo = clamp_to(std::min<int64_t>(y1, y2) - m, WORLD_LIMIT);
  const int32_t yhi = clamp_to(std::max<int64_t>(y1, y2) + m, WORLD_LIMIT);
  const int64_t dx = static_cast<int64_t>(x2) - x1, dy = static_cast<int64_t>(y2) - y1;
  if (!box && dx != 0 && (dx == dy || dx == -dy)) {
    const int64_t d1 = static_cast<int64_t>(x1) - y1, d2 = static_cast<int64_t>(x2) - y2;
    const int64_t s1 = static_cast<int64_t>(x1) + y1, s2 = static_cast<int64_t>(x2) + y2;
    cur.corridor = true;
    cur.d_lo = clamp_to(std::min(d1, d2) - 2 * m, 2 * WORLD_LIMIT);
    cur.d_hi = clamp_to(std::max(d1, d2) + 2 * m, 2 * WORLD_LIMIT);
    cur.s_lo = clamp_to(std::min(s1, s2) - 2 * m, 2 * WORLD_LIMIT);
    cur.s_hi = clamp_to(std::max(s1, s2) + 2 * m, 2 * WORLD_LIMIT);
  }
  if (xlo > xhi || ylo > yhi) return;
  if (source)
    source->walk(xlo, xhi, ylo, yhi, source_visit, &cur);
  else
    range_walk(cur, xlo, xhi, ylo, yhi);
}

// ---- Directional sweeps --------------------------------------------------------------

namespace {

constexpr int64_t KEY_LO = -CNODE_KEY_REACH;
constexpr int64_t KEY_HI = CNODE_KEY_REACH;

// One directional sweep; lives on the stack, so sweeps nest freely.
struct dir_sweep {
  uint32_t mask;
  pad_dir_fn fn;
  void* context;
  bool stopped = false;
  int answer = 0;  // fn's last answer

  bool passes(const pad_rec* rec) const {
    if (rec->cmp) return drill_has_hole(rec->code) || (rec->mask & mask) != 0;
    return (via_type_to_mask(rec->via_type & PAD_VIA_TYPE_MASK) & mask) != 0;
  }
  // Reports one pad; true when fn stopped the sweep. A record fn detached
  // through the stack handle is freed here.
  bool report(pad_rec* rec, int32_t x, int32_t y) {
    pad_handle h{PAD_TAG, x, y, 0, rec};
    answer = fn(&h, context);
    if (h.flags & PAD_UNSTORED) blk_free(pad_pool, rec);
    if (answer == 1) stopped = true;
    return stopped;
  }
};

// The first key at or beyond `from` in the walking direction, within `last`
// (inclusive); null when none. Keys beyond the trees' reach do not exist.
CNODE* next_key(CNODE* root, int64_t from, int64_t last, bool up) {
  if (up ? (from > last || from > KEY_HI) : (from < last || from < KEY_LO)) return nullptr;
  const auto key = static_cast<int32_t>(std::clamp(from, KEY_LO, KEY_HI));
  CNODE* n = up ? cnode_find_ge(root, key) : cnode_find_le(root, key);
  if (!n || (up ? n->key > last : n->key < last)) return nullptr;
  return n;
}

// The inner tree of column x, looked up from the root; null when it is gone.
CNODE* column(int32_t x) {
  CNODE* c = cnode_find(pad_tree, x);
  return c ? static_cast<CNODE*>(c->data) : nullptr;
}

// The key next_key searches for, or false when it finds nothing.
bool search_key(int64_t from, int64_t last, bool up, int32_t* key) {
  if (up ? (from > last || from > KEY_HI) : (from < last || from < KEY_LO)) return false;
  *key = static_cast<int32_t>(std::clamp(from, KEY_LO, KEY_HI));
  return true;
}

bool within(int32_t key, int64_t last, bool up) { return up ? key <= last : key >= last; }

// next_key of the outer tree: the column's key in *x; from the kept arrays
// while they describe the tree.
bool next_column(int64_t from, int64_t last, bool up, int32_t* x) {
  if (!flat_ok()) {
    CNODE* c = next_key(pad_tree, from, last, up);
    if (c) *x = c->key;
    return c != nullptr;
  }
  int32_t key;
  if (!search_key(from, last, up, &key)) return false;
  const int64_t i = flat_search(flat.xs.data(), 0, flat.xs.size(), key, up, &flat.last_col);
  if (i < 0 || !within(flat.xs[i], last, up)) return false;
  *x = flat.xs[i];
  return true;
}

// next_key of column x (false when the column is gone): the pad's key in
// *y and its record in *rec.
bool pad_after(int32_t x, int64_t from, int64_t last, bool up, int32_t* y, pad_rec** rec) {
  if (!flat_ok()) {
    CNODE* n = next_key(column(x), from, last, up);
    if (!n) return false;
    *y = n->key;
    *rec = static_cast<pad_rec*>(n->data);
    return true;
  }
  int32_t key;
  if (!search_key(from, last, up, &key)) return false;
  const int64_t c = flat_column(x);
  if (c < 0) return false;
  const int64_t i =
      flat_search(flat.ys.data(), flat.from[c], flat.from[c + 1], key, up, &flat.last_pad);
  if (i < 0 || !within(flat.ys[i], last, up)) return false;
  *y = flat.ys[i];
  *rec = flat.recs[i];
  return true;
}

// The pads of column x from y = from towards last (inclusive), upwards or
// downwards, that pass the layer filter and accept(record, y).
template <class Accept>
void walk_column(dir_sweep& s, int32_t x, int64_t from, int64_t last, bool up, Accept accept) {
  int64_t bound = from;
  // Over the kept arrays: one search for the first pad, then a step to the
  // next, until a callback changes the tree; the rest from the tree.
  if (flat_ok()) {
    int32_t key;
    if (!search_key(bound, last, up, &key)) return;
    const int64_t c = flat_column(x);
    if (c < 0) return;
    const uint64_t generation = flat.generation;
    const int64_t lo = flat.from[c], hi = flat.from[c + 1];
    for (int64_t i = flat_search(flat.ys.data(), lo, hi, key, up, &flat.last_pad);
         i >= lo && i < hi; i += up ? 1 : -1) {
      const int32_t y = flat.ys[i];
      if (!within(y, last, up)) return;
      pad_rec* rec = flat.recs[i];
      if (s.passes(rec) && accept(rec, y)) s.report(rec, x, y);
      if (s.stopped) return;
      bound = up ? int64_t{y} + 1 : int64_t{y} - 1;
      if (pad_tree_generation() != generation) break;
    }
    if (pad_tree_generation() == generation) return;
  }
  while (!s.stopped) {
    int32_t y;
    pad_rec* rec;
    if (!pad_after(x, bound, last, up, &y, &rec)) return;
    if (s.passes(rec) && accept(rec, y)) s.report(rec, x, y);
    bound = up ? int64_t{y} + 1 : int64_t{y} - 1;
  }
}

// Columns from `first` towards `last` (inclusive), each handed to visit(x).
template <class Visit>
void walk_columns(dir_sweep& s, int64_t first, int64_t last, bool up, Visit visit) {
  int64_t bound = first;
  // Over the kept arrays as in walk_column.
  if (flat_ok()) {
    int32_t key;
    if (!search_key(bound, last, up, &key)) return;
    const uint64_t generation = flat.generation;
    const auto n = static_cast<int64_t>(flat.xs.size());
    for (int64_t c = flat_search(flat.xs.data(), 0, flat.xs.size(), key, up, &flat.last_col);
         c >= 0 && c < n; c += up ? 1 : -1) {
      const int32_t x = flat.xs[c];
      if (!within(x, last, up)) return;
      flat.last_col = static_cast<size_t>(c);  // where visit looks the column up
      visit(x);
      if (s.stopped) return;
      bound = up ? int64_t{x} + 1 : int64_t{x} - 1;
      if (pad_tree_generation() != generation) break;
    }
    if (pad_tree_generation() == generation) return;
  }
  while (!s.stopped) {
    int32_t x;
    if (!next_column(bound, last, up, &x)) return;
    visit(x);
    bound = up ? int64_t{x} + 1 : int64_t{x} - 1;
  }
}

int64_t round_sqrt2(int64_t v) {
  const int64_t p = v * 14142;
  return p >= 0 ? (p + 5000) / 10000 : -((-p + 5000) / 10000);
}

// Class 2: the pads with |px - x| < reach and py from y towards last, by y
// and then by the rank of the column (nearer first, right before left).
// Each column's next pad after the last one reported waits in a heap, so a
// report costs one step in its own column. After a callback that changed
// the tree (its answer, or the tree's change count, says so) every column is
// looked up again from the root, after the last pad visited.
void sweep_vertical(dir_sweep& s, bool up, int32_t x, int32_t y, int64_t last, int64_t reach) {
  const int64_t x_lo = int64_t{x} - reach + 1, x_hi = int64_t{x} + reach - 1;
  if (x_lo > x_hi) return;
  auto rank = [x](int32_t cx) {
    return cx >= x ? 2 * (int64_t{cx} - x) : 2 * (int64_t{x} - cx) - 1;
  };
  struct next_pad {
    int32_t x, y;
    int64_t rank;
    pad_rec* rec;
  };
  // The heap's order: the pad that comes later in the sweep sinks.
  auto later = [up](const next_pad& a, const next_pad& b) {
    if (a.y != b.y) return up ? a.y > b.y : a.y < b.y;
    return a.rank > b.rank;
  };
  std::vector<next_pad> heap;
  int64_t last_y = y, last_rank = -1;
  // Every column's first pad strictly after (last_y, last_rank).
  auto fill = [&] {
    heap.clear();
    walk_columns(s, x_lo, x_hi, true, [&](int32_t cx) {
      const int64_t r = rank(cx);
      const int64_t from = r > last_rank ? last_y : (up ? last_y + 1 : last_y - 1);
      int32_t py;
      pad_rec* rec;
      if (pad_after(cx, from, last, up, &py, &rec)) heap.push_back({cx, py, r, rec});
    });
    std::make_heap(heap.begin(), heap.end(), later);
  };
  fill();
  while (!s.stopped && !heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), later);
    const next_pad p = heap.back();
    heap.pop_back();
    last_y = p.y, last_rank = p.rank;
    const uint64_t generation = pad_tree_generation();
    s.answer = 0;
    if (s.passes(p.rec) && s.report(p.rec, p.x, p.y)) return;
    if (s.answer != 0 || pad_tree_generation() != generation) {
      fill();
      continue;
    }
    int32_t py;
    pad_rec* rec;
    if (pad_after(p.x, up ? int64_t{p.y} + 1 : int64_t{p.y} - 1, last, up, &py, &rec)) {
      heap.push_back({p.x, py, p.rank, rec});
      std::push_heap(heap.begin(), heap.end(), later);
    }
  }
}

int sweep_dir(bool plus, int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t reach, int dir_class,
              uint32_t layer_mask, pad_dir_fn fn, void* context) {
  if (!fn || !pad_tree) return 1;
  flat_refresh();
  dir_sweep s{layer_mask, fn, context};
  const int64_t r = reach;
  const int64_t col_last = plus ? int64_t{x2} + r - 1 : int64_t{x2} - r + 1;
  switch (dir_class) {
    case 1:
      walk_columns(s, x, col_last, plus, [&](int32_t cx) {
        auto all = [](const pad_rec*, int32_t) { return true; };
        walk_column(s, cx, y2, int64_t{y2} + r - 1, true, all);
        walk_column(s, cx, int64_t{y2} - 1, int64_t{y2} - r + 1, false, all);
      });
      break;
    case 2:
      sweep_vertical(s, plus, x, y, plus ? int64_t{y2} + r - 1 : int64_t{y2} - r + 1, r);
      break;
    case 4:
    case 8: {
      const int64_t rd = round_sqrt2(r);
      // No pad is higher than the largest code in use, which bounds the walk.
      const int64_t h_max = std::max<int64_t>(0, (int64_t{pad_max_y} + 1) / 2);
      walk_columns(s, x, col_last, plus, [&](int32_t cx) {
        const int64_t yd = dir_class == 4 ? int64_t{y2} + cx - x2 : int64_t{y2} + x2 - cx;
        walk_column(s, cx, yd, yd + rd + h_max - 1, true, [&](const pad_rec* rec, int32_t py) {
          return py < yd + rd + pad_half_height(rec, layer_mask);
        });
        walk_column(s, cx, yd - 1, yd - rd - h_max + 1, false, [&](const pad_rec* rec, int32_t py) {
          return py > yd - rd - pad_half_height(rec, layer_mask);
        });
      });
      break;
    }
    default:
      break;
  }
  return s.stopped ? 0 : 1;
}

}  // namespace

int pad_sweep_plus(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t reach, int dir_class,
                   uint32_t layer_mask, pad_dir_fn fn, void* context) {
  return sweep_dir(true, x, y, x2, y2, reach, dir_class, layer_mask, fn, context);
}

int pad_sweep_minus(int32_t x, int32_t y, int32_t x2, int32_t y2, int32_t reach, int dir_class,
                    uint32_t layer_mask, pad_dir_fn fn, void* context) {
  return sweep_dir(false, x, y, x2, y2, reach, dir_class, layer_mask, fn, context);
}

void pad_sweep_keep(int on) {
  flat.keep = on != 0;
  flat.made = false;
  std::vector<int32_t>().swap(flat.xs);
  std::vector<uint32_t>().swap(flat.from);
  std::vector<int32_t>().swap(flat.ys);
  std::vector<pad_rec*>().swap(flat.recs);
}

void pad_sweep_follow(pad_rec* rec, int32_t x, int32_t y, int entered) {
  flat_follow(rec, x, y, entered != 0);
}

int32_t pad_half_height(const pad_rec* pad, uint32_t layer_mask) {
  if (!pad) return 0;
  int64_t half = 0;
  auto take = [&](int group) {
    half = std::max(half, (int64_t{pad_shape_get(group, pad->code).y} + 1) / 2);
  };
  if (layer_mask & 1u) take(PAD_GROUP_TOP);
  if (layer_mask & 2u) take(PAD_GROUP_BOTTOM);
  if (layer_mask & ~3u) take(PAD_GROUP_INNER);
  return static_cast<int32_t>(half);
}
