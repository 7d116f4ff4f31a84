#include "engine/checks/drc_batch.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <utility>

#include "engine/checks/check_disp.h"
#include "engine/checks/conn.h"
#include "engine/db/cmp.h"
#include "engine/db/debuglog.h"
#include "engine/db/design.h"
#include "engine/db/disp_hooks.h"
#include "engine/db/drc.h"
#include "engine/db/layers.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/units.h"
#include "engine/files/report.h"
#include "host/errors.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/graph/edgeidx.h"
#include "libs/pelib/msgcat.h"
#include "libs/pforce/clock.h"
#include "libs/rtl/basetypes.h"

namespace {

std::set<std::pair<int32_t, int32_t>> errors;
// The objects written to the report by the last run.
int last_failed_objects = 0;

// State of one run, on the stack of drc_run.
struct run_state {
  uint32_t net = ANY_NET;  // ANY_NET: every net
  FILE* report = nullptr;
  int pass_errors = 0;
  int failed_objects = 0;  // objects written to the report, every pass
  bool heading = false;    // "Errors in layer" written in this pass
  bool pins_heading = false;
  int layer = 0;
  int64_t progress = 0;
  int progress_col = 0;
  int64_t last_shown = 0;
  bool broken = false;
  bool failed = false;
};

std::string coord(int32_t v, int32_t ref) {
  char b[COORD_TEXT_SIZE];
  return coord_to_text(static_cast<int32_t>(int64_t{v} - ref), b, 1);
}

bool other_net(const run_state& st, uint32_t net) { return st.net != ANY_NET && net != st.net; }

// Counts the object; the count goes to the status line at most twice a
// second.
void progress(run_state& st) {
  ++st.progress;
  const int64_t now = clock_hundredths();
  if (now - st.last_shown >= 50) {
    st.last_shown = now;
    stat_printf(0, st.progress_col, "%ld", st.progress);
  }
}

// Polls the user break before an object; once seen, nothing more is checked.
bool stop(run_state& st) {
  if (!st.broken && abort_poll()) st.broken = true;
  return st.broken;
}

char kind_char(int kind) {
  switch (kind) {
    case TRC_HOR:
      return '-';
    case TRC_VER:
      return '|';
    case TRC_D45:
      return '/';
    case TRC_D135:
      return '\\';
    case TRC_VEC:
      return 'v';
    case TRC_ARC:
      return 'a';
    default:
      return 'p';
  }
}

int check_copper(trc_handle* h, void* context) {
  run_state& st = *static_cast<run_state*>(context);
  if (stop(st)) return 1;
  if (other_net(st, h->rec->net)) return 0;
  progress(st);
  drc_mark* marks = drc_check_trc_marks(h);
  if (!marks) return 0;
  for (const drc_mark* m = marks; m; m = m->next) drc_error_add(m->x, m->y);
  drc_marks_free(marks);
  FILE* f = st.report;
  if (!st.heading) {
    st.heading = true;
    std::fprintf(f, "\n\nErrors in layer %s:\n",
                 layer_code_name(layer_num_to_code(st.layer)).c_str());
  }
  const int kind = h->kind & ~TRC_UNSTORED;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  if (kind == TRC_POLY)
    trc_extent(h, &x1, &y1, &x2, &y2);
  else
    trc_seg_ends(h, &x1, &y1, &x2, &y2);
  std::fprintf(f, "\n%c  %s, %s :: %s, %s", kind_char(kind), coord(x1, board_ref.x).c_str(),
               coord(y1, board_ref.y).c_str(), coord(x2, board_ref.x).c_str(),
               coord(y2, board_ref.y).c_str());
  ++st.pass_errors;
  ++st.failed_objects;
  return 0;
}

int check_pad(pad_handle* h, void* context) {
  run_state& st = *static_cast<run_state*>(context);
  if (stop(st)) return 1;
  if (other_net(st, h->pad->net)) return 0;
  progress(st);
  if (drc_check_pad(h, 1)) return 0;
  drc_error_add(h->x, h->y);
  FILE* f = st.report;
  if (!st.pins_heading) {
    st.pins_heading = true;
    std::fputs("\n\nErrors in pins\n\n", f);
  }
  const std::string x = coord(h->x, board_ref.x), y = coord(h->y, board_ref.y);
  if (h->pad->cmp) {
    const char* pin = pad_pin_name(h);
    std::fprintf(f, "%s pin %s, X: %s, Y: %s\n", h->pad->cmp->name, pin ? pin : "", x.c_str(),
                 y.c_str());
  } else {
    std::fprintf(f, "VIA X: %s, Y: %s\n", x.c_str(), y.c_str());
  }
  ++st.pass_errors;
  ++st.failed_objects;
  return 0;
}

// The pass start: its message in the status line, the progress after it.
void pass_begin(run_state& st, const char* text) {
  stat_clear();
  stat_print_at(0, text);
  int row = 0, col = 0;
  stat_get_pos(&row, &col);
  st.progress_col = col;
  st.progress = 0;
  st.last_shown = clock_hundredths();
}

// The copper passes: kinds 1 to 32, then polygons, per layer in the order
// 1, 2, 4, 3, 6, 5, ...
void copper_pass(run_state& st, int kinds, const char* status, const char* on_layer,
                 const char* what, const char* failed) {
  pass_begin(st, status);
  for (int i = 1; i <= num_layers; ++i) {
    if (stop(st)) return;
    int layer = i < 3 ? i : ((i + 1) ^ 1) - 1;
    // An odd layer count (a design never has one): the last pass checks its
    // own layer, so that no layer goes unchecked.
    if (layer > num_layers) layer = i;
    debug_log(on_layer, i);
    debug_log(what);
    debug_log_wrap();
    st.pass_errors = 0;
    st.heading = false;
    st.layer = layer;
    trc_for_each(layer, kinds, check_copper, &st);
    if (st.pass_errors) {
      debug_log(failed, i);
      st.failed = true;
    }
  }
}

// The whole check into the report; 1 when passed.
int drc_batch(run_state& st) {
  abort_poll();  // a break request left over from before is dropped
  drc_errors_clear();
  st.report = report_open(".err", "Design rule check");
  if (!st.report) {
    if (!show_write_refusal()) show_error(ERR_REPORT_FILE_CREATE);
    return 0;
  }
  drc_batch_running_set(1);
  // Nothing changes the fill contours while the check runs: their lists get
  // indexes for its queries.
  const contour_index_scope contour_indexes;
  st.broken = st.failed = false;
  copper_pass(st, TRC_ALL & ~TRC_POLY, message_text(MSG_CHECKING_TRACES), "\nDRC-Check on layer %d",
              "\nDRC-Check traces", "\nDRC-Check on layer %d failed");
  if (!stop(st))
    copper_pass(st, TRC_POLY, message_text(MSG_CHECKING_POLYGONS), "\nDRC-Poly-Check on layer %d",
                "\nDRC-Poly-Check traces", "\nDRC-Poly-Check on layer %d failed");
  if (!stop(st)) {
    pass_begin(st, message_text(MSG_CHECKING_PADS));
    debug_log("\nDRC-Check pads");
    st.pass_errors = 0;
    st.pins_heading = false;
    if (pad_pool) pad_for_each(check_pad, &st);
    if (st.pass_errors) st.failed = true;
    // The pad checks leave their markers in the clearance check's list.
    drc_marks_clear();
  }
  if (st.broken) {
    std::fputs("\n\n\n +++ Design rule check INTERRUPTED +++\n", st.report);
    st.failed = true;
  } else if (!st.failed) {
    std::fputs("\n\n\n+++  No design rule errors  +++\n", st.report);
  }
  report_close(st.report);
  st.report = nullptr;
  drc_batch_running_set(0);
  redraw_or_zoom_full();
  return st.failed ? 0 : 1;
}

}  // namespace

