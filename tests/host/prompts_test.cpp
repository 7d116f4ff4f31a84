// Message boxes, questions, the edit-bar prompt, the file dialog and the
// choice dialog.
#include "host/prompts.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/evq.h"
#include "host/keypre.h"
#include "host/pump.h"
#include "support/host/scripted_backend.h"

namespace {

// ---- Boxes and questions ------------------------------------------------------------

TEST(MessageBoxes, KindsAndCaption) {
  // A back end that records the caption.
  struct caption_backend : host_backend {
    std::vector<std::string> captions;
    std::vector<msgbox_kind> kinds;
    int message_box(msgbox_kind kind, const char* text, const char* caption) override {
      kinds.push_back(kind);
      captions.emplace_back(caption);
      return kind == msgbox_kind::yes_no ? ID_YES : ID_OK;
    }
  } b;
  host_backend* old = host_set(&b);
  EXPECT_EQ(msgbox_warning("w"), ID_OK);
  EXPECT_EQ(msgbox_error("e"), ID_OK);
  EXPECT_EQ(msgbox_yes_no("q"), ID_YES);
  host_set(old);
  ASSERT_EQ(b.kinds.size(), 3u);
  EXPECT_EQ(b.kinds[0], msgbox_kind::warning);
  EXPECT_EQ(b.kinds[1], msgbox_kind::error);
  EXPECT_EQ(b.kinds[2], msgbox_kind::yes_no);
  for (const std::string& c : b.captions) EXPECT_EQ(c, "QRV Zuroza");
}

TEST(Questions, YesAndNo) {
  zt::scripted_backend ui;
  ui.yes().no().no();
  int answer = 0;
  EXPECT_EQ(ask_yes_no("Delete it?", &answer), 0);
  EXPECT_EQ(answer, 'Y');
  answer = 'Y';
  EXPECT_EQ(ask_yes_no("Really?", &answer), 0);
  EXPECT_EQ(answer, 'N');
  EXPECT_EQ(ask_yes_no_msg(MSG_STOP_ROUTING, &answer), 0);  // the message file is not open
  EXPECT_EQ(answer, 'N');
  ASSERT_EQ(ui.questions().size(), 3u);
  EXPECT_EQ(ui.questions()[0], "Delete it?");
  EXPECT_EQ(ui.questions()[2], "MSG : 256");
}

// ---- Edit-bar prompt ----------------------------------------------------------------

class Prompt : public ::testing::Test {
 protected:
  void SetUp() override { keypre_install(0); }
  void TearDown() override {
    keypre_remove();
    prompt_services_set({});
  }
  zt::scripted_backend ui;
};

TEST_F(Prompt, UnchangedValueAcceptedWithEnter) {
  ui.key(KEY_ENTER);
  int32_t v = -5;
  EXPECT_EQ(edit_bar_prompt("Value", &v, 10, false), 2);
  EXPECT_EQ(v, -5);
  EXPECT_EQ(ui.prompts(), std::vector<std::string>{"Value"});
  // After the prompt: label and list cleared, bar hidden and disabled.
  EXPECT_EQ(ui.edit_bar_label(), "");
  EXPECT_EQ(ui.edit_bar_text(), "");
  EXPECT_FALSE(ui.edit_bar_visible());
  EXPECT_FALSE(ui.edit_bar_enabled());
}

TEST_F(Prompt, KindsShowAndReadBack) {
  // A double: three decimals shown, a decimal number read back.
  double d = 1.5;
  ui.run([&] { EXPECT_EQ(ui.edit_bar_text(), "1.500"); }).answer("2.25");
  EXPECT_EQ(edit_bar_prompt("d", &d, 20, false), 2);
  EXPECT_DOUBLE_EQ(d, 2.25);

  // 16-bit values get the low 16 bits of the number typed.
  int16_t s16 = 7;
  ui.run([&] { EXPECT_EQ(ui.edit_bar_text(), "7"); }).answer("70000");
  edit_bar_prompt("s", &s16, 10, false);
  EXPECT_EQ(s16, 4464);
  uint16_t u16 = 65535;
  ui.run([&] { EXPECT_EQ(ui.edit_bar_text(), "65535"); }).answer("65537");
  edit_bar_prompt("u", &u16, 10, false);
  EXPECT_EQ(u16, 1);

  // Unsigned 32 bits.
  uint32_t u32 = 0;
  ui.answer("4000000000");
  edit_bar_prompt("u32", &u32, 12, false);
  EXPECT_EQ(u32, 4000000000u);

  // A text reads back at most the maximum length.
  char text[6] = "ab";
  ui.run([&] {
      EXPECT_EQ(ui.edit_bar_text(), "ab");
      EXPECT_EQ(ui.edit_bar_limit(), 5);
    }).answer("abcdefgh");
  edit_bar_prompt("t", prompt_text{text}, 5, false);
  EXPECT_STREQ(text, "abcde");
  // A limited start shows at most the maximum length; an empty start shows nothing.
  char longer[16] = "0123456789";
  ui.run([&] { EXPECT_EQ(ui.edit_bar_text(), "0123"); }).key(KEY_ENTER);
  edit_bar_prompt("t6", prompt_text{longer, text_start::limited}, 4, false);
  EXPECT_STREQ(longer, "0123");
  char empty_start[8] = "old";
  ui.run([&] { EXPECT_EQ(ui.edit_bar_text(), ""); }).answer("new");
  edit_bar_prompt("t7", prompt_text{empty_start, text_start::empty}, 7, false);
  EXPECT_STREQ(empty_start, "new");
}

TEST_F(Prompt, CoordinateKindsUseTheRegisteredConversions) {
  prompt_services s;
  s.coord_to_text = [](int32_t v, int flag) {
    return std::string(flag ? "I " : "I +") + std::to_string(v / 12);
  };
  s.coord_from_text = [](const char* t, int32_t* v) {
    if (t[0] != 'I') return false;
    *v = std::atoi(t + 1) * 12;
    return true;
  };
  prompt_services_set(s);
  int32_t c = 120;
  ui.run([&] { EXPECT_EQ(ui.edit_bar_text(), "I 10"); }).answer("I25");
  EXPECT_EQ(edit_bar_prompt("x", prompt_coord{&c, coord_shown::as_signed}, 20, false), 2);
  EXPECT_EQ(c, 300);
  // Not a coordinate text: read as a plain integer.
  ui.answer("77");
  edit_bar_prompt("x", prompt_coord{&c}, 20, false);
  EXPECT_EQ(c, 77);
  // Design units make 'S' the sticky unit letter before the value is shown.
  static int design_letters;
  design_letters = 0;
  s.unit_letter_design = [] { ++design_letters; };
  prompt_services_set(s);
  ui.run([&] { EXPECT_EQ(ui.edit_bar_text(), "I 6"); }).key(KEY_ENTER);
  edit_bar_prompt("x", prompt_coord{&c, coord_shown::in_design_units}, 20, false);
  EXPECT_EQ(design_letters, 1);
  ui.key(KEY_ENTER);
  edit_bar_prompt("x", prompt_coord{&c, coord_shown::as_signed}, 20, false);
  EXPECT_EQ(design_letters, 1);
  // Without the conversions: plain decimal.
  c = 77;
  prompt_services_set({});
  ui.run([&] { EXPECT_EQ(ui.edit_bar_text(), "77"); }).key(KEY_ENTER);
  edit_bar_prompt("x", prompt_coord{&c, coord_shown::in_design_units}, 20, false);
  EXPECT_EQ(c, 77);
}

TEST_F(Prompt, EscapeLeavesTheValueAndClearsTheBar) {
  prompt_list_set(PROMPT_LIST_COMPONENTS);
  prompt_services s;
  s.for_each_component = [](void (*fn)(const char*, void*), void* ctx) {
    fn("U1", ctx);
    fn("R2", ctx);
  };
  prompt_services_set(s);
  ui.run([&] { EXPECT_EQ(ui.edit_bar_list().size(), 2u); }).type("99").key(KEY_ESC);
  int32_t v = 4;
  EXPECT_EQ(edit_bar_prompt(nullptr, &v, 10, false), 1);
  EXPECT_EQ(v, 4);
  EXPECT_EQ(input_cancelled(), 0);
  EXPECT_EQ(ui.edit_bar_label(), "");
  EXPECT_TRUE(ui.edit_bar_list().empty());
  EXPECT_EQ(ui.edit_bar_text(), "");
}

TEST_F(Prompt, WindowCommandCancelsThePrompt) {
  ui.command("File/Save");
  int32_t v = 4;
  EXPECT_EQ(edit_bar_prompt("v", &v, 10, false), 1);
  EXPECT_EQ(v, 4);
  EXPECT_EQ(input_cancelled(), 1);
  input_cancel_set(0);
}

TEST_F(Prompt, StopFlagEndsThePrompt) {
  ui.run([] { input_stop = 1; });
  int32_t v = 4;
  EXPECT_EQ(edit_bar_prompt("v", &v, 10, false), 1);
  EXPECT_EQ(v, 4);
  input_stop = 0;
}

int pass_key(int code) { return code; }

TEST_F(Prompt, LeftButtonAcceptsAndOtherKeysAreIgnored) {
  keypre_bind(KEY_LBUTTON, pass_key);  // as the start-up key table has it
  ui.key(KEY_PGUP).type("12").key(KEY_LBUTTON);
  int32_t v = 0;
  EXPECT_EQ(edit_bar_prompt("v", &v, 10, false), 513);
  EXPECT_EQ(v, 12);
}

TEST_F(Prompt, PickedItemAnswersAtOnce) {
  prompt_list_set(PROMPT_LIST_NETS);
  prompt_services s;
  s.for_each_net = [](void (*fn)(const char*, void*), void* ctx) {
    fn("GND", ctx);
    fn("", ctx);  // a net without a name
    fn("VCC", ctx);
  };
  prompt_services_set(s);
  ui.pick_item(1);
  char net[21] = "";
  EXPECT_EQ(edit_bar_prompt("net", prompt_text{net}, 20, false), 2);
  EXPECT_STREQ(net, "VCC");
}

TEST_F(Prompt, KeypadStarTypesAStar) {
  ui.type("12").key(KEY_PAD_STAR).key('3').key(KEY_ENTER);
  char text[16] = "";
  EXPECT_EQ(edit_bar_prompt("t", prompt_text{text}, 15, false), 2);
  EXPECT_STREQ(text, "12*3");
}

int fake_star_handler(int) { return 1; }

TEST_F(Prompt, KeyBindingsDuringAndAfter) {
  keypre_bind(258, fake_star_handler);
  ui.run([] {
      keypre_handler h = keypre_bind(258, nullptr);
      EXPECT_NE(h, nullptr);
      EXPECT_NE(h, fake_star_handler);  // the prompt's own swallowing handler
      EXPECT_EQ(h(258), 0);
      keypre_bind(258, h);
      EXPECT_EQ(keypre_dispatch(KEY_PAD_STAR), '*');
    }).key(KEY_ENTER);
  int32_t v = 0;
  edit_bar_prompt("v", &v, 10, false);
  // Keypad '*' stays a star; 258 and 264 are unbound again.
  EXPECT_EQ(keypre_dispatch(KEY_PAD_STAR), '*');
  EXPECT_EQ(keypre_bind(258, nullptr), nullptr);
  EXPECT_EQ(keypre_bind(264, nullptr), nullptr);

  // keep_pointer: 258 and 264 are left alone.
  keypre_bind(264, fake_star_handler);
  ui.key(KEY_ENTER);
  edit_bar_prompt("v", &v, 10, true);
  EXPECT_EQ(keypre_bind(264, nullptr), fake_star_handler);
}

int suspends = 0, shows = 0;

TEST_F(Prompt, PointerTrackingSuspendedAndCursorShownAgain) {
  prompt_services s;
  s.input_ptr_suspend = [] { return ++suspends, 0; };
  s.crsh_show = [] { ++shows; };
  prompt_services_set(s);
  ui.key(KEY_ENTER).key(KEY_ENTER);
  int32_t v = 0;
  edit_bar_prompt("v", &v, 10, false);
  edit_bar_prompt("v", &v, 10, true);
  EXPECT_EQ(suspends, 1);
  EXPECT_EQ(shows, 2);
}

TEST_F(Prompt, TextBufferLimitIsChecked) {
  char text[8] = "x";
  // Nothing is asked for an impossible maximum length.
  EXPECT_EQ(edit_bar_prompt("t", prompt_text{text}, 0, false), 1);
  EXPECT_EQ(edit_bar_prompt("t", prompt_text{text}, 512, false), 1);
  EXPECT_EQ(edit_bar_prompt("t", static_cast<int32_t*>(nullptr), 10, false), 1);
  EXPECT_TRUE(ui.prompts().empty());
  EXPECT_STREQ(text, "x");
}

TEST_F(Prompt, ShapeListsLeaveOutTheBoardAndUsedShapes) {
  prompt_services s;
  s.for_each_shape = [](void (*fn)(const char*, bool, void*), void* ctx) {
    fn("DIP14", true, ctx);
    fn("BOARD", false, ctx);
    fn("SO8", false, ctx);
  };
  prompt_services_set(s);
  prompt_list_set(PROMPT_LIST_SHAPES);
  prompt_list_fill();
  EXPECT_EQ(ui.edit_bar_list(), (std::vector<std::string>{"DIP14", "SO8"}));
  prompt_list_set(PROMPT_LIST_UNUSED_SHAPES);
  prompt_list_fill();
  EXPECT_EQ(ui.edit_bar_list(), std::vector<std::string>{"SO8"});
  // The choice is reset by every prompt.
  ui.key(KEY_ENTER);
  int32_t v = 0;
  edit_bar_prompt("v", &v, 10, true);
  prompt_list_fill();
  EXPECT_TRUE(ui.edit_bar_list().empty());
}

// ---- File dialog -----------------------------------------------------------------------

TEST(FileDialog, FilterOffersBothCasesAndEveryFile) {
  EXPECT_EQ(file_filter_build("DDF|.net|*.plc"),
            "*.DDF|*.DDF;*.ddf|*.net|*.net;*.NET|*.plc|*.plc;*.PLC|All files(*)|*||");
  EXPECT_EQ(file_filter_build("*.Lib"), "*.Lib|*.Lib;*.lib;*.LIB|All files(*)|*||");
  EXPECT_EQ(file_filter_build(""), "All files(*)|*||");
  EXPECT_EQ(file_filter_build(nullptr), "All files(*)|*||");
  EXPECT_EQ(file_filter_build("|ntl|"), "*.ntl|*.ntl;*.NTL|All files(*)|*||");
}

TEST(FileDialog, TitleRule) {
  EXPECT_EQ(file_title_build("Open design"), "Open design");
  EXPECT_EQ(file_title_build("Open netlist;*.net"), "Open netlist file ?");
  EXPECT_EQ(file_title_build(std::string(200, 'a').c_str()), std::string(127, 'a'));
  EXPECT_EQ(file_title_build(nullptr), "");
}

TEST(FileDialog, ChosenCancelledAndTooLong) {
  zt::scripted_backend ui;
  std::string longp = "/home/user/" + std::string(150, 'd') + "/board.ddf";
  ui.file("/tmp/board.ddf").file_cancel().file(longp).file(longp);

  char path[128] = "old";
  EXPECT_EQ(file_dialog(MSG_OPEN_DESIGN_FILE, path, sizeof path, "/tmp", "DDF"), 0);
  EXPECT_STREQ(path, "/tmp/board.ddf");
  EXPECT_EQ(file_choose(path, sizeof path, "/tmp", "DDF", 0, MSG_OPEN_DESIGN_FILE), 1);
  EXPECT_STREQ(path, "/tmp/board.ddf");
  // A path longer than the buffer is refused, never cut.
  EXPECT_EQ(file_ask(0, MSG_OPEN_DESIGN_FILE, path, sizeof path, "/tmp", "DDF"), 1);
  EXPECT_STREQ(path, "/tmp/board.ddf");
  ASSERT_EQ(ui.errors().size(), 1u);
  EXPECT_NE(ui.errors()[0].find(longp), std::string::npos);
  // A string takes it whole.
  std::string sp;
  EXPECT_EQ(file_choose(sp, "/tmp", "DDF", 0, MSG_OPEN_DESIGN_FILE), 0);
  EXPECT_EQ(sp, longp);
  EXPECT_EQ(ui.dialogs().size(), 4u);
}

// ---- Choice dialog -----------------------------------------------------------------------

int32_t widths[32], clearances[32];

class Choice : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 32; ++i) widths[i] = clearances[i] = 0;
    prompt_services s;
    s.trc_code_width = [](int c) { return c >= 0 && c < 32 ? widths[c] : -1; };
    s.trc_code_clearance = [](int c) { return c >= 0 && c < 32 ? clearances[c] : -1; };
    s.via_code_list = [] {};
    s.via_code_name = [](int slot, std::string* name) {
      if (slot >= 2) return false;
      *name = "Via " + std::to_string(240 + slot);
      return true;
    };
    prompt_services_set(s);
  }
  void TearDown() override { prompt_services_set({}); }
};

