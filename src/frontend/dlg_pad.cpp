#include "frontend/dlg_pad.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/db/shape.h"
#include "engine/db/strlist.h"
#include "engine/db/tech.h"
#include "engine/edit/shape_editor.h"
#include "engine/ui/shape_mode.h"
#include "frontend/dlg_edit.h"
#include "frontend/dlg_small.h"
#include "frontend/qt_text.h"
#include "host/errors.h"
#include "host/prompts.h"
#include "libs/rtl/names.h"
#include "libs/rtl/num.h"
#include "msg_ids.h"

namespace {

place_pads_kept kept;

constexpr int kQuarter = 5760;
constexpr int kFullTurn = 4 * kQuarter;

const char* const kRotations[] = {"0 Degrees", "90 Degrees", "180 Degrees", "270 Degrees"};

void fill_pad_codes(QComboBox* combo) {
  combo->clear();
  char name[81];
  for (int c = 0; c < 240 && pad_code_name(c, name, sizeof name); ++c)
    combo->addItem(qt_from_latin1(name));
}

// The index of a pin of the work area, -1 when it is none of them.
int work_pin_index(const shape_pin* pad) {
  if (!pad || !shape_work_pads) return -1;
  const std::ptrdiff_t i = pad - shape_work_pads;
  return (i >= 0 && i < shape_work_pad_count) ? static_cast<int>(i) : -1;
}

// The number part of a pad number and its value: the start of a row.
std::string number_part(const std::string& name, int32_t* value) {
  char first[SHAPE_PIN_NAME_MAX + 8] = "", second[SHAPE_PIN_NAME_MAX + 8] = "";
  if (name.size() > SHAPE_PIN_NAME_MAX ||
      name_split(name.c_str(), first, second, sizeof first) != 0) {
    if (value) *value = 0;
    return std::string();
  }
  const char* text = nullptr;
  const char* number = nullptr;
  name_parts_order(first, second, &text, &number);
  std::string n = number ? number : "";
  while (!n.empty() && n.back() == ' ') n.pop_back();
  if (value) *value = n.empty() ? 0 : str_to_i32(n.c_str());
  return n;
}

}  // namespace

place_pads_kept& place_pads_values() { return kept; }
void dlg_pad_reset() { kept = place_pads_kept{}; }

int pad_rotation_degrees(const std::string& text) {
  const long v = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(((v % 360) + 360) % 360);
}

int pad_rotation_shown(int32_t angle64) {
  // Floor division: the angle may be negative.
  int64_t d = int64_t{angle64} + 32;
  d = d >= 0 ? d / 64 : -((-d + 63) / 64);
  return static_cast<int>(((d % 360) + 360) % 360);
}

// ---- Change pad settings ---------------------------------------------------------------------

CChangePadDlg::CChangePadDlg(shape_pin* pad, QWidget* parent)
    : CDialogBase(IDD, "Change pad settings", parent), pad_(pad) {
  QLineEdit* number = MakeEdit(IDC_NUMBER);
  number->setMaxLength(SHAPE_PIN_NAME_MAX);
  number->setMinimumWidth(chars_width(number, 20));
  QComboBox* code = MakeCombo(IDC_CODE);
  code->setMinimumWidth(chars_width(code, 24));
  QComboBox* rotation = MakeCombo(IDC_ROTATION, true);
  for (const char* r : kRotations) rotation->addItem(r);
  auto* form = new QFormLayout;
  form->addRow(MakeLabel("Pad &number:", number), number);
  form->addRow(MakeLabel("Pad &code:", code), code);
  form->addRow(MakeLabel("&Rotation:", rotation), rotation);
  auto* layers = MakeButton(IDC_LAYERS, "Pad &layers...");
  OnButton(IDC_LAYERS, [this] {
    // Every layer a pad can name is offered, whatever the design's count.
    CSelectLayersDlg dlg(this, mask_);
    dlg.SetLayerCount(32);
    if (dlg.DoModal() == ID_OK) mask_ = dlg.Mask();
  });
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(form, 1);
  layout->addLayout(
      button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"), layers}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CChangePadDlg::OnInitDialog() {
  index_ = work_pin_index(pad_);
  number_ = index_ >= 0 ? shape_work_pin_name(index_) : "";
  fill_pad_codes(Item<QComboBox>(IDC_CODE));
  code_ = pad_ ? pad_->pad_code : -1;
  mask_ = pad_ ? pad_->layers : 0;
  rotation_ = std::to_string(pad_ ? pad_rotation_shown(pad_->rotation) : 0);
  CDialogBase::OnInitDialog();
}

void CChangePadDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, IDC_NUMBER, number_);
  DDV_MaxChars(dx, number_, SHAPE_PIN_NAME_MAX);
  DDX_CBIndex(dx, IDC_CODE, code_);
  DDX_CBString(dx, IDC_ROTATION, rotation_);
}

