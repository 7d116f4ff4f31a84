// Dragging a via with its traces and widening a via so that another may join
// it; the re-laying of the traces attached to a moving pad or via.
//
// A drag plans first (the target, a join target, every attached trace on
// every layer re-layable) and stores nothing until the plan holds; the
// execution then runs inside one level of the edit record, so a step that
// fails late (a join the store refuses) leaves the design as before.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/flag_bits.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_rel.h"
#include "engine/edit/drag.h"
#include "engine/edit/drag_util.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/trace_edit.h"
#include "engine/edit/trim.h"
#include "engine/edit/via_edit.h"

namespace {

struct point {
  int32_t x, y;
};

// The layers a pad or via may carry copper on in this design.
uint32_t design_layers() {
  return num_layers >= 32 ? LAYER_MASK_ALL : ((1u << static_cast<uint32_t>(num_layers)) - 1u);
}

// The direction kind of a move, in the codes of the copper kinds.
int move_kind(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (x1 == x2) return TRC_VER;
  if (y1 == y2) return TRC_HOR;
  if (static_cast<int64_t>(x1) - x2 == static_cast<int64_t>(y1) - y2) return TRC_D45;
  if (static_cast<int64_t>(x1) + y1 == static_cast<int64_t>(x2) + y2) return TRC_D135;
  return TRC_VEC;
}

// Sets and restores the segment-drag / re-lay switch around a via drag.
class drag_switch {
 public:
  drag_switch() : old_(trc_drag_active()) { trc_drag_active_set(1); }
  ~drag_switch() { trc_drag_active_set(old_); }
  drag_switch(const drag_switch&) = delete;
  drag_switch& operator=(const drag_switch&) = delete;

 private:
  int old_;
};

// One trace attached to a pad on a layer: its touch point and what the new
// pieces take over from it.
struct relay_item {
  int layer;
  point c;
  int kind;
  uint32_t net;
  int code;
  int flags;
  int32_t a;       // straight kinds: the constant coordinate of its line
  int32_t lo, hi;  // straight kinds: its extent along the line (diagonals: the other key)
  int32_t bx1, by1, bx2, by2;  // the box of the whole trace object
};

std::vector<relay_item> relay_collect(const pad_handle* pad, int layer) {
  std::vector<relay_item> items;
  contact_rec* list = pad_contacts(pad, TRC_ALL, layer);
  for (const contact_rec* c = list; c; c = c->next) {
    if (!c->trc || !c->trc->rec) continue;
    relay_item it{};
    it.layer = layer;
    it.c = {c->x, c->y};
    it.kind = c->trc->kind & ~TRC_UNSTORED;
    it.net = c->trc->rec->net;
    it.code = c->trc->rec->code & 63;
    it.flags = c->trc->rec->flags;
    it.a = c->trc->a;
    int32_t x1 = c->x, y1 = c->y, x2 = c->x, y2 = c->y;
    trc_seg_ends(c->trc, &x1, &y1, &x2, &y2);
    it.bx1 = std::min(x1, x2), it.by1 = std::min(y1, y2);
    it.bx2 = std::max(x1, x2), it.by2 = std::max(y1, y2);
    if (it.kind & TRC_STRAIGHT) {
      int32_t k1 = x1, k2 = x2;
      if (it.kind == TRC_VER) k1 = y1, k2 = y2;
      if (it.kind == TRC_D45) k1 = x1 + y1, k2 = x2 + y2;
      if (it.kind == TRC_D135) k1 = x1 - y1, k2 = x2 - y2;
      it.lo = k1 < k2 ? k1 : k2;
      it.hi = k1 < k2 ? k2 : k1;
    }
    items.push_back(it);
  }
  contacts_free(list);
  return items;
}

using path = std::vector<point>;

// The shapes a trace end may take from C to T, in the order they are tried.
std::vector<path> relay_shapes(const relay_item& it, point t) {
  const point c = it.c;
  const int m = move_kind(c.x, c.y, t.x, t.y);
  std::vector<path> shapes;
  const point hv{t.x, c.y};  // horizontal first
  const point vh{c.x, t.y};  // vertical first
  switch (it.kind) {
    case TRC_HOR:
      shapes.push_back({c, hv, t});
      if (m == TRC_D45 || m == TRC_D135) shapes.push_back({c, t});
      if (m != TRC_HOR) shapes.push_back({c, vh, t});
      break;
    case TRC_VER:
      shapes.push_back({c, vh, t});
      if (m == TRC_D45 || m == TRC_D135) shapes.push_back({c, t});
      if (m != TRC_VER) shapes.push_back({c, hv, t});
      break;
    case TRC_D45:
    case TRC_D135: {
      if (m == it.kind) shapes.push_back({c, t});
      const bool d45 = it.kind == TRC_D45;
      const int64_t range = d45 ? static_cast<int64_t>(t.x) + t.y : static_cast<int64_t>(t.x) - t.y;
      const int64_t konst = d45 ? static_cast<int64_t>(t.x) - t.y : static_cast<int64_t>(t.x) + t.y;
      if (range >= it.lo) {
        if (konst >= it.a) {
          // Along the line to the point at T's y, then horizontally.
          const int32_t x = static_cast<int32_t>(d45 ? it.a + static_cast<int64_t>(t.y)
                                                     : it.a - static_cast<int64_t>(t.y));
          shapes.push_back({c, {x, t.y}, t});
        } else {
          // Along the line to the point at T's x, then vertically.
          const int32_t y = static_cast<int32_t>(d45 ? static_cast<int64_t>(t.x) - it.a
                                                     : it.a - static_cast<int64_t>(t.x));
          shapes.push_back({c, {t.x, y}, t});
        }
      }
      shapes.push_back({c, hv, t});
      shapes.push_back({c, vh, t});
      break;
    }
    default:
      shapes.push_back({c, t});
      break;
  }
  return shapes;
}

bool path_clear(const path& p, const relay_item& it) {
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    if (p[i].x == p[i + 1].x && p[i].y == p[i + 1].y) continue;
    if (!drc_check_seg(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, it.layer, it.net, it.code)) {
      return false;
    }
  }
  return true;
}

