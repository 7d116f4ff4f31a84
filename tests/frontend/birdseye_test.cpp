// The bird's-eye bar: the viewer's scale for the size of the board and of
// its window; in the program on the sample board, its frame follows the main
// view's zooms (F8, F9, F10, Zoom Full) and scrolls; a drag zooms the main
// view there (a click without moving does not; a drag that ends outside is
// cut at the viewer's edge); a right click moves the main view's middle to
// the point at the same scale; the picture is drawn only when asked, and in
// the shape editor without the grid.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <cstdint>

#include "engine/db/design.h"
#include "engine/db/shape.h"
#include "engine/disp/disp_state.h"
#include "engine/edit/shape_editor.h"
#include "frontend/qt_view.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_view.h"
#include "frontend/zb_viewer.h"
#include "program_fixture.h"

namespace zt {
namespace {

TEST(ViewerMap, TheScaleFitsTheExtentWithinItsLimits) {
  struct row {
    const char* what;
    int32_t w, h;  // the extent (from 0, 0)
    int cw, ch;    // the client area
    int32_t scale;
  };
  const row rows[] = {
      // (extent + a tenth) x dpi / (12 x client), rounded, the larger axis.
      {"a board of 7559 x 4724 in 200 x 150", 7559, 4724, 200, 150, 333},
      {"the same in a narrow viewer", 7559, 4724, 100, 150, 665},
      {"a tiny board: 2.5 times true size at most", 100, 100, 400, 400, 40},
      {"a huge board: a fiftieth at least", 54000, 54000, 20, 20, 5000},
      {"no client width", 7559, 4724, 0, 150, 5000},
      {"no client height: the width's scale", 7559, 4724, 200, 0, 333},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const viewer_map m = viewer_calc_map(0, 0, r.w, r.h, r.cw, r.ch, 96, 96);
    EXPECT_EQ(m.scale, r.scale);
    // The origin is the widened extent's top-left corner.
    EXPECT_EQ(m.origin_x, -(r.w / 20));
    EXPECT_EQ(m.origin_y, r.h + r.h / 20);
  }
  // Pixels and design units back and forth: a pixel is scale x 12 / dpi units.
  const viewer_map m = viewer_calc_map(0, 0, 7559, 4724, 200, 150, 96, 96);
  const QPoint p = viewer_design_to_pixel(m, 3000, 2000);
  const view_point d = viewer_pixel_to_design(m, p);
  EXPECT_LE(std::abs(d.x - 3000), m.scale * 12 / 96);
  EXPECT_LE(std::abs(d.y - 2000), m.scale * 12 / 96);
}

class Birdseye : public SampleProgram {
 protected:
  void begin() {
    start();
    viewer = frame->Viewer();
    zv = CZbwinView::Of(view);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->Renders() > 0 && viewer->FrameShown(); }));
    zv->SetFkeyDelay(0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return zv->FkeysEnabled(); }));
  }
  view_rect window() const {
    view_rect r;
    zv->GetViewWindow(&r);
    return r;
  }
  int32_t width_of(const view_rect& r) const { return r.right - r.left; }
  void drag(QPoint from, QPoint to) {
    QTest::mousePress(viewer, Qt::LeftButton, {}, from);
    QTest::mouseMove(viewer, (from + to) / 2);
    QTest::mouseMove(viewer, to);
    QTest::mouseRelease(viewer, Qt::LeftButton, {}, to);
    QTest::qWait(20);
  }
  CViewerWnd* viewer = nullptr;
  CZbwinView* zv = nullptr;
};

TEST_F(Birdseye, TheFrameFollowsTheViewsZoomsAndScrolls) {
  begin();
  EXPECT_EQ(viewer->Frame(), window());
  const int renders = viewer->Renders();
  const view_rect full = window();
  for (int key : {8, 8, 9, 10}) {
    zv->OnKeyF(key);
    QTest::qWait(20);
    EXPECT_EQ(viewer->Frame(), window()) << "F" << key;
  }
  EXPECT_LT(width_of(window()), width_of(full));
  zv->OnHScroll(SCROLL_PAGE_FORWARD);
  EXPECT_EQ(viewer->Frame(), window());
  zv->OnVScroll(SCROLL_PAGE_BACK);
  EXPECT_EQ(viewer->Frame(), window());
  zv->OnKeyF(7);
  QTest::qWait(20);
  EXPECT_EQ(viewer->Frame(), full);
  // Zooms and scrolls move the frame only: the picture is not drawn again.
  EXPECT_EQ(viewer->Renders(), renders);
  frame->RedrawViewer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->Renders() > renders; }));
  // The frame is drawn inverted over the picture: the shown window differs
  // from the picture along the frame's edge.
  const QImage shown = viewer->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage picture = viewer->Picture().convertToFormat(QImage::Format_RGB32);
  const QPoint corner = viewer_design_to_pixel(viewer->Map(), full.left, full.top);
  const QPoint at(std::clamp(corner.x(), 0, shown.width() - 1),
                  std::clamp(corner.y() + 5, 0, shown.height() - 1));
  EXPECT_NE(shown.pixel(at), picture.pixel(at));
}

