// Helpers of the dialog tests: run a dialog modally while test code acts in
// it from the event loop, and reach its controls by id.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <functional>
#include <string>

#include "frontend/dlg_base.h"
#include "frontend/qt_text.h"

namespace zt {

// Handles events until the condition holds (at most two seconds).
inline bool pump_until(const std::function<bool()>& cond) {
  QElapsedTimer t;
  t.start();
  while (!cond() && t.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return cond();
}

// The dialog of the framework that is showing on top, or null.
inline CDialogBase* top_dialog() {
  return qobject_cast<CDialogBase*>(QApplication::activeModalWidget());
}

// Runs `act` from inside the dialog's modal loop, then returns what DoModal
// returned. A dialog still open after 20 seconds (a loaded machine is slow; the tests' own steps
// take well under a second) is cancelled and the test fails, so a broken test never hangs.
inline int run_modal(CDialogBase& dlg, std::function<void(CDialogBase&)> act) {
  QTimer::singleShot(0, &dlg, [&dlg, act] {
    if (act) act(dlg);
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] {
    ADD_FAILURE() << "a dialog was still open: cancelled";
    while (CDialogBase* d = top_dialog()) d->EndDialog(ID_CANCEL);
  });
  watchdog.start(20000);
  return dlg.DoModal();
}

// Runs `act` when the next dialog of the framework shows (from inside its
// loop), e.g. a dialog that a button of another one opens.
inline void when_dialog_shows(std::function<void(CDialogBase&)> act, int tries = 100) {
  QTimer::singleShot(10, [act, tries] {
    CDialogBase* d = top_dialog();
    if (d && d->Showing()) {
      act(*d);
    } else if (tries > 0) {
      when_dialog_shows(act, tries - 1);
    } else {
      ADD_FAILURE() << "no dialog showed";
    }
  });
}

inline QLineEdit* edit_of(CDialogBase& dlg, int id) {
  auto* e = dlg.Item<QLineEdit>(id);
  EXPECT_NE(e, nullptr) << "no edit " << id;
  return e;
}

inline std::string text_of(CDialogBase& dlg, int id) { return dlg_text(dlg.GetDlgItem(id)); }

// Replaces an edit's text as typing would (all selected, then the keys).
inline void type_into(CDialogBase& dlg, int id, const std::string& text) {
  QLineEdit* e = edit_of(dlg, id);
  if (!e) return;
  e->selectAll();
  e->del();
  QTest::keyClicks(e, qt_from_latin1(text));
}

// A click on a button with the mouse.
inline void click(CDialogBase& dlg, int id) {
  auto* b = dlg.Item<QAbstractButton>(id);
  ASSERT_NE(b, nullptr) << "no button " << id;
  QTest::mouseClick(b, Qt::LeftButton);
}

// Enter in a control (the default button answers it).
inline void press_enter(CDialogBase& dlg, int id) {
  QWidget* w = dlg.GetDlgItem(id);
  ASSERT_NE(w, nullptr) << "no control " << id;
  QTest::keyClick(w, Qt::Key_Return);
}

// Types `path` into a file dialog's name field, the way a user does. Its
// selectFile() leaves the field alone while the field has the focus, which
// depends on whether the window system made the dialog active: a test that
// relied on it passed or failed with the order the tests ran in.
//
// The file the dialog offered is selected in its file list as soon as the
// list has read the folder, which it does in a thread of its own; a file
// selected in the list wins over the typed name unless the name field has
// the focus (a user typing has it). Whether the list had read the folder
// when a test typed decided which file the dialog returned. The selection is
// therefore dropped before the name is typed, so that the typed name counts
// however far the reading got.
inline void type_file_name(QFileDialog* files, const std::string& path) {
  for (QAbstractItemView* view : files->findChildren<QAbstractItemView*>())
    if (view->selectionModel()) view->selectionModel()->clearSelection();
  if (auto* name = files->findChild<QLineEdit*>("fileNameEdit"))
    name->setText(QString::fromStdString(path));
  else
    files->selectFile(QString::fromStdString(path));
}

}  // namespace zt
