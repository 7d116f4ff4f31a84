/*
 * Drives the debug log through its calls and compares the file it leaves and the status text it
 * sends with expected strings. The fixture gives the log a temporary folder and swaps the status
 * sink for a function that appends to one shared string, which SetUp empties. A test switches
 * logging on, writes, and then ends or switches off the log before it reads the file. In extended
 * mode the file can be read straight after a write.
 */
#include "engine/db/debuglog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "libs/pforce/clock.h"
#include "libs/pforce/date.h"
#include "libs/rtl/status_sink.h"
#include "support/temp_dir.h"

namespace {

std::string g_status;
void capture_status(const char* text) { g_status += text; }

class DebugLog : public ::testing::Test {
 protected:
  void SetUp() override {
    g_status.clear();
    old_sink_ = status_sink_set(capture_status);
    debug_log_set_dir(tmp_.path().string().c_str());
  }
  // The log is ended while its folder and the capturing sink are still in place; the old sink
  // comes back after that.
  void TearDown() override {
    debug_log_end();
    debug_log_set(0, 0);
    debug_log_set_dir(nullptr);
    status_sink_set(old_sink_);
    fake_clock::uninstall();
  }
  std::string log_path() const { return tmp_.file("DEBUG.LOG"); }
  std::string log() const { return zt::TempDir::read(log_path()); }

  zt::TempDir tmp_;
  status_sink_fn old_sink_ = nullptr;
};

TEST_F(DebugLog, OffWritesNothing) {
  EXPECT_EQ(debug_log_enabled(), 0);
  debug_log("\n\nLoading file '%s'", "board.ddf");
  debug_log_text("text");
  for (int i = 0; i < 100; ++i) debug_log_char('-');
  debug_log_wrap();
  debug_log_stamp();
  debug_log_end();
  EXPECT_FALSE(std::filesystem::exists(log_path()));
  EXPECT_TRUE(std::filesystem::is_empty(tmp_.path()));
  EXPECT_EQ(g_status, "");
}

TEST_F(DebugLog, OnWritesFormattedLinesToTheProjectFolder) {
  debug_log_set(1, 0);
  EXPECT_EQ(std::string(debug_log_path()), log_path());
  // An outside text goes in as an argument and is never read as a format.
  debug_log("\nReading Net  '%s'", "N%d%s");
  debug_log("\nDRC-Check on layer %d", 3);
  debug_log("\n%s");  // a directive without an argument gives an empty text
  debug_log_end();
  const std::string text = log();
  const std::string head =
      "\nReading Net  'N%d%s'\nDRC-Check on layer 3\n\n\nEnded Zenoboard on  [";
  // The closing line holds a varying text in brackets, so only the start and the end are compared.
  // One of the three newlines before "Ended" comes from "\n%s".
  EXPECT_EQ(text.substr(0, head.size()), head);
  EXPECT_EQ(text.substr(text.size() - 3), "]\n\n");
  EXPECT_EQ(g_status, "\r\nLog file 'DEBUG.LOG' created\r\n");
}

// The log's lines are written by C's rules: a width is a minimum and "%*s"
// takes its width from an argument.
TEST_F(DebugLog, LinesFollowTheCRules) {
  debug_log_set(1, 0);
  debug_log("\nReading Component  '%s'%*s ", "U1", 6, "");
  debug_log("x:%6d y:%6d rot:%6d", -1234567, 25, 90);
  debug_log("\nReading Text  rot:%6d", 2700);
  debug_log(" '%s'", "N%d");
  // Switching off closes the file without the "Ended" line, so the whole text can be compared.
  debug_log_set(0, 0);
  EXPECT_EQ(log(),
            "\nReading Component  'U1'       x:-1234567 y:    25 rot:    90"
            "\nReading Text  rot:  2700 'N%d'");
}

TEST_F(DebugLog, ProgressCharactersWrapAt78) {
  debug_log_set(1, 0);
  for (int i = 0; i < 80; ++i) debug_log_char('-');
  debug_log_wrap();
  debug_log_char('V');
  debug_log_char('A');
  debug_log_text("\nline");
  debug_log_char('P');  // a text does not restart the count
  debug_log_set(0, 0);  // closes the file
  EXPECT_EQ(log(), std::string(78, '-') + "\n--\nVA\nlineP");
}

TEST_F(DebugLog, ExtendedModeClosesTheFileAfterEveryWrite) {
  debug_log_set(1, 1);
  debug_log("abc%d", 1);
  EXPECT_EQ(log(), "abc1");  // on disk at once
  debug_log_char('|');
  EXPECT_EQ(log(), "abc1|");
  debug_log_end();
  // The message appears once, although the file was closed after each write.
  EXPECT_EQ(g_status, "\r\nExtended log file 'DEBUG.LOG' created\r\n");
  EXPECT_EQ(log().substr(0, 25), "abc1|\n\nEnded Zenoboard on");
  EXPECT_EQ(log().substr(log().size() - 2), "\n\n");
}

TEST_F(DebugLog, AppendsToAnExistingLog) {
  tmp_.write("DEBUG.LOG", "earlier run\n");
  debug_log_set(1, 1);
  debug_log_text("later run\n");
  EXPECT_EQ(log(), "earlier run\nlater run\n");
}

TEST_F(DebugLog, UnwritableFolderWritesNothing) {
  // Neither folder exists, and the log must not create them.
  debug_log_set_dir((tmp_.path() / "missing" / "folder").string().c_str());
  debug_log_set(1, 0);
  debug_log("x%d", 1);
  debug_log_char('-');
  debug_log_end();
  EXPECT_EQ(g_status, "");
  EXPECT_TRUE(std::filesystem::is_empty(tmp_.path()));
}

TEST_F(DebugLog, Stamp) {
  // The arguments run year, month, day: 12 is December and 6 the day.
  fake_clock::install(0, date_to_time(2026, 12, 6, 9, 5, 7));
  debug_log_set(1, 1);
  debug_log_stamp();
  EXPECT_EQ(log(), "  [06 Dec 2026, 09:05:07]");
}

}  // namespace
