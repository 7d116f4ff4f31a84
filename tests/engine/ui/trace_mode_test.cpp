// Trace mode: entering and leaving it with the whole key table, the layer
// keys of picking and of routing (layer stepping over the stack, two and
// four layers), the key frame around the dialogs of the routing keys (trace
// code list positions against codes), the guide line (next, none, nearest
// again; a reached target), and a redraw while routing that keeps the
// highlight and the guide line.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/db/tech.h"
#include "engine/db/units.h"
#include "engine/disp/redraw.h"
#include "host/prompts.h"
#include "host/status.h"
#include "route_fixture.h"

namespace zt {
namespace {

class TraceMode : public RouteTest {};

// ---- Layer order ----------------------------------------------------------------------------

TEST_F(TraceMode, LayerNextAndPrevCycleTheStackSkippingOneLayer) {
  struct row {
    int layers;
    int from, skip;  // stack positions (-1: nothing skipped)
    int next, prev;  // stack positions
  };
  const row rows[] = {
      {2, 0, -1, 0, 0}, {2, 1, 0, 1, 1},                    // two layers: no change
      {4, 0, -1, 1, 3}, {4, 3, -1, 0, 2}, {4, 0, 1, 2, 3},  // top
      {4, 0, 3, 1, 2},  {4, 3, 0, 1, 2},  {4, 1, 0, 2, 3},  // bottom, inner 1
      {4, 2, 3, 0, 1},  {4, 1, 2, 3, 0},                    // inner
      {6, 4, 5, 0, 3},  {6, 1, 0, 2, 5},  {6, 5, 0, 1, 4}, {6, 2, -1, 3, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("layers " + std::to_string(r.layers) + " from " + std::to_string(r.from) +
                 " skip " + std::to_string(r.skip));
    num_layers = r.layers;
    const int from = layer_pos_to_num(r.from);
    const int skip = r.skip < 0 ? 0 : layer_pos_to_num(r.skip);
    EXPECT_EQ(layer_next(from, skip), layer_pos_to_num(r.next));
    EXPECT_EQ(layer_prev(from, skip), layer_pos_to_num(r.prev));
  }
}

// ---- Entering and leaving --------------------------------------------------------------------

TEST_F(TraceMode, EnterAndExitSetAndRestoreTheKeyTable) {
  const std::vector<keypre_handler> defaults = key_table();
  route_layer_1 = 1;
  route_layer_2 = 2;
  cur_layer = 5;  // not an active layer
  EXPECT_EQ(trace_mode_enter(), 1);
  EXPECT_EQ(engine_mode, MODE_TRACE);
  EXPECT_EQ(cur_layer, route_layer_1);
  EXPECT_EQ(cmd_finish_get(), &trace_mode_exit);
  EXPECT_EQ(trace_mode_enter(), 1);  // already on: nothing changes
  for (int f = 7; f <= 10; ++f) EXPECT_NE(bound(key_f(f)), nullptr);
  EXPECT_EQ(bound(KEY_PAD_PLUS), defaults[0]);  // picking keys come with the commands

  // Another mode refuses.
  trace_mode_exit();
  engine_mode = MODE_COMP;
  EXPECT_EQ(trace_mode_enter(), 0);
  engine_mode = MODE_NONE;

  // Routing binds its keys, and the end of the command gives the defaults
  // back; the exit takes the highlight off.
  b.net(sig).pad(0, 0, fake_cmp(), 0, TH).pad(300, 0, fake_cmp(), 1, TH);
  highlight_pins_set(1);
  paint();
  command_session s(ui);
  std::vector<keypre_handler> prompt, routing;
  ui.run([&prompt] { prompt = key_table(); }).click(0, 0);
  ui.run([&routing] { routing = key_table(); }).key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(trace_mode_enter(), 1);
  s.run(trace_new);
  ASSERT_EQ(prompt.size(), defaults.size());
  EXPECT_EQ(prompt[0], &layer_step_next_key);
  EXPECT_EQ(prompt[1], &layer_step_prev_key);
  EXPECT_EQ(prompt[2], &layer_swap_key);
  ASSERT_EQ(routing.size(), defaults.size());
  const std::vector<keypre_handler> routing_keys = {
      &via_layer_next_key, &via_layer_prev_key, &via_key,       &route_traces_toggle,
      &trc_code_key,       &guide_key,          &via_shift_key, &via_code_key};
  for (size_t i = 0; i < routing_keys.size(); ++i) EXPECT_EQ(routing[i], routing_keys[i]) << i;
  EXPECT_NE(routing[8], nullptr);  // the rubber band's arc toggle
  EXPECT_EQ(highl_marked_net(), NO_NET);
  trace_mode_exit();
  EXPECT_EQ(engine_mode, MODE_NONE);
  EXPECT_EQ(key_table(), defaults);
  EXPECT_EQ(highl_marked_net(), NO_NET);
  EXPECT_EQ(screen_check(ui), "");
}

// ---- Layer keys ------------------------------------------------------------------------------

TEST_F(TraceMode, PickingKeysStepTheCurrentLayerWithItsActiveLayer) {
  four();
  route_layer_1 = LAYER_TOP;
  route_layer_2 = LAYER_BOTTOM;
  cur_layer = LAYER_BOTTOM;
  const int inner1 = layer_code_to_num(1);
  const int inner2 = layer_code_to_num(2);
  layer_keys_bind();
  EXPECT_EQ(keypre_dispatch(KEY_PAD_PLUS), 0);  // bottom -> top is the first active: skipped
  EXPECT_EQ(cur_layer, inner1);
  EXPECT_EQ(route_layer_2, inner1);
  EXPECT_EQ(route_layer_1, LAYER_TOP);
  keypre_dispatch(KEY_PAD_PLUS);
  EXPECT_EQ(cur_layer, inner2);
  keypre_dispatch(KEY_PAD_MINUS);
  keypre_dispatch(KEY_PAD_MINUS);
  EXPECT_EQ(cur_layer, LAYER_BOTTOM);
  keypre_dispatch(KEY_MBUTTON);  // swap to the first active layer
  EXPECT_EQ(cur_layer, LAYER_TOP);
  keypre_dispatch(KEY_MBUTTON);
  EXPECT_EQ(cur_layer, LAYER_BOTTOM);
  layer_keys_unbind();
  EXPECT_NE(bound(KEY_PAD_PLUS), &layer_step_next_key);
}

// Every status refresh after a layer change gives the rubber band the
// current layer's colour, or the layer's default colour when it has none.
TEST_F(TraceMode, TheRubberBandFollowsTheCurrentLayer) {
  four();
  const int inner1 = layer_code_to_num(1);
  layer_color_set(LAYER_BOTTOM, 9);
  layer_color_set(inner1, 0);
  route_layer_1 = cur_layer = LAYER_TOP;
  route_layer_2 = LAYER_BOTTOM;
  const int top = layer_color_get(LAYER_TOP);
  stat_refresh();
  EXPECT_EQ(rubber_color_set(top), top);
  layer_keys_bind();
  keypre_dispatch(KEY_MBUTTON);  // to the bottom layer
  EXPECT_EQ(cur_layer, LAYER_BOTTOM);
  EXPECT_EQ(rubber_color_set(9), 9);
  keypre_dispatch(KEY_PAD_PLUS);  // bottom to the first inner layer, which has no colour
  EXPECT_EQ(cur_layer, inner1);
  EXPECT_EQ(rubber_color_set(0), layer_default_color(inner1));
  layer_keys_unbind();
}

TEST_F(TraceMode, TwoLayersStepNothing) {
  route_layer_1 = cur_layer = 1;
  route_layer_2 = 2;
  layer_keys_bind();
  keypre_dispatch(KEY_PAD_PLUS);
  keypre_dispatch(KEY_PAD_MINUS);
  EXPECT_EQ(cur_layer, 1);
  EXPECT_EQ(route_layer_2, 2);
  layer_keys_unbind();
  trace_keys_bind();
  keypre_dispatch(KEY_PAD_PLUS);
  keypre_dispatch(KEY_PAD_MINUS);
  EXPECT_EQ(cur_layer, 1);
  EXPECT_EQ(route_layer_2, 2);
  trace_keys_unbind();
}

// ---- Dialogs of the routing keys --------------------------------------------------------------

TEST_F(TraceMode, TraceCodeDialogKeepsTheKeysAndMapsPositionsToCodes) {
  // Codes 0 and 2 have sizes, code 1 none: the list's second entry is code 2.
  b.trace_code(1, 0, 0).trace_code(2, 30, 12);
  route_code = 0;
  trace_keys_bind();
  const std::vector<keypre_handler> before = key_table();
  std::vector<keypre_handler> during;
  {
    command_session s(ui);
    ui.choose(1);
    s.run([] { return trc_code_key(key_f(5)); });
    EXPECT_EQ(route_code, 2);
    EXPECT_EQ(route_resume_code, 2);
  }
  EXPECT_EQ(key_table(), before);
  {
    command_session s(ui);
    ui.choice_cancel();
    s.run([&during] {
      // What the dialog runs with: the routing keys taken aside.
      trace_keys_save();
      during = key_table();
      trace_keys_restore();
      return trc_code_key(key_f(5));
    });
    EXPECT_EQ(route_code, 2);  // cancelled: unchanged
  }
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(during[i], nullptr) << i;
  EXPECT_EQ(key_table(), before);
  trace_keys_unbind();
}

TEST_F(TraceMode, ViaCodeDialogListsTheDrilledViaCodes) {
  // Via codes 241 and 243 drilled, the others not: "Calculated" first,
  // then the drilled codes in ascending order, the third entry choosing 243.
  for (int code = PAD_CODE_VIA; code < PAD_CODES; ++code)
    tech_set(code, 1, TECH_DRILL, code == 241 || code == 243 ? 12 : 0);
  via_code_set(0);
  bool filled = false;
  const std::vector<std::string> lines = choice_lines(CHOICE_VIA_CODES, &filled);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Calculated via code");
  via_code_list();
  EXPECT_EQ(via_code_table[0], 241);
  EXPECT_EQ(via_code_table[1], 243);
  for (int slot = 0; slot < 2; ++slot) {
    char name[128];
    ASSERT_EQ(via_code_name(slot, name, sizeof name), 1);
    EXPECT_EQ(lines[size_t(slot) + 1], name);
  }
  command_session s(ui);
  ui.choose(2);
  s.run([] { return via_code_key(key_f(6)); });
  EXPECT_EQ(via_code_chosen, 1);
  EXPECT_EQ(via_code_default, 243);
}

TEST_F(TraceMode, ViaShiftKeyRefusedOnACoarseGrid) {
  grid_size = 60;
  command_session s(ui);
  s.run([] { return via_shift_key(KEY_CTRL_F5); });
  EXPECT_TRUE(s.shown(ERR_VIA_SHIFT_GRID));
  grid_size = 20;
  via_shift = 0;
  command_session t(ui);
  ui.choose(2);
  t.run([] { return via_shift_key(KEY_CTRL_F5); });
  EXPECT_EQ(via_shift, 2);
  via_shift = 0;
}

TEST_F(TraceMode, F3TogglesTheRoutedNetsTraces) {
  b.net(sig).pad(0, 0, fake_cmp(), 0, TH).pad(600, 0, fake_cmp(), 1, TH);
  b.code(1).seg(600, 0, 600, 300);
  paint();
  std::vector<int> shown;
  auto note = [&shown] { shown.push_back(route_traces_shown()); };
  command_session s(ui);
  ui.click(0, 0).click(300, 0).key(key_f(3)).run(note).key(key_f(3)).run(note);
  // Shown when a redraw comes: the redraw takes it off for good.
  ui.key(key_f(3)).run(note).run([this] {
    redraw_screen();
    ui.paint();
  });
  ui.run(note).key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(route(trace_new, s), 1);
  EXPECT_FALSE(s.exhausted());
  EXPECT_EQ(shown, (std::vector<int>{1, 0, 1, 0}));
  EXPECT_EQ(screen_check(ui), "");
}

// ---- Guide line -------------------------------------------------------------------------------

class Guide : public RouteTest {
 protected:
  // Net SIG with pads at (0, 0) (the start), (200, 0) (nearest), (600, 0)
  // (second nearest).
  void board() {
    b.net(sig).pad(0, 0, fake_cmp(), 0, TH).pad(200, 0, fake_cmp(), 1, TH);
    b.pad(600, 0, fake_cmp(), 2, TH);
    highlight_pins_set(1);
    guide_line_on = 1;
    paint();
  }
};

TEST_F(Guide, CtrlF3StepsSecondNearestNoneNearest) {
  board();
  std::vector<int32_t> targets;
  auto note = [&targets] {
    int32_t x = 0, y = 0;
    int index = 0, drawn = 0;
    guide_line_target(&x, &y, &index, &drawn);
    targets.push_back(drawn ? x : -1);
  };
  command_session s(ui);
  ui.click(0, 0).run(note);
  ui.key(KEY_CTRL_F3).run(note).key(KEY_CTRL_F3).run(note).key(KEY_CTRL_F3).run(note);
  ui.run([this] {
    // A full redraw while routing keeps the highlight and the guide line.
    screen_check_options o;
    o.command_ended = false;
    redraw_screen();  // the front end repaints the view it asks for
    ui.paint();
    EXPECT_EQ(screen_check(ui, o), "");
    EXPECT_EQ(highl_marked_net(), sig);
    int drawn = 0;
    guide_line_target(nullptr, nullptr, nullptr, &drawn);
    EXPECT_EQ(drawn, 1);
  });
  ui.key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(route(trace_new, s), 1);
  EXPECT_FALSE(s.exhausted());
  EXPECT_EQ(targets, (std::vector<int32_t>{200, 600, -1, 200}));
  int drawn = 1;
  guide_line_target(nullptr, nullptr, nullptr, &drawn);
  EXPECT_EQ(drawn, 0);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(Guide, ReachingTheTargetMovesTheLineToTheNextPad) {
  board();
  int32_t after = 0;
  command_session s(ui);
  ui.click(0, 0).click(190, 0).run([&after] {
    int32_t x = 0, y = 0;
    guide_line_target(&x, &y, nullptr, nullptr);
    after = x;
  });
  ui.key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(route(trace_new, s), 1);
  // (190, 0) lies within half a grid of the pad at (200, 0) only when the
  // grid is at least 19; with the grid of 20 the target is reached.
  EXPECT_EQ(after, 600);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(Guide, OptionOffShowsTheLineOnCtrlF3Only) {
  board();
  guide_line_on = 0;
  std::vector<int> drawn;
  auto note = [&drawn] {
    int d = 0;
    guide_line_target(nullptr, nullptr, nullptr, &d);
    drawn.push_back(d);
  };
  command_session s(ui);
  ui.click(0, 0).run(note).key(KEY_CTRL_F3).run(note).key(KEY_ESC).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(route(trace_new, s), 1);
  EXPECT_EQ(drawn, (std::vector<int>{0, 1}));
  EXPECT_EQ(screen_check(ui), "");
}

}  // namespace
}  // namespace zt
