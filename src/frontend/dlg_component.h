// "Create component" and "Change component": the reference designator, the
// value, the shape, rotation and side of a new component (with an optional
// fixed position), and the same with the texts' sizes and the position for
// a component in the design.
//
// The shape is typed or chosen from the shapes in memory (all but "BOARD"),
// or chosen through the shape browser from a shape library or another design
// file: that shape is loaded into the design when the dialog's values are
// taken (a shape of that name already in memory is replaced only when the
// user says so). A typed name that is not in memory is looked up in the
// configured libraries.
#pragma once

#include <string>

#include "frontend/dlg_base.h"
#include "frontend/dlg_shape.h"

class CDimensionEdit;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
struct cmp_rec;

// Rotation texts: the whole degrees at the start of a text (blanks and a
// sign allowed, "90 Degrees" gives 90), brought into 0..359; on the bottom
// side 0 becomes -360 and any other r becomes -r.
int cmp_dlg_rotation(const std::string& text, bool bottom);
// What the dialogs show for a rotation in degrees: the text and the side
// (true: bottom). -360 shows "0" on the bottom.
std::string cmp_dlg_rotation_text(int degrees, bool* bottom);
// The reference designator check: an empty designator or one that another
// component has (a component's own name passes when `own` is that
// component). The message to show, empty when the designator is free.
std::string cmp_dlg_refdes_problem(const std::string& refdes, const cmp_rec* own);

// What the component dialogs share: the browser's controls (the source
// radios, the file list with its folder label, the shape list and Show) and
// the local-shape combo box, and loading the chosen file shape.
class CComponentBrowseDlg : public CDialogBase, public CShapeBrowser {
  Q_OBJECT

 public:
  enum : int {
    IDC_SHAPE = 1324,
    IDC_SHOW = 1972,
  };

  QListWidget* GetFileList() override { return files_; }
  QListWidget* GetShapeList() override { return shapes_; }
  QPushButton* GetShowButton() override { return show_; }
  QLabel* GetFolderLabel() override { return folder_; }
  // The base operation; kind 0 refills the local-shape combo box, which is
  // enabled only for kind 0.
  void SetSourceType(int kind) override;
  // The listed shape is forgotten; Show follows.
  void OnShapeListChanged() override;
  // Show enabled exactly when the current source has a chosen shape: a
  // shape in memory in the combo box for kind 0, the shape list otherwise.
  void UpdateShowButton();

 protected:
  CComponentBrowseDlg(int template_id, const char* title, QWidget* parent);
  // The group with the browser's controls, for the host's layout.
  QWidget* BrowserBox() const { return browser_box_; }
  // The browser's members with their controls (source, file, listed shape).
  void BrowserExchange(CDataExchange& dx);
  // Fills the local-shape combo box with the shapes in memory but "BOARD"
  // (the typed text stays); whether it holds any.
  bool FillShapes();
  // The shape the dialog's values name: the local shape for kind 0, else
  // the listed shape.
  std::string ChosenShape() const;
  // For a file source with both a file and a listed shape: the shape loaded
  // from that file (a shape of that name in memory is replaced after a Yes
  // to the reload question; No keeps it). False when the load failed, with
  // "Error reading shape from file." shown.
  bool LoadChosenShape();
  // The preview of the chosen shape (Show).
  void ShowChosen();

  QComboBox* shape_combo_ = nullptr;
  QListWidget* files_ = nullptr;
  QListWidget* shapes_ = nullptr;
  QPushButton* show_ = nullptr;
  QLabel* folder_ = nullptr;
  QWidget* browser_box_ = nullptr;
  int kind_ = SHAPE_SOURCE_LOCAL;
  std::string local_shape_, file_name_, listed_shape_;
};

class CCreateComponentDlg : public CComponentBrowseDlg {
  Q_OBJECT

 public:
  enum : int {
    IDD = 235,
    IDC_X = 1008,
    IDC_Y = 1009,
    IDC_ROTATION = 1321,
    IDC_LAYER = 1323,
    IDC_REFDES = 1708,
    IDC_VALUE = 1709,
    IDC_X_SPIN = 1739,
    IDC_Y_SPIN = 1740,
    IDC_FIXED = 2001,
    IDC_X_LABEL = 2003,
    IDC_Y_LABEL = 2004,
  };
  explicit CCreateComponentDlg(QWidget* parent = nullptr);

  // After ID_OK: what the command places.
  const std::string& Refdes() const { return refdes_; }
  const std::string& Value() const { return value_; }
  const std::string& ShapeName() const { return shape_name_; }
  int Rotation() const { return rotation_; }  // degrees, negative: bottom
  bool FixedPosition() const { return fixed_ != 0; }
  int32_t X() const { return x_; }  // relative to the board reference point
  int32_t Y() const { return y_; }

  // The remembered designator advanced to the next number (U12 -> U13),
  // after a component was placed.
  static void NextRefdes();
  // The remembered values back to their start (empty, rotation 0).
  static void Reset();

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  bool Validate();
  void EnablePosition();

  QComboBox* rotation_combo_;
  QComboBox* layer_combo_;
  CDimensionEdit* x_edit_;
  CDimensionEdit* y_edit_;
  std::string refdes_, value_, shape_name_, rotation_text_;
  int layer_ = 0;
  int fixed_ = 0;
  int rotation_ = 0;
  int32_t x_ = 0, y_ = 0;
};

class CChangeComponentDlg : public CComponentBrowseDlg {
  Q_OBJECT

 public:
  enum : int {
    IDD = 124,
    IDC_X = 1008,
    IDC_Y = 1009,
    IDC_ROTATION = 1321,
    IDC_LAYER = 1323,
    IDC_APPLY = 1553,
    IDC_TEXT_POSITION = 1706,
    IDC_REFDES = 1708,
    IDC_VALUE = 1709,
    IDC_REF_HEIGHT = 1710,
    IDC_REF_WIDTH = 1712,
    IDC_REF_THICKNESS = 1713,
    IDC_VALUE_HEIGHT = 1714,
    IDC_VALUE_WIDTH = 1715,
    IDC_VALUE_THICKNESS = 1716,
    IDC_X_SPIN = 1739,
    IDC_Y_SPIN = 1740,
  };
  CChangeComponentDlg(cmp_rec* component, QWidget* parent = nullptr);

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  void LoadFromComponent();
  bool Validate();
  // Kind 0 with no shape in memory but "BOARD" gives the library source with
  // "Local" disabled.
  void SetSourceType(int kind) override;
  // Writes the values into the component: 1 done.
  bool Apply();

  cmp_rec* component_;
  QComboBox* rotation_combo_;
  QComboBox* layer_combo_;
  CDimensionEdit* edits_[6];
  bool initialised_ = false;
  std::string refdes_, value_, shape_name_, rotation_text_;
  int layer_ = 0;
  int rotation_ = 0;
  int32_t x_ = 0, y_ = 0;
  int32_t ref_h_ = 0, ref_w_ = 0, val_h_ = 0, val_w_ = 0;
  int ref_t_ = 1, val_t_ = 1;
};
