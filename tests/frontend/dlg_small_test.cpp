// The small dialogs on a running engine: each shown twice in a row (the
// second showing starts from the engine again), OK and Cancel, their
// checks, and the reference point picked in the view.
#include "frontend/dlg_small.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/disp_hooks.h"
#include "engine/db/layers.h"
#include "engine/db/tech.h"
#include "engine/db/units.h"
#include "engine/engine_life.h"
#include "engine/files/placement.h"
#include "engine/ui/engine_dialogs.h"
#include "engine/ui/point_input.h"
#include "frontend/dlg_support.h"
#include "frontend/qt_backend.h"
#include "frontend/zb_app.h"
#include "libs/rtl/mem.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/temp_dir.h"

namespace {

using zt::click;
using zt::run_modal;
using zt::text_of;
using zt::type_into;

// File-level, because the capture-less lambdas installed as engine callbacks can reach nothing in
// the fixture. The three variables outlive each test, so SetUp has to reset them.
std::vector<int> marks;  // origin mark calls: 1 shown, 0 hidden
int rescales = 0;
// Takes the value of res_ratio_den at the moment the rescale is called, which is the factor the
// dialog asks for, not the one already in force.
int32_t rescale_target = 0;

// Gives each test a freshly started engine holding a new design, with drawing of the origin mark
// recorded instead of shown. The tests drive a dialog through run_modal, whose callback runs while
// the dialog is open and must close it; the value returned is the button ID that ended the
// showing.
class SmallDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    marks.clear();
    rescales = 0;
    rescale_target = 0;
    // The engine has to be running before there is a design to create, and both must exist before
    // hooks, snap and view are set on them.
    engine_start();
    design_new();
    // Read, change one member and write back, so that the other display hooks keep their present
    // values.
    disp_hooks h = disp_hooks_get();
    h.origin_mark = [](int show) { marks.push_back(show); };
    disp_hooks_set(h);
    // With snap at 0 the mouse test can compare picked points exactly, and the window spans the
    // full working area of 27000 units to each side, so its scripted clicks fall inside the view.
    point_snap_set(0);
    view_win_set(-27000, -27000, 27000, 27000);
  }
  // Runs before the fixture's members are destroyed, so the scripted backend is still alive while
  // the engine shuts down.
  void TearDown() override { engine_exit(0); }
  // Static so that capture-less callbacks can call it. The returned string holds its own copy of
  // the text, because the buffer ends with this function.
  static std::string coord(int32_t v) {
    char b[COORD_TEXT_SIZE];
    return coord_to_text(v, b, 1);
  }
  static void register_rescale() {
    dlg_engine_services s;
    s.design_rescale = [] {
      ++rescales;
      rescale_target = res_ratio_den;
      // Reports success; the Apply test then expects the dialog to take the new factor as the
      // current one.
      return 1;
    };
    dlg_engine_services_set(s);
  }
  // Answers the engine's prompts from a queue filled in advance (clicks, keys, file names) and
  // logs warnings, beeps and hook calls for the tests to check.
  zt::scripted_engine_backend ui;
};

// ---- About ------------------------------------------------------------------------------

TEST(AboutTexts, VersionAndMemory) {
  // The minor number is padded to two digits and the build to four, and a build of 0 is left out
  // altogether: {6, 5, 12} gives 6.05.0012, while {5, 32, 0} gives 5.32.
  EXPECT_EQ(program_version_text(), "Version 5.32.0001");
  EXPECT_EQ(program_version_text({5, 32, 0}), "Version 5.32");
  EXPECT_EQ(program_version_text({6, 5, 12}), "Version 6.05.0012");
  // Bytes are rounded to the nearest KB, so 511 gives 0 and 512 gives 1. The last case, 3 * 2^40
  // bytes, is 3221225472 KB, which no longer fits a signed 32-bit count.
  EXPECT_EQ(memory_kb_text(0), "0 KB");
  EXPECT_EQ(memory_kb_text(511), "0 KB");
  EXPECT_EQ(memory_kb_text(512), "1 KB");
  EXPECT_EQ(memory_kb_text(int64_t{3} << 40), "3221225472 KB");
}

