// The host back end: the default windowless instance, starting programs, and
// the scripted back end that drives engine commands in tests.
#include "host/backend.h"

#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "host/crsh.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/keypre.h"
#include "host/pump.h"
#include "host/raster.h"
#include "host/shell_hooks.h"
#include "libs/pforce/clock.h"
#include "support/fifo_guard.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

// ---- A tiny interactive command ------------------------------------------------
// Reads keys until Esc (or a cancelled wait); counts the other keys and
// remembers where the last left click was.
struct tally {
  int keys = 0;
  int clicks = 0;
  // Taken at the click itself, and 0, 0 until there is one; later moves do not change them.
  int x = 0, y = 0;
};

// A cancelled wait may arrive as Esc or as a negative code, and both end the loop; a caller tells
// a cancel from a typed Esc by input_cancelled().
tally count_until_esc() {
  tally t;
  for (;;) {
    int k = key_get();
    if (k == KEY_ESC || k < 0) return t;
    if (k == KEY_LBUTTON) {
      ++t.clicks;
      cursor_pos_get(&t.x, &t.y);
    } else if (k != 0) {
      ++t.keys;
    }
  }
}

int to_esc(int) { return KEY_ESC; }
int pass(int code) { return code; }

TEST(ScriptedCommand, RunsUntilEsc) {
  zt::scripted_backend ui;
  // Enter counts as a key like 'a', giving 2; the click carries its own position, so 100, -200
  // replaces the moved-to 40, 50.
  ui.key('a').key(KEY_ENTER).move(40, 50).click(100, -200).key(KEY_ESC);
  tally t = count_until_esc();
  EXPECT_EQ(t.keys, 2);
  EXPECT_EQ(t.clicks, 1);
  EXPECT_EQ(t.x, 100);
  EXPECT_EQ(t.y, -200);
  EXPECT_TRUE(ui.finished());
  EXPECT_EQ(input_cancelled(), 0);
}

TEST(ScriptedCommand, KeyBindingsApplyToScriptedInput) {
  // The default key table of a mode: the right button ends the command and
  // the left button is handed through (unbound buttons are swallowed).
  keypre_install(0);
  keypre_bind(KEY_RBUTTON, to_esc);
  keypre_bind(KEY_LBUTTON, pass);
  zt::scripted_backend ui;
  // The middle button is dropped, the left click is counted, and the right button becomes Esc,
  // which ends the command with 'z' still unread.
  ui.press(KEY_MBUTTON).click(5, 6).click(0, 0, KEY_RBUTTON).key('z');
  tally t = count_until_esc();
  EXPECT_EQ(t.clicks, 1);
  EXPECT_EQ(t.keys, 0);  // the middle button was swallowed
  EXPECT_EQ(ui.steps_left(), 1u);
  EXPECT_EQ(key_get(), 'z');
  // The bindings are not owned by `ui`, so they are taken off by hand; left in place, they would
  // also filter the input of later tests.
  keypre_remove();
}

tally ran_out_result;

TEST(ScriptedCommand, ScriptRunningOutFailsTheTestAndCancelsTheWait) {
  // The macro wants exactly one failure holding this text, so the back end lives and dies inside
  // the block, where a failure from its destructor would be counted too.
  EXPECT_NONFATAL_FAILURE(
      {
        zt::scripted_backend ui;
        ui.key('a');
        ran_out_result = count_until_esc();
      },
      "script ran out: the engine waits for a key or click after 1 step(s)");
  EXPECT_EQ(ran_out_result.keys, 1);
  EXPECT_EQ(input_cancelled(), 1);  // the wait ended as a cancel
}

TEST(ScriptedCommand, RecordOnlyModeCollectsTheProblem) {
  zt::scripted_backend::options opt;
  opt.record_only = true;
  zt::scripted_backend ui(opt);
  ui.key('a').key('b');
  tally t = count_until_esc();
  EXPECT_EQ(t.keys, 2);
  ASSERT_EQ(ui.problems().size(), 1u);
  EXPECT_NE(ui.problems()[0].find("script ran out"), std::string::npos);
  // A second wait that runs out is reported again.
  ui.key('c');
  count_until_esc();
  EXPECT_EQ(ui.problems().size(), 2u);
}

