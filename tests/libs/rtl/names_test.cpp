#include "libs/rtl/names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/rtl/str.h"

namespace {

struct split_case {
  const char* name;
  const char* first;
  const char* second;
  const char* text;    // after name_parts_order
  const char* number;  // after name_parts_order
};

// The reading of name_split: examples plus cases that exercise the padding.
const split_case k_split[] = {
    {"U12", "U", "12   ", "U", "12   "},
    {"12AB", "12", "AB", "AB", "12"},
    {"ABC", "", "ABC", "ABC", ""},
    {"U12A", "U", "12A  ", "U", "12A  "},
    {"R1/2", "R", "1/2 ", "R", "1/2 "},
    {"123", "", "123  ", "", "123  "},
    // The main part is padded to its end index - 1, the whole to its end + 2.
    {"AB1", "AB", "1    ", "AB", "1    "},
    {"AB1/2", "AB", "1 /2 ", "AB", "1 /2 "},
    {"R10A", "R", "10A  ", "R", "10A  "},
    {"1A", "1", "A", "A", "1"},  // the digit is the leading number
    {"A1B", "A", "1B  ", "A", "1B  "},
    {"ABC12", "ABC", "12     ", "ABC", "12     "},
    {"ABC2A", "ABC", "2  A  ", "ABC", "2  A  "},
    {"U12  ", "U", "12   ", "U", "12   "},  // trimmed at its end first
    {"", "", "", "", ""},
    {"AB/2", "AB/", "2     ", "AB/", "2     "},  // a '/' before the number is text
};

TEST(NameSplit, Table) {
  for (const split_case& c : k_split) {
    char first[32], second[32];
    ASSERT_EQ(name_split(c.name, first, second), 0) << c.name;
    EXPECT_STREQ(first, c.first) << c.name;
    EXPECT_STREQ(second, c.second) << c.name;
    const char* text = nullptr;
    const char* number = nullptr;
    name_parts_order(first, second, &text, &number);
    EXPECT_STREQ(text, c.text) << c.name;
    EXPECT_STREQ(number, c.number) << c.name;
  }
}

TEST(NameSplit, RefusesWhatDoesNotFit) {
  char first[4], second[4];
  EXPECT_EQ(name_split("U12", first, second, sizeof first), -1);  // "12   " needs 6
  EXPECT_STREQ(first, "");
  EXPECT_STREQ(second, "");
  char f2[8], s2[8];
  EXPECT_EQ(name_split("U12", f2, s2), 0);
}

// The component list orders names by their parts: the number part
// right-justified to 20 characters, joined in the order of the name, compared
// as bytes. These are the orders it must give.
std::string sort_key(const char* name) {
  char first[40], second[40];
  name_split(name, first, second);
  const char* text;
  const char* number;
  name_parts_order(first, second, &text, &number);
  char num[40];
  str_copy(num, number);
  str_right_justify(num, 20);
  return number == second ? std::string(text) + num : std::string(num) + text;
}

TEST(NameSplit, GivesTheComponentListOrder) {
  const std::vector<std::vector<const char*>> ascending = {
      {"U1", "U2", "U10"},        {"C5", "R1"},         {"R1", "R1/2", "R10"},
      {"AB1", "AB1/2", "AB10"},   {"U2", "U2A", "U10"}, {"U12", "U12A", "U13"},
      {"ABC2", "ABC2A", "ABC12"},
  };
  for (const auto& names : ascending) {
    for (size_t i = 0; i + 1 < names.size(); ++i) {
      EXPECT_LT(sort_key(names[i]), sort_key(names[i + 1])) << names[i] << " < " << names[i + 1];
    }
  }
  // U1 and U01 are different names.
  EXPECT_NE(sort_key("U1"), sort_key("U01"));
}

TEST(NameIncrement, Table) {
  struct {
    const char* before;
    int n;
    const char* after;
  } cases[] = {
      {"U12", 1, "U13"},   {"12AB", 1, "13AB"}, {"ABC", 1, "ABC1"},    {"U12A", 1, "U13A"},
      {"R1/2", 1, "R2/2"}, {"U99", 1, "U100"},  {"R7", 5, "R12"},      {"P3", -5, "P-2"},
      {"123", 1, "124"},   {"", 1, "1"},        {"R007", 1, "R8"},     {"NAME!0", 1, "NAME!1"},
      {"1A", 1, "2A"},     {"A1B", 2, "A3B"},   {"AB1/2", 1, "AB2/2"},
  };
  for (const auto& c : cases) {
    char s[32];
    str_copy(s, c.before);
    ASSERT_EQ(name_increment(s, c.n), 0) << c.before;
    EXPECT_STREQ(s, c.after) << c.before;
  }
}

TEST(NameIncrement, RefusesAGrowthThatDoesNotFit) {
  char s[4] = "U99";
  EXPECT_EQ(name_next(s), -1);
  EXPECT_STREQ(s, "U99");
  char t[5] = "U99";
  EXPECT_EQ(name_next(t), 0);
  EXPECT_STREQ(t, "U100");
}

TEST(NameSplitDigits, PrefixAndTrailingDigits) {
  char prefix[16], suffix[16];
  EXPECT_EQ(name_split_digits(prefix, suffix, "R007"), 4);
  EXPECT_STREQ(prefix, "R");
  EXPECT_STREQ(suffix, "007");
  EXPECT_EQ(name_split_digits(prefix, suffix, "JUMPER"), 1);
  EXPECT_STREQ(prefix, "JUMPER");
  EXPECT_STREQ(suffix, "");
  EXPECT_EQ(name_split_digits(prefix, suffix, "12 3"), 5);  // digits and blanks only
  EXPECT_STREQ(prefix, "");
  EXPECT_STREQ(suffix, "12 3");
  EXPECT_EQ(name_split_digits(prefix, suffix, "U1A22"), 3);
  EXPECT_STREQ(prefix, "U1A");
  EXPECT_STREQ(suffix, "22");
}

TEST(NameNormalize, TrimsMapsAndUpperCases) {
  char s[32] = "  ab c,d\tx  ";
  EXPECT_STREQ(name_normalize(s), "AB_C.D_X");
}

TEST(WildCompare, Table) {
  struct {
    const char* text;
    const char* pattern;
    bool match;
  } cases[] = {
      {"R12", "R*", true},      {"R12", "R?2", true},    {"R12", "R?", false},
      {"R", "R*", true},        {"", "*", true},         {"", "", true},
      {"a", "", false},         {"", "?", false},        {"abc", "a*b*c", true},
      {"abbc", "a*b*c", true},  {"acb", "a*b*c", false}, {"r12", "R*", false},
      {"U12", "*2", true},      {"U12", "*1", false},    {"ab", "ab*b", false},
      {"abcbd", "*b?d", false}, {"abcbd", "*c?d", true}, {"XY", "**", true},
      {"X", "?*?", false},      {"XY", "?*?", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(str_wildcmp(c.text, c.pattern) == 0, c.match) << c.text << " ~ " << c.pattern;
  }
  EXPECT_NE(str_wildcmp("R12", "R?"), 0);
  EXPECT_GT(str_wildcmp("R13", "R12"), 0);  // the difference of '3' and '2'
  EXPECT_LT(str_wildcmp("R11", "R12"), 0);
}

TEST(WildCompare, PathologicalPatternStaysLinear) {
  // A backtracking matcher needs about n^k steps here and would not finish;
  // the piece search passes over the text once.
  const std::string text(200000, 'a');
  std::string pattern;
  for (int i = 0; i < 30; ++i) pattern += "*a";
  pattern += "*b";
  EXPECT_NE(str_wildcmp(text.c_str(), pattern.c_str()), 0);
  std::string pattern2;
  for (int i = 0; i < 30; ++i) pattern2 += "a*";
  pattern2 += "?";
  EXPECT_EQ(str_wildcmp(text.c_str(), pattern2.c_str()), 0);
  // A long piece with '?' (several 64-bit words) found at the very end.
  const std::string piece = std::string(100, 'a') + std::string(50, '?') + "b";
  const std::string text2 = std::string(5000, 'a') + "b";
  EXPECT_EQ(str_wildcmp(text2.c_str(), ("*" + piece).c_str()), 0);
  EXPECT_NE(str_wildcmp(text2.c_str(), ("*" + piece + "*c").c_str()), 0);
}

}  // namespace
