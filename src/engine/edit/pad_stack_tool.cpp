/*
 * Checks a requested layer mask first and opens the edit record only for a real change, so
 * refusals leave nothing to undo.
 */
#include "engine/edit/pad_stack_tool.h"

#include "engine/db/design.h"
#include "engine/db/flag_bits.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/edit/edit_record.h"

int padstack_mask_set(pad_handle* h, uint32_t mask) {
  if (!h || !h->pad) return PADSTACK_EMPTY_MASK;
  // Shifting a 32-bit value by 32 is undefined, hence the split; 4 layers give 0xF.
  const uint32_t stack = num_layers >= 32 ? ~0u : (1u << num_layers) - 1u;
  mask &= stack;
  if (mask == 0) return PADSTACK_EMPTY_MASK;
  int via_type = h->pad->via_type;
  if (!h->pad->cmp) {
    const int t = via_mask_to_type(mask);
    if (t < 0) return PADSTACK_NO_VIA_TYPE;
    // Only the type bits are replaced; the byte's other bits stay.
    via_type = (via_type & ~PAD_VIA_TYPE_MASK) | t;
  }
  if (mask == h->pad->mask && via_type == h->pad->via_type) return PADSTACK_SET;
  edit_scope record;
  // The field change keeps the whole old record (the via-type byte with it)
  // in the edit record.
  pad_set_fields(h, h->x, h->y, h->pad->code, h->pad->rot, mask);
  h->pad->via_type = static_cast<uint8_t>(via_type);
  design_changed(OBJ_PAD);
  record.commit();
  return PADSTACK_SET;
}
