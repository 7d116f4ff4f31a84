// The netlist comparison: reads a netlist file (the import's form) and
// compares it with the design's nets without changing their names or pins;
// it ends with no net selected and the router's via-reduction marks off
// (bits 6 and 7 of every net's flags cleared, as an import does). Each net of
// the file is matched with the design net that holds most of its pins (among the
// nets not matched yet); renamed nets, pins the file puts into another net,
// pins of the design the file leaves out, file nets that match no design
// net, unknown components or pins and design nets the file does not name go
// into a text report beside the netlist file, with the extension ".dif".
//
// Report: "Result of netlist comparison of NETLIST against design DESIGN",
// then per file net in file order
//   "component: C pin: P not found"                        unknown pin
//   "New net name 'N' matches old net 'M'"                  renamed net
//   "C-P in net X is in new net M"                          pin moved
//   "Not connected pin C-P is in new net M"                 pin without a net
//   "New net N matches no net of the design"                new net
// then "C-P in net X is not in the new netlist" for a pin of a matched net
// that the file names nowhere, "Old netname X not present in new netlist."
// for every design net no file net matched, and last either "Netlists are
// identical" or the counts: pins in other nets, net differences, "Missing
// components.", "== Interrupted ==".
#pragma once

#include <string>

// What the last comparison found.
struct net_compare_counts {
  int pin_diffs = 0;         // pins in another net or left out
  int net_diffs = 0;         // renamed, new and missing nets
  bool missing = false;      // a component or pin of the file is not on the board
  bool interrupted = false;  // the user broke it off between nets
};

// The menu command: asks for the netlist file (title MSG_COMPARE_WITH_NETLIST_FILE,
// starting from the netlist last compared or read), then net_compare_file.
// 1 when the file choice was cancelled, -1 when the netlist or the report
// could not be opened, else 0.
int net_compare(void (*unmark_nets)() = nullptr);
// Compares the file with the design and writes the report: -1 with an error
// shown (ERR_NETLIST_FILE_UNREADABLE: no such file, not readable, or no net
// entry in it; ERR_DIFF_REPORT_CREATE: the report cannot be written), else
// 0. The status line ends with MSG_NETLISTS_IDENTICAL or MSG_NETLISTS_DIFFER.
// Once the report is written (also after a break) the nets' bits 6 and 7 are
// cleared by `unmark_nets`, by default net_import_unmark_nets; the menu's
// command (net_compare_cmd, engine/edit/edit_cmds.h) gives one that does it
// in an edit record, so that it marks the design changed when a flag was set.
// A comparison that fails changes nothing.
int net_compare_file(const char* netlist_path, void (*unmark_nets)() = nullptr);

// The report of the last comparison ("" before the first or after a
// failure).
const char* net_compare_report_path();
// 1 when the last comparison ran to its end and found no difference.
int net_compare_identical();
const net_compare_counts& net_compare_last();

// Back to the state at program start (tests call it between cases).
void net_compare_reset();
