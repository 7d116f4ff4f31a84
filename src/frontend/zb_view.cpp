/*
 * Turns commands, keys, mouse and wheel input into changes of the drawing surface's view mapping,
 * and keeps two scroll bars in step with it. A zoom or scroll takes the cursor off, changes the
 * mapping in place, redraws or schedules a redraw, announces the visible window when it moved, and
 * puts the cursor back. The surface is a child that knows this view as its owner, and the Owner
 * methods handle the input. Putting the pointer on a pixel is paired with a short wait in which
 * moves elsewhere are ignored, so WarpPointer and OwnerPointerMoved must be changed together.
 */
#include "frontend/zb_view.h"

#include <QCursor>
#include <QDateTime>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/shape.h"
#include "engine/ui/engine_dialogs.h"
#include "frontend/zb_print.h"
#include "host/backend.h"
#include "host/evq.h"
#include "host/keypre.h"

namespace {

// One table for all views. Its functions are optional, so each is tested before it is called, and
// a default applies where a result is needed.
zb_view_services services;

// How long moves elsewhere are ignored after the pointer was put on a pixel.
constexpr qint64 kWarpMs = 250;
// Pixels from an edge at which Shift + move pans.
constexpr int kEdge = 10;

struct extent_box {
  int64_t x0, y0, x1, y1;
};
// Called back for each component with the box as context. Both corners go into each side, so a
// component whose corners come swapped still widens the box correctly.
void extent_add(cmp_rec* c, void* context) {
  extent_box* box = static_cast<extent_box*>(context);
  int32_t x0, y0, x1, y1;
  cmp_extent(c, &x0, &y0, &x1, &y1);
  box->x0 = std::min<int64_t>(box->x0, std::min(x0, x1));
  box->y0 = std::min<int64_t>(box->y0, std::min(y0, y1));
  box->x1 = std::max<int64_t>(box->x1, std::max(x0, x1));
  box->y1 = std::max<int64_t>(box->y1, std::max(y0, y1));
}

}  // namespace

void zb_view_services_set(const zb_view_services& s) { services = s; }
const zb_view_services& zb_view_services_get() { return services; }

void zb_design_extent(int32_t* xmin, int32_t* ymin, int32_t* xmax, int32_t* ymax) {
  // Starting from the board's rectangle means a design without components still has an extent, and
  // the result is never smaller than the board.
  extent_box box{std::min(board_min.x, board_max.x), std::min(board_min.y, board_max.y),
                 std::max(board_min.x, board_max.x), std::max(board_min.y, board_max.y)};
  for_each_component(extent_add, &box);
  *xmin = static_cast<int32_t>(box.x0);
  *ymin = static_cast<int32_t>(box.y0);
  *xmax = static_cast<int32_t>(box.x1);
  *ymax = static_cast<int32_t>(box.y1);
}

// ---- Construction ---------------------------------------------------------------------

CZbwinView::CZbwinView(QWidget* parent)
    : QWidget(parent),
      surface_(new CSurfaceView(this)),
      hbar_(new QScrollBar(Qt::Horizontal, this)),
      vbar_(new QScrollBar(Qt::Vertical, this)) {
  setObjectName("CZbwinView");
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  grid->addWidget(surface_, 0, 0);
  grid->addWidget(vbar_, 0, 1);
  grid->addWidget(hbar_, 1, 0);
  surface_->SetOwner(this);
  // Focus given to the view lands on the surface, where the keys are needed.
  setFocusProxy(surface_);
  connect(hbar_, &QScrollBar::actionTriggered, this,
          [this](int action) { OnBarAction(bar_kind::horizontal, action); });
  connect(vbar_, &QScrollBar::actionTriggered, this,
          [this](int action) { OnBarAction(bar_kind::vertical, action); });
  // The cursor starts in the middle of the visible window.
  const view_rect& v = surface_->Map().visible;
  // The sum is made in 64 bits: edges of 1500000000 and 1700000000 add up to 3200000000, beyond 32
  // bits, while their mean of 1600000000 fits again.
  surface_->SetCursorPos(static_cast<int32_t>((int64_t(v.left) + v.right) / 2),
                         static_cast<int32_t>((int64_t(v.top) + v.bottom) / 2));
  fkey_timer_.setSingleShot(true);
  connect(&fkey_timer_, &QTimer::timeout, this, [this] { fkeys_enabled_ = true; });
  // Function keys are turned on by this timer three seconds after construction; SetFkeyDelay
  // restarts it with another wait.
  fkey_timer_.start(3000);
  UpdateScrollBars();
}

