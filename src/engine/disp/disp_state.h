// Display state: the display-item switches and the draw modes that decide
// what a redraw shows and how (solid or XOR), the drawing settings the option
// pages write directly, and the view's scale, origin and window.
#pragma once

#include <cstdint>

// ---- Display items -----------------------------------------------------------------
// Three bytes of switches; item i is bit i % 8 of byte i / 8.
extern uint8_t disp_flags[3];

enum : int {
  DISP_BOARD_OUTLINE = 0,
  DISP_CMP_PIN = 1,
  DISP_CMP_OUTLINE = 2,
  DISP_CMP_REFDES = 3,
  DISP_CMP_VALUE = 4,
  DISP_TEXT = 5,
  DISP_VIA = 6,
  DISP_RATSNEST = 7,
  DISP_GRID = 8,
  DISP_FORCE_VECTORS = 9,
  DISP_HISTOGRAMS = 10,
  DISP_PIN1_MARK = 11,
  DISP_SELECTIVE = 13,
  DISP_CONN_ERRORS = 14,
  DISP_DRC_ERRORS = 15,
  DISP_WYSIWYG = 16,
  DISP_VISUAL_CLEARANCE = 17,
  DISP_ALWAYS_SMD = 18,
  DISP_ITEMS = 19,
};

// The registry value of item i ("Settings\Display items"); null for the
// items without one and for i outside 0..18.
const char* disp_flag_name(int item);
// 1 when item i is on (0 for i outside 0..23).
int disp_flag(int item);
void disp_flag_set(int item, int on);
// The start-up switches: "++++-++------+--+--", character i for item i, any
// character but '-' switching it on; the items past the text are off.
void disp_flags_default();
// Sets the switches from such a text (at most 24 characters).
void disp_flags_from_text(const char* text);
// Remembers the present switches as the ones last drawn.
void disp_flags_drawn();
// Whether the switches differ from the ones last drawn.
int disp_flags_changed();
// Set when a display change needs a full redraw (disp_redraw_if_changed).
extern int disp_redraw_requested;

// ---- Draw modes --------------------------------------------------------------------
// One bit per item: set draws it solid, clear draws it in XOR.
extern uint32_t draw_modes;

enum : int {
  DM_CMP_OUTLINE = 0,
  DM_CMP_TEXT = 1,
  DM_CMP_PINS = 2,
  DM_TRACE = 3,
  DM_TEXT = 4,
  DM_PAD_HIGHLIGHT = 5,
  DM_RATSNEST = 6,
  DM_SERVICE_LINES = 7,
  DM_TEXT_MARKERS = 8,
  DM_FORCE_VECTORS = 9,
  DM_HISTOGRAM = 10,
  DM_POLYGONS = 11,
  DM_CLEARANCE = 12,
  DM_ITEMS = 13,
};

// The registry value of item i ("Settings\Draw modes"); null outside 0..12.
const char* draw_mode_name(int item);
// The start-up modes from "OOOOOXOXXOOOO": 'X' clears the item's bit, any
// other character sets it; the bits above 12 stay as they are.
void draw_modes_parse();
// Sets the 13 bits from such a text.
void draw_modes_from_text(const char* text);
// The raster-operation bit an item adds: 1 (XOR) when its mode is clear.
int draw_mode_xor(int item);

// ---- Drawing settings --------------------------------------------------------------
// "Drill marks": 0 none, 1 cross, 2 hole (1 at start).
extern int drill_mark_setting;
// "Polygon fill style": 0..3 (1 at start); 2 hides copper areas, 3 draws
// their outlines only.
extern int poly_fill_style;
// "Pin marks": 0 square, 1 cross (1 at start).
extern int pin_mark_style;
// Pads drawn filled (1 at start).
extern int filled_pads;

// Fixed colours of the drawing.
constexpr int COLOUR_CLEARANCE = 8;
constexpr int COLOUR_INNER_PAD = 8;
constexpr int COLOUR_LAYER_DEFAULT = 1;
// The board outline (pale green-grey): no layer's default colour, nor the
// grid's.
constexpr int COLOUR_BOARD_OUTLINE = 16;
constexpr int COLOUR_PAD_MARK = 15;
constexpr int COLOUR_GRID = 7;
constexpr int COLOUR_MARK = 15;

// ---- View ----------------------------------------------------------------------------
// Whole design units per pixel (at least 1; 16 at start): the view's scale
// (design units per 100 pixels) / 100 + 1, taken from the view's surface by
// every redraw.
extern int32_t view_scale;
// The design point at the view's lower-left pixel.
extern int32_t view_x0, view_y0;
// The view window in design units; x1 is NO_POINT until the view painted.
struct view_window_rec {
  int32_t x0, y0, x1, y1;
};
extern view_window_rec view_win;
// Snapping of point input to the grid (view_window_compute).
extern int view_snap;
// The view origin; values below -26999 become -27000.
void view_origin_set(int32_t x, int32_t y);
// The view window for the view's real size in pixels (the shape editor calls
// it when it ends): see disp_state.cpp.
void view_window_compute();
// The view's client size in pixels used by view_window_compute (the front
// end sets it; 640 x 350 until then).
void view_client_size_set(int width, int height);

// Back to the start state (tests call it between cases).
void disp_state_reset();
