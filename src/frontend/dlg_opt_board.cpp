/*
 * Shows the design-wide board values on a property page and writes them back when the page is
 * applied. OnInitDialog copies the engine's values into the members and UpdateData(false) passes
 * most of them on to the controls; edits come back through DoDataExchange. The grids and the
 * lamination text take their own paths, through ReadGrids and CheckLamination. Changed, Validate
 * and the storing part of OnApply work on the members, so the controls have to be read first.
 * While filling_ is set, signals raised by the page's own filling do not mark it modified.
 */
#include "frontend/dlg_opt_board.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "engine/db/host_glue.h"
#include "engine/db/layers.h"
#include "engine/edit/options_edit.h"
#include "frontend/qt_text.h"
#include "frontend/zb_frame.h"
#include "host/prompts.h"

std::string board_missing_message(const std::string& what) {
  return " A " + what + " has to be specified.";
}

std::string board_grid_invalid_message() { return "The specified gridsize is invalid"; }

namespace {

// The longest lamination text the engine keeps.
constexpr int kLaminationMax = static_cast<int>(LAYER_STACK_TEXT_SIZE) - 1;

// Gives true for an empty string too, because all_of holds on an empty range. Spaces and tabs are
// the characters that count as blank.
bool blank(const std::string& s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

// Creates and connects the controls but reads no engine value. The layer list stays empty and the
// dimension fields have no range until OnInitDialog.
CParmBoardSettings::CParmBoardSettings() : CPropertyPage(IDD, "Board settings") {
  auto* layout = new QVBoxLayout(this);
  auto* top_row = new QHBoxLayout;

  auto* board = new QGroupBox("Board settings", this);
  auto* b = new QGridLayout(board);
  QLineEdit* customer = MakeEdit(IDC_CUSTOMER);
  customer->setMaxLength(kCustomerMax);
  customer->setMinimumWidth(chars_width(customer, 22));
  grid_combo_ = MakeCombo(IDC_GRID, true);
  visual_combo_ = MakeCombo(IDC_VISUAL_GRID, true);
  b->addWidget(MakeLabel("Customer:", customer), 0, 0);
  b->addWidget(customer, 0, 1);
  b->addWidget(MakeLabel("Mouse grid:", grid_combo_), 1, 0);
  b->addWidget(grid_combo_, 1, 1);
  b->addWidget(MakeLabel("Visual grid:", visual_combo_), 2, 0);
  b->addWidget(visual_combo_, 2, 1);
  b->setRowStretch(3, 1);
  top_row->addWidget(board);

  auto* right = new QVBoxLayout;
  // Makes one dimension field with its spin arrows and puts them on the given grid row. The range
  // is attached in OnInitDialog under the same pair of ids, so an id changed here has to be
  // changed there as well.
  auto dimension = [this](QGroupBox* group, QGridLayout* g, int row, const char* label, int id,
                          int spin_id) {
    auto* e = Named(new CDimensionEdit(group), id);
    auto* spin = Named(new CSpinArrows(group), spin_id);
    e->setMinimumWidth(chars_width(e, 10));
    connect(e, &QLineEdit::textEdited, this, [this] { SetModified(true); });
    g->addWidget(MakeLabel(label, e), row, 0);
    g->addLayout(dimension_field(e, spin), row, 1);
    return e;
  };
  auto* tolerance = new QGroupBox("Drill tolerance", this);
  auto* t = new QGridLayout(tolerance);
  tolerance_edit_ = dimension(tolerance, t, 0, "Tolerance:", IDC_TOLERANCE, IDC_TOLERANCE_SPIN);
  right->addWidget(tolerance);
  auto* clearance = new QGroupBox("Board outline clearance:", this);
  auto* c = new QGridLayout(clearance);
  clearance_edit_ = dimension(clearance, c, 0, "Clearance:", IDC_CLEARANCE, IDC_CLEARANCE_SPIN);
  right->addWidget(clearance);
  top_row->addLayout(right);

  auto* wave_col = new QVBoxLayout;
  auto* wave = new QGroupBox("Wave solder", this);
  auto* w = new QVBoxLayout(wave);
  for (QRadioButton* r :
       MakeRadioGroup({{IDC_HORIZONTAL, "Horizontal"}, {IDC_VERTICAL, "Vertical"}})) {
    w->addWidget(r, 0, Qt::AlignLeft);
    // A click reads the whole page, and DoDataExchange then compares it with the engine. Going
    // from Horizontal to Vertical and back therefore clears the modified state again, if nothing
    // else differs.
    connect(r, &QRadioButton::clicked, this, [this] { UpdateData(true); });
  }
  wave_col->addWidget(wave);
  auto* oversize = new QGroupBox("Oversize value:", this);
  auto* o = new QGridLayout(oversize);
  top_edit_ = dimension(oversize, o, 0, "Top", IDC_OVERSIZE_TOP, IDC_OVERSIZE_TOP_SPIN);
  bottom_edit_ = dimension(oversize, o, 1, "Bottom", IDC_OVERSIZE_BOTTOM, IDC_OVERSIZE_BOTTOM_SPIN);
  wave_col->addWidget(oversize);
  top_row->addLayout(wave_col);
  layout->addLayout(top_row);

  auto* layers = new QGroupBox("Layers", this);
  auto* l = new QGridLayout(layers);
  layers_combo_ = MakeCombo(IDC_LAYERS);
  lamination_edit_ = MakeEdit(IDC_LAMINATION);
  // kLaminationMax is one less than the engine's buffer size, which leaves room for the
  // terminating zero.
  lamination_edit_->setMaxLength(kLaminationMax);
  lamination_edit_->setMinimumWidth(chars_width(lamination_edit_, 40));
  l->addWidget(MakeLabel("Max layers:", layers_combo_), 0, 0);
  l->addWidget(layers_combo_, 0, 1, Qt::AlignLeft);
  l->addWidget(MakeLabel("Layer lamination sequence:", lamination_edit_), 1, 0);
  l->addWidget(lamination_edit_, 1, 1);
  l->addWidget(new QLabel("Example", layers), 2, 0);
  l->addWidget(new QLabel("(|+|+|)  for 6 layers", layers), 2, 1);
  l->setColumnStretch(1, 1);
  layout->addWidget(layers);
  layout->addStretch(1);

  for (QComboBox* g : {grid_combo_, visual_combo_}) {
    // editTextChanged also fires when the program changes the text, so without the filling_ test
    // opening the page could mark it modified. The textEdited signal used for the plain edit
    // fields comes from user input alone and needs no such test.
    connect(g, &QComboBox::editTextChanged, this, [this] {
      if (!filling_) SetModified(true);
    });
    connect(g, &QComboBox::activated, this, [this] { UpdateData(true); });
  }
  connect(customer, &QLineEdit::textEdited, this, [this] { SetModified(true); });
  connect(layers_combo_, &QComboBox::activated, this, [this] { OnLayerCount(); });
  connect(lamination_edit_, &QLineEdit::textEdited, this, [this] { SetModified(true); });
  // editingFinished comes when the field loses the focus or Return is pressed. Leaving the field
  // with its text unchanged costs nothing, as CheckLamination returns before it asks the engine.
  connect(lamination_edit_, &QLineEdit::editingFinished, this, [this] {
    if (!filling_) CheckLamination();
  });
}

CParmBoardSettings::~CParmBoardSettings() = default;

// unit_ is the unit OnInitDialog used to put the values into the lists. Reading with another unit
// would give the typed number a different size.
void CParmBoardSettings::ReadGrids() {
  grid_ = grid_list_.GetValue(unit_);
  visual_grid_ = visual_list_.GetValue(unit_);
}

// Compares the members with the engine's present values, fetched anew on each call, so there is no
// snapshot to keep up to date. A wave letter other than 'V' counts as index 0, the Horizontal
// button.
bool CParmBoardSettings::Changed() const {
  const board_values v = board_values_get();
  return customer_ != v.name || wave_ != (v.wave == 'V' ? 1 : 0) ||
         oversize_top_ != v.oversize_top || oversize_bottom_ != v.oversize_bottom ||
         tolerance_ != v.drill_tolerance || clearance_ != v.outline_clearance ||
         pairs_ != layer_inner_pairs() || lamination_ != layer_stack_text || grid_ != v.grid ||
         visual_grid_ != v.visual_grid;
}

void CParmBoardSettings::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, IDC_CUSTOMER, customer_);
  DDV_MaxChars(dx, customer_, kCustomerMax);
  // The lamination text is read by its own check (CheckLamination).
  if (!dx.Saving()) lamination_edit_->setText(qt_from_latin1(lamination_));
  DDX_Radio(dx, IDC_HORIZONTAL, wave_);
  DDX_CBIndex(dx, IDC_LAYERS, pairs_);
  DDX_Dimension(dx, IDC_OVERSIZE_TOP, oversize_top_);
  DDX_Dimension(dx, IDC_OVERSIZE_BOTTOM, oversize_bottom_);
  DDX_Dimension(dx, IDC_TOLERANCE, tolerance_);
  DDX_Dimension(dx, IDC_CLEARANCE, clearance_);
  // The grids are exchanged here in one direction. Their way to the screen is SetValue in
  // OnInitDialog, so UpdateData(false) leaves the text of both grid lists as it is.
  if (dx.Saving()) ReadGrids();
  SetModified(Changed());
}

