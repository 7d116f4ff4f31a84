// The Options sheet's Traces & Vias page: the engine's routing and via
// settings shown and written back only when changed; the all-angle rule;
// the default pad stack's layer rows toggled by a double click; the via
// shift refused on a coarse grid; the via-code list's entries chosen by
// their place in it.
#include "frontend/dlg_opt_traces.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QRadioButton>
#include <QTest>

#include "dlg_options_support.h"
#include "engine/db/design.h"
#include "engine/db/tech.h"
#include "engine/ui/point_input.h"
#include "frontend/dlg_color.h"
#include "frontend/dlg_gridlist.h"
#include "frontend/zb_tracebar.h"
#include "libs/pelib/msgcat.h"

namespace zt {
namespace {

// The page edits engine settings that live outside the fixture, so SetUp gives them known values
// before each test. The tests then compare the engine's getters with those values after the sheet
// closes.
class TracesViasPage : public OptionsSheetFixture {
 protected:
  void SetUp() override {
    OptionsSheetFixture::SetUp();
    // A grid of 20 lets the via shift through; the shift test sets 60 itself to have it refused.
    grid_size = 20;
    routing_angle_set(1);
    route_all_angles_set(1);
    route_trc_type_set(1);
    via_rotation_set(180);
    via_shift_set(0);
    // Bits 0 to 3 are the four rows of the layer list, so 0xF shows every row as "On".
    padstack_layers_set(0xF);
  }
  // A snapshot of the engine settings the page can write, so that one comparison shows whether any
  // of them moved.
  struct values {
    int angle, all, type, code, shift, rotation;
    uint32_t stack;
    bool operator==(const values&) const = default;
  };
  // The values are matched to the struct's members by position. A new setting has to go in at the
  // same place in both, since two swapped ints would still compile.
  static values now() {
    return {routing_angle_get(), route_all_angles_get(), route_trc_type_get(), via_code_get(),
            via_shift_get(),     via_rotation_get(),     padstack_layers_get()};
  }
  static bool checked(CPropertyPage* p, int id) { return p->Item<QRadioButton>(id)->isChecked(); }
  // Setting the index from code does not make Qt send activated, which is kept for a choice by the
  // user, so the signal is emitted by hand.
  static void choose(CPropertyPage* p, int id, int index) {
    auto* c = p->Item<QComboBox>(id);
    c->setCurrentIndex(index);
    emit c->activated(index);
  }
};

TEST_F(TracesViasPage, ShowsTheEngineValuesAndWritesNothingUnchanged) {
  const values before = now();
  EXPECT_EQ(show(OPT_PAGE_TRACES_VIAS,
                 [&](CDialogBase& d) {
                   CPropertyPage* p = page(d, OPT_PAGE_TRACES_VIAS);
                   EXPECT_TRUE(checked(p, CViaPage::IDC_DIAGONAL));
                   EXPECT_TRUE(checked(p, CViaPage::IDC_VARIABLE));
                   // The rotation buttons have consecutive ids in steps of 90 degrees: 180 / 90 =
                   // 2, hence the third button.
                   EXPECT_TRUE(checked(p, CViaPage::IDC_ROTATION_0 + 2));
                   EXPECT_EQ(text_of(*p, CViaPage::IDC_VIA_CODE), "Calculated via code");
                   auto* layers = p->Item<CGridList>(CViaPage::IDC_LAYERS);
                   ASSERT_EQ(layers->GetItemCount(), 4);
                   for (int i = 0; i < 4; ++i) EXPECT_EQ(layers->GetItemText(i, 1), "On") << i;
                   EXPECT_EQ(p->Item<CBitmapStatic>(CViaPage::IDC_PREVIEW)->BitmapId(), 187);
                   EXPECT_FALSE(sheet_of(d).ApplyEnabled());
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  EXPECT_EQ(now(), before);
}

TEST_F(TracesViasPage, ClearingAllAnglesTurnsAllAngleIntoDiagonalAndGreysIt) {
  // Angle 2 is the all-angle button. SetUp has already allowed all angles, so the first click on
  // the box clears it.
  routing_angle_set(2);
  EXPECT_EQ(show(OPT_PAGE_TRACES_VIAS,
                 [&](CDialogBase& d) {
                   CPropertyPage* p = page(d, OPT_PAGE_TRACES_VIAS);
                   EXPECT_TRUE(checked(p, CViaPage::IDC_ALL_ANGLE));
                   click(*p, CViaPage::IDC_ALLOW_ALL_ANGLES);
                   EXPECT_TRUE(checked(p, CViaPage::IDC_DIAGONAL));
                   EXPECT_FALSE(p->GetDlgItem(CViaPage::IDC_ALL_ANGLE)->isEnabled());
                   // Allowing all angles again only enables the button. The earlier all-angle
                   // choice does not come back, and diagonal stays marked.
                   click(*p, CViaPage::IDC_ALLOW_ALL_ANGLES);
                   EXPECT_TRUE(p->GetDlgItem(CViaPage::IDC_ALL_ANGLE)->isEnabled());
                   EXPECT_TRUE(checked(p, CViaPage::IDC_DIAGONAL));
                   // The third click leaves the box cleared, which is why 0 is expected after OK.
                   // Rotation button 3 gives 3 * 90 = 270.
                   click(*p, CViaPage::IDC_ALLOW_ALL_ANGLES);
                   click(*p, CViaPage::IDC_FIXED);
                   click(*p, CViaPage::IDC_ROTATION_0 + 3);
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  EXPECT_EQ(routing_angle_get(), 1);
  EXPECT_EQ(route_all_angles_get(), 0);
  EXPECT_EQ(route_trc_type_get(), 0);
  EXPECT_EQ(via_rotation_get(), 270);
}

TEST_F(TracesViasPage, ADoubleClickTogglesALayerOfThePadStack) {
  for (int button : {ID_CANCEL, ID_OK}) {
    SCOPED_TRACE(button);
    padstack_layers_set(0xF);
    EXPECT_EQ(show(OPT_PAGE_TRACES_VIAS,
                   [&](CDialogBase& d) {
                     CPropertyPage* p = page(d, OPT_PAGE_TRACES_VIAS);
                     auto* layers = p->Item<CGridList>(CViaPage::IDC_LAYERS);
                     // The signal is emitted directly with a row and a column. A double click in
                     // either column toggles the row, and the state is read from column 1.
                     emit layers->cellDoubleClicked(2, 0);
                     EXPECT_EQ(layers->GetItemText(2, 1), "Off");
                     EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                     emit layers->cellDoubleClicked(2, 1);
                     EXPECT_EQ(layers->GetItemText(2, 1), "On");
                     // Two toggles bring the stack back to its stored value, so Apply goes off
                     // again: a change is judged by the value, not by the clicks made.
                     EXPECT_FALSE(sheet_of(d).ApplyEnabled());
                     emit layers->cellDoubleClicked(3, 0);
                     d.PressButton(button);
                   }),
              button);
    // Only row 3 is still toggled at the end, so OK clears bit 3: 0xF without 0x8 is 0x7.
    EXPECT_EQ(padstack_layers_get(), button == ID_OK ? 0x7u : 0xFu);
  }
}

TEST_F(TracesViasPage, TheViaShiftFollowsTheButtonOnlyOnAFineGrid) {
  // The coarse grid comes first. Its refusal leaves the shift at 0, so the pass on the fine grid
  // also starts unshifted.
  for (int32_t grid : {60, 20}) {
    SCOPED_TRACE(grid);
    grid_size = grid;
    // Warnings pile up over both passes, so each pass counts from the number it started with.
    const size_t warnings = ui.warnings().size();
    EXPECT_EQ(show(OPT_PAGE_TRACES_VIAS,
                   [&](CDialogBase& d) {
                     CPropertyPage* p = page(d, OPT_PAGE_TRACES_VIAS);
                     auto* button = p->Item<CDirectionButton>(CViaPage::IDC_VIA_SHIFT);
                     QTest::mouseClick(button, Qt::LeftButton, {}, button->Zone(0).center());
                     // The expected state is asked of the button itself, at the point that was
                     // clicked, so the test does not fix a state number. On the grid of 60 the
                     // click must leave state 0.
                     const int shift = grid == 60 ? 0
                                                  : button->StateAt(button->Zone(0).center().x(),
                                                                    button->Zone(0).center().y());
                     EXPECT_EQ(button->State(), shift);
                     EXPECT_EQ(p->Item<CBitmapStatic>(CViaPage::IDC_PREVIEW)->BitmapId(),
                               CViaPage::ShiftPicture(shift));
                     EXPECT_EQ(sheet_of(d).ApplyEnabled(), shift != 0);
                     d.PressButton(ID_OK);
                   }),
              ID_OK);
    // Message 111 on the coarse grid only.
    ASSERT_EQ(ui.warnings().size(), warnings + (grid == 60 ? 1 : 0));
    if (grid == 60) {
      EXPECT_NE(ui.warnings().back().find(error_fmt(ERR_VIA_SHIFT_GRID)), std::string::npos);
    }
    EXPECT_EQ(via_shift_get() != 0, grid == 20);
  }
}

TEST_F(TracesViasPage, AViaCodeIsChosenByItsPlaceInTheList) {
  via_code_list();
  std::vector<int32_t> codes;
  // The codes end at the first negative slot, or after 16 slots when all are in use.
  for (int slot = 0; slot < 16 && via_code_at(slot) >= 0; ++slot)
    codes.push_back(via_code_at(slot));
  // The test chooses entry 2 and later reads codes[1], so with fewer than two codes it has to stop
  // here.
  ASSERT_GE(codes.size(), 2u) << "the new design has fewer than two via codes";
  EXPECT_EQ(show(OPT_PAGE_TRACES_VIAS,
                 [&](CDialogBase& d) {
                   CPropertyPage* p = page(d, OPT_PAGE_TRACES_VIAS);
                   // The list has one entry more than there are codes, because "Calculated via
                   // code" stands first, as entry 0.
                   EXPECT_EQ(p->Item<QComboBox>(CViaPage::IDC_VIA_CODE)->count(),
                             static_cast<int>(codes.size()) + 1);
                   choose(p, CViaPage::IDC_VIA_CODE, 2);
                   EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                   // Going back to entry 0 restores the starting choice, so nothing is left to
                   // apply until entry 2 is chosen again.
                   choose(p, CViaPage::IDC_VIA_CODE, 0);
                   EXPECT_FALSE(sheet_of(d).ApplyEnabled());
                   choose(p, CViaPage::IDC_VIA_CODE, 2);
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  // Entry 2 is the second via code.
  EXPECT_EQ(via_code_chosen, 1);
  // The same choice is seen in three ways: the slot counted from 0 is 1, the default is the code
  // held in that slot, and via_code_get gives the place in the page's list, 2.
  EXPECT_EQ(via_code_default, codes[1]);
  EXPECT_EQ(via_code_get(), 2);
}

}  // namespace
}  // namespace zt
