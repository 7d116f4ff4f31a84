/*
 * Handles paths as plain text, wraps small file queries, appends to logs and keeps the settings
 * store. A CRegistry never lets QSettings touch the user's file: Take reads it and puts a copy in
 * a temporary folder, QSettings works on that copy, and Publish writes the copy back when its
 * bytes differ from those last read or written. Publish runs after QSettings' own delayed writes,
 * in Sync and in the destructor, each time after QSettings has written the copy. Most functions
 * report failure through their return value, and the settings store also prints refusals and
 * failed writes on the error stream.
 */
#include "frontend/zb_util.h"

#include <sys/stat.h>

#include <QBuffer>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "frontend/qt_text.h"
#include "host/backlog.h"
#include "libs/rtl/fileopen.h"
#include "libs/rtl/safefile.h"

namespace fs = std::filesystem;

// ---- Paths and files ----------------------------------------------------------------

std::string GetDir(const std::string& path) {
  // A path ending in '/' counts as a folder with an empty file name: "/a/b/" gives "/a/b", not
  // "/a".
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string MakePath(const std::string& folder, const std::string& name) {
  // An empty name still gets the separator: "/a" with "" gives "/a/".
  if (folder.empty() || (!name.empty() && name[0] == '/')) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string ExpandPath(const std::string& text, const std::string& base) {
  std::string p = text;
  // Only the bare "~" form is expanded; "~name/x" stays as it is and is taken as a relative path.
  // Without HOME, "~/x" becomes "/x".
  if (p == "~" || p.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    p = std::string(home ? home : "") + p.substr(1);
  }
  fs::path path(p);
  if (!path.is_absolute()) {
    std::error_code ec;
    // The error_code form keeps current_path from throwing when the current folder is gone; the
    // base is then empty and the result stays relative. A relative base gives a relative result
    // too.
    fs::path b = base.empty() ? fs::current_path(ec) : fs::path(base);
    path = b / path;
  }
  // Nothing is looked up on disk, so the path need not exist and links are not followed:
  // "../c.DDF" in "/a/b" gives "/a/c.DDF".
  std::string out = path.lexically_normal().string();
  // A folder keeps no trailing '/' (except the root).
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string GetExt(const std::string& path, int flag) {
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  // A dot before the name's start belongs to a folder: in "/a.b/c" the dot is at 2 and the name
  // starts at 5, so there is no extension. A dot exactly at the start marks a hidden file.
  if (dot == std::string::npos || dot <= start) return std::string();
  return path.substr(flag == 1 ? dot : dot + 1);
}

namespace {
const char kRecentMarker[] = "file://";
}  // namespace

QString zb_recent_encode(const std::string& path) {
  const QString text = qt_from_path(path);
  // Plain text is used only if it converts back to the same bytes. A path that itself begins with
  // the marker is encoded as well, as zb_recent_decode would otherwise take it for an encoded one.
  if (qt_to_path(text) == path && !text.startsWith(kRecentMarker)) return text;
  const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
  return QString(kRecentMarker) + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

std::string zb_recent_decode(const QString& value) {
  if (!value.startsWith(kRecentMarker)) return qt_to_path(value);
  // sizeof counts the terminating null of the marker, so 8 - 1 = 7 characters are skipped.
  const QByteArray bytes =
      QByteArray::fromPercentEncoding(value.mid(int(sizeof kRecentMarker) - 1).toLatin1());
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

int PathValid(const std::string& path) {
  struct stat st;
  // stat follows links, so a link whose target is gone counts as missing, while a folder counts as
  // existing.
  return !path.empty() && ::stat(path.c_str(), &st) == 0 ? 1 : 0;
}

int FileGetDate(const std::string& path, int64_t* date) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  *date = int64_t(st.st_mtim.tv_sec) * 1000000000 + int64_t(st.st_mtim.tv_nsec);
  return 1;
}

int FileGetSize(const std::string& path, int64_t* size) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return 0;
  *size = int64_t(st.st_size);
  return 1;
}

bool ImageWritePng(const QImage& image, const std::string& path) {
  // The picture is encoded in memory first, so an encoding failure leaves the file at the path as
  // it was.
  QByteArray png;
  QBuffer buffer(&png);
  if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) {
    // A failed encoding need not set errno, so it gets a definite value for the caller to report.
    errno = EINVAL;
    return false;
  }
  return file_replace(path, std::string(png.constData(), size_t(png.size())));
}

// ---- Text log -------------------------------------------------------------------------

CTextLogFile::CTextLogFile(std::string path) : path_(std::move(path)) {}

bool CTextLogFile::WriteEntry(const std::string& text) {
  // The folder is made private; the log is appended in place, never through
  // a symbolic link planted at its name.
  const std::string dir = GetDir(path_);
  if (!dir.empty()) dir_create_private(dir);
  FILE* f = file_open_append_stream(path_.c_str(), 0600);
  if (!f) return false;
  const std::string stamp =
      QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss").toStdString();
  // The last character of the whole entry is tested, so an empty text is no special case: back()
  // then sees the line end of the stamp. "abc" gives the stamp line, "abc" and an empty line.
  std::string entry = "---- " + stamp + "\n" + text;
  if (entry.back() != '\n') entry += '\n';
  entry += '\n';
  const bool ok = std::fwrite(entry.data(), 1, entry.size(), f) == entry.size();
  // fclose comes first in the expression so that the stream is closed even after a short write. It
  // also flushes, so a full disk may show only here.
  return std::fclose(f) == 0 && ok;
}

// ---- Back-annotation and design-manager logs ----------------------------------------

CBackAnnotationManager::CBackAnnotationManager(std::string design_path, int mode)
    : path_(std::move(design_path)), mode_(mode) {}

int CBackAnnotationManager::Remove() { return 1; }

// Reading is the whole test: the entries are dropped afterwards, and only a result of -1 makes the
// save report 0. A design without a path has no logs to check.
int CBackAnnotationManager::Merge() {
  if (path_.empty()) return 1;
  for (const std::string& log : {backanno_log_path(path_), design_log_path(path_)}) {
    if (!PathValid(log)) continue;
    std::vector<backlog_entry> entries;
    if (backlog_read(log, &entries) == -1) return 0;
  }
  return 1;
}

int CBackAnnotationManager::Rename(const std::string& new_path) {
  if (path_.empty() || new_path == path_) return 1;
  // One failed copy does not stop the other log from being copied, and the object moves on to the
  // new path in either case; the result alone tells of the failure.
  int ok = 1;
  const std::pair<std::string, std::string> logs[] = {
      {backanno_log_path(path_), backanno_log_path(new_path)},
      {design_log_path(path_), design_log_path(new_path)},
  };
  for (const auto& [from, to] : logs) {
    if (!PathValid(from)) continue;
    // Read as any outside file, written as every file the program keeps.
    std::string bytes;
    FILE* f = file_open_read(from.c_str());
    bool copied = f != nullptr;
    if (f) {
      char buf[8192];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.append(buf, n);
      // fread returns 0 both at the end and on an error. Only ferror tells them apart, and without
      // it a partly read log would be put in place as complete.
      copied = !std::ferror(f);
      std::fclose(f);
    }
    if (!copied || !file_replace(to, bytes)) ok = 0;
  }
  path_ = new_path;
  return ok;
}

int CBackAnnotationManager::AddLogEntry(int kind, const std::vector<std::string>& texts) {
  // Kinds with fewer texts pass null for the rest, and a fifth text or later is dropped. The
  // pointers borrow from texts, which outlives the call.
  const char* t[4] = {nullptr, nullptr, nullptr, nullptr};
  for (size_t i = 0; i < texts.size() && i < 4; ++i) t[i] = texts[i].c_str();
  return backanno_log_entry(kind, t[0], t[1], t[2], t[3]) == 0 ? 1 : 0;
}

CDesignManager::CDesignManager(std::string design_path) : path_(std::move(design_path)) {}

int CDesignManager::AddLogEntry(int code) { return design_log_entry(code) == 0 ? 1 : 0; }

// ---- Settings -------------------------------------------------------------------------

namespace {

// The store's QSettings: after each of the writes QSettings makes by itself
// (an update event after changes), the owner publishes the file.
class registry_qsettings : public QSettings {
 public:
  registry_qsettings(CRegistry* owner, const QString& file)
      : QSettings(file, QSettings::IniFormat), owner_(owner) {}
  registry_qsettings(CRegistry* owner, const QString& organization, const QString& application)
      : QSettings(QSettings::IniFormat, QSettings::UserScope, organization, application),
        owner_(owner) {}

 protected:
  // The base class must run first: its handling of the update request writes the private copy, and
  // Publish before that would see the old bytes.
  bool event(QEvent* e) override {
    const bool done = QSettings::event(e);
    if (e->type() == QEvent::UpdateRequest) owner_->Publish();
    return done;
  }

 private:
  CRegistry* owner_;
};

bool read_bytes(const QString& path, std::string* bytes) {
  const QByteArray name = QFile::encodeName(path);
  FILE* f = file_open_read(name.constData());
  if (!f) return false;
  // Cleared only once the file is open, so a failed open leaves the caller's string alone.
  bytes->clear();
  char buf[8192];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes->append(buf, n);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

bool write_private(const QString& path, const std::string& bytes) {
  // The copy may lie in a subfolder of the private folder that does not exist yet, and QFile does
  // not create folders.
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const bool ok = f.write(bytes.data(), qint64(bytes.size())) == qint64(bytes.size());
  f.close();
  return ok;
}

}  // namespace

bool CRegistry::Take(const QString& path, const QString& copy, std::optional<std::string>* bytes) {
  const QByteArray name = QFile::encodeName(path);
  bytes->reset();
  // A link of another user at the name, or a name that is no regular file,
  // is neither read nor written.
  std::string target;
  std::string why;
  // A read-only refusal is let through, since such settings can still be read; a later Publish
  // then meets the failure to write.
  if (!file_replace_check(name.constData(), &target) &&
      file_write_last_refusal() != write_refusal::read_only) {
    const std::string& refused = file_write_refused_name();
    why = file_write_last_refusal() == write_refusal::none
              ? std::string(std::strerror(errno))
              : refused + " " + file_write_refusal_text(file_write_last_refusal());
  } else if (std::string b; read_bytes(path, &b)) {
    bytes->emplace(std::move(b));
  } else if (file_last_refusal() != file_refusal::missing) {
    why = file_refusal_text(file_last_refusal());
  }
  if (!why.empty()) {
    std::fprintf(stderr,
                 "zuroza: the settings file %s is refused (%s): it is neither read nor written in "
                 "this run\n",
                 name.constData(), why.c_str());
    return false;
  }
  // Without bytes no copy is made, and QSettings creates the file on its first write.
  if (*bytes && !write_private(copy, **bytes)) return false;
  return true;
}

CRegistry::CRegistry(const QString& key) : key_(key) {
  // Declared before settings_, so it is destroyed after it: the folder outlives the QSettings
  // object that writes into it.
  private_ = std::make_unique<QTemporaryDir>();
  // The files QSettings reads at once: the program's and the maker's, taken
  // into the private folder under the same names.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString own = folder + "/Tessaron/Fernholt Zuroza.ini";
  const QString maker = folder + "/Tessaron.ini";
  // The folder and file names must be those QSettings derives from its organization and
  // application names, or it would not find the copies.
  const QString own_copy = private_->path() + "/Tessaron/Fernholt Zuroza.ini";
  std::optional<std::string> maker_bytes;
  // Only the program's own bytes go to written_, as this is the one file ever published; the
  // maker's file merely supplies fallback values.
  const bool own_ok = Take(own, own_copy, &written_);
  if (own_ok) file_ = own;
  refused_ = !own_ok;
  if (own_ok && Take(maker, private_->path() + "/Tessaron.ini", &maker_bytes)) {
    // The user folder of QSettings points at the private folder while the
    // store is made (it takes its paths then), and back at once.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, private_->path());
    settings_ = std::make_unique<registry_qsettings>(this, "Tessaron", "Fernholt Zuroza");
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
  } else {
    // The program's own file (or, refused, none), without the maker's.
    settings_ = std::make_unique<registry_qsettings>(this, own_copy);
  }
  // Asked of QSettings itself, so that Publish reads exactly the file being written.
  private_file_ = settings_->fileName();
  // Asked before any value is set, because setting one would make the group exist.
  created_ = settings_->childGroups().contains(key_) ? 0 : 1;
}

CRegistry::CRegistry(const QString& ini_path, const QString& key) : key_(key) {
  private_ = std::make_unique<QTemporaryDir>();
  const QString copy = private_->filePath("settings.ini");
  const bool ok = Take(ini_path, copy, &written_);
  if (ok) file_ = ini_path;
  refused_ = !ok;
  // A store opened by file name has no fallback files, so one Take is enough here.
  settings_ = std::make_unique<registry_qsettings>(this, copy);
  private_file_ = copy;
  created_ = settings_->childGroups().contains(key_) ? 0 : 1;
}

void CRegistry::Publish() {
  // An empty file_ means the settings were refused and must not be written. The flag stops a
  // nested call from starting a second write.
  if (file_.isEmpty() || publishing_) return;
  publishing_ = true;
  std::string bytes;
  const bool have = read_bytes(private_file_, &bytes);
  // No value in written_ means the file did not exist, so whatever the copy holds counts as a
  // change.
  if (have && (!written_ || *written_ != bytes)) {
    const QByteArray name = QFile::encodeName(file_);
    // The folder of a new settings file is the user's own; the file is
    // readable by its owner only when it is made.
    dir_create_private(GetDir(name.constData()));
    if (file_replace(name.constData(), bytes, 0600)) {
      // Only a success updates written_; after a failure the difference remains, and the next call
      // tries again.
      written_ = bytes;
      publish_failed_ = false;
    } else if (!publish_failed_) {
      publish_failed_ = true;
      const write_refusal why = file_write_last_refusal();
      const std::string reason =
          why == write_refusal::none
              ? std::string(std::strerror(errno ? errno : EIO))
              : file_write_refused_name() + " " + file_write_refusal_text(why);
      std::fprintf(stderr, "zuroza: the settings file %s cannot be written: %s\n", name.constData(),
                   reason.c_str());
    }
  }
  publishing_ = false;
}

CRegistry::~CRegistry() {
  // sync brings pending values into the copy before Publish compares it. Both need settings_ and
  // the private folder, which still exist in the destructor's body.
  settings_->sync();
  Publish();
}

// With group "5.3", section "Settings\Auto save" and value "Minutes" the name is
// "5.3/Settings/Auto save/Minutes". Only the section has its '\' replaced.
QString CRegistry::Name(const QString& section, const QString& value) const {
  QString s = section;
  s.replace('\\', '/');
  return key_ + "/" + s + "/" + value;
}

int CRegistry::GetNumberFromReg(const QString& section, const QString& value, int def) const {
  bool ok = false;
  const int n = settings_->value(Name(section, value)).toInt(&ok);
  // The default stands in for a missing value and also for a stored text that is no number.
  return ok ? n : def;
}

QString CRegistry::GetStringFromReg(const QString& section, const QString& value,
                                    const QString& def) const {
  const QVariant v = settings_->value(Name(section, value));
  // Validity is tested, not emptiness: a stored empty text comes back empty and does not give way
  // to the default.
  return v.isValid() ? v.toString() : def;
}

void CRegistry::SetNumberInReg(const QString& section, const QString& value, int number) {
  settings_->setValue(Name(section, value), number);
}

void CRegistry::SetStringInReg(const QString& section, const QString& value, const QString& text) {
  settings_->setValue(Name(section, value), text);
}

void CRegistry::Sync() {
  settings_->sync();
  Publish();
}

// ---- Folder chooser -------------------------------------------------------------------

CDirChoose::CDirChoose(QString path, QWidget* parent) : path_(std::move(path)), parent_(parent) {}

int CDirChoose::DoModal() {
  const QString dir = QFileDialog::getExistingDirectory(parent_, QString(), path_);
  // Cancelling leaves path_ unchanged, so GetDirectory still gives the folder the dialog started
  // in.
  if (dir.isEmpty()) return QDialog::Rejected;
  path_ = dir;
  return QDialog::Accepted;
}
