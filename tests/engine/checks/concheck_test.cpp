// The connectivity check and its reports: golden ".con" and ".unc" texts of
// a fixture board in the three board units, the clean and the interrupted
// check, the failures (no design path, folder not writable), the marks, and
// a '.' in a folder name.
#include "engine/checks/concheck.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/checks/check_disp.h"
#include "engine/checks/conn.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/units.h"
#include "engine/files/report.h"
#include "host/errors.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "support/engine/check_boards.h"
#include "support/golden.h"
#include "support/host/scripted_backend.h"
#include "support/pelib/message_files.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

int64_t plenty(const std::string&) { return int64_t{1} << 40; }

struct mark_call {
  char kind;  // 'x' cross, 'b' bracket
  int32_t a, b, c, d;
  int rop;
  bool operator==(const mark_call&) const = default;
};
std::vector<mark_call> mark_calls;

struct ConCheck : ::testing::Test {
  MessageFiles files;
  scripted_backend host;
  TempDir dir;
  board_builder b = check_tech();
  uint32_t gnd = 0, vcc = 0, sig = 0, pwr = 0;

  void SetUp() override {
    ASSERT_TRUE(files.ok());
    disk_space_query_set(plenty);
    mark_calls.clear();
    check_disp_hooks h;
    h.cross = [](int32_t x, int32_t y, int32_t half, int colour, int rop) {
      EXPECT_EQ(colour, 15);
      mark_calls.push_back({'x', x, y, half, 0, rop});
    };
    h.bracket = [](int32_t x1, int32_t y1, int32_t x2, int32_t y2, int colour, int rop) {
      EXPECT_EQ(colour, 15);
      mark_calls.push_back({'b', x1, y1, x2, y2, rop});
    };
    check_disp_hooks_set(h);
    std::filesystem::create_directories(dir.path() / "proj.v2");
    design_path = (dir.path() / "proj.v2" / "alpha.ddf").string();
    conn_dirty = 1;
  }
  void TearDown() override { disk_space_query_set(nullptr); }

  // U1 (four drilled pins), R1 and R2 (two surface pins each); GND and a
  // net with a '%' in its name each open once, VCC joined in part by a
  // trace, PWR a plane net whose two surface pads, joined by copper, stand
  // off its plane.
  void fixture_board() {
    b.shape({"DIP4",
             {{"1", TH, 0, 0}, {"2", TH, 100, 0}, {"3", TH, 100, 300}, {"4", TH, 0, 300}},
             {},
             {},
             {}});
    b.shape({"R2", {{"1", SMD, -100, 0, 0, 1u}, {"2", SMD, 100, 0, 0, 1u}}, {}, {}, {}});
    b.component("U1", "DIP4", 0, 0)
        .component("R1", "R2", 1000, 0)
        .component("R2", "R2", 1000, 1000);
    b.component("R3", "R2", 900, 2000);
    gnd = net_new("GND", 0);
    vcc = net_new("VCC", 0);
    sig = net_new("SIG%s", 0);
    pwr = net_new("PWR", 0);
    b.pin_net("U1", 0, gnd).pin_net("R1", 0, gnd);
    b.pin_net("U1", 1, vcc).pin_net("R1", 1, vcc).pin_net("R2", 1, vcc);
    b.net(vcc).on(1).seg(1100, 0, 1100, 1000);
    b.pin_net("U1", 2, sig).pin_net("U1", 3, sig);
    // PWR: R2 pin 1 and R3 pin 1 joined by copper, both off the plane.
    b.pin_net("R2", 0, pwr).pin_net("R3", 0, pwr);
    b.net(pwr).on(1).seg(900, 1000, 900, 1500).seg(900, 1500, 800, 1500).seg(800, 1500, 800, 2000);
    plane_net[1] = pwr;
    board_ref = {100, -100};
  }

  std::string report_text(const char* ext) const {
    return TempDir::read((dir.path() / "proj.v2" / (std::string("alpha") + ext)).string());
  }
};