bool path_store(const path& p, const relay_item& it) {
  for (size_t i = 0; i + 1 < p.size(); ++i) {
    if (p[i].x == p[i + 1].x && p[i].y == p[i + 1].y) continue;
    if (!trc_join_add(p[i].x, p[i].y, p[i + 1].x, p[i + 1].y, it.layer, it.net, it.code,
                      it.flags & TRC_FILE_FLAGS, 1, 0)) {
      return false;
    }
  }
  return true;
}

// The trace of the item found at a point now (a new handle or null).
trc_handle* item_trace_at(const relay_item& it, point p, int kinds) {
  return trc_find_near_net(p.x, p.y, 1, it.layer, it.net, it.code, kinds);
}

void trim_at(const relay_item& it, point p) {
  trc_handle* h = item_trace_at(it, p, TRC_STRAIGHT | TRC_VEC | TRC_ARC);
  if (h) trc_trim_free_ends(h, 1);
  trc_handle_free(h);
}

// The segment drag tried for one attached trace: in the trial on a nested
// level that is always rolled back.
bool relay_by_drag(const relay_item& it, point t, bool execute) {
  if (!(it.kind & TRC_STRAIGHT)) return false;
  if (execute) return trc_drag(it.c.x, it.c.y, t.x, t.y, it.layer) == 1;
  trc_handle* h = item_trace_at(it, it.c, it.kind);
  if (!h) return false;
  edit_scope trial;
  const int moved = trc_drag_seg(h, it.c.x, it.c.y, t.x, t.y);
  trc_handle_free(h);
  trial.rollback();
  return moved == 1;
}

// Re-lays one attached trace end from its touch point to t: 1 done (or, in
// the trial, possible), 0 not.
bool relay_one(const relay_item& it, point t, bool execute) {
  if (it.kind == TRC_POLY) return it.c.x == t.x && it.c.y == t.y;
  // A piece the running segment drag rebuilt is left as it is.
  trc_handle* now = item_trace_at(it, it.c, TRC_ALL);
  const int flags_now = now && now->rec ? now->rec->flags : it.flags;
  trc_handle_free(now);
  if (flags_now & TRC_DRAG_DONE) {
    if (execute && !(flags_now & TRC_RELAY_MOVED)) trim_at(it, it.c);
    return true;
  }
  if (it.c.x == t.x && it.c.y == t.y) return true;
  if (relay_by_drag(it, t, execute)) return true;
  for (const path& p : relay_shapes(it, t)) {
    if (!path_clear(p, it)) continue;
    if (!execute) return true;
    if (!path_store(p, it)) return false;
    trim_at(it, it.c);
    trim_at(it, t);
    return true;
  }
  return false;
}

