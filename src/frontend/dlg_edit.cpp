/*
 * Turns what the user types or steps in a dialog field into engine lengths and back. Keys and
 * pasted text are filtered by character class and mask, while the spin arrows send a code to the
 * virtual OnVScroll, so one connection serves whole numbers and dimensions alike. The engine's
 * unit functions share a global board unit and sticky letter, so the letter is cleared or set
 * before a text is read for a limit check or for saving. Limits are in design units and are
 * compared only after conversion.
 */
#include "frontend/dlg_edit.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/db/units.h"
#include "frontend/dlg_base.h"
#include "frontend/qt_text.h"
#include "host/pump.h"
#include "libs/rtl/fmt.h"

namespace {

// Gives the letter that stands for a board unit; a unit that is neither mil nor millimetre counts
// as design units.
int letter_of_unit(int unit) { return unit == UNIT_MIL ? 'I' : unit == UNIT_MM ? 'M' : 'S'; }

// The first n characters of the edit's text (the engine's readers take texts
// of bounded length).
std::string edit_text(const QLineEdit* edit, size_t n) {
  std::string t = qt_to_latin1(edit->text());
  if (t.size() > n) t.resize(n);
  return t;
}

std::string trimmed(const char* s) {
  std::string t = s ? s : "";
  const size_t b = t.find_first_not_of(" \t");
  if (b == std::string::npos) return std::string();
  const size_t e = t.find_last_not_of(" \t");
  return t.substr(b, e - b + 1);
}

// Auto-repeat of the spin arrows.
constexpr int kRepeatDelayMs = 400;
constexpr int kRepeatMs = 60;

}  // namespace

// ---- Board unit scope -----------------------------------------------------------------

board_unit_scope::board_unit_scope(int unit) : old_(disp_unit) { disp_unit = unit; }
// Scopes may nest, because each one puts back the unit it found, and an early return restores it
// too.
board_unit_scope::~board_unit_scope() { disp_unit = old_; }

// ---- Spin arrows ------------------------------------------------------------------------

CSpinArrows::CSpinArrows(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  repeat_.setSingleShot(false);
  // The first timeout comes after kRepeatDelayMs and shortens the interval, so a held arrow steps
  // at 0, 400, 460, 520 ms and so on.
  connect(&repeat_, &QTimer::timeout, this, [this] {
    repeat_.setInterval(kRepeatMs);
    if (pressed_ >= 0) emit scrolled(pressed_);
  });
}

QSize CSpinArrows::sizeHint() const {
  const int h = fontMetrics().height() + 8;
  return QSize(std::max(12, h * 2 / 3), h);
}

void CSpinArrows::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int half = height() / 2;
  const QRect up(0, 0, width(), half);
  // The lower half takes the odd pixel: a height of 21 gives 10 above and 11 below, the same split
  // the mouse press uses.
  const QRect down(0, half, width(), height() - half);
  for (int i = 0; i < 2; ++i) {
    QStyleOption opt;
    opt.initFrom(this);
    opt.rect = i == 0 ? up : down;
    opt.state |= QStyle::State_Raised;
    if (pressed_ == i) opt.state |= QStyle::State_Sunken;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &opt, &p, this);
    opt.rect = opt.rect.adjusted(2, 1, -2, -1);
    style()->drawPrimitive(i == 0 ? QStyle::PE_IndicatorArrowUp : QStyle::PE_IndicatorArrowDown,
                           &opt, &p, this);
  }
}

void CSpinArrows::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  // Set before the timer starts and the signal goes out, since both the repeat and the painting
  // read pressed_.
  pressed_ = event->position().y() < height() / 2 ? 0 : 1;
  update();
  repeat_.start(kRepeatDelayMs);
  emit scrolled(pressed_);
}

void CSpinArrows::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  pressed_ = -1;
  repeat_.stop();
  update();
}

// ---- Filtered edit --------------------------------------------------------------------

CFilteredEdit::CFilteredEdit(QWidget* parent) : QLineEdit(parent) {
  setValidator(new filter_validator(this));
}

CFilteredEdit::~CFilteredEdit() = default;

int CFilteredEdit::Id() const {
  bool ok = false;
  const int id = objectName().toInt(&ok);
  return ok ? id : 0;
}

