// The editing oracles on seeded random boards: each passes on the board as
// generated and catches its planted fault (a segment moved into another
// net's copper, a segment removed that breaks a net, a piece split in two
// collinear pieces), and the small fixtures pin down what each counts.
#include "support/engine/edit_oracles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/checks/drc_batch.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "host/status.h"
#include "libs/rtl/basetypes.h"
#include "support/engine/check_boards.h"
#include "support/engine/random_board.h"
#include "support/host/scripted_backend.h"
#include "support/pelib/message_files.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

// Copies the handles into a vector first, so that the tests can remove, insert and put back
// objects while they loop over the result without changing the store under a running walk.
std::vector<trc_handle> copper() {
  std::vector<trc_handle> out;
  // The lambda captures nothing, so the output vector reaches it through the context pointer;
  // returning 0 lets the walk go on to the next object.
  trc_for_each(
      0, TRC_ALL,
      [](trc_handle* h, void* context) {
        static_cast<std::vector<trc_handle>*>(context)->push_back(*h);
        return 0;
      },
      &out);
  return out;
}

// Masks out the TRC_UNSTORED bit, so that exact comparisons such as kind == TRC_VEC or TRC_HOR
// hold whether or not that bit is set.
int kind_of(const trc_handle& h) { return h.kind & ~TRC_UNSTORED; }

// Takes a stored object out of the store; the returned handle owns it.
trc_handle* take_out(const trc_handle& stored) {
  // Removal works on a heap copy because the caller's handle is const. The caller must end with
  // trc_handle_free, also after it has put the object back with trc_reinsert.
  trc_handle* h = trc_handle_copy(trc_handle_new(), &stored);
  // EXPECT rather than ASSERT: the fatal gtest macros need a function returning void.
  EXPECT_EQ(trc_remove(h), 1);
  return h;
}

// Shared ground for the tests below. Members are constructed in the order declared, so the message
// files, the scripted backend and the directory exist before check_tech() builds the board, and
// they outlive it on the way down.
struct Oracles : ::testing::Test {
  MessageFiles files;
  scripted_backend host;
  TempDir dir;
  board_builder b = check_tech();

  void SetUp() override {
    ASSERT_TRUE(files.ok());
    drc_marks_init();
    pad_services_set({});  // stand-in components: no pin names
  }

  // Only the seed varies here, the other options are fixed, so a failing parameter value is enough
  // to run the same case again.
  void random(uint32_t seed) {
    random_board_options o;
    o.pad_mix = random_pads::plain;
    o.th = TH;
    o.smd = SMD;
    o.via = VIA;
    o.cmp = fake_cmp();
    random_board(seed, o);
  }

  // Runs the check afresh on the board as it stands now. Tests keep one result as "before" and
  // compare a later one with it through new_violations.
  drc_findings findings() { return drc_findings_now(dir.path().string()); }
};

// Adds a random board per seed. The base SetUp has to come first, since the marks and the pad
// services are set there before the board is filled.
struct OraclesRandom : Oracles, ::testing::WithParamInterface<uint32_t> {
  void SetUp() override {
    Oracles::SetUp();
    random(GetParam());
  }
};

// ---- Clearance ----------------------------------------------------------------------

TEST_P(OraclesRandom, ClearanceCatchesASegmentMovedIntoAnotherNet) {
  // The later result is compared with this one, so violations that the random board may already
  // hold do not count.
  const drc_findings before = findings();
  EXPECT_EQ(new_violations(before, findings()), "");
  // The check's state is put back: no error positions added, the design
  // path unchanged.
  EXPECT_EQ(design_path, "");

  // A straight piece of net 1 moved across a straight piece of net 2.
  std::optional<trc_handle> mover, target;
  // The guards on mover and target keep the first match of each net, although the loop runs on to
  // the end.
  for (const trc_handle& h : copper()) {
    if (!(kind_of(h) & TRC_STRAIGHT)) continue;
    if (!mover && h.rec->net == 1) mover = h;
    if (!target && h.rec->net == 2) target = h;
  }
  ASSERT_TRUE(mover && target);
  int32_t x1, y1, x2, y2;
  trc_seg_ends(&*target, &x1, &y1, &x2, &y2);
  // The mover's code is read here because its handle is not to be used once the piece has been
  // taken out and freed.
  const int layer = static_cast<int>(target->layer), code = mover->rec->code;
  trc_handle_free(take_out(*mover));
  // The new piece runs 80 by 80, so it lies at 45 degrees, and it passes 3 above the target's
  // midpoint. For a target (0, 0)-(100, 0) the midpoint is (50, 0) and the piece is (10, -37)-(90,
  // 43), which crosses y = 0 at x = 47. Against a target of the same slope it lies 3 beside it
  // instead of exactly on it.
  const int32_t mx = x1 + (x2 - x1) / 2, my = y1 + (y2 - y1) / 2;
  ASSERT_NE(trc_insert_seg(mx - 40, my - 37, mx + 40, my + 43, layer, 1, code, 0), nullptr);
  const drc_findings after = findings();
  EXPECT_EQ(after.passed, 0);
  const std::string fresh = new_violations(before, after);
  EXPECT_NE(fresh.find("new violation: Errors in layer "), std::string::npos) << fresh;
}

