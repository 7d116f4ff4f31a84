/*
 * Reads a placement text file and creates or updates the components it names. placement_import
 * asks for the file and the shape policy, then placement_read parses every record into a list
 * before it touches a component, sorts that list by shape width and places it. Components without
 * a usable position are laid out in rows by placement_free_spot, whose cursor lives in
 * placement_free and carries over from one call to the next. placement_read resets that cursor,
 * the counts and the log text first, so the placing functions rely on it having run. Problems with
 * single components are gathered in log_text and written once at the end.
 */
#include "engine/files/placement.h"

#include <sys/stat.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/host_glue.h"
#include "engine/db/nets.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/files/ddf_stage.h"
#include "engine/files/field.h"
#include "engine/files/report.h"
#include "engine/files/shape_pads.h"
#include "engine/files/shplib.h"
#include "host/backlog.h"
#include "host/errors.h"
#include "host/prompts.h"
#include "host/pump.h"
#include "host/shell_hooks.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/pelib/scan.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/names.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/str.h"

placement_cursor placement_free{};
// Nonzero lets a read swap the shape of a component that already exists; at 0 such a component can
// only get a new alias.
int placement_take_shapes = 1;
placement_counts placement_last;

namespace {

constexpr int32_t FREE_STEP = 60;
// The first wrap restarts the rows at the low end of the working area; the second ends the search.
constexpr int FREE_WRAPS = 2;
constexpr int PLACE_TRIES = 200000;

std::string log_text;
std::string read_file;  // the file being read, for reports

// The free rows start one grid step in from the board's left edge, at its greatest y, and grow
// towards greater y, so they begin outside the board outline.
void cursor_reset() {
  placement_free.x = board_min.x + grid_size;
  placement_free.y = board_max.y;
  placement_free.row_height = 0;
  placement_free.wraps = 0;
}

void log_line(const std::string& line) { log_text += line; }

// Falls back from the design's folder to the PCBs folder and then to the bare name, which is
// relative to the working directory. The first case adds no separator, so it relies on path_dir
// leaving one at the end.
std::string log_path() {
  if (!design_path.empty()) {
    char dir[PATH_MAX];
    if (path_dir(dir, design_path.c_str())) return std::string(dir) + PLACEMENT_LOG_NAME;
  }
  if (!pcbs_folder.empty()) return path_join(std::string(PLACEMENT_LOG_NAME), pcbs_folder);
  return PLACEMENT_LOG_NAME;
}

// An empty log text means the read had nothing to report, so a log left by an earlier read must
// not remain and be taken for this one's.
void log_write() {
  const std::string path = log_path();
  if (log_text.empty()) {
    // The old log goes; a link, FIFO or anything else at its name stays.
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) std::remove(path.c_str());
    return;
  }
  FILE* f = report_file_open(path.c_str(), "w", nullptr);
  if (!f) {
    if (!show_write_refusal()) show_error(ERR_FILE_NOT_FOUND);
    return;
  }
  std::fputs(log_text.c_str(), f);
  report_file_close(f, path.c_str());
}

void report_refused(const scan_rec* s, const char* name) {
  ++placement_last.refused;
  const std::string text =
      error_fmt(ERR_BAD_RECORD, std::string(path_file_part(read_file.c_str())),
                static_cast<int>(s->line), std::string("placement"), std::string(name));
  show_error_text(text.c_str(), error_report::status);
  log_line(std::string("\ncomponent: ") + name + " refused: values out of range\n");
}

// Widened before subtracting so that extreme extents cannot overflow; a null shape counts as width
// 0 and therefore sorts first.
int64_t shape_width(const shape_rec* s) {
  return s ? static_cast<int64_t>(s->max_x) - s->min_x : 0;
}

// A whole multiple of 60 at or above v (v itself when it is one), as the
// free places use.
int64_t up_to_step(int64_t v) {
  const int64_t r = v % FREE_STEP;
  return r == 0 ? v : v - r + FREE_STEP;
}

scan_rec* open_resolved(const char* path) {
  std::string file;
  path_resolve_case(path, file);
  return scan_open_text(file.c_str());
}

}  // namespace

