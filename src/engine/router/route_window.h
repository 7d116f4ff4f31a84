// The routing window of the connection being routed, the layer of a bus
// connection and the side flags of the two search trees.
//
// The connection set-up sets them once per connection; the step cost, the
// search and the bus expansion read them. Side 0 is the tree grown from end 2
// of the connection, side 1 the tree grown from end 1; each side has two
// flags, A and B, each 0 or 64.
#pragma once

#include <cstdint>

#include "engine/db/route_scope.h"

struct pad_rec;

// The area the search may use for the current connection (bounds included).
extern route_rect route_win;

// The side flags; each setter answers the previous value.
int route_side_a(int side);
int route_side_b(int side);
int route_side_a_set(int value, int side);
int route_side_b_set(int value, int side);

// The normal window of a connection from (x1, y1) to (x2, y2): no bus layer,
// the remembered cost profile; the whole board less the outline margin when
// the profile ignores the layers' directions, else the connection's box grown
// by half its Manhattan length and clipped to that board area.
void route_window_set(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// The window of a bus connection between two pads: a layer whose direction
// fits the connection and on which both pads have copper, the box of the two
// ends (widened across to at least 120 plus the ends' offset when narrow),
// the side flags from the two ends' bus marks (each 64 or 0), and the bus
// profile. 1 when set up; 0 when no layer suits both pads (nothing changed
// but the side-1 flags).
int route_window_straight(const pad_rec* pad1, const pad_rec* pad2, int32_t x1, int32_t y1,
                          int32_t x2, int32_t y2, int mark1, int mark2);

// 1 when copper of the router may be centred at the point: within the
// board extent less the outline margin (the area every routing window is
// clipped to) and inside the board outline (engine/db/board_inside.h). The
// search holds every probe line and via place to it; the free extent and
// the via walk keep the copper's edge clear of the outline itself.
int route_on_board(int32_t x, int32_t y);

// Back to the state at program start (tests call it between cases).
void route_window_reset();
