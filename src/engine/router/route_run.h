// The route run's passes (orthogonal, all-direction, via reduction): the
// classification and order of the connections, the pick of the next one,
// the record of each outcome and the clean-up after each routed connection.
#pragma once

#include <cstdint>

struct conn_rec;

extern uint32_t autoroute_net;    // the net of the connection being routed
extern uint32_t route_via_count;  // vias placed for the connection being routed

int route_pass_ortho();
int route_pass_all_dir();
int route_pass_via_reduce();
int route_pass();
int route_connections();
void conn_classify_all();
conn_rec* conn_pick();
void conn_record(conn_rec* conn, uint32_t net, int outcome);
int route_conn_cmp(const conn_rec* a, const conn_rec* b);
void route_run_reset();
