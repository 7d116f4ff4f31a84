// The drawing view: a widget that shows the engine's off-screen raster
// surface and draws the graphics cursor (a crosshair) on top.
//
// The engine draws into the surface outside paint events: Redraw sizes the
// surface to the widget, sets its mapping and calls the engine's redraw
// callback; the engine's own drawing reaches the window through
// gfx_flush -> Present. The paint handler only copies the surface, shown as
// an 8-bit indexed QImage over the surface's own buffer with the surface's
// palette, and draws the cursor on top.
//
// Mapping (frontend/zb_viewmap.h): the visible window in design units, its
// lower-left corner at the bottom-left pixel, and the scale in design units
// per 100 pixels; y grows upward. The client area is this widget.
//
// The view around it (CZbwinView, zb_view.h) owns zooming, scrolling and the
// view's input; it listens through CSurfaceViewOwner.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "frontend/zb_viewmap.h"

class CRasterSurface;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

// What the surface widget tells the view around it. Each default does nothing.
class CSurfaceViewOwner {
 public:
  virtual ~CSurfaceViewOwner() = default;
  // The pointer moved to a pixel; true when the owner dealt with it (the
  // view panned at the edge) and the cursor must not follow.
  virtual bool OwnerPointerMoved(const QPoint& pixel, Qt::KeyboardModifiers modifiers) {
    return false;
  }
  // A button went down or up over the surface (also during engine waits,
  // after the back end translated it).
  virtual void OwnerMouseButton(QMouseEvent* event) {}
  virtual void OwnerWheel(QWheelEvent* event) {}
  // A key press or release the surface itself received.
  virtual void OwnerKey(QKeyEvent* event) {}
  // The client area changed size (the mapping already follows).
  virtual void OwnerResized() {}
};

class CSurfaceView : public QWidget {
  Q_OBJECT

 public:
  explicit CSurfaceView(QWidget* parent = nullptr);
  ~CSurfaceView() override;

  CRasterSurface* Surface() { return surface_.get(); }

  void SetOwner(CSurfaceViewOwner* owner) { owner_ = owner; }

  // ---- Mapping ----
  // The lower-left corner and the scale; the visible window's right and top
  // follow the pixel grid. Takes effect with the next Redraw.
  void SetMapping(int32_t origin_x, int32_t origin_y, int32_t scale);
  int32_t OriginX() const { return map_.visible.left; }
  int32_t OriginY() const { return map_.visible.bottom; }
  int32_t Scale() const { return map_.scale; }
  // The whole mapping; a change takes effect with the next Redraw.
  view_mapping& Map() { return map_; }
  const view_mapping& Map() const { return map_; }
  // A pixel of the widget in design units, and back (truncating toward zero).
  void PixelToDesign(const QPoint& pixel, int32_t* x, int32_t* y) const;
  QPoint DesignToPixel(int32_t x, int32_t y) const;

  // ---- Drawing ----
  // Sizes the surface to the widget (which clears it), sets its origin, flip
  // and scale, publishes the visible window to the engine (view_win_set),
  // makes the view the drawing target and calls the engine's redraw callback
  // with (0, 0, width, height); then repaints. Never called from the paint
  // handler. With `deadline`, the surface's first timed copy to the window
  // comes no earlier than 5 seconds (scrolling and resizing).
  void Redraw(bool deadline = false);
  // The number of engine redraws so far (tests and benchmarks).
  int RedrawCount() const { return redraw_count_; }
  // Redraw from the event loop (several requests make one redraw). The
  // engine's redraw callback never runs inside itself: a request made while
  // it runs is served after it.
  void ScheduleRedraw(bool deadline = false);
  bool RedrawPending() const { return redraw_pending_; }
  // While held (the engine polls for an abort), a scheduled redraw waits;
  // it runs from the event loop once every hold ended. Holds nest.
  void HoldRedraw(bool hold);
  // True while the engine's redraw callback runs.
  bool Painting() const { return painting_; }
  // True while a hold (HoldRedraw) keeps redraws waiting.
  bool RedrawHeld() const { return redraw_holds_ > 0; }
  // Copies a rectangle of the surface to the window at once (pixels, right
  // and bottom exclusive).
  void Present(int x0, int y0, int x1, int y1);
  // The image the paint handler shows: the surface's buffer itself (not a
  // copy), with the surface's palette.
  const QImage& Image();

