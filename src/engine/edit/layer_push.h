// Pushing a stretch of a straight trace segment to the other active routing
// layer (trc_layer_push, declared in engine/edit/trace_edit.h): its planning
// and applying steps, for the tests and the router.
#pragma once

#include <cstdint>

struct contact_rec;
struct pad_handle;
struct trc_handle;

// A stretch of a segment: its two end points, ordered as trc_seg_ends.
struct push_span {
  int32_t x1, y1, x2, y2;
};

// Plans the push of the segment around the push point (px, py) from layer
// `from` to layer `to`: the span (starting as the segment's ends) narrowed to
// the free stretch of the target layer, put on the grid, and cut back at the
// ends and at contacts that the target layer cannot take over to where a via
// fits. 1 when a span of at least one grid step holding the push point is
// left; nothing is stored.
int layer_push_plan(const trc_handle* segment, const contact_rec* pad_contacts,
                    const contact_rec* trace_contacts, int32_t px, int32_t py, push_span* span,
                    int from, int to);

// The position for a via at or beyond (*x, *y) on the segment towards the
// push point: direction 1 steps towards higher x (y for a vertical segment),
// 0 towards lower. 1 found (the point updated), 0 none before the push point.
int push_via_find(const trc_handle* segment, int32_t* x, int32_t* y, int32_t px, int32_t py,
                  int from, int to, int direction);

// A contact (cx, cy) inside the span: a via must fit at it, or the span ends
// where one fits on the push point's side of it. 0 when none fits.
int push_contact_split(const trc_handle* segment, int32_t cx, int32_t cy, int32_t px, int32_t py,
                       push_span* span, int from, int to);

// The pad or via under (x, y) within the radius on the layer (0 any) that
// is connected to the segment (a new handle, the caller frees it), or null.
pad_handle* pad_touching(const trc_handle* segment, int32_t x, int32_t y, int32_t radius,
                         int layer);

// Moves the span from layer `from` to `to` and places, widens or removes the
// vias it takes. 1 done, 0 refused (the caller rolls back).
int layer_push_apply(const trc_handle* segment, const contact_rec* pad_contacts,
                     const contact_rec* trace_contacts, const push_span* span, int from, int to);
