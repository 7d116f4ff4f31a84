/*
 * Checks the scanner that splits files into tokens and characters, in text and binary mode. Most
 * token cases go through tokens_of, which writes the content to a temporary file, opens it and
 * hands the scanner to read_all; the resulting Tok lists are compared with the expected ones. The
 * getc and seek tests drive one open scanner step by step, so an expectation there depends on the
 * calls before it. One test flips the global scan_quick_tokens to compare two ways of reading, and
 * sets it back afterwards.
 */
#include "libs/pelib/scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "libs/rtl/mem.h"
#include "support/temp_dir.h"

namespace {

struct Tok {
  std::string text;
  int terminator;
  int line;  // line number after the token
  bool operator==(const Tok&) const = default;
};

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in the same
// namespace as Tok.
void PrintTo(const Tok& t, std::ostream* os) {
  *os << "{\"" << t.text << "\", " << t.terminator << ", line " << t.line << "}";
}

// Every token of a file until scan_token reports the end, then one more call
// to show the end stays the end.
std::vector<Tok> read_all(scan_rec* s, const char* seps, int size = 255) {
  std::vector<Tok> out;
  // At least one byte, because data() of an empty vector may be null.
  std::vector<char> buf(size > 0 ? size : 1);
  while (scan_token(s, buf.data(), seps, size) == 0) {
    // The terminator and line belong to the latest scan_token call, so they are taken before the
    // next one. A last token cut off by the end of the file still returns 0 here, with terminator
    // -1.
    out.push_back({buf.data(), scan_terminator(s), s->line});
    // Keeps a scanner that never reports its end from looping forever; the checks after the loop
    // then fail.
    if (out.size() > 10000) break;
  }
  EXPECT_EQ(scan_token(s, buf.data(), seps, size), -1);
  EXPECT_EQ(scan_terminator(s), -1);
  return out;
}

std::vector<Tok> tokens_of(const std::string& content, const char* seps, int binary,
                           int size = 255) {
  zt::TempDir dir;
  std::string path = dir.write("f.txt", content);
  scan_rec* s = scan_open_mode(path.c_str(), binary);
  // EXPECT rather than ASSERT, since ASSERT returns without a value and this function returns a
  // vector. The early return below keeps a null scanner out of read_all.
  EXPECT_NE(s, nullptr);
  if (!s) return {};
  std::vector<Tok> out = read_all(s, seps, size);
  scan_close(s);
  return out;
}

const int TEXT = 0;
const int BIN = 1;

struct Case {
  const char* what;
  std::string content;
  const char* seps;
  std::vector<int> modes;
  std::vector<Tok> want;
};

TEST(ScanToken, SeparatorsByContentTable) {
  // The explicit length keeps the NUL; built from the literal alone the string would be empty.
  const std::string nul("\0", 1);
  // In the blank-semicolon case the blank ends "A", so the ';' right after it ends an empty token
  // of its own. The line ends and blanks before "C" are skipped without making tokens, yet still
  // raise the line to 3.
  const std::vector<Case> cases = {
      {"LF lines",
       "AB\nC D\n\nE\n",
       "\n",
       {TEXT, BIN},
       {{"AB", '\n', 2}, {"C D", '\n', 3}, {"", '\n', 4}, {"E", '\n', 5}}},
      {"CRLF lines read as LF lines",
       "AB\r\nC D\r\n\r\nE\r\n",
       "\n",
       {TEXT, BIN},
       {{"AB", '\n', 2}, {"C D", '\n', 3}, {"", '\n', 4}, {"E", '\n', 5}}},
      {"CR in the set adds LF",
       "AB\r\nCD\r\n",
       "\r",
       {TEXT, BIN},
       {{"AB", '\n', 2}, {"CD", '\n', 3}}},
      {"blank-semicolon skips line ends",
       "A ;B;\n\n  C;\r\nD  ;",
       " ;",
       {TEXT, BIN},
       {{"A", ' ', 1}, {"", ';', 1}, {"B", ';', 1}, {"C", ';', 3}, {"D", ' ', 4}, {"", ';', 4}}},
      {"line ends inside a token when the set has none", "A\nB;", ";", {BIN}, {{"A\nB", ';', 2}}},
      {"blanks and tabs trimmed around a token",
       " \tA B \t,C\n",
       ",\n",
       {TEXT, BIN},
       {{"A B", ',', 1}, {"C", '\n', 2}}},
      {"NUL is a line end",
       "AB" + nul + "CD\n",
       "\n",
       {TEXT, BIN},
       {{"AB", '\n', 2}, {"CD", '\n', 3}}},
      {"CR NUL ends one line in binary mode",
       "a\r" + nul + "b\n",
       "\n",
       {BIN},
       {{"a", '\n', 2}, {"b", '\n', 3}}},
      {"CR NUL in text mode is a lone CR, then a line end",
       "a\r" + nul + "b\n",
       "\n",
       {TEXT},
       {{"a", '\r', 1}, {"", '\n', 2}, {"b", '\n', 3}}},
      {"0xFF is a character like any other",
       "AB\nC\xFF"
       "D\n\xFF\n",
       "\n",
       {TEXT, BIN},
       {{"AB", '\n', 2},
        {"C\xFF"
         "D",
         '\n', 3},
        {"\xFF", '\n', 4}}},
      {"a file ending in 0xFF keeps it", "A\xFF", "\n", {TEXT, BIN}, {{"A\xFF", -1, 1}}},
      {"Ctrl-Z ends a text file",
       "AB\nCD\x1A"
       "EF\n",
       "\n",
       {TEXT},
       {{"AB", '\n', 2}, {"CD", -1, 2}}},
      {"Ctrl-Z is data in binary mode",
       "AB\nCD\x1A"
       "EF\n",
       "\n",
       {BIN},
       {{"AB", '\n', 2},
        {"CD\x1A"
         "EF",
         '\n', 3}}},
      {"a lone CR ends a token and keeps what follows",
       "A\rB\n",
       "\n",
       {TEXT, BIN},
       {{"A", '\r', 1}, {"B", '\n', 2}}},
      {"CR before Ctrl-Z", "A\r\x1A", "\n", {TEXT}, {{"A", '\r', 1}}},
      {"last token without a final separator",
       "AB,CD",
       ",",
       {TEXT, BIN},
       {{"AB", ',', 1}, {"CD", -1, 1}}},
      {"last line without a line end",
       "AB\r\nCD",
       "\n",
       {TEXT, BIN},
       {{"AB", '\n', 2}, {"CD", -1, 2}}},
      {"only blanks before the end", "AB;  \t", ";", {TEXT, BIN}, {{"AB", ';', 1}}},
      {"empty file", "", "\n", {TEXT, BIN}, {}},
  };
  for (const Case& c : cases) {
    for (int mode : c.modes) {
      SCOPED_TRACE(std::string(c.what) + (mode == BIN ? " (binary)" : " (text)"));
      EXPECT_EQ(tokens_of(c.content, c.seps, mode), c.want);
    }
  }
}

TEST(ScanToken, OverlongTokenIsCutAndTheRestConsumed) {
  // Size 5 leaves room for four characters and the NUL: "ABCD" is kept, "EFGH" is dropped, and the
  // next call starts at "XY".
  EXPECT_EQ(tokens_of("ABCDEFGH;XY;", ";", TEXT, 5),
            (std::vector<Tok>{{"ABCD", ';', 1}, {"XY", ';', 1}}));
  // Size 1 holds only the terminator; the token is still consumed.
  EXPECT_EQ(tokens_of("AB;C;", ";", TEXT, 1), (std::vector<Tok>{{"", ';', 1}, {"", ';', 1}}));

  // The last-token field keeps at most 254 characters.
  zt::TempDir dir;
  std::string path = dir.write("long.txt", std::string(300, 'x') + "\n");
  scan_rec* s = scan_open_text(path.c_str());
  ASSERT_NE(s, nullptr);
  std::vector<char> buf(400);
  // The caller's buffer has room for all 300 characters, so the cut seen below is that of
  // last_token alone.
  ASSERT_EQ(scan_token(s, buf.data(), "\n", 400), 0);
  EXPECT_EQ(std::string(buf.data()).size(), 300u);
  EXPECT_EQ(std::string(s->last_token), std::string(254, 'x'));
  scan_close(s);
}

TEST(ScanToken, TokensStraddlingTheBufferBoundary) {
  // "HELLOWORLD" runs across byte 512.
  std::string content = std::string(505, 'a') + "\nHELLOWORLD\n";
  // The first line fills offsets 0 to 505, so "HELLOW" ends the first block and "ORLD" starts the
  // next. Size 600 keeps the 505-letter token from being cut.
  auto toks = tokens_of(content, "\n", TEXT, 600);
  ASSERT_EQ(toks.size(), 2u);
  EXPECT_EQ(toks[1], (Tok{"HELLOWORLD", '\n', 3}));

  // A "\r\n" split by the boundary: '\r' is the last byte of the first block.
  for (int mode : {TEXT, BIN}) {
    SCOPED_TRACE(mode);
    content = std::string(511, 'b') + "\r\nC\r\n";
    toks = tokens_of(content, "\n", mode, 600);
    EXPECT_EQ(toks, (std::vector<Tok>{{std::string(511, 'b'), '\n', 2}, {"C", '\n', 3}}));
  }

  // 0xFF at the end of a block and at the start of the next is data.
  content = std::string(511, 'd') + "\xFF\xFF" + "E\n";
  // A 0xFF byte held in a signed char equals -1, the value that marks the end, so a mix-up of the
  // two would cut the token at offset 511 or 512.
  EXPECT_EQ(tokens_of(content, "\n", BIN, 600),
            (std::vector<Tok>{{std::string(511, 'd') + "\xFF\xFF" + "E", '\n', 2}}));

  // A file of exactly one block, and one of several blocks read line by line.
  content = std::string(511, 'c') + "\n";
  // The 512th byte is the line end, so the refill after it finds nothing and must not produce an
  // extra empty token.
  EXPECT_EQ(tokens_of(content, "\n", TEXT, 600).size(), 1u);
  content.clear();
  for (int i = 0; i < 300; ++i) content += "line" + std::to_string(i) + "\r\n";
  toks = tokens_of(content, "\n", TEXT);
  ASSERT_EQ(toks.size(), 300u);
  // Lines count from 1, and the 300th line end has been passed: 1 + 300 = 301.
  EXPECT_EQ(toks[299], (Tok{"line299", '\n', 301}));
  EXPECT_EQ(tokens_of(content, "\n", BIN), toks);
}

// Tokens taken whole from the buffer are those of the reading character by
// character: seeded random files of digits, signs, letters, blanks, tabs,
// separators, line ends, NUL, Ctrl-Z and 0xFF bytes, read in both modes
// with separator sets and token sizes changing from call to call, tokens
// straddling the buffer's end among them.
TEST(ScanToken, QuickTokensAreThoseReadCharacterByCharacter) {
  std::mt19937 rng(12);
  const char alphabet[] = "0123456789-+AZaz  \t\t,,;;::\r\n\n";
  const std::string seps[] = {" ", ":; \n", ",", "\n", " ,\r", ";", ""};
  const int sizes[] = {255, 255, 3, 1, 8};
  zt::TempDir dir;
  for (int round = 0; round < 40; ++round) {
    std::string content;
    const int length = std::uniform_int_distribution<int>(0, 3000)(rng);
    for (int i = 0; i < length; ++i) {
      const int pick = std::uniform_int_distribution<int>(0, 199)(rng);
      // The - 1 leaves out the literal's closing NUL; NUL bytes come only from the pick of 0
      // below.
      char c = alphabet[pick % (sizeof alphabet - 1)];
      if (pick == 0) c = '\0';
      // Ctrl-Z ends a file in text mode, so it is kept to every fourth round; otherwise much of
      // the random content would go unread there.
      if (pick == 1 && round % 4 == 0) c = '\x1A';
      if (pick == 2 && round % 5 == 0) c = '\xFF';
      content += c;
    }
    const std::string path = dir.write("r.txt", content);
    for (int binary : {0, 1}) {
      std::vector<Tok> got[2];
      for (int quick : {1, 0}) {
        scan_quick_tokens = quick != 0;
        // Seeded with the round for both passes, so the quick and the slow reading get the same
        // sequence of separators and sizes.
        std::mt19937 calls(static_cast<unsigned>(round));
        scan_rec* s = scan_open_mode(path.c_str(), binary);
        ASSERT_NE(s, nullptr);
        char buf[256];
        for (int n = 0; n < 5000; ++n) {
          // 35 values cover each pairing of the 5 sizes with the 7 separator sets once, as 5 and 7
          // share no factor. For example, k = 8 gives size 1 and the set ":; \n".
          const int k = std::uniform_int_distribution<int>(0, 34)(calls);
          const int size = sizes[k % 5];
          const int r = scan_token(s, buf, seps[k % 7].c_str(), size);
          // last_token is joined to the text so that a difference in that field fails too. At the
          // end a fixed word stands in, leaving the buffers' contents out of the comparison.
          got[quick].push_back({r == 0 ? std::string(buf) + "|" + s->last_token : "<end>",
                                scan_terminator(s), s->line});
          if (r != 0) break;
        }
        scan_close(s);
      }
      // The slow pass ran last and left the switch off. It is restored before the ASSERT, which
      // would leave the test on a mismatch.
      scan_quick_tokens = true;
      ASSERT_EQ(got[1], got[0]) << "round " << round << " binary " << binary;
    }
  }
}

TEST(ScanGetc, CharacterStream) {
  zt::TempDir dir;
  // The length 9 keeps the bytes after the NUL. The literal is split because "\x1Ad" would be read
  // as one longer hex escape.
  std::string path = dir.write("c.txt", std::string("a\r\nb\0c\r\x1A"
                                                    "d",
                                                    9));
  scan_rec* s = scan_open_text(path.c_str());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->line, 1);
  std::vector<int> got;
  for (int i = 0; i < 8; ++i) got.push_back(scan_getc(s));
  EXPECT_EQ(got, (std::vector<int>{'a', '\n', 'b', '\n', 'c', '\r', -1, -1}));
  // "\r\n" and NUL each count as a line end; the lone '\r' does not, so the line goes from 1 to 3.
  EXPECT_EQ(s->line, 3);
  scan_close(s);

