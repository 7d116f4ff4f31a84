// Pictures and colours: the framed picture, the picture list, the colour
// swatches with their exclusive selection and their choosers, the Color
// dialog over the engine's 32 colours, and the pictures drawn in code.
#include "frontend/dlg_color.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QColorDialog>
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QTest>
#include <array>
#include <filesystem>
#include <vector>

#include "frontend/dlg_pictures.h"
#include "frontend/dlg_support.h"
#include "frontend/qt_backend.h"
#include "frontend/qt_drawcontext.h"
#include "host/colors.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

using zt::run_modal;

// Colours that the engine's table does not hold.
constexpr rgb_t kOrange = rgb_make(250, 120, 10);
constexpr rgb_t kTeal = rgb_make(0, 128, 128);

// A dialog with a group of three swatches (ids 50, 51, 52) and a swatch
// outside the group (53); it counts its updates from the swatches.
class SwatchDialog : public CDialogBase {
 public:
  SwatchDialog() : CDialogBase(2, "Swatches") {
    // The array is static, so it is still there after the constructor returns, whether a button
    // copies the ids or keeps the pointer.
    static const int group[] = {50, 51, 52};
    for (int id = 50; id <= 53; ++id) {
      auto* s = Named(new CColorButton(this), id);
      s->resize(40, 20);
      if (id < 53) s->SetGroup(group, 3);
      // Each swatch gets a grey made from its own id, so the four differ. Id 51 is 0x33, which is
      // why a later test expects the chooser to be offered 333333.
      s->SetColor(rgb_make(id, id, id));
      swatch.push_back(s);
    }
  }
  // Index 0 is id 50 and index 3 is id 53, the one outside the group. The buttons are created with
  // the dialog as their parent, so these pointers must not be used after the dialog is gone.
  std::vector<CColorButton*> swatch;
  int updates = 0;

 protected:
  // The exchange can run in both directions. Counting just the saving one makes the number stand
  // for updates that a swatch asked of its owner, not for the loading of controls.
  void DoDataExchange(CDataExchange& dx) override {
    if (dx.Saving()) ++updates;
  }
};

// The colour table is shared by the whole process and some tests overwrite entries. Resetting it
// before and after each test keeps those changes away from the next one.
class ColorControls : public ::testing::Test {
 protected:
  void SetUp() override { color_table_reset(); }
  void TearDown() override { color_table_reset(); }
  // Returns a copy of the whole table, so a test can keep the state from before a dialog and
  // compare all entries in one step.
  std::array<rgb_t, COLOR_COUNT> engine_colors() const {
    std::array<rgb_t, COLOR_COUNT> c{};
    for (int i = 0; i < COLOR_COUNT; ++i) c[static_cast<size_t>(i)] = color_rgb_get(i);
    return c;
  }
  zt::scripted_backend ui;
};

TEST_F(ColorControls, AClickMovesTheSelectionWithinTheGroup) {
  SwatchDialog dlg;
  // Swatch 3 is selected first so that a click which cleared too much would show. If the group's
  // exclusive selection reached beyond ids 50 to 52, the check of this swatch further down would
  // fail.
  dlg.swatch[3]->SetSelected(true);  // not in the group: untouched throughout
  QTest::mouseClick(dlg.swatch[0], Qt::LeftButton);
  EXPECT_TRUE(dlg.swatch[0]->IsSelected());
  QTest::mouseClick(dlg.swatch[2], Qt::LeftButton);
  EXPECT_FALSE(dlg.swatch[0]->IsSelected());
  EXPECT_TRUE(dlg.swatch[2]->IsSelected());
  EXPECT_FALSE(dlg.swatch[1]->IsSelected());
  // Clicking the selected one changes nothing.
  QTest::mouseClick(dlg.swatch[2], Qt::LeftButton);
  EXPECT_TRUE(dlg.swatch[2]->IsSelected());
  EXPECT_FALSE(dlg.swatch[0]->IsSelected());
  EXPECT_TRUE(dlg.swatch[3]->IsSelected());
  // Space selects as well.
  QTest::keyClick(dlg.swatch[1], Qt::Key_Space);
  EXPECT_TRUE(dlg.swatch[1]->IsSelected());
  EXPECT_FALSE(dlg.swatch[2]->IsSelected());
}

