/*
 * Turns the coordinate texts a user types into integer design units and back, and keeps the
 * display settings, layer colours and grid lists behind small accessors. A text goes through
 * split_letter, then a digit reader that works in 64 bits, then a rounded conversion, and clamp32
 * brings the result into 32 bits. The readers share three statics, sticky_letter, letter_given and
 * text_valid, which the next read overwrites, so coord_text_valid and coord_letter_given must be
 * asked straight after the read they concern. units_services_register hands the same functions to
 * the host's prompts, and units_reset restores the start values of the state defined here.
 */
#include "engine/db/units.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "engine/db/design.h"
#include "engine/db/disp_hooks.h"
#include "engine/db/host_glue.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "host/prompts.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/fmt.h"
#include "libs/rtl/names.h"
#include "libs/rtl/str.h"

int disp_unit = UNIT_DESIGN;

namespace {

// coord_from_text both sets this and falls back on it. unit_value_from_text only sets it, and
// reads a text without a letter in the board unit.
int sticky_letter = 0;
// Outlives the read that set it: unit_value_to_text consults it later to decide whether to write
// the unit letter.
int letter_given = 0;
// Holds the verdict on the latest text only. A reader may return a nonzero number for a text it
// found invalid, so the value alone does not show failure.
int text_valid = 0;

// The member initialisers are the start state. units_reset assigns a fresh display_settings{}, so
// a new setting needs its default here and nowhere else.
struct display_settings {
  int pad_connected_color = 1;
  int pad_unconnected_color = 9;
  int pad_unconnected_top_color = 7;
  int pad_unconnected_bottom_color = 8;
  int via_color = 1;
  int drill_color = 7;
  int force_vector_color = 7;
  int mark_color = 14;
  int rats_nest_color = 14;
  int ghost_color = 15;
  int silk_top_visible = 1;
  int silk_top_color = 5;
  int silk_bottom_visible = 1;
  int silk_bottom_color = 3;
  int filled_traces = 1;
  int numeric_cursor = 1;
  int service_lines = 1;
  int visual_grid = 120;
};
display_settings settings;

// Indexed directly by layer number. Slot 0 exists only to make that possible; the accessors refuse
// it.
int layer_colors[LAYER_MAX + 1];

// Default colours of the inner layers from the top (colour-table indexes),
// repeated past the twelfth. Layers are drawn by OR-ing colour indexes into
// the picture, so an index decides how copper shows over other copper: no
// inner colour has the top layer's bit (4), so top copper always shows over
// an inner pour; the first two (green 2, grey 8) merge to dark green (10),
// not to the highlight's white (15) that green and purple made, so the two
// planes of a four-layer board stay apart. None is the top's, the bottom's,
// a silkscreen side's (5, 3), the grid's (7), the board outline's (16), the
// background's (0) or white (15).
constexpr int INNER_LAYER_COLORS[] = {2, 8, 10, 18, 24, 26, 9, 17, 19, 27, 11, 25};
int layer_shown[LAYER_MAX + 1];

void layer_tables_default() {
  for (int l = 0; l <= LAYER_MAX; ++l) {
    layer_colors[l] = l >= 1 ? layer_default_color(l) : 1;
    layer_shown[l] = 1;
  }
}

// The first and second values of the design's scale ratio (1 when unset).
int64_t res_r() { return res_ratio_num >= 1 ? res_ratio_num : 1; }
// Like res_r, held at 1 or more. res_r is a divisor in the text writers and in grid_set, so a
// ratio of 0 must not get through.
int64_t res_r2() { return res_ratio_den >= 1 ? res_ratio_den : 1; }

// The range is symmetric: the lowest result is -2147483647, not -2147483648, so a clamped value
// can be negated without overflow.
int32_t clamp32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < -std::numeric_limits<int32_t>::max()) return -std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(v);
}

// Whole numbers beyond this are held at it while reading: far outside any
// coordinate, and small enough that the conversions stay within 64 bits.
constexpr int64_t READ_LIMIT = 1000000000000LL;

// Skips blanks; returns the first non-blank character.
const char* skip_blanks(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  return s;
}
// Whether only blanks are left.
bool at_end(const char* s) { return *skip_blanks(s) == '\0'; }

