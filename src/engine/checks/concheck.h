// The connectivity check: the connection lists rebuilt for one net or all,
// every connection still open written to the ".con" report beside the
// design and marked on the board; the ".unc" report of the unrouted
// connections; walks over the connection lists.
#pragma once

#include <cstdint>
#include <cstdio>

struct conn_rec;

// What the Connectivity Check dialog chose last: one net (conncheck_single
// set, the net in conncheck_net) or every net. The dialog writes them.
extern int conncheck_single;
extern uint32_t conncheck_net;

// Runs the check the dialog chose: 1 when every checked net is fully
// connected, 0 otherwise (errors, interrupted, or no report file: then
// ERR_REPORT_FILE_CREATE is shown as well).
int concheck_run();
// Checks one net, or every net for 65535, into the report (null: nothing is
// written): 1 when no connection is open. Closes the report.
int concheck_nets(uint32_t net, FILE* report);

// Writes one net's open connections: its name, then one line per
// connection with the pad, via or (for an end on copper) the point at each
// end. Nothing for a net without connections. Draws each connection's mark.
void concheck_report_net(FILE* report, uint32_t net);

// The ".unc" report of the current connection lists (nothing when it cannot
// be opened).
void unrouted_report();

// fn(conn, net, context) for every connection of one net, or of every net for
// 65535 (while the router routes selected nets, only the selected ones). fn
// may free the connection it is given.
using conn_fn = void (*)(conn_rec* conn, uint32_t net, void* context);
void conn_for_each(uint32_t net, conn_fn fn, void* context);

// Draw or erase the marks of the open connections of one net or all
// (65535) while the display item "Connectivity error" is on: a cross of
// half size 15 where the two ends coincide, else the connection line.
void concheck_marks_draw(uint32_t net);
void concheck_marks_erase(uint32_t net);
// The same under its other name.
inline void conn_marks_draw(uint32_t net) { concheck_marks_draw(net); }

// Back to the state at program start (tests call it between cases).
void concheck_reset();
