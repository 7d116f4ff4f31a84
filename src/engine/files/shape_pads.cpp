/*
 * Collects the pad codes a shape's pins use and fills in those the design's technology lacks. The
 * codes pass as ascending lists from the pins through the pad_code_defined test to the taking
 * step, which looks first in a file's technology records and then in the built-in technology.
 * Definitions go into the design through pad_code_set, so a later test sees codes taken earlier.
 * The settling functions work without a file and take either the whole list or nothing.
 */
#include "engine/files/shape_pads.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "engine/db/disp_hooks.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/files/ddf_load.h"
#include "engine/files/ddf_records.h"
#include "engine/files/field.h"
#include "host/errors.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/pelib/scan.h"

std::vector<int> shape_pad_codes(const shape_rec* shape) {
  // The set sorts and drops repeats: pins with codes 54, 53, 54 give 53, 54. A null shape gives an
  // empty list.
  std::set<int> codes;
  if (shape) {
    const shape_pin* pins = shape_pins(shape);
    for (int i = 0; i < shape->pin_count; ++i) codes.insert(pins[i].pad_code);
  }
  return {codes.begin(), codes.end()};
}

std::vector<int> shape_pad_codes_undefined(const shape_rec* shape) {
  std::vector<int> out;
  for (int code : shape_pad_codes(shape))
    if (!pad_code_defined(code)) out.push_back(code);
  return out;
}

std::string pad_codes_text(const std::vector<int>& codes) {
  std::string out;
  for (int code : codes) {
    if (!out.empty()) out += ", ";
    out += std::to_string(code);
  }
  return out;
}

std::map<int, pad_code_def> file_pad_codes(const char* path) {
  std::map<int, pad_code_def> found;
  if (!path || !*path) return found;
  scan_rec* scan = scan_open_text(path);
  if (!scan) return found;
  int major = DDF_VERSION_MAJOR, minor = DDF_VERSION_MINOR;
  char token[SCAN_TOKEN_SIZE];
  // Each record starts with '*' and its letter; the technology comes before
  // the design's other records, so the reading ends at the first of those.
  while (scan_token(scan, token, "*", sizeof token) == 0 && scan_terminator(scan) == '*') {
    const int letter = std::toupper(scan_getc(scan));
    if (letter == 'P') {
      char header[SHAPE_NAME_MAX + 1];
      int mj = 0, mn = 0;
      // An unreadable header ends the reading, but codes gathered before it still go through the
      // filter below and are returned.
      if (scan_field(scan, header, " \n", FIELD_TEXT, sizeof header) != 0 ||
          ddf_read_version(scan, &mj, &mn) != 0 || mj < 0)
        break;
      major = mj;
      minor = mn;
      continue;
    }
    if (letter != 'T') break;
    const int kind = std::toupper(scan_getc(scan));
    int32_t code = -1;
    // Records of one code add up in one entry: T0, T2 and TD for code 53 fill group[0], group[2]
    // and diameter of found[53]. A repeated record replaces the earlier one.
    if (kind >= '0' && kind <= '2') {
      pad_shape row{};
      if (tech_parse_pad_record(scan, kind - '0', major, minor, &code, &row) == 0 && code >= 0)
        found[code].group[kind - '0'] = row;
    } else if (kind == 'D') {
      int32_t diameter = 0;
      if (tech_parse_drill_record(scan, major, minor, &code, &diameter) == 0 && code >= 0)
        found[code].diameter = diameter;
    }
  }
  scan_close(scan);
  // One good record is enough to create an entry, so incomplete ones are dropped here. erase
  // returns the next iterator, which keeps the loop valid.
  for (auto it = found.begin(); it != found.end();)
    it = pad_code_def_defines(it->second) ? std::next(it) : found.erase(it);
  return found;
}

std::vector<int> pad_codes_take(const std::vector<int>& codes, const char* source) {
  std::vector<int> wanted;
  for (int code : codes)
    if (!pad_code_defined(code)) wanted.push_back(code);
  if (wanted.empty()) return {};
  // The file is read only when the design lacks something.
  const std::map<int, pad_code_def> from_file =
      source && *source ? file_pad_codes(source) : std::map<int, pad_code_def>{};
  std::vector<int> taken, left;
  bool in_use = false;
  for (int code : wanted) {
    // A definition found in the file is used whole; the built-in one is not consulted to complete
    // it.
    pad_code_def def{};
    if (auto it = from_file.find(code); it != from_file.end())
      def = it->second;
    else if (!tech_builtin_pad(code, &def)) {
      left.push_back(code);
      continue;
    }
    if (!pad_code_set(code, def)) {
      left.push_back(code);
      continue;
    }
    taken.push_back(code);
    if (pad_code_use[code] > 0) in_use = true;
  }
  if (!taken.empty()) stat_print(message_fmt(MSG_PAD_CODES_TAKEN, pad_codes_text(taken)).c_str());
  // Pads of those codes had no copper until now: they are drawn at last.
  if (in_use) disp_redraw();
  return left;
}

std::vector<int> shape_pad_codes_settle(const shape_rec* shape) {
  const std::vector<int> undefined = shape_pad_codes_undefined(shape);
  std::vector<int> left;
  pad_code_def def{};
  // Tested for every code before anything is taken: if 53 is built in and 54 is not, 54 is
  // returned and the design stays without 53 too.
  for (int code : undefined)
    if (!tech_builtin_pad(code, &def)) left.push_back(code);
  if (!left.empty()) return left;
  pad_codes_take(undefined, nullptr);
  return {};
}

int shape_pad_codes_ready(const shape_rec* shape) {
  const std::vector<int> left = shape_pad_codes_settle(shape);
  // A null shape has no codes, so it counts as ready.
  if (left.empty()) return 1;
  show_error(ERR_SHAPE_PAD_CODES_UNDEFINED, std::string(shape ? shape->name : ""),
             pad_codes_text(left));
  return 0;
}
