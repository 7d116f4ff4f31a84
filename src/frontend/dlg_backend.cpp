// The Qt back end's colour and folder choosers and the engine's dialogs that
// have windows of the dialog framework.
#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>

#include "frontend/dlg_info.h"
#include "frontend/dlg_options.h"
#include "frontend/dlg_pad.h"
#include "frontend/dlg_small.h"
#include "frontend/dlg_text.h"
#include "frontend/qt_backend.h"
#include "frontend/qt_text.h"
#include "frontend/zb_frame.h"
#include "host/colors.h"

// Runs the back end's modal dialogs: each method opens a dialog_scope, builds the dialog on the
// stack, runs it and turns the outcome into a result code. Where values come back through
// reference parameters, they are written only after the dialog was accepted, so a cancel leaves
// the caller's data as it was. The information dialogs instead pass on the dialog's own result,
// with the edit buttons of pads and vias translated into command ids.
int qt_backend::color_dialog(uint32_t& rgb) {
  dialog_scope scope(*this);
  const QColor initial(rgb_red(rgb), rgb_green(rgb), rgb_blue(rgb));
  // The parent is the active modal window if there is one, so a chooser opened from another dialog
  // lies over that dialog; otherwise it is the frame.
  QColorDialog dlg(initial, QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                              : static_cast<QWidget*>(frame_));
  if (dlg.exec() != QDialog::Accepted) return ID_CANCEL;
  const QColor c = dlg.selectedColor();
  // An accepted dialog may still give no valid colour; that counts as a cancel, and rgb stays as
  // it was.
  if (!c.isValid()) return ID_CANCEL;
  rgb = rgb_make(c.red(), c.green(), c.blue());
  return ID_OK;
}

int qt_backend::folder_dialog(const std::string& title, std::string& path) {
  dialog_scope scope(*this);
  // Title and path take different converters. The path goes in through qt_from_path and comes back
  // through qt_to_path, so both directions have to stay a pair.
  QFileDialog dlg(QApplication::activeModalWidget() ? QApplication::activeModalWidget()
                                                    : static_cast<QWidget*>(frame_),
                  qt_from_latin1(title), qt_from_path(path));
  dlg.setFileMode(QFileDialog::Directory);
  dlg.setOption(QFileDialog::ShowDirsOnly, true);
  if (dlg.exec() != QDialog::Accepted) return ID_CANCEL;
  const QStringList chosen = dlg.selectedFiles();
  // Guards the first() below, which needs a list that isn't empty.
  if (chosen.isEmpty()) return ID_CANCEL;
  path = qt_to_path(chosen.first());
  return ID_OK;
}

