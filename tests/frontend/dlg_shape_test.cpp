// The shape dialogs on a running engine: the folder listing (extensions in
// any case, sub-folders, ".."), the preview's scale as a pure function and
// its picture, "Shape list" on the design's own shapes, the shipped
// libraries (directory and text form) and a design file, "Shape copy" with
// its checks and questions, "Preferences (Shape)" and "Shape attributes".
#include "frontend/dlg_shape.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/host_glue.h"
#include "engine/db/layers.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/edit/shape_editor.h"
#include "engine/engine_life.h"
#include "engine/files/design_io.h"
#include "engine/files/shplib.h"
#include "engine/ui/point_input.h"
#include "frontend/dlg_gridlist.h"
#include "frontend/dlg_shape_info.h"
#include "frontend/dlg_support.h"
#include "host/colors.h"
#include "support/engine/check_boards.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/temp_dir.h"

namespace {

using zt::click;
using zt::run_modal;

// A radio button chosen (a mouse click at the middle of a wide radio button
// can miss its label).
void choose(CDialogBase& d, int id) {
  // click() does nothing on a disabled radio button, so a source that cannot be chosen shows up in
  // the caller's next check and not here. The ASSERT leaves just this helper.
  auto* r = d.Item<QRadioButton>(id);
  ASSERT_NE(r, nullptr) << id;
  r->click();
}

// Converts to Latin-1 so that the rows compare directly with the plain strings of the tests and
// the engine's names.
std::vector<std::string> rows(const QListWidget* list) {
  std::vector<std::string> out;
  for (int i = 0; i < list->count(); ++i) out.push_back(qt_to_latin1(list->item(i)->text()));
  return out;
}

// Gives the first matching row, or -1 if there is none. Passing -1 on to setCurrentRow clears the
// selection, so a name that is missing shows up as nothing chosen.
int row_of(const QListWidget* list, const std::string& text) {
  for (int i = 0; i < list->count(); ++i)
    if (qt_to_latin1(list->item(i)->text()) == text) return i;
  return -1;
}

// Two small shapes and the board outline.
zt::shape_spec shape_named(const char* name, int pins = 2) {
  // The pins stand 100 apart starting at x = 0, and the outline is one line of three points. The
  // tests give shapes different pin counts so that a count tells which shape they are looking at.
  zt::shape_spec s{name, {}, {{-100, -50}, {100, -50}, {100, 50}}, {}, {}};
  const char* names[] = {"1", "2", "3", "4"};
  // Four names are at hand, so a larger pin count stops at four.
  for (int i = 0; i < pins && i < 4; ++i) s.pins.push_back({names[i], zt::TH, i * 100, 0});
  return s;
}

// Runs each test on a fresh two-layer design with scripted answers in place of message boxes, and
// with a temporary folder for library and design files. Shapes are put into the design through the
// builder `b`.
class ShapeDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = zt::check_tech(2);
  }
  void TearDown() override { engine_exit(0); }

  // Shapes B and A and the board outline in the design.
  void local_shapes() {
    // B goes in before A, so a list that shows A first must have sorted the names. BOARD is the
    // outline, which the shape lists leave out.
    b.shape(shape_named("B")).shape(shape_named("A", 3)).shape(shape_named("BOARD", 0));
  }
  // The folder of the shipped libraries.
  static std::string shipped_folder() { return GetDirOf(lib_path_by_slot(LIB_SLOT_SHIPPED)); }
  // A null path, for a library slot without one, gives an empty string; the caller can check for
  // that before it uses the folder.
  static std::string GetDirOf(const char* path) {
    return path ? std::filesystem::path(path).parent_path().string() : std::string();
  }

  zt::scripted_engine_backend ui;
  zt::board_builder b;
  zt::TempDir dir;
};

// ---- Folder listing -------------------------------------------------------------------------

TEST_F(ShapeDialogs, FolderListingMatchesExtensionsInAnyCaseAndListsFolders) {
  // Three spellings of the extension must match. "d.lib.bak" ends in another extension and "lib"
  // has none, so neither is listed. "sub.lib" is a folder and belongs with the folders in spite of
  // its name.
  dir.write("a.lib", "x");
  dir.write("B.LIB", "x");
  dir.write("c.Lib", "x");
  dir.write("d.lib.bak", "x");
  dir.write("e.ddf", "x");
  dir.write("lib", "x");
  std::filesystem::create_directory(dir.path() / "sub.lib");
  std::filesystem::create_directory(dir.path() / "Alpha");
  const shape_folder_listing l = shape_folder_list(dir.path().string(), ".lib");
  // The order goes by character code, so capitals come first: "B.LIB" stands before "a.lib".
  EXPECT_EQ(l.files, (std::vector<std::string>{"B.LIB", "a.lib", "c.Lib"}));
  EXPECT_EQ(l.folders, (std::vector<std::string>{"..", "Alpha", "sub.lib"}));
  // The extension asked for may be in another case than the one on disk, too.
  const shape_folder_listing d = shape_folder_list(dir.path().string(), ".DDF");
  EXPECT_EQ(d.files, (std::vector<std::string>{"e.ddf"}));
  // A folder that cannot be read lists no file.
  const shape_folder_listing none = shape_folder_list(dir.file("missing"), ".lib");
  EXPECT_TRUE(none.files.empty());
  // The root folder has no parent, so its list must not begin with "..".
  EXPECT_EQ(shape_folder_list("/", ".lib").folders.front() == "..", false);
}

// ---- Preview scale ----------------------------------------------------------------------------