TEST_F(ConCheck, FullyRoutedBoardGivesTheCleanLine) {
  b.shape({"R2", {{"1", SMD, -100, 0, 0, 1u}, {"2", SMD, 100, 0, 0, 1u}}, {}, {}, {}});
  b.component("R1", "R2", 0, 0);
  const uint32_t n = net_new("A", 0);
  b.pin_net("R1", 0, n).pin_net("R1", 1, n).net(n).on(1).seg(-100, 0, 100, 0);
  EXPECT_EQ(concheck_run(), 1);
  EXPECT_EQ(report_text(".con"), "\n+++  No connectivity errors  +++\n");
  EXPECT_EQ(std::string(report_path()), (dir.path() / "proj.v2" / "alpha.con").string());
  EXPECT_EQ(check_item_on(DISP_CONN_ERROR), 0);
  EXPECT_TRUE(host.warnings().empty());
}

TEST_F(ConCheck, GoldenReportsInEveryBoardUnit) {
  fixture_board();
  check_item_set(DISP_CONN_ERROR, 0);
  const struct {
    int unit;
    const char* con;
    const char* unc;
  } rows[] = {{UNIT_DESIGN, "checks/alpha_s.con", "checks/alpha_s.unc"},
              {UNIT_MIL, "checks/alpha_i.con", "checks/alpha_i.unc"},
              {UNIT_MM, "checks/alpha_m.con", "checks/alpha_m.unc"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.con);
    disp_unit = row.unit;
    EXPECT_EQ(concheck_run(), 0);
    EXPECT_EQ(report_text(".con"), golden_text(row.con, report_text(".con")));
    unrouted_report();
    EXPECT_EQ(report_text(".unc"), golden_text(row.unc, report_text(".unc")));
  }
  disp_unit = UNIT_DESIGN;
  EXPECT_EQ(check_item_on(DISP_CONN_ERROR), 1);
  EXPECT_EQ(conn_open, 4u);
  // VCC's three pins need two connections; each of PWR's two pads off the
  // plane needs one.
  EXPECT_EQ(conn_total, 6u);
  EXPECT_TRUE(host.warnings().empty());
}

TEST_F(ConCheck, SingleNetAndNetNumber65535) {
  fixture_board();
  conncheck_single = 1;
  conncheck_net = gnd;
  EXPECT_EQ(concheck_run(), 0);
  EXPECT_EQ(report_text(".con"), golden_text("checks/alpha_gnd.con", report_text(".con")));
  EXPECT_EQ(conn_open, 1u);
  // A net name that names no net checks every net.
  conncheck_net = NO_NET;
  EXPECT_EQ(concheck_run(), 0);
  EXPECT_EQ(report_text(".con"), test_data_text("checks/alpha_s.con"));
}

TEST_F(ConCheck, InterruptedCheck) {
  fixture_board();
  host.abort(0);
  EXPECT_EQ(concheck_run(), 0);
  EXPECT_EQ(report_text(".con"), "\n+++  Connectivity check interrupted  +++\n");
  EXPECT_EQ(conn_dirty, 1);
}

TEST_F(ConCheck, NoDesignPathOrNoFolder) {
  fixture_board();
  design_path.clear();
  EXPECT_EQ(concheck_run(), 0);
  ASSERT_EQ(host.warnings().size(), 2u);
  EXPECT_NE(host.warnings()[0].find(error_fmt(ERR_DESIGN_UNNAMED)), std::string::npos);
  EXPECT_NE(host.warnings()[1].find(error_fmt(ERR_REPORT_FILE_CREATE)), std::string::npos);

  // A folder that does not exist: message 199 with the title and the path
  // (written as text: the path holds a '%'), then error 51.
  const std::string path = (dir.path() / "gone%d" / "x.ddf").string();
  design_path = path;
  EXPECT_EQ(concheck_run(), 0);
  const std::string want = message_fmt(MSG_CANNOT_OPEN_FILE, "connectivity error",
                                       (dir.path() / "gone%d" / "x.con").string());
  EXPECT_EQ(std::string(stat_text()), want);
  ASSERT_EQ(host.warnings().size(), 3u);
  EXPECT_NE(host.warnings()[2].find(error_fmt(ERR_REPORT_FILE_CREATE)), std::string::npos);
}

