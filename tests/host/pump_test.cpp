// The engine's wait for input, the abort poll, and the translation of window
// keys and buttons into engine key codes.
#include "host/pump.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/backend.h"
#include "host/evq.h"
#include "libs/rtl/mem.h"
#include "support/host/scripted_backend.h"

namespace {

// ---- Key translation ----------------------------------------------------------------

struct key_case {
  host_key key;
  bool shift, ctrl;
  bool keyboard_only, in_view;
  key_action action;
  int code;
};

TEST(KeyTranslate, Table) {
  using A = key_action;
  using K = host_key;
  const key_case cases[] = {
      // Shift: F1..F10 only.
      {K::f1, true, false, false, true, A::post, 523},
      {K::f3, true, false, false, true, A::post, 525},
      {K::f10, true, false, false, true, A::post, 532},
      {K::enter, true, false, false, true, A::swallow, 0},
      // Shift wins over Ctrl.
      {K::f5, true, true, false, true, A::post, 527},
      // Ctrl: Left, Right, F3, F5.
      {K::f5, false, true, false, true, A::post, 537},
      {K::f3, false, true, false, true, A::post, 535},
      {K::left, false, true, false, true, A::post, 270},
      {K::right, false, true, false, true, A::post, 272},
      {K::f4, false, true, false, true, A::swallow, 0},
      {K::escape, false, true, false, true, A::swallow, 0},
      // Plain keys.
      {K::backspace, false, false, false, true, A::post, 127},
      {K::tab, false, false, false, true, A::post, 9},
      {K::enter, false, false, false, true, A::post, 13},
      {K::escape, false, false, false, true, A::post, 27},
      {K::space, false, false, false, true, A::post, 32},
      {K::page_up, false, false, false, true, A::post, 265},
      {K::page_down, false, false, false, true, A::post, 259},
      {K::end, false, false, false, true, A::post, 257},
      {K::home, false, false, false, true, A::post, 263},
      {K::pad_star, false, false, false, true, A::post, 772},
      {K::pad_plus, false, false, false, true, A::post, 774},
      {K::pad_minus, false, false, false, true, A::post, 773},
      // F2 reaches the engine through the view's function-key command, not the pump.
      {K::f2, false, false, false, true, A::swallow, 0},
      {K::f7, false, false, false, true, A::dispatch, 0},
      {K::f10, false, false, false, true, A::dispatch, 0},
      {K::left, false, false, false, true, A::swallow, 0},
      {K::other, false, false, false, true, A::swallow, 0},
      // Pointer outside the view: everything goes on unchanged.
      {K::enter, false, false, false, false, A::dispatch, 0},
      {K::f3, true, false, false, false, A::dispatch, 0},
      // Keyboard-only (the edit bar asks): Enter, Esc, keypad '*' (which the
      // edit control types as well); the rest goes to the edit control,
      // pointer or not.
      {K::enter, false, false, true, false, A::post, 13},
      {K::escape, false, false, true, true, A::post, 27},
      {K::pad_star, false, false, true, true, A::post_dispatch, 772},
      {K::space, false, false, true, true, A::dispatch, 0},
      {K::f3, true, false, true, true, A::dispatch, 0},
  };
  for (const key_case& c : cases) {
    key_translation t = key_translate({c.key, c.shift, c.ctrl}, c.keyboard_only, c.in_view);
    SCOPED_TRACE(testing::Message()
                 << "key " << static_cast<int>(c.key) << " shift " << c.shift << " ctrl " << c.ctrl
                 << " kbd " << c.keyboard_only << " view " << c.in_view);
    EXPECT_EQ(t.action, c.action);
    if (c.action == A::post || c.action == A::post_dispatch) {
      EXPECT_EQ(t.code, c.code);
    }
  }
}

TEST(KeyTranslate, BreakKeysAreCtrlBreakAndEsc) {
  EXPECT_TRUE(key_is_break(host_key::pause));
  EXPECT_TRUE(key_is_break(host_key::escape));
  EXPECT_FALSE(key_is_break(host_key::enter));
  EXPECT_FALSE(key_is_break(host_key::other));
}

// ---- Buttons --------------------------------------------------------------------------

TEST(PumpButtons, ClicksPostOncePerButton) {
  using E = host_button_event;
  pump_buttons b;
  // Left: 513 on the press, nothing on the release.
  button_translation t = b.on_event(E::left_down, true);
  EXPECT_EQ(t.code, KEY_LBUTTON);
  EXPECT_TRUE(t.recorded);
  EXPECT_EQ(b.on_event(E::left_up, true).code, 0);
  // Right: 516 on the press.
  EXPECT_EQ(b.on_event(E::right_down, true).code, KEY_RBUTTON);
  EXPECT_EQ(b.on_event(E::right_up, true).code, 0);
  // Middle: nothing on the press, 514 on the release.
  EXPECT_EQ(b.on_event(E::middle_down, true).code, 0);
  EXPECT_TRUE(b.middle_held());
  t = b.on_event(E::middle_up, true);
  EXPECT_EQ(t.code, KEY_MBUTTON);
  EXPECT_FALSE(b.middle_held());
}

TEST(PumpButtons, ChordWithMiddleButtonPostsNothing) {
  using E = host_button_event;
  pump_buttons b;
  b.on_event(E::middle_down, true);
  button_translation t = b.on_event(E::left_down, true);
  EXPECT_EQ(t.code, 0);
  EXPECT_TRUE(t.keep_cursor_hidden);
  EXPECT_TRUE(b.chord());
  EXPECT_EQ(b.on_event(E::left_up, true).code, 0);
  t = b.on_event(E::middle_up, true);
  EXPECT_EQ(t.code, 0);
  EXPECT_FALSE(t.recorded);
  EXPECT_FALSE(b.chord());
  // The chord is over: the next middle click posts again.
  b.on_event(E::middle_down, true);
  EXPECT_EQ(b.on_event(E::middle_up, true).code, KEY_MBUTTON);
  // A right press during the middle button is a chord too.
  b.on_event(E::middle_down, true);
  EXPECT_EQ(b.on_event(E::right_down, true).code, 0);
  EXPECT_EQ(b.on_event(E::middle_up, true).code, 0);
}

TEST(PumpButtons, PointerOutsideTheViewChangesNothing) {
  using E = host_button_event;
  pump_buttons b;
  EXPECT_EQ(b.on_event(E::left_down, false).code, 0);
  EXPECT_EQ(b.on_event(E::middle_down, false).code, 0);
  EXPECT_FALSE(b.middle_held());
  EXPECT_EQ(b.on_event(E::left_down, true).code, KEY_LBUTTON);
}

// ---- The wait -------------------------------------------------------------------------

int right_as_esc(int code) { return code == KEY_RBUTTON ? KEY_ESC : code; }
int swallow_all(int) { return 0; }

int hook_calls = 0;
void count_hook() { ++hook_calls; }

TEST(KeyWait, ReturnsTheFilteredKeyAndRunsTheHooksOnce) {
  zt::scripted_backend ui;
  ui.move(10, 20).click(10, 20, KEY_RBUTTON).key('x');
  key_filter_set(right_as_esc);
  hook_install(3, count_hook);
  hook_calls = 0;

  EXPECT_EQ(key_get(), KEY_ESC);  // the move is not a key; the right button is filtered
  EXPECT_EQ(hook_calls, 1);
  int x = 0, y = 0;
  cursor_pos_get(&x, &y);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(y, 20);

  key_filter_set(swallow_all);
  EXPECT_EQ(key_get(), 0);  // a swallowed key comes back as 0
  EXPECT_EQ(hook_calls, 2);
  hook_install(3, nullptr);
  key_filter_set(nullptr);
  EXPECT_EQ(input_cancelled(), 0);
}

TEST(KeyWait, KeyPutBackIsTakenWithoutWaiting) {
  // The script is empty: a pump would fail the test.
  zt::scripted_backend ui;
  key_unget('T');
  EXPECT_EQ(key_get(), 'T');
  EXPECT_TRUE(ui.problems().empty());
}

TEST(KeyWait, WindowCommandCancelsTheWaitWithEsc) {
  zt::scripted_backend ui;
  ui.command("File/Open").key('a');
  EXPECT_EQ(key_get(), KEY_ESC);
  EXPECT_EQ(input_cancelled(), 1);
  // The flag stays until someone clears it; the next key arrives normally.
  EXPECT_EQ(key_get(), 'a');
  EXPECT_EQ(input_cancelled(), 1);
  input_cancel_set(0);
  EXPECT_EQ(input_cancelled(), 0);
}

TEST(KeyWait, StopFlagEndsEveryWaitAtOnce) {
  {
    zt::scripted_backend::options opt;
    opt.check_unused = false;
    zt::scripted_backend ui(opt);
    ui.key('a');
    input_stop = 1;
    EXPECT_EQ(key_get(), -1);
    EXPECT_EQ(key_wait(true), -1);
    EXPECT_EQ(ui.steps_left(), 1u);  // nothing was pumped
    input_stop = 0;
  }
  {
    // The window goes away while the command waits.
    zt::scripted_backend ui;
    ui.run([] { input_stop = 1; });
    EXPECT_EQ(key_get(), -1);
    input_stop = 0;
  }
}

// A back end that records the pump flags and gives a key on the third pump.
class counting_backend : public host_backend {
 public:
  std::vector<unsigned> flags;
  bool has_main_window() override { return true; }
  pump_result pump(unsigned f) override {
    flags.push_back(f);
    if (flags.size() < 3) return pump_result::idle;
    key_post(KEY_ENTER);
    input_poll();
    return pump_result::handled;
  }
};

TEST(KeyWait, NoWindowMeansNoInput) {
  // A windowless back end whose pumps return at once: the wait must not spin.
  struct idle_backend : host_backend {
    int pumps = 0;
    pump_result pump(unsigned) override { return ++pumps, pump_result::idle; }
  } windowless;
  host_backend* old = host_set(&windowless);
  EXPECT_EQ(key_get(), -1);
  EXPECT_EQ(windowless.pumps, 1);
  host_set(old);
}

TEST(KeyWait, EveryPumpOfTheWaitBlocks) {
  counting_backend b;
  host_backend* old = host_set(&b);
  EXPECT_EQ(key_wait(true), KEY_ENTER);
  ASSERT_EQ(b.flags.size(), 3u);
  for (unsigned f : b.flags) EXPECT_EQ(f, PUMP_BLOCK | PUMP_KEYBOARD_ONLY);
  b.flags.clear();
  EXPECT_EQ(key_get(), KEY_ENTER);
  for (unsigned f : b.flags) EXPECT_EQ(f, unsigned(PUMP_BLOCK));
  host_set(old);
}

// ---- Abort poll ----------------------------------------------------------------------------

TEST(AbortPoll, ReportsABreakOnce) {
  zt::scripted_backend ui;
  ui.abort(2);
  EXPECT_EQ(abort_poll(), 0);
  EXPECT_EQ(abort_poll(), 0);
  EXPECT_EQ(abort_poll(), 1);
  EXPECT_EQ(abort_poll(), 0);
  EXPECT_TRUE(ui.finished());
}

// A back end whose keyboard holds a sequence of keys; break_poll takes one.
class keyboard_backend : public host_backend {
 public:
  std::vector<host_key> keys;
  bool break_poll() override {
    if (keys.empty()) return false;
    host_key k = keys.front();
    keys.erase(keys.begin());
    return key_is_break(k);
  }
};

TEST(AbortPoll, EscAndPauseBreakOtherKeysAreConsumed) {
  keyboard_backend b;
  host_backend* old = host_set(&b);
  b.keys = {host_key::enter, host_key::escape, host_key::other, host_key::pause};
  EXPECT_EQ(abort_poll(), 0);  // Enter: consumed, no break
  EXPECT_EQ(abort_poll(), 1);  // Esc
  EXPECT_EQ(abort_poll(), 0);
  EXPECT_EQ(abort_poll(), 1);  // Pause (Ctrl+Break)
  EXPECT_TRUE(b.keys.empty());
  input_stop = 1;
  EXPECT_EQ(abort_poll(), 1);  // the window is gone: long work stops
  input_stop = 0;
  host_set(old);
}

TEST(Pump, BeepAndScreenUpdate) {
  zt::scripted_backend ui;
  beep();
  EXPECT_EQ(ui.beeps(), 1);
  EXPECT_EQ(screen_update(), 0);
}

}  // namespace
