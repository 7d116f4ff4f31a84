// The component dialogs on a running engine: the rotation and designator
// rules of "Create component" and "Change component", what each shows on two
// showings, OK, Cancel and Apply; the keyword and value editing of
// "Component attributes" with the question before switching; "Search
// component", "Component list", the renumber preview and the text sizes.
#include "frontend/dlg_component.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/shape.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/edit/component_new.h"
#include "engine/engine_life.h"
#include "frontend/dlg_component2.h"
#include "frontend/dlg_gridlist.h"
#include "frontend/dlg_support.h"
#include "support/engine/check_boards.h"
#include "support/engine/scripted_engine_backend.h"

namespace {

using zt::click;
using zt::run_modal;
using zt::text_of;
using zt::type_into;

void set_combo_text(CDialogBase& d, int id, const char* text) {
  auto* c = d.Item<QComboBox>(id);
  ASSERT_NE(c, nullptr) << id;
  c->setEditText(text);
}

void choose(CDialogBase& d, int id, int index) {
  auto* c = d.Item<QComboBox>(id);
  ASSERT_NE(c, nullptr) << id;
  c->setCurrentIndex(index);
  emit c->activated(index);
}

std::string atts_text(const cmp_rec* c) {
  std::string out;
  for (const auto& [k, v] : cmp_atts_own(c)) out += k + "=" + v + ";";
  return out;
}

// R1 and U7 on shape R2, G1 on R2 with attributes, and the board outline
// shape; the board unit is design units.
class ComponentDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    disp_unit = UNIT_DESIGN;
    b = zt::check_tech();
    b.shape({"R2",
             {{"1", zt::TH, -100, 0}, {"2", zt::TH, 100, 0}},
             {{-160, -60}, {160, -60}, {160, 60}, {-160, 60}, {-160, -60}},
             {},
             {}});
    b.component("R1", "R2", 0, 0, 0, "10K").component("U7", "R2", 600, 0);
    b.component("G1", "R2", 0, 600);
    for (cmp_rec* c = cmp_list; c; c = c->next)
      for (cmp_text* t : {&c->name_text, &c->alias_text}) {
        t->height = 60;
        t->width = 50;
        t->line = 100;
      }
    cmp_atts_apply_cmd(cmp_by_name("G1"), {}, {{"TOL", "5%"}, {"PART", "X1"}});
    CCreateComponentDlg::Reset();
  }
  void TearDown() override {
    CCreateComponentDlg::Reset();
    engine_exit(0);
  }
  zt::scripted_engine_backend ui;
  zt::board_builder b;
};

// ---- Rotation and designator rules -------------------------------------------------------

TEST(ComponentDialogRules, RotationFromTextAndSide) {
  struct row {
    const char* text;
    bool bottom;
    int degrees;
  } rows[] = {
      {"90", true, -90},       {"0 Degrees", true, -360},   {"450", false, 90},
      {"-90", false, 270},     {"270 Degrees", false, 270}, {" 180", true, -180},
      {"1000000", false, 280}, {"abc", false, 0},           {"-720", true, -360},
  };
  for (const row& r : rows) EXPECT_EQ(cmp_dlg_rotation(r.text, r.bottom), r.degrees) << r.text;
}

TEST(ComponentDialogRules, RotationShown) {
  struct row {
    int degrees;
    const char* text;
    bool bottom;
  } rows[] = {{0, "0", false}, {90, "90", false}, {-90, "90", true}, {-360, "0", true}};
  for (const row& r : rows) {
    bool bottom = !r.bottom;
    EXPECT_EQ(cmp_dlg_rotation_text(r.degrees, &bottom), r.text) << r.degrees;
    EXPECT_EQ(bottom, r.bottom) << r.degrees;
  }
}

TEST_F(ComponentDialogs, DesignatorCheck) {
  const cmp_rec* r1 = cmp_by_name("R1");
  EXPECT_EQ(cmp_dlg_refdes_problem("R9", nullptr), "");
  EXPECT_EQ(cmp_dlg_refdes_problem("R1", r1), "");  // its own name
  EXPECT_EQ(cmp_dlg_refdes_problem("", nullptr), " A component refdes has to be specified.");
  EXPECT_NE(cmp_dlg_refdes_problem("U7", r1), "");
  EXPECT_NE(cmp_dlg_refdes_problem("R1", nullptr), "");
}

// ---- Create component --------------------------------------------------------------------

