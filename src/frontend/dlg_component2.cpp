/*
 * Implements five dialogs over the design's components: editing one component's attributes,
 * finding a component, listing them with their values, renumbering them, and setting the global
 * text size. Constructors build the controls, and OnInitDialog fills them from the component list
 * or the engine. UpdateData runs DoDataExchange, which moves values between controls and members,
 * and a failed read stops the action before the engine is called. The attribute dialog works on
 * its own copy of the attributes until Apply passes it on; the other dialogs that change the
 * design call their engine command directly with the values read.
 */
#include "frontend/dlg_component2.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "engine/db/cmp.h"
#include "engine/db/host_glue.h"
#include "engine/disp/cmp_draw.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/redraw.h"
#include "engine/edit/component_edit.h"
#include "engine/edit/component_new.h"
#include "engine/edit/edit_cmds.h"
#include "frontend/dlg_edit.h"
#include "frontend/dlg_gridlist.h"
#include "frontend/dlg_pictures.h"
#include "frontend/qt_text.h"
#include "frontend/zb_engine_cmds.h"
#include "host/colors.h"
#include "host/crsh.h"
#include "host/prompts.h"
#include "libs/rtl/basetypes.h"

namespace {

std::string upper(std::string s) {
  // The cast to unsigned char matters for Latin-1 names: std::toupper is undefined for negative
  // values, which a plain char above 127 may have.
  for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  return s;
}

// Every component name in list order.
std::vector<std::string> component_names() {
  std::vector<std::string> names;
  for (const cmp_rec* c = cmp_list; c; c = c->next) names.emplace_back(c->name);
  return names;
}

// The order is by character code, not by number, so C10 comes before C2. Any previous items and,
// in an editable box, the typed text are lost.
void fill_sorted(QComboBox* box, const std::vector<std::string>& names) {
  QStringList list;
  for (const std::string& n : names) list << qt_from_latin1(n);
  list.sort();
  box->clear();
  box->addItems(list);
}

rgb_t rgb_of(const QColor& c) { return rgb_make(c.red(), c.green(), c.blue()); }

}  // namespace

// ---- Component attributes ------------------------------------------------------------------

CComponentAttributesDlg::CComponentAttributesDlg(QWidget* parent)
    : CDialogBase(IDD, "Component attributes", parent) {
  cmp_combo_ = MakeCombo(IDC_COMPONENT);
  key_combo_ = MakeCombo(IDC_KEYWORD, true);
  key_combo_->setInsertPolicy(QComboBox::NoInsert);
  QLineEdit* value = MakeEdit(IDC_VALUE);
  cmp_combo_->setMinimumWidth(chars_width(cmp_combo_, 20));
  key_combo_->setMinimumWidth(chars_width(key_combo_, 20));
  value->setMinimumWidth(chars_width(value, 20));
  // Keywords are upper case as typed.
  connect(key_combo_->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) {
    const QString u = t.toUpper();
    if (u != t) {
      // setText puts the cursor at the end, so its place is saved and restored to let the user
      // type in the middle of a keyword. setText does not emit textEdited, so this handler does
      // not call itself.
      const int pos = key_combo_->lineEdit()->cursorPosition();
      key_combo_->lineEdit()->setText(u);
      key_combo_->lineEdit()->setCursorPosition(pos);
    }
  });
  // Leaving either field is what commits it to edited_; eventFilter turns the focus loss into the
  // matching handler.
  key_combo_->lineEdit()->installEventFilter(this);
  value->installEventFilter(this);
  connect(cmp_combo_, &QComboBox::activated, this, [this] { OnComponentChosen(); });
  connect(key_combo_, &QComboBox::activated, this, [this](int i) { OnKeywordChosen(i); });

  auto* form = new QFormLayout;
  form->addRow(MakeLabel("&Component:", cmp_combo_), cmp_combo_);
  form->addRow(MakeLabel("&Keyword:", key_combo_), key_combo_);
  form->addRow(MakeLabel("&Value:", value), value);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(form, 1);
  layout->addLayout(
      button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"),
                     MakeButton(IDC_APPLY, "&Apply"), MakeButton(IDC_SELECT, "&Select >>")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  // The question comes before component_ is cleared, because Apply writes to component_. With
  // component_ null, the next OnInitDialog starts at the first name in the box unless SetComponent
  // is called before it.
  OnButton(IDC_SELECT, [this] {
    EndDialog(IDC_SELECT);
    AskBeforeSwitch();
    component_ = nullptr;
  });
  OnButton(IDC_APPLY, [this] {
    if (!UpdateData(true)) return;
    Apply();
    // Apply leaves loaded_ as it was, so the attributes are read again here. That makes the two
    // maps equal, and a later switch of component does not ask about changes already applied.
    Load();
    FillKeywords();
    ClearKeyword();
    UpdateData(false);
  });
}

