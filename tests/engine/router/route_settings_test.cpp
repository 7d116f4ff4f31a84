// The router's settings: each option held in the mask and read through its
// getter, the values a design file's header gives them, the cost profiles by
// letter with their status texts, and the via-group count of a layer stack.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../edit/via_test_boards.h"
#include "engine/db/design.h"
#include "engine/db/router_opts.h"
#include "engine/engine_life.h"
#include "engine/files/ddf_load.h"
#include "engine/router/route_profile.h"
#include "libs/pelib/msgcat.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

class RouteSettings : public ::testing::Test {
 protected:
  void SetUp() override { engine_start(); }
  void TearDown() override { engine_exit(0); }

  // The status texts shown by one call, by number.
  std::vector<int> status_of(void (*call)()) {
    command_session s(ui);
    s.run(call);
    return s.numbers(message_channel::status);
  }

  scripted_engine_backend ui;
  TempDir dir;
};

TEST_F(RouteSettings, EachSetterChangesItsFlagAndItsMaskBitOnly) {
  struct option {
    const char* name;
    void (*set)(int);
    int (*get)();
    uint32_t bit;
  } options[] = {
      {"no vias", router_no_vias_set, router_no_vias_get, ROUTER_NO_VIAS},
      {"reduce", router_reduce_set, router_reduce_get, ROUTER_REDUCE},
      {"shift", router_shift_set, router_shift_get, ROUTER_SHIFT},
      {"hugging", router_hugging_set, router_hugging_get, ROUTER_HUGGING},
      {"long first", router_long_first_set, router_long_first_get, ROUTER_LONG_FIRST},
  };
  // A value of 1 or more is on, anything else off.
  struct value {
    int given, flag;
  } values[] = {{5, 1}, {1, 1}, {0, 0}, {-3, 0}, {2, 1}};
  for (const option& o : options) {
    for (uint32_t start : {0u, 0x7fu}) {
      router_opts_from_mask(start);
      for (const value& v : values) {
        const uint32_t before = router_opts_get();
        o.set(v.given);
        EXPECT_EQ(o.get(), v.flag) << o.name << " " << v.given;
        EXPECT_EQ(router_opts_get() & o.bit, v.flag ? o.bit : 0u) << o.name << " " << v.given;
        EXPECT_EQ(router_opts_get() & ~o.bit, before & ~o.bit) << o.name << " " << v.given;
      }
    }
  }
  router_backup_time_set(0xfffffff0u);
  EXPECT_EQ(router_backup_time_get(), 0xfffffff0u);
}

TEST_F(RouteSettings, HuggingSwitchedOffForTheRunKeepsItsBitUntilSetAgain) {
  router_opts_from_mask(ROUTER_HUGGING | ROUTER_SHIFT);
  router_hugging_run_off();
  EXPECT_EQ(router_hugging_get(), 0);
  EXPECT_EQ(router_opts_get(), ROUTER_HUGGING | ROUTER_SHIFT);
  // Other options are untouched and do not bring it back.
  router_reduce_set(1);
  EXPECT_EQ(router_hugging_get(), 0);
  // Setting it, a new mask, old switches or the defaults end the run-off.
  router_hugging_set(1);
  EXPECT_EQ(router_hugging_get(), 1);
  router_hugging_run_off();
  router_opts_from_mask(ROUTER_HUGGING);
  EXPECT_EQ(router_hugging_get(), 1);
  router_hugging_run_off();
  router_opts_from_switches(0, 0, 0, 1);
  EXPECT_EQ(router_hugging_get(), 1);
  router_hugging_run_off();
  router_opts_default();
  router_hugging_set(1);
  EXPECT_EQ(router_hugging_get(), 1);
}

// The header of a design file sets the options: an old file (before 4.20)
// four switches, the backup time and no step; a newer one the mask, the
// backup time and the step.
TEST_F(RouteSettings, DesignFileHeaderSetsTheOptions) {
  // The smallest design: its header, the stack and the plane nets.
  const std::string min = test_data_text("designs/min480.ddf");
  const size_t rest = min.find("\n0 0 0 0");
  ASSERT_NE(rest, std::string::npos);
  auto with = [&](const char* version, const char* line) {
    const bool old = std::string(version) < "4 20";
    return std::string("*P TEST ") + version + "\n" +
           (old ? "3839,2384,-3720,-2340,60,0,2 (|)\n" : "3839,2384,-3720,-2340,60,0,1,2 (|)\n") +
           "-3720,-2340\n240 0 0\n" + line + min.substr(rest);
  };
  struct header_case {
    const char* name;
    const char* version;
    const char* line;
    uint32_t mask;
    uint32_t backup;
    int32_t step;
  } cases[] = {
      {"4.19 switches 1 0 1 0", "4 19", "1 0 1 0 7", ROUTER_SHIFT | ROUTER_REDUCE, 7, 1},
      {"4.19 switches 0 1 0 1", "4 19", "0 1 0 1 30", ROUTER_LONG_FIRST | ROUTER_HUGGING, 30, 1},
      {"4.80 mask with no vias", "4 80", "2c 5 60", 0x2c, 5, 60},
      {"4.80 mask with every bit", "4 80", "7f 0 1", 0x7f, 0, 1},
  };
  for (const header_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Whatever was set before is replaced.
    router_opts_from_mask(0x7f);
    route_step_set(99);
    design_path = dir.write("BOARD.ddf", with(c.version, c.line));
    ASSERT_EQ(ddf_load(), 0);
    EXPECT_EQ(router_opts_get(), c.mask);
    EXPECT_EQ(router_no_vias_get(), (c.mask & ROUTER_NO_VIAS) ? 1 : 0);
    EXPECT_EQ(router_fine_step_get(), (c.mask & ROUTER_FINE_STEP) ? 1 : 0);
    EXPECT_EQ(router_bit16_get(), (c.mask & ROUTER_BIT16) ? 1 : 0);
    EXPECT_EQ(router_hugging_get(), (c.mask & ROUTER_HUGGING) ? 1 : 0);
    EXPECT_EQ(router_backup_time_get(), c.backup);
    if (c.version[2] == '8') {
      EXPECT_EQ(route_step_get(), c.step);
    }
  }
}

