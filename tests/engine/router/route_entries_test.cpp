// The Route commands through the scripted back end: the scope each sets, the
// routing window normalised, the component of Route Component, the marked
// nets of Route Net, the refusals under via reduction and on cancel, the
// frame of a run (run flag, via shift, hugging, connectivity marks, status
// texts), the autorouter mode's keys and finish callback, and the break
// question. The routing proper is replaced by a probe that records what it
// sees.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/route_scope.h"
#include "engine/db/router_opts.h"
#include "engine/db/tech.h"
#include "engine/disp/disp_state.h"
#include "engine/disp/highl.h"
#include "engine/edit/net_props.h"
#include "engine/engine_life.h"
#include "engine/router/autoroute.h"
#include "engine/router/route_profile.h"
#include "engine/ui/modes.h"
#include "engine/ui/trace_mode.h"
#include "host/evq.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"

namespace zt {
namespace {

// What the routing proper saw, once per call.
struct seen {
  char method;
  int active;
  uint32_t mode;
  route_rect window;
  cmp_rec* cmp;
  int32_t via_shift;
  int hugging;
  int conn_marks_shown;
};
std::vector<seen> probe_log;

int probe(char method) {
  probe_log.push_back({method, autoroute_active(), route_mode, route_window, route_cmp, via_shift,
                       router_hugging_get(), disp_flag(DISP_CONN_ERRORS)});
  return 0;
}

keypre_handler bound(int code) {
  const keypre_handler h = key_bind(code, nullptr);
  key_bind(code, h);
  return h;
}

// R1 at (0, 0) with pins 1 (net A) and 2 (net B) 100 apart, R2 at (1000, 0)
// with its pins on A and B: two open connections.
class RouteEntries : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    grid_size = 20;
    b.shape({"R2", {{"1", TH, 0, 0}, {"2", TH, 100, 0}}, {}, {}, {}});
    a = net_new("A", 0);
    bnet = net_new("B", 0);
    b.component("R1", "R2", 0, 0).component("R2", "R2", 1000, 0);
    b.pin_net("R1", 0, a).pin_net("R1", 1, bnet).pin_net("R2", 0, a).pin_net("R2", 1, bnet);
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
    probe_log.clear();
    route_passes_set(probe);
  }
  void TearDown() override {
    cmd_finish_call();
    EXPECT_TRUE(no_borrowed_bit_left());
    engine_exit(0);
  }

  // The front end's Route handler: begin, the entry, finish.
  int route(int (*entry)(), command_session& s) {
    return s.run([entry] {
      EXPECT_EQ(autoroute_begin(), 1);
      const int r = entry();
      cmd_finish_call();
      return r;
    });
  }

  scripted_engine_backend ui;
  board_builder b;
  uint32_t a = 0, bnet = 0;
};

TEST_F(RouteEntries, EachEntryRunsItsScope) {
  struct entry_case {
    const char* name;
    int (*entry)();
    uint32_t mode;
  } cases[] = {{"all", route_all, 1}, {"bus", route_bus, 33}};
  for (const entry_case& c : cases) {
    SCOPED_TRACE(c.name);
    probe_log.clear();
    route_mode = 8;
    command_session s(ui);
    EXPECT_EQ(route(c.entry, s), 1);
    ASSERT_EQ(probe_log.size(), 1u);
    EXPECT_EQ(probe_log[0].mode, c.mode);
    EXPECT_EQ(probe_log[0].active, 1);
    EXPECT_EQ(probe_log[0].method, 'O');
    EXPECT_EQ(probe_log[0].cmp, nullptr);
    // The scope stays after the run; the run flag does not.
    EXPECT_EQ(route_mode, c.mode);
    EXPECT_EQ(autoroute_active(), 0);
    // The connections are built before the method's text is shown.
    const std::vector<int> status = s.numbers(message_channel::status);
    const auto building = std::find(status.begin(), status.end(), MSG_BUILDING_CONNECTIONS.number);
    ASSERT_NE(building, status.end());
    EXPECT_NE(std::find(building, status.end(), MSG_ORTHOGONAL_ROUTING.number), status.end());
  }
}

