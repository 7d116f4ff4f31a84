// The net dialogs that choose nets or change them: "Route net" (the nets the
// autorouter routes), "Netlist lists" (the nets or the unconnected pins),
// "Create new net" and "Edit net" (the way into the netlist editor), "Net
// properties" (a net's name and default trace code) and "View selective net"
// (the selective net display).
//
// Every net list is sorted by name and carries the net number; an empty one
// shows DLG_NO_NETS and is disabled, and so are the buttons that need a net.
// A button that needs the view ends the dialog with its own id; the command
// (zb_net_commands.h below) runs the pick and shows the same dialog again,
// whose members keep their values between showings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/dlg_base.h"

class CGridList;
class QComboBox;
class QListWidget;

// ---- Route net ---------------------------------------------------------------------------

class CRouteNetDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 202,
    IDC_NETS = 1538,
    IDC_INCLUDE = 1539,
    IDC_EXCLUDE = 1540,
    IDC_FROM_SCREEN = 1682
  };
  explicit CRouteNetDlg(QWidget* parent = nullptr);
  bool HasNets() const { return has_nets_; }

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  // Stores the routing marks of the list: with `exclude` the entries not
  // selected are marked, else the selected ones.
  void StoreMarks(bool exclude);
  QListWidget* list_;
  int exclude_ = 0;
  bool has_nets_ = false;
};

// ---- Netlist lists -----------------------------------------------------------------------

class CNetlistListsDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 199,
    IDC_LIST = 1529,
    IDC_NETLIST = 1530,
    IDC_UNCONNECTED = 1531,
    IDC_SINGLE_CMP = 1831
  };
  explicit CNetlistListsDlg(QWidget* parent = nullptr);
  // The component whose unconnected pins the pin list shows (empty: all).
  void SetComponentName(const std::string& name) { cmp_name_ = name; }
  const std::string& ComponentName() const { return cmp_name_; }
  int Choice() const { return choice_; }

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  void Fill();
  QListWidget* list_;
  int choice_ = -1;
  std::string cmp_name_;
  bool opened_before_ = false;
};

// The entries of the pin list: "component-pin" of every component pad
// without a net, of the named component only when the name names one.
// Sorted.
std::vector<std::string> unconnected_pin_entries(const std::string& component);

// ---- Create new net / Edit net -------------------------------------------------------------

// The netlist editor's entries the two dialogs call. create_net(name,
// trace code): nonzero when created (the editor shows its own errors);
// set_net(name): nonzero when the name names a net, which becomes the net
// the editor's pin commands work on. Null: the editor is not there and the
// dialogs' create and edit steps fail.
struct netlist_editor_calls {
  int (*create_net)(const char* name, int code) = nullptr;
  int (*set_net)(const char* name) = nullptr;
};
const netlist_editor_calls& netlist_editor_calls_get();
void netlist_editor_calls_set(const netlist_editor_calls& calls);

class CCreateNetDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int { IDD = 295, IDC_NAME = 1913, IDC_CODE = 1914, IDC_NEXT = 1915, IDC_ADD_PINS = 1916 };
  explicit CCreateNetDlg(QWidget* parent = nullptr);
  const std::string& NetName() const { return name_; }
  int Code() const { return code_; }

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  // 0 failed; 1 created; 2 the net existed already.
  int Create();
  void UpdateButtons();
  QComboBox* code_combo_;
  std::string name_;
  int code_ = -1;
};

class CEditNetDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 296,
    IDC_NET = 1920,
    IDC_FROM_SCREEN = 1921,
    IDC_PINS = 1922,
    IDC_ADD_PINS = 1918,
    IDC_DELETE_PINS = 1919
  };
  explicit CEditNetDlg(QWidget* parent = nullptr);
  // The net shown (the caller writes a picked net's name).
  std::string net_name;

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;

 private:
  void FillPins();
  void EditPins(int result);
  QComboBox* net_combo_;
  CGridList* pins_;
};

// ---- Net properties ----------------------------------------------------------------------

class CNetPropertiesDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 249,
    IDC_NET = 1851,
    IDC_NEW_NAME = 1852,
    IDC_CODE = 1013,
    IDC_SELECT_NET = 1853,
    IDC_APPLY = 1553
  };
  explicit CNetPropertiesDlg(QWidget* parent = nullptr);
  // Shows the net next (its name and trace code).
  void SetNet(const std::string& name);
  const std::string& NetName() const { return net_name_; }
  const std::string& NewName() const { return new_name_; }
  int Code() const { return code_; }

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  void ReadCode();
  // Stores the new name and trace code; false when refused (the new name
  // is another net's).
  bool ApplyChanges();
  QComboBox* net_combo_;
  QComboBox* code_combo_;
  std::string net_name_, new_name_;
  int code_ = -1;
  bool opened_before_ = false;
  bool has_nets_ = false;
};

// ---- View selective net ------------------------------------------------------------------

class CViewSelectiveNetDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 276,
    IDC_NET = 1837,
    IDC_FROM_SCREEN = 1838,
    IDC_PREV = 1839,
    IDC_NEXT = 1840,
    IDC_ADD = 1833,
    IDC_RESET = 1834,
    IDC_APPLY = 1553
  };
  explicit CViewSelectiveNetDlg(QWidget* parent = nullptr);
  // The net shown (the caller writes a picked net's name).
  std::string net_name;
  bool Fresh() const { return fresh_; }

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;
  void OnCancel() override;

 private:
  void UpdateFresh();
  bool Show(bool add);
  void Step(int (*step)());
  QComboBox* net_combo_;
  bool fresh_ = true;
};

// ---- The commands ------------------------------------------------------------------------

// Route net: the dialog in its loop ("From screen >>" picks nets and marks
// them). 1 when it ended with OK (the marked nets are the ones to route),
// 0 when cancelled.
int zb_route_net_dialog(QWidget* parent);
// Netlist/Lists, Netlist/Properties: the dialogs in their pick loops.
void zb_netlist_lists_command(QWidget* parent);
void zb_net_properties_command(QWidget* parent);
// Netlist/Create, Netlist/Edit: the dialogs in their loops; "Add pins" and
// "Delete pins" run the netlist editor's pick loops in its mode, after which
// the dialog shows again unless the mode was refused or the input cancelled.
void zb_netlist_create_command(QWidget* parent);
void zb_netlist_edit_command(QWidget* parent);
// Netlist/Compare netlist: the comparison, then "identical" in a box or the
// report offered for viewing.
void zb_netlist_compare_command();
