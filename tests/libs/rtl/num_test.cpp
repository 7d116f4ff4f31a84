#include "libs/rtl/num.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

TEST(IntToText, Table) {
  char b[NUM_TEXT_MAX];
  EXPECT_STREQ(u32_to_str(b, 255, 16), "FF");
  EXPECT_STREQ(u32_to_str(b, 0, 10), "0");
  EXPECT_STREQ(u32_to_str(b, 4294967295u, 8), "37777777777");
  EXPECT_STREQ(u32_digits(b, 35, 36), "Z");
  EXPECT_STREQ(u32_to_str(b, 36, 36), "10");
  EXPECT_STREQ(i32_to_str(b, INT32_MIN, 10), "-2147483648");
  EXPECT_STREQ(i32_to_str(b, -255, 16), "-FF");
  EXPECT_STREQ(i32_to_str(b, 2147483647, 10), "2147483647");
  EXPECT_STREQ(i16_to_str(b, 65535, 10), "-1");
  EXPECT_STREQ(i16_to_str(b, 32768, 10), "-32768");
  EXPECT_STREQ(i16_to_str(b, 32767, 10), "32767");
  EXPECT_STREQ(u16_to_str(b, 65536, 10), "0");
  EXPECT_STREQ(u16_to_str(b, 65535, 16), "FFFF");
  // A base the writers do not support falls back to decimal instead of
  // writing more digits than the buffer holds.
  EXPECT_STREQ(u32_to_str(b, 4294967295u, 2), "4294967295");
  EXPECT_STREQ(i64_to_str(b, INT64_MIN, 10), "-9223372036854775808");
  EXPECT_STREQ(u64_to_str(b, UINT64_MAX, 8), "1777777777777777777777");
}

TEST(FltToStr, Table) {
  struct Case {
    double v;
    char style;
    int p;
    const char* want;
  };
  for (const Case& c : std::vector<Case>{
           {12.3, 'F', 2, "12.30"},
           {12.3, 'F', 0, "12."},
           {0.0123, 'F', 3, "0.012"},
           {0.00006, 'F', 3, "0.000"},
           {0.0006, 'F', 3, "0.001"},
           {99.96, 'F', 1, "100.0"},
           {-1.5, 'F', 1, "-1.5"},
           {1234567.0, 'G', 2, "0.12E+07"},
           {123456.0, 'G', 2, "0.12E+06"},
           {12345.6, 'G', 2, "12345.60"},
           {0.5, 'E', 2, "0.50E+00"},
           {12.3, 'e', 3, "0.123E+02"},
           {0.999, 'E', 1, "1.0E+00"},     // the carry reaches the units digit
           {1e-120, 'E', 2, "1.00E-120"},  // 0.99999999999999998E-120: a carry as for 0.999
           {1e-119, 'E', 2, "0.10E-118"},  // 1.0000000000000000130E-119
           {0.125, 'F', 2, "0.13"},        // half up, unlike the C library
           {2.5, 'F', 0, "3."},
           {0.5, 'F', 0, "1."},
           {0.0, 'F', 2, "0.00"},
           {0.0, 'E', 1, "0.0E+00"},
           {0.0, 'G', 3, "0.000"},
           {-0.0, 'F', 1, "0.0"},
           {1.0, 'F', 3, "1.000"},
           {10.0, 'F', 1, "10.0"},
           {9.99, 'F', 2, "9.99"},
           {100.0, 'F', 0, "100."},
           {1200.0, 'F', -4, "1200."},  // a negative precision counts as 0
           {-0.004, 'F', 2, "-0.00"},
           {-0.005, 'F', 2, "-0.01"},
       }) {
    EXPECT_EQ(flt_to_string(c.v, c.style, c.p), c.want) << c.v << " " << c.style << c.p;
  }
}

