/*
 * Builds the shape dialogs (list, copy, preview, preferences, attributes) and the file browser
 * that the first two share. Choosing a source lists its folder, choosing a file lists the shapes
 * in it, and showing a shape loads it into the engine's global work area, which the preview window
 * draws and the preview dialog frees on destruction. Because the shape editor uses the same work
 * area, no preview opens while it runs. The preferences and attributes dialogs hold changes in
 * their own members or grid and write them to the engine on OK.
 */
#include "frontend/dlg_shape.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "engine/db/design.h"
#include "engine/db/host_glue.h"
#include "engine/db/layers.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
#include "engine/db/units.h"
#include "engine/disp/disp_state.h"
#include "engine/edit/shape_editor.h"
#include "engine/files/shplib.h"
#include "frontend/dlg_gridlist.h"
#include "frontend/qt_drawcontext.h"
#include "frontend/qt_text.h"
#include "frontend/zb_util.h"
#include "host/colors.h"
#include "host/errors.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "libs/pelib/libdir.h"
#include "libs/pelib/msgcat.h"
#include "libs/pelib/scan.h"
#include "libs/rtl/names.h"
#include "msg_ids.h"

namespace fs = std::filesystem;

namespace {

// The cast to unsigned char matters: toupper is undefined for a negative char, which a letter
// beyond ASCII can be.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The extension of a source's files.
const char* source_ext(int kind) { return kind == SHAPE_SOURCE_LIBRARY ? ".lib" : ".ddf"; }

// A folder entry of the file list shows as "[name]"; its data holds the name
// and a mark.
constexpr int kFolderRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2;

QString item_name(const QListWidgetItem* item) {
  return item ? item->data(kNameRole).toString() : QString();
}

}  // namespace

// ---- Folder listing -----------------------------------------------------------------------

shape_folder_listing shape_folder_list(const std::string& folder, const std::string& ext) {
  // The result holds the parent entry first, then the folders in sorted order; the files are
  // sorted in a list of their own.
  shape_folder_listing out;
  const fs::path dir = folder.empty() ? fs::path(".") : fs::path(folder);
  std::error_code ec;
  const fs::path absolute = fs::absolute(dir, ec);
  // A normalised path equal to its own root has no parent, so \"/\" gets no \"..\" while \"/lib\"
  // does. If the absolute path cannot be formed, the entry is offered all the same.
  if (ec || absolute.lexically_normal() != absolute.lexically_normal().root_path()) {
    out.folders.push_back("..");
  }
  // Both extensions are compared in upper case, so \"A.LIB\" is found when \".lib\" is asked for.
  const std::string want = upper(ext);
  std::vector<std::string> folders;
  // With the error code form a folder that cannot be opened throws nothing: the loop ends at once
  // and the listing has no files. An error while stepping on ends it with what was found so far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::directory_entry& e = *it;
    const std::string name = e.path().filename().string();
    // A separate error code, so that one entry whose type cannot be read is passed over without
    // ending the loop.
    std::error_code ec2;
    if (e.is_directory(ec2)) {
      folders.push_back(name);
    } else if (e.is_regular_file(ec2) && upper(GetExt(name, 1)) == want) {
      out.files.push_back(name);
    }
  }
  // Sorted apart and appended afterwards so that \"..\" keeps its place at the top.
  std::sort(folders.begin(), folders.end());
  std::sort(out.files.begin(), out.files.end());
  out.folders.insert(out.folders.end(), folders.begin(), folders.end());
  return out;
}

// ---- Preview scale ----------------------------------------------------------------------------

shape_preview_map shape_preview_calc(int32_t min_x, int32_t min_y, int32_t max_x, int32_t max_y,
                                     int client_w, int client_h, int dpi_x, int dpi_y) {
  // Held in 64 bits because the difference of two int32 values, and still more its product with
  // the resolution, can exceed 32 bits.
  int64_t x0 = min_x, x1 = max_x, y0 = min_y, y1 = max_y;
  // A margin of a twentieth of the size on either side: a width of 1200 grows by 60 at both ends
  // to 1320.
  const int64_t dx = (x1 - x0) / 20, dy = (y1 - y0) / 20;
  x0 -= dx;
  x1 += dx;
  y0 -= dy;
  y1 += dy;
  shape_preview_map m;
  m.origin_x = static_cast<int32_t>(x0);
  m.origin_y = static_cast<int32_t>(y1);
  const int64_t w = x1 - x0, h = y1 - y0;
  // The scale is a percentage: w units need w * dpi / (12 * client) percent to fill the box, with
  // half the divisor added to round to the nearest. For w = 1320, 96 dpi and 360 pixels that is
  // 128880 / 4320, cut to 29. A box without width gets the largest scale.
  const int64_t hs =
      client_w == 0 ? 5000 : (w * dpi_x + 6 * int64_t{client_w}) / (12 * int64_t{client_w});
  const int64_t vs =
      client_h == 0 ? hs : (h * dpi_y + 6 * int64_t{client_h}) / (12 * int64_t{client_h});
  // Fitted to the box: a footprint is small against an inch, so a lower
  // bound far above 1 would leave it a small picture in a corner of the
  // box. Rounded to the nearest percent as computed, the picture can be a
  // little larger than the box at small scales: the scale then grows until
  // the widened extents fit.
  int64_t scale = std::clamp<int64_t>(std::max(hs, vs), 1, 5000);
  // Compares by multiplication, so no rounding hides an overhang. In the example 1320 * 96 * 100 =
  // 12672000 exceeds 29 * 1200 * 360 = 12528000, but 30 gives 12960000 and fits.
  auto fits = [&](int64_t s) {
    return (client_w == 0 || w * dpi_x * 100 <= s * 1200 * client_w) &&
           (client_h == 0 || h * dpi_y * 100 <= s * 1200 * client_h);
  };
  while (scale < 5000 && !fits(scale)) ++scale;
  m.scale = static_cast<int>(scale);
  // The picture in the middle of the box: the origin moves out by half the
  // room the widened extents leave on each axis (in design units).
  auto half_room = [&](int64_t size, int client, int dpi) -> int64_t {
    if (client <= 0 || dpi <= 0) return 0;
    // The units the box can show at this scale, less those needed: 360 * 30 * 1200 / 9600 = 1350,
    // less 1320 leaves 30, so the origin moves by 15.
    const int64_t room = int64_t{client} * scale * 1200 / (int64_t{dpi} * 100) - size;
    // At the largest scale the shape may still exceed the box; the negative room then moves
    // nothing.
    return room > 0 ? room / 2 : 0;
  };
  // The origin is the upper left corner of the view: it moves left on x but up on y, as design y
  // grows upwards.
  m.origin_x = static_cast<int32_t>(x0 - half_room(w, client_w, dpi_x));
  m.origin_y = static_cast<int32_t>(y1 + half_room(h, client_h, dpi_y));
  return m;
}

