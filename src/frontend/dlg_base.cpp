/*
 * Runs modal dialogs on Qt widgets and moves data between their controls and their members.
 * DoModal fills the controls through OnInitDialog, then waits in an event loop until EndDialog
 * records a result and makes Qt emit finished. Clicks, Esc and the close box meet in OnCommand,
 * which leads to OnOK, OnCancel or a registered handler. UpdateData hands one CDataExchange to
 * DoDataExchange; the DDX and DDV helpers find controls by id, and a failed check leaves by an
 * exception that UpdateData turns into false. A DDV call has to follow the DDX call of its value,
 * because both rely on the control prepared last.
 */
#include "frontend/dlg_base.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "frontend/qt_text.h"
#include "host/prompts.h"
#include "libs/rtl/fmt.h"

namespace {

int modal_depth = 0;

// Counts a modal showing for dlg_modal_depth.
struct modal_count {
  modal_count() { ++modal_depth; }
  ~modal_count() { --modal_depth; }
  modal_count(const modal_count&) = delete;
  modal_count& operator=(const modal_count&) = delete;
};

void warn(const std::string& text) { msgbox_warning(text.c_str()); }

// A decimal integer with blanks around it and an optional sign; false when
// the text holds anything else or the number leaves [min, max].
bool parse_integer(const std::string& text, int64_t min, int64_t max, int64_t* out) {
  const char* s = text.c_str();
  while (*s == ' ' || *s == '\t') ++s;
  bool neg = false;
  // Steps past either sign but sets neg for '-' alone. A second sign, or a sign with no digit
  // after it, fails the digit test below.
  if (*s == '-' || *s == '+') neg = *s++ == '-';
  if (*s < '0' || *s > '9') return false;
  int64_t v = 0;
  while (*s >= '0' && *s <= '9') {
    v = v * 10 + (*s++ - '0');
    // Tested after each digit, so v is at most 2^40 before the next multiplication and cannot
    // overflow 64 bits. 4294967296 gets through here and is refused by the max test when the
    // target is a uint32_t.
    if (v > int64_t{1} << 40) return false;  // far beyond every 32-bit range
  }
  while (*s == ' ' || *s == '\t') ++s;
  if (*s != '\0') return false;
  if (neg) v = -v;
  if (v < min || v > max) return false;
  *out = v;
  return true;
}

bool parse_double(const std::string& text, double* out) {
  const char* s = text.c_str();
  while (*s == ' ' || *s == '\t') ++s;
  if (*s == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(s, &end);
  // strtod also accepts "inf" and "nan", which isfinite refuses; errno had to be cleared first
  // because strtod sets it on a range error but never resets it.
  if (end == s || errno == ERANGE || !std::isfinite(v)) return false;
  while (*end == ' ' || *end == '\t') ++end;
  if (*end != '\0') return false;
  *out = v;
  return true;
}

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 shows as 0.3, not
// 0.30000000000000004.
std::string format_double(double v) { return QString::number(v, 'g', 15).toStdString(); }

}  // namespace

// Named writes this form and GetDlgItem searches for it, so both must go through here.
QString dlg_id_name(int id) { return QString::number(id); }

int dlg_modal_depth() { return modal_depth; }

// Tries the widget classes in turn; check boxes and radio buttons are covered by QAbstractButton.
// A null or other widget gives an empty string.
std::string dlg_text(const QWidget* w) {
  if (auto* e = qobject_cast<const QLineEdit*>(w)) return qt_to_latin1(e->text());
  if (auto* c = qobject_cast<const QComboBox*>(w)) return qt_to_latin1(c->currentText());
  if (auto* b = qobject_cast<const QAbstractButton*>(w)) return qt_to_latin1(b->text());
  if (auto* l = qobject_cast<const QLabel*>(w)) return qt_to_latin1(l->text());
  return std::string();
}

void dlg_set_text(QWidget* w, const std::string& text) {
  const QString t = qt_from_latin1(text);
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(t);
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // A list that cannot be edited is left alone here; its selection is set by DDX_CBIndex or
    // DDX_CBString.
    if (c->isEditable()) c->setEditText(t);
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    b->setText(t);
  } else if (auto* l = qobject_cast<QLabel*>(w)) {
    l->setText(t);
  }
}

// ---- Messages ---------------------------------------------------------------------------

