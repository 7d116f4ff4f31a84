// Connection lists: chaining and order, copper-joined pads, plane nets,
// counters and dirtiness, the user break, the router's recheck and scopes,
// and seeded random boards against a union-find over the contact lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/checks/conn.h"
#include "engine/db/contacts.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/route_scope.h"
#include "engine/db/router_opts.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/pour_boards.h"
#include "support/host/scripted_backend.h"

namespace zt {
namespace {

struct conn_view {
  int32_t x1, y1, x2, y2, length, score;
  int layer1, layer2;
  bool operator==(const conn_view&) const = default;
};

std::vector<conn_view> list_of(uint32_t net) {
  std::vector<conn_view> v;
  const net_rec* r = net_by_number(net);
  for (const conn_rec* c = r ? r->conn : nullptr; c; c = c->next)
    v.push_back({c->x1, c->y1, c->x2, c->y2, c->length, c->score, c->end1 & 63, c->end2 & 63});
  return v;
}

// W of the nets these tests make: trace code 0, width 20, clearance 10.
constexpr int32_t W = 40;

struct ConnBuild : ::testing::Test {
  scripted_backend host;
  board_builder b = check_tech();
  void SetUp() override { conn_dirty = 1; }
};

TEST_F(ConnBuild, ThreeAlignedPadsGiveTwoAlignedConnectionsShorterFirst) {
  const uint32_t n = net_new("A", 0);
  b.net(n);
  for (int32_t y : {0, 100, 300}) b.pad(0, y, fake_cmp(), 0, SMD, 0, layer_bit(1));
  ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
  const std::vector<conn_view> want = {{0, 0, 0, 100, 100, W + 2, 0, 0},
                                       {0, 100, 0, 300, 200, W + 2, 0, 0}};
  const std::vector<conn_view> got = list_of(n);
  ASSERT_EQ(got.size(), 2u);
  // Ends may be given either way round; the order and scores may not.
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].score, want[i].score);
    EXPECT_EQ(got[i].length, want[i].length);
    EXPECT_EQ(std::min(got[i].y1, got[i].y2), want[i].y1);
    EXPECT_EQ(std::max(got[i].y1, got[i].y2), want[i].y2);
  }
  EXPECT_EQ(conn_total, 2u);
  EXPECT_EQ(conn_open, 2u);
  EXPECT_EQ(conn_pins, 3u);
  EXPECT_EQ(conn_dirty, 0);
}

TEST_F(ConnBuild, CandidateClasses) {
  struct row {
    int32_t dx, dy;
    int cls;
  };
  const row rows[] = {{0, 1200, 2},   {120, 1200, 2}, {1200, 120, 2}, {0, 1300, 1},
                      {100, 2000, 1}, {121, 121, 0},  {500, 500, 0}};
  for (const row& r : rows) {
    conn_rec* c = conn_new(0, 0, NO_POINT, NO_POINT, 0, 0, CONN_NO_LENGTH, 0);
    EXPECT_EQ(conn_score(c, r.dx, r.dy, 1, W), 1);
    EXPECT_EQ(c->score, W + r.cls) << r.dx << "," << r.dy;
    EXPECT_EQ(c->length, r.dx + r.dy);
    // The same candidate does not beat itself; a longer one of the class
    // neither.
    EXPECT_EQ(conn_score(c, r.dx, r.dy, 1, W), 0);
    EXPECT_EQ(conn_score(c, r.dx, r.dy + 1, 1, W), 0);
    conn_free(c);
  }
}

