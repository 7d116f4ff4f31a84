// Pushing a stretch of a straight trace segment to the other active routing
// layer, with the vias that takes.
//
// Positions along the segment are compared by x, by y for a vertical one;
// the other coordinate follows from the segment's line. Planning stores
// nothing; the push itself runs in one level of the edit record, so a step
// the store refuses leaves the design as before.

#include "engine/edit/layer_push.h"

#include <algorithm>
#include <cstdint>
#include <utility>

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
#include "engine/edit/edit_record.h"
#include "engine/edit/trace_edit.h"
#include "engine/edit/trc_join.h"
#include "engine/edit/via_edit.h"

namespace {

int seg_kind(const trc_handle* t) { return t->kind & ~TRC_UNSTORED; }

// The coordinate along the segment.
int32_t along(const trc_handle* t, int32_t x, int32_t y) { return seg_kind(t) == TRC_VER ? y : x; }

// The point of the segment's line at the coordinate u along it.
void line_point(const trc_handle* t, int32_t u, int32_t* x, int32_t* y) {
  switch (seg_kind(t)) {
    case TRC_HOR:
      *x = u;
      *y = t->a;
      break;
    case TRC_VER:
      *x = t->a;
      *y = u;
      break;
    case TRC_D45:  // x - y = a
      *x = u;
      *y = static_cast<int32_t>(static_cast<int64_t>(u) - t->a);
      break;
    default:  // TRC_D135: x + y = a
      *x = u;
      *y = static_cast<int32_t>(static_cast<int64_t>(t->a) - u);
      break;
  }
}

uint32_t design_layers() {
  return num_layers >= 32 ? LAYER_MASK_ALL : ((1u << static_cast<uint32_t>(num_layers)) - 1u);
}

// A via of the type and code at (x, y) plus the shift, tested. A via never
// goes onto a component pad: the check lets a via of the pad's net sit
// inside it, but the stretch must end beside a pad that the target layer
// does not reach, or the pad would lose its connection. Nor over another
// via of its net (via_overlap_find).
bool via_fits(int32_t x, int32_t y, uint32_t net, int code, int type, int shift) {
  int32_t dx = 0, dy = 0;
  if (shift && !via_shift_offset(shift, &dx, &dy, code)) dx = dy = 0;
  pad_handle* under = pad_find_near(x + dx, y + dy, search_margin, 0);
  const bool on_pad = under && under->pad && under->pad->cmp;
  pad_handle_free(under);
  if (on_pad) return false;
  const uint32_t mask = via_type_to_mask(type) & design_layers();
  if (pad_handle* other = via_overlap_find(x + dx, y + dy, net, code, 0, mask)) {
    pad_handle_free(other);
    return false;
  }
  return drc_check_via(x + dx, y + dy, net, code, 0, mask, type, 0) != 0;
}

}  // namespace

pad_handle* pad_touching(const trc_handle* segment, int32_t x, int32_t y, int32_t radius,
                         int layer) {
  pad_handle* p = pad_find_near(x, y, radius, layer);
  if (p && trc_pad_relation(segment, p) != REL_CONNECTED) {
    pad_handle_free(p);
    p = nullptr;
  }
  return p;
}

