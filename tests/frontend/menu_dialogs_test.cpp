// The Traces commands that open the trace and polygon dialogs, run with the
// dialogs answered in Qt and the picks in the view scripted: Polygon New
// (placing until Cancel or no outline, the net pick), Polygon Change (each
// action), Update Single, Traces Change (the Select trace? dialog and the
// pick loop), Traces Modify (the "From screen >>" loop); and, in the program
// itself, Traces > Polygon New on the sample board with mouse events through
// the view.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/units.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/pour.h"
#include "engine/edit/trace_bulk.h"
#include "engine/edit/trace_edit.h"
#include "engine/engine_life.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "engine/ui/poly_mode.h"
#include "frontend/dlg_gridlist.h"
#include "frontend/dlg_info.h"
#include "frontend/dlg_support.h"
#include "frontend/dlg_trace.h"
#include "frontend/qt_view.h"
#include "frontend/zb_app.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_menu_dialogs.h"
#include "frontend/zb_view.h"
#include "host/colors.h"
#include "host/evq.h"
#include "host/shell_hooks.h"
#include "program_fixture.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace {

using zt::click;
using zt::text_of;
using act = std::function<void(CDialogBase&)>;

// Runs the acts one after the other, each on the next showing of a dialog of
// the framework (a new dialog or the same one shown again), for as long as
// the object lives.
class showings {
 public:
  // The state is shared with the timer callbacks, so a callback still queued when this object goes
  // away finds valid memory.
  explicit showings(std::vector<act> acts) : s_(std::make_shared<state>()) {
    s_->acts = std::move(acts);
    poll(s_);
  }
  // A queued callback cannot be called back, but it sees this flag, runs no further act and does
  // not arm another timer.
  ~showings() { s_->stopped = true; }
  showings(const showings&) = delete;
  showings& operator=(const showings&) = delete;
  // The acts that ran.
  int ran() const { return s_->done; }

 private:
  struct state {
    std::vector<act> acts;
    // Both the index of the next act and the count of acts started. It rises before the act runs,
    // so an act whose check fails still counts.
    int done = 0;
    bool stopped = false;
    // Compared by address and not used to reach the dialog, because that dialog may be gone by the
    // next look.
    CDialogBase* last = nullptr;
    // Tells a second showing of the same dialog object from the showing already answered, which
    // the address alone cannot do.
    int last_showing = 0;
  };
  // Looks for a fresh dialog 5 ms from now, then arms itself again. The event loop has to run for
  // this to work, including the loop of a modal dialog.
  static void poll(std::shared_ptr<state> s) {
    QTimer::singleShot(5, [s] {
      if (s->stopped || s->done >= static_cast<int>(s->acts.size())) return;
      CDialogBase* d = zt::top_dialog();
      // A dialog still open from the last act matches both the stored address and the showing
      // count, so it is skipped and one showing gets one act.
      if (d && d->Showing() && (d != s->last || d->Showings() != s->last_showing)) {
        // Noted before the act runs, since the act usually closes the dialog and d must not be
        // read afterwards.
        s->last = d;
        s->last_showing = d->Showings();
        const act a = s->acts[static_cast<size_t>(s->done++)];
        a(*d);
      }
      // The next look is armed only once the act has returned. An act must therefore not wait
      // inside itself for a dialog that a later act should answer.
      poll(s);
    });
  }
  std::shared_ptr<state> s_;
};

void choose(CDialogBase& d, int id, int index) {
  auto* c = d.Item<QComboBox>(id);
  // A failed ASSERT leaves this helper only; the calling act goes on with its next step.
  ASSERT_NE(c, nullptr) << id;
  c->setCurrentIndex(index);
  // Qt emits activated for a choice made by the user and not for setCurrentIndex, so it is emitted
  // here to reach handlers that listen for it.
  emit c->activated(index);
}

// Chooses by the value stored with the item, not by its place in the list. The value has to be in
// the list, as findData gives -1 for no match.
void choose_data(CDialogBase& d, int id, int data) {
  auto* c = d.Item<QComboBox>(id);
  ASSERT_NE(c, nullptr) << id;
  choose(d, id, c->findData(data));
}

