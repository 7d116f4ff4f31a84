/*
 * Holds the state shared by interactive commands: the current mode, its finish callback, the
 * relative-coordinate flag and the pointer-tracking flag. A command registers its callback with
 * cmd_finish_set; cmd_finish_call later runs it and drops it, and the callback can use
 * mode_finish_common to return to MODE_NONE. Bound key handlers return the code that replaces the
 * key, so the zoom handlers return 0 to swallow it while others return a substitute.
 */
#include "engine/ui/modes.h"

#include "engine/db/design.h"
#include "engine/db/disp_hooks.h"
#include "engine/db/units.h"
#include "engine/ui/point_input.h"
#include "host/crsh.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/rtl/mem.h"

int engine_mode = MODE_NONE;
int relative_mode = 0;

namespace {

enum : int { ZOOM_FULL = 0, ZOOM_IN = 2, ZOOM_OUT = 3, ZOOM_PAN = 4 };

cmd_finish_fn cmd_finish = nullptr;
int ptr_track = 0;
int ptr_saved = 0;  // the saved pointer state: always empty

constexpr int STATUS_POS_COLUMNS = 23;

int key_zoom_full(int) { return zoom_full_key(); }
int key_zoom_in(int) { return zoom_in(); }
int key_zoom_out(int) { return zoom_out(); }
int key_zoom_pan(int) { return zoom_pan(); }
int key_ctrl_left(int) { return 276; }
int key_ctrl_right(int) { return KEY_TAB; }
int key_pad_minus(int) { return '-'; }
int key_pad_plus(int) { return '+'; }
int key_same(int code) { return code; }
int key_as_esc(int) { return KEY_ESC; }
int key_origin_reset(int) { return origin_reset_key(); }

void no_cursor_hook(int32_t, int32_t) {}

void bind_zoom_keys() {
  key_bind(key_f(7), key_zoom_full);
  key_bind(key_f(8), key_zoom_in);
  key_bind(key_f(9), key_zoom_out);
  key_bind(key_f(10), key_zoom_pan);
}

}  // namespace

cmd_finish_fn cmd_finish_get() { return cmd_finish; }

int cmd_finish_call() {
  int result = 0;
  if (cmd_finish) result = cmd_finish();
  // Cleared after the call, so the callback still finds itself through cmd_finish_get while it
  // runs, and a second cmd_finish_call does not repeat it.
  cmd_finish = nullptr;
  return result;
}

cmd_finish_fn cmd_finish_set(cmd_finish_fn fn) {
  cmd_finish = fn;
  return fn;
}

void mode_finish_common() {
  engine_mode = MODE_NONE;
  keys_reset();
  stat_clear();
  ptr_track_reset();
}

keypre_handler key_bind(int code, keypre_handler handler) { return keypre_bind(code, handler); }

// Undoes only what a mode may have rebound among these keys. The other start-up bindings, such as
// Ctrl+Q and the left and right buttons, stay as they are, so a mode that changes them must
// restore them itself.
int keys_reset() {
  key_bind(KEY_MBUTTON, nullptr);
  key_bind(key_f(3), nullptr);
  key_bind(key_f(5), nullptr);
  bind_zoom_keys();
  return 0;
}

void keys_install_default() {
  key_bind(KEY_CTRL_LEFT, key_ctrl_left);
  key_bind(KEY_CTRL_RIGHT, key_ctrl_right);
  key_bind(KEY_PAD_MINUS, key_pad_minus);
  key_bind(KEY_PAD_PLUS, key_pad_plus);
  key_bind(KEY_LBUTTON, key_same);
  key_bind(KEY_RBUTTON, key_as_esc);
  key_bind(key_ctrl('Q'), key_origin_reset);
  bind_zoom_keys();
}

int origin_reset_key() {
  // Neither mark call carries coordinates, so the mark has to be hidden while board_ref still
  // holds the old point and shown once it holds the new one.
  origin_mark_hide();
  board_ref = {0, 0};
  origin_mark_show();
  gfx_flush();
  return 0;
}

int relative_mode_toggle() {
  relative_mode = relative_mode ? 0 : 1;
  // Only switching on sets these up; switching off leaves the last point, the numeric cursor and
  // the cursor hook as they are.
  if (relative_mode) {
    int x = 0;
    int y = 0;
    cursor_pos_get(&x, &y);
    last_point_set(x, y);
    numeric_cursor_set(1);
    crsh_set_cursor_hook(no_cursor_hook);
  }
  screen_update();
  return 0;
}

void input_hooks_install() { hook_install(0, input_poll); }

void status_pos_clear() {
  // Counted back from the right edge: with 80 columns the field starts at column 57.
  const int col = stat_cols() - STATUS_POS_COLUMNS;
  stat_fill(0, col, STATUS_POS_COLUMNS, ' ');
}

void ptr_track_resume() { ptr_track = 1; }
int ptr_track_suspend() {
  ptr_track = 0;
  return 0;
}
int ptr_track_get() { return ptr_track; }
void input_ptr_resume() { ptr_track_resume(); }
int input_ptr_suspend() { return ptr_track_suspend(); }
int ptr_track_reset() {
  if (ptr_track) ptr_saved = 0;
  return 0;
}

void modes_reset() {
  engine_mode = MODE_NONE;
  relative_mode = 0;
  cmd_finish = nullptr;
  ptr_track = 0;
  ptr_saved = 0;
}

// ---- Zoom keys -----------------------------------------------------------------------------

// The cursor graphics are taken off and pointer tracking paused while the
// view changes under them.
int zoom_full_key() {
  crsh_hide();
  ptr_track_suspend();
  disp_zoom(ZOOM_FULL);
  // Suspending does not remember the earlier state, so tracking is on after this key even if it
  // was off before.
  ptr_track_resume();
  crsh_show();
  return 0;
}
int zoom_in() {
  disp_zoom(ZOOM_IN);
  return 0;
}
int zoom_out() {
  disp_zoom(ZOOM_OUT);
  return 0;
}
int zoom_pan() {
  disp_zoom(ZOOM_PAN);
  return 0;
}