// A decimal number with at most two decimals read as hundredths; further
// decimals are read and ignored. *neg tells the sign; the result is valid
// when a digit was read and nothing but blanks follows.
int64_t read_hundredths(const char* text, bool* neg, bool* valid) {
  const char* s = skip_blanks(text ? text : "");
  *neg = false;
  // Only '-' is taken as a sign here, unlike in read_integer. "+5" stops at the '+' with no digit
  // read and is invalid.
  if (*s == '-') {
    *neg = true;
    ++s;
  }
  int64_t whole = 0;
  bool digits = false;
  while (std::isdigit(static_cast<unsigned char>(*s))) {
    // Once the limit is reached further digits are consumed but no longer added. The scan must
    // still run over them, because validity depends on what follows the last digit.
    if (whole < READ_LIMIT) whole = whole * 10 + (*s - '0');
    digits = true;
    ++s;
  }
  int64_t frac = 0;
  if (*s == '.') {
    ++s;
    int n = 0;
    while (std::isdigit(static_cast<unsigned char>(*s))) {
      // Digits past the second are cut off, not rounded: "1.279" gives 127 hundredths.
      if (n < 2) frac = frac * 10 + (*s - '0');
      ++n;
      // A digit on either side of the point is enough, so ".5" and "5." are valid while "." is
      // not.
      digits = true;
      ++s;
    }
    if (n == 1) frac *= 10;  // a single decimal counts as tenths
  }
  *valid = digits && at_end(s);
  return whole * 100 + frac;
}

// A plain decimal integer; valid when read to its end.
int64_t read_integer(const char* text, bool* valid) {
  const char* s = skip_blanks(text ? text : "");
  bool neg = false;
  if (*s == '-' || *s == '+') neg = *s++ == '-';
  int64_t v = 0;
  bool digits = false;
  while (std::isdigit(static_cast<unsigned char>(*s))) {
    if (v < READ_LIMIT) v = v * 10 + (*s - '0');
    digits = true;
    ++s;
  }
  *valid = digits && at_end(s);
  return neg ? -v : v;
}

int letter_of_unit(int unit) { return unit == UNIT_MIL ? 'I' : unit == UNIT_MM ? 'M' : 'S'; }

bool is_unit_letter(int c) { return c == 'I' || c == 'M' || c == 'S'; }

// Splits a leading unit letter off the trimmed text: the letter (0 when
// none) and the rest.
int split_letter(const char* text, const char** rest) {
  // A null text becomes an empty one here: no letter, and a rest in which the readers find no
  // digit, so it ends up invalid instead of crashing.
  const char* s = skip_blanks(text ? text : "");
  const int c = std::toupper(static_cast<unsigned char>(*s));
  if (is_unit_letter(c)) {
    *rest = s + 1;
    return c;
  }
  *rest = s;
  return 0;
}

// The magnitude and sign of a value shown: with is_signed a negative value is
// shown as '-' and its absolute value, otherwise as an unsigned 32-bit number.
uint64_t shown_magnitude(int32_t v, int is_signed, bool* neg) {
  *neg = is_signed && v < 0;
  // Widened before negating, since the lowest 32-bit value has no positive counterpart in 32 bits.
  // It yields 2147483648.
  if (*neg) return static_cast<uint64_t>(-static_cast<int64_t>(v));
  return static_cast<uint32_t>(v);
}

// The round test of a pad entry: the mean m of X1, X2, Y/2 and the corner
// radius is within 2 of each of them.
bool pad_entry_round(const pad_shape& p, int32_t* radius) {
  // Adding 2 before the shift by 2 rounds the mean to nearest. For X1 = X2 = corner = 30 and Y =
  // 66 the sum is 123, m is 31 and Y/2 = 33 is just within 2, so the pad counts as round with
  // radius 31. With Y = 68 m is still 31, but 34 is 3 away and the pad is shown by its sizes.
  const int64_t m = (static_cast<int64_t>(p.x1) + p.x2 + (p.y >> 1) + p.corner + 2) >> 2;
  *radius = clamp32(m);
  auto near = [m](int64_t v) { return std::llabs(v - m) <= 2; };
  return near(p.y >> 1) && near(p.x1) && near(p.x2) && near(p.corner);
}

