// Counted memory and the after-input hook table.
//
// Every allocation outside the record pools goes through mem_alloc: the block
// is zero-filled, 16-byte aligned, and counted in a running total (its size
// plus 12 bytes per live block, the figure the About box shows).
#pragma once

#include <cstddef>
#include <cstdint>

// Returns a zero-filled block of `size` bytes. The caller's source file and
// line are accepted for diagnostics only. Running out of memory ends the
// program through fatal_error (libs/rtl/fatal.h) with a message naming the
// size and the caller: callers use the block at once.
void* mem_alloc(const char* file, int line, size_t size);
// The same, but returns null when no memory can be had (for the one caller
// that recovers: block move and copy put the removed objects back).
void* mem_alloc_try(const char* file, int line, size_t size);
// Releases a block of mem_alloc; null is ignored.
void mem_free(void* block);
// Bytes in use: for every live block its size plus 12.
int64_t mem_used();
// A block of mem_alloc that its owner keeps for later use after it is done
// with it (a record pool keeps its last empty block for its next one) leaves
// the count of bytes in use as mem_free would take it out, without being
// released: mem_set_aside takes it out of the count, mem_take_back counts it
// again (its contents as they were), mem_free_set_aside releases a block
// that was set aside. The count is then what it would be had the block been
// freed and a new one allocated.
void mem_set_aside(void* block);
void mem_take_back(void* block);
void mem_free_set_aside(void* block);
// Always 1024000: callers comparing it with a low threshold never see low memory.
int64_t mem_available();
// Records the limit given at start-up; no allocation consults it.
void mem_set_limit(int64_t bytes);
int64_t mem_limit();

#define MEM_ALLOC(size) mem_alloc(__FILE__, __LINE__, (size))

// Hooks run after every wait for input: 10 slots, run in slot order.
using hook_fn = void (*)();
constexpr int HOOK_SLOTS = 10;
// Installs fn in a slot (0..9) and returns the previous function; other slots
// do nothing and return null. A non-null fn is called at once, then all hooks
// run, then fn is called again and all hooks run again.
hook_fn hook_install(int slot, hook_fn fn);
// Calls every installed hook in slot order 0..9.
void hook_run_all();

// Back to the state at program start (tests call it between cases).
// Removes every after-input hook (the memory accounting is kept: it counts live blocks).
void hooks_reset();
