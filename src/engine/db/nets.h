// The net table, the design-changed notification and its change mask, and
// snapping to the grid.
//
// Nets are numbered 0, 1, 2, ... from a counter (net_count) that the design
// clear sets back to 0; a number is never handed out twice while the design
// lives. Numbers stay below ANY_NET (65534): NO_NET and ANY_NET are never a
// net's number. A deleted net keeps its number and record with an empty name,
// and the next net_new takes it over.
//
// The records are indexed by number in a CNODE tree (net_index). Lookups by
// name go through a second index, name -> numbers, so they do not scan the
// table; a record's name is therefore written only through net_name_set (or
// net_delete) once the record is in the table.
//
// While an edit record is open (engine/edit/edit_record.h), new numbers,
// renames, take-overs, flag and extent changes are recorded with their undo
// (engine/db/journal.h); nets_clear runs outside any record.
#pragma once

#include <cstdint>

#include "engine/db/flag_bits.h"
#include "libs/rtl/basetypes.h"

struct CNODE;
struct blk_pool;
struct conn_rec;

// The longest net name; the field holds it and a terminator.
constexpr int NET_NAME_MAX = 40;
// Net records per pool block.
constexpr int NET_RECS_PER_BLOCK = 13;
// The highest number a net can get.
constexpr uint32_t NET_NUMBER_MAX = ANY_NET - 1;

// Flags byte of a net: bits 0-5 the default trace code (NET_CODE_MASK), bit 7
// selected (NET_SELECTED); every bit with its owner in engine/db/flag_bits.h.

struct net_rec {
  char name[NET_NAME_MAX + 1];
  uint8_t flags;
  conn_rec* conn;  // the net's unrouted connections
  // Pin extent, NO_POINT while the net has no pin.
  int32_t min_x, max_x, min_y, max_y;
  // Sums of the pins' x and y, and the pin count (placement aid).
  int32_t sum_x, sum_y;
  uint16_t pins;
  uint32_t number;  // set by net_insert
};

// The pool of net records (null outside engine start..exit), the number
// index and the counter.
extern blk_pool* net_pool;
extern CNODE* net_index;
extern uint32_t net_count;

// ---- Net table --------------------------------------------------------------------

// Engine start and exit. Destroying frees every record and the index.
void net_pool_create();
void net_pool_destroy();

// A record from the net pool, filled for a new net: empty name, flags 0, no
// connections, extent NO_POINT, sums and pin count 0. For readers that fill
// the fields and then call net_insert.
net_rec* net_rec_alloc();

// Gives the record the next number and enters it into the table; returns the
// number. Refused with a message box, the record freed and NO_NET returned:
// the number already in the index (" ** Error: Double net# **"; the counter
// stays), or the table full (" ** Error: Too many nets **").
uint32_t net_insert(net_rec* record);

// A net named `name` (at most 40 characters) with the flags byte: takes over
// the highest-numbered nameless net when there is one, else a new record and
// the next number. The pin extent becomes NO_POINT, sums and pin count 0.
// Returns its number; NO_NET when the name is too long (an error is shown and
// nothing changes) or the table is full. Names are stored as given: a name
// with lower-case letters is never found by net_by_name, so readers upper-case
// names first.
uint32_t net_new(const char* name, uint8_t flags);

// Renames a net (at most 40 characters; an empty name deletes it). Returns 1,
// or 0 when there is no such net or the name is too long (an error is shown,
// nothing changes).
int net_name_set(uint32_t number, const char* name);
// Whether a name is one a design file can store and read back: 1..40
// characters, none a blank or a control byte (0..32 and 127). Every other
// byte, 0x80..0xFF included, is a character of the name.
bool net_name_valid(const char* name);
// Deletes a net: its name becomes empty; number and record stay for the next
// net_new. 1, or 0 when there is no such net.
int net_delete(uint32_t number);

// Sets a net's flags byte (its default trace code, the selection and the
// import's marks).
void net_flags_set(net_rec* record, uint8_t flags);
// Records the net's name, flags, pin extent and sums in the open edit
// record (engine/db/journal.h) before they change; a rollback writes them
// back (the connection list stays: it is rebuilt after every change).
// Nothing outside a record. Called by this module and by the pin-extent
// bookkeeping (cmp_pads.h); code that writes a stored net's fields directly
// calls it first.
void net_journal(net_rec* record);

// fn(record, number, context) for every net in ascending number order.
using net_fn = void (*)(net_rec* record, uint32_t number, void* context);
void net_for_each(net_fn fn, void* context);

// The record of a number, or null.
net_rec* net_by_number(uint32_t number);

// Lookup by name. The given text is upper-cased IN PLACE first (so a caller
// with constant text passes a copy); it then matches a net whose name equals
// it over the first 40 characters. Of several such nets the highest-numbered
// one is the result. Null / NO_NET when none matches or name is null.
net_rec* net_by_name(char* name);
uint32_t net_num_by_name(char* name);

// Empties the table: every net's connection list, record and index node
// freed, net_count 0.
void nets_clear();

// Back to the start state (tests): the table emptied, the pool destroyed.
void nets_reset();

// ---- Change notification ------------------------------------------------------

// Change mask bits: what a change touched.
constexpr uint32_t OBJ_BOARD = 2;   // board outline
constexpr uint32_t OBJ_TRC = 64;    // copper
constexpr uint32_t OBJ_PAD = 128;   // pads, vias and pad shapes
constexpr uint32_t OBJ_POLY = 256;  // polygon outlines
constexpr uint32_t OBJ_CMP = 512;   // components
constexpr uint32_t OBJ_TXT = 1024;  // texts
constexpr uint32_t OBJ_LAY = 2048;  // layers and planes
constexpr uint32_t OBJ_NET = 4096;  // nets
constexpr uint32_t OBJ_SHP = 8192;  // shapes
// The technology tables and the board values kept with them: every size
// behind a trace or pad code, so every object may have changed its size.
constexpr uint32_t OBJ_TECH = 16384;
constexpr uint32_t OBJ_ALL = 65535;  // everything
// The bits after which the nets' connection lists must be rebuilt.
constexpr uint32_t OBJ_CONN_BITS = OBJ_TRC | OBJ_PAD | OBJ_CMP | OBJ_NET;

// The design changed: design_modified is set, the front end's document is
// marked modified (once per call), and conn_dirty is set when the mask holds
// OBJ_TRC, OBJ_PAD, OBJ_CMP or OBJ_NET. Mask 0: settings only. While an edit
// record is open (engine/edit/edit_record.h) nothing is marked yet: the mask
// joins the record's, and the record's commit marks the design changed once.
void design_changed(uint32_t mask);

// ---- Grid ---------------------------------------------------------------------------

// The grid point (a whole number of grid_size steps) nearest to v; halves go
// away from zero (grid 60: 150 -> 180, -150 -> -180, 130 -> 120).
int32_t grid_snap(int32_t v);
