// Not built yet: no copper is laid.
#include "engine/router/backtrack.h"

int route_backtrack(open_pt*, int) { return 0; }
int meet_best(CNODE*, int) { return 0; }
void backtrack_tree(CNODE*, int32_t, int32_t, int, int) {}
int line_reparent(CNODE*, int32_t, int32_t, int) { return 0; }
int32_t path_cost_back(const CNODE*, const CNODE*, int32_t, int32_t, int32_t, int32_t) { return 0; }
int join_to_start(int32_t, int32_t, int, int) { return 0; }
void route_via_place(int32_t, int32_t, int, int) {}
int route_point_conn(int32_t, int32_t, int, int) { return 0; }
void backtrack_reset() {}
