// The block's services without input: moving and turning floating elements
// of every kind, the rotation rule, the component and net renaming of
// copies, putting back, and freeing.
#include "engine/edit/block.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/text.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/edit_record.h"
#include "engine/engine_life.h"
#include "libs/graph/geom.h"
#include "support/engine/board_builder.h"
#include "support/engine/check_boards.h"

namespace zt {
namespace {

class BlockServices : public ::testing::Test {
 protected:
  void SetUp() override {
    engine_start();
    design_new();
    b = check_tech();
    b.shape({"SQ",
             {{"1", TH, -60, 0}, {"2", TH, 60, 0}},
             {{-100, -100}, {100, -100}, {100, 100}, {-100, 100}, {-100, -100}},
             {},
             {}});
  }
  void TearDown() override {
    block_design_clear();
    engine_exit(0);
  }

  // Takes everything inside the box for the operation into the lists.
  int take(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int op) {
    gpnt* pts = nullptr;
    pnt_append(&pts, x0, y0);
    pnt_append(&pts, x0, y1);
    pnt_append(&pts, x1, y1);
    pnt_append(&pts, x1, y0);
    gpoly* outline = poly_new(pts);
    pnt_free_list(&pts);
    const int r = block_collect(outline, &copper, &cmps, BLOCK_INCL_DEFAULT, op);
    poly_free(outline);
    return r;
  }

  const trc_handle* only_trc() const {
    EXPECT_NE(copper, nullptr);
    return copper ? static_cast<const trc_handle*>(copper->object) : nullptr;
  }

  static txt_rec* text(int32_t x, int32_t y, const char* s) {
    txt_rec* t = txt_new();
    t->x = x;
    t->y = y;
    txt_set_text(t, s);
    txt_insert(t);
    return t;
  }

  // The lines of a dump that hold the word, in their order.
  static std::string lines_with(const std::string& dump, const std::string& word) {
    std::string out;
    size_t at = 0;
    while (at < dump.size()) {
      const size_t end = dump.find('\n', at);
      const std::string line = dump.substr(at, end == std::string::npos ? end : end - at);
      if (line.find(word) != std::string::npos) out += line + "\n";
      if (end == std::string::npos) break;
      at = end + 1;
    }
    return out;
  }

