// The "no borrowed bit left" oracle of the editing tests: after a command,
// no copper, pad, via or text record in the stores keeps a borrowed or
// ownerless flag bit (engine/db/flag_bits.h), no copper object or via holds
// the routing's take-over net, and every borrow taken was returned.
//
//   EXPECT_TRUE(zt::no_borrowed_bit_left());
#pragma once

#include <gtest/gtest.h>

namespace zt {

// Success, or a failure that lists the first findings (record, position and
// the bits left set).
::testing::AssertionResult no_borrowed_bit_left();

}  // namespace zt