TEST_F(Oracles, ClearanceReportsNewViolationsOnly) {
  // Two pairs too close; the second pair goes away, a third comes.
  b.on(1).net(1).seg(0, 0, 500, 0).net(2).seg(0, 25, 500, 25);
  b.net(1).seg(0, 1000, 500, 1000).net(2).seg(0, 1025, 500, 1025);
  const drc_findings before = findings();
  EXPECT_EQ(before.passed, 0);
  // Two items for each close pair, hence four for two pairs.
  EXPECT_EQ(before.items.size(), 4u);
  for (const trc_handle& h : copper()) {
    int32_t x1, y1, x2, y2;
    trc_seg_ends(&h, &x1, &y1, &x2, &y2);
    // Only the net 2 piece of the second pair goes; its partner at y = 1000 stays and no longer
    // has a neighbour that is too close.
    if (y1 == 1025) trc_handle_free(take_out(h));
  }
  // A violation that has disappeared is not a new one, so the result is empty.
  EXPECT_EQ(new_violations(before, findings()), "");
  // The builder still stands on layer 1 from the first on(1), so this pair lands there too.
  b.net(3).seg(2000, 0, 2000, 500).net(1).seg(2020, 0, 2020, 500);
  const drc_findings after = findings();
  // Four again, but not the same four: the first pair's two and the third pair's two. Comparing
  // totals alone would miss the change; the text must hold just the two new lines.
  EXPECT_EQ(after.items.size(), 4u);
  const std::string fresh = new_violations(before, after);
  EXPECT_EQ(std::count(fresh.begin(), fresh.end(), '\n'), 2) << fresh;
  EXPECT_EQ(fresh.find("1000"), std::string::npos) << fresh;
}

// ---- Connectivity -------------------------------------------------------------------

TEST_P(OraclesRandom, ConnectivityCatchesARemovedBridge) {
  // Besides what the board holds, a bridge of its own beside it: two vias
  // of net 1 joined by one piece.
  b.net(1).via(3000, 0, VIA).via(3600, 0, VIA).on(1).seg(3000, 0, 3600, 0);
  // Taken after the bridge is planted, so that the bridge belongs to the state every later removal
  // is measured against.
  const net_groups before = net_groups_now();
  EXPECT_EQ(connectivity_loss(before, net_groups_now()), "");
  EXPECT_EQ(before.groups, net_groups_now().groups);

  // Each piece taken out and put back: the ones that held a net together
  // are caught; the dangling ones and those in a loop pass.
  int caught = 0, passed = 0;
  bool planted_caught = false;
  for (const trc_handle& h : copper()) {
    const int kind = kind_of(h);
    // Vias and other objects are passed over, as is copper without a net, which has no net to
    // break.
    if (!((kind & TRC_STRAIGHT) || kind == TRC_VEC) || h.rec->net == NO_NET) continue;
    int32_t x1, y1, x2, y2;
    trc_seg_ends(&h, &x1, &y1, &x2, &y2);
    trc_handle* out = take_out(h);
    const std::string loss = connectivity_loss(before, net_groups_now());
    if (loss.empty()) {
      ++passed;
    } else {
      ++caught;
      // Position 0, not merely present: the report has to open with the net of the piece just
      // removed. The net is read from the handle that now owns the piece.
      EXPECT_EQ(loss.find("net " + std::to_string(out->rec->net) + ": "), 0u) << loss;
    }
    // Recognises the planted piece by its ends. It makes sure that at least one removal is caught
    // whatever the seed; that at least one passes depends on the random board.
    if (x1 == 3000 && y1 == 0 && x2 == 3600) {
      planted_caught = !loss.empty();
      EXPECT_NE(loss.find("net 1: "), std::string::npos) << loss;
      EXPECT_NE(loss.find("(3000, 0) code 240 net 1 and (3600, 0) code 240 net 1 were joined"),
                std::string::npos)
          << loss;
    }
    // Fatal on failure, because the next piece must be judged with only itself missing from the
    // board.
    ASSERT_EQ(trc_reinsert(out), 1);
    trc_handle_free(out);
  }
  EXPECT_TRUE(planted_caught);
  EXPECT_GT(caught, 0);
  EXPECT_GT(passed, 0);
  // With the pieces back in place nothing may be lost, which also shows that the removals and
  // reinsertions left no trace in the connectivity.
  EXPECT_EQ(connectivity_loss(before, net_groups_now()), "");
}

