// The drawing view on the offscreen platform: redraws, painting, resizing,
// zoom, scrolling, the pointer, buttons, the wheel, the zoom window, edge
// panning and the function keys.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <vector>

#include "engine/db/disp_hooks.h"
#include "engine/ui/engine_dialogs.h"
#include "engine/ui/modes.h"
#include "frontend/qt_backend.h"
#include "frontend/qt_view.h"
#include "frontend/zb_view.h"
#include "host/colors.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/keypre.h"
#include "host/pump.h"
#include "host/raster.h"
#include "host/shell_hooks.h"

namespace {

struct redraw_call {
  int x0, y0, x1, y1;
};
// Kept at file level because the redraw callback is a plain function with no object to reach.
// Tests clear it midway to count from that point on.
std::vector<redraw_call> calls;

// The engine's redraw stand-in: a filled square of colour 4 around the
// design origin, 200 units wide.
void fake_redraw(int x0, int y0, int x1, int y1) {
  calls.push_back({x0, y0, x1, y1});
  gfx_set_attr(0, 1, -1, -1, 4, 8);
  // At full zoom in this small view the square is only about ten pixels across, which is still
  // enough for the pixel at the design origin to lie well inside it.
  gfx_rect(-100, -100, 100, 100);
}

void fixed_extent(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  *x0 = -3779;
  *y0 = -2362;
  *x1 = 3780;
  *y1 = 2362;
}

// A divisor, not a distance: with 4, one pan moves the window by a quarter of its width.
int32_t pan_step_four() { return 4; }

std::vector<int> dispatched;
int record_key(int code) {
  dispatched.push_back(code);
  return 0;
}

class ViewWidget : public ::testing::Test {
 protected:
  // The callback and the services are registered before the view is built, so its first show and
  // zoom already use them.
  void SetUp() override {
    calls.clear();
    dispatched.clear();
    redraw_callback_set(fake_redraw);
    zb_view_services s;
    s.extent = fixed_extent;
    s.pan_step = pan_step_four;
    zb_view_services_set(s);
    view = std::make_unique<CZbwinView>();
    view->resize(420, 320);
    view->show();
    // Wait for the real window: the fit to the full board depends on the client size.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    QCoreApplication::processEvents();
    sv = view->SurfaceView();
    view->Zoom(ZOOM_FULL);
    // Cleared last, so that redraws caused by showing and zooming do not count in the tests.
    calls.clear();
  }
  // The view goes first, while its services and the redraw callback are still registered; then the
  // global graphics and event queue state is reset for the next test.
  void TearDown() override {
    view.reset();
    zb_view_services_set({});
    redraw_callback_set(nullptr);
    gfx_reset();
    evq_reset();
  }
  // Returns a copy, so a window taken before an action can be compared with the one after it.
  view_rect visible() const {
    view_rect r;
    view->GetViewWindow(&r);
    return r;
  }
  // held is the set of buttons down after the event, as Qt reports it, and button is the one that
  // changed. sendEvent delivers at once, so the caller can check the effect on its next line.
  void mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held,
             Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QMouseEvent e(type, QPointF(p), QPointF(sv->mapToGlobal(p)), button, held, mods);
    QCoreApplication::sendEvent(sv, &e);
  }
  void click(QPoint p, Qt::MouseButton b) {
    mouse(QEvent::MouseButtonPress, p, b, b);
    mouse(QEvent::MouseButtonRelease, p, b, Qt::NoButton);
  }
  // Settles the events of the event loop (scheduled redraws included).
  static void settle() {
    // Several passes, because handling one event can post another.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  std::unique_ptr<CZbwinView> view;
  // Borrowed from the view and not freed here; it must not be used after the view is reset.
  CSurfaceView* sv = nullptr;
};

TEST_F(ViewWidget, RedrawCallsTheEngineOnceWithTheSurfaceAndPaintOnlyCopies) {
  view->Redraw(false);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].x0, 0);
  EXPECT_EQ(calls[0].y0, 0);
  EXPECT_EQ(calls[0].x1, sv->Surface()->Width());
  EXPECT_EQ(calls[0].y1, sv->Surface()->Height());
  // The width is rounded up to a multiple of four, so the surface may be wider than the widget but
  // not narrower: 801 pixels would give 804.
  EXPECT_EQ(sv->Surface()->Width() % 4, 0);
  EXPECT_GE(sv->Surface()->Width(), sv->width());
  // A plain expose copies the surface again and never redraws.
  sv->update();
  // update() schedules a paint and repaint() paints at once, so both routes are covered.
  sv->repaint();
  settle();
  EXPECT_EQ(calls.size(), 1u);
  // What the engine drew shows at its design point; the background elsewhere.
  sv->UpdateCursor(2);
  const QImage shot = sv->grab().toImage();
  const QPoint centre = sv->DesignToPixel(0, 0);
  // Inside the visible board but far outside the square, which ends at 100.
  const QPoint outside = sv->DesignToPixel(1000, 1000);
  EXPECT_NE(shot.pixel(centre), shot.pixel(outside));
  EXPECT_EQ(QColor(shot.pixel(outside)),
            QColor(rgb_red(sv->Surface()->Background()), rgb_green(sv->Surface()->Background()),
                   rgb_blue(sv->Surface()->Background())));
}

