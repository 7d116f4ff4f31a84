// Not built yet: no via place is offered.
#include "engine/router/via_place.h"

void via_points_from(open_pt*, CNODE*, int) {}
void via_try_on_line(CNODE*, int32_t, int32_t, CNODE*, int32_t, int32_t, int, int) {}
int place_via_pnts(via_pt*, CNODE*, int32_t, int32_t, int32_t, int, int, int, int) { return 0; }
void project_via_pnt(const via_pt*, CNODE*, CNODE*, int32_t, int) {}
void via_place_reset() {}
