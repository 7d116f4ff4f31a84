// Units and coordinate texts, display settings and grids.
//
// Coordinates are integer design units (1/(1200 r) inch, r the first value
// of the design's scale ratio); the user sees and types them in the board
// unit: mils, millimetres or design units. A coordinate text may start with a
// unit letter ('I' mils, 'M' millimetres, 'S' design units) that then sticks
// for later texts without one. The module also holds the small accessors
// through which the option pages and the settings code read and write the
// display settings, the design name, and the lists of standard grids.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Units -------------------------------------------------------------------------

// The board unit ("Board unit"): 0 design units, 1 mils, 2 millimetres.
extern int disp_unit;
constexpr int UNIT_DESIGN = 0;
constexpr int UNIT_MIL = 1;
constexpr int UNIT_MM = 2;

// Buffers of the text writers hold at least this many bytes.
constexpr size_t COORD_TEXT_SIZE = 32;

// Millimetres with at most two decimals (more are read and ignored) to
// design units: (h * r * 120 + 127) / 254 for h hundredths of a millimetre,
// negated for '-'. Blanks around the number are trimmed. The valid switch
// (coord_text_valid) is set when the text held a number and nothing else.
// Results beyond the 32-bit range are clamped.
int32_t mm_text_to_units(const char* text);
// The same in mils: (h * r * 12 + 500) / 1000 for h hundredths of a mil.
int32_t mil_text_to_units(const char* text);
// Design units to a millimetre or mil text in `buffer` (COORD_TEXT_SIZE
// bytes). With is_signed a negative value gets '-' and its absolute value;
// without, the value is shown as an unsigned 32-bit number.
//   mm,  r = 1: "%u.%02u" hundredths;  other r: "%u.%03u" thousandths.
//   mil, r = 1: "%u.%01u" tenths;      other r: "%u.%02u" hundredths.
char* units_to_mm_text(int32_t v, char* buffer, int is_signed);
char* units_to_mil_text(int32_t v, char* buffer, int is_signed);

// A coordinate in the board unit: "I " + mil text, "M " + millimetre text
// (the blank left out before a '-'), or "S %d" (signed) / "S %u".
char* coord_to_text(int32_t v, char* buffer, int is_signed);
// A coordinate text to design units: a leading unit letter chooses the unit
// and becomes the sticky letter; without one the sticky letter's unit is
// used, and without a sticky letter the board unit (whose letter then
// sticks). Check coord_text_valid afterwards.
int32_t coord_from_text(const char* text);
// Whether the last text read held a whole number in its unit.
int coord_text_valid();
// Whether the last text read carried its own unit letter.
int coord_letter_given();
// The sticky letter ('I', 'M', 'S'; 0 none), and its setter (0 clears).
int unit_letter_get();
void unit_letter_set(int letter);

// A value in the unit's own steps (whole mils, hundredths of a millimetre,
// design units): a leading letter chooses the unit (and sticks); otherwise
// the board unit. Millimetres are rounded half away from zero.
int32_t unit_value_from_text(const char* text);
// The reverse, into a shared buffer valid until the next call. The unit
// letter is written when the last text carried one or the unit is not the
// board unit: "I 12", "M 1.05", "M -0.05", "S 7".
const char* unit_value_to_text(int letter, int32_t value);

// The list text of a pad code in a layer group (-1: the group with the
// largest X1 + X2, ties to top, then bottom), with MSG_PAD_CODE_ROUND or
// MSG_PAD_CODE_SIZES. Via codes show as code - 240. At most size - 1 characters.
char* pad_shape_text(int group, char* buffer, size_t size, int code);

// The width and clearance of a trace code: trc_code_width and
// trc_code_clearance (engine/db/tech.h).

// ---- Design name ---------------------------------------------------------------------

constexpr size_t DESIGN_NAME_MAX = 20;
// 1 with the name copied when it and its terminator fit in size bytes, else 0.
int design_name_get(char* buffer, size_t size);
// A different name of at most 20 characters is normalised, stored, and the
// design is marked changed; anything else changes nothing.
void design_name_set(const char* name);

