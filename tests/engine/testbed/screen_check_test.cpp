// The screen-consistency check: commands that draw and erase in pairs pass
// (setting the origin, the rubber-band input, a stored piece drawn at once,
// the highlight switched on and off), also in mid-command; the planted
// faults are caught with the box of the differing pixels: a store change
// without its drawing, an erase left out, an unpaired XOR drawing, a rubber
// band left installed.
#include "support/engine/screen_check.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/db/design.h"
#include "engine/db/sizes.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/disp/draw.h"
#include "engine/engine_life.h"
#include "engine/ui/point_input.h"
#include "host/crsh.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/raster.h"
#include "support/engine/display_board.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"

namespace zt {
namespace {

// A view of 320 x 240 pixels, 10 design units a pixel, from (-200, -200).
constexpr int32_t kOrigin = -200, kScale = 1000;
int column(int32_t x) { return static_cast<int>((int64_t{x} - kOrigin) * 100 / kScale); }
int row(int32_t y) { return 239 - static_cast<int>((int64_t{y} - kOrigin) * 100 / kScale); }

class ScreenCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    display_board(4);
    ui.set_view_mapping(kOrigin, kOrigin, kScale);
    ui.paint();
  }
  void TearDown() override { engine_exit(0); }

  // The differing pixels' box: each edge within `slack` pixels of the
  // pixels of (x1, y1)-(x2, y2).
  void expect_box(const screen_diff& d, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int slack) {
    ASSERT_GT(d.differing, 0);
    EXPECT_NEAR(d.left, column(x1), slack);
    EXPECT_NEAR(d.right, column(x2), slack);
    EXPECT_NEAR(d.top, row(y2), slack);
    EXPECT_NEAR(d.bottom, row(y1), slack);
  }

  scripted_engine_backend ui;
};

TEST_F(ScreenCheck, CommandsThatDrawInPairsPass) {
  // The painted board against itself.
  EXPECT_EQ(screen_check(ui), "");

  // Setting the origin erases the old mark and draws the new one.
  command_session s(ui);
  ui.move(100, 100).click(600, 600);
  ASSERT_EQ(s.run([] { return origin_set(); }), 1);
  EXPECT_EQ(screen_check(ui), "");

  // The rubber band is XOR cursor graphics: in mid-command the check
  // compares it too, and it is gone when the input ends.
  std::string mid;
  ui.move(300, 300)
      .move(900, 700)
      .run([&] {
        screen_check_options o;
        o.command_ended = false;
        mid = screen_check(ui, o);
      })
      .click(1200, 400);
  void* geometry = nullptr;
  int mode = 0;
  ASSERT_EQ(s.run([&] { return rubber_input(0, 0, 3, 0, 0, &geometry, &mode, 0, 0, 0); }),
            POINT_CURSOR);
  EXPECT_EQ(mid, "");
  EXPECT_EQ(crsh_count(), 0);
  EXPECT_EQ(screen_check(ui), "");

  // A piece stored and drawn at once, then highlighted and back.
  trc_handle* h = trc_insert_seg(100, 1500, 1300, 1500, 1, 3, 0, 0);
  ASSERT_NE(h, nullptr);
  trc_handle stored = *h;
  trc_draw(&stored, 0);
  EXPECT_EQ(screen_check(ui), "");
  trc_highlight_on(&stored);
  trc_highlight_off(&stored);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ScreenCheck, StoreChangeWithoutItsDrawingIsCaught) {
  ASSERT_NE(trc_insert_seg(100, 1500, 1300, 1500, 1, 3, 0, 0), nullptr);
  const screen_diff d = screen_compare(ui);
  expect_box(d, 100, 1500, 1300, 1500, 3);
  // The view now holds the fresh redraw.
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ScreenCheck, EraseLeftOutIsCaught) {
  trc_handle* h = trc_insert_seg(100, 1500, 1300, 1500, 1, 3, 0, 0);
  ASSERT_NE(h, nullptr);
  trc_handle stored = *h;
  trc_draw(&stored, 0);
  ASSERT_EQ(screen_check(ui), "");
  trc_handle* found = trc_find_near(700, 1500, 5, 1, TRC_HOR);
  ASSERT_NE(found, nullptr);
  ASSERT_EQ(trc_remove(found), 1);
  trc_handle_free(found);
  const std::string fault = screen_check(ui);
  EXPECT_NE(fault.find("pixel(s) differ from a fresh redraw in the box ("), std::string::npos)
      << fault;
  EXPECT_NE(fault.find("of 320 x 240"), std::string::npos) << fault;
}

TEST_F(ScreenCheck, UnpairedXorDrawingIsCaught) {
  trc_handle* h = trc_insert_seg(100, 1500, 1300, 1500, 1, 3, 0, 0);
  ASSERT_NE(h, nullptr);
  trc_handle stored = *h;
  trc_draw(&stored, 0);
  trc_highlight_on(&stored);  // and never off
  expect_box(screen_compare(ui), 100, 1500, 1300, 1500, 3);

  // A line drawn in XOR twice is gone; once, it stays.
  draw_line(0, 600, 1500, 600, 0, 3, 0, 0, 1);
  draw_line(0, 600, 1500, 600, 0, 3, 0, 0, 1);
  EXPECT_EQ(screen_check(ui), "");
  draw_line(0, 600, 1500, 600, 0, 3, 0, 0, 1);
  const screen_diff d = screen_compare(ui);
  expect_box(d, 0, 600, 1500, 600, 1);
}

TEST_F(ScreenCheck, RubberBandLeftInstalledIsAFault) {
  crsh_line_install(0, 0, 2);
  crsh_set_cursor(800, 800);
  const std::string fault = screen_check(ui);
  EXPECT_NE(fault.find("1 cursor drawing(s) still installed after the command"), std::string::npos)
      << fault;
  crsh_remove_all();
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ScreenCheck, MismatchWritesTheImagesWhenAsked) {
  ASSERT_NE(trc_insert_seg(100, 1500, 1300, 1500, 1, 3, 0, 0), nullptr);
  screen_check_options o;
  o.image_name = "planted_store_change";
  const std::string fault = screen_check(ui, o);
  EXPECT_NE(fault.find("images written to"), std::string::npos) << fault;
  namespace fs = std::filesystem;
  for (const char* kind : {".view.png", ".fresh.png", ".diff.png"}) {
    const fs::path p = fs::current_path() / "screen_check" / (o.image_name + kind);
    EXPECT_TRUE(fs::exists(p)) << p;
    fs::remove(p);
  }
  std::error_code ec;
  fs::remove(fs::current_path() / "screen_check", ec);  // only when empty
}

TEST(ScreenCheckWithoutView, SaysSo) {
  scripted_engine_backend ui;
  engine_start();
  EXPECT_NE(screen_check(ui).find("no painted surface"), std::string::npos);
  engine_exit(0);
}

}  // namespace
}  // namespace zt
