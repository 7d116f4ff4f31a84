/*
 * Scales by 1.4142 in 64-bit integers: 100 gives 142.
 */
#include "engine/db/rline.h"

int32_t sqrt2_mul_up(int32_t v) {
  int64_t p = static_cast<int64_t>(v) * 14142;
  int64_t q = p / 10000;
  if (p % 10000 != 0) ++q;
  return static_cast<int32_t>(q);
}