// Two pads joined by a trace and a third pad: the one connection goes to the
// pad of the pair that beats the other as seen from the third pad.
TEST_F(ConnBuild, CopperJoinedPairGetsOneConnectionToTheBetterPad) {
  struct row {
    const char* name;
    int32_t ax, ay, bx, by;  // the joined pair
    int32_t px, py;          // the third pad
    int32_t wx, wy;          // the pad it connects to
  };
  const row rows[] = {
      // Aligned beats nearer: (0, 500) lies on the third pad's vertical.
      {"aligned wins", 0, 500, 200, 200, 0, 0, 0, 500},
      // Both aligned: the nearer wins.
      {"nearer wins", 0, 900, 0, 400, 0, 0, 0, 400},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    conn_dirty = 1;
    const uint32_t n = net_new(r.name[0] == 'a' ? "P" : "Q", 0);
    b.net(n).on(1);
    b.pad(r.ax, r.ay, fake_cmp(), 0, SMD, 0, layer_bit(1));
    b.pad(r.bx, r.by, fake_cmp(), 0, SMD, 0, layer_bit(1));
    b.pad(r.px, r.py, fake_cmp(), 0, SMD, 0, layer_bit(1));
    b.seg(r.ax, r.ay, r.ax, r.by);
    if (r.bx != r.ax) b.seg(r.ax, r.by, r.bx, r.by);
    ASSERT_EQ(conn_build(n), 1);
    const std::vector<conn_view> got = list_of(n);
    ASSERT_EQ(got.size(), 1u);
    const bool ok =
        (got[0].x1 == r.wx && got[0].y1 == r.wy && got[0].x2 == r.px && got[0].y2 == r.py) ||
        (got[0].x2 == r.wx && got[0].y2 == r.wy && got[0].x1 == r.px && got[0].y1 == r.py);
    EXPECT_TRUE(ok) << got[0].x1 << "," << got[0].y1 << " - " << got[0].x2 << "," << got[0].y2;
    pad_store_clear();
    trc_store_clear();
  }
}

TEST_F(ConnBuild, PlaneNet) {
  const uint32_t n = net_new("GND", 0);
  b.net(n);
  plane_net[1] = n;  // layer 2 is the net's plane
  b.pad(0, 0, fake_cmp(), 0, TH);
  b.pad(500, 0, fake_cmp(), 0, TH);
  b.pad(1000, 0, fake_cmp(), 0, SMD, 0, layer_bit(1));
  ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
  const std::vector<conn_view> want = {{1000, 0, 1000, 0, 0, W + 3, 1, 2}};
  EXPECT_EQ(list_of(n), want);
  // Two pads on the plane, one plane connection.
  EXPECT_EQ(conn_total, 3u);
  EXPECT_EQ(conn_open, 1u);

  // Copper from the surface pad to a via on the plane joins it.
  b.on(1).seg(1000, 0, 1000, 300).via(1000, 300, VIA);
  conn_dirty = 1;
  ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
  EXPECT_TRUE(list_of(n).empty());
  EXPECT_EQ(conn_open, 0u);
  EXPECT_EQ(conn_vias, 1u);
  EXPECT_LE(conn_open, conn_total);
}

TEST_F(ConnBuild, CountersAndDirtiness) {
  const uint32_t a = net_new("A", 0), c = net_new("C", 0);
  b.net(a).pad(0, 0, fake_cmp(), 0, SMD, 0, 1).pad(0, 600, fake_cmp(), 0, SMD, 0, 1);
  b.net(c).pad(900, 0, fake_cmp(), 0, SMD, 0, 1).pad(900, 600, fake_cmp(), 0, SMD, 0, 1);
  b.net(NO_NET).pad(2000, 0, fake_cmp(), 0, SMD, 0, 1).via(3000, 0, VIA);

  // One net: the other net's pads count as left out; the lists stay dirty.
  ASSERT_EQ(conn_build(a), 1);
  EXPECT_EQ(conn_pins, 2u);
  EXPECT_EQ(conn_pins_free, 3u);
  EXPECT_EQ(conn_vias, 1u);
  EXPECT_EQ(conn_open, 1u);
  EXPECT_EQ(conn_dirty, 1);
  EXPECT_EQ(list_of(c).size(), 0u);

  ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
  EXPECT_EQ(conn_dirty, 0);
  EXPECT_EQ(conn_pins, 4u);
  EXPECT_EQ(conn_pins_free, 1u);
  EXPECT_EQ(conn_open, 2u);
  EXPECT_EQ(conn_total, 2u);

  // A clean request returns at once and touches nothing.
  const conn_rec* before = net_by_number(a)->conn;
  conn_pins = 99;
  EXPECT_EQ(conn_build(a), 1);
  EXPECT_EQ(conn_build(CONN_ALL_NETS), 1);
  EXPECT_EQ(net_by_number(a)->conn, before);
  EXPECT_EQ(conn_pins, 99u);

  // The router's scope always rebuilds and leaves the lists dirty.
  EXPECT_EQ(conn_build(CONN_ROUTE_SCOPE), 1);
  EXPECT_EQ(conn_dirty, 1);
  EXPECT_EQ(conn_pins, 0u);
  EXPECT_EQ(conn_pins_free, 5u);

  conn_free_lists(CONN_ALL_NETS);
  EXPECT_EQ(net_by_number(a)->conn, nullptr);
}

