// The trace and polygon dialogs on a running engine: the shared lists
// (trace codes by item data, nets sorted with the blank), the thermal and
// fill-distance rules, Create and Change polygon over two showings, OK and
// Cancel and their range check, Change trace's type mapping, Select trace?
// changing every trace of the design, and Modify traces keeping its filters
// in the engine from one opening to the next.
#include "frontend/dlg_trace.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>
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
#include "engine/edit/trace_bulk.h"
#include "engine/edit/trace_edit.h"
#include "engine/engine_life.h"
#include "frontend/dlg_color.h"
#include "frontend/dlg_small.h"
#include "frontend/dlg_support.h"
#include "frontend/qt_text.h"
#include "support/engine/check_boards.h"
#include "support/engine/scripted_engine_backend.h"

namespace {

using zt::click;
using zt::run_modal;
using zt::text_of;
using zt::type_into;

// The expected texts come from the engine's own conversion, so the checks compare against the unit
// and precision in force instead of fixed strings. The characters are copied into the returned
// string before the local buffer goes out of scope.
std::string coord(int32_t v) {
  char b[COORD_TEXT_SIZE];
  return coord_to_text(v, b, 1);
}

std::vector<std::string> combo_texts(QComboBox* c) {
  std::vector<std::string> out;
  for (int i = 0; i < c->count(); ++i) out.push_back(qt_to_latin1(c->itemText(i)));
  return out;
}

// Acts as a user's choice in a combo box. setCurrentIndex() does not emit activated, which Qt
// keeps for choices made by the user, so the signal is sent by hand for code that reacts to it. It
// is sent even when the index was current already. A failed ASSERT leaves this helper but not the
// test that called it.
void choose(CDialogBase& d, int id, int index) {
  auto* c = d.Item<QComboBox>(id);
  ASSERT_NE(c, nullptr) << id;
  c->setCurrentIndex(index);
  emit c->activated(index);
}

// Chooses by the number stored with the entry instead of by position. The two differ once a code
// is undefined: with codes 0 and 3 defined, code 3 sits at position 1.
void choose_data(CDialogBase& d, int id, int data) {
  auto* c = d.Item<QComboBox>(id);
  ASSERT_NE(c, nullptr) << id;
  const int i = c->findData(data);
  ASSERT_GE(i, 0) << "no entry " << data << " in " << id;
  choose(d, id, i);
}

// Serves check boxes and radio buttons alike. The id must be that of a button in the dialog,
// because the pointer is used without a check.
bool checked(CDialogBase& d, int id) { return d.Item<QAbstractButton>(id)->isChecked(); }

// A click on a check box's or radio button's indicator (a box stretched by
// its layout takes no click in its empty right part).
void toggle(CDialogBase& d, int id) {
  auto* box = d.Item<QAbstractButton>(id);
  ASSERT_NE(box, nullptr) << id;
  // The point is 6 pixels from the left edge at half the height, so a box 20 pixels high is hit at
  // (6, 10) however wide the layout made it.
  QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
}

// Each test runs on a freshly started engine with an empty design, three nets and two defined
// trace codes. The back end and the builder are members, so they exist before SetUp starts the
// engine and are destroyed after TearDown has ended it.
class TraceDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = zt::check_tech();  // code 0: 20 wide, clearance 10; code 1: 40 wide, clearance 15
    grid_size = 60;
    // The nets are created in the order B, A, C, so a list that shows A, B, C was really sorted
    // and did not just keep the order of creation. B is the one with default code 1, which lets a
    // test tell a net's default code from code 0.
    net_b = net_new("B", 0x01);  // default trace code 1
    net_a = net_new("A", 0x00);
    net_c = net_new("C", 0x00);
    // Two trace codes defined, the others not.
    for (int code = 2; code < TRC_CODES; ++code) trc_code_width_set(code, -1);
    // The filters of Modify traces live in the engine and outlast the dialog, so they are reset
    // before a test as well as after it. Otherwise a test would open with the filters of the one
    // before.
    trc_modify_state_reset();
  }
  void TearDown() override {
    trc_modify_state_reset();
    engine_exit(0);
  }
  zt::scripted_engine_backend ui;
  zt::board_builder b;
  uint32_t net_a = 0, net_b = 0, net_c = 0;
};

// ---- The shared lists and rules ---------------------------------------------------------

