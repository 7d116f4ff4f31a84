// The second clean-up over routed copper (runs along pad rows and columns,
// vias onto pads): whole = 1 the whole board, then the router marks cleared;
// whole = 0 the routing window, marks kept.
#pragma once

void route_cleanup2(int whole);
