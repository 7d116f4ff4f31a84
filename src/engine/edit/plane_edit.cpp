/*
 * Compares each layer's plane net with the wanted one and commits only if one differs.
 */
#include "engine/edit/plane_edit.h"

#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/edit/edit_record.h"

int plane_nets_store(const uint32_t nets[32]) {
  edit_scope record;
  bool changed = false;
  // Layers count from 1, slots from 0.
  for (int layer = 1; layer <= 32; ++layer) {
    if (plane_net[layer - 1] == nets[layer - 1]) continue;
    plane_net_set(layer, nets[layer - 1]);
    changed = true;
  }
  if (!changed) return 0;
  design_changed(OBJ_LAY | OBJ_NET);
  record.commit();
  return 1;
}
