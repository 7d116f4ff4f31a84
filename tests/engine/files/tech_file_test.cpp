/*
 * Writes short technology files into a temporary folder, reads them with the pad, drill and trace
 * readers, and checks the global tables the readers fill. The trace table holds two entries for a
 * code c, the width at 2c and the clearance at 2c + 1, so code 2 sits at 4 and 5. Where a test
 * must show that nothing else changed, it compares the text of dump_tech() before and after.
 * Messages to the user are caught by the scripted host, which also answers the file questions of
 * the load commands.
 */
#include "engine/files/tech_file.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/db/dump.h"
#include "engine/db/shp_geom.h"
#include "engine/db/tech.h"
#include "engine/engine_life.h"
#include "support/engine/board_builder.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

// Tests overwrite the global tables freely, since the engine is started and ended around each one.
struct TechFile : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  void SetUp() override { engine_start(); }
  void TearDown() override { engine_exit(0); }
  // The name is the same on each call, so a second write replaces the first text under the same
  // path.
  std::string write(const std::string& text) { return dir.write("t.tec", text); }
};

TEST_F(TechFile, PadGroupsReadOnlyTheirOwnRecords) {
  const std::string path = write(zt::test_data_text("import/part.tec"));
  // The rows are zeroed so that the values checked below can come only from the file, not from the
  // defaults.
  pad_shape_tab[PAD_GROUP_INNER][0] = {};
  pad_shape_tab[PAD_GROUP_TOP][0] = {};
  const std::string before = dump_tech();
  tech_read_pads(path.c_str(), PAD_GROUP_INNER);
  EXPECT_EQ(dump_tech(), before);
  tech_read_pads(path.c_str(), PAD_GROUP_TOP);
  const pad_shape& p = pad_shape_tab[PAD_GROUP_TOP][0];
  EXPECT_EQ(p.x1, 24);
  EXPECT_EQ(p.x2, 24);
  EXPECT_EQ(p.y, 48);
  EXPECT_EQ(p.corner, 24);
  EXPECT_EQ(p.clearance, 11);
  EXPECT_TRUE(host.warnings().empty());
}

TEST_F(TechFile, AnyGroupRecordGoesToTheGroupRead) {
  // The P here has no group digit, unlike the "*P1" records further down, so the caller's group
  // decides where row 7 goes.
  const std::string path = write("*V 4 80\n*P 7,10,12,14,2,5,0,0,0,0\n");
  tech_read_pads(path.c_str(), PAD_GROUP_BOTTOM);
  EXPECT_EQ(pad_shape_tab[PAD_GROUP_BOTTOM][7].x2, 12);
}

TEST_F(TechFile, DrillPartKeepsTracesAndConvertsByVersion) {
  struct row {
    const char* text;
    int code;
    int diameter;
  };
  // Worked values: 8 tenths of a millimetre come to 38 table units; old code 33 moves up by 207 to
  // 240; a radius of 20 is stored as diameter 40.
  const row rows[] = {
      {"*D 5,8\n", 5, 38},               // no V record: tenths of a millimetre
      {"*V 4 19\n*D 33,50\n", 240, 50},  // old via numbering
      {"*V 4 20\n*D 33,50\n", 33, 50},   // kept
      {"*V 4 05\n*D 6,20\n", 6, 40},     // a radius
      {"*v 4 80\n*d 9,31\n", 9, 31},     // lower-case letters
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    // The added trace record would set trc_size_tab[2] to 99 if a drill read took it in.
    const std::string path = write(std::string(r.text) + "*T 1,99,98\n");
    const int32_t width1 = trc_size_tab[2];
    tech_read_part(path.c_str(), TECH_PART_DRILL);
    EXPECT_EQ(drill_tab->diameter[r.code], r.diameter);
    EXPECT_EQ(trc_size_tab[2], width1);
  }
}