TEST(ShapePreviewScale, FitsTheWidenedExtentsRoundedAndHeldWithinLimits) {
  // The extents are widened by 5 percent on each side. The scale is then the widened size x dpi /
  // (12 x pixels), rounded, and the direction that needs the larger scale decides. A larger scale
  // draws smaller, and the result is held between 1 and 5000. The last row: 4400 x 96 / (12 x 100)
  // = 352 for the height against 22 for the width.
  struct row {
    int32_t x0, y0, x1, y1;
    int cw, ch;
    int scale;
  } const cases[] = {
      // A small shape fills the box: a footprint of 0.3 x 0.5 inches with
      // its texts in 360 x 300 pixels (the heights decide, 19.86 -> 19,
      // which would overflow by a few pixels: 20).
      {-200, -350, 200, 310, 360, 300, 20},
      // Ten units are shown as large as the percent allows.
      {0, 0, 10, 10, 400, 300, 1},
      // A huge one: held at 5000.
      {-54000, -54000, 54000, 54000, 100, 100, 5000},
      // No client width: 5000.
      {0, 0, 1000, 1000, 0, 300, 5000},
      // 2000 wide widened to 2200: 2200 x 96 / (12 x 100) = 176 exactly.
      {0, 0, 2000, 0, 100, 0, 176},
      // 2000 + 2 x 100 over 110 pixels: 211200 / 1320 = 160; 2100 + 2 x 105
      // = 2310: (221760 + 660) / 1320 = 168.5 -> 168 (integer division of
      // the rounded sum).
      {0, 0, 2100, 0, 110, 0, 168},
      // The taller side decides.
      {0, 0, 1000, 4000, 400, 100, 352},
  };
  for (const row& r : cases) {
    // 96 dpi in both directions is what the worked numbers in the table are based on.
    const shape_preview_map m = shape_preview_calc(r.x0, r.y0, r.x1, r.y1, r.cw, r.ch, 96, 96);
    EXPECT_EQ(m.scale, r.scale) << r.x0 << "," << r.y0 << "-" << r.x1 << "," << r.y1 << " in "
                                << r.cw << "x" << r.ch;
  }
  // The picture is centred: the widened extents (-110..110, -220..220) at
  // scale 12 show 146 by 293 pixels; the 450 by 450 design units of the box
  // leave 230 across and 10 down, half of each on either side.
  const shape_preview_map m = shape_preview_calc(-100, -200, 100, 200, 300, 300, 96, 96);
  // The height decides: 440 x 96 / (12 x 300) = 11.73, rounded to 12. At that scale a pixel covers
  // 12 x 12 / 96 = 1.5 units, so the 300 pixels of the box span 450 units.
  ASSERT_EQ(m.scale, 12);
  EXPECT_EQ(m.origin_x, -110 - 115);
  // Design y grows upwards and the origin is the upper left corner, so half of the spare height is
  // added to the top edge, where in x half of the spare width is subtracted from the left one.
  EXPECT_EQ(m.origin_y, 220 + 5);
  // A box of no size: the widened upper left corner.
  const shape_preview_map none = shape_preview_calc(-100, -200, 100, 200, 0, 0, 96, 96);
  // Without a box there is no spare room to share out, so the corner is the widened extent itself,
  // with nothing added for centring.
  EXPECT_EQ(none.origin_x, -110);
  EXPECT_EQ(none.origin_y, 220);
}

// ---- Shape list -------------------------------------------------------------------------------

TEST_F(ShapeDialogs, ListShowsTheDesignsShapesButTheBoardOutlineWithShowFollowingTheSelection) {
  // Shows one dialog object twice: the first showing starts without a selection and ends with OK
  // on "A", the second must come up with "A" selected and Show enabled.
  local_shapes();
  CShapeListDlg dlg;
  for (int showing = 1; showing <= 2; ++showing) {
    EXPECT_EQ(run_modal(dlg,
                        [&](CDialogBase& d) {
                          auto& l = static_cast<CShapeListDlg&>(d);
                          EXPECT_TRUE(d.Item<QRadioButton>(CShapeBrowseDlg::IDC_LOCAL)->isChecked())
                              << showing;
                          EXPECT_EQ(rows(l.GetShapeList()), (std::vector<std::string>{"A", "B"}));
                          EXPECT_FALSE(l.GetFileList()->isEnabled());
                          // Shown again, the shape chosen the first time is
                          // selected.
                          EXPECT_EQ(l.GetShowButton()->isEnabled(), showing == 2);
                          EXPECT_EQ(l.GetShapeList()->currentRow(), showing == 2 ? 0 : -1);
                          // Selecting a row by code has to enable Show in the same way as a click
                          // by the user.
                          l.GetShapeList()->setCurrentRow(1);
                          EXPECT_TRUE(l.GetShowButton()->isEnabled());
                          // Another source empties the list: Show goes off.
                          choose(d, CShapeBrowseDlg::IDC_LIBRARY);
                          EXPECT_FALSE(l.GetShowButton()->isEnabled());
                          choose(d, CShapeBrowseDlg::IDC_LOCAL);
                          // Coming back to the design's shapes fills the list again but restores
                          // no selection, so Show stays off until a row is chosen.
                          EXPECT_FALSE(l.GetShowButton()->isEnabled());
                          l.GetShapeList()->setCurrentRow(0);
                          click(d, showing == 1 ? ID_OK : ID_CANCEL);
                        }),
              showing == 1 ? ID_OK : ID_CANCEL);
    if (showing == 1) {
      // The chosen name can still be read from the dialog object after the showing has ended.
      EXPECT_EQ(dlg.ShapeName(), "A");
    }
  }
}

// The outline does not count as a shape to choose, so a design holding nothing else is treated as
// one without shapes. The same start is expected of the list dialog and the copy dialog.
TEST_F(ShapeDialogs, OnlyTheBoardOutlineOpensOnTheLibraryWithLocalDisabled) {
  b.shape(shape_named("BOARD", 0));
  for (int copy = 0; copy < 2; ++copy) {
    CShapeListDlg list;
    CShapeCopyDlg copy_dlg;
    // The two dialogs have different types, so the cast to their common base gives the conditional
    // one type and lets a single body test both.
    CShapeBrowseDlg& dlg = copy ? static_cast<CShapeBrowseDlg&>(copy_dlg) : list;
    run_modal(dlg, [&](CDialogBase& d) {
      EXPECT_TRUE(d.Item<QRadioButton>(CShapeBrowseDlg::IDC_LIBRARY)->isChecked()) << copy;
      EXPECT_FALSE(d.GetDlgItem(CShapeBrowseDlg::IDC_LOCAL)->isEnabled()) << copy;
      EXPECT_EQ(dlg.SourceType(), SHAPE_SOURCE_LIBRARY);
      click(d, ID_CANCEL);
    });
  }
}

