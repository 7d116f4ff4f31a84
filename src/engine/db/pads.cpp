/*
 * Stores the design's pads and vias in a 2D tree keyed by position, and hands out small handles
 * that pair a record with its coordinates. Entering and taking out run through shared steps that
 * keep the per-code use counts, the generation number, the sweep arrays, the watchers and the undo
 * journal in step with the tree. In-place changes tell the watchers and the journal before they
 * write, so both can still see the old values. A handle flagged PAD_UNSTORED owns its record,
 * while otherwise the tree does. The pools must exist before records or handles are made, and
 * services is a table of callbacks into other modules, mostly tested for null before use.
 */
#include "engine/db/pads.h"

#include <cassert>
#include <cstring>

#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/journal.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/strlist.h"
#include "engine/db/tech.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/fatal.h"

blk_pool* pad_pool = nullptr;
blk_pool* pad_handle_pool = nullptr;
CNODE* pad_tree = nullptr;
int32_t pad_code_use[256] = {};
pad_handle pad_last = {};

namespace {

pad_services services;
// Only ever rises, even on a reset, so a value remembered from before a change of the tree does
// not match afterwards. Changes in place to a record do not raise it.
uint64_t generation = 0;

// The first-use hook runs while the count is still 0, the last-use hook in use_release after it is
// back at 0. Counts 0, 1, 2, 1, 0 therefore give one call of each.
void use_take(int code) {
  if (pad_code_use[code] == 0) pad_size_first_use(code);
  ++pad_code_use[code];
}

void use_release(int code) {
  // The counts are zeroed when the store is cleared, so a release with nothing counted must not go
  // below 0.
  if (pad_code_use[code] <= 0) return;
  if (--pad_code_use[code] == 0) pad_size_last_use(code);
}

constexpr int WATCHERS_MAX = 4;
pad_watch_fn watchers[WATCHERS_MAX] = {};
int watch_count = 0;

// The change value is 0 for a record leaving the tree, 1 for one entered and 2 for a change in
// place.
void watch_tell(const pad_handle* h, int change) {
  for (int i = 0; i < watch_count; ++i) watchers[i](h, change);
}

// A change in place, told only of a stored record (a record being built
// is no change of the design).
void watch_change(const pad_handle* h) {
  if (watch_count > 0 && h && h->pad && find2d_data(pad_tree, h->x, h->y) == h->pad)
    watch_tell(h, 2);
}

// For the paths that have only a record and a position: the watchers get a temporary handle that
// is gone when the call returns, so they may not keep the pointer.
void watch_at(pad_rec* rec, int32_t x, int32_t y, int change) {
  if (watch_count == 0) return;
  const pad_handle h{PAD_TAG, x, y, 0, rec};
  watch_tell(&h, change);
}

// Counts one pad entered into or taken out of the tree, and tells the
// sweeps' kept arrays of it.
void count_change(pad_rec* rec, int32_t x, int32_t y, int entered) {
  ++generation;
  pad_sweep_follow(rec, x, y, entered);
}

// The watchers are told first, while the record can still be found at its position; the code's use
// is released last.
void tree_take_out(pad_rec* rec, int32_t x, int32_t y) {
  watch_at(rec, x, y, 0);
  pad_tree = delete2d(pad_tree, x, y);
  count_change(rec, x, y, 0);
  use_release(rec->code);
}

// Enters the record at (x, y); 1 stored, 0 taken. The edit record's undo
// takes it out again and frees it, unless it was taken out of the tree
// earlier in the same record (the undo of that removal puts it back).
int tree_enter(pad_rec* rec, int32_t x, int32_t y) {
  pad_tree = enter2d(pad_tree, rec, x, y);
  if (!enter2d_ok()) return 0;
  count_change(rec, x, y, 1);
  use_take(rec->code);
  watch_at(rec, x, y, 1);
  if (journal_on()) {
    // Has to be read at entry and captured, since the undo step needs to know whether the record
    // had been in the tree earlier in this edit record. A new pad gives false and is freed on
    // undo; a moved one gives true and is kept for the removal's own undo step.
    const bool known = journal_removed(rec);
    journal_undo(OBJ_PAD, [rec, x, y, known] {
      tree_take_out(rec, x, y);
      if (!known) blk_free(pad_pool, rec);
    });
  }
  return 1;
}

// Whether the edit record keeps the handle's record: stored, or taken out
// of the tree during the record (a detached record of another origin may be
// freed at any time, so no undo step may point at it).
bool journal_tracks(const pad_handle* h) {
  return journal_on() && h->pad &&
         (journal_removed(h->pad) || find2d_data(pad_tree, h->x, h->y) == h->pad);
}

// Must run before the record is written, because it is the old contents that an undo needs.
void journal_record(const pad_handle* h) {
  if (journal_tracks(h)) journal_bytes(OBJ_PAD, h->pad, sizeof *h->pad);
}

pad_handle* handle_for(pad_rec* rec, int32_t x, int32_t y) {
  pad_handle* h = pad_handle_new();
  h->x = x;
  h->y = y;
  h->pad = rec;
  return h;
}

// The stack-position range of a via's type; the whole stack for a type that
// is not an entry of the table.
layer_span via_span_of(const pad_rec* rec) {
  // The low bits select the entry. The scan below starts at 0 so that a type beyond the table
  // stops at the end marker: with the marker at entry 2, type 5 ends at i = 2 and is never used as
  // an index.
  const int type = rec->via_type & PAD_VIA_TYPE_MASK;
  const int last = layer_count() - 1;
  for (int i = 0; i <= type; ++i)
    if (via_spans[i].from == LAYER_SPAN_END) return {0, static_cast<uint8_t>(last)};
  layer_span s = via_spans[type];
  // A span that is reversed or reaches below the present stack also counts as the whole stack, for
  // example 0 to 5 on a board of four layers.
  if (s.from > s.to || s.to > last) return {0, static_cast<uint8_t>(last)};
  return s;
}

// On four layers, position 0 gives the top code, 3 the bottom code, and 1 and 2 stay as they are.
// The top is tested first, so the only position of a one-layer stack is top.
int position_code(int position) {
  if (position == 0) return LAYER_CODE_TOP;
  if (position == layer_count() - 1) return LAYER_CODE_BOTTOM;
  return position;
}

}  // namespace

