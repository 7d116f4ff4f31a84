// The engine's dialogs, view hooks, external programs and settings accessors.
#include "engine/ui/engine_dialogs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/pads.h"
#include "engine/disp/cmp_draw.h"
#include "engine/engine_life.h"
#include "engine/ui/dialog_backend.h"
#include "host/backend.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/temp_dir.h"

namespace {

using zt::engine_dialog;

// ---- Settings accessors ------------------------------------------------------------

TEST(RouteDirections, IndexAndBitTables) {
  // Only the exact single bits 1, 2, 4 and 8 have an index of their own. No bit, several bits or a
  // bit out of range give 4, and the reverse table turns 4 and every index outside 0 to 3 tried
  // here into 0.
  const int bits[] = {1, 2, 4, 8, 0, 3, 16, -1};
  const int indexes[] = {0, 1, 2, 3, 4, 4, 4, 4};
  for (size_t i = 0; i < std::size(bits); ++i)
    EXPECT_EQ(route_dir_index(bits[i]), indexes[i]) << bits[i];
  const int idx[] = {0, 1, 2, 3, 4, -1, 99};
  const int bit[] = {1, 2, 4, 8, 0, 0, 0};
  for (size_t i = 0; i < std::size(idx); ++i) EXPECT_EQ(route_dir_bit(idx[i]), bit[i]) << idx[i];
}

// Indexed directly by layer number from 1, so element 0 stays unused. These are globals because
// the service lambdas below capture nothing.
int dir_bits[33];
int positions_asked[8];
int n_asked = 0;

class LayerDirs : public ::testing::Test {
 protected:
  void SetUp() override {
    num_layers = 4;
    for (int& b : dir_bits) b = 0;
    n_asked = 0;
    dialog_services s;
    // Logs the stack positions asked for, at most eight so that the array cannot overflow, and
    // refuses positions outside the stack.
    s.layer_pos_name = [](int pos, std::string* name) {
      if (n_asked < 8) positions_asked[n_asked++] = pos;
      if (pos < 0 || pos >= num_layers) return false;
      *name = pos == 0 ? "Top" : pos == num_layers - 1 ? "Bottom" : "Inner " + std::to_string(pos);
      return true;
    };
    s.layer_route_bit_get = [](int layer) { return dir_bits[layer]; };
    s.layer_route_bit_set = [](int layer, int bit) { dir_bits[layer] = bit; };
    dialog_services_set(s);
  }
  // The services and the layer count are globals that outlive the fixture, so both are put back
  // for the tests that follow.
  void TearDown() override {
    dialog_services_set({});
    num_layers = 2;
  }
};

TEST_F(LayerDirs, NamesByStackPositionAndDirections) {
  // One bit pattern for each layer, so that a row mixed up with another shows in the index: 1
  // gives 0, 2 gives 1, 8 gives 3, and the 3 on layer 4 gives 4.
  dir_bits[1] = 1;
  dir_bits[2] = 2;
  dir_bits[3] = 8;
  dir_bits[4] = 3;  // not a single direction
  char name[16];
  EXPECT_EQ(layer_route_dir_get(0, name, sizeof name), 0);
  EXPECT_STREQ(name, "Top");
  EXPECT_EQ(layer_route_dir_get(1, name, sizeof name), 1);  // layer 2 is the bottom
  EXPECT_STREQ(name, "Bottom");
  // Row 1 is layer 2, the bottom, which lies last in the stack: position num_layers - 1 = 3. It is
  // the second name asked for, hence entry 1.
  EXPECT_EQ(positions_asked[1], 3);
  // The inner layers from the top are 4, 3: layer 3 is the second.
  EXPECT_EQ(layer_route_dir_get(2, name, sizeof name), 3);
  EXPECT_STREQ(name, "Inner 2");
  EXPECT_EQ(layer_route_dir_get(3, name, sizeof name), 4);
  EXPECT_STREQ(name, "Inner 1");
  char small[4];
  // The four bytes hold three characters and the terminator. The direction is still returned
  // although the name did not fit.
  EXPECT_EQ(layer_route_dir_get(3, small, sizeof small), 4);
  EXPECT_STREQ(small, "Inn");                                // cut to the buffer, terminated
  EXPECT_EQ(layer_route_dir_get(4, name, sizeof name), -1);  // row num_layers
  EXPECT_EQ(layer_route_dir_get(-1, name, sizeof name), -1);
}

TEST_F(LayerDirs, SetterUsesTheBitAndIgnoresOtherRows) {
  layer_route_dir_set(2, 2);
  // Row 2 addresses layer 3, and direction index 2 is stored as its bit, 4.
  EXPECT_EQ(dir_bits[3], 4);
  layer_route_dir_set(0, 7);
  EXPECT_EQ(dir_bits[1], 0);
  layer_route_dir_set(4, 1);
  layer_route_dir_set(-1, 1);
  // Rows 4 and -1 lie outside the four layers. The scan starts at layer 4, the last real one, and
  // runs to the end of the array to catch a stray write.
  for (int l = 4; l < 33; ++l) EXPECT_EQ(dir_bits[l], 0);
  // Without layer data no row has a name.
  dialog_services_set({});
  char name[8];
  EXPECT_EQ(layer_route_dir_get(0, name, sizeof name), -1);
}

// Engine start-up registers the real services: the info dialogs get the pad
// and via codes of the records, the component is highlighted while its
// dialog is open, and the layer rows have their names and the directions the
// design file keeps.
class recording_dialogs : public engine_dialogs_if {
 public:
  // The highlight is there only while the dialog is open, so it has to be looked at inside this
  // call and kept in a flag for the test.
  int dlg_component_info(cmp_rec* c) override {
    highlighted_while_open = cmp_highlighted() == c;
    return ID_OK;
  }
  // Answering with the edit button makes the info dialog go on to the options sheet, whose page
  // and code are then recorded by dlg_options_sheet.
  int dlg_pad_info(pad_handle*) override { return ID_EDIT_PAD_CODE; }
  int dlg_via_info(pad_handle*) override { return ID_EDIT_VIA_CODE; }
  int dlg_options_sheet(int page, int code) override {
    sheets.push_back(std::to_string(page) + " " + std::to_string(code));
    return ID_OK;
  }
  bool highlighted_while_open = false;
  std::vector<std::string> sheets;
};

TEST(EngineServices, StartUpRegistersTheRealPadCodeHighlightAndLayerDirections) {
  zt::scripted_engine_backend ui;
  engine_start();
  design_new();
  {
    zt::board_builder b;
    b.layers(4).via(600, 600, 245);
    b.shape(zt::shape_spec{"R1", {{"1", 16, -60, 0}, {"2", 16, 60, 0}}, {}, {}, {}})
        .component("R1", "R1", 0, 0);
  }
  recording_dialogs dialogs;
  // The previous dialogs are kept and put back before the recorder goes out of scope, as the
  // engine would otherwise hold a pointer to a dead object.
  engine_dialogs_if* const kept = engine_dialogs_set(&dialogs);
  pad_handle* via = pad_at(600, 600);
  ASSERT_NE(via, nullptr);
  via_info_dialog(via);
  pad_handle* pad = pad_at(-60, 0);
  ASSERT_NE(pad, nullptr);
  pad_info_dialog(pad);
  cmp_rec* c = cmp_by_name("R1");
  ASSERT_NE(c, nullptr);
  component_info_dialog(c);
  engine_dialogs_set(kept);
  // The via was opened first, so its sheet comes first. Its code 245 arrives as 5, that is 240
  // less, while the pad's code 16 is passed on unchanged.
  EXPECT_EQ(dialogs.sheets,
            (std::vector<std::string>{std::to_string(OPTIONS_PAGE_VIA_SIZES) + " 5",
                                      std::to_string(OPTIONS_PAGE_PAD_SIZES) + " 16"}));
  EXPECT_TRUE(dialogs.highlighted_while_open);
  EXPECT_EQ(cmp_highlighted(), nullptr);
  // Layer rows: names by stack position, directions from the design's table.
  layer_dir[0] = 2;  // top: direction index 1
  layer_dir[3] = 8;  // layer 4, the first inner layer: index 3
  char name[64], expected[64];
  EXPECT_EQ(layer_route_dir_get(0, name, sizeof name), 1);
  ASSERT_EQ(layer_pos_name(0, expected, sizeof expected), 0);
  EXPECT_STREQ(name, expected);
  EXPECT_EQ(layer_route_dir_get(3, name, sizeof name), 3);
  ASSERT_EQ(layer_pos_name(1, expected, sizeof expected), 1);
  EXPECT_STREQ(name, expected);
  layer_route_dir_set(2, 2);  // layer 3 gets bit 4
  EXPECT_EQ(layer_dir[2], 4);
  EXPECT_EQ(layer_route_dir_get(4, name, sizeof name), -1);
  engine_exit(0);
}

TEST(Settings, BoardUnitGridAndAutosave) {
  zt::scripted_engine_backend ui;
  board_unit_set(2);
  EXPECT_EQ(board_unit_get(), 2);
  // A value that is not a unit is ignored and the earlier setting stays.
  board_unit_set(3);  // not a unit
  EXPECT_EQ(board_unit_get(), 2);
  int engine_unit = 1;
  // While bound, reading and writing both go to the engine's variable, as the 0 stored below
  // shows. The binding must be removed before engine_unit goes out of scope, or the accessors
  // would use a dangling pointer.
  board_unit_bind(&engine_unit);
  EXPECT_EQ(board_unit_get(), 1);
  board_unit_set(0);
  EXPECT_EQ(engine_unit, 0);
  board_unit_bind(nullptr);

  // This and the autosave period below are start-up values, so the check holds only if nothing
  // earlier in the process has changed them.
  EXPECT_EQ(cursor_grid, 60);
  cursor_grid_set(25, 1, 1);
  EXPECT_EQ(cursor_grid, 25);
  // A grid of zero is refused and the 25 stays.
  cursor_grid_set(0);
  EXPECT_EQ(cursor_grid, 25);

  EXPECT_EQ(autosave_period_get(), 300);
  autosave_period_set(120);
  EXPECT_EQ(autosave_period_get(), 120);
  // Any non-zero value is stored as 1, so readers can compare with 1.
  autosave_enabled_set(5);
  EXPECT_EQ(autosave_enabled_get(), 1);
  autosave_enabled_set(0);
  EXPECT_EQ(autosave_enabled_get(), 0);
}

// ---- View hooks ----------------------------------------------------------------------

TEST(ViewHooks, ForwardToTheFrontEnd) {
  zt::scripted_engine_backend ui;
  // The scripted result differs from the argument 3 used below, which shows that view_zoom returns
  // the front end's answer and not its own argument.
  ui.set_zoom_result(7);
  wait_cursor_begin();
  EXPECT_EQ(ui.wait_cursor_depth(), 1);
  wait_cursor_end();
  EXPECT_EQ(ui.wait_cursor_depth(), 0);
  EXPECT_EQ(view_zoom(3), 7);
  birdseye_redraw();
  EXPECT_EQ(ui.hooks(), (std::vector<std::string>{"wait_cursor_begin", "wait_cursor_end",
                                                  "view_zoom 3", "birdseye_redraw"}));
  // The setter returns the state it replaces: 0 at first, then the 2 that was just set.
  EXPECT_EQ(view_zoom_state_set(2), 0);
  EXPECT_EQ(view_zoom_state_set(0), 2);
  EXPECT_TRUE(ui.cursor_shown());  // hidden around the change, shown again
}

TEST(ViewHooks, ZoomStateChangeHidesTheCursorAroundIt) {
  // A back end of its own, because the order of cursor and state calls matters here. It reports
  // the cursor as shown, so that there is something to hide: mode 2 comes before the change and
  // mode 1 after it.
  struct cursor_backend : host_backend {
    std::vector<std::string> calls;
    bool view_cursor_shown() override { return true; }
    void view_update_cursor(int mode) override {
      calls.push_back("cursor " + std::to_string(mode));
    }
    int view_zoom_state_set(int state) override {
      calls.push_back("state " + std::to_string(state));
      return 0;
    }
  } b;
  host_backend* old = host_set(&b);
  view_zoom_state_set(2);
  host_set(old);
  EXPECT_EQ(b.calls, (std::vector<std::string>{"cursor 2", "state 2", "cursor 1"}));
}

// ---- Information dialogs -------------------------------------------------------------------

TEST(InfoDialogs, EditCodeOpensTheOptionsSheet) {
  zt::scripted_engine_backend ui;
  dialog_services s;
  // One service answers for both dialogs: a null handle has code 17 and any other has 245, which
  // lets the test tell them apart without real pads.
  s.pad_code_of = [](pad_handle* p) { return p ? 245 : 17; };
  dialog_services_set(s);
  ui.close(engine_dialog::pad_info, ID_EDIT_PAD_CODE)
      .close(engine_dialog::via_info, ID_EDIT_VIA_CODE)
      .close(engine_dialog::pad_info, ID_OK);
  pad_info_dialog(nullptr);
  // Any non-null address will do, since the service above only tests the pointer and does not read
  // through it.
  via_info_dialog(reinterpret_cast<pad_handle*>(&ui));
  pad_info_dialog(nullptr);  // closed normally: no sheet
  // Pad sizes are on page 12 and via sizes on page 13, with via code 245 passed as 5. The last pad
  // dialog closes with OK and so has no sheet after it.
  EXPECT_EQ(ui.dialogs(), (std::vector<std::string>{"Pad info", "Options 12 17", "Via info",
                                                    "Options 13 5", "Pad info"}));
  dialog_services_set({});
}

std::vector<std::string> highlight_log;

TEST(InfoDialogs, ComponentHighlightedWhileOpen) {
  zt::scripted_engine_backend ui;
  highlight_log.clear();
  dialog_services s;
  s.cmp_highlight = [](cmp_rec*, bool on) { highlight_log.push_back(on ? "on" : "off"); };
  dialog_services_set(s);
  component_info_dialog(nullptr);  // closes by itself without a step
  EXPECT_EQ(highlight_log, (std::vector<std::string>{"on", "off"}));
  EXPECT_EQ(ui.dialogs(), std::vector<std::string>{"Component info"});
  dialog_services_set({});
}

TEST(InfoDialogs, SelectionAndOthers) {
  zt::scripted_engine_backend ui;
  // The scripted choices count from 0 and the function's results from 1, which leaves 0 free to
  // mean cancelled: choice 1 gives 2, choice 0 gives 1.
  ui.info_select(1).info_select(0).cancel(engine_dialog::info_object_select);
  EXPECT_EQ(choose_info_object("Pad", "Trace"), 2);
  EXPECT_EQ(choose_info_object("Pad", "Trace"), 1);
  EXPECT_EQ(choose_info_object("Pad", "Trace"), 0);
  board_status_dialog();
  net_info_dialog(12);
  trace_info_dialog(nullptr);
  polygon_info_dialog(nullptr);
  std::vector<std::string> d = ui.dialogs();
  ASSERT_EQ(d.size(), 7u);
  EXPECT_EQ(d[3], "Board status");
  EXPECT_EQ(d[4], "Net info 12");
  EXPECT_EQ(d[5], "Trace info");
  EXPECT_EQ(d[6], "Polygon info");
}

// ---- Editing dialogs --------------------------------------------------------------------------

TEST(EditDialogs, CancelledDialogsLeaveEveryOutput) {
  zt::scripted_engine_backend ui;
  ui.cancel(engine_dialog::create_text)
      .cancel(engine_dialog::change_text)
      .cancel(engine_dialog::specify_coord)
      .cancel(engine_dialog::area_select)
      .cancel(engine_dialog::change_pad);
  // Every output starts with a value of its own, so an output written in spite of the cancel would
  // show, even if it were only set to zero.
  char text[16] = "REF";
  int16_t h = 60, w = 50, t = 8;
  int layer = 3, rot = ANGLE_90;
  EXPECT_EQ(board_text_dialog(text, sizeof text, &h, &w, &t, &layer, &rot, 1), 0);
  EXPECT_STREQ(text, "REF");
  EXPECT_EQ(h, 60);
  EXPECT_EQ(w, 50);
  EXPECT_EQ(t, 8);
  EXPECT_EQ(layer, 3);
  EXPECT_EQ(rot, ANGLE_90);
  int sh = 1, sw = 2, st = 3, sr = 4;
  EXPECT_EQ(shape_text_dialog("T", &sh, &sw, &st, &sr), 0);
  EXPECT_EQ(sh + sw + st + sr, 10);
  int x = 5, y = 6;
  EXPECT_EQ(coord_dialog(&x, &y), 0);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 6);
  int option = 1;
  EXPECT_EQ(area_select_dialog(&option), 0);
  EXPECT_EQ(option, 1);
  EXPECT_EQ(pad_settings_dialog(nullptr), 0);
  EXPECT_EQ(ui.dialogs()[0], "Create text: REF");
}