TEST_F(RouteEntries, TheMethodChoosesThePassesAndViaReductionBuildsNothing) {
  for (char method : {'O', 'A', 'N'}) {
    SCOPED_TRACE(std::string(1, method));
    route_method_set(method);
    probe_log.clear();
    command_session s(ui);
    route(route_all, s);
    ASSERT_EQ(probe_log.size(), 1u);
    EXPECT_EQ(probe_log[0].method, method);
    EXPECT_EQ(s.shown(MSG_BUILDING_CONNECTIONS), method != 'N');
  }
}

TEST_F(RouteEntries, WithoutTheRunDriverARunSaysItRoutedNothing) {
  route_passes_set(nullptr);
  EXPECT_EQ(route_passes_get(), route_passes_missing);
  const std::string before = dump_design();
  design_modified = 0;
  command_session s(ui);
  EXPECT_EQ(route(route_all, s), 1);
  EXPECT_TRUE(s.shown(MSG_ROUTER_NOT_BUILT, message_channel::status));
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(design_modified, 0);
}

TEST_F(RouteEntries, RunFrameTakesAndGivesBackViaShiftAndMarks) {
  struct frame_case {
    const char* name;
    int shift_on;
    int32_t grid;
    uint32_t mode;
    int32_t shift_in_run;
    int hugging_after;
    int marks_after;
  } cases[] = {
      {"shift allowed, fine grid", 1, 20, 1, 3, 1, 0},
      {"shift refused, coarse grid", 0, 60, 1, 0, 0, 0},
      {"selected nets keep the marks shown", 1, 20, 2, 3, 1, 1},
  };
  for (const frame_case& c : cases) {
    SCOPED_TRACE(c.name);
    router_opts_default();
    router_hugging_set(1);
    router_shift_set(c.shift_on);
    grid_size = c.grid;
    via_shift = 3;
    disp_flag_set(DISP_CONN_ERRORS, 1);
    route_mode = c.mode;
    probe_log.clear();
    command_session s(ui);
    s.run(autoroute_run);
    ASSERT_EQ(probe_log.size(), 1u);
    EXPECT_EQ(probe_log[0].via_shift, c.shift_in_run);
    EXPECT_EQ(probe_log[0].hugging, c.hugging_after);
    EXPECT_EQ(probe_log[0].conn_marks_shown, c.marks_after);
    // The via shift comes back whole; hugging stays off, its bit set.
    EXPECT_EQ(via_shift, 3);
    EXPECT_EQ(router_hugging_get(), c.hugging_after);
    EXPECT_EQ(router_opts_get() & ROUTER_HUGGING, ROUTER_HUGGING);
    EXPECT_EQ(disp_flag(DISP_CONN_ERRORS), c.marks_after);
    EXPECT_EQ(autoroute_active(), 0);
  }
}

TEST_F(RouteEntries, BrokenConnectionBuildRoutesNothingButEndsTheRun) {
  route_mode = 1;
  via_shift = 2;
  router_shift_set(0);
  // The left-over request is dropped at the start; the build is broken off.
  ui.abort(1);
  command_session s(ui);
  s.run(autoroute_run);
  EXPECT_TRUE(probe_log.empty());
  EXPECT_EQ(via_shift, 2);
  EXPECT_EQ(autoroute_active(), 0);
}

TEST_F(RouteEntries, RouteWindowNormalisesTheCorners) {
  struct corners {
    int x1, y1, x2, y2;
  } cases[] = {{-200, -300, 800, 400}, {800, 400, -200, -300}, {800, -300, -200, 400}};
  for (const corners& c : cases) {
    probe_log.clear();
    ui.click(c.x1, c.y1).click(c.x2, c.y2);
    command_session s(ui);
    EXPECT_EQ(route(route_window_cmd, s), 1);
    ASSERT_EQ(probe_log.size(), 1u);
    const route_rect& w = probe_log[0].window;
    EXPECT_EQ(w.x1, -200);
    EXPECT_EQ(w.y1, -300);
    EXPECT_EQ(w.x2, 800);
    EXPECT_EQ(w.y2, 400);
    EXPECT_EQ(probe_log[0].mode, 4u);
    EXPECT_TRUE(s.shown(MSG_ROUTE_WINDOW_FIRST_CORNER));
    EXPECT_TRUE(s.shown(MSG_ROUTE_WINDOW_SECOND_CORNER));
    // The frame drawn for the run is taken away after it.
    EXPECT_EQ(screen_check(ui), "");
  }
}

