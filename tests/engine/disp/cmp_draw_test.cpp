/*
 * Checks how components are drawn: outline, name, pads, highlight and force vectors. The fixture
 * starts the engine, sets distinct colours, stores a small two-pin shape and installs a device
 * that records the drawing calls. A test then places a component, sets switches, draws and
 * compares the recorded calls, which pile up until rec.clear(). The highlight test draws on a
 * raster surface instead and compares its bytes.
 */
#include "engine/disp/cmp_draw.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/shape.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/draw.h"
#include "engine/engine_life.h"
#include "host/raster.h"
#include "libs/graph/trig.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/recording_device.h"
#include "support/host/scripted_backend.h"

namespace {

// The values differ, so the colour in a recorded call tells which setting it came from.
enum : int { C_SILK_TOP = 20, C_SILK_BOTTOM = 21, C_MARK = 22, C_FORCE = 23 };

struct CmpDraw : ::testing::Test {
  zt::scripted_backend host;
  zt::recording_device rec;
  void SetUp() override {
    // The settings below must follow the start, which sets display defaults of its own, such as a
    // view_scale of 16.
    engine_start();
    silk_top_color_set(C_SILK_TOP);
    silk_bottom_color_set(C_SILK_BOTTOM);
    mark_color_set(C_MARK);
    force_vector_color_set(C_FORCE);
    silk_top_visible_set(1);
    silk_bottom_visible_set(1);
    // A two-pin shape with a rectangular outline (4 lines) and texts.
    shape_work_clear();
    shape_pin pin{};
    pin.pad_code = 1;
    pin.layers = 0xFFFFFFFFu;
    pin.x = -120;
    shape_work_pin_add(pin, "1");
    pin.x = 120;
    shape_work_pin_add(pin, "2");
    shape_work_point_add(-200, -80, true);
    shape_work_point_add(200, -80, false);
    shape_work_point_add(200, 80, false);
    shape_work_point_add(-200, 80, false);
    // The fifth point repeats the first, which closes the outline: five points give four lines.
    shape_work_point_add(-200, -80, false);
    shape_work_name_text = {-200, 100, 100, 80, 100, 0};
    shape_work_alias_text = {-200, -200, 100, 80, 100, 0};
    // Stores the work shape under the name that place() looks up, so the pins, outline and texts
    // must be complete by now.
    shape_store("R2");
    view_scale = 4;
    rec.install();
  }
  void TearDown() override { engine_exit(0); }
  // A negative rotation puts the component on the bottom side; -23040 is the bottom at 0 degrees
  // and 5760 is a quarter turn.
  cmp_rec* place(const char* name, int32_t rotation, uint8_t flags = 0) {
    cmp_rec* c = cmp_new_from_shape(1000, 1000, find_shape("R2"), name, "10K", rotation, flags);
    EXPECT_NE(c, nullptr);
    return c;
  }
};

TEST_F(CmpDraw, OutlineSwitchGovernsOutlineAndTexts) {
  cmp_rec* c = place("R1", 0);
  disp_flag_set(DISP_CMP_PIN, 0);
  cmp_draw(c);
  EXPECT_EQ(rec.count_colour(C_SILK_TOP), rec.count('l'));
  EXPECT_GT(rec.count('l'), 4);  // outline and the name text
  rec.clear();
  disp_flag_set(DISP_CMP_OUTLINE, 0);
  // Name and value are switched on here to show that the outline switch overrules them.
  disp_flag_set(DISP_CMP_REFDES, 1);
  disp_flag_set(DISP_CMP_VALUE, 1);
  cmp_draw(c);
  EXPECT_TRUE(rec.calls.empty());
  disp_flag_set(DISP_CMP_PIN, 1);
  cmp_draw(c);
  EXPECT_EQ(rec.count('c'), 2);  // the pads alone
}

TEST_F(CmpDraw, BottomSideHiddenUnlessGlued) {
  disp_flag_set(DISP_CMP_PIN, 0);
  cmp_rec* c = place("R1", -23040);
  silk_bottom_visible_set(0);
  cmp_draw(c);
  EXPECT_TRUE(rec.calls.empty());
  c->flags |= CMP_GLUED;
  cmp_draw(c);
  EXPECT_EQ(rec.summary(), "l:8:0 l:8:0 l:8:0 l:8:0");  // the outline alone, in colour 8
  rec.clear();
  silk_bottom_visible_set(1);
  c->flags = 0;
  disp_flag_set(DISP_CMP_REFDES, 0);
  cmp_draw(c);
  EXPECT_EQ(rec.summary(), "l:21:0 l:21:0 l:21:0 l:21:0");
}

TEST_F(CmpDraw, TextAngles) {
  // The name as draw_text draws it at its place and an angle.
  auto direct = [&](const cmp_rec* c, int32_t angle) {
    int32_t x = c->name_text.x, y = c->name_text.y;
    // The text's place is stored relative to the unturned component, so it is turned about the
    // origin before the component's position is added.
    rotate_point(&x, &y, c->rotation);
    rec.clear();
    draw_text(c->name, c->x + x, c->y + y, c->name_text.width, c->name_text.height,
              c->name_text.height * c->name_text.line / 1000, C_SILK_TOP, 4, angle, 0);
    std::vector<std::array<int32_t, 4>> lines;
    for (const auto& k : rec.calls) lines.push_back({k.v[0], k.v[1], k.v[2], k.v[3]});
    return lines;
  };
  auto drawn = [&](cmp_rec* c) {
    rec.clear();
    cmp_name_draw(c, 0);
    std::vector<std::array<int32_t, 4>> lines;
    for (const auto& k : rec.calls) lines.push_back({k.v[0], k.v[1], k.v[2], k.v[3]});
    return lines;
  };
  struct angle_case {
    int32_t rotation, text_angle, wysiwyg, expected;
  };
  // On the top side the angles add and wrap at 23040: 17280 + 11520 = 28800 gives 5760. On the
  // bottom the text angle is subtracted: -5760 - 2880 = -8640. With WYSIWYG off, 5760 + 2880 =
  // 8640 falls back to 5760, and 17280 reads as 5760.
  const angle_case cases[] = {
      {-23040, 0, 1, -23040},  // the bottom side at 0 degrees keeps -23040
      {0, 0, 1, 0},
      {5760, 2880, 1, 8640},
      {17280, 11520, 1, 5760},
      {-5760, 0, 1, -5760},
      {-5760, 2880, 1, -8640},
      {-23040, 5760, 1, -5760},  // (-28800 rem 23041) = -5759, lowest bit cleared
      {5760, 2880, 0, 5760},     // WYSIWYG off: horizontal or vertical only
      {2880, 0, 0, 0},
      {17280, 0, 0, 5760},
  };
  int n = 0;
  for (const angle_case& k : cases) {
    SCOPED_TRACE(k.rotation);
    SCOPED_TRACE(k.text_angle);
    disp_flag_set(DISP_WYSIWYG, k.wysiwyg);
    cmp_rec* c = place(("R" + std::to_string(++n)).c_str(), k.rotation);
    c->name_text.angle = static_cast<uint16_t>(k.text_angle);
    if (k.rotation < 0) silk_bottom_color_set(C_SILK_TOP);
    // Both lambdas clear the recorder first and return a copy, so it does not matter which
    // argument is evaluated first.
    EXPECT_EQ(drawn(c), direct(c, k.expected));
    silk_bottom_color_set(C_SILK_BOTTOM);
    cmp_delete(c);
  }
}

TEST_F(CmpDraw, ForceVectors) {
  board_min = {-1000, -1000};
  board_max = {1000, 1000};
  // (2000 + 2000) >> 1 = 2000, so the first circle is expected to have 150 * 50 / 2000 + 25 = 3 +
  // 25 = 28, the quotient cut to a whole number.
  const int32_t mean = ((board_max.x - board_min.x) + (board_max.y - board_min.y)) >> 1;
  // Length here is the sum of the two distances, 100 + 50, not the diagonal.
  force_vec_draw(0, 0, 100, 50, 0, 0);  // length 150: only the circle
  ASSERT_EQ(rec.summary(), "a:23:0");
  EXPECT_EQ(rec.calls[0].v[2], 150 * 50 / mean + 25);
  rec.clear();
  force_vec_draw(0, 0, 100, 60, 0, 0);  // length 160: a line to the midpoint too
  EXPECT_EQ(rec.summary(), "l:23:0 a:23:0");
  EXPECT_EQ(rec.calls[0].v[2], 50);
  EXPECT_EQ(rec.calls[0].v[3], 30);
  rec.clear();
  force_vec_draw(0, 0, NO_POINT, 60, 0, 0);
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(CmpDraw, HighlightOnThenOffIsNeutralOnTheSurface) {
  CRasterSurface s(8);
  ASSERT_TRUE(s.Resize(200, 200));
  s.SetOriginXY(500, 500);
  s.SetFlipY(1);
  s.SetScale(600);
  gfx_set_target(GFX_TARGET_VIEW, nullptr, &s);
  cmp_rec* c = place("R1", 0);
  s.Clear(0);
  cmp_draw(c);
  const std::vector<uint8_t> before(s.Bits(), s.Bits() + s.RowLength() * s.Height());
  cmp_highlight(c, 1);
  EXPECT_EQ(cmp_highlighted(), c);
  const std::vector<uint8_t> lit(s.Bits(), s.Bits() + s.RowLength() * s.Height());
  EXPECT_NE(lit, before);
  cmp_highlight_clear();
  EXPECT_EQ(cmp_highlighted(), nullptr);
  EXPECT_EQ(std::vector<uint8_t>(s.Bits(), s.Bits() + s.RowLength() * s.Height()), before);
  // Nothing remembered: nothing drawn.
  cmp_highlight_clear();
  cmp_highlight_redo();
  EXPECT_EQ(std::vector<uint8_t>(s.Bits(), s.Bits() + s.RowLength() * s.Height()), before);
  // A highlighted component deleted meanwhile is only forgotten.
  cmp_highlight(c, 0);
  cmp_delete(c);
  cmp_highlight_clear();
  EXPECT_EQ(cmp_highlighted(), nullptr);
  // The surface is a local of this test, so the engine lets go of it before it is destroyed and
  // before TearDown stops the engine.
  gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);
}

}  // namespace
