// The status line, the progress line, the disk-space check and the exit on a
// missing data file.
#include "host/status.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "host/errors.h"
#include "libs/rtl/mem.h"
#include "libs/rtl/status_sink.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

// Goes through "%s" so that a text with a percent sign, such as "62.50% done", is stored as given.
void set_status(const char* text) { stat_message("%s", text); }

// ---- Writers ----------------------------------------------------------------------------

struct write_case {
  // Text put on the line before the write, so that no row depends on the one above it.
  const char* before;
  int col;
  const char* text;
  // Whole line expected after the write. The row for column 254 is the exception: the loop builds
  // its expected text.
  const char* after;
};

TEST(StatusLine, ColumnRules) {
  zt::scripted_backend ui;
  const write_case cases[] = {
      {"", 5, "abc", "     abc"},    // the gap is filled with blanks
      {"hello", 1, "x", "hx"},       // the text ends after the write
      {"hello", -1, "7", "hello7"},  // -1 appends
      {"hello", 300, "ab", "ab"},    // 255 and more mean column 0
      {"hello", 255, "ab", "ab"},
      {"hello", 254, "ab", "hello"},  // no room left at column 254: blanks up to it
      {"hello", 5, "", "hello"},
  };
  for (const write_case& c : cases) {
    set_status(c.before);
    stat_print_at(c.col, c.text);
    std::string expected = c.after;
    // "hello" takes columns 0 to 4 and 249 blanks take 5 to 253. That makes 254 characters, the
    // full length, so nothing of "ab" is kept.
    if (c.col == 254) expected = std::string("hello") + std::string(249, ' ');
    EXPECT_EQ(std::string(stat_text()), expected) << "col " << c.col;
    EXPECT_EQ(ui.status(), expected);
  }
  set_status("hello");
  stat_append("%d", 7);
  EXPECT_STREQ(stat_text(), "hello7");
  // Columns count from 0: "he" stays, and "ab-42" replaces the rest of "hello7".
  stat_printf(0, 2, "%s-%d", "ab", 42);
  EXPECT_STREQ(stat_text(), "heab-42");
}

TEST(StatusLine, TextIsCutAt254Characters) {
  zt::scripted_backend ui;
  std::string long_text(400, 'x');
  stat_print(long_text.c_str());
  EXPECT_EQ(std::string(stat_text()), std::string(254, 'x'));
  // Only columns 250 to 253 are left, so "abcd" is kept and "ef" is dropped.
  stat_print_at(250, "abcdef");
  EXPECT_EQ(std::string(stat_text()), std::string(250, 'x') + "abcd");
}

TEST(StatusLine, GivenTextsAreNeverFormats) {
  zt::scripted_backend ui;
  // Used as a format, this text would make the formatter fetch arguments nobody passed, and %n
  // would even write through one.
  const char* net = "N%s%n%d%%";
  stat_print(net);
  EXPECT_STREQ(stat_text(), net);
  stat_print_at(-1, "%s");
  EXPECT_EQ(std::string(stat_text()), std::string(net) + "%s");
  // The line ends up as net alone, so this call replaces the whole text and the 3 is not a start
  // column.
  stat_print_color(0, 3, net);
  EXPECT_STREQ(stat_text(), net);
  // A fill rewrites the whole text: the '%' in it stays as it is.
  set_status("62.50% done");
  // The text is 11 characters long, so a fill at column 12 leaves one blank before the two dashes.
  stat_fill(0, 12, 2, '-');
  EXPECT_STREQ(stat_text(), "62.50% done --");
  EXPECT_EQ(ui.status(), "62.50% done --");
}

TEST(StatusLine, FillAndBlank) {
  zt::scripted_backend ui;
  set_status("abcdefg");
  // Unlike stat_print_at, a fill inside the text keeps what follows it: columns 2 to 4 change and
  // "fg" stays.
  stat_fill(0, 2, 3, '-');
  EXPECT_STREQ(stat_text(), "ab---fg");
  stat_fill(0, 5, 4, '*');  // passes the end: the text ends after the fill
  EXPECT_STREQ(stat_text(), "ab---****");
  stat_fill(0, 11, 2, '=');  // gap filled with blanks
  EXPECT_STREQ(stat_text(), "ab---****  ==");
  stat_fill(3, 0, 5, '#');  // other rows: nothing
  EXPECT_STREQ(stat_text(), "ab---****  ==");
  // Only four of the 100 dots fit, in columns 250 to 253.
  stat_fill(0, 250, 100, '.');  // cut so that the text stays within 254
  EXPECT_EQ(std::string(stat_text()).size(), 254u);
  set_status("abcdefg");
  stat_blank(3);
  EXPECT_STREQ(stat_text(), "   defg");
  // A negative count changes nothing; it does not fill backwards.
  stat_fill(0, 1, -4, 'x');
  EXPECT_STREQ(stat_text(), "   defg");
}

