// The component dialogs on a running engine: the rotation and designator
// rules of "Create component" and "Change component", what each shows on two
// showings, OK, Cancel and Apply, and their shape browser (the design's shapes,
// the shipped library, another design file, the reload question and a file
// that cannot be read); the keyword and value editing of
// "Component attributes" with the question before switching; "Search
// component", "Component list", the renumber preview and the text sizes.
#include "frontend/dlg_component.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/shape.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/edit/component_new.h"
#include "engine/edit/shape_editor.h"
#include "engine/engine_life.h"
#include "engine/files/design_io.h"
#include "engine/files/shplib.h"
#include "frontend/dlg_component2.h"
#include "frontend/dlg_gridlist.h"
#include "frontend/dlg_support.h"
#include "support/engine/check_boards.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/temp_dir.h"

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

// A source radio button chosen as the user clicks it.
void source(CDialogBase& d, int id) {
  auto* r = d.Item<QRadioButton>(id);
  ASSERT_NE(r, nullptr) << id;
  r->click();
}

int row_of(const QListWidget* list, const std::string& text) {
  for (int i = 0; i < list->count(); ++i)
    if (qt_to_latin1(list->item(i)->text()) == text) return i;
  return -1;
}

// The browser's file and shape chosen in its lists (false when either is
// not listed).
bool pick(CComponentBrowseDlg& d, const std::string& file, const std::string& shape) {
  const int f = row_of(d.GetFileList(), file);
  if (f < 0) return false;
  d.GetFileList()->setCurrentRow(f);
  const int s = row_of(d.GetShapeList(), shape);
  if (s < 0) return false;
  d.GetShapeList()->setCurrentRow(s);
  return true;
}

std::string shipped_folder() {
  const char* p = lib_path_by_slot(LIB_SLOT_SHIPPED);
  return p ? std::filesystem::path(p).parent_path().string() : std::string();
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
  // A design file in the temporary folder with shape `name` (three pins
  // 200 apart), written by the design writer; the design in memory is
  // rebuilt as the fixture made it.
  std::string other_design(const char* file, const char* name) {
    const std::string keep = dump_design();
    design_new();
    zt::board_builder o = zt::check_tech();
    o.shape({name,
             {{"1", zt::TH, -200, 0}, {"2", zt::TH, 0, 0}, {"3", zt::TH, 200, 0}},
             {{-260, -60}, {260, -60}, {260, 60}, {-260, 60}, {-260, -60}},
             {},
             {}});
    const std::string path = dir.file(file);
    EXPECT_EQ(design_save(path.c_str()), 0);
    design_new();
    TearDown();
    SetUp();
    EXPECT_EQ(dump_design(), keep);
    return path;
  }

  zt::scripted_engine_backend ui;
  zt::board_builder b;
  zt::TempDir dir;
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

// ---- The shape browser -------------------------------------------------------------------

// Two showings: each opens on the design's shapes; the library source lists
// the shipped library's files and shapes, Show follows what is chosen and
// previews the library entry; OK loads the chosen library shape into the
// design; the next showing is on the design's shapes again with that shape
// proposed and the library folder kept.
TEST_F(ComponentDialogs, CreateBrowsesTheLibraryOnTwoShowings) {
  using D = CCreateComponentDlg;
  const std::string folder = shipped_folder();
  ASSERT_FALSE(folder.empty());
  ASSERT_EQ(find_shape("SOIC14"), nullptr);
  {
    D d;
    EXPECT_EQ(run_modal(d,
                        [&](CDialogBase& dlg) {
                          EXPECT_TRUE(dlg.Item<QRadioButton>(D::IDC_LOCAL)->isChecked());
                          EXPECT_TRUE(dlg.GetDlgItem(D::IDC_SHAPE)->isEnabled());
                          EXPECT_FALSE(d.GetShowButton()->isEnabled());
                          set_combo_text(dlg, D::IDC_SHAPE, "R2");
                          EXPECT_TRUE(d.GetShowButton()->isEnabled());
                          d.SetFolder(SHAPE_SOURCE_LIBRARY, folder);
                          source(dlg, D::IDC_LIBRARY);
                          EXPECT_FALSE(dlg.GetDlgItem(D::IDC_SHAPE)->isEnabled());
                          EXPECT_FALSE(d.GetShowButton()->isEnabled());
                          type_into(dlg, D::IDC_REFDES, "IC1");
                          ASSERT_TRUE(pick(d, LIB_SHIPPED_NAME, "SOIC14"));
                          EXPECT_TRUE(d.GetShowButton()->isEnabled());
                          zt::when_dialog_shows([](CDialogBase& p) {
                            EXPECT_EQ(p.TemplateId(), CShapePreviewDlg::IDD);
                            EXPECT_STREQ(shape_work_name, "SOIC14");
                            click(p, ID_OK);
                          });
                          click(dlg, D::IDC_SHOW);
                          // The preview leaves the design as it was.
                          EXPECT_EQ(find_shape("SOIC14"), nullptr);
                          click(dlg, ID_OK);
                        }),
              ID_OK);
    EXPECT_EQ(d.ShapeName(), "SOIC14");
  }
  const shape_rec* loaded = find_shape("SOIC14");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->pin_count, 14);
  EXPECT_TRUE(ui.warnings().empty());
  D d;
  run_modal(d, [&](CDialogBase& dlg) {
    EXPECT_TRUE(dlg.Item<QRadioButton>(D::IDC_LOCAL)->isChecked());
    EXPECT_EQ(text_of(dlg, D::IDC_SHAPE), "SOIC14");
    EXPECT_TRUE(d.GetShowButton()->isEnabled());  // now a shape in memory
    source(dlg, D::IDC_LIBRARY);
    EXPECT_EQ(d.Folder(SHAPE_SOURCE_LIBRARY), folder);
    EXPECT_GE(row_of(d.GetFileList(), LIB_SHIPPED_NAME), 0);
    click(dlg, ID_CANCEL);
  });
}