std::string coord_string(int32_t v, int is_signed) {
  char b[COORD_TEXT_SIZE];
  return coord_to_text(v, b, is_signed);
}

// ---- Services for the host's prompts -------------------------------------------------

std::string service_coord_to_text(int32_t v, int flag) { return coord_string(v, flag); }
// The validity switch is read right after the conversion, before another read can overwrite it. On
// failure *v keeps its old value.
bool service_coord_from_text(const char* text, int32_t* v) {
  const int32_t r = coord_from_text(text);
  if (!coord_text_valid()) return false;
  *v = r;
  return true;
}
void service_letter_clear() { unit_letter_set(0); }
void service_letter_design() { unit_letter_set('S'); }
std::string service_pad_text(int group, int code) {
  char b[128];
  return pad_shape_text(group, b, sizeof b, code);
}

// The edit bar's list of net names (nets without a name left out) and the
// via-code choice's lines: the drilled via codes as the technology lists
// them.
void service_for_each_net(void (*fn)(const char* name, void* context), void* context) {
  // The lambda passed to net_for_each captures nothing, so the caller's function and context
  // travel together through the one context pointer. The struct lives on the stack and serves only
  // for the duration of the walk.
  struct walk {
    void (*fn)(const char*, void*);
    void* context;
  } w{fn, context};
  net_for_each(
      [](net_rec* n, uint32_t, void* c) {
        const walk* w = static_cast<const walk*>(c);
        if (n->name[0] != '\0') w->fn(n->name, w->context);
      },
      &w);
}
void service_via_code_list() { via_code_list(); }
bool service_via_code_name(int slot, std::string* name) {
  char b[128];
  if (!via_code_name(slot, b, sizeof b)) return false;
  *name = b;
  return true;
}

// ---- Grid lists --------------------------------------------------------------------------

const int32_t grid_divisors[GRID_ENTRIES] = {10, 20, 40, 50, 60, 80, 100, 120, 200, 1200, 0};
// Parallel to grid_divisors, as is grid_mil: the same index must name the same step in all three.
// Divisor 40 at index 2, for example, is 0.635 mm and 25 mil.
const char* const grid_mm[GRID_ENTRIES] = {
    "   2.54  mm", "   1.27  mm", "   0.635 mm", "   0.508 mm", "   0.423 mm", "   0.318 mm",
    "   0.254 mm", "   0.212 mm", "   0.127 mm", "   0.021 mm", "   ???     "};
const char* const grid_mil[GRID_ENTRIES] = {"   100 mil", "    50 mil", "    25 mil", "    20 mil",
                                            " 16.67 mil", "  12.5 mil", "    10 mil", "  8.33 mil",
                                            "     5 mil", "  0.83 mil", "   ???    "};
// Runs from the finest step to the coarsest, the reverse of grid_divisors, so grid_inch must not
// be indexed with a grid entry number. grid_text_inch matches the two lists by divisor.
const int32_t inch_divisors[GRID_ENTRIES] = {1200, 200, 120, 100, 80, 60, 50, 40, 20, 10, 0};
const char* const grid_inch[GRID_ENTRIES] = {
    "1/1200 inch", " 1/200 inch", " 1/120 inch", " 1/100 inch", "  1/80 inch", "  1/60 inch",
    "  1/50 inch", "  1/40 inch", "  1/20 inch", "  1/10 inch", "   ???     "};

// The buffer is emptied before the range checks, so a refused call leaves an empty string and not
// old contents. Only a null or zero-sized buffer is left alone.
int grid_text(const char* text, int i, char* buffer, size_t size) {
  if (buffer == nullptr || size == 0) return 0;
  buffer[0] = '\0';
  if (i < 0 || i >= GRID_ENTRIES || size < 20) return 0;
  str_format_n(buffer, size, "%s", text);
  return 1;
}

}  // namespace

// ---- Coordinate texts --------------------------------------------------------------------

