// The folder the guide's picture tool runs the program in (zuroza-shots):
// a fixed path, so that the pictures show the same paths on every run, made
// with mode 0700, emptied of what a run that was stopped left, and held for
// the run: a second run waits for the first. The lock is the folder itself
// (flock on it), and the folder goes at the end, so nothing of a run stays
// behind for another user to trip over. A folder of that name that is not
// ours (another user's, or a link) is refused, never used or removed.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

class guide_folder {
 public:
  // Empty `error` when the folder is ready.
  explicit guide_folder(std::string path) : path_(std::move(path)) {
    for (;;) {
      if (::mkdir(path_.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot make " + path_ + ": " + std::strerror(errno);
        return;
      }
      fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      struct stat held;
      if (fd_ < 0 || ::fstat(fd_, &held) != 0 || held.st_uid != ::getuid()) {
        error = path_ + " is not a folder of this user: remove it first";
        release();
        return;
      }
      if (::flock(fd_, LOCK_EX) != 0) {
        error = "cannot lock " + path_ + ": " + std::strerror(errno);
        release();
        return;
      }
      // The run we waited for removed its folder at its end: start again
      // with a new one.
      struct stat now;
      if (::lstat(path_.c_str(), &now) == 0 && now.st_dev == held.st_dev &&
          now.st_ino == held.st_ino)
        break;
      release();
    }
    if (::fchmod(fd_, 0700) != 0) error = "cannot set the mode of " + path_;
    if (!error.empty() || !empty_it()) release();
  }
  ~guide_folder() {
    if (fd_ < 0) return;
    // Removed while it is still held, so that a run waiting for it finds
    // it gone and makes its own.
    if (empty_it()) ::rmdir(path_.c_str());
    release();
  }
  guide_folder(const guide_folder&) = delete;
  guide_folder& operator=(const guide_folder&) = delete;

  const std::string& path() const { return path_; }
  std::string error;

 private:
  // Removes everything in the folder; false (with `error`) when something
  // cannot go.
  bool empty_it() {
    std::error_code ec;
    std::vector<std::filesystem::path> entries;
    for (std::filesystem::directory_iterator it(path_, ec), end; !ec && it != end; it.increment(ec))
      entries.push_back(it->path());
    for (size_t i = 0; !ec && i < entries.size(); ++i) std::filesystem::remove_all(entries[i], ec);
    if (ec) error = "cannot empty " + path_ + ": " + ec.message();
    return !ec;
  }
  // Closes the folder, which releases the lock.
  void release() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  std::string path_;
  int fd_ = -1;
};
