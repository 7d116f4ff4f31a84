#include "engine/files/boardgen.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/checks/conn.h"
#include "engine/checks/drc_batch.h"
#include "engine/db/att.h"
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
#include "engine/db/trc_rel.h"
#include "engine/engine_life.h"
#include "engine/files/ddf_load.h"
#include "engine/files/ddf_write.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

struct BoardGen : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  void SetUp() override { engine_start(); }
  void TearDown() override { engine_exit(0); }

  std::string text_of(const boardgen_options& o, boardgen_result* made = nullptr) {
    EXPECT_EQ(boardgen_build(o, made), 0);
    std::string text;
    EXPECT_EQ(ddf_write_text(&text), DDF_WRITE_OK);
    return text;
  }
};

// The first line where two dumps differ, for a short failure message.
std::string first_difference(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const size_t from = a.rfind('\n', i) == std::string::npos ? 0 : a.rfind('\n', i) + 1;
  return a.substr(from, a.find('\n', i) - from) + "\n  vs\n" +
         b.substr(from, b.find('\n', i) - from);
}

int count_of(const std::string& text, const std::string& what) {
  int n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

}  // namespace

TEST_F(BoardGen, TheSameOptionsGiveTheSameBoard) {
  boardgen_options o;
  o.components = 40;
  o.seed = 7;
  const std::string a = text_of(o);
  EXPECT_EQ(text_of(o), a);
  o.seed = 8;
  EXPECT_NE(text_of(o), a);
  // Out of range: nothing is made.
  design_new();
  for (int n : {0, BOARDGEN_MAX_COMPONENTS + 1}) {
    o.components = n;
    EXPECT_EQ(boardgen_build(o), -1);
  }
  o.components = 10;
  o.layers = 3;
  EXPECT_EQ(boardgen_build(o), -1);
  EXPECT_EQ(cmp_list, nullptr);
}

TEST_F(BoardGen, BoardsHoldWhatTheyPromise) {
  for (int layers : {2, 4}) {
    SCOPED_TRACE(layers);
    boardgen_options o;
    o.components = 100;
    o.layers = layers;
    boardgen_result made;
    for (uint8_t& d : layer_dir) d = 8;  // what the design before had
    const std::string text = text_of(o, &made);
    // Every layer routes: the top horizontally, then alternating down the
    // stack (internal layers 1, 4, 3, 2), the bottom vertically.
    const uint8_t dirs[4] = {TRC_HOR, TRC_VER, layers == 4 ? TRC_HOR : uint8_t{0},
                             layers == 4 ? TRC_VER : uint8_t{0}};
    for (int l = 1; l <= 32; ++l) EXPECT_EQ(layer_dir[l - 1], l <= 4 ? dirs[l - 1] : 0) << l;
    EXPECT_EQ(made.components, 100);
    EXPECT_EQ(cmp_count(), 100);
    EXPECT_EQ(num_layers, layers);
    EXPECT_EQ(design_modified, 0);
    EXPECT_GT(made.connections, 50);
    EXPECT_GE(made.routed * 10, made.connections * 7);  // most connections routed
    EXPECT_LT(made.routed, made.connections);           // and some not
    EXPECT_GT(made.vias, 0);
    for (const char* shape : {"*S CHIP0805\n", "*S SOIC8\n", "*S QFP16\n", "*S CONN4\n"})
      EXPECT_EQ(count_of(text, shape), 1) << shape;
    EXPECT_EQ(count_of(text, "*LP "), layers == 4 ? 2 : 1);
    EXPECT_EQ(count_of(text, "*X "), 3);
    EXPECT_GT(count_of(text, "*L "), 10);
    // The board lies inside the working area, centred on the origin.
    EXPECT_EQ(board_min.x, -board_max.x);
    EXPECT_EQ(board_min.y, -board_max.y);
  }
  boardgen_options big;
  big.components = BOARDGEN_MAX_COMPONENTS;
  ASSERT_EQ(boardgen_build(big), 0);
  EXPECT_EQ(cmp_count(), BOARDGEN_MAX_COMPONENTS);
  EXPECT_GE(board_min.x, -WORLD_LIMIT);
  EXPECT_LE(board_max.y, WORLD_LIMIT);
}