TEST_F(RouteSettings, ProfilesByLetter) {
  struct profile_case {
    char letter;
    route_profile_words words;
    int message;
  } cases[] = {
      {'A', {4, 5, 4000, 1000, 40, 1}, MSG_ALL_DIRECTION_ROUTING.number},
      {'B', {4, 4, 100, 10000, 40, 0}, MSG_BUS_ROUTING.number},
      {'N', {4, 5, 4000, 1500, 20, 1}, MSG_VIA_REDUCTION.number},
      {'O', {4, 5, 1000, 1000, 40, 0}, MSG_ORTHOGONAL_ROUTING.number},
      {'Z', {4, 5, 1000, 1000, 40, 0}, MSG_ROUTING.number},
  };
  static char letter;
  for (const profile_case& c : cases) {
    SCOPED_TRACE(std::string(1, c.letter));
    letter = c.letter;
    const std::vector<int> shown = status_of([] { route_profile_set(letter); });
    const route_profile_words& w = route_profile;
    EXPECT_EQ(w.len_weight, c.words.len_weight);
    EXPECT_EQ(w.dist_weight, c.words.dist_weight);
    EXPECT_EQ(w.max_generations, c.words.max_generations);
    EXPECT_EQ(w.via_cost, c.words.via_cost);
    EXPECT_EQ(w.turn_cost, c.words.turn_cost);
    EXPECT_EQ(w.free_dir, c.words.free_dir);
    EXPECT_EQ(shown, std::vector<int>{c.message});
    EXPECT_EQ(route_profile_shown(), c.letter);
    // Every letter but the bus profile's is remembered.
    if (c.letter != 'B') {
      EXPECT_EQ(route_profile_letter(), c.letter);
    }
    // The same profile again shows nothing.
    EXPECT_TRUE(status_of([] { route_profile_set(letter); }).empty());
  }
}

TEST_F(RouteSettings, BusProfileReturnsToThePassProfile) {
  route_profile_set('A');
  route_profile_set('B');
  EXPECT_EQ(route_profile.via_cost, 10000);
  EXPECT_EQ(route_profile_letter(), 'A');
  // Letter 0: the remembered profile, shown again since 'B' was shown last.
  const std::vector<int> shown = status_of([] { route_profile_set(0); });
  EXPECT_EQ(route_profile.max_generations, 4000);
  EXPECT_EQ(route_profile.free_dir, 1);
  EXPECT_EQ(route_profile_shown(), 'A');
  EXPECT_EQ(shown, std::vector<int>{MSG_ALL_DIRECTION_ROUTING.number});
}

TEST_F(RouteSettings, StatusTextsEndOneColumnBeforeTheRowEnd) {
  struct show_case {
    char letter;
    message_id<> text;
  } cases[] = {{'O', MSG_ORTHOGONAL_ROUTING},   {'A', MSG_ALL_DIRECTION_ROUTING},
               {'N', MSG_VIA_REDUCTION},        {'B', MSG_BUS_ROUTING},
               {'C', MSG_BUILDING_CONNECTIONS}, {'x', MSG_ROUTING}};
  static char letter;
  for (const show_case& c : cases) {
    letter = c.letter;
    EXPECT_EQ(status_of([] { route_profile_show(letter); }), std::vector<int>{c.text.number})
        << c.letter;
    const std::string row = ui.status(0);
    const std::string text = message_text(c.text);
    const size_t at = row.rfind(text);
    ASSERT_NE(at, std::string::npos) << row;
    EXPECT_EQ(row.find_last_not_of(' '), at + text.size() - 1) << row;
  }
  // Letter 0 shows the remembered profile.
  route_profile_set('N');
  route_profile_show('C');
  EXPECT_EQ(status_of([] { route_profile_show(0); }), std::vector<int>{MSG_VIA_REDUCTION.number});
}

TEST_F(RouteSettings, ViaGroupsOfTheLayerStack) {
  design_new();
  check_tech(2);
  EXPECT_EQ(via_groups_count(), 2u);
  // Top to inner 1, inner 2 to bottom, and through: two groups.
  engine_exit(0);
  engine_start();
  design_new();
  four_layers();
  EXPECT_EQ(via_groups_count(), 4u);
}

}  // namespace
}  // namespace zt
