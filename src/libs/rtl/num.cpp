#include "libs/rtl/num.h"

#include <cmath>
#include <cstring>
#include <optional>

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

// An unsigned integer of 32-bit limbs, least significant first. It holds the
// exact value of a double as a fraction num / den scaled by a power of ten:
// den stays below 2^1078 (2^1074 for the smallest subnormal, times 10 while
// digits are produced), so 40 limbs are room enough.
class big_uint {
 public:
  explicit big_uint(uint64_t v) {
    while (v) {
      limb_[size_++] = static_cast<uint32_t>(v);
      v >>= 32;
    }
  }

  void mul(uint32_t m) {
    uint64_t carry = 0;
    for (int i = 0; i < size_; ++i) {
      uint64_t t = uint64_t{limb_[i]} * m + carry;
      limb_[i] = static_cast<uint32_t>(t);
      carry = t >> 32;
    }
    if (carry && size_ < LIMBS) limb_[size_++] = static_cast<uint32_t>(carry);
  }

  void mul_pow10(int k) {
    for (; k >= 9; k -= 9) mul(1000000000u);
    static constexpr uint32_t POW10[9] = {1,      10,      100,      1000,     10000,
                                          100000, 1000000, 10000000, 100000000};
    if (k > 0) mul(POW10[k]);
  }

  void shift_left(int bits) {
    if (size_ == 0 || bits <= 0) return;
    const int words = bits / 32;
    const int rest = bits % 32;
    int n = size_ + words + 1;
    if (n > LIMBS) n = LIMBS;
    for (int i = n - 1; i >= 0; --i) {
      const int src = i - words;
      uint64_t hi = (src >= 0 && src < size_) ? limb_[src] : 0;
      uint64_t lo = (src - 1 >= 0 && src - 1 < size_) ? limb_[src - 1] : 0;
      limb_[i] = static_cast<uint32_t>(((hi << 32 | lo) << rest) >> 32);
    }
    size_ = n;
    trim();
  }

  // The value when it is below 2^124, so that ten times it still fits.
  bool small(unsigned __int128& v) const {
    if (size_ > 4 || (size_ == 4 && limb_[3] >= (1u << 28))) return false;
    v = 0;
    for (int i = size_ - 1; i >= 0; --i) v = v << 32 | limb_[i];
    return true;
  }

  int compare(const big_uint& o) const {
    if (size_ != o.size_) return size_ < o.size_ ? -1 : 1;
    for (int i = size_ - 1; i >= 0; --i)
      if (limb_[i] != o.limb_[i]) return limb_[i] < o.limb_[i] ? -1 : 1;
    return 0;
  }

  // this -= o, for o <= this.
  void subtract(const big_uint& o) {
    int64_t borrow = 0;
    for (int i = 0; i < size_; ++i) {
      int64_t t = int64_t{limb_[i]} - (i < o.size_ ? int64_t{o.limb_[i]} : 0) - borrow;
      borrow = t < 0;
      limb_[i] = static_cast<uint32_t>(t + (borrow << 32));
    }
    trim();
  }

 private:
  static constexpr int LIMBS = 40;
  void trim() {
    while (size_ > 0 && limb_[size_ - 1] == 0) --size_;
  }
  uint32_t limb_[LIMBS];
  int size_ = 0;
};

// A finite value > 0 as x * 10^e with 0.1 <= x < 1, where x is the exact
// fraction num / den: no rounding happens before the digits are produced, so
// a tie is seen as a tie and a value just below one as below it.
struct exact_decimal {
  big_uint num{0};
  big_uint den{1};
  int e = 0;

  explicit exact_decimal(double value) {
    const uint64_t bits = double_bits(value);
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    uint64_t mant = bits & ((uint64_t{1} << 52) - 1);
    int e2 = -1074;  // subnormal: no hidden bit
    if (biased != 0) {
      mant |= uint64_t{1} << 52;
      e2 = biased - 1075;
    }
    // value = mant * 2^e2.
    num = big_uint(mant);
    if (e2 > 0)
      num.shift_left(e2);
    else
      den.shift_left(-e2);
    // Start from the estimate, then settle the exponent exactly.
    e = flt_dec_exponent(value);
    if (e > 0)
      den.mul_pow10(e);
    else
      num.mul_pow10(-e);
    while (num.compare(den) >= 0) {
      den.mul(10);
      ++e;
    }
    for (;;) {
      big_uint ten_x = num;
      ten_x.mul(10);
      if (ten_x.compare(den) >= 0) break;
      num = ten_x;
      --e;
    }
  }

  // The n + 1 digits of flt_digits (the units digit of x, then n fraction
  // digits) for the exact x: the last one goes up when the rest is at least
  // one half, so an exact tie rounds away from zero. Writes n + 2 bytes.
  void digits(char* buffer, int n) {
    const int count = n + 1;
    bool round_up;
    unsigned __int128 sn, sd;
    if (num.small(sn) && den.small(sd)) {
      // Most values: the same steps in two machine words.
      for (int i = 0; i < count; ++i) {
        if (i > 0) sn *= 10;
        int d = 0;
        while (sn >= sd) {
          sn -= sd;
          ++d;
        }
        buffer[i] = static_cast<char>(d);
      }
      round_up = sn >= sd - sn;
    } else {
      for (int i = 0; i < count; ++i) {
        if (i > 0) num.mul(10);
        int d = 0;
        while (num.compare(den) >= 0) {
          num.subtract(den);
          ++d;
        }
        buffer[i] = static_cast<char>(d);
      }
      num.mul(2);
      round_up = num.compare(den) >= 0;
    }
    if (round_up) {
      // x < 1 keeps the units digit at 0, so the carry stops there at the latest.
      for (int i = count - 1; i >= 0; --i) {
        if (++buffer[i] < 10) break;
        buffer[i] = 0;
      }
    }
    for (int i = 0; i < count; ++i) buffer[i] = static_cast<char>('0' + buffer[i]);
    buffer[count] = 0;
  }
};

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
  // Normalise: value = x * 10^e with 0.1 <= x < 1, x kept exact (zero has
  // e = 0 and only zero digits).
  std::optional<exact_decimal> x;
  int e = 0;
  if (value > 0.0) {
    x.emplace(value);
    e = x->e;
  }

  // The digits are taken from the exact binary value: rounding to the
  // nearest, an exact tie away from zero (the sign is written apart).
  std::string d;
  auto digits = [&](int n) {
    if (n < 0) n = 0;
    if (x) {
      d.assign(static_cast<size_t>(n) + 2, 0);
      x->digits(d.data(), n);
      d.resize(static_cast<size_t>(n) + 1);
    } else {
      d.assign(static_cast<size_t>(n) + 1, '0');
    }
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
