/*
 * Stores the values of the option dialogs, writing only what differs from the design. The store
 * functions that open an edit record share one pattern: compare, write, call design_changed once,
 * commit, and return 1, or 0 when nothing differed. The board and layer-stack stores also return
 * -1 for input they reject, before any record is opened. The functions at the end hand over to the
 * layer, rule and unit code without a record of their own.
 */
#include "engine/edit/options_edit.h"

#include <cstring>

#include "engine/db/design.h"
#include "engine/db/host_glue.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "engine/db/units.h"
#include "engine/edit/edit_record.h"
#include "libs/rtl/names.h"
#include "libs/rtl/str.h"

int trace_sizes_store(const std::vector<trace_size_entry>& sizes) {
  edit_scope record;
  bool changed = false;
  for (const trace_size_entry& e : sizes) {
    // Width and clearance are compared separately, so an entry that differs in one leaves the
    // other unwritten.
    if (trc_code_width(e.code) != e.width) {
      trc_code_width_set(e.code, e.width);
      changed = true;
    }
    if (trc_code_clearance(e.code) != e.clearance) {
      trc_code_clearance_set(e.code, e.clearance);
      changed = true;
    }
  }
  if (!changed) return 0;
  design_changed(0);
  record.commit();
  return 1;
}

int pad_fields_store(const std::vector<pad_field_value>& values) {
  edit_scope record;
  bool changed = false;
  for (const pad_field_value& v : values) {
    if (tech_get(v.code, v.group, v.field) == v.value) continue;
    // A value that tech_set refuses does not count as a change; if all are refused, the call
    // returns 0 without committing.
    if (tech_set(v.code, v.group, v.field, v.value)) changed = true;
  }
  if (!changed) return 0;
  design_changed(0);
  record.commit();
  return 1;
}

int padstack_store(uint32_t mask) {
  if (padstack_layers_get() == mask) return 0;
  edit_scope record;
  padstack_layers_set(mask);
  design_changed(0);
  record.commit();
  return 1;
}

// The values come back in the form board_values_store accepts for wave and clearance: any wave
// direction other than 'V' reads as 'H', and a negative outline clearance reads as 0. The name
// stays empty when the design has none to give.
board_values board_values_get() {
  board_values v;
  char name[DESIGN_NAME_MAX + 1] = "";
  if (design_name_get(name, sizeof name)) v.name = name;
  v.grid = grid_get();
  v.visual_grid = visual_grid_get();
  v.wave = wave_direction == 'V' ? 'V' : 'H';
  v.oversize_top = wave_oversize[PAD_GROUP_TOP];
  v.oversize_bottom = wave_oversize[PAD_GROUP_BOTTOM];
  v.drill_tolerance = drill_tolerance;
  const int32_t clearance = trc_code_clearance(TRC_CODE_BOARD);
  v.outline_clearance = clearance < 0 ? 0 : clearance;
  return v;
}

int board_values_store(const board_values& v) {
  // Every value is checked before anything is written: the design name and
  // the grids are no part of the record's journal.
  if (v.grid < 1 || v.visual_grid < 1 || v.name.empty() || v.name.size() > DESIGN_NAME_MAX ||
      (v.wave != 'H' && v.wave != 'V') || v.oversize_top < 0 || v.oversize_bottom < 0 ||
      v.drill_tolerance < 0 || v.outline_clearance < 0)
    return -1;
  char name[DESIGN_NAME_MAX + 1];
  str_copy(name, v.name.c_str(), sizeof name);
  name_normalize(name);
  // Normalizing can empty a name that passed the length check, so it is tested again.
  if (name[0] == '\0') return -1;
  const board_values old = board_values_get();
  edit_scope record;
  bool changed = false;
  if (v.grid != old.grid) {
    grid_set(v.grid);
    changed = true;
  }
  if (v.visual_grid != old.visual_grid) {
    visual_grid_set(v.visual_grid);
    changed = true;
  }
  // The normalized name is compared, so input that differs only in what normalizing removes is no
  // change.
  if (old.name != name) {
    design_name_set(name);
    changed = true;
  }
  const bool tech = v.wave != old.wave || v.oversize_top != old.oversize_top ||
                    v.oversize_bottom != old.oversize_bottom ||
                    v.drill_tolerance != old.drill_tolerance;
  if (tech) {
    // The four values below are plain variables written directly, so the journal call has to come
    // while they still hold their old contents.
    tech_journal();
    wave_direction = v.wave;
    wave_oversize[PAD_GROUP_TOP] = v.oversize_top;
    wave_oversize[PAD_GROUP_BOTTOM] = v.oversize_bottom;
    drill_tolerance = v.drill_tolerance;
    changed = true;
  }
  // The raw clearance is read again because board_values_get shows a negative one as 0. With -1
  // stored, a request for 5 writes nothing and does not count as a change.
  if (v.outline_clearance != old.outline_clearance && trc_code_clearance(TRC_CODE_BOARD) >= 0) {
    trc_code_clearance_set(TRC_CODE_BOARD, v.outline_clearance);
    changed = true;
  }
  if (!changed) return 0;
  // Pads are named as affected only when a wave, oversize or drill value changed; name, grid and
  // clearance changes pass 0.
  design_changed(tech ? OBJ_PAD : 0);
  record.commit();
  return 1;
}

int layer_stack_store(const char* expression) {
  // A text of exactly LAYER_STACK_TEXT_SIZE characters is refused too, as the terminator needs a
  // place.
  if (expression == nullptr || std::strlen(expression) >= LAYER_STACK_TEXT_SIZE) return -1;
  if (std::strcmp(expression, layer_stack_text) == 0) return 0;
  // Parsed on a copy of the table first: a wrong text changes nothing.
  const layer_pairs_table parsed = layer_pairs_parsed;
  int error = 0;
  int position = 0;
  // The parser works on the live table, so a failure puts the saved copy back. The error code and
  // position are not passed on to the caller.
  if (!layer_pairs_parse(expression, &error, &position)) {
    layer_pairs_parsed = parsed;
    return -1;
  }
  edit_scope record;
  str_copy(layer_stack_text, expression);
  via_spans_restore();
  layer_count_prev = num_layers;
  design_changed(OBJ_LAY | OBJ_PAD);
  record.commit();
  return 1;
}

int layer_pairs_store(int pairs) {
  // A count outside 0 to 15 returns 0, the same as an unchanged one, so the caller cannot tell
  // them apart.
  if (pairs < 0 || pairs > 15 || pairs == layer_inner_pairs()) return 0;
  return layer_set_inner_pairs(pairs);
}

int rule_level_value() { return rule_level_get(); }
void rule_level_store(int level) { rule_level_set(level); }
int board_unit_value() { return board_unit_get(); }
void board_unit_store(int unit) { board_unit_set(unit); }
