// A pad store over a technology with known codes, for the pad tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/layers.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "libs/graph/geom.h"

namespace zt {

// Codes of the fixture's technology.
constexpr int CODE_TH = 1;     // through-hole: 30 x 30, hole radius 10
constexpr int CODE_SMD = 2;    // surface mount: 20 left, 40 right, 30 high, no hole
constexpr int CODE_VIA = 240;  // round via: radius 20, hole radius 8

class PadTest : public ::testing::Test {
 public:
  // Distinct fake component pointers (never dereferenced).
  static cmp_rec* fake_cmp(int i = 0) { return reinterpret_cast<cmp_rec*>(&cmps[i]); }

 protected:
  void SetUp() override {
    cnode_pool_create(1024);
    pad_pools_init();
    graph_init();
    tech_alloc();
    // Every code empty, so that only what a test sets is in the tables.
    for (int g = 0; g < PAD_GROUPS; ++g) std::memset(pad_shape_tab[g], 0, sizeof(pad_group_table));
    std::memset(drill_tab, 0, sizeof(drill_table));
    drill_tolerance = 2;
    for (int g = 0; g < PAD_GROUPS; ++g) {
      set_code(CODE_TH, g, 30, 30, 60, 0, 10);
      set_code(CODE_SMD, g, 20, 40, 30, 0, 8);
      set_code(CODE_VIA, g, 20, 20, 40, 20, 6);
    }
    drill(CODE_TH, 10);
    drill(CODE_VIA, 8);
    sizes_reset_pads();
  }
  void TearDown() override {
    pad_store_clear();
    pad_pools_exit();
    cnode_pool_destroy();
    tech_free();
    num_layers = 2;
    via_spans_default();
  }
  static void set_code(int code, int group, int32_t x1, int32_t x2, int32_t y, int32_t corner,
                       int32_t clearance) {
    pad_shape& s = pad_shape_tab[group][code];
    s.x1 = x1;
    s.x2 = x2;
    s.y = y;
    s.corner = corner;
    s.clearance = clearance;
  }
  static void drill(int code, int32_t radius) {
    drill_tab->radius[code] = radius;
    drill_tab->diameter[code] = radius * 2;
  }
  // A stored component pad (a fake component pointer) or via; the handle is
  // pad_last.
  static pad_handle* comp_pad(int32_t x, int32_t y, int code, int16_t rot = 0,
                              uint32_t mask = LAYER_MASK_ALL, uint32_t net = 65535, int pin = 0) {
    return pad_new(x, y, fake_cmp(), net, code, rot, 0, 0, mask, pin);
  }
  static pad_handle* via(int32_t x, int32_t y, int code = CODE_VIA, int type = 0,
                         uint32_t mask = LAYER_MASK_ALL, int shift = 0) {
    return pad_new(x, y, nullptr, 65535, code, 0, shift, type, mask, PAD_PIN_NONE);
  }
  static inline char cmps[8];
};

}  // namespace zt