// The name is kept beside the pointer because DoDataExchange selects the entry in the component
// box by its text.
void CComponentAttributesDlg::SetComponent(cmp_rec* component) {
  component_ = component;
  component_name_ = component ? component->name : "";
}

void CComponentAttributesDlg::OnInitDialog() {
  // While filling_ is set, the choice and focus handlers return at once, so changes to the lists
  // are not taken for user input.
  filling_ = true;
  fill_sorted(cmp_combo_, component_names());
  cmp_combo_->setEnabled(cmp_combo_->count() > 0);
  edited_.clear();
  loaded_.clear();
  // Without a component set beforehand, the first name in sorted order is taken, not the first in
  // cmp_list.
  if (!component_ && cmp_combo_->count() > 0)
    SetComponent(cmp_by_name(qt_to_latin1(cmp_combo_->itemText(0)).c_str()));
  Load();
  FillKeywords();
  ClearKeyword();
  UpdateData(false);
  filling_ = false;
}

void CComponentAttributesDlg::DoDataExchange(CDataExchange& dx) {
  // The component box is only written here, never read: a new choice is taken by
  // OnComponentChosen, which first has to deal with the edits of the old component.
  if (dx.PrepareCtrl(IDC_COMPONENT); !dx.Saving()) {
    cmp_combo_->setCurrentIndex(cmp_combo_->findText(qt_from_latin1(component_name_)));
  }
  DDX_CBString(dx, IDC_KEYWORD, keyword_);
  DDV_MaxChars(dx, keyword_, 20);
  if (dx.Saving()) keyword_ = upper(keyword_);
  DDX_Text(dx, IDC_VALUE, value_);
  DDV_MaxChars(dx, value_, 20);
}

// Both maps start from one reading. edited_ takes the user's changes and loaded_ stays as the
// reference that Modified and Apply compare or pass along.
void CComponentAttributesDlg::Load() { edited_ = loaded_ = cmp_atts_own(component_); }

// Rebuilds the list from edited_ without disturbing the edit field: clear() empties the text and
// the first added item becomes current, so the typed text is saved and put back last. The earlier
// filling_ value is restored because OnInitDialog calls this with the flag already set.
void CComponentAttributesDlg::FillKeywords() {
  const bool was = filling_;
  filling_ = true;
  const QString typed = key_combo_->currentText();
  key_combo_->clear();
  for (const auto& kv : edited_) key_combo_->addItem(qt_from_latin1(kv.first));
  key_combo_->setCurrentIndex(-1);
  key_combo_->setEditText(typed);
  filling_ = was;
}

// current_ names the attribute that the value field belongs to. Clearing it with the texts keeps a
// later focus loss in the value field from writing to the attribute shown before.
void CComponentAttributesDlg::ClearKeyword() {
  keyword_.clear();
  current_.clear();
  value_.clear();
}

bool CComponentAttributesDlg::Modified() const { return edited_ != loaded_; }

void CComponentAttributesDlg::Apply() {
  if (!component_) return;
  cmp_atts_apply_cmd(component_, loaded_, edited_);
}

// Must run while component_ is still the old component. After a No the edits stay in edited_ until
// the next Load overwrites them.
void CComponentAttributesDlg::AskBeforeSwitch() {
  if (!component_ || !Modified()) return;
  const std::string q = "Update the data to component " + std::string(component_->name) + "?";
  if (msgbox_yes_no(q.c_str()) == ID_YES) Apply();
}

void CComponentAttributesDlg::OnComponentChosen() {
  if (filling_) return;
  if (!UpdateData(true)) return;
  // Going from R1 to R5, the question names R1 and a Yes writes to R1; only then does SetComponent
  // move to R5 and Load replace both maps.
  AskBeforeSwitch();
  SetComponent(cmp_by_name(qt_to_latin1(cmp_combo_->currentText()).c_str()));
  Load();
  FillKeywords();
  ClearKeyword();
  UpdateData(false);
}