TEST(EditDialogs, ConfirmedDialogsWriteTheirOutputs) {
  zt::scripted_engine_backend ui;
  // The steps are used up in the order of the calls below: the shape text dialog takes the first,
  // the board text dialog the second, then the coordinates and the area.
  ui.change_text([](change_text_fields& f) {
      EXPECT_DOUBLE_EQ(f.angle_deg, 45.0);
      f.height = 70;
      f.angle_deg = 90;
    })
      .create_text([](create_text_fields& f) {
        EXPECT_EQ(f.title_id, TITLE_CHANGE_TEXT);
        f.text = "A much";
        f.height = 40000;  // beyond 16 bits
        f.width = -70000;
        f.thickness = 12;
        f.layer = 2;
        f.angle_deg = 22.5;
      })
      .coord(100, -200)
      .area(2);
  int h = 1, w = 2, t = 3, r = ANGLE_45;
  EXPECT_EQ(shape_text_dialog("T", &h, &w, &t, &r), 1);
  EXPECT_EQ(h, 70);
  EXPECT_EQ(r, ANGLE_90);

  char text[8] = "A";
  int16_t bh = 1, bw = 2, bt = 3;
  int layer = 1, rot = 0;
  EXPECT_EQ(board_text_dialog(text, sizeof text, &bh, &bw, &bt, &layer, &rot, 0), 1);
  EXPECT_STREQ(text, "A much");
  // The 16-bit outputs are limited to their range and not cut to their low bits: 40000 becomes
  // 32767, where a plain conversion would give -25536, and -70000 becomes -32768.
  EXPECT_EQ(bh, 32767);
  EXPECT_EQ(bw, -32768);
  EXPECT_EQ(bt, 12);
  EXPECT_EQ(layer, 2);
  // 22.5 degrees at 64 units a degree is 1440, so angles between whole degrees survive.
  EXPECT_EQ(rot, 1440);

  int x = 0, y = 0;
  EXPECT_EQ(coord_dialog(&x, &y), 1);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, -200);
  int option = 0;
  EXPECT_EQ(area_select_dialog(&option), 1);
  EXPECT_EQ(option, 2);
}