void CChangePadDlg::OnOK() {
  if (!UpdateData(true)) return;
  if (!pad_ || index_ < 0) {
    EndDialog(ID_CANCEL);
    return;
  }
  // A pad code the design does not define would give the pad no copper:
  // refused before anything changes.
  if (code_ >= 0 && code_ < 240 && code_ != pad_->pad_code && !pad_code_defined(code_)) {
    show_error(ERR_SHAPE_PAD_CODES_UNDEFINED, std::string(shape_work_name), std::to_string(code_));
    if (QWidget* w = GetDlgItem(IDC_CODE)) w->setFocus();
    return;
  }
  const char* old_name = shape_work_pin_name(index_);
  if (number_ != old_name) {
    // Checked before anything changes: a refused number leaves the pad as it
    // was.
    if (!shape_pin_name_valid(number_.c_str())) {
      msgbox_warning("Enter a valid pad number.", this);
      if (QWidget* w = GetDlgItem(IDC_NUMBER)) w->setFocus();
      return;
    }
    if (strlist_find(shape_work_pin_names, number_.c_str(), shape_work_pad_count) >= 0) {
      show_error(ERR_PAD_NUMBER_TAKEN);
      if (QWidget* w = GetDlgItem(IDC_NUMBER)) w->setFocus();
      return;
    }
    if (!strlist_replace(shape_work_pin_names, SHAPE_PIN_NAMES_SIZE, number_.c_str(), index_,
                         shape_work_pad_count)) {
      show_error(ERR_PAD_NUMBER_TAKEN);
      return;
    }
  }
  if (code_ >= 0 && code_ < 240) pad_->pad_code = static_cast<uint8_t>(code_);
  pad_->rotation = static_cast<int16_t>(pad_rotation_degrees(rotation_) * 64);
  pad_->layers = mask_;
  EndDialog(ID_OK);
}

// ---- Place pads -------------------------------------------------------------------------------

