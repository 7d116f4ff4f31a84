/*
 * Checks path handling in three layers: pure string work on extensions, folders and joins in
 * caller-sized buffers; lookup that ignores letter case, run against a real temporary folder; and
 * the search for data files. The string tests touch no files, while the lookup tests create
 * mixed-case names and ask for them in other spellings. The data tests change process-wide state,
 * namely the configured data folder and the PATH variable, and put it back as their last step so
 * that later tests see the usual search order.
 */
#include "libs/rtl/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "libs/rtl/str.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// The extension starts at the first dot of the last path component, so "a.b.c" becomes "a.con"
// while the dots in "j.doe" and "PCB.V2" stay. A leading dot, as in ".hidden", starts no
// extension. Trailing blanks go before the extension is added, and an empty path stays empty yet
// counts as success.
TEST(PathExt, SetExtTable) {
  struct {
    const char* path;
    const char* ext;
    const char* result;
  } cases[] = {
      {"DESIGN.OLD", ".DDF", "DESIGN.DDF"},
      {"DESIGN", ".DDF", "DESIGN.DDF"},
      {"a.b.c", ".con", "a.con"},
      {"BOARD  ", ".ddf", "BOARD.ddf"},
      {"./board", ".ddf", "./board.ddf"},
      {"/home/j.doe/pcbs/temp", ".ddf", "/home/j.doe/pcbs/temp.ddf"},
      {"/home/j.doe/pcbs/temp.old", ".ddf", "/home/j.doe/pcbs/temp.ddf"},
      {"C:\\PCB.V2\\BOARD", ".DDF", "C:\\PCB.V2\\BOARD.DDF"},
      {"/x/.hidden", ".ddf", "/x/.hidden.ddf"},
      {"", ".ddf", ""},
      {"ALPHA.DDF", ".unconnected", "ALPHA.unconnected"},
  };
  for (const auto& c : cases) {
    char buf[64];
    str_copy(buf, c.path);
    EXPECT_EQ(path_set_ext(buf, c.ext), 0) << c.path;
    EXPECT_STREQ(buf, c.result) << c.path;
  }
}

TEST(PathExt, DefaultExtOnlyWithoutExtension) {
  char a[32] = "DESIGN.OLD";
  EXPECT_EQ(path_default_ext(a, ".DDF"), 0);
  EXPECT_STREQ(a, "DESIGN.OLD");
  char b[32] = "/home/j.doe/temp ";
  EXPECT_EQ(path_default_ext(b, ".ddf"), 0);
  EXPECT_STREQ(b, "/home/j.doe/temp.ddf");
  EXPECT_TRUE(path_has_ext("x/y.z"));
  EXPECT_FALSE(path_has_ext("x.y/z"));
}

// The terminator counts towards the size: "BOARD.DD" has 8 characters and needs 9 bytes, so it is
// refused in a buffer of 8, while "BOARD.D" fills it exactly. A refusal leaves the old text
// untouched.
TEST(PathExt, RefusesWhatDoesNotFit) {
  char a[8] = "BOARD";
  EXPECT_EQ(path_set_ext(a, ".DDF"), -1);
  EXPECT_STREQ(a, "BOARD");
  EXPECT_EQ(path_default_ext(a, ".DD"), -1);
  EXPECT_STREQ(a, "BOARD");
  EXPECT_EQ(path_default_ext(a, ".D"), 0);
  EXPECT_STREQ(a, "BOARD.D");
}

// path_dir copies the folder with its trailing separator and returns the file part, so the two
// together give the whole path again. If the folder does not fit ("/home/x/" needs 9 bytes, not
// 4), it returns null and empties the buffer.
TEST(PathParts, FilePartAndDir) {
  EXPECT_STREQ(path_file_part("C:\\PCB\\A.LIB"), "A.LIB");
  EXPECT_STREQ(path_file_part("/home/x/b.ddf"), "b.ddf");
  EXPECT_STREQ(path_file_part("D:X"), "X");
  EXPECT_STREQ(path_file_part("plain"), "plain");
  char dir[32];
  EXPECT_STREQ(path_dir(dir, "/home/x/b.ddf"), "b.ddf");
  EXPECT_STREQ(dir, "/home/x/");
  EXPECT_STREQ(path_dir(dir, "plain"), "plain");
  EXPECT_STREQ(dir, "");
  char small[4];
  EXPECT_EQ(path_dir(small, "/home/x/b.ddf"), nullptr);
  EXPECT_STREQ(small, "");
}

