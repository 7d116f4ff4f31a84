// Texts > New and Texts > Change in the program on the bundled sample board,
// with the text dialog answered in its window and the text placed and picked
// with the mouse: the new text is on the board after a save and a reopen;
// Change gives it another text, size and rotation.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>
#include <string>

#include "engine/db/design.h"
#include "engine/db/text.h"
#include "engine/ui/modes.h"
#include "frontend/dlg_support.h"
#include "frontend/dlg_text.h"
#include "frontend/qt_text.h"
#include "frontend/qt_view.h"
#include "frontend/zb_doc.h"
#include "frontend/zb_frame.h"
#include "program_fixture.h"

namespace {

using T = CTextDlgBase;

const txt_rec* find_text(const char* text) {
  for (const txt_rec* t = txt_list; t; t = t->next)
    if (std::string(t->text) == text) return t;
  return nullptr;
}

int count_texts() {
  int n = 0;
  for (const txt_rec* t = txt_list; t; t = t->next) ++n;
  return n;
}

class MenuTexts : public zt::SampleProgram {
 protected:
  void SetUp() override {
    zt::SampleProgram::SetUp();
    start();
  }
  // Answers the text dialog showing now: the values typed, then OK.
  void answer_dialog(const char* text, const char* height, const char* rotation,
                     int layer_index = -1) {
    CDialogBase* d = zt::top_dialog();
    if (!d) return give_up();
    seen_title = qt_to_latin1(d->windowTitle());
    zt::type_into(*d, T::IDC_TEXT, text);
    if (height) zt::type_into(*d, T::IDC_HEIGHT, height);
    if (rotation) d->Item<QComboBox>(T::IDC_ROTATION)->setEditText(rotation);
    if (layer_index >= 0) d->Item<QComboBox>(T::IDC_LAYER)->setCurrentIndex(layer_index);
    zt::click(*d, ID_OK);
  }
  void cancel_dialog() {
    CDialogBase* d = zt::top_dialog();
    if (!d) return give_up();
    zt::click(*d, ID_CANCEL);
  }
  // No dialog where one was due: the test fails and Esc ends the command,
  // so that nothing waits for ever.
  void give_up() {
    ADD_FAILURE() << "no text dialog";
    for (int i = 0; i < 3; ++i) QTest::keyClick(view, Qt::Key_Escape);
  }
  std::string seen_title;
};

TEST_F(MenuTexts, NewPlacesABoardTextChangeChangesItAndASaveKeepsIt) {
  const int before = count_texts();
  const QPoint at(view->width() / 3, view->height() / 3);
  int32_t x = 0, y = 0;
  view->PixelToDesign(at, &x, &y);
  // New: the dialog, the placing click, then the next dialog cancelled.
  script({
      [&] { answer_dialog("ZTEST 1", nullptr, nullptr); },
      [&] { click(at); },
      [&] { cancel_dialog(); },
  });
  frame->Action(32829)->trigger();
  EXPECT_EQ(seen_title, "Create text");
  EXPECT_EQ(engine_mode, MODE_NONE);
  ASSERT_EQ(count_texts(), before + 1);
  const txt_rec* t = find_text("ZTEST 1");
  ASSERT_NE(t, nullptr);
  // Where the click was, within a grid step or two.
  const int32_t slack = 2 * std::max<int32_t>(grid_size, 1) + 50;
  EXPECT_LE(std::abs(t->x - x), slack) << t->x << " " << x;
  EXPECT_LE(std::abs(t->y - y), slack) << t->y << " " << y;
  const int32_t tx = t->x, ty = t->y;
  EXPECT_TRUE(app->Document()->IsModified());

  // Change: pick it, the dialog titled "Change text", a new text and
  // rotation; then Esc ends the command.
  const QPoint on = view->DesignToPixel(tx, ty);
  script({
      [&] { click(on); },
      [&] { answer_dialog("ZTEST 2", nullptr, "-90"); },
      [&] { QTest::keyClick(view, Qt::Key_Escape); },
  });
  frame->Action(32832)->trigger();
  EXPECT_EQ(seen_title, "Change text");
  EXPECT_EQ(find_text("ZTEST 1"), nullptr);
  t = find_text("ZTEST 2");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->rot, 270 * 64);
  EXPECT_EQ(count_texts(), before + 1);
  EXPECT_EQ(engine_mode, MODE_NONE);

  // Saved and reopened: still there, changed.
  frame->Action(57603)->trigger();
  EXPECT_FALSE(app->Document()->IsModified());
  stop();
  start();
  t = find_text("ZTEST 2");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->x, tx);
  EXPECT_EQ(t->y, ty);
  EXPECT_EQ(t->rot, 270 * 64);
}

}  // namespace
