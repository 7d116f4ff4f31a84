/*
 * Writes reports as real files in a temporary folder and checks when the written text takes the
 * place of the old file. A report is opened, filled with plain stdio calls and closed; the close
 * puts the text in place or, after a write error, leaves the old contents. The scripted host
 * collects the warnings that the tests count, and the free-space query is replaced for the length
 * of a test. The last test follows the elapsed-time field of the status row on a clock it advances
 * by hand.
 */
#include "engine/files/report.h"

#include <gtest/gtest.h>

#include <string>

#include "host/errors.h"
#include "host/status.h"
#include "libs/pforce/clock.h"
#include "support/host/scripted_backend.h"
#include "support/pelib/message_files.h"
#include "support/temp_dir.h"

namespace {

int64_t plenty(const std::string&) { return int64_t{1} << 40; }
// Low enough for a close to warn, where plenty's 2^40 is not.
int64_t little(const std::string&) { return 1000; }

struct Reports : ::testing::Test {
  zt::scripted_backend host;
  zt::MessageFiles files;
  zt::TempDir dir;
  void SetUp() override {
    ASSERT_TRUE(files.ok());
    disk_space_query_set(plenty);
  }
  // The query is global and outlives the fixture, so the replacement must not reach the next test.
  void TearDown() override { disk_space_query_set(nullptr); }
};

}  // namespace

TEST_F(Reports, WrittenFileReplacesTheOldOneWithoutTrailingControlByte) {
  std::string path = dir.write("IMPORT.LOG", "old contents\n");
  FILE* f = report_file_open(path.c_str(), "w", "title not written");
  ASSERT_NE(f, nullptr);
  std::fputs("line 1\n", f);
  // Until the report is closed the old file stays.
  EXPECT_EQ(zt::TempDir::read(path), "old contents\n");
  EXPECT_EQ(report_file_end(f, path.c_str(), "closing"), 0);
  // Three blank lines part the text from the closing words, which get no line end; the title given
  // at opening is not in the file.
  EXPECT_EQ(zt::TempDir::read(path), "line 1\n\n\n\nclosing");
  EXPECT_TRUE(host.warnings().empty());
}

TEST_F(Reports, EmptyClosingTextAddsNothingAndAppendKeepsOldText) {
  std::string path = dir.write("a.log", "first\n");
  FILE* f = report_file_open(path.c_str(), "a", nullptr);
  ASSERT_NE(f, nullptr);
  std::fputs("second\n", f);
  EXPECT_EQ(report_file_end(f, path.c_str(), ""), 0);
  EXPECT_EQ(zt::TempDir::read(path), "first\nsecond\n");
}

TEST_F(Reports, WriteErrorKeepsTheOldFileAndShowsError62) {
  std::string path = dir.write("r.err", "previous report\n");
  FILE* f = report_file_open(path.c_str(), "w", nullptr);
  ASSERT_NE(f, nullptr);
  // A read on a write-only stream sets its error indicator.
  std::fgetc(f);
  ASSERT_TRUE(std::ferror(f));
  EXPECT_EQ(report_file_close(f, path.c_str()), -1);
  EXPECT_EQ(zt::TempDir::read(path), "previous report\n");
  ASSERT_EQ(host.warnings().size(), 1u);
  EXPECT_NE(host.warnings()[0].find(error_fmt(ERR_FILE_ERROR)), std::string::npos);
}

TEST_F(Reports, LowDiskShowsError62AfterWriting) {
  disk_space_query_set(little);
  std::string path = dir.file("low.con");
  FILE* f = report_file_open(path.c_str(), "w", nullptr);
  ASSERT_NE(f, nullptr);
  std::fputs("x", f);
  // Low space is a warning, not a failure: the close still returns 0 and the file is in place.
  EXPECT_EQ(report_file_close(f, path.c_str()), 0);
  EXPECT_EQ(zt::TempDir::read(path), "x");
  EXPECT_EQ(host.warnings().size(), 1u);
}

TEST_F(Reports, UncreatableFileGivesNull) {
  std::string path = dir.file("missing-folder/x.err");
  EXPECT_EQ(report_file_open(path.c_str(), "w", nullptr), nullptr);
  EXPECT_EQ(report_file_open("", "w", nullptr), nullptr);
  EXPECT_EQ(report_file_close(nullptr, path.c_str()), -1);
}

TEST_F(Reports, ElapsedTimeFieldOnTheInjectedClock) {
  int col = elapsed_start(10);
  std::string label = message_text(MSG_PROGRESS_TIME);
  EXPECT_EQ(col, 10 + static_cast<int>(label.size()) + 1);
  // The clock counts hundredths: 3725 seconds are 1 h 2 min 5 s, and the further 50 are dropped
  // both from the text shown and from the seconds returned.
  fake_clock::advance(3725 * 100 + 50);
  elapsed_show();
  std::string row0 = stat_text();
  EXPECT_EQ(row0.substr(col), " 1:02:05");
  EXPECT_EQ(row0.substr(10, label.size()), label);
  EXPECT_EQ(elapsed_stop(), 3725);
  // The first stop ended the timing, so a second one has nothing to report.
  EXPECT_EQ(elapsed_stop(), 0);

  // Right-aligned: the label ends 8 columns before the row's end.
  stat_clear();
  col = elapsed_start(-1);
  EXPECT_EQ(col, stat_cols() - 8 + 1);
  elapsed_stop();
}
