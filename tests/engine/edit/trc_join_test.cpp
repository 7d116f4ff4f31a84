// Adding segments with joining: table cases through the copper dump (end
// joins, absorbing, jogs, retracing, rests, stubs, flags, diagonals with
// negative coordinates, any-angle pieces), refusals that leave the dump as it
// was, a model of the covered grid cells under random adds and retraces, the
// editing oracles on seeded random boards, and the screen after drawn joins.
#include "engine/edit/trc_join.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "engine/disp/draw.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/check_boards.h"
#include "support/engine/display_board.h"
#include "support/engine/edit_oracles.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/random_board.h"
#include "support/engine/screen_check.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/host/scripted_backend.h"
#include "support/pelib/message_files.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

// The copper lines of the dump (no use counts), one a line.
std::string copper() {
  std::istringstream in(dump_copper());
  std::string line, out;
  while (std::getline(in, line))
    if (!line.empty() && line[0] == 'L') out += line + "\n";
  return out;
}

struct Join : ::testing::Test {
  MessageFiles files;
  scripted_backend host;
  TempDir dir;
  board_builder b = check_tech();

  void SetUp() override {
    ASSERT_TRUE(files.ok());
    drc_marks_init();
    pad_services_set({});  // stand-in components: no pin names
    grid_size = 60;
  }
};

// ---- Table of cases --------------------------------------------------------------------

struct seg {
  int32_t x1, y1, x2, y2;
  uint32_t net = 1;
  int code = 0;
  int flags = 0;
  int layer = 1;
};

struct join_case {
  const char* name;
  std::vector<seg> stored;                                   // stored as they are (trc_insert_seg)
  std::vector<std::tuple<int32_t, int32_t, uint32_t>> pads;  // through-hole pads (x, y, net)
  seg add;
  bool merge = false;
  int jog = 0;
  int result = 1;
  std::string after;  // the copper lines after the add
};