// Generated boards of 10, 100 (two and four layers) and 1,000 components,
// and realistic ones (their arcs, any-angle pieces, texts on copper and
// filled pours): the generated stores, the stores read from the saved file
// and those read from a second save are the same, and the two saves are
// byte-identical.
TEST_F(BoardGen, GeneratedBoardsRoundTrip) {
  // components, layers, realistic (2: every layer poured, in areas of 3 cells)
  const int rows[][3] = {{10, 2, 0},   {100, 2, 0}, {100, 4, 0},
                         {1000, 2, 0}, {60, 2, 1},  {60, 4, 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row[0] << " components, " << row[1] << " layers"
                                    << (row[2] ? ", realistic" : ""));
    boardgen_options o;
    o.components = row[0];
    o.layers = row[1];
    o.seed = 20260101;
    o.realistic = row[2] != 0;
    o.pour_every_layer = row[2] == 2;
    o.pour_tile = row[2] == 2 ? 3 : 0;
    ASSERT_EQ(boardgen_build(o), 0);
    const std::string generated = dump_design();
    const std::string first = dir.file("first.ddf");
    ASSERT_EQ(ddf_save(first.c_str()), DDF_WRITE_OK);
    design_path = first;
    ASSERT_EQ(ddf_load(), 0) << "line " << ddf_last_error.line;
    const std::string a = dump_design();
    EXPECT_TRUE(a == generated) << first_difference(a, generated);
    const std::string second = dir.file("second.ddf");
    ASSERT_EQ(ddf_save(second.c_str()), DDF_WRITE_OK);
    design_path = second;
    ASSERT_EQ(ddf_load(), 0) << "line " << ddf_last_error.line;
    const std::string b = dump_design();
    EXPECT_TRUE(b == a) << first_difference(b, a);
    EXPECT_TRUE(zt::TempDir::read(second) == zt::TempDir::read(first));
  }
  EXPECT_TRUE(host.warnings().empty());
}

// The checked-in sample design is what the generator makes for its options
// (boardgen -n 60 -s 1 -name SAMPLE -real -nopour -complete; regenerate it
// after changing the generator), it loads, and writing it back gives the
// same bytes.
TEST_F(BoardGen, TheSampleDesignIsGeneratedLoadsAndWritesBackUnchanged) {
  const std::string path =
      std::string(ZUROZA_TEST_DATA_DIR) + "/../../resources/designs/sample.ddf";
  const std::string sample = zt::TempDir::read(path);
  ASSERT_FALSE(sample.empty()) << path;
  boardgen_options o;
  o.components = 60;
  o.seed = 1;
  o.name = "SAMPLE";
  o.pours = false;
  o.realistic = true;
  o.complete = true;
  // After another design, the same board.
  design_path = std::string(ZUROZA_TEST_DATA_DIR) + "/designs/full480.ddf";
  ASSERT_EQ(ddf_load(), 0);
  EXPECT_TRUE(text_of(o) == sample);
  design_path = path;
  ASSERT_EQ(ddf_load(), 0);
  EXPECT_EQ(cmp_count(), 60);
  std::string text;
  ASSERT_EQ(ddf_write_text(&text), DDF_WRITE_OK);
  EXPECT_TRUE(text == sample);
}

// The sample is the first design a newcomer opens: the connectivity check
// finds every connection made and the design-rule check finds nothing.
TEST_F(BoardGen, TheSampleDesignPassesBothChecks) {
  design_path = std::string(ZUROZA_TEST_DATA_DIR) + "/../../resources/designs/sample.ddf";
  ASSERT_EQ(ddf_load(), 0);
  design_path = dir.file("sample.ddf");  // the reports go to the test's folder
  ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
  EXPECT_GT(conn_total, 100u);
  EXPECT_EQ(conn_open, 0u);
  drc_run_all();
  EXPECT_EQ(drc_error_count(), 0);
  const std::string report = zt::TempDir::read(dir.file("sample.err"));
  EXPECT_NE(report.find("No design rule errors"), std::string::npos) << report.substr(0, 2000);
}