int CFilteredEdit::Attach(int id, int spin_id, CDialogBase* parent, uint16_t class_mask) {
  // The mask is kept before the control is looked up, so it filters typing even when 0 is
  // returned.
  class_mask_ = class_mask;
  if (!parent || parent->GetDlgItem(id) != this) return 0;
  // Without this, attaching twice to the same arrows would step the value twice for one click.
  if (spin_connection_) disconnect(spin_connection_);
  if (spin_id != 0) {
    if (auto* spin = qobject_cast<CSpinArrows*>(parent->GetDlgItem(spin_id))) {
      spin->SetBuddy(this);
      spin_connection_ = connect(spin, &CSpinArrows::scrolled, this, [this](int code) {
        if (code == 0 || code == 1) OnVScroll(code);
      });
    }
  }
  return 1;
}

uint16_t CFilteredEdit::CharClass(unsigned char c) const {
  // FE_CLASS_CONTROL has all bits set, so control characters pass any mask that is not 0.
  if (c < 32) return FE_CLASS_CONTROL;
  if (c >= '0' && c <= '9') return FE_CLASS_DIGIT;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return FE_CLASS_LETTER;
  if (c == '.') return FE_CLASS_POINT;
  if (c == '-') return FE_CLASS_MINUS;
  return FE_CLASS_OTHER;
}

void CFilteredEdit::OnInvalidChar() {
  emit invalidInput(Id());
  beep();
}