int32_t mm_text_to_units(const char* text) {
  bool neg = false;
  bool valid = false;
  const int64_t h = read_hundredths(text, &neg, &valid);
  text_valid = valid;
  // 254 hundredths of a millimetre are 120 units at r = 1. Adding 127, half the divisor, rounds to
  // nearest: "2.54" gives (30480 + 127) / 254 = 120. The sign is applied after the division, so
  // negative values round as mirror images of positive ones.
  const int64_t u = (h * res_r() * 120 + 127) / 254;
  return clamp32(neg ? -u : u);
}

int32_t mil_text_to_units(const char* text) {
  bool neg = false;
  bool valid = false;
  const int64_t h = read_hundredths(text, &neg, &valid);
  text_valid = valid;
  // 1000 hundredths of a mil are 12 units at r = 1, and 500 is the rounding half. "16.67" gives
  // (20004 + 500) / 1000 = 20.
  const int64_t u = (h * res_r() * 12 + 500) / 1000;
  return clamp32(neg ? -u : u);
}

char* units_to_mm_text(int32_t v, char* buffer, int is_signed) {
  bool neg = false;
  const uint64_t a = shown_magnitude(v, is_signed, &neg);
  const uint64_t r = static_cast<uint64_t>(res_r());
  const char* sign = neg ? "-" : "";
  if (r == 1) {
    // The inverse of mm_text_to_units with half the divisor added: 20 units give (5080 + 60) / 120
    // = 42, shown as "0.42", which reads back as 20.
    const uint64_t h = (a * 254 + 60) / 120;
    str_format_n(buffer, COORD_TEXT_SIZE, "%s%u.%02u", sign, h / 100, h % 100);
  } else {
    // Converted to thousandths as if r were 1, then divided by r, rounding each time. With r = 2,
    // 120 units give 2540 and then 1270, shown as "1.270".
    uint64_t t = (a * 2540 + 60) / 120;
    t = (t + r / 2) / r;
    str_format_n(buffer, COORD_TEXT_SIZE, "%s%u.%03u", sign, t / 1000, t % 1000);
  }
  return buffer;
}

char* units_to_mil_text(int32_t v, char* buffer, int is_signed) {
  bool neg = false;
  const uint64_t a = shown_magnitude(v, is_signed, &neg);
  const uint64_t r = static_cast<uint64_t>(res_r());
  const char* sign = neg ? "-" : "";
  if (r == 1) {
    // Tenths of a mil: 20 units give (2000 + 6) / 12 = 167, shown as "16.7", which reads back as
    // 20.
    const uint64_t t = (a * 100 + 6) / 12;
    str_format_n(buffer, COORD_TEXT_SIZE, "%s%u.%01u", sign, t / 10, t % 10);
  } else {
    uint64_t t = (a * 1000 + 6) / 12;
    t = (t + r / 2) / r;
    str_format_n(buffer, COORD_TEXT_SIZE, "%s%u.%02u", sign, t / 100, t % 100);
  }
  return buffer;
}

char* coord_to_text(int32_t v, char* buffer, int is_signed) {
  char num[COORD_TEXT_SIZE];
  switch (disp_unit) {
    case UNIT_MIL:
      units_to_mil_text(v, num, is_signed);
      // The prefix depends on the sign already in num, giving "I 12.5" but "I-12.5".
      // coord_from_text reads both forms, because the letter is split off first and blanks after
      // it are skipped.
      str_format_n(buffer, COORD_TEXT_SIZE, "%s%s", num[0] == '-' ? "I" : "I ", num);
      break;
    case UNIT_MM:
      units_to_mm_text(v, num, is_signed);
      str_format_n(buffer, COORD_TEXT_SIZE, "%s%s", num[0] == '-' ? "M" : "M ", num);
      break;
    default:
      if (is_signed)
        str_format_n(buffer, COORD_TEXT_SIZE, "S %d", v);
      else
        str_format_n(buffer, COORD_TEXT_SIZE, "S %u", static_cast<uint32_t>(v));
      break;
  }
  return buffer;
}

