// Copper polygons without input: making one from the entered outline,
// refilling one or all, the fill-pattern list, and the polygon the island
// and vertex editing work on.
#pragma once

#include <cstdint>

struct glist;
struct gpnt;
struct gpoly;
struct trc_handle;

// Makes a copper polygon on the current layer from the entered outline
// (fill pattern 0 when the fill distance is 0), pours it, marks the design
// changed and draws it. Note the order: fill distance before fill pattern.
void poly_create(uint32_t net, int code, int fill_dist, int fill_pattern, int min_clear,
                 int thermal);

// Recomputes one polygon's fill contours with progress texts; nothing for a
// handle of another kind or when a user abort is pending.
void poly_refill(trc_handle* polygon);
// The voids of a pour over the outline with the net, trace code, minimum
// clearance, layer and thermal-relief code given, from what is stored now:
// their union as a new list of contours read by the even-odd rule, the
// outer outlines and the holes that rings of voids enclose (the caller owns
// it). A stored polygon's own outline ends the walk over the polygons of the
// layer, so that only those before it are voided around.
glist* poly_void(const gpoly* outline, uint32_t net, int code, int min_clear, int layer,
                 int thermal);
// Refills every copper polygon of every layer in store order with the
// Update All progress texts, then clears the status, redraws when there
// was a polygon and beeps.
void poly_refill_all();
// Refills started since the last reset (tests of the commands that refill).
int64_t poly_refill_count();
void poly_refill_reset();
// A new handle of the first copper polygon of the layer, in list order, whose
// outline holds the point; null when none. The caller frees it.
trc_handle* poly_at_point(int32_t x, int32_t y, int layer);
// Refills every copper polygon, asking first when there are several.
int poly_update_all();

// The fill patterns of the list 0, 1, 2, 3, 4, 8, 12: the code of an index
// 0..6 (0 outside) and the index of a code (0 when not in the list).
int poly_fill_code(int index);
int poly_fill_index(int code);

// The current point list: the outline just entered, or the picked polygon's
// outline while it is edited.
gpnt* poly_points();
// The picked polygon (the one island and vertex editing work on) and its
// setter.
trc_handle* poly_picked();
void poly_edit_word_set(trc_handle* polygon);

// Draws or erases the current outline and its vertex marks.
void poly_outline_draw();
void poly_outline_erase();
