#include "engine/files/shape_io.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/db/debuglog.h"
#include "engine/db/design.h"
#include "engine/db/shape.h"
#include "engine/files/ddf_records.h"
#include "engine/files/field.h"
#include "host/errors.h"
#include "libs/pelib/msgcat.h"
#include "libs/pelib/scan.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/names.h"
#include "libs/rtl/str.h"

namespace {

constexpr int64_t COORD = SHAPE_COORD_LIMIT;
constexpr int64_t TEXT_SIZE_MAX = 27000;
constexpr int64_t ANGLE_MIN = -32768;  // 16-bit values, signed or unsigned
constexpr int64_t ANGLE_MAX = 65535;

// A whole decimal number with an optional sign; false for anything else or
// more than 12 digits (no wrap).
bool parse_int(const char* t, int64_t* out) {
  while (*t == ' ' || *t == '\t') ++t;
  bool neg = false;
  if (*t == '+' || *t == '-') neg = *t++ == '-';
  int64_t v = 0;
  int digits = 0;
  for (; *t >= '0' && *t <= '9'; ++t) {
    if (++digits > 12) return false;
    v = v * 10 + (*t - '0');
  }
  while (*t == ' ' || *t == '\t') ++t;
  if (digits == 0 || *t != '\0') return false;
  *out = neg ? -v : v;
  return true;
}

// Hexadecimal with an optional 0x prefix, at most 8 digits after leading zeros.
bool parse_hex(const char* t, uint32_t* out) {
  while (*t == ' ' || *t == '\t') ++t;
  if (t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) t += 2;
  uint64_t v = 0;
  int digits = 0;
  for (;; ++t) {
    int d;
    if (*t >= '0' && *t <= '9')
      d = *t - '0';
    else if (*t >= 'a' && *t <= 'f')
      d = *t - 'a' + 10;
    else if (*t >= 'A' && *t <= 'F')
      d = *t - 'A' + 10;
    else
      break;
    v = v * 16 + static_cast<uint64_t>(d);
    ++digits;
    if (v > 0xFFFFFFFFu) return false;
  }
  while (*t == ' ' || *t == '\t') ++t;
  if (digits == 0 || *t != '\0') return false;
  *out = static_cast<uint32_t>(v);
  return true;
}

bool in_range(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

struct reader {
  scan_rec* s;
  const char* name;  // for the limit messages
  int major, minor;
  int32_t dx, dy;

  // A field as text up to one of the delimiters.
  int text(char* buf, const char* delims) {
    return scan_field(s, buf, delims, FIELD_TEXT, SCAN_TOKEN_SIZE);
  }

  // An integer field within [lo, hi].
  int integer(const char* delims, int64_t lo, int64_t hi, int64_t* out) {
    char buf[SCAN_TOKEN_SIZE];
    const int r = text(buf, delims);
    if (r != FIELD_OK) return r;
    if (!parse_int(buf, out) || !in_range(*out, lo, hi)) return SHAPE_READ_BAD;
    return FIELD_OK;
  }
  int coord(const char* delims, int32_t* out) {
    int64_t v;
    const int r = integer(delims, -COORD, COORD, &v);
    *out = static_cast<int32_t>(v);
    return r;
  }
  int angle(const char* delims, int16_t* out, const char* what, bool sweep = false) {
    int64_t v;
    const int r = integer(delims, INT32_MIN, INT32_MAX, &v);
    if (r != FIELD_OK) return r;
    // Kept in 16 bits; an angle beyond them is first taken within one turn
    // (a sweep: one whole turn, the circle it covers).
    if (!in_range(v, ANGLE_MIN, ANGLE_MAX)) {
      const int64_t to = sweep ? (v < 0 ? -ANGLE_FULL : ANGLE_FULL) : v % ANGLE_FULL;
      note(std::string(what) + " " + std::to_string(v) + " taken as " + std::to_string(to));
      v = to;
    }
    *out = static_cast<int16_t>(static_cast<uint16_t>(v));
    return r;
  }
  // A size or stroke width that only says how a text looks: clamped to
  // 0..hi, noted.
  int visual(const char* delims, int64_t hi, const char* what, int* out) {
    int64_t v;
    const int r = integer(delims, INT32_MIN, INT32_MAX, &v);
    if (r != FIELD_OK) return r;
    const int64_t to = std::clamp<int64_t>(v, 0, hi);
    if (to != v)
      note(std::string(what) + " " + std::to_string(v) + " clamped to " + std::to_string(to));
    *out = static_cast<int>(to);
    return r;
  }
  // A value taken in another form than the body gives it: in a design
  // file's load notes while a design loads, else in the debug log.
  void note(const std::string& what) const {
    ddf_note(std::string("shape ") + (name && name[0] ? name : "UNKNOWN") + ": " + what);
  }
  int hex(const char* delims, uint32_t* out) {
    char buf[SCAN_TOKEN_SIZE];
    const int r = text(buf, delims);
    if (r != FIELD_OK) return r;
    return parse_hex(buf, out) ? FIELD_OK : SHAPE_READ_BAD;
  }

  // The first field of an entry: a token up to ',' or a line end, empty
  // tokens skipped. 1 with its value for an entry, 0 for the semicolon of an
  // empty list (only as the first entry), or an error.
  int first(bool first_entry, int64_t lo, int64_t hi, int64_t* out) {
    char tok[SCAN_TOKEN_SIZE];
    do {
      if (scan_token(s, tok, ",\n", SCAN_TOKEN_SIZE) != 0) return SHAPE_READ_EOF;
    } while (tok[0] == '\0' && scan_terminator(s) != -1);
    const int term = scan_terminator(s);
    if (term == ',') {
      if (!parse_int(tok, out) || !in_range(*out, lo, hi)) return SHAPE_READ_BAD;
      return 1;
    }
    if (first_entry && std::strcmp(tok, ";") == 0) return 0;
    if (term == -1) return SHAPE_READ_EOF;
    return SHAPE_READ_BAD;
  }

  // After the last field of an entry: 1 another entry follows, 0 the list ends.
  int more() const { return scan_terminator(s) == ',' ? 1 : 0; }

  // The limit of a list is reached: the message once, the rest of the list
  // skipped up to its semicolon (or the end of the file).
  void over_limit(error_id<arg_text> error, bool at_end) {
    show_error_text(error_fmt(error, name && name[0] ? name : "UNKNOWN").c_str(),
                    error_report::box);
    if (at_end) return;
    char tok[SCAN_TOKEN_SIZE];
    while (scan_token(s, tok, ";", SCAN_TOKEN_SIZE) == 0 && scan_terminator(s) != ';') {
    }
  }

  int header() {
    shape_work_text& n = shape_work_name_text;
    shape_work_text& a = shape_work_alias_text;
    int64_t v;
    int r;
    if (major < 4) {
      int32_t x, y;
      int height;
      if ((r = coord(" ", &x)) || (r = coord(" ", &y))) return r;
      if ((r = visual(" ", TEXT_SIZE_MAX, "text height", &height))) return r;
      if ((r = integer(" \n", INT32_MIN, INT32_MAX, &v))) return r;
      const int angle_value = orient_code_angle(static_cast<int>(v));
      n = {x, y, height, height * 5 / 7, 100, angle_value};
      a = n;
      return 0;
    }
    const bool lines = minor >= 2;
    for (shape_work_text* t : {&n, &a}) {
      const bool alias = t == &a;
      const std::string which = alias ? "value text" : "name text";
      int32_t x, y;
      int16_t ang;
      if ((r = coord(" ", &x)) || (r = coord(" ", &y))) return r;
      t->x = x;
      t->y = y;
      if ((r = visual(" ", TEXT_SIZE_MAX, (which + " height").c_str(), &t->height))) return r;
      if ((r = angle(" ", &ang, (which + " angle").c_str()))) return r;
      t->angle = ang;
      if ((r = visual(alias ? " \n" : " ", TEXT_SIZE_MAX, (which + " width").c_str(), &t->width)))
        return r;
      t->line = 100;
      // The stroke width in thousandths of the height: its field is a byte.
      if (lines &&
          (r = visual(alias ? "\n" : " \n", 255, (which + " stroke width").c_str(), &t->line)))
        return r;
    }
    if (minor >= 3) {
      float dropped;
      if ((r = scan_field(s, &dropped, "\n", FIELD_FLOAT, 0))) return r;
    }
    return 0;
  }

  int outline() {
    int64_t v;
    for (bool first_entry = true;; first_entry = false) {
      const int r = first(first_entry, -COORD, COORD, &v);
      if (r <= 0) return r;
      if (shape_work_point_count >= SHAPE_MAX_POINTS) {
        over_limit(ERR_SHAPE_TOO_MANY_POINTS, false);
        return 0;
      }
      int32_t y;
      if (const int e = coord(",;", &y)) return e;
      const int64_t x = v + dx, yy = static_cast<int64_t>(y) + dy;
      if (!in_range(x, -COORD, COORD) || !in_range(yy, -COORD, COORD)) return SHAPE_READ_BAD;
      shape_work_points[shape_work_point_count++] = {static_cast<int32_t>(x),
                                                     static_cast<int32_t>(yy)};
      if (!more()) return 0;
    }
  }

  int pins() {
    int64_t v;
    int ordinal = 0;
    for (bool first_entry = true;; first_entry = false) {
      const int r = first(first_entry, 0, 255, &v);
      if (r <= 0) return r;
      ++ordinal;
      shape_pin pin{};
      pin.pad_code = static_cast<uint8_t>(v);
      char name[SCAN_TOKEN_SIZE];
      int e;
      if (major >= 4) {
        if ((e = angle(",", &pin.rotation, "pin rotation")) || (e = hex(",", &pin.layers)) ||
            (e = coord(",", &pin.x)) || (e = coord(",", &pin.y)) || (e = text(name, ",;")))
          return e;
        // Cut to its field, without blanks that the cut leaves at its end.
        name[SHAPE_PIN_NAME_MAX] = '\0';
        str_trim_right(name);
        // A line end inside a name could not be written back.
        if (std::strpbrk(name, "\r\n")) return SHAPE_READ_BAD;
      } else {
        int64_t code;
        uint32_t mask;
        if ((e = integer(",", INT32_MIN, INT32_MAX, &code)) || (e = hex(",", &mask)) ||
            (e = coord(",", &pin.x)) || (e = coord(",;", &pin.y)))
          return e;
        pin.rotation = static_cast<int16_t>(orient_code_angle(static_cast<int>(code)));
        pin.layers = static_cast<uint32_t>(static_cast<int32_t>(mask) >> 12);
        std::snprintf(name, sizeof name, "%d", ordinal);
      }
      const bool last = !more();
      if (pin.pad_code != 255) {
        if (shape_work_pad_count >= SHAPE_MAX_PINS) {
          over_limit(ERR_SHAPE_TOO_MANY_PINS, last);
          return 0;
        }
        if (shape_work_pin_append(pin, name) != 0) return SHAPE_READ_BAD;
      }
      if (last) return 0;
    }
  }

  int arcs() {
    int64_t v;
    for (bool first_entry = true;; first_entry = false) {
      const int r = first(first_entry, -COORD, COORD, &v);
      if (r <= 0) return r;
      if (shape_work_arc_count >= SHAPE_MAX_ARCS) {
        over_limit(ERR_SHAPE_TOO_MANY_ARCS, false);
        return 0;
      }
      shape_arc arc{};
      int64_t radius;
      int e;
      if ((e = coord(",", &arc.cy)) || (e = integer(",", 0, COORD, &radius)) ||
          (e = angle(",", &arc.start, "arc start")) ||
          (e = angle(",;", &arc.sweep, "arc sweep", true)))
        return e;
      const int64_t cx = v + dx, cy = static_cast<int64_t>(arc.cy) + dy;
      if (!in_range(cx, -COORD, COORD) || !in_range(cy, -COORD, COORD)) return SHAPE_READ_BAD;
      arc.cx = static_cast<int32_t>(cx);
      arc.cy = static_cast<int32_t>(cy);
      arc.r = static_cast<int32_t>(radius);
      shape_work_arcs[shape_work_arc_count++] = arc;
      if (!more()) return 0;
    }
  }

  int attributes() {
    char tok[SCAN_TOKEN_SIZE];
    for (bool first_entry = true;; first_entry = false) {
      // The keyword; the end of the file here ends the list.
      do {
        if (scan_token(s, tok, "=\n", SCAN_TOKEN_SIZE) != 0) return 0;
      } while (tok[0] == '\0' && scan_terminator(s) != '=' && scan_terminator(s) != -1);
      if (scan_terminator(s) != '=') {
        // A body without attributes: its first token is consumed.
        return first_entry ? 0 : SHAPE_READ_BAD;
      }
      if (tok[0] == '\0') return SHAPE_READ_BAD;
      shape_attr att{};
      str_copy(att.key, tok);
      str_trim_right(att.key);
      str_upper(att.key);
      if (scan_token(s, tok, ";\n", SCAN_TOKEN_SIZE) != 0) return SHAPE_READ_EOF;
      const int term = scan_terminator(s);
      if (term == -1) return SHAPE_READ_EOF;
      str_copy(att.value, tok);
      str_trim_right(att.value);
      if (shape_work_att_count >= SHAPE_MAX_ATTS) {
        over_limit(ERR_SHAPE_TOO_MANY_ATTRIBUTES, term == ';');
        return 0;
      }
      shape_work_atts[shape_work_att_count++] = att;
      if (term == ';') return 0;
    }
  }
};

void report_bad_record(const scan_rec* s, const char* name) {
  const std::string text =
      error_fmt(ERR_BAD_RECORD, s->file_name, s->line, "shape", name && name[0] ? name : "UNKNOWN");
  show_error_text(text.c_str(), error_report::box);
}

// ---- Writing ----

bool has_any(const char* s, const char* set) { return std::strpbrk(s, set) != nullptr; }

bool trimmed(const char* s) {
  const size_t n = std::strlen(s);
  return n == 0 || (s[0] != ' ' && s[0] != '\t' && s[n - 1] != ' ' && s[n - 1] != '\t');
}

bool text_writable(const shape_text& t) {
  return in_range(t.x, -COORD, COORD) && in_range(t.y, -COORD, COORD) &&
         in_range(t.height, 0, TEXT_SIZE_MAX) && in_range(t.width, 0, TEXT_SIZE_MAX);
}

void put_text(std::string* out, const shape_text& t) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "%d %d %d %d %d %u\n", t.x, t.y, t.height, t.angle, t.width,
                t.line);
  *out += buf;
}

}  // namespace

