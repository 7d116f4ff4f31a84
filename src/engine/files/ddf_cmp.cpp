#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/debuglog.h"
#include "engine/db/design.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/files/ddf_records.h"
#include "engine/files/field.h"
#include "libs/pelib/scan.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/str.h"

namespace {

#define TRY(expr)           \
  do {                      \
    const int r_ = (expr);  \
    if (r_ != 0) return r_; \
  } while (0)

constexpr int BAD = -2;
constexpr int32_t ANGLE_LIMIT = ANGLE_FULL;

bool in_range(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }
bool coord_ok(int64_t v) { return in_range(v, -WORLD_LIMIT, WORLD_LIMIT); }

int rd_int(scan_rec* s, int32_t* v, const char* delimiters) {
  return scan_field(s, v, delimiters, FIELD_I32, 0);
}

// Reference name and alias; the alias must carry its leading '/'. The alias
// is the value: any character but the blank that ends its field. Either is
// cut to its field, with a note.
int read_names(scan_rec* s, char* name, char* alias, const char* alias_end) {
  char whole_name[SCAN_TOKEN_SIZE], with_slash[SCAN_TOKEN_SIZE];
  TRY(scan_field(s, whole_name, " ", FIELD_TEXT, sizeof whole_name));
  TRY(scan_field(s, with_slash, alias_end, FIELD_TEXT, sizeof with_slash));
  if (with_slash[0] != '/') return BAD;
  str_copy(name, whole_name, CMP_NAME_MAX + 1);
  if (std::strlen(whole_name) > static_cast<size_t>(CMP_NAME_MAX))
    ddf_note("component name '" + std::string(whole_name) + "' cut to '" + name + "'");
  str_copy(alias, with_slash + 1, CMP_ALIAS_MAX + 1);
  if (std::strlen(with_slash + 1) > static_cast<size_t>(CMP_ALIAS_MAX))
    ddf_note("component " + std::string(name) + ": value '" + (with_slash + 1) + "' cut to '" +
             alias + "'");
  return 0;
}

// A text position and angle relative to the component. They only say where
// the text is drawn: kept within the shape's coordinates and 16 bits.
int read_triple(scan_rec* s, cmp_text* t, const char* last_end, const std::string& which) {
  int32_t x, y, angle;
  TRY(rd_int(s, &x, ","));
  TRY(rd_int(s, &y, ","));
  TRY(rd_int(s, &angle, last_end));
  const int64_t lim = SHAPE_COORD_LIMIT;
  t->x = static_cast<int32_t>(std::clamp<int64_t>(x, -lim, lim));
  t->y = static_cast<int32_t>(std::clamp<int64_t>(y, -lim, lim));
  if (t->x != x || t->y != y)
    ddf_note(which + " position (" + std::to_string(x) + "," + std::to_string(y) +
             ") clamped to (" + std::to_string(t->x) + "," + std::to_string(t->y) + ")");
  // Kept in 16 bits (a negative angle as its 16-bit pattern); beyond them
  // the angle is first taken within one turn.
  if (!in_range(angle, INT16_MIN, UINT16_MAX)) angle = ddf_turn_angle(angle, which + " angle");
  t->angle = static_cast<uint16_t>(angle);
  return 0;
}

int read_sizes(scan_rec* s, cmp_text* t, const char* last_end, const std::string& which) {
  int32_t w, h, line;
  TRY(rd_int(s, &w, ","));
  TRY(rd_int(s, &h, ","));
  TRY(rd_int(s, &line, last_end));
  t->width = static_cast<uint16_t>(ddf_visual_size(w, UINT16_MAX, which + " width"));
  t->height = static_cast<uint16_t>(ddf_visual_size(h, UINT16_MAX, which + " height"));
  t->line = static_cast<uint16_t>(ddf_visual_size(line, UINT16_MAX, which + " stroke width"));
  return 0;
}

void sizes_from_shape(cmp_text* t, const shape_text& st) {
  t->height = static_cast<uint16_t>(st.height);
  t->width = static_cast<uint16_t>(st.width);
  t->line = st.line;
}

// A component's rotation: 0..23039 on the top side, -23040..-1 on the
// bottom side (-23040 the bottom at 0 degrees). Beyond that range it is taken
// within one turn on its side, which places the shape the same, and noted.
int32_t cmp_rotation_in_turn(int32_t rot, const char* name) {
  if (in_range(rot, -ANGLE_LIMIT, ANGLE_LIMIT)) return rot;
  int32_t to;
  if (rot > 0) {
    to = rot % ANGLE_LIMIT;
  } else {
    const int64_t turn = (static_cast<int64_t>(rot) + ANGLE_LIMIT) % ANGLE_LIMIT;  // -23039..0
    to = static_cast<int32_t>(turn == 0 ? -ANGLE_LIMIT : turn);
  }
  ddf_note(std::string("component ") + name + ": rotation " + std::to_string(rot) + " taken as " +
           std::to_string(to));
  return to;
}

// The force-vector end: "no point" stays as it is, a real point moves.
int force_point(int32_t v, int32_t d, bool old_form, int32_t* out) {
  if (v == NO_POINT || (old_form && v == -1)) {
    *out = NO_POINT;
    return 0;
  }
  const int64_t moved = static_cast<int64_t>(v) + d;
  if (!coord_ok(moved)) return BAD;
  *out = static_cast<int32_t>(moved);
  return 0;
}

uint16_t float_word(float f) {
  const double t = std::trunc(static_cast<double>(f) * -100.0);
  const double w = 5000.0 - t;
  return static_cast<uint16_t>(w < 0 ? 0 : (w > 65535 ? 65535 : w));
}

// One pin line per shape pin, in pin order. Files before version 4 carry no
// pin names: a line goes to the current pin, which moves on only when its
// name is the line's number.
int read_pins(scan_rec* s, cmp_rec* c, int major) {
  const int pins = c->shape ? c->shape->pin_count : 0;
  int pin = 0;
  for (int line = 1; pin < pins; ++line) {
    uint32_t net, mask;
    TRY(scan_field(s, &net, " ", FIELD_U32, 0));
    TRY(scan_field(s, &mask, " \n", FIELD_HEX, 0));
    if (ddf_net_ref(net) != 0) return BAD;
    net = ddf_net_in(net);
    if (major < 4) {
      const int32_t m = static_cast<int32_t>(mask) >> 12;
      mask = static_cast<uint32_t>(m);
      if (m != 1 && m != 2) mask |= 0xFFF00000u;
    }
    // A pin whose pad could not be made (its place was taken) keeps the
    // file aligned but gets nothing.
    // The pad found there may be another component's, which keeps its own.
    if (pad_handle* h = cmp_pin_pad(c, pin)) {
      if (h->pad->cmp == c && h->pad->pin == pin) pad_net_mask_set(h, net, mask);
      pad_handle_free(h);
    }
    if (major >= 4) {
      ++pin;
    } else {
      const char* name = shape_pin_name(c->shape, pin);
      if (name && std::to_string(line) == name) ++pin;
      if (line >= 65535) return BAD;
    }
  }
  return 0;
}

// KEY=value pairs up to a ';' or an empty token.
int read_attributes(scan_rec* s, cmp_rec* c) {
  char key[ATT_TEXT_MAX + 1] = "";
  for (;;) {
    char token[80];
    if (scan_token(s, token, ";=\n", sizeof token) != 0) return -1;
    const int term = scan_terminator(s);
    if (token[0] == 0) return 0;
    if (token[0] == '*' || term < 0) return term < 0 ? -1 : BAD;
    if (std::strlen(token) > static_cast<size_t>(ATT_TEXT_MAX)) {
      const std::string whole = token;
      token[ATT_TEXT_MAX] = 0;
      ddf_note(std::string("component ") + c->name + ": attribute text '" + whole + "' cut to '" +
               token + "'");
    }
    if (term == '=') {
      str_copy(key, token);
      for (char* p = key; *p; ++p)
        *p = static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
      continue;
    }
    if (key[0] && !att_set(&c->atts, key, token)) return BAD;
    if (term == ';') return 0;
  }
}

}  // namespace

