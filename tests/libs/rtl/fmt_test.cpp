#include "libs/rtl/fmt.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Formats into a guarded buffer and checks nothing was written past size.
template <class... A>
std::string fmt_n(size_t size, const char* format, const A&... args) {
  char buf[300];
  std::memset(buf, '#', sizeof buf);
  str_format_n(buf, size, format, args...);
  for (size_t i = size; i < sizeof buf; ++i) {
    if (buf[i] != '#') {
      ADD_FAILURE() << "byte " << i << " written past size " << size << " for " << format;
      break;
    }
  }
  return buf;
}

template <class... A>
std::string fmt(const char* format, const A&... args) {
  return fmt_n(256, format, args...);
}

}  // namespace

TEST(Format, FlagsWidthAndCut) {
  EXPECT_EQ(fmt("%5d", 42), "   42");
  EXPECT_EQ(fmt("%-5d|", 42), "42   |");
  EXPECT_EQ(fmt("%|6s", "ab"), "  ab  ");
  EXPECT_EQ(fmt("%|5s", "ab"), " ab  ");  // the smaller half in front
  EXPECT_EQ(fmt("%3d", 4567), "456");     // the width is a hard cut
  EXPECT_EQ(fmt("%2s|", "abcdef"), "ab|");
  EXPECT_EQ(fmt("%05d", 42), "00042");
  EXPECT_EQ(fmt("%05d", -42), "00-42");  // fill goes in front of the sign
  EXPECT_EQ(fmt("%-05d|", 42), "42000|");
  EXPECT_EQ(fmt("%+d", 5), "+5");
  EXPECT_EQ(fmt("%+d", -5), "-5");
  EXPECT_EQ(fmt("%+3d", 123), "+12");  // sign added, then cut to the width
  EXPECT_EQ(fmt("% d", 5), " 5");
  EXPECT_EQ(fmt("%+s", "ab"), "ab");  // no sign for strings
  EXPECT_EQ(fmt("%.2s", "abcdef"), "ab");
  EXPECT_EQ(fmt("%.-2s", "abc"), "abc");  // a negative precision cuts nothing
  EXPECT_EQ(fmt("%5%"), "    %");
}

TEST(Format, Letters) {
  EXPECT_EQ(fmt("%x %X", 255, 255), "FF FF");
  EXPECT_EQ(fmt("%lu %Lu %ld", 7u, 8u, -9), "7 8 -9");
  EXPECT_EQ(fmt("%o", 8), "10");
  EXPECT_EQ(fmt("%c%C", 'A', 'b'), "Ab");
  EXPECT_EQ(fmt("%D|%S", 3, "x"), "3|x");
  EXPECT_EQ(fmt("100%%"), "100%");
  EXPECT_EQ(fmt("%f|%d", 1.5, 7), "See StrFmtFlts()|7");  // the double is consumed
  EXPECT_EQ(fmt("%e%g%d", 1.0, 2.0, 3), "See StrFmtFlts()See StrFmtFlts()3");
  EXPECT_EQ(fmt("%8.3f|", 1.5), "See StrF|");
  EXPECT_EQ(fmt("%q%d", 3), "%q3");  // unknown letters take no argument
  EXPECT_EQ(fmt("%3q|"), " %q|");
  EXPECT_EQ(fmt("abc%"), "abc%");  // a format ending inside a directive
  EXPECT_EQ(fmt("x%-5"), "x%    ");
}

