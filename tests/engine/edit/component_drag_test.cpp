// Dragging a component with its traces (component mode's Drag): the traces
// on both layers follow the pads, one grid step and several, without a lost
// connection or a new violation and with the screen equal to a fresh
// redraw; a drag onto a taken place that the user does not retry leaves the
// design as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/trc_rel.h"
#include "engine/edit/edit_record.h"
#include "engine/ui/component_mode.h"
#include "engine/ui/modes.h"
#include "host/evq.h"
#include "trace_bulk_fixture.h"

namespace zt {
namespace {

// R1 at (0, 0) with pins at (-120, 0) and (120, 0); U1 at (0, -600). Net A
// runs on layer 1 from R1's first pin left, down and back to U1's first pin;
// net B runs on layer 2 straight down from R1's second pin to U1's second.
class ComponentDrag : public TraceBulk {
 protected:
  void SetUp() override {
    TraceBulk::SetUp();
    cmp_pad_services_register();  // real components: pins by name
    ASSERT_EQ(net_new("A", 0), 0u);
    ASSERT_EQ(net_new("B", 0), 1u);
    b.shape({"R2",
             {{"1", TH, -120, 0}, {"2", TH, 120, 0}},
             {{-180, -60}, {180, -60}, {180, 60}, {-180, 60}, {-180, -60}},
             {},
             {}});
    b.component("R1", "R2", 0, 0).component("U1", "R2", 0, -600);
    b.pin_net("R1", 0, 0).pin_net("U1", 0, 0).pin_net("R1", 1, 1).pin_net("U1", 1, 1);
    b.on(1).net(0).seg(-600, 0, -120, 0).seg(-600, -600, -600, 0).seg(-600, -600, -120, -600);
    b.on(2).net(1).seg(120, -600, 120, 0);
    ui.paint();
  }
  void TearDown() override {
    component_mode_reset();
    TraceBulk::TearDown();
  }

  // Drags R1 to (x, y) through the command; the number of moves made.
  int drag_to(int32_t x, int32_t y, bool retry_answer = false) {
    EXPECT_EQ(component_mode_enter(), 1);
    command_session s(ui);
    ui.answer("R1").click(x, y);
    if (retry_answer) ui.no();
    ui.key(KEY_ESC).key(KEY_ESC);
    EXPECT_EQ(s.run(component_drag), 1);
    EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
    EXPECT_EQ(cmd_finish_call(), 0);
    return 1;
  }
};

struct drag_case {
  const char* name;
  int32_t x, y;
};

class ComponentDragTo : public ComponentDrag, public ::testing::WithParamInterface<drag_case> {};

TEST_P(ComponentDragTo, TheTracesOnBothLayersFollowThePads) {
  const drag_case r = GetParam();
  const net_groups groups = net_groups_now();
  const std::string pieces_before = ::testing::PrintToString(pieces());
  const int refreshes = ui.hook_count("view_refresh");
  drag_to(r.x, r.y);
  // Copper erased under a component outline took the outline's pixels:
  // the front end was asked to repaint that box, and does.
  if (ui.hook_count("view_refresh") != refreshes) ui.paint();
  const cmp_rec* r1 = cmp_by_name("R1");
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(r1->x, r.x);
  EXPECT_EQ(r1->y, r.y);
  EXPECT_NE(::testing::PrintToString(pieces()), pieces_before);
  // The copper of each net reaches each pin at its new place.
  for (const int32_t px : {r.x - 120, r.x + 120}) {
    pad_handle* pin = pad_at(px, r.y);
    ASSERT_NE(pin, nullptr) << px;
    EXPECT_GE(pad_conn_count(pin), 1) << px << "\n" << dump();
    pad_handle_free(pin);
  }
  EXPECT_EQ(screen_check(ui), "") << dump();
  EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "") << dump();
  EXPECT_TRUE(no_borrowed_bit_left());
  EXPECT_EQ(trc_drag_active(), 0);
}

// The clearance check writes its findings and marks: it runs last.
TEST_P(ComponentDragTo, NoNewViolation) {
  const drag_case r = GetParam();
  const drc_findings before = findings();
  drag_to(r.x, r.y);
  EXPECT_EQ(cmp_by_name("R1")->x, r.x);
  EXPECT_EQ(new_violations(before, findings()), "") << dump();
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ComponentDragTo,
    ::testing::Values(drag_case{"OneStepUp", 0, 60}, drag_case{"OneStepRight", 60, 0},
                      drag_case{"OneStepDown", 0, -60}, drag_case{"AFewStepsUpAndRight", 180, 240},
                      drag_case{"AFewStepsDown", 0, -240}),
    [](const ::testing::TestParamInfo<drag_case>& i) { return std::string(i.param.name); });

TEST_F(ComponentDrag, ADragOntoATakenPlaceNotRetriedChangesNothing) {
  const std::string before = dump_design();
  const uint64_t marks = edit_stats_get().marks;
  drag_to(0, -600, true);  // onto U1; "try one unit right?" answered No
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(edit_stats_get().marks, marks);
  EXPECT_TRUE(no_borrowed_bit_left());
  EXPECT_EQ(screen_check(ui), "");
}

}  // namespace
}  // namespace zt
