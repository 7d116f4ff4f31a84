// The information dialogs on a running engine: the formatting rules (angles,
// points relative to the reference point, fill pattern names, via spans,
// the completion in 64 bits), each object's dialog filled from the stores
// (pad and via with their "Edit code..." result through the Qt back end,
// trace and arc, hatched and solid polygons, a component with and without
// attributes, a net and an unknown one), the object choice, Board status
// with a power plane, and Tools > Info > Net status picking net after net.
#include "frontend/dlg_info.h"

#include <gtest/gtest.h>

#include <QRadioButton>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/units.h"
#include "engine/engine_life.h"
#include "engine/ui/dialog_backend.h"
#include "engine/ui/engine_dialogs.h"
#include "engine/ui/point_input.h"
#include "frontend/dlg_gridlist.h"
#include "frontend/dlg_support.h"
#include "frontend/qt_backend.h"
#include "frontend/zb_menu_dialogs.h"
#include "libs/pelib/msgcat.h"
#include "msg_ids.h"
#include "support/engine/check_boards.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"

namespace {

using zt::click;
using zt::run_modal;

// The expected texts come from the engine's own conversion, so these tests check which value a
// field shows, not how a length is spelled. Passing 0 for is_signed gives the unsigned form, which
// the tests expect for lengths, clearances and distances; coordinates use the signed form.
std::string coord(int32_t v, int is_signed = 1) {
  char b[COORD_TEXT_SIZE];
  return coord_to_text(v, b, is_signed);
}

// Both coordinates are padded on the left to eight characters, so the expected text matches a
// dialog's point field only if its blanks match too. The arguments are already relative to the
// reference point; nothing is subtracted here.
std::string point(int32_t x, int32_t y) {
  char out[64];
  std::snprintf(out, sizeof out, "%8s,%8s", coord(x).c_str(), coord(y).c_str());
  return out;
}

// Shows the dialog once, lets `check` read it and closes it with OK.
template <class D>
void show_and_read(D& dlg, const std::function<void(D&)>& check) {
  // The check runs inside the modal loop, while the fields are filled and the dialog is open. The
  // click on OK afterwards is what lets run_modal return, so a check must not close the dialog
  // itself.
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        check(static_cast<D&>(d));
                        click(d, ID_OK);
                      }),
            ID_OK);
}

// Fixture for the tests that need a running engine with an empty design. The back end is a member,
// so it exists before SetUp starts the engine and is destroyed only after TearDown has ended it.
class InfoDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = zt::check_tech(4);
    // A reference point away from the origin, with different x and y, makes a forgotten
    // subtraction or swapped axes show up: board point (700, 400) has to read as (600, 600), since
    // 700 - 100 = 600 and 400 + 200 = 600.
    board_ref = {100, -200};
    net_a = net_new("A", 0);
  }
  void TearDown() override { engine_exit(0); }
  zt::scripted_engine_backend ui;
  zt::board_builder b;
  uint32_t net_a = 0;
};

// ---- Texts ------------------------------------------------------------------------------------

TEST(InfoTexts, AnglesRoundToWholeDegrees) {
  // Angles count 64 units to the degree, so 5760 is 90. Halves go up towards the larger number,
  // not away from zero: 5792 is 90.5 and reads 91, while -5792 is -90.5 and reads -90.
  const std::pair<int32_t, const char*> rows[] = {{0, "0"},     {5760, "90"},   {5791, "90"},
                                                  {5792, "91"}, {-5760, "-90"}, {-5792, "-90"}};
  for (const auto& [angle, text] : rows) EXPECT_EQ(info_angle_text(angle), text) << angle;
}

TEST(InfoTexts, FillPatternNames) {
  // Codes without a pattern, here 0 and 5, give an empty text. The others give a blank and six
  // characters; in the row for code 8 each backslash is written twice for C++.
  const std::pair<int, const char*> rows[] = {{0, ""},         {1, " DDDDDD"}, {2, " 333333"},
                                              {3, " EEEEEE"},  {4, " //////"}, {8, " \\\\\\\\\\\\"},
                                              {12, " XXXXXX"}, {5, ""}};
  for (const auto& [code, name] : rows) EXPECT_EQ(info_fill_pattern_name(code), name) << code;
  // Guards the escaping above: one blank and six backslashes make 7 characters.
  EXPECT_EQ(info_fill_pattern_name(8).size(), 7u);
}

