/*
 * Pins down the contracts of the string, memory, path and text helpers by running literal inputs
 * through them and comparing the full result. Many helpers edit a buffer in place, and several
 * checks start from what the check before left there, so their order matters. Bytes past the
 * stated size are compared as well, since a string comparison stops at the terminator and would
 * miss an overrun. The table loops print or trace their input, because one loop body serves many
 * rows.
 */
#include "libs/rtl/str.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(StrCopy, BoundedAndAlwaysTerminated) {
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  // The size counts the terminator: 4 leaves room for three characters and the zero in buf[3].
  EXPECT_STREQ(str_copy(buf, "abcdef", 4), "abc");
  EXPECT_EQ(buf[4], 'x');  // nothing written past the size
  EXPECT_STREQ(str_copy(buf, "abcdef", 1), "");
  // The 'b' is left from the copy before; with size 1 only the terminator in buf[0] is written.
  EXPECT_EQ(buf[1], 'b');
  buf[0] = 'q';
  str_copy(buf, "abcdef", 0);  // size 0 writes nothing
  EXPECT_EQ(buf[0], 'q');
  EXPECT_STREQ(str_copy(buf, nullptr, 8), "");
  char arr[5];
  // Without a size argument the array's own 5 bytes are the limit: four characters and the
  // terminator.
  EXPECT_STREQ(str_copy(arr, "abcdefgh"), "abcd");
}

TEST(StrInsert, UnboundedAndBoundedForms) {
  char buf[16] = "bc";
  EXPECT_STREQ(str_insert_char(buf, 'a'), "abc");
  // No size is passed here, so the buffer itself must have room for the longer text.
  EXPECT_STREQ(str_prepend(buf, "xy"), "xyabc");
  EXPECT_STREQ(str_prepend(buf, ""), "xyabc");

  // Bounded: a full buffer drops its last character, never writes past size.
  char small[5] = "abcd";
  // "abcd" and its terminator fill all 5 bytes, so moving the text up by one costs the 'd'.
  EXPECT_STREQ(str_insert_char_n(small, sizeof small, 'z'), "zabc");
  char b2[8] = "abc";
  EXPECT_STREQ(str_insert_char_n(b2, sizeof b2, 'z'), "zabc");

  struct Case {
    const char* s;
    size_t size;
    const char* t;
    const char* want;
  };
  // The size limits prefix and old text together: size 5 keeps "xyab" and loses the 'c', while
  // with size 4 the prefix "wxyz" is itself cut to "wxy" and nothing of "abc" remains. Size 1
  // leaves room for the terminator alone.
  for (const Case& c : std::vector<Case>{{"abc", 8, "xy", "xyabc"},
                                         {"abc", 5, "xy", "xyab"},
                                         {"abc", 4, "wxyz", "wxy"},
                                         {"abc", 4, "", "abc"},
                                         {"abc", 1, "q", ""}}) {
    char b[16];
    std::memset(b, '#', sizeof b);
    std::strcpy(b, c.s);
    char before[16];
    // Taken after the strcpy, so the snapshot includes the part of the old text that lies beyond a
    // small size. For size 1 the bytes 'b', 'c' and the zero must survive.
    std::memcpy(before, b, sizeof b);
    str_prepend_n(b, c.size, c.t);
    EXPECT_STREQ(b, c.want) << c.s << " + " << c.t << " in " << c.size;
    EXPECT_EQ(std::memcmp(b + c.size, before + c.size, sizeof b - c.size), 0)
        << "wrote past the size";
  }
}

TEST(StrFill, WritesNothingBelowOne) {
  char buf[8] = "keep";
  EXPECT_STREQ(str_fill(buf, 0, '*'), "keep");
  EXPECT_STREQ(str_fill(buf, -3, '*'), "keep");
  // The fill also ends the text: the terminator lands on the 'p' of "keep".
  EXPECT_STREQ(str_fill(buf, 3, '*'), "***");
}