bool any_mark_left() {
  static bool found;
  found = false;
  pad_for_each(
      [](pad_handle* h, void*) {
        found = found || (h->pad->flags & PAD_VISITED);
        return 0;
      },
      nullptr);
  trc_for_each(
      0, TRC_ALL,
      [](trc_handle* h, void*) {
        found = found || (h->rec->flags & (TRC_VISITED | TRC_SPLIT));
        return 0;
      },
      nullptr);
  return found;
}

TEST_F(ConnBuild, UserBreakLeavesNoListAndNoMark) {
  const uint32_t a = net_new("A", 0), c = net_new("C", 0);
  b.net(a).on(1).pad(0, 0, fake_cmp(), 0, SMD, 0, 1).pad(0, 600, fake_cmp(), 0, SMD, 0, 1);
  b.seg(0, 0, 0, 300);
  b.net(c).pad(900, 0, fake_cmp(), 0, SMD, 0, 1).pad(900, 600, fake_cmp(), 0, SMD, 0, 1);
  host.abort(1);  // the second net's poll sees the break
  EXPECT_EQ(conn_build(CONN_ALL_NETS), 0);
  EXPECT_EQ(conn_dirty, 1);
  EXPECT_EQ(conn_building(), 0);
  EXPECT_EQ(net_by_number(a)->conn, nullptr);
  EXPECT_EQ(net_by_number(c)->conn, nullptr);
  EXPECT_FALSE(any_mark_left());
  // A later request rebuilds.
  EXPECT_EQ(conn_build(CONN_ALL_NETS), 1);
  EXPECT_EQ(list_of(a).size(), 1u);
  EXPECT_EQ(list_of(c).size(), 1u);
  EXPECT_FALSE(any_mark_left());
}

TEST_F(ConnBuild, RecheckJoinedOrMovedToTheNearestApproach) {
  const uint32_t n = net_new("A", 0);
  b.net(n).on(1);
  b.pad(0, 0, fake_cmp(), 0, SMD, 0, 1).pad(1000, 1000, fake_cmp(), 0, SMD, 0, 1);
  ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
  conn_rec* c = net_by_number(n)->conn;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(conn_recheck(c, n), 0);

  // A horizontal trace from the far pad towards x = 0: the open end moves
  // onto it, clamped to its end.
  b.seg(1000, 1000, 200, 1000);
  EXPECT_EQ(conn_recheck(c, n), 0);
  const bool moved = (c->x2 == 200 && c->y2 == 1000 && (c->end2 & 63) == 1) ||
                     (c->x1 == 200 && c->y1 == 1000 && (c->end1 & 63) == 1);
  EXPECT_TRUE(moved) << c->x1 << "," << c->y1 << " - " << c->x2 << "," << c->y2;
  EXPECT_FALSE(any_mark_left());

  // Copper that reaches the other pad joins it.
  b.seg(200, 1000, 0, 1000).seg(0, 1000, 0, 0);
  EXPECT_EQ(conn_recheck(c, n), 1);
  EXPECT_FALSE(any_mark_left());
}

