#include "libs/pelib/blk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/rtl/mem.h"
#include "libs/rtl/status_sink.h"
#include "support/fatal_trap.h"

namespace {

std::string sink_text;
void capture(const char* text) { sink_text += text; }

struct SinkCapture {
  status_sink_fn old;
  SinkCapture() : old(status_sink_set(capture)) { sink_text.clear(); }
  ~SinkCapture() { status_sink_set(old); }
};

}  // namespace

TEST(BlkPool, CreateRefusesMoreThan254RecordsPerBlock) {
  SinkCapture cap;
  EXPECT_EQ(blk_create(16, 255), nullptr);
  EXPECT_EQ(sink_text, "** blksize > 254\n\r");
  blk_pool* p = blk_create(16, 254);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->tag, BLK_TAG);
  EXPECT_EQ(p->first, nullptr);
  EXPECT_EQ(blk_destroy(p), 0);
  EXPECT_EQ(blk_destroy(nullptr), 0);
}

// blkget's callers use the record at once: a missing pool ends the program
// with a message instead of handing them a null record.
TEST(BlkPool, GetFromAMissingPoolEndsThroughTheFatalError) {
  zt::FatalTrap trap;
  std::string text = "(no fatal error)";
  try {
    blkget(nullptr);
  } catch (const zt::FatalError& e) {
    text = e.what();
  }
  EXPECT_EQ(text, "blkget(): no record pool");
  EXPECT_EQ(blkget_try(nullptr), nullptr);  // the recovering form reports it
}

// A sequence of gets ('g') and frees ('f' frees the record of the given get
// number) with the block count after it.
struct PoolCase {
  const char* name;
  int per_block;
  int gets_before;         // gets done first
  std::vector<int> frees;  // indices (into the gets) freed afterwards
  int blocks_after_gets;
  int blocks_after_frees;
};

TEST(BlkPool, BlockCountsForGetFreeSequences) {
  const PoolCase cases[] = {
      {"one per block", 1, 3, {0, 1, 2}, 3, 0},
      {"exactly full", 254, 254, {}, 1, 1},
      {"one over", 254, 255, {254}, 2, 1},
      {"empty block freed", 4, 8, {4, 5, 6, 7}, 2, 1},
      {"partly freed keeps blocks", 4, 8, {0, 5}, 2, 2},
  };
  for (const auto& c : cases) {
    int64_t base = mem_used();
    blk_pool* p = blk_create(24, c.per_block);
    std::vector<void*> recs;
    for (int i = 0; i < c.gets_before; ++i) recs.push_back(blkget(p));
    EXPECT_EQ(blk_block_count(p), c.blocks_after_gets) << c.name;
    for (int f : c.frees) EXPECT_EQ(blk_free(p, recs[f]), 0) << c.name;
    EXPECT_EQ(blk_block_count(p), c.blocks_after_frees) << c.name;
    blk_destroy(p);
    EXPECT_EQ(mem_used(), base) << c.name;
  }
}

TEST(BlkPool, NewestBlockIsSearchedFirstAndLastFreedIsReusedFirst) {
  blk_pool* p = blk_create(8, 2);
  void* a0 = blkget(p);
  void* a1 = blkget(p);  // block A full
  void* b0 = blkget(p);  // block B, now in front
  EXPECT_EQ(blk_block_of(p, b0), reinterpret_cast<const blk_block*>(p->first));
  EXPECT_NE(blk_block_of(p, a0), blk_block_of(p, b0));
  // Room in both blocks: the newer block B is used first.
  EXPECT_EQ(blk_free(p, a0), 0);
  void* next = blkget(p);
  EXPECT_EQ(blk_block_of(p, next), blk_block_of(p, b0));
  // B full now; the freed record of A comes back.
  EXPECT_EQ(blkget(p), a0);
  // Last freed first within a block.
  EXPECT_EQ(blk_free(p, a0), 0);
  EXPECT_EQ(blk_free(p, a1), 0);  // A empty -> released
  EXPECT_EQ(blk_block_count(p), 1);
  EXPECT_EQ(blk_free(p, b0), 0);
  EXPECT_EQ(blk_block_first_free(blk_block_of(p, next)), 0);
  EXPECT_EQ(blkget(p), b0);
  blk_destroy(p);
}

