// Via places of the router's search: where a probe line was stopped by an
// obstacle (to jump to another layer and pass it there) and where lines of
// the two trees cross on different layers (to join the trees), candidate via
// positions become open points for lines on the other layer.
#pragma once

#include <cstdint>

#include "engine/router/router_pools.h"

// Via places around the obstacles that stop the line, on every layer.
void via_points_from(open_pt* point, CNODE* line, int side);
// Tries the places a and b (constant coordinates across the node's line).
void via_try_on_line(CNODE* node, int32_t a, int32_t b, CNODE* line, int32_t low, int32_t high,
                     int which, int side);
// Turns candidates on the node's line into open points for lines of direction
// d on the layer (mode bit 1: at or below pos, bit 2: at or above). 1 when at
// least one open point was added.
int place_via_pnts(via_pt* candidates, CNODE* node, int32_t pos, int32_t low, int32_t high,
                   int layer, int d, int side, int mode);
// Open points on the lines a (tree 1 - side) and b (tree side) leading to a
// via point between them.
void project_via_pnt(const via_pt* via, CNODE* a, CNODE* b, int32_t cost, int side);
void via_place_reset();
