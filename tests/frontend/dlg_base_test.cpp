// The dialog framework: showings that start from the engine's values, OK
// and Cancel, the data exchange with its messages, buttons that end the
// dialog with their own id, picks in the view from inside a button, and the
// front end's busy state while a dialog is open.
#include "frontend/dlg_base.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/units.h"
#include "engine/engine_life.h"
#include "engine/ui/point_input.h"
#include "frontend/dlg_support.h"
#include "frontend/qt_backend.h"
#include "host/evq.h"
#include "support/engine/scripted_engine_backend.h"

namespace {

using zt::click;
using zt::run_modal;
using zt::text_of;
using zt::type_into;

// What the test dialog shows: the "engine's" values.
struct engine_values {
  int32_t count = 5;         // 1..10
  uint32_t size = 300;       // 0..1000
  double ratio = 0.5;        // 0..1
  std::string name = "GND";  // at most 5 characters
  int flag = 1;
  int side = 2;  // radio 0..2
  int pick = 1;  // combo index
  std::string layer = "Bottom";
  int32_t x = 0, y = 0;  // a point picked in the view
};
// Shared by the whole file: SetUp puts the defaults back, a test may change it between showings,
// and FormDialog copies it into its own v when a showing starts.
engine_values engine;

enum : int {
  IDC_COUNT = 10,
  IDC_SIZE = 11,
  IDC_RATIO = 12,
  IDC_NAME = 13,
  IDC_FLAG = 14,
  IDC_SIDE = 20,  // 20, 21, 22
  IDC_PICK = 30,
  IDC_LAYER = 31,
  IDC_X = 32,
  IDC_Y = 33,
  IDC_FROM_SCREEN = 40,  // ends the dialog; the caller picks
  IDC_PICK_HERE = 41,    // picks from inside the button
};

// A form with one control of each kind. A showing copies the engine's values into v,
// DoDataExchange carries v to the controls and back, and the tests read v afterwards to see what
// was accepted. Its two pick buttons show the two ways to get a point from the view: ending the
// dialog with the button's id so that the caller picks, or picking while the button's handler is
// still running.
class FormDialog : public CDialogBase {
 public:
  // pick_style: the engine is read only at the first showing, so that the
  // user's input survives the picks between showings.
  explicit FormDialog(bool pick_style = false)
      : CDialogBase(9000, "Form"), pick_style_(pick_style) {
    MakeEdit(IDC_COUNT);
    MakeEdit(IDC_SIZE);
    MakeEdit(IDC_RATIO);
    MakeEdit(IDC_NAME);
    MakeCheck(IDC_FLAG, "Flag");
    // The three buttons take consecutive ids from IDC_SIDE on, and the exchanged value is the
    // index in the group: side 2 is the button with id 22.
    MakeRadioGroup(IDC_SIDE, {"Left", "Middle", "Right"});
    QComboBox* pick = MakeCombo(IDC_PICK);
    pick->addItems({"One", "Two", "Three"});
    // This combo can be edited, so its value is exchanged as text and may be one that is not in
    // the list; the one above is exchanged as an index.
    QComboBox* layer = MakeCombo(IDC_LAYER, true);
    layer->addItems({"Top", "Bottom"});
    MakeEdit(IDC_X);
    MakeEdit(IDC_Y);
    MakeButton(ID_OK, "OK", true);
    MakeButton(ID_CANCEL, "Cancel");
    MakeButton(IDC_FROM_SCREEN, "From screen >>");
    MakeButton(IDC_PICK_HERE, "Pick");
    // The controls are read into v before the dialog ends, so that a later showing can start from
    // what the user typed. If a field fails its check, the dialog stays open.
    OnButton(IDC_FROM_SCREEN, [this] {
      if (UpdateData(true)) EndDialog(IDC_FROM_SCREEN);
    });
    // Reads the controls first: the load after the pick writes the whole of v back, and would
    // otherwise overwrite the user's typing with old values.
    OnButton(IDC_PICK_HERE, [this] {
      if (!UpdateData(true)) return;
      // The pick works on copies, so v keeps its point when the pick ends in any other way than
      // with a cursor point.
      int32_t px = v.x, py = v.y;
      if (RunEngineInput([&] { return get_point(MSG_NONE, &px, &py); }) == POINT_CURSOR) {
        v.x = px;
        v.y = py;
        UpdateData(false);
      }
    });
  }
  engine_values v;