void choose_text(CDialogBase& d, int id, const char* text) {
  auto* c = d.Item<QComboBox>(id);
  ASSERT_NE(c, nullptr) << id;
  // findText matches the whole text and gives -1 when it is not there, which the next check turns
  // into a failure naming the text.
  const int i = c->findText(text);
  ASSERT_GE(i, 0) << text;
  choose(d, id, i);
}

void toggle(CDialogBase& d, int id) {
  auto* box = d.Item<QAbstractButton>(id);
  ASSERT_NE(box, nullptr) << id;
  // Clicks 6 pixels from the left edge at half height, on the box itself. The middle of a wide
  // check box can lie past its label, where a click does nothing.
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

// The polygon lines of the dump without their fill count.
std::string polys() {
  // Static, so the expression is built once. Dropping the fill count lets the tests compare
  // outline and values without fixing how many contours a pour gives.
  static const std::regex fill(" fill=[0-9]+");
  std::string out;
  const std::string all = dump_copper();
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    // A last line without a newline ends at the end of the text; start then moves past the size
    // and the loop stops.
    if (end == std::string::npos) end = all.size();
    const std::string line = all.substr(start, end - start);
    if (line.find(" POLY ") != std::string::npos) out += std::regex_replace(line, fill, "") + "\n";
    start = end + 1;
  }
  return out;
}

// A fresh engine and an empty design for each test, with two nets, two usable trace codes and a
// scripted view. Clicks are given in design units, so a test can name the same coordinates as its
// copper.
class TraceCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = zt::check_tech();  // code 0: 20 wide, clearance 10; code 1: 40 wide, clearance 15
    // Codes 2 and up get the width -1, which leaves 0 and 1 as the codes the tests work with.
    for (int code = 2; code < TRC_CODES; ++code) trc_code_width_set(code, -1);
    // The Modify settings are held outside the fixture. They are reset here and again in TearDown,
    // so no test starts with another one's choices.
    trc_modify_state_reset();
    grid_size = 60;
    route_layer_1 = 1;
    cur_layer = 1;
    routing_angle_set(2);  // one straight leg: the clicked point is the point
    point_snap_set(0);
    net_a = net_new("A", 1);
    net_b = net_new("B", 0);
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
  }
  void TearDown() override {
    // Undoes the one-leg setting from SetUp, which is global as well.
    routing_angle_set(1);
    trc_modify_state_reset();
    engine_exit(0);
  }
  // A square (0,0)-(600,600) on layer 1 of net A, code 1, solid, with one
  // fill contour; thermal reliefs on all pads.
  void square() {
    // The last four numbers appear in the dump as pat=0 dist=0 clr=15 th=1.
    b.on(1).net(net_a).code(1).poly({{0, 0}, {600, 0}, {600, 600}, {0, 600}},
                                    {{{0, 0}, {600, 0}, {600, 600}, {0, 600}}}, 0, 0, 15, 1);
    ui.paint();
  }
  // Built before SetUp and destroyed after TearDown, so the backend is there for the engine's
  // whole life.
  zt::scripted_engine_backend ui;
  zt::board_builder b;
  uint32_t net_a = 0, net_b = 0;
};

// ---- Polygon New --------------------------------------------------------------------------------

