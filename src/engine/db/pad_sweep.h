// Window queries of the pad tree and the test whether a pad has copper on a
// layer.
#pragma once

#include <cstdint>

struct pad_rec;
struct pad_handle;

// Non-zero when the pad or via has copper on the layer.
// Component pad: with the through flag, a pad whose code has a drill hole
// counts on every layer; on layers 1 and 2 its mask bit decides; on any other
// layer it counts when its mask has an inner-layer bit (the inner layers act
// as one group). Via: with the through flag, a layer within its via type's
// span counts; otherwise its mask bit decides; layer 0 gives 0.
int pad_on_layer(const pad_rec* pad, int layer, int through);

// fn(handle) for the pads and vias with copper on the layer (0: any) near the
// segment (x1, y1)-(x2, y2), or inside the box with those corners, grown by
// the margin. The window is clamped to the working area; a 45-degree segment
// (not in box mode) also keeps its candidates within the rotated corridor.
// Columns are visited from the window's high x downwards, each column from
// low y upwards. On a layer other than 0 a component pad counts when its code
// has a drill hole or its mask has the layer's bit, a via when the layer lies
// within its type's span.
//
// The handle lives on the stack for that one call. fn answers 0 to go on, 1
// to stop, -1 after it removed pads (the walk looks its column up again).
// When fn took the pad out of the tree through that very handle (pad_remove
// sets PAD_UNSTORED on it), the record is freed after the call; to keep the
// record, fn copies the handle first and removes through the copy.
using pad_sweep_fn = int (*)(pad_handle* handle);
void pad_sweep(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int box, int32_t margin, int layer,
               pad_sweep_fn fn);
