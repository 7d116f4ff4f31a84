// Text mode and the board text commands: entering and leaving, new texts
// through the dialog (text length, line width in percent, turns and layer
// steps while placing, the clearance check), picking by layer, move, change
// (the mirrored form of layer 0 kept, a refused re-placement leaving the text
// as it was) and delete with its question.
#include "engine/ui/text_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/text.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/ui/modes.h"
#include "host/evq.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"

namespace zt {
namespace {

// Runs the text commands against a live engine whose user is a script. A test queues dialog
// answers, keys and clicks on the scripted backend, then hands one command to a command session,
// which plays the queue and records the messages shown. The outcome is read back from the global
// text list, as one string per text or as a dump of the whole design, and from the text mode's
// state. The script must be queued before the run, and text mode must be entered before a text
// command.
class TextMode : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    grid_size = 100;
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
  }
  // The running command is finished first, while the engine and the mode's state still exist; the
  // mode is reset next and the engine goes down last.
  void TearDown() override {
    cmd_finish_call();
    text_mode_reset();
    engine_exit(0);
  }

  // Height, width and line stay as txt_new gives them; the expected strings show these as
  // 120/90/100. The expected lists also show the text added last standing first.
  static txt_rec* add_text(const char* s, int32_t x, int32_t y, int layer, int rot = 0) {
    txt_rec* t = txt_new();
    t->x = x;
    t->y = y;
    t->layer = static_cast<uint8_t>(layer);
    t->rot = static_cast<int16_t>(rot);
    txt_set_text(t, s);
    txt_insert(t);
    return t;
  }

  // The stored texts as "text L<layer> (x,y) rot h/w/line", list order.
  static std::vector<std::string> texts() {
    std::vector<std::string> out;
    for (const txt_rec* t = txt_list; t; t = t->next)
      out.push_back(std::string(t->text) + " L" + std::to_string(t->layer) + " (" +
                    std::to_string(t->x) + "," + std::to_string(t->y) + ") " +
                    std::to_string(t->rot) + " " + std::to_string(t->height) + "/" +
                    std::to_string(t->width) + "/" + std::to_string(t->line));
    return out;
  }

  // Holds after a refusal or a cancel as well as after a change: no edit left open, no borrowed
  // flag bit, and a screen that matches the design (an empty string means no difference).
  void finish_checks() {
    EXPECT_EQ(edit_depth(), 0);
    EXPECT_TRUE(no_borrowed_bit_left());
    EXPECT_EQ(screen_check(ui), "");
  }

  scripted_engine_backend ui;
  // Replaced in SetUp by the builder from check_tech, once the engine runs and the design is new.
  board_builder b;
};

using strings = std::vector<std::string>;

TEST_F(TextMode, EnteringAndLeaving) {
  EXPECT_EQ(text_mode_enter(), 1);
  EXPECT_EQ(engine_mode, MODE_TEXT);
  // Entering again while already in text mode succeeds and changes nothing.
  EXPECT_EQ(text_mode_enter(), 1);
  EXPECT_EQ(text_state_get().height, 120);
  EXPECT_EQ(text_state_get().width, 90);
  EXPECT_EQ(text_state_get().line, 100);
  EXPECT_EQ(text_current(), nullptr);
  cmd_finish_call();
  EXPECT_EQ(engine_mode, MODE_NONE);
  // Another mode is faked by setting the variable alone. Text mode must refuse to enter and leave
  // that mode standing; the value is put back by hand because no command stands behind it.
  engine_mode = MODE_TRACE;
  EXPECT_EQ(text_mode_enter(), 0);
  EXPECT_EQ(engine_mode, MODE_TRACE);
  engine_mode = MODE_NONE;
}

