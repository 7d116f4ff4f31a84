// Not built yet: every step costs nothing and nothing can be reached.
#include "engine/router/step_cost.h"

start_pt* best_target = nullptr;

int32_t target_dist(const line_cand*, int, int32_t*, int32_t*, int32_t*, int32_t*) {
  return 2147483647;
}
void line_target_nearest(const start_pt*, const line_cand*, int32_t*, int32_t*, int32_t*,
                         int32_t*) {}
int target_reached(const start_pt*, int32_t, int32_t, int32_t, int) { return 0; }
int32_t bend_cost(const line_rec*, int32_t, const CNODE*, int32_t, int32_t) { return 0; }
int32_t line_len_cost(const line_rec*, const CNODE*, int32_t, int32_t, int) { return 0; }
int32_t path_cost(const line_rec*, const CNODE*, int32_t, int32_t, int32_t, int32_t) { return 0; }
int32_t line_cost(line_cand*, int32_t*, int32_t*, int) { return 0; }
int32_t point_cost(const CNODE*, int32_t, int32_t, int32_t, int, int, int) {
  return ROUTE_COST_NEVER;
}
int32_t via_cost_at(int32_t, int32_t, int, int) { return ROUTE_COST_NEVER; }
int32_t via_cost_est(int32_t, int32_t, int, int) { return ROUTE_COST_NEVER; }
void step_cost_reset() { best_target = nullptr; }
