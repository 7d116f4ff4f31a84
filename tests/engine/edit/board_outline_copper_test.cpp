// The board outline in the stores: the "BOARD" shape of a new or loaded
// design, its copy on copper layer 33 (rebuilt on every store, emptied with
// the design), the rectangle and point-list outlines, loading it from
// another design file, saving and reading it back, and the clearance check
// against the board edge (single objects and the batch check).
#include "engine/edit/board_outline_copper.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/checks/drc_batch.h"
#include "engine/db/design.h"
#include "engine/db/drc.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/db/shape.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/disp/board_outline_draw.h"
#include "engine/disp/redraw.h"
#include "engine/engine_life.h"
#include "engine/files/board_outline.h"
#include "engine/files/design_io.h"
#include "libs/graph/geom.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

// The copper lines of layer 33 in the dump.
std::string outline_copper() {
  // Cuts the dump at its newlines and keeps the order of the lines, so the tests below can compare
  // the result with literal text.
  std::string out;
  const std::string all = dump_copper();
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    // A last line without a newline ends at the end of the dump; start then becomes size + 1 and
    // the loop stops.
    if (end == std::string::npos) end = all.size();
    const std::string line = all.substr(start, end - start);
    // With position 0, rfind can match only at the start of the line, so this is a prefix test.
    // The space after the number keeps a longer layer number out.
    if (line.rfind("L33 ", 0) == 0) out += line + "\n";
    start = end + 1;
  }
  return out;
}

// Passes the points on as a linked list in the order given and returns the result unchanged. The
// list stays owned here and is freed after the call; for no points it is still null.
int from_points(const std::vector<std::pair<int32_t, int32_t>>& xy) {
  gpnt* list = nullptr;
  for (const auto& [x, y] : xy) pnt_append(&list, x, y);
  const int r = board_outline_from_points(list);
  pnt_free_list(&list);
  return r;
}

// Each test gets a freshly started engine with a new design, so it begins with the default
// rectangle already stored. The engine must be started before the design is made.
class BoardOutline : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
  }
  void TearDown() override { engine_exit(0); }
};

TEST_F(BoardOutline, ANewDesignHasItsRectangleOnLayer33AndIsNotModified) {
  const shape_rec* board = find_shape("BOARD");
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(design_modified, 0);
  // Four corners, and the first one again to close the polyline.
  EXPECT_EQ(board->vertex_count, 5);
  const shape_vertex* v = shape_vertices(board);
  EXPECT_EQ(v[0].x & SHAPE_PEN_UP, SHAPE_PEN_UP) << "the polyline starts with the pen up";
  for (int i = 1; i < 5; ++i) EXPECT_EQ(v[i].x & SHAPE_PEN_UP, 0) << i;
  // The pen-up bit is kept inside the x of a vertex, so it has to be masked off before x is
  // compared as a coordinate. The closing vertex is drawn to, hence it has no such bit.
  EXPECT_EQ(v[4].x, v[0].x & ~SHAPE_PEN_UP);
  EXPECT_EQ(v[4].y, v[0].y);
  EXPECT_EQ(board_min.x, board->min_x);
  EXPECT_EQ(board_max.x, board->max_x);
  EXPECT_EQ(board_ref.x, board_min.x);
  // Built from the extent and not from fixed numbers, so the test doesn't depend on the default
  // board size. The horizontal pieces come first by rising y, then the vertical ones by rising x.
  const std::string expected =
      "L33 HOR y=" + std::to_string(board_min.y) + " x=" + std::to_string(board_min.x) + ".." +
      std::to_string(board_max.x) + " net=65534 code=33 flags=0x00\n" +
      "L33 HOR y=" + std::to_string(board_max.y) + " x=" + std::to_string(board_min.x) + ".." +
      std::to_string(board_max.x) + " net=65534 code=33 flags=0x00\n" +
      "L33 VER x=" + std::to_string(board_min.x) + " y=" + std::to_string(board_min.y) + ".." +
      std::to_string(board_max.y) + " net=65534 code=33 flags=0x00\n" +
      "L33 VER x=" + std::to_string(board_max.x) + " y=" + std::to_string(board_min.y) + ".." +
      std::to_string(board_max.y) + " net=65534 code=33 flags=0x00\n";
  EXPECT_EQ(outline_copper(), expected);
  EXPECT_EQ(trc_store_check(), std::string());

  // Drawing the outline changes nothing.
  const std::string before = dump_design();
  board_outline_draw();
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(design_modified, 0);
}

