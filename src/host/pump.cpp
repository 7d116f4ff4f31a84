/*
 * Holds the engine's blocking wait for a key, the abort check of long operations, and the rules
 * that turn window keys and mouse buttons into engine codes. key_wait alternates between draining
 * the event queue and pumping the back end until a key is pending, then sends it through the key
 * filter and runs the hooks. The translations touch neither the queue nor the flags; they only
 * tell their caller what to post. The wait and the abort check share input_stop, which ends both.
 */
#include "host/pump.h"

#include "host/backend.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "libs/rtl/mem.h"

int input_stop = 0;

namespace {

int cancelled = 0;
int abort_flag = 0;
// Number of holds not yet released; abort_poll is muted while it is above 0.
int abort_held = 0;

// Moves queued events into the pending-key cell until a key is pending or the
// queue is empty (keys put back with key_unget wait there).
void drain_queue() {
  // Stops at the first pending key, leaving later events queued in order. The count bounds the
  // loop to EVQ_NODES + 1 polls even if the queue does not run empty.
  for (int i = 0; i <= EVQ_NODES && key_pending() == 0 && evq_count() > 0; ++i) input_poll();
}

}  // namespace

int key_wait(bool keyboard_only) {
  if (input_stop) return -1;
  const unsigned flags = PUMP_BLOCK | (keyboard_only ? PUMP_KEYBOARD_ONLY : 0u);
  int key = 0;
  for (;;) {
    // A key that is already pending is returned without pumping the back end.
    key = key_take();
    if (key != 0) break;
    drain_queue();
    key = key_take();
    if (key != 0) break;
    // Blocks in the back end until a window event arrives or the wait tick
    // passes; posted keys reach the pending cell through input_poll.
    pump_result r = host_input().pump(flags);
    // The window can be destroyed while the back end pumps, so the flag is tested again before the
    // result is used. Returns of -1 skip both the key filter and the hooks.
    if (input_stop) return -1;
    // Without a window no input can ever come: the wait ends as cancelled
    // instead of spinning.
    if (r == pump_result::idle && !host_ui().has_main_window()) return -1;
    if (r == pump_result::cancel) {
      // A window command waits in the front end: end this wait with Esc.
      key_post(KEY_ESC);
      // Moves the posted Esc on towards the pending cell; the next round of the loop takes it like
      // a typed key.
      input_poll();
      cancelled = 1;
    } else if (r == pump_result::handled) {
      input_poll();
      gfx_flush();
    }
  }
  // Applied once, to the key being returned. The Esc of a window command passes here too, so a
  // handler bound to 27 can replace it.
  key = key_filter_apply(key);
  hook_run_all();
  return key;
}

int key_get() { return key_wait(false); }

int abort_poll() {
  // Tested first, so a hold outranks even input_stop.
  if (abort_held > 0) return 0;
  if (input_stop) return 1;
  if (host_input().break_poll()) abort_flag = 1;
  if (abort_flag) {
    abort_flag = 0;
    return 1;
  }
  return 0;
}

// Holds and releases must be paired: two holds need two releases, and a stray release would leave
// the count at -1, so that the next hold only reaches 0 and mutes nothing.
void abort_poll_hold(int on) { abort_held += on ? 1 : -1; }

void input_cancel_set(int flag) { cancelled = flag; }
int input_cancelled() { return cancelled; }

void beep() { host_input().beep(0); }

int screen_update() {
  gfx_flush();
  return 0;
}

