#include "libs/rtl/safefile.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/fifo_guard.h"
#include "support/planted_link.h"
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

namespace {

struct stat_of_t {
  struct stat st {};
  bool ok = false;
};
stat_of_t stat_of(const std::string& path) {
  stat_of_t s;
  s.ok = ::stat(path.c_str(), &s.st) == 0;
  return s;
}

// Whether the test may give files to other users (root).
bool can_chown() { return ::geteuid() == 0; }

}  // namespace

// A link at the name that belongs to another user (neither the user nor
// root) is never followed: every way of writing refuses it, names it, and
// leaves the file outside as it was; so does a chain whose second link is
// such a link. The user's own links are followed as before.
TEST(SafeFile, ALinkOfAnotherUserIsNeverFollowed) {
  zt::TempDir dir;
  std::filesystem::create_directories(dir.file("shared"));
  const std::string victim = dir.write("victim.txt", "the victim's\n");
  const std::string link = dir.file("shared/d.err");
  if (!zt::plant_foreign_link(victim, link)) GTEST_SKIP() << "cannot give a link to another user";
  // The user's own link to the planted one.
  std::filesystem::create_symlink("shared/d.err", dir.file("own.err"));

  struct row {
    const char* name;
    std::function<bool(const std::string&)> write;
  };
  const row rows[] = {
      {"file_replace", [](const std::string& p) { return file_replace(p, "report\n"); }},
      {"safe_file",
       [](const std::string& p) {
         safe_file f;
         if (!f.open(p)) return false;
         std::fputs("report\n", f.stream());
         return f.commit();
       }},
      {"safe_file append",
       [](const std::string& p) {
         safe_file f;
         if (!f.open(p, true)) return false;
         std::fputs("more\n", f.stream());
         return f.commit();
       }},
      {"check", [](const std::string& p) { return file_replace_check(p); }},
      {"recover", [](const std::string& p) { return file_replace_recover(p); }},
  };
  for (const std::string& path : {link, dir.file("own.err")}) {
    for (const row& r : rows) {
      SCOPED_TRACE(std::string(r.name) + " " + path);
      errno = 0;
      EXPECT_FALSE(r.write(path));
      if (std::string(r.name) != "recover") {
        EXPECT_EQ(errno, EPERM);
        EXPECT_EQ(file_write_last_refusal(), write_refusal::foreign_link);
        EXPECT_EQ(file_write_refused_name(), link);
      }
      EXPECT_EQ(zt::TempDir::read(victim), "the victim's\n");
      EXPECT_TRUE(zt::is_link(link));
      EXPECT_EQ(names_in(dir.file("shared")), std::vector<std::string>{"d.err"});
    }
  }
  // A link of root is followed (the links a test running as root makes).
  std::filesystem::create_symlink(victim, dir.file("root.err"));
  ASSERT_EQ(::lchown(dir.file("root.err").c_str(), 0, 0), 0);
  EXPECT_TRUE(file_replace(dir.file("root.err"), "through root's link\n"));
  EXPECT_EQ(zt::TempDir::read(victim), "through root's link\n");
  EXPECT_EQ(file_write_last_refusal(), write_refusal::none);
}