// The values typed are normalised, given to the caller and proposed again at
// the next showing; NextRefdes advances the designator.
TEST_F(ComponentDialogs, CreateRemembersItsValues) {
  using D = CCreateComponentDlg;
  {
    D d;
    EXPECT_EQ(run_modal(d,
                        [](CDialogBase& dlg) {
                          auto* shapes = dlg.Item<QComboBox>(D::IDC_SHAPE);
                          ASSERT_NE(find_shape("BOARD"), nullptr);
                          EXPECT_EQ(shapes->count(), 1);  // R2; BOARD is not offered
                          EXPECT_FALSE(dlg.GetDlgItem(D::IDC_X)->isEnabled());
                          type_into(dlg, D::IDC_REFDES, " u 1 ");
                          type_into(dlg, D::IDC_VALUE, "4k7");
                          set_combo_text(dlg, D::IDC_SHAPE, "R2");
                          set_combo_text(dlg, D::IDC_ROTATION, "90 Degrees");
                          choose(dlg, D::IDC_LAYER, 1);
                          click(dlg, ID_OK);
                        }),
              ID_OK);
    EXPECT_EQ(d.Refdes(), "U_1");
    EXPECT_EQ(d.Value(), "4K7");
    EXPECT_EQ(d.ShapeName(), "R2");
    EXPECT_EQ(d.Rotation(), -90);
    EXPECT_FALSE(d.FixedPosition());
  }
  D::NextRefdes();
  D d;
  std::string shown;
  EXPECT_EQ(run_modal(d,
                      [&](CDialogBase& dlg) {
                        shown = text_of(dlg, D::IDC_REFDES) + " " + text_of(dlg, D::IDC_VALUE) +
                                " " + text_of(dlg, D::IDC_SHAPE) + " " +
                                text_of(dlg, D::IDC_ROTATION) + " " + text_of(dlg, D::IDC_LAYER);
                        click(dlg, ID_CANCEL);
                      }),
            ID_CANCEL);
  EXPECT_EQ(shown, "U_2 4K7 R2 90 Bottom");
}

// The fixed position is relative to the board reference point and its
// edits follow the check box; a coordinate beyond the working area keeps
// the dialog open.
TEST_F(ComponentDialogs, CreateFixedPosition) {
  using D = CCreateComponentDlg;
  D d;
  EXPECT_EQ(run_modal(d,
                      [](CDialogBase& dlg) {
                        type_into(dlg, D::IDC_REFDES, "R5");
                        set_combo_text(dlg, D::IDC_SHAPE, "R2");
                        dlg.Item<QAbstractButton>(D::IDC_FIXED)->setChecked(true);
                        EXPECT_TRUE(dlg.GetDlgItem(D::IDC_X)->isEnabled());
                        type_into(dlg, D::IDC_X, "30000");
                        click(dlg, ID_OK);
                        EXPECT_TRUE(dlg.Showing());
                        type_into(dlg, D::IDC_X, "120");
                        type_into(dlg, D::IDC_Y, "-240");
                        click(dlg, ID_OK);
                      }),
            ID_OK);
  EXPECT_TRUE(d.FixedPosition());
  EXPECT_EQ(d.X(), 120);
  EXPECT_EQ(d.Y(), -240);
}

// ---- Change component --------------------------------------------------------------------

// A stored rotation shows in whole degrees with its side.
TEST_F(ComponentDialogs, ChangeShowsTheStoredRotation) {
  using D = CChangeComponentDlg;
  struct row {
    int16_t stored;
    const char* text;
    const char* side;
  } rows[] = {
      {-23040, "0", "Bottom"}, {5791, "90", "Top"}, {5792, "91", "Top"}, {-5760, "90", "Bottom"}};
  cmp_rec* c = cmp_by_name("R1");
  for (const row& r : rows) {
    c->rotation = r.stored;
    D d(c);
    std::string shown;
    run_modal(d, [&](CDialogBase& dlg) {
      shown = text_of(dlg, D::IDC_ROTATION) + " " + text_of(dlg, D::IDC_LAYER);
      click(dlg, ID_CANCEL);
    });
    EXPECT_EQ(shown, std::string(r.text) + " " + r.side) << r.stored;
  }
}

