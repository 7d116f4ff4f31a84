/*
 * Loads the swap level and the two iteration counts from the engine, lets the user edit them and
 * writes them back on OK. OnInitDialog fills the members first and then sends them to the controls
 * through UpdateData(false) and DoDataExchange; OnOK runs the same exchange the other way. The
 * method never goes to the engine: it stays in its member for the caller. The state of the method
 * radios decides whether the iteration edits can be used.
 */
#include "frontend/dlg_swap.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "engine/edit/swap.h"

CPinGateSwapDlg::CPinGateSwapDlg(QWidget* parent) : CDialogBase(IDD, "Pin & Gate swap", parent) {
  auto levels = MakeRadioGroup(IDC_LEVEL_NONE,
                               {"&No swaps", "&External Gates only", "External Gates && &Pins",
                                "&All Gates && Pins", "All Gates, n&o Pins"});
  auto methods = MakeRadioGroup({{IDC_METHOD_GATES, "Manual (&Gates)"},
                                 {IDC_METHOD_PINS, "Manual (P&ins)"},
                                 {IDC_METHOD_AUTO, "A&utomatic"}});
  for (QRadioButton* r : methods)
    connect(r, &QRadioButton::toggled, this, [this](bool) { EnableIterations(); });
  auto* gate_edit = MakeEdit(IDC_GATE_ITERATIONS);
  auto* pin_edit = MakeEdit(IDC_PIN_ITERATIONS);
  gate_edit->setMaximumWidth(chars_width(gate_edit, 8));
  pin_edit->setMaximumWidth(chars_width(pin_edit, 8));

  auto* level_box = new QGroupBox("Swap level", this);
  auto* level_layout = new QVBoxLayout(level_box);
  for (QRadioButton* r : levels) level_layout->addWidget(r);

  auto* method_box = new QGroupBox("Method", this);
  auto* method_layout = new QVBoxLayout(method_box);
  for (QRadioButton* r : methods) method_layout->addWidget(r);
  auto* form = new QFormLayout;
  form->addRow(MakeLabel("Gate i&terations", gate_edit), gate_edit);
  form->addRow(MakeLabel("Pin it&erations", pin_edit), pin_edit);
  method_layout->addLayout(form);

  auto* settings = new QGroupBox("Pin && Gate swap settings", this);
  auto* inner = new QHBoxLayout(settings);
  inner->addWidget(level_box);
  inner->addWidget(method_box);

  auto* layout = new QHBoxLayout(this);
  layout->addWidget(settings, 1);
  layout->addSpacing(12);
  layout->addLayout(
      button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel")}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CPinGateSwapDlg::OnInitDialog() {
  method = METHOD_AUTO;
  swap_level = static_cast<int>(swap_level_get());
  // A stored level outside 0..4 has no radio to select, so it falls back to 0.
  if (swap_level < 0 || swap_level > 4) swap_level = 0;
  gate_iterations = swap_gate_iterations_get();
  pin_iterations = swap_pin_iterations_get();
  UpdateData(false);
  // A radio that does not change state emits no toggled signal, so the edits are set once by hand
  // here.
  EnableIterations();
}

void CPinGateSwapDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Text(dx, IDC_GATE_ITERATIONS, gate_iterations);
  DDX_Text(dx, IDC_PIN_ITERATIONS, pin_iterations);
  DDX_Radio(dx, IDC_LEVEL_NONE, swap_level);
  // The value is the place in the list given to MakeRadioGroup, not an id: gates 0, pins 1,
  // automatic 2.
  DDX_Radio(dx, IDC_METHOD_GATES, method);
}

void CPinGateSwapDlg::OnOK() {
  // If the exchange fails, the dialog stays open and the engine keeps its old settings.
  if (!UpdateData(true)) return;
  swap_level_set(static_cast<uint32_t>(swap_level));
  swap_pin_iterations_set(pin_iterations);
  swap_gate_iterations_set(gate_iterations);
  EndDialog(ID_OK);
}

void CPinGateSwapDlg::EnableIterations() {
  const auto& methods = RadioGroup(IDC_METHOD_GATES);
  const bool automatic = methods.size() == 3 && methods[2]->isChecked();
  GetDlgItem(IDC_GATE_ITERATIONS)->setEnabled(automatic);
  GetDlgItem(IDC_PIN_ITERATIONS)->setEnabled(automatic);
}