int drc_run_all() { return drc_run(ANY_NET); }

int drc_run(uint32_t net) {
  run_state st;
  // A check of "no net" checks every net, as the connectivity check does.
  st.net = net == NO_NET ? ANY_NET : net;
  debug_log("\n\nStarting DRC-Check");
  debug_log_stamp();
  check_item_set(DISP_DRC_ERROR, 1);
  const int passed = drc_batch(st);
  last_failed_objects = st.failed_objects;
  if (passed) {
    debug_log("\nDRC-Check OK");
    stat_print_at(0, message_text(MSG_DRC_PASSED));
    beep_tune(2);
  } else {
    debug_log("\nDRC-Check ERROR");
    check_flags_drawn();
    const std::string text = message_fmt(MSG_DRC_ERRORS, report_path());
    stat_print_at(0, text.c_str());
    beep_tune(0);
  }
  debug_log("\n\nEnded DRC-Check");
  debug_log_stamp();
  return passed;
}

int drc_failed_objects() { return last_failed_objects; }

void drc_error_add(int32_t x, int32_t y) { errors.insert({x, y}); }
int drc_error_count() { return static_cast<int>(errors.size()); }

bool drc_error_get(int index, int32_t* x, int32_t* y) {
  if (index < 0 || index >= static_cast<int>(errors.size())) return false;
  auto it = std::next(errors.begin(), index);
  if (x) *x = it->first;
  if (y) *y = it->second;
  return true;
}

void drc_errors_draw() {
  if (!check_item_on(DISP_DRC_ERROR)) return;
  const drc_draw_hooks& hooks = drc_draw_hooks_get();
  if (!hooks.circle) return;
  const double scale = hooks.view_scale ? hooks.view_scale() : 1.0;
  const auto r = static_cast<int32_t>(std::max(7.0 * scale, 7.0));
  const auto inner = static_cast<int32_t>(r * 0.75);
  for (const auto& [x, y] : errors) {
    hooks.circle(x, y, inner, CHECK_MARK_COLOUR, 2);
    hooks.circle(x, y, r, CHECK_MARK_COLOUR, 0);
  }
}

void drc_errors_clear() { errors.clear(); }

void drc_batch_reset() {
  drc_batch_running_set(0);
  last_failed_objects = 0;
  drc_errors_clear();
}
