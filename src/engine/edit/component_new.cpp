#include "engine/edit/component_new.h"

#include <cstring>

#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/nets.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/edit/component_edit.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/trace_bulk.h"
#include "engine/files/shape_pads.h"
#include "engine/files/shplib.h"
#include "host/backlog.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/str.h"

namespace {

// The copper and pads over the component's extent drawn again after it was
// erased or drawn (what it shared pixels with looks as a redraw draws it).
void touch_cmp(const cmp_rec* c) {
  int32_t x0, y0, x1, y1;
  cmp_extent(c, &x0, &y0, &x1, &y1);
  area_touch_up(x0, y0, x1, y1);
}

uint16_t clamp16(int v) { return static_cast<uint16_t>(v < 0 ? 0 : v > 65535 ? 65535 : v); }

void set_text_size(cmp_text* t, int height, int width, int thickness) {
  t->height = clamp16(height);
  t->width = clamp16(width);
  t->line = clamp16(thickness * 10);
}

}  // namespace

cmp_rec* cmp_new_cmd(int32_t x, int32_t y, shape_rec* shape, const char* name, const char* value,
                     int32_t rotation) {
  if (!shape || !name || !value) return nullptr;
  edit_scope scope;
  // No pin is stored with a pad code the design does not define.
  if (!shape_pad_codes_ready(shape)) return nullptr;  // the scope rolls back
  cmp_rec* c = cmp_new_from_shape(x, y, shape, name, value, rotation, 0);
  if (!c) return nullptr;  // the scope rolls back
  design_changed(OBJ_CMP | OBJ_PAD);
  cmp_draw(c);
  touch_cmp(c);
  scope.commit();
  backanno_log_entry(2, c->name, c->alias, shape->name);
  return c;
}

int cmp_fit_right(const shape_rec* shape, int32_t x, int32_t y, int32_t rotation, int32_t* fit_x) {
  if (!shape) return 0;
  // Past the working area's right edge no position can fit: the search
  // ends there instead of running on.
  for (int64_t at = x; at <= WORLD_LIMIT; ++at) {
    if (shp_fit_test(shape, static_cast<int32_t>(at), y, rotation, 0)) {
      if (fit_x) *fit_x = static_cast<int32_t>(at);
      return 1;
    }
  }
  return 0;
}

int cmp_change_cmd(cmp_rec* c, const cmp_change_values& v) {
  if (!c) return 0;
  const bool rename = v.name != c->name;
  const bool new_value = v.value != c->alias;
  if (rename && !cmp_name_valid(v.name.c_str())) return 0;
  if (new_value && !cmp_alias_valid(v.value.c_str())) return 0;
  edit_scope scope;
  if (v.x != c->x || v.y != c->y || v.rotation != c->rotation) {
    const int keep = place_rotation;
    place_rotation = v.rotation;
    cmp_move_to(c, v.x, v.y, 0);
    place_rotation = keep;
  }
  cmp_erase(c);
  touch_cmp(c);
  cmp_journal(c);
  if (new_value) {
    backanno_log_entry(5, c->name, c->alias, v.value.c_str());
    str_copy(c->alias, v.value.c_str());
  }
  set_text_size(&c->alias_text, v.value_height, v.value_width, v.value_thickness);
  if (rename) {
    const std::string old = c->name;
    backanno_log_entry(4, old.c_str(), old.c_str(), v.name.c_str());
    str_copy(c->name, v.name.c_str());
    cmp_list_resort();
  }
  set_text_size(&c->name_text, v.name_height, v.name_width, v.name_thickness);
  design_changed(OBJ_CMP);
  cmp_draw(c);
  touch_cmp(c);
  scope.commit();
  return 1;
}

int cmp_shape_replace_all_cmd(shape_rec* old_shape, shape_rec* new_shape) {
  if (!old_shape || !new_shape || old_shape == new_shape) return 0;
  int changed = 0;
  edit_scope scope;
  if (!shape_pad_codes_ready(new_shape)) return 0;  // the scope rolls back
  for (cmp_rec* c = cmp_list; c; c = c->next) {
    if (c->shape != old_shape) continue;
    cmp_erase(c);
    touch_cmp(c);
    if (cmp_change_shape_near(c, new_shape) == 0) ++changed;
    cmp_draw(c);
    touch_cmp(c);
  }
  if (changed) design_changed(OBJ_CMP | OBJ_PAD);
  scope.commit();
  return changed;
}

cmp_att_map cmp_atts_own(const cmp_rec* c) {
  cmp_att_map m;
  if (!c) return m;
  for (const att_node* n = c->atts; n; n = n->next) m[att_name(n)] = att_value(n);
  return m;
}

int cmp_atts_apply_cmd(cmp_rec* c, const cmp_att_map& loaded, const cmp_att_map& edited) {
  if (!c) return 0;
  for (const auto& [k, val] : edited)
    if (!att_name_valid(k.c_str()) || !att_value_valid(val.c_str())) return -1;
  const cmp_att_map before = cmp_atts_own(c);
  edit_scope scope;
  cmp_journal(c);
  for (const auto& kv : loaded)
    if (att_node* n = att_find(&c->atts, kv.first.c_str())) att_delete(&c->atts, n);
  for (const auto& [k, val] : edited) {
    if (!att_set(&c->atts, k.c_str(), val.c_str())) return -1;  // the scope rolls back
  }
  // The same list as before: the record is dropped, so the design is not
  // marked changed.
  if (cmp_atts_own(c) == before) return 0;  // the scope rolls back
  // Attribute edits are kept in the design file: a change marks the design
  // changed, so that closing it asks to save them.
  design_changed(OBJ_CMP);
  scope.commit();
  return 1;
}

int cmp_glue_set_cmd(const std::vector<cmp_rec*>& components, int glue) {
  int changed = 0;
  edit_scope scope;
  for (cmp_rec* c : components) {
    if (!c || ((c->flags & CMP_GLUED) != 0) == (glue != 0)) continue;
    cmp_erase(c);
    touch_cmp(c);
    cmp_journal(c);
    if (glue)
      c->flags = static_cast<uint8_t>(c->flags | CMP_GLUED);
    else
      c->flags = static_cast<uint8_t>(c->flags & ~CMP_GLUED);
    cmp_draw(c);
    touch_cmp(c);
    ++changed;
  }
  if (changed) design_changed(OBJ_CMP);
  scope.commit();
  return changed;
}