TEST_F(RouteEntries, RefusalsRouteNothing) {
  route_window = {1, 2, 3, 4};
  struct refusal {
    const char* name;
    char method;
    int (*entry)();
    std::function<void()> script;
    bool window_cleared;
  } cases[] = {
      {"window: first corner cancelled", 'O', route_window_cmd, [&] { ui.key(KEY_ESC); }, true},
      {"window: second corner cancelled", 'O', route_window_cmd,
       [&] { ui.click(0, 0).key(KEY_ESC); }, true},
      {"window under via reduction", 'N', route_window_cmd, [] {}, false},
      {"component under via reduction", 'N', route_component, [] {}, false},
      {"component: none picked", 'O', route_component, [&] { ui.key(KEY_ESC); }, false},
      {"component: unknown name", 'O', route_component, [&] { ui.answer("NOPE"); }, false},
      {"net: none marked", 'O', route_marked_nets, [] {}, false},
  };
  for (const refusal& c : cases) {
    SCOPED_TRACE(c.name);
    route_method_set(c.method);
    route_window = {1, 2, 3, 4};
    probe_log.clear();
    const std::string before = dump_design();
    c.script();
    command_session s(ui);
    EXPECT_EQ(route(c.entry, s), 1);
    EXPECT_TRUE(probe_log.empty());
    EXPECT_EQ(dump_design(), before);
    EXPECT_EQ(route_cmp, nullptr);
    if (c.window_cleared) {
      EXPECT_EQ(route_window.x2, 0);
    } else {
      EXPECT_EQ(route_window.x2, 3);
    }
    if (c.method == 'N') {
      EXPECT_TRUE(s.shown(c.entry == route_window_cmd ? ERR_VIA_REDUCTION_WINDOW
                                                      : ERR_VIA_REDUCTION_COMPONENT));
      EXPECT_EQ(s.steps_used(), 0u);
    }
  }
}

// No copper layer with a routing direction (a direction on a layer beyond
// the design's count is none): every entry stops before it starts with the
// error that says where directions are set; nothing is asked, run or
// changed. A direction on one layer is enough to run.
TEST_F(RouteEntries, WithoutARoutingDirectionNoEntryStarts) {
  ASSERT_EQ(net_route_marks_set({{bnet, true}}), 1);
  for (uint8_t& d : layer_dir) d = 0;
  layer_dir[num_layers] = 1;
  struct entry_case {
    const char* name;
    int (*entry)();
  } cases[] = {{"all", route_all},
               {"bus", route_bus},
               {"window", route_window_cmd},
               {"component", route_component},
               {"marked nets", route_marked_nets}};
  for (const entry_case& c : cases) {
    SCOPED_TRACE(c.name);
    probe_log.clear();
    const uint64_t runs = autoroute_run_count();
    const std::string before = dump_design();
    command_session s(ui);
    EXPECT_EQ(route(c.entry, s), 1);
    EXPECT_TRUE(probe_log.empty());
    EXPECT_EQ(autoroute_run_count(), runs);
    EXPECT_EQ(s.numbers(message_channel::box), std::vector<int>{ERR_NO_ROUTING_DIRECTION.number});
    EXPECT_TRUE(s.numbers(message_channel::prompt).empty());
    EXPECT_EQ(dump_design(), before);
    EXPECT_EQ(screen_check(ui), "");
  }
  layer_dir[1] = 2;  // the bottom layer, vertical
  command_session s(ui);
  EXPECT_EQ(route(route_all, s), 1);
  EXPECT_EQ(probe_log.size(), 1u);
  EXPECT_FALSE(s.shown(ERR_NO_ROUTING_DIRECTION));
}

