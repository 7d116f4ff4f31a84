// Chamfering trace corners: the chamfer size from the chamfer grid and the
// grid, the corners left alone (short legs, a third trace, a pad the cut
// points leave, a failing clearance check), a staircase made one diagonal,
// a second run that changes nothing, the dialog's mil list, and seeded
// random boards against the editing oracles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/trc.h"
#include "host/status.h"
#include "trace_bulk_fixture.h"

namespace zt {
namespace {

using Chamfer = TraceBulk;
using strings = std::vector<std::string>;

TEST(ChamferList, MilTextsAreRounded) {
  char buffer[16];
  EXPECT_STREQ(chamfer_mil_text(2, 60, buffer), "100 mil");
  EXPECT_STREQ(chamfer_mil_text(1, 60, buffer), "50 mil");
  // 1 x 50 x 10 / 12 = 41.67: rounded, not cut.
  EXPECT_STREQ(chamfer_mil_text(1, 50, buffer), "42 mil");
  EXPECT_STREQ(chamfer_mil_text(6, 25, buffer), "125 mil");
}

TEST_F(Chamfer, TheChamferGridIsTheGridWhileNoDistanceIsSet) {
  grid_size = 60;
  EXPECT_EQ(chamfer_grid(), 60);
  chamfer_distance = 120;
  EXPECT_EQ(chamfer_grid(), 120);
}

TEST_F(Chamfer, CornersAndTheirChamfers) {
  struct row {
    const char* what;
    int32_t distance;  // chamfer_distance (0: the grid, 60)
    std::vector<pt> trace;
    strings expected;
  };
  const std::vector<pt> corner = {{0, 0}, {600, 0}, {600, 600}};
  const row rows[] = {
      {"two long legs: g on each",
       0,
       corner,
       {"L1 N1 (0,0)-(540,0)", "L1 N1 (540,0)-(600,60)", "L1 N1 (600,60)-(600,600)"}},
      {"factor 2: 120",
       120,
       corner,
       {"L1 N1 (0,0)-(480,0)", "L1 N1 (480,0)-(600,120)", "L1 N1 (600,120)-(600,600)"}},
      // Steps of 180 with g = 120: the walk chamfers the upper corner first;
      // the lower corner's cut point would then lie past the end of the leg
      // that chamfer left (60 long), so it keeps its right angle instead of
      // crossing the first diagonal.
      {"a cut point past a shortened leg",
       120,
       {{0, 0}, {180, 0}, {180, 180}, {360, 180}},
       {"L1 N1 (0,0)-(180,0)", "L1 N1 (180,0)-(180,60)", "L1 N1 (180,60)-(300,180)",
        "L1 N1 (300,180)-(360,180)"}},
      // Steps of 90 with g = 120 cut 30 from each leg: the cut points of two
      // corners are no 45-degree line apart, so no diagonal runs over two
      // steps; every corner gets its own 45-degree piece, each joined end to
      // end with the legs' rests (nothing off the angle, no stub left).
      {"a staircase whose cut points lie off one diagonal",
       120,
       {{-300, 0}, {0, 0}, {0, 90}, {90, 90}, {90, 180}, {180, 180}, {180, 270}, {480, 270}},
       {"L1 N1 (-30,0)-(0,30)", "L1 N1 (-300,0)-(-30,0)", "L1 N1 (0,30)-(0,60)",
        "L1 N1 (0,60)-(30,90)", "L1 N1 (120,180)-(150,180)", "L1 N1 (150,180)-(180,210)",
        "L1 N1 (180,210)-(180,240)", "L1 N1 (180,240)-(210,270)", "L1 N1 (210,270)-(480,270)",
        "L1 N1 (30,90)-(60,90)", "L1 N1 (60,90)-(90,120)", "L1 N1 (90,120)-(90,150)",
        "L1 N1 (90,150)-(120,180)"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trc_store_clear();
    chamfer_distance = r.distance;
    b.on(1).net(1);
    for (size_t i = 0; i + 1 < r.trace.size(); ++i)
      b.seg(r.trace[i].x, r.trace[i].y, r.trace[i + 1].x, r.trace[i + 1].y);
    ui.paint();
    conn_dirty = 0;
    EXPECT_EQ(trc_chamfer(), 1);
    EXPECT_EQ(pieces(), r.expected);
    EXPECT_EQ(conn_dirty, 1);  // copper changed: never the settings-only mask
    EXPECT_TRUE(no_borrowed_bit_left());
    EXPECT_EQ(screen_check(ui), "");
    // A second run changes nothing.
    const std::string once = dump();
    trc_chamfer();
    EXPECT_EQ(dump(), once);
  }
}

TEST_F(Chamfer, CornersThatKeepTheirRightAngle) {
  struct row {
    const char* what;
    std::function<void(board_builder&)> build;
  };
  const row rows[] = {
      {"a leg no longer than the grid",
       [](board_builder& bb) { bb.on(1).net(1).seg(0, 0, 600, 0).seg(600, 0, 600, 60); }},
      {"a T-junction",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 600, 0).seg(600, 0, 600, 600).seg(600, -600, 600, 0);
       }},
      {"a via at the corner that the cut points leave",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 600, 0).seg(600, 0, 600, 600).via(600, 0, VIA);
       }},
      {"the diagonal too close to another net",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 600, 0).seg(600, 0, 600, 600);
         bb.net(2).seg(565, 35, 565, 36);
       }},
      {"another trace code",
       [](board_builder& bb) { bb.on(1).net(1).seg(0, 0, 600, 0).code(1).seg(600, 0, 600, 600); }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trc_store_clear();
    pad_store_clear();
    r.build(b);
    b.code(0);
    const std::string before = dump();
    EXPECT_EQ(trc_chamfer(), 1);
    EXPECT_EQ(dump(), before);
    EXPECT_TRUE(no_borrowed_bit_left());
  }
}