TEST_F(TechFile, OldCodeAbove32BeyondTheTableIsSkipped) {
  const std::string path = write("*V 4 19\n*D 100,50\n*D 1,44\n");
  // The expected state is built by hand, with the radius half the diameter, and dumped before the
  // read.
  drill_tab->diameter[1] = 44;
  drill_tab->radius[1] = 22;
  const std::string expected = dump_tech();
  // With the diameter cleared, the dumps match only if the record after the skipped one is still
  // read: a skipped code does not end the reading.
  drill_tab->diameter[1] = 0;
  tech_read_part(path.c_str(), TECH_PART_DRILL);
  EXPECT_EQ(dump_tech(), expected) << "code 100 becomes 307 and is skipped";
}

TEST_F(TechFile, TracePartAndTolerance) {
  const std::string path = write(zt::test_data_text("import/part.tec"));
  tech_read_part(path.c_str(), TECH_PART_TRACE);
  EXPECT_EQ(trc_size_tab[2], 15);
  EXPECT_EQ(trc_size_tab[3], 11);
  // Zeroed first, so the 2 must come from the file; the tolerance is read with the drill part.
  drill_tolerance = 0;
  tech_read_part(path.c_str(), TECH_PART_DRILL);
  EXPECT_EQ(drill_tolerance, 2);
  EXPECT_EQ(drill_tab->diameter[0], 28);
}

// A bad record is abandoned whole and reported with the file, its line and
// its letter, and the reading ends there: the records before it are read,
// none after it (a file of something else is not read to its end).
TEST_F(TechFile, ReadingEndsAtTheFirstBadRecord) {
  struct row {
    const char* text;
    int part;
  };
  // Code 3 fails in three ways: a width that is no number, a clearance out of range, and a missing
  // clearance.
  const row rows[] = {
      {"*T 2,20,10\n*T 3,abc,5\n*T 4,40,12\n", TECH_PART_TRACE},
      {"*T 2,20,10\n*T 3,30,99999999\n*T 4,40,12\n", TECH_PART_TRACE},
      {"*T 2,20,10\n*T 3,30\n*T 4,40,12\n", TECH_PART_TRACE},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    host.clear_log();
    // The 7s mark the width and clearance of code 3 and the width of code 4, so a stray store
    // shows.
    trc_size_tab[6] = 7;
    trc_size_tab[7] = 7;
    trc_size_tab[8] = 7;
    tech_read_refused = 0;
    const std::string path = write(r.text);
    tech_read_part(path.c_str(), r.part);
    EXPECT_EQ(trc_size_tab[4], 20);
    EXPECT_EQ(trc_size_tab[8], 7) << "the record after the bad one is not read";
    EXPECT_EQ(tech_read_refused, 1);
    // In the last two rows the width 30 is good by itself, so it may be stored only once the whole
    // record has passed.
    EXPECT_EQ(trc_size_tab[6], 7) << "the bad record's width is not kept";
    EXPECT_EQ(trc_size_tab[7], 7);
    ASSERT_EQ(host.warnings().size(), 1u);
    EXPECT_NE(host.warnings()[0].find("t.tec, line 2: bad technology record 'T'"),
              std::string::npos)
        << host.warnings()[0];
  }
}

TEST_F(TechFile, BadPadRecordKeepsTheOldRow) {
  const std::string path = write("*V 4 80\n*P1 3,10,10,70000,5,2,0,0,0,0\n");  // Y over 16 bits
  // A copy, not a reference, as the read could otherwise change both sides of the comparison.
  const pad_shape old = pad_shape_tab[PAD_GROUP_TOP][3];
  tech_read_pads(path.c_str(), PAD_GROUP_TOP);
  EXPECT_EQ(pad_shape_tab[PAD_GROUP_TOP][3].x1, old.x1);
  EXPECT_EQ(tech_bad_records, 1);
}

