// Text mode: placing, changing, moving and deleting board texts. The text
// state (text, sizes, layer, angle) stays between the commands; every
// placement passes the clearance check of texts against pads and copper.
#include "engine/ui/text_mode.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/layers.h"
#include "engine/db/text.h"
#include "engine/db/units.h"
#include "engine/disp/draw.h"
#include "engine/edit/board_text.h"
#include "engine/ui/engine_dialogs.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "host/crsh.h"
#include "host/errors.h"
#include "host/evq.h"
#include "host/font.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/str.h"

namespace {

constexpr int kRopXor = 1;
constexpr int kKeyF3 = 515;
constexpr int kLinePercentMax = 25;
// Columns of status line 0 kept for the cursor position at its right end.
constexpr int kPositionField = 23;

text_mode_state st;
txt_rec* current = nullptr;
int32_t cursor_box[4] = {0, 0, 0, 0};
int32_t mark_box[4] = {0, 0, 0, 0};

int32_t line_of(const text_mode_state& s) {
  return static_cast<int32_t>(int64_t(s.height) * s.line / 1000);
}

bool selection_valid(int layer) {
  return layer == 0 || layer == TXT_LAYER_0_MIRRORED || (layer >= 1 && layer <= num_layers);
}

void show_layer_status() {
  const std::string name = layer_name(st.layer);
  stat_print(message_fmt(MSG_TEXT_LAYER, name.c_str()).c_str());
}

// The text at the cursor: its box, or the text itself after a rest.
int text_crsh(int32_t x, int32_t y, int mode) {
  txt_rec t{};
  text_state_to_record(st, x, y, &t);
  const int32_t angle = txt_layer_angle(t.layer, t.rot);
  const int ghost = ghost_color_get();
  switch (mode) {
    case 0:
      font_text_bbox(t.text, x, y, t.width, t.height, line_of(st), 4, angle, &cursor_box[0],
                     &cursor_box[1], &cursor_box[2], &cursor_box[3]);
      draw_box(cursor_box[0], cursor_box[1], cursor_box[2], cursor_box[3], ghost, 0, 0, kRopXor);
      break;
    case 1:
      draw_box(cursor_box[0], cursor_box[1], cursor_box[2], cursor_box[3], ghost, 0, 0, kRopXor);
      break;
    case 2:
    case 3:
      draw_text(t.text, x, y, t.width, t.height, line_of(st), ghost, 4, angle, kRopXor);
      break;
    default:
      break;
  }
  return 1;
}

// The keys while a text is placed: the middle button turns it by -90
// degrees, F3 steps the layer.
int place_rotate_key(int) {
  const int was = crsh_hide();
  st.angle = ((st.angle - 5760) % ANGLE_FULL + ANGLE_FULL) % ANGLE_FULL;
  show_layer_status();
  if (was) crsh_show();
  return 0;
}

int place_layer_key(int) {
  const int was = crsh_hide();
  st.layer = text_layer_step(st.layer, 1);
  show_layer_status();
  if (was) crsh_show();
  return 0;
}

void place_keys_bind() {
  key_bind(KEY_MBUTTON, place_rotate_key);
  key_bind(kKeyF3, place_layer_key);
}

// The keys while a text is picked: the selected layer steps.
void show_pick_layer() {
  const std::string name = layer_name(st.layer);
  const int col = std::max(0, stat_cols() - kPositionField - 1 - static_cast<int>(name.size()));
  stat_print_at(col, name.c_str());
}
int pick_layer_forward(int) {
  st.layer = text_layer_step(st.layer, 1);
  show_pick_layer();
  return 0;
}
int pick_layer_back(int) {
  st.layer = text_layer_step(st.layer, -1);
  show_pick_layer();
  return 0;
}

// Asks for points until one picks the nearest text on the selected layer:
// it becomes the current text and its values the state. Null when
// cancelled.
txt_rec* text_pick(message_id<> prompt) {
  if (!selection_valid(st.layer)) st.layer = 0;
  const keypre_handler m = key_bind(KEY_MBUTTON, pick_layer_forward);
  const keypre_handler plus = key_bind(KEY_PAD_PLUS, pick_layer_forward);
  const keypre_handler minus = key_bind(KEY_PAD_MINUS, pick_layer_back);
  txt_rec* found = nullptr;
  for (;;) {
    show_pick_layer();
    int32_t x, y;
    last_point_get(&x, &y);
    if (get_point(prompt, &x, &y) == POINT_CANCEL) break;
    found = txt_nearest(x, y, st.layer);
    if (!found) {
      show_error(ERR_NO_TEXT_HERE);
      continue;
    }
    current = found;
    text_state_from_record(found, &st);
    show_layer_status();
    break;
  }
  key_bind(KEY_MBUTTON, m);
  key_bind(KEY_PAD_PLUS, plus);
  key_bind(KEY_PAD_MINUS, minus);
  return found;
}

// The outline of the stored text in "Mark color" (XOR: drawn twice it goes).
void mark_box_draw(const txt_rec* t, bool compute) {
  if (compute) {
    const int32_t line = static_cast<int32_t>(int64_t(t->height) * t->line / 1000);
    font_text_bbox(t->text, t->x, t->y, t->width, t->height, line, 4,
                   txt_layer_angle(t->layer, t->rot), &mark_box[0], &mark_box[1], &mark_box[2],
                   &mark_box[3]);
  }
  draw_box(mark_box[0], mark_box[1], mark_box[2], mark_box[3], mark_color_get(), 0, 0, kRopXor);
  gfx_flush();
}

// Places the current text (or, without one, a new text) from the state at
// (x, y) when the clearance check passes; error 1 otherwise. 1 placed.
int place_checked(int32_t x, int32_t y) {
  txt_rec t{};
  text_state_to_record(st, x, y, &t);
  if (!drc_check_txt(&t, 0)) {
    show_error(ERR_CLEARANCE_VIOLATION);
    return 0;
  }
  st.x = x;
  st.y = y;
  if (current)
    board_text_update(current, t);
  else
    current = board_text_add(t);
  return 1;
}

// The finish callback while the change dialog is open: the mark goes, and
// text mode ends.
bool change_finished = false;
int change_finish() {
  change_finished = true;
  mark_box_draw(nullptr, false);
  stat_clear_line0();
  return text_mode_exit();
}

// The text dialog on the state; 1 confirmed.
int state_dialog(int create) {
  char text[TXT_TEXT_MAX + 1];
  str_copy(text, st.text, sizeof text);
  int16_t height = static_cast<int16_t>(std::min(st.height, 32767));
  int16_t width = static_cast<int16_t>(std::min(st.width, 32767));
  int16_t percent = static_cast<int16_t>(text_line_percent(st.line));
  int layer = st.layer;
  int angle = st.angle;
  if (!board_text_dialog(text, sizeof text, &height, &width, &percent, &layer, &angle, create))
    return 0;
  str_copy(st.text, text, sizeof st.text);
  // Sizes that no text can have keep the old values.
  if (height > 0) st.height = height;
  if (width > 0) st.width = width;
  st.line = text_line_per_mille(percent);
  st.layer = selection_valid(layer) ? layer : 0;
  st.angle = (angle % ANGLE_FULL + ANGLE_FULL) % ANGLE_FULL;
  return 1;
}

}  // namespace

