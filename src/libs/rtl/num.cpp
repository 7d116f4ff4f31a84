#include "libs/rtl/num.h"

#include <cmath>
#include <cstring>

namespace {

int fix_base(int base) { return (base < 8 || base > 36) ? 10 : base; }

char digit_char(unsigned d) { return static_cast<char>(d < 10 ? '0' + d : 'A' + (d - 10)); }

char* u64_digits(char* buffer, uint64_t value, int base) {
  char tmp[NUM_TEXT_MAX];
  int n = 0;
  uint64_t b = static_cast<uint64_t>(fix_base(base));
  do {
    tmp[n++] = digit_char(static_cast<unsigned>(value % b));
    value /= b;
  } while (value);
  for (int i = 0; i < n; ++i) buffer[i] = tmp[n - 1 - i];
  buffer[n] = 0;
  return buffer;
}

}  // namespace

char* u32_digits(char* buffer, uint32_t value, int base) { return u64_digits(buffer, value, base); }

char* u32_to_str(char* buffer, uint32_t value, int base) { return u64_digits(buffer, value, base); }

char* i32_to_str(char* buffer, int32_t value, int base) {
  if (value < 0) {
    buffer[0] = '-';
    // The magnitude as unsigned, so INT32_MIN works.
    u64_digits(buffer + 1, 0u - static_cast<uint32_t>(value), base);
    return buffer;
  }
  return u64_digits(buffer, static_cast<uint32_t>(value), base);
}

char* u16_to_str(char* buffer, uint32_t value, int base) {
  return u64_digits(buffer, value & 0xFFFFu, base);
}

char* i16_to_str(char* buffer, int32_t value, int base) {
  uint16_t bits = static_cast<uint16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
  if (bits & 0x8000u) {
    buffer[0] = '-';
    u64_digits(buffer + 1, static_cast<uint16_t>(0x10000u - bits), base);
    return buffer;
  }
  return u64_digits(buffer, bits, base);
}

char* u64_to_str(char* buffer, uint64_t value, int base) { return u64_digits(buffer, value, base); }

char* i64_to_str(char* buffer, int64_t value, int base) {
  if (value < 0) {
    buffer[0] = '-';
    u64_digits(buffer + 1, 0u - static_cast<uint64_t>(value), base);
    return buffer;
  }
  return u64_digits(buffer, static_cast<uint64_t>(value), base);
}

// ---------------------------------------------------------------------------
// Doubles to text

namespace {

uint64_t double_bits(double x) {
  uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

}  // namespace

double flt_pow_scale(double x, int n, double base) {
  // |n| as unsigned, so INT_MIN works.
  unsigned m = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
  double p = 1.0;
  double b = base;
  while (m) {
    if (m & 1u) p *= b;
    m >>= 1;
    if (m) b *= b;
  }
  return n < 0 ? x / p : x * p;
}

int flt_dec_exponent(double x) {
  uint64_t bits = double_bits(x);
  int e2 = static_cast<int>((bits >> 52) & 0x7FF) - 1023;
  int m = static_cast<int>((bits >> 48) & 0xF);
  int g = (m == 0 || m == 1 || m == 15) ? m : m + 1;
  // log10(2) ~ 1233 / 4096; the offset makes it an upper estimate.
  return ((16 * e2 + g) * 1233 + 67775) >> 16;
}

char* flt_digits(char* buffer, double x, int n) {
  if (n < 0) n = 0;
  const int count = n + 1;
  if (!(x >= 0.0 && x < 10.0)) {
    std::memset(buffer, '0', static_cast<size_t>(count));
    buffer[count] = 0;
    return buffer;
  }
  // The mantissa as fixed point with 56 fraction bits: the top byte holds
  // the integer part.
  uint64_t f = 0;
  if (x > 0.0) {
    uint64_t bits = double_bits(x);
    int biased = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t mant = bits & ((uint64_t{1} << 52) - 1);
    int e2;
    if (biased == 0) {
      e2 = -1022;  // subnormal: no hidden bit
    } else {
      mant |= uint64_t{1} << 52;
      e2 = biased - 1023;
    }
    // x = mant * 2^(e2 - 52); fixed = x * 2^56 = mant * 2^(e2 + 4).
    int shift = e2 + 4;
    if (shift >= 0)
      f = mant << shift;  // x < 10 keeps the integer part in the top byte
    else if (shift > -64)
      f = mant >> -shift;
  }
  const uint64_t frac_mask = (uint64_t{1} << 56) - 1;
  for (int i = 0; i < count; ++i) {
    buffer[i] = static_cast<char>(f >> 56);  // digit value for now
    f &= frac_mask;
    f = (f << 3) + (f << 1);
  }
  if ((f >> 56) >= 5) {
    int i = count - 1;
    for (;;) {
      if (++buffer[i] < 10) break;
      buffer[i] = 0;
      if (i == 0) {
        // Only reachable with a units digit of 9 (x >= 9): the text would
        // need another digit; it stays at the largest it can show.
        for (int k = 0; k < count; ++k) buffer[k] = 9;
        break;
      }
      --i;
    }
  }
  for (int i = 0; i < count; ++i) buffer[i] = static_cast<char>('0' + buffer[i]);
  buffer[count] = 0;
  return buffer;
}

std::string flt_to_string(double value, int style, int precision) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  int p = precision < 0 ? 0 : (precision > FLT_MAX_PRECISION ? FLT_MAX_PRECISION : precision);
  char st = static_cast<char>(style);
  if (st >= 'a' && st <= 'z') st = static_cast<char>(st - 'a' + 'A');