TEST(StatusLine, PositionColourAndClears) {
  zt::scripted_backend ui;
  set_status("hello");
  int row = -1, col = -1;
  // The column reported is the text length plus one: 6 for the five characters of "hello".
  stat_get_pos(&row, &col);
  EXPECT_EQ(row, 0);
  EXPECT_EQ(col, 6);
  // Each call returns the colour that was set before it, so the second call reads back the 5 and
  // restores 0 at once.
  EXPECT_EQ(stat_color_set(5), 0);
  EXPECT_EQ(stat_color_set(0), 5);

  stat_clear_line0();
  EXPECT_STREQ(stat_text(), "");
  stat_clear_line1();
  EXPECT_STREQ(stat_text(), " ");
  set_status("abc");
  stat_show_line1();
  EXPECT_STREQ(stat_text(), " ");
  set_status("abc");
  stat_clear();
  EXPECT_STREQ(stat_text(), " ");
  stat_clear_row(0);
  EXPECT_STREQ(stat_text(), "");
  stat_free();
}

TEST(StatusLine, LineTextsComeFromCountedMemory) {
  zt::scripted_backend ui;
  // Compared with a starting value instead of zero, so memory already in use does not matter.
  int64_t before = mem_used();
  stat_alloc();
  EXPECT_GT(mem_used(), before);
  stat_show_line1();  // line text 1 is empty until a clear: nothing written
  EXPECT_TRUE(ui.status_texts().empty());
  stat_free();
  EXPECT_EQ(mem_used(), before);
}

TEST(StatusLine, OtherRowsShowAnErrorBox) {
  zt::scripted_backend ui;
  set_status("prompt");
  // Rows 21 and 22 have no place on the status line: their text goes to an error box, formatted
  // first, and the prompt on row 0 stays.
  stat_printf(22, 0, "error %d in %s", 5, "x.ddf");
  stat_cprintf(21, 10, 2, "%s", "line 21");
  ASSERT_EQ(ui.errors().size(), 2u);
  EXPECT_EQ(ui.errors()[0], "error 5 in x.ddf");
  EXPECT_EQ(ui.errors()[1], "line 21");
  EXPECT_STREQ(stat_text(), "prompt");
  stat_clear_row(22);  // a cleared row has nothing to show
  EXPECT_EQ(ui.errors().size(), 2u);
}

TEST(StatusLine, PaneIsRepaintedOnlyWhenTheTextChanges) {
  zt::scripted_backend ui;
  stat_print("same");
  stat_print("same");
  // Another function, but the resulting text is the same, so this must not repaint either. What
  // counts is the text, not the call.
  stat_print_at(0, "same");
  stat_print("other");
  std::vector<std::string> shown = ui.status_texts(0);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], "same");
  EXPECT_EQ(shown[1], "other");
}

TEST(StatusLine, FormattedOutputIsCutAt255) {
  zt::scripted_backend ui;
  std::string arg(300, 'y');
  // A row other than 0 shows the text in a box, so the limit of 255 for formatted output is seen
  // here and not the 254 of the status line.
  stat_printf(7, 0, "%s", arg.c_str());
  ASSERT_EQ(ui.errors().size(), 1u);
  EXPECT_EQ(ui.errors()[0].size(), 255u);
}

// ---- Progress line ----------------------------------------------------------------------

uint32_t route_mode = 0;
// The status code is given the addresses of these counts, and stat_progress_step changes them in
// place. The fixture does not reset them, so a test sets those its expectations depend on.
uint32_t total = 0, left = 0, left_sel = 0, vias = 0;
int elapsed_start_col = -1;
int elapsed_shows = 0;
int elapsed_seconds = 0;

// A message file with the progress line's labels (60-byte slots, text n at
// offset (n + 1) x 60).
std::string write_messages(const zt::TempDir& dir) {
  const std::pair<int, const char*> texts[] = {
      {244, "Open:"},        {245, "Vias:"}, {246, "All"},    {247, "Time:"},
      {259, "Routing time"}, {449, "Nets"},  {450, "Window"}, {451, "Component"}};
  // The last label, text 451, starts at slot 452, so the file needs 453 slots. The zero fill also
  // ends each label within its slot.
  std::string bytes(453 * 60, '\0');
  for (const auto& [n, t] : texts) bytes.replace((n + 1) * 60, std::strlen(t), t);
  return dir.write("QRV_msg.msg", bytes);
}