// Exact ties in the binary value round away from zero in every style; values
// whose binary form lies just below or above a decimal tie round by that
// exact value, not by a scaled copy of it.
TEST(FltToStr, TiesRoundAwayFromZeroByTheExactValue) {
  struct Case {
    double v;
    char style;
    int p;
    const char* want;
  };
  for (const Case& c : std::vector<Case>{
           {1.5, 'F', 0, "2."},         {2.5, 'F', 0, "3."},        {-1.5, 'F', 0, "-2."},
           {4.25, 'F', 1, "4.3"},       {-4.25, 'F', 1, "-4.3"},    {1.125, 'F', 2, "1.13"},
           {1234.5, 'F', 0, "1235."},   {0.0625, 'F', 3, "0.063"},  {1.5, 'G', 0, "2."},
           {1.5, 'E', 1, "0.2E+01"},    {2.5, 'E', 1, "0.3E+01"},   {-4.25, 'E', 2, "-0.43E+01"},
           {2.5e20, 'E', 1, "0.3E+21"}, {0.15, 'F', 1, "0.1"},  // 0.1499999999999999944...
           {0.35, 'F', 1, "0.3"},                               // 0.3499999999999999778...
           {1.005, 'F', 2, "1.00"},                             // 1.0049999999999998934...
           {2.675, 'F', 2, "2.67"},                             // 2.6749999999999998223...
           {0.45, 'F', 1, "0.5"},                               // 0.4500000000000000111...
           {1.15, 'E', 2, "0.11E+01"},                          // 1.1499999999999999111...
           {0.1, 'E', 3, "0.100E+00"},  {1e22, 'E', 2, "0.10E+23"}, {1e-5, 'F', 5, "0.00001"},
           {9.5, 'F', 0, "10."},        {0.95, 'F', 1, "0.9"},  // 0.9499999999999999555...
       }) {
    EXPECT_EQ(flt_to_string(c.v, c.style, c.p), c.want) << c.v << " " << c.style << c.p;
  }
}

// Away from exact ties the digits agree with the C library, which converts
// exactly too: fixed form digit for digit, exponent form as the same number.
TEST(FltToStr, AgreesWithTheCLibraryAwayFromTies) {
  std::mt19937_64 rng(20261216);
  std::uniform_real_distribution<double> unit(1.0, 10.0);
  std::uniform_int_distribution<int> exp10(-12, 22);
  int compared = 0;
  for (int i = 0; i < 8000; ++i) {
    double v = unit(rng) * std::pow(10.0, exp10(rng));
    if (i % 2) v = -v;
    if (i % 5 == 0) v = std::round(v * 64.0) / 64.0;  // many binary fractions
    if (v == 0.0) continue;  // the C library keeps the sign of -0.0; this writer does not
    const int p = static_cast<int>(rng() % 9);
    char ref[512];
    // A tie shows as a 5 followed by zeros in the exact expansion.
    std::snprintf(ref, sizeof ref, "%.*f", p + 60, v);
    std::string tail = std::strchr(ref, '.') + 1 + p;
    if (tail == "5" + std::string(59, '0')) continue;

    std::snprintf(ref, sizeof ref, "%.*f", p, v);
    std::string want = ref;
    if (p == 0) want += '.';
    ASSERT_EQ(flt_to_string(v, 'F', p), want) << v << " F" << p;

    // Exponent form with up to 15 digits: the same decimal number.
    const int q = 1 + static_cast<int>(rng() % 15);
    std::snprintf(ref, sizeof ref, "%.*e", q + 60, v);
    std::string mant = std::string(ref, std::strchr(ref, 'e'));
    std::string digits = mant.substr(mant.find('.') + 1);
    if (digits.substr(static_cast<size_t>(q - 1)) == "5" + std::string(60, '0')) continue;
    std::snprintf(ref, sizeof ref, "%.*e", q - 1, v);
    std::string e_form = flt_to_string(v, 'E', q);
    ASSERT_EQ(std::strtod(e_form.c_str(), nullptr), std::strtod(ref, nullptr)) << v << " E" << q;
    ++compared;
  }
  EXPECT_GT(compared, 6000);
}

