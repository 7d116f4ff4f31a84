// The design-file tool of the command line (ddfdump): the dump, --refill,
// --save, --check with its counts and reports, --time, --help, and its
// statuses.
#include "engine/ddf_tool.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "engine/files/ddf_write.h"
#include "libs/pelib/msgcat.h"
#include "msg_ids.h"
#include "support/engine/board_builder.h"
#include "support/fifo_guard.h"
#include "support/golden.h"
#include "support/host/scripted_backend.h"
#include "support/planted_link.h"
#include "support/temp_dir.h"

namespace {

struct tool_run {
  int status = 0;
  std::string out, err;
};

// Runs the tool with the arguments, its two streams caught in memory.
tool_run run(std::vector<std::string> args) {
  args.insert(args.begin(), "ddfdump");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  char *out_buf = nullptr, *err_buf = nullptr;
  size_t out_size = 0, err_size = 0;
  FILE* out = open_memstream(&out_buf, &out_size);
  FILE* err = open_memstream(&err_buf, &err_size);
  tool_run r;
  r.status = ddf_tool_run(static_cast<int>(argv.size()), argv.data(), out, err);
  std::fclose(out);
  std::fclose(err);
  r.out.assign(out_buf, out_size);
  r.err.assign(err_buf, err_size);
  std::free(out_buf);
  std::free(err_buf);
  return r;
}

// The full fixture with a second resistor R2 whose pins copper does not
// reach (two open connections) and a segment of net SIG across the GND trace
// (two failing objects, one error position where they cross).
std::string checked_design() {
  return zt::test_data_text("designs/full480.ddf") +
         "*C R2 /4,7K R0805\n1000,0,0,0,-100,0,50,60,100,0,100,0,50,60,100\n"
         "-60000,-60000,0,0,0,-1.0,0\n0 1\n1 1\n;\n"
         "*LV 1 -300 -200 -300 200 1 2 0\n";
}

// A generated board of a few parts with its traces routed, saved as a
// design file with the routing directions the generator gives its layers,
// or with none (`directions` false).
std::string generated_design(const zt::TempDir& dir, bool directions = true) {
  const std::string path = dir.file("gen.ddf");
  engine_start();
  boardgen_options o;
  o.components = 4;
  o.seed = 3;
  o.realistic = true;
  o.pours = false;
  EXPECT_EQ(boardgen_build(o), 0);
  if (!directions)
    for (uint8_t& d : layer_dir) d = 0;
  EXPECT_EQ(ddf_save(path.c_str()), DDF_WRITE_OK);
  engine_exit(0);
  return path;
}

struct DdfTool : ::testing::Test {
  zt::scripted_backend host;  // boxes go to the tool's error stream
  zt::TempDir dir;
};

}  // namespace

TEST_F(DdfTool, DumpsALoadedDesign) {
  const std::string path = dir.write("full480.ddf", zt::test_data_text("designs/full480.ddf"));
  const tool_run r = run({path});
  EXPECT_EQ(r.status, DDF_TOOL_OK);
  EXPECT_EQ(r.out, zt::golden_text("designs/full480.dump", r.out));
  EXPECT_EQ(r.err, "");
}

TEST_F(DdfTool, SaveWritesWhatReadsBackTheSameAndAgainTheSameBytes) {
  const std::string path = dir.write("in.ddf", checked_design());
  const std::string once = dir.file("once.ddf"), twice = dir.file("twice.ddf");
  const tool_run saved = run({"--save", once, path});
  ASSERT_EQ(saved.status, DDF_TOOL_OK) << saved.err;
  EXPECT_EQ(saved.out, "");
  ASSERT_EQ(run({"--save", twice, once}).status, DDF_TOOL_OK);
  EXPECT_EQ(zt::TempDir::read(once), zt::TempDir::read(twice));
  const tool_run a = run({path}), b = run({once});
  EXPECT_EQ(a.out, b.out);
  EXPECT_NE(b.out.find("CMP R2 /4,7K shape=R0805"), std::string::npos);
}