TEST_F(ConCheck, MarksFollowTheDisplayItem) {
  fixture_board();
  // Off: nothing drawn.
  EXPECT_EQ(concheck_run(), 0);
  // The check switched the item on and drew each open connection.
  ASSERT_EQ(mark_calls.size(), 4u);
  int crosses = 0;
  for (const mark_call& m : mark_calls) {
    EXPECT_EQ(m.rop, 0);
    if (m.kind == 'x') {
      ++crosses;
      EXPECT_EQ(m.c, 15);  // the plane connection
    }
  }
  EXPECT_EQ(crosses, 1);
  mark_calls.clear();
  concheck_marks_erase(CONN_ALL_NETS);
  ASSERT_EQ(mark_calls.size(), 4u);
  for (const mark_call& m : mark_calls) EXPECT_EQ(m.rop, 2);
  mark_calls.clear();
  concheck_marks_draw(gnd);
  EXPECT_EQ(mark_calls.size(), 1u);
  mark_calls.clear();
  check_item_set(DISP_CONN_ERROR, 0);
  concheck_marks_draw(CONN_ALL_NETS);
  EXPECT_TRUE(mark_calls.empty());
}

TEST_F(ConCheck, UnroutedReportWritesMovedEndsAndSkipsEmptyLists) {
  fixture_board();
  conn_build(CONN_ALL_NETS);
  // An end the router moved onto copper, and a via end.
  b.net(gnd).via(500, 500, VIA);
  conn_rec* c = net_by_number(gnd)->conn;
  ASSERT_NE(c, nullptr);
  c->x1 = 500;
  c->y1 = 500;
  c->x2 = 700;
  c->y2 = 0;
  conn_list_free(&net_by_number(vcc)->conn);
  unrouted_report();
  const std::string text = report_text(".unc");
  EXPECT_EQ(
      text.rfind(
          " NET\tconnection(s) position-position\n\n  GND\n\t S 400, S 600\t--- S 600, S 100\n", 0),
      0u)
      << text;
  EXPECT_EQ(text.find("VCC"), std::string::npos);
  conn_for_each(
      CONN_ALL_NETS, [](conn_rec*, uint32_t net, void*) { EXPECT_NE(net, 1u); }, nullptr);
}

TEST_F(ConCheck, EveryConnectionIsOneLineWhateverItsEnds) {
  fixture_board();
  b.net(gnd).via(500, 500, VIA).via(700, 500, VIA);
  conn_build(CONN_ALL_NETS);
  conn_rec* c = net_by_number(gnd)->conn;
  ASSERT_NE(c, nullptr);
  // Pin to via, via to via, and a point on copper to a pin.
  c->x2 = 500;
  c->y2 = 500;
  c->next = conn_new(500, 500, 700, 500, 0, 1, 200, 0);
  c->next->next = conn_new(300, 0, 900, 0, 1, 0, 600, 0);
  const std::string path = dir.file("one.con");
  FILE* f = report_file_open(path.c_str(), "w", nullptr);
  ASSERT_NE(f, nullptr);
  concheck_report_net(f, gnd);
  concheck_report_net(f, pwr + 1);  // no such net: nothing
  report_file_close(f, path.c_str());
  EXPECT_EQ(TempDir::read(path),
            "  GND\n"
            "\t R1 pin 1 (S 800, S 100)\t--- via (S 400, S 600)\n"
            "\t via (S 400, S 600)\t--- via (S 600, S 600)\n"
            "\t (S 200, S 100)\t--- R1 pin 1 (S 800, S 100)\n");
}

}  // namespace
}  // namespace zt
