// The "Pin & Gate swap" dialog of Tools/Pin & Gate swap: the swap level, the
// iteration counts of the automatic run and the method to start. OK stores
// the settings in the engine (whatever the method) and the caller reads
// `method` to start the interactive gate swap, the interactive pin swap or
// the automatic run.
#pragma once

#include <cstdint>

#include "frontend/dlg_base.h"

class CPinGateSwapDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 113,
    IDC_LEVEL_NONE = 1495,  // the swap level radios 1495..1499
    IDC_METHOD_GATES = 1501,
    IDC_METHOD_PINS = 1082,
    IDC_METHOD_AUTO = 1500,
    IDC_GATE_ITERATIONS = 1854,
    IDC_PIN_ITERATIONS = 1855,
  };
  enum : int { METHOD_GATES = 0, METHOD_PINS = 1, METHOD_AUTO = 2 };

  explicit CPinGateSwapDlg(QWidget* parent = nullptr);

  uint32_t gate_iterations = 0;
  uint32_t pin_iterations = 0;
  // 0 "No swaps" .. 4 "All Gates, no Pins".
  int swap_level = 0;
  // METHOD_*; every showing starts with the automatic run.
  int method = METHOD_AUTO;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  // The iteration counts are used by the automatic run only.
  void EnableIterations();
};