TEST(FltToStr, NonFiniteAndExtremes) {
  EXPECT_EQ(flt_to_string(std::numeric_limits<double>::infinity(), 'F', 2), "INF");
  EXPECT_EQ(flt_to_string(-std::numeric_limits<double>::infinity(), 'G', 2), "-INF");
  EXPECT_EQ(flt_to_string(std::nan(""), 'E', 2), "NAN");
  EXPECT_EQ(flt_to_string(1.7e308, 'E', 3), "0.170E+309");
  EXPECT_EQ(flt_to_string(4.9e-324, 'E', 1), "0.5E-323");  // smallest subnormal
  EXPECT_EQ(flt_to_string(2.2250738585072014e-308, 'E', 3), "0.223E-307");
  // Precision is capped, so a huge request stays bounded.
  EXPECT_EQ(flt_to_string(1.0, 'F', 100000).size(), 2u + FLT_MAX_PRECISION);
}

TEST(FltToStr, BufferFormCutsToSize) {
  char b[6];
  EXPECT_STREQ(flt_to_str(b, 12345.678, 'F', 3), "12345");
  char big[32];
  EXPECT_STREQ(flt_to_str(big, -2.5, 'f', 2), "-2.50");
  EXPECT_STREQ(flt_to_str_n(big, 1, 3.0, 'F', 1), "");
}

TEST(FltDigits, RoundsByTheNextDigitWithCarry) {
  char b[16];
  EXPECT_STREQ(flt_digits(b, 0.123, 3), "0123");
  EXPECT_STREQ(flt_digits(b, 0.9996, 3), "1000");
  EXPECT_STREQ(flt_digits(b, 0.5, 0), "1");
  EXPECT_STREQ(flt_digits(b, 0.25, 1), "03");
  EXPECT_STREQ(flt_digits(b, -0.5, 2), "000");  // outside the range: zeros
  EXPECT_DOUBLE_EQ(flt_pow_scale(3.0, 5, 10.0), 300000.0);
  EXPECT_DOUBLE_EQ(flt_pow_scale(3.0, -2, 10.0), 0.03);
  EXPECT_DOUBLE_EQ(flt_pow_scale(1.0, 10, 2.0), 1024.0);
  EXPECT_EQ(flt_dec_exponent(1.0), 1);
  EXPECT_EQ(flt_dec_exponent(9.99), 2);  // one too high: flt_to_str corrects it
  EXPECT_EQ(flt_dec_exponent(10.0), 2);
  EXPECT_EQ(flt_dec_exponent(0.1), 0);
}

