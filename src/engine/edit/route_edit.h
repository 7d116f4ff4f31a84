// The store work of hand routing: a routed piece stored with joining (or an
// arc stored as it is), the take-over of a net by copper without one, and
// the vias that routing places, removes and widens.
//
// Each function that changes the design runs in an edit record of its own
// (a level of the command's record when one is open): all or nothing, and
// the design marked changed once with what it touched.
#pragma once

#include <cstdint>

struct garc;
struct pad_handle;
struct trc_handle;

// The reaction to a violation left after a take-over: 1 go ahead, 0 refuse.
using route_accept_fn = int (*)();

// A routed straight piece from (x1, y1) to (x2, y2), stored through the
// joining store with retracing. With take_over not NO_NET the piece gets
// that net, every object without a net that it reaches takes it over too
// (net_inherit_flood), and then the piece is checked with its new net: a
// violation still there goes to `accept` (null: accepted). 1 stored, 0
// refused by the store, -1 refused by `accept` (nothing changed either way).
int route_store_seg(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int layer, uint32_t net,
                    int code, int flags, uint32_t take_over, route_accept_fn accept);
// The same for an arc, stored without joining.
int route_store_arc(const garc* arc, int layer, uint32_t net, int code, int flags,
                    uint32_t take_over, route_accept_fn accept);

// The take-over of `net` from the copper object `seed` (stored or not; its
// own record is left alone): the closure over
//  - copper without a net on a reached object's layer that lies within
//    clearance of it (touching or closer than the clearance allows), and
//  - vias without a net that a reached object touches, with the copper
//    without a net on any of their layers that touches them.
// Copper and vias of another net are never taken. Every object found gets
// the net (in the open edit record). Returns the number of objects that
// took the net over; *vias (may be null) counts the vias among them.
int net_inherit_flood(const trc_handle* seed, uint32_t net, int* vias);

// A new via (no component, pin none): 1, or 0 when the pad
// store refuses the position (nothing changed).
int route_via_place(int32_t x, int32_t y, uint32_t net, int code, int rotation, int shift,
                    int type);
// Gives the via at the handle's position the via type, its span's layer
// mask and the pad code, keeping its position, net, rotation, shift and the
// code lock. 1, or 0 (nothing changed) when it is no stored via.
int route_via_widen(const pad_handle* via, int type, int code);
// The clearance check of the via widened to the type, layer mask and code,
// with the via itself taken out of the store for the check (and put back):
// 1 clear, 0 not.
int route_via_widen_clear(const pad_handle* via, uint32_t net, int type, int code);
