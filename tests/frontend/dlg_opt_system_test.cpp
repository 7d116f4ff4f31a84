// The Options sheet's System settings page: the board unit and the main
// frame's automatic save shown and written on OK, Cancel writing nothing,
// a period below 100 seconds refused with the page kept and the sheet open;
// without a main frame the automatic save is greyed and left alone.
#include "frontend/dlg_opt_system.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRadioButton>

#include "dlg_options_support.h"
#include "engine/db/host_glue.h"
#include "frontend/zb_frame.h"

namespace zt {
namespace {

// Each test starts from board unit 1, automatic save off and a period of 300, on a main frame the
// fixture owns. The tests pick other values, so a setting that was written can be told from one
// left alone.
class SystemSettingsPage : public OptionsSheetFixture {
 protected:
  void SetUp() override {
    OptionsSheetFixture::SetUp();
    frame = std::make_unique<CMainFrame>();
    frame->SetAutoSave(0);
    frame->SetAutoSaveTime(300);
    board_unit_set(1);
  }
  // The board unit is set through a free function and outlives the fixture, so it is put back to 0
  // here. The frame goes before the base fixture is torn down, the reverse of SetUp.
  void TearDown() override {
    frame.reset();
    board_unit_set(0);
    OptionsSheetFixture::TearDown();
  }
  // Hands the sheet a main frame, which the automatic save fields need to be live. The act must be
  // queued first, because options_sheet_show returns only with the button that closed the sheet.
  // The watchdog runs just for that call.
  int show_on_frame(std::function<void(CDialogBase&)> act) {
    when_shows(owner.get(), std::move(act));
    watchdog->start(5000);
    const int r = options_sheet_show(frame.get(), OPT_PAGE_SYSTEM_SETTINGS, -1, &last);
    watchdog->stop();
    return r;
  }
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(SystemSettingsPage, ShowsTheSettingsAndOkWritesThemCancelDoesNot) {
  // Cancel comes first: it must leave the starting values, which the OK pass then expects to find
  // on the page.
  for (int button : {ID_CANCEL, ID_OK}) {
    SCOPED_TRACE(button);
    EXPECT_EQ(show_on_frame([&](CDialogBase& d) {
                CPropertyPage* p = page(d, OPT_PAGE_SYSTEM_SETTINGS);
                EXPECT_TRUE(p->Item<QRadioButton>(CParmSystemSettings::IDC_INCHES)->isChecked());
                EXPECT_FALSE(p->Item<QCheckBox>(CParmSystemSettings::IDC_AUTOSAVE)->isChecked());
                EXPECT_EQ(text_of(*p, CParmSystemSettings::IDC_PERIOD), "300");
                EXPECT_FALSE(sheet_of(d).ApplyEnabled());
                click(*p, CParmSystemSettings::IDC_METRIC);
                click(*p, CParmSystemSettings::IDC_AUTOSAVE);
                type_into(*p, CParmSystemSettings::IDC_PERIOD, "600");
                EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                d.PressButton(button);
              }),
              button);
    // Unit 1 is the inches button and 2 the metric one, so OK moves the unit from 1 to 2.
    EXPECT_EQ(board_unit_get(), button == ID_OK ? 2 : 1);
    EXPECT_EQ(frame->GetAutoSave(), button == ID_OK ? 1 : 0);
    EXPECT_EQ(frame->GetAutoSaveTime(), button == ID_OK ? 600u : 300u);
  }
}

TEST_F(SystemSettingsPage, APeriodBelow100IsRefusedAnd100Taken) {
  EXPECT_EQ(show_on_frame([&](CDialogBase& d) {
              CPropertyPage* p = page(d, OPT_PAGE_SYSTEM_SETTINGS);
              type_into(*p, CParmSystemSettings::IDC_PERIOD, "99");
              d.PressButton(ID_OK);
              EXPECT_TRUE(d.isVisible());
              // Leaving the page runs the same check as OK, so the 99 still in the field holds the
              // sheet on this page.
              choose_tab(d, OPT_PAGE_BLOCK);
              EXPECT_EQ(sheet_of(d).GetActiveIndex(), OPT_PAGE_SYSTEM_SETTINGS);
              type_into(*p, CParmSystemSettings::IDC_PERIOD, "100");
              d.PressButton(ID_OK);
            }),
            ID_OK);
  // One warning comes from OK and one from the tab change. The 100 typed afterwards adds none, so
  // the limit itself is accepted.
  ASSERT_EQ(ui.warnings().size(), 2u);
  EXPECT_EQ(ui.warnings()[0], "Value has to be larger than 100.");
  EXPECT_EQ(frame->GetAutoSaveTime(), 100u);
}

// Uses show() and not show_on_frame, so the sheet gets no main frame. The fixture's frame still
// exists, and its period of 300 shows that it was not touched.
TEST_F(SystemSettingsPage, WithoutAMainFrameOnlyTheUnitIsWritten) {
  EXPECT_EQ(show(OPT_PAGE_SYSTEM_SETTINGS,
                 [&](CDialogBase& d) {
                   CPropertyPage* p = page(d, OPT_PAGE_SYSTEM_SETTINGS);
                   EXPECT_FALSE(p->GetDlgItem(CParmSystemSettings::IDC_AUTOSAVE)->isEnabled());
                   EXPECT_FALSE(p->GetDlgItem(CParmSystemSettings::IDC_PERIOD)->isEnabled());
                   click(*p, CParmSystemSettings::IDC_STANDARD);
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  EXPECT_EQ(board_unit_get(), 0);
  EXPECT_EQ(frame->GetAutoSaveTime(), 300u);
}

}  // namespace
}  // namespace zt
