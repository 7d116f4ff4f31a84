/*
 * Keeps the components of a design in one singly linked list, sorted by a name key that orders
 * numbers by value, with a pointer to its last record. A component is allocated, linked at its
 * place and then given its pads; deletion unlinks it, removes its pads and frees it. While an edit
 * record is open, each step first stores how to undo itself, and freeing is handed to the journal
 * so that an undo can still use the record. Code that changes a record's fields must call
 * cmp_journal before the first write, which also warns the registered watchers.
 */
#include "engine/db/cmp.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/db/att.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/debuglog.h"
#include "engine/db/disp_hooks.h"
#include "engine/db/journal.h"
#include "engine/db/nets.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "host/backlog.h"
#include "host/pump.h"
#include "libs/graph/trig.h"
#include "libs/pelib/blk.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/fatal.h"
#include "libs/rtl/names.h"
#include "libs/rtl/str.h"

blk_pool* cmp_pool = nullptr;
cmp_rec* cmp_list = nullptr;
cmp_rec* cmp_last = nullptr;
// Counts the single inserts that could not be appended and had to search the list from its head.
uint64_t cmp_insert_walks = 0;

namespace {

constexpr int DEFAULT_TEXT_HEIGHT = 100;
constexpr int DEFAULT_TEXT_WIDTH = 70;
constexpr int DEFAULT_TEXT_LINE = 100;  // per mille

// The text size that cmp_text_size_default gives to a component; the line width is held per mille.
int text_height = DEFAULT_TEXT_HEIGHT;
int text_width = DEFAULT_TEXT_WIDTH;
int text_line = DEFAULT_TEXT_LINE;

cmp_draw_hooks draw_hooks;

// The comparison key of a name: its text and number parts in the order they
// stand in the name, the number part right-justified to 20 characters.
void name_key(const char* name, char* key, size_t size) {
  char first[64], second[64];
  // A name that cannot be split is its own key.
  if (name_split(name, first, second) != 0) {
    str_copy(key, name, size);
    return;
  }
  const char* text = nullptr;
  const char* number = nullptr;
  name_parts_order(first, second, &text, &number);
  char num[64];
  str_copy(num, number);
  // Padding lines the digits up from the right, so that R2 sorts before R10; a plain comparison of
  // the names would put R10 first.
  str_right_justify(num, 20);
  // The number stands first when it is the first part of the name.
  const bool number_first = number == first;
  key[0] = '\0';
  str_copy(key, number_first ? num : text, size);
  const size_t used = std::strlen(key);
  str_copy(key + used, number_first ? text : num, size - used);
}

cmp_text text_from_shape(const shape_text& t) {
  cmp_text c{};
  c.x = t.x;
  c.y = t.y;
  c.angle = static_cast<uint16_t>(t.angle);
  c.height = static_cast<uint16_t>(t.height);
  c.width = static_cast<uint16_t>(t.width);
  c.line = t.line;
  return c;
}

bool name_chars_valid(const char* s) {
  for (; *s; ++s) {
    // Without the cast, bytes above 127 would be negative where char is signed and would be
    // refused as control characters.
    const auto u = static_cast<unsigned char>(*s);
    if (u <= 32 || u == 127 || *s == ',' || *s == ';' || *s == '=') return false;
  }
  return true;
}

// A copy of an attribute list in the same order.
att_node* att_list_copy(const att_node* list) {
  att_node* copy = nullptr;
  for (const att_node* a = list; a; a = a->next) att_set(&copy, att_name(a), att_value(a));
  return copy;
}

// Frees a component record with its attributes.
void record_free(cmp_rec* c) {
  // The list's head is in the record, so the attributes must go before the block does.
  att_free_list(&c->atts);
  blk_free(cmp_pool, c);
}

constexpr int WATCHERS_MAX = 4;
cmp_watch_fn watchers[WATCHERS_MAX] = {};
int watch_count = 0;

// The change is 0 for a record about to be unlinked, 1 for one just linked and 2 for one whose
// fields are about to change. In all three cases the record is still readable.
void watch_tell(const cmp_rec* c, int change) {
  for (int i = 0; i < watch_count; ++i) watchers[i](c, change);
}

}  // namespace

