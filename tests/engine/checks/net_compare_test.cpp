// The netlist comparison: the ".dif" report for each kind of difference
// (one table), the file choice, broken netlists and unwritable reports, and
// the design left as it was (nets, pads, their marks) but for the nets'
// selection and routing marks, which a comparison clears.
#include "engine/checks/net_compare.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/flag_bits.h"
#include "engine/db/nets.h"
#include "engine/edit/edit_cmds.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "msg_ids.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

// R1, C1, R2, C2 with two pins each: A holds R1-1 and C1-1, B holds R1-2
// and C1-2 (B marked for routing); the R2 and C2 pins have no net.
class NetCompare : public ::testing::Test {
 protected:
  // The engine and an empty design must exist before the nets and parts are added. B is selected
  // while the first dump is taken, has its selection bit dropped for the second, and gets it back
  // at the end, so each test starts in the state held by the first dump.
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    design_path = dir.file("BOARD.ddf");
    a = net_new("A", 1);
    bn = net_new("B", static_cast<uint8_t>(2 | NET_SELECTED));
    b.shape({"R0805", {{"1", TH, -60, 0}, {"2", TH, 60, 0}}, {}, {}, {}});
    b.component("R1", "R0805", 0, 0).component("C1", "R0805", 600, 0);
    b.component("R2", "R0805", 0, 600).component("C2", "R0805", 600, 600);
    b.pin_net("R1", 0, a).pin_net("C1", 0, a).pin_net("R1", 1, bn).pin_net("C1", 1, bn);
    before = dump_design();
    net_flags_set(net_by_number(bn), 2);
    unselected = dump_design();
    net_flags_set(net_by_number(bn), static_cast<uint8_t>(2 | NET_SELECTED));
  }
  void TearDown() override { engine_exit(0); }

  // The report's opening quotes the netlist path just as it was passed in, so tests must build the
  // expected text from the same string.
  std::string head(const std::string& netlist) const {
    return "Result of netlist comparison of " + netlist + " against design " + design_path + "\n\n";
  }
  std::string report_of(const std::string& netlist) const {
    std::string dif = netlist.substr(0, netlist.rfind('.')) + ".dif";
    return std::filesystem::exists(dif) ? TempDir::read(dif) : std::string("<none>");
  }

  scripted_engine_backend ui;
  board_builder b;
  TempDir dir;
  // The design with B still selected: what a run that fails before comparing must leave behind.
  std::string before;
  std::string unselected;  // the design with B not selected
  // Net numbers as returned by net_new, used to look the nets up again with net_by_number.
  uint32_t a = 0, bn = 0;
};

// Names just the two nets that have pins in the fixture; the R2 and C2 pins belong to no net, so
// leaving them out is no difference.
const char* const same = "*A\nR1-1 C1-1 \n*B\nR1-2 C1-2 \n";

