// Dragging a segment: the grid snap of a free extent, the drags that do
// nothing, neighbours joined again (tees, end neighbours, pads, slides along
// a diagonal), obstacles pushed by one spacing in whole grid steps (also in a
// chain), refused drags that leave the design as it was, the drag switch and
// the rebuild mark, and the screen after each drag.
#include "engine/edit/drag.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/flag_bits.h"
#include "engine/db/pads.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_rel.h"
#include "engine/edit/edit_record.h"
#include "trace_bulk_fixture.h"

namespace zt {
namespace {

using strings = std::vector<std::string>;

TEST(DragExtentSnap, EndsOffTheGridMoveInwards) {
  struct row {
    const char* what;
    int32_t s[4];  // the segment
    int32_t f[4];  // the free extent
    int32_t want[4];
  };
  const row rows[] = {
      {"horizontal: both ends inwards", {0, 0, 240, 0}, {35, 0, 205, 0}, {60, 0, 180, 0}},
      {"an end equal to the segment's own stays", {0, 0, 245, 0}, {35, 0, 245, 0}, {60, 0, 245, 0}},
      {"on the grid already", {0, 0, 240, 0}, {60, 0, 180, 0}, {60, 0, 180, 0}},
      {"vertical", {10, -300, 10, 0}, {10, -290, 10, -25}, {10, -240, 10, -60}},
      {"negative values", {-300, 5, 0, 5}, {-205, 5, -35, 5}, {-180, 5, -60, 5}},
      {"diagonal lower end in x", {0, 0, 300, 300}, {35, 35, 300, 300}, {60, 60, 300, 300}},
      {"diagonal higher end", {0, 0, 300, 300}, {0, 0, 275, 275}, {0, 0, 240, 240}},
      {"D135 end", {0, 300, 300, 0}, {35, 265, 300, 0}, {60, 240, 300, 0}},
      {"any other segment", {0, 0, 300, 100}, {35, 12, 205, 68}, {35, 12, 205, 68}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    int32_t f[4] = {r.f[0], r.f[1], r.f[2], r.f[3]};
    drag_extent_snap(r.s[0], r.s[1], r.s[2], r.s[3], &f[0], &f[1], &f[2], &f[3], 60);
    EXPECT_EQ(std::vector<int32_t>(f, f + 4), std::vector<int32_t>(r.want, r.want + 4));
  }
}

class Drag : public TraceBulk {
 protected:
  void SetUp() override {
    TraceBulk::SetUp();
    drag_reset();
    // Tracks 12 wide with clearance 10 on the 60 grid.
    trc_code_width_set(0, 12);
    trc_code_clearance_set(0, 10);
    tech_changed();
  }
  void TearDown() override {
    drag_reset();
    TraceBulk::TearDown();
  }
  // Runs the drag with the screen painted before, and checks what every
  // drag must leave: no borrowed bit, no rebuild mark, the switch off, a
  // consistent store and screen.
  int drag(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int layer = 1) {
    ui.paint();
    const int r = trc_drag(x0, y0, x1, y1, layer);
    // A refused drag that had drawn rolls back, and the rollback asks the
    // front end for a full repaint.
    if (!r) ui.paint();
    EXPECT_TRUE(no_borrowed_bit_left());
    EXPECT_EQ(flag_bits_count(FLAG_COPPER, TRC_DRAG_DONE), 0);
    EXPECT_EQ(trc_drag_active(), 0);
    EXPECT_EQ(trc_store_check(), std::string());
    EXPECT_EQ(screen_check(ui), "");
    return r;
  }
  // A board, a drag on it from (x0, y0) to (x1, y1) that must move, and the
  // copper it must leave.
  struct drag_row {
    const char* what;
    std::function<void(board_builder&)> build;
    int32_t x0, y0, x1, y1;
    strings expected;
  };
  // Each row on a board of its own, with the editing oracles: no joinable
  // pair left, no net connected worse, no new clearance violation.
  template <size_t n>
  void expect_drags(const drag_row (&rows)[n]) {
    for (const drag_row& r : rows) {
      SCOPED_TRACE(r.what);
      trc_store_clear();
      pad_store_clear();
      r.build(b);
      const net_groups groups = net_groups_now();
      const drc_findings found = findings();
      EXPECT_EQ(drag(r.x0, r.y0, r.x1, r.y1), 1);
      EXPECT_EQ(pieces(), r.expected);
      EXPECT_EQ(joinable_pairs(), "");
      EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "");
      EXPECT_EQ(new_violations_off_old_lines(found, findings(), true), "");
    }
  }
};

// The free-extent test on a horizontal segment (0,0)-(600,0) dragged to
// y = 60 whose end 1 joins a 45-degree piece of its net; that piece's line
// meets the moved line at x = 60, so a narrowed end 1 can be given back.
TEST_F(Drag, TheFreeExtentTest) {
  struct row {
    const char* what;
    int32_t lo, hi;    // the corridor along S
    int32_t flo, fhi;  // the free extent along S
    int want;
    int32_t want_lo, want_hi;  // the extent after the test
  };
  const row rows[] = {
      {"the whole moved segment", 300, 300, 0, 600, 1, 0, 600},
      {"a long extent: end 1 given back", 300, 300, 120, 600, 1, 0, 600},
      {"a short extent holding the grab point: given back, long", 130, 130, 120, 150, 1, 0, 150},
      {"a short extent beside the grab point: refused", 100, 100, 120, 150, 0, 120, 150},
      {"a long extent beside the grab point: kept as it is", 100, 100, 120, 300, 1, 120, 300},
      {"an extent turned inside out by the snap", 150, 150, 180, 120, 0, 180, 120},
      {"a corridor without a grid step to spare", 130, 140, 120, 150, 0, 120, 150},
      {"a corridor with a step to spare", 200, 240, 120, 300, 1, 0, 300},
  };
  b.on(1).net(1).seg(0, 0, 600, 0).seg(-120, -120, 0, 0);
  trc_handle* s = trc_find_near_net(300, 0, 1, 1, 1, -1, TRC_HOR);
  ASSERT_NE(s, nullptr);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    drag_job j{};
    j.seg = s;
    j.kind = TRC_HOR;
    j.layer = 1;
    j.net = 1;
    j.code = 0;
    j.sx1 = 0, j.sy1 = 0, j.sx2 = 600, j.sy2 = 0;
    j.mx1 = 0, j.my1 = 60, j.mx2 = 600, j.my2 = 60;
    j.axis = 2;
    j.off = 60;
    j.mode = DRAG_SEGMENT;
    j.x = r.lo, j.y = 60;
    j.lo = r.lo, j.hi = r.hi;
    j.fx1 = r.flo, j.fy1 = 60, j.fx2 = r.fhi, j.fy2 = 60;
    EXPECT_EQ(drag_extent_ok(&j), r.want);
    EXPECT_EQ(j.fx1, r.want_lo);
    EXPECT_EQ(j.fx2, r.want_hi);
  }
  trc_handle_free(s);
}

TEST_F(Drag, DragsThatDoNothing) {
  b.on(1).net(1).seg(0, 0, 600, 0).seg(300, 0, 300, 300);
  const std::string before = dump();
  EXPECT_EQ(drag(100, 0, 160, 0), 0) << "a horizontal segment dragged in x";
  EXPECT_EQ(drag(100, 0, 100, 0), 0) << "no offset";
  EXPECT_EQ(drag(100, 900, 100, 960), 0) << "nothing at the grab point";
  EXPECT_EQ(dump(), before);
}

TEST_F(Drag, NeighboursAreJoinedToTheMovedSegment) {
  // A vertical between two horizontals.
  const auto step = [](board_builder& bb) {
    bb.on(1).net(1).seg(0, 0, 300, 0).seg(300, 0, 300, 300).seg(300, 300, 600, 300);
  };
  // A horizontal joined at its end 1 to a 45-degree segment.
  const auto after_diagonal = [](board_builder& bb) {
    bb.on(1).net(1).seg(-120, -120, 0, 0).seg(0, 0, 300, 0);
  };
  const drag_row rows[] = {
      {"a vertical between two horizontals: both lengthened",
       step,
       300,
       150,
       360,
       150,
       {"L1 N1 (0,0)-(360,0)", "L1 N1 (360,0)-(360,300)", "L1 N1 (360,300)-(600,300)"}},
      {"the same moved the other way",
       step,
       300,
       150,
       240,
       150,
       {"L1 N1 (0,0)-(240,0)", "L1 N1 (240,0)-(240,300)", "L1 N1 (240,300)-(600,300)"}},
      {"a tee gets a leg; free ends move",
       [](board_builder& bb) { bb.on(1).net(1).seg(0, 0, 600, 0).seg(300, -300, 300, 0); },
       150,
       0,
       150,
       120,
       {"L1 N1 (0,120)-(600,120)", "L1 N1 (300,-300)-(300,120)"}},
      {"a blocked tee leg: the moved segment stops short of the tee",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 600, 0).seg(300, -300, 300, 0);
         bb.net(2).seg(280, 60, 320, 60);
       },
       150,
       0,
       150,
       120,
       {"L1 N1 (0,120)-(240,120)", "L1 N1 (240,0)-(240,120)", "L1 N1 (240,0)-(600,0)",
        "L1 N1 (300,-300)-(300,0)", "L1 N2 (280,60)-(320,60)"}},
      {"a component pad on the segment gets a stub",
       [](board_builder& bb) { bb.on(1).net(1).seg(0, 0, 600, 0).pad(300, 0, fake_cmp(), 0, TH); },
       150,
       0,
       150,
       120,
       {"L1 N1 (0,120)-(600,120)", "L1 N1 (300,0)-(300,120)"}},
      {"a blocked pad stub: the moved segment ends before the pad",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 600, 0).pad(300, 0, fake_cmp(), 0, TH);
         bb.net(2).seg(280, 70, 320, 70);
       },
       150,
       0,
       150,
       120,
       {"L1 N1 (0,120)-(240,120)", "L1 N1 (240,0)-(240,120)", "L1 N1 (240,0)-(600,0)",
        "L1 N2 (280,70)-(320,70)"}},
      {"an end joined to a 45-degree segment slides along it",
       after_diagonal,
       150,
       0,
       150,
       60,
       {"L1 N1 (-120,-120)-(60,60)", "L1 N1 (60,60)-(300,60)"}},
      {"dragged towards the diagonal: the end slides down it, the diagonal cut back",
       after_diagonal,
       150,
       0,
       150,
       -60,
       {"L1 N1 (-120,-120)-(-60,-60)", "L1 N1 (-60,-60)-(300,-60)"}},
      {"between two diagonals: both cut back",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(-120, -120, 0, 0).seg(0, 0, 300, 0).seg(300, 0, 420, -120);
       },
       150,
       0,
       150,
       -60,
       {"L1 N1 (-120,-120)-(-60,-60)", "L1 N1 (-60,-60)-(360,-60)", "L1 N1 (360,-60)-(420,-120)"}},
      // Net 2 keeps the moved line from reaching the diagonal.
      {"the slide down the diagonal blocked: a leg instead",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(-120, -120, 0, 0).seg(0, 0, 300, 0);
         bb.net(2).seg(-40, -200, -40, -80);
       },
       150,
       0,
       150,
       -60,
       {"L1 N1 (-120,-120)-(0,0)", "L1 N1 (0,-60)-(0,0)", "L1 N1 (0,-60)-(300,-60)",
        "L1 N2 (-40,-200)-(-40,-80)"}},
      {"a diagonal segment moved in y",
       [](board_builder& bb) { bb.on(1).net(1).seg(0, 0, 300, 300); },
       150,
       150,
       150,
       210,
       {"L1 N1 (0,60)-(300,360)"}},
  };
  expect_drags(rows);
}

