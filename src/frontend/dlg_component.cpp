/*
 * Runs the dialogs that create a component or change an existing one, over a common base that
 * picks a shape from memory, a library or a design file. UpdateData(true) brings the controls into
 * the members, then Validate normalizes the names, checks the refdes, loads the shape if needed
 * and computes the rotation. Creating stops there and leaves the values to the caller, while
 * changing goes on to Apply, which runs the edit commands. One signed rotation carries the side
 * too: negative means bottom, with -360 for bottom at 0 degrees. The create dialog's entries
 * outlive it in a static record.
 */
#include "frontend/dlg_component.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cctype>
#include <cstdlib>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/disp/cmp_draw.h"
#include "engine/disp/disp_state.h"
#include "engine/edit/component_new.h"
#include "engine/edit/edit_cmds.h"
#include "engine/files/shplib.h"
#include "frontend/dlg_edit.h"
#include "frontend/qt_text.h"
#include "frontend/zb_util.h"
#include "host/errors.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/names.h"
#include "msg_ids.h"

namespace {

// Degrees are reduced by this value, and its negative stands for an unrotated component on the
// bottom, since 0 has no sign to carry the side.
constexpr int kFullTurn = 360;

// The values "Create component" keeps for its next showing, for the whole
// run of the program.
struct create_memory {
  std::string refdes, value, shape, file;
  // Kept in the signed form of cmp_dlg_rotation, so the layer needs no field of its own.
  int rotation = 0;
  // The browser's library and design-file folders; filled from the first
  // dialog's browser.
  bool folders_set = false;
  std::string library_folder, design_folder;
};
create_memory& remembered() {
  static create_memory m;
  return m;
}

std::string normalized(const std::string& s) {
  // name_normalize works in place on a zero-ended buffer, so it gets a copy. The result is read up
  // to the first zero and may be shorter than the input.
  std::string b = s;
  b.push_back('\0');
  name_normalize(b.data());
  return std::string(b.c_str());
}

// The shapes in memory but "BOARD", in name order, into the combo box; the
// typed text is kept. Whether it holds any.
bool fill_shape_combo(QComboBox* box) {
  // Clearing an editable combo box also empties its edit field, and the first item added becomes
  // the current one. So the text is saved first, the index is set back to none, and the text is
  // restored last.
  const QString typed = box->currentText();
  box->clear();
  for (const shape_rec* s = shape_list; s; s = s->next)
    if (std::string(s->name) != "BOARD") box->addItem(qt_from_latin1(s->name));
  box->setCurrentIndex(-1);
  box->setEditText(typed);
  return box->count() > 0;
}

QComboBox* rotation_combo(QComboBox* box) {
  // Each text starts with its number because cmp_dlg_rotation reads only that part. The box is
  // editable, so the user may also type another angle such as 45.
  box->addItems({"0 Degrees", "90 Degrees", "180 Degrees", "270 Degrees"});
  return box;
}

QComboBox* layer_combo(QComboBox* box) {
  // The order matters: layer_ is this index, and both Validate methods take 1 as bottom.
  box->addItems({"Top", "Bottom"});
  return box;
}

void upper_case_as_typed(QLineEdit* e) {
  // textEdited is sent for the user's edits and not for setText, so the handler does not call
  // itself. setText moves the cursor to the end, hence the saved position; without it, typing in
  // the middle of a name would jump.
  QObject::connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
    const QString u = t.toUpper();
    if (u == t) return;
    const int pos = e->cursorPosition();
    e->setText(u);
    e->setCursorPosition(pos);
  });
}

std::string spec_missing(const char* what) {
  return std::string(" A ") + what + " has to be specified.";
}

}  // namespace

// Turns the typed angle into the signed form. "90 Degrees" gives 90, or -90 on the bottom; "-90"
// gives 270, or -270 on the bottom; "450" gives 90. Text without a leading number counts as 0,
// which on the bottom becomes -360.
int cmp_dlg_rotation(const std::string& text, bool bottom) {
  // The whole number at the start of the text; digits beyond what an int
  // holds are ignored, so a long number cannot overflow.
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  // Reducing after each digit leaves the same remainder as reducing the whole number: "725" goes
  // 7, 72, then 725 % 360 = 5.
  int64_t n = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    n = (n * 10 + (text[i] - '0')) % kFullTurn;
  int r = static_cast<int>(n);
  if (negative) r = (kFullTurn - r) % kFullTurn;
  if (bottom) r = r == 0 ? -kFullTurn : -r;
  return r;
}

