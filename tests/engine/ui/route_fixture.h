// The fixture of the trace mode and routing tests: the engine started with
// the check technology (trace code 0 20 wide, clearance 10; code 1 40 wide,
// clearance 15; pad codes TH, SMD, VIA), net SIG (default code 1) with
// through-hole pads, a painted view over -1200..2000, the routing angle one
// straight leg (the clicked point is the point) and no snapping.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../edit/via_test_boards.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/disp/highl.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "engine/ui/route.h"
#include "engine/ui/trace_mode.h"
#include "host/evq.h"
#include "host/pump.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/check_boards.h"
#include "support/engine/edit_oracles.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {

class RouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    start();
  }
  // The same with four layers and the spans {0, 1}, {2, 3}, {0, 3}.
  void four() {
    engine_exit(0);
    engine_start();
    design_new();
    four_layers();  // the builder's tables stay those of check_tech(4)
    start();
  }
  void start() {
    grid_size = 20;
    drc_marks_init();
    pad_services_set({});  // stand-in components: no pin names
    sig = net_new("SIG", 1);
    gnd = net_new("GND", 0);
    routing_angle_set(2);
    point_snap_set(0);
    rule_level = 0;
    guide_line_on = 0;
    ui.set_view_mapping(-1200, -1200, 1000);
  }
  void TearDown() override {
    input_stop = 0;
    routing_angle_set(1);
    engine_exit(0);
  }

  // Paints the view (after the board is built).
  void paint() { ui.paint(); }
  // Trace mode on, the command, trace mode off (as the front end runs it).
  int route(int (*command)(), command_session& s) {
    EXPECT_EQ(trace_mode_enter(), 1);
    const int r = s.run(command);
    trace_mode_exit();
    return r;
  }
  static std::string dump() { return dump_copper() + dump_pads(); }
  // The copper lines of the dump only.
  static std::string copper() { return dump_copper(); }
  drc_findings findings() { return drc_findings_now(dir.path().string()); }

  scripted_engine_backend ui;
  board_builder b;
  uint32_t sig = 0, gnd = 0;
  TempDir dir;
};

// The handler bound to a key now (the table is left as it was).
inline keypre_handler bound(int code) {
  const keypre_handler h = key_bind(code, nullptr);
  key_bind(code, h);
  return h;
}

// Every code that trace mode and routing bind, with F7..F10.
inline std::vector<int> mode_codes() {
  return {KEY_PAD_PLUS,   KEY_PAD_MINUS,  KEY_MBUTTON, key_f(3), key_f(5), KEY_CTRL_F3, KEY_CTRL_F5,
          key_shift_f(5), key_shift_f(3), key_f(7),    key_f(8), key_f(9), key_f(10)};
}

inline std::vector<keypre_handler> key_table() {
  std::vector<keypre_handler> out;
  for (int code : mode_codes()) out.push_back(bound(code));
  return out;
}

}  // namespace zt
