#include <gtest/gtest.h>

#include <string>

#include "engine/db/design.h"
#include "engine/db/disp_hooks.h"
#include "engine/db/layers.h"
#include "engine/db/shape.h"
#include "engine/db/units.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "host/crsh.h"
#include "host/evq.h"
#include "host/keypre.h"
#include "host/prompts.h"
#include "host/pump.h"
#include "libs/graph/geom.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/pelib/message_files.h"

namespace {

// The start-up key table in an installed key pre-processor, the real message
// files, and the geometry pools for the rubber band.
class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(messages.ok());
    keypre_install(0);
    keys_install_default();
    input_services_register();
    graph_init();
    grid_size = 60;
    board_ref = {0, 0};
  }
  void TearDown() override {
    rubber_free();
    graph_exit();
  }
  zt::MessageFiles messages;
  zt::scripted_engine_backend ui;
};

TEST_F(Input, TwoSnappedPointsWithRubberBand) {
  point_snap_set(1);
  ui.click(130, 190).move(250, 200).move(370, 310).key(KEY_ENTER);
  int32_t x = 0, y = 0;
  ASSERT_EQ(get_point(MSG_ROUTE_START_POINT, &x, &y), POINT_CURSOR);
  EXPECT_EQ(x, 120);  // 130 to the nearest grid point
  EXPECT_EQ(y, 180);
  int32_t lx = 0, ly = 0;
  last_point_get(&lx, &ly);
  EXPECT_EQ(lx, 120);
  EXPECT_EQ(ly, 180);
  EXPECT_EQ(ui.prompts().size(), 0u);
  EXPECT_NE(ui.status_texts().size(), 0u);

  // The second point is the bend of a 45-degree rubber line from the first.
  rubber_line_start(x, y, 0);
  EXPECT_EQ(crsh_count(), 1);
  int32_t bx = x, by = y;
  ASSERT_EQ(get_bend_point(MSG_NONE, &bx, &by), POINT_CURSOR);
  // The bend of the last drawn line, snapped to the grid.
  int32_t ex = 0, ey = 0;
  crsh_line_bend(&ex, &ey);
  EXPECT_EQ(bx, (ex + 30) / 60 * 60);
  EXPECT_EQ(by, (ey + 30) / 60 * 60);
  EXPECT_TRUE(ex != 370 || ey != 310);  // a bend, not the cursor
  crsh_remove_all();
}

TEST_F(Input, SnappedPointOutsideTheViewIsAskedAgain) {
  point_snap_set(1);
  view_win_set(0, 0, 100, 100);
  ui.click(95, 95).click(40, 35);
  int32_t x = 7, y = 7;
  ASSERT_EQ(get_point(MSG_NONE, &x, &y), POINT_CURSOR);
  EXPECT_EQ(ui.warnings().size(), 1u);  // ERR_OUTSIDE_VIEW for (120, 120)
  EXPECT_EQ(x, 60);
  EXPECT_EQ(y, 60);
  // Halves go away from zero.
  view_win_set(-1000, -1000, 1000, 1000);
  ui.click(-30, 30);
  ASSERT_EQ(get_point(MSG_NONE, &x, &y), POINT_CURSOR);
  EXPECT_EQ(x, -60);
  EXPECT_EQ(y, 60);
}

TEST_F(Input, TypedCoordinateIsRelativeToTheReference) {
  board_ref = {10, 20};
  ui.key(KEY_PAD_STAR).coord(100, 200);
  int32_t x = 0, y = 0;
  ASSERT_EQ(get_point(MSG_NONE, &x, &y), POINT_TYPED);
  EXPECT_EQ(x, 110);
  EXPECT_EQ(y, 220);
  EXPECT_EQ(point_source_get(), 0);
  // Outside point input keypad '*' arrives as the plain character.
  EXPECT_EQ(keypre_dispatch(KEY_PAD_STAR), '*');

  // In the shape editor the typed values are taken as they stand.
  shape_edit_active = 1;
  ui.key(KEY_PAD_STAR).coord(100, 200);
  ASSERT_EQ(get_point(MSG_NONE, &x, &y), POINT_TYPED);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 200);

  // A cancelled dialog leaves x, y and the last point alone.
  ui.key(KEY_PAD_STAR).cancel(zt::engine_dialog::specify_coord);
  x = 5;
  y = 6;
  EXPECT_EQ(get_point(MSG_NONE, &x, &y), POINT_CANCEL);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  int32_t lx = 0, ly = 0;
  last_point_get(&lx, &ly);
  EXPECT_EQ(lx, 100);
  shape_edit_active = 0;
}

