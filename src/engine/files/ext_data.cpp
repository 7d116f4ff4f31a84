#include "engine/files/ext_data.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
#include "engine/files/board_outline.h"
#include "engine/files/design_export.h"
#include "host/backend.h"
#include "host/errors.h"
#include "host/prompts.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/fileopen.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/safefile.h"

std::string ext_data_last_path;
int64_t ext_data_last_read_bytes = 0;

namespace {

// ---- Units -----------------------------------------------------------------------------

// Design units per inch: 1200 times the design's scale.
double units_per_inch() { return 1200.0 * (res_ratio_num > 0 ? res_ratio_num : 1); }
double units_per(ext_unit unit) {
  return unit == ext_unit::mm ? units_per_inch() / 25.4 : units_per_inch() / 1000.0;
}

// A number in the C locale's form with the fewest digits that still give
// the design unit back: six decimals in millimetres, five in thou (a design
// unit is at least 0.00002 mm), trailing zeros dropped.
std::string number(double v, int decimals) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  std::string s = buf;
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  if (s == "-0") s = "0";
  return s;
}
std::string length(int64_t units, ext_unit unit) {
  return number(static_cast<double>(units) / units_per(unit), unit == ext_unit::mm ? 6 : 5);
}
std::string coord(int32_t v, int32_t ref, ext_unit unit) {
  return length(static_cast<int64_t>(v) - ref, unit);
}
std::string degrees(int32_t rotation_64ths) { return number(rotation_64ths / 64.0, 6); }

// A quoted field: a quote inside cannot be written, an apostrophe stands
// for it.
std::string quoted(const char* s) {
  std::string q = s ? s : "";
  std::replace(q.begin(), q.end(), '"', '\'');
  return "\"" + q + "\"";
}
// A reference designator: quoted only when it holds a blank or a quote.
std::string refdes(const char* s) {
  const std::string r = s ? s : "";
  if (r.empty() || r.find_first_of(" \t\"") != std::string::npos) return quoted(s);
  return r;
}

// ---- The board outline ---------------------------------------------------------------------

using loop = std::vector<std::pair<int32_t, int32_t>>;

int64_t twice_area(const loop& l) {
  int64_t a = 0;
  for (size_t i = 0; i + 1 < l.size(); ++i)
    a += static_cast<int64_t>(l[i].first) * l[i + 1].second -
         static_cast<int64_t>(l[i + 1].first) * l[i].second;
  return a;
}

// The closed polylines of the "BOARD" shape (first vertex equal to the last,
// at least four vertices); the board extent's rectangle when it has none.
std::vector<loop> outline_loops() {
  std::vector<loop> loops;
  if (const shape_rec* s = find_shape(BOARD_SHAPE_NAME)) {
    const shape_vertex* v = shape_vertices(s);
    loop current;
    auto flush = [&] {
      if (current.size() >= 4 && current.front() == current.back()) loops.push_back(current);
      current.clear();
    };
    for (int i = 0; i < s->vertex_count; ++i) {
      if (v[i].x & SHAPE_PEN_UP) flush();
      current.emplace_back(v[i].x & ~SHAPE_PEN_UP, v[i].y);
    }
    flush();
  }
  if (loops.empty())
    loops.push_back({{board_min.x, board_min.y},
                     {board_max.x, board_min.y},
                     {board_max.x, board_max.y},
                     {board_min.x, board_max.y},
                     {board_min.x, board_min.y}});
  // The largest loop is the board (counter-clockwise), the others cutouts
  // (clockwise).
  std::stable_sort(loops.begin(), loops.end(), [](const loop& a, const loop& b) {
    return std::llabs(twice_area(a)) > std::llabs(twice_area(b));
  });
  for (size_t i = 0; i < loops.size(); ++i) {
    const int64_t a = twice_area(loops[i]);
    if ((i == 0 && a < 0) || (i > 0 && a > 0)) std::reverse(loops[i].begin(), loops[i].end());
  }
  return loops;
}

