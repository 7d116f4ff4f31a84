// The external data file (IDF board file): the text written from a design,
// the reader's refusals and skipped records, and the placement import in
// one edit record.
#include "engine/files/ext_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/flag_bits.h"
#include "engine/db/tech.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/ext_data_import.h"
#include "engine/engine_life.h"
#include "libs/rtl/safefile.h"
#include "support/engine/board_builder.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

// A board 3600 x 2400 units with a square cutout and a round hole, its
// reference point at its lower-left corner; a through-hole part on top, a
// surface part on the bottom turned 90 degrees, a glued through-hole part
// and a via. 600 units are 12.7 mm and 500 thou.
struct ExtData : ::testing::Test {
  // Stands in for the user interface: file() and file_cancel() set the answer to the next file
  // question, and warnings() and status() hold what the engine reported.
  zt::scripted_backend host;
  zt::TempDir dir;
  void SetUp() override {
    engine_start();
    // Folder, name and path all lead into the temporary directory, where the tests look for the
    // log and the exported file. The name BRD also appears in the header of the written text.
    pcbs_folder = dir.path().string();
    design_name = "BRD";
    design_path = dir.file("BRD.ddf");
    zt::board_builder b;
    // Drill sizes are in units: 36 is written as 0.762 mm or 30 thou, and 24 as 0.508 mm. Pad type
    // 61 gets drill 0, which is why C1 has no line among the drilled holes.
    drill_set(1, 36);
    drill_set(61, 0);
    drill_set(240, 24);
    // An odd x starts a new contour: in BOARD, -1200 | 1 opens the outline and 0 | 1 the cutout,
    // which become loops 0 and 1 of the written file. The bit is not part of the position, since
    // the first corner is written as 0 and not as one unit.
    b.shape({"TH2",
             {{"1", 1, -120, 0, 0, 0xFFFFFFFFu}, {"2", 1, 120, 0, 0, 0xFFFFFFFFu}},
             {{-180 | 1, -60}, {180, -60}},
             {},
             {}})
        .shape({"SM2",
                {{"1", 61, -60, 0, 0, 0xFFFFFFFFu}, {"2", 61, 60, 0, 0, 0xFFFFFFFFu}},
                {},
                {},
                {}})
        .shape({"BOARD",
                {},
                {{-1200 | 1, -1200},
                 {2400, -1200},
                 {2400, 1200},
                 {-1200, 1200},
                 {-1200, -1200},
                 {0 | 1, 0},
                 {0, 600},
                 {600, 600},
                 {600, 0},
                 {0, 0}},
                {{1800, 600, 120, 0, 23040}},
                {}});
    // Positions in the file are relative to this point. U1 at (1200, -600) lies 2400 and 600 units
    // from it, which is 50.8 and 12.7 mm.
    board_ref = {-1200, -1200};
    // Rotations count 64 steps per degree, so 5760 is 90 degrees, and a negative value puts the
    // part on the bottom. The quote in C1's value checks the writer, which has to replace it
    // because quotes delimit strings in the file.
    b.component("U1", "TH2", 1200, -600, 0, "74HC00")
        .component("C1", "SM2", -600, 600, -5760, "1\"u")
        .component("R1", "TH2", 1200, 0, 5760, "10K")
        .via(2100, -900, 240);
    // The glued state is written as status ECAD in place of PLACED, and it makes an import leave
    // R1 where it is.
    cmp_by_name("R1")->flags |= CMP_GLUED;
  }
  void TearDown() override {
    // A failing write layer set by a test must not stay active for the next one, even when the
    // test ends early.
    safefile_reset();
    engine_exit(0);
  }
  static std::string file_with_placement(const std::string& records,
                                         const std::string& unit = "MM") {
    return ".HEADER\nBOARD_FILE 3.0 \"CAD\" 2026/01/02.03:04:05 1\nBRD " + unit +
           "\n.END_HEADER\n.PLACEMENT\n" + records + ".END_PLACEMENT\n";
  }
  std::string write(const std::string& text) { return dir.write("in.emn", text); }
};

