// The pad dialogs: "Edit padstack" (Tools/Pad stack: the top, inner or
// bottom layers of every drilled component pad and every via switched off or
// on at once, or the picking of single pads in the view), and those of the
// shape editor: "Change pad settings" (one pad of the edited shape: its pad
// number, pad code, rotation and copper layers) and "Place pads" (a row of
// numbered pads; the numbering, step and pitches are kept for the next time
// in the run).
#pragma once

#include <cstdint>
#include <string>

#include "frontend/dlg_base.h"

struct shape_pin;
class CDimensionEdit;

// The values "Place pads" keeps for the next time (the pad number text, the
// pad step, the X and Y pitch in design units).
struct place_pads_kept {
  std::string number = "1";
  int step = 1;
  int32_t x_pitch = 120;
  int32_t y_pitch = 0;
};
place_pads_kept& place_pads_values();
// Back to the start values (tests).
void dlg_pad_reset();

// A rotation text as typed ("450", "90 Degrees", "-90") -> whole degrees in
// 0..359 (the number at its start; no number reads as 0).
int pad_rotation_degrees(const std::string& text);
// 1/64 degree -> whole degrees shown: (a + 32) / 64 rounded down, in 0..359.
int pad_rotation_shown(int32_t angle64);

// "Edit padstack": whether the switches act on component pads, on vias or
// on both (both at first), and the six switches, each of which changes the
// design at once (one edit record each; OK and Cancel only close). "From
// screen >>" ends the dialog with its id: the caller then lets the user pick
// pads and vias one by one.
class CEditPadstackDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 278,
    IDC_PADS = 1844,
    IDC_VIAS = 1845,
    IDC_FROM_SCREEN = 1849,
    IDC_DISABLE_TOP = 1850,
    IDC_ENABLE_TOP = 1081,
    IDC_DISABLE_INNER = 1082,
    IDC_ENABLE_INNER = 1083,
    IDC_DISABLE_BOTTOM = 1084,
    IDC_ENABLE_BOTTOM = 1085,
  };
  explicit CEditPadstackDlg(QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  // A switch: the check boxes read, the selection set, the engine's
  // operation run and its drawing shown.
  void Switch(int (*operation)());
  int pads_ = 1;
  int vias_ = 1;
};

class CChangePadDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 290,
    IDC_NUMBER = 1906,
    IDC_CODE = 1907,
    IDC_ROTATION = 1908,
    IDC_LAYERS = 1909,
  };
  CChangePadDlg(shape_pin* pad, QWidget* parent = nullptr);
  uint32_t LayerMask() const { return mask_; }

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  shape_pin* pad_;
  int index_ = -1;
  std::string number_;
  std::string rotation_;
  int code_ = -1;
  uint32_t mask_ = 0;
};

class CPlacePadsDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 286,
    IDC_CODE = 1873,
    IDC_STEP = 1005,
    IDC_UPTO = 1001,
    IDC_NUMBER = 1874,
    IDC_X_PITCH = 1003,
    IDC_X_PITCH_SPIN = 1879,
    IDC_Y_PITCH = 1004,
    IDC_Y_PITCH_SPIN = 1740,
    IDC_X = 1875,
    IDC_X_SPIN = 1741,
    IDC_Y = 1011,
    IDC_Y_SPIN = 1742,
    IDC_FIXED = 1967,
    IDC_ROTATION = 1013,
    IDC_APPLY = 1553,
    IDC_X_LABEL = 1997,
    IDC_Y_LABEL = 1998,
  };
  explicit CPlacePadsDlg(QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  void EnableFixed();
  // Places the row with the dialog's values: 1, or 0 when a pad was refused.
  int Place();
  int code_ = -1;
  int step_ = 1;
  int upto_ = 1;
  std::string number_;
  int fixed_ = 0;
  int32_t x_pitch_ = 0, y_pitch_ = 0, x_ = 0, y_ = 0;
  CDimensionEdit* edits_[4];
};
