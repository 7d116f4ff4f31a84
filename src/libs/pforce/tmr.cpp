/*
 * A timer is just a stored expiry moment, so nothing ticks in the background; elapsed and
 * remaining time come from a fresh clock reading on each call.
 */
#include "libs/pforce/tmr.h"

#include "libs/pforce/clock.h"
#include "libs/rtl/mem.h"

tmr_rec* tmr_create(int32_t hundredths) {
  auto* t = static_cast<tmr_rec*>(MEM_ALLOC(sizeof(tmr_rec)));
  t->tag = TMR_TAG;
  tmr_set(t, hundredths);
  return t;
}

void tmr_set(tmr_rec* timer, int32_t hundredths) {
  if (!timer) return;
  timer->expiry = clock_hundredths() + hundredths;
}

int64_t tmr_elapsed(const tmr_rec* timer) {
  if (!timer) return 0;
  return clock_hundredths() - timer->expiry;
}

int64_t tmr_left(const tmr_rec* timer) {
  // With expiry 500 and the clock at 450, elapsed is -50 and 50 are left.
  int64_t left = -tmr_elapsed(timer);
  return left > 0 ? left : 0;
}

void tmr_delete(tmr_rec* timer) {
  if (!timer) return;
  timer->tag = TMR_DEAD_TAG;
  mem_free(timer);
}
