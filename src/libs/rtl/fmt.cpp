#include "libs/rtl/fmt.h"

#include <cmath>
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

// An integer directive (c d u o x) on any argument.
std::string integer_text(char letter, const fmt_arg& a) {
  char buf[NUM_TEXT_MAX];
  if (a.kind == fmt_kind::str) return string_text(a, -1);

  // The value as C would read it for the directive.
  int64_t sv = 0;
  uint64_t uv = 0;
  bool unsigned_64 = false;  // a uint64 to %d prints its unsigned value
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
  if (precision >= 0 && t.size() > static_cast<size_t>(precision)) t.resize(static_cast<size_t>(precision));
  return t;
}

void put_text(const std::string& t, char* out, size_t room) {
  size_t n = t.size() < room - 1 ? t.size() : room - 1;
  std::memcpy(out, t.data(), n);
  out[n] = 0;
}

bool takes_sign(char letter) {
  switch (lower(letter)) {
    case 'd': case 'u': case 'o': case 'x': case 'e': case 'f': case 'g':
      return true;
    default:
      return false;
  }
}

// The kind a standard directive consumes; false when it takes no argument.
bool directive_kind(char letter, fmt_kind& kind) {
  switch (lower(letter)) {
    case 'c': kind = fmt_kind::chr; return true;
    case 'd': kind = fmt_kind::int32; return true;
    case 'u': case 'o': case 'x': kind = fmt_kind::uint32; return true;
    case 's': kind = fmt_kind::str; return true;
    case 'e': case 'f': case 'g': kind = fmt_kind::dbl; return true;
    default: return false;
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
    case 'c': case 'd': case 'u': case 'o': case 'x':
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
    case 'e': case 'f': case 'g':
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
    size_t w = d.width >= 0 && static_cast<size_t>(d.width) < room ? static_cast<size_t>(d.width) : room;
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

void fmt_reset() {
  fill_char = '0';
  pending_hook = nullptr;
  pending_context = nullptr;
}
