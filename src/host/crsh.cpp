/*
 * Keeps a table of XOR drawing callbacks in step with the cursor, with one shared record for
 * position, anchor, flags and rest timer. A move erases at the old position, stores the new one
 * and redraws; once the timer has run out, the rest check swaps in the fuller drawings. Erasing
 * repeats the drawing, so what a callback reads (cursor, anchor, colour) must not change until
 * crsh_erase_all has run. The built-in rectangle and line are callbacks in the same table.
 */
#include "host/crsh.h"

#include "host/drw.h"
#include "host/evq.h"
#include "host/status.h"
#include "libs/pforce/tmr.h"

namespace {

constexpr const char* SOURCE_NAME = "crsh.cpp";

struct crsh_state_rec {
  crshfunc table[CRSH_MAX] = {};
  uint16_t states[CRSH_MAX] = {};
  int count = 0;
  // At most one of these two flags is true; they tell crsh_erase_all which modes undo what is on
  // the surface.
  bool normal_shown = false;
  bool rest_shown = false;
  int32_t x = 0, y = 0;    // cursor position of the drawings
  int32_t ax = 0, ay = 0;  // anchor of the rubber bands
  tmr_rec* timer = nullptr;
  bool moving = false;
  int shown = 1;
  crsh_cursor_hook hook = nullptr;
  int32_t hook_x = 0, hook_y = 0;
  int user_state = 0;
  // Rubber bands.
  int box_color = 8;
  int line_color = 8;
  int line_mode = 0;
  int leg_kind = 0;
  int32_t leg_lx = 0, leg_ly = 0;
  int32_t bend_x = 0, bend_y = 0;
};

crsh_state_rec cs;

int find(crshfunc fn) {
  for (int i = 0; i < cs.count; ++i)
    if (cs.table[i] == fn) return i;
  return -1;
}

void restart_timer() {
  if (cs.timer) tmr_set(cs.timer, CRSH_REST_DELAY);
}

// The rest check proper.
void rest_check() {
  if (!cs.timer || tmr_left(cs.timer) != 0 || cs.rest_shown) return;
  crsh_erase_all();
  // The results are not stored: states must keep the value from the normal drawing, from which
  // crsh_erase_all chooses mode 3 or 1.
  for (int i = 0; i < cs.count; ++i) cs.table[i](cs.x, cs.y, cs.states[i] > 0 ? 2 : 0);
  cs.rest_shown = true;
  restart_timer();
}

int32_t iabs(int32_t v) { return v < 0 ? -v : v; }

// ---- The rubber-band rectangle ----
int box_func(int32_t x, int32_t y, int mode) {
  // The mode does not matter, because in XOR the same four edges both draw and erase. Returning 0
  // means there is no fuller drawing.
  drw_box(cs.ax, cs.ay, x, y, cs.box_color, 0, 0, 1);
  return 0;
}

// ---- The rubber-band line ----
int line_func(int32_t x, int32_t y, int mode) {
  int kind;
  // Erasing reuses the stored leg kind instead of choosing again, so the same legs are drawn even
  // if the line mode has changed since.
  if (mode == 1) {
    kind = cs.leg_kind;
  } else {
    kind = crsh_leg_kind(x, y, cs.ax, cs.ay, cs.line_mode, cs.leg_kind, cs.leg_lx, cs.leg_ly);
    cs.leg_kind = kind;
    cs.leg_lx = x;
    cs.leg_ly = y;
  }
  if (kind == 3) {
    drw_line(cs.ax, cs.ay, x, y, 0, cs.line_color, 0, 0, 1);
    return 0;
  }
  int32_t bx, by;
  crsh_bend_point(kind, x, y, cs.ax, cs.ay, &bx, &by);
  cs.bend_x = bx;
  cs.bend_y = by;
  // A first leg of zero length leaves one line, and the cursor counts as the bend: anchor (0, 0),
  // cursor (0, 50) and kind 1 bend at (0, 0), recorded as (0, 50).
  if (bx == cs.ax && by == cs.ay) {
    cs.bend_x = x;
    cs.bend_y = y;
    drw_line(cs.ax, cs.ay, x, y, 0, cs.line_color, 0, 0, 1);
    return 0;
  }
  drw_line(bx, by, x, y, 0, cs.line_color, 0, 0, 1);
  drw_line(cs.ax, cs.ay, bx, by, 0, cs.line_color, 0, 0, 1);
  return 0;
}

}  // namespace

void crsh_install(crshfunc fn, int32_t x, int32_t y) {
  if (!fn) return;
  if (!cs.timer)
    cs.timer = tmr_create(CRSH_REST_DELAY);
  else
    restart_timer();
  // Erase before the anchor changes: all entries share it, so installing one callback moves it for
  // the others too.
  crsh_erase_all();
  if (find(fn) >= 0) {
    stat_message("\n\rDouble entry of 'crshfunc': %s (%d) ", SOURCE_NAME, __LINE__);
    return;
  }
  if (cs.count >= CRSH_MAX) {
    stat_message("\n\rOut of 'crshfunc' array: %s (%d) ", SOURCE_NAME, __LINE__);
    return;
  }
  cs.table[cs.count] = fn;
  cs.states[cs.count] = 0;
  ++cs.count;
  cs.ax = x;
  cs.ay = y;
  crsh_draw_all();
}

