// The Options sheet's Files & paths and Libraries pages: the folders shown
// and written on OK (as full paths), Cancel writing nothing, every folder
// checked to exist (the first missing one named and focused), a new library
// folder asked about once when the page is left (No keeps the old one and
// the page), the Libraries page then showing the new folder's libraries
// with every entry empty; the library lists (".lib" in any case, sorted,
// upper case, an empty first entry, a stored library that is not in the
// folder kept) and their names written on OK.
#include "frontend/dlg_opt_paths.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <filesystem>
#include <string>
#include <vector>

#include "dlg_options_support.h"
#include "engine/db/design.h"
#include "engine/db/units.h"
#include "frontend/zb_app.h"
#include "frontend/zb_doc.h"
#include "frontend/zb_frame.h"
#include "frontend/zb_settings.h"
#include "program_fixture.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

using F = CPrefFilePaths;
using L = CPrefLibraries;

class PathPages : public OptionsSheetFixture {
 protected:
  void SetUp() override {
    OptionsSheetFixture::SetUp();
    zb_shell_values_reset();
    for (const char* sub : {"lib", "lib2", "pcbs", "project", "macro", "help", "net"})
      std::filesystem::create_directory(dir.path() / sub);
    zb_shell_values& sh = zb_shell();
    sh.library_dir = dir.file("lib");
    sh.pcbs_dir = dir.file("pcbs");
    sh.project_dir = dir.file("project");
    sh.macro_dir = dir.file("macro");
    sh.help_dir = dir.file("help");
    sh.network_dir = "";
    for (const char* f : {"b.LIB", "a.lib", "C.Lib", "notes.txt", "lib.libx"})
      dir.write(std::string("lib/") + f, "x");
    // A folder named like a library and a name too long to keep are no entries.
    std::filesystem::create_directory(dir.path() / "lib" / "D.LIB");
    dir.write("lib/ABCDEFGHIJKLMNOP.LIB", "x");
    dir.write("lib2/NEW.LIB", "x");
    sh.library_names[0] = "b.lib";
    sh.library_names[1] = "GONE.LIB";
  }
  void TearDown() override {
    zb_shell_values_reset();
    OptionsSheetFixture::TearDown();
  }
  static std::vector<std::string> entries(CPropertyPage& p, int list) {
    std::vector<std::string> out;
    auto* c = p.Item<QComboBox>(L::ListId(list));
    for (int i = 0; c && i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
    return out;
  }
  static std::string chosen(CPropertyPage& p, int list) {
    return p.Item<QComboBox>(L::ListId(list))->currentText().toStdString();
  }
  static void choose(CPropertyPage& p, int list, int i) {
    auto* c = p.Item<QComboBox>(L::ListId(list));
    c->setCurrentIndex(i);
    emit c->activated(i);
  }
  TempDir dir;
};

TEST_F(PathPages, FoldersAreShownOkWritesThemCancelDoesNot) {
  const std::string design_folder = pcbs_folder;
  for (int button : {ID_CANCEL, ID_OK}) {
    SCOPED_TRACE(button);
    EXPECT_EQ(show(OPT_PAGE_FILES_PATHS,
                   [&](CDialogBase& d) {
                     CPropertyPage* p = page(d, OPT_PAGE_FILES_PATHS);
                     EXPECT_EQ(text_of(*p, F::IDC_PROGRAM), program_folder());
                     EXPECT_FALSE(p->GetDlgItem(F::IDC_PROGRAM)->isEnabled() &&
                                  !p->Item<QLineEdit>(F::IDC_PROGRAM)->isReadOnly());
                     EXPECT_EQ(text_of(*p, F::IDC_DESIGN), dir.file("pcbs"));
                     EXPECT_FALSE(sheet_of(d).ApplyEnabled());
                     type_into(*p, F::IDC_DESIGN, dir.file("project"));
                     type_into(*p, F::IDC_NETWORK, dir.file("net") + "/");
                     // A relative folder is taken in the program's folder.
                     type_into(*p, F::IDC_MACRO, ".");
                     EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                     d.PressButton(button);
                   }),
              button);
    const zb_shell_values& sh = zb_shell();
    EXPECT_EQ(sh.pcbs_dir, dir.file(button == ID_OK ? "project" : "pcbs"));
    EXPECT_EQ(pcbs_folder, button == ID_OK ? dir.file("project") : design_folder);
    EXPECT_EQ(sh.network_dir, button == ID_OK ? dir.file("net") : std::string());
    EXPECT_EQ(sh.macro_dir, button == ID_OK ? program_folder() : dir.file("macro"));
    EXPECT_EQ(sh.library_dir, dir.file("lib"));
  }
  EXPECT_TRUE(ui.questions().empty());
}

TEST_F(PathPages, TheFirstMissingFolderIsNamedAndFocused) {
  const std::string gone = dir.file("gone");
  const std::string file = dir.write("plain", "x");
  const struct {
    std::vector<int> fields;  // in order: all get the bad folder
    std::string bad;
    int focus;
  } rows[] = {
      {{F::IDC_LIBRARY}, gone, F::IDC_LIBRARY},
      {{F::IDC_DESIGN}, gone, F::IDC_DESIGN},
      {{F::IDC_PROJECT}, file, F::IDC_PROJECT},
      {{F::IDC_MACRO}, gone, F::IDC_MACRO},
      {{F::IDC_HELP}, gone, F::IDC_HELP},
      {{F::IDC_NETWORK}, gone, F::IDC_NETWORK},
      {{F::IDC_NETWORK, F::IDC_PROJECT}, gone, F::IDC_PROJECT},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.focus);
    const size_t shown = ui.errors().size();
    EXPECT_EQ(show(OPT_PAGE_FILES_PATHS,
                   [&](CDialogBase& d) {
                     CPropertyPage* p = page(d, OPT_PAGE_FILES_PATHS);
                     for (int id : r.fields) type_into(*p, id, r.bad);
                     d.PressButton(ID_OK);
                     EXPECT_TRUE(d.isVisible());
                     EXPECT_EQ(p->focusWidget(), p->GetDlgItem(r.focus));
                     d.PressButton(ID_CANCEL);
                   }),
              ID_CANCEL);
    ASSERT_EQ(ui.errors().size(), shown + 1);
    EXPECT_EQ(ui.errors()[shown], folder_missing_message(r.bad));
    EXPECT_EQ(zb_shell().library_dir, dir.file("lib"));
  }
  // A missing library folder is refused before the question.
  EXPECT_TRUE(ui.questions().empty());
}

