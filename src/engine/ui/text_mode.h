// Text mode and the board text commands.
#pragma once

#include <cstdint>

struct txt_rec;

// 1 when text mode is on or was entered, 0 when another mode is on.
int text_mode_enter();

// New text (text dialog, placed with the cursor); pick a text and move it,
// delete it after a question, or change it through the text dialog. Each
// returns 1 after one text was handled and 0 when the user cancels.
int text_new();
int text_move();
int text_delete();
int text_change();

// The finish callback: mode off, keys back, prompt line cleared. Returns 1.
int text_mode_exit();

// The text state kept between the commands while the program runs: the
// values of the text being placed or last picked.
struct text_mode_state {
  char text[27] = "";
  int height = 120, width = 90;
  int line = 100;  // per mille of the height
  int32_t x = 0, y = 0;
  // 0 no copper layer, -3 layer 0 drawn mirrored, else a copper layer
  // (internal number).
  int layer = 0;
  int angle = 0;  // 1/64 degree, 0..23039
};
const text_mode_state& text_state_get();
void text_state_set(const text_mode_state& s);
// The current text (the one placed or picked last); null when none.
txt_rec* text_current();

// The layer selection after `layer`, stepping forward (dir > 0: no layer,
// top, the inner layers in stack order, bottom, -3, no layer again) or
// backward.
int text_layer_step(int layer, int dir);
// The stored form of a state (layer -3 is layer 0 with rotation angle -
// 23040) at (x, y), and back.
void text_state_to_record(const text_mode_state& s, int32_t x, int32_t y, txt_rec* out);
void text_state_from_record(const txt_rec* t, text_mode_state* s);
// The dialogs' line width in percent and the stored per mille: percent =
// per mille / 10; percent above 25 is taken as 25, below 0 as 0.
int text_line_percent(int per_mille);
int text_line_per_mille(int percent);

// Back to the start state (tests).
void text_mode_reset();
