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

// A decimal number as str_to_i32 (signed) or str_to_u32 reads it, for a
// whole field: a sign when signed, at least one digit, nothing after the
// digits (the field has no blank at either end). The value wraps as theirs
// does; false where they would fail or stop early (the value then is theirs
// too).
bool parse_whole(const char* t, int n, bool is_signed, uint32_t* value) {
  int k = 0;
  bool negative = false;
  if (is_signed && k < n && (t[k] == '-' || t[k] == '+')) negative = t[k++] == '-';
  uint32_t v = 0;
  const int first = k;
  for (; k < n && t[k] >= '0' && t[k] <= '9'; ++k) v = v * 10u + static_cast<uint32_t>(t[k] - '0');
  *value = negative ? 0u - v : v;
  return k > first && k == n;
}

// Integer fields read straight from the scanner's buffer (scan_token_view):
// -1 when the next field is not such a one (nothing consumed), else the
// field's result. Empty fields before it are passed over as scan_field does.
int quick_int_field(scan_rec* scan, void* dst, const char* delimiters, int type) {
  uint32_t number = 0;
  if (scan_decimal(scan, delimiters, type != FIELD_U32, &number)) {
    // Ended by a separator: accepted, and a whole number.
    if (type == FIELD_U32)
      *static_cast<uint32_t*>(dst) = number;
    else
      *static_cast<int32_t*>(dst) = static_cast<int32_t>(number);
    return FIELD_OK;
  }
  const char* text = nullptr;
  int n = 0;
  for (;;) {
    if (!scan_token_view(scan, delimiters, &text, &n)) return -1;
    if (n > 0) break;
  }
  if (!accepted(delimiters, scan_terminator(scan))) return FIELD_BAD;
  uint32_t v = 0;
  const bool whole = parse_whole(text, n, type != FIELD_U32, &v);
  if (type == FIELD_U32)
    *static_cast<uint32_t*>(dst) = v;
  else
    *static_cast<int32_t*>(dst) = static_cast<int32_t>(v);
  return whole ? FIELD_OK : FIELD_BAD;
}

}  // namespace

int scan_field(scan_rec* scan, void* dst, const char* delimiters, int type, int max) {
  if (!delimiters) delimiters = "";
  if (type == FIELD_I32 || type == FIELD_I32_ALT || type == FIELD_U32) {
    const int r = quick_int_field(scan, dst, delimiters, type);
    if (r != -1) return r;
  }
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