// A name that is there and is no regular file (a FIFO, a device, a folder,
// also through a link) is refused, named, and left as it is: never replaced
// by a regular file.
TEST(SafeFile, ATargetThatIsNoRegularFileIsRefusedAndLeftAsItIs) {
  zt::TempDir dir;
  zt::FifoGuard fifo(dir.file("board.ddf"));
  ASSERT_TRUE(fifo.made());
  std::filesystem::create_directories(dir.file("folder.ddf"));
  std::filesystem::create_symlink("board.ddf", dir.file("link.ddf"));
  struct row {
    std::string path, refused;
    int error;
    mode_t kind;
  };
  std::vector<row> rows = {
      {fifo.path(), fifo.path(), EINVAL, S_IFIFO},
      {dir.file("link.ddf"), dir.file("board.ddf"), EINVAL, S_IFIFO},
      {dir.file("folder.ddf"), dir.file("folder.ddf"), EISDIR, S_IFDIR},
  };
  // A device node of its own (/dev/null's numbers) where the test may make one.
  if (::mknod(dir.file("null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
    rows.push_back({dir.file("null"), dir.file("null"), EINVAL, S_IFCHR});
  for (const row& r : rows) {
    SCOPED_TRACE(r.path);
    errno = 0;
    EXPECT_FALSE(file_replace(r.path, "saved"));
    EXPECT_EQ(errno, r.error);
    EXPECT_EQ(file_write_last_refusal(), write_refusal::not_regular);
    EXPECT_EQ(file_write_refused_name(), r.refused);
    safe_file f;
    EXPECT_FALSE(f.open(r.path, true));
    EXPECT_EQ(mode_of(r.refused) & S_IFMT, r.kind);
  }
  EXPECT_FALSE(fifo.released_a_reader());
  for (const std::string& n : names_in(dir.path()))
    EXPECT_FALSE(file_temp_name_matches(n, "board.ddf.saving-")) << n;
}

// A replacement keeps the file's owner and group where the process may set
// them: root keeps both.
TEST(SafeFile, OwnerAndGroupAreKept) {
  if (!can_chown()) GTEST_SKIP() << "only root can give a file to another user";
  zt::TempDir dir;
  const std::string path = dir.write("board.ddf", "old");
  ASSERT_EQ(::chown(path.c_str(), zt::kOtherUser, 23456), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
  ASSERT_TRUE(file_replace(path, "new"));
  const stat_of_t s = stat_of(path);
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.st.st_uid, zt::kOtherUser);
  EXPECT_EQ(s.st.st_gid, 23456u);
  EXPECT_EQ(s.st.st_mode & 07777, 0664u);
  EXPECT_EQ(zt::TempDir::read(path), "new");
}

// Saved by another member of the file's group (a child that becomes a user
// of its own, member of the group): the file keeps its group, so the team
// keeps its write access. Saved by a user outside the group, through
// others' write permission, the file is written in place: owner and group
// stay.
TEST(SafeFile, AMemberOfTheGroupKeepsTheGroupAndAnOutsiderWritesInPlace) {
  if (!can_chown()) GTEST_SKIP() << "the test needs root to act as another user";
  zt::TempDir dir;
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const gid_t team = 23456;
  const std::string team_file = dir.write("team.ddf", "old");
  ASSERT_EQ(::chown(team_file.c_str(), 12346, team), 0);
  ASSERT_EQ(::chmod(team_file.c_str(), 0664), 0);
  const std::string open_file = dir.write("open.ddf", "old");
  ASSERT_EQ(::chown(open_file.c_str(), 12346, 34567), 0);
  ASSERT_EQ(::chmod(open_file.c_str(), 0666), 0);
  const ino_t open_ino = stat_of(open_file).st.st_ino;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const gid_t groups[] = {team};
    if (::setgroups(1, groups) != 0 || ::setgid(zt::kOtherUser) != 0 ||
        ::setuid(zt::kOtherUser) != 0)
      ::_exit(2);
    const bool ok = file_replace(team_file, "by a member") && file_replace(open_file, "by anyone");
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  const stat_of_t t = stat_of(team_file);
  EXPECT_EQ(zt::TempDir::read(team_file), "by a member");
  EXPECT_EQ(t.st.st_gid, team);
  EXPECT_EQ(t.st.st_uid, zt::kOtherUser);  // another user cannot give it back
  EXPECT_EQ(t.st.st_mode & 07777, 0664u);
  const stat_of_t o = stat_of(open_file);
  EXPECT_EQ(zt::TempDir::read(open_file), "by anyone");
  EXPECT_EQ(o.st.st_uid, 12346u);
  EXPECT_EQ(o.st.st_gid, 34567u);
  EXPECT_EQ(o.st.st_ino, open_ino);
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"open.ddf", "team.ddf"}));
}

