// Dragging vias with their traces: the re-laid shapes, the shift on coarse
// and fine grids, joining onto a via of the net (widened) or another net's
// (refused), a via left on one layer, the unused-via removal, deleting
// single vias, pads re-laid when they move, and seeded random via drags
// against the editing oracles.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/db/cmp_pads.h"
#include "engine/db/flag_bits.h"
#include "engine/db/layers.h"
#include "engine/db/padgeom.h"
#include "engine/db/tech.h"
#include "engine/db/trc_rel.h"
#include "engine/db/units.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/via_edit.h"
#include "host/evq.h"
#include "trace_bulk_fixture.h"
#include "via_test_boards.h"

namespace zt {
namespace {

using strings = std::vector<std::string>;

class ViaDrag : public TraceBulk {
 protected:
  // A new handle of the pad or via at exactly (x, y); a test failure when none.
  static pad_handle* via_at(int32_t x, int32_t y) {
    pad_handle* h = pad_at(x, y);
    EXPECT_NE(h, nullptr) << "no via at " << x << "," << y;
    return h;
  }
  // Drags the via at (x, y) to (tx, ty).
  static int drag(int32_t x, int32_t y, int32_t tx, int32_t ty) {
    pad_handle* v = via_at(x, y);
    if (!v) return -1;
    const int r = via_drag(v, tx, ty);
    pad_handle_free(v);
    return r;
  }
};

TEST(ViaDefaultShape, TheWiderTheSpanTheLowerTheCode) {
  engine_start();
  design_new();
  four_layers();
  EXPECT_EQ(via_default_shape(2), 240);  // the whole stack of four
  EXPECT_EQ(via_default_shape(0), 248);  // two of four
  EXPECT_EQ(via_default_shape(1), 248);
  EXPECT_EQ(via_default_shape(-1), 240);  // no such type: the first via code
  EXPECT_EQ(via_default_shape(7), 240);
  struct row {
    int layers;
    const char* stack;
    int type;
    int code;
  };
  const row rows[] = {
      {2, "(|)", 0, 240},
      {6, "((|)+|+(|))", 0, 251},  // 2 of 6: 256 - (64 / 6) / 2
      {6, "((|)+|+(|))", 2, 240},  // through
      {8, "(|+|+|+|)", 0, 240},
  };
  for (int g = 0; g < PAD_GROUPS; ++g) pad_shape_tab[g][251] = pad_shape_tab[g][VIA];
  for (const row& r : rows) {
    SCOPED_TRACE(r.stack);
    num_layers = r.layers;
    int error = 0, position = 0;
    ASSERT_EQ(layer_pairs_parse(r.stack, &error, &position), 1);
    via_spans_restore();
    EXPECT_EQ(via_default_shape(r.type), r.code);
  }
  // A code the technology gives no copper is not used: such a via would
  // join nothing.
  num_layers = 6;
  int error = 0, position = 0;
  ASSERT_EQ(layer_pairs_parse("((|)+|+(|))", &error, &position), 1);
  via_spans_restore();
  ASSERT_EQ(via_default_shape(0), 251);
  for (int g = 0; g < PAD_GROUPS; ++g) pad_shape_tab[g][251] = pad_shape{};
  EXPECT_EQ(via_default_shape(0), PAD_CODE_VIA);
  engine_exit(0);
}

// A via joining a trace on layer 1 (from the pad at (-600, 0)) with one on
// layer 2 (to the pad at (0, 600)).
void two_layer_via(board_builder& b) {
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH).pad(0, 600, fake_cmp(1), 0, TH);
  b.on(1).seg(-600, 0, 0, 0).on(2).seg(0, 0, 0, 600).via(0, 0, VIA);
}

TEST_F(ViaDrag, TheTracesFollowTheVia) {
  two_layer_via(b);
  ui.paint();
  conn_dirty = 0;
  EXPECT_EQ(drag(0, 0, 120, 60), 1);
  // Layer 1 is horizontal and cannot be dragged sideways to x = 120 (its
  // span ends at 0): stretched along its line first, then up. Layer 2 is
  // vertical and its span holds y = 60: the segment drag moves the whole
  // segment to x = 120 with a leg back to the pad at (0, 600); the via sits
  // on it and nothing more is laid for that trace.
  EXPECT_EQ(pieces(), (strings{"L1 N1 (-600,0)-(120,0)", "L1 N1 (120,0)-(120,60)",
                               "L2 N1 (0,600)-(120,600)", "L2 N1 (120,0)-(120,600)"}));
  EXPECT_EQ(pads_now(),
            (strings{"(-600,0) c1 t0 m4294967295 f0 N1 pad", "(0,600) c1 t0 m4294967295 f0 N1 pad",
                     "(120,60) c240 t0 m3 f0 N1 via"}));
  EXPECT_EQ(conn_dirty, 1);
  EXPECT_EQ(trc_drag_active(), 0);
  EXPECT_EQ(joinable_pairs(), "");
  EXPECT_TRUE(no_borrowed_bit_left());
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ViaDrag, NothingChangesWhenTheViaStaysOrIsRefused) {
  two_layer_via(b);
  b.net(2).on(1).seg(300, -300, 300, 300);  // another net's trace at x = 300
  b.net(2).via(600, 0, VIA);                // another net's via
  ui.paint();
  const std::string before = dump();
  const uint64_t commits = edit_stats_get().commits;
  EXPECT_EQ(drag(0, 0, 0, 0), 0);      // already there
  EXPECT_EQ(drag(0, 0, 300, 0), 0);    // onto the other net's trace
  EXPECT_EQ(drag(0, 0, 600, 0), 0);    // onto the other net's via
  EXPECT_EQ(drag(0, 0, 420, 120), 0);  // every shape of the layer 1 trace crosses x = 300
  EXPECT_EQ(dump(), before);
  EXPECT_EQ(edit_stats_get().commits, commits);
  EXPECT_TRUE(no_borrowed_bit_left());
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ViaDrag, AHorizontalTraceEndGoesAlongItsLineFirstAndTurnsFirstWhenThatIsBlocked) {
  struct row {
    const char* what;
    bool block;
    strings layer1;
  };
  const row rows[] = {
      {"clear: along the line, then up",
       false,
       {"L1 N1 (-600,0)-(300,0)", "L1 N1 (300,0)-(300,240)"}},
      {"a trace of net 2 across the line: up first, then across",
       true,
       {"L1 N1 (-600,0)-(0,0)", "L1 N1 (0,0)-(0,240)", "L1 N1 (0,240)-(300,240)"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trc_store_clear();
    pad_store_clear();
    b.net(1).pad(-600, 0, fake_cmp(0), 0, TH).pad(0, -600, fake_cmp(1), 0, TH);
    b.on(1).seg(-600, 0, 0, 0).on(2).seg(0, -600, 0, 0).via(0, 0, VIA);
    if (r.block) b.net(2).on(1).seg(200, -100, 200, 100);
    ui.paint();
    ASSERT_EQ(drag(0, 0, 300, 240), 1);
    strings l1;
    for (const std::string& p : pieces())
      if (p.rfind("L1 N1", 0) == 0) l1.push_back(p);
    EXPECT_EQ(l1, r.layer1);
    EXPECT_EQ(joinable_pairs(), "");
    EXPECT_EQ(screen_check(ui), "");
  }
}

TEST_F(ViaDrag, ADiagonalTraceEndGoesAlongItsLineThenStraight) {
  struct row {
    const char* what;
    int32_t tx, ty;
    strings layer1;
  };
  const row rows[] = {
      // T above the trace's line: along the line to T's y, then across.
      {"above the line", 120, 60, {"L1 N1 (-600,-600)-(60,60)", "L1 N1 (60,60)-(120,60)"}},
      // T below it: along the line to T's x, then up.
      {"below the line", 120, 240, {"L1 N1 (-600,-600)-(120,120)", "L1 N1 (120,120)-(120,240)"}},
      // A move along the trace's own diagonal: one piece.
      {"along the diagonal", 180, 180, {"L1 N1 (-600,-600)-(180,180)"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trc_store_clear();
    pad_store_clear();
    b.net(1).pad(-600, -600, fake_cmp(0), 0, TH).pad(0, 600, fake_cmp(1), 0, TH);
    b.on(1).seg(-600, -600, 0, 0).on(2).seg(0, 0, 0, 600).via(0, 0, VIA);
    ui.paint();
    const net_groups groups = net_groups_now();
    ASSERT_EQ(drag(0, 0, r.tx, r.ty), 1);
    strings l1;
    for (const std::string& p : pieces())
      if (p.rfind("L1 ", 0) == 0) l1.push_back(p);
    EXPECT_EQ(l1, r.layer1);
    EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "");
    EXPECT_EQ(joinable_pairs(), "");
    EXPECT_EQ(screen_check(ui), "");
  }
}

TEST_F(ViaDrag, AShiftedViaLosesItsShiftOnACoarseGridAndKeepsItOnAFineOne) {
  int32_t dx = 0, dy = 0;
  ASSERT_EQ(via_shift_offset(1, &dx, &dy, VIA), 1);
  ASSERT_EQ(dx, 14);
  ASSERT_EQ(dy, 14);
  struct row {
    int32_t grid;
    const char* via;  // where the via ends
    strings copper;
  };
  const row rows[] = {
      // Layer 1 is stretched along its line; the vertical trace on layer 2
      // is dragged sideways to the via's new x, with a leg back to its pad.
      {60,
       "(120,0) c240 t0 m3 f0 N1 via",
       {"L1 N1 (-600,0)-(120,0)", "L2 N1 (0,600)-(120,600)", "L2 N1 (120,0)-(120,600)"}},
      {30,
       "(134,14) c240 t0 m3 f1 N1 via",
       {"L1 N1 (-600,0)-(134,0)", "L2 N1 (0,600)-(134,600)", "L2 N1 (134,0)-(134,600)"}},
      {40, "(134,14) c240 t0 m3 f1 N1 via", {}},  // finer than 60: the shift stays
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.grid);
    trc_store_clear();
    pad_store_clear();
    grid_size = r.grid;
    b.net(1).pad(-600, 0, fake_cmp(0), 0, TH).pad(0, 600, fake_cmp(1), 0, TH);
    b.on(1).seg(-600, 0, 0, 0).on(2).seg(0, 0, 0, 600).via(14, 14, VIA, 0, 1);
    ui.paint();
    pad_handle* v = via_at(14, 14);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(via_drag_test(v, 120, 0), 1);
    EXPECT_EQ(via_drag(v, 120, 0), 1);
    pad_handle_free(v);
    const strings all = pads_now();
    EXPECT_NE(std::find(all.begin(), all.end(), r.via), all.end()) << ::testing::PrintToString(all);
    if (!r.copper.empty()) {
      EXPECT_EQ(pieces(), r.copper);
    }
    EXPECT_EQ(screen_check(ui), "");
    EXPECT_TRUE(no_borrowed_bit_left());
  }
}

TEST_F(ViaDrag, AViaConnectedOnOneLayerAfterTheDragDisappears) {
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH);
  b.on(1).seg(-600, 0, 0, 0).via(0, 0, VIA);
  ui.paint();
  EXPECT_EQ(drag(0, 0, 180, 0), 1);
  EXPECT_EQ(pieces(), (strings{"L1 N1 (-600,0)-(180,0)"}));
  EXPECT_EQ(pads_now(), (strings{"(-600,0) c1 t0 m4294967295 f0 N1 pad"}));
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ViaDrag, ADragOntoAViaOfTheNetWidensItAndRemovesTheDraggedVia) {
  four_layers();
  b.layers(4);
  // The dragged via spans layers 1 and 4 (type 0), the target via layers 3
  // and 2 (type 1).
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH).pad(0, -600, fake_cmp(1), 0, TH);
  b.pad(300, 600, fake_cmp(2), 0, TH);
  b.on(1).seg(-600, 0, 0, 0).on(4).seg(0, -600, 0, 0).via(0, 0, 248, 0);
  b.on(2).seg(300, 0, 300, 600).via(300, 0, 248, 1);
  ui.paint();
  pad_handle* v = via_at(0, 0);
  pad_handle* p = via_at(300, 0);
  ASSERT_TRUE(v && p);
  EXPECT_EQ(via_can_widen(p, v), 1);
  EXPECT_EQ(via_drag_test(v, 300, 0), 1);
  EXPECT_EQ(via_drag(v, 300, 0), 1);
  pad_handle_free(v);
  pad_handle_free(p);
  // One via left, over the whole stack with its default code.
  EXPECT_EQ(pads_now(),
            (strings{"(-600,0) c1 t0 m4294967295 f0 N1 pad", "(0,-600) c1 t0 m4294967295 f0 N1 pad",
                     "(300,0) c240 t2 m15 f0 N1 via", "(300,600) c1 t0 m4294967295 f0 N1 pad"}));
  // The vertical trace on layer 4 is dragged sideways onto the joined via,
  // with a leg back to its pad at (0, -600).
  EXPECT_EQ(pieces(), (strings{"L1 N1 (-600,0)-(300,0)", "L2 N1 (300,0)-(300,600)",
                               "L4 N1 (0,-600)-(300,-600)", "L4 N1 (300,-600)-(300,0)"}));
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

TEST_F(ViaDrag, WideningIsRefusedForAnotherNetAComponentPadOrNoRoom) {
  four_layers();
  b.layers(4);
  b.net(1).via(0, 0, 248, 0).via(300, 0, 248, 1).via(600, 0, VIA, 2);
  b.pad(900, 0, fake_cmp(0), 0, SMD, 0, layer_bit(1));
  b.net(2).via(1200, 0, 248, 1);
  b.net(3).on(4).seg(265, -100, 265, 100);  // too close to (300, 0) once it reaches layer 4
  pad_handle* v = via_at(0, 0);
  struct row {
    int32_t x;
    int expected;
  };
  const row rows[] = {
      {300, 0},   // no room on layer 4
      {600, 1},   // through already
      {900, 0},   // a component pad without layer 4
      {1200, 0},  // another net
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.x);
    pad_handle* p = via_at(r.x, 0);
    const std::string before = dump();
    EXPECT_EQ(via_can_widen(p, v), r.expected);
    EXPECT_EQ(dump(), before);
    pad_handle_free(p);
  }
  pad_handle_free(v);
}

TEST_F(ViaDrag, DeletingUnusedViasKeepsEveryViaConnectedOnALayer) {
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH);
  b.on(1).seg(-600, 0, 0, 0).via(0, 0, VIA);       // connected on layer 1
  b.on(2).seg(300, 0, 300, 300).via(300, 0, VIA);  // on layer 2
  b.via(600, 0, VIA);                              // nothing
  b.net(2).via(900, 0, VIA);                       // nothing, another net
  b.net(NO_NET).via(1200, 0, VIA);                 // no net
  ui.paint();
  EXPECT_EQ(via_delete_unused_net(2), 1);
  EXPECT_EQ(pads_now().size(), 5u);
  conn_dirty = 0;
  EXPECT_EQ(via_delete_unused(), 1);
  EXPECT_EQ(pads_now(), (strings{"(-600,0) c1 t0 m4294967295 f0 N1 pad",
                                 "(0,0) c240 t0 m3 f0 N1 via", "(300,0) c240 t0 m3 f0 N1 via"}));
  EXPECT_EQ(conn_dirty, 1);
  EXPECT_EQ(screen_check(ui), "");
  // Nothing left to remove: nothing changes, nothing is marked.
  const uint64_t marks = edit_stats_get().marks;
  EXPECT_EQ(via_delete_unused(), 1);
  EXPECT_EQ(edit_stats_get().marks, marks);
}