TEST_F(Birdseye, ADragZoomsTheViewAndAClickDoesNot) {
  begin();
  const view_rect full = window();
  // A click without moving.
  const QPoint mid = viewer->rect().center();
  QTest::mouseClick(viewer, Qt::LeftButton, {}, mid);
  QTest::qWait(20);
  EXPECT_EQ(window(), full);
  EXPECT_FALSE(viewer->Dragging());
  // A drag over a small square in the middle: the view shows that part.
  const int side = std::min(viewer->width(), viewer->height()) / 6;
  const QPoint a = mid - QPoint(side, side), b = mid + QPoint(side, side);
  drag(a, b);
  const view_rect zoomed = window();
  EXPECT_LT(width_of(zoomed), width_of(full));
  const view_point da = viewer_pixel_to_design(viewer->Map(), a);
  const view_point db = viewer_pixel_to_design(viewer->Map(), b);
  const int64_t slack = int64_t{viewer->Map().scale} * 12 / 96 + view->Scale();
  EXPECT_LE(std::llabs((int64_t{zoomed.left} + zoomed.right) / 2 - (int64_t{da.x} + db.x) / 2),
            slack);
  EXPECT_LE(std::llabs((int64_t{zoomed.top} + zoomed.bottom) / 2 - (int64_t{da.y} + db.y) / 2),
            slack);
  EXPECT_EQ(viewer->Frame(), zoomed);
  // A drag that ends outside zooms as one that ends at the edge.
  zv->OnKeyF(7);
  QTest::qWait(20);
  const QPoint edge(viewer->width() - 1, viewer->height() - 1);
  drag(mid, edge);
  const view_rect to_edge = window();
  zv->OnKeyF(7);
  QTest::qWait(20);
  drag(mid, edge + QPoint(150, 90));
  EXPECT_EQ(window(), to_edge);
}

TEST_F(Birdseye, ARightClickCentresTheViewKeepingItsScale) {
  begin();
  zv->OnKeyF(8);
  QTest::qWait(20);
  const int32_t scale = view->Scale();
  const view_rect before = window();
  const QPoint p(viewer->width() / 4, viewer->height() / 4);
  const view_point target = viewer_pixel_to_design(viewer->Map(), p);
  QTest::mouseClick(viewer, Qt::RightButton, {}, p);
  QTest::qWait(20);
  const view_rect after = window();
  EXPECT_EQ(view->Scale(), scale);
  EXPECT_EQ(width_of(after), width_of(before));
  EXPECT_LE(std::llabs((int64_t{after.left} + after.right) / 2 - target.x), int64_t{scale});
  EXPECT_LE(std::llabs((int64_t{after.top} + after.bottom) / 2 - target.y), int64_t{scale});
  EXPECT_EQ(viewer->Frame(), after);
}

// Tools > Board outline > Define by rectangle: the picture is drawn again
// at once for the new board (its scale and origin those of the new extent),
// without a zoom, a redraw or a placed component to make it.
TEST_F(Birdseye, ThePictureFollowsANewBoardOutline) {
  begin();
  const int renders = viewer->Renders();
  const viewer_map before = viewer->Map();
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  zb_view_extent(&x0, &y0, &x1, &y1);
  const int32_t width_before = x1 - x0;
  const QPoint a = view->DesignToPixel(-1800, -1200), b = view->DesignToPixel(1800, 1200);
  script({[&] { click(a); }, [&] { click(b); },
          [] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            box->button(QMessageBox::Yes)->click();
          }});
  frame->Action(32951)->trigger();
  ASSERT_TRUE(QTest::qWaitFor([] { return board_max.x < 2000; }, 3000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->Renders() > renders; }, 2000));
  // The extent of the board and of the parts beyond it: smaller now.
  zb_view_extent(&x0, &y0, &x1, &y1);
  EXPECT_LT(x1 - x0, width_before);
  const viewer_map now = viewer_calc_map(x0, y0, x1, y1, viewer->width(), viewer->height(),
                                         viewer->logicalDpiX(), viewer->logicalDpiY());
  EXPECT_EQ(viewer->Map().scale, now.scale);
  EXPECT_EQ(viewer->Map().origin_x, now.origin_x);
  EXPECT_EQ(viewer->Map().origin_y, now.origin_y);
  EXPECT_LT(now.scale, before.scale);
}

TEST_F(Birdseye, TheShapeEditorsPictureHasNoGrid) {
  begin();
  // A shape in the editor's work area, as the shape editor holds it.
  shape_work_clear();
  shape_pin pin{};
  pin.pad_code = 1;
  pin.layers = 1;
  shape_work_pin_add(pin, "1");
  pin.x = 600;
  shape_work_pin_add(pin, "2");
  shape_edit_active = 1;
  QImage pictures[2];
  for (int grid = 0; grid < 2; ++grid) {
    disp_flag_set(DISP_GRID, grid);
    const int renders = viewer->Renders();
    frame->RedrawViewer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer->Renders() > renders; }));
    pictures[grid] = viewer->Picture();
    EXPECT_EQ(disp_flag(DISP_GRID), grid);
  }
  EXPECT_TRUE(pictures[0] == pictures[1]);
  shape_edit_active = 0;
  shape_work_free();
  frame->RedrawViewer();
}

}  // namespace
}  // namespace zt