TEST(Format, ArgumentKinds) {
  const char* null_text = nullptr;
  std::string s = "xy";
  std::string_view view = std::string_view("abcdef").substr(1, 2);
  EXPECT_EQ(fmt("[%s]", null_text), "[]");
  EXPECT_EQ(fmt("%s%s", s, view), "xybc");
  EXPECT_EQ(fmt("%.1s", view), "b");
  EXPECT_EQ(fmt("%u", -1), "4294967295");
  EXPECT_EQ(fmt("%d", 4294967295u), "-1");
  EXPECT_EQ(fmt("%x", int16_t(-1)), "FFFFFFFF");
  EXPECT_EQ(fmt("%d", uint16_t(65535)), "65535");
  EXPECT_EQ(fmt("%d", int64_t(-5000000000)), "-5000000000");
  EXPECT_EQ(fmt("%x", int64_t(-1)), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(fmt("%u", size_t(6000000000u)), "6000000000");
  EXPECT_EQ(fmt("%d", uint64_t(18446744073709551615u)), "18446744073709551615");
  EXPECT_EQ(fmt("%d %c", 'A', 66), "65 B");
  EXPECT_EQ(fmt("%d", static_cast<char>(0xE9)), "233");  // bytes are unsigned
  EXPECT_EQ(fmt("%d%d", true, false), "10");
  enum class color : uint8_t { red = 3 };
  EXPECT_EQ(fmt("%d", color::red), "3");
}

TEST(Format, MismatchesConvertSafely) {
  // A string to an integer directive prints its text.
  EXPECT_EQ(fmt("%d|%x|%c", "abc", "de", "fg"), "abc|de|fg");
  // A double to an integer directive prints its value truncated toward zero.
  EXPECT_EQ(fmt("%d %d %c", 2.9, -2.9, 65.7), "2 -2 A");
  EXPECT_EQ(fmt("%d", 1e300), "9223372036854775807");
  // Integers to %s print in decimal; a char as itself; a double the notice.
  EXPECT_EQ(fmt("%s %s %s %s", 42, -7, 'z', 0.5), "42 -7 z See StrFmtFlts()");
  EXPECT_EQ(fmt("%.1s", 42), "4");
  // %f takes an argument of any kind and the next directive the one after.
  EXPECT_EQ(fmt("%f%s", "text", "next"), "See StrFmtFlts()next");
}

TEST(Format, MissingArgumentsConvertToEmptyText) {
  EXPECT_EQ(fmt("a%db%sc"), "abc");
  EXPECT_EQ(fmt("%d-%s-%5d|", 1), "1--     |");
  EXPECT_EQ(fmt("%+d|%f|%c", 1), "+1||");
  EXPECT_EQ(str_format_n(nullptr, 10, "%d", 1), nullptr);
}

TEST(Format, OutputBoundedByTheDestination) {
  EXPECT_EQ(fmt_n(1, "abc"), "");
  EXPECT_EQ(fmt_n(4, "abcdef"), "abc");
  EXPECT_EQ(fmt_n(4, "%d", 12345), "123");
  EXPECT_EQ(fmt_n(5, "ab%5d", 1), "ab 1");
  EXPECT_EQ(fmt_n(5, "ab%-5s|", "x"), "abx ");
  EXPECT_EQ(fmt_n(3, "ab%d", 1), "ab");
  EXPECT_EQ(fmt_n(6, "%|20s", "abc"), " abc ");
  EXPECT_EQ(fmt_n(2, "%+3d", 5), "+");
  char guard[4] = {'#', '#', '#', '#'};
  str_format_n(guard, 0, "abc");
  EXPECT_EQ(guard[0], '#');  // size 0 writes nothing

  // The array form takes its size from the array.
  char dst[4];
  EXPECT_STREQ(str_format(dst, "%s", "abcdef"), "abc");
  char wide[64];
  EXPECT_STREQ(str_format(wide, "%s=%d", "n", 5), "n=5");
  EXPECT_STREQ(str_format(wide, "plain"), "plain");

  // The string form.
  EXPECT_EQ(str_format_string("%d-%s", 3, "x"), "3-x");
  EXPECT_EQ(str_format_string("%50000s", "x").size(), 31999u);
}

TEST(Format, FillCharacterPersistsIntoLaterCalls) {
  EXPECT_EQ(fmt("%P*%05d", 42), "***42");
  EXPECT_EQ(fmt("%05d", 7), "****7");  // a later, unrelated call
  EXPECT_EQ(fmt("%5d", 7), "    7");   // blanks without the '0' flag
  EXPECT_EQ(fmt("%P"), "");            // %P at the end leaves the fill alone
  EXPECT_EQ(fmt("%03d", 7), "**7");
  EXPECT_EQ(str_format_fill_set('0'), '*');
  EXPECT_EQ(fmt("%03d", 7), "007");
  EXPECT_EQ(fmt("%5P#%03d", 7), "##7");  // %P writes nothing, whatever its width
  str_format_fill_set('0');              // later tests expect the standard fill
}

namespace {

struct hook_log {
  int calls = 0;
  fmt_directive last{};
};

// Converts 'T' to "time" and 'N' to the argument doubled; hands every other
// letter back to the standard conversion.
int test_hook(void* context, const fmt_directive& dir, const char** format, const fmt_arg* arg,
              char* out, size_t room) {
  auto* log = static_cast<hook_log*>(context);
  ++log->calls;
  log->last = dir;
  if (dir.letter == 'T') {
    std::string t = "time";
    std::strncpy(out, t.c_str(), room - 1);
    out[room - 1] = 0;
    return 0;
  }
  if (dir.letter == 'N') {
    if (!arg) {
      out[0] = 0;
      return 0;
    }
    // Formatting from inside the hook uses the standard conversion.
    char tmp[32];
    str_format(tmp, "%T%d", static_cast<int>(arg->i * 2));
    std::strncpy(out, tmp, room - 1);
    out[room - 1] = 0;
    return 1;
  }
  if (dir.letter == 'K') {
    // Reads one more format character.
    out[0] = **format;
    out[1] = 0;
    if (**format) ++*format;
    return 0;
  }
  return fmt_convert_standard(dir, format, arg, out, room);
}

}  // namespace

TEST(FormatHook, ReplacesTheConversionForOneCall) {
  hook_log log;
  str_format_hook_set(test_hook, &log);
  EXPECT_EQ(fmt("[%T] %N %d %-6T| %Kz!", 21, 5), "[time] %T42 5 time  | z!");
  EXPECT_EQ(log.calls, 5);
  EXPECT_EQ(log.last.letter, 'K');

  str_format_hook_set(test_hook, &log);
  EXPECT_EQ(fmt("%|8.3T"), "  time  ");
  EXPECT_EQ(log.last.width, 8);
  EXPECT_EQ(log.last.precision, 3);
  EXPECT_EQ(log.last.justify, '|');

  // The next call is standard again.
  int before = log.calls;
  EXPECT_EQ(fmt("%T %d", 1), "%T 1");
  EXPECT_EQ(log.calls, before);
}

TEST(FormatCheck, KindsOfAFormat) {
  fmt_kind kinds[8];
  size_t n = fmt_arg_kinds("%d %s %P%%05x %% %q %.2f %c %lu", kinds, 8);
  ASSERT_EQ(n, 6u);
  EXPECT_EQ(kinds[0], fmt_kind::int32);
  EXPECT_EQ(kinds[1], fmt_kind::str);
  EXPECT_EQ(kinds[2], fmt_kind::uint32);  // %P% took the '%' as its fill
  EXPECT_EQ(kinds[3], fmt_kind::dbl);
  EXPECT_EQ(kinds[4], fmt_kind::chr);
  EXPECT_EQ(kinds[5], fmt_kind::uint32);
  EXPECT_EQ(fmt_arg_kinds("%d%d%d", kinds, 2), 3u);  // the count goes on past max
  EXPECT_EQ(fmt_arg_kinds("no directives", nullptr, 0), 0u);
}

TEST(FormatCheck, AgainstACallersArguments) {
  EXPECT_EQ(fmt_check("%s at %d", {fmt_kind::str, fmt_kind::int32}), 0);
  EXPECT_EQ(fmt_check("%s at %d", {fmt_kind::int32}), 1);
  EXPECT_EQ(fmt_check("%s at %d", {fmt_kind::str}), 2);              // too few arguments
  EXPECT_EQ(fmt_check("%d", {fmt_kind::uint64, fmt_kind::str}), 0);  // extras allowed
  EXPECT_EQ(fmt_check("%x %c", {fmt_kind::chr, fmt_kind::int32}), 0);
  EXPECT_EQ(fmt_check("%f", {fmt_kind::int32}), 1);
  EXPECT_EQ(fmt_check("%5.2q %P* plain", {}), 0);
  EXPECT_EQ(fmt_check_args("MSG : %d", 12), 0);
  EXPECT_EQ(fmt_check_args("%s %d", "name", 3u), 0);
  EXPECT_EQ(fmt_check_args("%s", 3), 1);
  EXPECT_EQ(fmt_check_args("%d"), 1);
  EXPECT_TRUE(fmt_kind_fits(fmt_kind::chr, fmt_kind::int64));
  EXPECT_FALSE(fmt_kind_fits(fmt_kind::str, fmt_kind::chr));
  EXPECT_FALSE(fmt_kind_fits(fmt_kind::dbl, fmt_kind::int32));
}

// ---- C's rules ----

namespace {

template <class... A>
std::string cfmt_n(size_t size, const char* format, const A&... args) {
  char buf[300];
  std::memset(buf, '#', sizeof buf);
  str_format_c_n(buf, size, format, args...);
  for (size_t i = size; i < sizeof buf; ++i) {
    if (buf[i] != '#') {
      ADD_FAILURE() << "byte " << i << " written past size " << size << " for " << format;
      break;
    }
  }
  return buf;
}

template <class... A>
std::string cfmt(const char* format, const A&... args) {
  return cfmt_n(256, format, args...);
}

}  // namespace

TEST(FormatC, WidthIsAMinimumAndStarTakesAnArgument) {
  EXPECT_EQ(cfmt("%6d|", -1234567), "-1234567|");  // never cut to the width
  EXPECT_EQ(cfmt("%2s|", "abcdef"), "abcdef|");
  EXPECT_EQ(cfmt("x:%6d y:%6d", 12, -3), "x:    12 y:    -3");
  EXPECT_EQ(cfmt("'%s'%*s|", "U1", 6, ""), "'U1'      |");
  EXPECT_EQ(cfmt("%*d|", -5, 42), "42   |");  // a negative width left-justifies
  EXPECT_EQ(cfmt("%*d|", 4u, 7), "   7|");
  EXPECT_EQ(cfmt("%.*s|", 2, "abcdef"), "ab|");
  EXPECT_EQ(cfmt("%.*s|", -1, "abc"), "abc|");  // a negative precision counts as none
  EXPECT_EQ(cfmt("%-*.*s|", 5, 2, "abc"), "ab   |");
  EXPECT_EQ(cfmt("%*.*f|", 8, 3, 3.14159), "   3.142|");
}

TEST(FormatC, FlagsLettersAndLengths) {
  struct Case {
    std::string got;
    const char* want;
  };
  for (const Case& c : std::vector<Case>{
           {cfmt("%05d|%05d|%-05d|", 42, -42, 42), "00042|-0042|42   |"},
           {cfmt("%+d|% d|%+05d|%+d", 5, 5, 5, -5), "+5| 5|+0005|-5"},
           {cfmt("%x %X %#x %#06x %#x", 255, 255, 255, 255, 0), "ff FF 0xff 0x00ff 0"},
           {cfmt("%o %#o", 8, 8), "10 010"},
           {cfmt("%.3d|%05.3d|%.0d|", 7, 7, 0), "007|  007||"},
           {cfmt("%hd %hhu %hhd %hu", 70000, 300, 200, -1), "4464 44 -56 65535"},
           {cfmt("%lu %ld %lld %zu %jd %Lf", 7u, -8, 9, 10u, 11, 0.5), "7 -8 9 10 11 0.500000"},
           {cfmt("%c|%3c|%-3c|", 'A', 'x', 'y'), "A|  x|y  |"},
           {cfmt("100%% %i", 3), "100% 3"},
           {cfmt("%8.3f|%-10.2e|%G|%g", 3.14159, 1234.5, 1e-10, 0.0001),
            "   3.142|1.23e+03  |1E-10|0.0001"},
           {cfmt("%010.2f|%5.1f|%05f|%a", -1.5, HUGE_VAL, std::nan(""), 1.0),
            "-000001.50|  inf|  nan|0x1p+0"},
           {cfmt("%q%d|%n|%5k|%", 3), "%q3|%n|%5k|%"},  // unknown letters take nothing
       }) {
    EXPECT_EQ(c.got, c.want);
  }
}

// The padding, signs, prefixes and zero fill follow the C library for every
// combination of flags, width and precision on correctly typed arguments.
TEST(FormatC, AgreesWithTheCLibrary) {
  const char* flag_chars = "-+ #0";
  const char* widths[] = {"", "0", "1", "5", "12"};
  const char* precisions[] = {"", ".", ".0", ".2", ".7"};
  int compared = 0;
  for (int flags = 0; flags < 32; ++flags) {
    std::string fl;
    for (int b = 0; b < 5; ++b)
      if (flags & (1 << b)) fl += flag_chars[b];
    const bool alt = fl.find('#') != std::string::npos;
    const bool zero = fl.find('0') != std::string::npos;
    const bool sign = fl.find_first_of("+ ") != std::string::npos;
    for (const char* w : widths) {
      for (const char* p : precisions) {
        const std::string head = "[%" + fl + w + p;
        char ref[128];
        for (char letter : std::string("diuoxX")) {
          if (alt && std::strchr("diu", letter)) continue;  // undefined in C
          const std::string f = head + letter + "]";
          for (int v : {0, 1, -1, 42, -42, 255, INT32_MIN, INT32_MAX}) {
            if (std::strchr("di", letter))
              std::snprintf(ref, sizeof ref, f.c_str(), v);
            else
              std::snprintf(ref, sizeof ref, f.c_str(), static_cast<unsigned>(v));
            ASSERT_EQ(cfmt(f.c_str(), v), ref) << f << " " << v;
            ++compared;
          }
        }
        for (char letter : std::string("eEfFgGaA")) {
          const std::string f = head + letter + "]";
          for (double v : {0.0, -0.0, 1.5, -2.25, 1234.5678, 1e-7, 1e20, HUGE_VAL, -HUGE_VAL}) {
            std::snprintf(ref, sizeof ref, f.c_str(), v);
            ASSERT_EQ(cfmt(f.c_str(), v), ref) << f << " " << v;
            ++compared;
          }
        }
        if (alt || zero || sign) continue;  // undefined or meaningless for %s
        const std::string f = head + "s]";
        for (const char* v : {"", "ab", "abcdef"}) {
          std::snprintf(ref, sizeof ref, f.c_str(), v);
          ASSERT_EQ(cfmt(f.c_str(), v), ref) << f << " " << v;
          ++compared;
        }
      }
    }
  }
  EXPECT_GT(compared, 30000);
}

TEST(FormatC, ArgumentKindsMismatchesAndMissingArguments) {
  EXPECT_EQ(cfmt("%d|%x|%c", "abc", "de", "fg"), "abc|de|fg");
  EXPECT_EQ(cfmt("%d %d %c", 2.9, -2.9, 65.7), "2 -2 A");
  EXPECT_EQ(cfmt("%f|%.1f|%5.1e", 3, 7u, 'A'), "3.000000|7.0|6.5e+01");
  EXPECT_EQ(cfmt("%s %s %s %s %.1s", 42, -7, 'z', 0.5, 42), "42 -7 z 0.5 4");
  EXPECT_EQ(cfmt("%u %d", -1, 4294967295u), "4294967295 -1");
  EXPECT_EQ(cfmt("%d %x", int64_t(-5000000000), int64_t(-1)), "-5000000000 ffffffffffffffff");
  EXPECT_EQ(cfmt("%d", uint64_t(18446744073709551615u)), "18446744073709551615");
  const char* null_text = nullptr;
  EXPECT_EQ(cfmt("[%s][%5s]", null_text, std::string_view("abcdef").substr(1, 2)), "[][   bc]");
  EXPECT_EQ(cfmt("%5d|%-3s|%d", 1), "    1|   |");  // no argument left: empty, padded
  EXPECT_EQ(cfmt("%*d|"), "|");
  EXPECT_EQ(str_format_c_n(nullptr, 10, "%d", 1), nullptr);
}

TEST(FormatC, OutputBoundedByTheDestination) {
  EXPECT_EQ(cfmt_n(1, "abc"), "");
  EXPECT_EQ(cfmt_n(5, "%8d", 1), "    ");
  EXPECT_EQ(cfmt_n(6, "%-8s|", "ab"), "ab   ");
  EXPECT_EQ(cfmt_n(4, "%05d", -42), "-00");
  EXPECT_EQ(cfmt_n(4, "ab%d", 12345), "ab1");
  char guard[4] = {'#', '#', '#', '#'};
  str_format_c_n(guard, 0, "abc");
  EXPECT_EQ(guard[0], '#');
  EXPECT_EQ(str_format_c_string("%d-%s", 3, "x"), "3-x");
  EXPECT_EQ(str_format_c_string("%50000d", 1).size(), 31999u);
  // Huge widths and precisions cost no more than the output they fill.
  EXPECT_EQ(str_format_c_string("%*d", 2000000000, 1), std::string(31999, ' '));
  std::string f = str_format_c_string("%.100000000f", 1.0);
  EXPECT_EQ(f.size(), 31999u);
  EXPECT_EQ(f.substr(0, 6), "1.0000");
  EXPECT_EQ(str_format_c_string("%.100000000d", 5), std::string(31999, '0'));
}
