// The backtrack on hand-built search trees: the lines of both trees are
// stored directly with their parents, the connection's net and code set,
// and the copper the backtrack lays is checked through the copper and pad
// dumps and the editing oracles (no new clearance violation, the two ends
// joined). Runs inside one edit record, as a route run does.
#include "engine/router/backtrack.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/router_opts.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/router/line_store.h"
#include "engine/router/open_points.h"
#include "engine/router/route_conn.h"
#include "engine/router/route_profile.h"
#include "engine/router/route_run.h"
#include "engine/router/step_cost.h"
#include "support/engine/check_boards.h"
#include "support/engine/edit_oracles.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

class Backtrack : public ::testing::Test {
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
    autoroute_net = sig;
    autoroute_code = 0;
    route_via_count = 0;
  }
  void TearDown() override {
    step_cost_targets_from(nullptr);
    open_lists_free();
    free_stores();
    EXPECT_TRUE(no_borrowed_bit_left());
    engine_exit(0);
  }

  // A line of the side's tree: horizontal (dir 1, c = y) or vertical (dir 2,
  // c = x) from low to high, entered at `entry`.
  CNODE* line(int side, int dir, int layer, int32_t c, int32_t low, int32_t high, int32_t entry,
              int32_t cost, CNODE* parent = nullptr, int start_layer = 0) {
    line_rec r{};
    r.parent = parent;
    r.c = c;
    r.high = high;
    r.entry = entry;
    r.cost = cost;
    r.flags = static_cast<uint8_t>(line_dir_flags(dir) | start_layer);
    r.layer = static_cast<uint8_t>(layer);
    const line_candidate cand{&r, low};
    CNODE* node = store_line(&cand, side);
    EXPECT_NE(node, nullptr);
    return node;
  }

  // A through-hole pad of the net (both layers).
  void end_pad(int32_t x, int32_t y, int index) { b.net(sig).pad(x, y, fake_cmp(index), 0, TH); }

  // Runs `lay` in one edit record; checks that nothing new violates
  // clearance and that the net ends in one group.
  template <typename F>
  void run(F lay) {
    const drc_findings before = drc_findings_now(dir.path().string());
    const net_groups groups = net_groups_now();
    {
      edit_scope edit;
      lay();
      edit.commit();
    }
    EXPECT_EQ(new_violations(before, drc_findings_now(dir.path().string())), "");
    EXPECT_EQ(connectivity_loss(groups, net_groups_now()), "");
  }
  int sig_groups() { return net_groups_now().groups[sig]; }
  // The copper records of the canonical dump (its use and size lines left
  // out).
  static std::string copper_lines() {
    const std::string all = dump_copper();
    std::string out;
    size_t at = 0;
    while (at < all.size()) {
      const size_t end = all.find('\n', at);
      const std::string row = all.substr(at, end == std::string::npos ? end : end - at + 1);
      if (row.size() > 1 && row[0] == 'L' && row[1] >= '0' && row[1] <= '9') out += row;
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return out;
  }

  scripted_engine_backend ui;
  board_builder b;
  TempDir dir;
  uint32_t sig = 0, other = 0;
};

// The point of a meeting on a line (as the generation loop hands it in).
open_pt meeting_on(CNODE* node, int32_t pos, int layer) {
  open_pt p{};
  p.node = node;
  p.pos = pos;
  p.low = p.high = pos;
  p.layer = static_cast<uint8_t>(layer);
  p.dir = OPEN_MEET;
  return p;
}

TEST_F(Backtrack, TreesMeetingOnOneLayerGiveAnLWithoutVias) {
  // Tree 0 runs right from the pad at (0, 0), tree 1 down from the pad at
  // (500, 600); they cross at (500, 0).
  end_pad(0, 0, 0);
  end_pad(500, 600, 1);
  ASSERT_EQ(sig_groups(), 2);
  CNODE* h = line(0, 1, 1, 0, 0, 1000, 0, 10);
  line(1, 2, 1, 500, 0, 600, 600, 10);
  open_pt meet = meeting_on(h, 500, 1);
  run([&] { EXPECT_EQ(route_backtrack(&meet, 0), 1); });
  EXPECT_EQ(sig_groups(), 1);
  EXPECT_EQ(copper_lines(),
            "L1 HOR y=0 x=0..500 net=0 code=0 flags=0x80\n"
            "L1 VER x=500 y=0..600 net=0 code=0 flags=0x80\n");
  EXPECT_EQ(route_via_count, 0u);
  EXPECT_EQ(dump_pads().find(") via "), std::string::npos) << dump_pads();
}