int shape_read(scan_rec* scan, const char* name, int major, int minor, int dx, int dy) {
  shape_work_clear();
  str_copy(shape_work_name, name ? name : "");
  reader r{scan, name, major, minor, dx, dy};
  int e;
  if ((e = r.header()) || (e = r.outline()) || (e = r.pins())) return e;
  if (major >= 4 && (e = r.arcs())) return e;
  if (major * 100 + minor >= 480 && (e = r.attributes())) return e;
  if (major < 4) {
    // Old files give the text positions relative to the centre of the shape.
    int32_t x1, y1, x2, y2;
    shape_extents(&x1, &y1, &x2, &y2);
    const int32_t cx = (x1 + x2) >> 1, cy = (y1 + y2) >> 1;
    shape_work_name_text.x += cx;
    shape_work_name_text.y += cy;
    shape_work_alias_text.x += cx;
    shape_work_alias_text.y += cy;
    for (const shape_work_text* t : {&shape_work_name_text, &shape_work_alias_text})
      if (!in_range(t->x, -COORD, COORD) || !in_range(t->y, -COORD, COORD)) return SHAPE_READ_BAD;
  }
  return 0;
}

int shape_read_store(scan_rec* scan, const char* name, int major, int minor, int dx, int dy) {
  const int r = shape_read(scan, name, major, minor, dx, dy);
  if (r != 0) {
    report_bad_record(scan, name);
    return r;
  }
  shape_rec* s = shape_store(name);
  if (major < 4) shape_ordinal_add(s);
  return 0;
}