TEST_F(NetCompare, ReportsEveryKindOfDifference) {
  struct row {
    const char* what;
    const char* netlist;
    const char* body;  // the report after its head
    // The totals behind the report's last lines: pin_diffs is the number in "pins in other nets",
    // net_diffs the one in "differences found".
    int pin_diffs, net_diffs;
    // An unknown component raises neither total, yet the netlists must not count as identical, so
    // it needs a flag of its own.
    bool missing;
  };
  // In the last row the file's B holds R1-1 and C1-1, which the design has in A, so it is reported
  // as A renamed. The file's A holds R1-2 and C1-2, both in the design's B, giving two pin
  // differences. The design's B is then left without a partner, and with the renaming that makes
  // two net differences.
  const row rows[] = {
      {"the netlist the design was made from", same, "\n\n Netlists are identical", 0, 0, false},
      {"header, options and case do not count",
       "SWAP=2\n*a(WIDTH=10)\nR1-1 C1-1 \n*b\nR1-2 C1-2 \n", "\n\n Netlists are identical", 0, 0,
       false},
      {"a renamed net", "*A\nR1-1 C1-1 \n*BB\nR1-2 C1-2 \n",
       "\nNew net name 'BB        ' matches old net 'B'\n\n 1 differences found.\n", 0, 1, false},
      {"a pin moved from B to A", "*A\nR1-1 C1-1 R1-2 \n*B\nC1-2 \n",
       "\nR1-2 in net B is in new net A\n\n 1 pins in other nets.\n", 1, 0, false},
      {"a design net the file does not name", "*A\nR1-1 C1-1 \n",
       "\nOld netname B not present in new netlist.\n\n 1 differences found.\n", 0, 1, false},
      {"a new net of pins without a net", "*A\nR1-1 C1-1 \n*B\nR1-2 C1-2 \n*N\nR2-1 C2-1 \n",
       "\nNew net N matches no net of the design"
       "\nNot connected pin R2-1 is in new net N\nNot connected pin C2-1 is in new net N"
       "\n\n 2 pins in other nets.\n\n 1 differences found.\n",
       2, 1, false},
      {"a new net of pins of matched nets", "*A\nR1-1 \n*B\nR1-2 C1-2 \n*N\nC1-1 \n",
       "\nNew net N matches no net of the design\nC1-1 in net A is in new net N"
       "\n\n 1 pins in other nets.\n\n 1 differences found.\n",
       1, 1, false},
      {"a pin the file leaves out", "*A\nR1-1 \n*B\nR1-2 C1-2 \n",
       "\nC1-1 in net A is not in the new netlist\n\n 1 pins in other nets.\n", 1, 0, false},
      {"an unknown component", "*A\nR1-1 C1-1 X9-1 \n*B\nR1-2 C1-2 \n",
       "\ncomponent: X9 pin: 1 not found\n\n\n Missing components.\n", 0, 0, true},
      {"a design net matched under another name is still missing",
       "*B\nR1-1 C1-1 \n*A\nR1-2 C1-2 \n",
       "\nNew net name 'B         ' matches old net 'A'"
       "\nR1-2 in net B is in new net A\nC1-2 in net B is in new net A"
       "\nOld netname B not present in new netlist.\n\n 2 pins in other nets.\n\n 2 differences "
       "found.\n",
       2, 2, false},
  };
  // One row's netlist carries a SWAP=2 header. Comparing only reads the file, so the design's own
  // swap level has to survive it.
  const int32_t swap_before = swap_level;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row reuses the same file name, so a report left over from the row before would show up
    // as a wrong body.
    const std::string path = dir.write("new.net", r.netlist);
    command_session s(ui);
    // The result 0 means the comparison ran and wrote its report, also when differences were
    // found; net_compare_identical tells the two outcomes apart.
    ASSERT_EQ(s.run([&] { return net_compare_file(path.c_str()); }), 0);
    EXPECT_EQ(report_of(path), head(path) + r.body);
    EXPECT_STREQ(net_compare_report_path(), dir.file("new.dif").c_str());
    const bool identical = r.pin_diffs == 0 && r.net_diffs == 0 && !r.missing;
    EXPECT_EQ(net_compare_identical(), identical ? 1 : 0);
    EXPECT_EQ(net_compare_last().pin_diffs, r.pin_diffs);
    EXPECT_EQ(net_compare_last().net_diffs, r.net_diffs);
    // Just one of the two status messages may appear, so both are checked against the same
    // condition.
    EXPECT_EQ(s.shown(MSG_NETLISTS_IDENTICAL, message_channel::status), identical);
    EXPECT_EQ(s.shown(MSG_NETLISTS_DIFFER, message_channel::status), !identical);
    // Nothing of the design changes but B's selection.
    EXPECT_EQ(dump_design(), unselected);
    // The selection bit is gone while the low bits, here 2, are kept.
    EXPECT_EQ(net_by_number(bn)->flags, 2);
    EXPECT_EQ(swap_level, swap_before);
    EXPECT_TRUE(no_borrowed_bit_left());
    // Select B again, or the following rows would start with nothing to clear and the check of its
    // flags would prove nothing.
    net_flags_set(net_by_number(bn), static_cast<uint8_t>(2 | NET_SELECTED));
  }
}

TEST_F(NetCompare, BrokenNetlistsGiveAnErrorAndNoReport) {
  // A folder with a netlist's name: the path exists but cannot be read as a file.
  std::filesystem::create_directory(dir.file("folder.net"));
  struct row {
    const char* what;
    std::string path;
  };
  // The binary row passes its length of 5 because the bytes include a zero, which would otherwise
  // end the string early.
  const row rows[] = {
      {"no such file", dir.file("missing.net")},
      {"an empty file", dir.write("empty.net", "")},
      {"no net entry", dir.write("text.net", "just some words\nand more\n")},
      {"binary bytes", dir.write("binary.net", std::string("\x01\x02\0\xff\xfe", 5))},
      {"a folder", dir.file("folder.net")},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    command_session s(ui);
    EXPECT_EQ(s.run([&] { return net_compare_file(r.path.c_str()); }), -1);
    // Comparing the whole list also demands that the error is shown once and no other box appears.
    EXPECT_EQ(s.numbers(message_channel::box),
              std::vector<int>{ERR_NETLIST_FILE_UNREADABLE.number});
    EXPECT_EQ(report_of(r.path), "<none>");
    EXPECT_STREQ(net_compare_report_path(), "");
    EXPECT_EQ(net_compare_identical(), 0);
    // Still the dump with B selected: an unreadable netlist must fail before the nets' marks are
    // cleared.
    EXPECT_EQ(dump_design(), before);
  }
}

