#include "frontend/zb_doc.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileDialog>
#include <QMessageBox>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/engine_life.h"
#include "engine/files/design_io.h"
#include "engine/ui/doc_state.h"
#include "frontend/qt_text.h"
#include "frontend/zb_cmdline.h"
#include "frontend/zb_util.h"
#include "host/backend.h"
#include "host/backlog.h"
#include "host/prompts.h"
#include "libs/rtl/safefile.h"

// Design-log codes of the document.
namespace {
constexpr int kLogOpened = 3;
constexpr int kLogSaved = 4;
constexpr int kLogRenamed = 23;

struct wait_cursor {
  wait_cursor() { host_view().wait_cursor_begin(); }
  ~wait_cursor() { host_view().wait_cursor_end(); }
};

// The file-name part without its extension.
std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}
}  // namespace

int zb_save_leftovers_remove(const std::string& path) {
  int removed = file_replace_leftovers_remove(path);
  // Earlier versions wrapped the replacement in a temporary file of their
  // own, ".<name>.saving-XXXXXX" (with the replacement's own temporary file
  // beside it, ".<name>.saving-XXXXXX.XXXXXX"): a save that was killed left
  // them.
  const std::string dir = GetDir(path);
  const std::string prefix = "." + base_name(path) + ".saving-";
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir.empty() ? "." : dir, ec)) {
    const std::string name = e.path().filename().string();
    const bool own = file_temp_name_matches(name, prefix) ||
                     (name.size() == prefix.size() + 13 &&
                      file_temp_name_matches(name.substr(0, prefix.size() + 6), prefix) &&
                      file_temp_name_matches(name, name.substr(0, prefix.size() + 7)) &&
                      name[prefix.size() + 6] == '.');
    if (!own) continue;
    struct stat st;
    if (::lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
      continue;
    if (::unlink(e.path().c_str()) == 0) ++removed;
  }
  return removed;
}

std::string zb_ipf_path(const std::string& design_path) {
  if (design_path.empty()) return std::string();
  const std::string ext = GetExt(design_path, 1);
  return design_path.substr(0, design_path.size() - ext.size()) + ".IPF";
}

// ---- Qt dialogs ---------------------------------------------------------------------------

