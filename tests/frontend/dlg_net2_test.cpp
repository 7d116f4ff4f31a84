// The net dialogs that choose and change nets: Route net (Include and
// Exclude, "From screen >>" with its pick loop), Netlist lists (nets or
// unconnected pins, the component pick), Create new net and Edit net (the
// netlist editor's entries they call), Net properties (rename and trace code,
// a taken name refused, the pick loop) and View selective net (show, add,
// step, reset, Cancel and OK, the pick loop). Nets are listed in name order
// everywhere, and a design without nets shows "No nets available".
#include "frontend/dlg_net2.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/flag_bits.h"
#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "engine/disp/redraw.h"
#include "engine/edit/net_props.h"
#include "engine/engine_life.h"
#include "frontend/dialog_steps.h"
#include "frontend/dlg_gridlist.h"
#include "frontend/dlg_support.h"
#include "frontend/dlg_trace.h"
#include "frontend/qt_text.h"
#include "frontend/zb_menus.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"

namespace {

using zt::click;
using zt::run_modal;
using zt::text_of;
using zt::type_into;
using act = std::function<void(CDialogBase&)>;
using names = std::vector<std::string>;

using showings = zt::dialog_steps;

// Reads the rows in display order, so comparing the result with a literal list also checks the
// sorting. A missing list is reported with EXPECT, since the ASSERT macros need a function
// returning void; the early return then avoids using the null pointer.
names list_entries(CDialogBase& d, int id) {
  names out;
  auto* list = d.Item<QListWidget>(id);
  EXPECT_NE(list, nullptr) << id;
  if (!list) return out;
  for (int i = 0; i < list->count(); ++i) out.push_back(qt_to_latin1(list->item(i)->text()));
  return out;
}

// The result follows row order, not the order in which entries were clicked. A missing list yields
// an empty result without a failure of its own.
names selected_entries(CDialogBase& d, int id) {
  names out;
  auto* list = d.Item<QListWidget>(id);
  for (int i = 0; list && i < list->count(); ++i)
    if (list->item(i)->isSelected()) out.push_back(qt_to_latin1(list->item(i)->text()));
  return out;
}

// Flips the entry's selection, so a test must know its state beforehand. The match is exact and
// must be unique. A failed ASSERT leaves this helper but not the test that called it.
void toggle_entry(CDialogBase& d, int id, const char* text) {
  auto* list = d.Item<QListWidget>(id);
  ASSERT_NE(list, nullptr);
  const auto found = list->findItems(text, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << text;
  found[0]->setSelected(!found[0]->isSelected());
}

names combo_entries(CDialogBase& d, int id) {
  names out;
  auto* c = d.Item<QComboBox>(id);
  EXPECT_NE(c, nullptr) << id;
  for (int i = 0; c && i < c->count(); ++i) out.push_back(qt_to_latin1(c->itemText(i)));
  return out;
}

// Qt emits activated for a user's choice but not for setCurrentIndex, so the signal is emitted by
// hand. Without it a dialog slot connected to activated would not run.
void choose_text(CDialogBase& d, int id, const char* text) {
  auto* c = d.Item<QComboBox>(id);
  ASSERT_NE(c, nullptr);
  const int i = c->findText(text);
  ASSERT_GE(i, 0) << text;
  c->setCurrentIndex(i);
  emit c->activated(i);
}

// Looks the entry up by its item data, which holds the trace code, so the test depends neither on
// the row nor on the text shown. As in choose_text, activated has to be emitted by hand.
void choose_code(CDialogBase& d, int id, int code) {
  auto* c = d.Item<QComboBox>(id);
  ASSERT_NE(c, nullptr);
  const int i = c->findData(code);
  ASSERT_GE(i, 0) << code;
  c->setCurrentIndex(i);
  emit c->activated(i);
}

// Uses click() rather than setChecked(), because a programmatic check does not emit clicked().
void check_radio(CDialogBase& d, int id) {
  auto* r = d.Item<QRadioButton>(id);
  ASSERT_NE(r, nullptr) << id;
  r->click();
}

// Turns the marked net numbers into names and sorts them, so that expectations do not depend on
// the order in which net_route_marked() returns them.
names marked_names() {
  names out;
  for (uint32_t n : net_route_marked()) out.push_back(net_by_number(n)->name);
  std::sort(out.begin(), out.end());
  return out;
}

// Fakes of the netlist editor's entries.
std::vector<std::pair<std::string, int>> created;
// Names passed to fake_set_net in call order, including those for which it returned 0.
std::vector<std::string> set_nets;
// Records the request and then really creates the net, so later lookups and lists see it. The
// result is nonzero on success and 0 when net_new returns NO_NET.
int fake_create(const char* name, int code) {
  created.emplace_back(name, code);
  return net_new(name, static_cast<uint8_t>(code)) != NO_NET;
}
// Records the name before looking it up, so a refused call is visible to the test too. The lookup
// takes a writable buffer, hence the local copy of the name.
int fake_set_net(const char* name) {
  set_nets.emplace_back(name);
  std::string key = name;
  return net_num_by_name(key.data()) != NO_NET;
}

// Gives each test a fresh design with nets A, B and C, a scripted user interface and the fake
// editor entries. The logs of the fakes are globals shared by the tests, which is why SetUp
// empties them.
class NetDialogs2 : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = zt::check_tech();  // trace codes 0 and 1
    // A width of -1 leaves a code undefined. Codes 0 and 1 keep theirs, so the code lists in the
    // dialogs have exactly two entries.
    for (int code = 2; code < TRC_CODES; ++code) trc_code_width_set(code, -1);
    // Named out of name order: the lists sort them.
    net_c = net_new("C", 0);
    net_a = net_new("A", 1);
    net_b = net_new("B", 0);
    // B runs along y = 0 and C along y = 600, both from x = 0 to 1200. The pick tests click at
    // (600, 0) for B and (600, 600) for C, the midpoints of these segments. A gets no segment
    // here.
    b.on(1).net(net_b).code(0).seg(0, 0, 1200, 0);
    b.on(1).net(net_c).code(0).seg(0, 600, 1200, 600);
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
    created.clear();
    set_nets.clear();
    netlist_editor_calls_set({fake_create, fake_set_net});
  }
  // The editor entries and the net display are set through free functions and do not belong to the
  // fixture, so they are reset by hand, before the engine is shut down.
  void TearDown() override {
    netlist_editor_calls_set({});
    disp_net_end();
    engine_exit(0);
  }
  // Two components of a two-pin shape; R1's pin 2 on net A.
  void components() {
    b.shape({"SQ",
             {{"1", zt::TH, -30, 0}, {"2", zt::TH, 30, 0}},
             {{-50, -50}, {50, -50}, {50, 50}, {-50, 50}, {-50, -50}},
             {},
             {}});
    b.component("U1", "SQ", 2400, 0);
    b.component("R1", "SQ", 2400, 1200);
    // Index 1 is the pin named "2". That leaves R1-1, U1-1 and U1-2 unconnected, the three entries
    // the pin list tests expect.
    b.pin_net("R1", 1, net_a);  // pins count from 0
  }
  zt::scripted_engine_backend ui;
  zt::board_builder b;
  uint32_t net_a = 0, net_b = 0, net_c = 0;
};

