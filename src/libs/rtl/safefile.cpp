#include "libs/rtl/safefile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "libs/rtl/fileopen.h"

namespace {

file_write_fn write_layer = nullptr;

constexpr int LINKS_MAX = 40;  // as the kernel follows them

// The folder part of a path ("." for none, "/" for the root).
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary file beside the target, created readable for the owner only
// (close-on-exec, so that no program started meanwhile holds it); given
// the permission bits of the file it replaces less set-user-ID and
// set-group-ID, or the usual ones of a new file, before it is renamed.
int make_temp(const std::string& target, std::string* temp) {
  std::string tmpl = target + ".saving-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    (void)::fchmod(fd, st.st_mode & 07777 & ~mode_t{S_ISUID | S_ISGID});
  } else {
    mode_t mask = umask(0);
    umask(mask);
    (void)::fchmod(fd, 0666 & ~mask);
  }
  temp->assign(name.data());
  return fd;
}

// Flushes the folder's entry of a renamed file to the disk, so that the
// rename itself survives a power cut. A file system that cannot flush a
// folder (EINVAL) has nothing to flush.
bool folder_sync(const std::string& file) {
  const int fd = ::open(folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
  const int error = errno;
  ::close(fd);
  errno = error;
  return ok;
}

}  // namespace

bool file_replace_target(const std::string& path, std::string* target) {
  std::string p = path;
  for (int links = 0;; ++links) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (links == LINKS_MAX) {
      errno = ELOOP;
      return false;
    }
    std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOENT;
      return false;
    }
    if (static_cast<size_t>(n) >= buf.size()) {
      // The link changed while it was read.
      errno = EAGAIN;
      return false;
    }
    const std::string to(buf.data(), static_cast<size_t>(n));
    // A relative link points from its own folder.
    p = to.front() == '/' || p.find('/') == std::string::npos ? to : folder_of(p) + "/" + to;
  }
  *target = p;
  return true;
}

bool file_replace_writable(const std::string& path) {
  std::string target;
  if (!file_replace_target(path, &target)) return true;  // the replacement says why
  struct stat st;
  if (::stat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  // No write permission for anyone marks a file read-only even for a user
  // whom the system would let write it (root); for everyone else the
  // system's own answer counts.
  return (st.st_mode & 0222) != 0 && ::access(target.c_str(), W_OK) == 0;
}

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

int file_replace_leftovers_remove(const std::string& given) {
  // The leftovers lie beside the file a link names.
  std::string path;
  if (!file_replace_target(given, &path)) return 0;
  const size_t slash = path.rfind('/');
  const std::string dir = folder_of(path);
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
  std::string target;
  if (!file_replace_target(path, &target)) return false;
  if (!file_replace_writable(target)) {
    errno = EACCES;
    return false;
  }
  int fd = make_temp(target, &temp_);
  if (fd < 0) return false;
  stream_ = fdopen(fd, "wb");
  if (!stream_) {
    ::close(fd);
    std::remove(temp_.c_str());
    temp_.clear();
    return false;
  }
  path_ = path;
  target_ = target;
  if (append) {
    if (FILE* old = file_open_read(target.c_str())) {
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
  if (ok && std::rename(temp_.c_str(), target_.c_str()) != 0) ok = false;
  if (!ok) {
    const int error = errno ? errno : EIO;
    std::remove(temp_.c_str());
    errno = error;
  } else if (!folder_sync(target_)) {
    // The new file is in place, but its name may not survive a power cut:
    // reported as a failed save.
    ok = false;
    if (errno == 0) errno = EIO;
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
