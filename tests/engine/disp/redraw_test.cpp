#include "engine/disp/redraw.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/disp_hooks.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/units.h"
#include "engine/disp/cmp_draw.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/draw.h"
#include "engine/engine_life.h"
#include "engine/files/ddf_load.h"
#include "host/raster.h"
#include "host/status.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/recording_device.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

enum : int { C_L1 = 10, C_L2 = 11, C_SILK_TOP = 20, C_SILK_BOTTOM = 21 };

int overlay_off_calls = 0, overlay_on_calls = 0;

struct Redraw : ::testing::Test {
  zt::scripted_backend host;
  zt::recording_device rec;
  uint32_t net_a = 0, net_b = 0;
  void SetUp() override {
    overlay_off_calls = overlay_on_calls = 0;
    engine_start();
    layer_color_set(1, C_L1);
    layer_color_set(2, C_L2);
    silk_top_color_set(C_SILK_TOP);
    silk_bottom_color_set(C_SILK_BOTTOM);
    pad_unconnected_color_set(3);
    pad_connected_color_set(2);
    via_color_set(6);
    drill_mark_setting = 0;
    board_ref = {0, 0};
    // A component with two pads, copper on both layers of two nets, a via
    // and a bottom silkscreen text.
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
    shape_work_point_add(-200, -80, false);
    shape_work_name_text = {-200, 100, 100, 80, 100, 0};
    shape_store("R2");
    cmp_new_from_shape(1000, 1000, find_shape("R2"), "R1", "", 0, 0);
    net_a = net_new("A", 0);
    net_b = net_new("B", 0);
    trc_insert_seg(1120, 1000, 2000, 1000, 1, net_a, 2, 0);
    trc_insert_seg(2000, 1000, 2000, 2000, 2, net_b, 2, 0);
    pad_new(2000, 1000, nullptr, net_a, PAD_CODE_VIA, 0, 0, 0, 0xFFFFFFFFu, PAD_PIN_NONE);
    txt_rec* t = txt_new();
    txt_set_text(t, "SIDE");
    t->x = 1500;
    t->y = 1500;
    t->rot = -23040;
    t->height = 100;
    t->width = 80;
    t->line = 100;
    txt_insert(t);
    redraw_hooks h;
    h.overlays_off = [] { ++overlay_off_calls; };
    h.overlays_on = [] { ++overlay_on_calls; };
    redraw_hooks_set(h);
    view_scale = 4;
    rec.install();
  }
  void TearDown() override { engine_exit(0); }

  // The groups of the recorded calls in order, repeats merged.
  std::string groups() const {
    std::string out, last;
    for (const zt::recorded_call& c : rec.calls) {
      std::string g;
      switch (c.colour) {
        case 15:
          g = "mark";
          break;
        case COLOUR_BOARD_OUTLINE:
          g = "board";
          break;
        case 2:
        case 3:
        case 6:
        case 8:
        case 9:
          g = "pads";
          break;
        case C_SILK_TOP:
          g = "cmp";
          break;
        case C_L1:
          g = "L1";
          break;
        case C_L2:
          g = "L2";
          break;
        case C_SILK_BOTTOM:
          g = "text";
          break;
        case COLOUR_GRID:
          g = "grid";
          break;
        default:
          g = "?" + std::to_string(c.colour);
      }
      if (g != last) out += (out.empty() ? "" : " ") + g;
      last = g;
    }
    return out;
  }
  void redraw() {
    rec.clear();
    redraw_region(-3000, -3000, 5000, 5000);
  }
};

TEST_F(Redraw, FixedOrderAndTheFilledPadsSwitch) {
  redraw();
  EXPECT_EQ(groups(), "mark board pads cmp L1 L2 text");
  filled_pads = 0;
  redraw();
  EXPECT_EQ(groups(), "mark board cmp L1 L2 pads text");
  filled_pads = 1;
  visual_grid_set(240);
  disp_flag_set(DISP_GRID, 1);
  redraw();
  EXPECT_EQ(groups(), "mark grid board pads cmp L1 L2 text");
  EXPECT_EQ(overlay_off_calls, 3);
  EXPECT_EQ(overlay_on_calls, 3);
  EXPECT_EQ(host.hook_count("wait_cursor_begin"), host.hook_count("wait_cursor_end"));
}