// The reverse of cmp_dlg_rotation for filling the controls: -270 gives "270" with bottom set, and
// -360 gives "0" with bottom set. The caller may pass null when it does not need the side.
std::string cmp_dlg_rotation_text(int degrees, bool* bottom) {
  if (bottom) *bottom = degrees < 0;
  if (degrees == -kFullTurn) return "0";
  return std::to_string(degrees < 0 ? -degrees : degrees);
}

// An empty result means that the name can be used. A component keeps its own name without a
// search; for a new one `own` is null, so a match with any listed component is a clash. The
// comparison is exact, so callers normalize the name first.
std::string cmp_dlg_refdes_problem(const std::string& refdes, const cmp_rec* own) {
  if (own && refdes == own->name) return {};
  if (refdes.empty()) return spec_missing("component refdes");
  for (const cmp_rec* c = cmp_list; c; c = c->next)
    if (refdes == c->name) return error_text(ERR_COMPONENT_EXISTS);
  return {};
}

// ---- The shape browser of both dialogs -------------------------------------------------------

CComponentBrowseDlg::CComponentBrowseDlg(int template_id, const char* title, QWidget* parent)
    : CDialogBase(template_id, title, parent) {
  SetOwner(this);
  shape_combo_ = MakeCombo(IDC_SHAPE, true);
  // Without this, pressing Enter would add the typed text to the list as if a shape of that name
  // were in memory.
  shape_combo_->setInsertPolicy(QComboBox::NoInsert);
  upper_case_as_typed(shape_combo_->lineEdit());
  connect(shape_combo_, &QComboBox::currentTextChanged, this, [this] { UpdateShowButton(); });

  auto* box = new QGroupBox("Shape source", this);
  browser_box_ = box;
  auto* radios = new QHBoxLayout;
  for (QRadioButton* r : MakeRadioGroup(
           {{IDC_LOCAL, "Loc&al"}, {IDC_LIBRARY, "Li&brary"}, {IDC_DESIGN, "&Design file"}})) {
    radios->addWidget(r);
    // clicked comes from the user and not from setting a button in code, so filling the dialog
    // does not start this. UpdateData must run first, because it stores the chosen button in
    // kind_. SetSourceType is then the derived dialog's own version where it has one.
    connect(r, &QRadioButton::clicked, this, [this] {
      if (!UpdateData(true)) return;
      SetSourceType(kind_);
      UpdateShowButton();
    });
  }
  const BrowserLists lists = MakeBrowserLists(box, 20, [this] { UpdateShowButton(); });
  files_ = lists.files;
  shapes_ = lists.shapes;
  folder_ = lists.folder;
  files_->setEnabled(false);
  show_ = MakeButton(IDC_SHOW, "S&how");
  OnButton(IDC_SHOW, [this] { ShowChosen(); });
  // A double click on a listed shape takes it as OK does.
  connect(shapes_, &QListWidget::itemDoubleClicked, this, [this] { OnOK(); });

  auto* grid = new QGridLayout(box);
  grid->addLayout(radios, 0, 0, 1, 2);
  grid->addWidget(MakeLabel("&Files:", files_), 1, 0);
  grid->addWidget(MakeLabel("Shapes in &file:", shapes_), 1, 1);
  grid->addWidget(files_, 2, 0);
  grid->addWidget(shapes_, 2, 1);
  grid->addWidget(folder_, 3, 0, 1, 2);
}

void CComponentBrowseDlg::SetSourceType(int kind) {
  CShapeBrowser::SetSourceType(kind);
  // Shapes may have been loaded since the last filling, so the list is built again on each switch
  // to the local source.
  if (kind == SHAPE_SOURCE_LOCAL) FillShapes();
  kind_ = kind;
  shape_combo_->setEnabled(kind == SHAPE_SOURCE_LOCAL);
}

