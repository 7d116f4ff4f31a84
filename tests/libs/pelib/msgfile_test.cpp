/*
 * Checks the reader of message files and runs the zuroza_msggen program that makes them. The
 * reader tests lay out an image by hand, open it with msg_open and fetch texts with msg_get, which
 * answers with "MSG : n" where text n is missing. The generator tests write a tab-separated
 * catalogue to a temporary directory, run the program as a child process and judge it by its exit
 * status and the files it leaves. The two halves meet where generated files are loaded through the
 * same reader.
 */
#include "libs/pelib/msgfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "libs/rtl/mem.h"
#include "support/temp_dir.h"

// POSIX leaves the declaration of environ to the program; posix_spawn is handed it below.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A message file image: text n at (n + 1) x slot, NUL-terminated.
std::string image(const std::vector<std::pair<int, std::string>>& texts, int slot = 60) {
  std::string bytes;
  for (const auto& [n, text] : texts) {
    const size_t at = static_cast<size_t>(n + 1) * slot;
    // Bytes are added only when the text reaches past the end, and as zeros: they form the empty
    // slots and the terminators. An empty text 4 with slot 60 still takes the image to 301 bytes.
    if (bytes.size() < at + text.size() + 1) bytes.resize(at + text.size() + 1, '\0');
    bytes.replace(at, text.size(), text);
  }
  return bytes;
}

TEST(MsgFile, LoadAllReadsTextsBySlot) {
  zt::TempDir tmp;
  // Text 1 starts at 120; its 130 bytes end at 249 and its NUL is at 250, clear of text 4's slot
  // at 300.
  const std::string long_text(130, 'L');  // runs through slots 2 and 3
  const std::string path =
      tmp.write("t.msg", image({{0, "zero"}, {1, long_text}, {4, ""}, {5, "five"}}));
  const int64_t before = mem_used();
  msg_rec* msg = msg_open(path.c_str(), 0, MSG_SLOT_SIZE);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->tag, MSG_TAG);
  EXPECT_STREQ(msg_get(msg, 0), "zero");  // from offset 60
  EXPECT_STREQ(msg_get(msg, 5), "five");  // from offset 360
  EXPECT_EQ(std::string(msg_get(msg, 1)), long_text);
  EXPECT_STREQ(msg_get(msg, 4), "MSG : 4");  // an empty slot has no text
  EXPECT_STREQ(msg_get(msg, 42), "MSG : 42");
  EXPECT_STREQ(msg_get(msg, -1), "MSG : -1");
  // msg_get gives a usable string even for a missing text, so msg_has_text is what tells the two
  // apart.
  EXPECT_EQ(msg_has_text(msg, 5), 1);
  EXPECT_EQ(msg_has_text(msg, 4), 0);
  EXPECT_EQ(msg_has_text(msg, 42), 0);
  msg_close(msg);
  EXPECT_EQ(mem_used(), before);
  EXPECT_STREQ(msg_get(nullptr, 7), "MSG : 7");
}

TEST(MsgFile, KeepOpenModeReadsOnDemand) {
  zt::TempDir tmp;
  const std::string path = tmp.write("t.msg", image({{0, "zero"}, {3, "three"}}));
  msg_rec* msg = msg_open(path.c_str(), 1, MSG_SLOT_SIZE);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->keep_open, 1);
  EXPECT_STREQ(msg_get(msg, 3), "three");
  EXPECT_STREQ(msg_get(msg, 0), "zero");
  EXPECT_STREQ(msg_get(msg, 9), "MSG : 9");
  msg_close(msg);
}

TEST(MsgFile, OtherSlotSizes) {
  zt::TempDir tmp;
  const std::string path = tmp.write("t.msg", image({{0, "a"}, {2, "c"}}, 16));
  msg_rec* msg = msg_open(path.c_str(), 0, 16);
  ASSERT_NE(msg, nullptr);
  EXPECT_STREQ(msg_get(msg, 2), "c");
  msg_close(msg);
  EXPECT_EQ(msg_open(path.c_str(), 0, 0), nullptr);
}

