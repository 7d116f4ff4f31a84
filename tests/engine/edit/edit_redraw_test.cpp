// After a rollback on a started engine, a full redraw gives the picture it
// gave before the command, and the connection lists are built again as
// before: nothing of the command survives in the trees the display and the
// checks walk.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/checks/conn.h"
#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "host/raster.h"
#include "support/engine/display_board.h"
#include "support/host/scripted_backend.h"

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;

// The scripted backend is a member, so it exists before SetUp starts the engine and is destroyed
// only after TearDown has stopped it.
struct EditRedraw : ::testing::Test {
  zt::scripted_backend host;
  void SetUp() override { engine_start(); }
  void TearDown() override { engine_exit(0); }

  // The whole board in the view, painted through the view's paint handler.
  std::vector<uint8_t> picture() {
    // The extents are read afresh on each call, so a rollback that left them different would also
    // shift or rescale the picture. The 64-bit sums keep the products below from overflowing.
    const int64_t bw = int64_t(board_max.x) - board_min.x, bh = int64_t(board_max.y) - board_min.y;
    // Board units per 100 pixels, with a tenth of margin, taken from the tighter axis. A board
    // 64000 wide gives 70400 * 100 / 640 + 1 = 11001, about 110 units a pixel.
    const int64_t scale = std::max((bw * 11 / 10) * 100 / WIDTH, (bh * 11 / 10) * 100 / HEIGHT) + 1;
    const int64_t cx = (int64_t(board_min.x) + board_max.x) / 2;
    const int64_t cy = (int64_t(board_min.y) + board_max.y) / 2;
    host.set_view_size(WIDTH, HEIGHT);
    // The origin lies half a view from the board's centre: scale / 100 units a pixel times WIDTH /
    // 2 pixels is scale * WIDTH / 200.
    host.set_view_mapping(static_cast<int32_t>(cx - scale * WIDTH / 200),
                          static_cast<int32_t>(cy - scale * HEIGHT / 200),
                          static_cast<int32_t>(scale));
    const CRasterSurface& s = host.paint();
    std::vector<uint8_t> pixels(size_t(WIDTH) * HEIGHT);
    // Rows are copied one by one because the surface's row length may exceed WIDTH; padding bytes
    // must not enter the comparison.
    for (int y = 0; y < HEIGHT; ++y)
      std::copy_n(s.Bits() + size_t(y) * s.RowLength(), WIDTH, &pixels[size_t(y) * WIDTH]);
    return pixels;
  }
};

// One line per connection, such as "3:100,200-400,200", in list order, so a mere reordering counts
// as a difference too.
std::string connections() {
  std::string out;
  for (uint32_t n = 0; n < net_count; ++n)
    if (const net_rec* r = net_by_number(n))
      for (const conn_rec* c = r->conn; c; c = c->next)
        out += std::to_string(n) + ":" + std::to_string(c->x1) + "," + std::to_string(c->y1) + "-" +
               std::to_string(c->x2) + "," + std::to_string(c->y2) + "\n";
  return out;
}

TEST_F(EditRedraw, RollbackGivesThePictureAndConnectionsBefore) {
  zt::display_board(60);
  conn_dirty = 1;
  ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
  const std::string lists = connections();
  const std::string dump = dump_design();
  const std::vector<uint8_t> before = picture();

  edit_begin();
  // Every other piece of copper out, a component and a text deleted, the
  // vias moved.
  std::vector<trc_handle> copper;
  // Handles are copied out first, so that no removal happens while the walk is under way.
  trc_for_each(
      0, TRC_ALL,
      [](trc_handle* h, void* out) {
        static_cast<std::vector<trc_handle>*>(out)->push_back(*h);
        return 0;
      },
      &copper);
  ASSERT_GT(copper.size(), 4u);
  // Five pieces would lose those at 0, 2 and 4.
  for (size_t i = 0; i < copper.size(); i += 2) {
    trc_handle h = copper[i];
    if (trc_remove(&h)) trc_record_free(&h);
  }
  ASSERT_NE(cmp_list, nullptr);
  ASSERT_EQ(cmp_delete(cmp_list->next), 1);
  if (txt_list) txt_delete(txt_list);
  std::vector<std::pair<int32_t, int32_t>> vias;
  pad_for_each(
      [](pad_handle* h, void* out) {
        // A pad without a component counts as a via here.
        if (!h->pad->cmp)
          static_cast<std::vector<std::pair<int32_t, int32_t>>*>(out)->push_back({h->x, h->y});
        return 0;
      },
      &vias);
  for (const auto& [x, y] : vias) {
    pad_handle* h = pad_at(x, y);
    pad_move(h, x + 30, y + 30);
    pad_handle_free(h);
  }
  conn_dirty = 1;
  ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
  // Without this check the test could pass with a command that changed nothing visible.
  EXPECT_NE(picture(), before) << "the command changed the picture";
  edit_rollback();

  // Comparing inside EXPECT_TRUE keeps the whole dump out of a failure message.
  EXPECT_TRUE(dump_design() == dump);
  EXPECT_STREQ(trc_store_check(), "");
  EXPECT_TRUE(picture() == before) << "a full redraw after the rollback differs";
  // Here the test does not set conn_dirty itself, so the build runs from the state the rollback
  // left.
  ASSERT_EQ(conn_build(CONN_ALL_NETS), 1);
  EXPECT_EQ(connections(), lists);
}

}  // namespace
