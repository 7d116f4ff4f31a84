// Via places of the router's search: where a probe line was stopped by an
// obstacle (to jump to another layer and pass it there) and where lines of
// the two trees cross on different layers (to join the trees), candidate via
// positions become open points for lines on the other layer.
#pragma once

#include <cstdint>

#include "engine/router/router_pools.h"

// Via places around the obstacles that stop the line L (the point's line of
// tree `side`), on every layer: only when L runs in its layer's preferred
// direction or the profile has free_dir. For each end of L with a stop object
// that has a keep-out box on layer n, the box's two sides across L are a
// pair of places (constant coordinates of lines of L's direction passing the
// obstacle); they are tried on L's parent and then on the side's stored
// lines of layer n in the area between them beyond that end, until both are
// served.
void via_points_from(open_pt* point, CNODE* line, int side);
// Tries the places a and b (constant coordinates of lines of L's direction,
// NO_POINT for none) that are still open (via_places_open) on the node's
// line: the via candidates where such a line crosses it within its ends
// become open points for lines of L's direction on L's layer, up to the
// crossing (which 0: [low, crossing]; 1: [crossing, high]). Each place served
// is no longer open. Lines parallel to L are passed over.
void via_try_on_line(CNODE* node, int32_t a, int32_t b, CNODE* line, int32_t low, int32_t high,
                     int which, int side);
// The open state of the two places of the pair being served (bit 1: a, bit
// 2: b), as via_try_on_line reads and clears it.
void via_places_open(int a_open, int b_open);
int via_places_open_mask();
// Turns candidates (in the node's frame: x and y, or v and w on a diagonal)
// on the node's line into open points for lines of direction d on the layer
// (mode bit 1: at or below pos, bit 2: at or above; a candidate at pos
// always). With both bits, a candidate beside the line gives a line of the
// node's direction and layer through it, launched from the node's parent
// (when a via between their layers fits there); those points are not
// counted. 1 when at least one open point was added; d equal to the
// line's own direction writes the "not implemented" text and answers 0.
int place_via_pnts(via_pt* candidates, CNODE* node, int32_t pos, int32_t low, int32_t high,
                   int layer, int d, int side, int mode);
// Open points on the lines a (tree 1 - side) and b (tree side) leading to the
// via point (board x and y) between them: within one grid step of a line, on
// that line across it at the via (cost raised by len_weight per unit of the
// offset); farther from an orthogonal line, on the stored lines of its tree
// that the parallel through the via crosses.
void project_via_pnt(const via_pt* via, CNODE* a, CNODE* b, int32_t cost, int side);
void via_place_reset();