const join_case kCases[] = {
    {"EndJoin",
     {{600, 0, 1200, 0}},
     {},
     {0, 0, 600, 0},
     false,
     0,
     1,
     "L1 HOR y=0 x=0..1200 net=1 code=0 flags=0x00\n"},
    {"OtherCodeStaysApart",
     {{600, 0, 1200, 0, 1, 1}},
     {},
     {0, 0, 600, 0},
     false,
     0,
     1,
     "L1 HOR y=0 x=0..600 net=1 code=0 flags=0x00\n"
     "L1 HOR y=0 x=600..1200 net=1 code=1 flags=0x00\n"},
    {"OtherNetStaysApart",
     {{600, 0, 1200, 0, 2}},
     {},
     {0, 0, 600, 0},
     false,
     0,
     1,
     "L1 HOR y=0 x=0..600 net=1 code=0 flags=0x00\n"
     "L1 HOR y=0 x=600..1200 net=2 code=0 flags=0x00\n"},
    {"NetlessJoinsNetlessOnly",
     {{600, 0, 1200, 0, 2}, {-600, 0, 0, 0, NO_NET}},
     {},
     {0, 0, 600, 0, NO_NET},
     false,
     0,
     1,
     "L1 HOR y=0 x=-600..600 net=65535 code=0 flags=0x00\n"
     "L1 HOR y=0 x=600..1200 net=2 code=0 flags=0x00\n"},
    {"AbsorbsACoveredPiece",
     {{300, 0, 900, 0}},
     {},
     {0, 0, 1200, 0},
     false,
     0,
     1,
     "L1 HOR y=0 x=0..1200 net=1 code=0 flags=0x00\n"},
    {"JoinsAPieceAtTheLowEnd",
     {{0, 0, 300, 0}},
     {},
     {0, 0, 1200, 0},
     false,
     0,
     1,
     "L1 HOR y=0 x=0..1200 net=1 code=0 flags=0x00\n"},
    {"JoinsWithinTheSnapRadius",
     {{-600, 0, -20, 0}, {1220, 0, 1800, 0}},
     {},
     {0, 0, 1200, 0},
     false,
     0,
     1,
     "L1 HOR y=0 x=-600..1800 net=1 code=0 flags=0x00\n"},
    {"JogToAParallelPiece",
     {{600, 20, 1200, 20}},
     {},
     {0, 0, 600, 0},
     false,
     1,
     1,
     "L1 HOR y=0 x=0..600 net=1 code=0 flags=0x00\n"
     "L1 HOR y=20 x=600..1200 net=1 code=0 flags=0x00\n"
     "L1 VER x=600 y=0..20 net=1 code=0 flags=0x00\n"},
    {"NoJogWithoutTheFlag",
     {{600, 20, 1200, 20}},
     {},
     {0, 0, 600, 0},
     false,
     0,
     1,
     "L1 HOR y=0 x=0..600 net=1 code=0 flags=0x00\n"
     "L1 HOR y=20 x=600..1200 net=1 code=0 flags=0x00\n"},
    {"RetraceLeavesTwoRests",
     {{0, 0, 1200, 0}},
     {},
     {300, 0, 600, 0},
     true,
     1,
     1,
     "L1 HOR y=0 x=0..300 net=1 code=0 flags=0x00\n"
     "L1 HOR y=0 x=600..1200 net=1 code=0 flags=0x00\n"},
    {"WithoutMergeARetraceChangesNothing",
     {{0, 0, 1200, 0}},
     {},
     {300, 0, 600, 0},
     false,
     1,
     1,
     "L1 HOR y=0 x=0..1200 net=1 code=0 flags=0x00\n"},
    {"AShortRestTouchingNothingGoes",
     {{0, 0, 1200, 0}},
     {},
     {30, 0, 600, 0},
     true,
     0,
     1,
     "L1 HOR y=0 x=600..1200 net=1 code=0 flags=0x00\n"},
    {"AShortRestOnAPadStays",
     {{0, 0, 1200, 0}},
     {{0, 0, 1}},
     {30, 0, 600, 0},
     true,
     0,
     1,
     "L1 HOR y=0 x=0..30 net=1 code=0 flags=0x00\n"
     "L1 HOR y=0 x=600..1200 net=1 code=0 flags=0x00\n"},
    {"RetraceWholePieceRemovesIt", {{0, 0, 600, 0}}, {}, {0, 0, 600, 0}, true, 0, 1, ""},
    {"RetraceRemovesShortStubsAcross",
     {{0, 0, 1200, 0}, {300, 0, 300, 40}, {450, 0, 450, 300}},
     {},
     {240, 0, 600, 0},
     true,
     0,
     1,
     "L1 HOR y=0 x=0..240 net=1 code=0 flags=0x00\n"
     "L1 HOR y=0 x=600..1200 net=1 code=0 flags=0x00\n"
     "L1 VER x=450 y=0..300 net=1 code=0 flags=0x00\n"},
    {"RetraceStickingOutJoinsTheUnion",
     {{0, 0, 600, 0}},
     {},
     {-20, 0, 300, 0},
     true,
     0,
     1,
     "L1 HOR y=0 x=-20..600 net=1 code=0 flags=0x00\n"},
    {"DiagonalRetraceRemovesAShortStubAcross",
     {{0, 600, 600, 0}, {300, 300, 320, 320}, {180, 420, 300, 540}},
     {},
     {240, 360, 360, 240},
     true,
     0,
     1,
     "L1 D45 d=-240 s=600..840 (180,420)-(300,540) net=1 code=0 flags=0x00\n"
     "L1 D135 s=600 d=-600..-120 (0,600)-(240,360) net=1 code=0 flags=0x00\n"
     "L1 D135 s=600 d=120..600 (360,240)-(600,0) net=1 code=0 flags=0x00\n"},
    {"FixedAndVariableMakeFixed",
     {{600, 0, 1200, 0, 1, 0, TRC_VARIABLE}},
     {},
     {0, 0, 600, 0},
     false,
     0,
     1,
     "L1 HOR y=0 x=0..1200 net=1 code=0 flags=0x00\n"},
    {"VariableAndVariableStayVariable",
     {{600, 0, 1200, 0, 1, 0, TRC_VARIABLE}},
     {},
     {0, 0, 600, 0, 1, 0, TRC_VARIABLE},
     false,
     0,
     1,
     "L1 HOR y=0 x=0..1200 net=1 code=0 flags=0x80\n"},
    // A Fixed piece carrying another bit stays Fixed when it joins a
    // Variable one (bit 7 from both, the other bits from either).
    {"AMarkedFixedPieceStaysFixed",
     {{600, 0, 1200, 0, 1, 0, TRC_VARIABLE}},
     {},
     {0, 0, 600, 0, 1, 0, TRC_DRAG_DONE},
     false,
     0,
     1,
     "L1 HOR y=0 x=0..1200 net=1 code=0 flags=0x20\n"},
    {"VerticalJoinBothEnds",
     {{0, -600, 0, -60}, {0, 60, 0, 600}},
     {},
     {0, -60, 0, 60},
     false,
     0,
     1,
     "L1 VER x=0 y=-600..600 net=1 code=0 flags=0x00\n"},
    {"D45WithNegativeCoordinates",
     {{-300, -300, -120, -120}},
     {},
     {60, 60, -120, -120},
     false,
     0,
     1,
     "L1 D45 d=0 s=-600..120 (-300,-300)-(60,60) net=1 code=0 flags=0x00\n"},
    {"D135WithNegativeCoordinates",
     {{-300, 300, -120, 120}, {60, -60, 240, -240}},
     {},
     {-120, 120, 60, -60},
     false,
     0,
     1,
     "L1 D135 s=0 d=-600..480 (-300,300)-(240,-240) net=1 code=0 flags=0x00\n"},
    {"D45AbsorbsAndJogs",
     {{-240, -300, -180, -240}, {285, 255, 585, 555}},
     {},
     {-300, -360, 300, 240},
     false,
     1,
     1,
     "L1 D45 d=30 s=540..1140 (285,255)-(585,555) net=1 code=0 flags=0x00\n"
     "L1 D45 d=60 s=-660..540 (-300,-360)-(300,240) net=1 code=0 flags=0x00\n"
     "L1 D135 s=540 d=30..60 (285,255)-(300,240) net=1 code=0 flags=0x00\n"},
    {"AnyAngleSameDisplacementJoins",
     {{300, 100, 600, 200}},
     {},
     {0, 0, 300, 100},
     false,
     0,
     1,
     "L1 VEC (0,0)-(600,200) net=1 code=0 flags=0x00\n"},
    {"AnyAngleInsideAPieceAddsNothing",
     {{0, 0, 600, 200}},
     {},
     {150, 50, 450, 150},
     false,
     0,
     1,
     "L1 VEC (0,0)-(600,200) net=1 code=0 flags=0x00\n"},
    {"AnyAngleOverAPieceAbsorbsIt",
     {{150, 50, 450, 150}},
     {},
     {0, 0, 600, 200},
     false,
     0,
     1,
     "L1 VEC (0,0)-(600,200) net=1 code=0 flags=0x00\n"},
    {"AnyAngleOfAnotherNetIsLeftAlone",
     {{0, 0, 600, 200, 2}},
     {},
     {0, 0, 600, 200},
     true,
     0,
     1,
     "L1 VEC (0,0)-(600,200) net=2 code=0 flags=0x00\n"
     "L1 VEC (0,0)-(600,200) net=1 code=0 flags=0x00\n"},
    {"AnyAngleRetraceLeavesRests",
     {{0, 0, 900, 300}},
     {},
     {300, 100, 600, 200},
     true,
     0,
     1,
     "L1 VEC (0,0)-(300,100) net=1 code=0 flags=0x00\n"
     "L1 VEC (600,200)-(900,300) net=1 code=0 flags=0x00\n"},
    {"ZeroLengthStoresNothing", {}, {}, {60, 60, 60, 60}, false, 0, 1, ""},
};