TEST(TraceDialogRules, ThermalCodesRoundTripThroughTheChecks) {
  // The three choices on one side and the single thermal number on the other. Standard counts 2,
  // SMD 4 and Vias 8, so standard with SMD is 2 + 4 = 6. The exception is all three together,
  // which is 1 and not 14.
  struct row {
    bool standard, smd, vias;
    int code;
  };
  const row rows[] = {{true, true, true, 1},   {true, false, false, 2}, {false, true, false, 4},
                      {false, false, true, 8}, {true, true, false, 6},  {false, false, false, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    EXPECT_EQ(thermal_code_of(r.standard, r.smd, r.vias), r.code);
    // The outputs start as false, so the row with code 1 passes only if the function really writes
    // all three of them.
    bool s = false, m = false, v = false;
    thermal_checks_of(r.code, &s, &m, &v);
    EXPECT_EQ(s, r.standard);
    EXPECT_EQ(m, r.smd);
    EXPECT_EQ(v, r.vias);
  }
}

// The distance is twice the width of the code: code 1 is 40 wide and gives 80, code 0 is 20 wide
// and gives 40. Pattern 0 gives 0 whatever the code. Code 7 has width -1 from SetUp, and the
// result is 0 instead of a negative distance.
TEST_F(TraceDialogs, FillDistanceIsTwiceTheCodesWidthForHatchedPatternsOnly) {
  EXPECT_EQ(fill_distance_for(0, 1), 0);   // solid
  EXPECT_EQ(fill_distance_for(1, 1), 80);  // hatched, code 1 is 40 wide
  EXPECT_EQ(fill_distance_for(6, 0), 40);
  EXPECT_EQ(fill_distance_for(2, 7), 0);  // an undefined code
}

TEST_F(TraceDialogs, TraceCodeListsSkipUndefinedCodesAndKeepTheCodeAsItemData) {
  trc_code_width_set(3, 12);
  trc_code_clearance_set(3, 6);
  // Codes 0 and 3 remain, so the entry at position 1 belongs to code 3. Code that took the
  // position for the code would pick the undefined code 1.
  trc_code_width_set(1, -1);  // a hole below a defined code
  QComboBox combo;
  EXPECT_EQ(trace_code_combo_fill(&combo), 2);
  ASSERT_EQ(combo.count(), 2);
  EXPECT_EQ(combo.itemData(0).toInt(), 0);
  EXPECT_EQ(combo.itemData(1).toInt(), 3);  // not 1: the position is no code
  char text[96];
  // The format pads each number to eight characters and also cuts it at eight, so the columns of
  // the list line up.
  std::snprintf(text, sizeof text, "cd:  3, width: %8.8s, clr: %8.8s", coord(12).c_str(),
                coord(6).c_str());
  EXPECT_EQ(qt_to_latin1(combo.itemText(1)), text);
  EXPECT_TRUE(combo.isEnabled());
  // Filling again replaces the entries.
  EXPECT_EQ(trace_code_combo_fill(&combo), 2);
  EXPECT_EQ(combo.count(), 2);
  // With no code defined the list holds one entry, the notice, but the fill still returns 0. The
  // result counts codes, not entries, and the disabled box keeps the notice from being chosen.
  for (int code = 0; code < TRC_CODES; ++code) trc_code_width_set(code, -1);
  EXPECT_EQ(trace_code_combo_fill(&combo), 0);
  EXPECT_EQ(combo_texts(&combo), std::vector<std::string>{DLG_NO_TRACE_CODES});
  EXPECT_FALSE(combo.isEnabled());
}

TEST_F(TraceDialogs, NetListsAreSortedWithTheBlankFirstAndSayWhenEmpty) {
  net_new("", 0);  // a net without a name is no entry
  QComboBox combo;
  // The result counts the named nets without the blank: 3 here, although the list has four
  // entries. The unnamed net made above appears in neither number.
  EXPECT_EQ(net_combo_fill(&combo, true), 3);
  EXPECT_EQ(combo_texts(&combo), (std::vector<std::string>{" ", "A", "B", "C"}));
  // The blank entry carries NO_NET as its data, so "no net" is read in the same way as a real net.
  // With the blank in front, position 2 is B; without it B would be at position 1.
  EXPECT_EQ(combo.itemData(0).toUInt(), uint32_t{NO_NET});
  EXPECT_EQ(combo.itemData(2).toUInt(), net_b);
  EXPECT_EQ(net_combo_fill(&combo, false), 3);
  EXPECT_EQ(combo_texts(&combo), (std::vector<std::string>{"A", "B", "C"}));
  nets_clear();
  EXPECT_EQ(net_combo_fill(&combo, true), 0);
  EXPECT_EQ(combo_texts(&combo), std::vector<std::string>{DLG_NO_NETS});
  EXPECT_FALSE(combo.isEnabled());
}

// ---- Create polygon ---------------------------------------------------------------------------

TEST_F(TraceDialogs, CreatePolygonStartsFromDefaultsAndKeepsTheChoicesOverShowings) {
  // One dialog object serves all the showings of this test. What was chosen is kept in the object
  // between two calls of DoModal, which is what the second showing depends on.
  CCreatePolygonDlg dlg;
  using D = CCreatePolygonDlg;
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        auto* fill = d.Item<CBitmapComboBox>(D::IDC_FILL);
                        EXPECT_EQ(fill->count(), 7);
                        EXPECT_EQ(fill->currentIndex(), 0);
                        EXPECT_FALSE(d.GetDlgItem(D::IDC_FILL_DIST)->isEnabled());
                        EXPECT_EQ(text_of(d, D::IDC_NET), " ");
                        // With no net chosen the dialog starts on trace code 1, and the minimum
                        // clearance comes from that code: 15.
                        EXPECT_EQ(d.Item<QComboBox>(D::IDC_CODE)->currentData().toInt(), 1);
                        EXPECT_EQ(text_of(d, D::IDC_MIN_CLEAR), coord(15));
                        EXPECT_TRUE(checked(d, D::IDC_STANDARD));
                        EXPECT_TRUE(checked(d, D::IDC_SMD));
                        EXPECT_TRUE(checked(d, D::IDC_VIAS));
                        // A hatched pattern: the distance follows the code.
                        choose(d, D::IDC_FILL, 2);
                        EXPECT_TRUE(d.GetDlgItem(D::IDC_FILL_DIST)->isEnabled());
                        EXPECT_EQ(text_of(d, D::IDC_FILL_DIST), coord(80));
                        // Changing the code rewrites both values that depend on it. Code 0 has
                        // clearance 10 and is 20 wide, so the fill distance goes from 80 to 2 * 20
                        // = 40.
                        choose_data(d, D::IDC_CODE, 0);
                        EXPECT_EQ(text_of(d, D::IDC_MIN_CLEAR), coord(10));
                        EXPECT_EQ(text_of(d, D::IDC_FILL_DIST), coord(40));
                        // The list is blank, A, B, so entry 2 is net B. Its default trace code is
                        // 1, yet the code chosen just before stays: the dialog gives back code 0
                        // below.
                        choose(d, D::IDC_NET, 2);
                        d.Item<QCheckBox>(D::IDC_VIAS)->setChecked(false);
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(dlg.Net(), net_b);
  EXPECT_EQ(dlg.Code(), 0);
  EXPECT_EQ(dlg.MinClearance(), 10);
  EXPECT_EQ(dlg.FillPattern(), 2);  // index 2 is code 2
  EXPECT_EQ(dlg.FillDistance(), 40);
  // With Vias cleared, standard (2) and SMD (4) remain, which makes 6. The 1 that stands for all
  // three no longer applies.
  EXPECT_EQ(dlg.Thermal(), 6);
  // The second showing keeps the choices (and the list of patterns is not
  // doubled); back to solid: the distance is 0 and the edit off.
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        EXPECT_EQ(d.Item<QComboBox>(D::IDC_FILL)->count(), 7);
                        EXPECT_EQ(d.Item<QComboBox>(D::IDC_FILL)->currentIndex(), 2);
                        EXPECT_EQ(text_of(d, D::IDC_NET), "B");
                        EXPECT_EQ(d.Item<QComboBox>(D::IDC_CODE)->currentData().toInt(), 0);
                        EXPECT_FALSE(checked(d, D::IDC_VIAS));
                        choose(d, D::IDC_FILL, 0);
                        EXPECT_EQ(text_of(d, D::IDC_FILL_DIST), coord(0));
                        EXPECT_FALSE(d.GetDlgItem(D::IDC_FILL_DIST)->isEnabled());
                        choose(d, D::IDC_NET, 0);
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(dlg.Net(), uint32_t{NO_NET});
  EXPECT_EQ(dlg.FillPattern(), 0);
  EXPECT_EQ(dlg.FillDistance(), 0);
  // Cancel and "Select net >>" end with their ids.
  EXPECT_EQ(run_modal(dlg, [](CDialogBase& d) { click(d, ID_CANCEL); }), ID_CANCEL);
  // The button closes the dialog with its own id instead of OK or Cancel, which tells the caller
  // to have a net picked and then show the same object again. SetNetName hands over the picked
  // name between the two showings.
  EXPECT_EQ(run_modal(dlg, [](CDialogBase& d) { click(d, D::IDC_SELECT_NET); }), D::IDC_SELECT_NET);
  // A picked net's name shows at the next showing.
  dlg.SetNetName("C");
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(text_of(d, D::IDC_NET), "C");
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(dlg.Net(), net_c);
}

// The first OK is refused and puts the largest allowed clearance in place of the typed one.
// Nothing is typed between the two clicks, yet the second OK is accepted and gives
// POLY_MIN_CLEAR_MAX.
TEST_F(TraceDialogs, CreatePolygonRefusesAClearanceThePolygonCannotKeep) {
  CCreatePolygonDlg dlg;
  using D = CCreatePolygonDlg;
  bool stayed = false;
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        type_into(d, D::IDC_MIN_CLEAR, "S 300");
                        click(d, ID_OK);
                        // Noted inside the loop, since the dialog has closed by the time run_modal
                        // returns.
                        stayed = d.isVisible();
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(dlg.MinClearance(), POLY_MIN_CLEAR_MAX);
}

// With empty lists OK still works and the dialog gives neutral values: NO_NET, code 0 and
// clearance 0. Code 0 is undefined here, so a caller cannot take the returned code as proof that
// the code exists.
TEST_F(TraceDialogs, CreatePolygonWithoutNetsOrCodesDisablesTheirLists) {
  nets_clear();
  for (int code = 0; code < TRC_CODES; ++code) trc_code_width_set(code, -1);
  CCreatePolygonDlg dlg;
  using D = CCreatePolygonDlg;
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(text_of(d, D::IDC_NET), DLG_NO_NETS);
                        EXPECT_FALSE(d.GetDlgItem(D::IDC_NET)->isEnabled());
                        EXPECT_FALSE(d.GetDlgItem(D::IDC_SELECT_NET)->isEnabled());
                        EXPECT_EQ(text_of(d, D::IDC_CODE), DLG_NO_TRACE_CODES);
                        EXPECT_FALSE(d.GetDlgItem(D::IDC_CODE)->isEnabled());
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(dlg.Net(), uint32_t{NO_NET});
  EXPECT_EQ(dlg.Code(), 0);
  EXPECT_EQ(dlg.MinClearance(), 0);
}

// ---- Change polygon ---------------------------------------------------------------------------

TEST_F(TraceDialogs, ChangePolygonShowsThePolygonAndTellsWhetherTheFillMustBeRedone) {
  // The last four arguments are the fill pattern 4, fill distance 80, minimum clearance 12 and
  // thermal code 1. The clearance differs from the 15 of trace code 1, so showing 12 proves that
  // the dialog reads the polygon's own value and does not derive it from the code.
  b.on(1).net(net_a).code(1).poly({{0, 0}, {600, 0}, {600, 600}, {0, 600}}, {}, 4, 80, 12, 1);
  // The dialogs below receive the address of this handle, so it has to outlive them.
  trc_handle h = b.last();
  using D = CChangePolygonDlg;
  struct row {
    const char* what;
    std::function<void(CDialogBase&)> act;
    int thermal;
    int pattern;
    bool fill_changed;
  };
  // Each row makes one change to the same polygon and lists what the dialog must report. A new
  // pattern alone does not require the fill to be redone, while another thermal choice, trace code
  // or net does. Clearing Vias turns thermal code 1 into 2 + 4 = 6.
  const row rows[] = {
      {"unchanged", [](CDialogBase&) {}, 1, 4, false},
      {"the pattern alone", [](CDialogBase& d) { choose(d, D::IDC_FILL, 1); }, 1, 1, false},
      {"Vias cleared", [](CDialogBase& d) { d.Item<QCheckBox>(D::IDC_VIAS)->setChecked(false); }, 6,
       4, true},
      {"another code", [](CDialogBase& d) { choose_data(d, D::IDC_CODE, 0); }, 1, 4, true},
      {"no net", [](CDialogBase& d) { choose(d, D::IDC_NET, 0); }, 1, 4, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new dialog for each row. OK leaves its results in the dialog and does not touch the
    // polygon, so the next row finds net A, code 1 and pattern 4 again.
    D dlg(&h);
    EXPECT_EQ(run_modal(dlg,
                        [&](CDialogBase& d) {
                          EXPECT_EQ(text_of(d, D::IDC_NET), "A");
                          EXPECT_EQ(d.Item<QComboBox>(D::IDC_CODE)->currentData().toInt(), 1);
                          EXPECT_EQ(d.Item<QComboBox>(D::IDC_FILL)->currentIndex(), 4);
                          EXPECT_EQ(text_of(d, D::IDC_FILL_DIST), coord(80));
                          EXPECT_EQ(text_of(d, D::IDC_MIN_CLEAR), coord(12));
                          EXPECT_TRUE(checked(d, D::IDC_STANDARD));
                          EXPECT_TRUE(checked(d, D::IDC_SMD));
                          EXPECT_TRUE(checked(d, D::IDC_VIAS));
                          r.act(d);
                          click(d, ID_OK);
                        }),
              ID_OK);
    EXPECT_EQ(dlg.Action(), D::ACTION_CHANGE);
    EXPECT_EQ(dlg.Thermal(), r.thermal);
    EXPECT_EQ(dlg.FillPattern(), r.pattern);
    EXPECT_EQ(dlg.FillChanged(), r.fill_changed);
  }
  // The action buttons end with OK and their action; a second showing of
  // the same object starts from the polygon and the change action again.
  D dlg(&h);
  // These buttons end with ID_OK, just as a plain change does, so a caller must ask Action() to
  // learn what to do.
  EXPECT_EQ(run_modal(dlg, [](CDialogBase& d) { click(d, D::IDC_DELETE_ISLANDS); }), ID_OK);
  EXPECT_EQ(dlg.Action(), D::ACTION_DELETE_ISLANDS);
  EXPECT_EQ(run_modal(dlg, [](CDialogBase& d) { click(d, D::IDC_EDIT_VERTICES); }), ID_OK);
  EXPECT_EQ(dlg.Action(), D::ACTION_EDIT_VERTICES);
  EXPECT_EQ(run_modal(dlg, [](CDialogBase& d) { click(d, ID_CANCEL); }), ID_CANCEL);
}

TEST_F(TraceDialogs, ChangePolygonReadsThermalBitsAndTheSolidFill) {
  // Thermal code 2 + 8 is standard and vias without SMD, a mix that must come back as 10. Pattern
  // 0 is the solid fill with distance 0, so the distance edit starts disabled.
  b.on(1).net(NO_NET).code(0).poly({{0, 0}, {600, 0}, {600, 600}, {0, 600}}, {}, 0, 0, 5, 2 + 8);
  trc_handle h = b.last();
  using D = CChangePolygonDlg;
  D dlg(&h);
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(text_of(d, D::IDC_NET), " ");
                        EXPECT_TRUE(checked(d, D::IDC_STANDARD));
                        EXPECT_FALSE(checked(d, D::IDC_SMD));
                        EXPECT_TRUE(checked(d, D::IDC_VIAS));
                        EXPECT_EQ(d.Item<QComboBox>(D::IDC_FILL)->currentIndex(), 0);
                        EXPECT_FALSE(d.GetDlgItem(D::IDC_FILL_DIST)->isEnabled());
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(dlg.Thermal(), 10);
  EXPECT_EQ(dlg.Net(), uint32_t{NO_NET});
  EXPECT_FALSE(dlg.FillChanged());
}

// ---- Vertices edit ------------------------------------------------------------------------------

TEST_F(TraceDialogs, VertexButtonsEndWithCancelAndSayWhichCloseEndsWithOk) {
  CVerticesEditDlg dlg;
  using D = CVerticesEditDlg;
  // The return value is ID_CANCEL for all three vertex buttons, so only LastButton() tells a
  // chosen command from a real cancel.
  for (int id : {D::IDC_MOVE, D::IDC_ADD, D::IDC_DELETE}) {
    EXPECT_EQ(run_modal(dlg, [id](CDialogBase& d) { click(d, id); }), ID_CANCEL);
    EXPECT_EQ(dlg.LastButton(), id);
  }
  EXPECT_EQ(run_modal(dlg, [](CDialogBase& d) { click(d, ID_OK); }), ID_OK);
  EXPECT_EQ(dlg.LastButton(), ID_OK);
  // Esc is no vertex command: it says so instead of repeating the last one.
  EXPECT_EQ(run_modal(dlg, [](CDialogBase& d) { click(d, D::IDC_ADD); }), ID_CANCEL);
  EXPECT_EQ(run_modal(dlg, [](CDialogBase& d) { QTest::keyClick(&d, Qt::Key_Escape); }), ID_CANCEL);
  EXPECT_EQ(dlg.LastButton(), ID_CANCEL);
}

// ---- Change trace -------------------------------------------------------------------------------

TEST_F(TraceDialogs, ChangeTraceMapsTheTypeFlagBothWays) {
  // A row gives the type handed in, the entry it shows as, the entry then chosen and the type read
  // back.
  struct row {
    int type_in;
    int index_shown;
    int choose_index;
    int type_out;
  };
  // Only the exact value 128 shows as entry 1. 255 contains that bit too but shows as entry 0, so
  // the value is compared as a whole. Reading back gives just 0 or 128: the last row leaves entry
  // 0 chosen and still turns 64 into 0.
  const row rows[] = {{0, 0, 1, 128}, {128, 1, 0, 0}, {255, 0, 1, 128}, {64, 0, 0, 0}};
  using D = CChangeTraceDlg;
  for (const row& r : rows) {
    SCOPED_TRACE(r.type_in);
    D dlg(1, r.type_in);
    EXPECT_EQ(run_modal(dlg,
                        [&](CDialogBase& d) {
                          EXPECT_EQ(d.Item<QComboBox>(D::IDC_TYPE)->currentIndex(), r.index_shown);
                          EXPECT_EQ(d.Item<QComboBox>(D::IDC_CODE)->currentData().toInt(), 1);
                          choose(d, D::IDC_TYPE, r.choose_index);
                          choose_data(d, D::IDC_CODE, 0);
                          click(d, ID_OK);
                        }),
              ID_OK);
    EXPECT_EQ(dlg.Type(), r.type_out);
    EXPECT_EQ(dlg.Code(), 0);
  }
  // Cancel leaves the values as given.
  D dlg(1, 128);
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        choose_data(d, D::IDC_CODE, 0);
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
  EXPECT_EQ(dlg.Code(), 1);
  EXPECT_EQ(dlg.Type(), 128);
}

// ---- Select trace? ------------------------------------------------------------------------------

// OK with "All nets" changes every trace of the design to the chosen code
// and type, without a further question (the dialog says "All nets"); the
// dialog stays open for more changes.
TEST_F(TraceDialogs, SelectTraceChangesANetsOrEveryTraceAndStaysOpen) {
  // Three traces with code 0: one on net A, one on net B and one without a net on another layer.
  // The last one shows whether "All nets" reaches copper that belongs to no net.
  b.on(1).net(net_a).code(0).seg(0, 0, 600, 0);
  b.on(1).net(net_b).code(0).seg(0, 600, 600, 600);
  b.on(2).net(NO_NET).code(0).seg(0, 1200, 600, 1200);
  using S = CSelectTraceDlg;
  using C = CChangeTraceDlg;
  S dlg;
  int changes_shown = 0;
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        EXPECT_EQ(text_of(d, S::IDC_NET), "A");
                        EXPECT_FALSE(checked(d, S::IDC_ALL_NETS));
                        // Net B: its default code (1) is offered, type Fixed.
                        choose(d, S::IDC_NET, 1);
                        // This must be armed before the click on OK, which returns only after the
                        // dialog it opens has closed. The timer first runs in the loop of that
                        // inner dialog. If events were handled between arming and clicking, the
                        // helper would find the outer dialog on top and act on that one.
                        zt::when_dialog_shows([&](CDialogBase& c) {
                          ++changes_shown;
                          // Confirms that the helper acted on the Change trace dialog and not on
                          // the Select trace dialog below it.
                          EXPECT_EQ(c.TemplateId(), C::IDD);
                          EXPECT_EQ(c.Item<QComboBox>(C::IDC_CODE)->currentData().toInt(), 1);
                          EXPECT_EQ(c.Item<QComboBox>(C::IDC_TYPE)->currentIndex(), 0);
                          choose(c, C::IDC_TYPE, 1);
                          click(c, ID_OK);
                        });
                        // The inner dialog opens, is answered and closes within this call, so the
                        // next line already sees the state after the change.
                        click(d, ID_OK);
                        EXPECT_TRUE(d.isVisible());
                        // All nets: every trace, the one without a net too.
                        toggle(d, S::IDC_ALL_NETS);
                        EXPECT_FALSE(d.GetDlgItem(S::IDC_NET)->isEnabled());
                        // The type is left as offered, so this change sets code 0 and type Fixed
                        // together.
                        zt::when_dialog_shows([&](CDialogBase& c) {
                          ++changes_shown;
                          choose_data(c, C::IDC_CODE, 0);
                          click(c, ID_OK);
                        });
                        click(d, ID_OK);
                        EXPECT_TRUE(d.isVisible());
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
  EXPECT_EQ(changes_shown, 2);
  const std::string copper = dump_copper();
  // Every trace has code 0 now; net B's kept the Variable type of the first
  // change, the others are Fixed (the "All nets" change kept type Fixed).
  EXPECT_EQ(copper.find("code=1"), std::string::npos) << copper;
  // The first change gave net B's trace the flag 0x80. The change for all nets wrote its own type
  // to that trace as well, so the flag is expected nowhere in the dump.
  EXPECT_EQ(copper.find("flags=0x80"), std::string::npos) << copper;
  // Afterwards the selection filters read: all nets, any code and type.
  EXPECT_EQ(trc_sel_net_get(), uint32_t{ANY_NET});
  // 255 stands for "any" in the code and type filters, as ANY_NET does in the net filter.
  EXPECT_EQ(trc_sel_code_get(), 255);
  EXPECT_EQ(trc_sel_type_get(), 255);
  // "Select>>" ends with its id.
  EXPECT_EQ(run_modal(dlg, [](CDialogBase& d) { click(d, S::IDC_SELECT); }), S::IDC_SELECT);
}

// With no net to name, "All nets" is the one possible selection, so a click on the box must leave
// it checked and the net list disabled.
TEST_F(TraceDialogs, SelectTraceWithoutNetsKeepsAllNetsOn) {
  nets_clear();
  using S = CSelectTraceDlg;
  S dlg;
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(text_of(d, S::IDC_NET), DLG_NO_NETS);
                        EXPECT_TRUE(checked(d, S::IDC_ALL_NETS));
                        toggle(d, S::IDC_ALL_NETS);
                        EXPECT_TRUE(checked(d, S::IDC_ALL_NETS));
                        EXPECT_FALSE(d.GetDlgItem(S::IDC_NET)->isEnabled());
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
}

// ---- Modify traces ------------------------------------------------------------------------------

TEST_F(TraceDialogs, ModifyTracesAppliesItsFiltersAndTheNextOpeningStartsFromThem) {
  // The three traces differ so that each filter has something to reject: the second fails on the
  // layer and the third on the net. Just the first may change.
  b.on(1).net(net_a).code(0).seg(0, 0, 600, 0);
  b.on(2).net(net_a).code(0).seg(0, 600, 600, 600);
  b.on(1).net(net_b).code(0).seg(0, 1200, 600, 1200);
  using M = CModifyTracesDlg;
  {
    M dlg;
    EXPECT_EQ(run_modal(dlg,
                        [](CDialogBase& d) {
                          // The engine's start filters: all nets, any code and type.
                          EXPECT_TRUE(checked(d, 1925));
                          EXPECT_TRUE(checked(d, 1934));
                          EXPECT_FALSE(checked(d, M::IDC_SEL_CODE_CHECK));
                          EXPECT_EQ(d.Item<QComboBox>(M::IDC_SEL_CODE)->currentIndex(), 1);
                          // The controls for the new values stay disabled until the box that asks
                          // for that change is checked.
                          EXPECT_FALSE(d.GetDlgItem(M::IDC_NEW_CODE)->isEnabled());
                          EXPECT_FALSE(d.GetDlgItem(1937)->isEnabled());
                          // Net A on layer 1 only, code 0 and Fixed, to code 1.
                          choose(d, M::IDC_NET, 0);
                          // Choosing a net switches the radio button over without a click on it.
                          // Choosing a code checks its box in the same way, two lines further
                          // down.
                          EXPECT_TRUE(checked(d, 1926));
                          choose_data(d, M::IDC_SEL_CODE, 0);
                          EXPECT_TRUE(checked(d, M::IDC_SEL_CODE_CHECK));
                          toggle(d, 1929);
                          toggle(d, M::IDC_MODIFY_CODE);
                          EXPECT_TRUE(d.GetDlgItem(M::IDC_NEW_CODE)->isEnabled());
                          choose_data(d, M::IDC_NEW_CODE, 1);
                          // Armed before the click on the layers button for the same reason as in
                          // the Select trace test: the click does not return until the layer
                          // dialog has closed.
                          zt::when_dialog_shows([](CDialogBase& layers) {
                            // The layers are all cleared first, so the mask holds exactly the one
                            // box checked next, whatever was selected at the start.
                            click(layers, CSelectLayersDlg::IDC_DESELECT_ALL);
                            layers
                                .Item<QCheckBox>(CSelectLayersDlg::BoxIdOfPosition(0, num_layers))
                                ->setChecked(true);
                            click(layers, ID_OK);
                          });
                          click(d, M::IDC_LAYERS);
                          click(d, ID_OK);
                        }),
              ID_OK);
    // Layer number n is bit n - 1 of the mask, so layer 1 gives the mask 1.
    EXPECT_EQ(dlg.LayerMask(), uint32_t{1} << (layer_pos_to_num(0) - 1));
  }
  const std::string copper = dump_copper();
  // Only net A's trace on the layer chosen has code 1.
  EXPECT_EQ(trc_sel_net_get(), net_a);
  EXPECT_EQ(trc_sel_code_get(), 0);
  EXPECT_EQ(trc_sel_type_get(), 0);
  EXPECT_EQ(trc_sel_new_code_get(), 1);
  // Counts the occurrences instead of just finding one, because a filter that let too much through
  // would also leave a match. The search for "code=1" would match two-digit codes starting with 1
  // too, so this check relies on the board using codes 0 and 1.
  size_t ones = 0;
  for (size_t at = copper.find("code=1"); at != std::string::npos;
       at = copper.find("code=1", at + 1))
    ++ones;
  EXPECT_EQ(ones, 1u) << copper;
  // A new dialog in the same run starts from the filters of the last use;
  // Cancel changes nothing.
  {
    // The first dialog was destroyed at the end of its block, so what shows here can only come
    // from the engine's stored filters.
    M dlg;
    EXPECT_EQ(run_modal(dlg,
                        [](CDialogBase& d) {
                          EXPECT_TRUE(checked(d, 1926));
                          EXPECT_EQ(text_of(d, M::IDC_NET), "A");
                          EXPECT_TRUE(checked(d, M::IDC_SEL_CODE_CHECK));
                          EXPECT_EQ(d.Item<QComboBox>(M::IDC_SEL_CODE)->currentData().toInt(), 0);
                          EXPECT_TRUE(checked(d, 1929));
                          EXPECT_EQ(d.Item<QComboBox>(M::IDC_NEW_CODE)->currentData().toInt(), 1);
                          // A real change before Cancel: if Cancel stored the filters, the net
                          // filter checked below would no longer be net A.
                          toggle(d, 1925);
                          click(d, ID_CANCEL);
                        }),
              ID_CANCEL);
  }
  EXPECT_EQ(trc_sel_net_get(), net_a);
  EXPECT_EQ(dump_copper(), copper);
}

// "Selective net" without a net of that name selects nothing (the copper
// without a net stays as it is).
TEST_F(TraceDialogs, ModifyTracesWithAnUnknownSelectiveNetChangesNothing) {
  // The trace has no net. If the missing name were taken for NO_NET, this trace would match the
  // filter and get code 1, which the comparison of the two dumps would show.
  b.on(1).net(NO_NET).code(0).seg(0, 0, 600, 0);
  nets_clear();
  const std::string before = dump_copper();
  using M = CModifyTracesDlg;
  M dlg;
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        toggle(d, 1926);
                        toggle(d, M::IDC_MODIFY_CODE);
                        choose_data(d, M::IDC_NEW_CODE, 1);
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(dump_copper(), before);
  // The net filter still has its start value, so an OK with an unknown net does not store it for
  // the next opening either.
  EXPECT_EQ(trc_sel_net_get(), uint32_t{ANY_NET});  // the filters untouched
}

TEST_F(TraceDialogs, ModifyTracesApplyKeepsItOpenAndFromScreenTakesAPickedNet) {
  b.on(1).net(net_a).code(0).seg(0, 0, 600, 0);
  // 128 is the flag of the Variable type and appears as flags=0x80 in the dump. This is the trace
  // the Apply below has to change.
  b.on(1).net(net_b).code(0).flags(128).seg(0, 600, 600, 600);
  using M = CModifyTracesDlg;
  M dlg;
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        // Every Variable trace becomes Fixed.
                        toggle(d, 1930);
                        toggle(d, M::IDC_MODIFY_TYPE);
                        EXPECT_TRUE(d.GetDlgItem(1937)->isEnabled());
                        toggle(d, 1937);
                        // Apply changes the traces while the dialog stays open. The dialog is then
                        // left through another button, not OK, so the changed copper checked
                        // afterwards is the work of Apply.
                        click(d, M::IDC_APPLY);
                        EXPECT_TRUE(d.isVisible());
                        click(d, M::IDC_FROM_SCREEN);
                      }),
            M::IDC_FROM_SCREEN);
  EXPECT_EQ(dump_copper().find("flags=0x80"), std::string::npos);
  // Handing over a picked name also switches the net filter from all nets to the named one, as the
  // next showing checks.
  dlg.SetNetName("B");
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_TRUE(checked(d, 1926));
                        EXPECT_EQ(text_of(d, M::IDC_NET), "B");
                        // The choices made before the pick are kept.
                        EXPECT_TRUE(checked(d, 1930));
                        EXPECT_TRUE(checked(d, M::IDC_MODIFY_TYPE));
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
}

}  // namespace