TEST_F(Choice, TraceCodesListPositionsNotCodes) {
  widths[0] = 15;
  clearances[0] = 11;
  widths[5] = 60;
  clearances[5] = 15;
  widths[7] = 80;  // no clearance: not listed
  bool filled = false;
  std::vector<std::string> lines = choice_lines(CHOICE_TRACE_CODES, &filled);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(filled);
  EXPECT_EQ(lines[0], "code:  0, width:       15, clearance:       11");
  EXPECT_EQ(lines[1], "code:  5, width:       60, clearance:       15");

  zt::scripted_backend ui;
  ui.choose(1).choice_cancel();
  int index = 0;
  EXPECT_EQ(choice_dialog(MSG_TRACE_CODE, &index, CHOICE_TRACE_CODES), 0);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(choice_dialog(MSG_TRACE_CODE, &index, CHOICE_TRACE_CODES_1), -1);
  EXPECT_EQ(index, 1);
}

TEST_F(Choice, NoTraceCodesGivesTheDisabledLine) {
  bool filled = true;
  std::vector<std::string> lines = choice_lines(CHOICE_TRACE_CODES, &filled);
  EXPECT_EQ(lines, std::vector<std::string>{"No trace codes available"});
  EXPECT_FALSE(filled);
  zt::scripted_backend ui;
  ui.choose(0);
  int index = 3;
  EXPECT_EQ(choice_dialog(MSG_TRACE_CODE, &index, CHOICE_TRACE_CODES), 0);
  EXPECT_EQ(index, -1);
}

TEST_F(Choice, ViaCodesAndCorners) {
  bool filled = false;
  EXPECT_EQ(choice_lines(CHOICE_VIA_CODES, &filled),
            (std::vector<std::string>{"Calculated via code", "Via 240", "Via 241"}));
  EXPECT_TRUE(filled);
  EXPECT_EQ(choice_lines(CHOICE_CORNERS, &filled),
            (std::vector<std::string>{"Normal", "Upper-Right", "Lower-Right", "Lower-Left",
                                      "Upper-Left"}));
  zt::scripted_backend ui;
  ui.choose(4);
  int index = 0;
  EXPECT_EQ(choice_dialog(MSG_VIA_CODE, &index, CHOICE_CORNERS), 0);
  EXPECT_EQ(index, 4);
}

}  // namespace