// A D-code is kept in its byte, as the table's setter keeps it.
TEST_F(TechFile, DCodesBeyondAByteKeepTheirLowByte) {
  const std::string path = write("*V 4 80\n*P1 3,10,10,20,5,2,999,7,-1,0\n");
  tech_read_pads(path.c_str(), PAD_GROUP_TOP);
  EXPECT_EQ(tech_bad_records, 0);
  EXPECT_EQ(pad_shape_tab[PAD_GROUP_TOP][3].x1, 10);
  // 999 keeps 231, and the -1 in the thermal field below becomes 255.
  EXPECT_EQ(pad_shape_tab[PAD_GROUP_TOP][3].dcode_h, 999 & 0xFF);
  EXPECT_EQ(pad_shape_tab[PAD_GROUP_TOP][3].dcode_v, 7);
  EXPECT_EQ(pad_shape_tab[PAD_GROUP_TOP][3].thermal_h, 255);
}

TEST_F(TechFile, UnacceptedVersionStopsReading) {
  // The trace record is valid by itself; only the version before it keeps it out.
  const std::string path = write("*V 9 99\n*T 1,77,7\n");
  const int32_t w = trc_size_tab[2];
  tech_read_part(path.c_str(), TECH_PART_TRACE);
  EXPECT_EQ(trc_size_tab[2], w);
  EXPECT_EQ(host.warnings().size(), 1u);
}

TEST_F(TechFile, MissingFileLeavesTablesAndShowsError) {
  const std::string before = dump_tech();
  tech_read_part(dir.file("none.tec").c_str(), TECH_PART_TRACE);
  // An empty path is treated like a missing file: one warning, tables untouched.
  tech_read_pads("", PAD_GROUP_TOP);
  EXPECT_EQ(dump_tech(), before);
  EXPECT_EQ(host.warnings().size(), 2u);
}

TEST_F(TechFile, CommandsAskAndRecompute) {
  const std::string path = write("*T 1,900,800\n");
  tech_file_register();
  host.file(path);
  EXPECT_EQ(tech_load_trace(), 1);
  EXPECT_EQ(trc_size_tab[2], 900);
  EXPECT_EQ(tech_last_path, path);
  host.file_cancel();
  // This rewrites the file the last load used, so a cancelled command that fell back on
  // tech_last_path would give width 5.
  write("*T 1,5,5\n");
  EXPECT_EQ(tech_load_trace(), 1);
  EXPECT_EQ(trc_size_tab[2], 900) << "a cancelled choice changes nothing";
  // An unknown part number also returns 1, the same result as a load or a cancelled choice.
  EXPECT_EQ(tech_load_part(99), 1);
  EXPECT_TRUE(host.finished());
}

TEST_F(TechFile, ShippedFileHoldsTheDefaultTables) {
  // The defaults stay in place during the reads, so a value in the shipped file that differs from
  // them changes the dump.
  const std::string before = dump_tech();
  const std::string path = zt::source_path("resources/tech/DEFAULT.tec");
  tech_read_pads(path.c_str(), PAD_GROUP_INNER);
  tech_read_pads(path.c_str(), PAD_GROUP_TOP);
  tech_read_pads(path.c_str(), PAD_GROUP_BOTTOM);
  tech_read_part(path.c_str(), TECH_PART_DRILL);
  tech_read_part(path.c_str(), TECH_PART_TRACE);
  EXPECT_EQ(dump_tech(), before);
  EXPECT_TRUE(host.warnings().empty());
}

}  // namespace

namespace {

// Engine start registers the readers: the configured files are read with the
// defaults, and shapes come from the shipped library.
TEST_F(TechFile, EngineStartRegistersTheReaders) {
  // The path is set after the engine has started, so tech_defaults() is called again to read it;
  // code 5 lands at 10 and 11.
  tech_files.trace = write("*T 5,123,45\n");
  tech_defaults();
  EXPECT_EQ(trc_size_tab[10], 123);
  EXPECT_EQ(trc_size_tab[11], 45);
  EXPECT_NE(shp_find_or_load("NO_SHP"), nullptr);
}

}  // namespace
