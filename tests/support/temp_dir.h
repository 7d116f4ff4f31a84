// A temporary folder that a test writes fixtures into; removed at the end.
#pragma once

#include <filesystem>
#include <string>

namespace zt {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Full path of a file inside the folder.
  std::string file(const std::string& name) const { return (path_ / name).string(); }
  // Writes bytes to a file inside the folder and returns its full path.
  std::string write(const std::string& name, const std::string& bytes) const;
  // Reads a whole file.
  static std::string read(const std::string& path);

 private:
  std::filesystem::path path_;
};

}  // namespace zt
