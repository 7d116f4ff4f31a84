// The trace edit commands run from scripted input: Traces Delete (the same
// point twice, along a segment with its short stubs, off every direction),
// Traces Move (segment drag with push, via move with merge and the shift
// dropped on a coarse grid, the refusals), Layer push and Object status.
// Each ends with the screen check; the geometry ones check the editing
// oracles, and every change is one edit record per accepted step.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/flag_bits.h"
#include "engine/db/padgeom.h"
#include "engine/db/tech.h"
#include "engine/db/trc_rel.h"
#include "engine/edit/drag.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/trace_bulk_fixture.h"
#include "engine/edit/trace_cmds_edit.h"
#include "engine/edit/via_test_boards.h"
#include "engine/ui/modes.h"
#include "engine/ui/route.h"
#include "engine/ui/trace_mode.h"
#include "host/evq.h"

namespace zt {
namespace {

using strings = std::vector<std::string>;

// Copies of the vias' handles, in store order.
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

class TraceCmds : public TraceBulk {
 protected:
  void SetUp() override {
    TraceBulk::SetUp();
    cur_layer = 1;
    route_layer_1 = 1;
    route_layer_2 = 2;
    copper_touched = 0;
  }
  void TearDown() override {
    drag_reset();
    TraceBulk::TearDown();
  }

  static uint64_t commits() { return edit_stats_get().commits; }

  // Runs a command with the script given before; checks what every run must
  // leave: the command's result 1, the script used up, no borrowed bit, the
  // screen equal to a fresh redraw.
  void run(command_session& s, int (*command)()) {
    const int refreshes = ui.hook_count("view_refresh");
    const uint64_t rollbacks = edit_stats_get().rollbacks;
    EXPECT_EQ(s.run(command), 1);
    EXPECT_FALSE(s.exhausted()) << s.exhausted_reason();
    EXPECT_TRUE(no_borrowed_bit_left());
    // A step the lower layers refused after it drew rolled back, and the
    // rollback cleared the view and asked the front end for a full repaint.
    if (ui.hook_count("view_refresh") != refreshes || edit_stats_get().rollbacks != rollbacks)
      ui.paint();
    EXPECT_EQ(screen_check(ui), "");
  }

