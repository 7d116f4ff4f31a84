// The store work of hand routing (see route_edit.h).
#include "engine/edit/route_edit.h"

#include <algorithm>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/flag_bits.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/trc_join.h"
#include "libs/rtl/basetypes.h"

namespace {

// Objects found by one sweep, taken over after the sweep has returned.
struct found_copper {
  const trc_handle* from = nullptr;
  const pad_handle* via = nullptr;
  std::vector<trc_handle> items;
};

int copper_near_object(trc_handle* h, void* context) {
  auto* f = static_cast<found_copper*>(context);
  if (h->rec->net != NO_NET || h->rec == f->from->rec) return TRC_GO_ON;
  if (trc_overlap(f->from, h) == 1) f->items.push_back(*h);
  return TRC_GO_ON;
}

int copper_on_via(trc_handle* h, void* context) {
  auto* f = static_cast<found_copper*>(context);
  if (h->rec->net != NO_NET) return TRC_GO_ON;
  if (trc_pad_relation(h, f->via) == 1) f->items.push_back(*h);
  return TRC_GO_ON;
}

struct found_vias {
  const trc_handle* from = nullptr;
  std::vector<pad_handle> items;
};

int via_near_object(pad_handle* p, void* context) {
  auto* f = static_cast<found_vias*>(context);
  if (p->pad->cmp || p->pad->net != NO_NET) return 0;
  if (trc_pad_relation(f->from, p) == 1) f->items.push_back(*p);
  return 0;
}

// Gives a stored object the net; false when it has one already (found twice).
bool take_copper(trc_handle* h, uint32_t net) {
  if (h->rec->net != NO_NET) return false;
  trc_head_set(h, net, h->rec->code, h->rec->flags);
  return true;
}

}  // namespace

int net_inherit_flood(const trc_handle* seed, uint32_t net, int* vias) {
  if (vias) *vias = 0;
  if (!seed || net == NO_NET || net == ANY_NET) return 0;
  int taken = 0;
  // Work list of copper that has the net now (the seed first); each is
  // looked at once, so the closure costs one query per object reached.
  std::vector<trc_handle> work;
  work.push_back(*seed);
  const int32_t max_w = trc_max_width();
  const int32_t max_c = trc_max_clearance();
  for (size_t i = 0; i < work.size(); ++i) {
    const trc_handle a = work[i];
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (a.kind & (TRC_STRAIGHT | TRC_VEC)) {
      if (!trc_seg_ends(&a, &x1, &y1, &x2, &y2)) continue;
    } else {
      trc_extent(&a, &x1, &y1, &x2, &y2);  // the box of an arc or a polygon
    }
    const int32_t w = trc_obj_width(&a);
    // Copper of the layer within clearance.
    found_copper near;
    near.from = &a;
    const int32_t margin = (w + max_w + 1) / 2 + max_c + 1;
    trc_sweep(x1, y1, x2, y2, 1, margin, static_cast<int>(a.layer), TRC_ALL, copper_near_object,
              &near);
    for (trc_handle& h : near.items)
      if (take_copper(&h, net)) {
        ++taken;
        work.push_back(h);
      }
    // Vias without a net that the object touches, and the copper on them.
    found_vias touched;
    touched.from = &a;
    pad_sweep(x1, y1, x2, y2, 1, w / 2 + search_margin + max_c + 1, static_cast<int>(a.layer),
              via_near_object, &touched);
    for (pad_handle& v : touched.items) {
      if (v.pad->net != NO_NET) continue;
      pad_set_net(&v, net, v.pad->mask);
      ++taken;
      if (vias) ++*vias;
      for (int layer = 1; layer <= num_layers; ++layer) {
        if (!pad_on_layer(v.pad, layer, 1)) continue;
        found_copper on;
        on.via = &v;
        trc_sweep(v.x, v.y, v.x, v.y, 1, search_margin + max_w / 2 + max_c + 1, layer, TRC_ALL,
                  copper_on_via, &on);
        for (trc_handle& h : on.items)
          if (take_copper(&h, net)) {
            ++taken;
            work.push_back(h);
          }
      }
    }
  }
  return taken;
}

