// zuroza-gfxview: the drawing-device viewer. Opens a window on the Qt back
// end, draws a sample board through the drawing device, and runs an
// engine-style modal loop: each left click fixes a point and a rubber-band
// line follows the pointer from the last one; Escape or the right button
// ends the program. File/Clear and Help/About are
// window commands: chosen while the loop waits, they end the wait and run,
// and the loop starts again.
//
//   zuroza-gfxview [--screenshot FILE]
// With --screenshot the program plays a few clicks by itself, saves a picture
// of its window to FILE (PNG) and ends.
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "frontend/qt_backend.h"
#include "frontend/qt_text.h"
#include "frontend/qt_view.h"
#include "frontend/zb_util.h"
#include "host/crsh.h"
#include "host/drw.h"
#include "host/evq.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/rtl/basetypes.h"

namespace {

// Raster-operation flags of the drawing device.
constexpr int ROP_COPY = 8;

// The board of a new design, centred on the origin.
constexpr int32_t kBoardW = 7559, kBoardH = 4724;

struct segment {
  int32_t x1, y1, x2, y2;
};

struct viewer_state {
  CHostFrame* frame = nullptr;
  qt_backend* ui = nullptr;
  std::vector<segment> segments;
  int line_mode = 2;  // one straight rubber-band line
  bool running = false;
};

viewer_state vs;

void draw_segment(const segment& s) { drw_line(s.x1, s.y1, s.x2, s.y2, 24, 2, 0, 1, ROP_COPY); }

// The redraw callback: the sample board and the fixed lines. The cursor
// graphics are taken off first and put back on the new picture.
void redraw(int, int, int, int) {
  const int shown = crsh_erase_all();
  gfx_clear();
  const int32_t bx = kBoardW / 2, by = kBoardH / 2;
  drw_box(-bx, -by, bx, by, 14, 0, 0, ROP_COPY);                          // board outline
  drw_box(-bx + 300, by - 900, -bx + 1500, by - 300, 9, 0, 1, ROP_COPY);  // a filled area
  for (int i = 0; i < 8; ++i) {                                           // a row of pads
    const int32_t x = -1400 + i * 400;
    drw_circle(x, -by + 600, 90, 4, 0, 1, ROP_COPY);
    drw_circle(x, -by + 600, 40, 0, 0, 1, ROP_COPY);
  }
  drw_line(-1400, -by + 600, 1400, -by + 600, 50, 10, 0, 1, ROP_COPY);     // a wide trace
  drw_arc(bx - 1200, by - 1200, 700, 0, ANGLE_90, 30, 3, 0, 1, ROP_COPY);  // quarter arc
  drw_arc(bx - 1200, by - 1200, 500, ANGLE_180, ANGLE_135, 12, 5, 0, 1, ROP_COPY);
  for (const segment& s : vs.segments) draw_segment(s);
  if (shown) crsh_draw_all();
}

void start_line_command();

// The engine-style command: reads keys and clicks until Escape or the right
// button.
void line_command() {
  if (vs.running || !vs.frame->isVisible()) return;
  vs.running = true;
  input_cancel_set(0);
  stat_print("Left button: fix a point   Esc or right button: end");
  bool anchored = false;
  int32_t ax = 0, ay = 0;
  for (;;) {
    const int k = key_get();
    if (k < 0 || k == KEY_ESC || k == KEY_RBUTTON) break;
    if (k == KEY_LBUTTON) {
      int x, y;
      cursor_pos_get(&x, &y);
      if (anchored) {
        crsh_line_remove();
        if (x != ax || y != ay) {
          vs.segments.push_back({ax, ay, x, y});
          draw_segment(vs.segments.back());
        }
      }
      crsh_line_install(x, y, vs.line_mode);
      ax = x;
      ay = y;
      anchored = true;
      gfx_flush();
    }
  }
  crsh_remove_all();
  gfx_flush();
  vs.running = false;
  if (input_cancelled()) {
    // A window command ended the wait: it runs now, then the loop again.
    vs.ui->run_command([] { start_line_command(); });
    return;
  }
  stat_print("Done");
  vs.frame->close();
}

void start_line_command() {
  QTimer::singleShot(0, [] { line_command(); });
}

// Fits the sample board into the view: the origin is the bottom-left pixel.
class fit_filter : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) {
      auto* v = static_cast<CSurfaceView*>(watched);
      const int w = std::max(1, v->width()), h = std::max(1, v->height());
      const int64_t sx = (int64_t(kBoardW) + 1200) * 100 / w;
      const int64_t sy = (int64_t(kBoardH) + 1200) * 100 / h;
      const int32_t scale = static_cast<int32_t>(std::max<int64_t>({sx, sy, 1}));
      v->SetMapping(static_cast<int32_t>(-int64_t(w) * scale / 200),
                    static_cast<int32_t>(-int64_t(h) * scale / 200), scale);
    }
    return false;
  }
};