TEST_F(NetCompare, AReportThatCannotBeWrittenFails) {
  const std::string path = dir.write("new.net", same);
  // A folder already holding the report's name keeps the report file from being created, though
  // the netlist itself is good.
  std::filesystem::create_directory(dir.file("new.dif"));
  command_session s(ui);
  EXPECT_EQ(s.run([&] { return net_compare_file(path.c_str()); }), -1);
  EXPECT_FALSE(s.numbers(message_channel::box).empty());
  EXPECT_EQ(net_compare_identical(), 0);
  // B stays selected here too, so a failed report leaves the nets' marks uncleared even though the
  // netlist could be read.
  EXPECT_EQ(dump_design(), before);
}

TEST_F(NetCompare, NeverRunsWhileAnotherCommandHoldsThePadMark) {
  const std::string path = dir.write("new.net", same);
  // The test takes the pad mark itself, standing in for another command that is still using it.
  // The comparison needs that mark and must refuse instead of sharing it.
  ASSERT_EQ(flag_borrow(FLAG_PAD, PAD_MARK), 1);
  EXPECT_EQ(net_compare_file(path.c_str()), -1);
  EXPECT_EQ(report_of(path), "<none>");
  EXPECT_EQ(flag_borrowed(FLAG_PAD), PAD_MARK) << "the other borrow is left alone";
  // The refused comparison did not release the mark, so the test hands back its own borrow.
  flag_return(FLAG_PAD, PAD_MARK);
}

TEST_F(NetCompare, TheMenuCommandAsksForTheFile) {
  const std::string path = dir.write("new.net", same);
  command_session s(ui);
  ui.file_cancel();
  // Cancelling the file dialog gives 1, apart from 0 for a finished comparison and -1 for a
  // failure.
  EXPECT_EQ(s.run([] { return net_compare(); }), 1);
  EXPECT_EQ(report_of(path), "<none>");
  ui.file(path);
  EXPECT_EQ(s.run([] { return net_compare(); }), 0);
  EXPECT_EQ(net_compare_identical(), 1);
}

TEST_F(NetCompare, ABreakBetweenNetsEndsTheReport) {
  const std::string path = dir.write("new.net", same);
  command_session s(ui);
  // The break takes effect after the file's first net: A has been compared and only B shows up as
  // not present.
  ui.abort(0);
  // An interrupted run still returns 0 and writes its report; the interrupted field and the
  // report's last line tell it from a complete one.
  EXPECT_EQ(s.run([&] { return net_compare_file(path.c_str()); }), 0);
  EXPECT_TRUE(net_compare_last().interrupted);
  // The netlist does match the design, but a run that was cut short must not claim so.
  EXPECT_EQ(net_compare_identical(), 0);
  // The nets not compared are reported as not present.
  EXPECT_EQ(report_of(path), head(path) +
                                 "\nOld netname B not present in new netlist.\n"
                                 "\n 1 differences found.\n\n == Interrupted ==");
  // The selection is cleared even though the break came before B was compared.
  EXPECT_EQ(dump_design(), unselected);
}

// A comparison ends with bits 6 and 7 of every net's flags cleared (the
// selection and the router's via-reduction mark; the default trace code
// stays), whether it finds differences or not. The menu's command makes that
// one change of the design, marked once, and none when no net had them.
TEST_F(NetCompare, TheComparisonEndsWithNoNetSelectedOrMarked) {
  // Between them the nets cover the cases: A has only the routing mark, B only the selection, and
  // C both.
  net_flags_set(net_by_number(a), static_cast<uint8_t>(1 | NET_DONE));
  // The netlist does not name C, so its marks must go without a matching entry in the file.
  const uint32_t c = net_new("C", static_cast<uint8_t>(3 | NET_SELECTED | NET_DONE));
  const std::string path = dir.write("new.net", same);
  command_session s(ui);
  design_modified = 0;
  // Setting up may already have counted marks, so the test compares against this starting value.
  const uint64_t marks = edit_stats_get().marks;
  ui.file(path);
  // Runs the menu's command, not net_compare itself, because the change of the design and its mark
  // are checked here.
  EXPECT_EQ(s.run(net_compare_cmd), 0);
  EXPECT_EQ(net_by_number(a)->flags, 1);
  EXPECT_EQ(net_by_number(bn)->flags, 2);
  EXPECT_EQ(net_by_number(c)->flags, 3);
  // Three nets lose bits, but the count rises by one: the clearing is a single step.
  EXPECT_EQ(edit_stats_get().marks, marks + 1);
  EXPECT_EQ(design_modified, 1);
  // The edit opened for the clearing must be closed again when the command ends.
  EXPECT_FALSE(edit_active());
  // Again: nothing left to clear, nothing changed.
  design_modified = 0;
  ui.file(path);
  EXPECT_EQ(s.run(net_compare_cmd), 0);
  // Still the count after the first run: with no bits to clear, the second run adds no mark and
  // leaves the design unmodified.
  EXPECT_EQ(edit_stats_get().marks, marks + 1);
  EXPECT_EQ(design_modified, 0);
}

}  // namespace
}  // namespace zt
