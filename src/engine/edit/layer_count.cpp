// Applying a new copper layer count to the stores.
#include "engine/edit/layer_count.h"

#include <climits>
#include <cstdint>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/flag_bits.h"
#include "engine/db/layers.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/pads.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/units.h"
#include "engine/disp/redraw.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/via_edit.h"

namespace {

// A window over the whole working area (the sweeps clamp it).
constexpr int32_t kWhole = INT32_MAX / 2;

// Internal layer number of a stack position on a stack of `count` layers; 0
// for a position outside the stack.
int pos_to_num(int position, int count) {
  if (position < 0 || position >= count) return 0;
  if (position == 0) return LAYER_TOP;
  if (position == count - 1) return LAYER_BOTTOM;
  return layer_code_to_num(position);
}

// Stack position of an internal layer number on a stack of `count` layers;
// -1 when the layer is not part of that stack.
int num_to_pos(int number, int count) {
  if (number == LAYER_TOP) return 0;
  if (number == LAYER_BOTTOM) return count - 1;
  const int code = layer_num_to_code(number);
  if (code >= 1 && code <= count - 2) return code;
  return -1;
}

// The new pair enclosing {from, to} with the least excess (the first of
// equal ones); an excess of 16 or more only when nothing closer encloses
// it. -1 when no new pair encloses the span.
int best_enclosing(int from, int to) {
  int best = -1;
  int best_excess = INT_MAX;
  for (int i = 0; i < VIA_TYPES; ++i) {
    const layer_span p = layer_pairs_parsed.pair[i];
    if (p.from == LAYER_SPAN_END) break;
    if (p.from > from || p.to < to) continue;
    const int excess = (p.to - p.from) - (to - from);
    if (excess < best_excess) {
      best = i;
      best_excess = excess;
      if (excess == 0) break;
    }
  }
  return best;
}

// The new type of one old span {from, to}, moved onto the new stack.
int remap_span(int from, int to, int old_count, int new_count, int insertion) {
  const int d = new_count - old_count;
  if (d > 0) {
    if (from > insertion) from += d;
    if (to > insertion) to += d;
  } else if (d < 0) {
    const int cut = new_count - 2;
    if (from > cut && from < old_count - 1) return -1;
    if (from >= new_count) from = new_count - 1;
    if (to >= new_count) to = new_count - 1;
  }
  return best_enclosing(from, to);
}

// A pad mask carried onto the new stack: the bits of the old stack's layers
// follow their positions (removed layers drop out), bits of layers outside
// both stacks stay, and a mask spanning top and bottom gets the new inner
// layers. The all-layers mask is left as it is.
uint32_t remap_mask(uint32_t mask, int old_count, int new_count, int insertion) {
  if (mask == LAYER_MASK_ALL) return mask;
  uint32_t out = 0;
  for (int n = 1; n <= LAYER_MAX; ++n) {
    if (!(mask & layer_bit(n))) continue;
    const int p = num_to_pos(n, old_count);
    if (p < 0) {
      if (num_to_pos(n, new_count) < 0) out |= layer_bit(n);
      continue;
    }
    out |= layer_bit(pos_to_num(layer_pos_remap(p, old_count, new_count, insertion), new_count));
  }
  const int d = new_count - old_count;
  if (d > 0 && (mask & layer_bit(LAYER_TOP)) && (mask & layer_bit(LAYER_BOTTOM))) {
    for (int p = insertion + 1; p <= insertion + d; ++p) out |= layer_bit(pos_to_num(p, new_count));
  }
  return out;
}

int collect_pad(pad_handle* h, void* context) {
  static_cast<std::vector<pad_handle>*>(context)->push_back(*h);
  return 0;
}

int collect_trc(trc_handle* h, void* context) {
  static_cast<std::vector<trc_handle>*>(context)->push_back(*h);
  return 0;
}

std::vector<trc_handle> layer_copper(int layer) {
  std::vector<trc_handle> all;
  trc_for_each(layer, TRC_ALL, collect_trc, &all);
  return all;
}

// Vias retyped or removed, component pad masks carried over.
void remap_pads(const std::array<int, 32>& remap, int old_count, int new_count, int insertion) {
  std::vector<pad_handle> pads;
  pad_sweep(-kWhole, -kWhole, kWhole, kWhole, 1, 0, LAYER_ALL, collect_pad, &pads);
  for (pad_handle h : pads) {
    pad_rec* p = h.pad;
    if (p->cmp) {
      const uint32_t mask = remap_mask(p->mask, old_count, new_count, insertion);
      if (mask == p->mask) continue;
      pad_handle* owned = pad_handle_new();
      pad_handle_copy(owned, &h);
      if (pad_remove(owned)) {
        pad_set_fields(owned, h.x, h.y, p->code, p->rot, mask);
        pad_reinsert(owned);
      }
      pad_handle_free(owned);
      continue;
    }
    const int old_type = p->via_type & PAD_VIA_TYPE_MASK;
    const int type = remap[static_cast<size_t>(old_type)];
    const bool locked = (p->via_type & PAD_CODE_LOCKED) != 0;
    if (type == old_type && (locked || p->code == via_default_shape(type)) &&
        p->mask == (LAYER_MASK_ALL & via_type_to_mask(type)))
      continue;
    const uint32_t net = p->net;
    const int code = locked ? p->code : via_default_shape(type);
    const int16_t rot = p->rot;
    const int shift = p->flags & PAD_SHIFT_MASK;
    pad_handle* owned = pad_handle_new();
    pad_handle_copy(owned, &h);
    const int removed = pad_remove(owned);
    pad_handle_free(owned);  // frees the removed record (kept by the journal)
    if (!removed || type < 0) continue;
    pad_new(h.x, h.y, nullptr, net, code, rot, shift, type | (locked ? PAD_CODE_LOCKED : 0),
            LAYER_MASK_ALL, PAD_PIN_NONE);
  }
}

// Every copper object and board text of layer `from` goes to layer `to`.
void move_layer(int from, int to) {
  for (trc_handle h : layer_copper(from)) {
    if (!trc_remove(&h)) continue;
    h.layer = static_cast<uint32_t>(to);
    if (trc_reinsert(&h)) continue;
    // The place is taken on the destination (stray copper of a layer that
    // was outside the stack): the object stays where it was.
    h.layer = static_cast<uint32_t>(from);
    trc_reinsert(&h);
  }
  // Board texts on the layer go with it.
  for (txt_rec* t = txt_list; t; t = t->next) {
    if (t->layer != from) continue;
    txt_journal(t);
    t->layer = static_cast<uint8_t>(to);
  }
}

void delete_layer(int layer) {
  for (trc_handle h : layer_copper(layer)) {
    if (trc_remove(&h)) trc_record_free(&h);
  }
  std::vector<txt_rec*> texts;
  for (txt_rec* t = txt_list; t; t = t->next)
    if (t->layer == layer) texts.push_back(t);
  for (txt_rec* t : texts) txt_delete(t);
}

}  // namespace

