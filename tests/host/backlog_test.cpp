// The back-annotation and design logs kept beside the design.
#include "host/backlog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

// The design path the logs see, as the engine would report it.
std::string design_path;

class Backlog : public ::testing::Test {
 protected:
  void SetUp() override {
    backlog_design_path_source_set([] { return design_path; });
  }
  void TearDown() override {
    design_path.clear();
    backlog_design_path_source_set(nullptr);
  }
  zt::TempDir dir;
  zt::scripted_backend ui;  // fake clock at 2026-01-01 00:00:00 UTC
};

TEST_F(Backlog, NothingWithoutADesignPath) {
  design_path.clear();
  EXPECT_EQ(backanno_log_entry(1, "U1"), 0);
  EXPECT_EQ(design_log_entry(12), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(Backlog, EntriesHoldKindAndTextsUpToTheFirstNull) {
  design_path = dir.file("board.ddf");
  EXPECT_EQ(backanno_log_entry(2, "U7", "74HC00", "DIP14"), 0);
  ui.advance_ms(61000);
  EXPECT_EQ(backanno_log_entry(1, "R3", nullptr, "ignored", "ignored"), 0);
  EXPECT_EQ(backanno_log_entry(6), 0);

  const std::string path = dir.file("board.bal");
  EXPECT_EQ(zt::TempDir::read(path),
            "# zuroza back-annotation log 1\n"
            "2026-01-01T00:00:00Z\t2\tU7\t74HC00\tDIP14\n"
            "2026-01-01T00:01:01Z\t1\tR3\n"
            "2026-01-01T00:01:01Z\t6\n");
  std::vector<backlog_entry> entries;
  ASSERT_EQ(backlog_read(path, &entries), 0);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].kind, 2);
  EXPECT_EQ(entries[0].time, zt::scripted_backend::kWallStart);
  EXPECT_EQ(entries[0].texts, (std::vector<std::string>{"U7", "74HC00", "DIP14"}));
  EXPECT_EQ(entries[1].texts, std::vector<std::string>{"R3"});
  EXPECT_EQ(entries[1].time, zt::scripted_backend::kWallStart + 61);
  EXPECT_TRUE(entries[2].texts.empty());
}

TEST_F(Backlog, DesignLogBesideTheDesign) {
  design_path = dir.file("proj.v2.ddf");
  EXPECT_EQ(design_log_entry(12), 0);
  EXPECT_EQ(design_log_entry(21), 0);
  std::vector<backlog_entry> entries;
  ASSERT_EQ(backlog_read(dir.file("proj.v2.dml"), &entries), 0);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].kind, 12);
  EXPECT_EQ(entries[1].kind, 21);
  EXPECT_FALSE(std::filesystem::exists(dir.file("proj.v2.bal")));
}

TEST(BacklogPaths, ExtensionOfTheFileNameOnly) {
  EXPECT_EQ(backanno_log_path("/p/board.ddf"), "/p/board.bal");
  EXPECT_EQ(backanno_log_path("/p.d/board"), "/p.d/board.bal");
  EXPECT_EQ(design_log_path("C:\\pcbs.x\\board"), "C:\\pcbs.x\\board.dml");
  EXPECT_EQ(design_log_path("/p/.hidden"), "/p/.hidden.dml");
  EXPECT_EQ(design_log_path(""), "");
}

TEST(BacklogFormat, SeparatorsInTextsAreEscaped) {
  backlog_entry e;
  e.time = 0;
  e.kind = 10;
  e.texts = {"NET\tA", "line\nbreak\r", "back\\slash", "", "50%s"};
  std::string line = backlog_format(e);
  EXPECT_EQ(line, "1970-01-01T00:00:00Z\t10\tNET\\tA\tline\\nbreak\\r\tback\\\\slash\t\t50%s");
  EXPECT_EQ(line.find('\n'), std::string::npos);
  backlog_entry back;
  ASSERT_TRUE(backlog_parse(line, &back));
  EXPECT_EQ(back.kind, 10);
  EXPECT_EQ(back.time, 0);
  EXPECT_EQ(back.texts, e.texts);
  // Latin-1 bytes pass unchanged.
  e.texts = {
      "\xB5"
      "F"};
  ASSERT_TRUE(backlog_parse(backlog_format(e), &back));
  EXPECT_EQ(back.texts, e.texts);
}

TEST(BacklogFormat, MalformedLinesAreRefused) {
  backlog_entry e;
  const char* bad[] = {
      "",
      "2026-01-01T00:00:00Z",
      "2026-01-01 00:00:00\t2",
      "2026-13-01T00:00:00Z\t2",
      "2026-01-01T00:00:00Z\tx",
      "2026-01-01T00:00:00Z\t2\tbad\\q",
      "2026-01-01T00:00:00Z\t2\ttrailing\\",
  };
  for (const char* l : bad) EXPECT_FALSE(backlog_parse(l, &e)) << l;
  EXPECT_TRUE(backlog_parse("2026-01-01T00:00:00Z\t-3\r", &e));  // CR LF line end
  EXPECT_EQ(e.kind, -3);
}

TEST_F(Backlog, ReadReportsMissingAndDamagedFiles) {
  std::vector<backlog_entry> entries;
  EXPECT_EQ(backlog_read(dir.file("none.bal"), &entries), -1);
  std::string p = dir.write("x.bal", "# header\n2026-01-01T00:00:00Z\t1\tA\ngarbage\n");
  EXPECT_EQ(backlog_read(p, &entries), -2);
  EXPECT_EQ(entries.size(), 1u);
}

