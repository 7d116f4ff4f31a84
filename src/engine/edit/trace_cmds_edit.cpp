// The store work of the trace edit commands: deleting one object with its
// stubs, and the via shift change.
#include "engine/edit/trace_cmds_edit.h"

#include "engine/db/drc.h"
#include "engine/db/flag_bits.h"
#include "engine/db/nets.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/trc_join.h"

int trc_delete_object(const trc_handle* object, int stub_kind) {
  if (!object || !object->rec || (object->kind & TRC_UNSTORED)) return 0;
  trc_handle h = *object;
  const int kind = h.kind & ~TRC_UNSTORED;
  const int layer = static_cast<int>(h.layer);
  const uint32_t net = h.rec->net;
  const int code = h.rec->code;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  const bool straight = (kind & TRC_STRAIGHT) && trc_seg_ends(&h, &x1, &y1, &x2, &y2);
  edit_scope record;
  if (!trc_remove(&h)) return 0;
  trc_record_free(&h);
  const bool stubbed =
      stub_kind == TRC_HOR || stub_kind == TRC_VER || stub_kind == TRC_D45 || stub_kind == TRC_D135;
  if (straight && stubbed) trc_stub_cleanup(x1, y1, x2, y2, layer, net, code, stub_kind);
  design_changed(OBJ_TRC);
  record.commit();
  return 1;
}

int via_shift_change(pad_handle* via, int code) {
  if (!via || !via->pad || via->pad->cmp || code < 0 || code > 4) return 0;
  const int own = via->pad->flags & PAD_SHIFT_MASK;
  if (code == own) return -1;
  // The grid point is where the via's traces meet it: its position less its
  // own offset (snapping the position could move it off its traces).
  int32_t odx = 0, ody = 0, dx = 0, dy = 0;
  if (own) via_shift_offset(own, &odx, &ody, via->pad->code);
  if (code) via_shift_offset(code, &dx, &dy, via->pad->code);
  const int32_t x = via->x - odx + dx, y = via->y - ody + dy;
  if (x == via->x && y == via->y) return -1;
  edit_scope record;
  bool clear = false;
  {
    // The check with the via lifted out of the store (it would stand in its
    // own way), in a nested level that is undone at once: the via is back
    // on every path, and a refusal leaves nothing to undo or redraw.
    edit_scope trial;
    pad_handle lifted;
    pad_handle_copy(&lifted, via);
    if (pad_remove(&lifted)) {
      const pad_rec* p = lifted.pad;
      clear = !pad_exists_at(x, y) &&
              drc_check_via(x, y, p->net, p->code, p->rot, p->mask, p->via_type, 0) != 0;
    }
    trial.rollback();
  }
  if (!clear) return 0;
  if (!pad_move(via, x, y)) return 0;
  pad_flags_set(via, static_cast<uint8_t>((via->pad->flags & ~PAD_SHIFT_MASK) | code));
  design_changed(OBJ_PAD);
  record.commit();
  return 1;
}