void CComponentBrowseDlg::OnShapeListChanged() {
  // The remembered name belonged to the previous list, and keeping it could pair a shape with a
  // file that does not hold it.
  listed_shape_.clear();
  UpdateShowButton();
}

void CComponentBrowseDlg::UpdateShowButton() {
  // The signals that lead here are connected before the button is made.
  if (!show_) return;
  bool chosen = false;
  if (source_ == SHAPE_SOURCE_LOCAL) {
    const QString text = shape_combo_->currentText();
    // The text must be the full name of a listed shape; a half-typed name leaves the button
    // disabled.
    chosen = !text.isEmpty() && shape_combo_->findText(text, Qt::MatchExactly) >= 0;
  } else {
    chosen = shapes_->currentRow() >= 0;
  }
  show_->setEnabled(chosen);
}

bool CComponentBrowseDlg::FillShapes() {
  const bool any = fill_shape_combo(shape_combo_);
  shape_combo_->lineEdit()->setMaxLength(CMP_NAME_MAX);
  return any;
}

// The shared part of both dialogs' data exchange. Saving takes the file and shape from the current
// rows; loading looks the remembered names up in the lists and selects them.
void CComponentBrowseDlg::BrowserExchange(CDataExchange& dx) {
  DDX_Radio(dx, IDC_LOCAL, kind_);
  DDX_CBString(dx, IDC_SHAPE, local_shape_);
  DDV_MaxChars(dx, local_shape_, CMP_NAME_MAX);
  if (dx.Saving()) {
    file_name_ = EntryFile(files_->currentItem());
    const QListWidgetItem* s = shapes_->currentItem();
    listed_shape_ = s ? qt_to_latin1(s->text()) : std::string();
  } else {
    // The file and the listed shape are chosen again when the lists hold
    // them.
    const std::string listed = listed_shape_;
    // The name is held in a separate copy so that it survives if choosing a file row calls
    // OnShapeListChanged, which empties listed_shape_. The file comes first because the shape is
    // searched in the list as it stands afterwards.
    if (!file_name_.empty())
      for (int i = 0; i < files_->count(); ++i)
        if (EntryFile(files_->item(i)) == file_name_) {
          if (files_->currentRow() != i) files_->setCurrentRow(i);
          break;
        }
    if (!listed.empty()) {
      const QList<QListWidgetItem*> found =
          shapes_->findItems(qt_from_latin1(listed), Qt::MatchExactly);
      if (!found.isEmpty()) shapes_->setCurrentItem(found.first());
    }
  }
}

std::string CComponentBrowseDlg::ChosenShape() const {
  return normalized(kind_ == SHAPE_SOURCE_LOCAL ? local_shape_ : listed_shape_);
}

bool CComponentBrowseDlg::LoadChosenShape() {
  // True means that the caller may go on, not that something was loaded. A local shape or an
  // incomplete choice needs no file.
  if (kind_ == SHAPE_SOURCE_LOCAL || file_name_.empty() || listed_shape_.empty()) return true;
  const std::string path = MakePath(Folder(kind_), file_name_);
  const std::string name = ChosenShape();
  if (find_shape(name.c_str()) == nullptr) {
    // A file that cannot be read or does not give the shape leaves the
    // design as it was.
    if (shp_load(path.c_str(), name.c_str()) != 0 || find_shape(name.c_str()) == nullptr) {
      msgbox_warning("Error reading shape from file.", this);
      return false;
    }
    return true;
  }
  // The design already has a shape of this name. Answering No keeps that one and still counts as
  // success; Yes replaces it from the file, and a null result makes the caller stop.
  if (msgbox_yes_no(message_text(MSG_RELOAD_SHAPE_FROM_FILE), this) != ID_YES) return true;
  return shp_reload(path.c_str(), name.c_str()) != nullptr;
}

void CComponentBrowseDlg::ShowChosen() {
  // The preview works on the members, so the controls are read first. With no shape chosen nothing
  // opens.
  if (!UpdateData(true)) return;
  const std::string shape = kind_ == SHAPE_SOURCE_LOCAL ? local_shape_ : listed_shape_;
  if (shape.empty()) return;
  const std::string path =
      kind_ == SHAPE_SOURCE_LOCAL ? std::string() : MakePath(Folder(kind_), file_name_);
  ShowPreview(kind_, shapes_->currentRow(), path, shape, this);
}

