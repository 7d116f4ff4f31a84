// The mouse and keys of the end-to-end session. On the xcb platform (a real
// X server, e.g. under xvfb-run) the events go through the X server with the
// XTest extension, so they arrive as a user's would: through the server, the
// window system's queue and Qt's own event translation. Elsewhere (the
// offscreen platform, or a build without XTest) the same calls send QTest
// events to the widget.
//
// An application event filter counts the button presses and key releases
// that reach the program's windows, so a caller can wait until the events
// it sent have arrived (delivered()).
#pragma once

#include <QObject>
#include <QPoint>
#include <Qt>

class QWidget;

namespace zt {

class e2e_input : public QObject {
 public:
  e2e_input();
  ~e2e_input() override;
  e2e_input(const e2e_input&) = delete;
  e2e_input& operator=(const e2e_input&) = delete;

  // Whether the events go through the X server.
  bool real_x() const { return display_ != nullptr; }
  const char* kind() const { return real_x() ? "XTest" : "QTest"; }

  // The pointer to a point of the widget.
  void move(QWidget* w, QPoint p);
  // A move there, then a press and a release of the button.
  void click(QWidget* w, QPoint p, Qt::MouseButton button = Qt::LeftButton);
  // A key press and release in the widget (which gets the keyboard focus
  // first), with the modifiers held.
  void key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier);

  // Whether every click and key sent so far has reached a window of the
  // program.
  bool delivered() const { return received_ >= sent_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void x_button(Qt::MouseButton button, bool down);
  void x_key(unsigned long keysym, bool down);
  void flush();

  // The X display Qt uses (an X11 Display*), null when the events are QTest's.
  void* display_ = nullptr;
  int sent_ = 0;
  int received_ = 0;
};

}  // namespace zt
