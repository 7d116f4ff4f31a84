/*
 * Replaces the code and type bits of one stored record, and opens an edit record only once it
 * knows that something will change.
 */
#include "engine/edit/trc_change.h"

#include "engine/db/flag_bits.h"
#include "engine/db/nets.h"
#include "engine/db/trc.h"
#include "engine/edit/edit_record.h"

int trc_code_type_set(trc_handle* h, int code, int type) {
  if (!h || !h->rec || (h->kind & TRC_UNSTORED) || h->tag != TRC_TAG) return 0;
  const trc_rec* r = h->rec;
  // Code byte 0xC5 set to 3 becomes 0xC3.
  const int new_code = (r->code & ~0x3F) | (code & 0x3F);
  const int new_flags = (r->flags & ~TRC_VARIABLE) | (type == TRC_VARIABLE ? TRC_VARIABLE : 0);
  if (new_code == r->code && new_flags == r->flags) return 0;
  edit_scope record;
  if (!trc_head_set(h, r->net, new_code, new_flags)) return 0;
  design_changed(OBJ_TRC);
  record.commit();
  return 1;
}
