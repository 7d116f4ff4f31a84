// Not built yet: a pass routes nothing.
#include "engine/router/route_run.h"

uint32_t autoroute_net = 0;
uint32_t route_via_count = 0;

int route_pass_ortho() { return 0; }
int route_pass_all_dir() { return 0; }
int route_pass_via_reduce() { return 0; }
int route_pass() { return 0; }
int route_connections() { return 0; }
void conn_classify_all() {}
conn_rec* conn_pick() { return nullptr; }
void conn_record(conn_rec*, uint32_t, int) {}
int route_conn_cmp(const conn_rec*, const conn_rec*) { return 0; }
void route_run_reset() {
  autoroute_net = 0;
  route_via_count = 0;
}
