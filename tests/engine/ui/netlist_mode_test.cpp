// The netlist editor's mode: entering and leaving, nets created and chosen
// by name, and the scripted pick loops that add pins to the current net and
// take them out, checked on the pads' nets, the canonical dump and the
// screen.
#include "engine/ui/netlist_mode.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/netlist_edit.h"
#include "engine/engine_life.h"
#include "engine/ui/modes.h"
#include "engine/ui/trace_mode.h"
#include "host/evq.h"
#include "host/keypre.h"
#include "libs/pelib/msgcat.h"
#include "msg_ids.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"

namespace zt {
namespace {

keypre_handler bound(int code) {
  const keypre_handler h = key_bind(code, nullptr);
  key_bind(code, h);
  return h;
}

// R1 and U1 (through-hole pins at -100 and +100 of their centre): A holds
// R1.1 and U1.1, B holds R1.2, U1.2 has no net; a via of A at (300, 300).
class NetlistMode : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    a = net_new("A", 2);
    bn = net_new("B", 1);
    b.shape({"R2", {{"1", TH, -100, 0}, {"2", TH, 100, 0}}, {}, {}, {}});
    b.component("R1", "R2", 0, 0).component("U1", "R2", 600, 0);
    b.pin_net("R1", 0, a).pin_net("U1", 0, a).pin_net("R1", 1, bn);
    b.net(a).via(300, 300, VIA);
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
    before = dump_design();
  }
  void TearDown() override { engine_exit(0); }

  // Each pin's net name ("-" for none): R1.1 R1.2 U1.1 U1.2.
  static std::string pin_nets() {
    std::string out;
    for (const auto& [x, y] : {std::pair{-100, 0}, {100, 0}, {500, 0}, {700, 0}}) {
      pad_handle* h = pad_at(x, y);
      const net_rec* r = h ? net_by_number(h->pad->net) : nullptr;
      out += (r && r->name[0]) ? r->name : "-";
      out += " ";
      pad_handle_free(h);
    }
    return out;
  }
  // One pick loop inside the mode, as the menu commands run it.
  int picks(int (*loop)()) {
    command_session s(ui);
    const int r = s.run([loop] {
      if (!netlist_mode_enter()) return 0;
      const int result = loop();
      cmd_finish_call();
      return result;
    });
    last_questions = s.count(MSG_MOVE_PAD_TO_NET);
    return r;
  }

  scripted_engine_backend ui;
  board_builder b;
  std::string before;
  uint32_t a = 0, bn = 0;
  int last_questions = 0;
};

TEST_F(NetlistMode, EnterAndExit) {
  engine_mode = MODE_TRACE;
  EXPECT_EQ(netlist_mode_enter(), 0) << "another mode is on";
  EXPECT_EQ(engine_mode, MODE_TRACE);
  EXPECT_EQ(cmd_finish_get(), nullptr);
  engine_mode = MODE_NONE;

  EXPECT_EQ(netlist_mode_enter(), 1);
  EXPECT_EQ(engine_mode, MODE_NET);
  EXPECT_EQ(cmd_finish_get(), &netlist_mode_exit);
  ASSERT_NE(bound(key_f(3)), nullptr);
  EXPECT_EQ(bound(key_f(3))(key_f(3)), KEY_ESC) << "F3 ends a pick like Esc";
  EXPECT_EQ(netlist_mode_enter(), 1) << "already on";
  EXPECT_EQ(cmd_finish_call(), 1);
  EXPECT_EQ(engine_mode, MODE_NONE);
  EXPECT_EQ(bound(key_f(3)), nullptr);
}

TEST_F(NetlistMode, EnteringTakesTheRememberedNetsCode) {
  ASSERT_EQ(netlist_set_net("a"), 1);
  ASSERT_EQ(netlist_mode_enter(), 1);
  EXPECT_EQ(netlist_new_net_code(), 2);
  cmd_finish_call();
  net_delete(a);
  ASSERT_EQ(netlist_mode_enter(), 1);
  EXPECT_EQ(netlist_new_net_code(), 1) << "the remembered net is gone";
  EXPECT_STREQ(netlist_current_name(), "");
  cmd_finish_call();
}