pad_services pad_services_set(const pad_services& s) {
  pad_services old = services;
  services = s;
  return old;
}

// ---- Store ---------------------------------------------------------------------------

void pad_pools_init() {
  if (!pad_pool) pad_pool = blk_create(sizeof(pad_rec), PAD_RECS_PER_BLOCK);
  if (!pad_handle_pool) pad_handle_pool = blk_create(sizeof(pad_handle), PAD_HANDLES_PER_BLOCK);
}

void pad_pools_exit() {
  // The tree's nodes go back to the node pool; the records go with their pool.
  if (pad_tree && pad_pool) free2d(pad_tree, pad_pool);
  pad_tree = nullptr;
  std::memset(pad_code_use, 0, sizeof pad_code_use);
  blk_destroy(pad_pool);
  blk_destroy(pad_handle_pool);
  pad_pool = nullptr;
  pad_handle_pool = nullptr;
  ++generation;
}

// Frees the nodes and records but keeps both pools, so pads can be added again at once;
// pad_pools_exit drops the pools as well.
void pad_store_clear() {
  if (pad_tree && pad_pool) free2d(pad_tree, pad_pool);
  pad_tree = nullptr;
  std::memset(pad_code_use, 0, sizeof pad_code_use);
  ++generation;
}

// With a component the record is a pin, and shift and via_type are ignored; without one it is a
// via, and pin is ignored. The result points to the shared pad_last, which the next successful
// call overwrites and which must not be freed. Null means the tree did not take the record, which
// has then been freed.
pad_handle* pad_new(int32_t x, int32_t y, cmp_rec* cmp, uint32_t net, int code, int16_t rot,
                    int shift, int via_type, uint32_t mask, int pin) {
  auto* rec = static_cast<pad_rec*>(blkget(pad_pool));
  std::memset(rec, 0, sizeof *rec);
  rec->cmp = cmp;
  rec->net = net;
  rec->code = static_cast<uint8_t>(code);
  rec->rot = rot;
  if (cmp) {
    rec->pin = static_cast<uint16_t>(pin);
    rec->mask = mask;
  } else {
    rec->pin = PAD_PIN_NONE;
    rec->flags = static_cast<uint8_t>(shift & PAD_SHIFT_MASK);
    rec->via_type = static_cast<uint8_t>(via_type);
    // The layers of a via are those its type spans, narrowed by the caller's mask.
    rec->mask = via_type_to_mask(via_type) & mask;
  }
  if (!tree_enter(rec, x, y)) {
    blk_free(pad_pool, rec);
    return nullptr;
  }
  pad_last = pad_handle{PAD_TAG, x, y, 0, rec};
  return &pad_last;
}