TEST(MsgFile, MissingEmptyOrTextlessFilesGiveNull) {
  zt::TempDir tmp;
  EXPECT_EQ(msg_open(tmp.file("none.msg").c_str(), 0, 60), nullptr);
  EXPECT_EQ(msg_open(tmp.write("empty.msg", "").c_str(), 0, 60), nullptr);
  // 60 bytes are just the unused slot at the start; text 0 would begin at 60, the end of the file.
  EXPECT_EQ(msg_open(tmp.write("slot0.msg", std::string(60, 'x')).c_str(), 0, 60), nullptr);
  EXPECT_EQ(msg_open(tmp.write("open.msg", std::string(60, '\0') + "abc").c_str(), 0, 60),
            nullptr);  // text 0 never ends
}

TEST(MsgFile, ReadsAreBounded) {
  zt::TempDir tmp;
  // Text 1 runs 5000 bytes without a NUL: it cannot be read, so loading
  // stops after text 0.
  std::string bytes = image({{0, "ok"}});
  // The image ends at byte 62 with the NUL of "ok"; filling up to 120 puts the run of x exactly at
  // the start of text 1.
  bytes.resize(120, '\0');
  bytes += std::string(5000, 'x');
  bytes += '\0';
  const std::string path = tmp.write("big.msg", bytes);
  msg_rec* msg = msg_open(path.c_str(), 0, 60);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->count, 1);
  EXPECT_STREQ(msg_get(msg, 1), "MSG : 1");
  msg_close(msg);

  FILE* f = fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  char buf[16];
  EXPECT_EQ(msg_read_rec(f, 0, buf, sizeof buf, 60), 0);
  EXPECT_STREQ(buf, "ok");
  EXPECT_EQ(msg_read_rec(f, 1, buf, sizeof buf, 60), -1);
  // A text that does not fit is cut to 15 characters and terminated, and the -1 tells the caller
  // that it is not whole.
  EXPECT_EQ(strlen(buf), sizeof buf - 1);
  // Text 1000 would start at 1001 x 60 = 60060, in a file of 5121 bytes.
  EXPECT_EQ(msg_read_rec(f, 1000, buf, sizeof buf, 60), -1);  // beyond the end
  EXPECT_STREQ(buf, "");
  fclose(f);
}

TEST(MsgFile, EscapeTable) {
  struct {
    const char* stored;
    const char* read;
  } cases[] = {
      {"a\\nb", "a\nb"},  {"a\\Nb", "a\nb"},  {"\\t\\T\\r\\b\\f", "\t\t\r\b\f"},
      {"x\\\\n", "x\\n"}, {"50\\%", "50\\"},  {"end\\", "end\\"},
      {"\\q!", "\\!"},    {"plain", "plain"}, {"", ""},
  };
  // A doubled backslash gives one, and the n behind it stays a letter. An unknown escape keeps its
  // backslash and loses the character after it, so \q! reads as \!. A backslash at the very end
  // stays.
  for (const auto& c : cases) {
    char buf[32];
    strcpy(buf, c.stored);
    EXPECT_STREQ(msg_resolve_escapes(buf), c.read) << c.stored;
  }
  zt::TempDir tmp;
  msg_rec* msg = msg_open(tmp.write("e.msg", image({{0, "Line\\nTwo\\%"}})).c_str(), 0, 60);
  ASSERT_NE(msg, nullptr);
  EXPECT_STREQ(msg_get(msg, 0), "Line\nTwo\\");
  // The stored text is unchanged: a second fetch resolves again.
  EXPECT_STREQ(msg_get(msg, 0), "Line\nTwo\\");
  msg_close(msg);
}

// ---- The generator of the message files ----------------------------------------

std::string generator_path() {
  return std::string(ZUROZA_BUILD_DATA_DIR) + "/../../bin/zuroza_msggen";
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Runs the generator with the arguments; its exit status, -1 when it did not run.
int run_generator(std::vector<std::string> args) {
  const std::string exe = generator_path();
  args.insert(args.begin(), exe);
  std::vector<char*> argv;
  // The pointers lead into the strings of args, which therefore must not change or go away before
  // the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  // A child ended by a signal counts as -1 too, so a crash is not taken for the exit status 1 of a
  // refusal.
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

class MsgGen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(generator_path())) GTEST_SKIP() << "generator not built: " << generator_path();
  }
  // Has the message files for the catalogue written beside c.tsv; the result is the exit status, 0
  // when accepted and 1 when refused.
  int generate(const std::string& tsv) {
    return run_generator({tmp.write("c.tsv", tsv), tmp.path().string()});
  }
  // The header of ids of the catalogue, written to ids.h.
  int generate_ids(const std::string& tsv) {
    return run_generator({"--ids", tmp.write("c.tsv", tsv), (tmp.path() / "ids.h").string()});
  }
  // Either file counts, so a refusal that leaves one of the two is noticed.
  bool written() const {
    return fs::exists(tmp.path() / "QRV_msg.msg") || fs::exists(tmp.path() / "QRV_err.msg");
  }
  // GoogleTest builds a new fixture object for each test, so no test finds files of another.
  zt::TempDir tmp;
};