TEST_F(ViaDrag, DeleteSingleViaAsksAndRefusesComponentPads) {
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH).via(0, 0, VIA).via(300, 0, VIA);
  ui.paint();
  command_session s(ui);
  // A component pad: error; empty board: error; the via at (0, 0): No; the
  // via at (300, 0): Yes; then cancelled.
  ui.click(-600, 0).click(-300, 300).click(0, 0).no().click(305, 5).yes().key(KEY_ESC);
  EXPECT_EQ(s.run([] { return via_delete_pick(); }), 1);
  EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
  EXPECT_EQ(s.count(ERR_NO_VIA_HERE), 2);
  EXPECT_TRUE(s.shown(MSG_DELETE_VIA_PICK));
  EXPECT_EQ(s.count(MSG_DELETE_MARKED_ITEM), 2);
  EXPECT_EQ(pads_now(),
            (strings{"(-600,0) c1 t0 m4294967295 f0 N1 pad", "(0,0) c240 t0 m3 f0 N1 via"}));
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(ViaDrag, AMovedPadTakesItsTracesAlong) {
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH).pad(0, 0, fake_cmp(1), 0, TH);
  b.on(1).seg(-600, 0, 0, 0);
  ui.paint();
  // The component moved by (120, 240): its pad is stored anew there.
  pad_handle* old_pad = via_at(0, 0);
  ASSERT_NE(old_pad, nullptr);
  pad_handle* moved = pad_dup(old_pad, fake_cmp(1));
  edit_scope record;
  pad_handle* taken = pad_handle_copy(pad_handle_new(), old_pad);
  ASSERT_EQ(pad_remove(taken), 1);
  pad_set_fields(moved, 120, 240, TH, 0, LAYER_MASK_ALL);
  ASSERT_EQ(pad_reinsert(moved), 1);
  pads_relay_moved(&taken, &moved, 1);
  record.commit();
  EXPECT_EQ(pieces(), (strings{"L1 N1 (-600,0)-(120,0)", "L1 N1 (120,0)-(120,240)"}));
  pad_handle_free(taken);
  pad_handle_free(moved);
  pad_handle_free(old_pad);
}

