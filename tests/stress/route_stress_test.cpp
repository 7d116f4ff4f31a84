// The router's oracle (support/engine/route_oracle.h) over many seeds, for
// runs outside CI: each seed makes a board of each kind (2 and 4 layers,
// grids 60, 30 and 12, pours kept, inner planes), routes it with Route All
// and checks the result. Not registered with ctest; run it as
//
//   build/bin/test_router_stress                       seeds 1..50
//   ZUROZA_STRESS_SEEDS=100-400 build/bin/test_router_stress
//   ZUROZA_STRESS_COMPONENTS=30 build/bin/test_router_stress
//   ZUROZA_STRESS_KIND="grid 12" build/bin/test_router_stress   (kinds whose name holds it)
//   ZUROZA_STRESS_REPORT=1 ...      (prints the check's report of a failing board)
//
// A failing seed is named with its board in the failure message.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/engine_life.h"
#include "engine/engine_reset.h"
#include "engine/router/autoroute.h"
#include "engine/ui/modes.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/route_oracle.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

void seed_range(uint64_t* first, uint64_t* last) {
  *first = 1;
  *last = 50;
  const char* env = std::getenv("ZUROZA_STRESS_SEEDS");
  if (!env || !*env) return;
  char* end = nullptr;
  *first = std::strtoull(env, &end, 10);
  *last = (end && *end == '-') ? std::strtoull(end + 1, nullptr, 10) : *first;
}

int components() {
  const char* env = std::getenv("ZUROZA_STRESS_COMPONENTS");
  const int n = env ? std::atoi(env) : 12;
  return n > 0 ? n : 12;
}

TEST(RouteStress, RouteAllKeepsTheOracleOnEverySeed) {
  uint64_t first = 0, last = 0;
  seed_range(&first, &last);
  struct kind {
    const char* name;
    int layers;
    int32_t grid;
    bool pours, planes;
  } kinds[] = {
      {"2 layers, grid 60", 2, 60, false, false},     {"2 layers, grid 30", 2, 30, false, false},
      {"2 layers, grid 12", 2, 12, false, false},     {"4 layers, grid 60", 4, 60, false, false},
      {"4 layers, inner planes", 4, 30, false, true}, {"2 layers, pours kept", 2, 30, true, false},
      {"4 layers, pours kept", 4, 60, true, false},
  };
  int boards = 0, routed = 0, open = 0;
  const char* only = std::getenv("ZUROZA_STRESS_KIND");
  for (uint64_t seed = first; seed <= last; ++seed) {
    for (const kind& k : kinds) {
      if (only && *only && std::string(k.name).find(only) == std::string::npos) continue;
      const std::string what = "seed " + std::to_string(seed) + ", " + k.name + ", " +
                               std::to_string(components()) + " components";
      SCOPED_TRACE(what);
      engine_reset_all();
      scripted_engine_backend ui;
      TempDir dir;
      engine_start();
      route_board_options o;
      o.components = components();
      o.layers = k.layers;
      o.seed = seed;
      o.grid = k.grid;
      o.keep_pours = k.pours;
      o.inner_planes = k.planes;
      ASSERT_EQ(route_board(o), 0);
      const route_snapshot before = route_snapshot_now(dir.path().string());
      command_session s(ui);
      s.run(zt::route_all_command);
      const autoroute_result r = autoroute_last_result();
      const std::string faults = route_faults(before, dir.path().string(), r.routed);
      EXPECT_EQ(faults, "");
      EXPECT_EQ(r.parted, 0);
      if (!faults.empty() && std::getenv("ZUROZA_STRESS_REPORT")) {
        const route_snapshot after = route_snapshot_now(dir.path().string());
        std::printf("%s\n", after.drc.report.c_str());
      }
      EXPECT_TRUE(no_borrowed_bit_left());
      ++boards;
      routed += r.routed;
      open += r.open_before;
      engine_exit(0);
    }
  }
  std::printf("%d boards: %d of %d connections routed\n", boards, routed, open);
}

}  // namespace
}  // namespace zt
