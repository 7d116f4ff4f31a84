// Every reader of an outside file opens only regular files within the read
// limit: a FIFO, a device, a folder or an oversized file gets a clear error
// at once (no reader waits on a FIFO or reads /dev/zero forever), the design
// in memory stays, and a long design load can be stopped with the user break.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/tech.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "engine/files/ddf_load.h"
#include "engine/files/ddf_write.h"
#include "engine/files/design_io.h"
#include "engine/files/net_import.h"
#include "engine/files/placement.h"
#include "engine/files/shplib.h"
#include "libs/rtl/fileopen.h"
#include "support/fifo_guard.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

struct OutsideFiles : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  void SetUp() override { engine_start(); }
  void TearDown() override { engine_exit(0); }

  std::set<std::string> listing(const fs::path& folder) const {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename());
    return names;
  }
  // A design of a few components in the folder; its path.
  std::string small_design() {
    boardgen_options o;
    o.components = 4;
    EXPECT_EQ(boardgen_build(o), 0);
    const std::string path = dir.file("small.ddf");
    EXPECT_EQ(ddf_save(path.c_str()), 0);
    return path;
  }
  bool warned(const std::string& part) const {
    for (const std::string& w : host.warnings())
      if (w.find(part) != std::string::npos) return true;
    return false;
  }
};

TEST_F(OutsideFiles, ADesignThatIsNoRegularFileIsRefusedAndTheDesignStays) {
  fs::create_directories(dir.file("work"));
  fs::create_directories(dir.file("work/folder.ddf"));
  zt::FifoGuard fifo(dir.file("work/fifo.ddf"));
  ASSERT_TRUE(fifo.made());
  const std::string big = dir.write("work/big.ddf", std::string(2048, '\n'));
  struct row {
    std::string path;
    const char* error;
  };
  const row rows[] = {
      {fifo.path(), "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {big, "is larger than"},
      // A folder is no design: the not-found error, and no log beside it.
      {dir.file("work/folder.ddf"), "File not found"},
      {dir.file("work/missing.ddf"), "File not found"},
  };
  const std::string good = small_design();
  ASSERT_EQ(design_load(good.c_str()), DESIGN_LOAD_OK);
  const std::string before = dump_design();
  const auto files_before = listing(dir.file("work"));
  file_read_limit_set(1024);
  for (const row& r : rows) {
    SCOPED_TRACE(r.path);
    host.clear_log();
    EXPECT_EQ(design_load(r.path.c_str()), DESIGN_LOAD_NOT_OPENED);
    EXPECT_TRUE(warned(r.error)) << (host.warnings().empty() ? "" : host.warnings()[0]);
    EXPECT_EQ(host.warnings().size(), 1u);
    EXPECT_EQ(dump_design(), before);
  }
  EXPECT_EQ(listing(dir.file("work")), files_before);
  EXPECT_TRUE(listing(dir.file("work/folder.ddf")).empty());
  EXPECT_FALSE(fifo.released_a_reader());
}

TEST_F(OutsideFiles, ATechnologyFileNamedInTheSettingsThatIsNoFileIsReportedNotWaitedOn) {
  zt::FifoGuard fifo(dir.file("fifo.tec"));
  ASSERT_TRUE(fifo.made());
  for (const std::string& path : {fifo.path(), std::string("/dev/zero")}) {
    SCOPED_TRACE(path);
    host.clear_log();
    tech_files = tech_file_names{};
    tech_files.trace = path;
    tech_files.pad_top = path;
    design_new();  // reads the configured technology files
    EXPECT_TRUE(warned("is not a regular file"));
  }
  tech_files = tech_file_names{};
  EXPECT_FALSE(fifo.released_a_reader());
}

TEST_F(OutsideFiles, NetlistPlacementAndShapeLibraryReadersRefuseAFifo) {
  zt::FifoGuard fifo(dir.file("fifo.net"));
  ASSERT_TRUE(fifo.made());
  const std::string path = fifo.path();
  EXPECT_EQ(net_import_file(path.c_str(), 1), 1);
  EXPECT_TRUE(warned("is not a regular file"));
  host.clear_log();
  placement_read(path.c_str());
  EXPECT_TRUE(warned("is not a regular file"));
  host.clear_log();
  char name[64] = "";
  EXPECT_EQ(shp_load_lib_entry(path.c_str(), 0, name), -1);
  EXPECT_TRUE(warned("is not a regular file"));
  host.clear_log();
  EXPECT_EQ(shp_load_from_file(0, path.c_str(), name), -1);
  EXPECT_TRUE(warned("is not a regular file"));
  EXPECT_FALSE(fifo.released_a_reader());
}

// A long load polls the user break; a break leaves an empty design and says
// the load was stopped (no bad-record box for the record it cut).
TEST_F(OutsideFiles, ALongLoadStopsAtTheUserBreak) {
  boardgen_options o;
  o.components = 1000;
  ASSERT_EQ(boardgen_build(o), 0);
  const std::string path = dir.file("long.ddf");
  ASSERT_EQ(ddf_save(path.c_str()), 0);
  ASSERT_GT(fs::file_size(path), 3 * 64 * 1024u);
  const std::string whole = dump_design();
  design_new();
  const std::string empty = dump_design();

  host.abort(1);  // the first poll drops a break left over; the next one breaks
  EXPECT_EQ(design_load(path.c_str()), DESIGN_LOAD_FAILED);
  ASSERT_EQ(host.warnings().size(), 1u);
  EXPECT_NE(host.warnings()[0].find("Loading long.ddf was stopped"), std::string::npos)
      << host.warnings()[0];
  EXPECT_EQ(dump_design(), empty);

  host.clear_log();
  EXPECT_EQ(design_load(path.c_str()), DESIGN_LOAD_OK);
  EXPECT_TRUE(host.warnings().empty());
  EXPECT_EQ(dump_design(), whole);
}

}  // namespace
