/*
 * Routes opening and saving to whichever loader and writer are registered, and keeps design_path
 * in step with the outcome. A null function in the current service falls back to a stub that shows
 * an error and returns the "unavailable" result.
 */
#include "engine/files/design_io.h"

#include <string>

#include "engine/db/design.h"
#include "host/errors.h"

namespace {

int load_unavailable(const char*) {
  show_error(ERR_LOAD_UNAVAILABLE);
  return DESIGN_LOAD_UNAVAILABLE;
}

int save_unavailable(const char*) {
  show_error(ERR_SAVE_UNAVAILABLE);
  return DESIGN_SAVE_UNAVAILABLE;
}

design_io_service current;
design_save_prepare_fn save_prepare = nullptr;

}  // namespace

design_io_service design_io_set(const design_io_service& service) {
  design_io_service previous = current;
  current = service;
  return previous;
}

int design_load(const char* path) {
  // The path may be design_path's own text.
  const std::string file = path ? path : "";
  // Kept so that the name can be put back when the loader never touched the design.
  const std::string kept = design_path;
  design_path = file;
  const int r = current.load ? current.load(file.c_str()) : load_unavailable(file.c_str());
  switch (r) {
    case DESIGN_LOAD_OK:
      break;
    case DESIGN_LOAD_NOT_OPENED:
    case DESIGN_LOAD_UNAVAILABLE:
      design_path = kept;
      break;
    // Takes in every other result, including codes the header does not list.
    default:
      design_path.clear();
      break;
  }
  return r;
}

design_save_prepare_fn design_save_prepare_set(design_save_prepare_fn fn) {
  const design_save_prepare_fn previous = save_prepare;
  save_prepare = fn;
  return previous;
}

int design_save(const char* path) {
  const std::string file = path ? path : "";
  // Runs even when no writer is registered, so the function must not count on a save following.
  if (save_prepare) save_prepare();
  const int r = current.save ? current.save(file.c_str()) : save_unavailable(file.c_str());
  // Uses the copy, since the prepare function or the writer runs between the call and this
  // assignment.
  if (r == DESIGN_SAVE_OK) design_path = file;
  return r;
}

bool design_load_available() { return current.load != nullptr; }
bool design_save_available() { return current.save != nullptr; }

void design_io_reset() {
  current = design_io_service{};
  save_prepare = nullptr;
}
