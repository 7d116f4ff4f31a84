// Routing one connection: its globals, the targets of both trees, the
// routing window, the flood over the copper joined to each end with the
// first probe lines on every layer, and the generation loop that grows the
// two trees until the cheapest open point lies where they meet.
// Side 0 grows from end 2 towards end 1, side 1 from end 1 towards end 2.
#pragma once

#include <cstdint>

#include "engine/router/router_pools.h"

struct conn_rec;
struct open_pt;
struct pad_handle;
struct trc_handle;

// The connection being routed.
extern int32_t route_ends[4];         // x1, y1, x2, y2
extern uint32_t autoroute_code;       // its trace code
extern int32_t autoroute_half_width;  // half the track width, rounded up
extern int32_t autoroute_clear;       // the clearance of that code
extern uint32_t start_line_made;      // the flood in progress stored a line

// Outcome 0-7 (0 routed, 1 no start, 2 stopped, 3 store failed, 4 no open
// point left, 5 no copper from the path, 6 out of generations, 7 routed and
// stop asked).
int route_connection(conn_rec* conn, uint32_t code);
start_pt* start_pt_new(int32_t a, int32_t b, int32_t c, uint8_t kind, uint32_t layer_mask);
// A target made from copper of tree `side`, linked behind the first record of
// the other side's list.
void start_pt_add(int32_t a, int32_t b, int32_t c, uint8_t kind, uint32_t layer_mask, int side);
// The first target of the side (what its tree is heading for).
start_pt* side_targets(int side);
void start_pts_free();
void flood_trc(const trc_handle* trace, int side);
void flood_pad(const pad_handle* pad, int side);
void start_from_trc(const trc_handle* trace, int side);
void start_from_pad(const pad_handle* pad, int side);
void probe_start(int32_t x, int32_t y, int side, int layer, int from_layer, int undrilled);
void pad_exit_rework(const pad_handle* pad, int layer, int dir);
int route_generations();
// 0 when storing the new line failed, else 1.
int expand_point(open_pt* point, int side);
void route_conn_reset();
