#include "libs/rtl/fmt.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "libs/rtl/num.h"

namespace {

// The fill character of the '0' flag. Global by design: %P changes it for
// every later directive of this and later calls.
char fill_char = '0';

// The conversion replacing the standard one for the next call only.
fmt_hook_fn pending_hook = nullptr;
void* pending_context = nullptr;

constexpr const char* FLOAT_NOTICE = "See StrFmtFlts()";
constexpr size_t STRING_FORM_SIZE = 32000;

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a directive after its '%'; returns the position after the letter
// (at the terminator when the format ends inside the directive).
const char* parse_directive(const char* p, fmt_directive& d) {
  d = fmt_directive{0, 0, 0, false, -1, -1};
  if (*p == '-' || *p == '|') d.justify = *p++;
  if (*p == ' ' || *p == '+') d.sign = *p++;
  if (*p == '0') {
    d.zero_fill = true;
    ++p;
  }
  if (is_digit(*p)) {
    int w = 0;
    for (; is_digit(*p); ++p)
      if (w < 100000000) w = w * 10 + (*p - '0');
    d.width = w;
  }
  if (*p == '.') {
    ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    int v = 0;
    for (; is_digit(*p); ++p)
      if (v < 100000000) v = v * 10 + (*p - '0');
    d.precision = negative ? -v : v;
  }
  if (*p == 'L' || *p == 'l') ++p;
  d.letter = *p;
  if (*p) ++p;
  return p;
}

bool is_integer_kind(fmt_kind k) {
  return k == fmt_kind::int32 || k == fmt_kind::uint32 || k == fmt_kind::int64 ||
         k == fmt_kind::uint64 || k == fmt_kind::chr;
}

int64_t truncate_double(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 9223372036854775807.0) return INT64_MAX;
  if (v <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<int64_t>(v);
}

std::string string_text(const fmt_arg& a, int precision) {
  if (!a.s) return {};
  size_t n;
  if (a.len != FMT_NUL_TERMINATED)
    n = a.len;
  else if (precision >= 0)
    n = strnlen(a.s, static_cast<size_t>(precision));  // never reads past the cut
  else
    n = std::strlen(a.s);
  if (precision >= 0 && n > static_cast<size_t>(precision)) n = static_cast<size_t>(precision);
  return std::string(a.s, n);
}

// A non-string argument as C would read it for a signed (sv) and an unsigned
// (uv) integer directive: 32-bit values follow C's reading, 64-bit values and
// truncated doubles are taken in full. True for a uint64, whose %d prints its
// unsigned value.
bool integer_reading(const fmt_arg& a, int64_t& sv, uint64_t& uv) {
  sv = 0;
  uv = 0;
  bool unsigned_64 = false;
  switch (a.kind) {
    case fmt_kind::int32:
      sv = a.i;
      uv = static_cast<uint32_t>(static_cast<int32_t>(a.i));
      break;
    case fmt_kind::uint32:
      sv = static_cast<int32_t>(static_cast<uint32_t>(a.u));
      uv = static_cast<uint32_t>(a.u);
      break;
    case fmt_kind::int64:
      sv = a.i;
      uv = static_cast<uint64_t>(a.i);
      break;
    case fmt_kind::uint64:
      uv = a.u;
      sv = static_cast<int64_t>(a.u);
      unsigned_64 = true;
      break;
    case fmt_kind::chr:
      sv = a.i;
      uv = static_cast<uint64_t>(a.i);
      break;
    case fmt_kind::dbl:
      sv = truncate_double(a.d);
      uv = static_cast<uint64_t>(sv);
      break;
    case fmt_kind::str:
      break;
  }
  return unsigned_64;
}

// An integer directive (c d u o x) on any argument.
std::string integer_text(char letter, const fmt_arg& a) {
  char buf[NUM_TEXT_MAX];
  if (a.kind == fmt_kind::str) return string_text(a, -1);
  int64_t sv;
  uint64_t uv;
  const bool unsigned_64 = integer_reading(a, sv, uv);
  switch (letter) {
    case 'c': {
      char c = static_cast<char>(sv & 0xFF);
      return c ? std::string(1, c) : std::string();
    }
    case 'd':
      if (!unsigned_64) return i64_to_str(buf, sv, 10);
      return u64_to_str(buf, uv, 10);
    case 'u':
      return u64_to_str(buf, uv, 10);
    case 'o':
      return u64_to_str(buf, uv, 8);
    default:  // 'x'
      return u64_to_str(buf, uv, 16);
  }
}

// %s on any argument.
std::string s_text(const fmt_arg& a, int precision) {
  char buf[NUM_TEXT_MAX];
  std::string t;
  switch (a.kind) {
    case fmt_kind::str:
      return string_text(a, precision);
    case fmt_kind::chr:
      if (a.i) t.assign(1, static_cast<char>(a.i));
      break;
    case fmt_kind::int32:
    case fmt_kind::int64:
      t = i64_to_str(buf, a.i, 10);
      break;
    case fmt_kind::uint32:
    case fmt_kind::uint64:
      t = u64_to_str(buf, a.u, 10);
      break;
    case fmt_kind::dbl:
      t = FLOAT_NOTICE;
      break;
  }
  if (precision >= 0 && t.size() > static_cast<size_t>(precision))
    t.resize(static_cast<size_t>(precision));
  return t;
}

void put_text(const std::string& t, char* out, size_t room) {
  size_t n = t.size() < room - 1 ? t.size() : room - 1;
  std::memcpy(out, t.data(), n);
  out[n] = 0;
}

bool takes_sign(char letter) {
  switch (lower(letter)) {
    case 'd':
    case 'u':
    case 'o':
    case 'x':
    case 'e':
    case 'f':
    case 'g':
      return true;
    default:
      return false;
  }
}

// The kind a standard directive consumes; false when it takes no argument.
bool directive_kind(char letter, fmt_kind& kind) {
  switch (lower(letter)) {
    case 'c':
      kind = fmt_kind::chr;
      return true;
    case 'd':
      kind = fmt_kind::int32;
      return true;
    case 'u':
    case 'o':
    case 'x':
      kind = fmt_kind::uint32;
      return true;
    case 's':
      kind = fmt_kind::str;
      return true;
    case 'e':
    case 'f':
    case 'g':
      kind = fmt_kind::dbl;
      return true;
    default:
      return false;
  }
}

}  // namespace