void CComponentAttributesDlg::OnKeywordChosen(int index) {
  if (filling_) return;
  if (index < 0) {
    ClearKeyword();
  } else {
    keyword_ = current_ = qt_to_latin1(key_combo_->itemText(index));
    // The value comes from edited_, so changes not yet applied are shown when the user returns to
    // a keyword.
    auto it = edited_.find(keyword_);
    value_ = it != edited_.end() ? it->second : std::string();
  }
  UpdateData(false);
}

// Commits the keyword field. A known keyword brings up its value, an unknown one is added with an
// empty value, and an emptied field deletes the attribute last made current. For example, choosing
// TOL sets current_ to TOL; clearing the field and leaving it erases TOL from edited_, while
// typing PWR instead adds PWR and keeps TOL.
void CComponentAttributesDlg::OnKeywordKillFocus() {
  if (filling_ || !Showing()) return;
  if (!UpdateData(true)) return;
  if (!keyword_.empty()) {
    current_ = keyword_;
    auto it = edited_.find(keyword_);
    if (it != edited_.end()) {
      value_ = it->second;
    } else {
      edited_[keyword_] = "";
      value_.clear();
      FillKeywords();
    }
  } else {
    edited_.erase(current_);
    FillKeywords();
    ClearKeyword();
  }
  UpdateData(false);
}

// The value goes to current_, which the keyword handler set when that field lost focus. With no
// current attribute the typed value is not stored.
void CComponentAttributesDlg::OnValueKillFocus() {
  if (filling_ || !Showing()) return;
  if (!UpdateData(true)) return;
  auto it = edited_.find(current_);
  if (!current_.empty() && it != edited_.end()) {
    it->second = value_;
    FillKeywords();
  }
  UpdateData(false);
}

bool CComponentAttributesDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == key_combo_->lineEdit())
      OnKeywordKillFocus();
    else if (watched == GetDlgItem(IDC_VALUE))
      OnValueKillFocus();
  }
  // The event is passed on in every case, so the line edits still do their own focus handling.
  return CDialogBase::eventFilter(watched, event);
}

// Values that fail the exchange keep the dialog open; otherwise it is ended before the command
// runs.
void CComponentAttributesDlg::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(ID_OK);
  Apply();
}

// ---- Search component --------------------------------------------------------------------

std::string cmp_search_not_found_text(const std::string& name) {
  return "Unable to find component '" + name + "' in design";
}

