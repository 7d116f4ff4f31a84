// Cutting copper by net and area: exact cuts at the window's edges for
// segments and arcs, polygons whole, unused vias of the net removed; the
// delete commands driven through the scripted back end (area dialog, window
// corners, questions, net names), their cancel paths leaving the design as
// it was; and the cut on seeded random boards against the editing oracles.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/checks/conn.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "host/evq.h"
#include "trace_bulk_fixture.h"

namespace zt {
namespace {

using TraceCut = TraceBulk;
using strings = std::vector<std::string>;

constexpr uint32_t kAll = LAYER_MASK_ALL;

TEST_F(TraceCut, SegmentsAreCutExactlyAtTheWindowEdges) {
  struct row {
    const char* what;
    int inside;
    strings expected;
  };
  // Window (200, -100)-(500, 100).
  const row rows[] = {
      {"inside",
       1,
       {"L1 N1 (0,0)-(200,0)", "L1 N1 (0,300)-(100,300)", "L1 N1 (450,-300)-(450,-100)",
        "L1 N1 (500,0)-(800,0)", "L1 N1 (600,-100)-(700,0)"}},
      {"outside",
       0,
       {"L1 N1 (200,0)-(500,0)", "L1 N1 (300,50)-(400,50)", "L1 N1 (450,-100)-(450,50)"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trc_store_clear();
    b.on(1).net(1).seg(0, 0, 800, 0);  // crosses the window
    b.seg(300, 50, 400, 50);           // wholly inside
    b.seg(0, 300, 100, 300);           // wholly outside
    b.seg(450, -300, 450, 50);         // one crossing
    b.seg(600, -100, 700, 0);          // diagonal touching the corner (500, -100)? no: outside
    trc_cut_area(1, 255, 255, kAll, 500, 100, 200, -100, r.inside);
    EXPECT_EQ(pieces(), r.expected);
  }
}

TEST_F(TraceCut, FiltersChooseWhatIsCut) {
  b.on(1).net(1).seg(0, 0, 800, 0);
  b.net(2).seg(0, 40, 800, 40);
  b.net(1).code(1).seg(0, 80, 800, 80);
  b.code(0).flags(TRC_VARIABLE).seg(0, 120, 800, 120);
  b.flags(0).on(2).seg(0, 160, 800, 160);
  // Net 1, code 0, Fixed, layer 1 only: only the first trace.
  trc_cut_area(1, 0, 0, 1u, 200, -100, 500, 200, 1);
  EXPECT_EQ(pieces(),
            (strings{"L1 N1 (0,0)-(200,0)", "L1 N1 (0,120)-(800,120)", "L1 N1 (0,80)-(800,80)",
                     "L1 N1 (500,0)-(800,0)", "L1 N2 (0,40)-(800,40)", "L2 N1 (0,160)-(800,160)"}));
  EXPECT_EQ(trc_cut_changed(), 1);
  EXPECT_TRUE(conn_dirty);
}

TEST_F(TraceCut, ArcsAreCutAtTheirCrossings) {
  // A half circle of radius 300 over the top, crossing the window
  // (-100, 200)-(100, 400) twice.
  b.on(1).net(1).arc(0, 0, 300, 0, 11520);
  trc_cut_area(1, 255, 255, kAll, -100, 200, 100, 400, 1);
  const strings p = pieces();
  ASSERT_EQ(p.size(), 2u) << ::testing::PrintToString(p);
  // asin(100 / 300) = 19.47 degrees from the top: 70.53 and 109.47 degrees.
  EXPECT_EQ(p[0], "L1 N1 arc (0,0) r300 0..4514");
  EXPECT_EQ(p[1], "L1 N1 arc (0,0) r300 7006..11520");
  trc_store_clear();
  b.on(1).net(1).arc(0, 0, 300, 0, 11520);
  trc_cut_area(1, 255, 255, kAll, -100, 200, 100, 400, 0);
  EXPECT_EQ(pieces(), (strings{"L1 N1 arc (0,0) r300 4514..7006"}));
  // An arc that misses the window stays when cutting inside.
  trc_store_clear();
  b.on(1).net(1).arc(0, 0, 100, 0, 5760);
  trc_cut_area(1, 255, 255, kAll, -100, 200, 100, 400, 1);
  EXPECT_EQ(pieces().size(), 1u);
}

TEST_F(TraceCut, PolygonsGoWholeByTheirFill) {
  // Partly inside the window, with and without fill contours; one far away.
  b.on(1).net(1).poly({{0, 0}, {400, 0}, {400, 400}, {0, 400}},
                      {{{0, 0}, {400, 0}, {400, 400}, {0, 400}}});
  b.poly({{1000, 1000}, {1200, 1000}, {1200, 1200}});  // never poured
  b.poly({{-900, -900}, {-800, -900}, {-800, -800}});
  trc_cut_area(1, 255, 255, kAll, 300, 300, 1100, 1100, 1);
  EXPECT_EQ(pieces(), (strings{"L1 N1 poly"}));
  trc_store_clear();
  b.on(1).net(1).poly({{0, 0}, {400, 0}, {400, 400}, {0, 400}},
                      {{{0, 0}, {400, 0}, {400, 400}, {0, 400}}});
  b.poly({{-900, -900}, {-800, -900}, {-800, -800}});
  trc_cut_area(1, 255, 255, kAll, 300, 300, 1100, 1100, 0);
  EXPECT_EQ(pieces(), (strings{"L1 N1 poly"}));
}

TEST_F(TraceCut, DeletingANetRemovesItsUnusedViasAndTheRatsnestFollows) {
  b.on(1).net(1).via(0, 0, VIA).seg(0, 0, 500, 0).via(500, 0, VIA);
  b.net(2).via(0, 500, VIA).via(600, 600, VIA);  // of another net, unused
  b.net(1).via(900, 900, VIA).on(2).seg(900, 900, 900, 1200);
  conn_dirty = 0;
  trc_cut_area(1, 255, 255, kAll, NO_POINT, NO_POINT, NO_POINT, NO_POINT, 1);
  EXPECT_TRUE(pieces().empty());
  EXPECT_EQ(pad_exists_at(0, 0), 0);
  EXPECT_EQ(pad_exists_at(500, 0), 0);
  EXPECT_EQ(pad_exists_at(900, 900), 0);
  EXPECT_EQ(pad_exists_at(0, 500), 1);
  EXPECT_EQ(pad_exists_at(600, 600), 1);
  EXPECT_EQ(conn_dirty, 1);
}

TEST_F(TraceCut, TheRatsnestFollowsADelete) {
  ASSERT_EQ(net_new("A", 0), 0u);
  b.on(1).net(0).pad(0, 0, fake_cmp(0), 0, TH).pad(600, 0, fake_cmp(1), 0, TH);
  b.seg(0, 0, 600, 0);
  ASSERT_EQ(conn_build(65535), 1);
  EXPECT_EQ(conn_open, 0u);
  trc_cut_area(0, 255, 255, kAll, 200, -100, 300, 100, 1);
  EXPECT_EQ(conn_dirty, 1);
  ASSERT_EQ(conn_build(65535), 1);
  EXPECT_EQ(conn_open, 1u);  // the pads wait for a connection again
}

// Free ends are trimmed back to their contacts pass after pass, so a stub
// that an earlier trim left open goes too; the vias that then connect
// nothing go after each pass.
TEST_F(TraceCut, OpenEndsTrimStubsPassAfterPassAndRemoveUnusedVias) {
  b.on(1).net(1).via(0, 0, VIA).via(1000, 0, VIA).seg(0, 0, 1000, 0);
  b.seg(1000, 0, 1000, 400);                          // open at its far end
  b.seg(0, 0, -300, 0).seg(-300, 0, -300, 300);       // a chain of two stubs
  b.net(2).via(800, 800, VIA).seg(2000, 0, 2400, 0);  // a lone via; a loose piece
  conn_dirty = 0;
  trc_open_ends_area(NO_POINT, NO_POINT, NO_POINT, NO_POINT, 1);
  EXPECT_EQ(pieces(), (strings{"L1 N1 (0,0)-(1000,0)"}));
  EXPECT_EQ(pad_exists_at(0, 0), 1);
  EXPECT_EQ(pad_exists_at(1000, 0), 1);
  EXPECT_EQ(pad_exists_at(800, 800), 0);
  EXPECT_EQ(conn_dirty, 1);  // copper and vias removed: the connection lists follow
  EXPECT_TRUE(no_borrowed_bit_left());
}

// ---- The commands --------------------------------------------------------------------------

class DeleteCommands : public TraceBulk {
 protected:
  void SetUp() override {
    TraceBulk::SetUp();
    ASSERT_EQ(net_new("N1", 0), 0u);
    ASSERT_EQ(net_new("N2", 0), 1u);
    b.on(1).net(0).seg(0, 0, 800, 0).via(800, 0, VIA).on(2).seg(800, 0, 800, 600);
    b.on(1).net(1).seg(0, 300, 800, 300).via(0, 300, VIA);
    ui.paint();
  }
};

TEST_F(DeleteCommands, AllTracesInsideAWindow) {
  command_session s(ui);
  ui.area(1).click(200, -100).move(400, 400).click(500, 400).yes();
  EXPECT_EQ(s.run([] { return trace_delete_all(); }), 1);
  EXPECT_FALSE(s.exhausted());
  EXPECT_TRUE(s.shown(MSG_AREA_FIRST_CORNER));
  EXPECT_TRUE(s.shown(MSG_AREA_SECOND_CORNER));
  EXPECT_TRUE(s.shown(MSG_DELETE_SELECTED_TRACES_IN_AREA, message_channel::question));
  EXPECT_EQ(pieces(),
            (strings{"L1 N0 (0,0)-(200,0)", "L1 N0 (500,0)-(800,0)", "L1 N1 (0,300)-(200,300)",
                     "L1 N1 (500,300)-(800,300)", "L2 N0 (800,0)-(800,600)"}));
  EXPECT_EQ(trc_area_mode_get(), 1);
  // The filters are back as they were.
  EXPECT_EQ(trc_sel_net_get(), static_cast<uint32_t>(ANY_NET));
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

TEST_F(DeleteCommands, AllTracesOutsideAWindowKeepTheInsidePieces) {
  command_session s(ui);
  trc_sel_set_net(1);  // opened for the command, restored afterwards
  ui.area(2).click(200, -100).click(500, 400).yes();
  EXPECT_EQ(s.run([] { return trace_delete_all(); }), 1);
  EXPECT_EQ(pieces(), (strings{"L1 N0 (200,0)-(500,0)", "L1 N1 (200,300)-(500,300)"}));
  // Every via lost its copper.
  EXPECT_EQ(pad_exists_at(800, 0), 0);
  EXPECT_EQ(pad_exists_at(0, 300), 0);
  EXPECT_EQ(trc_sel_net_get(), 1u);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(DeleteCommands, CancelOrNoChangesNothing) {
  struct row {
    const char* what;
    std::function<void(scripted_engine_backend&)> script;
  };
  const row rows[] = {
      {"first corner cancelled", [](scripted_engine_backend& u) { u.area(1).key(KEY_ESC); }},
      {"second corner cancelled",
       [](scripted_engine_backend& u) { u.area(1).click(0, 0).move(300, 300).key(KEY_ESC); }},
      {"No to the question",
       [](scripted_engine_backend& u) { u.area(2).click(0, 0).click(300, 300).no(); }},
      // The area mode stays as it was when the dialog is cancelled.
      {"dialog cancelled, whole design, No",
       [](scripted_engine_backend& u) {
         trc_area_mode_set(0);
         u.cancel(engine_dialog::area_select).no();
       }},
  };
  const std::string before = dump();
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    command_session s(ui);
    r.script(ui);
    EXPECT_EQ(s.run([] { return trace_delete_all(); }), 0);
    EXPECT_FALSE(s.exhausted());
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(screen_check(ui), "");
  }
}

TEST_F(DeleteCommands, SingleNetByName) {
  command_session s(ui);
  // The edit bar offers the nets by name.
  ui.run([&] { EXPECT_EQ(ui.edit_bar_list(), (strings{"N1", "N2"})); });
  ui.answer("n2").yes();
  EXPECT_EQ(s.run([] { return trace_delete_net(); }), 1);
  EXPECT_TRUE(s.shown(MSG_NET_NAME_OR_PICK, message_channel::prompt));
  EXPECT_TRUE(s.shown(MSG_DELETE_NET_COPPER, message_channel::question));
  EXPECT_STREQ(trc_sel_net_name(), "N2");
  EXPECT_EQ(pieces(), (strings{"L1 N0 (0,0)-(800,0)", "L2 N0 (800,0)-(800,600)"}));
  EXPECT_EQ(pad_exists_at(0, 300), 0);
  EXPECT_EQ(pad_exists_at(800, 0), 1);
  EXPECT_EQ(screen_check(ui), "");

  // An unknown name, a No, and a cancelled prompt change nothing.
  const std::string before = dump();
  ui.answer("NOPE");
  EXPECT_EQ(s.run([] { return trace_delete_net(); }), 0);
  ui.answer("N1").no();
  EXPECT_EQ(s.run([] { return trace_delete_net(); }), 0);
  ui.key(KEY_ESC);
  EXPECT_EQ(s.run([] { return trace_delete_net(); }), 0);
  EXPECT_FALSE(s.exhausted());
  EXPECT_EQ(dump(), before);
}

TEST_F(DeleteCommands, SelectionDeleteTakesTheMarksOffFirst) {
  trc_sel_set_net(1);
  trc_sel_mark();
  command_session s(ui);
  ui.area(0).yes();
  EXPECT_EQ(s.run([] {
    trc_sel_delete();
    return 0;
  }),
            0);
  EXPECT_EQ(trc_sel_marks_shown(), 0);
  EXPECT_EQ(pieces(), (strings{"L1 N0 (0,0)-(800,0)", "L2 N0 (800,0)-(800,600)"}));
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(DeleteCommands, OpenEndsCommand) {
  b.net(1).via(1500, 1500, VIA);
  command_session s(ui);
  ui.area(0).yes();
  EXPECT_EQ(s.run([] { return trace_delete_open_ends(); }), 1);
  EXPECT_TRUE(s.shown(MSG_REMOVING_OPEN_TRACE_ENDS, message_channel::status));
  EXPECT_EQ(pad_exists_at(1500, 1500), 0);
  // Every trace of the board ends open: all go, and the vias they leave.
  EXPECT_EQ(pieces(), strings{});
  EXPECT_EQ(pad_exists_at(0, 300), 0);
  EXPECT_EQ(screen_check(ui), "");
}

// ---- Random boards -------------------------------------------------------------------------

// The nets with copper touching the closed window.
std::set<uint32_t> nets_touching(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  std::set<uint32_t> nets;
  trc_sweep(
      x1, y1, x2, y2, 1, 1, 0, TRC_ALL,
      [](trc_handle* h, void* context) {
        static_cast<std::set<uint32_t>*>(context)->insert(h->rec->net);
        return 0;
      },
      &nets);
  return nets;
}

class TraceCutRandom : public TraceBulk, public ::testing::WithParamInterface<uint32_t> {};

// The window of a seed: 250 x 350 somewhere over the board; odd seeds cut
// inside, even ones outside.
struct seed_window {
  int32_t x1, y1, x2, y2;
  int inside;
};
seed_window window_of(uint32_t seed) {
  const int32_t x1 = -200 + static_cast<int32_t>(seed * 37 % 200);
  return {x1, -150, x1 + 250, 200, static_cast<int>(seed % 2)};
}

TEST_P(TraceCutRandom, ACutSplitsOnlyWhatItCut) {
  random_board_options o;
  o.copper = 80;
  random(GetParam(), o);
  const seed_window w = window_of(GetParam());
  const std::set<uint32_t> touched =
      w.inside ? nets_touching(w.x1, w.y1, w.x2, w.y2) : std::set<uint32_t>{1, 2, 3, NO_NET};
  const net_groups groups = net_groups_now();
  trc_cut_area(ANY_NET, 255, 255, kAll, w.x1, w.y1, w.x2, w.y2, w.inside);
  const net_groups after = net_groups_now();
  for (const auto& [net, count] : after.groups) {
    if (touched.count(net)) continue;
    const auto was = groups.groups.find(net);
    ASSERT_NE(was, groups.groups.end()) << net;
    EXPECT_LE(count, was->second) << "net " << net << " split without being cut";
  }
  // Nothing of the cut side is left: no segment passes through the window
  // shrunk by the rounding of the cut points.
  if (w.inside) {
    struct box {
      double x1, y1, x2, y2;
    } wb{w.x1 + 2.0, w.y1 + 2.0, w.x2 - 2.0, w.y2 - 2.0};
    trc_for_each(
        0, TRC_STRAIGHT | TRC_VEC,
        [](trc_handle* h, void* context) {
          const box& in = *static_cast<const box*>(context);
          int32_t a, bb, c, d;
          trc_seg_ends(h, &a, &bb, &c, &d);
          for (int i = 0; i <= 64; ++i) {
            const double x = a + (c - a) * i / 64.0, y = bb + (d - bb) * i / 64.0;
            if (x > in.x1 && x < in.x2 && y > in.y1 && y < in.y2) {
              ADD_FAILURE() << "copper left inside the window: (" << a << "," << bb << ")-(" << c
                            << "," << d << ")";
              break;
            }
          }
          return 0;
        },
        &wb);
  }
  EXPECT_EQ(trc_store_check(), std::string());
  EXPECT_TRUE(no_borrowed_bit_left());
}

TEST_P(TraceCutRandom, ACutAddsNoClearanceViolation) {
  // One net: pieces of a cut object keep the object's own findings, which
  // the check reports again under the pieces' new ends; with copper of one
  // net every finding left is about pads, vias and the board.
  random_board_options o;
  o.copper = 80;
  o.nets = {1};
  random(GetParam(), o);
  const seed_window w = window_of(GetParam());
  const drc_findings before = findings();
  trc_cut_area(ANY_NET, 255, 255, kAll, w.x1, w.y1, w.x2, w.y2, w.inside);
  EXPECT_EQ(new_violations(before, findings()), "");
}

INSTANTIATE_TEST_SUITE_P(Seeds, TraceCutRandom, ::testing::Range(1u, 13u));

}  // namespace
}  // namespace zt
