// File/Import/Ext. data file: the placement of an IDF board file
// (engine/files/ext_data.h) applied to the design. What a layout takes from
// the mechanical side is where its components stand: position, rotation and
// side of every component the file names that the design has.
//
// All moves are one edit record (one undo step): every moving component's
// pads are taken out first, so that components may trade places, then each
// is put at its new place. When one does not fit there (a pad or via at one
// of its pin positions, or its extent outside the working area) the whole
// import is rolled back and the component named: nothing is changed. Traces
// are not dragged along (the ratsnest shows the connections to re-route).
//
// Left in place and listed in the log "EXTDATA.LOG" beside the design:
// components the design does not have, glued components, "UNPLACED" records,
// a name given twice (the first counts), and the records the reader passed
// over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ext_board;

constexpr const char* EXT_DATA_LOG_NAME = "EXTDATA.LOG";

struct ext_import_result {
  int moved = 0;
  int unchanged = 0;
  int unknown = 0;               // not in the design
  int glued = 0;                 // glued: left in place
  int unplaced = 0;              // "UNPLACED" in the file: left in place
  int skipped = 0;               // records passed over by the reader, names given twice
  std::vector<std::string> log;  // one line per case above but moved and unchanged
  // A refused import: the component that does not fit and where.
  std::string refused;
  int32_t refused_x = 0, refused_y = 0;
};

// Applies the placement in one edit record (nested in an open one). 0
// applied (possibly nothing to move); -1 refused with nothing changed, the
// component in `result->refused`.
int ext_data_apply(const ext_board& board, ext_import_result* result);

// Reads the file and applies it, then reports: the refusal or a broken file
// in an error box (the design as it was), the counts in the status line, and
// when anything was left out a warning naming the log. 1 applied, 0 not.
int ext_data_import_file(const char* path);

// The menu command: an open dialog for ".emn" files in the design's folder
// (offering the file chosen last, else the design file's name with ".emn"),
// then ext_data_import_file in its own edit record. 1 applied, 0 cancelled,
// refused or failed.
int ext_data_import_cmd();