std::string dlg_msg_integer() { return "Enter a whole number."; }
std::string dlg_msg_integer_range(int64_t min, int64_t max) {
  return str_format_string("Enter a whole number from %d to %d.", min, max);
}
std::string dlg_msg_number() { return "Enter a number."; }
std::string dlg_msg_number_range(double min, double max) {
  // Uses the same formatting as the fields, so the limits read the way a loaded value does.
  return "Enter a number from " + format_double(min) + " to " + format_double(max) + ".";
}
std::string dlg_msg_max_chars(int n) {
  return str_format_string("Enter at most %d characters.", n);
}

// ---- Data exchange ---------------------------------------------------------------------

QWidget* CDataExchange::PrepareCtrl(int id) {
  QWidget* w = dialog_->GetDlgItem(id);
  // An id without a control leaves the previous one in place, so a later Fail still has somewhere
  // to put the focus.
  if (w) last_ = w;
  return w;
}

QLineEdit* CDataExchange::PrepareEditCtrl(int id) {
  return qobject_cast<QLineEdit*>(PrepareCtrl(id));
}

// Throws rather than returns, which skips the rest of DoDataExchange. Members read before the
// failure keep their new values; the one at fault and those after it are not assigned by the
// exchange.
void CDataExchange::Fail() {
  if (save_ && last_) {
    last_->setFocus(Qt::OtherFocusReason);
    // With the text selected, the user's next typing replaces the refused entry.
    if (auto* e = qobject_cast<QLineEdit*>(last_)) e->selectAll();
  }
  throw dlg_exchange_failed{};
}

namespace {

// Reads an integer field of a type; fails the exchange with the message.
template <class T>
void ddx_integer(CDataExchange& dx, int id, T& value) {
  QWidget* w = dx.PrepareCtrl(id);
  // A control the dialog does not have is skipped, and the member stays as it was.
  if (!w) return;
  if (!dx.Saving()) {
    dlg_set_text(w, std::to_string(value));
    return;
  }
  int64_t v = 0;
  // The limits of T do the range check: "-1" is refused for uint32_t because its minimum is 0, yet
  // accepted for int32_t.
  if (!parse_integer(dlg_text(w), std::numeric_limits<T>::min(), std::numeric_limits<T>::max(),
                     &v)) {
    warn(dlg_msg_integer());
    dx.Fail();
  }
  // Reached only after a successful parse, since Fail does not return; the cast cannot lose digits
  // because v lies within T's limits.
  value = static_cast<T>(v);
}

}  // namespace

void DDX_Text(CDataExchange& dx, int id, int32_t& value) { ddx_integer(dx, id, value); }
void DDX_Text(CDataExchange& dx, int id, uint32_t& value) { ddx_integer(dx, id, value); }

void DDX_Text(CDataExchange& dx, int id, double& value) {
  QWidget* w = dx.PrepareCtrl(id);
  if (!w) return;
  if (!dx.Saving()) {
    dlg_set_text(w, format_double(value));
    return;
  }
  double v = 0;
  if (!parse_double(dlg_text(w), &v)) {
    warn(dlg_msg_number());
    dx.Fail();
  }
  value = v;
}

void DDX_Text(CDataExchange& dx, int id, std::string& value) {
  QWidget* w = dx.PrepareCtrl(id);
  if (!w) return;
  if (dx.Saving())
    value = dlg_text(w);
  else
    dlg_set_text(w, value);
}

void DDV_MinMaxInt(CDataExchange& dx, int32_t value, int32_t min, int32_t max) {
  // Both limits are allowed values. When loading, nothing is checked, so a member out of range is
  // still shown.
  if (!dx.Saving() || (value >= min && value <= max)) return;
  warn(dlg_msg_integer_range(min, max));
  dx.Fail();
}

void DDV_MinMaxUInt(CDataExchange& dx, uint32_t value, uint32_t min, uint32_t max) {
  if (!dx.Saving() || (value >= min && value <= max)) return;
  warn(dlg_msg_integer_range(min, max));
  dx.Fail();
}

void DDV_MinMaxDouble(CDataExchange& dx, double value, double min, double max) {
  if (!dx.Saving() || (value >= min && value <= max)) return;
  warn(dlg_msg_number_range(min, max));
  dx.Fail();
}

