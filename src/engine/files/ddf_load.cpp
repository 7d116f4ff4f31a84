#include "engine/files/ddf_load.h"

#include <sys/stat.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "engine/db/cmp_pads.h"
#include "engine/db/debuglog.h"
#include "engine/db/design.h"
#include "engine/db/host_glue.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/router_opts.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
#include "engine/files/board_outline.h"
#include "engine/files/ddf_records.h"
#include "engine/files/ddf_stage.h"
#include "engine/files/design_io.h"
#include "engine/files/field.h"
#include "engine/files/net_import.h"
#include "engine/files/placement.h"
#include "engine/files/shape_io.h"
#include "host/errors.h"
#include "host/pump.h"
#include "libs/pelib/msgcat.h"
#include "libs/pelib/scan.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/fileopen.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/safefile.h"
#include "libs/rtl/str.h"

int ddf_loading = 0;
ddf_error_place ddf_last_error = {0, 0};

// The import error of the placement fallback (kept with the loader's other
// numbers).

namespace {

#define TRY(expr)           \
  do {                      \
    const int r_ = (expr);  \
    if (r_ != 0) return r_; \
  } while (0)

constexpr int BAD = -2;
constexpr int32_t RESOLUTION_MAX = 1000;
const char OLD_LAYER_STACK[] = "(|+|+|+|+|+|+|+|+|+|)";

bool in_range(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

int rd_int(scan_rec* s, int32_t* v, const char* delimiters) {
  return scan_field(s, v, delimiters, FIELD_I32, 0);
}

// Applies the layer count and the expression: -2 when either is bad.
int layer_stack_apply(int32_t count, const char* text) {
  if (!layer_count_valid(count)) return BAD;
  const int32_t before = num_layers;
  num_layers = count;
  str_copy(layer_stack_text, text);
  int error = 0, position = 0;
  if (!layer_pairs_parse(layer_stack_text, &error, &position)) return BAD;
  via_spans_restore();
  layer_count_prev = count;
  if (count < before) {
    route_layer_1 = 1;
    route_layer_2 = 2;
  }
  return 0;
}

int read_header4(scan_rec* s, int minor) {
  const int v = 400 + minor;
  int32_t mx, my, lx, ly, grid, swap, res = 1;
  TRY(rd_int(s, &mx, ","));
  TRY(rd_int(s, &my, ","));
  TRY(rd_int(s, &lx, ","));
  TRY(rd_int(s, &ly, ","));
  TRY(rd_int(s, &grid, ","));
  TRY(rd_int(s, &swap, ","));
  if (v >= 480) TRY(rd_int(s, &res, ","));
  if (!in_range(grid, INT32_MIN, WORLD_LIMIT) || !in_range(res, 1, RESOLUTION_MAX)) return BAD;
  board_max = {mx, my};
  board_min = {lx, ly};
  grid_size = grid < 2 ? 1 : grid;
  swap_level = swap;
  res_ratio_num = res_ratio_den = res;
  TRY(ddf_read_layer_stack(s));
  // A file without a reference point gets the lower-left corner, never the
  // previous design's point.
  board_ref = board_min;
  if (minor > 0) {
    int32_t rx, ry;
    TRY(rd_int(s, &rx, ","));
    TRY(rd_int(s, &ry, "\n"));
    board_ref = {rx, ry};
  }
  if (minor < 3) return 0;
  int32_t code, shift, rotation;
  TRY(rd_int(s, &code, " "));
  TRY(rd_int(s, &shift, " "));
  TRY(rd_int(s, &rotation, " \n"));
  if (!in_range(code, 0, PAD_CODES - 1) || !in_range(shift, 0, 4)) return BAD;
  via_code_default = code;
  via_shift = grid_size >= 60 ? 0 : shift;
  // The rotation of new vias in degrees: any number of turns is the same.
  const int32_t degrees = ((rotation % 360) + 360) % 360;
  if (degrees != rotation)
    ddf_note("via rotation " + std::to_string(rotation) + " taken as " + std::to_string(degrees));
  via_rotation = degrees;
  if (v < 420) {
    int32_t sw[4];
    for (int32_t& w : sw) TRY(rd_int(s, &w, " "));
    router_opts_from_switches(sw[0] > 0, sw[1] > 0, sw[2] > 0, sw[3] > 0);
  } else {
    uint32_t mask;
    TRY(scan_field(s, &mask, " ", FIELD_HEX, 0));
    router_opts_from_mask(mask);
  }
  int32_t backup;
  TRY(scan_field(s, &backup, " \n", FIELD_INT, 0));
  if (backup < 0) {
    // The autorouter's backup interval: a negative time is none.
    ddf_note("autorouter backup time " + std::to_string(backup) + " taken as 0");
    backup = 0;
  }
  router_backup_time_set(static_cast<uint32_t>(backup));
  if (v >= 420) {
    int32_t step;
    TRY(rd_int(s, &step, "\n"));
    if (step > WORLD_LIMIT) return BAD;
    route_step_set(step < 2 ? 1 : step);
  }
  for (uint8_t& d : layer_dir) {
    int32_t value;
    TRY(rd_int(s, &value, " \n"));
    d = static_cast<uint8_t>(value & 0xFF);
  }
  if (minor < 10) return 0;
  for (uint32_t& n : plane_net) {
    uint32_t value;
    TRY(scan_field(s, &value, " \n", FIELD_U32, 0));
    if (ddf_net_ref(value) != 0) return BAD;
    n = value;
  }
  return 0;
}

int read_header_old(scan_rec* s) {
  int32_t mx, my, grid, swap;
  TRY(rd_int(s, &mx, ","));
  TRY(rd_int(s, &my, ","));
  TRY(rd_int(s, &grid, ","));
  TRY(rd_int(s, &swap, ";"));
  if (grid > WORLD_LIMIT) return BAD;
  board_max = {mx, my};
  board_min = {0, 0};
  board_ref = board_min;
  grid_size = grid < 2 ? 1 : grid;
  swap_level = swap;
  res_ratio_num = res_ratio_den = 1;
  return layer_stack_apply(20, OLD_LAYER_STACK);
}

// The loader's state for one load.
struct load_state {
  scan_rec* scan = nullptr;
  int major = 0;
  int minor = 0;
  int32_t dx = 0;
  int32_t dy = 0;
};

}  // namespace

std::string ddf_bad_record_text(const std::string& path, int line, int letter) {
  const std::string file = path_file_part(path.c_str());
  auto trimmed = [](std::string t) {
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.pop_back();
    return t;
  };
  return trimmed(error_fmt(ERR_FILE_ERROR)) + "\n" +
         trimmed(error_fmt(ERR_DESIGN_NOT_READ, file, ddf_record_kind(letter), line));
}

namespace {

void report_bad_record(const std::string& path, int line, int letter) {
  ddf_last_error = {line, letter};
  show_error_text(ddf_bad_record_text(path, line, letter).c_str(), error_report::box);
}

// The file is missing: a placement file of its name in the folder above the
// PCBs folder would be imported with its netlist.
int load_fallback(const std::string& path) {
  if (path.find_first_of("*?") != std::string::npos) return 0;
  const std::string above = path_join(std::string(".."), pcbs_folder);
  char placement[PATH_MAX];
  if (path_join(placement, path_file_part(path.c_str()), above.c_str()) == 0 &&
      path_set_ext(placement, ".plc") == 0) {
    struct stat st;
    std::string found;
    if (path_resolve_case(placement, found) == 0 && ::stat(found.c_str(), &st) == 0 &&
        S_ISREG(st.st_mode)) {
      // A new design from the placement file and its netlist.
      plc_path = found;
      char netlist[PATH_MAX];
      str_copy(netlist, found.c_str(), sizeof netlist);
      if (path_set_ext(netlist, ".net") == 0) net_path = netlist;
      placement_read(plc_path.c_str());
      net_import_file(net_path.c_str(), 1);
      design_modified = 1;
      return 0;
    }
  }
  plc_path.clear();
  show_error(ERR_FILE_NOT_FOUND);
  return DDF_LOAD_MISSING;
}

int read_record(load_state& st, int letter) {
  switch (letter) {
    case 'P': {
      TRY(ddf_read_header(st.scan, &st.major, &st.minor));
      if (st.major < 0) return 0;
      st.dx = ddf_center_offset(board_min.x, board_max.x);
      st.dy = ddf_center_offset(board_min.y, board_max.y);
      board_min = {board_min.x + st.dx, board_min.y + st.dy};
      board_max = {board_max.x + st.dx, board_max.y + st.dy};
      board_ref = {board_ref.x + st.dx, board_ref.y + st.dy};
      return 0;
    }
    case 'T':
      return ddf_read_tech(st.scan, st.major, st.minor);
    case 'S':
      return ddf_read_shape(st.scan, st.major, st.minor, st.dx, st.dy);
    case 'C':
      return ddf_read_component(st.scan, st.major, st.minor, st.dx, st.dy);
    case 'L':
      return ddf_read_traces(st.scan, st.major, st.minor, st.dx, st.dy);
    case 'V':
      return ddf_read_vias(st.scan, st.major, st.minor, st.dx, st.dy);
    case 'N':
      return ddf_read_net(st.scan, st.major, st.minor, st.dx, st.dy);
    case 'X':
      return ddf_read_text(st.scan, st.major, st.minor, st.dx, st.dy);
    default:
      return BAD;
  }
}

// Empties the design after a failed load: a new, unnamed design, and the
// values that only a design file sets back at their start values, so that
// nothing of the failed file stays.
void load_failed() {
  drill_tolerance = 2;
  wave_direction = 'H';
  for (int32_t& w : wave_oversize) w = 0;
  via_code_default = PAD_CODE_VIA;
  via_shift = 0;
  via_rotation = 0;
  // The header values first: the new design then gives its own (the
  // layers' routing directions), as File New does.
  header_values_default();
  design_life_new();
  design_path.clear();
  router_opts_default();
}

}  // namespace

std::string ddf_record_kind(int letter) {
  switch (letter) {
    case 'P':
      return "header";
    case 'T':
      return "technology";
    case 'S':
      return "shape";
    case 'C':
      return "component";
    case 'L':
      return "copper";
    case 'V':
      return "via";
    case 'N':
      return "net";
    case 'X':
      return "text";
    default:
      if (letter > ' ' && letter < 127) return std::string("'") + static_cast<char>(letter) + "'";
      return "unknown";
  }
}

int32_t ddf_center_offset(int32_t lo, int32_t hi) {
  const int64_t centre = (static_cast<int64_t>(hi) + lo) >> 1;
  int64_t d = -centre;
  d -= d % 120;
  return static_cast<int32_t>(d);
}

int ddf_read_version(scan_rec* s, int* major, int* minor) {
  TRY(rd_int(s, major, " "));
  TRY(rd_int(s, minor, " \n"));
  const int64_t v = static_cast<int64_t>(*major) * 100 + *minor;
  if (*major < 2 || *major > DDF_VERSION_MAJOR || *minor < 0 || *minor > 99 ||
      v < DDF_VERSION_OLDEST || v > DDF_VERSION_MAJOR * 100 + DDF_VERSION_MINOR)
    *major = -1;
  return 0;
}

int ddf_read_layer_stack(scan_rec* s) {
  int32_t count;
  char text[LAYER_STACK_TEXT_SIZE];
  TRY(rd_int(s, &count, " ;"));
  if (!layer_count_valid(count)) return BAD;
  TRY(scan_field(s, text, " \n", FIELD_TEXT, sizeof text));
  return layer_stack_apply(count, text);
}

int ddf_read_header(scan_rec* s, int* major, int* minor) {
  char name[21];
  TRY(scan_field(s, name, " \n", FIELD_TEXT, sizeof name));
  TRY(ddf_read_version(s, major, minor));
  if (*major < 0) return 0;
  design_name = name;
  TRY(*major >= 4 ? read_header4(s, *minor) : read_header_old(s));
  // The corners after the re-centring must lie in the working area, the
  // lower-left below the upper-right.
  const int64_t dx = ddf_center_offset(board_min.x, board_max.x);
  const int64_t dy = ddf_center_offset(board_min.y, board_max.y);
  auto inside = [](int64_t v) { return in_range(v, -WORLD_LIMIT, WORLD_LIMIT); };
  if (board_min.x > board_max.x || board_min.y > board_max.y || !inside(board_min.x + dx) ||
      !inside(board_max.x + dx) || !inside(board_min.y + dy) || !inside(board_max.y + dy) ||
      !inside(board_ref.x + dx) || !inside(board_ref.y + dy))
    return BAD;
  cursor_grid_set(grid_size);
  return 0;
}

int ddf_load() {
  const std::string file = design_path;
  return ddf_load(file.c_str());
}

int ddf_load(const char* path) {
  // The path may be design_path's own text, which a failed load empties.
  const std::string file = path ? path : "";
  ddf_stage_clear();
  ddf_notes_clear();
  ddf_loading = 1;
  ddf_last_error = {0, 0};
  // A save that wrote the design in place and was killed before it ended
  // left the old contents in a backup beside it: they are put back first.
  if (!file.empty() && file_replace_recover(file)) show_error(ERR_SAVE_RESTORED, file);
  load_state st;
  st.scan = scan_open_text(file.c_str());
  if (!st.scan) {
    ddf_loading = 0;
    // Only a design that does not exist is built from its placement file. A
    // folder, a FIFO, a device, an oversized file or one the system will not
    // open (no permission) is named with the reason. Nothing was read: the
    // design stays as it was.
    if (file_last_refusal() != file_refusal::missing) {
      show_open_error(file.c_str());
      return DDF_LOAD_MISSING;
    }
    return load_fallback(file);
  }
  // A long load can be stopped with the user break, as the checks can.
  abort_poll();  // a break left over from before is dropped
  scan_poll_set(st.scan, abort_poll);
  debug_log("\n\nLoading file '%s'", file.c_str());
  debug_log_stamp();
  ddf_stage_show('@');
  design_life_clear();
  tech_codes_clear();
  header_values_default();
  design_changed(OBJ_ALL);
  ddf_counts = ddf_read_counts{};

  int result = 0;
  char token[80];
  for (bool first = true;; first = false) {
    const bool found =
        scan_token(st.scan, token, "*", sizeof token) == 0 && scan_terminator(st.scan) == '*';
    const int line = st.scan->line;
    const int c = found ? scan_getc(st.scan) : -1;
    if (first && (!found || token[0] != '\0' || std::toupper(c) != 'P')) {
      // A design file starts with its header record: an empty file, a
      // program, text in another encoding is no design, and a later Save
      // must not write an empty design over it.
      if (!scan_stopped(st.scan))
        show_error(ERR_NOT_A_DESIGN_FILE, std::string(path_file_part(file.c_str())));
      result = BAD;
      break;
    }
    if (c < 0) break;
    const int letter = std::toupper(c);
    ddf_record_letter = letter;
    ddf_record_line = line;
    ddf_stage_show(letter);
    result = read_record(st, letter);
    if (result != 0) {
      // A record cut by a stopped reading is reported as the stop, below.
      if (!scan_stopped(st.scan)) report_bad_record(file, line, letter);
      ddf_stage_show(0);
      break;
    }
    if (st.major < 0) {
      show_error(ERR_DESIGN_VERSION);
      result = DDF_LOAD_VERSION;
      break;
    }
  }
  if (scan_stopped(st.scan) != SCAN_STOPPED_NO) {
    if (scan_stopped(st.scan) == SCAN_STOPPED_ABORT)
      show_error(ERR_LOAD_STOPPED, std::string(path_file_part(file.c_str())));
    else
      show_error(ERR_FILE_TOO_LARGE, file,
                 static_cast<unsigned>(file_read_limit() / (1024 * 1024)));
    result = BAD;
  }
  // Every net a record named must have its net record.
  if (result == 0 && ddf_counts.max_net >= static_cast<int64_t>(net_count)) {
    report_bad_record(file, ddf_counts.max_net_line, ddf_counts.max_net_letter);
    result = BAD;
  }

  // A design without a board outline gets the rectangle over its extent
  // now, so that drawing it later changes nothing.
  if (result == 0) board_outline_ensure();
  design_modified = 0;
  debug_log("\nFinished loading '%s'", path_file_part(file.c_str()));
  debug_log_stamp();
  via_spans_restore();
  shape_ordinal_clear();
  scan_close(st.scan);
  ddf_loading = 0;
  ddf_stage_show(0);
  ddf_record_letter = 0;
  ddf_record_line = 0;
  if (result != 0) {
    load_failed();
    return result;
  }
  // The net records carry pin extents, sums and counts as the file wrote
  // them; a board that was moved onto the origin gets them from its pins.
  if (st.dx != 0 || st.dy != 0) net_extents_recompute();
  tech_changed();
  return 0;
}

int ddf_load_design(const char* path) {
  const int r = ddf_load(path);
  if (r == 0) return DESIGN_LOAD_OK;
  if (r == DDF_LOAD_MISSING) return DESIGN_LOAD_NOT_OPENED;
  return DESIGN_LOAD_FAILED;
}

void ddf_load_reset() {
  header_values_default();
  ddf_read_maps_clear();
  ddf_loading = 0;
  ddf_last_error = {0, 0};
  ddf_counts = ddf_read_counts{};
  ddf_notes_clear();
  ddf_record_letter = 0;
  ddf_record_line = 0;
}