TEST_F(BoardOutline, DrawingADesignWithoutTheShapeMakesItFromTheExtent) {
  // With the shape gone, the extent set next is all that the drawing can build an outline from.
  shp_free(find_shape("BOARD"));
  board_min = {-1000, -600};
  board_max = {1200, 800};
  board_outline_draw();
  const shape_rec* board = find_shape("BOARD");
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->min_x, -1000);
  EXPECT_EQ(board->max_y, 800);
  EXPECT_EQ(outline_copper(),
            "L33 HOR y=-600 x=-1000..1200 net=65534 code=33 flags=0x00\n"
            "L33 HOR y=800 x=-1000..1200 net=65534 code=33 flags=0x00\n"
            "L33 VER x=-1000 y=-600..800 net=65534 code=33 flags=0x00\n"
            "L33 VER x=1200 y=-600..800 net=65534 code=33 flags=0x00\n");
  // Compares pointers: a shape made anew with the same corners would not be enough.
  EXPECT_EQ(board_shape_get(), board) << "an existing shape is returned, not made again";
}

TEST_F(BoardOutline, EveryStoreReplacesLayer33AndTheExtent) {
  // Three points: four vertices, the last equal to the first.
  EXPECT_EQ(from_points({{0, 0}, {2000, 0}, {0, 1000}}), 0);
  const shape_rec* board = find_shape("BOARD");
  ASSERT_NE(board, nullptr);
  ASSERT_EQ(board->vertex_count, 4);
  const shape_vertex* v = shape_vertices(board);
  // The bit is set even where the coordinate is 0, so x as stored is not 0 here.
  EXPECT_EQ(v[0].x, 0 | SHAPE_PEN_UP);
  EXPECT_EQ(v[3].x, 0);
  EXPECT_EQ(v[3].y, 0);
  EXPECT_EQ(board_min.x, 0);
  EXPECT_EQ(board_min.y, 0);
  EXPECT_EQ(board_max.x, 2000);
  EXPECT_EQ(board_max.y, 1000);
  // The side from (2000,0) to (0,1000) is neither straight nor at 45 degrees, so it is a VEC,
  // written with its lower x first. The closing side from (0,1000) to (0,0) gives the VER piece.
  EXPECT_EQ(outline_copper(),
            "L33 HOR y=0 x=0..2000 net=65534 code=33 flags=0x00\n"
            "L33 VER x=0 y=0..1000 net=65534 code=33 flags=0x00\n"
            "L33 VEC (0,1000)-(2000,0) net=65534 code=33 flags=0x00\n");

  // A new outline leaves nothing of the old one; collinear points merge into
  // one piece of copper.
  EXPECT_EQ(from_points({{0, 0}, {600, 0}, {1200, 0}, {1200, 600}, {0, 600}}), 0);
  // (600,0) lies on the bottom side, so 0..600 and 600..1200 come out as the single piece 0..1200.
  EXPECT_EQ(outline_copper(),
            "L33 HOR y=0 x=0..1200 net=65534 code=33 flags=0x00\n"
            "L33 HOR y=600 x=0..1200 net=65534 code=33 flags=0x00\n"
            "L33 VER x=0 y=0..600 net=65534 code=33 flags=0x00\n"
            "L33 VER x=1200 y=0..600 net=65534 code=33 flags=0x00\n");
  EXPECT_EQ(board_max.x, 1200);
  EXPECT_EQ(board_max.y, 600);
  EXPECT_EQ(trc_store_check(), std::string());
  EXPECT_TRUE(no_borrowed_bit_left());
}

// The hook below is a lambda without captures, so its counter has to live outside the test.
int histo_frees = 0;

TEST_F(BoardOutline, StoringTheOutlineFreesThePlacementHistograms) {
  const redraw_hooks saved = redraw_hooks_get();
  redraw_hooks h = saved;
  h.histo_free = [] { ++histo_frees; };
  redraw_hooks_set(h);
  // Reset after the hook is in place, so that only the one store that follows is counted.
  histo_frees = 0;
  EXPECT_EQ(from_points({{0, 0}, {600, 0}, {600, 600}}), 0);
  // The saved hooks go back before the count is checked, so later tests don't run this counter.
  redraw_hooks_set(saved);
  EXPECT_EQ(histo_frees, 1);
}

