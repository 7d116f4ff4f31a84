// The Options sheet's Colors and Draw Modes pages: the engine's values shown
// (layer rows in the engine's inner-layer order, rows of missing layers
// greyed), a colour chosen in the Color dialog stored as the nearest palette
// index, the background as an RGB value, OK and Apply write and redraw only
// when something changed, Cancel writes nothing; the pan step's list, the
// OR/XOR bits and the display bits the page does not show kept.
#include "frontend/dlg_opt_display.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QTest>
#include <array>

#include "dlg_options_support.h"
#include "engine/db/layers.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "frontend/dlg_color.h"
#include "frontend/qt_drawcontext.h"
#include "frontend/zb_settings.h"
#include "host/colors.h"

namespace zt {
namespace {

using DisplayPages = OptionsSheetFixture;

// The user picks an entry of a list.
void choose(CPropertyPage* p, int id, int index) {
  // The page is driven as if by hand. Qt emits activated() for a user's pick but not for
  // setCurrentIndex(), so the signal is sent here after the index has moved; a page that listens
  // to activated() would otherwise miss the choice. A missing control ends just this helper, and
  // the calling test runs on.
  auto* c = p->Item<QComboBox>(id);
  ASSERT_NE(c, nullptr) << id;
  c->setCurrentIndex(index);
  emit c->activated(index);
}

// Every colour value the Colors page edits, to see what a showing changed.
struct color_state {
  // There are 33 slots so that engine layers 1 to 32 index the arrays directly. Slot 0 is not
  // filled and stays zero in each snapshot, so it cannot upset a comparison.
  std::array<int, 33> visible{}, color{};
  int silk_vis[2]{}, silk_col[2]{};
  std::array<int, 10> items{};
  rgb_t background = 0;
  // The defaulted comparison goes member by member, arrays element by element, so a new field is
  // compared as soon as it is added. It must also be read in colors_now(), or it will compare
  // equal without being tested.
  bool operator==(const color_state&) const = default;
};

// Returns a copy read through the engine's getters, so a snapshot taken before a showing stays as
// it was and can be compared with one taken afterwards.
color_state colors_now() {
  color_state s;
  for (int n = 1; n <= 32; ++n) {
    s.visible[static_cast<size_t>(n)] = layer_visible_get(n);
    s.color[static_cast<size_t>(n)] = layer_color_get(n);
  }
  s.silk_vis[0] = silk_top_visible_get();
  s.silk_vis[1] = silk_bottom_visible_get();
  s.silk_col[0] = silk_top_color_get();
  s.silk_col[1] = silk_bottom_color_get();
  // The order matches the item swatches where the tests use them: entry 4 is the via colour, which
  // they reach as kItemFirst + 4.
  s.items = {pad_connected_color_get(),
             pad_unconnected_color_get(),
             pad_unconnected_top_color_get(),
             pad_unconnected_bottom_color_get(),
             via_color_get(),
             drill_color_get(),
             force_vector_color_get(),
             mark_color_get(),
             rats_nest_color_get(),
             ghost_color_get()};
  s.background = background_rgb_get();
  return s;
}

// ---- Colors ----------------------------------------------------------------------------

TEST_F(DisplayPages, ColorsShowsTheEngineLayersInTheirRowsAndGreysMissingOnes) {
  // Rows and engine numbers run differently: row 2 is engine layer 4 and row 3 is engine layer 3.
  // The two get opposite visibilities, so a page that mixed them up would fail the checks on rows
  // 2 and 3.
  layer_visible_set(4, 0);  // "Inner 1" on a four-layer board
  layer_visible_set(3, 1);  // "Inner 2"
  layer_visible_set(LAYER_BOTTOM, 0);
  silk_bottom_visible_set(0);
  layer_color_set(4, 9);
  via_color_set(13);
  background_rgb_set(rgb_make(10, 20, 30));
  // Taken after the setup and before the sheet opens, so a difference found later comes from the
  // showing itself.
  const color_state before = colors_now();
  EXPECT_EQ(show(OPT_PAGE_COLORS,
                 [&](CDialogBase& d) {
                   auto* p = static_cast<CPrefColor*>(page(d, OPT_PAGE_COLORS));
                   auto check = [&](int row) {
                     return p->Item<QCheckBox>(CPrefColor::CheckId(row));
                   };
                   EXPECT_EQ(check(0)->text(), "Top layer");
                   EXPECT_EQ(check(2)->text(), "Inner 1");
                   EXPECT_TRUE(check(0)->isChecked());
                   EXPECT_FALSE(check(1)->isChecked());
                   EXPECT_FALSE(check(2)->isChecked());
                   EXPECT_TRUE(check(3)->isChecked());
                   EXPECT_TRUE(check(CPrefColor::kRowSilkTop)->isChecked());
                   EXPECT_FALSE(check(CPrefColor::kRowSilkBottom)->isChecked());
                   // On the four-layer board rows 0 to 3 are live and the remaining layer rows
                   // greyed. The silk rows are not bound to that count; the bottom one is checked
                   // on its own below.
                   for (int row = 0; row < CPrefColor::kLayerRows; ++row)
                     EXPECT_EQ(check(row)->isEnabled(), row < 4) << row;
                   EXPECT_TRUE(check(CPrefColor::kRowSilkBottom)->isEnabled());
                   const CColorTable table;
                   // The engine holds a palette index while the button holds an RGB value, so the
                   // expected colour is looked up in the table: layer 4 was given index 9 and has
                   // to appear in row 2.
                   EXPECT_EQ(p->Swatch(2)->GetColor(), table.GetColor(9));
                   EXPECT_EQ(p->Swatch(CPrefColor::kItemFirst + 4)->GetColor(), table.GetColor(13));
                   EXPECT_EQ(p->Swatch(CPrefColor::kBackground)->GetColor(), rgb_make(10, 20, 30));
                   // Filling the controls must not count as an edit, or the sheet would open with
                   // Apply already enabled and OK would write and redraw for nothing.
                   EXPECT_FALSE(sheet_of(d).ApplyEnabled());
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  // Nothing changed: nothing written, no redraw.
  EXPECT_EQ(colors_now(), before);
  EXPECT_EQ(redraws, 0);
}

TEST_F(DisplayPages, ColorsOkWritesVisibilitiesOfExistingLayersOnlyCancelNothing) {
  // The engine keeps a visibility value for a layer the board lacks. Its row is greyed, and the 1
  // set here has to survive both buttons.
  layer_visible_set(10, 1);  // no layer 10 on four layers: never written
  // Cancel goes first because it must leave the values as they were for the OK pass. The redraw
  // counter is not reset in the loop, so the counts of 0 and then 1 also depend on this order.
  for (int button : {ID_CANCEL, ID_OK}) {
    SCOPED_TRACE(button);
    const color_state before = colors_now();
    EXPECT_EQ(show(OPT_PAGE_COLORS,
                   [&](CDialogBase& d) {
                     CPropertyPage* p = page(d, OPT_PAGE_COLORS);
                     // A click toggles the box, so the zeros expected after OK need both layers to
                     // be visible beforehand.
                     click(*p, CPrefColor::CheckId(2));  // "Inner 1": layer 4 off
                     click(*p, CPrefColor::CheckId(CPrefColor::kRowSilkTop));
                     EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                     d.PressButton(button);
                   }),
              button);
    // The expectation is the old snapshot with two fields altered, so a stray write to another
    // layer or colour fails the comparison as well.
    color_state expected = before;
    if (button == ID_OK) {
      expected.visible[4] = 0;
      expected.silk_vis[0] = 0;
    }
    EXPECT_EQ(colors_now(), expected);
    EXPECT_EQ(layer_visible_get(10), 1);
    EXPECT_EQ(redraws, button == ID_OK ? 1 : 0);
  }
}

TEST_F(DisplayPages, AColourFromTheColorDialogIsStoredAsThePaletteIndex) {
  via_color_set(3);
  EXPECT_EQ(show(OPT_PAGE_COLORS,
                 [&](CDialogBase& d) {
                   auto* p = static_cast<CPrefColor*>(page(d, OPT_PAGE_COLORS));
                   // Swatches are numbered with the layer rows first and the items from kItemFirst
                   // on.
                   CColorButton* vias = p->Swatch(CPrefColor::kItemFirst + 4);
                   // Double click: the Color dialog; palette entry 11 chosen.
                   when_shows(owner.get(), [&](CDialogBase& palette) {
                     auto* dlg = qobject_cast<CColorPaletteDlg*>(&palette);
                     ASSERT_NE(dlg, nullptr);
                     // The dialog has to open on the entry now in use: via index 3 became an RGB
                     // value on the button and is turned back into 3 here.
                     EXPECT_EQ(dlg->SelectedIndex(), 3);
                     QTest::mouseClick(dlg->Swatch(11), Qt::LeftButton);
                     palette.PressButton(ID_OK);
                   });
                   // The handler for the Color dialog is registered before this double click,
                   // because the lines after it already expect the dialog to have been answered
                   // and closed.
                   QTest::mouseDClick(vias, Qt::LeftButton);
                   EXPECT_EQ(vias->GetColor(), color_rgb_get(11));
                   EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                   // Up to here the new colour lives on the page alone. Apply writes index 11,
                   // redraws once and disables itself again, since page and engine now agree.
                   click(d, CMyPropSheet::ID_APPLY_NOW);
                   EXPECT_EQ(via_color_get(), 11);
                   EXPECT_EQ(redraws, 1);
                   EXPECT_FALSE(sheet_of(d).ApplyEnabled());
                   d.PressButton(ID_CANCEL);
                 }),
            ID_CANCEL);
  // Cancel after Apply does not roll back what was applied; it drops later edits, and there are
  // none.
  EXPECT_EQ(via_color_get(), 11);
}

TEST_F(DisplayPages, TheBackgroundIsAppliedAsItsOwnColourOthersAsTheNearestEntry) {
  const rgb_t odd = rgb_make(1, 2, 3);
  const CColorTable table;
  EXPECT_EQ(show(OPT_PAGE_COLORS,
                 [&](CDialogBase& d) {
                   auto* p = static_cast<CPrefColor*>(page(d, OPT_PAGE_COLORS));
                   // Both swatches get the same RGB value so that the two ways of storing it can
                   // be compared: the background keeps it exactly, a layer gets the index
                   // FindNearest() returns.
                   p->Swatch(CPrefColor::kBackground)->SetColor(odd);
                   p->Swatch(0)->SetColor(odd);  // the top layer
                   // SetColor() goes around the Color dialog, so the page is told by hand to take
                   // the values over from its controls before OK.
                   p->UpdateData(true);
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  EXPECT_EQ(background_rgb_get(), odd);
  EXPECT_EQ(layer_color_get(LAYER_TOP), table.FindNearest(odd));
  // Two colours changed, yet the view is redrawn once for the whole OK.
  EXPECT_EQ(redraws, 1);
}

// ---- Draw modes ---------------------------------------------------------------------------

TEST_F(DisplayPages, PanStepShownFromItsListAndAnUnlistedOneKeptUnlessChanged) {
  // Each row gives the engine's step and the text shown for it. The list holds 7, 2 and 10; 11 and
  // 0 are not in it and appear as "2".
  const struct {
    int engine;
    const char* shown;
  } rows[] = {{7, "7"}, {2, "2"}, {10, "10"}, {11, "2"}, {0, "2"}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.engine);
    zb_shell().pan_step = r.engine;
    EXPECT_EQ(show(OPT_PAGE_DRAW_MODES,
                   [&](CDialogBase& d) {
                     EXPECT_EQ(text_of(*page(d, OPT_PAGE_DRAW_MODES), CPrefDrawModes::IDC_PAN_STEP),
                               r.shown);
                     EXPECT_FALSE(sheet_of(d).ApplyEnabled());
                     d.PressButton(ID_OK);
                   }),
              ID_OK);
    // The text on show must not be written back by itself: with 11 in the engine the list reads
    // "2", and OK still leaves 11.
    EXPECT_EQ(zb_shell().pan_step, r.engine);
  }
  EXPECT_EQ(redraws, 0);
  EXPECT_EQ(show(OPT_PAGE_DRAW_MODES,
                 [&](CDialogBase& d) {
                   // The step is 0 here, left by the last row. Index 4 stores 6, so what is
                   // written is the number listed and not the index.
                   choose(page(d, OPT_PAGE_DRAW_MODES), CPrefDrawModes::IDC_PAN_STEP, 4);
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  EXPECT_EQ(zb_shell().pan_step, 6);
}

TEST_F(DisplayPages, EachOrXorListIsItsDrawModeBit) {
  for (int i = 0; i < CPrefDrawModes::kModes; ++i) {
    SCOPED_TRACE(CPrefDrawModes::ModeId(i));
    for (int set : {1, 0}) {
      // The pattern mixes set and clear bits around the one under test, so both a wrongly set and
      // a wrongly cleared neighbour would show. For a mode on bit 1, others is 0x5A5A5A58; with
      // the bit set, draw_modes starts as 0x5A5A5A5A and must end as 0x5A5A5A58.
      const uint32_t others = 0x5A5A5A5Au & ~(1u << CPrefDrawModes::ModeBit(i));
      draw_modes = others | (set ? 1u << CPrefDrawModes::ModeBit(i) : 0);
      // Reset on each pass because each one expects exactly one redraw.
      redraws = 0;
      EXPECT_EQ(show(OPT_PAGE_DRAW_MODES,
                     [&](CDialogBase& d) {
                       CPropertyPage* p = page(d, OPT_PAGE_DRAW_MODES);
                       EXPECT_EQ(text_of(*p, CPrefDrawModes::ModeId(i)), set ? "OR" : "XOR");
                       // Entry 0 is XOR and entry 1 is OR, so this picks the opposite of what is
                       // shown and flips the bit.
                       choose(p, CPrefDrawModes::ModeId(i), set ? 0 : 1);
                       EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                       d.PressButton(ID_OK);
                     }),
                ID_OK);
      EXPECT_EQ(draw_modes, others | (set ? 0 : 1u << CPrefDrawModes::ModeBit(i)));
      EXPECT_EQ(redraws, 1);
    }
  }
}

TEST_F(DisplayPages, ChecksAndStylesAreTheEngineSettingsOtherDisplayBitsKept) {
  disp_flags[0] = 0x00;
  disp_flags[1] = 0x30;  // bits the page does not show
  // WYSIWYG is bit 0 of this byte. It starts clear, so the box opens unchecked, and the click
  // below turns 0xFE into 0xFF with the other seven bits kept.
  disp_flags[2] = 0xFE;
  filled_traces_set(0);
  drill_mark_setting = 1;
  pin_mark_style = 0;
  poly_fill_style = 3;  // not in the list: kept
  const uint32_t modes = draw_modes;
  EXPECT_EQ(show(OPT_PAGE_DRAW_MODES,
                 [&](CDialogBase& d) {
                   CPropertyPage* p = page(d, OPT_PAGE_DRAW_MODES);
                   EXPECT_EQ(text_of(*p, CPrefDrawModes::IDC_DRILL_MARKS), "Cross");
                   EXPECT_EQ(text_of(*p, CPrefDrawModes::IDC_PIN_MARKS), "Square");
                   // An unlisted style leaves the list without a selection. As nothing is picked
                   // in it, OK must leave the 3 alone and not store the -1.
                   EXPECT_EQ(p->Item<QComboBox>(CPrefDrawModes::IDC_POLY_FILL)->currentIndex(), -1);
                   EXPECT_FALSE(p->Item<QCheckBox>(CPrefDrawModes::IDC_WYSIWYG)->isChecked());
                   click(*p, CPrefDrawModes::IDC_WYSIWYG);
                   click(*p, CPrefDrawModes::IDC_FILLED_TRACES);
                   // For these two lists the index is the engine value: entry 2 stores 2, and the
                   // pin list's entry 1 stores 1.
                   choose(p, CPrefDrawModes::IDC_DRILL_MARKS, 2);
                   choose(p, CPrefDrawModes::IDC_PIN_MARKS, 1);
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  EXPECT_EQ(disp_flags[0], 0x00);
  EXPECT_EQ(disp_flags[1], 0x30);
  EXPECT_EQ(disp_flags[2], 0xFF);
  EXPECT_EQ(filled_traces_get(), 1);
  EXPECT_EQ(drill_mark_setting, 2);
  EXPECT_EQ(pin_mark_style, 1);
  EXPECT_EQ(poly_fill_style, 3);
  // The OR/XOR lists sit on the same page, so an OK for other settings has to leave their bits
  // unchanged.
  EXPECT_EQ(draw_modes, modes);
  // A choice made and taken back is no change; Cancel writes nothing.
  EXPECT_EQ(show(OPT_PAGE_DRAW_MODES,
                 [&](CDialogBase& d) {
                   CPropertyPage* p = page(d, OPT_PAGE_DRAW_MODES);
                   // The box opens checked this time, as the first showing stored the bit. Two
                   // clicks bring it back to that state and Apply goes off again, so the page must
                   // compare with the stored values and not just remember that something was
                   // clicked.
                   click(*p, CPrefDrawModes::IDC_WYSIWYG);
                   EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                   click(*p, CPrefDrawModes::IDC_WYSIWYG);
                   EXPECT_FALSE(sheet_of(d).ApplyEnabled());
                   // A real change is left pending, so that Cancel has something to throw away.
                   choose(p, CPrefDrawModes::IDC_POLY_FILL, 1);
                   d.PressButton(ID_CANCEL);
                 }),
            ID_CANCEL);
  EXPECT_EQ(poly_fill_style, 3);
  EXPECT_EQ(disp_flags[2], 0xFF);
}

}  // namespace
}  // namespace zt