int push_via_find(const trc_handle* segment, int32_t* x, int32_t* y, int32_t px, int32_t py,
                  int from, int to, int direction) {
  const uint32_t net = segment->rec->net;
  const uint32_t both = layer_bit(from) | layer_bit(to);
  int type = via_mask_to_type(both);
  int code = via_default_shape(type);
  pad_handle* p = pad_touching(segment, *x, *y, search_margin, 0);
  if (p) {
    if ((p->pad->mask & both) == both) {
      pad_handle_free(p);
      return 1;
    }
    if (!p->pad->cmp) {
      const int t = via_mask_to_type((p->pad->mask | both) & design_layers());
      if (t >= 0) {
        type = t;
        code = (p->pad->via_type & PAD_CODE_LOCKED) ? p->pad->code : via_default_shape(t);
        pad_handle w;
        pad_handle_copy(&w, p);
        const int out = pad_remove(&w);
        const bool fits =
            drc_check_via(p->x, p->y, net, code, 0, via_type_to_mask(t) & design_layers(), t, 0);
        if (out) pad_reinsert(&w);
        if (fits) {
          pad_handle_free(p);
          return 1;
        }
      }
    }
    pad_handle_free(p);
  }
  if (type < 0) return 0;
  const int shift = via_shift_get();
  if (via_fits(*x, *y, net, code, type, shift)) return 1;
  const int32_t g = grid_size > 0 ? grid_size : 1;
  const int32_t step = direction ? g : -g;
  const int32_t goal = along(segment, px, py);
  int32_t u = grid_snap(along(segment, *x, *y));
  const int32_t u0 = along(segment, *x, *y);
  if (direction ? u > u0 : u < u0) u -= step;
  for (;;) {
    u += step;
    if (direction ? u >= goal : u <= goal) return 0;
    int32_t nx, ny;
    line_point(segment, u, &nx, &ny);
    *x = nx;
    *y = ny;
    if (via_fits(nx, ny, net, code, type, shift)) return 1;
  }
}

int push_contact_split(const trc_handle* segment, int32_t cx, int32_t cy, int32_t px, int32_t py,
                       push_span* span, int from, int to) {
  const int32_t c = along(segment, cx, cy);
  int32_t lo = along(segment, span->x1, span->y1), hi = along(segment, span->x2, span->y2);
  if (lo > hi) std::swap(lo, hi);
  if (c < lo || c > hi) return 1;
  int32_t x = cx, y = cy;
  const bool beyond = c > along(segment, px, py);
  if (!push_via_find(segment, &x, &y, px, py, from, to, beyond ? 0 : 1)) return 0;
  if (x == cx && y == cy) return 1;
  // The span ends where the via fits; which of its ends is the one on the
  // contact's side of the push point.
  const bool first_low = along(segment, span->x1, span->y1) <= along(segment, span->x2, span->y2);
  const bool set_first = beyond ? !first_low : first_low;
  if (set_first) {
    span->x1 = x;
    span->y1 = y;
  } else {
    span->x2 = x;
    span->y2 = y;
  }
  return 1;
}

int layer_push_plan(const trc_handle* segment, const contact_rec* pad_contacts,
                    const contact_rec* trace_contacts, int32_t px, int32_t py, push_span* span,
                    int from, int to) {
  int32_t sx1, sy1, sx2, sy2;
  if (!trc_seg_ends(segment, &sx1, &sy1, &sx2, &sy2)) return 0;
  push_span s{sx1, sy1, sx2, sy2};
  if (!trc_expand(px, py, &s.x1, &s.y1, &s.x2, &s.y2, to, segment->rec->net,
                  segment->rec->code & 63, 0)) {
    return 0;
  }
  drag_extent_snap(sx1, sy1, sx2, sy2, &s.x1, &s.y1, &s.x2, &s.y2, grid_size);
  int32_t lo = along(segment, s.x1, s.y1), hi = along(segment, s.x2, s.y2);
  if (lo > hi) {
    std::swap(lo, hi);
    s = {s.x2, s.y2, s.x1, s.y1};
  }
  const int32_t p = along(segment, px, py);
  if (p < lo || p > hi || hi - lo < grid_size) return 0;
  if (!push_via_find(segment, &s.x1, &s.y1, px, py, from, to, 1)) return 0;
  if (!push_via_find(segment, &s.x2, &s.y2, px, py, from, to, 0)) return 0;
  for (const contact_rec* c = trace_contacts; c; c = c->next) {
    if (!push_contact_split(segment, c->x, c->y, px, py, &s, from, to)) return 0;
  }
  for (const contact_rec* c = pad_contacts; c; c = c->next) {
    if (!c->pad || !c->pad->pad || !c->pad->pad->cmp) continue;  // vias need nothing here
    const pad_rec* pr = c->pad->pad;
    if (pad_hole_radius(pr->code) > 0 && (pr->mask & layer_bit(to))) continue;
    int32_t cx, cy;
    pad_contact_centre(c, seg_kind(segment), &cx, &cy);
    if (!push_contact_split(segment, cx, cy, px, py, &s, from, to)) return 0;
  }
  // The cuts must leave a stretch that still holds the push point.
  lo = along(segment, s.x1, s.y1);
  hi = along(segment, s.x2, s.y2);
  if (p < lo || p > hi || hi <= lo) return 0;
  *span = s;
  return 1;
}

