#include "engine/files/ddf_records.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/db/cnode.h"
#include "engine/db/debuglog.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shp_geom.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/files/ddf_load.h"
#include "engine/files/field.h"
#include "host/errors.h"
#include "libs/graph/geom.h"
#include "libs/pelib/scan.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/str.h"

ddf_read_counts ddf_counts;
int ddf_record_letter = 0;
int ddf_record_line = 0;

namespace {
std::vector<std::string> load_notes;
}  // namespace

void ddf_note(const std::string& what) {
  if (!ddf_loading) {
    // A record reader used outside a design load (a technology file).
    debug_log("\n%s", what);
    return;
  }
  std::string line = path_file_part(design_path.c_str());
  line += ", line " + std::to_string(ddf_record_line);
  if (ddf_record_letter > ' ' && ddf_record_letter < 127)
    line += std::string(" ('") + static_cast<char>(ddf_record_letter) + "')";
  line += ": " + what;
  debug_log("\n%s", line);
  load_notes.push_back(std::move(line));
}

const std::vector<std::string>& ddf_load_notes() { return load_notes; }

void ddf_notes_clear() { load_notes.clear(); }

namespace {

#define TRY(expr)           \
  do {                      \
    const int r_ = (expr);  \
    if (r_ != 0) return r_; \
  } while (0)

constexpr int BAD = -2;
constexpr int32_t ANGLE_LIMIT = ANGLE_FULL;  // one turn in 1/64 degree
constexpr int32_t SIZE_LIMIT = 65535;        // 16-bit sizes

int version(int major, int minor) { return major * 100 + minor; }

bool in_range(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }
bool coord_ok(int64_t v) { return in_range(v, -WORLD_LIMIT, WORLD_LIMIT); }

int rd_int(scan_rec* s, int32_t* v, const char* delimiters) {
  return scan_field(s, v, delimiters, FIELD_I32, 0);
}
int rd_int2(scan_rec* s, int32_t* v, const char* delimiters) {
  return scan_field(s, v, delimiters, FIELD_INT, 0);
}
int rd_uns(scan_rec* s, uint32_t* v, const char* delimiters) {
  return scan_field(s, v, delimiters, FIELD_U32, 0);
}
int rd_hex(scan_rec* s, uint32_t* v, const char* delimiters) {
  return scan_field(s, v, delimiters, FIELD_HEX, 0);
}
// A 16-bit field, checked to fit 16 signed bits.
int rd_i16(scan_rec* s, int32_t* v, const char* delimiters) {
  TRY(rd_int(s, v, delimiters));
  return in_range(*v, INT16_MIN, INT16_MAX) ? 0 : BAD;
}

// A copper layer of the design.
bool layer_ok(int32_t layer) { return layer >= 1 && layer <= num_layers && layer <= LAYER_MAX; }

// A trace code from a code byte: bits 0-5 must name one of the 32 codes.
bool code_byte_ok(uint32_t byte) { return byte <= 255 && (byte & 0x3F) < TRC_CODES; }

int last_terminator(scan_rec* s) { return scan_terminator(s); }

}  // namespace

int32_t ddf_visual_size(int64_t value, int64_t limit, const std::string& what) {
  const int64_t to = value < 0 ? 0 : (value > limit ? limit : value);
  if (to != value)
    ddf_note(what + " " + std::to_string(value) + " clamped to " + std::to_string(to));
  return static_cast<int32_t>(to);
}

int32_t ddf_turn_angle(int64_t angle, const std::string& what) {
  if (angle >= -ANGLE_LIMIT && angle <= ANGLE_LIMIT) return static_cast<int32_t>(angle);
  const auto to = static_cast<int32_t>(angle % ANGLE_LIMIT);
  ddf_note(what + " " + std::to_string(angle) + " taken as " + std::to_string(to));
  return to;
}

// A net number from a record: NO_NET, or a number a net can have; the
// highest one is remembered so that the loader can check it against the
// net records at the end.
int ddf_net_ref(uint32_t net) {
  if (net == NO_NET) return 0;
  if (net > NET_NUMBER_MAX) return BAD;
  if (static_cast<int64_t>(net) > ddf_counts.max_net) {
    ddf_counts.max_net = net;
    ddf_counts.max_net_line = ddf_record_line;
    ddf_counts.max_net_letter = ddf_record_letter;
  }
  return 0;
}

namespace {
ddf_read_maps read_maps;
}  // namespace

void ddf_read_maps_set(const ddf_read_maps& maps) { read_maps = maps; }
void ddf_read_maps_clear() { read_maps = ddf_read_maps{}; }

