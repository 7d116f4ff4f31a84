#include "engine/edit/options_edit.h"

#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "engine/edit/edit_record.h"

int trace_sizes_store(const std::vector<trace_size_entry>& sizes) {
  edit_scope record;
  bool changed = false;
  for (const trace_size_entry& e : sizes) {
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