// ---- Route net ---------------------------------------------------------------------------

TEST_F(NetDialogs2, RouteNetMarksTheChosenNetsOrAllOthersAndCancelChangesNothing) {
  using R = CRouteNetDlg;
  // One case per radio button: the same selection is stored as it is (Include) or as its
  // complement (Exclude).
  struct row {
    bool exclude;
    names marked;
  };
  for (const row& r : {row{false, {"A", "C"}}, row{true, {"B"}}}) {
    SCOPED_TRACE(r.exclude);
    // Only B is marked at the start, so the first showing must open with B selected.
    net_route_marks_set({{net_b, true}});
    R dlg;
    EXPECT_EQ(run_modal(dlg,
                        [&](CDialogBase& d) {
                          EXPECT_EQ(list_entries(d, R::IDC_NETS), (names{"A", "B", "C"}));
                          EXPECT_EQ(selected_entries(d, R::IDC_NETS), (names{"B"}));
                          // B goes off, A and C go on, which leaves {A, C} selected. Include marks
                          // these two; Exclude marks the remaining net, B.
                          toggle_entry(d, R::IDC_NETS, "B");
                          toggle_entry(d, R::IDC_NETS, "A");
                          toggle_entry(d, R::IDC_NETS, "C");
                          // The Include case clicks no radio button and so also checks that
                          // Include is the default.
                          if (r.exclude) check_radio(d, R::IDC_EXCLUDE);
                          click(d, ID_OK);
                        }),
              ID_OK);
    EXPECT_EQ(marked_names(), r.marked);
    // The next showing shows the marks; Cancel keeps them whatever was
    // clicked.
    const names before = marked_names();
    EXPECT_EQ(run_modal(dlg,
                        [&](CDialogBase& d) {
                          // The selection is rebuilt from the stored marks, not from the last
                          // clicks: after the Exclude case it is {B}, although A and C were
                          // selected when OK was pressed.
                          EXPECT_EQ(selected_entries(d, R::IDC_NETS), before);
                          toggle_entry(d, R::IDC_NETS, "A");
                          click(d, ID_CANCEL);
                        }),
              ID_CANCEL);
    EXPECT_EQ(marked_names(), before);
    // The Include case leaves A and C marked, while the next case expects to open with B alone.
    net_route_marks_clear();
  }
}