uint32_t ddf_net_in(uint32_t net) {
  if (net == NO_NET || !read_maps.net_in) return net;
  return read_maps.net_in(net, read_maps.context);
}

shape_rec* ddf_shape_in(const char* name) {
  if (read_maps.shape_in) return read_maps.shape_in(name, read_maps.context);
  return shp_find_or_load(name);
}

// ---- Technology ---------------------------------------------------------------------

namespace {

// A D-code of a pad-shape row: the table keeps a byte (the low byte of what
// the file gives, as the technology's setter keeps it); a value beyond it
// is noted.
uint8_t dcode_byte(int32_t value, int code, int group) {
  const auto byte = static_cast<uint8_t>(value & 0xFF);
  if (!in_range(value, 0, 255))
    ddf_note("pad code " + std::to_string(code) + ", layer group " + std::to_string(group) +
             ": D-code " + std::to_string(value) + " kept in 8 bits as " + std::to_string(byte));
  return byte;
}

}  // namespace

int tech_parse_pad_record(scan_rec* s, int group, int major, int minor, int32_t* code_out,
                          pad_shape* out) {
  const int v = version(major, minor);
  *code_out = -1;
  int32_t code;
  TRY(rd_int(s, &code, ","));
  // Files before 4.20 number the via codes from 33.
  if (v < 420 && code > 32) code += 207;
  if (!in_range(code, 0, PAD_CODES - 1) || group < 0 || group >= PAD_GROUPS) return 0;
  int32_t x1, x2, y, corner, clearance;
  TRY(rd_i16(s, &x1, ","));
  TRY(rd_i16(s, &x2, ","));
  TRY(rd_i16(s, &y, ","));
  TRY(rd_i16(s, &corner, ","));
  TRY(rd_i16(s, &clearance, " ,\n"));
  pad_shape p{};
  p.x1 = x1;
  p.x2 = x2;
  p.y = y;
  p.corner = corner;
  p.clearance = clearance;
  if (v >= 405) {
    int32_t h, vv;
    TRY(rd_int(s, &h, ","));
    TRY(rd_int(s, &vv, ", \n"));
    p.dcode_h = dcode_byte(h, code, group);
    p.dcode_v = dcode_byte(vv, code, group);
    if (v >= 410) {
      TRY(rd_int(s, &h, ","));
      TRY(rd_int(s, &vv, " \n"));
      p.thermal_h = dcode_byte(h, code, group);
      p.thermal_v = dcode_byte(vv, code, group);
    }
  }
  *code_out = code;
  *out = p;
  return 0;
}

int tech_read_pad_record(scan_rec* s, int group, int major, int minor) {
  int32_t code = -1;
  pad_shape p{};
  TRY(tech_parse_pad_record(s, group, major, minor, &code, &p));
  if (code < 0) return 0;
  if (pad_shape* row = pad_shape_edit(group, code)) *row = p;
  return 0;
}

int tech_parse_drill_record(scan_rec* s, int major, int minor, int32_t* code_out,
                            int32_t* diameter) {
  const int v = version(major, minor);
  *code_out = -1;
  int32_t code, value;
  TRY(rd_int(s, &code, ","));
  // Renumbered before the range check, so no code leaves the table.
  if (v < 420 && code > 32) code += 207;
  if (!in_range(code, 0, PAD_CODES - 1)) return 0;
  TRY(rd_int(s, &value, " \n"));
  if (!in_range(value, 0, WORLD_LIMIT)) return BAD;
  *code_out = code;
  *diameter = drill_file_diameter(value, v);
  return 0;
}

