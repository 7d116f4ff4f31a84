// The "Pad sizes" and "Via sizes" pages of the Options sheet: the engine's
// pad-shape table (pad codes 0..239, or via codes 240..255 shown as 0..15)
// edited on a private copy, per layer group (inner, top, bottom, or all
// three at once when they are equal), and written back as a whole on OK or
// Apply. "Apertures>>" edits the four D-codes of the shape shown.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "frontend/dlg_options.h"

class QComboBox;
class CDimensionEdit;

// The values of one layer group of one code, in this order: clearance, X1,
// X2, Y, radius, drill, horizontal, vertical, thermal horizontal and
// thermal vertical D-code.
using pad_shape_values = std::array<int32_t, 10>;
enum : int {
  PSV_CLEARANCE,
  PSV_X1,
  PSV_X2,
  PSV_Y,
  PSV_RADIUS,
  PSV_DRILL,
  PSV_DCODE_H,
  PSV_DCODE_V,
  PSV_THERMAL_H,
  PSV_THERMAL_V,
};

// Why shape values are refused: "" when they are valid, else the text shown.
std::string pad_shape_values_fault(const pad_shape_values& v);
// "Negative value(s) not allowed for <what>".
std::string negative_values_message(const char* what);

class CPadProperty : public CPropertyPage {
  Q_OBJECT

 public:
  enum : int {
    IDD_PADS = 231,
    IDD_VIAS = 252,
    IDC_LAYER = 1702,
    IDC_CODES = 1764,
    IDC_CLEARANCE = 1701,
    IDC_X1 = 1697,
    IDC_X2 = 1698,
    IDC_Y = 1699,
    IDC_RADIUS = 1700,
    IDC_DRILL = 1388,
    IDC_APERTURES = 1965,
    IDC_COPY_ALL = 1704,
  };
  enum : int { FLAVOUR_PADS = 0, FLAVOUR_VIAS = 1 };
  // Layer groups: 0 inner, 1 top, 2 bottom, 3 all layers.
  enum : int { GROUP_ALL = 3 };

  explicit CPadProperty(int flavour);
  ~CPadProperty() override;

  // The entry shown when the page opens (the Options sheet's preselected
  // code); an index outside the list shows entry 0.
  void SetCodeIndex(int index) { code_index_ = index; }
  int CodeIndex() const { return code_index_; }
  int Group() const { return group_; }
  int Flavour() const { return flavour_; }
  const pad_shape_values& Current() const { return cur_; }
  // The values of entry i's group g in the copy (group 3 reads group 1).
  pad_shape_values Values(int i, int g) const;
  // The list line of entry i for a group.
  std::string EntryText(int i, int g) const;
  bool Changed() const;

  bool OnKillActive() override;
  bool OnApply() override;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  using entry = std::array<pad_shape_values, 3>;
  int EngineCode(int i) const { return flavour_ == FLAVOUR_VIAS ? i + 240 : i; }
  pad_shape_values EngineValues(int i, int g) const;
  bool Refused(const pad_shape_values& v);
  // Stores values into entry i's group (3: all groups); the drill is common
  // to all groups. Refused values are reported and nothing is stored.
  bool SetGroupValues(int i, int g, const pad_shape_values& v, bool refresh);
  void FillCodeList();
  void SetGroup(int g);
  void ShowCode(int i);
  void OnCodeChange(int index);
  void OnLayerChange(int index);
  void OnCopyToAll();
  void OnApertures();

  int flavour_;
  QComboBox* layers_;
  QComboBox* codes_;
  std::vector<CDimensionEdit*> edits_;
  std::vector<entry> table_;
  int code_index_ = 0;
  int layer_index_ = -1;
  int group_ = 1;
  pad_shape_values cur_{};
};

// "Aperture codes": the four D-codes of a shape's values; OK stores them
// when none is negative.
class CApertureCodesDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 306,
    IDC_HORIZONTAL = 1964,
    IDC_VERTICAL = 1965,
    IDC_THERMAL_H = 1966,
    IDC_THERMAL_V = 1967,
  };
  explicit CApertureCodesDlg(pad_shape_values* values, QWidget* parent = nullptr);
  ~CApertureCodesDlg() override;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  pad_shape_values* values_;
  int32_t codes_[4] = {0, 0, 0, 0};
};
