#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/errors.h"
#include "host/status.h"
#include "libs/pelib/msgfile.h"
#include "libs/rtl/mem.h"
#include "libs/rtl/paths.h"
#include "support/host/scripted_backend.h"
#include "support/pelib/message_files.h"
#include "support/temp_dir.h"

namespace {

// The reporters take typed error ids: the right arguments compile, others
// do not (libs/pelib/msg_id.h).
template <class Id, class... A>
constexpr bool show_error_compiles = requires(Id id, const A&... a) {
  show_error(id, a...);
};
static_assert(show_error_compiles<decltype(ERR_FILE_ERROR)>);
static_assert(show_error_compiles<decltype(ERR_FILE_ERROR), error_report>);
static_assert(show_error_compiles<decltype(ERR_STACK_MISSING_PAREN), int>);
static_assert(show_error_compiles<decltype(ERR_STACK_MISSING_PAREN), error_report, int>);
static_assert(!show_error_compiles<decltype(ERR_STACK_MISSING_PAREN)>);
static_assert(!show_error_compiles<decltype(ERR_STACK_MISSING_PAREN), const char*>);
static_assert(!show_error_compiles<decltype(ERR_FILE_ERROR), int>);
static_assert(!show_error_compiles<decltype(MSG_ROUTE_START_POINT)>);
static_assert(!show_error_compiles<int, int, int>);

// A message file image: text n at (n + 1) x 60, NUL-terminated.
std::string image(const std::vector<std::pair<int, std::string>>& texts) {
  std::string bytes;
  for (const auto& [n, text] : texts) {
    const size_t at = static_cast<size_t>(n + 1) * MSG_SLOT_SIZE;
    if (bytes.size() < at + text.size() + 1) bytes.resize(at + text.size() + 1, '\0');
    bytes.replace(at, text.size(), text);
  }
  return bytes;
}

// Small message and error files for the reporters.
class Messages : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(message_file_open(tmp.write("m.msg", image({{0, "zero"},
                                                          {1, "^rDone^r"},
                                                          {2, "50^^"},
                                                          {3, "cut^"},
                                                          {4, "a^^^xb"},
                                                          {34, "Error: %s  \t"}}))
                                    .c_str()),
              0);
    ASSERT_EQ(error_file_open(tmp.write("e.msg", image({{29, "File not found"},
                                                        {43, "Pin swap not allowed   "},
                                                        {62, "File error"},
                                                        {90, "Stack error at %d"}}))
                                  .c_str()),
              0);
  }
  void TearDown() override {
    message_file_close();
    error_file_close();
  }
  zt::TempDir tmp;
  zt::scripted_backend ui;
};

TEST_F(Messages, ControlPairsAreRemovedFromMessageTexts) {
  EXPECT_STREQ(message_text_number(1), "Done");
  EXPECT_STREQ(message_text_number(2), "50^");
  EXPECT_STREQ(message_text_number(3), "cut");
  EXPECT_STREQ(message_text_number(4), "a^b");
  EXPECT_STREQ(message_text_number(0), "zero");
  EXPECT_STREQ(message_text_number(77), "MSG : 77");
  char empty[1] = "";
  EXPECT_STREQ(msg_strip_controls(empty), "");
  // Error texts keep them.
  EXPECT_STREQ(error_text_number(62), "File error");
  EXPECT_STREQ(error_text_number(63), "MSG : 63");
}

// The reporters below name the slots of the small files through catalogue
// ids of the same numbers (ERR_FILE_ERROR is 62, ERR_SWAP_OFF 63, ...).

TEST_F(Messages, ShowErrorFramesTheTextInAWarningBox) {
  EXPECT_EQ(show_error(ERR_FILE_ERROR), 0);
  ASSERT_EQ(ui.warnings().size(), 1u);
  EXPECT_EQ(ui.warnings()[0], "Error: File error");
  EXPECT_EQ(ui.beeps(), 0);
}

TEST_F(Messages, ShowErrorStatusBeepsAndWritesAtColumnZero) {
  stat_message("%s", "previous text");
  EXPECT_EQ(show_error_status(ERR_PIN_SWAP_NOT_ALLOWED), 0);
  EXPECT_EQ(ui.beeps(), 1);
  EXPECT_EQ(ui.status(), "Error: Pin swap not allowed");  // trailing blanks removed
  EXPECT_TRUE(ui.warnings().empty());
}

TEST_F(Messages, AskingGivesOneForYes) {
  ui.yes().no();
  EXPECT_EQ(show_error(ERR_FILE_NOT_FOUND, error_report::question), 1);
  EXPECT_EQ(show_error(ERR_FILE_NOT_FOUND, error_report::question), 0);
  ASSERT_EQ(ui.questions().size(), 2u);
  EXPECT_EQ(ui.questions()[0], "Error: File not found");
}

TEST_F(Messages, TheTextIsAnArgumentNeverAFormat) {
  EXPECT_EQ(show_error_text("100% of %s done", error_report::box), 0);
  ASSERT_EQ(ui.warnings().size(), 1u);
  EXPECT_EQ(ui.warnings()[0], "Error: 100% of %s done");
  // A fetched text stays valid although the frame is fetched after it.
  EXPECT_EQ(show_error_text(error_text(ERR_FILE_ERROR), error_report::box), 0);
  EXPECT_EQ(ui.warnings()[1], "Error: File error");
}

