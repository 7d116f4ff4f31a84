#include "libs/rtl/safefile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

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

// Writes half of the bytes, then the process is killed, as a power cut or a
// kill during a save would stop it.
size_t killed_write(const void* data, size_t size, FILE* stream) {
  std::fwrite(data, 1, size / 2, stream);
  std::fflush(stream);
  std::raise(SIGKILL);
  return 0;
}

std::vector<std::string> names(const zt::TempDir& dir) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(dir.path()))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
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

// A replacement killed while it writes leaves the old file whole and one
// temporary file "<file>.saving-XXXXXX"; removing the leftovers of that file
// takes exactly those, never another file's, a link, a folder or a name that
// only looks alike.
TEST(SafeFileDeathTest, AKilledWriteLeavesTheOldFileAndOneTemporaryFileThatIsRemovedLater) {
  GTEST_FLAG_SET(death_test_style, "fast");
  zt::TempDir dir;
  const std::string path = dir.write("board.ddf", "old contents\n");
  EXPECT_EXIT(
      {
        file_write_layer_set(killed_write);
        file_replace(path, std::string(10000, 'n'));
        std::exit(0);
      },
      ::testing::KilledBySignal(SIGKILL), "");
  EXPECT_EQ(zt::TempDir::read(path), "old contents\n");
  std::vector<std::string> left = names(dir);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0], "board.ddf");
  EXPECT_TRUE(file_temp_name_matches(left[1], "board.ddf.saving-")) << left[1];

  // Files that must stay.
  dir.write("board.ddf.saving-abc", "too short");
  dir.write("board.ddf.saving-abc1234", "too long");
  dir.write("board.ddf.saving-ab_c12", "not a letter or digit");
  dir.write("board.ddf.backup", "the user's");
  dir.write("other.ddf.saving-Ab12Cd", "another file's");
  dir.write("board.ddf.Ab12Cd", "no marker");
  std::filesystem::create_directory(dir.file("board.ddf.saving-Dir123"));
  const std::string target = dir.write("target", "kept");
  std::filesystem::create_symlink(target, dir.file("board.ddf.saving-Lnk123"));
  dir.write("board.ddf.saving-Zz9Yy8", "another leftover");
  const std::vector<std::string> before = names(dir);
  EXPECT_EQ(file_replace_leftovers_remove(path), 2);
  std::vector<std::string> expected;
  for (const std::string& n : before)
    if (n != left[1] && n != "board.ddf.saving-Zz9Yy8") expected.push_back(n);
  EXPECT_EQ(names(dir), expected);
  EXPECT_EQ(zt::TempDir::read(target), "kept");
  EXPECT_EQ(zt::TempDir::read(path), "old contents\n");
  EXPECT_EQ(file_replace_leftovers_remove(path), 0);
  EXPECT_EQ(file_replace_leftovers_remove(dir.file("missing/x.ddf")), 0);
}

namespace {

mode_t mode_of(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_mode : 0;
}

// No file but the given ones in a folder (no temporary file left).
std::vector<std::string> names_in(const std::string& folder) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

// A path that is a symbolic link (absolute, relative, a chain of links, or
// one naming a file not made yet) is saved into the file it names: the link
// stays a link, the temporary file lies beside the file it replaces, and
// nothing is left behind. A loop of links is refused.
TEST(SafeFile, ALinkIsFollowedToTheFileItNames) {
  zt::TempDir dir;
  std::filesystem::create_directories(dir.file("real"));
  const std::string real = dir.write("real/board.ddf", "old");
  std::filesystem::create_symlink(real, dir.file("abs.ddf"));
  std::filesystem::create_symlink("real/board.ddf", dir.file("rel.ddf"));
  std::filesystem::create_symlink("rel.ddf", dir.file("chain.ddf"));
  std::filesystem::create_symlink("real/new.ddf", dir.file("dangling.ddf"));
  const auto top = names_in(dir.path());
  for (const char* link : {"abs.ddf", "rel.ddf", "chain.ddf"}) {
    SCOPED_TRACE(link);
    const std::string text = std::string("saved through ") + link;
    ASSERT_TRUE(file_replace(dir.file(link), text));
    EXPECT_TRUE(S_ISLNK(mode_of(dir.file(link))));
    EXPECT_EQ(zt::TempDir::read(real), text);
    EXPECT_EQ(names_in(dir.path()), top);
    EXPECT_EQ(names_in(dir.file("real")), std::vector<std::string>{"board.ddf"});
  }
  // The stream form, appending, through a link.
  safe_file f;
  ASSERT_TRUE(f.open(dir.file("chain.ddf"), true));
  std::fputs("+more", f.stream());
  ASSERT_TRUE(f.commit());
  EXPECT_EQ(zt::TempDir::read(real), "saved through chain.ddf+more");
  EXPECT_TRUE(S_ISLNK(mode_of(dir.file("chain.ddf"))));
  // A link to a file not made yet makes that file.
  ASSERT_TRUE(file_replace(dir.file("dangling.ddf"), "new"));
  EXPECT_TRUE(S_ISLNK(mode_of(dir.file("dangling.ddf"))));
  EXPECT_EQ(zt::TempDir::read(dir.file("real/new.ddf")), "new");
  // Leftovers of killed saves through the link lie beside the file.
  dir.write("real/board.ddf.saving-Ab12Cd", "half");
  EXPECT_EQ(file_replace_leftovers_remove(dir.file("chain.ddf")), 1);
  // A loop.
  std::filesystem::create_symlink("b.ddf", dir.file("a.ddf"));
  std::filesystem::create_symlink("a.ddf", dir.file("b.ddf"));
  errno = 0;
  EXPECT_FALSE(file_replace(dir.file("a.ddf"), "x"));
  EXPECT_EQ(errno, ELOOP);
  EXPECT_TRUE(S_ISLNK(mode_of(dir.file("a.ddf"))));
}

// A file without write permission is refused (also for root, who may write
// anything: no write bit at all marks it read-only) and stays as it was; the
// new file keeps the old one's permission bits less set-user-ID and
// set-group-ID.
TEST(SafeFile, ReadOnlyFilesAreRefusedAndModeBitsKeptLessSetId) {
  zt::TempDir dir;
  const std::string path = dir.write("board.ddf", "old");
  ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(file_replace_writable(path));
  errno = 0;
  EXPECT_FALSE(file_replace(path, "new"));
  EXPECT_EQ(errno, EACCES);
  safe_file f;
  EXPECT_FALSE(f.open(path));
  EXPECT_EQ(zt::TempDir::read(path), "old");
  EXPECT_EQ(mode_of(path) & 07777, 0444u);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"board.ddf"});
  // Through a link too.
  std::filesystem::create_symlink("board.ddf", dir.file("link.ddf"));
  EXPECT_FALSE(file_replace(dir.file("link.ddf"), "new"));
  EXPECT_EQ(zt::TempDir::read(path), "old");
  // A file that does not exist yet can be written.
  EXPECT_TRUE(file_replace_writable(dir.file("none.ddf")));

  struct row {
    mode_t before, after;
  };
  for (const row r :
       {row{0644, 0644}, row{04755, 0755}, row{02750, 0750}, row{06775, 0775}, row{0600, 0600}}) {
    SCOPED_TRACE(r.before);
    ASSERT_EQ(::chmod(path.c_str(), r.before), 0);
    ASSERT_EQ(mode_of(path) & 07777, r.before);
    ASSERT_TRUE(file_replace(path, "new"));
    EXPECT_EQ(mode_of(path) & 07777, r.after);
  }
}