void CFilteredEdit::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  // Keys without a character (arrows, Delete, ...) and control characters
  // (Backspace, Enter, Ctrl+V, ...) always pass.
  bool refused = false;
  for (QChar ch : text) {
    const char16_t u = ch.unicode();
    // Characters beyond Latin-1 are tested as 0x80, which falls into FE_CLASS_OTHER, instead of
    // being cut to a low byte that could look like a digit.
    const unsigned char c = u > 255 ? 0x80 : static_cast<unsigned char>(u);
    if (u >= 32 && !Admits(c)) refused = true;
  }
  if (refused) {
    // Accepting the event keeps the refused key from travelling on to the parent dialog.
    event->accept();
    OnInvalidChar();
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// Repairs the text instead of rejecting it, hence the constant Acceptable. With a digits-only
// mask, "1a2" with the cursor at 3 becomes "12" with the cursor at 2.
QValidator::State CFilteredEdit::filter_validator::validate(QString& input, int& pos) const {
  QString kept;
  kept.reserve(input.size());
  int new_pos = pos;
  for (int i = 0; i < input.size(); ++i) {
    const char16_t u = input[i].unicode();
    const unsigned char c = u > 255 ? 0x80 : static_cast<unsigned char>(u);
    if (u < 32 || edit_->Admits(c)) {
      // Only characters dropped before the cursor move it back; those after it leave its place
      // unchanged.
      kept.append(input[i]);
    } else if (i < pos) {
      --new_pos;
    }
  }
  if (kept.size() != input.size()) {
    input = kept;
    pos = new_pos;
    // Only what the user pasted or dropped is announced.
    if (edit_->hasFocus()) edit_->OnInvalidChar();
  }
  return Acceptable;
}

void CFilteredEdit::FocusAndSelect() {
  setFocus(Qt::OtherFocusReason);
  selectAll();
}

void CFilteredEdit::OnVScroll(int code) {
  if (code != 0 && code != 1) return;
  const bool with_minus = (class_mask_ & FE_CLASS_MINUS) != 0;
  // The bounds apply to the value before the step, so the results stay within 0..65535, or
  // -32768..32767 when a minus is admitted.
  const int64_t low = with_minus ? -32767 : 1;
  const int64_t high = with_minus ? 32766 : 65534;
  bool ok = false;
  // A blank text or one that is no whole number leaves ok false, so nothing is stepped and the
  // edit beeps.
  const int64_t v = text().trimmed().toLongLong(&ok);
  bool stepped = false;
  if (ok && v >= low && v <= high) {
    if (code == 0 && (!range_enabled_ || v < int_max_)) {
      setText(QString::number(v + 1));
      stepped = true;
    } else if (code == 1 && (!range_enabled_ || v > int_min_)) {
      setText(QString::number(v - 1));
      stepped = true;
    }
  }
  if (!stepped) OnInvalidChar();
  FocusAndSelect();
}

// ---- Dimension edit -------------------------------------------------------------------

CDimensionEdit::CDimensionEdit(QWidget* parent) : CFilteredEdit(parent) {}

CDimensionEdit::~CDimensionEdit() = default;

int CDimensionEdit::AttachRange(int id, int spin_id, CDialogBase* parent, uint16_t class_mask,
                                int32_t min, int32_t max) {
  min_ = min;
  max_ = max;
  range_enabled_ = true;
  return Attach(id, spin_id, parent, class_mask);
}

uint16_t CDimensionEdit::CharClass(unsigned char c) const {
  if (c < 32) return FE_CLASS_CONTROL;
  // Digits, point and minus all share the one dimension class here, so a mask of FE_CLASS_DIGIT
  // alone would refuse even '5'; the mask needs FE_CLASS_DIMENSION.
  if (c != 0 && std::strchr("IiMmSs. 0123456789-", c) != nullptr) return FE_CLASS_DIMENSION;
  return FE_CLASS_OTHER;
}

void CDimensionEdit::GetUnitValue(int* letter, int32_t* value) const {
  const std::string t = edit_text(this, 254);
  const int32_t v = unit_value_from_text(t.c_str());
  if (value) *value = v;
  // Must follow the reading above, because coord_letter_given() tells about the text read last. A
  // text without its own letter reports the board unit's letter.
  if (letter) *letter = coord_letter_given() ? unit_letter_get() : letter_of_unit(disp_unit);
}

char* CDimensionEdit::FormatLimit(int32_t value, char* buffer, size_t size, int letter) {
  if (buffer == nullptr || size == 0) return buffer;
  char num[COORD_TEXT_SIZE];
  switch (letter) {
    case 'I':
      str_format_n(buffer, size, "I %s", units_to_mil_text(value, num, 1));
      break;
    case 'M':
      str_format_n(buffer, size, "M %s", units_to_mm_text(value, num, 1));
      break;
    default:
      str_format_n(buffer, size, "%d", value);
      break;
  }
  return buffer;
}

std::string CDimensionEdit::FormatLimit(int32_t value, int letter) {
  // The extra room holds the letter and the blank put before the number.
  char b[COORD_TEXT_SIZE + 4];
  return FormatLimit(value, b, sizeof b, letter);
}

void CDimensionEdit::OnVScroll(int code) {
  if (code != 0 && code != 1) return;
  int letter = 'S';
  int32_t v = 0;
  GetUnitValue(&letter, &v);
  // The letter that applied becomes the sticky one, so that a result written
  // without its letter is read back in the same unit.
  unit_letter_set(letter);
  // Millimetre values count in hundredths, so 100 is one whole millimetre: "M 2.50" is 250 and one
  // step up makes it 350.
  const int64_t step = letter == 'M' ? 100 : 1;
  // The sum is made in 64 bits because a step at the end of the 32-bit range would overflow. The
  // clamp is symmetric and so leaves out the lowest 32-bit value, which cannot be negated.
  int64_t n = static_cast<int64_t>(v) + (code == 0 ? step : -step);
  n = std::clamp<int64_t>(n, -std::numeric_limits<int32_t>::max(),
                          std::numeric_limits<int32_t>::max());
  std::string t = unit_value_to_text(letter, static_cast<int32_t>(n));
  bool limited = false;
  if (range_enabled_) {
    // n counts in the unit of the letter but the limits are design units, so the new text is read
    // back before it is compared.
    const int32_t units = coord_from_text(t.c_str());
    if (units < min_) {
      t = FormatLimit(min_, letter);
      limited = true;
    } else if (units > max_) {
      t = FormatLimit(max_, letter);
      limited = true;
    }
  }
  setText(qt_from_latin1(t));
  if (limited) OnInvalidChar();
  FocusAndSelect();
}

bool CDimensionEdit::OnKillFocus() {
  if (!range_enabled_) return true;
  const std::string t = edit_text(this, 80);
  // Clears the letter left by an earlier text; otherwise a bare number would be read in that unit
  // and not in the board unit.
  unit_letter_set(0);
  const int32_t v = coord_from_text(t.c_str());
  if (v >= min_ && v <= max_) return true;
  setText(qt_from_latin1(FormatLimit(v < min_ ? min_ : max_, unit_letter_get())));
  OnInvalidChar();
  return false;
}

void CDimensionEdit::focusOutEvent(QFocusEvent* event) {
  CFilteredEdit::focusOutEvent(event);
  // The result is ignored: a value out of range is replaced, but the focus still moves on.
  OnKillFocus();
}

// ---- Data exchange ------------------------------------------------------------------------

void DDX_Dimension(CDataExchange& dx, int id, int32_t& value) {
  QLineEdit* edit = dx.PrepareEditCtrl(id);
  if (!edit) return;
  if (!dx.Saving()) {
    if (value == -1) return;
    char b[64];
    coord_to_text(value, b, 1);
    edit->setText(qt_from_latin1(b));
    return;
  }
  std::string t = edit_text(edit, 63);
  const size_t first = t.find_first_not_of(' ');
  t = first == std::string::npos ? std::string() : t.substr(first);
  unit_letter_set(0);
  // The step above strips only blanks, so this test also catches a text of tabs and stores 0
  // without asking the engine.
  if (trimmed(t.c_str()).empty()) {
    value = 0;
    return;
  }
  const int32_t v = coord_from_text(t.c_str());
  // A plain line edit, or a dimension edit attached without limits, skips the check and passes its
  // value on unchecked.
  if (auto* dim = qobject_cast<CDimensionEdit*>(edit); dim && dim->RangeEnabled()) {
    if (v < dim->Min() || v > dim->Max()) {
      const int letter = unit_letter_get();
      dim->setText(qt_from_latin1(
          CDimensionEdit::FormatLimit(v < dim->Min() ? dim->Min() : dim->Max(), letter)));
      dim->OnInvalidChar();
      dx.Fail();
    }
  }
  value = v;
}

// ---- Grid-size list ---------------------------------------------------------------------

void CGridSizeList::Fill() {
  RemoveAll();
  for (int i = 0; grid_step(i) != 0; ++i) {
    char mil[32], inch[32], mm[32];
    grid_text_mil(i, mil, sizeof mil);
    grid_text_inch(i, inch, sizeof inch);
    grid_text_mm(i, mm, sizeof mm);
    AddEntry(mil, inch, mm, grid_step(i));
  }
}

void CGridSizeList::AddEntry(const char* mil, const char* inch, const char* metric, int32_t value) {
  entries_.push_back(entry{trimmed(mil), trimmed(inch), trimmed(metric), value});
}

std::string CGridSizeList::GetEntryText(int index, int column) const {
  if (index < 0 || index >= Count() || column < 0 || column > 2) return std::string();
  const entry& e = entries_[static_cast<size_t>(index)];
  std::string t = column == 0 ? e.mil : column == 1 ? e.inch : e.metric;
  if (t.size() > 12) t.resize(12);
  // Pads on the left, so "25" becomes ten blanks and "25", and a column lines up in a fixed-width
  // font.
  return std::string(12 - t.size(), ' ') + t;
}

void CGridSizeList::BindCombo(QComboBox* combo, int column) {
  combo_ = combo;
  if (!combo) return;
  combo->clear();
  if (combo->isEditable()) combo->setInsertPolicy(QComboBox::NoInsert);
  // Items are added in entry order, because GetValue and SetValue use the combo index as the entry
  // index. Entries added later do not show until the combo is bound again.
  for (int i = 0; i < Count(); ++i) combo->addItem(qt_from_latin1(GetEntryText(i, column)));
}

int32_t CGridSizeList::GetValue(int unit) const {
  if (!combo_) return 0;
  const int sel = combo_->currentIndex();
  // An editable combo can keep its current index while the user types, so the index counts only if
  // the field still shows that item's text.
  const bool typed =
      combo_->isEditable() && sel >= 0 && combo_->currentText() != combo_->itemText(sel);
  if (sel >= 0 && sel < Count() && !typed) return entries_[static_cast<size_t>(sel)].value;
  std::string t = qt_to_latin1(combo_->currentText());
  if (t.size() > 63) t.resize(63);
  // Lives until after the return value is computed, so the text is read in the given unit and the
  // board unit is then restored.
  board_unit_scope scope(unit);
  unit_letter_set(0);
  return coord_from_text(t.c_str());
}

void CGridSizeList::SetValue(int32_t value, int unit) {
  if (!combo_) return;
  for (int i = 0; i < Count(); ++i) {
    // The count test skips entries the combo does not hold, such as those added after it was
    // bound.
    if (entries_[static_cast<size_t>(i)].value == value && i < combo_->count()) {
      combo_->setCurrentIndex(i);
      return;
    }
  }
  char b[COORD_TEXT_SIZE];
  {
    board_unit_scope scope(unit);
    coord_to_text(value, b, 1);
  }
  // Deselecting empties the edit field, so it has to come before the text is set. A combo that is
  // not editable just ends with no selection.
  combo_->setCurrentIndex(-1);
  if (combo_->isEditable()) combo_->setEditText(qt_from_latin1(b));
}

// The bound combo keeps its items; GetValue then finds no entry for the index and reads the shown
// text instead.
void CGridSizeList::RemoveAll() { entries_.clear(); }
