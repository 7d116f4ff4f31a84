// The record readers of the design file: technology ('T'), copper ('L'),
// nets ('N'), vias ('V'), texts ('X') and components ('C'). Each is called
// after the record's letter with the file's version (major, minor) and the
// loader's re-centring offsets (dx, dy), added to every x and y read.
//
// Results: 0, -1 when the file ends inside the record, -2 for a bad field
// or a value out of range. Every index is checked against its table before
// it is used: layers 1..num_layers, trace codes 0..31, pad codes 0..255, via
// types within the via spans, coordinates within the working area (after the
// offsets). Flags from the file keep their persistent bits only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/db/flag_bits.h"

struct pad_shape;
struct scan_rec;

// ---- Technology ('T') ---------------------------------------------------------

int ddf_read_tech(scan_rec* scan, int major, int minor);
// One pad-shape row of a layer group (0 inner, 1 top, 2 bottom).
int tech_read_pad_record(scan_rec* scan, int group, int major, int minor);
// The same rows read without storing them: 0 with the pad code in *code and
// the row in *shape, or with *code -1 for a code outside the table (the rest
// of the record is left unread); a field error as the readers give it.
int tech_parse_pad_record(scan_rec* scan, int group, int major, int minor, int32_t* code,
                          pad_shape* shape);
// A drill record ("TD") read without storing it: 0 with the pad code and the
// diameter, or *code -1 for a code outside the table; a field error.
int tech_parse_drill_record(scan_rec* scan, int major, int minor, int32_t* code, int32_t* diameter);

// ---- Copper ('L') ----------------------------------------------------------------

// The trace flags that a file keeps: TRC_FILE_FLAGS (engine/db/flag_bits.h).

int ddf_read_traces(scan_rec* scan, int major, int minor, int32_t dx, int32_t dy);
int ddf_read_traces4(scan_rec* scan, int major, int minor, int32_t dx, int32_t dy);
int ddf_read_traces_old(scan_rec* scan, int32_t dx, int32_t dy);
// The flag byte of files 4.00 to 4.03 in today's bits.
uint8_t trc_flags_old(uint8_t b);

// ---- Nets, vias, texts ('N', 'V', 'X') ----------------------------------------

int ddf_read_net(scan_rec* scan, int major, int minor, int32_t dx, int32_t dy);
int ddf_read_vias(scan_rec* scan, int major, int minor, int32_t dx, int32_t dy);
int ddf_read_text(scan_rec* scan, int major, int minor, int32_t dx, int32_t dy);
// The via shift code of a via of a file before version 4 on grid 30.
int ddf_old_via_shift(int32_t x, int32_t y);

// ---- Components ('C') -------------------------------------------------------------

int ddf_read_component(scan_rec* scan, int major, int minor, int32_t dx, int32_t dy);

// ---- What the readers count during one load ------------------------------------

struct ddf_read_counts {
  // The highest net number a record referred to (NO_NET aside), and the
  // line and letter of the first record that referred to it; the loader
  // refuses a file whose nets do not cover it.
  int64_t max_net = -1;
  int max_net_line = 0;
  int max_net_letter = 0;
  // Vias dropped because their position was taken (not an error).
  int vias_dropped = 0;
  // Texts without characters (skipped).
  int texts_empty = 0;
};
extern ddf_read_counts ddf_counts;
// Checks a net number from a record (NO_NET, or a number a net can have:
// 0, else -2) and remembers the highest one.
int ddf_net_ref(uint32_t net);
// The letter and line of the record being read, for ddf_counts.
extern int ddf_record_letter;
extern int ddf_record_line;

// ---- Reading into a design that is not empty ------------------------------------

struct shape_rec;

// A block file (a design file holding a block) is read into the design it is
// brought into, where its net numbers and shape names are the file's own.
// While maps are set, every net number a record gives (other than NO_NET)
// goes through net_in once it has passed its check, and every shape a
// component names is found through shape_in (instead of the design's shapes
// and the libraries). Unset, the default of every design load, the file's
// numbers and names are used as they are.
struct ddf_read_maps {
  uint32_t (*net_in)(uint32_t net, void* context) = nullptr;
  shape_rec* (*shape_in)(const char* name, void* context) = nullptr;
  void* context = nullptr;
};
void ddf_read_maps_set(const ddf_read_maps& maps);
void ddf_read_maps_clear();
// The design's number for a checked net number of the file.
uint32_t ddf_net_in(uint32_t net);
// The shape a component record names (shp_find_or_load without maps).
shape_rec* ddf_shape_in(const char* name);

// ---- Notes of one load ----------------------------------------------------------------

// A value the loader took in another form than the file gives it (a text cut
// to its field, a size clamped to what its field holds, an angle brought into
// one turn), one line each: "<file>, line <n>: <what>", with the record being
// read. Each note also goes to the debug log. The list is emptied when a load
// starts and kept after it. Outside a design load (a technology file or a
// shape library read with the same readers) the note goes to the debug log
// only.
void ddf_note(const std::string& what);
// A size that only changes how something looks, clamped to 0..limit; a
// change is noted as "<what> <value> clamped to <new>".
int32_t ddf_visual_size(int64_t value, int64_t limit, const std::string& what);
// An angle in 1/64 degree beyond one turn either way, taken within it (the
// remainder of the turns, keeping the sign); a change is noted.
int32_t ddf_turn_angle(int64_t angle, const std::string& what);
const std::vector<std::string>& ddf_load_notes();
void ddf_notes_clear();