// The folder is used only for a bare name: a name with a drive or any folder of its own, even the
// relative "sub/x.lib", replaces it. Backslashes become slashes, and no slash is put after a bare
// drive such as "C:".
TEST(PathJoin, Table) {
  struct {
    const char* dir;
    const char* name;
    const char* result;
  } cases[] = {
      {"C:\\PCB", "A.LIB", "C:/PCB/A.LIB"},
      {"C:\\PCB", "D:\\X.LIB", "D:/X.LIB"},
      {"/home/a/pcbs", "board.ddf", "/home/a/pcbs/board.ddf"},
      {"/home/a/pcbs/", "board.ddf", "/home/a/pcbs/board.ddf"},
      {"C:", "X", "C:X"},
      {"", "board.ddf", "board.ddf"},
      {"/home/a", "/abs/x.lib", "/abs/x.lib"},
      {"/home/a", "sub/x.lib", "sub/x.lib"},
  };
  for (const auto& c : cases) {
    char buf[64];
    // The name comes before the folder in the call, the reverse of the table's columns.
    EXPECT_EQ(path_join(buf, c.name, c.dir), 0) << c.dir << " + " << c.name;
    EXPECT_STREQ(buf, c.result);
    EXPECT_EQ(path_join(std::string(c.name), std::string(c.dir)), c.result);
  }
}

TEST(PathJoin, ALongResultIsAnErrorNotCut) {
  char buf[16];
  EXPECT_EQ(path_join(buf, "board.ddf", "/home/someone/pcbs"), -1);
  EXPECT_STREQ(buf, "");
  char exact[13];
  EXPECT_EQ(path_join(exact, "b.ddf", "/pcbs"), 0);  // 11 characters
  EXPECT_STREQ(exact, "/pcbs/b.ddf");
}

