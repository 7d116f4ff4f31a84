// The scripted session driving the engine's interactive input: a point
// input with its prompt (setting the origin), a pick, typed coordinates,
// texts, a Yes/No question, and the paths where script and engine disagree
// (the script runs out, a question comes unasked for, a command keeps
// waiting past the pump budget), none of which may hang.
#include "support/engine/session.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/sizes.h"
#include "engine/db/trc.h"
#include "engine/engine_life.h"
#include "engine/ui/picks.h"
#include "engine/ui/point_input.h"
#include "host/evq.h"
#include "host/prompts.h"
#include "host/pump.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/scripted_engine_backend.h"

namespace zt {
namespace {

class Session : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
  }
  void TearDown() override { engine_exit(0); }
  scripted_engine_backend ui;
};

TEST_F(Session, PointInputWithItsPromptSetsTheOrigin) {
  command_session s(ui);
  ui.move(300, 420).move(610, 1190).click(600, 1200);
  EXPECT_EQ(s.run([] { return origin_set(); }), 1);
  EXPECT_FALSE(s.exhausted());
  EXPECT_EQ(s.steps_used(), 3u);
  EXPECT_EQ(board_ref.x, 600);
  EXPECT_EQ(board_ref.y, 1200);
  EXPECT_TRUE(s.shown(MSG_PICK_NEW_ORIGIN, message_channel::status));
  EXPECT_FALSE(s.shown(MSG_PICK_NEW_ORIGIN, message_channel::box));
  const std::vector<int> status = s.numbers(message_channel::status);
  EXPECT_NE(std::find(status.begin(), status.end(), MSG_PICK_NEW_ORIGIN.number), status.end());
  EXPECT_EQ(ui.hook_count("doc_set_modified"), 1);

  // Esc cancels and leaves the origin; typed coordinates count from it.
  ui.key(KEY_ESC);
  EXPECT_EQ(s.run([] { return origin_set(); }), 0);
  EXPECT_EQ(board_ref.x, 600);
  ui.key(KEY_PAD_STAR).coord(-100, 50);
  EXPECT_EQ(s.run([] { return origin_set(); }), 1);
  EXPECT_EQ(board_ref.x, 500);
  EXPECT_EQ(board_ref.y, 1250);
  EXPECT_TRUE(ui.finished());
}

TEST_F(Session, PickReportsWhatLiesUnderThePoint) {
  trc_size_tab[2 * 3] = 20;
  sizes_recompute();
  ASSERT_NE(trc_insert_seg(0, 0, 1200, 0, 1, 7, 3, 0), nullptr);
  route_layer_1 = 1;
  command_session s(ui);
  uint32_t net = 0;
  ui.move(100, 100).click(600, 5);
  EXPECT_EQ(s.run([&] { return net_pick(MSG_PICK_NET, &net); }), 0);
  EXPECT_EQ(net, 7u);
  EXPECT_TRUE(s.shown(MSG_PICK_NET));
  EXPECT_FALSE(s.shown(ERR_NO_TRACE_PAD_OR_VIA));

  ui.click(600, 300);
  EXPECT_EQ(s.run([&] { return net_pick(MSG_PICK_NET, &net); }), -1);
  EXPECT_EQ(net, NO_NET);
  EXPECT_TRUE(s.shown(ERR_NO_TRACE_PAD_OR_VIA, message_channel::status));
  EXPECT_EQ(s.count(ERR_NO_TRACE_PAD_OR_VIA), 1);
  // The numbered texts in the order shown: the prompt, then the error.
  std::vector<int> numbers;
  std::vector<char> files;
  for (const shown_message& m : s.messages())
    if (m.number) {
      numbers.push_back(m.number);
      files.push_back(m.file);
    }
  ASSERT_GE(numbers.size(), 2u);
  EXPECT_EQ(numbers.front(), MSG_PICK_NET.number);
  EXPECT_EQ(files.front(), 'm');
  EXPECT_EQ(numbers.back(), ERR_NO_TRACE_PAD_OR_VIA.number);
  EXPECT_EQ(files.back(), 'e');

  // The right button cancels the pick.
  ui.click(600, 5, KEY_RBUTTON);
  EXPECT_EQ(s.run([&] { return net_pick(MSG_PICK_NET, &net); }), 1);
}

TEST_F(Session, TextsAndQuestions) {
  command_session s(ui);
  char text[21] = "";
  ui.answer("U12");
  EXPECT_EQ(s.run([&] { return get_text(MSG_ROUTE_START_POINT, prompt_text{text}, 20, 0); }), 2);
  EXPECT_STREQ(text, "U12");
  EXPECT_EQ(s.numbers(message_channel::prompt), std::vector<int>{MSG_ROUTE_START_POINT.number});

  // Adding layers asks first: No keeps two, Yes makes four.
  ui.no();
  EXPECT_EQ(s.run([] { return layer_set_inner_pairs(1); }), 0);
  EXPECT_EQ(num_layers, 2);
  EXPECT_TRUE(s.shown(MSG_ADD_NEW_LAYERS, message_channel::question));
  ui.yes();
  EXPECT_EQ(s.run([] { return layer_set_inner_pairs(1); }), 1);
  EXPECT_EQ(num_layers, 4);
  EXPECT_EQ(s.count(MSG_ADD_NEW_LAYERS), 1);
  EXPECT_FALSE(s.shown(MSG_REMOVE_LAYERS));
}

