/*
 * Resets the layer below first, then this layer's text files and scanner switch.
 */
#include "libs/pelib/reset.h"

#include "libs/pelib/msgcat.h"
#include "libs/pelib/scan.h"
#include "libs/pforce/reset.h"

void pelib_reset_all() {
  pforce_reset_all();
  msgcat_reset();
  scan_quick_tokens = true;
}
