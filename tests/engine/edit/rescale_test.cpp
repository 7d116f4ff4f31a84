// Rescaling the whole design: the rounding of one value, every store of a
// small design converted (outline vertices with the pen-up bit, unset force
// ends, zero technology entries, angles, per-mille widths, pin counts and
// D-codes left alone), a rescale and its way back through the dump, the
// refusals that leave the design as it was, a save and reload after a
// rescale, and seeded random boards scaled up and back.
#include "engine/edit/rescale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/checks/check_disp.h"
#include "engine/checks/drc_batch.h"
#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "engine/files/ddf_load.h"
#include "engine/files/ddf_write.h"
#include "libs/graph/geom.h"
#include "msg_ids.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/edit_oracles.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/random_board.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

struct Rescale : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  void SetUp() override { engine_start(); }
  void TearDown() override { engine_exit(0); }

  void load(const std::string& text) {
    design_path = dir.write("IN.ddf", text);
    ASSERT_EQ(ddf_load(), 0) << "line " << ddf_last_error.line;
  }
  // The front end's part around the call: the target factor first, the new
  // factor current after a conversion, the old one kept after a refusal.
  int rescale(int32_t from, int32_t to) {
    res_ratio_num = from;
    res_ratio_den = to;
    const int done = design_rescale();
    res_ratio_num = res_ratio_den = done ? to : from;
    return done;
  }
};

// Whether the dump holds the line (or a line starting with it).
bool has_line(const std::string& dump, const std::string& line) {
  return dump.rfind(line, 0) == 0 || dump.find("\n" + line) != std::string::npos;
}

// Splits a text into its numbers and the text between them.
struct tokens {
  std::vector<std::string> words;
  std::vector<long long> numbers;
};
tokens split_numbers(const std::string& text) {
  tokens t;
  std::string word;
  for (size_t i = 0; i < text.size();) {
    const bool sign = text[i] == '-' && i + 1 < text.size() && std::isdigit(text[i + 1]) &&
                      (i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1])));
    if (std::isdigit(static_cast<unsigned char>(text[i])) || sign) {
      size_t end = i + 1;
      while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
      t.words.push_back(word);
      word.clear();
      t.numbers.push_back(std::stoll(text.substr(i, end - i)));
      i = end;
    } else {
      word += text[i++];
    }
  }
  t.words.push_back(word);
  return t;
}

// The dump without the lines of diagonal pieces.
std::string without_diagonals(const std::string& dump) {
  std::string out;
  size_t at = 0;
  while (at < dump.size()) {
    size_t end = dump.find('\n', at);
    end = end == std::string::npos ? dump.size() : end + 1;
    const std::string line = dump.substr(at, end - at);
    if (line.find(" D45 ") == std::string::npos && line.find(" D135 ") == std::string::npos)
      out += line;
    at = end;
  }
  return out;
}

}  // namespace

TEST(RescaleValue, RoundsToTheNearestWithHalvesUp) {
  struct row {
    int64_t v, from, to, expected;
  };
  const row rows[] = {
      {1000, 1, 2, 2000},
      {-1000, 1, 2, -2000},
      {1002, 2, 3, 1503},
      {3, 2, 1, 2},
      {-3, 2, 1, -1},
      {5, 2, 1, 3},
      {-5, 2, 1, -2},
      {-1, 2, 1, 0},
      {1, 2, 1, 1},
      {-5, 3, 1, -2},
      {4, 3, 1, 1},
      {-4, 3, 1, -1},
      {7, 1, 1, 7},
      {0, 7, 3, 0},  // large products stay exact in 64 bits
      {2000000000, 1, 100, 200000000000},
      {-2000000000, 3, 1000, -666666666667},
  };
  for (const row& r : rows)
    EXPECT_EQ(rescale_value(r.v, r.from, r.to), r.expected)
        << r.v << " x " << r.to << " / " << r.from;
}