TEST(StrCase, AsciiOnly) {
  // '{' directly follows 'z' in ASCII, so it catches a letter range that reaches one too far. The
  // digit must pass through both directions unchanged.
  char buf[] = "ab\xe9z{Q1";
  str_upper(buf);
  EXPECT_STREQ(buf, "AB\xe9Z{Q1");  // the Latin-1 e-acute is left alone
  str_lower(buf);
  EXPECT_STREQ(buf, "ab\xe9z{q1");
}

TEST(StrTrimAndJustify, Table) {
  char buf[32];
  std::strcpy(buf, "  \tx ");
  EXPECT_STREQ(str_trim(buf), "x");
  std::strcpy(buf, "\t a b \t");
  EXPECT_STREQ(str_trim(buf), "a b");
  std::strcpy(buf, " \t ");
  EXPECT_STREQ(str_trim(buf), "");
  std::strcpy(buf, " a \t");
  // Only the right end is trimmed; the leading blank stays.
  EXPECT_STREQ(str_trim_right(buf), " a");
  EXPECT_STREQ(str_skip_blanks(" \t y"), "y");

  std::strcpy(buf, "abc");
  EXPECT_STREQ(str_pad_right(buf, 5), "abc  ");
  std::strcpy(buf, "abcdef");
  // A text already wider than the field is left whole here, whereas str_right_justify below cuts
  // it to its first 3 characters.
  EXPECT_STREQ(str_pad_right(buf, 3), "abcdef");

  std::strcpy(buf, "abc");
  EXPECT_STREQ(str_right_justify(buf, 5), "  abc");
  std::strcpy(buf, "abcdef");
  EXPECT_STREQ(str_right_justify(buf, 3), "abc");

  struct Case {
    const char* s;
    int width, mode;
    const char* want;
  };
  // Mode 0 pads on the right, 1 on the left and 2 on both sides, with the odd fill character going
  // right: width 5 leaves 3 for "ab", 1 before and 2 after. Another mode, such as 7, adds no
  // padding, and a text wider than the field is not cut.
  for (const Case& c : std::vector<Case>{{"ab", 5, 2, "*ab**"},
                                         {"ab", 6, 2, "**ab**"},
                                         {"ab", 5, 0, "ab***"},
                                         {"ab", 5, 1, "***ab"},
                                         {"ab", 5, 7, "ab"},
                                         {"abcdef", 3, 0, "abcdef"}}) {
    std::strcpy(buf, c.s);
    EXPECT_STREQ(str_justify(buf, c.width, c.mode, '*'), c.want) << c.s << " mode " << c.mode;
  }
}

TEST(StrIndex, FindsFirstOrLength) {
  EXPECT_EQ(str_index('c', "abc"), 2);
  EXPECT_EQ(str_index('z', "abc"), -1);
  EXPECT_EQ(str_index('b', "abcb"), 1);
  // Searching for the zero byte finds the terminator, so the answer is the length and not -1.
  EXPECT_EQ(str_index(0, "abc"), 3);
}

TEST(MemMove, OverlapAndSizesAbove16Bits) {
  char buf[] = "abcdefgh";
  // The destination overlaps the source from above. A plain forward copy would overwrite the 'c'
  // at index 2 before reading it and give "abababah". The next move overlaps the other way round,
  // so both directions are covered.
  mem_move(buf + 2, buf, 5);
  EXPECT_STREQ(buf, "ababcdeh");
  mem_move(buf, buf + 3, 4);
  EXPECT_STREQ(buf, "bcdecdeh");

  // Sizes above 65535 are moved and filled in full.
  const size_t n = 70000;
  // A count cut to 16 bits would be 70000 - 65536 = 4464 and leave the last bytes zero. The 16
  // spare bytes show a write past the end.
  std::vector<unsigned char> a(n + 16, 0), b(n + 16, 0);
  mem_fill(a.data(), 0x5A, n);
  EXPECT_EQ(a[n - 1], 0x5A);
  EXPECT_EQ(a[n], 0);
  mem_fill(a.data(), 0x1A5, 1);  // the byte is taken modulo 256
  EXPECT_EQ(a[0], 0xA5);
  mem_move(b.data(), a.data(), n);
  EXPECT_EQ(b[n - 1], 0x5A);
  EXPECT_EQ(b[n], 0);
}

