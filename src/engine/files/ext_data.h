// The external data file: the board exchanged with a mechanical design tool
// as an IDF 3.0 board file (".emn", the open text format of that exchange;
// docs/FORMATS.md describes what is written and read).
//
// Written (File/Export/Ext. data file): the header with the design's name and
// the unit (millimetres or thou), the board outline with its thickness, the
// drilled holes of the through pads and vias, and the placement of every
// component (shape as package name, value as part number, name as reference
// designator, position, rotation, side; a glued component is written as
// owned by the layout side, "ECAD", the others as "PLACED"). Positions are
// relative to the board reference point, as in the placement file.
//
// Read (File/Import/Ext. data file, engine/edit/ext_data_import.h): the
// header and the placement; the other sections are passed over. A file that
// is not a readable IDF 3.0 board file (no header first, another file kind
// or version, an unknown unit, a section not ended or ended wrongly) is
// refused as a whole with the line and what is wrong. A placement record that
// cannot be read (a missing field, a number that is not one or is out of
// range, an unknown side) is skipped and noted; reading goes on.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class ext_unit { mm, thou };

// The board thickness written in the outline: the design holds none.
constexpr double EXT_BOARD_THICKNESS_MM = 1.6;

// ---- Writing ----

// The file text of the current design in the unit; `stamp` is the header's
// date field ("yyyy/mm/dd.hh:mm:ss"). A quote inside a name or value cannot
// stand in a quoted field: it is written as an apostrophe.
std::string ext_data_text(ext_unit unit, const std::string& stamp);
// The local time as the header's date field.
std::string ext_data_stamp_now();

// File/Export/Ext. data file: a save dialog offering the design file's name
// with ".emn" beside it (as the technology export), the file written in
// millimetres through a temporary file and a rename (a failed write leaves
// an existing file as it was and shows ERR_SAVE_FAILED). 1 written, 0
// cancelled or failed.
int ext_data_export_cmd();

// ---- Reading ----

// One placement record as the file gives it, converted to design units
// (absolute: the board reference point added) and to a stored rotation
// (1/64 degree, negative on the bottom side: the bottom side unturned is
// -23040, as a component flipped with the middle button).
struct ext_placement {
  std::string package, part, name;
  int32_t x = 0, y = 0;
  int32_t rotation = 0;
  bool placed = true;  // false for "UNPLACED": the position is not to be used
  int line = 0;        // the line of the record's first half
};

struct ext_board {
  std::string board_name;
  ext_unit unit = ext_unit::mm;
  std::vector<ext_placement> placements;
  // Records passed over, one text each: "line <n>: <what>".
  std::vector<std::string> skipped;
};

// Reads a board file's text. 0 with `board` filled; -1 for a file that is
// refused as a whole, with the line (0 when it concerns the whole file) and
// the reason in `error_line` and `error`.
int ext_data_parse(const std::string& text, ext_board* board, int* error_line, std::string* error);

// Reads the file at path (an outside file: regular files only, within the
// read limit). 0 read; -1 after the error was shown (ERR_EXT_DATA_BROKEN with
// the file name, line and reason, or the open error). A file whose first
// line is not ".HEADER" is refused as soon as that line has been read; the
// read polls the user break (ERR_READ_STOPPED) and holds the file's text
// once.
int ext_data_read(const char* path, ext_board* board);

// The file last chosen by the import or the export.
extern std::string ext_data_last_path;
// Bytes the last ext_data_read took from its file (tests: a file of another
// kind is refused after its first line, not read to its end).
extern int64_t ext_data_last_read_bytes;
void ext_data_reset();
