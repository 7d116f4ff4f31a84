#include "engine/router/via_expand.h"

#include <algorithm>

#include "engine/edit/trace_edit.h"
#include "engine/router/line_store.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"

namespace {

constexpr uint32_t kFreeNet = NO_NET;

uint32_t probe_net = kFreeNet;
int probe_code = 0;

}  // namespace

void probe_net_set(uint32_t net, int code) {
  probe_net = net;
  probe_code = code;
}

uint32_t probe_net_get() { return probe_net; }
int probe_code_get() { return probe_code; }

int probe_extent(int32_t c, int32_t p, int32_t* lo, int32_t* hi, int d, int layer, int flag) {
  if (d != 1 && d != 2 && d != 4 && d != 8) return 0;
  int32_t x, y, x1, y1, x2, y2;
  line_frame_to_xy(d, c, p, &x, &y);
  line_frame_to_xy(d, c, *lo, &x1, &y1);
  line_frame_to_xy(d, c, *hi, &x2, &y2);
  if (!trc_expand(x, y, &x1, &y1, &x2, &y2, layer, probe_net, probe_code, flag)) return 0;
  // The free-extent routine gives end 1 the smaller x (the smaller y on a
  // vertical line): the end with the smaller position in every frame.
  int32_t c1, p1, c2, p2;
  line_xy_to_frame(d, x1, y1, &c1, &p1);
  line_xy_to_frame(d, x2, y2, &c2, &p2);
  *lo = std::min(p1, p2);
  *hi = std::max(p1, p2);
  return 1;
}

void via_pts_free(via_pt* list) {
  while (list) {
    via_pt* next = list->next;
    blk_free(via_pt_pool, list);
    list = next;
  }
}

via_pt* via_pts_append(via_pt** list, int32_t x, int32_t y) {
  auto* pt = static_cast<via_pt*>(blkget(via_pt_pool));
  pt->next = nullptr;
  pt->x = x;
  pt->y = y;
  while (*list) list = &(*list)->next;
  *list = pt;
  return pt;
}

void via_expand_reset() {
  probe_net = kFreeNet;
  probe_code = 0;
}