int ddf_read_shape(scan_rec* scan, int major, int minor, int dx, int dy) {
  // A failed read is reported by the design loader, once, as a bad shape
  // record of the file.
  char name[SHAPE_NAME_MAX + 1];
  const int r = scan_field(scan, name, " \n", FIELD_TEXT, sizeof name);
  if (r != FIELD_OK) return r;
  name_normalize(name);
  debug_log("\nReading Shape  '%s'", name);
  // "BOARD" gets the offset. Components that use a shape of this name move
  // to the new record when it is stored (shape_store's replace hook); a
  // failed read leaves them on the old one.
  const bool board = std::strcmp(name, "BOARD") == 0;
  const int read = shape_read(scan, name, major, minor, board ? dx : 0, board ? dy : 0);
  if (read != 0) return read;
  shape_rec* s = shape_store(name);
  if (major < 4) shape_ordinal_add(s);
  return 0;
}

bool shape_writable(const shape_rec* s) {
  if (!s) return false;
  const size_t n = std::strlen(s->name);
  if (n == 0 || n > SHAPE_NAME_MAX || has_any(s->name, " \t\r\n")) return false;
  if (!text_writable(s->name_text) || !text_writable(s->alias_text)) return false;
  const shape_vertex* v = shape_vertices(s);
  for (int i = 0; i < s->vertex_count; ++i)
    if (!in_range(v[i].x, -COORD, COORD) || !in_range(v[i].y, -COORD, COORD)) return false;
  const shape_pin* p = shape_pins(s);
  for (int i = 0; i < s->pin_count; ++i) {
    const char* name = shape_pin_name(s, i);
    const size_t len = std::strlen(name);
    if (len == 0 || len > SHAPE_PIN_NAME_MAX || has_any(name, ",;\r\n") || !trimmed(name))
      return false;
    if (p[i].pad_code == 255) return false;  // read as a dropped entry
    if (!in_range(p[i].x, -COORD, COORD) || !in_range(p[i].y, -COORD, COORD)) return false;
  }
  const shape_arc* a = shape_arcs(s);
  for (int i = 0; i < s->arc_count; ++i)
    if (!in_range(a[i].cx, -COORD, COORD) || !in_range(a[i].cy, -COORD, COORD) ||
        !in_range(a[i].r, 0, COORD))
      return false;
  const shape_attr* t = shape_attrs(s);
  for (int i = 0; i < s->attr_count; ++i) {
    if (t[i].key[0] == '\0' || has_any(t[i].key, "=\r\n") || !trimmed(t[i].key)) return false;
    for (const char* c = t[i].key; *c; ++c)
      if (*c >= 'a' && *c <= 'z') return false;  // read back upper-cased
    if (has_any(t[i].value, ";\r\n") || !trimmed(t[i].value)) return false;
  }
  return true;
}

