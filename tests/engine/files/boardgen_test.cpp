#include "engine/files/boardgen.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/layers.h"
#include "engine/db/nets.h"
#include "engine/engine_life.h"
#include "engine/files/ddf_load.h"
#include "engine/files/ddf_write.h"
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
    const std::string text = text_of(o, &made);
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

// Generated boards of 10, 100 (two and four layers) and 1,000 components:
// the generated stores, the stores read from the saved file and those read
// from a second save are the same, and the two saves are byte-identical.
TEST_F(BoardGen, GeneratedBoardsRoundTrip) {
  const int rows[][2] = {{10, 2}, {100, 2}, {100, 4}, {1000, 2}};
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row[0] << " components, " << row[1] << " layers");
    boardgen_options o;
    o.components = row[0];
    o.layers = row[1];
    o.seed = 20260101;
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
// (boardgen -n 60 -s 1 -name SAMPLE -nopour; regenerate it after changing the
// generator), it loads, and writing it back gives the same bytes.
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