// The dialog is offered again after every placed polygon; an outline that
// is not kept ends the command. The polygon takes the dialog's values, the
// fill distance and the pattern each in its own field.
TEST_F(TraceCommands, PolygonNewPlacesPolygonsWithTheDialogsValuesUntilNoOutline) {
  using D = CCreatePolygonDlg;
  // The whole script is queued before the command starts and used up in order across the dialogs.
  // These four corners are ended with Esc and kept with Yes.
  ui.click(0, 0).click(600, 0).click(600, 600).click(0, 600).key(KEY_ESC).yes();
  // The second outline has three corners and is answered No, so it must leave no polygon and end
  // the command.
  ui.click(0, 1200).click(600, 1200).click(600, 1800).key(KEY_ESC).no();
  // The counter is compared by its difference, so earlier pours do not matter.
  const int64_t refills = poly_refill_count();
  // Must exist before the command is run, because the run returns only after the dialogs have been
  // answered.
  showings ran({
      [](CDialogBase& d) {
        choose_text(d, D::IDC_NET, "B");
        choose(d, D::IDC_FILL, 4);  // pattern code 4
        d.Item<QCheckBox>(D::IDC_SMD)->setChecked(false);
        click(d, ID_OK);
      },
      [](CDialogBase& d) {
        EXPECT_EQ(text_of(d, D::IDC_NET), "B");  // the choices are kept
        click(d, ID_OK);
      },
  });
  zt::command_session s(ui);
  s.run([] { polygon_new_command(nullptr); });
  EXPECT_EQ(ran.ran(), 2);
  EXPECT_TRUE(ui.finished());
  // Code 1 is 40 wide with clearance 15: the distance 80 is twice that width and clr is that
  // clearance. Pattern 4 and distance 80 differ, so swapped fields would show.
  EXPECT_EQ(polys(), "L1 POLY pts=(0,0)(600,0)(600,600)(0,600) pat=4 dist=80 clr=15 th=10 net=" +
                         std::to_string(net_b) + " code=1 flags=0x00\n");
  // One pour, for the outline that was kept; the declined one costs none.
  EXPECT_EQ(poly_refill_count(), refills + 1);
  EXPECT_EQ(ui.wait_cursor_depth(), 0);
  EXPECT_EQ(zt::screen_check(ui), "");
  EXPECT_TRUE(zt::no_borrowed_bit_left());
}

TEST_F(TraceCommands, PolygonNewCancelOrACancelledNetPickEndsWithNothingPlaced) {
  using D = CCreatePolygonDlg;
  // Code 0 is 20 wide, so this copper covers y from -610 to -590. The click at y -900 misses it
  // and the one at -600 hits its middle.
  b.on(1).net(net_b).code(0).seg(-600, -600, 600, -600);
  ui.paint();
  const std::string before = dump_copper();
  // "Select net >>", a pick beside the copper (asked again), a pick on it:
  // its net is shown; then Cancel.
  ui.click(0, -900).click(0, -600);
  // The second act answers the same command's dialog after the pick, when the net found must
  // already be filled in.
  showings ran({
      [](CDialogBase& d) { click(d, D::IDC_SELECT_NET); },
      [](CDialogBase& d) {
        EXPECT_EQ(text_of(d, D::IDC_NET), "B");
        click(d, ID_CANCEL);
      },
  });
  zt::command_session s(ui);
  s.run([] { polygon_new_command(nullptr); });
  EXPECT_EQ(ran.ran(), 2);
  EXPECT_TRUE(ui.finished());
  // A cancelled pick ends the command.
  ui.key(KEY_ESC);
  // The first showings object has run its two acts and no longer polls, so only this one can
  // answer the new dialog.
  showings again({[](CDialogBase& d) { click(d, D::IDC_SELECT_NET); }});
  s.run([] { polygon_new_command(nullptr); });
  EXPECT_EQ(again.ran(), 1);
  EXPECT_TRUE(ui.finished());
  EXPECT_EQ(dump_copper(), before);
  EXPECT_EQ(zt::screen_check(ui), "");
}

// ---- Polygon Change -----------------------------------------------------------------------------

