// The board text store: free texts on the board (not component names), one
// list of fixed-size records, newest first, and the rule by which a text's
// drawing angle follows its layer.
//
// While an edit record is open (engine/edit/edit_record.h), inserts,
// deletions (with their list position) and text changes are recorded with
// their undo; a deleted text is kept until the record ends.
#pragma once

#include <cstdint>

#include "engine/db/flag_bits.h"

struct blk_pool;

// The longest text; the field holds it and a terminator.
constexpr int TXT_TEXT_MAX = 26;
constexpr int TXT_RECS_PER_BLOCK = 17;
// Sizes of a new text.
constexpr uint16_t TXT_DEFAULT_HEIGHT = 120;
constexpr uint16_t TXT_DEFAULT_WIDTH = 90;
constexpr uint16_t TXT_DEFAULT_LINE = 100;  // per mille of the height
// Layer filters of txt_nearest: every layer, and layer 0 mirrored.
constexpr int TXT_ANY_LAYER = -4;
constexpr int TXT_LAYER_0_MIRRORED = -3;

struct txt_rec {
  txt_rec* next;
  int32_t x, y;     // reference point
  uint16_t height;  // character height
  uint16_t width;   // character width
  uint16_t line;    // stroke width in per mille of the height
  int16_t rot;      // 1/64 degree; negative marks a mirrored text
  uint8_t layer;
  char text[TXT_TEXT_MAX + 1];
  uint8_t flag;  // work mark of the editing commands (owners: engine/db/flag_bits.h)
};

extern blk_pool* txt_pool;
// The first text of the design.
extern txt_rec* txt_list;

// Engine start and exit.
void txt_pool_init();
void txt_pool_exit();

// A record from the text pool (not in the list): position (0, 0), the
// default sizes, rotation 0, layer 0, empty text, flag 0.
txt_rec* txt_new();
// Sets the text (at most 26 characters). 1, or 0 when it is too long: an
// error is shown and the record is unchanged.
int txt_set_text(txt_rec* t, const char* text);

// Records the text's fields in the open edit record (engine/db/journal.h)
// before a caller changes them; a rollback writes them back. Nothing outside
// a record or for a record that is neither stored nor deleted during it.
void txt_journal(txt_rec* t);

// The store tells its watchers (the edit record's redraw of what changed)
// of each text it links (change 1, after the link), unlinks (change 0,
// before) and records before a field change (txt_journal, change 2, while a
// record is open). At most four watchers at once; adding a listed one again
// changes nothing.
using txt_watch_fn = void (*)(const txt_rec* t, int change);
void txt_watch_add(txt_watch_fn fn);
void txt_watch_remove(txt_watch_fn fn);

// Links the record at the front of the list.
void txt_insert(txt_rec* t);
// Links the record right after `after` when that one is in the list (1),
// else at the front (0).
int txt_insert_after(txt_rec* t, txt_rec* after);
// Unlinks the record without freeing it (the block commands keep it): 1, or
// 0 when it is not in the list.
int txt_unlink(txt_rec* t);
// Unlinks and frees the record: 1, or 0 when it is not in the list (then
// nothing is freed).
int txt_delete(txt_rec* t);
// fn(text) for every text in list order; fn must not delete the text.
using txt_fn = void (*)(txt_rec* t, void* context);
void txt_for_each(txt_fn fn, void* context);

// The layer a text counts as for the filter of txt_nearest: its layer, or -3
// on layer 0 with a negative rotation.
int txt_layer_value(const txt_rec* t);
// The text whose reference point is nearest to (x, y) among the texts whose
// layer value equals `layer` (TXT_ANY_LAYER: all); null when there is none.
// No distance limit; on equal distances the text earlier in the list wins.
txt_rec* txt_nearest(int32_t x, int32_t y, int layer);
// A new record (not in the list, next null) with every field of t; null for
// a null argument.
txt_rec* txt_copy(const txt_rec* t);
// The rotation at which a text is drawn: unchanged on layer 0 and on odd
// layers; negated on even layers and on -3, a rotation of 0 becoming -23040
// (mirrored, no turn).
int32_t txt_layer_angle(int layer, int32_t rot);

// Deletes every text.
void txt_clear_all();
// Back to the start state (tests): the list emptied, the pool destroyed.
void txt_reset();