  // The errors (file 'e') the last run showed, by number.
  static std::vector<int> errors_of(const command_session& s) {
    std::vector<int> out;
    for (const shown_message& m : s.messages())
      if (m.file == 'e') out.push_back(m.number);
    return out;
  }
};

// ---- Delete --------------------------------------------------------------------------------

// A horizontal segment of net 1 with a short stub (no pad), a short stub
// ending on a pad and a long branch (a T); an arc of net 2 and an
// any-angle segment of net 3.
void delete_board(board_builder& b) {
  b.on(1).net(1).seg(0, 0, 600, 0);
  b.seg(120, 0, 120, 30);                                     // short stub
  b.seg(300, 0, 300, -40).pad(300, -40, fake_cmp(0), 0, TH);  // stub on a pad
  b.seg(480, 0, 480, 300);                                    // branch of the T
  b.net(2).arc(0, 600, 120, 0, 90 * 64);
  b.net(3).vec(600, 600, 780, 700);
}

TEST_F(TraceCmds, DeleteTakesTheObjectBothPointsLieOnAndItsShortStubs) {
  const strings untouched = {
      "L1 N1 (0,0)-(600,0)",     "L1 N1 (120,0)-(120,30)",         "L1 N1 (300,-40)-(300,0)",
      "L1 N1 (480,0)-(480,300)", "L1 N2 arc (0,600) r120 0..5760", "L1 N3 (600,600)-(780,700)"};
  auto without = [&](std::initializer_list<const char*> gone) {
    strings out;
    for (const std::string& p : untouched)
      if (std::find(gone.begin(), gone.end(), p) == gone.end()) out.push_back(p);
    std::sort(out.begin(), out.end());
    return out;
  };
  const strings segment_gone = without({"L1 N1 (0,0)-(600,0)", "L1 N1 (120,0)-(120,30)"});
  struct row {
    const char* what;
    int32_t x1, y1, x2, y2;
    strings expected;
  };
  const row rows[] = {
      {"the same point on the segment", 240, 0, 240, 0, segment_gone},
      {"along the segment, a short stretch of it", 180, 0, 240, 0, segment_gone},
      {"along the segment, beyond both corners of the pick", 60, 0, 540, 0, segment_gone},
      {"the same point on the arc", 85, 685, 85, 685, without({"L1 N2 arc (0,600) r120 0..5760"})},
      {"the same point on the any-angle segment", 690, 650, 690, 650,
       without({"L1 N3 (600,600)-(780,700)"})},
      {"off every direction, second point on nothing", 240, 0, 250, 317, without({})},
      {"off every direction, second point on the picked segment", 240, 0, 270, 10,
       without({"L1 N1 (0,0)-(600,0)"})},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trc_store_clear();
    pad_store_clear();
    delete_board(b);
    ui.paint();
    ASSERT_EQ(pieces(), without({}));
    const std::string before = dump();
    const uint64_t c0 = commits();
    command_session s(ui);
    ui.click(r.x1, r.y1).click(r.x2, r.y2).key(KEY_ESC);
    run(s, trace_delete);
    EXPECT_EQ(pieces(), r.expected);
    EXPECT_TRUE(s.shown(MSG_DELETE_TRACE_FIRST_POINT, message_channel::prompt) ||
                s.shown(MSG_DELETE_TRACE_FIRST_POINT));
    EXPECT_TRUE(s.shown(MSG_DELETE_TRACE_SECOND_POINT));
    const bool changed = r.expected != untouched;
    EXPECT_EQ(commits() - c0, changed ? 1u : 0u) << "one edit record for the delete";
    if (!changed) {
      EXPECT_EQ(dump(), before);
    }
  }
}

TEST_F(TraceCmds, DeleteWithNothingUnderTheFirstPointAsksAgain) {
  delete_board(b);
  ui.paint();
  const std::string before = dump();
  command_session s(ui);
  // Nothing there: error 103 and the first point again; the second pick is
  // cancelled at its second point, which goes back to the first point too.
  ui.click(900, 900).click(240, 0).key(KEY_ESC).key(KEY_ESC);
  run(s, trace_delete);
  EXPECT_EQ(errors_of(s), (std::vector<int>{ERR_NO_TRACE_HERE.number}));
  EXPECT_EQ(s.count(MSG_DELETE_TRACE_FIRST_POINT), 3);
  EXPECT_EQ(dump(), before);
}

TEST_F(TraceCmds, DeleteAlongADiagonalTakesItsShortCrossStubs) {
  // A 45-degree segment with a short 135-degree stub in its span.
  b.on(1).net(1).seg(0, 0, 600, 600).seg(300, 300, 330, 270);
  b.net(1).seg(420, 420, 360, 480).pad(360, 480, fake_cmp(0), 0, TH);  // ends on a pad: stays
  ui.paint();
  command_session s(ui);
  ui.click(120, 120).click(480, 480).key(KEY_ESC);
  run(s, trace_delete);
  EXPECT_EQ(pieces(), (strings{"L1 N1 (360,480)-(420,420)"}));
}

// ---- Move ---------------------------------------------------------------------------------

TEST_F(TraceCmds, MoveDragsASegmentStepByStepPushingAnObstacle) {
  // Tracks 12 wide with clearance 10: one push spacing is one grid step.
  trc_code_width_set(0, 12);
  trc_code_clearance_set(0, 10);
  tech_changed();
  b.on(1).net(1).seg(0, 0, 600, 0);
  b.net(2).seg(0, 60, 600, 60);
  ui.paint();
  const uint64_t c0 = commits();
  command_session s(ui);
  // Pick at (300, 0), drag to y = 60 (net 2 pushed to 120), then to y = 120
  // (pushed to 180); Esc ends the drag, Esc the pick.
  ui.click(300, 0).click(300, 60).click(300, 120).key(KEY_ESC).key(KEY_ESC);
  run(s, trace_move);
  EXPECT_EQ(pieces(), (strings{"L1 N1 (0,120)-(600,120)", "L1 N2 (0,180)-(600,180)"}));
  EXPECT_EQ(commits() - c0, 2u) << "one edit record per drag step";
  EXPECT_EQ(copper_touched, 1);
  EXPECT_TRUE(s.shown(MSG_MOVE_PICK_SEGMENT_OR_VIA));
  EXPECT_TRUE(s.shown(MSG_DRAGGING_TRACE_SEGMENT));
  EXPECT_EQ(trc_drag_active(), 0);
}

TEST_F(TraceCmds, F3DuringAMoveTogglesThePickedNetsTraces) {
  b.on(1).net(1).seg(0, 0, 600, 0).seg(600, 0, 600, 300);
  b.net(2).seg(0, 300, 300, 300);
  ui.paint();
  const keypre_handler outside = key_bind(key_f(3), nullptr);
  key_bind(key_f(3), outside);
  std::vector<int> shown;
  auto note = [&shown] { shown.push_back(route_traces_shown()); };
  command_session s(ui);
  ui.run(note).click(300, 0).key(key_f(3)).run(note).key(key_f(3)).run(note);
  ui.key(key_f(3)).run(note).key(KEY_ESC);
  // A segment of net 2 picked while net 1's traces are shown: F3 takes net
  // 1's off, then shows net 2's.
  ui.click(150, 300).key(key_f(3)).run(note).key(key_f(3)).run(note).key(KEY_ESC).key(KEY_ESC);
  run(s, trace_move);
  EXPECT_EQ(shown, (std::vector<int>{0, 1, 0, 1, 0, 1}));
  EXPECT_EQ(route_traces_shown(), 0) << "the command's end takes the traces off";
  const keypre_handler after = key_bind(key_f(3), nullptr);
  key_bind(key_f(3), after);
  EXPECT_EQ(after, outside) << "F3 is given back when the command ends";
  EXPECT_EQ(pieces(),
            (strings{"L1 N1 (0,0)-(600,0)", "L1 N1 (600,0)-(600,300)", "L1 N2 (0,300)-(300,300)"}));
}

TEST_F(TraceCmds, MoveRefusalsLeaveTheDesignAsItWas) {
  b.on(1).net(1).seg(0, 0, 600, 0);
  b.net(2).seg(0, 120, 600, 120).seg(-300, -300, -300, 300);
  b.net(2).arc(0, 600, 120, 0, 90 * 64);
  b.net(3).vec(600, 600, 780, 700);
  b.net(4).pad(300, 180, fake_cmp(0), 0, TH);
  ui.paint();
  struct row {
    const char* what;
    std::vector<std::pair<int32_t, int32_t>> clicks;
    int error;
  };
  const row rows[] = {
      {"nothing under the point", {{900, -600}}, ERR_NO_SEGMENT_HERE.number},
      {"an any-angle segment", {{690, 650}}, ERR_ANY_ANGLE_DRAG.number},
      {"an arc", {{85, 685}}, ERR_ARC_DRAG.number},
      // Net 1 dragged onto net 2 at y = 120: net 2 would be pushed onto the
      // pad of net 4 at (300, 180), so the drag is refused with error 13.
      {"a push blocked by a pad", {{300, 0}, {300, 120}}, ERR_POSITION_TAKEN.number},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string before = dump();
    const uint64_t c0 = commits();
    command_session s(ui);
    for (const auto& [x, y] : r.clicks) ui.click(x, y);
    if (r.clicks.size() > 1) ui.key(KEY_ESC);
    ui.key(KEY_ESC);
    run(s, trace_move);
    EXPECT_EQ(errors_of(s), (std::vector<int>{r.error}));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(commits(), c0);
  }
}

TEST_F(TraceCmds, MoveOfAViaOntoAViaOfItsNetMergesAndEndsTheViaLoop) {
  // Two vias of net 1 on a layer-1 trace, each with a layer-2 branch.
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH).pad(0, 600, fake_cmp(1), 0, TH);
  b.pad(300, 600, fake_cmp(2), 0, TH);
  b.on(1).seg(-600, 0, 300, 0).on(2).seg(0, 0, 0, 600).seg(300, 0, 300, 600);
  b.via(0, 0, VIA).via(300, 0, VIA);
  ui.paint();
  const net_groups groups = net_groups_now();
  const uint64_t c0 = commits();
  command_session s(ui);
  // Pick the via at (0, 0), move it onto (300, 0): merged, the via loop
  // ends and the pick prompt comes back; Esc ends the command.
  ui.click(0, 0).click(300, 0).key(KEY_ESC);
  run(s, trace_move);
  const strings vias = [] {
    strings v;
    for (const std::string& p : pads_now())
      if (p.find(" via") != std::string::npos) v.push_back(p);
    return v;
  }();
  EXPECT_EQ(vias, (strings{"(300,0) c240 t0 m3 f0 N1 via"}));
  EXPECT_EQ(commits() - c0, 1u);
  EXPECT_EQ(s.count(MSG_MOVE_PICK_SEGMENT_OR_VIA), 2);
  EXPECT_TRUE(s.shown(MSG_MOVING_VIA));
  EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "");
  EXPECT_EQ(joinable_pairs(), "");
}