// Full circles among the shape's arcs: round cutouts.
struct circle {
  int32_t cx, cy, r;
};
std::vector<circle> outline_circles() {
  std::vector<circle> out;
  if (const shape_rec* s = find_shape(BOARD_SHAPE_NAME)) {
    const shape_arc* a = shape_arcs(s);
    for (int i = 0; i < s->arc_count; ++i)
      if (a[i].r > 0 && std::abs(static_cast<int32_t>(a[i].sweep)) >= ANGLE_FULL)
        out.push_back({a[i].cx, a[i].cy, a[i].r});
  }
  return out;
}

// ---- Holes ----------------------------------------------------------------------------------

struct hole {
  int32_t x, y, diameter;
  const cmp_rec* cmp;
};
int collect_hole(pad_handle* h, void* context) {
  const pad_rec* p = h->pad;
  if (p && drill_has_hole(p->code))
    static_cast<std::vector<hole>*>(context)->push_back(
        {h->x, h->y, drill_diameter(p->code), p->cmp});
  return 0;
}

// ---- Reading --------------------------------------------------------------------------------

// The fields of a line: blank-separated words, a quoted field (which may
// hold blanks) without its quotes. False for a quote that is not closed.
bool split(const std::string& line, std::vector<std::string>* fields) {
  fields->clear();
  size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '"') {
      const size_t end = line.find('"', i + 1);
      if (end == std::string::npos) return false;
      fields->push_back(line.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    size_t end = i;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') ++end;
    fields->push_back(line.substr(i, end - i));
    i = end;
  }
  return true;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A finite number, the whole field.
bool to_number(const std::string& s, double* v) {
  if (s.empty()) return false;
  const char* b = s.data() + (s[0] == '+' ? 1 : 0);
  const char* e = s.data() + s.size();
  const auto r = std::from_chars(b, e, *v);
  return r.ec == std::errc() && r.ptr == e && std::isfinite(*v);
}

// A coordinate of the file (relative to the reference point) in design
// units within the working area.
bool to_coord(const std::string& s, ext_unit unit, int32_t ref, int32_t* out) {
  double v;
  if (!to_number(s, &v)) return false;
  const double u = std::round(v * units_per(unit)) + ref;
  if (!(u >= -WORLD_LIMIT && u <= WORLD_LIMIT)) return false;
  *out = static_cast<int32_t>(u);
  return true;
}

// Degrees (any finite value, taken within one turn) to the stored rotation
// of a side: 0..23039 on top; on the bottom the negated angle, -23040 for
// the unturned bottom side.
int32_t rotation_of(double deg, bool bottom) {
  double r = std::fmod(deg, 360.0);
  if (r < 0) r += 360.0;
  int32_t v = static_cast<int32_t>(std::lround(r * 64.0)) % ANGLE_FULL;
  if (!bottom) return v;
  return v == 0 ? -ANGLE_FULL : -v;
}

struct line_reader {
  const std::string& text;
  size_t pos = 0;
  int line = 0;
  // The next line that holds fields (comments "#..." and blank lines
  // skipped). False at the end of the text.
  bool next(std::string* raw) {
    while (pos < text.size()) {
      size_t end = text.find('\n', pos);
      if (end == std::string::npos) end = text.size();
      *raw = text.substr(pos, end - pos);
      pos = end + 1;
      ++line;
      const size_t first = raw->find_first_not_of(" \t\r");
      if (first == std::string::npos || (*raw)[first] == '#') continue;
      return true;
    }
    return false;
  }
};

}  // namespace

// ---- Writing ------------------------------------------------------------------------------

std::string ext_data_stamp_now() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y/%m/%d.%H:%M:%S", &tm);
  return buf;
}

