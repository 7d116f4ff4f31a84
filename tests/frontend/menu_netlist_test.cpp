// The Netlist menu: which commands have handlers (Load, Lists and
// Properties; Create, Edit and Compare wait for the netlist editor and the
// netlist comparison in the engine); Load reads a netlist chosen in the file
// dialog; Lists and Properties run from the frame with their dialogs
// answered and the picks scripted.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <memory>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "frontend/dialog_steps.h"
#include "frontend/dlg_net2.h"
#include "frontend/dlg_support.h"
#include "frontend/qt_text.h"
#include "frontend/zb_frame.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

class MenuNetlist : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    net_a = net_new("A", 0);
    net_b = net_new("B", 1);
    b.on(1).net(net_b).code(0).seg(0, 0, 1200, 0);
    frame = std::make_unique<CMainFrame>();
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
  }
  void TearDown() override {
    frame.reset();
    engine_exit(0);
  }
  int menu(command_session& s, int id) {
    return s.run([&] { return frame->OnCommand(id, zb_source::menu) ? 1 : 0; });
  }
  scripted_engine_backend ui;
  board_builder b;
  TempDir dir;
  std::unique_ptr<CMainFrame> frame;
  uint32_t net_a = 0, net_b = 0;
};

TEST_F(MenuNetlist, WhichCommandsHaveHandlers) {
  const CommandDispatcher& d = frame->Dispatcher();
  for (int id : {32809, 32811, 32813}) EXPECT_TRUE(d.HasHandler(id)) << id;
  for (int id : {32814, 33001, 32817}) EXPECT_FALSE(d.HasHandler(id)) << id;
}

// Load: the file from the file dialog, code 1 chosen for the new nets; the
// pins named in the file join their nets, as one change of the design.
TEST_F(MenuNetlist, LoadReadsTheChosenNetlist) {
  b.shape({"SQ",
           {{"1", TH, -30, 0}, {"2", TH, 30, 0}},
           {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}, {-50, -50}},
           {},
           {}});
  b.component("R1", "SQ", 2400, 0).component("U1", "SQ", 2400, 600);
  const std::string path = dir.write("in.net", "*CLK\nR1-1 U1-2 \n");
  ui.file(path).choose(1);
  command_session s(ui);
  const uint64_t marks = edit_stats_get().marks;
  EXPECT_EQ(menu(s, 32809), 1);
  std::string key = "CLK";
  const uint32_t clk = net_num_by_name(key.data());
  ASSERT_NE(clk, uint32_t{NO_NET});
  EXPECT_EQ(unconnected_pin_entries(""), (std::vector<std::string>{"R1-2", "U1-1"}));
  EXPECT_EQ(edit_stats_get().marks, marks + 1);
  EXPECT_TRUE(ui.finished());
}

// Properties: "Select net >>" picks B in the view; the rename and the new
// trace code are stored as one change of the design.
TEST_F(MenuNetlist, PropertiesRenamesThePickedNet) {
  using P = CNetPropertiesDlg;
  ui.click(600, 0);
  dialog_steps ran({
      [](CDialogBase& d) { click(d, P::IDC_SELECT_NET); },
      [](CDialogBase& d) {
        EXPECT_EQ(text_of(d, P::IDC_NET), "B");
        type_into(d, P::IDC_NEW_NAME, "data");
        auto* code = d.Item<QComboBox>(P::IDC_CODE);
        code->setCurrentIndex(code->findData(0));
        click(d, ID_OK);
      },
  });
  command_session s(ui);
  const uint64_t marks = edit_stats_get().marks;
  EXPECT_EQ(menu(s, 32811), 1);
  EXPECT_EQ(ran.ran(), 2);
  EXPECT_STREQ(net_by_number(net_b)->name, "DATA");
  EXPECT_EQ(net_by_number(net_b)->flags & 0x3F, 0);
  EXPECT_EQ(edit_stats_get().marks, marks + 1);
  EXPECT_TRUE(ui.finished());
}

TEST_F(MenuNetlist, ListsShowsTheNetsAndEndsWithTheCloseBox) {
  using L = CNetlistListsDlg;
  dialog_steps ran({[](CDialogBase& d) {
    auto* list = d.Item<QListWidget>(L::IDC_LIST);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(qt_to_latin1(list->item(0)->text()), "A");
    d.close();
  }});
  command_session s(ui);
  EXPECT_EQ(menu(s, 32813), 1);
  EXPECT_EQ(ran.ran(), 1);
}

}  // namespace
}  // namespace zt
