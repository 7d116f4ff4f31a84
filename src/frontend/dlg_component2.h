// The small component dialogs: "Component attributes" (a component's own
// keyword/value pairs), "Search component" (find one by name and bring it
// into view), "Component list" (names and values), "Component renumber"
// (renumber by position) and "Set global component text size".
#pragma once

#include <map>
#include <string>

#include "frontend/dlg_base.h"

class CDimensionEdit;
class CGridList;
class QComboBox;
class QLabel;
struct cmp_rec;

// ---- Component attributes ---------------------------------------------------------------

// Edits the component's own attributes in a copy (the edited map) beside
// the attributes as loaded; Apply, OK or a Yes before switching to another
// component writes the copy into the component. Ends with ID_OK, ID_CANCEL
// or IDC_SELECT: the caller then lets the user pick a component in the view,
// gives it to SetComponent and shows the same dialog again.
class CComponentAttributesDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 265,
    IDC_COMPONENT = 1772,
    IDC_KEYWORD = 1773,
    IDC_SELECT = 1774,
    IDC_VALUE = 1775,
    IDC_APPLY = 1553
  };
  explicit CComponentAttributesDlg(QWidget* parent = nullptr);

  void SetComponent(cmp_rec* component);
  cmp_rec* Component() const { return component_; }
  const std::map<std::string, std::string>& Edited() const { return edited_; }
  const std::string& CurrentKeyword() const { return current_; }

  // The focus left the keyword box / the value edit (also run by the focus
  // events of the controls).
  void OnKeywordKillFocus();
  void OnValueKillFocus();

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Load();
  void FillKeywords();
  void ClearKeyword();
  bool Modified() const;
  void Apply();
  void AskBeforeSwitch();
  void OnComponentChosen();
  void OnKeywordChosen(int index);

  QComboBox* cmp_combo_;
  QComboBox* key_combo_;
  cmp_rec* component_ = nullptr;
  std::string component_name_, keyword_, value_, current_;
  std::map<std::string, std::string> edited_, loaded_;
  bool filling_ = false;
};

// ---- Search component ------------------------------------------------------------------

class CSearchComponentDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int { IDD = 277, IDC_NAME = 1842, IDC_APPLY = 1553 };
  explicit CSearchComponentDlg(QWidget* parent = nullptr);
  // The component found last (null until one was found).
  cmp_rec* Found() const { return found_; }

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  // Reads the name, finds the component and brings it into view
  // (highlighted): null, after the warning, when there is none.
  cmp_rec* Find();

  QComboBox* combo_;
  std::string name_;
  cmp_rec* found_ = nullptr;
};

// The warning of a name no component has.
std::string cmp_search_not_found_text(const std::string& name);

// ---- Component list --------------------------------------------------------------------

class CComponentListDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int { IDD = 289, IDC_LIST = 1887 };
  explicit CComponentListDlg(QWidget* parent = nullptr);
  CGridList* Grid() const { return grid_; }

 protected:
  void OnInitDialog() override;

 private:
  CGridList* grid_;
};

// ---- Component renumber ----------------------------------------------------------------

class CComponentRenumberDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 112,
    IDC_MASK = 1233,
    IDC_DIRECTION = 1234,
    IDC_CORNER = 1235,
    IDC_PREVIEW = 1767,
    IDC_APPLY = 1553
  };
  explicit CComponentRenumberDlg(QWidget* parent = nullptr);
  // The picture id of the preview shown now.
  int PreviewId() const { return preview_id_; }
  // The engine's renumbering was run this many times by the dialog.
  int Runs() const { return runs_; }

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  void ShowPreview();
  bool Renumber();

  QLabel* preview_;
  int direction_ = 0, corner_ = 0;
  std::string mask_ = "*";
  int preview_id_ = 0;
  int runs_ = 0;
};

// The preview picture of a direction (0 horizontal, 1 vertical) and start
// corner (0 upper left, 1 lower left, 2 upper right, 3 lower right).
int cmp_renumber_picture_id(int direction, int corner);

// ---- Set global component text size ----------------------------------------------------

class CComponentTextSizeDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 310,
    IDC_HEIGHT = 1979,
    IDC_HEIGHT_SPIN = 1980,
    IDC_WIDTH = 1981,
    IDC_WIDTH_SPIN = 1982,
    IDC_THICKNESS = 1983
  };
  explicit CComponentTextSizeDlg(QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  CDimensionEdit* height_edit_;
  CDimensionEdit* width_edit_;
  int32_t height_ = 0, width_ = 0, thickness_ = 1;
};
