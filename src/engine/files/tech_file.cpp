#include "engine/files/tech_file.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/db/debuglog.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "engine/files/ddf_load.h"
#include "engine/files/ddf_records.h"
#include "engine/files/field.h"
#include "host/errors.h"
#include "host/prompts.h"
#include "host/pump.h"
#include "libs/pelib/msgcat.h"
#include "libs/pelib/scan.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/fileopen.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/str.h"

std::string tech_last_path;
std::string tech_last_folder;
int tech_bad_records = 0;
int tech_read_refused = 0;

namespace {

constexpr int BAD = -2;

// While the files the settings name are read (at start-up and for every new
// design), problems are not shown in boxes, which would stop every start
// (and a start without a user) until answered: the first problem of a file
// is kept and reported once per run on the status line.
bool configured_read = false;
std::string configured_problem;
std::set<std::string> configured_reported;
// Problems not shown yet: a new design clears the status line after its
// technology is read, so they are shown once it is made.
std::vector<std::pair<std::string, std::string>> configured_pending;

void note_problem(const std::string& why) {
  if (configured_problem.empty()) configured_problem = why;
}

// Why the last open refused a file, in words.
std::string open_problem() {
  const file_refusal why = file_last_refusal();
  std::string text = file_refusal_text(why);
  if (why == file_refusal::unreadable && file_last_errno() != 0)
    text += std::string(" (") + std::strerror(file_last_errno()) + ")";
  return text.empty() ? std::string("cannot be read") : text;
}

int version(int major, int minor) { return major * 100 + minor; }
bool in_range(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

// Opens the file (found case-insensitively); null after ERR_FILE_NOT_FOUND.
scan_rec* open_tec(const char* path) {
  if (!path || !*path) {
    if (configured_read)
      note_problem("no file name");
    else
      show_error(ERR_FILE_NOT_FOUND);
    return nullptr;
  }
  std::string file;
  path_resolve_case(path, file);
  scan_rec* s = scan_open_text(file.c_str());
  if (!s) {
    if (configured_read)
      note_problem(open_problem());
    else
      show_open_error(file.c_str());
    return nullptr;
  }
  // A long read can be stopped with the user break, as a design load can.
  abort_poll();  // a break left over from before is dropped
  scan_poll_set(s, abort_poll);
  return s;
}

// Closes a read; one the user stopped is said so. 0, or -1 when the read
// did not reach the end of the file (stopped or at a refused record).
int close_tec(scan_rec* s, bool refused) {
  const bool stopped = scan_stopped(s) != SCAN_STOPPED_NO;
  if (stopped) {
    if (configured_read)
      note_problem("reading was stopped");
    else if (scan_stopped(s) == SCAN_STOPPED_ABORT)
      show_error(ERR_READ_STOPPED, std::string(path_file_part(s->file_name)));
    else
      show_error(ERR_FILE_TOO_LARGE, std::string(s->file_name),
                 static_cast<unsigned>(file_read_limit() / (1024 * 1024)));
  }
  scan_close(s);
  const bool failed = stopped || refused;
  if (failed) tech_read_refused = 1;
  return failed ? -1 : 0;
}

// Moves to the next record: 0 with its letter (upper case), -1 at the end.
int next_record(scan_rec* s, int* letter, int* line) {
  char token[SCAN_TOKEN_SIZE];
  if (scan_token(s, token, "*", sizeof token) != 0 || scan_terminator(s) != '*') return -1;
  *line = s->line;
  const int c = scan_getc(s);
  if (c < 0) return -1;
  *letter = std::toupper(c);
  return 0;
}

// The first bad record of a read goes to a message box; later ones count.
void bad_record(const scan_rec* s, int line, const std::string& letters) {
  if (configured_read) {
    ++tech_bad_records;
    note_problem("bad record '" + letters + "' at line " + std::to_string(line));
    return;
  }
  if (tech_bad_records++ == 0) {
    const std::string text = error_fmt(ERR_BAD_RECORD, std::string(path_file_part(s->file_name)),
                                       line, std::string("technology"), letters);
    show_error_text(text.c_str(), error_report::box);
  }
}

// A version record: 0 and the version, or -1 (shown) to end the reading.
int read_version(scan_rec* s, int line, int* major, int* minor) {
  int mj = 0, mn = 0;
  if (ddf_read_version(s, &mj, &mn) != 0) {
    bad_record(s, line, "V");
    return -1;
  }
  if (mj < 0) {
    if (configured_read)
      note_problem(error_text(ERR_DESIGN_VERSION));
    else
      show_error(ERR_DESIGN_VERSION);
    return -1;
  }
  *major = mj;
  *minor = mn;
  return 0;
}

// One pad record into a group, all or nothing: 0, -1 end of file, -2 bad.
int pad_record(scan_rec* s, int group, int major, int minor) {
  if (!pad_shape_edit(group, 0)) return BAD;
  pad_shape saved[PAD_CODES];
  for (int c = 0; c < PAD_CODES; ++c) saved[c] = pad_shape_get(group, c);
  const int r = tech_read_pad_record(s, group, major, minor);
  if (r != 0)
    for (int c = 0; c < PAD_CODES; ++c) *pad_shape_edit(group, c) = saved[c];
  return r;
}

int rd_int(scan_rec* s, int32_t* v, const char* delimiters) {
  return scan_field(s, v, delimiters, FIELD_I32, 0);
}

// A drill record: 0 (stored or skipped), -1, -2.
int drill_record(scan_rec* s, int major, int minor) {
  int32_t code, value;
  int r = rd_int(s, &code, ",");
  if (r != 0) return r;
  // Old files number the via codes from 33; the range is checked after the
  // renumbering so that no code leaves the table.
  if (version(major, minor) < 420 && code > 32) code += 207;
  if (!in_range(code, 0, PAD_CODES - 1)) return 0;
  r = rd_int(s, &value, " \n");
  if (r != 0) return r;
  if (!in_range(value, 0, WORLD_LIMIT)) return BAD;
  drill_set(code, drill_file_diameter(value, version(major, minor)));
  return 0;
}

int trace_record(scan_rec* s) {
  int32_t code, width, clearance;
  int r = rd_int(s, &code, ",");
  if (r != 0) return r;
  if (!in_range(code, 0, TRC_CODES - 1)) return 0;
  if ((r = rd_int(s, &width, ",")) != 0) return r;
  if ((r = rd_int(s, &clearance, " \n")) != 0) return r;
  if (!in_range(width, 0, WORLD_LIMIT) || !in_range(clearance, 0, WORLD_LIMIT)) return BAD;
  trc_code_width_set(code, width);
  trc_code_clearance_set(code, clearance);
  return 0;
}

int tolerance_record(scan_rec* s) {
  uint32_t tolerance;
  const int r = scan_field(s, &tolerance, " \n", FIELD_U32, 0);
  if (r != 0) return r;
  if (tolerance > static_cast<uint32_t>(WORLD_LIMIT)) return BAD;
  tech_journal();
  drill_tolerance = static_cast<int32_t>(tolerance);
  return 0;
}

// The folder the technology commands start in: the last one, else the
// folder above the PCBs folder.
const char* start_folder() {
  if (tech_last_folder.empty()) tech_last_folder = path_join_dir(pcbs_folder, "..");
  return tech_last_folder.c_str();
}

// Asks for a file; 0 with the path remembered, 1 cancelled.
int ask_file(message_id<> title) {
  std::string path = tech_last_path;
  if (file_ask(0, title, path, start_folder(), ".tec") != 0) return 1;
  tech_last_path = path;
  char dir[PATH_MAX];
  if (path_dir(dir, path.c_str())) tech_last_folder = dir;
  return 0;
}

}  // namespace

void tech_read_pads(const char* path, int group) {
  if (group < 0 || group >= PAD_GROUPS) return;
  scan_rec* s = open_tec(path);
  if (!s) {
    tech_read_refused = 1;
    return;
  }
  tech_bad_records = 0;
  int major = 4, minor = 4;
  int letter = 0, line = 0;
  while (next_record(s, &letter, &line) == 0) {
    if (letter == 'V') {
      if (read_version(s, line, &major, &minor) != 0) break;
      continue;
    }
    if (letter != 'P') continue;
    const int c = scan_getc(s);
    if (c < 0) break;
    const bool any = c == ' ' || c == '\t';
    if (!any && c != '0' + group) continue;
    const int r = pad_record(s, group, major, minor);
    if (r == FIELD_EOF) break;
    if (r != 0) {
      // Reading ends at the first bad record: a file of something else is
      // not read to its end.
      if (!scan_stopped(s))
        bad_record(s, line, std::string("P") + static_cast<char>(any ? ' ' : c));
      break;
    }
  }
  close_tec(s, tech_bad_records != 0);
}

void tech_read_part(const char* path, int part) {
  if (part != TECH_PART_DRILL && part != TECH_PART_TRACE) return;
  scan_rec* s = open_tec(path);
  if (!s) {
    tech_read_refused = 1;
    return;
  }
  tech_bad_records = 0;
  int major = 3, minor = 0;
  int letter = 0, line = 0;
  while (next_record(s, &letter, &line) == 0) {
    int r = 0;
    if (letter == 'V') {
      if (read_version(s, line, &major, &minor) != 0) break;
      continue;
    }
    if (part == TECH_PART_DRILL && letter == 'C')
      r = tolerance_record(s);
    else if (part == TECH_PART_DRILL && letter == 'D')
      r = drill_record(s, major, minor);
    else if (part == TECH_PART_TRACE && letter == 'T')
      r = trace_record(s);
    else
      continue;
    if (r == FIELD_EOF) break;
    if (r != 0) {
      if (!scan_stopped(s)) bad_record(s, line, std::string(1, static_cast<char>(letter)));
      break;
    }
  }
  close_tec(s, tech_bad_records != 0);
}

int tech_load_all() {
  tech_read_refused = 0;
  if (ask_file(MSG_LOAD_TECHNOLOGY_FILE) != 0) return 1;
  const char* p = tech_last_path.c_str();
  // Each part is read in a pass of its own; the first that ends early
  // (a bad record, the user's break) ends the load.
  tech_read_pads(p, PAD_GROUP_INNER);
  if (!tech_read_refused) tech_read_pads(p, PAD_GROUP_TOP);
  if (!tech_read_refused) tech_read_pads(p, PAD_GROUP_BOTTOM);
  if (!tech_read_refused) tech_read_part(p, TECH_PART_DRILL);
  if (!tech_read_refused) tech_read_part(p, TECH_PART_TRACE);
  tech_changed();
  return 1;
}

int tech_load_part(int part) {
  message_id<> title = MSG_NONE;
  switch (part) {
    case PAD_GROUP_INNER:
      title = MSG_LOAD_INNER_PADS;
      break;
    case PAD_GROUP_TOP:
      title = MSG_LOAD_TOP_PADS;
      break;
    case PAD_GROUP_BOTTOM:
      title = MSG_LOAD_BOTTOM_PADS;
      break;
    case TECH_PART_DRILL:
      title = MSG_LOAD_DRILL_SIZES;
      break;
    case TECH_PART_TRACE:
      title = MSG_LOAD_TRACE_SIZES;
      break;
    default:
      return 1;
  }
  tech_read_refused = 0;
  if (ask_file(title) != 0) return 1;
  if (part < PAD_GROUPS)
    tech_read_pads(tech_last_path.c_str(), part);
  else
    tech_read_part(tech_last_path.c_str(), part);
  // The largest used sizes follow the new tables, so that clearance searches
  // keep reaching far enough.
  tech_changed();
  return 1;
}

int tech_load_pad_inner() { return tech_load_part(PAD_GROUP_INNER); }
int tech_load_pad_top() { return tech_load_part(PAD_GROUP_TOP); }
int tech_load_pad_bottom() { return tech_load_part(PAD_GROUP_BOTTOM); }
int tech_load_drill() { return tech_load_part(TECH_PART_DRILL); }
int tech_load_trace() { return tech_load_part(TECH_PART_TRACE); }

namespace {

// Runs a read of a file the settings name: its first problem goes to the
// status line (and the debug log) once per run, never to a box.
template <class F>
void read_configured(const char* path, F read) {
  configured_read = true;
  configured_problem.clear();
  read();
  configured_read = false;
  const std::string file = path ? path : "";
  if (configured_problem.empty() || !configured_reported.insert(file).second) return;
  debug_log("\nTechnology file '%s' not read: %s", file.c_str(), configured_problem.c_str());
  configured_pending.emplace_back(file, configured_problem);
}

void configured_pads(const char* path, int group) {
  read_configured(path, [&] { tech_read_pads(path, group); });
}

void configured_part(const char* path, int part) {
  read_configured(path, [&] { tech_read_part(path, part); });
}

}  // namespace

void tech_file_report() {
  for (const auto& [file, why] : configured_pending)
    show_error(ERR_TECH_FILE_NOT_READ, error_report::status, file, why);
  configured_pending.clear();
}

void tech_file_register() {
  tech_file_readers r;
  r.read_pads = configured_pads;
  r.read_part = configured_part;
  tech_file_readers_set(r);
}

void tech_file_reset() {
  tech_last_path.clear();
  tech_last_folder.clear();
  tech_bad_records = 0;
  tech_read_refused = 0;
  configured_read = false;
  configured_problem.clear();
  configured_reported.clear();
  configured_pending.clear();
}
