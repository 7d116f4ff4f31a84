// The pad dialogs of the shape editor on the work area: the rotation texts,
// "Change pad settings" (shown values, a taken pad number refused with the
// pad unchanged, OK writing number, code, rotation and layers, all 32
// layers offered without touching the design's count) and "Place pads"
// (a row with pitch in mils, the numbering going on in the next dialog,
// steps, the fixed position switching Apply, a step of 0 refused).
#include "frontend/dlg_pad.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/host_glue.h"
#include "engine/db/shape.h"
#include "engine/db/units.h"
#include "engine/edit/shape_editor.h"
#include "engine/engine_life.h"
#include "frontend/dlg_small.h"
#include "frontend/dlg_support.h"
#include "support/engine/check_boards.h"
#include "support/engine/scripted_engine_backend.h"

namespace {

using zt::click;
using zt::run_modal;
using zt::type_into;

// Angles are stored in 64ths of a degree, so 5760 is 90. They round to the nearest degree with
// halves going up, and the result is brought into 0 to 359: 5791 is 90.48 and shows 90, 5792 is
// 90.5 and shows 91, -32 is -0.5 and shows 0, and -33 rounds to -1, shown as 359.
TEST(PadRotation, TextsAndAnglesComeOutInWholeDegreesFrom0To359) {
  const struct {
    int32_t angle64;
    int shown;
  } angles[] = {{0, 0},     {5760, 90}, {-5760, 270}, {5791, 90},
                {5792, 91}, {-32, 0},   {-33, 359},   {23040, 0}};
  for (const auto& a : angles) EXPECT_EQ(pad_rotation_shown(a.angle64), a.shown) << a.angle64;
  // The number at the start of the text counts and what follows it is ignored; a text without one
  // gives 0. Whole turns are taken off or added, so 450 gives 90 and -90 gives 270.
  const struct {
    const char* text;
    int degrees;
  } texts[] = {{"450", 90}, {"90 Degrees", 90}, {"-90", 270}, {"", 0},
               {"abc", 0},  {"720", 0},         {" 180", 180}};
  for (const auto& t : texts) EXPECT_EQ(pad_rotation_degrees(t.text), t.degrees) << t.text;
}

// Gives each test a two-layer design and a work area with two pads: "1" at (0, 0) turned by -90
// degrees and "2" at (100, 0) without rotation. The tests address them by index, 0 and 1, in the
// order they were added.
class PadDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    zt::check_tech(2);
    shape_work_clear();
    shape_pin p{zt::TH, -5760, 0xFFFFFFFFu, 0, 0};
    ASSERT_EQ(shape_work_pin_add(p, "1"), 0);
    p.x = 100;
    p.rotation = 0;
    ASSERT_EQ(shape_work_pin_add(p, "2"), 0);
  }
  // The work area is freed while the engine is still running, so this has to come before
  // engine_exit.
  void TearDown() override {
    shape_work_free();
    engine_exit(0);
  }
  // Writes the pads as name@x,y in the order of the work area, so one comparison covers number,
  // place, count and order.
  static std::vector<std::string> pins() {
    std::vector<std::string> out;
    for (int i = 0; i < shape_work_pad_count; ++i)
      out.push_back(std::string(shape_work_pin_name(i)) + "@" +
                    std::to_string(shape_work_pads[i].x) + "," +
                    std::to_string(shape_work_pads[i].y));
    return out;
  }
  zt::scripted_engine_backend ui;
};

// ---- Change pad settings ---------------------------------------------------------------------

TEST_F(PadDialogs, ChangePadShowsThePadAndATakenNumberLeavesItUnchanged) {
  // The dialog works on the pad through this pointer, so the test copies the pad beforehand and
  // compares with the copy after Cancel.
  CChangePadDlg dlg(&shape_work_pads[0]);
  const shape_pin before = shape_work_pads[0];
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        EXPECT_EQ(zt::text_of(d, CChangePadDlg::IDC_NUMBER), "1");
                        // The stored -5760 is -90 degrees, which the dialog shows as 270.
                        EXPECT_EQ(zt::text_of(d, CChangePadDlg::IDC_ROTATION), "270");
                        EXPECT_EQ(d.Item<QComboBox>(CChangePadDlg::IDC_CODE)->currentIndex(),
                                  zt::TH);
                        // "2" is the number of the other pad. OK has to refuse it with one warning
                        // and stay open, and Cancel must then leave number and rotation as they
                        // were.
                        type_into(d, CChangePadDlg::IDC_NUMBER, "2");
                        click(d, ID_OK);
                        EXPECT_TRUE(d.isVisible());
                        EXPECT_EQ(ui.warnings().size(), 1u);
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
  EXPECT_EQ(pins(), (std::vector<std::string>{"1@0,0", "2@100,0"}));
  EXPECT_EQ(shape_work_pads[0].rotation, before.rotation);
}