TEST_F(Oracles, ConnectivityCountsGroupsAndPadPairs) {
  // Net 5: pads A-B joined by copper, pads C and D apart; net 6: one pad on
  // its plane layer, one via on it as well.
  b.net(5).pad(0, 0, fake_cmp(), 0, TH).pad(600, 0, fake_cmp(1), 0, TH);
  b.pad(0, 600, fake_cmp(2), 0, TH).pad(600, 600, fake_cmp(3), 0, TH);
  b.on(1).seg(0, 0, 600, 0);
  plane_net[1] = 6;
  b.net(6).pad(2000, 0, fake_cmp(4), 0, TH).via(2400, 0, VIA);
  // Net 5 has the groups A-B, C and D, so three.
  const net_groups before = net_groups_now();
  EXPECT_EQ(before.groups.at(5), 3);
  EXPECT_EQ(before.groups.at(6), 1);  // joined through the plane

  // Joining C and D is better.
  b.on(2).net(5).seg(0, 600, 600, 600);
  const net_groups joined = net_groups_now();
  EXPECT_EQ(joined.groups.at(5), 2);
  EXPECT_EQ(connectivity_loss(before, joined), "");

  // Cutting A-B while C-D is joined keeps the count, but A and B part.
  for (const trc_handle& h : copper())
    if (h.layer == 1) trc_handle_free(take_out(h));
  const std::string loss = connectivity_loss(before, net_groups_now());
  EXPECT_EQ(loss, "net 5: (0, 0) code 1 net 5 and (600, 0) code 1 net 5 were joined and are not\n");
  // Against the later snapshot the count rises from 2 (A-B, C-D) to 3 (A, B, C-D), so a count line
  // comes ahead of the same pair line.
  EXPECT_EQ(connectivity_loss(joined, net_groups_now()), "net 5: 3 group(s), 2 before\n" + loss);

  // Without the plane the via stands alone.
  plane_net[1] = NO_NET;
  // A search, not an equality: net 5 is still cut and is reported in the same text.
  EXPECT_NE(connectivity_loss(before, net_groups_now()).find("net 6: 2 group(s), 1 before"),
            std::string::npos);
}

// ---- Joinable pieces ----------------------------------------------------------------

TEST_P(OraclesRandom, JoinableCatchesASplitPiece) {
  // The random board must start without joinable pairs; the exact comparison at the end relies on
  // the planted split being the only one.
  EXPECT_EQ(joinable_pairs(), "");
  std::optional<trc_handle> piece;
  // Without a guard the last match wins. Only horizontal pieces qualify, so the split needs a new
  // x and keeps y.
  for (const trc_handle& h : copper())
    if (kind_of(h) == TRC_HOR && h.rec->net != NO_NET) piece = h;
  ASSERT_TRUE(piece);
  int32_t x1, y1, x2, y2;
  trc_seg_ends(&*piece, &x1, &y1, &x2, &y2);
  const int layer = static_cast<int>(piece->layer), code = piece->rec->code;
  const uint32_t net = piece->rec->net;
  trc_handle_free(take_out(*piece));
  // A piece from x = 0 to 600 is split at 300 into 0..300 and 300..600, both with the old layer,
  // net and code.
  const int32_t mx = x1 + (x2 - x1) / 2;
  ASSERT_NE(trc_insert_seg(x1, y1, mx, y1, layer, net, code, 0), nullptr);
  ASSERT_NE(trc_insert_seg(mx, y1, x2, y2, layer, net, code, 0), nullptr);
  const std::string pairs = joinable_pairs();
  const std::string want = "layer " + std::to_string(layer) + " net " + std::to_string(net) +
                           " code " + std::to_string(code) + ": horizontal (" + std::to_string(x1) +
                           ", " + std::to_string(y1) + ")-(" + std::to_string(mx) + ", " +
                           std::to_string(y1) + ") and horizontal (" + std::to_string(mx) + ", " +
                           std::to_string(y1) + ")-(" + std::to_string(x2) + ", " +
                           std::to_string(y2) + ") can be one\n";
  EXPECT_EQ(pairs, want);
}

// Three tests run on six boards. A new seed must give straight pieces on nets 1 and 2, a
// horizontal piece with a net, and a piece that can go without breaking its net.
INSTANTIATE_TEST_SUITE_P(Seeds, OraclesRandom, ::testing::Values(1u, 2u, 3u, 7u, 11u, 19u));

// The table fills this aggregate by position, so the order of the fields is part of every row.
struct joinable_case {
  const char* what;
  // Two pieces: x1, y1, x2, y2, layer, net, code; vectors through the
  // vector store.
  int32_t a[4];
  int la, na, ca;
  int32_t b[4];
  int lb, nb, cb;
  bool vectors;
  bool joinable;
};

