#include "engine/router/route_guard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/trace_edit.h"
#include "engine/engine_life.h"
#include "support/engine/check_boards.h"
#include "support/engine/edit_oracles.h"
#include "support/engine/scripted_engine_backend.h"

namespace zt {
namespace {

class RouteGuard : public ::testing::Test {
 protected:
  void SetUp() override { engine_start(); }
  void TearDown() override { engine_exit(0); }

  scripted_engine_backend ui;
};

// The straight copper of both layers in the store's order.
std::vector<trc_handle> all_straights() {
  std::vector<trc_handle> out;
  for (int layer = 1; layer <= 2; ++layer)
    trc_for_each(
        layer, TRC_STRAIGHT,
        [](trc_handle* h, void* context) {
          trc_handle copy;
          trc_handle_copy(&copy, h);
          static_cast<std::vector<trc_handle>*>(context)->push_back(copy);
          return TRC_GO_ON;
        },
        &out);
  return out;
}

// The group measure of every pad and via, one line each.
std::string group_counts() {
  std::string out;
  for (const pad_handle& p : all_pads())
    out += std::to_string(p.x) + "," + std::to_string(p.y) + ": " +
           std::to_string(route_group_pads(&p)) + "\n";
  return out;
}

// Four nets spread over a board of 16,000 units (much wider than the
// memory's cells): each a chain of pads and vias joined by bent runs on
// layer 1, from a seeded walk.
void spread_board(uint32_t seed) {
  std::mt19937 rng(seed);
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int n = 0; n < 4; ++n) {
    const uint32_t net = net_new(("S" + std::to_string(n)).c_str(), 0);
    int32_t x = pick(-8, 8) * 1000, y = pick(-8, 8) * 1000;
    for (int i = 0; i < 8; ++i) {
      if (i % 3 == 2)
        pad_new(x, y, nullptr, net, VIA, 0, 0, 0, LAYER_MASK_ALL, PAD_PIN_NONE);
      else
        pad_new(x, y, fake_cmp(n * 8 + i), net, SMD, 0, 0, 0, layer_bit(1), 0);
      const int32_t x2 = std::clamp(x + pick(-3, 3) * 500, -8000, 8000);
      const int32_t y2 = std::clamp(y + pick(-3, 3) * 500, -8000, 8000);
      if (i == 7) break;
      trc_join_add(x, y, x2, y, 1, net, 0, 0, 0, 0);
      trc_join_add(x2, y, x2, y2, 1, net, 0, 0, 0, 0);
      x = x2;
      y = y2;
    }
  }
}

// Groups measured under a route_group_memory before and after a change of
// the copper or the vias: the lists the batch before the change kept give
// every group the measure that lists built afresh give, on seeded boards
// and for each kind of change (near the groups and away from them).
TEST_F(RouteGuard, KeptListsMeasureEveryGroupAsFreshOnesAfterAChange) {
  struct change_case {
    const char* name;
    std::function<void()> change;
  };
  const std::vector<change_case> cases = {
      {"pieces taken out",
       [] {
         std::vector<trc_handle> pieces = all_straights();
         for (size_t i = 0; i < pieces.size(); i += 5) trc_remove(&pieces[i]);
       }},
      {"one piece taken out",
       [] {
         std::vector<trc_handle> pieces = all_straights();
         if (!pieces.empty()) trc_remove(&pieces[pieces.size() / 2]);
       }},
      {"one via moved",
       [] {
         for (const pad_handle& p : all_pads()) {
           if (p.pad->cmp) continue;
           pad_handle* h = pad_at(p.x, p.y);
           if (h) pad_move(h, p.x + 100, p.y);
           if (h) pad_handle_free(h);
           break;
         }
       }},
      {"vias moved",
       [] {
         for (const pad_handle& p : all_pads()) {
           if (p.pad->cmp) continue;
           pad_handle* h = pad_at(p.x, p.y);
           if (h) pad_move(h, p.x + 100, p.y);
           if (h) pad_handle_free(h);
         }
       }},
      {"pieces laid between pads of a net",
       [] {
         const std::vector<pad_handle> pads = all_pads();
         for (size_t i = 0; i + 1 < pads.size(); i += 2)
           if (pads[i].pad->net == pads[i + 1].pad->net)
             trc_join_add(pads[i].x, pads[i].y, pads[i + 1].x, pads[i].y, 1, pads[i].pad->net, 0, 0,
                          0, 0);
       }},
      {"a piece laid away from everything",
       [] { trc_join_add(5000, 5000, 5400, 5000, 1, all_pads().front().pad->net, 0, 0, 0, 0); }},
      {"pads changed in place",
       [] {
         for (const pad_handle& p : all_pads()) {
           pad_handle* h = pad_at(p.x, p.y);
           if (!h) continue;
           pad_set_fields(h, p.x, p.y, h->pad->code, h->pad->rot, layer_bit(1));
           pad_handle_free(h);
         }
       }},
  };
  int differed = 0;
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    for (const change_case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", seed " + std::to_string(seed));
      design_new();
      check_tech();
      // Odd seeds: a dense board in a few cells; even seeds: a spread one.
      if (seed % 2)
        random_conn_board(seed, 30, 40);
      else
        spread_board(seed);
      route_group_memory memory;
      std::string before;
      {
        route_group_batch batch;
        before = group_counts();
      }
      edit_scope level;
      c.change();
      std::string kept;
      {
        route_group_batch batch;
        kept = group_counts();
      }
      const std::string fresh = group_counts();  // no batch: every list built
      EXPECT_EQ(kept, fresh);
      if (fresh != before) ++differed;
      level.rollback();
    }
  }
  EXPECT_GT(differed, 0);
}

}  // namespace
}  // namespace zt