std::string ext_data_text(ext_unit unit, const std::string& stamp) {
  const int32_t rx = board_ref.x, ry = board_ref.y;
  std::string out;
  out += ".HEADER\n";
  out += "BOARD_FILE 3.0 \"Zuroza\" " + stamp + " 1\n";
  out += quoted(design_name.c_str()) + (unit == ext_unit::mm ? " MM\n" : " THOU\n");
  out += ".END_HEADER\n";

  out += ".BOARD_OUTLINE ECAD\n";
  const double thickness =
      unit == ext_unit::mm ? EXT_BOARD_THICKNESS_MM : EXT_BOARD_THICKNESS_MM / 0.0254;
  out += number(thickness, unit == ext_unit::mm ? 6 : 5) + "\n";
  int label = 0;
  for (const loop& l : outline_loops()) {
    for (const auto& [x, y] : l)
      out += std::to_string(label) + " " + coord(x, rx, unit) + " " + coord(y, ry, unit) + " 0\n";
    ++label;
  }
  for (const circle& c : outline_circles()) {
    // A circle: its centre, then a point on it with a full turn.
    out +=
        std::to_string(label) + " " + coord(c.cx, rx, unit) + " " + coord(c.cy, ry, unit) + " 0\n";
    out += std::to_string(label) + " " + coord(c.cx + c.r, rx, unit) + " " + coord(c.cy, ry, unit) +
           " 360\n";
    ++label;
  }
  out += ".END_BOARD_OUTLINE\n";

  out += ".DRILLED_HOLES\n";
  std::vector<hole> holes;
  if (pad_tree) pad_walk(collect_hole, 0, 0, &holes);
  for (const hole& h : holes) {
    out += length(h.diameter, unit) + " " + coord(h.x, rx, unit) + " " + coord(h.y, ry, unit) +
           " PTH ";
    out += h.cmp ? refdes(h.cmp->name) + " PIN" : std::string("BOARD VIA");
    out += " ECAD\n";
  }
  out += ".END_DRILLED_HOLES\n";

  out += ".PLACEMENT\n";
  for (const cmp_rec* c = cmp_list; c; c = c->next) {
    const bool bottom = c->rotation < 0;
    const int32_t turn = bottom ? (-static_cast<int32_t>(c->rotation)) % ANGLE_FULL : c->rotation;
    out += quoted(c->shape ? c->shape->name : "") + " " + quoted(c->alias) + " " + refdes(c->name) +
           "\n";
    out += coord(c->x, rx, unit) + " " + coord(c->y, ry, unit) + " 0 " + degrees(turn) +
           (bottom ? " BOTTOM " : " TOP ") + ((c->flags & CMP_GLUED) ? "ECAD" : "PLACED") + "\n";
  }
  out += ".END_PLACEMENT\n";
  return out;
}

int ext_data_export_cmd() {
  std::string path = export_offered_path(".emn");
  file_dialog_request request;
  request.save = true;
  request.title = message_text(MSG_EXPORT_EXT_DATA_TITLE);
  request.filter = file_filter_build(".emn");
  request.folder = design_folder();
  request.default_ext = "emn";
  if (host_ui().file_dialog(request, path) != ID_OK) return 0;
  ext_data_last_path = path;
  errno = 0;
  if (!file_replace(path, ext_data_text(ext_unit::mm, ext_data_stamp_now()))) {
    const int error = errno;
    if (!show_write_refusal())
      show_error(ERR_SAVE_FAILED, path, std::string(std::strerror(error ? error : EIO)));
    return 0;
  }
  stat_print(message_fmt(MSG_EXPORT_FILE_WRITTEN, path).c_str());
  return 1;
}

// ---- Reading ----------------------------------------------------------------------------

