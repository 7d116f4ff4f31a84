// The small dialogs: About, "Set active layers", "Area select", "Board
// reference point", "Design factor", "Import Design Rules", "Select layers"
// and "Specify coordinate". Each reads the engine when it is shown and
// writes it only when confirmed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/dlg_base.h"
#include "frontend/dlg_edit.h"

class QCheckBox;
class QComboBox;
class QLabel;

// ---- The program's version -----------------------------------------------------------

struct program_version_info {
  int major;
  int minor;
  int build;  // 0: none
};
constexpr program_version_info PROGRAM_VERSION{5, 32, 1};
// "Version 5.32", and ".0001" for build 1 (nothing for build 0).
std::string program_version_text(const program_version_info& v = PROGRAM_VERSION);
// "N KB" of (bytes + 512) / 1024.
std::string memory_kb_text(int64_t bytes);
// The memory the system can still give (available physical memory and free
// swap), in bytes; -1 when the system does not say.
int64_t memory_available_bytes();

// ---- Services the dialogs need that the engine does not have yet ---------------------------

struct dlg_engine_services {
  // Rescales the whole design from the current design factor (res_ratio_num)
  // to the target (res_ratio_den): 1 when it did, 0 when it refused (having
  // said why; the design is unchanged). Null: the design cannot be rescaled,
  // and the Design factor dialog says so instead of changing the factor
  // alone.
  int (*design_rescale)() = nullptr;
};
void dlg_engine_services_set(const dlg_engine_services& services);
const dlg_engine_services& dlg_engine_services_get();
// Back to no services (tests).
void dlg_services_reset();

// ---- About ---------------------------------------------------------------------------------

class CAboutDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int { IDD = 101, IDC_VERSION = 1862, IDC_MEMORY_USED = 1865, IDC_MEMORY_FREE = 1866 };
  explicit CAboutDlg(QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;

 private:
  QLabel* icon_;
};

// Help/About.
void about_box_show(QWidget* parent);

// ---- Set active layers ---------------------------------------------------------------------

class CActiveLayersDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int { IDD = 280, IDC_LAYER_A = 1858, IDC_LAYER_B = 1859 };
  explicit CActiveLayersDlg(QWidget* parent = nullptr);
  // The two routing layers as stack positions (-1: none found).
  int LayerA() const { return layer_a_; }
  int LayerB() const { return layer_b_; }

 protected:
  void OnInitDialog() override;
  void OnOK() override;

 private:
  // Both lists filled again with every layer's name, each showing its layer.
  void FillLists();
  // A choice in either list: both positions read from the lists' texts.
  void OnSelChange();

  QComboBox* combo_b_;
  QComboBox* combo_a_;
  int layer_a_ = 0;
  int layer_b_ = 0;
};

// ---- Area select ----------------------------------------------------------------------------

class CAreaSelectDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int { IDD = 301, IDC_ENTIRE = 1955, IDC_INSIDE = 1956, IDC_OUTSIDE = 1957 };
  // 0 "Entire board", 1 "Inside area", 2 "Outside area".
  CAreaSelectDlg(QWidget* parent, int option);
  int Option() const { return option_; }
  void SetOption(int option) { option_ = option; }

 protected:
  void DoDataExchange(CDataExchange& dx) override;

 private:
  int option_;
};

// ---- Board reference point ---------------------------------------------------------------------

class CBoardRefPointDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 274,
    IDC_X = 1825,
    IDC_X_SPIN = 1826,
    IDC_Y = 1827,
    IDC_Y_SPIN = 1828,
    IDC_SET_BY_MOUSE = 1829,
  };
  explicit CBoardRefPointDlg(QWidget* parent = nullptr);
  // Set when the dialog was closed with "Set by mouse >>" (the reference
  // point is then picked in the view by the caller).
  bool set_by_mouse = false;
  int32_t OffsetX() const { return x_; }
  int32_t OffsetY() const { return y_; }

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  CDimensionEdit* edit_y_;
  CDimensionEdit* edit_x_;
  int32_t x_ = 0;
  int32_t y_ = 0;
};

// Tools/Reference point: the dialog; after "Set by mouse >>" the user picks
// new reference points in the view (origin_set) until the input is
// cancelled.
void reference_point_command(QWidget* parent);

// ---- Design factor -------------------------------------------------------------------------

class CDesignFactorDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int { IDD = 284, IDC_CURRENT = 1869, IDC_NEW = 1870, IDC_APPLY = 1553 };
  explicit CDesignFactorDlg(QWidget* parent = nullptr);
  int32_t CurrentFactor() const { return current_; }
  int32_t NewFactor() const { return new_; }
  // Apply: rescales the design to the new factor when it keeps the design
  // inside the working area; 1 when done or nothing to do, 0 when refused (a
  // message was shown; the dialog stays open).
  int ApplyFactor();

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  int32_t current_ = 0;
  int32_t new_ = 0;
};

// ---- Import design rules --------------------------------------------------------------------

class CImportDesignRulesDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int { IDD = 167, IDC_CLASSES = 1456 };  // radios 1456..1461
  explicit CImportDesignRulesDlg(QWidget* parent = nullptr);
  // 0 classes (the whole file), 1 traces, 2 drill, 3 top pads, 4 bottom
  // pads, 5 inner pads.
  int Choice() const { return choice_; }

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  int choice_ = 0;
};

// ---- Select layers -----------------------------------------------------------------------------

class CSelectLayersDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 300,
    IDC_TOP = 1683,
    IDC_BOTTOM = 1591,
    IDC_DESELECT_ALL = 1950,
    IDC_SELECT_ALL = 1949,
  };
  // mask: bit L-1 for layer number L.
  CSelectLayersDlg(QWidget* parent, uint32_t mask);
  uint32_t Mask() const { return mask_; }
  void SetMask(uint32_t mask) { mask_ = mask; }
  // The number of layers offered (2..32); by default the design's. The
  // design's own count is not touched, so what is drawn meanwhile still
  // sees the layers the design has.
  void SetLayerCount(int count) { count_ = count; }
  int LayerCount() const;
  // The check box of "Inner k" (1..30), and the box of a stack position
  // with n layers (every position 0..31 has its own).
  static int InnerBoxId(int k);
  static int BoxIdOfPosition(int position, int layers);

 protected:
  void OnInitDialog() override;
  void OnOK() override;

 private:
  void CheckAll(bool on);
  QCheckBox* BoxOfPosition(int position) const;
  // Internal layer number <-> stack position with LayerCount() layers.
  int PositionOf(int layer) const;
  int LayerAt(int position) const;
  uint32_t mask_;
  int count_ = -1;
};

// ---- Specify coordinate ---------------------------------------------------------------------

class CSpecifyCoordDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int { IDD = 263, IDC_X = 1768, IDC_Y = 1769, IDC_X_SPIN = 1770, IDC_Y_SPIN = 1771 };
  explicit CSpecifyCoordDlg(QWidget* parent = nullptr);
  void SetCoord(int32_t x, int32_t y) {
    x_ = x;
    y_ = y;
  }
  void GetCoord(int32_t* x, int32_t* y) const {
    if (x) *x = x_;
    if (y) *y = y_;
  }

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  CDimensionEdit* edit_y_;
  CDimensionEdit* edit_x_;
  int32_t x_ = 0;
  int32_t y_ = 0;
};