TEST_F(Redraw, SwitchedOffItemsAndHiddenLayersAreNotDrawn) {
  disp_flag_set(DISP_CMP_OUTLINE, 0);
  redraw();
  EXPECT_EQ(groups(), "mark board pads L1 L2 text");
  disp_flag_set(DISP_CMP_OUTLINE, 1);
  layer_visible_set(2, 0);
  layer_color_set(1, 0);
  redraw();
  EXPECT_EQ(groups(), "mark board pads cmp text");
  layer_visible_set(2, 1);
  layer_color_set(1, C_L1);
  disp_flag_set(DISP_CMP_PIN, 0);
  disp_flag_set(DISP_VIA, 0);
  disp_flag_set(DISP_TEXT, 0);
  disp_flag_set(DISP_BOARD_OUTLINE, 0);
  redraw();
  EXPECT_EQ(groups(), "mark cmp L1 L2");
}

TEST_F(Redraw, SearchMargin) {
  trc_size_tab[TRC_MAX_WIDTH] = 1;
  trc_size_tab[TRC_MAX_CLEARANCE] = 20;
  EXPECT_EQ(redraw_margin(), 0);
  disp_flag_set(DISP_VISUAL_CLEARANCE, 1);
  EXPECT_EQ(redraw_margin(), 60);
  disp_flag_set(DISP_VISUAL_CLEARANCE, 0);
  trc_size_tab[TRC_MAX_WIDTH] = 2;
  EXPECT_EQ(redraw_margin(), 60);
}

TEST_F(Redraw, ABreakAfterTheOutlineStopsTheContentButRestoresOverlays) {
  host.abort(1);  // the first poll drops a pending break; the second breaks
  redraw();
  EXPECT_EQ(groups(), "mark board");
  EXPECT_EQ(overlay_on_calls, 1);
  EXPECT_EQ(host.hook_count("wait_cursor_end"), 1);
}

// Added overlays come off after the hooks' pair in the reverse order of
// adding and go back in the order of adding; a pair added again (a second
// start-up in one process) is called once, never in a loop.
std::string overlay_order;
TEST_F(Redraw, AddedOverlaysComeOffAndBackInOrderOnce) {
  overlay_order.clear();
  redraw_overlay_add([] { overlay_order += "-a"; }, [] { overlay_order += "+a"; });
  auto off_b = [] { overlay_order += "-b"; };
  auto on_b = [] { overlay_order += "+b"; };
  redraw_overlay_add(off_b, on_b);
  redraw_overlay_add(off_b, on_b);
  redraw_screen();
  EXPECT_EQ(overlay_order, "-b-a+a+b");
  EXPECT_EQ(overlay_off_calls, 1);
  EXPECT_EQ(overlay_on_calls, 1);
  redraw_reset();
  overlay_order.clear();
  redraw_screen();
  EXPECT_EQ(overlay_order, "");
}

TEST_F(Redraw, SelectiveNetDisplay) {
  // Before any Apply: stepping does nothing; a reset without a save only
  // clears the active switch.
  const uint8_t before[3] = {disp_flags[0], disp_flags[1], disp_flags[2]};
  disp_net_next();
  EXPECT_TRUE(disp_net_list().empty());
  EXPECT_EQ(disp_net_active(), 1);
  disp_net_reset();
  EXPECT_EQ(disp_net_active(), 0);
  EXPECT_EQ(disp_flags[0], before[0]);
  // The chosen net NO_NET: the flags change, nothing is drawn or written.
  disp_flags_save();
  disp_net_select(NO_NET);
  host.clear_log();
  disp_net_show();
  EXPECT_EQ(disp_flag(DISP_SELECTIVE), 1);
  EXPECT_EQ(disp_flags[0], before[0] & 25);
  EXPECT_EQ(host.hook_count("view_refresh"), 0);
  EXPECT_EQ(std::string(stat_text()).find("Showing"), std::string::npos);
  // Net A: only its copper and pads are drawn.
  disp_net_select(net_a);
  disp_net_show();
  EXPECT_EQ(host.hook_count("view_refresh"), 1);
  EXPECT_NE(std::string(stat_text()).find("Showing net A"), std::string::npos);
  redraw();
  EXPECT_EQ(rec.count_colour(C_L2), 0);
  EXPECT_GT(rec.count_colour(C_L1), 0);
  EXPECT_EQ(rec.count_colour(6), 1);  // the via of net A
  EXPECT_EQ(rec.count_colour(3), 0);  // the component's pads have no net
  disp_net_select(net_b);
  disp_net_add();
  EXPECT_EQ(disp_net_list(), (std::vector<uint32_t>{net_b, net_a}));
  disp_net_reset();
  EXPECT_TRUE(disp_net_list().empty());
  EXPECT_EQ(disp_flags[0], before[0]);
  EXPECT_EQ(disp_flag(DISP_SELECTIVE), before[1] >> 5 & 1);
}