// Shows the same dialog object twice. In the second round the pad already is "A7" and the same
// number is typed again, so a pad's own number must not be taken for a duplicate; the check for no
// warnings at the end covers that.
TEST_F(PadDialogs, ChangePadOkWritesNumberCodeRotationAndLayersTwice) {
  CChangePadDlg dlg(&shape_work_pads[1]);
  for (int showing = 0; showing < 2; ++showing) {
    EXPECT_EQ(
        run_modal(dlg,
                  [&](CDialogBase& d) {
                    // The second showing shows what the first wrote.
                    EXPECT_EQ(zt::text_of(d, CChangePadDlg::IDC_NUMBER), showing ? "A7" : "2");
                    type_into(d, CChangePadDlg::IDC_NUMBER, "A7");
                    // The list is indexed by pad code, so the code itself serves as the row.
                    d.Item<QComboBox>(CChangePadDlg::IDC_CODE)->setCurrentIndex(zt::SMD);
                    d.Item<QComboBox>(CChangePadDlg::IDC_ROTATION)->setEditText("450");
                    // All 32 layers are offered; the design keeps its own
                    // count meanwhile.
                    zt::when_dialog_shows([](CDialogBase& s) {
                      EXPECT_EQ(s.TemplateId(), CSelectLayersDlg::IDD);
                      // The design has two layers, yet inner box 30 is enabled. The dialog must
                      // offer the full set without raising num_layers to get it.
                      EXPECT_EQ(num_layers, 2);
                      EXPECT_TRUE(s.GetDlgItem(CSelectLayersDlg::InnerBoxId(30))->isEnabled());
                      // The pad starts with a mask of 32 set bits, so the boxes are cleared first;
                      // the top layer alone then gives mask 1.
                      click(s, CSelectLayersDlg::IDC_DESELECT_ALL);
                      zt::click(s, CSelectLayersDlg::IDC_TOP);
                      click(s, ID_OK);
                    });
                    // The layer dialog runs inside this click, which is why the action for it was
                    // queued before.
                    click(d, CChangePadDlg::IDC_LAYERS);
                    EXPECT_EQ(dlg.LayerMask(), 1u);
                    click(d, ID_OK);
                  }),
        ID_OK);
  }
  EXPECT_STREQ(shape_work_pin_name(1), "A7");
  EXPECT_STREQ(shape_work_pin_name(0), "1");
  EXPECT_EQ(shape_work_pads[1].pad_code, zt::SMD);
  // 450 degrees is a full turn and 90, and 90 x 64 = 5760.
  EXPECT_EQ(shape_work_pads[1].rotation, 5760);
  EXPECT_EQ(shape_work_pads[1].layers, 1u);
  EXPECT_TRUE(ui.warnings().empty());
}

// ---- Place pads -------------------------------------------------------------------------------

class PlacePads : public PadDialogs {
 protected:
  // Empties the work area of the two pads the base adds, so the expected lists hold just what the
  // dialog placed. The modified flag goes to 0 because the dialog starts its numbering again for
  // an unmodified shape.
  void SetUp() override {
    PadDialogs::SetUp();
    shape_work_clear();
    shape_edit_modified = 0;
  }
  // Fills the dialog for a row at a fixed position and presses OK.
  int place(const char* number, const char* upto, const char* step, const char* x_pitch,
            int32_t x = 0) {
    return run_modal(dlg, [=](CDialogBase& d) {
      // The position fields are enabled only with the fixed position, so the box is clicked before
      // X and Y are typed.
      d.Item<QCheckBox>(CPlacePadsDlg::IDC_FIXED)->click();
      type_into(d, CPlacePadsDlg::IDC_NUMBER, number);
      type_into(d, CPlacePadsDlg::IDC_UPTO, upto);
      type_into(d, CPlacePadsDlg::IDC_STEP, step);
      type_into(d, CPlacePadsDlg::IDC_X_PITCH, x_pitch);
      type_into(d, CPlacePadsDlg::IDC_X, std::to_string(x));
      type_into(d, CPlacePadsDlg::IDC_Y, "0");
      click(d, ID_OK);
      // A refused OK leaves the dialog open and it is cancelled here, so place() returns ID_CANCEL
      // for a refusal instead of waiting in the dialog's loop.
      if (d.isVisible()) click(d, ID_CANCEL);
    });
  }
  CPlacePadsDlg dlg;
};