TEST_F(MsgGen, WritesSlotsThatTheReaderLoads) {
  const std::string long_text(100, 'y');
  // The columns are file, number, name, argument kinds and text, with tabs between; - stands for
  // no arguments. The last line ends in \r\n, and the reader must not get the \r.
  ASSERT_EQ(generate("# comment\n"
                     "msg\t1\tMSG_ONE\t-\tone\n"
                     "msg\t3\tMSG_NET_PINS\ts,d\tNet %s has %5d pins\n"
                     "msg\t5\tMSG_LONG\t-\t" +
                     long_text +
                     "\n"
                     "err\t0\tERR_ZERO\t-\tzero\n"
                     "err\t1\tERR_FIRST\t-\tfirst error\r\n"),
            0);
  msg_rec* msg = msg_open((tmp.path() / "QRV_msg.msg").c_str(), 0, 60);
  ASSERT_NE(msg, nullptr);
  EXPECT_STREQ(msg_get(msg, 0), "MSG : 0");
  EXPECT_STREQ(msg_get(msg, 1), "one");
  EXPECT_STREQ(msg_get(msg, 2), "MSG : 2");
  EXPECT_STREQ(msg_get(msg, 3), "Net %s has %5d pins");
  // Starts at 360 and ends at 459, past 420 where text 6 would start.
  EXPECT_EQ(std::string(msg_get(msg, 5)), long_text);  // runs on into slot 6
  EXPECT_STREQ(msg_get(msg, 7), "MSG : 7");
  msg_close(msg);
  msg = msg_open((tmp.path() / "QRV_err.msg").c_str(), 0, 60);
  ASSERT_NE(msg, nullptr);
  EXPECT_STREQ(msg_get(msg, 0), "zero");
  EXPECT_STREQ(msg_get(msg, 1), "first error");
  msg_close(msg);
}

TEST_F(MsgGen, RefusesATextRunningIntoAUsedSlot) {
  const std::string text70(70, 'x');
  // Text 3 starts at 240 and its 70 bytes reach 309, but text 4 starts at 300. An entry number 4
  // in the error file, as in the last check, is no obstacle, since each file has its own slots.
  EXPECT_EQ(generate("msg\t3\tMSG_A\t-\t" + text70 + "\nmsg\t4\tMSG_B\t-\tnext\n"), 1);
  EXPECT_FALSE(written());
  EXPECT_EQ(generate("msg\t3\tMSG_A\t-\t" + text70 + "\nerr\t4\tERR_B\t-\tother file\n"), 0);
}

TEST_F(MsgGen, RefusesDirectivesThatDoNotMatchTheArguments) {
  const char* bad[] = {
      "msg\t1\tMSG_A\t-\tNet %s\n",          // a directive without an argument
      "msg\t1\tMSG_A\ts\tNet\n",             // an argument without a directive
      "msg\t1\tMSG_A\td\tNet %s\n",          // the wrong kind
      "msg\t1\tMSG_A\ts,d\tPin %d of %s\n",  // the wrong order
      "msg\t1\tMSG_A\t-\t100%\n",            // a lone '%'
      "msg\t1\tMSG_A\t-\tFill %P*\n",        // changes the fill character for good
      "msg\t1\tMSG_A\td\tValue %i\n",        // not a directive of the formatter
      "err\t1\tERR_A\t-\tbad \\q escape\n",
      "msg\t1\tMSG_A\t-\tone\nmsg\t1\tMSG_B\t-\ttwo\n",
      "msg\t1\tMSG_A\t-\n",
      "txt\t1\tMSG_A\t-\tx\n",
      "msg\tx1\tMSG_A\t-\tx\n",
      "msg\t1\tMSG_A\tds\tx %d %s\n",
      "msg\t1\t-\tx\n",  // the old four columns, without a name
  };
  // The cases share one directory, so the accepted catalogue, which does leave files, has to come
  // after them.
  for (const char* tsv : bad) {
    EXPECT_EQ(generate(tsv), 1) << tsv;
    EXPECT_FALSE(written()) << tsv;
  }
  // Accepted forms: flags, '%%', control pairs hiding a '%' pair in messages.
  EXPECT_EQ(generate("msg\t1\tMSG_A\td,s,f\t%-5d|%|10.3s %08.2lf 50%%\n"
                     "msg\t2\tMSG_B\t-\t^r100^%^r\n"),
            0);
}

