/*
 * Keeps the board's free texts in one singly linked list whose records come from a block pool, so
 * txt_pool_init has to run before a record is made. Linking and unlinking tell the watchers and,
 * while the journal is on, add an undo step that reverses just that change. The steps hold raw
 * record pointers, so txt_delete hands the freeing to the journal when it accepts it.
 */
#include "engine/db/text.h"

#include <cstring>

#include "engine/db/journal.h"
#include "engine/db/nets.h"
#include "host/errors.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/fatal.h"
#include "libs/rtl/str.h"

blk_pool* txt_pool = nullptr;
txt_rec* txt_list = nullptr;

void txt_pool_init() {
  if (!txt_pool) txt_pool = blk_create(sizeof(txt_rec), TXT_RECS_PER_BLOCK);
}

// Drops the whole list without telling watchers or adding undo steps, unlike txt_clear_all.
void txt_pool_exit() {
  // The records go with their pool.
  txt_list = nullptr;
  blk_destroy(txt_pool);
  txt_pool = nullptr;
}

txt_rec* txt_new() {
  auto* t = static_cast<txt_rec*>(blkget(txt_pool));
  std::memset(t, 0, sizeof(*t));
  t->height = TXT_DEFAULT_HEIGHT;
  t->width = TXT_DEFAULT_WIDTH;
  t->line = TXT_DEFAULT_LINE;
  return t;
}

namespace {

constexpr int WATCHERS_MAX = 4;
txt_watch_fn watchers[WATCHERS_MAX] = {};
int watch_count = 0;

void watch_tell(const txt_rec* t, int change) {
  for (int i = 0; i < watch_count; ++i) watchers[i](t, change);
}

}  // namespace

void txt_watch_add(txt_watch_fn fn) {
  if (!fn) return;
  for (int i = 0; i < watch_count; ++i)
    if (watchers[i] == fn) return;
  if (watch_count == WATCHERS_MAX) fatal_error("text store: too many change watchers");
  watchers[watch_count++] = fn;
}

void txt_watch_remove(txt_watch_fn fn) {
  for (int i = 0; i < watch_count; ++i)
    if (watchers[i] == fn) {
      for (int j = i + 1; j < watch_count; ++j) watchers[j - 1] = watchers[j];
      --watch_count;
      return;
    }
}

int txt_set_text(txt_rec* t, const char* text) {
  if (!t) return 0;
  if (!text) text = "";
  // Looks at 27 characters at most: a text of 26 passes, one of 27 or more is refused before the
  // record is journalled or changed.
  if (strnlen(text, TXT_TEXT_MAX + 1) > TXT_TEXT_MAX) {
    show_error(ERR_TEXT_TOO_LONG, TXT_TEXT_MAX);
    return 0;
  }
  txt_journal(t);
  str_copy(t->text, text);
  return 1;
}

void txt_journal(txt_rec* t) {
  if (!journal_on() || !t) return;
  // Only stored texts and texts deleted during the record stay allocated
  // until it ends; a new record outside the list needs no undo.
  bool tracked = journal_removed(t);
  for (const txt_rec* r = txt_list; r && !tracked; r = r->next) tracked = r == t;
  if (!tracked) return;
  watch_tell(t, 2);
  const txt_rec old = *t;
  journal_undo(OBJ_TXT, [t, old] {
    // The saved copy also holds the link of that moment. The current one is kept, because list
    // positions are restored by the insert and unlink steps alone.
    txt_rec* next = t->next;
    *t = old;
    t->next = next;
  });
}

void txt_insert(txt_rec* t) {
  if (!t) return;
  if (journal_on()) {
    const bool known = journal_removed(t);
    // A record unlinked earlier in the same edit record must not be freed here: the undo of that
    // unlink still has to link it back.
    journal_undo(OBJ_TXT, [t, known] {
      txt_list = t->next;  // the undo finds it at the front
      t->next = nullptr;
      if (!known) blk_free(txt_pool, t);
    });
  }
  t->next = txt_list;
  txt_list = t;
  watch_tell(t, 1);
}