// Gives the progress line all it draws from: labels from a message file, counts by pointer and a
// fake clock through hooks. TearDown unbinds them again, so no later test draws from these counts
// or hooks.
class Progress : public ::testing::Test {
 protected:
  void SetUp() override {
    elapsed_shows = 0;
    // The labels come from this file. If it can't be opened, the assertion ends SetUp and the test
    // body is skipped.
    ASSERT_EQ(message_file_open(write_messages(dir).c_str()), 0);
    stat_progress_source src;
    src.route_mode = &route_mode;
    src.total = &total;
    src.left = &left;
    src.left_selected = &left_sel;
    src.third = &vias;
    stat_progress_bind(src);
    stat_elapsed_hooks h;
    h.start = [](int col) {
      elapsed_start_col = col;
      return col;
    };
    h.show = [] { ++elapsed_shows; };
    h.stop = [] { return elapsed_seconds; };
    stat_elapsed_hooks_set(h);
  }
  void TearDown() override {
    stat_progress_bind({});
    stat_elapsed_hooks_set({});
    stat_free();
    message_file_close();
  }
  zt::TempDir dir;
  zt::scripted_backend ui;
};

TEST_F(Progress, LayoutAndPercentage) {
  route_mode = 0x101;  // scope 1 (the higher bits are not the scope)
  total = 8;
  left = 3;
  left_sel = 2;
  vias = 12;
  stat_progress_begin();
  // The same column at which "Time:" stands in the full line below.
  EXPECT_EQ(elapsed_start_col, 50);
  EXPECT_EQ(std::string(stat_text()),
            "All" + std::string(16, ' ') + "Open:" + std::string(13, ' ') + "Vias:");

  // Done is total minus left: (8 - 3) / 8 = 62.50%, right-aligned in seven columns.
  stat_progress_show();
  // The value columns lie two after each label: 5, 26 and 44.
  EXPECT_EQ(std::string(stat_text()), "All   62.50%       Open:      3      Vias:    12  Time:");
  EXPECT_EQ(elapsed_shows, 1);

  // Takes 3 off both open counts, adds 2 to the vias and redraws: 3 becomes 0, 2 becomes -1 and 12
  // becomes 14.
  stat_progress_step(3, 2);
  EXPECT_EQ(left, 0);
  // The count is unsigned, so 2 - 3 wraps round; the -1 is converted to the same unsigned value
  // for the comparison.
  EXPECT_EQ(left_sel, -1);
  EXPECT_EQ(vias, 14);
  EXPECT_EQ(std::string(stat_text()), "All  100.00%       Open:      0      Vias:    14  Time:");
  EXPECT_EQ(elapsed_shows, 2);
}

TEST_F(Progress, PercentageDoesNotOverflowOnLargeCounts) {
  route_mode = 1;
  // Scaling 2999999 by 10000 gives 29999990000, which does not fit in 32 bits. The exact share is
  // above 99.999%, and the expected 99.99 shows that it is cut, not rounded up to 100.
  total = 3000000;
  left = 1;
  stat_progress_begin();
  stat_progress_show();
  EXPECT_EQ(std::string(stat_text()).substr(5, 7), " 99.99%");
  // With no total there is nothing to divide by; the line then shows 100.00%.
  total = 0;
  left = 0;
  stat_progress_show();
  EXPECT_EQ(std::string(stat_text()).substr(5, 7), "100.00%");
}

TEST_F(Progress, OtherScopesShowNoPercentage) {
  route_mode = 2;
  total = 8;
  left = 3;
  left_sel = 2;
  vias = 0;
  stat_progress_begin();
  stat_progress_show();
  // Outside scope 1 the open count is left_sel (2), not left (3).
  EXPECT_EQ(std::string(stat_text()),
            "Nets" + std::string(15, ' ') + "Open:      2      Vias:     0  Time:");
  // The scope is read again at each show, so the label changes without another
  // stat_progress_begin.
  route_mode = 4;
  stat_progress_show();
  EXPECT_EQ(std::string(stat_text()).substr(0, 7), "Window ");
  route_mode = 8;
  stat_progress_show();
  EXPECT_EQ(std::string(stat_text()).substr(0, 10), "Component ");
  route_mode = 0;  // no scope: no label
  stat_progress_show();
  EXPECT_EQ(std::string(stat_text()).substr(0, 19), std::string(19, ' '));
}

