/*
 * Keeps two text logs beside a design file, one line per entry: UTC time, kind number and texts,
 * separated by tabs. The entry functions ask the installed path source for the current design,
 * stamp an entry and pass it to append_current, which has append_entries read the old log, add the
 * lines and replace the file as a whole. Back-annotation entries can be held during a run and
 * design entries deferred, so that several go out in one write; both wait in file-level state tied
 * to one design path. Without a path source or a design path nothing is logged.
 */
#include "host/backlog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>
#include <sstream>

#include "host/errors.h"
#include "host/prompts.h"
#include "libs/pforce/clock.h"
#include "libs/rtl/fileopen.h"
#include "libs/rtl/fmt.h"
#include "libs/rtl/safefile.h"

// The leading '#' makes backlog_read skip the header as a comment line.
const char* const BACKANNO_LOG_HEADER = "# zuroza back-annotation log 1";
const char* const DESIGN_LOG_HEADER = "# zuroza design log 1";

namespace {

// Start of the file-name part (after the last '/' or '\').
size_t name_start(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string log_path(const std::string& design, const char* ext) {
  if (design.empty()) return {};
  size_t start = name_start(design);
  size_t dot = design.find_last_of('.');
  // Only a dot inside the file name, and not its first character, starts an extension: "a.b/board"
  // gives "a.b/board.bal", "a/x.v2.zb" gives "a/x.v2.bal", and "a/.zb" gives "a/.zb.bal".
  std::string stem = (dot != std::string::npos && dot > start) ? design.substr(0, dot) : design;
  return stem + ext;
}

std::string time_text(int64_t t) {
  time_t tt = static_cast<time_t>(t);
  struct tm tmv {};
  if (!gmtime_r(&tt, &tmv)) return "1970-01-01T00:00:00Z";
  char buf[40];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", tmv.tm_year + 1900,
                tmv.tm_mon + 1, tmv.tm_mday, tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
  return buf;
}

bool parse_uint(std::string_view s, int64_t* out, int64_t limit) {
  if (s.empty()) return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
    // Checking after each digit keeps v at or below the limit before the next multiplication, so a
    // long digit string is refused before it can overflow. The output is written only on success.
    if (v > limit) return false;
  }
  *out = v;
  return true;
}

bool parse_time(std::string_view s, int64_t* out) {
  // YYYY-MM-DDTHH:MM:SSZ
  if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
      s[16] != ':' || s[19] != 'Z')
    return false;
  int64_t y, mo, d, h, mi, se;
  // Each field must consist of digits alone, so signs and blanks are refused. Seconds may be 60,
  // which timegm carries into the next minute.
  if (!parse_uint(s.substr(0, 4), &y, 9999) || !parse_uint(s.substr(5, 2), &mo, 12) ||
      !parse_uint(s.substr(8, 2), &d, 31) || !parse_uint(s.substr(11, 2), &h, 23) ||
      !parse_uint(s.substr(14, 2), &mi, 59) || !parse_uint(s.substr(17, 2), &se, 60))
    return false;
  if (mo < 1 || d < 1) return false;
  struct tm tmv {};
  tmv.tm_year = static_cast<int>(y) - 1900;
  tmv.tm_mon = static_cast<int>(mo) - 1;
  tmv.tm_mday = static_cast<int>(d);
  tmv.tm_hour = static_cast<int>(h);
  tmv.tm_min = static_cast<int>(mi);
  tmv.tm_sec = static_cast<int>(se);
  *out = static_cast<int64_t>(timegm(&tmv));
  return true;
}

bool parse_int(std::string_view s, int* out) {
  // The sign is removed first, so a lone "-" leaves an empty string, which parse_uint refuses.
  bool neg = !s.empty() && s[0] == '-';
  if (neg) s.remove_prefix(1);
  int64_t v;
  if (!parse_uint(s, &v, 2147483647)) return false;
  *out = static_cast<int>(neg ? -v : v);
  return true;
}