TEST_F(ColorControls, TheSelectionMarkIsDrawnFromTheState) {
  SwatchDialog dlg;
  CColorButton* s = dlg.swatch[0];
  s->SetColor(rgb_make(255, 0, 0));
  // Every call paints the button anew into an image. Comparing two shots therefore also shows
  // whether painting itself changes the state.
  auto shot = [s] { return s->grab().toImage(); };
  const QImage plain = shot();
  // Selecting twice still shows the mark (it is never toggled by drawing).
  s->SetSelected(true);
  s->SetSelected(true);
  const QImage marked = shot();
  EXPECT_NE(marked, plain);
  EXPECT_EQ(shot(), marked);  // painting again changes nothing
  s->SetSelected(false);
  // Equality with the first shot means that deselecting removes the whole mark and leaves no trace
  // of it.
  EXPECT_EQ(shot(), plain);
  // The inside shows the colour.
  const QImage img = s->grab().toImage();
  EXPECT_EQ(img.pixelColor(img.width() / 2, img.height() / 2), QColor(255, 0, 0));
}

TEST_F(ColorControls, TheSystemChooserChangesTheSwatchAndUpdatesTheOwner) {
  SwatchDialog dlg;
  CColorButton* s = dlg.swatch[1];
  s->SetMode(CColorButton::MODE_SYSTEM);
  s->SetOwner(&dlg);
  // Two answers are queued in order: the orange is used up by the double click, the cancel by the
  // direct ChooseColor call further down.
  ui.color(kOrange).color_cancel();
  QTest::mouseDClick(s, Qt::LeftButton);
  EXPECT_EQ(s->GetColor(), kOrange);
  EXPECT_EQ(dlg.updates, 1);
  ASSERT_FALSE(ui.dialogs().empty());
  EXPECT_EQ(ui.dialogs().back(), "Colour: 333333");  // the swatch's colour was offered
  // Cancelled: nothing changes, no update.
  EXPECT_FALSE(s->ChooseColor());
  EXPECT_EQ(s->GetColor(), kOrange);
  EXPECT_EQ(dlg.updates, 1);
  // Another mode chooses nothing.
  s->SetMode(7);
  // The queue is empty by now, and the count of used answers is checked next, so this call has to
  // return false without asking for a colour.
  EXPECT_FALSE(s->ChooseColor());
  EXPECT_TRUE(ui.finished());
}

TEST_F(ColorControls, PaletteModeOpensTheColorDialogPresetWithTheSwatchColour) {
  SwatchDialog dlg;
  CColorButton* s = dlg.swatch[0];
  s->SetMode(CColorButton::MODE_PALETTE);
  s->SetOwner(&dlg);
  // The dialog is handed a colour, not an index. It finds entry 6 by looking for the nearest
  // entry, which works here because no earlier entry has the same colour.
  s->SetColor(color_rgb_get(6));
  // The act has to be registered before ChooseColor, because that call does not return until the
  // dialog is closed.
  zt::when_dialog_shows([](CDialogBase& d) {
    auto& pal = static_cast<CColorPaletteDlg&>(d);
    EXPECT_EQ(pal.TemplateId(), CColorPaletteDlg::IDD);
    EXPECT_EQ(pal.SelectedIndex(), 6);
    QTest::mouseClick(pal.Swatch(9), Qt::LeftButton);
    zt::click(pal, ID_OK);
  });
  EXPECT_TRUE(s->ChooseColor());
  EXPECT_EQ(s->GetColor(), color_rgb_get(9));
  // One accepted choice gives one update of the owner. The clicks inside the palette dialog do not
  // count, and the cancelled showing below leaves the number at 1.
  EXPECT_EQ(dlg.updates, 1);
  // Cancel leaves the swatch.
  zt::when_dialog_shows([](CDialogBase& d) { zt::click(d, ID_CANCEL); });
  EXPECT_FALSE(s->ChooseColor());
  EXPECT_EQ(s->GetColor(), color_rgb_get(9));
  EXPECT_EQ(dlg.updates, 1);
}

