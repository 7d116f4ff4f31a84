// Geometric relations between copper objects, pads and vias: whether two of
// them are apart, too close (different nets) or touching (same net), and the
// points where two copper objects meet. Connectivity (the contact lists), the
// clearance check, routing and the autorouter all stand on these, so every
// truncating division and rounding here is part of the answer.
//
// Nets: trc_overlap compares net numbers only, so two netless objects count
// as one net (they connect); trc_pad_relation treats a pad without a net as a
// violation with any copper touching it.
//
// Copper polygons are measured by their fill contours (even-odd). A polygon
// whose copper contains an end point of the other object (or the pad's
// centre, or a point of the other polygon's contours) is at distance 0 from
// it, so copper lying wholly inside a pour away from its edges touches it.
// A polygon without fill contours has no copper and touches nothing.
#pragma once

#include <cstdint>

struct gpnt;
struct pad_handle;
struct trc_handle;

// Relation results.
constexpr int REL_APART = 0;
constexpr int REL_VIOLATION = 1;
constexpr int REL_CONNECTED = 2;

// Whether a segment drag or re-lay is in progress (same-net copper then
// touches up to half the sum of the widths). The drag command sets it.
int trc_drag_active();
void trc_drag_active_set(int on);

// A copper object's width: its trace code's (trc_code_width; TRC_CODE_BOARD
// the board outline's); 0 for a code without sizes and without tables.
int32_t trc_obj_width(const trc_handle* object);
// A copper object's clearance: a polygon's minimum clearance, else its trace
// code's (0 where trc_code_clearance has none).
int32_t trc_obj_clearance(const trc_handle* object);

// Relation of two copper objects: 0 for the same record. Different nets: 1
// when nearer than (w_a + w_b + 1) / 2 + the larger clearance. Same net: 2
// when within (90 (w_a + w_b) + 100) / 200 - (min(w_a, w_b) + 1) / 2 (during a
// drag (w_a + w_b) / 2), i.e. overlapping by more than half the narrower width.
int trc_overlap(const trc_handle* a, const trc_handle* b);

// Relation of a copper object and a pad or via (see the file comment for
// nets). 0 when the pad has no copper on the object's layer (layer 33 skips
// that test). A non-round pad turned by other than a multiple of 90 degrees
// is its outline (except against an arc), any other pad its box with corner
// radius r. Touching: 1 for different nets or a netless pad, 2 for the same
// net when the pad's mask has the layer. Otherwise the distance decides:
// same net 2 within the connection limit, different nets 1 within
// r + half width + clearance.
int trc_pad_relation(const trc_handle* object, const pad_handle* pad);

// 1 when two pads or vias violate: different nets closer than their
// clearance on a layer where both have copper, or, for one net, a drill hole
// reaching across the other's copper edge. 0 otherwise (also for the same
// record).
int pad_pad_relation(const pad_handle* a, const pad_handle* b);

// A new point list (pnt_free_list) of the points where a and b meet or come
// closest, by their kinds; for a straight a the points are finally put on
// a's line within its extent. Null for unknown kinds.
gpnt* trc_contact_points(const trc_handle* a, const trc_handle* b);

// The board outline's pieces (layer 33) against copper: whether the copper
// reaches across the piece `edge`, a straight piece, vector or arc of the
// outline. A copper line or arc reaches across when the piece passes nearer
// to it than half its width; a pad or via on the layer when the piece
// passes within its corner radius of its inner box (or turned rectangle),
// and for square corners through the inside of its box. Copper that only
// touches the piece from one side does not reach across. Polygons answer 0
// (their copper is measured by its points, board_inside.h).
int trc_crosses_edge(const trc_handle* edge, const trc_handle* object);
int pad_crosses_edge(const trc_handle* edge, const pad_handle* pad, int layer);

// Back to the start state (tests): no drag.
void trc_rel_reset();
