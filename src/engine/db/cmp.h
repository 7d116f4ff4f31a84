// Components: placed instances of shapes, in one list sorted by name (U2
// before U10), from a record pool. A component's pads are records of the pad
// store made from its shape's pins when it is inserted (cmp_pads.h).
//
// While an edit record is open (engine/edit/edit_record.h), inserts,
// unlinks and field changes are recorded with their undo, list position and
// `cmp_last` included (engine/db/journal.h); a component deleted meanwhile
// is kept with its attributes until the record ends.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/db/flag_bits.h"

struct att_node;
struct blk_pool;
struct shape_rec;

constexpr int CMP_NAME_MAX = 20;
// The alias is written with a leading '/' in a 20-character field.
constexpr int CMP_ALIAS_MAX = 19;
constexpr int CMP_RECS_PER_BLOCK = 6;
// flags bit 6: CMP_GLUED (engine/db/flag_bits.h).

// One of the two texts of a component, relative to the unrotated component.
struct cmp_text {
  int32_t x, y;
  uint16_t angle, height, width;
  uint16_t line;  // per mille of the height
};

struct cmp_rec {
  cmp_rec* next;
  shape_rec* shape;  // never null for a stored component
  att_node* atts;
  int32_t x, y;
  int16_t rotation;  // 1/64 degree; negative: the bottom side
  char name[CMP_NAME_MAX + 1];
  cmp_text name_text;
  char alias[CMP_NAME_MAX + 1];
  cmp_text alias_text;
  int32_t force_x, force_y;  // force-vector end, NO_POINT when unset
  uint16_t place_word1, place_word2;
  int32_t place_long;
  double place_real;  // -1.0 by default
  uint8_t flags;
  int32_t force_sum_x, force_sum_y, force_count;  // placement working sums
};

// What cmp_alloc takes besides the position, rotation, names and shape.
struct cmp_layout {
  cmp_text name_text{};
  cmp_text alias_text{};
  int32_t force_x = -60000, force_y = -60000;
  uint16_t place_word2 = 0, place_word1 = 0;
  int32_t place_long = 0;
  double place_real = -1.0;
  uint8_t flags = 0;
};

extern blk_pool* cmp_pool;
extern cmp_rec* cmp_list;
extern cmp_rec* cmp_last;  // the last component of the list, null when empty
// Inserts that needed a walk of the list (the others were appended).
extern uint64_t cmp_insert_walks;

// Records the component's fields and attribute list in the open edit record
// (engine/db/journal.h) before they change; a rollback writes them back.
// Nothing outside a record. For stored components (and components unlinked
// during the record); this module calls it before each change it makes.
void cmp_journal(cmp_rec* c);

// The store tells its watchers (the edit record's redraw of what changed)
// of each component it links (change 1, after the link), unlinks (change 0,
// before) and records before a field change (cmp_journal, change 2, while a
// record is open). At most four watchers at once; adding a listed one again
// changes nothing.
using cmp_watch_fn = void (*)(const cmp_rec* c, int change);
void cmp_watch_add(cmp_watch_fn fn);
void cmp_watch_remove(cmp_watch_fn fn);

// Engine start (empties the list, creates the pool) and exit.
void cmp_pool_create();
void cmp_pool_destroy();

// Name order: the text and number parts of each name, the number part
// right-justified to 20 characters, compared byte by byte (-1, 0, 1).
int cmp_compare(const char* a, const char* b);
int cmp_compare(const cmp_rec* a, const cmp_rec* b);

// Whether a reference name can be entered: 1 to 20 characters, no blank,
// ',', ';', '=' or control character (names are also the keys of netlists
// and placement files, whose fields those characters end).
// Whether an alias (the value) can be stored: at most 19 characters, no
// blank, tab, line end or byte 26 (the design file could not read it back);
// anything else, such as "4,7K" or "A=B;C", is a value.
bool cmp_name_valid(const char* name);
bool cmp_alias_valid(const char* alias);

// A filled record, not in the list. Null without a shape (a DEBUG.LOG line)
// or when the name or alias is refused (cmp_name_valid, cmp_alias_valid).
cmp_rec* cmp_alloc(int32_t x, int32_t y, int32_t rotation, const char* name, const char* alias,
                   shape_rec* shape, const cmp_layout& layout);
