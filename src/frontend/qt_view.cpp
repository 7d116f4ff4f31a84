#include "frontend/qt_view.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QList>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

#include "engine/ui/engine_dialogs.h"
#include "engine/ui/point_input.h"
#include "host/backend.h"
#include "host/colors.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/raster.h"

namespace {

// Arms of the crosshair in pixels: blue from kOuter to kInner pixels before
// the centre, white inside kInner.
constexpr int kOuter = 25;
constexpr int kInner = 6;

QRgb qrgb_of(rgb_t c) { return qRgb(rgb_red(c), rgb_green(c), rgb_blue(c)); }

}  // namespace

CSurfaceView::CSurfaceView(QWidget* parent)
    : QWidget(parent), surface_(std::make_unique<CRasterSurface>(8)) {
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  // The crosshair replaces the system pointer over the view.
  setCursor(Qt::BlankCursor);
  map_.client_w = width();
  map_.client_h = height();
  view_fit_far_corner(map_);
  color_listener_add(&CSurfaceView::ColorChanged, this);
}

CSurfaceView::~CSurfaceView() {
  color_listener_remove(&CSurfaceView::ColorChanged, this);
  // The drawing device must not keep a surface that goes away.
  if (gfx_device.surface == surface_.get()) gfx_set_target(GFX_TARGET_NONE, nullptr, nullptr);
}

void CSurfaceView::ColorChanged(void* self, int) {
  // The surface changed its palette (it registered first); show it.
  static_cast<CSurfaceView*>(self)->update();
}

// ---- Mapping ---------------------------------------------------------------------

void CSurfaceView::SetMapping(int32_t origin_x, int32_t origin_y, int32_t scale) {
  map_.visible.left = origin_x;
  map_.visible.bottom = origin_y;
  map_.scale = scale < 1 ? 1 : scale;
  view_fit_far_corner(map_);
}

void CSurfaceView::PixelToDesign(const QPoint& pixel, int32_t* x, int32_t* y) const {
  const view_point d = view_pixel_to_design(map_, pixel.x(), pixel.y());
  *x = d.x;
  *y = d.y;
}

QPoint CSurfaceView::DesignToPixel(int32_t x, int32_t y) const {
  const view_point p = view_design_to_pixel(map_, x, y);
  return QPoint(std::clamp<int32_t>(p.x, -RASTER_COORD_LIMIT, RASTER_COORD_LIMIT),
                std::clamp<int32_t>(p.y, -RASTER_COORD_LIMIT, RASTER_COORD_LIMIT));
}

// ---- Drawing ---------------------------------------------------------------------------

void CSurfaceView::Redraw(bool deadline) {
  deadline = deadline || redraw_deadline_;
  redraw_pending_ = false;
  redraw_deadline_ = false;
  ++redraw_count_;
  CRasterSurface& s = *surface_;
  map_.client_w = width();
  map_.client_h = height();
  view_fit_far_corner(map_);
  s.Resize(std::max(1, width()), std::max(1, height()));
  s.SetOriginXY(map_.visible.left, map_.visible.bottom);
  s.SetFlipY(1);
  s.SetScale(map_.scale < 1 ? 1 : map_.scale);
  view_win_set(map_.visible.left, map_.visible.bottom, map_.visible.right, map_.visible.top);
  if (deadline) s.SetDeadline(50);
  const bool was_painting = painting_;
  painting_ = true;
  if (host_view().view_surface() == surface_.get())
    gfx_target_view();
  else
    gfx_set_target(GFX_TARGET_VIEW, nullptr, surface_.get());
  if (redraw_fn redraw = redraw_callback()) redraw(0, 0, s.Width(), s.Height());
  painting_ = was_painting;
  raster_rect all{};
  s.Blit(&all);  // everything is shown below: nothing stays dirty
  update();
  // Asked for while the callback ran: served now from the event loop.
  if (redraw_pending_ && !painting_) PostRedraw();
}

void CSurfaceView::ScheduleRedraw(bool deadline) {
  redraw_deadline_ = redraw_deadline_ || deadline;
  if (redraw_pending_) return;
  redraw_pending_ = true;
  PostRedraw();
}

void CSurfaceView::PostRedraw() {
  if (redraw_posted_) return;
  redraw_posted_ = true;
  QTimer::singleShot(0, this, [this] {
    redraw_posted_ = false;
    RunScheduledRedraw();
  });
}

void CSurfaceView::RunScheduledRedraw() {
  // Inside the engine's redraw or its abort poll the request waits; the end
  // of either posts it again.
  if (!redraw_pending_ || painting_ || redraw_holds_ > 0) return;
  Redraw();
}

