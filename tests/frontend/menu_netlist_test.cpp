// The Netlist menu: every command has a handler; Load reads a netlist chosen
// in the file dialog; Lists, Properties, Create and Edit run from the frame
// with their dialogs answered and the picks scripted; Compare writes its
// report and shows or offers it.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QListWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/ui/modes.h"
#include "frontend/dialog_steps.h"
#include "frontend/dlg_net2.h"
#include "frontend/dlg_support.h"
#include "frontend/qt_text.h"
#include "frontend/zb_frame.h"
#include "host/evq.h"
#include "msg_ids.h"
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
  for (int id : {32809, 32811, 32813, 32814, 33001, 32817}) EXPECT_TRUE(d.HasHandler(id)) << id;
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

// R1 at (300, 600) and U1 at (900, 600), through-hole pins 100 to either
// side of their centre; U1's first pin on net A.
void two_parts(board_builder& b, uint32_t net_a) {
  b.shape({"R2", {{"1", TH, -100, 0}, {"2", TH, 100, 0}}, {}, {}, {}});
  b.component("R1", "R2", 300, 600).component("U1", "R2", 900, 600);
  b.pin_net("U1", 0, net_a);
}

uint32_t net_of_pad(int32_t x, int32_t y) {
  pad_handle* h = pad_at(x, y);
  const uint32_t n = h ? h->pad->net : 4711;
  pad_handle_free(h);
  return n;
}

// Create: "Add pins >>" creates the typed net and picks pins into it (a pin
// of another net after a Yes); Esc ends the picks and the dialog shows
// again; Cancel ends the command.
TEST_F(MenuNetlist, CreateMakesTheNetAndAddsThePickedPins) {
  using C = CCreateNetDlg;
  two_parts(b, net_a);
  ui.click(200, 600).click(800, 600).yes().key(KEY_ESC);
  dialog_steps ran({
      [](CDialogBase& d) {
        type_into(d, C::IDC_NAME, "clk");
        click(d, C::IDC_ADD_PINS);
      },
      [](CDialogBase& d) { click(d, ID_CANCEL); },
  });
  command_session s(ui);
  EXPECT_EQ(menu(s, 32814), 1);
  EXPECT_EQ(ran.ran(), 2);
  std::string key = "CLK";
  const uint32_t clk = net_num_by_name(key.data());
  ASSERT_NE(clk, uint32_t{NO_NET});
  EXPECT_EQ(net_of_pad(200, 600), clk);
  EXPECT_EQ(net_of_pad(800, 600), clk);
  EXPECT_EQ(net_of_pad(400, 600), uint32_t{NO_NET});
  EXPECT_EQ(engine_mode, MODE_NONE);
  EXPECT_TRUE(ui.finished());
}

// While another mode's loop runs the netlist edit mode is refused: the net
// the dialog created stays, no pins are asked for and the command ends.
TEST_F(MenuNetlist, CreateWhileAnotherModeRunsEndsAfterTheDialog) {
  using C = CCreateNetDlg;
  engine_mode = MODE_TRACE;
  dialog_steps ran({[](CDialogBase& d) {
    type_into(d, C::IDC_NAME, "clk");
    click(d, C::IDC_ADD_PINS);
  }});
  command_session s(ui);
  EXPECT_EQ(menu(s, 32814), 1);
  EXPECT_EQ(ran.ran(), 1);
  EXPECT_EQ(engine_mode, MODE_TRACE);
  engine_mode = MODE_NONE;
  std::string key = "CLK";
  EXPECT_NE(net_num_by_name(key.data()), uint32_t{NO_NET});
}

// Edit: "From screen >>" picks net A on the screen (empty space first, which
// is asked again), "Delete pins" takes U1's pin out of it, "Add pins" puts
// R1's second pin into it.
TEST_F(MenuNetlist, EditPicksTheNetThenRemovesAndAddsPins) {
  using E = CEditNetDlg;
  two_parts(b, net_a);
  ui.click(-900, -900).click(800, 600);  // From screen: nothing, then A
  ui.click(800, 600).key(KEY_ESC);       // Delete pins
  ui.click(400, 600).key(key_f(3));      // Add pins, F3 ends
  dialog_steps ran({
      [](CDialogBase& d) { click(d, E::IDC_FROM_SCREEN); },
      [](CDialogBase& d) {
        EXPECT_EQ(text_of(d, E::IDC_NET), "A");
        click(d, E::IDC_DELETE_PINS);
      },
      [](CDialogBase& d) { click(d, E::IDC_ADD_PINS); },
      [](CDialogBase& d) { click(d, ID_OK); },
  });
  command_session s(ui);
  EXPECT_EQ(menu(s, 33001), 1);
  EXPECT_EQ(ran.ran(), 4);
  EXPECT_TRUE(s.shown(ERR_NO_TRACE_PAD_OR_VIA));
  EXPECT_EQ(net_of_pad(800, 600), uint32_t{NO_NET});
  EXPECT_EQ(net_of_pad(400, 600), net_a);
  EXPECT_EQ(engine_mode, MODE_NONE);
  EXPECT_TRUE(ui.finished());
}

// Compare: a cancelled file choice does nothing; identical netlists give
// the warning box; a difference offers the report, which is viewed on Yes.
TEST_F(MenuNetlist, CompareShowsOrOffersTheReport) {
  two_parts(b, net_a);
  net_delete(net_b);
  design_path = dir.file("BOARD.ddf");
  const std::string same = dir.write("same.net", "*A\nU1-1 \n");
  const std::string other = dir.write("other.net", "*A\nU1-1 R1-1 \n");
  command_session s(ui);
  ui.file_cancel();
  EXPECT_EQ(menu(s, 32817), 1);
  EXPECT_TRUE(ui.warnings().empty());
  EXPECT_TRUE(ui.questions().empty());

  ui.file(same);
  EXPECT_EQ(menu(s, 32817), 1);
  EXPECT_EQ(ui.warnings(), std::vector<std::string>{message_text(MSG_NETLISTS_IDENTICAL)});
  EXPECT_TRUE(ui.questions().empty());

  ui.file(other).yes();
  EXPECT_EQ(menu(s, 32817), 1);
  ASSERT_EQ(ui.questions().size(), 1u);
  EXPECT_NE(ui.questions()[0].find(dir.file("other.dif")), std::string::npos);
  ASSERT_EQ(ui.texts(shown_kind::program).size(), 1u);
  EXPECT_NE(ui.texts(shown_kind::program)[0].find(dir.file("other.dif")), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir.file("other.dif")));
  EXPECT_TRUE(ui.finished());
}

}  // namespace
}  // namespace zt