// ---- The browser --------------------------------------------------------------------------------

CShapeBrowser::CShapeBrowser() {
  // The library folder is the configured one, else that of the shipped library, else empty; the
  // design folder is that of the open design, else pcbs_folder. An empty folder is listed as the
  // current directory.
  const char* shipped = lib_path_by_slot(LIB_SLOT_SHIPPED);
  library_folder_ = !lib_folder.empty() ? lib_folder : (shipped ? GetDir(shipped) : std::string());
  design_folder_ = !design_path.empty() ? GetDir(design_path) : pcbs_folder;
}

// Creates the two lists and the folder label and wires them together; placing them in a layout is
// left to the dialog. The shape list starts disabled because nothing is in it yet.
CShapeBrowser::BrowserLists CShapeBrowser::MakeBrowserLists(QWidget* parent, int list_chars,
                                                            const std::function<void()>& changed) {
  BrowserLists lists{new QListWidget(parent), new QListWidget(parent), new QLabel(parent)};
  lists.files->setObjectName(dlg_id_name(IDC_FILES));
  lists.shapes->setObjectName(dlg_id_name(IDC_SHAPES));
  lists.folder->setObjectName(dlg_id_name(IDC_FOLDER));
  lists.folder->setWordWrap(true);
  lists.folder->setMinimumWidth(chars_width(lists.folder, 40));
  lists.files->setMinimumWidth(chars_width(lists.files, list_chars));
  lists.shapes->setMinimumWidth(chars_width(lists.shapes, list_chars));
  lists.shapes->setEnabled(false);
  // The shape list is refilled before the dialog's callback runs, so the callback sees the new
  // list and its selection.
  QObject::connect(lists.files, &QListWidget::currentRowChanged, owner_, [this, changed] {
    ListShapes();
    changed();
  });
  QObject::connect(lists.files, &QListWidget::itemDoubleClicked, owner_,
                   [this](QListWidgetItem* item) { EnterFolder(item); });
  QObject::connect(lists.shapes, &QListWidget::currentRowChanged, owner_, [changed] { changed(); });
  return lists;
}

// Any kind but the library answers with the design folder, the local source included, so callers
// check for the local source where the folder matters.
const std::string& CShapeBrowser::Folder(int kind) const {
  return kind == SHAPE_SOURCE_LIBRARY ? library_folder_ : design_folder_;
}

void CShapeBrowser::SetFolder(int kind, const std::string& folder) {
  (kind == SHAPE_SOURCE_LIBRARY ? library_folder_ : design_folder_) = folder;
}

// Refills the file list for a source and empties the shape list. For the local source both stay
// empty here; the shapes of the design are added by ListLocalShapes.
void CShapeBrowser::SetSourceType(int kind) {
  // Set before the lists are cleared: clearing can change the current row, and the handler
  // ListShapes reads source_.
  source_ = kind;
  QListWidget* files = GetFileList();
  QListWidget* shapes = GetShapeList();
  files->clear();
  shapes->clear();
  if (kind == SHAPE_SOURCE_LIBRARY || kind == SHAPE_SOURCE_DESIGN) {
    const std::string& folder = Folder(kind);
    const shape_folder_listing l = shape_folder_list(folder, source_ext(kind));
    for (const std::string& f : l.folders) {
      // Constructing an item with the list as its parent appends it and hands its ownership to the
      // list.
      auto* item = new QListWidgetItem("[" + qt_from_path(f) + "]", files);
      item->setData(kFolderRole, true);
      item->setData(kNameRole, qt_from_path(f));
    }
    for (const std::string& f : l.files) {
      auto* item = new QListWidgetItem(qt_from_path(f), files);
      item->setData(kFolderRole, false);
      item->setData(kNameRole, qt_from_path(f));
    }
    if (QLabel* label = GetFolderLabel()) {
      std::error_code ec;
      const fs::path abs = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), ec);
      label->setText(qt_from_path(ec ? folder : abs.lexically_normal().string()));
    }
  } else if (QLabel* label = GetFolderLabel()) {
    label->clear();
  }
  files->setEnabled(files->count() > 0);
  shapes->setEnabled(shapes->count() > 0);
  OnShapeListChanged();
}

