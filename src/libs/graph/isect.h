// Intersections and point tests.
//
// Where two segment lines meet, whether that point lies on both segments,
// which side of a line a point lies on, the foot of a perpendicular, whether a
// point lies inside a polygon, the crossings of segments, arcs and circles, and
// overlap tests between segments, boxes, arcs and polygons. All work in
// integer design units; quotients are rounded to the nearest integer with
// halves toward plus infinity. Products are exact (64 or 128 bits), so
// segments reaching far beyond the working area give exact results too.
//
// "Line" means the infinite line through a segment. An arc given where a
// circle is asked for stands for its circle.
#pragma once

#include <cstdint>

#include "libs/graph/geom.h"

// ---- Lines and segments ----

// The crossing point of the two segment lines: 1 and the point, or 0 (parallel
// lines, two horizontal or two vertical segments even when they overlap, or a
// crossing beyond the 32-bit range). With check set, only when the segments'
// boxes overlap, the point lies within both boxes and the end-point rule
// accepts it: a point that is no end of either segment is accepted; an end of
// a is refused when both ends of a lie strictly on one side of b's line; an
// end of b is accepted only when b's ends do not lie strictly on one side of
// a's line. x and y may be null.
int seg_intersect(const gseg* a, const gseg* b, int32_t* x, int32_t* y, int check);

// -1, 0 or 1: the point's coordinate compared with the line's at the same x
// (steep lines: y compared) or the same y (flat lines: x compared).
int pnt_line_side(int32_t x, int32_t y, const gseg* seg);
// 1 when pnt_line_side is 0 or -1.
int pnt_line_side_nonpos(int32_t x, int32_t y, const gseg* seg);

// Foot of the perpendicular from (x, y) on the segment's line (limited to the
// 32-bit range).
void seg_line_foot(int32_t x, int32_t y, const gseg* seg, int32_t* fx, int32_t* fy);
// Replaces the point by the nearest point of the segment.
void seg_nearest_pnt(int32_t* x, int32_t* y, const gseg* seg);

// The crossings of the segment's line with the box outline: 2 without
// on_segment (0 when the line misses the box), else the number of those
// points that lie within the segment's box, a point on the segment first.
int seg_clip_box(const gseg* seg, const gbox* box, int32_t* x1, int32_t* y1, int32_t* x2,
                 int32_t* y2, int on_segment);
// 1 when the segment touches or crosses the box (boundary included).
int seg_box_overlap(const gseg* seg, const gbox* box);

// ---- Polygons ----

// 1 inside, 0 outside; on the outline 1 when edge_is_inside is set, else -1.
// An even-odd count along a ray from the point to the left.
int pnt_in_poly_test(int32_t x, int32_t y, const gpoly* poly, int edge_is_inside);
// 1 when inside or on the outline.
int pnt_in_poly(int32_t x, int32_t y, const gpoly* poly);
// The same on a bare point list (on the outline counts as inside).
int pnt_in_pnt_list(int32_t x, int32_t y, const gpnt* points);
// 0 when outside the outer polygon's box, else the even-odd combination of
// pnt_in_pnt_list over the outlines of the list (an outline inside another one
// is a hole).
int pnt_in_poly_list(int32_t x, int32_t y, const gpoly* outer, const glist* list);
// 1 when box_poly_dist2 is 0, or the polygon's first point lies in the box,
// or the box's corner (x1, y1) lies in the polygon.
int box_poly_overlap(const gbox* box, const gpoly* poly);
// 1 when an end of the segment lies in the polygon or the segment crosses one
// of its edges.
int seg_poly_overlap(const gseg* seg, const gpoly* poly);

// ---- Circles and arcs ----

// 1 when the direction from the arc's centre to (x, y) lies within the arc.
// The distance from the centre and the direction (iatan2, 0..23040) are
// handed out; either pointer may be null.
int arc_pnt_angle_in_span(int32_t x, int32_t y, const garc* arc, int32_t* distance, int32_t* angle);
int arc_pnt_in_span(int32_t x, int32_t y, const garc* arc);

// Crossings of two circles: 0, 1 (touching, both points equal) or 2.
// This and seg_circ_intersect first test the records' boxes (the segment
// itself, not its line); an arc given as a circle is tested with its own,
// smaller box. No crossing on both the arc and the segment is lost that way.
int circ_circ_intersect(const gcirc* c1, const gcirc* c2, int32_t* x1, int32_t* y1, int32_t* x2,
                        int32_t* y2);
// Crossings of the segment's line with a circle: 0..2. With on_segment only
// those within the segment's box, the kept ones first.
int seg_circ_intersect(const gseg* seg, const gcirc* circle, int32_t* x1, int32_t* y1, int32_t* x2,
                       int32_t* y2, int on_segment);
// seg_circ_intersect restricted to the arc's span, the kept ones first.
int seg_arc_intersect(const gseg* seg, const garc* arc, int32_t* x1, int32_t* y1, int32_t* x2,
                      int32_t* y2, int on_segment);
// circ_circ_intersect restricted to both spans, the kept ones first.
int arc_arc_intersect(const garc* a, const garc* b, int32_t* x1, int32_t* y1, int32_t* x2,
                      int32_t* y2);
// 1 when the arc meets the box.
int arc_box_overlap(const garc* arc, const gbox* box);

// For every polygon of the list, in order, calls fn(x1, y1, x2, y2) for each
// edge, the closing edge included. The callback's result is not used.
using poly_edge_fn = int (*)(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void poly_list_for_each_edge(const glist* list, poly_edge_fn fn);
// The same with any callable (a lambda with captures).
template <class F>
void poly_list_for_each_edge(const glist* list, F fn) {
  for (; list; list = list->next) {
    const gpoly* p = list->item;
    if (!p || !p->pnts) continue;
    for (const gpnt* q = p->pnts; q; q = q->next) {
      const gpnt* n = q->next ? q->next : p->pnts;
      fn(q->x, q->y, n->x, n->y);
    }
  }
}

// Number of crossings of the arc with the polygon's edges (closing edge
// included): per edge the crossings with the edge's line that lie within the
// edge's box (the segment crossings are taken with on_segment set, so
// any_point widens nothing). With a list address each
// crossing is also appended as a gpnt, sorted by the angular distance from the
// arc's start (equal distances in insertion order). The list is the caller's.
int arc_poly_intersect(const garc* arc, const gpoly* poly, gpnt** list, int any_point);