TEST_F(Drag, DiagonalEndsAndEndsJoinedToADiagonal) {
  // A diagonal between two horizontals.
  const auto between_horizontals = [](board_builder& bb) {
    bb.on(1).net(1).seg(-300, 0, 0, 0).seg(0, 0, 300, 300).seg(300, 300, 600, 300);
  };
  // A 45-degree tee into a horizontal at x = 150.
  const auto d45_tee = [](board_builder& bb) {
    bb.on(1).net(1).seg(0, 0, 300, 0).seg(0, -150, 150, 0);
  };
  // A 135-degree tee into a vertical at y = 150.
  const auto d135_tee = [](board_builder& bb) {
    bb.on(1).net(1).seg(0, 0, 0, 300).seg(-150, 300, 0, 150);
  };
  const drag_row rows[] = {
      {"a diagonal between two horizontals moved in x: one lengthened, one shortened",
       between_horizontals,
       150,
       150,
       210,
       150,
       {"L1 N1 (-300,0)-(60,0)", "L1 N1 (360,300)-(600,300)", "L1 N1 (60,0)-(360,300)"}},
      {"the same moved the other way",
       between_horizontals,
       150,
       150,
       90,
       150,
       {"L1 N1 (-300,0)-(-60,0)", "L1 N1 (-60,0)-(240,300)", "L1 N1 (240,300)-(600,300)"}},
      {"a diagonal between two verticals moved in y",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, -300, 0, 0).seg(0, 0, 300, 300).seg(300, 300, 300, 600);
       },
       150,
       150,
       150,
       90,
       {"L1 N1 (0,-300)-(0,-60)", "L1 N1 (0,-60)-(300,240)", "L1 N1 (300,240)-(300,600)"}},
      // Net 2 cuts the moved end short (to x = 60): the leg from the old line
      // runs across the other axis from the rest of S, which is cut back to
      // it, so the trace bends by 45 degrees, never folds back.
      {"a diagonal with a rest at its end gets a 45-degree leg from the rest",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(-300, 0, 0, 0).seg(0, 0, 300, 300);
         bb.net(2).seg(0, -60, 0, -120);
       },
       150,
       150,
       150,
       90,
       {"L1 N1 (-300,0)-(60,0)", "L1 N1 (60,0)-(300,240)", "L1 N2 (0,-120)-(0,-60)"}},
      // A diagonal teeing in bends onto the moved line only towards the
      // grab point: its line meets the moved line no farther from the grab
      // point than the contact (and on the same side); else it gets a stub.
      {"a diagonal teeing in towards the grab point is lengthened along its line",
       d45_tee,
       250,
       0,
       250,
       60,
       {"L1 N1 (0,-150)-(210,60)", "L1 N1 (0,60)-(300,60)"}},
      {"a diagonal leaning away from the grab point gets a stub",
       d45_tee,
       60,
       0,
       60,
       60,
       {"L1 N1 (0,-150)-(150,0)", "L1 N1 (0,60)-(300,60)", "L1 N1 (150,0)-(150,60)"}},
      // Grab point at 180, contact at 150, meeting point at 210: as far from
      // the grab point as the contact, but on its other side.
      {"the meeting point beyond the grab point: a stub",
       d45_tee,
       180,
       0,
       180,
       60,
       {"L1 N1 (0,-150)-(150,0)", "L1 N1 (0,60)-(300,60)", "L1 N1 (150,0)-(150,60)"}},
      {"a 135-degree diagonal leaning towards the grab point, moved in x",
       d135_tee,
       0,
       50,
       60,
       50,
       {"L1 N1 (-150,300)-(60,90)", "L1 N1 (60,0)-(60,300)"}},
      {"the same leaning away from the grab point: a stub",
       d135_tee,
       0,
       250,
       60,
       250,
       {"L1 N1 (-150,300)-(0,150)", "L1 N1 (0,150)-(60,150)", "L1 N1 (60,0)-(60,300)"}},
      // The diagonal's line meets the moved line beyond the segment's end,
      // farther from the grab point than the contact: a stub, never a
      // moved segment lengthened out past the contact.
      {"a diagonal meeting the moved line beyond the end gets a stub",
       [](board_builder& bb) { bb.on(1).net(1).seg(0, 0, 360, 0).seg(260, -60, 320, 0); },
       60,
       0,
       60,
       60,
       {"L1 N1 (0,60)-(360,60)", "L1 N1 (260,-60)-(320,0)", "L1 N1 (320,0)-(320,60)"}},
      // Moved up, the leg along the move would fold back onto the rest of S
      // at end 2 (net 2 cuts the moved end short there): the leg runs
      // across from the rest one offset back, the rest cut back to it.
      {"the leg at the fold end of a diagonal comes off the rest",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 300, 300).seg(300, 300, 600, 300);
         bb.net(2).seg(250, 330, 250, 420);
       },
       150,
       150,
       150,
       210,
       {"L1 N1 (0,60)-(240,300)", "L1 N1 (240,300)-(600,300)", "L1 N2 (250,330)-(250,420)"}},
      // The rest at end 2 is 60 long, the offset 120: the leg starts at S's
      // own end and meets the moved segment inside; the rest and the moved
      // segment's part beyond the leg go.
      {"a rest shorter than the offset: the leg from the segment's own end",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 300, 300).seg(300, 300, 600, 300);
         bb.net(2).seg(290, 430, 290, 500);
       },
       150,
       150,
       150,
       270,
       {"L1 N1 (0,120)-(180,300)", "L1 N1 (180,300)-(600,300)", "L1 N2 (290,430)-(290,500)"}},
      {"the same at end 1, moved in x the other way",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(-300, 0, 0, 0).seg(0, 0, 300, 300);
         bb.net(2).seg(-90, 50, -180, 50);
       },
       150,
       150,
       30,
       150,
       {"L1 N1 (-300,0)-(0,0)", "L1 N1 (0,0)-(0,120)", "L1 N1 (0,120)-(180,300)",
        "L1 N2 (-180,50)-(-90,50)"}},
      {"a component pad at the fold end gets the leg across the move",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 300, 300).pad(300, 300, fake_cmp(), 0, TH);
       },
       150,
       150,
       210,
       150,
       {"L1 N1 (300,240)-(300,300)", "L1 N1 (60,0)-(300,240)"}},
      {"a trace across the move at the fold end is shortened to the moved segment",
       [](board_builder& bb) { bb.on(1).net(1).seg(0, 0, 300, 300).seg(300, 300, 300, 600); },
       150,
       150,
       210,
       150,
       {"L1 N1 (300,240)-(300,600)", "L1 N1 (60,0)-(300,240)"}},
      // Moved towards the diagonal tee, the moved line crosses it: the tee's
      // part beyond the crossing goes (for both kinds), unless a pad at the
      // old contact keeps it.
      {"a 45-degree tee crossed by the moved segment is cut back to it",
       [](board_builder& bb) { bb.on(1).net(1).seg(0, 0, 600, 0).seg(150, -150, 300, 0); },
       450,
       0,
       450,
       -60,
       {"L1 N1 (0,-60)-(600,-60)", "L1 N1 (150,-150)-(240,-60)"}},
      {"a 135-degree tee likewise",
       [](board_builder& bb) { bb.on(1).net(1).seg(0, 0, 600, 0).seg(300, 0, 450, -150); },
       150,
       0,
       150,
       -60,
       {"L1 N1 (0,-60)-(600,-60)", "L1 N1 (360,-60)-(450,-150)"}},
      {"a straight tee crossed likewise",
       [](board_builder& bb) { bb.on(1).net(1).seg(0, 0, 600, 0).seg(300, -300, 300, 0); },
       450,
       0,
       450,
       -60,
       {"L1 N1 (0,-60)-(600,-60)", "L1 N1 (300,-300)-(300,-60)"}},
      {"a crossed tee ending on a pad keeps its part to the pad",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 600, 0).seg(300, -300, 300, 0).pad(300, 0, fake_cmp(), 0, TH);
       },
       450,
       0,
       450,
       -60,
       {"L1 N1 (0,-60)-(600,-60)", "L1 N1 (300,-300)-(300,0)"}},
      // The diagonal lies wholly between the old and the moved line: a
      // straight piece from its far end (a pad) reaches the moved segment and
      // the diagonal, which would fold back, goes.
      {"a diagonal between the old and the moved line: the stepped form",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 600, 0).seg(240, 60, 300, 0).pad(240, 60, fake_cmp(), 0, TH);
       },
       450,
       0,
       450,
       120,
       {"L1 N1 (0,120)-(600,120)", "L1 N1 (240,60)-(240,120)"}},
      {"the stepped form for a vertical segment",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 0, 600).seg(60, 240, 0, 300).pad(60, 240, fake_cmp(), 0, TH);
       },
       0,
       450,
       120,
       450,
       {"L1 N1 (120,0)-(120,600)", "L1 N1 (60,240)-(120,240)"}},
      // The diagonal crosses the moved line 15 units beyond the moved
      // segment's end, its edge touching that end: the moved segment is
      // lengthened to the crossing and the diagonal cut back to it, never cut
      // back to a mere overlap of the two ends.
      {"a diagonal crossing the moved line just beyond the moved end",
       [](board_builder& bb) { bb.on(1).net(1).seg(0, 0, 600, 0).seg(-60, -105, 45, 0); },
       300,
       0,
       300,
       -60,
       {"L1 N1 (-15,-60)-(600,-60)", "L1 N1 (-60,-105)-(-15,-60)"}},
      // The diagonal ends 10 units short of the moved line (its edge touches
      // the moved segment), beside a parallel diagonal of the net: it still
      // gets a piece out to the moved line.
      {"a diagonal ending just short of the moved line",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 600, 0).seg(300, 0, 350, 50).seg(314, 0, 419, 105);
       },
       150,
       0,
       150,
       60,
       {"L1 N1 (0,60)-(600,60)", "L1 N1 (307,7)-(350,50)", "L1 N1 (314,0)-(419,105)",
        "L1 N1 (350,50)-(350,60)"}},
      // The moved end is cut short by a short track of net 2 above it (to
      // x = 60 on the grid), but the diagonal the end joins meets the moved
      // line there: the end gets S's own end back and slides.
      {"an end narrowed short of the diagonal it joins slides along it",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(-120, -120, 0, 0).seg(0, 0, 300, 0);
         bb.net(2).seg(20, 80, 20, 200);
       },
       150,
       0,
       150,
       60,
       {"L1 N1 (-120,-120)-(60,60)", "L1 N1 (60,60)-(300,60)", "L1 N2 (20,80)-(20,200)"}},
      // The same with the slide blocked by net 2 beside the diagonal: the
      // end keeps its narrowed place and gets a leg.
      {"a blocked slide keeps the narrowed end",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(-120, -120, 0, 0).seg(0, 0, 300, 0);
         bb.net(2).seg(20, 80, 20, 200).seg(10, 40, 10, 120);
       },
       150,
       0,
       150,
       60,
       {"L1 N1 (-120,-120)-(0,0)", "L1 N1 (0,0)-(60,0)", "L1 N1 (60,0)-(60,60)",
        "L1 N1 (60,60)-(300,60)", "L1 N2 (10,40)-(10,120)", "L1 N2 (20,80)-(20,200)"}},
  };
  expect_drags(rows);
}

