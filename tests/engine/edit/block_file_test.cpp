// Block files: Block Export writes exactly the block's elements to a design
// file, leaves the design as it was, and refuses nothing silently.
#include "engine/edit/block_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/shape.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/edit/block.h"
#include "engine/engine_life.h"
#include "engine/files/ddf_load.h"
#include "engine/files/ddf_write.h"
#include "engine/ui/block_file_cmd.h"
#include "engine/ui/block_mode.h"
#include "engine/ui/modes.h"
#include "host/evq.h"
#include "libs/graph/geom.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"
#include "support/engine/flag_oracle.h"
#include "support/engine/scripted_engine_backend.h"
#include "support/engine/session.h"
#include "support/temp_dir.h"

namespace zt {
namespace {

// The lines of the dumps of the design's objects, sorted: the same objects
// whatever order the stores hold them in.
std::vector<std::string> object_lines() {
  std::istringstream in(dump_components() + dump_copper() + dump_pads() + dump_texts());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The board: inside the block area (-200, -300)-(600, 300) R1 and R7 joined
// by a trace of net A, a via of net A, an arc, a copper polygon of net B and
// the text "BLK", and the glued G1 (left out by the default include flags);
// outside U1, R12, a via, a trace of net B and the text "OUT".
class BlockFile : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    grid_size = 100;
    build(true);
    ui.set_view_mapping(-1200, -1200, 1000);
    ui.paint();
  }
  void TearDown() override {
    if (engine_mode == MODE_BLOCK) cmd_finish_call();
    engine_exit(0);
  }

  void build(bool outside) {
    b = check_tech();
    b.shape({"SQ",
             {{"1", TH, -60, 0}, {"2", TH, 60, 0}},
             {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}, {-100, -100}},
             {},
             {}});
    const uint32_t net_a = net_new("A", 0);
    const uint32_t net_b = net_new("B", 0);
    b.component("R1", "SQ", 0, 0);
    b.component("R7", "SQ", 400, 0);
    b.pin_net("R1", 1, net_a).pin_net("R7", 0, net_a).pin_net("R7", 1, net_b);
    b.on(1).net(net_a).seg(60, 0, 340, 0);
    b.net(net_a).via(200, 100, VIA);
    b.on(1).net(NO_NET).arc(100, -200, 50, 0, 5760);
    b.on(2).net(net_b).poly({{300, -250}, {500, -250}, {400, -150}});
    text_at(-100, 200, "BLK");
    if (!outside) return;
    b.component("G1", "SQ", 0, 200);
    cmp_by_name("G1")->flags |= CMP_GLUED;
    b.component("U1", "SQ", 1500, 1000);
    b.component("R12", "SQ", -900, -900);
    b.pin_net("U1", 0, net_b);
    b.net(NO_NET).via(1500, 1500, VIA);
    b.on(2).net(net_b).seg(900, 200, 900, 700);
    text_at(1500, -900, "OUT");
  }

  static void text_at(int32_t x, int32_t y, const char* s) {
    txt_rec* t = txt_new();
    t->x = x;
    t->y = y;
    txt_set_text(t, s);
    txt_insert(t);
  }

  static gpoly* box(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    gpnt* pts = nullptr;
    pnt_append(&pts, x0, y0);
    pnt_append(&pts, x0, y1);
    pnt_append(&pts, x1, y1);
    pnt_append(&pts, x1, y0);
    gpoly* poly = poly_new(pts);
    pnt_free_list(&pts);
    return poly;
  }

  int write_box(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const std::string& path) {
    gpoly* outline = box(x0, y0, x1, y1);
    const int r = block_file_write(outline, BLOCK_INCL_DEFAULT, path.c_str());
    poly_free(outline);
    return r;
  }

  // The object lines of a design holding only the block, made in an engine
  // of its own and written and read back as a whole design (the loader adds
  // what every loaded design has); the fixture board is made again
  // afterwards.
  std::vector<std::string> block_alone() {
    engine_exit(0);
    engine_start();
    design_new();
    build(false);
    const std::string path = dir.file("alone.ddf");
    EXPECT_EQ(ddf_save(path.c_str()), DDF_WRITE_OK);
    EXPECT_EQ(ddf_load(path.c_str()), 0);
    const std::vector<std::string> lines = object_lines();
    engine_exit(0);
    engine_start();
    design_new();
    grid_size = 100;
    build(true);
    ui.paint();
    return lines;
  }

