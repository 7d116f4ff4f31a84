// The document: turns New, Open, Save, Save As and the save-changes prompt
// into engine calls. It holds no design data: the engine owns the one design,
// and the document keeps the path name, title and modified flag in step with
// it. Files go through the engine's design_io entry points; a save writes a
// temporary file in the target's folder and renames it over the old file, so
// a failed save leaves the old file as it was.
#pragma once

#include <QObject>
#include <QString>
#include <string>

// What the document asks the user, replaceable in tests.
class zb_doc_ui {
 public:
  virtual ~zb_doc_ui() = default;
  // "Save changes to <name>?": ID_YES, ID_NO or ID_CANCEL (host/backend.h).
  virtual int AskSaveChanges(const QString& name) = 0;
  // A Save As dialog in `folder` proposing `name`; true with the chosen
  // path in `path`, false when cancelled.
  virtual bool AskSavePath(const QString& title, const std::string& folder, const std::string& name,
                           std::string& path) = 0;
  // A warning box.
  virtual void Warn(const QString& text) = 0;
};

// The Qt dialogs, on a parent window.
class zb_doc_qt_ui : public zb_doc_ui {
 public:
  explicit zb_doc_qt_ui(class QWidget* parent) : parent_(parent) {}
  int AskSaveChanges(const QString& name) override;
  bool AskSavePath(const QString& title, const std::string& folder, const std::string& name,
                   std::string& path) override;
  void Warn(const QString& text) override;

 private:
  QWidget* parent_;
};

// Steps of other parts of the shell that New and Open call; until those parts
// exist each is a no-op of its own name.
struct zb_doc_hooks {
  void (*build_layer_menu)() = nullptr;
  void (*zoom_full)() = nullptr;
};

class CZbwinDoc : public QObject {
  Q_OBJECT

 public:
  explicit CZbwinDoc(zb_doc_ui* ui, QObject* parent = nullptr);

  void SetUi(zb_doc_ui* ui) { ui_ = ui; }
  void SetHooks(const zb_doc_hooks& hooks) { hooks_ = hooks; }
  // The design folder: bare names are opened there, Save As starts there.
  void SetPcbsDir(const std::string& dir) { pcbs_dir_ = dir; }
  const std::string& PcbsDir() const { return pcbs_dir_; }

  // The engine's design_modified: the document keeps no copy of its own.
  bool IsModified() const;
  // Sets the engine's design_modified; documentChanged follows.
  void SetModifiedFlag(bool modified = true);
  // The path the design was loaded from or saved to; empty while untitled.
  const std::string& GetPathName() const { return path_name_; }
  void SetPathName(const std::string& path);
  // The file-name part of the path, or "Untitled".
  QString GetTitle() const;

  // A new empty design (design_new).
  void DeleteContents();
  int OnNewDocument();
  // Loads a design; a bare name is taken in the design folder. 1 when loaded.
  int OnOpenDocument(const std::string& path);
  // Writes the design to path (the writer's temporary file + rename), then
  // removes what killed saves of that design left (zb_save_leftovers_remove).
  // 1 when saved; on a failure the writer has shown its error.
  int OnSaveDocument(const std::string& path);
  // The save-changes prompt when modified: 1 to go on (saved, or changes
  // discarded: the design's ".IPF" companion is then deleted), 0 to stop.
  int SaveModified();
  // Save (with a path) or Save As (path empty: asks for a name; replace 0:
  // a copy, the document keeps its name). 1 when saved. A Save refused
  // because the file is read-only goes on as Save As.
  int DoSave(const std::string& path, bool replace = true);
  // File/Save: under the current path, or asks for a name when there is none.
  int FileSave() { return DoSave(path_name_, true); }
  int FileSaveAs() { return DoSave(std::string(), true); }

 signals:
  // The path name, title or modified flag changed.
  void documentChanged();
  // A design was opened from or saved to a path (the recent-file list).
  void pathUsed(const QString& path);

 private:
  zb_doc_ui* ui_;
  zb_doc_hooks hooks_;
  std::string pcbs_dir_;
  std::string path_name_;
  int last_save_result_ = 0;  // of the last design_save
};

// Removes the temporary files that interrupted saves of the design at path
// left in its folder: those of the safe file replacement
// ("<file>.saving-XXXXXX", file_replace_leftovers_remove) and those of
// earlier versions of the program (".<name>.saving-XXXXXX" and
// ".<name>.saving-XXXXXX.XXXXXX", name without its extension). Only regular
// files of the current user whose names match exactly. The count removed.
int zb_save_leftovers_remove(const std::string& path);

// The companion plot file of a design: the file-name part's extension
// replaced by ".IPF" (never at a '.' of a folder); "" for an empty path.
std::string zb_ipf_path(const std::string& design_path);
