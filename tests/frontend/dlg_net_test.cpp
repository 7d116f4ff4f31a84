// The Highlight net dialog: the net it starts on, Apply keeping it open,
// OK and Cancel, the "Highlight pins" option left as it was, and a design
// without nets.
#include "frontend/dlg_net.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <string>

#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "engine/engine_life.h"
#include "engine/ui/trace_mode.h"
#include "frontend/dlg_support.h"
#include "frontend/dlg_trace.h"
#include "frontend/qt_text.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/scripted_engine_backend.h"

namespace {

using zt::click;
using zt::run_modal;
using zt::text_of;
using H = CHighlightNetDlg;

void choose_text(CDialogBase& d, int id, const char* text) {
  auto* c = d.Item<QComboBox>(id);
  ASSERT_NE(c, nullptr);
  const int i = c->findText(text);
  ASSERT_GE(i, 0) << text;
  c->setCurrentIndex(i);
  emit c->activated(i);
}

class NetDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    highlighted_net = NO_NET;
    net_b = net_new("B", 0);
    net_a = net_new("A", 0);
  }
  void TearDown() override {
    highlighted_net = NO_NET;
    engine_exit(0);
  }
  zt::scripted_engine_backend ui;
  uint32_t net_a = 0, net_b = 0;
};

TEST_F(NetDialogs, HighlightNetAppliesOkAndCancelAndKeepsThePinOption) {
  for (int pins : {0, 1}) {
    SCOPED_TRACE(pins);
    highlight_pins_set(pins);
    highlighted_net = NO_NET;
    H dlg;
    // Nothing highlighted: the first net in name order; Apply highlights it
    // and the dialog stays; then B with OK.
    EXPECT_EQ(run_modal(dlg,
                        [&](CDialogBase& d) {
                          EXPECT_EQ(text_of(d, H::IDC_NET), "A");
                          click(d, H::IDC_APPLY);
                          EXPECT_TRUE(d.isVisible());
                          EXPECT_EQ(highlighted_net, net_a);
                          choose_text(d, H::IDC_NET, "B");
                          click(d, ID_OK);
                        }),
              ID_OK);
    EXPECT_EQ(highlighted_net, net_b);
    EXPECT_EQ(highlight_pins_get(), pins);
    // The next showing starts on the highlighted net; Cancel changes nothing.
    EXPECT_EQ(run_modal(dlg,
                        [&](CDialogBase& d) {
                          EXPECT_EQ(text_of(d, H::IDC_NET), "B");
                          choose_text(d, H::IDC_NET, "A");
                          click(d, ID_CANCEL);
                        }),
              ID_CANCEL);
    EXPECT_EQ(highlighted_net, net_b);
  }
}

TEST_F(NetDialogs, HighlightNetWithoutNetsHighlightsNothing) {
  nets_clear();
  H dlg;
  EXPECT_EQ(run_modal(dlg,
                      [](CDialogBase& d) {
                        EXPECT_EQ(text_of(d, H::IDC_NET), DLG_NO_NETS);
                        EXPECT_FALSE(d.GetDlgItem(H::IDC_NET)->isEnabled());
                        click(d, H::IDC_APPLY);
                        click(d, ID_OK);
                      }),
            ID_OK);
  EXPECT_EQ(highlighted_net, uint32_t{NO_NET});
  EXPECT_EQ(net_highlight_show(4711), 0);
  EXPECT_EQ(highlighted_net, uint32_t{NO_NET});
}

}  // namespace