// ---- Create component -----------------------------------------------------------------------

CCreateComponentDlg::CCreateComponentDlg(QWidget* parent)
    : CComponentBrowseDlg(IDD, "Create component", parent) {
  create_memory& m = remembered();
  // The first dialog of the run takes the folders its browser starts with. Later ones skip this,
  // and OnInitDialog puts the remembered folders into their browser.
  if (!m.folders_set) {
    m.library_folder = Folder(SHAPE_SOURCE_LIBRARY);
    m.design_folder = Folder(SHAPE_SOURCE_DESIGN);
    m.folders_set = true;
  }
  QLineEdit* refdes = MakeEdit(IDC_REFDES);
  QLineEdit* value = MakeEdit(IDC_VALUE);
  upper_case_as_typed(refdes);
  upper_case_as_typed(value);
  rotation_combo_ = rotation_combo(MakeCombo(IDC_ROTATION, true));
  rotation_combo_->setInsertPolicy(QComboBox::NoInsert);
  layer_combo_ = layer_combo(MakeCombo(IDC_LAYER));
  MakeCheck(IDC_FIXED, "&Use fixed position");
  x_edit_ = Named(new CDimensionEdit(this), IDC_X);
  y_edit_ = Named(new CDimensionEdit(this), IDC_Y);
  Named(new CSpinArrows(this), IDC_X_SPIN);
  Named(new CSpinArrows(this), IDC_Y_SPIN);
  for (QWidget* w : {static_cast<QWidget*>(refdes), static_cast<QWidget*>(value),
                     static_cast<QWidget*>(shape_combo_), static_cast<QWidget*>(rotation_combo_)})
    w->setMinimumWidth(chars_width(w, 20));
  for (QLineEdit* e : {static_cast<QLineEdit*>(x_edit_), static_cast<QLineEdit*>(y_edit_)})
    e->setMinimumWidth(chars_width(e, 10));

  auto* names = new QGroupBox("Component", this);
  auto* f = new QFormLayout(names);
  f->addRow(MakeLabel("&Refdes:", refdes), refdes);
  f->addRow(MakeLabel("&Value:", value), value);
  f->addRow(MakeLabel("&Shape:", shape_combo_), shape_combo_);
  f->addRow(MakeLabel("R&otation:", rotation_combo_), rotation_combo_);
  f->addRow(MakeLabel("&Layer:", layer_combo_), layer_combo_);
  auto* pos = new QGroupBox("Position", this);
  auto* p = new QFormLayout(pos);
  p->addRow(GetDlgItem(IDC_FIXED));
  p->addRow(Named(MakeLabel("&X:", x_edit_), IDC_X_LABEL),
            dimension_field(x_edit_, GetDlgItem(IDC_X_SPIN)));
  p->addRow(Named(MakeLabel("&Y:", y_edit_), IDC_Y_LABEL),
            dimension_field(y_edit_, GetDlgItem(IDC_Y_SPIN)));
  auto* left = new QVBoxLayout;
  left->addWidget(names);
  left->addWidget(pos);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addWidget(BrowserBox(), 1);
  layout->addLayout(
      button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"), show_}));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(Item<QCheckBox>(IDC_FIXED), &QCheckBox::toggled, this, [this] {
    // EnablePosition looks at fixed_ and not at the check box, so the new state has to be stored
    // first.
    UpdateData(true);
    EnablePosition();
  });
}

// Moves the remembered refdes on with name_next, so the next dialog opens with the new name. The
// copy is cut to CMP_NAME_MAX characters to fit the buffer, and a nonzero result leaves the old
// name in place.
void CCreateComponentDlg::NextRefdes() {
  std::string& r = remembered().refdes;
  char b[CMP_NAME_MAX + 1] = "";
  std::snprintf(b, sizeof b, "%s", r.c_str());
  if (name_next(b) == 0) r = b;
}