// Needs no fixture, since these functions only convert values. The one global it changes,
// num_layers, is therefore saved and restored here.
TEST(TextModeValues, LineWidthInPercentAndLayerSteps) {
  struct row {
    int percent, per_mille;
  } rows[] = {{10, 100}, {25, 250}, {30, 250}, {40, 250}, {-5, 0}};
  // Percent times ten, held between 0 and 250: 10 gives 100, 30 and 40 both stop at 250, and -5
  // becomes 0.
  for (const row& r : rows) EXPECT_EQ(text_line_per_mille(r.percent), r.per_mille) << r.percent;
  // The way back drops the remainder: 255 per mille is 25 percent.
  EXPECT_EQ(text_line_percent(255), 25);

  const int layers = num_layers;
  num_layers = 2;
  std::vector<int> forward;
  // The assignment inside push_back carries l into the next step, so the list is one walk: from 0
  // through top, bottom and mirrored layer 0, back to 0.
  for (int l = 0, i = 0; i < 4; ++i) forward.push_back(l = text_layer_step(l, 1));
  EXPECT_EQ(forward, (std::vector<int>{LAYER_TOP, LAYER_BOTTOM, TXT_LAYER_0_MIRRORED, 0}));
  num_layers = 4;
  std::vector<int> back;
  // Backwards from 0 the walk wraps to the mirrored form first. With four layers the two inner
  // ones come between bottom and top, higher code first.
  for (int l = 0, i = 0; i < 5; ++i) back.push_back(l = text_layer_step(l, -1));
  EXPECT_EQ(back, (std::vector<int>{TXT_LAYER_0_MIRRORED, LAYER_BOTTOM, layer_code_to_num(2),
                                    layer_code_to_num(1), LAYER_TOP}));
  num_layers = layers;

  // The mirrored form of layer 0 is stored as layer 0 with a negative
  // rotation, and read back.
  text_mode_state s;
  s.layer = TXT_LAYER_0_MIRRORED;
  s.angle = 5760;
  txt_rec t{};
  text_state_to_record(s, 10, 20, &t);
  EXPECT_EQ(t.layer, 0);
  // Angles count 64 to the degree, so 90 degrees is 5760 and a full turn 23040. Taking off a full
  // turn keeps the direction and makes the sign mark the mirrored form, even for angle 0, which
  // becomes -23040.
  EXPECT_EQ(t.rot, 5760 - 23040);
  text_mode_state back_state;
  text_state_from_record(&t, &back_state);
  EXPECT_EQ(back_state.layer, TXT_LAYER_0_MIRRORED);
  EXPECT_EQ(back_state.angle, 5760);
}

TEST_F(TextMode, ANewTextFromTheDialogIsPlacedWhereItIsClear) {
  // A pad at (0, 0): the text is refused there (error 1), then placed.
  b.pad(0, 0, fake_cmp(), 0, TH);
  ui.paint();
  text_mode_enter();
  command_session s(ui);
  ui.create_text([](create_text_fields& f) {
      f.text = "HELLO";
      f.height = 100;
      f.width = 80;
      f.thickness = 30;  // percent: taken as 25
      f.layer = LAYER_TOP;
      f.angle_deg = 90;
    })
      .click(0, 0)
      .click(600, 600);
  EXPECT_EQ(s.run([] { return text_new(); }), 1);
  EXPECT_TRUE(s.shown(ERR_CLEARANCE_VIOLATION, message_channel::box));
  EXPECT_TRUE(s.shown(MSG_NEW_TEXT_PLACE, message_channel::status));
  // 90 degrees is stored as 5760 and the 30 percent line as 250 per mille. The refused click at
  // (0, 0) did not end the placing, so the second click of the same run stored the text.
  EXPECT_EQ(texts(), (strings{"HELLO L1 (600,600) 5760 100/80/250"}));
  EXPECT_EQ(text_current(), txt_list);
  finish_checks();
}

TEST_F(TextMode, TwentySixCharactersGoInWholeAndTwentySevenAreRefused) {
  const std::string long_text(27, 'A');
  const std::string fits(26, 'B');
  text_mode_enter();
  command_session s(ui);
  // Both dialog answers serve a single text_new: after the refusal the dialog comes up again
  // instead of the command ending.
  ui.create_text([&](create_text_fields& f) { f.text = long_text; })
      .create_text([&](create_text_fields& f) { f.text = fits; })
      .click(600, 600);
  EXPECT_EQ(s.run([] { return text_new(); }), 1);
  EXPECT_TRUE(s.shown(ERR_TEXT_TOO_LONG, message_channel::box));
  ASSERT_NE(txt_list, nullptr);
  EXPECT_EQ(std::string(txt_list->text), fits);
  finish_checks();
}