void crsh_remove(crshfunc fn, int complain) {
  int i = find(fn);
  if (i < 0) {
    if (complain)
      stat_message("\n\rAttempt to remove a not installed crshfunc: %s (%d) ", SOURCE_NAME,
                   __LINE__);
    return;
  }
  // Only this callback's drawing is undone; the shown flags stay, as the other entries remain on
  // the surface.
  if (cs.normal_shown) {
    cs.states[i] = static_cast<uint16_t>(fn(cs.x, cs.y, 1));
  } else if (cs.rest_shown) {
    cs.states[i] = static_cast<uint16_t>(fn(cs.x, cs.y, cs.states[i] > 0 ? 3 : 1));
  }
  for (int k = i; k + 1 < cs.count; ++k) {
    cs.table[k] = cs.table[k + 1];
    cs.states[k] = cs.states[k + 1];
  }
  --cs.count;
  cs.table[cs.count] = nullptr;
  cs.states[cs.count] = 0;
  if (cs.count == 0) {
    tmr_delete(cs.timer);
    cs.timer = nullptr;
  }
}

void crsh_uninstall(crshfunc fn) { crsh_remove(fn, 1); }

void crsh_remove_all() {
  crsh_erase_all();
  for (int i = 0; i < CRSH_MAX; ++i) {
    cs.table[i] = nullptr;
    cs.states[i] = 0;
  }
  cs.count = 0;
  tmr_delete(cs.timer);
  cs.timer = nullptr;
}

int crsh_draw_all() {
  if (cs.normal_shown || cs.rest_shown) return 1;
  for (int i = 0; i < cs.count; ++i)
    cs.states[i] = static_cast<uint16_t>(cs.table[i](cs.x, cs.y, 0));
  cs.normal_shown = true;
  return 0;
}

int crsh_erase_all() {
  int was = cs.normal_shown || cs.rest_shown;
  if (cs.normal_shown) {
    for (int i = 0; i < cs.count; ++i)
      cs.states[i] = static_cast<uint16_t>(cs.table[i](cs.x, cs.y, 1));
  } else if (cs.rest_shown) {
    for (int i = 0; i < cs.count; ++i)
      cs.states[i] = static_cast<uint16_t>(cs.table[i](cs.x, cs.y, cs.states[i] > 0 ? 3 : 1));
  }
  cs.normal_shown = false;
  cs.rest_shown = false;
  return was;
}

void crsh_move(int32_t x, int32_t y) {
  // A waiting move noted by crsh_input_pending forces a redraw and a new rest period even at an
  // unchanged position.
  if (x == cs.x && y == cs.y && !cs.moving) {
    rest_check();
  } else {
    restart_timer();
    crsh_erase_all();
    cs.x = x;
    cs.y = y;
    crsh_draw_all();
  }
  cs.moving = false;
}

void crsh_rest_check() {
  if (!cs.moving) rest_check();
}

void crsh_set_cursor(int32_t x, int32_t y) {
  crsh_move(x, y);
  // The hook has its own remembered position, since crsh_move can also be called directly. It is
  // updated without a hook too, so a hook set later starts with the latest one.
  if (x != cs.hook_x || y != cs.hook_y) {
    if (cs.hook) cs.hook(x, y);
    cs.hook_x = x;
    cs.hook_y = y;
  }
}

void crsh_set_cursor_hook(crsh_cursor_hook fn) {
  cs.hook = fn;
  if (fn) fn(cs.hook_x, cs.hook_y);
}

int crsh_hide() {
  int old = cs.shown;
  cs.shown = 0;
  crsh_erase_all();
  return old;
}

int crsh_show() {
  int old = cs.shown;
  cs.shown = 1;
  crsh_draw_all();
  return old;
}

int crsh_input_pending() {
  input_idle();
  input_event ev{};
  if (evq_peek(&ev) == 0) return 0;
  if (ev.kind == EV_KEY || ev.kind == EV_BUTTONS) return 1;
  if (ev.kind == EV_MOVE) {
    cs.moving = true;
    return 1;
  }
  cs.moving = false;
  return 0;
}

void crsh_state_set(int v) { cs.user_state = v; }
int crsh_state_get() { return cs.user_state; }

void crsh_cursor_get(int32_t* x, int32_t* y) {
  if (x) *x = cs.x;
  if (y) *y = cs.y;
}

void crsh_anchor_get(int32_t* x, int32_t* y) {
  if (x) *x = cs.ax;
  if (y) *y = cs.ay;
}