TEST_F(DdfTool, CheckPrintsOneLinePerCheckAndWritesTheReportsBesideTheDesign) {
  const std::string path = dir.write("board.ddf", checked_design());
  const tool_run r = run({"--check", path});
  ASSERT_EQ(r.status, DDF_TOOL_OK) << r.err;
  EXPECT_TRUE(std::regex_match(r.out, std::regex("connectivity check: 2 open connections, "
                                                 "[0-9]+\\.[0-9]{2} s\n"
                                                 "design-rule check: 2 failing objects, 1 error "
                                                 "positions, [0-9]+\\.[0-9]{2} s\n")))
      << r.out;
  const std::string con = zt::TempDir::read(dir.file("board.con"));
  EXPECT_NE(con.find("R2 pin 1"), std::string::npos) << con;
  const std::string err = zt::TempDir::read(dir.file("board.err"));
  EXPECT_NE(err.find("Errors in layer"), std::string::npos) << err;
  // --time adds the load and save times; the save goes to a folder of its
  // own, never beside the design.
  const tool_run timed = run({"--check", "--time", path});
  ASSERT_EQ(timed.status, DDF_TOOL_OK) << timed.err;
  EXPECT_TRUE(
      std::regex_search(timed.out, std::regex("^load: [0-9]+\\.[0-9]{2} s\nsave: "
                                              "[0-9]+\\.[0-9]{2} s\nconnectivity check: 2 ")))
      << timed.out;
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.exists();
  EXPECT_EQ(files, 3);  // board.ddf, board.con, board.err
}

// --route --strip: every trace and via taken away, Route All, the routed
// design saved and both checks run on it, their reports beside the saved
// file; the counts of the routed line agree with the connectivity check's.
TEST_F(DdfTool, RouteStripsRoutesSavesAndChecks) {
  const std::string path = generated_design(dir);
  const std::string out = dir.file("routed.ddf");
  const tool_run r = run({"--route", "--strip", path, "--save", out});
  ASSERT_EQ(r.status, DDF_TOOL_OK) << r.err;
  std::smatch m;
  ASSERT_TRUE(std::regex_match(
      r.out, m,
      std::regex("stripped: ([0-9]+) copper objects, ([0-9]+) vias\n"
                 "routed: ([0-9]+) of ([0-9]+) connections, ([0-9]+) vias, [0-9]+\\.[0-9]{2} s\n"
                 "connectivity check: ([0-9]+) open connections, [0-9]+\\.[0-9]{2} s\n"
                 "design-rule check: 0 failing objects, 0 error positions, [0-9]+\\.[0-9]{2} s\n")))
      << r.out;
  EXPECT_GT(std::stoi(m[1]), 0);
  const int routed = std::stoi(m[3]), open = std::stoi(m[4]);
  EXPECT_GT(routed, 0);
  EXPECT_EQ(std::stoi(m[6]), open - routed);
  EXPECT_TRUE(std::filesystem::exists(dir.file("routed.con")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("routed.err")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("gen.con")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("gen.err")));
  // The saved design holds the routed copper; routing it again finds only
  // what stayed open.
  const tool_run again = run({"--route", out});
  ASSERT_EQ(again.status, DDF_TOOL_OK) << again.err;
  EXPECT_TRUE(std::regex_search(
      again.out,
      std::regex("^routed: [0-9]+ of " + std::to_string(open - routed) + " connections, ")))
      << again.out;
  EXPECT_NE(again.out.find("design-rule check: 0 failing objects"), std::string::npos) << again.out;
}

// A design whose layers have no routing direction is not routed: the
// router's error (which names where directions are set) on the error
// stream, status 1, nothing saved and no check run.
TEST_F(DdfTool, RouteWithoutARoutingDirectionSaysWhyAndFails) {
  const std::string path = generated_design(dir, false);
  const std::string out = dir.file("routed.ddf");
  const tool_run r = run({"--route", "--strip", path, "--save", out});
  EXPECT_EQ(r.status, DDF_TOOL_FAILED);
  engine_start();
  const std::string why = error_text(ERR_NO_ROUTING_DIRECTION);
  engine_exit(0);
  EXPECT_EQ(r.err, why + "\n");
  EXPECT_TRUE(std::regex_match(r.out, std::regex("stripped: [0-9]+ copper objects, [0-9]+ vias\n")))
      << r.out;
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_FALSE(std::filesystem::exists(dir.file("routed.con")));
}