TEST_F(ViewWidget, ResizingRerendersOnceAndKeepsTheLowerLeftCorner) {
  const view_rect before = visible();
  const int32_t scale = sv->Scale();
  view->resize(500, 360);
  settle();
  // However many events the resize raises, they must end in a single redraw.
  EXPECT_EQ(calls.size(), 1u);
  const view_rect after = visible();
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.bottom, before.bottom);
  EXPECT_EQ(sv->Scale(), scale);
  // With the scale and the lower left corner fixed, the added pixels can only show more board to
  // the right and at the top.
  EXPECT_GT(after.right, before.right);
  EXPECT_GT(after.top, before.top);
}

TEST_F(ViewWidget, ZoomCommandsRedrawAndPublishTheWindow) {
  const int32_t full = sv->Scale();
  EXPECT_TRUE(view->OnCommand(ID_VIEW_ZOOM_IN));
  // The scale is design units per hundred pixels, so zooming in makes it smaller.
  EXPECT_LT(sv->Scale(), full);
  EXPECT_TRUE(view->OnCommand(ID_VIEW_ZOOM_OUT));
  EXPECT_TRUE(view->OnCommand(ID_VIEW_ZOOM_FULL));
  EXPECT_EQ(sv->Scale(), full);
  EXPECT_TRUE(view->OnCommand(ID_VIEW_REDRAW));
  // One redraw each for in, out, full and the plain redraw command.
  EXPECT_EQ(calls.size(), 4u);
  EXPECT_FALSE(view->OnCommand(1));
  // The scroll bars follow the zoom.
  const view_rect v = visible();
  EXPECT_EQ(view->HorizontalBar()->pageStep(), v.right - v.left);
  // The bar's value is the centre of the window, not its left edge.
  EXPECT_EQ(view->HorizontalBar()->value(), (v.left + v.right) / 2);
}