void DDV_MaxChars(CDataExchange& dx, const std::string& value, int n) {
  if (!dx.Saving()) {
    // Acts on the control prepared last, so this must come right after the DDX_Text of the same
    // edit. QLineEdit cuts text that is already longer than the new limit, so a loaded value may
    // be shown shortened.
    if (auto* e = qobject_cast<QLineEdit*>(dx.LastControl())) e->setMaxLength(n);
    return;
  }
  // Still needed when saving, as a control other than a line edit got no limit while loading.
  if (static_cast<int>(value.size()) <= n) return;
  warn(dlg_msg_max_chars(n));
  dx.Fail();
}

void DDX_Check(CDataExchange& dx, int id, int& value) {
  auto* box = qobject_cast<QCheckBox*>(dx.PrepareCtrl(id));
  if (!box) return;
  if (dx.Saving()) {
    const Qt::CheckState s = box->checkState();
    value = s == Qt::Checked ? 1 : s == Qt::PartiallyChecked ? 2 : 0;
    return;
  }
  // On a two-state box the value 2 falls to the other branch and shows as checked, so the next
  // save turns it into 1.
  if (value == 2 && box->isTristate())
    box->setCheckState(Qt::PartiallyChecked);
  else
    box->setCheckState(value != 0 ? Qt::Checked : Qt::Unchecked);
}

void DDX_Radio(CDataExchange& dx, int first_id, int& value) {
  if (!dx.PrepareCtrl(first_id)) return;
  const std::vector<QRadioButton*>& group = dx.Dialog()->RadioGroup(first_id);
  if (dx.Saving()) {
    // Stays -1 when no button is checked or the group is unknown.
    value = -1;
    for (size_t i = 0; i < group.size(); ++i)
      if (group[i]->isChecked()) value = static_cast<int>(i);
    return;
  }
  // Clearing every button needs the group's exclusivity off for a moment.
  QButtonGroup* bg = group.empty() ? nullptr : group.front()->group();
  if (bg) bg->setExclusive(false);
  // The value is a position in the group, not an id: 1 checks the second button, while -1 or a
  // value past the end clears them all.
  for (size_t i = 0; i < group.size(); ++i) group[i]->setChecked(static_cast<int>(i) == value);
  if (bg) bg->setExclusive(true);
}

void DDX_CBIndex(CDataExchange& dx, int id, int& value) {
  auto* combo = qobject_cast<QComboBox*>(dx.PrepareCtrl(id));
  if (!combo) return;
  if (dx.Saving()) {
    value = combo->currentIndex();
    // A typed text that no entry shows is no selection.
    if (value >= 0 && combo->isEditable() && combo->currentText() != combo->itemText(value))
      value = -1;
    return;
  }
  // An index outside the list clears the selection: with three entries, 0 to 2 select and 3
  // becomes -1.
  combo->setCurrentIndex(value >= 0 && value < combo->count() ? value : -1);
}

void DDX_CBString(CDataExchange& dx, int id, std::string& value) {
  auto* combo = qobject_cast<QComboBox*>(dx.PrepareCtrl(id));
  if (!combo) return;
  if (dx.Saving()) {
    value = qt_to_latin1(combo->currentText());
    return;
  }
  const QString t = qt_from_latin1(value);
  if (combo->isEditable()) {
    // The field shows the text itself; an entry equal to it is selected.
    int found = -1;
    for (int i = 0; i < combo->count() && found < 0; ++i)
      if (QString::compare(combo->itemText(i), t, Qt::CaseInsensitive) == 0) found = i;
    // Must come before setEditText: changing the index also rewrites the edit field, so the
    // reverse order would replace the member's text with the entry's, or clear it for -1.
    combo->setCurrentIndex(found);
    combo->setEditText(t);
    return;
  }
  // A list selects the first entry that starts with the text.
  int found = -1;
  // List order decides, not the best match: with "Net10" before "Net1", the text "Net1" selects
  // "Net10".
  for (int i = 0; i < combo->count() && found < 0; ++i)
    if (combo->itemText(i).startsWith(t, Qt::CaseInsensitive)) found = i;
  combo->setCurrentIndex(found);
}

// ---- The dialog ------------------------------------------------------------------------