TEST_F(SmallDialogs, AboutShowsVersionAndMemoryAtEveryShowing) {
  CAboutDlg dlg;
  for (int showing = 0; showing < 2; ++showing) {
    EXPECT_EQ(run_modal(dlg,
                        [](CDialogBase& d) {
                          EXPECT_EQ(text_of(d, CAboutDlg::IDC_VERSION), "Version 5.32.0001");
                          // Compared inside the callback, while the dialog is open, because the
                          // amount of memory in use can be different once it has closed.
                          EXPECT_EQ(text_of(d, CAboutDlg::IDC_MEMORY_USED),
                                    memory_kb_text(mem_used()));
                          const std::string free = text_of(d, CAboutDlg::IDC_MEMORY_FREE);
                          // The amount of free memory depends on the machine, so only the form of
                          // the text is checked.
                          EXPECT_TRUE(free == "unknown" || free.ends_with(" KB")) << free;
                          EXPECT_TRUE(d.Item<QLineEdit>(CAboutDlg::IDC_VERSION)->isReadOnly());
                          click(d, ID_OK);
                        }),
              ID_OK);
  }
}

TEST_F(SmallDialogs, HelpAboutOpensTheAboutBox) {
  int shown = 0;
  // Has to be armed before the command runs: about_box returns only after the dialog has closed,
  // and it is this callback that closes it with Esc.
  zt::when_dialog_shows([&](CDialogBase& d) {
    shown = d.TemplateId();
    QTest::keyClick(&d, Qt::Key_Escape);
  });
  zb_shell_steps_get().about_box();
  EXPECT_EQ(shown, CAboutDlg::IDD);
}

// ---- Set active layers ------------------------------------------------------------------

TEST_F(SmallDialogs, ActiveLayersShowsTheRoutingLayersAndSetsThem) {
  num_layers = 4;
  // Routing layers are kept as layer numbers, while the lists go by position from top to bottom.
  // In this four-layer design number 1 stands at position 0 and number 2 at position 3, hence the
  // indexes 0 and 3 expected below.
  route_layer1_set(1);
  route_layer2_set(2);
  std::vector<std::string> names;
  for (int pos = 0; pos < num_layers; ++pos) {
    char b[64];
    layer_pos_name(pos, b, sizeof b);
    names.push_back(b);
  }
  CActiveLayersDlg dlg;
  // First showing: the bottom layer in both lists (they may be equal), OK.
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        auto* a = d.Item<QComboBox>(CActiveLayersDlg::IDC_LAYER_A);
                        auto* b = d.Item<QComboBox>(CActiveLayersDlg::IDC_LAYER_B);
                        ASSERT_EQ(a->count(), 4);
                        EXPECT_EQ(qt_to_latin1(a->itemText(1)), names[1]);
                        EXPECT_EQ(a->currentIndex(), 0);
                        EXPECT_EQ(b->currentIndex(), 3);
                        a->setCurrentIndex(3);
                        // Qt sends activated only for a choice made by the user, not for
                        // setCurrentIndex, so the signal is sent by hand to reach the dialog's
                        // handler.
                        emit a->activated(3);
                        EXPECT_EQ(static_cast<CActiveLayersDlg&>(d).LayerA(), 3);
                        EXPECT_EQ(a->count(), 4);  // refilled, not doubled
                        click(d, ID_OK);
                      }),
            ID_OK);
  // List A was moved to position 3 and list B already stood there, so OK stores the same layer
  // number twice.
  EXPECT_EQ(route_layer1_get(), layer_pos_to_num(3));
  EXPECT_EQ(route_layer2_get(), layer_pos_to_num(3));
  // Second showing starts from the engine; a choice and Cancel change nothing.
  route_layer1_set(layer_pos_to_num(1));
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        auto* a = d.Item<QComboBox>(CActiveLayersDlg::IDC_LAYER_A);
                        EXPECT_EQ(a->currentIndex(), 1);
                        a->setCurrentIndex(2);
                        emit a->activated(2);
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
  // Still position 1, although position 2 was chosen and its handler ran: the engine's routing
  // layers are written on OK, not on each choice.
  EXPECT_EQ(route_layer1_get(), layer_pos_to_num(1));
  EXPECT_EQ(route_layer2_get(), layer_pos_to_num(3));
}

// ---- Area select ------------------------------------------------------------------------

