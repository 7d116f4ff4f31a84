// The netlist editor's store changes: a new net by name and a pin moved into
// a net or out of it, each one edit record; refusals leave the design and
// the back-annotation log as they were.
#include "engine/edit/netlist_edit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "host/backlog.h"
#include "support/engine/check_boards.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

// Builds a small board with two nets and checks the calls that add a net by name and move a pin
// between nets. Each test takes a dump or the mark count first, makes its calls, and then compares
// the stored pads and nets and the log file read back from disk. The string here holds the log's
// design path at namespace scope, because the path source is a lambda without captures.
std::string log_design;

// R1 and U1 (two through-hole pins at -100 and +100 of their centre) on the
// nets A (R1.1, U1.1) and B (R1.2); U1.2 without a net; a via of A.
class NetlistEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    // The creation order matters: the table of pin changes and the limit test name these nets by
    // the literal numbers 0 and 1.
    a = net_new("A", 1);
    bn = net_new("B", 2);
    b.shape({"R2", {{"1", TH, -100, 0}, {"2", TH, 100, 0}}, {}, {}, {}});
    // With pins 100 either side of the centre, R1 has them at x -100 and 100 and U1 at 500 and
    // 700, the points the tests pick.
    b.component("R1", "R2", 0, 0).component("U1", "R2", 600, 0);
    b.pin_net("R1", 0, a).pin_net("U1", 0, a).pin_net("R1", 1, bn);
    b.net(a).via(300, 300, VIA);
    log_design = dir.file("board.ddf");
    design_path = log_design;
    backlog_design_path_source_set([] { return log_design; });
  }
  void TearDown() override {
    // Runs before the members are destroyed, so the source is gone before the temporary directory
    // is.
    backlog_design_path_source_set(nullptr);
    engine_exit(0);
  }
  std::vector<backlog_entry> log() {
    std::vector<backlog_entry> entries;
    backlog_read(backanno_log_path(log_design), &entries);
    return entries;
  }
  // Copies the net out before the handle is freed. 4711 means that no pad was found, which keeps
  // that case apart from a pad whose net is NO_NET.
  static uint32_t net_at(int32_t x, int32_t y) {
    pad_handle* h = pad_at(x, y);
    const uint32_t n = h ? h->pad->net : 4711;
    pad_handle_free(h);
    return n;
  }
  scripted_engine_backend ui;
  board_builder b;
  TempDir dir;
  uint32_t a = 0, bn = 0;
};

TEST_F(NetlistEdit, NewNetIsOneRecordAndRefusalsChangeNothing) {
  const std::string before = dump_design();
  const uint64_t marks = edit_stats_get().marks;
  struct refusal {
    const char* name;
    int result;
  };
  const refusal refusals[] = {
      {"A", NETLIST_NEW_EXISTS},
      {"", NETLIST_NEW_BAD_NAME},
      {"N23456789012345678901234567890123456789012", NETLIST_NEW_BAD_NAME},
  };
  for (const refusal& r : refusals) {
    // The odd start value shows that a refused call leaves the output number untouched.
    uint32_t number = 4711;
    EXPECT_EQ(netlist_net_new(r.name, 3, &number), r.result) << r.name;
    EXPECT_EQ(number, 4711u) << r.name;
  }
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(edit_stats_get().marks, marks);

  uint32_t number = NO_NET;
  // The selected bit is passed along with code 3 on purpose; the stored flags must be 3 alone.
  ASSERT_EQ(netlist_net_new("CLK", 3 | NET_SELECTED, &number), NETLIST_NEW_DONE);
  const net_rec* r = net_by_number(number);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->name, "CLK");
  EXPECT_EQ(r->flags, 3) << "only the trace code is taken";
  EXPECT_EQ(edit_stats_get().marks, marks + 1);
  EXPECT_TRUE(edit_stats_get().last_mask & OBJ_NET);
  EXPECT_EQ(netlist_net_count(), 3);
}

TEST_F(NetlistEdit, NoNewNetPastTheLimit) {
  char name[16];
  // Starts at the two nets of the fixture and also runs for i equal to the limit, so it adds
  // NETLIST_NETS_MAX - 1 nets and ends one above NETLIST_NETS_MAX, the highest count allowed.
  for (int i = netlist_net_count(); i <= NETLIST_NETS_MAX; ++i) {
    std::snprintf(name, sizeof name, "N%d", i);
    ASSERT_NE(net_new(name, 1), uint32_t{NO_NET});
  }
  ASSERT_EQ(netlist_net_count(), NETLIST_NETS_MAX + 1);
  const uint32_t count_before = net_count;
  EXPECT_EQ(netlist_net_new("ONE_MORE", 1, nullptr), NETLIST_NEW_TOO_MANY);
  EXPECT_EQ(net_count, count_before);
  // Deleting one net makes room again, so the limit applies to the nets that exist and not to all
  // ever created.
  net_delete(0);
  EXPECT_EQ(netlist_net_new("ONE_MORE", 1, nullptr), NETLIST_NEW_DONE);
}

TEST_F(NetlistEdit, PinMovesAreStoredOnceAndLoggedRemovalFirst) {
  const uint64_t marks = edit_stats_get().marks;
  // R1.2 from B into A: entry 7 for B, then 8 for A.
  ASSERT_EQ(netlist_pin_net_set(100, 0, a), 1);
  EXPECT_EQ(net_at(100, 0), a);
  EXPECT_EQ(edit_stats_get().marks, marks + 1);
  EXPECT_TRUE(edit_stats_get().last_mask & OBJ_PAD);
  // U1.2 without a net into B: entry 8 only.
  ASSERT_EQ(netlist_pin_net_set(700, 0, bn), 1);
  // U1.1 out of A: entry 7 only.
  ASSERT_EQ(netlist_pin_net_set(500, 0, NO_NET), 1);
  EXPECT_EQ(net_at(500, 0), uint32_t{NO_NET});
  // The log grows over all three moves: two entries for the move between nets and one for each of
  // the others. Stopping on a wrong size keeps the loop below from indexing past the end.
  const std::vector<backlog_entry> entries = log();
  ASSERT_EQ(entries.size(), 4u);
  // Each entry names the net, the component and the pin. A move between nets is logged as a
  // removal and then an addition.
  const std::vector<std::pair<int, std::vector<std::string>>> want = {
      {7, {"B", "R1", "2"}}, {8, {"A", "R1", "2"}}, {8, {"B", "U1", "2"}}, {7, {"A", "U1", "1"}}};
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(entries[i].kind, want[i].first) << i;
    EXPECT_EQ(entries[i].texts, want[i].second) << i;
  }
}

TEST_F(NetlistEdit, PinChangesThatDoNotApplyChangeNothing) {
  const std::string before = dump_design();
  const uint64_t marks = edit_stats_get().marks;
  struct row {
    const char* what;
    int32_t x, y;
    uint32_t net;
  };
  // The via belongs to A and is offered B, so it is turned down for being a via and not for being
  // on that net already. Point (700, 0) is U1.2, which has no net, and 77 is beyond the two nets
  // made.
  const row rows[] = {
      {"already on the net", -100, 0, 0},
      {"a via", 300, 300, 1},
      {"empty space", 50, 50, 1},
      {"a net that does not exist", 700, 0, 77},
      {"a pad without a net taken out of none", 700, 0, NO_NET},
  };
  for (const row& r : rows) EXPECT_EQ(netlist_pin_net_set(r.x, r.y, r.net), 0) << r.what;
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(edit_stats_get().marks, marks);
  EXPECT_TRUE(log().empty());
}

}  // namespace
}  // namespace zt
