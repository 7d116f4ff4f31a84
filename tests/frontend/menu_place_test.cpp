// The Block, Components and Texts menus: which commands have handlers; the
// block commands' order of calls (a pending block ended first, block mode
// entered, the operation only when entered) and their warnings without a
// pending block, watched through the block call table; component move,
// drag, delete and glue and the board text commands run on a small board
// through the scripted back end, ending with the mode left and the screen
// consistent; a mode's command while another mode is on does nothing; the
// Ratsnest setting is the engine's option.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/text.h"
#include "engine/edit/component_edit.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/ui/component_mode.h"
#include "engine/ui/modes.h"
#include "engine/ui/text_mode.h"
#include "frontend/zb_engine_cmds.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_settings.h"
#include "host/evq.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"

namespace zt {
namespace {

using strings = std::vector<std::string>;

// ---- Block calls watched ----

strings calls;
int enter_answer = 1;
int defined_answer = 1;
int move_cmps_runs = 0;

int spy_exit() {
  calls.push_back("exit");
  engine_mode = MODE_NONE;
  return 1;
}
int spy_enter() {
  calls.push_back("enter");
  if (enter_answer == 1) {
    engine_mode = MODE_BLOCK;
    cmd_finish_set(spy_exit);
  }
  return enter_answer;
}
int spy_move() { return calls.push_back("move"), 1; }
int spy_copy() { return calls.push_back("copy"), 1; }
int spy_erase() { return calls.push_back("delete"), 1; }
int spy_resume() { return calls.push_back("continue"), 1; }
int spy_undo() { return calls.push_back("undo"), 1; }
int spy_move_cmps() {
  calls.push_back("move components");
  return ++move_cmps_runs < 3 ? 1 : 0;
}
int spy_defined() { return defined_answer; }

// Two layers; R1 and U1 joined by nets A and B with a trace from R1's first
// pin, a glued G1, and the frame whose handlers are under test. The view
// shows -1200..2000 by -1200..1200.
class MenuPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    grid_size = 20;
    ASSERT_EQ(net_new("A", 0), 0u);
    ASSERT_EQ(net_new("B", 0), 1u);
    b.shape({"R2",
             {{"1", TH, -100, 0}, {"2", TH, 100, 0}},
             {{-160, -60}, {160, -60}, {160, 60}, {-160, 60}, {-160, -60}},
             {},
             {}});
    b.component("R1", "R2", 0, 0, 0, "10k").component("U1", "R2", 600, 0);
    b.component("G1", "R2", 0, 600);
    b.pin_net("R1", 0, 0).pin_net("U1", 0, 0).pin_net("R1", 1, 1).pin_net("U1", 1, 1);
    b.on(1).net(0).seg(-100, 0, -100, -400);
    cmp_by_name("G1")->flags |= CMP_GLUED;
    frame = std::make_unique<CMainFrame>();
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
    calls.clear();
    enter_answer = defined_answer = 1;
    move_cmps_runs = 0;
    before = dump_design();
  }
  void TearDown() override {
    cmd_finish_call();
    zb_engine_calls_reset();
    component_mode_reset();
    text_mode_reset();
    frame.reset();
    engine_exit(0);
  }
  static void spy_block() {
    zb_block_calls c = zb_block_calls_get();
    c.mode_enter = spy_enter;
    c.mode_exit = spy_exit;
    c.move = spy_move;
    c.copy = spy_copy;
    c.erase = spy_erase;
    c.resume = spy_resume;
    c.undo = spy_undo;
    c.move_cmps = spy_move_cmps;
    c.defined = spy_defined;
    zb_block_calls_set(c);
  }
  // A command as the menu sends it.
  int menu(command_session& s, int id) {
    return s.run([&] { return frame->OnCommand(id, zb_source::menu) ? 1 : 0; });
  }
  void mode_left() {
    EXPECT_EQ(engine_mode, MODE_NONE);
    EXPECT_EQ(cmd_finish_get(), nullptr);
    EXPECT_EQ(edit_depth(), 0);
    EXPECT_TRUE(no_borrowed_bit_left());
    EXPECT_EQ(screen_check(ui), "");
  }

  scripted_engine_backend ui;
  board_builder b;
  std::unique_ptr<CMainFrame> frame;
  std::string before;
};

