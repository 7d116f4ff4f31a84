// The run driver: the order of the router's connection lists, the
// classification of the connections (with the bus-class marks of pin rows),
// the pick of the next connection, the record of an outcome, and the passes
// run through Route All (each connection routed straight).
#include "engine/router/route_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/checks/conn.h"
#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/router_opts.h"
#include "engine/db/sizes.h"
#include "engine/db/tech.h"
#include "engine/edit/route_run_marks.h"
#include "engine/engine_life.h"
#include "engine/router/autoroute.h"
#include "engine/router/route_conn.h"
#include "engine/ui/modes.h"
#include "libs/graph/geom.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/route_oracle.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"

namespace zt {
namespace {

// R1 at (0, 0) with pins 1 (net A) at (0, 0) and 2 (net B) at (0, 100); R2
// the same at (1000, 0): one open connection per net.
class RouteRun : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    grid_size = 20;
    b.shape({"R2V", {{"1", TH, 0, 0}, {"2", TH, 0, 100}}, {}, {}, {}});
    a = net_new("A", 0);
    bnet = net_new("B", 0);
    b.component("R1", "R2V", 0, 0).component("R2", "R2V", 1000, 0);
    b.pin_net("R1", 0, a).pin_net("R1", 1, bnet).pin_net("R2", 0, a).pin_net("R2", 1, bnet);
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
    router_opts_default();
    route_mode = 1;
  }
  void TearDown() override {
    cmd_finish_call();
    EXPECT_TRUE(no_borrowed_bit_left());
    engine_exit(0);
  }

  net_rec* net(uint32_t n) { return net_by_number(n); }
  // Appends a record to the net's list.
  conn_rec* add(uint32_t n, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t length,
                int16_t score, uint16_t end1 = 0, uint16_t end2 = 0) {
    conn_rec* c = conn_new(x1, y1, x2, y2, end1, end2, length, score);
    conn_rec** link = &net(n)->conn;
    while (*link) link = &(*link)->next;
    *link = c;
    return c;
  }
  std::vector<conn_rec*> list(uint32_t n) {
    std::vector<conn_rec*> out;
    for (conn_rec* c = net(n)->conn; c; c = c->next) out.push_back(c);
    return out;
  }
  void build() {
    design_changed(OBJ_CONN_BITS);  // the lists are built again
    command_session s(ui);
    ASSERT_EQ(s.run([] { return conn_build(CONN_ALL_NETS); }), 1);
  }

  scripted_engine_backend ui;
  board_builder b;
  uint32_t a = 0, bnet = 0;
};

TEST_F(RouteRun, ListOrderByScoreThenLengthKeepsEqualRecordsInInsertionOrder) {
  struct order_case {
    int long_first;
    std::vector<std::pair<int16_t, int32_t>> in;  // score, length in insertion order
    std::vector<int> order;                       // insertion indices, list order
  } cases[] = {
      {0, {{5, 300}, {5, 200}}, {1, 0}},
      {1, {{5, 200}, {5, 300}}, {1, 0}},
      {0, {{3, 100}, {7, 900}, {5, 100}}, {1, 2, 0}},
      {0, {{4, 100}, {4, 100}, {4, 100}}, {0, 1, 2}},
      {1, {{-2, 100}, {-1, 50}}, {1, 0}},
  };
  for (const order_case& c : cases) {
    SCOPED_TRACE(testing::Message() << "long first " << c.long_first << ", first " << c.in[0].first
                                    << "/" << c.in[0].second);
    router_long_first_set(c.long_first);
    std::vector<conn_rec*> made;
    conn_rec* head = nullptr;
    for (const auto& [score, length] : c.in) {
      made.push_back(conn_new(0, 0, length, 0, 0, 0, length, score));
      list_insert_sorted(&head, made.back(), route_conn_cmp);
    }
    std::vector<int> got;
    for (conn_rec* r = head; r; r = r->next)
      got.push_back(static_cast<int>(std::find(made.begin(), made.end(), r) - made.begin()));
    EXPECT_EQ(got, c.order);
    conn_list_free(&head);
  }
}