int32_t coord_from_text(const char* text) {
  const char* rest = nullptr;
  int letter = split_letter(text, &rest);
  if (letter != 0) {
    sticky_letter = letter;
    letter_given = 1;
  } else {
    letter_given = 0;
    // The board unit is consulted only while no letter sticks. From then on a change of disp_unit
    // does not affect texts without a letter until unit_letter_set changes or clears the sticky
    // one.
    if (sticky_letter == 0) sticky_letter = letter_of_unit(disp_unit);
    letter = sticky_letter;
  }
  if (letter == 'I') return mil_text_to_units(rest);
  if (letter == 'M') return mm_text_to_units(rest);
  bool valid = false;
  const int64_t v = read_integer(rest, &valid);
  text_valid = valid;
  return clamp32(v);
}

int coord_text_valid() { return text_valid; }
int coord_letter_given() { return letter_given; }
int unit_letter_get() { return sticky_letter; }
void unit_letter_set(int letter) {
  letter = std::toupper(letter);
  // An argument other than I, M or S, in either case, clears the sticky letter, so the next
  // coordinate text without a letter takes the board unit again.
  sticky_letter = is_unit_letter(letter) ? letter : 0;
}

int32_t unit_value_from_text(const char* text) {
  const char* rest = nullptr;
  int letter = split_letter(text, &rest);
  if (letter != 0) {
    sticky_letter = letter;
    letter_given = 1;
  } else {
    letter_given = 0;
    // The sticky letter is deliberately not used here, in contrast to coord_from_text.
    letter = letter_of_unit(disp_unit);
  }
  if (letter == 'M') {
    const char* s = skip_blanks(rest);
    char* end = nullptr;
    const double d = std::strtod(s, &end);
    // strtod also accepts words such as "inf" and "nan", which the finite test rejects. The
    // pointer comparison catches a text with no number at all.
    text_valid = end != s && at_end(end) && std::isfinite(d);
    if (!text_valid) return 0;
    const double h = d * 100.0;
    // Half away from zero; held inside the 32-bit range.
    if (h >= 2147483647.0) return std::numeric_limits<int32_t>::max();
    if (h <= -2147483647.0) return -std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::lround(h));
  }
  bool valid = false;
  // Mils and design units are whole numbers here: "12.5" stops at the point and is marked invalid,
  // although 12 is still returned.
  const int64_t v = read_integer(rest, &valid);
  text_valid = valid;
  return clamp32(v);
}

const char* unit_value_to_text(int letter, int32_t value) {
  // One buffer serves all calls, so a caller needing two texts at once must copy the first before
  // asking for the second.
  static char shared[COORD_TEXT_SIZE];
  letter = std::toupper(letter);
  if (letter == 'I') {
    const char* prefix = (letter_given || disp_unit != UNIT_MIL) ? "I " : "";
    str_format_n(shared, sizeof shared, "%s%d", prefix, value);
  } else if (letter == 'M') {
    const char* prefix = (letter_given || disp_unit != UNIT_MM) ? "M " : "";
    const int64_t a = std::llabs(static_cast<int64_t>(value));
    // The sign is written separately because the integer part can be zero: for -5, a / 100 is 0
    // and the minus would be lost. The result is "-0.05".
    str_format_n(shared, sizeof shared, "%s%s%d.%02d", prefix, value < 0 ? "-" : "", a / 100,
                 a % 100);
  } else {
    const char* prefix = (letter_given || disp_unit != UNIT_DESIGN) ? "S " : "";
    str_format_n(shared, sizeof shared, "%s%d", prefix, value);
  }
  return shared;
}

char* pad_shape_text(int group, char* buffer, size_t size, int code) {
  if (buffer == nullptr || size == 0) return buffer;
  buffer[0] = '\0';
  if (!tech_tables_exist() || code < 0 || code >= PAD_CODES) return buffer;
  // This must follow the check of the code, since the widest group is looked up by that code.
  if (group < 0 || group >= PAD_GROUPS) group = pad_widest_group(code);
  const pad_shape& p = pad_shape_get(group, code);
  const std::string drill = coord_string(drill_diameter(code), 0);
  const int shown = code >= PAD_CODE_VIA ? code - PAD_CODE_VIA : code;
  int32_t radius = 0;
  std::string text;
  // A round pad is shown by one diameter, twice the mean radius; other pads list X1, X2 and Y.
  // Both forms include the drill.
  if (pad_entry_round(p, &radius)) {
    text =
        message_fmt(MSG_PAD_CODE_ROUND, shown, coord_string(clamp32(2LL * radius), 0), "", drill);
  } else {
    text = message_fmt(MSG_PAD_CODE_SIZES, shown, coord_string(p.x1, 0), coord_string(p.x2, 0),
                       coord_string(p.y, 0), drill);
  }
  str_copy(buffer, text.c_str(), size);
  return buffer;
}

