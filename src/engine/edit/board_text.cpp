// The board text changes on the edit record (board_text.h).
#include "engine/edit/board_text.h"

#include "engine/db/nets.h"
#include "engine/db/text.h"
#include "engine/edit/edit_record.h"
#include "libs/rtl/str.h"

namespace {

// Compares addresses only and never reads through t, so a pointer to a text no longer listed can
// be passed.
bool stored(const txt_rec* t) {
  for (const txt_rec* r = txt_list; r; r = r->next)
    if (r == t) return true;
  return false;
}

// Leaves next and flag alone, so an updated text keeps its place in the list.
void take_fields(txt_rec* t, const txt_rec& v) {
  t->x = v.x;
  t->y = v.y;
  t->height = v.height;
  t->width = v.width;
  t->line = v.line;
  t->rot = v.rot;
  t->layer = v.layer;
  str_copy(t->text, v.text, sizeof t->text);
}

}  // namespace

txt_rec* board_text_add(const txt_rec& values) {
  edit_scope scope;
  txt_rec* t = txt_new();
  take_fields(t, values);
  // take_fields skips the flag, so one set in values does not carry over.
  t->flag = 0;
  txt_insert(t);
  design_changed(OBJ_TXT);
  scope.commit();
  return t;
}

int board_text_update(txt_rec* t, const txt_rec& values) {
  if (!t || !stored(t)) return 0;
  edit_scope scope;
  // Must precede take_fields, which overwrites the old values in t.
  txt_journal(t);
  take_fields(t, values);
  design_changed(OBJ_TXT);
  scope.commit();
  return 1;
}

int board_text_remove(txt_rec* t) {
  // Tested before the scope opens, so a refused call starts no edit.
  if (!t || !stored(t)) return 0;
  edit_scope scope;
  txt_delete(t);
  design_changed(OBJ_TXT);
  scope.commit();
  return 1;
}
