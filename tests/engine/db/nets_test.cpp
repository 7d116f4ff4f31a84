/*
 * Drives the net store through its number and name lookups, then the change mark of the design,
 * grid snapping, object lists and the engine's whole life. The net tests work on pools that the
 * fixture makes itself, while the last test goes through engine_start and engine_exit. Much of the
 * state is global (net_count, the pools, grid_size), so tests set or measure it before they act.
 * Refusals are read back as warnings from the scripted host, and leaks show as a difference in
 * mem_used or cnode_live.
 */
#include "engine/db/nets.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/checks/conn.h"
#include "engine/db/cnode.h"
#include "engine/db/design.h"
#include "engine/db/objlist.h"
#include "engine/db/text.h"
#include "engine/engine_life.h"
#include "libs/pelib/blk.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/mem.h"
#include "support/host/scripted_backend.h"

namespace {

class NetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The error frame comes from the message file.
    ASSERT_EQ(message_file_open(MESSAGE_FILE_NAME), 0);
    // These tests do not call engine_start, so the pools must exist before the first net_new or
    // blkget(conn_pool).
    cnode_pool_create(1024);
    net_pool_create();
    conn_pools_init();
  }

  // A name as a mutable buffer, as the lookups want it.
  static std::vector<char> buf(const std::string& s) {
    // Lookups upper-case the text they are given, so they need a writable copy; the vector has no
    // terminator until one is pushed.
    std::vector<char> b(s.begin(), s.end());
    b.push_back('\0');
    return b;
  }
  // Looks up through a throwaway copy, so the upper-casing never reaches the caller's string.
  static uint32_t num(const std::string& s) {
    auto b = buf(s);
    return net_num_by_name(b.data());
  }

  zt::scripted_backend ui;
};

TEST_F(NetsTest, NumbersRiseFromZeroAndNewRecordsStartEmpty) {
  EXPECT_EQ(net_new("GND", 3), 0u);
  EXPECT_EQ(net_new("VCC", NET_SELECTED | 5), 1u);
  EXPECT_EQ(net_count, 2u);
  net_rec* r = net_by_number(1);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->name, "VCC");
  EXPECT_EQ(r->flags, NET_SELECTED | 5);
  EXPECT_EQ(r->number, 1u);
  // A new net has no extent yet: its four bounds hold the NO_POINT marker, while the sums simply
  // start at 0.
  for (int32_t v : {r->min_x, r->max_x, r->min_y, r->max_y}) EXPECT_EQ(v, NO_POINT);
  EXPECT_EQ(r->sum_x, 0);
  EXPECT_EQ(r->sum_y, 0);
  EXPECT_EQ(r->pins, 0);
  EXPECT_EQ(r->conn, nullptr);
  // Two nets take numbers 0 and 1, so 2, the next number to be given, has no record yet.
  EXPECT_EQ(net_by_number(2), nullptr);
  EXPECT_EQ(net_by_number(NO_NET), nullptr);
  EXPECT_EQ(net_by_number(ANY_NET), nullptr);
}

TEST_F(NetsTest, LookupByName) {
  net_new("GND", 0);  // 0
  net_new("VCC", 0);  // 1
  net_new("Clk", 0);  // 2: stored with lower case, never found
  net_new("GND", 0);  // 3: a second GND
  net_new("CLK", 0);  // 4
  std::string forty(NET_NAME_MAX, 'A');
  net_new(forty.c_str(), 0);  // 5
  // Only the query is upper-cased, not the stored name: "Clk" becomes "CLK" and finds net 4, while
  // net 2 keeps its lower case and cannot match.
  struct {
    const char* query;
    uint32_t want;
  } cases[] = {
      {"VCC", 1},       {"vcc", 1},      // upper-cased before the comparison
      {"GND", 3},                        // the highest number wins
      {"Clk", 4},                        // the lower-case "Clk" is never found
      {"NONE", NO_NET}, {"VC", NO_NET},  // no prefix match
      {"VCCX", NO_NET},
  };
  for (const auto& c : cases) EXPECT_EQ(num(c.query), c.want) << c.query;
  // Compared over the first 40 characters only.
  EXPECT_EQ(num(forty + "ZZ"), 5u);
  // 39 characters against a stored 40: the limit cuts long queries but does not turn a shorter one
  // into a match.
  EXPECT_EQ(num(forty.substr(1)), NO_NET);

  // The caller's text is upper-cased in place.
  auto b = buf("vcc");
  EXPECT_EQ(net_by_name(b.data()), net_by_number(1));
  EXPECT_STREQ(b.data(), "VCC");
  EXPECT_EQ(net_by_name(nullptr), nullptr);
  EXPECT_EQ(net_num_by_name(nullptr), NO_NET);
}