// The surface is a child widget and is deleted only after this body, so it must forget its owner
// before the view is gone.
CZbwinView::~CZbwinView() { surface_->SetOwner(nullptr); }

// Relies on the surface being a direct child of its view. A null surface, or one with another
// parent, gives null.
CZbwinView* CZbwinView::Of(const CSurfaceView* surface) {
  return surface ? qobject_cast<CZbwinView*>(surface->parentWidget()) : nullptr;
}

void CZbwinView::SetFkeyDelay(int ms) {
  fkeys_enabled_ = false;
  // Restarting replaces a wait already running. With 0 or a negative delay the keys come back on
  // the next pass of the event loop.
  fkey_timer_.start(std::max(ms, 0));
}

// ---- Zoom ---------------------------------------------------------------------------------

void CZbwinView::Extent(int32_t* xmin, int32_t* ymin, int32_t* xmax, int32_t* ymax) const {
  zb_view_extent(xmin, ymin, xmax, ymax);
}

void zb_view_extent(int32_t* xmin, int32_t* ymin, int32_t* xmax, int32_t* ymax) {
  // The order matters: an installed service overrides both defaults, and while a shape is being
  // edited its extents replace those of the design.
  if (services.extent)
    services.extent(xmin, ymin, xmax, ymax);
  else if (shape_edit_active)
    shape_extents(xmin, ymin, xmax, ymax);
  else
    zb_design_extent(xmin, ymin, xmax, ymax);
}

int CZbwinView::Zoom(int mode) {
  // Relies on the zoom modes being numbered in one run from ZOOM_FULL to ZOOM_REFIT. A mode
  // outside it changes nothing.
  if (mode < ZOOM_FULL || mode > ZOOM_REFIT) return 0;
  const bool shown = surface_->CursorShown();
  surface_->UpdateCursor(2);
  zoom_input in;
  in.mode = mode;
  surface_->CursorPos(&in.cursor.x, &in.cursor.y);
  in.zoom = surface_->ZoomRect();
  // Only a full zoom needs the extent, which can mean a walk over all components.
  if (mode == ZOOM_FULL) Extent(&in.xmin, &in.ymin, &in.xmax, &in.ymax);
  // A reference, so view_zoom changes the surface's own mapping. The client size is refreshed
  // first, as the result must fit the widget's present size.
  view_mapping& m = surface_->Map();
  m.client_w = surface_->width();
  m.client_h = surface_->height();
  const zoom_result r = view_zoom(m, in);
  if (r.fitted && services.view_scale_set) services.view_scale_set(r.view_scale);
  // Read before Redraw, which clears first_paint_. The first zoom therefore redraws the bird's-eye
  // view too and leaves the pointer where it is.
  const bool first = first_paint_;
  Redraw(first);
  if (!first && (mode == ZOOM_IN || mode == ZOOM_OUT || mode == ZOOM_PAN)) {
    const view_rect& v = m.visible;
    const int32_t cx = static_cast<int32_t>((int64_t(v.left) + v.right) / 2);
    const int32_t cy = static_cast<int32_t>((int64_t(v.top) + v.bottom) / 2);
    // After zooming in, out or panning, the pointer and the cursor both go to the middle of the
    // window, and the cursor is shown even if it was off before. Other modes only restore what was
    // there.
    WarpPointer(QPoint(surface_->width() / 2, surface_->height() / 2));
    surface_->UpdateCursor(1, cx, cy);
  } else if (shown) {
    surface_->UpdateCursor(1);
  }
  UpdateScrollBars();
  return 1;
}