// ---- The realistic board ---------------------------------------------------------------

namespace {

boardgen_options realistic(int components, int layers) {
  boardgen_options o;
  o.realistic = true;
  o.components = components;
  o.layers = layers;
  o.seed = 20260101;
  return o;
}

// Copies of the handles of the objects of the kinds on the layer (0: all).
std::vector<trc_handle> copper(int layer, int kinds) {
  std::vector<trc_handle> v;
  trc_for_each(
      layer, kinds,
      [](trc_handle* h, void* sink) {
        static_cast<std::vector<trc_handle>*>(sink)->push_back(*h);
        return 0;
      },
      &v);
  return v;
}

std::vector<pad_handle> pads() {
  std::vector<pad_handle> v;
  pad_for_each(
      [](pad_handle* h, void* sink) {
        static_cast<std::vector<pad_handle>*>(sink)->push_back(*h);
        return 0;
      },
      &v);
  return v;
}

}  // namespace

TEST_F(BoardGen, RealisticBoardsAreTheSameForTheSameOptions) {
  boardgen_options o = realistic(20, 4);
  o.pour_tile = 2;
  const std::string a = text_of(o);
  EXPECT_EQ(text_of(o), a);
  o.seed = 20260102;
  EXPECT_NE(text_of(o), a);
  // Options out of range: nothing is made.
  design_new();
  for (int points : {7, 1025}) {
    boardgen_options bad = realistic(30, 4);
    bad.pour_arc_points = points;
    EXPECT_EQ(boardgen_build(bad), -1) << points;
  }
  boardgen_options bad = realistic(30, 4);
  bad.pour_tile = -1;
  EXPECT_EQ(boardgen_build(bad), -1);
  EXPECT_EQ(cmp_list, nullptr);
}

// What real boards hold, in about the proportions of one: pins, a ground net
// with many of them, routed copper with 45-degree corners, arcs and
// any-angle pieces, vias, texts on copper, and pours filled around the
// copper of other nets into outlines of thousands of points.
TEST_F(BoardGen, RealisticBoardsHoldWhatRealBoardsHold) {
  struct row {
    int layers;
    bool every_layer;
    int tile;
    int pours;  // pour polygons expected
  };
  // With pour areas of 3 x 3 cells: 3 x 2 of them on each plane.
  for (const row& r : {row{2, false, 0, 1}, row{4, true, 0, 4}, row{4, false, 3, 2 * 6}}) {
    SCOPED_TRACE(testing::Message() << r.layers << " layers, tile " << r.tile);
    boardgen_options o = realistic(40, r.layers);
    o.pour_every_layer = r.every_layer;
    o.pour_tile = r.tile;
    boardgen_result made;
    const std::string text = text_of(o, &made);
    EXPECT_EQ(made.components, 40);
    EXPECT_EQ(cmp_count(), 40);
    // Every component has a name of its own (the packages of the "U" parts
    // share one numbering).
    std::set<std::string> names;
    for (const cmp_rec* c = cmp_list; c; c = c->next) names.insert(c->name);
    EXPECT_EQ(names.size(), 40u);
    EXPECT_EQ(design_modified, 0);
    EXPECT_GE(made.pins, 240);  // 6 to 11 a part
    EXPECT_LE(made.pins, 440);
    EXPECT_GE(made.ground_pins, 20);
    EXPECT_GE(made.connections, 100);
    EXPECT_GE(made.routed * 100, made.connections * 85);
    EXPECT_LT(made.routed, made.connections);  // a few stay open
    EXPECT_GE(made.segments, 600);
    EXPECT_GE(made.arcs, 20);
    EXPECT_GE(made.vias, 80);
    EXPECT_EQ(made.texts, 4);
    EXPECT_EQ(made.pours, r.pours);
    EXPECT_GE(made.pour_points, 2000);
    EXPECT_EQ(made.pour_failures, 0);
    EXPECT_EQ(count_of(text, "*LP "), r.pours);
    // The counts are what the stores hold.
    int segments = 0, arcs = 0, points = 0;
    for (const trc_handle& h : copper(0, TRC_ALL)) {
      const int kind = h.kind & ~TRC_UNSTORED;
      if (kind == TRC_ARC)
        ++arcs;
      else if (kind != TRC_POLY)
        ++segments;
      for (const glist* l = kind == TRC_POLY ? static_cast<const trc_poly*>(h.rec)->fill : nullptr;
           l; l = l->next)
        points += list_count(l->item->pnts);
    }
    EXPECT_EQ(segments, made.segments);
    EXPECT_EQ(arcs, made.arcs);
    EXPECT_EQ(points, made.pour_points);
    int pins = 0, vias = 0;
    for (const pad_handle& p : pads()) ++(p.pad->cmp ? pins : vias);
    EXPECT_EQ(pins, made.pins);
    EXPECT_EQ(vias, made.vias);
    int texts = 0;
    for (const txt_rec* t = txt_list; t; t = t->next) texts += t->layer == 1 || t->layer == 2;
    EXPECT_EQ(texts, made.texts);
  }
  // Any-angle pieces are rare (a connection of one corner whose straight
  // line keeps clear of everything, on a dense board): the board of seed 3
  // has a few, stored as vectors.
  boardgen_options o = realistic(40, 2);
  o.seed = 3;
  boardgen_result made;
  ASSERT_EQ(boardgen_build(o, &made), 0);
  EXPECT_GT(made.vectors, 0);
  EXPECT_EQ(static_cast<int>(copper(0, TRC_VEC).size()), made.vectors);
}

