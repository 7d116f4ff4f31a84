#include "libs/pforce/tmr.h"

#include <gtest/gtest.h>

#include "libs/pforce/clock.h"
#include "libs/rtl/mem.h"

namespace {

struct FakeClock : ::testing::Test {
  void SetUp() override { fake_clock::install(123456, 1000000000); }
  void TearDown() override { fake_clock::uninstall(); }
};

}  // namespace

// Timers count real hundredths: a timer of 80 runs for exactly 80 hundredths,
// whatever the wall clock's second does meanwhile.
TEST_F(FakeClock, TimerRunsForItsHundredths) {
  int64_t base = mem_used();
  tmr_rec* t = tmr_create(80);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->tag, TMR_TAG);
  EXPECT_EQ(tmr_elapsed(t), -80);
  EXPECT_EQ(tmr_left(t), 80);
  fake_clock::advance(79);
  EXPECT_EQ(tmr_elapsed(t), -1);
  EXPECT_EQ(tmr_left(t), 1);
  fake_clock::advance(1);
  EXPECT_EQ(tmr_elapsed(t), 0);
  EXPECT_EQ(tmr_left(t), 0);
  fake_clock::advance(20);
  EXPECT_EQ(tmr_elapsed(t), 20);
  EXPECT_EQ(tmr_left(t), 0);  // clamped once expired

  // Restarting sets a new expiry from now.
  tmr_set(t, 250);
  EXPECT_EQ(tmr_left(t), 250);
  fake_clock::advance(249);
  EXPECT_EQ(tmr_left(t), 1);
  fake_clock::advance(1);
  EXPECT_EQ(tmr_left(t), 0);

  tmr_delete(t);
  EXPECT_EQ(mem_used(), base);
}

TEST_F(FakeClock, ZeroAndNegativeSettingsAndNull) {
  tmr_rec* t = tmr_create(0);
  EXPECT_EQ(tmr_elapsed(t), 0);  // expired at once
  EXPECT_EQ(tmr_left(t), 0);
  fake_clock::advance(500);
  EXPECT_EQ(tmr_elapsed(t), 500);  // the autorouter's elapsed-time use
  tmr_set(t, -30);
  EXPECT_EQ(tmr_elapsed(t), 30);
  tmr_delete(t);

  EXPECT_EQ(tmr_elapsed(nullptr), 0);
  EXPECT_EQ(tmr_left(nullptr), 0);
  tmr_set(nullptr, 10);
  tmr_delete(nullptr);
}

TEST(Timer, RunsOnTheSystemClock) {
  // Without an injected clock the monotonic system clock drives the timer.
  tmr_rec* t = tmr_create(100000);
  EXPECT_LE(tmr_left(t), 100000);
  EXPECT_GT(tmr_left(t), 99000);
  tmr_delete(t);
}