TEST_F(TraceCmds, MoveOfAShiftedViaDropsTheShiftOnACoarseGrid) {
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH).pad(0, 600, fake_cmp(1), 0, TH);
  b.on(1).seg(-600, 0, 0, 0).on(2).seg(0, 0, 0, 600).via(14, 14, VIA, 0, 1);
  ui.paint();
  command_session s(ui);
  ui.click(14, 14).click(120, 0).key(KEY_ESC).key(KEY_ESC);
  run(s, trace_move);
  const strings all = pads_now();
  EXPECT_NE(std::find(all.begin(), all.end(), "(120,0) c240 t0 m3 f0 N1 via"), all.end())
      << ::testing::PrintToString(all);
}

TEST_F(TraceCmds, MoveOfAViaOntoAForeignViaIsRefused) {
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH).pad(0, 600, fake_cmp(1), 0, TH);
  b.on(1).seg(-600, 0, 0, 0).on(2).seg(0, 0, 0, 600).via(0, 0, VIA);
  b.net(2).via(600, 0, VIA);
  ui.paint();
  const std::string before = dump();
  command_session s(ui);
  ui.click(0, 0).click(600, 0).key(KEY_ESC).key(KEY_ESC);
  run(s, trace_move);
  EXPECT_EQ(errors_of(s), (std::vector<int>{ERR_POSITION_TAKEN.number}));
  EXPECT_EQ(dump(), before);
}