void CParmBoardSettings::OnInitDialog() {
  // Set before the grid lists are bound and filled, and cleared after the last control has its
  // value.
  filling_ = true;
  const board_values v = board_values_get();
  customer_ = v.name;
  unit_ = board_unit_get();
  // Keeps the list column within 0 to 2: a unit of 5 would use column 2, a negative one column 0.
  const int column = std::clamp(unit_, 0, 2);
  grid_list_.Fill();
  grid_list_.BindCombo(grid_combo_, column);
  grid_list_.SetValue(v.grid, unit_);
  visual_list_.Fill();
  visual_list_.BindCombo(visual_combo_, column);
  visual_list_.SetValue(v.visual_grid, unit_);
  // The members take the engine's own numbers instead of reading the lists back, so the comparison
  // inside UpdateData(false) finds no difference in the grids.
  grid_ = v.grid;
  visual_grid_ = v.visual_grid;
  wave_ = v.wave == 'V' ? 1 : 0;
  oversize_top_ = v.oversize_top;
  oversize_bottom_ = v.oversize_bottom;
  tolerance_ = v.drill_tolerance;
  clearance_ = v.outline_clearance;
  tolerance_edit_->AttachRange(IDC_TOLERANCE, IDC_TOLERANCE_SPIN, this, FE_CLASS_DIMENSION, 0,
                               kLengthMax);
  clearance_edit_->AttachRange(IDC_CLEARANCE, IDC_CLEARANCE_SPIN, this, FE_CLASS_DIMENSION, 0,
                               kLengthMax);
  top_edit_->AttachRange(IDC_OVERSIZE_TOP, IDC_OVERSIZE_TOP_SPIN, this, FE_CLASS_DIMENSION, 0,
                         kLengthMax);
  bottom_edit_->AttachRange(IDC_OVERSIZE_BOTTOM, IDC_OVERSIZE_BOTTOM_SPIN, this, FE_CLASS_DIMENSION,
                            0, kLengthMax);
  layers_combo_->clear();
  // A null text ends the list. The position of an entry is its number of inner layer pairs,
  // because pairs_ is exchanged as the list index. The list has to be filled before
  // UpdateData(false), or there would be no entry to select.
  for (int i = 0; const char* text = layer_count_text(i); ++i)
    layers_combo_->addItem(qt_from_latin1(text));
  pairs_ = layer_inner_pairs();
  lamination_ = layer_stack_text;
  UpdateData(false);
  filling_ = false;
  SetModified(false);
}

