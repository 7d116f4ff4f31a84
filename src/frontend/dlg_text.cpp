/*
 * Shows the properties of a text and reads them back, in two dialogs over a common base. The
 * derived constructors copy the caller's values into the base's members and call BuildLayout last,
 * when their own controls exist. OnInitDialog fills the controls through UpdateData(false); OnOK
 * reads them with UpdateData(true), after which the getters give the results. The rotation stays
 * outside that exchange: it is written as a plain number and parsed from whatever the box holds.
 */
#include "frontend/dlg_text.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <cstdlib>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/units.h"
#include "frontend/dlg_edit.h"
#include "frontend/qt_text.h"

namespace {

// The remainder takes the sign of the dividend, so a negative one is lifted by a full turn: -45
// stays -45 and becomes 315.
int into_circle(int64_t degrees) {
  int64_t d = degrees % 360;
  if (d < 0) d += 360;
  return static_cast<int>(d);
}

// Integer division cuts toward zero; one is taken off when a remainder is left and the signs
// differ, so -1 / 64 gives -1 and not 0.
int floor_div(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return static_cast<int>(q);
}

}  // namespace

// Adding half a degree (32) before rounding down picks the nearest degree: 31 gives 0, 32 gives 1,
// and -33 gives -1, which becomes 359.
int text_rotation_degrees(int angle64) {
  return into_circle(floor_div(static_cast<int64_t>(angle64) + 32, 64));
}

int text_rotation_of(const std::string& text) {
  // atoi's reading: blanks, a sign, digits; a number too long for an int
  // counts as its value modulo 360 of what fits.
  const char* p = text.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t v = 0;
  // Taking the remainder at each digit keeps v below 360, so a long row of digits cannot overflow.
  // "725" runs through 7, 72 and 5.
  for (; *p >= '0' && *p <= '9'; ++p) v = (v * 10 + (*p - '0')) % 360;
  return into_circle(negative ? -v : v);
}

// ---- The shared part ---------------------------------------------------------------------

CTextDlgBase::CTextDlgBase(int template_id, const char* title, bool text_editable, QWidget* parent)
    : CDialogBase(template_id, title, parent) {
  QLineEdit* text = MakeEdit(IDC_TEXT, !text_editable);
  text->setMinimumWidth(chars_width(text, 26));
  height_edit_ = Named(new CDimensionEdit(this), IDC_HEIGHT);
  width_edit_ = Named(new CDimensionEdit(this), IDC_WIDTH);
  for (QLineEdit* e : {static_cast<QLineEdit*>(height_edit_), static_cast<QLineEdit*>(width_edit_)})
    e->setMinimumWidth(chars_width(e, 12));
  MakeEdit(IDC_THICKNESS)->setMinimumWidth(chars_width(text, 6));
  rotation_combo_ = MakeCombo(IDC_ROTATION, true);
  rotation_combo_->addItems({"0 Degrees", "90 Degrees", "180 Degrees", "270 Degrees"});
}

void CTextDlgBase::BuildLayout(QWidget* extra_label, QWidget* extra) {
  auto* form = new QFormLayout;
  QWidget* text = GetDlgItem(IDC_TEXT);
  QWidget* thickness = GetDlgItem(IDC_THICKNESS);
  form->addRow(MakeLabel("&Text:", text), text);
  if (extra) form->addRow(extra_label, extra);
  form->addRow(MakeLabel("&Height:", height_edit_), height_edit_);
  form->addRow(MakeLabel("&Width:", width_edit_), width_edit_);
  form->addRow(MakeLabel("Line t&hickness:", thickness), thickness);
  form->addRow(MakeLabel("&Rotation:", rotation_combo_), rotation_combo_);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(form, 1);
  layout->addLayout(
      button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CTextDlgBase::OnInitDialog() {
  height_edit_->AttachRange(IDC_HEIGHT, 0, this, FE_CLASS_DIMENSION, 0, 27000);
  width_edit_->AttachRange(IDC_WIDTH, 0, this, FE_CLASS_DIMENSION, 0, 27000);
  UpdateData(false);
  // The box gets the bare number, not one of the list entries; both forms parse alike, since
  // reading stops at the first character after the digits.
  rotation_combo_->setEditText(QString::number(into_circle(rotation_)));
}

void CTextDlgBase::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, IDC_TEXT, text_);
  // The limit stays 0 for a dialog that does not set it, and the length is then not checked.
  if (text_max_ > 0) DDV_MaxChars(dx, text_, text_max_);
  DDX_Dimension(dx, IDC_HEIGHT, height_);
  DDX_Dimension(dx, IDC_WIDTH, width_);
  DDX_Text(dx, IDC_THICKNESS, thickness_);
  DDV_MinMaxInt(dx, thickness_, 1, THICKNESS_MAX);
}

void CTextDlgBase::OnOK() {
  if (!UpdateData(true)) return;
  rotation_ = text_rotation_of(qt_to_latin1(rotation_combo_->currentText()));
  EndDialog(ID_OK);
}

// ---- Change text (shape texts) -------------------------------------------------------------

CChangeTextDlg::CChangeTextDlg(const std::string& text, int32_t height, int32_t width,
                               int thickness, int angle64, QWidget* parent)
    : CTextDlgBase(IDD, "Change text", false, parent) {
  text_ = text;
  height_ = height;
  width_ = width;
  thickness_ = thickness;
  rotation_ = text_rotation_degrees(angle64);
  // Without an extra control the form goes straight from the text to the height.
  BuildLayout(nullptr, nullptr);
}

// ---- Create text / Change text (board texts) ------------------------------------------------

CCreateTextDlg::CCreateTextDlg(const std::string& text, const char* title, int32_t height,
                               int32_t width, int thickness, int layer, int angle64,
                               QWidget* parent)
    : CTextDlgBase(IDD, title, true, parent), layer_(layer) {
  text_ = text;
  height_ = height;
  width_ = width;
  thickness_ = thickness;
  rotation_ = text_rotation_degrees(angle64);
  text_max_ = TEXT_MAX;
  layer_combo_ = MakeCombo(IDC_LAYER);
  BuildLayout(MakeLabel("&Layer:", layer_combo_), layer_combo_);
}

void CCreateTextDlg::OnInitDialog() {
  // The list is filled at every showing, so entries of an earlier one must go first.
  layer_combo_->clear();
  char name[80];
  for (int i = 0; layer_list_name(i, name, sizeof name) >= 0; ++i)
    layer_combo_->addItem(qt_from_latin1(name));
  // Entry 0 comes before the layer positions, so position 2 is entry 3. An index outside the list
  // falls back to entry 0.
  layer_index_ = layer_num_to_pos(layer_) + 1;
  if (layer_index_ < 0 || layer_index_ >= layer_combo_->count()) layer_index_ = 0;
  // The base runs last because its UpdateData(false) selects layer_index_, which needs the filled
  // list.
  CTextDlgBase::OnInitDialog();
}

void CCreateTextDlg::DoDataExchange(CDataExchange& dx) {
  CTextDlgBase::DoDataExchange(dx);
  DDX_CBIndex(dx, IDC_LAYER, layer_index_);
}

// Repeats the base's steps instead of calling it, so that layer_ is set before the dialog closes.
void CCreateTextDlg::OnOK() {
  if (!UpdateData(true)) return;
  // Undoes the shift of OnInitDialog: entry 3 is position 2, and entry 0 passes -1.
  layer_ = layer_pos_to_num(layer_index_ - 1);
  rotation_ = text_rotation_of(qt_to_latin1(rotation_combo_->currentText()));
  EndDialog(ID_OK);
}
