#include "engine/files/placement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
#include "engine/engine_life.h"
#include "engine/files/ddf_load.h"
#include "engine/files/shplib.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/mem.h"
#include "support/engine/board_builder.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

// A board with the default area and the fixture library in slot 0.
struct Placement : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  zt::board_builder b;
  void SetUp() override {
    lib_folder = dir.path().string();
    dir.write("text.LIB", zt::test_data_text("import/text.LIB"));
    lib_slot_set(0, "TEXT");
    shplib_register();
    design_path = dir.file("BOARD.ddf");
    grid_size = 60;
    // The texts of the reports.
    message_file_open(message_file_path.c_str());
    error_file_open(error_file_path.c_str());
  }
  void read(const std::string& text) { placement_read(dir.write("in.plc", text).c_str()); }
  static std::string at(const char* name) {
    const cmp_rec* c = cmp_by_name(name);
    if (!c) return "<none>";
    return std::string(c->shape->name) + " (" + std::to_string(c->x) + "," + std::to_string(c->y) +
           ") rot=" + std::to_string(c->rotation) + " /" + c->alias;
  }
};

TEST_F(Placement, FourComponentFixture) {
  ASSERT_EQ(board_min.x, -3720);
  ASSERT_EQ(board_max.y, 2384);
  read("*VERSION 4 80\n");
  EXPECT_EQ(placement_free.x, -3660) << "the free-place cursor starts beside the board";
  EXPECT_EQ(placement_free.y, 2384);
  read(zt::test_data_text("import/four.plc"));
  // U1 (NO_SHP, the narrowest) takes the first free place at 270 degrees,
  // then R2 before R10; R1 goes where the file says.
  EXPECT_EQ(at("U1"), "NO_SHP (-3420,2580) rot=17280 /");
  EXPECT_EQ(at("R1"), "R0805 (" + std::to_string(board_ref.x + 100) + "," +
                          std::to_string(board_ref.y + 200) + ") rot=5760 /10K");
  const cmp_rec* r2 = cmp_by_name("R2");
  const cmp_rec* r10 = cmp_by_name("R10");
  ASSERT_NE(r2, nullptr);
  ASSERT_NE(r10, nullptr);
  EXPECT_LT(r2->x, r10->x) << "R2 is placed before R10";
  for (const cmp_rec* c : {r2, r10, static_cast<const cmp_rec*>(cmp_by_name("U1"))}) {
    EXPECT_EQ(c->x % 60, 0);
    EXPECT_EQ(c->y % 60, 0);
    EXPECT_EQ(c->rotation, 17280);
  }
  EXPECT_EQ(placement_last.created, 4);
  EXPECT_EQ(placement_last.shapes_missing, 1);
  EXPECT_EQ(zt::TempDir::read(dir.file(PLACEMENT_LOG_NAME)),
            "\ncomponent: U1 shape: NOPE not found, NO_SHP used\n");
}

TEST_F(Placement, RotationsTerminateAndNormalise) {
  struct row {
    double degrees;
    int32_t angle;
  };
  const row rows[] = {
      {450, 5760},    {-90, -5760},    {-450, -5760},
      {0.3, 19},      {720, 0},        {-360, -23040},
      {-720, -23040}, {359.99, 23039}, {1e30, placement_rotation(std::fmod(1e30, 360.0))}};
  for (const row& r : rows) EXPECT_EQ(placement_rotation(r.degrees), r.angle) << r.degrees;
}

TEST_F(Placement, FileWithoutHeaderUsesOrientationCodes) {
  read("Q1,BC547,R0805,100,100,3,;\n");
  EXPECT_EQ(cmp_by_name("Q1")->rotation, orient_code_angle(3));
}

TEST_F(Placement, ExistingComponentsKeepTheirPlace) {
  b.shape(zt::shape_spec{"OLD", {{"1", 16, 0, 0}}, {}, {}, {}}).component("R1", "OLD", 1200, 1200);
  placement_take_shapes = 0;
  read("*VERSION 4 80\nR1,4K7,R0805,100,100,0,;\n");
  EXPECT_EQ(at("R1"), "OLD (1200,1200) rot=0 /4K7");
  placement_take_shapes = 1;
  read("*VERSION 4 80\nR1,4K7,R0805,100,100,0,;\n");
  EXPECT_EQ(at("R1"), "R0805 (1200,1200) rot=0 /4K7");
  EXPECT_EQ(placement_last.updated, 1);
}

