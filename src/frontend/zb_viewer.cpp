/*
 * Keeps an image of the whole design and paints it with the view frame and the drag rectangle on
 * top. RedrawViewer only marks the image stale; the next paintEvent calls Render, which recomputes
 * the mapping through CalcScale and lets the engine draw with it. Mouse pixels and frame corners
 * are converted with the mapping stored by the last Render, so they agree with the picture on
 * screen. What the mouse picks goes out through the callbacks in link_, each tested before its
 * call.
 */
#include "frontend/zb_viewer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/disp/redraw.h"
#include "engine/edit/shape_editor.h"
#include "frontend/dlg_base.h"
#include "frontend/dlg_shape.h"
#include "frontend/qt_drawcontext.h"
#include "host/colors.h"
#include "host/gfx.h"

viewer_map viewer_calc_map(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, int client_w,
                           int client_h, int dpi_x, int dpi_y) {
  // The extent widened by a twentieth on each side; the scale (percent of
  // true size, inverted: 100 is true size) is the larger of the two axes'
  // rounded to the nearest unit, from 40 (a tiny board two and a half times
  // true size) to 5000. A client side of no pixels takes the other side's
  // scale, or the largest when both are empty.
  int64_t x0 = xmin, x1 = xmax, y0 = ymin, y1 = ymax;
  const int64_t dx = (x1 - x0) / 20, dy = (y1 - y0) / 20;
  x0 -= dx;
  x1 += dx;
  y0 -= dy;
  y1 += dy;
  viewer_map m;
  m.dpi_x = dpi_x > 0 ? dpi_x : 96;
  m.dpi_y = dpi_y > 0 ? dpi_y : 96;
  m.origin_x = static_cast<int32_t>(x0);
  // Pixel rows grow downwards while y grows upwards, so the top-left pixel takes the largest y.
  m.origin_y = static_cast<int32_t>(y1);
  const int64_t w = x1 - x0, h = y1 - y0;
  // Adding half the divisor rounds to nearest. An extent 12000 wide becomes 13200 after widening;
  // at 96 dpi in 240 pixels that is 1268640 / 2880 = 440, so a pixel spans 440 x 12 / 96 = 55
  // units and 240 pixels show all 13200.
  const int64_t hs =
      client_w <= 0 ? 5000 : (w * m.dpi_x + 6 * int64_t{client_w}) / (12 * int64_t{client_w});
  const int64_t vs =
      client_h <= 0 ? hs : (h * m.dpi_y + 6 * int64_t{client_h}) / (12 * int64_t{client_h});
  m.scale = static_cast<int>(std::clamp<int64_t>(std::max(hs, vs), 40, 5000));
  return m;
}

// 1200 design units are dpi x 100 / scale pixels: a pixel is scale x 12 / dpi
// units.
QPoint viewer_design_to_pixel(const viewer_map& m, int32_t x, int32_t y) {
  // The product is formed in 64 bits before the division, which truncates towards zero: a point
  // less than a pixel left of the origin still gives column 0.
  const int64_t cx = (int64_t{x} - m.origin_x) * m.dpi_x / (int64_t{m.scale} * 12);
  const int64_t cy = (int64_t{m.origin_y} - y) * m.dpi_y / (int64_t{m.scale} * 12);
  return {static_cast<int>(std::clamp<int64_t>(cx, -1000000, 1000000)),
          static_cast<int>(std::clamp<int64_t>(cy, -1000000, 1000000))};
}

view_point viewer_pixel_to_design(const viewer_map& m, QPoint pixel) {
  const int64_t x = m.origin_x + int64_t{pixel.x()} * m.scale * 12 / m.dpi_x;
  const int64_t y = m.origin_y - int64_t{pixel.y()} * m.scale * 12 / m.dpi_y;
  return {static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
          static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX))};
}

CViewerWnd::CViewerWnd(QWidget* parent) : QWidget(parent) {
  setObjectName("viewer");
  // Qt does not clear the background of an opaque widget, so paintEvent has to cover every pixel
  // itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMinimumSize(120, 100);
  setCursor(Qt::CrossCursor);
}

void CViewerWnd::CalcScale() {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  if (link_.extent) link_.extent(&x0, &y0, &x1, &y1);
  map_ = viewer_calc_map(x0, y0, x1, y1, width(), height(), logicalDpiX(), logicalDpiY());
}