int pad_remove(pad_handle* h) {
  if (!h || !h->pad) return 0;
  // The handle may be stale: nothing is removed unless this very record is stored at the handle's
  // position.
  if (find2d_data(pad_tree, h->x, h->y) != h->pad) return 0;
  watch_tell(h, 0);
  pad_tree = delete2d(pad_tree, h->x, h->y);
  count_change(h->pad, h->x, h->y, 0);
  // From here the handle owns the record, so freeing the handle frees the record too unless
  // pad_reinsert stores it first.
  h->flags |= PAD_UNSTORED;
  use_release(h->pad->code);
  if (journal_on()) {
    pad_rec* rec = h->pad;
    const int32_t x = h->x, y = h->y;
    // Noted as removed so that a later entry in the same edit record, as in pad_move, does not
    // free the record when it is undone.
    journal_note_removed(rec);
    journal_undo(OBJ_PAD, [rec, x, y] {
      pad_tree = enter2d(pad_tree, rec, x, y);
      count_change(rec, x, y, 1);
      use_take(rec->code);
      watch_at(rec, x, y, 1);
    });
  }
  return 1;
}

int pad_reinsert(pad_handle* h) {
  if (!h || !h->pad) return 0;
  if (!tree_enter(h->pad, h->x, h->y)) return 0;
  // The tree owns the record again, so freeing the handle now leaves it alone.
  h->flags &= static_cast<uint8_t>(~PAD_UNSTORED);
  return 1;
}

// Takes the pad out and enters it at the new position, so the watchers see a removal and an entry.
// When the new position is refused, the pad goes back to its old one and the result is 0.
int pad_move(pad_handle* h, int32_t x, int32_t y) {
  if (!pad_remove(h)) return 0;
  const int32_t ox = h->x, oy = h->y;
  h->x = x;
  h->y = y;
  if (pad_reinsert(h)) return 1;
  h->x = ox;
  h->y = oy;
  pad_reinsert(h);
  return 0;
}

// The copy has a record of its own, outside the tree and not counted as a use of its code. The
// caller stores it with pad_reinsert or drops it with pad_handle_free.
pad_handle* pad_dup(const pad_handle* h, cmp_rec* cmp) {
  if (!h || !h->pad) return nullptr;
  pad_handle* d = pad_handle_new();
  pad_handle_copy(d, h);
  auto* rec = static_cast<pad_rec*>(blkget(pad_pool));
  *rec = *h->pad;
  rec->cmp = cmp;
  d->pad = rec;
  d->flags |= PAD_UNSTORED;
  return d;
}

void pad_set_fields(pad_handle* h, int32_t x, int32_t y, int code, int16_t rot, uint32_t mask) {
  watch_change(h);
  journal_record(h);
  h->x = x;
  h->y = y;
  h->pad->code = static_cast<uint8_t>(code);
  h->pad->rot = rot;
  h->pad->mask = mask;
}

// Leaves a record with a locked code untouched, and does nothing when the code is already the
// wanted one.
void pad_set_shape(pad_handle* h, int code) {
  pad_rec* rec = h->pad;
  if (rec->via_type & PAD_CODE_LOCKED) return;
  if (rec->code == code) return;
  watch_change(h);
  // Only stored records are counted in pad_code_use. The undo step captures this answer, so it
  // moves the counts back exactly when this call moved them.
  const bool stored = !(h->flags & PAD_UNSTORED) && find2d_data(pad_tree, h->x, h->y) == rec;
  if (journal_tracks(h)) {
    const uint8_t old = rec->code;
    journal_undo(OBJ_PAD, [rec, old, stored] {
      if (stored) use_release(rec->code);
      rec->code = old;
      if (stored) use_take(rec->code);
    });
  }
  // The old code is released before the field changes, because the count to lower is found through
  // the record.
  if (stored) use_release(rec->code);
  rec->code = static_cast<uint8_t>(code);
  if (stored) use_take(rec->code);
}