TEST_F(Placement, RecordsEndAtABadField) {
  read("*VERSION 4 80\nA1,,R0805,100,100,0;\nA2,,R0805,300,100,0,;\n");
  EXPECT_EQ(cmp_count(), 0) << "the rotation needs a comma";
  read("*VERSION 4 80\nA1,,R0805,100,100,0,;\nA2,,R0805,x,100,0,;\nA3,,R0805,500,100,0,;\n");
  EXPECT_EQ(cmp_count(), 1);
  EXPECT_NE(host.status().find("in.plc, line 3: bad placement record 'A2'"), std::string::npos)
      << (host.status_texts().empty() ? std::string() : host.status_texts().back());
}

TEST_F(Placement, AbsurdValuesAreRefusedNotLoopedOn) {
  read(
      "*VERSION 4 80\nA1,,R0805,99999,0,0,;\nA2,,R0805,0,-2000000000,0,;\n"
      "A3,,R0805,300,300,1e30,;\nA4,,R0805,600,300,-1e30,;\n");
  EXPECT_EQ(at("A1"), "<none>");
  EXPECT_EQ(at("A2"), "<none>");
  EXPECT_NE(at("A3"), "<none>");
  EXPECT_NE(at("A4"), "<none>");
  EXPECT_EQ(placement_last.refused, 2);
  EXPECT_EQ(host.status_texts().empty(), false);
}

TEST_F(Placement, NoPlaceLeftIsReported) {
  // A shape wider than the working area never fits anywhere.
  b.shape(zt::shape_spec{"HUGE", {{"1", 16, 0, 0}}, {{-30000, 0}, {30000, 0}}, {}, {}});
  read("*VERSION 4 80\nH1,,HUGE,0,0,0,;\n");
  EXPECT_EQ(at("H1"), "<none>");
  EXPECT_EQ(placement_last.not_placed, 1);
  EXPECT_NE(zt::TempDir::read(dir.file(PLACEMENT_LOG_NAME)).find("H1 not placed"),
            std::string::npos);
}

// A shape whose pads name a code that neither the design nor the built-in
// technology defines would give pads without copper: the component gets
// the fallback shape, and the log says why. A code the built-in technology
// defines is taken into the design.
TEST_F(Placement, ShapesWithUndefinedPadCodesGetTheFallback) {
  b.shape(zt::shape_spec{"ODD", {{"1", 120, 0, 0}}, {}, {}, {}});
  for (int g = 0; g < PAD_GROUPS; ++g) *pad_shape_edit(g, 53) = pad_shape{};
  drill_set(53, 0);
  b.shape(zt::shape_spec{"SO", {{"1", 53, 0, 0}}, {}, {}, {}});
  read("*VERSION 4 80\nQ1,,ODD,0,0,0,;\nQ2,,SO,0,0,0,;\n");
  EXPECT_STREQ(cmp_by_name("Q1")->shape->name, "NO_SHP");
  EXPECT_STREQ(cmp_by_name("Q2")->shape->name, "SO");
  EXPECT_TRUE(pad_code_defined(53));
  EXPECT_FALSE(pad_code_defined(120));
  EXPECT_EQ(zt::TempDir::read(dir.file(PLACEMENT_LOG_NAME)),
            "\ncomponent: Q1 shape: ODD pad codes 120 not defined, NO_SHP used\n");
}

TEST_F(Placement, MissingShapeAndFallbackPlaceNothing) {
  lib_slot_set(0, "");
  read("*VERSION 4 80\nA1,,R0805,100,100,0,;\nA2,,NOPE,0,0,0,;\n");
  EXPECT_EQ(cmp_count(), 0);
  EXPECT_EQ(host.warnings().size(), 1u);
  // A second read leaves nothing behind either (the first one warms up the
  // status buffers).
  const auto used = mem_used();
  read("*VERSION 4 80\nA1,,R0805,100,100,0,;\nA2,,NOPE,0,0,0,;\n");
  EXPECT_EQ(mem_used(), used);
}

TEST_F(Placement, BadHeaderAndMissingFile) {
  read("*VERSIO 4 80\nA1,,R0805,100,100,0,;\n");
  placement_read(dir.file("none.plc").c_str());
  read("*VERSION x\n");
  EXPECT_EQ(cmp_count(), 0);
  EXPECT_EQ(host.warnings().size(), 3u);
}