TEST(ScriptedCommand, CommandIgnoringEscEndsTheTest) {
  zt::scripted_backend::options opt;
  opt.record_only = true;
  // The loop below does not stop for the Esc of a cancelled wait, so an empty script would keep it
  // spinning; at this limit the back end throws to break out.
  opt.exhausted_limit = 20;
  zt::scripted_backend ui(opt);
  auto wait_for_enter = [] {
    while (key_get() != KEY_ENTER) {
    }
  };
  EXPECT_THROW(wait_for_enter(), zt::script_exhausted);
  EXPECT_EQ(ui.problems().size(), 1u);
}

TEST(ScriptedCommand, WindowCommandCancelsTheWait) {
  zt::scripted_backend ui;
  ui.key('x').command("File Open");
  tally t = count_until_esc();
  EXPECT_EQ(t.keys, 1);
  EXPECT_EQ(input_cancelled(), 1);
  EXPECT_EQ(ui.texts(zt::shown_kind::command), std::vector<std::string>{"File Open"});
}

// No wait takes place, so the leftover steps are reported when `ui` leaves the block. Both the
// Esc, whose code is 27, and the yes count.
TEST(ScriptedCommand, UnusedStepsFailTheTest) {
  EXPECT_NONFATAL_FAILURE(
      {
        zt::scripted_backend ui;
        ui.key(KEY_ESC).yes();
      },
      "2 script step(s) were not used; the first is key 27");
}

TEST(ScriptedCommand, RestAdvancesTheFakeClockTickByTick) {
  zt::scripted_backend ui;
  EXPECT_EQ(clock_hundredths(), 0);
  EXPECT_EQ(clock_wall_seconds(), zt::scripted_backend::kWallStart);
  // Holds a clock reading in hundredths of a second, not a number of pumps: after 200 ms it is 20.
  int pumps_seen = 0;
  ui.rest(200).run([&] { pumps_seen = static_cast<int>(clock_hundredths()); }).key(KEY_ESC);
  EXPECT_EQ(key_get(), KEY_ESC);
  EXPECT_EQ(pumps_seen, 20);  // 55 + 55 + 55 + 35 ms
  EXPECT_EQ(ui.elapsed_ms(), 200);
}

struct crsh_call {
  // In the test below mode 1 erases, 0 draws the normal form and 2 draws the fuller one shown at
  // rest.
  int x, y, mode;
  bool operator==(const crsh_call&) const = default;
};
std::vector<crsh_call> crsh_calls;
int record_crsh(int32_t x, int32_t y, int mode) {
  crsh_calls.push_back({x, y, mode});
  return 1;  // has a fuller rest drawing
}

TEST(ScriptedCommand, CursorGraphicsFollowMovesAndShowTheRestDrawing) {
  zt::scripted_backend ui;
  crsh_install(record_crsh, 0, 0);
  // Cleared after the install, so that index 0 is the first call the script causes and not one
  // made while installing.
  crsh_calls.clear();
  ui.move(10, 20).rest(900).key(KEY_ESC);
  EXPECT_EQ(key_get(), KEY_ESC);
  int x = 0, y = 0;
  cursor_pos_get(&x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);
  // Erased at the old place, drawn at the new one, then the rest drawing
  // replaces the normal one once the pointer rested.
  ASSERT_GE(crsh_calls.size(), 4u);
  EXPECT_EQ(crsh_calls[0], (crsh_call{0, 0, 1}));
  EXPECT_EQ(crsh_calls[1], (crsh_call{10, 20, 0}));
  EXPECT_EQ(crsh_calls[2], (crsh_call{10, 20, 1}));
  EXPECT_EQ(crsh_calls[3], (crsh_call{10, 20, 2}));
  EXPECT_EQ(crsh_shown_kind(), 2);
  crsh_remove_all();
}

// abort(2) lets two polls return 0, the third returns 1, and the fourth is 0 again because the
// step is used up.
TEST(ScriptedCommand, AbortFiresAfterTheGivenPolls) {
  zt::scripted_backend ui;
  ui.abort(2).key(KEY_ESC);
  std::vector<int> polls;
  for (int i = 0; i < 4; ++i) polls.push_back(abort_poll());
  EXPECT_EQ(polls, (std::vector<int>{0, 0, 1, 0}));
  EXPECT_EQ(key_get(), KEY_ESC);  // the key after it is left for the next wait
}

