// Placing a component text on the edit record (cmp_text_edit.h).
#include "engine/edit/cmp_text_edit.h"

#include "engine/db/cmp.h"
#include "engine/db/nets.h"
#include "engine/disp/disp_state.h"
#include "engine/edit/edit_record.h"
#include "libs/graph/trig.h"

bool cmp_text_shown(const cmp_rec* c, int which) {
  if (!c || !disp_flag(DISP_CMP_OUTLINE)) return false;
  // Any `which` other than CMP_TEXT_NAME is answered with the value text's switch.
  return disp_flag(which == CMP_TEXT_NAME ? DISP_CMP_REFDES : DISP_CMP_VALUE) != 0;
}

int cmp_text_place(cmp_rec* c, int which, int32_t offset_x, int32_t offset_y, int angle) {
  if (!c || (which != CMP_TEXT_NAME && which != CMP_TEXT_ALIAS)) return 0;
  edit_scope scope;
  // Journalled before the first field is written, so the record holds the old placement.
  cmp_journal(c);
  cmp_text& t = which == CMP_TEXT_NAME ? c->name_text : c->alias_text;
  t.x = offset_x;
  t.y = offset_y;
  // The second remainder brings negative angles into range: -5760 becomes 17280, and a full 23040
  // becomes 0.
  t.angle = static_cast<uint16_t>(((angle % ANGLE_FULL) + ANGLE_FULL) % ANGLE_FULL);
  design_changed(OBJ_CMP);
  scope.commit();
  return 1;
}
