// Storing straight copper with joining: every segment that editing adds goes
// through trc_join_add (declared in trace_edit.h) or trc_join_add_merge, so
// that the copper store never holds two collinear pieces of one net and trace
// code that could be one. The clean-up operations that go with deleting copper
// (putting back the rests of a partly removed segment, removing the short
// stubs left on a deleted one) live here too.
//
// Snap radius r of a call: half the grid (at least 1) for horizontal and
// vertical segments, the half grid times the square root of 2 less one for
// diagonals, 5 for any-angle segments; for the straight kinds no more than
// the segment's own length along its line (x, y, x + y, x - y). Same-net,
// same-code pieces of the new segment's kind lying on its line inside the
// span shortened by r at both ends are absorbed; a collinear piece within r
// of an end is taken over (the new segment lengthened over it); with `jog`, a
// parallel piece within r of an end is tied to it by a short perpendicular
// piece. A joined segment is Variable only when all its parts are; its other
// flag bits are the union of its parts'.
//
// Any-angle pieces: a stored piece of the net and code lying exactly on the
// new segment's line is handled like a collinear straight piece (absorbed
// when inside, taken over when it meets an end), and so is one with the same
// displacement near an end, so no two joinable pieces remain.
//
// Every operation here is all or nothing, one level of the edit record
// (engine/edit/edit_record.h): when the store refuses a segment (a collinear
// piece of another net or code already starts at the same low end), that
// level is rolled back, every piece the call had absorbed, taken over or
// stored goes back as it was, and the result is 0. What changed is drawn again when the outermost
// edit record ends (`draw` is kept for the callers and asks for nothing more).
#pragma once

#include <cstdint>

#include "engine/edit/trace_edit.h"

struct trc_handle;

// trc_join_add, but a new segment whose two ends fall on one stored segment
// of the net and code retraces it (trc_join_along): drawing along an existing
// piece removes that part. 1 stored (or retraced), 0 refused.
int trc_join_add_merge(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net,
                       int code, int flags, int draw, int jog);

// The new segment (x1, y1)-(x2, y2) on the stored object `existing`, whose
// span holds both its ends: when it sticks out of `existing`, the union of
// the two is added with joining; when it lies on `existing`'s line, that
// part of `existing` is removed (the rests longer than the short-rest rule
// put back, the short stubs across the span removed unless a drag is in
// progress); otherwise (a parallel piece) the new segment is stored as it
// is. 1 done, 0 refused (nothing changed).
int trc_join_along(const trc_handle* existing, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   int layer, uint32_t net, int code, int flags, int draw, int jog);

// The inner steps of trc_join_add, each all or nothing like it.
//
// trc_join_store: the new segment joined at its ends with the pieces found
// there (`at_end1` near (x1, y1), `at_end2` near (x2, y2); either may be
// null; ends ordered x ascending, then y) and stored. 1 stored, 0 refused.
int trc_join_store(const trc_handle* at_end1, const trc_handle* at_end2, int32_t x1, int32_t y1,
                   int32_t x2, int32_t y2, int layer, uint32_t net, int code, int flags, int draw,
                   int jog);
// trc_join_end: one end P = (x, y) of the new segment (the other end
// (ox, oy)) against the stored piece `existing` found near it; side 0 looks at
// its first end, side 1 at its second. A collinear piece (for any-angle
// pieces: one on the new segment's line or with its displacement) is taken
// out of the store, its flags merged into *flags, and the new end moves over
// it; with `jog`, a parallel piece gets the perpendicular jog to P stored.
// The new end comes back in (*nx, *ny).
void trc_join_end(const trc_handle* existing, int32_t x, int32_t y, int32_t ox, int32_t oy,
                  int32_t* nx, int32_t* ny, int layer, uint32_t net, int code, int* flags, int draw,
                  int jog, int side);

// Puts back the piece (x1, y1)-(x2, y2) of the removed object `object` (its
// kind decides the rules): a piece without extent is dropped; one at least a
// grid step long (3/2 of a step in x + y or x - y for diagonals) is stored; a
// shorter one only when it touches a pad or via or, for the straight kinds,
// other copper of its net. 1 stored, 0 dropped, -1 refused by the store.
int trc_rest_insert(const trc_handle* object, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    int layer, uint32_t net, int code, int flags, int draw);

// After the segment (x1, y1)-(x2, y2) was deleted: removes the stubs of kind
// `stub_kind` (TRC_HOR across a vertical segment, TRC_VER across a
// horizontal one, TRC_D45 across a D135, TRC_D135 across a D45; TRC_VEC
// cleans nothing) that touch it inside its span, are of its net, are shorter
// than a grid step along their line (diagonals: 3/2 of a half step, twice, in
// x + y or x - y) and touch no pad or via; each is erased from the screen.
// Returns the number removed.
int trc_stub_cleanup(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net,
                     int code, int stub_kind);
