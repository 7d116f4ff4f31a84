// The utility library of the shell: paths and files, the text log, the
// back-annotation and design-manager logs, the settings store and the folder
// chooser. Paths are Linux paths ('/' separators, no drive letters) kept as
// std::string of any length.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QImage;
class QSettings;
class QWidget;

// ---- Paths and files ----------------------------------------------------------------

// The folder of a file path, without the trailing '/' ("/a/b.DDF" -> "/a";
// "/b.DDF" -> "/"; "b.DDF" -> "").
std::string GetDir(const std::string& path);
// folder + '/' + name (no doubled '/'); name alone when the folder is empty or
// name is absolute.
std::string MakePath(const std::string& folder, const std::string& name);
// The text as a full path: a leading "~" or "~/" is the home folder; a
// relative path is taken in `base` (the current folder when empty); "." and
// ".." parts are resolved lexically.
std::string ExpandPath(const std::string& text, const std::string& base = std::string());
// The extension of the file-name part (never of a folder): with the dot when
// flag is 1. "" when there is none; a leading dot of a hidden file is no
// extension.
std::string GetExt(const std::string& path, int flag);
// A path as a settings value: its text when the path's bytes are text of the
// file system's encoding (they come back the same), else "file://" and the
// bytes percent-encoded ('/' kept). zb_recent_decode gives the bytes back
// from both forms; a plain value stored by earlier versions reads as before.
QString zb_recent_encode(const std::string& path);
std::string zb_recent_decode(const QString& value);
// Nonzero when the path exists.
int PathValid(const std::string& path);
// The file's modification time in nanoseconds since 1970, so that a rewrite
// within the same second is seen. Returns 1, or 0 when the file cannot be
// examined (out untouched).
int FileGetDate(const std::string& path, int64_t* date);
// The file's size in bytes. Returns 1, or 0.
int FileGetSize(const std::string& path, int64_t* size);
// Writes a picture as a PNG file through the program's one way of writing
// files (libs/rtl/safefile.h). False with errno and the refusal.
bool ImageWritePng(const QImage& image, const std::string& path);

// ---- Text log -------------------------------------------------------------------------

// A log that entries are appended to, each framed by a time-stamp line
// "---- YYYY-MM-DD hh:mm:ss" and ended by an empty line (LF line ends). The
// folder is created when missing. The file stays closed between entries.
class CTextLogFile {
 public:
  explicit CTextLogFile(std::string path);
  // Appends one entry; false (and nothing written) when the log cannot be
  // opened or written.
  bool WriteEntry(const std::string& text);
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// ---- Back-annotation and design-manager logs ----------------------------------------

// The logs kept beside a design for the schematic program ("<design>.bal" and
// "<design>.dml", host/backlog.h). Entries are written to the logs when they
// happen, so a session has no unmerged entries of its own:
//   Remove  (on open)  nothing to drop; 1.
//   Merge   (on save)  1 when the logs of the design are readable (or absent).
//   Rename  (new path) the logs follow the design: copied next to the new
//                      file (the old file keeps its own); 1, or 0 when a copy
//                      fails.
class CBackAnnotationManager {
 public:
  CBackAnnotationManager(std::string design_path, int mode);
  int Remove();
  int Merge();
  int Rename(const std::string& new_path);
  // One back-annotation entry of the kind with up to four texts.
  int AddLogEntry(int kind, const std::vector<std::string>& texts);

 private:
  std::string path_;
  int mode_;
};

class CDesignManager {
 public:
  explicit CDesignManager(std::string design_path);
  // One design-log entry with the code; 1 when written.
  int AddLogEntry(int code);

 private:
  std::string path_;
};

// ---- Settings -------------------------------------------------------------------------

// The settings store: values under a top group (the version, "5.3") in
// sections. A section's '\' is read as '/' ("Settings\Auto save" and
// "Settings/Auto save" are the same). Names are case-sensitive: callers use
// one spelling for each value.
class CRegistry {
 public:
  // Settings in the user's configuration folder
  // (~/.config/Tessaron/Fernholt Zuroza.ini), group `key`.
  // QSettings works on a private copy of the file (a folder of the run, mode
  // 0700); every write of the copy is put in place through the program's one
  // way of writing files (libs/rtl/safefile.h): a new settings file is made
  // readable by its owner only, a link at its name is followed only when it
  // belongs to the user or to root. A settings file that is no regular file
  // (a FIFO or device would hang the read), is larger than the read limit or
  // is a link of another user is neither read nor written: the run keeps its
  // settings in the private copy only, and says so on the error stream
  // (Refused()).
  explicit CRegistry(const QString& key);
  // Settings in an INI file of the given path (tests).
  CRegistry(const QString& ini_path, const QString& key);
  // Writes what is pending.
  ~CRegistry();
  CRegistry(const CRegistry&) = delete;
  CRegistry& operator=(const CRegistry&) = delete;

  // Nonzero when the group did not exist before this store was opened.
  int CreatedKey() const { return created_; }
  int GetNumberFromReg(const QString& section, const QString& value, int def) const;
  QString GetStringFromReg(const QString& section, const QString& value, const QString& def) const;
  void SetNumberInReg(const QString& section, const QString& value, int number);
  void SetStringInReg(const QString& section, const QString& value, const QString& text);
  // Writes pending changes to the file now.
  void Sync();
  QSettings& Settings() { return *settings_; }
  // The group every value lives under.
  const QString& Group() const { return key_; }
  // True when a settings file was refused (see above).
  bool Refused() const { return refused_; }
  // Puts the private copy in place as the settings file when it changed
  // (after QSettings wrote the copy). A failure is told on the error stream
  // once until a write succeeds again.
  void Publish();

 private:
  QString Name(const QString& section, const QString& value) const;
  // Reads the settings file at `path` into *bytes (none when it does not
  // exist) and copies it to `copy`. False when it is refused (said on the
  // error stream).
  static bool Take(const QString& path, const QString& copy, std::optional<std::string>* bytes);
  std::unique_ptr<class QTemporaryDir> private_;
  std::unique_ptr<QSettings> settings_;
  QString file_;                        // the settings file; empty when refused
  QString private_file_;                // its copy that QSettings writes
  std::optional<std::string> written_;  // the file's contents as read or last written
  bool refused_ = false;
  bool publishing_ = false;
  bool publish_failed_ = false;
  QString key_;
  int created_ = 0;
};

// ---- Folder chooser -------------------------------------------------------------------

class CDirChoose {
 public:
  CDirChoose(QString path, QWidget* parent);
  // The folder dialog; QDialog::Accepted when a folder was chosen.
  int DoModal();
  QString GetDirectory() const { return path_; }

 private:
  QString path_;
  QWidget* parent_;
};