int ddf_read_tech(scan_rec* s, int major, int minor) {
  const int v = version(major, minor);
  const int letter = scan_getc(s);
  if (letter < 0) return -1;
  switch (std::toupper(letter)) {
    case '0':
    case '1':
    case '2':
      return tech_read_pad_record(s, letter - '0', major, minor);
    case 'C': {
      uint32_t tolerance;
      TRY(rd_uns(s, &tolerance, " \n"));
      if (tolerance > static_cast<uint32_t>(WORLD_LIMIT)) return BAD;
      drill_tolerance = static_cast<int32_t>(tolerance);
      if (v >= 480) {
        uint32_t board;
        TRY(rd_uns(s, &board, " \n"));
        if (board > static_cast<uint32_t>(WORLD_LIMIT)) return BAD;
        trc_code_clearance_set(TRC_CODE_BOARD, static_cast<int32_t>(board));
      }
      return 0;
    }
    case 'D': {
      int32_t code = -1, diameter = 0;
      TRY(tech_parse_drill_record(s, major, minor, &code, &diameter));
      if (code >= 0) drill_set(code, diameter);
      return 0;
    }
    case 'P': {
      uint32_t mask;
      TRY(rd_hex(s, &mask, " \n"));
      if (v < 400) mask = static_cast<uint32_t>(static_cast<int32_t>(mask) >> 12) | 0xFFF00000u;
      padstack_mask = mask;
      return 0;
    }
    case 'S': {
      char direction[2];
      uint32_t top, bottom;
      TRY(scan_field(s, direction, " ", FIELD_TEXT, 2));
      TRY(rd_uns(s, &top, " "));
      TRY(rd_uns(s, &bottom, " \n"));
      const int d = std::toupper(static_cast<unsigned char>(direction[0]));
      if (top > static_cast<uint32_t>(WORLD_LIMIT) || bottom > static_cast<uint32_t>(WORLD_LIMIT))
        return BAD;
      // Any other direction letter is kept as it is; it lengthens pads along
      // x, as H does.
      wave_direction = static_cast<char>(d);
      wave_oversize[PAD_GROUP_TOP] = static_cast<int32_t>(top);
      wave_oversize[PAD_GROUP_BOTTOM] = static_cast<int32_t>(bottom);
      return 0;
    }
    case 'T': {
      int32_t code, width, clearance;
      TRY(rd_int(s, &code, ","));
      if (!in_range(code, 0, TRC_CODES - 1)) return 0;
      TRY(rd_int(s, &width, ","));
      if (!in_range(width, 0, WORLD_LIMIT)) return BAD;
      trc_code_width_set(code, width);
      TRY(rd_int(s, &clearance, " \n"));
      if (!in_range(clearance, 0, WORLD_LIMIT)) return BAD;
      trc_code_clearance_set(code, clearance);
      return 0;
    }
    default:
      show_internal_error(" >>> No tech-case <<< ");
      return BAD;
  }
}

// ---- Copper -----------------------------------------------------------------------

uint8_t trc_flags_old(uint8_t b) {
  static const uint8_t nibble_map[16] = {0, 1, 2, 16, 1, 2, 4, 8, 32, 9, 10, 11, 12, 13, 14, 15};
  const uint8_t high = b & 48;
  if (high == 48) return 255;
  const uint8_t mapped_high = high ? 128 : 0;
  return static_cast<uint8_t>(mapped_high | nibble_map[b & 15]);
}