int zb_doc_qt_ui::AskSaveChanges(const QString& name) {
  const auto b = QMessageBox::question(
      parent_, MSGBOX_CAPTION, QString("Save changes to %1?").arg(name),
      QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
  if (b == QMessageBox::Save) return ID_YES;
  if (b == QMessageBox::Discard) return ID_NO;
  return ID_CANCEL;
}

bool zb_doc_qt_ui::AskSavePath(const QString& title, const std::string& folder,
                               const std::string& name, std::string& path) {
  const QString start = qt_from_path(MakePath(folder, name));
  const QString chosen = QFileDialog::getSaveFileName(
      parent_, title, start, "Fernholt Zuroza files (*.DDF *.ddf);;All files (*)");
  if (chosen.isEmpty()) return false;
  path = qt_to_path(chosen);
  return true;
}

void zb_doc_qt_ui::Warn(const QString& text) {
  QMessageBox::warning(parent_, MSGBOX_CAPTION, text);
}

// ---- The document -------------------------------------------------------------------------

CZbwinDoc::CZbwinDoc(zb_doc_ui* ui, QObject* parent) : QObject(parent), ui_(ui) {}

bool CZbwinDoc::IsModified() const { return design_is_modified(); }

void CZbwinDoc::SetModifiedFlag(bool modified) {
  const bool was = IsModified();
  design_modified_set(modified);
  // Marking the design modified always refreshes the title: the engine's
  // design-changed notification comes after it has set its flag.
  if (modified || was) emit documentChanged();
}

void CZbwinDoc::SetPathName(const std::string& path) {
  path_name_ = path;
  emit documentChanged();
  if (!path.empty()) emit pathUsed(qt_from_path(path));
}

QString CZbwinDoc::GetTitle() const {
  if (path_name_.empty()) return "Untitled";
  const size_t slash = path_name_.rfind('/');
  return qt_from_path(slash == std::string::npos ? path_name_ : path_name_.substr(slash + 1));
}

void CZbwinDoc::DeleteContents() {
  if (engine_running())
    design_new();
  else
    design_file_path_clear();
}

int CZbwinDoc::OnNewDocument() {
  DeleteContents();
  SetPathName(std::string());
  SetModifiedFlag(false);
  if (hooks_.build_layer_menu) hooks_.build_layer_menu();
  if (hooks_.zoom_full) hooks_.zoom_full();
  return 1;
}

int CZbwinDoc::OnOpenDocument(const std::string& path) {
  // design_load names the design (design_path) by its result.
  const std::string file = path.find('/') == std::string::npos ? MakePath(pcbs_dir_, path) : path;
  int result;
  {
    wait_cursor wc;
    result = design_load(file.c_str());
  }
  switch (result) {
    case DESIGN_LOAD_OK: {
      // The path name always follows the loaded file: a later Save must not
      // write this design over the previous file.
      CBackAnnotationManager manager(file, 3);
      if (!manager.Remove())
        ui_->Warn(
            QString("The back-annotation log of %1 could not be updated.").arg(qt_from_path(file)));
      SetModifiedFlag(false);
      SetPathName(file);
      // Written with the design's next log entry: opening alone changes no
      // file.
      design_log_defer(kLogOpened);
      break;
    }
    case DESIGN_LOAD_UNKNOWN_SECTION:
    case DESIGN_LOAD_NO_VERSION:
      // The part read stays, untitled and modified: Save asks for a name.
      SetPathName(std::string());
      SetModifiedFlag(true);
      break;
    case DESIGN_LOAD_NOT_OPENED:
    case DESIGN_LOAD_UNAVAILABLE:
      // Nothing was read: the current design and its name stay.
      return 0;
    default:
      // A failed load leaves an empty, unnamed design, so that a later Save
      // asks for a name instead of writing over the file that failed.
      DeleteContents();
      SetPathName(std::string());
      SetModifiedFlag(false);
      break;
  }
  if (hooks_.build_layer_menu) hooks_.build_layer_menu();
  if (hooks_.zoom_full) hooks_.zoom_full();
  return result == DESIGN_LOAD_OK ? 1 : 0;
}

int CZbwinDoc::OnSaveDocument(const std::string& path) {
  const std::string kept = design_file_path();
  // The writer replaces the file safely itself (a temporary file beside it,
  // renamed over it), and names the design in its error; once the design is
  // saved, design_save names it (design_path) by the path.
  int result;
  {
    wait_cursor wc;
    result = design_save(path.c_str());
  }
  last_save_result_ = result;
  if (result != DESIGN_SAVE_OK) return 0;
  zb_save_leftovers_remove(path);
  CBackAnnotationManager manager(kept, 1);
  if (!manager.Merge())
    ui_->Warn(QString("The back-annotation log of %1 could not be read.").arg(qt_from_path(kept)));
  if (path != kept) {
    design_log_entry(kLogRenamed);
    manager.Rename(path);
  }
  SetModifiedFlag(false);
  design_log_entry(kLogSaved);
  return 1;
}

int CZbwinDoc::SaveModified() {
  if (!IsModified()) return 1;
  const int answer = ui_->AskSaveChanges(GetTitle());
  if (answer == ID_CANCEL) return 0;
  if (answer == ID_YES) return FileSave();
  // Changes discarded: the plot file made from them goes too (a link, FIFO
  // or anything else at its name stays).
  if (!design_file_path().empty()) {
    const std::string ipf = zb_ipf_path(design_file_path());
    struct stat st;
    if (::lstat(ipf.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(ipf.c_str());
  }
  return 1;
}

int CZbwinDoc::DoSave(const std::string& given, bool replace) {
  std::string path = given;
  if (path.empty()) {
    std::string folder, name;
    if (replace && path_name_.empty()) {
      name = zb_propose_save_name(qt_to_latin1(GetTitle()));
      folder = pcbs_dir_;
    } else {
      name = base_name(path_name_);
      folder = GetDir(path_name_);
    }
    if (!ui_->AskSavePath(replace ? "Save As" : "Save Copy As", folder, name, path)) return 0;
    if (GetExt(path, 1).empty()) path += ".DDF";
  }
  if (!OnSaveDocument(path)) {
    // A design whose file is read-only (the error said so) can still be
    // saved under another name: Save asks for one.
    if (last_save_result_ == DESIGN_SAVE_READ_ONLY && !given.empty())
      return DoSave(std::string(), replace);
    return 0;
  }
  if (replace) SetPathName(path);
  return 1;
}
