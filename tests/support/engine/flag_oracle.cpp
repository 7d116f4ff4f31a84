/*
 * Turns the count and text report of flag_leftovers into a test assertion that succeeds only when
 * the count is zero.
 */
#include "support/engine/flag_oracle.h"

#include "engine/db/flag_bits.h"

namespace zt {

::testing::AssertionResult no_borrowed_bit_left() {
  char report[2048];
  const long found = flag_leftovers(report, sizeof report, 12);
  if (found == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << found << " borrowed flag bit(s) or borrow(s) left:\n"
                                       << report;
}

}  // namespace zt