// Turns degrees into 1/64 degree, rounding halves away from zero: 45.5 gives 2912 and -90 gives
// -5760. The sign is kept, and the result stays within -23040 to 23040, which is what lets the
// caller store it in 16 bits. Infinities and NaN become 0, since converting them to an integer is
// undefined.
int32_t placement_rotation(double f) {
  if (!std::isfinite(f)) return 0;
  if (f >= 0) {
    if (f >= 360) f = std::fmod(f, 360.0);
    return static_cast<int32_t>(64 * f + 0.5);
  }
  if (f < -360) {
    f = std::fmod(f, 360.0);
    // Whole negative turns keep the value -360 instead of collapsing to 0, so -720 gives the same
    // -23040 as -360 does.
    if (f == 0) f = -360;
  }
  return static_cast<int32_t>(64 * f - 0.5);
}

// Returns 0 with the version set, -1 when the text has no '*' at all, and -2 when a '*' is not
// followed by a valid version, as in "*VERSION 4 0". On -1 the scan has already consumed the
// records, so the caller has to reopen the file. The outputs are written only on success.
int placement_read_header(scan_rec* s, int* major, int* minor) {
  char token[SCAN_TOKEN_SIZE];
  if (scan_token(s, token, "*", sizeof token) != 0 || scan_terminator(s) != '*') return -1;
  char word[21];
  if (scan_field(s, word, " ", FIELD_TEXT, sizeof word) != 0) return -2;
  name_normalize(word);
  if (std::strcmp(word, "VERSION") != 0) return -2;
  int32_t mj = 0, mn = 0;
  if (scan_field(s, &mj, " ", FIELD_I32, 0) != 0) return -2;
  if (scan_field(s, &mn, " \n", FIELD_I32, 0) != 0) return -2;
  if (mj < 0 || mj > 99 || mn < 0 || mn > 99) return -2;
  *major = mj;
  *minor = mn;
  return 0;
}

// Returns 1 for a good record, 2 for one that parsed but lies outside the working area, and 0 when
// a field or separator is missing, which ends the reading. A 2 is returned only after the closing
// ';' was consumed, so the caller can carry on with the next record.
int placement_read_record(scan_rec* s, int major, int minor, char* name, char* value, char* shape,
                          int32_t* x, int32_t* y, int32_t* rotation) {
  (void)minor;
  if (scan_field(s, name, ",", FIELD_TEXT, 21) != 0) return 0;
  char token[SCAN_TOKEN_SIZE];
  if (scan_token(s, token, ",", sizeof token) != 0 || scan_terminator(s) != ',') return 0;
  str_copy(value, token, 21);
  if (scan_field(s, shape, ",", FIELD_TEXT, 21) != 0) return 0;
  int32_t px = 0, py = 0;
  if (scan_field(s, &px, ",", FIELD_I32, 0) != 0) return 0;
  if (scan_field(s, &py, ",", FIELD_I32, 0) != 0) return 0;
  bool out_of_range = false;
  // From version 4 on the rotation is given in degrees; older files, and those without a header,
  // hold an orientation code.
  if (major >= 4) {
    float f = 0;
    if (scan_field(s, &f, ",", FIELD_FLOAT, 0) != 0) return 0;
    *rotation = placement_rotation(f);
  } else {
    int32_t code = 0;
    if (scan_field(s, &code, ",", FIELD_I32, 0) != 0) return 0;
    *rotation = orient_code_angle(code);
  }
  // The rest of the record.
  if (scan_token(s, token, ";", sizeof token) != 0 || scan_terminator(s) != ';') return 0;
  name_normalize(name);
  name_normalize(value);
  name_normalize(shape);
  // The file's coordinates are relative to board_ref. The sum is checked in 64 bits here, so that
  // placement_place can later add the same offset in 32 bits without overflow; x and y are still
  // handed back relative.
  const int64_t ax = static_cast<int64_t>(px) + board_ref.x;
  const int64_t ay = static_cast<int64_t>(py) + board_ref.y;
  if (ax < -WORLD_LIMIT || ax > WORLD_LIMIT || ay < -WORLD_LIMIT || ay > WORLD_LIMIT)
    out_of_range = true;
  *x = px;
  *y = py;
  return out_of_range ? 2 : 1;
}

