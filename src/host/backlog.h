// Logs kept beside the design for the schematic program: the back-annotation
// log (what the layout changed in components, pins and nets) and the design
// log (milestones such as a passed rule check). Both are line-oriented text
// files of our own format, described in docs/LOGS.md; every entry rewrites
// the file through a temporary file renamed over the old one, so a failed
// write leaves the previous log intact.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Adds a back-annotation entry of the given kind with the texts up to the
// first null (at most four), for the current design. Nothing happens while no
// design path is set. Returns 0 when written or nothing was due, -1 when the
// log could not be written (the old log is kept and the error is shown).
int backanno_log_entry(int kind, const char* text1 = nullptr, const char* text2 = nullptr,
                       const char* text3 = nullptr, const char* text4 = nullptr);

// Holds the back-annotation entries of a long unattended run (the automatic
// swap) in memory and writes them in one safe write when the last hold ends,
// instead of rewriting the log for each entry; holds nest. The result of the
// writing is backanno_log_entry's (0 also when nothing was held).
void backanno_log_hold_begin();
int backanno_log_hold_end();

// Adds an entry with the code to the design log of the current design.
// Nothing happens while no design path is set. Results as above.
int design_log_entry(int code);

// Notes an entry (such as "design opened") that is written only together
// with the next entry of the same design's log: the log of a design that is
// opened and only looked at is never written, so opening a design changes no
// file (a checked-in sample stays as it is, a design in a read-only folder
// shows no error). Noted entries of another design are dropped.
void design_log_defer(int code);

// A log that cannot be written is reported once (an error box naming it);
// later failures of the same log return -1 without a box, until the reset.

// Where the logs learn the current design's path: the engine registers its
// source at start-up; null (the default) means no design, so nothing is logged.
using design_path_source_fn = std::string (*)();
void backlog_design_path_source_set(design_path_source_fn fn);

// Where the logs of a design file live: beside it, with the file-name part's
// extension replaced by ".bal" (back-annotation) or ".dml" (design log).
std::string backanno_log_path(const std::string& design_path);
std::string design_log_path(const std::string& design_path);

// One entry of either log. The design log has no texts; its code is `kind`.
struct backlog_entry {
  int64_t time = 0;  // seconds since 1970, UTC
  int kind = 0;
  std::vector<std::string> texts;
};

// Field escaping: backslash, tab, line feed and carriage return become
// "\\", "\t", "\n" and "\r"; every other byte stays as it is.
std::string backlog_escape(std::string_view text);
// The reverse; false on a lone or unknown escape.
bool backlog_unescape(std::string_view field, std::string* out);

// One entry as a log line (without the line end), and back. The parser
// returns false on a malformed line.
std::string backlog_format(const backlog_entry& entry);
bool backlog_parse(std::string_view line, backlog_entry* entry);

// Reads every entry of a log file. Returns 0, -1 when the file cannot be
// read, -2 when a line is malformed (the entries before it are kept).
int backlog_read(const std::string& path, std::vector<backlog_entry>* entries);

// Appends an entry to a log file through the safe write; the header line is
// written first when the file is new. Returns 0, or -1 with the old file
// untouched.
int backlog_append(const std::string& path, std::string_view header, const backlog_entry& entry);

// Header lines of the two logs.
extern const char* const BACKANNO_LOG_HEADER;
extern const char* const DESIGN_LOG_HEADER;

// Back to the state at program start (tests call it between cases).
// No design path source, no noted or held entries, no hold, no failure
// reported yet.
void backlog_reset();