TEST_F(RouteRun, ClassificationTurnsBuilderClassesIntoRouterClasses) {
  // W of code 0: width 20 + 2 x clearance 10.
  const int32_t w = 40;
  ASSERT_EQ(route_net_width(a), w);
  struct class_case {
    const char* name;
    int code;  // the net's default trace code
    int32_t cls, length;
    int32_t x1, y1, x2, y2;
    uint16_t end1;
    int32_t want_class;
    uint16_t want_end1, want_end2;
  } cases[] = {
      {"short class 0 becomes 1", 0, 0, 1200, 0, 0, 1200, 0, 0, 1, 0, 0},
      {"long class 0 stays", 0, 0, 1201, 0, 0, 1201, 0, 0, 0, 0, 0},
      {"class 1 stays", 0, 1, 500, 0, 0, 500, 0, 0, 1, 0, 0},
      {"class 3 becomes bus class 4", 0, 3, 500, 0, 0, 500, 0, 0, 4, CONN_MARK, CONN_MARK},
      {"class 2 of a wide net becomes 0", 1, 2, 500, 0, 0, 500, 0, 0, 0, 0, 0},
      {"class 2 off pins: both ends marked", 0, 2, 500, 0, 0, 500, 7, 0, 2, CONN_MARK, CONN_MARK},
      {"class 2 already marked and in line", 0, 2, 500, 0, 0, 500, 0, CONN_MARK, 3, CONN_MARK, 0},
      {"class 2 already marked, not in line", 0, 2, 500, 0, 0, 500, 7, CONN_MARK, 2, CONN_MARK, 0},
  };
  for (const class_case& c : cases) {
    SCOPED_TRACE(c.name);
    net_rec* r = net(a);
    r->flags = static_cast<uint8_t>((r->flags & ~NET_CODE_MASK) | c.code);
    const int32_t wn = route_net_width(a);
    conn_list_free(&r->conn);
    conn_rec* conn = add(a, c.x1 + 5000, c.y1 + 5000, c.x2 + 5000, c.y2 + 5000, c.length,
                         static_cast<int16_t>(wn + c.cls), c.end1);
    conn_classify_all();
    ASSERT_EQ(r->conn, conn);
    EXPECT_EQ(conn->score - wn, c.want_class);
    EXPECT_EQ(conn->end1 & CONN_MARK, c.want_end1);
    EXPECT_EQ(conn->end2 & CONN_MARK, c.want_end2);
    conn_list_free(&r->conn);
  }
}

TEST_F(RouteRun, ClassificationSortsEachNetAndLeavesUnselectedNetsUnderSelectedScope) {
  const int32_t w = route_net_width(a);
  add(a, 0, 0, 2000, 0, 2000, static_cast<int16_t>(w + 0));  // stays 0
  add(a, 0, 0, 300, 0, 300, static_cast<int16_t>(w + 0));    // becomes 1
  add(a, 0, 0, 800, 0, 800, static_cast<int16_t>(w + 3));    // becomes 4
  conn_rec* b0 = add(bnet, 0, 0, 300, 0, 300, static_cast<int16_t>(w + 0));
  route_mode = 2;
  net(a)->flags |= NET_SELECTED;
  conn_classify_all();
  std::vector<int32_t> classes;
  for (conn_rec* c : list(a)) classes.push_back(c->score - w);
  EXPECT_EQ(classes, (std::vector<int32_t>{4, 1, 0}));
  EXPECT_EQ(b0->score, w);  // not in scope: untouched
}