// Appends to the shape list without clearing it, so SetSourceType has to run first. Returns false
// when the design has no shape besides BOARD, which is not offered; the dialog then falls back to
// the library.
bool CShapeBrowser::ListLocalShapes() {
  QListWidget* shapes = GetShapeList();
  for (const shape_rec* s = shape_list; s; s = s->next)
    if (std::strcmp(s->name, "BOARD") != 0) shapes->addItem(qt_from_latin1(s->name));
  // Nothing is chosen in a list just filled.
  shapes->setCurrentRow(-1);
  shapes->setEnabled(shapes->count() > 0);
  return shapes->count() > 0;
}

// The name of a file row, or an empty string when no row is chosen or the row is a folder; callers
// take the empty string as \"no file\".
std::string CShapeBrowser::EntryFile(const QListWidgetItem* item) {
  if (!item || item->data(kFolderRole).toBool()) return std::string();
  return qt_to_path(item_name(item));
}

bool CShapeBrowser::EnterFolder(const QListWidgetItem* item) {
  if (!item || !item->data(kFolderRole).toBool()) return false;
  // Copied out of the item now, because the relisting below clears the list and deletes the item.
  const std::string name = qt_to_path(item_name(item));
  const std::string& folder = Folder(source_);
  std::error_code ec;
  // The path is normalised as text, so \"..\" takes away the last folder: \"/lib/a\" with \"..\"
  // becomes \"/lib/\", and the closing slash is dropped next. The size test there keeps the root
  // \"/\" whole.
  fs::path next = fs::absolute(folder.empty() ? fs::path(".") : fs::path(folder), ec) / name;
  next = next.lexically_normal();
  std::string text = next.string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  // The variable folder refers to the member overwritten here, so the new path had to be complete
  // before this call.
  SetFolder(source_, text);
  SetSourceType(source_);
  return true;
}

std::string CShapeBrowser::SelectedPath() {
  const std::string file = EntryFile(GetFileList()->currentItem());
  if (file.empty()) return std::string();
  return MakePath(Folder(source_), file);
}

// Fills the shape list from the chosen file. The list is emptied first, so a folder row, another
// extension or a file that cannot be read leaves it empty and disabled.
void CShapeBrowser::ListShapes() {
  // The local list comes from the design and not from a file; going on would wipe it.
  if (source_ == SHAPE_SOURCE_LOCAL) return;
  QListWidget* shapes = GetShapeList();
  shapes->clear();
  OnShapeListChanged();
  const std::string path = SelectedPath();
  if (!path.empty()) {
    // The wait cursor is shown only for a browser that has an owner; the same flag decides on the
    // restore, so the calls stay paired.
    const bool cursor = owner_ != nullptr;
    if (cursor) QApplication::setOverrideCursor(Qt::WaitCursor);
    const std::string ext = upper(GetExt(path, 1));
    char name[SHAPE_NAME_MAX + 1];
    if (ext == ".LIB") {
      scan_rec* scan = nullptr;
      lib_dir* dir = nullptr;
      if (lib_file_open(path.c_str(), &scan, &dir)) {
        if (dir) {
          // The entry names are read from whichever directory was set last. It is unset before the
          // directory is closed, so no pointer to a closed one stays behind.
          shp_lib_set(dir);
          // The names are added in the order of the file, which makes the row number the entry's
          // index. ShowPreview passes that row to the loaders, so sorting this list would show the
          // wrong shape.
          for (int i = 0; shp_lib_entry_name(i, name, sizeof name) == 0; ++i) {
            size_t n = std::strlen(name);
            while (n > 0 && name[n - 1] == ' ') name[--n] = '\0';
            shapes->addItem(qt_from_latin1(name));
          }
          shp_lib_set(nullptr);
          lib_close(dir);
        }
        // The scan is closed whether or not a directory came with it, after the directory that was
        // opened along with it.
        scan_close(scan);
      }
    } else if (ext == ".DDF") {
      // The index of a design file is shared engine state: built, read name by name until the
      // first failure, then freed. When the build fails there is nothing to free.
      if (shp_index_build(path.c_str()) == 0) {
        for (int i = 0; shp_index_name(i, name, sizeof name) == 0; ++i)
          shapes->addItem(qt_from_latin1(name));
        shp_index_free();
      }
    }
    if (cursor) QApplication::restoreOverrideCursor();
  }
  shapes->setEnabled(shapes->count() > 0);
  OnShapeListChanged();
}

// Loads one shape into the work area and shows it. A library or design file entry is found by its
// index, a local shape by its name. ID_CANCEL means that nothing was shown; otherwise the result
// is that of the dialog.
int CShapeBrowser::ShowPreview(int kind, int index, const std::string& path,
                               const std::string& name, QWidget* parent) {
  // The work area holds the edited shape while the editor runs.
  if (shape_edit_active) return ID_CANCEL;
  // Created before the loading on purpose: its destructor frees the work area, so a load that
  // fails is cleaned up as well.
  CShapePreviewDlg dlg(parent);
  int loaded = -1;
  char loaded_name[SHAPE_NAME_MAX + 1] = "";
  if (kind == SHAPE_SOURCE_LOCAL) {
    // Loaded straight into the work area: the loader that opens the editor
    // on a shape would start the shape editor behind the preview.
    char n[SHAPE_NAME_MAX + 1];
    // Works on a copy because name_normalize changes the buffer in place; a longer name is cut to
    // SHAPE_NAME_MAX.
    std::snprintf(n, sizeof n, "%s", name.c_str());
    name_normalize(n);
    if (const shape_rec* s = find_shape(n)) {
      shape_work_load(s);
      loaded = 0;
    } else {
      show_error(ERR_SHAPE_NOT_FOUND);
    }
  } else if (kind == SHAPE_SOURCE_LIBRARY) {
    loaded = shp_load_lib_entry(path.c_str(), index, loaded_name);
  } else {
    loaded = shp_load_from_file(index, path.c_str(), loaded_name);
    // The viewer hands this path to the drawing call. For the local and library sources no path is
    // set.
    dlg.Viewer()->SetSource(path);
  }
  if (loaded != 0) return ID_CANCEL;
  return dlg.DoModal();
}