TEST(ScriptedCommand, AbortReachedByAWaitIsAProblem) {
  zt::scripted_backend::options opt;
  opt.record_only = true;
  zt::scripted_backend ui(opt);
  // No poll comes to take the abort, so key_get() meets it first; that is noted as a problem and
  // the wait returns Esc.
  ui.abort().key(KEY_ESC);
  EXPECT_EQ(key_get(), KEY_ESC);
  ASSERT_EQ(ui.problems().size(), 1u);
  EXPECT_NE(ui.problems()[0].find("Ctrl+Break"), std::string::npos);
}

// ---- Prompts through the edit bar ------------------------------------------------
// A small prompt as the engine's edit-bar prompt runs it.
int mini_prompt(const char* label, std::string& value) {
  host_ui_if& ui = host_ui();
  ui.edit_bar_show(true);
  ui.edit_bar_enable(true);
  ui.edit_bar_label_set(label);
  ui.edit_bar_limit_set(8);
  ui.edit_bar_list_clear();
  ui.edit_bar_list_add("GND");
  ui.edit_bar_list_add("VCC");
  ui.edit_bar_text_set(value.c_str());
  ui.edit_bar_focus();
  // 0 while the prompt is open, 1 when cancelled, 2 when accepted.
  int r = 0;
  while (r == 0) {
    int k = key_wait(true);
    if (k == KEY_ENTER) r = 2;
    // A negative code is a cancelled wait; without this test the loop would go on waiting after
    // the input has ended.
    if (k == KEY_ESC || k < 0) r = 1;
  }
  // Read before the bar is hidden, and stored on Enter alone: after a cancel the caller keeps its
  // old text.
  if (r == 2) value = ui.edit_bar_text_get();
  ui.edit_bar_label_set("");
  ui.edit_bar_show(false);
  ui.frame_activate();
  return r;
}

TEST(ScriptedPrompt, KeysTypeIntoTheEditBar) {
  zt::scripted_backend ui;
  // Typing goes on at the end of the starting text: "12", then "123", "12" after the backspace,
  // and "124".
  ui.keys({'3', KEY_BACKSPACE, '4', KEY_ENTER});
  std::string v = "12";
  EXPECT_EQ(mini_prompt("Width:", v), 2);
  EXPECT_EQ(v, "124");
  EXPECT_EQ(ui.prompts(), std::vector<std::string>{"Width:"});
  EXPECT_FALSE(ui.edit_bar_visible());
}

TEST(ScriptedPrompt, AnswersPicksAndCancels) {
  zt::scripted_backend ui;
  std::string a = "x", b = "y", c = "keep";
  // answer() and pick_item() also accept the prompt, so no Enter follows them. Items count from 0:
  // GND is 0 and VCC is 1.
  ui.answer("a much too long text").pick_item(1).key(KEY_ESC);
  EXPECT_EQ(mini_prompt("Name:", a), 2);
  EXPECT_EQ(a, "a much t");  // typing stops at the limit
  EXPECT_EQ(mini_prompt("Net:", b), 2);
  EXPECT_EQ(b, "VCC");
  EXPECT_EQ(mini_prompt("Other:", c), 1);
  EXPECT_EQ(c, "keep");
}

TEST(ScriptedPrompt, TypingOutsideAPromptIsAProblem) {
  zt::scripted_backend::options opt;
  opt.record_only = true;
  zt::scripted_backend ui(opt);
  ui.type("abc").pick_item(0).key(KEY_ESC);
  EXPECT_EQ(key_get(), KEY_ESC);
  ASSERT_EQ(ui.problems().size(), 2u);
  EXPECT_NE(ui.problems()[0].find("not at a prompt"), std::string::npos);
}

TEST(ScriptedPrompt, PickBeyondTheListIsAProblem) {
  zt::scripted_backend::options opt;
  opt.record_only = true;
  zt::scripted_backend ui(opt);
  // Two items have indexes 0 and 1, so 2 is one too far; the text stays as it was and the prompt
  // ends with "old".
  ui.pick_item(2).key(KEY_ENTER);
  std::string v = "old";
  EXPECT_EQ(mini_prompt("Net:", v), 2);
  EXPECT_EQ(v, "old");
  ASSERT_EQ(ui.problems().size(), 1u);
  EXPECT_NE(ui.problems()[0].find("has 2 item(s)"), std::string::npos);
}

// ---- Questions and dialogs --------------------------------------------------------

