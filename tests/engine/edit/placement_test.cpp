// The placement aids on small boards: force vectors (pads inside their nets'
// extents pull nowhere, pads on an extent's edge pull toward the net's mean
// pin), histogram cells (cell width, span counting, unset extents, nets
// beside the board), the nearest-pin rubber lines (chained per net, drawn
// and erased leaving the screen as a redraw makes it), and the moved
// component's lines following it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/disp/disp_state.h"
#include "engine/edit/component_edit.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/files/board_outline.h"
#include "engine/ui/component_mode.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/check_boards.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"

namespace zt {
namespace {

screen_check_options mid_command() {
  screen_check_options o;
  o.command_ended = false;
  return o;
}

// A board 2400 by 1200 from (0, 0); shapes of two and three through-hole
// pins 200 apart.
class PlacementAids : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    board_min = {0, 0};
    board_max = {2400, 1200};
    board_outline_rect();  // the outline over that extent
    b.shape({"P2", {{"1", TH, -100, 0}, {"2", TH, 100, 0}}, {}, {}, {}});
    b.shape({"P3", {{"1", TH, -200, 0}, {"2", TH, 0, 0}, {"3", TH, 200, 0}}, {}, {}, {}});
    ASSERT_EQ(net_new("N0", 0), 0u);
    ASSERT_EQ(net_new("N1", 0), 1u);
    ASSERT_EQ(net_new("EMPTY", 0), 2u);
    ui.set_view_mapping(-600, -600, 2000);
  }
  void TearDown() override {
    disp_flag_set(DISP_FORCE_VECTORS, 0);
    disp_flag_set(DISP_HISTOGRAMS, 0);
    component_mode_reset();
    engine_exit(0);
  }

  scripted_engine_backend ui;
  board_builder b;
};

TEST_F(PlacementAids, ForceVectorsPullTowardNetsWhoseExtentDoesNotHoldThePad) {
  // N0: C1's first pin (200, 200), R1's first pin (1100, 600), C2's second
  // pin (2300, 1000). R1's pin lies strictly inside N0's extent; C1's and
  // C2's pins lie on its edges. R1's second pin has no net.
  b.component("C1", "P2", 300, 200).component("R1", "P2", 1200, 600);
  b.component("C2", "P2", 2200, 1000);
  b.pin_net("C1", 0, 0).pin_net("R1", 0, 0).pin_net("C2", 1, 0);
  net_extents_recompute();
  disp_flag_set(DISP_FORCE_VECTORS, 1);
  ui.paint();
  force_vec_update();

  const cmp_rec* r1 = cmp_by_name("R1");
  EXPECT_EQ(r1->force_x, 1200) << "inside every extent: the pad centroid";
  EXPECT_EQ(r1->force_y, 600);
  // Mean of N0's pins: ((200 + 1100 + 2300) / 3, (200 + 600 + 1000) / 3).
  const net_rec* n0 = net_by_number(0);
  ASSERT_EQ(n0->pins, 3);
  const int32_t mx = 3600 / 3, my = 1800 / 3;
  const cmp_rec* c1 = cmp_by_name("C1");
  EXPECT_EQ(c1->force_x, (300 + mx) / 2);
  EXPECT_EQ(c1->force_y, (200 + my) / 2);
  const cmp_rec* c2 = cmp_by_name("C2");
  EXPECT_EQ(c2->force_x, (2200 + mx) / 2);
  EXPECT_EQ(c2->force_y, (1000 + my) / 2);
  EXPECT_EQ(screen_check(ui), "");

  // Off: nothing recomputed.
  disp_flag_set(DISP_FORCE_VECTORS, 0);
  cmp_rec* moved = cmp_by_name("C1");
  moved->force_x = 7;
  force_vec_update();
  EXPECT_EQ(moved->force_x, 7);
}

TEST_F(PlacementAids, HistogramCellsCountTheNetsSpanningThem) {
  // N0 from x 100 to 500 (cells 0 and 1), y 200 to 700 (rows 0 and 1);
  // N1 set by hand far beside the board on both sides; EMPTY has no pins.
  b.component("C1", "P2", 200, 200).component("C2", "P2", 600, 700);
  b.pin_net("C1", 0, 0).pin_net("C2", 0, 0);
  net_extents_recompute();
  net_rec* n1 = net_by_number(1);
  n1->min_x = -50000;
  n1->max_x = 60000;
  n1->min_y = -9000;
  n1->max_y = 250;  // rows 0 .. 1 (250 / 240 = 1), clamped below
  disp_flag_set(DISP_HISTOGRAMS, 1);
  ui.paint();
  histo_update();
  const histo_cells h = histo_counts();
  ASSERT_EQ(h.columns.size(), 11u) << "2400 wide: 2400 / 240 + 1 cells";
  ASSERT_EQ(h.rows.size(), 6u);
  std::vector<int> columns(11, 1);  // N1 over every column of the board
  columns[0] = columns[1] = 2;
  EXPECT_EQ(h.columns, columns);
  EXPECT_EQ(h.rows, (std::vector<int>{2, 1, 0, 0, 0, 0}));
  EXPECT_EQ(screen_check(ui), "");

  // An extent unset on one side is not counted.
  n1->max_y = NO_POINT;
  histo_update();
  EXPECT_EQ(histo_counts().columns[5], 0);
  EXPECT_EQ(screen_check(ui), "");
  histo_free();
  EXPECT_TRUE(histo_counts().columns.empty());
}