// "From screen >>" stores the list's selection as Include would, whatever
// the radios say; every picked net is marked until a pick is cancelled, and
// the dialog shows the picked nets selected.
TEST_F(NetDialogs2, RouteNetFromScreenMarksThePickedNetsAndShowsThemAgain) {
  using R = CRouteNetDlg;
  // The whole input is queued before the command runs: the two clicks pick B and C, and Escape
  // ends the pick loop, after which the dialog is shown again.
  ui.click(600, 0).click(600, 600).key(KEY_ESC);
  // One function per showing, in order. The count checked below proves that the dialog came up
  // exactly twice.
  showings ran({
      [](CDialogBase& d) {
        // A is selected with Exclude checked. Had the button honoured Exclude, B and C would have
        // been marked instead of A, and the second showing could not list A.
        toggle_entry(d, R::IDC_NETS, "A");
        check_radio(d, R::IDC_EXCLUDE);
        click(d, R::IDC_FROM_SCREEN);
      },
      [](CDialogBase& d) {
        EXPECT_EQ(selected_entries(d, R::IDC_NETS), (names{"A", "B", "C"}));
        // Taking C out leaves {A, B} selected; since Exclude is still checked, the complement {C}
        // is what gets marked.
        toggle_entry(d, R::IDC_NETS, "C");
        click(d, ID_OK);  // still Exclude: only C is marked
      },
  });
  zt::command_session s(ui);
  int result = -1;
  s.run([&] { result = zb_route_net_dialog(nullptr); });
  EXPECT_EQ(ran.ran(), 2);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(marked_names(), (names{"C"}));
  EXPECT_TRUE(ui.finished());
  EXPECT_TRUE(zt::no_borrowed_bit_left());
}

TEST_F(NetDialogs2, RouteNetEndsWhenTheFirstPickIsCancelled) {
  using R = CRouteNetDlg;
  // Escape comes before any pick. Here the command ends at once with 0 and no second showing,
  // unlike an Escape that follows at least one pick.
  ui.key(KEY_ESC);
  showings ran({[](CDialogBase& d) {
    toggle_entry(d, R::IDC_NETS, "B");
    click(d, R::IDC_FROM_SCREEN);
  }});
  zt::command_session s(ui);
  // Starts at a value that neither outcome returns, so the 0 expected below must come from the
  // command.
  int result = -1;
  s.run([&] { result = zb_route_net_dialog(nullptr); });
  EXPECT_EQ(ran.ran(), 1);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(marked_names(), (names{"B"}));  // stored by the button
}

// ---- Without nets ------------------------------------------------------------------------