TEST_F(PlacePads, ARowInMilsAndTheNextDialogGoesOnWithTheNumbering) {
  board_unit_set(0);
  EXPECT_EQ(place("a1", "4", "1", "I100"), ID_OK);
  EXPECT_EQ(pins(), (std::vector<std::string>{"A1@0,0", "A2@120,0", "A3@240,0", "A4@360,0"}));
  EXPECT_EQ(place_pads_values().number, "A5");
  run_modal(dlg, [](CDialogBase& d) {
    EXPECT_EQ(zt::text_of(d, CPlacePadsDlg::IDC_NUMBER), "A5");
    EXPECT_EQ(zt::text_of(d, CPlacePadsDlg::IDC_UPTO), "5");
    EXPECT_EQ(zt::text_of(d, CPlacePadsDlg::IDC_STEP), "1");
    click(d, ID_CANCEL);
  });
  // A shape not modified starts the numbering again.
  shape_edit_modified = 0;
  // The same dialog object, which offered A5 a moment ago, has to begin at 1 once the flag is 0.
  run_modal(dlg, [](CDialogBase& d) {
    EXPECT_EQ(zt::text_of(d, CPlacePadsDlg::IDC_NUMBER), "1");
    click(d, ID_CANCEL);
  });
}

// The pitch goes with each pad placed and not with each number passed over: 2, 4, 6 and 8 stand
// 100 apart, not 200.
TEST_F(PlacePads, AStepOfTwoPlacesEveryOtherNumberAndAStepOfZeroIsRefused) {
  EXPECT_EQ(place("2", "8", "2", "100"), ID_OK);
  EXPECT_EQ(pins(), (std::vector<std::string>{"2@0,0", "4@100,0", "6@200,0", "8@300,0"}));
  const std::vector<std::string> before = pins();
  // The numbers 20 to 30 and the start at x = 1000 are free, so the step of 0 is the one reason
  // left for a refusal.
  EXPECT_EQ(place("20", "30", "0", "100", 1000), ID_CANCEL);
  EXPECT_EQ(pins(), before);
  EXPECT_EQ(ui.warnings().size(), 1u);
}

TEST_F(PlacePads, ApplyAndThePositionAreEnabledOnlyWithTheFixedPosition) {
  run_modal(dlg, [](CDialogBase& d) {
    auto* fixed = d.Item<QCheckBox>(CPlacePadsDlg::IDC_FIXED);
    EXPECT_FALSE(fixed->isChecked());
    for (int id :
         {int{CPlacePadsDlg::IDC_APPLY}, int{CPlacePadsDlg::IDC_X}, int{CPlacePadsDlg::IDC_Y_SPIN}})
      EXPECT_FALSE(d.GetDlgItem(id)->isEnabled()) << id;
    fixed->click();
    for (int id :
         {int{CPlacePadsDlg::IDC_APPLY}, int{CPlacePadsDlg::IDC_X}, int{CPlacePadsDlg::IDC_Y_SPIN}})
      EXPECT_TRUE(d.GetDlgItem(id)->isEnabled()) << id;
    // Apply places and the dialog stays.
    type_into(d, CPlacePadsDlg::IDC_NUMBER, "7");
    // First and last number are the same, which places a single pad.
    type_into(d, CPlacePadsDlg::IDC_UPTO, "7");
    click(d, CPlacePadsDlg::IDC_APPLY);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(shape_work_pad_count, 1);
    // Cancel closes the dialog but does not take back what Apply placed: the pad is still there
    // afterwards and the next number offered is 8.
    click(d, ID_CANCEL);
  });
  EXPECT_STREQ(shape_work_pin_name(0), "7");
  EXPECT_EQ(place_pads_values().number, "8");
}

}  // namespace