bool relay_items(const std::vector<relay_item>& items, point t, bool execute) {
  for (const relay_item& it : items) {
    if (!relay_one(it, t, execute)) return false;
  }
  return true;
}

int via_shift_code(const pad_handle* v) { return v->pad->flags & PAD_SHIFT_MASK; }

// The via's offset from its grid point (0, 0 when it is not shifted).
point shift_of(const pad_handle* v) {
  int32_t dx = 0, dy = 0;
  if (via_shift_code(v)) via_shift_offset(via_shift_code(v), &dx, &dy, v->pad->code);
  return {dx, dy};
}

// The target of a move of the via to (x, y). A shifted via keeps its shift
// on grids finer than 60 units; on coarser ones it loses it (`unshift`).
point drag_target(const pad_handle* v, int32_t x, int32_t y, bool* unshift) {
  *unshift = false;
  if (!via_shift_code(v)) return {x, y};
  if (grid_size < 60) {
    const point s = shift_of(v);
    return {x + s.x, y + s.y};
  }
  *unshift = true;
  return {x, y};
}

bool is_free_via(const pad_handle* p) { return p && p->pad && !p->pad->cmp; }

// The union of the masks as a via type and its pad code, for widening `p`.
bool widened(const pad_handle* p, uint32_t mask, int* type, int* code, uint32_t* type_mask) {
  const int t = via_mask_to_type((p->pad->mask | mask) & design_layers());
  if (t < 0) return false;
  *type = t;
  *type_mask = via_type_to_mask(t) & design_layers();
  *code = (p->pad->via_type & PAD_CODE_LOCKED) ? p->pad->code : via_default_shape(t);
  return true;
}

// The test at T with the via out of the pad tree: 1 clear (no join target),
// 2 with a join target (*join a new handle, *t moved onto it), 0 refused.
int plan_target(pad_handle* v, point* t, pad_handle** join) {
  *join = nullptr;
  pad_handle w;
  pad_handle_copy(&w, v);
  if (!pad_remove(&w)) return 0;
  int result = 0;
  // A pad or via at T itself is a join target even when the check, which
  // lets a via of the net sit on it, passes: two records cannot share T.
  // So is a via of the net that the via at T would overlap: the store keeps
  // one record for one piece of copper.
  pad_handle* over =
      via_overlap_find(t->x, t->y, v->pad->net, v->pad->code, v->pad->rot, v->pad->mask);
  if (!over && !pad_exists_at(t->x, t->y) &&
      drc_check_via(t->x, t->y, v->pad->net, v->pad->code, v->pad->rot, v->pad->mask,
                    v->pad->via_type, 0)) {
    result = 1;
  } else {
    pad_handle* p = over ? over : pad_find_near(t->x, t->y, search_margin, 0);
    if (p && via_can_widen(p, &w)) {
      point to{p->x, p->y};
      if (is_free_via(p) && (p->pad->flags & PAD_SHIFT_MASK)) {
        const point s = shift_of(p);
        to = {p->x - s.x, p->y - s.y};
      }
      *t = to;
      *join = p;
      result = 2;
    } else {
      pad_handle_free(p);
    }
  }
  pad_reinsert(&w);
  return result;
}

// Takes a stored via out of the store.
void via_take_out(const pad_handle* v) {
  // The handle owns the record once it is out of the tree and frees it.
  pad_handle* owned = pad_handle_copy(pad_handle_new(), v);
  pad_remove(owned);
  pad_handle_free(owned);
}

// Nesting of via drags: the outermost one borrows the re-lay mark.
int via_drag_depth = 0;

}  // namespace