TEST_F(PathPages, ANewLibraryFolderIsAskedOnceAndEmptiesTheLibraries) {
  ui.no();
  ui.yes();
  EXPECT_EQ(show(OPT_PAGE_LIBRARIES,
                 [&](CDialogBase& d) {
                   CPropertyPage* libs = page(d, OPT_PAGE_LIBRARIES);
                   EXPECT_EQ(chosen(*libs, 0), "B.LIB");
                   choose_tab(d, OPT_PAGE_FILES_PATHS);
                   CPropertyPage* p = page(d, OPT_PAGE_FILES_PATHS);
                   type_into(*p, F::IDC_LIBRARY, dir.file("lib2"));
                   // No: the old folder is back and the page stays.
                   choose_tab(d, OPT_PAGE_LIBRARIES);
                   EXPECT_EQ(sheet_of(d).GetActiveIndex(), OPT_PAGE_FILES_PATHS);
                   EXPECT_EQ(text_of(*p, F::IDC_LIBRARY), dir.file("lib"));
                   type_into(*p, F::IDC_LIBRARY, dir.file("lib2"));
                   // Yes: the libraries of the new folder, nothing chosen.
                   choose_tab(d, OPT_PAGE_LIBRARIES);
                   EXPECT_EQ(sheet_of(d).GetActiveIndex(), OPT_PAGE_LIBRARIES);
                   EXPECT_EQ(entries(*libs, 5), (std::vector<std::string>{"", "NEW.LIB"}));
                   for (int i = 0; i < L::kLists; ++i) EXPECT_EQ(chosen(*libs, i), "") << i;
                   EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                   d.PressButton(ID_CANCEL);
                 }),
            ID_CANCEL);
  EXPECT_EQ(ui.questions().size(), 2u);
  EXPECT_EQ(ui.questions()[0], library_folder_question());
  // Cancel: nothing was written.
  EXPECT_EQ(zb_shell().library_dir, dir.file("lib"));
  EXPECT_EQ(zb_shell().library_names[0], "b.lib");

  // OK after Yes: the folder and the emptied list, one question only.
  ui.yes();
  EXPECT_EQ(show(OPT_PAGE_FILES_PATHS,
                 [&](CDialogBase& d) {
                   type_into(*page(d, OPT_PAGE_FILES_PATHS), F::IDC_LIBRARY, dir.file("lib2"));
                   choose_tab(d, OPT_PAGE_LIBRARIES);
                   choose(*page(d, OPT_PAGE_LIBRARIES), 3, 1);
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  EXPECT_EQ(ui.questions().size(), 3u);
  EXPECT_EQ(zb_shell().library_dir, dir.file("lib2"));
  EXPECT_EQ(zb_shell().library_names[0], "");
  EXPECT_EQ(zb_shell().library_names[1], "");
  EXPECT_EQ(zb_shell().library_names[3], "NEW.LIB");
}

// Names chosen from a new library folder are not written while that folder
// cannot be taken (another folder of the page is missing).
TEST_F(PathPages, LibrariesOfANewFolderWaitForTheFolder) {
  ui.yes();
  EXPECT_EQ(show(OPT_PAGE_FILES_PATHS,
                 [&](CDialogBase& d) {
                   CPropertyPage* p = page(d, OPT_PAGE_FILES_PATHS);
                   type_into(*p, F::IDC_LIBRARY, dir.file("lib2"));
                   type_into(*p, F::IDC_MACRO, dir.file("gone"));
                   choose_tab(d, OPT_PAGE_LIBRARIES);
                   choose(*page(d, OPT_PAGE_LIBRARIES), 0, 1);
                   d.PressButton(ID_OK);
                   EXPECT_TRUE(d.isVisible());
                   EXPECT_EQ(sheet_of(d).GetActiveIndex(), OPT_PAGE_FILES_PATHS);
                   EXPECT_EQ(zb_shell().library_names[0], "b.lib");
                   EXPECT_EQ(zb_shell().library_dir, dir.file("lib"));
                   type_into(*p, F::IDC_MACRO, dir.file("macro"));
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  EXPECT_EQ(ui.errors().size(), 1u);
  EXPECT_EQ(ui.questions().size(), 1u);
  EXPECT_EQ(zb_shell().library_dir, dir.file("lib2"));
  EXPECT_EQ(zb_shell().library_names[0], "NEW.LIB");
  EXPECT_EQ(zb_shell().library_names[1], "");
}

TEST_F(PathPages, TheLibraryListsAndTheirNames) {
  EXPECT_EQ(library_files(dir.file("lib")), (std::vector<std::string>{"A.LIB", "B.LIB", "C.LIB"}));
  EXPECT_TRUE(library_files(dir.file("nothing here")).empty());
  EXPECT_TRUE(library_files("").empty());
  for (int button : {ID_CANCEL, ID_OK}) {
    SCOPED_TRACE(button);
    EXPECT_EQ(
        show(
            OPT_PAGE_LIBRARIES,
            [&](CDialogBase& d) {
              CPropertyPage* p = page(d, OPT_PAGE_LIBRARIES);
              EXPECT_EQ(entries(*p, 29), (std::vector<std::string>{"", "A.LIB", "B.LIB", "C.LIB"}));
              // A stored library not in the folder stays in its list.
              EXPECT_EQ(chosen(*p, 1), "GONE.LIB");
              EXPECT_EQ(chosen(*p, 2), "");
              // The same name in another case is no change.
              EXPECT_FALSE(sheet_of(d).ApplyEnabled());
              choose(*p, 0, 0);  // the empty entry
              choose(*p, 2, 3);
              EXPECT_TRUE(sheet_of(d).ApplyEnabled());
              d.PressButton(button);
            }),
        button);
    const zb_shell_values& sh = zb_shell();
    EXPECT_EQ(sh.library_names[0], button == ID_OK ? "" : "b.lib");
    EXPECT_EQ(sh.library_names[1], "GONE.LIB");
    EXPECT_EQ(sh.library_names[2], button == ID_OK ? "C.LIB" : "");
  }
}

TEST_F(PathPages, BrowseTakesTheChosenFolder) {
  ui.folder(dir.file("help"));
  ui.folder_cancel();
  EXPECT_EQ(show(OPT_PAGE_FILES_PATHS,
                 [&](CDialogBase& d) {
                   CPropertyPage* p = page(d, OPT_PAGE_FILES_PATHS);
                   click(*p, F::IDC_PROJECT_BROWSE);
                   EXPECT_EQ(text_of(*p, F::IDC_PROJECT), dir.file("help"));
                   click(*p, F::IDC_MACRO_BROWSE);
                   EXPECT_EQ(text_of(*p, F::IDC_MACRO), dir.file("macro"));
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  EXPECT_EQ(zb_shell().project_dir, dir.file("help"));
  EXPECT_EQ(zb_shell().macro_dir, dir.file("macro"));
}

// In the program: the design folder and the help folder follow the sheet
// (the document's folder for File/Open, the help index), and a new board
// name marks the document changed.
class OptionsInTheProgram : public SampleProgram {};

TEST_F(OptionsInTheProgram, FoldersAndTheBoardNameReachTheProgram) {
  // Message boxes close by themselves: a refusal fails the test, never hangs it.
  opts.unattended = true;
  for (const std::string& f :
       {opts.folders.library_dir, opts.folders.pcbs_dir, opts.folders.project_dir,
        opts.folders.macro_dir, opts.folders.help_dir})
    if (!f.empty()) std::filesystem::create_directories(f);
  start();
  for (const char* sub : {"designs", "manual"}) std::filesystem::create_directory(dir.path() / sub);
  EXPECT_FALSE(app->Document()->IsModified());
  when_shows(steps_owner.get(), [&](CDialogBase& d) {
    CPropertyPage* p = sheet_of(d).GetPage(OPT_PAGE_FILES_PATHS);
    type_into(*p, F::IDC_DESIGN, dir.file("designs"));
    type_into(*p, F::IDC_HELP, dir.file("manual"));
    choose_tab(d, OPT_PAGE_BOARD_SETTINGS);
    type_into(*sheet_of(d).GetPage(OPT_PAGE_BOARD_SETTINGS), 1036, "renamed");
    d.PressButton(ID_OK);
    if (d.isVisible()) d.EndDialog(ID_CANCEL);
  });
  EXPECT_EQ(frame->ShowOptionsSheet(OPT_PAGE_FILES_PATHS, -1), ID_OK);
  EXPECT_EQ(app->Document()->PcbsDir(), dir.file("designs"));
  EXPECT_EQ(pcbs_folder, dir.file("designs"));
  EXPECT_EQ(app->Options().folders.help_dir, dir.file("manual"));
  char name[32] = "";
  ASSERT_EQ(design_name_get(name, sizeof name), 1);
  EXPECT_STREQ(name, "RENAMED");
  EXPECT_TRUE(app->Document()->IsModified());
}

}  // namespace
}  // namespace zt
