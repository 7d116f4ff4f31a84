#include "engine/edit/edit_record.h"

#include <vector>

#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/journal.h"
#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "engine/edit/edit_follow.h"
#include "libs/rtl/fatal.h"

namespace {

// One nested level: where the journal and the follow-up stood at its begin.
struct level {
  journal_mark mark;
  size_t follow = 0;
};

std::vector<level> levels;
edit_stats stats;
// The pin-extent refresh flag when the record opened: it is module state of
// the extent bookkeeping, not a store field, so the rollback restores it.
int extent_pending_before = 0;

}  // namespace

int edit_begin() {
  if (levels.empty()) {
    journal_open();
    extent_pending_before = net_extent_refresh_pending;
    levels.push_back(level{});
    follow_open();
  } else {
    levels.push_back(level{journal_mark_get(), follow_mark()});
  }
  return static_cast<int>(levels.size());
}

uint32_t edit_commit() {
  if (levels.empty()) return 0;
  if (levels.size() > 1) {
    levels.pop_back();
    // A technology edit inside a longer command: the rest of it searches
    // with the new sizes (cheap to compute; the outermost end does it too).
    if (journal_mask() & OBJ_TECH) tech_changed();
    return journal_mask();
  }
  follow_prepare(true);
  levels.clear();
  stats.last_steps = journal_steps();
  bool changed = false;
  const uint32_t mask = journal_commit(&changed);
  ++stats.commits;
  if (changed) {
    // The journal is closed now: this marks the design changed at once.
    design_changed(mask);
    ++stats.marks;
    stats.last_mask = mask;
  }
  follow_close(mask, false);
  return mask;
}

uint32_t edit_rollback() {
  if (levels.empty()) return 0;
  ++stats.rollbacks;
  if (levels.size() > 1) {
    const level l = levels.back();
    levels.pop_back();
    const uint32_t before = journal_mask();
    follow_rollback_to(l.follow);
    journal_rollback_to(l.mark);
    return before;
  }
  follow_prepare(false);
  levels.clear();
  stats.last_steps = journal_steps();
  const uint32_t mask = journal_rollback();
  net_extent_refresh_pending = extent_pending_before;
  if (mask & OBJ_CONN_BITS) conn_dirty = 1;
  follow_close(mask, true);
  return mask;
}

void edit_settings_changed() {
  edit_begin();
  design_changed(0);
  edit_commit();
}

int edit_depth() { return static_cast<int>(levels.size()); }
bool edit_active() { return !levels.empty(); }
const edit_stats& edit_stats_get() { return stats; }

edit_scope::edit_scope() : depth_(edit_begin()) {}

edit_scope::~edit_scope() {
  if (done_) return;
  // Levels opened inside this one and left open go first.
  while (edit_depth() > depth_) edit_rollback();
  if (edit_depth() == depth_) edit_rollback();
}

uint32_t edit_scope::commit() {
  if (done_) return 0;
  done_ = true;
  if (edit_depth() != depth_)
    fatal_error("edit record: commit of a level that is not the innermost");
  return edit_commit();
}

uint32_t edit_scope::rollback() {
  if (done_) return 0;
  done_ = true;
  while (edit_depth() > depth_) edit_rollback();
  return edit_depth() == depth_ ? edit_rollback() : 0;
}

void edit_record_reset() {
  // Dropped, not rolled back: the stores may be gone already, and whatever a
  // clear or reset does next rebuilds them.
  levels.clear();
  journal_reset();
  follow_reset();
  stats = edit_stats{};
  extent_pending_before = 0;
}