namespace {

// A flags field kept in its byte: the low byte of what the file gives, as
// the store keeps it; a value beyond it is noted.
uint8_t flags_byte(int64_t flags, const char* what) {
  const auto byte = static_cast<uint8_t>(flags & 0xFF);
  if (!in_range(flags, 0, 255))
    ddf_note(std::string(what) + " flags " + std::to_string(flags) + " kept in 8 bits as " +
             std::to_string(byte));
  return byte;
}

// Flags of a vector, an arc or a polygon as a file gives them.
int file_flags(uint32_t flags, int v, uint8_t* out, const char* what) {
  uint8_t f = flags_byte(flags, what);
  if (v >= 400 && v <= 403) f = trc_flags_old(f);
  if (f & 0x40) f = static_cast<uint8_t>((f & ~0x40) | 0x80);
  *out = f & TRC_FILE_FLAGS;
  return 0;
}

// One contour "x y x y ... ;" (or ':' before a further contour); the points
// get the offsets and go after those already in the list. *term is the
// character that ended the last y. A fill contour of a real pour has tens of
// thousands of points, so each one goes in after the tail kept here rather
// than by a walk to the end of the list.
int read_contour(scan_rec* s, int32_t dx, int32_t dy, gpnt** points, int* term) {
  gpnt* tail = list_last(points);
  for (;;) {
    int32_t x, y;
    // A number lying whole in the scanner's buffer is taken from it directly,
    // as the field reader would take it; any other goes through the field
    // reader.
    uint32_t u;
    if (scan_decimal(s, " ", 1, &u))
      x = static_cast<int32_t>(u);
    else
      TRY(rd_int(s, &x, " "));
    if (scan_decimal(s, ":; \n", 1, &u))
      y = static_cast<int32_t>(u);
    else
      TRY(rd_int(s, &y, ":; \n"));
    const int64_t px = static_cast<int64_t>(x) + dx, py = static_cast<int64_t>(y) + dy;
    if (!coord_ok(px) || !coord_ok(py)) return BAD;
    // A point equal to the one before it is left out here: the polygon made
    // of the list drops consecutive repeats (poly_new_taking), and a filled
    // pour's contours repeat many of their points.
    if (!tail || tail->x != px || tail->y != py)
      tail = pnt_insert(points, tail, static_cast<int32_t>(px), static_cast<int32_t>(py));
    *term = last_terminator(s);
    if (*term == ':' || *term == ';') return 0;
  }
}

int count_points(const gpoly* p) {
  int n = 0;
  for (const gpnt* q = p ? p->pnts : nullptr; q; q = q->next) ++n;
  return n;
}

int read_poly(scan_rec* s, int v, int32_t dx, int32_t dy) {
  int32_t layer, pattern, dist, code, thermal = 1, flags_in;
  uint32_t net, clear;
  TRY(rd_int(s, &layer, " "));
  TRY(rd_uns(s, &net, " "));
  TRY(rd_int(s, &pattern, " "));
  TRY(rd_int(s, &dist, " "));
  TRY(rd_int(s, &code, " "));
  if (!layer_ok(layer) || ddf_net_ref(net) != 0 || !in_range(code, 0, TRC_CODES - 1)) return BAD;
  net = ddf_net_in(net);
  // The fill pattern and the fill distance say how the area is hatched on
  // the screen: kept in their byte and 16 bits.
  if (!in_range(pattern, 0, 255)) {
    ddf_note("polygon fill pattern " + std::to_string(pattern) + " kept in 8 bits as " +
             std::to_string(pattern & 0xFF));
    pattern &= 0xFF;
  }
  if (!in_range(dist, 0, SIZE_LIMIT)) {
    const int32_t to = dist < 0 ? 0 : SIZE_LIMIT;
    ddf_note("polygon fill distance " + std::to_string(dist) + " clamped to " + std::to_string(to));
    dist = to;
  }
  if (v >= 412) {
    // The minimum clearance is a rule of the pour: one its byte cannot hold
    // would be checked and poured closer than the file says.
    TRY(rd_uns(s, &clear, " "));
    if (clear > 255) return BAD;
  } else {
    const int32_t c = trc_code_clearance(code);
    clear = static_cast<uint32_t>(c < 0 ? 0 : (c > 255 ? 255 : c));
  }
  if (v >= 480) {
    // The thermal-relief code is kept in its byte (bits 1, 2, 4, 8 are read
    // by the pour; the others are kept as they are).
    TRY(rd_int(s, &thermal, " "));
    if (!in_range(thermal, 0, 255)) {
      ddf_note("polygon thermal-relief code " + std::to_string(thermal) + " kept in 8 bits as " +
               std::to_string(thermal & 0xFF));
      thermal &= 0xFF;
    }
  }
  TRY(rd_int(s, &flags_in, " \n"));
  // Polygon flags are kept as read, less the bits a file must not set.
  const uint8_t flags = flags_byte(flags_in, "polygon") & TRC_FILE_FLAGS;

  gpnt* points = nullptr;
  int term = 0;
  int r = read_contour(s, dx, dy, &points, &term);
  if (r != 0) {
    pnt_free_list(&points);
    return r;
  }
  gpoly* outline = poly_new_taking(&points);
  if (count_points(outline) < 3) {
    poly_free(outline);
    return BAD;
  }
  glist* fill = nullptr;
  while (term == ':') {
    r = read_contour(s, dx, dy, &points, &term);
    if (r != 0) {
      pnt_free_list(&points);
      poly_free(outline);
      poly_list_free(&fill);
      return r;
    }
    if (points) poly_list_push(&fill, poly_new_taking(&points));
  }
  if (!trc_store_poly(outline, fill, layer, net, code, flags, pattern, dist,
                      static_cast<int>(clear), thermal)) {
    poly_free(outline);
    poly_list_free(&fill);
    return BAD;
  }
  debug_log_char('P');
  return 0;
}

int read_vec_arc(scan_rec* s, int v, bool arc, int32_t dx, int32_t dy) {
  int32_t layer, x1, y1, a, b;
  uint32_t radius = 0, net, code, flags_in;
  TRY(rd_int(s, &layer, " "));
  TRY(rd_int(s, &x1, " "));
  TRY(rd_int(s, &y1, " "));
  if (arc) TRY(rd_uns(s, &radius, " "));
  TRY(rd_int(s, &a, " "));
  TRY(rd_int(s, &b, " "));
  TRY(rd_uns(s, &net, " "));
  TRY(rd_uns(s, &code, " "));
  TRY(rd_uns(s, &flags_in, " \n"));
  uint8_t flags;
  if (!layer_ok(layer) || ddf_net_ref(net) != 0 || !code_byte_ok(code) ||
      file_flags(flags_in, v, &flags, arc ? "arc" : "segment") != 0)
    return BAD;
  net = ddf_net_in(net);
  const int64_t cx = static_cast<int64_t>(x1) + dx, cy = static_cast<int64_t>(y1) + dy;
  if (!coord_ok(cx) || !coord_ok(cy)) return BAD;
  if (!arc) {
    const int64_t ex = static_cast<int64_t>(a) + dx, ey = static_cast<int64_t>(b) + dy;
    if (!coord_ok(ex) || !coord_ok(ey)) return BAD;
    if (!trc_store_vec(static_cast<int32_t>(cx), static_cast<int32_t>(cy), static_cast<int32_t>(ex),
                       static_cast<int32_t>(ey), layer, net, static_cast<int>(code), flags))
      return BAD;
    debug_log_char('V');
    return 0;
  }
  if (radius > static_cast<uint32_t>(2 * WORLD_LIMIT)) return BAD;
  // A start beyond a turn is the same start within one; a sweep beyond a
  // turn covers the whole circle, as a sweep of one turn does.
  if (!in_range(a, -ANGLE_LIMIT, ANGLE_LIMIT)) {
    const int32_t to = a % ANGLE_LIMIT;
    ddf_note("arc start " + std::to_string(a) + " taken as " + std::to_string(to));
    a = to;
  }
  if (!in_range(b, -ANGLE_LIMIT, ANGLE_LIMIT)) {
    const int32_t to = b < 0 ? -ANGLE_LIMIT : ANGLE_LIMIT;
    ddf_note("arc sweep " + std::to_string(b) + " taken as " + std::to_string(to));
    b = to;
  }
  garc* g = arc_new(static_cast<int32_t>(cx), static_cast<int32_t>(cy),
                    static_cast<int32_t>(radius), a, b);
  trc_handle* h = trc_store_arc(g, layer, net, static_cast<int>(code), flags);
  arc_free(g);
  if (!h) return BAD;
  debug_log_char('A');
  return 0;
}

// The point of a straight kind at (line constant, coordinate along it);
// the diagonals' sums are even (whole points).
void straight_point(int kind, int64_t a, int64_t k, int64_t* x, int64_t* y) {
  switch (kind) {
    case TRC_HOR:
      *x = k, *y = a;
      break;
    case TRC_VER:
      *x = a, *y = k;
      break;
    case TRC_D45:  // a = x - y, k = x + y
      *x = (k + a) / 2, *y = (k - a) / 2;
      break;
    default:  // TRC_D135: a = x + y, k = x - y
      *x = (a + k) / 2, *y = (a - k) / 2;
      break;
  }
}

// Stores one straight segment given by its line constant and two ends in the
// coordinates of its kind, after the offsets; refuses what leaves the working
// area.
int store_straight(int kind, int32_t a, int32_t e1, int32_t e2, int layer, uint32_t net, int code,
                   int flags, int32_t dx, int32_t dy) {
  int64_t ka = a, k1 = e1, k2 = e2;
  char mark;
  switch (kind) {
    case TRC_HOR:
      ka += dy, k1 += dx, k2 += dx, mark = '-';
      break;
    case TRC_VER:
      ka += dx, k1 += dy, k2 += dy, mark = '|';
      break;
    case TRC_D45:
      ka += static_cast<int64_t>(dx) - dy, k1 += static_cast<int64_t>(dx) + dy;
      k2 += static_cast<int64_t>(dx) + dy, mark = '/';
      break;
    case TRC_D135:
      ka += static_cast<int64_t>(dx) + dy, k1 += static_cast<int64_t>(dx) - dy;
      k2 += static_cast<int64_t>(dx) - dy, mark = '\\';
      break;
    default:
      return 0;  // a kind outside the four is not stored
  }
  int64_t lo = std::min(k1, k2), hi = std::max(k1, k2);
  if (kind == TRC_D45 || kind == TRC_D135) {
    // A diagonal's end lies on a whole point when the constant and the end
    // have the same parity. An end between whole points moves outward along
    // the line by half a unit in x and y, to the next whole point: the copper
    // keeps the file's end and still meets what met it there.
    if (((ka + lo) & 1) != 0) {
      ddf_note("diagonal segment end " + std::to_string(lo) + " off the whole points: taken as " +
               std::to_string(lo - 1));
      --lo;
    }
    if (((ka + hi) & 1) != 0) {
      ddf_note("diagonal segment end " + std::to_string(hi) + " off the whole points: taken as " +
               std::to_string(hi + 1));
      ++hi;
    }
  }
  int64_t x1, y1, x2, y2;
  straight_point(kind, ka, lo, &x1, &y1);
  straight_point(kind, ka, hi, &x2, &y2);
  if (!coord_ok(x1) || !coord_ok(y1) || !coord_ok(x2) || !coord_ok(y2) ||
      !in_range(ka, INT32_MIN, INT32_MAX))
    return BAD;
  if (trc_store_seg(kind, static_cast<int32_t>(ka), static_cast<int32_t>(lo),
                    static_cast<int32_t>(hi), layer, net, code, flags)) {
    debug_log_char(mark);
    return 0;
  }
  // Another segment of this line starts at the same place (the store keeps
  // one per line and low end). One that lies within it with the same net,
  // code and flags adds no copper and is dropped; any other is kept as an
  // any-angle segment over the same two ends, so that no copper of the file
  // is lost.
  const int t = trc_tree_index(kind);
  const auto* there = static_cast<const trc_seg*>(
      find2d_data(trc_trees[layer][t], static_cast<int32_t>(ka), static_cast<int32_t>(lo)));
  if (there && there->net == net && there->code == (code & 0x3F) && there->flags == flags &&
      there->high >= hi) {
    ddf_note("straight segment lying on another of the same net dropped");
    return 0;
  }
  if (!trc_store_vec(static_cast<int32_t>(x1), static_cast<int32_t>(y1), static_cast<int32_t>(x2),
                     static_cast<int32_t>(y2), layer, net, code, flags))
    return BAD;
  ddf_note(
      "straight segment starting where another of its line starts kept as an any-angle "
      "segment");
  debug_log_char('V');
  return 0;
}

int read_chain(scan_rec* s, int v, int32_t dx, int32_t dy) {
  int32_t layer, a;
  TRY(rd_int(s, &layer, " "));
  TRY(rd_int(s, &a, " \n"));
  if (!layer_ok(layer)) return BAD;
  for (;;) {
    int32_t e1, e2;
    uint32_t kind, net, code, flags_in = 0;
    TRY(rd_int(s, &e1, " "));
    TRY(rd_int(s, &e2, " "));
    TRY(rd_uns(s, &kind, " "));
    TRY(rd_uns(s, &net, " "));
    TRY(rd_uns(s, &code, " ;\n"));
    if (v >= 411) TRY(rd_uns(s, &flags_in, " ;\n"));
    const int term = last_terminator(s);
    if (code > 255 || ddf_net_ref(net) != 0) return BAD;
    net = ddf_net_in(net);
    uint8_t byte = static_cast<uint8_t>(code);
    if (v >= 400 && v <= 403) byte = trc_flags_old(byte);
    if (byte & 0x40) byte = static_cast<uint8_t>((byte & ~0x40) | 0x80);
    if (!code_byte_ok(byte)) return BAD;
    const int flags = v >= 411 ? static_cast<int>(flags_in & TRC_VARIABLE) : 0;
    TRY(store_straight(static_cast<int>(kind > 255 ? 0 : kind), a, e1, e2, layer, net, byte, flags,
                       dx, dy));
    if (term == ';') return 0;
  }
}

}  // namespace

