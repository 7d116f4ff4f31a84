// The fixture of the bulk trace tools' tests: the engine started with the
// check technology (trace code 0 20 wide, clearance 10; code 1 40 wide,
// clearance 15; pad codes TH, SMD, VIA), a painted view over -1200..2000,
// and small readers of the copper.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/dump.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/trace_bulk.h"
#include "engine/edit/trace_edit.h"
#include "engine/engine_life.h"
#include "engine/ui/trace_mode.h"
#include "libs/graph/geom.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/check_boards.h"
#include "support/engine/edit_oracles.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/random_board.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {

class TraceBulk : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    grid_size = 60;
    drc_marks_init();
    pad_services_set({});  // stand-in components: no pin names
    ui.set_view_mapping(-1200, -1200, 1000);
  }
  void TearDown() override {
    trc_modify_state_reset();
    chamfer_reset();
    trace_delete_reset();
    engine_exit(0);
  }

  // The straight segments and vectors as "L<layer> N<net> (x1,y1)-(x2,y2)",
  // arcs as "L<layer> N<net> arc (cx,cy) r start..end", polygons as
  // "L<layer> N<net> poly", sorted.
  static std::vector<std::string> pieces() {
    std::vector<std::string> out;
    trc_for_each(
        0, TRC_ALL,
        [](trc_handle* h, void* context) {
          auto* o = static_cast<std::vector<std::string>*>(context);
          std::string s = "L" + std::to_string(h->layer) + " N" + std::to_string(h->rec->net);
          const int kind = h->kind & ~TRC_UNSTORED;
          int32_t x1, y1, x2, y2;
          if (kind == TRC_ARC) {
            const garc* a = static_cast<const trc_arc*>(h->rec)->arc;
            s += " arc (" + std::to_string(a->cx) + "," + std::to_string(a->cy) + ") r" +
                 std::to_string(a->r) + " " + std::to_string(a->start) + ".." +
                 std::to_string(a->end);
          } else if (kind == TRC_POLY) {
            s += " poly";
          } else if (trc_seg_ends(h, &x1, &y1, &x2, &y2)) {
            s += " (" + std::to_string(x1) + "," + std::to_string(y1) + ")-(" + std::to_string(x2) +
                 "," + std::to_string(y2) + ")";
          }
          o->push_back(s);
          return 0;
        },
        &out);
    std::sort(out.begin(), out.end());
    return out;
  }

  static std::string dump() { return dump_copper() + dump_pads(); }

  void random(uint32_t seed, random_board_options o) {
    o.pad_mix = random_pads::plain;
    o.th = TH;
    o.smd = SMD;
    o.via = VIA;
    o.cmp = fake_cmp();
    random_board(seed, o);
  }

  drc_findings findings() { return drc_findings_now(dir.path().string()); }

  scripted_engine_backend ui;
  board_builder b;
  TempDir dir;
};

}  // namespace zt