TEST_F(Progress, ElapsedTime) {
  // 3725 s = 1 h (3600) + 2 min (120) + 5 s. The value comes from the stop hook; minutes and
  // seconds get two digits.
  elapsed_seconds = 3725;
  stat_progress_time();
  EXPECT_STREQ(stat_text(), "Routing time  1:02:05");
}

TEST(StatusServices, LibraryMessagesGoToTheStatusLine) {
  zt::scripted_backend ui;
  stat_sink_connect();
  status_sink_write("pool 50% full %s");
  EXPECT_STREQ(stat_text(), "pool 50% full %s");
  status_sink_set(nullptr);
}

// ---- Refresh, disk space, missing file ------------------------------------------------------

int refreshes = 0;

TEST(StatusServices, RefreshRunsTheHookAndUpdatesTheStatusBar) {
  zt::scripted_backend ui;
  stat_refresh_hook_set([] { ++refreshes; });
  stat_refresh();
  EXPECT_EQ(refreshes, 1);
  EXPECT_EQ(ui.hook_count("update_status_bar"), 1);
  // Takes the hook out again so that it does not outlive this test.
  stat_refresh_hook_set(nullptr);
}

std::string queried;
int64_t answer_bytes = 0;
int64_t fake_space(const std::string& folder) {
  queried = folder;
  return answer_bytes;
}

TEST(StatusServices, DiskSpaceLowAsksTheNearestExistingFolder) {
  zt::TempDir dir;
  disk_space_query_set(fake_space);
  // Neither "no" nor "such" exists, so the search climbs from the file name up to the temporary
  // folder.
  std::string missing = (dir.path() / "no" / "such" / "report.con").string();
  // The limit itself still counts as low: 262144 bytes is low, one byte more is not.
  answer_bytes = 262144;
  EXPECT_TRUE(disk_space_low(missing.c_str()));
  EXPECT_EQ(queried, dir.path().string());
  answer_bytes = 262145;
  EXPECT_FALSE(disk_space_low(missing.c_str()));
  answer_bytes = -1;  // the query failed
  EXPECT_TRUE(disk_space_low(dir.path().string().c_str()));
  EXPECT_EQ(queried, dir.path().string());
  // The low 32 bits of this number are all zero, so an answer cut to 32 bits would wrongly count
  // as low.
  answer_bytes = int64_t(1) << 40;  // far beyond 32 bits
  EXPECT_FALSE(disk_space_low(""));
  disk_space_query_set(nullptr);
  // The real query on an existing folder answers.
  EXPECT_FALSE(disk_space_low(dir.path().string().c_str()));
}

zt::scripted_backend* exit_ui = nullptr;
int exit_status = -1;
// Recorded inside the exit handler, because a check after the call could not tell whether the box
// and the beeps came before the exit.
size_t warnings_at_exit = 0;
int beeps_at_exit = 0;

TEST(StatusServices, MissingFileBeepsShowsTheBoxThenExits) {
  zt::scripted_backend ui;
  exit_ui = &ui;
  // Takes the place of the real exit. It returns, so missing_file_exit comes back to the test and
  // the checks below can run.
  missing_file_exit_handler_set([](int status) {
    exit_status = status;
    warnings_at_exit = exit_ui->warnings().size();
    beeps_at_exit = exit_ui->beeps();
    return 0;
  });
  // The %s in the path must reach the box unchanged, so the path may not be used as a format.
  missing_file_exit("/data/QRV_%s_msg.msg");
  EXPECT_EQ(exit_status, 1);
  EXPECT_EQ(warnings_at_exit, 1u);
  EXPECT_EQ(beeps_at_exit, 3);  // the error tune has three notes
  ASSERT_EQ(ui.warnings().size(), 1u);
  EXPECT_EQ(ui.warnings()[0], "Bad or missing file: /data/QRV_%s_msg.msg");
  // The beeps come before the box.
  ASSERT_FALSE(ui.log().empty());
  EXPECT_EQ(ui.log().front().kind, zt::shown_kind::beep);
  EXPECT_EQ(ui.log().back().kind, zt::shown_kind::warning);
  // The handler reads exit_ui, which points to a local of this test, so it must not stay set once
  // the test ends.
  missing_file_exit_handler_set(nullptr);
}

}  // namespace
