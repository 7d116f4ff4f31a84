/*
 * Checks the low-level drawing of pads, traces, polygon areas, texts, grid dots and pad marks. The
 * fixture starts the engine, sets distinct colours and installs a device that records the drawing
 * calls; the tests compare the kind, colour, raster flags and coordinates of those calls. Display
 * settings and pad tables are global engine state that the tests change directly, and recorded
 * calls pile up until rec.clear().
 */
#include "engine/disp/draw.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/engine_life.h"
#include "host/status.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/recording_device.h"
#include "support/host/scripted_backend.h"

namespace {

// These numbers turn up in the expected strings: "c:2:0" is a circle in the connected-pad colour,
// "r:11:0" a rectangle in the colour of layer 2, the bottom.
enum : int {
  C_CONN = 2,
  C_UNCONN = 3,
  C_UNCONN_TOP = 4,
  C_UNCONN_BOTTOM = 5,
  C_VIA = 6,
  C_DRILL = 9,
  C_TOP = 10,
  C_BOTTOM = 11,
};

struct Draw : ::testing::Test {
  zt::scripted_backend host;
  zt::recording_device rec;
  void SetUp() override {
    engine_start();
    // Four layers, so a pad with a full layer mask also has inner layers, while one with mask 3
    // has only the two outer ones.
    num_layers = 4;
    pad_connected_color_set(C_CONN);
    pad_unconnected_color_set(C_UNCONN);
    pad_unconnected_top_color_set(C_UNCONN_TOP);
    pad_unconnected_bottom_color_set(C_UNCONN_BOTTOM);
    via_color_set(C_VIA);
    drill_color_set(C_DRILL);
    layer_color_set(1, C_TOP);
    layer_color_set(2, C_BOTTOM);
    drill_mark_setting = 0;
    disp_flag_set(DISP_PIN1_MARK, 0);
    rec.install();
  }
  void TearDown() override { engine_exit(0); }
};

// Pad codes of the default technology used below.
constexpr int ROUND_TH = 1;     // round 72, drill 42, the same in every group
constexpr int SMD_RECT = 36;    // a rectangle, no drill
constexpr int TWO_SIDED = 181;  // a different shape on the bottom
constexpr int OBLONG = 11;      // 72 x 144 through-hole oblong

// One row of the pad table. Bit n - 1 of mask stands for layer n, so 1 is the top alone and 3 is
// top and bottom; setup runs after the defaults have been restored.
struct pad_case {
  const char* what;
  int code;
  uint32_t mask;
  uint32_t net;
  int pin;
  int highlighted;
  int is_via;
  std::function<void()> setup;
  std::string expected;  // the recorded calls, "kind:colour:rop"
};

TEST_F(Draw, PadDrawAtTable) {
  const uint32_t all = 0xFFFFFFFFu;
  // A rectangular pad is recorded as three rectangles and four corner circles, a round one as one
  // circle. A second circle in colour 8 shows the inner layers' shape, as when it is larger than
  // the outer one or the pad is highlighted. A last number of 1 is XOR.
  const pad_case cases[] = {
      {"SMD top, top layer hidden", SMD_RECT, 1, 7, 1, 0, 0, [] { layer_visible_set(1, 0); }, ""},
      {"SMD top, top hidden, always show SMD", SMD_RECT, 1, 7, 1, 0, 0,
       [] {
         layer_visible_set(1, 0);
         disp_flag_set(DISP_ALWAYS_SMD, 1);
       },
       "r:10:0 r:10:0 r:10:0 c:10:0 c:10:0 c:10:0 c:10:0"},
      {"SMD top without a net", SMD_RECT, 1, NO_NET, 1, 0, 0, [] {},
       "r:4:0 r:4:0 r:4:0 c:4:0 c:4:0 c:4:0 c:4:0"},
      {"through-hole, equal inner shape", ROUND_TH, all, 7, 1, 0, 0, [] {}, "c:2:0"},
      {"through-hole without a net", ROUND_TH, all, NO_NET, 1, 0, 0, [] {}, "c:3:0"},
      {"through-hole, larger inner shape", ROUND_TH, all, 7, 1, 0, 0,
       [] {
         // The measures grow together, so the inner pad stays round and only becomes larger than
         // the outer one; tech_defaults() undoes this before the next case.
         pad_shape_tab[PAD_GROUP_INNER][ROUND_TH].x1 += 10;
         pad_shape_tab[PAD_GROUP_INNER][ROUND_TH].x2 += 10;
         pad_shape_tab[PAD_GROUP_INNER][ROUND_TH].y += 20;
         pad_shape_tab[PAD_GROUP_INNER][ROUND_TH].corner += 10;
       },
       "c:2:0 c:8:0"},
      {"highlighted via with inner layers", PAD_CODE_VIA, all, 7, PAD_PIN_NONE, 1, 1, [] {},
       "c:6:1 c:8:1"},
      {"via without inner layers", PAD_CODE_VIA, 3, 7, PAD_PIN_NONE, 0, 1, [] {}, "c:6:0"},
      {"drill marks 1: a cross", ROUND_TH, all, 7, 1, 0, 0, [] { drill_mark_setting = 1; },
       "c:2:0 l:9:0 l:9:0"},
      {"drill marks 2: a punched hole", ROUND_TH, all, 7, 1, 0, 0,
       [] {
         // Two separate effects: the cleared mode bit turns the pad to XOR ("c:2:1"), and setting
         // 2 draws the hole as a circle in colour 0 with flag 8.
         drill_mark_setting = 2;
         draw_modes &= ~(1u << DM_CMP_PINS);
       },
       "c:2:1 c:0:8"},
      {"highlighted pads get no drill mark", ROUND_TH, all, 7, 1, 1, 0,
       [] { drill_mark_setting = 1; }, "c:3:1 c:8:1"},
      {"pin 1 mark on pin 0", ROUND_TH, all, 7, 0, 0, 0, [] { disp_flag_set(DISP_PIN1_MARK, 1); },
       "c:2:0 l:2:2 l:2:2"},
      {"no pin 1 mark on pin 1", ROUND_TH, all, 7, 1, 0, 0,
       [] { disp_flag_set(DISP_PIN1_MARK, 1); }, "c:2:0"},
      {"a via never gets the pin 1 mark", PAD_CODE_VIA, 3, 7, PAD_PIN_NONE, 0, 1,
       [] { disp_flag_set(DISP_PIN1_MARK, 1); }, "c:6:0"},
      {"different shapes on the two sides", TWO_SIDED, 3, 7, 1, 0, 0, [] {},
       "r:10:0 r:10:0 r:10:0 c:10:0 c:10:0 c:10:0 c:10:0 "
       "r:11:0 r:11:0 r:11:0 c:11:0 c:11:0 c:11:0 c:11:0"},
      {"different shapes, bottom hidden", TWO_SIDED, 3, 7, 1, 0, 0, [] { layer_visible_set(2, 0); },
       "r:10:0 r:10:0 r:10:0 c:10:0 c:10:0 c:10:0 c:10:0"},
      {"visual clearance adds an outline in colour 8", ROUND_TH, all, 7, 1, 0, 0,
       [] { disp_flag_set(DISP_VISUAL_CLEARANCE, 1); }, "c:2:0 a:8:0"},
  };
  for (const pad_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases change global tables, visibility and modes, so what a setup may touch is put back
    // first; otherwise a case would depend on those before it.
    tech_defaults();
    layer_visible_set(1, 1);
    layer_visible_set(2, 1);
    disp_flag_set(DISP_ALWAYS_SMD, 0);
    disp_flag_set(DISP_PIN1_MARK, 0);
    disp_flag_set(DISP_VISUAL_CLEARANCE, 0);
    drill_mark_setting = 0;
    draw_modes_parse();
    c.setup();
    rec.clear();
    pad_draw_at(1000, 1000, c.net, c.code, c.pin, 0, c.mask, c.highlighted, 0, c.is_via);
    EXPECT_EQ(rec.summary(), c.expected);
  }
}

TEST_F(Draw, QuarterRotationsTakeTheObroundOthersTheCentreLine) {
  // 5760 is a quarter turn, where rectangles still lie along the axes; 1000 is no multiple of it,
  // so the pad becomes one thick line along its length.
  pad_shape_draw(0, 0, 1, OBLONG, 1, 5760, C_CONN, 0);
  EXPECT_EQ(rec.count('l'), 0);
  EXPECT_GT(rec.count('r'), 0);
  rec.clear();
  pad_shape_draw(0, 0, 1, OBLONG, 1, 1000, C_CONN, 0);
  ASSERT_EQ(rec.calls.size(), 1u);
  const zt::recorded_call& l = rec.calls[0];
  EXPECT_EQ(l.kind, 'l');
  EXPECT_EQ(l.v[4], pad_shape_tab[1][OBLONG].y);  // width: the pad's height
  EXPECT_EQ(l.attr2, 1);                          // square line ends
  EXPECT_EQ(gfx_device.attr2, 2);                 // and back afterwards
  rec.clear();
  // The clearance outline at such a rotation: four edges of width 2C.
  pad_shape_draw(0, 0, 1, OBLONG, PAD_PIN_CLEARANCE, 1000, C_CONN, 0);
  ASSERT_EQ(rec.count('l'), 4);
  EXPECT_EQ(rec.calls[0].v[4], 2 * pad_shape_tab[1][OBLONG].clearance);
  EXPECT_EQ(rec.count_colour(COLOUR_CLEARANCE), 4);
}

TEST_F(Draw, CopperDrawModes) {
  trc_handle* h = trc_insert_seg(0, 0, 600, 0, 1, 7, 2, 0);
  ASSERT_NE(h, nullptr);
  trc_handle seg = *h;
  const int32_t w = trc_size_tab[4];
  trc_draw(&seg, 0);
  EXPECT_EQ(rec.summary(), "l:10:0");
  EXPECT_EQ(rec.calls[0].v[4], w);
  rec.clear();
  trc_erase(&seg, 1);
  EXPECT_EQ(rec.summary(), "l:15:3");
  rec.clear();
  // Colour -2 means the layer's own colour (10), while 5 is used as given; the last argument
  // reaches the device as the raster flags.
  trc_draw_colour(&seg, NO_POINT, NO_POINT, 0, 0, 0, -2, 0, 1, 0);
  trc_draw_colour(&seg, NO_POINT, NO_POINT, 0, 0, 0, 5, 0, 1, 2);
  EXPECT_EQ(rec.summary(), "l:10:0 l:5:2");
  rec.clear();
  // The trace draw mode off: XOR.
  draw_modes &= ~(1u << DM_TRACE);
  trc_draw(&seg, 0);
  EXPECT_EQ(rec.summary(), "l:10:1");
  rec.clear();
  // Moved and turned by a quarter about the origin.
  trc_draw_colour(&seg, 0, 0, 100, 0, 5760, 5, 0, 1, 0);
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].v[0], 0);
  EXPECT_EQ(rec.calls[0].v[1], 100);
  EXPECT_EQ(rec.calls[0].v[2], 0);
  EXPECT_EQ(rec.calls[0].v[3], 700);
  rec.clear();
  // A layer of colour 0 draws in the default layer colour.
  layer_color_set(1, 0);
  trc_draw(&seg, 0);
  EXPECT_EQ(rec.calls.at(0).colour, COLOUR_LAYER_DEFAULT);
}