TEST(ScriptedAnswers, QuestionsAndBoxes) {
  zt::scripted_backend ui;
  // The warning and the error return OK without taking a step, so these two answers go to the two
  // questions in order.
  ui.yes().no();
  EXPECT_EQ(host_ui().message_box(msgbox_kind::warning, "Careful", "Fernholt Zuroza"), ID_OK);
  EXPECT_EQ(host_ui().message_box(msgbox_kind::yes_no, "Save?", "Fernholt Zuroza"), ID_YES);
  EXPECT_EQ(host_ui().message_box(msgbox_kind::error, "Broken", "Fernholt Zuroza"), ID_OK);
  EXPECT_EQ(host_ui().message_box(msgbox_kind::yes_no, "View log?", "Fernholt Zuroza"), ID_NO);
  EXPECT_EQ(ui.warnings(), std::vector<std::string>{"Careful"});
  EXPECT_EQ(ui.errors(), std::vector<std::string>{"Broken"});
  EXPECT_EQ(ui.questions(), (std::vector<std::string>{"Save?", "View log?"}));
  EXPECT_EQ(ui.log()[0].caption, "Fernholt Zuroza");
}

// A question does not consume a step that is no answer to it. The second question finds the script
// empty, which is a problem as well.
TEST(ScriptedAnswers, QuestionWithoutItsAnswerIsAProblemAndAnsweredNo) {
  zt::scripted_backend::options opt;
  opt.record_only = true;
  zt::scripted_backend ui(opt);
  ui.key(KEY_ESC);
  EXPECT_EQ(host_ui().message_box(msgbox_kind::yes_no, "Delete?", ""), ID_NO);
  ASSERT_EQ(ui.problems().size(), 1u);
  EXPECT_EQ(ui.problems()[0],
            "the question \"Delete?\" was shown, but the next step is key 27; answered Cancel/No");
  EXPECT_EQ(ui.steps_left(), 1u);  // the key stays for the next wait
  EXPECT_EQ(key_get(), KEY_ESC);
  EXPECT_EQ(host_ui().message_box(msgbox_kind::yes_no, "Again?", ""), ID_NO);
  EXPECT_EQ(ui.problems().size(), 2u);
}

TEST(ScriptedAnswers, FileAndChoiceDialogs) {
  zt::scripted_backend ui;
  ui.file("/tmp/a.ddf").file_cancel().choose(1).choice_cancel().choose(-1);
  file_dialog_request req;
  req.title = "Open design";
  std::string path = "old";
  EXPECT_EQ(host_ui().file_dialog(req, path), ID_OK);
  EXPECT_EQ(path, "/tmp/a.ddf");
  EXPECT_EQ(host_ui().file_dialog(req, path), ID_CANCEL);
  EXPECT_EQ(path, "/tmp/a.ddf");

  const std::vector<std::string> items = {"code 0", "code 5"};
  int index = 0;
  EXPECT_EQ(host_ui().choice_dialog("Trace code", items, true, index), ID_OK);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(host_ui().choice_dialog("Trace code", items, true, index), ID_CANCEL);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(host_ui().choice_dialog("Trace code", items, true, index), ID_OK);
  // OK with -1 means confirmed with nothing selected, so a caller has to check the index as well
  // as the button.
  EXPECT_EQ(index, -1);
  EXPECT_EQ(ui.dialogs(), (std::vector<std::string>{"Open: Open design", "Open: Open design",
                                                    "Choice: Trace code", "Choice: Trace code",
                                                    "Choice: Trace code"}));
}

TEST(ScriptedAnswers, ChoiceOutOfRangeOrDisabledList) {
  zt::scripted_backend::options opt;
  opt.record_only = true;
  zt::scripted_backend ui(opt);
  // Index 2 is past the two items and turns into a cancel that leaves the index at 1; the 0 is
  // kept for the disabled list below, which gives -1 all the same.
  ui.choose(2).choose(0);
  const std::vector<std::string> items = {"Normal", "Upper-Right"};
  int index = 1;
  EXPECT_EQ(host_ui().choice_dialog("Corner", items, true, index), ID_CANCEL);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(ui.problems().size(), 1u);
  // A disabled list ("No trace codes available") confirms with nothing selected.
  EXPECT_EQ(host_ui().choice_dialog("Trace code", {"No trace codes available"}, false, index),
            ID_OK);
  EXPECT_EQ(index, -1);
}