  s = scan_open_mode(path.c_str(), 1);
  ASSERT_NE(s, nullptr);
  got.clear();
  for (int i = 0; i < 11; ++i) got.push_back(scan_getc(s));
  // Binary mode hands out '\r' and '\n' separately and Ctrl-Z as data, but a NUL still reads as
  // '\n'.
  EXPECT_EQ(got, (std::vector<int>{'a', '\r', '\n', 'b', '\n', 'c', '\r', 0x1A, 'd', -1, -1}));
  scan_close(s);
}

TEST(ScanSeek, RelativeSeekKeepsTheNextCharacter) {
  zt::TempDir dir;
  std::string content;
  for (int i = 0; i < 1500; ++i) content += static_cast<char>('A' + i % 26);
  std::string path = dir.write("s.txt", content);
  scan_rec* s = scan_open_mode(path.c_str(), 1);
  ASSERT_NE(s, nullptr);

  // Before anything was read.
  EXPECT_EQ(scan_seek(s, 0, SEEK_CUR), 0);
  EXPECT_EQ(scan_getc(s), 'A');
  // Inside the first block, with read-ahead.
  for (int i = 1; i < 100; ++i) scan_getc(s);
  // 100 characters have been handed out, while the file itself has been read further. The seek has
  // to count from the former, or content[100] would be skipped.
  EXPECT_EQ(scan_seek(s, 0, SEEK_CUR), 0);
  EXPECT_EQ(scan_getc(s), content[100]);
  // A relative seek forward from the logical position.
  EXPECT_EQ(scan_seek(s, 10, SEEK_CUR), 0);
  // Reading content[100] moved the logical position to 101, and 101 + 10 = 111.
  EXPECT_EQ(scan_getc(s), content[111]);
  // With a block used up exactly (nothing read ahead).
  int next = 112;
  // position is the index of the next unread byte in the buffer, so SCAN_BUF_SIZE means that
  // nothing is left in it.
  while (s->position != SCAN_BUF_SIZE) {
    scan_getc(s);
    ++next;
  }
  // The seek to 111 made the refilled block start there, so it is used up at 111 + SCAN_BUF_SIZE.
  EXPECT_EQ(next, 111 + SCAN_BUF_SIZE);
  EXPECT_EQ(scan_seek(s, 0, SEEK_CUR), 0);
  EXPECT_EQ(scan_getc(s), content[next]);
  // An absolute seek empties the buffer.
  EXPECT_EQ(scan_seek(s, 2, SEEK_SET), 0);
  EXPECT_EQ(s->position, SCAN_BUF_SIZE);
  EXPECT_EQ(scan_getc(s), 'C');
  // Reading to the end, then seeking back reads again.
  while (scan_getc(s) != -1) {
  }
  EXPECT_EQ(scan_seek(s, 0, SEEK_CUR), 0);
  // With nothing read ahead, the position of the underlying stream is the logical one.
  EXPECT_EQ(ftell(scan_file(s)), 1500);
  EXPECT_EQ(scan_seek(s, -1, SEEK_END), 0);
  EXPECT_EQ(scan_getc(s), content[1499]);
  EXPECT_EQ(scan_getc(s), -1);
  scan_close(s);
}

