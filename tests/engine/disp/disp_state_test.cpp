/*
 * Checks the display switches and draw modes: their state after engine_start, their names, how
 * item numbers out of range are handled, and the record of what was last drawn. The fixture starts
 * and stops the engine around each test, because this state is global.
 */
#include "engine/disp/disp_state.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/engine_life.h"
#include "support/host/scripted_backend.h"

namespace {

struct DispState : ::testing::Test {
  zt::scripted_backend host;
  void SetUp() override { engine_start(); }
  void TearDown() override { engine_exit(0); }
};

TEST_F(DispState, StartUpItemsAndModes) {
  std::string on;
  for (int i = 0; i < 24; ++i) on += disp_flag(i) ? '+' : '-';
  EXPECT_EQ(on, "++++-++------+--+-------");
  // Item i is bit i of the bytes, lowest first: items 0 to 3, 5 and 6 give 0x6F.
  EXPECT_EQ(disp_flags[0], 0x6F);
  // Pad highlight, service lines and text markers in XOR, the rest solid.
  for (int i = 0; i < DM_ITEMS; ++i)
    EXPECT_EQ(draw_mode_xor(i),
              i == DM_PAD_HIGHLIGHT || i == DM_SERVICE_LINES || i == DM_TEXT_MARKERS)
        << draw_mode_name(i);
  // Bits above the 13 items are kept by the parse.
  draw_modes = 0xFFFF0000u;
  draw_modes_from_text("XO");
  // X leaves bit 0 clear and O sets bit 1, which gives the 2.
  EXPECT_EQ(draw_modes, 0xFFFF0002u);
  EXPECT_EQ(drill_mark_setting, 1);
  EXPECT_EQ(poly_fill_style, 1);
  EXPECT_EQ(pin_mark_style, 1);
  EXPECT_EQ(filled_pads, 1);
  EXPECT_EQ(view_scale, 16);
}

TEST_F(DispState, RegistryNames) {
  EXPECT_STREQ(disp_flag_name(DISP_BOARD_OUTLINE), "Board outline");
  EXPECT_STREQ(disp_flag_name(DISP_ALWAYS_SMD), "Always show SMD");
  EXPECT_EQ(disp_flag_name(12), nullptr);
  EXPECT_EQ(disp_flag_name(DISP_SELECTIVE), nullptr);
  EXPECT_EQ(disp_flag_name(19), nullptr);
  EXPECT_STREQ(draw_mode_name(DM_CLEARANCE), "Clearance");
  EXPECT_EQ(draw_mode_name(13), nullptr);
  // Items outside the three bytes read off and are not set.
  disp_flag_set(30, 1);
  EXPECT_EQ(disp_flag(30), 0);
  EXPECT_EQ(disp_flag(-1), 0);
}

TEST_F(DispState, FlagsDrawn) {
  // Takes the present flags as drawn; later changes are measured against them.
  disp_flags_drawn();
  EXPECT_EQ(disp_flags_changed(), 0);
  disp_flag_set(DISP_GRID, 1);
  EXPECT_EQ(disp_flags_changed(), 1);
  disp_flags_drawn();
  EXPECT_EQ(disp_flags_changed(), 0);
}

}  // namespace