void CSurfaceView::HoldRedraw(bool hold) {
  if (hold) {
    ++redraw_holds_;
    return;
  }
  if (redraw_holds_ > 0) --redraw_holds_;
  if (redraw_holds_ == 0 && redraw_pending_ && !painting_) PostRedraw();
}

void CSurfaceView::Present(int x0, int y0, int x1, int y1) {
  const QRect r(QPoint(x0, y0), QPoint(x1 - 1, y1 - 1));
  if (r.isEmpty()) return;
  if (painting_)
    update(r);
  else
    repaint(r);
}

const QImage& CSurfaceView::Image() {
  CRasterSurface& s = *surface_;
  if (s.Bits() != image_bits_ || s.RowLength() != image_row_ || s.Height() != image_height_) {
    image_bits_ = s.Bits();
    image_row_ = s.RowLength();
    image_height_ = s.Height();
    if (image_row_ > 0 && image_height_ > 0)
      // A writable buffer, so that setting the colour table does not copy it.
      image_ = QImage(s.Bits(), image_row_, image_height_, image_row_, QImage::Format_Indexed8);
    else
      image_ = QImage();
    image_palette_ = s.PaletteSerial() - 1;  // load the palette below
  }
  if (!image_.isNull() && image_palette_ != s.PaletteSerial()) {
    image_palette_ = s.PaletteSerial();
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i) table[i] = qrgb_of(s.Palette()[i]);
    image_.setColorTable(table);
  }
  return image_;
}

void CSurfaceView::paintEvent(QPaintEvent* event) {
  QPainter p(this);
  const QImage& img = Image();
  const QRect area = event->rect();
  const QRect src = area & img.rect();
  // Beyond the surface (before a pending redraw): the background.
  if (src != area) p.fillRect(area, QColor(qrgb_of(surface_->Background())));
  if (!src.isEmpty()) p.drawImage(src.topLeft(), img, src);
  if (cursor_shown_) DrawCursor(p);
}

void CSurfaceView::resizeEvent(QResizeEvent*) {
  // The scale and the lower-left corner stay; the window grows or shrinks at
  // its right and top. One redraw follows from the event loop.
  view_resize(map_, width(), height());
  if (owner_) owner_->OwnerResized();
  ScheduleRedraw(true);
}

// ---- Graphics cursor ---------------------------------------------------------------

bool CSurfaceView::SnapToGrid(int32_t* x, int32_t* y) const {
  view_point p{*x, *y};
  const bool was = view_snap_point(p, cursor_grid);
  *x = p.x;
  *y = p.y;
  return was;
}

bool CSurfaceView::InView(int32_t x, int32_t y) const {
  const view_rect& v = map_.visible;
  return x >= v.left && x < v.right && y >= v.bottom && y < v.top;
}

void CSurfaceView::UpdateCursorArea(const QPoint& c) {
  if (zoom_state_ == 2 && first_corner_) {
    // The rubber rectangle of the zoom window can span the whole view.
    update();
    return;
  }
  QRegion r(QRect(0, c.y() - 1, width(), 3));
  r += QRect(c.x() - 1, 0, 3, height());
  update(r);
}

void CSurfaceView::UpdateCursor(int mode) { UpdateCursor(mode, cursor_x_, cursor_y_); }

void CSurfaceView::UpdateCursor(int mode, int32_t x, int32_t y) {
  if (!cursor_shown_ && mode != 1) return;
  if (zoom_state_ != 2) SnapToGrid(&x, &y);
  const QPoint old_pixel = DesignToPixel(cursor_x_, cursor_y_);
  const bool moved = x != cursor_x_ || y != cursor_y_;
  if (mode == 2) {
    cursor_shown_ = false;
    UpdateCursorArea(old_pixel);
  } else if (mode == 1 || moved) {
    if (cursor_shown_) UpdateCursorArea(old_pixel);
    cursor_shown_ = true;
    UpdateCursorArea(DesignToPixel(x, y));
  }
  cursor_x_ = x;
  cursor_y_ = y;
  if (InView(x, y)) {
    cursor_pos_set(x, y);
    host_hooks().update_status_bar();
  }
}

void CSurfaceView::SetCursorPos(int32_t x, int32_t y) {
  if (cursor_shown_) {
    UpdateCursor(0, x, y);
    return;
  }
  cursor_x_ = x;
  cursor_y_ = y;
}

void CSurfaceView::PointerMoved(const QPoint& pixel, Qt::KeyboardModifiers modifiers) {
  if (owner_ && owner_->OwnerPointerMoved(pixel, modifiers)) return;
  int32_t x, y;
  PixelToDesign(pixel, &x, &y);
  if (!pointer_in_view_ || !cursor_shown_) {
    pointer_in_view_ = true;
    UpdateCursor(1, x, y);
  } else {
    UpdateCursor(0, x, y);
  }
}