 protected:
  void OnInitDialog() override {
    // In pick style the second and later showings keep v, with the input read by the button and
    // the point the caller put there. The showing is already counted here, so the first one sees
    // 1.
    if (!pick_style_ || Showings() == 1) v = engine;
    CDialogBase::OnInitDialog();
  }
  // Serves both directions, the load and the read. Each check follows the exchange of its own
  // field, so that a failure is put down to that field and the focus goes to it.
  void DoDataExchange(CDataExchange& dx) override {
    DDX_Text(dx, IDC_COUNT, v.count);
    DDV_MinMaxInt(dx, v.count, 1, 10);
    DDX_Text(dx, IDC_SIZE, v.size);
    DDV_MinMaxUInt(dx, v.size, 0, 1000);
    DDX_Text(dx, IDC_RATIO, v.ratio);
    DDV_MinMaxDouble(dx, v.ratio, 0, 1);
    DDX_Text(dx, IDC_NAME, v.name);
    DDV_MaxChars(dx, v.name, 5);
    DDX_Check(dx, IDC_FLAG, v.flag);
    DDX_Radio(dx, IDC_SIDE, v.side);
    DDX_CBIndex(dx, IDC_PICK, v.pick);
    DDX_CBString(dx, IDC_LAYER, v.layer);
    DDX_Text(dx, IDC_X, v.x);
    DDX_Text(dx, IDC_Y, v.y);
  }

