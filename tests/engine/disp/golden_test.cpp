// Golden images of whole redraws: the design drawn into the in-memory raster
// surface through the view's paint handler, compared pixel by pixel with
// 8-bit palette PNG files under tests/data/display. On a difference the
// actual image and a difference image (changed pixels red over a dimmed
// copy) are written to "display_goldens" in the working folder. With
// ZUROZA_UPDATE_GOLDENS=1 in the environment the goldens are written
// instead, as every golden of the tests is (support/golden.h,
// scripts/update-goldens).
#include "support/golden.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/db/design.h"
#include "engine/disp/disp_state.h"
#include "engine/engine_life.h"
#include "engine/files/ddf_load.h"
#include "host/raster.h"
#include "support/engine/board_builder.h"
#include "support/engine/display_board.h"
#include "support/engine/png8.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

constexpr int WIDTH = 640, HEIGHT = 480;

struct Golden : ::testing::Test {
  zt::scripted_backend host;
  zt::TempDir dir;
  void SetUp() override { engine_start(); }
  void TearDown() override { engine_exit(0); }

  // The view over the board extent with a margin, or a window of the given
  // width around the board's centre.
  void view(int32_t window_width) {
    const int64_t bw = int64_t(board_max.x) - board_min.x, bh = int64_t(board_max.y) - board_min.y;
    const int64_t cx = (int64_t(board_min.x) + board_max.x) / 2;
    const int64_t cy = (int64_t(board_min.y) + board_max.y) / 2;
    int64_t scale;  // design units per 100 pixels
    if (window_width > 0)
      scale = int64_t(window_width) * 100 / WIDTH;
    else
      scale = std::max((bw * 11 / 10) * 100 / WIDTH, (bh * 11 / 10) * 100 / HEIGHT) + 1;
    host.set_view_size(WIDTH, HEIGHT);
    host.set_view_mapping(static_cast<int32_t>(cx - scale * WIDTH / 200),
                          static_cast<int32_t>(cy - scale * HEIGHT / 200),
                          static_cast<int32_t>(scale));
  }

  void check(const char* name) {
    const CRasterSurface& s = host.paint();
    zt::png8_image actual;
    actual.width = WIDTH;
    actual.height = HEIGHT;
    actual.pixels.resize(size_t(WIDTH) * HEIGHT);
    for (int y = 0; y < HEIGHT; ++y)
      std::copy_n(s.Bits() + size_t(y) * s.RowLength(), WIDTH, &actual.pixels[size_t(y) * WIDTH]);
    actual.palette.assign(s.Palette(), s.Palette() + s.PaletteSize());
    const std::string golden = zt::golden_path((std::string("display/") + name + ".png").c_str());
    if (zt::golden_update()) {
      std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
      ASSERT_TRUE(zt::png8_write(golden, actual)) << golden;
      return;
    }
    zt::png8_image expected;
    std::string why;
    const bool read = zt::png8_read(golden, &expected, &why);
    EXPECT_TRUE(read) << why;
    size_t differing = 0;
    if (read && expected.width == WIDTH && expected.height == HEIGHT) {
      for (size_t i = 0; i < actual.pixels.size(); ++i)
        differing += actual.pixels[i] != expected.pixels[i];
    } else {
      differing = actual.pixels.size();
    }
    EXPECT_EQ(differing, 0u) << name << ": pixels differ from " << golden;
    if (differing == 0) return;
    const std::filesystem::path out = std::filesystem::current_path() / "display_goldens";
    std::filesystem::create_directories(out);
    zt::png8_write((out / (std::string(name) + ".actual.png")).string(), actual);
    // The difference: the actual image dimmed (palette entries 32..63), the
    // differing pixels in red (entry 64).
    zt::png8_image diff = actual;
    for (uint32_t c : actual.palette) diff.palette.push_back((c & 0xFEFEFE) >> 1 & 0x7F7F7F);
    diff.palette.push_back(0x0000FF);
    for (size_t i = 0; i < diff.pixels.size(); ++i) {
      const bool same = read && expected.width == WIDTH && expected.height == HEIGHT &&
                        actual.pixels[i] == expected.pixels[i];
      diff.pixels[i] = same ? static_cast<uint8_t>(32 + actual.pixels[i]) : uint8_t(64);
    }
    zt::png8_write((out / (std::string(name) + ".diff.png")).string(), diff);
    ADD_FAILURE() << "actual and difference images written to " << out.string();
  }
};

TEST_F(Golden, Full480) {
  design_path = dir.write("full480.ddf", zt::test_data_text("designs/full480.ddf"));
  ASSERT_EQ(ddf_load(), 0);
  view(0);
  check("full480_full");
  view(2400);  // 2 inches across
  check("full480_zoom");
}

TEST_F(Golden, Generated60) {
  zt::display_board(60);
  disp_flag_set(DISP_PIN1_MARK, 1);
  view(0);
  check("board60_full");
  view(4800);
  check("board60_zoom");
}

// While the goldens are rewritten, a golden text that cannot be written
// fails the test that compares with it, naming the file.
TEST(GoldenText, FailsLoudlyWhenItCannotBeWritten) {
  const char* old = std::getenv(zt::GOLDEN_UPDATE_VARIABLE);
  const std::string saved = old ? old : "";
  setenv(zt::GOLDEN_UPDATE_VARIABLE, "1", 1);
  EXPECT_NONFATAL_FAILURE(zt::golden_text("no_such_folder/report.txt", "text"),
                          "cannot write the golden file");
  setenv(zt::GOLDEN_UPDATE_VARIABLE, "0", 1);
  EXPECT_FALSE(zt::golden_update());
  if (old)
    setenv(zt::GOLDEN_UPDATE_VARIABLE, saved.c_str(), 1);
  else
    unsetenv(zt::GOLDEN_UPDATE_VARIABLE);
  EXPECT_FALSE(std::filesystem::exists(zt::golden_path("no_such_folder")));
}

}  // namespace
