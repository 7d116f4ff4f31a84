#include "engine/db/journal.h"

#include <cstring>
#include <iterator>
#include <unordered_map>
#include <utility>
#include <vector>

namespace journal_detail {
bool recording = false;
}  // namespace journal_detail

namespace {

struct step {
  std::function<void()> undo;
};

bool open = false;
bool touched = false;
uint32_t mask_seen = 0;
uint64_t serial = 0;
std::vector<step> steps;
// Records taken out of a store, with the step count when they were noted,
// and the same in the order they were noted (the step counts never go
// down): a rollback forgets the latest ones, as many as it undoes, without
// looking at the others.
std::unordered_map<const void*, size_t> removed;
std::vector<std::pair<const void*, size_t>> removed_order;
std::vector<std::function<void()>> deferred;

void clear_all() {
  steps.clear();
  removed.clear();
  removed_order.clear();
  deferred.clear();
  mask_seen = 0;
  touched = false;
  open = false;
  journal_detail::recording = false;
}

}  // namespace

void journal_undo(uint32_t mask, std::function<void()> undo) {
  if (!journal_detail::recording) return;
  mask_seen |= mask;
  touched = true;
  steps.push_back(step{std::move(undo)});
}

void journal_bytes(uint32_t mask, void* address, size_t size) {
  if (!journal_detail::recording || !address || size == 0) return;
  std::vector<unsigned char> old(size);
  std::memcpy(old.data(), address, size);
  journal_undo(mask,
               [address, old = std::move(old)] { std::memcpy(address, old.data(), old.size()); });
}

void journal_touch(uint32_t mask) {
  if (!journal_detail::recording) return;
  mask_seen |= mask;
  touched = true;
}

void journal_note_removed(const void* record) {
  if (journal_detail::recording && record && removed.emplace(record, steps.size()).second)
    removed_order.emplace_back(record, steps.size());
}

bool journal_removed(const void* record) {
  return journal_detail::recording && record && removed.count(record) != 0;
}

bool journal_defer_free(const void* record, std::function<void()> release) {
  if (!journal_removed(record)) return false;
  deferred.push_back(std::move(release));
  return true;
}

uint64_t journal_serial() { return serial; }

bool journal_open() {
  if (open) return false;
  clear_all();
  open = true;
  ++serial;
  journal_detail::recording = true;
  return true;
}

uint32_t journal_commit(bool* changed) {
  if (changed) *changed = touched;
  if (!open) return 0;
  const uint32_t mask = mask_seen;
  journal_detail::recording = false;
  // The records freed during the command go now; the list is moved out
  // first so that a release cannot see a half-cleared journal.
  std::vector<std::function<void()>> frees = std::move(deferred);
  clear_all();
  for (auto& f : frees) f();
  return mask;
}

uint32_t journal_rollback() {
  if (!open) return 0;
  const uint32_t mask = mask_seen;
  journal_detail::recording = false;
  std::vector<step> undo = std::move(steps);
  clear_all();
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) it->undo();
  return mask;
}

journal_mark journal_mark_get() {
  return journal_mark{steps.size(), deferred.size(), mask_seen, touched};
}

void journal_rollback_to(const journal_mark& mark) {
  if (!open || mark.steps > steps.size()) return;
  journal_detail::recording = false;
  std::vector<step> undo(
      std::make_move_iterator(steps.begin() + static_cast<ptrdiff_t>(mark.steps)),
      std::make_move_iterator(steps.end()));
  steps.resize(mark.steps);
  if (mark.deferred <= deferred.size()) deferred.resize(mark.deferred);
  while (!removed_order.empty() && removed_order.back().second >= mark.steps) {
    removed.erase(removed_order.back().first);
    removed_order.pop_back();
  }
  mask_seen = mark.mask;
  touched = mark.touched;
  for (auto it = undo.rbegin(); it != undo.rend(); ++it) it->undo();
  journal_detail::recording = true;
}

size_t journal_steps() { return steps.size(); }
uint32_t journal_mask() { return mask_seen; }
bool journal_touched() { return touched; }

void journal_reset() {
  // The serial goes on counting: a store that remembers the serial it last
  // recorded under must never see an old number again.
  clear_all();
}