TEST_F(Input, TextInput) {
  ui.answer("U12");
  char text[21] = "";
  EXPECT_EQ(get_text(MSG_ROUTE_START_POINT, prompt_text{text}, 20, 0), 2);
  EXPECT_STREQ(text, "U12");
  ASSERT_EQ(ui.prompts().size(), 1u);
  EXPECT_EQ(ui.prompts()[0], message_text(MSG_ROUTE_START_POINT));
  ui.key(KEY_ESC);
  EXPECT_EQ(get_text(MSG_NONE, prompt_text{text}, 20, 0), 1);
  EXPECT_STREQ(text, "U12");
}

TEST_F(Input, EscAndRightButtonCancel) {
  last_point_set(1, 2);
  for (bool right : {false, true}) {
    if (right)
      ui.click(300, 300, KEY_RBUTTON);
    else
      ui.move(300, 300).key(KEY_ESC);
    int32_t x = 9, y = 8;
    EXPECT_EQ(get_point(MSG_NONE, &x, &y), POINT_CANCEL) << right;
    EXPECT_EQ(x, 9);
    EXPECT_EQ(y, 8);
    int32_t lx = 0, ly = 0;
    last_point_get(&lx, &ly);
    EXPECT_EQ(lx, 1);
    EXPECT_EQ(ly, 2);
  }
}

TEST_F(Input, MenuCommandDuringAPointWaitCancels) {
  ui.command("Traces/New");
  int32_t x = 0, y = 0;
  EXPECT_EQ(get_point(MSG_NONE, &x, &y), POINT_CANCEL);
  EXPECT_EQ(input_cancelled(), 1);
  // The next point of the same loop sees the flag; get_point clears it.
  ui.press();
  EXPECT_EQ(get_next_point(MSG_NONE, &x, &y), POINT_CURSOR);
  EXPECT_EQ(input_cancelled(), 1);
  ui.press();
  EXPECT_EQ(get_point(MSG_NONE, &x, &y), POINT_CURSOR);
  EXPECT_EQ(input_cancelled(), 0);
}

TEST_F(Input, LayerKeysToggleLayers) {
  num_layers = 4;
  layer_keys_enable(1);
  // 'T' asks for a letter: B toggles the bottom layer. A digit asks for an
  // inner layer: 1 toggles inner code 1 (layer 4); 3 is beyond the stack.
  ui.key('t').answer("B").key('1').answer("1").key('3').answer("3").key('0').answer("0");
  ui.key(KEY_ENTER);
  int32_t x = 0, y = 0;
  EXPECT_EQ(get_point(MSG_NONE, &x, &y), POINT_CURSOR);
  EXPECT_EQ(layer_visible_get(LAYER_BOTTOM), 0);
  EXPECT_EQ(layer_visible_get(4), 0);
  EXPECT_EQ(layer_visible_get(3), 1);
  EXPECT_EQ(layer_visible_get(LAYER_TOP), 1);
  ASSERT_EQ(ui.prompts().size(), 4u);
  EXPECT_EQ(ui.prompts()[0], message_text(MSG_LAYER_TOP_OR_BOTTOM));
  EXPECT_EQ(ui.prompts()[1], message_text(MSG_INNER_LAYER_NUMBER));
  // Without the switch the keys reach nothing.
  layer_keys_enable(0);
  ui.key('T').key(KEY_ENTER);
  EXPECT_EQ(get_point(MSG_NONE, &x, &y), POINT_CURSOR);
  EXPECT_EQ(ui.prompts().size(), 4u);
}