void pad_set_net(pad_handle* h, uint32_t net, uint32_t mask) {
  const uint32_t old = h->pad->net;
  if (old != net) {
    // A pin leaves its old net's extent and joins the new one's, also when it
    // had no net before.
    if (old != NO_NET && services.net_extent_remove) services.net_extent_remove(old, h->x, h->y);
    if (net != NO_NET && services.net_extent_add) services.net_extent_add(net, h->x, h->y);
  }
  pad_net_mask_set(h, net, mask);
}

void pad_net_mask_set(pad_handle* h, uint32_t net, uint32_t mask) {
  pad_rec* rec = h->pad;
  watch_change(h);
  journal_record(h);
  rec->net = net;
  // Only a drilled component pin gets a new mask, made of its own pin mask and the given one; vias
  // and pins without a hole keep theirs.
  if (rec->cmp && drill_has_hole(rec->code)) {
    const uint32_t pin_mask =
        services.pin_mask ? services.pin_mask(rec->cmp, rec->pin) : LAYER_MASK_ALL;
    rec->mask = pin_mask & mask;
  }
}

void pad_flags_set(pad_handle* h, uint8_t flags) {
  if (!h || !h->pad) return;
  if (journal_tracks(h) && h->pad->flags != flags)
    journal_bytes(OBJ_PAD, &h->pad->flags, sizeof h->pad->flags);
  h->pad->flags = flags;
}

// The result is a new handle for the caller to free; its record stays in the tree.
pad_handle* pad_at(int32_t x, int32_t y) {
  auto* rec = static_cast<pad_rec*>(find2d_data(pad_tree, x, y));
  return rec ? handle_for(rec, x, y) : nullptr;
}

int pad_exists_at(int32_t x, int32_t y) { return find2d_data(pad_tree, x, y) ? 1 : 0; }

// Looks up the pin's position through the services and returns whatever pad is stored there, as a
// new handle.
pad_handle* cmp_pin_pad(const cmp_rec* cmp, int pin) {
  if (!cmp || !services.pin_position || pin < 0) return nullptr;
  int32_t x = 0, y = 0;
  if (!services.pin_position(cmp, pin, &x, &y)) return nullptr;
  return pad_at(x, y);
}

// The record's pin number is an index into the component's name list. Null for vias and for an
// index past the list's end.
const char* pad_pin_name(const pad_handle* h) {
  if (!h || !h->pad || !h->pad->cmp || !services.pin_names) return nullptr;
  int count = 0;
  const char* list = services.pin_names(h->pad->cmp, &count);
  if (!list || h->pad->pin >= count) return nullptr;
  return strlist_nth(list, h->pad->pin);
}

int via_top_layer_code(const pad_handle* h) { return position_code(via_span_of(h->pad).from); }

int via_bottom_layer_code(const pad_handle* h) { return position_code(via_span_of(h->pad).to); }

// Adds a rotation to a pin's angle, leaves the angle in 0 to below ANGLE_FULL and returns the
// whole turns. A negative rotation means mirrored: the mask changes sides and the angles 0 and
// half a turn are exchanged. With angle 0 and a rotation of minus a quarter turn, the rotation
// becomes three quarters and the angle a half; the sum of five quarters leaves a quarter and
// returns 1.
int pin_rotate_add(int32_t* angle, uint32_t* mask, int32_t rotation) {
  int64_t rot = rotation;
  if (rot < 0) {
    rot += ANGLE_FULL;
    *mask = mask_swap_sides(*mask);
    if (*angle == 0)
      *angle = ANGLE_FULL / 2;
    else if (*angle == ANGLE_FULL / 2)
      *angle = 0;
  }
  const int64_t sum = rot + *angle;
  int64_t turns = sum / ANGLE_FULL;
  int64_t rest = sum % ANGLE_FULL;
  // Division rounds towards zero, so a negative sum needs one more step: minus a quarter turn
  // leaves three quarters and -1 turns.
  if (rest < 0) {
    rest += ANGLE_FULL;
    --turns;
  }
  *angle = static_cast<int32_t>(rest);
  return static_cast<int>(turns);
}

// Exchanges bits 0 and 1 and keeps the rest: 5 (binary 101) becomes 6 (110).
uint32_t mask_swap_sides(uint32_t mask) {
  return (mask & ~3u) | ((mask & 1u) << 1) | ((mask & 2u) >> 1);
}

