// Nothing of a test run stays in the temporary folder, so that another
// user's run on the same machine finds the place as it was: the folder of
// the guide's picture tool (held for a run, a second run waits for it) and
// Qt's runtime folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QStandardPaths>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "frontend/tools/guide_folder.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

bool empty_folder(const fs::path& p) { return fs::is_empty(p); }

TEST(GuideFolder, ARunLeavesNothingBehind) {
  zt::TempDir base;
  const std::string path = base.file("zuroza-guide");
  {
    guide_folder folder(path);
    ASSERT_EQ(folder.error, "");
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::ofstream(path + "/z.ini") << "x";
    fs::create_directories(path + "/state/deep");
  }
  EXPECT_TRUE(empty_folder(base.path())) << "no folder, no lock file";
  // What a run that was killed left is removed by the next.
  fs::create_directories(path + "/old");
  {
    guide_folder folder(path);
    ASSERT_EQ(folder.error, "");
    EXPECT_TRUE(empty_folder(path));
  }
  EXPECT_TRUE(empty_folder(base.path()));
  if (::getuid() == 0) {
    // A lock file another user's run of an older tool left beside it stops
    // nothing (and stays theirs).
    const std::string stale = path + ".lock";
    std::ofstream(stale) << "";
    ASSERT_EQ(::chown(stale.c_str(), 4242, 4242), 0);
    ASSERT_EQ(::chmod(stale.c_str(), 0600), 0);
    {
      guide_folder folder(path);
      EXPECT_EQ(folder.error, "");
    }
    EXPECT_TRUE(fs::exists(stale));
    EXPECT_FALSE(fs::exists(path));
  }
}

// What another user left at the folder's place is never used or removed;
// a link there is not followed.
TEST(GuideFolder, AFolderThatIsNotOursIsRefused) {
  zt::TempDir base;
  const std::string path = base.file("zuroza-guide");
  fs::create_directories(base.file("elsewhere"));
  fs::create_directory_symlink(base.file("elsewhere"), path);
  {
    guide_folder folder(path);
    EXPECT_NE(folder.error, "");
  }
  EXPECT_TRUE(fs::is_symlink(path));
  EXPECT_TRUE(fs::is_directory(base.file("elsewhere")));
  if (::getuid() == 0) {
    // Root can make a folder of another user: it stays as it was.
    fs::remove(path);
    fs::create_directories(path + "/theirs");
    ASSERT_EQ(::chown(path.c_str(), 4242, 4242), 0);
    {
      guide_folder folder(path);
      EXPECT_NE(folder.error.find("not a folder of this user"), std::string::npos) << folder.error;
    }
    EXPECT_TRUE(fs::is_directory(path + "/theirs"));
  }
}

// A second run waits until the first has ended, then has the folder anew.
TEST(GuideFolder, ASecondRunWaitsForTheFirst) {
  zt::TempDir base;
  const std::string path = base.file("zuroza-guide");
  auto first = std::make_unique<guide_folder>(path);
  ASSERT_EQ(first->error, "");
  std::ofstream(path + "/first") << "1";
  std::atomic<bool> second_ready{false};
  std::string second_error = "not run";
  bool second_saw_first_file = true;
  std::thread second([&] {
    guide_folder folder(path);
    second_error = folder.error;
    second_saw_first_file = fs::exists(path + "/first");
    second_ready = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(second_ready) << "the second run did not wait";
  first.reset();
  second.join();
  EXPECT_EQ(second_error, "");
  EXPECT_FALSE(second_saw_first_file);
  EXPECT_TRUE(empty_folder(base.path()));
}

// Qt's runtime folder is the run's own (tests/frontend/main.cpp): without
// one Qt makes "runtime-<user>" in the temporary folder, which outlives the
// run.
TEST(TestRun, QtRuntimeFolderIsTheRunsOwn) {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  EXPECT_FALSE(runtime.isEmpty());
  EXPECT_FALSE(QFileInfo(runtime).fileName().startsWith("runtime-")) << runtime.toStdString();
}

}  // namespace