TEST_F(Rescale, DoublingConvertsEveryLengthAndKeepsTheRest) {
  load(zt::test_data_text("designs/full480.ddf"));
  drc_error_add(10, 10);
  check_item_set(DISP_DRC_ERROR, 1);
  check_item_set(DISP_CONN_ERROR, 1);
  const uint64_t marks = edit_stats_get().marks;
  design_modified = 0;
  const std::string before = dump_design();
  const size_t stages_before = host.status_texts().size();

  ASSERT_EQ(rescale(1, 2), 1);
  const std::string after = dump_design();
  EXPECT_EQ(edit_stats_get().marks, marks + 1);
  EXPECT_EQ(design_modified, 1);
  EXPECT_EQ(drc_error_count(), 0);
  EXPECT_EQ(check_item_on(DISP_DRC_ERROR), 0);
  EXPECT_EQ(check_item_on(DISP_CONN_ERROR), 0);
  EXPECT_EQ(host.wait_cursor_depth(), 0);
  EXPECT_TRUE(zt::no_borrowed_bit_left());
  EXPECT_TRUE(host.warnings().empty());
  // The stages shown, then the status line cleared.
  const std::vector<std::string> shown = host.status_texts();
  ASSERT_GE(shown.size(), stages_before + 8);
  const char* const stages[] = {"header",     "technology", "shapes", "nets",
                                "components", "technology", "traces"};
  for (size_t i = 0; i < 7; ++i)
    EXPECT_NE(shown[stages_before + i].find(stages[i]), std::string::npos)
        << shown[stages_before + i];
  EXPECT_EQ(shown.back().find_first_not_of(' '), std::string::npos) << shown.back();
  // Each line of the dump before, and what it has become.
  const char* const pairs[][2] = {
      // Header: board, reference point, grid.
      {"GRID 60 ", "GRID 120 "},
      // Trace codes, pad codes (D-codes and thermals kept), drills with
      // their radius, the board values.
      {"TRC 1 width=15 clearance=11", "TRC 1 width=30 clearance=22"},
      {"PADSHAPE 0/16 x1=35 x2=35 y=28 corner=14 clr=10 d=0,0 th=0,0",
       "PADSHAPE 0/16 x1=70 x2=70 y=56 corner=28 clr=20 d=0,0 th=0,0"},
      {"DRILL 240 dia=28 rad=14", "DRILL 240 dia=56 rad=28"},
      {"BOARDVALUES tol=2 outline=48 ", "BOARDVALUES tol=4 outline=96 "},
      // A vector, an arc (angles kept), a polygon (pattern, thermal kept).
      {"L1 VEC (-700,50)-(-600,0)", "L1 VEC (-1400,100)-(-1200,0)"},
      {"L1 ARC c=(0,0) r=300 a=0..5760", "L1 ARC c=(0,0) r=600 a=0..5760"},
  };
  for (const auto& p : pairs) {
    EXPECT_TRUE(has_line(before, p[0])) << p[0] << "\n" << before;
    EXPECT_TRUE(has_line(after, p[1])) << p[1] << "\n" << after;
  }
  // Texts: position and sizes doubled, line width and rotation kept.
  EXPECT_NE(after.find("TEXT (-2000,-4000) h=240 w=180 line=100 rot=0 layer=0 \"HELLO\""),
            std::string::npos)
      << after;
  // The component: position and text offsets and sizes doubled, the unset
  // force end kept.
  EXPECT_NE(after.find("force=(-60000,-60000)"), std::string::npos) << after;
  // Nets: extents and sums doubled, pin counts kept; the nameless net's
  // empty extent is left alone.
  EXPECT_NE(after.find("ext=(-120,0)-(-120,0) sum=(-120,0) pins=1"), std::string::npos) << after;
  EXPECT_NE(after.find("ext=(27000,27000)-(-27000,-27000) sum=(0,0) pins=0"), std::string::npos)
      << after;
  // Shapes: the outline vertex -119 (-120 with the pen up) becomes -239.
  EXPECT_NE(before.find("point 0 -120 -50 up"), std::string::npos) << before;
  EXPECT_NE(after.find("point 0 -240 -100 up"), std::string::npos) << after;
  // Halving gives back the dump before, the factor aside.
  ASSERT_EQ(rescale(2, 1), 1);
  EXPECT_EQ(dump_design(), before);
}

