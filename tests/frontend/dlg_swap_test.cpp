// The "Pin & Gate swap" dialog and the Tools/Pin & Gate swap command: the
// settings shown and stored on OK (whatever the method), the method that
// always starts on "Automatic", the iteration edits greyed for the manual
// methods, a non-number refused with the dialog kept open, Cancel; the
// command running the chosen method on a small board, with its design-log
// entry.
#include "frontend/dlg_swap.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/edit/swap.h"
#include "engine/engine_life.h"
#include "engine/files/swap_data.h"
#include "engine/ui/modes.h"
#include "frontend/dlg_support.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_menus.h"
#include "host/backlog.h"
#include "program_fixture.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/temp_dir.h"

namespace {

using zt::click;
using zt::run_modal;
using zt::text_of;
using zt::type_into;
using Dlg = CPinGateSwapDlg;

class SwapDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = zt::check_tech();
    design_path = dir.file("BOARD.ddf");
  }
  void TearDown() override { engine_exit(0); }

  // Q1: "DUAL" with gates A (pins 1, 2) and B (3, 4); gate A's nets go to
  // T1 far right, gate B's to T2 far left: the automatic run exchanges them.
  void board() {
    dir.write("PKG.DAT", "DUAL : Q4 (G A 1,2) (G B 3,4);\n");
    swap_pkg_files_set(dir.file("PKG.DAT").c_str(), dir.file("NONE.DAT").c_str());
    b.shape(
        {"Q4",
         {{"1", zt::TH, 0, 0}, {"2", zt::TH, 100, 0}, {"3", zt::TH, 200, 0}, {"4", zt::TH, 300, 0}},
         {},
         {},
         {}});
    b.shape({"R2", {{"1", zt::TH, 0, 0}, {"2", zt::TH, 100, 0}}, {}, {}, {}});
    for (int n = 0; n < 5; ++n) net_new(("N" + std::to_string(n)).c_str(), 0);
    b.component("Q1", "Q4", 0, 0, 0, "DUAL");
    b.component("T1", "R2", 3000, 0).component("T2", "R2", -3000, 0);
    b.pin_net("Q1", 0, 1).pin_net("Q1", 1, 2).pin_net("Q1", 2, 3).pin_net("Q1", 3, 4);
    b.pin_net("T1", 0, 1).pin_net("T1", 1, 2).pin_net("T2", 0, 3).pin_net("T2", 1, 4);
    net_extents_recompute();
  }
  static std::string q1_nets() {
    std::string out;
    for (int k = 0; k < 4; ++k) {
      pad_handle* h = cmp_pin_pad(cmp_by_name("Q1"), k);
      out += (k ? " " : "") + std::to_string(h->pad->net);
      pad_handle_free(h);
    }
    return out;
  }
  std::vector<int> log_codes() const {
    std::vector<backlog_entry> entries;
    backlog_read(design_log_path(design_path), &entries);
    std::vector<int> codes;
    for (const backlog_entry& e : entries) codes.push_back(e.kind);
    return codes;
  }

  zt::TempDir dir;
  zt::scripted_engine_backend ui;
  zt::board_builder b;
};

TEST_F(SwapDialog, ShowsAndStoresTheSettingsOverTwoShowings) {
  swap_level_set(2);
  swap_gate_iterations_set(10);
  swap_pin_iterations_set(7);
  Dlg dlg;
  int r = run_modal(dlg, [](CDialogBase& d) {
    EXPECT_TRUE(d.Item<QRadioButton>(Dlg::IDC_LEVEL_NONE + 2)->isChecked());
    EXPECT_TRUE(d.Item<QRadioButton>(Dlg::IDC_METHOD_AUTO)->isChecked());
    EXPECT_EQ(text_of(d, Dlg::IDC_GATE_ITERATIONS), "10");
    EXPECT_EQ(text_of(d, Dlg::IDC_PIN_ITERATIONS), "7");
    EXPECT_TRUE(d.GetDlgItem(Dlg::IDC_GATE_ITERATIONS)->isEnabled());
    // A manual method greys both counts; they are still stored.
    type_into(d, Dlg::IDC_GATE_ITERATIONS, "5");
    click(d, Dlg::IDC_METHOD_PINS);
    EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_GATE_ITERATIONS)->isEnabled());
    EXPECT_FALSE(d.GetDlgItem(Dlg::IDC_PIN_ITERATIONS)->isEnabled());
    click(d, Dlg::IDC_LEVEL_NONE + 3);
    click(d, ID_OK);
  });
  EXPECT_EQ(r, ID_OK);
  EXPECT_EQ(dlg.method, Dlg::METHOD_PINS);
  EXPECT_EQ(swap_level_get(), 3u);
  EXPECT_EQ(swap_gate_iterations_get(), 5u);
  EXPECT_EQ(swap_pin_iterations_get(), 7u);

  // The second showing starts on "Automatic" again, with the stored values.
  r = run_modal(dlg, [](CDialogBase& d) {
    EXPECT_TRUE(d.Item<QRadioButton>(Dlg::IDC_METHOD_AUTO)->isChecked());
    EXPECT_TRUE(d.Item<QRadioButton>(Dlg::IDC_LEVEL_NONE + 3)->isChecked());
    EXPECT_EQ(text_of(d, Dlg::IDC_GATE_ITERATIONS), "5");
    EXPECT_TRUE(d.GetDlgItem(Dlg::IDC_PIN_ITERATIONS)->isEnabled());
    click(d, Dlg::IDC_LEVEL_NONE);
    click(d, ID_CANCEL);
  });
  EXPECT_EQ(r, ID_CANCEL);
  EXPECT_EQ(swap_level_get(), 3u);  // Cancel stores nothing
}