// A diagonal neighbour touching the old stretch near an end where the moved
// segment is cut short (a track of net 2 on the moved line beyond that end)
// and leaning in over the stretch on the side the segment moves away from:
// its line meets the moved line beyond the end's leg, so neither a bend nor
// a stub beside the leg joins it well. It moves with the segment by the same
// offset (its own far end joined by a piece along the move where something
// holds it). A neighbour leaning the other way is bent as before; one whose
// drag is blocked gets the stub.
TEST_F(Drag, ADiagonalAtANarrowedEndMovesWithTheSegment) {
  const drag_row rows[] = {
      {"moved up, a 135-degree neighbour below at the low end",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 600, 0).seg(80, 0, 200, -120);
         bb.net(2).seg(20, 80, 20, 200);
       },
       300,
       0,
       300,
       60,
       {"L1 N1 (0,0)-(60,0)", "L1 N1 (60,0)-(60,60)", "L1 N1 (60,60)-(600,60)",
        "L1 N1 (80,60)-(200,-60)", "L1 N2 (20,80)-(20,200)"}},
      {"its far end on a pad: a piece along the move from the pad",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 600, 0).seg(80, 0, 200, -120).pad(200, -120, fake_cmp(), 0, TH);
         bb.net(2).seg(20, 80, 20, 200);
       },
       300,
       0,
       300,
       60,
       {"L1 N1 (0,0)-(60,0)", "L1 N1 (200,-120)-(200,-60)", "L1 N1 (60,0)-(60,60)",
        "L1 N1 (60,60)-(600,60)", "L1 N1 (80,60)-(200,-60)", "L1 N2 (20,80)-(20,200)"}},
      {"moved up, a 45-degree neighbour below at the high end",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 600, 0).seg(400, -120, 520, 0);
         bb.net(2).seg(580, 80, 580, 200);
       },
       300,
       0,
       300,
       60,
       {"L1 N1 (0,60)-(540,60)", "L1 N1 (400,-60)-(520,60)", "L1 N1 (540,0)-(540,60)",
        "L1 N1 (540,0)-(600,0)", "L1 N2 (580,80)-(580,200)"}},
      {"moved down, a 45-degree neighbour above at the low end",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 600, 0).seg(80, 0, 200, 120);
         bb.net(2).seg(20, -80, 20, -200);
       },
       300,
       0,
       300,
       -60,
       {"L1 N1 (0,0)-(60,0)", "L1 N1 (60,-60)-(60,0)", "L1 N1 (60,-60)-(600,-60)",
        "L1 N1 (80,-60)-(200,60)", "L1 N2 (20,-200)-(20,-80)"}},
      {"a vertical segment moved in x, a 135-degree neighbour at the low end",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 0, 600).seg(0, 80, -120, 200);
         bb.net(2).seg(80, 20, 200, 20);
       },
       0,
       300,
       60,
       300,
       {"L1 N1 (-60,200)-(60,80)", "L1 N1 (0,0)-(0,60)", "L1 N1 (0,60)-(60,60)",
        "L1 N1 (60,60)-(60,600)", "L1 N2 (80,20)-(200,20)"}},
      {"a neighbour leaning out of the stretch is bent to the moved line",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 600, 0).seg(-40, -120, 80, 0);
         bb.net(2).seg(20, 80, 20, 200);
       },
       300,
       0,
       300,
       60,
       {"L1 N1 (-40,-120)-(140,60)", "L1 N1 (0,0)-(60,0)", "L1 N1 (60,0)-(60,60)",
        "L1 N1 (60,60)-(600,60)", "L1 N2 (20,80)-(20,200)"}},
      {"its drag blocked by a pad of net 3: a stub",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 600, 0).seg(80, 0, 200, -120);
         bb.net(2).seg(20, 80, 20, 200);
         bb.net(3).pad(150, -10, fake_cmp(), 0, TH);
       },
       300,
       0,
       300,
       60,
       {"L1 N1 (0,0)-(60,0)", "L1 N1 (60,0)-(60,60)", "L1 N1 (60,60)-(600,60)",
        "L1 N1 (80,0)-(200,-120)", "L1 N1 (80,0)-(80,60)", "L1 N2 (20,80)-(20,200)"}},
  };
  expect_drags(rows);
}