// ---- Preview ----------------------------------------------------------------------------------

CShapePreviewWnd::CShapePreviewWnd(QWidget* parent) : QWidget(parent) {
  setObjectName(dlg_id_name(CShapePreviewDlg::IDC_VIEWER));
  // Tells Qt not to clear the background before painting. That holds because Render fills an image
  // as large as the whole widget.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

shape_preview_map CShapePreviewWnd::CalcScale() const {
  int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // The editor's rules count the name and alias texts.
  const int was = shape_edit_active;
  // A global flag borrowed for one call: it is put back at once, and no return may come between,
  // or the rest of the program would believe that the editor runs.
  shape_edit_active = 1;
  shape_extents(&x0, &y0, &x1, &y1);
  shape_edit_active = was;
  return shape_preview_calc(x0, y0, x1, y1, width(), height(), logicalDpiX(), logicalDpiY());
}

QImage CShapePreviewWnd::Render() const {
  // At least one pixel each way, because an image without size is null and cannot be painted on.
  QImage image(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
  const rgb_t bg = background_rgb_get();
  image.fill(QColor(rgb_red(bg), rgb_green(bg), rgb_blue(bg)));
  const shape_preview_map m = CalcScale();
  QPainter painter(&image);
  // Design units to pixels: 1200 units are an inch, shown as dpi x 100 /
  // scale pixels; y grows upwards.
  const double sx = double(logicalDpiX()) * 100.0 / (double(m.scale) * 1200.0);
  const double sy = double(logicalDpiY()) * 100.0 / (double(m.scale) * 1200.0);
  // A point is translated first and scaled afterwards, the reverse of the order of the calls: the
  // origin lands on pixel (0, 0) and the negative y scale turns the picture upright. At scale 30
  // and 96 dpi one unit is 9600 / 36000 pixels, so 1350 units fill 360 pixels.
  QTransform t;
  t.scale(sx, -sy);
  t.translate(-double(m.origin_x), -double(m.origin_y));
  painter.setWorldTransform(t);
  // The drawing target is global. The previous one is kept and put back after drawing, since
  // context is local and is gone when this method returns.
  const gfx_device_state saved = gfx_device;
  CDrawContext context(&painter);
  gfx_set_target(GFX_TARGET_CONTEXT, &context, nullptr);
  // Pads of codes the design lacks are drawn as the shape would bring them.
  shape_work_preview_draw(shape_work_name, source_.c_str());
  gfx_set_target(saved.kind, saved.context, saved.surface);
  return image;
}

void CShapePreviewWnd::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, Render());
}

CShapePreviewDlg::CShapePreviewDlg(QWidget* parent) : CDialogBase(IDD, "Shape preview", parent) {
  viewer_ = new CShapePreviewWnd(this);
  viewer_->setMinimumSize(360, 300);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(13, 13, 13, 13);
  layout->addWidget(viewer_, 1);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(MakeButton(ID_OK, "OK", true));
  row->addStretch(1);
  layout->addSpacing(8);
  layout->addLayout(row);
}

// The dialog does not load the shape but does free it; whoever shows the dialog fills the work
// area first, as ShowPreview does.
CShapePreviewDlg::~CShapePreviewDlg() { shape_work_free(); }

// ---- Shape list and Shape copy ------------------------------------------------------------

CShapeBrowseDlg::CShapeBrowseDlg(int template_id, const char* title, QWidget* parent)
    : CDialogBase(template_id, title, parent) {
  // Has to come before MakeBrowserLists, which uses the owner as the context of its signal
  // connections.
  SetOwner(this);
  auto* source = new QGroupBox("Source", this);
  auto* radios = new QHBoxLayout(source);
  for (QRadioButton* r : MakeRadioGroup(
           {{IDC_LOCAL, "&Local"}, {IDC_LIBRARY, "Li&brary"}, {IDC_DESIGN, "&Design file"}})) {
    radios->addWidget(r);
    connect(r, &QRadioButton::clicked, this, [this] {
      // Brings the clicked radio button into kind_ before the lists are rebuilt from it. The
      // clicked signal comes from the user and not from setting a button in code, so refreshing
      // the dialog does not lead back here.
      if (!UpdateData(true)) return;
      SetSourceType(kind_);
      UpdateShowButton();
    });
  }
  const BrowserLists lists = MakeBrowserLists(this, 24, [this] { UpdateShowButton(); });
  files_ = lists.files;
  shapes_ = lists.shapes;
  folder_ = lists.folder;
  show_ = MakeButton(IDC_SHOW, "&Show");
  OnButton(IDC_SHOW, [this] { Show(); });
  connect(shapes_, &QListWidget::itemDoubleClicked, this, [this] { Show(); });

  auto* grid = new QGridLayout;
  grid->addWidget(MakeLabel("&Files:", files_), 0, 0);
  grid->addWidget(MakeLabel("S&hapes:", shapes_), 0, 1);
  grid->addWidget(files_, 1, 0);
  grid->addWidget(shapes_, 1, 1);
  grid->addWidget(folder_, 2, 0, 1, 2);
  auto* left = new QVBoxLayout;
  left->addWidget(source);
  left->addLayout(grid, 1);
  // An empty hidden strip below the lists, which a derived dialog can fill and show; CShapeCopyDlg
  // puts its name field there.
  extra_ = new QWidget(this);
  extra_->hide();
  left->addWidget(extra_);
  buttons_ = button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"), show_});
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addLayout(buttons_);
}