TEST_F(NetDialogs2, EveryDialogShowsNoNetsAvailableAndDisablesWhatNeedsANet) {
  // Must come before the dialogs are made and shown, since the fixture has already created three
  // nets.
  nets_clear();
  struct row {
    // A factory rather than an object, so that each dialog is constructed inside the loop, after
    // the nets are gone, and destroyed at the end of its turn.
    std::function<std::unique_ptr<CDialogBase>()> make;
    int list;
    bool is_list;
    std::vector<int> disabled;  // besides the list
  };
  const std::vector<row> rows = {
      {[] { return std::make_unique<CRouteNetDlg>(); }, CRouteNetDlg::IDC_NETS, true, {}},
      {[] { return std::make_unique<CNetlistListsDlg>(); },
       CNetlistListsDlg::IDC_LIST,
       true,
       {CNetlistListsDlg::IDC_SINGLE_CMP}},
      {[] { return std::make_unique<CEditNetDlg>(); },
       CEditNetDlg::IDC_NET,
       false,
       {CEditNetDlg::IDC_FROM_SCREEN}},
      {[] { return std::make_unique<CNetPropertiesDlg>(); },
       CNetPropertiesDlg::IDC_NET,
       false,
       {CNetPropertiesDlg::IDC_SELECT_NET}},
      {[] { return std::make_unique<CViewSelectiveNetDlg>(); },
       CViewSelectiveNetDlg::IDC_NET,
       false,
       {CViewSelectiveNetDlg::IDC_FROM_SCREEN}},
  };
  for (const row& r : rows) {
    auto dlg = r.make();
    SCOPED_TRACE(dlg->TemplateId());
    run_modal(*dlg, [&](CDialogBase& d) {
      if (r.is_list) {
        EXPECT_EQ(list_entries(d, r.list), (names{DLG_NO_NETS}));
        // The placeholder is a selected row even though the list is disabled, so an OK handler
        // that walks the selection meets an entry that names no net.
        EXPECT_EQ(selected_entries(d, r.list), (names{DLG_NO_NETS}));
      } else {
        EXPECT_EQ(text_of(d, r.list), DLG_NO_NETS);
      }
      EXPECT_FALSE(d.GetDlgItem(r.list)->isEnabled());
      for (int id : r.disabled) EXPECT_FALSE(d.GetDlgItem(id)->isEnabled()) << id;
      // OK changes nothing and does not fail.
      if (d.GetDlgItem(ID_OK))
        click(d, ID_OK);
      else
        d.EndDialog(ID_CANCEL);
    });
    // Checked after OK: the placeholder must have led neither to a routing mark nor to a net
    // display.
    EXPECT_TRUE(net_route_marked().empty());
    EXPECT_FALSE(disp_net_active());
  }
}

// ---- Netlist lists -----------------------------------------------------------------------

TEST_F(NetDialogs2, NetlistListsShowsNetsOrUnconnectedPinsOfAllOrOneComponent) {
  using L = CNetlistListsDlg;
  components();
  L dlg;
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_TRUE(d.Item<QRadioButton>(L::IDC_NETLIST)->isChecked());
                        EXPECT_EQ(list_entries(d, L::IDC_LIST), (names{"A", "B", "C"}));
                        EXPECT_EQ(selected_entries(d, L::IDC_LIST), (names{"A"}));
                        EXPECT_FALSE(d.GetDlgItem(L::IDC_SINGLE_CMP)->isEnabled());
                        check_radio(d, L::IDC_UNCONNECTED);
                        // R1-2 is missing because components() put it on net A. The other three
                        // pins have no net.
                        EXPECT_EQ(list_entries(d, L::IDC_LIST), (names{"R1-1", "U1-1", "U1-2"}));
                        EXPECT_TRUE(d.GetDlgItem(L::IDC_SINGLE_CMP)->isEnabled());
                        // The button closes the dialog with its own id as the result. The caller
                        // then obtains a component, hands it over with SetComponentName and shows
                        // the same object again.
                        click(d, L::IDC_SINGLE_CMP);
                      }),
            L::IDC_SINGLE_CMP);
  // The caller hands in a component: the choice stays, its pins only.
  dlg.SetComponentName("U1");
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_TRUE(d.Item<QRadioButton>(L::IDC_UNCONNECTED)->isChecked());
                        EXPECT_EQ(list_entries(d, L::IDC_LIST), (names{"U1-1", "U1-2"}));
                        // Switching back and forth forgets the component.
                        check_radio(d, L::IDC_NETLIST);
                        // Two clicks are needed because Unconnected is already checked when this
                        // showing starts; leaving it and coming back is what drops U1 and brings
                        // R1-1 back.
                        check_radio(d, L::IDC_UNCONNECTED);
                        EXPECT_EQ(list_entries(d, L::IDC_LIST), (names{"R1-1", "U1-1", "U1-2"}));
                        d.close();  // the close box
                      }),
            ID_CANCEL);
  // Every pin connected: the pin list is empty.
  b.pin_net("R1", 0, net_b).pin_net("U1", 0, net_b).pin_net("U1", 1, net_c);
  // An empty component name stands for all components.
  EXPECT_TRUE(unconnected_pin_entries("").empty());
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        // Nets A, B and C still exist, so the placeholder shows that the dialog is
                        // still in pin mode and uses the same text for an empty pin list.
                        EXPECT_EQ(list_entries(d, L::IDC_LIST), (names{DLG_NO_NETS}));
                        EXPECT_FALSE(d.GetDlgItem(L::IDC_LIST)->isEnabled());
                        d.close();
                      }),
            ID_CANCEL);
}