// Seeded random boards: segments dragged a few grid steps sideways and vias
// moved, each through the command; every move keeps the oracles.
TEST_F(TraceCmds, RandomMovesKeepTheBoardSound) {
  for (uint32_t seed : {3u, 11u, 29u}) {
    SCOPED_TRACE(seed);
    engine_exit(0);
    SetUp();
    random_via_board(seed, 2);
    ui.paint();
    std::mt19937 rng(seed);
    auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int moved = 0;
    for (int step = 0; step < 6; ++step) {
      SCOPED_TRACE(step);
      // A straight horizontal or vertical segment on layer 1, or a via.
      std::vector<trc_handle> segs;
      trc_for_each(
          1, TRC_HOR | TRC_VER,
          [](trc_handle* h, void* context) {
            static_cast<std::vector<trc_handle>*>(context)->push_back(*h);
            return 0;
          },
          &segs);
      const std::vector<pad_handle> vias = vias_now();
      int32_t px = 0, py = 0, tx = 0, ty = 0;
      if (step % 2 == 0 && !segs.empty()) {
        const trc_handle& h = segs[static_cast<size_t>(uni(0, static_cast<int>(segs.size()) - 1))];
        int32_t x1, y1, x2, y2;
        trc_seg_ends(&h, &x1, &y1, &x2, &y2);
        px = (x1 + x2) / 2;
        py = (y1 + y2) / 2;
        const int32_t off = uni(1, 3) * 60 * (uni(0, 1) ? 1 : -1);
        tx = px + (x1 == x2 ? off : 0);
        ty = py + (y1 == y2 ? off : 0);
      } else if (!vias.empty()) {
        const pad_handle& v = vias[static_cast<size_t>(uni(0, static_cast<int>(vias.size()) - 1))];
        px = v.x;
        py = v.y;
        tx = v.x + uni(-3, 3) * 60;
        ty = v.y + uni(-3, 3) * 60;
      } else {
        continue;
      }
      const drc_findings before = findings();
      ui.paint();  // the batch check cleared the view and asked for a repaint
      const net_groups groups = net_groups_now();
      const std::string dump_before = dump();
      const uint64_t c0 = commits();
      command_session s(ui);
      ui.click(px, py).click(tx, ty).key(KEY_ESC).key(KEY_ESC);
      run(s, trace_move);
      // A drag whose segment is not found at the new point again ends the
      // drag at once: the Esc left over ends a second, empty run.
      if (ui.steps_left() == 1) {
        command_session rest(ui);
        EXPECT_EQ(rest.run(trace_move), 1);
      }
      if (dump() == dump_before) {
        EXPECT_EQ(commits(), c0);
      } else {
        ++moved;
        EXPECT_EQ(commits() - c0, 1u);
        EXPECT_EQ(moved_findings(before, findings()), "")
            << "(" << px << "," << py << ") to (" << tx << "," << ty << ")";
      }
      EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "");
    }
    EXPECT_GT(moved, 0) << "nothing moved";
  }
}

