// Tools/Pad stack: one picked pad or via gets the layer mask the user chose.
#pragma once

#include <cstdint>

struct pad_handle;

// Outcomes of padstack_mask_set.
enum : int {
  PADSTACK_SET = 1,          // stored (or already so: nothing to change)
  PADSTACK_EMPTY_MASK = 0,   // refused: a pad keeps at least one layer
  PADSTACK_NO_VIA_TYPE = -1  // refused: no via type spans the mask
};

// Gives the pad or via the layer mask (bit L - 1 for layer L; layers beyond
// the stack are dropped). A via's type becomes the narrowest type whose span
// covers the new mask (via_mask_to_type); when no type does, nothing changes
// and the via keeps its mask and type (storing type -1 would corrupt it). A
// component pad keeps its via-type byte. The pad is erased, changed and drawn
// again in one edit record that marks the design changed (pads) once; a
// refusal changes nothing.
int padstack_mask_set(pad_handle* pad, uint32_t mask);