void CZbwinView::ZoomToCorners() { Zoom(ZOOM_WINDOW); }

// Pans like Zoom(ZOOM_PAN) but about a given point and without moving the user's pointer.
void CZbwinView::CentreOn(int32_t x, int32_t y) {
  const bool shown = surface_->CursorShown();
  surface_->UpdateCursor(2);
  zoom_input in;
  in.mode = ZOOM_PAN;
  in.cursor = {x, y};
  view_mapping& m = surface_->Map();
  m.client_w = surface_->width();
  m.client_h = surface_->height();
  view_zoom(m, in);
  Redraw(false);
  if (shown) surface_->UpdateCursor(1);
  UpdateScrollBars();
}

void CZbwinView::Redraw(bool birdseye) {
  // Inside the engine's redraw (or while it is held) the request waits for
  // the event loop.
  if (surface_->Painting() || surface_->RedrawHeld())
    surface_->ScheduleRedraw();
  else
    surface_->Redraw();
  first_paint_ = false;
  if (birdseye) host_hooks().birdseye_redraw();
  // The mapping is already the new one, so listeners can be told even when the painting itself
  // still waits.
  AnnounceVisible();
}

void CZbwinView::AnnounceVisible() {
  const view_mapping& m = surface_->Map();
  // Right and bottom are not compared, so a change of the window's size alone goes unnoticed;
  // OwnerResized resets last_scale_ for that reason.
  if (m.visible.left == last_visible_.left && m.visible.top == last_visible_.top &&
      m.scale == last_scale_)
    return;
  last_visible_ = m.visible;
  last_scale_ = m.scale;
  emit visibleChanged(m.visible.left, m.visible.top, m.visible.right, m.visible.bottom);
}

void CZbwinView::GetViewWindow(view_rect* rect) const { *rect = surface_->Map().visible; }

void CZbwinView::GetClientSize(int* width, int* height) const {
  *width = surface_->width();
  *height = surface_->height();
}

// ---- Scroll bars -------------------------------------------------------------------------

void CZbwinView::UpdateScrollBars() {
  int32_t x0, y0, x1, y1;
  Extent(&x0, &y0, &x1, &y1);
  const scroll_bars b = view_scroll_bars(surface_->Map().visible, x0, y0, x1, y1);
  // Two guards: the flag makes OnBarAction ignore actions during the update, and the blocker below
  // silences the bar's own signals.
  updating_bars_ = true;
  for (auto [bar, st] : {std::pair{hbar_, b.h}, std::pair{vbar_, b.v}}) {
    const QSignalBlocker block(bar);
    // Qt's maximum is the highest position of the bar, not the end of the range, so the page is
    // left out here and added back in Scroll.
    bar->setRange(st.min, st.max_pos());
    bar->setPageStep(std::max(st.page, 1));
    // One line is a fifteenth of the page and at least 1: a page of 300 gives 20, a page of 10
    // would give 0 and is raised to 1.
    bar->setSingleStep(std::max(st.page / 15, 1));
    // Set after the range, since Qt clamps a value to the range in force at that time.
    bar->setValue(st.pos);
  }
  updating_bars_ = false;
}

void CZbwinView::OnHScroll(int code, int32_t thumb) { Scroll(bar_kind::horizontal, code, thumb); }
void CZbwinView::OnVScroll(int code, int32_t thumb) { Scroll(bar_kind::vertical, code, thumb); }