// Uses the plain fixture, not the random one, so the two pieces of the row are the only ones a
// test adds to the board.
class JoinableCases : public Oracles, public ::testing::WithParamInterface<joinable_case> {};

TEST_P(JoinableCases, PairIsFoundExactlyWhenJoiningWouldMergeIt) {
  const joinable_case& c = GetParam();
  auto put = [&](const int32_t* p, int layer, int net, int code) {
    if (c.vectors)
      ASSERT_NE(trc_store_vec(p[0], p[1], p[2], p[3], layer, net, code, 0), nullptr);
    else
      ASSERT_NE(trc_insert_seg(p[0], p[1], p[2], p[3], layer, net, code, 0), nullptr);
  };
  put(c.a, c.la, c.na, c.ca);
  put(c.b, c.lb, c.nb, c.cb);
  const std::string pairs = joinable_pairs();
  // Checks only whether a pair is reported; the exact wording is pinned by the split test above.
  EXPECT_EQ(!pairs.empty(), c.joinable) << c.what << "\n" << pairs;
}

// Straight pieces join when they share a line, layer, net and code and touch or overlap; a gap of
// 1 (600 to 601) is enough to part them. Vectors are stricter: end to end, steps (300, 100) and
// (300, 100) join, but (300, 100) and (600, 200) do not, despite the equal slope. One lying over
// the other joins even with different lengths, as (300, 100)-(600, 200) on (0, 0)-(900, 300).
INSTANTIATE_TEST_SUITE_P(
    Table, JoinableCases,
    ::testing::Values(
        joinable_case{
            "end to end", {0, 0, 600, 0}, 1, 5, 0, {600, 0, 1200, 0}, 1, 5, 0, false, true},
        joinable_case{"overlap", {0, 0, 600, 0}, 1, 5, 0, {300, 0, 900, 0}, 1, 5, 0, false, true},
        joinable_case{
            "one over the other", {0, 0, 900, 0}, 1, 5, 0, {300, 0, 600, 0}, 1, 5, 0, false, true},
        joinable_case{
            "a gap of one", {0, 0, 600, 0}, 1, 5, 0, {601, 0, 900, 0}, 1, 5, 0, false, false},
        joinable_case{
            "another code", {0, 0, 600, 0}, 1, 5, 0, {600, 0, 900, 0}, 1, 5, 1, false, false},
        joinable_case{
            "another net", {0, 0, 600, 0}, 1, 5, 0, {600, 0, 900, 0}, 1, 6, 0, false, false},
        joinable_case{
            "another layer", {0, 0, 600, 0}, 1, 5, 0, {600, 0, 900, 0}, 2, 5, 0, false, false},
        joinable_case{
            "parallel lines", {0, 0, 600, 0}, 1, 5, 0, {600, 10, 900, 10}, 1, 5, 0, false, false},
        joinable_case{
            "a corner", {0, 0, 600, 0}, 1, 5, 0, {600, 0, 600, 600}, 1, 5, 0, false, false},
        joinable_case{"vertical", {0, -300, 0, 0}, 2, 5, 1, {0, 0, 0, 900}, 2, 5, 1, false, true},
        joinable_case{
            "45 degrees", {0, 0, 300, 300}, 1, 5, 0, {300, 300, 500, 500}, 1, 5, 0, false, true},
        joinable_case{
            "135 degrees", {-100, 100, 0, 0}, 1, 5, 0, {0, 0, 200, -200}, 1, 5, 0, false, true},
        joinable_case{"two diagonals crossing",
                      {0, 0, 300, 300},
                      1,
                      5,
                      0,
                      {0, 300, 300, 0},
                      1,
                      5,
                      0,
                      false,
                      false},
        joinable_case{"vectors, same step",
                      {0, 0, 300, 100},
                      1,
                      5,
                      0,
                      {300, 100, 600, 200},
                      1,
                      5,
                      0,
                      true,
                      true},
        joinable_case{"vectors, one over the other",
                      {0, 0, 900, 300},
                      1,
                      5,
                      0,
                      {300, 100, 600, 200},
                      1,
                      5,
                      0,
                      true,
                      true},
        joinable_case{"vectors, other lengths",
                      {0, 0, 300, 100},
                      1,
                      5,
                      0,
                      {300, 100, 900, 300},
                      1,
                      5,
                      0,
                      true,
                      false},
        joinable_case{"vectors, bent",
                      {0, 0, 300, 100},
                      1,
                      5,
                      0,
                      {300, 100, 600, 201},
                      1,
                      5,
                      0,
                      true,
                      false}));

}  // namespace
}  // namespace zt