// Walks through the library source with the files that come with the program: choosing the folder,
// a library with shapes, the text form without any, and then the preview of one entry.
TEST_F(ShapeDialogs, TheShippedDirectoryLibraryListsItsShapesAndTheTextFormNothing) {
  const std::string folder = shipped_folder();
  ASSERT_FALSE(folder.empty());
  CShapeListDlg dlg;
  run_modal(dlg, [&](CDialogBase& d) {
    auto& l = static_cast<CShapeListDlg&>(d);
    // The folder is set before the source is chosen, so the listing made for the library source
    // already reads the right folder.
    dlg.SetFolder(SHAPE_SOURCE_LIBRARY, folder);
    choose(d, CShapeBrowseDlg::IDC_LIBRARY);
    // The rows are looked up by name, because folders and other files in the list may shift them.
    const int lib = row_of(l.GetFileList(), LIB_SHIPPED_NAME);
    const int text = row_of(l.GetFileList(), LIB_SHIPPED_TEXT_NAME);
    ASSERT_GE(lib, 0) << "in " << folder;
    ASSERT_GE(text, 0);
    // The folder is shown.
    EXPECT_NE(qt_to_latin1(l.GetFolderLabel()->text()).find("shapes"), std::string::npos);
    l.GetFileList()->setCurrentRow(lib);
    EXPECT_TRUE(l.GetShapeList()->isEnabled());
    EXPECT_GE(row_of(l.GetShapeList(), "SOIC14"), 0);
    EXPECT_FALSE(l.GetShowButton()->isEnabled());
    l.GetFileList()->setCurrentRow(text);
    EXPECT_EQ(l.GetShapeList()->count(), 0);
    // An empty result also disables the list, which the step back to the first library has to
    // undo.
    EXPECT_FALSE(l.GetShapeList()->isEnabled());
    // A library entry previews: the work area holds it while the preview
    // shows; it is freed afterwards.
    l.GetFileList()->setCurrentRow(lib);
    l.GetShapeList()->setCurrentRow(row_of(l.GetShapeList(), "SOIC14"));
    // The preview opens inside the click on Show further down, so its action has to be queued
    // before that click.
    zt::when_dialog_shows([](CDialogBase& p) {
      EXPECT_EQ(p.TemplateId(), CShapePreviewDlg::IDD);
      EXPECT_STREQ(shape_work_name, "SOIC14");
      ASSERT_GT(shape_work_pad_count, 0);
      // The design lacks the library's pad code: the pads are drawn with
      // the sizes a placement takes into the design, and the design's
      // tables are as they were afterwards.
      const int code = shape_work_pads[0].pad_code;
      // Checked before and after Render: the code must be unknown to the design at first, and
      // still unknown once the pads have been drawn with sizes from elsewhere.
      EXPECT_FALSE(pad_code_defined(code));
      auto& preview = static_cast<CShapePreviewDlg&>(p);
      const QImage image = preview.Viewer()->Render();
      const shape_preview_map m = preview.Viewer()->CalcScale();
      // Pixels per design unit, the reverse of the preview's scale: dpi / (12 x scale). At 96 dpi
      // and scale 12 that is 0.667, so a pin 300 units from the origin lies 200 pixels into the
      // picture.
      const double sx = preview.Viewer()->logicalDpiX() * 100.0 / (m.scale * 1200.0);
      const double sy = preview.Viewer()->logicalDpiY() * 100.0 / (m.scale * 1200.0);
      const rgb_t bg = background_rgb_get();
      const QRgb back = qRgb(rgb_red(bg), rgb_green(bg), rgb_blue(bg));
      for (int i = 0; i < shape_work_pad_count; ++i) {
        const shape_pin& pin = shape_work_pads[i];
        // The origin is the upper left corner of the picture. Image rows count downwards while
        // design y grows upwards, hence the reversed subtraction for y.
        const QPoint at(static_cast<int>((pin.x - m.origin_x) * sx),
                        static_cast<int>((m.origin_y - pin.y) * sy));
        // A point outside the image has no pixel to read, so this is checked before pixel() is
        // called.
        ASSERT_TRUE(image.rect().contains(at));
        // The pixel at the pad's centre must differ from the background; a pad drawn without a
        // size would leave it empty.
        EXPECT_NE(image.pixel(at), back) << "pad " << i << " is not drawn";
      }
      EXPECT_FALSE(pad_code_defined(code));
      click(p, ID_OK);
    });
    click(d, CShapeBrowseDlg::IDC_SHOW);
    // Closing the preview has to free the work area again, which shows as a null pad table.
    EXPECT_EQ(shape_work_pads, nullptr);
    click(d, ID_CANCEL);
  });
  EXPECT_TRUE(ui.errors().empty());
}

// The shapes are saved to a file and the design is then emptied, so whatever the dialog lists must
// come from the file. The test goes on to the preview of one of them and to moving between
// folders.
TEST_F(ShapeDialogs, ADesignFileListsItsShapesSortedWithoutTheOutlineAndPreviewsByIndex) {
  b.shape(shape_named("B")).shape(shape_named("A", 3)).shape(shape_named("BOARD", 0));
  // The capital extension checks that the design source finds its files in any case, as the folder
  // listing does.
  const std::string file = dir.file("other.DDF");
  ASSERT_EQ(design_save(file.c_str()), 0);
  design_new();
  zt::check_tech(2);
  std::filesystem::create_directory(dir.path() / "sub");
  CShapeListDlg dlg;
  dlg.SetFolder(SHAPE_SOURCE_DESIGN, dir.path().string());
  run_modal(dlg, [&](CDialogBase& d) {
    auto& l = static_cast<CShapeListDlg&>(d);
    // No shapes in the design: the library source at first.
    EXPECT_EQ(l.SourceType(), SHAPE_SOURCE_LIBRARY);
    choose(d, CShapeBrowseDlg::IDC_DESIGN);
    // Folders come first and stand in brackets, which puts the design file in row 2.
    EXPECT_EQ(rows(l.GetFileList()), (std::vector<std::string>{"[..]", "[sub]", "other.DDF"}));
    l.GetFileList()->setCurrentRow(2);
    EXPECT_EQ(rows(l.GetShapeList()), (std::vector<std::string>{"A", "B"}));
    // A was added to the design after B but is first in the sorted list, so the list row is no
    // index into the design's own order. The name and the three pads checked in the preview prove
    // that the right shape was loaded; B has two.
    l.GetShapeList()->setCurrentRow(0);
    zt::when_dialog_shows([](CDialogBase& p) {
      EXPECT_STREQ(shape_work_name, "A");
      EXPECT_EQ(shape_work_pad_count, 3);
      // The engine drew the shape: the picture is not only background.
      auto& preview = static_cast<CShapePreviewDlg&>(p);
      const QImage image = preview.Viewer()->Render();
      const rgb_t bg = background_rgb_get();
      const QRgb back = qRgb(rgb_red(bg), rgb_green(bg), rgb_blue(bg));
      // Counts the pixels that differ from the background; each comparison adds 0 or 1.
      int drawn = 0;
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) drawn += image.pixel(x, y) != back;
      EXPECT_GT(drawn, 50);
      // Scaled to fit: the shape's widened extents fill the window in one
      // direction and fit it in the other.
      const shape_preview_map m = preview.Viewer()->CalcScale();
      int32_t x0, y0, x1, y1;
      // The flag is set just around shape_extents, to measure the shape in the work area the way
      // the shape editor does, and is put back right away. Left at 1, it would make later previews
      // refuse to open.
      const int was = shape_edit_active;
      shape_edit_active = 1;
      shape_extents(&x0, &y0, &x1, &y1);
      shape_edit_active = was;
      const double per_unit_x = preview.Viewer()->logicalDpiX() * 100.0 / (m.scale * 1200.0);
      const double per_unit_y = preview.Viewer()->logicalDpiY() * 100.0 / (m.scale * 1200.0);
      // 1.1 is the widening the scale allows for, 5 percent on each side, and the factors turn
      // design units into pixels.
      const double w = (x1 - x0) * 1.1 * per_unit_x, h = (y1 - y0) * 1.1 * per_unit_y;
      const int cw = preview.Viewer()->width(), ch = preview.Viewer()->height();
      // One pixel is allowed for rounding.
      EXPECT_LE(w, cw + 1);
      EXPECT_LE(h, ch + 1);
      // The larger of the two ratios belongs to the direction that decides the scale. It has to
      // come close to 1, while the other one may be well below.
      EXPECT_GT(std::max(w / cw, h / ch), 0.9) << "the picture is small in its box";
      click(p, ID_OK);
    });
    click(d, CShapeBrowseDlg::IDC_SHOW);
    // A double click on a folder enters it; ".." comes back.
    l.GetFileList()->setCurrentRow(1);
    // The signal is sent directly in place of a mouse double click. The folder entered is empty,
    // so the way back is its one entry.
    emit l.GetFileList()->itemDoubleClicked(l.GetFileList()->item(1));
    EXPECT_EQ(rows(l.GetFileList()), (std::vector<std::string>{"[..]"}));
    EXPECT_NE(qt_to_latin1(l.GetFolderLabel()->text()).find("sub"), std::string::npos);
    emit l.GetFileList()->itemDoubleClicked(l.GetFileList()->item(0));
    EXPECT_GE(row_of(l.GetFileList(), "other.DDF"), 0);
    click(d, ID_CANCEL);
  });
  // Browsing and previewing must not leave a shape of the file behind in the design.
  EXPECT_EQ(find_shape("A"), nullptr);
  EXPECT_TRUE(ui.errors().empty());
}