// Pin rows of components: which end of a short connection gets the bus mark.
TEST_F(RouteRun, PinRowsMarkTheEndThatLeadsOutOfTheRow) {
  b.shape({"ONE", {{"1", TH, 0, 0}}, {}, {}, {}});
  b.shape({"ROW", {{"1", TH, 0, 0}, {"2", TH, 0, 100}, {"3", TH, 0, 200}}, {}, {}, {}});
  // Two columns: 1-3 down x = 0, 4-6 back up x = 300.
  b.shape({"DIP",
           {{"1", TH, 0, 0},
            {"2", TH, 0, 100},
            {"3", TH, 0, 200},
            {"4", TH, 300, 200},
            {"5", TH, 300, 100},
            {"6", TH, 300, 0}},
           {},
           {},
           {}});
  b.shape({"FAR", {{"1", TH, 0, 0}, {"2", TH, 0, 200}}, {}, {}, {}});
  b.shape({"FLAT", {{"1", TH, 0, 0}, {"2", TH, 100, 0}}, {}, {}, {}});
  b.component("U1", "ONE", 2000, 2000)
      .component("U2", "ROW", 3000, 2000)
      .component("U3", "DIP", 4000, 2000)
      .component("U4", "FAR", 5000, 2000)
      .component("U5", "FLAT", 6000, 2000);
  struct pin_case {
    const char* cmp;
    int32_t x, y;  // the end handed in
    int axis;
    int want;
    uint16_t end1, end2;
  } cases[] = {
      {"U1", 2000, 2000, 1, 1, CONN_MARK, 0},  // a single pin
      {"U2", 3000, 2000, 1, 1, CONN_MARK, 0},  // one row across the axis
      {"U3", 4000, 2000, 1, 1, CONN_MARK, 0},  // first column, rows ascending
      {"U3", 4300, 2000, 1, 1, 0, CONN_MARK},  // second column
      {"U4", 5000, 2000, 1, 0, 0, 0},          // first pins too far apart
      {"U5", 6000, 2000, 1, 0, 0, 0},          // first pins in line with the axis
      {"U5", 6000, 2000, 2, 1, CONN_MARK, 0},  // ... but a row across the vertical
  };
  for (const pin_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.cmp << " at " << c.x << " axis " << c.axis);
    conn_rec conn{};
    EXPECT_EQ(conn_mark_by_pins(&conn, cmp_by_name(c.cmp), c.x, c.y, c.axis), c.want);
    EXPECT_EQ(conn.end1, c.end1);
    EXPECT_EQ(conn.end2, c.end2);
  }
  conn_rec via_end{};
  EXPECT_EQ(conn_mark_by_pins(&via_end, nullptr, 0, 0, 1), 0);

  // conn_mark_ends orders the ends along the axis and needs pads at both.
  conn_rec between{nullptr, 4300, 2000, 4000, 2000, 300, 0, 0, 0};
  conn_mark_ends(&between, 1);
  EXPECT_EQ(between.x1, 4000);
  EXPECT_EQ(between.x2, 4300);
  EXPECT_EQ(between.end1, CONN_MARK);
  conn_rec off_pads{nullptr, 4000, 2500, 4300, 2500, 300, 0, 0, 0};
  conn_mark_ends(&off_pads, 1);
  EXPECT_EQ(off_pads.end1 | off_pads.end2, 0);
}

TEST_F(RouteRun, PickTakesTheMostUrgentFirstConnectionOfAllNets) {
  build();
  ASSERT_EQ(list(a).size(), 1u);
  ASSERT_EQ(list(bnet).size(), 1u);
  conn_rec* ca = net(a)->conn;
  conn_rec* cb = net(bnet)->conn;
  ca->score = cb->score = 50;
  ca->length = 1000;
  cb->length = 900;
  struct pick_case {
    const char* name;
    int long_first;
    int16_t score_b;
    uint16_t failed_a;
    uint32_t scope;
    uint8_t selected_b;
    conn_rec* want;
  } cases[] = {
      {"short first", 0, 50, 0, 1, 0, cb},
      {"long first", 1, 50, 0, 1, 0, ca},
      {"greater score wins whatever the length", 1, 51, 0, 1, 0, cb},
      {"a failed connection is skipped", 1, 50, CONN_FAILED, 1, 0, cb},
      {"selected nets only", 1, 50, 0, 2, NET_SELECTED, cb},
  };
  for (const pick_case& c : cases) {
    SCOPED_TRACE(c.name);
    router_long_first_set(c.long_first);
    cb->score = c.score_b;
    ca->end1 = static_cast<uint16_t>((ca->end1 & ~CONN_FAILED) | c.failed_a);
    route_mode = c.scope;
    net(bnet)->flags = static_cast<uint8_t>((net(bnet)->flags & ~NET_SELECTED) | c.selected_b);
    command_session s(ui);
    conn_rec* got = nullptr;
    s.run([&got] {
      got = conn_pick();
      return 0;
    });
    EXPECT_EQ(got, c.want);
    EXPECT_EQ(autoroute_net, c.want == ca ? a : bnet);
  }
  net(bnet)->flags = static_cast<uint8_t>(net(bnet)->flags & ~NET_SELECTED);
  ca->end1 = cb->end1 = CONN_FAILED;
  route_mode = 1;
  EXPECT_EQ(conn_pick(), nullptr);
}

TEST_F(RouteRun, PickFreesConnectionsWhoseEndsAreJoinedMeanwhile) {
  build();
  conn_rec* cb = net(bnet)->conn;
  net(a)->conn->score = 60;  // A first
  cb->score = 50;
  b.on(1).net(a).code(0).seg(0, 0, 1000, 0);
  command_session s(ui);
  conn_rec* got = nullptr;
  s.run([&got] {
    got = conn_pick();
    return 0;
  });
  EXPECT_EQ(got, cb);
  EXPECT_EQ(net(a)->conn, nullptr);
  EXPECT_EQ(autoroute_net, bnet);
}

