#include "libs/pelib/blk.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include "libs/rtl/fatal.h"
#include "libs/rtl/mem.h"
#include "libs/rtl/status_sink.h"

#if defined(__SANITIZE_ADDRESS__)
#define ZR_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZR_ASAN 1
#endif
#endif

#ifdef ZR_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION((p), (n))
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION((p), (n))
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

// Block layout: this header, the n chain bytes, padding to 16, the records.
struct blk_block {
  blk_block* next;    // next block of the pool (older)
  uint64_t seq : 56;  // creation order: larger is newer, i.e. nearer the front
  // Records handed out since the block was zero-filled: they are the first
  // ones (a block hands out its records in order before it reuses any).
  uint64_t used : 8;
  uint8_t free_count;  // records not in use
  uint8_t first_free;  // first index of the free chain, 255 when none
  uint8_t chain[1];    // n chain bytes follow
};
// The records start where they always did, so a block's size is what it was.
static_assert(offsetof(blk_block, chain) == 18);

namespace {

// The index's tree nodes come and go with the blocks of pools whose records
// come and go one at a time; freed nodes are kept for the next ones.
// Freed nodes by node size (never destroyed: nodes are handed out until the
// program ends).
template <size_t Size>
std::vector<void*>* free_nodes = nullptr;

template <class T>
struct node_allocator {
  using value_type = T;
  node_allocator() = default;
  template <class U>
  node_allocator(const node_allocator<U>&) {}
  static std::vector<void*>& spare() {
    if (!free_nodes<sizeof(T)>) free_nodes<sizeof(T)> = new std::vector<void*>;
    return *free_nodes<sizeof(T)>;
  }
  T* allocate(size_t n) {
    if (n == 1 && !spare().empty()) {
      void* p = spare().back();
      spare().pop_back();
      return static_cast<T*>(p);
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) {
    if (n == 1 && spare().size() < 4096) {
      spare().push_back(p);
      return;
    }
    ::operator delete(p);
  }
  template <class U>
  bool operator==(const node_allocator<U>&) const {
    return true;
  }
};

}  // namespace

// The index keeps the list's behaviour (first block with room, newest first;
// the block whose address range holds a record) in O(log B) instead of a walk.
struct blk_index {
  template <class K, class V>
  using map = std::map<K, V, std::less<K>, node_allocator<std::pair<const K, V>>>;
  map<uintptr_t, blk_block*> by_address;
  // seq of blocks with a free record
  std::set<uint64_t, std::greater<uint64_t>, node_allocator<uint64_t>> with_room;
  map<uint64_t, blk_block*> by_seq;
  uint64_t next_seq = 1;
  // The block of the last free: consecutive frees mostly hit the same block.
  blk_block* last_freed = nullptr;
  // The block with room that the last get used (the first of with_room).
  blk_block* get_hint = nullptr;
  // The pool's last empty block, kept for its next new block: out of the
  // block list, the blocks with room and the count of memory in use, as if
  // freed. When it was the newest block it keeps its entries by address and
  // by creation order (and its place as the newest: no block is made while
  // it is kept), which every inspection passes over; otherwise it leaves
  // them too.
  blk_block* spare = nullptr;
  bool spare_listed = false;
};

namespace {

size_t records_offset(int n) {
  size_t off = offsetof(blk_block, chain) + static_cast<size_t>(n);
  return (off + 15) & ~static_cast<size_t>(15);
}

size_t block_bytes(const blk_pool* pool) {
  return records_offset(pool->per_block) +
         static_cast<size_t>(pool->rec_size) * static_cast<size_t>(pool->per_block);
}

char* record_at(const blk_pool* pool, blk_block* b, int i) {
  return reinterpret_cast<char*>(b) + records_offset(pool->per_block) +
         static_cast<size_t>(i) * static_cast<size_t>(pool->rec_size);
}

blk_block* new_block(blk_pool* pool, bool may_fail) {
  size_t bytes = block_bytes(pool);
  blk_block* b = pool->index->spare;
  const bool fresh = b == nullptr;
  const bool listed = b && pool->index->spare_listed;
  if (b) {
    // The kept block comes back as a new one would: counted again, its
    // header and chain made anew, and the records it handed out zero-filled
    // again (the others were never written).
    pool->index->spare = nullptr;
    pool->index->spare_listed = false;
    mem_take_back(b);
    UNPOISON(b, bytes);
    std::memset(record_at(pool, b, 0), 0, static_cast<size_t>(pool->rec_size) * b->used);
  } else {
    void* mem =
        may_fail ? mem_alloc_try(__FILE__, __LINE__, bytes) : mem_alloc(__FILE__, __LINE__, bytes);
    if (!mem) return nullptr;
    b = static_cast<blk_block*>(mem);
  }
  // The chain of a new block runs 0, 1, ... n - 1; a kept block's chain
  // differs only at the records it handed out.
  int n = pool->per_block;
  const int changed = fresh ? n : static_cast<int>(b->used);
  for (int i = 0; i < changed; ++i) b->chain[i] = i + 1 < n ? static_cast<uint8_t>(i + 1) : BLK_END;
  b->used = 0;
  b->first_free = 0;
  b->free_count = static_cast<uint8_t>(n);
  b->next = pool->first;
  pool->first = b;
  if (!listed) {
    b->seq = pool->index->next_seq++;
    pool->index->by_address[reinterpret_cast<uintptr_t>(b)] = b;
    pool->index->by_seq[b->seq] = b;
  }
  pool->index->with_room.insert(b->seq);
  POISON(record_at(pool, b, 0), static_cast<size_t>(pool->rec_size) * n);
  return b;
}

void unlink_block(blk_pool* pool, blk_block* b) {
  // The list is short-lived order information only; unlinking walks from the
  // newer neighbour found through the index.
  auto it = pool->index->by_seq.find(b->seq);
  blk_block* newer = nullptr;
  if (it != pool->index->by_seq.end() && std::next(it) != pool->index->by_seq.end())
    newer = std::next(it)->second;
  // A kept newest block is no longer in the list.
  if (newer && newer == pool->index->spare) newer = nullptr;
  if (newer)
    newer->next = b->next;
  else
    pool->first = b->next;
  if (pool->index->last_freed == b) pool->index->last_freed = nullptr;
  if (pool->index->get_hint == b) pool->index->get_hint = nullptr;
  pool->index->by_seq.erase(b->seq);
  pool->index->with_room.erase(b->seq);
  pool->index->by_address.erase(reinterpret_cast<uintptr_t>(b));
}

void* get_record(blk_pool* pool, bool may_fail) {
  if (!pool) {
    // The callers of blkget use the record at once; a missing pool would
    // only move the crash to them.
    if (may_fail) return nullptr;
    fatal_error("blkget(): no record pool");
  }
  for (;;) {
    blk_index* ix = pool->index;
    blk_block* b;
    if (ix->with_room.empty()) {
      b = new_block(pool, may_fail);
      if (!b) return nullptr;
    } else if (ix->get_hint && ix->get_hint->seq == *ix->with_room.begin()) {
      b = ix->get_hint;
    } else {
      b = ix->by_seq[*ix->with_room.begin()];
    }
    ix->get_hint = b;
    int i = b->first_free;
    if (b->chain[i] == BLK_IN_USE) {
      char text[64];
      std::snprintf(text, sizeof text, "  ERROR IN blkget() rec %d  ", i);
      status_sink_write(text);
      // The chain is damaged: treat the block as full so that no record is
      // handed out twice, and look for room elsewhere.
      b->first_free = BLK_END;
      b->free_count = 0;
      b->used = static_cast<uint64_t>(pool->per_block);  // made anew in full if ever kept
      pool->index->with_room.erase(b->seq);
      continue;
    }
    b->first_free = b->chain[i];
    b->chain[i] = BLK_IN_USE;
    b->free_count = static_cast<uint8_t>(b->free_count - 1);
    if (i >= static_cast<int>(b->used)) b->used = static_cast<uint64_t>(i) + 1;
    if (b->first_free == BLK_END) pool->index->with_room.erase(b->seq);
    char* rec = record_at(pool, b, i);
    UNPOISON(rec, static_cast<size_t>(pool->rec_size));
    return rec;
  }
}

}  // namespace

blk_pool* blk_create(int rec_size, int per_block) {
  if (per_block > BLK_MAX_RECORDS) {
    status_sink_write("** blksize > 254\n\r");
    return nullptr;
  }
  if (per_block < 1 || rec_size < 1) return nullptr;
  auto* pool = static_cast<blk_pool*>(MEM_ALLOC(sizeof(blk_pool)));
  pool->first = nullptr;
  pool->tag = BLK_TAG;
  pool->rec_size = rec_size;
  pool->per_block = per_block;
  pool->index = new blk_index;
  return pool;
}

void* blkget(blk_pool* pool) { return get_record(pool, false); }
void* blkget_try(blk_pool* pool) { return get_record(pool, true); }

int blk_free(blk_pool* pool, void* record) {
  if (!pool || !record || !pool->index) return -1;
  auto addr = reinterpret_cast<uintptr_t>(record);
  blk_block* b = pool->index->last_freed;
  uintptr_t start = reinterpret_cast<uintptr_t>(b);
  if (!b || !(start < addr && addr < start + block_bytes(pool))) {
    auto& by_address = pool->index->by_address;
    auto it = by_address.upper_bound(addr);
    if (it == by_address.begin()) return -1;
    --it;
    b = it->second;
    start = it->first;
    if (!(start < addr && addr < start + block_bytes(pool))) return -1;
  }
  uintptr_t recs = start + records_offset(pool->per_block);
  if (addr < recs) return -1;
  int i = static_cast<int>((addr - recs) / static_cast<uintptr_t>(pool->rec_size));
  if (i < 0 || i >= pool->per_block || b->chain[i] != BLK_IN_USE) return -1;
  pool->index->last_freed = b;
  bool had_room = b->first_free != BLK_END;
  b->chain[i] = b->first_free;
  b->first_free = static_cast<uint8_t>(i);
  b->free_count = static_cast<uint8_t>(b->free_count + 1);
  POISON(record_at(pool, b, i), static_cast<size_t>(pool->rec_size));
  if (b->free_count == pool->per_block) {
    // An empty block leaves the pool at once. The pool keeps one of them
    // (out of the count of memory in use) for its next new block, so that a
    // pool whose records come and go one at a time does not allocate,
    // zero-fill and release a block for each.
    blk_index* ix = pool->index;
    if (ix->spare) {
      unlink_block(pool, b);
      UNPOISON(b, block_bytes(pool));
      mem_free(b);
    } else if (b == pool->first) {
      // The newest block: it leaves the list and the blocks with room only.
      pool->first = b->next;
      ix->with_room.erase(b->seq);
      if (ix->last_freed == b) ix->last_freed = nullptr;
      if (ix->get_hint == b) ix->get_hint = nullptr;
      ix->spare = b;
      ix->spare_listed = true;
      mem_set_aside(b);
    } else {
      unlink_block(pool, b);
      ix->spare = b;
      ix->spare_listed = false;
      mem_set_aside(b);
    }
  } else if (!had_room) {
    pool->index->with_room.insert(b->seq);
  }
  return 0;
}

int blk_destroy(blk_pool* pool) {
  if (!pool) return 0;
  blk_block* b = pool->first;
  while (b) {
    blk_block* next = b->next;
    UNPOISON(b, block_bytes(pool));
    mem_free(b);
    b = next;
  }
  if (blk_block* spare = pool->index->spare) {
    UNPOISON(spare, block_bytes(pool));
    mem_free_set_aside(spare);
  }
  delete pool->index;
  pool->index = nullptr;
  pool->first = nullptr;
  pool->tag = 0;
  mem_free(pool);
  return 0;
}

int blk_block_count(const blk_pool* pool) {
  if (!pool || !pool->index) return 0;
  const blk_index* ix = pool->index;
  return static_cast<int>(ix->by_address.size()) - (ix->spare && ix->spare_listed ? 1 : 0);
}

const blk_block* blk_block_of(const blk_pool* pool, const void* record) {
  if (!pool || !pool->index) return nullptr;
  auto addr = reinterpret_cast<uintptr_t>(record);
  auto it = pool->index->by_address.upper_bound(addr);
  if (it == pool->index->by_address.begin()) return nullptr;
  --it;
  if (addr < it->first + block_bytes(pool) && it->second != pool->index->spare) return it->second;
  return nullptr;
}

int blk_block_free_count(const blk_block* block) { return block ? block->free_count : -1; }
int blk_block_first_free(const blk_block* block) { return block ? block->first_free : -1; }
uint8_t* blk_block_chain(blk_block* block) { return block ? block->chain : nullptr; }