TEST_F(TraceCommands, PolygonChangeStoresTheValuesAndRefillsOnlyWhenTheFillChanged) {
  using D = CChangePolygonDlg;
  b.on(1).net(net_a).code(1).poly({{0, 0}, {600, 0}, {600, 600}, {0, 600}},
                                  {{{0, 0}, {600, 0}, {600, 600}, {0, 600}}}, 4, 80, 15, 1);
  ui.paint();
  // One change of the polygon and what it should cost. The rows build on each other: each starts
  // from the polygon the row before it left.
  struct row {
    const char* what;
    act in_dialog;
    const char* fields;  // of the polygon line after the change
    int refills;
    int marks;  // the design marked changed
  };
  const row rows[] = {
      {"cancelled", [](CDialogBase& d) { click(d, ID_CANCEL); },
       "pat=4 dist=80 clr=15 th=1 net=A code=1", 0, 0},
      {"another hatch alone: no pour",
       [](CDialogBase& d) {
         // Only the pattern changes here. The distance stays 80, so the change is stored and marks
         // the design, but nothing is poured.
         choose(d, D::IDC_FILL, 1);
         click(d, ID_OK);
       },
       "pat=1 dist=80 clr=15 th=1 net=A code=1", 0, 1},
      {"another code and no vias: poured again",
       [](CDialogBase& d) {
         // Code 0 is 20 wide with clearance 10, so the distance falls from 80 to 40 and the
         // clearance from 15 to 10. Unticking the vias takes th from 1 to 6.
         choose_data(d, D::IDC_CODE, 0);
         d.Item<QCheckBox>(D::IDC_VIAS)->setChecked(false);
         click(d, ID_OK);
       },
       "pat=1 dist=40 clr=10 th=6 net=A code=0", 1, 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Read again for each row, since both counters keep growing through the loop.
    const int64_t refills = poly_refill_count();
    const uint64_t marks = edit_stats_get().marks;
    ui.click(300, 300);
    showings ran({r.in_dialog});
    zt::command_session s(ui);
    s.run([] { polygon_change_command(nullptr); });
    EXPECT_EQ(ran.ran(), 1);
    EXPECT_TRUE(ui.finished());
    std::string fields = r.fields;
    // The table says net=A because the net's number is known only at run time; its five characters
    // are replaced by, say, net=1.
    fields.replace(fields.find("net=A"), 5, "net=" + std::to_string(net_a));
    EXPECT_EQ(polys(), "L1 POLY pts=(0,0)(600,0)(600,600)(0,600) " + fields + " flags=0x00\n");
    EXPECT_EQ(poly_refill_count(), refills + r.refills);
    EXPECT_EQ(edit_stats_get().marks, marks + static_cast<uint64_t>(r.marks));
    // Neither a picked polygon nor a finish hook may stay behind, or the next command would start
    // with them.
    EXPECT_EQ(poly_picked(), nullptr);
    EXPECT_EQ(cmd_finish_get(), nullptr);
    EXPECT_EQ(zt::screen_check(ui), "");
  }
  EXPECT_TRUE(zt::no_borrowed_bit_left());
}

TEST_F(TraceCommands, PolygonChangeEditsVerticesUntilClose) {
  using D = CChangePolygonDlg;
  using V = CVerticesEditDlg;
  square();
  // The pick; "Move vertex": (590, 590) picks (600, 600), moved to (900,
  // 900); then Close stores the new outline.
  ui.click(300, 300);
  // The first click is 10 off the corner in x and y and still takes it. With one straight leg the
  // corner lands exactly on the second click.
  ui.click(590, 590).click(900, 900).key(KEY_ESC).key(KEY_ESC);
  showings ran({
      [](CDialogBase& d) { click(d, D::IDC_EDIT_VERTICES); },
      [](CDialogBase& d) {
        // An act answers whatever dialog comes next, so the template id proves that it is the
        // vertex dialog and not the polygon dialog again.
        EXPECT_EQ(d.TemplateId(), V::IDD);
        click(d, V::IDC_MOVE);
      },
      [](CDialogBase& d) {
        EXPECT_EQ(d.TemplateId(), V::IDD);
        click(d, ID_OK);
      },
  });
  zt::command_session s(ui);
  s.run([] { polygon_change_command(nullptr); });
  EXPECT_EQ(ran.ran(), 3);
  EXPECT_TRUE(ui.finished());
  // Only the third corner differs from the square; the fill values, net and code come through the
  // edit unchanged.
  EXPECT_EQ(polys(), "L1 POLY pts=(0,0)(600,0)(900,900)(0,600) pat=0 dist=0 clr=15 th=1 net=" +
                         std::to_string(net_a) + " code=1 flags=0x00\n");
  EXPECT_EQ(poly_picked(), nullptr);
  EXPECT_EQ(cmd_finish_get(), nullptr);
  EXPECT_EQ(zt::screen_check(ui), "");
  EXPECT_TRUE(zt::no_borrowed_bit_left());
}

TEST_F(TraceCommands, PolygonChangeAndUpdateSingleWithoutAPolygonDoNothing) {
  square();
  const std::string before = dump_copper();
  const int64_t refills = poly_refill_count();
  ui.click(2000, 2000);  // no polygon there
  // This act is not expected to run. Should a dialog open after all, Cancel closes it so the test
  // fails on the count instead of hanging.
  showings ran({[](CDialogBase& d) { click(d, ID_CANCEL); }});
  zt::command_session s(ui);
  s.run([] { polygon_change_command(nullptr); });
  EXPECT_TRUE(ui.finished());
  // Update Single refills each picked polygon until the pick is cancelled.
  ui.click(300, 300).click(100, 100).key(KEY_ESC);
  s.run([] { polygon_update_single_command(); });
  EXPECT_TRUE(ui.finished());
  EXPECT_EQ(ran.ran(), 0);
  // Both clicks lie inside the same square, so it is poured twice; the failed pick before them
  // adds nothing.
  EXPECT_EQ(poly_refill_count(), refills + 2);
  EXPECT_EQ(dump_copper(), before);  // the same fill again
  EXPECT_EQ(poly_picked(), nullptr);
  EXPECT_EQ(cmd_finish_get(), nullptr);
  EXPECT_EQ(zt::screen_check(ui), "");
}

// ---- Traces Change ------------------------------------------------------------------------------

TEST_F(TraceCommands, TracesChangePicksTracesOnTheCurrentLayerUntilCancelled) {
  using S = CSelectTraceDlg;
  using C = CChangeTraceDlg;
  // Code 1 is 40 wide, so this trace covers y from -20 to 20 and the click at y 10 is on it. The
  // click at y 300 is midway between the two traces.
  b.on(1).net(net_a).code(1).seg(0, 0, 1200, 0);
  b.on(2).net(net_a).code(1).seg(0, 600, 1200, 600);
  ui.paint();
  // A click beside every trace asks again; a click on the layer-2 trace
  // finds nothing on the current layer; then the layer-1 trace.
  ui.click(600, 300).click(600, 600).click(600, 10).key(KEY_ESC);
  // The three clicks are used by a single press of Select: two find nothing and ask again, and the
  // third opens the change dialog.
  showings ran({
      [](CDialogBase& d) { click(d, S::IDC_SELECT); },
      [](CDialogBase& d) {
        EXPECT_EQ(d.TemplateId(), C::IDD);
        EXPECT_EQ(d.Item<QComboBox>(C::IDC_CODE)->currentData().toInt(), 1);
        EXPECT_EQ(d.Item<QComboBox>(C::IDC_TYPE)->currentIndex(), 0);
        choose_data(d, C::IDC_CODE, 0);
        choose(d, C::IDC_TYPE, 1);
        click(d, ID_OK);
      },
  });
  zt::command_session s(ui);
  s.run([] { traces_change_in_mode(nullptr); });
  EXPECT_EQ(ran.ran(), 2);
  EXPECT_TRUE(ui.finished());
  const std::string copper = dump_copper();
  // Type index 1 shows as flag 0x80 in the dump, and the code has gone from 1 to 0.
  EXPECT_NE(copper.find("L1 HOR y=0 x=0..1200 net=" + std::to_string(net_a) + " code=0 flags=0x80"),
            std::string::npos)
      << copper;
  // Same net and code as the other trace, but on layer 2, so it has to keep its code and flags.
  EXPECT_NE(
      copper.find("L2 HOR y=600 x=0..1200 net=" + std::to_string(net_a) + " code=1 flags=0x00"),
      std::string::npos)
      << copper;
  EXPECT_EQ(zt::screen_check(ui), "");
  EXPECT_TRUE(zt::no_borrowed_bit_left());
}

// While trace mode cannot be entered (another mode's command runs) the
// command shows nothing.
TEST_F(TraceCommands, TracesChangeAndModifyNeedTraceMode) {
  // The other tests call the in_mode functions directly. These two commands have to enter the mode
  // first, so a mode already running is enough to stop them.
  engine_mode = MODE_COMP;
  showings ran({[](CDialogBase& d) { click(d, ID_CANCEL); }});
  traces_change_command(nullptr);
  traces_modify_command(nullptr);
  // Gives the 5 ms polling several turns, so a dialog opened by mistake would be seen before the
  // count is checked.
  QTest::qWait(30);
  EXPECT_EQ(ran.ran(), 0);
  engine_mode = MODE_NONE;
}

// ---- Traces Modify ------------------------------------------------------------------------------

TEST_F(TraceCommands, TracesModifyTakesANetFromTheScreenAndEndsTheSelection) {
  using M = CModifyTracesDlg;
  // The two traces differ only in net and place, so the net taken from the screen alone decides
  // which one changes.
  b.on(1).net(net_a).code(0).seg(0, 0, 1200, 0);
  b.on(1).net(net_b).code(0).seg(0, 600, 1200, 600);
  ui.paint();
  ui.click(600, 600);
  showings ran({
      [](CDialogBase& d) { click(d, M::IDC_FROM_SCREEN); },
      [](CDialogBase& d) {
        EXPECT_EQ(text_of(d, M::IDC_NET), "B");
        EXPECT_TRUE(d.Item<QRadioButton>(1926)->isChecked());
        toggle(d, M::IDC_MODIFY_CODE);
        choose_data(d, M::IDC_NEW_CODE, 1);
        click(d, ID_OK);
      },
  });
  zt::command_session s(ui);
  s.run([] { traces_modify_in_mode(nullptr); });
  EXPECT_EQ(ran.ran(), 2);
  EXPECT_TRUE(ui.finished());
  const std::string copper = dump_copper();
  // Net B has the new code 1 while net A keeps 0, which shows that the change was limited to the
  // picked net.
  EXPECT_NE(copper.find("net=" + std::to_string(net_b) + " code=1"), std::string::npos) << copper;
  EXPECT_NE(copper.find("net=" + std::to_string(net_a) + " code=0"), std::string::npos) << copper;
  EXPECT_EQ(cmd_finish_get(), nullptr);
  EXPECT_EQ(zt::screen_check(ui), "");
}

// ---- Netlist Powerplanes ------------------------------------------------------------------------

TEST_F(TraceCommands, PowerplanesSelectPicksANetForTheLayerShown) {
  using P = CPowerplanesDlg;
  b.on(1).net(net_b).code(0).seg(0, 0, 1200, 0);
  ui.paint();
  ui.click(600, 0);
  showings ran({
      [](CDialogBase& d) {
        // The layer is chosen before the pick, since the net found belongs to the layer shown in
        // the dialog.
        choose(d, P::IDC_LAYER, 1);
        click(d, P::IDC_SELECT);
      },
      [](CDialogBase& d) {
        EXPECT_EQ(text_of(d, P::IDC_NET), "B");
        click(d, ID_OK);
      },
  });
  zt::command_session s(ui);
  s.run([] { netlist_powerplanes_command(nullptr); });
  EXPECT_EQ(ran.ran(), 2);
  EXPECT_TRUE(ui.finished());
  // plane_net counts from 0 and layer numbers from 1, hence the minus one. The position is first
  // turned into a layer number, as the two need not be equal.
  EXPECT_EQ(plane_net[layer_pos_to_num(1) - 1], net_b);
  // The table is global, so the entry is put back by hand.
  plane_net[layer_pos_to_num(1) - 1] = NO_NET;
}

// ---- In the program -----------------------------------------------------------------------------

std::string source_path(const char* relative) {
  // Two folders up from the test data is the folder that holds resources, where the sample board
  // lies.
  return std::string(ZUROZA_TEST_DATA_DIR) + "/../../" + relative;
}

int count_polys() {
  const std::string all = dump_copper();
  int n = 0;
  // Counts the polygons of the whole board, on all layers in the dump, by searching on from just
  // after the last match.
  for (size_t at = all.find(" POLY "); at != std::string::npos; at = all.find(" POLY ", at + 1))
    ++n;
  return n;
}

TEST(TraceCommandsInTheProgram, PolygonNewOnTheSampleBoardPoursAPolygonDrawnWithTheMouse) {
  zt::TempDir dir;
  zb_app_options opts = zt::program_options(dir);
  CZbwinApp app(opts);
  ASSERT_TRUE(app.InitInstance());
  const std::string board = dir.file("sample.ddf");
  // The test works on a copy in the temporary folder, so the sample itself is not touched.
  std::filesystem::copy_file(source_path("resources/designs/sample.ddf"), board);
  ASSERT_EQ(app.OpenDocumentFile(board), app.Document());
  CMainFrame* f = app.Frame();
  for (int id :
       {32776, 33004, 32808, 32816, 32833, 32841, 32892, 32971, 32982, 32996, 32997, 32999})
    EXPECT_TRUE(f->Dispatcher().HasHandler(id)) << id;
  f->resize(1000, 700);
  f->show();
  view_zoom_full();
  // Lets the window be laid out and painted first, because the corners below are worked out from
  // the view's size.
  QTest::qWait(100);
  CSurfaceView* view = f->View();
  ASSERT_NE(view, nullptr);
  const int polys_before = count_polys();
  // Read before the command starts, as this is the layer on which the new polygon is looked for.
  const int layer = route_layer_1;
  // A rectangle around the middle of the view, clockwise, closed on its
  // first corner.
  const QPoint mid(view->width() / 2, view->height() / 2);
  // A rectangle of 160 by 120 pixels. The fifth point repeats the first, which closes the outline
  // without a key.
  const std::vector<QPoint> corners = {mid + QPoint(-80, -60), mid + QPoint(80, -60),
                                       mid + QPoint(80, 60), mid + QPoint(-80, 60),
                                       mid + QPoint(-80, -60)};
  // Runs later from a timer, so the view pointer and the corners are captured by value. Posted
  // events are owned by Qt and reach the view through whichever event loop is running.
  auto post_clicks = [view, corners] {
    for (const QPoint& p : corners) {
      const QPointF g(view->mapToGlobal(p));
      // The move comes before the press, as with a real mouse, so the view has followed the
      // pointer to the corner when the button goes down.
      QCoreApplication::postEvent(
          view, new QMouseEvent(QEvent::MouseMove, QPointF(p), g, Qt::NoButton, Qt::NoButton,
                                Qt::NoModifier));
      QCoreApplication::postEvent(
          view, new QMouseEvent(QEvent::MouseButtonPress, QPointF(p), g, Qt::LeftButton,
                                Qt::LeftButton, Qt::NoModifier));
      // The last button argument is the state after the event, so a release has no button down
      // while the press above has the left one.
      QCoreApplication::postEvent(
          view, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(p), g, Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier));
    }
  };
  // Owns the timed steps below: those still pending when the test ends go
  // with it.
  QObject pending;
  // The keep question is answered Yes when it shows.
  int questions = 0;
  // Looks for the message box every 10 ms and gives up when the tries run out: 300 tries are about
  // 3 seconds, inside the 5 seconds the test waits.
  std::function<void(int)> answer = [&](int tries) {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box) {
      ++questions;
      box->button(QMessageBox::Yes)->click();
      return;
    }
    if (tries > 0) QTimer::singleShot(10, &pending, [&answer, tries] { answer(tries - 1); });
  };
  showings ran({
      [&](CDialogBase& d) {
        choose(d, CCreatePolygonDlg::IDC_FILL, 0);
        click(d, ID_OK);
        // Started after OK, so that the dialog has closed before the clicks arrive. The first look
        // for the question comes 50 ms later still.
        QTimer::singleShot(50, &pending, post_clicks);
        QTimer::singleShot(100, &pending, [&answer] { answer(300); });
      },
      [](CDialogBase& d) { click(d, ID_CANCEL); },
  });
  f->Action(32833)->trigger();
  // Runs the event loop until the dialog offered after the placed polygon has been cancelled too.
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran.ran() == 2; }, 5000));
  EXPECT_EQ(questions, 1);
  EXPECT_EQ(count_polys(), polys_before + 1);
  // The new polygon is the last of its layer: filled, and its copper shows
  // in the view in the layer's colour inside the rectangle.
  const trc_listed* last = trc_lists[layer][TRC_LIST_POLY].head;
  ASSERT_NE(last, nullptr);
  while (last->next) last = last->next;
  // Entries of the polygon list are polygons, which is what makes this cast from the common list
  // type valid.
  const auto* p = static_cast<const trc_poly*>(last);
  EXPECT_NE(p->fill, nullptr);
  EXPECT_EQ(p->fill_pattern, 0);
  QTest::qWait(100);
  const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const rgb_t rgb = color_rgb_get(layer_color_get(layer));
  // The alpha byte is masked off here and in the pixels below, so only red, green and blue are
  // compared.
  const QRgb want = qRgb(rgb_red(rgb), rgb_green(rgb), rgb_blue(rgb)) & 0xFFFFFF;
  int inside = 0, total = 0;
  // On a scaled screen the grabbed image has more pixels than the view has units: with a scale of
  // 2, a point at 100 is read at 200.
  const double ratio = shot.width() / static_cast<double>(view->width());
  // Stays 10 pixels inside the outline, so neither the border nor the board around it is sampled:
  // 51 rows of 71 points, 3621 in all.
  for (int y = -50; y <= 50; y += 2)
    for (int x = -70; x <= 70; x += 2) {
      const QPoint px = (mid + QPoint(x, y)) * ratio;
      ++total;
      if ((shot.pixel(px) & 0xFFFFFF) == want) ++inside;
    }
  // More than 905 of the 3621 points must have the layer's colour. A quarter leaves room for
  // whatever else is drawn over the polygon there.
  EXPECT_GT(inside, total / 4) << inside << " of " << total;
  // The new polygon has changed the document; the flag is cleared so that the exit does not find
  // it modified.
  app.Document()->SetModifiedFlag(false);
  app.ExitInstance();
}

