#include "engine/edit/cleanup_marks.h"

#include <vector>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/edit_record.h"
#include "libs/rtl/basetypes.h"

int trc_route_marks_clear(int kinds) {
  // The marked objects are gathered first: a flag change moves no record,
  // but the walk need not rely on that. The straight pieces are looked for
  // only in the boxes that hold the marked ones.
  std::vector<trc_handle> marked;
  const trc_walk_fn gather = [](trc_handle* h, void* context) {
    if (h->rec->flags & TRC_AUTOROUTED) {
      trc_handle copy;
      trc_handle_copy(&copy, h);
      static_cast<std::vector<trc_handle>*>(context)->push_back(copy);
    }
    return TRC_GO_ON;
  };
  // The boxes help only while they lie within the world that sweeps reach
  // (before the first clear they are the whole world): else every object
  // is looked at.
  bool boxed = true;
  for (int l = 1; l <= num_layers && l <= LAYER_MAX; ++l) {
    int32_t x1, y1, x2, y2;
    if (trc_marked_box(l, &x1, &y1, &x2, &y2) &&
        (x1 < -WORLD_LIMIT || y1 < -WORLD_LIMIT || x2 > WORLD_LIMIT || y2 > WORLD_LIMIT))
      boxed = false;
  }
  int rest = kinds;
  if (boxed && (kinds & TRC_STRAIGHT)) {
    trc_sweep_marked(-WORLD_LIMIT, -WORLD_LIMIT, WORLD_LIMIT, WORLD_LIMIT, 0, kinds & TRC_STRAIGHT,
                     gather, &marked);
    rest &= ~TRC_STRAIGHT;
  }
  if (rest) trc_for_each(0, rest, gather, &marked);
  if (!marked.empty()) {
    edit_scope edit;
    for (trc_handle& h : marked)
      trc_head_set(&h, h.rec->net, h.rec->code, h.rec->flags & ~TRC_AUTOROUTED);
    edit.commit();
  }
  // No straight piece of the layers walked carries the mark now.
  if ((kinds & TRC_STRAIGHT) == TRC_STRAIGHT)
    for (int l = 1; l <= num_layers && l <= LAYER_MAX; ++l) trc_marked_box_clear(l);
  return static_cast<int>(marked.size());
}