TEST(PathJoinDir, ResolvesDotsByComponent) {
  struct Case {
    const char* dir;
    const char* rel;
    const char* want;
  };
  // A ".." removes the component before it. When none is left, a rooted path drops the extra ".."
  // while a relative one keeps it: "a" with "../.." gives "..". A leading separator in rel does
  // not restart at the root, doubled separators collapse, and a trailing one in rel is kept.
  for (const Case& c : std::vector<Case>{
           // Both separators are read; the result is written with '/'.
           {"C:\\A\\B", "..", "C:/A"},
           {"C:\\A\\B", ".\\C", "C:/A/B/C"},
           {"C:\\A\\", "\\C", "C:/A/C"},
           {"C:\\A", "..\\..\\..", "C:"},  // never above the drive
           {"\\lib\\parts", "x\\", "/lib/parts/x/"},
           {"lib\\parts", "..\\x", "lib/x"},
           {"", "C", "C"},  // an empty directory never becomes the root
           {"", ".\\C", "C"},
           {"/home/a", "../b", "/home/b"},
           {"/home/a", "../../../b", "/b"},
           {"/home/a", "./.config/x.d", "/home/a/.config/x.d"},  // dotted names survive
           {"/home/a", "b\\c/", "/home/a/b/c/"},
           {"/", "x", "/x"},
           {"a", "../..", ".."},
           {"/home//a/", "b", "/home/a/b"},
       }) {
    EXPECT_EQ(path_join_dir(c.dir, c.rel), c.want) << c.dir << " + " << c.rel;
  }
}

TEST(PathJoinDir, BufferFormRefusesWhatDoesNotFit) {
  char buf[8];
  char* end = path_join_dir(buf, "/ab", "cd");
  ASSERT_NE(end, nullptr);
  EXPECT_STREQ(buf, "/ab/cd");
  // The returned pointer stands on the terminator, so a caller can append there.
  EXPECT_EQ(end, buf + 6);
  EXPECT_EQ(path_join_dir(buf, "/abc", "defg"), nullptr);  // needs 10 bytes
  // A refused join empties the buffer, so the earlier "/ab/cd" cannot be taken for the result.
  EXPECT_STREQ(buf, "");
}