TEST_F(Messages, ErrorTextsFormatWithTheirArguments) {
  EXPECT_EQ(error_fmt(ERR_STACK_TOO_MANY_SPANS, 7), "Stack error at 7");
  EXPECT_EQ(message_fmt(MSG_ERROR_FRAME, "x"), "Error: x  \t");
}

TEST_F(Messages, ReportedErrorsWithArgumentsAreFilledThenFramed) {
  ui.no();
  EXPECT_EQ(show_error(ERR_STACK_TOO_MANY_SPANS, 7), 0);
  EXPECT_EQ(show_error_status(ERR_STACK_TOO_MANY_SPANS, 8), 0);
  EXPECT_EQ(show_error(ERR_STACK_TOO_MANY_SPANS, error_report::question, 9), 0);
  EXPECT_EQ(ui.warnings(), std::vector<std::string>{"Error: Stack error at 7"});
  EXPECT_EQ(ui.status(), "Error: Stack error at 8");
  EXPECT_EQ(ui.questions(), std::vector<std::string>{"Error: Stack error at 9"});
  // Without a text the number is shown, as for errors without arguments.
  EXPECT_EQ(show_error(ERR_STACK_EXTRA_PAREN, 1), 0);
  EXPECT_EQ(ui.warnings().back(), "Error: 85");
}

TEST_F(Messages, AnErrorWithoutTextIsShownAsItsNumber) {
  EXPECT_EQ(show_error(ERR_SWAP_OFF), 0);
  ASSERT_EQ(ui.warnings().size(), 1u);
  EXPECT_EQ(ui.warnings()[0], "Error: 63");
}

TEST_F(Messages, WithoutTheErrorFileTheNumberIsShown) {
  error_file_close();
  EXPECT_EQ(error_text(ERR_FILE_ERROR), nullptr);
  EXPECT_EQ(error_fmt(ERR_FILE_ERROR), "62");
  EXPECT_EQ(error_fmt(ERR_STACK_TOO_MANY_SPANS, 3), "90");
  EXPECT_EQ(show_error(ERR_FILE_ERROR), 0);
  ASSERT_EQ(ui.warnings().size(), 1u);
  EXPECT_EQ(ui.warnings()[0], "Error: 62");
}

TEST_F(Messages, AlertAndInternalErrorLines) {
  EXPECT_EQ(stat_right_col(), stat_cols() - 80);
  stat_clear_line0();
  status_alert("Grid too fine");
  const std::string alert = ui.status();
  ASSERT_EQ(alert.size(), static_cast<size_t>(stat_cols() - 62) + 46);
  EXPECT_EQ(alert.substr(0, static_cast<size_t>(stat_cols() - 62)),
            std::string(static_cast<size_t>(stat_cols() - 62), ' '));
  EXPECT_EQ(alert.substr(static_cast<size_t>(stat_cols() - 62)),
            "^r Grid too fine" + std::string(27, ' ') + " ^r");
  show_internal_error("TX record");
  EXPECT_EQ(ui.status(), "+++ TX record +++   ");
}

TEST_F(Messages, BeepPatterns) {
  const struct {
    int pattern;
    int beeps;
  } cases[] = {{3, 3}, {0, 3}, {1, 1}, {2, 2}, {4, 1}, {5, 1}, {6, 0}, {-1, 0}};
  for (const auto& c : cases) {
    ui.clear_log();
    beep_tune(c.pattern);
    EXPECT_EQ(ui.beeps(), c.beeps) << "pattern " << c.pattern;
  }
}

TEST(MessageFiles, OpenFailsForMissingFilesAndCloseFrees) {
  zt::TempDir tmp;
  EXPECT_EQ(message_file_open(tmp.file("none.msg").c_str()), -1);
  EXPECT_EQ(error_file_open(tmp.file("none.msg").c_str()), -1);
  EXPECT_STREQ(message_text_number(5), "MSG : 5");
  const int64_t before = mem_used();
  ASSERT_EQ(message_file_open(tmp.write("m.msg", image({{0, "a"}})).c_str()), 0);
  ASSERT_EQ(message_file_open(tmp.write("m2.msg", image({{0, "b"}})).c_str()), 0);  // reopen
  EXPECT_STREQ(message_text_number(0), "b");
  message_file_close();
  message_file_close();
  EXPECT_EQ(mem_used(), before);
}

// ---- The generated catalogue -------------------------------------------------------

struct catalogue_entry {
  bool message_file;
  int number;
  std::string args;  // letters, commas removed
  std::string text;  // as stored
};