// A shape of another design file: listed from the file and loaded into the
// design on OK; the shape list's double click takes it as OK does.
TEST_F(ComponentDialogs, CreateTakesAShapeOfAnotherDesignFile) {
  using D = CCreateComponentDlg;
  other_design("other.ddf", "TRI3");
  ASSERT_EQ(find_shape("TRI3"), nullptr);
  D d;
  EXPECT_EQ(run_modal(d,
                      [&](CDialogBase& dlg) {
                        d.SetFolder(SHAPE_SOURCE_DESIGN, dir.path().string());
                        source(dlg, D::IDC_DESIGN);
                        type_into(dlg, D::IDC_REFDES, "Q1");
                        ASSERT_TRUE(pick(d, "other.ddf", "TRI3"));
                        emit d.GetShapeList()->itemDoubleClicked(d.GetShapeList()->currentItem());
                      }),
            ID_OK);
  EXPECT_EQ(d.ShapeName(), "TRI3");
  ASSERT_NE(find_shape("TRI3"), nullptr);
  EXPECT_EQ(find_shape("TRI3")->pin_count, 3);
  EXPECT_TRUE(ui.warnings().empty());
}

// A shape of the chosen name already in memory: No keeps the one in memory,
// Yes reloads it from the file (every component on it follows).
TEST_F(ComponentDialogs, AShapeAlreadyInMemoryIsReplacedOnlyAfterYes) {
  using D = CCreateComponentDlg;
  other_design("same.ddf", "R2");
  const std::string before = dump_design();
  for (const bool yes : {false, true}) {
    yes ? ui.yes() : ui.no();
    D d;
    EXPECT_EQ(run_modal(d,
                        [&](CDialogBase& dlg) {
                          d.SetFolder(SHAPE_SOURCE_DESIGN, dir.path().string());
                          source(dlg, D::IDC_DESIGN);
                          type_into(dlg, D::IDC_REFDES, "R9");
                          ASSERT_TRUE(pick(d, "same.ddf", "R2"));
                          click(dlg, ID_OK);
                        }),
              ID_OK)
        << yes;
    EXPECT_EQ(ui.questions().size(), yes ? 2u : 1u);
    EXPECT_EQ(d.ShapeName(), "R2");
    if (!yes) {
      EXPECT_EQ(dump_design(), before);
    }
  }
  // The file's R2 has three pins; the components stay on a shape named R2.
  ASSERT_NE(find_shape("R2"), nullptr);
  EXPECT_NE(dump_design(), before);
  EXPECT_EQ(cmp_by_name("R1")->shape, find_shape("R2"));
}

