/*
 * Opens files by checking what they are both by name and, once open, by descriptor, because the
 * name may point elsewhere in between. Readers pass through kind_of twice, and refuse records each
 * outcome, success included, in process-wide state that the file_last_ functions return. Appending
 * relies on open flags and one check of the descriptor, and reports through errno instead. The
 * folder functions split the work: one creates, the other only judges.
 */
#include "libs/rtl/fileopen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

int64_t read_limit = FILE_READ_SIZE_LIMIT;
file_refusal last_refusal = file_refusal::none;
int last_errno = 0;

file_refusal refuse(file_refusal why, file_refusal* out, int error = 0) {
  last_refusal = why;
  last_errno = why == file_refusal::none ? 0 : error;
  if (out) *out = why;
  return why;
}

// The kind of a file that is there: regular files only, within the limit.
file_refusal kind_of(const struct stat& st) {
  if (S_ISDIR(st.st_mode)) return file_refusal::folder;
  if (!S_ISREG(st.st_mode)) return file_refusal::not_regular;
  // A file of exactly the limit is still accepted. Size is tested last, as it matters only for
  // regular files.
  if (int64_t(st.st_size) > read_limit) return file_refusal::too_large;
  return file_refusal::none;
}

file_refusal open_error(int err) {
  // ENOTDIR means that a part of the path before the last name is not a folder, so the file cannot
  // exist either.
  return err == ENOENT || err == ENOTDIR ? file_refusal::missing : file_refusal::unreadable;
}

}  // namespace

FILE* file_open_read(const char* path, bool binary, file_refusal* why) {
  if (!path || !*path) {
    refuse(file_refusal::missing, why);
    return nullptr;
  }
  // A look before the open: a device or FIFO is never opened at all.
  struct stat st;
  if (::stat(path, &st) != 0) {
    const int error = errno;
    refuse(open_error(error), why, error);
    return nullptr;
  }
  if (const file_refusal k = kind_of(st); k != file_refusal::none) {
    refuse(k, why);
    return nullptr;
  }
  // O_NONBLOCK: should the name have become a FIFO since the look, the open
  // still returns at once; the descriptor's kind is checked again below.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    refuse(open_error(error), why, error);
    return nullptr;
  }
  // fstat describes the file actually opened, whatever the name refers to by now.
  const file_refusal k = ::fstat(fd, &st) == 0 ? kind_of(st) : file_refusal::unreadable;
  const int flags = ::fcntl(fd, F_GETFL);
  // Non-blocking mode was wanted for the open only, so it is cleared before the stream is handed
  // out; failing to clear it counts as unreadable.
  if (k != file_refusal::none || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    // Taken before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    refuse(k != file_refusal::none ? k : file_refusal::unreadable, why,
           k != file_refusal::none ? 0 : error);
    return nullptr;
  }
  FILE* f = ::fdopen(fd, binary ? "rb" : "r");
  if (!f) {
    // A failed fdopen does not take over the descriptor, so it still has to be closed here.
    const int error = errno;
    ::close(fd);
    refuse(file_refusal::unreadable, why, error);
    return nullptr;
  }
  refuse(file_refusal::none, why);
  return f;
}

file_refusal file_last_refusal() { return last_refusal; }

int file_last_errno() { return last_errno; }

const char* file_refusal_text(file_refusal why) {
  switch (why) {
    case file_refusal::none:
      return "";
    case file_refusal::missing:
      return "does not exist";
    case file_refusal::folder:
      return "is a folder";
    case file_refusal::not_regular:
      return "is not a regular file";
    case file_refusal::too_large:
      return "is larger than the size limit";
    case file_refusal::unreadable:
      return "cannot be read";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

int64_t file_read_limit() { return read_limit; }

void file_read_limit_set(int64_t bytes) { read_limit = bytes > 0 ? bytes : FILE_READ_SIZE_LIMIT; }

int file_open_append(const char* path, mode_t mode) {
  if (!path || !*path) {
    errno = ENOENT;
    return -1;
  }
  // With O_NONBLOCK, opening a FIFO that has no reader fails at once instead of waiting for one.
  const int fd = ::open(
      path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    // Set after close so that close cannot replace it; a failed fstat reports the same error.
    errno = EINVAL;
    return -1;
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) (void)::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

FILE* file_open_append_stream(const char* path, mode_t mode) {
  const int fd = file_open_append(path, mode);
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, "a");
  if (!f) {
    const int err = errno;
    ::close(fd);
    errno = err;
  }
  return f;
}

bool dir_create_private(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  // An existing folder is accepted whatever its mode or owner; dir_check_private is the one that
  // tests those.
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  // The parents first, from the top.
  const size_t slash = path.find_last_of('/');
  // The recursion ends at a name directly under the root ("/a" has its slash at 0) or at a
  // relative name without a slash.
  if (slash != std::string::npos && slash > 0) {
    const std::string parent = path.substr(0, slash);
    if (!dir_create_private(parent)) return false;
  }
  if (::mkdir(path.c_str(), 0700) == 0) return true;
  // EEXIST is no failure if a folder is there now: another process may have made it since the
  // stat, or the path ends in a slash, as in "a/", where the parent step has just created "a".
  return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool dir_check_private(const std::string& path, std::string* why) {
  auto fail = [why](const char* text) {
    if (why) *why = text;
    return false;
  };
  struct stat st;
  // lstat looks at the link itself; stat would follow it, and the symbolic link test below could
  // never succeed.
  if (path.empty() || ::lstat(path.c_str(), &st) != 0) return fail("does not exist");
  if (S_ISLNK(st.st_mode)) return fail("is a symbolic link");
  if (!S_ISDIR(st.st_mode)) return fail("is not a folder");
  if (st.st_uid != ::getuid()) return fail("belongs to another user");
  // The mask covers the group and other bits: 0750 leaves 050 and is refused, 0700 leaves 0 and
  // passes.
  if ((st.st_mode & 077) != 0) return fail("is open to other users (mode not 0700)");
  if (why) why->clear();
  return true;
}

void fileopen_reset() {
  read_limit = FILE_READ_SIZE_LIMIT;
  last_refusal = file_refusal::none;
  last_errno = 0;
}