TEST_F(NetDialogs2, NetlistListsCommandPicksAComponentForItsPins) {
  using L = CNetlistListsDlg;
  components();
  // The first click on the component button is served by the answer "R1", the second by Escape,
  // which ends the command without a third showing.
  ui.answer("R1");
  ui.key(KEY_ESC);
  showings ran({
      [](CDialogBase& d) {
        check_radio(d, L::IDC_UNCONNECTED);
        click(d, L::IDC_SINGLE_CMP);
      },
      [](CDialogBase& d) {
        // R1-2 is on net A, so R1-1 is the one pin of R1 left to list.
        EXPECT_EQ(list_entries(d, L::IDC_LIST), (names{"R1-1"}));
        click(d, L::IDC_SINGLE_CMP);
      },
  });
  zt::command_session s(ui);
  s.run([] { zb_netlist_lists_command(nullptr); });
  EXPECT_EQ(ran.ran(), 2);
  EXPECT_TRUE(ui.finished());
}

// ---- Create new net ----------------------------------------------------------------------

TEST_F(NetDialogs2, CreateNewNetCreatesNamesCountsUpAndRefusesAnExistingOneForPins) {
  using C = CCreateNetDlg;
  C dlg;
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(combo_entries(d, C::IDC_CODE).size(), 2u);
                        EXPECT_EQ(d.Item<QComboBox>(C::IDC_CODE)->currentData().toInt(), 1);
                        // No name: the buttons that create are off.
                        EXPECT_FALSE(d.GetDlgItem(C::IDC_NEXT)->isEnabled());
                        EXPECT_FALSE(d.GetDlgItem(C::IDC_ADD_PINS)->isEnabled());
                        // The field shows capitals as they are typed but keeps the blanks. The
                        // blanks are dealt with on creation, where " CLK 7" becomes "CLK_7".
                        type_into(d, C::IDC_NAME, " clk 7");
                        EXPECT_EQ(text_of(d, C::IDC_NAME), " CLK 7");
                        EXPECT_TRUE(d.GetDlgItem(C::IDC_NEXT)->isEnabled());
                        choose_code(d, C::IDC_CODE, 0);
                        // Creates CLK_7, stays open and proposes the name with its trailing number
                        // raised by one, 7 to 8. The chosen code 0 remains in force, as D1 further
                        // down is created with it too.
                        click(d, C::IDC_NEXT);
                        EXPECT_EQ(text_of(d, C::IDC_NAME), "CLK_8");
                        EXPECT_TRUE(d.isVisible());
                        // An existing name: "Add pins >>" warns and stays.
                        type_into(d, C::IDC_NAME, "a");
                        click(d, C::IDC_ADD_PINS);
                        EXPECT_TRUE(d.isVisible());
                        type_into(d, C::IDC_NAME, "D1");
                        click(d, C::IDC_ADD_PINS);
                      }),
            C::IDC_ADD_PINS);
  // "A" is absent from the log, so the existing name was refused before the editor's create entry
  // was called. CLK_8, which was merely proposed, is absent as well.
  EXPECT_EQ(created, (std::vector<std::pair<std::string, int>>{{"CLK_7", 0}, {"D1", 0}}));
  EXPECT_EQ(ui.warnings().size(), 1u);
  // The next showing proposes code 1 again; OK with an existing name closes
  // without creating anything.
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(d.Item<QComboBox>(C::IDC_CODE)->currentData().toInt(), 1);
                        // The name survives from the last showing, whereas the code falls back to
                        // 1.
                        EXPECT_EQ(text_of(d, C::IDC_NAME), "D1");
                        type_into(d, C::IDC_NAME, "B");
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(created.size(), 2u);
  // The count is still the one from "Add pins >>": OK accepts an existing name without a warning.
  EXPECT_EQ(ui.warnings().size(), 1u);
  // Without the netlist editor nothing can be created: the dialog stays.
  netlist_editor_calls_set({});
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        type_into(d, C::IDC_NAME, "NEW");
                        click(d, ID_OK);
                        EXPECT_TRUE(d.isVisible());
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
  std::string key = "NEW";
  EXPECT_EQ(net_num_by_name(key.data()), uint32_t{NO_NET});
}