TEST_F(SmallDialogs, AreaSelectGivesTheRadioChosen) {
  // The option is the number of the radio button: 0 entire, 1 inside, 2 outside. The constructor's
  // value decides which one is checked at the first showing.
  CAreaSelectDlg dlg(nullptr, 1);
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_TRUE(d.Item<QRadioButton>(CAreaSelectDlg::IDC_INSIDE)->isChecked());
                        QTest::mouseClick(d.Item<QRadioButton>(CAreaSelectDlg::IDC_OUTSIDE),
                                          Qt::LeftButton);
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(dlg.Option(), 2);
  dlg.SetOption(0);
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_TRUE(d.Item<QRadioButton>(CAreaSelectDlg::IDC_ENTIRE)->isChecked());
                        d.Item<QRadioButton>(CAreaSelectDlg::IDC_INSIDE)->setChecked(true);
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
  // The radio moved to "inside" (1) before Cancel, yet the option keeps the value given by
  // SetOption.
  EXPECT_EQ(dlg.Option(), 0);
}

TEST_F(SmallDialogs, TheEnginesCoordinateAndAreaDialogsHaveWindows) {
  // The frame is declared before the backend that holds a pointer to it, so it is destroyed after
  // it. install() must come before the engine calls below, which reach the Qt windows through the
  // backend.
  CHostFrame frame;
  qt_backend backend(&frame);
  backend.install();
  zt::when_dialog_shows([](CDialogBase& d) {
    EXPECT_EQ(d.TemplateId(), CSpecifyCoordDlg::IDD);
    EXPECT_EQ(text_of(d, CSpecifyCoordDlg::IDC_X), coord(120));
    type_into(d, CSpecifyCoordDlg::IDC_Y, "S -600");
    click(d, ID_OK);
  });
  // Both values go in as the starting coordinate and come out as the result. Only Y is typed over,
  // so X returns as 120.
  int x = 120, y = 240;
  EXPECT_EQ(coord_dialog(&x, &y), 1);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, -600);
  zt::when_dialog_shows([](CDialogBase& d) {
    EXPECT_EQ(d.TemplateId(), CAreaSelectDlg::IDD);
    d.Item<QRadioButton>(CAreaSelectDlg::IDC_OUTSIDE)->setChecked(true);
    click(d, ID_OK);
  });
  int option = 0;
  EXPECT_EQ(area_select_dialog(&option), 1);
  EXPECT_EQ(option, 2);
  zt::when_dialog_shows([](CDialogBase& d) { click(d, ID_CANCEL); });
  // Cancel returns 0 and leaves the caller's variable alone, so the 2 from the previous call is
  // still there.
  EXPECT_EQ(area_select_dialog(&option), 0);
  EXPECT_EQ(option, 2);
}

// ---- Board reference point --------------------------------------------------------------

TEST_F(SmallDialogs, ReferencePointOkMovesThePointByTheOffsets) {
  // The fields hold offsets from this point, not the point itself, so they open at 0. Typing 100
  // for X gives 300 + 100 = 400, and Y stays 400 because its offset is 0.
  board_ref = {300, 400};
  CBoardRefPointDlg dlg;
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(text_of(d, CBoardRefPointDlg::IDC_X), coord(0));
                        type_into(d, CBoardRefPointDlg::IDC_X, "S 100");
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(board_ref.x, 400);
  EXPECT_EQ(board_ref.y, 400);
  // The mark is hidden before the point moves and drawn again afterwards; in the other order the
  // old mark would be left on the screen.
  EXPECT_EQ(marks, (std::vector<int>{0, 1}));
  EXPECT_FALSE(dlg.set_by_mouse);
  // The second showing starts at 0 again; OK with both 0 leaves the point
  // but draws the mark again.
  marks.clear();
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(text_of(d, CBoardRefPointDlg::IDC_X), coord(0));
                        EXPECT_EQ(text_of(d, CBoardRefPointDlg::IDC_Y), coord(0));
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(board_ref.x, 400);
  EXPECT_EQ(marks, (std::vector<int>{0, 1}));
  // Esc moves nothing (the dialog has no Cancel button).
  marks.clear();
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        type_into(d, CBoardRefPointDlg::IDC_Y, "S 60");
                        QTest::keyClick(&d, Qt::Key_Escape);
                      }),
            ID_CANCEL);
  // An applied offset of 60 would have given 460. The empty mark list shows that Esc does not
  // touch the drawing either.
  EXPECT_EQ(board_ref.y, 400);
  EXPECT_TRUE(marks.empty());
}