int ddf_read_traces4(scan_rec* s, int major, int minor, int32_t dx, int32_t dy) {
  const int v = version(major, minor);
  const int c = scan_getc(s);
  if (c < 0) return -1;
  if (c == 'P') return read_poly(s, v, dx, dy);
  if (c == 'V') return read_vec_arc(s, v, false, dx, dy);
  if (c == 'A') return read_vec_arc(s, v, true, dx, dy);
  return read_chain(s, v, dx, dy);
}

int ddf_read_traces_old(scan_rec* s, int32_t dx, int32_t dy) {
  const int c = scan_getc(s);
  if (c < 0) return -1;
  const int kind = c == 'H' ? TRC_HOR : TRC_VER;
  int32_t layer, a;
  TRY(rd_int(s, &layer, " "));
  TRY(rd_int(s, &a, " \n"));
  if (!layer_ok(layer)) return BAD;
  for (;;) {
    int32_t lo, hi;
    uint32_t net;
    char text[80];
    TRY(rd_int(s, &lo, " "));
    TRY(rd_int(s, &hi, " "));
    TRY(rd_uns(s, &net, " "));
    TRY(scan_field(s, text, " ;\n", FIELD_TEXT, sizeof text));
    const int term = last_terminator(s);
    if (ddf_net_ref(net) != 0) return BAD;
    net = ddf_net_in(net);
    char* letter = std::strpbrk(text, "VFB");
    if (!letter) return BAD;
    const int flags = *letter == 'V' ? TRC_VARIABLE : 0;
    *letter = 0;
    char* end = nullptr;
    const long code = std::strtol(text, &end, 10);
    if (end == text || *end != 0 || code < 0 || code >= TRC_CODES) return BAD;
    TRY(store_straight(kind, a, lo, hi, layer, net, static_cast<int>(code), flags, dx, dy));
    if (term == ';') return 0;
  }
}

