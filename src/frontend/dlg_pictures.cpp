/*
 * Paints the small dialog pictures with QPainter. A numeric id is first turned into a picture kind
 * and an argument (a code, a mask or an index); the kind fixes the logical size and the drawing
 * routine, the argument picks the variant. The routines work in logical pixels on a pixmap whose
 * device pixel ratio was set before painting began, so they need not know the real resolution. The
 * lookups from a fill code or block mask back to an id read the same tables as the forward lookup,
 * which keeps both directions in step. Nothing is cached: each request paints anew.
 */
#include "frontend/dlg_pictures.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Colours of the pictures: a board, its copper and its silk.
const QColor kBoard(0x1f, 0x5f, 0x3a);
const QColor kCopper(0xd9, 0x8c, 0x3a);
const QColor kSilk(0xf0, 0xf0, 0xe0);
const QColor kPad(0xe8, 0xc0, 0x60);
const QColor kInk(0x20, 0x20, 0x20);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kGhost(0xc8, 0xc8, 0xc8);

// Paired by position with kFillIds: code 3 at index 3 belongs to id 195. An entry added to one
// table needs its partner in the other, and the loops over them count to a literal 7.
constexpr int kFillCodes[] = {0, 1, 2, 3, 4, 8, 12};
constexpr int kFillIds[] = {200, 177, 193, 195, 186, 194, 183};

constexpr int kBlockIds[16] = {201, 203, 221, 222, 224, 226, 227, 229,
                               204, 206, 208, 210, 212, 214, 217, 219};

// The value none marks an id without a picture; size_of turns it into an empty size, on which
// dlg_picture gives up early.
enum class kind { none, icon, direction, via_shift, fill, block, renumber };

struct picture_key {
  kind k = kind::none;
  int arg = 0;
};

// The one place that decides which ids exist: size, drawing and the id listing all go through it,
// so a new picture starts here.
picture_key key_of(int id) {
  if (id == 128) return {kind::icon, 0};
  if (id == 170) return {kind::direction, 0};
  // Id 172 is left out, so 171 is mapped by hand to 1 and the others by subtraction: 173 gives 2,
  // 174 gives 3, 175 gives 4.
  if (id == 171 || (id >= 173 && id <= 175)) return {kind::direction, id == 171 ? 1 : id - 171};
  if (id == 187) return {kind::via_shift, 0};
  if (id == 185) return {kind::via_shift, 1};
  // Shift 1 has the id 185, outside this run; here 188 gives 2 and 190 gives 4.
  if (id >= 188 && id <= 190) return {kind::via_shift, id - 186};
  for (int i = 0; i < 7; ++i)
    if (kFillIds[i] == id) return {kind::fill, kFillCodes[i]};
  for (int m = 0; m < 16; ++m)
    if (kBlockIds[m] == id) return {kind::block, m};
  if (id >= 235 && id <= 242) return {kind::renumber, id - 235};
  return {};
}

QSize size_of(kind k) {
  switch (k) {
    case kind::icon:
      return QSize(32, 32);
    case kind::direction:
      return QSize(28, 28);
    case kind::via_shift:
      return QSize(64, 64);
    case kind::fill:
      return QSize(60, 16);
    case kind::block:
      return QSize(96, 64);
    case kind::renumber:
      return QSize(72, 64);
    case kind::none:
      break;
  }
  return QSize();
}

// The diagonal of a shift code 1..4: (+,+), (+,-), (-,-), (-,+) in design
// directions (y up); the pictures turn y downwards.
QPointF shift_dir(int code) {
  // Each axis moves by one whole unit, so a caller's factor is the distance per axis and not along
  // the diagonal. Any other code gives no movement.
  switch (code) {
    case 1:
      return {1, -1};
    case 2:
      return {1, 1};
    case 3:
      return {-1, 1};
    case 4:
      return {-1, -1};
    default:
      return {0, 0};
  }
}

