// The swap data reader: package files (valid, broken, missing), the
// design's cache (written, read instead of the package files, rebuilt when
// broken or stale) and the checks against the components (pin counts, pins
// the shape lacks), with their error file.
#include "engine/files/swap_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/engine_life.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

// Each type as "NAME=A1 A2c1 Bi4 ..." (letter, 'i' for an internal gate,
// pin, "c<class>" when the class is not 0), types in order.
std::string describe(const swap_types& types) {
  std::string out;
  for (const swap_type& t : types) {
    if (!out.empty()) out += "; ";
    out += t.name + "=";
    bool first = true;
    for (const swap_pin& p : *t.groups) {
      if (!first) out += ' ';
      first = false;
      out += p.letter;
      if (p.internal) out += 'i';
      out += std::to_string(p.pin);
      if (p.cls) out += "c" + std::to_string(p.cls);
    }
  }
  return out;
}

// Components: U1, U2 "74hc00" on DIP14; U3 "lm,358" on SO8; R1 "10K" on a
// two-pin shape; J1 without an alias.
class SwapData : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    design_path = dir.file("BOARD.ddf");
    shape_spec dip14{"DIP14", {}, {}, {}, {}};
    static const char* const names[] = {"1", "2", "3",  "4",  "5",  "6",  "7",
                                        "8", "9", "10", "11", "12", "13", "14"};
    for (int i = 0; i < 14; ++i) dip14.pins.push_back({names[i], TH, i * 100, 0});
    shape_spec so8{"SO8", {}, {}, {}, {}};
    for (int i = 0; i < 8; ++i) so8.pins.push_back({names[i], TH, i * 100, 300});
    b.shape(dip14).shape(so8).shape({"R2", {{"1", TH, 0, 0}, {"2", TH, 200, 0}}, {}, {}, {}});
    b.component("U1", "DIP14", 0, 0, 0, "74hc00").component("U2", "DIP14", 2000, 0, 0, "74HC00");
    b.component("U3", "SO8", 0, 2000, 0, "lm,358").component("R1", "R2", 2000, 2000, 0, "10K");
    b.component("J1", "R2", 3000, 2000);
    pkg = dir.file("PKG.DAT");
    user_pkg = dir.file("USER.DAT");
    swap_pkg_files_set(pkg.c_str(), user_pkg.c_str());
  }
  void TearDown() override { engine_exit(0); }

  std::string load() { return describe(swap_data_load()); }
  std::vector<std::string> boxes() const { return ui.warnings(); }

  scripted_engine_backend ui;
  board_builder b;
  TempDir dir;
  std::string pkg, user_pkg;
};

