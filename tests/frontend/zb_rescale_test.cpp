// The Design factor dialog on the engine's rescale, as start-up registers
// it: a new factor converts the design, becomes current and zooms to the
// whole board; a rescale the engine refuses shows why, keeps the factor
// and the design, and leaves the dialog open.
#include "frontend/zb_rescale.h"

#include <gtest/gtest.h>

#include <QTest>
#include <string>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/text.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "frontend/dlg_small.h"
#include "frontend/dlg_support.h"
#include "frontend/zb_app.h"
#include "frontend/zb_cmdline.h"
#include "program_fixture.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/temp_dir.h"

namespace {

using zt::click;
using zt::run_modal;
using zt::text_of;
using zt::type_into;

// Runs the Design factor dialog on a started engine with a one-text design, and checks that OK
// either rescales everything or changes nothing. The fixture registers the rescale for the dialog
// to call, and a scripted back end records warnings and hook calls. Each dialog runs modally with
// a lambda that types and clicks while it is open; the outcome is then read from the engine's
// globals and text dumps. The last test starts the whole application instead, to check the
// registration alone.
class DesignRescaleDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    zb_rescale_register();
    txt_rec* t = txt_new();
    txt_set_text(t, "LABEL");
    t->x = 300;
    t->y = -200;
    txt_insert(t);
    // Cleared after the design is built, so a 1 seen later comes from the dialog.
    design_modified = 0;
  }
  void TearDown() override { engine_exit(0); }
  // A member, so it exists before SetUp starts the engine and outlives engine_exit in TearDown.
  zt::scripted_engine_backend ui;
};

}  // namespace

TEST_F(DesignRescaleDialog, ANewFactorRescalesTheDesignAndBecomesCurrent) {
  const design_point lo = board_min, hi = board_max;
  // A running count, so the test compares the difference and not the total.
  const uint64_t marks = edit_stats_get().marks;
  CDesignFactorDlg dlg;
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        type_into(d, CDesignFactorDlg::IDC_NEW, "2");
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_TRUE(ui.warnings().empty());
  EXPECT_EQ(res_ratio_num, 2);
  EXPECT_EQ(res_ratio_den, 2);
  EXPECT_EQ(board_min.x, 2 * lo.x);
  EXPECT_EQ(board_max.y, 2 * hi.y);
  // The text placed at (300, -200) must have moved with the board limits to twice its coordinates.
  EXPECT_NE(dump_texts().find("TEXT (600,-400) h=240 w=180 "), std::string::npos) << dump_texts();
  EXPECT_EQ(design_modified, 1);
  // The rescale and the new factor: two marks of the design as changed.
  EXPECT_EQ(edit_stats_get().marks, marks + 2);
  EXPECT_EQ(ui.hook_count("view_zoom 0"), 1);
}

TEST_F(DesignRescaleDialog, ARefusedRescaleSaysWhyAndChangesNothing) {
  txt_rec* big = txt_new();
  txt_set_text(big, "BIG");
  // 40000 is accepted as it stands, but doubling makes it 80000, which the rescale refuses.
  big->height = 40000;
  txt_insert(big);
  // Taken with the big text in place. Comparing the whole dump also shows that LABEL was not left
  // half converted.
  const std::string before = dump_design();
  CDesignFactorDlg dlg;
  EXPECT_EQ(run_modal(dlg,
                      [&](CDialogBase& d) {
                        type_into(d, CDesignFactorDlg::IDC_NEW, "2");
                        click(d, ID_OK);
                        // Checked inside the lambda, while the dialog is still open.
                        EXPECT_TRUE(d.Showing());
                        ASSERT_EQ(ui.warnings().size(), 1u);
                        EXPECT_NE(ui.warnings()[0].find(
                                      "Not rescaled: text \"BIG\" would not fit its field"),
                                  std::string::npos)
                            << ui.warnings()[0];
                        EXPECT_EQ(text_of(d, CDesignFactorDlg::IDC_CURRENT), "1");
                        // The refused OK does not close the dialog, so Cancel is needed to end the
                        // modal run.
                        click(d, ID_CANCEL);
                      }),
            ID_CANCEL);
  EXPECT_EQ(res_ratio_num, 1);
  EXPECT_EQ(res_ratio_den, 1);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(design_modified, 0);
  EXPECT_EQ(ui.hook_count("view_zoom 0"), 0);
}

TEST(DesignRescaleStartUp, TheProgramRegistersTheRescale) {
  zt::TempDir dir;
  zb_app_options opts = zt::program_options(dir);
  // Forget what the fixture's tests registered, so that only the program's own start-up can
  // satisfy the check.
  dlg_services_reset();
  CZbwinApp app(opts);
  ASSERT_TRUE(app.InitInstance());
  EXPECT_EQ(dlg_engine_services_get().design_rescale, &zb_design_rescale);
  app.ExitInstance();
}
