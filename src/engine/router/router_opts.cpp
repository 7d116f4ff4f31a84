/*
 * Holds the router's switches twice, as bits of one option word and as a separate variable per
 * switch, and changes both together. The single setters go through flag_set, while the bulk
 * loaders rewrite the word and its switches in one go. Plain run state, such as the bus layer and
 * the autoroute flag, sits beside them and is restored only by router_opts_default.
 */
#include "engine/router/router_opts.h"

uint32_t router_opts = ROUTER_OPTS_DEFAULT;
uint32_t router_shift = 1;
uint32_t router_long_first = 0;
uint32_t router_reduce = 1;
uint32_t router_hugging = 0;
uint32_t router_bit16 = 1;
uint32_t router_no_vias = 0;
uint32_t router_fine_step = 1;
int32_t route_step = 1;
uint32_t router_backup_time = 30;
char route_method = 'O';
uint32_t route_mode = 1;
uint32_t autoroute_flag = 0;
int route_win_layer = 0;
int hug_drag_active = 0;

namespace {

// Anything below 1, negatives included, turns the switch off; other bits of the word stay as they
// were.
int flag_set(uint32_t* flag, uint32_t bit, int on) {
  *flag = on >= 1 ? 1 : 0;
  if (*flag)
    router_opts |= bit;
  else
    router_opts &= ~bit;
  return *flag;
}

}  // namespace

int router_no_vias_get() { return router_no_vias ? 1 : 0; }
void router_no_vias_set(int on) { flag_set(&router_no_vias, ROUTER_NO_VIAS, on); }
int router_reduce_get() { return router_reduce ? 1 : 0; }
void router_reduce_set(int on) { flag_set(&router_reduce, ROUTER_REDUCE, on); }
int router_shift_get() { return router_shift ? 1 : 0; }
void router_shift_set(int on) { flag_set(&router_shift, ROUTER_SHIFT, on); }
int router_hugging_get() { return router_hugging ? 1 : 0; }
void router_hugging_set(int on) { flag_set(&router_hugging, ROUTER_HUGGING, on); }
int router_long_first_get() { return router_long_first ? 1 : 0; }
void router_long_first_set(int on) { flag_set(&router_long_first, ROUTER_LONG_FIRST, on); }
uint32_t router_backup_time_get() { return router_backup_time; }
void router_backup_time_set(uint32_t seconds) { router_backup_time = seconds; }

// Switches keep the raw masked bit here, not 1, which is why the getters reduce them to 0 or 1.
// Step, backup time and method are left alone.
void router_opts_from_mask(uint32_t mask) {
  router_opts = mask;
  router_shift = mask & ROUTER_SHIFT;
  router_long_first = mask & ROUTER_LONG_FIRST;
  router_reduce = mask & ROUTER_REDUCE;
  router_hugging = mask & ROUTER_HUGGING;
  router_bit16 = mask & ROUTER_BIT16;
  router_no_vias = mask & ROUTER_NO_VIAS;
  router_fine_step = mask & ROUTER_FINE_STEP;
}

void router_opts_from_switches(uint32_t shift, uint32_t long_first, uint32_t reduce,
                               uint32_t hugging) {
  router_opts = 0;
  // Reduced to 0 or 1 first because flag_set takes a signed int: 0x80000000 would arrive negative
  // and count as off.
  flag_set(&router_shift, ROUTER_SHIFT, shift ? 1 : 0);
  flag_set(&router_long_first, ROUTER_LONG_FIRST, long_first ? 1 : 0);
  flag_set(&router_reduce, ROUTER_REDUCE, reduce ? 1 : 0);
  flag_set(&router_hugging, ROUTER_HUGGING, hugging ? 1 : 0);
  // The word started from 0, so these three need only their variables cleared to agree with it.
  router_no_vias = 0;
  router_bit16 = 0;
  router_fine_step = 0;
}

// Repeats the initial values above; a changed default has to be changed in both places.
void router_opts_default() {
  router_opts = ROUTER_OPTS_DEFAULT;
  router_shift = 1;
  router_long_first = 0;
  router_reduce = 1;
  router_hugging = 0;
  router_bit16 = 1;
  router_no_vias = 0;
  router_fine_step = 1;
  route_step = 1;
  router_backup_time = 30;
  route_method = 'O';
  route_mode = 1;
  autoroute_flag = 0;
  route_win_layer = 0;
  hug_drag_active = 0;
}

int autoroute_active() { return autoroute_flag ? 1 : 0; }

// A bus connection (nonzero layer) or an active hug drag gives 0 even while autorouting.
int autoroute_marks_copper() {
  return autoroute_flag && route_win_layer == 0 && !hug_drag_active ? 1 : 0;
}
