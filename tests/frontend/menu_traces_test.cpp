// The Traces menu: which commands have handlers; the routing commands run
// in trace mode and end it (watched through the trace call table, since
// routing itself comes with its own module); a pending block ends before
// Traces/New from the menu but not before View/Zoom In or a bar's control;
// the deletions, polygon delete and Update All run on a small board through
// the scripted back end, each checked by the stores and the screen.
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/pour.h"
#include "engine/engine_life.h"
#include "engine/ui/modes.h"
#include "frontend/qt_view.h"
#include "frontend/zb_engine_cmds.h"
#include "frontend/zb_frame.h"
#include "host/evq.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"

namespace zt {
namespace {

using strings = std::vector<std::string>;

strings calls;
int enter_answer = 1;

int spy_exit() {
  calls.push_back("exit");
  engine_mode = MODE_NONE;
  return 0;
}
int spy_enter() {
  calls.push_back("enter");
  if (enter_answer == 1) {
    engine_mode = MODE_TRACE;
    cmd_finish_set(spy_exit);
  }
  return enter_answer;
}
int spy_new() { return calls.push_back("new"), 1; }
int spy_move() { return calls.push_back("move"), 1; }
int spy_delete() { return calls.push_back("delete"), 1; }
int spy_continue() { return calls.push_back("continue"), 1; }
int spy_arc() { return calls.push_back("arc"), 1; }
int spy_push() { return calls.push_back("push"), 1; }
int block_exit_spy() {
  calls.push_back("block ended");
  engine_mode = MODE_NONE;
  return 1;
}

// Two layers; nets N1 and N2 with a trace each, a via joining N1's trace to
// layer 2, a lone via of N2 and a copper polygon of N1 on layer 1 whose fill
// is a stand-in contour, crossed by a trace of N2 (a refill leaves two
// islands).
class MenuTraces : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    grid_size = 20;
    route_layer_1 = 1;
    ASSERT_EQ(net_new("N1", 0), 0u);
    ASSERT_EQ(net_new("N2", 0), 1u);
    b.on(1).net(0).seg(0, 0, 800, 0).via(800, 0, VIA).on(2).seg(800, 0, 800, 600);
    b.on(1).net(1).seg(0, 300, 800, 300).via(-600, 600, VIA);
    // N2 crosses the polygon's place: a refill leaves two islands.
    b.on(1).net(1).seg(-700, -1000, -700, -300);
    b.on(1).net(0).poly({{-1000, -900}, {-400, -900}, {-400, -400}, {-1000, -400}},
                        {{{-1000, -900}, {-400, -900}, {-400, -400}, {-1000, -400}}}, 3, 20, 10, 1);
    frame = std::make_unique<CMainFrame>();
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
    calls.clear();
    enter_answer = 1;
    before = dump_design();
  }
  void TearDown() override {
    cmd_finish_call();
    zb_engine_calls_reset();
    frame.reset();
    engine_exit(0);
  }
  static void spy_trace() {
    zb_trace_calls_set(
        {spy_enter, spy_exit, spy_new, spy_move, spy_delete, spy_continue, spy_arc, spy_push});
  }
  int menu(command_session& s, int id, zb_source source = zb_source::menu) {
    return s.run([&] { return frame->OnCommand(id, source) ? 1 : 0; });
  }
  // The straight pieces in the dump (horizontal and vertical).
  static int pieces() {
    const std::string d = dump_design();
    int n = 0;
    for (const char* kind : {" HOR ", " VER "})
      for (size_t at = d.find(kind); at != std::string::npos; at = d.find(kind, at + 1)) ++n;
    return n;
  }
  void finish_checks() {
    EXPECT_EQ(engine_mode, MODE_NONE);
    EXPECT_EQ(edit_depth(), 0);
    EXPECT_TRUE(no_borrowed_bit_left());
    EXPECT_EQ(screen_check(ui), "");
  }

  scripted_engine_backend ui;
  board_builder b;
  std::unique_ptr<CMainFrame> frame;
  std::string before;
};

TEST_F(MenuTraces, WhichCommandsHaveHandlers) {
  const CommandDispatcher& d = frame->Dispatcher();
  for (int id : {32773, 32774, 32775, 32820, 32836, 32807, 32834, 32835, 32837, 32838, 32839, 32840,
                 32981, 33003})
    EXPECT_TRUE(d.HasHandler(id)) << id;
}

TEST_F(MenuTraces, RoutingCommandsRunInTraceModeAndEndIt) {
  spy_trace();
  const struct {
    int id;
    const char* command;
  } rows[] = {
      {32773, "new"}, {32774, "move"}, {32775, "delete"}, {32820, "continue"}, {32836, "arc"}};
  command_session s(ui);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    for (int answer : {1, 0}) {
      calls.clear();
      enter_answer = answer;
      EXPECT_EQ(menu(s, r.id), 1);
      // Another mode on: the enter function refuses and nothing else runs.
      EXPECT_EQ(calls, answer ? (strings{"enter", r.command, "exit"}) : (strings{"enter"}));
      EXPECT_EQ(cmd_finish_get(), nullptr);
    }
  }
  calls.clear();
  EXPECT_EQ(menu(s, 32807), 1);
  EXPECT_EQ(calls, strings{"push"});
}

