// Free space for the router's search: the free stretch of a would-be probe
// line against the copper of other nets (probe_extent), and the candidate via
// positions along a line (via_pt lists, router_pools.h).
//
// Positions and constant coordinates are those of the line frames of the line
// store (line_store.h): for the diagonals v = x - y and w = x + y.
#pragma once

#include <cstdint>

#include "engine/router/router_pools.h"

// The free stretch around position p of a probe line of direction d (1, 2, 4
// or 8) on constant coordinate c, on the layer, for the route net and code,
// looked at over [*lo, *hi]: 1 with [*lo, *hi] narrowed to it, 0 when there is
// none or d is not a direction (*lo and *hi then unchanged). The net and code
// are those of the connection being routed (autoroute_net, autoroute_code). `flag` is passed
// to the free-extent routine (trc_expand) as its check-only flag; its
// limiters are left for line_set_stops (line_store.h).
int probe_extent(int32_t c, int32_t p, int32_t* lo, int32_t* hi, int d, int layer, int flag);

// Returns every record of a via point list to the pool (null is accepted).
void via_pts_free(via_pt* list);
// Appends the point (x, y) to the end of the list; returns the new record.
via_pt* via_pts_append(via_pt** list, int32_t x, int32_t y);

// ---- The via being placed ------------------------------------------------------------

// A via joining two layers as the via walk sees it: its type (the narrowest
// spanning both layers), the layers that type spans, its default pad code, its
// net, its hole reach (drill radius + drill tolerance, 0 without a drill) and,
// per layer group (0 inner, 1 top, 2 bottom; the inner group only on a board
// of three layers or more), its clearance and its reach: the corner radius of
// its pad rectangle in the group plus the distance from its centre to the
// rectangle's farthest corner (rounded to the nearest unit; the larger side
// when the rectangle is a line or a point).
struct via_model {
  int type;
  uint32_t mask;
  int code;
  uint32_t net;
  int32_t hole_reach;
  bool group_used[3];
  int32_t clearance[3];
  int32_t reach[3];
};

// Sets up the via joining the two layers for the net. 0 when no via type spans both layers or the
// technology tables do not exist (the model is then left zero).
int via_model_setup(int layer1, int layer2, uint32_t net, via_model* out);

// ---- Forbidden stretches of a scan line ------------------------------------------
//
// The building blocks of the via walk's obstacle tests. A scan line of direction s (1, 2, 4 or 8)
// on constant coordinate k, in its own frame, meets a shape grown by the
// distance r: a box grown with round corners (a box of zero size is a
// circle), or a segment grown with round ends. Answer 1 with the stretch
// [*lo, *hi] of positions that a centre must avoid: every board point of the
// scan line strictly between *lo and *hi lies within r of the shape (squared
// distance below r squared), and *lo and *hi themselves do not (each end is
// the crossing of the shape's edge rounded to the nearest point of the line,
// moved one point outward when that still lies inside). Points of a diagonal
// scan line are those with a position of k's parity. 0 when the scan line
// does not enter the shape (r <= 0, or it passes at r or farther).
int via_stretch_box(int s, int32_t k, int32_t bx1, int32_t by1, int32_t bx2, int32_t by2, int32_t r,
                    int32_t* lo, int32_t* hi);
int via_stretch_seg(int s, int32_t k, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r,
                    int32_t* lo, int32_t* hi);
// 1 when the board point lies strictly within r of the box (of the segment).
bool via_inside_box(int32_t x, int32_t y, int32_t bx1, int32_t by1, int32_t bx2, int32_t by2,
                    int32_t r);
bool via_inside_seg(int32_t x, int32_t y, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    int32_t r);

// Candidate via positions near (x, y) along the line of direction d through
// it (coordinates in the line's frame: x and y for d = 1 and 2, v and w for
// d = 4 and 8), positions within [lo, hi], for a via joining the two layers
// for the net, in steps of `step`. Null when none (also when no via type
// joins the layers); another direction writes the "not implemented" text to
// the standard error stream.
//
// The walk: when the design grid is not a multiple of the step, the step
// (twice the step on a diagonal) is the grid of the call and the point is
// moved to the nearest step. Two grid cursors (and, when the grid is not the
// step, two fine cursors) walk down and up from the point; each examined
// position pushes every cursor out of the forbidden stretches of the line
// (rounded outward to the cursor's unit) and looks sideways for a free place
// at most 120 frame units from the line (grid places on grid positions, else
// fine ones). A cursor stops at the first position where the via fits on the
// line, when nothing moved it, or past [lo, hi]. Obstacles: pads and vias
// (a via of the same net that can take the new via's layers pulls the
// cursors onto its own position), copper of other nets on the via's layers,
// the board outline and board texts on the via's layers. With a via shift the
// via's centre sits off its grid point by the shift offset; the returned
// points are grid points.
via_pt* via_expand(int32_t x, int32_t y, int32_t lo, int32_t hi, int layer1, int layer2, int d,
                   uint32_t net, int32_t step);

// During a router run, what the walk measures (the via of each pair of
// layers, each pad against that via, what the obstacles near each examined
// position forbid) is kept for the search of one connection while the
// search memos are not paused (line_store.h), and forgotten with the via
// costs (via_costs_forget) or here.
void via_walk_forget();

// Back to the start state (tests, engine reset): nothing is kept between
// calls.
void via_expand_reset();

// Forgets the text boxes measured during a router run (at its start and
// end).
void via_expand_texts_forget();