TEST_F(Redraw, RedrawIfChangedAndZoomBeforeTheFirstPaint) {
  disp_flags_drawn();
  host.clear_log();
  disp_redraw_if_changed();
  EXPECT_EQ(host.hook_count("view_refresh"), 0);
  disp_flag_set(DISP_GRID, 1);
  disp_redraw_if_changed();
  EXPECT_EQ(host.hook_count("view_refresh"), 1);
  disp_redraw_if_changed();
  EXPECT_EQ(host.hook_count("view_refresh"), 1);
  // The view has not painted: the whole board is zoomed to.
  ASSERT_EQ(view_win.x1, NO_POINT);
  redraw_or_zoom_full();
  EXPECT_EQ(host.hook_count("view_zoom 0"), 1);
  view_win.x1 = 100;
  redraw_or_zoom_full();
  EXPECT_EQ(host.hook_count("view_refresh"), 2);
}

TEST_F(Redraw, ViewWindowCompute) {
  grid_size = 0;
  view_scale = 16;
  view_origin_set(-40000, 26000);
  EXPECT_EQ(view_x0, -27000);
  view_window_compute();
  EXPECT_EQ(grid_size, 60);
  EXPECT_EQ(view_scale, 10);
  EXPECT_EQ(view_snap, 0);
  // 638 x 10 wide, kept inside the working area with a margin of 40.
  EXPECT_EQ(view_win.x1 - view_win.x0, 6380);
  EXPECT_EQ(view_win.x0, -27020);
  EXPECT_EQ(view_win.y1, 27020);
  view_client_size_set(1920, 1080);
  view_window_compute();
  EXPECT_EQ(view_win.x1 - view_win.x0, 19180);
}

TEST_F(Redraw, LayerToggleMessagesAndDrawing) {
  redraw();
  rec.clear();
  layer_toggle_show(-2, 1);  // visible: erased, hidden, message 367
  EXPECT_EQ(layer_visible_get(2), 0);
  EXPECT_NE(std::string(stat_text()).find("hidden"), std::string::npos);
  EXPECT_EQ(rec.summary(), "l:11:2");
  rec.clear();
  layer_toggle_show(-2, 1);
  EXPECT_EQ(layer_visible_get(2), 1);
  EXPECT_NE(std::string(stat_text()).find("shown"), std::string::npos);
  EXPECT_EQ(rec.summary(), "l:11:0");
  rec.clear();
  layer_toggle_show(-2, 0);
  EXPECT_TRUE(rec.calls.empty());
}

TEST_F(Redraw, BirdsEyeDrawsOutlinesTextsAndAreasOnly) {
  disp_flag_set(DISP_CMP_OUTLINE, 0);
  disp_flag_set(DISP_PIN1_MARK, 1);
  const uint8_t before[3] = {disp_flags[0], disp_flags[1], disp_flags[2]};
  filled_pads = 0;
  drill_mark_setting = 2;
  redraw();  // the window of the last redraw
  int32_t w[4];
  redraw_last_window(&w[0], &w[1], &w[2], &w[3]);
  rec.clear();
  overview_draw(-100000, -100000, 100000, 100000);
  // Component outlines without pads or texts; no traces (only copper areas).
  EXPECT_EQ(groups(), "board cmp text");
  EXPECT_EQ(rec.count_colour(C_SILK_TOP), 4);
  EXPECT_EQ(std::vector<uint8_t>(disp_flags, disp_flags + 3),
            std::vector<uint8_t>(before, before + 3));
  EXPECT_EQ(drill_mark_setting, 2);
  EXPECT_EQ(filled_pads, 1);
  int32_t after[4];
  redraw_last_window(&after[0], &after[1], &after[2], &after[3]);
  EXPECT_EQ(std::vector<int32_t>(after, after + 4), std::vector<int32_t>(w, w + 4));
}