char str_format_fill_set(char fill) {
  char old = fill_char;
  fill_char = fill;
  return old;
}

void str_format_hook_set(fmt_hook_fn fn, void* context) {
  pending_hook = fn;
  pending_context = context;
}

int fmt_convert_standard(const fmt_directive& dir, const char** format, const fmt_arg* arg,
                         char* out, size_t room) {
  if (room == 0) return 0;
  out[0] = 0;
  char letter = lower(dir.letter);
  std::string text;
  int used = 0;
  switch (letter) {
    case '%':
      text = "%";
      break;
    case 'p':
      // The next format character becomes the fill character of '0'.
      if (**format) fill_char = *(*format)++;
      break;
    case 'c':
    case 'd':
    case 'u':
    case 'o':
    case 'x':
      if (arg) {
        used = 1;
        text = integer_text(letter, *arg);
      }
      break;
    case 's':
      if (arg) {
        used = 1;
        text = s_text(*arg, dir.precision);
      }
      break;
    case 'e':
    case 'f':
    case 'g':
      if (arg) {
        used = 1;
        text = FLOAT_NOTICE;
      }
      break;
    default:
      text = "%";
      if (dir.letter) text.push_back(dir.letter);
      break;
  }
  put_text(text, out, room);
  return used;
}

char* str_vformat_n(char* dst, size_t size, const char* format, fmt_args args) {
  // The hook serves this call only; calls made from inside it are standard.
  fmt_hook_fn hook = pending_hook;
  void* context = pending_context;
  pending_hook = nullptr;
  pending_context = nullptr;

  if (!dst || size == 0) return dst;
  if (!format) format = "";
  const char* format_end = format + std::strlen(format);
  size_t room = size - 1;
  char* o = dst;
  const char* f = format;
  size_t next_arg = 0;
  std::string conv;

  while (room > 0) {
    const char* pc = std::strchr(f, '%');
    if (!pc) break;
    size_t literal = static_cast<size_t>(pc - f);
    size_t k = literal < room ? literal : room;
    std::memcpy(o, f, k);
    o += k;
    room -= k;
    f += k;
    if (k < literal) break;
    f = pc + 1;
    if (room == 0) break;

    fmt_directive d;
    f = parse_directive(f, d);
    size_t w =
        d.width >= 0 && static_cast<size_t>(d.width) < room ? static_cast<size_t>(d.width) : room;
    size_t conv_room = (d.width >= 0 && static_cast<size_t>(d.width) < room) ? w + 1 : room + 1;

    // One spare byte in front for the sign; the buffer is reused.
    if (conv.size() < conv_room + 1) conv.resize(conv_room + 1);
    char* out = conv.data() + 1;
    out[0] = 0;
    const fmt_arg* arg = next_arg < args.count ? &args.data[next_arg] : nullptr;
    int used;
    if (hook) {
      const char* before = f;
      used = hook(context, d, &f, arg, out, conv_room);
      out[conv_room - 1] = 0;
      if (f < before || f > format_end) f = before;
    } else {
      if (lower(d.letter) == 'p') {
        fmt_convert_standard(d, &f, arg, out, conv_room);
        continue;  // sets the fill character; no output at all
      }
      used = fmt_convert_standard(d, &f, arg, out, conv_room);
    }
    if (used > 0 && arg) ++next_arg;

    char* text = out;
    size_t len = std::strlen(out);
    if (d.sign && takes_sign(d.letter) && len > 0 && out[0] != '-') {
      *--text = d.sign;
      ++len;
    }

    // Justify into exactly n characters; a longer text is cut.
    size_t n = d.width >= 0 ? w : (len < room ? len : room);
    if (len > n) len = n;
    size_t pad = n - len;
    size_t front = 0;
    if (d.justify == 0)
      front = pad;
    else if (d.justify == '|')
      front = pad / 2;
    char fill = d.zero_fill ? fill_char : ' ';
    std::memset(o, fill, front);
    std::memcpy(o + front, text, len);
    std::memset(o + front + len, fill, pad - front);
    o += n;
    room -= n;
  }

  // The rest of the format, as far as it fits.
  size_t rest = std::strlen(f);
  size_t k = rest < room ? rest : room;
  std::memcpy(o, f, k);
  o[k] = 0;
  return dst;
}