// The commands of these menus that run engine commands have handlers
// (Block/Import and Export: menu_blockio_test.cpp).
TEST_F(MenuPlace, WhichCommandsHaveHandlers) {
  const CommandDispatcher& d = frame->Dispatcher();
  for (int id : {32855, 32856, 32857, 32858, 32860, 32859, 32822, 32823, 32825, 32826, 32991, 32827,
                 32829, 32830, 32831, 32832})
    EXPECT_TRUE(d.HasHandler(id)) << id;
}

TEST_F(MenuPlace, BlockCommandsStartFromAFreshBlockAndRunOnlyInBlockMode) {
  spy_block();
  struct row {
    int id;
    bool pending;
    int enter;
    strings expected;
  } rows[] = {
      {32855, false, 1, {"enter", "move"}},
      {32856, false, 1, {"enter", "delete"}},
      {32857, false, 1, {"enter", "copy"}},
      // A pending block is ended first (the block commands are on the keep
      // list: the handler ends it, not the dispatcher).
      {32855, true, 1, {"exit", "enter", "move"}},
      {32857, true, 1, {"exit", "enter", "copy"}},
      // Block mode refused: no operation.
      {32856, false, 0, {"enter"}},
  };
  command_session s(ui);
  for (const row& r : rows) {
    SCOPED_TRACE(r.id);
    calls.clear();
    if (r.pending) {
      enter_answer = 1;
      spy_enter();
      calls.clear();
    }
    enter_answer = r.enter;
    EXPECT_EQ(menu(s, r.id), 1);
    EXPECT_EQ(calls, r.expected);
    cmd_finish_call();
  }
  // Components Block move runs again while it answers nonzero.
  calls.clear();
  EXPECT_EQ(menu(s, 32827), 1);
  EXPECT_EQ(calls, (strings{"move components", "move components", "move components"}));
}

TEST_F(MenuPlace, ContinueAndUndoNeedAPendingBlock) {
  spy_block();
  command_session s(ui);
  // Without one: the warning, nothing called, nothing changed.
  for (auto [id, text] :
       {std::pair{32858, "Unable to continue block"}, std::pair{32860, "Unable to undo block"}}) {
    ui.clear_log();
    EXPECT_EQ(menu(s, id), 1);
    EXPECT_EQ(ui.warnings(), strings{text});
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(frame->Dispatcher().IsEnabled(id));
  }
  EXPECT_EQ(dump_design(), before);
  // With one: Continue repeats in block mode, which stays; Undo undoes and
  // ends the block.
  spy_enter();
  EXPECT_TRUE(frame->Dispatcher().IsEnabled(32858));
  EXPECT_TRUE(frame->Dispatcher().IsEnabled(32860));
  defined_answer = 0;
  EXPECT_FALSE(frame->Dispatcher().IsEnabled(32858));
  calls.clear();
  ui.clear_log();
  EXPECT_EQ(menu(s, 32858), 1);
  EXPECT_EQ(engine_mode, MODE_BLOCK);
  EXPECT_EQ(menu(s, 32860), 1);
  EXPECT_EQ(calls, (strings{"enter", "continue", "undo", "exit"}));
  EXPECT_TRUE(ui.warnings().empty());
  EXPECT_EQ(cmd_finish_get(), nullptr);
}

TEST_F(MenuPlace, IncludeOpensTheOptionsSheetAtTheBlockPage) {
  command_session s(ui);
  ui.cancel(engine_dialog::options_sheet);
  EXPECT_EQ(menu(s, 32859), 1);
  ASSERT_EQ(ui.dialogs().size(), 1u);
  EXPECT_NE(ui.dialogs()[0].find(" 3"), std::string::npos) << ui.dialogs()[0];
}

TEST_F(MenuPlace, MoveAndDragRunInComponentModeAndLeaveIt) {
  command_session s(ui);
  // Move: R1 picked by name and put down at a free place; its trace stays.
  ui.answer("R1").click(-600, 300).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(menu(s, 32822), 1);
  EXPECT_EQ(cmp_by_name("R1")->x, -600);
  EXPECT_EQ(cmp_by_name("R1")->y, 300);
  mode_left();
  const std::string moved = dump_design();
  // Drag back: the trace at R1's first pin follows the component.
  ui.answer("R1").click(0, 0).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(menu(s, 32825), 1);
  EXPECT_EQ(cmp_by_name("R1")->x, 0);
  EXPECT_NE(dump_design(), moved);
  mode_left();
}