TEST_F(Draw, PolygonFillStyles) {
  gpnt* pts = nullptr;
  for (auto [x, y] : {std::pair{0, 0}, {1200, 0}, {1200, 1200}, {0, 1200}}) pnt_append(&pts, x, y);
  gpoly* outline = poly_new(pts);
  gpoly* contour = poly_new(pts);
  // The points can go now: pts served both polygons and is freed before either is drawn, so each
  // holds points of its own.
  pnt_free_list(&pts);
  poly_update_box(outline);
  poly_update_box(contour);
  glist* fill = nullptr;
  poly_list_append(&fill, contour);
  trc_handle* h = trc_store_poly(outline, fill, 1, 7, 1, 0, 3, 100, 10, 1);
  ASSERT_NE(h, nullptr);
  trc_handle area = *h;
  filled_traces_set(1);
  poly_fill_style = 2;
  trc_draw(&area, 0);
  EXPECT_TRUE(rec.calls.empty());
  poly_fill_style = 3;
  trc_draw(&area, 0);
  EXPECT_EQ(rec.count('l'), 4);  // the outline alone
  rec.clear();
  poly_fill_style = 1;
  trc_draw(&area, 0);
  // Hatch lines at 100, 200 and on to 1100 across a side of 1200 make 11 each way, 22 in both,
  // besides the 4 edges; the bound leaves a little room below that.
  EXPECT_GT(rec.count('l'), 4 + 20);  // hatched both ways every 100
  rec.clear();
  filled_traces_set(0);
  trc_draw(&area, 0);
  EXPECT_EQ(rec.count('l'), 4);  // not filled: the outline alone
}