TEST_F(Backtrack, NoMeetingLaysNothing) {
  // The other tree's only line lies apart from the point's line, and its
  // open list holds no meeting point.
  end_pad(0, 0, 0);
  end_pad(500, 600, 1);
  CNODE* h = line(0, 1, 1, 0, 0, 300, 0, 10);
  line(1, 2, 1, 500, 400, 600, 600, 10);
  open_pt meet = meeting_on(h, 300, 1);
  const std::string before = dump_copper() + dump_pads();
  run([&] { EXPECT_EQ(route_backtrack(&meet, 0), 0); });
  EXPECT_EQ(dump_copper() + dump_pads(), before);
}

TEST_F(Backtrack, RefusedSegmentTakesTheWholePathBack) {
  // A piece of another net starts where the path's first piece would start
  // on the same line: the store refuses it, and nothing of the path stays.
  end_pad(0, 0, 0);
  end_pad(500, 600, 1);
  b.net(other).on(1).code(0).seg(0, 0, 40, 0);
  CNODE* h = line(0, 1, 1, 0, 0, 1000, 0, 10);
  line(1, 2, 1, 500, 0, 600, 600, 10);
  open_pt meet = meeting_on(h, 500, 1);
  const std::string before = dump_copper() + dump_pads();
  {
    edit_scope edit;
    EXPECT_EQ(route_backtrack(&meet, 0), 0);
    edit.commit();
  }
  EXPECT_EQ(dump_copper() + dump_pads(), before);
  EXPECT_EQ(route_via_count, 0u);
}

TEST_F(Backtrack, LayerChangeAlongTheTreeGetsAVia) {
  // Tree 0: a root on layer 1 along y = 0 and a child on layer 2 along
  // x = 400 entered from it at (400, 0). Tree 1: a root on layer 2 along
  // y = 800 from the pad at (1000, 800).
  end_pad(0, 0, 0);
  end_pad(1000, 800, 1);
  CNODE* root = line(0, 1, 1, 0, 0, 1000, 0, 10);
  CNODE* child = line(0, 2, 2, 400, 0, 800, 0, 50, root);
  line(1, 1, 2, 800, 0, 1000, 1000, 10);
  open_pt meet = meeting_on(child, 800, 2);
  run([&] { EXPECT_EQ(route_backtrack(&meet, 0), 1); });
  EXPECT_EQ(sig_groups(), 1);
  EXPECT_EQ(route_via_count, 1u);
  const std::string pads = dump_pads();
  EXPECT_NE(pads.find("PAD (400,0) via net=0 code=240 mask=00000003"), std::string::npos) << pads;
  EXPECT_EQ(copper_lines(),
            "L1 HOR y=0 x=0..400 net=0 code=0 flags=0x80\n"
            "L2 HOR y=800 x=400..1000 net=0 code=0 flags=0x80\n"
            "L2 VER x=400 y=0..800 net=0 code=0 flags=0x80\n");
}

TEST_F(Backtrack, ShortPieceTakesTheArrivingLayer) {
  // A child on layer 2 whose parent lies on layer 1, walked from copper
  // arriving on layer 1: a short child is laid on layer 1 (no via), a long
  // one on its own layer with a via at the parent.
  struct short_case {
    const char* name;
    int32_t length;
    uint32_t vias;
  } cases[] = {{"100 units: no via", 100, 0}, {"200 units: a via", 200, 1}};
  for (const short_case& c : cases) {
    SCOPED_TRACE(c.name);
    free_stores();
    design_new();
    b = check_tech();
    sig = net_new("SIG", 0);
    autoroute_net = sig;
    route_via_count = 0;
    end_pad(0, 0, 0);
    CNODE* root = line(0, 1, 1, 0, 0, 1000, 0, 10);
    CNODE* child = line(0, 2, 2, 400, 0, c.length, 0, 50, root);
    {
      edit_scope edit;
      backtrack_tree(child, 400, c.length, 1, 0);
      edit.commit();
    }
    EXPECT_EQ(route_via_count, c.vias);
    EXPECT_EQ(line_of(child)->layer, c.vias ? 2 : 1);
    EXPECT_EQ(sig_groups(), 1);
  }
}

