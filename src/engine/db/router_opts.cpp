/*
 * Keeps the router's option mask, step, backup time and method in one file-local struct, with the
 * run state in globals beside it. Option getters and setters all work on bits of the same mask, so
 * the mask that is read out matches what they set. Hugging alone has an override outside the mask.
 */
#include "engine/db/router_opts.h"

uint32_t route_mode = 1;
uint32_t autoroute_flag = 0;
int route_win_layer = 0;
int hug_drag_active = 0;

namespace {

struct router_options {
  uint32_t mask = ROUTER_OPTS_DEFAULT;
  int32_t step = 1;
  uint32_t backup_time = 30;
  char method = 'O';
  bool hugging_off = false;  // Hugging off though its bit is set (router_hugging_run_off)
};

router_options opts;

int bit_get(uint32_t bit) { return (opts.mask & bit) != 0 ? 1 : 0; }

void bit_set(uint32_t bit, int on) {
  if (on >= 1)
    opts.mask |= bit;
  else
    opts.mask &= ~bit;
}

}  // namespace

uint32_t router_opts_get() { return opts.mask; }
void router_opts_from_mask(uint32_t mask) {
  opts.mask = mask;
  opts.hugging_off = false;
}

void router_opts_from_switches(uint32_t shift, uint32_t long_first, uint32_t reduce,
                               uint32_t hugging) {
  opts.mask = 0;
  opts.hugging_off = false;
  // Each switch is reduced to 0 or 1 first, because bit_set takes a signed int and a value with
  // its top bit set would count as off. Shift and hugging alone give the mask 1 + 8 = 9.
  bit_set(ROUTER_SHIFT, shift ? 1 : 0);
  bit_set(ROUTER_LONG_FIRST, long_first ? 1 : 0);
  bit_set(ROUTER_REDUCE, reduce ? 1 : 0);
  bit_set(ROUTER_HUGGING, hugging ? 1 : 0);
}

void router_opts_default() {
  // A fresh struct brings back the member initialisers: step 1, 30 seconds, method 'O' and no
  // Hugging override.
  opts = router_options();
  route_mode = 1;
  autoroute_flag = 0;
  route_win_layer = 0;
  hug_drag_active = 0;
}

int router_no_vias_get() { return bit_get(ROUTER_NO_VIAS); }
void router_no_vias_set(int on) { bit_set(ROUTER_NO_VIAS, on); }
int router_reduce_get() { return bit_get(ROUTER_REDUCE); }
void router_reduce_set(int on) { bit_set(ROUTER_REDUCE, on); }
int router_shift_get() { return bit_get(ROUTER_SHIFT); }
void router_shift_set(int on) { bit_set(ROUTER_SHIFT, on); }
// The override wins over the bit here, while router_opts_get still reports bit 8.
int router_hugging_get() { return opts.hugging_off ? 0 : bit_get(ROUTER_HUGGING); }
void router_hugging_set(int on) {
  bit_set(ROUTER_HUGGING, on);
  opts.hugging_off = false;
}
void router_hugging_run_off() { opts.hugging_off = true; }
int router_long_first_get() { return bit_get(ROUTER_LONG_FIRST); }
void router_long_first_set(int on) { bit_set(ROUTER_LONG_FIRST, on); }
int router_bit16_get() { return bit_get(ROUTER_BIT16); }
int router_fine_step_get() { return bit_get(ROUTER_FINE_STEP); }

int32_t route_step_get() { return opts.step; }
// Steps of 0 or below also become 1, so code that advances by the step moves forward.
void route_step_set(int32_t step) { opts.step = step < 2 ? 1 : step; }
uint32_t router_backup_time_get() { return opts.backup_time; }
void router_backup_time_set(uint32_t seconds) { opts.backup_time = seconds; }
char route_method_get() { return opts.method; }
void route_method_set(char method) { opts.method = method; }

int autoroute_active() { return autoroute_flag ? 1 : 0; }

int autoroute_marks_copper() {
  return autoroute_flag && route_win_layer == 0 && !hug_drag_active ? 1 : 0;
}
