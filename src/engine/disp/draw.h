// Drawing of the design objects: thin primitives in design units, texts with
// the stroke font, the grid dots, pads and vias, copper of every kind, board
// texts and the pad marks of the net highlight.
//
// Every function takes the raster-operation flags last: 0 draw, 2 erase, 1
// added for XOR, 8 overwrite. Objects are drawn and erased in pairs; an item
// whose draw mode is clear (disp_state.h) gets the XOR bit, so that drawing it
// twice takes it off again.
#pragma once

#include <cstdint>

struct pad_handle;
struct trc_handle;
struct txt_rec;

// ---- Primitives (width, colour, colour mode, style, rop; host/drw.h) ------------
void draw_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width, int colour,
               int colour_mode, int style, int rop);
void draw_box(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int colour, int colour_mode, int fill,
              int rop);
void draw_arc(int32_t cx, int32_t cy, int32_t r, int32_t start, int32_t sweep, int32_t width,
              int colour, int colour_mode, int style, int rop);
void draw_circle(int32_t cx, int32_t cy, int32_t r, int colour, int colour_mode, int fill, int rop);
void draw_annulus(int32_t cx, int32_t cy, int32_t r1, int32_t r2, int colour, int colour_mode,
                  int style, int rop);
void draw_obround(int32_t cx, int32_t cy, int32_t r, int colour, int colour_mode, int fill, int rop,
                  int32_t half_width, int32_t half_height);
// The two diagonals of the square of half size h around (x, y).
void draw_cross(int32_t x, int32_t y, int32_t h, int colour, int rop);

// A text with the stroke font. A pending user break uses up the break and
// draws nothing; a text lower than 4 pixels (and a colour >= 0) shows only
// its frame.
void draw_text(const char* text, int32_t x, int32_t y, int32_t width, int32_t height, int32_t line,
               int colour, int align, int32_t angle, int rop);

// Grid dots over the window every "Visual grid distance"; when they would
// be 4 pixels or closer, the notice MSG_GRID_TOO_FINE instead.
void grid_dots_draw(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int rop);

// ---- Pads and vias ---------------------------------------------------------------
// The pin index that draws a clearance outline in pad_shape_draw.
constexpr int PAD_PIN_CLEARANCE = 65534;

void pad_draw_at(int32_t x, int32_t y, uint32_t net, int code, int pin, int32_t rotation,
                 uint32_t mask, int highlighted, int rop, int is_via);
// One layer group's shape (1 top, 2 bottom, 3 or any other value inner).
void pad_shape_draw(int32_t x, int32_t y, int group, int code, int pin, int32_t rotation,
                    int colour, int rop);
void pad_draw(const pad_handle* handle);
void pad_erase(const pad_handle* handle);
// The net-highlight mark: colour "Rats nest color" (select 0) or the pad
// mark colour (select 1).
void pad_mark_draw(const pad_handle* handle, int colour_select, int rop);
void pad_mark_at(int32_t x, int32_t y, int colour_select, int rop);

// ---- Copper ------------------------------------------------------------------------
// The object moved by (dx, dy), then turned by rotation about (cx, cy) (no
// turn for rotation 0). kind 0 normal, 1 highlighted, 2 the colour, colour
// mode, style and rop given (colour -2: the layer colour).
void trc_draw_mode(const trc_handle* handle, int32_t cx, int32_t cy, int32_t dx, int32_t dy,
                   int32_t rotation, int colour, int kind, int colour_mode, int style, int rop);
void trc_draw(const trc_handle* handle, int highlighted);
void trc_erase(const trc_handle* handle, int highlighted);
void trc_draw_colour(const trc_handle* handle, int32_t cx, int32_t cy, int32_t dx, int32_t dy,
                     int32_t rotation, int colour, int colour_mode, int style, int rop);
void trc_highlight_on(const trc_handle* handle);
void trc_highlight_off(const trc_handle* handle);

// ---- Texts -------------------------------------------------------------------------
// Layer 0 silkscreen (a negative angle: the bottom side), else a copper
// layer (mirrored on even layer numbers).
void txt_draw_layer(const char* text, int32_t x, int32_t y, int32_t width, int32_t height,
                    int32_t line, int layer, int32_t angle, int rop);
void txt_draw(const txt_rec* t);
void txt_erase(const txt_rec* t);
// The box of what drawing the board text covers, at the angles it may be
// drawn at (its own and mirrored), its stroke width included.
void txt_drawn_box(const txt_rec* t, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