TEST(PathCase, FilesAreFoundWithoutRegardToCase) {
  zt::TempDir tmp;
  fs::create_directories(tmp.path() / "Pcbs" / "Lib");
  const std::string board = tmp.write("Pcbs/Lib/Board.DDF", "data");
  const std::string base = tmp.path().string();

  std::string found;
  EXPECT_EQ(path_resolve_case((base + "/PCBS/lib/board.ddf").c_str(), found), 0);
  EXPECT_EQ(found, board);
  EXPECT_EQ(path_resolve_case((base + "\\pcbs\\LIB\\BOARD.ddf").c_str(), found), 0);
  EXPECT_EQ(found, board);
  EXPECT_EQ(path_resolve_case((base + "/pcbs/lib/other.ddf").c_str(), found), -1);

  FILE* f = file_open((base + "/pcbs/lib/BOARD.DDF").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Zero-filled so that the 4 bytes read are followed by a terminator for the string comparison.
  char buf[8] = {};
  EXPECT_EQ(fread(buf, 1, 4, f), 4u);
  EXPECT_STREQ(buf, "data");
  fclose(f);
  EXPECT_EQ(file_open((base + "/pcbs/missing.ddf").c_str(), "rb"), nullptr);

  EXPECT_EQ(file_exists((base + "/PCBS/LIB/BOARD.DDF").c_str()), 1);
  EXPECT_EQ(file_exists((base + "/PCBS/LIB/NONE.DDF").c_str()), 0);
  int64_t t = 0;
  EXPECT_EQ(file_mtime((base + "/pcbs/lib/board.ddf").c_str(), &t), 0);
  EXPECT_GT(t, 0);
  EXPECT_EQ(file_mtime((base + "/pcbs/lib/none.ddf").c_str(), &t), -1);
}

// Only the folder can be matched to an existing spelling here; the new file's own name is kept as
// given.
TEST(PathCase, WritingANewFileUsesTheFolderAsFound) {
  zt::TempDir tmp;
  fs::create_directories(tmp.path() / "Pcbs");
  const std::string base = tmp.path().string();
  FILE* f = file_open((base + "\\PCBS\\Report.con").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("x", f);
  fclose(f);
  EXPECT_TRUE(fs::exists(tmp.path() / "Pcbs" / "Report.con"));
  // Writing again under another case reaches the same file.
  f = file_open((base + "/pcbs/REPORT.CON").c_str(), "w");
  ASSERT_NE(f, nullptr);
  fputs("yz", f);
  fclose(f);
  EXPECT_EQ(zt::TempDir::read((tmp.path() / "Pcbs" / "Report.con").string()), "yz");
}

TEST(PathData, SearchOrderOfTheDataFolders) {
  path_data_dir_set("/override");
  const auto dirs = path_data_dirs();
  ASSERT_GE(dirs.size(), 3u);
  EXPECT_EQ(dirs[0], "/override");
  const std::string exe = path_exe_dir();
  EXPECT_FALSE(exe.empty());
  EXPECT_EQ(dirs[1], exe);
  EXPECT_EQ(dirs[2], exe + "/../share/zuroza");
  path_data_dir_set(nullptr);
  EXPECT_EQ(path_data_dirs().front(), exe);
}

TEST(PathData, FopenFindsADataFileInTheConfiguredFolder) {
  zt::TempDir tmp;
  tmp.write("IBM.FNT", "font");
  path_data_dir_set(tmp.path().c_str());
  // A non-empty start value shows that the call really assigns the folder.
  std::string dir = "stale";
  FILE* f = path_fopen("ibm.fnt", "rb", &dir);
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(dir, tmp.path().string());
  EXPECT_EQ(path_fopen("", "rb", &dir), nullptr);
  EXPECT_EQ(path_fopen(nullptr, "rb"), nullptr);
  EXPECT_EQ(path_fopen("no-such-data-file.xyz", "rb", &dir), nullptr);
  EXPECT_EQ(dir, "");
  // A name with a folder is taken as it is.
  std::string found;
  // The letter case of the file name is still ignored here, but no folder is searched, so the
  // reported folder is empty even on success.
  EXPECT_EQ(path_data_find((tmp.path().string() + "/ibm.FNT").c_str(), found, &dir), 0);
  EXPECT_EQ(dir, "");
  path_data_dir_set(nullptr);
}

TEST(PathData, PathIsSplitAtColonsAndNotCut) {
  zt::TempDir tmp;
  fs::create_directories(tmp.path() / "bin");
  // A name no data folder holds (the shipped data files would be found first).
  tmp.write("bin/pathonly.dat", "x");
  // A first entry far longer than 80 characters must not hide the others.
  const std::string long_entry = "/" + std::string(120, 'n');
  // Gives four entries: the long one, the bin folder with the blanks around it trimmed, an empty
  // one between the two colons, and /usr/bin.
  const std::string path = long_entry + ": " + (tmp.path() / "bin").string() + " ::/usr/bin";
  const char* old = getenv("PATH");
  // Copied before setenv, which may invalidate the pointer from getenv.
  const std::string saved = old ? old : "";
  ASSERT_EQ(setenv("PATH", path.c_str(), 1), 0);
  const auto entries = path_env_dirs();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0], long_entry);
  EXPECT_EQ(entries[1], (tmp.path() / "bin").string());
  EXPECT_EQ(entries[2], "");
  EXPECT_EQ(entries[3], "/usr/bin");
  std::string dir;
  FILE* f = path_fopen("PATHONLY.DAT", "r", &dir);
  ASSERT_NE(f, nullptr);
  fclose(f);
  EXPECT_EQ(dir, (tmp.path() / "bin").string());
  setenv("PATH", saved.c_str(), 1);
}

}  // namespace
