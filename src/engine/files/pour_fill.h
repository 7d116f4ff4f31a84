// The copper fill of a pour, as a design tool stores it: the pour's outline
// less a cut-out around every piece of copper, pad, via and board text of
// another net on its layer, with thermal spokes to the pads of its own net,
// and each island of copper stored as one contour whose holes are joined to
// it by bridges of zero width.
//
// The board generator fills its pours with it (engine/files/boardgen.h); the
// design keeps the result as the polygon's fill contours (trc_store_poly),
// which the clearance check and the connection lists measure.
//
// Cut-outs keep every other-net object at least the clearance check's
// distance from the copper (engine/db/trc_rel.h: half the sum of the widths
// and the larger clearance for copper; the corner radius, the pour's half
// width and the larger clearance for a pad or via; the pour's half width and
// minimum clearance for a text's box), plus a margin. Round parts (pads'
// corners, trace ends) become polygons with a chosen number of points per
// full circle whose edges lie outside the true curve, so the margin holds
// everywhere. Vertices are integers computed with the integer trigonometry
// of libs/graph/trig.h, so a fill is the same on every machine.
//
// Other copper polygons on the layer are not cut around: a layer holds the
// pours of one net (the generator's boards do). A pad turned by other than a
// multiple of 90 degrees is cut around the box that holds its turned shape.
// Copper that a ring of overlapping cut-outs encloses goes with the cut-outs
// (their merge keeps the outer outline only).
//
// The polygon operations are those of libs/graph/polymerge.h (the cut-outs
// merged into outlines that share no area, then subtracted in one
// poly_list_subtract); the joining of holes runs in about n log n of the
// contours' points with a grid of their edges.
#pragma once

#include <cstdint>
#include <vector>

struct glist;
struct gpoly;

struct pour_fill_params {
  int layer = 1;              // copper layer 1..num_layers
  uint32_t net = 0;           // the pour's net
  int code = 0;               // the pour's trace code (its width widens the fill's edges)
  int min_clear = 0;          // the pour's minimum clearance (trc_poly::min_clear)
  int thermal = 6;            // as trc_poly::thermal: 1 every pad and via, else 2 drilled
                              // pads, 4 SMD pads, 8 vias; an own-net pad without one is solid
  int spoke_width = 16;       // width of a thermal spoke
  int arc_points = 16;        // points per full circle of a cut-out's round parts, 8..1024
  int margin = 2;             // added to every clearance
  bool keep_islands = false;  // keep islands that reach no pad or via of the net
};

struct pour_fill_stats {
  int cutters = 0;          // cut-out polygons subtracted
  int thermals = 0;         // pads given spokes
  int islands = 0;          // islands kept (fill contours)
  int islands_dropped = 0;  // islands that reached no pad or via of the net
  int64_t points = 0;       // points of the fill contours
  int64_t failures = 0;     // polygon operations the subtraction gave up
};

// The fill of a pour over the outline (a simple polygon on the layer) from the
// copper, pads, vias and texts stored now: a new list of contours in the order
// of their leftmost points (the caller owns it; trc_store_poly takes it). Null
// when nothing is left. Stats may be null.
glist* pour_fill_build(const gpoly* outline, const pour_fill_params& params,
                       pour_fill_stats* stats);

// The union of the polygons as outlines that share no area: polygons whose
// areas overlap are merged (poly_merge, built by halves of the polygons'
// box centres), a merge keeping the outer outline only. Takes the polygons
// over; the result, in a fixed order for the same input, is the caller's.
// *failures (may be null) gets the number of merges that gave up (their
// polygons stay apart).
std::vector<gpoly*> pour_fill_union(std::vector<gpoly*> polys, int64_t* failures);

// The even-odd area of the contours (disjoint, simple outlines that may touch
// at points, as polygon subtraction leaves them) as one contour per island:
// each hole is joined to the copper at its left by a horizontal bridge of zero
// width from its leftmost point. A new list in the order of the islands'
// leftmost points; the contours are not changed. pnt_in_poly_list gives the
// same answer for both lists at every point off their edges.
glist* pour_fill_fracture(const glist* contours);

// The even-odd area of the contours with every island outside every other
// island's outline, as the connection lists take a fill: an island in a
// hole of another (copper a ring of cut-outs encloses) stays when keep(its
// outline, context) says so, else it goes with its holes; the holes with an
// island in them are joined to the island around them by bridges of zero
// width (pour_fill_fracture's), and so is every hole those bridges run to.
// Every other hole stays a contour of its own. A new list: the islands in
// the order of their leftmost points, then the holes left apart in that
// order; the contours are not changed.
glist* pour_fill_unnest(const glist* contours, bool (*keep)(const gpoly* island, void* context),
                        void* context);