// The time is passed in as text, so the whole file can be compared exactly. The hole circle shows
// as its centre and a point on the rim: radius 120 is 2.54 mm, hence 63.5 and 66.04 with an angle
// of 360.
TEST_F(ExtData, WrittenBoardFile) {
  EXPECT_EQ(ext_data_text(ext_unit::mm, "2026/12/17.10:11:12"),
            ".HEADER\n"
            "BOARD_FILE 3.0 \"Zuroza\" 2026/12/17.10:11:12 1\n"
            "\"BRD\" MM\n"
            ".END_HEADER\n"
            ".BOARD_OUTLINE ECAD\n"
            "1.6\n"
            "0 0 0 0\n"
            "0 76.2 0 0\n"
            "0 76.2 50.8 0\n"
            "0 0 50.8 0\n"
            "0 0 0 0\n"
            "1 25.4 25.4 0\n"
            "1 25.4 38.1 0\n"
            "1 38.1 38.1 0\n"
            "1 38.1 25.4 0\n"
            "1 25.4 25.4 0\n"
            "2 63.5 38.1 0\n"
            "2 66.04 38.1 360\n"
            ".END_BOARD_OUTLINE\n"
            ".DRILLED_HOLES\n"
            "0.762 48.26 12.7 PTH U1 PIN ECAD\n"
            "0.762 50.8 22.86 PTH R1 PIN ECAD\n"
            "0.762 50.8 27.94 PTH R1 PIN ECAD\n"
            "0.762 53.34 12.7 PTH U1 PIN ECAD\n"
            "0.508 69.85 6.35 PTH BOARD VIA ECAD\n"
            ".END_DRILLED_HOLES\n"
            ".PLACEMENT\n"
            "\"SM2\" \"1'u\" C1\n"
            "12.7 38.1 0 90 BOTTOM PLACED\n"
            "\"TH2\" \"10K\" R1\n"
            "50.8 25.4 0 90 TOP ECAD\n"
            "\"TH2\" \"74HC00\" U1\n"
            "50.8 12.7 0 0 TOP PLACED\n"
            ".END_PLACEMENT\n");
  // Thou: the same places in another unit.
  const std::string thou = ext_data_text(ext_unit::thou, "x");
  // One thou is 1.2 units: the board's 3600 x 2400 become 3000 x 2000, and U1's first pin, 2280
  // units from the reference point, lands at 1900. The 1.6 mm thickness converts to 62.99213.
  for (const char* part : {"\"BRD\" THOU\n", "62.99213\n", "0 3000 2000 0\n",
                           "30 1900 500 PTH U1 PIN ECAD\n", "500 1500 0 90 BOTTOM PLACED\n"})
    EXPECT_NE(thou.find(part), std::string::npos) << part << "\n" << thou;
}

// What is written reads back as it was: every component moved elsewhere
// (sides swapped) goes back to its place and side, in both units.
TEST_F(ExtData, PlacementReadsBackInBothUnits) {
  for (ext_unit unit : {ext_unit::mm, ext_unit::thou}) {
    SCOPED_TRACE(unit == ext_unit::mm ? "mm" : "thou");
    // A glued R1 would be left in place, and neither import could then count three moved
    // components.
    cmp_by_name("R1")->flags &= static_cast<uint8_t>(~CMP_GLUED);
    const std::string before = dump_components() + dump_pads();
    // The text has to be taken before the components move, because it is what brings them back.
    const std::string text = ext_data_text(unit, "now");

    ext_board away;
    int line = 0;
    std::string error;
    ASSERT_EQ(ext_data_parse(file_with_placement("TH2 a U1\n-12.7 -12.7 0 180 BOTTOM PLACED\n"
                                                 "SM2 b C1\n0 -25.4 0 45 TOP MCAD\n"
                                                 "TH2 c R1\n12.7 -25.4 0 270 TOP PLACED\n"),
                             &away, &line, &error),
              0)
        << error;
    ext_import_result r;
    ASSERT_EQ(ext_data_apply(away, &r), 0);
    EXPECT_EQ(r.moved, 3);
    // Without this check the final comparison would also pass if the first import had done
    // nothing.
    ASSERT_NE(dump_components() + dump_pads(), before);

    ext_board back;
    ASSERT_EQ(ext_data_parse(text, &back, &line, &error), 0) << error;
    // An empty list means that the reader accepted every placement record the writer made, quoted
    // names included.
    EXPECT_TRUE(back.skipped.empty());
    ASSERT_EQ(ext_data_apply(back, &r), 0);
    EXPECT_EQ(r.moved, 3);
    EXPECT_EQ(dump_components() + dump_pads(), before);
  }
}

