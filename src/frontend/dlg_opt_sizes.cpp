/*
 * The page edits a copy of the defined trace codes, of which one at a time is open in the two
 * fields. The open code's values live in width_ and clearance_ and reach table_ only through
 * SetEntry, when another code is chosen or the page is applied. Whatever looks at the whole table
 * must therefore take the selected entry from those two members. The row in the combo box and the
 * index in table_ are the same number, while the trace code itself is kept in the entry.
 */
#include "frontend/dlg_opt_sizes.h"

#include <QComboBox>
#include <QDockWidget>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <cstdio>

#include "engine/db/tech.h"
#include "engine/db/units.h"
#include "engine/edit/options_edit.h"
#include "frontend/dlg_edit.h"
#include "frontend/qt_text.h"
#include "frontend/zb_frame.h"
#include "host/prompts.h"

std::string trace_sizes_negative_message() {
  std::string text = "Negative value(s) not allowed for %1";
  text.replace(text.find("%1"), 2, "trace sizes");
  return text;
}

CParmTraceSizes::CParmTraceSizes() : CPropertyPage(IDD, "Trace sizes") {
  auto* layout = new QVBoxLayout(this);
  auto* outer = new QGroupBox("Edit trace sizes:", this);
  auto* o = new QVBoxLayout(outer);
  auto* select = new QGroupBox("Select trace code", outer);
  auto* s = new QVBoxLayout(select);
  codes_ = MakeCombo(IDC_CODES);
  codes_->setMinimumContentsLength(44);
  s->addWidget(codes_);
  o->addWidget(select);
  auto* edit = new QGroupBox("Edit trace size", outer);
  auto* form = new QGridLayout(edit);
  width_edit_ = Named(new CDimensionEdit(edit), IDC_WIDTH);
  clearance_edit_ = Named(new CDimensionEdit(edit), IDC_CLEARANCE);
  auto* width_spin = Named(new CSpinArrows(edit), IDC_WIDTH_SPIN);
  auto* clearance_spin = Named(new CSpinArrows(edit), IDC_CLEARANCE_SPIN);
  for (CDimensionEdit* e : {width_edit_, clearance_edit_}) {
    e->setMinimumWidth(chars_width(e, 12));
    // textEdited is sent for typing but not for text set by the program, so filling the fields
    // does not mark the page as changed through this signal.
    connect(e, &QLineEdit::textEdited, this, [this] { OnEdited(); });
  }
  form->addWidget(MakeLabel("Width:", width_edit_), 0, 0);
  form->addLayout(dimension_field(width_edit_, width_spin), 0, 1);
  form->addWidget(MakeLabel("Clearance:", clearance_edit_), 1, 0);
  form->addLayout(dimension_field(clearance_edit_, clearance_spin), 1, 1);
  form->setColumnStretch(2, 1);
  o->addWidget(edit);
  layout->addWidget(outer);
  layout->addStretch(1);
  // activated is sent for a choice by the user only, so the setCurrentIndex calls below do not
  // come back into OnCodeChange.
  connect(codes_, &QComboBox::activated, this, [this](int index) { OnCodeChange(index); });
}

CParmTraceSizes::~CParmTraceSizes() = default;

std::string CParmTraceSizes::EntryText(int i) const {
  if (i < 0 || i >= static_cast<int>(table_.size())) return "";
  const entry& e = table_[static_cast<size_t>(i)];
  char w[40], c[40], line[128];
  coord_to_text(e.width, w, 1);
  coord_to_text(e.clearance, c, 1);
  // "%8.8s" pads a short text and cuts a long one to 8 characters, so the columns line up. With a
  // code of up to two digits the line has 46 characters, well within the buffer.
  std::snprintf(line, sizeof line, "code: %2d, width: %8.8s, clearance: %8.8s", e.code, w, c);
  return line;
}

// Tests the values of the open code, not the table. True means refused, the reverse of SetEntry's
// result.
bool CParmTraceSizes::NegativeRefused() {
  if (width_ >= 0 && clearance_ >= 0) return false;
  msgbox_error(trace_sizes_negative_message().c_str(), this);
  return true;
}

bool CParmTraceSizes::SetEntry(int i, int32_t width, int32_t clearance) {
  // Index -1, meaning that no code is selected, has nothing to store and must not hold up the
  // caller.
  if (i < 0 || i >= static_cast<int>(table_.size())) return true;
  // Both values are checked before either is stored, so a refused pair leaves the entry as it was.
  if (width < 0 || clearance < 0) {
    msgbox_error(trace_sizes_negative_message().c_str(), this);
    return false;
  }
  entry& e = table_[static_cast<size_t>(i)];
  e.width = width;
  e.clearance = clearance;
  codes_->setItemText(i, qt_from_latin1(EntryText(i)));
  return true;
}