TEST_F(SwapData, PackageFilesAsTheTableSays) {
  struct row {
    const char* what;
    const char* pkg;
    const char* types;  // describe() of the load
    const char* box;    // the format error shown, "" for none
  };
  const row rows[] = {
      {"two types of one record share its groups, the groups on the next line",
       "74HC00, LM.358 : DIP14\n (G A 1,2,3) (G B 4,5,6) (S 1,1,2);\n",
       "74HC00=A1c1 A2c1 A3c2 B4c1 B5c1 B6c2; LM.358=A1c1 A2c1 A3c2 B4c1 B5c1 B6c2", ""},
      {"names compare without case, comments after a name are skipped",
       "74hc00 (quad nand), 10k: X (G,A,1,2) (I,b,2,1);",
       "10K=A1 A2c1 Bi2 Bi1c1; 74HC00=A1 A2c1 Bi2 Bi1c1", ""},
      {"a group opened right after the package is read", "10K : R2(G A 1,2)(S 5,5);",
       "10K=A1c5 A2c5", ""},
      {"records for other part types and records without groups are skipped",
       "7400 : DIP14\n (G A 1,2,3);\nNE555 : DIP8;\n10K : R (G A 2,1);", "10K=A2 A1c1", ""},
      {"a name list ending with ';' stops the file; earlier records stay",
       "10K : R (G A 1,2);\n74HC00 ; DIP14 (G A 1,2,3);\nLM.358 : SO8 (G A 1,2,3);", "10K=A1 A2c1",
       "line 2,  : expected."},
      {"more classes than the last gate has pins", "10K : R (G A 1,2,3) (S 1,1,1,1);", "",
       "line 1, Pinswap"},
      {"a pin that is no number", "10K : R (G A 1,x);", "", "line 1, pin number expected."},
      {"an unknown group kind", "10K : R (Q A 1,2);", "", "group kind G, I or S expected."},
      {"an empty file", "", "", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    dir.write("PKG.DAT", r.pkg);
    std::remove(swap_dvc_path().c_str());
    ui.clear_log();
    EXPECT_EQ(load(), r.types);
    const std::vector<std::string> shown = boxes();
    if (*r.box) {
      ASSERT_EQ(shown.size(), 1u);
      EXPECT_NE(shown[0].find(r.box), std::string::npos) << shown[0];
      EXPECT_NE(shown[0].find("PKG.DAT"), std::string::npos) << shown[0];
    } else {
      EXPECT_EQ(shown, std::vector<std::string>{});
    }
    EXPECT_FALSE(swap_data_had_errors());
  }
}

TEST_F(SwapData, UserFileAddsToTheShippedOneAndMissingFilesGiveNoData) {
  dir.write("PKG.DAT", "10K : R (G A 1,2) (S 1,1);");
  dir.write("USER.DAT", "74HC00 : DIP14 (G A 1,2,3) (G B 4,5,6);");
  EXPECT_EQ(load(), "10K=A1c1 A2c1; 74HC00=A1 A2c1 A3c2 B4 B5c1 B6c2");
  fs::remove(pkg);
  fs::remove(user_pkg);
  fs::remove(swap_dvc_path());
  EXPECT_EQ(load(), "");
  EXPECT_EQ(boxes(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(swap_error_path()));
}

TEST_F(SwapData, TheCacheIsWrittenThenReadInsteadOfThePackageFiles) {
  dir.write("PKG.DAT", "74HC00, 10K, LM.358 : X (G A 1,2) (I B 2,1) (S 0,0);\n");
  const std::string first = load();
  EXPECT_EQ(first, "10K=A1 A2 Bi2 Bi1; 74HC00=A1 A2 Bi2 Bi1; LM.358=A1 A2 Bi2 Bi1");
  ASSERT_EQ(swap_dvc_path(), dir.file("BOARD.dvc"));
  EXPECT_EQ(TempDir::read(swap_dvc_path()).substr(0, 69),
            "10K, 74HC00, LM.358:\n(A,0,0,1)\n(A,0,0,2)\n(B,1,0,2)\n(B,1,0,1);\n");
  // The package file is gone: the cache alone gives the same data.
  fs::remove(pkg);
  EXPECT_EQ(load(), first);
  EXPECT_EQ(boxes(), std::vector<std::string>{});
}

TEST_F(SwapData, ABrokenOrStaleCacheIsRebuiltFromThePackageFiles) {
  dir.write("PKG.DAT", "10K : R (G A 1,2);");
  const std::string dvc = swap_dvc_path();
  dir.write("BOARD.dvc", "10K:\n(A,0,0,1\n(A,0,1,2);\n");
  fs::last_write_time(dvc, fs::last_write_time(pkg) + std::chrono::hours(1));
  EXPECT_EQ(load(), "10K=A1 A2c1");
  ASSERT_EQ(boxes().size(), 1u);
  EXPECT_NE(boxes()[0].find("BOARD.dvc, line 2"), std::string::npos) << boxes()[0];
  // The part types without data are named in a last record.
  EXPECT_EQ(TempDir::read(dvc).substr(0, 44), "10K:\n(A,0,0,1)\n(A,0,1,2);\n74HC00, LM.358:;\n");

  // A package file newer than the cache wins.
  ui.clear_log();
  dir.write("PKG.DAT", "10K : R (G A 2,1);");
  fs::last_write_time(dvc, fs::last_write_time(pkg) - std::chrono::hours(1));
  EXPECT_EQ(load(), "10K=A2 A1c1");
  EXPECT_EQ(boxes(), std::vector<std::string>{});
}

TEST_F(SwapData, TypesThatDisagreeWithTheirComponentsAreDroppedIntoTheErrorFile) {
  // U2 becomes a 74HC00 on SO8: the pin counts differ. LM.358's data name
  // pin 9, which SO8 lacks.
  b.component("U4", "SO8", 4000, 0, 0, "74HC00");
  dir.write("PKG.DAT", "74HC00 : X (G A 1,2);\nLM.358 : X (G A 8,9);\n10K : X (G A 1,2);");
  ui.no();
  EXPECT_EQ(load(), "10K=A1 A2c1");
  EXPECT_TRUE(swap_data_had_errors());
  ASSERT_EQ(ui.questions().size(), 1u);
  EXPECT_NE(ui.questions()[0].find("Do you want to view the error logfile"), std::string::npos);
  // The error file lies beside the design, whatever the current folder is.
  EXPECT_EQ(swap_error_path(), dir.file("ZB_SWAP.ERR"));
  const std::string log = TempDir::read(dir.file("ZB_SWAP.ERR"));
  EXPECT_NE(log.find("Pin counts differ, part type dropped: 74HC00"), std::string::npos) << log;
  EXPECT_NE(log.find("Pin missing in shape, part type dropped: LM.358"), std::string::npos) << log;
  EXPECT_NE(log.find("End of swap data check"), std::string::npos) << log;
  ui.no();
  EXPECT_EQ(swap_data_confirm(), 0);
  ui.yes();
  EXPECT_EQ(swap_data_confirm(), 1);

  // Without problems the error file goes and no question is asked.
  ui.clear_log();
  cmp_delete(cmp_by_name("U4"));
  cmp_delete(cmp_by_name("U3"));
  EXPECT_EQ(load(), "10K=A1 A2c1; 74HC00=A1 A2c1");
  EXPECT_FALSE(fs::exists(swap_error_path()));
  EXPECT_EQ(ui.questions(), std::vector<std::string>{});
  EXPECT_EQ(swap_data_confirm(), 1);
}

TEST_F(SwapData, AliasesAreNormalisedForTheLookupOnly) {
  EXPECT_EQ(swap_alias_name("  lm 358,a "), "LM_358.A");
  EXPECT_EQ(swap_alias_name("\tx\t"), "X");
  EXPECT_EQ(swap_alias_name("abcdefghijklmnopqrstuvwxyz"), "ABCDEFGHIJKLMNOPQRST");
  dir.write("PKG.DAT", "LM.358 : X (G A 1,2);");
  EXPECT_EQ(load(), "LM.358=A1 A2c1");
  EXPECT_STREQ(cmp_by_name("U3")->alias, "lm,358");  // the design is not changed
}

TEST_F(SwapData, NoPartTypesGiveNoDataAndNoErrorFile) {
  for (const char* n : {"U1", "U2", "U3", "R1"}) cmp_delete(cmp_by_name(n));
  dir.write("PKG.DAT", "10K : R (G A 1,2);");
  EXPECT_EQ(load(), "");
  EXPECT_FALSE(fs::exists(swap_error_path()));
  EXPECT_FALSE(swap_data_had_errors());
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

TEST(SwapDataShipped, ThePackageDataFileReadsWithoutErrors) {
  scripted_engine_backend ui;
  engine_start();
  swap_types types;
  for (const char* n : {"10K", "100N", "LM358", "LM324", "74HC00", "74HC04", "74HC244", "NE555"}) {
    swap_type t;
    t.name = n;
    types.push_back(t);
  }
  const std::string path = source_path("resources/swap/PKG.DAT");
  EXPECT_EQ(swap_pkg_parse(path.c_str(), types, nullptr), 1);
  EXPECT_EQ(ui.warnings(), std::vector<std::string>{});
  EXPECT_EQ(describe({types[2]}), "LM358=A1 A2c1 A3c2 B7 B6c1 B5c2");
  EXPECT_EQ(describe({types[6]}).substr(0, 22), "74HC244=Ai2 Ai18c1 Bi4");
  EXPECT_FALSE(types[7].groups);  // a record without groups
  engine_exit(0);
}

}  // namespace
}  // namespace zt