void CSurfaceView::SetPointerInView(bool in) {
  pointer_in_view_ = in;
  if (in)
    UpdateCursor(1);
  else
    UpdateCursor(2);
}

int CSurfaceView::ZoomStateSet(int state) {
  const int old = zoom_state_;
  zoom_state_ = state;
  first_corner_ = false;
  return old;
}

void CSurfaceView::DrawCursor(QPainter& p) {
  const QPoint c = DesignToPixel(cursor_x_, cursor_y_);
  const int w = width(), h = height();
  const QColor white(255, 255, 255), blue(0, 0, 255);
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  auto hseg = [&](int from, int to, const QColor& col) {  // [from, to)
    from = std::max(from, 0);
    to = std::min(to, w);
    if (to > from) p.fillRect(QRect(from, c.y(), to - from, 1), col);
  };
  auto vseg = [&](int from, int to, const QColor& col) {
    from = std::max(from, 0);
    to = std::min(to, h);
    if (to > from) p.fillRect(QRect(c.x(), from, 1, to - from), col);
  };
  const int x = c.x(), y = c.y();
  if (zoom_state_ == 2 && first_corner_) {
    // Only the rubber rectangle from the first corner to the cursor.
    const QPoint k = DesignToPixel(zoom_rect_.left, zoom_rect_.top);
    const QRect r = QRect(k, c).normalized();
    p.fillRect(QRect(r.left(), r.top(), r.width(), 1), blue);
    if (r.height() > 1) p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), blue);
    if (r.height() > 2) {
      p.fillRect(QRect(r.left(), r.top() + 1, 1, r.height() - 2), blue);
      if (r.width() > 1) p.fillRect(QRect(r.right(), r.top() + 1, 1, r.height() - 2), blue);
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    return;
  }
  hseg(0, x - kOuter, white);
  hseg(x - kOuter, x - kInner, blue);
  hseg(x - kInner, x + kInner + 1, white);
  hseg(x + kInner + 1, x + kOuter + 1, blue);
  hseg(x + kOuter + 1, w, white);
  // The vertical arm leaves out the centre row, which the horizontal one drew.
  vseg(0, y - kOuter, white);
  vseg(y - kOuter, y - kInner, blue);
  vseg(y - kInner, y, white);
  vseg(y + 1, y + kInner + 1, white);
  vseg(y + kInner + 1, y + kOuter + 1, blue);
  vseg(y + kOuter + 1, h, white);
  p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// ---- Keys ------------------------------------------------------------------------------

bool CSurfaceView::PreTranslateKey(const QKeyEvent& event) {
  return event.type() == QEvent::KeyPress && key_handler_ && key_handler_(event);
}

void CSurfaceView::keyPressEvent(QKeyEvent* event) {
  if (PreTranslateKey(*event)) {
    event->accept();
    return;
  }
  if (owner_) owner_->OwnerKey(event);
  QWidget::keyPressEvent(event);
}

void CSurfaceView::keyReleaseEvent(QKeyEvent* event) {
  if (owner_) owner_->OwnerKey(event);
  QWidget::keyReleaseEvent(event);
}

void CSurfaceView::focusOutEvent(QFocusEvent* event) {
  // A pointer grab taken while Shift was held must not outlive the focus
  // (the Shift release would go to another window).
  if (QWidget::mouseGrabber() == this) releaseMouse();
  QWidget::focusOutEvent(event);
}

void CSurfaceView::wheelEvent(QWheelEvent* event) {
  if (owner_) owner_->OwnerWheel(event);
  event->accept();
}

// ---- Pointer ---------------------------------------------------------------------------

void CSurfaceView::mouseMoveEvent(QMouseEvent* event) {
  PointerMoved(event->position().toPoint(), event->modifiers());
  QWidget::mouseMoveEvent(event);
}

void CSurfaceView::mousePressEvent(QMouseEvent* event) {
  if (owner_) owner_->OwnerMouseButton(event);
  event->accept();
}
void CSurfaceView::mouseReleaseEvent(QMouseEvent* event) {
  if (owner_) owner_->OwnerMouseButton(event);
  event->accept();
}
void CSurfaceView::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a quick pair counts as a press (a zoom-window corner).
  if (owner_) owner_->OwnerMouseButton(event);
  event->accept();
}

void CSurfaceView::enterEvent(QEnterEvent* event) {
  pointer_in_view_ = true;
  PointerMoved(event->position().toPoint());
  QWidget::enterEvent(event);
}

void CSurfaceView::leaveEvent(QEvent* event) {
  SetPointerInView(false);
  QWidget::leaveEvent(event);
}
