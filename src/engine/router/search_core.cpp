// Not built yet: a stored line opens no point.
#include "engine/router/search_core.h"

void line_expand(CNODE*, int) {}
void line_launch(CNODE*, int32_t, int, int) {}
void line_expand_near(CNODE*, int32_t, int, int) {}
int obstacle_box(const void*, uint32_t, int, int, int32_t*) { return 0; }
int32_t pos_conv(int32_t, int32_t, int, int) { return -60000; }
void route_conn_end() {}
void route_conn_erase() {}
void search_core_reset() {}