TEST_F(Placement, ExtentCoversBoardAndComponents) {
  read("*VERSION 4 80\nA1,,R0805,0,0,0,;\n");
  int32_t x0, y0, x1, y1;
  design_extent(&x0, &y0, &x1, &y1);
  EXPECT_EQ(x0, board_min.x);
  EXPECT_EQ(y0, board_min.y);
  EXPECT_EQ(x1, board_max.x);
  EXPECT_GT(y1, board_max.y) << "A1 lies above the board";
}

TEST_F(Placement, CommandAsksForFileAndShapes) {
  b.shape(zt::shape_spec{"OLD", {{"1", 16, 0, 0}}, {}, {}, {}}).component("R1", "OLD", 1200, 1200);
  const std::string path = dir.write("job.plc", "*VERSION 4 80\nR1,1K,R0805,0,0,0,;\n");
  host.file(path).no();
  EXPECT_EQ(placement_import(), 1);
  EXPECT_EQ(at("R1"), "OLD (1200,1200) rot=0 /1K");
  EXPECT_EQ(plc_path, path);
  EXPECT_EQ(net_path, dir.file("job.net"));
  host.file_cancel();
  EXPECT_EQ(placement_import(), 1);
  EXPECT_TRUE(host.finished());
}

// A missing design whose placement file lies above the PCBs folder is built
// from that file and its netlist.
struct PlacementFallback : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  void SetUp() override { engine_start(); }
  void TearDown() override { engine_exit(0); }
};

TEST_F(PlacementFallback, DesignLoaderImportsPlacementAndNetlist) {
  std::filesystem::create_directories(dir.file("PCBS"));
  pcbs_folder = dir.file("PCBS");
  lib_folder = dir.path().string();
  dir.write("text.LIB", zt::test_data_text("import/text.LIB"));
  lib_slot_set(0, "TEXT");
  dir.write("JOB.plc", "*VERSION 4 80\nR1,1K,R0805,100,100,0,;\nC1,1N,R0805,400,100,0,;\n");
  dir.write("JOB.net", zt::test_data_text("import/two.net"));
  design_path = dir.file("PCBS/JOB.ddf");
  EXPECT_EQ(ddf_load(), 0);
  EXPECT_EQ(cmp_count(), 2);
  EXPECT_NE(dump_nets().find("name=\"VCC\""), std::string::npos);
  EXPECT_EQ(design_modified, 1);
  EXPECT_TRUE(host.warnings().empty());
}

// A design that is there but cannot be opened is never replaced by one built
// from its placement file: the error names the file and the reason, and the
// design in memory stays as it was.
TEST_F(PlacementFallback, ADesignThatCannotBeOpenedIsNotBuiltFromItsPlacement) {
  std::filesystem::create_directories(dir.file("PCBS"));
  pcbs_folder = dir.file("PCBS");
  dir.write("JOB.plc", "*VERSION 4 80\nR1,1K,NO_SHP,100,100,0,;\n");
  // A link to itself: there, but no open succeeds (as root too).
  const std::string path = dir.file("PCBS/JOB.ddf");
  std::filesystem::create_symlink("JOB.ddf", path);
  const std::string before = dump_design();
  design_path = path;
  EXPECT_EQ(ddf_load(), DDF_LOAD_MISSING);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(design_modified, 0);
  ASSERT_EQ(host.warnings().size(), 1u);
  EXPECT_NE(host.warnings()[0].find(
                error_fmt(ERR_FILE_CANNOT_OPEN, path, std::string(std::strerror(ELOOP)))),
            std::string::npos)
      << host.warnings()[0];
  if (::geteuid() != 0) {
    // A design without read permission.
    std::filesystem::remove(path);
    dir.write("PCBS/JOB.ddf", zt::test_data_text("designs/min480.ddf"));
    ::chmod(path.c_str(), 0);
    host.clear_log();
    EXPECT_EQ(ddf_load(path.c_str()), DDF_LOAD_MISSING);
    EXPECT_EQ(dump_design(), before);
    ASSERT_EQ(host.warnings().size(), 1u);
    EXPECT_NE(host.warnings()[0].find(std::strerror(EACCES)), std::string::npos);
  }
}

}  // namespace