// With the flag set the work area belongs to the shape editor, and loading a preview would
// overwrite the shape being edited. No action is queued to close a dialog, so the call has to
// return without showing one, and it gives no warning.
TEST_F(ShapeDialogs, ThePreviewIsRefusedWhileTheShapeEditorHoldsTheWorkArea) {
  local_shapes();
  shape_edit_active = 1;
  EXPECT_EQ(CShapeBrowser::ShowPreview(SHAPE_SOURCE_LOCAL, 0, "", "A"), ID_CANCEL);
  // Cleared again before the second call; otherwise that call would be turned away for the same
  // reason and never look for the shape.
  shape_edit_active = 0;
  EXPECT_TRUE(ui.warnings().empty());
  // A missing shape is reported and nothing shows.
  EXPECT_EQ(CShapeBrowser::ShowPreview(SHAPE_SOURCE_LOCAL, 0, "", "NOPE"), ID_CANCEL);
  EXPECT_EQ(ui.warnings().size(), 1u);
}

// ---- Shape copy -------------------------------------------------------------------------------

class ShapeCopy : public ShapeDialogs {
 protected:
  // Runs the copy dialog: `act` chooses, then OK; returns the result (a
  // refused OK leaves the dialog open and is cancelled then).
  int copy(const std::function<void(CShapeCopyDlg&)>& act) {
    // The result tells the outcome: ID_OK if the copy was made, ID_CANCEL if OK was refused.
    // Warnings, errors and questions collect in `ui`, and answers have to be queued there before
    // the call.
    return run_modal(dlg, [&](CDialogBase& d) {
      act(dlg);
      click(d, ID_OK);
      if (d.isVisible()) click(d, ID_CANCEL);
    });
  }
  void choose_local(CShapeCopyDlg& d, const char* shape, const char* name) {
    // Does not choose a source, so it relies on the dialog standing on the design's own shapes.
    d.GetShapeList()->setCurrentRow(row_of(d.GetShapeList(), shape));
    zt::type_into(d, CShapeCopyDlg::IDC_NEW_NAME, name);
  }
  void choose_library(CShapeCopyDlg& d, const char* shape, const char* name) {
    // Each step fills the list the next one picks from: the folder and the source give the files,
    // the file gives the shapes. The steps cannot change places.
    d.SetFolder(SHAPE_SOURCE_LIBRARY, shipped_folder());
    choose(d, CShapeBrowseDlg::IDC_LIBRARY);
    d.GetFileList()->setCurrentRow(row_of(d.GetFileList(), LIB_SHIPPED_NAME));
    d.GetShapeList()->setCurrentRow(row_of(d.GetShapeList(), shape));
    zt::type_into(d, CShapeCopyDlg::IDC_NEW_NAME, name);
  }
  CShapeCopyDlg dlg;
};

TEST_F(ShapeCopy, ALocalShapeIsCopiedUnderTheNewName) {
  // A has three pins and B two, so the pin count shows which shape was copied.
  local_shapes();
  EXPECT_EQ(copy([&](CShapeCopyDlg& d) { choose_local(d, "A", "a copy"); }), ID_OK);
  // The name in its stored form; the copy has A's pins and outline.
  EXPECT_EQ(dlg.GetNewName(), "A_COPY");
  const shape_rec* a = find_shape("A");
  const shape_rec* c = find_shape("A_COPY");
  ASSERT_NE(c, nullptr);
  // The pin and outline point counts and the right edge are compared with the source, so a copy
  // that took over just the name or the pins would fail.
  EXPECT_EQ(c->pin_count, a->pin_count);
  EXPECT_EQ(c->vertex_count, a->vertex_count);
  EXPECT_EQ(c->max_x, a->max_x);
  EXPECT_TRUE(ui.warnings().empty());
}

// Takes the whole design as text before the attempts and compares it afterwards, so that a copy
// begun and then given up would be noticed wherever it left a trace.
TEST_F(ShapeCopy, MissingNamesAndAShapeInUseAreRefusedAndTheDesignStaysAsItWas) {
  local_shapes();
  // The component makes B a shape in use, which may not be replaced. A, the source, stays unused.
  b.component("U1", "B", 0, 0);
  const std::string before = dump_design();
  // No new name.
  EXPECT_EQ(copy([&](CShapeCopyDlg& d) { choose_local(d, "A", ""); }), ID_CANCEL);
  // The size is asserted first because the next line reads element 0.
  ASSERT_EQ(ui.warnings().size(), 1u);
  EXPECT_NE(ui.warnings()[0].find("source and destination shape name"), std::string::npos);
  // A shape components use is not replaced by a copy.
  EXPECT_EQ(copy([&](CShapeCopyDlg& d) { choose_local(d, "A", "B"); }), ID_CANCEL);
  // A shape in use is reported as an error, where the missing name above gave a warning.
  ASSERT_EQ(ui.errors().size(), 1u);
  EXPECT_EQ(dump_design(), before);
}