// Adds the local shapes to the browser's work. A design without any switches itself to the library
// and greys the Local button, so kind_ can differ afterwards from the kind asked for.
void CShapeBrowseDlg::SetSourceType(int kind) {
  CShapeBrowser::SetSourceType(kind);
  kind_ = kind;
  if (kind == SHAPE_SOURCE_LOCAL && ListLocalShapes()) {
    if (QWidget* local = GetDlgItem(IDC_LOCAL)) local->setEnabled(true);
  } else if (kind == SHAPE_SOURCE_LOCAL) {
    if (QWidget* local = GetDlgItem(IDC_LOCAL)) local->setEnabled(false);
    CShapeBrowser::SetSourceType(SHAPE_SOURCE_LIBRARY);
    kind_ = SHAPE_SOURCE_LIBRARY;
  }
  OnShapeListChanged();
}

void CShapeBrowseDlg::UpdateShowButton() { show_->setEnabled(shapes_->currentRow() >= 0); }

void CShapeBrowseDlg::OnInitDialog() {
  // Every showing starts on the design's shapes (the folders chosen stay).
  const std::string keep_shape = shape_name_;
  SetSourceType(SHAPE_SOURCE_LOCAL);
  shape_name_ = keep_shape;
  UpdateData(false);
  UpdateShowButton();
}

// Saving takes the shape name and file name from the lists, with an empty name where nothing is
// chosen. Loading selects the row with the stored name and leaves the selection alone when no row
// matches.
void CShapeBrowseDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Radio(dx, IDC_LOCAL, kind_);
  if (dx.Saving()) {
    const QListWidgetItem* s = shapes_->currentItem();
    shape_name_ = s ? qt_to_latin1(s->text()) : std::string();
    file_name_ = EntryFile(files_->currentItem());
  } else {
    const QList<QListWidgetItem*> found =
        shapes_->findItems(qt_from_latin1(shape_name_), Qt::MatchExactly);
    if (!shape_name_.empty() && !found.isEmpty()) shapes_->setCurrentItem(found.first());
  }
}

void CShapeBrowseDlg::Show() {
  if (!UpdateData(true)) return;
  const int index = shapes_->currentRow();
  if (index < 0) return;
  // A local shape has no file, so its path stays empty; ShowPreview then looks it up by name.
  const std::string path =
      kind_ == SHAPE_SOURCE_LOCAL ? std::string() : MakePath(Folder(kind_), file_name_);
  ShowPreview(kind_, index, path, shape_name_, this);
}

CShapeListDlg::CShapeListDlg(QWidget* parent) : CShapeBrowseDlg(IDD, "Shape list", parent) {}

CShapeCopyDlg::CShapeCopyDlg(QWidget* parent) : CShapeBrowseDlg(IDD, "Shape copy", parent) {
  auto* row = new QHBoxLayout(extra_);
  row->setContentsMargins(0, 0, 0, 0);
  QLineEdit* edit = MakeEdit(IDC_NEW_NAME);
  edit->setMaxLength(SHAPE_NAME_MAX);
  edit->setMinimumWidth(chars_width(edit, 22));
  // Shape names are upper case.
  connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& t) {
    // setText moves the cursor to the end, which would disturb typing in the middle of a name, so
    // the position is restored. The textEdited signal is not sent for setText, so this does not
    // call itself.
    const int at = edit->cursorPosition();
    edit->setText(t.toUpper());
    edit->setCursorPosition(at);
  });
  row->addWidget(MakeLabel("&New shape name:", edit));
  row->addWidget(edit, 1);
  extra_->show();
  buttons_->insertWidget(3, MakeButton(IDC_FROM_SCREEN, "&From screen >>"));
  OnButton(IDC_FROM_SCREEN, [this] {
    // The fields are read first, so the typed name is kept in the dialog's members when it closes
    // with this id.
    if (UpdateData(true)) EndDialog(IDC_FROM_SCREEN);
  });
}

void CShapeCopyDlg::DoDataExchange(CDataExchange& dx) {
  CShapeBrowseDlg::DoDataExchange(dx);
  DDX_Text(dx, IDC_NEW_NAME, new_name_);
  DDV_MaxChars(dx, new_name_, SHAPE_NAME_MAX);
}

void CShapeCopyDlg::SelectLocalShape(const std::string& name) {
  // The dialog shows the design's shapes when it shows again.
  kind_ = SHAPE_SOURCE_LOCAL;
  shape_name_ = name;
}

void CShapeCopyDlg::OnOK() {
  if (!UpdateData(true)) return;
  if (Copy()) EndDialog(ID_OK);
}