namespace {

// The take-over after a piece was stored, with the piece's geometry and the
// net as the seed; then the piece is checked again with its new net, and a
// violation left goes to `accept`. False when it refused (the caller's
// record rolls back); *mask gets OBJ_PAD when vias took the net.
bool take_over_from(trc_handle* seed, uint32_t take_over, route_accept_fn accept, uint32_t* mask) {
  if (!seed) return false;
  int vias = 0;
  net_inherit_flood(seed, take_over, &vias);
  if (vias) *mask |= OBJ_PAD;
  const bool ok = drc_check_trc(seed) || !accept || accept();
  trc_free_seg(seed);
  return ok;
}

}  // namespace

int route_store_seg(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net,
                    int code, int flags, uint32_t take_over, route_accept_fn accept) {
  edit_scope record;
  const uint32_t stored_net = take_over != NO_NET ? take_over : net;
  if (!trc_join_add_merge(x1, y1, x2, y2, layer, stored_net, code, flags, 1, 1)) return 0;
  uint32_t mask = OBJ_TRC;
  if (take_over != NO_NET &&
      !take_over_from(trc_make_seg(x1, y1, x2, y2, layer, stored_net, code, flags), take_over,
                      accept, &mask))
    return -1;
  design_changed(mask);
  record.commit();
  return 1;
}

int route_store_arc(const garc* arc, int layer, uint32_t net, int code, int flags,
                    uint32_t take_over, route_accept_fn accept) {
  if (!arc) return 0;
  edit_scope record;
  const uint32_t stored_net = take_over != NO_NET ? take_over : net;
  if (!trc_store_arc(arc, layer, stored_net, code, flags)) return 0;
  uint32_t mask = OBJ_TRC;
  if (take_over != NO_NET &&
      !take_over_from(trc_make_arc(arc, layer, stored_net, code, flags), take_over, accept, &mask))
    return -1;
  design_changed(mask);
  record.commit();
  return 1;
}

int route_via_place(int32_t x, int32_t y, uint32_t net, int code, int rotation, int shift,
                    int type) {
  edit_scope record;
  pad_handle* p = pad_new(x, y, nullptr, net, code, static_cast<int16_t>(rotation), shift, type,
                          LAYER_MASK_ALL, PAD_PIN_NONE);
  if (!p) return 0;
  design_changed(OBJ_PAD);
  record.commit();
  return 1;
}

int route_via_widen(const pad_handle* via, int type, int code) {
  if (!via || !via->pad || via->pad->cmp) return 0;
  edit_scope record;
  const int32_t x = via->x, y = via->y;
  const pad_rec old = *via->pad;
  pad_handle* owned = pad_handle_copy(pad_handle_new(), via);
  if (!pad_remove(owned)) {
    pad_handle_free(owned);
    return 0;
  }
  pad_handle_free(owned);
  // A locked code stays; the new record takes the via's own fields.
  const int via_type = (old.via_type & ~PAD_VIA_TYPE_MASK) | (type & PAD_VIA_TYPE_MASK);
  const int new_code = (old.via_type & PAD_CODE_LOCKED) ? old.code : code;
  pad_handle* p = pad_new(x, y, nullptr, old.net, new_code, old.rot, old.flags & PAD_SHIFT_MASK,
                          via_type, LAYER_MASK_ALL, PAD_PIN_NONE);
  if (!p) return 0;  // the scope puts the old via back
  design_changed(OBJ_PAD | OBJ_TRC);
  record.commit();
  return 1;
}

int route_via_widen_clear(const pad_handle* via, uint32_t net, int type, int code) {
  if (!via || !via->pad) return 0;
  const uint32_t mask = via_type_to_mask(type);
  const int via_type = (via->pad->via_type & ~PAD_VIA_TYPE_MASK) | (type & PAD_VIA_TYPE_MASK);
  // Out of the store for the check only (as the widening test of a via drag
  // does): the record is back before anything else runs.
  pad_handle w;
  pad_handle_copy(&w, via);
  const int out = pad_remove(&w);
  const int clear = drc_check_via(via->x, via->y, net, code, via->pad->rot, mask, via_type, 1);
  if (out) pad_reinsert(&w);
  return clear;
}