// With a block pending, a kept command leaves it, a bar's control never ends
// it, and Traces/New from the menu or its toolbar's relay ends it first.
TEST_F(MenuTraces, APendingBlockEndsOnlyBeforeCommandsOutsideTheKeepList) {
  spy_trace();
  command_session s(ui);
  const struct {
    int id;
    zb_source source;
    strings expected;
  } rows[] = {
      {32773, zb_source::control, {"enter", "new", "exit"}},
      {32773, zb_source::menu, {"block ended", "enter", "new", "exit"}},
      {32773, zb_source::accelerator, {"block ended", "enter", "new", "exit"}},
      {32807, zb_source::menu, {"block ended", "push"}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.expected.size());
    calls.clear();
    engine_mode = MODE_BLOCK;
    cmd_finish_set(block_exit_spy);
    // The control's command runs in trace mode only when block mode is off:
    // the spy enters whatever the mode is.
    EXPECT_EQ(menu(s, r.id, r.source), 1);
    EXPECT_EQ(calls, r.expected);
    cmd_finish_call();
    engine_mode = MODE_NONE;
  }
  // The New trace button relays to Traces/New as a menu command, later.
  calls.clear();
  engine_mode = MODE_BLOCK;
  cmd_finish_set(block_exit_spy);
  frame->EnableMenuBar(1);
  EXPECT_TRUE(frame->OnCommand(32955, zb_source::toolbar));
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(QTest::qWaitFor([] { return calls.size() == 4; }, 2000));
  EXPECT_EQ(calls, (strings{"block ended", "enter", "new", "exit"}));
  // View/Redraw screen is kept.
  calls.clear();
  engine_mode = MODE_BLOCK;
  cmd_finish_set(block_exit_spy);
  EXPECT_EQ(menu(s, 32851), 1);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(engine_mode, MODE_BLOCK);
  cmd_finish_call();
}

TEST_F(MenuTraces, UnusedViasGoOnlyAfterYes) {
  command_session s(ui);
  ui.no();
  EXPECT_EQ(menu(s, 32840), 1);
  EXPECT_EQ(ui.questions(), strings{"Remove unused vias ?"});
  EXPECT_EQ(dump_design(), before);
  ui.yes();
  EXPECT_EQ(menu(s, 32840), 1);
  EXPECT_EQ(pad_exists_at(-600, 600), 0);
  EXPECT_EQ(pad_exists_at(800, 0), 1);
  EXPECT_EQ(ui.wait_cursor_depth(), 0);
  finish_checks();
}

TEST_F(MenuTraces, DeletionsRunTheEngineCommands) {
  command_session s(ui);
  // Single via: picked, confirmed, then Esc.
  ui.click(-600, 600).yes().key(KEY_ESC);
  EXPECT_EQ(menu(s, 32981), 1);
  EXPECT_EQ(pad_exists_at(-600, 600), 0);
  finish_checks();
  // Single net: N2, then the next name cancelled.
  ui.answer("N2").yes().key(KEY_ESC);
  EXPECT_EQ(menu(s, 32838), 1);
  EXPECT_EQ(pieces(), 2);
  finish_checks();
  // All traces, whole design; No first changes nothing.
  // The view is redrawn whole only when traces went.
  const std::string kept = dump_design();
  const int redraws = frame->GetMainView()->RedrawCount();
  ui.area(0).no();
  EXPECT_EQ(menu(s, 32839), 1);
  EXPECT_EQ(dump_design(), kept);
  EXPECT_EQ(frame->GetMainView()->RedrawCount(), redraws);
  ui.area(0).yes();
  EXPECT_EQ(menu(s, 32839), 1);
  EXPECT_EQ(pieces(), 0);
  EXPECT_EQ(frame->GetMainView()->RedrawCount(), redraws + 1);
  finish_checks();
}

TEST_F(MenuTraces, PolygonUpdateAllRefillsAndDeleteRemovesIt) {
  command_session s(ui);
  const int64_t refills = poly_refill_count();
  EXPECT_EQ(menu(s, 32835), 1);
  EXPECT_EQ(poly_refill_count(), refills + 1);
  EXPECT_NE(before.find(" fill=1 "), std::string::npos);
  EXPECT_NE(dump_design().find(" fill=2 "), std::string::npos);
  EXPECT_TRUE(design_modified);
  // The refill asks the view for a whole redraw (the window's, here drawn
  // by the test).
  EXPECT_EQ(ui.hook_count("view_refresh"), 1);
  ui.paint();
  finish_checks();
  // Delete: picked inside on the current layer, confirmed, then Esc.
  ui.click(-700, -600).yes().key(KEY_ESC);
  EXPECT_EQ(menu(s, 32834), 1);
  EXPECT_EQ(dump_design().find("POLY"), std::string::npos);
  finish_checks();
}

}  // namespace
}  // namespace zt
