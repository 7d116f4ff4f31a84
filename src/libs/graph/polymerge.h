// Polygon merge and subtract.
//
// Areas are lists of outlines combined by the even-odd rule
// (pnt_in_poly_list): an outline lying inside another one of the same list is
// a hole. So a subtraction whose cutter lies wholly inside the other polygon
// adds a copy of the cutter to the list, and a merge keeps only the outer
// outline of the union (a ring-shaped union loses its hole).
//
// The two outlines are split at every point where they meet. Crossings are
// rounded to whole units; every edge near the other polygon that passes
// through the unit square around a vertex or a rounded crossing is routed
// through that point, so that rounding never makes two edges cross. Each
// piece of edge is then classified against both polygons, and the pieces that
// bound the result are linked into closed outlines. Every result outline is
// simple: it visits each point once and no two of its edges cross; outlines of
// one result may touch at points.
//
// An operation that cannot produce a consistent result (self-crossing input:
// two edges of one outline near the other polygon crossing each other; or
// pieces that cannot be linked into outlines) gives up: it adds nothing,
// reports "no change" (p stays), and counts the failure in
// poly_trace_failures.
#pragma once

#include <cstdint>

#include "libs/graph/geom.h"

// Number of polygon operations abandoned since start (see above). Tests check
// that it stays 0 on simple input.
extern int64_t poly_trace_failures;

// Test hook: when set, merge and subtract find crossings, route edges and
// classify pieces with plain loops over all pairs instead of their spatial
// indexes. The results are the same; tests compare the two.
extern bool poly_merge_plain_search;

// The union of a and b, pushed onto the front of the list as one outline
// (clockwise, without collinear points). Returns the number of polygons added:
// 1 (more only when the union's outline pinches itself at a point, each part
// then being a simple outline), or 0 when a and b share no area (disjoint, or
// touching along their outlines only) or the operation failed. a and b are not
// changed; the caller replaces them when the result is not 0. Holes of the
// union are dropped.
int poly_merge(const gpoly* a, const gpoly* b, glist** list);

// p minus the cutter. Each piece of the result is pushed onto the front of the
// list (outer outlines counter-clockwise; an outline running clockwise is a
// hole where the cutter touches p's outline from inside). A result above 0
// means p is to be removed by the caller: it has been replaced by the pieces,
// or it lies wholly inside the cutter. A result of 0 means p stays, possibly
// with a copy of the cutter pushed onto the list as a hole when the cutter
// lies wholly inside p.
int poly_subtract(const gpoly* p, const gpoly* cutter, glist** list);

// Subtracts every polygon of the cutter list, in order, from the list's area:
// polygons without points are removed from the list; a list polygon whose
// outline is the cutter's (the same points in the same cyclic order, in
// either sense) is removed; else every list polygon whose box overlaps the
// cutter's box is cut (poly_subtract), in list order, and removed when it was
// replaced. Pieces and holes go to the front of the list and are met by the
// following cutters. (Large outlines are cut in place between the cutters,
// at a cost that follows the size of each cut rather than of the outline;
// the list ends exactly as described.) The progress callback (may be null)
// is called once per cutter and once per subtraction, so that the caller can
// keep the display alive.
void poly_list_subtract(const glist* cutters, glist** list, void (*progress)());

// For each polygon a in list order and each later polygon b: when a's first
// point lies strictly inside b, a is removed; else when b's first point lies
// strictly inside a, b is removed.
void poly_list_drop_inner(glist** list);

// 1 when inner lies inside outer: every point of inner inside or on outer, and
// one of them strictly inside (or, when all lie on the outline, a midpoint
// between inner's first point and a later one strictly inside both).
int poly_inside_poly(const gpoly* outer, const gpoly* inner);

// 1 when every point of b lies inside or on a and every point of a inside or
// on b.
int poly_coincide(const gpoly* a, const gpoly* b);

// 1 for a clockwise outline, 0 for a counter-clockwise one, judged at the
// lowest (then leftmost) vertex; 1 for fewer than two points.
int poly_orientation(const gpoly* poly);