// A file of several hard links is written in place: every link sees the new
// contents. A write cut off anywhere puts the old contents back in all of
// them and leaves nothing behind.
TEST(SafeFile, HardLinksKeepSharingTheFile) {
  zt::TempDir dir;
  const std::string path = dir.write("board.ddf", "old contents");
  ASSERT_EQ(::link(path.c_str(), dir.file("other.ddf").c_str()), 0);
  const std::string text = "the new contents, longer than the old";
  ASSERT_TRUE(file_replace(path, text));
  EXPECT_EQ(zt::TempDir::read(dir.file("other.ddf")), text);
  EXPECT_EQ(stat_of(path).st.st_nlink, 2u);
  EXPECT_EQ(stat_of(path).st.st_ino, stat_of(dir.file("other.ddf")).st.st_ino);
  ASSERT_TRUE(file_replace(dir.file("other.ddf"), "short"));
  EXPECT_EQ(zt::TempDir::read(path), "short");
  EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"board.ddf", "other.ddf"}));

  // The write layer sees the new contents, the backup copy and the copy in
  // place: a cut in any of them keeps the old contents.
  file_write_layer_set(limited_write);
  for (size_t k = 0; k < 2 * text.size() + 5; k += 3) {
    limit = k;
    count = 0;
    EXPECT_FALSE(file_replace(path, text)) << k;
    EXPECT_EQ(zt::TempDir::read(dir.file("other.ddf")), "short") << k;
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"board.ddf", "other.ddf"})) << k;
  }
  file_write_layer_set(nullptr);
  // Appending in place.
  safe_file f;
  ASSERT_TRUE(f.open(path, true));
  std::fputs("+more", f.stream());
  ASSERT_TRUE(f.commit());
  EXPECT_EQ(zt::TempDir::read(dir.file("other.ddf")), "short+more");
}

namespace {

int write_calls = 0;
int kill_at = 0;
// Kills the process halfway through the kill_at-th write.
size_t killed_at_write(const void* data, size_t size, FILE* stream) {
  if (++write_calls == kill_at) {
    std::fwrite(data, 1, size / 2, stream);
    std::fflush(stream);
    std::raise(SIGKILL);
  }
  return std::fwrite(data, 1, size, stream);
}

}  // namespace

// A write in place killed halfway (in the backup copy, or in the file
// itself) is undone by the recovery: the old contents come back whole from
// the backup "<file>.old-XXXXXX", which goes; the next replacement then
// finds nothing to undo.
TEST(SafeFileDeathTest, AKilledWriteInPlaceIsUndone) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::string old_text(5000, 'o');
  for (int at : {2, 3}) {
    SCOPED_TRACE(at);
    zt::TempDir dir;
    const std::string path = dir.write("board.ddf", old_text);
    ASSERT_EQ(::link(path.c_str(), dir.file("other.ddf").c_str()), 0);
    kill_at = at;
    EXPECT_EXIT(
        {
          file_write_layer_set(killed_at_write);
          file_replace(path, std::string(8000, 'n'));
          std::exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    // Cut off halfway in the file itself; untouched when the backup was cut.
    EXPECT_EQ(zt::TempDir::read(path) == old_text, at == 2);
    // The backup lies beside the name that was saved.
    EXPECT_FALSE(file_replace_recover(dir.file("other.ddf")));
    EXPECT_EQ(file_replace_recover(path), at == 3);
    EXPECT_TRUE(zt::TempDir::read(dir.file("other.ddf")) == old_text);
    EXPECT_EQ(stat_of(path).st.st_nlink, 2u);
    EXPECT_FALSE(file_replace_recover(path));
    // What is left is a temporary file, which the next save's clean-up takes.
    file_replace_leftovers_remove(path);
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"board.ddf", "other.ddf"}));
  }
}

// A new file gets the mode its writer asks for, less the umask.
TEST(SafeFile, ANewFileGetsTheModeAsked) {
  zt::TempDir dir;
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(file_replace(dir.file("settings.ini"), "x", 0600));
  ASSERT_TRUE(file_replace(dir.file("report.txt"), "x"));
  ::umask(mask);
  EXPECT_EQ(mode_of(dir.file("settings.ini")) & 07777, 0600u);
  EXPECT_EQ(mode_of(dir.file("report.txt")) & 07777, 0644u);
}
