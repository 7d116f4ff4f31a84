/*
 * Checks how scan_field splits a file into typed fields, by its result code and by the value left
 * in the destination. Table rows go through a helper that writes the content to a temporary file,
 * opens a scanner and reads a fixed number of fields, in text and in binary mode. A second test
 * guards the bounds of a text destination. The last one reads random content twice, with
 * scan_quick_tokens on and off, and demands identical traces; that switch is global, so it has to
 * be turned on again afterwards.
 */
#include "engine/files/field.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "libs/pelib/scan.h"
#include "support/temp_dir.h"

namespace {

// One stored value of any field type, shown as text for comparison.
struct Slot {
  // All members share the same bytes, so one address serves as the destination for every type;
  // show() must then read the member that fits the type. A text read may use a max of at most 64
  // here.
  union {
    int32_t i32;
    uint32_t u32;
    int16_t i16;
    float f;
    char text[64];
  };
  // The fill makes an untouched destination recognisable: a 32-bit integer that was not stored
  // shows as 1515870810 (0x5A5A5A5A) instead of a plausible 0.
  Slot() { std::memset(text, 0x5A, sizeof text); }
  std::string show(int type) const {
    switch (type) {
      case 1:
      case 10:
        return std::to_string(u32);
      case 3:
        // The fill holds no NUL, so the length is bounded in case no terminator was stored.
        return std::string(text, strnlen(text, sizeof text));
      case 11:
        return std::to_string(f);
      case 12:
        // Read as signed 16 bits: 65535 is stored as 0xFFFF and shows as -1, and -32769 keeps
        // 0x7FFF and shows as 32767.
        return std::to_string(i16);
      default:
        return std::to_string(i32);
    }
  }
};

struct Read {
  // As the table expects it: 0 for a stored field, -1 when no further field is found, -2 for a
  // refused one.
  int result;
  std::string value;  // "" when nothing is compared
};

// Reads fields of one type from a file, one after the other.
std::vector<Read> fields_of(const std::string& content, const char* delims, int type, int max,
                            int count, int binary = 0) {
  zt::TempDir dir;
  std::string path = dir.write("f.txt", content);
  scan_rec* s = scan_open_mode(path.c_str(), binary);
  EXPECT_NE(s, nullptr);
  std::vector<Read> out;
  for (int i = 0; i < count && s; ++i) {
    // A new slot per field, so a value left by the previous read cannot pass for this one.
    Slot slot;
    int r = scan_field(s, &slot, delims, type, max);
    // A refused field still shows its slot, because a number may be stored before the refusal:
    // "12A," gives -2 with 12.
    out.push_back({r, r == -1 ? "" : slot.show(type)});
  }
  scan_close(s);
  return out;
}

bool operator==(const Read& a, const Read& b) { return a.result == b.result && a.value == b.value; }
// GoogleTest finds this overload by argument lookup and prints both sides of a failed comparison
// with it.
void PrintTo(const Read& r, std::ostream* os) {
  *os << "{" << r.result << ", \"" << r.value << "\"}";
}

struct Case {
  const char* what;
  std::string content;
  const char* delims;
  int type;
  // Matters for the text rows (type 3), where it counts the terminator: 21 keeps 20 letters, A to
  // T. The other rows pass 0.
  int max;
  // Its length is also the number of reads, so the end of the file is only checked where a row
  // finishes with a -1 entry.
  std::vector<Read> want;
};

TEST(ScanField, Table) {
  const std::vector<Case> cases = {
      {"empty field between two delimiters is skipped",
       "12,,34,",
       ",",
       0,
       0,
       {{0, "12"}, {0, "34"}, {-1, ""}}},
      {"hex with 0x", " 0x1F 7f\n", " \n", 10, 0, {{0, "31"}, {0, "127"}}},
      {"a number followed by letters is stored, then refused", "12A,", ",", 0, 0, {{-2, "12"}}},
      {"text cut to max - 1",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ\n",
       "\n",
       3,
       21,
       {{0, "ABCDEFGHIJKLMNOPQRST"}}},
      {"text keeps inner blanks", "  two words ;", ";", 3, 64, {{0, "two words"}}},
      {"a field ended by a foreign delimiter at the end of the file", "12;", ",", 0, 0, {{-1, ""}}},
      {"a delimiter of another set inside the field", "12;5\n", ",\n", 0, 0, {{-2, "12"}}},
      {"CR accepted for LF", "17\r", " \n", 0, 0, {{0, "17"}}},
      {"LF accepted for CR", "17\n", "\r", 0, 0, {{0, "17"}}},
      {"CRLF lines", "1 2\r\n3\r\n", " \n", 0, 0, {{0, "1"}, {0, "2"}, {0, "3"}, {-1, ""}}},
      {"the last field of a file without a final line end",
       "1 2\n3",
       " \n",
       0,
       0,
       {{0, "1"}, {0, "2"}, {0, "3"}, {-1, ""}}},
      {"type 12 keeps the low 16 bits",
       "-32769 32767 -32768 65535\n",
       " \n",
       12,
       0,
       {{0, "32767"}, {0, "32767"}, {0, "-32768"}, {0, "-1"}}},
      {"signed types", "-5 +6 2147483647\n", " \n", 5, 0, {{0, "-5"}, {0, "6"}, {0, "2147483647"}}},
      {"type 2", "-7 8\n", " \n", 2, 0, {{0, "-7"}, {0, "8"}}},
      {"unsigned", "4294967295 -1\n", " \n", 1, 0, {{0, "4294967295"}, {-2, ""}}},
      {"float",
       "1.5 -0.25 2e3\n",
       " \n",
       11,
       0,
       {{0, "1.500000"}, {0, "-0.250000"}, {0, "2000.000000"}}},
      {"float with a bare exponent letter", "1e\n", " \n", 11, 0, {{-2, ""}}},
      // A value beyond the float range is refused and leaves 0, never an
      // infinity; one that rounds to the largest float is kept.
      {"floats outside the float range",
       "1e39 -1e39 3.4028236e38 3.4028235e38 -3.4028235e38 1e-50\n",
       " \n",
       11,
       0,
       {{-2, "0.000000"},
        {-2, "0.000000"},
        {-2, "0.000000"},
        {0, "340282346638528859811704183484516925440.000000"},
        {0, "-340282346638528859811704183484516925440.000000"},
        {0, "0.000000"}}},
      {"a sign without digits", "-,", ",", 0, 0, {{-2, ""}}},
      {"not a number", "abc,", ",", 0, 0, {{-2, ""}}},
      {"blanks and tabs around a number", " \t 42 \t,", ",", 0, 0, {{0, "42"}}},
      {"a type outside the table", "12,", ",", 4, 0, {{-2, ""}}},
      {"type 13", "12,", ",", 13, 0, {{-2, ""}}},
      {"nothing but delimiters", ",,,", ",", 0, 0, {{-1, ""}}},
      {"empty file", "", " \n", 0, 0, {{-1, ""}}},
  };
  for (const Case& c : cases) {
    for (int binary : {0, 1}) {
      SCOPED_TRACE(std::string(c.what) + (binary ? " (binary)" : " (text)"));
      std::vector<Read> got =
          fields_of(c.content, c.delims, c.type, c.max, static_cast<int>(c.want.size()), binary);
      // Fewer results mean that the file did not open; stopping here keeps the loop below inside
      // both vectors.
      ASSERT_EQ(got.size(), c.want.size());
      for (size_t i = 0; i < got.size(); ++i) {
        // An empty expected value stands for "not compared", as for "abc,", where just the -2
        // counts.
        if (c.want[i].value.empty()) got[i].value.clear();  // only the result matters
        EXPECT_EQ(got[i], c.want[i]) << "field " << i;
      }
    }
  }
}

TEST(ScanField, TextNeverOverrunsItsDestination) {
  zt::TempDir dir;
  std::string path = dir.write("t.txt", std::string(400, 'w') + ",AB,");
  scan_rec* s = scan_open_text(path.c_str());
  ASSERT_NE(s, nullptr);
  char small[8];
  std::memset(small, 'z', sizeof small);
  // A max of 5 allows four letters and the terminator, bytes 0 to 4, so byte 5 must still hold its
  // 'z'.
  EXPECT_EQ(scan_field(s, small, ",", 3, 5), 0);
  EXPECT_STREQ(small, "wwww");
  EXPECT_EQ(small[5], 'z');
  // The overlong token was consumed to its delimiter.
  EXPECT_EQ(scan_field(s, small, ",", 3, 8), 0);
  EXPECT_STREQ(small, "AB");
  scan_close(s);
}

// Integer fields read straight from the scanner's buffer are those read
// token by token: seeded random files of numbers, signs, letters, blanks,
// separators, line ends and NUL bytes, read as signed, unsigned and the
// other integer types with changing delimiter sets, every result and value,
// the scanner's line and its last token compared.
TEST(ScanField, IntegersFromTheBufferAreThoseReadTokenByToken) {
  // Fixed seeds make each run produce the same files and calls, so a failing round can be
  // repeated.
  std::mt19937 rng(21);
  const char alphabet[] = "0123456789012345678999999999-+Ax  \t,,;;::\n\n";
  const char* delims[] = {" ", ":; \n", ",", " \n", ";", ",\r"};
  const int types[] = {0, 1, 5, 2, 12, 10};
  zt::TempDir dir;
  for (int round = 0; round < 30; ++round) {
    std::string content;
    const int length = std::uniform_int_distribution<int>(0, 2500)(rng);
    for (int i = 0; i < length; ++i) {
      const int pick = std::uniform_int_distribution<int>(0, 299)(rng);
      // One pick in 300 gives a NUL byte; the modulus leaves out the literal's own terminator.
      // Characters listed several times are drawn more often.
      content += pick == 0 ? '\0' : alphabet[pick % (sizeof alphabet - 1)];
    }
    const std::string path = dir.write("r.txt", content);
    std::vector<std::string> got[2];
    for (int quick : {1, 0}) {
      scan_quick_tokens = quick != 0;
      // Seeded by the round, not by the pass, so both passes ask for the same sequence of types
      // and delimiter sets.
      std::mt19937 calls(static_cast<unsigned>(round));
      scan_rec* s = scan_open_mode(path.c_str(), round % 2);
      ASSERT_NE(s, nullptr);
      for (int n = 0; n < 3000; ++n) {
        // One number selects both: k = 20 gives types[2], which is 5, and delims[3], which is "
        // \n".
        const int k = std::uniform_int_distribution<int>(0, 35)(calls);
        const int type = types[k % 6];
        Slot slot;
        const int r = scan_field(s, &slot, delims[k / 6], type, 0);
        // The slot is recorded for refused fields too, so the passes must also agree on what a
        // refusal leaves in the destination.
        got[quick].push_back(std::to_string(r) + " " + (r == -1 ? "" : slot.show(type)) + " " +
                             std::to_string(s->line) + " " + s->last_token);
        if (r == -1) break;
      }
      scan_close(s);
    }
    // Restored before the comparison, since a failing ASSERT_EQ returns at once and would leave
    // the switch off for later tests.
    scan_quick_tokens = true;
    ASSERT_EQ(got[1], got[0]) << "round " << round;
  }
}

}  // namespace