// Command texts are split into words as a POSIX shell splits them, with no
// expansion; what a shell would refuse is refused whole.
TEST(StrSplitWords, AsAShellSplitsWithoutExpanding) {
  using words = std::vector<std::string>;
  struct row {
    const char* text;
    bool ok;
    words want;
  };
  // Inside double quotes a backslash is dropped before a quote, a backslash or a dollar sign but
  // kept before 'x'; inside single quotes it is an ordinary character. Empty quotes still make a
  // word. A backslash before a newline joins the two lines, while a bare newline separates words.
  const row rows[] = {
      {"", true, {}},
      {"  \t ", true, {}},
      {"ed", true, {"ed"}},
      {"  myview  --readonly\t-x ", true, {"myview", "--readonly", "-x"}},
      {"'/opt/my editor/ed' -c", true, {"/opt/my editor/ed", "-c"}},
      {"\"/opt/my editor/ed\" \"set ro\"", true, {"/opt/my editor/ed", "set ro"}},
      {"a\\ b c", true, {"a b", "c"}},
      {"ab'cd ef'gh", true, {"abcd efgh"}},
      {"'' \"\" x", true, {"", "", "x"}},
      {"\"a\\\"b\\\\c\\$d\\xe\"", true, {"a\"b\\c$d\\xe"}},
      {"'a\\b'", true, {"a\\b"}},
      {"$HOME `id` $(id) *.txt ~", true, {"$HOME", "`id`", "$(id)", "*.txt", "~"}},
      {"one\\\ntwo", true, {"onetwo"}},
      {"a\nb", true, {"a", "b"}},
      {"\xFFvi\xE4", true, {"\xFFvi\xE4"}},
      {"'unclosed", false, {}},
      {"\"unclosed", false, {}},
      {"ends\\", false, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    // Starting with a stale word proves that the call replaces the list, also on failure, where no
    // partial words may remain.
    words got = {"left over"};
    EXPECT_EQ(str_split_words(r.text, &got), r.ok);
    EXPECT_EQ(got, r.want);
  }
}

// Texts for people outside the program leave as UTF-8: Latin-1 bytes become
// their two-byte forms, ASCII stays; the check refuses what is no UTF-8.
TEST(Utf8, FromLatin1AndTheCheck) {
  // The literal is split because 'F' is a hex digit and would otherwise be read as part of the
  // \xB5 escape.
  EXPECT_EQ(str_latin1_to_utf8("100\xB5"
                               "F"),
            "100\xC2\xB5"
            "F");
  // The top two bits go into the first byte and the low six into the second: 0xFF gives 0xC0 + 3
  // and 0x80 + 0x3F, that is C3 BF.
  EXPECT_EQ(str_latin1_to_utf8("\xFF\xE9 ok"), "\xC3\xBF\xC3\xA9 ok");
  EXPECT_EQ(str_latin1_to_utf8(""), "");
  EXPECT_TRUE(str_utf8_valid(str_latin1_to_utf8(std::string("\x80\x81\xB5\xFF", 4))));
  struct utf8_case {
    const char* text;
    bool valid;
  };
  // The overlong rows spell '/' (0x2F) in two and three bytes instead of one, and F4 90 80 80
  // would be 0x110000, one past the last code point.
  for (const utf8_case& c : {
           utf8_case{"plain", true},
           {"/home/j\xC3\xBCrgen/\xE2\x82\xAC.ddf", true},
           {"\xF0\x9F\x98\x80", true},
           {"100\xB5"
            "F",
            false},          // a Latin-1 byte
           {"\xC3", false},  // cut short
           {"\xE2\x82", false},
           {"\xC0\xAF", false},          // overlong
           {"\xE0\x80\xAF", false},      // overlong
           {"\xED\xA0\x80", false},      // a surrogate
           {"\xF4\x90\x80\x80", false},  // above U+10FFFF
           {"\x80", false},              // a continuation byte alone
       })
    EXPECT_EQ(str_utf8_valid(c.text), c.valid) << c.text;
}

// A quoted text shows its invisible bytes as escapes and is cut to its
// excerpt (never inside an escape); printable ASCII and Latin-1 letters
// (0xFF included) stay.
TEST(StrPrintable, EscapesInvisibleBytesAndCuts) {
  struct row {
    std::string text;
    size_t max;
    const char* want;
  };
  // The limit counts output characters without the closing dots. With 7, "\x7f" takes four and
  // "ELF" three; the next escape would not fit and is left out whole. A text of exactly the limit
  // gets no dots. Backslashes are not doubled, so an escape and the same characters typed out look
  // alike.
  const row rows[] = {
      {"N1", std::string::npos, "N1"},
      {"N\x01"
       "1",
       std::string::npos, "N\\x011"},
      {"N\x7f"
       "1",
       std::string::npos, "N\\x7f1"},
      {std::string("A\0B", 3), std::string::npos, "A\\x00B"},
      {"\t\r\n\x1a", std::string::npos, "\\x09\\x0d\\x0a\\x1a"},
      {"\x80\x9f\xa0\xb5\xff", std::string::npos, "\\x80\\x9f\xa0\xb5\xff"},
      {"back\\slash", std::string::npos, "back\\slash"},
      {"\x7f"
       "ELF\x02",
       7, "\\x7fELF..."},
      {"\x7f"
       "ELF\x02",
       6, "\\x7fEL..."},
      {"\x01\x02", 7, "\\x01..."},
      {"ABCDEF", 6, "ABCDEF"},
      {"ABCDEFG", 6, "ABCDEF..."},
      {"", 0, ""},
  };
  for (const row& r : rows) EXPECT_EQ(str_printable(r.text, r.max), r.want) << r.want;
}