TEST_F(NetsTest, DeletedNetKeepsItsNumberAndTheHighestNamelessIsTakenOver) {
  for (const char* n : {"A", "B", "C", "D"}) net_new(n, 0);
  EXPECT_EQ(net_delete(1), 1);
  EXPECT_EQ(net_delete(2), 1);
  // Number 9 was never given out, so there is no record to delete and the result is 0.
  EXPECT_EQ(net_delete(9), 0);
  EXPECT_EQ(num("B"), NO_NET);
  ASSERT_NE(net_by_number(1), nullptr);
  EXPECT_STREQ(net_by_number(1)->name, "");

  net_rec* r = net_by_number(2);
  // Leftover values are planted in the nameless record to prove that taking it over resets it, not
  // just renames it.
  r->min_x = 5;
  r->pins = 7;
  r->flags = 9;
  EXPECT_EQ(net_new("E", 1), 2u);  // the highest-numbered nameless net
  EXPECT_EQ(r->min_x, NO_POINT);
  EXPECT_EQ(r->pins, 0);
  EXPECT_EQ(r->flags, 1);
  EXPECT_EQ(num("E"), 2u);
  EXPECT_EQ(net_new("F", 0), 1u);
  EXPECT_EQ(net_new("G", 0), 4u);  // none nameless left: a new number
  // Four nets plus "G" make 5; "E" and "F" reused numbers 2 and 1 and did not raise the counter.
  EXPECT_EQ(net_count, 5u);

  // Renaming moves the name.
  EXPECT_EQ(net_name_set(0, "H"), 1);
  EXPECT_EQ(num("A"), NO_NET);
  EXPECT_EQ(num("H"), 0u);
}

TEST_F(NetsTest, TooLongNamesAreRefusedNeverCut) {
  std::string forty(NET_NAME_MAX, 'N');
  std::string long_name = forty + "X";
  EXPECT_EQ(net_new(forty.c_str(), 0), 0u);
  EXPECT_STREQ(net_by_number(0)->name, forty.c_str());
  EXPECT_EQ(ui.warnings().size(), 0u);

  EXPECT_EQ(net_new(long_name.c_str(), 0), NO_NET);
  EXPECT_EQ(net_count, 1u);
  // A refused rename leaves the old name in place, and each of the two refusals adds its own
  // warning.
  EXPECT_EQ(net_name_set(0, long_name.c_str()), 0);
  EXPECT_STREQ(net_by_number(0)->name, forty.c_str());
  ASSERT_EQ(ui.warnings().size(), 2u);
  EXPECT_NE(ui.warnings()[0].find("Net name too long"), std::string::npos);
}

TEST_F(NetsTest, DoubleNumberIsRefusedAndTheRecordFreed) {
  EXPECT_EQ(net_new("A", 0), 0u);
  EXPECT_EQ(net_new("B", 0), 1u);
  // Measured before the record is allocated, so equality at the end shows that net_insert freed
  // the record it refused. The caller must not touch r after that call.
  const int64_t before = mem_used();
  // A corrupt counter: the next number is already taken.
  net_count = 1;
  net_rec* r = net_rec_alloc();
  std::strcpy(r->name, "C");
  EXPECT_EQ(net_insert(r), NO_NET);
  ASSERT_EQ(ui.warnings().size(), 1u);
  EXPECT_NE(ui.warnings()[0].find("Double net#"), std::string::npos);
  EXPECT_EQ(net_count, 1u);  // the counter stays
  EXPECT_EQ(num("C"), NO_NET);
  EXPECT_STREQ(net_by_number(1)->name, "B");
  EXPECT_EQ(mem_used(), before);
}