int via_default_shape(int type) {
  if (type < 0 || type >= VIA_TYPES ||
      via_spans[static_cast<size_t>(type)].from == LAYER_SPAN_END || num_layers <= 0) {
    return PAD_CODE_VIA;
  }
  const layer_span s = via_spans[static_cast<size_t>(type)];
  const int span = s.to >= s.from ? s.to - s.from + 1 : num_layers;
  int code = 256 - (span * 32 / num_layers) / 2;
  if (code < 240) code = 240;
  if (code > 255) code = 255;
  // A design whose technology gives that code no copper in any layer group
  // would get a via without a pad, joining nothing: the first via code
  // stands in for it.
  if (code != PAD_CODE_VIA && tech_tables_exist()) {
    bool copper = false;
    for (int g = 0; g < PAD_GROUPS && !copper; ++g) {
      const pad_shape& sh = pad_shape_tab[g][code];
      copper = sh.x1 > 0 || sh.x2 > 0 || sh.y > 0 || sh.corner > 0;
    }
    if (!copper) code = PAD_CODE_VIA;
  }
  return code;
}

namespace {

struct overlap_find {
  pad_handle via;
  uint32_t net;
  pad_handle* found;
};

int overlap_visit(pad_handle* h, void* context) {
  auto* f = static_cast<overlap_find*>(context);
  const pad_rec* p = h->pad;
  if (!p || p->cmp || p->net != f->net || (h->x == f->via.x && h->y == f->via.y)) return 0;
  const uint32_t common = p->mask & f->via.pad->mask;
  for (int layer = 1; layer <= num_layers; ++layer) {
    if (!(common & layer_bit(layer))) continue;
    // Each is its box grown by its corner radius: they overlap when the
    // boxes lie closer than the two radii.
    int32_t a[4], b[4], ca = 0, cb = 0;
    pad_rect(h, layer, &a[0], &a[1], &a[2], &a[3], &ca, nullptr);
    pad_rect(&f->via, layer, &b[0], &b[1], &b[2], &b[3], &cb, nullptr);
    const int64_t dx = std::max<int64_t>(0, int64_t{std::max(a[0], b[0])} - std::min(a[2], b[2]));
    const int64_t dy = std::max<int64_t>(0, int64_t{std::max(a[1], b[1])} - std::min(a[3], b[3]));
    const int64_t r = int64_t{std::max(ca, 0)} + std::max(cb, 0);
    if (dx * dx + dy * dy < r * r) {
      f->found = pad_handle_copy(pad_handle_new(), h);
      return 1;
    }
  }
  return 0;
}

}  // namespace

pad_handle* via_overlap_find(int32_t x, int32_t y, uint32_t net, int code, int16_t rot,
                             uint32_t mask) {
  if (net == NO_NET || net == ANY_NET) return nullptr;
  pad_rec rec{};
  rec.net = net;
  rec.mask = mask;
  rec.rot = rot;
  rec.code = static_cast<uint8_t>(code);
  rec.pin = PAD_PIN_NONE;
  overlap_find f{pad_handle{PAD_TAG, x, y, 0, &rec}, net, nullptr};
  pad_sweep(x, y, x, y, 0, search_margin, 0, overlap_visit, &f);
  return f.found;
}

int via_can_widen(pad_handle* existing, pad_handle* wanted) {
  if (!existing || !wanted || !existing->pad || !wanted->pad) return 0;
  if (existing->pad->net != wanted->pad->net) return 0;
  const uint32_t want = wanted->pad->mask & design_layers();
  if ((existing->pad->mask & want) == want) return 1;
  if (!is_free_via(existing)) return 0;
  int type = 0, code = 0;
  uint32_t mask = 0;
  if (!widened(existing, want, &type, &code, &mask)) return 0;
  pad_handle w;
  pad_handle_copy(&w, existing);
  const int out = pad_remove(&w);
  const int clear =
      drc_check_via(existing->x, existing->y, existing->pad->net, code, existing->pad->rot, mask,
                    (existing->pad->via_type & ~PAD_VIA_TYPE_MASK) | type, 0);
  if (out) pad_reinsert(&w);
  return clear ? 1 : 0;
}

int pad_relay_test(const pad_handle* pad, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   int layer) {
  (void)x0;
  (void)y0;
  if (!pad || !pad->pad) return 0;
  drag_switch on;
  return relay_items(relay_collect(pad, layer), {x1, y1}, false) ? 1 : 0;
}

int pad_relay(const pad_handle* pad, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer) {
  (void)x0;
  (void)y0;
  if (!pad || !pad->pad) return 0;
  drag_switch on;
  edit_scope record;
  const std::vector<relay_item> items = relay_collect(pad, layer);
  if (!relay_items(items, {x1, y1}, true)) return 0;
  record.commit();
  return 1;
}