TEST_F(Backlog, AppendKeepsForeignContentAndEndsItsLine) {
  std::string p = dir.write("board.bal", "# written elsewhere\n2026-01-01T00:00:00Z\t5\tcut");
  backlog_entry e;
  e.time = zt::scripted_backend::kWallStart;
  e.kind = 3;
  ASSERT_EQ(backlog_append(p, BACKANNO_LOG_HEADER, e), 0);
  EXPECT_EQ(zt::TempDir::read(p),
            "# written elsewhere\n2026-01-01T00:00:00Z\t5\tcut\n2026-01-01T00:00:00Z\t3\n");
  // No temporary file is left behind.
  int files = 0;
  for (const auto& f : std::filesystem::directory_iterator(dir.path()))
    files += f.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST_F(Backlog, FailedWriteKeepsTheOldLogAndTellsTheUser) {
  // The design's folder does not exist: nothing can be written.
  design_path = dir.file("gone/board.ddf");
  EXPECT_EQ(backanno_log_entry(1, "U1"), -1);
  ASSERT_EQ(ui.errors().size(), 1u);
  EXPECT_NE(ui.errors()[0].find("gone/board.bal"), std::string::npos);

  // The log's name is taken by a folder: it is left as it is.
  design_path = dir.file("board.ddf");
  std::filesystem::create_directory(dir.file("board.dml"));
  EXPECT_EQ(design_log_entry(12), -1);
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("board.dml")));
  EXPECT_EQ(ui.errors().size(), 2u);
}

}  // namespace

namespace {

// Opening a design notes its entry; the log is written only with the next
// entry of the same design, so a design that is only looked at leaves no file.
TEST_F(Backlog, ANotedEntryIsWrittenOnlyWithTheNextEntryOfTheSameDesign) {
  design_path = dir.file("a.ddf");
  design_log_defer(3);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
  EXPECT_EQ(design_log_entry(12), 0);
  std::vector<backlog_entry> entries;
  ASSERT_EQ(backlog_read(dir.file("a.dml"), &entries), 0);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].kind, 3);
  EXPECT_EQ(entries[1].kind, 12);
  // Noted for another design: dropped when the design changes.
  design_log_defer(3);
  design_path = dir.file("b.ddf");
  EXPECT_EQ(design_log_entry(13), 0);
  ASSERT_EQ(backlog_read(dir.file("b.dml"), &entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].kind, 13);
  ASSERT_EQ(backlog_read(dir.file("a.dml"), &entries), 0);
  EXPECT_EQ(entries.size(), 2u);
  // A back-annotation entry does not carry the design log's noted entry.
  design_path = dir.file("c.ddf");
  design_log_defer(3);
  EXPECT_EQ(backanno_log_entry(1, "U1"), 0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("c.dml")));
}

TEST_F(Backlog, ALogThatCannotBeWrittenIsReportedOnce) {
  design_path = dir.file("board.ddf");
  std::filesystem::create_directory(dir.file("board.dml"));  // the log's name is taken
  design_log_defer(3);
  EXPECT_TRUE(ui.errors().empty());
  EXPECT_EQ(design_log_entry(12), -1);
  EXPECT_EQ(design_log_entry(13), -1);
  EXPECT_EQ(design_log_entry(12), -1);
  ASSERT_EQ(ui.errors().size(), 1u);
  EXPECT_NE(ui.errors()[0].find("board.dml"), std::string::npos);
  // Another log is reported on its own.
  design_path = dir.file("gone/board.ddf");
  EXPECT_EQ(backanno_log_entry(1, "U1"), -1);
  EXPECT_EQ(ui.errors().size(), 2u);
  backlog_reset();
  backlog_design_path_source_set([] { return design_path; });
  EXPECT_EQ(backanno_log_entry(1, "U1"), -1);
  EXPECT_EQ(ui.errors().size(), 3u);
}

// A held run's entries are written together when the last hold ends, in
// order and with their own times, and nothing before; a failed write
// reports as an entry would.
TEST_F(Backlog, HeldEntriesAreWrittenOnceWhenTheLastHoldEnds) {
  design_path = dir.file("board.ddf");
  EXPECT_EQ(backanno_log_entry(13, "U1", "1", "U1", "2"), 0);
  backanno_log_hold_begin();
  backanno_log_hold_begin();
  EXPECT_EQ(backanno_log_entry(12, "U1", "A", "U2", "B"), 0);
  ui.advance_ms(2000);
  EXPECT_EQ(backanno_log_entry(12, "U2", "B", "U1", "A"), 0);
  EXPECT_EQ(backanno_log_hold_end(), 0);
  std::vector<backlog_entry> entries;
  ASSERT_EQ(backlog_read(dir.file("board.bal"), &entries), 0);
  EXPECT_EQ(entries.size(), 1u);  // still held
  EXPECT_EQ(backanno_log_hold_end(), 0);
  ASSERT_EQ(backlog_read(dir.file("board.bal"), &entries), 0);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].texts, (std::vector<std::string>{"U1", "A", "U2", "B"}));
  EXPECT_EQ(entries[2].time, entries[1].time + 2);
  // Nothing held: nothing written; an end without a begin does nothing.
  EXPECT_EQ(backanno_log_hold_end(), 0);
  backanno_log_hold_begin();
  EXPECT_EQ(backanno_log_hold_end(), 0);
  ASSERT_EQ(backlog_read(dir.file("board.bal"), &entries), 0);
  EXPECT_EQ(entries.size(), 3u);
  // A log that cannot be written: the end says so.
  design_path = dir.file("gone/board.ddf");
  backanno_log_hold_begin();
  EXPECT_EQ(backanno_log_entry(12, "U1", "A", "U2", "B"), 0);
  EXPECT_EQ(backanno_log_hold_end(), -1);
  EXPECT_EQ(ui.errors().size(), 1u);
}

}  // namespace
