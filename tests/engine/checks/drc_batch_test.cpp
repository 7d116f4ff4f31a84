// The batch design-rule check: the golden ".err" report of a four-layer
// fixture with a violation of every kind, the clean board, the pass order,
// one net, the error positions and their drawing, the user break, and
// seeded random boards against a test of every pair.
#include "engine/checks/drc_batch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/checks/check_disp.h"
#include "engine/db/debuglog.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/pad_sweep.h"
#include "engine/db/padgeom.h"
#include "engine/db/pads.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/trc_rel.h"
#include "engine/files/report.h"
#include "host/errors.h"
#include "host/status.h"
#include "libs/graph/geom.h"
#include "libs/pelib/msgcat.h"
#include "support/engine/check_boards.h"
#include "support/engine/pour_boards.h"
#include "support/engine/random_board.h"
#include "support/golden.h"
#include "support/host/scripted_backend.h"
#include "support/pelib/message_files.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

int64_t plenty(const std::string&) { return int64_t{1} << 40; }

struct DrcBatch : ::testing::Test {
  MessageFiles files;
  scripted_backend host;
  TempDir dir;
  board_builder b = check_tech(4);

  void SetUp() override {
    ASSERT_TRUE(files.ok());
    disk_space_query_set(plenty);
    drc_marks_init();
    design_path = (dir.path() / "beta.ddf").string();
  }
  void TearDown() override { disk_space_query_set(nullptr); }

  std::string report() const { return TempDir::read((dir.path() / "beta.err").string()); }

  // Nets 1 and 2 (and 3) too close in every way the check knows.
  void fixture_board() {
    b.shape({"P3", {{"1", TH, 0, 0}, {"2", TH, 100, 0}, {"3", TH, 200, 0}}, {}, {}, {}});
    b.component("U1", "P3", 4840, 0);
    b.pin_net("U1", 2, 2);
    // (a) parallel traces on layers 1 and 3.
    b.on(1).net(1).seg(0, 0, 500, 0).net(2).seg(0, 25, 500, 25);
    b.on(3).net(1).seg(0, 1000, 500, 1000).net(2).seg(0, 1025, 500, 1025);
    // (b) parallel diagonals on layer 2.
    b.on(2).net(1).seg(0, 2000, 300, 2300).net(2).seg(20, 2000, 320, 2300);
    // (c) a vector crossing a trace of another net on layer 2.
    b.on(2).net(3).vec(1000, 2000, 1300, 2100).net(1).seg(1000, 2010, 1300, 2010);
    // (d) an arc near a trace on layer 4.
    b.on(4).net(1).arc(2000, 0, 100, 0, ANGLE_180).net(2).seg(1900, 110, 2100, 110);
    // (e) a copper polygon over a trace of another net on layer 4.
    b.on(4).net(2).poly({{3000, 0}, {3300, 0}, {3300, 300}, {3000, 300}},
                        {{{3000, 0}, {3300, 0}, {3300, 300}, {3000, 300}}});
    b.net(1).seg(2900, 150, 3100, 150);
    // (f) a via too close to U1's pin 3.
    b.net(1).via(5000, 0, VIA);
  }
};

TEST_F(DrcBatch, CleanBoard) {
  b.on(1).net(1).seg(0, 0, 500, 0);
  // The disk query runs while the report closes: the check still runs then.
  static int running_at_close;
  running_at_close = -1;
  disk_space_query_set([](const std::string&) {
    running_at_close = drc_batch_running();
    return int64_t{1} << 40;
  });
  EXPECT_EQ(drc_run_all(), 1);
  EXPECT_EQ(running_at_close, 1);
  EXPECT_EQ(report(), "\n\n\n+++  No design rule errors  +++\n");
  EXPECT_EQ(std::string(stat_text()), std::string(message_text(MSG_DRC_PASSED)));
  EXPECT_EQ(host.beeps(), beep_tune_notes(2));
  EXPECT_EQ(drc_batch_running(), 0);
  EXPECT_EQ(check_item_on(DISP_DRC_ERROR), 1);
  EXPECT_EQ(drc_error_count(), 0);
}

TEST_F(DrcBatch, GoldenReportOfEveryKind) {
  fixture_board();
  board_ref = {-100, 100};
  EXPECT_EQ(drc_run_all(), 0);
  {
    const std::string text = report();
    EXPECT_EQ(text, golden_text("checks/beta.err", text));
  }
  EXPECT_EQ(std::string(stat_text()), message_fmt(MSG_DRC_ERRORS, report_path()));
  EXPECT_EQ(host.beeps(), beep_tune_notes(0));
  EXPECT_GT(drc_error_count(), 10);
  EXPECT_TRUE(host.warnings().empty());
}

