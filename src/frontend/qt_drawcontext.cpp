#include "frontend/qt_drawcontext.h"

#include <QBrush>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "libs/rtl/basetypes.h"

namespace {

QColor qcolor(rgb_t rgb) { return QColor(rgb_red(rgb), rgb_green(rgb), rgb_blue(rgb)); }

QPainter::CompositionMode composition_of(int rop) {
  switch (rop) {
    case 7:
      return QPainter::RasterOp_SourceXorDestination;
    case 12:
      return QPainter::RasterOp_NotSourceAndDestination;  // p & ~c
    case 15:
      return QPainter::RasterOp_SourceOrDestination;
    default:
      return QPainter::CompositionMode_SourceOver;  // copy (an opaque colour)
  }
}

int32_t reduce_angle(int64_t angle) {
  int64_t a = angle % ANGLE_FULL;
  if (a < 0) a += ANGLE_FULL;
  return static_cast<int32_t>(a);
}

QRectF circle_box(int32_t cx, int32_t cy, int32_t r) {
  const double d = 2.0 * static_cast<double>(r);
  return QRectF(static_cast<double>(cx) - r, static_cast<double>(cy) - r, d, d);
}

}  // namespace

arc_point draw_arc_point(int32_t angle) {
  const int32_t a = reduce_angle(angle);
  switch (a) {
    case 0:
      return {100, 0};
    case ANGLE_90:
      return {0, 100};
    case ANGLE_180:
      return {-100, 0};
    case ANGLE_270:
      return {0, -100};
    default:
      break;
  }
  const double rad = static_cast<double>(a) * std::numbers::pi / ANGLE_180;
  return {static_cast<int32_t>(std::cos(rad) * 100.0 + 0.5),
          static_cast<int32_t>(std::sin(rad) * 100.0 + 0.5)};
}

// ---- CDrawContext ----------------------------------------------------------------

bool CDrawContext::Prepare(int32_t width) {
  if (dc_ == nullptr || !dc_->isActive()) return false;
  const QPaintEngine* engine = dc_->paintEngine();
  const bool raster_ops =
      !paper_ && engine != nullptr && engine->hasFeature(QPaintEngine::RasterOpModes);
  dc_->setCompositionMode(raster_ops ? composition_of(rop_) : QPainter::CompositionMode_SourceOver);
  dc_->setRenderHint(QPainter::Antialiasing, false);
  // Widths up to one design unit are one device pixel, whatever the mapping;
  // wider pens scale with it and have round ends. Every style is solid.
  QPen pen(qcolor(color_));
  pen.setStyle(Qt::SolidLine);
  if (width > 1) {
    pen.setWidth(width);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
  } else {
    pen.setWidth(0);  // cosmetic: one pixel
  }
  dc_->setPen(pen);
  dc_->setBrush(Qt::NoBrush);
  return true;
}

void CDrawContext::Pixel(int32_t x, int32_t y) {
  if (!Prepare(0)) return;
  // A pixel takes the colour, whatever the raster operation (as on the
  // raster surface).
  dc_->setCompositionMode(QPainter::CompositionMode_SourceOver);
  dc_->drawPoint(QPointF(x, y));
}

void CDrawContext::Line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t width) {
  if (attr1_ == 1) {
    if (!Prepare(width)) return;
    dc_->drawLine(QPointF(x1, y1), QPointF(x2, y2));
    return;
  }
  if (!Prepare(1)) return;
  const QPointF box[4] = {{double(x1), double(y1)},
                          {double(x2), double(y1)},
                          {double(x2), double(y2)},
                          {double(x1), double(y2)}};
  dc_->drawPolygon(box, 4);
}

void CDrawContext::Rect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!Prepare(1)) return;
  if (attr1_ == 1) dc_->setBrush(QBrush(qcolor(brush_color_)));
  const QPointF box[4] = {{double(x1), double(y1)},
                          {double(x2), double(y1)},
                          {double(x2), double(y2)},
                          {double(x1), double(y2)}};
  dc_->drawPolygon(box, 4);
}

void CDrawContext::Arc(int32_t cx, int32_t cy, int32_t r, int32_t start, int32_t sweep,
                       int32_t width) {
  if (r < 1) r = 1;
  // Exact angles, not end points rounded to a radius of 100: two end points
  // that round to the same point would make a whole circle of a short arc.
  // As on the raster surface, a sweep of 0 draws nothing and a sweep of a
  // full turn or more the whole circle.
  int64_t from = start, span = sweep;
  if (span < 0) {
    from += span;
    span = -span;
  }
  if (span == 0) return;
  if (span > ANGLE_FULL) span = ANGLE_FULL;
  from = reduce_angle(from);
  if (!Prepare(width)) return;
  // QPainter measures its angles with y growing downward in logical
  // coordinates; here y grows upward, so both angles change sign.
  const double a = -static_cast<double>(from) / ANGLE_DEGREE;
  const double len = -static_cast<double>(span) / ANGLE_DEGREE;
  const QRectF box = circle_box(cx, cy, r);
  QPainterPath path;
  path.arcMoveTo(box, a);
  path.arcTo(box, a, len);
  dc_->drawPath(path);
}

void CDrawContext::Circle(int32_t cx, int32_t cy, int32_t r) {
  if (r < 1) r = 1;
  if (!Prepare(1)) return;
  if (attr1_ == 1) dc_->setBrush(QBrush(qcolor(brush_color_)));
  dc_->drawEllipse(circle_box(cx, cy, r));
}

// ---- CColorTable -------------------------------------------------------------------

CColorTable::CColorTable() {
  for (int i = 0; i < COLOR_COUNT; ++i) colors_[i] = color_rgb_get(i);
}

rgb_t CColorTable::GetColor(int index) const {
  if (index < 0) index = 0;
  if (index >= COLOR_COUNT) index = COLOR_COUNT - 1;
  return colors_[index];
}

void CColorTable::SetColor(int index, rgb_t rgb) {
  if (index >= 0 && index < COLOR_COUNT) colors_[index] = rgb;
}

int CColorTable::Distance(rgb_t a, rgb_t b) {
  return std::abs(rgb_red(a) - rgb_red(b)) + std::abs(rgb_green(a) - rgb_green(b)) +
         std::abs(rgb_blue(a) - rgb_blue(b));
}

int CColorTable::FindNearest(rgb_t rgb) const {
  int best = 0;
  int best_distance = Distance(colors_[0], rgb);
  for (int i = 1; i < COLOR_COUNT && best_distance != 0; ++i) {
    const int d = Distance(colors_[i], rgb);
    if (d < best_distance) {
      best = i;
      best_distance = d;
    }
  }
  return best;
}

// ---- Mapping -----------------------------------------------------------------------------

void qt_map_design_rect(QPainter& painter, const QRectF& target, int32_t x0, int32_t y0, int32_t x1,
                        int32_t y1) {
  const double w = std::max<double>(1.0, std::abs(double(x1) - double(x0)));
  const double h = std::max<double>(1.0, std::abs(double(y1) - double(y0)));
  const double s = std::min(target.width() / w, target.height() / h);
  QTransform t;
  t.translate(target.center().x(), target.center().y());
  t.scale(s, -s);
  t.translate(-(double(x0) + double(x1)) / 2.0, -(double(y0) + double(y1)) / 2.0);
  painter.setWorldTransform(t);
}