TEST(ScriptedAnswers, DialogAnswerReachedByAWaitCancelsIt) {
  zt::scripted_backend::options opt;
  opt.record_only = true;
  zt::scripted_backend ui(opt);
  // A key wait cannot use a yes: the step is dropped, the wait returns Esc as a cancel, and 'q' is
  // left for the next wait.
  ui.yes().key('q');
  EXPECT_EQ(key_get(), KEY_ESC);
  EXPECT_EQ(input_cancelled(), 1);
  EXPECT_EQ(ui.problems().size(), 1u);
  EXPECT_EQ(key_get(), 'q');
}

// ---- Shown things and hooks -----------------------------------------------------

TEST(ScriptedLog, StatusBeepsAndHooks) {
  zt::scripted_backend ui;
  host_ui().status_pane_set(0, "Select first point");
  host_ui().status_pane_set(1, "Layer 1");
  host_ui().status_pane_set(0, "Done");
  beep();
  doc_set_modified();
  view_refresh(0, 0, 10, 10);
  view_redraw();
  view_zoom_full();
  host_view().wait_cursor_begin();
  EXPECT_EQ(ui.wait_cursor_depth(), 1);
  host_view().wait_cursor_end();

  EXPECT_EQ(ui.status(), "Done");
  EXPECT_EQ(ui.status(1), "Layer 1");
  // This list follows pane 0 alone, so "Layer 1" is not in it, and it keeps texts that were later
  // replaced.
  EXPECT_EQ(ui.status_texts(), (std::vector<std::string>{"Select first point", "Done"}));
  EXPECT_EQ(ui.beeps(), 1);
  EXPECT_EQ(ui.hooks(),
            (std::vector<std::string>{"doc_set_modified", "view_refresh", "view_redraw",
                                      "view_zoom_full", "wait_cursor_begin", "wait_cursor_end"}));
  EXPECT_EQ(ui.wait_cursor_depth(), 0);
}

TEST(ScriptedLog, RefreshInTheShapeEditorZoomsInstead) {
  zt::scripted_backend ui;
  bool shape_editor = true;
  // The lambda captures by reference and is asked again at the second refresh, so changing the
  // variable turns that call into a plain refresh.
  ui.set_shape_edit_query([&] { return shape_editor; });
  view_refresh(0, 0, 1, 1);
  shape_editor = false;
  view_refresh(0, 0, 1, 1);
  EXPECT_EQ(ui.hook_count("view_zoom 5"), 1);
  EXPECT_EQ(ui.hook_count("view_refresh"), 1);
}

TEST(ScriptedView, PaintRunsTheRedrawCallbackIntoTheSurface) {
  zt::scripted_backend ui;
  ui.set_view_size(100, 50);
  ui.set_view_mapping(-1000, 0, 200);  // 2 design units per pixel
  // The callback captures nothing, so it hands its results back through statics.
  static int redraws = 0;
  static int rect[4];
  redraw_callback_set([](int x0, int y0, int x1, int y1) {
    ++redraws;
    rect[0] = x0, rect[1] = y0, rect[2] = x1, rect[3] = y1;
    gfx_set_attr(-1, 1, -1, -1, 3, 8);  // filled, colour 3, copy
    gfx_rect(-1000, 0, -960, 40);       // about 20 x 20 pixels at the bottom left
  });
  CRasterSurface& s = ui.paint();
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ((std::vector<int>{rect[0], rect[1], rect[2], rect[3]}),
            (std::vector<int>{0, 0, 100, 50}));
  EXPECT_EQ(ui.view_surface(), &s);
  EXPECT_EQ(s.Height(), 50);
  EXPECT_EQ(s.FlipY(), 1);
  EXPECT_NE(s.Pixel(0, 49), 0);  // y grows upwards from the bottom row
  EXPECT_NE(s.Pixel(15, 35), 0);
  // At 2 units per pixel the 40 by 40 rectangle covers about 20 columns from column 0 and about 20
  // rows up from row 49, so column 30 and row 20 lie outside it.
  EXPECT_EQ(s.Pixel(30, 49), 0);
  EXPECT_EQ(s.Pixel(0, 20), 0);

  // Copying to the window hides the graphics cursor around the copy.
  gfx_flush();
  EXPECT_EQ(ui.presents(), 1);
  EXPECT_TRUE(ui.cursor_shown());
  EXPECT_EQ(&ui.paint(), &s);  // the surface is made once
  // The callback is set apart from `ui`, so it is cleared here and does not run in later tests.
  redraw_callback_set(nullptr);
}