TEST_F(NetlistMode, CreateNormalisesAndRefusesWithTheirErrors) {
  command_session s(ui);
  EXPECT_EQ(s.run([] { return netlist_create_net("  my clk ", 3); }), 1);
  std::string key = "MY_CLK";
  const uint32_t clk = net_num_by_name(key.data());
  ASSERT_NE(clk, uint32_t{NO_NET});
  EXPECT_EQ(net_by_number(clk)->flags, 3);
  EXPECT_EQ(netlist_current_net(), clk);
  EXPECT_TRUE(s.shown(MSG_NET_LABEL, message_channel::status));

  struct refusal {
    const char* name;
    int error;
    const char* remembered;  // an existing name is not kept
  };
  const refusal refusals[] = {{"b", ERR_NET_EXISTS.number, ""},
                              {"   ", ERR_NO_SUCH_NET.number, "   "}};
  for (const refusal& r : refusals) {
    const std::string dump = dump_design();
    EXPECT_EQ(s.run([&] { return netlist_create_net(r.name, 1); }), 0) << r.name;
    EXPECT_EQ(s.numbers(message_channel::box), std::vector<int>{r.error}) << r.name;
    EXPECT_EQ(netlist_current_net(), clk) << "the current net stays";
    EXPECT_EQ(dump_design(), dump);
    EXPECT_STREQ(netlist_current_name(), r.remembered) << r.name;
  }
}

TEST_F(NetlistMode, SetNetIgnoresCaseAndAnUnknownNameLeavesNoNet) {
  EXPECT_EQ(netlist_set_net("b"), 1);
  EXPECT_EQ(netlist_current_net(), bn);
  EXPECT_STREQ(netlist_current_name(), "B");
  EXPECT_EQ(netlist_set_net("NONE"), 0);
  EXPECT_EQ(netlist_current_net(), uint32_t{NO_NET});
  // Without a current net the pick loops ask nothing and change nothing.
  EXPECT_EQ(picks(netlist_pins_add), 1);
  EXPECT_EQ(dump_design(), before);
}

TEST_F(NetlistMode, AddPinsAsksBeforeTakingAPadFromAnotherNet) {
  ASSERT_EQ(netlist_set_net("B"), 1);
  bool highlighted = false;
  // U1.2 (no net) joins at once; R1.1 (net A) only after a Yes; U1.1 (net
  // A) stays after a No; the via, empty space and R1.2 (already B) are
  // passed over; F3 ends.
  ui.click(700, 0)
      .run([&] { highlighted = hl_net == bn; })
      .click(-100, 0)
      .yes()
      .click(500, 0)
      .no()
      .click(300, 300)
      .click(900, 900)
      .click(100, 0)
      .key(key_f(3));
  EXPECT_EQ(picks(netlist_pins_add), 1);
  EXPECT_TRUE(highlighted);
  EXPECT_EQ(last_questions, 2);
  EXPECT_EQ(pin_nets(), "B B A B ");
  EXPECT_EQ(hl_net, uint32_t{NO_NET}) << "the highlight ends with the loop";
  EXPECT_EQ(engine_mode, MODE_NONE);
  EXPECT_TRUE(no_borrowed_bit_left());
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(NetlistMode, RemovePinsTakesOnlyPadsOfTheCurrentNet) {
  ASSERT_EQ(netlist_set_net("A"), 1);
  // R1.2 (B) and U1.2 (none) stay, R1.1 leaves A; Esc ends.
  ui.click(100, 0).click(700, 0).click(-100, 0).click(300, 300).key(KEY_ESC);
  EXPECT_EQ(picks(netlist_pins_remove), 1);
  EXPECT_EQ(last_questions, 0);
  EXPECT_EQ(pin_nets(), "- B A - ");
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(NetlistMode, CancelledAtOnceChangesNothing) {
  ASSERT_EQ(netlist_set_net("A"), 1);
  ui.click(0, 0, KEY_RBUTTON);
  EXPECT_EQ(picks(netlist_pins_add), 1);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(engine_mode, MODE_NONE);
}

TEST_F(NetlistMode, StatusTextsNameTheNet) {
  ASSERT_EQ(netlist_set_net("A"), 1);
  netlist_status(1);
  EXPECT_NE(ui.status().find(message_fmt(MSG_ADD_PINS_TO_NET, std::string("A"))),
            std::string::npos);
  netlist_status(2);
  EXPECT_NE(ui.status().find(message_fmt(MSG_REMOVE_PINS_FROM_NET, std::string("A"))),
            std::string::npos);
  netlist_status(0);
  EXPECT_EQ(ui.status().rfind(message_fmt(MSG_NET_LABEL, std::string("A")), 0), 0u);
}

}  // namespace
}  // namespace zt
