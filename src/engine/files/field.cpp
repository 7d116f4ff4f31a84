#include "engine/files/field.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "libs/pelib/scan.h"
#include "libs/rtl/num.h"
#include "libs/rtl/str.h"
#include "libs/rtl/text.h"

namespace {

// The delimiter set with its line-end partner: a set holding one of '\r' and
// '\n' accepts the other as well.
bool accepted(const char* delimiters, int c) {
  if (c <= 0) return false;
  bool line_end = false;
  for (const char* d = delimiters; *d; ++d) {
    if (static_cast<unsigned char>(*d) == c) return true;
    line_end = line_end || *d == '\r' || *d == '\n';
  }
  return line_end && (c == '\r' || c == '\n');
}

bool has_line_end(const char* delimiters) {
  return std::strchr(delimiters, '\r') != nullptr || std::strchr(delimiters, '\n') != nullptr;
}

bool known_type(int type) {
  switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
    case 10:
    case 11:
    case 12:
      return true;
    default:
      return false;
  }
}

// Whether a double rounds to a finite float: below FLT_MAX plus half a unit
// in its last place (2^128 - 2^103), where rounding goes to infinity.
bool float_in_range(double v) {
  constexpr double LIMIT = 0x1.ffffffp127;
  return std::fabs(v) < LIMIT;
}

// The float nearest to v; a value between FLT_MAX and the limit is FLT_MAX.
float to_float(double v) {
  constexpr double MAX = std::numeric_limits<float>::max();
  if (v > MAX) return std::numeric_limits<float>::max();
  if (v < -MAX) return -std::numeric_limits<float>::max();
  return static_cast<float>(v);
}

}  // namespace

int scan_field(scan_rec* scan, void* dst, const char* delimiters, int type, int max) {
  if (!delimiters) delimiters = "";
  char token[SCAN_TOKEN_SIZE];
  do {
    if (scan_token(scan, token, delimiters, SCAN_TOKEN_SIZE) != 0) return FIELD_EOF;
  } while (token[0] == '\0' || token[0] == '\n');

  const int terminator = scan_terminator(scan);
  if (terminator == -1) {
    // The file ended inside the field: it counts as ended by a line end, so a
    // last line without its line end keeps its last field; a field that needs
    // another delimiter is an end of file inside its record.
    if (!has_line_end(delimiters)) return FIELD_EOF;
  } else if (!accepted(delimiters, terminator)) {
    return FIELD_BAD;
  }
  if (!known_type(type)) return FIELD_BAD;

  switch (type) {
    case 0:
    case 5:
      *static_cast<int32_t*>(dst) = str_to_i32(token);
      break;
    case 1:
      *static_cast<uint32_t*>(dst) = str_to_u32(token);
      break;
    case 2:
      *static_cast<int32_t*>(dst) = str_to_int(token);
      break;
    case 3:
      if (max > 0) str_copy(static_cast<char*>(dst), token, static_cast<size_t>(max));
      return FIELD_OK;
    case 10:
      *static_cast<uint32_t*>(dst) = str_to_hex(token);
      break;
    case 11: {
      const double v = str_to_dbl(token);
      if (!float_in_range(v)) {
        // Refused like a text that is no number: the field keeps 0, never an
        // infinity that a later conversion to an integer could not take.
        *static_cast<float*>(dst) = 0.0f;
        return FIELD_BAD;
      }
      *static_cast<float*>(dst) = to_float(v);
      break;
    }
    case 12:
      // Kept to the low 16 bits, as the file format stores these fields.
      *static_cast<int16_t*>(dst) = static_cast<int16_t>(static_cast<uint16_t>(str_to_i32(token)));
      break;
  }
  // The value is stored before the check: "12A" leaves 12 and is refused.
  if (num_parse_failed() || !num_parse_whole()) return FIELD_BAD;
  return FIELD_OK;
}
