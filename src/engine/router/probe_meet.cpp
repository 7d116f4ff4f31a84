// Not built yet: nothing is stored.
#include "engine/router/probe_meet.h"

CNODE* store_probe_line(line_cand*, int32_t, int32_t, CNODE*, int, int) { return nullptr; }
int line_better_parent(line_cand*, int32_t, int32_t, int32_t, int32_t, int) { return 0; }
int line_split_retry(line_cand*, int32_t, int32_t, int) { return 0; }
void meet_scan(CNODE*, int) {}
void meet_points_add(CNODE*, int32_t, int32_t, int32_t) {}
CNODE* store_stub_line(line_cand*, int) { return nullptr; }
void probe_meet_reset() {}
