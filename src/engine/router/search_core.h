// The search core: when a probe line has been stored for one of the two
// trees, decides where new lines may leave it (open points with their costs):
// the direction of the new lines, lines against the layer's preferred
// direction, hug points along the obstacles that stopped the line, the main
// point nearest the other tree and its spread over the layers.
#pragma once

#include <cstdint>

#include "engine/router/router_pools.h"

// The open points of a newly stored line.
void line_expand(CNODE* node, int side);
// One open point on the line at a position along it for lines of direction d.
void line_launch(CNODE* node, int32_t pos, int d, int side);
// The hug points of the line's two stops and the main points at its position
// nearest the other tree.
void line_expand_near(CNODE* node, int32_t nearest, int d, int side);
// The keep-out box of a stop object (trace kind 64, pad kind 128) on the
// layer, in the orthogonal frame (dir_mask bit 1 or 2: x min, y min, x max,
// y max) or the diagonal one (4 or 8: v min, w min, v max, w max), in whole
// grid steps. 0 when there is none.
int obstacle_box(const void* stop, uint32_t stop_kind, int layer, int dir_mask, int32_t box[4]);
// The directions hug lines may run along a stop object: all four for a pad
// or via, a trace's own straight kind bits (none for an any-angle segment or
// an arc), 0 without a stop.
int stop_edge_kinds(const void* stop, uint32_t stop_kind);
// A value given as the position coordinate of a direction (kind 1 x, 2 y,
// 4 w, 8 v) as the position along a line of direction dir with constant
// coordinate c; -60000 for an unknown kind.
int32_t pos_conv(int32_t value, int32_t c, int kind, int dir);
// Frees the start points, the open lists and every stored line of the
// connection (after each connection's search).
void route_conn_end();
// Removes the connection's XOR line drawn at its start and updates the screen.
void route_conn_erase();
void search_core_reset();
