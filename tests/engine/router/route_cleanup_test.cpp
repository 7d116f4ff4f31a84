// The first clean-up over router-laid copper: other nets and unmarked copper
// are left alone, checked through the copper dump and the editing oracles (no
// new clearance violation, the nets' connectivity unchanged). The jog removal
// itself is not finished (see route_cleanup.h) and has no test yet.
#include "engine/router/route_cleanup.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/flag_bits.h"
#include "engine/db/nets.h"
#include "engine/db/router_opts.h"
#include "engine/db/trc.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/router/route_profile.h"
#include "support/engine/check_boards.h"
#include "support/engine/edit_oracles.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

class RouteCleanup : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    grid_size = 20;
    board_min = {-2000, -2000};
    board_max = {4000, 4000};
    sig = net_new("SIG", 0);
    other = net_new("OTHER", 0);
    route_profile_set('O');
  }
  void TearDown() override {
    EXPECT_TRUE(no_borrowed_bit_left());
    engine_exit(0);
  }

  // Runs the clean-up inside one edit record, as a run does; checks the
  // oracles and answers the copper dump.
  std::string clean() {
    const drc_findings before = drc_findings_now(dir.path().string());
    const net_groups nets = net_groups_now();
    {
      edit_scope edit;
      EXPECT_EQ(route_cleanup(), 1);
      edit.commit();
    }
    EXPECT_EQ(new_violations(before, drc_findings_now(dir.path().string())), "");
    EXPECT_EQ(connectivity_loss(nets, net_groups_now()), "");
    return dump_copper();
  }

  scripted_engine_backend ui;
  board_builder b;
  TempDir dir;
  uint32_t sig = 0, other = 0;
};

TEST_F(RouteCleanup, OtherNetsAndUnmarkedCopperStay) {
  struct stay_case {
    const char* name;
    bool second_net;
    bool marked;
  } cases[] = {
      {"runs of two nets", true, true},
      {"copper not laid by the router", false, false},
  };
  for (const stay_case& c : cases) {
    SCOPED_TRACE(c.name);
    design_new();
    b = check_tech();
    board_min = {-2000, -2000};
    board_max = {4000, 4000};
    sig = net_new("SIG", 0);
    other = net_new("OTHER", 0);
    // Copper stored while a run is in progress carries the router's mark.
    autoroute_flag = c.marked ? 1 : 0;
    b.net(sig).code(0).seg(0, 0, 1000, 0);
    b.net(c.second_net ? other : sig).code(0).seg(0, 60, 1000, 60);
    autoroute_flag = 0;
    const std::string before = dump_copper();
    EXPECT_EQ(clean(), before);
  }
}

}  // namespace
}  // namespace zt