// Reads a whole file; false when it exists but cannot be read. A missing file
// gives true with `exists` false.
bool read_all(const std::string& path, std::string* bytes, bool* exists) {
  file_refusal why = file_refusal::none;
  FILE* f = file_open_read(path.c_str(), true, &why);
  if (!f) {
    *exists = false;
    bytes->clear();
    // Only a missing file counts as success here. If another refusal did too, append_entries would
    // take the log for new and replace its old entries.
    return why == file_refusal::missing;
  }
  *exists = true;
  bytes->clear();
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes->append(buf, n);
  // fread returns 0 at the end of the file and on an error alike; ferror tells them apart, so a
  // partly read log is not taken for a complete one.
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Logs whose failure the user has been told about.
std::set<std::string> reported_failures;

// Failure of a background log: the user is told once which file could not
// be written; the previous log stays as it was.
void report_failure(const std::string& path) {
  // insert reports false for a path already in the set, so later failures of the same log stay
  // silent until backlog_reset.
  if (!reported_failures.insert(path).second) return;
  // A refusal of the one way of writing names the link or the file.
  const write_refusal why = file_write_last_refusal();
  const std::string& name = file_write_refused_name();
  std::string text = str_format_string("Cannot write the log file %s", path);
  if (why == write_refusal::foreign_link && error_has_text(ERR_WRITE_FOREIGN_LINK))
    text = error_fmt(ERR_WRITE_FOREIGN_LINK, name);
  else if (why == write_refusal::not_regular && error_has_text(ERR_WRITE_NOT_REGULAR))
    text = error_fmt(ERR_WRITE_NOT_REGULAR, name);
  msgbox_error(text.c_str(), nullptr);
}

// Appends the entries to a log in one safe write (the header first when the
// file is new). 0, or -1 with the old file untouched.
int append_entries(const std::string& path, std::string_view header,
                   const std::vector<backlog_entry>& entries);

// Every failure returns -1 to the caller, even when the message box is left out because the path
// was reported before.
int append_current(const std::string& path, const char* header,
                   const std::vector<backlog_entry>& entries) {
  if (append_entries(path, header, entries) == 0) return 0;
  report_failure(path);
  return -1;
}

}  // namespace

std::string backanno_log_path(const std::string& design) { return log_path(design, ".bal"); }
std::string design_log_path(const std::string& design) { return log_path(design, ".dml"); }

// Escaping tab, line feed, carriage return and the backslash itself leaves the raw characters free
// to serve as separators. A text of a, tab, b is stored as the four characters a, backslash, t, b.
std::string backlog_escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

bool backlog_unescape(std::string_view field, std::string* out) {
  out->clear();
  for (size_t i = 0; i < field.size(); ++i) {
    char c = field[i];
    if (c != '\\') {
      *out += c;
      continue;
    }
    // A backslash at the very end has no partner and makes the field invalid, as does an unknown
    // letter after one. The output may then hold the part decoded so far.
    if (++i >= field.size()) return false;
    switch (field[i]) {
      case '\\':
        *out += '\\';
        break;
      case 't':
        *out += '\t';
        break;
      case 'n':
        *out += '\n';
        break;
      case 'r':
        *out += '\r';
        break;
      default:
        return false;
    }
  }
  return true;
}

std::string backlog_format(const backlog_entry& e) {
  std::string line = time_text(e.time);
  line += '\t';
  line += std::to_string(e.kind);
  for (const std::string& t : e.texts) {
    line += '\t';
    line += backlog_escape(t);
  }
  return line;
}

bool backlog_parse(std::string_view line, backlog_entry* e) {
  // A carriage return within a text is stored escaped, so a raw one here can only be part of the
  // line ending.
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  std::vector<std::string_view> fields;
  size_t pos = 0;
  for (;;) {
    // Splitting comes before unescaping, so an escaped tab cannot divide a text. Adjacent tabs
    // give an empty field, which keeps empty texts in their places.
    size_t tab = line.find('\t', pos);
    if (tab == std::string_view::npos) {
      fields.push_back(line.substr(pos));
      break;
    }
    fields.push_back(line.substr(pos, tab - pos));
    pos = tab + 1;
  }
  if (fields.size() < 2) return false;
  // The entry is built in a local, so the caller's entry stays unchanged when a later field turns
  // out invalid.
  backlog_entry r;
  if (!parse_time(fields[0], &r.time) || !parse_int(fields[1], &r.kind)) return false;
  for (size_t i = 2; i < fields.size(); ++i) {
    std::string t;
    if (!backlog_unescape(fields[i], &t)) return false;
    r.texts.push_back(std::move(t));
  }
  *e = std::move(r);
  return true;
}

// Returns 0, -1 for a missing or unreadable log, or -2 at the first malformed line; the entries
// before that line remain in the vector. A last line without a line feed is read as well.
int backlog_read(const std::string& path, std::vector<backlog_entry>* entries) {
  entries->clear();
  std::string bytes;
  bool exists = false;
  if (!read_all(path, &bytes, &exists) || !exists) return -1;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t nl = bytes.find('\n', pos);
    std::string_view line(bytes.data() + pos, (nl == std::string::npos ? bytes.size() : nl) - pos);
    pos = nl == std::string::npos ? bytes.size() : nl + 1;
    if (line.empty() || line[0] == '#') continue;
    backlog_entry e;
    if (!backlog_parse(line, &e)) return -2;
    entries->push_back(std::move(e));
  }
  return 0;
}