CDialogBase::CDialogBase(int template_id, const char* title, QWidget* parent)
    : QDialog(parent), template_id_(template_id) {
  setObjectName(QString("dialog %1").arg(template_id));
  setWindowTitle(qt_from_latin1(title));
  // No "?" button in the title bar; the size follows the layout.
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

CDialogBase::~CDialogBase() = default;

// Runs one showing from fill to result. The result starts as ID_CANCEL, so a showing that stops
// without EndDialog counts as cancelled.
int CDialogBase::DoModal() {
  if (in_modal_) return ID_CANCEL;  // never two showings of one object at once
  // A handler may delete the dialog while the loop runs; this pointer then turns null, and no
  // member may be touched after that.
  QPointer<CDialogBase> alive(this);
  // Counts from before OnInitDialog, so the front end is already busy while the controls are
  // filled; the destructor takes the count back on every way out.
  modal_count count;
  result_ = ID_CANCEL;
  ended_ = false;
  ++showings_;
  in_modal_ = true;
  OnInitDialog();
  emit initialized();
  // OnInitDialog or a slot of initialized may already have called EndDialog; the dialog is then
  // never shown and its result is returned directly.
  if (alive && !ended_) {
    setWindowModality(Qt::ApplicationModal);
    adjustSize();
    show();
    activateWindow();
    if (!ended_) {
      // A loop of our own rather than QDialog::exec: exec ends when the dialog
      // hides, and RunEngineInput must hide it while the user picks.
      QEventLoop loop;
      connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
      // A deleted dialog does not emit finished, so without this connection the loop would go on
      // waiting.
      connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
      // Calling quit on a loop that has not started has no effect, so an end that came earlier
      // must be caught here or exec would wait for good.
      if (!ended_) loop.exec(QEventLoop::DialogExec);
    }
  }
  if (!alive) return ID_CANCEL;
  in_modal_ = false;
  if (isVisible()) hide();
  return result_;
}

// Sets both fields before done, because done emits finished and code reacting to it may read them.
// Qt sees Accepted for any id but ID_CANCEL, pick buttons included; the id itself travels in
// result_.
void CDialogBase::EndDialog(int result) {
  result_ = result;
  ended_ = true;
  QDialog::done(result == ID_CANCEL ? QDialog::Rejected : QDialog::Accepted);
}

// Catches just the exchange's own exception; anything else thrown by DoDataExchange passes on to
// the caller.
bool CDialogBase::UpdateData(bool save) {
  CDataExchange dx(this, save);
  try {
    DoDataExchange(dx);
  } catch (const dlg_exchange_failed&) {
    return false;
  }
  return true;
}

QWidget* CDialogBase::GetDlgItem(int id) const {
  // Searches recursively because controls placed in a group box become its children rather than
  // the dialog's. Ids must be unique within a dialog for the result to be definite.
  return findChild<QWidget*>(dlg_id_name(id), Qt::FindChildrenRecursively);
}

const std::vector<QRadioButton*>& CDialogBase::RadioGroup(int first_id) const {
  // Gives an unknown group something lasting to refer to, since the method returns a reference.
  static const std::vector<QRadioButton*> none;
  auto it = radio_groups_.find(first_id);
  return it == radio_groups_.end() ? none : it->second;
}

int CDialogBase::RunEngineInput(const std::function<int()>& input) {
  if (!input) return 0;
  QPointer<CDialogBase> alive(this);
  // Noted before hiding, so that the focus can go back to the same control afterwards.
  QWidget* focus = focusWidget();
  const bool shown = isVisible();
  if (shown) hide();
  const int r = input();
  // The input may have ended or deleted the dialog; showing it again is right only if it was
  // visible before and its showing still runs.
  if (alive && shown && in_modal_ && !ended_) {
    show();
    activateWindow();
    if (focus) focus->setFocus(Qt::OtherFocusReason);
  }
  return r;
}

void CDialogBase::OnInitDialog() { UpdateData(false); }

// When a check fails the dialog stays open, with the focus on the control Fail chose.
void CDialogBase::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(ID_OK);
}

// Skips UpdateData, so entries made since the last save do not reach the members.
void CDialogBase::OnCancel() { EndDialog(ID_CANCEL); }

