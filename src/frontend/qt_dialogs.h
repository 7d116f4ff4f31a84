// The modal boxes and dialogs the engine opens through the host back end:
// message boxes, the file dialog and the one-list choice dialog.
#pragma once

#include <QDialog>
#include <QStringList>
#include <string>
#include <vector>

#include "host/backend.h"

class QComboBox;
class QWidget;

// A message box: exclamation and OK, stop and OK, or question with Yes and
// No. Returns ID_OK, ID_YES or ID_NO (ID_NO when a question is closed).
int qt_message_box(QWidget* parent, msgbox_kind kind, const char* text, const char* caption);

// The name filters of a file dialog from the back end's form
// "description|globs|...||" (globs separated by ';'): each pair becomes
// "description (glob glob ...)", a parenthesised tail of the description
// giving way to the globs. Without any pair: "All files (*)".
QStringList qt_file_filters(const std::string& filter);

// A file dialog (open or save). `path` holds the initial file name and gets
// the chosen path on ID_OK; untouched on ID_CANCEL.
int qt_file_dialog(QWidget* parent, const file_dialog_request& request, std::string& path);

// A dialog with one drop-down list.
class CChoiceDlg : public QDialog {
  Q_OBJECT

 public:
  // `index` is the position preselected (ignored when outside the list).
  CChoiceDlg(QWidget* parent, const char* title, const std::vector<std::string>& items,
             bool list_enabled, int index);
  QComboBox* Combo() const { return combo_; }
  // After OK: the chosen position, -1 when nothing was selected or the list
  // is disabled.
  int Chosen() const;

 private:
  QComboBox* combo_;
  bool list_enabled_;
};

// Runs the choice dialog: ID_OK with `index` set to CChoiceDlg::Chosen, or
// ID_CANCEL with `index` untouched.
int qt_choice_dialog(QWidget* parent, const char* title, const std::vector<std::string>& items,
                     bool list_enabled, int& index);