TEST_F(MsgGen, RefusesBadOrRepeatedNames) {
  const char* bad[] = {
      "msg\t1\tERR_A\t-\tx\n",  // the other file's prefix
      "err\t1\tMSG_A\t-\tx\n",
      "msg\t1\tMSG_\t-\tx\n",       // nothing after the prefix
      "msg\t1\tMSG_Lower\t-\tx\n",  // not upper case
      "msg\t1\tMSG_A-B\t-\tx\n",
      "msg\t1\tMSG_A\t-\tx\nmsg\t2\tMSG_A\t-\ty\n",  // a name twice
      "msg\t0\tMSG_ZERO\t-\tx\n",                    // "no message"
      "msg\t1\tMSG_NONE\t-\tx\n",
  };
  for (const char* tsv : bad) {
    EXPECT_EQ(generate(tsv), 1) << tsv;
    EXPECT_FALSE(written()) << tsv;
    // The header run has to refuse the same names as the run that writes the message files.
    EXPECT_EQ(generate_ids(tsv), 1) << tsv;
    EXPECT_FALSE(fs::exists(tmp.path() / "ids.h")) << tsv;
  }
}

TEST_F(MsgGen, HeaderOfIdsCarriesTheArgumentKinds) {
  // Number 2 stands before number 1 here, while the header is expected in number order.
  const std::string tsv =
      "msg\t2\tMSG_NET_PINS\ts,d\tNet %s has %5d pins\n"
      "msg\t1\tMSG_ONE\t-\tone\n"
      "msg\t3\tMSG_ALL_KINDS\tu,x,o,c,f\t%u %x %o %c %f\n"
      "err\t7\tERR_ODD\t-\tback\\\\slash \xE9\n";
  ASSERT_EQ(generate_ids(tsv), 0);
  const std::string header = read_file(tmp.path() / "ids.h");
  const char* lines[] = {
      "#include \"libs/pelib/msg_id.h\"\n",
      // One line per text, in number order.
      "inline constexpr message_id<> MSG_ONE{1};  // \"one\"\n"
      "inline constexpr message_id<arg_text, arg_int> MSG_NET_PINS{2};  // \"Net %s has %5d "
      "pins\"\n"
      "inline constexpr message_id<arg_uint, arg_hex, arg_oct, arg_char, arg_real> "
      "MSG_ALL_KINDS{3};  // \"%u %x %o %c %f\"\n",
      // The text in quotes, so a backslash never continues the comment; bytes
      // outside printable ASCII as '?'.
      "inline constexpr error_id<> ERR_ODD{7};  // \"back\\\\slash ?\"\n",
  };
  // Each string is looked for as one piece, so the three msg lines also have to stand together and
  // in order.
  for (const char* line : lines) EXPECT_NE(header.find(line), std::string::npos) << line;

  // Rewritten only when the content changes, so its users are not rebuilt.
  const fs::path ids = tmp.path() / "ids.h";
  // An hour back, so that a rewrite shows even where file times are coarse.
  const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(1);
  fs::last_write_time(ids, old_time);
  ASSERT_EQ(generate_ids(tsv), 0);
  EXPECT_EQ(fs::last_write_time(ids), old_time);
  ASSERT_EQ(generate_ids(tsv + "msg\t4\tMSG_NEW\t-\tnew\n"), 0);
  EXPECT_NE(fs::last_write_time(ids), old_time);
  EXPECT_NE(read_file(ids).find("MSG_NEW{4}"), std::string::npos);
}

}  // namespace