TEST_F(ExtData, PositionsRotationsAndSidesRead) {
  struct row {
    const char* placement;
    const char* unit;
    int32_t x, y, rotation;  // x, y relative to the reference point
  };
  // Zero has no negative, so a bottom part at 0 degrees is kept as a full turn, -23040. Other
  // angles are first brought into one turn: -90 becomes 270 x 64 = 17280, and 472.5 becomes 112.5
  // x 64 = 7200. The last row is one unit in millimetres, with a plus sign, a lower-case unit and
  // an offset that is not zero.
  const row rows[] = {
      {"12.7 -25.4 0 90 TOP PLACED", "MM", 600, -1200, 5760},
      {"500 -1000 0 90 top placed", "THOU", 600, -1200, 5760},
      {"0 0 0 0 BOTTOM PLACED", "MM", 0, 0, -23040},
      {"0 0 0 360 BOTTOM PLACED", "MM", 0, 0, -23040},
      {"0 0 0 90 BOTTOM ECAD", "MM", 0, 0, -5760},
      {"0 0 0 -90 TOP MCAD", "MM", 0, 0, 17280},
      {"0 0 0 472.5 TOP PLACED", "MM", 0, 0, 7200},
      {"+0.0211667 0 0.5 0 TOP PLACED", "mm", 1, 0, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.placement);
    ext_board board;
    int line = 0;
    std::string error;
    ASSERT_EQ(
        ext_data_parse(file_with_placement(std::string("P V X1\n") + r.placement + "\n", r.unit),
                       &board, &line, &error),
        0)
        << error;
    ASSERT_EQ(board.placements.size(), 1u);
    const ext_placement& p = board.placements[0];
    EXPECT_EQ(p.name, "X1");
    EXPECT_EQ(p.line, 6);
    // The parser has already added the reference point, so it is subtracted again to compare with
    // the table.
    EXPECT_EQ(p.x - board_ref.x, r.x);
    EXPECT_EQ(p.y - board_ref.y, r.y);
    EXPECT_EQ(p.rotation, r.rotation);
  }
}

// A file that is not a readable board file is refused whole, with its line
// and what is wrong; the design stays as it was.
TEST_F(ExtData, BrokenFilesAreRefusedAndChangeNothing) {
  const std::string head = ".HEADER\nBOARD_FILE 3.0 x 2026/01/01.00:00:00 1\nB MM\n.END_HEADER\n";
  const std::string moves = "TH2 a U1\n0 0 0 0 TOP PLACED\n";
  struct row {
    std::string text;
    int line;
    const char* why;
  };
  const row rows[] = {
      {"", 0, "the file is empty"},
      {"# a comment\n\n", 0, "the file is empty"},
      {".PLACEMENT\n" + moves + ".END_PLACEMENT\n", 1, "the file does not start with .HEADER"},
      {".HEADER\nBOARD_FILE 3.0 x y 1\n", 2, ".HEADER is not ended"},
      {".HEADER\nBOARD_FILE 3.0 x y 1\n.PLACEMENT\n", 3, ".HEADER is not ended"},
      {".HEADER\nBOARD_FILE 3.0 x y 1\n.END_HEADER\n", 3, "the header needs two records"},
      {".HEADER\nPANEL_FILE 3.0 x y 1\nB MM\n.END_HEADER\n", 2, "not a board file (PANEL_FILE)"},
      {".HEADER\nBOARD_FILE 2.0 x y 1\nB MM\n.END_HEADER\n", 2, "version 2.0 is not 3.0"},
      {".HEADER\nBOARD_FILE\nB MM\n.END_HEADER\n", 2, "version missing is not 3.0"},
      {".HEADER\nBOARD_FILE 3.0 x y 1\nB INCH\n.END_HEADER\n", 3, "unknown unit 'INCH'"},
      {".HEADER\nBOARD_FILE 3.0 x y 1\nB\n.END_HEADER\n", 3, "unknown unit ''"},
      {".HEADER\nBOARD_FILE 3.0 \"x y 1\nB MM\n.END_HEADER\n", 2, "a quote is not closed"},
      {head + ".PLACEMENT\n" + moves, 5, ".PLACEMENT is not ended"},
      {head + ".PLACEMENT\n" + moves + ".DRILLED_HOLES\n", 8,
       ".PLACEMENT is not ended before .DRILLED_HOLES"},
      {head + moves + ".END_PLACEMENT\n", 7, ".END_PLACEMENT without its section"},
      {head + ".NOTES\n\"open\n.END_NOTES\n.PLACEMENT\n" + moves + "\"x\n.END_PLACEMENT\n" +
           ".BOARD_OUTLINE\n",
       13, ".BOARD_OUTLINE is not ended"},
  };
  const std::string before = dump_design();
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    ext_board board;
    int line = -1;
    std::string error;
    EXPECT_EQ(ext_data_parse(r.text, &board, &line, &error), -1);
    EXPECT_EQ(line, r.line);
    EXPECT_EQ(error, r.why);
    // This also holds where a complete U1 record came before the error, so a caller cannot apply
    // half a file.
    EXPECT_TRUE(board.placements.empty());

    host.clear_log();
    EXPECT_EQ(ext_data_import_file(write(r.text).c_str()), 0);
    EXPECT_EQ(dump_design(), before);
    ASSERT_EQ(host.warnings().size(), 1u);
    EXPECT_EQ(host.warnings()[0], "in.emn, line " + std::to_string(r.line) + ": " + r.why +
                                      ". The design is unchanged");
  }
  host.clear_log();
  EXPECT_EQ(ext_data_import_file(dir.file("missing.emn").c_str()), 0);
  EXPECT_EQ(host.warnings().size(), 1u);
  EXPECT_EQ(dump_design(), before);
}

