/*
 * Holds the current run's window and component, and tests its selected-nets scope only while
 * active.
 */
#include "engine/db/route_scope.h"

#include "engine/db/router_opts.h"

route_rect route_window = {0, 0, 0, 0};
cmp_rec* route_cmp = nullptr;

int route_selected_nets() {
  return autoroute_active() && (route_mode & ROUTE_SCOPE_MASK) == 2 ? 1 : 0;
}

void route_scope_reset() {
  route_window = {0, 0, 0, 0};
  route_cmp = nullptr;
}