TEST_F(RouteRun, RecordFreesRoutedAndMarksFailedOrRequeuesBusConnections) {
  const int32_t w = route_net_width(a);
  struct record_case {
    const char* name;
    int outcome;
    int bus_layer;
    int32_t length;
    bool freed;
    bool last;           // at the end of the list
    uint16_t failed;     // the failure mark afterwards
    int32_t want_class;  // for a re-queued bus connection
  } cases[] = {
      {"routed", 0, 0, 500, true, false, 0, 0},
      {"failed", 4, 0, 500, false, true, CONN_FAILED, 0},
      {"bus short", 6, 1, 1200, false, false, 0, 1},
      {"bus long", 6, 1, 1201, false, true, 0, 0},
  };
  for (const record_case& c : cases) {
    SCOPED_TRACE(c.name);
    conn_list_free(&net(a)->conn);
    conn_rec* first = add(a, 10, 0, 10 + c.length, 0, c.length, static_cast<int16_t>(w + 4),
                          CONN_MARK, CONN_MARK);
    add(a, 0, 0, 700, 0, 700, static_cast<int16_t>(w + 1));
    add(a, 0, 0, 900, 0, 900, static_cast<int16_t>(w + 0));
    route_win_layer = c.bus_layer;
    command_session s(ui);
    s.run([&] {
      conn_record(first, a, c.outcome);
      return 0;
    });
    route_win_layer = 0;
    const std::vector<conn_rec*> l = list(a);
    const bool present = std::find(l.begin(), l.end(), first) != l.end();
    EXPECT_EQ(present, !c.freed);
    EXPECT_EQ(l.size(), c.freed ? 2u : 3u);
    if (!present) continue;
    EXPECT_EQ(l.back() == first, c.last);
    EXPECT_EQ(first->end1 & CONN_FAILED, c.failed);
    EXPECT_EQ((first->end1 | first->end2) & CONN_MARK, 0);
    if (c.bus_layer) {
      EXPECT_EQ(first->score - w, c.want_class);
    }
  }
}

TEST_F(RouteRun, RouteAllRunsThePassesAndRoutesBothConnections) {
  EXPECT_EQ(route_passes_get(), route_run_passes);
  layer_dir[0] = 1;
  layer_dir[1] = 2;
  const std::string before = dump_design();
  command_session s(ui);
  s.run(zt::route_all_command);
  EXPECT_FALSE(s.shown(MSG_ROUTER_NOT_BUILT, message_channel::status));
  // Each net is joined by one straight run on the horizontal layer, and
  // nothing else of the design changed.
  const std::string after = dump_design();
  EXPECT_NE(after.find("L1 HOR y=0 x=0..1000 net=0 "), std::string::npos);
  EXPECT_NE(after.find("L1 HOR y=100 x=0..1000 net=1 "), std::string::npos);
  EXPECT_EQ(after.find("L2 "), std::string::npos);
  EXPECT_EQ(after.find("VER"), std::string::npos);
  EXPECT_EQ(before.substr(before.find("PAD ")), after.substr(after.find("PAD ")));
  for (uint32_t n : {a, bnet}) EXPECT_TRUE(list(n).empty());
  EXPECT_TRUE(no_borrowed_bit_left());
}

TEST_F(RouteRun, OneConnectionFailsWithNoStartOrIsRouted) {
  build();
  struct outcome_case {
    const char* name;
    uint8_t dir1, dir2;
    int want;
  } cases[] = {
      {"no layer has a routing direction", 0, 0, 1},
      {"lines start: routed", 1, 2, 0},
  };
  for (const outcome_case& c : cases) {
    SCOPED_TRACE(c.name);
    layer_dir[0] = c.dir1;
    layer_dir[1] = c.dir2;
    const std::string before = dump_design();
    command_session s(ui);
    conn_rec* conn = net(a)->conn;
    autoroute_net = a;
    EXPECT_EQ(s.run([conn] { return route_connection(conn, 0); }), c.want);
    const std::string after = dump_design();
    EXPECT_EQ(after == before, c.want != 0);
    EXPECT_EQ(after.find("L1 HOR y=0 x=0..1000 net=0 ") != std::string::npos, c.want == 0);
    EXPECT_EQ(side_targets(0), nullptr);
    EXPECT_EQ(side_targets(1), nullptr);
    EXPECT_TRUE(no_borrowed_bit_left());
  }
}