// A file that cannot be read when OK is pressed (replaced after it was
// listed): "Error reading shape from file.", the dialog stays with the
// user's choice and the design is unchanged; both dialogs.
TEST_F(ComponentDialogs, AnUnreadableFileGivesTheErrorAndKeepsTheDialog) {
  const std::string path = other_design("gone.ddf", "TRI3");
  const std::string before = dump_design();
  auto choose_then_break = [&](CComponentBrowseDlg& d, CDialogBase& dlg) {
    d.SetFolder(SHAPE_SOURCE_DESIGN, dir.path().string());
    source(dlg, CComponentBrowseDlg::IDC_DESIGN);
    ASSERT_TRUE(pick(d, "gone.ddf", "TRI3"));
    dir.write("gone.ddf", "not a design\n");
    click(dlg, ID_OK);
    EXPECT_TRUE(dlg.Showing());
    EXPECT_EQ(row_of(d.GetShapeList(), "TRI3"), d.GetShapeList()->currentRow());
    click(dlg, ID_CANCEL);
  };
  {
    CCreateComponentDlg d;
    EXPECT_EQ(run_modal(d,
                        [&](CDialogBase& dlg) {
                          type_into(dlg, CCreateComponentDlg::IDC_REFDES, "Q1");
                          choose_then_break(d, dlg);
                        }),
              ID_CANCEL);
  }
  ASSERT_EQ(ui.warnings().size(), 1u);
  EXPECT_EQ(ui.warnings()[0], "Error reading shape from file.");
  EXPECT_EQ(dump_design(), before);
  other_design("gone.ddf", "TRI3");
  CChangeComponentDlg c(cmp_by_name("R1"));
  EXPECT_EQ(run_modal(c, [&](CDialogBase& dlg) { choose_then_break(c, dlg); }), ID_CANCEL);
  EXPECT_EQ(ui.warnings().size(), 2u);
  EXPECT_EQ(dump_design(), before);
  (void)path;
}

// "Change component" gives a component a shape of the shipped library;
// with no shape in memory but the board outline it opens on the library
// with "Local" disabled, while "Create component" opens on "Local" with
// nothing to show.
TEST_F(ComponentDialogs, ChangeTakesALibraryShapeAndWithoutLocalShapesOpensOnTheLibrary) {
  using D = CChangeComponentDlg;
  cmp_rec* r1 = cmp_by_name("R1");
  ui.no();  // only R1 takes the new shape
  D d(r1);
  EXPECT_EQ(run_modal(d,
                      [&](CDialogBase& dlg) {
                        EXPECT_TRUE(dlg.Item<QRadioButton>(D::IDC_LOCAL)->isChecked());
                        EXPECT_EQ(text_of(dlg, D::IDC_SHAPE), "R2");
                        d.SetFolder(SHAPE_SOURCE_LIBRARY, shipped_folder());
                        source(dlg, D::IDC_LIBRARY);
                        ASSERT_TRUE(pick(d, LIB_SHIPPED_NAME, "R0805"));
                        click(dlg, ID_OK);
                      }),
            ID_OK);
  ASSERT_NE(r1->shape, nullptr);
  EXPECT_STREQ(r1->shape->name, "R0805");
  EXPECT_STREQ(cmp_by_name("U7")->shape->name, "R2");
  EXPECT_TRUE(ui.errors().empty());

  design_new();
  b = zt::check_tech();
  b.shape({"BOARD", {}, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}}, {}, {}});
  D none(nullptr);
  run_modal(none, [&](CDialogBase& dlg) {
    EXPECT_TRUE(dlg.Item<QRadioButton>(D::IDC_LIBRARY)->isChecked());
    EXPECT_FALSE(dlg.GetDlgItem(D::IDC_LOCAL)->isEnabled());
    EXPECT_FALSE(dlg.GetDlgItem(D::IDC_SHAPE)->isEnabled());
    click(dlg, ID_CANCEL);
  });
  CCreateComponentDlg create;
  run_modal(create, [&](CDialogBase& dlg) {
    EXPECT_TRUE(dlg.Item<QRadioButton>(CCreateComponentDlg::IDC_LOCAL)->isChecked());
    EXPECT_EQ(dlg.Item<QComboBox>(CCreateComponentDlg::IDC_SHAPE)->count(), 0);
    EXPECT_FALSE(create.GetShowButton()->isEnabled());
    click(dlg, ID_CANCEL);
  });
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
