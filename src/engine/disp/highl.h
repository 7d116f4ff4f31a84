// The net highlight used while routing: marks on the pads of the routed net,
// and the net's pads sorted by distance from a point, from which the trace
// commands take the nearest or second nearest pad still to connect.
//
// State: the marked net (whose pads carry marks), the built net (for which
// the distance data exist), the requested net and mode (0 marks only, 1
// wants connected pads, 2 wants unconnected pads), a point tree of the built
// net's pad positions with their count, and the distance array made from it.
// The connection state of an array entry is found only when an entry is
// looked at (highl_nth_pad), through the ratsnest's connection service.
#pragma once

#include <cstdint>

// Connection states of a distance entry.
constexpr int32_t HIGHL_UNKNOWN = 0;
constexpr int32_t HIGHL_CONNECTED = 1;
constexpr int32_t HIGHL_UNCONNECTED = 2;

// Requested modes.
constexpr int HIGHL_MARKS = 0;
constexpr int HIGHL_WANT_CONNECTED = 1;
constexpr int HIGHL_WANT_UNCONNECTED = 2;

// One pad of the built net: its position, its squared distance (64 bits) to
// the reference point, and its connection state.
struct highl_dist {
  int32_t x, y;
  int64_t dist;
  int32_t state;
};

// Highlights a net with a mode and reference point (x, y):
//  1. a net other than the built net with a mode other than 0 clears the
//     distance data (highl_clear);
//  2. net and mode become the requested ones;
//  3. unless net is ANY_NET: when net is not the marked net and "Pin
//     highlight" is on, one walk over the pads erases the marks of the marked
//     net's pads, draws those of net's pads and (mode not 0) collects net's
//     pads; otherwise, with a mode other than 0 and net not the built net,
//     one walk collects them;
//  4. with a mode other than 0: highl_dist_build(x, y) and net becomes the
//     built net. The marked net becomes the requested net.
// NO_NET thus removes every mark. Vias never take part. A pad is collected
// only when the requested net is neither the built net nor NO_NET.
void highl_net(uint32_t net, int mode, int32_t x, int32_t y);
// Frees the distance array and the point tree; count 0; the built net
// becomes NO_NET. The marks stay.
void highl_clear();
// Fills the distance array from the point tree (x ascending, then y) with
// the squared distances to (x, y), state unknown, and sorts it by distance,
// ascending (equal distances keep the tree order). A missing array, or one
// made for another count, is (re)made; replacing one shows "internal error
// occured, ..." on the status line. A point beyond the count is dropped with
// "More pins than specified" on the status line.
void highl_dist_build(int32_t x, int32_t y);
// The n-th (0 nearest, 1 second nearest) pad of the wanted state beyond the
// minimum distance r (20 when the grid with its lowest bit cleared is at
// most 40, else half the grid): 1 with (*x, *y), or 0 with both NO_POINT
// when there is none, no array, n > 1 or n not below the count. Entries are
// given their connection state as they are looked at (a position without a
// pad any more shows "pad ... lost" on the status line and stays unknown).
// With mode 1 and no connected pad beyond r at all, the entries beyond r that
// are not connected are offered instead.
int highl_nth_pad(int32_t* x, int32_t* y, int n);

// State for the trace commands and tests.
uint32_t highl_marked_net();
uint32_t highl_built_net();
uint32_t highl_requested_net();
int highl_requested_mode();
// The pads in the point tree, and the distance array with its length (null
// and 0 when there is none).
int highl_pad_count();
const highl_dist* highl_dist_array(int* count);

// Back to the start state (tests, engine reset): the array freed, the tree
// dropped (its nodes go with the node pool), every net NO_NET, mode 0.
void highl_reset();