int via_relay_test(const pad_handle* via, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (!via || !via->pad) return 0;
  for (int layer = 1; layer <= num_layers; ++layer) {
    if (!(via->pad->mask & layer_bit(layer))) continue;
    if (!pad_relay_test(via, x0, y0, x1, y1, layer)) return 0;
  }
  return 1;
}

int via_relay_move(pad_handle* via, pad_handle* join, int32_t x, int32_t y, int32_t x0, int32_t y0,
                   int32_t x1, int32_t y1) {
  if (!via || !via->pad) return 0;
  drag_switch on;
  edit_scope record;
  // The attached traces as they are now, before the via leaves them.
  std::vector<relay_item> items;
  for (int layer = 1; layer <= num_layers; ++layer) {
    if (!(via->pad->mask & layer_bit(layer))) continue;
    std::vector<relay_item> more = relay_collect(via, layer);
    items.insert(items.end(), more.begin(), more.end());
  }
  pad_handle carrier;
  if (join) {
    if (is_free_via(join) &&
        (join->pad->mask & via->pad->mask) != (via->pad->mask & design_layers())) {
      int type = 0, code = 0;
      uint32_t mask = 0;
      if (!widened(join, via->pad->mask, &type, &code, &mask)) return 0;
      const int vt = (join->pad->via_type & ~PAD_VIA_TYPE_MASK) | type;
      pad_set_fields(join, join->x, join->y, join->pad->code, join->pad->rot, mask);
      join->pad->via_type = static_cast<uint8_t>(vt);
      pad_set_shape(join, code);
    }
    via_take_out(via);
    pad_handle_copy(&carrier, join);
  } else {
    if (!pad_move(via, x, y)) return 0;
    pad_handle_copy(&carrier, via);
  }
  pad_flags_set(&carrier, carrier.pad->flags | PAD_VIA_RELAY);
  const bool relaid = relay_items(items, {x1, y1}, true);
  pad_flags_set(&carrier, carrier.pad->flags & ~PAD_VIA_RELAY);
  if (!relaid) return 0;
  if (is_free_via(&carrier) && pad_conn_count(&carrier) < 2) via_take_out(&carrier);
  design_changed(OBJ_TRC | OBJ_PAD);
  record.commit();
  return 1;
}

int via_drag_test(pad_handle* via, int32_t x, int32_t y) {
  if (!via || !via->pad) return 0;
  if (via->pad->flags & PAD_VIA_RELAY) return 1;
  drag_switch on;
  bool unshift = false;
  point t = drag_target(via, x, y, &unshift);
  if (t.x == via->x && t.y == via->y) return 1;  // already there: it follows as it is
  pad_handle* join = nullptr;
  const int plan = plan_target(via, &t, &join);
  pad_handle_free(join);
  if (!plan) return 0;
  return via_relay_test(via, via->x, via->y, t.x, t.y);
}

int via_drag(pad_handle* via, int32_t x, int32_t y) {
  if (!via || !via->pad || via->pad->cmp) return 0;
  drag_switch on;
  const bool outermost = via_drag_depth == 0;
  ++via_drag_depth;
  struct depth_guard {
    ~depth_guard() { --via_drag_depth; }
  } depth;
  std::unique_ptr<flag_borrow_scope> borrow;
  if (outermost) {
    borrow = std::make_unique<flag_borrow_scope>(FLAG_PAD, PAD_VIA_RELAY, false);
    if (!borrow->ok()) return 0;
  }
  bool unshift = false;
  point t = drag_target(via, x, y, &unshift);
  if (t.x == via->x && t.y == via->y) return 0;
  // The plan stores nothing; only the execution opens the record.
  pad_handle* join = nullptr;
  const int plan = plan_target(via, &t, &join);
  int result = 0;
  if (plan && via_relay_test(via, via->x, via->y, t.x, t.y)) {
    edit_scope record;
    if (unshift) pad_flags_set(via, via->pad->flags & ~PAD_SHIFT_MASK);
    result = via_relay_move(via, join, t.x, t.y, via->x, via->y, t.x, t.y);
    if (result) record.commit();
  }
  pad_handle_free(join);
  return result;
}