TEST_F(BoardOutline, FewerThanThreePointsStoreNothing) {
  const std::string before = dump_design();
  // Two points are too few to store, yet the result is 0, because the rectangle of the new design
  // is still there. The result tells whether an outline exists, not whether one was stored.
  EXPECT_EQ(from_points({{0, 0}, {600, 0}}), 0) << "a board outline exists";
  EXPECT_EQ(from_points({}), 0);
  EXPECT_EQ(dump_design(), before);
  shp_free(find_shape("BOARD"));
  EXPECT_EQ(from_points({{0, 0}, {600, 0}}), 1) << "no board outline";
  EXPECT_EQ(find_shape("BOARD"), nullptr);
}

TEST_F(BoardOutline, ArcsOfTheShapeBecomeArcsOnLayer33) {
  // The shape is put together in a shared work area, which must be emptied first or earlier points
  // could end up in this outline.
  shape_work_clear();
  shape_work_point_add(0, 0, true);
  shape_work_point_add(1000, 0, false);
  // Centre (1000,200), radius 200, start at -5760, a quarter turn below zero: the arc begins at
  // (1000,0), where the line before it ends.
  shape_work_arc_add(shape_arc{1000, 200, 200, -5760, 5760});
  // Stores the shape directly by its name, without the point-list function; layer 33 must follow
  // all the same.
  shape_store("BOARD");
  const std::string copper = outline_copper();
  EXPECT_NE(copper.find("L33 HOR y=0 x=0..1000 net=65534 code=33"), std::string::npos) << copper;
  EXPECT_NE(copper.find("L33 ARC c=(1000,200) r=200"), std::string::npos) << copper;
  EXPECT_NE(copper.find("net=65534 code=33 flags=0x00"), std::string::npos) << copper;
}

TEST_F(BoardOutline, ClearingTheDesignEmptiesLayer33) {
  // Makes sure there is copper to lose, otherwise the check after the clearing would prove
  // nothing.
  EXPECT_FALSE(outline_copper().empty());
  design_clear();
  EXPECT_EQ(find_shape("BOARD"), nullptr);
  EXPECT_EQ(outline_copper(), "");
  EXPECT_EQ(trc_store_check(), std::string());
}

// A trace near the board edge, against the board-outline clearance: trace
// code 0 is 20 wide with clearance 10; the outline clearance is 50, so the
// trace's edge must stay 50 from the board edge (its centre 60).
class BoardEdgeCheck : public BoardOutline {
 protected:
  void SetUp() override {
    // The base set-up has to come first: the technology, the clearance and the outline are all put
    // into the design it makes.
    BoardOutline::SetUp();
    b = check_tech();
    trc_code_clearance_set(TRC_CODE_BOARD, 50);
    ASSERT_EQ(from_points({{0, 0}, {3000, 0}, {3000, 2000}, {0, 2000}}), 0);
    net_new("A", 0);
    design_path = dir.file("edge.ddf");
  }
  TempDir dir;
  board_builder b;
};

TEST_F(BoardEdgeCheck, ATraceJustInsideTheOutlineClearanceIsReported) {
  struct row {
    int32_t gap;  // from the trace's centre line to the top edge
    bool reported;
  };
  // The limit is 50 + 20 / 2 = 60. A gap of 59 leaves 49 between the trace's edge and the board
  // edge and is reported; 61 leaves 51 and passes. The other two rows lie well to either side.
  for (const row r : {row{59, true}, row{40, true}, row{61, false}, row{200, false}}) {
    SCOPED_TRACE(r.gap);
    const int32_t y = 2000 - r.gap;
    // The single-object check.
    EXPECT_EQ(drc_check_seg(600, y, 1800, y, 1, 0, 0), r.reported ? 0 : 1);
    // The result bits belong to the check just made, so they are read before the batch check runs.
    EXPECT_EQ((drc_result_get() & DRC_BOARD) != 0, r.reported);
    // The batch check over the stored trace.
    b.on(1).net(0).code(0).seg(600, y, 1800, y);
    drc_run_all();
    EXPECT_EQ(drc_error_count() > 0, r.reported);
    // The next row expects its error count to start from zero and no trace of this row in the
    // store.
    drc_errors_clear();
    trc_store_clear();
    // Clearing the store took the outline's copper on layer 33 with it. It is rebuilt from the
    // shape, which is still there, so that the next row has a board edge to check against.
    board_copper_set(find_shape("BOARD"));
  }
}

TEST_F(BoardEdgeCheck, WithoutAnOutlineClearanceNothingIsReported) {
  trc_code_clearance_set(TRC_CODE_BOARD, 0);
  // The centre is 10 from the top edge at y=2000, so the 20 wide trace just reaches it. With the
  // clearance of 50 from the set-up this would be reported.
  EXPECT_EQ(drc_check_seg(600, 1990, 1800, 1990, 1, 0, 0), 1);
}