TEST_F(MenuPlace, DeleteRepeatsUntilNoAndGlueFlipsTheBit) {
  command_session s(ui);
  ui.answer("U1").yes().answer("R1").no();
  EXPECT_EQ(menu(s, 32823), 1);
  EXPECT_EQ(cmp_by_name("U1"), nullptr);
  EXPECT_NE(cmp_by_name("R1"), nullptr);
  mode_left();
  ui.answer("R1").key(KEY_ESC);
  EXPECT_EQ(menu(s, 32826), 1);
  EXPECT_NE(cmp_by_name("R1")->flags & CMP_GLUED, 0);
  EXPECT_EQ(engine_mode, MODE_NONE);
}

TEST_F(MenuPlace, TextPositionDragsTheNearestComponentText) {
  cmp_rec* r1 = cmp_by_name("R1");
  r1->name_text = cmp_text{0, 100, 0, 80, 60, 100};
  ui.paint();
  command_session s(ui);
  ui.click(0, 200).click(-300, -600).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(menu(s, 32991), 1);
  EXPECT_EQ(r1->name_text.x, -300);
  EXPECT_EQ(r1->name_text.y, -600);
  EXPECT_EQ(engine_mode, MODE_NONE);
  EXPECT_EQ(edit_depth(), 0);
  EXPECT_EQ(screen_check(ui), "");
}

// A command of one mode while another mode is on changes nothing and asks
// for nothing.
TEST_F(MenuPlace, AModesCommandWhileAnotherModeIsOnDoesNothing) {
  command_session s(ui);
  for (int mode : {MODE_TRACE, MODE_BLOCK, MODE_TEXT}) {
    for (int id : {32822, 32823, 32825}) {
      SCOPED_TRACE(id);
      engine_mode = mode;
      EXPECT_EQ(menu(s, id), 1);
      EXPECT_EQ(s.steps_used(), 0u);
      EXPECT_TRUE(ui.prompts().empty());
      EXPECT_EQ(engine_mode, mode);
    }
  }
  engine_mode = MODE_COMP;
  for (int id : {32829, 32830, 32831, 32832}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(menu(s, id), 1);
    EXPECT_EQ(s.steps_used(), 0u);
  }
  engine_mode = MODE_NONE;
  EXPECT_EQ(dump_design(), before);
}

TEST_F(MenuPlace, TextCommandsRepeatUntilCancelledThenLeaveTextMode) {
  command_session s(ui);
  ui.create_text([](create_text_fields& f) { f.text = "ONE"; })
      .click(-600, -600)
      .create_text([](create_text_fields& f) { f.text = "TWO"; })
      .click(1200, -600)
      .cancel(engine_dialog::create_text);
  EXPECT_EQ(menu(s, 32829), 1);
  strings texts;
  for (const txt_rec* t = txt_list; t; t = t->next) texts.push_back(t->text);
  EXPECT_EQ(texts.size(), 2u);
  mode_left();
  // Delete both, one after another, then Esc.
  ui.click(-600, -600).yes().click(1200, -600).yes().key(KEY_ESC);
  EXPECT_EQ(menu(s, 32831), 1);
  EXPECT_EQ(txt_list, nullptr);
  mode_left();
}

// The Ratsnest option is the engine's: loaded into it and saved from it.
TEST_F(MenuPlace, TheRatsnestSettingIsTheEnginesOption) {
  zb_memory_settings store;
  for (int on : {1, 0}) {
    store.SetNumber("Settings\\Display items", "Rats nest", on);
    LoadSettings(store, nullptr);
    EXPECT_EQ(move_rats_get(), on);
    EXPECT_EQ(move_rats_on, on);
  }
  move_rats_set(1);
  SaveSettings(store, nullptr);
  EXPECT_EQ(store.Text("Settings\\Display items", "Rats nest"), std::optional<std::string>("1"));
}

}  // namespace
}  // namespace zt