int ddf_read_traces(scan_rec* s, int major, int minor, int32_t dx, int32_t dy) {
  return major >= 4 ? ddf_read_traces4(s, major, minor, dx, dy) : ddf_read_traces_old(s, dx, dy);
}

// ---- Nets -----------------------------------------------------------------------------

int ddf_read_net(scan_rec* s, int major, int minor, int32_t dx, int32_t dy) {
  (void)major;
  (void)minor;
  char name[SCAN_TOKEN_SIZE];
  int32_t flags, ext[4], sum_x, sum_y, pins;
  TRY(scan_field(s, name, " ", FIELD_TEXT, sizeof name));
  TRY(rd_int(s, &flags, " "));
  for (int32_t& e : ext) TRY(rd_int(s, &e, " "));
  TRY(rd_int2(s, &sum_x, " "));
  TRY(rd_int2(s, &sum_y, " "));
  TRY(rd_int(s, &pins, ";"));
  if (!in_range(flags, 0, 255) || !in_range(pins, 0, 65535)) return BAD;
  // The extent keeps "no pin" as it is; real values get the offsets.
  const int32_t offsets[4] = {dx, dx, dy, dy};
  int64_t moved[4];
  for (int i = 0; i < 4; ++i) {
    moved[i] = ext[i] == NO_POINT ? NO_POINT : static_cast<int64_t>(ext[i]) + offsets[i];
    if (ext[i] != NO_POINT && !coord_ok(moved[i])) return BAD;
  }
  // The sums move with every pin; each is a sum of `pins` coordinates of
  // the working area, which keeps the upkeep of the pin extents in range.
  const int64_t sx = sum_x + static_cast<int64_t>(pins) * dx;
  const int64_t sy = sum_y + static_cast<int64_t>(pins) * dy;
  const int64_t sum_limit = static_cast<int64_t>(pins) * WORLD_LIMIT;
  if (!in_range(sx, -sum_limit, sum_limit) || !in_range(sy, -sum_limit, sum_limit)) return BAD;

  const char* n = name[0] == '"' ? name + 1 : name;
  net_rec* r = net_rec_alloc();
  if (!r) return BAD;
  str_copy(r->name, n, sizeof r->name);
  if (std::strlen(n) > static_cast<size_t>(NET_NAME_MAX))
    ddf_note("net name '" + std::string(n) + "' cut to '" + r->name + "'");
  r->flags = static_cast<uint8_t>(flags);
  r->min_x = static_cast<int32_t>(moved[0]);
  r->max_x = static_cast<int32_t>(moved[1]);
  r->min_y = static_cast<int32_t>(moved[2]);
  r->max_y = static_cast<int32_t>(moved[3]);
  r->sum_x = static_cast<int32_t>(sx);
  r->sum_y = static_cast<int32_t>(sy);
  r->pins = static_cast<uint16_t>(pins);
  debug_log("\nReading Net  '%s'", r->name);
  if (net_insert(r) == NO_NET) return BAD;
  return 0;
}