  // ---- Graphics cursor ----
  bool CursorShown() const { return cursor_shown_; }
  // Mode 0 moves the cursor to the point (or refreshes it), 1 shows it, 2
  // hides it; a hidden cursor takes only mode 1. The point is snapped to the
  // cursor grid (not while a zoom window is picked). When the cursor lies in
  // the view, the engine gets its position (cursor_pos_set).
  void UpdateCursor(int mode);
  void UpdateCursor(int mode, int32_t x, int32_t y);
  void CursorPos(int32_t* x, int32_t* y) const {
    *x = cursor_x_;
    *y = cursor_y_;
  }
  // Puts the cursor at a design point without drawing (a hidden cursor stays
  // hidden; a shown one moves).
  void SetCursorPos(int32_t x, int32_t y);
  // The pointer moved to a pixel of the view: the cursor follows it unless
  // the owner panned the view (Shift held at the window edge).
  void PointerMoved(const QPoint& pixel, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
  bool PointerInView() const { return pointer_in_view_; }
  void SetPointerInView(bool in);
  // The zoom-window state (2 while corners are picked); returns the old one.
  int ZoomStateSet(int state);
  int ZoomState() const { return zoom_state_; }
  // The zoom window being picked: its first corner is taken.
  bool FirstCorner() const { return first_corner_; }
  void SetFirstCorner(bool taken) { first_corner_ = taken; }
  // The zoom window's corners (left, top the first; right, bottom the second).
  view_rect& ZoomRect() { return zoom_rect_; }
  // Snaps a design point to the cursor grid; true when it was on the grid.
  bool SnapToGrid(int32_t* x, int32_t* y) const;
  // Whether the design point lies in the visible window (left and bottom
  // edges included, right and top excluded).
  bool InView(int32_t x, int32_t y) const;

  // ---- The view's own keys ----
  // The handler of the keys the view takes itself (cursor steps, layer
  // toggles, block commands), set by the program's shell; it returns true
  // when it took the key. None by default.
  using KeyHandler = std::function<bool(const QKeyEvent& event)>;
  void SetKeyHandler(KeyHandler handler) { key_handler_ = std::move(handler); }
  // The view's first look at a key press: true when its handler took it
  // (and nothing else may act on the key). During an engine wait the back
  // end offers every key press of the main window here before it translates
  // the key, unless the edit bar's field has the focus; outside waits the
  // view offers the presses it receives itself. A key passed on and then
  // dispatched to the view is offered a second time.
  bool PreTranslateKey(const QKeyEvent& event);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  // The view takes its buttons (they do not travel on to the frame).
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  static void ColorChanged(void* self, int index);
  void DrawCursor(QPainter& painter);
  // Repaints the parts of the window the crosshair at a pixel covers.
  void UpdateCursorArea(const QPoint& pixel);
  // Runs a scheduled redraw from the event loop unless it must wait.
  void PostRedraw();
  void RunScheduledRedraw();

  std::unique_ptr<CRasterSurface> surface_;
  QImage image_;
  const uint8_t* image_bits_ = nullptr;
  int image_row_ = -1, image_height_ = -1;
  uint32_t image_palette_ = 0;

  CSurfaceViewOwner* owner_ = nullptr;
  view_mapping map_;
  int redraw_count_ = 0;
  bool redraw_deadline_ = false;
  bool redraw_pending_ = false;
  bool redraw_posted_ = false;
  int redraw_holds_ = 0;
  bool painting_ = false;
  KeyHandler key_handler_;

  bool cursor_shown_ = false;
  int32_t cursor_x_ = 0, cursor_y_ = 0;
  bool pointer_in_view_ = false;
  int zoom_state_ = 0;
  bool first_corner_ = false;
  view_rect zoom_rect_;
};
