// The "System settings" page of the Options sheet: the board unit and the
// main frame's automatic save (switch and period). Without a main frame
// behind the sheet the automatic save is greyed and left alone.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/dlg_options.h"

class zb_settings_host;

class CParmSystemSettings : public CPropertyPage {
  Q_OBJECT

 public:
  enum : int {
    IDD = 309,
    IDC_STANDARD = 1986,
    IDC_INCHES = 1987,
    IDC_METRIC = 1988,
    IDC_AUTOSAVE = 1989,
    IDC_PERIOD = 1990,
    kMinPeriod = 100,
  };

  CParmSystemSettings();
  ~CParmSystemSettings() override;

  bool Changed() const;
  bool OnKillActive() override;
  bool OnApply() override;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  // The period's check: a warning and the focus in the field when it fails.
  bool PeriodRefused();
  zb_settings_host* host_ = nullptr;
  int unit_ = 0;
  int autosave_ = 0;
  int32_t period_ = 0;
};

// "Value has to be larger than <n>."
std::string value_larger_message(int n);