namespace {

// A new via of the type and shape at (x, y) plus the shift offset.
bool via_place(int32_t x, int32_t y, uint32_t net, int code, int type, int shift) {
  int32_t dx = 0, dy = 0;
  if (shift) via_shift_offset(shift, &dx, &dy, code);
  return pad_new(x + dx, y + dy, nullptr, net, code, 0, shift, type, LAYER_MASK_ALL,
                 PAD_PIN_NONE) != nullptr;
}

}  // namespace

int layer_push_apply(const trc_handle* segment, const contact_rec* pad_contacts,
                     const contact_rec* trace_contacts, const push_span* span, int from, int to) {
  const trc_handle t = *segment;  // its keys and kind; the record may go
  const uint32_t net = segment->rec->net;
  const int code = segment->rec->code & 63;
  const int flags = segment->rec->flags & TRC_FILE_FLAGS;
  int32_t tx1, ty1, tx2, ty2;
  trc_seg_ends(segment, &tx1, &ty1, &tx2, &ty2);
  const int kind = seg_kind(segment);
  if (!trc_join_add_merge(span->x1, span->y1, span->x2, span->y2, from, net, code, flags, 1, 0)) {
    return 0;
  }
  if (!trc_join_add(span->x1, span->y1, span->x2, span->y2, to, net, code, flags, 1, 0)) return 0;
  trc_handle* n = trc_find_near(span->x1, span->y1, 1, to, kind);
  const int type = via_mask_to_type(layer_bit(from) | layer_bit(to));
  if (type < 0) {
    trc_handle_free(n);
    return 0;
  }
  const int shape = via_default_shape(type);
  int shift = via_shift_get();
  {
    int32_t dx, dy;
    if (shift && !via_shift_offset(shift, &dx, &dy, shape)) shift = 0;
  }
  bool ok = true;
  auto via_at = [&](int32_t x, int32_t y) {
    pad_handle* p = pad_touching(n, x, y, search_margin, 0);
    if (p) {
      pad_handle_free(p);
      return;
    }
    if (!via_place(x, y, net, shape, type, shift)) ok = false;
  };
  if (n) {
    const int32_t ends[2][2] = {{span->x1, span->y1}, {span->x2, span->y2}};
    for (const auto& e : ends) {
      if (!(e[0] == tx1 && e[1] == ty1) && !(e[0] == tx2 && e[1] == ty2)) via_at(e[0], e[1]);
    }
  }
  // The vias that were on the segment: useless ones go, others reach the
  // target layer too.
  int32_t lo = along(&t, span->x1, span->y1), hi = along(&t, span->x2, span->y2);
  if (lo > hi) std::swap(lo, hi);
  for (const contact_rec* c = pad_contacts; c && ok; c = c->next) {
    if (!c->pad || !c->pad->pad || c->pad->pad->cmp) continue;
    pad_handle* v = pad_at(c->pad->x, c->pad->y);
    if (!v || v->pad->cmp) {
      pad_handle_free(v);
      continue;
    }
    int32_t gx, gy;
    pad_contact_centre(c, kind, &gx, &gy);
    const int32_t u = along(&t, gx, gy);
    if (u < lo || u > hi) {  // left on the old layer: nothing changes for it
      pad_handle_free(v);
      continue;
    }
    uint32_t connected = 0;
    const int count = pad_conn_layers(v, &connected);
    if (count < 2 && (connected & layer_bit(to))) {
      pad_handle* owned = pad_handle_copy(pad_handle_new(), v);
      pad_remove(owned);
      pad_handle_free(owned);
    } else {
      const int vt = via_mask_to_type((connected | layer_bit(to)) & design_layers());
      if (vt >= 0) {
        const uint32_t mask = via_type_to_mask(vt) & design_layers();
        const int vcode =
            (v->pad->via_type & PAD_CODE_LOCKED) ? v->pad->code : via_default_shape(vt);
        if (mask != v->pad->mask || vcode != v->pad->code) {
          pad_handle w;
          pad_handle_copy(&w, v);
          const int out = pad_remove(&w);
          const int fits = drc_check_via(v->x, v->y, net, vcode, v->pad->rot, mask, vt, 0);
          if (out) pad_reinsert(&w);
          if (!fits) {
            ok = false;
          } else {
            const int full = (v->pad->via_type & ~PAD_VIA_TYPE_MASK) | vt;
            pad_set_fields(v, v->x, v->y, v->pad->code, v->pad->rot, mask);
            v->pad->via_type = static_cast<uint8_t>(full);
            pad_set_shape(v, vcode);
          }
        }
      }
    }
    pad_handle_free(v);
  }
  if (n && ok) {
    int32_t nx1, ny1, nx2, ny2;
    trc_seg_ends(n, &nx1, &ny1, &nx2, &ny2);
    const int32_t bx1 = std::min(nx1, nx2), bx2 = std::max(nx1, nx2);
    const int32_t by1 = std::min(ny1, ny2), by2 = std::max(ny1, ny2);
    for (const contact_rec* c = trace_contacts; c && ok; c = c->next) {
      if (c->x < bx1 || c->x > bx2 || c->y < by1 || c->y > by2) continue;
      if (along(&t, c->x, c->y) < lo || along(&t, c->x, c->y) > hi) continue;
      via_at(c->x, c->y);
    }
  }
  trc_handle_free(n);
  return ok ? 1 : 0;
}

