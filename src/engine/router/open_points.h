// The open points of the router's search: places on stored probe lines from
// which a new line of another direction may be launched later, each with the
// cost the route would have there. Each of the two search trees keeps its
// points in a list ordered by cost (the first is taken next); a cache of the
// 20 points inserted last lets an insertion start near its place. A meeting
// point (bit 7 of the direction byte) marks where the two trees touch.
#pragma once

#include <cstdint>

#include "engine/router/router_pools.h"

constexpr uint8_t OPEN_VIA = 64;    // the new line needs a via / is only a via place
constexpr uint8_t OPEN_MEET = 128;  // a meeting point of the two trees

// Adds an open point unless a line of the side covers it already or the list
// holds the same point no dearer (the cost is doubled off the grid or outside
// the routing window). Always 1.
int open_add(CNODE* node, int32_t pos, int32_t low, int32_t high, int layer, int d, int32_t cost,
             int side, int via);
// The point with the cost point_cost gives it: 0 when that cost refuses it.
int open_add_cost(CNODE* node, int32_t pos, int32_t low, int32_t high, int layer, int d, int side);
// The same for a via point; a refused cost is returned unchanged.
int32_t open_add_cost_via(CNODE* node, int32_t pos, int32_t low, int32_t high, int layer, int d,
                          int side);
// With a given cost, only when the new line crosses the carrying line within
// its extent; otherwise that crossing position is returned and nothing added.
int32_t open_add_on_line(CNODE* node, int32_t pos, int32_t low, int32_t high, int layer, int d,
                         int32_t cost, int side);
// A meeting point on the node's line at position pos.
void open_add_meet(CNODE* node, int32_t pos, int layer, int32_t cost, int side);
// Unlinks and answers the first point of the side's list (null when empty).
// While a bus connection is routed an empty side switches *side to the other.
open_pt* open_take(int* side);
// The first point of the side's list without taking it (null when empty).
open_pt* open_first(int side);
open_pt* open_unlink(open_pt* point, int side);
void open_free(open_pt* point);
// Re-costs the points of the side carried by a line whose cost changes.
void open_recost_line(const line_rec* line, int32_t new_cost, int side);
// The side's meeting point on the layer at (x, y), or null.
open_pt* open_find_meet(int32_t x, int32_t y, int layer, int side);
// Frees every point of both lists (end of a connection).
void open_lists_free();
void open_points_reset();