TEST_F(SmallDialogs, ReferencePointOffsetsOutsideTheLimitsKeepTheDialogOpen) {
  board_ref = {0, 0};
  CBoardRefPointDlg dlg;
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        // 30000 lies beyond the limit of 27000. The first Enter only replaces the
                        // text with the limit and beeps, leaving the point alone.
                        type_into(d, CBoardRefPointDlg::IDC_X, "S 30000");
                        zt::press_enter(d, CBoardRefPointDlg::IDC_X);
                        EXPECT_TRUE(d.Showing());
                        EXPECT_EQ(text_of(d, CBoardRefPointDlg::IDC_X), "27000");
                        EXPECT_EQ(ui.beeps(), 1);
                        EXPECT_EQ(board_ref.x, 0);
                        // The spin stops at the limit too.
                        d.Item<CSpinArrows>(CBoardRefPointDlg::IDC_X_SPIN)->Click(0);
                        EXPECT_EQ(text_of(d, CBoardRefPointDlg::IDC_X), "27000");
                        EXPECT_EQ(ui.beeps(), 2);
                        // The field now holds a value within the limits, so the same key closes
                        // the dialog with OK and the offset is applied: 0 + 27000.
                        zt::press_enter(d, CBoardRefPointDlg::IDC_X);
                      }),
            ID_OK);
  EXPECT_EQ(board_ref.x, 27000);
}

TEST_F(SmallDialogs, ReferencePointSetByMouseRepeatsThePickUntilCancelled) {
  board_ref = {0, 0};
  // Queued before the command starts, since the picks are read while it runs. Each click sets the
  // point outright, so the second replaces the first, and Esc ends the picking without undoing the
  // last one.
  ui.click(600, 1200).click(-1200, 60).key(KEY_ESC);
  zt::when_dialog_shows([](CDialogBase& d) {
    type_into(d, CBoardRefPointDlg::IDC_X, "S 500");  // not applied by the pick
    click(d, CBoardRefPointDlg::IDC_SET_BY_MOUSE);
  });
  reference_point_command(nullptr);
  EXPECT_EQ(board_ref.x, -1200);
  EXPECT_EQ(board_ref.y, 60);
  // Holds only once both clicks and the Esc have been used up, which shows that the pick was
  // repeated and did not stop after the first point.
  EXPECT_TRUE(ui.finished());
  // OK instead: no pick.
  zt::when_dialog_shows([](CDialogBase& d) { click(d, ID_OK); });
  reference_point_command(nullptr);
  EXPECT_EQ(board_ref.x, -1200);
}

// ---- Design factor ----------------------------------------------------------------------

TEST_F(SmallDialogs, DesignFactorShowsTheCurrentFactorAtEveryShowing) {
  register_rescale();
  CDesignFactorDlg dlg;
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(text_of(d, CDesignFactorDlg::IDC_CURRENT), "1");
                        EXPECT_EQ(text_of(d, CDesignFactorDlg::IDC_NEW), "1");
                        // Typed and then cancelled, so that the next showing proves the field is
                        // filled from the engine's factor and not from the text left behind.
                        type_into(d, CDesignFactorDlg::IDC_NEW, "3");
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(text_of(d, CDesignFactorDlg::IDC_NEW), "1");
                        click(d, ID_OK);  // unchanged: closes, nothing rescaled
                      }),
            ID_OK);
  EXPECT_EQ(rescales, 0);
  EXPECT_EQ(res_ratio_num, 1);
}

TEST_F(SmallDialogs, DesignFactorChecksItsField) {
  register_rescale();
  struct row {
    const char* text;
    const char* message;
  };
  // Text that does not parse and numbers out of range get different messages. 2147483648 is one
  // more than a signed 32-bit integer holds, so it counts as not a number; 0 and -5 parse but fall
  // below the least factor, 1.
  const row rows[] = {
      {"abc", "Enter a whole number."},
      {"", "Enter a whole number."},
      {"2147483648", "Enter a whole number."},
      {"0", "Enter a whole number from 1 to 2147483647."},
      {"-5", "Enter a whole number from 1 to 2147483647."},
  };
  for (const row& r : rows) {
    // Each row expects exactly one warning, so those of the row before must be gone.
    ui.clear_log();
    CDesignFactorDlg dlg;
    EXPECT_EQ(run_modal(dlg,
                        [&](CDialogBase& d) {
                          d.Item<QLineEdit>(CDesignFactorDlg::IDC_NEW)->setText(r.text);
                          click(d, ID_OK);
                          EXPECT_TRUE(d.Showing()) << r.text;
                          click(d, ID_CANCEL);
                        }),
              ID_CANCEL);
    ASSERT_EQ(ui.warnings().size(), 1u) << r.text;
    EXPECT_EQ(ui.warnings()[0], r.message);
  }
  EXPECT_EQ(rescales, 0);
}