TEST(InfoTexts, CompletionIsExactFor64BitCounts) {
  struct row {
    int64_t connections, unrouted;
    const char* text;
  };
  // Decimals are cut, not rounded: 2 of 3 routed is 66.66, and 299999 of 300000 stays at 99.99, so
  // an unfinished board does not read as 100. A board without connections counts as complete. The
  // number is padded to six characters.
  const row rows[] = {
      {0, 0, "100.00 %"},          {200, 10, " 95.00 %"},   {200, 200, "  0.00 %"},
      {3, 1, " 66.66 %"},          {300000, 1, " 99.99 %"},  // 32-bit products overflow here
      {300000, 150000, " 50.00 %"}};
  for (const row& r : rows)
    EXPECT_EQ(board_completion_text(board_completion(r.connections, r.unrouted)), r.text)
        << r.connections << " " << r.unrouted;
}

TEST_F(InfoDialogs, ViaSpansNameTheirLayers) {
  // In a span -1 stands for the top and -2 for the bottom, while positive codes are inner layers.
  // Which end is an outer layer decides between the through, blind and buried wording.
  EXPECT_EQ(info_via_span_text(-1, -2), message_text(MSG_VIA_THROUGH));
  EXPECT_EQ(info_via_span_text(-1, 2),
            message_fmt(MSG_VIA_BLIND_FROM_TOP, layer_code_name(2).c_str()));
  EXPECT_EQ(info_via_span_text(1, -2),
            message_fmt(MSG_VIA_BLIND_TO_BOTTOM, layer_code_name(1).c_str()));
  EXPECT_EQ(info_via_span_text(1, 2),
            message_fmt(MSG_VIA_BURIED, layer_code_name(1).c_str(), layer_code_name(2).c_str()));
  // The comparisons above build both sides from the same message, so they would still agree if
  // that message dropped an argument. This line makes sure that the second layer's name really
  // appears in the text.
  EXPECT_NE(info_via_span_text(1, 2).find(layer_code_name(2)), std::string::npos);
}

TEST_F(InfoDialogs, PointsAreRelativeToTheReferencePoint) {
  EXPECT_EQ(info_point_text(100, -200), point(0, 0));
  EXPECT_EQ(info_point_text(700, 400), point(600, 600));
  // The x text alone is relative as well: -27000 - 100 = -27100.
  EXPECT_EQ(info_x_text(-27000), coord(-27100));
}

// ---- Pads and vias ------------------------------------------------------------------------------