int txt_insert_after(txt_rec* t, txt_rec* after) {
  if (!t) return 0;
  txt_rec* at = after ? txt_list : nullptr;
  while (at && at != after) at = at->next;
  if (!at) {
    txt_insert(t);
    return 0;
  }
  if (journal_on()) {
    const bool known = journal_removed(t);
    journal_undo(OBJ_TXT, [t, at, known] {
      at->next = t->next;  // the undo finds it right after `after`
      t->next = nullptr;
      if (!known) blk_free(txt_pool, t);
    });
  }
  t->next = at->next;
  at->next = t;
  watch_tell(t, 1);
  return 1;
}

int txt_unlink(txt_rec* t) {
  if (!t) return 0;
  txt_rec* prev = nullptr;
  // Walks the links rather than the records, so the head needs no special case; prev is carried
  // along only for the undo, where null means the front.
  for (txt_rec** link = &txt_list; *link; prev = *link, link = &(*link)->next) {
    if (*link == t) {
      watch_tell(t, 0);
      *link = t->next;
      if (journal_on()) {
        journal_note_removed(t);
        journal_undo(OBJ_TXT, [t, prev] {
          txt_rec** at = prev ? &prev->next : &txt_list;
          t->next = *at;
          *at = t;
        });
      }
      t->next = nullptr;
      return 1;
    }
  }
  return 0;
}

int txt_delete(txt_rec* t) {
  if (!txt_unlink(t)) return 0;
  // While an edit record is open, the undo of the unlink may still need this memory.
  if (!journal_defer_free(t, [t] { blk_free(txt_pool, t); })) blk_free(txt_pool, t);
  return 1;
}

void txt_for_each(txt_fn fn, void* context) {
  if (!fn) return;
  for (txt_rec* t = txt_list; t; t = t->next) fn(t, context);
}

int txt_layer_value(const txt_rec* t) {
  if (t->layer == 0 && t->rot < 0) return TXT_LAYER_0_MIRRORED;
  return t->layer;
}

txt_rec* txt_nearest(int32_t x, int32_t y, int layer) {
  txt_rec* best = nullptr;
  int64_t best_d2 = 0;
  for (txt_rec* t = txt_list; t; t = t->next) {
    if (layer != TXT_ANY_LAYER && txt_layer_value(t) != layer) continue;
    // Widened before subtracting, and squared in 64 bits: an offset of 100000 already gives
    // 10000000000, beyond 32 bits.
    const int64_t dx = int64_t{t->x} - x;
    const int64_t dy = int64_t{t->y} - y;
    const int64_t d2 = dx * dx + dy * dy;
    if (!best || d2 < best_d2) {
      best = t;
      best_d2 = d2;
    }
  }
  return best;
}

txt_rec* txt_copy(const txt_rec* t) {
  if (!t) return nullptr;
  txt_rec* c = static_cast<txt_rec*>(blkget(txt_pool));
  *c = *t;
  c->next = nullptr;
  c->text[TXT_TEXT_MAX] = '\0';
  return c;
}

int32_t txt_layer_angle(int layer, int32_t rot) {
  const bool mirrored = layer == TXT_LAYER_0_MIRRORED || (layer > 0 && layer % 2 == 0);
  if (!mirrored) return rot;
  // Zero has no sign to carry the mirror mark, so a full negative turn stands in: on layer 2, 0
  // gives -23040 and 5760 (90 degrees) gives -5760.
  return rot == 0 ? -ANGLE_FULL : -rot;
}

void txt_clear_all() {
  while (txt_list) {
    // Deleting from the head finds each record at the first link, and each deletion is watched and
    // journalled like a single one.
    if (!txt_delete(txt_list)) break;
  }
}

void txt_reset() {
  txt_pool_exit();
  watch_count = 0;
}
