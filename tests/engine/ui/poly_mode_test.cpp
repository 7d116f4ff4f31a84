// Copper polygon editing through the scripted back end: entering an outline
// (collinear merging, refusals of touching edges and of a crossing closing
// edge, taking points back, the keep question), creating the polygon,
// picking, deleting with the question, vertex move, add and delete, island
// deletion down to the last island, and the fill-pattern list. Every
// interactive case ends with the screen-consistency check; the stores are
// read through the canonical dump without the fill count, which belongs to
// the pour.
#include "engine/ui/poly_mode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/trc.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/poly_edit.h"
#include "engine/edit/pour.h"
#include "engine/engine_life.h"
#include "engine/ui/modes.h"
#include "engine/ui/point_input.h"
#include "host/evq.h"
#include "host/pump.h"
#include "libs/graph/geom.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"

namespace zt {
namespace {

using pts = std::vector<std::pair<int32_t, int32_t>>;
using script = std::function<void(scripted_engine_backend&)>;

// Walks the next links until null, so a null list gives an empty vector and an absent outline
// compares like an empty one.
pts list_points(const gpnt* p) {
  pts out;
  for (; p; p = p->next) out.emplace_back(p->x, p->y);
  return out;
}

// The polygons of the dump without their fill count.
std::string polys() {
  // Static, so the pattern is compiled once and not at each call.
  static const std::regex fill(" fill=[0-9]+");
  std::string out;
  const std::string all = dump_copper();
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    // A last line without a newline ends at the end of the text; start then moves past the size
    // and the loop stops.
    if (end == std::string::npos) end = all.size();
    const std::string line = all.substr(start, end - start);
    // The spaces around POLY are part of the match, so only lines with that word as a field of its
    // own are kept, in dump order.
    if (line.find(" POLY ") != std::string::npos) out += std::regex_replace(line, fill, "") + "\n";
    start = end + 1;
  }
  return out;
}

// Looks up the list head afresh at each call and gives null when the layer has no polygon. Edits
// can put another record at the head, so call it again after a change instead of keeping the
// pointer.
const trc_poly* first_poly(int layer = 1) {
  return static_cast<const trc_poly*>(trc_lists[layer][TRC_LIST_POLY].head);
}

// A missing polygon gives an empty list, so a comparison fails with a readable difference instead
// of a crash.
pts outline_of(const trc_poly* p) { return p ? list_points(p->outline->pnts) : pts{}; }

class PolyEdit : public ::testing::Test {
 protected:
  // The engine has to run before a design is made, and the design before the layer, grid and angle
  // are set for it. The view mapping comes before the first paint, so that the screen checks start
  // from a complete picture.
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    grid_size = 60;
    cur_layer = 1;
    routing_angle_set(2);  // one straight leg: the clicked point is the point
    // With snapping off, a click such as (2000, 9) arrives unrounded even though the grid is 60;
    // the merging cases depend on that.
    point_snap_set(0);
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
  }
  // These settings outlive the fixture object. input_stop is cleared here too because a test that
  // stops at a failed assertion would otherwise leave it at 1 and end the input of the tests after
  // it.
  void TearDown() override {
    input_stop = 0;
    routing_angle_set(1);
    engine_exit(0);
  }

  // A square (0,0)-(600,600) on layer 1, net 1, with one fill contour.
  void square() {
    b.on(1).net(1).poly({{0, 0}, {600, 0}, {600, 600}, {0, 600}},
                        {{{0, 0}, {600, 0}, {600, 600}, {0, 600}}}, 3, 20, 10, 1);
    // Brings the new polygon onto the screen, so that a later screen check compares the store with
    // a picture that includes it.
    ui.paint();
  }

  // Picks the polygon at (x, y) and starts vertex editing.
  void pick_for_vertices(int32_t x, int32_t y) {
    // The session is local to the helper and gone before the test opens its own. A failed ASSERT
    // here leaves only the helper, not the test that called it.
    command_session s(ui);
    ui.click(x, y);
    ASSERT_EQ(s.run([] { return poly_pick(); }), 1);
    // Needs the pick made just before; without a picked polygon it returns 0. It also changes the
    // finish hook to the one that stores the edited outline.
    ASSERT_EQ(poly_vertex_edit(), 1);
  }

  scripted_engine_backend ui;
  board_builder b;
};

// ---- Outline entry -------------------------------------------------------------------

