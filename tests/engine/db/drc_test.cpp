// The clearance check: a table of small boards with known violations between
// the object kinds (checked through the marker dump), the stop-at-first
// mode, the markers and their drawing, and seeded random boards against a
// brute-force test of every pair.
#include "engine/db/drc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/checks/drc_batch.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/pad_sizes.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/router_opts.h"
#include "engine/db/tech.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_dir.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "engine/disp/draw.h"
#include "engine/engine_life.h"
#include "engine/engine_reset.h"
#include "libs/graph/dist.h"
#include "libs/graph/geom.h"
#include "libs/graph/isect.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/random_board.h"
#include "support/engine/recording_device.h"
#include "support/host/scripted_backend.h"

namespace zt {
namespace {

// The checks' small technology, and the text pool for the text cases.
board_builder tech(int layers = 2) {
  board_builder b = check_tech(layers);
  // The 'X' items take their records from this pool through txt_new, so it must be set up before
  // place() runs.
  txt_pool_init();
  return b;
}

// One object of a table board.
struct item {
  char kind;  // H segment, V vector, A arc, P filled rectangle polygon, T/S/v pads, X text
  int layer;
  uint32_t net;
  // The meaning depends on kind. H and V: the ends (a, b) and (c, d). A: centre (a, b), radius c,
  // start d and sweep e in 1/64 degree, so 11520 is half a turn. P: two opposite corners. Pads:
  // position (a, b), with e the rotation of T and S. X: position (a, b).
  int32_t a = 0, b = 0, c = 0, d = 0, e = 0;
};

// What place() stored. One of the three members is filled, and the table test picks the check
// function by looking at text first, then at pad.pad, and takes trc when both are null.
struct placed {
  trc_handle trc{};
  pad_handle pad{};
  txt_rec* text = nullptr;
};

// Stores one item on the board with trace code 0 and returns a handle for checking it. Copper is
// read back with last() right after it is added, before another item can take that place; pad
// handles are copied by value from the pointer pad_new returns.
placed place(board_builder& bb, const item& it) {
  placed p;
  bb.on(it.layer).net(it.net).code(0);
  switch (it.kind) {
    case 'H':
      bb.seg(it.a, it.b, it.c, it.d);
      p.trc = bb.last();
      break;
    case 'V':
      bb.vec(it.a, it.b, it.c, it.d);
      p.trc = bb.last();
      break;
    case 'A':
      bb.arc(it.a, it.b, it.c, it.d, it.e);
      p.trc = bb.last();
      break;
    case 'P':
      // The corners are built from (a, b) and (c, d) and given twice, so that the fill covers the
      // whole outline.
      bb.poly({{it.a, it.b}, {it.c, it.b}, {it.c, it.d}, {it.a, it.d}},
              {{{it.a, it.b}, {it.c, it.b}, {it.c, it.d}, {it.a, it.d}}});
      p.trc = bb.last();
      break;
    case 'T':
    case 'S': {
      // Layer 0 stands for all layers, as the through-hole rows use it; a surface pad names the
      // one layer it lies on.
      const uint32_t mask = it.layer == 0 ? LAYER_MASK_ALL : layer_bit(it.layer);
      pad_handle* h = pad_new(it.a, it.b, fake_cmp(), it.net, it.kind == 'T' ? TH : SMD,
                              static_cast<int16_t>(it.e), 0, 0, mask, 0);
      EXPECT_NE(h, nullptr);
      if (h) p.pad = *h;
      break;
    }
    case 'v': {
      // A via has no component, hence the null pointer. The item's layer is not used: the mask
      // reaches all layers, which is why a via at layer 0 in the table can meet copper on layer 2.
      pad_handle* h =
          pad_new(it.a, it.b, nullptr, it.net, VIA, 0, 0, 0, LAYER_MASK_ALL, PAD_PIN_NONE);
      EXPECT_NE(h, nullptr);
      if (h) p.pad = *h;
      break;
    }
    case 'X': {
      // The item's net plays no part for a text. With a width of 80 per character "AB" is 160
      // wide, and centred on its reference point it reaches 80 to either side, which the text rows
      // of the table count on.
      txt_rec* t = txt_new();
      t->x = it.a;
      t->y = it.b;
      t->height = 100;
      t->width = 80;
      t->line = 100;
      t->layer = static_cast<uint8_t>(it.layer);
      txt_set_text(t, "AB");
      txt_insert(t);
      p.text = t;
      break;
    }
    default:
      // This does not end the test: an empty result goes back to the caller, with all three
      // handles null.
      ADD_FAILURE() << "kind " << it.kind;
  }
  return p;
}

// One board of the table: the objects around, the object whose check is run, and what that check
// must answer and mark.
struct drc_row {
  const char* name;
  item checked;
  std::vector<item> others;
  // Sets the batch flag for the check. Polygons count only with it, so the same board can pass
  // with false and fail with true.
  bool batch;
  int clear;          // the check's answer
  // Compared as a whole, so the order of the markers, newest first, and the result bits count too.
  // A null pointer asks only for at least one marker.
  const char* marks;  // the marker dump
};

// Trace code 0 everywhere: width 20, clearance 10.
const drc_row rows[] = {
    // Copper against copper: (20 + 20 + 1) / 2 + 10 = 30.
    {"seg_seg_other_net_29",
     {'H', 1, 1, 0, 0, 1000, 0},
     {{'H', 1, 2, 0, 29, 1000, 29}},
     false,
     0,
     "MARK (0,29)\nMARKS count=1 drawn=0 result=2 inherit=-2\n"},
    {"seg_seg_other_net_30",
     {'H', 1, 1, 0, 0, 1000, 0},
     {{'H', 1, 2, 0, 30, 1000, 30}},
     false,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
    {"seg_seg_same_net",
     {'H', 1, 1, 0, 0, 1000, 0},
     {{'H', 1, 1, 0, 5, 1000, 5}},
     false,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
    {"seg_seg_other_layer",
     {'H', 1, 1, 0, 0, 1000, 0},
     {{'H', 2, 2, 0, 0, 1000, 0}},
     false,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
    {"seg_vec_crossing",
     {'H', 1, 1, 0, 0, 1000, 0},
     {{'V', 1, 2, 100, -100, 300, 100}},
     false,
     0,
     "MARK (200,0)\nMARKS count=1 drawn=0 result=2 inherit=-2\n"},
    {"vec_seg_crossing",
     {'V', 1, 2, 100, -100, 300, 100},
     {{'H', 1, 1, 0, 0, 1000, 0}},
     false,
     0,
     "MARK (200,0)\nMARKS count=1 drawn=0 result=2 inherit=-2\n"},
    {"seg_arc_crossing",
     {'H', 1, 1, -1000, 0, 1000, 0},
     {{'A', 1, 2, 0, 0, 100, 0, 11520}},
     false,
     0,
     "MARK (-100,0)\nMARK (100,0)\nMARKS count=2 drawn=0 result=2 inherit=-2\n"},
    {"arc_arc_apart_31",
     {'A', 1, 1, 0, 0, 100, 0, 23040},
     {{'A', 1, 2, 231, 0, 100, 0, 23040}},
     false,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
    // Polygons count only in the batch check; inside other-net copper
    // violates, inside own-net copper does not.
    {"seg_in_other_poly_online",
     {'H', 1, 1, 100, 100, 200, 100},
     {{'P', 1, 2, 0, 0, 1000, 1000}},
     false,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
    {"seg_in_other_poly_batch",
     {'H', 1, 1, 100, 100, 200, 100},
     {{'P', 1, 2, 0, 0, 1000, 1000}},
     true,
     0,
     "MARK (200,100)\nMARK (100,100)\nMARKS count=2 drawn=0 result=2 inherit=-2\n"},
    {"seg_in_own_poly_batch",
     {'H', 1, 1, 100, 100, 200, 100},
     {{'P', 1, 1, 0, 0, 1000, 1000}},
     true,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
    {"poly_checked_online_passes",
     {'P', 1, 1, 0, 0, 100, 100},
     {{'H', 1, 2, 0, 50, 100, 50}},
     false,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
    // Copper against pads: round TH r = 30, L = 30 + 10 + 10 = 50.
    {"seg_th_45",
     {'H', 1, 1, -100, 0, 100, 0},
     {{'T', 0, 2, 0, 45}},
     false,
     0,
     "MARK (0,0)\nMARKS count=1 drawn=0 result=1 inherit=2\n"},
    {"seg_th_50",
     {'H', 1, 1, -100, 0, 100, 0},
     {{'T', 0, 2, 0, 50}},
     false,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
    {"seg_th_same_net",
     {'H', 1, 1, -100, 0, 100, 0},
     {{'T', 0, 1, 0, 20}},
     false,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
    // SMD box y +-15, r = 0, L = 0 + 10 + max(10, 8) = 20.
    {"seg_smd_19",
     {'H', 1, 1, -100, 0, 100, 0},
     {{'S', 1, 2, 50, 34}},
     false,
     0,
     "MARK (50,0)\nMARKS count=1 drawn=0 result=1 inherit=2\n"},
    {"seg_smd_20",
     {'H', 1, 1, -100, 0, 100, 0},
     {{'S', 1, 2, 50, 35}},
     false,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
    {"seg_smd_other_side",
     {'H', 2, 1, -100, 0, 100, 0},
     {{'S', 1, 2, 50, 0}},
     false,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
    // Via r = 20, L = 20 + 10 + 10 = 40.
    {"seg_via_39",
     {'H', 2, 1, -100, 0, 100, 0},
     {{'v', 0, 2, -100, -39}},
     false,
     0,
     "MARK (-100,0)\nMARKS count=1 drawn=0 result=1 inherit=2\n"},
    {"seg_via_40",
     {'H', 2, 1, -100, 0, 100, 0},
     {{'v', 0, 2, -100, -40}},
     false,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
    // A netless segment over pads of two nets.
    {"netless_two_nets",
     {'H', 1, NO_NET, -300, 0, 300, 0},
     {{'T', 0, 2, -200, 0}, {'T', 0, 3, 200, 0}},
     false,
     0,
     "MARK (-200,0)\nMARK (200,0)\nMARKS count=2 drawn=0 result=1 inherit=-3\n"},
    // Copper against a text on its layer, not on another.
    {"seg_text",
     {'H', 1, 1, -1000, 0, 1000, 0},
     {{'X', 1, 0, 0, 30}},
     false,
     0,
     "MARK (0,0)\nMARKS count=1 drawn=0 result=8 inherit=-2\n"},
    {"seg_text_other_layer",
     {'H', 1, 1, -1000, 0, 1000, 0},
     {{'X', 2, 0, 0, 30}},
     false,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
    // Pads: two TH of different nets: r_a + r_b + max C = 70.
    {"th_th_69",
     {'T', 0, 1, 0, 0},
     {{'T', 0, 2, 69, 0}},
     false,
     0,
     "MARK (69,0)\nMARKS count=1 drawn=0 result=0 inherit=-2\n"},
    {"th_th_70",
     {'T', 0, 1, 0, 0},
     {{'T', 0, 2, 0, 70}},
     false,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
    {"th_th_70_left",
     {'T', 0, 1, 0, 0},
     {{'T', 0, 2, -69, 0}},
     false,
     0,
     "MARK (-69,0)\nMARKS count=1 drawn=0 result=0 inherit=-2\n"},
    // Via r = 20 against the SMD box 15 high: 20 + 0 + max(6, 8) = 28.
    {"via_smd_27",
     {'v', 0, 1, 0, 0},
     {{'S', 2, 2, 0, 42}},
     false,
     0,
     "MARK (0,42)\nMARKS count=1 drawn=0 result=0 inherit=-2\n"},
    {"via_smd_28",
     {'v', 0, 1, 0, 0},
     {{'S', 2, 2, 0, 43}},
     false,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
    {"via_smd_other_side_only",
     {'v', 0, 1, 0, 0, 0},
     {{'S', 1, 2, 0, 42}},
     false,
     0,
     "MARK (0,42)\nMARKS count=1 drawn=0 result=0 inherit=-2\n"},
    {"pad_seg",
     {'S', 1, 1, 0, 0},
     {{'H', 1, 2, -100, 30, 100, 30}},
     false,
     0,
     "MARK (0,0)\nMARKS count=1 drawn=0 result=0 inherit=-2\n"},
    {"pad_seg_clear",
     {'S', 1, 1, 0, 0},
     {{'H', 1, 2, -100, 35, 100, 35}},
     false,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
    {"pad_text",
     {'S', 1, 1, 0, 0},
     {{'X', 1, 0, 0, 60}},
     false,
     0,
     "MARK (0,0)\nMARKS count=1 drawn=0 result=0 inherit=-2\n"},
    {"turned_pad_pad",
     {'S', 1, 1, 0, 0, 0, 0, 1920},
     {{'S', 1, 2, 70, 40}},
     false,
     0,
     "MARK (70,40)\nMARKS count=1 drawn=0 result=0 inherit=-2\n"},
    // Texts.
    // The text's box is the text as drawn, centred on its reference point:
    // "AB" 160 wide reaches x = 80 (+ half the stroke).
    {"text_pad", {'X', 1, 0, 0, 0}, {{'T', 0, 2, 110, 0}}, false, 0, nullptr},
    {"text_pad_beside",
     {'X', 1, 0, 0, 0},
     {{'T', 0, 2, 180, 0}},
     false,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
    {"text_pad_far",
     {'X', 1, 0, 0, 0},
     {{'T', 0, 2, 400, 0}},
     false,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
    {"text_seg",
     {'X', 1, 0, 0, 0},
     {{'H', 1, 2, -1000, 0, 1000, 0}},
     false,
     0,
     "MARK (0,0)\nMARKS count=1 drawn=0 result=0 inherit=-2\n"},
    {"text_layer_0",
     {'X', 0, 0, 0, 0},
     {{'H', 1, 2, -1000, 0, 1000, 0}},
     false,
     1,
     "MARKS count=0 drawn=0 result=0 inherit=-2\n"},
};

// The case by its name in test output.
void PrintTo(const drc_row& c, std::ostream* os) { *os << c.name; }

class DrcTableTest : public ::testing::TestWithParam<drc_row> {};

TEST_P(DrcTableTest, FindsExactlyTheViolations) {
  const drc_row& r = GetParam();
  auto b = tech();
  // The checked object goes onto the board after the others. Since it is stored there as well, a
  // row that expects no marker also shows that the object does not violate against itself.
  for (const item& o : r.others) place(b, o);
  const placed c = place(b, r.checked);
  drc_batch_running_set(r.batch ? 1 : 0);
  int clear;
  if (c.text)
    clear = drc_check_txt(c.text, 1);
  else if (c.pad.pad)
    clear = drc_check_pad(&c.pad, 1);
  else
    clear = drc_check_trc(&c.trc);
  EXPECT_EQ(clear, r.clear);
  // Rows without a dump still have to leave a marker; this is for violations whose exact marker
  // position the table does not fix.
  if (r.marks) {
    EXPECT_EQ(dump_markers(), r.marks);
  } else {
    EXPECT_GT(list_count(drc_marks()), 0);
  }
  // The flag is global. Left at 1 it would make polygons count in the tests that run later in the
  // same process.
  drc_batch_running_set(0);
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Boards, DrcTableTest, ::testing::ValuesIn(rows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DrcTest, StopAtFirstWhileRoutingOrDragging) {
  auto b = tech();
  // Both objects violate against the trace along y = 0: the pad at 45 lies inside its limit of 50,
  // the trace at 25 inside its limit of 30. A check that stops early therefore gives a different
  // result from one that goes on to the copper.
  place(b, {'T', 0, 2, 0, 45});
  place(b, {'H', 1, 3, -100, 25, 100, 25});
  for (int mode = 0; mode < 2; ++mode) {
    // One flag at a time, so that routing and dragging are each shown to stop the check without
    // the other.
    autoroute_flag = mode == 0 ? 1 : 0;
    trc_drag_active_set(mode == 1 ? 1 : 0);
    EXPECT_EQ(drc_check_seg(-100, 0, 100, 0, 1, 1, 0), 0);
    EXPECT_EQ(drc_result_get(), DRC_PADS);  // the pad stage stopped the check
    EXPECT_EQ(drc_marks(), nullptr);
  }
  autoroute_flag = 0;
  trc_drag_active_set(0);
  // Collecting: both stages.
  EXPECT_EQ(drc_check_seg(-100, 0, 100, 0, 1, 1, 0), 0);
  EXPECT_EQ(drc_result_get(), DRC_PADS | DRC_COPPER);
  EXPECT_EQ(list_count(drc_marks()), 2);
  // The batch report takes the list over.
  trc_handle* t = trc_make_seg(-100, 0, 100, 0, 1, 1, 0, 0);
  // The returned list now belongs to the caller, who frees it with drc_marks_free; drc_marks()
  // answers null from then on.
  drc_mark* list = drc_report_obj(t);
  trc_free_seg(t);
  EXPECT_EQ(list_count(list), 2);
  EXPECT_EQ(drc_marks(), nullptr);
  drc_marks_free(list);
}

// Both neighbours are 69 away, inside the limit of 70. With the last argument 0 the check gives
// its verdict and leaves no marker; with 1 it goes on and marks both pads.
TEST(DrcTest, PadChecksStopWithoutCollect) {
  auto b = tech();
  const placed p = place(b, {'T', 0, 1, 0, 0});
  place(b, {'T', 0, 2, 69, 0});
  place(b, {'T', 0, 2, -69, 0});
  EXPECT_EQ(drc_check_pad(&p.pad, 0), 0);
  EXPECT_EQ(drc_marks(), nullptr);
  EXPECT_EQ(drc_check_pad(&p.pad, 1), 0);
  EXPECT_EQ(list_count(drc_marks()), 2);
}

// The outline clearance keeps copper on the board away from the edge; copper
// that reaches across the edge or lies beyond it fails whatever the
// clearance, 0 included. Code 0 is 20 wide (clearance 10), the via round
// with radius 20.
TEST(DrcTest, BoardOutlineClearanceAndCopperBeyondTheEdge) {
  auto b = tech();
  // The outline's copy on layer 33 (trace code 33): the rectangle
  // (-1000, -1000)-(1000, 1000) with a notch from the top edge down to y =
  // 500 between x = -200 and 200.
  const std::vector<std::pair<int32_t, int32_t>> edge = {
      {-1000, -1000}, {1000, -1000}, {1000, 1000},  {200, 1000},   {200, 500},
      {-200, 500},    {-200, 1000},  {-1000, 1000}, {-1000, -1000}};
  // Nine points give eight segments; the first point is repeated at the end to close the outline.
  for (size_t i = 1; i < edge.size(); ++i)
    trc_insert_seg(edge[i - 1].first, edge[i - 1].second, edge[i].first, edge[i].second,
                   LAYER_BOARD, ANY_NET, TRC_CODE_BOARD, 0);
  // The positions follow from the half width 10 and the via radius 20. A trace at y = 985 reaches
  // 995, 5 short of the edge at 1000: clear at clearance 0, too near at 20. At 990 it just touches
  // and still passes at 0; at 991 it reaches 1001 and fails at both. A via at 980 touches, and one
  // at 990 reaches across.
  struct probe {
    const char* what;
    char kind;  // S segment, A arc (a, b centre, c radius, a half turn up), V via
    int32_t a, b, c, d;
    int clear0, clear20;  // the check's answer at outline clearance 0 and 20
  } probes[] = {
      {"well inside", 'S', -100, 0, 100, 0, 1, 1},
      {"its edge 5 from the outline", 'S', 300, 985, 600, 985, 1, 0},
      {"its edge on the outline", 'S', 300, 990, 600, 990, 1, 0},
      {"reaching 1 across", 'S', 300, 991, 600, 991, 0, 0},
      {"crossing the outline", 'S', 500, 900, 500, 1100, 0, 0},
      {"wholly beyond, far from it", 'S', -100, 1500, 100, 1500, 0, 0},
      {"in the notch", 'S', -100, 700, 100, 700, 0, 0},
      {"below the notch", 'S', -100, 475, 100, 475, 1, 0},
      {"a diagonal out of a corner", 'S', 900, 900, 1100, 1100, 0, 0},
      {"an arc beyond", 'A', 0, 1500, 100, 0, 0, 0},
      {"an arc inside", 'A', 0, 0, 100, 0, 1, 1},
      {"a via inside", 'V', 0, 0, 0, 0, 1, 1},
      {"a via touching the edge from inside", 'V', 500, 980, 0, 0, 1, 0},
      {"a via across the edge", 'V', 500, 990, 0, 0, 0, 0},
      {"a via in the notch", 'V', 0, 800, 0, 0, 0, 0},
      {"a via beyond", 'V', 0, 3000, 0, 0, 0, 0},
  };
  for (const int32_t clearance : {0, 20}) {
    // Only the table entry changes between the two runs; the outline traces stay on the board and
    // serve both clearances.
    trc_size_tab[TRC_BOARD_CLEARANCE] = clearance;
    for (const probe& p : probes) {
      SCOPED_TRACE(std::string(p.what) + ", outline clearance " + std::to_string(clearance));
      const int want = clearance ? p.clear20 : p.clear0;
      int got = 0;
      if (p.kind == 'S') {
        got = drc_check_seg(p.a, p.b, p.c, p.d, 1, 1, 0);
        // Nothing but the outline is on the board, so a failing trace must report the board bit
        // and no other.
        EXPECT_EQ(drc_result_get(), want ? 0 : DRC_BOARD);
      } else if (p.kind == 'A') {
        // drc_check_trc takes a handle, so the arc is stored for its own probe. It is removed
        // right after the check, or the later probes would run with it on the board.
        b.on(1).net(1).arc(p.a, p.b, p.c, 0, ANGLE_180);
        trc_handle h = b.last();
        got = drc_check_trc(&h);
        EXPECT_EQ(drc_result_get(), want ? 0 : DRC_BOARD);
        ASSERT_TRUE(trc_remove(&h));
      } else {
        got = drc_check_via(p.a, p.b, 1, VIA, 0, LAYER_MASK_ALL, 0, 1);
      }
      EXPECT_EQ(got, want);
      // A failing check leaves its markers (none while the router runs).
      EXPECT_EQ(drc_marks() != nullptr, want == 0);
      // The arc is already off the board. Segments and vias are checked a second time with the
      // router's flag set: the verdict must stay the same, but no marker may be left.
      if (p.kind == 'A') continue;
      autoroute_flag = 1;
      if (p.kind == 'S')
        EXPECT_EQ(drc_check_seg(p.a, p.b, p.c, p.d, 1, 1, 0), want);
      else
        EXPECT_EQ(drc_check_via(p.a, p.b, 1, VIA, 0, LAYER_MASK_ALL, 0, 0), want);
      EXPECT_EQ(drc_marks(), nullptr);
      // The next probe expects markers from its first check, which the router's flag would
      // suppress.
      autoroute_flag = 0;
    }
  }
}

TEST(DrcTest, ViaRefusedNearComponentsWhileAutorouting) {
  auto b = tech();
  // A component with a single through-hole pad at its origin, placed far from (0, 0), so the vias
  // tried at (0, 0) are not near it.
  b.shape({"R", {{"1", TH, 0, 0}}, {}, {}, {}});
  b.component("R1", "R", 5000, 5000);
  EXPECT_EQ(drc_check_via(0, 0, 1, VIA, 0, LAYER_MASK_ALL, 0, 1), 1);
  autoroute_flag = 1;
  EXPECT_EQ(drc_check_via(0, 0, 1, VIA, 0, LAYER_MASK_ALL, 0, 1), 1);
  // The refusal is tried with the router's flag and this mode bit both set; the flag alone has
  // just let the via at (0, 0) pass. The bit is added here and removed below by masks, which
  // leaves the other mode bits as they were.
  route_mode |= ROUTE_NO_VIAS_NEAR_CMP;
  EXPECT_EQ(drc_check_via(5000, 5000, 1, VIA, 0, LAYER_MASK_ALL, 0, 1), 0);
  EXPECT_EQ(drc_marks(), nullptr);
  // Away from every component the via is checked as usual.
  EXPECT_EQ(drc_check_via(0, 0, 1, VIA, 0, LAYER_MASK_ALL, 0, 1), 1);
  autoroute_flag = 0;
  route_mode &= ~ROUTE_NO_VIAS_NEAR_CMP;
}

TEST(DrcTest, OutsideTheWorkingArea) {
  auto b = tech();
  // The far end lies exactly on the border at 27000, which still counts as inside. The 20 wide
  // trace reaches past it, so it is the centre line that is measured, not the copper's edge.
  trc_handle* in = trc_make_seg(26990, 0, 27000, 0, 1, 1, 0, 0);
  EXPECT_EQ(trc_outside_area(in, 0, 0, 0, 0, 0), 0);
  // The arguments after the handle are a pivot, a shift and an angle. Shifted by 1 the end comes
  // to 27001 and is outside.
  EXPECT_EQ(trc_outside_area(in, 0, 0, 1, 0, 0), 1);
  EXPECT_EQ(trc_outside_area(in, 0, 0, 0, 0, 11520), 0);  // half a turn about (0, 0)
  // Half a turn about x = -100 takes 27000 to 2 * -100 - 27000 = -27200, beyond the border; about
  // 0 it lands on -27000, which is still inside.
  EXPECT_EQ(trc_outside_area(in, -100, 0, 0, 0, 11520), 1);
  trc_free_seg(in);
  // One unit too far fails the check, and no marker is left to show where.
  EXPECT_EQ(drc_check_seg(26990, 0, 27001, 0, 1, 1, 0), 0);
  EXPECT_EQ(drc_marks(), nullptr);
  // The handle has no pad record behind it, so the answer can rest on its position alone. It sits
  // in a corner of the area, and a shift of 1 in y is enough to leave it.
  pad_handle pad{PAD_TAG, -27000, 27000, 0, nullptr};
  EXPECT_EQ(pad_outside_area(&pad, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(pad_outside_area(&pad, 0, 0, 0, 1, 0), 1);
  txt_rec* t = txt_new();
  t->x = 26000;
  txt_set_text(t, "AB");
  // The shift of 800 brings the reference point to 26800. With 1000 it comes to 27000, on the
  // border itself, and the part of the text that extends beyond the point lies outside.
  EXPECT_EQ(txt_outside_area(t, 0, 0, 800, 0, 0), 0);
  EXPECT_EQ(txt_outside_area(t, 0, 0, 1000, 0, 0), 1);
  txt_delete(t);
}

// A board text is checked as the display draws it: centred on its reference
// point. Traces along each side of the drawn strokes, at exactly the allowed
// distance, are clear; one unit further in they are not. (Measured with the
// text's left end at the reference point and united with its half turn, the
// box was twice the text's width and height.)
TEST(DrcTextTest, TheBoxCheckedIsTheTextDrawn) {
  zt::scripted_backend host;
  zt::recording_device rec;
  engine_start();  // the stroke font
  rec.install();
  // The table holds width and clearance in pairs: entry 2 * code is the width and 2 * code + 1 the
  // clearance. They are written directly here, and tech_changed() follows once both are in place.
  trc_size_tab[0] = 20;  // trace code 0: width 20, clearance 10
  trc_size_tab[1] = 10;
  tech_changed();
  constexpr int32_t L = 10 + 10;  // half the trace width + its clearance
  struct row {
    int layer;
    int16_t rot;
  } rows[] = {{1, 0}, {2, 0}, {1, ANGLE_90}, {2, ANGLE_45}};
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << "layer " << r.layer << " rot " << r.rot);
    txt_rec* t = txt_new();
    t->x = 1000;
    t->y = 500;
    t->height = 72;
    t->width = 72;
    t->line = 133;
    t->rot = r.rot;
    t->layer = static_cast<uint8_t>(r.layer);
    txt_set_text(t, "TEXTE");
    txt_insert(t);
    // The drawn extent: every stroke with half its width around it.
    rec.clear();
    txt_draw(t);
    ASSERT_FALSE(rec.calls.empty());
    // Starting from the opposite extremes lets the first stroke replace all four values. They are
    // 64 bits wide, so adding or taking off a half width cannot overflow.
    int64_t x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
    for (const recorded_call& c : rec.calls) {
      // For a line, v[0] to v[3] are its ends and v[4] its width. Other recorded calls are taken
      // without a width around them.
      const int64_t half = c.kind == 'l' ? c.v[4] / 2 : 0;
      x1 = std::min<int64_t>({x1, c.v[0] - half, c.v[2] - half});
      x2 = std::max<int64_t>({x2, c.v[0] + half, c.v[2] + half});
      y1 = std::min<int64_t>({y1, c.v[1] - half, c.v[3] - half});
      y2 = std::max<int64_t>({y2, c.v[1] + half, c.v[3] + half});
    }
    // The strokes' half widths round up by at most one unit.
    auto clear_at = [&](int64_t gap) {
      // Runs one trace along each side of the drawn extent, its centre line `gap` away. Each is
      // 500 longer than the text at both ends, so it is the trace's side that comes near the text
      // and not an end. The four answers come in the order above, below, left, right.
      const auto g = static_cast<int32_t>(gap);
      const int32_t lx = static_cast<int32_t>(x1), hx = static_cast<int32_t>(x2);
      const int32_t ly = static_cast<int32_t>(y1), hy = static_cast<int32_t>(y2);
      return std::array<int, 4>{
          drc_check_seg(lx - 500, hy + g, hx + 500, hy + g, r.layer, 1, 0),  // above
          drc_check_seg(lx - 500, ly - g, hx + 500, ly - g, r.layer, 1, 0),  // below
          drc_check_seg(lx - g, ly - 500, lx - g, hy + 500, r.layer, 1, 0),  // left
          drc_check_seg(hx + g, ly - 500, hx + g, hy + 500, r.layer, 1, 0),  // right
      };
    };
    // The trace needs L = 20: half its width, 10, and its clearance, 10. At 21 all four sides are
    // clear and at 19 none is, which pins the checked box to the drawn one from both directions.
    EXPECT_EQ(clear_at(L + 1), (std::array<int, 4>{1, 1, 1, 1}));
    EXPECT_EQ(clear_at(L - 1), (std::array<int, 4>{0, 0, 0, 0}));
    // On the other copper layer the text is no obstacle.
    EXPECT_EQ(drc_check_seg(1000, 500, 1100, 500, 3 - r.layer, 1, 0), 1);
    // The next row puts its text at the same place; without this both texts would be on the board
    // and the traces would be measured against the wrong one.
    txt_delete(t);
  }
  engine_exit(0);
}

// ---- Markers ------------------------------------------------------------------------------

struct circle_call {
  // One call of the circle hook. The comparison covers all five fields, so the expected lists also
  // fix the colour, the raster operation and the order of the calls.
  int32_t x, y, r;
  int colour, rop;
  bool operator==(const circle_call& o) const {
    return x == o.x && y == o.y && r == o.r && colour == o.colour && rop == o.rop;
  }
};
// The hooks are lambdas without captures, so the calls they record and the scale they answer are
// kept out here, where the test can reach them too.
std::vector<circle_call> circles;
double scale = 1.0;

// The limit of 2 applies to each axis by itself: (102, 98) is off by 2 in both and is dropped,
// while (103, 100) is off by 3 in x and stays. The dump lists the newest marker first.
TEST(DrcMarksTest, DeduplicatedWithinTwoUnits) {
  drc_mark_add(100, 100);
  drc_mark_add(102, 98);
  drc_mark_add(103, 100);
  EXPECT_EQ(dump_markers(),
            "MARK (103,100)\nMARK (100,100)\nMARKS count=2 drawn=0 result=0 inherit=-2\n");
}

// Thousands of markers in one list (one check of a large polygon), with
// many near ones and negative positions: the same list as the plain search
// of every marker gives, also after a clear starts a new list.
TEST(DrcMarksTest, LongListsKeepTheMarkersOfThePlainSearch) {
  std::mt19937 rng(5);
  std::uniform_int_distribution<int32_t> c(-300, 300);
  // The second and third round start from a cleared list, so positions remembered from an earlier
  // round would show up as missing markers.
  for (int round = 0; round < 3; ++round) {
    std::vector<std::pair<int32_t, int32_t>> want;  // newest first
    for (int i = 0; i < 3000; ++i) {
      const int32_t x = c(rng), y = c(rng);
      // Compares with the markers that were kept, not with those dropped: of x = 100, 102 and 103
      // on one line, 102 is dropped because of 100, but 103 stays although 102 was near it.
      const bool near = std::any_of(want.begin(), want.end(), [&](const auto& m) {
        return std::abs(m.first - x) <= 2 && std::abs(m.second - y) <= 2;
      });
      // Put in at the front, since the marker list is read newest first and the two are compared
      // element by element.
      if (!near) want.insert(want.begin(), {x, y});
      drc_mark_add(x, y);
    }
    std::vector<std::pair<int32_t, int32_t>> got;
    for (const drc_mark* m = drc_marks(); m; m = m->next) got.push_back({m->x, m->y});
    ASSERT_EQ(got, want) << "round " << round;
    drc_marks_clear();
  }
}

TEST(DrcMarksTest, DrawThenClearTakesThemOff) {
  circles.clear();
  drc_draw_hooks h;
  h.circle = [](int32_t x, int32_t y, int32_t r, int colour, int rop) {
    circles.push_back({x, y, r, colour, rop});
  };
  h.view_scale = [] { return scale; };
  drc_draw_hooks_set(h);
  drc_mark_add(10, 10);
  drc_mark_add(50, 50);
  // The scale must be set before drawing, as the radius depends on it: 17 is expected at 2.5, and
  // the minimum of 7 at 0.5 further down.
  scale = 2.5;
  drc_marks_draw();
  EXPECT_EQ(drc_marks_drawn(), 1);
  drc_marks_clear();
  EXPECT_EQ(drc_marks_drawn(), 0);
  EXPECT_EQ(drc_marks(), nullptr);
  // Clearing repeats the same circles in the same order with raster operation 3 in place of 1,
  // which takes them off the display.
  const std::vector<circle_call> want = {
      {50, 50, 17, 15, 1}, {10, 10, 17, 15, 1}, {50, 50, 17, 15, 3}, {10, 10, 17, 15, 3}};
  EXPECT_EQ(circles, want);
  // A check while markers are drawn takes them off before freeing them.
  circles.clear();
  scale = 0.5;  // radius at least 7
  drc_mark_add(1, 2);
  drc_marks_draw();
  auto b = tech();
  drc_check_seg(0, 0, 10, 0, 1, 1, 0);
  EXPECT_EQ(circles, (std::vector<circle_call>{{1, 2, 7, 15, 1}, {1, 2, 7, 15, 3}}));
  EXPECT_EQ(drc_marks_drawn(), 0);
}

// ---- Random boards against every pair ---------------------------------------------------

struct pnt {
  int32_t x, y;
};

// Every expected point has a marker within 2 units and every marker an
// expected point within 2 units.
bool same_marks(const std::vector<pnt>& want) {
  // Looks both ways, so neither a missing marker nor one too many gets through; with nothing
  // expected the list must be empty. The numbers are not compared, because a marker within 2 units
  // of an earlier one is dropped and several expected points may share a marker.
  std::vector<pnt> got;
  for (const drc_mark* m = drc_marks(); m; m = m->next) got.push_back({m->x, m->y});
  auto near = [](const pnt& a, const pnt& b) {
    return std::abs(a.x - b.x) <= 2 && std::abs(a.y - b.y) <= 2;
  };
  for (const pnt& w : want)
    if (std::none_of(got.begin(), got.end(), [&](const pnt& g) { return near(g, w); }))
      return false;
  for (const pnt& g : got)
    if (std::none_of(want.begin(), want.end(), [&](const pnt& w) { return near(g, w); }))
      return false;
  return true;
}

void random_board(uint32_t seed) {
  random_board_options o;
  o.texts = 6;
  o.th = TH;
  o.smd = SMD;
  o.via = VIA;
  o.cmp = fake_cmp();
  // The qualified name picks the shared board generator and not this function of the same name.
  zt::random_board(seed, o);
}

// Squared distance between a copper object and a box, by the geometry
// functions: 0 when they touch or the object lies inside (a polygon also
// when its copper holds the box's centre).
int64_t box_distance2(const trc_handle& h, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                      int64_t limit) {
  gbox* box = box_new(x1, y1, x2, y2);
  int64_t d = NO_DIST;
  // The low seven bits hold the kind of copper; the bit above them must be masked off before the
  // comparisons.
  const int kind = h.kind & 0x7F;
  if (kind == TRC_ARC) {
    const garc* a = static_cast<const trc_arc*>(h.rec)->arc;
    // Overlap is asked first, and the distance is measured only when arc and box are apart.
    // Segments are handled the same way below.
    d = arc_box_overlap(a, box) ? 0 : arc_box_dist2(a, box);
  } else if (kind == TRC_POLY) {
    const auto* p = static_cast<const trc_poly*>(h.rec);
    // The centre of the box stands for the whole box: if copper covers it, the distance is 0 even
    // when no polygon edge is near. `limit` is handed on for polygons only and must fit 32 bits.
    if (pnt_in_poly_list(static_cast<int32_t>((int64_t{x1} + x2) / 2),
                         static_cast<int32_t>((int64_t{y1} + y2) / 2), p->outline, p->fill))
      d = 0;
    else
      d = poly_box_dist(p->fill, box, static_cast<int32_t>(limit));
  } else {
    // Makes a temporary segment from the trace, which has to be freed here, like the box below.
    gseg* s = trc_to_seg(&h);
    d = seg_box_overlap(s, box) ? 0 : seg_box_dist2(s, box);
    seg_free(s);
  }
  box_free(box);
  return d;
}

class DrcRandomTest : public ::testing::TestWithParam<uint32_t> {};

TEST_P(DrcRandomTest, ViolationsAgreeWithEveryPairTested) {
  auto b = tech();
  random_board(GetParam());
  // Needed before any check, since polygons count only in the batch check and the expected lists
  // below include them.
  drc_batch_running_set(1);
  std::vector<trc_handle> copper;
  // The handles are copied into a list first, so that each object can then be tested against all
  // the others in plain nested loops.
  trc_for_each(
      0, TRC_ALL,
      [](trc_handle* h, void* c) {
        static_cast<std::vector<trc_handle>*>(c)->push_back(*h);
        return 0;
      },
      &copper);
  // This callback gets a null context and captures nothing, so it can reach the list only because
  // it is static. It therefore outlives the test and has to be emptied for each seed.
  static std::vector<pad_handle> pads;
  pads.clear();
  pad_for_each(
      [](pad_handle* h, void*) {
        pads.push_back(*h);
        return 0;
      },
      nullptr);
  int violations = 0;
  for (const trc_handle& h : copper) {
    std::vector<pnt> want;
    int bits = 0;
    for (const pad_handle& p : pads) {
      if (trc_pad_relation(&h, &p) != REL_VIOLATION) continue;
      int32_t x = p.x, y = p.y;
      // The marker belongs on the copper, at its nearest point to the pad's centre. For a polygon
      // the pad's centre itself is kept.
      if ((h.kind & 0x7F) != TRC_POLY) trc_nearest_pnt(&h, &x, &y);
      want.push_back({x, y});
      bits |= DRC_PADS;
    }
    for (const trc_handle& o : copper) {
      // Comparing nets also leaves out the object itself, which is in the list too.
      if (o.layer != h.layer || o.rec->net == h.rec->net) continue;
      if (trc_overlap(&o, &h) != REL_VIOLATION) continue;
      // Two pieces of copper can come too close at several places, and each contact point needs
      // its marker. The list is the caller's to free.
      gpnt* pts = trc_contact_points(&o, &h);
      for (const gpnt* q = pts; q; q = q->next) want.push_back({q->x, q->y});
      pnt_free_list(&pts);
      bits |= DRC_COPPER;
    }
    for (const txt_rec* t = txt_list; t; t = t->next) {
      if (t->layer != h.layer) continue;
      // Half the trace width plus its clearance: for width 20 and clearance 10 this is 21 / 2 + 10
      // = 20 in whole numbers. Distances are compared squared, and one equal to the limit passes.
      const int64_t limit = int64_t{(trc_obj_width(&h) + 1) / 2} + trc_obj_clearance(&h);
      int32_t x1, y1, x2, y2;
      drc_text_box(t, &x1, &y1, &x2, &y2);
      if (box_distance2(h, x1, y1, x2, y2, limit) >= limit * limit) continue;
      int32_t x = t->x, y = t->y;
      if ((h.kind & 0x7F) != TRC_POLY) trc_nearest_pnt(&h, &x, &y);
      want.push_back({x, y});
      bits |= DRC_TEXTS;
    }
    EXPECT_EQ(drc_check_trc(&h), bits == 0 ? 1 : 0);
    // The bits must match exactly, so a violation found by the wrong stage fails here even if the
    // verdict is right.
    EXPECT_EQ(drc_result_get(), bits) << "kind " << int{h.kind} << " layer " << h.layer;
    EXPECT_TRUE(same_marks(want)) << "kind " << int{h.kind} << " layer " << h.layer;
    violations += bits != 0;
  }
  for (const pad_handle& p : pads) {
    std::vector<pnt> want;
    // A pad too close to this one is marked at the other pad's centre.
    for (const pad_handle& o : pads)
      if (pad_pad_relation(&p, &o) == 1) want.push_back({o.x, o.y});
    // Copper and texts do not get markers of their own: however many are too close, one marker at
    // this pad's centre is expected, so a flag is enough.
    bool copper_hit = false;
    for (const trc_handle& h : copper) {
      if (!pad_on_layer(p.pad, static_cast<int>(h.layer), 1)) continue;
      // A component pad without a hole counts only on the layers in its mask; with a hole it
      // counts even where the mask lacks the layer.
      if (p.pad->cmp && !(p.pad->mask & layer_bit(static_cast<int>(h.layer))) &&
          pad_hole_radius(p.pad->code) == 0)
        continue;
      if (trc_pad_relation(&h, &p) == REL_VIOLATION) copper_hit = true;
    }
    for (const txt_rec* t = txt_list; t; t = t->next) {
      const int tl = t->layer;
      if (tl < 1 || tl > num_layers) continue;
      // For a component pad a hole or the mask decides whether it meets the text's layer, for a
      // via the layers of its type.
      const bool on = p.pad->cmp
                          ? (pad_hole_radius(p.pad->code) > 0 || (p.pad->mask & layer_bit(tl)))
                          : (via_type_to_mask(p.pad->via_type) & layer_bit(tl)) != 0;
      if (!on) continue;
      int32_t x1, y1, x2, y2, r = 0, c = 0;
      drc_text_box(t, &x1, &y1, &x2, &y2);
      gbox* tb = box_new(x1, y1, x2, y2);
      // The pad comes back as a box, a radius r around it and a clearance c, so the text must stay
      // r + c away from the box. A round pad with r = 30 and c = 10 needs 40, compared as 1600.
      gbox* pb = pad_box_new(&p, tl, &r, &c, 0);
      // Boxes that share only an edge count as overlapping. The distance is then taken as 0 and
      // not asked from box_box_dist2.
      const bool overlap = pb->x1 <= x2 && x1 <= pb->x2 && pb->y1 <= y2 && y1 <= pb->y2;
      if ((overlap ? 0 : box_box_dist2(pb, tb)) < (int64_t{r} + c) * (int64_t{r} + c))
        copper_hit = true;
      box_free(pb);
      box_free(tb);
    }
    if (copper_hit) want.push_back({p.x, p.y});
    EXPECT_EQ(drc_check_pad(&p, 1), want.empty() ? 1 : 0) << "pad " << p.x << "," << p.y;
    EXPECT_TRUE(same_marks(want)) << "pad " << p.x << "," << p.y;
    violations += !want.empty();
  }
  for (const txt_rec* t = txt_list; t; t = t->next) {
    std::vector<pnt> want;
    int32_t x1, y1, x2, y2;
    drc_text_box(t, &x1, &y1, &x2, &y2);
    gbox* tb = box_new(x1, y1, x2, y2);
    for (const pad_handle& p : pads) {
      // A text on layer 0 meets neither pads nor copper, so its check must come out clear.
      if (t->layer == 0 || !pad_on_layer(p.pad, t->layer, 1)) continue;
      if (!p.pad->cmp && !(via_type_to_mask(p.pad->via_type) & layer_bit(t->layer))) continue;
      int32_t r = 0, c = 0;
      gbox* pb = pad_box_new(&p, t->layer, &r, &c, 0);
      const bool overlap = pb->x1 <= x2 && x1 <= pb->x2 && pb->y1 <= y2 && y1 <= pb->y2;
      const int64_t d2 = overlap ? 0 : box_box_dist2(pb, tb);
      box_free(pb);
      // Seen from the text, the marker goes to the pad's centre, and each pad that is too close
      // gets one.
      if (d2 < (int64_t{r} + c) * (int64_t{r} + c)) want.push_back({p.x, p.y});
    }
    for (const trc_handle& h : copper) {
      if (t->layer == 0 || h.layer != t->layer) continue;
      const int64_t limit =
          int64_t{(trc_obj_width(&h) + 1) / 2} + trc_size_tab[2 * (h.rec->code & 0x3F) + 1];
      if (box_distance2(h, x1, y1, x2, y2, limit) >= limit * limit) continue;
      // The marker is the copper's point nearest to the text's reference point, or that reference
      // point itself for a polygon.
      int32_t x = t->x, y = t->y;
      if ((h.kind & 0x7F) != TRC_POLY) trc_nearest_pnt(&h, &x, &y);
      want.push_back({x, y});
    }
    box_free(tb);
    EXPECT_EQ(drc_check_txt(t, 1), want.empty() ? 1 : 0) << "text " << t->x << "," << t->y;
    EXPECT_TRUE(same_marks(want)) << "text " << t->x << "," << t->y;
    violations += !want.empty();
  }
  drc_batch_running_set(0);
  // A board without any violation would agree with the check too easily, so each seed has to
  // produce at least one.
  EXPECT_GT(violations, 0);
}

// The end of the range is not included: the seeds are 1 to 30.
INSTANTIATE_TEST_SUITE_P(Seeds, DrcRandomTest, ::testing::Range(1u, 31u));

}  // namespace
}  // namespace zt