// ---- Vias -------------------------------------------------------------------------------

int ddf_old_via_shift(int32_t x, int32_t y) {
  const uint32_t rx = static_cast<uint32_t>(x) % 30, ry = static_cast<uint32_t>(y) % 30;
  if (rx == 0 || ry == 0) return 0;
  if (rx < 15) return ry < 15 ? 1 : 2;
  return ry < 15 ? 4 : 3;
}

namespace {

int via_span_count() {
  int n = 0;
  while (n < VIA_TYPES && via_spans[n].from != LAYER_SPAN_END) ++n;
  return n;
}

}  // namespace

int ddf_read_vias(scan_rec* s, int major, int minor, int32_t dx, int32_t dy) {
  const int v = version(major, minor);
  int32_t column;
  TRY(rd_int(s, &column, " \n"));
  const int64_t x = static_cast<int64_t>(column) + dx;
  if (!coord_ok(x)) return BAD;
  for (;;) {
    int32_t y, code, rot = 0, shift = 0, type = 0, locked = 1;
    uint32_t net, mask;
    TRY(rd_int(s, &y, " "));
    TRY(rd_uns(s, &net, " "));
    TRY(rd_int(s, &code, " "));
    TRY(rd_hex(s, &mask, " ;\n"));
    int term = last_terminator(s);
    if (major >= 4) {
      TRY(rd_int(s, &rot, " "));
      TRY(rd_int(s, &shift, " "));
      TRY(rd_int(s, &type, " "));
      TRY(rd_int(s, &locked, " ;\n"));
      term = last_terminator(s);
      const int n = via_span_count();
      if (type >= n || type < 0) {
        const int to = type < 0 || n == 0 ? 0 : n - 1;
        debug_log("error reading via, converting via_idx from %d to %d\n", type, to);
        type = to;
      }
      // Files 4.00 to 4.15 number the via codes from 33. (The technology
      // records renumber up to 4.19: a 4.16 to 4.19 file keeps its via codes
      // as written, as those files did.)
      if (v < 416 && code > 32) code += 207;
      if (!in_range(shift, 0, 4)) return BAD;
      rot = ddf_turn_angle(rot, "via rotation");
    } else {
      const int32_t packed = static_cast<int32_t>(mask);
      shift = grid_size == 30 ? ddf_old_via_shift(static_cast<int32_t>(x), y + dy) : 0;
      rot = orient_code_angle(packed);
      code += PAD_CODE_VIA;
      mask = static_cast<uint32_t>(packed >> 12) | 0xFFF00000u;
      type = 0;
      locked = 1;
    }
    const int64_t py = static_cast<int64_t>(y) + dy;
    if (!coord_ok(py) || !in_range(code, 0, PAD_CODES - 1) || ddf_net_ref(net) != 0) return BAD;
    net = ddf_net_in(net);
    pad_handle* h = pad_new(static_cast<int32_t>(x), static_cast<int32_t>(py), nullptr, net, code,
                            static_cast<int16_t>(rot), shift, type, mask, PAD_PIN_NONE);
    if (h) {
      if (locked != 0) h->pad->via_type |= PAD_CODE_LOCKED;
    } else {
      // A taken position drops the via; it is not an error.
      ++ddf_counts.vias_dropped;
      debug_log("\nvia at (%d,%d) dropped: position taken", static_cast<int>(x),
                static_cast<int>(py));
    }
    if (term == ';') return 0;
  }
}

