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
#include "engine/files/ext_data.h"
#include "engine/files/net_import.h"
#include "engine/files/placement.h"
#include "engine/files/shplib.h"
#include "engine/files/tech_file.h"
#include "libs/pelib/msgcat.h"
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
      // A folder is no design: named as a folder, and no log beside it.
      {dir.file("work/folder.ddf"), "folder.ddf is a folder, not a file"},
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

// A technology file named in the settings that cannot be read (a FIFO, a
// device, a missing file, one with a bad record) never stops the start or a
// new design with a box: it is reported on the status line, once per run.
TEST_F(OutsideFiles, ATechnologyFileNamedInTheSettingsThatCannotBeReadIsReportedOncePerRun) {
  zt::FifoGuard fifo(dir.file("fifo.tec"));
  ASSERT_TRUE(fifo.made());
  const std::string bad = dir.write("bad.tec", "*T 1,10,10\n*T 2,abc,10\n");
  struct row {
    std::string path;
    std::string reason;
  };
  const row rows[] = {
      {fifo.path(), "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {dir.file("missing.tec"), "does not exist"},
      {bad, "bad record 'T' at line 2"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.path);
    host.clear_log();
    tech_files = tech_file_names{};
    tech_files.trace = r.path;
    tech_files.pad_top = r.path;
    design_new();  // reads the configured technology files
    design_new();
    EXPECT_TRUE(host.warnings().empty()) << host.warnings()[0];
    int reported = 0;
    for (const std::string& t : host.status_texts())
      if (t.find("Technology file " + r.path + " not read: " + r.reason) != std::string::npos)
        ++reported;
    EXPECT_EQ(reported, 1);
  }
  tech_files = tech_file_names{};
  EXPECT_FALSE(fifo.released_a_reader());
}

// A FIFO or a folder given as a netlist, placement file or shape library
// is refused with one message that names it and says what it is.
TEST_F(OutsideFiles, NetlistPlacementAndShapeLibraryReadersRefuseAFifoOrAFolder) {
  zt::FifoGuard fifo(dir.file("fifo.net"));
  ASSERT_TRUE(fifo.made());
  fs::create_directories(dir.file("folder.net"));
  struct row {
    std::string path;
    std::string said;
  };
  const row rows[] = {
      {fifo.path(), fifo.path() + " is not a regular file"},
      {dir.file("folder.net"), dir.file("folder.net") + " is a folder, not a file"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.path);
    const char* path = r.path.c_str();
    host.clear_log();
    EXPECT_EQ(net_import_file(path, 1), 1);
    EXPECT_TRUE(warned(r.said));
    // The command names it once (no second, vaguer box).
    host.clear_log();
    net_path = r.path;
    host.yes().choose(0);
    EXPECT_EQ(net_import(0), 1);
    EXPECT_EQ(host.warnings().size(), 1u);
    EXPECT_TRUE(warned(r.said));
    host.clear_log();
    placement_read(path);
    EXPECT_TRUE(warned(r.said));
    host.clear_log();
    char name[64] = "";
    EXPECT_EQ(shp_load_lib_entry(path, 0, name), -1);
    EXPECT_TRUE(warned(r.said));
    host.clear_log();
    EXPECT_EQ(shp_load_from_file(0, path, name), -1);
    EXPECT_TRUE(warned(r.said));
  }
  net_path.clear();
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

// Every long read of an outside file polls the user break, and a file of
// another kind is refused at its start, not read to its end.
TEST_F(OutsideFiles, LongReadsStopAtTheUserBreak) {
  design_path = dir.file("board.ddf");  // logs go beside it
  // A netlist: nothing is imported.
  std::string net = "*A\n";
  while (net.size() < 3 * 64 * 1024) net += "R1-1 R2-2 R3-3 R4-4 R5-5 R6-6 \n";
  const std::string net_path = dir.write("long.net", net);
  host.abort(1);  // the first poll drops a break left over; the next one breaks
  EXPECT_EQ(net_import_file(net_path.c_str(), 1), 0);
  EXPECT_TRUE(net_import_last.interrupted);
  EXPECT_EQ(net_import_last.entries, 0);
  EXPECT_EQ(host.status(), "== Interrupted ==");

  // A technology file: the read ends and says so.
  std::string tec;
  while (tec.size() < 3 * 64 * 1024) tec += "*T 1,10,10\n";
  const std::string tec_path = dir.write("long.tec", tec);
  host.clear_log();
  host.abort(1);
  tech_read_part(tec_path.c_str(), TECH_PART_TRACE);
  EXPECT_TRUE(warned(error_fmt(ERR_READ_STOPPED, std::string("long.tec"))));
  EXPECT_EQ(tech_read_refused, 1);

  // A text library: no shape, no index kept; the next load reads it whole.
  std::string lib, last;
  for (int i = 0; lib.size() < 3 * 64 * 1024; ++i) {
    last = "PAD" + std::to_string(i);
    lib += "*S " + last +
           "\n0 0 60 0 40 100\n0 0 60 0 40 100\n0.0\n-50,-50,50,-50,50,50,-50,50,-50,-50;\n"
           "16,0,1,0,0,1;\n;\n;\n";
  }
  const std::string lib_path = dir.write("long.lib", lib);
  host.clear_log();
  host.abort(1);
  EXPECT_EQ(shp_load(lib_path.c_str(), last.c_str()), -2);
  EXPECT_TRUE(warned(error_fmt(ERR_READ_STOPPED, std::string("long.lib"))));
  host.clear_log();
  EXPECT_EQ(shp_load(lib_path.c_str(), last.c_str()), 0);
  EXPECT_TRUE(host.warnings().empty());

  // An external data file: stopped while it is read.
  std::string emn = ".HEADER\nBOARD_FILE 3.0 \"CAD\" 2026/01/01.00:00:00 1\nX MM\n.END_HEADER\n";
  while (emn.size() < 3 * 64 * 1024) emn += "# a comment line that fills the file\n";
  const std::string emn_path = dir.write("long.emn", emn);
  host.clear_log();
  host.abort(1);
  ext_board board;
  EXPECT_EQ(ext_data_read(emn_path.c_str(), &board), -1);
  EXPECT_TRUE(warned(error_fmt(ERR_READ_STOPPED, std::string("long.emn"))));
  EXPECT_TRUE(host.finished());
}

// An external data file that does not start with ".HEADER" is refused once
// its first line is read: the rest of a large file is not read.
TEST_F(OutsideFiles, AnExternalDataFileOfAnotherKindIsRefusedAtItsStart) {
  const std::string junk = std::string(
                               "\x7F"
                               "ELF\x02\x01\x01",
                               7) +
                           std::string(4 << 20, 'x');
  struct row {
    const char* what;
    std::string text;
    int line;
  };
  const row rows[] = {
      {"a program", junk, 1},
      {"another section first", "# made by hand\n\n.BOARD_OUTLINE ECAD\n" + junk, 3},
      {"a word that only starts like the header", ".HEADERS\n" + junk, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    host.clear_log();
    const std::string path = dir.write("other.emn", r.text);
    ext_board board;
    EXPECT_EQ(ext_data_read(path.c_str(), &board), -1);
    EXPECT_LE(ext_data_last_read_bytes, 64 * 1024);
    ASSERT_EQ(host.warnings().size(), 1u);
    EXPECT_NE(host.warnings()[0].find("other.emn, line " + std::to_string(r.line) +
                                      ": the file does not start with .HEADER"),
              std::string::npos)
        << host.warnings()[0];
  }
}

}  // namespace
