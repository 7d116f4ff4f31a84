// The Options sheet: its fourteen tabs in order, the start page rules and the
// page remembered on OK only, pages filled only when shown and applied only
// when filled, a bad value keeping the page and the sheet open; Tools/Options
// and Traces/Layers through the engine's dialog back end, and the Qt back
// end's sheet on the main frame. The Rule level and Block pages: the engine's
// values shown, OK applies, Cancel does not, Apply enabled only while a value
// differs, the preview picture, the engine's other include bits kept.
#include "frontend/dlg_options.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "dlg_options_support.h"
#include "engine/db/design.h"
#include "engine/db/tech.h"
#include "engine/edit/block.h"
#include "engine/engine_life.h"
#include "engine/ui/dialog_backend.h"
#include "frontend/dlg_color.h"
#include "frontend/dlg_opt_rules.h"
#include "frontend/dlg_support.h"
#include "frontend/zb_cmds.h"
#include "frontend/zb_frame.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"

namespace zt {
namespace {

using OptionsSheetTest = OptionsSheetFixture;

// ---- The sheet ----------------------------------------------------------------------------

TEST_F(OptionsSheetTest, FourteenTabsInOrderThePagesNotBuiltGreyedAndEmpty) {
  // The position in this table is the page index, and the loop below reads one entry for each
  // index under OPT_PAGE_COUNT. A page added to the sheet needs its title here at the same
  // position, or the loop reads past the end of the table.
  const char* const titles[] = {
      "Rule level",       "View Items",  "Traces & Vias", "Block",          "Colors",
      "Draw Modes",       "Libraries",   "Files & paths", "Board settings", "System settings",
      "Technology files", "Trace sizes", "Pad sizes",     "Via sizes"};
  EXPECT_EQ(show(0,
                 [&](CDialogBase& d) {
                   CMyPropSheet& s = sheet_of(d);
                   EXPECT_EQ(d.windowTitle(), "Options");
                   QTabWidget* tabs = tabs_of(d);
                   // An ASSERT that fails in here leaves just this lambda, so the button press at
                   // its end is skipped and the sheet stays open. The fixture's watchdog then
                   // cancels it, which lets show() return.
                   ASSERT_NE(tabs, nullptr);
                   ASSERT_EQ(tabs->count(), OPT_PAGE_COUNT);
                   ASSERT_EQ(s.GetPageCount(), OPT_PAGE_COUNT);
                   for (int i = 0; i < OPT_PAGE_COUNT; ++i) {
                     SCOPED_TRACE(i);
                     // A single '&' shows: the tab text doubles it for Qt.
                     EXPECT_EQ(tabs->tabText(i), QString(titles[i]).replace("&", "&&"));
                     EXPECT_EQ(s.GetPage(i)->Title(), titles[i]);
                     // Tab and page must agree: a tab the user can click has to belong to a page
                     // the sheet counts as enabled.
                     EXPECT_EQ(tabs->isTabEnabled(i), s.PageEnabled(i));
                     // A page not built is its title on a greyed tab, nothing else.
                     if (!s.PageEnabled(i)) {
                       EXPECT_TRUE(s.GetPage(i)->findChildren<QWidget*>().isEmpty());
                     }
                   }
                   // The loop above demands only that tab and page agree, so a page greyed on both
                   // sides would pass there. This list names the fourteen pages that have to be
                   // enabled.
                   for (int i : {OPT_PAGE_RULE_LEVEL, OPT_PAGE_VIEW_ITEMS, OPT_PAGE_BLOCK,
                                 OPT_PAGE_COLORS, OPT_PAGE_TRACE_SIZES, OPT_PAGE_TRACES_VIAS,
                                 OPT_PAGE_PAD_SIZES, OPT_PAGE_VIA_SIZES, OPT_PAGE_SYSTEM_SETTINGS,
                                 OPT_PAGE_TECH_FILES, OPT_PAGE_DRAW_MODES, OPT_PAGE_LIBRARIES,
                                 OPT_PAGE_FILES_PATHS, OPT_PAGE_BOARD_SETTINGS})
                     EXPECT_TRUE(s.PageEnabled(i)) << i;
                   // Nothing has been edited yet, so no value differs from the engine's and Apply
                   // has to start disabled.
                   EXPECT_FALSE(s.ApplyEnabled());
                   d.PressButton(ID_CANCEL);
                 }),
            ID_CANCEL);
}

// The rows sit on both edges of the range: 13 still opens its own page, while 14 falls back to
// page 0 and is not held at 13. Negative requests go to page 0 as well.
TEST_F(OptionsSheetTest, TheStartPageIsTheRequestedOneFrom1To13ElsePage0) {
  const struct {
    int requested;
    int opened;
  } rows[] = {{-1, 0}, {-100, 0}, {0, 0},   {1, 1},  {3, 3},
              {4, 4},  {12, 12},  {13, 13}, {14, 0}, {1000, 0}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.requested);
    EXPECT_EQ(show(r.requested,
                   [&](CDialogBase& d) {
                     EXPECT_EQ(sheet_of(d).GetActiveIndex(), r.opened);
                     // The sheet's own index and the tab bar's are checked apart, because a sheet
                     // could open the right page and still mark another tab.
                     EXPECT_EQ(tabs_of(d)->currentIndex(), r.opened);
                     d.PressButton(ID_CANCEL);
                   }),
              ID_CANCEL);
    // Cancel keeps the page remembered before.
    EXPECT_EQ(last, 7);
  }
}

// The sheet opens at one page and is closed at another, so the test can tell the page active at
// closing from the page requested. The second showing starts from the remembered value and leaves
// by Cancel after one more tab change, which must not reach `last`.
TEST_F(OptionsSheetTest, OkRemembersThePageActiveAtClosingCancelDoesNot) {
  EXPECT_EQ(show(OPT_PAGE_COLORS,
                 [&](CDialogBase& d) {
                   choose_tab(d, OPT_PAGE_DRAW_MODES);
                   EXPECT_EQ(sheet_of(d).GetActiveIndex(), OPT_PAGE_DRAW_MODES);
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  EXPECT_EQ(last, OPT_PAGE_DRAW_MODES);
  EXPECT_EQ(show(last,
                 [&](CDialogBase& d) {
                   EXPECT_EQ(sheet_of(d).GetActiveIndex(), OPT_PAGE_DRAW_MODES);
                   choose_tab(d, OPT_PAGE_BLOCK);
                   d.PressButton(ID_CANCEL);
                 }),
            ID_CANCEL);
  EXPECT_EQ(last, OPT_PAGE_DRAW_MODES);
}

// A page is read only when it is shown: OK on a sheet opened at another page
// leaves the engine's values of the pages never shown alone.
TEST_F(OptionsSheetTest, OnlyPagesShownAreFilledAndApplied) {
  // Neither value is zero, so a page that wrote its controls without having been filled would show
  // up as a change. 0x1F0 | 5 also carries bits above the low four, which the check boxes of the
  // Block page do not stand for.
  rule_level_set(2);
  block_incl_set(0x1F0 | 5);
  EXPECT_EQ(show(OPT_PAGE_DRAW_MODES,
                 [&](CDialogBase& d) {
                   // Initialized() tells whether a page has been filled. Only the page the sheet
                   // opened at may be, since no other tab is chosen before OK.
                   EXPECT_FALSE(page(d, OPT_PAGE_RULE_LEVEL)->Initialized());
                   EXPECT_FALSE(page(d, OPT_PAGE_BLOCK)->Initialized());
                   EXPECT_TRUE(page(d, OPT_PAGE_DRAW_MODES)->Initialized());
                   d.PressButton(ID_OK);
                 }),
            ID_OK);
  EXPECT_EQ(rule_level_get(), 2);
  EXPECT_EQ(block_incl_get(), 0x1F0 | 5);
  // The page that was shown is applied with nothing changed on it, so OK must not ask for a redraw
  // of the views.
  EXPECT_EQ(redraws, 0);
}

// A page with a checked number field, to see the sheet keep a page whose
// value is bad.
class NumberPage : public CPropertyPage {
 public:
  // The id given to MakeEdit is the one DoDataExchange and the test's type_into use to find the
  // field, so the three have to stay the same.
  NumberPage() : CPropertyPage(900, "Number") {
    auto* grid = new QGridLayout(this);
    grid->addWidget(MakeEdit(1001), 0, 0);
  }
  // Counting the calls lets the test see a refused Apply or OK as no call at all. `stored` is kept
  // apart from `value` because the data exchange works on `value` directly, while `stored` changes
  // just when the page is really applied.
  bool OnApply() override {
    ++applied;
    stored = value;
    return CPropertyPage::OnApply();
  }
  // The order matters: the exchange has to bring the text into `value` before the range check
  // looks at it. With the limits 1 and 10, the test's 99 is refused and its 6 is taken.
  void DoDataExchange(CDataExchange& dx) override {
    DDX_Text(dx, 1001, value);
    DDV_MinMaxInt(dx, value, 1, 10);
  }
  int value = 4;
  int stored = 4;
  int applied = 0;
};

// Uses a sheet of its own with two pages: the number page, which can hold a bad value, and the
// real Rule level page as the tab to go to. One showing runs through the refusals first and then
// through the same steps with a good value.
TEST_F(OptionsSheetTest, ABadValueKeepsItsPageActiveAndTheSheetOpen) {
  CMyPropSheet sheet("Options");
  NumberPage number;
  CRuleLevelPage rules;
  sheet.AddPage(&number);
  sheet.AddPage(&rules);
  // Level 0 differs from the level 2 chosen below, so the last check proves that the second page
  // was applied too.
  rule_level_set(0);
  const int r = run_modal(sheet, [&](CDialogBase& d) {
    type_into(number, 1001, "99");
    // Another tab: refused, the bad page stays.
    choose_tab(d, 1);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(tabs_of(d)->currentIndex(), 0);
    // The refused tab change must stop before the other page is filled, otherwise OK would count
    // that page as shown and apply it.
    EXPECT_FALSE(rules.Initialized());
    // Apply and OK: refused, nothing applied, the sheet stays open.
    EXPECT_FALSE(sheet.Apply());
    d.PressButton(ID_OK);
    EXPECT_TRUE(d.isVisible());
    EXPECT_EQ(number.applied, 0);
    // One warning for each refused attempt: the tab change, Apply and OK make three.
    EXPECT_EQ(ui.warnings().size(), 3u);
    // A good value: the other tab opens, OK applies both pages and closes.
    type_into(number, 1001, "6");
    choose_tab(d, 1);
    EXPECT_EQ(sheet.GetActiveIndex(), 1);
    EXPECT_TRUE(rules.Initialized());
    click(rules, CRuleLevelPage::IDC_DISABLED);
    d.PressButton(ID_OK);
  });
  EXPECT_EQ(r, ID_OK);
  EXPECT_EQ(number.stored, 6);
  // One call in total: leaving the page for the other tab checks its value but does not apply it,
  // and the refused attempts added nothing.
  EXPECT_EQ(number.applied, 1);
  EXPECT_EQ(rule_level_get(), 2);
  ASSERT_FALSE(ui.warnings().empty());
  // The expected text is built from the same limits, 1 and 10, that DoDataExchange checks.
  EXPECT_EQ(ui.warnings()[0], dlg_msg_integer_range(1, 10));
}

// ---- Commands that open the sheet ------------------------------------------------------

class OptionsCommands : public OptionsSheetTest {
 protected:
  // The frame lives inside the engine's run: it is built after the base has started the engine
  // and, in TearDown, destroyed before the base ends it. Keep both orders when adding to either
  // method.
  void SetUp() override {
    OptionsSheetTest::SetUp();
    frame = std::make_unique<CMainFrame>();
  }
  void TearDown() override {
    frame.reset();
    OptionsSheetTest::TearDown();
  }
  // Sends a menu command to the frame from inside the session's run. The frame's answer, whether
  // it handled the command, becomes 1 or 0 and comes back as the result of the run.
  int menu(command_session& s, int id) {
    return s.run([&] { return frame->OnCommand(id, zb_source::menu) ? 1 : 0; });
  }
  std::unique_ptr<CMainFrame> frame;
};

TEST_F(OptionsCommands, ToolsOptionsOpensThePageUsedLastTracesLayersTheColors) {
  const CommandDispatcher& d = frame->Dispatcher();
  EXPECT_TRUE(d.HasHandler(cmd::OPTIONS));
  EXPECT_TRUE(d.HasHandler(cmd::TRACES_LAYERS));
  // The scripted back end shows no sheet here. It takes the cancel queued before each command as
  // the answer and records the request, which is what the test compares at the end.
  command_session s(ui);
  // The first time: "View Items".
  ui.cancel(engine_dialog::options_sheet);
  EXPECT_EQ(menu(s, cmd::OPTIONS), 1);
  // Set by hand, because a scripted Cancel never changes the remembered page. The next Options
  // request must then carry page 5.
  frame->last_options_page = OPT_PAGE_DRAW_MODES;
  ui.cancel(engine_dialog::options_sheet);
  EXPECT_EQ(menu(s, cmd::OPTIONS), 1);
  ui.cancel(engine_dialog::options_sheet);
  EXPECT_EQ(menu(s, cmd::TRACES_LAYERS), 1);
  // Each entry holds the requested page and the code index, -1 in these three. Traces/Layers asks
  // for page 4 although 5 is the page remembered by then.
  EXPECT_EQ(ui.dialogs(),
            (std::vector<std::string>{"Options 1 -1", "Options 5 -1", "Options 4 -1"}));
}

// Goes through the real sheet twice, once by the back end's dialog call and once by the frame's
// own method, to show that both work on the same last_options_page.
TEST_F(OptionsCommands, TheFramesSheetRemembersThePageOnOkOnly) {
  EXPECT_EQ(frame->last_options_page, OPT_PAGE_VIEW_ITEMS);
  // Through the Qt back end's dialog on the main frame.
  qt_backend backend(frame.get());
  // The action has to be queued first: the call that opens the sheet does not return until the
  // sheet closes, and the queued timer fires inside the sheet's loop.
  when_shows(owner.get(), [&](CDialogBase& d) {
    EXPECT_EQ(sheet_of(d).GetActiveIndex(), OPT_PAGE_VIEW_ITEMS);
    choose_tab(d, OPT_PAGE_DRAW_MODES);
    d.PressButton(ID_OK);
  });
  EXPECT_EQ(backend.dlg_options_sheet(frame->last_options_page, -1), ID_OK);
  EXPECT_EQ(frame->last_options_page, OPT_PAGE_DRAW_MODES);
  when_shows(owner.get(), [&](CDialogBase& d) {
    EXPECT_EQ(sheet_of(d).GetActiveIndex(), OPT_PAGE_DRAW_MODES);
    choose_tab(d, OPT_PAGE_BLOCK);
    d.PressButton(ID_CANCEL);
  });
  EXPECT_EQ(frame->ShowOptionsSheet(frame->last_options_page, -1), ID_CANCEL);
  EXPECT_EQ(frame->last_options_page, OPT_PAGE_DRAW_MODES);
  // A via's code index goes with the "Via sizes" page.
  when_shows(owner.get(), [&](CDialogBase& d) {
    EXPECT_EQ(sheet_of(d).GetActiveIndex(), OPT_PAGE_VIA_SIZES);
    d.PressButton(ID_CANCEL);
  });
  // The request uses the engine's page constant, while the action above checks the front end's, so
  // the two must name the same page. 3 is passed as the code index where the other calls pass -1.
  EXPECT_EQ(backend.dlg_options_sheet(OPTIONS_PAGE_VIA_SIZES, 3), ID_CANCEL);
}

// ---- Rule level ------------------------------------------------------------------------

TEST_F(OptionsSheetTest, RuleLevelShowsTheEngineLevelAndOkWritesTheChoice) {
  // The position in this list is the engine's level: 0 full check, 1 overrule, 2 disabled. The
  // loops below rely on that order.
  const int ids[] = {CRuleLevelPage::IDC_FULL_CHECK, CRuleLevelPage::IDC_OVERRULE,
                     CRuleLevelPage::IDC_DISABLED};
  for (int level = 0; level < 3; ++level) {
    for (int button : {ID_OK, ID_CANCEL}) {
      SCOPED_TRACE(::testing::Message() << level << " " << button);
      rule_level_set(level);
      // The next level, going from 2 back to 0, so the choice differs from the starting level in
      // every round and each of the three buttons is chosen once with OK and once with Cancel.
      const int chosen = (level + 1) % 3;
      EXPECT_EQ(show(OPT_PAGE_RULE_LEVEL,
                     [&](CDialogBase& d) {
                       CPropertyPage* p = page(d, OPT_PAGE_RULE_LEVEL);
                       for (int i = 0; i < 3; ++i)
                         EXPECT_EQ(p->Item<QRadioButton>(ids[i])->isChecked(), i == level) << i;
                       click(*p, ids[chosen]);
                       EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                       d.PressButton(button);
                     }),
                button);
      EXPECT_EQ(rule_level_get(), button == ID_OK ? chosen : level);
    }
  }
}

// Apply depends on a comparison with the engine's level and not on whether something was clicked:
// going 0, 1, 0 enables it and disables it again.
TEST_F(OptionsSheetTest, RuleLevelBackToTheEngineLevelLeavesApplyDisabledApplyWrites) {
  rule_level_set(0);
  EXPECT_EQ(show(OPT_PAGE_RULE_LEVEL,
                 [&](CDialogBase& d) {
                   CMyPropSheet& s = sheet_of(d);
                   CPropertyPage* p = page(d, OPT_PAGE_RULE_LEVEL);
                   click(*p, CRuleLevelPage::IDC_OVERRULE);
                   EXPECT_TRUE(s.ApplyEnabled());
                   click(*p, CRuleLevelPage::IDC_FULL_CHECK);
                   EXPECT_FALSE(s.ApplyEnabled());
                   // Apply writes at once and the sheet stays open.
                   click(*p, CRuleLevelPage::IDC_DISABLED);
                   click(d, CMyPropSheet::ID_APPLY_NOW);
                   EXPECT_EQ(rule_level_get(), 2);
                   // After Apply the engine holds level 2, so the choice no longer differs from it
                   // and the button goes off without another click.
                   EXPECT_FALSE(s.ApplyEnabled());
                   EXPECT_TRUE(d.isVisible());
                   // Cancel after Apply does not undo it.
                   click(*p, CRuleLevelPage::IDC_OVERRULE);
                   d.PressButton(ID_CANCEL);
                 }),
            ID_CANCEL);
  // Cancel drops just the overrule choice made after Apply; the level written by Apply stays.
  EXPECT_EQ(rule_level_get(), 2);
}

// ---- Block -----------------------------------------------------------------------------

TEST_F(OptionsSheetTest, BlockShowsTheEngineBitsAndItsPreview) {
  // The low four bits belong to the check boxes: 1 and 8 go with components and polygons, 2 and 4
  // with traces and text. The third row adds 16, which has no box here, so its value 25 also tests
  // that OK hands back a bit the page cannot show.
  const struct {
    int incl;
    bool components, traces, text, polygons;
    int bitmap;
  } rows[] = {
      {BLOCK_INCL_DEFAULT, true, true, true, true, 219},
      {0, false, false, false, false, 201},
      {16 | 1 | 8, true, false, false, true, 206},
      {2 | 4, false, true, true, false, 227},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.incl);
    block_incl_set(r.incl);
    EXPECT_EQ(
        show(OPT_PAGE_BLOCK,
             [&](CDialogBase& d) {
               CPropertyPage* p = page(d, OPT_PAGE_BLOCK);
               EXPECT_EQ(p->Item<QCheckBox>(CBlckLayer::IDC_COMPONENTS)->isChecked(), r.components);
               EXPECT_EQ(p->Item<QCheckBox>(CBlckLayer::IDC_TRACES)->isChecked(), r.traces);
               EXPECT_EQ(p->Item<QCheckBox>(CBlckLayer::IDC_TEXT)->isChecked(), r.text);
               EXPECT_EQ(p->Item<QCheckBox>(CBlckLayer::IDC_POLYGONS)->isChecked(), r.polygons);
               EXPECT_EQ(p->Item<CBitmapStatic>(CBlckLayer::IDC_PREVIEW)->BitmapId(), r.bitmap);
               // Filling the check boxes from the engine must not count as a change by the user.
               EXPECT_FALSE(sheet_of(d).ApplyEnabled());
               d.PressButton(ID_OK);
             }),
        ID_OK);
    // OK without a change has to return the same number, including bits outside the four boxes.
    EXPECT_EQ(block_incl_get(), r.incl);
  }
}

// Starts with the four boxes on, so the first round of clicks turns them off and gives the empty
// picture 201. Two more clicks turn components and polygons on again, the same choice that gives
// picture 206 in the test above. The picture follows each click, before anything is applied.
TEST_F(OptionsSheetTest, BlockChoiceFollowsThePreviewAndKeepsTheOtherBits) {
  for (int button : {ID_CANCEL, ID_OK}) {
    SCOPED_TRACE(button);
    block_incl_set(BLOCK_INCL_DEFAULT);
    EXPECT_EQ(show(OPT_PAGE_BLOCK,
                   [&](CDialogBase& d) {
                     CPropertyPage* p = page(d, OPT_PAGE_BLOCK);
                     auto* preview = p->Item<CBitmapStatic>(CBlckLayer::IDC_PREVIEW);
                     for (int id : {CBlckLayer::IDC_COMPONENTS, CBlckLayer::IDC_TRACES,
                                    CBlckLayer::IDC_TEXT, CBlckLayer::IDC_POLYGONS})
                       click(*p, id);
                     EXPECT_EQ(preview->BitmapId(), 201);
                     EXPECT_TRUE(sheet_of(d).ApplyEnabled());
                     click(*p, CBlckLayer::IDC_COMPONENTS);
                     click(*p, CBlckLayer::IDC_POLYGONS);
                     EXPECT_EQ(preview->BitmapId(), 206);
                     d.PressButton(button);
                   }),
              button);
    // Masking with ~15 clears the four bits the page owns and keeps the rest of the default; 1 and
    // 8 then put components and polygons back.
    EXPECT_EQ(block_incl_get(),
              button == ID_OK ? (BLOCK_INCL_DEFAULT & ~15) | 1 | 8 : BLOCK_INCL_DEFAULT);
  }
}

}  // namespace
}  // namespace zt