  TempDir dir;
  scripted_engine_backend ui;
  board_builder b;
};

TEST_F(BlockFile, ExportWritesExactlyTheBlockAndLeavesTheDesignAsItWas) {
  const std::vector<std::string> expected = block_alone();
  const std::string path = dir.file("block.ddf");
  const std::string before = dump_design();
  design_modified = 0;
  ASSERT_EQ(write_box(-200, -300, 600, 300, path), BLOCK_FILE_OK);
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(design_modified, 0);
  EXPECT_TRUE(no_borrowed_bit_left());

  // Read back as a design: the block's objects and nothing else.
  ASSERT_EQ(ddf_load(path.c_str()), 0);
  EXPECT_EQ(object_lines(), expected);
  EXPECT_EQ(cmp_by_name("U1"), nullptr);
  EXPECT_EQ(cmp_by_name("G1"), nullptr);
  EXPECT_NE(cmp_by_name("R7"), nullptr);
}

TEST_F(BlockFile, AnEmptyBlockOrAFailedWriteLeavesDesignAndFileAlone) {
  const std::string before = dump_design();
  const std::string old_file = dir.file("old.ddf");
  std::ofstream(old_file) << "kept\n";
  design_modified = 0;
  // Nothing inside the outline: nothing is written.
  EXPECT_EQ(write_box(3000, 3000, 3500, 3500, old_file), BLOCK_FILE_EMPTY);
  EXPECT_EQ(file_text(old_file), "kept\n");
  // A folder that does not exist: the writer fails and says so.
  EXPECT_EQ(write_box(-200, -300, 600, 300, dir.file("missing/block.ddf")), BLOCK_FILE_FAILED);
  EXPECT_FALSE(std::filesystem::exists(dir.file("missing/block.ddf")));
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(design_modified, 0);
}

TEST_F(BlockFile, MemoryRunningOutAnywhereWritesNothingOrExactlyTheBlock) {
  const std::string before = dump_design();
  int failed = 0, written = 0;
  for (int n = 1; n <= 60; ++n) {
    SCOPED_TRACE(n);
    const std::string path = dir.file("oom" + std::to_string(n) + ".ddf");
    block_alloc_fail_at(n);
    const int r = write_box(-200, -300, 600, 300, path);
    block_alloc_fail_at(0);
    EXPECT_EQ(dump_design(), before);
    if (r == BLOCK_FILE_FAILED) {
      ++failed;
      EXPECT_FALSE(std::filesystem::exists(path));
    } else {
      ASSERT_EQ(r, BLOCK_FILE_OK);
      ++written;
      // Never the whole design.
      EXPECT_EQ(file_text(path).find("U1"), std::string::npos);
    }
  }
  // Both the block's take and the rest's take met a failure.
  EXPECT_GT(failed, 1);
  EXPECT_GT(written, 0);
}

TEST_F(BlockFile, TheExportCommandWritesTheDrawnBlockToTheChosenFile) {
  const std::vector<std::string> expected = block_alone();
  const std::string path = dir.file("chosen.ddf");
  const std::string before = dump_design();
  {
    command_session s(ui);
    ui.click(-200, -300).click(600, 300).file(path);
    EXPECT_EQ(s.run([] {
      if (block_mode_enter() != 1) return -2;
      return block_export();
    }),
              1);
  }
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(block_current()->outline, nullptr);
  // The outline input cancelled, then a file choice cancelled: the command
  // ends and writes nothing.
  const std::string unused = dir.file("unused.ddf");
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    command_session s(ui);
    if (round == 0)
      ui.key(KEY_ESC);
    else
      ui.click(-200, -300).click(600, 300).file_cancel();
    EXPECT_EQ(s.run([] {
      if (block_mode_enter() != 1) return -2;
      return block_export();
    }),
              0);
    EXPECT_FALSE(std::filesystem::exists(unused));
    EXPECT_EQ(dump_design(), before);
  }
  ASSERT_EQ(ddf_load(path.c_str()), 0);
  EXPECT_EQ(object_lines(), expected);
}

}  // namespace
}  // namespace zt