int ddf_read_component(scan_rec* s, int major, int minor, int32_t dx, int32_t dy) {
  const int v = major * 100 + minor;
  char name[CMP_NAME_MAX + 1], alias[CMP_NAME_MAX + 1];
  cmp_layout layout;
  shape_rec* shape = nullptr;
  int32_t x, y, rot;
  if (major >= 4) {
    char shape_name[SHAPE_NAME_MAX + 1];
    TRY(read_names(s, name, alias, " "));
    TRY(scan_field(s, shape_name, " \n", FIELD_TEXT, sizeof shape_name));
    TRY(rd_int(s, &x, ","));
    TRY(rd_int(s, &y, ","));
    TRY(rd_int(s, &rot, ","));
    const std::string name_text = std::string("component ") + name + ": name text";
    const std::string alias_text = std::string("component ") + name + ": value text";
    TRY(read_triple(s, &layout.name_text, ",", name_text));
    shape = ddf_shape_in(shape_name);
    if (!shape) return BAD;
    if (v >= 402) {
      TRY(read_sizes(s, &layout.name_text, ",", name_text));
    } else {
      sizes_from_shape(&layout.name_text, shape->name_text);
    }
    TRY(read_triple(s, &layout.alias_text, v >= 402 ? "," : "\n", alias_text));
    if (v >= 402) {
      TRY(read_sizes(s, &layout.alias_text, "\n", alias_text));
    } else {
      sizes_from_shape(&layout.alias_text, shape->alias_text);
    }
    int32_t fx, fy;
    TRY(rd_int(s, &fx, ","));
    TRY(rd_int(s, &fy, ","));
    TRY(force_point(fx, dx, false, &layout.force_x));
    TRY(force_point(fy, dy, false, &layout.force_y));
    if (v >= 402) {
      uint32_t w21, w22;
      int32_t word;
      TRY(scan_field(s, &w21, ",", FIELD_U32, 0));
      TRY(scan_field(s, &w22, ",", FIELD_U32, 0));
      TRY(scan_field(s, &word, ",", FIELD_INT, 0));
      // Placement data kept with the component: 16-bit words as the record
      // holds them.
      for (uint32_t* w : {&w21, &w22})
        if (*w > UINT16_MAX) {
          ddf_note(std::string("component ") + name + ": placement word " + std::to_string(*w) +
                   " kept in 16 bits as " + std::to_string(*w & 0xFFFF));
          *w &= 0xFFFF;
        }
      layout.place_word2 = static_cast<uint16_t>(w21);
      layout.place_word1 = static_cast<uint16_t>(w22);
      layout.place_long = word;
    } else {
      float f1, f2;
      TRY(scan_field(s, &f1, ",", FIELD_FLOAT, 0));
      TRY(scan_field(s, &f2, ",", FIELD_FLOAT, 0));
      layout.place_word2 = float_word(f1);
      layout.place_word1 = float_word(f2);
      layout.place_long = 0;
    }
    if (minor >= 3) {
      float real;
      TRY(scan_field(s, &real, ",", FIELD_FLOAT, 0));
      layout.place_real = real;
    }
    int32_t flags;
    TRY(rd_int(s, &flags, "\n"));
    if (!in_range(flags, 0, 255))
      ddf_note(std::string("component ") + name + ": flags " + std::to_string(flags) +
               " kept in 8 bits as " + std::to_string(flags & 0xFF));
    layout.flags = static_cast<uint8_t>(flags & 0xFF);
  } else {
    int32_t ordinal, code, text_code, fx, fy;
    TRY(read_names(s, name, alias, " \n"));
    TRY(rd_int(s, &ordinal, ","));
    TRY(rd_int(s, &x, ","));
    TRY(rd_int(s, &y, ","));
    TRY(rd_int(s, &code, ","));
    TRY(rd_int(s, &layout.name_text.x, ","));
    TRY(rd_int(s, &layout.name_text.y, ","));
    TRY(rd_int(s, &text_code, ","));
    TRY(rd_int(s, &fx, ","));
    TRY(rd_int(s, &fy, " \n"));
    shape = shape_by_ordinal(ordinal);
    if (!shape) return BAD;
    if (!in_range(layout.name_text.x, -WORLD_LIMIT, WORLD_LIMIT) ||
        !in_range(layout.name_text.y, -WORLD_LIMIT, WORLD_LIMIT))
      return BAD;
    rot = orient_code_angle(code);
    layout.name_text.angle = static_cast<uint16_t>(orient_code_text_angle(text_code));
    int32_t px = 0, py = 0;
    shp_pad_centroid(shape, 0, &px, &py);
    layout.name_text.x += px;
    layout.name_text.y += py;
    sizes_from_shape(&layout.name_text, shape->name_text);
    layout.alias_text = layout.name_text;
    sizes_from_shape(&layout.alias_text, shape->alias_text);
    TRY(force_point(fx, dx, true, &layout.force_x));
    TRY(force_point(fy, dy, true, &layout.force_y));
  }
  const int64_t cx = static_cast<int64_t>(x) + dx, cy = static_cast<int64_t>(y) + dy;
  if (!coord_ok(cx) || !coord_ok(cy)) return BAD;
  rot = cmp_rotation_in_turn(rot, name);
  debug_log("\nReading Component  '%s'%*s ", name, static_cast<int>(20 - std::strlen(name)), "");
  debug_log("\n    x:%7d  y:%7d  rot:%5d", static_cast<int>(cx), static_cast<int>(cy),
            static_cast<int>(rot / ANGLE_DEGREE));
  cmp_rec* c = cmp_alloc(static_cast<int32_t>(cx), static_cast<int32_t>(cy), rot, name, alias,
                         shape, layout);
  if (!c) return BAD;
  cmp_insert(c, static_cast<int32_t>(cx), static_cast<int32_t>(cy));
  TRY(read_pins(s, c, major));
  if (v >= 480) {
    TRY(read_attributes(s, c));
    cmp_att_from_shape(c, shape);
  }
  return 0;
}