int trc_layer_push(int32_t x, int32_t y, int layer) {
  trc_handle* t = trc_find_near(x, y, (grid_size + 1) / 2, layer, TRC_STRAIGHT);
  if (!t) return 0;
  int32_t x1, y1, x2, y2;
  trc_seg_ends(t, &x1, &y1, &x2, &y2);
  int32_t px = x, py = y;
  switch (seg_kind(t)) {
    case TRC_HOR:
      py = t->a;
      break;
    case TRC_VER:
      px = t->a;
      break;
    default:
      if (x >= std::min(x1, x2) && x <= std::max(x1, x2)) {
        py = trc_y_at_x(x1, y1, seg_kind(t), x);
      } else if (y >= std::min(y1, y2) && y <= std::max(y1, y2)) {
        px = trc_x_at_y(x1, y1, seg_kind(t), y);
      } else {
        trc_handle_free(t);
        return 0;
      }
      break;
  }
  const int to = layer == route_layer_1 ? route_layer_2 : route_layer_1;
  if (to < 1 || to > num_layers || to == layer) {
    trc_handle_free(t);
    return 0;
  }
  contact_rec* pads = trc_pad_contacts(t);
  contact_rec* traces = trc_contacts(t);
  push_span span{};
  int result = 0;
  edit_scope record;
  if (layer_push_plan(t, pads, traces, px, py, &span, layer, to) &&
      layer_push_apply(t, pads, traces, &span, layer, to)) {
    // Copper moved and vias came and went: the connection lists follow.
    design_changed(OBJ_TRC | OBJ_PAD);
    result = 1;
  }
  pad_contacts_free(pads);
  contacts_free(traces);
  trc_handle_free(t);
  if (result) {
    record.commit();
  } else {
    record.rollback();
  }
  return result;
}
