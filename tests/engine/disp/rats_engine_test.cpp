// The ratsnest and the net highlight in the running engine: the real pad
// connection test, the display's draw modes and pad marks, and the redraw
// pipeline's ratsnest step.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/highl.h"
#include "engine/disp/rats.h"
#include "engine/disp/redraw.h"
#include "engine/engine_life.h"
#include "host/gfx.h"
#include "host/raster.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/rats_reference.h"
#include "support/engine/recording_device.h"
#include "support/host/scripted_backend.h"

namespace {

constexpr int RATS_COLOUR = 13;

struct RatsEngine : ::testing::Test {
  zt::scripted_backend host;
  uint32_t net_a = 0, net_b = 0;
  void SetUp() override {
    engine_start();
    rats_nest_color_set(RATS_COLOUR);
    // Two-pin parts R1 at (1000, 1000) and R2 at (3000, 1000): pins at
    // x - 120 and x + 120. Net A: R1.1, R2.1, R2.2; net B: R1.2 alone.
    shape_work_clear();
    shape_pin pin{};
    pin.pad_code = 1;
    pin.layers = 0xFFFFFFFFu;
    pin.x = -120;
    shape_work_pin_add(pin, "1");
    pin.x = 120;
    shape_work_pin_add(pin, "2");
    shape_store("R2");
    cmp_new_from_shape(1000, 1000, find_shape("R2"), "R1", "", 0, 0);
    cmp_new_from_shape(3000, 1000, find_shape("R2"), "R2", "", 0, 0);
    net_a = net_new("A", 0);
    net_b = net_new("B", 0);
    set_net("R1", 0, net_a);
    set_net("R1", 1, net_b);
    set_net("R2", 0, net_a);
    set_net("R2", 1, net_a);
    view_scale = 4;
  }
  void TearDown() override { engine_exit(0); }
  static void set_net(const char* cmp, int pin, uint32_t net) {
    pad_handle* h = cmp_pin_pad(cmp_by_name(cmp), pin);
    ASSERT_NE(h, nullptr);
    pad_set_net(h, net, 0xFFFFFFFFu);
    pad_handle_free(h);
  }
  static std::string text(const std::vector<rat_line>& lines) {
    std::string s;
    for (const rat_line& l : lines)
      s += std::to_string(l.x1) + "," + std::to_string(l.y1) + ">" + std::to_string(l.x2) + "," +
           std::to_string(l.y2) + " ";
    return s;
  }
  static std::vector<uint8_t> pixels(const CRasterSurface& s) {
    return {s.Bits(), s.Bits() + static_cast<size_t>(s.Height()) * s.RowLength()};
  }
  static void surface(CRasterSurface* s) {
    ASSERT_TRUE(s->Resize(400, 200));
    s->SetOriginXY(0, 0);
    s->SetScale(1000);  // 10 units per pixel
    s->Clear(0);
    gfx_set_target(GFX_TARGET_CONTEXT, nullptr, s);
  }
};

TEST_F(RatsEngine, CopperOnAPadConnectsIt) {
  std::vector<rat_line> lines;
  rat_all_lines(&lines);
  EXPECT_EQ(text(lines), "2880,1000>880,1000 3120,1000>2880,1000 ");
  // A trace stub on R2.1: that pad needs no line; R2.2 still joins it.
  trc_insert_seg(2880, 1000, 2880, 1500, 1, net_a, 2, 0);
  lines.clear();
  rat_all_lines(&lines);
  EXPECT_EQ(text(lines), "3120,1000>2880,1000 ");
  EXPECT_EQ(text(zt::rats_reference_all()), text(lines));
}

TEST_F(RatsEngine, RedrawDrawsTheRatsnestWhenUnroutedPinsIsOn) {
  zt::recording_device rec;
  rec.install();
  redraw_region(-3000, -3000, 5000, 5000);
  EXPECT_EQ(rec.count_colour(RATS_COLOUR), 0);  // "Unrouted pins" is off at start
  disp_flag_set(DISP_RATSNEST, 1);
  rec.clear();
  redraw_region(-3000, -3000, 5000, 5000);
  std::vector<std::string> rats;
  for (const zt::recorded_call& c : rec.calls)
    if (c.colour == RATS_COLOUR)
      rats.push_back(std::to_string(c.v[0]) + "," + std::to_string(c.v[1]) + " " +
                     std::to_string(c.v[2]) + "," + std::to_string(c.v[3]) + " r" +
                     std::to_string(c.rop_flags));
  // Two brackets, solid ("Rats nest" is a solid draw mode at start): R2.1 to
  // R1.1 (2000 apart, leg 45) and R2.2 to R2.1 (240 apart, leg 45).
  const std::vector<std::string> expected = {"880,1000 925,1045 r0",   "925,1045 2835,1045 r0",
                                             "2835,1045 2880,1000 r0", "2880,1000 2925,1045 r0",
                                             "2925,1045 3075,1045 r0", "3075,1045 3120,1000 r0"};
  EXPECT_EQ(rats, expected);
  // The selective display: only the listed nets.
  rec.clear();
  const std::vector<uint32_t> list = {net_b};
  redraw_hooks_get().rats_draw(&list);
  EXPECT_TRUE(rec.calls.empty());  // net B has one pad
  // The draw mode cleared: XOR.
  draw_modes &= ~(1u << DM_RATSNEST);
  rec.clear();
  rat_all_draw(0);
  ASSERT_EQ(rec.calls.size(), 6u);
  EXPECT_EQ(rec.calls[0].rop_flags, 1);
}

TEST_F(RatsEngine, HighlightAndTracesOnAndOffRestoreTheSurface) {
  trc_insert_seg(2880, 1000, 2880, 1500, 1, net_a, 2, 0);
  highlight_pins_set(1);
  CRasterSurface s;
  surface(&s);
  const std::vector<uint8_t> before = pixels(s);
  highl_net(net_a, HIGHL_WANT_UNCONNECTED, 880, 1000);
  EXPECT_NE(pixels(s), before);  // the marks of net A
  int32_t x = 0, y = 0;
  EXPECT_EQ(highl_nth_pad(&x, &y, 0), 1);
  EXPECT_EQ(x, 3120);  // R2.1 is connected by its stub
  highl_net(net_b, HIGHL_WANT_UNCONNECTED, 0, 0);
  highl_net(NO_NET, 0, 0, 0);
  EXPECT_EQ(pixels(s), before);
  // Lines and highlighted copper both in XOR: drawing twice takes them off.
  draw_modes &= ~(1u << DM_RATSNEST);
  rat_net_draw_traces(net_a, 0);
  EXPECT_NE(pixels(s), before);
  rat_net_draw_traces(net_a, 2);
  EXPECT_EQ(pixels(s), before);
  gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);
}

}  // namespace
