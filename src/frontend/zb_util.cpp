#include "frontend/zb_util.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "frontend/qt_text.h"
#include "host/backlog.h"
#include "libs/rtl/fileopen.h"

namespace fs = std::filesystem;

// ---- Paths and files ----------------------------------------------------------------

std::string GetDir(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string MakePath(const std::string& folder, const std::string& name) {
  if (folder.empty() || (!name.empty() && name[0] == '/')) return name;
  if (folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string ExpandPath(const std::string& text, const std::string& base) {
  std::string p = text;
  if (p == "~" || p.rfind("~/", 0) == 0) {
    const char* home = std::getenv("HOME");
    p = std::string(home ? home : "") + p.substr(1);
  }
  fs::path path(p);
  if (!path.is_absolute()) {
    std::error_code ec;
    fs::path b = base.empty() ? fs::current_path(ec) : fs::path(base);
    path = b / path;
  }
  std::string out = path.lexically_normal().string();
  // A folder keeps no trailing '/' (except the root).
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string GetExt(const std::string& path, int flag) {
  const size_t slash = path.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  if (dot == std::string::npos || dot <= start) return std::string();
  return path.substr(flag == 1 ? dot : dot + 1);
}

namespace {
const char kRecentMarker[] = "file://";
}  // namespace

QString zb_recent_encode(const std::string& path) {
  const QString text = qt_from_path(path);
  if (qt_to_path(text) == path && !text.startsWith(kRecentMarker)) return text;
  const QByteArray bytes(path.data(), static_cast<qsizetype>(path.size()));
  return QString(kRecentMarker) + QString::fromLatin1(bytes.toPercentEncoding("/"));
}

std::string zb_recent_decode(const QString& value) {
  if (!value.startsWith(kRecentMarker)) return qt_to_path(value);
  const QByteArray bytes =
      QByteArray::fromPercentEncoding(value.mid(int(sizeof kRecentMarker) - 1).toLatin1());
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

int PathValid(const std::string& path) {
  struct stat st;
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
  std::string entry = "---- " + stamp + "\n" + text;
  if (entry.back() != '\n') entry += '\n';
  entry += '\n';
  const bool ok = std::fwrite(entry.data(), 1, entry.size(), f) == entry.size();
  return std::fclose(f) == 0 && ok;
}

// ---- Back-annotation and design-manager logs ----------------------------------------

CBackAnnotationManager::CBackAnnotationManager(std::string design_path, int mode)
    : path_(std::move(design_path)), mode_(mode) {}

int CBackAnnotationManager::Remove() { return 1; }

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
  int ok = 1;
  const std::pair<std::string, std::string> logs[] = {
      {backanno_log_path(path_), backanno_log_path(new_path)},
      {design_log_path(path_), design_log_path(new_path)},
  };
  for (const auto& [from, to] : logs) {
    if (!PathValid(from)) continue;
    std::error_code ec;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    if (ec) ok = 0;
  }
  path_ = new_path;
  return ok;
}

int CBackAnnotationManager::AddLogEntry(int kind, const std::vector<std::string>& texts) {
  const char* t[4] = {nullptr, nullptr, nullptr, nullptr};
  for (size_t i = 0; i < texts.size() && i < 4; ++i) t[i] = texts[i].c_str();
  return backanno_log_entry(kind, t[0], t[1], t[2], t[3]) == 0 ? 1 : 0;
}

CDesignManager::CDesignManager(std::string design_path) : path_(std::move(design_path)) {}

int CDesignManager::AddLogEntry(int code) { return design_log_entry(code) == 0 ? 1 : 0; }

// ---- Settings -------------------------------------------------------------------------

QString CRegistry::Checked(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  if (FILE* f = file_open_read(name.constData())) {
    std::fclose(f);
    return path;
  }
  const file_refusal why = file_last_refusal();
  if (why == file_refusal::missing) return path;  // new settings
  std::fprintf(stderr,
               "zuroza: the settings file %s %s: it is neither read nor written in this run\n",
               name.constData(), file_refusal_text(why));
  if (!stand_in_) stand_in_ = std::make_unique<QTemporaryDir>();
  return stand_in_->filePath("settings.ini");
}

CRegistry::CRegistry(const QString& key) : key_(key) {
  // The files QSettings reads at once: the program's and the maker's.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  const QString own = folder + "/Tessaron/Fernholt Zuroza.ini";
  const QString path = Checked(own);
  const QString maker = folder + "/Tessaron.ini";
  if (path == own && Checked(maker) == maker)
    settings_ = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Tessaron",
                                            "Fernholt Zuroza");
  else  // the program's own file (or its stand-in), without the maker's
    settings_ = std::make_unique<QSettings>(path, QSettings::IniFormat);
  created_ = settings_->childGroups().contains(key_) ? 0 : 1;
}

CRegistry::CRegistry(const QString& ini_path, const QString& key) : key_(key) {
  settings_ = std::make_unique<QSettings>(Checked(ini_path), QSettings::IniFormat);
  created_ = settings_->childGroups().contains(key_) ? 0 : 1;
}

CRegistry::~CRegistry() = default;

QString CRegistry::Name(const QString& section, const QString& value) const {
  QString s = section;
  s.replace('\\', '/');
  return key_ + "/" + s + "/" + value;
}

int CRegistry::GetNumberFromReg(const QString& section, const QString& value, int def) const {
  bool ok = false;
  const int n = settings_->value(Name(section, value)).toInt(&ok);
  return ok ? n : def;
}

QString CRegistry::GetStringFromReg(const QString& section, const QString& value,
                                    const QString& def) const {
  const QVariant v = settings_->value(Name(section, value));
  return v.isValid() ? v.toString() : def;
}

void CRegistry::SetNumberInReg(const QString& section, const QString& value, int number) {
  settings_->setValue(Name(section, value), number);
}

void CRegistry::SetStringInReg(const QString& section, const QString& value, const QString& text) {
  settings_->setValue(Name(section, value), text);
}

void CRegistry::Sync() { settings_->sync(); }

// ---- Folder chooser -------------------------------------------------------------------

CDirChoose::CDirChoose(QString path, QWidget* parent) : path_(std::move(path)), parent_(parent) {}

int CDirChoose::DoModal() {
  const QString dir = QFileDialog::getExistingDirectory(parent_, QString(), path_);
  if (dir.isEmpty()) return QDialog::Rejected;
  path_ = dir;
  return QDialog::Accepted;
}
