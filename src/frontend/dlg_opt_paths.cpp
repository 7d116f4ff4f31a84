/*
 * Edits the program's folders and the library search order, on two pages that depend on each
 * other. Each page works on copies of the zb_shell() values and writes them back in its OnApply().
 * The library page lists the files of the folder given by options_library_folder(), which can be
 * one entered on the paths page but not yet applied. Changing that folder drops the library
 * choices, so the paths page asks first and keeps the last accepted folder in library_taken_.
 */
#include "frontend/dlg_opt_paths.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>

#include "engine/ui/doc_state.h"
#include "frontend/qt_text.h"
#include "frontend/zb_app.h"
#include "frontend/zb_settings.h"
#include "frontend/zb_util.h"
#include "host/backend.h"
#include "host/prompts.h"
#include "libs/rtl/paths.h"

namespace {

constexpr int kEditIds[CPrefFilePaths::kFolders] = {1001, 1002, 1009, 1003, 1008, 1004};
constexpr int kBrowseIds[CPrefFilePaths::kFolders] = {1075, 1076, 1083, 1077, 1082, 1078};
constexpr const char* kLabels[CPrefFilePaths::kFolders] = {
    "Library directory:", "Design directory:", "Project path:",
    "Macro directory:",   "Help directory:",   "Network directory:"};

// The order must match kEditIds, kBrowseIds and kLabels. Index 0 has to stay the library folder,
// since the page treats folders_[0] specially.
std::string* folder_setting(int i) {
  zb_shell_values& sh = zb_shell();
  std::string* const s[CPrefFilePaths::kFolders] = {&sh.library_dir, &sh.pcbs_dir, &sh.project_dir,
                                                    &sh.macro_dir,   &sh.help_dir, &sh.network_dir};
  return s[i];
}

// An empty text counts as not existing here, so callers that allow a blank folder test for it
// first.
bool folder_exists(const std::string& text) {
  const QFileInfo info(qt_from_path(folder_full_path(text)));
  return info.exists() && info.isDir();
}

std::string upper(std::string s) {
  // The cast to unsigned char is needed because std::toupper is undefined for negative values,
  // which bytes above 127 can be where char is signed.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool same_name(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// The ids of the library lists: 1725, then 1728 .. 1756.
int list_id(int i) { return i == 0 ? 1725 : 1727 + i; }

}  // namespace

std::string folder_missing_message(const std::string& path) {
  return "Directory '" + path + "' doesn't exist.";
}

std::string library_folder_question() {
  return "Altering the library directory will result in losing the settings for the libraries "
         "to be scanned!\nDo you wish to accept the new settings?";
}

// The data folder from the application's options comes first, then the folder of the executable.
// Relative folders are resolved against this one.
std::string program_folder() {
  if (CZbwinApp* app = zb_app(); app && !app->Options().folders.data_dir.empty())
    return app->Options().folders.data_dir;
  return path_exe_dir();
}

std::string folder_full_path(const std::string& text) {
  if (text.empty()) return text;
  return ExpandPath(text, program_folder());
}

std::vector<std::string> library_files(const std::string& folder) {
  std::vector<std::string> out;
  if (folder.empty()) return out;
  const QDir dir(qt_from_path(folder_full_path(folder)));
  // Every plain file (a link to one included); the extension is compared
  // without its case.
  for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
    const std::string name = qt_to_path(info.fileName());
    // Names over the limit are left out, as CPrefLibraries::OnApply() would not store them.
    if (upper(GetExt(name, 1)) != ".LIB" || name.size() > kLibraryNameMax) continue;
    out.push_back(upper(name));
  }
  // After upper-casing, "a.lib" and "A.LIB" are the same name. std::unique removes adjacent
  // duplicates only, so the sort has to come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// Prefers the paths page's folder, so the library page can follow a change before it is applied.
// Without a sheet, or before that page is initialized, the stored setting counts.
std::string options_library_folder(const CMyPropSheet* sheet) {
  if (sheet)
    if (auto* paths = qobject_cast<CPrefFilePaths*>(sheet->GetPage(OPT_PAGE_FILES_PATHS));
        paths && paths->Initialized())
      return paths->LibraryFolder();
  return zb_shell().library_dir;
}

// ---- Files & paths -----------------------------------------------------------------------

int CPrefFilePaths::EditId(int i) { return i >= 0 && i < kFolders ? kEditIds[i] : 0; }
int CPrefFilePaths::BrowseId(int i) { return i >= 0 && i < kFolders ? kBrowseIds[i] : 0; }

CPrefFilePaths::CPrefFilePaths() : CPropertyPage(IDD, "Files & paths") {
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox("Fernholt Zuroza settings", this);
  auto* grid = new QGridLayout(group);
  QLineEdit* program = MakeEdit(IDC_PROGRAM, true);
  program->setMinimumWidth(chars_width(program, 44));
  grid->addWidget(MakeLabel("QRV directory:", program), 0, 0);
  grid->addWidget(program, 0, 1);
  for (int i = 0; i < kFolders; ++i) {
    QLineEdit* e = MakeEdit(kEditIds[i]);
    e->setMaxLength(static_cast<int>(kFolderMax));
    e->setMinimumWidth(chars_width(e, 44));
    connect(e, &QLineEdit::textEdited, this, [this] { UpdateData(true); });
    MakeButton(kBrowseIds[i], "Browse...");
    OnButton(kBrowseIds[i], [this, i] { Browse(i); });
    // Row 0 holds the read-only program folder, so folder i goes in row i + 1.
    grid->addWidget(MakeLabel(kLabels[i], e), i + 1, 0);
    grid->addWidget(e, i + 1, 1);
    grid->addWidget(GetDlgItem(kBrowseIds[i]), i + 1, 2);
  }
  grid->setColumnStretch(1, 1);
  layout->addWidget(group);
  layout->addStretch(1);
}

CPrefFilePaths::~CPrefFilePaths() = default;

bool CPrefFilePaths::Changed() const {
  for (int i = 0; i < kFolders; ++i)
    if (folders_[i] != *folder_setting(i)) return true;
  return false;
}

void CPrefFilePaths::DoDataExchange(CDataExchange& dx) {
  // Folders are paths (the file system's bytes), not Latin-1 texts.
  if (!dx.Saving()) {
    if (auto* e = Item<QLineEdit>(IDC_PROGRAM)) e->setText(qt_from_path(program_));
    for (int i = 0; i < kFolders; ++i)
      if (auto* e = Item<QLineEdit>(kEditIds[i])) e->setText(qt_from_path(folders_[i]));
  } else {
    for (int i = 0; i < kFolders; ++i) {
      QLineEdit* e = dx.PrepareEditCtrl(kEditIds[i]);
      if (!e) continue;
      const std::string text = qt_to_path(e->text());
      // The edit limits characters while this counts bytes: in a UTF-8 path an accented letter
      // takes two, so a text the edit accepts can still be too long.
      if (text.size() > kFolderMax) {
        msgbox_warning(dlg_msg_max_chars(static_cast<int>(kFolderMax)).c_str(), this);
        dx.Fail();
      }
      folders_[i] = text;
    }
  }
  SetModified(Changed());
}

void CPrefFilePaths::OnInitDialog() {
  program_ = program_folder();
  for (int i = 0; i < kFolders; ++i) folders_[i] = *folder_setting(i);
  // The stored folder is the starting point against which LibraryChangeAccepted() detects a
  // change.
  library_taken_ = folders_[0];
  UpdateData(false);
}

void CPrefFilePaths::Focus(int id) {
  if (auto* e = Item<QLineEdit>(id)) {
    e->setFocus();
    e->selectAll();
  }
}

void CPrefFilePaths::Browse(int i) {
  // Takes the typed text of the other folders first, as UpdateData(false) at the end rewrites all
  // the edits.
  if (!UpdateData(true)) return;
  std::string path = folder_full_path(folders_[i]);
  if (host_ui().folder_dialog("Choose a folder", path) != ID_OK) return;
  if (path.size() > kFolderMax) {
    msgbox_warning(dlg_msg_max_chars(static_cast<int>(kFolderMax)).c_str(), this);
    return;
  }
  folders_[i] = path;
  UpdateData(false);
}

// Reports the first missing folder and moves the focus to it. Blank folders pass.
bool CPrefFilePaths::FoldersExist() {
  for (int i = 0; i < kFolders; ++i) {
    if (folders_[i].empty() || folder_exists(folders_[i])) continue;
    msgbox_error(folder_missing_message(folders_[i]).c_str(), this);
    Focus(kEditIds[i]);
    return false;
  }
  return true;
}

// The silent counterpart of FoldersExist(), for the library page to ask whether these folders
// could be applied.
bool CPrefFilePaths::FoldersValid() {
  if (!UpdateData(true)) return false;
  for (const std::string& f : folders_)
    if (!f.empty() && !folder_exists(f)) return false;
  return true;
}

// Asks once per change. If "B" replaces "A" and the user agrees on leaving the page,
// library_taken_ becomes "B" and a later OnApply() does not ask again. On refusal the old folder
// returns to the edit and the caller must stop.
bool CPrefFilePaths::LibraryChangeAccepted() {
  if (folders_[0] == library_taken_) return true;
  if (msgbox_yes_no(library_folder_question().c_str(), this) == ID_YES) {
    library_taken_ = folders_[0];
    return true;
  }
  folders_[0] = library_taken_;
  UpdateData(false);
  Focus(IDC_LIBRARY);
  return false;
}

bool CPrefFilePaths::OnKillActive() {
  if (!UpdateData(true)) return false;
  // Only the library folder matters when leaving the page; the other folders are checked in
  // OnApply().
  if (folders_[0] == library_taken_) return true;
  // A folder that is not there is no reason to give up the library list.
  if (!folders_[0].empty() && !folder_exists(folders_[0])) {
    msgbox_error(folder_missing_message(folders_[0]).c_str(), this);
    Focus(IDC_LIBRARY);
    return false;
  }
  return LibraryChangeAccepted();
}

bool CPrefFilePaths::OnApply() {
  if (!UpdateData(true)) return false;
  if (Changed()) {
    // Existence is checked first, so the user is not asked to give up the library settings for a
    // folder that is missing.
    if (!FoldersExist() || !LibraryChangeAccepted()) return false;
    // Relative entries are stored as full paths. The calls below use the new settings, so they
    // have to follow this loop.
    for (int i = 0; i < kFolders; ++i) *folder_setting(i) = folder_full_path(folders_[i]);
    project_folder_set(zb_shell().pcbs_dir);
    if (CZbwinApp* app = zb_app()) app->FoldersChanged();
    // Reloads the copies so that the edits show the expanded paths and library_taken_ matches the
    // stored folder.
    OnInitDialog();
  }
  return CPropertyPage::OnApply();
}

// ---- Libraries ---------------------------------------------------------------------------

int CPrefLibraries::ListId(int i) { return i >= 0 && i < kLists ? list_id(i) : 0; }

CPrefLibraries::CPrefLibraries() : CPropertyPage(IDD, "Libraries") {
  auto* layout = new QVBoxLayout(this);
  auto* group = new QGroupBox("Library search order", this);
  auto* grid = new QGridLayout(group);
  constexpr int kRows = 10;
  for (int i = 0; i < kLists; ++i) {
    QComboBox* c = MakeCombo(list_id(i));
    c->setMinimumContentsLength(static_cast<int>(kLibraryNameMax));
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    lists_[i] = c;
    connect(c, &QComboBox::activated, this, [this] { UpdateData(true); });
    // Lists run down ten rows and then on to the next column pair: i = 10 lands in row 0, with its
    // label in column 2 and its combo box in column 3.
    const int row = i % kRows, column = 2 * (i / kRows);
    grid->addWidget(MakeLabel(QString::number(i + 1), c), row, column, Qt::AlignRight);
    grid->addWidget(c, row, column + 1);
  }
  layout->addWidget(group);
  layout->addStretch(1);
}

CPrefLibraries::~CPrefLibraries() = default;

// Case is ignored because library_files() returns upper-case names, while a stored name may be in
// lower case.
bool CPrefLibraries::Changed() const {
  const zb_shell_values& sh = zb_shell();
  for (int i = 0; i < kLists; ++i)
    if (!same_name(names_[i], sh.library_names[i])) return true;
  return false;
}

void CPrefLibraries::DoDataExchange(CDataExchange& dx) {
  for (int i = 0; i < kLists; ++i) {
    QComboBox* c = lists_[i];
    if (dx.Saving()) {
      names_[i] = qt_to_path(c->currentText());
      continue;
    }
    int found = -1;
    // The first match wins. An empty name finds the blank item that Fill() puts at the top, which
    // stands for no library.
    for (int k = 0; k < c->count() && found < 0; ++k)
      if (same_name(qt_to_path(c->itemText(k)), names_[i])) found = k;
    // A library that is not in the folder (any more) stays in its list, so
    // that OK does not drop it unseen.
    if (found < 0) {
      c->addItem(qt_from_path(names_[i]));
      found = c->count() - 1;
    }
    c->setCurrentIndex(found);
  }
  SetModified(Changed());
}

// Clears the selections along with the items, so callers must set names_ and call
// UpdateData(false) afterwards.
void CPrefLibraries::Fill(const std::string& folder) {
  folder_ = folder;
  const std::vector<std::string> files = library_files(folder);
  for (QComboBox* c : lists_) {
    c->clear();
    c->addItem(QString());
    for (const std::string& f : files) c->addItem(qt_from_path(f));
  }
}

void CPrefLibraries::OnInitDialog() {
  Fill(options_library_folder(Sheet()));
  // A library folder taken on "Files & paths" but not written yet: the
  // choices of the old folder do not count for it.
  const bool new_folder = folder_ != zb_shell().library_dir;
  for (int i = 0; i < kLists; ++i)
    names_[i] = new_folder ? std::string() : zb_shell().library_names[i];
  UpdateData(false);
}

void CPrefLibraries::OnSetActive() {
  const std::string folder = options_library_folder(Sheet());
  // With the same folder, the lists and the choices not yet applied stay as they are.
  if (folder == folder_) return;
  // Another folder: its libraries, and no choice kept from the old one.
  Fill(folder);
  for (std::string& n : names_) n.clear();
  UpdateData(false);
}

bool CPrefLibraries::OnApply() {
  if (!UpdateData(true)) return false;
  if (Changed()) {
    // Names chosen from a new library folder go in with that folder: while
    // the "Files & paths" page cannot take its folders, they wait (that
    // page reports why and stays).
    if (folder_ != zb_shell().library_dir)
      if (auto* paths = Sheet()
                            ? qobject_cast<CPrefFilePaths*>(Sheet()->GetPage(OPT_PAGE_FILES_PATHS))
                            : nullptr;
          paths && paths->Initialized() && !paths->FoldersValid())
        return true;
    zb_shell_values& sh = zb_shell();
    // A name over the limit is passed over, and that list keeps its former setting.
    for (int i = 0; i < kLists; ++i)
      if (names_[i].size() <= kLibraryNameMax) sh.library_names[i] = names_[i];
  }
  return CPropertyPage::OnApply();
}