std::string str_vformat_string(const char* format, fmt_args args) {
  std::string s(STRING_FORM_SIZE, '\0');
  str_vformat_n(s.data(), STRING_FORM_SIZE, format, args);
  s.resize(std::strlen(s.c_str()));
  return s;
}

namespace {

// Calls fn(kind) for every directive of the format that consumes an
// argument, in order, until fn answers false.
template <class F>
void for_each_arg_kind(const char* format, F fn) {
  if (!format) return;
  const char* f = format;
  while ((f = std::strchr(f, '%')) != nullptr) {
    fmt_directive d;
    f = parse_directive(f + 1, d);
    fmt_kind k;
    if (lower(d.letter) == 'p') {
      if (*f) ++f;
    } else if (directive_kind(d.letter, k)) {
      if (!fn(k)) return;
    }
  }
}

}  // namespace

size_t fmt_arg_kinds(const char* format, fmt_kind* kinds, size_t max) {
  size_t count = 0;
  for_each_arg_kind(format, [&](fmt_kind k) {
    if (kinds && count < max) kinds[count] = k;
    ++count;
    return true;
  });
  return count;
}

bool fmt_kind_fits(fmt_kind wanted, fmt_kind given) {
  if (is_integer_kind(wanted)) return is_integer_kind(given);
  return wanted == given;
}

int fmt_check(const char* format, const fmt_kind* sig, size_t n) {
  int number = 0;
  int misfit = 0;
  for_each_arg_kind(format, [&](fmt_kind k) {
    size_t i = static_cast<size_t>(number++);
    if (i >= n || !fmt_kind_fits(k, sig[i])) {
      misfit = number;
      return false;
    }
    return true;
  });
  return misfit;
}

// ---------------------------------------------------------------------------
// C's rules