// ---- Design name -------------------------------------------------------------------------

int design_name_get(char* buffer, size_t size) {
  // The name is copied whole or not at all: when it and its terminator do not fit, the buffer is
  // left untouched.
  if (buffer == nullptr || design_name.size() + 1 > size) return 0;
  std::memcpy(buffer, design_name.c_str(), design_name.size() + 1);
  return 1;
}

void design_name_set(const char* name) {
  if (name == nullptr || std::strlen(name) > DESIGN_NAME_MAX || design_name == name) return;
  // name_normalize edits a character array in place, so it works on a copy, and the caller's text
  // stays as it was. The length check above guarantees that the copy is not cut.
  char copy[DESIGN_NAME_MAX + 1];
  str_copy(copy, name, sizeof copy);
  name_normalize(copy);
  design_name = copy;
  design_changed(0);
}

// ---- Display settings --------------------------------------------------------------------

int filled_traces_get() { return settings.filled_traces == 1 ? 1 : 0; }
void filled_traces_set(int v) { settings.filled_traces = v > 0 ? 1 : 0; }

// Generates a plain getter and setter pair that stores the value without a range check.
// filled_traces and visual_grid are written by hand because their setters normalise or filter the
// value.
#define ZR_SETTING(name)                     \
  int name##_get() { return settings.name; } \
  void name##_set(int v) { settings.name = v; }
ZR_SETTING(numeric_cursor)
ZR_SETTING(service_lines)
ZR_SETTING(silk_top_color)
ZR_SETTING(silk_bottom_color)
ZR_SETTING(silk_top_visible)
ZR_SETTING(silk_bottom_visible)
ZR_SETTING(pad_connected_color)
ZR_SETTING(pad_unconnected_color)
ZR_SETTING(pad_unconnected_top_color)
ZR_SETTING(pad_unconnected_bottom_color)
ZR_SETTING(via_color)
ZR_SETTING(drill_color)
ZR_SETTING(force_vector_color)
ZR_SETTING(mark_color)
ZR_SETTING(rats_nest_color)
ZR_SETTING(ghost_color)
#undef ZR_SETTING

int visual_grid_get() { return settings.visual_grid; }
void visual_grid_set(int v) {
  // Leaving early for an unchanged value also avoids a needless redraw.
  if (v <= 0 || v == settings.visual_grid) return;
  settings.visual_grid = v;
  if (disp_grid_shown()) disp_redraw();
}

int layer_default_color(int layer) {
  if (layer == LAYER_TOP) return 4;     // red
  if (layer == LAYER_BOTTOM) return 1;  // blue
  const int code = layer_num_to_code(layer);
  if (code < 1 || code > LAYER_INNER_CODES) return 1;
  // Codes start at 1 and the list has twelve colours, so code 1 takes index 0 (colour 2), code 12
  // takes the last and code 13 starts over with colour 2.
  return INNER_LAYER_COLORS[(code - 1) % std::size(INNER_LAYER_COLORS)];
}

int layer_color_get(int layer) {
  return layer >= 1 && layer <= LAYER_MAX ? layer_colors[layer] : 0;
}
void layer_color_set(int layer, int colour) {
  if (layer >= 1 && layer <= LAYER_MAX) layer_colors[layer] = colour;
}
int layer_visible_get(int layer) {
  return layer >= 1 && layer <= LAYER_MAX && layer_shown[layer] != 0 ? 1 : 0;
}
void layer_visible_set(int layer, int v) {
  if (layer >= 1 && layer <= LAYER_MAX) layer_shown[layer] = v > 0 ? 1 : 0;
}
void layer_visible_toggle(int layer) {
  if (layer >= 1 && layer <= LAYER_MAX) layer_shown[layer] = layer_shown[layer] ? 0 : 1;
}