TEST_F(NetsTest, NumbersStopBelowTheReservedValues) {
  // Jumps the counter to the last usable number instead of creating that many nets.
  net_count = NET_NUMBER_MAX;
  EXPECT_EQ(net_new("LAST", 0), NET_NUMBER_MAX);
  EXPECT_EQ(num("LAST"), NET_NUMBER_MAX);
  EXPECT_EQ(net_new("ONE_TOO_MANY", 0), NO_NET);
  net_rec* r = net_rec_alloc();
  EXPECT_EQ(net_insert(r), NO_NET);
  // The counter went one past the maximum with "LAST" and stays there through both refusals.
  EXPECT_EQ(net_count, NET_NUMBER_MAX + 1);
  EXPECT_EQ(ui.warnings().size(), 2u);
  EXPECT_EQ(net_by_number(ANY_NET), nullptr);
  // A nameless net can still be taken over.
  net_delete(NET_NUMBER_MAX);
  // Taking over a nameless record needs no new number, so it works even with the counter used up.
  EXPECT_EQ(net_new("AGAIN", 0), NET_NUMBER_MAX);
}

// Filled by the callback below and shared at file level, so a test must clear it before walking.
std::vector<uint32_t> visited;
void visit(net_rec* r, uint32_t n, void*) {
  EXPECT_EQ(r->number, n);
  visited.push_back(n);
}

TEST_F(NetsTest, ForEachRunsInNumberOrder) {
  visited.clear();
  // Twenty names tell number order from name order: by name, "N10" would come before "N2".
  for (int i = 0; i < 20; ++i) net_new(("N" + std::to_string(i)).c_str(), 0);
  net_delete(7);
  net_for_each(visit, nullptr);
  ASSERT_EQ(visited.size(), 20u);  // nameless nets are still nets
  for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(visited[i], i);
}

TEST_F(NetsTest, ClearFreesRecordsNodesAndConnectionLists) {
  // Taken after SetUp, so the pools themselves belong to the baseline and only what the nets add
  // must go away.
  const int64_t base = mem_used();
  const int64_t nodes = cnode_live();
  for (int i = 0; i < 40; ++i) net_new(("N" + std::to_string(i)).c_str(), 0);
  // A connection record hung on net 3 by hand; its null next ends the list, and nets_clear must
  // give it back along with the net for mem_used to return to the baseline.
  auto* c = static_cast<conn_rec*>(blkget(conn_pool));
  c->next = nullptr;
  net_by_number(3)->conn = c;
  nets_clear();
  EXPECT_EQ(net_count, 0u);
  EXPECT_EQ(net_index, nullptr);
  EXPECT_EQ(net_by_number(0), nullptr);
  EXPECT_EQ(num("N1"), NO_NET);
  EXPECT_EQ(cnode_live(), nodes);
  EXPECT_EQ(mem_used(), base);
  // Numbering starts again at 0.
  EXPECT_EQ(net_new("N1", 0), 0u);
}

