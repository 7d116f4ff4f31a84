/*
 * The page moves the board unit and the automatic save settings between its controls and two
 * owners: the unit belongs to the engine, the save settings to the window behind the sheet.
 * OnInitDialog looks up that window once as host_, and the later steps test host_ before they
 * touch the save settings. Leaving the page checks the period, and applying a change checks it
 * again before anything is written.
 */
#include "frontend/dlg_opt_system.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "engine/edit/options_edit.h"
#include "frontend/zb_settings.h"
#include "host/prompts.h"

std::string value_larger_message(int n) {
  return "Value has to be larger than " + std::to_string(n) + ".";
}

CParmSystemSettings::CParmSystemSettings() : CPropertyPage(IDD, "System settings") {
  auto* layout = new QVBoxLayout(this);
  auto* outer = new QGroupBox("System settings", this);
  auto* o = new QHBoxLayout(outer);
  auto* unit = new QGroupBox("Unit", outer);
  auto* u = new QVBoxLayout(unit);
  // unit_ is the position in this group, counted from 0 for Standard, so the order of the buttons
  // must not change.
  for (QRadioButton* r : MakeRadioGroup({{IDC_STANDARD, "Standard (1/1200\")"},
                                         {IDC_INCHES, "Inches  (\")"},
                                         {IDC_METRIC, "Metric (mm)"}})) {
    u->addWidget(r, 0, Qt::AlignLeft);
    connect(r, &QRadioButton::clicked, this, [this] { UpdateData(true); });
  }
  u->addStretch(1);
  o->addWidget(unit);
  auto* save = new QGroupBox("Auto save settings", outer);
  auto* s = new QGridLayout(save);
  QCheckBox* on = MakeCheck(IDC_AUTOSAVE, "Automatic save");
  connect(on, &QCheckBox::clicked, this, [this] { UpdateData(true); });
  QLineEdit* period = MakeEdit(IDC_PERIOD);
  period->setMaximumWidth(chars_width(period, 8));
  // Typing may pass through texts that are no number yet: a change is
  // counted, the value is checked when it is used.
  connect(period, &QLineEdit::textEdited, this, [this] { SetModified(true); });
  s->addWidget(on, 0, 0, 1, 2, Qt::AlignLeft);
  s->addWidget(period, 1, 0);
  s->addWidget(MakeLabel("Sec", period), 1, 1);
  s->setRowStretch(2, 1);
  o->addWidget(save);
  layout->addWidget(outer);
  layout->addStretch(1);
}

CParmSystemSettings::~CParmSystemSettings() = default;

bool CParmSystemSettings::Changed() const {
  if (unit_ != board_unit_value()) return true;
  // Without a host the save members keep their defaults, and there is nothing to compare them
  // with.
  if (!host_) return false;
  return autosave_ != (host_->GetAutoSave() ? 1 : 0) ||
         static_cast<unsigned>(period_) != host_->GetAutoSaveTime();
}

void CParmSystemSettings::DoDataExchange(CDataExchange& dx) {
  DDX_Radio(dx, IDC_STANDARD, unit_);
  // The greyed fields are left out, so their content can neither fail the exchange nor alter the
  // members.
  if (host_) {
    DDX_Check(dx, IDC_AUTOSAVE, autosave_);
    DDX_Text(dx, IDC_PERIOD, period_);
  }
  SetModified(Changed());
}

void CParmSystemSettings::OnInitDialog() {
  // The cast gives null if the parent is not a settings host. It must come before
  // UpdateData(false), whose exchange depends on host_.
  host_ = Sheet() ? dynamic_cast<zb_settings_host*>(Sheet()->parentWidget()) : nullptr;
  unit_ = board_unit_value();
  if (host_) {
    autosave_ = host_->GetAutoSave() ? 1 : 0;
    period_ = static_cast<int32_t>(host_->GetAutoSaveTime());
  }
  GetDlgItem(IDC_AUTOSAVE)->setEnabled(host_ != nullptr);
  GetDlgItem(IDC_PERIOD)->setEnabled(host_ != nullptr);
  UpdateData(false);
}

bool CParmSystemSettings::PeriodRefused() {
  if (!host_) return false;
  std::string text;
  if (period_ < kMinPeriod)
    text = value_larger_message(kMinPeriod);
  else if (period_ > kAutoSaveMaxSeconds)
    text = dlg_msg_integer_range(kMinPeriod, kAutoSaveMaxSeconds);
  // An empty text means that neither limit was broken; both limits are themselves accepted.
  if (text.empty()) return false;
  msgbox_warning(text.c_str(), this);
  if (auto* e = Item<QLineEdit>(IDC_PERIOD)) {
    // The refused number is selected, so the next typed character replaces it.
    e->setFocus();
    e->selectAll();
  }
  return true;
}

bool CParmSystemSettings::OnKillActive() {
  if (!UpdateData(true)) return false;
  return !PeriodRefused();
}

bool CParmSystemSettings::OnApply() {
  if (!UpdateData(true)) return false;
  if (Changed()) {
    // The check precedes the first store, so a refused period leaves the old unit in place too.
    if (PeriodRefused()) return false;
    board_unit_store(unit_);
    if (host_) {
      host_->SetAutoSave(autosave_);
      host_->SetAutoSaveTime(static_cast<unsigned>(period_));
    }
  }
  return CPropertyPage::OnApply();
}