// ---- Via shift ---------------------------------------------------------------------------------

TEST_F(TraceCmds, ViaShiftChangeMovesTheViaAroundItsGridPointWhenClear) {
  grid_size = 20;
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH);
  b.on(1).seg(-600, 0, 0, 0).via(0, 0, VIA);
  b.net(2).on(1).seg(-45, -200, -45, 200);  // close on the left: shifts 3 and 4 collide
  ui.paint();
  struct row {
    int code;
    int result;
    const char* via;  // where the via is afterwards
  };
  const row rows[] = {
      {0, -1, "(0,0) c240 t0 m3 f0 N1 via"},    // its own code: nothing
      {1, 1, "(14,14) c240 t0 m3 f1 N1 via"},   // clear
      {2, 1, "(14,-14) c240 t0 m3 f2 N1 via"},  // from the grid point, not from (14, 14)
      {3, 0, "(14,-14) c240 t0 m3 f2 N1 via"},  // too close to net 2: refused
      {0, 1, "(0,0) c240 t0 m3 f0 N1 via"},     // back on the grid point
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.code);
    const std::string before = dump();
    const uint64_t c0 = commits();
    pad_handle* v = nullptr;
    for (const pad_handle& h : vias_now()) v = pad_handle_copy(pad_handle_new(), &h);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(via_shift_change(v, r.code), r.result);
    pad_handle_free(v);
    const strings all = pads_now();
    EXPECT_NE(std::find(all.begin(), all.end(), r.via), all.end()) << ::testing::PrintToString(all);
    EXPECT_EQ(commits() - c0, r.result == 1 ? 1u : 0u);
    if (r.result != 1) {
      EXPECT_EQ(dump(), before);
    }
    EXPECT_EQ(screen_check(ui), "");
  }
}