TEST_F(Input, SpaceCyclesTheRoutingAngle) {
  for (int any : {0, 1}) {
    routing_angle_set(0);
    rubber_line_start(0, 0, any);
    std::string seen;
    ui.key(KEY_SPACE)
        .run([&] { seen += std::to_string(routing_angle_get()); })
        .key(KEY_SPACE)
        .run([&] { seen += std::to_string(routing_angle_get()); })
        .key(KEY_SPACE)
        .run([&] { seen += std::to_string(routing_angle_get()); })
        .key(KEY_ESC);
    int32_t x = 0, y = 0;
    EXPECT_EQ(get_bend_point(MSG_NONE, &x, &y), POINT_CANCEL);
    EXPECT_EQ(seen, any ? "120" : "101") << any;
    crsh_remove_all();
  }
  routing_angle_set(2);
  EXPECT_EQ(routing_angle_get(), 2);
  routing_angle_set(3);
  EXPECT_EQ(routing_angle_get(), 2);
  // A start without any angle brings 2 back to 0.
  rubber_line_start(0, 0, 0);
  EXPECT_EQ(routing_angle_get(), 0);
  crsh_remove_all();
}

TEST_F(Input, CtrlQResetsTheReferenceAndIsSwallowed) {
  board_ref = {300, 400};
  ui.key(key_ctrl('Q')).click(60, 60);
  int32_t x = 0, y = 0;
  EXPECT_EQ(get_point(MSG_NONE, &x, &y), POINT_CURSOR);
  EXPECT_EQ(board_ref.x, 0);
  EXPECT_EQ(board_ref.y, 0);
}

TEST_F(Input, OriginSet) {
  ui.click(120, 240);
  EXPECT_EQ(origin_set(), 1);
  EXPECT_EQ(board_ref.x, 120);
  EXPECT_EQ(board_ref.y, 240);
  EXPECT_EQ(design_modified, 1);
  ui.key(KEY_ESC);
  EXPECT_EQ(origin_set(), 0);
  EXPECT_EQ(board_ref.x, 120);
}

TEST_F(Input, LayerMaskTexts) {
  num_layers = 4;
  char b[33];
  EXPECT_STREQ(layer_mask_text(LAYER_MASK_ALL, b), "++++");
  EXPECT_STREQ(layer_mask_text(layer_bit(LAYER_TOP), b), "+---");
  EXPECT_STREQ(layer_mask_text(layer_bit(4) | layer_bit(LAYER_BOTTOM), b), "-+-+");
  uint32_t mask = 0;
  layer_mask_parse("-+-+", &mask);
  EXPECT_EQ(mask, layer_bit(4) | layer_bit(LAYER_BOTTOM));
  // Positions beyond the stack add nothing.
  layer_mask_parse("+x--++++", &mask);
  EXPECT_EQ(mask, layer_bit(LAYER_TOP));
}

TEST_F(Input, RubberLineInput) {
  // Accepting the start point itself is ignored; the next point makes the
  // segment.
  routing_angle_set(2);
  ui.click(0, 0).click(120, 60);
  void* geometry = nullptr;
  int mode = 0;
  EXPECT_EQ(rubber_input(0, 0, 3, 1, 1, &geometry, &mode, 0, 0, 0), POINT_CURSOR);
  ASSERT_NE(geometry, nullptr);
  const gseg* s = static_cast<const gseg*>(geometry);
  EXPECT_EQ(s->x1, 0);
  EXPECT_EQ(s->x2, 120);
  EXPECT_EQ(s->y2, 60);
  int32_t lx = 0, ly = 0;
  rubber_last_point(&lx, &ly);
  EXPECT_EQ(lx, 120);
  EXPECT_EQ(ly, 60);
  EXPECT_EQ(mode, 0);
  EXPECT_EQ(crsh_count(), 0);
}

TEST_F(Input, RubberArcInput) {
  // Arc mode: the centre, then the end direction; a quarter turn
  // counter-clockwise from (120, 0) around the origin.
  ui.click(0, 0).click(0, 500);
  void* geometry = nullptr;
  int mode = 1;
  EXPECT_EQ(rubber_input(120, 0, 3, 1, 0, &geometry, &mode, 0, 0, 0), POINT_TYPED);
  ASSERT_NE(geometry, nullptr);
  const garc* a = static_cast<const garc*>(geometry);
  EXPECT_EQ(a->cx, 0);
  EXPECT_EQ(a->cy, 0);
  EXPECT_EQ(a->r, 120);
  EXPECT_EQ(a->end - a->start, ANGLE_90);
  int32_t lx = 0, ly = 0;
  rubber_last_point(&lx, &ly);
  EXPECT_EQ(lx, 0);
  EXPECT_EQ(ly, 120);
  EXPECT_EQ(mode, 1);
}