TEST_F(Backtrack, RelinkTakesTheCheaperCrossingLine) {
  // The line along x = 400 was launched from the root along y = 0, but the
  // cheaper line along y = 500 crosses it nearer: the walk turns there.
  end_pad(0, 0, 0);
  end_pad(0, 500, 1);
  b.net(sig).on(1).code(0).seg(0, 0, 0, 500);
  CNODE* far_root = line(0, 1, 1, 0, 0, 1000, 0, 100);
  CNODE* near_root = line(0, 1, 1, 500, 0, 1000, 0, 10);
  CNODE* r = line(0, 2, 1, 400, 0, 800, 0, 200, far_root);
  EXPECT_EQ(line_reparent(r, 400, 800, 0), 1);
  EXPECT_EQ(line_of(r)->parent, near_root);
  line_of(r)->parent = far_root;
  run([&] { backtrack_tree(r, 400, 800, 1, 0); });
  EXPECT_EQ(copper_lines(),
            "L1 HOR y=500 x=0..400 net=0 code=0 flags=0x80\n"
            "L1 VER x=0 y=0..500 net=0 code=0 flags=0x00\n"
            "L1 VER x=400 y=500..800 net=0 code=0 flags=0x80\n");
}

TEST_F(Backtrack, RelinkAcrossLayersJogsToAFreeViaPlace) {
  // The line along x = 400 on layer 2 re-links to the cheaper line along
  // y = 500 on layer 1, but a pad of another net on layer 2 leaves no room
  // for a via at the crossing: the path jogs along y = 500 on layer 2 to
  // the nearest free via place and goes on along layer 1 from there.
  end_pad(0, 500, 0);
  b.net(other).pad(462, 500, fake_cmp(1), 0, SMD, 0, 2);
  CNODE* parent = line(0, 1, 2, 900, 400, 1000, 1000, 200);
  line(0, 1, 1, 500, 0, 600, 0, 10);
  CNODE* r = line(0, 2, 2, 400, 500, 900, 900, 200, parent);
  run([&] { backtrack_tree(r, 400, 700, 2, 0); });
  EXPECT_EQ(route_via_count, 1u);
  EXPECT_EQ(sig_groups(), 1);
  // Where on y = 500 the via stands is the via walk's choice: left of the
  // crossing, clear of the pad.
  const std::string pads = dump_pads();
  int vx = 0, vy = 0;
  const size_t at = pads.find(") via net=0");
  ASSERT_NE(at, std::string::npos) << pads;
  ASSERT_EQ(std::sscanf(pads.c_str() + pads.rfind("PAD (", at), "PAD (%d,%d)", &vx, &vy), 2);
  EXPECT_EQ(vy, 500);
  EXPECT_LT(vx, 400);
  const std::string x = std::to_string(vx);
  EXPECT_EQ(copper_lines(), "L1 HOR y=500 x=0.." + x + " net=0 code=0 flags=0x80\n" +
                                "L2 HOR y=500 x=" + x + "..400 net=0 code=0 flags=0x80\n" +
                                "L2 VER x=400 y=500..700 net=0 code=0 flags=0x80\n");
}

TEST_F(Backtrack, TreesMeetingAcrossLayersGetOneVia) {
  // Tree 0 on layer 1 along y = 0, tree 1 on layer 2 along x = 500: the
  // path changes layer once, near the crossing.
  end_pad(0, 0, 0);
  end_pad(500, 600, 1);
  CNODE* h = line(0, 1, 1, 0, 0, 1000, 0, 10);
  line(1, 2, 2, 500, 0, 600, 600, 10);
  open_pt meet = meeting_on(h, 500, 2);
  run([&] { EXPECT_EQ(route_backtrack(&meet, 0), 1); });
  EXPECT_EQ(sig_groups(), 1);
  EXPECT_EQ(route_via_count, 1u);
  // The via stands at the crossing itself: no jog is needed there.
  EXPECT_NE(dump_pads().find("PAD (500,0) via net=0 code=240 mask=00000003"), std::string::npos)
      << dump_pads();
  EXPECT_EQ(copper_lines(),
            "L1 HOR y=0 x=0..500 net=0 code=0 flags=0x80\n"
            "L2 VER x=500 y=0..600 net=0 code=0 flags=0x80\n");
}

