// The "Traces & Vias" page of the Options sheet: how interactive routing
// lays new traces and vias (trace type, routing angle, rotation, code and
// shift of new vias) and the copper layers of the default pad stack. The
// page is modified while any value differs from the engine's; Apply writes
// them all and reads them back.
#pragma once

#include <cstdint>

#include "frontend/dlg_options.h"

class CBitmapStatic;
class CDirectionButton;
class CGridList;
class QComboBox;

class CViaPage : public CPropertyPage {
  Q_OBJECT

 public:
  enum : int {
    IDD = 155,
    IDC_FIXED = 1646,
    IDC_VARIABLE = 1647,
    IDC_ALLOW_ALL_ANGLES = 1648,
    IDC_ORTHOGONAL = 1652,
    IDC_DIAGONAL = 1653,
    IDC_ALL_ANGLE = 1655,
    IDC_ROTATION_0 = 1780,  // .. 1783: 0, 90, 180, 270 degrees
    IDC_VIA_CODE = 1366,
    IDC_VIA_SHIFT = 1246,
    IDC_PREVIEW = 1242,
    IDC_LAYERS = 1238,
  };

  CViaPage();
  ~CViaPage() override;

  // The preview picture of a via shift (0 none, 1..4).
  static int ShiftPicture(int shift);
  uint32_t PadStack() const { return pad_stack_; }
  int ViaShift() const { return via_shift_; }
  bool Changed() const;
  bool OnApply() override;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  void Read();
  void Write();
  // "All angle" only while all angles are allowed; a routing angle of "All
  // angle" becomes "Diagonal" otherwise.
  void AllAngleRule();
  void OnViaShift();
  void OnLayerToggle(int row);

  CGridList* layers_;
  QComboBox* via_code_combo_;
  CBitmapStatic* preview_;
  CDirectionButton* shift_button_;
  int routing_angle_ = -1;
  int trace_type_ = -1;
  int all_angles_ = 0;
  int via_rotation_ = -1;
  int via_code_ = -1;
  int via_shift_ = 0;
  uint32_t pad_stack_ = 0;
};