CPlacePadsDlg::CPlacePadsDlg(QWidget* parent) : CDialogBase(IDD, "Place pads", parent) {
  QComboBox* code = MakeCombo(IDC_CODE);
  code->setMinimumWidth(chars_width(code, 24));
  QComboBox* rotation = MakeCombo(IDC_ROTATION);
  for (const char* r : kRotations) rotation->addItem(r);
  QLineEdit* number = MakeEdit(IDC_NUMBER);
  number->setMaxLength(SHAPE_PIN_NAME_MAX);
  connect(number, &QLineEdit::textEdited, number, [number](const QString& t) {
    const int at = number->cursorPosition();
    number->setText(t.toUpper());
    number->setCursorPosition(at);
  });
  QLineEdit* step = MakeEdit(IDC_STEP);
  QLineEdit* upto = MakeEdit(IDC_UPTO);
  for (QLineEdit* e : {number, step, upto}) e->setMinimumWidth(chars_width(e, 10));
  const int ids[4][2] = {{IDC_X_PITCH, IDC_X_PITCH_SPIN},
                         {IDC_Y_PITCH, IDC_Y_PITCH_SPIN},
                         {IDC_X, IDC_X_SPIN},
                         {IDC_Y, IDC_Y_SPIN}};
  QHBoxLayout* fields[4];
  for (int i = 0; i < 4; ++i) {
    edits_[i] = Named(new CDimensionEdit(this), ids[i][0]);
    edits_[i]->setMinimumWidth(chars_width(edits_[i], 12));
    fields[i] = dimension_field(edits_[i], Named(new CSpinArrows(this), ids[i][1]));
  }
  QCheckBox* fixed = MakeCheck(IDC_FIXED, "Use &fixed position");
  connect(fixed, &QCheckBox::clicked, this, [this] {
    if (UpdateData(true)) EnableFixed();
  });
  auto* grid = new QGridLayout;
  int row = 0;
  grid->addWidget(MakeLabel("Pad &code:", code), row, 0);
  grid->addWidget(code, row++, 1, 1, 2);
  grid->addWidget(MakeLabel("&Rotation:", rotation), row, 0);
  grid->addWidget(rotation, row++, 1, 1, 2);
  grid->addWidget(MakeLabel("Pad &number:", number), row, 0);
  grid->addWidget(number, row++, 1);
  grid->addWidget(MakeLabel("Pad &step:", step), row, 0);
  grid->addWidget(step, row, 1);
  grid->addWidget(new QLabel("(i.e. 2 to achieve 2, 4, 6, 8 etc.)", this), row++, 2);
  grid->addWidget(MakeLabel("&Upto:", upto), row, 0);
  grid->addWidget(upto, row++, 1);
  grid->addWidget(MakeLabel("X p&itch:", edits_[0]), row, 0);
  grid->addLayout(fields[0], row++, 1);
  grid->addWidget(MakeLabel("Y pi&tch:", edits_[1]), row, 0);
  grid->addLayout(fields[1], row++, 1);
  grid->addWidget(fixed, row++, 0, 1, 3);
  grid->addWidget(Named(MakeLabel("&X pos:", edits_[2]), IDC_X_LABEL), row, 0);
  grid->addLayout(fields[2], row++, 1);
  grid->addWidget(Named(MakeLabel("&Y pos:", edits_[3]), IDC_Y_LABEL), row, 0);
  grid->addLayout(fields[3], row++, 1);
  auto* apply = MakeButton(IDC_APPLY, "&Apply");
  OnButton(IDC_APPLY, [this] {
    if (UpdateData(true)) Place();
  });
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(grid, 1);
  layout->addLayout(
      button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"), apply}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  const int spins[4] = {IDC_X_PITCH_SPIN, IDC_Y_PITCH_SPIN, IDC_X_SPIN, IDC_Y_SPIN};
  for (int i = 0; i < 4; ++i)
    edits_[i]->AttachRange(ids[i][0], spins[i], this, FE_CLASS_DIMENSION, -27000, 27000);
}

void CPlacePadsDlg::OnInitDialog() {
  fill_pad_codes(Item<QComboBox>(IDC_CODE));
  code_ = shape_pad_code_get();
  const int angle = ((shape_pad_angle % kFullTurn) + kFullTurn) % kFullTurn;
  Item<QComboBox>(IDC_ROTATION)->setCurrentIndex(angle / kQuarter);
  if (!shape_edit_modified) kept.number = "1";
  number_ = kept.number;
  step_ = kept.step;
  x_pitch_ = kept.x_pitch;
  y_pitch_ = kept.y_pitch;
  int32_t start = 0;
  number_part(number_, &start);
  upto_ = start;
  CDialogBase::OnInitDialog();
  EnableFixed();
}

void CPlacePadsDlg::DoDataExchange(CDataExchange& dx) {
  DDX_CBIndex(dx, IDC_CODE, code_);
  DDX_Text(dx, IDC_STEP, step_);
  // A step below 1 would never reach the last number.
  DDV_MinMaxInt(dx, step_, 1, SHAPE_MAX_PINS);
  DDX_Text(dx, IDC_UPTO, upto_);
  DDV_MinMaxInt(dx, upto_, 0, 999999);
  DDX_Text(dx, IDC_NUMBER, number_);
  DDV_MaxChars(dx, number_, SHAPE_PIN_NAME_MAX);
  if (dx.Saving() && !shape_pin_name_valid(number_.c_str())) {
    dx.PrepareCtrl(IDC_NUMBER);
    msgbox_warning("Enter a valid pad number.", this);
    dx.Fail();
  }
  DDX_Dimension(dx, IDC_X_PITCH, x_pitch_);
  DDX_Dimension(dx, IDC_Y_PITCH, y_pitch_);
  DDX_Check(dx, IDC_FIXED, fixed_);
  DDX_Dimension(dx, IDC_X, x_);
  DDX_Dimension(dx, IDC_Y, y_);
}

void CPlacePadsDlg::EnableFixed() {
  const bool on = Item<QCheckBox>(IDC_FIXED)->isChecked();
  for (int id : {int{IDC_X}, int{IDC_Y}, int{IDC_X_LABEL}, int{IDC_Y_LABEL}, int{IDC_X_SPIN},
                 int{IDC_Y_SPIN}, int{IDC_APPLY}})
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(on);
}

int CPlacePadsDlg::Place() {
  if (code_ >= 0) shape_pad_code_set(code_);
  shape_pad_angle = Item<QComboBox>(IDC_ROTATION)->currentIndex() * kQuarter;
  kept.number = number_;
  kept.step = step_;
  int32_t start = 0;
  const std::string part = number_part(number_, &start);
  int x_letter = 0, y_letter = 0;
  int32_t x_pitch = 0, y_pitch = 0;
  edits_[0]->GetUnitValue(&x_letter, &x_pitch);
  edits_[1]->GetUnitValue(&y_letter, &y_pitch);
  char name[SHAPE_PIN_NAME_MAX + 1];
  std::snprintf(name, sizeof name, "%s", kept.number.c_str());
  const int pads_before = shape_work_pad_count;
  const int placed = shape_pad_row_place(fixed_, x_, y_, step_, name, start, upto_, x_pitch,
                                         static_cast<char>(x_letter), y_pitch,
                                         static_cast<char>(y_letter), part.empty() ? 0 : 1);
  // The next row goes on after the last pad placed.
  const bool any = shape_work_pad_count > pads_before ||
                   (fixed_ && strlist_find(shape_work_pin_names, name, shape_work_pad_count) >= 0);
  if (any && !part.empty() && placed) name_increment(name, step_, sizeof name);
  kept.number = name;
  kept.x_pitch = x_pitch_;
  kept.y_pitch = y_pitch_;
  return placed;
}

void CPlacePadsDlg::OnOK() {
  if (!UpdateData(true)) return;
  Place();
  EndDialog(ID_OK);
}