TEST_F(Chamfer, ACornerOnAPadIsChamferedWhenACutPointStaysOnIt) {
  chamfer_distance = 20;  // within the through-hole pad's radius of 30
  b.on(1).net(1).seg(0, 0, 600, 0).seg(600, 0, 600, 600).pad(600, 0, fake_cmp(), 0, TH);
  trc_chamfer();
  EXPECT_EQ(pieces(),
            (strings{"L1 N1 (0,0)-(580,0)", "L1 N1 (580,0)-(600,20)", "L1 N1 (600,20)-(600,600)"}));
}

// A leg stored again after its corner is cut is joined with the collinear
// piece of its net that meets it, so no two pieces are left that could be
// one.
TEST_F(Chamfer, AShortenedLegIsJoinedWithTheCollinearPieceItMeets) {
  b.on(1).net(1).seg(-300, 0, 0, 0).seg(0, 0, 600, 0).seg(600, 0, 600, 600);
  ui.paint();
  trc_chamfer();
  EXPECT_EQ(pieces(), (strings{"L1 N1 (-300,0)-(540,0)", "L1 N1 (540,0)-(600,60)",
                               "L1 N1 (600,60)-(600,600)"}));
  EXPECT_EQ(joinable_pairs(), "");
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

TEST_F(Chamfer, AStaircaseBecomesOneDiagonal) {
  chamfer_distance = 120;  // steps of 120 on the 60 grid
  b.on(1).net(1);
  b.seg(0, 0, 120, 0).seg(120, 0, 120, 120).seg(120, 120, 240, 120).seg(240, 120, 240, 240);
  b.seg(240, 240, 360, 240);
  ui.paint();
  command_session s(ui);
  EXPECT_EQ(s.run([] { return trc_chamfer(); }), 1);
  EXPECT_TRUE(s.shown(MSG_CHAMFERING, message_channel::status));
  EXPECT_EQ(pieces(),
            (strings{"L1 N1 (0,0)-(60,0)", "L1 N1 (300,240)-(360,240)", "L1 N1 (60,0)-(300,240)"}));
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

// The findings after a chamfer that were not there before; a leg the
// chamfer shortened, or joined with a collinear piece of its net, is
// reported again with new ends. (Straight copper only shrinks or joins; new
// copper is diagonal and reported as such.)
std::string new_findings(const drc_findings& before, const drc_findings& after) {
  return new_violations_off_old_lines(before, after, false);
}

// The diagonal pieces on the board.
int diagonals() {
  int n = 0;
  trc_for_each(
      0, TRC_D45 | TRC_D135,
      [](trc_handle*, void* context) {
        ++*static_cast<int*>(context);
        return 0;
      },
      &n);
  return n;
}

class ChamferRandom : public TraceBulk, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(ChamferRandom, NoViolationNoLostConnectionNoBitLeft) {
  // Pads of four nets joined by L-shaped traces, stray copper, and for
  // every third seed a plane.
  random_conn_board(GetParam(), 30, 40);
  const drc_findings before = findings();
  // The board is built without joining; the chamfer's pieces are joined,
  // so it never leaves more joinable pairs than it found.
  const auto lines = [](const std::string& t) { return std::count(t.begin(), t.end(), '\n'); };
  const auto joinable_before = lines(joinable_pairs());
  const net_groups groups = net_groups_now();
  ui.paint();
  EXPECT_EQ(trc_chamfer(), 1);
  EXPECT_GT(diagonals(), 0) << "no corner chamfered";
  // (The screen first: the batch check changes what a redraw shows.)
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_EQ(new_findings(before, findings()), "");
  EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "");
  EXPECT_EQ(trc_store_check(), std::string());
  EXPECT_TRUE(no_borrowed_bit_left());
  EXPECT_LE(lines(joinable_pairs()), joinable_before);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ChamferRandom, ::testing::Range(1u, 21u));

}  // namespace
}  // namespace zt
