// Record pools: an allocator for records of one fixed size.
//
// Records are handed out from blocks of up to 254 records. Each block keeps
// its free records on a chain of one-byte indices (254 marks a record in use,
// 255 ends the chain). The newest block is searched first, a record freed last
// is reused first within its block, and a block is given back as soon as it is
// empty. Blocks come zero-filled from mem_alloc; a reused record keeps what it
// held when it was freed, so constructors set every field.
#pragma once

#include <cstdint>

constexpr uint16_t BLK_TAG = 0x7701;
constexpr uint8_t BLK_IN_USE = 254;
constexpr uint8_t BLK_END = 255;
constexpr int BLK_MAX_RECORDS = 254;

struct blk_block;
struct blk_index;

struct blk_pool {
  blk_block* first;   // head of the block list, newest first; null while empty
  uint16_t tag;       // BLK_TAG while the pool lives
  int32_t rec_size;   // bytes per record
  int32_t per_block;  // records per block, 1..254
  blk_index* index;   // finds a record's block and the first block with room
};

// Creates a pool of records of `rec_size` bytes, `per_block` to a block.
// 255 or more records per block: the status message "** blksize > 254\n\r"
// and null.
blk_pool* blk_create(int rec_size, int per_block);
// Hands out a record. Ends the program through fatal_error when no memory is
// left for a new block or the pool is null: callers use the record at once.
void* blkget(blk_pool* pool);
// The same, but null when no memory can be had for a new block (or the pool
// is null).
void* blkget_try(blk_pool* pool);
// Returns a record: 0 when it was returned, -1 when it does not belong to the
// pool or is not in use (the pool is then unchanged).
int blk_free(blk_pool* pool, void* record);
// Frees every block and the pool. A null pool is accepted. Returns 0.
int blk_destroy(blk_pool* pool);

// Inspection, for tests and the memory figures.
int blk_block_count(const blk_pool* pool);
// The block holding a record (null if none), its free count and first free index.
const blk_block* blk_block_of(const blk_pool* pool, const void* record);
int blk_block_free_count(const blk_block* block);
int blk_block_first_free(const blk_block* block);
// The block's chain bytes (per_block of them).
uint8_t* blk_block_chain(blk_block* block);