CSearchComponentDlg::CSearchComponentDlg(QWidget* parent)
    : CDialogBase(IDD, "Search component", parent) {
  combo_ = MakeCombo(IDC_NAME, true);
  combo_->setInsertPolicy(QComboBox::NoInsert);
  combo_->setMinimumWidth(chars_width(combo_, 20));
  auto* form = new QFormLayout;
  form->addRow(MakeLabel("&Component:", combo_), combo_);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(form, 1);
  layout->addLayout(button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"),
                                   MakeButton(IDC_APPLY, "&Apply")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  OnButton(IDC_APPLY, [this] { Find(); });
}

void CSearchComponentDlg::OnInitDialog() {
  fill_sorted(combo_, component_names());
  combo_->setEnabled(combo_->count() > 0);
  // The same limit of 20 characters as the check in DoDataExchange, applied while typing.
  combo_->lineEdit()->setMaxLength(20);
  // Must follow fill_sorted, since adding items puts the first name into the edit field.
  combo_->setEditText(qt_from_latin1(name_));
}

void CSearchComponentDlg::DoDataExchange(CDataExchange& dx) {
  DDX_CBString(dx, IDC_NAME, name_);
  DDV_MaxChars(dx, name_, 20);
}

// Returns null for a failed exchange, for an empty name (silently) and for an unknown name (after
// a warning); found_ then keeps its earlier value. The name is looked up in upper case, so "u12"
// searches for U12.
cmp_rec* CSearchComponentDlg::Find() {
  if (!UpdateData(true)) return nullptr;
  if (name_.empty()) return nullptr;
  const std::string name = upper(name_);
  cmp_rec* c = cmp_by_name(name.c_str());
  if (!c) {
    msgbox_warning(cmp_search_not_found_text(name).c_str());
    return nullptr;
  }
  found_ = c;
  // The component into view: the cursor onto it, and the view panned there
  // when it lies outside the visible window.
  crsh_move(c->x, c->y);
  // An x1 of NO_POINT counts as outside, so the view is also moved when the window has no valid
  // bounds. The edges belong to the window: with x0 = 0 and x1 = 1000, x = 1000 is inside and 1001
  // is outside. Only the component's position is tested, not its extent.
  const bool outside = view_win.x1 == NO_POINT || c->x < view_win.x0 || c->x > view_win.x1 ||
                       c->y < view_win.y0 || c->y > view_win.y1;
  if (outside) view_zoom(4);
  // Earlier highlights go first, so repeated searches with Apply do not leave a trail of marked
  // components.
  cmp_highlight_clear();
  cmp_highlight(c, 1);
  return c;
}

// The dialog closes whether or not a component was found; Apply runs the same search and stays
// open.
void CSearchComponentDlg::OnOK() {
  Find();
  EndDialog(ID_OK);
}

// ---- Component list ------------------------------------------------------------------------

CComponentListDlg::CComponentListDlg(QWidget* parent) : CDialogBase(IDD, "Component list", parent) {
  grid_ = Named(new CGridList(this), IDC_LIST);
  grid_->AddColumn(0, "RefDes", GRID_ALIGN_LEFT, 72);
  grid_->AddColumn(1, "Value", GRID_ALIGN_LEFT, 72);
  grid_->setMinimumSize(190, 240);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(grid_, 1);
  layout->addLayout(button_column({MakeButton(ID_OK, "OK", true)}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CComponentListDlg::OnInitDialog() {
  const QPalette p = QApplication::palette();
  grid_->SetColor(rgb_of(p.color(QPalette::ButtonText)), rgb_of(p.color(QPalette::Button)));
  // Repainting is held back while the rows are rebuilt, so a long list does not redraw for each
  // row.
  grid_->setUpdatesEnabled(false);
  grid_->DeleteAllItems();
  // Rows follow cmp_list order, unlike the sorted boxes of the other dialogs. The "Value" column
  // shows the component's alias.
  for (const cmp_rec* c = cmp_list; c; c = c->next) {
    const int row = grid_->InsertItem(grid_->GetItemCount(), c->name);
    grid_->SetItemText(row, 1, c->alias);
  }
  grid_->setUpdatesEnabled(true);
}

// ---- Component renumber --------------------------------------------------------------------

int cmp_renumber_picture_id(int direction, int corner) {
  // Four corner pictures for each direction, in the order of the combo box items: direction 1
  // (Vertical) with corner 2 (Upper Right) gives 235 + 4 + 2 = 241. Clamping keeps the result
  // within 235..242, and an index of -1 counts as 0.
  return 235 + 4 * std::clamp(direction, 0, 1) + std::clamp(corner, 0, 3);
}

CComponentRenumberDlg::CComponentRenumberDlg(QWidget* parent)
    : CDialogBase(IDD, "Component renumber", parent) {
  QComboBox* dir = MakeCombo(IDC_DIRECTION);
  dir->addItems({"Horizontal", "Vertical"});
  QComboBox* corner = MakeCombo(IDC_CORNER);
  corner->addItems({"Upper Left", "Lower Left", "Upper Right", "Lower Right"});
  QLineEdit* mask = MakeEdit(IDC_MASK);
  mask->setMinimumWidth(chars_width(mask, 16));
  preview_ = Named(new QLabel(this), IDC_PREVIEW);
  preview_->setFrameShape(QFrame::Box);
  preview_->setAlignment(Qt::AlignCenter);
  // The first picture sets the size for all of them, so the dialog keeps its layout when the
  // preview changes.
  const QSize ps = dlg_picture_size(235);
  preview_->setFixedSize(ps + QSize(8, 8));
  for (QComboBox* b : {dir, corner})
    connect(b, &QComboBox::activated, this, [this] { UpdateData(true); });

  auto* form = new QFormLayout;
  form->addRow(MakeLabel("&Direction:", dir), dir);
  form->addRow(MakeLabel("&Start corner:", corner), corner);
  form->addRow(MakeLabel("Component &mask:", mask), mask);
  auto* group = new QGroupBox("Preview", this);
  auto* g = new QVBoxLayout(group);
  g->addWidget(preview_, 0, Qt::AlignCenter);
  auto* left = new QVBoxLayout;
  left->addLayout(form);
  left->addWidget(group);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"),
                                   MakeButton(IDC_APPLY, "&Apply")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
  OnButton(IDC_APPLY, [this] { Renumber(); });
}

void CComponentRenumberDlg::ShowPreview() {
  preview_id_ = cmp_renumber_picture_id(direction_, corner_);
  preview_->setPixmap(dlg_picture(preview_id_, preview_->devicePixelRatioF()));
}

void CComponentRenumberDlg::OnInitDialog() {
  // The mask starts at "*" on each opening, while direction_ and corner_ keep their last values.
  mask_ = "*";
  UpdateData(false);
  // Needed here because the exchange towards the controls does not draw the preview.
  ShowPreview();
}

void CComponentRenumberDlg::DoDataExchange(CDataExchange& dx) {
  DDX_CBIndex(dx, IDC_DIRECTION, direction_);
  DDX_CBIndex(dx, IDC_CORNER, corner_);
  DDX_Text(dx, IDC_MASK, mask_);
  DDV_MaxChars(dx, mask_, 255);
  if (dx.Saving()) {
    // A combo box without a selection gives -1, which is taken as the first entry before the
    // values reach the preview or cmp_renumber.
    direction_ = std::max(direction_, 0);
    corner_ = std::max(corner_, 0);
    ShowPreview();
  }
}

bool CComponentRenumberDlg::Renumber() {
  if (!UpdateData(true)) return false;
  {
    zb_wait_cursor wait;
    cmp_renumber(upper(mask_).c_str(), direction_, corner_);
    ++runs_;
  }
  redraw_screen();
  return true;
}

// A failed exchange leaves the dialog open for correction.
void CComponentRenumberDlg::OnOK() {
  if (Renumber()) EndDialog(ID_OK);
}

// ---- Set global component text size --------------------------------------------------------

CComponentTextSizeDlg::CComponentTextSizeDlg(QWidget* parent)
    : CDialogBase(IDD, "Set global component text size", parent) {
  height_edit_ = Named(new CDimensionEdit(this), IDC_HEIGHT);
  width_edit_ = Named(new CDimensionEdit(this), IDC_WIDTH);
  // The arrows have to exist before the form is built, since GetDlgItem looks them up by these
  // IDs.
  Named(new CSpinArrows(this), IDC_HEIGHT_SPIN);
  Named(new CSpinArrows(this), IDC_WIDTH_SPIN);
  QLineEdit* thick = MakeEdit(IDC_THICKNESS);
  for (QLineEdit* e :
       {static_cast<QLineEdit*>(height_edit_), static_cast<QLineEdit*>(width_edit_), thick})
    e->setMinimumWidth(chars_width(e, 10));
  auto* form = new QFormLayout;
  form->addRow(MakeLabel("&Height:", height_edit_),
               dimension_field(height_edit_, GetDlgItem(IDC_HEIGHT_SPIN)));
  form->addRow(MakeLabel("&Width:", width_edit_),
               dimension_field(width_edit_, GetDlgItem(IDC_WIDTH_SPIN)));
  form->addRow(MakeLabel("&Thickness (%):", thick), thick);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(form, 1);
  layout->addLayout(
      button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CComponentTextSizeDlg::OnInitDialog() {
  // The ranges and arrows are attached before UpdateData(false) puts the current sizes into the
  // fields.
  height_edit_->AttachRange(IDC_HEIGHT, IDC_HEIGHT_SPIN, this, FE_CLASS_DIMENSION, 0, 27000);
  width_edit_->AttachRange(IDC_WIDTH, IDC_WIDTH_SPIN, this, FE_CLASS_DIMENSION, 0, 27000);
  int h = 0, w = 0, t = 0;
  cmp_text_size_get(&h, &w, &t);
  height_ = h;
  width_ = w;
  thickness_ = t;
  UpdateData(false);
}

void CComponentTextSizeDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Dimension(dx, IDC_HEIGHT, height_);
  DDX_Dimension(dx, IDC_WIDTH, width_);
  DDX_Text(dx, IDC_THICKNESS, thickness_);
  // Thickness is a whole percentage from 1 to 25, both included, so 25 passes and 26 is refused.
  DDV_MinMaxInt(dx, thickness_, 1, 25);
}

void CComponentTextSizeDlg::OnOK() {
  if (!UpdateData(true)) return;
  EndDialog(ID_OK);
  cmp_text_size_cmd(height_, width_, thickness_);
}
