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
// Mapping: the design point at the bottom-left pixel (the origin) and the
// scale in design units per 100 pixels; y grows upward.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>

class CRasterSurface;
class QKeyEvent;

class CSurfaceView : public QWidget {
  Q_OBJECT

 public:
  explicit CSurfaceView(QWidget* parent = nullptr);
  ~CSurfaceView() override;

  CRasterSurface* Surface() { return surface_.get(); }

  // ---- Mapping ----
  // Takes effect with the next Redraw.
  void SetMapping(int32_t origin_x, int32_t origin_y, int32_t scale);
  int32_t OriginX() const { return origin_x_; }
  int32_t OriginY() const { return origin_y_; }
  int32_t Scale() const { return scale_; }
  // A pixel of the widget in design units, and back (truncating toward zero).
  void PixelToDesign(const QPoint& pixel, int32_t* x, int32_t* y) const;
  QPoint DesignToPixel(int32_t x, int32_t y) const;

  // ---- Drawing ----
  // Sizes the surface to the widget (which clears it), sets its origin, flip
  // and scale, makes the view the drawing target and calls the engine's redraw
  // callback with (0, 0, width, height); then repaints. Never called from the
  // paint handler.
  void Redraw();
  // Redraw from the event loop (several requests make one redraw). The
  // engine's redraw callback never runs inside itself: a request made while
  // it runs is served after it.
  void ScheduleRedraw();
  bool RedrawPending() const { return redraw_pending_; }
  // While held (the engine polls for an abort), a scheduled redraw waits;
  // it runs from the event loop once every hold ended. Holds nest.
  void HoldRedraw(bool hold);
  // True while the engine's redraw callback runs.
  bool Painting() const { return painting_; }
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
  // The pointer moved to a pixel of the view: the cursor follows it.
  void PointerMoved(const QPoint& pixel);
  bool PointerInView() const { return pointer_in_view_; }
  void SetPointerInView(bool in);
  // The zoom-window state (2 while corners are picked); returns the old one.
  int ZoomStateSet(int state);
  int ZoomState() const { return zoom_state_; }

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
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  static void ColorChanged(void* self, int index);
  void SnapToGrid(int32_t* x, int32_t* y) const;
  bool InView(int32_t x, int32_t y) const;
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

  int32_t origin_x_ = 0, origin_y_ = 0, scale_ = 100;
  bool redraw_pending_ = false;
  bool redraw_posted_ = false;
  int redraw_holds_ = 0;
  bool painting_ = false;
  KeyHandler key_handler_;

  bool cursor_shown_ = false;
  int32_t cursor_x_ = 0, cursor_y_ = 0;
  bool pointer_in_view_ = false;
  int zoom_state_ = 0;
};