// Sets the position, links c in name order (appended when it sorts at or
// after the last) and makes its pads.
void cmp_insert(cmp_rec* c, int32_t x, int32_t y);
// Links c in name order without making pads (a component whose pads were
// taken out with it goes back: the block commands).
void cmp_link(cmp_rec* c);
// cmp_link of many components in one pass over the list (they are sorted
// by name first): for a block of components put back at once.
void cmp_link_many(cmp_rec* const* records, size_t count);
cmp_rec* cmp_new(int32_t x, int32_t y, int32_t rotation, const char* name, const char* alias,
                 shape_rec* shape, const cmp_layout& layout);
// cmp_new with the shape's text layouts and default placement data.
cmp_rec* cmp_new_from_shape(int32_t x, int32_t y, shape_rec* shape, const char* name,
                            const char* alias, int32_t rotation, uint8_t flags);
// Takes c out of the list (its predecessor becomes the last component when c
// was the last). Returns the predecessor, null when c was the first or is not
// in the list; *found (may be null) tells whether it was in the list.
cmp_rec* cmp_unlink(cmp_rec* c, int* found = nullptr);
// Links the whole list again in name order (stable: equal names keep their
// order) and sets cmp_last; pads and records are untouched. For a command
// that renamed components in place. Recorded in the open edit record (the
// rollback restores the old order).
void cmp_list_resort();
// Whether the list is in name order (no name sorts before its predecessor)
// and cmp_last is its last record (null for an empty list).
bool cmp_list_check();
// Unlinks c, deletes its pads, frees its attributes and the record. 1, or 0
// when c is not in the list (nothing changes).
int cmp_delete(cmp_rec* c);
// Returns the record to the pool (list and pads are the caller's).
void cmp_free(cmp_rec* c);
void cmp_delete_all();
// A new record with every field of c except the attributes (empty) and the
// working sums; not linked, no pads. Null for null.
cmp_rec* cmp_copy(const cmp_rec* c);

// ---- Iteration and lookup ----
// fn(c, context) for every component in list order; fn may unlink c.
using cmp_fn = void (*)(cmp_rec* c, void* context);
void for_each_component(cmp_fn fn, void* context);
// fn(c, context) for every component whose extent meets the box (x0, y0, x1,
// y1; every component when box is null); breakable: abort_poll stops the walk.
void cmp_for_each_in(cmp_fn fn, int breakable, const int32_t* box, void* context);
void cmp_for_each_in_window(cmp_fn fn, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                            void* context);
// fn(c, context) in list order until fn returns 0.
using cmp_while_fn = int (*)(cmp_rec* c, void* context);
void cmp_for_each_while(cmp_while_fn fn, void* context);
cmp_rec* cmp_by_name(const char* name);
cmp_rec* cmp_by_shape(const char* shape_name);
int cmp_count();
// The shape's extent turned with c and moved to its position.
void cmp_extent(const cmp_rec* c, int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);
// Whether c's extent meets the box {x0, y0, x1, y1} (closed); true for null.
bool cmp_in_box(const cmp_rec* c, const int32_t* box);
// The nearest component (inside its extent beats outside; ties keep the
// earlier); cmp_at only when the point lies in its extent.
cmp_rec* cmp_nearest(int32_t x, int32_t y);
cmp_rec* cmp_at(int32_t x, int32_t y);

// ---- Texts, shape, attributes ----
void cmp_text_size_get(int* height, int* width, int* line_percent);
void cmp_text_size_set(int height, int width, int line_percent);
void cmp_text_size_default(cmp_rec* c);
// 0 done, -1 refused (the component is left as it was).
int cmp_change_shape(cmp_rec* c, shape_rec* shape, int32_t dx, int32_t dy);
void cmp_att_from_shape(cmp_rec* c, const shape_rec* shape);
// A new sorted list: bit 2 the shape's attributes, bit 1 the component's own
// (replacing the shape's for equal names). Freed with att_free_list.
att_node* cmp_att_collect(const cmp_rec* c, int which);

// Drawing of components, registered by the display; by default nothing.
struct cmp_draw_hooks {
  void (*draw)(cmp_rec* c) = nullptr;
  void (*erase)(cmp_rec* c) = nullptr;
};
void cmp_draw_hooks_set(const cmp_draw_hooks& hooks);
void cmp_draw(cmp_rec* c);
void cmp_erase(cmp_rec* c);

// Moves every component on old_shape to new_shape (what the shape store
// calls when a shape replaces one of its name), remaking their pads.
void cmp_shape_replaced(shape_rec* old_shape, shape_rec* new_shape);

// Back to the start state (tests): the list emptied, the pool destroyed,
// default text sizes and hooks.
void cmp_reset();