// ---- Seeded random boards ----------------------------------------------------------

class ViaDragRandom : public ViaDrag, public ::testing::WithParamInterface<random_case> {};

std::vector<pad_handle> vias_now() {
  std::vector<pad_handle> out;
  pad_for_each(
      [](pad_handle* h, void* context) {
        if (!h->pad->cmp) static_cast<std::vector<pad_handle>*>(context)->push_back(*h);
        return 0;
      },
      &out);
  return out;
}

TEST_P(ViaDragRandom, NoViolationNoLostConnectionNoBitLeft) {
  const random_case c = GetParam();
  random_via_board(c.seed, c.layers, c.layer_changes);
  std::mt19937 rng(c.seed);
  auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  ui.paint();
  const auto lines = [](const std::string& t) { return std::count(t.begin(), t.end(), '\n'); };
  int moved = 0;
  for (int step = 0; step < 6; ++step) {
    SCOPED_TRACE(step);
    std::vector<pad_handle> vias = vias_now();
    if (vias.empty()) break;
    pad_handle v = vias[static_cast<size_t>(uni(0, static_cast<int>(vias.size()) - 1))];
    const int32_t tx = v.x + uni(-4, 4) * 60, ty = v.y + uni(-4, 4) * 60;
    const drc_findings before = findings();
    const net_groups groups = net_groups_now();
    const auto joinable_before = lines(joinable_pairs());
    const std::string overlapping = overlapping_vias();
    const std::string dump_before = dump();
    pad_handle* h = pad_handle_copy(pad_handle_new(), &v);
    const int trial = via_drag_test(h, tx, ty);
    const int r = via_drag(h, tx, ty);
    pad_handle_free(h);
    if (r == 0) {
      EXPECT_EQ(dump(), dump_before);
    } else {
      ++moved;
      EXPECT_EQ(trial, 1) << "moved although the trial refused";
      const drc_findings after = findings();
      EXPECT_EQ(moved_findings(before, after), "")
          << "via (" << v.x << "," << v.y << ") to (" << tx << "," << ty << ")\n"
          << dump_before << "----\n"
          << dump() << "====\n"
          << after.report;
    }
    EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "");
    EXPECT_LE(lines(joinable_pairs()), joinable_before);
    EXPECT_EQ(new_lines(overlapping, overlapping_vias()), "")
        << "via (" << v.x << "," << v.y << ") to (" << tx << "," << ty << ")";
    EXPECT_TRUE(no_borrowed_bit_left());
    EXPECT_EQ(trc_drag_active(), 0);
  }
  EXPECT_GT(moved, 0) << "no via moved";
}

