/*
 * Checks the small string helpers, the field reader, the number parsers and the window attribute
 * word. Some calls leave a second result beside their return value: str_next_field shortens the
 * line it reads and records the separator, and the parsers record a status read through the
 * num_parse calls. Such a status describes the latest parse, so its checks must come before the
 * next one.
 */
#include "libs/rtl/text.h"

#include <gtest/gtest.h>

#include <cstring>

#include "libs/rtl/num.h"

namespace {

TEST(StrConcat, JoinsIntoItsFirstArgumentAndRefusesOverflow) {
  char s[8] = "abc";
  EXPECT_EQ(str_concat(s, s, "de"), s);
  EXPECT_STREQ(s, "abcde");
  // Writing 'x' to the front first would destroy the 'a' that is still to be copied.
  EXPECT_EQ(str_concat(s, "x", s), s);  // b living in dst
  EXPECT_STREQ(s, "xabcde");
  EXPECT_EQ(str_concat(s, s, "yz"), nullptr);  // 8 characters do not fit 8 bytes
  EXPECT_STREQ(s, "xabcde");
}

TEST(StrSmall, EqFindAnyDeleteFront) {
  EXPECT_EQ(str_eq("ab", "ab"), 1);
  EXPECT_EQ(str_eq("ab", "aB"), 0);
  // The position is the first match in the text; the order of the separators does not count.
  EXPECT_EQ(str_find_any(",;", "ab;c,d"), 2);
  EXPECT_EQ(str_find_any(",;", "abc"), -1);
  EXPECT_EQ(str_find_any(",;", ""), -1);
  char s[16] = "abcdef";
  EXPECT_STREQ(str_delete_front(s, 2), "cdef");
  EXPECT_STREQ(str_delete_front(s, 0), "cdef");
  EXPECT_STREQ(str_delete_front(s, 4), "");
  char t[16] = "xy";
  // A count beyond the length empties the text instead of reading past its end.
  EXPECT_STREQ(str_delete_front(t, 9), "");
}

TEST(StrNextField, SequenceRemembersTheSeparator) {
  char line[32] = "  A , B  ";
  char field[16];
  EXPECT_EQ(str_next_field(field, line, ","), 0);
  EXPECT_STREQ(field, "A");
  EXPECT_STREQ(line, "B");
  EXPECT_EQ(str_field_sep(), ',');
  EXPECT_EQ(str_next_field(field, line, ","), 0);
  EXPECT_STREQ(field, "B");
  EXPECT_STREQ(line, "");
  EXPECT_EQ(str_field_sep(), 0);
  // -1 marks a used-up line; an empty field between separators returns 0, as the next test shows.
  EXPECT_EQ(str_next_field(field, line, ","), -1);
  EXPECT_STREQ(field, "");
}

TEST(StrNextField, EmptyFieldsAndSeveralSeparators) {
  char line[32] = ",x ;y";
  char field[16];
  EXPECT_EQ(str_next_field(field, line, ",;"), 0);
  EXPECT_STREQ(field, "");
  EXPECT_EQ(str_field_sep(), ',');
  EXPECT_EQ(str_next_field(field, line, ",;"), 0);
  EXPECT_STREQ(field, "x");
  EXPECT_EQ(str_field_sep(), ';');
  EXPECT_STREQ(line, "y");
}

TEST(StrNextField, AFieldTooLongForItsBufferIsReported) {
  char line[32] = "ABCDEFGH,I";
  char field[4];
  EXPECT_EQ(str_next_field(field, line, ","), -2);
  EXPECT_STREQ(field, "ABC");
  EXPECT_STREQ(line, "I");  // consumed all the same
}

TEST(StrToNumbers, IntAndHexRecordTheParseStatus) {
  EXPECT_EQ(str_to_int("  -42abc"), -42);
  // The sign is not counted as a digit, nor is the 0x prefix further down.
  EXPECT_EQ(num_parse_digits(), 2);
  EXPECT_FALSE(num_parse_whole());
  EXPECT_EQ(str_to_int("17  "), 17);
  EXPECT_TRUE(num_parse_whole());
  EXPECT_EQ(str_to_int("abc"), 0);
  EXPECT_TRUE(num_parse_failed());

  EXPECT_EQ(str_to_hex(" 0x1aF"), 0x1AFu);
  EXPECT_EQ(num_parse_digits(), 3);
  EXPECT_TRUE(num_parse_whole());
  EXPECT_EQ(str_to_hex("FF"), 255u);
  EXPECT_EQ(str_to_hex("0"), 0u);
  EXPECT_FALSE(num_parse_failed());
  EXPECT_EQ(str_to_hex("0xZ"), 0u);
  EXPECT_TRUE(num_parse_failed());
}

TEST(StrToNumbers, DoubleTable) {
  // An exponent without digits fails but keeps the value read so far. Overflow fails with 0.0,
  // while underflow gives 0.0 as a success.
  struct {
    const char* text;
    double value;
    bool failed;
    bool whole;
  } cases[] = {
      {"1.5", 1.5, false, true},   {" -2.25e2", -225.0, false, true},
      {"+.5", 0.5, false, true},   {"5.", 5.0, false, true},
      {"1e", 1.0, true, true},     {"1E+", 1.0, true, true},
      {".", 0.0, true, true},      {"abc", 0.0, true, false},
      {"2.5x", 2.5, false, false}, {"1.2.3", 1.2, false, false},
      {"1e999", 0.0, true, true},  {"1e-999", 0.0, false, true},
      {"0.1", 0.1, false, true},   {"123456.789", 123456.789, false, true},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(str_to_dbl(c.text), c.value) << c.text;
    EXPECT_EQ(num_parse_failed() != 0, c.failed) << c.text;
    // Whether the whole text was used is compared only for rows that parse.
    if (!c.failed) {
      EXPECT_EQ(num_parse_whole() != 0, c.whole) << c.text;
    }
  }
}

TEST(WinAttr, SetAndClearReturnTheOldWord) {
  EXPECT_EQ(win_attr_set(0x0F), 0);
  EXPECT_EQ(win_attr_clear(0x03), 0x0F);
  // Clearing 0x03 from 0x0F leaves 0x0C, which this call returns as the old word.
  EXPECT_EQ(win_attr_set(0), 0x0C);
  win_update("title");
}

}  // namespace