TEST_F(TraceCmds, TheShiftKeyDuringAViaMoveRebindsItselfAndKeepsTheShiftSetting) {
  grid_size = 20;
  via_shift = 3;
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH);
  b.on(1).seg(-600, 0, 0, 0).via(0, 0, VIA);
  ui.paint();
  const keypre_handler outside = key_bind(KEY_CTRL_F5, nullptr);
  key_bind(KEY_CTRL_F5, outside);
  keypre_handler during = nullptr;
  command_session s(ui);
  ui.click(0, 0)
      .key(KEY_CTRL_F5)
      .choice_cancel()
      .run([&] {
        during = key_bind(KEY_CTRL_F5, nullptr);
        key_bind(KEY_CTRL_F5, during);
      })
      .key(KEY_ESC)
      .key(KEY_ESC);
  run(s, trace_move);
  EXPECT_EQ(during, &via_move_shift_key);
  EXPECT_EQ(via_shift, 3);
  const keypre_handler after = key_bind(KEY_CTRL_F5, nullptr);
  key_bind(KEY_CTRL_F5, after);
  EXPECT_EQ(after, outside) << "the via loop leaves Ctrl+F5 as it found it";
}

TEST_F(TraceCmds, CtrlF5DuringAViaMoveShiftsTheViaByTheChosenCorner) {
  grid_size = 20;
  via_shift = 3;
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH);
  b.on(1).seg(-600, 0, 0, 0).via(0, 0, VIA);
  ui.paint();
  struct row {
    const char* what;
    bool cancel;
    int shift;
  };
  const row rows[] = {{"cancelled", true, 0}, {"corner 2", false, 2}, {"corner 1", false, 1}};
  int own = 0;
  int32_t x = 0, y = 0;
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string copper_before = dump_copper();
    const uint64_t c0 = commits();
    copper_touched = 0;
    command_session s(ui);
    ui.click(x, y).key(KEY_CTRL_F5);
    if (r.cancel)
      ui.choice_cancel();
    else
      ui.choose(r.shift);
    ui.key(KEY_ESC).key(KEY_ESC);
    run(s, trace_move);
    const std::vector<pad_handle> vias = vias_now();
    ASSERT_EQ(vias.size(), 1u);
    const int expected = r.cancel ? own : r.shift;
    int32_t dx = 0, dy = 0;
    if (expected) via_shift_offset(expected, &dx, &dy, vias[0].pad->code);
    EXPECT_EQ(vias[0].pad->flags & PAD_SHIFT_MASK, expected);
    EXPECT_EQ(vias[0].x, dx);
    EXPECT_EQ(vias[0].y, dy);
    EXPECT_EQ(commits() - c0, r.cancel ? 0u : 1u);
    EXPECT_EQ(copper_touched, r.cancel ? 0 : 1);
    EXPECT_EQ(via_shift, 3) << "the routing shift setting is kept";
    // The traces stay on the grid point.
    EXPECT_EQ(dump_copper(), copper_before);
    own = expected;
    x = vias[0].x;
    y = vias[0].y;
    ui.clear_log();
  }
}

// ---- Layer push ---------------------------------------------------------------------------------

TEST_F(TraceCmds, LayerPushMovesThePickedSegmentAndRefusesArcsAndVectors) {
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH).pad(600, 0, fake_cmp(1), 0, TH);
  b.on(1).seg(-600, 0, 600, 0);
  b.net(2).arc(0, 600, 120, 0, 90 * 64);
  b.net(3).vec(600, 600, 780, 700);
  ui.paint();
  const net_groups groups = net_groups_now();
  const uint64_t c0 = commits();
  command_session s(ui);
  ui.click(900, -600).click(85, 685).click(690, 650).click(0, 0).key(KEY_ESC);
  run(s, trace_layer_push);
  EXPECT_EQ(errors_of(s), (std::vector<int>{ERR_NO_TRACE_HERE.number, ERR_ARC_LAYER_CHANGE.number,
                                            ERR_ANY_ANGLE_LAYER_CHANGE.number}));
  EXPECT_EQ(s.count(MSG_LAYER_PUSH_PICK), 5);
  EXPECT_EQ(pieces(), (strings{"L1 N2 arc (0,600) r120 0..5760", "L1 N3 (600,600)-(780,700)",
                               "L2 N1 (-600,0)-(600,0)"}));
  EXPECT_EQ(commits() - c0, 1u);
  EXPECT_EQ(ui.wait_cursor_depth(), 0);
  EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "");
}