TEST(ScriptedLog, ProgramsAreRecordedNotRun) {
  zt::scripted_backend ui;
  int err = -1;
  EXPECT_TRUE(host_hooks().program_start({"/no/such/viewer", "report.err"}, "/tmp", err));
  EXPECT_EQ(err, 0);
  // From here a start fails with code 2; the attempt is still recorded, and without a folder the
  // entry has no "[in ...]" part.
  ui.set_program_result(false, 2);
  EXPECT_FALSE(host_hooks().program_start({"conv"}, "", err));
  EXPECT_EQ(err, 2);
  EXPECT_EQ(ui.programs(),
            (std::vector<std::string>{"/no/such/viewer report.err [in /tmp]", "conv"}));
}

// ---- The default back end ---------------------------------------------------------

TEST(DefaultBackend, HasNoWindowAndAnswersNoOrCancel) {
  host_input_if& in = host_input();
  // A blocking pump with no window would have nothing to wake it, so it reports a cancel; a pump
  // that need not block reports idle.
  EXPECT_EQ(in.pump(PUMP_BLOCK), pump_result::cancel);
  EXPECT_EQ(in.pump(0), pump_result::idle);
  EXPECT_FALSE(in.break_poll());
  host_ui_if& ui = host_ui();
  EXPECT_EQ(ui.message_box(msgbox_kind::yes_no, "Overwrite?", ""), ID_NO);
  EXPECT_EQ(ui.message_box(msgbox_kind::error, "x", ""), ID_OK);
  std::string path = "keep";
  EXPECT_EQ(ui.file_dialog(file_dialog_request{}, path), ID_CANCEL);
  EXPECT_EQ(path, "keep");
  int index = 3;
  EXPECT_EQ(ui.choice_dialog("t", {"a"}, true, index), ID_CANCEL);
  EXPECT_EQ(index, 3);
  EXPECT_FALSE(ui.has_main_window());
  EXPECT_EQ(ui.edit_bar_text_get(), "");
  EXPECT_FALSE(host_view().has_view());
  EXPECT_EQ(host_view().view_surface(), nullptr);
  host_backend b;  // fresh settings
  EXPECT_EQ(b.autosave_period_get(), 300);
  b.autosave_period_set(120);
  EXPECT_EQ(b.autosave_period_get(), 120);
  EXPECT_FALSE(b.autosave_enabled_get());
}

// The address of each installed concern.
struct installed {
  // The initialisers run when an object is made, so an `installed` is a snapshot of the back ends
  // in place at that moment.
  const void* input = &host_input();
  const void* view = &host_view();
  const void* hooks = &host_hooks();
  const void* ui = &host_ui();
  bool all(const host_backend& b) const {
    // The interfaces are separate bases of host_backend and may lie at different addresses in it,
    // so the object is converted to each base before its address is compared.
    return input == static_cast<const host_input_if*>(&b) &&
           view == static_cast<const host_view_if*>(&b) &&
           hooks == static_cast<const host_hooks_if*>(&b) &&
           ui == static_cast<const host_ui_if*>(&b);
  }
  bool operator==(const installed&) const = default;
};

TEST(DefaultBackend, InstallAndRestore) {
  const installed defaults;
  {
    zt::scripted_backend ui;
    EXPECT_TRUE(installed().all(ui));
    host_backend other;
    EXPECT_EQ(host_set(&other), &ui);
    EXPECT_TRUE(installed().all(other));
    // `other` is destroyed before `ui`, so `ui` goes back in first; otherwise the installed
    // pointers would refer to a dead object.
    EXPECT_EQ(host_set(&ui), &other);
  }
  EXPECT_EQ(installed(), defaults);
  host_backend other;
  host_set(&other);
  EXPECT_EQ(host_set(nullptr), &other);
  EXPECT_EQ(installed(), defaults);
}