int route_layer1_get() { return route_layer_1; }
void route_layer1_set(int layer) { route_layer_1 = layer; }
int route_layer2_get() { return route_layer_2; }
void route_layer2_set(int layer) { route_layer_2 = layer; }

int layer_num_to_pos(int layer) {
  // The special numbers must be handled before the lookup of an inner code. On a four-layer board
  // top is 0, the inner codes 1 and 2 keep their value, bottom is 3 and "all" is 4, one past the
  // last layer.
  if (layer == LAYER_CODE_ALL) return num_layers;
  if (layer == 0) return -1;
  if (layer == LAYER_TOP) return 0;
  if (layer == LAYER_BOTTOM) return num_layers - 1;
  return layer_num_to_code(layer);
}

int layer_pos_to_num(int pos) {
  if (pos == -1) return 0;
  if (pos == num_layers) return LAYER_CODE_ALL;
  if (pos == 0) return LAYER_TOP;
  if (pos == num_layers - 1) return LAYER_BOTTOM;
  return layer_code_to_num(pos);
}

// ---- Grids --------------------------------------------------------------------------------

int grid_text_mm(int i, char* buffer, size_t size) {
  return grid_text(i >= 0 && i < GRID_ENTRIES ? grid_mm[i] : "", i, buffer, size);
}
int grid_text_mil(int i, char* buffer, size_t size) {
  return grid_text(i >= 0 && i < GRID_ENTRIES ? grid_mil[i] : "", i, buffer, size);
}
int grid_text_inch(int i, char* buffer, size_t size) {
  const char* text = "";
  if (i >= 0 && i < GRID_ENTRIES) {
    for (int k = 0; k < GRID_ENTRIES; ++k)
      if (inch_divisors[k] == grid_divisors[i]) text = grid_inch[k];
  }
  char aligned[32];
  str_format_n(aligned, sizeof aligned, "%15s", text);
  return grid_text(aligned, i, buffer, size);
}

int32_t grid_step(int i) {
  if (i < 0 || i >= GRID_ENTRIES || grid_divisors[i] == 0) return 0;
  // Every nonzero divisor in the list divides 1200, so the step is exact for each r. Divisor 60
  // gives 20 units at r = 1.
  return clamp32(1200 * res_r() / grid_divisors[i]);
}

int32_t grid_get() { return grid_size; }

int grid_set(int32_t g) {
  // Snapping divides by the grid: a grid below 1 is never taken.
  if (g < 1) return 0;
  grid_size = g;
  cursor_grid_set(g);
  const int64_t r = res_r();
  // 60 * res_r2 / r rounded to nearest: 60 units for a ratio of 1 to 1, and (60 + 1) / 2 = 30 when
  // r is 2 and the second value 1.
  const int64_t limit = (60 * res_r2() + r / 2) / r;
  if (g >= limit) via_shift = 0;
  return 1;
}

// ---- Module state ---------------------------------------------------------------------------

void units_services_register() {
  // Starts from the services already registered and replaces only this module's entries, so those
  // set by others survive the write back.
  prompt_services s = prompt_services_get();
  s.unit_letter_clear = service_letter_clear;
  s.unit_letter_design = service_letter_design;
  s.coord_to_text = service_coord_to_text;
  s.coord_from_text = service_coord_from_text;
  s.trc_code_width = trc_code_width;
  s.trc_code_clearance = trc_code_clearance;
  s.for_each_net = service_for_each_net;
  s.via_code_list = service_via_code_list;
  s.via_code_name = service_via_code_name;
  prompt_services_set(s);
  pad_text_hook_set(service_pad_text);
  // Passes the address, not the value, so disp_unit must remain the one variable that holds the
  // board unit.
  board_unit_bind(&disp_unit);
}

// The grid size, via shift, routing layers and design name are not touched here; a test that
// changes them must restore them itself.
void units_reset() {
  disp_unit = UNIT_DESIGN;
  sticky_letter = 0;
  letter_given = 0;
  text_valid = 0;
  settings = display_settings{};
  layer_tables_default();
  board_unit_bind(&disp_unit);
}

namespace {
// The layer tables hold their defaults from program start.
const bool layer_tables_ready = (layer_tables_default(), true);
}  // namespace