// The fresh record also has folders_set false, so the next dialog constructed takes its browser's
// folders again.
void CCreateComponentDlg::Reset() { remembered() = create_memory{}; }

void CCreateComponentDlg::OnInitDialog() {
  // Members are filled from the record first and reach the controls in one go through
  // UpdateData(false). EnablePosition and UpdateShowButton come last because they depend on the
  // finished state.
  const create_memory& m = remembered();
  refdes_ = m.refdes;
  value_ = m.value;
  local_shape_ = m.shape;
  file_name_ = m.file;
  SetFolder(SHAPE_SOURCE_LIBRARY, m.library_folder);
  SetFolder(SHAPE_SOURCE_DESIGN, m.design_folder);
  bool bottom = false;
  // A remembered -90 is shown as "90" with layer "Bottom".
  rotation_text_ = cmp_dlg_rotation_text(m.rotation, &bottom);
  layer_ = bottom ? 1 : 0;
  // Every showing starts on the design's shapes.
  SetSourceType(SHAPE_SOURCE_LOCAL);
  x_edit_->AttachRange(IDC_X, IDC_X_SPIN, this, FE_CLASS_DIMENSION, -27000, 27000);
  y_edit_->AttachRange(IDC_Y, IDC_Y_SPIN, this, FE_CLASS_DIMENSION, -27000, 27000);
  UpdateData(false);
  EnablePosition();
  UpdateShowButton();
}

void CCreateComponentDlg::EnablePosition() {
  const bool on = fixed_ != 0;
  for (int id : {IDC_X, IDC_Y, IDC_X_LABEL, IDC_Y_LABEL, IDC_X_SPIN, IDC_Y_SPIN})
    if (QWidget* w = GetDlgItem(id)) w->setEnabled(on);
}

void CCreateComponentDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, IDC_REFDES, refdes_);
  DDV_MaxChars(dx, refdes_, CMP_NAME_MAX);
  DDX_Text(dx, IDC_VALUE, value_);
  DDV_MaxChars(dx, value_, CMP_ALIAS_MAX);
  BrowserExchange(dx);
  DDX_CBString(dx, IDC_ROTATION, rotation_text_);
  DDX_CBIndex(dx, IDC_LAYER, layer_);
  DDX_Check(dx, IDC_FIXED, fixed_);
  DDX_Dimension(dx, IDC_X, x_);
  DDX_Dimension(dx, IDC_Y, y_);
}

bool CCreateComponentDlg::Validate() {
  refdes_ = normalized(refdes_);
  value_ = normalized(value_);
  // Shows the normalized names in the controls, so the user sees what is really checked and used,
  // also when a message follows.
  UpdateData(false);
  if (const std::string problem = cmp_dlg_refdes_problem(refdes_, nullptr); !problem.empty()) {
    msgbox_error(problem.c_str());
    GetDlgItem(IDC_REFDES)->setFocus();
    return false;
  }
  shape_name_ = ChosenShape();
  if (!LoadChosenShape()) return false;
  rotation_ = cmp_dlg_rotation(rotation_text_, layer_ == 1);
  // Stored before the test for an empty shape name, so the other entries are kept for the next
  // showing even if the user gives up after that warning.
  create_memory& m = remembered();
  m.refdes = refdes_;
  m.value = value_;
  m.shape = shape_name_;
  m.file = file_name_;
  m.library_folder = Folder(SHAPE_SOURCE_LIBRARY);
  m.design_folder = Folder(SHAPE_SOURCE_DESIGN);
  m.rotation = rotation_;
  if (shape_name_.empty()) {
    msgbox_warning(spec_missing("shape name").c_str());
    GetDlgItem(IDC_SHAPE)->setFocus();
    return false;
  }
  return true;
}

void CCreateComponentDlg::OnOK() {
  if (!UpdateData(true)) return;
  // A failed check has already shown its message or had its question answered; the dialog stays
  // open for a correction.
  if (Validate()) EndDialog(ID_OK);
}

// ---- Change component -----------------------------------------------------------------------

