// The Tools menu: which commands have handlers; relative mode from the menu
// (asks for the reference point when switching on) and from Ctrl+R (never
// asks); Pad stack's pick loop with the "Select layers" dialog (a via's type
// follows its layers, a choice no via type spans is refused); the board
// outline commands; the commands that only open a dialog. And, in the
// program on the sample board, Tools > Design rule check and Tools >
// Connectivity check: their reports beside the design and their marks in
// the view. Pad stack's "Edit padstack" switches.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QMessageBox>
#include <QObject>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog_steps.h"
#include "engine/checks/check_disp.h"
#include "engine/checks/drc_batch.h"
#include "engine/db/cmp.h"
#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/flag_bits.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/units.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "frontend/dlg_check.h"
#include "frontend/dlg_net2.h"
#include "frontend/dlg_pad.h"
#include "frontend/dlg_small.h"
#include "frontend/dlg_support.h"
#include "frontend/dlg_swap.h"
#include "frontend/qt_view.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_menus.h"
#include "host/colors.h"
#include "host/evq.h"
#include "libs/pelib/msgcat.h"
#include "program_fixture.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

using on_showings = dialog_steps;
using act = dialog_steps::act;

class MenuTools : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech(4);
    route_layer_1 = 1;
    cur_layer = 1;
    point_snap_set(0);
    // Via spans: 0 through, 1 from the top to the first inner layer.
    via_spans[0] = {0, 3};
    via_spans[1] = {0, 1};
    via_spans[2] = {LAYER_SPAN_END, LAYER_SPAN_END};
    frame = std::make_unique<CMainFrame>();
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
  }
  void TearDown() override {
    if (relative_mode) relative_mode_toggle();
    frame.reset();
    engine_exit(0);
  }
  int menu(command_session& s, int id, zb_source source = zb_source::menu) {
    return s.run([&] { return frame->OnCommand(id, source) ? 1 : 0; });
  }
  static std::pair<uint32_t, int> via_at(int32_t x, int32_t y) {
    pad_handle* h = pad_at(x, y);
    if (!h) return {0, -1};
    const std::pair<uint32_t, int> r{h->pad->mask, h->pad->via_type & PAD_VIA_TYPE_MASK};
    pad_handle_free(h);
    return r;
  }
  // In "Select layers": only the layers (numbers) given are checked, then OK.
  static act choose_layers(std::vector<int> layers) {
    return [layers](CDialogBase& d) {
      click(d, CSelectLayersDlg::IDC_DESELECT_ALL);
      for (int layer : layers) {
        auto* box = d.Item<QCheckBox>(
            CSelectLayersDlg::BoxIdOfPosition(layer_num_to_pos(layer), num_layers));
        ASSERT_NE(box, nullptr) << layer;
        box->setChecked(true);
      }
      click(d, ID_OK);
    };
  }

  scripted_engine_backend ui;
  board_builder b;
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(MenuTools, WhichCommandsHaveHandlers) {
  const CommandDispatcher& d = frame->Dispatcher();
  for (int id :
       {32792, 32793, 32973, 32951, 32952, 32967, 32970, 32984, 32878, 32985, 32972, 32795})
    EXPECT_TRUE(d.HasHandler(id)) << id;
}

// The menu item asks for the reference point when it switches relative mode
// on (Esc: stays off), and asks nothing when it switches it off; Ctrl+R
// never asks. The menu's check mark follows the mode.
TEST_F(MenuTools, RelativeModeAsksForThePointOnlyFromTheMenu) {
  command_session s(ui);
  const CommandDispatcher& d = frame->Dispatcher();
  ui.key(KEY_ESC);
  EXPECT_EQ(menu(s, 32984), 1);
  EXPECT_EQ(relative_mode, 0);
  EXPECT_FALSE(d.IsChecked(32984));
  ui.click(300, 420);
  EXPECT_EQ(menu(s, 32984), 1);
  EXPECT_EQ(relative_mode, 1);
  EXPECT_TRUE(d.IsChecked(32984));
  int32_t x = 0, y = 0;
  last_point_get(&x, &y);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 420);
  const size_t prompts = ui.prompts().size();
  EXPECT_EQ(menu(s, 32984), 1);  // off: no step is taken
  EXPECT_EQ(relative_mode, 0);
  EXPECT_EQ(menu(s, 32878, zb_source::accelerator), 1);
  EXPECT_EQ(relative_mode, 1);
  EXPECT_EQ(menu(s, 32878, zb_source::accelerator), 1);
  EXPECT_EQ(relative_mode, 0);
  EXPECT_EQ(ui.prompts().size(), prompts);
  EXPECT_TRUE(ui.finished());
}