// A text longer than the buffer holds is refused with a message, never cut:
// the dialog opens again with what was entered; cancelled then, nothing
// changes.
TEST(EditDialogs, AnOverLongBoardTextIsRefused) {
  zt::scripted_engine_backend ui;
  // The refusal text comes from the message files, which are loaded at engine start, and error_fmt
  // below needs the same files to build the expected text.
  engine_start();  // the message files
  ui.create_text([](create_text_fields& f) {
      f.text = "A much longer text";
      f.height = 90;
      f.angle_deg = 45;
    })
      .create_text([](create_text_fields& f) {
        EXPECT_EQ(f.text, "A much longer text");  // as entered
        EXPECT_EQ(f.height, 90);
        EXPECT_EQ(f.angle64, ANGLE_45);
        f.text = "Shorter";
      })
      .create_text([](create_text_fields& f) { f.text = "Still far too long"; })
      .cancel(engine_dialog::create_text);
  // Eight bytes hold seven characters and the terminator. "Shorter" has exactly seven and is the
  // longest that fits; the first entry has 18 and is refused.
  char text[8] = "A";
  int16_t h = 60, w = 50, t = 8;
  int layer = 1, rot = 0;
  EXPECT_EQ(board_text_dialog(text, sizeof text, &h, &w, &t, &layer, &rot, 1), 1);
  EXPECT_STREQ(text, "Shorter");
  EXPECT_EQ(h, 90);
  EXPECT_EQ(rot, ANGLE_45);
  // Exactly one message in this first call, whether it was shown as an error or as a warning. The
  // limit named in it is 7, the buffer size less the terminator.
  ASSERT_EQ(ui.errors().size() + ui.warnings().size(), 1u);
  const std::string shown = ui.errors().empty() ? ui.warnings()[0] : ui.errors()[0];
  EXPECT_EQ(shown, error_fmt(ERR_TEXT_TOO_LONG, 7));
  // Refused, then cancelled: the outputs stay.
  EXPECT_EQ(board_text_dialog(text, sizeof text, &h, &w, &t, &layer, &rot, 0), 0);
  EXPECT_STREQ(text, "Shorter");
  EXPECT_TRUE(ui.finished());
  engine_exit(0);
}

