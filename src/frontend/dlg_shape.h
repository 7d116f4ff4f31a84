// The shape dialogs: the shape browser that the shape and component dialogs
// share (the design's own shapes, a shape library or another design file as
// the source, with a preview of the chosen shape), "Shape list" and "Shape
// copy", and the shape editor's "Preferences (Shape)" and "Shape
// attributes".
//
// The browser lists a folder's files whose extension matches the source's
// (".lib" or ".ddf", in any case) and its sub-folders; a double click on a
// sub-folder enters it. The preview loads the shape into the shape editor's
// work area, lets the engine draw it on the preview window scaled to fit,
// and frees the work area when it closes; it is refused while the shape
// editor runs (the work area holds the edited shape then).
#pragma once

#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "frontend/dlg_base.h"
#include "frontend/dlg_edit.h"

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class CGridList;

// ---- Folder listing -------------------------------------------------------------------------

struct shape_folder_listing {
  std::vector<std::string> folders;  // sub-folders, ".." first unless at the root, then by name
  std::vector<std::string> files;    // matching files by name
};
// The sub-folders of a folder and its files whose extension (with the dot)
// equals `ext` ignoring case. An unreadable folder lists nothing but "..".
shape_folder_listing shape_folder_list(const std::string& folder, const std::string& ext);

// ---- Preview scale ----------------------------------------------------------------------------

// The preview's mapping of a shape's extents onto a client area: the extents
// widened on each side by a twentieth of their width and height; the origin
// (the client area's upper left corner) puts the widened extents in the
// middle of the client area; the scale (percent: at 100 one inch of design shows as one logical
// inch) is the larger of the horizontal and vertical scales that fit, each rounded to the nearest
// whole number (5000 for a client width of 0; the horizontal one for a client height of 0), held
// within 1..5000 and raised where the rounding would let the widened extents overflow the client
// area.
struct shape_preview_map {
  int scale = 100;
  int32_t origin_x = 0, origin_y = 0;
};
shape_preview_map shape_preview_calc(int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y,
                                     int client_w, int client_h, int dpi_x, int dpi_y);

// ---- The browser --------------------------------------------------------------------------------

// Sources of shapes.
enum : int {
  SHAPE_SOURCE_LOCAL = 0,    // the design's own shapes
  SHAPE_SOURCE_LIBRARY = 1,  // a shape library file (*.lib)
  SHAPE_SOURCE_DESIGN = 2,   // another design file (*.ddf)
};

// The browsing logic; the host dialog owns the controls and hands them over
// through the three getters.
class CShapeBrowser {
 public:
  // The ids of the source radios, the two lists and the folder label.
  enum : int {
    IDC_LOCAL = 1724,
    IDC_LIBRARY = 1363,
    IDC_DESIGN = 1365,
    IDC_SHAPES = 1350,
    IDC_FILES = 1355,
    IDC_FOLDER = 1360,
  };

  // The folders the library and design-file sources start in: the library
  // folder of the shape libraries and the open design's folder (else the
  // project folder, else the current folder).
  CShapeBrowser();
  virtual ~CShapeBrowser() = default;
  CShapeBrowser(const CShapeBrowser&) = delete;
  CShapeBrowser& operator=(const CShapeBrowser&) = delete;

  void SetOwner(QWidget* owner) { owner_ = owner; }

  virtual QListWidget* GetFileList() = 0;
  virtual QListWidget* GetShapeList() = 0;
  virtual QPushButton* GetShowButton() = 0;
  // Stores the kind, empties both lists, lists the folder of a file source
  // (the folder shown in the folder label), enables each list exactly when it
  // holds entries, then OnShapeListChanged.
  virtual void SetSourceType(int kind);
  virtual void OnShapeListChanged() {}
  // The label that shows the folder of a file source (may be null).
  virtual QLabel* GetFolderLabel() { return nullptr; }

  int SourceType() const { return source_; }
  // The folder of a file source (library folder for 1, design folder for 2).
  const std::string& Folder(int kind) const;
  void SetFolder(int kind, const std::string& folder);
  // Fills the shape list from the file selected in the file list (sources 1
  // and 2): a directory library's entry names, a design file's shapes sorted
  // without "BOARD"; a text library or another file lists nothing.
  void ListShapes();
  // Enters the sub-folder of a file-list entry; false for a file.
  bool EnterFolder(const QListWidgetItem* item);
  // The file name of a file-list entry ("" for a folder or none).
  static std::string EntryFile(const QListWidgetItem* item);
  // The design's shapes but "BOARD" into the shape list (name order); false
  // when there is none.
  bool ListLocalShapes();
  // The path of the selected file of the current source ("" for none).
  std::string SelectedPath();

  // Shows a shape in the preview dialog: loaded into the work area (source 0
  // by name, 1 the library entry `index`, 2 the design file's index entry),
  // shown modally, the work area freed afterwards. Load errors are shown by
  // the loaders; nothing is loaded while the shape editor runs. Returns the
  // dialog's result, or ID_CANCEL when nothing was shown.
  static int ShowPreview(int kind, int index, const std::string& path, const std::string& name,
                         QWidget* parent = nullptr);

 protected:
  // The file list, the shape list and the folder label of a browsing dialog
  // (children of `parent`, lists `list_chars` characters wide), connected: a
  // newly chosen file lists its shapes, a double-clicked folder is entered,
  // and every change of choice calls `changed`. Needs the owner set.
  struct BrowserLists {
    QListWidget* files;
    QListWidget* shapes;
    QLabel* folder;
  };
  BrowserLists MakeBrowserLists(QWidget* parent, int list_chars,
                                const std::function<void()>& changed);

  QWidget* owner_ = nullptr;
  int source_ = SHAPE_SOURCE_LOCAL;
  std::string library_folder_;
  std::string design_folder_;
};