// Runs the same copy twice, answering no and then yes. B has two pins and A three, so B's count
// tells whether it was replaced: 2 after no, 3 after yes.
TEST_F(ShapeCopy, AnUnusedShapeOfTheNewNameIsReplacedOnlyAfterYes) {
  local_shapes();
  ui.no();
  EXPECT_EQ(copy([&](CShapeCopyDlg& d) { choose_local(d, "A", "B"); }), ID_CANCEL);
  EXPECT_EQ(find_shape("B")->pin_count, 2);
  ui.yes();
  EXPECT_EQ(copy([&](CShapeCopyDlg& d) { choose_local(d, "A", "B"); }), ID_OK);
  EXPECT_EQ(find_shape("B")->pin_count, 3);
}

// A library shape is first loaded into the design under its own name and then copied. The loaded
// one is taken out again unless its name is also the new name, when it is itself the result.
TEST_F(ShapeCopy, ALibraryShapeIsCopiedAndTheLoadedSourceLeavesTheDesignAgain) {
  local_shapes();
  EXPECT_EQ(copy([&](CShapeCopyDlg& d) { choose_library(d, "SOIC14", "MY_SOIC"); }), ID_OK);
  ASSERT_NE(find_shape("MY_SOIC"), nullptr);
  EXPECT_EQ(find_shape("MY_SOIC")->pin_count, 14);
  // The design did not hold SOIC14 before, so finding it here would mean that the loaded source
  // was left behind.
  EXPECT_EQ(find_shape("SOIC14"), nullptr);
  // Copied under its own name, the loaded shape is the copy and stays.
  EXPECT_EQ(copy([&](CShapeCopyDlg& d) { choose_library(d, "SOIC14", "SOIC14"); }), ID_OK);
  ASSERT_NE(find_shape("SOIC14"), nullptr);
  EXPECT_EQ(find_shape("SOIC14")->pin_count, 14);
}

// The design's SOIC14 has 4 pins and the library's has 14, so the count of the copy tells where it
// came from. The user is asked before the design's shape is used in place of the library's.
TEST_F(ShapeCopy, ALibraryShapeThatExistsLocallyIsTakenFromTheDesignAfterYes) {
  local_shapes();
  b.shape(shape_named("SOIC14", 4));
  ui.no();
  EXPECT_EQ(copy([&](CShapeCopyDlg& d) { choose_library(d, "SOIC14", "X"); }), ID_CANCEL);
  // After no, nothing may have been copied under the new name.
  EXPECT_EQ(find_shape("X"), nullptr);
  ui.yes();
  EXPECT_EQ(copy([&](CShapeCopyDlg& d) { choose_library(d, "SOIC14", "X"); }), ID_OK);
  ASSERT_NE(find_shape("X"), nullptr);
  EXPECT_EQ(find_shape("X")->pin_count, 4);
  ASSERT_NE(find_shape("SOIC14"), nullptr);
  // The source was the design's own shape and not one loaded for the copy, so it must not be
  // removed afterwards.
  EXPECT_EQ(find_shape("SOIC14")->pin_count, 4);
  // One question for each of the two attempts.
  EXPECT_EQ(ui.questions().size(), 2u);
  // Taken from the design, the copy still may not replace a shape in use.
  b.component("U1", "B", 0, 0);
  const std::string before = dump_design();
  ui.yes();
  EXPECT_EQ(copy([&](CShapeCopyDlg& d) { choose_library(d, "SOIC14", "B"); }), ID_CANCEL);
  // The yes answers just the question about the source. The check for a shape in use comes on top
  // of it, reports its error and leaves the design as it was.
  EXPECT_EQ(ui.errors().size(), 1u);
  EXPECT_EQ(dump_design(), before);
}

// Saves three shapes to a file, starts a new design with one other shape and copies out of the
// file. Only the copy may arrive: the source A must be gone again afterwards.
TEST_F(ShapeCopy, AShapeOfAnotherDesignFileIsCopiedAndOnlyTheCopyStays) {
  b.shape(shape_named("B")).shape(shape_named("A", 3)).shape(shape_named("BOARD", 0));
  const std::string file = dir.file("other.ddf");
  ASSERT_EQ(design_save(file.c_str()), 0);
  design_new();
  zt::check_tech(2);
  // With a shape of its own the design can offer the local source, so the action has to switch to
  // the design file source itself.
  b.shape(shape_named("LOCAL", 1));
  dlg.SetFolder(SHAPE_SOURCE_DESIGN, dir.path().string());
  EXPECT_EQ(copy([&](CShapeCopyDlg& d) {
              choose(d, CShapeBrowseDlg::IDC_DESIGN);
              d.GetFileList()->setCurrentRow(row_of(d.GetFileList(), "other.ddf"));
              d.GetShapeList()->setCurrentRow(row_of(d.GetShapeList(), "A"));
              zt::type_into(d, CShapeCopyDlg::IDC_NEW_NAME, "FROM_FILE");
            }),
            ID_OK);
  ASSERT_NE(find_shape("FROM_FILE"), nullptr);
  EXPECT_EQ(find_shape("FROM_FILE")->pin_count, 3);
  EXPECT_EQ(find_shape("A"), nullptr);
  EXPECT_TRUE(ui.warnings().empty());
}

// Picking from the screen cannot happen while the dialog is up. The showing therefore ends with
// the button's own id as its result, the caller does the picking, and the same object is shown
// again with the picked shape.
TEST_F(ShapeCopy, FromScreenEndsTheDialogAndAPickedShapeIsSelectedOnLocal) {
  local_shapes();
  // "From screen >>" ends the showing with its id.
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        // Leaves the dialog on the library source, so the second showing proves
                        // that SelectLocalShape also switches the source back.
                        dlg.SetFolder(SHAPE_SOURCE_LIBRARY, shipped_folder());
                        choose(d, CShapeBrowseDlg::IDC_LIBRARY);
                        click(d, CShapeCopyDlg::IDC_FROM_SCREEN);
                      }),
            CShapeCopyDlg::IDC_FROM_SCREEN);
  // The caller hands over the picked component's shape.
  dlg.SelectLocalShape("B");
  run_modal(dlg, [&](CDialogBase& d) {
    EXPECT_TRUE(d.Item<QRadioButton>(CShapeBrowseDlg::IDC_LOCAL)->isChecked());
    // Without a current item the next line would read through a null pointer.
    ASSERT_NE(dlg.GetShapeList()->currentItem(), nullptr);
    EXPECT_EQ(qt_to_latin1(dlg.GetShapeList()->currentItem()->text()), "B");
    EXPECT_TRUE(dlg.GetShowButton()->isEnabled());
    click(d, ID_CANCEL);
  });
}

// ---- Preferences (Shape) ---------------------------------------------------------------------