TEST_F(RouteEntries, RouteComponentRunsWithThePickedComponentOnly) {
  for (bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "typed" : "pointed");
    probe_log.clear();
    if (typed)
      ui.answer("R2");
    else
      ui.move(1000, 0).key(KEY_LBUTTON);
    command_session s(ui);
    EXPECT_EQ(route(route_component, s), 1);
    ASSERT_EQ(probe_log.size(), 1u);
    ASSERT_NE(probe_log[0].cmp, nullptr);
    EXPECT_STREQ(probe_log[0].cmp->name, "R2");
    EXPECT_EQ(probe_log[0].mode, 8u);
    EXPECT_EQ(route_cmp, nullptr);
    EXPECT_EQ(screen_check(ui), "");
  }
}

TEST_F(RouteEntries, RouteNetRunsTheMarkedNetsAndClearsTheMarks) {
  ASSERT_EQ(net_route_marks_set({{bnet, true}}), 1);
  command_session s(ui);
  EXPECT_EQ(route(route_marked_nets, s), 1);
  ASSERT_EQ(probe_log.size(), 1u);
  EXPECT_EQ(probe_log[0].mode, 2u);
  EXPECT_TRUE(net_route_marked().empty());
  // While the run routed, the connection builder's scope was the marked nets.
}

TEST_F(RouteEntries, ModeBindsTheZoomKeysAndItsFinishRestoresTheDefaults) {
  const keypre_handler defaults[] = {bound(key_f(7)), bound(key_f(8)), bound(key_f(9)),
                                     bound(key_f(10))};
  net_highlight(a);
  ASSERT_EQ(highl_requested_net(), a);
  command_session s(ui);
  s.run([] { return autoroute_begin(); });
  EXPECT_EQ(bound(key_f(7)), router_zoom_full_key);
  EXPECT_EQ(bound(key_f(8)), router_zoom_in_key);
  EXPECT_EQ(bound(key_f(9)), router_zoom_out_key);
  EXPECT_EQ(bound(key_f(10)), router_zoom_pan_key);
  EXPECT_EQ(cmd_finish_get(), autoroute_mode_exit);
  EXPECT_EQ(highl_requested_net(), NO_NET);
  EXPECT_TRUE(s.shown(MSG_ORTHOGONAL_ROUTING, message_channel::status));
  EXPECT_EQ(cmd_finish_call(), 0);
  EXPECT_EQ(bound(key_f(7)), defaults[0]);
  EXPECT_EQ(bound(key_f(8)), defaults[1]);
  EXPECT_EQ(bound(key_f(9)), defaults[2]);
  EXPECT_EQ(bound(key_f(10)), defaults[3]);
  EXPECT_EQ(ui.status(0).find_first_not_of(' '), std::string::npos);
}

TEST_F(RouteEntries, BreakQuestion) {
  struct break_case {
    const char* name;
    bool ask;      // a break was requested
    bool yes;      // the answer
    int reducing;  // the via-reduction pass runs
    int expected;  // result of the question
    int stop_after, result, reduce_more;
  } cases[] = {
      {"no request", false, false, 0, 1, 0, 0, 1},
      {"stop after this connection", true, true, 0, 1, 1, 0, 1},
      {"stop now", true, false, 0, 0, 0, 2, 1},
      {"via reduction: after this net", true, true, 1, 1, 0, 0, 0},
      {"via reduction: stop now", true, false, 1, 0, 0, 2, 1},
  };
  for (const break_case& c : cases) {
    SCOPED_TRACE(c.name);
    via_reduce_running = c.reducing;
    via_reduce_more = 1;
    if (c.ask) {
      ui.abort(0);
      if (c.yes)
        ui.yes();
      else
        ui.no();
    }
    int stop_after = 0, result = 0;
    command_session s(ui);
    EXPECT_EQ(s.run([&] { return autoroute_break(&stop_after, &result); }), c.expected);
    EXPECT_EQ(stop_after, c.stop_after);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(via_reduce_more, c.reduce_more);
    if (c.ask) {
      EXPECT_EQ(
          s.numbers(message_channel::question),
          std::vector<int>{c.reducing ? MSG_STOP_VIA_REDUCTION.number : MSG_STOP_ROUTING.number});
    } else {
      EXPECT_TRUE(s.numbers(message_channel::question).empty());
    }
  }
  via_reduce_running = 0;
}

}  // namespace
}  // namespace zt
