// Asking for a net: a typed name, an empty answer (the choice list, or none
// when empty means none), the all-nets text, an unknown name, a cancel, and
// a click on copper, on a via or on empty board (error and asked again).
#include "engine/ui/net_ask.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/engine_life.h"
#include "host/backend.h"
#include "host/evq.h"
#include "libs/rtl/basetypes.h"
#include "msg_ids.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/host/scripted_backend.h"

namespace {

struct NetAsk : ::testing::Test {
  zt::scripted_backend host;
  uint32_t gnd = 0, vcc = 0;
  char text[NET_NAME_MAX + 1] = "";
  void SetUp() override {
    engine_start();
    zt::board_builder b = zt::check_tech(2);
    vcc = net_new("VCC", 0);
    gnd = net_new("GND", 0);
    b.on(1).net(vcc).seg(0, 0, 400, 0).net(gnd).via(0, 300, zt::VIA);
    cur_layer = 1;
  }
  void TearDown() override { engine_exit(0); }
  uint32_t ask(int empty_means_none = 0) { return net_ask(MSG_CHOOSE_NET, text, empty_means_none); }
};

TEST_F(NetAsk, TypedAnswers) {
  host.answer(" gnd ");
  EXPECT_EQ(ask(), gnd);
  EXPECT_STREQ(text, "GND");

  text[0] = '\0';
  host.answer(message_text(MSG_FILTER_NET_ALL));
  EXPECT_EQ(ask(), NET_ASK_ALL);

  host.answer("NOPE");
  EXPECT_EQ(ask(), NO_NET);
  ASSERT_FALSE(host.errors().empty() && host.warnings().empty());

  host.key(KEY_ESC);
  EXPECT_EQ(ask(), NO_NET);
  EXPECT_STREQ(text, "ESC");
}

// An empty answer: none without a list when empty means none; otherwise
// the list in name order (GND before VCC), cancelled, chosen, or confirmed
// without a line (the first net of the order).
TEST_F(NetAsk, EmptyAnswer) {
  host.answer("");
  text[0] = '\0';
  EXPECT_EQ(ask(1), NO_NET);

  host.answer("").choose(1);
  text[0] = '\0';
  EXPECT_EQ(ask(), vcc);
  host.answer("").choice_cancel();
  text[0] = '\0';
  EXPECT_EQ(ask(), NO_NET);
  host.answer("").choose(-1);
  text[0] = '\0';
  EXPECT_EQ(ask(), gnd);
}

TEST_F(NetAsk, NoNetsToChoose) {
  nets_clear();
  EXPECT_EQ(net_choose(), NO_NET);
}

// A click on copper gives its net; on a via the via's; on empty board the
// error and the question again.
TEST_F(NetAsk, ClickAtTheCursor) {
  host.click(200, 0);
  EXPECT_EQ(ask(), vcc);
  host.click(0, 300);
  EXPECT_EQ(ask(), gnd);
  host.clear_log();
  host.click(900, 900).answer("VCC");
  EXPECT_EQ(ask(), vcc);
  EXPECT_EQ(host.prompts().size(), 2u);
  const std::string no_copper = error_text(ERR_NO_TRACE_PAD_OR_VIA);
  bool shown = false;
  for (const auto& list : {host.errors(), host.warnings()})
    for (const std::string& s : list) shown |= s.find("No trace, pad or via") != std::string::npos;
  EXPECT_TRUE(shown) << no_copper;
}

}  // namespace