// With an outline clearance of 0 the copper near the edge passes, and every
// object reaching across the outline or lying beyond it is reported in the
// report's usual form: pieces, an arc and a polygon by layer, the via and
// the pins among the pins.
TEST_F(DrcBatch, CopperBeyondTheOutlineWithoutClearance) {
  trc_size_tab[TRC_BOARD_CLEARANCE] = 0;
  const int32_t corner[5][2] = {
      {-1000, -1000}, {1000, -1000}, {1000, 1000}, {-1000, 1000}, {-1000, -1000}};
  for (int i = 1; i < 5; ++i)
    trc_insert_seg(corner[i - 1][0], corner[i - 1][1], corner[i][0], corner[i][1], LAYER_BOARD,
                   ANY_NET, TRC_CODE_BOARD, 0);
  b.on(1).net(1).seg(-500, 990, 500, 990);  // its edge on the outline: passes
  b.on(1).net(2).seg(-700, 900, -700, 1100);
  b.on(2).net(1).seg(2000, 0, 2500, 0);
  b.on(4).net(1).arc(0, 1500, 100, 0, ANGLE_180);
  b.on(3).net(2).poly({{1500, 0}, {1800, 0}, {1800, 300}, {1500, 300}},
                      {{{1500, 0}, {1800, 0}, {1800, 300}, {1500, 300}}});
  b.net(1).via(0, -1200, VIA).via(0, 0, VIA);
  b.shape({"P3", {{"1", TH, 0, 0}, {"2", TH, 100, 0}, {"3", TH, 200, 0}}, {}, {}, {}});
  b.component("U1", "P3", 900, 500);  // pin 1 inside, pins 2 and 3 across and beyond the edge
  EXPECT_EQ(drc_run_all(), 0);
  const std::string text = report();
  for (int layer : {1, 2, 3, 4})
    EXPECT_NE(text.find("Errors in layer " + layer_name(layer)), std::string::npos) << layer;
  EXPECT_NE(text.find("\n|  "), std::string::npos);
  EXPECT_NE(text.find("\n-  "), std::string::npos);
  EXPECT_NE(text.find("\na  "), std::string::npos);
  EXPECT_NE(text.find("\np  "), std::string::npos);
  EXPECT_NE(text.find("Errors in pins"), std::string::npos);
  EXPECT_NE(text.find("VIA X:"), std::string::npos);
  EXPECT_EQ(text.find("U1 pin 1,"), std::string::npos);
  EXPECT_NE(text.find("U1 pin 2,"), std::string::npos);
  EXPECT_NE(text.find("U1 pin 3,"), std::string::npos);
  // Two pieces, the arc, the polygon, one via and two pins.
  EXPECT_EQ(drc_failed_objects(), 7);
}

TEST_F(DrcBatch, PassOrderAndDebugLog) {
  fixture_board();
  debug_log_set(1, 1);
  debug_log_set_dir(dir.path().string().c_str());
  drc_run_all();
  const std::string log = TempDir::read((dir.path() / DEBUG_LOG_NAME).string());
  // Passes are named by their number: pass 3 checks layer 4 and fails.
  for (const char* text : {"Starting DRC-Check", "\nDRC-Check on layer 3\nDRC-Check traces",
                           "\nDRC-Check on layer 3 failed", "\nDRC-Check on layer 4 failed",
                           "\nDRC-Poly-Check on layer 3 failed", "\nDRC-Check pads",
                           "\nDRC-Check ERROR", "Ended DRC-Check"})
    EXPECT_NE(log.find(text), std::string::npos) << text;
  // Layer 4's heading comes before layer 3's; layer 4 has a heading in both
  // the trace and the polygon pass.
  const std::string text = report();
  const std::string l3 = "Errors in layer " + layer_name(3),
                    l4 = "Errors in layer " + layer_name(4);
  ASSERT_NE(text.find(l3), std::string::npos);
  EXPECT_LT(text.find(l4), text.find(l3));
  EXPECT_NE(text.find(l4, text.find(l3)), std::string::npos);
}

TEST_F(DrcBatch, OddLayerCountChecksEveryLayer) {
  num_layers = 3;
  b.on(3).net(1).seg(0, 0, 500, 0).net(2).seg(0, 25, 500, 25);
  EXPECT_EQ(drc_run_all(), 0);
  EXPECT_NE(report().find("Errors in layer " + layer_name(3)), std::string::npos);
}

