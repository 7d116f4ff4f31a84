// Netlist import: a netlist file (".net", ".ntl") names the nets of a design
// with the component pins they connect, and is merged into the design. An
// entry takes over the existing net that already holds most of its pins (so
// copper keeps its net), new nets are made for the rest, and nets that the
// file no longer names are dropped with their copper and their vias. Pins
// that cannot be found are listed in "IMPORT.LOG" beside the design.
//
// File form: an optional header of "KEY=int" pairs (the swap level), then
// per net '*', its name (at most 40 characters), optional "(KEY=value;...)"
// options (WIDTH in mils picks the trace code), and its pins "COMP-PIN"
// each followed by a blank or a comma. A token beginning with '+', or the
// end of the file, ends the list.
//
// Net names are normalised (blanks to '_', upper case) so that every name
// can be written to a design file and read back. Names from the file are
// data, never formats.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/db/pads.h"

struct scan_rec;

constexpr int NET_IMPORT_NAME_MAX = 40;
constexpr const char* NET_IMPORT_LOG_NAME = "IMPORT.LOG";

// Menu command: netlist 1 may ask for a file; 0 only re-reads the known one.
int net_import(int netlist);
// Reads the file into the design: 0, or 1 when it cannot be opened. A long
// read polls the user break.
int net_import_file(const char* path, int default_code);
// 1 imported, 0 interrupted or nothing read. The whole file is read before
// anything is imported: a file with a refused record (a header value that
// is no swap level, options that do not close, text that is neither a pin
// nor a line end) imports nothing and shows ERR_NETLIST_REFUSED with the
// line; a file without a net (no '*') is no netlist (ERR_NOT_A_NETLIST);
// both set net_import_last.refused. Pins that are not found are no refusal:
// they go to the log.
int net_import_read(scan_rec* scan, int default_code);
// Reads the pins of the current entry: 1 when another entry follows (its name
// in next_name, NET_IMPORT_NAME_MAX + 1 bytes), 0 at the end. Text that is
// no pin is passed over (the netlist comparison reads with it).
int net_import_pins(scan_rec* scan, char* next_name, FILE* log, int* error_flag);

// The options of an entry: key and handler.
struct net_option {
  const char* key;
  int (*handler)(const char* value);
};
// Reads "KEY=value;...)" after the '(' of a name: 0, or a field error.
int net_options_read(scan_rec* scan, const net_option* table);
// The WIDTH option: the trace code whose width is nearest to the value in
// mils (net_option_code), or -1 when the value is no mil length. Returns 1.
int net_option_width(const char* value);
extern int net_option_code;

// For readers that compare a netlist with the design instead of importing
// it: the pads named by the entry net_import_pins just read, each once, with
// their marks taken off and the entry's counts dropped.
std::vector<pad_handle> net_import_entry_take();

// The net to take over for the current entry, or NO_NET.
uint32_t high_match();
void net_import_assign(uint32_t net);
void net_import_release(uint32_t net);
void net_import_unmark_pads();
void net_import_unmark_nets();
void net_import_drop_missing();

// The log's path for the current design: beside the design file, else in
// the PCBs folder.
std::string net_import_log_path();

// What the import last did (for tests and the benchmark).
struct net_import_counts {
  int entries = 0;
  int pins_found = 0;
  int pins_missing = 0;
  int nets_dropped = 0;
  int traces_removed = 0;
  int vias_removed = 0;
  bool interrupted = false;  // the user ended the read (Ctrl+Break or Esc)
  bool refused = false;      // a refused record, or no netlist: nothing imported
};
extern net_import_counts net_import_last;

// After a file was read: the display of force vectors and the nearest-pin
// rubber lines are switched on by the component mode, which registers this
// at start-up; without it, nothing.
using net_import_after_fn = void (*)();
void net_import_after_hook_set(net_import_after_fn fn);

void net_import_reset();