int qt_backend::dlg_specify_coord(int& x, int& y) {
  dialog_scope scope(*this);
  CSpecifyCoordDlg dlg(frame_);
  dlg.SetCoord(x, y);
  if (dlg.DoModal() != ID_OK) return ID_CANCEL;
  // GetCoord fills int32_t variables while the caller's are int, hence the two locals.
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

// ---- Information dialogs ----------------------------------------------------------------------

int qt_backend::dlg_info_object_select(const char* label1, const char* label2, int& choice) {
  dialog_scope scope(*this);
  CInfoObjectSelectDlg dlg(frame_);
  // Null labels are allowed and become empty strings.
  dlg.SetLabels(label1 ? label1 : "", label2 ? label2 : "");
  if (dlg.DoModal() != ID_OK) return ID_CANCEL;
  choice = dlg.Choice();
  return ID_OK;
}

int qt_backend::dlg_board_status() {
  dialog_scope scope(*this);
  CBoardStatusDlg dlg(frame_);
  return dlg.DoModal();
}

int qt_backend::dlg_net_info(int net) {
  dialog_scope scope(*this);
  CNetInfoDlg dlg(net, frame_);
  return dlg.DoModal();
}

int qt_backend::dlg_trace_info(trc_handle* trace) {
  dialog_scope scope(*this);
  CTraceInfoDlg dlg(trace, frame_);
  return dlg.DoModal();
}

int qt_backend::dlg_component_info(cmp_rec* component) {
  dialog_scope scope(*this);
  CComponentInfoDlg dlg(component, frame_);
  return dlg.DoModal();
}

int qt_backend::dlg_polygon_info(trc_poly* polygon) {
  dialog_scope scope(*this);
  CPolygonInfoDlg dlg(polygon, 0, frame_);
  return dlg.DoModal();
}

int qt_backend::dlg_pad_info(pad_handle* pad) {
  dialog_scope scope(*this);
  CPadInfoDlg dlg(pad, frame_);
  const int r = dlg.DoModal();
  // The edit button ends the dialog with its own control id. It is exchanged for the command id,
  // so the caller need not know the dialog's ids; other results pass through.
  return r == CPadInfoDlg::IDC_EDIT_CODE ? int{ID_EDIT_PAD_CODE} : r;
}

int qt_backend::dlg_via_info(pad_handle* via) {
  dialog_scope scope(*this);
  CViaInfoDlg dlg(via, frame_);
  const int r = dlg.DoModal();
  // As for pads, but with the via command, so the caller can tell which kind of code is to be
  // edited.
  return r == CViaInfoDlg::IDC_EDIT_CODE ? int{ID_EDIT_VIA_CODE} : r;
}

// ---- Text dialogs ------------------------------------------------------------------------------

int qt_backend::dlg_change_text(change_text_fields& fields) {
  dialog_scope scope(*this);
  // The angle goes in as angle64 but comes back in angle_deg. After OK angle64 still has the old
  // angle, so the new one must be read from angle_deg.
  CChangeTextDlg dlg(fields.title, fields.height, fields.width, fields.thickness, fields.angle64,
                     frame_);
  if (dlg.DoModal() != ID_OK) return ID_CANCEL;
  fields.height = dlg.Height();
  fields.width = dlg.Width();
  fields.thickness = dlg.Thickness();
  fields.angle_deg = dlg.Rotation();
  return ID_OK;
}

int qt_backend::dlg_create_text(create_text_fields& fields) {
  dialog_scope scope(*this);
  // One dialog serves both creating and changing; title_id picks only the caption, and a value
  // other than TITLE_CHANGE_TEXT gives "Create text".
  CCreateTextDlg dlg(
      fields.text, fields.title_id == TITLE_CHANGE_TEXT ? "Change text" : "Create text",
      fields.height, fields.width, fields.thickness, fields.layer, fields.angle64, frame_);
  if (dlg.DoModal() != ID_OK) return ID_CANCEL;
  fields.text = dlg.Text();
  fields.height = dlg.Height();
  fields.width = dlg.Width();
  fields.thickness = dlg.Thickness();
  fields.layer = dlg.Layer();
  fields.angle_deg = dlg.Rotation();
  return ID_OK;
}

// ---- Shape editor pad dialog
// ---------------------------------------------------------------------

int qt_backend::dlg_change_pad(shape_pin* pad) {
  dialog_scope scope(*this);
  CChangePadDlg dlg(pad, frame_);
  // Any result other than OK is reported as a cancel, unlike in the information dialogs above.
  return dlg.DoModal() == ID_OK ? int{ID_OK} : int{ID_CANCEL};
}

// ---- The Options sheet ------------------------------------------------------------------------

int qt_backend::dlg_options_sheet(int page, int code) {
  dialog_scope scope(*this);
  // A CMainFrame shows the sheet itself. With another frame, or none, the sheet is opened
  // directly, and the page it reports in the local `last` is dropped on return.
  if (auto* main = qobject_cast<CMainFrame*>(frame_)) return main->ShowOptionsSheet(page, code);
  int last = 0;
  return options_sheet_show(frame_, page, code, &last);
}
