// The per-net index of component pads that the swap commands keep through
// their exchanges: after any number of exchanges (and refreshes of the
// components they touched) every lookup answers what a walk over the pad
// store answers, ties included.
#include "engine/edit/swap_index.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/scripted_engine_backend.h"

namespace zt {
namespace {

// The nearest other pad of the net by a walk over the store (the first of
// the nearest in walk order), and the mean of the net's pads.
swap_point walk_nearest(uint32_t net, const swap_point& at) {
  struct ctx_t {
    uint32_t net;
    swap_point at, best;
    int64_t d;
  } ctx{net, at, at, INT64_MAX};
  if (net == NO_NET) return at;
  pad_for_each(
      [](pad_handle* h, void* p) {
        auto& c = *static_cast<ctx_t*>(p);
        const swap_point q{h->x, h->y};
        if (!h->pad->cmp || h->pad->net != c.net || q == c.at) return 1;
        if (swap_distance(q, c.at) < c.d) {
          c.d = swap_distance(q, c.at);
          c.best = q;
        }
        return 1;
      },
      &ctx);
  return ctx.best;
}

bool walk_centre(uint32_t net, swap_point* c) {
  struct ctx_t {
    uint32_t net;
    int64_t x, y, n;
  } ctx{net, 0, 0, 0};
  pad_for_each(
      [](pad_handle* h, void* p) {
        auto& c = *static_cast<ctx_t*>(p);
        if (h->pad->cmp && h->pad->net == c.net) c.x += h->x, c.y += h->y, ++c.n;
        return 1;
      },
      &ctx);
  if (ctx.n == 0) return false;
  *c = {ctx.x / ctx.n, ctx.y / ctx.n};
  return true;
}

TEST(SwapIndex, LookupsMatchAWalkThroughRandomExchanges) {
  scripted_engine_backend ui;
  engine_start();
  design_new();
  board_builder b = check_tech();
  // Twelve four-pin parts on a coarse grid, so that many pads lie at equal
  // distances (ties); a few vias, which the index leaves out.
  b.shape({"Q4",
           {{"1", TH, 0, 0}, {"2", TH, 100, 0}, {"3", TH, 0, 100}, {"4", TH, 100, 100}},
           {},
           {},
           {}});
  for (int n = 0; n < 6; ++n) net_new(("N" + std::to_string(n)).c_str(), 0);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> net(0, 6);  // 6: no net
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    names.push_back("U" + std::to_string(i + 1));
    b.component(names.back().c_str(), "Q4", (i % 4) * 400, (i / 4) * 400);
    for (int k = 0; k < 4; ++k) {
      const int n = net(rng);
      if (n < 6) b.pin_net(names.back().c_str(), k, static_cast<uint32_t>(n));
    }
  }
  b.net(2).via(200, 200, VIA).net(3).via(600, 200, VIA);
  swap_pad_index index;
  auto compare = [&](const char* when) {
    SCOPED_TRACE(when);
    for (const std::string& name : names)
      for (int k = 0; k < 4; ++k) {
        pad_handle* h = cmp_pin_pad(cmp_by_name(name.c_str()), k);
        ASSERT_NE(h, nullptr);
        const swap_point at{h->x, h->y};
        for (uint32_t n = 0; n <= 6; ++n) {
          const uint32_t net_no = n < 6 ? n : NO_NET;
          EXPECT_EQ(index.nearest(net_no, at), walk_nearest(net_no, at)) << name << " " << n;
        }
        pad_handle_free(h);
      }
    for (uint32_t n = 0; n < 6; ++n) {
      swap_point a, w;
      const bool ia = index.centre(n, &a), iw = walk_centre(n, &w);
      EXPECT_EQ(ia, iw) << n;
      if (ia && iw) {
        EXPECT_EQ(a, w) << n;
      }
    }
  };
  compare("as built");
  std::uniform_int_distribution<int> part(0, 11), pin(0, 3);
  for (int step = 0; step < 40; ++step) {
    cmp_rec* c1 = cmp_by_name(names[static_cast<size_t>(part(rng))].c_str());
    cmp_rec* c2 = cmp_by_name(names[static_cast<size_t>(part(rng))].c_str());
    pad_handle* p1 = cmp_pin_pad(c1, pin(rng));
    pad_handle* p2 = cmp_pin_pad(c2, pin(rng));
    const uint32_t n1 = p1->pad->net, n2 = p2->pad->net;
    edit_scope scope;
    pad_set_net(p1, n2, LAYER_MASK_ALL);
    pad_set_net(p2, n1, LAYER_MASK_ALL);
    scope.commit();
    pad_handle_free(p1);
    pad_handle_free(p2);
    std::vector<uint32_t> changed;
    index.refresh(c1, &changed);
    index.refresh(c2, &changed);
    if (n1 != n2) {
      EXPECT_FALSE(changed.empty());
    }
    if (step % 8 == 7) compare(("after step " + std::to_string(step)).c_str());
  }
  EXPECT_TRUE(index.current());
  b.net(4).via(1400, 1400, VIA);
  EXPECT_FALSE(index.current());  // a new pad: the walk order is another
  engine_exit(0);
}

}  // namespace
}  // namespace zt