void draw_icon(QPainter& p, const QSize& s) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(kBoard);
  p.drawRoundedRect(QRectF(1, 1, s.width() - 2, s.height() - 2), 4, 4);
  QPen trace(kCopper, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(trace);
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({QPointF(7, 25), QPointF(7, 16), QPointF(16, 7), QPointF(25, 7)}));
  p.drawPolyline(QPolygonF({QPointF(13, 25), QPointF(25, 13)}));
  p.setPen(Qt::NoPen);
  p.setBrush(kPad);
  for (QPointF c : {QPointF(7, 25), QPointF(25, 7), QPointF(13, 25), QPointF(25, 13)})
    p.drawEllipse(c, 3, 3);
  // The holes are painted over the pads in the board colour, not cut out, so they have to come
  // last.
  p.setBrush(kBoard);
  for (QPointF c : {QPointF(7, 25), QPointF(25, 7), QPointF(13, 25), QPointF(25, 13)})
    p.drawEllipse(c, 1.2, 1.2);
}

void draw_arrow(QPainter& p, QPointF from, QPointF to, qreal head) {
  p.drawLine(from, to);
  const QPointF d = to - from;
  const qreal len = std::hypot(d.x(), d.y());
  // Two equal points have no direction, and the division below would be by zero.
  if (len <= 0) return;
  const QPointF u = d / len;
  // The unit vector turned by a quarter; the head is a triangle reaching back by head and half of
  // head to either side of the line.
  const QPointF n(-u.y(), u.x());
  QPolygonF tip({to, to - u * head + n * head * 0.5, to - u * head - n * head * 0.5});
  p.save();
  p.setBrush(p.pen().color());
  p.drawPolygon(tip);
  p.restore();
}

// The direction button: a via in the centre, or an arrow to its corner.
void draw_direction(QPainter& p, const QSize& s, int code) {
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRect(QPoint(0, 0), s), kPaper);
  const QPointF c(s.width() / 2.0, s.height() / 2.0);
  p.setPen(QPen(kGhost, 1));
  p.drawLine(QPointF(c.x(), 2), QPointF(c.x(), s.height() - 2));
  p.drawLine(QPointF(2, c.y()), QPointF(s.width() - 2, c.y()));
  if (code == 0) {
    p.setPen(Qt::NoPen);
    p.setBrush(kCopper);
    p.drawEllipse(c, 6, 6);
    p.setBrush(kPaper);
    p.drawEllipse(c, 2.5, 2.5);
    return;
  }
  p.setPen(QPen(kInk, 2, Qt::SolidLine, Qt::RoundCap));
  const QPointF d = shift_dir(code);
  // For the 28 pixel button the reach is 14 - 4 = 10 per axis: code 1 runs from (14, 14) to (24,
  // 4).
  draw_arrow(p, c, c + d * (s.width() / 2.0 - 4), 6);
}