TEST_F(DrcBatch, OneNet) {
  fixture_board();
  EXPECT_EQ(drc_run(3), 0);
  const std::string text = report();
  EXPECT_EQ(text.find("Errors in pins"), std::string::npos);
  EXPECT_NE(text.find("\nv  "), std::string::npos);
  EXPECT_EQ(text.find("\n-  "), std::string::npos);
  // The progress counts the net's one object.
  EXPECT_EQ(drc_run(NO_NET), 0);  // every net
  EXPECT_NE(report().find("Errors in pins"), std::string::npos);
}

TEST_F(DrcBatch, ErrorPositions) {
  drc_error_add(10, 20);
  drc_error_add(10, 20);
  drc_error_add(5, 30);
  EXPECT_EQ(drc_error_count(), 2);
  int32_t x = 0, y = 0;
  ASSERT_TRUE(drc_error_get(0, &x, &y));
  EXPECT_EQ(x, 5);

  struct circle {
    int32_t x, y, r;
    int rop;
    bool operator==(const circle&) const = default;
  };
  static std::vector<circle> drawn;
  static double scale;
  drc_draw_hooks h;
  h.circle = [](int32_t cx, int32_t cy, int32_t r, int colour, int rop) {
    EXPECT_EQ(colour, 15);
    drawn.push_back({cx, cy, r, rop});
  };
  h.view_scale = [] { return scale; };
  drc_draw_hooks_set(h);
  const struct {
    double scale;
    int32_t r, inner;
  } rows[] = {{0.5, 7, 5}, {1.0, 7, 5}, {3.0, 21, 15}, {10.0, 70, 52}};
  check_item_set(DISP_DRC_ERROR, 1);
  for (const auto& row : rows) {
    drawn.clear();
    scale = row.scale;
    drc_errors_draw();
    const std::vector<circle> want = {
        {5, 30, row.inner, 2}, {5, 30, row.r, 0}, {10, 20, row.inner, 2}, {10, 20, row.r, 0}};
    EXPECT_EQ(drawn, want) << row.scale;
  }
  drawn.clear();
  check_item_set(DISP_DRC_ERROR, 0);
  drc_errors_draw();
  EXPECT_TRUE(drawn.empty());
}

TEST_F(DrcBatch, BreakKeepsWhatWasFoundAndLosesNothing) {
  fixture_board();
  board_ref = {-100, 100};
  const std::string before = dump_copper() + dump_pads();
  // Polls: the leftover request, then one per object; the break comes after
  // the first copper objects.
  host.abort(8);
  EXPECT_EQ(drc_run_all(), 0);
  const std::string text = report();
  const std::string tail = "\n\n\n +++ Design rule check INTERRUPTED +++\n";
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
  EXPECT_EQ(text.find("Errors in pins"), std::string::npos);
  EXPECT_GT(drc_error_count(), 0);
  EXPECT_EQ(drc_batch_running(), 0);
  EXPECT_EQ(dump_copper() + dump_pads(), before);
  // The next check runs through again.
  EXPECT_EQ(drc_run_all(), 0);
  EXPECT_EQ(report(), test_data_text("checks/beta.err"));
}

TEST_F(DrcBatch, NoReportFile) {
  design_path.clear();
  EXPECT_EQ(drc_run_all(), 0);
  ASSERT_EQ(host.warnings().size(), 2u);
  EXPECT_NE(host.warnings()[1].find(error_fmt(ERR_REPORT_FILE_CREATE)), std::string::npos);
  EXPECT_EQ(drc_batch_running(), 0);
}

// ---- Random boards: the objects reported are those every pair tested finds ----------

void random_drc_board(uint32_t seed) {
  random_board_options o;
  o.kinds = {random_kind::hor, random_kind::ver, random_kind::d45,
             random_kind::vec, random_kind::arc, random_kind::pour};
  o.pad_mix = random_pads::plain;
  o.th = TH;
  o.smd = SMD;
  o.via = VIA;
  o.cmp = fake_cmp();
  zt::random_board(seed, o);
}

std::vector<trc_handle>* copper_sink = nullptr;
std::vector<pad_handle>* pad_sink = nullptr;

class DrcBatchRandom : public ::testing::TestWithParam<uint32_t> {};