// Orders by shape width, narrowest first, then by component name.
int placement_compare(const placement_entry& a, const placement_entry& b) {
  const int64_t wa = shape_width(a.shape), wb = shape_width(b.shape);
  if (wa != wb) return wa < wb ? -1 : 1;
  return cmp_compare(a.name, b.name);
}

// Yields the next place in the current row and moves the cursor past it, even if the caller then
// finds the place unusable, so repeated calls try new places. Returns -1 once the rows are used
// up, and keeps doing so until the cursor is reset.
int placement_free_spot(shape_rec* shape, int32_t* x, int32_t* y, int32_t rotation) {
  const int64_t g = grid_size;
  // The row limit is twice the board width but at least 7559: a board 5000 wide gives 10000, one
  // 2000 wide gives 7559.
  int64_t w = 2 * (static_cast<int64_t>(board_max.x) - board_min.x);
  if (w < 7559) w = 7559;
  const int64_t t = WORLD_LIMIT - 4 * g;
  placement_cursor& c = placement_free;
  // The rows have run through the working area: no free place is left for
  // the rest of this read.
  if (c.wraps >= FREE_WRAPS) return -1;
  if (c.x >= t || c.x >= w) {
    c.x = static_cast<int32_t>(board_min.x + g);
    if (c.y < t) {
      // A new row starts beyond the tallest shape of the last one, with a gap of four grid steps.
      const int64_t ny = static_cast<int64_t>(c.y) + c.row_height + 4 * g;
      c.y = static_cast<int32_t>(std::min<int64_t>(ny, INT32_MAX / 2));
    } else {
      c.y = static_cast<int32_t>(4 * g - WORLD_LIMIT);
      if (++c.wraps >= FREE_WRAPS) return -1;
    }
    c.row_height = 0;
  }
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  shp_extent_rotated(shape, rotation, &x0, &y0, &x1, &y1);
  // Subtracting the shape's low extent puts its edge, not its origin, at least one grid step past
  // the cursor. With the cursor at 1000, a grid of 50 and extents of -100 to 100, 1150 is rounded
  // up to 1200 and the cursor moves on to 1400.
  const int64_t px = up_to_step(static_cast<int64_t>(c.x) + g - x0);
  const int64_t py = up_to_step(static_cast<int64_t>(c.y) + g - y0);
  *x = static_cast<int32_t>(std::clamp<int64_t>(px, INT32_MIN / 2, INT32_MAX / 2));
  *y = static_cast<int32_t>(std::clamp<int64_t>(py, INT32_MIN / 2, INT32_MAX / 2));
  c.x = static_cast<int32_t>(std::clamp<int64_t>(px + 2 * g + x1, INT32_MIN / 2, INT32_MAX / 2));
  c.row_height = std::max<int32_t>(c.row_height, y1 - y0);
  return 0;
}

// The result steers the loop in placement_place: 1 is created and drawn, 0 means the shape does
// not fit here and another place may do, -1 means no other place would help or the component could
// not be made.
int placement_create(int32_t x, int32_t y, shape_rec* shape, const char* name, const char* value,
                     int32_t rotation) {
  if (!shp_fit_check(shape, x, y, rotation)) return 0;
  if (!cmp_name_valid(name) || !cmp_alias_valid(value)) return -1;
  cmp_rec* c = cmp_new_from_shape(x, y, shape, name, value, rotation, 0);
  if (!c) return -1;
  cmp_draw(c);
  return 1;
}

