/*
 * The page keeps copies of the routing, via and pad stack settings; Read loads them and Write
 * stores them. Radio buttons, check box and via code list pass through DoDataExchange, while the
 * shift button and the layer list have handlers that change via_shift_ and pad_stack_ directly.
 * Each of these paths ends in a comparison with the engine that sets the modified state. Positions
 * carry meaning throughout: a button's place in its group, a line of the via code list and a row
 * of the layer list are themselves the stored values or bit numbers.
 */
#include "frontend/dlg_opt_traces.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "engine/db/layers.h"
#include "engine/db/tech.h"
#include "engine/edit/options_edit.h"
#include "engine/ui/point_input.h"
#include "frontend/dlg_color.h"
#include "frontend/dlg_gridlist.h"
#include "frontend/qt_text.h"
#include "frontend/zb_tracebar.h"

namespace {
// These texts are also the state of a row: OnLayerToggle compares the cell with kOn, so filling
// and testing must use the same constants.
constexpr const char* kOn = "On";
constexpr const char* kOff = "Off";
constexpr int kShiftPictures[5] = {187, 185, 188, 189, 190};
}  // namespace

// The shift is an index into the picture table: 0 gives 187 and 1 gives 185. A value outside 0 to
// 4 falls back to the picture of shift 0.
int CViaPage::ShiftPicture(int shift) {
  return shift >= 0 && shift <= 4 ? kShiftPictures[shift] : kShiftPictures[0];
}

CViaPage::CViaPage() : CPropertyPage(IDD, "Traces & Vias") {
  auto* grid = new QGridLayout(this);
  // Builds a titled box of radio buttons in which every click reads the whole page back, so the
  // modified state follows at once.
  auto radio_box = [this](const char* title, const std::vector<std::pair<int, QString>>& buttons) {
    auto* box = new QGroupBox(title, this);
    auto* col = new QVBoxLayout(box);
    for (QRadioButton* r : MakeRadioGroup(buttons)) {
      col->addWidget(r, 0, Qt::AlignLeft);
      connect(r, &QRadioButton::clicked, this, [this] { UpdateData(true); });
    }
    return box;
  };
  QGroupBox* traces = radio_box("Traces", {{IDC_FIXED, "Fixed"}, {IDC_VARIABLE, "Variable"}});
  traces->layout()->addItem(new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));
  QGroupBox* angle = radio_box(
      "Routing angle",
      {{IDC_ORTHOGONAL, "Orthogonal"}, {IDC_DIAGONAL, "Diagonal"}, {IDC_ALL_ANGLE, "All angle"}});
  QCheckBox* all = MakeCheck(IDC_ALLOW_ALL_ANGLES, "Allow all angles");
  angle->layout()->addWidget(all);
  angle->layout()->setAlignment(all, Qt::AlignLeft);
  connect(all, &QCheckBox::clicked, this, [this] {
    // The members must be read first, since AllAngleRule decides by all_angles_ and
    // routing_angle_.
    UpdateData(true);
    AllAngleRule();
  });
  QGroupBox* rotation = radio_box("Via rotation", {{IDC_ROTATION_0, "0 degree"},
                                                   {IDC_ROTATION_0 + 1, "90 degrees"},
                                                   {IDC_ROTATION_0 + 2, "180 degrees"},
                                                   {IDC_ROTATION_0 + 3, "270 degrees"}});
  auto* code_box = new QGroupBox("Via code", this);
  auto* code_col = new QVBoxLayout(code_box);
  via_code_combo_ = MakeCombo(IDC_VIA_CODE);
  via_code_combo_->setMinimumContentsLength(20);
  code_col->addWidget(via_code_combo_);
  code_col->addStretch(1);
  connect(via_code_combo_, &QComboBox::activated, this, [this] { UpdateData(true); });
  auto* shift_box = new QGroupBox("Via shift", this);
  auto* shift_grid = new QGridLayout(shift_box);
  shift_button_ = Named(new CDirectionButton(shift_box), IDC_VIA_SHIFT);
  preview_ = Named(new CBitmapStatic(shift_box), IDC_PREVIEW);
  preview_->SetBitmap(ShiftPicture(0));
  shift_grid->addWidget(new QLabel("Shift", shift_box), 0, 0);
  shift_grid->addWidget(new QLabel("Preview", shift_box), 0, 1);
  shift_grid->addWidget(shift_button_, 1, 0, Qt::AlignLeft | Qt::AlignTop);
  shift_grid->addWidget(preview_, 1, 1, Qt::AlignLeft | Qt::AlignTop);
  connect(shift_button_, &QAbstractButton::clicked, this, [this] { OnViaShift(); });
  auto* stack_box = new QGroupBox("Default pad stack", this);
  auto* stack_col = new QVBoxLayout(stack_box);
  layers_ = Named(new CGridList(stack_box), IDC_LAYERS);
  layers_->AddColumn(0, "Layer", GRID_ALIGN_LEFT, 96);
  layers_->AddColumn(1, "State", GRID_ALIGN_LEFT, 72);
  layers_->SetRasterMode(true, true);
  layers_->setMinimumWidth(96 + 72 + 30);
  stack_col->addWidget(layers_);
  connect(layers_, &QTableWidget::cellDoubleClicked, this,
          [this](int row, int) { OnLayerToggle(row); });
  grid->addWidget(traces, 0, 0);
  grid->addWidget(angle, 0, 1);
  grid->addWidget(rotation, 0, 2);
  grid->addWidget(code_box, 1, 0);
  grid->addWidget(shift_box, 1, 1);
  grid->addWidget(stack_box, 0, 3, 2, 1);
}

CViaPage::~CViaPage() = default;