void CZbwinView::Scroll(bar_kind kind, int code, int32_t thumb) {
  QScrollBar* bar = kind == bar_kind::horizontal ? hbar_ : vbar_;
  const bool shown = surface_->CursorShown();
  scroll_bar_state st;
  st.min = bar->minimum();
  st.page = bar->pageStep();
  // Turns Qt's highest position back into the end of the range: a maximum of 90 with a page of 10
  // gives 99.
  st.max = static_cast<int32_t>(int64_t(bar->maximum()) + st.page - 1);
  st.pos = bar->value();
  surface_->UpdateCursor(2);
  // Without the service the pan step is 4.
  const int32_t step = services.pan_step ? services.pan_step() : 4;
  const int32_t pos = view_scroll_position(st, code, thumb, step);
  // At the end of the range the position may not change; then nothing is redrawn or announced, but
  // the cursor below is still restored.
  if (pos != st.pos) {
    {
      // The bar is moved without signals, as the view is scrolled explicitly right after.
      const QSignalBlocker block(bar);
      bar->setValue(pos);
    }
    view_scroll_to(surface_->Map(), kind == bar_kind::vertical, pos);
    if (surface_->Painting() || surface_->RedrawHeld())
      surface_->ScheduleRedraw(true);
    else
      surface_->Redraw(true);
    AnnounceVisible();
  }
  if (shown) surface_->UpdateCursor(1);
}

void CZbwinView::OnBarAction(bar_kind kind, int action) {
  if (updating_bars_) return;
  QScrollBar* bar = kind == bar_kind::horizontal ? hbar_ : vbar_;
  int code;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      code = SCROLL_LINE_FORWARD;
      break;
    case QAbstractSlider::SliderSingleStepSub:
      code = SCROLL_LINE_BACK;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      code = SCROLL_PAGE_FORWARD;
      break;
    case QAbstractSlider::SliderPageStepSub:
      code = SCROLL_PAGE_BACK;
      break;
    case QAbstractSlider::SliderToMinimum:
      code = SCROLL_TO_MIN;
      break;
    case QAbstractSlider::SliderToMaximum:
      code = SCROLL_TO_MAX;
      break;
    case QAbstractSlider::SliderMove:
      code = SCROLL_THUMB_TRACK;
      break;
    default:
      // Actions without a scroll code leave the bar as Qt set it.
      return;
  }
  // The slider's own step is replaced by ours (Qt applies the slider
  // position after this signal).
  const int32_t thumb = bar->sliderPosition();
  Scroll(kind, code, thumb);
  // Needed above all when Scroll left the value alone: the slider position then still holds Qt's
  // own step, which Qt would apply on return from the signal.
  bar->setSliderPosition(bar->value());
}

// ---- Commands -----------------------------------------------------------------------------

bool CZbwinView::OnCommand(int id) {
  // Returns true for a command handled here and false for one the caller may offer elsewhere.
  switch (id) {
    case ID_VIEW_ZOOM_FULL:
      Zoom(ZOOM_FULL);
      return true;
    case ID_VIEW_ZOOM_IN:
      Zoom(ZOOM_IN);
      return true;
    case ID_VIEW_ZOOM_OUT:
      Zoom(ZOOM_OUT);
      return true;
    case ID_VIEW_REDRAW:
      Redraw(false);
      return true;
    case ID_FILE_PRINT:
    case ID_FILE_PRINT_DIRECT:
      OnFilePrint();
      return true;
    case ID_FILE_PRINT_DESIGN:
      // The toolbar button asks for File/Print from the event loop.
      QTimer::singleShot(0, this, [this] { OnCommand(ID_FILE_PRINT); });
      return true;
    case ID_FILE_DRILL:
      OnFileDrill();
      return true;
    case ID_KEY_F10:
      OnKeyF(10);
      return true;
    default:
      // Eight consecutive ids stand for F2 to F9: ID_KEY_F2 + 3 gives 5. F10 has an id of its own,
      // handled above.
      if (id >= ID_KEY_F2 && id <= ID_KEY_F2 + 7) {
        OnKeyF(id - ID_KEY_F2 + 2);
        return true;
      }
      return false;
  }
}

void CZbwinView::OnKeyF(int n) {
  if (!fkeys_enabled_ || n < 2 || n > 10) return;
  // The key code is 0x200 plus the number, so F5 is sent as 0x205 and F10 as 0x20A.
  keypre_dispatch(0x200 + n);
}

