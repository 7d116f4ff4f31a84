// The scope of the autorouter's current run as the connection builder reads
// it: the routing window of Route Window and the component of Route
// Component. With no run active (autoroute_active() 0) neither is read.
#pragma once

#include <cstdint>

struct cmp_rec;

struct route_rect {
  int32_t x1, y1, x2, y2;  // x1 <= x2, y1 <= y2
};

// The area of Route Window (bounds included); all zero outside such a run.
extern route_rect route_window;
// The component of Route Component; null outside such a run.
extern cmp_rec* route_cmp;

// 1 while a run routes the selected nets (scope 2).
int route_selected_nets();

// Back to the state at program start (tests call it between cases).
void route_scope_reset();
