// The ratsnest computed the plain way, to check the ratsnest module against:
// for each net, a walk of the whole pad store in its order, and for every
// unconnected pad of the net a scan of every earlier pad of the net for the
// nearest one (64-bit squared distances, the first of equal ones in x-then-y
// order). Quadratic per net and linear in the pads per net: a reference, not
// a tool.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/disp/rats.h"

namespace zt {

// The lines of one net, in walk order.
std::vector<rat_line> rats_reference_net(uint32_t net);
// The lines of the nets 0 .. net_count - 1, net by net.
std::vector<rat_line> rats_reference_all();

// A digest of a list of lines: a hash over every field, in order.
uint64_t rats_digest(const std::vector<rat_line>& lines);

}  // namespace zt