TEST(DefaultBackend, EachConcernIsReplacedAlone) {
  zt::scripted_backend ui;
  // Overrides a single method, enough to tell this view from the scripted one; it is a local
  // object, so it has to be taken out again before the test ends.
  struct quiet_view : host_view_if {
    bool has_view() override { return false; }
  } view;
  EXPECT_EQ(host_view_set(&view), static_cast<host_view_if*>(&ui));
  EXPECT_EQ(&host_view(), &view);
  EXPECT_EQ(&host_input(), static_cast<host_input_if*>(&ui));
  EXPECT_EQ(&host_hooks(), static_cast<host_hooks_if*>(&ui));
  EXPECT_EQ(&host_ui(), static_cast<host_ui_if*>(&ui));
  // The drawing target follows the view concern; the status line the UI one.
  gfx_target_view();
  EXPECT_EQ(gfx_device.kind, GFX_TARGET_NONE);
  EXPECT_TRUE(host_ui().has_main_window());
  EXPECT_EQ(host_view_set(nullptr), &view);
  EXPECT_FALSE(host_view().has_view());  // the default
  host_view_set(&ui);
  gfx_reset();
}

TEST(DefaultBackend, WaitWithoutAWindowEndsAsCancelled) {
  // No back end installed: a queued key is read, then the next wait ends with
  // Esc as a cancel instead of waiting forever.
  input_cancel_set(0);
  key_post('k');
  EXPECT_EQ(key_get(), 'k');
  // Checked between the two waits, so that the 1 at the end can come from the second wait alone.
  EXPECT_EQ(input_cancelled(), 0);
  EXPECT_EQ(key_get(), KEY_ESC);
  EXPECT_EQ(input_cancelled(), 1);
}

// The started program may still be running when host_spawn() returns, so its result is polled for:
// 500 tries 10 ms apart, about 5 seconds, then false.
bool wait_for_file(const std::string& path) {
  for (int i = 0; i < 500; ++i) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(HostSpawn, StartsAProgramInItsWorkingFolder) {
  zt::TempDir dir;
  int err = -1;
  // A name without '/' is looked up along PATH; the folder becomes the
  // program's current folder.
  ASSERT_TRUE(host_spawn({"touch", "marker"}, dir.path().string(), err));
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(wait_for_file(dir.file("marker")));
}

// A started program gets standard input, output and error and nothing else,
// even a descriptor some library opened without close-on-exec.
TEST(HostSpawn, TheProgramGetsOnlyTheStandardDescriptors) {
  zt::TempDir dir;
  const int leaked = ::open("/dev/null", O_RDONLY);
  // Below 3 it would be a standard descriptor, which the program is meant to get. From 3 up,
  // passing it on would add an entry to the list read below.
  ASSERT_GE(leaked, 3);
  zt::FifoGuard fifo(dir.file("fds"));
  ASSERT_TRUE(fifo.made());
  int err = -1;
  // ls lists its own descriptors: 0 to 2 and the one of the folder it reads.
  ASSERT_TRUE(
      host_spawn({"/bin/sh", "-c", "exec ls /proc/self/fd > \"$0\"", fifo.path()}, "", err));
  std::vector<std::string> fds;
  std::ifstream in(fifo.path());  // waits for the program (the guard ends a wait)
  for (std::string line; std::getline(in, line);) fds.push_back(line);
  ::close(leaked);
  // If the guard had to end the wait, the program did not write, and the list below would be short
  // for that reason.
  EXPECT_FALSE(fifo.released_a_reader());
  EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2", "3"}));
}

TEST(HostSpawn, FailuresGiveTheSystemErrorCode) {
  // err starts at 0 and is set back to 0 between the direct calls, so a code left from the
  // previous one cannot pass a check. Code 2 is ENOENT, no such file or directory.
  int err = 0;
  EXPECT_FALSE(host_spawn({"/no/such/program"}, "", err));
  EXPECT_EQ(err, 2);
  err = 0;
  EXPECT_FALSE(host_spawn({"zuroza-no-such-program-anywhere"}, "", err));
  EXPECT_EQ(err, 2);
  err = 0;
  EXPECT_FALSE(host_spawn({"true"}, "/no/such/folder", err));
  EXPECT_NE(err, 0);
  err = 0;
  EXPECT_FALSE(host_spawn({}, "", err));
  EXPECT_NE(err, 0);
  // The default back end starts programs the same way.
  host_backend b;
  EXPECT_FALSE(b.program_start({"/no/such/program", "x"}, "", err));
  EXPECT_EQ(err, 2);
}

}  // namespace
