// Changing the copper layer count of a design: via types remapped onto the
// new stack, inner copper and texts moved down the stack when layers are
// inserted, the copper, texts and vias of removed layers deleted, component
// pad masks carried over; every step saved and read back to the same dump.
#include "engine/edit/layer_count.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/pads.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/units.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/files/ddf_load.h"
#include "engine/files/ddf_write.h"
#include "libs/rtl/str.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/random_board.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

using span = std::pair<int, int>;

struct LayerCount : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  void SetUp() override { engine_start(); }
  void TearDown() override { engine_exit(0); }

  // A stack expression for the current layer count, as the design uses it.
  static void stack(const char* expression) {
    str_copy(layer_stack_text, expression);
    int error = 0;
    int position = 0;
    ASSERT_EQ(layer_pairs_parse(layer_stack_text, &error, &position), 1) << expression;
    via_spans_restore();
    layer_count_prev = num_layers;
  }

  // The count change as the user confirms it; then a save and a reload
  // give the same dump.
  void change_to(int count) {
    host.yes();
    ASSERT_EQ(layer_set_inner_pairs(count / 2 - 1), 1);
    ASSERT_EQ(num_layers, count);
    EXPECT_TRUE(zt::no_borrowed_bit_left());
    reload(count);
  }
  // A save and a reload give the same dump (the built fixture goes through
  // once first, so that what the loader adds is there from the start).
  void reload(int count, bool compare = true) {
    const std::string before = dump_design();
    const std::string path = dir.file("LC" + std::to_string(count) + ".ddf");
    ASSERT_EQ(ddf_save(path.c_str()), DDF_WRITE_OK)
        << (host.warnings().empty() ? "" : host.warnings().back());
    design_path = path;
    ASSERT_EQ(ddf_load(), 0) << "line " << ddf_last_error.line;
    if (compare) {
      EXPECT_EQ(dump_design(), before) << "after the change to " << count << " layers";
    }
  }

  // The span of the via at (x, y); {-1, -1} when there is none.
  static span via_span(int32_t x, int32_t y) {
    pad_handle* h = pad_at(x, y);
    if (!h) return {-1, -1};
    const layer_span s = via_spans[h->pad->via_type & 0x1F];
    const span out{s.from, s.to};
    pad_handle_free(h);
    return out;
  }
  static uint32_t pad_mask(int32_t x, int32_t y) {
    pad_handle* h = pad_at(x, y);
    if (!h) return 0;
    const uint32_t m = h->pad->mask;
    pad_handle_free(h);
    return m;
  }
  // Copper objects per layer code (only layers that hold some).
  static std::map<int, int> copper_by_code() {
    std::map<int, int> out;
    for (int n = 1; n <= LAYER_MAX; ++n) {
      int count = 0;
      trc_for_each(
          n, TRC_ALL, [](trc_handle*, void* c) { return ++*static_cast<int*>(c), 0; }, &count);
      if (count) out[layer_num_to_code(n)] = count;
    }
    return out;
  }
  // The number of vias in the pad store.
  static void pad_sweep_count(int* count) {
    pad_sweep(
        -1000000, -1000000, 1000000, 1000000, 1, 0, 0,
        [](pad_handle* h, void* c) {
          if (!h->pad->cmp) ++*static_cast<int*>(c);
          return 0;
        },
        count);
  }
  static std::map<int, int> texts_by_layer() {
    std::map<int, int> out;
    for (txt_rec* t = txt_list; t; t = t->next) ++out[t->layer];
    return out;
  }
  static void text_on(int layer, int32_t x) {
    txt_rec* t = txt_new();
    t->x = x;
    t->layer = static_cast<uint8_t>(layer);
    str_copy(t->text, "T");
    txt_insert(t);
  }
};

