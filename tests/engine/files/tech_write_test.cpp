#include "engine/files/tech_write.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/tech.h"
#include "engine/engine_life.h"
#include "engine/files/tech_file.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/safefile.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

struct TechWrite : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  void SetUp() override {
    engine_start();
    pcbs_folder = dir.path().string();
  }
  void TearDown() override {
    safefile_reset();
    engine_exit(0);
  }
  // A technology unlike the defaults in every part the file carries: pad
  // rows of each group (a via code among them, a default row made zero, a
  // negative corner), D-codes, drills, the tolerance and trace codes.
  static void change_technology() {
    for (int g = 0; g < PAD_GROUPS; ++g) {
      *pad_shape_edit(g, 7) = {10 + g, 12, 30, -4, 6, 11, 12, 200, 255};
      *pad_shape_edit(g, 245) = {20, 20, 40, 20, 8 + g, 0, 0, 0, 0};
      for (int c = 0; c < PAD_CODES; c += 3) *pad_shape_edit(g, c) = {};
    }
    drill_set(7, 33);
    drill_set(245, 0);
    drill_set(0, 25);
    drill_tolerance = 5;
    for (int c = 0; c < TRC_CODES; ++c) {
      trc_code_width_set(c, 3 * c);
      trc_code_clearance_set(c, 31 - c);
    }
    tech_changed();
  }
};

// Written, then read into a new design through the technology file reader:
// the same tables.
TEST_F(TechWrite, ExportedTechnologyReadsBackIntoANewDesign) {
  const std::string defaults = dump_tech();
  change_technology();
  const std::string changed = dump_tech();
  ASSERT_NE(changed, defaults);
  const std::string path = dir.file("rules.tec");
  ASSERT_EQ(tech_write_file(path), TECH_WRITE_OK);

  design_new();
  // The drill tolerance is kept by a new design (it is a setting as much as
  // a design value); another value shows that the file gives it.
  drill_tolerance = 0;
  ASSERT_NE(dump_tech(), changed);
  host.file(path);
  tech_load_all();
  EXPECT_EQ(tech_bad_records, 0);
  EXPECT_TRUE(host.warnings().empty());
  EXPECT_EQ(dump_tech(), changed);
}

// A value the reader would refuse is not written: the error is shown and a
// file already there stays.
TEST_F(TechWrite, ValuesTheReaderRefusesAreNotWritten) {
  struct row {
    const char* what;
    void (*change)();
    const char* error;
  };
  const row rows[] = {
      {"pad size over 16 bits", [] { pad_shape_edit(PAD_GROUP_BOTTOM, 9)->y = 40000; },
       "pad code 9, group 2: size 40000 over 16 bits"},
      {"negative drill", [] { drill_set(12, -4); }, "drill of pad code 12"},
      {"trace wider than the working area", [] { trc_code_width_set(4, WORLD_LIMIT + 1); },
       "trace code 4"},
      {"tolerance", [] { drill_tolerance = -1; }, "drill tolerance"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    engine_exit(0);
    engine_start();
    host.clear_log();
    r.change();
    const std::string old = dir.write("old.tec", "old\n");
    EXPECT_EQ(tech_write_file(old), TECH_WRITE_REFUSED);
    EXPECT_EQ(zt::TempDir::read(old), "old\n");
    ASSERT_EQ(host.warnings().size(), 1u);
    EXPECT_NE(host.warnings()[0].find(r.error), std::string::npos) << host.warnings()[0];
  }
}

TEST_F(TechWrite, CommandAsksForTheFileAndKeepsTheOldOneOnFailure) {
  design_name = "BOARD7";
  host.file_cancel();
  EXPECT_EQ(tech_export_cmd(), 0);
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));

  const std::string path = dir.file("BOARD7.tec");
  host.file(path);
  EXPECT_EQ(tech_export_cmd(), 1);
  std::string text;
  ASSERT_EQ(tech_write_text(&text), TECH_WRITE_OK);
  EXPECT_EQ(zt::TempDir::read(path), text);
  EXPECT_EQ(text.rfind("*V 4 80\n", 0), 0u);
  EXPECT_NE(host.status().find("BOARD7.tec written"), std::string::npos) << host.status();

  // A write that stops half-way (a full disk): the old file stays whole and
  // the error names the file.
  dir.write("BOARD7.tec", "old\n");
  file_write_layer_set([](const void*, size_t size, FILE*) -> size_t { return size / 2; });
  host.file(path);
  EXPECT_EQ(tech_export_cmd(), 0);
  safefile_reset();
  EXPECT_EQ(zt::TempDir::read(path), "old\n");
  ASSERT_FALSE(host.warnings().empty());
  EXPECT_NE(host.warnings().back().find(path + " could not be saved"), std::string::npos)
      << host.warnings().back();
}

}  // namespace