int ext_data_parse(const std::string& text, ext_board* board, int* error_line, std::string* error) {
  *board = ext_board{};
  line_reader in{text};
  std::string raw;
  std::vector<std::string> f;
  auto fail = [&](int line, const std::string& why) {
    *error_line = line;
    *error = why;
    *board = ext_board{};
    return -1;
  };
  auto skip = [&](int line, const std::string& what) {
    board->skipped.push_back("line " + std::to_string(line) + ": " + what);
  };

  // The header: the first section, two records.
  if (!in.next(&raw)) return fail(0, "the file is empty");
  if (!split(raw, &f) || f.empty() || upper(f[0]) != ".HEADER")
    return fail(in.line, "the file does not start with .HEADER");
  std::vector<std::pair<int, std::vector<std::string>>> header;
  for (;;) {
    if (!in.next(&raw)) return fail(in.line, ".HEADER is not ended");
    if (!split(raw, &f)) return fail(in.line, "a quote is not closed");
    if (!f.empty() && upper(f[0]) == ".END_HEADER") break;
    if (!f.empty() && f[0][0] == '.') return fail(in.line, ".HEADER is not ended");
    header.emplace_back(in.line, f);
  }
  if (header.size() < 2) return fail(in.line, "the header needs two records");
  const auto& kind = header[0].second;
  if (upper(kind[0]) != "BOARD_FILE")
    return fail(header[0].first, "not a board file (" + kind[0] + ")");
  double version = 0;
  if (kind.size() < 2 || !to_number(kind[1], &version) || version != 3.0)
    return fail(header[0].first,
                "version " + (kind.size() < 2 ? "missing" : kind[1]) + " is not 3.0");
  const auto& named = header[1].second;
  const std::string unit = named.size() >= 2 ? upper(named[1]) : "";
  if (unit == "MM")
    board->unit = ext_unit::mm;
  else if (unit == "THOU")
    board->unit = ext_unit::thou;
  else
    return fail(header[1].first, "unknown unit '" + (unit.empty() ? "" : named[1]) + "'");
  board->board_name = named[0];

  // The sections: placement read, the others passed over.
  while (in.next(&raw)) {
    if (!split(raw, &f)) return fail(in.line, "a quote is not closed");
    const std::string name = upper(f[0]);
    if (name.rfind(".END_", 0) == 0) return fail(in.line, f[0] + " without its section");
    if (name[0] != '.') {
      skip(in.line, "outside any section");
      continue;
    }
    const std::string end = ".END_" + name.substr(1);
    const bool placement = name == ".PLACEMENT";
    const int start = in.line;
    bool ended = false;
    std::vector<std::pair<int, std::vector<std::string>>> records;
    while (in.next(&raw)) {
      std::vector<std::string> g;
      if (!split(raw, &g)) {
        if (!placement) continue;
        skip(in.line, "a quote is not closed");
        records.emplace_back(in.line, std::vector<std::string>{});
        continue;
      }
      const std::string word = upper(g[0]);
      if (word == end) {
        ended = true;
        break;
      }
      if (word[0] == '.') return fail(in.line, f[0] + " is not ended before " + g[0]);
      if (placement) records.emplace_back(in.line, g);
    }
    if (!ended) return fail(start, f[0] + " is not ended");
    if (!placement) continue;
    // Two records per component.
    for (size_t i = 0; i < records.size(); i += 2) {
      const int line = records[i].first;
      if (i + 1 >= records.size()) {
        skip(line, "placement record without its second line");
        break;
      }
      const auto& a = records[i].second;
      const auto& b = records[i + 1].second;
      if (a.empty() || b.empty()) continue;  // noted where it was split
      if (a.size() < 3) {
        skip(line, "placement record needs package, part number and reference designator");
        continue;
      }
      ext_placement p;
      p.package = a[0];
      p.part = a[1];
      p.name = a[2];
      p.line = line;
      const int line2 = records[i + 1].first;
      if (b.size() < 6) {
        skip(line2, p.name + ": placement needs x, y, offset, rotation, side and status");
        continue;
      }
      const std::string side = upper(b[4]);
      const std::string status = upper(b[5]);
      double z = 0, deg = 0;
      if (side != "TOP" && side != "BOTTOM") {
        skip(line2, p.name + ": unknown side '" + b[4] + "'");
        continue;
      }
      if (status != "PLACED" && status != "UNPLACED" && status != "MCAD" && status != "ECAD") {
        skip(line2, p.name + ": unknown status '" + b[5] + "'");
        continue;
      }
      p.placed = status != "UNPLACED";
      if (!to_number(b[2], &z) || !to_number(b[3], &deg)) {
        skip(line2, p.name + ": offset or rotation is not a number");
        continue;
      }
      if (!to_coord(b[0], board->unit, board_ref.x, &p.x) ||
          !to_coord(b[1], board->unit, board_ref.y, &p.y)) {
        if (p.placed) {
          skip(line2, p.name + ": position not a number or outside the working area");
          continue;
        }
        p.x = p.y = 0;
      }
      p.rotation = rotation_of(deg, side == "BOTTOM");
      board->placements.push_back(p);
    }
  }
  return 0;
}