namespace {

// Widths and precisions written in the format, or taken from an argument,
// count at most this much.
constexpr int C_FIELD_MAX = 100000000;
// A precision beyond the room left plus the longest exact expansion of a
// double (1074 fraction digits, 309 integer digits) changes nothing visible;
// it is cut to that, so that no text much longer than the output is made.
constexpr size_t C_PRECISION_SLACK = 1400;

struct c_directive {
  bool left = false;
  bool plus = false;
  bool space = false;
  bool alt = false;
  bool zero = false;
  bool width_arg = false;      // '*'
  bool precision_arg = false;  // ".*"
  int width = -1;              // -1 when none
  int precision = -1;          // -1 when none
  int narrow = 0;              // 1 for h, 2 for hh
  char letter = 0;             // 0 at the end of the format
};

int read_count(const char*& p) {
  int v = 0;
  for (; is_digit(*p); ++p)
    if (v < C_FIELD_MAX) v = v * 10 + (*p - '0');
  return v < C_FIELD_MAX ? v : C_FIELD_MAX;
}

// Reads a directive after its '%'; returns the position after the letter.
const char* parse_c_directive(const char* p, c_directive& d) {
  d = c_directive{};
  for (;; ++p) {
    if (*p == '-')
      d.left = true;
    else if (*p == '+')
      d.plus = true;
    else if (*p == ' ')
      d.space = true;
    else if (*p == '#')
      d.alt = true;
    else if (*p == '0')
      d.zero = true;
    else
      break;
  }
  if (*p == '*') {
    d.width_arg = true;
    ++p;
  } else if (is_digit(*p)) {
    d.width = read_count(p);
  }
  if (*p == '.') {
    ++p;
    if (*p == '*') {
      d.precision_arg = true;
      ++p;
    } else {
      d.precision = read_count(p);  // "." alone is a precision of 0
    }
  }
  if (*p == 'h') {
    d.narrow = 1;
    if (*++p == 'h') {
      d.narrow = 2;
      ++p;
    }
  } else if (*p == 'l') {
    if (*++p == 'l') ++p;
  } else if (*p == 'j' || *p == 'z' || *p == 't' || *p == 'L') {
    ++p;
  }
  d.letter = *p;
  if (*p) ++p;
  return p;
}

bool c_letter_known(char c) { return c != 0 && std::strchr("diouxXcseEfFgGaA%", c) != nullptr; }

// The int a '*' takes from its argument; false when there is none to take.
bool star_value(const fmt_arg* a, int& v) {
  if (!a || a->kind == fmt_kind::str) return false;
  int64_t sv;
  uint64_t uv;
  integer_reading(*a, sv, uv);  // an unsigned 32-bit value reads as an int, as in C
  if (sv > C_FIELD_MAX) sv = C_FIELD_MAX;
  if (sv < -C_FIELD_MAX) sv = -C_FIELD_MAX;
  v = static_cast<int>(sv);
  return true;
}

// One conversion of the C library's with the value's own type: the format
// is made here from flags this file checked, never from outside text.
template <class T>
std::string c_printf(const std::string& format, T value) {
  char buf[128];
  int n = std::snprintf(buf, sizeof buf, format.c_str(), value);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof buf) return std::string(buf, static_cast<size_t>(n));
  std::string t(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(t.data(), t.size(), format.c_str(), value);
  t.resize(static_cast<size_t>(n));
  return t;
}

// The output and the room left in it.
struct c_output {
  char* o;
  size_t room;
  void put(const char* s, size_t n) {
    size_t k = n < room ? n : room;
    std::memcpy(o, s, k);
    o += k;
    room -= k;
  }
  void fill(char c, size_t n) {
    size_t k = n < room ? n : room;
    std::memset(o, c, k);
    o += k;
    room -= k;
  }
};

// Converts one directive with its argument (null when none is left) and
// writes it padded to its width.
void convert_c(const c_directive& d, const fmt_arg* a, c_output& out) {
  const char letter = d.letter;
  const size_t precision_cap = out.room + C_PRECISION_SLACK;
  int precision = d.precision;
  if (precision >= 0 && static_cast<size_t>(precision) > precision_cap)
    precision = static_cast<int>(precision_cap);

  // The C conversion for a numeric value: flags, precision, length, letter.
  auto format = [&](const char* length, char conversion) {
    std::string t = "%";
    if (d.plus) t += '+';
    if (d.space) t += ' ';
    if (d.alt) t += '#';
    if (precision >= 0) t += '.' + std::to_string(precision);
    t += length;
    t += conversion;
    return t;
  };

  std::string text;
  bool numeric = false;  // zero padding goes after the sign and prefix
  const bool integer_letter = std::strchr("diouxX", letter) != nullptr;
  const bool float_letter = std::strchr("eEfFgGaA", letter) != nullptr;
  if (!a) {
    // No argument left: an empty text.
  } else if (letter == 's' || letter == 'c' || a->kind == fmt_kind::str) {
    if (a->kind == fmt_kind::str) {
      text = string_text(*a, letter == 's' ? precision : -1);
    } else if (letter == 'c' || a->kind == fmt_kind::chr) {
      int64_t sv;
      uint64_t uv;
      integer_reading(*a, sv, uv);
      if (sv & 0xFF) text.assign(1, static_cast<char>(sv & 0xFF));
    } else if (a->kind == fmt_kind::dbl) {
      text = c_printf("%g", a->d);
    } else {
      char buf[NUM_TEXT_MAX];
      text = a->kind == fmt_kind::int32 || a->kind == fmt_kind::int64 ? i64_to_str(buf, a->i, 10)
                                                                      : u64_to_str(buf, a->u, 10);
    }
    if (letter == 's' && precision >= 0 && text.size() > static_cast<size_t>(precision))
      text.resize(static_cast<size_t>(precision));
  } else if (integer_letter) {
    numeric = precision < 0;  // with a precision, C pads with blanks
    int64_t sv;
    uint64_t uv;
    const bool unsigned_64 = integer_reading(*a, sv, uv);
    if (d.narrow == 1) {
      sv = static_cast<int16_t>(sv);
      uv = static_cast<uint16_t>(uv);
    } else if (d.narrow == 2) {
      sv = static_cast<int8_t>(sv);
      uv = static_cast<uint8_t>(uv);
    }
    const bool is_signed = letter == 'd' || letter == 'i';
    if (is_signed && unsigned_64 && d.narrow == 0)
      text = c_printf(format("ll", 'u'), static_cast<unsigned long long>(uv));
    else if (is_signed)
      text = c_printf(format("ll", letter), static_cast<long long>(sv));
    else
      text = c_printf(format("ll", letter), static_cast<unsigned long long>(uv));
  } else if (float_letter) {
    double v;
    if (a->kind == fmt_kind::dbl) {
      v = a->d;
    } else {
      int64_t sv;
      uint64_t uv;
      integer_reading(*a, sv, uv);
      v = a->kind == fmt_kind::uint32 || a->kind == fmt_kind::uint64 ? static_cast<double>(uv)
                                                                     : static_cast<double>(sv);
    }
    numeric = std::isfinite(v);  // infinities and NaN pad with blanks
    text = c_printf(format("", letter), v);
  }

  const size_t width = d.width > 0 ? static_cast<size_t>(d.width) : 0;
  if (text.size() >= width) {
    out.put(text.data(), text.size());
    return;
  }
  const size_t pad = width - text.size();
  if (d.left) {
    out.put(text.data(), text.size());
    out.fill(' ', pad);
  } else if (d.zero && numeric) {
    // Zeros go between the sign (and a "0x" prefix) and the digits.
    size_t prefix = 0;
    if (!text.empty() && (text[0] == '-' || text[0] == '+' || text[0] == ' ')) prefix = 1;
    if (text.size() >= prefix + 2 && text[prefix] == '0' &&
        (text[prefix + 1] == 'x' || text[prefix + 1] == 'X'))
      prefix += 2;
    out.put(text.data(), prefix);
    out.fill('0', pad);
    out.put(text.data() + prefix, text.size() - prefix);
  } else {
    out.fill(' ', pad);
    out.put(text.data(), text.size());
  }
}

}  // namespace