namespace {

// ---- Chamfer corners ----------------------------------------------------------------------------

TEST_F(TraceDialogs, ChamferCornersListsSixGridStepsAndAlwaysStoresOne) {
  using C = CChamferCornersDlg;
  // A grid step of 60 units reads as 50 mil, so the six entries run from 60 to 360 units and entry
  // i stands for (i + 1) * 60.
  grid_size = 60;
  struct row {
    const char* what;
    int32_t stored;
    int shown;
  };
  // The stored distance is rounded to the nearest step and kept within the list. 100 is 1.67 steps
  // and becomes two, entry 1. 10 rounds to none and is raised to one step, entry 0. 420 is seven
  // steps and is held at the sixth, entry 5.
  const row rows[] = {{"unset: one grid step", 0, 0},
                      {"three steps", 180, 2},
                      {"seven steps: the largest entry, not none", 420, 5},
                      {"between two entries: the nearer", 100, 1},
                      {"below one step", 10, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    chamfer_distance = r.stored;
    C dlg;
    EXPECT_EQ(run_modal(dlg,
                        [&](CDialogBase& d) {
                          auto* c = d.Item<QComboBox>(C::IDC_CHAMFER);
                          EXPECT_EQ(combo_texts(c),
                                    (std::vector<std::string>{"50 mil", "100 mil", "150 mil",
                                                              "200 mil", "250 mil", "300 mil"}));
                          EXPECT_EQ(text_of(d, C::IDC_GRID), "50 mil");
                          EXPECT_EQ(c->currentIndex(), r.shown);
                          click(d, ID_OK);
                        }),
              ID_OK);
    // OK stores the entry shown even if nobody touched the list: a distance of 420 becomes 360,
    // 100 becomes 120 and the unset 0 becomes 60.
    EXPECT_EQ(chamfer_distance, (r.shown + 1) * 60);
  }
  // A choice and Cancel keep the distance.
  chamfer_distance = 120;
  C dlg;
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        d.Item<QComboBox>(C::IDC_CHAMFER)->setCurrentIndex(4);
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
  EXPECT_EQ(chamfer_distance, 120);
  // The distance is a global, so it goes back to its unset value and does not carry over into
  // another test.
  chamfer_distance = 0;
}

}  // namespace

namespace {

// ---- Powerplanes ------------------------------------------------------------------------------

TEST_F(TraceDialogs, PowerplanesKeepEachLayersChoiceAndStoreThemAll) {
  using P = CPowerplanesDlg;
  // Replaces the fixture's board with one of four layers, so that there are two inner layers whose
  // choices can be told apart.
  b = zt::check_tech(4);
  const int inner1 = layer_pos_to_num(1), inner2 = layer_pos_to_num(2);
  // plane_net is indexed by layer number minus one, while the dialog's list goes by position.
  // layer_pos_to_num() converts between the two.
  plane_net[inner1 - 1] = net_b;
  P dlg;
  // Taken before the dialog runs: OK must add exactly one mark although two layers change, so the
  // whole dialog counts as one edit.
  const uint64_t marks = edit_stats_get().marks;
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        auto* layers = d.Item<QComboBox>(P::IDC_LAYER);
                        EXPECT_EQ(layers->count(), 4);
                        EXPECT_EQ(layers->currentIndex(), 0);
                        EXPECT_EQ(text_of(d, P::IDC_NET), " ");
                        EXPECT_FALSE(d.GetDlgItem(P::IDC_APPLY)->isEnabled());
                        choose(d, P::IDC_LAYER, 1);
                        EXPECT_EQ(text_of(d, P::IDC_NET), "B");
                        // The second inner layer gets A; back and forth keeps it.
                        choose(d, P::IDC_LAYER, 2);
                        choose(d, P::IDC_NET, 1);  // "A"
                        EXPECT_TRUE(d.GetDlgItem(P::IDC_APPLY)->isEnabled());
                        choose(d, P::IDC_LAYER, 1);
                        // Clear acts on the layer currently shown. The choice made for the second
                        // inner layer must survive it, which the return to that layer checks.
                        click(d, P::IDC_CLEAR);  // the first inner layer loses B
                        EXPECT_EQ(text_of(d, P::IDC_NET), " ");
                        choose(d, P::IDC_LAYER, 2);
                        EXPECT_EQ(text_of(d, P::IDC_NET), "A");
                        // Nothing stored yet.
                        EXPECT_EQ(plane_net[inner1 - 1], net_b);
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(plane_net[inner1 - 1], uint32_t{NO_NET});
  EXPECT_EQ(plane_net[inner2 - 1], net_a);
  EXPECT_EQ(edit_stats_get().marks, marks + 1);
  EXPECT_TRUE(edit_stats_get().last_mask & OBJ_LAY);
  // A new dialog starts from the design; Apply stores and stays; Cancel
  // after a choice stores nothing.
  P again;
  EXPECT_EQ(run_modal(again,
                      [&](CDialogBase& d) {
                        choose(d, P::IDC_LAYER, 2);
                        EXPECT_EQ(text_of(d, P::IDC_NET), "A");
                        EXPECT_FALSE(d.GetDlgItem(P::IDC_APPLY)->isEnabled());
                        choose(d, P::IDC_NET, 3);  // "C"
                        click(d, P::IDC_APPLY);
                        EXPECT_TRUE(d.isVisible());
                        // Checked while the dialog is still open, so this is the work of Apply.
                        // The button is disabled again right after it, as no unsaved choice
                        // remains.
                        EXPECT_EQ(plane_net[inner2 - 1], net_c);
                        EXPECT_FALSE(d.GetDlgItem(P::IDC_APPLY)->isEnabled());
                        // The blank is chosen after Apply and then cancelled, so Cancel drops just
                        // what came after the last Apply and net C stays.
                        choose(d, P::IDC_NET, 0);
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
  EXPECT_EQ(plane_net[inner2 - 1], net_c);
  // "Select >>" keeps the choices; a picked net shows at the next showing.
  EXPECT_EQ(run_modal(again,
                      [](CDialogBase& d) {
                        choose(d, P::IDC_LAYER, 3);
                        click(d, P::IDC_SELECT);
                      }),
            P::IDC_SELECT);
  // The picked net goes to the layer that was shown when the button was pressed, here position 3.
  // The next showing must therefore return to that layer.
  again.SetNetName("B");
  EXPECT_EQ(run_modal(again,
                      [](CDialogBase& d) {
                        EXPECT_EQ(d.Item<QComboBox>(P::IDC_LAYER)->currentIndex(), 3);
                        EXPECT_EQ(text_of(d, P::IDC_NET), "B");
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(plane_net[layer_pos_to_num(3) - 1], net_b);
  // The plane nets are global like the chamfer distance, so they are cleared here and do not reach
  // a later test.
  for (uint32_t& n : plane_net) n = NO_NET;
}

}  // namespace
