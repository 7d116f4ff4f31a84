// Placing a component text on the edit record (cmp_text_edit.h).
#include "engine/edit/cmp_text_edit.h"

#include "engine/db/cmp.h"
#include "engine/db/nets.h"
#include "engine/disp/cmp_draw.h"
#include "engine/disp/disp_state.h"
#include "engine/edit/edit_record.h"
#include "host/gfx.h"
#include "libs/graph/trig.h"

namespace {

void text_draw(cmp_rec* c, int which, int rop) {
  if (which == CMP_TEXT_NAME)
    cmp_name_draw(c, rop);
  else
    cmp_alias_draw(c, rop);
}

}  // namespace

bool cmp_text_shown(const cmp_rec* c, int which) {
  if (!c || !disp_flag(DISP_CMP_OUTLINE)) return false;
  return disp_flag(which == CMP_TEXT_NAME ? DISP_CMP_REFDES : DISP_CMP_VALUE) != 0;
}

int cmp_text_place(cmp_rec* c, int which, int32_t offset_x, int32_t offset_y, int angle) {
  if (!c || (which != CMP_TEXT_NAME && which != CMP_TEXT_ALIAS)) return 0;
  const bool shown = cmp_text_shown(c, which);
  edit_scope scope;
  if (shown) text_draw(c, which, 2);
  cmp_journal(c);
  cmp_text& t = which == CMP_TEXT_NAME ? c->name_text : c->alias_text;
  t.x = offset_x;
  t.y = offset_y;
  t.angle = static_cast<uint16_t>(((angle % ANGLE_FULL) + ANGLE_FULL) % ANGLE_FULL);
  if (shown) text_draw(c, which, 0);
  design_changed(OBJ_CMP);
  scope.commit();
  gfx_flush();
  return 1;
}
