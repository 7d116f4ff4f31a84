// The area of many outlines in one pass: the union of polygons, and an
// outline less the union of cutters.
//
// Every outline is split where it meets another, the pieces are classified
// by how many polygons cover each of their sides, and the pieces that bound
// the area are linked into contours. Unlike a chain of pairwise merges
// (libs/graph/polymerge.h), which keeps the outer outline of each union, a
// region that a ring of overlapping polygons encloses stays out of the
// union: it comes back as a hole of the union, and as copper of a cut.
//
// Crossings are rounded to whole units and every piece is routed through
// the unit square of each vertex or rounded crossing it passes, as the
// pairwise operations do, so rounding never makes two contours cross.
// Polygons may overlap, share edges, or cross themselves (a point counts as
// covered by a polygon when the polygon winds round it); their orientation
// does not matter.
//
// The result is a new list of contours read by the even-odd rule
// (pnt_in_poly_list): outer outlines counter-clockwise, the outlines of
// holes clockwise, without collinear points; no two contours cross, though
// they may touch at points. The order is fixed by the geometry alone (the
// contours are walked from their edges taken in the order of their points),
// so the same area comes out the same whatever the order of the input. Null
// when the area is empty. Should the pieces not link into outlines, the
// operation gives up: null, and the failure counted in poly_trace_failures
// (libs/graph/polymerge.h).
//
// The progress callback (may be null) is called every few thousand edges,
// so that the caller can keep the display alive.
#pragma once

#include <cstddef>

struct glist;
struct gpoly;

// Test hook: when set, the coverage of every edge comes from a ray of its
// own instead of from the faces round it (what is done when the faces
// disagree). The results are the same; tests compare the two.
extern bool poly_area_rays_only;

// The union of the polygons.
glist* poly_area_union(const gpoly* const* polys, size_t count, void (*progress)());

// The outline less the union of the cutters. Without a cutter the result
// is a copy of the outline as it stands.
glist* poly_area_cut(const gpoly* outline, const gpoly* const* cutters, size_t count,
                     void (*progress)());