int placement_place(shape_rec* shape, int32_t x, int32_t y, const char* name, const char* value,
                    int32_t rotation) {
  int32_t px, py;
  // A position of exactly 0,0 stands for "no position": the component goes to a free place, turned
  // by 17280, which is 270 degrees in 1/64 degree.
  if (x == 0 && y == 0) {
    rotation = 17280;
    // INT32_MIN marks that no place was found and keeps the loop from starting; free places are
    // clamped to half that range, so they cannot collide with it.
    if (placement_free_spot(shape, &px, &py, rotation) != 0) px = py = INT32_MIN;
  } else {
    px = x + board_ref.x;
    py = y + board_ref.y;
  }
  for (int tries = 0; tries < PLACE_TRIES && px != INT32_MIN; ++tries) {
    const int r = placement_create(px, py, shape, name, value, rotation);
    if (r == 1) {
      ++placement_last.created;
      return 1;
    }
    if (r < 0) break;
    // A given position that does not fit is also given up for the free rows, but the rotation from
    // the file is kept.
    if (placement_free_spot(shape, &px, &py, rotation) != 0) break;
  }
  ++placement_last.not_placed;
  log_line(std::string("\ncomponent: ") + name + " not placed\n");
  return 0;
}

// Starts from the board outline and widens it by each component's extent, so a design without
// components yields the board itself.
void design_extent(int32_t* min_x, int32_t* min_y, int32_t* max_x, int32_t* max_y) {
  int32_t a = board_min.x, b = board_min.y, c = board_max.x, d = board_max.y;
  for (cmp_rec* k = cmp_list; k; k = k->next) {
    int32_t x0, y0, x1, y1;
    cmp_extent(k, &x0, &y0, &x1, &y1);
    a = std::min(a, x0);
    b = std::min(b, y0);
    c = std::max(c, x1);
    d = std::max(d, y1);
  }
  *min_x = a;
  *min_y = b;
  *max_x = c;
  *max_y = d;
}

