/*
 * Runs the PE library's reset first, then those of the host modules in turn; status_reset, for
 * one, drops its text, hooks and bound counters.
 */
#include "host/reset.h"

#include "host/backlog.h"
#include "host/colors.h"
#include "host/crsh.h"
#include "host/drw.h"
#include "host/evq.h"
#include "host/font.h"
#include "host/gfx.h"
#include "host/keypre.h"
#include "host/prompts.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/pelib/reset.h"

void host_reset_all() {
  pelib_reset_all();
  keypre_reset();
  evq_reset();
  pump_reset();
  crsh_reset();
  drw_reset();
  gfx_reset();
  color_table_reset();
  font_reset();
  prompts_reset();
  status_reset();
  backlog_reset();
}