 private:
  bool pick_style_;
};

class DialogBase : public ::testing::Test {
 protected:
  void SetUp() override {
    // The values are global and tests change them (one sets the count to 7), so each test needs
    // them reset.
    engine = engine_values{};
    engine_start();
    design_new();
    // No snap, and a window that holds the scripted points: a click at 300, -420 must come back as
    // exactly that.
    point_snap_set(0);
    view_win_set(-27000, -27000, 27000, 27000);
  }
  void TearDown() override { engine_exit(0); }
  // A member of the fixture, so it exists before SetUp starts the engine and until after TearDown
  // has ended it.
  zt::scripted_engine_backend ui;
};

TEST_F(DialogBase, EachShowingStartsFromTheEngineAndOkReadsTheControls) {
  FormDialog dlg;
  // First showing: the user changes everything, then cancels.
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(text_of(d, IDC_COUNT), "5");
                        EXPECT_EQ(text_of(d, IDC_SIZE), "300");
                        EXPECT_EQ(text_of(d, IDC_RATIO), "0.5");
                        EXPECT_EQ(text_of(d, IDC_NAME), "GND");
                        EXPECT_TRUE(d.Item<QCheckBox>(IDC_FLAG)->isChecked());
                        EXPECT_TRUE(d.Item<QRadioButton>(IDC_SIDE + 2)->isChecked());
                        EXPECT_EQ(d.Item<QComboBox>(IDC_PICK)->currentIndex(), 1);
                        EXPECT_EQ(text_of(d, IDC_LAYER), "Bottom");
                        type_into(d, IDC_COUNT, "9");
                        type_into(d, IDC_NAME, "VCC");
                        d.Item<QCheckBox>(IDC_FLAG)->setChecked(false);
                        d.Item<QRadioButton>(IDC_SIDE)->setChecked(true);
                        d.Item<QComboBox>(IDC_PICK)->setCurrentIndex(2);
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
  // The 9 typed above never reached v, which still has the 5 copied when the showing began.
  EXPECT_EQ(dlg.v.count, 5);  // Cancel reads nothing back
  EXPECT_EQ(dlg.Showings(), 1);
  // Second showing of the same object: the engine's values again, not the
  // leftovers of the first; this time OK.
  engine.count = 7;
  // Only the count differs in the engine now, so a VCC or a cleared check box here would be a
  // leftover of the cancelled showing.
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(text_of(d, IDC_COUNT), "7");
                        EXPECT_EQ(text_of(d, IDC_NAME), "GND");
                        EXPECT_TRUE(d.Item<QCheckBox>(IDC_FLAG)->isChecked());
                        EXPECT_TRUE(d.Item<QRadioButton>(IDC_SIDE + 2)->isChecked());
                        EXPECT_EQ(d.Item<QComboBox>(IDC_PICK)->currentIndex(), 1);
                        // These inputs lie at the edges of what is accepted: blanks around a
                        // number, the upper limit itself, and an exponent (1e-1 is read as 0.1).
                        type_into(d, IDC_COUNT, " 3 ");
                        type_into(d, IDC_SIZE, "1000");
                        type_into(d, IDC_RATIO, "1e-1");
                        type_into(d, IDC_NAME, "A12");
                        d.Item<QRadioButton>(IDC_SIDE + 1)->setChecked(true);
                        // Not an entry of the list: the text itself must come back, not a
                        // selection.
                        d.Item<QComboBox>(IDC_LAYER)->setEditText("Inner 3");
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(dlg.Showings(), 2);
  EXPECT_EQ(dlg.v.count, 3);
  EXPECT_EQ(dlg.v.size, 1000u);
  EXPECT_DOUBLE_EQ(dlg.v.ratio, 0.1);
  EXPECT_EQ(dlg.v.name, "A12");
  EXPECT_EQ(dlg.v.side, 1);
  EXPECT_EQ(dlg.v.layer, "Inner 3");
  EXPECT_TRUE(ui.warnings().empty());
}

TEST_F(DialogBase, EscapeAndTheCloseBoxAreCancel) {
  FormDialog dlg;
  EXPECT_EQ(run_modal(dlg, [](CDialogBase& d) { QTest::keyClick(&d, Qt::Key_Escape); }), ID_CANCEL);
  EXPECT_EQ(run_modal(dlg, [](CDialogBase& d) { d.close(); }), ID_CANCEL);
  EXPECT_FALSE(dlg.isVisible());
  EXPECT_FALSE(dlg.Showing());
}

// OK was made with the default flag, so Enter in the edit reads the controls and ends the dialog
// as a click on OK does.
TEST_F(DialogBase, EnterInAnEditIsTheDefaultButton) {
  FormDialog dlg;
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        type_into(d, IDC_COUNT, "4");
                        zt::press_enter(d, IDC_COUNT);
                      }),
            ID_OK);
  EXPECT_EQ(dlg.v.count, 4);
}

// Two stages can fail: turning the text into a number, then the range. For the count, 0 converts
// and fails the range, while 99999999999 does not fit in 32 bits and fails the conversion. For the
// unsigned size, -1 already fails the conversion, so its message names no range.
TEST_F(DialogBase, AFieldThatFailsItsCheckShowsTheMessageAndKeepsTheDialogOpen) {
  struct row {
    int id;
    const char* text;
    const char* message;
  };
  const row rows[] = {
      {IDC_COUNT, "x", "Enter a whole number."},
      {IDC_COUNT, "", "Enter a whole number."},
      {IDC_COUNT, "1 2", "Enter a whole number."},
      {IDC_COUNT, "99999999999", "Enter a whole number."},
      {IDC_COUNT, "0", "Enter a whole number from 1 to 10."},
      {IDC_COUNT, "11", "Enter a whole number from 1 to 10."},
      {IDC_SIZE, "-1", "Enter a whole number."},
      {IDC_SIZE, "1001", "Enter a whole number from 0 to 1000."},
      {IDC_RATIO, "half", "Enter a number."},
      {IDC_RATIO, "1.5", "Enter a number from 0 to 1."},
      {IDC_NAME, "TOOLONG", "Enter at most 5 characters."},
  };
  for (const row& r : rows) {
    FormDialog dlg;
    ui.clear_log();
    const int result = run_modal(dlg, [&](CDialogBase& d) {
      // The name edit is limited to 5 characters: put a longer text in as a
      // program would.
      d.Item<QLineEdit>(IDC_NAME)->setMaxLength(32767);
      d.Item<QLineEdit>(r.id)->setText(QString::fromLatin1(r.text));
      click(d, ID_OK);
      EXPECT_TRUE(d.Showing()) << r.text;
      EXPECT_EQ(d.focusWidget(), d.GetDlgItem(r.id)) << r.text;
      ASSERT_EQ(ui.warnings().size(), 1u) << r.text;
      EXPECT_EQ(ui.warnings()[0], r.message);
      // Put right, OK closes.
      engine_values good;
      // All four are set because the bad field differs from row to row.
      d.Item<QLineEdit>(IDC_COUNT)->setText("5");
      d.Item<QLineEdit>(IDC_SIZE)->setText("300");
      d.Item<QLineEdit>(IDC_RATIO)->setText("0.5");
      d.Item<QLineEdit>(IDC_NAME)->setText("GND");
      click(d, ID_OK);
    });
    EXPECT_EQ(result, ID_OK) << r.text;
    // Still the one message from the first OK: the second passed without another.
    EXPECT_EQ(ui.warnings().size(), 1u) << r.text;
  }
}

