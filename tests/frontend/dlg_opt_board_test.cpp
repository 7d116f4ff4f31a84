// The Options sheet's Board settings page: the engine's board values shown
// and written on OK and Apply (the name normalised), Cancel leaving the
// design's dump as it was, the checks of the name and the grids (the last
// failing one shown and focused, nothing written), the limits of the
// lengths, the layer count written only after the engine's question with
// the lamination text following it, the lamination check when the field is
// left, and the grids in the board unit.
#include "frontend/dlg_opt_board.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <string>

#include "dlg_options_support.h"
#include "engine/db/dump.h"
#include "engine/db/host_glue.h"
#include "engine/db/layers.h"
#include "engine/db/units.h"
#include "engine/edit/options_edit.h"
#include "libs/rtl/str.h"

namespace zt {
namespace {

using P = CParmBoardSettings;

class BoardSettingsPage : public OptionsSheetFixture {
 protected:
  void SetUp() override {
    OptionsSheetFixture::SetUp();
    // Four layers with a stack the page can show.
    str_copy(layer_stack_text, "((|)+(|))");
    int error = 0, position = 0;
    ASSERT_EQ(layer_pairs_parse(layer_stack_text, &error, &position), 1);
    via_spans_restore();
    layer_count_prev = 4;
    design_name_set("PCB");
    grid_set(60);
    visual_grid_set(120);
    design_modified = 0;
  }
  void TearDown() override {
    board_unit_set(0);
    OptionsSheetFixture::TearDown();
  }
  int show_board(std::function<void(CDialogBase&, CPropertyPage&)> act) {
    return show(OPT_PAGE_BOARD_SETTINGS,
                [act](CDialogBase& d) { act(d, *sheet_of(d).GetPage(OPT_PAGE_BOARD_SETTINGS)); });
  }
};

QComboBox* combo(CPropertyPage& p, int id) {
  auto* c = p.Item<QComboBox>(id);
  EXPECT_NE(c, nullptr) << id;
  return c;
}

// Replaces the text of an editable combo box as typing would.
void type_combo(CPropertyPage& p, int id, const std::string& text) {
  QLineEdit* e = combo(p, id)->lineEdit();
  ASSERT_NE(e, nullptr);
  e->selectAll();
  e->del();
  QTest::keyClicks(e, QString::fromLatin1(text.c_str()));
}

// The user picks entry i of a list.
void choose(CPropertyPage& p, int id, int i) {
  QComboBox* c = combo(p, id);
  c->setCurrentIndex(i);
  emit c->activated(i);
}

// The user leaves the lamination field.
void leave_lamination(CPropertyPage& p) {
  emit p.Item<QLineEdit>(P::IDC_LAMINATION)->editingFinished();
}

TEST_F(BoardSettingsPage, ShowsTheBoardAndOkWritesItCancelChangesNothing) {
  for (int button : {ID_CANCEL, ID_OK}) {
    SCOPED_TRACE(button);
    const std::string before = dump_design();
    EXPECT_EQ(show_board([&](CDialogBase& d, CPropertyPage& p) {
                EXPECT_EQ(text_of(p, P::IDC_CUSTOMER), "PCB");
                EXPECT_EQ(combo(p, P::IDC_LAYERS)->currentIndex(), 1);  // 4 layers
                EXPECT_EQ(text_of(p, P::IDC_LAMINATION), "((|)+(|))");
                EXPECT_TRUE(p.Item<QRadioButton>(P::IDC_HORIZONTAL)->isChecked());
                EXPECT_FALSE(sheet_of(d).ApplyEnabled());
                type_into(p, P::IDC_CUSTOMER, "my board, rev B");
                type_combo(p, P::IDC_GRID, "S 30");
                type_combo(p, P::IDC_VISUAL_GRID, "S 240");
                type_into(p, P::IDC_TOLERANCE, "S 7");
                type_into(p, P::IDC_CLEARANCE, "S 80");
                type_into(p, P::IDC_OVERSIZE_TOP, "S 5");
                type_into(p, P::IDC_OVERSIZE_BOTTOM, "S 6");
                click(p, P::IDC_VERTICAL);
                EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                d.PressButton(button);
              }),
              button);
    if (button == ID_CANCEL) {
      EXPECT_EQ(dump_design(), before);
      EXPECT_EQ(design_modified, 0);
      continue;
    }
    const board_values v = board_values_get();
    EXPECT_EQ(v.name, "MY_BOARD._REV_B");
    EXPECT_EQ(v.grid, 30);
    EXPECT_EQ(v.visual_grid, 240);
    EXPECT_EQ(v.drill_tolerance, 7);
    EXPECT_EQ(v.outline_clearance, 80);
    EXPECT_EQ(v.oversize_top, 5);
    EXPECT_EQ(v.oversize_bottom, 6);
    EXPECT_EQ(v.wave, 'V');
    EXPECT_EQ(design_modified, 1);
    EXPECT_EQ(redraws, 1);
  }
  // The second showing reads what the first one wrote.
  EXPECT_EQ(show_board([&](CDialogBase& d, CPropertyPage& p) {
              EXPECT_EQ(text_of(p, P::IDC_CUSTOMER), "MY_BOARD._REV_B");
              EXPECT_TRUE(p.Item<QRadioButton>(P::IDC_VERTICAL)->isChecked());
              EXPECT_EQ(text_of(p, P::IDC_TOLERANCE), "S 7");
              EXPECT_FALSE(sheet_of(d).ApplyEnabled());
              d.PressButton(ID_CANCEL);
            }),
            ID_CANCEL);
}

TEST_F(BoardSettingsPage, TheLastFailingCheckIsShownAndFocusedAndNothingWritten) {
  const std::string customer = board_missing_message("customer name");
  const std::string grid = board_grid_invalid_message();
  const struct {
    const char* name;
    const char* customer;
    const char* grid;
    const char* visual;
    std::string message;
    int focus;
  } rows[] = {
      {"mouse grid 0", "PCB", "0", "S 120", grid, P::IDC_GRID},
      {"mouse grid no number", "PCB", "x", "S 120", grid, P::IDC_GRID},
      {"visual grid 0", "PCB", "S 60", "0", grid, P::IDC_VISUAL_GRID},
      {"no name", "", "S 60", "S 120", customer, P::IDC_CUSTOMER},
      {"blanks for a name", "   ", "S 60", "S 120", customer, P::IDC_CUSTOMER},
      {"all three", "", "0", "0", grid, P::IDC_VISUAL_GRID},
  };
  const std::string before = dump_design();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const size_t shown = ui.warnings().size();
    EXPECT_EQ(
        show_board([&](CDialogBase& d, CPropertyPage& p) {
          type_into(p, P::IDC_CUSTOMER, r.customer);
          type_combo(p, P::IDC_GRID, r.grid);
          type_combo(p, P::IDC_VISUAL_GRID, r.visual);
          click(p, P::IDC_VERTICAL);
          d.PressButton(ID_OK);
          EXPECT_TRUE(d.isVisible());
          QWidget* focus = p.focusWidget();
          QWidget* field = p.GetDlgItem(r.focus);
          EXPECT_TRUE(focus == field || (qobject_cast<QComboBox*>(field) &&
                                         focus == qobject_cast<QComboBox*>(field)->lineEdit()));
          // Another tab is refused too.
          choose_tab(d, OPT_PAGE_BLOCK);
          EXPECT_EQ(sheet_of(d).GetActiveIndex(), OPT_PAGE_BOARD_SETTINGS);
          d.PressButton(ID_CANCEL);
        }),
        ID_CANCEL);
    ASSERT_EQ(ui.warnings().size(), shown + 2);
    EXPECT_EQ(ui.warnings()[shown], r.message);
    EXPECT_EQ(dump_design(), before);
  }
}

TEST_F(BoardSettingsPage, LengthsAreHeldToTheirLimits) {
  for (int id : {P::IDC_TOLERANCE, P::IDC_CLEARANCE, P::IDC_OVERSIZE_TOP, P::IDC_OVERSIZE_BOTTOM}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(show_board([&](CDialogBase& d, CPropertyPage& p) {
                type_into(p, id, "S 27001");
                d.PressButton(ID_OK);
                // The limit is put in and the sheet stays; the next OK takes it.
                EXPECT_TRUE(d.isVisible());
                EXPECT_EQ(text_of(p, id), "27000");
                d.PressButton(ID_OK);
              }),
              ID_OK);
  }
  const board_values v = board_values_get();
  EXPECT_EQ(v.drill_tolerance, 27000);
  EXPECT_EQ(v.outline_clearance, 27000);
  EXPECT_EQ(v.oversize_top, 27000);
  EXPECT_EQ(v.oversize_bottom, 27000);
}

TEST_F(BoardSettingsPage, TheLayerCountChangesOnApplyAfterTheQuestion) {
  char six[LAYER_STACK_TEXT_SIZE] = "";
  ASSERT_GT(layer_stack_default_text(2, six, sizeof six), 0);
  ui.no();
  EXPECT_EQ(show_board([&](CDialogBase& d, CPropertyPage& p) {
              choose(p, P::IDC_LAYERS, 2);
              // The default text for six layers, the count not yet changed.
              EXPECT_EQ(text_of(p, P::IDC_LAMINATION), six);
              EXPECT_EQ(num_layers, 4);
              EXPECT_TRUE(sheet_of(d).ApplyEnabled());
              // Declined: the page shows the design's count and stack again.
              EXPECT_TRUE(sheet_of(d).Apply());
              EXPECT_EQ(num_layers, 4);
              EXPECT_EQ(combo(p, P::IDC_LAYERS)->currentIndex(), 1);
              EXPECT_EQ(text_of(p, P::IDC_LAMINATION), "((|)+(|))");
              d.PressButton(ID_CANCEL);
            }),
            ID_CANCEL);
  EXPECT_EQ(ui.questions().size(), 1u);
  ui.yes();
  EXPECT_EQ(show_board([&](CDialogBase& d, CPropertyPage& p) {
              choose(p, P::IDC_LAYERS, 2);
              d.PressButton(ID_OK);
            }),
            ID_OK);
  EXPECT_EQ(num_layers, 6);
  EXPECT_STREQ(layer_stack_text, six);
  EXPECT_EQ(ui.questions().size(), 2u);
}

TEST_F(BoardSettingsPage, TheLaminationIsCheckedWhenLeftAndWrittenOnlyOnOk) {
  for (int button : {ID_CANCEL, ID_OK}) {
    SCOPED_TRACE(button);
    const size_t shown = ui.warnings().size();
    EXPECT_EQ(show_board([&](CDialogBase& d, CPropertyPage& p) {
                // A wrong text: the engine's message, the last good text back.
                type_into(p, P::IDC_LAMINATION, "(|+|+|)");
                leave_lamination(p);
                EXPECT_EQ(ui.warnings().size(), shown + 1);
                EXPECT_EQ(text_of(p, P::IDC_LAMINATION), "((|)+(|))");
                // A good one is kept by the page, the design not touched yet.
                type_into(p, P::IDC_LAMINATION, "(|+|)");
                leave_lamination(p);
                EXPECT_EQ(text_of(p, P::IDC_LAMINATION), "(|+|)");
                EXPECT_STREQ(layer_stack_text, "((|)+(|))");
                EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                // A wrong text that was never left is checked by OK.
                type_into(p, P::IDC_LAMINATION, "(|");
                d.PressButton(ID_OK);
                EXPECT_TRUE(d.isVisible());
                EXPECT_EQ(text_of(p, P::IDC_LAMINATION), "(|+|)");
                d.PressButton(button);
              }),
              button);
    EXPECT_EQ(ui.warnings().size(), shown + 2);
    EXPECT_STREQ(layer_stack_text, button == ID_OK ? "(|+|)" : "((|)+(|))");
  }
  EXPECT_EQ(via_spans[0].from, 0);
  EXPECT_EQ(via_spans[0].to, 3);
}

TEST_F(BoardSettingsPage, GridsAreInTheBoardUnit) {
  board_unit_set(2);
  char mm[40] = "";
  ASSERT_EQ(grid_text_mm(0, mm, sizeof mm), 1);
  EXPECT_EQ(show_board([&](CDialogBase& d, CPropertyPage& p) {
              EXPECT_EQ(combo(p, P::IDC_GRID)->itemText(0).trimmed().toStdString(),
                        QString::fromLatin1(mm).trimmed().toStdString());
              // A typed grid without a letter is read in millimetres.
              type_combo(p, P::IDC_GRID, "2.54");
              sheet_of(d).Apply();
              EXPECT_FALSE(sheet_of(d).ApplyEnabled());
              d.PressButton(ID_CANCEL);
            }),
            ID_CANCEL);
  EXPECT_EQ(grid_get(), 120);
}

}  // namespace
}  // namespace zt