// Old 2, new 3 and old 2, new 1 on a small board: outline vertices made
// even (the pen-up bit kept), halves rounded up on both sides of 0, an unset
// force end kept and a set one converted, technology rows that were zero
// left out, the component pads where their pins now are.
TEST_F(Rescale, ThirdsAndHalvesRoundAsStated) {
  zt::board_builder b;
  b.shape({"DUO", {{"1", 16, -3, 0}, {"2", 16, 5, 0}}, {{1001, 0}, {1002, 4}, {-3, -3}}, {}, {}})
      .component("U1", "DUO", 100, 0)
      .component("U2", "DUO", 300, 0);
  cmp_by_name("U2")->force_x = 10;
  cmp_by_name("U2")->force_y = -3;
  for (int32_t x : {3, -3, 5}) {
    txt_rec* t = txt_new();
    t->x = x;
    t->y = -x;
    txt_insert(t);
  }
  res_ratio_num = res_ratio_den = 2;
  const std::string tech = dump_tech();
  ASSERT_EQ(rescale(2, 3), 1);
  const std::string shapes = dump_shapes();
  // 1001 (1000 with the pen up) -> 1500 up; 1002 -> 1503 -> 1504; -3 (-4
  // with the pen up) -> -6 up, its y -3 -> -4.5 -> -4.
  EXPECT_NE(shapes.find("point 0 1500 0 up"), std::string::npos) << shapes;
  EXPECT_NE(shapes.find("point 1 1504 6\n"), std::string::npos) << shapes;
  EXPECT_NE(shapes.find("point 2 -6 -4 up"), std::string::npos) << shapes;
  const std::string cmps = dump_components();
  EXPECT_NE(cmps.find("CMP U1 / shape=DUO at=(150,0)"), std::string::npos) << cmps;
  EXPECT_NE(cmps.find("force=(-60000,-60000)"), std::string::npos) << cmps;
  EXPECT_NE(cmps.find("force=(15,-4)"), std::string::npos) << cmps;
  // Pins at -4.5 -> -4 and 7.5 -> 8 from the components at 150 and 450.
  const std::string pads = dump_pads();
  for (const char* at :
       {"PAD (146,0) cmp=U1", "PAD (158,0) cmp=U1", "PAD (446,0) cmp=U2", "PAD (458,0) cmp=U2"})
    EXPECT_NE(pads.find(at), std::string::npos) << at << "\n" << pads;
  // The same rows of the technology, only their sizes changed.
  const std::string tech3 = dump_tech();
  EXPECT_EQ(std::count(tech3.begin(), tech3.end(), '\n'),
            std::count(tech.begin(), tech.end(), '\n'));
  EXPECT_NE(tech3.find("PADSHAPE 1/16 "), std::string::npos) << tech3;

  // Old 2, new 1: 3 -> 2 and -3 -> -1 (1.5 and -1.5 rounded up), 5 -> 3.
  ASSERT_EQ(rescale(3, 2), 1);
  std::string texts = dump_texts();
  for (const char* at : {"TEXT (3,-3) ", "TEXT (-3,3) ", "TEXT (5,-5) "})
    ASSERT_NE(texts.find(at), std::string::npos) << at << "\n" << texts;
  ASSERT_EQ(rescale(2, 1), 1);
  texts = dump_texts();
  for (const char* at : {"TEXT (2,-1) ", "TEXT (-1,2) ", "TEXT (3,-2) "})
    EXPECT_NE(texts.find(at), std::string::npos) << at << "\n" << texts;
}