  std::string out;
  if (value < 0) {
    out.push_back('-');
    value = -value;
  }
  // Normalise: value = x * 10^e with 0.1 <= x < 1 (x = 0 for zero).
  int e = 0;
  double x = 0.0;
  if (value > 0.0) {
    e = flt_dec_exponent(value);
    if (e > 300 || e < -300) {
      // Scale in two steps so that 10^e itself stays finite and normal.
      int half = e / 2;
      x = flt_pow_scale(flt_pow_scale(value, -half, 10.0), -(e - half), 10.0);
    } else {
      x = flt_pow_scale(value, -e, 10.0);
    }
    // The estimate is an upper one; subnormal inputs may need several steps.
    for (int guard = 0; x < 0.1 && x > 0.0 && guard < 400; ++guard) {
      e -= 1;
      x *= 10.0;
    }
    if (x >= 1.0) {
      e += 1;
      x /= 10.0;
    }
  }

  std::string d;
  auto digits = [&](int n) {
    d.assign(static_cast<size_t>(n < 0 ? 0 : n) + 2, 0);
    flt_digits(d.data(), x, n);
    d.resize(std::strlen(d.c_str()));
  };

  if (st == 'E' || (st == 'G' && e > 5)) {
    digits(p);
    out.push_back(d[0]);
    out.push_back('.');
    out.append(d, 1, std::string::npos);
    out.push_back('E');
    out.push_back(e < 0 ? '-' : '+');
    int ae = e < 0 ? -e : e;
    if (ae >= 100) out.push_back(static_cast<char>('0' + ae / 100 % 10));
    out.push_back(static_cast<char>('0' + ae / 10 % 10));
    out.push_back(static_cast<char>('0' + ae % 10));
    return out;
  }

  int n = p + e;
  if (e >= 0) {
    digits(n);
    d.insert(static_cast<size_t>(e) + 1, 1, '.');
    if (e >= 1 && d[0] == '0') d.erase(0, 1);
    out += d;
  } else {
    int k = n >= 0 ? -e : p + 1;
    out += "0.";
    out.append(static_cast<size_t>(k - 1), '0');
    if (n >= 0) {
      digits(n);
      out += d;
    }
  }
  return out;
}

char* flt_to_str_n(char* buffer, size_t size, double value, int style, int precision) {
  if (size == 0) return buffer;
  std::string s = flt_to_string(value, style, precision);
  size_t n = s.size() < size - 1 ? s.size() : size - 1;
  std::memcpy(buffer, s.data(), n);
  buffer[n] = 0;
  return buffer;
}

// ---------------------------------------------------------------------------
// Text to integers

namespace {

struct parse_status {
  int digits = 0;
  bool failed = false;
  bool whole = false;
  const char* end = nullptr;
};
parse_status status;

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  return 99;
}

}  // namespace

void num_parse_reset() { status = parse_status{}; }
void num_parse_fail() { status.failed = true; }
void num_parse_count() { ++status.digits; }

void num_parse_end(const char* pos) {
  status.end = pos;
  if (status.digits == 0) status.failed = true;
  const char* p = pos;
  while (*p == ' ' || *p == '\t') ++p;
  status.whole = *p == 0;
}

int num_parse_whole() { return status.whole ? 1 : 0; }
int num_parse_digits() { return status.digits; }
int num_parse_failed() { return status.failed ? 1 : 0; }
const char* num_parse_end_pos() { return status.end; }

uint32_t num_parse(const char** pos, int base, int is_signed) {
  num_parse_reset();
  const char* empty = "";
  if (!pos) pos = &empty;
  if (base < 2 || base > 36) base = 10;
  const char* p = *pos ? *pos : "";
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (is_signed && (*p == '-' || *p == '+')) {
    negative = *p == '-';
    ++p;
  }
  // Unsigned arithmetic: an overflow wraps modulo 2^32 with a defined result.
  uint32_t value = 0;
  for (int d; (d = digit_value(*p)) < base; ++p) {
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(d);
    num_parse_count();
  }
  if (negative) value = 0u - value;
  num_parse_end(p);
  if (*pos) *pos = p;
  return value;
}

int32_t str_to_i32(const char* text) {
  const char* p = text;
  return static_cast<int32_t>(num_parse(&p, 10, 1));
}

uint32_t str_to_u32(const char* text) {
  const char* p = text;
  return num_parse(&p, 10, 0);
}
