// Picking a net or a pad in the view: ask for a point, then look at what lies
// under it.
#pragma once

#include <cstdint>

#include "libs/pelib/msgcat.h"

struct pad_handle;

// Asks for a point with the prompt: 1 cancelled, 2 typed, 3 accepted at the
// cursor. Null (the default): get_point.
using pick_point_fn = int (*)(message_id<> prompt, int32_t* x, int32_t* y);
pick_point_fn pick_point_source_set(pick_point_fn fn);

// The net of the copper under the point on the layer: 1 with *net set when a
// trace, arc or copper polygon (or a pad inside a polygon) answers, 0 when no
// copper does. Null (the default) looks in the copper store; tests may put
// their own in its place.
using pick_copper_net_fn = int (*)(int32_t x, int32_t y, int layer, uint32_t* net);
pick_copper_net_fn pick_copper_net_source_set(pick_copper_net_fn fn);

// The pad or via under the point (pad_find_near with search_margin), on one
// layer or (0) any: a new handle the caller frees, or null.
pad_handle* pick_pad_at(int32_t x, int32_t y, int layer);

// The net under the point on the layer: the copper's (as net_pick), else the
// pad's or via's: 1 with *net set, 0 when nothing is there.
int pick_net_at(int32_t x, int32_t y, int layer, uint32_t* net);

// Asks for a point; 1 cancelled. The net of the copper under it on the
// current layer (route_layer_1), else of the pad or via under it there: 0
// with *net set. Nothing there: *net = NO_NET, ERR_NO_TRACE_PAD_OR_VIA in the
// status line, -1.
int net_pick(message_id<> prompt, uint32_t* net);
// Asks for a point; 1 cancelled. The pad or via under it on any layer: 0 with
// *pad a new handle the caller frees. None: *pad null, ERR_NO_PAD_HERE in the
// status line, -1.
int pad_pick(message_id<> prompt, pad_handle** pad);

// Back to the start state (tests): both sources cleared (get_point, no
// copper).
void picks_reset();