// --refill pours every copper polygon again before the checks and the save,
// and the saved design holds the new fill.
TEST_F(DdfTool, RefillPoursThePolygonsBeforeTheChecksAndTheSave) {
  const std::string path = dir.write("board.ddf", checked_design());
  const tool_run r = run({"--refill", "--check", path});
  ASSERT_EQ(r.status, DDF_TOOL_OK) << r.err;
  EXPECT_TRUE(std::regex_search(
      r.out, std::regex("^refill: 1 polygons, [0-9]+ fill contours, [0-9]+\\.[0-9]{2} s\n"
                        "connectivity check: [0-9]+ open connections")))
      << r.out;
  // The fixture's fill is a square inside the outline; nothing else lies on
  // the polygon's layer, so the refill fills the whole outline.
  const std::string plain = dir.file("plain.ddf"), refilled = dir.file("refilled.ddf");
  ASSERT_EQ(run({"--save", plain, path}).status, DDF_TOOL_OK);
  ASSERT_EQ(run({"--refill", "--save", refilled, path}).status, DDF_TOOL_OK);
  const std::string old_fill = "-100 -100 100 -100 100 100 -100 100;";
  EXPECT_NE(zt::TempDir::read(plain).find(old_fill), std::string::npos);
  EXPECT_EQ(zt::TempDir::read(refilled).find(old_fill), std::string::npos);
  EXPECT_NE(zt::TempDir::read(refilled).find(":\n-500 -500 500 -500 500 500 -500 500;"),
            std::string::npos)
      << zt::TempDir::read(refilled);
  const tool_run dump = run({"--refill", path});
  EXPECT_EQ(dump.status, DDF_TOOL_OK);
  EXPECT_NE(dump.err.find("refill: 1 polygons, 1 fill contours"), std::string::npos) << dump.err;
}

TEST_F(DdfTool, AFailedLoadEndsWithStatusOneAndTheLoadersError) {
  const std::string bad = dir.write("bad.ddf",
                                    "*P BAD 4 80\n3839,2384,-3720,-2340,60,0,1,2 (|)\n"
                                    "-3720,-2340\n240 0 0\n0 5 60\n*Q\n");
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{bad}, {"--check", bad}, {"--save", dir.file("out.ddf"), bad}}) {
    const tool_run r = run(args);
    EXPECT_EQ(r.status, DDF_TOOL_FAILED);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("could not be read"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("bad.ddf not loaded"), std::string::npos) << r.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.file("out.ddf")));
  const tool_run missing = run({dir.file("none.ddf")});
  EXPECT_EQ(missing.status, DDF_TOOL_FAILED);
  EXPECT_NE(missing.err.find("none.ddf not loaded"), std::string::npos) << missing.err;
}

// A file that is no design is not loaded, so --save never writes an empty
// design over it.
TEST_F(DdfTool, AFileThatIsNoDesignIsNeverSavedOver) {
  static const char raw[] =
      "\x7F"
      "ELF\x02\x01\x01\0\0\0*P X 4 80\n";
  const std::string bytes(raw, sizeof raw - 1);
  const std::string path = dir.write("prog.ddf", bytes);
  const tool_run r = run({"--save", path, path});
  EXPECT_EQ(r.status, DDF_TOOL_FAILED);
  EXPECT_NE(r.err.find("prog.ddf is not a design file"), std::string::npos) << r.err;
  EXPECT_EQ(zt::TempDir::read(path), bytes);
}

