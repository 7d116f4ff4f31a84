// The board editor's drawing view: the surface widget (qt_view.h) with two
// scroll bars, the zoom modes, scrolling, and the view's own input (zoom
// window picking, button chords, the wheel, panning at the window edge while
// Shift is held, arrow-key cursor steps, the function keys) and the File
// commands Print and Drill.
//
// The mapping arithmetic is in zb_viewmap.h. Every zoom and scroll asks the
// engine for a full redraw of the visible area outside paint events; the
// paint handler of the surface only copies the surface and draws the
// graphics cursor on top.
#pragma once

#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <cstdint>

#include "frontend/qt_view.h"
#include "frontend/zb_viewmap.h"

// What the view asks of the engine, registered at start-up. Null entries take
// the defaults given.
struct zb_view_services {
  // The extent Zoom Full and the scroll bars use: default the shape's extent
  // (shape_extents) while the shape editor runs, else the board and every
  // component (zb_design_extent).
  void (*extent)(int32_t* xmin, int32_t* ymin, int32_t* xmax, int32_t* ymax) = nullptr;
  // Receives the engine's whole design units per pixel (scale / 100 + 1)
  // after every fitted zoom; default nothing.
  void (*view_scale_set)(int32_t units_per_pixel) = nullptr;
  // The "Pan step" setting (2..10), default 4.
  int32_t (*pan_step)() = nullptr;
};
void zb_view_services_set(const zb_view_services& services);
const zb_view_services& zb_view_services_get();

// The box of the board (board_min, board_max) and of every component's
// extent.
void zb_design_extent(int32_t* xmin, int32_t* ymin, int32_t* xmax, int32_t* ymax);
// The extent Zoom Full shows (the registered service's, else the default
// above).
void zb_view_extent(int32_t* xmin, int32_t* ymin, int32_t* xmax, int32_t* ymax);

// Command ids of the view.
enum : int {
  ID_VIEW_ZOOM_IN = 32847,
  ID_VIEW_ZOOM_OUT = 32848,
  ID_VIEW_ZOOM_FULL = 32850,
  ID_VIEW_REDRAW = 32851,
  ID_FILE_PRINT = 57607,
  ID_FILE_PRINT_DIRECT = 57608,
  ID_FILE_PRINT_DESIGN = 32959,
  ID_FILE_DRILL = 32923,
  ID_KEY_F10 = 32927,
  ID_KEY_F2 = 32928,  // F2..F9: 32928..32935
};

class CZbwinView : public QWidget, public CSurfaceViewOwner {
  Q_OBJECT

 public:
  explicit CZbwinView(QWidget* parent = nullptr);
  ~CZbwinView() override;

  // The client area: the surface widget the engine draws into.
  CSurfaceView* SurfaceView() const { return surface_; }
  // The view around a surface widget (null when it has none).
  static CZbwinView* Of(const CSurfaceView* surface);
  QScrollBar* HorizontalBar() const { return hbar_; }
  QScrollBar* VerticalBar() const { return vbar_; }

  // ---- Mapping, zoom and scrolling ----
  // Zoom modes 0..6 (zb_viewmap.h); returns 1 when the mode was known.
  int Zoom(int mode);
  // Zoom to the picked zoom window (mode 1).
  void ZoomToCorners();
  // The visible window moved, its size and scale kept, so that its middle
  // lies on the point (the bird's-eye viewer's right click). The pointer
  // stays where it is.
  void CentreOn(int32_t x, int32_t y);
  // A full redraw now (outside paint events); with the flag the bird's-eye
  // window repaints too.
  void Redraw(bool birdseye);
  void GetViewWindow(view_rect* rect) const;
  void GetClientSize(int* width, int* height) const;
  void UpdateScrollBars();
  // A scroll code (zb_viewmap.h) on a bar; `thumb` is the position of codes
  // 4 and 5.
  void OnHScroll(int code, int32_t thumb = 0);
  void OnVScroll(int code, int32_t thumb = 0);
  // The view's command ids above; false for another id.
  bool OnCommand(int id);
  // Set while a design was just created or loaded, until the next redraw:
  // the next zoom repaints the bird's-eye window and leaves the pointer.
  void SetFirstPaint(bool first) { first_paint_ = first; }
  bool FirstPaint() const { return first_paint_; }

  // ---- Input ----
  // Pans when the pixel lies within 10 pixels of an edge; true when it did.
  bool AutoScroll(const QPoint& pixel);
  // The arrow keys' cursor step in design units.
  void MoveCursorBy(int32_t dx, int32_t dy);
  // F2..F10 (n = 2..10): the key pre-processor gets 0x200 + n once the
  // function keys are live.
  void OnKeyF(int n);
  bool FkeysEnabled() const { return fkeys_enabled_; }
  // The function keys come alive this long after the view was made (3 s).
  void SetFkeyDelay(int ms);

  // ---- File commands ----
  void OnFilePrint();
  void OnFileDrill();

  // ---- CSurfaceViewOwner ----
  bool OwnerPointerMoved(const QPoint& pixel, Qt::KeyboardModifiers modifiers) override;
  void OwnerMouseButton(QMouseEvent* event) override;
  void OwnerWheel(QWheelEvent* event) override;
  void OwnerKey(QKeyEvent* event) override;
  void OwnerResized() override;

 signals:
  // The visible window or the scale changed (the bird's-eye window moves its
  // frame).
  void visibleChanged(int32_t left, int32_t top, int32_t right, int32_t bottom);

 private:
  enum class bar_kind { horizontal, vertical };
  void Scroll(bar_kind bar, int code, int32_t thumb);
  void OnBarAction(bar_kind bar, int action);
  void AnnounceVisible();
  void Extent(int32_t* xmin, int32_t* ymin, int32_t* xmax, int32_t* ymax) const;
  // Puts the pointer on a pixel of the client area (when it is on screen).
  void WarpPointer(const QPoint& pixel);

  CSurfaceView* surface_;
  QScrollBar* hbar_;
  QScrollBar* vbar_;
  QTimer fkey_timer_;
  bool fkeys_enabled_ = false;
  bool first_paint_ = true;
  bool updating_bars_ = false;
  // The pointer was warped here; moves elsewhere are ignored until one
  // arrives near it or the time runs out.
  QPoint warp_pixel_;
  qint64 warp_until_ = 0;
  // The window and scale last announced by visibleChanged.
  view_rect last_visible_;
  int32_t last_scale_ = 0;
};