TEST_F(PolyEdit, EnteredOutlineIsKeptAndCreatedOnTheCurrentLayer) {
  // A layer other than the fixture's, so that L2 in the dump proves the current layer was used.
  cur_layer = 2;
  command_session s(ui);
  // The closed outline is on the screen while its keeping is asked.
  bool shown_while_asked = false;
  // Four clicks, Escape to close the outline, then Yes to the question. The function given to
  // yes() runs while the question is open, which is the only moment the closed outline can be seen
  // waiting for its answer.
  ui.click(0, 0).click(600, 0).click(600, 600).click(0, 600).key(KEY_ESC).yes(
      [&] { shown_while_asked = poly_outline_shown() && poly_state().closed; });
  // The argument 1 asks the keep question at the end; with 0 a closed outline is kept without
  // asking.
  EXPECT_EQ(s.run([] { return poly_enter(1); }), 1);
  EXPECT_TRUE(shown_while_asked);
  EXPECT_FALSE(poly_outline_shown());
  EXPECT_FALSE(s.exhausted());
  EXPECT_TRUE(s.shown(MSG_POLYGON_FIRST_POINT));
  EXPECT_TRUE(s.shown(MSG_POLYGON_NEXT_POINT));
  EXPECT_TRUE(s.shown(MSG_KEEP_OUTLINE, message_channel::question));
  // The closing edge is implied: the first point is not stored a second time at the end.
  EXPECT_EQ(list_points(poly_points()), (pts{{0, 0}, {600, 0}, {600, 600}, {0, 600}}));
  EXPECT_EQ(screen_check(ui), "");

  // Read before the creation, so that the comparison below shows exactly one new mark for the
  // whole polygon.
  const uint64_t marks = edit_stats_get().marks;
  // The arguments are net 1, code 1, fill distance 20, pattern 2, clearance 10 and th 8, as the
  // dump line below shows. The call also uses up the entered points, which are gone afterwards.
  poly_create(1, 1, 20, 2, 10, 8);
  EXPECT_EQ(poly_points(), nullptr);
  EXPECT_EQ(polys(),
            "L2 POLY pts=(0,0)(600,0)(600,600)(0,600) pat=2 dist=20 clr=10 th=8 net=1 code=1 "
            "flags=0x00\n");
  EXPECT_EQ(edit_stats_get().marks, marks + 1);
  EXPECT_TRUE(edit_stats_get().last_mask & OBJ_POLY);
  EXPECT_TRUE(design_modified);
  EXPECT_EQ(trc_store_check(), std::string());
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

TEST_F(PolyEdit, EntryMergesCollinearPointsAndDropsRepeats) {
  struct row {
    const char* what;
    pts clicks;
    pts expected;
  };
  // Traced for going back along the line: (300,0) is in line with (0,0) and (600,0), so it
  // replaces (600,0) as the last point. For slopes: 0/1000 and 9/1000 differ by 0.009, under
  // 1/100, so (1000,0) goes. For straight back: (600,0) equals the point before (600,600), so
  // (600,600) is removed and nothing is added; (0,-600) then follows (600,0).
  const row rows[] = {
      {"three collinear points give one edge",
       {{0, 0}, {300, 0}, {600, 0}, {600, 600}},
       {{0, 0}, {600, 0}, {600, 600}}},
      {"going back along the line over the last point merges",
       {{0, 0}, {600, 0}, {300, 0}, {300, 600}},
       {{0, 0}, {300, 0}, {300, 600}}},
      {"three on one vertical line",
       {{0, 0}, {0, 300}, {0, 600}, {600, 600}},
       {{0, 0}, {0, 600}, {600, 600}}},
      {"a vertical edge then a sloped one is no line",
       {{0, 0}, {0, 600}, {300, 900}},
       {{0, 0}, {0, 600}, {300, 900}}},
      {"a sloped edge then a vertical one is no line",
       {{0, 0}, {300, 300}, {300, 900}},
       {{0, 0}, {300, 300}, {300, 900}}},
      {"slopes within 1/100 count as one line",
       {{0, 0}, {1000, 0}, {2000, 9}, {2000, 600}},
       {{0, 0}, {2000, 9}, {2000, 600}}},
      {"a repeated point is ignored",
       {{0, 0}, {600, 0}, {600, 0}, {600, 600}},
       {{0, 0}, {600, 0}, {600, 600}}},
      {"straight back onto the point before takes the last one away",
       {{0, 0}, {600, 0}, {600, 600}, {600, 0}, {0, -600}},
       {{0, 0}, {600, 0}, {0, -600}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    command_session s(ui);
    for (const auto& [x, y] : r.clicks) ui.click(x, y);
    // No answer is queued after Escape, because the entry runs with the question turned off.
    ui.key(KEY_ESC);
    EXPECT_EQ(s.run([] { return poly_enter(0); }), 1);
    EXPECT_FALSE(s.exhausted());
    // A merge or a dropped repeat must not count as an edge touching its own neighbour.
    EXPECT_EQ(s.count(ERR_EDGE_CROSSES_OUTLINE), 0);
    EXPECT_EQ(list_points(poly_points()), r.expected);
    EXPECT_EQ(screen_check(ui), "");
    // The kept points outlive the command, so they are cleared before the next row starts its own
    // entry.
    poly_points_clear();
  }
}

TEST_F(PolyEdit, EntryRefusesEdgesThatTouchTheOutline) {
  struct row {
    const char* what;
    script steps;
    pts expected;
    // How often ERR_EDGE_CROSSES_OUTLINE is expected: a new edge refused while points are being
    // entered.
    int refusals114;
    // How often ERR_OUTLINE_CROSSES_ITSELF is expected: a closing edge refused.
    int refusals113;
  };
  const row rows[] = {
      {"an edge across an earlier edge",
       [](scripted_engine_backend& u) {
         // The edge from (600,600) to (300,-300) meets the bottom edge at (400,0). The point is
         // dropped, so the next edge starts at (600,600) again and (0,600) is accepted.
         u.click(0, 0).click(600, 0).click(600, 600).click(300, -300).click(0, 600).key(KEY_ESC);
       },
       {{0, 0}, {600, 0}, {600, 600}, {0, 600}},
       1,
       0},
      {"an edge ending on an earlier edge",
       [](scripted_engine_backend& u) {
         // (300,0) lies on the bottom edge without passing it; touching alone is enough to refuse.
         u.click(0, 0).click(600, 0).click(600, 600).click(300, 0).click(0, 600).key(KEY_ESC);
       },
       {{0, 0}, {600, 0}, {600, 600}, {0, 600}},
       1,
       0},
      {"an edge through the first point",
       [](scripted_engine_backend& u) {
         // The edge from (600,600) to (-300,-300) runs through (0,0), a shared corner and not the
         // inside of an edge.
         u.click(0, 0).click(600, 0).click(600, 600).click(-300, -300).click(0, 600).key(KEY_ESC);
       },
       {{0, 0}, {600, 0}, {600, 600}, {0, 600}},
       1,
       0},
      {"a merge that would cross puts the removed point back",
       [](scripted_engine_backend& u) {
         // (-900,600) extends the edge (600,600)-(300,600) across the first edge.
         u.click(-600, 900).click(-600, 0).click(600, 0).click(600, 600).click(300, 600);
         u.click(-900, 600).key(KEY_ESC);
       },
       {{-600, 900}, {-600, 0}, {600, 0}, {600, 600}, {300, 600}},
       1,
       0},
      {"a closing edge across the outline, then the point taken back",
       [](scripted_engine_backend& u) {
         // Closing from (900,300) to (0,0) passes (600,200), which lies on the right edge, so
         // Escape is refused and the entry goes on.
         u.click(0, 0).click(600, 0).click(600, 600).click(900, 300).key(KEY_ESC);
         // The middle button takes (900,300) back. The next point then follows (600,600), and the
         // second Escape closes without a crossing.
         u.click(900, 300, KEY_MBUTTON).click(0, 600).key(KEY_ESC);
       },
       {{0, 0}, {600, 0}, {600, 600}, {0, 600}},
       0,
       1},
      {"clicking the first point closes like Escape",
       [](scripted_engine_backend& u) { u.click(0, 0).click(600, 0).click(600, 600).click(0, 0); },
       {{0, 0}, {600, 0}, {600, 600}},
       0,
       0},
      {"the first point refused as closing when it crosses",
       [](scripted_engine_backend& u) {
         // The click on (0,0) asks for the same closing edge as Escape would and is refused for
         // the same crossing at (600,200).
         u.click(0, 0).click(600, 0).click(600, 600).click(900, 300).click(0, 0);
         // With (900,300) taken back a triangle is left, which Escape can close.
         u.press(KEY_MBUTTON).key(KEY_ESC);
       },
       {{0, 0}, {600, 0}, {600, 600}},
       0,
       1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    command_session s(ui);
    // The whole script is queued before the command runs; the command then takes its steps one at
    // a time.
    r.steps(ui);
    EXPECT_EQ(s.run([] { return poly_enter(0); }), 1);
    // Guards against a command that asks for more input than the row expects; the reason tells
    // where the script ended.
    EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
    EXPECT_EQ(s.count(ERR_EDGE_CROSSES_OUTLINE), r.refusals114);
    EXPECT_EQ(s.count(ERR_OUTLINE_CROSSES_ITSELF), r.refusals113);
    if (r.refusals114) {
      EXPECT_TRUE(s.shown(ERR_EDGE_CROSSES_OUTLINE, message_channel::box));
    }
    EXPECT_EQ(list_points(poly_points()), r.expected);
    // Checks the ring as a whole, closing edge included, besides comparing the points.
    EXPECT_FALSE(poly_ring_self_crossing(poly_points()));
    EXPECT_EQ(screen_check(ui), "");
    poly_points_clear();
  }
}

TEST_F(PolyEdit, EntryEndsWithoutAnOutline) {
  struct row {
    const char* what;
    script steps;
    // Whether the keep question is asked; only the row that answers No needs it.
    int ask;
  };
  const row rows[] = {
      {"the first point cancelled", [](scripted_engine_backend& u) { u.key(KEY_ESC); }, 0},
      {"one edge is no outline",
       [](scripted_engine_backend& u) { u.click(0, 0).click(600, 0).key(KEY_ESC); }, 0},
      {"one edge closed at the first point",
       [](scripted_engine_backend& u) { u.click(0, 0).click(600, 0).click(0, 0); }, 0},
      {"two edges, one taken back",
       [](scripted_engine_backend& u) {
         // Taking back the third point leaves two, which is a single edge, so Escape ends the
         // entry with nothing kept.
         u.click(0, 0).click(600, 0).click(600, 600).press(KEY_MBUTTON).key(KEY_ESC);
       },
       0},
      {"a window command during the entry, even where closing would cross",
       [](scripted_engine_backend& u) {
         // Closing from (900,300) would cross the right edge. The command abandons the entry
         // without trying to close it, so no crossing error may appear.
         u.click(0, 0).click(600, 0).click(600, 600).click(900, 300).command();
       },
       0},
      {"No to keeping it",
       [](scripted_engine_backend& u) {
         u.click(0, 0).click(600, 0).click(600, 600).key(KEY_ESC).no();
       },
       1},
  };
  // A polygon already in the store makes the comparison mean something: an abandoned entry must
  // leave existing copper as it was.
  square();
  const std::string before = dump_copper();
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    command_session s(ui);
    r.steps(ui);
    const int ask = r.ask;
    EXPECT_EQ(s.run([ask] { return poly_enter(ask); }), 0);
    EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
    EXPECT_EQ(s.count(ERR_OUTLINE_CROSSES_ITSELF), 0);
    // An abandoned entry leaves no points behind for a later command to find.
    EXPECT_EQ(poly_points(), nullptr);
    EXPECT_EQ(dump_copper(), before);
    EXPECT_EQ(screen_check(ui), "");
  }
}

TEST_F(PolyEdit, ClosedWindowEndsEveryInputLoop) {
  // A window closed during a wait: every wait returns at once, and no loop
  // asks again (a closing edge that crosses would otherwise ask forever).
  square();
  // The pick needs a click, so it has to come before the input is stopped.
  pick_for_vertices(300, 300);
  const std::string before = dump_copper();
  input_stop = 1;
  command_session s(ui);
  // The vertex and island commands return 1 although nothing was done, because a polygon is
  // picked; without a pick they return 0.
  EXPECT_EQ(s.run([] { return poly_vertex_move(); }), 1);
  EXPECT_EQ(s.run([] { return poly_vertex_add(); }), 1);
  EXPECT_EQ(s.run([] { return poly_vertex_delete(); }), 1);
  EXPECT_EQ(s.run([] { return poly_islands_delete(); }), 1);
  // Has to follow the four editing commands: once the pick is gone they would return 0 before
  // reaching their input loops.
  EXPECT_EQ(s.run([] { return poly_delete(); }), 0);  // lets the pick go first
  EXPECT_EQ(s.run([] { return poly_pick(); }), 0);
  EXPECT_EQ(s.run([] { return poly_enter(1); }), 0);
  input_stop = 0;
  EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
  // No queued step may be taken while input is stopped.
  EXPECT_EQ(s.steps_used(), 0u);
  EXPECT_EQ(dump_copper(), before);
  EXPECT_EQ(poly_points(), nullptr);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(PolyEdit, RedrawDuringEntryKeepsTheOutline) {
  command_session s(ui);
  std::string mid;
  // The check runs as an input step, when three points are in and the entry waits for the next
  // one. Its result is kept and compared after the command.
  ui.click(0, 0).click(600, 0).click(600, 600).run([&] {
    screen_check_options o;
    // Tells the check that the command is still running, so the outline on the screen is expected.
    o.command_ended = false;
    mid = screen_check(ui, o);
  });
  ui.key(KEY_ESC);
  EXPECT_EQ(s.run([] { return poly_enter(0); }), 1);
  EXPECT_EQ(mid, "");
  EXPECT_EQ(screen_check(ui), "");
  poly_points_clear();
}

// ---- Creating ----------------------------------------------------------------------------

TEST_F(PolyEdit, CreateStoresTheFieldsItIsGiven) {
  struct row {
    const char* what;
    pts points;
    int fill_dist, fill_pattern;
    const char* expected;  // null: nothing stored
  };
  // The stored order is the given order, so only the dropped repeats change the points. In the
  // last row the edges (0,0)-(600,600) and (600,0)-(0,600) meet at (300,300), and nothing is
  // stored.
  const row rows[] = {
      {"a hatched pattern",
       {{0, 0}, {600, 0}, {0, 600}},
       30,
       12,
       "L1 POLY pts=(0,0)(600,0)(0,600) pat=12 dist=30 clr=5 th=6 net=2 code=3 flags=0x00\n"},
      {"fill distance 0 stores pattern 0",
       {{0, 0}, {600, 0}, {0, 600}},
       0,
       12,
       "L1 POLY pts=(0,0)(600,0)(0,600) pat=0 dist=0 clr=5 th=6 net=2 code=3 flags=0x00\n"},
      {"a pattern outside the list stores 0",
       {{0, 0}, {600, 0}, {0, 600}},
       30,
       5,
       "L1 POLY pts=(0,0)(600,0)(0,600) pat=0 dist=30 clr=5 th=6 net=2 code=3 flags=0x00\n"},
      {"repeated points dropped, also the first again at the end",
       {{0, 0}, {0, 0}, {600, 0}, {600, 0}, {0, 600}, {0, 0}},
       30,
       1,
       "L1 POLY pts=(0,0)(600,0)(0,600) pat=1 dist=30 clr=5 th=6 net=2 code=3 flags=0x00\n"},
      {"fewer than three points", {{0, 0}, {600, 0}, {600, 0}}, 30, 1, nullptr},
      {"a crossing outline", {{0, 0}, {600, 600}, {600, 0}, {0, 600}}, 30, 1, nullptr},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Empties the store for each row, since the dump is compared whole.
    trc_store_clear();
    ui.paint();
    // The points go straight into the editing state and bypass the entry, so repeats and crossings
    // reach poly_create and its own checks are the ones tested.
    for (const auto& [x, y] : r.points) pnt_append(&poly_state().points, x, y);
    poly_create(2, 3, r.fill_dist, r.fill_pattern, 5, 6);
    // The points are used up even when nothing is stored.
    EXPECT_EQ(poly_points(), nullptr);
    EXPECT_EQ(polys(), r.expected ? r.expected : "");
    EXPECT_EQ(screen_check(ui), "");
  }
}

TEST(PolyFillList, CodesAndIndexes) {
  // The codes are not consecutive: index 5 holds 8 and index 6 holds 12, so index and code are
  // interchangeable only up to 4.
  const int codes[] = {0, 1, 2, 3, 4, 8, 12};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(poly_fill_code(i), codes[i]);
    EXPECT_EQ(poly_fill_index(codes[i]), i);
  }
  // An index outside 0 to 6 gives code 0.
  for (int i : {-1, 7, 100}) EXPECT_EQ(poly_fill_code(i), 0);
  // A code that is not in the list falls back to index 0, the place of code 0, so the result alone
  // does not tell an unknown code from a real 0.
  for (int c : {5, 6, 7, 9, 16, -1}) EXPECT_EQ(poly_fill_index(c), 0);
}

TEST(PolyGeometry, CollinearTestIsSoundOnVerticalEdges) {
  // The third point lies behind the first one; the test is about the line, not about the order of
  // the points on it.
  EXPECT_TRUE(poly_collinear(5, 0, 5, 100, 5, -50));
  EXPECT_FALSE(poly_collinear(5, 0, 5, 100, 6, 200));  // vertical, then sloped
  EXPECT_FALSE(poly_collinear(0, 0, 1, 100, 1, 200));  // sloped, then vertical
  // Far coordinates: 64-bit arithmetic.
  EXPECT_TRUE(poly_collinear(-2000000000, -2000000000, 0, 0, 2000000000, 2000000000));
  // The two segments cross at (0,0). Their coordinate differences reach 4000000000, which does not
  // fit in 32 bits.
  EXPECT_TRUE(poly_segs_touch(-2000000000, 0, 2000000000, 0, 0, -2000000000, 0, 2000000000));
  // A near miss: at x = 0 the first segment is at y = 0.5 while the second one starts at y = 2 and
  // rises.
  EXPECT_FALSE(poly_segs_touch(-2000000000, 0, 2000000000, 1, 0, 2, 2000000000, 2000000000));
}

// ---- Picking and deleting -----------------------------------------------------------------

TEST_F(PolyEdit, PolyAtPointTakesTheFirstOfTheLayer) {
  // The two polygons of this layer overlap from (300,300) to (600,600); the one of net 1 comes
  // first in the list.
  b.on(1).net(1).poly({{0, 0}, {600, 0}, {600, 600}, {0, 600}});
  b.net(2).poly({{300, 300}, {900, 300}, {900, 900}, {300, 900}});
  b.on(2).net(3).poly({{0, 0}, {900, 0}, {900, 900}});
  // Inside both polygons, so the earlier one wins.
  trc_handle* h = poly_at_point(400, 400, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->rec->net, 1u);
  // The handle belongs to the caller and is freed before the variable is used again.
  trc_handle_free(h);
  // Inside the second polygon only, so the search has to go on past the first.
  h = poly_at_point(800, 800, 1);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->rec->net, 2u);
  trc_handle_free(h);
  h = poly_at_point(600, 100, 1);  // on the outline counts
  ASSERT_NE(h, nullptr);
  trc_handle_free(h);
  EXPECT_EQ(poly_at_point(-10, 0, 1), nullptr);
  // Inside the triangle on layer 2 but in no polygon of layer 1, which shows that the layer limits
  // the search.
  EXPECT_EQ(poly_at_point(800, 100, 1), nullptr);
  // Layers 0 and 40 give null although the same point hits a polygon on layer 1.
  EXPECT_EQ(poly_at_point(400, 400, 0), nullptr);
  EXPECT_EQ(poly_at_point(400, 400, 40), nullptr);
}

TEST_F(PolyEdit, PickShowsTheOutlineUntilTheEnd) {
  square();
  command_session s(ui);
  // A click outside the square: the pick fails with an error box and leaves nothing picked.
  ui.click(1000, 1000);
  EXPECT_EQ(s.run([] { return poly_pick(); }), 0);
  EXPECT_TRUE(s.shown(ERR_NO_POLYGON_HERE, message_channel::box));
  EXPECT_EQ(poly_picked(), nullptr);
  // Escape also ends the pick with 0, but without an error.
  ui.key(KEY_ESC);
  EXPECT_EQ(s.run([] { return poly_pick(); }), 0);
  // The same message was found after the run before, so shown() answers for the latest run only.
  EXPECT_FALSE(s.shown(ERR_NO_POLYGON_HERE));

  ui.click(300, 300);
  EXPECT_EQ(s.run([] { return poly_pick(); }), 1);
  EXPECT_TRUE(s.shown(MSG_PICK_COPPER_POLYGON));
  ASSERT_NE(poly_picked(), nullptr);
  EXPECT_EQ(poly_picked()->rec, trc_lists[1][TRC_LIST_POLY].head);
  // The pick loads the stored outline into the editing points; the vertex commands change those
  // and not the stored polygon.
  EXPECT_EQ(list_points(poly_points()), outline_of(first_poly()));
  EXPECT_TRUE(poly_outline_shown());
  // After a plain pick the finish hook only drops the pick. Starting vertex editing puts
  // poly_vertex_edit_finish there instead.
  EXPECT_EQ(cmd_finish_get(), &poly_vertex_edit_end);
  screen_check_options o;
  o.command_ended = false;
  EXPECT_EQ(screen_check(ui, o), "");  // a redraw erases and draws it again
  EXPECT_TRUE(poly_outline_shown());
  // Calling the hook takes the outline off the screen and drops both the pick and the editing
  // points.
  cmd_finish_call();
  EXPECT_EQ(poly_picked(), nullptr);
  EXPECT_EQ(poly_points(), nullptr);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(PolyEdit, DeleteAsksForEachPolygon) {
  b.on(1).net(1).poly({{0, 0}, {600, 0}, {600, 600}, {0, 600}},
                      {{{0, 0}, {600, 0}, {600, 600}, {0, 600}}});
  b.net(2).poly({{900, 0}, {1500, 0}, {1500, 600}});
  ui.paint();
  // The text after the first line, which is the triangle's own line; this relies on the square
  // being dumped first.
  const std::string second = polys().substr(polys().find('\n') + 1);
  command_session s(ui);
  // Yes removes the square, No keeps the triangle, (-500,-500) hits nothing and asks nothing, and
  // Escape ends the loop.
  ui.click(300, 300).yes().click(1400, 100).no().click(-500, -500).key(KEY_ESC);
  const uint64_t marks = edit_stats_get().marks;
  EXPECT_EQ(s.run([] { return poly_delete(); }), 1);
  EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
  EXPECT_TRUE(s.shown(MSG_DELETE_POLYGON_PICK));
  int questions = 0;
  for (const shown_message& m : s.messages())
    if (m.channel == message_channel::question) {
      EXPECT_EQ(m.text, "Sure to delete polygon?");
      ++questions;
    }
  // Three clicks but two questions: the miss must not ask.
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(polys(), second);
  // Only the confirmed removal sets a mark.
  EXPECT_EQ(edit_stats_get().marks, marks + 1);
  EXPECT_TRUE(edit_stats_get().last_mask & OBJ_TRC);
  EXPECT_TRUE(conn_dirty);
  EXPECT_EQ(trc_store_check(), std::string());
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

// ---- Vertex editing -----------------------------------------------------------------------

TEST_F(PolyEdit, MovedVertexIsStoredAtTheFinish) {
  square();
  pick_for_vertices(300, 300);
  command_session s(ui);
  // (590, 590) picks (600, 600); (0, 600) is a vertex already (error 13).
  // Then (0, 0), whose neighbours are the last vertex and the second, goes
  // to (-300, -300). The screen is checked in mid-drag, rubber lines shown.
  std::string mid = "not checked";
  // The refused position does not end the drag: the same vertex is still held when the pointer
  // moves to (800,800) and the screen is checked.
  ui.click(590, 590).click(0, 600).move(800, 800).run([&] {
    screen_check_options o;
    o.command_ended = false;
    mid = screen_check(ui, o);
  });
  // The first Escape lets go of the vertex placed at (900,900), so that (10,-10) can pick the next
  // one. Of the two at the end, one lets go and the other ends the command.
  ui.click(900, 900).key(KEY_ESC).click(10, -10).click(-300, -300).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return poly_vertex_move(); }), 1);
  EXPECT_EQ(mid, "");
  EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
  EXPECT_TRUE(s.shown(MSG_MOVE_VERTEX_PICK));
  EXPECT_TRUE(s.shown(MSG_NEW_POSITION));
  // A taken position is reported on the status line, while a crossing outline opens a box.
  EXPECT_TRUE(s.shown(ERR_POSITION_TAKEN, message_channel::status));
  EXPECT_EQ(list_points(poly_points()), (pts{{-300, -300}, {600, 0}, {900, 900}, {0, 600}}));
  // Not stored before the finish.
  EXPECT_EQ(outline_of(first_poly()), (pts{{0, 0}, {600, 0}, {600, 600}, {0, 600}}));
  screen_check_options o;
  o.command_ended = false;
  EXPECT_EQ(screen_check(ui, o), "");

  const uint64_t marks = edit_stats_get().marks;
  // Stores the edited outline through the hook, as the end of a command would.
  EXPECT_EQ(cmd_finish_get(), &poly_vertex_edit_finish);
  cmd_finish_call();
  EXPECT_EQ(polys(),
            "L1 POLY pts=(-300,-300)(600,0)(900,900)(0,600) pat=3 dist=20 clr=10 th=1 net=1 "
            "code=0 flags=0x00\n");
  // The bounding box has to follow the moved vertices: x now runs from -300 to 900 instead of 0 to
  // 600.
  EXPECT_EQ(first_poly()->outline->box->x1, -300);
  EXPECT_EQ(first_poly()->outline->box->x2, 900);
  EXPECT_EQ(edit_stats_get().marks, marks + 1);
  EXPECT_TRUE(edit_stats_get().last_mask & OBJ_POLY);
  // Storing must leave the pick on the record now in the list, or the next edit would work on an
  // outdated one.
  EXPECT_EQ(poly_picked()->rec, trc_lists[1][TRC_LIST_POLY].head);
  // The finish stores but keeps the polygon picked, so the pick is ended separately before the
  // final screen check.
  poly_vertex_edit_end();
  EXPECT_EQ(trc_store_check(), std::string());
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

TEST_F(PolyEdit, EditingCommandsNeedAPickedPolygon) {
  square();
  command_session s(ui);
  // With nothing picked, each of these returns 0 at once. No steps are queued, so a command that
  // waited for input would show up as an exhausted script.
  EXPECT_EQ(s.run([] { return poly_vertex_edit(); }), 0);
  EXPECT_EQ(s.run([] { return poly_vertex_move(); }), 0);
  EXPECT_EQ(s.run([] { return poly_vertex_add(); }), 0);
  EXPECT_EQ(s.run([] { return poly_vertex_delete(); }), 0);
  EXPECT_EQ(s.run([] { return poly_islands_delete(); }), 0);
  EXPECT_EQ(s.run([] { return poly_vertex_edit_finish(); }), 0);
  EXPECT_EQ(s.run([] { return poly_vertex_edit_end(); }), 0);
  EXPECT_FALSE(s.exhausted());
  EXPECT_EQ(s.steps_used(), 0u);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(PolyEdit, MoveThatCrossesTheOutlineIsRefused) {
  square();
  pick_for_vertices(300, 300);
  command_session s(ui);
  // (600,600) to (-300,300): the new edge from (600,0) crosses the left edge.
  ui.click(600, 600).click(-300, 300).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return poly_vertex_move(); }), 1);
  // The new edge from (600,0) to (-300,300) meets the left edge at (0,200). The vertex goes back
  // to (600,600), as the next check shows.
  EXPECT_TRUE(s.shown(ERR_OUTLINE_CROSSES_ITSELF, message_channel::box));
  EXPECT_EQ(list_points(poly_points()), (pts{{0, 0}, {600, 0}, {600, 600}, {0, 600}}));
  // Taken before the finish, which must see that the refused move changed nothing.
  const uint64_t commits = edit_stats_get().commits;
  const bool modified = design_modified;
  poly_vertex_edit_finish();
  // Nothing changed: no store change, no refill, no mark.
  EXPECT_EQ(edit_stats_get().commits, commits);
  EXPECT_EQ(design_modified, modified);
  poly_vertex_edit_end();
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(PolyEdit, AddedVertexStartsAtTheEdgeMidpoint) {
  struct row {
    const char* what;
    std::vector<pt> outline;
    int32_t px, py;
    pts expected;
  };
  // Traced: (-601,0) and (601,1) add up to (0,1), and the half 0.5 becomes 1, giving (0,1). For
  // (-601,-601) and (0,-601) the half of x is -300.5, which becomes -301. A point on the closing
  // edge goes to the end of the list, after the last vertex.
  const row rows[] = {
      {"odd halves go away from zero",
       {{-601, 0}, {601, 1}, {0, 601}},
       300,
       -100,
       {{-601, 0}, {0, 1}, {601, 1}, {0, 601}}},
      {"negative halves too",
       {{-601, -601}, {0, -601}, {0, 0}},
       -300,
       -700,
       {{-601, -601}, {-301, -601}, {0, -601}, {0, 0}}},
      {"the closing edge",
       {{0, 0}, {600, 0}, {600, 600}},
       290,
       310,
       {{0, 0}, {600, 0}, {600, 600}, {300, 300}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trc_store_clear();
    gpnt* list = nullptr;
    // Sums of the coordinates, divided by 3 below to get a point for the pick. The third row gives
    // (1200/3, 600/3) = (400,200).
    int64_t sx = 0, sy = 0;
    for (const pt& p : r.outline) {
      pnt_append(&list, p.x, p.y);
      sx += p.x;
      sy += p.y;
    }
    // The outline has points of its own, so the list is freed right after and the outline is still
    // used.
    gpoly* outline = poly_new(list);
    pnt_free_list(&list);
    // The box has to match the points before the polygon goes into the store.
    poly_update_box(outline);
    ASSERT_NE(trc_store_poly(outline, nullptr, 1, 1, 0, 0, 0, 0, 0, 1), nullptr);
    ui.paint();
    // The mean of the three vertices lies inside.
    pick_for_vertices(static_cast<int32_t>(sx / 3), static_cast<int32_t>(sy / 3));
    command_session s(ui);
    // The click takes the nearby edge and adds its midpoint. Escape follows without another click,
    // so the vertex stays exactly there.
    ui.click(r.px, r.py).key(KEY_ESC).key(KEY_ESC);
    EXPECT_EQ(s.run([] { return poly_vertex_add(); }), 1);
    EXPECT_TRUE(s.shown(MSG_ADD_VERTEX_PICK));
    EXPECT_EQ(list_points(poly_points()), r.expected);
    cmd_finish_call();
    EXPECT_EQ(outline_of(first_poly()), r.expected);
    poly_vertex_edit_end();
    EXPECT_EQ(screen_check(ui), "");
  }
}

TEST_F(PolyEdit, AddedVertexIsDraggedAndChecked) {
  square();
  pick_for_vertices(300, 300);
  command_session s(ui);
  // The bottom edge's midpoint (300, 0) dragged out to (300, -300); then the
  // right edge's midpoint dragged across the left edge: refused.
  ui.click(300, -20).click(300, -300).key(KEY_ESC);
  // The edge from (600,0) to (-100,300) crosses the left edge, so the position is refused.
  ui.click(620, 300).click(-100, 300).key(KEY_ESC).key(KEY_ESC);
  EXPECT_EQ(s.run([] { return poly_vertex_add(); }), 1);
  EXPECT_EQ(s.count(ERR_OUTLINE_CROSSES_ITSELF), 1);
  // Only the refused position is undone: the vertex added on the right edge stays at its midpoint
  // (600,300).
  const pts expected{{0, 0}, {300, -300}, {600, 0}, {600, 300}, {600, 600}, {0, 600}};
  EXPECT_EQ(list_points(poly_points()), expected);
  poly_vertex_edit_end();  // stores what was not stored yet
  EXPECT_EQ(outline_of(first_poly()), expected);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(PolyEdit, DeletedVerticesLeaveAtLeastThree) {
  square();
  pick_for_vertices(300, 300);
  command_session s(ui);
  // No to the first; Yes to (600,600); then a triangle is left: error 134 ends it.
  ui.click(10, 10).no().click(610, 590).yes().click(0, 600);
  EXPECT_EQ(s.run([] { return poly_vertex_delete(); }), 1);
  EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
  // The third click gets no question, because the vertex count is checked before asking.
  EXPECT_EQ(s.count(MSG_DELETE_THIS_VERTEX), 2);
  EXPECT_TRUE(s.shown(ERR_POLYGON_TOO_FEW_VERTICES, message_channel::box));
  EXPECT_EQ(list_points(poly_points()), (pts{{0, 0}, {600, 0}, {0, 600}}));
  // With three left, the command refuses at once.
  EXPECT_EQ(s.run([] { return poly_vertex_delete(); }), 0);
  EXPECT_TRUE(s.shown(ERR_POLYGON_TOO_FEW_VERTICES, message_channel::box));
  cmd_finish_call();
  EXPECT_EQ(outline_of(first_poly()), (pts{{0, 0}, {600, 0}, {0, 600}}));
  poly_vertex_edit_end();
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(PolyEdit, DeleteThatWouldCrossIsRefused) {
  // A notch: without (600,0) the edge (0,0)-(600,600) runs through the notch's edges.
  b.on(1).net(1).poly({{0, 0}, {600, 0}, {600, 600}, {300, 100}, {0, 600}});
  ui.paint();
  pick_for_vertices(100, 50);
  command_session s(ui);
  // Without (600,0) the new edge runs along the diagonal and meets the edge (300,100)-(0,600) at
  // (225,225).
  ui.click(600, 0).yes().key(KEY_ESC);
  EXPECT_EQ(s.run([] { return poly_vertex_delete(); }), 1);
  EXPECT_TRUE(s.shown(ERR_OUTLINE_CROSSES_ITSELF, message_channel::box));
  EXPECT_EQ(list_points(poly_points()).size(), 5u);
  // A refused removal must not count as a change, or ending the edit would store the outline for
  // nothing.
  EXPECT_FALSE(poly_state().changed);
  poly_vertex_edit_end();
  EXPECT_EQ(screen_check(ui), "");
}

// ---- Islands ---------------------------------------------------------------------------------

TEST_F(PolyEdit, IslandsGoWithTheirHolesButNeverTheLast) {
  // Island A (0,0)-(300,300) with a hole, island B (400,0)-(600,300).
  b.on(1).net(1).poly({{0, 0}, {600, 0}, {600, 300}, {0, 300}},
                      {{{0, 0}, {300, 0}, {300, 300}, {0, 300}},
                       {{100, 100}, {200, 100}, {200, 200}, {100, 200}},
                       {{400, 0}, {600, 0}, {600, 300}, {400, 300}}},
                      3, 20, 10, 1);
  ui.paint();
  command_session s(ui);
  // Inside the outline but in the gap between the islands: a polygon is picked by its outline, not
  // by its copper.
  ui.click(350, 100);
  ASSERT_EQ(s.run([] { return poly_pick(); }), 1);
  const std::string before = polys();
  // The hole and the gap are no copper: beeps; A goes with its hole; B is the last.
  const int beeps = ui.beeps();
  // No Escape is queued: refusing the last island ends the command by itself.
  ui.click(150, 150).click(350, 100).click(50, 50).click(500, 100);
  EXPECT_EQ(s.run([] { return poly_islands_delete(); }), 1);
  EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
  EXPECT_TRUE(s.shown(MSG_DELETE_ISLAND_PICK));
  // At least one beep for each of the two clicks that hit no copper; more are allowed.
  EXPECT_GE(ui.beeps(), beeps + 2);
  EXPECT_TRUE(s.shown(ERR_LAST_ISLAND, message_channel::box));
  const trc_poly* p = first_poly();
  ASSERT_NE(p, nullptr);
  // Of three contours one is left, since the hole (100,100)-(200,200) went together with the
  // island around it.
  ASSERT_EQ(list_count(p->fill), 1);
  EXPECT_EQ(list_points(p->fill->item->pnts), (pts{{400, 0}, {600, 0}, {600, 300}, {400, 300}}));
  // This comparison leaves out the fill count, so the two contours that are gone do not disturb
  // it.
  EXPECT_EQ(polys(), before);  // outline and fields as they were
  EXPECT_TRUE(edit_stats_get().last_mask & OBJ_TRC);
  poly_vertex_edit_end();
  EXPECT_EQ(trc_store_check(), std::string());
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

}  // namespace
}  // namespace zt

namespace zt {
namespace {

// ---- Store changes without input ------------------------------------------------------

TEST_F(PolyEdit, SettingsChangeKeepsTheOutlineAndFill) {
  square();
  // A handle of the test's own for the square; the calls below keep its record up to date.
  trc_handle h = b.last();
  const uint64_t commits = edit_stats_get().commits;
  // The same settings: nothing happens.
  EXPECT_EQ(poly_settings_set(&h, 1, 0, 20, 3, 10, 1), 0);
  EXPECT_EQ(edit_stats_get().commits, commits);
  // Traced: distance 0 turns pattern 8 into 0, clearance 300 is limited to 255, and net 2, code 5
  // and th 14 are stored as given.
  EXPECT_EQ(poly_settings_set(&h, 2, 5, 0, 8, 300, 14), 1);
  EXPECT_EQ(polys(),
            "L1 POLY pts=(0,0)(600,0)(600,600)(0,600) pat=0 dist=0 clr=255 th=14 net=2 code=5 "
            "flags=0x00\n");
  EXPECT_EQ(list_count(first_poly()->fill), 1);
  // The handle passed in must end on the record that is now in the list.
  EXPECT_EQ(h.rec, trc_lists[1][TRC_LIST_POLY].head);
  // A picked polygon changed through another handle: the pick follows it.
  pick_for_vertices(300, 300);
  // A copy, separate from the handle the pick holds, so the pick can only stay right if the change
  // updates it as well.
  trc_handle other = h;
  EXPECT_EQ(poly_settings_set(&other, 1, 0, 20, 3, 10, 1), 1);
  EXPECT_EQ(poly_picked()->rec, trc_lists[1][TRC_LIST_POLY].head);
  cmd_finish_call();
  poly_vertex_edit_end();
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_TRUE(edit_stats_get().last_mask & OBJ_POLY);
  EXPECT_EQ(trc_store_check(), std::string());
}

TEST_F(PolyEdit, StoreChangesRollBackWithAnOuterRecord) {
  square();
  const std::string before = dump_copper();
  struct row {
    const char* what;
    // Makes one change through the handle and returns 1 when the store was changed.
    std::function<int(trc_handle*)> change;
  };
  const row rows[] = {
      {"settings", [](trc_handle* h) { return poly_settings_set(h, 4, 1, 30, 4, 5, 2); }},
      {"outline",
       [](trc_handle* h) {
         gpnt* list = nullptr;
         pnt_append(&list, 0, 0);
         pnt_append(&list, 900, 0);
         pnt_append(&list, 0, 900);
         // The list stays the caller's and is freed here after the call.
         const int r = poly_outline_replace(h, list);
         pnt_free_list(&list);
         return r;
       }},
      {"removal", [](trc_handle* h) { return poly_remove(h); }},
      {"island",
       [](trc_handle* h) {
         // The refusal of the last island sits in the search, which returns -1. The removal itself
         // has no such guard: index 5 does not exist and gives 0, but index 0, the only contour,
         // is removed and gives 1.
         int index = -1;
         // The square's one contour is its last island: refused, nothing changed.
         EXPECT_EQ(poly_island_find(h, 300, 300, &index), -1);
         EXPECT_EQ(poly_island_remove(h, 5), 0);
         return poly_island_remove(h, 0);
       }},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Looked up afresh for each row, since the rollback before it restored the store.
    trc_handle* h = poly_at_point(300, 300, 1);
    ASSERT_NE(h, nullptr);
    // Opens the outer record, so that the change made inside it can still be taken back as a
    // whole.
    edit_begin();
    EXPECT_EQ(r.change(h), 1);
    // Without a visible change the comparison after the rollback would prove nothing.
    EXPECT_NE(dump_copper(), before);
    // Freed before the rollback, so no handle is left on a record that the rollback may replace.
    trc_handle_free(h);
    edit_rollback();
    EXPECT_EQ(dump_copper(), before);
    EXPECT_EQ(trc_store_check(), std::string());
  }
}

}  // namespace
}  // namespace zt

#include <random>

#include "libs/graph/dist.h"

namespace zt {
namespace {

// ---- Seeded random input against an independent check ------------------------------------

// What is wrong with a closed outline, checked with the distance functions
// (not the editing's own crossing tests): fewer than three points, a point
// repeated, two edges that are not neighbours touching, or neighbours
// running back over each other. Empty when sound.
std::string outline_fault(const gpnt* ring) {
  const pts p = list_points(ring);
  const size_t n = p.size();
  if (n < 3) return "fewer than three points";
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (p[i] == p[j]) return "a point repeated";
  // Builds the edge from point i to the next one, with the last point joined to the first. Each
  // call makes a new segment that the caller has to free.
  auto edge = [&](size_t i) {
    const auto& a = p[i];
    const auto& b = p[(i + 1) % n];
    return seg_new(a.first, a.second, b.first, b.second);
  };
  // A fault ends the loops through their conditions and not through a return, so both segments are
  // still freed.
  std::string fault;
  for (size_t i = 0; i < n && fault.empty(); ++i) {
    gseg* e = edge(i);
    for (size_t j = i + 1; j < n && fault.empty(); ++j) {
      // Neighbours share a corner and always have distance 0, so they need a different test. The
      // first and the last edge are neighbours too.
      const bool neighbours = j == i + 1 || (i == 0 && j == n - 1);
      if (neighbours) {
        // The far end of one may not lie on the other.
        const size_t far_i = j == i + 1 ? i : (i + 1) % n;
        // With four points, edges 1 and 2 share point 2, so the far ends are 1 and 3. Edges 0 and
        // 3 share point 0, and the far ends are again 1 and 3.
        const size_t far_j = j == i + 1 ? (j + 1) % n : j;
        gseg* f = edge(j);
        if (pnt_seg_dist2(p[far_i].first, p[far_i].second, f) == 0 ||
            pnt_seg_dist2(p[far_j].first, p[far_j].second, e) == 0)
          fault = "edges " + std::to_string(i) + " and " + std::to_string(j) + " fold";
        seg_free(f);
        continue;
      }
      gseg* f = edge(j);
      // Edges that are not neighbours may have no point in common, so distance 0 means a touch or
      // a crossing.
      if (seg_seg_dist2(e, f) == 0)
        fault = "edges " + std::to_string(i) + " and " + std::to_string(j) + " touch";
      seg_free(f);
    }
    seg_free(e);
  }
  return fault;
}

scripted_host::options tolerant() {
  scripted_host::options o;
  o.check_unused = false;  // the closing steps not needed are left over
  return o;
}

// The parameter is the seed. It has a fixture of its own because the back end must be built with
// the tolerant options.
class PolyEntryRandom : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    check_tech();
    grid_size = 60;
    cur_layer = 1;
    routing_angle_set(2);
    point_snap_set(0);
    ui.set_view_mapping(-200, -200, 1000);
    ui.paint();
  }
  void TearDown() override {
    routing_angle_set(1);
    engine_exit(0);
  }
  scripted_engine_backend ui{tolerant()};
};

// Random points on a coarse grid (so that collinear, repeated and touching
// points are frequent), then Escape tried until the outline closes, taking
// the last point back after each refusal.
TEST_P(PolyEntryRandom, EnteredOutlineNeverTouchesItself) {
  std::mt19937 rng(GetParam());
  std::uniform_int_distribution<int> cell(0, 10);
  command_session s(ui);
  // Gives coordinates from 0 to 1200 in steps of 120. A click that falls on the first point may
  // close the outline early, and the remaining steps are then left over.
  for (int i = 0; i < 14; ++i) ui.click(cell(rng) * 120, cell(rng) * 120);
  // At most 14 points can be entered and each round takes one back, so 16 rounds are enough to
  // reach a closing outline or none at all.
  for (int i = 0; i < 16; ++i) ui.key(KEY_ESC).press(KEY_MBUTTON);
  ui.key(KEY_ESC);
  const int r = s.run([] { return poly_enter(0); });
  ASSERT_FALSE(s.exhausted()) << s.exhausted_reason();
  if (r == 1) {
    EXPECT_EQ(outline_fault(poly_points()), "")
        << ::testing::PrintToString(list_points(poly_points()));
    const pts entered = list_points(poly_points());
    poly_create(1, 0, 20, 3, 10, 1);
    // The entry has already removed repeats and crossings, so the creation must store the points
    // unchanged.
    EXPECT_EQ(outline_of(first_poly()), entered);
  } else {
    EXPECT_EQ(r, 0);
    EXPECT_EQ(poly_points(), nullptr);
    EXPECT_EQ(first_poly(), nullptr);
  }
  EXPECT_EQ(screen_check(ui), "");
}

// The end of the range is not included: the seeds are 1 to 40.
INSTANTIATE_TEST_SUITE_P(Seeds, PolyEntryRandom, ::testing::Range(1u, 41u));

// Random vertex moves and additions on an octagon: whatever is accepted or
// refused, the outline stays sound, and the stored one equals it.
TEST_F(PolyEdit, RandomVertexEditsKeepTheOutlineSound) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(seed);
    trc_store_clear();
    b.on(1).net(1).poly(
        {{300, 0}, {600, 0}, {900, 300}, {900, 600}, {600, 900}, {300, 900}, {0, 600}, {0, 300}});
    ui.paint();
    pick_for_vertices(450, 450);
    std::mt19937 rng(seed);
    // Gives coordinates from -150 to 900 after multiplying by 75, so vertices are dragged outside
    // the octagon and across it.
    std::uniform_int_distribution<int> cell(-2, 12);
    command_session s(ui);
    // Each round takes a vertex or an edge with one click, tries three positions and lets go with
    // Escape.
    for (int k = 0; k < 6; ++k) {
      ui.click(cell(rng) * 75, cell(rng) * 75);
      for (int m = 0; m < 3; ++m) ui.click(cell(rng) * 75, cell(rng) * 75);
      ui.key(KEY_ESC);
    }
    ui.key(KEY_ESC);
    // Even seeds add vertices and odd seeds move them, six of each.
    const bool add = seed % 2 == 0;
    EXPECT_EQ(s.run([add] { return add ? poly_vertex_add() : poly_vertex_move(); }), 1);
    EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
    EXPECT_EQ(outline_fault(poly_points()), "")
        << ::testing::PrintToString(list_points(poly_points()));
    // Copied before the edit ends, because ending it stores the outline and drops the editing
    // points.
    const pts edited = list_points(poly_points());
    poly_vertex_edit_end();
    EXPECT_EQ(outline_of(first_poly()), edited);
    EXPECT_EQ(trc_store_check(), std::string());
    EXPECT_EQ(screen_check(ui), "");
  }
}

}  // namespace
}  // namespace zt