TEST_F(Input, ArcSnapping) {
  garc* on = arc_new(0, 0, 120, 0, ANGLE_90);
  rubber_arc_snap(on);
  EXPECT_EQ(on->cx, 0);
  EXPECT_EQ(on->cy, 0);
  EXPECT_EQ(on->start, 0);
  EXPECT_EQ(on->end, ANGLE_90);
  // Centre (5, 5), radius 120: ends (125, 5) and (5, 125) go to (120, 0) and
  // (0, 120); the nearer crossing of the radius-120 circles is (0, 0).
  garc* off = arc_new(5, 5, 120, 0, ANGLE_90);
  rubber_arc_snap(off);
  EXPECT_EQ(off->cx, 0);
  EXPECT_EQ(off->cy, 0);
  EXPECT_EQ(off->r, 120);
  EXPECT_EQ(off->start, 0);
  EXPECT_EQ(off->end, ANGLE_90);
  arc_free(on);
  arc_free(off);
}

// ---- Modes and key bindings ---------------------------------------------------------

int finish_calls = 0;
int other_finish() { return 7; }
int test_finish() {
  ++finish_calls;
  mode_finish_common();
  // Registered while it runs: lost to the clearing.
  cmd_finish_set(other_finish);
  return 1;
}
int own_key(int) { return 0; }
int test_mode_enter() {
  if (engine_mode == MODE_TEXT) return 1;
  if (engine_mode != MODE_NONE) return 0;
  engine_mode = MODE_TEXT;
  key_bind(key_f(7), own_key);
  key_bind(KEY_MBUTTON, own_key);
  cmd_finish_set(test_finish);
  return 1;
}

TEST(Modes, FinishCallbackContract) {
  EXPECT_EQ(cmd_finish_call(), 0);
  EXPECT_EQ(cmd_finish_get(), nullptr);
  keypre_install(0);
  keys_install_default();
  finish_calls = 0;
  ASSERT_EQ(test_mode_enter(), 1);
  EXPECT_EQ(engine_mode, MODE_TEXT);
  EXPECT_EQ(test_mode_enter(), 1);  // already current: nothing changes
  EXPECT_EQ(cmd_finish_get(), &test_finish);
  engine_mode = MODE_BLOCK;
  EXPECT_EQ(test_mode_enter(), 0);  // another mode is current
  engine_mode = MODE_TEXT;

  EXPECT_EQ(cmd_finish_call(), 1);
  EXPECT_EQ(finish_calls, 1);
  EXPECT_EQ(engine_mode, MODE_NONE);
  EXPECT_EQ(cmd_finish_get(), nullptr);
  // The default zoom keys are back, the mode's middle button is unbound.
  zt::scripted_engine_backend ui;
  EXPECT_EQ(keypre_dispatch(key_f(7)), 0);
  EXPECT_EQ(ui.hook_count("view_zoom 0"), 1);
  EXPECT_EQ(keypre_dispatch(key_f(8)), 0);
  EXPECT_EQ(ui.hook_count("view_zoom 2"), 1);
  EXPECT_EQ(keypre_dispatch(KEY_MBUTTON), 0);  // unbound class 2: swallowed
  EXPECT_EQ(keypre_dispatch(KEY_RBUTTON), KEY_ESC);
  EXPECT_EQ(keypre_dispatch(KEY_LBUTTON), KEY_LBUTTON);
  EXPECT_EQ(keypre_dispatch(KEY_PAD_PLUS), '+');
  EXPECT_EQ(keypre_dispatch(KEY_PAD_MINUS), '-');
  EXPECT_EQ(keypre_dispatch(KEY_CTRL_LEFT), 276);
  EXPECT_EQ(keypre_dispatch(KEY_CTRL_RIGHT), KEY_TAB);
}

TEST(Modes, RelativeModeTakesTheCursor) {
  zt::scripted_engine_backend ui;
  numeric_cursor_set(0);
  cursor_pos_set(100, 200);
  relative_mode_toggle();
  EXPECT_EQ(relative_mode, 1);
  EXPECT_EQ(numeric_cursor_get(), 1);
  int32_t x = 0, y = 0;
  last_point_get(&x, &y);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 200);
  cursor_pos_set(5, 5);
  relative_mode_toggle();
  EXPECT_EQ(relative_mode, 0);
  last_point_get(&x, &y);
  EXPECT_EQ(x, 100);
}

}  // namespace
