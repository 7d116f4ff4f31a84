// The Options sheet's View Items page: each box shows its display-flag bit
// or engine option and OK writes it back; the display-flag bits the page
// does not show are kept; "Component Outline" greys the value and reference
// boxes without changing them; a box checked and cleared again is no change;
// Cancel writes nothing.
#include "frontend/dlg_opt_view.h"

#include <gtest/gtest.h>

#include <QCheckBox>

#include "dlg_options_support.h"
#include "engine/db/tech.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/edit/component_edit.h"

namespace zt {
namespace {

using ViewItemsPage = OptionsSheetFixture;

// Every value the page edits, and the bits beside them.
struct view_state {
  uint8_t flags[3];
  int rats, highlight, numeric, service;
  bool operator==(const view_state& o) const {
    return flags[0] == o.flags[0] && flags[1] == o.flags[1] && flags[2] == o.flags[2] &&
           rats == o.rats && highlight == o.highlight && numeric == o.numeric &&
           service == o.service;
  }
};

view_state view_now() {
  return {{disp_flags[0], disp_flags[1], disp_flags[2]},
          move_rats_get(),
          highlight_pins_get(),
          numeric_cursor_get(),
          service_lines_get()};
}

TEST_F(ViewItemsPage, EachBoxIsItsEngineValueAndOkWritesItAlone) {
  // Field -> where it lives: a display-flag bit (byte, bit) or an option.
  const struct {
    int field;
    int byte, bit;  // byte -1: the option below
    int view_state::*option;
  } rows[] = {
      {0, 0, 0, nullptr},
      {1, 2, 1, nullptr},
      {2, 0, 1, nullptr},
      {3, 1, 6, nullptr},
      {4, 1, 7, nullptr},
      {5, 1, 1, nullptr},
      {6, 1, 0, nullptr},
      {7, 1, 2, nullptr},
      {8, 1, 3, nullptr},
      {10, 2, 2, nullptr},
      {11, 0, 5, nullptr},
      {12, 0, 7, nullptr},
      {13, 0, 4, nullptr},
      {14, 0, 6, nullptr},
      {15, 0, 2, nullptr},
      {16, 0, 3, nullptr},
      {9, -1, 0, &view_state::rats},
      {17, -1, 0, &view_state::highlight},
      {18, -1, 0, &view_state::numeric},
      {19, -1, 0, &view_state::service},
  };
  for (const auto& r : rows) {
    for (int start : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << CVisualGrid::ItemTitle(r.field) << " " << start);
      // Everything else the opposite way round, so a wrong bit shows.
      disp_flags[0] = disp_flags[1] = disp_flags[2] = start ? 0x00 : 0xFF;
      for (auto set : {move_rats_set, numeric_cursor_set, service_lines_set}) set(start ? 0 : 1);
      highlight_pins_set(start ? 0 : 1);
      // Component outline on, so its two dependants can be clicked.
      if (r.field == 13 || r.field == 16) disp_flags[0] |= 4;
      if (r.byte >= 0) {
        const uint8_t bit = static_cast<uint8_t>(1u << r.bit);
        disp_flags[r.byte] =
            static_cast<uint8_t>(start ? (disp_flags[r.byte] | bit) : (disp_flags[r.byte] & ~bit));
      } else if (r.option == &view_state::rats) {
        move_rats_set(start);
      } else if (r.option == &view_state::highlight) {
        highlight_pins_set(start);
      } else if (r.option == &view_state::numeric) {
        numeric_cursor_set(start);
      } else {
        service_lines_set(start);
      }
      view_state expected = view_now();
      redraws = 0;
      EXPECT_EQ(show(OPT_PAGE_VIEW_ITEMS,
                     [&](CDialogBase& d) {
                       CPropertyPage* p = page(d, OPT_PAGE_VIEW_ITEMS);
                       const int id = CVisualGrid::ItemId(r.field);
                       EXPECT_EQ(p->Item<QCheckBox>(id)->isChecked(), start != 0);
                       click(*p, id);
                       EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                       d.PressButton(ID_OK);
                     }),
                ID_OK);
      if (r.byte >= 0)
        expected.flags[r.byte] ^= static_cast<uint8_t>(1u << r.bit);
      else
        expected.*r.option = 1 - start;
      EXPECT_EQ(view_now(), expected);
      EXPECT_EQ(redraws, 1);
    }
  }
}

TEST_F(ViewItemsPage, ComponentOutlineGreysValueAndReferenceKeepingTheirMarks) {
  disp_flags[0] = 0x1C;  // outline, reference and value on
  EXPECT_EQ(show(OPT_PAGE_VIEW_ITEMS,
                 [&](CDialogBase& d) {
                   CPropertyPage* p = page(d, OPT_PAGE_VIEW_ITEMS);
                   auto* value = p->Item<QCheckBox>(CVisualGrid::IDC_COMPONENT_VALUE);
                   auto* refdes = p->Item<QCheckBox>(CVisualGrid::IDC_COMPONENT_REFDES);
                   EXPECT_TRUE(value->isEnabled());
                   click(*p, CVisualGrid::IDC_COMPONENT_OUTLINE);
                   EXPECT_FALSE(value->isEnabled());
                   EXPECT_FALSE(refdes->isEnabled());
                   EXPECT_TRUE(value->isChecked());
                   EXPECT_TRUE(refdes->isChecked());
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  // Their values are written as they stand.
  EXPECT_EQ(disp_flags[0], 0x18);
  // Opened with the outline off: greyed from the start.
  EXPECT_EQ(show(OPT_PAGE_VIEW_ITEMS,
                 [&](CDialogBase& d) {
                   CPropertyPage* p = page(d, OPT_PAGE_VIEW_ITEMS);
                   EXPECT_FALSE(p->GetDlgItem(CVisualGrid::IDC_COMPONENT_VALUE)->isEnabled());
                   click(*p, CVisualGrid::IDC_COMPONENT_OUTLINE);
                   EXPECT_TRUE(p->GetDlgItem(CVisualGrid::IDC_COMPONENT_REFDES)->isEnabled());
                   d.PressButton(ID_CANCEL);
                 }),
            ID_CANCEL);
  EXPECT_EQ(disp_flags[0], 0x18);
}

TEST_F(ViewItemsPage, ABoxCheckedAndClearedIsNoChangeCancelWritesNothing) {
  disp_flags[0] = 0x00;
  disp_flags[1] = 0x30;
  disp_flags[2] = 0x01;
  const view_state before = view_now();
  EXPECT_EQ(show(OPT_PAGE_VIEW_ITEMS,
                 [&](CDialogBase& d) {
                   CPropertyPage* p = page(d, OPT_PAGE_VIEW_ITEMS);
                   click(*p, CVisualGrid::ItemId(14));  // "Vias"
                   EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                   click(*p, CVisualGrid::ItemId(14));
                   EXPECT_FALSE(sheet_of(d).ApplyEnabled());
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  EXPECT_EQ(redraws, 0);
  EXPECT_EQ(show(OPT_PAGE_VIEW_ITEMS,
                 [&](CDialogBase& d) {
                   CPropertyPage* p = page(d, OPT_PAGE_VIEW_ITEMS);
                   for (int i = 0; i < CVisualGrid::kItems; ++i)
                     if (p->GetDlgItem(CVisualGrid::ItemId(i))->isEnabled())
                       click(*p, CVisualGrid::ItemId(i));
                   d.PressButton(ID_CANCEL);
                 }),
            ID_CANCEL);
  EXPECT_EQ(view_now(), before);
  EXPECT_EQ(redraws, 0);
}

}  // namespace
}  // namespace zt
