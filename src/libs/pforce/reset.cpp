/*
 * Resets the rtl layer first, then restores the system clocks.
 */
#include "libs/pforce/reset.h"

#include "libs/pforce/clock.h"
#include "libs/rtl/reset.h"

void pforce_reset_all() {
  rtl_reset_all();
  clock_reset();
}
