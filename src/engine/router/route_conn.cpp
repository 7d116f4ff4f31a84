// Not built yet: a connection finds no start.
#include "engine/router/route_conn.h"

int32_t route_ends[4] = {0, 0, 0, 0};
uint32_t autoroute_code = 0;
int32_t autoroute_half_width = 0;
int32_t autoroute_clear = 0;
uint32_t start_line_made = 0;

int route_connection(conn_rec*, uint32_t) { return 1; }
start_pt* start_pt_new(int32_t, int32_t, int32_t, uint8_t, uint32_t) { return nullptr; }
void start_pt_add(int32_t, int32_t, int32_t, uint8_t, uint32_t, int) {}
start_pt* side_targets(int) { return nullptr; }
void start_pts_free() {}
void flood_trc(const trc_handle*, int) {}
void flood_pad(const pad_handle*, int) {}
void start_from_trc(const trc_handle*, int) {}
void start_from_pad(const pad_handle*, int) {}
void probe_start(int32_t, int32_t, int, int, int, int) {}
void pad_exit_rework(const pad_handle*, int, int) {}
int route_generations() { return 4; }
int expand_point(open_pt*, int) { return 0; }
void route_conn_reset() {
  route_ends[0] = route_ends[1] = route_ends[2] = route_ends[3] = 0;
  autoroute_code = 0;
  autoroute_half_width = autoroute_clear = 0;
  start_line_made = 0;
}
