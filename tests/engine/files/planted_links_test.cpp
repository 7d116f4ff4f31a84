// Every file the engine writes for the user beside a design goes through the
// one way of writing: a symbolic link planted at its name by another user
// is never followed (the file outside stays as it was, the link stays a
// link, and the message names the link), and a name that is no regular file
// is left as it is.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "engine/checks/concheck.h"
#include "engine/checks/drc_batch.h"
#include "engine/checks/net_compare.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/engine_life.h"
#include "engine/files/ddf_write.h"
#include "engine/files/design_export.h"
#include "engine/files/net_import.h"
#include "engine/files/placement.h"
#include "engine/files/tech_write.h"
#include "host/backlog.h"
#include "support/engine/check_boards.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/fifo_guard.h"
#include "support/planted_link.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

namespace fs = std::filesystem;

// A design BOARD.ddf in a folder shared by a group ("work"), and a file of
// the victim outside it.
class PlantedLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    fs::create_directories(dir.file("work"));
    ::chmod(dir.file("work").c_str(), 02775);
    design_path = dir.file("work/BOARD.ddf");
    const uint32_t a = net_new("A", 1);
    b.shape({"R0805", {{"1", TH, -60, 0}, {"2", TH, 60, 0}}, {}, {}, {}});
    b.component("R1", "R0805", 0, 0).component("C1", "R0805", 600, 0);
    b.pin_net("R1", 0, a).pin_net("C1", 0, a);
    victim = dir.write("victim.txt", "the victim's own text\n");
    backlog_design_path_source_set([] { return design_path; });
  }
  void TearDown() override {
    backlog_design_path_source_set(nullptr);
    engine_exit(0);
  }

  bool warned(const std::string& part) const {
    for (const auto& shown : {ui.warnings(), ui.errors()})
      for (const std::string& w : shown)
        if (w.find(part) != std::string::npos) return true;
    return false;
  }

  struct writer {
    const char* file;  // the name in "work" it writes
    std::function<void(const std::string& path)> run;
  };
  // Every writer of the engine, each given the full path of its file.
  std::vector<writer> writers() {
    const std::string netlist = dir.write("work/new.net", "*A\nR1-1 C1-1 \n");
    const std::string plc = dir.write("work/in.plc", "*VERSION 4 80\nX9,,NOPE,0,0,0,;\n");
    return {
        {"saved.ddf", [](const std::string& p) { ddf_save(p.c_str()); }},
        {"BOARD.con", [](const std::string&) { concheck_run(); }},
        {"BOARD.err", [](const std::string&) { drc_run_all(); }},
        {"BOARD.unc", [](const std::string&) { unrouted_report(); }},
        {"new.dif", [netlist](const std::string&) { net_compare_file(netlist.c_str()); }},
        {"IMPORT.LOG", [netlist](const std::string&) { net_import_file(netlist.c_str(), 1); }},
        {"PLACE.LOG", [plc](const std::string&) { placement_read(plc.c_str()); }},
        {"out.plc",
         [this](const std::string& p) {
           ui.file(p);
           placement_export_cmd();
         }},
        {"out.tec", [](const std::string& p) { tech_write_file(p); }},
        {"BOARD.dml", [](const std::string&) { design_log_entry(23); }},
        {"BOARD.bal", [](const std::string&) { backanno_log_entry(1, "R1", "R2", "", ""); }},
    };
  }

  scripted_engine_backend ui;
  board_builder b;
  TempDir dir;
  std::string victim;
};

TEST_F(PlantedLinks, NoWriterFollowsALinkOfAnotherUser) {
  for (const writer& w : writers()) {
    SCOPED_TRACE(w.file);
    const std::string link = dir.file(std::string("work/") + w.file);
    fs::remove(link);  // what an earlier writer of the table wrote
    if (!plant_foreign_link(victim, link))
      GTEST_SKIP() << "cannot give a link to another user: " << std::strerror(errno);
    ui.clear_log();
    command_session s(ui);
    s.run([&] { w.run(link); });
    EXPECT_EQ(TempDir::read(victim), "the victim's own text\n");
    EXPECT_TRUE(is_link(link));
    EXPECT_TRUE(warned(link + " is a symbolic link of another user"))
        << ::testing::PrintToString(ui.warnings());
    fs::remove(link);
  }
}

TEST_F(PlantedLinks, NoWriterReplacesAFifo) {
  for (const writer& w : writers()) {
    SCOPED_TRACE(w.file);
    fs::remove(dir.file(std::string("work/") + w.file));
    FifoGuard fifo(dir.file(std::string("work/") + w.file));
    ASSERT_TRUE(fifo.made());
    ui.clear_log();
    command_session s(ui);
    s.run([&] { w.run(fifo.path()); });
    struct stat st;
    ASSERT_EQ(::lstat(fifo.path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_FALSE(fifo.released_a_reader());
    EXPECT_TRUE(warned(fifo.path() + " is not a regular file"))
        << ::testing::PrintToString(ui.warnings());
  }
}

}  // namespace
}  // namespace zt
