// Squared distances and nearest points.
//
// Squared distances between points, segments, arcs, boxes and polygons, and
// the pairs of nearest points that go with them. The engine compares these
// with squared clearances, so no square root is taken on this path. Boxes and
// polygons are measured by their outlines (a segment inside a box is as far
// from the box as from its nearest edge), except that a polygon containing a
// point, segment end or arc end gives 0; polygons count their closing edge.
//
// Squared distances are 64-bit. NO_DIST (2147483647) stands for "nothing to
// measure" (a polygon without points). Squares that would pass the 64-bit
// range (ends more than about 3e9 apart) saturate at INT64_MAX.
#pragma once

#include <cstdint>

#include "libs/graph/geom.h"

// The outcome of a pair computation: a point on the first object (ax, ay), a
// point on the second (bx, by), the squared distance and the count (1, or 2
// when the objects cross twice: then a and b are the two crossings).
struct dist_pair {
  int32_t ax, ay;
  int32_t bx, by;
  int64_t d2;
  int count;
};

// The result of the last pair computation (seg_seg_*, seg_arc_*, arc_seg_*,
// arc_arc_*, and the polygon and box routines built on them). Every entry
// runs its own computation first, so no call depends on an earlier one.
const dist_pair* dist_last_result();

// Squared distance between two points.
int64_t pnt_dist2(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// ---- Point to object ----

// Replaces the point by the nearest point of the arc: the circle's point in
// the point's direction when that lies within the arc, else the nearer end
// by angle.
void arc_nearest_pnt(int32_t* x, int32_t* y, const garc* arc);
int64_t pnt_arc_dist2(int32_t x, int32_t y, const garc* arc);
int64_t pnt_seg_dist2(int32_t x, int32_t y, const gseg* seg);
// 0 inside or on the polygon; else to the nearest edge; NO_DIST without points.
int64_t pnt_poly_dist2(int32_t x, int32_t y, const gpoly* poly);
// Inside the box (boundary included): the square of the distance to the
// nearest edge; outside: the squared distance to the box.
int64_t pnt_box_dist2(int32_t x, int32_t y, const gbox* box);

// ---- Two objects (0 when they touch or cross) ----

// The pair: a's point, b's point (the crossing when they cross).
dist_pair seg_seg_pair(const gseg* a, const gseg* b);
int64_t seg_seg_dist2(const gseg* a, const gseg* b);
// The point of b nearest to a; returns the squared distance.
int64_t seg_seg_nearest(const gseg* a, const gseg* b, int32_t* x, int32_t* y);

// The pair: the segment's point, the arc's point; count 2: the two crossings.
dist_pair seg_arc_pair(const gseg* seg, const garc* arc);
int64_t seg_arc_dist2(const gseg* seg, const garc* arc);
// Count 1: (x1, y1) the arc's point nearest to the segment, (x2, y2) the
// segment's point. Count 2: the two crossings.
int seg_arc_nearest(const gseg* seg, const garc* arc, int32_t* x1, int32_t* y1, int32_t* x2,
                    int32_t* y2);
// The same with the roles exchanged: (x1, y1) the segment's point, (x2, y2)
// the arc's point (count 1), or the two crossings (count 2).
int arc_seg_nearest(const garc* arc, const gseg* seg, int32_t* x1, int32_t* y1, int32_t* x2,
                    int32_t* y2);

// The pair: a's point, b's point; count 2: two crossings.
dist_pair arc_arc_pair(const garc* a, const garc* b);
int64_t arc_arc_dist2(const garc* a, const garc* b);
// Count 1: (x1, y1) the point of b nearest to a, (x2, y2) a's point.
// Count 2: the two crossings.
int arc_arc_nearest(const garc* a, const garc* b, int32_t* x1, int32_t* y1, int32_t* x2,
                    int32_t* y2);

// 0 when they overlap, else the least distance to an edge; NO_DIST without
// points.
int64_t seg_poly_dist2(const gseg* seg, const gpoly* poly);
// 0 when an end of the arc lies in the polygon, else the least distance to an
// edge; NO_DIST without points.
int64_t arc_poly_dist2(const garc* arc, const gpoly* poly);
// The least seg_poly_dist2 of p's edges against q; 0 also when an edge of q
// overlaps p. NO_DIST when either has no points.
int64_t poly_poly_dist2(const gpoly* p, const gpoly* q);
// The least seg_poly_dist2 of the box's four edges.
int64_t box_poly_dist2(const gbox* box, const gpoly* poly);

// The square of the smallest gap between an inner box and the outer box's
// outline.
int64_t box_inner_gap2(const gbox* inner, const gbox* outer);
// Apart: the squared distance between the outlines; nested: the inner box's
// gap to the outer outline; overlapping without nesting: 0.
int64_t box_box_dist2(const gbox* a, const gbox* b);
// 0 when the boxes are disjoint, else the square of the smaller of the
// overlap's width and height.
int64_t box_overlap_depth2(const gbox* a, const gbox* b);
// Distance between a segment and the box's outline.
int64_t seg_box_dist2(const gseg* seg, const gbox* box);
// Distance between an arc and the box's outline (the gap to the outline when
// the arc's box lies inside).
int64_t arc_box_dist2(const garc* arc, const gbox* box);
