#include "engine/db/pad_sweep.h"

#include <algorithm>

#include "engine/db/cnode.h"
#include "engine/db/layers.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"

namespace {

bool has_drill(int code) { return drill_tab && drill_tab->radius[code] != 0; }

int32_t clamp_to(int64_t v, int32_t limit) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, -limit, limit));
}

// What one sweep works with; saved and restored by every call so that a
// callback may start another sweep.
struct sweep_state {
  int layer = 0;
  bool corridor = false;
  int64_t d_lo = 0, d_hi = 0, s_lo = 0, s_hi = 0;
  pad_sweep_fn fn = nullptr;
};
sweep_state cur;

bool wanted(const pad_rec* rec, int32_t x, int32_t y) {
  if (cur.corridor) {
    const int64_t d = static_cast<int64_t>(x) - y, s = static_cast<int64_t>(x) + y;
    if (d < cur.d_lo || d > cur.d_hi || s < cur.s_lo || s > cur.s_hi) return false;
  }
  if (cur.layer == 0) return true;
  const uint32_t bit = layer_bit(cur.layer);
  if (rec->cmp) return has_drill(rec->code) || (rec->mask & bit) != 0;
  return (via_type_to_mask(rec->via_type & PAD_VIA_TYPE_MASK) & bit) != 0;
}

// Reports one pad; frees its record when the callback detached it through
// the stack handle.
int dispatch(pad_rec* rec, int32_t x, int32_t y) {
  pad_handle h{PAD_TAG, x, y, 0, rec};
  const int answer = cur.fn(&h);
  if (h.flags & PAD_UNSTORED) blk_free(pad_pool, rec);
  return answer;
}

// Columns from a_hi down to a_lo, each from b_lo up to b_hi. Removed nodes
// stay readable while the walk's deferral is open.
void range_walk(int32_t a_lo, int32_t a_hi, int32_t b_lo, int32_t b_hi) {
  cnode_defer_on();
  int64_t a_bound = a_hi;
  bool stop = false;
  while (!stop && a_bound >= a_lo) {
    CNODE* outer = cnode_find_le(pad_tree, static_cast<int32_t>(a_bound));
    if (!outer || outer->key < a_lo) break;
    const int32_t a = outer->key;
    int64_t b_bound = b_lo;
    while (b_bound <= b_hi) {
      CNODE* inner = cnode_find_ge(static_cast<CNODE*>(outer->data), static_cast<int32_t>(b_bound));
      if (!inner || inner->key > b_hi) break;
      const int32_t b = inner->key;
      b_bound = static_cast<int64_t>(b) + 1;
      auto* rec = static_cast<pad_rec*>(inner->data);
      if (!wanted(rec, a, b)) continue;
      const int answer = dispatch(rec, a, b);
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
}

}  // namespace

int pad_on_layer(const pad_rec* pad, int layer, int through) {
  if (!pad) return 0;
  const uint32_t bit = layer_bit(layer);
  if (pad->cmp) {
    if (through && has_drill(pad->code)) return 1;
    if (layer == LAYER_TOP || layer == LAYER_BOTTOM) return (pad->mask & bit) != 0;
    return (pad->mask & ~3u) != 0;
  }
  if (layer == 0) return 0;
  if (through) return (via_type_to_mask(pad->via_type & PAD_VIA_TYPE_MASK) & bit) != 0;
  return (pad->mask & bit) != 0;
}

void pad_sweep(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int box, int32_t margin, int layer,
               pad_sweep_fn fn) {
  if (!fn || !pad_tree) return;
  const sweep_state saved = cur;
  cur = sweep_state{};
  cur.layer = layer;
  cur.fn = fn;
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
  if (xlo <= xhi && ylo <= yhi) range_walk(xlo, xhi, ylo, yhi);
  cur = saved;
}
