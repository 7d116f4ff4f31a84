/*
 * Checks the colour table through its free functions: out-of-range indexes, packing of colour
 * parts, and change notices. The table is shared by the tests, so those that write to it end with
 * a reset to put the defaults back. The first test reads the defaults before it writes anything.
 */
#include "host/colors.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ColorTable, DefaultsAndClampedIndex) {
  EXPECT_EQ(color_rgb_get(1), rgb_make(0, 0, 255));
  EXPECT_EQ(color_rgb_get(24), rgb_make(198, 41, 156));
  EXPECT_EQ(color_rgb_get(31), rgb_make(160, 160, 164));
  EXPECT_EQ(background_rgb_get(), rgb_make(0, 0, 0));

  color_rgb_set(0, rgb_make(1, 2, 3));
  color_rgb_set(31, rgb_make(4, 5, 6));
  EXPECT_EQ(color_rgb_get(-3), rgb_make(1, 2, 3));
  EXPECT_EQ(color_rgb_get(32), rgb_make(4, 5, 6));
  EXPECT_EQ(color_rgb_get(40), rgb_make(4, 5, 6));
  color_rgb_set(-7, rgb_make(9, 9, 9));  // writes entry 0
  EXPECT_EQ(color_rgb_get(0), rgb_make(9, 9, 9));
  color_rgb_set(99, rgb_make(8, 8, 8));  // writes entry 31
  EXPECT_EQ(color_rgb_get(31), rgb_make(8, 8, 8));

  color_table_reset();
  EXPECT_EQ(color_rgb_get(0), rgb_make(0, 0, 0));
  EXPECT_EQ(color_rgb_get(31), rgb_make(160, 160, 164));
}

TEST(ColorTable, RgbParts) {
  rgb_t c = rgb_make(12, 34, 56);
  // 56 is 0x38, 34 is 0x22 and 12 is 0x0C, so red sits in the lowest byte.
  EXPECT_EQ(c, 0x0038220Cu);  // 0x00BBGGRR
  EXPECT_EQ(rgb_red(c), 12);
  EXPECT_EQ(rgb_green(c), 34);
  EXPECT_EQ(rgb_blue(c), 56);
}

std::vector<int> heard;
void listen(void* ctx, int index) {
  heard.push_back(index);
  ++*static_cast<int*>(ctx);
}

TEST(ColorTable, ListenersHearChangesOnly) {
  int calls = 0;
  color_listener_add(listen, &calls);
  color_rgb_set(5, color_rgb_get(5));  // no change
  color_rgb_set(5, rgb_make(1, 1, 1));
  // Index 40 is clamped before listeners are told, so 31 is heard.
  color_rgb_set(40, rgb_make(2, 2, 2));
  background_rgb_set(rgb_make(0, 0, 0));  // no change
  background_rgb_set(rgb_make(3, 3, 3));
  EXPECT_EQ(heard, (std::vector<int>{5, 31, COLOR_BACKGROUND}));
  EXPECT_EQ(calls, 3);
  // The listener holds the address of a local, so it must be removed before the test returns.
  color_listener_remove(listen, &calls);
  color_rgb_set(5, rgb_make(7, 7, 7));
  EXPECT_EQ(calls, 3);
  color_table_reset();
}

}  // namespace