// A file that cannot be opened, or has a bad header, returns before anything is placed and leaves
// the previous log in place. A user break or a malformed record only ends the reading: the records
// gathered up to then are still placed.
void placement_read(const char* path) {
  placement_last = placement_counts{};
  log_text.clear();
  abort_poll();
  cursor_reset();
  read_file = path ? path : "";
  scan_rec* s = open_resolved(read_file.c_str());
  if (!s) {
    if (open_refused_unreadable_kind())
      show_open_error(read_file.c_str());
    else
      show_error(ERR_PLACEMENT_FILE_OPEN);
    return;
  }
  int major = 3, minor = 0;
  const int h = placement_read_header(s, &major, &minor);
  if (h == -2) {
    show_error(ERR_PLACEMENT_HEADER);
    scan_close(s);
    return;
  }
  if (h == -1) {
    major = 3;
    minor = 0;
    // The search for '*' ran through the whole file, so the records are read again from the start,
    // as version 3.
    scan_close(s);
    s = open_resolved(read_file.c_str());
    if (!s) {
      show_error(ERR_PLACEMENT_FILE_OPEN);
      return;
    }
  }
  const std::string label = message_text(MSG_READING_PLACEMENT_FILE);
  stat_clear();
  stat_print_at(0, label.c_str());
  const int count_col = static_cast<int>(label.size()) + 1;

  std::vector<placement_entry> pending;
  shape_rec* fallback = nullptr;
  bool fallback_tried = false;
  bool failed = false;
  while (!abort_poll()) {
    placement_entry e{};
    char shape_name[21] = "";
    int32_t x = 0, y = 0, rot = 0;
    const int r = placement_read_record(s, major, minor, e.name, e.value, shape_name, &x, &y, &rot);
    if (r == 0) {
      // A field that ended the records before the end of the file.
      if (scan_terminator(s) != -1) {
        const std::string text =
            error_fmt(ERR_BAD_RECORD, std::string(path_file_part(read_file.c_str())),
                      static_cast<int>(s->line), std::string("placement"), std::string(e.name));
        show_error_text(text.c_str(), error_report::status);
      }
      break;
    }
    ++placement_last.records;
    stat_printf(0, count_col, "%5d", placement_last.records);
    if (r == 2) {
      report_refused(s, e.name);
      continue;
    }
    e.shape = shp_find_or_load(shape_name);
    // A shape naming pad codes the design cannot define would give pads
    // without copper: such a component gets the fallback shape.
    std::vector<int> undefined;
    if (e.shape) undefined = shape_pad_codes_settle(e.shape);
    if (!e.shape || !undefined.empty()) {
      if (!fallback_tried) {
        fallback = shp_find_or_load(PLACEMENT_FALLBACK_SHAPE);
        fallback_tried = true;
      }
      // Without the fallback shape the whole import is abandoned, and the entries already gathered
      // are dropped below.
      if (!fallback) {
        show_error(ERR_NO_SHP_MISSING);
        failed = true;
        break;
      }
      ++placement_last.shapes_missing;
      const std::string why = undefined.empty()
                                  ? std::string(" not found, ")
                                  : " pad codes " + pad_codes_text(undefined) + " not defined, ";
      log_line(std::string("\ncomponent: ") + e.name + " shape: " + shape_name + why +
               PLACEMENT_FALLBACK_SHAPE + " used\n");
      e.shape = fallback;
      // Zeroing the position sends a new component to the free places, since the spot in the file
      // was meant for another shape.
      x = y = 0;
    }
    e.x = x;
    e.y = y;
    e.rotation = static_cast<int16_t>(rot);
    pending.push_back(e);
  }
  if (failed) pending.clear();
  // The stable sort keeps file order among entries equal in width and name. The lookup by name
  // happens per entry, so if a name occurs twice and the first is created, the second updates it.
  std::stable_sort(pending.begin(), pending.end(),
                   [](const placement_entry& a, const placement_entry& b) {
                     return placement_compare(a, b) < 0;
                   });
  for (const placement_entry& e : pending) {
    cmp_rec* c = cmp_by_name(e.name);
    if (!c) {
      placement_place(e.shape, e.x, e.y, e.name, e.value, e.rotation);
      continue;
    }
    // An existing component does not take the position or rotation from the file; only its alias
    // and, if allowed, its shape can change. It counts as updated even when neither does.
    ++placement_last.updated;
    char alias[CMP_NAME_MAX + 1];
    str_copy(alias, e.value, CMP_ALIAS_MAX + 1);
    // An invalid alias leaves the old one standing, whereas for a new component it prevents
    // creation. The journal call comes before the write and is skipped when the alias is already
    // the same.
    if (cmp_alias_valid(alias) && std::strcmp(c->alias, alias) != 0) {
      cmp_journal(c);
      std::snprintf(c->alias, sizeof c->alias, "%s", alias);
    }
    if (placement_take_shapes && c->shape != e.shape && cmp_change_shape_near(c, e.shape) != 0)
      log_line(std::string("\ncomponent: ") + e.name + " keeps its shape: " + e.shape->name +
               " does not fit\n");
  }
  design_log_entry(7);
  scan_close(s);
  log_write();
}

// Returns 1 also when the user cancels the file prompt, in which case nothing has been changed.
int placement_import() {
  const std::string folder = path_join_dir(pcbs_folder, "..");
  std::string path = plc_path;
  if (file_ask(0, MSG_OPEN_PLACEMENT_FILE, path, folder.c_str(), ".plc|.cmp") != 0) return 1;
  int answer = 'Y';
  // The question is put only when the design has components; otherwise the preset 'Y' stands.
  if (cmp_list) ask_yes_no_msg(MSG_REPLACE_PLACED_SHAPES, &answer);
  placement_take_shapes = answer == 'Y';
  wait_cursor_begin();
  plc_path = path;
  design_default_path();
  char net[PATH_MAX];
  str_copy(net, path.c_str(), sizeof net);
  // The netlist path follows the placement file, so "a.plc" sets "a.net"; if the extension cannot
  // be set, the old path stays.
  if (path_set_ext(net, ".net") == 0) net_path = net;
  placement_read(path.c_str());
  wait_cursor_end();
  view_zoom_full();
  stat_clear();
  return 1;
}

void placement_reset() {
  placement_free = placement_cursor{};
  placement_take_shapes = 1;
  placement_last = placement_counts{};
  log_text.clear();
  read_file.clear();
}