TEST_F(ColorControls, TheColorDialogSelectsTheNearestEntry) {
  CColorPaletteDlg dlg;
  EXPECT_EQ(dlg.GetColor(), color_rgb_get(0));
  // Make two entries equally near to a colour: the first of them is chosen.
  color_rgb_set(3, rgb_make(100, 100, 100));
  // Entries 3 and 8 now hold the same colour, and the probe differs from both by 1 in red alone.
  // The distances are equal, so the order of the search decides and index 3 must win.
  color_rgb_set(8, rgb_make(100, 100, 100));
  const rgb_t probe = rgb_make(101, 100, 100);
  dlg.SetColor(probe);
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        auto& pal = static_cast<CColorPaletteDlg&>(d);
                        // The dialog is compared with the table's own search, so the two cannot
                        // drift apart. The next line fixes the answer itself, which this
                        // comparison alone would not.
                        EXPECT_EQ(pal.SelectedIndex(), CColorTable().FindNearest(probe));
                        EXPECT_EQ(pal.SelectedIndex(), 3);
                        EXPECT_EQ(pal.focusWidget(), pal.Swatch(3));
                        zt::click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
  EXPECT_EQ(dlg.GetColor(), probe);  // Cancel: unchanged
}

TEST_F(ColorControls, EditColourChangesOneSwatchUntilOkWritesAllThirtyTwo) {
  const auto before = engine_colors();
  CColorPaletteDlg dlg;
  dlg.SetColor(color_rgb_get(5));
  int told = 0;
  // The lambda captures nothing, so it can serve as a plain function pointer, and the counter
  // travels through the context argument. It is kept in a variable because the removal must name
  // the same function and context.
  auto listener = [](void* ctx, int) { ++*static_cast<int*>(ctx); };
  color_listener_add(listener, &told);
  // The order matters: teal answers the edit of swatch 5, orange the double click on swatch 7.
  ui.color(kTeal).color(kOrange);
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        auto& pal = static_cast<CColorPaletteDlg&>(d);
                        ASSERT_EQ(pal.SelectedIndex(), 5);
                        // "&Edit color" on the selected swatch 5 ...
                        zt::click(pal, CColorPaletteDlg::IDC_EDIT_COLOR);
                        EXPECT_EQ(pal.Swatch(5)->GetColor(), kTeal);
                        // ... and a double click on swatch 7.
                        QTest::mouseDClick(pal.Swatch(7), Qt::LeftButton);
                        EXPECT_EQ(pal.Swatch(7)->GetColor(), kOrange);
                        EXPECT_EQ(engine_colors(), before);  // not written yet
                        // Swatch 7 was the last one used, so swatch 5 is clicked again before OK.
                        // The dialog's result is then teal, as checked after it closes, and not
                        // orange.
                        QTest::mouseClick(pal.Swatch(5), Qt::LeftButton);
                        zt::click(pal, ID_OK);
                      }),
            ID_OK);
  // The listener holds the address of a local counter, so it has to be removed before the test
  // returns. A later colour change would otherwise write through a dangling pointer.
  color_listener_remove(listener, &told);
  auto after = before;
  after[5] = kTeal;
  after[7] = kOrange;
  EXPECT_EQ(engine_colors(), after);
  EXPECT_EQ(dlg.GetColor(), kTeal);
  // OK covers all 32 entries, yet the count is 2, so entries written with the value they already
  // had do not notify the listeners.
  EXPECT_EQ(told, 2);  // the view hears of both changes
  EXPECT_TRUE(ui.finished());
}

TEST_F(ColorControls, CancelLeavesTheEnginesColours) {
  const auto before = engine_colors();
  CColorPaletteDlg dlg;
  ui.color(kTeal);
  run_modal(dlg, [](CDialogBase& d) {
    zt::click(d, CColorPaletteDlg::IDC_EDIT_COLOR);
    zt::click(d, ID_CANCEL);
  });
  EXPECT_EQ(engine_colors(), before);
  // The next showing starts from the engine's colours again.
  run_modal(dlg, [&](CDialogBase& d) {
    auto& pal = static_cast<CColorPaletteDlg&>(d);
    for (int i = 0; i < COLOR_COUNT; ++i)
      EXPECT_EQ(pal.Swatch(i)->GetColor(), before[static_cast<size_t>(i)]) << i;
    // Nothing has set the dialog's colour and the first showing was cancelled, so it still holds
    // the colour of entry 0 that it was built with.
    EXPECT_EQ(pal.SelectedIndex(), 0);
    zt::click(d, ID_OK);
  });
  EXPECT_EQ(engine_colors(), before);
}