// ---- Preview ----------------------------------------------------------------------------------

// The window that shows the work-area shape scaled to fit (no interaction).
class CShapePreviewWnd : public QWidget {
  Q_OBJECT

 public:
  explicit CShapePreviewWnd(QWidget* parent = nullptr);
  // The mapping for the present size (the work-area shape's extents with its
  // texts counted).
  shape_preview_map CalcScale() const;
  // The picture as the window paints it, at the window's size.
  QImage Render() const;
  // The design file the shape comes from ("" for a library or the design):
  // its technology records give the sizes of pad codes the design lacks.
  void SetSource(const std::string& design_file) { source_ = design_file; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string source_;
};

class CShapePreviewDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int { IDD = 307, IDC_VIEWER = 1975 };
  explicit CShapePreviewDlg(QWidget* parent = nullptr);
  // Frees the shape-editor work area, whatever was loaded into it.
  ~CShapePreviewDlg() override;
  CShapePreviewWnd* Viewer() const { return viewer_; }

 private:
  CShapePreviewWnd* viewer_;
};

// ---- Shape list and Shape copy ------------------------------------------------------------

// The host of the browser with its controls: the source radios, the file
// list with its folder label, the shape list and Show.
class CShapeBrowseDlg : public CDialogBase, public CShapeBrowser {
  Q_OBJECT

 public:
  enum : int {
    IDC_SHOW = 1010,
  };

  QListWidget* GetFileList() override { return files_; }
  QListWidget* GetShapeList() override { return shapes_; }
  QPushButton* GetShowButton() override { return show_; }
  QLabel* GetFolderLabel() override { return folder_; }
  // Kind 0 also lists the design's shapes; with none, the source becomes the
  // library and "Local" is disabled.
  void SetSourceType(int kind) override;
  void OnShapeListChanged() override { UpdateShowButton(); }

  // The chosen shape and file (after the controls were read).
  const std::string& ShapeName() const { return shape_name_; }
  const std::string& FileName() const { return file_name_; }
  // Shows the preview of the chosen shape (the Show button).
  void Show();

 protected:
  CShapeBrowseDlg(int template_id, const char* title, QWidget* parent);
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  // The Show button is enabled exactly when the shape list has a selection.
  void UpdateShowButton();
  // The extra controls of a host (below the browser), and its buttons.
  QWidget* extra_ = nullptr;

  int kind_ = SHAPE_SOURCE_LOCAL;
  std::string shape_name_;
  std::string file_name_;
  QListWidget* files_;
  QListWidget* shapes_;
  QPushButton* show_;
  QLabel* folder_;
  class QVBoxLayout* buttons_;
};

class CShapeListDlg : public CShapeBrowseDlg {
  Q_OBJECT

 public:
  enum : int { IDD = 192 };
  explicit CShapeListDlg(QWidget* parent = nullptr);
};

class CShapeCopyDlg : public CShapeBrowseDlg {
  Q_OBJECT

 public:
  enum : int { IDD = 314, IDC_FROM_SCREEN = 2005, IDC_NEW_NAME = 2006 };
  explicit CShapeCopyDlg(QWidget* parent = nullptr);
  std::string GetNewName() const { return new_name_; }
  void SetNewName(const std::string& name) { new_name_ = name; }
  // A shape picked in the view: the source becomes the design's shapes and
  // the shape the chosen one, selected when the dialog shows again.
  void SelectLocalShape(const std::string& name);

 protected:
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  // The copy of OK; false when it was refused (the dialog stays).
  bool Copy();
  std::string new_name_;
};

// ---- Preferences (Shape) ---------------------------------------------------------------------

class CShapePrefsDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int {
    IDD = 205,
    IDC_LAYERS = 1891,
    IDC_VISIBLE_GRID = 1556,
    IDC_GRID = 1557,
    IDC_SHOW_GRID = 1888,
    IDC_PAD_CODE = 1890,
    IDC_UNIT_STANDARD = 1910,
    IDC_UNIT_INCH = 1911,
    IDC_UNIT_METRIC = 1912,
    IDC_SET_ORIGIN = 1892,
  };
  explicit CShapePrefsDlg(QWidget* parent = nullptr);

  CGridList* Layers() const { return layers_; }
  uint32_t LayerMask() const { return mask_; }
  int Grid() const { return grid_; }
  int VisibleGrid() const { return visible_grid_; }
  int Unit() const { return unit_; }
  // The double click on a row of the layer list: its state and its layer's
  // bit turn.
  void ToggleLayerRow(int row);

 protected:
  void OnInitDialog() override;
  void DoDataExchange(CDataExchange& dx) override;
  void OnOK() override;

 private:
  void UnitChanged();
  // Grid and visible grid from their boxes in the unit.
  void ReadGrids();
  CGridList* layers_;
  CGridSizeList grid_list_, visible_list_;
  int unit_ = -1;
  int pad_code_ = -1;
  int show_grid_ = 0;
  int grid_ = 0, visible_grid_ = 0;
  bool initialised_ = false;
  uint32_t mask_ = 0;
};

// ---- Shape attributes -----------------------------------------------------------------------

class CShapeAttributesDlg : public CDialogBase {
  Q_OBJECT

 public:
  enum : int { IDD = 299, IDC_LIST = 1947, IDC_ADD = 1945, IDC_REMOVE = 1946 };
  // The list's room: "Add" works while it holds fewer rows.
  static constexpr int kMaxRows = 149;
  explicit CShapeAttributesDlg(QWidget* parent = nullptr);
  CGridList* List() const { return list_; }
  void Add();
  void Remove();

 protected:
  void OnInitDialog() override;
  void OnOK() override;

 private:
  void UpdateControls();
  CGridList* list_;
};