// The screen after every drag equals a fresh redraw (no batch check runs
// here: it changes what a redraw shows).
class ViaDragScreen : public ViaDrag, public ::testing::WithParamInterface<random_case> {};

TEST_P(ViaDragScreen, TheScreenFollowsEveryDrag) {
  const random_case c = GetParam();
  random_via_board(c.seed, c.layers, c.layer_changes);
  std::mt19937 rng(c.seed + 100);
  auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  ui.paint();
  for (int step = 0; step < 8; ++step) {
    SCOPED_TRACE(step);
    std::vector<pad_handle> vias = vias_now();
    if (vias.empty()) break;
    pad_handle v = vias[static_cast<size_t>(uni(0, static_cast<int>(vias.size()) - 1))];
    pad_handle* h = pad_handle_copy(pad_handle_new(), &v);
    const int32_t tx = v.x + uni(-4, 4) * 60, ty = v.y + uni(-4, 4) * 60;
    const std::string before = dump();
    const int refreshes = ui.hook_count("view_refresh");
    const int r = via_drag(h, tx, ty);
    pad_handle_free(h);
    if (r) {
      // A segment drag tried for an attached trace and rolled back asked the
      // front end for a full redraw: the view repaints.
      if (ui.hook_count("view_refresh") != refreshes) ui.paint();
      EXPECT_EQ(screen_check(ui), "")
          << "via (" << v.x << "," << v.y << ") to (" << tx << "," << ty << ")\n"
          << before << "----\n"
          << dump();
    } else {
      // A drag refused after it began was rolled back, and the rollback
      // asked the front end for a full redraw: the view repaints.
      ui.paint();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ViaDragRandom, ::testing::ValuesIn(random_cases()), case_name);
INSTANTIATE_TEST_SUITE_P(Seeds, ViaDragScreen, ::testing::ValuesIn(screen_cases()), case_name);

}  // namespace
}  // namespace zt
