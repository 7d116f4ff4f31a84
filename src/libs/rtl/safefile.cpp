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
write_refusal last_refusal = write_refusal::none;
std::string refused_name;

constexpr int LINKS_MAX = 40;  // as the kernel follows them
constexpr size_t COPY_CHUNK = 64 * 1024;

bool refuse(write_refusal why, const std::string& name, int error) {
  last_refusal = why;
  refused_name = name;
  errno = error;
  return false;
}

void refusal_clear() {
  last_refusal = write_refusal::none;
  refused_name.clear();
}

// The folder part of a path ("." for none, "/" for the root).
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string file_part(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A temporary file "<target><marker>XXXXXX" beside the target, readable for
// the owner only and close-on-exec (no program started meanwhile holds it).
int temp_create(const std::string& target, const char* marker, std::string* temp) {
  std::string tmpl = target + marker + "XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) temp->assign(name.data());
  return fd;
}

// The temporary file of a replacement. Replacing a file, it takes the file's
// owner and group as far as the process may set them (chown first: it
// clears the set-ID bits), then its permission bits less set-user-ID and
// set-group-ID; *group_kept tells whether it has the file's group. A new
// file gets new_mode less the umask.
int make_temp(const std::string& target, const struct stat* old, mode_t new_mode, std::string* temp,
              bool* group_kept) {
  const int fd = temp_create(target, ".saving-", temp);
  if (fd < 0) return -1;
  *group_kept = true;
  if (old) {
    struct stat st;
    if (::fstat(fd, &st) == 0 && (st.st_uid != old->st_uid || st.st_gid != old->st_gid)) {
      // Root may set both; another user only a group of its own.
      if (::fchown(fd, old->st_uid, old->st_gid) != 0) (void)::fchown(fd, uid_t(-1), old->st_gid);
      *group_kept = ::fstat(fd, &st) == 0 && st.st_gid == old->st_gid;
    }
    (void)::fchmod(fd, old->st_mode & 07777 & ~mode_t{S_ISUID | S_ISGID});
  } else {
    mode_t mask = umask(0);
    umask(mask);
    (void)::fchmod(fd, new_mode & 0777 & ~mask);
  }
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

// Copies the whole contents of descriptor `from` over descriptor `to` from
// its start, cuts `to` to that length and flushes it to the disk. False with
// errno on any failure. The new contents and the backup copy go through the
// write layer; putting old contents back does not (it writes over what the
// file held before).
enum class copy_layer { layered, direct };
bool copy_over(int from, int to, copy_layer layer) {
  const int out_fd = ::dup(to);
  if (out_fd < 0) return false;
  FILE* out = ::fdopen(out_fd, "r+b");
  if (!out) {
    const int error = errno;
    ::close(out_fd);
    errno = error;
    return false;
  }
  bool ok = std::fseek(out, 0, SEEK_SET) == 0;
  std::vector<char> buf(COPY_CHUNK);
  off_t at = 0;
  while (ok) {
    const ssize_t n = ::pread(from, buf.data(), buf.size(), at);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
    } else if (n == 0) {
      break;
    } else {
      errno = 0;
      const size_t put = layer == copy_layer::layered ? file_write(buf.data(), size_t(n), out)
                                                      : std::fwrite(buf.data(), 1, size_t(n), out);
      if (put != size_t(n)) {
        if (errno == 0) errno = EIO;
        ok = false;
      }
      at += n;
    }
  }
  if (std::fflush(out) != 0) ok = false;
  int error = errno;
  if (std::fclose(out) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (ok && (::ftruncate(to, at) != 0 || ::fsync(to) != 0)) {
    ok = false;
    error = errno;
  }
  errno = ok ? 0 : (error ? error : EIO);
  return ok;
}

// Opens the file to write in place: a regular file, never through a link at
// its name, and (when dev/ino are given) the one that was checked. -1 with
// errno (ESTALE when another file took its name meanwhile).
int open_in_place(const std::string& target, const dev_t* dev, const ino_t* ino) {
  const int fd = ::open(target.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || (dev && st.st_dev != *dev) ||
      (ino && st.st_ino != *ino)) {
    ::close(fd);
    errno = ESTALE;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

// A whole backup copy of the file open on fd: written to a temporary file,
// flushed, and only then given its name "<target>.old-XXXXXX", so that a
// backup under that name is always whole. Its name, or "" with errno.
std::string backup_make(int fd, const std::string& target) {
  std::string temp;
  const int bfd = temp_create(target, ".saving-", &temp);
  if (bfd < 0) return "";
  bool ok = copy_over(fd, bfd, copy_layer::layered);
  int error = errno;
  ::close(bfd);
  const std::string name = target + ".old-" + temp.substr(temp.size() - 6);
  // link() never replaces a file that has the name already.
  if (ok && ::link(temp.c_str(), name.c_str()) != 0) {
    ok = false;
    error = errno;
  }
  ::unlink(temp.c_str());
  if (ok && !folder_sync(name)) {
    error = errno;
    ::unlink(name.c_str());
    ok = false;
  }
  errno = error;
  return ok ? name : "";
}

// The names in the folder of target matching "<file><marker>XXXXXX" that are
// regular files of the user.
std::vector<std::string> own_leftovers(const std::string& target, const char* marker) {
  std::vector<std::string> out;
  const std::string dir = folder_of(target);
  const std::string file = file_part(target);
  if (file.empty()) return out;
  const std::string prefix = file + marker;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return out;
  std::vector<std::string> found;
  while (const dirent* e = ::readdir(d))
    if (file_temp_name_matches(e->d_name, prefix)) found.emplace_back(e->d_name);
  ::closedir(d);
  for (const std::string& name : found) {
    const std::string p = dir + "/" + name;
    struct stat st;
    if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid())
      out.push_back(p);
  }
  return out;
}

}  // namespace

write_refusal file_write_last_refusal() { return last_refusal; }

const std::string& file_write_refused_name() { return refused_name; }

const char* file_write_refusal_text(write_refusal why) {
  switch (why) {
    case write_refusal::none:
      return "";
    case write_refusal::foreign_link:
      return "is a symbolic link of another user";
    case write_refusal::not_regular:
      return "is not a regular file";
    case write_refusal::read_only:
      return "is read-only";
  }
  return "";
}

bool file_link_trusted(uid_t owner) { return owner == ::geteuid() || owner == 0; }

bool file_replace_target(const std::string& path, std::string* target) {
  refusal_clear();
  std::string p = path;
  for (int links = 0;; ++links) {
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (links == LINKS_MAX) {
      errno = ELOOP;
      return false;
    }
    // A link someone else planted is never followed.
    if (!file_link_trusted(st.st_uid)) return refuse(write_refusal::foreign_link, p, EPERM);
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

bool file_replace_check(const std::string& path, std::string* target) {
  std::string t;
  if (!file_replace_target(path, &t)) return false;
  struct stat st;
  if (::lstat(t.c_str(), &st) == 0) {
    if (!S_ISREG(st.st_mode))
      return refuse(write_refusal::not_regular, t, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    // No write permission for anyone marks a file read-only even for a user
    // whom the system would let write it (root); for everyone else the
    // system's own answer counts.
    if ((st.st_mode & 0222) == 0 || ::access(t.c_str(), W_OK) != 0)
      return refuse(write_refusal::read_only, t, EACCES);
  } else if (errno != ENOENT) {
    return false;  // the system's reason (a folder on the way that cannot be searched, ...)
  }
  if (target) *target = t;
  errno = 0;
  return true;
}

bool file_replace_writable(const std::string& path) {
  return file_replace_check(path) || file_write_last_refusal() != write_refusal::read_only;
}

file_write_fn file_write_layer_set(file_write_fn fn) {
  file_write_fn old = write_layer;
  write_layer = fn;
  return old;
}

size_t file_write(const void* data, size_t size, FILE* stream) {
  return write_layer ? write_layer(data, size, stream) : std::fwrite(data, 1, size, stream);
}

void safefile_reset() {
  write_layer = nullptr;
  refusal_clear();
}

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
  int removed = 0;
  for (const char* marker : {".saving-", ".old-"})
    for (const std::string& p : own_leftovers(path, marker))
      if (::unlink(p.c_str()) == 0) ++removed;
  return removed;
}

bool file_replace_recover(const std::string& given) {
  std::string target;
  if (!file_replace_target(given, &target)) return false;
  std::vector<std::string> backups = own_leftovers(target, ".old-");
  if (backups.empty()) return false;
  // Only one is ever made before the file is written; should there be more,
  // the newest is the one of the last write.
  std::string newest;
  struct timespec newest_time {};
  for (const std::string& b : backups) {
    struct stat st;
    if (::lstat(b.c_str(), &st) != 0) continue;
    if (newest.empty() || st.st_mtim.tv_sec > newest_time.tv_sec ||
        (st.st_mtim.tv_sec == newest_time.tv_sec && st.st_mtim.tv_nsec > newest_time.tv_nsec)) {
      newest = b;
      newest_time = st.st_mtim;
    }
  }
  if (newest.empty()) return false;
  const int fd = open_in_place(target, nullptr, nullptr);
  if (fd < 0) return false;
  const int bfd = ::open(newest.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  bool ok = bfd >= 0 && copy_over(bfd, fd, copy_layer::direct);
  const int error = errno;
  if (bfd >= 0) ::close(bfd);
  ::close(fd);
  if (ok) {
    for (const std::string& b : backups) ::unlink(b.c_str());
    (void)folder_sync(target);
  }
  errno = error;
  return ok;
}

bool file_replace(const std::string& path, const std::string& bytes, mode_t new_mode) {
  errno = 0;
  safe_file f;
  if (!f.open(path, false, new_mode)) return false;
  if (!bytes.empty() && file_write(bytes.data(), bytes.size(), f.stream()) != bytes.size()) {
    const int error = errno ? errno : EIO;
    f.discard();
    errno = error;
    return false;
  }
  return f.commit();
}

safe_file::~safe_file() { discard(); }

bool safe_file::open(const std::string& path, bool append, mode_t new_mode) {
  discard();
  std::string target;
  if (!file_replace_check(path, &target)) return false;
  struct stat st;
  const bool exists = ::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  bool group_kept = true;
  const int fd = make_temp(target, exists ? &st : nullptr, new_mode, &temp_, &group_kept);
  if (fd < 0) return false;
  stream_ = fdopen(fd, "wb");
  if (!stream_) {
    const int error = errno;
    ::close(fd);
    std::remove(temp_.c_str());
    temp_.clear();
    errno = error;
    return false;
  }
  path_ = path;
  target_ = target;
  // A file of several links is written in place, so that they keep sharing
  // it; so is one whose group a new file cannot take. A write of it killed
  // earlier is undone first.
  in_place_ = exists && (st.st_nlink > 1 || !group_kept);
  if (in_place_) {
    file_replace_recover(target);
    dev_ = st.st_dev;
    ino_ = st.st_ino;
  }
  if (append) {
    if (FILE* old = file_open_read(target.c_str())) {
      char buf[8192];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, old)) > 0) std::fwrite(buf, 1, n, stream_);
      std::fclose(old);
    }
  }
  errno = 0;
  return true;
}

bool safe_file::commit_in_place() {
  const int fd = open_in_place(target_, &dev_, &ino_);
  if (fd < 0) return false;
  const std::string backup = backup_make(fd, target_);
  if (backup.empty()) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
  }
  bool ok = copy_over(fileno(stream_), fd, copy_layer::layered);
  int error = errno;
  if (!ok) {
    // The old contents back; the backup stays when even that fails.
    const int bfd = ::open(backup.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (bfd >= 0 && copy_over(bfd, fd, copy_layer::direct)) ::unlink(backup.c_str());
    if (bfd >= 0) ::close(bfd);
  } else {
    ::unlink(backup.c_str());
    if (!folder_sync(target_)) {
      ok = false;
      error = errno;
    }
  }
  ::close(fd);
  errno = error;
  return ok;
}

bool safe_file::commit() {
  if (!stream_) return false;
  errno = 0;
  bool ok = std::fflush(stream_) == 0 && !std::ferror(stream_);
  if (ok && ::fsync(fileno(stream_)) != 0) ok = false;
  if (ok && in_place_) {
    ok = commit_in_place();
    const int error = errno;
    std::fclose(stream_);
    stream_ = nullptr;
    std::remove(temp_.c_str());
    temp_.clear();
    errno = ok ? 0 : (error ? error : EIO);
    return ok;
  }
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
  in_place_ = false;
}