// "Edit padstack" opens first; its switches change every drilled component
// pad (Pads), every via (Vias) or both at once, each click at once and
// drawn; OK and Cancel only close. A surface pad never changes.
TEST_F(MenuTools, PadStackSwitchesActOnTheCheckedKinds) {
  shape_spec s{"PS", {{"1", TH, 0, 0, 0, 0xFu}, {"2", SMD, 200, 0, 0, 0x1u}}, {}, {}, {}};
  b.shape(s).component("U1", "PS", 0, 0);
  b.via(1000, 0, VIA, 0, 0, 0xFu);
  ui.paint();
  const uint32_t inner = 0xFu & ~0x3u;
  const std::string before = dump_design();
  auto set_checks = [](CDialogBase& d, bool pads, bool vias) {
    d.Item<QCheckBox>(CEditPadstackDlg::IDC_PADS)->setChecked(pads);
    d.Item<QCheckBox>(CEditPadstackDlg::IDC_VIAS)->setChecked(vias);
  };
  on_showings ran({
      [&](CDialogBase& d) {
        // Both kinds at first.
        EXPECT_TRUE(d.Item<QCheckBox>(CEditPadstackDlg::IDC_PADS)->isChecked());
        EXPECT_TRUE(d.Item<QCheckBox>(CEditPadstackDlg::IDC_VIAS)->isChecked());
        set_checks(d, true, false);
        click(d, CEditPadstackDlg::IDC_DISABLE_INNER);
        EXPECT_EQ(via_at(0, 0).first, 0x3u);
        EXPECT_EQ(via_at(200, 0).first, 0x1u);
        EXPECT_EQ(via_at(1000, 0).first, 0xFu);
        click(d, CEditPadstackDlg::IDC_ENABLE_INNER);
        EXPECT_EQ(via_at(0, 0).first, 0xFu);
        set_checks(d, false, true);
        click(d, CEditPadstackDlg::IDC_DISABLE_BOTTOM);
        EXPECT_EQ(via_at(0, 0).first, 0xFu);
        EXPECT_EQ(via_at(1000, 0).first, 0xFu & ~0x2u);
        set_checks(d, true, true);
        click(d, CEditPadstackDlg::IDC_DISABLE_TOP);
        EXPECT_EQ(via_at(0, 0).first, 0xFu & ~0x1u);
        EXPECT_EQ(via_at(1000, 0).first, inner);
        click(d, CEditPadstackDlg::IDC_ENABLE_TOP);
        click(d, CEditPadstackDlg::IDC_ENABLE_BOTTOM);
        click(d, ID_CANCEL);
      },
      // Shown again by the next command: both kinds checked again.
      [](CDialogBase& d) {
        EXPECT_TRUE(d.Item<QCheckBox>(CEditPadstackDlg::IDC_VIAS)->isChecked());
        click(d, ID_OK);
      },
  });
  command_session c(ui);
  EXPECT_EQ(menu(c, 32973), 1);
  EXPECT_EQ(menu(c, 32973), 1);
  EXPECT_EQ(ran.ran(), 2);
  // Every layer back on: the design as it was, drawn as a fresh redraw.
  EXPECT_EQ(dump_design(), before);
  EXPECT_TRUE(ui.finished());
  EXPECT_EQ(edit_depth(), 0);
  EXPECT_EQ(screen_check(ui), "");
}

// "From screen >>": pads and vias are picked until Esc; each gets the
// layers chosen in "Select layers", a via the narrowest type spanning them.
// A pick on empty space asks again.
TEST_F(MenuTools, PadStackGivesPickedViasTheChosenLayers) {
  const int inner_a = layer_code_to_num(1);
  b.net(net_new("A", 0)).via(0, 0, VIA, 0, 0, 0xFu).via(600, 0, VIA, 0, 0, 0xFu);
  ui.paint();
  ui.click(0, 0).click(300, 300).click(600, 0).key(KEY_ESC);
  on_showings ran({
      [](CDialogBase& d) { click(d, CEditPadstackDlg::IDC_FROM_SCREEN); },
      [inner_a](CDialogBase& d) {
        // The via's own layers are shown first.
        for (int layer = 1; layer <= 4; ++layer)
          EXPECT_TRUE(d.Item<QCheckBox>(
                           CSelectLayersDlg::BoxIdOfPosition(layer_num_to_pos(layer), num_layers))
                          ->isChecked())
              << layer;
        choose_layers(std::vector<int>{1, inner_a})(d);
      },
      choose_layers({2}),
  });
  command_session s(ui);
  EXPECT_EQ(menu(s, 32973), 1);
  EXPECT_EQ(ran.ran(), 3);
  EXPECT_TRUE(ui.finished());
  EXPECT_EQ(via_at(0, 0), std::make_pair(layer_bit(1) | layer_bit(inner_a), 1));
  EXPECT_EQ(via_at(600, 0), std::make_pair(layer_bit(2), 0));
  EXPECT_TRUE(ui.warnings().empty());
  EXPECT_EQ(edit_depth(), 0);
  EXPECT_TRUE(no_borrowed_bit_left());
  EXPECT_EQ(screen_check(ui), "");
}

