/*
 * Joins, searches and cuts zero-terminated strings and reads numbers from text. str_next_field
 * eats its source from the front and leaves the separator it met in a variable shared by the whole
 * process, so str_field_sep has to be asked before the next field is taken. The hexadecimal and
 * floating-point readers scan the text themselves and report digits, end position and failures
 * through the num_parse functions, while str_to_int hands the whole job to num_parse.
 */
#include "libs/rtl/text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "libs/rtl/num.h"
#include "libs/rtl/str.h"

namespace {

int g_field_sep = 0;
int g_win_attr = 0;

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Rough decimal magnitude of an unsigned number text (digits, an optional
// '.', an optional exponent): above 0 for values of 1 and more, below 1 for
// values under 1. Used only to tell an overflow from an underflow.
long decimal_magnitude(const char* p, const char* end) {
  // Adds the exponent to the count of integer digits from the first nonzero one, or to minus the
  // count of zeros after the point: "123e5" gives 3 + 5 = 8 and "0.001e-400" gives -2 - 400 =
  // -402.
  long int_digits = 0;
  long lead_zeros = 0;
  bool seen_nonzero = false;
  bool point = false;
  for (; p < end && (is_digit(*p) || *p == '.'); ++p) {
    if (*p == '.') {
      point = true;
    } else if (*p != '0' || seen_nonzero) {
      if (!point) ++int_digits;
      seen_nonzero = true;
    } else if (point) {
      ++lead_zeros;
    }
  }
  long exp = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    const bool neg = p < end && *p == '-';
    if (p < end && (*p == '+' || *p == '-')) ++p;
    for (; p < end && is_digit(*p); ++p) {
      // Digits past the cap are read but ignored, so a very long exponent cannot overflow exp.
      if (exp < 100000000) exp = exp * 10 + (*p - '0');
    }
    if (neg) exp = -exp;
  }
  return (int_digits > 0 ? int_digits : -lead_zeros) + exp;
}

}  // namespace

char* str_concat(char* dst, const char* a, const char* b, size_t size) {
  if (!dst) return nullptr;
  if (!a) a = "";
  if (!b) b = "";
  const size_t la = strlen(a);
  const size_t lb = strlen(b);
  // A result that does not fit is refused whole and dst keeps its contents, unlike str_copy, which
  // cuts.
  if (size == 0 || la + lb + 1 > size) return nullptr;
  // Build aside: a or b may live in dst.
  std::string joined;
  joined.reserve(la + lb);
  joined.append(a, la).append(b, lb);
  memcpy(dst, joined.data(), joined.size());
  dst[joined.size()] = 0;
  return dst;
}

int str_eq(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  return strcmp(a, b) == 0 ? 1 : 0;
}

int str_find_any(const char* set, const char* s) {
  if (!s || !set) return -1;
  for (int i = 0; s[i]; ++i) {
    // The loop ends before the terminator of s, so strchr is not asked for 0, which it would find
    // at the end of any set.
    if (strchr(set, s[i])) return i;
  }
  return -1;
}

char* str_delete_front(char* s, int n) {
  if (!s || n < 1) return s;
  const size_t len = strlen(s);
  // A count beyond the length would make len - n wrap, so it empties the string here.
  if (static_cast<size_t>(n) >= len) {
    s[0] = 0;
    return s;
  }
  memmove(s, s + n, len - n + 1);
  return s;
}

int str_next_field(char* field, char* s, const char* separators, size_t field_size) {
  if (field && field_size > 0) field[0] = 0;
  if (!s) {
    g_field_sep = 0;
    return -1;
  }
  str_trim(s);
  if (!s[0]) {
    g_field_sep = 0;
    return -1;
  }
  // For "ab , cd" and separators ",", at is 3: the field "ab " loses its blank, cut is 4 and s
  // becomes "cd". A separator in front gives an empty field with result 0, but after "a," the next
  // call returns -1, so an empty last field is not reported.
  const int at = str_find_any(separators ? separators : "", s);
  const size_t len = strlen(s);
  const size_t field_len = at < 0 ? len : static_cast<size_t>(at);
  g_field_sep = at < 0 ? 0 : static_cast<unsigned char>(s[at]);

  // The field without its trailing blanks.
  size_t end = field_len;
  while (end > 0 && chr_is_blank(s[end - 1])) --end;
  int result = 0;
  if (field && field_size > 0) {
    const size_t n = end < field_size ? end : field_size - 1;
    memcpy(field, s, n);
    field[n] = 0;
    // The whole field is still removed from s below, so the characters that did not fit are lost
    // to the caller.
    if (end >= field_size) result = -2;
  } else if (end > 0) {
    result = -2;
  }

  // Remove the field and its separator from s, then trim again.
  const size_t cut = at < 0 ? len : field_len + 1;
  memmove(s, s + cut, len - cut + 1);
  str_trim(s);
  return result;
}

