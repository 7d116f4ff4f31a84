/*
 * Calls the modules' reset functions and passes null to three setters; for path_data_dir_set, null
 * empties the data-folder override.
 */
#include "libs/rtl/reset.h"

#include "libs/rtl/fatal.h"
#include "libs/rtl/fileopen.h"
#include "libs/rtl/fmt.h"
#include "libs/rtl/mem.h"
#include "libs/rtl/num.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/safefile.h"
#include "libs/rtl/status_sink.h"

void rtl_reset_all() {
  fmt_reset();
  hooks_reset();
  num_parse_reset();
  fatal_handler_set(nullptr);
  status_sink_set(nullptr);
  path_data_dir_set(nullptr);
  safefile_reset();
  fileopen_reset();
}