void PrintTo(const join_case& c, std::ostream* os) { *os << c.name; }

class JoinTable : public Join, public ::testing::WithParamInterface<join_case> {};

TEST_P(JoinTable, Dump) {
  const join_case& c = GetParam();
  for (const auto& [x, y, net] : c.pads) b.net(net).pad(x, y, fake_cmp(), 0, TH);
  for (const seg& s : c.stored)
    b.on(s.layer).net(s.net).code(s.code).flags(s.flags).seg(s.x1, s.y1, s.x2, s.y2);
  const seg& a = c.add;
  const int r =
      c.merge
          ? trc_join_add_merge(a.x1, a.y1, a.x2, a.y2, a.layer, a.net, a.code, a.flags, 0, c.jog)
          : trc_join_add(a.x1, a.y1, a.x2, a.y2, a.layer, a.net, a.code, a.flags, 0, c.jog);
  EXPECT_EQ(r, c.result);
  EXPECT_EQ(copper(), c.after);
  EXPECT_STREQ(trc_store_check(), "");
  if (!(a.flags & TRC_DRAG_DONE)) {
    EXPECT_TRUE(no_borrowed_bit_left());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, JoinTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Refusals ------------------------------------------------------------------------

TEST_F(Join, ARefusedStorePutsBackWhatItAbsorbedAndTookOver) {
  // Net 1: a piece inside the new segment's span (absorbed) and one at its
  // far end (taken over); net 2 holds the low end the new segment needs.
  b.on(1).net(1).seg(120, 0, 480, 0).seg(600, 0, 900, 0).seg(-600, 0, -300, 0);
  b.net(2).seg(0, 0, 60, 0);
  b.net(1).vec(1000, 0, 1300, 100);
  const std::string before = dump_copper();
  EXPECT_EQ(trc_join_add(0, 0, 600, 0, 1, 1, 0, 0, 0, 1), 0);
  EXPECT_EQ(dump_copper(), before);
  EXPECT_EQ(trc_join_add_merge(0, 0, 600, 0, 1, 1, 0, 0, 0, 1), 0);
  EXPECT_EQ(dump_copper(), before);
  EXPECT_STREQ(trc_store_check(), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

TEST_F(Join, InsideACommandARefusalUndoesOnlyItself) {
  // Three vectors of one net in list order; the command joins the middle one
  // (taken out of the middle of the list), then a join is refused, then the
  // command itself is rolled back: the dump is the one before, list order
  // included.
  b.on(1).net(1).vec(0, 0, 300, 100).vec(1000, 0, 1300, 100).vec(2000, 0, 2300, 100);
  b.net(2).seg(0, 500, 60, 500);
  b.net(1).seg(120, 500, 480, 500);
  const std::string before = dump_copper();
  {
    edit_scope command;
    EXPECT_EQ(trc_join_add(1300, 100, 1600, 200, 1, 1, 0, 0, 0, 0), 1);
    const std::string joined = dump_copper();
    EXPECT_NE(joined.find("L1 VEC (1000,0)-(1600,200) net=1"), std::string::npos) << joined;
    EXPECT_EQ(trc_join_add(0, 500, 600, 500, 1, 1, 0, 0, 0, 0), 0);  // net 2 holds x = 0
    EXPECT_EQ(dump_copper(), joined);
    EXPECT_EQ(edit_depth(), 1);
    command.rollback();
  }
  EXPECT_EQ(dump_copper(), before);
  EXPECT_STREQ(trc_store_check(), "");
}

TEST_F(Join, AJoinOnItsOwnMarksTheDesignChangedOnce) {
  b.on(1).net(1).seg(600, 0, 1200, 0);
  const uint64_t marks = edit_stats_get().marks;
  EXPECT_EQ(trc_join_add(0, 0, 600, 0, 1, 1, 0, 0, 0, 0), 1);
  EXPECT_EQ(edit_stats_get().marks, marks + 1);
  EXPECT_NE(edit_stats_get().last_mask & OBJ_TRC, 0u);
  EXPECT_EQ(edit_depth(), 0);
  // A refusal marks nothing.
  b.net(2).seg(-600, 100, -540, 100);
  EXPECT_EQ(trc_join_add(-600, 100, 0, 100, 1, 1, 0, 0, 0, 0), 0);
  EXPECT_EQ(edit_stats_get().marks, marks + 1);
}

TEST_F(Join, ARefusedJogLeavesTheJoinStanding) {
  // The jog's place is taken by a vertical piece of another net starting at
  // the same low end: the jog is not stored, the segment is.
  b.on(1).net(1).seg(600, 20, 1200, 20).net(2).seg(600, 0, 600, 10);
  EXPECT_EQ(trc_join_add(0, 0, 600, 0, 1, 1, 0, 0, 0, 1), 1);
  EXPECT_EQ(copper(),
            "L1 HOR y=0 x=0..600 net=1 code=0 flags=0x00\n"
            "L1 HOR y=20 x=600..1200 net=1 code=0 flags=0x00\n"
            "L1 VER x=600 y=0..10 net=2 code=0 flags=0x00\n");
}

TEST_F(Join, StubCleanupKeepsStubsWithAPadOrLength) {
  // After the vertical (0,0)-(0,600) was deleted: a short stub goes; one
  // with a pad at its far end, a long one and one of another net stay.
  b.net(1).pad(40, 400, fake_cmp(), 0, TH);
  b.on(1).net(1).seg(0, 300, 40, 300).seg(0, 400, 40, 400).seg(0, 200, 120, 200);
  b.on(1).net(2).seg(-40, 100, 0, 100);
  b.on(2).net(1).seg(0, 500, 40, 500);  // another layer
  EXPECT_EQ(trc_stub_cleanup(0, 600, 0, 0, 1, 1, 0, TRC_HOR), 1);
  EXPECT_EQ(copper(),
            "L1 HOR y=100 x=-40..0 net=2 code=0 flags=0x00\n"
            "L1 HOR y=200 x=0..120 net=1 code=0 flags=0x00\n"
            "L1 HOR y=400 x=0..40 net=1 code=0 flags=0x00\n"
            "L2 HOR y=500 x=0..40 net=1 code=0 flags=0x00\n");
  EXPECT_EQ(trc_stub_cleanup(0, 0, 600, 600, 1, 1, 0, TRC_VEC), 0);
}

TEST_F(Join, NoStubCleanupDuringADrag) {
  b.on(1).net(1).seg(0, 0, 1200, 0).seg(300, 0, 300, 40);
  trc_drag_active_set(1);
  EXPECT_EQ(trc_join_add_merge(240, 0, 600, 0, 1, 1, 0, 0, 0, 0), 1);
  trc_drag_active_set(0);
  EXPECT_EQ(copper(),
            "L1 HOR y=0 x=0..240 net=1 code=0 flags=0x00\n"
            "L1 HOR y=0 x=600..1200 net=1 code=0 flags=0x00\n"
            "L1 VER x=300 y=0..40 net=1 code=0 flags=0x00\n");
}

TEST_F(Join, InnerStepsTakeOverAndStore) {
  b.on(1).net(1).flags(TRC_VARIABLE).seg(600, 0, 1200, 0).flags(0).seg(600, 20, 900, 20);
  const trc_handle collinear = b.stored()[0], parallel = b.stored()[1];
  int32_t nx = 0, ny = 0;
  int flags = TRC_VARIABLE;
  // The parallel piece near the end: a jog, the end stays.
  trc_join_end(&parallel, 600, 0, 0, 0, &nx, &ny, 1, 1, 0, &flags, 0, 1, 1);
  EXPECT_EQ(nx, 600);
  EXPECT_EQ(ny, 0);
  // The collinear piece: taken out, the end moves over it, both Variable.
  trc_join_end(&collinear, 600, 0, 0, 0, &nx, &ny, 1, 1, 0, &flags, 0, 0, 1);
  EXPECT_EQ(nx, 1200);
  EXPECT_EQ(ny, 0);
  EXPECT_EQ(flags, TRC_VARIABLE);
  EXPECT_EQ(trc_join_store(nullptr, nullptr, 0, 0, nx, ny, 1, 1, 0, flags, 0, 0), 1);
  EXPECT_EQ(copper(),
            "L1 HOR y=0 x=0..1200 net=1 code=0 flags=0x80\n"
            "L1 HOR y=20 x=600..900 net=1 code=0 flags=0x00\n"
            "L1 VER x=600 y=0..20 net=1 code=0 flags=0x80\n");
}

TEST_F(Join, RestInsertRules) {
  // The object whose rests are put back decides the rules by its kind.
  b.on(1).net(1).seg(0, 0, 600, 0);
  const trc_handle hor = b.last();
  b.on(1).net(1).seg(0, 0, 600, 600);
  const trc_handle d45 = b.last();
  EXPECT_EQ(trc_rest_insert(&hor, 1000, 0, 1000, 0, 1, 1, 0, 0, 0), 0);   // no extent
  EXPECT_EQ(trc_rest_insert(&hor, 1000, 0, 1059, 0, 1, 1, 0, 0, 0), 0);   // short, alone
  EXPECT_EQ(trc_rest_insert(&hor, 1000, 0, 1060, 0, 1, 1, 0, 0, 0), 1);   // a grid step
  EXPECT_EQ(trc_rest_insert(&hor, 600, 0, 640, 0, 1, 1, 0, 0, 0), 1);     // touches copper
  EXPECT_EQ(trc_rest_insert(&d45, 2000, 0, 2044, 44, 1, 1, 0, 0, 0), 0);  // 88 < 90 in x + y
  EXPECT_EQ(trc_rest_insert(&d45, 2000, 0, 2045, 45, 1, 1, 0, 0, 0), 1);
  EXPECT_EQ(trc_rest_insert(&hor, 0, 0, 640, 0, 1, 2, 0, 0, 0), -1);  // low end taken
}

// ---- A model of the covered cells --------------------------------------------------------

// Random adds and retraces of one net and code on a few horizontal and
// vertical lines of a 60 grid: the copper of each line covers exactly the
// cells the model says, in pieces no two of which could be one.
TEST_F(Join, RandomAddsAndRetracesCoverWhatTheModelSays) {
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    trc_store_clear();
    std::mt19937 rng(seed);
    // (kind, line) -> covered cells (cell k is [60k, 60k + 60) along).
    std::map<std::pair<int, int>, std::set<int>> model;
    auto piece_of = [&](const std::set<int>& cells, int at) {
      // The run of covered cells holding grid point `at` (as its inside or
      // either end): [first, last + 1) in grid steps, or {0, 0}.
      int lo = at, hi = at;
      if (!cells.count(at) && !cells.count(at - 1)) return std::pair<int, int>{0, 0};
      while (cells.count(lo - 1)) --lo;
      while (cells.count(hi)) ++hi;
      return std::pair<int, int>{lo, hi};
    };
    for (int step = 0; step < 150; ++step) {
      const int kind = rng() % 2 ? TRC_HOR : TRC_VER;
      const int line = static_cast<int>(rng() % 3);
      int a = static_cast<int>(rng() % 20) - 10, c = static_cast<int>(rng() % 20) - 10;
      if (a == c) continue;
      if (a > c) std::swap(a, c);
      const bool merge = rng() % 3 == 0;
      std::set<int>& cells = model[{kind, line}];
      const auto pa = piece_of(cells, a), pc = piece_of(cells, c);
      const bool retrace =
          merge && pa.first != pa.second && pa == pc && pa.first <= a && c <= pa.second;
      const int32_t l = line * 60 * 7, p1 = a * 60, p2 = c * 60;
      const int32_t x1 = kind == TRC_HOR ? p1 : l, y1 = kind == TRC_HOR ? l : p1;
      const int32_t x2 = kind == TRC_HOR ? p2 : l, y2 = kind == TRC_HOR ? l : p2;
      const int r = merge ? trc_join_add_merge(x1, y1, x2, y2, 1, 1, 0, 0, 0, 0)
                          : trc_join_add(x1, y1, x2, y2, 1, 1, 0, 0, 0, 0);
      ASSERT_EQ(r, 1) << "seed " << seed << " step " << step;
      if (getenv("JOIN_TRACE"))
        printf("%d %s line %d %d..%d %s\n", step, kind == TRC_HOR ? "H" : "V", line, a, c,
               merge ? (retrace ? "retrace" : "merge") : "add");
      for (int k = a; k < c; ++k) {
        if (retrace)
          cells.erase(k);
        else
          cells.insert(k);
      }
      // The store against the model.
      std::map<std::pair<int, int>, std::set<int>> seen;
      trc_for_each(
          1, TRC_HOR | TRC_VER,
          [](trc_handle* h, void* context) {
            auto* out = static_cast<std::map<std::pair<int, int>, std::set<int>>*>(context);
            const int kind = h->kind & ~TRC_UNSTORED;
            const int32_t high = static_cast<trc_seg*>(h->rec)->high;
            for (int32_t v = h->b; v < high; v += 60)
              (*out)[{kind, h->a / 420}].insert(v / 60 - (v < 0 && v % 60 ? 1 : 0));
            return 0;
          },
          &seen);
      for (auto& [key, set] : model)
        if (!set.empty()) {
          ASSERT_EQ(seen[key], set) << "seed " << seed << " step " << step;
        }
      ASSERT_EQ(joinable_pairs(), "") << "seed " << seed << " step " << step;
    }
    EXPECT_STREQ(trc_store_check(), "");
  }
}

// ---- Oracles on seeded random boards ---------------------------------------------------

class JoinRandom : public Join, public ::testing::WithParamInterface<uint32_t> {};

// The same random segments stored as they are and stored with joining, on
// the same seeded board of pads, vias, arcs and pours: the joined copper
// connects every pad pair the plain copper connects, in no more groups, and
// leaves no joinable pair.
TEST_P(JoinRandom, AddsLeaveNoJoinablePairAndLoseNoConnection) {
  random_board_options o;
  o.pad_mix = random_pads::plain;
  o.th = TH;
  o.smd = SMD;
  o.via = VIA;
  o.cmp = fake_cmp();
  o.kinds = {random_kind::arc, random_kind::pour};
  o.copper = 12;
  random_board(GetParam(), o);
  const std::string board = dump_copper();

  struct add {
    int32_t x1, y1, x2, y2;
    int layer;
    uint32_t net;
    int code, flags, jog;
  };
  std::vector<add> adds;
  std::mt19937 rng(GetParam());
  const int32_t steps[5][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}, {3, 1}};
  for (int i = 0; i < 120; ++i) {
    const auto& d = steps[rng() % 5];
    const int32_t x = (static_cast<int32_t>(rng() % 14) - 7) * 60;
    const int32_t y = (static_cast<int32_t>(rng() % 14) - 7) * 60;
    const int32_t n = static_cast<int32_t>(rng() % 5) + 1;
    const uint32_t net = 1 + rng() % 3;
    const int layer = 1 + static_cast<int>(rng() % 2), code = static_cast<int>(rng() % 2);
    const int flags = static_cast<int>(rng() % 2) * TRC_VARIABLE, jog = static_cast<int>(rng() % 2);
    adds.push_back({x, y, x + d[0] * n * 60, y + d[1] * n * 60, layer, net, code, flags, jog});
  }

  // Plain: each segment stored as it is (a refused one left out).
  for (const add& a : adds) trc_insert_seg(a.x1, a.y1, a.x2, a.y2, a.layer, a.net, a.code, a.flags);
  const net_groups plain = net_groups_now();
  std::vector<trc_handle> mine;
  trc_for_each(
      0, TRC_STRAIGHT | TRC_VEC,
      [](trc_handle* h, void* context) {
        static_cast<std::vector<trc_handle>*>(context)->push_back(*h);
        return 0;
      },
      &mine);
  for (trc_handle& h : mine) {
    trc_handle* t = trc_handle_copy(trc_handle_new(), &h);
    ASSERT_EQ(trc_remove(t), 1);
    trc_handle_free(t);
  }
  ASSERT_EQ(dump_copper(), board);

  // Joined. A refused add (a foreign piece holds the low end of the joined
  // segment) changes nothing.
  int stored = 0;
  for (const add& a : adds) {
    const std::string before = dump_copper();
    const int r = trc_join_add(a.x1, a.y1, a.x2, a.y2, a.layer, a.net, a.code, a.flags, 0, a.jog);
    stored += r;
    if (r == 0) {
      EXPECT_EQ(dump_copper(), before);
    }
  }
  EXPECT_GT(stored, 100);
  EXPECT_EQ(joinable_pairs(), "");
  EXPECT_EQ(connectivity_loss(plain, net_groups_now()), "");
  EXPECT_STREQ(trc_store_check(), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

INSTANTIATE_TEST_SUITE_P(Seeds, JoinRandom, ::testing::Range(1u, 9u));

// ---- The screen ----------------------------------------------------------------------------

class JoinScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    display_board(4);
    ui.set_view_mapping(-200, -200, 4000);
    ui.paint();
  }
  void TearDown() override { engine_exit(0); }
  scripted_engine_backend ui;
};

TEST_F(JoinScreen, DrawnJoinsRetracesAndRefusalsMatchAFreshRedraw) {
  // The board's straight pieces: a piece of another net refused at each low
  // end (the dump and the screen unchanged), then each lengthened at its
  // high end and a stretch of it retraced.
  struct piece {
    int32_t x1, y1, x2, y2;
    int layer;
    uint32_t net;
    int code, flags;
  };
  std::vector<piece> pieces;
  trc_for_each(
      0, TRC_STRAIGHT,
      [](trc_handle* h, void* context) {
        piece p{};
        trc_seg_ends(h, &p.x1, &p.y1, &p.x2, &p.y2);
        p.layer = static_cast<int>(h->layer);
        p.net = h->rec->net;
        p.code = h->rec->code;
        p.flags = h->rec->flags;
        static_cast<std::vector<piece>*>(context)->push_back(p);
        return 0;
      },
      &pieces);
  ASSERT_GT(pieces.size(), 4u);
  auto sign = [](int32_t v) { return v > 0 ? 1 : v < 0 ? -1 : 0; };
  const std::string before = dump_copper();
  int refused = 0;
  for (const piece& p : pieces) {
    const int32_t dx = sign(p.x2 - p.x1), dy = sign(p.y2 - p.y1);
    refused += trc_join_add(p.x1, p.y1, p.x1 + 20 * dx, p.y1 + 20 * dy, p.layer, p.net + 1000,
                            p.code, 0, 1, 1) == 0;
  }
  EXPECT_EQ(refused, static_cast<int>(pieces.size()));
  EXPECT_EQ(dump_copper(), before);
  EXPECT_EQ(screen_check(ui), "");

  int changed = 0;
  for (size_t i = 0; i < pieces.size() && i < 16; ++i) {
    const piece& p = pieces[i];
    const int32_t dx = sign(p.x2 - p.x1), dy = sign(p.y2 - p.y1);
    changed += trc_join_add(p.x2, p.y2, p.x2 + 240 * dx, p.y2 + 240 * dy, p.layer, p.net, p.code,
                            p.flags, 1, 1);
    const int32_t len = std::max(std::abs(p.x2 - p.x1), std::abs(p.y2 - p.y1));
    if (len >= 360)
      changed += trc_join_add_merge(p.x1 + 120 * dx, p.y1 + 120 * dy, p.x1 + 240 * dx,
                                    p.y1 + 240 * dy, p.layer, p.net, p.code, p.flags, 1, 1);
  }
  EXPECT_GT(changed, 8);
  EXPECT_NE(dump_copper(), before);
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_TRUE(no_borrowed_bit_left());
}

// Pads and vias are drawn over copper, opaque: a join and a retrace under
// vias draw them again, so the view still equals a fresh redraw.
TEST_F(JoinScreen, JoinsUnderViasDrawThemAgain) {
  ui.set_view_mapping(-200, -200, 1000);
  ui.paint();
  for (const int32_t x : {100, 900}) {
    pad_handle* v = pad_new(x, 1500, nullptr, 3, 240, 0, 0, 0, LAYER_MASK_ALL, PAD_PIN_NONE);
    ASSERT_NE(v, nullptr);
    pad_draw(v);
  }
  trc_handle* h = trc_insert_seg(-100, 1500, 500, 1500, 1, 3, 0, 0);
  ASSERT_NE(h, nullptr);
  trc_draw(h, 0);
  ASSERT_EQ(screen_check(ui), "");
  EXPECT_EQ(trc_join_add(500, 1500, 1300, 1500, 1, 3, 0, 0, 1, 0), 1);
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_EQ(trc_join_add_merge(100, 1500, 300, 1500, 1, 3, 0, 0, 1, 0), 1);
  EXPECT_EQ(screen_check(ui), "");
  EXPECT_EQ(copper().find("L1 HOR y=1500 x=-100..1300"), std::string::npos);
  EXPECT_NE(copper().find("L1 HOR y=1500 x=300..1300 net=3"), std::string::npos) << copper();
}

}  // namespace
}  // namespace zt