// A new layer count brings its own default lamination, which replaces the text in the field, even
// one typed but not yet checked. pairs_ is taken straight from the list because the result of
// UpdateData is not looked at.
void CParmBoardSettings::OnLayerCount() {
  UpdateData(true);
  pairs_ = layers_combo_->currentIndex();
  char text[LAYER_STACK_TEXT_SIZE] = "";
  // A negative result leaves lamination_ at the last accepted text, which is then shown again.
  if (layer_stack_default_text(pairs_, text, sizeof text) >= 0) lamination_ = text;
  filling_ = true;
  lamination_edit_->setText(qt_from_latin1(lamination_));
  filling_ = false;
  SetModified(Changed());
}

// lamination_ holds the last accepted text, and a field equal to it passes without asking the
// engine.
bool CParmBoardSettings::CheckLamination() {
  const std::string text = qt_to_latin1(lamination_edit_->text());
  if (text == lamination_) return true;
  // The text is checked against the count chosen on the page, which the design may not have yet.
  const int pairs = layers_combo_->currentIndex();
  // The engine reports a wrong text itself.
  const bool valid = text.size() <= static_cast<size_t>(kLaminationMax) &&
                     layer_stack_check(text.c_str(), pairs) == 1;
  // On failure lamination_ is untouched, so the setText below brings the last accepted text back,
  // and the user finds it selected.
  if (valid) lamination_ = text;
  filling_ = true;
  lamination_edit_->setText(qt_from_latin1(lamination_));
  filling_ = false;
  if (!valid) {
    lamination_edit_->setFocus();
    lamination_edit_->selectAll();
  }
  SetModified(Changed());
  return valid;
}