void CViewerWnd::Render() {
  CalcScale();
  // At least one pixel each way, because a QPainter cannot open on a null image.
  QImage image(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
  const rgb_t bg = background_rgb_get();
  image.fill(QColor(rgb_red(bg), rgb_green(bg), rgb_blue(bg)));
  {
    QPainter painter(&image);
    QTransform t;
    // The same mapping as viewer_design_to_pixel, in floating point. Qt applies the translation to
    // a point first and the scale after it; the negative y factor turns the picture upright.
    t.scale(double(map_.dpi_x) / (double(map_.scale) * 12.0),
            -double(map_.dpi_y) / (double(map_.scale) * 12.0));
    t.translate(-double(map_.origin_x), -double(map_.origin_y));
    painter.setWorldTransform(t);
    // The engine's drawing target is global. It is put back before this block ends, since the
    // context and the painter it points to are destroyed there.
    const gfx_device_state saved = gfx_device;
    CDrawContext context(&painter);
    gfx_set_target(GFX_TARGET_CONTEXT, &context, nullptr);
    if (shape_edit_active) {
      // The shape's objects alone: no grid dots in the small picture.
      shape_draw_objects(nullptr);
    } else {
      int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
      if (link_.extent) link_.extent(&x0, &y0, &x1, &y1);
      overview_draw(x0, y0, x1, y1);
    }
    gfx_set_target(saved.kind, saved.context, saved.surface);
  }
  picture_ = std::move(image);
  stale_ = false;
  ++renders_;
}

// Cheap to call repeatedly: Qt merges pending updates, so several requests before a paint cost one
// Render.
void CViewerWnd::RedrawViewer() {
  stale_ = true;
  update();
}

void CViewerWnd::DrawViewFrame(int mode) {
  if (mode == 2) {
    frame_wanted_ = false;
    frame_shown_ = false;
  } else {
    frame_wanted_ = true;
    view_rect r;
    // When no window is reported, the previous frame and its shown state stay as they were.
    if (link_.window && link_.window(&r)) {
      frame_ = r;
      frame_shown_ = true;
    }
  }
  update();
}

QRect CViewerWnd::PixelRect(const view_rect& r) const {
  const QPoint a = viewer_design_to_pixel(map_, r.left, r.top);
  const QPoint b = viewer_design_to_pixel(map_, r.right, r.bottom);
  // The frame's top exceeds its bottom and a band may be dragged in any direction, so the corners
  // are put in order here.
  return QRect(a, b).normalized();
}

void CViewerWnd::paintEvent(QPaintEvent*) {
  const bool may = !link_.may_draw || link_.may_draw();
  // While drawing is not allowed, the old picture is painted and stale_ stays set, which keeps the
  // retry below going.
  if ((stale_ || picture_.size() != size()) && may) Render();
  if (stale_ && !may) {
    // Asked again shortly, once the main view's redraw is over.
    QTimer::singleShot(50, this, [this] { update(); });
  }
  QPainter p(this);
  if (picture_.isNull()) {
    p.fillRect(rect(), Qt::black);
    return;
  }
  p.drawImage(0, 0, picture_);
  if (picture_.width() < width()) p.fillRect(picture_.width(), 0, width(), height(), Qt::black);
  if (picture_.height() < height()) p.fillRect(0, picture_.height(), width(), height(), Qt::black);
  // The frame and the band invert what lies under them.
  p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  // XOR with white flips every colour bit, so the lines differ from whatever colour they cross.
  p.setPen(QPen(Qt::white, 1));
  p.setBrush(Qt::NoBrush);
  if (frame_wanted_ && frame_shown_) p.drawRect(PixelRect(frame_));
  if (dragging_) p.drawRect(PixelRect(Band()));
}

void CViewerWnd::resizeEvent(QResizeEvent*) { RedrawViewer(); }

view_point CViewerWnd::ToDesign(QPoint pixel) const { return viewer_pixel_to_design(map_, pixel); }

void CViewerWnd::mousePressEvent(QMouseEvent* e) {
  const QPoint at = e->position().toPoint();
  if (e->button() == Qt::LeftButton) {
    // The corners are kept in design units, not pixels. Until a move sets moved_, releasing the
    // button zooms nothing, so a plain click is harmless.
    anchor_ = corner_ = ToDesign(at);
    moved_ = false;
    dragging_ = true;
    update();
  } else if (e->button() == Qt::RightButton) {
    const view_point c = ToDesign(at);
    if (link_.centre_on) link_.centre_on(c.x, c.y);
  }
}

void CViewerWnd::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_ || !(e->buttons() & Qt::LeftButton)) return;
  corner_ = ToDesign(e->position().toPoint());
  moved_ = true;
  update();
}

void CViewerWnd::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || !dragging_) return;
  // A drag that ends outside zooms to the part of the rectangle inside.
  QPoint at = e->position().toPoint();
  at.setX(std::clamp(at.x(), 0, std::max(width() - 1, 0)));
  at.setY(std::clamp(at.y(), 0, std::max(height() - 1, 0)));
  release_ = ToDesign(at);
  const bool zoom = moved_;
  dragging_ = false;
  moved_ = false;
  update();
  // Called last, with the drag state already cleared, so a repaint it causes shows no band. The
  // corners go out in drag order: left may exceed right.
  if (zoom && link_.zoom_to) link_.zoom_to({anchor_.x, anchor_.y, release_.x, release_.y});
}

CViewerBar::CViewerBar(QWidget* parent) : QWidget(parent), viewer_(new CViewerWnd(this)) {
  setObjectName(dlg_id_name(136));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 10, 2, 2);
  layout->addWidget(viewer_);
}