TEST_F(DialogBase, TheNameEditIsLimitedWhenLoaded) {
  FormDialog dlg;
  run_modal(dlg, [](CDialogBase& d) {
    EXPECT_EQ(d.Item<QLineEdit>(IDC_NAME)->maxLength(), 5);
    click(d, ID_CANCEL);
  });
}

TEST_F(DialogBase, APickButtonEndsTheDialogAndTheSameObjectShowsAgainWithTheUsersInput) {
  // Without pick style the next showing would copy the engine's values again and lose both SIG1
  // and the picked point.
  FormDialog dlg(true);
  // The caller's loop: pick in the view, hand the point to the dialog, show
  // it again.
  ui.click(1200, 600).click(-60, 2400);
  std::vector<int> results;
  int r = run_modal(dlg, [](CDialogBase& d) {
    type_into(d, IDC_NAME, "SIG1");  // not applied yet
    click(d, IDC_FROM_SCREEN);
  });
  while (r == IDC_FROM_SCREEN) {
    results.push_back(r);
    int32_t x = 0, y = 0;
    // Takes the next scripted click. Leaving the loop when there is no point keeps a failed pick
    // from showing the dialog again.
    if (get_point(MSG_NONE, &x, &y) != POINT_CURSOR) break;
    dlg.v.x = x;
    dlg.v.y = y;
    // The number of picks so far is captured by value: after the first the dialog asks for
    // another, after the second it presses OK. So v ends with the second point, -60, 2400.
    r = run_modal(dlg, [n = results.size()](CDialogBase& d) {
      EXPECT_EQ(text_of(d, IDC_NAME), "SIG1");
      click(d, n == 1 ? int{IDC_FROM_SCREEN} : int{ID_OK});
    });
  }
  EXPECT_EQ(r, ID_OK);
  EXPECT_EQ(results.size(), 2u);
  EXPECT_EQ(dlg.v.x, -60);
  EXPECT_EQ(dlg.v.y, 2400);
  EXPECT_EQ(dlg.v.name, "SIG1");
  EXPECT_TRUE(ui.finished());
}

TEST_F(DialogBase, APickInsideAButtonHidesTheDialogAndShowsItAgainAsLeft) {
  FormDialog dlg;
  bool hidden_during_pick = false;
  // This step runs while the pick waits for input: the dialog is then invisible but its showing
  // has not ended, which is why Showing and isVisible are tested apart.
  ui.run([&] { hidden_during_pick = !dlg.isVisible() && dlg.Showing(); }).click(300, -420);
  const int r = run_modal(dlg, [&](CDialogBase& d) {
    type_into(d, IDC_NAME, "NET7");
    click(d, IDC_PICK_HERE);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(text_of(d, IDC_X), "300");
    EXPECT_EQ(text_of(d, IDC_Y), "-420");
    EXPECT_EQ(text_of(d, IDC_NAME), "NET7");
    // A cancelled pick leaves the values.
    ui.key(KEY_ESC);
    // Escape gives no cursor point, so the handler skips the load and the 300 from the first pick
    // stays.
    click(d, IDC_PICK_HERE);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(text_of(d, IDC_X), "300");
    click(d, ID_OK);
  });
  EXPECT_EQ(r, ID_OK);
  EXPECT_TRUE(hidden_during_pick);
  EXPECT_EQ(dlg.v.x, 300);
  EXPECT_EQ(dlg.v.y, -420);
  EXPECT_TRUE(ui.finished());
}