// ---- Display settings ---------------------------------------------------------------

int filled_traces_get();
void filled_traces_set(int v);  // 1 when v > 0, else 0
int numeric_cursor_get();
void numeric_cursor_set(int v);
// The "Service lines" display option (on at start).
int service_lines_get();
void service_lines_set(int v);
int silk_top_color_get();
void silk_top_color_set(int v);
int silk_bottom_color_get();
void silk_bottom_color_set(int v);
int silk_top_visible_get();
void silk_top_visible_set(int v);
int silk_bottom_visible_get();
void silk_bottom_visible_set(int v);
int pad_connected_color_get();
void pad_connected_color_set(int v);
int pad_unconnected_color_get();
void pad_unconnected_color_set(int v);
int pad_unconnected_top_color_get();
void pad_unconnected_top_color_set(int v);
int pad_unconnected_bottom_color_get();
void pad_unconnected_bottom_color_set(int v);
int via_color_get();
void via_color_set(int v);
int drill_color_get();
void drill_color_set(int v);
int force_vector_color_get();
void force_vector_color_set(int v);
int mark_color_get();
void mark_color_set(int v);
int rats_nest_color_get();
void rats_nest_color_set(int v);
int ghost_color_get();
void ghost_color_set(int v);

// "Visual grid distance" (120): only a positive value different from the
// current one is taken; a redraw is then requested while the grid is shown.
int visual_grid_get();
void visual_grid_set(int v);

// Per internal layer number 1..32 (others read 0 and are ignored).
// Colour 0 means the layer is not drawn; every layer starts visible with its
// default colour (the settings override it).
int layer_color_get(int layer);
// The colour-table index a layer starts with: the top red (4), the bottom
// blue (1), the inner layers from the top green (2), grey (8), dark green
// (10), ... each its own up to the twelfth; none has the top's index bit, so
// top copper shows over inner copper where indexes merge; none is a
// silkscreen side's (5, 3), the grid's (7), the board outline's (16) or
// white (15). 1 for a number outside 1..32.
int layer_default_color(int layer);
void layer_color_set(int layer, int colour);
int layer_visible_get(int layer);
void layer_visible_set(int layer, int v);
void layer_visible_toggle(int layer);

int route_layer1_get();
void route_layer1_set(int layer);
int route_layer2_get();
void route_layer2_set(int layer);

// Layer number <-> position in a layer list: -3 (all) <-> num_layers, 0
// (none) <-> -1, top <-> 0, bottom <-> num_layers - 1, an inner layer <->
// its layer code.
int layer_num_to_pos(int layer);
int layer_pos_to_num(int pos);

// ---- Grids ------------------------------------------------------------------------------

constexpr int GRID_ENTRIES = 11;
// The texts of grid entry i (0..10; entry 10 is empty, "???"): 1, or 0 with
// an empty text when i is outside 0..10 or size < 20. The inch text is
// right-aligned in 15 characters.
int grid_text_mm(int i, char* buffer, size_t size);
int grid_text_mil(int i, char* buffer, size_t size);
int grid_text_inch(int i, char* buffer, size_t size);
// 1200 * r / divisor of entry i; 0 for the empty entry or an i outside 0..10.
int32_t grid_step(int i);
int32_t grid_get();
// Sets the grid (the view's cursor snapping too); a grid of at least
// 60 * (second scale value) / r clears the via shift. A grid below 1 is
// refused (returns 0), otherwise 1.
int grid_set(int32_t g);

// ---- Module state ---------------------------------------------------------------------

// Services this module registers with the host's prompts (coordinate texts,
// trace-code sizes, the sticky letter, the net names of the edit bar's list,
// the via codes of the via-code choice) and with the technology (pad texts).
void units_services_register();
// Back to the state at program start (tests call it between cases).
void units_reset();
