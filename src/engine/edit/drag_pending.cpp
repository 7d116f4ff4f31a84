// Placeholders until the segment drag lands: nothing is dragged.
#include "engine/edit/drag.h"

int trc_drag(int32_t, int32_t, int32_t, int32_t, int) { return 0; }
int trc_drag_seg(const trc_handle*, int32_t, int32_t, int32_t, int32_t) { return 0; }
void drag_extent_snap(int32_t, int32_t, int32_t, int32_t, int32_t*, int32_t*, int32_t*, int32_t*,
                      int) {}