// The via-shift preview: a grid crossing and the via sitting on it or off
// it along the diagonal.
void draw_via_shift(QPainter& p, const QSize& s, int code) {
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRect(QPoint(0, 0), s), kBoard);
  const QPointF c(s.width() / 2.0, s.height() / 2.0);
  p.setPen(QPen(kSilk, 1, Qt::DotLine));
  // One counter places the vertical and the horizontal lines (8, 24, 40, 56), which covers the
  // picture because it is square.
  for (int i = 8; i < s.width(); i += 16) {
    p.drawLine(QPointF(i, 0), QPointF(i, s.height()));
    p.drawLine(QPointF(0, i), QPointF(s.width(), i));
  }
  // Moves the centre onto a drawn crossing: 32 / 16 = 2, and 2 * 16 + 8 = 40, so the crossing is
  // (40, 40).
  const QPointF grid(std::floor(c.x() / 16) * 16 + 8, std::floor(c.y() / 16) * 16 + 8);
  p.setPen(QPen(kCopper, 4, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(QPointF(0, grid.y()), grid);
  // Code 2 puts the via at (49, 49), where its radius of 8 still fits in 64 pixels; code 0 leaves
  // it on the crossing.
  const QPointF via = grid + shift_dir(code) * 9;
  p.drawLine(grid, via);
  p.setPen(Qt::NoPen);
  p.setBrush(kPad);
  p.drawEllipse(via, 8, 8);
  p.setBrush(kBoard);
  p.drawEllipse(via, 3, 3);
  // The cross is drawn after the via so that the grid point stays visible when the two overlap.
  p.setPen(QPen(kSilk, 1));
  p.setBrush(Qt::NoBrush);
  p.drawLine(grid + QPointF(-3, 0), grid + QPointF(3, 0));
  p.drawLine(grid + QPointF(0, -3), grid + QPointF(0, 3));
}

// A fill pattern: solid, or hatch lines in the pattern's directions.
void draw_fill(QPainter& p, const QSize& s, int code) {
  // The half pixel inset puts the one pixel frame on pixel centres, so it stays sharp.
  const QRectF r(0.5, 0.5, s.width() - 1, s.height() - 1);
  p.fillRect(QRect(QPoint(0, 0), s), kPaper);
  if (code == 0) {
    p.fillRect(r, kCopper);
  } else {
    p.save();
    // The diagonal lines begin and end outside the frame; the clip cuts them off, and restore
    // lifts it before the frame is drawn.
    p.setClipRect(r);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kCopper, 1.5));
    const int w = s.width(), h = s.height();
    constexpr int step = 5;
    // The bits add up: 3 draws a square lattice and 12 a diagonal one.
    if (code & 1)
      for (int y = 2; y < h; y += step) p.drawLine(QPointF(0, y), QPointF(w, y));
    if (code & 2)
      for (int x = 2; x < w; x += step) p.drawLine(QPointF(x, 0), QPointF(x, h));
    // Starting at -h fills the left corner too: with h = 16 the first line goes from (-16, 16) to
    // (0, 0). A step of 7 along x leaves about 5 between slanted lines, like the straight ones.
    if (code & 4)  // rising (y grows downwards in the picture)
      for (int x = -h; x < w; x += step + 2) p.drawLine(QPointF(x, h), QPointF(x + h, 0));
    if (code & 8)
      for (int x = -h; x < w; x += step + 2) p.drawLine(QPointF(x, 0), QPointF(x + h, h));
    p.restore();
  }
  p.setPen(QPen(kInk, 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(r);
}

// A board with a component, traces, a text and a polygon; what the mask
// leaves out of the block is drawn grey.
void draw_block(QPainter& p, const QSize& s, int mask) {
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRect(QPoint(0, 0), s), kBoard);
  auto col = [mask](int bit, const QColor& c) {
    return (mask & bit) ? c : QColor(0x6a, 0x80, 0x72);
  };
  // Polygon (8): a hatched area at the right.
  {
    QPainterPath area;
    area.addPolygon(QPolygonF(
        {QPointF(60, 8), QPointF(90, 8), QPointF(90, 40), QPointF(72, 40), QPointF(60, 28)}));
    area.closeSubpath();
    p.setPen(QPen(col(8, kCopper), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(area);
    // The hatch lines are longer than the polygon, so they are clipped to its outline.
    p.save();
    p.setClipPath(area);
    for (int x = 40; x < 100; x += 5) p.drawLine(QPointF(x, 44), QPointF(x + 36, 4));
    p.restore();
  }
  // Traces (2).
  p.setPen(QPen(col(2, kCopper), 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPolyline(QPolygonF({QPointF(18, 30), QPointF(18, 46), QPointF(30, 58), QPointF(56, 58)}));
  p.drawPolyline(QPolygonF({QPointF(34, 30), QPointF(34, 40), QPointF(44, 50), QPointF(66, 50)}));
  // Component (1): body outline and pads.
  p.setPen(QPen(col(1, kSilk), 1.5));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(10, 10, 32, 20));
  p.setPen(Qt::NoPen);
  p.setBrush(col(1, kPad));
  for (int i = 0; i < 3; ++i) {
    p.drawEllipse(QPointF(18 + 8 * i, 30), 3, 3);
    p.drawEllipse(QPointF(18 + 8 * i, 10), 3, 3);
  }
  // Text (4): two letters drawn as strokes.
  p.setPen(QPen(col(4, kSilk), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(QPolygonF({QPointF(66, 60), QPointF(71, 46), QPointF(76, 60)}));
  p.drawLine(QPointF(68, 55), QPointF(74, 55));
  p.drawPolyline(QPolygonF({QPointF(80, 46), QPointF(80, 60), QPointF(86, 60)}));
}

// The renumbering order: a 3 x 3 raster of components and the path the
// numbers take (direction 0 rows, 1 columns; start corner 0 upper left,
// 1 lower left, 2 upper right, 3 lower right).
void draw_renumber(QPainter& p, const QSize& s, int index) {
  // Index 6 is direction 1 and corner 2: down the columns, starting at the upper right.
  const int direction = index / 4;
  const int corner = index % 4;
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(QRect(QPoint(0, 0), s), kPaper);
  const qreal x0 = 14, y0 = 12, dx = (s.width() - 28) / 2.0, dy = (s.height() - 24) / 2.0;
  const bool from_right = corner >= 2;
  const bool from_bottom = corner == 1 || corner == 3;
  std::array<QPointF, 9> order;
  for (int k = 0; k < 9; ++k) {
    int a = k / 3, b = k % 3;   // a: line, b: place along it
    if (a % 2 == 1) b = 2 - b;  // back and forth
    int col = direction == 0 ? b : a;
    int row = direction == 0 ? a : b;
    // The start corner is reached by mirroring the finished path, which keeps neighbouring steps
    // neighbours.
    if (from_right) col = 2 - col;
    if (from_bottom) row = 2 - row;
    order[static_cast<size_t>(k)] = QPointF(x0 + col * dx, y0 + row * dy);
  }
  p.setPen(QPen(kCopper, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  for (size_t k = 0; k + 1 < order.size(); ++k) {
    if (k + 2 == order.size())
      draw_arrow(p, order[k], order[k + 1], 5);
    else
      p.drawLine(order[k], order[k + 1]);
  }
  p.setPen(QPen(kInk, 1));
  for (size_t k = 0; k < order.size(); ++k) {
    p.setBrush(k == 0 ? kCopper : kPaper);
    p.drawRect(QRectF(order[k].x() - 4, order[k].y() - 3, 8, 6));
  }
}

}  // namespace

QSize dlg_picture_size(int id) { return size_of(key_of(id).k); }

QPixmap dlg_picture(int id, qreal dpr) {
  const picture_key key = key_of(id);
  const QSize s = size_of(key.k);
  if (s.isEmpty()) return QPixmap();
  // Written as a negation so that a NaN ratio also falls back to 1, like zero and negative ones.
  if (!(dpr > 0)) dpr = 1;
  // Rounded up so that a fractional ratio cuts nothing off: 28 * 1.1 = 30.8 becomes 31 device
  // pixels.
  QPixmap pm(QSize(static_cast<int>(std::ceil(s.width() * dpr)),
                   static_cast<int>(std::ceil(s.height() * dpr))));
  // Has to be set before the painter opens the pixmap, as the painter takes its logical scale from
  // it.
  pm.setDevicePixelRatio(dpr);
  // A new pixmap has undefined contents, and the icon leaves its rounded corners unpainted.
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  switch (key.k) {
    case kind::icon:
      draw_icon(p, s);
      break;
    case kind::direction:
      draw_direction(p, s, key.arg);
      break;
    case kind::via_shift:
      draw_via_shift(p, s, key.arg);
      break;
    case kind::fill:
      draw_fill(p, s, key.arg);
      break;
    case kind::block:
      draw_block(p, s, key.arg);
      break;
    case kind::renumber:
      draw_renumber(p, s, key.arg);
      break;
    case kind::none:
      break;
  }
  return pm;
}

std::vector<int> dlg_picture_ids() {
  std::vector<int> ids;
  for (int id = 0; id < 1000; ++id)
    if (key_of(id).k != kind::none) ids.push_back(id);
  return ids;
}

int dlg_fill_picture_id(int pattern_code) {
  // A code without a picture ends in 0, an id that key_of does not know either, so dlg_picture
  // answers it with a null pixmap.
  for (int i = 0; i < 7; ++i)
    if (kFillCodes[i] == pattern_code) return kFillIds[i];
  return 0;
}

// The mask is cut to its low four bits, which keeps the index inside the table for any int: 16
// reads entry 0.
int dlg_block_picture_id(int mask) { return kBlockIds[mask & 15]; }