// A null function or one already registered is ignored, so registering twice does not make a
// watcher hear each change twice. A fifth different watcher is a fatal error.
void cmp_watch_add(cmp_watch_fn fn) {
  if (!fn) return;
  for (int i = 0; i < watch_count; ++i)
    if (watchers[i] == fn) return;
  if (watch_count == WATCHERS_MAX) fatal_error("component store: too many change watchers");
  watchers[watch_count++] = fn;
}

void cmp_watch_remove(cmp_watch_fn fn) {
  for (int i = 0; i < watch_count; ++i)
    if (watchers[i] == fn) {
      // The later watchers move down one place, so the rest are still told in the order they
      // registered.
      for (int j = i + 1; j < watch_count; ++j) watchers[j - 1] = watchers[j];
      --watch_count;
      return;
    }
}

// Stores the record as it is now; to be called before the fields or attributes are written.
// Without an open edit record it does nothing, and the watchers are not told either.
void cmp_journal(cmp_rec* c) {
  if (!journal_on() || !c) return;
  watch_tell(c, 2);
  // The copy of the attributes belongs to the undo step: handed to the
  // record when the step runs, freed with the step when the edit commits.
  struct atts_copy {
    att_node* list = nullptr;
    ~atts_copy() { att_free_list(&list); }
  };
  // Held by a shared pointer so that copies of the undo step refer to one list, which is freed
  // once.
  auto saved = std::make_shared<atts_copy>();
  saved->list = att_list_copy(c->atts);
  cmp_rec old = *c;
  // The live list may be changed or freed before the undo runs, so the snapshot must not keep a
  // pointer to it.
  old.atts = nullptr;
  journal_undo(OBJ_CMP, [c, old, saved] {
    // The present link is kept over the restore. Linking and unlinking have undo steps of their
    // own, and the old pointer in the snapshot could lead to a record that has since moved.
    cmp_rec* next = c->next;
    att_free_list(&c->atts);
    *c = old;
    c->atts = saved->list;
    // The record now owns the list; clearing the pointer stops the destructor from freeing it as
    // well.
    saved->list = nullptr;
    c->next = next;
  });
}

// Starts with an empty list and keeps a pool that already exists. Records still in the list are
// forgotten, not freed.
void cmp_pool_create() {
  cmp_list = nullptr;
  cmp_last = nullptr;
  if (!cmp_pool) cmp_pool = blk_create(sizeof(cmp_rec), CMP_RECS_PER_BLOCK);
  cmp_pad_services_register();
}

void cmp_pool_destroy() {
  cmp_list = nullptr;
  cmp_last = nullptr;
  blk_destroy(cmp_pool);
  cmp_pool = nullptr;
}

