/*
 * Checks the linked list of board texts: insertion, deletion, nearest search, copying, the length
 * limit and the angle each layer gives. The fixture measures memory use before and after, so a
 * text that a test neither leaves on the list nor returns to the pool fails TearDown. Tests built
 * on add therefore leave their texts to the final clear, and free by hand only what was never
 * inserted.
 */
#include "engine/db/text.h"

#include <gtest/gtest.h>

#include <string>

#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"
#include "support/host/scripted_backend.h"

namespace {

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    txt_pool_init();
    // Taken after the pool is set up, so memory the pool itself claims at that point does not
    // count as a leak.
    base_ = mem_used();
  }
  void TearDown() override {
    txt_clear_all();
    EXPECT_EQ(mem_used(), base_);
  }
  static txt_rec* add(int32_t x, int32_t y, uint8_t layer, int16_t rot = 0) {
    txt_rec* t = txt_new();
    t->x = x;
    t->y = y;
    t->layer = layer;
    t->rot = rot;
    txt_insert(t);
    return t;
  }

  zt::scripted_backend ui;
  int64_t base_ = 0;
};

TEST_F(TextTest, NewTextsGoToTheFrontWithDefaultSizes) {
  txt_rec* a = add(1, 2, 1);
  txt_rec* b = add(3, 4, 2);
  EXPECT_EQ(txt_list, b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(a->height, 120);
  EXPECT_EQ(a->width, 90);
  EXPECT_EQ(a->line, 100);
  EXPECT_STREQ(a->text, "");
}

TEST_F(TextTest, DeleteOfANonMemberFreesNothing) {
  txt_rec* a = add(0, 0, 1);
  txt_rec* loose = txt_new();
  const int64_t before = mem_used();
  EXPECT_EQ(txt_delete(loose), 0);
  EXPECT_EQ(txt_delete(nullptr), 0);
  EXPECT_EQ(mem_used(), before);
  EXPECT_EQ(blk_free(txt_pool, loose), 0);  // still in use: it was not freed
  EXPECT_EQ(txt_delete(a), 1);
  EXPECT_EQ(txt_list, nullptr);
  EXPECT_EQ(txt_delete(a), 0);
}

TEST_F(TextTest, NearestTextWithLayerFilter) {
  EXPECT_EQ(txt_nearest(0, 0, TXT_ANY_LAYER), nullptr);
  txt_rec* far_left = add(-27000, -27000, 1);
  txt_rec* far_right = add(27000, 27000, 2);
  // 30000 and more apart in both axes: the squared distances exceed 32 bits.
  EXPECT_EQ(txt_nearest(26000, 26000, TXT_ANY_LAYER), far_right);
  EXPECT_EQ(txt_nearest(-26000, -26000, TXT_ANY_LAYER), far_left);
  // far_right is much nearer but lies on layer 2; far_left is 53000 off on each axis, 2 * 53000 *
  // 53000 = 5,618,000,000 squared, which no 32-bit sum holds.
  EXPECT_EQ(txt_nearest(26000, 26000, 1), far_left);
  txt_rec* mirrored0 = add(100, 0, 0, -ANGLE_90);
  txt_rec* plain0 = add(200, 0, 0, ANGLE_90);
  EXPECT_EQ(txt_layer_value(mirrored0), TXT_LAYER_0_MIRRORED);
  // mirrored0 at distance 100 is nearer, yet a query for 0 takes only unmirrored texts: on layer 0
  // the sign of rot decides the layer value.
  EXPECT_EQ(txt_nearest(0, 0, 0), plain0);
  EXPECT_EQ(txt_nearest(300, 0, TXT_LAYER_0_MIRRORED), mirrored0);
  EXPECT_EQ(txt_nearest(0, 0, 5), nullptr);
  // Ties: the text earlier in the list (the newer one) wins.
  txt_rec* tie_old = add(0, 500, 3);
  txt_rec* tie_new = add(0, -500, 3);
  EXPECT_EQ(txt_list, tie_new);
  EXPECT_EQ(txt_nearest(0, 0, 3), tie_new);
  (void)tie_old;
}

TEST_F(TextTest, CopyKeepsEveryFieldAndAllCharacters) {
  txt_rec* a = add(10, 20, 4, -300);
  a->height = 200;
  a->width = 150;
  a->line = 80;
  a->flag = 7;
  const std::string full(TXT_TEXT_MAX, 'Q');
  ASSERT_EQ(txt_set_text(a, full.c_str()), 1);
  txt_rec* c = txt_copy(a);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->next, nullptr);
  EXPECT_EQ(c->x, 10);
  EXPECT_EQ(c->y, 20);
  EXPECT_EQ(c->layer, 4);
  EXPECT_EQ(c->rot, -300);
  EXPECT_EQ(c->height, 200);
  EXPECT_EQ(c->width, 150);
  EXPECT_EQ(c->line, 80);
  EXPECT_EQ(c->flag, 7);
  EXPECT_EQ(std::string(c->text), full);
  EXPECT_EQ(txt_copy(nullptr), nullptr);
  // The copy is on no list, so txt_clear_all would not reach it.
  EXPECT_EQ(blk_free(txt_pool, c), 0);
}

TEST_F(TextTest, TooLongTextIsRefused) {
  txt_rec* a = add(0, 0, 1);
  ASSERT_EQ(txt_set_text(a, "KEEP"), 1);
  EXPECT_EQ(txt_set_text(a, std::string(TXT_TEXT_MAX + 1, 'X').c_str()), 0);
  EXPECT_STREQ(a->text, "KEEP");
  EXPECT_EQ(ui.warnings().size(), 1u);
}

TEST(TextAngle, FollowsTheLayer) {
  // Even and negative layers turn the sign of the angle, layer 0 and positive odd ones keep it. A
  // zero has no sign to turn, so there it becomes -ANGLE_FULL.
  struct {
    int layer;
    int32_t rot, want;
  } cases[] = {
      {2, 0, -ANGLE_FULL},
      {1, ANGLE_90, ANGLE_90},
      {-3, ANGLE_90, -ANGLE_90},
      {-3, 0, -ANGLE_FULL},
      {0, ANGLE_90, ANGLE_90},
      {0, -ANGLE_90, -ANGLE_90},
      {3, 0, 0},
      {2, ANGLE_90, -ANGLE_90},
      {4, -ANGLE_90, ANGLE_90},
      {2, -ANGLE_180, ANGLE_180},
      {32, 100, -100},
  };
  for (const auto& c : cases)
    EXPECT_EQ(txt_layer_angle(c.layer, c.rot), c.want) << c.layer << " " << c.rot;
}

}  // namespace
