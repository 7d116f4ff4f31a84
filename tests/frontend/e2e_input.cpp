#include "e2e_input.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#ifdef ZUROZA_E2E_XTEST
#include <QtGui/qguiapplication_platform.h>
#endif

namespace zt {
namespace {

bool counted(QObject* watched, QEvent* event) {
  switch (event->type()) {
    // A button's press (its release may find a box the press opened, and a
    // window under a modal box gets none), a key's release (a press that a
    // shortcut takes never arrives as a key press).
    case QEvent::MouseButtonPress:
    case QEvent::KeyRelease:
      // Once per event from the window system: at its window.
      return event->spontaneous() && qobject_cast<QWindow*>(watched) != nullptr;
    default:
      return false;
  }
}

}  // namespace
}  // namespace zt

// Xlib's macros (KeyPress, None, Bool) would clash with Qt's names above.
#ifdef ZUROZA_E2E_XTEST
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#endif

namespace zt {
namespace {

#ifdef ZUROZA_E2E_XTEST
// The X key symbol of a Qt key (the keys the session uses), or 0.
unsigned long keysym_of(Qt::Key key) {
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) return XK_F1 + (key - Qt::Key_F1);
  if (key >= Qt::Key_A && key <= Qt::Key_Z) return XK_a + (key - Qt::Key_A);
  if (key >= Qt::Key_0 && key <= Qt::Key_9) return XK_0 + (key - Qt::Key_0);
  switch (key) {
    case Qt::Key_Escape:
      return XK_Escape;
    case Qt::Key_Return:
      return XK_Return;
    case Qt::Key_Enter:
      return XK_KP_Enter;
    case Qt::Key_Space:
      return XK_space;
    case Qt::Key_Tab:
      return XK_Tab;
    case Qt::Key_Left:
      return XK_Left;
    case Qt::Key_Right:
      return XK_Right;
    case Qt::Key_Up:
      return XK_Up;
    case Qt::Key_Down:
      return XK_Down;
    case Qt::Key_Plus:
      return XK_KP_Add;
    case Qt::Key_Minus:
      return XK_KP_Subtract;
    default:
      return 0;
  }
}
#endif

}  // namespace

e2e_input::e2e_input() {
#ifdef ZUROZA_E2E_XTEST
  if (QGuiApplication::platformName() == "xcb") {
    if (auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
      Display* d = x11->display();
      int event_base = 0, error_base = 0, major = 0, minor = 0;
      if (d && XTestQueryExtension(d, &event_base, &error_base, &major, &minor)) display_ = d;
    }
  }
#endif
  qApp->installEventFilter(this);
}

e2e_input::~e2e_input() { qApp->removeEventFilter(this); }

bool e2e_input::eventFilter(QObject* watched, QEvent* event) {
  if (real_x() && counted(watched, event)) ++received_;
  return false;
}

void e2e_input::flush() {
#ifdef ZUROZA_E2E_XTEST
  if (display_) XFlush(static_cast<Display*>(display_));
#endif
}

void e2e_input::move(QWidget* w, QPoint p) {
#ifdef ZUROZA_E2E_XTEST
  if (display_) {
    const QPoint g = w->mapToGlobal(p);
    XTestFakeMotionEvent(static_cast<Display*>(display_), -1, g.x(), g.y(), CurrentTime);
    flush();
    return;
  }
#endif
  QTest::mouseMove(w, p);
}

void e2e_input::x_button(Qt::MouseButton button, bool down) {
#ifdef ZUROZA_E2E_XTEST
  const unsigned number = button == Qt::RightButton ? 3 : button == Qt::MiddleButton ? 2 : 1;
  XTestFakeButtonEvent(static_cast<Display*>(display_), number, down ? True : False, CurrentTime);
  if (down) ++sent_;
#else
  (void)button;
  (void)down;
#endif
}

void e2e_input::x_key(unsigned long keysym, bool down) {
#ifdef ZUROZA_E2E_XTEST
  Display* d = static_cast<Display*>(display_);
  const KeyCode code = XKeysymToKeycode(d, keysym);
  if (code == 0) return;
  XTestFakeKeyEvent(d, code, down ? True : False, CurrentTime);
  if (!down) ++sent_;
#else
  (void)keysym;
  (void)down;
#endif
}

void e2e_input::click(QWidget* w, QPoint p, Qt::MouseButton button) {
  move(w, p);
  if (real_x()) {
    x_button(button, true);
    x_button(button, false);
    flush();
    return;
  }
  QTest::mousePress(w, button, {}, p);
  QTest::mouseRelease(w, button, {}, p);
}

void e2e_input::key(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods) {
  if (!w->hasFocus()) {
    w->activateWindow();
    w->setFocus(Qt::OtherFocusReason);
  }
#ifdef ZUROZA_E2E_XTEST
  if (real_x()) {
    const unsigned long sym = keysym_of(key);
    if (sym == 0) {
      ADD_FAILURE() << "no X key symbol for Qt key " << key;
      return;
    }
    // No window manager gives the focus under a bare X server: the
    // window that shows the widget takes it, as a click on it would give it.
    XSetInputFocus(static_cast<Display*>(display_), static_cast<Window>(w->window()->winId()),
                   RevertToParent, CurrentTime);
    if (mods & Qt::ControlModifier) x_key(XK_Control_L, true);
    if (mods & Qt::ShiftModifier) x_key(XK_Shift_L, true);
    x_key(sym, true);
    x_key(sym, false);
    if (mods & Qt::ShiftModifier) x_key(XK_Shift_L, false);
    if (mods & Qt::ControlModifier) x_key(XK_Control_L, false);
    flush();
    return;
  }
#endif
  QTest::keyClick(w, key, mods);
}

}  // namespace zt