TEST_F(InfoDialogs, PadAndViaShowTheirFieldsAndEditCodeEndsWithItsId) {
  b.net(NO_NET).pad(700, 400, zt::fake_cmp(0), 0, zt::TH, 5760, 0x3);
  pad_handle* pad = pad_at(700, 400);
  ASSERT_NE(pad, nullptr);
  CPadInfoDlg pd(pad);
  using P = CPadInfoDlg;
  // The pad lies at (700, 400), so both coordinates read 600 from the reference point, and its
  // angle of 5760 reads as 90 degrees.
  show_and_read<P>(pd, [](P& d) {
    EXPECT_EQ(d.Field(P::IDC_NET), "");  // no net
    EXPECT_EQ(d.Field(P::IDC_CODE), std::to_string(zt::TH));
    EXPECT_EQ(d.Field(P::IDC_ROTATION), "90");
    EXPECT_EQ(d.Field(P::IDC_X), coord(600));
    EXPECT_EQ(d.Field(P::IDC_Y), coord(600));
    char mask[40];
    EXPECT_EQ(d.Field(P::IDC_MASK), layer_mask_text(0x3, mask));
  });
  // The same dialog object is run a second time. Its "Edit code..." button ends the modal loop
  // with the button's own id as the result.
  EXPECT_EQ(run_modal(pd, [](CDialogBase& d) { click(d, P::IDC_EDIT_CODE); }), P::IDC_EDIT_CODE);

  // A blind via from the top to the first inner layer.
  int type = -1;
  // The span type is looked up rather than fixed, so the test does not depend on the order of the
  // default table. An entry whose from is 255 ends the used part. The table counts positions from
  // 0 at the top, so 0 to 1 here is the span (-1, 1) in layer codes.
  for (int t = 0; t < VIA_TYPES && via_spans[static_cast<size_t>(t)].from != 255; ++t)
    if (via_spans[static_cast<size_t>(t)].from == 0 && via_spans[static_cast<size_t>(t)].to == 1)
      type = t;
  ASSERT_GE(type, 0) << "no top-to-inner span in the default table";
  b.net(net_a).via(-500, 0, zt::VIA, type, 2);
  pad_handle* via = pad_at(-500, 0);
  ASSERT_NE(via, nullptr);
  CViaInfoDlg vd(via);
  using V = CViaInfoDlg;
  show_and_read<V>(vd, [](V& d) {
    EXPECT_EQ(d.Field(V::IDC_NET), "A");
    EXPECT_EQ(d.Field(V::IDC_CODE), "0");  // pad code 240
    EXPECT_EQ(d.Field(V::IDC_SHIFT), "2");
    EXPECT_EQ(d.Field(V::IDC_X), coord(-600));
    EXPECT_EQ(d.Field(V::IDC_TYPE), info_via_span_text(-1, 1));
  });
  // Through the Qt back end: the "Edit code..." results the engine knows.
  CHostFrame frame;
  qt_backend backend(&frame);
  backend.install();
  // The reaction has to be set before the call, because dlg_via_info returns only once the dialog
  // has been closed.
  zt::when_dialog_shows([](CDialogBase& d) { click(d, V::IDC_EDIT_CODE); });
  EXPECT_EQ(engine_dialogs().dlg_via_info(via), int{ID_EDIT_VIA_CODE});
  zt::when_dialog_shows([](CDialogBase& d) { click(d, P::IDC_EDIT_CODE); });
  EXPECT_EQ(engine_dialogs().dlg_pad_info(pad), int{ID_EDIT_PAD_CODE});
  zt::when_dialog_shows([](CDialogBase& d) { click(d, ID_OK); });
  EXPECT_EQ(engine_dialogs().dlg_pad_info(pad), int{ID_OK});
}

// ---- Traces and polygons ------------------------------------------------------------------------

TEST_F(InfoDialogs, TracesShowKindTypeEndsAndLength) {
  using T = CTraceInfoDlg;
  // The segment starts exactly at the reference point, so its ends read (0, 0) and (1200, 0). Flag
  // value 128 is what makes the type read as variable; the arc below has flags 0 and reads as
  // normal.
  b.on(1).net(net_a).code(1).flags(128).seg(100, -200, 1300, -200);
  trc_handle seg = b.last();
  T sd(&seg);
  show_and_read<T>(sd, [](T& d) {
    EXPECT_EQ(d.Field(T::IDC_NET), "A");
    EXPECT_EQ(d.Field(T::IDC_CODE), "1");
    EXPECT_EQ(d.Field(T::IDC_LAYER), layer_name(1));
    EXPECT_EQ(d.Field(T::IDC_ORIENTATION), message_text(MSG_ORIENT_HORIZONTAL));
    EXPECT_EQ(d.Field(T::IDC_TYPE), message_text(MSG_OBJECT_TYPE_VARIABLE));
    EXPECT_EQ(d.Field(T::IDC_FROM), point(0, 0));
    EXPECT_EQ(d.Field(T::IDC_TO), point(1200, 0));
    EXPECT_EQ(d.Field(T::IDC_LENGTH), coord(1200, 0));
  });
  // A quarter circle of radius 600: 942 units along the arc.
  b.on(2).net(NO_NET).code(0).flags(0).arc(0, 0, 600, 0, 5760);
  trc_handle arc = b.last();
  T ad(&arc);
  show_and_read<T>(ad, [](T& d) {
    EXPECT_EQ(d.Field(T::IDC_NET), "");
    EXPECT_EQ(d.Field(T::IDC_ORIENTATION), message_text(MSG_ORIENT_ARC));
    EXPECT_EQ(d.Field(T::IDC_TYPE), message_text(MSG_OBJECT_TYPE_NORMAL));
    // A sweep of 5760 is 90 degrees, so the length is 600 * pi / 2 = 942.48, shown as 942.
    EXPECT_EQ(d.Field(T::IDC_LENGTH), coord(942, 0));
  });
}

