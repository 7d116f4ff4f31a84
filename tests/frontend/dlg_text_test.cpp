// The text dialogs: the rotation shown and read back (1/64 degree in, whole
// degrees 0..359 out, the rotation box's typed number), the layer list of
// board texts (no layer, the stack, all layers) and the layer number it
// gives, the checks of thickness and text length, the read-only text of
// shape texts, OK and Cancel over two showings, and the values the Qt back
// end hands to the engine.
#include "frontend/dlg_text.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/units.h"
#include "engine/engine_life.h"
#include "frontend/dlg_support.h"
#include "frontend/qt_text.h"
#include "support/engine/scripted_engine_backend.h"

namespace {

using zt::click;
using zt::run_modal;
using zt::text_of;
using zt::type_into;
using T = CTextDlgBase;

void set_rotation_text(CDialogBase& d, const char* text) {
  auto* c = d.Item<QComboBox>(T::IDC_ROTATION);
  ASSERT_NE(c, nullptr);
  c->setEditText(text);
}

class TextDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    num_layers = 4;
  }
  void TearDown() override { engine_exit(0); }
  zt::scripted_engine_backend ui;
};

TEST_F(TextDialogs, RotationsComeInAsDegreesAndTypedOnesAreBroughtIntoACircle) {
  struct row {
    int angle64;
    int shown;
  } in[] = {{0, 0},  {90 * 64, 90}, {-90 * 64, 270}, {31, 0},
            {32, 1}, {-33, 359},    {720 * 64, 0},   {359 * 64 + 40, 0}};
  for (const row& r : in) EXPECT_EQ(text_rotation_degrees(r.angle64), r.shown) << r.angle64;
  struct typed {
    const char* text;
    int degrees;
  } out[] = {{"720", 0}, {"-45", 315}, {"90 Degrees", 90}, {"  180", 180},
             {"abc", 0}, {"", 0},      {"+400", 40},       {"-360", 0}};
  for (const typed& t : out) EXPECT_EQ(text_rotation_of(t.text), t.degrees) << t.text;
  // A number beyond any integer still gives a value in the circle.
  const int huge = text_rotation_of("99999999999999999999999");
  EXPECT_GE(huge, 0);
  EXPECT_LT(huge, 360);
}

TEST_F(TextDialogs, CreateTextShowsTheLayerListAndGivesBackTheChosenValues) {
  // The bottom layer of four is the fifth entry: no layer, top, two inner,
  // bottom, all layers.
  CCreateTextDlg dlg("REV A", "Change text", 100, 80, 3, layer_pos_to_num(3), -90 * 64);
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(d.windowTitle(), "Change text");
                        auto* layers = d.Item<QComboBox>(T::IDC_LAYER);
                        ASSERT_NE(layers, nullptr);
                        EXPECT_EQ(layers->count(), 6);
                        EXPECT_EQ(layers->currentIndex(), 4);
                        EXPECT_EQ(text_of(d, T::IDC_TEXT), "REV A");
                        EXPECT_EQ(text_of(d, T::IDC_THICKNESS), "3");
                        EXPECT_EQ(text_of(d, T::IDC_ROTATION), "270");
                        EXPECT_FALSE(d.Item<QLineEdit>(T::IDC_TEXT)->isReadOnly());
                        // Cancel keeps nothing of what was typed.
                        type_into(d, T::IDC_TEXT, "X");
                        layers->setCurrentIndex(0);
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
  // The second showing starts from the same values.
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(text_of(d, T::IDC_TEXT), "REV A");
                        EXPECT_EQ(d.Item<QComboBox>(T::IDC_LAYER)->currentIndex(), 4);
                        type_into(d, T::IDC_TEXT, "REV B");
                        type_into(d, T::IDC_THICKNESS, "25");
                        set_rotation_text(d, "-45");
                        d.Item<QComboBox>(T::IDC_LAYER)->setCurrentIndex(1);
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(dlg.Text(), "REV B");
  EXPECT_EQ(dlg.Thickness(), 25);
  EXPECT_EQ(dlg.Rotation(), 315);
  EXPECT_EQ(dlg.Layer(), layer_pos_to_num(0));
  EXPECT_EQ(dlg.Height(), 100);
  EXPECT_EQ(dlg.Width(), 80);
  // The first and the last entry: no layer (0) and all layers (-3).
  for (auto [index, layer] : {std::pair{0, 0}, std::pair{5, -3}}) {
    CCreateTextDlg d2("T", "Create text", 100, 80, 1, 0, 0);
    EXPECT_EQ(run_modal(d2,
                        [index = index](CDialogBase& d) {
                          EXPECT_EQ(d.windowTitle(), "Create text");
                          d.Item<QComboBox>(T::IDC_LAYER)->setCurrentIndex(index);
                          click(d, ID_OK);
                        }),
              ID_OK);
    EXPECT_EQ(d2.Layer(), layer) << index;
  }
}

TEST_F(TextDialogs, ThicknessAndTextLengthAreCheckedAndTheDialogStays) {
  struct row {
    int id;
    std::string typed;
  } bad[] = {{T::IDC_THICKNESS, "0"},
             {T::IDC_THICKNESS, "26"},
             {T::IDC_THICKNESS, "x"},
             {T::IDC_TEXT, std::string(26, 'A')}};
  for (const row& r : bad) {
    SCOPED_TRACE(r.typed);
    CCreateTextDlg dlg("T", "Create text", 100, 80, 1, 1, 0);
    const size_t warnings = ui.warnings().size();
    EXPECT_EQ(run_modal(dlg,
                        [&](CDialogBase& d) {
                          auto* e = d.Item<QLineEdit>(r.id);
                          e->setMaxLength(100);  // as if pasted past the limit
                          e->setText(qt_from_latin1(r.typed));
                          click(d, ID_OK);
                          EXPECT_TRUE(d.isVisible());
                          EXPECT_EQ(ui.warnings().size(), warnings + 1);
                          click(d, ID_CANCEL);
                        }),
              ID_CANCEL);
  }
}

TEST_F(TextDialogs, ChangeTextShowsTheShapeTextReadOnly) {
  CChangeTextDlg dlg("U$NAME", 120, 90, 4, 180 * 64 + 20);
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(d.windowTitle(), "Change text");
                        EXPECT_EQ(text_of(d, T::IDC_TEXT), "U$NAME");
                        EXPECT_TRUE(d.Item<QLineEdit>(T::IDC_TEXT)->isReadOnly());
                        EXPECT_EQ(d.GetDlgItem(T::IDC_LAYER), nullptr);
                        EXPECT_EQ(text_of(d, T::IDC_ROTATION), "180");
                        type_into(d, T::IDC_THICKNESS, "7");
                        set_rotation_text(d, "450");
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(dlg.Thickness(), 7);
  EXPECT_EQ(dlg.Rotation(), 90);
  EXPECT_EQ(dlg.Height(), 120);
  EXPECT_EQ(dlg.Text(), "U$NAME");
}

}  // namespace
