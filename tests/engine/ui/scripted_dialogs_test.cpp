// The engine tests' scripted back end: the engine's dialogs answered from
// the same script as the host's input steps and questions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ui/dialog_backend.h"
#include "host/evq.h"
#include "host/pump.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/scripted_engine_backend.h"

namespace {

// Answers are taken in script order, so the engine_dialogs() calls below must follow the sequence
// coord, cancel, area, change_text, cancel, info_select.
TEST(ScriptedDialogs, EditingDialogsWriteOutputsOnlyOnOk) {
  zt::scripted_engine_backend ui;
  // No dialog would show -1 here, so the later check for 90.0 also proves that the change_text
  // callback ran.
  double shown_angle = -1;
  ui.coord(1200, -600)
      .cancel(zt::engine_dialog::specify_coord)
      .area(2)
      .change_text([&](change_text_fields& f) {
        // Read before the overwrite below, because this is the only moment the incoming angle can
        // be seen.
        shown_angle = f.angle_deg;
        f.height = 80;
        f.angle_deg = 180;
      })
      .cancel(zt::engine_dialog::create_text)
      .info_select(1);

  int x = 5, y = 6;
  EXPECT_EQ(engine_dialogs().dlg_specify_coord(x, y), ID_OK);
  EXPECT_EQ(x, 1200);
  EXPECT_EQ(y, -600);
  // The second call meets the scripted cancel: x keeps the 1200 of the first call, which shows
  // that Cancel leaves the caller's variables alone.
  EXPECT_EQ(engine_dialogs().dlg_specify_coord(x, y), ID_CANCEL);
  EXPECT_EQ(x, 1200);

  int option = 0;
  EXPECT_EQ(engine_dialogs().dlg_area_select(option), ID_OK);
  EXPECT_EQ(option, 2);

  change_text_fields ct;
  ct.title = "Change text";
  ct.height = 60;
  ct.width = 40;
  // Only angle64 is set here, yet the callback reads 90.0 from angle_deg, so the degrees are
  // derived from angle64 before the callback runs.
  ct.angle64 = ANGLE_90;
  EXPECT_EQ(engine_dialogs().dlg_change_text(ct), ID_OK);
  EXPECT_DOUBLE_EQ(shown_angle, 90.0);  // the dialog shows degrees
  EXPECT_EQ(ct.height, 80);
  // The callback never touches width, so it must come back as it went in.
  EXPECT_EQ(ct.width, 40);
  EXPECT_DOUBLE_EQ(ct.angle_deg, 180.0);

  create_text_fields tf;
  tf.text = "REF";
  tf.layer = 2;
  EXPECT_EQ(engine_dialogs().dlg_create_text(tf), ID_CANCEL);
  EXPECT_EQ(tf.text, "REF");
  EXPECT_EQ(tf.layer, 2);

  int choice = 0;
  EXPECT_EQ(engine_dialogs().dlg_info_object_select("Trace", "Pad", choice), ID_OK);
  EXPECT_EQ(choice, 1);
}

TEST(ScriptedDialogs, InformationDialogsCloseByThemselvesUnlessScripted) {
  zt::scripted_engine_backend ui;
  // A result other than ID_OK tells the scripted close apart from the unscripted ones that follow.
  ui.close(zt::engine_dialog::pad_info, ID_EDIT_PAD_CODE);
  EXPECT_EQ(engine_dialogs().dlg_pad_info(nullptr), ID_EDIT_PAD_CODE);
  EXPECT_EQ(engine_dialogs().dlg_net_info(12), ID_OK);
  EXPECT_EQ(engine_dialogs().dlg_via_info(nullptr), ID_OK);
  EXPECT_EQ(engine_dialogs().dlg_options_sheet(OPTIONS_PAGE_PAD_SIZES, 7), ID_OK);
  EXPECT_EQ(ui.dialogs(),
            (std::vector<std::string>{"Pad info", "Net info 12", "Via info", "Options 12 7"}));
}

TEST(ScriptedDialogs, EditingDialogWithoutAnswerIsAProblem) {
  zt::scripted_engine_backend::options opt;
  // Problems are then collected in problems(), where the test can read them.
  opt.record_only = true;
  zt::scripted_engine_backend ui(opt);
  // Starts at 1 so that a write of 0 or 2 would show after the Cancel.
  int option = 1;
  EXPECT_EQ(engine_dialogs().dlg_area_select(option), ID_CANCEL);
  EXPECT_EQ(option, 1);
  // ASSERT, since the next line indexes the first element.
  ASSERT_EQ(ui.problems().size(), 1u);
  EXPECT_NE(ui.problems()[0].find("script ran out: Area select 1 has no answer"),
            std::string::npos);
}

TEST(ScriptedDialogs, OneScriptMixesKeysQuestionsAndDialogs) {
  zt::scripted_engine_backend ui;
  // Keys, dialog answers and question answers share one queue; reading them in any other order
  // than this would meet an answer of the wrong kind.
  ui.key('a').close(zt::engine_dialog::net_info, ID_CANCEL).yes().area(1).key(KEY_ESC);
  EXPECT_EQ(key_get(), 'a');
  EXPECT_EQ(engine_dialogs().dlg_net_info(3), ID_CANCEL);
  EXPECT_EQ(host_ui().message_box(msgbox_kind::yes_no, "Sure?", ""), ID_YES);
  int option = 0;
  EXPECT_EQ(engine_dialogs().dlg_area_select(option), ID_OK);
  EXPECT_EQ(option, 1);
  EXPECT_EQ(key_get(), KEY_ESC);
  EXPECT_TRUE(ui.finished());
}

TEST(ScriptedDialogs, AnEngineAnswerReachedByAWaitCancelsIt) {
  zt::scripted_engine_backend::options opt;
  opt.record_only = true;
  zt::scripted_engine_backend ui(opt);
  // The coordinate answer is at the head when key_get waits for a key. The wait returns Esc and
  // records a problem.
  ui.coord(1, 2).key('q');
  EXPECT_EQ(key_get(), KEY_ESC);
  ASSERT_EQ(ui.problems().size(), 1u);
  EXPECT_NE(ui.problems()[0].find("answer to Specify coordinate"), std::string::npos);
  // The mismatched answer was used up, so the script goes on with the key behind it instead of
  // stalling.
  EXPECT_EQ(key_get(), 'q');
}

TEST(ScriptedDialogs, InstallAndRestore) {
  // Taken before any back end is installed, to compare addresses after the inner scope ends.
  engine_dialogs_if* def = &engine_dialogs();
  {
    // Its constructor installs it for both dialogs and host input; leaving the scope puts the
    // earlier dialogs back.
    zt::scripted_engine_backend ui;
    EXPECT_EQ(&engine_dialogs(), static_cast<engine_dialogs_if*>(&ui));
    EXPECT_EQ(&host_input(), static_cast<host_input_if*>(&ui));
  }
  EXPECT_EQ(&engine_dialogs(), def);
  // The default closes every dialog with Cancel and writes nothing.
  int x = 1, y = 2, option = 1;
  EXPECT_EQ(engine_dialogs().dlg_specify_coord(x, y), ID_CANCEL);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(engine_dialogs().dlg_area_select(option), ID_CANCEL);
  EXPECT_EQ(engine_dialogs().dlg_net_info(1), ID_CANCEL);
  engine_dialogs_if other;
  // The setter returns the previous back end, and nullptr selects the default again. Without that
  // reset, the engine would keep a pointer to the local object after the test.
  EXPECT_EQ(engine_dialogs_set(&other), def);
  EXPECT_EQ(engine_dialogs_set(nullptr), &other);
  EXPECT_EQ(&engine_dialogs(), def);
}

}  // namespace