// --save onto a FIFO (or any name that is no regular file) fails, names it
// and leaves it as it is; --check does not write its reports through links
// that another user planted at their names in a shared folder.
TEST_F(DdfTool, SaveAndCheckWriteNoFifoAndNoLinkOfAnotherUser) {
  const std::string path = dir.write("d.ddf", checked_design());
  zt::FifoGuard fifo(dir.file("f.ddf"));
  ASSERT_TRUE(fifo.made());
  const tool_run saved = run({"--save", fifo.path(), path});
  EXPECT_EQ(saved.status, DDF_TOOL_FAILED);
  EXPECT_NE(saved.err.find(fifo.path() + " is not a regular file"), std::string::npos) << saved.err;
  struct stat st;
  ASSERT_EQ(::lstat(fifo.path().c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_FALSE(fifo.released_a_reader());

  const std::string victim = dir.write("victim.txt", "keep\n");
  const std::string victim2 = dir.write("victim2.txt", "keep too\n");
  if (!zt::plant_foreign_link(victim, dir.file("d.err")) ||
      !zt::plant_foreign_link(victim2, dir.file("d.con")))
    GTEST_SKIP() << "cannot give a link to another user";
  const tool_run checked = run({"--check", path});
  EXPECT_NE(checked.status, DDF_TOOL_OK);
  EXPECT_NE(checked.err.find(dir.file("d.con") + " is a symbolic link of another user"),
            std::string::npos)
      << checked.err;
  EXPECT_EQ(zt::TempDir::read(victim), "keep\n");
  EXPECT_EQ(zt::TempDir::read(victim2), "keep too\n");
  EXPECT_TRUE(zt::is_link(dir.file("d.err")));
  EXPECT_TRUE(zt::is_link(dir.file("d.con")));
}

// The temporary files that killed saves of the output left behind go with
// the next save; nothing else in the folder does.
TEST_F(DdfTool, SaveRemovesTheLeftoversOfEarlierSaves) {
  const std::string path = dir.write("in.ddf", checked_design());
  const std::string out = dir.file("out.ddf");
  const std::vector<std::string> leftovers = {"out.ddf.saving-a1B2c3", "out.ddf.saving-ZZZZZZ"};
  const std::vector<std::string> others = {"out.ddf.saving-abc", "in.ddf.saving-a1B2c3",
                                           "out.ddf.saving-a1B2c3.bak"};
  for (const std::string& n : leftovers) dir.write(n, "half a design");
  for (const std::string& n : others) dir.write(n, "not ours");
  ASSERT_EQ(run({"--save", out, path}).status, DDF_TOOL_OK);
  for (const std::string& n : leftovers) EXPECT_FALSE(std::filesystem::exists(dir.file(n))) << n;
  for (const std::string& n : others) EXPECT_TRUE(std::filesystem::exists(dir.file(n))) << n;
}

TEST_F(DdfTool, NotesOfTheLoadGoToTheErrorStream) {
  const std::string path =
      dir.write("long.ddf", zt::test_data_text("designs/full480.ddf") +
                                "*X 0 0 120 90 100 0 1 ABCDEFGHIJKLMNOPQRSTUVWXYZ0123\n");
  const tool_run r = run({path});
  EXPECT_EQ(r.status, DDF_TOOL_OK);
  EXPECT_NE(r.err.find("note: long.ddf, line "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("cut to its first 26 characters"), std::string::npos) << r.err;
}

TEST_F(DdfTool, HelpAndBadArguments) {
  const tool_run help = run({"--help"});
  EXPECT_EQ(help.status, DDF_TOOL_OK);
  EXPECT_EQ(help.out, ddf_tool_usage());
  for (const char* option : {"--refill", "--save OUT", "--check", "--route", "--strip", "--time",
                             "--help", "Exit status"})
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  const std::vector<std::string> bad[] = {{},         {"--bogus", "a.ddf"}, {"a.ddf", "b.ddf"},
                                          {"--save"}, {"--check"},          {"--strip", "a.ddf"}};
  for (const std::vector<std::string>& args : bad) {
    const tool_run r = run(args);
    EXPECT_EQ(r.status, DDF_TOOL_USAGE);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("usage: ddfdump"), std::string::npos) << r.err;
  }
}
