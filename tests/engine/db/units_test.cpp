#include "engine/db/units.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/tech.h"
#include "engine/disp/disp_state.h"
#include "engine/ui/engine_dialogs.h"
#include "libs/pelib/msgcat.h"
#include "support/host/scripted_backend.h"
#include "support/pelib/message_files.h"

namespace {

class Units : public ::testing::Test {
 protected:
  void TearDown() override {
    res_ratio_num = 1;
    res_ratio_den = 1;
    // grid_set passes the grid on to the view's cursor snapping.
    grid_size = 60;
    cursor_grid_set(60);
  }
};

std::string mm_text(int32_t v, int is_signed = 1) {
  char b[COORD_TEXT_SIZE];
  return units_to_mm_text(v, b, is_signed);
}
std::string mil_text(int32_t v, int is_signed = 1) {
  char b[COORD_TEXT_SIZE];
  return units_to_mil_text(v, b, is_signed);
}
std::string coord_text(int32_t v, int is_signed) {
  char b[COORD_TEXT_SIZE];
  return coord_to_text(v, b, is_signed);
}

// Texts read in each unit at two resolutions, with the valid switch.
TEST_F(Units, TextsToUnits) {
  struct row {
    int r;
    char unit;  // 'M' mm, 'I' mil
    const char* text;
    int32_t units;
    int valid;
  };
  const row rows[] = {
      {1, 'M', "1.5", 71, 1},     {1, 'M', "1.555", 73, 1},   {1, 'M', "1.5x", 71, 0},
      {1, 'M', " 2.54 ", 120, 1}, {1, 'M', "-2.54", -120, 1}, {1, 'M', "0.5", 24, 1},
      {1, 'M', "", 0, 0},         {1, 'M', "-", 0, 0},        {1, 'M', "1,5", 47, 0},
      {2, 'M', "2.54", 240, 1},   {2, 'M', "1.27", 120, 1},   {1, 'I', "-100", -120, 1},
      {1, 'I', "100", 120, 1},    {1, 'I', "12.5", 15, 1},    {1, 'I', "10a", 12, 0},
      {2, 'I', "100", 240, 1},    {4, 'I', "0.83", 4, 1},
  };
  for (const row& c : rows) {
    res_ratio_num = c.r;
    const int32_t got = c.unit == 'M' ? mm_text_to_units(c.text) : mil_text_to_units(c.text);
    EXPECT_EQ(got, c.units) << c.unit << " '" << c.text << "' r=" << c.r;
    EXPECT_EQ(coord_text_valid(), c.valid) << c.unit << " '" << c.text << "' r=" << c.r;
  }
}

// Units written in each unit, and read back where the text keeps enough
// digits to find the value again.
TEST_F(Units, UnitsToTextsRoundTrip) {
  struct row {
    int r;
    int32_t v;
    const char* mm;
    const char* mil;
  };
  const row rows[] = {
      {1, 120, "2.54", "100.0"}, {1, 60, "1.27", "50.0"},     {1, -120, "-2.54", "-100.0"},
      {1, 1, "0.02", "0.8"},     {1, 0, "0.00", "0.0"},       {2, 240, "2.540", "100.00"},
      {2, 1, "0.011", "0.42"},   {3, 360, "2.540", "100.00"},
  };
  for (const row& c : rows) {
    res_ratio_num = c.r;
    EXPECT_EQ(mm_text(c.v), c.mm) << c.v << " r=" << c.r;
    EXPECT_EQ(mil_text(c.v), c.mil) << c.v << " r=" << c.r;
  }
  // At r = 1 every millimetre text the writer gives reads back; whole
  // tenths of a mil read back at r = 1 and r = 2. (At r = 2 the millimetre
  // text has a third decimal, which the reader ignores: no round trip.)
  for (int r : {1, 2}) {
    res_ratio_num = r;
    for (int32_t v = -600; v <= 600; v += 1) {
      if (r == 1) {
        EXPECT_EQ(mm_text_to_units(mm_text(v).c_str()), v) << v;
      }
      if (v % 12 == 0) {
        EXPECT_EQ(mil_text_to_units(mil_text(v).c_str()), v) << v;
      }
    }
  }
  // Without a sign a negative value shows as the unsigned 32-bit number.
  res_ratio_num = 1;
  EXPECT_EQ(mil_text(-12, 0), "3579139403.3");
}

// Huge texts are held inside the 32-bit range instead of overflowing.
TEST_F(Units, HugeTextsClamp) {
  EXPECT_EQ(mm_text_to_units("99999999999999999999"), 2147483647);
  EXPECT_EQ(mil_text_to_units("-99999999999999"), -2147483647);
  disp_unit = UNIT_DESIGN;
  unit_letter_set(0);
  EXPECT_EQ(coord_from_text("S 5000000000"), 2147483647);
}

// The board unit's letter and the sticky letter of coordinate texts; the
// design-unit form is the one the check reports use too.
TEST_F(Units, CoordTextsAndStickyLetter) {
  disp_unit = UNIT_DESIGN;
  EXPECT_EQ(coord_text(120, 1), "S 120");
  EXPECT_EQ(coord_text(-5, 1), "S -5");
  EXPECT_EQ(coord_text(-1, 0), "S 4294967295");
  disp_unit = UNIT_MIL;
  EXPECT_EQ(coord_text(120, 1), "I 100.0");
  EXPECT_EQ(coord_text(-120, 1), "I-100.0");
  disp_unit = UNIT_MM;
  EXPECT_EQ(coord_text(120, 1), "M 2.54");
  EXPECT_EQ(coord_text(-60, 1), "M-1.27");

  disp_unit = UNIT_DESIGN;
  unit_letter_set(0);
  EXPECT_EQ(coord_from_text("M2.54"), 120);
  EXPECT_EQ(unit_letter_get(), 'M');
  EXPECT_EQ(coord_letter_given(), 1);
  EXPECT_EQ(coord_from_text("1.27"), 60);
  EXPECT_EQ(coord_letter_given(), 0);
  EXPECT_EQ(coord_from_text("i 50"), 60);
  EXPECT_EQ(unit_letter_get(), 'I');
  EXPECT_EQ(coord_from_text("s 77"), 77);
  EXPECT_TRUE(coord_text_valid());
  EXPECT_EQ(coord_from_text("S 7x"), 7);
  EXPECT_FALSE(coord_text_valid());
  // Without a sticky letter the board unit is used and its letter sticks.
  unit_letter_set(0);
  disp_unit = UNIT_MM;
  EXPECT_EQ(coord_from_text("2.54"), 120);
  EXPECT_EQ(unit_letter_get(), 'M');
}

TEST_F(Units, UnitValues) {
  disp_unit = UNIT_DESIGN;
  unit_letter_set(0);
  EXPECT_EQ(unit_value_from_text("M 1.055"), 106);
  EXPECT_EQ(unit_value_from_text("M -1.055"), -106);
  EXPECT_EQ(unit_value_from_text("M -0.007"), -1);
  EXPECT_EQ(unit_value_to_text('M', 105), std::string("M 1.05"));
  EXPECT_EQ(unit_value_to_text('M', -5), std::string("M -0.05"));
  EXPECT_EQ(unit_value_from_text("I 12"), 12);
  EXPECT_EQ(unit_value_to_text('I', 12), std::string("I 12"));
  // The board unit's own letter is left out unless the text carried one.
  disp_unit = UNIT_MM;
  EXPECT_EQ(unit_value_from_text("0.5"), 50);
  EXPECT_EQ(unit_value_to_text('M', 50), std::string("0.50"));
  EXPECT_EQ(unit_value_to_text('S', 50), std::string("S 50"));
}

TEST_F(Units, GridTextsAndSteps) {
  char b[32];
  ASSERT_EQ(grid_text_inch(4, b, sizeof b), 1);
  EXPECT_STREQ(b, "      1/60 inch");
  ASSERT_EQ(grid_text_mm(2, b, sizeof b), 1);
  EXPECT_STREQ(b, "   0.635 mm");
  ASSERT_EQ(grid_text_mil(4, b, sizeof b), 1);
  EXPECT_STREQ(b, " 16.67 mil");
  ASSERT_EQ(grid_text_mil(10, b, sizeof b), 1);
  EXPECT_STREQ(b, "   ???    ");
  EXPECT_EQ(grid_text_mm(11, b, sizeof b), 0);
  EXPECT_STREQ(b, "");
  char small[19];
  EXPECT_EQ(grid_text_inch(0, small, sizeof small), 0);
  EXPECT_STREQ(small, "");

  EXPECT_EQ(grid_step(4), 20);
  EXPECT_EQ(grid_step(0), 120);
  EXPECT_EQ(grid_step(10), 0);
  EXPECT_EQ(grid_step(-1), 0);
  res_ratio_num = 2;
  EXPECT_EQ(grid_step(4), 40);
}

TEST_F(Units, GridSetClearsViaShiftOnCoarseGrids) {
  via_shift = 2;
  EXPECT_EQ(grid_set(30), 1);
  EXPECT_EQ(grid_get(), 30);
  EXPECT_EQ(via_shift, 2);
  EXPECT_EQ(grid_set(60), 1);
  EXPECT_EQ(via_shift, 0);
  // At r = 2 the limit is 30.
  res_ratio_num = 2;
  via_shift = 1;
  grid_set(30);
  EXPECT_EQ(via_shift, 0);
  // A grid below 1 would divide by zero in snapping: refused.
  EXPECT_EQ(grid_set(0), 0);
  EXPECT_EQ(grid_set(-60), 0);
  EXPECT_EQ(grid_get(), 30);
}

TEST_F(Units, DesignNameAndTraceCodes) {
  zt::scripted_backend ui;
  design_name = "PCB";
  design_modified = 0;
  design_name_set("ABCDEFGHIJKLMNOPQRSTU");  // 21 characters
  EXPECT_EQ(design_name, "PCB");
  EXPECT_EQ(design_modified, 0);
  design_name_set(" my board ");
  EXPECT_EQ(design_name, "MY_BOARD");
  EXPECT_EQ(design_modified, 1);
  char b[9];
  EXPECT_EQ(design_name_get(b, sizeof b), 1);
  EXPECT_STREQ(b, "MY_BOARD");
  EXPECT_EQ(design_name_get(b, 8), 0);

  EXPECT_EQ(trc_code_width(0), -1);  // no tables yet
  tech_alloc();
  trc_code_width_set(3, 25);
  trc_code_clearance_set(3, 12);
  trc_code_width_set(32, 99);
  EXPECT_EQ(trc_code_width(3), 25);
  EXPECT_EQ(trc_code_clearance(3), 12);
  EXPECT_EQ(trc_code_width(32), -1);
  EXPECT_EQ(trc_code_clearance(-1), -1);
  tech_free();
}

TEST_F(Units, PadShapeText) {
  zt::MessageFiles messages;
  ASSERT_TRUE(messages.ok());
  tech_alloc();
  disp_unit = UNIT_DESIGN;
  // Code 7: round on top (30, 30, 60, corner 30), wider square on the bottom.
  pad_shape_tab[PAD_GROUP_TOP][7] = pad_shape{30, 30, 60, 30, 0, 0, 0, 0, 0};
  pad_shape_tab[PAD_GROUP_BOTTOM][7] = pad_shape{40, 40, 80, 0, 0, 0, 0, 0, 0};
  pad_shape_tab[PAD_GROUP_INNER][7] = pad_shape{20, 20, 40, 20, 0, 0, 0, 0, 0};
  drill_tab->diameter[7] = 36;
  char b[128];
  EXPECT_EQ(std::string(pad_shape_text(PAD_GROUP_TOP, b, sizeof b, 7)),
            message_fmt(MSG_PAD_CODE_ROUND, 7, "S 60", "", "S 36"));
  // Group -1 takes the widest group: the bottom here.
  EXPECT_EQ(std::string(pad_shape_text(-1, b, sizeof b, 7)),
            message_fmt(MSG_PAD_CODE_SIZES, 7, "S 40", "S 40", "S 80", "S 36"));
  // Equal widths go to the top group; via codes show less 240.
  pad_shape_tab[PAD_GROUP_BOTTOM][7] = pad_shape{30, 30, 60, 30, 0, 0, 0, 0, 0};
  for (int g = 0; g < PAD_GROUPS; ++g)
    pad_shape_tab[g][245] = pad_shape{10, 10, 20, 10, 0, 0, 0, 0, 0};
  drill_tab->diameter[245] = 8;
  EXPECT_EQ(std::string(pad_shape_text(-1, b, sizeof b, 245)),
            message_fmt(MSG_PAD_CODE_ROUND, 5, "S 20", "", "S 8"));
  tech_free();
}

// Every layer starts with a colour of its own: the top red, the bottom blue,
// the inner layers from the top each another one (the first twelve all
// distinct), none the background's, a silkscreen side's or the board
// outline's; a setting overrides it.
TEST_F(Units, LayersStartWithDistinctColours) {
  EXPECT_EQ(layer_color_get(LAYER_TOP), 4);
  EXPECT_EQ(layer_color_get(LAYER_BOTTOM), 1);
  std::set<int> seen = {layer_color_get(LAYER_TOP), layer_color_get(LAYER_BOTTOM)};
  for (int code = 1; code <= 12; ++code) {
    const int layer = layer_code_to_num(code);
    EXPECT_TRUE(seen.insert(layer_color_get(layer)).second) << "inner layer " << code;
  }
  for (int layer = 1; layer <= LAYER_MAX; ++layer) {
    const int c = layer_color_get(layer);
    EXPECT_EQ(c, layer_default_color(layer));
    for (int other : {0, silk_top_color_get(), silk_bottom_color_get(), COLOUR_BOARD_OUTLINE,
                      COLOUR_GRID, COLOUR_MARK})
      EXPECT_NE(c, other) << "layer " << layer;
    // Copper is drawn by OR-ing indexes: top copper shows over inner copper.
    if (layer != LAYER_TOP) {
      EXPECT_NE(c | layer_color_get(LAYER_TOP), c) << "layer " << layer;
    }
    EXPECT_GE(c, 1);
    EXPECT_LT(c, 32);
  }
  layer_color_set(3, 9);
  EXPECT_EQ(layer_color_get(3), 9);
}

TEST_F(Units, DisplaySettingsAndLayerPositions) {
  EXPECT_EQ(pad_unconnected_color_get(), 9);
  EXPECT_EQ(visual_grid_get(), 120);
  visual_grid_set(-5);
  EXPECT_EQ(visual_grid_get(), 120);
  visual_grid_set(240);
  EXPECT_EQ(visual_grid_get(), 240);
  filled_traces_set(7);
  EXPECT_EQ(filled_traces_get(), 1);
  filled_traces_set(-1);
  EXPECT_EQ(filled_traces_get(), 0);
  EXPECT_EQ(layer_visible_get(2), 1);
  layer_visible_toggle(2);
  EXPECT_EQ(layer_visible_get(2), 0);
  layer_visible_set(33, 0);
  EXPECT_EQ(layer_visible_get(33), 0);

  num_layers = 6;
  const int pos_of[] = {-3, 0, 1, 2, 4, 3};
  const int want[] = {6, -1, 0, 5, 1, 2};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(layer_num_to_pos(pos_of[i]), want[i]) << pos_of[i];
    EXPECT_EQ(layer_pos_to_num(want[i]), pos_of[i]) << want[i];
  }
}

}  // namespace