// A via drag moves the via first and then drags the traces at it with the
// grab point at the via's new place. Where the via sat, at the fold end of
// a diagonal, the end keeps the leg along the move out to the via; else the
// trace across the move there is shortened to the moved segment.
TEST_F(Drag, WhereADraggedViaSatTheEndKeepsTheLegAlongTheMove) {
  struct row {
    const char* what;
    bool via, dragged;
    strings expected;
  };
  const row rows[] = {
      {"the via is being dragged",
       true,
       true,
       {"L1 N1 (300,300)-(300,600)", "L1 N1 (300,300)-(360,300)", "L1 N1 (60,0)-(360,300)"}},
      {"a via of the net at the grab point",
       true,
       false,
       {"L1 N1 (300,240)-(300,600)", "L1 N1 (60,0)-(360,300)"}},
      {"no via", false, false, {"L1 N1 (300,240)-(300,600)", "L1 N1 (60,0)-(300,240)"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trc_store_clear();
    pad_store_clear();
    b.on(1).net(1).seg(0, 0, 300, 300).seg(300, 300, 300, 600);
    if (r.via) b.via(360, 300, VIA);
    trc_handle* s = trc_find_near_net(150, 150, 1, 1, 1, -1, TRC_D45);
    ASSERT_NE(s, nullptr);
    {
      flag_borrow_scope relay(FLAG_PAD, PAD_VIA_RELAY, true);
      flag_borrow_scope marks(FLAG_COPPER, TRC_DRAG_DONE, true);
      ASSERT_TRUE(relay.ok() && marks.ok());
      if (r.dragged) {
        pad_handle* v = pad_at(360, 300);
        ASSERT_NE(v, nullptr);
        pad_flags_set(v, v->pad->flags | PAD_VIA_RELAY);
        pad_handle_free(v);
      }
      trc_drag_active_set(1);
      edit_scope scope;
      EXPECT_EQ(trc_drag_move(s, 360, 300, 0, 0, 60, 1, DRAG_SEGMENT), 1);
      scope.commit();
      trc_drag_active_set(0);
    }
    trc_handle_free(s);
    EXPECT_EQ(pieces(), r.expected);
    EXPECT_TRUE(no_borrowed_bit_left());
  }
}

// A diagonal neighbour of a horizontal segment already moved from
// (0,0)-(300,0) to y = 60, lengthened along its own line to the moved
// line; the moved segment widened to meet it where that point lies beyond
// it.
TEST_F(Drag, ADiagonalNeighbourIsLengthenedToTheMovedLine) {
  struct row {
    const char* what;
    int32_t n[4];        // the diagonal, touching the old line at its end 2
    int32_t blocker[4];  // a track of net 2 (none when all 0)
    int want;
    strings expected;
  };
  const row rows[] = {
      {"meeting inside the moved segment",
       {60, -60, 120, 0},
       {},
       1,
       {"L1 N1 (0,60)-(300,60)", "L1 N1 (60,-60)-(180,60)"}},
      {"meeting beyond it: the moved segment widened",
       {240, -60, 300, 0},
       {},
       1,
       {"L1 N1 (0,60)-(360,60)", "L1 N1 (240,-60)-(360,60)"}},
      {"crossing the moved line already: nothing",
       {0, 120, 120, 0},
       {},
       0,
       {"L1 N1 (0,120)-(120,0)", "L1 N1 (0,60)-(300,60)"}},
      {"the widening blocked: nothing",
       {240, -60, 300, 0},
       {340, 80, 340, 200},
       0,
       {"L1 N1 (0,60)-(300,60)", "L1 N1 (240,-60)-(300,0)", "L1 N2 (340,80)-(340,200)"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trc_store_clear();
    pad_store_clear();
    b.on(1).net(1).seg(0, 60, 300, 60).seg(r.n[0], r.n[1], r.n[2], r.n[3]);
    if (r.blocker[2] != 0) b.net(2).seg(r.blocker[0], r.blocker[1], r.blocker[2], r.blocker[3]);
    trc_handle* moved = trc_find_near_net(150, 60, 1, 1, 1, -1, TRC_HOR);
    const int nk = (r.n[2] - r.n[0]) == (r.n[3] - r.n[1]) ? TRC_D45 : TRC_D135;
    trc_handle* n = trc_find_near_net(r.n[2], r.n[3], 1, 1, 1, -1, nk);
    ASSERT_NE(moved, nullptr);
    ASSERT_NE(n, nullptr);
    drag_job j{};
    j.seg = moved;
    j.kind = TRC_HOR;
    j.layer = 1;
    j.net = 1;
    j.code = 0;
    j.w = 12;
    j.c = 10;
    j.sx1 = 0, j.sy1 = 0, j.sx2 = 300, j.sy2 = 0;
    j.axis = 2;
    j.off = 60;
    j.fx1 = 0, j.fy1 = 60, j.fx2 = 300, j.fy2 = 60;
    j.mx1 = 0, j.my1 = 60, j.mx2 = 300, j.my2 = 60;
    {
      flag_borrow_scope marks(FLAG_COPPER, TRC_DRAG_DONE, true);
      trc_drag_active_set(1);
      edit_scope scope;
      EXPECT_EQ(relay_diag_extend(&j, r.n[2], r.n[3], n), r.want);
      scope.commit();
      trc_drag_active_set(0);
    }
    trc_handle_free(n);
    trc_handle_free(moved);
    EXPECT_EQ(pieces(), r.expected);
    EXPECT_TRUE(no_borrowed_bit_left());
  }
}

TEST_F(Drag, ARestCoveredByAnOverlappingPieceOfTheNetIsDropped) {
  // Two pieces of net 1 on one line between two pads, the second lying
  // over the first from x = 60 on; net 2 above the line near both ends
  // keeps the moved stretch to 180..720.
  b.net(1).pad(0, 0, fake_cmp(0), 0, TH).pad(900, 0, fake_cmp(1), 0, TH);
  b.on(1).seg(0, 0, 900, 0).seg(60, 0, 900, 0);
  b.net(2).seg(120, 60, 120, 300).seg(780, 60, 780, 300);
  const auto lines = [](const std::string& t) { return std::count(t.begin(), t.end(), '\n'); };
  const auto joinable = lines(joinable_pairs());
  const net_groups groups = net_groups_now();
  EXPECT_EQ(drag(600, 0, 600, 120), 1);
  // The rest 720..900 of the dragged piece lies inside the other one and
  // is gone; the rest 0..180 reaches the pad and stays.
  EXPECT_EQ(pieces(),
            (strings{"L1 N1 (0,0)-(180,0)", "L1 N1 (180,0)-(180,120)", "L1 N1 (180,120)-(720,120)",
                     "L1 N1 (60,0)-(900,0)", "L1 N1 (720,0)-(720,120)", "L1 N2 (120,60)-(120,300)",
                     "L1 N2 (780,60)-(780,300)"}));
  EXPECT_EQ(lines(joinable_pairs()), joinable);
  EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "");
}

TEST_F(Drag, AnObstacleIsPushedByOneSpacingInGridSteps) {
  // (12 + 1 + 12) / 2 + 10 = 22, brought up to the 60 grid.
  b.on(1).net(1).seg(0, 0, 600, 0);
  b.net(2).seg(0, 60, 600, 60);
  conn_dirty = 0;
  EXPECT_EQ(drag(300, 0, 300, 60), 1);
  EXPECT_EQ(pieces(), (strings{"L1 N1 (0,60)-(600,60)", "L1 N2 (0,120)-(600,120)"}));
  EXPECT_EQ(conn_dirty, 1);
  EXPECT_EQ(drag_last_depth(), 2);
}

TEST_F(Drag, APushPushesOnDownTheChainAndBothWays) {
  b.on(1).net(1).seg(0, 0, 600, 0);
  b.net(2).seg(0, 60, 600, 60);
  b.net(3).seg(0, 120, 600, 120);
  EXPECT_EQ(drag(300, 0, 300, 60), 1);
  EXPECT_EQ(pieces(), (strings{"L1 N1 (0,60)-(600,60)", "L1 N2 (0,120)-(600,120)",
                               "L1 N3 (0,180)-(600,180)"}));
  EXPECT_EQ(drag_last_depth(), 3);
  // Back down: the vertical case, pushing to the left.
  trc_store_clear();
  b.net(1).seg(120, 0, 120, 600);
  b.net(2).seg(60, 0, 60, 600);
  EXPECT_EQ(drag(120, 300, 60, 300), 1);
  EXPECT_EQ(pieces(), (strings{"L1 N1 (60,0)-(60,600)", "L1 N2 (0,0)-(0,600)"}));
}

// A diagonal segment dragged onto a parallel diagonal of another net
// pushes it by one spacing in whole grid steps along the same axis; the
// pushed diagonal's own neighbours are joined to it as the dragged one's
// are; a push that cannot be made leaves everything in place.
TEST_F(Drag, ADiagonalPushesItsParallelNeighbours) {
  struct row {
    const char* what;
    std::function<void(board_builder&)> build;
    int32_t x0, y0, x1, y1;
    int moved;
    strings expected;  // empty: as before
  };
  const row rows[] = {
      {"pushed in x",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 300, 300);
         bb.net(2).seg(60, 0, 360, 300);
       },
       150,
       150,
       210,
       150,
       1,
       {"L1 N1 (60,0)-(360,300)", "L1 N2 (120,0)-(420,300)"}},
      {"pushed in y",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 300, 300);
         bb.net(2).seg(0, 60, 300, 360);
       },
       150,
       150,
       150,
       210,
       1,
       {"L1 N1 (0,60)-(300,360)", "L1 N2 (0,120)-(300,420)"}},
      {"a 135-degree pair",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 300, 300, 0);
         bb.net(2).seg(60, 300, 360, 0);
       },
       150,
       150,
       210,
       150,
       1,
       {"L1 N1 (60,300)-(360,0)", "L1 N2 (120,300)-(420,0)"}},
      {"down a chain of two",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 300, 300);
         bb.net(2).seg(60, 0, 360, 300);
         bb.net(3).seg(120, 0, 420, 300);
       },
       150,
       150,
       210,
       150,
       1,
       {"L1 N1 (60,0)-(360,300)", "L1 N2 (120,0)-(420,300)", "L1 N3 (180,0)-(480,300)"}},
      {"both between horizontals: every horizontal lengthened or shortened",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(-300, 0, 0, 0).seg(0, 0, 300, 300).seg(300, 300, 600, 300);
         bb.net(2).seg(-300, -60, 0, -60).seg(0, -60, 300, 240).seg(300, 240, 600, 240);
       },
       150,
       150,
       210,
       150,
       1,
       {"L1 N1 (-300,0)-(60,0)", "L1 N1 (360,300)-(600,300)", "L1 N1 (60,0)-(360,300)",
        "L1 N2 (-300,-60)-(60,-60)", "L1 N2 (360,240)-(600,240)", "L1 N2 (60,-60)-(360,240)"}},
      {"both between verticals, moved in y",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, -300, 0, 0).seg(0, 0, 300, 300).seg(300, 300, 300, 600);
         bb.net(2).seg(60, -300, 60, 0).seg(60, 0, 360, 300).seg(360, 300, 360, 600);
       },
       150,
       150,
       150,
       90,
       1,
       {"L1 N1 (0,-300)-(0,-60)", "L1 N1 (0,-60)-(300,240)", "L1 N1 (300,240)-(300,600)",
        "L1 N2 (360,240)-(360,600)", "L1 N2 (60,-300)-(60,-60)", "L1 N2 (60,-60)-(360,240)"}},
      {"the pushed diagonal blocked by a pad of a third net",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 300, 300);
         bb.net(2).seg(60, 0, 360, 300);
         bb.net(3).pad(170, 30, fake_cmp(), 0, TH);
       },
       150,
       150,
       210,
       150,
       0,
       {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trc_store_clear();
    pad_store_clear();
    r.build(b);
    const std::string before = dump();
    const net_groups groups = net_groups_now();
    const drc_findings found = findings();
    EXPECT_EQ(drag(r.x0, r.y0, r.x1, r.y1), r.moved);
    if (r.moved) {
      EXPECT_EQ(pieces(), r.expected);
    } else {
      EXPECT_EQ(dump(), before);
    }
    EXPECT_EQ(joinable_pairs(), "");
    EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "");
    EXPECT_EQ(new_violations_off_old_lines(found, findings(), true), "");
  }
}

