// The design file writer: the current design as a version 4.80 design file
// that the loader (ddf_load.h) reads back into the same stores, and the safe
// save that puts it in place.
//
// The file holds, in order: the header (P), the technology (all 32 trace
// codes, every pad-shape row and drill that is not zero, the board values),
// every shape in memory ("BOARD" among them) before the first component, the
// components with one pin line per shape pin and their attributes, the
// copper of layers 1..num_layers (straight segments as one chain record per
// layer, kind and line; then vectors, arcs and polygons in list order), the
// vias by column, one net record for every net number (nameless nets too),
// and the board texts last-first (the loader puts each text at the front, so
// the list keeps its order). Numbers are written in the C locale's form
// whatever locale the front end sets; lines end with LF, and so does the
// file.
//
// A value the format cannot hold (a name or text with a delimiter of its
// field, a pad size beyond 16 bits, a coordinate outside the range the loader
// takes, a net number without a net record) refuses the save with a numbered
// error (ERR_SAVE_BAD_TEXT, ERR_SAVE_PAD_SIZE, ERR_SAVE_BAD_VALUE); nothing is
// cut or dropped silently.
#pragma once

#include <string>

// Results of ddf_write_text and ddf_save.
constexpr int DDF_WRITE_OK = 0;
constexpr int DDF_WRITE_REFUSED = -1;    // a value the format cannot hold (shown)
constexpr int DDF_WRITE_FAILED = -2;     // the file could not be written (shown)
constexpr int DDF_WRITE_READ_ONLY = -3;  // the file has no write permission (shown)

// The whole design file text of the current design. DDF_WRITE_OK, or
// DDF_WRITE_REFUSED with the error shown in a message box (out then holds a
// part of the text and must not be used).
int ddf_write_text(std::string* out);

// Writes the current design to path through a temporary file in the same
// folder, flushed and renamed over path (libs/rtl/safefile.h), so that a
// failed or interrupted write leaves the old file as it was. On a failure
// the error is shown (ERR_SAVE_FAILED with the path and the system's reason)
// and DDF_WRITE_FAILED returned; a file without write permission is not
// touched (ERR_SAVE_READ_ONLY, DDF_WRITE_READ_ONLY). A path that is a
// symbolic link of the user (or root) saves into the file it names; a link
// of another user, or a name that is no regular file (a FIFO, a device), is
// refused and left as it is (ERR_WRITE_FOREIGN_LINK, ERR_WRITE_NOT_REGULAR;
// DDF_WRITE_FAILED). The file's owner, group and hard links are kept
// (libs/rtl/safefile.h). The design's modified mark is
// left to the caller: it stays set after any failure.
int ddf_save(const char* path);

// The writer as the design_io service's save (engine/files/design_io.h):
// ddf_save's result as DESIGN_SAVE_OK or DESIGN_SAVE_FAILED.
int ddf_save_design(const char* path);

// Registers the loader (ddf_load_design) and the writer (ddf_save_design) as
// the design_io service (engine start-up), unless a service was installed
// before (a test's stand-in).
void ddf_io_register();