// Records that cannot be read, names the design lacks, glued and unplaced
// components are left out, listed in the log and counted in a warning; the
// rest is applied.
TEST_F(ExtData, WhatIsLeftOutIsLogged) {
  const std::string path = write(
      file_with_placement("TH2 a U1\n0 0 0 0 TOP PLACED\n"       // line 6: moved
                          "TH2 b U9\n0 0 0 0 TOP PLACED\n"       // 8: not in the design
                          "SM2 c C1\n0 0 0 0 SIDEWAYS PLACED\n"  // 11: unknown side
                          "TH2 d R1\n0 50 0 0 TOP PLACED\n"      // 12: glued
                          "TH2 e U1\n25 25 0 0 TOP PLACED\n"     // 14: given twice
                          "SM2 f C1\n12,7 0 0 0 TOP PLACED\n"    // 16: not a number
                          "SM2 g C1\n0 0 0 0 TOP UNPLACED\n"     // 18: unplaced
                          "SM2 h C1\n0 0 0 0 TOP OWNED\n"        // 20: unknown status
                          "SM2 i C1\n0 0 zero 0 TOP PLACED\n"    // 22: offset not a number
                          "SM2 j C1\n0 99999 0 0 TOP PLACED\n"   // 24: outside the working area
                          "X1\n0 0 0 0 TOP PLACED\n"             // 26: too few fields
                          "SM2 k C1\n0 0 0 TOP PLACED\n"         // 28: too few fields
                          "TH2 l U1\n"));                        // 30: no second line
  // The dump lists C1 before R1, so the text up to R1's entry is C1 alone and can be compared as a
  // prefix later.
  const std::string c1 = dump_components().substr(0, dump_components().find("\nCMP R1"));
  // Skipped records do not fail the import: it returns 1 because U1 could be placed.
  EXPECT_EQ(ext_data_import_file(path.c_str()), 1);
  const cmp_rec* u1 = cmp_by_name("U1");
  EXPECT_EQ(u1->x, board_ref.x);
  EXPECT_EQ(u1->y, board_ref.y);
  EXPECT_EQ(cmp_by_name("R1")->x, 1200) << "glued";
  EXPECT_EQ(dump_components().substr(0, c1.size()), c1) << "C1 has no record that counts";

  const std::string log = zt::TempDir::read(dir.file(EXT_DATA_LOG_NAME));
  for (const char* line : {
           "line 8: U9 is not in the design",
           "line 11: C1: unknown side 'SIDEWAYS'",
           "line 12: R1 is glued: left where it is",
           "line 14: U1 given twice: the first record counts",
           "line 17: C1: position not a number or outside the working area",
           "line 18: C1 is unplaced in the file: left where it is",
           "line 21: C1: unknown status 'OWNED'",
           "line 23: C1: offset or rotation is not a number",
           "line 25: C1: position not a number or outside the working area",
           "line 26: placement record needs package, part number and reference designator",
           "line 29: C1: placement needs x, y, offset, rotation, side and status",
           "line 30: placement record without its second line",
       })
    EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
  EXPECT_NE(host.status().find("1 components moved, 0 unchanged"), std::string::npos)
      << host.status();
  ASSERT_EQ(host.warnings().size(), 1u);
  // The twelve logged lines split up as U9 not in the design, R1 and C1 left in place (glued and
  // unplaced), and nine records that were unreadable or given twice.
  EXPECT_EQ(host.warnings()[0],
            "1 components not in the design, 2 left in place, 9 records "
            "skipped: see " +
                dir.file(EXT_DATA_LOG_NAME));

  // A later import with nothing left out removes the log.
  host.clear_log();
  // U1 already stands at the reference point, so this import succeeds with nothing moved.
  EXPECT_EQ(
      ext_data_import_file(write(file_with_placement("TH2 a U1\n0 0 0 0 TOP PLACED\n")).c_str()),
      1);
  EXPECT_FALSE(std::filesystem::exists(dir.file(EXT_DATA_LOG_NAME)));
  EXPECT_NE(host.status().find("0 components moved, 1 unchanged"), std::string::npos)
      << host.status();
  EXPECT_TRUE(host.warnings().empty());
}

