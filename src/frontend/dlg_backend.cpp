// The Qt back end's colour and folder choosers and the engine's dialogs that
// have windows of the dialog framework.
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>

#include "frontend/dlg_small.h"
#include "frontend/qt_backend.h"
#include "frontend/qt_text.h"
#include "host/colors.h"

int qt_backend::color_dialog(uint32_t& rgb) {
  dialog_scope scope(*this);
  const QColor initial(rgb_red(rgb), rgb_green(rgb), rgb_blue(rgb));
  QColorDialog dlg(initial, QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                              : static_cast<QWidget*>(frame_));
  if (dlg.exec() != QDialog::Accepted) return ID_CANCEL;
  const QColor c = dlg.selectedColor();
  if (!c.isValid()) return ID_CANCEL;
  rgb = rgb_make(c.red(), c.green(), c.blue());
  return ID_OK;
}

int qt_backend::folder_dialog(const std::string& title, std::string& path) {
  dialog_scope scope(*this);
  QFileDialog dlg(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                    : static_cast<QWidget*>(frame_),
                  qt_from_latin1(title), qt_from_path(path));
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly, true);
  if (dlg.exec() != QDialog::Accepted) return ID_CANCEL;
  const QStringList chosen = dlg.selectedFiles();
  if (chosen.isEmpty()) return ID_CANCEL;
  path = qt_to_path(chosen.first());
  return ID_OK;
}

int qt_backend::dlg_specify_coord(int& x, int& y) {
  dialog_scope scope(*this);
  CSpecifyCoordDlg dlg(frame_);
  dlg.SetCoord(x, y);
  if (dlg.DoModal() != ID_OK) return ID_CANCEL;
  int32_t nx = 0, ny = 0;
  dlg.GetCoord(&nx, &ny);
  x = nx;
  y = ny;
  return ID_OK;
}

int qt_backend::dlg_area_select(int& option) {
  dialog_scope scope(*this);
  CAreaSelectDlg dlg(frame_, option);
  if (dlg.DoModal() != ID_OK) return ID_CANCEL;
  option = dlg.Option();
  return ID_OK;
}