int cmp_compare(const char* a, const char* b) {
  char ka[96], kb[96];
  name_key(a, ka, sizeof ka);
  name_key(b, kb, sizeof kb);
  const int r = std::strcmp(ka, kb);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int cmp_compare(const cmp_rec* a, const cmp_rec* b) { return cmp_compare(a->name, b->name); }

bool cmp_name_valid(const char* name) {
  if (!name) return false;
  const size_t n = std::strlen(name);
  return n >= 1 && n <= static_cast<size_t>(CMP_NAME_MAX) && name_chars_valid(name);
}

bool cmp_alias_valid(const char* alias) {
  if (!alias) return true;
  if (std::strlen(alias) > static_cast<size_t>(CMP_ALIAS_MAX)) return false;
  // The design file ends the alias at a blank and reads a line end or byte
  // 26 as the end of its line or file; a tab next to the field's ends is
  // skipped. Every other byte reads back as written ("4,7K", "A=B;C").
  return std::strpbrk(alias, " \t\r\n\x1a") == nullptr;
}

// Everything that can be refused is tested before memory is taken. The new record is neither
// linked nor given pads; cmp_insert does both.
cmp_rec* cmp_alloc(int32_t x, int32_t y, int32_t rotation, const char* name, const char* alias,
                   shape_rec* shape, const cmp_layout& layout) {
  if (!shape) {
    debug_log("\nError cannot create component '%s' if shape not in memory", name ? name : "");
    return nullptr;
  }
  if (!cmp_name_valid(name) || !cmp_alias_valid(alias)) {
    debug_log("\nError component name '%s' refused", name ? name : "");
    return nullptr;
  }
  if (!cmp_pool) cmp_pool = blk_create(sizeof(cmp_rec), CMP_RECS_PER_BLOCK);
  auto* c = static_cast<cmp_rec*>(blkget(cmp_pool));
  // Clears what the layout does not set, so that the link and the attribute list start as null.
  std::memset(c, 0, sizeof(*c));
  c->shape = shape;
  c->x = x;
  c->y = y;
  c->rotation = static_cast<int16_t>(rotation);
  str_copy(c->name, name);
  str_copy(c->alias, alias ? alias : "");
  c->name_text = layout.name_text;
  c->alias_text = layout.alias_text;
  c->force_x = layout.force_x;
  c->force_y = layout.force_y;
  c->place_word1 = layout.place_word1;
  c->place_word2 = layout.place_word2;
  c->place_long = layout.place_long;
  c->place_real = layout.place_real;
  c->flags = layout.flags;
  return c;
}

namespace {
// The undo of a link: the component unlinked (its pads and attributes were
// undone before) and freed unless it was unlinked earlier in the record.
void journal_link(cmp_rec* c) {
  if (!journal_on()) return;
  // Asked when linking, not when undoing. A record unlinked and linked again within one edit will
  // be put back by the undo of that earlier unlink, so this step must leave it alive.
  const bool known = journal_removed(c);
  journal_undo(OBJ_CMP, [c, known] {
    cmp_unlink(c);
    if (!known) record_free(c);
  });
}
}  // namespace

// Links many records in one pass over the list instead of one search for each; null entries are
// skipped. Linking R3, R7 and R2 into R1, R5 sorts them to R2, R3, R7, places the first two
// between R1 and R5 and appends R7.
void cmp_link_many(cmp_rec* const* records, size_t count) {
  std::vector<cmp_rec*> order;
  for (size_t i = 0; i < count; ++i)
    if (records[i]) order.push_back(records[i]);
  // A stable sort keeps records with equal keys in the order they were given.
  std::stable_sort(order.begin(), order.end(),
                   [](const cmp_rec* a, const cmp_rec* b) { return cmp_compare(a, b) < 0; });
  cmp_rec** link = &cmp_list;
  for (cmp_rec* c : order) {
    journal_link(c);
    while (*link && cmp_compare(*link, c) <= 0) link = &(*link)->next;
    c->next = *link;
    *link = c;
    // Appended at the end, so the last-record pointer must follow.
    if (!c->next) cmp_last = c;
    // The next record is not smaller, so its search goes on behind this one.
    link = &c->next;
    watch_tell(c, 1);
  }
}

void cmp_link(cmp_rec* c) {
  if (!c) return;
  if (journal_on()) {
    // The undo unlinks the component (its pads and attributes were undone
    // before) and frees it unless it was unlinked earlier in the record.
    const bool known = journal_removed(c);
    journal_undo(OBJ_CMP, [c, known] {
      cmp_unlink(c);
      if (!known) record_free(c);
    });
  }
  // Records that arrive in name order are appended without a search. An equal key also goes to the
  // end, which matches the walk below, where equal keys are passed over.
  if (!cmp_last || cmp_compare(c, cmp_last) >= 0) {
    c->next = nullptr;
    if (cmp_last)
      cmp_last->next = c;
    else
      cmp_list = c;
    cmp_last = c;
  } else {
    ++cmp_insert_walks;
    cmp_rec** link = &cmp_list;
    while (*link && cmp_compare(*link, c) <= 0) link = &(*link)->next;
    // The new record sorts before the last one, so the walk stops at a record and cmp_last stays
    // right.
    c->next = *link;
    *link = c;
  }
  watch_tell(c, 1);
}

void cmp_insert(cmp_rec* c, int32_t x, int32_t y) {
  if (!c) return;
  c->x = x;
  c->y = y;
  // Linked before the pads are made, so that an undo, which runs backwards, removes the pads while
  // the component is still in the list.
  cmp_link(c);
  cmp_pads_make(c, nullptr, 1);
}

cmp_rec* cmp_new(int32_t x, int32_t y, int32_t rotation, const char* name, const char* alias,
                 shape_rec* shape, const cmp_layout& layout) {
  cmp_rec* c = cmp_alloc(x, y, rotation, name, alias, shape, layout);
  if (c) cmp_insert(c, x, y);
  return c;
}

// A null shape is passed on for cmp_alloc to log and refuse. The force point starts as NO_POINT,
// meaning none is set.
cmp_rec* cmp_new_from_shape(int32_t x, int32_t y, shape_rec* shape, const char* name,
                            const char* alias, int32_t rotation, uint8_t flags) {
  cmp_layout l;
  if (shape) {
    l.name_text = text_from_shape(shape->name_text);
    l.alias_text = text_from_shape(shape->alias_text);
  }
  l.force_x = l.force_y = NO_POINT;
  l.flags = flags;
  return cmp_new(x, y, rotation, name, alias, shape, l);
}

// Returns the record before the one unlinked. Null can mean that it was the first or that it was
// not in the list; `found` tells these apart. The record itself is not freed.
cmp_rec* cmp_unlink(cmp_rec* c, int* found) {
  if (found) *found = 0;
  cmp_rec* prev = nullptr;
  for (cmp_rec** link = &cmp_list; *link; prev = *link, link = &(*link)->next) {
    if (*link == c) {
      watch_tell(c, 0);
      if (journal_on()) {
        cmp_rec* const last = cmp_last;
        journal_note_removed(c);
        // Undo steps run last to first, so by then the list is again as this unlink left it, and
        // the remembered predecessor and last record are valid.
        journal_undo(OBJ_CMP, [c, prev, last] {
          cmp_rec** at = prev ? &prev->next : &cmp_list;
          c->next = *at;
          *at = c;
          cmp_last = last;
        });
      }
      *link = c->next;
      if (cmp_last == c) cmp_last = prev;
      c->next = nullptr;
      if (found) *found = 1;
      return prev;
    }
  }
  return nullptr;
}

// Restores the order after names have changed in place. The undo relinks the records in exactly
// the sequence they had before, without comparing names.
void cmp_list_resort() {
  std::vector<cmp_rec*> order;
  for (cmp_rec* c = cmp_list; c; c = c->next) order.push_back(c);
  if (journal_on()) {
    cmp_rec* const last = cmp_last;
    journal_undo(OBJ_CMP, [order, last] {
      cmp_rec** link = &cmp_list;
      for (cmp_rec* c : order) {
        *link = c;
        link = &c->next;
      }
      *link = nullptr;
      cmp_last = last;
    });
  }
  // Stable, so records with equal keys do not change places.
  std::stable_sort(order.begin(), order.end(),
                   [](const cmp_rec* a, const cmp_rec* b) { return cmp_compare(a, b) < 0; });
  cmp_rec** link = &cmp_list;
  for (cmp_rec* c : order) {
    *link = c;
    link = &c->next;
  }
  *link = nullptr;
  cmp_last = order.empty() ? nullptr : order.back();
}

// Besides the order, the last-record pointer must match the real end; for an empty list that means
// null.
bool cmp_list_check() {
  const cmp_rec* prev = nullptr;
  for (const cmp_rec* c = cmp_list; c; c = c->next) {
    if (prev && cmp_compare(prev, c) > 0) return false;
    prev = c;
  }
  return cmp_last == prev;
}

int cmp_delete(cmp_rec* c) {
  if (!c) return 0;
  int found = 0;
  cmp_unlink(c, &found);
  // A record that is not in the list is left untouched, with its pads and memory.
  if (!found) return 0;
  cmp_pads_delete(c);
  // Under an edit record the attributes stay with the record until it ends.
  if (!journal_defer_free(c, [c] { record_free(c); })) {
    // No edit record took the freeing over, so it is done now, the attributes first because
    // cmp_free then returns just the block.
    att_free_list(&c->atts);
    cmp_free(c);
  }
  return 1;
}

// Outside an edit record this frees the block but not the attributes, so the caller must have
// emptied the list before. Inside one, the deferred step frees both.
void cmp_free(cmp_rec* c) {
  if (c && !journal_defer_free(c, [c] { record_free(c); })) blk_free(cmp_pool, c);
}

// Deletes from the head, where cmp_unlink finds each record at its first step.
void cmp_delete_all() {
  // Each deletion may ask for the net extents to be rebuilt from every pad
  // left; rebuilt once at the end, a clear takes linear time, not quadratic.
  net_extents_hold_begin();
  while (cmp_list) cmp_delete(cmp_list);
  cmp_last = nullptr;
  net_extents_hold_end();
}

// Gives an unlinked copy that shares the shape. The attribute list is left out, since two records
// owning one list would free it twice, and the force sums start again from zero.
cmp_rec* cmp_copy(const cmp_rec* c) {
  if (!c) return nullptr;
  if (!cmp_pool) cmp_pool = blk_create(sizeof(cmp_rec), CMP_RECS_PER_BLOCK);
  auto* n = static_cast<cmp_rec*>(blkget(cmp_pool));
  *n = *c;
  n->next = nullptr;
  n->atts = nullptr;
  n->force_sum_x = n->force_sum_y = n->force_count = 0;
  return n;
}

// ---- Iteration and lookup ----

void for_each_component(cmp_fn fn, void* context) {
  for (cmp_rec* c = cmp_list; c;) {
    // Read before the call, so that the function may delete the component it is given.
    cmp_rec* next = c->next;
    fn(c, context);
    c = next;
  }
}

void cmp_for_each_in(cmp_fn fn, int breakable, const int32_t* box, void* context) {
  for (cmp_rec* c = cmp_list; c;) {
    cmp_rec* next = c->next;
    if (cmp_in_box(c, box)) fn(c, context);
    // Asked between components, not after the last; a wish to stop leaves the rest unvisited.
    if (breakable && next && abort_poll()) return;
    c = next;
  }
}

void cmp_for_each_in_window(cmp_fn fn, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                            void* context) {
  const int32_t box[4] = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
  cmp_for_each_in(fn, 1, box, context);
}

void cmp_for_each_while(cmp_while_fn fn, void* context) {
  for (cmp_rec* c = cmp_list; c;) {
    cmp_rec* next = c->next;
    if (fn(c, context) == 0) return;
    c = next;
  }
}

// Compares the exact name, not the sorting key, and walks the list from its head.
cmp_rec* cmp_by_name(const char* name) {
  if (!name) return nullptr;
  for (cmp_rec* c = cmp_list; c; c = c->next)
    if (std::strcmp(c->name, name) == 0) return c;
  return nullptr;
}

// With several components of that shape, the first in list order is returned.
cmp_rec* cmp_by_shape(const char* shape_name) {
  if (!shape_name) return nullptr;
  for (cmp_rec* c = cmp_list; c; c = c->next)
    if (c->shape && std::strcmp(c->shape->name, shape_name) == 0) return c;
  return nullptr;
}

int cmp_count() {
  int n = 0;
  for (const cmp_rec* c = cmp_list; c; c = c->next) ++n;
  return n;
}

void cmp_extent(const cmp_rec* c, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1) {
  shp_extent_rotated(c->shape, c->rotation, x0, y0, x1, y1);
  *x0 += c->x;
  *x1 += c->x;
  *y0 += c->y;
  *y1 += c->y;
}

// Extents that merely touch the box count as in it, and a null box takes in everything.
bool cmp_in_box(const cmp_rec* c, const int32_t* box) {
  if (!box) return true;
  int32_t x0, y0, x1, y1;
  cmp_extent(c, &x0, &y0, &x1, &y1);
  return x0 <= box[2] && x1 >= box[0] && y0 <= box[3] && y1 >= box[1];
}

namespace {

// The nearest component and whether the point lies in its extent.
cmp_rec* nearest(int32_t x, int32_t y, bool* inside_best) {
  cmp_rec* best = nullptr;
  bool best_inside = false;
  int64_t best_d2 = 0;
  for (cmp_rec* c = cmp_list; c; c = c->next) {
    int32_t x0, y0, x1, y1;
    cmp_extent(c, &x0, &y0, &x1, &y1);
    const bool inside = x >= x0 && x <= x1 && y >= y0 && y <= y1;
    int64_t d2;
    if (inside) {
      const int64_t dx = int64_t{x} - c->x, dy = int64_t{y} - c->y;
      // Inside the extent, the distance to the component's own position decides. Where two extents
      // overlap, a position 10 units away wins over one 30 units away.
      d2 = dx * dx + dy * dy;
    } else {
      // Once a component contains the point, those that do not are out of the running, however
      // near.
      if (best_inside) continue;
      // Outside, the distance is to the edge of the extent: for x = 5 and an extent from 10 to 20
      // it is 5, and between the edges it is 0.
      const int64_t dx = x < x0 ? int64_t{x0} - x : (x > x1 ? int64_t{x} - x1 : 0);
      const int64_t dy = y < y0 ? int64_t{y0} - y : (y > y1 ? int64_t{y} - y1 : 0);
      d2 = dx * dx + dy * dy;
    }
    // Containing the point beats any distance; after that the smaller distance wins, and on a tie
    // the earlier record stays.
    if (!best || (inside && !best_inside) || (inside == best_inside && d2 < best_d2)) {
      best = c;
      best_inside = inside;
      best_d2 = d2;
    }
  }
  *inside_best = best_inside;
  return best;
}

}  // namespace

cmp_rec* cmp_nearest(int32_t x, int32_t y) {
  bool inside = false;
  return nearest(x, y, &inside);
}

cmp_rec* cmp_at(int32_t x, int32_t y) {
  bool inside = false;
  cmp_rec* c = nearest(x, y, &inside);
  return inside ? c : nullptr;
}

// ---- Texts ----

void cmp_text_size_get(int* height, int* width, int* line_percent) {
  if (height) *height = text_height;
  if (width) *width = text_width;
  if (line_percent) *line_percent = text_line / 10;
}

void cmp_text_size_default(cmp_rec* c) {
  if (!c) return;
  for (cmp_text* t : {&c->name_text, &c->alias_text}) {
    t->height = static_cast<uint16_t>(text_height);
    t->width = static_cast<uint16_t>(text_width);
    t->line = static_cast<uint16_t>(text_line);
  }
}

void cmp_text_size_set(int height, int width, int line_percent) {
  text_height = height;
  text_width = width;
  // Given in percent and held per mille: 10 becomes 100, and cmp_text_size_get divides it back to
  // 10.
  text_line = line_percent * 10;
  for (cmp_rec* c = cmp_list; c; c = c->next) {
    // Each record is stored before its texts are overwritten, so an undo brings back sizes set for
    // single components.
    cmp_journal(c);
    cmp_text_size_default(c);
  }
  disp_redraw();
}

// ---- Shape change and attributes ----

void cmp_draw_hooks_set(const cmp_draw_hooks& hooks) { draw_hooks = hooks; }
// Without a draw function set, nothing happens, so the store also works without a display.
void cmp_draw(cmp_rec* c) {
  if (draw_hooks.draw) draw_hooks.draw(c);
}
void cmp_erase(cmp_rec* c) {
  if (draw_hooks.erase) draw_hooks.erase(c);
}

// Gives 0 when the change is made or an argument is null, and -1 when the new shape does not fit,
// with the pads restored. The offset is given in the component's unrotated frame and turned with
// it first.
int cmp_change_shape(cmp_rec* c, shape_rec* shape, int32_t dx, int32_t dy) {
  if (!c || !shape) return 0;
  rotate_point(&dx, &dy, c->rotation);
  cmp_erase(c);
  // The pads are found by the old shape's pin positions, so they must be taken before the shape or
  // position changes.
  pad_array* saved = cmp_pads_take(c);
  if (!shp_fit_test(shape, c->x + dx, c->y + dy, c->rotation, 0)) {
    cmp_pads_make(c, saved, 0);
    cmp_pads_release(saved);
    cmp_draw(c);
    return -1;
  }
  // Must precede the assignment of the new shape, as the entry names the old one. A shape of the
  // same name adds no entry.
  if (std::strcmp(c->shape->name, shape->name) != 0)
    backanno_log_entry(6, c->name, c->shape->name, shape->name);
  cmp_journal(c);
  c->x += dx;
  c->y += dy;
  c->shape = shape;
  c->name_text = text_from_shape(shape->name_text);
  c->alias_text = text_from_shape(shape->alias_text);
  // Made from the new shape at the new position, so it has to follow those assignments; the saved
  // pads are still needed here and are released at the end.
  cmp_pads_make(c, saved, 1);
  cmp_att_from_shape(c, shape);
  cmp_draw(c);
  cmp_pads_release(saved);
  return 0;
}

void cmp_att_from_shape(cmp_rec* c, const shape_rec* shape) {
  if (!c || !shape) return;
  const shape_attr* a = shape_attrs(shape);
  for (int i = 0; i < shape->attr_count; ++i) {
    // A value the component already has wins over the shape's, so changing the shape fills gaps
    // but overwrites nothing.
    if (att_find(&c->atts, a[i].key)) continue;
    cmp_journal(c);
    att_set(&c->atts, a[i].key, a[i].value);
  }
}

// Builds a new list that the caller frees with att_free_list. Bit 2 adds the shape's attributes
// and bit 1 the component's own. The shape's go in first, so with both bits a shape's VALUE=10K is
// replaced by the component's VALUE=22K.
att_node* cmp_att_collect(const cmp_rec* c, int which) {
  att_node* list = nullptr;
  if (!c) return list;
  if ((which & 2) && c->shape) {
    const shape_attr* a = shape_attrs(c->shape);
    for (int i = 0; i < c->shape->attr_count; ++i) att_set(&list, a[i].key, a[i].value);
  }
  if (which & 1)
    for (const att_node* a = c->atts; a; a = a->next) att_set(&list, att_name(a), att_value(a));
  return list;
}

// Moves every component using the old shape record to the new one. Shapes are matched by address,
// not by name, and unlike cmp_change_shape it leaves position, texts and attributes alone.
void cmp_shape_replaced(shape_rec* old_shape, shape_rec* new_shape) {
  for (cmp_rec* c = cmp_list; c; c = c->next) {
    if (c->shape != old_shape) continue;
    // The pads are found at the old shape's pin positions, then remade from
    // the new one with their nets.
    pad_array* saved = cmp_pads_take(c);
    cmp_journal(c);
    c->shape = new_shape;
    cmp_pads_make(c, saved, 1);
    cmp_pads_release(saved);
  }
}

void cmp_reset() {
  // The attribute texts are separate allocations; pads go with the pad store.
  for (cmp_rec* c = cmp_list; c; c = c->next) att_free_list(&c->atts);
  // Comes after the loop above because the heads of the attribute lists are in the records this
  // destroys.
  cmp_pool_destroy();
  cmp_insert_walks = 0;
  text_height = DEFAULT_TEXT_HEIGHT;
  text_width = DEFAULT_TEXT_WIDTH;
  text_line = DEFAULT_TEXT_LINE;
  draw_hooks = {};
  // Forgets the watchers; the loops stop at the count, so old entries are not called.
  watch_count = 0;
}