// The order of the tests sets the priority: prompt mode ignores modifiers and the pointer, and
// Shift is tested before Ctrl, so Ctrl+Shift+F3 gives the Shift code 525.
key_translation key_translate(const host_key_event& ev, bool keyboard_only, bool pointer_in_view) {
  const key_translation dispatch{key_action::dispatch, 0};
  const key_translation swallow{key_action::swallow, 0};
  auto post = [](int code) { return key_translation{key_action::post, code}; };
  const host_key k = ev.key;

  if (keyboard_only) {
    switch (k) {
      case host_key::enter:
        return post(KEY_ENTER);
      case host_key::escape:
        return post(KEY_ESC);
      case host_key::pad_star:
        return key_translation{key_action::post_dispatch, KEY_PAD_STAR};
      default:
        return dispatch;
    }
  }
  if (!pointer_in_view) return dispatch;

  // Meaningful only when is_f holds. Both lines rely on f1 to f10 standing together and in order
  // in host_key.
  const int f = static_cast<int>(k) - static_cast<int>(host_key::f1) + 1;  // 1..10 for F keys
  const bool is_f = k >= host_key::f1 && k <= host_key::f10;
  if (ev.shift) return is_f ? post(key_shift_f(f)) : swallow;
  if (ev.ctrl) {
    switch (k) {
      case host_key::left:
        return post(KEY_CTRL_LEFT);
      case host_key::right:
        return post(KEY_CTRL_RIGHT);
      case host_key::f3:
        return post(KEY_CTRL_F3);
      case host_key::f5:
        return post(KEY_CTRL_F5);
      default:
        return swallow;
    }
  }
  switch (k) {
    case host_key::backspace:
      return post(KEY_BACKSPACE);
    case host_key::tab:
      return post(KEY_TAB);
    case host_key::enter:
      return post(KEY_ENTER);
    case host_key::escape:
      return post(KEY_ESC);
    case host_key::space:
      return post(KEY_SPACE);
    case host_key::page_up:
      return post(KEY_PGUP);
    case host_key::page_down:
      return post(KEY_PGDN);
    case host_key::end:
      return post(KEY_END);
    case host_key::home:
      return post(KEY_HOME);
    case host_key::pad_star:
      return post(KEY_PAD_STAR);
    case host_key::pad_plus:
      return post(KEY_PAD_PLUS);
    case host_key::pad_minus:
      return post(KEY_PAD_MINUS);
    case host_key::f7:
    case host_key::f8:
    case host_key::f9:
    case host_key::f10:
      return dispatch;
    default:
      return swallow;
  }
}

bool key_is_break(host_key key) { return key == host_key::pause || key == host_key::escape; }

button_translation pump_buttons::on_event(host_button_event ev, bool pointer_in_view) {
  button_translation t;
  if (!pointer_in_view) return t;
  int state = 0;  // the button bits of this event: 1 left, 2 right, 4 middle
  bool recorded = false;
  switch (ev) {
    case host_button_event::left_down:
    case host_button_event::right_down:
      // Middle down, left down, middle up: the left press gives state 5 and marks a chord, so it
      // posts no code, and the release then only clears the mark instead of posting 514.
      if (middle_held_) {
        state = 4;
        chord_ = true;
      }
      state |= ev == host_button_event::left_down ? 1 : 2;
      recorded = true;
      break;
    case host_button_event::left_up:
    case host_button_event::right_up:
      break;
    case host_button_event::middle_down:
      middle_held_ = true;
      break;
    case host_button_event::middle_up:
      // Without a chord the release completes a middle click and is recorded.
      if (chord_)
        chord_ = false;
      else
        recorded = true;
      middle_held_ = false;
      state = 4;
      break;
  }
  // Left and right releases and the middle press end here with an empty result; the middle press
  // has only been remembered.
  if (state == 0 || !recorded) return t;
  t.recorded = true;
  switch (state) {
    case 1:
      t.code = KEY_LBUTTON;
      break;
    case 2:
      t.code = KEY_RBUTTON;
      break;
    case 4:
      t.code = KEY_MBUTTON;
      break;
    default:
      t.keep_cursor_hidden = true;
      break;  // 5 and 6: a chord
  }
  return t;
}

// Also drops outstanding holds and lets waits block again; events still in the queue are not
// touched.
void pump_reset() {
  cancelled = 0;
  abort_flag = 0;
  abort_held = 0;
  input_stop = 0;
}