std::vector<catalogue_entry> read_catalogue() {
  std::vector<catalogue_entry> out;
  const std::filesystem::path tsv = (std::filesystem::path(ZUROZA_TEST_DATA_DIR) / ".." / ".." /
                                     "resources" / "messages" / "messages.tsv")
                                        .lexically_normal();
  std::ifstream in(tsv);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> cols;
    size_t i = 0;
    for (;;) {
      const size_t j = line.find('\t', i);
      cols.push_back(line.substr(i, j == std::string::npos ? std::string::npos : j - i));
      if (j == std::string::npos) break;
      i = j + 1;
    }
    if (cols.size() != 5) continue;
    catalogue_entry e;
    e.message_file = cols[0] == "msg";
    e.number = std::stoi(cols[1]);
    for (char c : cols[3]) {  // cols[2] is the name
      if (c != ',' && c != '-') e.args += c;
    }
    e.text = cols[4];
    out.push_back(e);
  }
  return out;
}

fmt_kind kind_of(char c) {
  switch (c) {
    case 's':
      return fmt_kind::str;
    case 'f':
      return fmt_kind::dbl;
    case 'c':
      return fmt_kind::chr;
    case 'u':
    case 'x':
    case 'o':
      return fmt_kind::uint32;
    default:
      return fmt_kind::int32;
  }
}

class Catalogue : public ::testing::Test {
 protected:
  // Found as data files by name, as at engine start-up: beside the test
  // executable's folder in share/zuroza.
  zt::MessageFiles files;
  void SetUp() override { ASSERT_TRUE(files.ok()); }
};

TEST_F(Catalogue, SampleTextsWithTheirArguments) {
  EXPECT_EQ(message_fmt(MSG_ROUTING_NET, "GND"), "Routing net GND");
  EXPECT_EQ(message_fmt(MSG_ERROR_FRAME, "Clearance violation"), "Clearance violation");
  EXPECT_EQ(message_fmt(MSG_COMPONENT_ROTATION, 90), "Rotation 90 deg");
  EXPECT_EQ(message_fmt(MSG_GATE_SWAP_PIN, "U3", "7", 'B'), "Gate swap: U3 pin 7 gate B");
  EXPECT_EQ(message_fmt(MSG_PAD_CODE_ROUND, 5, "1.50", "", "0.80"),
            "  5: round, diameter 1.50, drill 0.80");
  EXPECT_EQ(message_fmt(MSG_PAD_CODE_SIZES, 241, "60", "60", "40", "30"),
            "241: X1 60, X2 60, Y 40, drill 30");
  EXPECT_EQ(message_fmt(MSG_LAYER_INNER, 3), "Inner 3");
  EXPECT_EQ(message_fmt(MSG_VIA_BURIED, "Inner 1", "Inner 2"), "Buried via, Inner 1 to Inner 2");
  EXPECT_EQ(message_fmt(MSG_READING_STAGE, message_text(MSG_STAGE_SHAPES)),
            "Reading shapes                   ");
  EXPECT_EQ(error_fmt(ERR_COMPONENT_HAS_NO_PIN, "U1", "14"), "Component U1 has no pin 14");
  EXPECT_EQ(error_fmt(ERR_STACK_UNEXPECTED_CHAR, 4), "Layer stack, at 4: unexpected character");
  EXPECT_EQ(error_fmt(ERR_SHAPE_TOO_MANY_POINTS, "DIP14"),
            "Shape DIP14: more than 1000 outline points");
  EXPECT_STREQ(error_text(ERR_FILE_ERROR), "File error: bad format, write failure or disk full");
  EXPECT_STREQ(message_text(MSG_LAYER_TOP), "Top");
  EXPECT_STREQ(message_text(MSG_FILTER_NET_ALL), "ALL");
}

TEST_F(Catalogue, NumbersWithoutTextGiveMsgWithTheNumber) {
  EXPECT_STREQ(message_text_number(5), "MSG : 5");        // an unused slot
  EXPECT_STREQ(message_text_number(9999), "MSG : 9999");  // beyond the file
  EXPECT_STREQ(error_text_number(4), "MSG : 4");
  EXPECT_STREQ(error_text_number(5000), "MSG : 5000");
}

TEST_F(Catalogue, EveryTextIsLoadedAndTakesItsArguments) {
  const std::vector<catalogue_entry> entries = read_catalogue();
  ASSERT_GT(entries.size(), 250u);
  for (const catalogue_entry& e : entries) {
    std::string stored = e.text;
    std::vector<char> buf(stored.begin(), stored.end());
    buf.push_back(0);
    msg_resolve_escapes(buf.data());
    if (e.message_file) msg_strip_controls(buf.data());
    const std::string loaded =
        e.message_file ? message_text_number(e.number) : error_text_number(e.number);
    EXPECT_EQ(loaded, std::string(buf.data())) << (e.message_file ? "msg " : "err ") << e.number;

    std::vector<fmt_kind> sig;
    for (char c : e.args) sig.push_back(kind_of(c));
    EXPECT_EQ(fmt_check(loaded.c_str(), sig.data(), sig.size()), 0)
        << (e.message_file ? "msg " : "err ") << e.number << ": " << loaded;
    fmt_kind kinds[16];
    EXPECT_EQ(fmt_arg_kinds(loaded.c_str(), kinds, 16), e.args.size())
        << (e.message_file ? "msg " : "err ") << e.number << ": " << loaded;
  }
}

}  // namespace
