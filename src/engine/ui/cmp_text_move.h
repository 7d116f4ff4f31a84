// Moving and turning component texts with the cursor (Components Text
// position; the component-change dialog's text drag). The commands are
// declared in component_mode.h (cmp_text_move_any, cmp_text_move_of); here
// the drag and its parts.
#pragma once

#include <cstdint>

struct cmp_rec;

// The drag: asks for a point, takes the nearest shown name or alias text
// (of the chosen component when `given` is set), then places it at every
// further point until cancelled, and asks again. The middle button turns
// the text by 90 degrees. 1 when the user ends it, 0 after error 20 (no
// text found).
int cmp_text_move(int given);
// The nearest-text test of one component against the picked point: its
// shown name text, then its shown alias text, each taken when nearer than
// the best so far (ties keep the earlier).
void cmp_text_nearest(cmp_rec* c);
// The middle-button handler: turns the dragged text by 90 degrees. 0.
int cmp_text_rotate_key(int code);
// The cursor graphics of the dragged text: its box (mode 0 draw, 1 erase) or
// the text itself after the cursor rested (2 draw, 3 erase). 1.
int cmp_text_crsh(int32_t x, int32_t y, int mode);
// "name orient %4d" / "alias orient %4d" after the status column.
void cmp_text_orient_show();

// The state of a drag for the zoom keys of component mode: the cursor
// function and anchor to install again while a drag runs (fn null when none).
struct cmp_text_saved_cursor {
  int (*fn)(int32_t, int32_t, int) = nullptr;
  int32_t x = 0, y = 0;
};
cmp_text_saved_cursor cmp_text_saved_cursor_get();
// The text angle of the running (or last) drag, 1/64 degree.
int cmp_text_angle_get();

// Back to the start state (tests).
void cmp_text_move_reset();
