#include "libs/rtl/safefile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "libs/rtl/fileopen.h"

namespace {

file_write_fn write_layer = nullptr;

// A temporary file beside path, created readable for the owner only by
// mkstemp; given the permissions of the file it replaces, or the usual ones
// of a new file, before it is renamed.
int make_temp(const std::string& path, std::string* temp) {
  std::string tmpl = path + ".saving-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkstemp(name.data());
  if (fd < 0) return -1;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    (void)::fchmod(fd, st.st_mode & 07777);
  } else {
    mode_t mask = umask(0);
    umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
  }
  temp->assign(name.data());
  return fd;
}

}  // namespace

file_write_fn file_write_layer_set(file_write_fn fn) {
  file_write_fn old = write_layer;
  write_layer = fn;
  return old;
}

size_t file_write(const void* data, size_t size, FILE* stream) {
  return write_layer ? write_layer(data, size, stream) : std::fwrite(data, 1, size, stream);
}

void safefile_reset() { write_layer = nullptr; }

bool file_temp_name_matches(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    const char c = name[i];
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

int file_replace_leftovers_remove(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir =
      slash == std::string::npos ? std::string(".") : (slash == 0 ? "/" : path.substr(0, slash));
  const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  if (file.empty()) return 0;
  const std::string prefix = file + ".saving-";
  DIR* d = ::opendir(dir.c_str());
  if (!d) return 0;
  std::vector<std::string> found;
  while (const dirent* e = ::readdir(d))
    if (file_temp_name_matches(e->d_name, prefix)) found.emplace_back(e->d_name);
  ::closedir(d);
  int removed = 0;
  for (const std::string& name : found) {
    const std::string p = dir + "/" + name;
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) continue;
    if (::unlink(p.c_str()) == 0) ++removed;
  }
  return removed;
}

bool file_replace(const std::string& path, const std::string& bytes) {
  errno = 0;
  safe_file f;
  if (!f.open(path)) return false;
  if (!bytes.empty() && file_write(bytes.data(), bytes.size(), f.stream()) != bytes.size()) {
    const int error = errno ? errno : EIO;
    f.discard();
    errno = error;
    return false;
  }
  return f.commit();
}

safe_file::~safe_file() { discard(); }

bool safe_file::open(const std::string& path, bool append) {
  discard();
  int fd = make_temp(path, &temp_);
  if (fd < 0) return false;
  stream_ = fdopen(fd, "wb");
  if (!stream_) {
    ::close(fd);
    std::remove(temp_.c_str());
    temp_.clear();
    return false;
  }
  path_ = path;
  if (append) {
    if (FILE* old = file_open_read(path.c_str())) {
      char buf[8192];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, old)) > 0) std::fwrite(buf, 1, n, stream_);
      std::fclose(old);
    }
  }
  return true;
}

bool safe_file::commit() {
  if (!stream_) return false;
  bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
  if (ok && ::fsync(fileno(stream_)) != 0) ok = false;
  if (std::fclose(stream_) != 0) ok = false;
  stream_ = nullptr;
  if (ok && std::rename(temp_.c_str(), path_.c_str()) != 0) ok = false;
  if (!ok) {
    const int error = errno ? errno : EIO;
    std::remove(temp_.c_str());
    errno = error;
  }
  temp_.clear();
  return ok;
}

void safe_file::discard() {
  if (stream_) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!temp_.empty()) {
    std::remove(temp_.c_str());
    temp_.clear();
  }
}