TEST_F(NetsTest, DesignChangedMarksOnceAndAsksForAConnectionRebuild) {
  // A change to OBJ_TRC, OBJ_PAD, OBJ_CMP or OBJ_NET asks for the rebuild, and one such bit in a
  // mixed mask is enough. The design is marked modified even for mask 0.
  struct {
    uint32_t mask;
    int conn;
  } cases[] = {
      {0, 0},       {OBJ_TXT, 0},  {OBJ_BOARD, 0}, {OBJ_LAY, 0},
      {OBJ_SHP, 0}, {OBJ_POLY, 0}, {OBJ_TRC, 1},   {OBJ_PAD, 1},
      {OBJ_CMP, 1}, {OBJ_NET, 1},  {OBJ_ALL, 1},   {OBJ_TXT | OBJ_PAD, 1},
  };
  for (const auto& c : cases) {
    // Both flags and the host's log are reset per case, so the hook count of 1 belongs to a single
    // call.
    design_modified = 0;
    conn_dirty = 0;
    ui.clear_log();
    design_changed(c.mask);
    EXPECT_EQ(design_modified, 1) << c.mask;
    EXPECT_EQ(conn_dirty, c.conn) << c.mask;
    EXPECT_EQ(ui.hook_count("doc_set_modified"), 1) << c.mask;
  }
}

// Rounds to the nearest multiple of the grid, symmetric about zero: with grid 60, 150 is 2.5 steps
// and gives 180, and -150 gives -180. An odd grid has no exact half: with 61 the limit is 30.5, so
// 30 gives 0 and 31 gives 61. The last case stays within int32_t close to its upper end.
TEST(GridSnap, HalvesGoAwayFromZero) {
  struct {
    int32_t grid, v, want;
  } cases[] = {
      {60, 150, 180},       {60, -150, -180},
      {60, 130, 120},       {60, -130, -120},
      {60, 0, 0},           {60, 29, 0},
      {60, -29, 0},         {60, 30, 60},
      {60, -30, -60},       {60, 27000, 27000},
      {60, -26990, -27000}, {1, -7, -7},
      {1, 12345, 12345},    {61, 30, 0},
      {61, -30, 0},         {61, 31, 61},
      {61, -31, -61},       {61, -91, -61},
      {61, -92, -122},      {25, -12, 0},
      {25, -13, -25},       {7, 2147483640, 2147483639},
  };
  for (const auto& c : cases) {
    grid_size = c.grid;
    EXPECT_EQ(grid_snap(c.v), c.want) << "grid " << c.grid << " v " << c.v;
  }
}

// ---- Object lists ------------------------------------------------------------------

class ObjListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    obj_list_init();
    // Taken after obj_list_init, so whatever that sets up is not counted as a leak in TearDown.
    base_ = mem_used();
  }
  void TearDown() override {
    // Also runs on lists a test has already emptied; afterwards memory must be back at the
    // baseline, so obj_list_remove has to free the nodes it unlinks.
    obj_list_free(&list_);
    EXPECT_EQ(mem_used(), base_);
  }
  // Objects 0..n-1 (fake pointers) with the classes given, pushed so that the
  // list runs in the given order.
  void build(const std::vector<uint16_t>& classes) {
    // Pushing puts a node at the head, so the classes go in from last to first. The test i-- > 0
    // compares before it decrements: for three classes the body sees 2, 1, 0 and the unsigned
    // index never wraps inside it.
    for (size_t i = classes.size(); i-- > 0;) obj_list_push(&list_, &objects_[i], classes[i]);
  }
  int index_of(const obj_node* n) const {
    // The distance from the start of objects_ is the index, which holds only for nodes made from
    // that array.
    return static_cast<int>(static_cast<int*>(n->object) - objects_);
  }

  // Bounds build to 16 classes, since each class uses the address of one element.
  int objects_[16] = {};
  obj_list list_ = nullptr;
  int64_t base_ = 0;
};

obj_list* walked_list = nullptr;
std::vector<void*> walked;
// Notes the object before removing the node, because the node is gone once it is removed. The walk
// must therefore have fetched the next node before calling back.
obj_walk remove_each(obj_node* n, void*) {
  walked.push_back(n->object);
  obj_list_remove(walked_list, n);
  return obj_walk::go_on;
}
void* stop_at = nullptr;
obj_walk stop_on(obj_node* n, void*) {
  walked.push_back(n->object);
  return n->object == stop_at ? obj_walk::stop : obj_walk::go_on;
}