// ---- Edit net ----------------------------------------------------------------------------

TEST_F(NetDialogs2, EditNetListsTheNetsPinsAndLeadsToThePinCommands) {
  using E = CEditNetDlg;
  components();
  // Net A now has a pin on each component, R1-2 and U1-1.
  b.pin_net("U1", 0, net_a);
  E dlg;
  // Joins the first two columns, component and pin, into entries like "R1-2". They are sorted, so
  // the order of the grid rows is deliberately left unchecked.
  auto rows = [](CDialogBase& d) {
    names out;
    auto* g = d.Item<CGridList>(E::IDC_PINS);
    for (int r = 0; g && r < g->GetItemCount(); ++r)
      out.push_back(g->GetItemText(r, 0) + "-" + g->GetItemText(r, 1));
    std::sort(out.begin(), out.end());
    return out;
  };
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        EXPECT_EQ(combo_entries(d, E::IDC_NET), (names{"A", "B", "C"}));
                        EXPECT_EQ(text_of(d, E::IDC_NET), "A");
                        EXPECT_EQ(rows(d), (names{"R1-2", "U1-1"}));
                        choose_text(d, E::IDC_NET, "B");
                        EXPECT_TRUE(rows(d).empty());
                        // A net without pins is still accepted: the button hands B to the editor's
                        // set-net entry and closes with its own id.
                        click(d, E::IDC_DELETE_PINS);
                      }),
            E::IDC_DELETE_PINS);
  EXPECT_EQ(set_nets, (names{"B"}));
  // A name that names no net: the pin buttons do nothing.
  dlg.net_name = "A";
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        EXPECT_EQ(rows(d), (names{"R1-2", "U1-1"}));
                        // Removing the nets while the dialog is open leaves "A" in the combo box
                        // with no net behind it. The set-net entry then returns 0 and the dialog
                        // has to stay open.
                        nets_clear();
                        click(d, E::IDC_ADD_PINS);
                        EXPECT_TRUE(d.isVisible());
                        click(d, E::IDC_FROM_SCREEN);
                      }),
            E::IDC_FROM_SCREEN);
  // "A" was logged by the refused "Add pins"; "From screen" closed the dialog without calling the
  // set-net entry, otherwise there would be a third name.
  EXPECT_EQ(set_nets, (names{"B", "A"}));
}

// ---- Net properties ----------------------------------------------------------------------