TEST(BlkPool, RecordsAreAlignedAndFreshBlocksZeroFilled) {
  blk_pool* p = blk_create(40, 3);
  auto* r = static_cast<unsigned char*>(blkget(p));
  EXPECT_EQ(reinterpret_cast<uintptr_t>(r) % 8, 0u);
  for (int i = 0; i < 40; ++i) r[i] = 0xAB;
  EXPECT_EQ(blk_free(p, r), 0);  // block released
  auto* again = static_cast<unsigned char*>(blkget(p));
  for (int i = 0; i < 40; ++i) ASSERT_EQ(again[i], 0);
  // A reused record (block not released) keeps its old contents.
  auto* other = static_cast<unsigned char*>(blkget(p));
  other[0] = 0x5A;
  EXPECT_EQ(blk_free(p, other), 0);
  auto* reused = static_cast<unsigned char*>(blkget(p));
  EXPECT_EQ(reused, other);
  EXPECT_EQ(reused[0], 0x5A);
  blk_destroy(p);
}

// A pool keeps its last empty block for its next new block. Whatever a
// caller can see is as if the block had been released and a new one made:
// the block count, the memory in use, the block list, a fresh chain, the
// newest block searched first, and records that read as zero-filled.
TEST(BlkPool, AnEmptyBlockKeptForTheNextOneLooksReleasedAndComesBackNew) {
  const int64_t base = mem_used();
  blk_pool* p = blk_create(24, 4);
  const int64_t no_block = mem_used();
  std::vector<unsigned char*> recs;
  for (int i = 0; i < 3; ++i) {
    recs.push_back(static_cast<unsigned char*>(blkget(p)));
    for (int k = 0; k < 24; ++k) recs.back()[k] = static_cast<unsigned char>(0xA0 + i);
  }
  const int64_t with_block = mem_used();
  EXPECT_GT(with_block, no_block);
  for (int i : {1, 0, 2}) EXPECT_EQ(blk_free(p, recs[i]), 0);
  EXPECT_EQ(blk_block_count(p), 0);
  EXPECT_EQ(mem_used(), no_block) << "counted as released";
  EXPECT_EQ(p->first, nullptr);
  EXPECT_EQ(blk_block_of(p, recs[0]), nullptr);
  EXPECT_EQ(blk_free(p, recs[0]), -1) << "a record of the kept block is not in use";
  // The new block is the kept one (its first records are where they were),
  // and every record of it reads zero, also those handed out before.
  std::vector<unsigned char*> again;
  for (int i = 0; i < 4; ++i) {
    auto* r = static_cast<unsigned char*>(blkget(p));
    again.push_back(r);
    if (i < 3) {
      EXPECT_EQ(r, recs[static_cast<size_t>(i)]);
    }
    for (int k = 0; k < 24; ++k) ASSERT_EQ(r[k], 0) << "record " << i;
    if (i == 0) {
      EXPECT_EQ(mem_used(), with_block) << "counted again";
      const blk_block* b = blk_block_of(p, r);
      EXPECT_EQ(reinterpret_cast<const blk_block*>(p->first), b);
      EXPECT_EQ(blk_block_free_count(b), 3);
      EXPECT_EQ(blk_block_first_free(b), 1);
      const uint8_t* chain = blk_block_chain(const_cast<blk_block*>(b));
      EXPECT_EQ(chain[0], BLK_IN_USE);
      EXPECT_EQ(chain[1], 2);
      EXPECT_EQ(chain[2], 3);
      EXPECT_EQ(chain[3], BLK_END);
    }
  }
  for (unsigned char* r : again) EXPECT_EQ(blk_free(p, r), 0);
  EXPECT_EQ(mem_used(), no_block);
  blk_destroy(p);  // with the block it keeps
  EXPECT_EQ(mem_used(), base);
}

TEST(BlkPool, AKeptBlockComesBackAsTheNewestBlock) {
  blk_pool* p = blk_create(8, 2);
  void* a0 = blkget(p);
  void* a1 = blkget(p);  // block A full
  void* b0 = blkget(p);  // block B
  void* b1 = blkget(p);  // B full
  void* c0 = blkget(p);  // block C, the newest
  EXPECT_EQ(blk_free(p, b0), 0);
  EXPECT_EQ(blk_free(p, b1), 0);  // B empty: kept aside
  EXPECT_EQ(blk_block_count(p), 2);
  EXPECT_EQ(blkget(p), static_cast<char*>(c0) + 8) << "C has room and is newest";
  void* next = blkget(p);  // A and C full: a new block (B's memory)
  const blk_block* nb = blk_block_of(p, next);
  EXPECT_EQ(reinterpret_cast<const blk_block*>(p->first), nb);
  EXPECT_EQ(blk_block_count(p), 3);
  // Room in A and in the new block: the new block is searched first.
  EXPECT_EQ(blk_free(p, a0), 0);
  EXPECT_EQ(blk_block_of(p, blkget(p)), nb);
  EXPECT_EQ(blkget(p), a0);
  (void)a1;
  blk_destroy(p);
}

