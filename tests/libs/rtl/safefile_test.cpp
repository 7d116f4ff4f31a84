#include "libs/rtl/safefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace {

size_t limit = 0;
size_t count = 0;
// Writes up to `limit` bytes in all, then fails as a full disk.
size_t limited_write(const void* data, size_t size, FILE* stream) {
  const size_t room = count < limit ? limit - count : 0;
  const size_t n = std::fwrite(data, 1, size < room ? size : room, stream);
  count += n;
  if (n < size) errno = ENOSPC;
  return n;
}

int entries(const zt::TempDir& dir) {
  int n = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
    (void)e;
    ++n;
  }
  return n;
}

}  // namespace

// Cut off after any number of bytes, a replacement leaves the old file as it
// was, reports ENOSPC and leaves no temporary file; given room, it replaces
// the file and keeps the old file's permissions.
TEST(SafeFile, AWriteCutOffAnywhereKeepsTheOldFile) {
  zt::TempDir dir;
  const std::string path = dir.write("f.txt", "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  const std::string text = "the new contents\nof the file\n";
  EXPECT_EQ(file_write_layer_set(limited_write), nullptr);
  for (size_t k = 0; k < text.size(); ++k) {
    limit = k;
    count = 0;
    errno = 0;
    EXPECT_FALSE(file_replace(path, text)) << k;
    EXPECT_EQ(errno, ENOSPC) << k;
    EXPECT_EQ(zt::TempDir::read(path), "old") << k;
    EXPECT_EQ(entries(dir), 1) << k;
  }
  limit = text.size();
  count = 0;
  EXPECT_TRUE(file_replace(path, text));
  EXPECT_EQ(zt::TempDir::read(path), text);
  EXPECT_EQ(entries(dir), 1);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(file_write_layer_set(nullptr), limited_write);
  // The default layer writes everything.
  EXPECT_TRUE(file_replace(path, "again"));
  EXPECT_EQ(zt::TempDir::read(path), "again");
}
