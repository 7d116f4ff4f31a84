// Not built yet: every entry answers as if the lists were empty.
#include "engine/router/open_points.h"

int open_add(CNODE*, int32_t, int32_t, int32_t, int, int, int32_t, int, int) { return 1; }
int open_add_cost(CNODE*, int32_t, int32_t, int32_t, int, int, int) { return 0; }
int32_t open_add_cost_via(CNODE*, int32_t, int32_t, int32_t, int, int, int) { return 0; }
int32_t open_add_on_line(CNODE*, int32_t, int32_t, int32_t, int, int, int32_t, int) { return 0; }
void open_add_meet(CNODE*, int32_t, int, int32_t, int) {}
open_pt* open_take(int*) { return nullptr; }
open_pt* open_first(int) { return nullptr; }
open_pt* open_unlink(open_pt* point, int) { return point; }
void open_free(open_pt*) {}
void open_recost_line(const line_rec*, int32_t, int) {}
open_pt* open_find_meet(int32_t, int32_t, int, int) { return nullptr; }
void open_lists_free() {}
void open_points_reset() {}