TEST_F(NetDialogs2, NetPropertiesRenamesAndRecodesKeepingTheRoutingMark) {
  using P = CNetPropertiesDlg;
  // The routing mark shares the flags of a net with its trace code, so a careless write of a new
  // code would erase it.
  net_route_marks_set({{net_a, true}});
  P dlg;
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(combo_entries(d, P::IDC_NET), (names{"A", "B", "C"}));
                        EXPECT_EQ(text_of(d, P::IDC_NEW_NAME), "A");
                        EXPECT_EQ(d.Item<QComboBox>(P::IDC_CODE)->currentData().toInt(), 1);
                        choose_text(d, P::IDC_NET, "B");
                        EXPECT_EQ(text_of(d, P::IDC_NEW_NAME), "B");
                        EXPECT_EQ(d.Item<QComboBox>(P::IDC_CODE)->currentData().toInt(), 0);
                        choose_text(d, P::IDC_NET, "A");
                        type_into(d, P::IDC_NEW_NAME, "vdd");
                        click(d, P::IDC_APPLY);
                        EXPECT_TRUE(d.isVisible());
                        // Apply stores the name in capitals and refills the list. VDD now sorts
                        // last, and the combo box has to follow the net to its new row instead of
                        // staying on row 0.
                        EXPECT_EQ(combo_entries(d, P::IDC_NET), (names{"B", "C", "VDD"}));
                        EXPECT_EQ(text_of(d, P::IDC_NET), "VDD");
                        choose_code(d, P::IDC_CODE, 0);
                        click(d, ID_OK);
                      }),
            ID_OK);
  const net_rec* r = net_by_number(net_a);
  EXPECT_STREQ(r->name, "VDD");
  // The code went from 1 to 0 while the mark stayed, so the flags hold NET_SELECTED alone.
  EXPECT_EQ(r->flags, 0 | NET_SELECTED);
  // A name another net has: an error, and neither the name nor the code of
  // that OK is stored.
  const std::string before = dump_design();
  // The dump covers the whole design, so comparing it later shows that the refused entries changed
  // nothing at all.
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(text_of(d, P::IDC_NET), "VDD");  // kept between showings
                        type_into(d, P::IDC_NEW_NAME, "C");
                        // The net now has code 0, so choosing 1 would show up in the dump if the
                        // code were stored despite the refused name.
                        choose_code(d, P::IDC_CODE, 1);
                        click(d, P::IDC_APPLY);
                        // An empty name would delete the net: refused too.
                        type_into(d, P::IDC_NEW_NAME, "");
                        // Unlike the pin check in Create new net, the refusal does not hold the
                        // dialog open: OK warns and still closes with ID_OK.
                        click(d, ID_OK);
                      }),
            ID_OK);
  ASSERT_EQ(ui.warnings().size(), 2u);
  EXPECT_NE(ui.warnings()[0].find("already exists"), std::string::npos) << ui.warnings()[0];
  EXPECT_EQ(dump_design(), before);
  // Cancel stores nothing.
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        // X is a free and valid name, so it is Cancel alone that keeps it from
                        // being stored.
                        type_into(d, P::IDC_NEW_NAME, "X");
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
  EXPECT_EQ(dump_design(), before);
}

// A net whose trace code has no entry (its width undefined) keeps that code
// through an OK that only renames it.
TEST_F(NetDialogs2, NetPropertiesKeepsACodeTheListDoesNotHold) {
  using P = CNetPropertiesDlg;
  // SetUp left code 5 without a width. "AA" sorts directly after "A", so the dialog still opens on
  // A.
  const uint32_t odd = net_new("AA", 5);
  P dlg;
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(text_of(d, P::IDC_NET), "A");
                        choose_text(d, P::IDC_NET, "AA");
                        // An index of -1 is Qt's way of saying that no entry is chosen. OK must
                        // then leave the code alone instead of storing what an empty choice
                        // converts to.
                        EXPECT_EQ(d.Item<QComboBox>(P::IDC_CODE)->currentIndex(), -1);
                        type_into(d, P::IDC_NEW_NAME, "AB");
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_STREQ(net_by_number(odd)->name, "AB");
  EXPECT_EQ(net_by_number(odd)->flags, 5);
}

TEST_F(NetDialogs2, NetPropertiesSelectNetShowsThePickedNet) {
  using P = CNetPropertiesDlg;
  // The point lies on the segment of C. No Escape is queued, because here a single pick already
  // brings the dialog back.
  ui.click(600, 600);
  showings ran({
      [](CDialogBase& d) { click(d, P::IDC_SELECT_NET); },
      [](CDialogBase& d) {
        EXPECT_EQ(text_of(d, P::IDC_NET), "C");
        EXPECT_EQ(text_of(d, P::IDC_NEW_NAME), "C");
        type_into(d, P::IDC_NEW_NAME, "CLK");
        click(d, ID_OK);
      },
  });
  zt::command_session s(ui);
  s.run([] { zb_net_properties_command(nullptr); });
  EXPECT_EQ(ran.ran(), 2);
  EXPECT_STREQ(net_by_number(net_c)->name, "CLK");
  EXPECT_TRUE(ui.finished());
}

