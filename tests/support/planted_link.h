// A symbolic link "planted" by another user: made here and given to a user
// who is neither the one running the test nor root (lchown, which needs
// root). Tests that need one skip when it cannot be made.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace zt {

// The owner of planted links: no user of this machine, and not root.
constexpr uid_t kOtherUser = 12345;

// Makes link -> target owned by kOtherUser. False when the owner cannot be
// set (the test is not run as root).
inline bool plant_foreign_link(const std::string& target, const std::string& link) {
  std::error_code ec;
  std::filesystem::create_symlink(target, link, ec);
  if (ec) return false;
  if (::lchown(link.c_str(), kOtherUser, kOtherUser) != 0) {
    std::filesystem::remove(link, ec);
    return false;
  }
  return true;
}

inline bool is_link(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

}  // namespace zt