class ShapePrefs : public ShapeDialogs {
 protected:
  // Known starting values that differ from what the tests choose: just the top layer on, grid 50,
  // visible grid 100. A value that was applied can then be told from one that was kept.
  void SetUp() override {
    ShapeDialogs::SetUp();
    shape_pad_layers_set(1u);
    grid_set(50);
    visual_grid_set(100);
  }
};

TEST_F(ShapePrefs, TwoLayersListTopThenBottomAndADoubleClickTurnsTheBottomBit) {
  CShapePrefsDlg dlg;
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase&) {
                        CGridList* l = dlg.Layers();
                        ASSERT_EQ(l->GetItemCount(), 2);
                        // The expected names come from the engine's own naming by position, so the
                        // test does not fix the wording.
                        char top[81], bottom[81];
                        layer_pos_name(0, top, sizeof top);
                        layer_pos_name(1, bottom, sizeof bottom);
                        EXPECT_EQ(l->GetItemText(0, 0), top);
                        EXPECT_EQ(l->GetItemText(1, 0), bottom);
                        EXPECT_EQ(l->GetItemText(0, 1), "On");
                        EXPECT_EQ(l->GetItemText(1, 1), "Off");
                        l->SelectItem(1);
                        // The double click lands on the name column and still turns the state
                        // shown in column 1, so the whole row reacts.
                        emit l->cellDoubleClicked(1, 0);
                        EXPECT_EQ(l->GetItemText(1, 1), "On");
                        // The top layer is bit 0 and the bottom one bit 1 on a two-layer design,
                        // so the mask goes from 1 to 3.
                        EXPECT_EQ(dlg.LayerMask(), 3u);
                        click(dlg, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(shape_pad_layers_get(), 3u);
}

// Rows follow the order of the layers in the board, while the mask goes by layer number. Row 1 is
// an inner layer here, whose number is 3 or higher, although row 1 on two layers is the bottom.
// The bit must come from the number: layer 3 would give 1 << 2 = 4.
TEST_F(ShapePrefs, OnSixLayersAnInnerRowTurnsTheBitOfItsLayersNumber) {
  design_new();
  b = zt::check_tech(6);
  // Starting from an empty mask, the one row turned gives a mask with exactly one bit.
  shape_pad_layers_set(0);
  CShapePrefsDlg dlg;
  run_modal(dlg, [&](CDialogBase&) {
    ASSERT_EQ(dlg.Layers()->GetItemCount(), 6);
    dlg.ToggleLayerRow(1);
    click(dlg, ID_CANCEL);
  });
  const int layer = layer_pos_to_num(1);
  EXPECT_GE(layer, 3);
  // The mask turned in the dialog can still be read from the object after Cancel; the engine's own
  // mask is what must stay at 0.
  EXPECT_EQ(dlg.LayerMask(), 1u << (layer - 1));
  // Cancel applied nothing.
  EXPECT_EQ(shape_pad_layers_get(), 0u);
}

// Both grids are set to 0 first, which OK refuses with one warning for the two together. With good
// values the next OK applies the grids, the grid display and the pad code.
TEST_F(ShapePrefs, AGridBelowOneIsRefusedAndTheOtherValuesApplyOnOk) {
  CShapePrefsDlg dlg;
  board_unit_set(0);
  // Kept to show at the end that the chosen pad code differs from the one at the start, since
  // otherwise the check on the new code would prove nothing.
  const int code_before = shape_pad_code_get();
  EXPECT_EQ(
      run_modal(dlg,
                [&](CDialogBase& d) {
                  auto* grid = d.Item<QComboBox>(CShapePrefsDlg::IDC_GRID);
                  auto* visible = d.Item<QComboBox>(CShapePrefsDlg::IDC_VISIBLE_GRID);
                  grid->setEditText("0");
                  visible->setEditText("0");
                  click(d, ID_OK);
                  // If the dialog had closed, the steps below would act on one no longer showing,
                  // so the test stops here instead.
                  ASSERT_TRUE(d.Showing());
                  EXPECT_EQ(ui.warnings().size(), 1u);
                  // Both at fault: the visible grid gets the focus.
                  EXPECT_TRUE(d.focusWidget() == visible || d.focusWidget() == visible->lineEdit());
                  grid->setEditText("25");
                  visible->setEditText("200");
                  d.Item<QCheckBox>(CShapePrefsDlg::IDC_SHOW_GRID)->setChecked(true);
                  d.Item<QComboBox>(CShapePrefsDlg::IDC_PAD_CODE)->setCurrentIndex(zt::SMD);
                  click(d, ID_OK);
                }),
      ID_OK);
  EXPECT_EQ(grid_get(), 25);
  EXPECT_EQ(visual_grid_get(), 200);
  EXPECT_EQ(disp_flag(DISP_GRID), 1);
  EXPECT_EQ(shape_pad_code_get(), zt::SMD);
  EXPECT_NE(code_before, zt::SMD);
}

// "Set origin" ends the showing with its own id, as "From screen >>" does in the copy dialog, and
// nothing is applied. The choices wait in the dialog object for the next showing, and OK there
// applies them together.
TEST_F(ShapePrefs, AUnitChangeKeepsTheGridAndSetOriginKeepsUnappliedChoices) {
  board_unit_set(0);
  CShapePrefsDlg dlg;
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        choose(d, CShapePrefsDlg::IDC_UNIT_METRIC);
                        EXPECT_EQ(dlg.Unit(), 2);
                        dlg.ToggleLayerRow(1);
                        click(d, CShapePrefsDlg::IDC_SET_ORIGIN);
                      }),
            CShapePrefsDlg::IDC_SET_ORIGIN);
  // The grids are held in design units, so choosing another unit changes how they are written but
  // not the numbers 50 and 100.
  EXPECT_EQ(dlg.Grid(), 50);
  EXPECT_EQ(dlg.VisibleGrid(), 100);
  // Nothing applied yet.
  EXPECT_EQ(board_unit_get(), 0);
  EXPECT_EQ(shape_pad_layers_get(), 1u);
  // Shown again: the metric unit, the turned layer and the grids are kept.
  EXPECT_EQ(
      run_modal(dlg,
                [&](CDialogBase& d) {
                  EXPECT_TRUE(d.Item<QRadioButton>(CShapePrefsDlg::IDC_UNIT_METRIC)->isChecked());
                  EXPECT_EQ(dlg.Layers()->GetItemText(1, 1), "On");
                  click(d, ID_OK);
                }),
      ID_OK);
  EXPECT_EQ(board_unit_get(), 2);
  EXPECT_EQ(grid_get(), 50);
  EXPECT_EQ(visual_grid_get(), 100);
  // Bit 0 from the start and bit 1 from the row turned in the first showing give 3.
  EXPECT_EQ(shape_pad_layers_get(), 3u);
}

