/*
 * Places a window by its client rectangle, shifted or sized so that its frame fits the free area
 * too. zb_place_window fits the saved placement with the frame's margins, or with an estimate
 * while they are unknown, and sets the geometry. In the second case a frame_watch listens to the
 * window's events, fits once more with the real margins and deletes itself.
 */
#include "frontend/zb_placement.h"

#include <QEvent>
#include <QObject>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace {

// How long after the placement the real frame is waited for.
constexpr int kFrameWaitMs = 5000;

// All-zero margins stand for "not reported yet", so a window that really has no frame counts as
// unknown too.
bool known(const zb_frame_margins& m) { return !(m == zb_frame_margins{}); }

// A guess of the frame before the window system tells it: a title bar of
// the style's height, no borders.
zb_frame_margins estimated_frame(const QWidget* window) {
  zb_frame_margins m;
  m.top = window->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
  return m;
}

// The window's client rectangle as a placement.
zb_window_placement placement_of(const QRect& r) {
  zb_window_placement p;
  p.left = r.left();
  p.top = r.top();
  // Right and bottom are one past the last pixel, unlike QRect::right(): left 10 and width 100
  // give 110, not 109. set_client relies on this when it subtracts.
  p.right = r.left() + r.width();
  p.bottom = r.top() + r.height();
  return p;
}

void set_client(QWidget* window, const zb_window_placement& p) {
  window->setGeometry(p.left, p.top, p.right - p.left, p.bottom - p.top);
}

// Fits the window again, once, as soon as its real frame is known.
class frame_watch : public QObject {
 public:
  // The window is the parent, so the watch is destroyed along with it.
  frame_watch(QWidget* window, const QRect& available, zb_frame_source frame)
      : QObject(window), window_(window), available_(available), frame_(std::move(frame)) {
    window->installEventFilter(this);
    // If no frame becomes known in this time, the watch goes and the estimated fit stands.
    QTimer::singleShot(kFrameWaitMs, this, [this] { deleteLater(); });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != window_ || done_) return false;
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::Show:
        break;
      default:
        return false;
    }
    const zb_frame_margins m = frame_(window_);
    if (!known(m)) return false;
    // Set before the refit is queued, because set_client raises move and resize events of its own,
    // which must not start another fit.
    done_ = true;
    const zb_window_placement now = placement_of(window_->geometry());
    const zb_window_placement fitted = zb_fit_placement(now, available_.x(), available_.y(),
                                                        available_.width(), available_.height(), m);
    // A maximized or full-screen window keeps the geometry that state gave it.
    const bool refit = !(fitted == now) && !window_->isMaximized() && !window_->isFullScreen();
    // Not from inside the window's own event.
    QTimer::singleShot(0, this, [this, refit, fitted] {
      if (refit) set_client(window_, fitted);
      deleteLater();
    });
    return false;
  }

 private:
  QWidget* window_;
  QRect available_;
  zb_frame_source frame_;
  bool done_ = false;
};

}  // namespace

zb_frame_margins zb_window_frame_of(const QWidget* window) {
  zb_frame_margins m;
  if (!window) return m;
  const QRect f = window->frameGeometry(), c = window->geometry();
  // A frame starting at x 100 around a client area starting at 108 gives a left margin of 8. On
  // the right and bottom both rectangles use QRect's inclusive edge, so the difference is exact
  // there too.
  m.left = c.left() - f.left();
  m.top = c.top() - f.top();
  m.right = f.right() - c.right();
  m.bottom = f.bottom() - c.bottom();
  return m;
}

void zb_place_window(QWidget* window, const zb_window_placement& placement, const QRect& available,
                     zb_frame_source frame) {
  if (!window) return;
  if (!frame) frame = zb_window_frame_of;
  zb_window_placement p = placement;
  if (!available.isEmpty()) {
    const zb_frame_margins now = frame(window);
    const zb_frame_margins m = known(now) ? now : estimated_frame(window);
    p = zb_fit_placement(placement, available.x(), available.y(), available.width(),
                         available.height(), m);
    // Installed before set_client, so that the events of that very change can already reveal the
    // frame.
    if (!known(now)) new frame_watch(window, available, frame);
  }
  set_client(window, p);
}