TEST_F(BoardOutline, SaveAndReloadKeepTheOutline) {
  TempDir dir;
  // Negative coordinates and two slanted sides, each 600 by 600, take the diagonal pieces through
  // the file as well.
  ASSERT_EQ(from_points({{-1200, -600}, {1200, -600}, {1800, 0}, {1200, 600}, {-1200, 600}}), 0);
  // The outline's part of the dump: the board line, the copper and the
  // shapes (a new design's via spans read back in another form, which is
  // not the outline's business).
  auto outline_dump = [] {
    const std::string header = dump_header();
    const size_t from = header.find("BOARD");
    // Takes the header only from the word to the end of its line; the copper and shape dumps are
    // used whole.
    return header.substr(from, header.find('\n', from) - from) + dump_copper() + dump_shapes();
  };
  const std::string before = outline_dump();
  const std::string path = dir.file("outline.ddf");
  ASSERT_EQ(design_save(path.c_str()), DESIGN_SAVE_OK);
  ASSERT_EQ(design_load(path.c_str()), DESIGN_LOAD_OK);
  EXPECT_EQ(outline_dump(), before);
  EXPECT_EQ(design_modified, 0);
  // A second round trip gives the same bytes.
  const std::string first = TempDir::read(path);
  // Saved from the design that was read back, so equal bytes show that loading lost nothing the
  // writer puts out.
  const std::string again = dir.file("again.ddf");
  ASSERT_EQ(design_save(again.c_str()), DESIGN_SAVE_OK);
  EXPECT_EQ(TempDir::read(again), first);
}

TEST_F(BoardOutline, LoadingAFileWithoutTheShapeMakesItWithoutMarkingTheDesign) {
  TempDir dir;
  const std::string path = dir.file("plain.ddf");
  ASSERT_EQ(design_save(path.c_str()), DESIGN_SAVE_OK);
  // The same file without its "BOARD" section.
  std::string text = TempDir::read(path);
  const size_t at = text.find("*S BOARD");
  ASSERT_NE(at, std::string::npos) << text;
  const size_t next = text.find("\n*", at + 1);
  // Erases up to and including the newline before the next section, so that section's star still
  // starts a line: next + 1 - at characters. If no section follows, everything to the end goes.
  text.erase(at, next == std::string::npos ? std::string::npos : next + 1 - at);
  ASSERT_EQ(text.find("BOARD"), std::string::npos);
  const std::string stripped = dir.write("stripped.ddf", text);
  ASSERT_EQ(design_load(stripped.c_str()), DESIGN_LOAD_OK);
  EXPECT_NE(find_shape("BOARD"), nullptr);
  EXPECT_FALSE(outline_copper().empty());
  // The outline made during loading is not an edit by the user, so the design must not ask to be
  // saved.
  EXPECT_EQ(design_modified, 0);
}

TEST_F(BoardOutline, LoadingTheShapeOfAnotherFile) {
  TempDir dir;
  ASSERT_EQ(from_points({{0, 0}, {2400, 0}, {2400, 1200}, {0, 1200}}), 0);
  const std::string other = dir.file("other.ddf");
  ASSERT_EQ(design_save(other.c_str()), DESIGN_SAVE_OK);
  const shape_rec* saved = find_shape("BOARD");
  ASSERT_NE(saved, nullptr);
  const std::string saved_shape = shape_dump(saved);

  design_new();
  // Taken after the new design, as the state that each failed load below must leave untouched.
  const std::string fresh = dump_design();
  // Missing files and a file without the shape change nothing.
  EXPECT_NE(board_outline_load(dir.file("missing.ddf").c_str()), 0);
  EXPECT_NE(board_outline_load(""), 0);
  // A readable file with a shape section, but under another name, so the load fails on the missing
  // shape and not on the file.
  const std::string no_board = dir.write("none.ddf", "*P X 4 80\n*S OTHER\n");
  EXPECT_NE(board_outline_load(no_board.c_str()), 0);
  EXPECT_EQ(dump_design(), fresh);

  ASSERT_EQ(board_outline_load(other.c_str()), 0);
  ASSERT_NE(find_shape("BOARD"), nullptr);
  // Compares the size, 2400 by 1200, and leaves open where the outline lies.
  EXPECT_EQ(board_max.x - board_min.x, 2400);
  EXPECT_EQ(board_max.y - board_min.y, 1200);
  EXPECT_EQ(outline_copper().size() > 0, true);
  EXPECT_EQ(trc_store_check(), std::string());
}

}  // namespace
}  // namespace zt
