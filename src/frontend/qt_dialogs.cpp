/*
 * Shows modal windows on the caller's stack and turns Qt's results into the engine's ID codes.
 * Each window is filled in before exec(), which blocks in a nested event loop until the user
 * closes it, and its answer is read afterwards. Captions and labels go through the Latin-1
 * conversion, while file names use the separate path conversion. The file dialog gets its name
 * filters from the '|' separated string by way of the filter parser.
 */
#include "frontend/qt_dialogs.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QVBoxLayout>

#include "frontend/qt_text.h"

int qt_message_box(QWidget* parent, msgbox_kind kind, const char* text, const char* caption) {
  QMessageBox box(parent);
  box.setWindowTitle(qt_from_latin1(caption));
  box.setText(qt_from_latin1(text));
  // Without this Qt guesses the format, and text that looks like markup would be rendered as rich
  // text.
  box.setTextFormat(Qt::PlainText);
  switch (kind) {
    case msgbox_kind::warning:
      box.setIcon(QMessageBox::Warning);
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case msgbox_kind::error:
      box.setIcon(QMessageBox::Critical);
      box.setStandardButtons(QMessageBox::Ok);
      break;
    case msgbox_kind::yes_no:
      box.setIcon(QMessageBox::Question);
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      box.setDefaultButton(QMessageBox::Yes);
      box.setEscapeButton(QMessageBox::No);
      break;
  }
  const int r = box.exec();
  // A box with a single button gives ID_OK however it was closed.
  if (kind != msgbox_kind::yes_no) return ID_OK;
  return r == QMessageBox::Yes ? ID_YES : ID_NO;
}

QStringList qt_file_filters(const std::string& filter) {
  QStringList parts = qt_from_latin1(filter).split('|');
  QStringList out;
  // Parts are taken in pairs, so an unpaired last part is ignored. "Boards (*.a)|*.a;*.b||" splits
  // into four parts: the first pair gives "Boards (*.a *.b)" and the empty second pair ends the
  // loop.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    const QString globs = parts[i + 1].trimmed();
    if (description.isEmpty() && globs.isEmpty()) break;  // the closing "||"
    if (globs.isEmpty()) continue;
    const qsizetype open = description.lastIndexOf('(');
    if (open >= 0 && description.endsWith(')')) description = description.left(open).trimmed();
    // Also reached when the description was nothing but a parenthesised tail.
    if (description.isEmpty()) description = globs;
    QStringList list = globs.split(';', Qt::SkipEmptyParts);
    for (QString& g : list) g = g.trimmed();
    out << description + " (" + list.join(' ') + ")";
  }
  if (out.isEmpty()) out << "All files (*)";
  return out;
}

int qt_file_dialog(QWidget* parent, const file_dialog_request& request, std::string& path) {
  QFileDialog dlg(parent, qt_from_latin1(request.title), qt_from_path(request.folder));
  dlg.setNameFilters(qt_file_filters(request.filter));
  if (request.save) {
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setFileMode(QFileDialog::AnyFile);
  } else {
    dlg.setAcceptMode(QFileDialog::AcceptOpen);
    dlg.setFileMode(QFileDialog::ExistingFile);
  }
  if (!request.default_ext.empty()) {
    std::string ext = request.default_ext;
    if (ext.front() == '.') ext.erase(0, 1);
    dlg.setDefaultSuffix(qt_from_latin1(ext));
  }
  if (!path.empty()) dlg.selectFile(qt_from_path(path));
  if (dlg.exec() != QDialog::Accepted) return ID_CANCEL;
  const QStringList files = dlg.selectedFiles();
  // Keeps first() from being called on an empty list.
  if (files.isEmpty()) return ID_CANCEL;
  path = qt_to_path(files.first());
  return ID_OK;
}

CChoiceDlg::CChoiceDlg(QWidget* parent, const char* title, const std::vector<std::string>& items,
                       bool list_enabled, int index)
    : QDialog(parent), combo_(new QComboBox(this)), list_enabled_(list_enabled) {
  setWindowTitle(qt_from_latin1(title));
  for (const std::string& item : items) combo_->addItem(qt_from_latin1(item));
  // Adding the first item makes Qt select it, so an index outside the list must be set to -1
  // explicitly to show no selection.
  combo_->setCurrentIndex(index >= 0 && index < combo_->count() ? index : -1);
  if (!list_enabled) {
    // A disabled list shows its first item whatever index was passed.
    combo_->setCurrentIndex(combo_->count() > 0 ? 0 : -1);
    combo_->setEnabled(false);
  }
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(combo_);
  layout->addWidget(buttons);
}

// The flag decides, because a disabled list still has item 0 current.
int CChoiceDlg::Chosen() const { return list_enabled_ ? combo_->currentIndex() : -1; }

int qt_choice_dialog(QWidget* parent, const char* title, const std::vector<std::string>& items,
                     bool list_enabled, int& index) {
  CChoiceDlg dlg(parent, title, items, list_enabled, index);
  if (dlg.exec() != QDialog::Accepted) return ID_CANCEL;
  // May store -1 even with ID_OK, so callers must check before indexing.
  index = dlg.Chosen();
  return ID_OK;
}