// A 4-layer design with blind spans {0, 1}, {2, 3} and the through span
// {0, 3}: grown to 6, shrunk to 4 and to 2, then grown back to 4.
TEST_F(LayerCount, BlindViasThroughTwoFourSixFourTwoFour) {
  zt::board_builder b = zt::check_tech(4);
  stack("((|)+(|))");
  ASSERT_EQ(via_spans[1].from, 2);
  const int in1 = layer_code_to_num(1);
  const int in2 = layer_code_to_num(2);
  b.on(1).seg(0, 0, 100, 0).on(2).seg(0, 50, 100, 50);
  b.on(in1).seg(0, 100, 100, 100).on(in2).seg(0, 150, 100, 150).seg(0, 160, 100, 160);
  b.via(200, 0, zt::VIA, 0).via(300, 0, zt::VIA, 1).via(400, 0, zt::VIA, 2);
  text_on(in2, 10);
  text_on(0, 20);
  reload(4, false);

  // 4 -> 6: the bottom blind span starts at 2, so the new layers go after
  // position 1 and the copper and texts of code 2 move to code 4.
  change_to(6);
  EXPECT_STREQ(layer_stack_text, "((|)+|+(|))");
  EXPECT_EQ(via_span(200, 0), span(0, 1));
  EXPECT_EQ(via_span(300, 0), span(4, 5));
  EXPECT_EQ(via_span(400, 0), span(0, 5));
  EXPECT_EQ(copper_by_code(), (std::map<int, int>{{-2, 1}, {-1, 1}, {1, 1}, {4, 2}}));
  EXPECT_EQ(texts_by_layer(), (std::map<int, int>{{0, 1}, {layer_code_to_num(4), 1}}));

  // 6 -> 4: codes 3 and 4 go with their copper and texts; the via whose
  // span started at 4 is removed (the others are cut to the new bottom); the routing layers become
  // 1 and 2.
  route_layer1_set(layer_code_to_num(1));
  route_layer2_set(layer_code_to_num(4));
  change_to(4);
  // The shrunk stack is the default one: the top blind via widens to the
  // through span.
  EXPECT_STREQ(layer_stack_text, "(|+|)");
  EXPECT_EQ(via_span(200, 0), span(0, 3));
  EXPECT_EQ(via_span(300, 0), span(-1, -1));
  EXPECT_EQ(via_span(400, 0), span(0, 3));
  EXPECT_EQ(copper_by_code(), (std::map<int, int>{{-2, 1}, {-1, 1}, {1, 1}}));
  EXPECT_EQ(texts_by_layer(), (std::map<int, int>{{0, 1}}));
  EXPECT_EQ(route_layer1_get(), 1);
  EXPECT_EQ(route_layer2_get(), 2);

  // 4 -> 2: the inner copper goes, the vias that stay are through vias.
  change_to(2);
  EXPECT_EQ(via_span(200, 0), span(0, 1));
  EXPECT_EQ(via_span(400, 0), span(0, 1));
  EXPECT_EQ(copper_by_code(), (std::map<int, int>{{-2, 1}, {-1, 1}}));

  // 2 -> 4: nothing moves; the through vias take the new through span.
  change_to(4);
  EXPECT_EQ(via_span(200, 0), span(0, 3));
  EXPECT_EQ(via_span(400, 0), span(0, 3));
  EXPECT_EQ(copper_by_code(), (std::map<int, int>{{-2, 1}, {-1, 1}}));
  EXPECT_EQ(edit_depth(), 0);
}

// 4 -> 6 with only the through span: the insertion is at position 2, no
// copper moves, the through vias take the new through span.
TEST_F(LayerCount, ThroughSpanOnlyMovesNoCopper) {
  zt::board_builder b = zt::check_tech(4);
  stack("(|+|)");
  b.on(layer_code_to_num(1)).seg(0, 0, 100, 0).on(layer_code_to_num(2)).seg(0, 50, 100, 50);
  b.via(200, 0, zt::VIA, 0);
  int insertion = -1;
  num_layers = 6;
  int error = 0, position = 0;
  ASSERT_EQ(layer_pairs_parse("(|+|+|)", &error, &position), 1);
  const std::array<int, 32> remap = layer_via_remap(4, 6, &insertion);
  EXPECT_EQ(insertion, 2);
  EXPECT_EQ(remap[0], 0);
  num_layers = 4;
  stack("(|+|)");
  reload(4, false);
  const std::string copper = dump_copper();
  change_to(6);
  EXPECT_EQ(dump_copper(), copper);
  EXPECT_EQ(via_span(200, 0), span(0, 5));
}

// A span whose nearest new enclosure is 16 or more layers wider still gets
// that enclosure (2 -> 32: the through via spans all 32 layers).
TEST_F(LayerCount, WideEnclosureIsStillTaken) {
  zt::board_builder b = zt::check_tech(2);
  b.via(0, 0, zt::VIA, 0);
  reload(2, false);
  change_to(32);
  EXPECT_EQ(via_span(0, 0), span(0, 31));
  EXPECT_EQ(pad_mask(0, 0), LAYER_MASK_ALL);
}