TEST_F(Drag, APushThatCannotBeMadeLeavesEverythingInPlace) {
  struct row {
    const char* what;
    std::function<void(board_builder&)> build;
  };
  const row rows[] = {
      {"the pushed track blocked by a pad",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 600, 0);
         bb.net(2).seg(0, 60, 600, 60);
         bb.net(3).pad(300, 120, fake_cmp(), 0, TH);
       }},
      {"the end of a chain blocked",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 600, 0);
         bb.net(2).seg(0, 60, 600, 60);
         bb.net(3).seg(0, 120, 600, 120);
         bb.net(4).pad(300, 180, fake_cmp(), 0, TH);
       }},
      // The plan passes and the pushed track is laid at its new place, but
      // the moved segment would leave the copper area it touched: the drag is
      // refused at its end and the pushed track goes back.
      {"refused at the end: the pushed track back in place",
       [](board_builder& bb) {
         bb.on(1).net(1).seg(0, 0, 600, 0);
         bb.poly({{250, -100}, {350, -100}, {350, 0}, {250, 0}},
                 {{{250, -100}, {350, -100}, {350, 0}, {250, 0}}});
         bb.net(2).seg(0, 60, 600, 60);
       }},
      {"a push too deep",
       [](board_builder& bb) {
         bb.on(1);
         for (int i = 0; i < 16; ++i)
           bb.net(static_cast<uint32_t>(i + 1)).seg(0, 60 * i, 600, 60 * i);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trc_store_clear();
    pad_store_clear();
    r.build(b);
    const std::string before = dump();
    const uint64_t rollbacks = edit_stats_get().rollbacks;
    EXPECT_EQ(drag(300, 0, 300, 60), 0);
    EXPECT_EQ(dump(), before);
    EXPECT_GT(edit_stats_get().rollbacks, rollbacks);
  }
}

TEST_F(Drag, TheSwitchIsSetOnlyByTheOutermostDrag) {
  b.on(1).net(1).seg(0, 0, 600, 0);
  trc_drag_active_set(1);  // as a via drag in progress would
  ui.paint();
  EXPECT_EQ(trc_drag(300, 0, 300, 60, 1), 1);
  EXPECT_EQ(trc_drag_active(), 1);
  trc_drag_active_set(0);
  EXPECT_EQ(drag(300, 60, 300, 120), 1);
  EXPECT_EQ(pieces(), (strings{"L1 N1 (0,120)-(600,120)"}));
}

TEST_F(Drag, TheViaTrialMovesNothing) {
  b.on(1).net(1).seg(0, 0, 600, 0);
  b.net(2).seg(0, 60, 600, 60);
  const trc_handle s = b.stored().front();
  const std::string before = dump();
  EXPECT_EQ(trc_drag_seg(&s, 300, 0, 300, -60), 1);
  EXPECT_EQ(trc_drag_seg(&s, 300, 0, 900, -60), 0) << "outside the span";
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(trc_drag_active(), 0);
  EXPECT_TRUE(no_borrowed_bit_left());
}

}  // namespace
}  // namespace zt
