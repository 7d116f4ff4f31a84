// What the tests of the via drag and the layer push share: the pads and
// vias as text, a four-layer stack, seeded random boards, and the clearance
// findings a via drag or a layer push adds, for the random tests: a straight piece that already
// failed before and was only shortened or lengthened along its own line (a trimmed free end, a
// trace end stretched to the moved via) is reported again with new ends; it counts as the old
// finding when it lies on the same line and overlaps it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "support/engine/check_boards.h"
#include "support/engine/edit_oracles.h"

namespace zt {

// The pads and vias as "(x,y) c<code> t<type> m<mask> f<flags> N<net>
// via|pad", sorted.
inline std::vector<std::string> pads_now() {
  std::vector<std::string> out;
  pad_for_each(
      [](pad_handle* h, void* context) {
        auto* o = static_cast<std::vector<std::string>*>(context);
        const pad_rec* p = h->pad;
        o->push_back("(" + std::to_string(h->x) + "," + std::to_string(h->y) + ") c" +
                     std::to_string(p->code) + " t" + std::to_string(p->via_type) + " m" +
                     std::to_string(p->mask) + " f" + std::to_string(p->flags) + " N" +
                     std::to_string(p->net) + (p->cmp ? " pad" : " via"));
        return 0;
      },
      &out);
  std::sort(out.begin(), out.end());
  return out;
}

// Four layers with the spans {0, 1}, {2, 3}, {0, 3} (types 0, 1, 2: layers
// 1 and 4, layers 3 and 2, all) and the via code 248 beside 240.
inline void four_layers() {
  check_tech(4);
  int error = 0, position = 0;
  EXPECT_EQ(layer_pairs_parse("((|)+(|))", &error, &position), 1);
  via_spans_restore();
  std::strcpy(layer_stack_text, "((|)+(|))");
  layer_count_prev = 4;
  for (int g = 0; g < PAD_GROUPS; ++g) pad_shape_tab[g][248] = pad_shape_tab[g][VIA];
  drill_tab->radius[248] = 8;
  tech_changed();
}

// Pads, vias and L-shaped traces of four nets (random_conn_board); on four
// layers every other straight piece moves to an inner layer, and the vias
// span the whole stack.
inline void random_via_board(uint32_t seed, int layers, bool layer_changes = false) {
  if (layers == 4) four_layers();
  random_conn_board(seed, 30, 40, layer_changes);
  if (layers != 4) return;
  std::mt19937 rng(seed * 7 + 1);
  std::vector<trc_handle> moves;
  trc_for_each(
      0, TRC_STRAIGHT,
      [](trc_handle* h, void* context) {
        static_cast<std::vector<trc_handle>*>(context)->push_back(*h);
        return 0;
      },
      &moves);
  for (size_t i = 0; i < moves.size(); i += 2) {
    trc_handle& h = moves[i];
    int32_t x1, y1, x2, y2;
    trc_seg_ends(&h, &x1, &y1, &x2, &y2);
    const uint32_t net = h.rec->net;
    const int code = h.rec->code;
    trc_handle* copy = trc_handle_copy(trc_handle_new(), &h);
    trc_remove(copy);
    trc_handle_free(copy);
    trc_insert_seg(x1, y1, x2, y2, 3 + static_cast<int>(rng() % 2), net, code, 0);
  }
}

// A seeded random case: the seed, the layer count, and whether the board
// has layer changes and vias beside traces (random_conn_board).
struct random_case {
  uint32_t seed;
  int layers;
  bool layer_changes = false;
};
inline std::string case_name(const ::testing::TestParamInfo<random_case>& i) {
  return "L" + std::to_string(i.param.layers) + "_seed" + std::to_string(i.param.seed) +
         (i.param.layer_changes ? "_vias" : "");
}

// The seeded runs: 30 boards of 2 layers and 20 of 4, then 10 and 5 with
// layer changes and vias beside traces; the screen checks take the first
// five of each layer count.
inline std::vector<random_case> random_cases() {
  std::vector<random_case> out;
  for (uint32_t s = 1; s <= 30; ++s) out.push_back({s, 2});
  for (uint32_t s = 1; s <= 20; ++s) out.push_back({s, 4});
  for (uint32_t s = 1; s <= 10; ++s) out.push_back({s, 2, true});
  for (uint32_t s = 1; s <= 5; ++s) out.push_back({s, 4, true});
  return out;
}
inline std::vector<random_case> screen_cases() {
  std::vector<random_case> out;
  for (int layers : {2, 4})
    for (uint32_t s = 1; s <= 5; ++s) out.push_back({s, layers});
  return out;
}

// The clearance findings after a via drag or layer push that are new: each
// earlier finding excuses one later one, and a piece reported again on its
// old line with new ends is not new.
inline std::string moved_findings(const drc_findings& before, const drc_findings& after) {
  return zt::new_violations_off_old_lines(before, after, false, true);
}

}  // namespace zt