void CZbwinView::OnFilePrint() { zb_file_print(this); }
void CZbwinView::OnFileDrill() { zb_file_drill(this); }

// ---- Input --------------------------------------------------------------------------------

void CZbwinView::WarpPointer(const QPoint& pixel) {
  if (!surface_->isVisible()) return;
  // Target and deadline are stored before the pointer is moved, so that the move this causes
  // already finds them.
  warp_pixel_ = pixel;
  warp_until_ = QDateTime::currentMSecsSinceEpoch() + kWarpMs;
  QCursor::setPos(surface_->mapToGlobal(pixel));
}

bool CZbwinView::AutoScroll(const QPoint& pixel) {
  bool panned = false;
  // The two axes are tested separately, so a corner pans both ways. In a width of 800, x of 0 to 9
  // pans left and x from 791 pans right; 790 does not.
  if (pixel.x() < kEdge) {
    OnHScroll(SCROLL_PAN_LEFT);
    panned = true;
  } else if (pixel.x() > surface_->width() - kEdge) {
    OnHScroll(SCROLL_PAN_RIGHT);
    panned = true;
  }
  if (pixel.y() < kEdge) {
    OnVScroll(SCROLL_PAN_UP);
    panned = true;
  } else if (pixel.y() > surface_->height() - kEdge) {
    OnVScroll(SCROLL_PAN_DOWN);
    panned = true;
  }
  if (!panned) return false;
  // The pointer follows the design point under the cursor. The moves still
  // queued from before the pan are ignored until one arrives at the new
  // place (or the wait runs out).
  int32_t x, y;
  surface_->CursorPos(&x, &y);
  // The pan moved the design under the window, so the cursor's point now has another pixel, and
  // the pointer is put there.
  WarpPointer(surface_->DesignToPixel(x, y));
  surface_->setCursor(Qt::BlankCursor);
  surface_->SetPointerInView(true);
  surface_->UpdateCursor(1);
  return true;
}

bool CZbwinView::OwnerPointerMoved(const QPoint& pixel, Qt::KeyboardModifiers modifiers) {
  // Returning true swallows the move. A deadline of 0 means that no warp is being waited for.
  if (warp_until_ != 0) {
    const QPoint d = pixel - warp_pixel_;
    // Two pixels of difference are accepted: after a warp to (400, 300) a move at (401, 299) ends
    // the wait, while one at (395, 300) is swallowed until the deadline.
    if (std::abs(d.x()) > 2 || std::abs(d.y()) > 2) {
      if (QDateTime::currentMSecsSinceEpoch() < warp_until_) return true;
    }
    warp_until_ = 0;
  }
  const bool shift = (modifiers & Qt::ShiftModifier) != 0;
  // Shift let go where the view did not see it: the pointer is free again.
  if (!shift && QWidget::mouseGrabber() == surface_) surface_->releaseMouse();
  return shift && AutoScroll(pixel);
}

void CZbwinView::MoveCursorBy(int32_t dx, int32_t dy) {
  int32_t x, y;
  surface_->CursorPos(&x, &y);
  const view_point t = view_cursor_step(surface_->Map(), {x, y}, dx, dy);
  const QPoint target = surface_->DesignToPixel(t.x, t.y);
  // Near an edge the step pans the view and ends here, without the cursor being moved to the
  // computed point.
  if (AutoScroll(target)) return;
  surface_->UpdateCursor(0, t.x, t.y);
  if (!surface_->isVisible()) return;
  // The pointer keeps its screen x when dx is 0, its y when dy is 0.
  const QPoint now = surface_->mapFromGlobal(QCursor::pos());
  WarpPointer(QPoint(dx != 0 ? target.x() : now.x(), dy != 0 ? target.y() : now.y()));
}