TEST_F(RouteRun, BreakQuestionStopsThePassAndLeavesTheConnectionUnrecorded) {
  layer_dir[0] = 1;
  layer_dir[1] = 2;
  for (bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes: stop after this connection" : "No: stop now");
    build();
    ui.abort(0);
    if (yes)
      ui.yes();
    else
      ui.no();
    command_session s(ui);
    EXPECT_EQ(s.run([] { return route_pass_ortho(); }), 1);
    EXPECT_EQ(s.numbers(message_channel::question), std::vector<int>{MSG_STOP_ROUTING.number});
    // The connection in hand is still first in its list, unmarked.
    int failed = 0;
    for (uint32_t n : {a, bnet})
      for (conn_rec* c : list(n)) failed += (c->end1 & CONN_FAILED) ? 1 : 0;
    EXPECT_LE(failed, 1);
    EXPECT_EQ(list(a).size() + list(bnet).size(), 2u);
    conn_free_lists(CONN_ALL_NETS);
  }
}

TEST_F(RouteRun, BusRunEndsAtTheFirstConnectionOutsideTheBusClass) {
  build();
  const int32_t w = route_net_width(a);
  net(a)->conn->score = static_cast<int16_t>(w + 1);
  net(bnet)->conn->score = static_cast<int16_t>(w + 0);
  route_mode = 33;
  const std::string before = dump_design();
  command_session s(ui);
  EXPECT_EQ(s.run([] { return route_connections(); }), 1);
  // Classes 1 and 0 (which becomes 1) only: nothing was tried or recorded.
  for (uint32_t n : {a, bnet}) {
    ASSERT_EQ(list(n).size(), 1u);
    EXPECT_EQ(net(n)->conn->end1 & CONN_FAILED, 0);
  }
  EXPECT_EQ(dump_design(), before);
}

// Route All again on a board it routed completely: with Reduce after
// initial on, the passes find nothing open and the via reduction routes
// every net again. Each net's traces are cut in the net's own record, whose
// change the design notes only when the record ends: the net's lists must
// be built anew all the same, or the first net would be kept without its
// traces.
TEST_F(RouteRun, RouteAllAgainOnARoutedBoardKeepsEveryNetJoined) {
  layer_dir[0] = 1;
  layer_dir[1] = 2;
  ASSERT_EQ(router_reduce_get(), 1);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run ? "the second run" : "the first run");
    command_session s(ui);
    s.run(zt::route_all_command);
    const std::string after = dump_design();
    EXPECT_NE(after.find("L1 HOR y=0 x=0..1000 net=0 "), std::string::npos) << after;
    EXPECT_NE(after.find("L1 HOR y=100 x=0..1000 net=1 "), std::string::npos) << after;
    build();
    EXPECT_EQ(conn_open, 0u);
  }
}

// Via reduction with the search still to come: no net can be routed again,
// so every net keeps the copper it had.
TEST_F(RouteRun, ViaReductionKeepsANetsCopperWhenItCannotRouteItAgain) {
  b.on(1).net(a).code(0).flags(TRC_VARIABLE).seg(0, 0, 1000, 0);
  b.on(2).net(bnet).code(0).flags(0).seg(0, 100, 1000, 100);
  route_method_set('N');
  const std::string before = dump_design();
  command_session s(ui);
  s.run(zt::route_all_command);
  EXPECT_EQ(dump_design(), before);
  for (uint32_t n : {a, bnet}) EXPECT_EQ(net(n)->flags & NET_DONE, 0);
  EXPECT_EQ(via_reduce_running, 0);
}

// A break during the via reduction (here while the first net's connections
// are built) ends the pass after that net and marks it done; the next pass
// goes on with the next net and, reaching the last, clears the marks.
TEST_F(RouteRun, ViaReductionBreakMarksTheNetsDoneAndTheNextPassGoesOn) {
  route_mode = 1;
  // No layer routes: a net the pass tries keeps its connection open.
  for (uint8_t& d : layer_dir) d = 0;
  {
    ui.abort(0);
    command_session s(ui);
    EXPECT_EQ(s.run([] { return route_pass_via_reduce(); }), 3);
  }
  EXPECT_EQ(net(a)->flags & NET_DONE, NET_DONE);
  EXPECT_EQ(net(bnet)->flags & NET_DONE, 0);
  // The broken build left A's list empty.
  ASSERT_EQ(net(a)->conn, nullptr);
  {
    command_session s(ui);
    EXPECT_EQ(s.run([] { return route_pass_via_reduce(); }), 0);
  }
  // A was skipped (its list was not built again); B was tried and its list
  // names what is still open.
  EXPECT_EQ(net(a)->conn, nullptr);
  EXPECT_EQ(list(bnet).size(), 1u);
  EXPECT_EQ(net(a)->flags & NET_DONE, 0);
}

}  // namespace
}  // namespace zt
