/*
 * Works out the net's new flag byte first and opens an edit record only when it differs.
 */
#include "engine/edit/route_run_marks.h"

#include "engine/db/flag_bits.h"
#include "engine/db/nets.h"
#include "engine/edit/edit_record.h"

int net_done_mark_set(uint32_t net, bool on) {
  net_rec* r = net_by_number(net);
  if (!r) return 0;
  const uint8_t flags =
      on ? static_cast<uint8_t>(r->flags | NET_DONE) : static_cast<uint8_t>(r->flags & ~NET_DONE);
  if (flags == r->flags) return 0;
  edit_scope edit;
  net_flags_set(r, flags);
  // Without this commit the scope would undo the flag on return.
  edit.commit();
  return 1;
}