// ---- Texts ------------------------------------------------------------------------------

int ddf_read_text(scan_rec* s, int major, int minor, int32_t dx, int32_t dy) {
  (void)minor;
  int32_t x, y, height, width, line, rot, layer = 0;
  TRY(rd_int(s, &x, " "));
  TRY(rd_int(s, &y, " "));
  TRY(rd_int(s, &height, " "));
  if (major >= 4) {
    TRY(rd_int(s, &width, " "));
  } else {
    width = height;
  }
  TRY(rd_int(s, &line, " "));
  TRY(rd_int(s, &rot, " "));
  if (major >= 4) {
    TRY(rd_int(s, &layer, " "));
  } else {
    if (!in_range(rot, 0, 8 * (LAYER_MAX + 1) - 1)) return BAD;
    layer = rot >> 3;
    rot = orient_code_angle(rot & 7);
  }
  const int64_t px = static_cast<int64_t>(x) + dx, py = static_cast<int64_t>(y) + dy;
  if (!coord_ok(px) || !coord_ok(py) || !in_range(layer, 0, LAYER_MAX)) return BAD;
  // The text is the rest of this line. An empty text is skipped; it never
  // takes the next line (which would swallow the record there).
  char text[SCAN_TOKEN_SIZE];
  if (scan_token(s, text, "\n", sizeof text) != 0) return -1;
  if (text[0] == 0) {
    ++ddf_counts.texts_empty;
    return 0;
  }
  // Sizes, stroke and angle only say how the text looks: kept within their
  // fields, each change noted. A text longer than the store holds is cut.
  const std::string which = std::string("text '") + text + "'";
  height = ddf_visual_size(height, SIZE_LIMIT, which + ": height");
  width = ddf_visual_size(width, SIZE_LIMIT, which + ": width");
  line = ddf_visual_size(line, SIZE_LIMIT, which + ": stroke width");
  rot = ddf_turn_angle(rot, which + ": rotation");
  if (std::strlen(text) > static_cast<size_t>(TXT_TEXT_MAX))
    ddf_note(which + " cut to its first " + std::to_string(TXT_TEXT_MAX) + " characters");
  txt_rec* t = txt_new();
  if (!t) return BAD;
  t->x = static_cast<int32_t>(px);
  t->y = static_cast<int32_t>(py);
  t->height = static_cast<uint16_t>(height);
  t->width = static_cast<uint16_t>(width);
  t->line = static_cast<uint16_t>(line);
  t->rot = static_cast<int16_t>(rot);
  t->layer = static_cast<uint8_t>(layer);
  str_copy(t->text, text, sizeof t->text);
  debug_log("\nReading Text  rot:%6d", static_cast<int>(rot / 64));
  debug_log(" '%s'", t->text);
  txt_insert(t);
  return 0;
}
