#include "engine/edit/cleanup_marks.h"

#include <vector>

#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/edit_record.h"

int trc_route_marks_clear(int kinds) {
  // The marked objects are gathered first: a flag change moves no record,
  // but the walk need not rely on that.
  std::vector<trc_handle> marked;
  trc_for_each(
      0, kinds,
      [](trc_handle* h, void* context) {
        if (h->rec->flags & TRC_AUTOROUTED) {
          trc_handle copy;
          trc_handle_copy(&copy, h);
          static_cast<std::vector<trc_handle>*>(context)->push_back(copy);
        }
        return TRC_GO_ON;
      },
      &marked);
  if (marked.empty()) return 0;
  edit_scope edit;
  for (trc_handle& h : marked)
    trc_head_set(&h, h.rec->net, h.rec->code, h.rec->flags & ~TRC_AUTOROUTED);
  edit.commit();
  return static_cast<int>(marked.size());
}