TEST_F(ViewWidget, ScrollStepsMoveTheWindowAndStopAtTheEnds) {
  const view_rect v0 = visible();
  const int32_t page = v0.right - v0.left;
  view->OnHScroll(SCROLL_LINE_FORWARD);
  // A line step is a fifteenth of the visible width: a page of 1500 moves by 100.
  EXPECT_EQ(visible().left - v0.left, page / 15);
  EXPECT_EQ(calls.size(), 1u);
  view->OnVScroll(SCROLL_PAGE_BACK);  // up: the centre y grows
  EXPECT_GT(visible().top, v0.top);
  EXPECT_EQ(calls.size(), 2u);
  view->OnHScroll(SCROLL_TO_MAX);
  const view_rect end = visible();
  calls.clear();
  sv->UpdateCursor(1);
  view->OnHScroll(SCROLL_LINE_FORWARD);
  EXPECT_EQ(visible(), end);
  EXPECT_TRUE(calls.empty());
  // A step that cannot move must still leave the cursor on the screen, though no redraw happens to
  // bring it back.
  EXPECT_TRUE(sv->CursorShown());
  // The bar's own buttons go through the same table.
  const int32_t before = view->HorizontalBar()->value();
  // Acts as a user on the bar itself would, instead of calling OnHScroll directly.
  view->HorizontalBar()->triggerAction(QAbstractSlider::SliderToMinimum);
  EXPECT_EQ(view->HorizontalBar()->value(), view->HorizontalBar()->minimum());
  EXPECT_NE(view->HorizontalBar()->value(), before);
  EXPECT_LT(visible().left, end.left);
}

TEST_F(ViewWidget, PointerMovesTheSnappedCursorAndLeavingHidesIt) {
  cursor_grid_set(60);
  const QPoint p = sv->DesignToPixel(611, -298);
  mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton);
  EXPECT_TRUE(sv->CursorShown());
  int32_t x, y;
  sv->CursorPos(&x, &y);
  EXPECT_EQ(x % 60, 0);
  EXPECT_EQ(y % 60, 0);
  int32_t dx, dy;
  // A pixel covers several design units, so p need not map back to exactly (611, -298). The
  // distance is measured from the point the pixel really stands for, and snapping to a grid of 60
  // moves that by 30 at most.
  sv->PixelToDesign(p, &dx, &dy);
  EXPECT_LE(std::abs(x - dx), 30);
  EXPECT_LE(std::abs(y - dy), 30);
  int ex, ey;
  // The engine's own cursor position must agree with the one the view shows.
  cursor_pos_get(&ex, &ey);
  EXPECT_EQ(ex, x);
  EXPECT_EQ(ey, y);
  // A move does not redraw.
  EXPECT_TRUE(calls.empty());
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(sv, &leave);
  EXPECT_FALSE(sv->CursorShown());
  EXPECT_FALSE(sv->PointerInView());
}

