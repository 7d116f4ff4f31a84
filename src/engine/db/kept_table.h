// A table of answers kept while a batch check runs, by key.
//
// The batch check asks the same questions of the same records again and
// again (the relation of a pour with an object, a pad's rectangle) and keeps
// the answers for as long as it runs. The table holds them in one array of
// open addressing with linear probing: a look-up reads one slot and the
// few after it, where a table of linked nodes follows a pointer into a node
// of its own for every key it compares. Entries are added, and taken out
// one by one where an answer is needed only once more; the table is emptied
// whole (its memory released) when the check starts and ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Hash: size_t operator()(const Key&); the table takes the high bits of its
// product with an odd constant, so the hash's low bits need not vary.
template <class Key, class Value, class Hash>
class kept_table {
 public:
  // The value kept for the key, or null.
  const Value* find(const Key& key) const {
    if (slots_.empty()) return nullptr;
    for (size_t i = home(key);; i = (i + 1) & mask()) {
      const slot& s = slots_[i];
      if (!s.used) return nullptr;
      if (s.key == key) return &s.value;
    }
  }
  // Keeps the value for a key the table does not hold (find answered null);
  // the pointers find gave before may no longer be valid.
  const Value& insert(const Key& key, const Value& value) {
    if (2 * (used_ + 1) > slots_.size()) grow();
    size_t i = home(key);
    while (slots_[i].used) i = (i + 1) & mask();
    slots_[i] = slot{key, value, true};
    ++used_;
    return slots_[i].value;
  }
  // Drops the key's value when the table holds one; the pointers find gave
  // before may no longer be valid. The entries after it in its run move
  // back into the gap where their home slot allows, so that every key stays
  // reachable from its home without marks of removed entries.
  void erase(const Key& key) {
    if (slots_.empty()) return;
    size_t i = home(key);
    for (;; i = (i + 1) & mask()) {
      if (!slots_[i].used) return;
      if (slots_[i].key == key) break;
    }
    for (size_t j = (i + 1) & mask(); slots_[j].used; j = (j + 1) & mask()) {
      const size_t h = home(slots_[j].key);
      // An entry whose home lies in (i, j] cannot move back to i.
      const bool stays = i <= j ? (i < h && h <= j) : (i < h || h <= j);
      if (stays) continue;
      slots_[i] = slots_[j];
      i = j;
    }
    slots_[i] = slot{};
    --used_;
  }
  // Empties the table and releases its memory.
  void clear() {
    std::vector<slot>().swap(slots_);
    used_ = 0;
    shift_ = 64;
  }
  size_t size() const { return used_; }

 private:
  struct slot {
    Key key{};
    Value value{};
    bool used = false;
  };
  std::vector<slot> slots_;
  size_t used_ = 0;
  int shift_ = 64;  // 64 - log2 of the slot count

  size_t mask() const { return slots_.size() - 1; }
  size_t home(const Key& key) const {
    return static_cast<size_t>((static_cast<uint64_t>(Hash()(key)) * 0x9E3779B97F4A7C15ull) >>
                               shift_);
  }
  void grow() {
    std::vector<slot> old;
    old.swap(slots_);
    const size_t size = old.empty() ? 1024 : 2 * old.size();
    slots_.assign(size, slot{});
    shift_ = 64;
    for (size_t s = size; s > 1; s >>= 1) --shift_;
    for (const slot& s : old) {
      if (!s.used) continue;
      size_t i = home(s.key);
      while (slots_[i].used) i = (i + 1) & mask();
      slots_[i] = s;
    }
  }
};