CChangeComponentDlg::CChangeComponentDlg(cmp_rec* component, QWidget* parent)
    : CComponentBrowseDlg(IDD, "Change component", parent), component_(component) {
  QLineEdit* refdes = MakeEdit(IDC_REFDES);
  QLineEdit* value = MakeEdit(IDC_VALUE);
  upper_case_as_typed(refdes);
  upper_case_as_typed(value);
  rotation_combo_ = rotation_combo(MakeCombo(IDC_ROTATION, true));
  rotation_combo_->setInsertPolicy(QComboBox::NoInsert);
  layer_combo_ = layer_combo(MakeCombo(IDC_LAYER));
  // The order fixes the indices used below and in OnInitDialog: 0 and 1 are the position, 2 and 3
  // the refdes height and width, 4 and 5 those of the value.
  const int dims[6] = {IDC_X,          IDC_Y, IDC_REF_HEIGHT, IDC_REF_WIDTH, IDC_VALUE_HEIGHT,
                       IDC_VALUE_WIDTH};
  for (int i = 0; i < 6; ++i) {
    edits_[i] = Named(new CDimensionEdit(this), dims[i]);
    edits_[i]->setMinimumWidth(chars_width(edits_[i], 10));
  }
  Named(new CSpinArrows(this), IDC_X_SPIN);
  Named(new CSpinArrows(this), IDC_Y_SPIN);
  QLineEdit* ref_t = MakeEdit(IDC_REF_THICKNESS);
  QLineEdit* val_t = MakeEdit(IDC_VALUE_THICKNESS);
  for (QLineEdit* e : {ref_t, val_t}) e->setMinimumWidth(chars_width(e, 6));
  for (QWidget* w : {static_cast<QWidget*>(refdes), static_cast<QWidget*>(value),
                     static_cast<QWidget*>(shape_combo_), static_cast<QWidget*>(rotation_combo_)})
    w->setMinimumWidth(chars_width(w, 20));

  auto* names = new QGroupBox("Component", this);
  auto* f = new QFormLayout(names);
  f->addRow(MakeLabel("&Refdes:", refdes), refdes);
  f->addRow(MakeLabel("&Value:", value), value);
  f->addRow(MakeLabel("&Shape:", shape_combo_), shape_combo_);
  f->addRow(MakeLabel("R&otation:", rotation_combo_), rotation_combo_);
  f->addRow(MakeLabel("&Layer:", layer_combo_), layer_combo_);
  f->addRow(MakeLabel("&X:", edits_[0]), dimension_field(edits_[0], GetDlgItem(IDC_X_SPIN)));
  f->addRow(MakeLabel("&Y:", edits_[1]), dimension_field(edits_[1], GetDlgItem(IDC_Y_SPIN)));
  auto* texts = new QGroupBox("Texts", this);
  auto* g = new QGridLayout(texts);
  g->addWidget(new QLabel("Height", texts), 0, 1);
  g->addWidget(new QLabel("Width", texts), 0, 2);
  g->addWidget(new QLabel("Thickness (%)", texts), 0, 3);
  g->addWidget(new QLabel("Refdes:", texts), 1, 0);
  g->addWidget(edits_[2], 1, 1);
  g->addWidget(edits_[3], 1, 2);
  g->addWidget(ref_t, 1, 3);
  g->addWidget(new QLabel("Value:", texts), 2, 0);
  g->addWidget(edits_[4], 2, 1);
  g->addWidget(edits_[5], 2, 2);
  g->addWidget(val_t, 2, 3);
  auto* left = new QVBoxLayout;
  left->addWidget(names);
  left->addWidget(texts);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left);
  layout->addWidget(BrowserBox(), 1);
  layout->addLayout(button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"),
                                   MakeButton(IDC_APPLY, "&Apply"),
                                   MakeButton(IDC_TEXT_POSITION, "&Text position>>"), show_}));
  layout->setSizeConstraint(QLayout::SetFixedSize);

  OnButton(IDC_APPLY, [this] {
    if (!UpdateData(true) || !Validate() || !Apply()) return;
    // Reading the component back shows what the command really stored. The source returns to
    // local, and the shape list is refilled since applying may have brought a new shape into
    // memory.
    LoadFromComponent();
    FillShapes();
    SetSourceType(kind_);
    UpdateShowButton();
    UpdateData(false);
  });
  OnButton(IDC_TEXT_POSITION, [this] {
    // Closes with its own result and without Apply. The edits stay in the members, and
    // OnInitDialog does not overwrite them when the same dialog is shown again.
    if (UpdateData(true) && Validate()) EndDialog(IDC_TEXT_POSITION);
  });
}