// ---- External programs ------------------------------------------------------------------------

// A back end without a window that starts programs for real and records boxes.
struct spawning_backend : host_backend {
  std::vector<std::string> errors;
  // Keeps the text of error boxes only and answers OK at once, so a test never waits for a person.
  int message_box(msgbox_kind kind, const char* text, const char*) override {
    if (kind == msgbox_kind::error) errors.emplace_back(text);
    return ID_OK;
  }
};

TEST(ProgramRun, MissingProgramShowsTheErrorWithCode2) {
  spawning_backend b;
  host_backend* old = host_set(&b);
  // The box gives the full path and the arguments joined by blanks, without quotes, so "a b" and
  // "-W" read as a b -W. Code 2 is the system's "no such file".
  EXPECT_EQ(program_run("no-such-converter", "/nonexistent/folder", nullptr, {"a b", "-W"}), 0);
  host_set(old);
  ASSERT_EQ(b.errors.size(), 1u);
  EXPECT_EQ(b.errors[0],
            "Failed to execute : /nonexistent/folder/no-such-converter \n\nParameters : a b -W\n"
            "Error code 2");
}

TEST(ProgramRun, ArgumentsArriveVerbatimWithoutAShell) {
  zt::TempDir dir;
  std::string out = dir.file("args.txt");
  // The helper writes each argument on its own line, then renames the file
  // into place so that the test never reads it half written.
  std::string script =
      dir.write("record.sh",
                "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.tmp\" && mv \"$0.tmp\" \"" + out + "\"\n");
  // The script is started directly and not handed to a shell, so it needs execute permission.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  spawning_backend b;
  host_backend* old = host_set(&b);
  // Each of these would be split, expanded, run or stripped of its quotes by a shell. Reaching the
  // script unchanged, one to a line, shows that none was involved.
  std::vector<std::string> args = {"my design.ddf", "-W", "$(touch pwned)", "a;b|c", "'q'"};
  EXPECT_EQ(
      program_run("record.sh", dir.path().string().c_str(), dir.path().string().c_str(), args), 1);
  host_set(old);
  EXPECT_TRUE(b.errors.empty());
  // The program runs on its own after program_run has returned, so the test waits for the renamed
  // file for up to 500 times 10 ms, about five seconds.
  for (int i = 0; i < 500 && !std::filesystem::exists(out); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(std::filesystem::exists(out));
  EXPECT_EQ(zt::TempDir::read(out), "my design.ddf\n-W\n$(touch pwned)\na;b|c\n'q'\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("pwned")));
}

TEST(ProgramRun, TextViewerFromTheEnvironment) {
  zt::scripted_engine_backend ui;
  const char* old_visual = std::getenv("VISUAL");
  const char* old_editor = std::getenv("EDITOR");
  // Copied into strings because the pointers from getenv may no longer be valid once setenv or
  // unsetenv has changed the variable.
  std::string keep_visual = old_visual ? old_visual : "",
              keep_editor = old_editor ? old_editor : "";
  // VISUAL is used before EDITOR, and xdg-open when neither is set. The two blanks here separate
  // words and do not produce an empty argument.
  setenv("VISUAL", "myview  --readonly", 1);
  EXPECT_EQ(text_view("/p/report.err"), 1);
  unsetenv("VISUAL");
  setenv("EDITOR", "ed", 1);
  text_view("/p/a b.con");
  unsetenv("EDITOR");
  text_view("/p/x.unc");
  EXPECT_EQ(ui.programs(), (std::vector<std::string>{"myview --readonly /p/report.err",
                                                     "ed /p/a b.con", "xdg-open /p/x.unc"}));
  if (old_visual) setenv("VISUAL", keep_visual.c_str(), 1);
  if (old_editor) setenv("EDITOR", keep_editor.c_str(), 1);
}

// The viewer's setting is split into words as a shell would split it
// (quotes, backslashes), and nothing in it is run or expanded; one that no
// shell could split is passed over for the next.
TEST(ProgramRun, TheViewerSettingIsSplitAsAShellSplitsWords) {
  struct recording_backend : host_backend {
    // Keeps the argument lists as vectors, since a joined string would not show where one word
    // ends and the next begins.
    std::vector<std::vector<std::string>> started;
    bool program_start(const std::vector<std::string>& argv, const std::string&,
                       int& error) override {
      started.push_back(argv);
      error = 0;
      return true;
    }
  } b;
  host_backend* old = host_set(&b);
  const char* old_visual = std::getenv("VISUAL");
  const char* old_editor = std::getenv("EDITOR");
  const std::string keep_visual = old_visual ? old_visual : "",
                    keep_editor = old_editor ? old_editor : "";
  unsetenv("VISUAL");
  // Five words: the quoted path with its blank, -c, "set ro" without its quotes, "a b" from the
  // escaped blank, and $HOME as plain text. The file to view is added as the sixth argument.
  setenv("EDITOR", "'/opt/my editor/bin/ed' -c \"set ro\" a\\ b $HOME", 1);
  EXPECT_EQ(text_view("/p/report.err"), 1);
  // The quote is never closed, so this setting cannot be split. It is passed over and EDITOR,
  // still set from above, is used for the second file.
  setenv("VISUAL", "\"unclosed -x", 1);
  EXPECT_EQ(text_view("/p/x.unc"), 1);
  // The back end and both variables are restored before the assertions, because a failed ASSERT
  // returns at once and would leave them changed for later tests.
  host_set(old);
  unsetenv("VISUAL");
  unsetenv("EDITOR");
  if (old_visual) setenv("VISUAL", keep_visual.c_str(), 1);
  if (old_editor) setenv("EDITOR", keep_editor.c_str(), 1);
  using argv = std::vector<std::string>;
  ASSERT_EQ(b.started.size(), 2u);
  EXPECT_EQ(b.started[0],
            (argv{"/opt/my editor/bin/ed", "-c", "set ro", "a b", "$HOME", "/p/report.err"}));
  EXPECT_EQ(b.started[1],
            (argv{"/opt/my editor/bin/ed", "-c", "set ro", "a b", "$HOME", "/p/x.unc"}));
}

}  // namespace