TEST_F(SwapDialog, ANonNumberKeepsTheDialogOpen) {
  swap_pin_iterations_set(4);
  Dlg dlg;
  const int r = run_modal(dlg, [](CDialogBase& d) {
    type_into(d, Dlg::IDC_PIN_ITERATIONS, "many");
    click(d, ID_OK);
    EXPECT_TRUE(d.Showing());
    type_into(d, Dlg::IDC_PIN_ITERATIONS, "-3");
    click(d, ID_OK);
    EXPECT_TRUE(d.Showing());
    click(d, ID_CANCEL);
  });
  EXPECT_EQ(r, ID_CANCEL);
  EXPECT_EQ(ui.warnings().size(), 2u);
  EXPECT_EQ(swap_pin_iterations_get(), 4u);
}

TEST_F(SwapDialog, TheCommandRunsTheChosenMethodAndEnds) {
  board();
  swap_level_set(1);
  // Cancel: nothing runs, nothing is logged, the command has ended.
  zt::when_dialog_shows([](CDialogBase& d) { click(d, ID_CANCEL); });
  EXPECT_EQ(zb_pin_gate_swap_command(nullptr), 0);
  EXPECT_EQ(q1_nets(), "1 2 3 4");
  EXPECT_EQ(cmd_finish_get(), nullptr);
  EXPECT_EQ(log_codes(), std::vector<int>{});

  // Automatic: the gates are exchanged and the design log says so.
  const int64_t score = place_score();
  zt::when_dialog_shows([](CDialogBase& d) { click(d, ID_OK); });
  EXPECT_EQ(zb_pin_gate_swap_command(nullptr), 1);
  EXPECT_EQ(q1_nets(), "3 4 1 2");
  EXPECT_LT(place_score(), score);
  EXPECT_EQ(cmd_finish_get(), nullptr);
  EXPECT_EQ(log_codes(), std::vector<int>{21});

  // Manual gates at level 0: refused at once; nothing swapped, no entry.
  zt::when_dialog_shows([](CDialogBase& d) {
    click(d, Dlg::IDC_LEVEL_NONE);
    click(d, Dlg::IDC_METHOD_GATES);
    click(d, ID_OK);
  });
  EXPECT_EQ(zb_pin_gate_swap_command(nullptr), 1);
  EXPECT_EQ(q1_nets(), "3 4 1 2");
  EXPECT_EQ(log_codes(), std::vector<int>{21});
  ASSERT_FALSE(ui.warnings().empty());
  EXPECT_NE(ui.warnings().back().find("level 0"), std::string::npos) << ui.warnings().back();
}

// ---- In the program -------------------------------------------------------------------

// The menu item on the sample board with the shipped swap data: level
// "External Gates & Pins", "Automatic": the connections get shorter, each
// exchange is logged for the schematic program, the swap data are cached
// beside the design and no problem is reported.
class SwapInTheProgram : public zt::SampleProgram {};

TEST_F(SwapInTheProgram, TheAutomaticRunShortensTheSampleBoard) {
  start();
  const int64_t score = place_score();
  bool shown = false;
  QTimer::singleShot(50, steps_owner.get(), [&shown] {
    CDialogBase* d = zt::top_dialog();
    if (!d) return;
    shown = d->TemplateId() == Dlg::IDD;
    zt::click(*d, Dlg::IDC_LEVEL_NONE + 2);
    zt::click(*d, ID_OK);
  });
  frame->Action(32795)->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return shown && zt::top_dialog() == nullptr; }, 10000));
  EXPECT_LT(place_score(), score);
  EXPECT_EQ(swap_level_get(), 2u);
  std::vector<backlog_entry> entries;
  ASSERT_EQ(backlog_read(backanno_log_path(design_path), &entries), 0);
  ASSERT_FALSE(entries.empty());
  for (const backlog_entry& e : entries) {
    EXPECT_TRUE(e.kind == 12 || e.kind == 13) << e.kind;
    EXPECT_EQ(e.texts.size(), 4u);
  }
  const std::filesystem::path dvc = std::filesystem::path(board).replace_extension(".dvc");
  EXPECT_TRUE(std::filesystem::exists(dvc));
  EXPECT_FALSE(std::filesystem::exists(dvc.parent_path() / "ZB_SWAP.ERR"));
}

}  // namespace
