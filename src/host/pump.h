// The engine's modal wait for input, the abort poll of long operations, and
// the translation of window keys and mouse buttons into engine key codes.
//
// An interactive engine command blocks in key_get until the user gives it a
// key code. While it waits, the host back end pumps window events (the window
// keeps painting, the graphics cursor follows the mouse) and blocks until an
// event arrives or the 55 ms wait tick passes, so a waiting command never
// spins a core. A window command chosen during the wait (a menu item, a
// shortcut, the close box) cancels the wait with Esc and sets the
// input-cancelled flag; the front end runs the command once the engine
// command has ended.
//
// The translation tables are pure functions over a toolkit-neutral
// description of the key or button, so the front end only maps its own key
// and button events onto that description.
#pragma once

#include <cstdint>

// ---- The wait ----------------------------------------------------------------

// Blocks until a key code is pending and returns it, passed through the key
// filter (0 when a handler swallowed the key); the after-input hooks run once
// before it returns. keyboard_only: the back end hands every key but Enter
// and Esc to the focused edit control (the edit bar's prompt); keypad '*'
// reaches both the engine (772) and the edit control.
// Returns -1 (cancelled) at once, without pumping, while input_stop is set,
// and when the back end has no window to take input from.
int key_wait(bool keyboard_only);
// key_wait(false): the engine's blocking read of the next key code.
int key_get();

// Set by the main frame when its window is destroyed: every wait returns -1
// at once (also one already running) and the abort poll reports an abort.
// Callers of key_get treat -1 as a cancel.
extern int input_stop;

// 1 once after the user pressed Ctrl+Break (the Pause key) or Esc, else 0.
// Other keys pressed meanwhile are consumed. Long operations call it between
// items; while input_stop is set it answers 1.
int abort_poll();
// While held (1 holds, 0 releases; nested holds count), abort_poll answers 0
// without asking the back end, so a break the user gave stays for the
// command it was meant for: the redraw of what a command changed, made when
// its edit ends, holds it.
void abort_poll_hold(int on);

// The input-cancelled flag: set when a window command cancelled an engine
// wait; point and text input clear it at their start.
void input_cancel_set(int flag);
int input_cancelled();

// The default message beep.
void beep();
// Copies the drawn parts of the raster surface to the window; returns 0.
int screen_update();

// ---- Key translation -----------------------------------------------------------

// The keys the translation tells apart; every other key is host_key::other.
enum class host_key : uint8_t {
  other,
  backspace,
  tab,
  enter,
  escape,
  space,
  page_up,
  page_down,
  end,
  home,
  left,
  right,
  up,
  down,
  pad_star,
  pad_plus,
  pad_minus,
  pause,  // Pause / Ctrl+Break / Cancel
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
};

// The function key n (1..10); host_key::other for any other n.
constexpr host_key host_key_f(int n) {
  return n >= 1 && n <= 10 ? static_cast<host_key>(static_cast<int>(host_key::f1) + n - 1)
                           : host_key::other;
}

// A key press as the window system reported it.
struct host_key_event {
  host_key key = host_key::other;
  bool shift = false;
  bool ctrl = false;
};

enum class key_action : uint8_t {
  post,      // post `code` to the engine (key_post, then input_poll)
  dispatch,  // hand the event on to the window it was meant for
  swallow,   // neither: the engine takes no code and the window sees nothing
  // Both: post `code`, and the window it was meant for gets its character
  // too (the keypad star at a prompt types a star).
  post_dispatch,
};

struct key_translation {
  key_action action = key_action::dispatch;
  int code = 0;  // the engine key code when action is post or post_dispatch
};

// Translates a key press during an engine wait.
// - keyboard_only (the edit bar asks for a value): Enter 13 and Esc 27 are
//   posted; keypad '*' posts 772 and is dispatched as well, so that the edit
//   control types its star (the prompt binds 772 to a handler that keeps the
//   engine from acting on it); every other key is dispatched to the edit
//   control.
// - pointer_in_view false: dispatched unchanged.
// - Shift held: F1..F10 post 523..532; other keys are swallowed.
// - Ctrl held: Left 270, Right 272, F3 535, F5 537; others swallowed.
// - otherwise: Backspace 127, Tab 9, Enter 13, Esc 27, Space 32, Page Up 265,
//   Page Down 259, End 257, Home 263, keypad '*' 772, '+' 774, '-' 773;
//   F7..F10 are dispatched (the view's own keys and shortcuts take them);
//   every other key is swallowed (character keys reach the view through its
//   character events, which the front end dispatches).
key_translation key_translate(const host_key_event& ev, bool keyboard_only, bool pointer_in_view);

// Whether a key taken by the abort poll asks to stop: Pause (Ctrl+Break) or Esc.
bool key_is_break(host_key key);

// ---- Mouse buttons ---------------------------------------------------------------

enum class host_button_event : uint8_t {
  left_down,
  left_up,
  right_down,
  right_up,
  middle_down,
  middle_up,
};

// The outcome of one button event. The view's own mouse handlers see the
// event in any case (zoom-window corners, capture); this says what the engine
// gets besides.
struct button_translation {
  // The code to post (513 left, 516 right, 514 middle); 0 for none.
  int code = 0;
  // The event changed the button state and a press or release was recorded:
  // the front end hides its graphics cursor around the post.
  bool recorded = false;
  // A chord with the middle button: nothing is posted and the graphics
  // cursor stays hidden.
  bool keep_cursor_hidden = false;
};

// The button state of the wait: which buttons the current event concerns,
// whether the middle button is held, and whether a left or right press
// happened while it was held (a chord). A left click posts 513 on the press,
// a right click 516 on the press, a middle click 514 on the release; a left
// or right press while the middle button is held posts nothing for either
// button. Up events of the left and right buttons post nothing. Events with
// the pointer outside the view change nothing and post nothing.
class pump_buttons {
 public:
  button_translation on_event(host_button_event ev, bool pointer_in_view);
  bool middle_held() const { return middle_held_; }
  bool chord() const { return chord_; }
  void reset() { middle_held_ = chord_ = false; }

 private:
  bool middle_held_ = false;
  bool chord_ = false;
};

// Back to the state at program start (tests call it between cases).
// No input cancelled, no abort pending.
void pump_reset();