namespace {

// Whether the text read so far can begin a board file: 1 its first line with
// fields is ".HEADER", -1 it is not (the line in *line), 0 not known yet (no
// such line has ended). `scanned` and `lines` carry the scan between calls,
// so that every byte is looked at once.
int starts_with_header(const std::string& text, bool at_end, size_t* scanned, int* lines,
                       int* line) {
  while (*scanned < text.size()) {
    const size_t end = text.find('\n', *scanned);
    const bool complete = end != std::string::npos || at_end;
    const size_t stop = end == std::string::npos ? text.size() : end;
    const std::string_view raw(text.data() + *scanned, stop - *scanned);
    const size_t first = raw.find_first_not_of(" \t\r");
    if (first != std::string_view::npos && raw[first] != '#' && raw[first] != '"') {
      // The first word decides as soon as it is there: a program or a file
      // of another kind is refused before the rest of it is read.
      constexpr std::string_view HEADER = ".HEADER";
      const std::string_view word = raw.substr(first, HEADER.size() + 1);
      bool same = true;
      for (size_t i = 0; i < word.size() && i < HEADER.size(); ++i)
        same = same && std::toupper(static_cast<unsigned char>(word[i])) == HEADER[i];
      const bool word_ends = word.size() > HEADER.size() &&
                             (word[HEADER.size()] == ' ' || word[HEADER.size()] == '\t' ||
                              word[HEADER.size()] == '\r');
      if (!same || (word.size() > HEADER.size() && !word_ends)) {
        *line = *lines + 1;
        return -1;
      }
      if (word.size() == HEADER.size() + 1 || complete) return 1;
      return 0;
    }
    if (!complete) return 0;
    if (first != std::string_view::npos && raw[first] == '"') return 1;  // the parser decides
    ++*lines;
    *scanned = stop + 1;
  }
  return 0;
}

}  // namespace

int ext_data_read(const char* path, ext_board* board) {
  *board = ext_board{};
  ext_data_last_read_bytes = 0;
  const std::string file = path ? path : "";
  FILE* f = file_open_read(file.c_str(), true);
  if (!f) {
    show_open_error(file.c_str());
    return -1;
  }
  const std::string name = path_file_part(file.c_str());
  std::string text;
  // Room for the whole file at once, so that reading it takes no more than
  // its size (it may still grow while it is read: the limit holds).
  struct stat st;
  if (::fstat(fileno(f), &st) == 0 && st.st_size > 0 && st.st_size <= file_read_limit())
    text.reserve(static_cast<size_t>(st.st_size));
  // A long read can be stopped with the user break, as a design load can.
  abort_poll();  // a break left over from before is dropped
  std::vector<char> buf(size_t{64} * 1024);
  size_t n;
  size_t scanned = 0;
  int lines = 0, bad_line = 0;
  int header = 0;
  bool stopped = false;
  while ((n = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
    text.append(buf.data(), n);
    ext_data_last_read_bytes = static_cast<int64_t>(text.size());
    if (static_cast<int64_t>(text.size()) > file_read_limit()) break;
    if (header == 0) header = starts_with_header(text, false, &scanned, &lines, &bad_line);
    if (header < 0) break;
    if (abort_poll()) {
      stopped = true;
      break;
    }
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (stopped) {
    show_error(ERR_READ_STOPPED, name);
    return -1;
  }
  if (header == 0 && !failed) header = starts_with_header(text, true, &scanned, &lines, &bad_line);
  int line = 0;
  std::string why;
  if (failed) {
    why = "the file could not be read";
  } else if (static_cast<int64_t>(text.size()) > file_read_limit()) {
    why = "the file is too large";
  } else if (header < 0) {
    line = bad_line;
    why = "the file does not start with .HEADER";
  } else if (ext_data_parse(text, board, &line, &why) == 0) {
    return 0;
  }
  show_error(ERR_EXT_DATA_BROKEN, name, line, why);
  return -1;
}

void ext_data_reset() {
  ext_data_last_path.clear();
  ext_data_last_read_bytes = 0;
}