TEST_F(SmallDialogs, DesignFactorThatLeavesTheWorkingAreaIsRefused) {
  register_rescale();
  int32_t x1, y1, x2, y2;
  design_extent(&x1, &y1, &x2, &y2);
  // Makes sure the factor used below really is too large: 27000 / 8 is 3375, and an edge at about
  // 3780 would move to about 30240, outside the limit of 27000. A smaller default board would make
  // this test meaningless.
  ASSERT_GT(x2, 27000 / 8);  // the new board: about 3780 to each side
  CDesignFactorDlg dlg;
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        type_into(d, CDesignFactorDlg::IDC_NEW, "8");
                        click(d, ID_OK);
                        EXPECT_TRUE(d.Showing());
                        ASSERT_EQ(ui.warnings().size(), 1u);
                        EXPECT_NE(ui.warnings()[0].find("working area"), std::string::npos)
                            << ui.warnings()[0];
                        // The refused entry stays in the field, so the user can correct it instead
                        // of typing it again.
                        EXPECT_EQ(text_of(d, CDesignFactorDlg::IDC_NEW), "8");
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
  // The check comes before the rescale is called, and both halves of the ratio remain 1, so a
  // refusal leaves no half-set factor.
  EXPECT_EQ(rescales, 0);
  EXPECT_EQ(res_ratio_num, 1);
  EXPECT_EQ(res_ratio_den, 1);
}

TEST_F(SmallDialogs, DesignFactorApplyRescalesAndStaysOpen) {
  register_rescale();
  CDesignFactorDlg dlg;
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        type_into(d, CDesignFactorDlg::IDC_NEW, "2");
                        click(d, CDesignFactorDlg::IDC_APPLY);
                        EXPECT_TRUE(d.Showing());
                        EXPECT_EQ(rescales, 1);
                        // During the call the denominator carries the wanted factor; once the
                        // rescale has succeeded, the numerator holds it as the current one, as
                        // checked after the dialog closes.
                        EXPECT_EQ(rescale_target, 2);
                        EXPECT_EQ(text_of(d, CDesignFactorDlg::IDC_CURRENT), "2");
                        EXPECT_EQ(text_of(d, CDesignFactorDlg::IDC_NEW), "2");
                        // New and current are both 2 by now, so OK closes without a second rescale
                        // and the count stays at 1.
                        click(d, ID_OK);  // nothing left to do
                      }),
            ID_OK);
  EXPECT_EQ(rescales, 1);
  EXPECT_EQ(res_ratio_num, 2);
  EXPECT_EQ(ui.hook_count("view_zoom 0"), 1);  // zoom to the whole board
  // The next showing shows the new factor.
  run_modal(dlg, [](CDialogBase& d) {
    EXPECT_EQ(text_of(d, CDesignFactorDlg::IDC_CURRENT), "2");
    click(d, ID_CANCEL);
  });
}

// Without register_rescale the typed 2 cannot be carried out. The dialog warns and stays open, and
// both halves of the ratio must read 1 afterwards, so the target is not left standing in the
// denominator.
TEST_F(SmallDialogs, DesignFactorWithoutARescaleKeepsTheFactor) {
  CDesignFactorDlg dlg;
  run_modal(dlg, [&](CDialogBase& d) {
    type_into(d, CDesignFactorDlg::IDC_NEW, "2");
    click(d, ID_OK);
    EXPECT_TRUE(d.Showing());
    click(d, ID_CANCEL);
  });
  ASSERT_EQ(ui.warnings().size(), 1u);
  EXPECT_EQ(res_ratio_num, 1);
  EXPECT_EQ(res_ratio_den, 1);
}

// ---- Import design rules ----------------------------------------------------------------