TEST_F(DialogBase, ControlsAreFoundByTheirIds) {
  FormDialog dlg;
  EXPECT_EQ(dlg.objectName(), "dialog 9000");
  EXPECT_EQ(dlg.GetDlgItem(IDC_COUNT)->objectName(), "10");
  EXPECT_NE(dlg.Item<QPushButton>(ID_OK), nullptr);
  // The id exists but belongs to an edit: asking for the wrong type gives null, as an unknown id
  // does.
  EXPECT_EQ(dlg.Item<QPushButton>(IDC_COUNT), nullptr);
  EXPECT_EQ(dlg.GetDlgItem(777), nullptr);
  EXPECT_EQ(dlg.RadioGroup(IDC_SIDE).size(), 3u);
  // A group is found by its first id, not by that of a later member.
  EXPECT_TRUE(dlg.RadioGroup(IDC_SIDE + 1).empty());
  // A radio value outside the group checks none.
  dlg.v.side = -1;
  dlg.UpdateData(false);
  for (QRadioButton* b : dlg.RadioGroup(IDC_SIDE)) EXPECT_FALSE(b->isChecked());
  // A value no read could give, so the -1 below is seen to come from the group with nothing
  // checked.
  dlg.v.side = 7;
  ASSERT_TRUE(dlg.UpdateData(true));
  EXPECT_EQ(dlg.v.side, -1);
}

TEST_F(DialogBase, ComboTextsShowInTheFieldOrSelectByTheirStart) {
  FormDialog dlg;
  auto* layer = dlg.Item<QComboBox>(IDC_LAYER);
  dlg.v.layer = "bottom";
  ASSERT_TRUE(dlg.UpdateData(false));
  // Case does not matter for finding the entry, but the field keeps the text as it was given. A
  // mere start such as "Bot" selects nothing in an editable combo.
  EXPECT_EQ(layer->currentIndex(), 1);
  EXPECT_EQ(layer->currentText(), "bottom");
  dlg.v.layer = "Bot";
  ASSERT_TRUE(dlg.UpdateData(false));
  EXPECT_EQ(layer->currentIndex(), -1);
  EXPECT_EQ(layer->currentText(), "Bot");
  // A list selects the first entry starting with the text.
  std::string s = "tw";
  CDataExchange load(&dlg, false);
  // Calls the exchange directly, since the form itself exchanges this list by index. "tw" finds
  // "Two" at index 1; a text without a match clears the selection.
  DDX_CBString(load, IDC_PICK, s);
  EXPECT_EQ(dlg.Item<QComboBox>(IDC_PICK)->currentIndex(), 1);
  s = "x";
  DDX_CBString(load, IDC_PICK, s);
  EXPECT_EQ(dlg.Item<QComboBox>(IDC_PICK)->currentIndex(), -1);
}

TEST_F(DialogBase, WindowCommandsWaitWhileADialogIsOpen) {
  CHostFrame frame;
  qt_backend backend(&frame);
  int ran = 0;
  FormDialog dlg;
  run_modal(dlg, [&](CDialogBase& d) {
    EXPECT_EQ(dlg_modal_depth(), 1);
    EXPECT_TRUE(backend.engine_busy());
    // With a dialog open the command is held back, not run and not dropped: the count is still 0
    // here and reaches 1 once events are pumped after the dialog has closed.
    backend.run_command([&] { ++ran; });
    EXPECT_EQ(ran, 0);
    click(d, ID_CANCEL);
  });
  EXPECT_EQ(dlg_modal_depth(), 0);
  EXPECT_TRUE(zt::pump_until([&] { return ran == 1; }));
}

}  // namespace