TEST_F(TextMode, TurnsAndLayerStepsWhilePlacing) {
  text_mode_enter();
  command_session s(ui);
  // Each middle button press takes off 90 degrees: 90, 0, 270, 180, 90 for the first four, and the
  // fifth, after the layer step, ends at 0. Height, width and line are not filled in and keep
  // 120/90/100.
  ui.create_text([](create_text_fields& f) {
      f.text = "T";
      f.layer = LAYER_BOTTOM;
      f.angle_deg = 90;
    })
      .keys({KEY_MBUTTON, KEY_MBUTTON, KEY_MBUTTON, KEY_MBUTTON})  // a full turn
      .key(515)                                                    // bottom -> -3
      .key(KEY_MBUTTON)                                            // -90: 0 degrees
      .click(600, 600);
  EXPECT_EQ(s.run([] { return text_new(); }), 1);
  EXPECT_TRUE(s.shown(MSG_TEXT_LAYER, message_channel::status));
  // Layer 0 mirrored at angle 0: layer 0, rotation -23040.
  EXPECT_EQ(texts(), (strings{"T L0 (600,600) -23040 120/90/100"}));
  finish_checks();
}

TEST_F(TextMode, CancellingTheDialogOrThePlacementStoresNothing) {
  text_mode_enter();
  const std::string before = dump_design();
  command_session s(ui);
  ui.cancel(engine_dialog::create_text);
  EXPECT_EQ(s.run([] { return text_new(); }), 0);
  // Here the dialog is confirmed and Esc comes during placing, when the new text has been
  // described but not yet stored.
  ui.create_text([](create_text_fields& f) { f.text = "X"; }).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return text_new(); }), 0);
  EXPECT_EQ(dump_design(), before);
  EXPECT_TRUE(txt_list == nullptr);
  finish_checks();
}

TEST_F(TextMode, PickingLooksOnTheSelectedLayerOnly) {
  // Both texts share one point, so only the selected layer can decide which is picked.
  add_text("TOP", 0, 0, LAYER_TOP);
  add_text("BOT", 0, 0, LAYER_BOTTOM);
  ui.paint();
  text_mode_enter();
  text_mode_state st = text_state_get();
  st.layer = 0;  // no text on layer 0
  text_state_set(st);
  const std::string before = dump_design();
  command_session s(ui);
  // Nothing on layer 0 (error 20); keypad '+' twice: the bottom layer.
  ui.click(0, 0).keys({KEY_PAD_PLUS, KEY_PAD_PLUS}).click(0, 0).click(600, 0).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return text_move(); }), 1);
  EXPECT_TRUE(s.shown(ERR_NO_TEXT_HERE, message_channel::box));
  EXPECT_NE(dump_design(), before);
  EXPECT_EQ(texts(), (strings{"BOT L2 (600,0) 0 120/90/100", "TOP L1 (0,0) 0 120/90/100"}));
  finish_checks();
}

TEST_F(TextMode, MoveFollowsThePointsUntilCancelled) {
  add_text("ABC", 0, 0, LAYER_TOP);
  b.pad(1200, 0, fake_cmp(), 0, TH);
  ui.paint();
  text_mode_enter();
  text_mode_state st = text_state_get();
  st.layer = LAYER_TOP;
  text_state_set(st);
  command_session s(ui);
  // The pick at (100, 0) hits the text away from its origin, yet each later click sets the origin
  // itself: the text ends at exactly (600, 300), with no offset of 100.
  ui.click(100, 0)
      .click(600, 0)
      .click(1200, 0)  // on the pad: refused, the text stays at (600, 0)
      .click(600, 300)
      .key(KEY_ESC);
  // The result is 1 although Esc ended the move, because a text had been picked; Esc at the pick
  // itself gives 0 below.
  EXPECT_EQ(s.run([] { return text_move(); }), 1);
  EXPECT_TRUE(s.shown(ERR_CLEARANCE_VIOLATION, message_channel::box));
  EXPECT_EQ(texts(), (strings{"ABC L1 (600,300) 0 120/90/100"}));
  // Esc at the pick: cancelled.
  ui.key(KEY_ESC);
  EXPECT_EQ(s.run([] { return text_move(); }), 0);
  finish_checks();
}

