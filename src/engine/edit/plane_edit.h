// Assigning power-plane nets to layers (the Powerplanes dialog).
#pragma once

#include <cstdint>

// Gives every layer 1..32 the plane net nets[layer - 1] (NO_NET: none) in
// one edit record. When a plane changed the design is marked changed with
// the layer bit and the net bit, since pads standing on a plane change
// their connections. 1 when something changed, 0 otherwise.
int plane_nets_store(const uint32_t nets[32]);