TEST(BlkPool, AKeptNewestBlockGivesWayToOlderBlocksWithRoom) {
  const int64_t base = mem_used();
  blk_pool* p = blk_create(8, 2);
  const int64_t no_block = mem_used();
  void* a0 = blkget(p);
  void* a1 = blkget(p);  // block A full
  void* b0 = blkget(p);  // block B, the newest
  const int64_t two_blocks = mem_used();
  EXPECT_EQ(blk_free(p, a0), 0);  // room in A
  EXPECT_EQ(blk_free(p, b0), 0);  // B empty: kept aside
  EXPECT_EQ(blk_block_count(p), 1);
  EXPECT_EQ(blk_block_of(p, b0), nullptr);
  EXPECT_EQ(blk_free(p, b0), -1);
  EXPECT_EQ(reinterpret_cast<const blk_block*>(p->first), blk_block_of(p, a1));
  EXPECT_LT(mem_used(), two_blocks);
  EXPECT_EQ(blkget(p), a0) << "the block with room, not a new one";
  void* next = blkget(p);  // A full: a new block, B's memory, the newest
  EXPECT_EQ(next, b0);
  EXPECT_EQ(mem_used(), two_blocks);
  EXPECT_EQ(blk_block_count(p), 2);
  EXPECT_EQ(reinterpret_cast<const blk_block*>(p->first), blk_block_of(p, next));
  EXPECT_EQ(blk_block_first_free(blk_block_of(p, next)), 1);
  // A emptied while B is the newest: A goes, B stays the first.
  EXPECT_EQ(blk_free(p, a0), 0);
  EXPECT_EQ(blk_free(p, a1), 0);
  EXPECT_EQ(blk_block_count(p), 1);
  EXPECT_EQ(reinterpret_cast<const blk_block*>(p->first), blk_block_of(p, next));
  EXPECT_EQ(blk_free(p, next), 0);
  EXPECT_EQ(blk_block_count(p), 0);
  EXPECT_EQ(p->first, nullptr);
  EXPECT_EQ(mem_used(), no_block);
  blk_destroy(p);
  EXPECT_EQ(mem_used(), base);
}

TEST(BlkPool, FreeOfForeignOrFreeRecordFailsAndChangesNothing) {
  blk_pool* p = blk_create(16, 4);
  blk_pool* q = blk_create(16, 4);
  void* a = blkget(p);
  void* b = blkget(p);
  void* foreign = blkget(q);
  int local = 0;
  EXPECT_EQ(blk_free(p, foreign), -1);
  EXPECT_EQ(blk_free(p, &local), -1);
  EXPECT_EQ(blk_free(p, nullptr), -1);
  EXPECT_EQ(blk_free(p, a), 0);
  const blk_block* blk = blk_block_of(p, b);
  int free_count = blk_block_free_count(blk);
  int first_free = blk_block_first_free(blk);
  EXPECT_EQ(blk_free(p, a), -1);  // twice
  EXPECT_EQ(blk_block_free_count(blk), free_count);
  EXPECT_EQ(blk_block_first_free(blk), first_free);
  EXPECT_EQ(blk_free(p, b), 0);
  EXPECT_EQ(blk_block_count(p), 0);
  blk_destroy(p);
  blk_destroy(q);
}

TEST(BlkPool, DamagedChainIsReportedAndNoRecordIsHandedOutTwice) {
  SinkCapture cap;
  blk_pool* p = blk_create(16, 4);
  void* r0 = blkget(p);
  void* r1 = blkget(p);
  // Damage the chain: its head claims to be in use.
  auto* blk = const_cast<blk_block*>(blk_block_of(p, r0));
  int head = blk_block_first_free(blk);
  ASSERT_EQ(head, 2);
  blk_block_chain(blk)[head] = BLK_IN_USE;
  void* r2 = blkget(p);
  EXPECT_NE(sink_text.find("ERROR IN blkget() rec 2"), std::string::npos);
  EXPECT_NE(r2, r0);
  EXPECT_NE(r2, r1);
  EXPECT_NE(blk_block_of(p, r2), blk_block_of(p, r0));  // a fresh block
  blk_destroy(p);
}

TEST(BlkPool, ManyRecordsRoundTripWithoutLeak) {
  int64_t base = mem_used();
  blk_pool* p = blk_create(32, 254);
  std::vector<void*> recs;
  for (int i = 0; i < 10000; ++i) recs.push_back(blkget(p));
  for (size_t i = 0; i < recs.size(); i += 2) ASSERT_EQ(blk_free(p, recs[i]), 0);
  for (size_t i = 1; i < recs.size(); i += 2) ASSERT_EQ(blk_free(p, recs[i]), 0);
  EXPECT_EQ(blk_block_count(p), 0);
  blk_destroy(p);
  EXPECT_EQ(mem_used(), base);
}
