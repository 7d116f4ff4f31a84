// The length-entry controls: the character filter, the spin steps and the
// limits of the dimension edit, its data exchange, and the grid-size list.
// Every conversion is the engine's, so the tables here are texts -> values
// as the whole program reads them.
#include "frontend/dlg_edit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QSignalSpy>
#include <QTest>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/units.h"
#include "frontend/dlg_base.h"
#include "frontend/qt_text.h"
#include "support/host/scripted_backend.h"

namespace {

constexpr int kEdit = 100;
constexpr int kSpin = 101;
constexpr int kPlain = 102;
constexpr int kCombo = 103;

// A dialog with one dimension edit (and its arrows), a plain edit and an
// editable combo box for the grid list.
class EditDialog : public CDialogBase {
 public:
  EditDialog() : CDialogBase(1, "Edit test") {
    edit = Named(new CDimensionEdit(this), kEdit);
    spin = Named(new CSpinArrows(this), kSpin);
    plain = MakeEdit(kPlain);
    combo = MakeCombo(kCombo, true);
  }
  CDimensionEdit* edit;
  CSpinArrows* spin;
  QLineEdit* plain;
  QComboBox* combo;
  int32_t value = 0;
  bool exchange(bool save, int id) {
    CDataExchange dx(this, save);
    try {
      DDX_Dimension(dx, id, value);
    } catch (const dlg_exchange_failed&) {
      return false;
    }
    return true;
  }
};

class DimensionEdit : public ::testing::Test {
 protected:
  void SetUp() override {
    disp_unit = UNIT_MM;
    res_ratio_num = 1;
    ASSERT_EQ(dlg.edit->AttachRange(kEdit, kSpin, &dlg, FE_CLASS_DIMENSION, 0, 27000), 1);
  }
  void set(const char* text) { dlg.edit->setText(QString::fromLatin1(text)); }
  std::string text() const { return qt_to_latin1(dlg.edit->text()); }

