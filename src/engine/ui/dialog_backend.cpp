/*
 * Keeps a pointer to the installed dialogs that is never null, because installing null selects the
 * built-in default instance.
 */
#include "engine/ui/dialog_backend.h"

namespace {

engine_dialogs_if default_dialogs;
engine_dialogs_if* current = &default_dialogs;

}  // namespace

engine_dialogs_if& engine_dialogs() { return *current; }

engine_dialogs_if* engine_dialogs_set(engine_dialogs_if* dialogs) {
  engine_dialogs_if* old = current;
  current = dialogs ? dialogs : &default_dialogs;
  return old;
}