TEST_F(ConnBuild, RouterScopes) {
  const uint32_t a = net_new("A", 0), c = net_new("C", 0);
  cmp_rec* other = fake_cmp(1);
  b.net(a).pad(0, 0, fake_cmp(), 0, SMD, 0, 1).pad(0, 600, other, 0, SMD, 0, 1);
  b.pad(2000, 0, other, 1, SMD, 0, 1);
  b.net(c).pad(900, 0, fake_cmp(), 1, SMD, 0, 1).pad(900, 600, other, 2, SMD, 0, 1);

  autoroute_flag = 1;
  route_mode = 4;  // window: the pads at y = 0 only
  route_window = {-10, -10, 1000, 10};
  ASSERT_EQ(conn_build(CONN_ROUTE_SCOPE), 1);
  EXPECT_EQ(conn_pins, 2u);  // (0, 0) and (900, 0); (2000, 0) lies outside
  EXPECT_EQ(list_of(a).size(), 0u);

  // Component scope: a single pad is joined to the nearest pad of its net.
  route_mode = 8;
  route_cmp = fake_cmp();
  ASSERT_EQ(conn_build(CONN_ROUTE_SCOPE), 1);
  ASSERT_EQ(list_of(a).size(), 1u);
  const conn_view v = list_of(a)[0];
  EXPECT_EQ(std::set<int32_t>({v.y1, v.y2}), (std::set<int32_t>{0, 600}));
  EXPECT_EQ(v.x1, 0);
  EXPECT_EQ(v.x2, 0);

  // Selected nets: unselected nets keep their lists and are not counted.
  route_mode = 2;
  net_by_number(c)->flags |= NET_SELECTED;
  const size_t a_before = list_of(a).size();
  ASSERT_EQ(conn_build(CONN_ROUTE_SCOPE), 1);
  EXPECT_EQ(list_of(a).size(), a_before);
  EXPECT_EQ(list_of(c).size(), 1u);
  EXPECT_EQ(conn_open_sel, 1u);
  autoroute_flag = 0;
}

// Islands and nets touched by copper of another net: the lists join the
// copper groups of each net, never through another net's copper.
TEST_F(ConnBuild, IslandsAndForeignCopper) {
  const uint32_t a = net_new("A", 0), o = net_new("O", 0);
  b.net(a).on(1);
  // Island 1: two pads joined; island 2: two pads joined; a lone pad.
  b.pad(0, 0, fake_cmp(), 0, SMD, 0, 1).pad(600, 0, fake_cmp(), 0, SMD, 0, 1).seg(0, 0, 600, 0);
  b.pad(0, 2000, fake_cmp(), 0, SMD, 0, 1).pad(600, 2000, fake_cmp(), 0, SMD, 0, 1);
  b.seg(0, 2000, 600, 2000);
  b.pad(3000, 3000, fake_cmp(), 0, SMD, 0, 1);
  // Copper of net O runs from island 1 to island 2: it joins nothing of A.
  b.net(o).on(1).seg(300, 0, 300, 2000);
  ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
  EXPECT_EQ(list_of(a).size(), 2u);
  EXPECT_EQ(check_lists_against_reference(), "");
}

// A copper polygon of two islands: the islands are not joined, so their pads
// get a connection; the polygon is whole again after the build.
TEST_F(ConnBuild, PolygonIslandsAreNotJoined) {
  const uint32_t a = net_new("A", 0);
  b.net(a).on(1);
  b.poly(
      {{0, 0}, {2000, 0}, {2000, 500}, {0, 500}},
      {{{0, 0}, {500, 0}, {500, 500}, {0, 500}}, {{1500, 0}, {2000, 0}, {2000, 500}, {1500, 500}}});
  b.pad(250, 250, fake_cmp(), 0, SMD, 0, 1).pad(1750, 250, fake_cmp(), 0, SMD, 0, 1);
  b.pad(400, 250, fake_cmp(), 0, SMD, 0, 1);
  const std::string before = dump_copper();
  ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
  const std::vector<conn_view> got = list_of(a);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_NE(got[0].x1 < 1000, got[0].x2 < 1000);  // from one island to the other
  EXPECT_EQ(dump_copper(), before);
  EXPECT_FALSE(any_mark_left());
}