TEST(ScanSeek, TextModeRelativeSeekAfterACarriageReturn) {
  // The scanner looked past a lone '\r' into the next block; the logical
  // position is still right after the '\r'.
  zt::TempDir dir;
  std::string content = std::string(511, 'x') + "\rYZ";
  std::string path = dir.write("cr.txt", content);
  scan_rec* s = scan_open_text(path.c_str());
  ASSERT_NE(s, nullptr);
  for (int i = 0; i < 511; ++i) scan_getc(s);
  // The '\r' is at offset 511. To tell it from a "\r\n" the scanner needs the 'Y' at 512, which
  // means loading the next block.
  EXPECT_EQ(scan_getc(s), '\r');
  EXPECT_EQ(scan_seek(s, 0, SEEK_CUR), 0);
  EXPECT_EQ(scan_getc(s), 'Y');
  scan_close(s);
}

TEST(ScanOpen, MissingFileAndMemory) {
  int64_t before = mem_used();
  EXPECT_EQ(scan_open_text("/nonexistent/dir/file.txt"), nullptr);
  zt::TempDir dir;
  std::string name = dir.file(std::string(100, 'n') + ".txt");
  dir.write(std::string(100, 'n') + ".txt", "x");
  scan_rec* s = scan_open(name.c_str(), 0, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->tag, SCAN_TAG);
  EXPECT_EQ(s->binary, 0);
  // Only the stored name is cut; the open itself used the full path.
  EXPECT_EQ(std::string(s->file_name), name.substr(0, SCAN_NAME_SIZE - 1));
  EXPECT_EQ(s->last_token[0], '\0');
  scan_close(s);
  scan_close(nullptr);
  // Covers the failed open and the null close as well: neither may leave memory counted as used.
  EXPECT_EQ(mem_used(), before);
}

}  // namespace
