// The Options sheet's Pad sizes and Via sizes pages: a preselected code
// shown on its own page only; a shape equal on all layers opens on "All
// layers" and an edit there reaches all three groups; the drill is common
// to all layers; bad sizes are refused with the page, code and layer kept;
// Cancel writes nothing, OK writes the edits of several codes; the
// Aperture codes dialog refuses negative codes and codes the engine cannot
// keep.
#include "frontend/dlg_opt_pads.h"

#include <gtest/gtest.h>

#include <QComboBox>

#include "dlg_options_support.h"
#include "engine/db/design.h"
#include "engine/db/tech.h"
#include "libs/pelib/msgcat.h"

namespace zt {
namespace {

// Supplies two pads with known shapes: pad 5 equal in its three layer groups, and pad 6 with a
// different group 1, the one the page calls "Top layer".
class PadSizesPage : public OptionsSheetFixture {
 protected:
  void SetUp() override {
    OptionsSheetFixture::SetUp();
    // Pad 5 the same on all layers; pad 6 bigger on the top.
    for (int g = 0; g < 3; ++g) set_shape(5, g, 30, 30, 60, 0, 40);
    // The three groups are filled alike first and group 1 is then overwritten, so the top of pad 6
    // has X1 40 where groups 0 and 2 have 20.
    for (int g = 0; g < 3; ++g) set_shape(6, g, 20, 20, 40, 0, 30);
    set_shape(6, 1, 40, 40, 80, 10, 30);
    // Cleared last, so that a flag found set later comes from the dialog and not from this setup.
    design_modified = 0;
  }
  static void set_shape(int code, int g, int x1, int x2, int y, int r, int drill) {
    tech_set(code, g, TECH_X1, x1);
    tech_set(code, g, TECH_X2, x2);
    tech_set(code, g, TECH_Y, y);
    tech_set(code, g, TECH_CORNER, r);
    tech_set(code, g, TECH_DRILL, drill);
  }
  // Flattens the whole pad table, each code, group and field up to TECH_DRILL, into one vector.
  // Comparing two of them finds a change to a code the test never touched. It relies on the field
  // numbers running from 0 to TECH_DRILL without gaps.
  static std::vector<int32_t> table() {
    std::vector<int32_t> t;
    for (int code = 0; code < PAD_CODES; ++code)
      for (int g = 0; g < 3; ++g)
        for (int f = 0; f <= TECH_DRILL; ++f) t.push_back(tech_get(code, g, f));
    return t;
  }
  static void choose(CPropertyPage* p, int id, int index) {
    auto* c = p->Item<QComboBox>(id);
    c->setCurrentIndex(index);
    // Qt does not send activated() for an index set from code, so it is emitted by hand to make
    // the page see a user's choice.
    emit c->activated(index);
  }
  static CPadProperty* pads(CDialogBase& d, int index) {
    // The cast is unchecked: index must be the Pad sizes or the Via sizes page.
    return static_cast<CPadProperty*>(sheet_of(d).GetPage(index));
  }
};

TEST_F(PadSizesPage, APreselectedCodeOpensOnItsOwnPageOnly) {
  // Each row gives the page and code asked for, then the code index expected on the pad and the
  // via page. Via code 3 must not move the pad page, code 6 means nothing to the Colors page, and
  // -1 stands for no preselection.
  const struct {
    int page, code;
    int pad_index, via_index;
  } rows[] = {{OPT_PAGE_VIA_SIZES, 3, 0, 3},
              {OPT_PAGE_PAD_SIZES, 6, 6, 0},
              {OPT_PAGE_COLORS, 6, 0, 0},
              {OPT_PAGE_VIA_SIZES, -1, 0, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(::testing::Message() << r.page << " " << r.code);
    EXPECT_EQ(show(
                  r.page,
                  [&](CDialogBase& d) {
                    EXPECT_EQ(sheet_of(d).GetActiveIndex(), r.page);
                    // Both pages are visited before they are read, which also shows that a page
                    // opened later does not pick up a code meant for the other.
                    for (int page : {OPT_PAGE_PAD_SIZES, OPT_PAGE_VIA_SIZES}) choose_tab(d, page);
                    EXPECT_EQ(pads(d, OPT_PAGE_PAD_SIZES)->CodeIndex(), r.pad_index);
                    EXPECT_EQ(pads(d, OPT_PAGE_VIA_SIZES)->CodeIndex(), r.via_index);
                    EXPECT_EQ(pads(d, OPT_PAGE_VIA_SIZES)
                                  ->Item<QComboBox>(CPadProperty::IDC_CODES)
                                  ->currentIndex(),
                              r.via_index);
                    d.PressButton(ID_CANCEL);
                  },
                  r.code),
              ID_CANCEL);
  }
}

TEST_F(PadSizesPage, TheViaPageListsSixteenCodes) {
  EXPECT_EQ(show(OPT_PAGE_VIA_SIZES,
                 [&](CDialogBase& d) {
                   auto* list =
                       pads(d, OPT_PAGE_VIA_SIZES)->Item<QComboBox>(CPadProperty::IDC_CODES);
                   EXPECT_EQ(list->count(), 16);
                   // The entries count from 0, so the sixteenth is code 15. Four characters are
                   // cut off and trimmed, which allows for a blank after the colon.
                   EXPECT_EQ(list->itemText(15).left(4).trimmed(), "15:");
                   d.PressButton(ID_CANCEL);
                 }),
            ID_CANCEL);
}

TEST_F(PadSizesPage, EqualLayersOpenOnAllLayersAndAnEditReachesAllGroups) {
  const auto before = table();
  // Cancel comes first and must leave the table untouched, so that the OK pass starts from the
  // same shapes.
  for (int button : {ID_CANCEL, ID_OK}) {
    SCOPED_TRACE(button);
    EXPECT_EQ(show(OPT_PAGE_PAD_SIZES,
                   [&](CDialogBase& d) {
                     CPadProperty* p = pads(d, OPT_PAGE_PAD_SIZES);
                     choose(p, CPadProperty::IDC_CODES, 5);
                     EXPECT_EQ(text_of(*p, CPadProperty::IDC_LAYER), "All layers");
                     EXPECT_EQ(p->Group(), CPadProperty::GROUP_ALL);
                     // On "All layers" there is nothing left to copy to, so the button is greyed.
                     EXPECT_FALSE(p->GetDlgItem(CPadProperty::IDC_COPY_ALL)->isEnabled());
                     // The new size keeps the shape valid: 35 + 30 is 65, still not below Y at 60.
                     // Otherwise the page would refuse the change of code that follows.
                     type_into(*p, CPadProperty::IDC_X1, "S 35");
                     // Another code: pad 5's X1 goes to all three groups.
                     choose(p, CPadProperty::IDC_CODES, 6);
                     // Leaving the code is what stores the field in the page's own copy. Groups 0
                     // and 2 are looked at here; the engine table is checked for all three after
                     // OK.
                     EXPECT_EQ(p->Values(5, 0)[PSV_X1], 35);
                     EXPECT_EQ(p->Values(5, 2)[PSV_X1], 35);
                     // Pad 6 differs between its layers: no "All layers".
                     auto* layers = p->Item<QComboBox>(CPadProperty::IDC_LAYER);
                     EXPECT_EQ(layers->findText("All layers"), -1);
                     EXPECT_EQ(text_of(*p, CPadProperty::IDC_LAYER), "Top layer");
                     EXPECT_EQ(text_of(*p, CPadProperty::IDC_X1), "S 40");
                     // The top drill of pad 6 is the drill of every layer.
                     type_into(*p, CPadProperty::IDC_DRILL, "S 36");
                     d.PressButton(button);
                   }),
              button);
    if (button == ID_CANCEL) {
      EXPECT_EQ(table(), before);
      EXPECT_EQ(design_modified, 0);
      continue;
    }
    for (int g = 0; g < 3; ++g) {
      EXPECT_EQ(tech_get(5, g, TECH_X1), 35) << g;
      EXPECT_EQ(tech_get(6, g, TECH_DRILL), 36) << g;
    }
    // The drill alone is shared: the other groups of pad 6 keep their own X1 of 20 beside the
    // top's 40.
    EXPECT_EQ(tech_get(6, 0, TECH_X1), 20);
    // Edits to two codes leave the flag at 1 and cause a single redraw.
    EXPECT_EQ(design_modified, 1);
    EXPECT_EQ(redraws, 1);
  }
}

TEST_F(PadSizesPage, BadSizesAreRefusedWithPageCodeAndLayerKept) {
  const auto before = table();
  // Both values break the shape of pad 5, which has X1 and X2 at 30 and Y at 60. Half of Y is 30,
  // so a radius of 31 is just too large; X1 + X2 is 60, so a Y of 70 is too tall.
  const struct {
    int id;
    const char* text;
  } rows[] = {
      {CPadProperty::IDC_RADIUS, "S 31"},  // radius above Y / 2
      {CPadProperty::IDC_Y, "S 70"},       // X1 + X2 below Y
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    // The errors pile up over the rows and a row causes several, one attempt after another, so the
    // test asks for more than before and looks at the last one.
    const size_t errors = ui.errors().size();
    EXPECT_EQ(show(OPT_PAGE_PAD_SIZES,
                   [&](CDialogBase& d) {
                     CPadProperty* p = pads(d, OPT_PAGE_PAD_SIZES);
                     choose(p, CPadProperty::IDC_CODES, 5);
                     type_into(*p, r.id, r.text);
                     choose(p, CPadProperty::IDC_CODES, 6);
                     EXPECT_EQ(p->CodeIndex(), 5);
                     // The list itself has already moved to 6 when the page hears of it, so a
                     // refusal has to set it back to 5 as well as keep the page's own index.
                     EXPECT_EQ(p->Item<QComboBox>(CPadProperty::IDC_CODES)->currentIndex(), 5);
                     choose(p, CPadProperty::IDC_LAYER, 0);
                     EXPECT_EQ(p->Group(), CPadProperty::GROUP_ALL);
                     // Changing the tab has to pass the same check as changing the code or layer:
                     // the pad page stays in front with the bad value on it.
                     choose_tab(d, OPT_PAGE_VIA_SIZES);
                     EXPECT_EQ(sheet_of(d).GetActiveIndex(), OPT_PAGE_PAD_SIZES);
                     // OK leaves the sheet open, and Cancel can still close it with the bad value
                     // in place.
                     d.PressButton(ID_OK);
                     EXPECT_TRUE(d.isVisible());
                     d.PressButton(ID_CANCEL);
                   }),
              ID_CANCEL);
    ASSERT_GT(ui.errors().size(), errors);
    EXPECT_EQ(ui.errors().back(), error_text(ERR_BAD_PAD_SIZE));
    EXPECT_EQ(table(), before);
  }
}

TEST_F(PadSizesPage, ApertureCodesRefuseNegativeAndOversizedCodes) {
  // The dialog works on this struct through a pointer, and the rows share it. The refused rows
  // must leave the vertical code at 0, so the accepted one, which stores 12, stands last.
  pad_shape_values v{};
  v[PSV_DCODE_H] = 10;
  const struct {
    const char* typed;
    const char* error;  // null: accepted
  } rows[] = {{"-1", "Negative value(s) not allowed for aperture codes"},
              {"300", "Enter a whole number from 0 to 255."},
              {"12", nullptr}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.typed);
    CApertureCodesDlg dlg(&v);
    // Noted before the dialog runs: a higher count after OK tells the handler that the entry was
    // refused and the dialog must be cancelled, or it would stay open.
    const size_t errors = ui.errors().size();
    const int result = run_modal(dlg, [&](CDialogBase& d) {
      EXPECT_EQ(text_of(d, CApertureCodesDlg::IDC_HORIZONTAL), std::to_string(v[PSV_DCODE_H]));
      type_into(d, CApertureCodesDlg::IDC_VERTICAL, r.typed);
      d.PressButton(ID_OK);
      // Refused: the dialog is still there to be cancelled.
      if (ui.errors().size() > errors) d.PressButton(ID_CANCEL);
    });
    if (r.error) {
      EXPECT_EQ(result, ID_CANCEL);
      ASSERT_EQ(ui.errors().size(), errors + 1);
      EXPECT_EQ(ui.errors().back(), r.error);
      // A refused code must not reach the struct, not even in passing: it is still 0 after Cancel.
      EXPECT_EQ(v[PSV_DCODE_V], 0);
    } else {
      EXPECT_EQ(result, ID_OK);
      EXPECT_EQ(v[PSV_DCODE_V], 12);
    }
  }
}

}  // namespace
}  // namespace zt