void CParmTraceSizes::SelectCode(int i) {
  // The selection and the two values are set before UpdateData(false), since the exchange does
  // nothing while selected_ is negative and would otherwise show the numbers of the code just
  // left.
  selected_ = i;
  if (i >= 0 && i < static_cast<int>(table_.size())) {
    width_ = table_[static_cast<size_t>(i)].width;
    clearance_ = table_[static_cast<size_t>(i)].clearance;
  }
  codes_->setCurrentIndex(i);
  UpdateData(false);
}

bool CParmTraceSizes::Changed() const {
  for (int i = 0; i < static_cast<int>(table_.size()); ++i) {
    const entry& e = table_[static_cast<size_t>(i)];
    // The open code may have been edited since its entry was stored: with 12 in the entry and 15
    // read from the field, 15 is compared with the engine.
    const int32_t w = i == selected_ ? width_ : e.width;
    const int32_t c = i == selected_ ? clearance_ : e.clearance;
    if (w != trc_code_width(e.code) || c != trc_code_clearance(e.code)) return true;
  }
  return false;
}

void CParmTraceSizes::DoDataExchange(CDataExchange& dx) {
  // Without a selected code the fields belong to no entry, so nothing is read, shown or marked as
  // changed.
  if (selected_ < 0) return;
  DDX_Dimension(dx, IDC_WIDTH, width_);
  DDX_Dimension(dx, IDC_CLEARANCE, clearance_);
  SetModified(Changed());
}

void CParmTraceSizes::OnEdited() {
  // While typing the text may be no value yet: a typed change counts as a
  // change; the values are checked when they are used.
  SetModified(true);
}

void CParmTraceSizes::OnInitDialog() {
  width_ = clearance_ = 0;
  width_edit_->AttachRange(IDC_WIDTH, IDC_WIDTH_SPIN, this, FE_CLASS_DIMENSION, 0, 27000);
  clearance_edit_->AttachRange(IDC_CLEARANCE, IDC_CLEARANCE_SPIN, this, FE_CLASS_DIMENSION, 0,
                               27000);
  // The defined codes only; each entry keeps its own code, so an undefined
  // code in the table never shifts the others.
  table_.clear();
  for (int code = 0; code < TRC_CODES; ++code) {
    const int32_t w = trc_code_width(code), c = trc_code_clearance(code);
    // A -1 in either value leaves the code out. If codes 0, 1 and 3 are defined, index 2 holds
    // code 3, so an index must not be used as a code.
    if (w != -1 && c != -1) table_.push_back({code, w, c});
  }
  codes_->clear();
  for (int i = 0; i < static_cast<int>(table_.size()); ++i)
    codes_->addItem(qt_from_latin1(EntryText(i)));
  const bool any = !table_.empty();
  codes_->setEnabled(any);
  for (int id : {IDC_WIDTH, IDC_WIDTH_SPIN, IDC_CLEARANCE, IDC_CLEARANCE_SPIN})
    GetDlgItem(id)->setEnabled(any);
  if (any) {
    SelectCode(0);
  } else {
    // The line added here is only a notice: it has no entry in table_, and selected_ stays -1 so
    // that its row 0 is not taken for one.
    selected_ = -1;
    codes_->addItem("No trace codes available");
    codes_->setCurrentIndex(0);
  }
  SetModified(false);
}

void CParmTraceSizes::OnCodeChange(int index) {
  const int previous = selected_;
  if (index == previous) return;
  // The values of the code left are read and stored first; a bad one keeps
  // the user on that code.
  if (!UpdateData(true) || !SetEntry(previous, width_, clearance_)) {
    codes_->setCurrentIndex(previous);
    return;
  }
  SelectCode(index);
  SetModified(Changed());
}

bool CParmTraceSizes::OnKillActive() {
  // Text that cannot be read or a negative value keeps the user on the page, with the table still
  // untouched.
  if (!UpdateData(true)) return false;
  return !NegativeRefused();
}

bool CParmTraceSizes::OnApply() {
  if (!UpdateData(true)) return false;
  if (Changed()) {
    // The open code's values are moved into the table before it is copied; otherwise the last edit
    // would be missing from the stored sizes.
    if (!SetEntry(selected_, width_, clearance_)) return false;
    std::vector<trace_size_entry> sizes;
    for (const entry& e : table_) sizes.push_back({e.code, e.width, e.clearance});
    trace_sizes_store(sizes);
    // The trace bar is refreshed after the store, and only if the sheet's parent is the main frame
    // and the bar is visible with its content present.
    if (Sheet())
      if (auto* frame = qobject_cast<CMainFrame*>(Sheet()->parentWidget()))
        if (frame->TraceBar()->isVisible() && frame->TraceBarContent())
          frame->TraceBarContent()->UpdateTraceCodes(true);
  }
  return CPropertyPage::OnApply();
}
