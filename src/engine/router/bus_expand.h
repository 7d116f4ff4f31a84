// The expansion of a stored probe line while a straight bus connection is
// routed on one layer: the new lines run beside the obstacles that stopped
// the line, so the members of a bus run side by side.
#pragma once

#include "engine/router/router_pools.h"

// 1 when it placed open points or handed on to a nested expansion.
int bus_expand(CNODE* node, int d, int side);