// Each failing check overwrites the message and the field of the one before, so a single warning
// appears. With an empty customer name and a visual grid of 0, the warning is about the grid and
// the visual grid list gets the focus.
bool CParmBoardSettings::Validate() {
  std::string text;
  QWidget* field = nullptr;
  // A name of blanks only is no name either: it would be stored empty.
  if (customer_.empty() || blank(customer_)) {
    text = board_missing_message("customer name");
    field = GetDlgItem(IDC_CUSTOMER);
  }
  if (grid_ < 1) {
    text = board_grid_invalid_message();
    field = grid_combo_;
  }
  if (visual_grid_ < 1) {
    text = board_grid_invalid_message();
    field = visual_combo_;
  }
  if (!field) return true;
  msgbox_warning(text.c_str(), this);
  field->setFocus();
  // An editable combo box is no QLineEdit itself; the text to select belongs to the line edit
  // inside it.
  if (auto* e = qobject_cast<QLineEdit*>(field))
    e->selectAll();
  else if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit())
    combo->lineEdit()->selectAll();
  return false;
}

// The order matters: UpdateData refreshes the members that Validate looks at, and the first step
// that fails keeps the page active. Validate runs here even on an unchanged page, whereas OnApply
// skips it then.
bool CParmBoardSettings::OnKillActive() {
  if (!UpdateData(true)) return false;
  if (!CheckLamination()) return false;
  return Validate();
}

bool CParmBoardSettings::OnApply() {
  if (!UpdateData(true)) return false;
  if (!CheckLamination()) return false;
  // An unchanged page stores nothing and is not validated, so a design that already has an empty
  // customer name does not block Apply.
  if (Changed()) {
    if (!Validate()) return false;
    board_values v;
    v.name = customer_;
    v.grid = grid_;
    v.visual_grid = visual_grid_;
    // The reverse of the mapping in OnInitDialog: index 1 becomes 'V', and any other value, also
    // the initial -1, becomes 'H'.
    v.wave = wave_ == 1 ? 'V' : 'H';
    v.oversize_top = oversize_top_;
    v.oversize_bottom = oversize_bottom_;
    v.drill_tolerance = tolerance_;
    v.outline_clearance = clearance_;
    board_values_store(v);
    // The count first (the engine asks); the lamination text was checked
    // for the count chosen and is taken only when the design has it.
    layer_pairs_store(pairs_);
    // Example: the design has 1 inner pair, the user picks 2 and then declines the engine's
    // question. layer_inner_pairs() still gives 1, so the text made for 2 pairs is not stored, and
    // the read-back below sets the page to 1 again.
    if (pairs_ == layer_inner_pairs()) layer_stack_store(lamination_.c_str());
    // What the design holds now, also what the engine normalised or the
    // user declined.
    filling_ = true;
    customer_ = board_values_get().name;
    pairs_ = layer_inner_pairs();
    lamination_ = layer_stack_text;
    UpdateData(false);
    filling_ = false;
    // Without a sheet, or with a parent that is not the main frame, the cast gives null and the
    // menu step is skipped. The menu is rebuilt after the store because the layer count may have
    // changed.
    CMainFrame* frame = Sheet() ? qobject_cast<CMainFrame*>(Sheet()->parentWidget()) : nullptr;
    if (frame) frame->BuildLayerMenu();
    if (Sheet()) Sheet()->RedrawView();
  }
  return CPropertyPage::OnApply();
}