// "Text position>>" closes with its id, applying nothing; the next showing
// keeps the edits; Apply writes them and stays open; Cancel after that
// leaves what Apply wrote.
TEST_F(ComponentDialogs, ChangeTextPositionKeepsTheEditsAndApplyStaysOpen) {
  using D = CChangeComponentDlg;
  cmp_rec* c = cmp_by_name("R1");
  disp_flag_set(DISP_CMP_REFDES, 1);
  const std::string before = dump_design();
  D d(c);
  EXPECT_EQ(run_modal(d,
                      [](CDialogBase& dlg) {
                        EXPECT_EQ(text_of(dlg, D::IDC_REF_THICKNESS), "10");
                        type_into(dlg, D::IDC_VALUE, "47K");
                        click(dlg, D::IDC_TEXT_POSITION);
                      }),
            D::IDC_TEXT_POSITION);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(run_modal(d,
                      [](CDialogBase& dlg) {
                        EXPECT_EQ(text_of(dlg, D::IDC_VALUE), "47K");
                        click(dlg, D::IDC_APPLY);
                        EXPECT_TRUE(dlg.Showing());
                        type_into(dlg, D::IDC_VALUE, "1M");
                        click(dlg, ID_CANCEL);
                      }),
            ID_CANCEL);
  EXPECT_STREQ(c->alias, "47K");
}

// ---- Component attributes ----------------------------------------------------------------

