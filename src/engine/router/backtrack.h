// Turning the two search trees into copper once they meet: the best meeting
// point, a walk of each tree back to its start copper (re-linking a line to
// the cheapest line of its tree that crosses it), trace segments along the
// lines, jogs and vias where the path changes layer. Also the router's via
// placement and the connection whose two ends lie at one point.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/edit/cleanup_marks.h"
#include "engine/router/router_pools.h"

// 1 when the copper was laid, 0 when no meeting could be found or the
// stores refused a piece of the path (then nothing of it stays: the path is
// one level of the open edit record).
int route_backtrack(open_pt* point, int side);
// 1 when a line of the other tree meets the line (meeting points recorded).
int meet_best(CNODE* node, int side);
// Lays the copper of one tree from (x, y) on the line back to its start;
// layer is the layer on which the copper arrives at (x, y).
void backtrack_tree(CNODE* node, int32_t x, int32_t y, int layer, int side);
// 1 when a cheaper line of the same tree crossing the line was found.
int line_reparent(CNODE* node, int32_t x, int32_t y, int side);
// Cost of reaching (px, py) on r through the crossing (x, y) with c, summed
// up c's chain of parents.
int32_t path_cost_back(const CNODE* r, const CNODE* c, int32_t x, int32_t y, int32_t px,
                       int32_t py);
// 1 when (x, y) lies on the start copper of the side's tree and was joined to
// its target point.
int join_to_start(int32_t x, int32_t y, int layer, int side);
// A via of the route net between two layers at (x, y), or a widened one
// (through the editing services of engine/edit/route_edit.h; a locked pad
// code stays). A taken position moves the new via one unit to the right, at
// most 64 times.
void route_via_place(int32_t x, int32_t y, int layer_a, int layer_b);
// Connects two connection ends at one point on two layers; 1 when done (at
// once when the layers are the same).
int route_point_conn(int32_t x, int32_t y, int layer_a, int layer_b);
// The straight pieces the paths laid since the last clear (a path taken
// back takes its pieces off the list): what the loose-end trim looks at for
// copper that carries no router mark.
const std::vector<route_laid_piece>& route_laid_pieces();
void route_laid_clear();
void backtrack_reset();