void send_mouse(CSurfaceView* v, QEvent::Type type, QPoint p, Qt::MouseButton button) {
  const Qt::MouseButtons held =
      type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::MouseButtons();
  QMouseEvent e(type, QPointF(p), QPointF(v->mapToGlobal(p)), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(v, &e);
}

// Plays a few clicks, saves the window's picture, then presses Escape.
void play_screenshot(const QString& file) {
  CSurfaceView* v = vs.frame->View();
  const int w = v->width(), h = v->height();
  const QPoint pts[] = {{w / 5, h / 3}, {w / 2, h / 4}, {w * 3 / 5, h / 2}, {w * 4 / 5, h * 2 / 3}};
  int t = 400;
  for (int i = 0; i < 3; ++i) {
    const QPoint p = pts[i];
    QTimer::singleShot(t, [v, p] { send_mouse(v, QEvent::MouseMove, p, Qt::NoButton); });
    QTimer::singleShot(t + 60, [v, p] {
      send_mouse(v, QEvent::MouseButtonPress, p, Qt::LeftButton);
      send_mouse(v, QEvent::MouseButtonRelease, p, Qt::LeftButton);
    });
    t += 200;
  }
  const QPoint last = pts[3];
  QTimer::singleShot(t, [v, last] { send_mouse(v, QEvent::MouseMove, last, Qt::NoButton); });
  QTimer::singleShot(t + 300, [file] {
    const bool ok = ImageWritePng(vs.frame->grab().toImage(), qt_to_path(file));
    std::fprintf(stderr, "%s %s\n", ok ? "saved" : "could not save", qPrintable(file));
  });
  QTimer::singleShot(t + 400, [v] {
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(v, &e);
  });
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("zuroza-gfxview");
  QCommandLineParser parser;
  parser.setApplicationDescription("Drawing-device viewer: rubber-band lines on the Qt back end.");
  parser.addHelpOption();
  QCommandLineOption shot("screenshot", "Play a few clicks, save the window as PNG and end.",
                          "file");
  parser.addOption(shot);
  parser.process(app);

  CHostFrame frame;
  frame.setWindowTitle(QString(PRODUCT_NAME) + " - drawing-device viewer");
  qt_backend ui(&frame);
  ui.install();
  vs.frame = &frame;
  vs.ui = &ui;

  QMenu* file_menu = frame.menuBar()->addMenu("&File");
  QAction* clear = file_menu->addAction("&Clear");
  clear->setShortcut(QKeySequence("Ctrl+L"));
  ui.bind_action(clear, [] {
    vs.segments.clear();
    vs.frame->View()->Redraw();
  });
  QAction* quit = file_menu->addAction("E&xit");
  ui.bind_action(quit, [] { vs.frame->close(); });
  QMenu* help_menu = frame.menuBar()->addMenu("&Help");
  QAction* about = help_menu->addAction("&About");
  ui.bind_action(about, [] {
    msgbox_warning("Drawing-device viewer: the engine's drawing device and input wait on Qt.");
  });

  redraw_callback_set(redraw);
  fit_filter fit;
  frame.View()->installEventFilter(&fit);
  frame.resize(900, 640);
  frame.show();
  frame.View()->Redraw();
  gfx_target_view();

  if (parser.isSet(shot)) play_screenshot(parser.value(shot));
  start_line_command();
  const int rc = app.exec();
  crsh_reset();
  return rc;
}