TEST_F(TextMode, ChangeKeepsTheMirroredFormAndARefusalLeavesTheText) {
  add_text("MIR", 0, 0, 0, 5760 - 23040);  // layer 0 mirrored, 90 degrees
  add_text("NEAR", 600, 0, LAYER_TOP);
  b.pad(600, 200, fake_cmp(), 0, TH);
  ui.paint();
  text_mode_enter();
  text_mode_state st = text_state_get();
  st.layer = TXT_LAYER_0_MIRRORED;
  text_state_set(st);
  command_session s(ui);
  // Only the height is altered; the other fields arrive filled from the picked text, so its
  // wording, angle and mirrored layer survive. The rotation stays 5760 - 23040 = -17280.
  ui.click(0, 0).create_text([](create_text_fields& f) { f.height = 200; });
  EXPECT_EQ(s.run([] { return text_change(); }), 1);
  EXPECT_EQ(texts(), (strings{"NEAR L1 (600,0) 0 120/90/100", "MIR L0 (0,0) -17280 200/90/100"}));

  // Grown into the pad above it: refused, the text as it was.
  st = text_state_get();
  st.layer = LAYER_TOP;
  text_state_set(st);
  const std::string before = dump_design();
  // The pad lies 200 above the text's origin: a height of 120 stays clear of it, 600 reaches
  // across it.
  ui.click(600, 0).create_text([](create_text_fields& f) { f.height = 600; });
  EXPECT_EQ(s.run([] { return text_change(); }), 1);
  EXPECT_TRUE(s.shown(ERR_CLEARANCE_VIOLATION, message_channel::box));
  EXPECT_EQ(dump_design(), before);
  // The state holds the picked text's own 120, neither the refused 600 nor the 200 given to the
  // other text.
  EXPECT_EQ(text_state_get().height, 120);
  finish_checks();
}

TEST_F(TextMode, FinishingWhileTheChangeDialogIsOpenLeavesTheText) {
  add_text("KEEP", 0, 0, LAYER_TOP);
  ui.paint();
  text_mode_enter();
  text_mode_state st = text_state_get();
  st.layer = LAYER_TOP;
  text_state_set(st);
  const std::string before = dump_design();
  command_session s(ui);
  // The front end finishes the command (a window closes) while the dialog
  // is open; the dialog is then confirmed all the same.
  ui.click(0, 0).create_text([](create_text_fields& f) {
    cmd_finish_call();
    f.height = 300;
  });
  EXPECT_EQ(s.run([] { return text_change(); }), 0);
  EXPECT_EQ(engine_mode, MODE_NONE);
  EXPECT_EQ(cmd_finish_get(), nullptr);
  EXPECT_EQ(dump_design(), before);
  finish_checks();
}

TEST_F(TextMode, DeleteAsksFirst) {
  add_text("GONE", 0, 0, LAYER_TOP);
  ui.paint();
  text_mode_enter();
  text_mode_state st = text_state_get();
  st.layer = LAYER_TOP;
  text_state_set(st);
  const std::string before = dump_design();
  command_session s(ui);
  ui.click(0, 0).no();
  // Answering no still counts as a completed run: the result is 1, and the unchanged dump shows
  // that the text was kept.
  EXPECT_EQ(s.run([] { return text_delete(); }), 1);
  EXPECT_TRUE(s.shown(MSG_DELETE_MARKED_ITEM, message_channel::question));
  EXPECT_EQ(dump_design(), before);
  ui.click(0, 0).yes();
  EXPECT_EQ(s.run([] { return text_delete(); }), 1);
  EXPECT_EQ(txt_list, nullptr);
  // The mode must let go of the deleted record too, or its current text would point at something
  // no longer in the list.
  EXPECT_EQ(text_current(), nullptr);
  finish_checks();
}

}  // namespace
}  // namespace zt