// A choice that no via type spans, or no layer at all, is refused with a
// message; the via keeps its layers and type. Cancel changes nothing.
TEST_F(MenuTools, PadStackRefusesLayersNoViaTypeSpans) {
  via_spans[0] = {0, 1};
  via_spans[1] = {LAYER_SPAN_END, LAYER_SPAN_END};
  const int inner_a = layer_code_to_num(1);
  b.net(net_new("A", 0)).via(0, 0, VIA, 0, 0, layer_bit(1) | layer_bit(inner_a));
  ui.paint();
  const std::string before = dump_design();
  ui.click(0, 0).click(0, 0).click(0, 0).key(KEY_ESC);
  on_showings ran({
      [](CDialogBase& d) { click(d, CEditPadstackDlg::IDC_FROM_SCREEN); },
      choose_layers({1, 2}),
      choose_layers({}),
      [](CDialogBase& d) {
        click(d, CSelectLayersDlg::IDC_SELECT_ALL);
        click(d, ID_CANCEL);
      },
  });
  command_session s(ui);
  EXPECT_EQ(menu(s, 32973), 1);
  EXPECT_EQ(ran.ran(), 4);
  EXPECT_TRUE(ui.finished());
  EXPECT_EQ(dump_design(), before);
  ASSERT_EQ(ui.warnings().size(), 2u);
  EXPECT_NE(ui.warnings()[0].find("No via type spans"), std::string::npos) << ui.warnings()[0];
  EXPECT_NE(ui.warnings()[1].find("at least one layer"), std::string::npos) << ui.warnings()[1];
  EXPECT_EQ(screen_check(ui), "");
}

// Define by rectangle and by polygon replace the outline on Yes; No keeps
// the old one; Import from file cancelled changes nothing.
TEST_F(MenuTools, BoardOutlineCommands) {
  command_session s(ui);
  const std::string start = dump_design();
  ui.click(0, 0).click(1800, 0).click(1800, 1200).click(0, 1200).key(KEY_ESC).no();
  EXPECT_EQ(menu(s, 32952), 1);
  EXPECT_EQ(dump_design(), start);
  ui.file_cancel();
  EXPECT_EQ(menu(s, 32967), 1);
  EXPECT_EQ(dump_design(), start);
  ui.click(-600, -400).click(900, 700).yes();
  EXPECT_EQ(menu(s, 32951), 1);
  EXPECT_EQ(board_min.x, -600);
  EXPECT_EQ(board_min.y, -400);
  EXPECT_EQ(board_max.x, 900);
  EXPECT_EQ(board_max.y, 700);
  EXPECT_TRUE(ui.finished());
  EXPECT_EQ(edit_depth(), 0);
}

// The commands that open a dialog: each shows its own; closing it without
// OK changes nothing. View nets has no dialog yet.
TEST_F(MenuTools, DialogCommandsOpenTheirDialogs) {
  b.net(net_new("A", 0)).on(1).seg(0, 0, 600, 0);
  ui.paint();
  const std::string before = dump_design();
  const struct {
    int id;
    int dialog;
  } rows[] = {
      {32792, CConnectivityCheckDlg::IDD}, {32793, CDesignRuleCheckDlg::IDD},
      {32970, CBoardRefPointDlg::IDD},     {32985, CDesignFactorDlg::IDD},
      {32972, CViewSelectiveNetDlg::IDD},  {32795, CPinGateSwapDlg::IDD},
  };
  command_session s(ui);
  for (const auto& r : rows) {
    SCOPED_TRACE(r.id);
    int shown = 0;
    on_showings ran({[&](CDialogBase& d) {
      shown = d.TemplateId();
      d.EndDialog(ID_CANCEL);
    }});
    EXPECT_EQ(menu(s, r.id), 1);
    EXPECT_EQ(ran.ran(), 1);
    EXPECT_EQ(shown, r.dialog);
  }
  EXPECT_EQ(dump_design(), before);
  EXPECT_TRUE(ui.warnings().empty());
}

// ---- In the program -------------------------------------------------------------------