void CChangeComponentDlg::LoadFromComponent() {
  const cmp_rec* c = component_;
  if (!c) return;
  local_shape_ = c->shape ? c->shape->name : "";
  refdes_ = c->name;
  value_ = c->alias;
  ref_h_ = c->name_text.height;
  ref_w_ = c->name_text.width;
  // Whole-number division: a line of 155 shows as 15.
  ref_t_ = c->name_text.line / 10;
  val_h_ = c->alias_text.height;
  val_w_ = c->alias_text.width;
  val_t_ = c->alias_text.line / 10;
  // Positions are shown relative to the board's reference point, and Apply adds it again. With the
  // reference at 1000, an x of 5000 appears as 4000.
  x_ = c->x - board_ref.x;
  y_ = c->y - board_ref.y;
  // The component stores 64 steps per degree; adding 32 rounds to the nearest degree. 5791 gives
  // 90 and 5792 gives 91. The shift rounds down for negative values too, so -5760 gives exactly
  // -90.
  rotation_ = (c->rotation + 32) >> 6;
  bool bottom = false;
  rotation_text_ = cmp_dlg_rotation_text(rotation_, &bottom);
  layer_ = bottom ? 1 : 0;
  kind_ = SHAPE_SOURCE_LOCAL;
}

void CChangeComponentDlg::SetSourceType(int kind) {
  CShapeBrowser::SetSourceType(kind);
  // With no shape in memory besides "BOARD" there is nothing local to choose, so the dialog falls
  // back to the library and disables the local button. kind_ then holds the source really in use,
  // not the one asked for.
  if (kind == SHAPE_SOURCE_LOCAL && !FillShapes()) {
    kind = SHAPE_SOURCE_LIBRARY;
    CShapeBrowser::SetSourceType(kind);
    GetDlgItem(IDC_LOCAL)->setEnabled(false);
  }
  kind_ = kind;
  shape_combo_->setEnabled(kind == SHAPE_SOURCE_LOCAL);
}

void CChangeComponentDlg::OnInitDialog() {
  edits_[0]->AttachRange(IDC_X, IDC_X_SPIN, this, FE_CLASS_DIMENSION, -27000, 27000);
  edits_[1]->AttachRange(IDC_Y, IDC_Y_SPIN, this, FE_CLASS_DIMENSION, -27000, 27000);
  const int dims[4] = {IDC_REF_HEIGHT, IDC_REF_WIDTH, IDC_VALUE_HEIGHT, IDC_VALUE_WIDTH};
  // The four text sizes follow the two position fields in edits_, hence the offset of 2. They get
  // no spin arrows and, unlike positions, cannot be negative.
  for (int i = 0; i < 4; ++i)
    edits_[i + 2]->AttachRange(dims[i], 0, this, FE_CLASS_DIMENSION, 0, 27000);
  // The button is available when refdes or value texts are switched on in the display.
  GetDlgItem(IDC_TEXT_POSITION)
      ->setEnabled(disp_flag(DISP_CMP_REFDES) != 0 || disp_flag(DISP_CMP_VALUE) != 0);
  // The component's values are read at the first showing only: after
  // "Text position>>" the user's edits stay.
  if (!initialised_) LoadFromComponent();
  FillShapes();
  SetSourceType(kind_);
  UpdateShowButton();
  UpdateData(false);
  // Set after the first load; from here on the members, not the component, are the source for
  // further showings.
  initialised_ = true;
}

void CChangeComponentDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Dimension(dx, IDC_Y, y_);
  DDX_Dimension(dx, IDC_X, x_);
  DDX_Dimension(dx, IDC_VALUE_HEIGHT, val_h_);
  DDX_Dimension(dx, IDC_VALUE_WIDTH, val_w_);
  DDX_Dimension(dx, IDC_REF_HEIGHT, ref_h_);
  DDX_Dimension(dx, IDC_REF_WIDTH, ref_w_);
  DDX_CBString(dx, IDC_ROTATION, rotation_text_);
  DDX_Text(dx, IDC_VALUE, value_);
  DDV_MaxChars(dx, value_, CMP_ALIAS_MAX);
  DDX_Text(dx, IDC_REFDES, refdes_);
  DDV_MaxChars(dx, refdes_, CMP_NAME_MAX);
  DDX_Text(dx, IDC_VALUE_THICKNESS, val_t_);
  // Thickness is accepted from 1 to 25 percent; the refdes field below has the same limits.
  DDV_MinMaxInt(dx, val_t_, 1, 25);
  DDX_Text(dx, IDC_REF_THICKNESS, ref_t_);
  DDV_MinMaxInt(dx, ref_t_, 1, 25);
  DDX_CBIndex(dx, IDC_LAYER, layer_);
  BrowserExchange(dx);
}

bool CChangeComponentDlg::Validate() {
  refdes_ = normalized(refdes_);
  value_ = normalized(value_);
  UpdateData(false);
  // Passing the component lets its present refdes through, while the name of another one is
  // refused.
  if (const std::string problem = cmp_dlg_refdes_problem(refdes_, component_); !problem.empty()) {
    msgbox_error(problem.c_str());
    GetDlgItem(IDC_REFDES)->setFocus();
    return false;
  }
  shape_name_ = ChosenShape();
  if (!LoadChosenShape()) return false;
  // The name may have been typed by hand, so the shape must be found or loadable before anything
  // is changed.
  if (!shp_find_or_load(shape_name_)) {
    show_error(ERR_SHAPE_NOT_FOUND, error_report::box);
    GetDlgItem(IDC_SHAPE)->setFocus();
    return false;
  }
  rotation_ = cmp_dlg_rotation(rotation_text_, layer_ == 1);
  return true;
}

bool CChangeComponentDlg::Apply() {
  cmp_rec* c = component_;
  if (!c) return false;
  // The highlight is taken off while the component still has its old look and put back on both
  // later ways out, so the marking fits what is on the screen.
  cmp_unhighlight(c, 1);
  // An unchanged shape name skips the exchange and its question. The shape is dealt with before
  // the other values.
  if (!shape_name_.empty() && (!c->shape || shape_name_ != c->shape->name)) {
    shape_rec* shape = shp_find_or_load(shape_name_);
    if (!shape) {
      show_error(ERR_SHAPE_NOT_FOUND, error_report::box);
      cmp_highlight(c, 1);
      return false;
    }
    if (msgbox_yes_no("Do you want all components with this shape to change to the new shape?") ==
        ID_YES) {
      cmp_shape_replace_all_cmd(c->shape, shape);
    } else {
      // For this one component the drawing is erased with the old shape and made again with the
      // new one; changing the shape first would erase the wrong outline.
      cmp_erase(c);
      cmp_shape_change_near_cmd(c, shape);
      cmp_draw(c);
    }
  }
  cmp_change_values v;
  v.name = refdes_;
  v.value = value_;
  v.x = x_ + board_ref.x;
  v.y = y_ + board_ref.y;
  // Back to 64 steps per degree, with the sign still giving the side: -90 becomes -5760 and bottom
  // at 0 degrees becomes -23040.
  v.rotation = rotation_ * 64;
  v.name_height = ref_h_;
  v.name_width = ref_w_;
  v.name_thickness = ref_t_;
  v.value_height = val_h_;
  v.value_width = val_w_;
  v.value_thickness = val_t_;
  const int done = cmp_change_cmd(c, v);
  cmp_highlight(c, 1);
  gfx_flush();
  // Zero from the command makes this false, so OK keeps the dialog open and Apply does not reload
  // the fields.
  return done != 0;
}

void CChangeComponentDlg::OnOK() {
  // The order matters: Validate works on the members that UpdateData fills, and Apply uses the
  // shape name and rotation that Validate computes. The first step that fails ends the handler
  // with the dialog still open.
  if (!UpdateData(true) || !Validate() || !Apply()) return;
  EndDialog(ID_OK);
}