TEST_F(SmallDialogs, ImportDesignRulesLoadsTheChosenPart) {
  zt::TempDir dir;
  // One trace rule: code 1 with width 900 and clearance 800, the values read back from the engine
  // below.
  const std::string path = dir.write("rules.tec", "*T 1,900,800\n");
  CImportDesignRulesDlg dlg;
  // The answer to the file prompt must be queued before the dialog runs, because OK leads straight
  // to that prompt.
  ui.file(path);
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_TRUE(
                            d.Item<QRadioButton>(CImportDesignRulesDlg::IDC_CLASSES)->isChecked());
                        // The radio buttons have consecutive IDs, so a choice is the distance from
                        // IDC_CLASSES. The loop further down relies on the same numbering for 0 to
                        // 5.
                        d.Item<QRadioButton>(CImportDesignRulesDlg::IDC_CLASSES + 1)
                            ->setChecked(true);  // "Traces"
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(dlg.Choice(), 1);
  EXPECT_EQ(trc_code_width(1), 900);
  EXPECT_EQ(trc_code_clearance(1), 800);
  ASSERT_EQ(ui.dialogs().size(), 1u);
  // Searching backwards from position 0 can match only at the start, so this tests the prefix and
  // leaves the rest of the prompt open.
  EXPECT_EQ(ui.dialogs()[0].rfind("Open: ", 0), 0u) << ui.dialogs()[0];
  // Cancel asks for no file.
  EXPECT_EQ(run_modal(dlg, [](CDialogBase& d) { click(d, ID_CANCEL); }), ID_CANCEL);
  EXPECT_EQ(ui.dialogs().size(), 1u);
  // Each choice reaches its import (here the file choice is cancelled).
  for (int choice = 0; choice < 6; ++choice) {
    ui.file_cancel();
    run_modal(dlg, [choice](CDialogBase& d) {
      d.Item<QRadioButton>(CImportDesignRulesDlg::IDC_CLASSES + choice)->setChecked(true);
      click(d, ID_OK);
    });
  }
  // One prompt from the first import plus one for each of the six choices. The cancelled showing
  // added none.
  EXPECT_EQ(ui.dialogs().size(), 7u);
  EXPECT_TRUE(ui.finished());
}

// ---- Select layers ----------------------------------------------------------------------

TEST_F(SmallDialogs, SelectLayersOffersTheDesignsLayers) {
  num_layers = 4;
  // Layers 1 (top) and 2 (bottom), and bit 31 that no layer of the design has.
  CSelectLayersDlg dlg(nullptr, 0x80000003u);
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        auto box = [&d](int id) { return d.Item<QCheckBox>(id); };
                        EXPECT_TRUE(box(CSelectLayersDlg::IDC_TOP)->isChecked());
                        EXPECT_TRUE(box(CSelectLayersDlg::IDC_BOTTOM)->isChecked());
                        EXPECT_FALSE(box(1561)->isChecked());
                        for (int id : {int{CSelectLayersDlg::IDC_TOP}, 1561, 1562,
                                       int{CSelectLayersDlg::IDC_BOTTOM}})
                          EXPECT_TRUE(box(id)->isEnabled()) << id;
                        // Four layers need the top, bottom and first two inner boxes; the other 28
                        // inner boxes exist in the dialog but cannot be used.
                        for (int k = 3; k <= 30; ++k)
                          EXPECT_FALSE(box(CSelectLayersDlg::InnerBoxId(k))->isEnabled()) << k;
                        box(1562)->setChecked(true);  // "Inner 2"
                        click(d, ID_OK);
                      }),
            ID_OK);
  // The new bit comes from the layer number at position 2, not from the position or the box ID.
  // Bit 31 is gone, because the mask is built again from the design's own layers.
  EXPECT_EQ(dlg.Mask(), 0x3u | (1u << (layer_pos_to_num(2) - 1)));
  // Second showing from the mask now held; "Select all", then Cancel.
  const uint32_t held = dlg.Mask();
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_TRUE(d.Item<QCheckBox>(1562)->isChecked());
                        click(d, CSelectLayersDlg::IDC_SELECT_ALL);
                        EXPECT_TRUE(d.Item<QCheckBox>(1561)->isChecked());
                        // "Select all" passes over disabled boxes, so a layer the design lacks
                        // cannot get into the mask this way.
                        EXPECT_FALSE(d.Item<QCheckBox>(1563)->isChecked());
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
  EXPECT_EQ(dlg.Mask(), held);
  // "Deselect all" and OK: no layer.
  run_modal(dlg, [](CDialogBase& d) {
    click(d, CSelectLayersDlg::IDC_DESELECT_ALL);
    click(d, ID_OK);
  });
  EXPECT_EQ(dlg.Mask(), 0u);
}

