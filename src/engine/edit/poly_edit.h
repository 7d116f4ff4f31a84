// The copper polygon editing state and its store changes, shared by the
// polygon commands with input (engine/ui/poly_mode.h) and those without
// (engine/edit/pour.h).
//
// One polygon is edited at a time: the current point list (an outline being
// entered, or a copy of the picked polygon's outline while its vertices are
// edited), the picked polygon, and the flags of what the outline overlay
// shows. Vertex edits change the point list only; the stored polygon takes
// the new outline at the finish of the vertex editing, in one edit record.
#pragma once

#include <cstdint>

struct gpnt;
struct trc_handle;

struct poly_edit_state {
  gpnt* points = nullptr;  // the current point list
  bool closed = false;     // the overlay includes the closing edge
  bool marks = false;      // the vertex marks are shown
  bool changed = false;    // a vertex moved, was added or deleted since editing began
  bool entering = false;   // an outline is being entered (start mark shown)
  int edges = 0;           // edges entered so far
  int layer = 1;           // the layer whose colour the overlay is drawn in
};
poly_edit_state& poly_state();

// The overlay (outline, start mark while entering, vertex marks when shown)
// in XOR: poly_outline_draw / poly_outline_erase show and take it off once
// each (a second call does nothing), so that the redraw hooks and the
// commands can both use them.
bool poly_outline_shown();
// Draws the overlay's picture once more in XOR without changing the shown
// flag: the commands use it around a change of the state while it is shown.
void poly_overlay_xor();
// One edge in the overlay's colour, XOR.
void poly_edge_xor(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// The start mark of an outline being entered, XOR.
void poly_start_mark_xor(int32_t x, int32_t y);
// A vertex mark (half size 15, colour 1) or the vertex under question (half
// size 25, colour 12), XOR.
void poly_vertex_mark_xor(int32_t x, int32_t y, int highlighted);

// Frees the current point list and clears the editing flags (the picked
// polygon stays); the overlay must be off.
void poly_points_clear();

// ---- Geometry of an outline ---------------------------------------------------------

// Whether the two closed segments have a point in common (64 / 128-bit
// products: exact for every 32-bit coordinate).
bool poly_segs_touch(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy,
                     int32_t dx, int32_t dy);
// Two segments meeting at their common end b = c: whether they share more
// than that point (collinear and running back over each other).
bool poly_segs_fold(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t dx, int32_t dy);
// The collinearity test of outline entry: all three x equal, or one slope of
// a -> b and b -> c compared as 100 * dy / dx in integer division (nearly
// collinear points within 1/100 of slope count as collinear). A vertical
// edge is collinear only with a vertical edge.
bool poly_collinear(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy);
// Whether the edge from vertex i to vertex j of the closed ring (indexes
// into the point list) touches an edge of the ring other than itself, apart
// from the common ends of neighbouring edges (edges meeting at a shared
// vertex may touch there only). skip1 and skip2 (-1 none) are edges (by
// their first vertex) left out, e.g. the edges a move replaces.
bool poly_ring_edge_crosses(const gpnt* ring, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                            int skip1, int skip2);
// Whether the closed ring crosses or touches itself anywhere but at the
// common ends of neighbouring edges.
bool poly_ring_self_crossing(const gpnt* ring);

// ---- Store changes (each in its own edit record) --------------------------------------

// Gives the stored polygon the outline of the point list (box recomputed),
// keeping its fields and fill contours, refills it and marks the design
// changed with OBJ_POLY. The handle follows the new record. 1 done, 0 not
// done (nothing changed).
int poly_outline_replace(trc_handle* polygon, const gpnt* points);
// Finds the island of the polygon's fill under the point: 1 and its index
// in the fill contour list; 0 when the point is not in the copper or no
// contour holds it; -1 when every other contour lies inside that island
// (the last island, which stays).
int poly_island_find(const trc_handle* polygon, int32_t x, int32_t y, int* index);
// Removes fill contour `index` of the polygon and every other contour whose
// first point lies inside it (its holes); the design is marked changed with
// OBJ_TRC. The handle follows the new record. 1 done, 0 not done. The
// last-island rule is the caller's: it asks poly_island_find first.
int poly_island_remove(trc_handle* polygon, int index);
// New settings for a stored polygon (the Change dialog): net, trace code,
// fill distance, fill pattern (0 when the distance is 0 or the code is not
// in the list), minimum clearance and thermal-relief code, in the order of
// poly_create. The polygon is refilled only when a setting other than the
// pattern changed. The design is marked changed with OBJ_POLY. The handle
// follows the new record. 1 when something changed, 0 otherwise.
int poly_settings_set(trc_handle* polygon, uint32_t net, int code, int fill_dist, int fill_pattern,
                      int min_clear, int thermal);
// Takes the polygon out of the store (the handle then owns the record) and
// marks the design changed with OBJ_TRC. 1 done, 0 not done.
int poly_remove(trc_handle* polygon);

// Registers the overlay's redraw hooks (start-up) and clears the state.
void poly_edit_connect();
void poly_edit_reset();