int shape_text_form(const shape_rec* s, std::string* out) {
  if (!shape_writable(s)) return -1;
  char buf[160];
  put_text(out, s->name_text);
  put_text(out, s->alias_text);
  *out += "0\n";
  auto end_entry = [out](int i, int count) { *out += i + 1 < count ? ",\n" : ";\n"; };
  const shape_vertex* v = shape_vertices(s);
  if (s->vertex_count == 0) *out += ";\n";
  for (int i = 0; i < s->vertex_count; ++i) {
    std::snprintf(buf, sizeof buf, "%d,%d", v[i].x, v[i].y);
    *out += buf;
    end_entry(i, s->vertex_count);
  }
  const shape_pin* p = shape_pins(s);
  if (s->pin_count == 0) *out += ";\n";
  for (int i = 0; i < s->pin_count; ++i) {
    std::snprintf(buf, sizeof buf, "%u,%d,%X,%d,%d,", p[i].pad_code, p[i].rotation, p[i].layers,
                  p[i].x, p[i].y);
    *out += buf;
    *out += shape_pin_name(s, i);
    end_entry(i, s->pin_count);
  }
  const shape_arc* a = shape_arcs(s);
  if (s->arc_count == 0) *out += ";\n";
  for (int i = 0; i < s->arc_count; ++i) {
    std::snprintf(buf, sizeof buf, "%d,%d,%d,%d,%d", a[i].cx, a[i].cy, a[i].r, a[i].start,
                  a[i].sweep);
    *out += buf;
    end_entry(i, s->arc_count);
  }
  const shape_attr* t = shape_attrs(s);
  if (s->attr_count == 0) *out += ";\n";
  for (int i = 0; i < s->attr_count; ++i) {
    *out += t[i].key;
    *out += '=';
    *out += t[i].value;
    *out += i + 1 < s->attr_count ? "\n" : ";\n";
  }
  return 0;
}

int shape_write(FILE* f, const shape_rec* s) {
  std::string text;
  if (shape_text_form(s, &text) != 0) return -1;
  return std::fwrite(text.data(), 1, text.size(), f) == text.size() ? 0 : -1;
}

int ddf_write_shape(FILE* f, const shape_rec* s) {
  std::string text;
  if (shape_text_form(s, &text) != 0) return -1;
  text = std::string("*S ") + s->name + "\n" + text;
  return std::fwrite(text.data(), 1, text.size(), f) == text.size() ? 0 : -1;
}
