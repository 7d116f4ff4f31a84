// The checks after a refill: the program's refill leaves each pour as its
// outer contours and a hole contour for every cut-out, and the batch
// design-rule check and the connectivity check then query lists of hundreds
// of contours through their contour indexes. Their reports, error positions
// and connection lists must be those of the walk over every contour and
// every edge (edge_index_enabled off), and the checks must leave the design
// as they found it (the contact lists' splits merged back).
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "engine/checks/concheck.h"
#include "engine/checks/conn.h"
#include "engine/checks/drc_batch.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/pour.h"
#include "engine/engine_life.h"
#include "engine/files/boardgen.h"
#include "libs/graph/edgeidx.h"
#include "libs/graph/geom.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

struct RefillChecks : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  void SetUp() override { engine_start(); }
  void TearDown() override {
    edge_index_enabled = true;
    engine_exit(0);
  }
};

// What the two checks give: the reports, the error positions and the
// connection lists.
struct outcome {
  std::string err, con, lists;
  int positions = 0, failed = 0;
  unsigned open = 0;
  bool operator==(const outcome&) const = default;
};

outcome run_checks(const zt::TempDir& dir) {
  outcome o;
  design_path = dir.file("board.ddf");
  drc_run_all();
  o.err = zt::TempDir::read(dir.file("board.err"));
  o.positions = drc_error_count();
  o.failed = drc_failed_objects();
  drc_errors_clear();
  conncheck_single = 0;
  concheck_run();
  o.con = zt::TempDir::read(dir.file("board.con"));
  o.open = conn_open;
  for (uint32_t n = 0; n < net_count; ++n) {
    const net_rec* r = net_by_number(n);
    for (const conn_rec* c = r ? r->conn : nullptr; c; c = c->next)
      o.lists += std::to_string(n) + ":" + std::to_string(c->x1) + "," + std::to_string(c->y1) +
                 "-" + std::to_string(c->x2) + "," + std::to_string(c->y2) + "\n";
  }
  return o;
}

// The most fill contours of one polygon.
int most_contours() {
  int most = 0;
  trc_for_each(
      0, TRC_POLY,
      [](trc_handle* h, void* context) {
        int n = 0;
        for (const glist* l = static_cast<const trc_poly*>(h->rec)->fill; l; l = l->next) ++n;
        int* m = static_cast<int*>(context);
        if (n > *m) *m = n;
        return 0;
      },
      &most);
  return most;
}

// Traces of the board's nets laid at random over it, on the poured layers:
// across pours of other nets, cut-outs, pads and each other.
void scatter_traces(uint32_t seed, int count) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int32_t> x(board_min.x, board_max.x), y(board_min.y, board_max.y),
      len(-600, 600), layer(1, num_layers);
  std::uniform_int_distribution<uint32_t> net(0, net_count - 1);
  edit_scope record;
  for (int i = 0; i < count; ++i) {
    const int32_t x1 = x(rng) / 10 * 10, y1 = y(rng) / 10 * 10;
    const int32_t x2 = x1 + len(rng) / 10 * 10, y2 = i % 2 ? y1 : y1 + len(rng) / 10 * 10;
    trc_insert_seg(x1, y1, x2, y2, layer(rng), net(rng), 0, 0);
  }
  record.commit();
}

TEST_F(RefillChecks, ReportsAreThoseOfTheWalkOverEveryContour) {
  const int rows[][3] = {{30, 2, 11}, {16, 4, 12}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row[1] << " layers");
    boardgen_options o;
    o.realistic = true;
    o.components = row[0];
    o.layers = row[1];
    o.seed = 20260101;
    o.pour_every_layer = true;
    ASSERT_EQ(boardgen_build(o), 0);
    {
      edit_scope record;
      poly_refill_all();
      record.commit();
    }
    ASSERT_GE(most_contours(), 2 * CONTOUR_INDEX_MIN) << "a refilled pour of many contours";
    scatter_traces(static_cast<uint32_t>(row[2]), 40);
    const std::string dump = dump_design();
    const outcome indexed = run_checks(dir);
    EXPECT_EQ(dump_design(), dump) << "the checks leave the design as it was";
    EXPECT_GT(indexed.failed, 0) << "the scattered traces give the check something to report";
    EXPECT_GT(indexed.open, 0u);
    edge_index_enabled = false;
    const outcome plain = run_checks(dir);
    edge_index_enabled = true;
    EXPECT_EQ(indexed.err, plain.err);
    EXPECT_EQ(indexed.con, plain.con);
    EXPECT_EQ(indexed.lists, plain.lists);
    EXPECT_EQ(indexed.positions, plain.positions);
    EXPECT_EQ(indexed.failed, plain.failed);
    EXPECT_EQ(contour_index_count(), 0) << "the indexes end with the checks";
  }
}

}  // namespace