  zt::scripted_backend ui;  // counts the beeps
  EditDialog dlg;
};

TEST_F(DimensionEdit, AttachNeedsTheControlOfThatIdInTheDialog) {
  // Until it is attached an edit filters nothing.
  CDimensionEdit stray;
  stray.setText("x+1");
  QTest::keyClicks(&stray, "y");
  EXPECT_EQ(qt_to_latin1(stray.text()), "x+1y");
  EXPECT_EQ(stray.Attach(kEdit, 0, &dlg, FE_CLASS_DIMENSION), 0);
  EXPECT_EQ(stray.Attach(kEdit, 0, nullptr, FE_CLASS_DIMENSION), 0);
  EXPECT_EQ(dlg.spin->Buddy(), dlg.edit);
  // Attaching again (every showing does) leaves one step per arrow click.
  ASSERT_EQ(dlg.edit->AttachRange(kEdit, kSpin, &dlg, FE_CLASS_DIMENSION, 0, 27000), 1);
  set("1.00");
  dlg.spin->Click(0);
  EXPECT_EQ(text(), "2.00");
}

TEST_F(DimensionEdit, SpinStepsInTheUnitOfTheTextAndStopsAtTheLimits) {
  struct row {
    int unit;
    const char* text;
    int code;  // 0 up, 1 down
    const char* expected;
    int beeps;
  };
  const row rows[] = {
      {UNIT_MM, "1.27", 0, "2.27", 0},
      {UNIT_MM, "1.27", 1, "0.27", 0},
      {UNIT_MM, "M 1.27", 0, "M 2.27", 0},  // the typed letter stays
      {UNIT_MM, "1.05", 0, "2.05", 0},      // a whole millimetre, two decimals
      {UNIT_MM, "m1", 0, "M 2.00", 0},
      {UNIT_MIL, "12.5", 0, "13", 0},  // whole mils: the fraction goes
      {UNIT_MIL, "I 12", 1, "I 11", 0},
      {UNIT_DESIGN, "100", 0, "101", 0},
      {UNIT_MIL, "M 1.00", 0, "M 2.00", 0},  // a letter of another unit rules
      {UNIT_MM, "I 12", 0, "I 13", 0},
      // The limits 0..27000 in the letter that applied.
      {UNIT_MM, "0.00", 1, "M 0.00", 1},
      {UNIT_MIL, "0", 1, "I 0.0", 1},
      {UNIT_DESIGN, "0", 1, "0", 1},
      {UNIT_MM, "571.50", 0, "M 571.50", 1},
      {UNIT_MIL, "22500", 0, "I 22500.0", 1},
      {UNIT_DESIGN, "27000", 0, "27000", 1},
      // A text that is no number reads as 0.
      {UNIT_MM, "", 0, "1.00", 0},
  };
  for (const row& r : rows) {
    disp_unit = r.unit;
    unit_letter_set(0);
    set(r.text);
    const int before = ui.beeps();
    QSignalSpy refused(dlg.edit, &CFilteredEdit::invalidInput);
    dlg.spin->Click(r.code);
    EXPECT_EQ(text(), r.expected) << r.text << " unit " << r.unit << " code " << r.code;
    EXPECT_EQ(ui.beeps() - before, r.beeps) << r.text;
    EXPECT_EQ(refused.count(), r.beeps) << r.text;
  }
}

TEST_F(DimensionEdit, SpinCodesOtherThanUpAndDownAreIgnored) {
  set("1.00");
  dlg.edit->OnVScroll(5);
  EXPECT_EQ(text(), "1.00");
}

TEST_F(DimensionEdit, TypingAdmitsOnlyTheCharactersOfALength) {
  QSignalSpy refused(dlg.edit, &CFilteredEdit::invalidInput);
  QTest::keyClicks(dlg.edit, "m1.2x+7");
  EXPECT_EQ(text(), "m1.27");
  EXPECT_EQ(refused.count(), 2);
  EXPECT_EQ(refused.at(0).at(0).toInt(), kEdit);
  EXPECT_EQ(ui.beeps(), 2);
  // Control characters pass: Backspace deletes.
  QTest::keyClick(dlg.edit, Qt::Key_Backspace);
  EXPECT_EQ(text(), "m1.2");
  QTest::keyClicks(dlg.edit, " IiMmSs-0123456789");
  EXPECT_EQ(text(), "m1.2 IiMmSs-0123456789");
  EXPECT_EQ(ui.beeps(), 2);
}

TEST_F(DimensionEdit, PastedTextLosesTheCharactersTypingRefuses) {
  dlg.show();
  QApplication::setActiveWindow(&dlg);
  dlg.edit->setFocus();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
  QApplication::clipboard()->setText("I 1x2,5");
  dlg.edit->paste();
  EXPECT_EQ(text(), "I 125");
  EXPECT_EQ(ui.beeps(), 1);
  dlg.hide();
}

TEST_F(DimensionEdit, LeavingTheEditPutsAValueOutsideTheLimitsBackToTheLimit) {
  struct row {
    int unit;
    int32_t min, max;
    const char* text;
    const char* expected;
    int beeps;
  };
  const row rows[] = {
      {UNIT_MM, 0, 27000, "M 600", "M 571.50", 1},
      {UNIT_MM, 0, 27000, "m1", "m1", 0},  // inside: kept as typed
      {UNIT_MIL, 0, 27000, "-5", "I 0.0", 1},
      {UNIT_MM, -27000, 27000, "I -30000", "I -22500.0", 1},
      {UNIT_DESIGN, 0, 27000, "S 27001", "27000", 1},
      {UNIT_DESIGN, 0, 27000, "S 27000", "S 27000", 0},
      {UNIT_DESIGN, 100, 200, "", "100", 1},  // an empty text is 0
  };
  for (const row& r : rows) {
    disp_unit = r.unit;
    dlg.edit->AttachRange(kEdit, kSpin, &dlg, FE_CLASS_DIMENSION, r.min, r.max);
    set(r.text);
    const int before = ui.beeps();
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(dlg.edit, &out);
    EXPECT_EQ(text(), r.expected) << r.text;
    EXPECT_EQ(ui.beeps() - before, r.beeps) << r.text;
  }
}

TEST_F(DimensionEdit, WithoutLimitsNothingIsCheckedOnLeaving) {
  CDimensionEdit* e = dlg.edit;
  EditDialog other;
  ASSERT_EQ(other.edit->Attach(kEdit, 0, &other, FE_CLASS_DIMENSION), 1);
  other.edit->setText("M 600");
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(other.edit, &out);
  EXPECT_EQ(qt_to_latin1(other.edit->text()), "M 600");
  EXPECT_EQ(ui.beeps(), 0);
  (void)e;
}

TEST_F(DimensionEdit, UnitValueAndLimitTexts) {
  struct row {
    int unit;
    const char* text;
    int letter;
    int32_t value;
  };
  const row rows[] = {
      {UNIT_MM, "1.27", 'M', 127},  {UNIT_MM, "I 50", 'I', 50},     {UNIT_MIL, "12.9", 'I', 12},
      {UNIT_DESIGN, "77", 'S', 77}, {UNIT_MIL, "m -0.05", 'M', -5}, {UNIT_MM, "x", 'M', 0},
  };
  for (const row& r : rows) {
    disp_unit = r.unit;
    set(r.text);
    int letter = 0;
    int32_t value = -1;
    dlg.edit->GetUnitValue(&letter, &value);
    EXPECT_EQ(letter, r.letter) << r.text;
    EXPECT_EQ(value, r.value) << r.text;
  }
  EXPECT_EQ(CDimensionEdit::FormatLimit(27000, 'M'), "M 571.50");
  EXPECT_EQ(CDimensionEdit::FormatLimit(-27000, 'M'), "M -571.50");
  EXPECT_EQ(CDimensionEdit::FormatLimit(27000, 'I'), "I 22500.0");
  EXPECT_EQ(CDimensionEdit::FormatLimit(-27000, 'S'), "-27000");
  EXPECT_EQ(CDimensionEdit::FormatLimit(5, 'x'), "5");
  char small[4];
  EXPECT_STREQ(CDimensionEdit::FormatLimit(27000, small, sizeof small, 'M'), "M 5");
  // At design factor 2 the texts have three decimals in millimetres.
  res_ratio_num = 2;
  EXPECT_EQ(CDimensionEdit::FormatLimit(2400, 'M'), "M 25.400");
}

TEST_F(DimensionEdit, DataExchangeReadsCoordinateTextsInTheBoardUnit) {
  struct row {
    int unit;
    int ratio;
    const char* text;
    int32_t value;
  };
  const row rows[] = {
      {UNIT_MIL, 1, "I 100", 120},
      {UNIT_MIL, 1, "100", 120},  // no letter: the board unit
      {UNIT_MM, 1, "100", 4724},
      {UNIT_MM, 1, "M 1", 47},
      {UNIT_MM, 1, "  m 25.4", 1200},
      {UNIT_DESIGN, 1, "S 33", 33},
      {UNIT_DESIGN, 1, "-250", -250},
      {UNIT_MIL, 2, "I 100", 240},  // times the design factor
      {UNIT_MM, 1, "", 0},
      {UNIT_MM, 1, "   ", 0},
      // Texts that are no number read as 0, or as far as they are a number.
      {UNIT_MIL, 1, "I", 0},
      {UNIT_MM, 1, "M -", 0},
      {UNIT_MIL, 1, "12.3.4", 15},
  };
  // No limits on this edit: the values pass as read.
  EditDialog d;
  ASSERT_EQ(d.edit->Attach(kEdit, 0, &d, FE_CLASS_DIMENSION), 1);
  for (const row& r : rows) {
    disp_unit = r.unit;
    res_ratio_num = r.ratio;
    unit_letter_set('S');  // a sticky letter from elsewhere is cleared first
    d.edit->setText(QString::fromLatin1(r.text));
    d.value = 999999;
    EXPECT_TRUE(d.exchange(true, kEdit)) << r.text;
    EXPECT_EQ(d.value, r.value) << r.text << " unit " << r.unit;
  }
}

TEST_F(DimensionEdit, DataExchangeLoadsTheSignedCoordinateTextAndKeepsTheTextForMinusOne) {
  disp_unit = UNIT_MIL;
  dlg.value = -120;
  ASSERT_TRUE(dlg.exchange(false, kEdit));
  EXPECT_EQ(text(), "I-100.0");
  disp_unit = UNIT_MM;
  dlg.value = 1200;
  ASSERT_TRUE(dlg.exchange(false, kEdit));
  EXPECT_EQ(text(), "M 25.40");
  dlg.value = -1;
  ASSERT_TRUE(dlg.exchange(false, kEdit));
  EXPECT_EQ(text(), "M 25.40");
  // A plain edit takes the text as well.
  dlg.value = 60;
  ASSERT_TRUE(dlg.exchange(false, kPlain));
  EXPECT_EQ(qt_to_latin1(dlg.plain->text()), "M 1.27");
}

TEST_F(DimensionEdit, SavingAValueOutsideTheLimitsFailsAndShowsTheLimit) {
  disp_unit = UNIT_MM;
  set("M 600");
  dlg.value = 5;
  EXPECT_FALSE(dlg.exchange(true, kEdit));
  EXPECT_EQ(text(), "M 571.50");
  EXPECT_EQ(dlg.value, 5);
  EXPECT_EQ(ui.beeps(), 1);
  // The limit now in the edit passes.
  EXPECT_TRUE(dlg.exchange(true, kEdit));
  EXPECT_EQ(dlg.value, 27000);
  set("I -1");
  EXPECT_FALSE(dlg.exchange(true, kEdit));
  EXPECT_EQ(text(), "I 0.0");
}

TEST(FilteredEdit, ClassesAndTheIntegerSpin) {
  zt::scripted_backend ui;
  EditDialog dlg;
  auto* e = new CFilteredEdit(&dlg);
  e->setObjectName(dlg_id_name(200));
  ASSERT_EQ(e->Attach(200, kSpin, &dlg, FE_CLASS_DIGIT), 1);
  QTest::keyClicks(e, "4a2.-");
  EXPECT_EQ(qt_to_latin1(e->text()), "42");
  EXPECT_EQ(ui.beeps(), 3);
  dlg.spin->Click(0);
  EXPECT_EQ(qt_to_latin1(e->text()), "43");
  e->setText("65535");
  dlg.spin->Click(0);  // outside 1..65534: no step
  EXPECT_EQ(qt_to_latin1(e->text()), "65535");
  EXPECT_EQ(ui.beeps(), 4);
  // With '-' admitted the range is -32767..32766.
  ASSERT_EQ(e->Attach(200, kSpin, &dlg, FE_CLASS_DIGIT | FE_CLASS_MINUS), 1);
  e->setText("-5");
  dlg.spin->Click(1);
  EXPECT_EQ(qt_to_latin1(e->text()), "-6");
  EXPECT_EQ(e->CharClass('x'), FE_CLASS_LETTER);
  EXPECT_EQ(e->CharClass('+'), FE_CLASS_OTHER);
  EXPECT_EQ(e->CharClass('.'), FE_CLASS_POINT);
  EXPECT_EQ(e->CharClass('\b'), FE_CLASS_CONTROL);
}

// ---- Grid-size list -------------------------------------------------------------------

class GridSizeList : public ::testing::Test {
 protected:
  void SetUp() override {
    res_ratio_num = 1;
    disp_unit = UNIT_MM;
    list.Fill();
  }
  EditDialog dlg;
  CGridSizeList list;
};

TEST_F(GridSizeList, FillTakesTheEnginesGridSteps) {
  ASSERT_EQ(list.Count(), 10);
  EXPECT_EQ(list.Entry(0).value, 120);
  EXPECT_EQ(list.Entry(9).value, 1);
  EXPECT_EQ(list.GetEntryText(0, 0), "     100 mil");
  EXPECT_EQ(list.GetEntryText(0, 1), "   1/10 inch");
  EXPECT_EQ(list.GetEntryText(0, 2), "    2.54  mm");
  EXPECT_EQ(list.GetEntryText(10, 0), "");
  EXPECT_EQ(list.GetEntryText(-1, 0), "");
  EXPECT_EQ(list.GetEntryText(0, 3), "");
  list.AddEntry("  a very long text  ", "", "", 7);
  EXPECT_EQ(list.GetEntryText(10, 0), "a very long ");
  EXPECT_EQ(list.GetValue(UNIT_MM), 0);  // no combo bound yet
  list.RemoveAll();
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(GridSizeList, TheComboGivesTheSelectedOrTypedValue) {
  list.BindCombo(dlg.combo, 0);
  ASSERT_EQ(dlg.combo->count(), 10);
  dlg.combo->setCurrentIndex(3);
  EXPECT_EQ(list.GetValue(UNIT_MM), list.Entry(3).value);
  // Typed text wins over the entry selected before, read in the unit given,
  // whatever the board unit is; the board unit stays.
  dlg.combo->setEditText("100");
  disp_unit = UNIT_MM;
  EXPECT_EQ(list.GetValue(UNIT_MIL), 120);
  EXPECT_EQ(disp_unit, UNIT_MM);
  EXPECT_EQ(list.GetValue(UNIT_DESIGN), 100);
  dlg.combo->setEditText("M 2.54");
  EXPECT_EQ(list.GetValue(UNIT_MIL), 120);
  // Enter does not put the typed text into the list.
  QTest::keyClick(dlg.combo, Qt::Key_Return);
  EXPECT_EQ(dlg.combo->count(), 10);
}

TEST_F(GridSizeList, SetValueSelectsAnEntryOrWritesTheText) {
  list.BindCombo(dlg.combo, 2);
  list.SetValue(60, UNIT_MIL);
  EXPECT_EQ(dlg.combo->currentIndex(), 1);
  EXPECT_EQ(qt_to_latin1(dlg.combo->currentText()), list.GetEntryText(1, 2));
  list.SetValue(70, UNIT_MIL);
  EXPECT_EQ(dlg.combo->currentIndex(), -1);
  EXPECT_EQ(qt_to_latin1(dlg.combo->currentText()), "I 58.3");
  EXPECT_EQ(disp_unit, UNIT_MM);
  EXPECT_EQ(list.GetValue(UNIT_MIL), 70);
  // Binding again refills the combo.
  list.BindCombo(dlg.combo, 0);
  EXPECT_EQ(dlg.combo->count(), 10);
  EXPECT_EQ(qt_to_latin1(dlg.combo->itemText(1)), "      50 mil");
}

}  // namespace
