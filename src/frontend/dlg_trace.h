// The trace and polygon dialogs: "Create polygon" and "Change polygon"
// (a copper polygon's net, trace code, clearance, fill and thermal reliefs),
// "Vertices edit", "Select trace?" and "Change trace" (the code and type of
// a net's or of picked traces) and "Modify traces" (select traces by net,
// type, code and layers; change or delete them).
//
// Trace-code lists hold one entry per trace code whose width and clearance
// are both defined, in code order; every entry carries its code as item
// data, so a code left undefined below a defined one never shifts the
// entries after it. Net lists are sorted and carry the net number; the
// polygon dialogs begin them with a blank entry that stands for no net.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/dlg_base.h"
#include "libs/rtl/basetypes.h"

class CBitmapComboBox;
struct trc_handle;
class CDimensionEdit;
class QComboBox;

// Texts of the empty lists.
constexpr const char* DLG_NO_NETS = "No nets available";
constexpr const char* DLG_NO_TRACE_CODES = "No trace codes available";

// "cd: %2d, width: %8.8s, clr: %8.8s" of a trace code (the width and
// clearance as signed coordinate texts in the board unit).
std::string trace_code_entry_text(int code);
// Fills the combo with the defined trace codes (item data: the code); an
// empty list gets DLG_NO_TRACE_CODES and is disabled. The number of codes.
int trace_code_combo_fill(QComboBox* combo);
// Fills the combo with the names of the nets in name order (item data: the
// net number), after a blank entry (NO_NET) when `blank` is set. Without
// nets the list holds only DLG_NO_NETS and is disabled. The number of nets.
int net_combo_fill(QComboBox* combo, bool blank);

// The thermal-relief code of the three checks (1: all three; else 2
// standard pads + 4 SMD pads + 8 vias) and back.
int thermal_code_of(bool standard, bool smd, bool vias);
void thermal_checks_of(int code, bool* standard, bool* smd, bool* vias);
// The fill distance a fill pattern index gives with a trace code: twice the
// code's width for a hatched pattern, 0 for solid (index 0) or an undefined
// code.
int32_t fill_distance_for(int fill_index, int code);
// The largest minimum clearance a polygon can keep (its field's width).
constexpr int32_t POLY_MIN_CLEAR_MAX = 255;

// ---- Create polygon / Change polygon ------------------------------------------------------

// What the two polygon dialogs share: the controls and the values.
class CPolygonDlgBase : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDC_NET = 1710,
    IDC_CODE = 1711,
    IDC_MIN_CLEAR = 1712,
    IDC_FILL = 1713,
    IDC_SMD = 1714,
    IDC_STANDARD = 1715,
    IDC_VIAS = 1716,
    IDC_MIN_CLEAR_SPIN = 1742,
    IDC_FILL_DIST_SPIN = 1743,
    IDC_FILL_DIST = 1744,
  };

  // After OK: the net (NO_NET for the blank), the trace code, the minimum
  // clearance and fill distance (design units), the fill pattern code
  // (0, 1, 2, 3, 4, 8, 12) and the thermal-relief code.
  uint32_t Net() const { return net_; }
  int Code() const { return code_; }
  int32_t MinClearance() const { return min_clear_; }
  int32_t FillDistance() const { return fill_dist_; }
  int FillPattern() const { return fill_pattern_; }
  int Thermal() const { return thermal_; }
  // The net name the dialog shows next (a picked net's name; blank: none).
  void SetNetName(const std::string& name) { net_name_ = name; }
  const std::string& NetName() const { return net_name_; }

 protected:
  CPolygonDlgBase(int template_id, const char* title, QWidget* parent);
  void DoDataExchange(CDataExchange& dx) override;
  // OK processing shared by both: the controls read, then the results.
  bool ReadResults();
  // Fills the lists and attaches the edits (every showing).
  void FillControls();
  // The fill-distance edit follows the chosen pattern.
  void EnableFillDistance();
  void UpdateFillDistance();
  // The layout: the fields at the left, the buttons at the right.
  void BuildLayout(std::initializer_list<QPushButton*> buttons);

  QComboBox* net_combo_;
  QComboBox* code_combo_;
  CBitmapComboBox* fill_combo_;
  CDimensionEdit* min_clear_edit_;
  CDimensionEdit* fill_dist_edit_;
  bool have_codes_ = false;
  std::string net_name_;
  int code_ = -1;
  int32_t min_clear_ = 0;
  int32_t fill_dist_ = 0;
  int fill_index_ = 0;
  int fill_pattern_ = 0;
  int check_standard_ = 1;
  int check_smd_ = 1;
  int check_vias_ = 1;
  int thermal_ = 1;
  uint32_t net_ = NO_NET;
};

