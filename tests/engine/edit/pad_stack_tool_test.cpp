// Tools/Pad stack's store change: a picked via or pad gets a chosen layer
// mask; a via's type follows it, and a mask no via type spans (or an empty
// one) is refused with nothing changed.
#include "engine/edit/pad_stack_tool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/db/dump.h"
#include "engine/db/flag_bits.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "support/engine/flag_oracle.h"
#include "trace_bulk_fixture.h"

namespace zt {
namespace {

class PadStackTool : public TraceBulk {
 protected:
  void SetUp() override {
    TraceBulk::SetUp();
    b.layers(4);
    // Spans: 0 through (positions 0..3), 1 top to the first inner layer.
    via_spans[0] = {0, 3};
    via_spans[1] = {0, 1};
    via_spans[2] = {LAYER_SPAN_END, LAYER_SPAN_END};
  }
  // Sets the mask of the pad at (x, y); the outcome.
  static int set_at(int32_t x, int32_t y, uint32_t mask) {
    pad_handle* h = pad_at(x, y);
    EXPECT_NE(h, nullptr);
    if (!h) return -99;
    const int r = padstack_mask_set(h, mask);
    pad_handle_free(h);
    return r;
  }
  static std::pair<uint32_t, int> mask_type_at(int32_t x, int32_t y) {
    pad_handle* h = pad_at(x, y);
    if (!h) return {0, -1};
    const std::pair<uint32_t, int> r{h->pad->mask, h->pad->via_type};
    pad_handle_free(h);
    return r;
  }
};

TEST_F(PadStackTool, AViaTakesTheMaskAndTheNarrowestTypeThatSpansIt) {
  const uint32_t top = layer_bit(1), bottom = layer_bit(2);
  const uint32_t inner_a = layer_bit(layer_code_to_num(1));
  const uint32_t inner_b = layer_bit(layer_code_to_num(2));
  const struct {
    uint32_t mask;
    uint32_t stored;
    int type;
  } rows[] = {
      {top, top, 1},
      {top | inner_a, top | inner_a, 1},
      {bottom, bottom, 0},
      {top | inner_b, top | inner_b, 0},
      {0xFu, 0xFu, 0},
      // Layers beyond the stack are dropped.
      {top | layer_bit(7), top, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.mask);
    b.net(1).via(0, 0, VIA, 0, 0, 0xFu);
    ui.paint();
    conn_dirty = 0;
    EXPECT_EQ(set_at(0, 0, r.mask), PADSTACK_SET);
    EXPECT_EQ(mask_type_at(0, 0), std::make_pair(r.stored, r.type));
    EXPECT_EQ(conn_dirty, r.stored != 0xFu ? 1 : 0);
    EXPECT_EQ(screen_check(ui), "");
    EXPECT_TRUE(no_borrowed_bit_left());
    pad_store_clear();
  }
}

// The via keeps its mask and type when no via type spans the choice or the
// choice has no layer; the design is not marked changed.
TEST_F(PadStackTool, RefusalsLeaveTheViaAsItWas) {
  via_spans[0] = {0, 1};  // only top to the first inner layer
  via_spans[1] = {LAYER_SPAN_END, LAYER_SPAN_END};
  const uint32_t inner_a = layer_bit(layer_code_to_num(1));
  b.net(1).via(0, 0, VIA, 0, 0, layer_bit(1) | inner_a);
  ui.paint();
  const std::string before = dump_design();
  conn_dirty = 0;
  EXPECT_EQ(set_at(0, 0, 0xFu), PADSTACK_NO_VIA_TYPE);
  EXPECT_EQ(set_at(0, 0, layer_bit(2)), PADSTACK_NO_VIA_TYPE);
  EXPECT_EQ(set_at(0, 0, 0), PADSTACK_EMPTY_MASK);
  EXPECT_EQ(set_at(0, 0, layer_bit(9)), PADSTACK_EMPTY_MASK);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(conn_dirty, 0);
  EXPECT_EQ(screen_check(ui), "");
}

// A component pad takes any mask within the stack and keeps its via-type
// byte.
TEST_F(PadStackTool, AComponentPadKeepsItsTypeByte) {
  shape_spec s{"PS", {{"1", TH, 0, 0, 0, 0x3u}}, {}, {}, {}};
  b.shape(s).component("U1", "PS", 0, 0);
  ui.paint();
  const auto [mask, type] = mask_type_at(0, 0);
  ASSERT_NE(mask, 0u);
  EXPECT_EQ(set_at(0, 0, layer_bit(2)), PADSTACK_SET);
  EXPECT_EQ(mask_type_at(0, 0), std::make_pair(layer_bit(2), type));
  EXPECT_EQ(screen_check(ui), "");
}

}  // namespace
}  // namespace zt
