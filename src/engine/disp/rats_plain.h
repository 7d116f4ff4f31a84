// The ratsnest computed the plain way, the reference that the ratsnest
// module (rats.h) is checked against by its tests and measured against by
// its benchmark: for each net, a walk of the whole pad store in its order,
// and for every unconnected pad of the net a scan of every earlier pad of the
// net for the nearest one (64-bit squared distances, the first of equal ones
// in x-then-y order). Quadratic per net and linear in the pads per net: a
// reference, not a tool; the program never calls it.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/disp/rats.h"

// The lines of one net, in walk order.
std::vector<rat_line> rat_plain_net(uint32_t net);
// The lines of the nets 0 .. net_count - 1, net by net.
std::vector<rat_line> rat_plain_all();

// A digest of a list of lines: a hash over every field, in order.
uint64_t rat_lines_digest(const std::vector<rat_line>& lines);