class CCreatePolygonDlg : public CPolygonDlgBase {
  Q_OBJECT

 public:
  enum : int { IDD = 239, IDC_SELECT_NET = 1830 };
  explicit CCreatePolygonDlg(QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;
  void OnOK() override;

 private:
  bool opened_ = false;
};

class CChangePolygonDlg : public CPolygonDlgBase {
  Q_OBJECT

 public:
  enum : int { IDD = 240, IDC_DELETE_ISLANDS = 1717, IDC_EDIT_VERTICES = 1075 };
  enum : int { ACTION_CHANGE = 0, ACTION_DELETE_ISLANDS = 1, ACTION_EDIT_VERTICES = 2 };
  // The polygon's values are read at every showing (the handle stays the
  // caller's).
  CChangePolygonDlg(trc_handle* polygon, QWidget* parent = nullptr);
  int Action() const { return action_; }
  // Whether the polygon must be poured again: its net, trace code, minimum
  // clearance or thermal code differ from the dialog's (the fill pattern and
  // fill distance do not count).
  bool FillChanged() const;

 protected:
  void OnInitDialog() override;
  void OnOK() override;

 private:
  trc_handle* polygon_;
  int action_ = ACTION_CHANGE;
};

// ---- Vertices edit ------------------------------------------------------------------------

// Each vertex button ends the dialog with ID_CANCEL and then runs its vertex
// command in the view; "Close" ends it with ID_OK.
class CVerticesEditDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int { IDD = 282, IDC_MOVE = 1864, IDC_ADD = 1075, IDC_DELETE = 1076 };
  explicit CVerticesEditDlg(QWidget* parent = nullptr);
  // The button that ended the last showing: a vertex button, ID_OK for
  // Close, ID_CANCEL for Esc or the close box (which ends the editing like
  // Close, so that no vertex command runs again).
  int LastButton() const { return last_; }

 protected:
  void OnOK() override;
  void OnCancel() override;

 private:
  int last_ = ID_OK;
};

// ---- Change trace -------------------------------------------------------------------------

class CChangeTraceDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int { IDD = 243, IDC_CODE = 1505, IDC_TYPE = 1722 };
  // type: the trace's Variable bit (0 or 128; any other value shows Fixed).
  CChangeTraceDlg(int code, int type, QWidget* parent = nullptr);
  // After OK: the trace code and the type flag (0 or 128).
  int Code() const { return code_; }
  int Type() const { return type_index_ == 1 ? 128 : 0; }

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  QComboBox* code_combo_;
  int code_;
  int type_index_;
};

// ---- Select trace? ------------------------------------------------------------------------

// OK (which keeps the dialog open) changes the code and type of every trace
// of the chosen net, or of all nets, through a Change trace dialog;
// "Select>>" ends it so that the caller lets the user pick traces.
class CSelectTraceDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int { IDD = 242, IDC_NET = 1721, IDC_ALL_NETS = 1746, IDC_SELECT = 1720 };
  explicit CSelectTraceDlg(QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;
  void OnOK() override;

 private:
  void OnAllNets();
  QComboBox* net_combo_;
  bool no_nets_ = false;
};

// ---- Modify traces ------------------------------------------------------------------------

