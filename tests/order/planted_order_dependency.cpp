// Not a test of the program: a planted fault for the ordered runs to find
// (expect_order_caught.cmake). LeavesStateBehind changes a value no reset
// puts back, and NeedsTheStartValue fails after it; each passes alone. The
// other cases only give the orders something to mix.
#include <gtest/gtest.h>

namespace {

int left_behind = 0;

TEST(Planted, LeavesStateBehind) {
  left_behind = 1;
  EXPECT_EQ(left_behind, 1);
}

TEST(Planted, NeedsTheStartValue) { EXPECT_EQ(left_behind, 0); }

class Filler : public ::testing::TestWithParam<int> {};
TEST_P(Filler, Passes) { EXPECT_GE(GetParam(), 0); }
INSTANTIATE_TEST_SUITE_P(Many, Filler, ::testing::Range(0, 6));

TEST(Other, Passes) { SUCCEED(); }

}  // namespace