int crsh_count() { return cs.count; }
crshfunc crsh_entry(int i) { return i >= 0 && i < cs.count ? cs.table[i] : nullptr; }
int crsh_entry_state(int i) { return i >= 0 && i < cs.count ? cs.states[i] : 0; }
int crsh_shown_kind() { return cs.normal_shown ? 1 : (cs.rest_shown ? 2 : 0); }

// ---- Rubber-band rectangle ----

void crsh_box_install(int32_t x, int32_t y) { crsh_install(box_func, x, y); }
void crsh_box_begin(int32_t x, int32_t y) { crsh_install(box_func, x, y); }
void crsh_box_remove() { crsh_remove(box_func, 1); }

void crsh_box_color_set(int color) {
  // Erase in the old colour first; XOR with another colour would not cancel the pixels.
  crsh_erase_all();
  cs.box_color = color;
  crsh_draw_all();
}

// ---- Rubber-band line ----

int crsh_leg_kind(int32_t x, int32_t y, int32_t ax, int32_t ay, int mode, int prev_kind, int32_t lx,
                  int32_t ly) {
  if (mode == 1) return 0;
  if (mode >= 2) return 3;
  int kind;
  // Crossing the anchor's row selects kind 1 and wins over crossing its column. With anchor (0,
  // 0), last cursor (50, -2) and cursor (50, 3), the row is crossed and the line bends at (50, 0).
  // The 64-bit differences cannot overflow.
  if ((int64_t(y) - ay > 0) != (int64_t(ly) - ay > 0))
    kind = 1;
  else if ((int64_t(x) - ax > 0) != (int64_t(lx) - ax > 0))
    kind = 2;
  else
    kind = prev_kind;
  // Without a previous kind the shorter side becomes the first leg: dx 30 and dy 10 give kind 2,
  // and a tie gives kind 1.
  if (kind == 0) {
    int64_t dx = int64_t(x) - ax, dy = int64_t(y) - ay;
    kind = (dx < 0 ? -dx : dx) > (dy < 0 ? -dy : dy) ? 2 : 1;
  }
  return kind;
}

void crsh_bend_point(int kind, int32_t x, int32_t y, int32_t ax, int32_t ay, int32_t* bx,
                     int32_t* by) {
  switch (kind) {
    case 1:
      *bx = x;
      *by = ay;
      return;
    case 2:
      *bx = ax;
      *by = y;
      return;
    case 0: {
      int32_t dx = iabs(x - ax), dy = iabs(y - ay);
      int32_t d = dx < dy ? dx : dy;
      if (dx >= dy) {
        // From a ratio of 8:3 the straight leg starts at the anchor, below it the diagonal does.
        // From (0, 0), cursor (100, 30) has 300 >= 240 and bends at (70, 0); cursor (100, 50) has
        // 300 < 400 and bends at (50, 50).
        if (3 * int64_t(dx) >= 8 * int64_t(dy)) {
          *bx = x > ax ? x - dy : x + dy;
          *by = ay;
        } else {
          *bx = x > ax ? ax + d : ax - d;
          *by = y;
        }
      } else {
        if (3 * int64_t(dy) >= 8 * int64_t(dx)) {
          *bx = ax;
          *by = y > ay ? y - dx : y + dx;
        } else {
          *bx = x;
          *by = y > ay ? ay + d : ay - d;
        }
      }
      return;
    }
    default:
      *bx = x;
      *by = y;
      return;
  }
}

void crsh_line_install(int32_t x, int32_t y, int mode) {
  if (mode != -1) cs.line_mode = mode;
  if (find(line_func) < 0) {
    // A new line starts without a previous leg kind, at the present cursor.
    // (An installed line keeps its leg, so that its erasure matches.)
    cs.leg_kind = 0;
    // With the last cursor equal to the present one, the first drawing sees no crossing and
    // chooses by the longer side.
    cs.leg_lx = cs.x;
    cs.leg_ly = cs.y;
  }
  crsh_install(line_func, x, y);
}

void crsh_line_install_straight(int32_t x, int32_t y) { crsh_line_install(x, y, 2); }
void crsh_line_remove() { crsh_remove(line_func, 1); }

void crsh_line_mode_set(int mode) {
  if (mode == -1) return;
  crsh_erase_all();
  cs.line_mode = mode;
  crsh_draw_all();
}

int crsh_line_color_set(int color) {
  int old = cs.line_color;
  crsh_erase_all();
  cs.line_color = color;
  crsh_draw_all();
  return old;
}

void crsh_line_bend(int32_t* x, int32_t* y) {
  if (x) *x = cs.bend_x;
  if (y) *y = cs.bend_y;
}

void crsh_set_anchor(int32_t x, int32_t y) {
  // Hiding erases with the old anchor. Drawings that were already hidden stay hidden.
  int was = crsh_hide();
  cs.ax = x;
  cs.ay = y;
  if (was) crsh_show();
}

void crsh_reset() {
  // The timer is freed first because the assignment overwrites its pointer. Unlike
  // crsh_remove_all, this calls no callback to erase.
  tmr_delete(cs.timer);
  cs = crsh_state_rec();
}
