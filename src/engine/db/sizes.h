// Used sizes and nearest copper.
//
// Searches for what is near a point or an object look beyond the object by
// as much as the largest size that can reach into the search area. Rather
// than scanning the technology tables on every search, the engine keeps the
// maxima over the codes actually in use, updated when a code comes into use
// or goes out of use (the use counts of the copper store), and recomputed
// from scratch whenever a technology table changes (the recompute hook of
// the technology module) so they are never stale.
//
// The trace maxima are trc_max_width and trc_max_clearance of the
// technology module (0 while no trace code is in use).
//
// The second half finds copper near a point or along a line. Distances are
// squared 64-bit values; a point inside a copper polygon is at distance 0
// from it.
#pragma once

#include <cstdint>

struct trc_handle;

// The margin every clearance search adds (kept with the pad maxima,
// engine/db/pad_sizes.h); it only grows, except through sizes_reset and the
// recomputes.
extern int32_t search_margin;

// A trace code came into use: the maxima take its width and clearance where
// larger.
void trc_size_first_use(int code);
// A trace code went out of use: when its width or clearance equals a
// maximum, both maxima are recomputed over the codes in use.
void trc_size_last_use(int code);
// Both trace maxima from scratch over the codes whose use count is not 0.
void trc_size_recompute_all();
// Every maximum, pad and trace, from scratch over the codes in use
// (registered as the technology module's recompute hook, so every table edit
// runs it).
void sizes_recompute();
// Every maximum and search_margin to 0 (design clear).
void sizes_reset();
// How many times trc_size_recompute_all ran (for tests).
int64_t trc_size_recompute_count();

// ---- Finders (each returns a new handle the caller frees, or null) ---------------

// Masks as in the copper store; layer 0 is every layer.
// The object of the kinds nearest to the point within the radius; of equal
// distances the first met wins; a distance of 0 ends the search.
trc_handle* trc_find_near(int32_t x, int32_t y, int32_t radius, int layer, int kinds);
// The same restricted to one net (NO_NET: any) and one trace code (-1: any,
// compared in bits 0-5).
trc_handle* trc_find_near_net(int32_t x, int32_t y, int32_t radius, int layer, uint32_t net,
                              int code, int kinds);
// The trace under the point: a segment, vector or arc within half its track
// width (at least the minimum pick radius), nearest first; failing that, a
// copper polygon within the limit of its own trace code.
trc_handle* trc_pick(int32_t x, int32_t y, int32_t radius, int32_t min_pick, int layer, int kinds);
// The object lying along the line: both end points within the radius of it,
// the least sum of the two squared distances (of equal sums the last met).
trc_handle* trc_find_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t radius, int layer,
                          int kinds);
// trc_find_line over vectors only.
trc_handle* trc_find_line_any(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t radius,
                              int layer);

// The squared distance from the point to the object (0 inside a polygon;
// NO_DIST for an object without geometry).
int64_t trc_pnt_dist2(const trc_handle* handle, int32_t x, int32_t y);

// Back to the start state (tests): search_margin 0, the recompute counter 0.
void sizes_state_reset();