// The keyword box and the value edit as the focus leaves them.
TEST_F(ComponentDialogs, AttributesKeywordAndValueEditing) {
  using D = CComponentAttributesDlg;
  cmp_rec* g1 = cmp_by_name("G1");
  D d;
  d.SetComponent(g1);
  EXPECT_EQ(run_modal(d,
                      [](CDialogBase& dlg) {
                        auto& a = static_cast<D&>(dlg);
                        EXPECT_EQ(text_of(dlg, D::IDC_COMPONENT), "G1");
                        // A new keyword: added with an empty value.
                        set_combo_text(dlg, D::IDC_KEYWORD, "mfr");
                        a.OnKeywordKillFocus();
                        EXPECT_EQ(a.Edited().at("MFR"), "");
                        type_into(dlg, D::IDC_VALUE, "ACME");
                        a.OnValueKillFocus();
                        EXPECT_EQ(a.Edited().at("MFR"), "ACME");
                        // An existing keyword shows its value; the next value
                        // goes under it.
                        set_combo_text(dlg, D::IDC_KEYWORD, "TOL");
                        a.OnKeywordKillFocus();
                        EXPECT_EQ(text_of(dlg, D::IDC_VALUE), "5%");
                        type_into(dlg, D::IDC_VALUE, "1%");
                        a.OnValueKillFocus();
                        EXPECT_EQ(a.Edited().at("TOL"), "1%");
                        EXPECT_EQ(a.Edited().at("MFR"), "ACME");
                        // A cleared keyword deletes the current one.
                        set_combo_text(dlg, D::IDC_KEYWORD, "PART");
                        a.OnKeywordKillFocus();
                        set_combo_text(dlg, D::IDC_KEYWORD, "");
                        a.OnKeywordKillFocus();
                        EXPECT_EQ(a.Edited().count("PART"), 0u);
                        EXPECT_EQ(a.CurrentKeyword(), "");
                        click(dlg, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(atts_text(g1), "MFR=ACME;TOL=1%;");
}

// Choosing another component after an edit asks with the first one's name:
// No discards the edit, Yes applies it. Cancel applies nothing.
TEST_F(ComponentDialogs, AttributesAskBeforeSwitching) {
  using D = CComponentAttributesDlg;
  cmp_rec* g1 = cmp_by_name("G1");
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes);
    if (yes)
      ui.yes();
    else
      ui.no();
    ui.clear_log();
    D d;
    run_modal(d, [](CDialogBase& dlg) {
      auto& a = static_cast<D&>(dlg);
      set_combo_text(dlg, D::IDC_KEYWORD, "NEW");
      a.OnKeywordKillFocus();
      auto* box = dlg.Item<QComboBox>(D::IDC_COMPONENT);
      choose(dlg, D::IDC_COMPONENT, box->findText("R1"));
      EXPECT_EQ(a.Component(), cmp_by_name("R1"));
      click(dlg, ID_CANCEL);
    });
    EXPECT_EQ(ui.questions(), std::vector<std::string>{"Update the data to component G1?"});
    EXPECT_EQ(atts_text(g1), yes ? "NEW=;PART=X1;TOL=5%;" : "PART=X1;TOL=5%;");
    EXPECT_EQ(atts_text(cmp_by_name("R1")), "");
  }
}

// ---- Search, list ------------------------------------------------------------------------

TEST_F(ComponentDialogs, SearchFindsByNameInAnyCase) {
  using D = CSearchComponentDlg;
  D d;
  EXPECT_EQ(run_modal(d,
                      [](CDialogBase& dlg) {
                        EXPECT_EQ(dlg.Item<QComboBox>(D::IDC_NAME)->count(), 3);
                        set_combo_text(dlg, D::IDC_NAME, "x9");
                        click(dlg, D::IDC_APPLY);
                        EXPECT_TRUE(dlg.Showing());
                        set_combo_text(dlg, D::IDC_NAME, "u7");
                        click(dlg, D::IDC_APPLY);
                        EXPECT_TRUE(dlg.Showing());
                        click(dlg, ID_CANCEL);
                      }),
            ID_CANCEL);
  EXPECT_EQ(d.Found(), cmp_by_name("U7"));
  EXPECT_EQ(ui.warnings(), std::vector<std::string>{"Unable to find component 'X9' in design"});
  // OK closes also when nothing is found.
  D again;
  EXPECT_EQ(run_modal(again,
                      [](CDialogBase& dlg) {
                        set_combo_text(dlg, D::IDC_NAME, "nothing");
                        click(dlg, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(again.Found(), nullptr);
}

TEST_F(ComponentDialogs, ListShowsNamesAndValuesInListOrder) {
  for (int showing = 0; showing < 2; ++showing) {
    CComponentListDlg d;
    std::vector<std::string> rows;
    run_modal(d, [&](CDialogBase&) {
      CGridList* g = d.Grid();
      for (int r = 0; r < g->GetItemCount(); ++r)
        rows.push_back(g->GetItemText(r, 0) + "=" + g->GetItemText(r, 1));
      d.EndDialog(ID_OK);
    });
    EXPECT_EQ(rows, (std::vector<std::string>{"G1=", "R1=10K", "U7="})) << showing;
  }
}

// ---- Renumber, text size -----------------------------------------------------------------

TEST_F(ComponentDialogs, RenumberPreviewFollowsTheChoices) {
  struct row {
    int direction, corner, picture;
  } rows[] = {{1, 3, 242}, {0, 0, 235}, {0, 3, 238}, {1, 0, 239}};
  using D = CComponentRenumberDlg;
  D d;
  run_modal(d, [&](CDialogBase& dlg) {
    EXPECT_EQ(text_of(dlg, D::IDC_MASK), "*");
    for (const row& r : rows) {
      choose(dlg, D::IDC_DIRECTION, r.direction);
      choose(dlg, D::IDC_CORNER, r.corner);
      EXPECT_EQ(d.PreviewId(), r.picture) << r.direction << " " << r.corner;
    }
    click(dlg, ID_CANCEL);
  });
  EXPECT_EQ(d.Runs(), 0);
}

// Apply renumbers and stays open; OK renumbers again and closes.
TEST_F(ComponentDialogs, RenumberOnApplyAndOk) {
  using D = CComponentRenumberDlg;
  b.component("R5", "R2", -600, 0);
  cmp_by_name("R1")->x = 900;  // R5, U7, R1 from left to right on one line
  D d;
  EXPECT_EQ(run_modal(d,
                      [](CDialogBase& dlg) {
                        click(dlg, D::IDC_APPLY);
                        EXPECT_TRUE(dlg.Showing());
                        click(dlg, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(d.Runs(), 2);
  EXPECT_TRUE(cmp_list_check());
  ASSERT_NE(cmp_by_name("R1"), nullptr);
  ASSERT_NE(cmp_by_name("R2"), nullptr);
  EXPECT_EQ(cmp_by_name("R1")->x, -600);
  EXPECT_EQ(cmp_by_name("R2")->x, 900);
  EXPECT_EQ(cmp_by_name("R5"), nullptr);
}

TEST_F(ComponentDialogs, TextSizeShowsAndStoresTheThickness) {
  using D = CComponentTextSizeDlg;
  cmp_text_size_set(80, 60, 12);
  D d;
  EXPECT_EQ(run_modal(d,
                      [](CDialogBase& dlg) {
                        EXPECT_EQ(text_of(dlg, D::IDC_THICKNESS), "12");
                        EXPECT_EQ(text_of(dlg, D::IDC_HEIGHT), "S 80");
                        for (const char* t : {"0", "26"}) {
                          type_into(dlg, D::IDC_THICKNESS, t);
                          click(dlg, ID_OK);
                          EXPECT_TRUE(dlg.Showing()) << t;
                        }
                        type_into(dlg, D::IDC_THICKNESS, "20");
                        click(dlg, ID_OK);
                      }),
            ID_OK);
  int h = 0, w = 0, t = 0;
  cmp_text_size_get(&h, &w, &t);
  EXPECT_EQ(t, 20);
  EXPECT_EQ(cmp_by_name("R1")->name_text.line, 200);
  EXPECT_EQ(ui.warnings().size(), 2u);
}

}  // namespace
