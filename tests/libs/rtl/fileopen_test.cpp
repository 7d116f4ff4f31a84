#include "libs/rtl/fileopen.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "libs/rtl/paths.h"
#include "libs/rtl/safefile.h"
#include "support/fifo_guard.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Every kind of name a reader may be given: only a regular file within the
// limit opens, the rest is refused at once and says why.
TEST(FileOpenRead, OnlyRegularFilesWithinTheLimitOpen) {
  zt::TempDir dir;
  const std::string small = dir.write("small.txt", "0123456789");
  const std::string big = dir.write("big.txt", std::string(11, 'x'));
  fs::create_symlink(small, dir.file("link.txt"));
  fs::create_directories(dir.file("folder.ddf"));
  zt::FifoGuard fifo(dir.file("fifo.ddf"));
  ASSERT_TRUE(fifo.made());
  file_read_limit_set(10);
  struct row {
    std::string path;
    file_refusal why;
  };
  const row rows[] = {
      {small, file_refusal::none},
      {dir.file("link.txt"), file_refusal::none},
      {dir.file("missing.txt"), file_refusal::missing},
      {dir.file("small.txt/below"), file_refusal::missing},
      {dir.file("folder.ddf"), file_refusal::folder},
      {fifo.path(), file_refusal::not_regular},
      {"/dev/zero", file_refusal::not_regular},
      {"/dev/null", file_refusal::not_regular},
      {big, file_refusal::too_large},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.path);
    file_refusal why = file_refusal::unreadable;
    FILE* f = file_open_read(r.path.c_str(), true, &why);
    EXPECT_EQ(why, r.why);
    EXPECT_EQ(file_last_refusal(), r.why);
    EXPECT_EQ(f != nullptr, r.why == file_refusal::none);
    if (f) {
      char buf[16] = {};
      EXPECT_EQ(std::fread(buf, 1, sizeof buf, f), 10u);
      std::fclose(f);
    }
  }
  EXPECT_FALSE(fifo.released_a_reader());
  // The other ways in: the case-insensitive open and the data-file search.
  EXPECT_EQ(file_open(fifo.path().c_str(), "rb"), nullptr);
  EXPECT_EQ(file_last_refusal(), file_refusal::not_regular);
  path_data_dir_set(dir.path().c_str());
  EXPECT_EQ(path_fopen("fifo.ddf", "rb"), nullptr);
  EXPECT_EQ(path_fopen("folder.ddf", "rb"), nullptr);
  EXPECT_FALSE(fifo.released_a_reader());
  file_read_limit_set(0);
  EXPECT_EQ(file_read_limit(), FILE_READ_SIZE_LIMIT);
  FILE* f = file_open(big.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  EXPECT_STREQ(file_refusal_text(file_refusal::not_regular), "is not a regular file");
}

// A symbolic link planted at the name of a file the program appends to is
// not followed: the open fails and the file it points to stays as it was.
TEST(FileOpenAppend, APlantedLinkIsNotFollowed) {
  zt::TempDir dir;
  const std::string victim = dir.write("victim.txt", "keep\n");
  const std::string log = dir.file("ZbError.log");
  fs::create_symlink(victim, log);
  errno = 0;
  EXPECT_EQ(file_open_append(log.c_str(), 0600), -1);
  EXPECT_EQ(errno, ELOOP);
  EXPECT_EQ(file_open_append_stream(log.c_str(), 0600), nullptr);
  EXPECT_EQ(zt::TempDir::read(victim), "keep\n");
  // A FIFO at the name is refused without blocking.
  zt::FifoGuard fifo(dir.file("fifo.log"));
  EXPECT_EQ(file_open_append(fifo.path().c_str(), 0600), -1);
  // A new file is made with the mode given; an old one is appended to.
  const std::string fresh = dir.file("fresh.log");
  for (int i = 0; i < 2; ++i) {
    FILE* f = file_open_append_stream(fresh.c_str(), 0600);
    ASSERT_NE(f, nullptr);
    std::fputs("line\n", f);
    std::fclose(f);
  }
  EXPECT_EQ(zt::TempDir::read(fresh), "line\nline\n");
  struct stat st;
  ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(PrivateFolders, NewFoldersAreTheOwnersOnlyAndOthersAreRefused) {
  zt::TempDir dir;
  const std::string deep = dir.file("a/b/c");
  ASSERT_TRUE(dir_create_private(deep));
  for (const char* p : {"a", "a/b", "a/b/c"}) {
    struct stat st;
    ASSERT_EQ(::stat(dir.file(p).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
  }
  std::string why;
  EXPECT_TRUE(dir_check_private(deep, &why)) << why;
  EXPECT_FALSE(dir_check_private(dir.file("missing"), &why));
  EXPECT_EQ(why, "does not exist");
  // Open to others, a link to a folder of ours, a file.
  fs::create_directories(dir.file("open"));
  ::chmod(dir.file("open").c_str(), 0755);
  EXPECT_FALSE(dir_check_private(dir.file("open"), &why));
  EXPECT_NE(why.find("0700"), std::string::npos);
  fs::create_directory_symlink(deep, dir.file("link"));
  EXPECT_FALSE(dir_check_private(dir.file("link"), &why));
  EXPECT_EQ(why, "is a symbolic link");
  dir.write("file", "x");
  EXPECT_FALSE(dir_check_private(dir.file("file"), &why));
  EXPECT_FALSE(dir_create_private(dir.file("file")));
}

}  // namespace

// Every descriptor the program opens on a file is close-on-exec, so that a
// viewer or converter it starts inherits none of them.
TEST(FileOpen, EveryDescriptorIsCloseOnExec) {
  zt::TempDir dir;
  const std::string file = dir.write("f.txt", "x");
  auto cloexec = [](FILE* f) {
    const bool on = f && (::fcntl(fileno(f), F_GETFD) & FD_CLOEXEC) != 0;
    if (f) std::fclose(f);
    return on;
  };
  EXPECT_TRUE(cloexec(file_open_read(file.c_str())));
  EXPECT_TRUE(cloexec(file_open(file.c_str(), "rb")));
  EXPECT_TRUE(cloexec(file_open(file.c_str(), "w")));
  EXPECT_TRUE(cloexec(file_open(dir.file("new.txt").c_str(), "ab")));
  EXPECT_TRUE(cloexec(file_open(dir.file("F.TXT").c_str(), "r+")));  // found by case
  EXPECT_TRUE(cloexec(file_open_append_stream(dir.file("log.txt").c_str(), 0600)));
  safe_file s;
  ASSERT_TRUE(s.open(file));
  EXPECT_NE(::fcntl(fileno(s.stream()), F_GETFD) & FD_CLOEXEC, 0);
  s.discard();
}