// The paths where the script and the engine disagree, with the back end
// recording instead of failing, so that the test reads what it found.
class SessionProblems : public ::testing::Test {
 protected:
  static scripted_engine_backend::options recording() {
    scripted_engine_backend::options o;
    o.record_only = true;
    o.exhausted_limit = 50;
    return o;
  }
  void SetUp() override {
    engine_start();
    design_new();
  }
  void TearDown() override { engine_exit(0); }
  scripted_engine_backend ui{recording()};
};

TEST_F(SessionProblems, ScriptRunningOutCancelsThePointInput) {
  command_session s(ui);
  const int32_t origin_x = board_ref.x;
  ui.move(100, 100);
  EXPECT_EQ(s.run([] { return origin_set(); }), 0);  // the wait got Esc
  EXPECT_FALSE(s.exhausted());
  EXPECT_EQ(board_ref.x, origin_x);
  ASSERT_EQ(ui.problems().size(), 1u);
  EXPECT_NE(ui.problems()[0].find("script ran out"), std::string::npos) << ui.problems()[0];
}

TEST_F(SessionProblems, CommandIgnoringTheCancelEndsWithThePosition) {
  command_session s(ui);
  ui.key('a').click(10, 20);
  // A loop that only an Enter ends: it never sees one.
  auto until_enter = [] {
    int keys = 0;
    while (key_get() != KEY_ENTER) ++keys;
    return keys;
  };
  EXPECT_EQ(s.run(until_enter, -7), -7);
  EXPECT_TRUE(s.exhausted());
  EXPECT_EQ(s.steps_used(), 2u);
  EXPECT_NE(s.exhausted_reason().find("script position: 2 of 2 step(s) used; last: key 97, "
                                      "click 513 at (10, 20); nothing left"),
            std::string::npos)
      << s.exhausted_reason();
  ASSERT_EQ(ui.problems().size(), 1u);  // the run-out, then the throw
}

TEST_F(SessionProblems, PumpBudgetEndsAWaitThatGoesOn) {
  command_session::options o;
  o.pump_budget = 5;
  command_session s(ui, o);
  for (int i = 0; i < 7; ++i) ui.key('a' + i);
  auto until_enter = [] {
    while (key_get() != KEY_ENTER) {
    }
  };
  EXPECT_EQ(s.run(until_enter), -1);
  EXPECT_TRUE(s.exhausted());
  EXPECT_EQ(s.pumps(), 6);
  EXPECT_NE(s.exhausted_reason().find("budget of 5 pump(s)"), std::string::npos);
  EXPECT_NE(s.exhausted_reason().find("5 of 7 step(s) used"), std::string::npos)
      << s.exhausted_reason();
  EXPECT_EQ(ui.problems().size(), 1u);
  // The budget belongs to the run: the rest of the script reads on.
  ui.key(KEY_ENTER);
  EXPECT_EQ(s.run(until_enter), 0);
  EXPECT_FALSE(s.exhausted());
  EXPECT_TRUE(ui.finished());
}

TEST_F(SessionProblems, UnexpectedQuestionIsAnsweredNoAndTheStepKept) {
  command_session s(ui);
  ui.key(KEY_ESC);
  EXPECT_EQ(s.run([] { return layer_set_inner_pairs(2); }), 0);
  EXPECT_EQ(num_layers, 2);
  ASSERT_EQ(ui.problems().size(), 1u);
  EXPECT_NE(ui.problems()[0].find("was shown, but the next step is key 27"), std::string::npos)
      << ui.problems()[0];
  EXPECT_TRUE(s.shown(MSG_ADD_NEW_LAYERS, message_channel::question));
  EXPECT_EQ(ui.steps_left(), 1u);
  EXPECT_EQ(key_get(), KEY_ESC);
}

// Without record_only each of these is one test failure that names the
// script position.
void question_without_answer() {
  scripted_engine_backend ui;
  engine_start();
  design_new();
  ui.key(KEY_ESC).key(KEY_ENTER);
  command_session s(ui);
  s.run([] { return layer_set_inner_pairs(1); });
  key_get();  // the steps the question left
  key_get();
  engine_exit(0);
}

void ignored_cancel() {
  scripted_engine_backend::options o;
  o.exhausted_limit = 10;
  scripted_engine_backend ui(o);
  ui.click(5, 5);
  command_session s(ui);
  s.run([] {
    while (key_get() != KEY_ENTER) {
    }
  });
}

TEST(SessionFailures, NameTheScriptPosition) {
  EXPECT_NONFATAL_FAILURE(question_without_answer(),
                          "script position: 0 of 2 step(s) used; next: key 27, key 13");
  EXPECT_NONFATAL_FAILURE(ignored_cancel(),
                          "script position: 1 of 1 step(s) used; last: click 513 at (5, 5)");
}

}  // namespace
}  // namespace zt
