// The expansion of a stored probe line while a straight bus connection is
// routed on one layer: the new lines run beside the obstacles that stopped
// the line, so the members of a bus run side by side. The side flags A and B
// (route_window.h) let the new lines run from the line towards larger and
// smaller coordinates respectively.
#pragma once

#include <cstdint>

#include "engine/router/router_pools.h"

// 1 when it placed open points or handed on to a nested expansion (the line
// taken as a root line for one call, at most one level deep).
int bus_expand(CNODE* node, int d, int side);
// What runs when bus_expand placed nothing: a line of direction d from the
// middle of the half of the line between its entry and the (grid-rounded)
// nearest position pos, cut at the line on the sides whose flag is clear, and
// for a horizontal or vertical line the diagonals through that point allowed
// by the flags, towards the end bounding that half. Nothing when pos is the
// entry.
void bus_expand_fallback(CNODE* node, int32_t pos, int d, int side);
