// The Modify traces selection (applying a new type and code to a selection
// whose filter tests what changes, the marks), the copper statistics (per
// kind on a small board, layer and net sums on random boards, the inch
// text) and the padstack layer switches.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/ui/modes.h"
#include "trace_bulk_fixture.h"

namespace zt {
namespace {

using TraceModify = TraceBulk;

TEST(TraceLengthText, InchesWithTwoDecimalsIn64Bits) {
  struct row {
    int64_t length;
    const char* text;
  };
  const row rows[] = {
      {1200, "1.00"},
      {1194, "1.00"},
      {1193, "0.99"},
      {0, "0.00"},
      {119999, "100.00"},
      // A total far past 32 bits: 10^9 inches.
      {int64_t{1200} * 1000000000, "1000000000.00"},
  };
  char buffer[24];
  for (const row& r : rows) EXPECT_STREQ(trc_length_text(r.length, buffer), r.text) << r.length;
}

TEST_F(TraceModify, ApplyGivesEverySelectedTraceBothChangesAndDrawsIt) {
  // Fixed traces of net 1 on both layers, a Variable one, and net 2.
  b.on(1).net(1).seg(0, 0, 600, 0).seg(600, 0, 600, 400);
  b.on(2).seg(0, 200, 500, 200);
  b.on(1).flags(TRC_VARIABLE).seg(0, 800, 500, 800);
  b.flags(0).net(2).seg(0, 1200, 500, 1200);
  ui.paint();
  const std::string before_net2 = pieces().back();

  trc_sel_set_net(1);
  trc_sel_set_type(0);  // the filter tests the type that changes
  trc_sel_new_type_set(TRC_VARIABLE);
  trc_sel_new_code_set(1);
  trc_sel_apply(1, 1);

  int counts[2] = {0, 0};  // net 1 Variable with code 1; everything else
  trc_for_each(
      0, TRC_ALL,
      [](trc_handle* h, void* context) {
        auto* counts = static_cast<int*>(context);
        if (h->rec->net == 1 && (h->rec->flags & TRC_VARIABLE) && (h->rec->code & 0x3F) == 1)
          ++counts[0];
        else
          ++counts[1];
        return 0;
      },
      counts);
  // The Variable trace of net 1 was not selected and keeps code 0.
  EXPECT_EQ(counts[0], 3) << dump();
  EXPECT_EQ(counts[1], 2) << dump();
  EXPECT_EQ(pieces().back(), before_net2);
  EXPECT_TRUE(conn_dirty);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(TraceModify, NetModifySelectsTheWholeNet) {
  b.on(1).net(3).seg(0, 0, 600, 0).flags(TRC_VARIABLE).seg(0, 400, 600, 400);
  b.on(2).flags(0).code(1).seg(0, 200, 600, 200);
  b.net(4).seg(0, 800, 600, 800);
  trc_sel_set_layers(1);  // replaced by all layers
  trc_net_modify(3, 1, 0);
  EXPECT_EQ(trc_sel_net_get(), 3u);
  EXPECT_EQ(trc_sel_code_get(), 255);
  EXPECT_EQ(trc_sel_type_get(), 255);
  EXPECT_EQ(trc_sel_layers_get(), LAYER_MASK_ALL);
  int net3_fixed_code1 = 0, net4_code1 = 0;
  struct counts {
    int* a;
    int* b;
  } c{&net3_fixed_code1, &net4_code1};
  trc_for_each(
      0, TRC_ALL,
      [](trc_handle* h, void* context) {
        auto* cc = static_cast<counts*>(context);
        if (h->rec->net == 3 && !(h->rec->flags & TRC_VARIABLE) && h->rec->code == 1) ++*cc->a;
        if (h->rec->net == 4 && h->rec->code == 1) ++*cc->b;
        return 0;
      },
      &c);
  EXPECT_EQ(net3_fixed_code1, 3);
  EXPECT_EQ(net4_code1, 1);  // untouched
}

TEST_F(TraceModify, MarksToggleAndTheSummaryNamesTheFilters) {
  ASSERT_NE(net_new("CLK", 0), NO_NET);
  b.on(1).net(0).seg(0, 0, 600, 0);
  ui.paint();
  command_session s(ui);
  trc_sel_set_net(0);
  trc_sel_set_code(255);
  trc_sel_set_type(TRC_VARIABLE);
  EXPECT_EQ(s.run([] {
    trc_sel_mark();
    return 0;
  }),
            0);
  EXPECT_TRUE(s.shown(MSG_FILTER_NET_CODE_TYPE, message_channel::status));
  EXPECT_NE(trc_sel_summary().find("CLK"), std::string::npos);
  EXPECT_EQ(trc_sel_marks_shown(), 1);
  trc_sel_unmark();
  EXPECT_EQ(trc_sel_marks_shown(), 0);
  trc_sel_unmark();  // nothing shown: nothing drawn
  EXPECT_EQ(trc_sel_marks_shown(), 0);
  EXPECT_EQ(screen_check(ui), "");
  // The Modify traces finish takes the marks off and clears the status.
  EXPECT_EQ(trc_modify_enter(), 1);
  trc_sel_mark();
  EXPECT_EQ(cmd_finish_call(), 0);
  EXPECT_EQ(trc_sel_marks_shown(), 0);
  EXPECT_EQ(cmd_finish_get(), nullptr);
  EXPECT_EQ(screen_check(ui), "");
  // The net-text variants.
  trc_sel_set_net(ANY_NET);
  EXPECT_NE(trc_sel_summary().find(message_text(MSG_FILTER_NET_ANY)), std::string::npos);
}

TEST_F(TraceModify, StatisticsByKind) {
  b.on(1).net(5).seg(0, 0, 100, 0);  // horizontal 100
  b.seg(0, 0, 0, 50);                // vertical 50
  b.seg(0, 0, 100, 100);             // diagonal: 100 x sqrt 2 = 141.42 -> 141
  b.on(2).seg(0, 0, 30, 40);         // any angle: 50
  b.arc(0, 0, 100, 0, 5760);         // a quarter circle of radius 100: 157.08 -> 157
  b.poly({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
  b.on(1).net(6).seg(0, 500, 1000, 500);  // another net
  int64_t h, v, d, a, arc;
  int32_t polys;
  trc_net_stats(5, &h, &v, &d, &a, &arc, &polys);
  EXPECT_EQ(h, 100);
  EXPECT_EQ(v, 50);
  EXPECT_EQ(d, 141);
  EXPECT_EQ(a, 50);
  EXPECT_EQ(arc, 157);
  EXPECT_EQ(polys, 1);
  int64_t total;
  trc_layer_stats(1, &total, &polys);
  EXPECT_EQ(total, 100 + 50 + 141 + 1000);
  EXPECT_EQ(polys, 0);
  trc_layer_stats(2, &total, &polys);
  EXPECT_EQ(total, 50 + 157);
  EXPECT_EQ(polys, 1);
  garc* half = arc_new(0, 0, 1000, 0, 11520);
  EXPECT_EQ(garc_length(half), 3142);
  arc_free(half);
}

TEST_F(TraceModify, LayerTotalsEqualTheSumsOverTheNets) {
  for (uint32_t seed = 1; seed <= 5; ++seed) {
    random_board_options o;
    o.copper = 120;
    random(seed, o);
    int64_t layers_total = 0;
    int32_t layer_polys = 0;
    for (int layer = 1; layer <= 2; ++layer) {
      int64_t t;
      int32_t p;
      trc_layer_stats(layer, &t, &p);
      layers_total += t;
      layer_polys += p;
    }
    int64_t nets_total = 0;
    int32_t net_polys = 0;
    for (uint32_t net : {1u, 2u, 3u, static_cast<uint32_t>(NO_NET)}) {
      int64_t h, v, d, a, arc;
      int32_t p;
      trc_net_stats(net, &h, &v, &d, &a, &arc, &p);
      nets_total += h + v + d + a + arc;
      net_polys += p;
    }
    EXPECT_EQ(layers_total, nets_total) << seed;
    // The one-pass figures of every net equal the per-net ones.
    trc_stats all[4];
    trc_net_stats_all(4, all);
    for (uint32_t net = 0; net < 4; ++net) {
      trc_stats one;
      trc_net_stats(net, &one.horizontal, &one.vertical, &one.diagonal, &one.any_angle, &one.arc,
                    &one.polygons);
      EXPECT_EQ(all[net].horizontal, one.horizontal);
      EXPECT_EQ(all[net].vertical, one.vertical);
      EXPECT_EQ(all[net].diagonal, one.diagonal);
      EXPECT_EQ(all[net].any_angle, one.any_angle);
      EXPECT_EQ(all[net].arc, one.arc);
      EXPECT_EQ(all[net].polygons, one.polygons);
    }
    EXPECT_EQ(layer_polys, net_polys) << seed;
    EXPECT_GT(layers_total, 0);
    trc_store_clear();
  }
}

class Padstack : public TraceBulk {
 protected:
  void SetUp() override {
    TraceBulk::SetUp();
    b.layers(4);
    // Spans: 0 through (positions 0..3), 1 top to the first inner layer.
    via_spans[0] = {0, 3};
    via_spans[1] = {0, 1};
    via_spans[2] = {LAYER_SPAN_END, LAYER_SPAN_END};
  }
  static uint32_t mask_at(int32_t x, int32_t y) {
    pad_handle* h = pad_at(x, y);
    if (!h) return 0;
    const uint32_t m = h->pad->mask;
    pad_handle_free(h);
    return m;
  }
  static int type_at(int32_t x, int32_t y) {
    pad_handle* h = pad_at(x, y);
    if (!h) return -1;
    const int t = h->pad->via_type & PAD_VIA_TYPE_MASK;
    pad_handle_free(h);
    return t;
  }
};

TEST_F(Padstack, RemovingKeepsConnectedLayersAndRetypesVias) {
  const int inner_a = layer_code_to_num(1), inner_b = layer_code_to_num(2);
  // Via of net 1 joined by copper on the second inner layer; via of net 2
  // without copper.
  b.net(1).via(0, 0, VIA, 0).on(inner_b).seg(0, 0, 400, 0);
  b.net(2).via(1000, 0, VIA, 0);
  ui.paint();
  padstack_sel_set(1, 1);
  EXPECT_EQ(padstack_disable_inner(), 1);
  EXPECT_EQ(mask_at(0, 0), 0xFu & ~layer_bit(inner_a));
  EXPECT_EQ(mask_at(1000, 0), 0x3u);
  EXPECT_EQ(type_at(1000, 0), 0);  // top and bottom: still the through span
  EXPECT_EQ(padstack_disable_bottom(), 1);
  EXPECT_EQ(mask_at(1000, 0), 0x1u);
  EXPECT_EQ(type_at(1000, 0), 1);                       // the narrowest span holding the top
  EXPECT_EQ(mask_at(0, 0), 0x1u | layer_bit(inner_b));  // nor on the bottom
  // Adding gives a via only its type's span.
  EXPECT_EQ(padstack_enable_inner(), 1);
  EXPECT_EQ(mask_at(1000, 0), 0x1u | layer_bit(inner_a));
  EXPECT_TRUE(conn_dirty);
  EXPECT_EQ(screen_check(ui), "");
}

TEST_F(Padstack, ComponentPadsFollowTheirPinAndTheSwitches) {
  shape_spec s{"PS", {{"1", TH, 0, 0, 0, 0x3u}, {"2", SMD, 200, 0, 0, 0x1u}}, {}, {}, {}};
  b.shape(s).component("U1", "PS", 0, 0);
  b.net(3).via(1000, 0, VIA, 0);
  const uint32_t via_mask = mask_at(1000, 0);
  padstack_sel_set(1, 0);  // pads only
  padstack_enable_inner();
  EXPECT_EQ(mask_at(0, 0), 0x3u);    // the pin has no inner layers
  EXPECT_EQ(mask_at(200, 0), 0x1u);  // a surface pad never changes
  EXPECT_EQ(mask_at(1000, 0), via_mask);
  padstack_disable_top();
  EXPECT_EQ(mask_at(0, 0), 0x2u);  // a pad without a net is connected nowhere
  EXPECT_EQ(mask_at(200, 0), 0x1u);
  padstack_enable_top();
  EXPECT_EQ(mask_at(0, 0), 0x3u);
}

}  // namespace
}  // namespace zt