void CZbwinView::OwnerMouseButton(QMouseEvent* event) {
  // Everything but a release counts as down, so the second press of a double click works as a
  // press.
  const bool down = event->type() != QEvent::MouseButtonRelease;
  const Qt::MouseButton b = event->button();
  // On a release, buttons() no longer holds the released button but still holds the middle one.
  // Letting go of the left button with the middle held zooms out, the right zooms in.
  const bool middle_held = (event->buttons() & Qt::MiddleButton) != 0;
  if (down) surface_->setFocus(Qt::MouseFocusReason);
  if (b == Qt::LeftButton && down) {
    // State 2 is the picking of a zoom window: the first left press stores one corner, the second
    // stores the other and zooms. The corners are kept as clicked, so the second may lie left of
    // or above the first.
    if (surface_->ZoomState() == 2) {
      const bool shown = surface_->CursorShown();
      surface_->UpdateCursor(2);
      int32_t x, y;
      surface_->PixelToDesign(event->position().toPoint(), &x, &y);
      view_rect& z = surface_->ZoomRect();
      if (!surface_->FirstCorner()) {
        z.left = x;
        z.top = y;
        surface_->SetFirstCorner(true);
      } else {
        z.right = x;
        z.bottom = y;
        // The picking ends before the zoom runs, so the next left press starts no further corner.
        surface_->ZoomStateSet(0);
        ZoomToCorners();
      }
      if (shown) surface_->UpdateCursor(1);
    }
  } else if (b == Qt::LeftButton && !down) {
    if (middle_held) Zoom(ZOOM_OUT);
  } else if (b == Qt::RightButton && !down) {
    if (middle_held) {
      Zoom(ZOOM_IN);
    } else if (surface_->ZoomState() == 2) {
      const bool shown = surface_->CursorShown();
      surface_->UpdateCursor(2);
      // Letting go of the right button during the picking gives it up without zooming. Otherwise
      // the button only brings back a cursor that is off.
      surface_->ZoomStateSet(0);
      if (shown) surface_->UpdateCursor(1);
    } else if (!surface_->CursorShown()) {
      surface_->UpdateCursor(1);
    }
  }
}

void CZbwinView::OwnerWheel(QWheelEvent* event) {
  // The vertical turn wins; the horizontal one counts only when there is no vertical turn.
  const int delta =
      event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
  if (delta == 0) return;
  if ((event->modifiers() & Qt::ControlModifier) != 0) {
    // Zoom about the point under the pointer.
    int32_t x, y;
    surface_->PixelToDesign(event->position().toPoint(), &x, &y);
    // Zoom takes its centre from the cursor position, so the cursor must be put under the pointer
    // first. Zooming then moves both to the middle of the window.
    surface_->SetCursorPos(x, y);
    Zoom(delta > 0 ? ZOOM_IN : ZOOM_OUT);
    return;
  }
  const bool horizontal =
      (event->modifiers() & Qt::ShiftModifier) != 0 || event->angleDelta().y() == 0;
  // Only the sign counts: a delta of 120 and one of 240 both give a single line step.
  const int code = delta > 0 ? SCROLL_LINE_BACK : SCROLL_LINE_FORWARD;
  if (horizontal)
    OnHScroll(code);
  else
    OnVScroll(code);
}

void CZbwinView::OwnerKey(QKeyEvent* event) {
  // Repeats of a held key are skipped, so one hold grabs the mouse once. If the release never
  // arrives here, OwnerPointerMoved frees the mouse at the next move without Shift.
  if (event->key() != Qt::Key_Shift || event->isAutoRepeat()) return;
  // While Shift is held the view keeps the pointer, so that moving it to an
  // edge pans.
  if (event->type() == QEvent::KeyPress) {
    if (surface_->isVisible()) surface_->grabMouse();
  } else {
    surface_->releaseMouse();
  }
}

void CZbwinView::OwnerResized() {
  // Both steps only read the surface's mapping, so it must already hold the window for the new
  // size when this is called.
  UpdateScrollBars();
  last_scale_ = 0;  // the right and top moved: announce again
  AnnounceVisible();
}
