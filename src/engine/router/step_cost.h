// The costs of the router's best-first search: the cost travelled up to a
// line's entry point, the cost of an open point (travelled plus an estimate
// of what remains), the distance to the other tree's targets, the turn and
// length costs and the via costs. Weights come from the cost profile
// (route_profile.h). A cost at or above ROUTE_COST_NEVER cannot be taken.
#pragma once

#include <cstdint>

#include "engine/router/router_pools.h"

constexpr int32_t ROUTE_COST_NEVER = 2000000000;

// A probe line found but not yet stored: its record and its low end (a
// stored line keeps its low end as its node's key).
struct line_cand {
  line_rec rec;
  int32_t low;
};

// The target the last distance estimate found nearest.
extern start_pt* best_target;

// Distance from a candidate line to the nearest target of the side, with the
// nearest pair of points; 2147483647 when the side has no targets.
int32_t target_dist(const line_cand* cand, int side, int32_t* lx, int32_t* ly, int32_t* tx,
                    int32_t* ty);
// A nearest pair of points between a line (within its extent) and one target.
void line_target_nearest(const start_pt* target, const line_cand* cand, int32_t* lx, int32_t* ly,
                         int32_t* tx, int32_t* ty);
// Whether a point at that distance from the target lies on its copper there.
int target_reached(const start_pt* target, int32_t x, int32_t y, int32_t distance, int layer);
// Cost of turning from the parent into the new line at position pos of the
// parent, the new line running towards (tx, ty).
int32_t bend_cost(const line_rec* line, int32_t pos, const CNODE* parent, int32_t tx, int32_t ty);
// Cost of the length along the line from its entry (or from its crossing with
// the parent) to (x, y).
int32_t line_len_cost(const line_rec* line, const CNODE* parent, int32_t x, int32_t y,
                      int zero_len);
// Cost travelled up to the exit point on the parent plus the turn into the line.
int32_t path_cost(const line_rec* line, const CNODE* parent, int32_t ex, int32_t ey, int32_t tx,
                  int32_t ty);
// Sets the candidate's cost field to the cost travelled up to its entry
// point; (*nx, *ny) is its point nearest the targets. Answers that cost.
int32_t line_cost(line_cand* cand, int32_t* nx, int32_t* ny, int side);
// The cost of an open point on the stored line for a new line of direction d,
// constant coordinate c and extent [low, high] on the layer.
int32_t point_cost(const CNODE* node, int32_t c, int32_t low, int32_t high, int d, int layer,
                   int side);
// Cost of a via at (x, y) between two layers; ROUTE_COST_NEVER when none fits.
// Kept for the search of one connection (see via_points_forget).
int32_t via_cost_at(int32_t x, int32_t y, int layer_a, int layer_b);
// The same for a caller that takes the via only when its cost is below the
// limit: a via whose cost before the placement check (of its span, no pad
// or via to join) already reaches the limit is not checked, and that cost
// is answered (at or above the limit, though the via may not fit).
int32_t via_cost_below(int32_t x, int32_t y, int layer_a, int layer_b, int64_t limit);
// Forgets the kept via costs and estimates, and with them what the via walk
// kept (via_walk_forget, via_expand.h).
void via_costs_forget();
// The same estimate without the placement checks (kept like the via costs).
int32_t via_cost_est(int32_t x, int32_t y, int layer_a, int layer_b);
// Where the distance estimate reads a side's targets: side_targets unless
// another source is set (tests hand their own lists); null sets it back.
using step_targets_fn = start_pt* (*)(int side);
void step_cost_targets_from(step_targets_fn source);
void step_cost_reset();
