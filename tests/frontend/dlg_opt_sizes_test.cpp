// The Options sheet's Trace sizes page: the list of trace codes with the
// engine's widths and clearances, edits kept per code on a private copy
// (Cancel discards all, OK writes all and marks the design modified), the
// list line following an edit at once, a value outside the edit's limits
// keeping the sheet open, and an undefined code in the table never
// shifting the others.
#include "frontend/dlg_opt_sizes.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include "dlg_options_support.h"
#include "engine/db/design.h"
#include "engine/db/tech.h"

namespace zt {
namespace {

class TraceSizesPage : public OptionsSheetFixture {
 protected:
  void SetUp() override {
    OptionsSheetFixture::SetUp();
    for (int code = 0; code < TRC_CODES; ++code) {
      trc_code_width_set(code, 10 * code);
      trc_code_clearance_set(code, 100 + code);
    }
    design_modified = 0;
  }
  // The user picks a code in the list.
  static void choose(CPropertyPage* p, int index) {
    auto* c = p->Item<QComboBox>(CParmTraceSizes::IDC_CODES);
    c->setCurrentIndex(index);
    emit c->activated(index);
  }
  static std::vector<std::pair<int32_t, int32_t>> table() {
    std::vector<std::pair<int32_t, int32_t>> t;
    for (int code = 0; code < TRC_CODES; ++code)
      t.push_back({trc_code_width(code), trc_code_clearance(code)});
    return t;
  }
};

TEST_F(TraceSizesPage, OpensAtCodeZeroWithTheEngineValues) {
  EXPECT_EQ(show(OPT_PAGE_TRACE_SIZES,
                 [&](CDialogBase& d) {
                   CPropertyPage* p = page(d, OPT_PAGE_TRACE_SIZES);
                   auto* list = p->Item<QComboBox>(CParmTraceSizes::IDC_CODES);
                   ASSERT_EQ(list->count(), TRC_CODES);
                   EXPECT_EQ(list->currentIndex(), 0);
                   EXPECT_EQ(list->itemText(3).toStdString(),
                             "code:  3, width:     S 30, clearance:    S 103");
                   EXPECT_EQ(text_of(*p, CParmTraceSizes::IDC_WIDTH), "S 0");
                   EXPECT_EQ(text_of(*p, CParmTraceSizes::IDC_CLEARANCE), "S 100");
                   EXPECT_FALSE(sheet_of(d).ApplyEnabled());
                   choose(p, 7);
                   EXPECT_EQ(text_of(*p, CParmTraceSizes::IDC_WIDTH), "S 70");
                   EXPECT_FALSE(sheet_of(d).ApplyEnabled());
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  EXPECT_EQ(design_modified, 0);
}

TEST_F(TraceSizesPage, EditsOfSeveralCodesGoTogetherOnOkAndNowhereOnCancel) {
  const auto before = table();
  for (int button : {ID_CANCEL, ID_OK}) {
    SCOPED_TRACE(button);
    EXPECT_EQ(show(OPT_PAGE_TRACE_SIZES,
                   [&](CDialogBase& d) {
                     CPropertyPage* p = page(d, OPT_PAGE_TRACE_SIZES);
                     auto* list = p->Item<QComboBox>(CParmTraceSizes::IDC_CODES);
                     choose(p, 3);
                     type_into(*p, CParmTraceSizes::IDC_WIDTH, "S 333");
                     EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                     choose(p, 5);
                     // Line 3 shows the new width at once.
                     EXPECT_EQ(list->itemText(3).toStdString(),
                               "code:  3, width:    S 333, clearance:    S 103");
                     type_into(*p, CParmTraceSizes::IDC_CLEARANCE, "S 55");
                     d.PressButton(button);
                   }),
              button);
    auto expected = before;
    if (button == ID_OK) {
      expected[3].first = 333;
      expected[5].second = 55;
    }
    EXPECT_EQ(table(), expected);
    EXPECT_EQ(design_modified, button == ID_OK ? 1 : 0);
  }
}

TEST_F(TraceSizesPage, AValueOutsideTheLimitsKeepsTheSheetOpenAndWritesNothing) {
  const auto before = table();
  EXPECT_EQ(show(OPT_PAGE_TRACE_SIZES,
                 [&](CDialogBase& d) {
                   CPropertyPage* p = page(d, OPT_PAGE_TRACE_SIZES);
                   choose(p, 2);
                   // Another code: refused, the list stays on code 2 (the
                   // edit shows the limit it broke).
                   type_into(*p, CParmTraceSizes::IDC_WIDTH, "S -5");
                   choose(p, 4);
                   EXPECT_EQ(p->Item<QComboBox>(CParmTraceSizes::IDC_CODES)->currentIndex(), 2);
                   type_into(*p, CParmTraceSizes::IDC_WIDTH, "S -5");
                   d.PressButton(ID_OK);
                   EXPECT_TRUE(d.isVisible());
                   type_into(*p, CParmTraceSizes::IDC_WIDTH, "S 99999");
                   d.PressButton(ID_OK);
                   EXPECT_TRUE(d.isVisible());
                   d.PressButton(ID_CANCEL);
                 }),
            ID_CANCEL);
  EXPECT_EQ(table(), before);
  EXPECT_EQ(design_modified, 0);
}

// An undefined code is left out of the list; the codes after it keep their
// own numbers, in the list and when written back.
TEST_F(TraceSizesPage, AnUndefinedCodeShiftsNoOther) {
  trc_code_width_set(2, -1);
  trc_code_clearance_set(2, -1);
  const auto before = table();
  EXPECT_EQ(show(OPT_PAGE_TRACE_SIZES,
                 [&](CDialogBase& d) {
                   CPropertyPage* p = page(d, OPT_PAGE_TRACE_SIZES);
                   auto* list = p->Item<QComboBox>(CParmTraceSizes::IDC_CODES);
                   ASSERT_EQ(list->count(), TRC_CODES - 1);
                   EXPECT_EQ(list->itemText(2).left(8).toStdString(), "code:  3");
                   choose(p, 2);
                   type_into(*p, CParmTraceSizes::IDC_WIDTH, "S 77");
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  auto expected = before;
  expected[3].first = 77;
  EXPECT_EQ(table(), expected);
}

}  // namespace
}  // namespace zt