// ---- Random boards against the reference -----------------------------------------------

class ConnRandom : public ::testing::TestWithParam<uint32_t> {
 protected:
  scripted_backend host;
};

// Seeds above 40 add pours with fill contours of many points: the lists are
// built once in the plain form (every contour edge walked) and once through
// the contours' edge indexes, and are the same; the reference is taken in
// the plain form.
TEST_P(ConnRandom, ListsSpanEveryNetWithoutRedundantConnections) {
  board_builder b = check_tech();
  random_conn_board(GetParam(), 30, 20);
  std::vector<std::vector<conn_view>> plain_lists;
  if (GetParam() > 40) {
    std::vector<uint32_t> nets;
    for (uint32_t n = 0; n < net_count; ++n)
      if (net_by_number(n)) nets.push_back(n);
    random_pours(GetParam(), 2, nets, -1100, -1100, 1100, 1100);
    const plain_area_tests plain;
    conn_dirty = 1;
    ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
    for (uint32_t n = 0; n < net_count; ++n) plain_lists.push_back(list_of(n));
  }
  conn_dirty = 1;
  ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
  for (uint32_t n = 0; n < plain_lists.size(); ++n)
    EXPECT_EQ(list_of(n), plain_lists[n]) << "net " << n;
  {
    const plain_area_tests plain;
    EXPECT_EQ(check_lists_against_reference(), "");
  }
  EXPECT_LE(conn_open, conn_total);
  EXPECT_FALSE(any_mark_left());
}

INSTANTIATE_TEST_SUITE_P(Seeds, ConnRandom, ::testing::Range(1u, 56u));

class ConnBatchRandom : public ::testing::TestWithParam<uint32_t> {
 protected:
  scripted_backend host;
  ~ConnBatchRandom() override { conn_batch_contacts_set(1); }
};

// A build of every net with its contact lists through the copy of the trees
// by net and one through the store's trees give the same lists (ends,
// lengths, scores, layers), the same counters and the same store after (the
// polygons split during the build merged back); seeds above 40 add pours of
// many points over the board.
TEST_P(ConnBatchRandom, CopyByNetGivesTheStoresLists) {
  board_builder b = check_tech();
  random_conn_board(GetParam(), 30, 20);
  if (GetParam() > 40) {
    std::vector<uint32_t> nets;
    for (uint32_t n = 0; n < net_count; ++n)
      if (net_by_number(n)) nets.push_back(n);
    random_pours(GetParam(), 2, nets, -1100, -1100, 1100, 1100);
  }
  struct result {
    std::vector<std::vector<conn_view>> lists;
    uint32_t total, open;
    std::string copper;
  };
  auto build = [&](int batch) {
    conn_batch_contacts_set(batch);
    conn_dirty = 1;
    EXPECT_EQ(conn_build(CONN_ALL_NETS), 1);
    result r{{}, conn_total, conn_open, dump_copper()};
    for (uint32_t n = 0; n < net_count; ++n) r.lists.push_back(list_of(n));
    EXPECT_FALSE(any_mark_left());
    return r;
  };
  const result store = build(0);
  const result copy = build(1);
  ASSERT_EQ(copy.lists.size(), store.lists.size());
  size_t connections = 0;
  for (size_t n = 0; n < store.lists.size(); ++n) {
    EXPECT_EQ(copy.lists[n], store.lists[n]) << "net " << n;
    connections += store.lists[n].size();
  }
  EXPECT_EQ(copy.total, store.total);
  EXPECT_EQ(copy.open, store.open);
  EXPECT_EQ(copy.copper, store.copper);
  EXPECT_GT(connections, 0u);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ConnBatchRandom, ::testing::Range(1u, 56u, 3u));

}  // namespace
}  // namespace zt
