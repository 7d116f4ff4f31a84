// The bird's-eye bar: the whole board (in the shape editor the whole shape)
// drawn small at the left of the main window, with a frame around the part
// the main view shows. Dragging a rectangle with the left button zooms the
// main view to it; a right click moves the main view's window, its size
// kept, so that its middle lies on the clicked point.
//
// The picture is drawn by the engine (the design overview, or the shape's
// objects without the grid) through a drawing context on an image kept by
// the viewer: it is drawn again only when the viewer is asked to
// (RedrawViewer: a new or loaded design, layers shown or hidden, block
// operations, a resize of the viewer), not when the main view zooms or
// scrolls, which only moves the frame. The frame and the rubber band are
// drawn over the image inverting what lies under them.
#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "frontend/zb_viewmap.h"

// The viewer's mapping: one inch of the design (1200 units) shows as
// dpi x 100 / scale pixels; origin is the design point at the top-left
// pixel; y grows upwards.
struct viewer_map {
  int32_t scale = 100;  // 40..5000
  int32_t origin_x = 0, origin_y = 0;
  int dpi_x = 96, dpi_y = 96;
};

// The mapping that shows the extent, widened by a twentieth of its size on
// every side, in a client area of w x h pixels: the larger of the two axes'
// scales, within 40..5000 (5000 for a client area without width).
viewer_map viewer_calc_map(int32_t xmin, int32_t ymin, int32_t xmax, int32_t ymax, int client_w,
                           int client_h, int dpi_x, int dpi_y);
// A design point -> the pixel (column, row) that shows it, and back (the
// design point at the pixel's top-left corner).
QPoint viewer_design_to_pixel(const viewer_map& m, int32_t x, int32_t y);
view_point viewer_pixel_to_design(const viewer_map& m, QPoint pixel);

// What the viewer asks of the main view (set by the frame).
struct viewer_link {
  // The main view's visible window; false when there is no view.
  std::function<bool(view_rect*)> window;
  // Zooms the main view to the window spanned by two corners.
  std::function<void(const view_rect&)> zoom_to;
  // Moves the main view's window, its size and scale kept, so that its
  // middle lies on the point.
  std::function<void(int32_t x, int32_t y)> centre_on;
  // The extent to show: the board, or the shape in the shape editor.
  std::function<void(int32_t*, int32_t*, int32_t*, int32_t*)> extent;
  // Whether the engine may draw now (not inside the main view's redraw or
  // while it is held back).
  std::function<bool()> may_draw;
};

class CViewerWnd : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kId = 1164;
  explicit CViewerWnd(QWidget* parent = nullptr);
  QSize sizeHint() const override { return {240, 170}; }

  void SetLink(viewer_link link) { link_ = std::move(link); }
  // The picture is drawn again (and the frame with it) before the next
  // repaint, which is asked for.
  void RedrawViewer();
  // The frame around the main view's window: mode 1 shows it, mode 2 takes
  // it off, any other mode moves it to the view's present window.
  void DrawViewFrame(int mode);

  // The present mapping (computed with the picture).
  const viewer_map& Map() const { return map_; }
  // The frame as drawn (design units; top > bottom), and whether it shows.
  const view_rect& Frame() const { return frame_; }
  bool FrameShown() const { return frame_shown_; }
  // The rubber band while the left button is down (design units).
  bool Dragging() const { return dragging_; }
  view_rect Band() const { return {anchor_.x, anchor_.y, corner_.x, corner_.y}; }
  // The picture as last drawn (tests).
  const QImage& Picture() const { return picture_; }
  // How many times the engine drew the picture.
  int Renders() const { return renders_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void CalcScale();
  void Render();
  view_point ToDesign(QPoint pixel) const;
  QRect PixelRect(const view_rect& r) const;

  viewer_link link_;
  viewer_map map_;
  QImage picture_;
  bool stale_ = true;
  int renders_ = 0;
  view_rect frame_;
  bool frame_shown_ = false;
  bool frame_wanted_ = true;
  view_point anchor_, release_, corner_;
  bool moved_ = false;
  bool dragging_ = false;
};

// The bar itself: the viewer inside a margin (2 pixels at the sides and the
// bottom, 10 at the top).
class CViewerBar : public QWidget {
  Q_OBJECT

 public:
  explicit CViewerBar(QWidget* parent = nullptr);
  CViewerWnd* Viewer() const { return viewer_; }

 private:
  CViewerWnd* viewer_;
};
