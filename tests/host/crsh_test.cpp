#include "host/crsh.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/colors.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/raster.h"
#include "host/status.h"
#include "libs/pforce/clock.h"
#include "libs/rtl/mem.h"

namespace {

// Calls of the recording callbacks: (callback number, mode).
std::vector<std::pair<int, int>> log_calls;
// What each recording callback returns (its state: above 0 when it has a
// rest drawing).
int results[32];

template <int N>
int rec(int32_t, int32_t, int mode) {
  log_calls.push_back({N, mode});
  return results[N];
}

template <int... N>
std::vector<crshfunc> recs(std::integer_sequence<int, N...>) {
  return {&rec<N>...};
}

const std::vector<crshfunc> fns = recs(std::make_integer_sequence<int, 22>());

struct CrshTest : ::testing::Test {
  void SetUp() override {
    fake_clock::install(1000);
    log_calls.clear();
    for (int& r : results) r = 0;
  }
  void TearDown() override {
    crsh_reset();
    gfx_reset();
    fake_clock::uninstall();
  }
  std::vector<int> modes_of(int n) {
    std::vector<int> out;
    for (auto& c : log_calls)
      if (c.first == n) out.push_back(c.second);
    return out;
  }
};

TEST_F(CrshTest, TwentyFitTheTwentyFirstIsRefused) {
  for (int i = 0; i < 20; ++i) crsh_install(fns[i], 0, 0);
  EXPECT_EQ(crsh_count(), 20);
  EXPECT_EQ(crsh_shown_kind(), 1);
  crsh_install(fns[20], 0, 0);
  EXPECT_EQ(crsh_count(), 20);
  EXPECT_NE(std::string(stat_text()).find("Out of 'crshfunc' array: crsh.cpp ("),
            std::string::npos);
  EXPECT_EQ(crsh_shown_kind(), 0);  // left erased until the next move
  crsh_move(5, 5);
  EXPECT_EQ(crsh_shown_kind(), 1);
}

TEST_F(CrshTest, DoubleEntryIsRefused) {
  crsh_install(fns[1], 0, 0);
  log_calls.clear();
  crsh_install(fns[1], 0, 0);
  EXPECT_EQ(crsh_count(), 1);
  EXPECT_NE(std::string(stat_text()).find("Double entry of 'crshfunc'"), std::string::npos);
  EXPECT_EQ(log_calls, (std::vector<std::pair<int, int>>{{1, 1}}));  // erased, not redrawn
}

TEST_F(CrshTest, RemovingTheFirstKeepsOrderAndStates) {
  results[1] = 11;
  results[2] = 22;
  results[3] = 33;
  crsh_install(fns[1], 0, 0);
  crsh_install(fns[2], 0, 0);
  crsh_install(fns[3], 0, 0);
  log_calls.clear();
  crsh_uninstall(fns[1]);
  EXPECT_EQ(log_calls, (std::vector<std::pair<int, int>>{{1, 1}}));
  ASSERT_EQ(crsh_count(), 2);
  EXPECT_EQ(crsh_entry(0), fns[2]);
  EXPECT_EQ(crsh_entry(1), fns[3]);
  EXPECT_EQ(crsh_entry_state(0), 22);
  EXPECT_EQ(crsh_entry_state(1), 33);
  stat_message("");
  crsh_remove(fns[1], 0);
  EXPECT_STREQ(stat_text(), "");
  crsh_remove(fns[1], 1);
  EXPECT_NE(std::string(stat_text()).find("Attempt to remove a not installed crshfunc"),
            std::string::npos);
  crsh_remove_all();
  EXPECT_EQ(crsh_count(), 0);
  EXPECT_EQ(crsh_shown_kind(), 0);
}

TEST_F(CrshTest, RestDrawingAfterTheCursorRests) {
  results[1] = 0;  // no rest drawing
  results[2] = 1;  // has one
  crsh_install(fns[1], 0, 0);
  crsh_install(fns[2], 0, 0);
  crsh_set_cursor(100, 100);
  log_calls.clear();
  fake_clock::advance(79);
  crsh_set_cursor(100, 100);
  EXPECT_TRUE(log_calls.empty());
  fake_clock::advance(1);
  crsh_set_cursor(100, 100);
  EXPECT_EQ(crsh_shown_kind(), 2);
  EXPECT_EQ(modes_of(1), (std::vector<int>{1, 0}));
  EXPECT_EQ(modes_of(2), (std::vector<int>{1, 2}));
  log_calls.clear();
  fake_clock::advance(500);
  crsh_set_cursor(100, 100);  // shown once only
  crsh_rest_check();
  EXPECT_TRUE(log_calls.empty());
  crsh_set_cursor(120, 100);  // a move erases it
  EXPECT_EQ(modes_of(1), (std::vector<int>{1, 0}));
  EXPECT_EQ(modes_of(2), (std::vector<int>{3, 0}));
  EXPECT_EQ(crsh_shown_kind(), 1);
  // A callback without a rest drawing never sees modes 2 and 3.
  for (auto& c : log_calls) EXPECT_FALSE(c.first == 1 && c.second >= 2);
}

TEST_F(CrshTest, AWaitingMoveHoldsOffTheRestDrawing) {
  evq_reset();
  results[2] = 1;
  crsh_install(fns[2], 0, 0);
  crsh_set_cursor(50, 50);
  fake_clock::advance(100);
  input_event ev{EV_MOVE, 60, 50, {0, 0}};
  evq_post(&ev);
  EXPECT_EQ(crsh_input_pending(), 1);
  crsh_rest_check();  // the idle tick
  EXPECT_EQ(crsh_shown_kind(), 1);
  log_calls.clear();
  crsh_set_cursor(50, 50);  // same place, but a move waits: redrawn, timer restarted
  EXPECT_EQ(modes_of(2), (std::vector<int>{1, 0}));
  EXPECT_EQ(crsh_shown_kind(), 1);
  evq_drop();
  EXPECT_EQ(crsh_input_pending(), 0);
  fake_clock::advance(79);
  crsh_rest_check();
  EXPECT_EQ(crsh_shown_kind(), 1);
  fake_clock::advance(1);
  crsh_rest_check();  // the idle tick shows it without a pointer event
  EXPECT_EQ(crsh_shown_kind(), 2);
  evq_reset();
}

TEST_F(CrshTest, InputPendingKinds) {
  evq_reset();
  EXPECT_EQ(crsh_input_pending(), 0);
  key_post(KEY_ENTER);
  EXPECT_EQ(crsh_input_pending(), 1);
  evq_reset();
  input_event b{EV_BUTTONS, 1, 0, {0, 0}};
  evq_post(&b);
  EXPECT_EQ(crsh_input_pending(), 1);
  evq_reset();
}

TEST_F(CrshTest, HideShowAndCursorHook) {
  crsh_install(fns[1], 0, 0);
  EXPECT_EQ(crsh_hide(), 1);
  EXPECT_EQ(crsh_shown_kind(), 0);
  EXPECT_EQ(crsh_hide(), 0);
  EXPECT_EQ(crsh_show(), 0);
  EXPECT_EQ(crsh_shown_kind(), 1);
  EXPECT_EQ(crsh_show(), 1);
  EXPECT_EQ(crsh_draw_all(), 1);  // drawn already

  static std::vector<std::pair<int, int>> hooked;
  hooked.clear();
  crsh_set_cursor(3, 4);
  crsh_set_cursor_hook([](int32_t x, int32_t y) { hooked.push_back({x, y}); });
  crsh_set_cursor(3, 4);
  crsh_set_cursor(5, 4);
  crsh_set_cursor(5, 4);
  crsh_set_cursor_hook(nullptr);
  crsh_set_cursor(6, 4);
  EXPECT_EQ(hooked, (std::vector<std::pair<int, int>>{{3, 4}, {5, 4}}));
  crsh_state_set(77);
  EXPECT_EQ(crsh_state_get(), 77);
}

TEST(CrshBend, LegKindsAndBendPoints) {
  struct {
    int32_t x, y, ax, ay;
    int mode, prev;
    int32_t lx, ly;
    int kind;
    int32_t bx, by;
  } cases[] = {
      // Mode 0: crossing the anchor's horizontal line gives kind 1, bend (x, ay).
      {100, 10, 0, 0, 0, 2, 100, -10, 1, 100, 0},
      // Crossing the vertical line gives kind 2, bend (ax, y).
      {10, 50, 0, 0, 0, 1, -10, 50, 2, 0, 50},
      // No crossing keeps the previous kind.
      {30, 40, 0, 0, 0, 2, 20, 35, 2, 0, 40},
      // The first drawing: the longer axis decides.
      {90, 40, 0, 0, 0, 0, 90, 40, 2, 0, 40},
      {20, 40, 0, 0, 0, 0, 20, 40, 1, 20, 0},
      // Mode 1: near horizontal: straight leg first, then 45 degrees.
      {100, 30, 0, 0, 1, 0, 0, 0, 0, 70, 0},
      {-100, -30, 0, 0, 1, 0, 0, 0, 0, -70, 0},
      // Steeper than 20.6 degrees: 45 degrees first.
      {100, 60, 0, 0, 1, 0, 0, 0, 0, 60, 60},
      {-100, 60, 0, 0, 1, 0, 0, 0, 0, -60, 60},
      // Near vertical and steep-ish.
      {30, 100, 0, 0, 1, 0, 0, 0, 0, 0, 70},
      {60, -100, 0, 0, 1, 0, 0, 0, 0, 60, -60},
      // Mode 2 and above: one straight line.
      {5, 7, 0, 0, 2, 1, 0, 0, 3, 5, 7},
      {5, 7, 0, 0, 9, 1, 0, 0, 3, 5, 7},
  };
  for (auto c : cases) {
    int kind = crsh_leg_kind(c.x, c.y, c.ax, c.ay, c.mode, c.prev, c.lx, c.ly);
    EXPECT_EQ(kind, c.kind) << c.x << "," << c.y << " mode " << c.mode;
    int32_t bx, by;
    crsh_bend_point(kind, c.x, c.y, c.ax, c.ay, &bx, &by);
    EXPECT_EQ(bx, c.bx) << c.x << "," << c.y << " mode " << c.mode;
    EXPECT_EQ(by, c.by) << c.x << "," << c.y << " mode " << c.mode;
  }
}

// Rubber bands drawn into a real surface: after any sequence of moves, rests,
// mode and colour changes that ends in hide, the surface is what it was.
TEST_F(CrshTest, XorBalanceOnTheSurface) {
  CRasterSurface s;
  s.Resize(120, 90);
  s.SetFlipY(1);
  s.SetScale(100);
  for (int i = 0; i < 120 * 90; ++i) s.Bits()[i] = uint8_t(i % 17);
  std::vector<uint8_t> before(s.Bits(), s.Bits() + 120 * 90);
  gfx_set_target(GFX_TARGET_VIEW, nullptr, &s);
  std::mt19937 rng(3);
  crsh_set_cursor(10, 10);
  crsh_line_install(40, 30, 0);
  crsh_box_install(60, 50);
  for (int i = 0; i < 300; ++i) {
    switch (rng() % 8) {
      case 0:
        fake_clock::advance(100);
        crsh_rest_check();
        break;
      case 1:
        crsh_line_mode_set(int(rng() % 3));
        break;
      case 2:
        EXPECT_GE(crsh_line_color_set(int(rng() % 32)), 0);
        break;
      case 3:
        crsh_box_color_set(int(rng() % 32));
        break;
      case 4:
        crsh_set_anchor(int(rng() % 140) - 10, int(rng() % 110) - 10);
        break;
      default:
        crsh_set_cursor(int(rng() % 140) - 10, int(rng() % 110) - 10);
        break;
    }
  }
  int32_t bx, by;
  crsh_line_bend(&bx, &by);
  EXPECT_EQ(crsh_hide(), 1);
  EXPECT_EQ(std::vector<uint8_t>(s.Bits(), s.Bits() + 120 * 90), before);
  crsh_show();
  crsh_line_remove();
  crsh_box_remove();
  EXPECT_EQ(std::vector<uint8_t>(s.Bits(), s.Bits() + 120 * 90), before);
  EXPECT_EQ(crsh_count(), 0);
}

TEST_F(CrshTest, LineInstallDrawsTheLegsFromTheAnchor) {
  CRasterSurface s;
  s.Resize(64, 64);
  gfx_set_target(GFX_TARGET_VIEW, nullptr, &s);
  crsh_set_cursor(40, 30);
  crsh_line_install(10, 10, 0);  // first drawing: |dx| > |dy| gives the vertical leg first
  int32_t bx, by;
  crsh_line_bend(&bx, &by);
  EXPECT_EQ(bx, 10);
  EXPECT_EQ(by, 30);
  EXPECT_NE(s.Pixel(10, 20), 0);  // the vertical leg
  EXPECT_NE(s.Pixel(25, 30), 0);  // the horizontal leg
  EXPECT_EQ(crsh_line_color_set(3), 8);
  crsh_line_install_straight(10, 10);  // already installed: refused, mode set
  crsh_move(41, 30);
  crsh_line_bend(&bx, &by);
  EXPECT_EQ(bx, 10);  // a straight line stores no bend
  crsh_remove_all();
  EXPECT_EQ(crsh_count(), 0);
}

}  // namespace