TEST_F(ColorControls, TheQtBackEndAsksTheSystemColourDialog) {
  CHostFrame frame;
  qt_backend backend(&frame);
  // The call to color_dialog blocks in its own event loop. The zero timer is queued beforehand and
  // fires inside that loop, when the dialog is already the active modal widget.
  QTimer::singleShot(0, [] {
    auto* cd = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(cd, nullptr);
    EXPECT_EQ(cd->currentColor(), QColor(250, 120, 10));
    cd->setCurrentColor(QColor(1, 2, 3));
    cd->accept();
  });
  uint32_t c = kOrange;
  EXPECT_EQ(backend.color_dialog(c), ID_OK);
  EXPECT_EQ(c, rgb_make(1, 2, 3));
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  // Closing the window counts as Cancel, and the variable passed by reference keeps the colour
  // from the first call.
  EXPECT_EQ(backend.color_dialog(c), ID_CANCEL);
  EXPECT_EQ(c, rgb_make(1, 2, 3));
}

TEST_F(ColorControls, TheQtBackEndAsksForAFolder) {
  CHostFrame frame;
  qt_backend backend(&frame);
  zt::TempDir dir;
  std::filesystem::create_directory(dir.path() / "lib");
  const std::string chosen = (dir.path() / "lib").string();
  QString title;
  QTimer::singleShot(0, [&] {
    auto* fd = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(fd, nullptr);
    title = fd->windowTitle();
    EXPECT_EQ(fd->fileMode(), QFileDialog::Directory);
    zt::type_file_name(fd, chosen);
    // QFileDialog makes accept protected, while it is public in QDialog. The cast makes the call
    // possible, and since accept is virtual, the file dialog's own version still runs.
    static_cast<QDialog*>(fd)->accept();
  });
  // The path goes in as the starting folder and comes back as the chosen one, so it starts at the
  // parent of the expected result.
  std::string path = dir.path().string();
  EXPECT_EQ(backend.folder_dialog("Library folder", path), ID_OK);
  EXPECT_EQ(path, chosen);
  EXPECT_EQ(title, "Library folder");
  QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
  EXPECT_EQ(backend.folder_dialog("Library folder", path), ID_CANCEL);
  EXPECT_EQ(path, chosen);
  // The scripted back end answers it in tests.
  ui.folder("/tmp/x").folder_cancel();
  std::string p = "/a";
  EXPECT_EQ(host_ui().folder_dialog("Pick", p), ID_OK);
  EXPECT_EQ(p, "/tmp/x");
  EXPECT_EQ(host_ui().folder_dialog("Pick", p), ID_CANCEL);
  EXPECT_EQ(p, "/tmp/x");
  EXPECT_EQ(ui.dialogs().back(), "Folder: Pick");
}

// ---- Pictures -------------------------------------------------------------------------------

TEST(Pictures, EveryIdHasAPictureDrawnForThePixelRatio) {
  const std::vector<int> ids = dlg_picture_ids();
  // These ids must be present by name. The loop below goes over whatever the list returns, so it
  // would not notice a missing one.
  for (int id : {128, 170, 171, 173, 174, 175, 185, 187, 188, 189, 190, 177,
                 183, 186, 193, 194, 195, 200, 201, 206, 219, 229, 235, 242})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << id;
  for (int id : ids) {
    const QSize s = dlg_picture_size(id);
    ASSERT_FALSE(s.isEmpty()) << id;
    const QPixmap p1 = dlg_picture(id, 1.0);
    const QPixmap p2 = dlg_picture(id, 2.0);
    EXPECT_EQ(p1.size(), s) << id;
    // At ratio 2 the pixmap has twice the pixels in each direction but the same size in
    // device-independent units, so layouts do not change with the screen.
    EXPECT_EQ(p2.size(), s * 2) << id;
    EXPECT_EQ(p2.deviceIndependentSize().toSize(), s) << id;
  }
  EXPECT_TRUE(dlg_picture(999).isNull());
  EXPECT_TRUE(dlg_picture_size(172).isEmpty());
  // Different choices look different.
  EXPECT_NE(dlg_picture(201).toImage(), dlg_picture(206).toImage());
  EXPECT_NE(dlg_picture(235).toImage(), dlg_picture(242).toImage());
  EXPECT_NE(dlg_picture(177).toImage(), dlg_picture(193).toImage());
  EXPECT_NE(dlg_picture(185).toImage(), dlg_picture(189).toImage());
}