// The pours are cut around every object of another net at the clearance and
// the routes keep the clearance too: the design-rule check of every net finds
// nothing, on two layers (ground poured at the bottom among the routes) and
// on four with every layer poured (the outer pours among the pads, routes and
// board texts).
TEST_F(BoardGen, RealisticBoardsPassTheDesignRuleCheck) {
  const int rows[][3] = {{40, 2, 0}, {40, 4, 1}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row[1] << " layers");
    boardgen_options o = realistic(row[0], row[1]);
    o.pour_every_layer = row[2] != 0;
    ASSERT_EQ(boardgen_build(o), 0);
    design_path = dir.file("drc.ddf");
    drc_run_all();
    EXPECT_EQ(drc_error_count(), 0);
    const std::string report = zt::TempDir::read(dir.file("drc.err"));
    EXPECT_NE(report.find("No design rule errors"), std::string::npos) << report.substr(0, 2000);
    drc_errors_clear();
  }
}

// A complete board routes every connection it keeps: what the generator
// finds no way for is left out of the netlist (fewer connections than the
// same board without the option), and both checks find nothing, on several
// seeds and sizes.
TEST_F(BoardGen, CompleteBoardsLeaveNothingOpen) {
  const int rows[][2] = {{30, 3}, {60, 7}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row[0] << " components, seed " << row[1]);
    boardgen_options o = realistic(row[0], 2);
    o.seed = static_cast<uint64_t>(row[1]);
    o.pours = false;
    boardgen_result plain;
    ASSERT_EQ(boardgen_build(o, &plain), 0);
    o.complete = true;
    boardgen_result made;
    ASSERT_EQ(boardgen_build(o, &made), 0);
    EXPECT_EQ(made.routed, made.connections);
    EXPECT_LE(made.connections, plain.connections);
    EXPECT_GT(made.connections, plain.connections * 3 / 4);
    ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
    EXPECT_EQ(conn_open, 0u);
    // No net is left without pins (its own netlist could not name it).
    std::set<uint32_t> with_pins;
    for (const pad_handle& p : pads())
      if (p.pad->cmp) with_pins.insert(p.pad->net);
    std::vector<std::string> empty;
    struct walk {
      const std::set<uint32_t>* with_pins;
      std::vector<std::string>* empty;
    } w{&with_pins, &empty};
    net_for_each(
        [](net_rec* r, uint32_t n, void* context) {
          auto* w = static_cast<walk*>(context);
          if (r->name[0] && !w->with_pins->count(n)) w->empty->push_back(r->name);
        },
        &w);
    EXPECT_TRUE(empty.empty()) << empty.size() << " nets without pins, the first " << empty[0];
    design_path = dir.file("complete.ddf");
    drc_run_all();
    EXPECT_EQ(drc_error_count(), 0);
    drc_errors_clear();
  }
}