// Components may trade places (all pads are out before any goes back); a
// component that finds its place taken refuses the whole import.
TEST_F(ExtData, TradingPlacesWorksAClashChangesNothing) {
  cmp_by_name("R1")->flags &= static_cast<uint8_t>(~CMP_GLUED);
  // 50.8 and 25.4 mm are 2400 and 1200 units from the reference point, which is R1's place at
  // (1200, 0). Placing U1 there while R1's pads were still in the design would clash.
  const std::string swap = file_with_placement(
      "TH2 a U1\n50.8 25.4 0 90 TOP PLACED\n"   // where R1 is
      "TH2 b R1\n50.8 12.7 0 0 TOP PLACED\n");  // where U1 is
  EXPECT_EQ(ext_data_import_file(write(swap).c_str()), 1);
  EXPECT_EQ(cmp_by_name("U1")->y, 0);
  EXPECT_EQ(cmp_by_name("R1")->y, -600);

  const std::string before = dump_design();
  // The count of change marks must stay the same too: a refused import may not leave the design
  // marked as changed.
  const uint64_t marks = edit_stats_get().marks;
  host.clear_log();
  const std::string clash = file_with_placement(
      "SM2 a C1\n25.4 0 0 0 TOP PLACED\n"  // fits, but is taken back
      "TH2 b U1\n25.4 12.7 0 0 TOP PLACED\n"
      "TH2 c R1\n25.4 12.7 0 0 TOP PLACED\n");  // on U1's pads
  EXPECT_EQ(ext_data_import_file(write(clash).c_str()), 0);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(edit_stats_get().marks, marks);
  ASSERT_EQ(host.warnings().size(), 1u);
  // The message gives the place in units from the reference point: 25.4 and 12.7 mm are 1200 and
  // 600, while the design coordinates are (0, -600).
  EXPECT_EQ(host.warnings()[0], "R1 does not fit at (1200,600). The design is unchanged");
}

// The command: one edit record that marks the design changed once.
TEST_F(ExtData, ImportAndExportCommands) {
  host.file_cancel();
  EXPECT_EQ(ext_data_export_cmd(), 0);
  const std::string out = dir.file("BRD.emn");
  EXPECT_FALSE(std::filesystem::exists(out));
  host.file(out);
  EXPECT_EQ(ext_data_export_cmd(), 1);
  // The text, with the time it was written.
  const std::string text = zt::TempDir::read(out);
  std::string expected = ext_data_text(ext_unit::mm, "STAMP");
  // The export stamps the current time, so its 19 characters are copied from the written file into
  // the expected text. The 9 skips the quoted program name and the space after it.
  expected.replace(expected.find("STAMP"), 5, text.substr(text.find("\"Zuroza\" ") + 9, 19));
  EXPECT_EQ(text, expected);

  const std::string moves =
      write(file_with_placement("TH2 a U1\n0 0 0 0 TOP PLACED\n"
                                "SM2 b C1\n0 25.4 0 0 TOP PLACED\n"));
  const edit_stats before = edit_stats_get();
  host.file(moves);
  EXPECT_EQ(ext_data_import_cmd(), 1);
  // Two components move, yet there is one commit and one mark, so the whole import is a single
  // edit.
  EXPECT_EQ(edit_stats_get().commits, before.commits + 1);
  EXPECT_EQ(edit_stats_get().marks, before.marks + 1);
  EXPECT_EQ(cmp_by_name("C1")->rotation, 0) << "turned over to the top";
  EXPECT_EQ(ext_data_last_path, moves);

  // A write that fails keeps the old file.
  dir.write("BRD.emn", "old\n");
  // Reporting only half of the bytes as written imitates a full disk. The export must return 0 and
  // leave the earlier content in place.
  file_write_layer_set([](const void*, size_t size, FILE*) -> size_t { return size / 2; });
  host.file(out);
  EXPECT_EQ(ext_data_export_cmd(), 0);
  safefile_reset();
  EXPECT_EQ(zt::TempDir::read(out), "old\n");
  EXPECT_NE(host.warnings().back().find(out + " could not be saved"), std::string::npos);
}

}  // namespace