TEST(SelectLayersBoxes, EveryPositionHasItsOwnBox) {
  // The IDs do not run evenly. Inner boxes 1 to 21 are 1560 + k, box 22 is 1590, and 23 to 30 are
  // 1559 + k, so an ID must be looked up through InnerBoxId and not computed from the first one. 0
  // means there is no such box.
  EXPECT_EQ(CSelectLayersDlg::InnerBoxId(1), 1561);
  EXPECT_EQ(CSelectLayersDlg::InnerBoxId(21), 1581);
  EXPECT_EQ(CSelectLayersDlg::InnerBoxId(22), 1590);
  EXPECT_EQ(CSelectLayersDlg::InnerBoxId(23), 1582);
  EXPECT_EQ(CSelectLayersDlg::InnerBoxId(30), 1589);
  EXPECT_EQ(CSelectLayersDlg::InnerBoxId(31), 0);
  for (int layers : {2, 4, 7, 32}) {
    std::vector<int> seen;
    // Goes through all 32 positions even for smaller designs, since those past the last layer
    // still need a box of their own to be shown disabled. With 4 layers, position 3 takes the
    // bottom box and positions 4 to 31 the inner boxes left over.
    for (int pos = 0; pos < 32; ++pos) {
      const int id = CSelectLayersDlg::BoxIdOfPosition(pos, layers);
      ASSERT_NE(id, 0) << pos;
      EXPECT_EQ(std::count(seen.begin(), seen.end(), id), 0)
          << "layers " << layers << " pos " << pos;
      seen.push_back(id);
    }
    EXPECT_EQ(CSelectLayersDlg::BoxIdOfPosition(layers - 1, layers), CSelectLayersDlg::IDC_BOTTOM);
  }
}

// ---- Specify coordinate -----------------------------------------------------------------

TEST_F(SmallDialogs, SpecifyCoordinateShowsAndReadsTheCoordinate) {
  // Sets the unit for display only; coordinates stay in engine units, 1200 to the inch. So 1200
  // reads as 25.40 mm and -2400 as -50.80.
  disp_unit = UNIT_MM;
  CSpecifyCoordDlg dlg;
  dlg.SetCoord(1200, -2400);
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(text_of(d, CSpecifyCoordDlg::IDC_X), "M 25.40");
                        EXPECT_EQ(text_of(d, CSpecifyCoordDlg::IDC_Y), "M-50.80");
                        // A unit letter typed in front overrides the display unit: I 100 is 100
                        // thousandths of an inch, which is 0.1 * 1200 = 120 units.
                        type_into(d, CSpecifyCoordDlg::IDC_X, "I 100");
                        click(d, ID_OK);
                      }),
            ID_OK);
  int32_t x = 0, y = 0;
  dlg.GetCoord(&x, &y);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, -2400);
  // Second showing: the coordinate given now, not the typed text.
  dlg.SetCoord(0, 60);
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(text_of(d, CSpecifyCoordDlg::IDC_X), "M 0.00");
                        type_into(d, CSpecifyCoordDlg::IDC_Y, "M 3");
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
  // After Cancel the dialog still gives the pair passed to SetCoord; the typed 3 mm, about 142
  // units, is dropped.
  dlg.GetCoord(&x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 60);
  // Outside the working area: the limit and a beep; the dialog stays.
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        // -700 mm is about -33071 units, past the limit of -27000. The field takes
                        // the limit, which is 22.5 inches or 571.50 mm, and the OK that follows
                        // accepts it.
                        type_into(d, CSpecifyCoordDlg::IDC_Y, "M -700");
                        zt::press_enter(d, CSpecifyCoordDlg::IDC_Y);
                        EXPECT_TRUE(d.Showing());
                        EXPECT_EQ(text_of(d, CSpecifyCoordDlg::IDC_Y), "M -571.50");
                        EXPECT_EQ(ui.beeps(), 1);
                        click(d, ID_OK);
                      }),
            ID_OK);
  dlg.GetCoord(&x, &y);
  EXPECT_EQ(y, -27000);
}

}  // namespace
