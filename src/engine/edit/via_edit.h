// Vias: dragging a via with its traces, widening a via to serve a join, and
// removing vias that connect nothing.
//
// Declared here; the bodies come with the via commands themselves.
#pragma once

#include <cstdint>

struct pad_handle;

// Moves the via to (x, y) and re-lays its attached traces on every layer of
// its mask: 1 moved, 0 not (the design is then as before).
int via_drag(pad_handle* via, int32_t x, int32_t y);
// The autorouter's name. The layer adds nothing: the traces of every layer
// of the via follow.
inline int via_drag_to(pad_handle* via, int32_t x, int32_t y, int layer) {
  (void)layer;
  return via_drag(via, x, y);
}

// 1 when the via `wanted` may join the pad or via `existing` of its net:
// `existing` already spans the wanted layers, or it is a via that can be
// widened to the narrowest type spanning both and keeps every clearance.
int via_can_widen(pad_handle* existing, pad_handle* wanted);

// Removes every via of any net that is connected on no layer; marks the
// design changed (copper). Returns 1.
int via_delete_unused();