int layer_pos_remap(int position, int old_count, int new_count, int insertion) {
  if (position < 0 || position >= old_count) return -1;
  const int d = new_count - old_count;
  if (d > 0) return position > insertion ? position + d : position;
  if (d < 0) {
    if (position == old_count - 1) return new_count - 1;
    return position <= new_count - 2 ? position : -1;
  }
  return position;
}

std::array<int, 32> layer_via_remap(int old_count, int new_count, int* insertion) {
  const int d = new_count - old_count;
  int ins = new_count - 2;
  if (d > 0) {
    int least = -1;
    for (int i = 0; i < VIA_TYPES; ++i) {
      const layer_span s = via_spans[static_cast<size_t>(i)];
      if (s.from == LAYER_SPAN_END) break;
      if (s.to == old_count - 1 && s.from != 0 && (least < 0 || s.from < least)) least = s.from;
    }
    ins = least > 0 ? least - 1 : old_count - 2;
  }
  if (insertion) *insertion = ins;
  std::array<int, 32> remap{};
  if (via_spans[0].from == LAYER_SPAN_END) {
    // No old spans: the via types stay.
    for (int i = 0; i < VIA_TYPES; ++i) remap[static_cast<size_t>(i)] = i;
    return remap;
  }
  const int through = remap_span(0, old_count - 1, old_count, new_count, ins);
  bool ended = false;
  for (int i = 0; i < VIA_TYPES; ++i) {
    const layer_span s = via_spans[static_cast<size_t>(i)];
    if (s.from == LAYER_SPAN_END) ended = true;
    // A type past the table's end or with a broken span counts as through.
    remap[static_cast<size_t>(i)] = (ended || s.from > s.to || s.to >= old_count)
                                        ? through
                                        : remap_span(s.from, s.to, old_count, new_count, ins);
  }
  return remap;
}

void layer_count_apply(int old_count, int new_count) {
  int insertion = 0;
  const std::array<int, 32> remap = layer_via_remap(old_count, new_count, &insertion);
  edit_scope scope;
  via_spans_restore();
  remap_pads(remap, old_count, new_count, insertion);
  const int d = new_count - old_count;
  if (d > 0 && insertion > 0) {
    for (int code = old_count - 2; code >= insertion + 1; --code)
      move_layer(layer_code_to_num(code), layer_code_to_num(code + d));
  } else if (d < 0) {
    route_layer1_set(LAYER_TOP);
    route_layer2_set(LAYER_BOTTOM);
    for (int code = old_count - 2; code >= new_count - 1; --code)
      delete_layer(layer_code_to_num(code));
  }
  scope.commit();
  redraw_screen();
}
