// The net changes of the net dialogs: routing marks and a net's name and
// trace code, each one edit record, refusals leaving the design as it was,
// and the back-annotation entries of a done change.
#include "engine/edit/net_props.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/flag_bits.h"
#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "engine/db/units.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "host/backlog.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

// Runs the net property and route mark calls against a fresh design of three nets per test and
// compares the result code, the stored record, the edit statistics and the back-annotation log. A
// net keeps its trace code and its mark bits in one flags value, so the tests look at the whole
// value after a change. The log is read only by tests that first call log_to_dir, which points the
// log's path source at a file in the test's own temporary directory.
std::string design_path;

class NetProps : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    // Different widths let the log test tell the old code from the new one, because the entry
    // holds width texts and not code numbers.
    trc_code_width_set(1, 10);
    trc_code_width_set(2, 20);
    gnd = net_new("GND", 1);
    // VCC starts with its mark and bit 6 set beside code 2, so a change that overwrote the whole
    // flags value would show.
    vcc = net_new("VCC", static_cast<uint8_t>(2 | NET_SELECTED | 0x40));
    sig = net_new("SIG", 1);
  }
  void TearDown() override {
    // The path source and the string outlive the fixture, so both are reset before the next test
    // gets a new directory.
    backlog_design_path_source_set(nullptr);
    design_path.clear();
    engine_exit(0);
  }
  void log_to_dir() {
    design_path = dir.file("board.ddf");
    backlog_design_path_source_set([] { return design_path; });
  }
  std::vector<backlog_entry> log() {
    std::vector<backlog_entry> entries;
    backlog_read(backanno_log_path(design_path), &entries);
    return entries;
  }
  scripted_engine_backend ui;
  TempDir dir;
  uint32_t gnd = 0, vcc = 0, sig = 0;
};

TEST_F(NetProps, RouteMarksChangeOnlyTheSelectedBitInOneRecord) {
  const uint64_t marks_before = edit_stats_get().marks;
  // Two of the four requests count: GND gains the mark and VCC loses it, while SIG is already
  // unmarked and 4711 is no net.
  EXPECT_EQ(net_route_marks_set({{gnd, true}, {vcc, false}, {sig, false}, {4711, true}}), 2);
  EXPECT_EQ(edit_stats_get().marks, marks_before + 1);
  EXPECT_EQ(net_by_number(gnd)->flags, 1 | NET_SELECTED);
  EXPECT_EQ(net_by_number(vcc)->flags, 2 | 0x40);  // the code and bit 6 stay
  EXPECT_EQ(net_route_marked(), (std::vector<uint32_t>{gnd}));
  // Nothing to change: no record marks the design.
  EXPECT_EQ(net_route_marks_set({{gnd, true}}), 0);
  EXPECT_EQ(edit_stats_get().marks, marks_before + 1);
  net_route_marks_set({{sig, true}});
  // GND is still marked from the first call and SIG was just added, which makes two.
  EXPECT_EQ(net_route_marks_clear(), 2);
  EXPECT_TRUE(net_route_marked().empty());
}

TEST_F(NetProps, RenameAndCodeChangeAreStoredAndLogged) {
  log_to_dir();
  ASSERT_EQ(net_props_change(vcc, "VDD", 1), NET_PROPS_CHANGED);
  const net_rec* r = net_by_number(vcc);
  EXPECT_STREQ(r->name, "VDD");
  EXPECT_EQ(r->flags, 1 | NET_SELECTED | 0x40);  // the mark and bit 6 kept
  // The lookup gets a writable buffer through data(), hence a string and not a literal. The old
  // name must stop resolving and the new one must lead to the same net number.
  std::string key = "VCC";
  EXPECT_EQ(net_num_by_name(key.data()), uint32_t{NO_NET});
  key = "VDD";
  EXPECT_EQ(net_num_by_name(key.data()), vcc);
  const auto entries = log();
  ASSERT_EQ(entries.size(), 2u);
  char w1[COORD_TEXT_SIZE], w2[COORD_TEXT_SIZE];
  coord_to_text(10, w1, 1);
  coord_to_text(20, w2, 1);
  EXPECT_EQ(entries[0].kind, 11);
  // The width change is logged first and still under the old name, with the old width 20 before
  // the new width 10.
  EXPECT_EQ(entries[0].texts, (std::vector<std::string>{"VCC", w2, w1}));
  EXPECT_EQ(entries[1].kind, 10);
  EXPECT_EQ(entries[1].texts, (std::vector<std::string>{"VCC", "VCC", "VDD"}));
}

TEST_F(NetProps, OnlyTheChangedPropertyIsLoggedAndNothingWhenUnchanged) {
  log_to_dir();
  EXPECT_EQ(net_props_change(sig, "SIG", 1), NET_PROPS_UNCHANGED);
  EXPECT_TRUE(log().empty());
  EXPECT_EQ(net_props_change(sig, "SIG2", 1), NET_PROPS_CHANGED);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0].kind, 10);
  EXPECT_EQ(net_by_number(sig)->flags, 1);
}

TEST_F(NetProps, RefusedChangesLeaveTheDesignAndTheLogAlone) {
  log_to_dir();
  const std::string before = dump_design();
  struct refusal {
    uint32_t net;
    const char* name;
    int code;
    int result;
  };
  // The last code tried, 64, equals 0x40, the bit next to the code that other tests expect to be
  // kept; -1 lies below the range.
  const std::vector<refusal> cases = {
      {sig, "GND", 2, NET_PROPS_NAME_TAKEN},  // another net's name: the code is not stored either
      {sig, "", 1, NET_PROPS_BAD_NAME},       // would delete the net
      {sig, "A234567890123456789012345678901234567890X", 1, NET_PROPS_BAD_NAME},
      {sig, "SIG", 64, NET_PROPS_BAD_CODE},
      {sig, "SIG", -1, NET_PROPS_BAD_CODE},
      {4711, "X", 1, NET_PROPS_NO_NET},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(net_props_change(c.net, c.name, c.code), c.result);
    EXPECT_EQ(dump_design(), before);
    // A refusal must not leave a record open, or the next case would run nested inside it.
    EXPECT_FALSE(edit_active());
  }
  EXPECT_TRUE(log().empty());
}

}  // namespace
}  // namespace zt