TEST_F(InfoDialogs, PolygonsShowPatternNameOrFilled) {
  using P = CPolygonInfoDlg;
  // Pattern 8, line distance 48 and clearance 12. The square's opposite corners (100, -200) and
  // (700, 400) read as (0, 0) and (600, 600).
  b.on(2).net(net_a).code(1).poly({{100, -200}, {700, -200}, {700, 400}, {100, 400}}, {}, 8, 48, 12,
                                  1);
  trc_handle hatched = b.last();
  P hd(static_cast<trc_poly*>(hatched.rec));
  show_and_read<P>(hd, [](P& d) {
    EXPECT_EQ(d.Field(P::IDC_NET), "A");
    EXPECT_EQ(d.Field(P::IDC_LAYER), layer_name(2));  // found in the store
    EXPECT_EQ(d.Field(P::IDC_FROM), point(0, 0));
    EXPECT_EQ(d.Field(P::IDC_TO), point(600, 600));
    EXPECT_EQ(d.Field(P::IDC_CLEARANCE), coord(12, 0));
    EXPECT_EQ(d.Field(P::IDC_PATTERN), " \\\\\\\\\\\\");
    EXPECT_EQ(d.Field(P::IDC_DISTANCE), coord(48, 0));
  });
  // With pattern 0 and distance 0 the polygon is solid: the pattern field stays empty and the
  // distance field holds a word instead of a length.
  b.on(1).net(NO_NET).code(0).poly({{0, 0}, {60, 0}, {60, 60}}, {}, 0, 0, 5, 1);
  trc_handle solid = b.last();
  P sd(static_cast<trc_poly*>(solid.rec));
  show_and_read<P>(sd, [](P& d) {
    EXPECT_EQ(d.Field(P::IDC_NET), "");
    EXPECT_EQ(d.Field(P::IDC_PATTERN), "");
    EXPECT_EQ(d.Field(P::IDC_DISTANCE), "Filled");
  });
}

// ---- Components ---------------------------------------------------------------------------------

TEST_F(InfoDialogs, ComponentsShowTheirOwnAttributesInReverseOrder) {
  // The shape is defined before the components that refer to it by name.
  b.shape(zt::shape_spec{"SOT", {{"1", zt::SMD, -60, 0}, {"2", zt::SMD, 60, 0}}, {}, {}, {}});
  b.component("U1", "SOT", 700, 400, 5792, "BC847");
  b.component("U2", "SOT", 1300, 400);
  cmp_rec* u1 = cmp_by_name("U1");
  ASSERT_NE(u1, nullptr);
  ASSERT_EQ(att_set(&u1->atts, "PART", "X1"), 1);
  ASSERT_EQ(att_set(&u1->atts, "MAKER", "Y2"), 1);
  using C = CComponentInfoDlg;
  C cd(u1);
  show_and_read<C>(cd, [](C& d) {
    EXPECT_EQ(d.Field(C::IDC_NAME), "U1");
    EXPECT_EQ(d.Field(C::IDC_VALUE), "BC847");
    EXPECT_EQ(d.Field(C::IDC_SHAPE), "SOT");
    EXPECT_EQ(d.Field(C::IDC_ROTATION), "91");
    EXPECT_EQ(d.Field(C::IDC_X), coord(600));
    EXPECT_EQ(d.Field(C::IDC_Y), coord(600));
    CGridList* g = d.Attributes();
    // A failed ASSERT leaves only this lambda. show_and_read still clicks OK afterwards, so the
    // dialog closes and the test does not hang.
    ASSERT_EQ(g->GetItemCount(), 2);
    EXPECT_EQ(g->GetItemText(0, 0), "PART");  // sorted, then shown in reverse
    EXPECT_EQ(g->GetItemText(0, 1), "X1");
    EXPECT_EQ(g->GetItemText(1, 0), "MAKER");
  });
  // Shown again: the grid is filled anew, not doubled.
  show_and_read<C>(cd, [](C& d) { EXPECT_EQ(d.Attributes()->GetItemCount(), 2); });
  C none(cmp_by_name("U2"));
  show_and_read<C>(none, [](C& d) {
    EXPECT_EQ(d.Attributes()->GetItemCount(), 0);
    // The columns are there even when there are no attributes to list.
    EXPECT_EQ(d.Attributes()->GetColumnCount(), 2);
  });
}

