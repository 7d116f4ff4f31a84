// Directional searches over the straight copper trees, and distances and
// crossings between copper areas (fill contour lists) and other shapes.
//
// A directional sweep visits the lines of one direction kind in order of
// distance from the start: trc_sweep_plus towards greater constant
// coordinates, trc_sweep_minus towards smaller ones. On the diagonals the
// rotated coordinates d = x - y and s = x + y are sqrt(2) times Euclidean
// lengths, so the reach and the margin are scaled up there (sqrt2_mul_up).
//
// Callback protocol as in the copper queries (stack handles; a removed object
// is freed after the callback): 0 go on, 1 stop, any other answer means the
// store changed; the sweep always finds the line and the next piece again by
// key from the root, and goes on with the next line when the line is gone.
// Pads: the directional pad sweeps belong with the pad store.
#pragma once

#include <cstdint>

#include "engine/db/trc_query.h"

struct garc;
struct gbox;
struct glist;
struct gpnt;
struct gseg;

// Straight kinds in the mask: 1, 2, 4, 8 in that order, each a sweep of its
// own; then the kinds 16, 32, 64 of the mask through one trc_sweep over the
// segment with margin max(reach, margin). Layer 0: layers 1..num_layers.
// Lines with the constant c from the smaller c of the two points (inclusive)
// up to the larger plus reach (exclusive), ascending; on each line pieces by
// ascending low end while the low end is below the larger along coordinate
// plus the margin, reported when the high end is above the smaller along
// coordinate minus the margin. Returns 0 when fn stopped the sweep, else 1.
int trc_sweep_plus(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t reach, int32_t margin,
                   int layer, int kinds, trc_walk_fn fn, void* context);
// The mirror: lines from the larger c (inclusive) down to the smaller minus
// reach (exclusive), descending.
int trc_sweep_minus(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t reach, int32_t margin,
                    int layer, int kinds, trc_walk_fn fn, void* context);

// ---- Copper areas ----------------------------------------------------------------------

// The least squared distance between the box's outline and the contour edges
// that come within c of the box; 0 when such an edge touches or crosses the
// box; NO_DIST when no edge comes that near (also for a box lying inside a
// contour far from every edge). With meets, *meets says whether an edge
// meets the box itself (seg_box_overlap), which with c at least 0 is what
// poly_box_dist(contours, box, 0) == 0 says, from the same edges.
int64_t poly_box_dist(const glist* contours, const gbox* box, int32_t c, bool* meets = nullptr);
// The least squared distance between the segment and the contour edges that
// lie within c of the segment's bounding box; NO_DIST when none.
int64_t poly_list_seg_dist2(const glist* contours, const gseg* seg, int32_t c);
// The same for an arc (edges within c of the arc's box).
int64_t poly_list_arc_dist2(const glist* contours, const garc* arc, int32_t c);
// The least over a's edges of poly_list_seg_dist2(b, edge, c).
int64_t poly_list_list_dist2(const glist* a, const glist* b, int32_t c);
// A new point list (the caller frees it with pnt_free_list) of the crossings
// of the segment with the contour edges that touch its bounding box
// (seg_intersect of the segment and the edge, check = flag); null when none.
gpnt* poly_list_seg_crossings(const glist* contours, const gseg* seg, int flag);
// The crossings of the arc with the edges that touch its box (one or two per
// edge; flag is the on-segment check of the edge).
gpnt* poly_list_arc_crossings(const glist* contours, const garc* arc, int flag);
// For every edge of a its crossings with b's edges, all in one list.
gpnt* poly_list_list_crossings(const glist* a, const glist* b, int flag);