int text_layer_step(int layer, int dir) {
  std::vector<int> order;
  order.push_back(0);
  for (int p = 0; p < num_layers; ++p) {
    if (p == 0)
      order.push_back(LAYER_TOP);
    else if (p == num_layers - 1)
      order.push_back(LAYER_BOTTOM);
    else
      order.push_back(layer_code_to_num(p));
  }
  order.push_back(TXT_LAYER_0_MIRRORED);
  const auto it = std::find(order.begin(), order.end(), layer);
  if (it == order.end()) return 0;
  const int n = static_cast<int>(order.size());
  const int i = static_cast<int>(it - order.begin());
  return order[((i + (dir >= 0 ? 1 : -1)) % n + n) % n];
}

void text_state_to_record(const text_mode_state& s, int32_t x, int32_t y, txt_rec* out) {
  out->next = nullptr;
  out->x = x;
  out->y = y;
  out->height = static_cast<uint16_t>(s.height);
  out->width = static_cast<uint16_t>(s.width);
  out->line = static_cast<uint16_t>(s.line);
  if (s.layer == TXT_LAYER_0_MIRRORED) {
    out->layer = 0;
    out->rot = static_cast<int16_t>(s.angle - ANGLE_FULL);
  } else {
    out->layer = static_cast<uint8_t>(s.layer);
    out->rot = static_cast<int16_t>(s.angle);
  }
  str_copy(out->text, s.text, sizeof out->text);
  out->flag = 0;
}