TEST_F(PlacementAids, NearestPinLinesChainEachNetsPins) {
  // X's three pins on N0; N0 also on Y's first pin near X's first pin and
  // on Z's pin farther off; X is the component moved.
  b.component("X", "P3", 1000, 600).component("Y", "P2", 700, 900);
  b.component("Z", "P2", 2000, 200);
  b.pin_net("X", 0, 0).pin_net("X", 1, 0).pin_net("X", 2, 0);
  b.pin_net("Y", 0, 0).pin_net("Z", 1, 0);
  ui.paint();
  cmp_rec* x = cmp_by_name("X");
  EXPECT_EQ(move_rats_toggle(x), 1);
  const std::vector<move_rat_line> lines = move_rats_lines();
  ASSERT_EQ(lines.size(), 3u);
  // First pin (800, 600) to Y's first pin (600, 900); then each pin to the
  // pin before it.
  EXPECT_EQ(lines[0].x1, 800);
  EXPECT_EQ(lines[0].x2, 600);
  EXPECT_EQ(lines[0].y2, 900);
  EXPECT_EQ(lines[1].x1, 1000);
  EXPECT_EQ(lines[1].x2, 800);
  EXPECT_EQ(lines[2].x1, 1200);
  EXPECT_EQ(lines[2].x2, 1000);
  EXPECT_EQ(screen_check(ui, mid_command()), "") << "an overlay a redraw puts back";
  EXPECT_EQ(move_rats_toggle(x), 0);
  EXPECT_TRUE(move_rats_lines().empty());
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(PlacementAids, NetlessPinsAndLonePinsDrawNothing) {
  b.component("X", "P2", 1000, 600).component("Y", "P2", 400, 600);
  b.pin_net("X", 0, 1);  // N1 only on X
  ui.paint();
  cmp_rec* x = cmp_by_name("X");
  EXPECT_EQ(move_rats_toggle(x), 1);
  EXPECT_TRUE(move_rats_lines().empty());
  EXPECT_EQ(move_rats_toggle(x), 0);
  EXPECT_EQ(screen_check(ui), "");
}

std::string extents() {
  std::string out;
  for (uint32_t n = 0; n < net_count; ++n) {
    const net_rec* r = net_by_number(n);
    if (!r || r->pins == 0) continue;
    out += std::to_string(n) + ": " + std::to_string(r->min_x) + " " + std::to_string(r->max_x) +
           " " + std::to_string(r->min_y) + " " + std::to_string(r->max_y) + " " +
           std::to_string(r->sum_x) + " " + std::to_string(r->sum_y) + " " +
           std::to_string(r->pins) + "\n";
  }
  return out;
}

TEST_F(PlacementAids, StepsKeepThePinExtentsOfAFullRebuild) {
  // X's pins on the edges of N0 and N1; each step moves them off and on.
  b.component("X", "P3", 200, 600).component("Y", "P2", 1200, 300);
  b.component("Z", "P2", 2000, 1000).component("W", "P2", 900, 100);
  b.pin_net("X", 0, 0).pin_net("X", 2, 1).pin_net("Y", 0, 0).pin_net("Z", 1, 0);
  b.pin_net("W", 1, 1).pin_net("Y", 1, 1);
  ui.paint();
  cmp_rec* x = cmp_by_name("X");
  move_rats_toggle(x);
  place_rotation = 0;
  const int32_t places[][2] = {{1600, 800}, {300, 200}, {2200, 1100}, {200, 600}};
  for (const auto& p : places) {
    ASSERT_EQ(cmp_move_to(x, p[0], p[1], 0), 1);
    const std::string stepped = extents();
    const std::vector<move_rat_line> lines = move_rats_lines();
    net_extents_recompute();
    EXPECT_EQ(stepped, extents()) << "at " << p[0] << ", " << p[1];
    // The lines as a fresh draw finds them.
    move_rats_toggle(x);
    move_rats_toggle(x);
    ASSERT_EQ(move_rats_lines().size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(move_rats_lines()[i].x2, lines[i].x2);
  }
  // A component placed in between: the next step gathers the pins again.
  move_rats_toggle(x);
  b.component("V", "P2", 600, 900).pin_net("V", 0, 0);
  ui.paint();
  move_rats_toggle(x);
  ASSERT_EQ(cmp_move_to(x, 700, 600, 0), 1);
  const std::string stepped = extents();
  net_extents_recompute();
  EXPECT_EQ(stepped, extents());
  move_rats_toggle(x);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(PlacementAids, MoveStepRedrawsTheLinesAtTheNewPlaceAndUpdatesTheAids) {
  b.component("X", "P2", 1000, 600).component("Y", "P2", 400, 600);
  b.pin_net("X", 0, 0).pin_net("Y", 1, 0);
  // Force vectors in XOR: a solid erase wipes what lies beneath a mark
  // until the next redraw.
  draw_modes &= ~(1u << DM_FORCE_VECTORS);
  disp_flag_set(DISP_FORCE_VECTORS, 1);
  disp_flag_set(DISP_HISTOGRAMS, 1);
  ui.paint();
  cmp_rec* x = cmp_by_name("X");
  move_rats_toggle(x);
  place_rotation = 0;
  EXPECT_EQ(cmp_move_to(x, 1600, 800, 0), 1);
  const std::vector<move_rat_line> lines = move_rats_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].x1, 1500);
  EXPECT_EQ(lines[0].y1, 800);
  EXPECT_EQ(lines[0].x2, 500);
  EXPECT_EQ(histo_counts().columns[2], 1) << "N0 now spans 500 .. 1500";
  EXPECT_EQ(histo_counts().columns[6], 0);
  EXPECT_EQ(x->force_x, (1600 + (500 + 1500) / 2) / 2);
  EXPECT_EQ(screen_check(ui, mid_command()), "");
  move_rats_toggle(x);
  EXPECT_EQ(edit_depth(), 0);
  EXPECT_EQ(screen_check(ui), "");
  draw_modes_parse();
}

}  // namespace
}  // namespace zt
