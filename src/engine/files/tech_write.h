// The technology file writer: the design's technology tables as a technology
// file (".tec") in exactly the records the technology file reader
// (tech_file.h) reads, so that a file written here and read into another
// design gives that design the same tables.
//
// The file holds a version record ("*V 4 80"), then every pad-shape row of
// the three layer groups ("*P0", "*P1", "*P2": code, X1, X2, Y, corner,
// clearance, the two D-codes and the two thermal D-codes), the drill
// tolerance ("*C"), every drill ("*D" code, diameter) and every trace code
// ("*T" code, width, clearance). Rows that are zero are written too: the
// reader changes only the rows a file gives, so a zero row left out would
// keep the reading design's own value. Via codes are the pad codes from 240.
//
// The board-outline clearance, the default pad stack, the wave-soldering
// values and the layer stack belong to the design file alone: the reader
// takes none of them from a technology file, so they are not written.
#pragma once

#include <string>

constexpr int TECH_WRITE_OK = 0;
constexpr int TECH_WRITE_REFUSED = -1;  // a value the reader would refuse (shown)
constexpr int TECH_WRITE_FAILED = -2;   // the file could not be written (shown)

// The file text. TECH_WRITE_OK, or TECH_WRITE_REFUSED with the error shown
// (a pad size beyond 16 bits, a drill, width, clearance or tolerance outside
// 0..WORLD_LIMIT); out is then not to be used. Without technology tables the
// text is the version record alone.
int tech_write_text(std::string* out);

// Writes the file through a temporary file in the same folder and a rename,
// so that a failed write leaves a file already there as it was; the failure
// is shown (ERR_SAVE_FAILED with the path and the reason).
int tech_write_file(const std::string& path);

// File/Export/Design rules: a save dialog offering the design file's name
// with ".tec" beside it (the design's name in the PCBs folder while the
// design has no file), then the write; the status line names the file written. 1 written, 0
// cancelled or failed.
int tech_export_cmd();