// ---- Shape attributes -----------------------------------------------------------------------

class ShapeAttributes : public ShapeDialogs {
 protected:
  // The attribute tests begin with an empty work area and add their records to it. The work area
  // has to be freed before the engine ends, so TearDown frees it ahead of the base.
  void SetUp() override {
    ShapeDialogs::SetUp();
    shape_work_clear();
  }
  void TearDown() override {
    shape_work_free();
    ShapeDialogs::TearDown();
  }
  // Writes the records as keyword=value in stored order, so that a comparison checks the sorting
  // as well.
  std::vector<std::string> stored() const {
    std::vector<std::string> out;
    for (int i = 0; i < shape_work_att_count; ++i)
      out.push_back(std::string(shape_work_atts[i].key) + "=" + shape_work_atts[i].value);
    return out;
  }
  // Opens the cell editor, types, and ends the edit.
  static void edit_cell(CGridList* l, int row, int column, const char* text) {
    // The cell has to be current and its editor open before indexWidget returns the line edit.
    // Ending the edit with true hands the text to the list, which may still turn it down, so
    // callers read the cell again afterwards.
    l->setCurrentCell(row, column);
    l->editItem(l->item(row, column));
    auto* e = qobject_cast<QLineEdit*>(l->indexWidget(l->model()->index(row, column)));
    ASSERT_NE(e, nullptr);
    e->setText(text);
    l->EndEdit(true);
  }
};

TEST_F(ShapeAttributes, RowsShowReversedAndOkStoresThemSorted) {
  // The records go in as B, A, C, which is neither sorted nor reversed. Row order, stored order
  // and sorted order are thus three different sequences.
  shape_work_att_set("B", "2");
  shape_work_att_set("A", "1");
  shape_work_att_set("C", "3");
  CShapeAttributesDlg dlg;
  for (int showing = 0; showing < 2; ++showing) {
    run_modal(dlg, [&](CDialogBase& d) {
      CGridList* l = dlg.List();
      ASSERT_EQ(l->GetItemCount(), 3);
      // The records in reverse order.
      EXPECT_EQ(l->GetItemText(0, 0), "C");
      EXPECT_EQ(l->GetItemText(1, 0), "A");
      EXPECT_EQ(l->GetItemText(2, 0), "B");
      // No row is selected yet, so there is nothing for Remove to work on.
      EXPECT_FALSE(d.GetDlgItem(CShapeAttributesDlg::IDC_REMOVE)->isEnabled());
      // Changed, then cancelled the first time.
      edit_cell(l, 0, 1, "changed");
      click(d, showing == 0 ? ID_CANCEL : ID_OK);
    });
    if (showing == 0) {
      // Cancel keeps the old value and also the old order; sorting takes place on OK only.
      EXPECT_EQ(stored(), (std::vector<std::string>{"B=2", "A=1", "C=3"}));
    }
  }
  EXPECT_EQ(stored(), (std::vector<std::string>{"A=1", "B=2", "C=changed"}));
}

// With 1 and 3 taken, the first free keyword is KEYWORD2, and the new row goes to the top. The
// rows are then KEYWORD2, KEYWORD3 and KEYWORD1, so Remove on row 1 takes out KEYWORD3, and the
// two others are stored at the end.
TEST_F(ShapeAttributes, AddTakesTheFirstFreeKeywordAndRenamesAreUpperCasedWithoutDuplicates) {
  shape_work_att_set("KEYWORD1", "x");
  shape_work_att_set("KEYWORD3", "y");
  CShapeAttributesDlg dlg;
  run_modal(dlg, [&](CDialogBase& d) {
    CGridList* l = dlg.List();
    click(d, CShapeAttributesDlg::IDC_ADD);
    ASSERT_EQ(l->GetItemCount(), 3);
    EXPECT_EQ(l->GetItemText(0, 0), "KEYWORD2");
    EXPECT_EQ(l->GetItemText(0, 1), "Value");
    // Renamed to a keyword another row holds: kept as it was.
    edit_cell(l, 0, 0, "keyword1");
    EXPECT_EQ(l->GetItemText(0, 0), "KEYWORD2");
    // Renamed to a new one: upper case.
    edit_cell(l, 0, 0, "height");
    EXPECT_EQ(l->GetItemText(0, 0), "HEIGHT");
    // A keyword the file form cannot keep is not taken.
    edit_cell(l, 0, 0, "A=B");
    EXPECT_EQ(l->GetItemText(0, 0), "HEIGHT");
    // Remove works on the selected row.
    l->SelectItem(1);
    EXPECT_TRUE(d.GetDlgItem(CShapeAttributesDlg::IDC_REMOVE)->isEnabled());
    click(d, CShapeAttributesDlg::IDC_REMOVE);
    EXPECT_EQ(l->GetItemCount(), 2);
    // An edit still open when OK is pressed keeps its text.
    l->setCurrentCell(0, 1);
    // This editor is left open on purpose: OK itself has to end the edit and take over its text
    // before it stores the rows.
    l->editItem(l->item(0, 1));
    auto* e = qobject_cast<QLineEdit*>(l->indexWidget(l->model()->index(0, 1)));
    ASSERT_NE(e, nullptr);
    e->setText("12");
    click(d, ID_OK);
  });
  EXPECT_EQ(stored(), (std::vector<std::string>{"HEIGHT=12", "KEYWORD1=x"}));
}

// Asks for three rows more than the list may hold; the extra calls must add nothing.
TEST_F(ShapeAttributes, AddStopsAtTheListsRoom) {
  CShapeAttributesDlg dlg;
  run_modal(dlg, [&](CDialogBase& d) {
    for (int i = 0; i < CShapeAttributesDlg::kMaxRows + 3; ++i) dlg.Add();
    EXPECT_EQ(dlg.List()->GetItemCount(), CShapeAttributesDlg::kMaxRows);
    click(d, ID_OK);
  });
  EXPECT_EQ(shape_work_att_count, CShapeAttributesDlg::kMaxRows);
  EXPECT_STREQ(shape_work_atts[0].key, "KEYWORD1");
  // The stored order is by text and not by number, so KEYWORD10 follows KEYWORD1 directly and
  // KEYWORD2 comes later.
  EXPECT_STREQ(shape_work_atts[1].key, "KEYWORD10");
}

// ---- Information dialogs of the shape editor --------------------------------------------------