// Values as design files hold them (inches and millimetres of coordinates and
// sizes, angles in degrees) survive text and back: the text read back lies
// within half a unit of the last decimal, and integer fields come back exact.
TEST(RoundTrip, DesignFileValues) {
  struct Case {
    double v;
    int p;
  };
  std::vector<Case> cases = {
      {0.0, 3},     {1.0, 3},      {0.001, 3},    {0.0254, 4},  {2.54, 3},       {6.2992, 4},
      {22.5, 1},    {45.0, 1},     {90.0, 1},     {135.0, 3},   {359.984375, 6}, {0.015625, 6},
      {-22.5, 3},   {-180.0, 2},   {22.5, 0},     {25.4, 2},    {0.3937, 4},     {12.7, 4},
      {-0.7874, 4}, {1234.567, 3}, {-27000.0, 0}, {27000.0, 3}, {7559.0, 0},     {0.05, 2},
      {1.27, 2},    {0.125, 3},    {3.175, 3},    {-1.5875, 4},
  };
  for (int units = -27000; units <= 27000; units += 1373) {
    cases.push_back({units / 1200.0, 4});  // design units to inches
    cases.push_back({units * 25.4 / 1200.0, 3});
    cases.push_back({units / 64.0, 6});  // 1/64-degree angles, exact in 6 decimals
  }
  for (const Case& c : cases) {
    std::string t = flt_to_string(c.v, 'F', c.p);
    double back = std::strtod(t.c_str(), nullptr);
    double unit = std::pow(10.0, -c.p);
    EXPECT_LE(std::fabs(back - c.v), 0.5 * unit * (1 + 1e-9) + std::fabs(c.v) * 1e-15)
        << c.v << " -> " << t;
    // Writing the value read back gives the same text.
    EXPECT_EQ(flt_to_string(back, 'F', c.p), t) << c.v;
    // Where the C library does not meet an exact half it agrees digit for digit.
    char ref[64];
    std::snprintf(ref, sizeof ref, "%.*f", c.p, c.v);
    std::string r = ref;
    if (c.p == 0) r += '.';
    double scaled = c.v * std::pow(10.0, c.p);
    if (std::fabs(scaled - std::floor(scaled) - 0.5) > 1e-6) {
      EXPECT_EQ(t, r) << c.v;
    }
  }
  char b[NUM_TEXT_MAX];
  for (int32_t v :
       {0, 1, -1, 60, 1200, -27000, 27000, -60000, 23040, 5760, 65535, INT32_MIN, INT32_MAX}) {
    EXPECT_EQ(str_to_i32(i32_to_str(b, v, 10)), v);
    EXPECT_TRUE(num_parse_whole());
  }
  for (uint32_t v : {0u, 65535u, 4294967295u}) EXPECT_EQ(str_to_u32(u32_to_str(b, v, 10)), v);
}

TEST(NumParse, StatusTable) {
  struct Case {
    const char* text;
    int32_t value;
    int digits;
    bool failed, whole;
  };
  for (const Case& c : std::vector<Case>{
           {"  -42abc", -42, 2, false, false},
           {"17  ", 17, 2, false, true},
           {"17\t", 17, 2, false, true},
           {"abc", 0, 0, true, false},
           {"", 0, 0, true, true},
           {"+5", 5, 1, false, true},
           {"-", 0, 0, true, true},
           {"4294967297", 1, 10, false, true},  // wraps modulo 2^32, defined
           {"2147483648", INT32_MIN, 10, false, true},
           {"-2147483648", INT32_MIN, 10, false, true},
       }) {
    EXPECT_EQ(str_to_i32(c.text), c.value) << c.text;
    EXPECT_EQ(num_parse_digits(), c.digits) << c.text;
    EXPECT_EQ(num_parse_failed() != 0, c.failed) << c.text;
    EXPECT_EQ(num_parse_whole() != 0, c.whole) << c.text;
  }
  // Unsigned parses take no sign.
  EXPECT_EQ(str_to_u32("-3"), 0u);
  EXPECT_TRUE(num_parse_failed());
  EXPECT_EQ(str_to_u32("4000000000"), 4000000000u);
}

TEST(NumParse, MovesThePositionAndKeepsTheSteps) {
  const char* text = " 12,34";
  const char* p = text;
  EXPECT_EQ(num_parse(&p, 10, 1), 12u);
  EXPECT_EQ(p, text + 3);
  EXPECT_EQ(num_parse_end_pos(), text + 3);
  ++p;
  EXPECT_EQ(num_parse(&p, 10, 1), 34u);
  EXPECT_EQ(*p, 0);
  EXPECT_EQ(num_parse(nullptr, 10, 1), 0u);
  EXPECT_TRUE(num_parse_failed());

  // The steps as a reader that scans its own number uses them.
  num_parse_reset();
  num_parse_count();
  num_parse_fail();
  num_parse_end("  ");
  EXPECT_EQ(num_parse_digits(), 1);
  EXPECT_TRUE(num_parse_failed());  // an explicit failure stays
  EXPECT_TRUE(num_parse_whole());
  num_parse_reset();
  EXPECT_FALSE(num_parse_failed());
  EXPECT_EQ(num_parse_digits(), 0);
}