void CViaPage::Read() {
  routing_angle_ = routing_angle_get();
  all_angles_ = route_all_angles_get() ? 1 : 0;
  trace_type_ = route_trc_type_get();
  via_code_ = via_code_get();
  via_shift_ = via_shift_get();
  const int r = via_rotation_get();
  // Quarter turns become button positions: 270 gives 3. Any other angle, such as 45, gives -1, for
  // which there is no button.
  via_rotation_ = r >= 0 && r <= 270 && r % 90 == 0 ? r / 90 : -1;
  pad_stack_ = padstack_layers_get();
}

void CViaPage::Write() {
  routing_angle_set(routing_angle_);
  route_all_angles_set(all_angles_);
  route_trc_type_set(trace_type_);
  // The list's entry n is the n-th via code: the engine's table is filled
  // the way via_code_set reads it (from slot 1) before the choice is made.
  via_code_get();
  // A negative index means that no line is chosen; the engine then keeps its via code.
  if (via_code_ >= 0) via_code_set(via_code_);
  via_shift_set(via_shift_);
  // Position 3 goes back as 270. With -1 the engine's unusual angle is left as it is.
  if (via_rotation_ >= 0) via_rotation_set(via_rotation_ * 90);
  padstack_store(pad_stack_);
}

bool CViaPage::Changed() const {
  const int r = via_rotation_get();
  // A rotation of -1 is not counted as a difference, or an engine angle of 45 would mark the page
  // as changed before the user did anything.
  return routing_angle_ != routing_angle_get() || all_angles_ != (route_all_angles_get() ? 1 : 0) ||
         trace_type_ != route_trc_type_get() || via_code_ != via_code_get() ||
         via_shift_ != via_shift_get() || (via_rotation_ >= 0 && via_rotation_ * 90 != r) ||
         pad_stack_ != padstack_layers_get();
}

void CViaPage::DoDataExchange(CDataExchange& dx) {
  DDX_Radio(dx, IDC_ORTHOGONAL, routing_angle_);
  DDX_Radio(dx, IDC_FIXED, trace_type_);
  DDX_Check(dx, IDC_ALLOW_ALL_ANGLES, all_angles_);
  DDX_Radio(dx, IDC_ROTATION_0, via_rotation_);
  DDX_CBIndex(dx, IDC_VIA_CODE, via_code_);
  // The shift and the pad stack are not exchanged above, but Changed still includes them, so a
  // click elsewhere does not lose their modified state.
  SetModified(Changed());
}

// Keeps the "All angle" button usable only while all angles are allowed. When the box is cleared,
// a routing angle of 2 drops to 1, Diagonal, so that no disabled button stays chosen;
// UpdateData(false) then shows the new choice.
void CViaPage::AllAngleRule() {
  if (all_angles_) {
    GetDlgItem(IDC_ALL_ANGLE)->setEnabled(true);
    return;
  }
  if (routing_angle_ == 2) routing_angle_ = 1;
  GetDlgItem(IDC_ALL_ANGLE)->setEnabled(false);
  UpdateData(false);
}

void CViaPage::OnInitDialog() {
  // Everything below fills the controls from the members, so they are loaded first.
  Read();
  // The list of layers: row i names the layer at list position i.
  layers_->DeleteAllItems();
  for (int i = 0; i < layer_count(); ++i) {
    char name[81];
    if (layer_pos_name(i, name, sizeof name) == -1) break;
    layers_->InsertItem(i, name);
    // Bit i belongs to row i: a pad stack of 5 shows rows 0 and 2 as On. The rows must stay in
    // this order, because OnLayerToggle uses the row as the bit number.
    layers_->SetItemText(i, 1, (pad_stack_ >> i) & 1 ? kOn : kOff);
  }
  shift_button_->SetState(via_shift_);
  preview_->SetBitmap(ShiftPicture(via_shift_));
  via_code_combo_->clear();
  // This fixed line takes index 0, so the name from slot n stands at index n + 1, the number held
  // in via_code_.
  via_code_combo_->addItem("Calculated via code");
  via_code_list();
  for (int slot = 0; slot < 16; ++slot) {
    char name[81];
    // The first slot without a name ends the list, which leaves no gap between index and slot.
    if (!via_code_name(slot, name, sizeof name)) break;
    via_code_combo_->addItem(qt_from_latin1(name));
  }
  AllAngleRule();
  // Still needed after AllAngleRule, which returns without showing the members when all angles are
  // allowed.
  UpdateData(false);
}

void CViaPage::OnViaShift() {
  // The button already shows the new state when the click arrives, so a refusal has to put the old
  // one back. Shift 0 is accepted without asking the engine.
  const int wanted = shift_button_->State();
  if (wanted != 0 && !via_shift_allowed()) {
    via_shift_refuse();
    shift_button_->SetState(via_shift_);
    return;
  }
  via_shift_ = wanted;
  SetModified(Changed());
  preview_->SetBitmap(ShiftPicture(via_shift_));
  shift_button_->SetState(via_shift_);
}

void CViaPage::OnLayerToggle(int row) {
  // The bit is made by 1u << row, which is defined for rows 0 to 31 only.
  if (row < 0 || row >= layers_->GetItemCount() || row >= 32) return;
  const bool on = layers_->GetItemText(row, 1) == kOn;
  layers_->SetItemText(row, 1, on ? kOff : kOn);
  // Exclusive or flips just this layer's bit: with a pad stack of 5, row 1 gives 7 and row 0 gives
  // 4.
  pad_stack_ ^= 1u << row;
  SetModified(Changed());
}

bool CViaPage::OnApply() {
  if (Changed()) {
    Write();
    // Reading back makes the copies match what the engine now holds, which is what Changed
    // compares them with.
    Read();
  }
  return CPropertyPage::OnApply();
}
