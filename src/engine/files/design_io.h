// The design-file loader and writer, reached through one service so that the
// front end's document opens and saves through two named entry points
// whatever module provides them. The module that reads and writes design
// files registers itself at start-up; until it does, both entry points report
// "not available in this build" through the numbered errors and fail.
//
// The entry points take the design's path and hand it on to the loader and
// the writer; they are also where opening and saving name the design
// (design_path, engine/db/design.h), so that the document never sets it.
#pragma once

// Results of design_load.
enum : int {
  DESIGN_LOAD_OK = 0,
  DESIGN_LOAD_FAILED = -1,           // a bad record or a read error (reported)
  DESIGN_LOAD_UNKNOWN_SECTION = -2,  // a section letter not known; the rest was read
  DESIGN_LOAD_NOT_OPENED = -3,       // the file did not open (ERR_FILE_NOT_FOUND); design untouched
  DESIGN_LOAD_NO_VERSION = -4,       // no version line; the rest was read
  DESIGN_LOAD_UNAVAILABLE = -5,      // no loader here (ERR_LOAD_UNAVAILABLE); design untouched
};

// Results of design_save.
enum : int {
  DESIGN_SAVE_OK = 0,
  DESIGN_SAVE_FAILED = -1,       // the write failed (reported)
  DESIGN_SAVE_READ_ONLY = -2,    // the file has no write permission (reported); nothing written
  DESIGN_SAVE_UNAVAILABLE = -5,  // no writer in this build (ERR_SAVE_UNAVAILABLE)
};

struct design_io_service {
  // Reads the design file at path into the stores (clearing the current
  // design first, except when the file does not open) and shows its own
  // messages. Returns one of the load results.
  int (*load)(const char* path) = nullptr;
  // Writes the current design to path, replacing the file only once the
  // whole text is written (a failure leaves it as it was). Returns
  // DESIGN_SAVE_OK or a failure, the error shown.
  int (*save)(const char* path) = nullptr;
};

// Installs the loader and writer; a null member keeps the "not available"
// default for that direction. Returns the previous service.
design_io_service design_io_set(const design_io_service& service);

// Loads the design at path. While the loader runs the design is named path
// (its messages and the logs of an import read it). Afterwards: loaded, it
// keeps that name; when nothing was read (DESIGN_LOAD_NOT_OPENED,
// DESIGN_LOAD_UNAVAILABLE) the previous name comes back; after any other
// result (a failed or partial load) the design is unnamed, so that a later
// Save asks for a name instead of writing over the file.
int design_load(const char* path);
// Saves the design to path; once it is saved the design is named path. A
// failed save keeps the name it had.
int design_save(const char* path);

// Called by design_save before anything is written, so that no part of the
// design is held outside its stores while it is saved (the block commands
// put a floating block back). Returns the previous function; null: none.
using design_save_prepare_fn = void (*)();
design_save_prepare_fn design_save_prepare_set(design_save_prepare_fn fn);

// True when a loader (or a writer) has been registered.
bool design_load_available();
bool design_save_available();

// Back to the state at program start: the "not available" defaults.
void design_io_reset();