// Copies the chosen shape to the new name within the design. A shape from a file is loaded into
// the design, copied and taken out again. The checks and questions come before the loading, so a
// No leaves the design as it was. False keeps the dialog open.
bool CShapeCopyDlg::Copy() {
  if (shape_name_.empty() || new_name_.empty()) {
    char text[160];
    std::snprintf(text, sizeof text, " A %s has to be specified.",
                  "source and destination shape name");
    msgbox_warning(text, this);
    return false;
  }
  // The new name in the form shape names are stored in.
  char target[SHAPE_NAME_MAX + 1];
  std::snprintf(target, sizeof target, "%s", new_name_.c_str());
  name_normalize(target);
  // Stored back in its normalised form, so the comparisons with shape_name_ below work on the name
  // that is really stored.
  new_name_ = target;
  if (!shape_name_valid(target)) {
    show_error(ERR_SHAPE_NOT_FOUND);
    return false;
  }
  int kind = kind_;
  bool loaded = false;
  // A local shape with the name of the one in the file takes precedence if the user agrees;
  // nothing is loaded then. Refusing ends the copy, so the file's shape does not replace the local
  // one.
  if (kind != SHAPE_SOURCE_LOCAL && find_shape(shape_name_.c_str()) != nullptr) {
    char text[160];
    std::snprintf(text, sizeof text, "Shape %s exists locally, use this shape?",
                  shape_name_.c_str());
    if (msgbox_yes_no(text, this) != ID_YES) return false;
    kind = SHAPE_SOURCE_LOCAL;
  }
  // A shape of the new name that components use is never replaced behind
  // their backs, whatever the source; an unused one after a question.
  if (kind != SHAPE_SOURCE_LOCAL || shape_name_ != target) {
    // A local shape copied to its own name does not get here: it would find itself and be refused
    // or questioned for nothing.
    if (const shape_rec* existing = find_shape(target)) {
      if (shape_in_use(existing)) {
        msgbox_error(error_text(ERR_SHAPE_USED_BY_COMPONENTS), this);
        return false;
      }
      if (msgbox_yes_no(message_text(MSG_RELOAD_SHAPE_FROM_FILE), this) != ID_YES) return false;
    }
  }
  if (kind != SHAPE_SOURCE_LOCAL) {
    const std::string path = MakePath(Folder(kind), file_name_);
    // Success is checked twice: the load must report none of its errors, and the shape must then
    // be found in the design under its name.
    if (shp_load(path.c_str(), shape_name_.c_str()) != 0 ||
        find_shape(shape_name_.c_str()) == nullptr) {
      msgbox_warning("Error reading shape from file.", this);
      return false;
    }
    loaded = true;
  }
  const shape_rec* source = find_shape(shape_name_.c_str());
  if (!source) {
    show_error(ERR_SHAPE_NOT_FOUND);
    return false;
  }
  // The copy goes through the work area: load the source, store it under the new name, free the
  // area. With equal names the shape is already in place and nothing is stored.
  if (shape_name_ != target) {
    shape_edit_load(source);
    shape_store(target);
    shape_work_free();
  }
  // The shape loaded only to be copied leaves the design again, unless it
  // was loaded under the new name itself.
  if (loaded && shape_name_ != target) {
    // Looked up afresh by name, since the pointer found before the store need not be relied on
    // after the shape list has changed.
    if (shape_rec* s = find_shape(shape_name_.c_str())) shp_free(s);
  }
  // Keeps the source really used: it turns to local when the user accepted the local shape in
  // place of the one in the file.
  kind_ = kind;
  return true;
}

// ---- Preferences (Shape) ---------------------------------------------------------------------

namespace {
// The state of a layer row is this text in the grid; ToggleLayerRow compares against it, so both
// places must use the same two strings.
const char* kOn = "On";
const char* kOff = "Off";
}  // namespace