char* str_vformat_c_n(char* dst, size_t size, const char* format, fmt_args args) {
  if (!dst || size == 0) return dst;
  if (!format) format = "";
  c_output out{dst, size - 1};
  size_t next_arg = 0;
  auto take = [&]() -> const fmt_arg* {
    return next_arg < args.count ? &args.data[next_arg++] : nullptr;
  };
  const char* f = format;
  while (*f && out.room > 0) {
    const char* pc = std::strchr(f, '%');
    if (!pc) {
      out.put(f, std::strlen(f));
      break;
    }
    out.put(f, static_cast<size_t>(pc - f));
    c_directive d;
    f = parse_c_directive(pc + 1, d);
    if (!c_letter_known(d.letter)) {
      out.put(pc, static_cast<size_t>(f - pc));  // as written, no argument taken
      continue;
    }
    if (d.letter == '%') {
      out.put("%", 1);
      continue;
    }
    int v;
    if (d.width_arg && star_value(take(), v)) {
      if (v < 0) {
        d.left = true;
        v = -v;
      }
      d.width = v;
    }
    if (d.precision_arg && star_value(take(), v) && v >= 0) d.precision = v;
    convert_c(d, take(), out);
  }
  *out.o = 0;
  return dst;
}

std::string str_vformat_c_string(const char* format, fmt_args args) {
  std::string s(STRING_FORM_SIZE, '\0');
  str_vformat_c_n(s.data(), STRING_FORM_SIZE, format, args);
  s.resize(std::strlen(s.c_str()));
  return s;
}

void fmt_reset() {
  fill_char = '0';
  pending_hook = nullptr;
  pending_context = nullptr;
}