// The selection filters and the new values are the engine's (they outlast
// the dialog); the dialog starts from them at its first showing and keeps
// the user's choices over later showings of the same object.
class CModifyTracesDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 298,
    IDC_NET_CHOICE = 1924,  // radios 1924 "Nonet", 1925 "All nets", 1926 "Selective net"
    IDC_NET = 1927,
    IDC_FROM_SCREEN = 1928,
    IDC_TYPE_CHOICE = 1929,  // radios 1929 "Fixed", 1930 "Variable", 1934 "Both"
    IDC_SEL_CODE = 1936,
    IDC_LAYERS = 1935,
    IDC_NEW_TYPE = 1937,  // radios 1937 "Fixed", 1938 "Variable"
    IDC_NEW_CODE = 1939,
    IDC_DELETE = 1944,
    IDC_SHOW = 1948,
    IDC_SEL_CODE_CHECK = 1951,
    IDC_MODIFY_CODE = 1991,
    IDC_MODIFY_TYPE = 1992,
    IDC_APPLY = 1553,
  };
  explicit CModifyTracesDlg(QWidget* parent = nullptr);
  // A net picked in the view (the caller's loop): shown at the next showing
  // as the selective net.
  void SetNetName(const std::string& name);
  uint32_t LayerMask() const { return layers_; }

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  // The four selection filters from the members; false (nothing set) for a
  // selective net whose name names no net, which would otherwise select
  // the copper without a net.
  bool SetFilters();
  // Filters, marks off, new values, and the change when a check asks for it.
  void Apply();
  void EnableModifyControls();
  QComboBox* net_combo_;
  QComboBox* sel_code_combo_;
  QComboBox* new_code_combo_;
  bool have_codes_ = false;
  int net_choice_ = -1;
  int type_choice_ = -1;
  std::string net_name_;
  int sel_code_ = -1;  // a trace code
  int new_type_ = -1;
  int new_code_ = -1;  // a trace code
  int sel_code_check_ = 0;
  int modify_code_ = 0;
  int modify_type_ = 0;
  uint32_t layers_ = 0;
  bool opened_ = false;
};

// ---- Chamfer corners ------------------------------------------------------------------------

// Six chamfer sizes, 1 to 6 routing grid steps, listed in mil. A stored
// chamfer distance that is no such multiple of the grid (the grid changed
// since) shows the nearest entry, so that OK always stores one of the six.
class CChamferCornersDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int { IDD = 115, IDC_GRID = 1190, IDC_CHAMFER = 1193 };
  explicit CChamferCornersDlg(QWidget* parent = nullptr);
  // The list entry for a chamfer distance on a grid: 0..5, the nearest.
  static int EntryOf(int32_t distance, int32_t grid);

 protected:
  void OnInitDialog() override;
  void OnOK() override;

 private:
  QComboBox* combo_;
};

// ---- Powerplanes ------------------------------------------------------------------------------

// A plane net per layer stack position; the choices are kept while the user
// switches layers, and OK or Apply stores them all. Apply is enabled only
// while some position differs from the design. The object keeps the
// choices over the re-showings after "Select >>".
class CPowerplanesDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int { IDD = 283, IDC_LAYER = 1867, IDC_NET = 1013, IDC_CLEAR = 1868 };
  enum : int { IDC_SELECT = 1869, IDC_APPLY = 1553 };
  explicit CPowerplanesDlg(QWidget* parent = nullptr);
  // A picked net's name, shown for the current layer at the next showing.
  void SetNetName(const std::string& name) { net_name_ = name; }
  // The plane net chosen for a stack position (NO_NET: none).
  uint32_t PlaneNet(int position) const;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  // The net shown (NO_NET for the blank) into the current position.
  void TakeShownNet();
  void ShowPositionNet();
  void UpdateApply();
  void Store();
  QComboBox* layer_combo_;
  QComboBox* net_combo_;
  int layer_index_ = -1;
  std::string net_name_;
  uint32_t nets_[32] = {};
  bool opened_ = false;
};