int backlog_append(const std::string& path, std::string_view header, const backlog_entry& e) {
  return append_entries(path, header, {e});
}

namespace {
int append_entries(const std::string& path, std::string_view header,
                   const std::vector<backlog_entry>& entries) {
  if (path.empty()) return -1;
  // Nothing is read through a link planted by another user, nor from a
  // FIFO or device at the log's name.
  if (!file_replace_check(path)) return -1;
  std::string bytes;
  bool exists = false;
  if (!read_all(path, &bytes, &exists)) return -1;
  // An existing but empty file is treated as new and gets the header too.
  if (!exists || bytes.empty()) {
    bytes.assign(header);
    bytes += '\n';
  } else if (bytes.back() != '\n') {
    bytes += '\n';  // a line cut short by an earlier crash stays a line of its own
  }
  for (const backlog_entry& e : entries) {
    bytes += backlog_format(e);
    bytes += '\n';
  }
  return file_replace(path, bytes) ? 0 : -1;
}
}  // namespace

namespace {
design_path_source_fn path_source = nullptr;
std::string current_design_path() { return path_source ? path_source() : std::string(); }

// Entries noted for the next write of a design's log, and for which design.
std::string deferred_design;
std::vector<backlog_entry> deferred_entries;
// Back-annotation entries held by a run, and for which design.
int held = 0;
std::string held_design;
std::vector<backlog_entry> held_entries;
}  // namespace

// Holds nest: each begin needs its own end, and only the outermost end writes.
void backanno_log_hold_begin() { ++held; }

int backanno_log_hold_end() {
  // The test for 0 comes first, so an end without a begin does nothing and the count cannot go
  // negative. With two holds open, the first end lowers it to 1 and returns.
  if (held == 0 || --held > 0) return 0;
  if (held_entries.empty()) return 0;
  std::vector<backlog_entry> entries = std::move(held_entries);
  const std::string design = std::move(held_design);
  // A moved-from container has no guaranteed content, so both are cleared explicitly before the
  // next run fills them.
  held_entries.clear();
  held_design.clear();
  return append_current(backanno_log_path(design), BACKANNO_LOG_HEADER, entries);
}

void backlog_design_path_source_set(design_path_source_fn fn) { path_source = fn; }

int backanno_log_entry(int kind, const char* t1, const char* t2, const char* t3, const char* t4) {
  const std::string design_path = current_design_path();
  if (design_path.empty()) return 0;
  backlog_entry e;
  e.time = clock_wall_seconds();
  e.kind = kind;
  for (const char* t : {t1, t2, t3, t4}) {
    // The texts end at the first null pointer; any given after it are ignored.
    if (!t) break;
    e.texts.emplace_back(t);
  }
  if (held > 0) {
    // Entries of another design (not expected in a run) write what was
    // held first.
    if (!held_entries.empty() && held_design != design_path) {
      const int r =
          append_current(backanno_log_path(held_design), BACKANNO_LOG_HEADER, held_entries);
      held_entries.clear();
      if (r != 0) return r;
    }
    held_design = design_path;
    held_entries.push_back(std::move(e));
    // Returns 0 because nothing has been written yet; a write error shows up in the result of
    // backanno_log_hold_end.
    return 0;
  }
  return append_current(backanno_log_path(design_path), BACKANNO_LOG_HEADER, {e});
}

int design_log_entry(int code) {
  const std::string design_path = current_design_path();
  if (design_path.empty()) return 0;
  std::vector<backlog_entry> entries;
  // Deferred entries go ahead of the new one, in the same write, but only if they belong to this
  // design. Those noted for another design are dropped by the clearing below.
  if (deferred_design == design_path) entries = std::move(deferred_entries);
  deferred_design.clear();
  deferred_entries.clear();
  backlog_entry e;
  e.time = clock_wall_seconds();
  e.kind = code;
  entries.push_back(e);
  return append_current(design_log_path(design_path), DESIGN_LOG_HEADER, entries);
}

void design_log_defer(int code) {
  const std::string design_path = current_design_path();
  // Only one design's entries are kept, so noting one for a different design discards the earlier
  // ones.
  if (design_path != deferred_design) deferred_entries.clear();
  deferred_design = design_path;
  if (design_path.empty()) return;
  backlog_entry e;
  // The time is that of the deferral, not of the later write.
  e.time = clock_wall_seconds();
  e.kind = code;
  deferred_entries.push_back(e);
}

// Held and deferred entries are discarded unwritten. With the path source gone, the entry
// functions log nothing until a new one is set.
void backlog_reset() {
  path_source = nullptr;
  deferred_design.clear();
  deferred_entries.clear();
  held = 0;
  held_design.clear();
  held_entries.clear();
  reported_failures.clear();
}
