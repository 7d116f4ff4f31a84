#include "libs/rtl/mem.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "libs/rtl/fatal.h"

namespace {

// A 16-byte header keeps the caller's block aligned for any field; it holds
// the size asked for.
constexpr size_t HEADER = 16;
// Accounting overhead per block, kept at the figure the program always showed.
constexpr int64_t OVERHEAD = 12;

int64_t used_bytes = 0;
int64_t limit_bytes = 0;
hook_fn hooks[HOOK_SLOTS] = {};

}  // namespace

void* mem_alloc_try(const char* /*file*/, int /*line*/, size_t size) {
  if (size > SIZE_MAX - HEADER) return nullptr;
  void* raw = ::operator new(HEADER + size, std::align_val_t(16), std::nothrow);
  if (!raw) return nullptr;
  std::memset(raw, 0, HEADER + size);
  *static_cast<size_t*>(raw) = size;
  used_bytes += static_cast<int64_t>(size) + OVERHEAD;
  return static_cast<char*>(raw) + HEADER;
}

void* mem_alloc(const char* file, int line, size_t size) {
  void* p = mem_alloc_try(file, line, size);
  if (!p) {
    // The caller uses the block at once: the program ends, and the text goes
    // to standard error and to the handler the window layer registered.
    char text[160];
    std::snprintf(text, sizeof text, "Out of memory: %zu bytes requested (%s:%d)", size,
                  file ? file : "?", line);
    fatal_error(text);
  }
  return p;
}

void mem_free(void* block) {
  if (!block) return;
  char* raw = static_cast<char*>(block) - HEADER;
  size_t size = *reinterpret_cast<size_t*>(raw);
  used_bytes -= static_cast<int64_t>(size) + OVERHEAD;
  ::operator delete(raw, std::align_val_t(16));
}

namespace {
int64_t counted_size(void* block) {
  return static_cast<int64_t>(*reinterpret_cast<size_t*>(static_cast<char*>(block) - HEADER)) +
         OVERHEAD;
}
}  // namespace

void mem_set_aside(void* block) {
  if (block) used_bytes -= counted_size(block);
}

void mem_take_back(void* block) {
  if (block) used_bytes += counted_size(block);
}

void mem_free_set_aside(void* block) {
  if (!block) return;
  ::operator delete(static_cast<char*>(block) - HEADER, std::align_val_t(16));
}

int64_t mem_used() { return used_bytes; }
int64_t mem_available() { return 1024000; }
void mem_set_limit(int64_t bytes) { limit_bytes = bytes; }
int64_t mem_limit() { return limit_bytes; }

hook_fn hook_install(int slot, hook_fn fn) {
  if (slot < 0 || slot >= HOOK_SLOTS) return nullptr;
  hook_fn old = hooks[slot];
  hooks[slot] = fn;
  if (fn) {
    fn();
    hook_run_all();
    fn();
    hook_run_all();
  }
  return old;
}

void hook_run_all() {
  for (int i = 0; i < HOOK_SLOTS; ++i)
    if (hooks[i]) hooks[i]();
}

void hooks_reset() {
  for (hook_fn& h : hooks) h = nullptr;
}
