// The "Board settings" page of the Options sheet: the design-wide values of
// the board (its name, the mouse and visual grids, the drill tolerance, the
// board-outline clearance, the wave-solder direction, the oversize values,
// the copper layer count and the layer lamination sequence).
//
// Everything is kept on the page until OK or Apply, so Cancel leaves the
// design as it was. A lamination text is checked by the engine when the
// field is left (a wrong one is reported and replaced by the last good one)
// and once more before it is written. The layer count is written after the
// engine's question; the lamination text follows it when it fits the count
// the design then has.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/dlg_edit.h"
#include "frontend/dlg_options.h"

class QComboBox;
class QLineEdit;

class CParmBoardSettings : public CPropertyPage {
  Q_OBJECT

 public:
  enum : int {
    IDD = 160,
    IDC_CUSTOMER = 1036,
    IDC_GRID = 1060,
    IDC_VISUAL_GRID = 1061,
    IDC_TOLERANCE = 1824,
    IDC_TOLERANCE_SPIN = 1447,
    IDC_CLEARANCE = 1001,
    IDC_CLEARANCE_SPIN = 1448,
    IDC_HORIZONTAL = 1026,
    IDC_VERTICAL = 1031,
    IDC_OVERSIZE_TOP = 1057,
    IDC_OVERSIZE_TOP_SPIN = 1445,
    IDC_OVERSIZE_BOTTOM = 1018,
    IDC_OVERSIZE_BOTTOM_SPIN = 1446,
    IDC_LAYERS = 1040,
    IDC_LAMINATION = 1046,
    kCustomerMax = 20,
    kLengthMax = 27000,
  };

  CParmBoardSettings();
  ~CParmBoardSettings() override;

  // Whether a field differs from the engine.
  bool Changed() const;
  bool OnKillActive() override;
  bool OnApply() override;

  // The lamination check as leaving the field runs it: a valid text becomes
  // the page's text, a wrong one is reported by the engine and replaced.
  // Returns whether the field's text was valid.
  bool CheckLamination();

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  // The checks of the customer text and the grids; the last failing one is
  // shown and its field gets the focus. False when one failed.
  bool Validate();
  void OnLayerCount();
  void ReadGrids();

  QComboBox* grid_combo_;
  QComboBox* visual_combo_;
  QComboBox* layers_combo_;
  QLineEdit* lamination_edit_;
  CDimensionEdit* tolerance_edit_;
  CDimensionEdit* clearance_edit_;
  CDimensionEdit* top_edit_;
  CDimensionEdit* bottom_edit_;
  CGridSizeList grid_list_;
  CGridSizeList visual_list_;
  std::string customer_;
  std::string lamination_;
  int wave_ = -1;
  int pairs_ = -1;
  int unit_ = 0;
  int32_t grid_ = 0;
  int32_t visual_grid_ = 0;
  int32_t oversize_top_ = 0;
  int32_t oversize_bottom_ = 0;
  int32_t tolerance_ = 0;
  int32_t clearance_ = 0;
  bool filling_ = false;
};

// " A <what> has to be specified."
std::string board_missing_message(const std::string& what);
// "The specified gridsize is invalid"
std::string board_grid_invalid_message();