// ---- Nets ---------------------------------------------------------------------------------------

TEST_F(InfoDialogs, NetInfoSumsTheNetsLengthsAndAnUnknownNetStaysEmpty) {
  // Lengths are in inches of 1200 units with two decimals: 1194 / 1200 = 0.995 reads 1.00, and the
  // total 2394 / 1200 = 1.995 reads 2.00. The triangle on layer 2 has a slanted edge, yet the
  // diagonal sum stays 0.00, because polygons are only counted.
  b.on(1).net(net_a).code(1).seg(0, 0, 1194, 0).seg(0, 0, 0, 1200);
  b.on(2).net(net_a).poly({{0, 0}, {60, 0}, {60, 60}});
  using N = CNetInfoDlg;
  N nd(static_cast<int>(net_a));
  show_and_read<N>(nd, [](N& d) {
    EXPECT_EQ(d.Field(N::IDC_NAME), "A");
    EXPECT_EQ(d.Field(N::IDC_HORIZONTAL), "1.00");
    EXPECT_EQ(d.Field(N::IDC_VERTICAL), "1.00");
    EXPECT_EQ(d.Field(N::IDC_DIAGONAL), "0.00");
    EXPECT_EQ(d.Field(N::IDC_TOTAL), "2.00");
    EXPECT_EQ(d.Field(N::IDC_POLYGONS), "1");
  });
  // No net has this number. The fields must stay empty rather than show zeros, which would look
  // like a net without traces.
  N unknown(4711);
  show_and_read<N>(unknown, [](N& d) {
    for (int id :
         {int{N::IDC_NAME}, int{N::IDC_HORIZONTAL}, int{N::IDC_TOTAL}, int{N::IDC_POLYGONS}})
      EXPECT_EQ(d.Field(id), "") << id;
  });
}

TEST_F(InfoDialogs, ObjectSelectionShowsTheCallersLabelsAndGivesTheChoice) {
  CHostFrame frame;
  qt_backend backend(&frame);
  backend.install();
  zt::when_dialog_shows([](CDialogBase& d) {
    EXPECT_EQ(dlg_text(d.GetDlgItem(CInfoObjectSelectDlg::IDC_FIRST)), "Component");
    EXPECT_EQ(dlg_text(d.GetDlgItem(CInfoObjectSelectDlg::IDC_SECOND)), "Polygon");
    EXPECT_TRUE(d.Item<QRadioButton>(CInfoObjectSelectDlg::IDC_FIRST)->isChecked());
    d.Item<QRadioButton>(CInfoObjectSelectDlg::IDC_SECOND)->setChecked(true);
    click(d, ID_OK);
  });
  // The result is the number of the choice, 2 for the second label; cancelling gives 0.
  EXPECT_EQ(choose_info_object("Component", "Polygon"), 2);
  zt::when_dialog_shows([](CDialogBase& d) { click(d, ID_CANCEL); });
  EXPECT_EQ(choose_info_object("Component", "Polygon"), 0);
}

