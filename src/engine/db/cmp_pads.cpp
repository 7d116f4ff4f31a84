/*
 * Turns the pins of a component's shape into pads in the pad store and keeps each net's pin
 * extent, coordinate sums and pin count in step as pads come and go. Pads leave through
 * cmp_pads_take, which hands back handles, and return through cmp_pads_make or cmp_pads_restore;
 * both directions go through net_extent_remove and net_extent_add. Adding a pin widens an extent
 * directly, while removing one on its edge only sets a pending flag that net_extents_refresh later
 * turns into a full rebuild. The placement score is summed from these extents, so it is exact only
 * once a pending refresh has run.
 */
#include "engine/db/cmp_pads.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/journal.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/db/tech.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/fmt.h"

int net_extent_refresh_pending = 0;
uint64_t net_extent_recomputes = 0;
// Zero means there is no earlier score to compare with, so place_score_show then prints a change
// of 0.00.
int64_t place_score_previous = 0;

namespace {

constexpr uint32_t TOP = 1u;     // layer 1
constexpr uint32_t BOTTOM = 2u;  // layer 2

pad_relay_hooks relay_hooks;

bool drilled(int code) { return drill_has_hole(code & 0xFF); }

// The outer layer a surface pin lies on: the top when its mask has the top.
uint32_t smd_side(uint32_t m) { return (m & TOP) ? TOP : BOTTOM; }

// A pin sum after adding d, computed in 64 bits and kept within the 32 bits
// the net record stores (a sum read from a file is only range-checked
// against its own pin count, and later changes may pass the bounds).
int32_t sum_step(int32_t sum, int64_t d) {
  const int64_t v = int64_t{sum} + d;
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

bool on_board(int32_t x, int32_t y) {
  return x >= board_min.x && x <= board_max.x && y >= board_min.y && y <= board_max.y;
}

// The pin values of the pad store's services.
const char* pin_names(const cmp_rec* c, int* count) {
  if (!c || !c->shape) {
    *count = 0;
    return nullptr;
  }
  *count = c->shape->pin_count;
  return c->shape->pin_names;
}
uint32_t pin_mask(const cmp_rec* c, int pin) {
  return c && c->shape ? shp_pin_layers(c->shape, pin, c->rotation) : LAYER_MASK_ALL;
}
int pin_position(const cmp_rec* c, int pin, int32_t* x, int32_t* y) {
  if (!c || !shp_pad_pos(c->shape, pin, c->rotation, x, y)) return 0;
  *x += c->x;
  *y += c->y;
  return 1;
}

// The handle of c's pad at pin n, or null (no pad there, or another's).
pad_handle* own_pad(cmp_rec* c, int n) {
  pad_handle* h = cmp_pin_pad(c, n);
  // A handle to another component's pad is released here, so callers only have to release handles
  // to pads of c.
  if (h && h->pad->cmp != c) {
    pad_handle_free(h);
    return nullptr;
  }
  return h;
}

// The bounds are reversed on purpose: the first pin added then sets both ends, so a pin at x 500
// gives min_x and max_x 500.
void extent_reset(net_rec* r) {
  r->min_x = r->min_y = WORLD_LIMIT;
  r->max_x = r->max_y = -WORLD_LIMIT;
  r->sum_x = r->sum_y = 0;
  r->pins = 0;
}

void recompute_net(net_rec* r, uint32_t, void*) {
  if (journal_on()) net_journal(r);
  extent_reset(r);
}

int recompute_pad(pad_handle* h, void*) {
  if (h->pad->cmp) net_extent_add(h->pad->net, h->x, h->y);
  return 0;
}

void add_score(net_rec* r, uint32_t, void* sum) {
  // Skips both empty forms, the NO_POINT of a new net and the reversed bounds of extent_reset. An
  // extent of 100 to 700 by 200 to 500 adds 600 + 300 = 900.
  if (r->max_x == -WORLD_LIMIT || r->min_x == NO_POINT) return;
  *static_cast<int64_t*>(sum) += (int64_t{r->max_x} - r->min_x) + (int64_t{r->max_y} - r->min_y);
}

}  // namespace

void cmp_pad_services_register() {
  pad_services s;
  s.pin_names = pin_names;
  s.pin_mask = pin_mask;
  s.pin_position = pin_position;
  s.net_extent_remove = net_extent_remove;
  s.net_extent_add = net_extent_add;
  pad_services_set(s);
}

void cmp_pads_make(cmp_rec* c, pad_array* saved, int mode) {
  if (!c) return;
  if (mode == 0) {
    cmp_pads_restore(saved);
    return;
  }
  const shape_rec* shape = c->shape;
  for (int n = 0; shape && n < shape->pin_count; ++n) {
    int32_t px, py, angle;
    uint32_t m;
    int code;
    shp_pad_info(shape, n, c->rotation, &px, &py, &m, &code, &angle);
    px += c->x;
    py += c->y;
    // Pins past the end of the saved array, or with a null entry, fall through to a new pad: with
    // 14 saved pads and a 16-pin shape, pins 14 and 15 get new ones.
    pad_handle* old = saved && n < static_cast<int>(saved->pads.size())
                          ? saved->pads[static_cast<size_t>(n)]
                          : nullptr;
    if (old && old->pad) {
      uint32_t mask;
      // A surface pad goes to one outer side. A drilled pad whose code changed takes its layers
      // afresh from the pin and padstack_mask; with the same code it keeps its own layers as far
      // as the pin allows, so an old mask of 0b0111 and a pin mask of 0b0011 give 0b0011.
      if (!drilled(code))
        mask = smd_side(m);
      else if (code != old->pad->code)
        mask = m & padstack_mask;
      else
        mask = old->pad->mask & m;
      // Works on a copy of the handle, so if pad_reinsert fails the saved handle keeps its
      // position and its PAD_UNSTORED flag. The pad record itself is shared by both.
      pad_handle work = *old;
      pad_set_fields(&work, px, py, code, static_cast<int16_t>(angle), mask);
      if (pad_reinsert(&work)) {
        // The store holds the record now; the saved handle no longer owns it.
        old->flags = static_cast<uint8_t>(old->flags & ~PAD_UNSTORED);
        old->x = px;
        old->y = py;
        net_extent_add(work.pad->net, px, py);
      }
      continue;
    }
    uint32_t mask;
    // A new drilled pad also gets one outer layer of its pin even when padstack_mask leaves it
    // out: pin mask 0b111 with padstack_mask 0b100 gives 0b101.
    if (!drilled(code))
      mask = smd_side(m);
    else
      mask = (m & padstack_mask) | ((m & TOP) ? TOP : (m & BOTTOM) ? BOTTOM : 0u);
    if (pad_handle* h =
            pad_new(px, py, c, NO_NET, code, static_cast<int16_t>(angle), 0, 0, mask, n))
      net_extent_add(h->pad->net, px, py);
  }
}

pad_array* cmp_pads_take(cmp_rec* c) {
  auto* a = new pad_array;
  const int count = c && c->shape ? c->shape->pin_count : 0;
  a->pads.assign(static_cast<size_t>(count), nullptr);
  for (int n = 0; n < count; ++n) {
    pad_handle* h = own_pad(c, n);
    if (!h) continue;
    if (!pad_remove(h)) {
      pad_handle_free(h);
      continue;
    }
    // The net can still be read after the removal because the handle now owns the record.
    net_extent_remove(h->pad->net, h->x, h->y);
    a->pads[static_cast<size_t>(n)] = h;
  }
  // Done once after the loop, so removing several edge pins costs at most one rebuild.
  net_extents_refresh();
  return a;
}

pad_array* cmp_pads_collect(cmp_rec* c) {
  auto* a = new pad_array;
  const int count = c && c->shape ? c->shape->pin_count : 0;
  a->pads.assign(static_cast<size_t>(count), nullptr);
  for (int n = 0; n < count; ++n) a->pads[static_cast<size_t>(n)] = own_pad(c, n);
  return a;
}

void cmp_pads_restore(pad_array* pads) {
  if (!pads) return;
  for (pad_handle* h : pads->pads) {
    // Pads still in the store are skipped; adding them again would count their pins twice.
    if (!h || !(h->flags & PAD_UNSTORED)) continue;
    if (pad_reinsert(h)) net_extent_add(h->pad->net, h->x, h->y);
  }
}

void cmp_pads_release(pad_array* pads) {
  if (!pads) return;
  for (pad_handle* h : pads->pads) pad_handle_free(h);
  delete pads;
}

void cmp_pads_delete(cmp_rec* c) { cmp_pads_release(cmp_pads_take(c)); }

void pad_relay_hooks_set(const pad_relay_hooks& hooks) { relay_hooks = hooks; }

void pads_relay_moved(pad_handle* const* old_pads, pad_handle* const* new_pads, int count) {
  if (!relay_hooks.test || !relay_hooks.relay || !old_pads || !new_pads) return;
  for (int i = 0; i < count; ++i) {
    const pad_handle* from = old_pads[i];
    const pad_handle* to = new_pads[i];
    if (!from || !to || !to->pad) continue;
    // Layer n is bit n - 1 of the new pad's mask, so 0b101 tries layers 1 and 3.
    for (int layer = 1; layer <= 32; ++layer) {
      if (!(to->pad->mask & (1u << (layer - 1)))) continue;
      if (relay_hooks.test(from, to, layer)) relay_hooks.relay(from, to, layer);
    }
  }
}

// ---- Net pin extents ----

void net_extent_add(uint32_t net, int32_t x, int32_t y) {
  if (net == NO_NET) return;
  net_rec* r = net_by_number(net);
  // net_extent_remove applies the same board test, so a position ignored here is not subtracted
  // there.
  if (!r || !on_board(x, y)) return;
  // Must come before the first write, so that the journal holds the old values for a rollback.
  if (journal_on()) net_journal(r);
  // A net made by net_new has no extent yet (NO_POINT).
  if (r->min_x == NO_POINT) extent_reset(r);
  r->min_x = std::min(r->min_x, x);
  r->max_x = std::max(r->max_x, x);
  r->min_y = std::min(r->min_y, y);
  r->max_y = std::max(r->max_y, y);
  r->sum_x = sum_step(r->sum_x, x);
  r->sum_y = sum_step(r->sum_y, y);
  if (r->pins < UINT16_MAX) r->pins++;
}

void net_extent_remove(uint32_t net, int32_t x, int32_t y) {
  if (net == NO_NET) return;
  net_rec* r = net_by_number(net);
  if (!r || !on_board(x, y) || r->min_x == NO_POINT) return;
  if (journal_on()) net_journal(r);
  r->sum_x = sum_step(r->sum_x, -int64_t{x});
  r->sum_y = sum_step(r->sum_y, -int64_t{y});
  if (r->pins) r->pins--;
  // The next extreme can't be told from the bounds alone. With pins at x 100, 300 and 700,
  // removing 700 leaves max_x at 700 until the rebuild finds 300.
  if (x == r->min_x || x == r->max_x || y == r->min_y || y == r->max_y)
    net_extent_refresh_pending = 1;
}

void net_extents_recompute() {
  ++net_extent_recomputes;
  net_for_each(recompute_net, nullptr);
  // The nets are reset first, then each component pad is added again; pads without a component
  // don't count.
  if (pad_tree) pad_for_each(recompute_pad, nullptr);
}

void net_extents_recompute_nets(const std::vector<uint32_t>& nets) {
  std::vector<char> wanted;
  for (uint32_t n : nets) {
    if (n == NO_NET) continue;
    net_rec* r = net_by_number(n);
    if (!r) continue;
    if (n >= wanted.size()) wanted.resize(size_t{n} + 1, 0);
    // The marks also drop duplicates, so a net listed twice is reset and journalled once here.
    if (wanted[n]) continue;
    wanted[n] = 1;
    recompute_net(r, n, nullptr);
  }
  // Nothing was marked, so the walk over all pads is spared.
  if (wanted.empty() || !pad_tree) return;
  pad_for_each(
      [](pad_handle* h, void* context) {
        const auto* w = static_cast<const std::vector<char>*>(context);
        const uint32_t net = h->pad->net;
        if (h->pad->cmp && net < w->size() && (*w)[net]) net_extent_add(net, h->x, h->y);
        return 0;
      },
      &wanted);
}

namespace {
int extent_holds = 0;
}  // namespace

void net_extents_hold_begin() { ++extent_holds; }

void net_extents_hold_end() {
  // An end without a begin doesn't push the count below zero, but it still refreshes.
  if (extent_holds > 0) --extent_holds;
  net_extents_refresh();
}

void net_extents_refresh() {
  // Returns with the pending flag still set, so the end of the last hold sees it and rebuilds.
  if (extent_holds > 0) return;
  if (net_extent_refresh_pending) net_extents_recompute();
  net_extent_refresh_pending = 0;
}

int64_t place_score() {
  int64_t sum = 0;
  net_for_each(add_score, &sum);
  return sum;
}

void place_score_show() {
  const int64_t score = place_score();
  const std::string label = message_text(MSG_PLACEMENT_SCORE);
  int p = 0;
  if (place_score_previous != 0) {
    // The change is held in hundredths of a percent: from 20000 to 20500, d is 500 and p is 250,
    // shown as "+ 2.50".
    const int64_t d =
        score > place_score_previous ? score - place_score_previous : place_score_previous - score;
    p = static_cast<int>(static_cast<double>(d) * 10000.0 /
                         static_cast<double>(place_score_previous));
  }
  const char sign = score < place_score_previous ? '-' : '+';
  const std::string text =
      str_format_c_string("%s%8ld %c%2d.%02d pt.", label.c_str(), score, sign, p / 100, p % 100);
  // Leaves 25 columns free to the right of the text: in an 80-column row, 30 characters start at
  // column 25.
  int col = stat_cols() - static_cast<int>(text.size()) - 25;
  if (col < 0) col = 0;
  stat_print_at(col, text.c_str());
  place_score_previous = score;
}

void cmp_pads_reset() {
  net_extent_refresh_pending = 0;
  extent_holds = 0;
  net_extent_recomputes = 0;
  place_score_previous = 0;
  relay_hooks = {};
}
