// Point and text input: the modal loops through which every interactive
// command reads its points, texts and rubber-band lines and arcs.
//
// Point input results: 1 cancelled (Esc, the right button, a window command),
// 2 coordinates typed in the coordinate dialog (keypad '*'), 3 the cursor
// position accepted (Enter or the left button). x and y are design units; a
// prompt is a message without arguments, MSG_NONE for none. On a cancel x, y
// and the last point keep their values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/prompts.h"
#include "libs/pelib/msgcat.h"

struct gseg;
struct garc;

enum : int { POINT_CANCEL = 1, POINT_TYPED = 2, POINT_CURSOR = 3 };

// Clears the input-cancelled flag, then point_input without the rubber band.
int get_point(message_id<> prompt, int32_t* x, int32_t* y);
// The same without clearing the flag: a window command that cancelled one
// point of a loop ends the whole loop.
int get_next_point(message_id<> prompt, int32_t* x, int32_t* y);
// The accepted point is the bend point of the two-leg rubber line; Space
// cycles the routing angle.
int get_bend_point(message_id<> prompt, int32_t* x, int32_t* y);
// Runs one point input with the routing angle set to `angle`, then restores it.
int get_bend_point_mode(message_id<> prompt, int32_t* x, int32_t* y, int angle, int bend);
// Repeats point_input_loop until its result is accepted: with the snap switch
// on, a cursor point off the grid is rounded to the nearest grid point
// (halves away from zero); outside the view window ERR_OUTSIDE_VIEW is shown
// and the point asked again.
int point_input(message_id<> prompt, int32_t* x, int32_t* y, int bend);
// One round of keys until Enter, the left button, Esc or keypad '*'.
int point_input_loop(message_id<> prompt, int32_t* x, int32_t* y, int bend);
// A short answer to the last point (such as "nothing here") that the next
// point input shows after its prompt, once, so that the prompt does not wipe
// it at once.
void prompt_note_set(const std::string& text);
// The coordinate dialog from (0, 0): 2 confirmed (x, y set), 1 cancelled
// (x, y untouched).
int get_point_typed(int32_t* x, int32_t* y);

void last_point_get(int32_t* x, int32_t* y);
void last_point_set(int32_t x, int32_t y);
// 1 when the last result came from the cursor, 0 when it was typed.
int point_source_get();
// T, B and digits toggle layers during point input while on.
void layer_keys_enable(int on);

// The routing angle of the rubber band: 0 two orthogonal legs, 1 one leg at
// 45 degrees, 2 one straight leg at any angle (initially 1).
void rubber_line_start(int32_t x, int32_t y, int any_angle);
// Index 0..2 sets the angle; other indexes are ignored.
void routing_angle_set(int index);
int routing_angle_get();

// The snap switch (fewer than 5 grid steps across the screen) and the view
// window in design units, kept by the view code. Until a window is set
// (x1 = NO_POINT) no point is refused as outside it.
void point_snap_set(int on);
int point_snap_get();
void view_win_set(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// ---- Text input -----------------------------------------------------------------------
// The edit-bar prompt (host/prompts.h) with the prompt message's text (none
// for MSG_NONE): 1 cancelled, 2 accepted with Enter, 513 accepted with the
// left button.
int get_text(message_id<> prompt, prompt_value value, int max_len, int keep_pointer);
// Blanks status line 0 up to the right-hand 80-column field.
void prompt_clear();

// ---- Layer-mask texts ----------------------------------------------------------------
// One character per stack position, '+' for a layer in the mask, '-' else;
// buffer holds at least num_layers + 1 bytes (33 always suffice).
char* layer_mask_text(uint32_t mask, char* buffer);
// The reverse: a '+' at stack position p adds that layer; other characters
// and positions outside the stack add nothing.
void layer_mask_parse(const char* text, uint32_t* mask);

// ---- Rubber-band line and arc input ---------------------------------------------------
// Asks for the next line segment (mode 0) or arc (mode 1) from (x, y). key1
// and key2 (0 none) toggle line and arc mode in the first step and the arc's
// direction in the second. On 2 or 3, *geometry points at the internal gseg
// or garc (copy it before the next call) and *mode holds the final mode.
// 1 cancelled.
int rubber_input(int32_t x, int32_t y, int colour, int snap_arcs, int any_angle, void** geometry,
                 int* mode, int resume, int key1, int key2);
void rubber_last_point(int32_t* x, int32_t* y);
int rubber_color_set(int colour);
// The arc snapping of rubber_input: the ends go to the grid, the centre to
// the nearer crossing of circles of the unchanged radius around them.
void rubber_arc_snap(garc* arc);

// ---- Set origin ------------------------------------------------------------------------
// Asks for a point (prompt MSG_PICK_NEW_ORIGIN) and makes it the board
// reference point:
// 1 set, 0 cancelled.
int origin_set();

// Registers the pointer-tracking switch with the host's prompts.
void input_services_register();
// Frees the rubber-band geometry (engine exit, before the geometry pools go).
void rubber_free();
// Back to the state at program start (tests call it between cases).
void point_input_reset();
