// Trimming traces back to their contacts: removing the free end of a trace
// object (the part beyond the last pad, via or trace touching it) and cutting
// an end back to the first contact inside it, for straight segments,
// any-angle segments and arcs; cutting a piece out of an arc.
//
// Positions along a straight or any-angle object are compared by x (by y for
// a vertical one); along an arc by angle (1/64 degree). Every function
// answers 1 when it cut something and 0 when it did not; what changes is
// drawn again when the outermost record ends (`draw` is kept for the
// callers and asks for nothing more). Each runs on one level of the edit record
// (engine/edit/edit_record.h): committed when it cut, rolled back when it
// did not (a refused cut leaves the design as it was); inside a command's
// record it joins the command's changes.
#pragma once

#include <cstdint>

struct trc_handle;

// Removes the free part at one end of the object: side 2 the part from the
// last contact to the second end point, side 1 the part from the first end
// point to the first contact (end points in the order of trc_seg_ends).
int trc_trim_free_end(const trc_handle* object, int side, int draw);
// trc_trim_free_end at side 2, then at side 1 of the object of the same kind
// found at the first end point (within 1 unit, any net). Results or-ed.
int trc_trim_free_ends(const trc_handle* object, int draw);

// Cuts the window (wx1, wy1)-(wx2, wy2) of the object back to the first
// contact inside it and removes from there to the object's own end: side 1
// the first end, side 2 the second. A contact at the end point itself does
// not count when the window starts one unit inside it.
int trc_cut_back_end(const trc_handle* object, int32_t wx1, int32_t wy1, int32_t wx2, int32_t wy2,
                     int side, int draw);
// sides bit 0: the first end cut back; bit 1 (or bit 0 clear): the second
// end, of the object of the same net, trace code and kind found at the second
// end point when bit 0 was used, else of the object itself. Results or-ed.
int trc_cut_back_ends(const trc_handle* object, int sides, int draw);

// Removes the part of the arc object between angles a and b (1/64 degree,
// within the arc's span); the rests are stored with the layer, net, trace
// code and flags given. 0 when the arc was not stored.
int trc_arc_cut(const trc_handle* arc, int32_t a, int32_t b, int layer, uint32_t net, int code,
                int flags, int draw);
// The arc of the layer that passes within 5 units of both points is cut
// between them (a point at the arc's start or end point gives that angle).
// 0 when no single arc passes both.
int trc_arc_cut_between(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net,
                        int code, int flags, int draw);

// ---- The retracing cut -------------------------------------------------------------

// Removes the piece (wx1, wy1)-(wx2, wy2) of the straight or any-angle
// object and puts back the rests on either side, with the layer, net, trace
// code and flags given; 1 when cut, 0 when nothing changed. The joining
// module's retracing removal takes this place once it registers (it also
// drops short rests that touch nothing); until then, and after
// trim_cut_along_set(nullptr), the plain cut below keeps every rest.
using trim_cut_along_fn = int (*)(const trc_handle* object, int32_t wx1, int32_t wy1, int32_t wx2,
                                  int32_t wy2, int layer, uint32_t net, int code, int flags,
                                  int draw, int jog);
// Installs the cut (null: the plain cut); returns the previous one.
trim_cut_along_fn trim_cut_along_set(trim_cut_along_fn fn);
// The plain cut: every rest of non-zero length is stored again. When a rest
// cannot be stored the object is put back whole and the result is 0.
int trim_cut_plain(const trc_handle* object, int32_t wx1, int32_t wy1, int32_t wx2, int32_t wy2,
                   int layer, uint32_t net, int code, int flags, int draw, int jog);