TEST_F(TraceCmds, ARefusedLayerPushShowsError13AndChangesNothing) {
  b.net(1).pad(-600, 0, fake_cmp(0), 0, TH).pad(600, 0, fake_cmp(1), 0, TH);
  b.on(1).seg(-600, 0, 600, 0);
  b.net(2).on(2).seg(-60, -300, -60, 300).seg(60, -300, 60, 300);  // layer 2 taken around x = 0
  ui.paint();
  const std::string before = dump();
  command_session s(ui);
  ui.click(0, 0).key(KEY_ESC);
  run(s, trace_layer_push);
  EXPECT_EQ(errors_of(s), (std::vector<int>{ERR_POSITION_TAKEN.number}));
  EXPECT_EQ(dump(), before);
}

// ---- Layer keys around picking ----------------------------------------------------------------

TEST_F(TraceCmds, TheMiddleButtonAtThePickPromptPicksOnTheOtherActiveLayer) {
  // A net 1 trace on layer 1 and a net 2 trace on layer 2, apart: each pick
  // at (300, 300) finds the layer-2 trace only after the swap to layer 2.
  struct row {
    const char* what;
    int (*command)();
    bool swap;
    strings pieces;
    std::vector<int> errors;
    strings dialogs;
  };
  const strings both = {"L1 N1 (0,0)-(600,0)", "L2 N2 (0,300)-(600,300)"};
  const row rows[] = {
      {"delete, swapped", trace_delete, true, {"L1 N1 (0,0)-(600,0)"}, {}, {}},
      {"delete, not swapped", trace_delete, false, both, {ERR_NO_TRACE_HERE.number}, {}},
      {"layer push, swapped",
       trace_layer_push,
       true,
       {"L1 N1 (0,0)-(600,0)", "L1 N2 (0,300)-(600,300)"},
       {},
       {}},
      {"layer push, not swapped", trace_layer_push, false, both, {ERR_NO_TRACE_HERE.number}, {}},
      {"object status, swapped", item_info, true, both, {}, {"Trace info"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    trc_store_clear();
    b.on(1).net(1).seg(0, 0, 600, 0);
    b.on(2).net(2).seg(0, 300, 600, 300);
    cur_layer = 1;
    ui.paint();
    ui.clear_log();
    const keypre_handler outside = key_bind(KEY_MBUTTON, nullptr);
    key_bind(KEY_MBUTTON, outside);
    command_session s(ui);
    if (r.swap) ui.key(KEY_MBUTTON);
    ui.click(300, 300);
    if (r.command == trace_delete && r.swap) ui.click(300, 300);
    ui.key(KEY_ESC);
    run(s, r.command);
    EXPECT_EQ(cur_layer, r.swap ? 2 : 1);
    EXPECT_EQ(pieces(), r.pieces);
    EXPECT_EQ(errors_of(s), r.errors);
    EXPECT_EQ(ui.dialogs(), r.dialogs);
    const keypre_handler after = key_bind(KEY_MBUTTON, nullptr);
    key_bind(KEY_MBUTTON, after);
    EXPECT_EQ(after, outside) << "the layer keys are unbound after the command";
  }
  cur_layer = 1;
}

// A click that finds nothing on the current layer (the trace there lies on
// the other layer) is answered on the status line, without a box to close;
// the command asks for the next point at once, and the answer stays on the
// status line beside that prompt.
TEST_F(TraceCmds, NothingHereOnTheCurrentLayerIsAnsweredOnTheStatusLine) {
  struct row {
    const char* what;
    int (*command)();
    int error;
    message_id<> prompt;
  };
  const row rows[] = {
      {"move", trace_move, ERR_NO_SEGMENT_HERE.number, MSG_MOVE_PICK_SEGMENT_OR_VIA},
      {"delete", trace_delete, ERR_NO_TRACE_HERE.number, MSG_DELETE_TRACE_FIRST_POINT},
      {"layer push", trace_layer_push, ERR_NO_TRACE_HERE.number, MSG_LAYER_PUSH_PICK},
  };
  b.on(2).net(2).seg(0, 300, 600, 300);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    cur_layer = 1;
    ui.paint();
    ui.clear_log();
    const std::string before = dump();
    command_session s(ui);
    ui.click(300, 300).key(KEY_ESC);
    run(s, r.command);
    EXPECT_EQ(errors_of(s), (std::vector<int>{r.error}));
    int on_status = 0, in_box = 0;
    for (const shown_message& m : s.messages()) {
      if (m.file == 'e' && m.channel == message_channel::status) ++on_status;
      if (m.channel == message_channel::box) ++in_box;
    }
    EXPECT_EQ(on_status, 1);
    EXPECT_EQ(in_box, 0);
    EXPECT_TRUE(ui.dialogs().empty());
    // The next prompt keeps the answer in view.
    const std::string prompt = message_text(r.prompt);
    const std::string answer = error_text_number(r.error);
    int beside = 0;
    for (const std::string& t : ui.status_texts())
      if (t.rfind(prompt, 0) == 0 && t.find(answer) != std::string::npos) ++beside;
    EXPECT_EQ(beside, 1);
    EXPECT_EQ(dump(), before);
  }
}

// ---- Object status
// ---------------------------------------------------------------------------------

class ObjectStatus : public TraceCmds {
 protected:
  void SetUp() override {
    TraceCmds::SetUp();
    b.shape({"BIG",
             {{"1", TH, -150, 0}, {"2", TH, 150, 0}},
             {{-200, -200}, {200, -200}, {200, 200}, {-200, 200}, {-200, -200}},
             {},
             {}});
    b.component("U1", "BIG", 0, 600);
    // A copper area over the component, a trace of net 5 across it, a via
    // and a second component away from the area.
    b.on(1).net(4).poly({{-300, 300}, {300, 300}, {300, 900}, {-300, 900}});
    b.net(5).seg(-100, 700, 100, 700);
    b.net(1).via(900, 0, VIA);
    b.component("U2", "BIG", 1200, 1200);
    ui.paint();
  }
};

TEST_F(ObjectStatus, TheItemUnderThePointIsShownWithTheChooserWhereAreaAndComponentMeet) {
  struct row {
    const char* what;
    int32_t x, y;
    int choice;  // -1 no chooser, 0 / 1 the radio button, 2 cancelled
    strings dialogs;
  };
  const std::string chooser = "Info object selection: Component / Polygon";
  const row rows[] = {
      {"area and component: the component chosen", 0, 640, 0, {chooser, "Component info"}},
      {"area and component: the area chosen", 0, 640, 1, {chooser, "Polygon info"}},
      {"area and component: cancelled, nothing", 0, 640, 2, {chooser}},
      {"a trace there overrides the choice", 0, 700, 0, {chooser, "Trace info"}},
      {"a pad there overrides the choice", -150, 600, 1, {chooser, "Pad info"}},
      {"a component alone", 1200, 1300, -1, {"Component info"}},
      {"the area alone", -250, 850, -1, {"Polygon info"}},
      {"a via", 900, 0, -1, {"Via info"}},
      {"nothing", 900, -900, -1, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    ui.clear_log();
    const std::string before = dump();
    command_session s(ui);
    ui.click(r.x, r.y);
    if (r.choice == 0 || r.choice == 1) ui.info_select(r.choice);
    if (r.choice == 2) ui.cancel(engine_dialog::info_object_select);
    ui.key(KEY_ESC);
    run(s, item_info);
    EXPECT_EQ(ui.dialogs(), r.dialogs);
    bool not_found = false;
    for (const shown_message& m : s.messages())
      if (m.text.find("Item not found") != std::string::npos) not_found = true;
    EXPECT_EQ(not_found, r.dialogs.empty() && r.choice != 2);
    EXPECT_EQ(s.count(MSG_OBJECT_STATUS_PICK), 2);
    EXPECT_EQ(dump(), before);
  }
}

}  // namespace
}  // namespace zt
