// The Options sheet's Technology files page: the settings shown, the class
// switch deciding which names are editable, every name checked to exist
// (also the greyed ones) with the first missing one named and focused,
// OK writing the names and the switch, Cancel nothing, Browse taking the
// chosen file.
#include "frontend/dlg_opt_files.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include "dlg_options_support.h"
#include "engine/db/tech.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

// The page works on the global tech_files, so the fixture saves it before each test and puts it
// back afterwards. The names it uses belong to real files in a temporary directory, because OK
// checks that they exist.
class TechFilesPage : public OptionsSheetFixture {
 protected:
  void SetUp() override {
    OptionsSheetFixture::SetUp();
    saved = tech_files;
    pads = dir.write("pads.tec", "x");
    drill = dir.write("drill.tec", "x");
    tech_files = tech_file_names();
    // With one name set, a test can tell a kept name from one that an OK has overwritten.
    tech_files.pad_top = pads;
  }
  void TearDown() override {
    tech_files = saved;
    OptionsSheetFixture::TearDown();
  }
  tech_file_names saved;
  TempDir dir;
  std::string pads, drill;
};

TEST_F(TechFilesPage, TheClassSwitchDecidesWhichNamesAreEditable) {
  EXPECT_EQ(show(OPT_PAGE_TECH_FILES,
                 [&](CDialogBase& d) {
                   CPropertyPage* p = page(d, OPT_PAGE_TECH_FILES);
                   EXPECT_EQ(text_of(*p, CParmTechFiles::IDC_PAD_TOP), pads);
                   // With the switch off the class name is greyed and the others can be edited;
                   // the click below turns this round.
                   EXPECT_FALSE(p->GetDlgItem(CParmTechFiles::IDC_CLASS)->isEnabled());
                   EXPECT_TRUE(p->GetDlgItem(CParmTechFiles::IDC_DRILL)->isEnabled());
                   click(*p, CParmTechFiles::IDC_USE_CLASS);
                   // Index 0 is the class file. Each name's Browse button has to follow its edit
                   // field.
                   for (int i = 0; i < CParmTechFiles::kFiles; ++i) {
                     EXPECT_EQ(p->GetDlgItem(CParmTechFiles::EditId(i))->isEnabled(), i == 0) << i;
                     EXPECT_EQ(p->GetDlgItem(CParmTechFiles::BrowseId(i))->isEnabled(), i == 0)
                         << i;
                   }
                   EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                   d.PressButton(ID_CANCEL);
                 }),
            ID_CANCEL);
  EXPECT_EQ(tech_files.use_class_data, 0);
}

TEST_F(TechFilesPage, AMissingFileStopsOkAlsoWhenGreyed) {
  const std::string missing = dir.file("gone.tec");
  EXPECT_EQ(show(OPT_PAGE_TECH_FILES,
                 [&](CDialogBase& d) {
                   CPropertyPage* p = page(d, OPT_PAGE_TECH_FILES);
                   // The name is typed before the switch is clicked, while the field can still be
                   // edited.
                   type_into(*p, CParmTechFiles::IDC_DRILL, missing);
                   click(*p, CParmTechFiles::IDC_USE_CLASS);  // the drill name greyed
                   d.PressButton(ID_OK);
                   EXPECT_TRUE(d.isVisible());
                   // Now two names are missing. The added "x" makes this one's message differ from
                   // the drill's, which shows which of them was reported.
                   type_into(*p, CParmTechFiles::IDC_CLASS, missing + "x");
                   d.PressButton(ID_OK);
                   EXPECT_TRUE(d.isVisible());
                   // An empty name passes the check, so clearing the field is enough to get rid of
                   // the class error.
                   type_into(*p, CParmTechFiles::IDC_CLASS, "");
                   click(*p, CParmTechFiles::IDC_USE_CLASS);
                   type_into(*p, CParmTechFiles::IDC_DRILL, drill);
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  // Each of the two refused OKs reports one file, even when two are missing, and the third OK
  // reports none.
  ASSERT_EQ(ui.errors().size(), 2u);
  EXPECT_EQ(ui.errors()[0], file_missing_message(missing));
  // The class file comes first in the checks.
  EXPECT_EQ(ui.errors()[1], file_missing_message(missing + "x"));
  EXPECT_EQ(tech_files.drill, drill);
  EXPECT_EQ(tech_files.pad_top, pads);
  EXPECT_EQ(tech_files.class_file, "");
  EXPECT_EQ(tech_files.use_class_data, 0);
}

TEST_F(TechFilesPage, BrowseTakesTheChosenFile) {
  // The answer for the file dialog is handed over before Browse is clicked.
  ui.file(drill);
  EXPECT_EQ(show(OPT_PAGE_TECH_FILES,
                 [&](CDialogBase& d) {
                   CPropertyPage* p = page(d, OPT_PAGE_TECH_FILES);
                   // Index 4 is the drill file. The chosen name counts as an edit, so Apply comes
                   // on, and it reaches tech_files with OK.
                   click(*p, CParmTechFiles::BrowseId(4));
                   EXPECT_EQ(text_of(*p, CParmTechFiles::IDC_DRILL), drill);
                   EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  EXPECT_EQ(tech_files.drill, drill);
}

}  // namespace
}  // namespace zt