TEST_F(ObjListTest, WalkSurvivesRemovalOfTheCurrentNode) {
  build({OBJ_TRC, OBJ_PAD, OBJ_TXT, OBJ_TRC, OBJ_CMP});
  walked.clear();
  walked_list = &list_;
  // A null result means the walk reached the end without being stopped.
  EXPECT_EQ(obj_list_walk_all(list_, remove_each, nullptr), nullptr);
  ASSERT_EQ(walked.size(), 5u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(walked[i], &objects_[i]);
  EXPECT_EQ(list_, nullptr);
}

TEST_F(ObjListTest, WalkFiltersByClassAndReturnsTheNodeWhereItStopped) {
  build({OBJ_TRC, OBJ_PAD, OBJ_TXT, OBJ_TRC, OBJ_CMP, OBJ_TRC});
  walked.clear();
  // No pushed object has a null address, so this walk never stops and visits the matching objects
  // 0, 3, 4 and 5.
  stop_at = nullptr;
  EXPECT_EQ(obj_list_walk(list_, OBJ_TRC | OBJ_CMP, stop_on, nullptr), nullptr);
  ASSERT_EQ(walked.size(), 4u);
  EXPECT_EQ(walked[1], &objects_[3]);
  EXPECT_EQ(walked[2], &objects_[4]);

  walked.clear();
  stop_at = &objects_[3];
  obj_node* n = obj_list_walk(list_, OBJ_TRC, stop_on, nullptr);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(index_of(n), 3);
  // The OBJ_PAD and OBJ_TXT nodes are skipped without a callback, so objects 0 and 3 are the two
  // visits, the stopping one included.
  EXPECT_EQ(walked.size(), 2u);
  EXPECT_EQ(obj_list_walk(list_, NO_OBJ, stop_on, nullptr), nullptr);
}

TEST_F(ObjListTest, RemoveUnlinksFromAnyPlace) {
  build({OBJ_TRC, OBJ_PAD, OBJ_TXT});
  obj_node* mid = list_->next;
  obj_list_remove(&list_, mid);
  ASSERT_NE(list_, nullptr);
  EXPECT_EQ(index_of(list_), 0);
  EXPECT_EQ(index_of(list_->next), 2);
  obj_list_remove(&list_, list_->next);  // the last
  obj_list_remove(&list_, list_);        // the first
  EXPECT_EQ(list_, nullptr);
  // A node that is not in the list is left alone.
  obj_node* stray = obj_node_make(&objects_[9], OBJ_PAD);
  build({OBJ_TRC});
  obj_list_remove(&list_, stray);
  EXPECT_EQ(list_->next, nullptr);
  // The refused removal left the stray node with the test, which must free it or the memory check
  // in TearDown fails.
  obj_node_free(stray);
}

// ---- The engine's start, clear and exit ---------------------------------------------

TEST(NetsLife, DesignClearLeavesNoNetTextOrNode) {
  zt::scripted_backend ui;
  engine_start();
  ASSERT_TRUE(engine_running());
  ASSERT_NE(net_pool, nullptr);
  ASSERT_NE(txt_pool, nullptr);
  ASSERT_NE(obj_node_pool, nullptr);
  // Measured with the engine running, so design_clear has to return to the started state, pools
  // included, not to an empty heap.
  const int64_t base = mem_used();
  const int64_t nodes = cnode_live();
  for (int i = 0; i < 100; ++i) net_new(("N" + std::to_string(i)).c_str(), 0);
  // Each text is entered in the store, so clearing the design has to find and free it through
  // txt_list.
  for (int i = 0; i < 50; ++i) txt_insert(txt_new());
  design_clear();
  EXPECT_EQ(net_count, 0u);
  EXPECT_EQ(txt_list, nullptr);
  EXPECT_EQ(cnode_live(), nodes);
  EXPECT_EQ(mem_used(), base);
  // Clearing empties the stores, while exit also drops the pools and resets their pointers to
  // null.
  engine_exit(0);
  EXPECT_EQ(net_pool, nullptr);
  EXPECT_EQ(txt_pool, nullptr);
  EXPECT_EQ(obj_node_pool, nullptr);
}

}  // namespace
