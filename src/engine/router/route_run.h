// The route run's passes (orthogonal, all-direction, via reduction): the
// classification and order of the connections, the pick of the next one,
// the record of each outcome and the clean-up after each routed connection.
//
// Outcomes of routing one connection (route_connection, route_conn.h):
//   0 routed: clean-up, progress, the record is freed;
//   1, 3, 4, 5, 6 failed: recorded (failure mark, moved to the end of its
//     net's list and drawn in autoroute_fail_color);
//   2 the user stopped the run: the pass ends, the record stays first;
//   7 routed and the user asked to stop: progress, then the pass ends.
#pragma once

#include <cstdint>

struct cmp_rec;
struct conn_rec;

extern uint32_t autoroute_net;    // the net of the connection being routed
extern uint32_t route_via_count;  // vias placed for the connection being routed

// The orthogonal pass, then (outside a bus run) the all-direction pass.
// 1 when the orthogonal pass was stopped, else 0.
int route_pass_ortho();
// The all-direction pass, then the unrouted report or the via-reduction
// pass. 2 when it was stopped, else 0 or the via-reduction pass's answer.
int route_pass_all_dir();
// The via-reduction pass: every net in scope re-routed in turn. 3 when the
// user stopped it, else 0.
int route_pass_via_reduce();
// One pass with the current profile, then the router's mark cleared on all
// copper. The answer of route_connections.
int route_pass();
// Classifies, then routes the connections one by one: 1 when the lists were
// worked off (or a bus run reached its end), 0 when the run was stopped.
int route_connections();
// Gives every connection in scope its class (0..4) and sorts it again.
void conn_classify_all();
// Marks the bus-class end of a short connection between pins of one
// component row: axis 1 horizontal, 2 vertical.
void conn_mark_ends(conn_rec* conn, int axis);
// 1 when an end was marked, 0 when the component's first pins do not form a
// row across the axis (or there is no component).
int conn_mark_by_pins(conn_rec* conn, const cmp_rec* cmp, int32_t x, int32_t y, int axis);
// The next connection to route (sets autoroute_net); null when none is left.
// Connections whose ends are found joined are freed and counted on the way.
conn_rec* conn_pick();
// Records the outcome of the first connection of the net's list (see above).
void conn_record(conn_rec* conn, uint32_t net, int outcome);
// The order of the router's connection lists for list_insert_sorted: 1 when
// b goes before a (greater score; equal scores: longer first when Long
// connections first is on, else shorter first).
int route_conn_cmp(const conn_rec* a, const conn_rec* b);
// The routing proper of a run for the route method (autoroute.h's
// route_passes_fn): 'N' the via-reduction pass, 'O' the orthogonal pass,
// else the all-direction pass. The number of connections routed.
int route_run_passes(char method);
// The width term W of a net's scores (track width plus twice the clearance
// of its default trace code); 0 for no net or without technology tables.
int32_t route_net_width(uint32_t net);
void route_run_reset();