// Thermal spokes join the pads of a pour's net to it, and the planes carry
// ground and the supply: on four layers every ground and supply pin is
// connected, through its thermal or the via beside it.
TEST_F(BoardGen, ThermalSpokesJoinThePadsOfThePoursNet) {
  boardgen_options o = realistic(40, 4);
  o.pour_every_layer = true;
  ASSERT_EQ(boardgen_build(o), 0);
  int thermals[5] = {}, joined[5] = {};
  for (const trc_handle& pour : copper(0, TRC_POLY)) {
    const int layer = static_cast<int>(pour.layer);
    for (const pad_handle& p : pads()) {
      if (!p.pad->cmp || p.pad->net != pour.rec->net || !pad_on_layer(p.pad, layer, 1)) continue;
      ++thermals[layer];
      joined[layer] += trc_pad_relation(&pour, &p) == REL_CONNECTED;
    }
  }
  // On the planes (internal layers 4 and 3) the through-hole pins all have
  // their spokes; on the outer layers, where other pins and routes crowd
  // them, at least some (fine-pitch pins lose theirs to their neighbours'
  // cut-outs, as on real boards).
  for (int l : {3, 4}) {
    EXPECT_GT(thermals[l], 0) << l;
    EXPECT_EQ(joined[l], thermals[l]) << l;
  }
  EXPECT_GE(joined[2] * 10, thermals[2] * 8);
  EXPECT_GE(joined[1] * 10, thermals[1] * 2);
  EXPECT_GT(thermals[1], 10);
  char gnd[] = "GND", vcc[] = "VCC";
  for (char* name : {gnd, vcc}) {
    const uint32_t net = net_num_by_name(name);
    ASSERT_EQ(conn_build(net), 1);
    EXPECT_EQ(list_count(net_by_number(net)->conn), 0) << name;
  }
}

// Component values with a decimal comma go into each resistor's and
// capacitor's VALUE attribute, and into the value field where the component
// store takes them; the board is otherwise the same as without.
TEST_F(BoardGen, CommaValuesChangeOnlyTheValues) {
  boardgen_options o = realistic(24, 2);
  const std::string plain = text_of(o);
  o.comma_values = true;
  boardgen_result made;
  const std::string comma = text_of(o, &made);
  int with_comma = 0, aliases = 0;
  for (cmp_rec* c = cmp_list; c; c = c->next) {
    const att_node* v = att_find(&c->atts, "VALUE");
    with_comma += v && std::string(att_value(v)).find(',') != std::string::npos;
    aliases += std::string(c->alias).find(',') != std::string::npos;
  }
  EXPECT_GT(with_comma, 0);
  EXPECT_EQ(aliases, made.comma_values);
  EXPECT_EQ(made.components, 24);
  // Written back the same, and the same lines as the plain board but for
  // the values.
  EXPECT_EQ(text_of(o), comma);
  EXPECT_EQ(count_of(comma, "\n"), count_of(plain, "\n"));
  EXPECT_EQ(count_of(comma, "*C "), count_of(plain, "*C "));
}

// More points per circle give the pours' round parts more points, about in
// proportion.
TEST_F(BoardGen, ArcPointsScaleThePourPoints) {
  boardgen_options o = realistic(20, 4);
  boardgen_result one, two;
  ASSERT_EQ(boardgen_build(o, &one), 0);
  o.pour_arc_points = 32;
  ASSERT_EQ(boardgen_build(o, &two), 0);
  EXPECT_GE(two.pour_points * 10, one.pour_points * 15);
  EXPECT_LE(two.pour_points * 10, one.pour_points * 21);
  EXPECT_EQ(two.segments, one.segments);  // the copper is the same
}