  board_builder b;
  obj_list copper = nullptr;
  obj_list cmps = nullptr;
};

TEST(BlockTurn, NegativeRotationsStayNegative) {
  struct turn_case {
    int32_t rotation, angle, expected;
  };
  const turn_case cases[] = {
      {0, 5760, 5760},        {17280, 5760, 0},
      {11520, 17280, 5760},   {-5760, 5760, -23040},
      {-23040, 17280, -5760}, {-17280, 11520, -5760},
      {-11520, 0, -11520},    {2880, 23040 - 5760, 20160},
  };
  for (const turn_case& c : cases)
    EXPECT_EQ(block_turn(c.rotation, c.angle), c.expected) << c.rotation << " + " << c.angle;
}

struct seg_case {
  const char* name;
  int32_t x1, y1, x2, y2;
  int32_t angle;
  uint8_t kind;  // after the turn
  int32_t ex1, ey1, ex2, ey2;
};

TEST_F(BlockServices, StraightPiecesTurnIntoTheKindOfTheirNewDirection) {
  // Turned about (0, 0), no offset.
  const seg_case cases[] = {
      {"horizontal by 90", 100, 0, 300, 0, 5760, TRC_VER, 0, 100, 0, 300},
      {"horizontal by 180", 100, 0, 300, 0, 11520, TRC_HOR, -300, 0, -100, 0},
      {"horizontal by 270", 100, 0, 300, 0, 17280, TRC_VER, 0, -300, 0, -100},
      {"vertical by 90", 0, 100, 0, 300, 5760, TRC_HOR, -300, 0, -100, 0},
      {"D45 by 90", 100, 100, 200, 200, 5760, TRC_D135, -200, 200, -100, 100},
      {"D135 by 90", 100, 200, 200, 100, 5760, TRC_D45, -200, 100, -100, 200},
      {"D45 by 180", 100, 100, 200, 200, 11520, TRC_D45, -200, -200, -100, -100},
  };
  for (const seg_case& c : cases) {
    SCOPED_TRACE(c.name);
    b.on(1).net(NO_NET).seg(c.x1, c.y1, c.x2, c.y2);
    ASSERT_EQ(take(-400, -400, 400, 400, BLOCK_MOVE), 1);
    const trc_handle* h = only_trc();
    obj_move_list(copper, 0, 0, 0, 0, c.angle);
    EXPECT_EQ(h->kind & ~TRC_UNSTORED, c.kind);
    int32_t x1, y1, x2, y2;
    ASSERT_EQ(trc_seg_ends(h, &x1, &y1, &x2, &y2), 1);
    EXPECT_EQ(std::vector<int32_t>({x1, y1, x2, y2}),
              std::vector<int32_t>({c.ex1, c.ey1, c.ex2, c.ey2}));
    block_put_back(&copper);
    EXPECT_EQ(trc_store_check(), std::string());
    // Stored in the tree of its new kind.
    EXPECT_NE(dump_copper().find(c.kind == TRC_VER   ? " VER "
                                 : c.kind == TRC_HOR ? " HOR "
                                 : c.kind == TRC_D45 ? " D45 "
                                                     : " D135 "),
              std::string::npos);
    trc_store_clear();
  }
}

TEST_F(BlockServices, ArcsPolygonsVectorsAndPadsMoveAndTurn) {
  b.on(1).net(NO_NET).arc(100, 0, 50, 0, 5760);
  b.vec(0, 0, 100, 50);
  b.poly({{0, 0}, {100, 0}, {0, 100}});
  b.via(200, 0, VIA);
  ASSERT_EQ(take(-300, -300, 300, 300, BLOCK_MOVE), 1);
  // A quarter turn about (100, 100) after an offset of (100, 100).
  obj_move_list(copper, 100, 100, 100, 100, 5760);
  block_put_back(&copper);
  const std::string d = dump_copper() + dump_pads();
  // The arc's centre (200, 100) -> (100, 200), its start turned by 90.
  EXPECT_NE(d.find("ARC c=(100,200) r=50 a=5760..11520"), std::string::npos) << d;
  // The vector (100, 100)-(200, 150) -> (100, 100)-(50, 200), lower x first.
  EXPECT_NE(d.find("VEC (50,200)-(100,100)"), std::string::npos) << d;
  EXPECT_NE(d.find("POLY pts=(100,100)(100,200)(0,100)"), std::string::npos) << d;
  EXPECT_NE(d.find("PAD (100,300) via"), std::string::npos) << d;
  EXPECT_EQ(trc_store_check(), std::string());
}

TEST_F(BlockServices, CopyNamesFollowTheHighestNumberOfTheirPrefix) {
  b.component("R1", "SQ", 0, 0);
  b.component("R7", "SQ", 400, 0);
  b.component("R12", "SQ", -2000, 0);
  b.component("C3", "SQ", 800, 0);
  b.component("C040", "SQ", -2000, 2000);
  ASSERT_EQ(take(-200, -200, 1000, 200, BLOCK_COPY), 1);
  std::vector<std::string> names;
  for (const obj_node* n = cmps; n; n = n->next)
    names.push_back(static_cast<cmp_obj*>(n->object)->cmp->name);
  // Taken in list order (C3, R1, R7), pushed at the front.
  EXPECT_EQ(names, (std::vector<std::string>{"R13", "R14", "C41"}));
  // A copy left in the design; the floating one is named after it.
  EXPECT_EQ(block_drop_copy(copper, cmps), 1);
  EXPECT_NE(cmp_by_name("R13"), nullptr);
  EXPECT_NE(cmp_by_name("R14"), nullptr);
  EXPECT_NE(cmp_by_name("C41"), nullptr);
  EXPECT_TRUE(cmp_list_check());
  names.clear();
  for (const obj_node* n = cmps; n; n = n->next)
    names.push_back(static_cast<cmp_obj*>(n->object)->cmp->name);
  EXPECT_EQ(names, (std::vector<std::string>{"R15", "R16", "C42"}));
  block_list_free(&copper);
  block_list_free(&cmps);
}

TEST_F(BlockServices, ANameThatWouldNotFitRefusesTheRenamingWhole) {
  b.component("ABCDEFGHIJKLMNOPQR99", "SQ", 0, 0);  // 20 characters
  b.component("X1", "SQ", 400, 0);
  const std::string before = dump_design();
  EXPECT_EQ(take(-200, -200, 600, 200, BLOCK_COPY), 0);
  EXPECT_EQ(copper, nullptr);
  EXPECT_EQ(cmps, nullptr);
  EXPECT_EQ(dump_design(), before);
}

TEST_F(BlockServices, EachSourceNetGetsOneNewCopyNet) {
  const uint32_t a = net_new("A", 3);
  const uint32_t c = net_new("C", 0);
  net_new("$COPY$3", 0);
  net_new("$COPYX9", 0);  // not a copy net: its prefix differs
  b.on(1).net(a).seg(0, 0, 200, 0).net(a).seg(200, 0, 200, 200).net(c).via(400, 0, VIA);
  ASSERT_EQ(take(-100, -100, 500, 300, BLOCK_COPY), 1);
  edit_scope scope;
  block_net_rename(copper, cmps);
  scope.commit();
  std::vector<uint32_t> nets;
  for (const obj_node* n = copper; n; n = n->next)
    nets.push_back(n->cls == OBJ_CLASS_TRC ? static_cast<trc_handle*>(n->object)->rec->net
                                           : static_cast<pad_handle*>(n->object)->pad->net);
  const uint32_t copy4 = net_num_by_name(std::string("$COPY$4").data());
  const uint32_t copy5 = net_num_by_name(std::string("$COPY$5").data());
  ASSERT_NE(copy4, NO_NET);
  ASSERT_NE(copy5, NO_NET);
  int on4 = 0, on5 = 0;
  for (uint32_t n : nets) {
    on4 += n == copy4;
    on5 += n == copy5;
  }
  // The two pieces of A share one copy net, the via of C the other.
  EXPECT_EQ(on4 + on5, 3);
  EXPECT_TRUE((on4 == 2 && on5 == 1) || (on4 == 1 && on5 == 2));
  EXPECT_EQ(net_num_by_name(std::string("$COPY$6").data()), NO_NET);
  block_list_free(&copper);
  block_list_free(&cmps);
}

TEST_F(BlockServices, AFloatingMoveBlockIsPutBackAndADeletedOneFreedForGood) {
  b.component("R1", "SQ", 0, 0);
  b.on(1).net(NO_NET).seg(-300, 300, 300, 300);
  const std::string before = dump_design();
  ASSERT_EQ(take(-400, -400, 400, 400, BLOCK_DELETE), 1);
  EXPECT_EQ(cmp_by_name("R1"), nullptr);
  EXPECT_EQ(dump_copper().find(" HOR "), std::string::npos);
  block_put_back(&copper);
  block_put_back(&cmps);
  EXPECT_EQ(dump_design(), before);
  ASSERT_EQ(take(-400, -400, 400, 400, BLOCK_DELETE), 1);
  block_list_free(&copper);
  block_list_free(&cmps);
  EXPECT_EQ(cmp_count(), 0);
  EXPECT_EQ(pad_exists_at(-60, 0), 0);
  EXPECT_EQ(trc_store_check(), std::string());
}

// The lists of vectors, arcs, polygons and texts with taken records between
// records that stay, the first of a list among the taken ones: a move or
// delete block put back returns every record to its place, so the dump is
// the one before, list order included. The box (-400, -400)-(400, 400)
// takes what lies inside it.
TEST_F(BlockServices, PutBackReturnsEveryListRecordToItsPlace) {
  b.on(1).net(NO_NET);
  b.vec(0, 0, 100, 37).vec(1000, 1000, 1100, 1037).vec(10, 10, 110, 47);
  b.vec(1200, 1200, 1300, 1237).vec(20, 20, 120, 57);
  b.arc(2000, 2000, 50, 0, 5760).arc(0, 0, 50, 0, 5760).arc(2200, 2000, 50, 0, 5760);
  b.poly({{-100, -100}, {100, -100}, {0, 50}});
  b.poly({{1900, 1900}, {2000, 1900}, {1950, 1950}});
  b.poly({{-200, -200}, {-100, -200}, {-150, -150}});
  text(0, 200, "IN3");
  text(1500, 1500, "OUT2");
  text(0, -200, "IN1");  // the first text
  const std::string before = dump_design();
  for (int op : {BLOCK_MOVE, BLOCK_DELETE}) {
    SCOPED_TRACE(op);
    ASSERT_EQ(take(-400, -400, 400, 400, op), 1);
    // Only the vectors outside the box are left in the store.
    EXPECT_EQ(lines_with(dump_copper(), " VEC "),
              lines_with(before, "(1000,1000)-") + lines_with(before, "(1200,1200)-"));
    block_put_back(&copper);
    block_put_back(&cmps);
    EXPECT_EQ(dump_design(), before);
    EXPECT_EQ(trc_store_check(), std::string());
  }
}

// Records without a place go where the lists' own rule puts them: copies of
// list copper at the tail of their list, copies of texts after the first
// text; a moved record whose neighbour left the list meanwhile goes to the
// tail, and the lists stay sound.
TEST_F(BlockServices, RecordsWithoutAPlaceGoToTheTailOrAfterTheFirstText) {
  b.on(1).net(NO_NET);
  b.vec(0, 0, 100, 37).vec(1000, 1000, 1100, 1037);
  text(1500, 1500, "OUT2");
  text(0, 200, "IN");
  text(1600, 1600, "OUT1");  // the first text
  const std::string inside = lines_with(dump_copper(), "(0,0)-(100,37)");
  const std::string outside = lines_with(dump_copper(), "(1000,1000)-");
  ASSERT_EQ(take(-400, -400, 400, 400, BLOCK_COPY), 1);
  block_put_back(&copper);
  block_put_back(&cmps);
  EXPECT_EQ(lines_with(dump_copper(), " VEC "), inside + outside + inside);
  std::string order;
  for (const txt_rec* t = txt_list; t; t = t->next) order += std::string(t->text) + " ";
  EXPECT_EQ(order, "OUT1 IN IN OUT2 ");

  // The vector before the moved one leaves the list while the block floats.
  trc_store_clear();
  b.vec(500, 500, 600, 537).vec(0, 0, 100, 37).vec(1000, 1000, 1100, 1037);
  ASSERT_EQ(take(-400, -400, 400, 400, BLOCK_MOVE), 1);
  std::vector<trc_handle> left;
  trc_for_each(
      1, TRC_VEC,
      [](trc_handle* h, void* context) {
        static_cast<std::vector<trc_handle>*>(context)->push_back(*h);
        return 0;
      },
      &left);
  ASSERT_EQ(left.size(), 2u);
  trc_handle gone = left[0];  // (500, 500)
  ASSERT_EQ(trc_remove(&gone), 1);
  trc_record_free(&gone);
  block_put_back(&copper);
  block_put_back(&cmps);
  EXPECT_EQ(lines_with(dump_copper(), " VEC "), outside + inside);
  EXPECT_EQ(trc_store_check(), std::string());
}

// Linking after a record is one change of the edit record: its rollback
// takes the record out again.
TEST_F(BlockServices, LinkingAfterARecordRollsBack) {
  text(0, 0, "A");
  txt_rec* c = text(0, 100, "C");  // the list: C A
  b.on(1).net(NO_NET).vec(0, 0, 100, 37).vec(1000, 1000, 1100, 1037);
  std::vector<trc_handle> vecs;
  trc_for_each(
      1, TRC_VEC,
      [](trc_handle* h, void* context) {
        static_cast<std::vector<trc_handle>*>(context)->push_back(*h);
        return 0;
      },
      &vecs);
  ASSERT_EQ(vecs.size(), 2u);
  trc_handle moved = vecs[1];
  ASSERT_EQ(trc_remove(&moved), 1);  // outside any record: the handle owns it
  const std::string before = dump_design();
  auto order = [] {
    std::string s;
    for (const txt_rec* t = txt_list; t; t = t->next) s += t->text;
    return s;
  };
  {
    edit_scope scope;
    txt_rec* t = txt_new();
    txt_set_text(t, "B");
    EXPECT_EQ(txt_insert_after(t, c), 1);
    EXPECT_EQ(order(), "CBA");
    EXPECT_EQ(trc_reinsert_after(&moved, nullptr), 1);  // at the head
    EXPECT_EQ(lines_with(dump_copper(), " VEC ").find("(1000,1000)"), 7u);
    EXPECT_EQ(trc_store_check(), std::string());
    scope.rollback();
  }
  EXPECT_EQ(order(), "CA");
  EXPECT_EQ(dump_design(), before);
  EXPECT_EQ(trc_store_check(), std::string());
}

}  // namespace
}  // namespace zt