TEST_F(Redraw, Full480InOrder) {
  zt::TempDir dir;
  design_path = dir.write("full480.ddf", zt::test_data_text("designs/full480.ddf"));
  ASSERT_EQ(ddf_load(), 0);
  layer_color_set(1, C_L1);
  layer_color_set(2, C_L2);
  silk_bottom_color_set(C_SILK_TOP);
  redraw();
  // R1's surface-mount pads on a net take the top layer's colour (L1) before
  // the via; the board text is on the top silkscreen (cmp's colour).
  EXPECT_EQ(groups(), "mark board L1 pads cmp L1 L2 cmp");
  EXPECT_GT(rec.count('a'), 1);  // the arc and the origin mark's circle
  filled_pads = 0;
  redraw();
  EXPECT_EQ(groups(), "mark board cmp L1 L2 L1 pads cmp");
}

// ---- On the raster surface ----

struct RedrawSurface : Redraw {
  CRasterSurface surface{8};
  void SetUp() override {
    Redraw::SetUp();
    ASSERT_TRUE(surface.Resize(300, 300));
    surface.SetOriginXY(0, 0);
    surface.SetFlipY(1);
    surface.SetScale(1000);  // 10 units per pixel
    gfx_set_target(GFX_TARGET_VIEW, nullptr, &surface);
    surface.Clear(0);
  }
  std::vector<uint8_t> pixels() const {
    return {surface.Bits(), surface.Bits() + surface.RowLength() * surface.Height()};
  }
};

TEST_F(RedrawSurface, DrawThenEraseEachKindLeavesTheSurface) {
  // One object of every kind, each alone on the cleared surface, with the
  // default draw modes and with every item in XOR.
  garc* a = arc_new(1500, 2000, 300, 0, 9000);
  trc_handle arc = *trc_store_arc(a, 1, net_a, 3, 0);
  arc_free(a);
  trc_handle vec = *trc_store_vec(300, 300, 900, 700, 1, net_a, 4, 0);
  gpnt* pts = nullptr;
  for (auto [x, y] : {std::pair{200, 2200}, {900, 2200}, {900, 2800}, {200, 2800}})
    pnt_append(&pts, x, y);
  gpoly* outline = poly_new(pts);
  gpoly* contour = poly_new(pts);
  pnt_free_list(&pts);
  poly_update_box(outline);
  poly_update_box(contour);
  glist* fill = nullptr;
  poly_list_append(&fill, contour);
  trc_handle area = *trc_store_poly(outline, fill, 2, net_b, 1, 0, 3, 100, 10, 1);
  trc_handle seg = *trc_insert_seg(100, 1500, 700, 1500, 1, net_a, 2, 0);
  cmp_rec* c = cmp_by_name("R1");
  pad_handle* via = pad_at(2000, 1000);
  ASSERT_NE(via, nullptr);
  txt_rec* text = txt_list;
  for (const char* modes : {"OOOOOXOXXOOOO", "XXXXXXXXXXXXX"}) {
    SCOPED_TRACE(modes);
    draw_modes_from_text(modes);
    for (int fill_style : {1, 0}) {
      poly_fill_style = fill_style;
      const std::vector<
          std::pair<const char*, std::pair<std::function<void()>, std::function<void()>>>>
          objects = {
              {"segment", {[&] { trc_draw(&seg, 0); }, [&] { trc_erase(&seg, 0); }}},
              {"highlighted segment", {[&] { trc_draw(&seg, 1); }, [&] { trc_erase(&seg, 1); }}},
              {"vector", {[&] { trc_draw(&vec, 0); }, [&] { trc_erase(&vec, 0); }}},
              {"arc", {[&] { trc_draw(&arc, 0); }, [&] { trc_erase(&arc, 0); }}},
              {"copper area", {[&] { trc_draw(&area, 0); }, [&] { trc_erase(&area, 0); }}},
              {"via", {[&] { pad_draw(via); }, [&] { pad_erase(via); }}},
              {"component", {[&] { cmp_draw(c); }, [&] { cmp_erase(c); }}},
              {"text", {[&] { txt_draw(text); }, [&] { txt_erase(text); }}},
          };
      for (const auto& [what, pair] : objects) {
        SCOPED_TRACE(what);
        surface.Clear(0);
        const std::vector<uint8_t> before = pixels();
        pair.first();
        EXPECT_NE(pixels(), before);
        pair.second();
        EXPECT_EQ(pixels(), before);
      }
    }
  }
  pad_handle_free(via);
}

