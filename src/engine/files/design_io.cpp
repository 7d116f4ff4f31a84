#include "engine/files/design_io.h"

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

}  // namespace

design_io_service design_io_set(const design_io_service& service) {
  design_io_service previous = current;
  current = service;
  return previous;
}

int design_load(const char* path) {
  return current.load ? current.load(path) : load_unavailable(path);
}

int design_save(const char* path) {
  return current.save ? current.save(path) : save_unavailable(path);
}

bool design_load_available() { return current.load != nullptr; }
bool design_save_available() { return current.save != nullptr; }

void design_io_reset() { current = design_io_service{}; }