void text_state_from_record(const txt_rec* t, text_mode_state* s) {
  str_copy(s->text, t->text, sizeof s->text);
  s->height = t->height;
  s->width = t->width;
  s->line = t->line;
  s->x = t->x;
  s->y = t->y;
  s->layer = txt_layer_value(t);
  const int rot = s->layer == TXT_LAYER_0_MIRRORED ? t->rot + ANGLE_FULL : t->rot;
  s->angle = (rot % ANGLE_FULL + ANGLE_FULL) % ANGLE_FULL;
}

int text_line_percent(int per_mille) { return per_mille / 10; }
int text_line_per_mille(int percent) { return std::clamp(percent, 0, kLinePercentMax) * 10; }

int text_mode_enter() {
  if (engine_mode == MODE_TEXT) return 1;
  if (engine_mode != MODE_NONE) return 0;
  engine_mode = MODE_TEXT;
  stat_clear_line0();
  crsh_line_color_set(mark_color_get());
  current = nullptr;
  // The layer and the angle stay; text and sizes start again.
  const int layer = st.layer, angle = st.angle;
  st = text_mode_state{};
  st.layer = layer;
  st.angle = angle;
  cmd_finish_set(text_mode_exit);
  return 1;
}

int text_mode_exit() {
  mode_finish_common();
  prompt_clear();
  gfx_flush();
  return 1;
}

int text_new() {
  if (!state_dialog(1)) {
    stat_clear_line0();
    return 0;
  }
  current = nullptr;
  stat_print(message_text(MSG_NEW_TEXT_PLACE));
  place_keys_bind();
  int32_t x = st.x, y = st.y;
  last_point_get(&x, &y);
  crsh_install(text_crsh, x, y);
  int placed = 0;
  while (!placed) {
    if (get_point(MSG_NONE, &x, &y) == POINT_CANCEL) break;
    const int was = crsh_hide();
    placed = place_checked(x, y);
    if (was) crsh_show();
  }
  crsh_remove(text_crsh, 0);
  keys_reset();
  stat_clear_line0();
  return placed;
}

int text_change() {
  txt_rec* t = text_pick(MSG_CHANGE_TEXT_PICK);
  if (!t) return 0;
  mark_box_draw(t, true);
  change_finished = false;
  const cmd_finish_fn before = cmd_finish_set(change_finish);
  const int ok = state_dialog(0);
  if (change_finished) {
    // The front end finished the command while the dialog was open: the
    // mark is gone and text mode is off.
    text_state_from_record(t, &st);
    return 0;
  }
  cmd_finish_set(before ? before : text_mode_exit);
  mark_box_draw(t, false);
  if (!ok) {
    text_state_from_record(t, &st);
    return 0;
  }
  if (!place_checked(t->x, t->y)) text_state_from_record(t, &st);
  return 1;
}

int text_move() {
  txt_rec* t = text_pick(MSG_MOVE_TEXT_PICK);
  if (!t) return 0;
  place_keys_bind();
  crsh_line_install_straight(t->x, t->y);
  crsh_install(text_crsh, t->x, t->y);
  int32_t x = t->x, y = t->y;
  for (;;) {
    if (get_point(MSG_NONE, &x, &y) == POINT_CANCEL) break;
    const int32_t ox = t->x, oy = t->y;
    const int was = crsh_hide();
    const int placed = place_checked(x, y);
    if (was) crsh_show();
    if (placed && (ox != x || oy != y)) {
      show_layer_status();
      crsh_set_anchor(x, y);
    }
  }
  crsh_remove(text_crsh, 0);
  crsh_line_remove();
  keys_reset();
  return 1;
}

int text_delete() {
  txt_rec* t = text_pick(MSG_DELETE_TEXT_PICK);
  if (!t) return 0;
  mark_box_draw(t, true);
  int answer = 'N';
  ask_yes_no_msg(MSG_DELETE_MARKED_ITEM, &answer);
  mark_box_draw(t, false);
  if (answer == 'Y') board_text_remove(t);
  crsh_remove_all();
  current = nullptr;
  return 1;
}

const text_mode_state& text_state_get() { return st; }
void text_state_set(const text_mode_state& s) { st = s; }
txt_rec* text_current() { return current; }

void text_mode_reset() {
  st = text_mode_state{};
  current = nullptr;
}