TEST_F(RedrawSurface, OriginMarkHideThenShowIsNeutral) {
  board_ref = {1500, 1500};
  origin_mark_show();
  const std::vector<uint8_t> shown = pixels();
  EXPECT_NE(shown, std::vector<uint8_t>(shown.size(), 0));
  origin_mark_hide();
  EXPECT_EQ(pixels(), std::vector<uint8_t>(shown.size(), 0));
  origin_mark_show();
  EXPECT_EQ(pixels(), shown);
}

TEST_F(RedrawSurface, PaintThroughTheRedrawCallback) {
  host.set_view_size(300, 300);
  host.set_view_mapping(0, 0, 1000);
  host.set_view_surface(&surface);
  host.paint();
  EXPECT_EQ(view_scale, 11);  // 1000 / 100 + 1
  EXPECT_EQ(view_win.x1, 3000);
  int l1 = 0;
  for (uint8_t p : pixels()) l1 += p == C_L1;
  EXPECT_GT(l1, 50);
  host.set_view_surface(nullptr);
}

}  // namespace

namespace {

// Layers are drawn by merging colour indexes (a pixel is OR-ed with the
// colour). With the default colours, the planes of a four-layer board and
// copper of the top layer over them must stay apart: the two inner pours,
// where each lies alone and where they overlap, each in a colour of its
// own that is neither the background nor the highlight's white, and a top
// trace showing over each of them.
TEST(LayerColours, InnerPlanesAndTheTopLayerOverThemStayApart) {
  zt::scripted_backend host;
  engine_start();
  design_new();
  zt::board_builder b = zt::check_tech(4);
  const uint32_t gnd = net_new("GND", 0), vcc = net_new("VCC", 0);
  const int inner1 = layer_code_to_num(1), inner2 = layer_code_to_num(2);
  auto pour = [&b](int layer, uint32_t net, int32_t x0, int32_t x1) {
    const std::vector<zt::pt> area = {{x0, -600}, {x1, -600}, {x1, 600}, {x0, 600}, {x0, -600}};
    b.on(layer).net(net).code(1).poly({{x0, -600}, {x1, -600}, {x1, 600}, {x0, 600}, {x0, -600}},
                                      {area}, 3, 10);
  };
  pour(inner1, gnd, -800, 400);
  pour(inner2, vcc, -400, 800);
  b.on(1).net(gnd).code(1).seg(-900, 0, 900, 0);
  host.set_view_mapping(-1000, -1000, 1000);  // 10 units a pixel, 320 x 240
  host.paint();
  const CRasterSurface* s = host.view_surface();
  ASSERT_NE(s, nullptr);
  auto at = [s](int32_t x, int32_t y) { return s->Pixel((x + 1000) / 10, 239 - (y + 1000) / 10); };
  const int only1 = at(-600, 300), only2 = at(600, 300), both = at(0, 300);
  for (int c : {only1, only2, both}) {
    EXPECT_NE(c, 0) << "the background";
    EXPECT_NE(c, COLOUR_MARK) << "the highlight's white";
  }
  EXPECT_NE(only1, only2);
  EXPECT_NE(both, only1);
  EXPECT_NE(both, only2);
  EXPECT_NE(at(-600, 0), only1) << "the top trace over the first plane";
  EXPECT_NE(at(600, 0), only2) << "over the second";
  EXPECT_NE(at(0, 0), both) << "over both";
  engine_exit(0);
}

}  // namespace
