// Vias: dragging a via with its traces, widening a via to serve a join, and
// removing vias that connect nothing.
//
// Bodies: engine/edit/via_drag.cpp (drag, widening, re-laying, the default
// via code) and engine/edit/via_remove.cpp (removal).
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

// Another via of the net (not at (x, y) itself) whose copper a via of the
// code, rotation and layers at (x, y) would overlap on a layer both have:
// a new handle (the caller frees it), or null. The clearance check lets
// vias of one net touch, but a via laid over another is no join: the
// store keeps two records. Such a via is joined (or widened) or the place
// refused.
pad_handle* via_overlap_find(int32_t x, int32_t y, uint32_t net, int code, int16_t rot,
                             uint32_t mask);

// Removes every via of any net that is connected on no layer; marks the
// design changed (copper). Returns 1.
int via_delete_unused();

// The trial of via_drag alone (nothing stored): 1 when the via could move to
// (x, y) with its traces, or at once when its traces are being re-laid now.
int via_drag_test(pad_handle* via, int32_t x, int32_t y);

// Re-laying, on one layer, every trace attached to the pad or via from (x0,
// y0) to (x1, y1): the trial (1 when every trace can follow) and the
// execution (1 done).
int pad_relay_test(const pad_handle* pad, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                   int layer);
int pad_relay(const pad_handle* pad, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer);

// The default via pad code (240..255) of a via type: the wider its span of
// the stack, the lower the code.
int via_default_shape(int type);

// The inner steps of via_drag. via_relay_test: the trial of re-laying, on
// every layer of the via's mask, the traces attached to it from (x0, y0) to
// (x1, y1) (1 when all can follow). via_relay_move: the execution: the via
// joins `join` (widened when it must be; the dragged via is then removed and
// its handle must not be used again) or, without one, moves to (x, y); its
// traces are re-laid to (x1, y1) and a free via left connected on fewer than
// two layers is removed. 1 done, 0 not (the design as before).
int via_relay_test(const pad_handle* via, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
int via_relay_move(pad_handle* via, pad_handle* join, int32_t x, int32_t y, int32_t x0, int32_t y0,
                   int32_t x1, int32_t y1);

// via_delete_unused for the vias of one net only. Returns the number removed.
int via_delete_unused_net(uint32_t net);

// Takes the via (not a component pad) out of the store and off the screen
// and marks the design changed: 1, or 0 when it is no stored via.
int via_remove(const pad_handle* via);