class ToolsInTheProgram : public SampleProgram {
 protected:
  // Answers every message box of the checks: OK for a pass, No for the
  // offer of the report; counts them.
  void answer_boxes() {
    QTimer::singleShot(10, steps_owner.get(), [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        texts.push_back(box->text().toStdString());
        if (QAbstractButton* no = box->button(QMessageBox::No))
          no->click();
        else
          box->button(QMessageBox::Ok)->click();
      }
      answer_boxes();
    });
  }
  std::string beside(const char* ext) const {
    return (std::filesystem::path(board).replace_extension(ext)).string();
  }
  // Pixels of the view's surface in the colour.
  static int pixels_of(const QImage& image, rgb_t rgb) {
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    const QRgb want = qRgb(rgb_red(rgb), rgb_green(rgb), rgb_blue(rgb)) & 0xFFFFFF;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == want) ++n;
    return n;
  }
  std::vector<std::string> texts;
};

// The connectivity check, then the design rule check, each from its menu
// item with OK in its dialog: the sample board passes both (a box says so,
// no report is offered). With one pin of a routed net moved to the ground
// net, the pin is open on ground and its copper touches a pad of another
// net: each check offers its report (answered No); the reports lie beside
// the design, and the marks show in the view.
TEST_F(ToolsInTheProgram, ChecksWriteTheirReportsBesideTheDesignAndMarkTheView) {
  start();
  answer_boxes();
  const rgb_t mark = color_rgb_get(CHECK_MARK_COLOUR);
  std::vector<QImage> shots{view->Image().copy()};
  auto run_checks = [&] {
    for (int id : {32792, 32793}) {
      on_showings ran({[](CDialogBase& d) { zt::click(d, ID_OK); }});
      const size_t boxes = texts.size();
      frame->Action(id)->trigger();
      ASSERT_TRUE(QTest::qWaitFor(
          [&] { return ran.ran() == 1 && top_dialog() == nullptr && texts.size() == boxes + 1; },
          5000));
      QTest::qWait(100);
      shots.push_back(view->Image().copy());
    }
  };
  run_checks();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0], message_text(MSG_CONNECTIVITY_OK));
  EXPECT_EQ(texts[1], message_text(MSG_DRC_PASSED));
  EXPECT_EQ(drc_error_count(), 0);

  // A routed top-side pin of a signal net taken onto ground.
  char gnd_name[] = "GND";
  const uint32_t gnd = net_num_by_name(gnd_name);
  ASSERT_NE(gnd, NO_NET);
  pad_handle* moved = nullptr;
  for (const cmp_rec* c = cmp_list; c && !moved; c = c->next)
    for (int i = 0; i < c->shape->pin_count && !moved; ++i) {
      pad_handle* h = cmp_pin_pad(c, i);
      if (h && h->pad->net != NO_NET && h->pad->net != gnd && (h->pad->mask & 1u) &&
          pad_is_connected(h))
        moved = h;
      else
        pad_handle_free(h);
    }
  ASSERT_NE(moved, nullptr);
  pad_set_net(moved, gnd, LAYER_MASK_ALL);
  pad_handle_free(moved);
  conn_dirty = 1;
  run_checks();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[2],
            message_fmt(MSG_CONNECTIVITY_ERRORS, beside(".con")) + "\n\n" + DLG_VIEW_LOG_QUESTION);
  EXPECT_EQ(texts[3], message_fmt(MSG_DRC_ERRORS, beside(".err")) + "\n\n" + DLG_VIEW_LOG_QUESTION);
  // The reports: open connections listed by net with their pins; clearance
  // errors by layer.
  const std::string con = TempDir::read(beside(".con"));
  EXPECT_NE(con.find("  GND\n"), std::string::npos) << con.substr(0, 400);
  EXPECT_NE(con.find(" pin "), std::string::npos) << con.substr(0, 400);
  EXPECT_EQ(con.find("No connectivity errors"), std::string::npos);
  const std::string err = TempDir::read(beside(".err"));
  EXPECT_NE(err.find("Errors in layer Top:"), std::string::npos) << err.substr(0, 400);
  EXPECT_GT(drc_error_count(), 0);
  // Each check's marks add pixels of the mark colour to the view.
  const int before = pixels_of(shots[2], mark), conn = pixels_of(shots[3], mark),
            drc = pixels_of(shots[4], mark);
  EXPECT_GT(conn, before + 5) << before << " " << conn << " " << drc;
  EXPECT_GT(drc, conn + 5) << before << " " << conn << " " << drc;
  app->Document()->SetModifiedFlag(false);
}

}  // namespace
}  // namespace zt