// ---- Board status -------------------------------------------------------------------------------

TEST_F(InfoDialogs, BoardStatusCountsAndListsEveryLayerWithTheSummaryLast) {
  b.on(1).net(net_a).code(1).seg(0, 0, 1194, 0);
  b.on(1).net(net_a).poly({{0, 600}, {600, 600}, {600, 1200}});
  const uint32_t gnd = net_new("GND", 0);
  const int plane_layer = layer_code_to_num(1);  // the first inner layer
  // plane_net is indexed by layer number less one, so the layer code is converted to a number
  // first.
  plane_net[plane_layer - 1] = gnd;
  using S = CBoardStatusDlg;
  S dlg;
  show_and_read<S>(dlg, [&](S& d) {
    EXPECT_EQ(d.Field(S::IDC_COMPLETION), "100.00 %");  // no connections
    EXPECT_EQ(d.Field(S::IDC_CONNECTIONS), "0");
    CGridList* g = d.Statistics();
    // One row for each layer, then an empty row, then the summary: num_layers + 2 rows in all.
    ASSERT_EQ(g->GetItemCount(), num_layers + 2);
    char name[81];
    layer_pos_name(0, name, sizeof name);
    EXPECT_EQ(g->GetItemText(0, 0), name);
    EXPECT_EQ(g->GetItemText(0, 1), "1.00");
    EXPECT_EQ(g->GetItemText(0, 2), "1");
    EXPECT_EQ(g->GetItemText(0, 3), "-");
    // Position 1 is the plane layer.
    EXPECT_EQ(g->GetItemText(1, 1), "-");
    EXPECT_EQ(g->GetItemText(1, 2), "0");
    // A plane layer names its net in the last column and has a dash for the trace length; a layer
    // that is no plane has its dash in the last column instead.
    EXPECT_EQ(g->GetItemText(1, 3), "GND");
    EXPECT_EQ(g->GetItemText(num_layers, 0), "");
    EXPECT_EQ(g->GetItemText(num_layers + 1, 0), "Summary");
    EXPECT_EQ(g->GetItemText(num_layers + 1, 1), "1.00");
    EXPECT_EQ(g->GetItemText(num_layers + 1, 2), "1");
    // In the summary row the last column is the number of plane layers, not a net name.
    EXPECT_EQ(g->GetItemText(num_layers + 1, 3), "1");
  });
  // Shown again: the rows are made anew.
  show_and_read<S>(dlg, [](S& d) { EXPECT_EQ(d.Statistics()->GetItemCount(), num_layers + 2); });
  // plane_net is global and outlives the fixture, so the entry is cleared here to keep the plane
  // out of later tests.
  plane_net[plane_layer - 1] = NO_NET;
}

// ---- Tools > Info > Net status
// -------------------------------------------------------------------

TEST_F(InfoDialogs, NetStatusShowsEachPickedNetUntilCancelled) {
  // The trace runs along y = 0 from x = 0 to 1200. The click at (600, 900) therefore misses it and
  // the one at (600, 0) hits its middle.
  b.on(1).net(net_a).code(1).seg(0, 0, 1200, 0);
  route_layer_1 = 1;
  point_snap_set(0);
  ui.set_view_mapping(-1200, -1200, 1000);
  // Empty space (said, asked again), the trace, then Esc.
  ui.click(600, 900).click(600, 0).key(KEY_ESC);
  zt::command_session s(ui);
  s.run([] { info_net_status_command(); });
  // The whole script was used up, so the command asked for another point after the miss and again
  // after the dialog, and ended only on Esc.
  EXPECT_TRUE(ui.finished());
  // Exactly one dialog was opened: the miss produced only the status message checked below.
  EXPECT_EQ(ui.dialogs(), std::vector<std::string>{"Net info " + std::to_string(net_a)});
  EXPECT_TRUE(s.shown(ERR_NO_TRACE_PAD_OR_VIA, zt::message_channel::status));
}

}  // namespace