// Component pad masks follow their layers: a pin on top and bottom gets
// the inserted inner layers and loses them again; an all-layers pin and a
// top-only pin keep their masks.
TEST_F(LayerCount, PadMasksFollowTheirLayers) {
  zt::board_builder b = zt::check_tech(4);
  stack("((|)+(|))");
  b.shape({"TH3",
           {{"1", zt::TH, 0, 0, 0, 0x3}, {"2", zt::TH, 100, 0}, {"3", zt::SMD, 200, 0, 0, 0x1}},
           {},
           {},
           {}})
      .component("U1", "TH3", 600, 0);
  ASSERT_EQ(pad_mask(600, 0), 0x3u);
  host.yes();
  ASSERT_EQ(layer_set_inner_pairs(2), 1);
  EXPECT_EQ(pad_mask(600, 0),
            0x3u | layer_bit(layer_code_to_num(2)) | layer_bit(layer_code_to_num(3)));
  EXPECT_EQ(pad_mask(700, 0), LAYER_MASK_ALL);
  EXPECT_EQ(pad_mask(800, 0), 0x1u);
  EXPECT_EQ(edit_stats_get().marks, 1u);
  host.yes();
  ASSERT_EQ(layer_set_inner_pairs(1), 1);
  // Back to 4 layers: inner positions 3 and 4 go, inner code 2 stays.
  EXPECT_EQ(pad_mask(600, 0), 0x3u | layer_bit(layer_code_to_num(2)));
  EXPECT_EQ(pad_mask(700, 0), LAYER_MASK_ALL);
  EXPECT_EQ(pad_mask(800, 0), 0x1u);
}

// Seeded random 4-layer boards with blind vias, pads of every kind and
// board texts, through 6, 4, 2 and 4 layers: the copper of every layer is
// where its layer went (or gone with it), the store stays sound, no via is
// lost while growing, and each step saves and reads back to the same dump.
TEST_F(LayerCount, RandomBoardsThroughEveryStep) {
  for (uint32_t seed : {3u, 11u, 29u}) {
    SCOPED_TRACE(seed);
    engine_exit(0);
    engine_start();
    zt::board_builder b = zt::check_tech(4);
    for (const char* name : {"N0", "N1", "N2", "N3"}) net_new(name, 0);
    stack("((|)+(|))");
    b.shape({"ONE", {{"1", zt::TH, 0, 0}}, {{-20, -20}, {20, -20}, {20, 20}}, {}, {}})
        .component("U1", "ONE", 0, 0);
    zt::random_board_options o;
    o.layers = 4;
    o.texts = 6;
    o.pad_mix = zt::random_pads::every_kind;
    o.th = zt::TH;
    o.smd = zt::SMD;
    o.long_smd = o.asym_smd = zt::SMD;
    o.via = zt::VIA;
    o.cmp = cmp_by_name("U1");
    zt::random_board(seed, o);
    reload(4, false);
    // The board has copper on both inner layers and blind vias.
    ASSERT_TRUE(copper_by_code().count(1) && copper_by_code().count(2));
    for (int count : {6, 4, 2, 4}) {
      SCOPED_TRACE(count);
      const int old_count = num_layers;
      // Where every layer's copper must go, by the stack positions.
      int insertion = 0;
      num_layers = count;
      {
        int error = 0, position = 0;
        char text[LAYER_STACK_TEXT_SIZE];
        layer_stack_build(text, sizeof text, old_count);
        ASSERT_EQ(layer_pairs_parse(text, &error, &position), 1);
        layer_via_remap(old_count, count, &insertion);
      }
      num_layers = old_count;
      int error = 0, position = 0;
      ASSERT_EQ(layer_pairs_parse(layer_stack_text, &error, &position), 1);
      std::map<int, int> expected;
      for (const auto& [code, n] : copper_by_code()) {
        if (code < 0) {
          expected[code] += n;
          continue;
        }
        const int p = layer_pos_remap(code, old_count, count, insertion);
        if (p >= 0) expected[p] += n;
      }
      int vias = 0;
      pad_sweep_count(&vias);
      change_to(count);
      EXPECT_EQ(copper_by_code(), expected);
      EXPECT_EQ(std::string(trc_store_check()), "");
      int vias_after = 0;
      pad_sweep_count(&vias_after);
      if (count > old_count) {
        EXPECT_EQ(vias_after, vias);
      } else {
        EXPECT_LE(vias_after, vias);
      }
    }
  }
}

// The stack positions carried over: growing after the insertion position,
// shrinking with the removed inner positions gone and the bottom kept.
TEST(LayerPosRemap, Table) {
  struct row {
    int position, old_count, new_count, insertion, expected;
  } rows[] = {
      {0, 4, 6, 1, 0},  {1, 4, 6, 1, 1}, {2, 4, 6, 1, 4},  {3, 4, 6, 1, 5},
      {3, 4, 6, 2, 5},  {2, 4, 6, 2, 2}, {2, 6, 4, 2, 2},  {3, 6, 4, 2, -1},
      {4, 6, 4, 2, -1}, {5, 6, 4, 2, 3}, {6, 6, 4, 2, -1}, {1, 4, 4, 2, 1},
  };
  for (const row& r : rows)
    EXPECT_EQ(layer_pos_remap(r.position, r.old_count, r.new_count, r.insertion), r.expected)
        << r.position << " " << r.old_count << "->" << r.new_count;
}

}  // namespace