// The one path for clicks, PressButton, Esc and the close box, so an override sees them all. ID_OK
// and ID_CANCEL return before the map is searched, which means a handler registered for them is
// not run here; an id without a handler is ignored.
void CDialogBase::OnCommand(int id) {
  if (id == ID_OK) {
    OnOK();
    return;
  }
  if (id == ID_CANCEL) {
    OnCancel();
    return;
  }
  auto it = handlers_.find(id);
  if (it != handlers_.end() && it->second) it->second();
}

// Registering an id again replaces its earlier handler.
void CDialogBase::OnButton(int id, std::function<void()> handler) {
  handlers_[id] = std::move(handler);
}

// QDialog's own reject would finish the dialog without setting result_ and ended_ and without
// giving OnCancel a say.
void CDialogBase::reject() {
  // Esc and the close box are the Cancel button.
  OnCommand(ID_CANCEL);
}

void CDialogBase::closeEvent(QCloseEvent* event) {
  // Once EndDialog has run, or outside a showing, Qt closes the window as usual; cancelling again
  // would overwrite the result.
  if (!in_modal_ || ended_) {
    QDialog::closeEvent(event);
    return;
  }
  // The close box of a showing is its Cancel button.
  event->ignore();
  OnCommand(ID_CANCEL);
}

QPushButton* CDialogBase::MakeButton(int id, const QString& text, bool is_default) {
  auto* b = Named(new QPushButton(text, this), id);
  // Push buttons in a QDialog are auto-default by default, so Enter would press the focused one
  // instead of the button chosen as default.
  b->setAutoDefault(false);
  b->setDefault(is_default);
  connect(b, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
  return b;
}

QLineEdit* CDialogBase::MakeEdit(int id, bool read_only) {
  auto* e = Named(new QLineEdit(this), id);
  e->setReadOnly(read_only);
  return e;
}

QCheckBox* CDialogBase::MakeCheck(int id, const QString& text) {
  return Named(new QCheckBox(text, this), id);
}

QComboBox* CDialogBase::MakeCombo(int id, bool editable) {
  auto* c = Named(new QComboBox(this), id);
  c->setEditable(editable);
  // Otherwise Enter in the edit field would add the typed text to the list as a new entry.
  if (editable) c->setInsertPolicy(QComboBox::NoInsert);
  return c;
}

QLabel* CDialogBase::MakeLabel(const QString& text, QWidget* buddy) {
  auto* l = new QLabel(text, this);
  // With a buddy, the label's "&" shortcut moves the focus to that control.
  if (buddy) l->setBuddy(buddy);
  return l;
}

std::vector<QRadioButton*> CDialogBase::MakeRadioGroup(int first_id,
                                                       const std::vector<QString>& texts) {
  std::vector<std::pair<int, QString>> buttons;
  for (size_t i = 0; i < texts.size(); ++i)
    buttons.emplace_back(first_id + static_cast<int>(i), texts[i]);
  return MakeRadioGroup(buttons);
}

std::vector<QRadioButton*> CDialogBase::MakeRadioGroup(
    const std::vector<std::pair<int, QString>>& buttons) {
  std::vector<QRadioButton*> out;
  if (buttons.empty()) return out;
  auto* group = new QButtonGroup(this);
  for (const auto& [id, text] : buttons) {
    auto* r = Named(new QRadioButton(text, this), id);
    group->addButton(r);
    out.push_back(r);
  }
  // Keyed by the first button's id, which DDX_Radio must be given; the order of the pairs fixes
  // the indexes it reads and writes.
  radio_groups_[buttons.front().first] = out;
  return out;
}

// ---- Layout pieces -------------------------------------------------------------------------

QHBoxLayout* dimension_field(QWidget* edit, QWidget* spin) {
  auto* h = new QHBoxLayout;
  h->setSpacing(0);
  // The edit takes the spare width while the arrows keep their own size.
  h->addWidget(edit, 1);
  h->addWidget(spin);
  return h;
}

QVBoxLayout* button_column(std::initializer_list<QPushButton*> buttons) {
  auto* v = new QVBoxLayout;
  for (QPushButton* b : buttons) v->addWidget(b);
  // The stretch takes up spare height below, keeping the buttons together at the top.
  v->addStretch(1);
  return v;
}

// Measures n zeros in the widget's font and adds 16 pixels: with zeros 8 pixels wide, n = 20 gives
// 176.
int chars_width(const QWidget* w, int n) {
  return w->fontMetrics().horizontalAdvance(QString(n, QChar('0'))) + 16;
}