// Seeds above 20 add pours with fill contours of many points over the
// board: every pair is tested, and the check run once more, in the plain
// form (every contour edge walked); the check itself runs through the
// contours' edge indexes and gives the same report.
TEST_P(DrcBatchRandom, ReportsExactlyTheObjectsEveryPairFinds) {
  MessageFiles files;
  scripted_backend host;
  TempDir dir;
  disk_space_query_set(plenty);
  board_builder b = check_tech();
  drc_marks_init();
  design_path = (dir.path() / "r.ddf").string();
  pad_services_set({});  // stand-in components: no pin names
  random_drc_board(GetParam());
  if (GetParam() > 20) random_pours(GetParam(), 2, {1, 2, 3, NO_NET}, -450, -450, 750, 750);
  std::optional<plain_area_tests> plain(std::in_place);
  std::vector<trc_handle> copper;
  std::vector<pad_handle> pads;
  copper_sink = &copper;
  pad_sink = &pads;
  trc_for_each(
      0, TRC_ALL,
      [](trc_handle* h, void*) {
        copper_sink->push_back(*h);
        return 0;
      },
      nullptr);
  pad_for_each(
      [](pad_handle* h, void*) {
        pad_sink->push_back(*h);
        return 0;
      },
      nullptr);
  // Every pair: copper against pads and other nets' copper, pads against
  // pads and copper.
  int want_copper = 0, want_pads = 0;
  for (const trc_handle& h : copper) {
    bool bad = false;
    for (const pad_handle& p : pads) bad = bad || trc_pad_relation(&h, &p) == REL_VIOLATION;
    for (const trc_handle& o : copper)
      bad = bad || (o.layer == h.layer && o.rec->net != h.rec->net &&
                    trc_overlap(&o, &h) == REL_VIOLATION);
    want_copper += bad;
  }
  for (const pad_handle& p : pads) {
    bool bad = false;
    for (const pad_handle& o : pads) {
      // The batch check uses one answer for both pads of a pair.
      const int r = pad_pad_relation(&p, &o);
      EXPECT_EQ(pad_pad_relation(&o, &p), r) << p.x << "," << p.y << " / " << o.x << "," << o.y;
      bad = bad || r == 1;
    }
    for (const trc_handle& h : copper) {
      if (!pad_on_layer(p.pad, static_cast<int>(h.layer), 1)) continue;
      if (p.pad->cmp && !(p.pad->mask & layer_bit(static_cast<int>(h.layer))) &&
          pad_hole_radius(p.pad->code) == 0)
        continue;
      bad = bad || trc_pad_relation(&h, &p) == REL_VIOLATION;
    }
    want_pads += bad;
  }
  // The positions: every marker of the object checks, each once.
  std::set<std::pair<int32_t, int32_t>> want_positions;
  drc_batch_running_set(1);
  for (const trc_handle& h : copper) {
    drc_check_trc(&h);
    for (const drc_mark* m = drc_marks(); m; m = m->next) want_positions.insert({m->x, m->y});
  }
  for (const pad_handle& p : pads)
    if (!drc_check_pad(&p, 1)) want_positions.insert({p.x, p.y});
  drc_batch_running_set(0);
  drc_marks_clear();
  const std::string report_path = (dir.path() / "r.err").string();
  EXPECT_EQ(drc_run_all(), want_copper + want_pads == 0 ? 1 : 0);
  const std::string plain_text = TempDir::read(report_path);
  drc_errors_clear();
  plain.reset();
  EXPECT_EQ(drc_run_all(), want_copper + want_pads == 0 ? 1 : 0);
  EXPECT_EQ(TempDir::read(report_path), plain_text);
  std::set<std::pair<int32_t, int32_t>> got_positions;
  for (int i = 0; i < drc_error_count(); ++i) {
    int32_t x = 0, y = 0;
    drc_error_get(i, &x, &y);
    got_positions.insert({x, y});
  }
  EXPECT_EQ(got_positions, want_positions);
  const std::string text = TempDir::read((dir.path() / "r.err").string());
  int got_copper = 0, got_pads = 0;
  for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
    const std::string line = text.substr(at + 1, text.find('\n', at + 1) - at - 1);
    if (line.size() > 3 && line.substr(1, 2) == "  " &&
        std::string("-|/\\vap").find(line[0]) != std::string::npos)
      ++got_copper;
    if (line.find(" pin , X: ") != std::string::npos || line.rfind("VIA X: ", 0) == 0) ++got_pads;
  }
  EXPECT_EQ(got_copper, want_copper);
  EXPECT_EQ(got_pads, want_pads);
  EXPECT_GT(want_copper + want_pads, 0);
  disk_space_query_set(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DrcBatchRandom, ::testing::Range(1u, 31u));

}  // namespace
}  // namespace zt