TEST_F(ViewWidget, WheelZoomsWithCtrlAndScrollsWithout) {
  const int32_t scale = sv->Scale();
  const QPoint p(200, 150);
  // An angle delta of 120 is one notch of an ordinary wheel; the pixel delta is left empty.
  QWheelEvent zoom(QPointF(p), QPointF(sv->mapToGlobal(p)), QPoint(), QPoint(0, 120), Qt::NoButton,
                   Qt::ControlModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(sv, &zoom);
  EXPECT_LT(sv->Scale(), scale);
  // Taken after the zoom, so the checks below measure the scroll alone.
  const view_rect v = visible();
  QWheelEvent down(QPointF(p), QPointF(sv->mapToGlobal(p)), QPoint(), QPoint(0, -120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QCoreApplication::sendEvent(sv, &down);
  EXPECT_LT(visible().top, v.top);  // the window moved down the board
  EXPECT_EQ(visible().left, v.left);
}

TEST_F(ViewWidget, ZoomWindowIsPickedByTwoCornersAndCancelledByTheRightButton) {
  sv->ZoomStateSet(2);
  int32_t ax, ay, bx, by;
  const QPoint a(100, 80), b(200, 160);
  // Convert the corners before clicking, because the zoom changes the mapping.
  sv->PixelToDesign(a, &ax, &ay);
  sv->PixelToDesign(b, &bx, &by);
  click(a, Qt::LeftButton);
  // The first corner is only remembered; nothing is redrawn until the second arrives.
  EXPECT_TRUE(sv->FirstCorner());
  EXPECT_EQ(calls.size(), 0u);
  // The second press of a quick pair still takes the corner.
  mouse(QEvent::MouseButtonDblClick, b, Qt::LeftButton, Qt::LeftButton);
  mouse(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(sv->ZoomState(), 0);
  EXPECT_EQ(calls.size(), 1u);
  const view_rect v = visible();
  EXPECT_LE(v.left, std::min(ax, bx) + 1);
  // The far edge follows the pixel grid and may fall short by about a pixel's worth of units. At
  // scale 250 and 800 pixels, a window from -1000 to 1000 ends at 997.
  EXPECT_GE(v.right, std::max(ax, bx) - sv->Scale() / 100 - 1);
  // Left, then right: cancelled; the next left is a plain click.
  calls.clear();
  sv->ZoomStateSet(2);
  click(a, Qt::LeftButton);
  click(b, Qt::RightButton);
  EXPECT_EQ(sv->ZoomState(), 0);
  EXPECT_FALSE(sv->FirstCorner());
  const view_rect kept = visible();
  click(b, Qt::LeftButton);
  EXPECT_EQ(visible(), kept);
  EXPECT_TRUE(calls.empty());
}

TEST_F(ViewWidget, MiddleButtonChordsZoom) {
  const int32_t scale = sv->Scale();
  const QPoint p(210, 160);
  // The middle button stays in the held set while the left one is released; that pairing makes the
  // chord.
  mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::MiddleButton);
  EXPECT_GT(sv->Scale(), scale);  // out
  const int32_t out = sv->Scale();
  mouse(QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::MiddleButton);
  EXPECT_LT(sv->Scale(), out);  // in
  // Without the middle button a release leaves the zoom.
  const int32_t now = sv->Scale();
  mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  EXPECT_EQ(sv->Scale(), now);
}

TEST_F(ViewWidget, ShiftAtTheRightEdgePansByAPanStep) {
  const view_rect v0 = visible();
  const int32_t page = view->HorizontalBar()->pageStep();
  const QPoint edge(sv->width() - 5, sv->height() / 2);
  mouse(QEvent::MouseMove, edge, Qt::NoButton, Qt::NoButton, Qt::ShiftModifier);
  const view_rect v1 = visible();
  // A visible width of 1500 would move by 375.
  EXPECT_EQ(v1.left - v0.left, page / 4);
  EXPECT_EQ(v1.top, v0.top);
  // Without Shift the edge only moves the cursor.
  QTest::qWait(300);  // past the wait for the warped pointer
  mouse(QEvent::MouseMove, edge, Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(visible(), v1);
}

TEST_F(ViewWidget, ShiftHoldsThePointerUntilReleased) {
  sv->setFocus();
  QTest::keyPress(sv, Qt::Key_Shift, Qt::ShiftModifier);
  // While Shift is down the view grabs the mouse, so pointer events keep coming to it.
  EXPECT_EQ(QWidget::mouseGrabber(), sv);
  QTest::keyRelease(sv, Qt::Key_Shift);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  // A release the view never saw: the next move without Shift frees it.
  QTest::keyPress(sv, Qt::Key_Shift, Qt::ShiftModifier);
  mouse(QEvent::MouseMove, QPoint(200, 150), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(ViewWidget, ArrowStepsMoveTheCursorByWholeSteps) {
  cursor_grid_set(60);
  sv->UpdateCursor(1, 0, 0);
  view->MoveCursorBy(60, 0);
  int32_t x, y;
  sv->CursorPos(&x, &y);
  // At the full-board scale (957) one pixel is about 9.5 units: one step.
  EXPECT_EQ(x, 60);
  EXPECT_EQ(y, 0);
}

TEST_F(ViewWidget, FunctionKeysComeAliveAfterTheDelay) {
  keypre_install(0);
  for (int n = 2; n <= 10; ++n) keypre_bind(0x200 + n, record_key);
  view->OnCommand(ID_KEY_F2);
  view->OnCommand(ID_KEY_F10);
  // Keys that come too early are dropped, not queued: the final list holds only the three sent
  // after the delay.
  EXPECT_TRUE(dispatched.empty());
  EXPECT_FALSE(view->FkeysEnabled());
  // Even a delay of zero needs a turn of the event loop before the keys work.
  view->SetFkeyDelay(0);
  settle();
  ASSERT_TRUE(view->FkeysEnabled());
  view->OnCommand(ID_KEY_F2);
  // The command ids run in sequence, so F2 plus 7 is F9 and arrives as 0x209.
  view->OnCommand(ID_KEY_F2 + 7);
  view->OnCommand(ID_KEY_F10);
  EXPECT_EQ(dispatched, (std::vector<int>{0x202, 0x209, 0x20A}));
  keypre_remove();
}

TEST_F(ViewWidget, ScrollingAnnouncesTheNewWindow) {
  std::vector<int32_t> lefts;
  QObject::connect(view.get(), &CZbwinView::visibleChanged,
                   [&](int32_t left, int32_t, int32_t, int32_t) { lefts.push_back(left); });
  const view_rect v0 = visible();
  view->OnHScroll(SCROLL_PAGE_FORWARD);
  view->OnHScroll(SCROLL_PAGE_FORWARD);
  view->Redraw(false);  // the same window: no announcement
  ASSERT_EQ(lefts.size(), 2u);
  EXPECT_GT(lefts[0], v0.left);
  // The last announcement must match the window now shown.
  EXPECT_EQ(lefts[1], visible().left);
}

// The engine's zoom hooks reach the view through the Qt back end.
TEST(ViewInFrame, EngineZoomHooksReachTheView) {
  calls.clear();
  redraw_callback_set(fake_redraw);
  zb_view_services s;
  s.extent = fixed_extent;
  zb_view_services_set(s);
  {
    CHostFrame frame;
    frame.resize(500, 400);
    // Declared after the frame, so it is destroyed first, while the frame it points to still
    // exists. The inner block ends both before the services are cleared.
    qt_backend backend(&frame);
    backend.install();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    CSurfaceView* sv = frame.View();
    CZbwinView* view = CZbwinView::Of(sv);
    ASSERT_NE(view, nullptr);
    view_zoom_full();
    const int32_t full = sv->Scale();
    EXPECT_GT(full, 0);
    // Zooming in centres on the cursor, so put it at a known place.
    sv->SetCursorPos(0, 0);
    zoom_in();  // the F8 binding of the engine
    EXPECT_LT(sv->Scale(), full);
    EXPECT_EQ(view_zoom(ZOOM_FULL), 1);
    EXPECT_EQ(sv->Scale(), full);
    // A lower bound, since showing the frame may add redraws to the three zooms.
    EXPECT_GE(calls.size(), 3u);
    // During an engine wait the wheel still zooms and a click reaches the
    // engine as its code.
    const int32_t before = sv->Scale();
    // key_get() blocks, so the input has to come from a timer that fires while it pumps events.
    // The wheel goes first because the click ends the wait.
    QTimer::singleShot(0, [sv] {
      const QPoint p(120, 100);
      QWheelEvent w(QPointF(p), QPointF(sv->mapToGlobal(p)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::ControlModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(sv, &w);
      QMouseEvent down(QEvent::MouseButtonPress, QPointF(p), QPointF(sv->mapToGlobal(p)),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(sv, &down);
    });
    EXPECT_EQ(key_get(), KEY_LBUTTON);
    EXPECT_LT(sv->Scale(), before);
    // A refresh redraws from the event loop, once.
    calls.clear();
    view_refresh(0, 0, 0, 0);
    view_refresh(0, 0, 0, 0);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // Two requests before the loop runs merge into one redraw.
    EXPECT_EQ(calls.size(), 1u);
  }
  zb_view_services_set({});
  redraw_callback_set(nullptr);
  gfx_reset();
  evq_reset();
}

}  // namespace
