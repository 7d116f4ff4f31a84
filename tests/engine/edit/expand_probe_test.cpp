// The obstacles of the free extent made ready once for many probes answer
// what the clearance relations answer for the same probe: on seeded random
// boards (pads and vias turned every way, netless ones among them, copper of
// every straight kind, vectors and arcs), every pad and copper object
// against straight probes of every direction, points among them, on both
// layers, with both trace codes and several nets.
#include "engine/edit/expand_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/check_boards.h"
#include "support/engine/edit_oracles.h"
#include "support/engine/random_board.h"

namespace zt {
namespace {

struct probe_seg {
  int32_t x1, y1, x2, y2;
};

// A straight probe through a point near (x, y): horizontal, vertical or
// diagonal, 0..300 long.
probe_seg random_probe(std::mt19937& rng, int32_t x, int32_t y) {
  auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const int32_t dirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
  const int d = uni(0, 3);
  const int32_t px = x + uni(-150, 150), py = y + uni(-150, 150);
  // One probe in eight is a point.
  const bool point = uni(0, 7) == 0;
  const int32_t back = point ? 0 : uni(0, 150), ahead = point ? 0 : uni(0, 150);
  return {px - dirs[d][0] * back, py - dirs[d][1] * back, px + dirs[d][0] * ahead,
          py + dirs[d][1] * ahead};
}

struct ExpandProbeTest : ::testing::TestWithParam<uint32_t> {
  board_builder b = check_tech();
};

TEST_P(ExpandProbeTest, AnswersAsTheClearanceRelations) {
  random_board_options o;
  o.kinds = {random_kind::hor,  random_kind::ver, random_kind::d45,
             random_kind::d135, random_kind::vec, random_kind::arc};
  o.copper = 30;
  o.pads = 30;
  o.pad_mix = random_pads::every_kind;
  o.th = TH;
  o.smd = SMD;
  o.long_smd = SMD;
  o.asym_smd = SMD;
  o.via = VIA;
  o.cmp = fake_cmp();
  random_board(GetParam(), o);
  std::mt19937 rng(GetParam() * 104729u + 7);
  auto uni = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  const uint32_t nets[] = {1, 2, 3, NO_NET, 9};
  int violated = 0, clear = 0;

  pad_probe pp;
  for (const pad_handle& pad : all_pads()) {
    for (int i = 0; i < 60; ++i) {
      const probe_seg s = random_probe(rng, pad.x, pad.y);
      const int layer = uni(1, 2), code = uni(0, 1);
      const uint32_t net = nets[uni(0, 4)];
      trc_handle* probe = trc_make_seg(s.x1, s.y1, s.x2, s.y2, layer, net, code, TRC_VARIABLE);
      ASSERT_NE(probe, nullptr);
      const bool want = trc_pad_relation(probe, &pad) == REL_VIOLATION;
      pad_probe_set(&pp, &pad, layer, net, probe->rec->code);
      trc_free_seg(probe);
      SCOPED_TRACE(::testing::Message()
                   << "pad at " << pad.x << "," << pad.y << " rot " << pad.pad->rot << " net "
                   << pad.pad->net << "; probe " << s.x1 << "," << s.y1 << "-" << s.x2 << ","
                   << s.y2 << " layer " << layer << " net " << net << " code " << code);
      EXPECT_EQ(pad_probe_violates(&pp, s.x1, s.y1, s.x2, s.y2), want);
      (want ? violated : clear) += 1;
    }
  }

  copper_probe cp;
  for (const trc_handle& object : all_copper()) {
    int32_t x1, y1, x2, y2;
    if (trc_extent(&object, &x1, &y1, &x2, &y2) != 0) continue;
    for (int i = 0; i < 60; ++i) {
      const probe_seg s = random_probe(rng, uni(std::min(x1, x2), std::max(x1, x2)),
                                       uni(std::min(y1, y2), std::max(y1, y2)));
      const int code = uni(0, 1);
      // Another net than the object's (a netless object is one more net).
      uint32_t net = nets[uni(0, 4)];
      if (net == object.rec->net) net = 8;
      trc_handle* probe = trc_make_seg(s.x1, s.y1, s.x2, s.y2, static_cast<int>(object.layer), net,
                                       code, TRC_VARIABLE);
      ASSERT_NE(probe, nullptr);
      const bool want = trc_overlap(&object, probe) == REL_VIOLATION;
      copper_probe_set(&cp, &object, probe->rec->code);
      trc_free_seg(probe);
      SCOPED_TRACE(::testing::Message()
                   << "copper kind " << static_cast<int>(object.kind) << " net " << object.rec->net
                   << "; probe " << s.x1 << "," << s.y1 << "-" << s.x2 << "," << s.y2 << " net "
                   << net << " code " << code);
      EXPECT_EQ(copper_probe_violates(&cp, s.x1, s.y1, s.x2, s.y2), want);
      (want ? violated : clear) += 1;
    }
  }
  // Both answers were met often.
  EXPECT_GT(violated, 200);
  EXPECT_GT(clear, 200);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ExpandProbeTest, ::testing::Range(1u, 9u));

}  // namespace
}  // namespace zt