// ---- View selective net ------------------------------------------------------------------

TEST_F(NetDialogs2, ViewSelectiveNetShowsAddsStepsAndCancelEndsTheDisplay) {
  using V = CViewSelectiveNetDlg;
  V dlg;
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        EXPECT_EQ(combo_entries(d, V::IDC_NET), (names{"A", "B", "C"}));
                        EXPECT_EQ(text_of(d, V::IDC_NET), "A");
                        EXPECT_TRUE(d.GetDlgItem(V::IDC_FROM_SCREEN)->isEnabled());
                        // Stepping needs a running display, so the button is off until Apply
                        // starts one. "From screen" works the other way round and goes off at that
                        // moment.
                        EXPECT_FALSE(d.GetDlgItem(V::IDC_NEXT)->isEnabled());
                        click(d, V::IDC_APPLY);
                        EXPECT_TRUE(disp_net_active());
                        EXPECT_EQ(disp_net_list(), (std::vector<uint32_t>{net_a}));
                        EXPECT_FALSE(d.GetDlgItem(V::IDC_FROM_SCREEN)->isEnabled());
                        EXPECT_TRUE(d.GetDlgItem(V::IDC_NEXT)->isEnabled());
                        choose_text(d, V::IDC_NET, "C");
                        click(d, V::IDC_ADD);
                        EXPECT_EQ(disp_net_list().size(), 2u);
                        click(d, V::IDC_PREV);
                        // Which net the step lands on is left open; what counts is that the dialog
                        // names the net the display is on.
                        EXPECT_EQ(text_of(d, V::IDC_NET), net_by_number(disp_net_current())->name);
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
  EXPECT_FALSE(disp_net_active());
  // OK keeps the display with the chosen net added; the next showing starts
  // on the net shown and not fresh.
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        // Cancel ended the display, so this showing starts fresh, with picking
                        // from the screen allowed again.
                        EXPECT_TRUE(d.GetDlgItem(V::IDC_FROM_SCREEN)->isEnabled());
                        choose_text(d, V::IDC_NET, "B");
                        // OK without an earlier Apply starts the display itself, with B as its
                        // single net.
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_TRUE(disp_net_active());
  EXPECT_EQ(disp_net_list(), (std::vector<uint32_t>{net_b}));
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        // A comes first in name order, so "B" here must come from the running
                        // display.
                        EXPECT_EQ(text_of(d, V::IDC_NET), "B");
                        EXPECT_FALSE(d.GetDlgItem(V::IDC_FROM_SCREEN)->isEnabled());
                        click(d, V::IDC_RESET);
                        EXPECT_FALSE(disp_net_active());
                        EXPECT_TRUE(d.GetDlgItem(V::IDC_FROM_SCREEN)->isEnabled());
                        click(d, V::IDC_FROM_SCREEN);
                      }),
            V::IDC_FROM_SCREEN);
}

TEST_F(NetDialogs2, ViewNetsPicksANetForTheDialogAndACancelledPickEndsIt) {
  using V = CViewSelectiveNetDlg;
  // The click picks B for the second showing. Escape answers the second "From screen" and ends the
  // command with ID_CANCEL instead of showing the dialog a third time.
  ui.click(600, 0).key(KEY_ESC);
  showings ran({
      [](CDialogBase& d) { click(d, V::IDC_FROM_SCREEN); },
      [](CDialogBase& d) {
        EXPECT_EQ(text_of(d, V::IDC_NET), "B");
        click(d, V::IDC_FROM_SCREEN);
      },
  });
  zt::command_session s(ui);
  int result = 0;
  s.run([&] { result = zb_view_selective_net_dialog(); });
  EXPECT_EQ(ran.ran(), 2);
  EXPECT_EQ(result, ID_CANCEL);
  EXPECT_TRUE(ui.finished());
}

}  // namespace