CShapePrefsDlg::CShapePrefsDlg(QWidget* parent) : CDialogBase(IDD, "Preferences (Shape)", parent) {
  layers_ = Named(new CGridList(this), IDC_LAYERS);
  layers_->AddColumn(0, "Layer", GRID_ALIGN_LEFT, 96);
  layers_->AddColumn(1, "State", GRID_ALIGN_LEFT, 72);
  layers_->SetRasterMode(true, true);
  layers_->setMinimumWidth(96 + 72 + 24);
  layers_->setMinimumHeight(160);
  connect(layers_, &QTableWidget::cellDoubleClicked, this,
          [this] { ToggleLayerRow(layers_->GetFirstSelectedItem()); });
  QComboBox* visible = MakeCombo(IDC_VISIBLE_GRID, true);
  QComboBox* grid = MakeCombo(IDC_GRID, true);
  visible->setMinimumWidth(chars_width(visible, 14));
  grid->setMinimumWidth(chars_width(grid, 14));
  QComboBox* code = MakeCombo(IDC_PAD_CODE);
  code->setMinimumWidth(chars_width(code, 24));
  auto* form = new QGridLayout;
  form->addWidget(MakeLabel("&Grid:", grid), 0, 0);
  form->addWidget(grid, 0, 1);
  form->addWidget(MakeLabel("&Visible grid:", visible), 1, 0);
  form->addWidget(visible, 1, 1);
  form->addWidget(MakeCheck(IDC_SHOW_GRID, "Visual g&rid"), 2, 1);
  form->addWidget(MakeLabel("&Pad code:", code), 3, 0);
  form->addWidget(code, 3, 1);
  auto* units = new QGroupBox("Board unit", this);
  auto* unit_box = new QVBoxLayout(units);
  for (QRadioButton* r :
       MakeRadioGroup(IDC_UNIT_STANDARD, {"&Standard (1/1200\")", "&Inch (\")", "&Metric (mm)"})) {
    unit_box->addWidget(r);
    connect(r, &QRadioButton::clicked, this, [this] { UnitChanged(); });
  }
  auto* layer_box = new QGroupBox("Pad layers", this);
  auto* lb = new QVBoxLayout(layer_box);
  lb->addWidget(layers_);
  auto* left = new QVBoxLayout;
  left->addLayout(form);
  left->addWidget(units);
  auto* body = new QHBoxLayout;
  body->addLayout(left);
  body->addWidget(layer_box, 1);
  auto* origin = MakeButton(IDC_SET_ORIGIN, "Set &origin >>");
  // Closes the dialog without storing anything in the engine. The values are read into the members
  // first, and OnInitDialog shows them again if the same dialog object is opened once more.
  OnButton(IDC_SET_ORIGIN, [this] {
    if (!UpdateData(true)) return;
    ReadGrids();
    EndDialog(IDC_SET_ORIGIN);
  });
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addLayout(
      button_column({MakeButton(ID_OK, "OK", true), MakeButton(ID_CANCEL, "Cancel"), origin}));
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

void CShapePrefsDlg::OnInitDialog() {
  // The engine's settings are read for the first showing only. Later showings keep the members, so
  // changes made before \"Set origin\" are not lost.
  if (!initialised_) {
    unit_ = board_unit_get();
    grid_list_.Fill();
    visible_list_.Fill();
    pad_code_ = shape_pad_code_get();
    grid_ = grid_get();
    visible_grid_ = visual_grid_get();
    show_grid_ = disp_flag(DISP_GRID) ? 1 : 0;
    mask_ = shape_pad_layers_get();
  }
  // The unit picks the column of the grid size lists, which are used here with columns 0 to 2;
  // clamping keeps an odd unit value within them.
  const int column = std::clamp(unit_, 0, 2);
  grid_list_.BindCombo(Item<QComboBox>(IDC_GRID), column);
  grid_list_.SetValue(grid_, unit_);
  visible_list_.BindCombo(Item<QComboBox>(IDC_VISIBLE_GRID), column);
  visible_list_.SetValue(visible_grid_, unit_);
  QComboBox* code = Item<QComboBox>(IDC_PAD_CODE);
  code->clear();
  char name[81];
  // Row c of the box is pad code c, so the selected index can be stored as the code. The loop
  // stops at the first code without a name, because skipping one would shift the rest.
  for (int c = 0; c < 240 && pad_code_name(c, name, sizeof name); ++c)
    code->addItem(qt_from_latin1(name));
  layers_->DeleteAllItems();
  char layer[81];
  for (int i = 0; i < layer_count() && layer_pos_name(i, layer, sizeof layer) >= 0; ++i) {
    layers_->InsertItem(i, layer);
    // Rows follow the layer positions while the mask goes by layer numbers, with layer l in bit l
    // - 1: mask 5 has layers 1 and 3 on. The range test keeps the shift within 32 bits and shows
    // other numbers as off.
    const int l = layer_pos_to_num(i);
    const bool on = l >= 1 && l <= 32 && (mask_ >> (l - 1) & 1u);
    layers_->SetItemText(i, 1, on ? kOn : kOff);
  }
  // The grid boxes were just filled; their values are shown already.
  initialised_ = true;
  CDataExchange dx(this, false);
  DDX_Check(dx, IDC_SHOW_GRID, show_grid_);
  DDX_CBIndex(dx, IDC_PAD_CODE, pad_code_);
  DDX_Radio(dx, IDC_UNIT_STANDARD, unit_);
}

// The two grid boxes are not exchanged here, as reading them needs the unit their text is in;
// ReadGrids does that after UpdateData(true).
void CShapePrefsDlg::DoDataExchange(CDataExchange& dx) {
  DDX_Check(dx, IDC_SHOW_GRID, show_grid_);
  DDX_CBIndex(dx, IDC_PAD_CODE, pad_code_);
  DDX_Radio(dx, IDC_UNIT_STANDARD, unit_);
}

// Flips the shown state and the mask bit together, so both stay equal after starting from the same
// mask in OnInitDialog. For layer 3 the mask changes by 4.
void CShapePrefsDlg::ToggleLayerRow(int row) {
  if (row < 0 || row >= layers_->GetItemCount()) return;
  const bool on = layers_->GetItemText(row, 1) == kOn;
  layers_->SetItemText(row, 1, on ? kOff : kOn);
  const int l = layer_pos_to_num(row);
  if (l >= 1 && l <= 32) mask_ ^= 1u << (l - 1);
}

void CShapePrefsDlg::UnitChanged() {
  // The boxes still hold text in the old unit while UpdateData replaces unit_, so the old one is
  // kept to read them.
  const int old = unit_;
  if (!UpdateData(true)) return;
  const int column = std::clamp(unit_, 0, 2);
  for (CGridSizeList* list : {&grid_list_, &visible_list_}) {
    // The value is read before the box is bound to the new column, then shown in the new unit, so
    // a switch of units changes the text and not the grid meant.
    const int32_t value = list->GetValue(old);
    list->BindCombo(list->Combo(), column);
    list->SetValue(value, unit_);
  }
}

void CShapePrefsDlg::ReadGrids() {
  grid_ = grid_list_.GetValue(unit_);
  visible_grid_ = visible_list_.GetValue(unit_);
}

void CShapePrefsDlg::OnOK() {
  if (!UpdateData(true)) return;
  ReadGrids();
  // Checked before the first setting is written, so a refused grid leaves the engine unchanged.
  // The focus goes to the faulty box, to the visible grid if both are wrong.
  if (grid_ < 1 || visible_grid_ < 1) {
    msgbox_warning("The specified gridsize is invalid", this);
    QComboBox* bad = Item<QComboBox>(visible_grid_ < 1 ? IDC_VISIBLE_GRID : IDC_GRID);
    bad->setFocus();
    if (QLineEdit* e = bad->lineEdit()) e->selectAll();
    return;
  }
  disp_flag_set(DISP_GRID, show_grid_ ? 1 : 0);
  grid_set(grid_);
  visual_grid_set(visible_grid_);
  board_unit_set(unit_);
  // An index of -1 means that no code is selected; the engine then keeps its present one.
  if (pad_code_ >= 0) shape_pad_code_set(pad_code_);
  shape_pad_layers_set(mask_);
  EndDialog(ID_OK);
}

// ---- Shape attributes -----------------------------------------------------------------------

CShapeAttributesDlg::CShapeAttributesDlg(QWidget* parent)
    : CDialogBase(IDD, "Shape attributes", parent) {
  list_ = Named(new CGridList(this), IDC_LIST);
  list_->AddColumn(0, "Keyword", GRID_ALIGN_LEFT, 96);
  list_->AddColumn(1, "Value", GRID_ALIGN_LEFT, 72);
  list_->SetRasterMode(true, true);
  list_->setMinimumSize(96 + 72 + 40, 200);
  connect(list_, &QTableWidget::itemSelectionChanged, this, [this] { UpdateControls(); });
  connect(list_, &CGridList::beginLabelEdit, this, [this](int row, int column) {
    // The cell's edit field is fetched from the grid when editing begins, to limit the typing to
    // the length that is kept.
    QWidget* w = list_->indexWidget(list_->model()->index(row, column));
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->setMaxLength(SHAPE_ATT_MAX);
  });
  // Runs when a cell edit ends. It may change the text through the reference, and false refuses
  // it. Values need only a validity check; keywords are also put in upper case and kept unique.
  list_->SetEndEditHandler([this](int row, int column, std::string& text) {
    if (text.size() > SHAPE_ATT_MAX) text.resize(SHAPE_ATT_MAX);
    // A text the shape's file form cannot keep is not taken.
    if (column != 0) return shape_att_value_valid(text.c_str());
    text = upper(text);
    if (!shape_att_key_valid(text.c_str())) return false;
    for (int r = 0; r < list_->GetItemCount(); ++r) {
      if (r != row && list_->GetItemText(r, 0) == text) {
        // A keyword already used in another row falls back to this row's former one. With rows
        // PART and VALUE, changing VALUE to \"part\" leaves VALUE in place.
        text = list_->GetItemText(row, 0);
        break;
      }
    }
    return true;
  });
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(list_, 1);
  MakeButton(IDC_ADD, "&Add");
  MakeButton(IDC_REMOVE, "&Remove");
  OnButton(IDC_ADD, [this] { Add(); });
  OnButton(IDC_REMOVE, [this] { Remove(); });
  QPushButton* ok = MakeButton(ID_OK, "OK", true);
  QPushButton* cancel = MakeButton(ID_CANCEL, "Cancel");
  layout->addLayout(
      button_column({ok, cancel, Item<QPushButton>(IDC_ADD), Item<QPushButton>(IDC_REMOVE)}));
}

void CShapeAttributesDlg::OnInitDialog() {
  // Editing is switched off while the rows are replaced and on again when the grid is filled.
  list_->SetEditMode(false);
  list_->DeleteAllItems();
  for (int i = 0; i < shape_work_att_count; ++i) {
    // Inserted at the top, so the last attribute of the work area ends up in the first row.
    list_->InsertItem(0, shape_work_atts[i].key);
    list_->SetItemText(0, 1, shape_work_atts[i].value);
  }
  list_->SetEditMode(true);
  UpdateControls();
}

void CShapeAttributesDlg::UpdateControls() {
  // An empty list is disabled, and Remove needs a selected row; so this has to run after each
  // insertion, deletion and change of selection.
  list_->setEnabled(list_->GetItemCount() > 0);
  Item<QPushButton>(IDC_REMOVE)->setEnabled(list_->GetFirstSelectedItem() >= 0);
}

void CShapeAttributesDlg::Add() {
  if (list_->GetItemCount() >= kMaxRows) return;
  char key[SHAPE_ATT_MAX + 8];
  // Takes the first free number: with KEYWORD1 and KEYWORD3 present the new row is KEYWORD2. The
  // search ends because the number of rows is limited, and it keeps the keywords unique, as the
  // edit handler does.
  for (int k = 1;; ++k) {
    std::snprintf(key, sizeof key, "KEYWORD%d", k);
    if (list_->FindExact(0, -1, key, GRID_FIND_CASE) < 0) break;
  }
  list_->InsertItem(0, key);
  list_->SetItemText(0, 1, "Value");
  UpdateControls();
}

void CShapeAttributesDlg::Remove() {
  const int row = list_->GetFirstSelectedItem();
  if (row >= 0) list_->DeleteItem(row);
  UpdateControls();
}

void CShapeAttributesDlg::OnOK() {
  // A cell still being edited is finished first, so its text passes the handler and reaches the
  // grid before the rows are read.
  if (list_->Editing()) list_->EndEdit(true);
  shape_work_alloc();
  // Limited to the number of attributes the work area takes; rows beyond it would be written past
  // that limit.
  const int rows = std::min(list_->GetItemCount(), SHAPE_MAX_ATTS);
  std::vector<shape_attr> atts(static_cast<size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    shape_attr& a = atts[static_cast<size_t>(r)];
    std::snprintf(a.key, sizeof a.key, "%s", upper(list_->GetItemText(r, 0)).c_str());
    std::snprintf(a.value, sizeof a.value, "%s", list_->GetItemText(r, 1).c_str());
  }
  // Ordered by keyword, byte by byte, so the stored order does not depend on the order of the
  // rows. Sorting a local copy leaves the work area untouched until the list is complete.
  std::sort(atts.begin(), atts.end(),
            [](const shape_attr& a, const shape_attr& b) { return std::strcmp(a.key, b.key) < 0; });
  for (int r = 0; r < rows; ++r) shape_work_atts[r] = atts[static_cast<size_t>(r)];
  // The count replaces the old one, so attributes left in the array from a longer list no longer
  // count.
  shape_work_att_count = rows;
  EndDialog(ID_OK);
}
