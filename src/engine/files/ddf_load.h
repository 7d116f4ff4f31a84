// The design file loader: reads a design file into the emptied design. The file is a sequence of
// records, each '*' followed by a letter: P header, T technology, S shape, C component, L copper, V
// vias, N net, X text. The header comes first; its version selects the layout of every later
// record, and the board is re-centred on the origin by offsets that every later record adds to its
// coordinates.
//
// Every number and index taken from the file is range-checked before use.
// A structural value out of range (a layer, a code that indexes a table, a
// coordinate, a net number) makes the record bad: it is reported with the
// file name, the record's kind and its line, and ends the load; a load that
// fails leaves the design empty and unnamed (no path), so a later Save asks
// for a name instead of writing over the file. A value that only changes how
// something looks is taken in the form its field holds, with a note
// (ddf_load_notes, ddf_records.h).
#pragma once

#include <cstdint>
#include <string>

struct scan_rec;

// The version this program writes, and the oldest it reads (major x 100 +
// minor).
constexpr int DDF_VERSION_MAJOR = 4;
constexpr int DDF_VERSION_MINOR = 80;
constexpr int DDF_VERSION_OLDEST = 221;

// Results of ddf_load besides 0 and the readers' -1 (end of the file inside
// a record) and -2 (bad field or bad record).
constexpr int DDF_LOAD_EOF = -1;
constexpr int DDF_LOAD_BAD = -2;
constexpr int DDF_LOAD_MISSING = -3;
constexpr int DDF_LOAD_VERSION = -4;

// The loader's errors: ERR_FILE_NOT_FOUND (neither the design nor its
// placement file), ERR_FILE_CANNOT_OPEN and the other refusals of
// show_open_error (the file is there but cannot be opened: the reason),
// ERR_NOT_A_DESIGN_FILE (the file does not start with its header record:
// empty, a program, text in another encoding), ERR_DESIGN_VERSION
// (unsupported version), ERR_FILE_ERROR for a bad record, with a second
// line (ERR_DESIGN_NOT_READ) that names the file, the kind of the bad record
// and its line.
// A design that does not exist, whose placement file does (same name,
// ".plc", in the folder above the PCBs folder), is built from that file and
// its netlist; a design that exists but cannot be opened never is.

// 1 while a load runs.
extern int ddf_loading;

// The line and the record letter of the last load's bad record (0 and 0
// after a load that succeeded).
struct ddf_error_place {
  int line;
  int letter;
};
extern ddf_error_place ddf_last_error;

// The kind of a record by its letter, as the error names it ("component" for
// 'C'; an unknown letter in quotes).
std::string ddf_record_kind(int letter);

// The box text of a bad record in a design file: the file error, and under
// it that the file could not be read, with its name, the kind of the bad
// record and its line. The loader and Block Import both show it.
std::string ddf_bad_record_text(const std::string& path, int line, int letter);

// Loads the design file at path. 0 loaded (also: a path with a wildcard,
// nothing changed); DDF_LOAD_MISSING the file did not open (missing without
// a placement file, or refused; the design is left as it was);
// DDF_LOAD_VERSION an unsupported version; -1 or -2 a bad record or no
// design file. Its messages name the path; the design's
// name (design_path) is left to the caller (design_load names it), except
// that a failed load leaves the design unnamed. The placement fallback's
// logs go beside the design's name.
int ddf_load(const char* path);
// Loads design_path (ddf_load of it).
int ddf_load();
// The loader as the design_io service's load (engine/files/design_io.h):
// ddf_load's result as DESIGN_LOAD_OK, DESIGN_LOAD_NOT_OPENED (the file and
// its placement file are missing) or DESIGN_LOAD_FAILED.
int ddf_load_design(const char* path);

// The header record after its letter: name, version, then the fields of that
// version. 0, or a field error; *major is -1 when the version is not
// accepted (nothing after the version is read then). Every value is checked:
// a layer count that is not even within 2..32, a resolution outside
// 1..1000, a bad layer-stack expression, board corners outside the working
// area or reversed give -2.
int ddf_read_header(scan_rec* scan, int* major, int* minor);
// The two version numbers; *major becomes -1 outside 2.21..4.80.
int ddf_read_version(scan_rec* scan, int* major, int* minor);
// Layer count and layer-stack expression, parsed and applied to the via
// spans; -2 for a bad count or a bad expression.
int ddf_read_layer_stack(scan_rec* scan);

// The re-centring offset of a board from lo to hi on one axis: minus the
// centre, moved toward zero onto a multiple of 120.
int32_t ddf_center_offset(int32_t lo, int32_t hi);

// Back to the state at program start (tests call it between cases).
void ddf_load_reset();