TEST(TraceCommandsInTheProgram, BoardStatusOnTheSampleBoardShowsItsCounts) {
  zt::TempDir dir;
  zb_app_options opts = zt::program_options(dir);
  CZbwinApp app(opts);
  ASSERT_TRUE(app.InitInstance());
  const std::string board = dir.file("sample.ddf");
  std::filesystem::copy_file(source_path("resources/designs/sample.ddf"), board);
  ASSERT_EQ(app.OpenDocumentFile(board), app.Document());
  using S = CBoardStatusDlg;
  std::string pins, connections, completion, summary;
  // The texts are copied out while the dialog is open and checked after it has closed, hence the
  // captures by reference.
  showings ran({[&](CDialogBase& d) {
    EXPECT_EQ(d.TemplateId(), S::IDD);
    pins = text_of(d, S::IDC_PINS);
    connections = text_of(d, S::IDC_CONNECTIONS);
    completion = text_of(d, S::IDC_COMPLETION);
    CGridList* g = static_cast<S&>(d).Statistics();
    // The summary is expected in the last row, whatever number of rows the board gives.
    summary = g->GetItemText(g->GetItemCount() - 1, 0);
    click(d, ID_OK);
  }});
  app.Frame()->Action(32996)->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran.ran() == 1; }, 5000));
  // stoi reads the leading digits and throws when there are none, so an empty field fails the test
  // too.
  EXPECT_GT(std::stoi(pins), 0);
  EXPECT_GT(std::stoi(connections), 0);
  EXPECT_TRUE(completion.ends_with(" %")) << completion;
  EXPECT_EQ(summary, "Summary");
  app.Document()->SetModifiedFlag(false);
  app.ExitInstance();
}

}  // namespace