// A refused rescale returns 0, names its error and leaves the dump, the
// modified mark and the factor as they were; nothing is marked changed.
TEST_F(Rescale, RefusalsLeaveTheDesignAsItWas) {
  struct row {
    const char* what;
    int32_t from, to;
    void (*setup)();
    int error;
    const char* names;
  };
  const row rows[] = {
      {"factor 0", 1, 0, [] {}, ERR_BAD_RESCALE_FACTOR.number, ""},
      {"factor over 1000", 1000, 1001, [] {}, ERR_BAD_RESCALE_FACTOR.number, ""},
      {"more than 100 times", 1, 101, [] {}, ERR_BAD_RESCALE_FACTOR.number, ""},
      {"less than a hundredth", 202, 2, [] {}, ERR_BAD_RESCALE_FACTOR.number, ""},
      {"board leaves the working area", 1, 8, [] {}, ERR_BAD_RESCALE_FACTOR.number, ""},
      {"a text far out", 1, 2,
       [] {
         txt_rec* t = txt_new();
         t->x = 14000;
         txt_insert(t);
       },
       ERR_BAD_RESCALE_FACTOR.number, ""},
      {"text height over 16 bits", 1, 2,
       [] {
         txt_rec* t = txt_new();
         txt_set_text(t, "BIG");
         t->height = 40000;
         txt_insert(t);
       },
       ERR_RESCALE_TOO_LARGE.number, "text \"BIG\""},
      {"pad size over 16 bits", 1, 2, [] { pad_shape_edit(PAD_GROUP_TOP, 16)->x1 = 20000; },
       ERR_RESCALE_TOO_LARGE.number, "pad code 16"},
      {"polygon clearance over 8 bits", 1, 2,
       [] {
         zt::board_builder b;
         b.on(2).poly({{0, 0}, {100, 0}, {100, 100}}, {}, 0, 10, 200);
       },
       ERR_RESCALE_TOO_LARGE.number, "a copper area on layer 2"},
      {"fill distance over 16 bits", 1, 2,
       [] {
         zt::board_builder b;
         b.on(2).poly({{0, 0}, {100, 0}, {100, 100}}, {}, 0, 40000, 10);
       },
       ERR_RESCALE_TOO_LARGE.number, "a copper area on layer 2"},
      {"trace width", 1, 2, [] { trc_size_tab[2] = 14000; }, ERR_RESCALE_TOO_LARGE.number,
       "trace code 1"},
      {"grid vanishing", 3, 1, [] { grid_size = 1; }, ERR_RESCALE_TOO_LARGE.number, "the grid"},
      {"two vias on one place", 2, 1,
       [] {
         zt::board_builder b;
         b.via(1003, 0, 240).via(1004, 0, 240);
       },
       ERR_RESCALE_OVERLAP.number, "vias"},
      {"two pieces on one line and place", 2, 1,
       [] {
         zt::board_builder b;
         b.on(2).seg(1001, 7, 1001 + 50, 7).seg(1002, 7, 1002 + 100, 7);
       },
       ERR_RESCALE_OVERLAP.number, "pieces of copper on layer 2"},
      // Component pads follow their pins, so a clash among them shows only
      // while the pads are stored again: everything is rolled back.
      {"two component pads on one place", 2, 1,
       [] {
         zt::board_builder b;
         b.shape({"ONE", {{"1", 16, 0, 0}}, {{-10, -10}, {10, -10}, {10, 10}}, {}, {}})
             .component("A1", "ONE", 1000, 0)
             .component("A2", "ONE", 999, 0);
       },
       ERR_RESCALE_OVERLAP.number, "pads"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    load(zt::test_data_text("designs/full480.ddf"));
    r.setup();
    drc_error_add(10, 10);
    check_item_set(DISP_DRC_ERROR, 1);
    res_ratio_num = res_ratio_den = r.from;
    design_modified = 0;
    const uint64_t marks = edit_stats_get().marks;
    const std::string before = dump_design();
    std::string named;
    // The check finds all but the clash of component pads beforehand.
    res_ratio_den = r.to;
    EXPECT_EQ(design_rescale_check(&named), std::string(r.names) == "pads" ? 0 : r.error);
    res_ratio_den = r.from;
    EXPECT_EQ(rescale(r.from, r.to), 0);
    res_ratio_den = r.from;
    EXPECT_EQ(dump_design(), before);
    EXPECT_EQ(design_modified, 0);
    EXPECT_EQ(edit_stats_get().marks, marks);
    EXPECT_EQ(host.wait_cursor_depth(), 0);
    EXPECT_TRUE(zt::no_borrowed_bit_left());
    EXPECT_EQ(drc_error_count(), 1);
    EXPECT_EQ(check_item_on(DISP_DRC_ERROR), 1);
    drc_errors_clear();
    EXPECT_EQ(design_rescale_refusal(&named), r.error);
    EXPECT_EQ(named, r.names);
  }
  // The refusal shown names what does not fit.
  host.clear_log();
  design_rescale_refusal_show(ERR_RESCALE_TOO_LARGE.number, "pad code 16");
  ASSERT_EQ(host.warnings().size(), 1u);
  EXPECT_NE(host.warnings()[0].find("Not rescaled: pad code 16 would not fit its field"),
            std::string::npos)
      << host.warnings()[0];
}

// A rescaled design saves and reads back to the same dump.
TEST_F(Rescale, SaveAndReloadAfterARescale) {
  load(zt::test_data_text("designs/full480.ddf"));
  ASSERT_EQ(rescale(1, 3), 1);
  const std::string a = dump_design();
  const std::string path = dir.file("scaled.ddf");
  ASSERT_EQ(ddf_save(path.c_str()), DDF_WRITE_OK);
  design_path = path;
  ASSERT_EQ(ddf_load(), 0) << "line " << ddf_last_error.line;
  EXPECT_EQ(dump_design(), a);
  EXPECT_TRUE(host.warnings().empty());
}

// Seeded random boards of every copper kind, pads and vias of every kind
// and board texts: doubled, the connectivity is unchanged; halved again,
// the dump is the one before; halved first and doubled back, every number
// of the dump is within 1 of the one before, and only odd ones moved.
class RescaleRandom : public Rescale, public ::testing::WithParamInterface<uint32_t> {};

TEST_P(RescaleRandom, UpAndBackAgain) {
  zt::board_builder b = zt::check_tech(4);
  // Outline vertices are kept even: multiples of 4 halve to even values.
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
  zt::random_board(GetParam(), o);
  res_ratio_num = res_ratio_den = 2;
  const std::string before = dump_design();
  const zt::net_groups groups = zt::net_groups_now();
  ASSERT_EQ(rescale(2, 4), 1);
  EXPECT_EQ(std::string(trc_store_check()), "");
  EXPECT_EQ(zt::connectivity_loss(groups, zt::net_groups_now()), "");
  ASSERT_EQ(rescale(4, 2), 1);
  EXPECT_EQ(dump_design(), before);

  // Halved first: the diagonals keep their end points whole, so they and
  // the lines they give are left out of the comparison.
  ASSERT_EQ(rescale(2, 1), 1);
  ASSERT_EQ(rescale(1, 2), 1);
  EXPECT_EQ(std::string(trc_store_check()), "");
  const tokens was = split_numbers(without_diagonals(before)),
               now = split_numbers(without_diagonals(dump_design()));
  ASSERT_EQ(was.words, now.words);
  ASSERT_EQ(was.numbers.size(), now.numbers.size());
  int moved = 0;
  for (size_t i = 0; i < was.numbers.size(); ++i) {
    const long long d = now.numbers[i] - was.numbers[i];
    if (d == 0) continue;
    ++moved;
    const std::string where = was.words[i > 0 ? i - 1 : 0] + "|" + was.words[i];
    EXPECT_EQ(d, 1) << "number " << i << " (" << was.numbers[i] << ") at " << where;
    EXPECT_NE(was.numbers[i] % 2, 0)
        << "number " << i << " (" << was.numbers[i] << ") at " << where;
  }
  EXPECT_GT(moved, 0);
  EXPECT_TRUE(zt::no_borrowed_bit_left());
}

INSTANTIATE_TEST_SUITE_P(Seeds, RescaleRandom, ::testing::Values(1u, 2u, 3u, 4u));