// Compares records, not handles, so two separate handles to one pad are the same. A null handle
// equals nothing.
int obj_same(const pad_handle* a, const pad_handle* b) {
  return (a && b && a->pad == b->pad) ? 1 : 0;
}

// ---- Handles -------------------------------------------------------------------------

pad_handle* pad_handle_new() {
  auto* h = static_cast<pad_handle*>(blkget(pad_handle_pool));
  *h = pad_handle{PAD_TAG, 0, 0, 0, nullptr};
  return h;
}

void pad_handle_free(pad_handle* h) {
  if (!h) return;
  if ((h->flags & PAD_UNSTORED) && h->pad) {
    // A record taken out during an edit record is kept until it ends.
    pad_rec* rec = h->pad;
    if (!journal_defer_free(rec, [rec] { blk_free(pad_pool, rec); })) blk_free(pad_pool, rec);
  }
  // Marks the memory as dead before it returns to the pool, so a stale pointer no longer shows
  // PAD_TAG.
  h->tag = DEAD_TAG;
  blk_free(pad_handle_pool, h);
}

// Copies the record pointer, not the record; pad_dup therefore replaces it afterwards.
pad_handle* pad_handle_copy(pad_handle* destination, const pad_handle* source) {
  *destination = *source;
  return destination;
}

// ---- Walks ---------------------------------------------------------------------------

namespace {

// One pad walk: the caller's callback and its context.
struct pad_walk_call {
  pad_walk_fn fn;
  void* context;
};

int walk_visit(int32_t a, CNODE* node, void* context) {
  const auto* w = static_cast<const pad_walk_call*>(context);
  // The handle lives only for this visit, so a callback that wants to keep the pad needs its own
  // copy.
  pad_handle h{PAD_TAG, a, node->key, 0, static_cast<pad_rec*>(node->data)};
  // Entering or removing a pad inside a callback would change the tree under the walk; the
  // assertion catches it in builds that have assertions on.
  [[maybe_unused]] const uint64_t before = generation;
  w->fn(&h, w->context);
  assert(generation == before && "a pad walk callback changed the pad tree");
  return 0;
}

}  // namespace

void pad_walk(pad_walk_fn fn, int break_test, int zigzag, void* context) {
  if (!fn) return;
  pad_walk_call call{fn, context};
  // The break and zigzag settings are global to the tree walker, so the previous values are put
  // back afterwards, which also lets one walk run inside another.
  const int old_break = walk2d_set_break(break_test);
  const int old_zigzag = walk2d_set_zigzag(zigzag);
  walk2d(pad_tree, walk_visit, &call);
  walk2d_set_break(old_break);
  walk2d_set_zigzag(old_zigzag);
}

void pad_for_each(pad_walk_fn fn, void* context) { pad_walk(fn, 0, 1, context); }

void pad_for_each_interruptible(pad_walk_fn fn, void* context) { pad_walk(fn, 1, 1, context); }

int pad_via_count() {
  int n = 0;
  pad_for_each(
      [](pad_handle* h, void* context) {
        // A record without a component is a via.
        if (!h->pad->cmp) ++*static_cast<int*>(context);
        return 0;
      },
      &n);
  return n;
}

uint64_t pad_tree_generation() { return generation; }

void pads_reset() {
  // The tree's nodes belong to the node pool, which the engine reset destroys
  // after this; only the records and handles go here.
  pad_tree = nullptr;
  std::memset(pad_code_use, 0, sizeof pad_code_use);
  blk_destroy(pad_pool);
  blk_destroy(pad_handle_pool);
  pad_pool = nullptr;
  pad_handle_pool = nullptr;
  pad_last = pad_handle{};
  services = pad_services{};
  watch_count = 0;
  ++generation;
}

void pad_watch_add(pad_watch_fn fn) {
  if (!fn) return;
  // Adding a watcher twice has no effect, so it is told once per change and one removal is enough.
  for (int i = 0; i < watch_count; ++i)
    if (watchers[i] == fn) return;
  if (watch_count == WATCHERS_MAX) fatal_error("pad store: too many change watchers");
  watchers[watch_count++] = fn;
}

void pad_watch_remove(pad_watch_fn fn) {
  for (int i = 0; i < watch_count; ++i)
    if (watchers[i] == fn) {
      // Closes the gap so that the list stays dense and the others keep their order.
      for (int j = i + 1; j < watch_count; ++j) watchers[j - 1] = watchers[j];
      --watch_count;
      return;
    }
}
