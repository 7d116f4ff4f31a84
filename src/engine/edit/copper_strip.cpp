#include "engine/edit/copper_strip.h"

#include <vector>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/trace_edit.h"
#include "engine/edit/via_edit.h"
#include "libs/rtl/basetypes.h"

namespace {

int count_copper(trc_handle*, void* context) {
  ++*static_cast<int*>(context);
  return 0;
}

int copper_objects() {
  int n = 0;
  for (int layer = 1; layer <= num_layers && layer <= LAYER_MAX; ++layer)
    trc_for_each(layer, TRC_ALL, count_copper, &n);
  return n;
}

std::vector<pad_handle> all_vias() {
  std::vector<pad_handle> vias;
  pad_for_each(
      [](pad_handle* h, void* context) {
        if (!h->pad->cmp) static_cast<std::vector<pad_handle>*>(context)->push_back(*h);
        return 0;
      },
      &vias);
  return vias;
}

}  // namespace

int copper_strip_all(int* copper) {
  edit_scope record;
  const int before = copper_objects();
  const size_t vias_before = all_vias().size();
  // Every net's copper on every copper layer, everywhere; the vias that
  // connected it go with it.
  trc_cut_area(ANY_NET, 255, 255, 0xFFFFFFFFu, NO_POINT, 0, 0, 0, 1);
  // Vias that still touch something (a pad, another via) are taken one by
  // one.
  for (const pad_handle& v : all_vias()) via_remove(&v);
  if (copper) *copper = before - copper_objects();
  const int removed = static_cast<int>(vias_before - all_vias().size());
  record.commit();
  return removed;
}