TEST(Pictures, FillPatternsAndBlockPreviewsByTheirCodes) {
  const int codes[] = {0, 1, 2, 3, 4, 8, 12};
  // The two arrays are read in pairs: code 0 gives picture 200, code 8 gives 194, code 12 gives
  // 183. A code without a picture, such as 5, gives 0.
  const int ids[] = {200, 177, 193, 195, 186, 194, 183};
  for (size_t i = 0; i < std::size(codes); ++i) EXPECT_EQ(dlg_fill_picture_id(codes[i]), ids[i]);
  EXPECT_EQ(dlg_fill_picture_id(5), 0);
  EXPECT_EQ(dlg_block_picture_id(0), 201);
  EXPECT_EQ(dlg_block_picture_id(1 + 8), 206);
  EXPECT_EQ(dlg_block_picture_id(15), 219);
}

TEST(BitmapStatic, TheControlFollowsThePictureItShows) {
  CBitmapStatic pic;
  EXPECT_EQ(pic.Bitmap(), nullptr);
  ASSERT_TRUE(pic.SetBitmap(201));
  // The 4 is the frame, 2 pixels on each side. BitmapWidth reports the picture alone, without it.
  EXPECT_EQ(pic.size(), dlg_picture_size(201) + QSize(4, 4));
  EXPECT_EQ(pic.BitmapWidth(), 96);
  const QPixmap* first = pic.Bitmap();
  ASSERT_NE(first, nullptr);
  // A second picture replaces the first; the size follows.
  ASSERT_TRUE(pic.SetBitmap(235));
  EXPECT_EQ(pic.BitmapId(), 235);
  EXPECT_EQ(pic.size(), dlg_picture_size(235) + QSize(4, 4));
  // The picture is drawn inside a frame at (2, 2).
  const QImage shown = pic.grab().toImage();
  const QImage picture = dlg_picture(235).toImage();
  // Pixel (22, 32) of the control is pixel (20, 30) of the picture, while (1, 1) still lies in the
  // frame and has the text colour.
  EXPECT_EQ(shown.pixelColor(2 + 20, 2 + 30), picture.pixelColor(20, 30));
  EXPECT_EQ(shown.pixelColor(1, 1), pic.palette().color(QPalette::WindowText));
  // An id without a picture shows nothing.
  EXPECT_FALSE(pic.SetBitmap(999));
  EXPECT_EQ(pic.Bitmap(), nullptr);
  EXPECT_EQ(pic.BitmapId(), 0);
}

TEST(BitmapComboBox, ItemsArePicturesFourPixelsHigher) {
  CBitmapComboBox combo;
  // The position in the list is not the fill code: index 5 holds code 8 and index 6 code 12. Up to
  // index 4 the two agree, which the checks below rely on.
  for (int code : {0, 1, 2, 3, 4, 8, 12}) combo.AddBitmap(dlg_picture(dlg_fill_picture_id(code)));
  ASSERT_EQ(combo.count(), 7);
  EXPECT_TRUE(combo.itemText(3).isEmpty());
  EXPECT_EQ(combo.ItemBitmap(1).toImage(), dlg_picture(177).toImage());
  EXPECT_TRUE(combo.ItemBitmap(7).isNull());
  QStyleOptionViewItem opt;
  const QSize item = combo.view()->itemDelegate()->sizeHint(opt, combo.model()->index(2, 0));
  EXPECT_EQ(item.height(), dlg_picture_size(193).height() + 4);
  EXPECT_EQ(combo.MeasureItem(0), 20);
  // An item shows its picture 4 right of and 2 below its corner.
  QImage img(80, 24, QImage::Format_ARGB32);
  img.fill(Qt::white);
  {
    // The painter lives in a block of its own, so painting on the image has ended before its
    // pixels are read.
    QPainter p(&img);
    combo.DrawItem(&p, QRect(0, 0, 80, 24), 0, false);  // solid fill
    // Index -1 stands for no item. It is drawn over the same rectangle after the solid fill, so
    // the pixel check below would also catch it painting anything there.
    combo.DrawItem(&p, QRect(0, 0, 80, 24), -1, true);  // nothing
  }
  const QImage solid = dlg_picture(200).toImage();
  EXPECT_EQ(img.pixelColor(4 + 10, 2 + 8), solid.pixelColor(10, 8));
  combo.setCurrentIndex(4);
  // The combo box is never shown, so no layout gives it a size. It is set by hand before the
  // closed control is painted with item 4 current.
  combo.resize(combo.sizeHint());
  EXPECT_FALSE(combo.grab().isNull());
}

}  // namespace