TEST_F(Draw, SmallTextsDrawAFrame) {
  view_scale = 16;
  // The limit is four pixels: at 16 units per pixel that is 64, so a height of 63 gives only the
  // frame and 64 gives the strokes.
  draw_text("ABC", 0, 0, 40, 63, 8, 3, 4, 0, 0);
  EXPECT_EQ(rec.summary(), "l:3:0 l:3:0 l:3:0 l:3:0");
  rec.clear();
  draw_text("ABC", 0, 0, 40, 64, 8, 3, 4, 0, 0);
  EXPECT_GT(rec.count('l'), 4);
  rec.clear();
  // A pending break is used up by the text: nothing drawn.
  host.abort(0);
  draw_text("ABC", 0, 0, 40, 64, 8, 3, 4, 0, 0);
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(Draw, GridDotsTooDenseGiveTheNotice) {
  view_scale = 30;  // 4 pixels = 120 = the visual grid
  grid_dots_draw(0, 0, 1200, 1200, 0);
  EXPECT_TRUE(rec.calls.empty());
  EXPECT_NE(std::string(stat_text()).find("Grid too fine"), std::string::npos);
  // Four pixels are now 116, less than the grid of 120, so the dots are drawn.
  view_scale = 29;
  grid_dots_draw(-10, 0, 1200, 1200, 0);
  // Columns run from 0 to 1200 in steps of 120, which makes 11; rounding -10 down to -120 would
  // make 12.
  EXPECT_EQ(rec.count('p'), 11 * 11);
  EXPECT_EQ(rec.calls[0].colour, COLOUR_GRID);
  EXPECT_EQ(rec.calls[0].v[0], 0);  // the first column rounds toward zero
}

TEST_F(Draw, TextLayersAndMirroring) {
  // What draw_text draws at an angle, to compare the layer rules with.
  auto direct = [&](int32_t angle) {
    rec.clear();
    draw_text("HELLO", 1000, 1000, 100, 120, 10, 7, 4, angle, 0);
    // Only the end points are compared, because the two lambdas draw in different colours.
    std::vector<std::array<int32_t, 4>> lines;
    for (const auto& c : rec.calls) lines.push_back({c.v[0], c.v[1], c.v[2], c.v[3]});
    return lines;
  };
  auto layered = [&](int layer, int32_t angle) {
    rec.clear();
    txt_draw_layer("HELLO", 1000, 1000, 100, 120, 10, layer, angle, 0);
    std::vector<std::array<int32_t, 4>> lines;
    for (const auto& c : rec.calls) lines.push_back({c.v[0], c.v[1], c.v[2], c.v[3]});
    return lines;
  };
  // Without this difference the mirrored comparisons below would prove nothing.
  EXPECT_NE(direct(0), direct(-23040));
  EXPECT_EQ(layered(1, 0), direct(0));
  EXPECT_EQ(layered(2, 0), direct(-23040));  // bottom copper reads mirrored
  EXPECT_EQ(layered(2, 5760), direct(-5760));
  EXPECT_EQ(layered(0, 5760), direct(5760));
  EXPECT_EQ(layered(0, -23040), direct(-23040));
  // A negative angle on layer 0 is bottom silk and counts the other way: -23040 + 5760 = -17280.
  EXPECT_EQ(layered(0, -5760), direct(-17280));
  rec.clear();
  txt_draw_layer("HELLO", 0, 0, 100, 120, 10, 2, 0, 0);
  EXPECT_EQ(rec.calls.at(0).colour, C_BOTTOM);
  rec.clear();
  silk_bottom_visible_set(0);
  txt_draw_layer("HELLO", 0, 0, 100, 120, 10, 0, -23040, 0);
  EXPECT_TRUE(rec.calls.empty());
  layer_visible_set(3, 0);
  txt_draw_layer("HELLO", 0, 0, 100, 120, 10, 3, 0, 0);
  EXPECT_TRUE(rec.calls.empty());
  // The text draw mode off: XOR.
  draw_modes &= ~(1u << DM_TEXT);
  txt_draw_layer("HELLO", 0, 0, 100, 120, 10, 1, 0, 2);
  // Flag 2 from the call, joined with 1 for XOR.
  EXPECT_EQ(rec.calls.at(0).rop_flags, 3);
}

TEST_F(Draw, PadMarks) {
  pad_handle* h = pad_new(500, 500, nullptr, 7, PAD_CODE_VIA, 0, 0, 0, 3, PAD_PIN_NONE);
  ASSERT_NE(h, nullptr);
  rats_nest_color_set(12);
  pin_mark_style = 1;
  pad_mark_at(500, 500, 0, 0);
  EXPECT_EQ(rec.summary(), "l:12:1 l:12:1");  // pad highlight is XOR by default
  rec.clear();
  pin_mark_style = 0;
  // Style 0 depends on the scale: the same pad gets four lines at 8 and a single one at 16.
  view_scale = 8;
  pad_mark_at(500, 500, 1, 0);
  EXPECT_EQ(rec.summary(), "l:15:1 l:15:1 l:15:1 l:15:1");
  rec.clear();
  view_scale = 16;
  pad_mark_at(500, 500, 1, 0);
  EXPECT_EQ(rec.summary(), "l:15:1");
  rec.clear();
  pad_mark_at(0, 0, 1, 0);  // no pad there
  EXPECT_TRUE(rec.calls.empty());
}

}  // namespace
