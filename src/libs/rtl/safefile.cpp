#include "libs/rtl/safefile.h"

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
  std::string tmpl = path + ".XXXXXX";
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