int str_field_sep() { return g_field_sep; }

int32_t str_to_int(const char* s) {
  const char* pos = s ? s : "";
  return static_cast<int32_t>(num_parse(&pos, 10, 1));
}

uint32_t str_to_hex(const char* s) {
  const char* p = s ? s : "";
  num_parse_reset();
  while (chr_is_blank(*p)) ++p;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
  uint32_t value = 0;
  for (;;) {
    const char c = *p;
    uint32_t digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      break;
    }
    // Unsigned arithmetic wraps, so only the last eight digits count: "123456789" gives
    // 0x23456789.
    value = value * 16u + digit;
    num_parse_count();
    ++p;
  }
  num_parse_end(p);
  return value;
}

double str_to_dbl(const char* s) {
  const char* p = s ? s : "";
  num_parse_reset();
  while (chr_is_blank(*p)) ++p;
  const char* start = p;
  if (*p == '+' || *p == '-') ++p;
  int mantissa_digits = 0;
  bool point = false;
  while (is_digit(*p) || (*p == '.' && !point)) {
    if (*p == '.') {
      point = true;
    } else {
      ++mantissa_digits;
      num_parse_count();
    }
    ++p;
  }
  const char* mantissa_end = p;
  bool exponent_bad = false;
  if (mantissa_digits > 0 && (*p == 'e' || *p == 'E')) {
    const char* q = p + 1;
    if (*q == '+' || *q == '-') ++q;
    int exp_digits = 0;
    while (is_digit(*q)) {
      ++exp_digits;
      num_parse_count();
      ++q;
    }
    // For "5e+" the end is reported behind the sign and the failure is noted, yet the 5 is still
    // converted and returned.
    if (exp_digits == 0) exponent_bad = true;
    p = q;
  }
  num_parse_end(p);
  if (mantissa_digits == 0) return 0.0;

  // The validated span is converted by from_chars: correctly rounded and
  // independent of the locale (a front end may set one with a decimal comma).
  // Only a valid exponent is included; from_chars takes no '+' sign.
  const char* first = start;
  bool negative = false;
  if (*first == '+' || *first == '-') {
    negative = *first == '-';
    ++first;
  }
  const char* last = exponent_bad ? mantissa_end : p;
  double value = 0.0;
  const auto res = std::from_chars(first, last, value, std::chars_format::general);
  if (exponent_bad) num_parse_fail();
  // This code covers both directions: "1e400" has magnitude 1 + 400 = 401 and is refused, while
  // "1e-400" has 1 - 400 = -399 and becomes zero.
  if (res.ec == std::errc::result_out_of_range) {
    // Overflow is refused; an underflow reads as zero.
    if (decimal_magnitude(first, last) > 0) {
      num_parse_fail();
      return 0.0;
    }
    value = 0.0;
  } else if (res.ec != std::errc()) {
    num_parse_fail();
    return 0.0;
  }
  // The sign is applied last, so "-0" and a negative underflow give negative zero.
  if (negative) value = -value;
  if (!std::isfinite(value)) {
    num_parse_fail();
    return 0.0;
  }
  return value;
}

int win_attr_set(int v) {
  const int old = g_win_attr;
  g_win_attr = v;
  win_update();
  return old;
}

// Clears only the given bits; passing the returned value to win_attr_set restores the earlier
// state.
int win_attr_clear(int bits) {
  const int old = g_win_attr;
  g_win_attr &= ~bits;
  win_update();
  return old;
}

void win_update(const char*) {}