class ShapeInfo : public ShapeDialogs {
 protected:
  // The board reference point is moved away from zero so that a dialog which applied it to its
  // coordinates would miss the expected texts by 500.
  void SetUp() override {
    ShapeDialogs::SetUp();
    board_ref = {500, 500};  // not applied to shape coordinates
    shape_work_clear();
    shape_work_name_set("DIP8");
    // The size limit makes sure the name is cut and terminated if it should ever be longer than
    // the editor's buffer.
    std::snprintf(shp_edit_name, sizeof shp_edit_name, "%s", "DIP8");
  }
  void TearDown() override {
    shape_work_free();
    ShapeDialogs::TearDown();
  }
  template <class D>
  std::vector<std::string> fields(D& dlg, std::initializer_list<int> ids) {
    // The fields are read while the dialog is up, in the order of `ids`, so the result can be
    // compared with a list written in the same order.
    std::vector<std::string> out;
    run_modal(dlg, [&](CDialogBase& d) {
      for (int id : ids) out.push_back(dlg.Field(id));
      click(d, ID_OK);
    });
    return out;
  }
  // Formats a coordinate with the engine's own function, so the expected texts follow its format.
  // The result becomes a std::string before the local buffer goes away.
  static std::string c(int32_t v) {
    char b[COORD_TEXT_SIZE];
    return coord_to_text(v, b, 1);
  }
};

TEST_F(ShapeInfo, ArcAndPadShowTheirValuesInShapeCoordinates) {
  // The angles are 64ths of a degree: 5791 is 90.48 and shows 90, and -5760 shows -90. The sign is
  // kept here, unlike in the dialog that changes a pad, which shows 270 for the same angle.
  const shape_arc arc{-100, 200, 150, 5791, -5760};
  CShapeArcInfoDlg a(&arc);
  EXPECT_EQ(fields(a, {CShapeArcInfoDlg::IDC_CENTER, CShapeArcInfoDlg::IDC_RADIUS,
                       CShapeArcInfoDlg::IDC_START, CShapeArcInfoDlg::IDC_SWEEP}),
            (std::vector<std::string>{shape_info_point_text(-100, 200), "150", "90", "-90"}));
  EXPECT_EQ(shape_info_point_text(-100, 200).size(), 17u);
  ASSERT_EQ(shape_work_pin_add({zt::SMD, -5760, 0x5u, 60, -30}, "A1"), 0);
  ASSERT_EQ(shape_work_pin_add({zt::TH, 0, 0xFFFFFFFFu, 0, 0}, "B2"), 0);
  // The pointers into the work area are taken after both pads have been added. Index 1 is "B2" and
  // index 0 is "A1".
  CShapePadInfoDlg p(&shape_work_pads[1]);
  CShapePadInfoDlg q(&shape_work_pads[0]);
  char mask[40] = "";
  const std::vector<int> ids = {CShapePadInfoDlg::IDC_NAME, CShapePadInfoDlg::IDC_ROTATION,
                                CShapePadInfoDlg::IDC_CODE, CShapePadInfoDlg::IDC_MASK,
                                CShapePadInfoDlg::IDC_X,    CShapePadInfoDlg::IDC_Y};
  EXPECT_EQ(fields(q, {ids[0], ids[1], ids[2], ids[3], ids[4], ids[5]}),
            (std::vector<std::string>{"A1", "-90", std::to_string(zt::SMD),
                                      layer_mask_text(0x5u, mask), c(60), c(-30)}));
  EXPECT_EQ(fields(p, {CShapePadInfoDlg::IDC_NAME}), (std::vector<std::string>{"B2"}));
}

// The nearer neighbour is judged from the position handed to the dialog, not from the vertex. From
// (10, 0) the point (0, 0) is 10 away and (100, 100) much farther, so vertex 1 shows (0, 0); from
// (100, 90) it is the other way round. A neighbour has to be on the same line, so vertex 3 does
// not show vertex 2.
TEST_F(ShapeInfo, AVertexShowsItsNearerNeighbour) {
  // One line of three points, and a second line starting at (500, 0).
  shape_work_point_add(0, 0, true);
  shape_work_point_add(100, 0, false);
  shape_work_point_add(100, 100, false);
  shape_work_point_add(500, 0, true);
  const struct {
    int vertex;
    int32_t x, y;
    std::string neighbour;
  } cases[] = {
      {1, 10, 0, shape_info_point_text(0, 0)},        // the one before is nearer
      {1, 100, 90, shape_info_point_text(100, 100)},  // the one after
      {0, 90, 0, shape_info_point_text(100, 0)},      // a line's start: only the next
      {3, 0, 0, ""},                                  // a lone point: none
  };
  for (const auto& k : cases) {
    CShapeVertexInfoDlg dlg(&shape_work_points[k.vertex], k.x, k.y);
    // The x of a line's first point carries the SHAPE_PEN_UP mark, so the mark is masked out
    // before the expected text is made. Vertices 0 and 3 start a line here.
    const shape_vertex& v = shape_work_points[k.vertex];
    EXPECT_EQ(
        fields(dlg, {CShapeVertexInfoDlg::IDC_POSITION, CShapeVertexInfoDlg::IDC_NEIGHBOUR}),
        (std::vector<std::string>{shape_info_point_text(v.x & ~SHAPE_PEN_UP, v.y), k.neighbour}))
        << k.vertex;
  }
}

// The angle is cut and not rounded: 5791 / 64 = 90.48 gives 90, and 5759 / 64 = 89.98 gives 89. In
// the text records the third value is the height and the fourth the width, while the dialog's
// fields are read with the width first, so 50, 40 is expected as 40, 50.
TEST_F(ShapeInfo, NameAndAliasShowTheAngleCutToWholeDegrees) {
  shape_work_name_text = {10, 20, 50, 40, 100, 5791};
  shape_work_alias_text = {-10, -20, 60, 45, 100, 5759};
  CShapeNameInfoDlg name(CShapeNameInfoDlg::IDD_NAME, 1);
  CShapeNameInfoDlg alias(CShapeNameInfoDlg::IDD_ALIAS, 0);
  const std::initializer_list<int> ids = {
      CShapeNameInfoDlg::IDC_TEXT, CShapeNameInfoDlg::IDC_WIDTH, CShapeNameInfoDlg::IDC_HEIGHT,
      CShapeNameInfoDlg::IDC_X,    CShapeNameInfoDlg::IDC_Y,     CShapeNameInfoDlg::IDC_ANGLE};
  EXPECT_EQ(fields(name, ids),
            (std::vector<std::string>{"DIP8", c(40), c(50), c(10), c(20), "90"}));
  EXPECT_EQ(fields(alias, ids),
            (std::vector<std::string>{"Alias", c(45), c(60), c(-10), c(-20), "89"}));
  // One class serves both dialogs, and the id passed to it decides the title.
  EXPECT_EQ(name.windowTitle(), "Shape name info");
  EXPECT_EQ(alias.windowTitle(), "Shape alias info");
}

}  // namespace