// The start points of tree 0 (the targets of side 1): the pad at (0, 0)
// on both layers.
start_pt start_at_origin{nullptr, 0, 0, 0, 0, 3};
start_pt* starts_of_tree0(int side) { return side == 1 ? &start_at_origin : nullptr; }

TEST_F(Backtrack, JoinToStartCopper) {
  // A point on the start pad's copper is joined to the pad's centre: one
  // diagonal piece on its 45-degree line, else two pieces (vertical from
  // the centre first). Off the copper, or on a layer the start lacks,
  // nothing is joined.
  end_pad(0, 0, 0);
  step_cost_targets_from(starts_of_tree0);
  start_at_origin.layer_mask = 1;  // layer 1 only
  struct join_case {
    const char* name;
    int32_t x, y;
    int layer;
    int result;
    const char* copper;
  } cases[] = {
      {"on the diagonal", 14, 14, 1, 1, "(0,0)-(14,14)"},
      {"two pieces", 10, 20, 1, 1,
       "L1 HOR y=20 x=0..10 net=0 code=0 flags=0x80\n"
       "L1 VER x=0 y=0..20 net=0 code=0 flags=0x80\n"},
      {"off the copper", 200, 0, 1, 0, ""},
      {"a layer the start lacks", 10, 20, 2, 0, ""},
  };
  for (const join_case& c : cases) {
    SCOPED_TRACE(c.name);
    int result = -1;
    edit_scope edit;
    result = join_to_start(c.x, c.y, c.layer, 0);
    EXPECT_EQ(result, c.result);
    const std::string copper = copper_lines();
    if (*c.copper)
      EXPECT_NE(copper.find(c.copper), std::string::npos) << copper;
    else
      EXPECT_EQ(copper, "");
    edit.rollback();
  }
  start_at_origin.layer_mask = 3;
}

TEST_F(Backtrack, EndsAtOnePointOnTwoLayers) {
  // A surface pad on layer 1 and the other end on layer 2 at the same
  // point: a short piece on layer 1 to a via near it.
  b.net(sig).pad(300, 300, fake_cmp(0), 0, SMD, 0, 1);
  run([&] { EXPECT_EQ(route_point_conn(300, 300, 1, 2), 1); });
  EXPECT_EQ(route_via_count, 1u);
  EXPECT_NE(dump_pads().find(") via net=0"), std::string::npos) << dump_pads();
  EXPECT_EQ(sig_groups(), 1);
  // One layer: nothing to do.
  EXPECT_EQ(route_point_conn(300, 300, 1, 1), 1);
  EXPECT_EQ(route_via_count, 1u);
}

TEST_F(Backtrack, ViaPlacement) {
  // A new via counts; a via of the net already spanning the layers serves
  // as it is; a position taken by a pad that cannot serve moves the via one
  // unit to the right.
  {
    edit_scope edit;
    route_via_place(200, 200, 1, 2);
    edit.commit();
  }
  EXPECT_EQ(route_via_count, 1u);
  const std::string one = dump_pads();
  EXPECT_NE(one.find("PAD (200,200) via net=0 code=240"), std::string::npos) << one;
  {
    edit_scope edit;
    route_via_place(200, 200, 2, 1);
    edit.commit();
  }
  EXPECT_EQ(route_via_count, 1u);
  EXPECT_EQ(dump_pads(), one);
  // A surface pad of the net on layer 1 only: no via can widen it.
  b.net(sig).pad(600, 600, fake_cmp(2), 0, SMD, 0, 1);
  {
    edit_scope edit;
    route_via_place(600, 600, 1, 2);
    edit.commit();
  }
  EXPECT_EQ(route_via_count, 2u);
  EXPECT_NE(dump_pads().find("PAD (601,600) via net=0 code=240"), std::string::npos) << dump_pads();
}

}  // namespace
}  // namespace zt
