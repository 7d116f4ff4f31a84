/*
 * Turns command-line arguments into one windowless pass over a design: load, then routing, refill,
 * save and checks as asked, or a text dump. ddf_tool_run parses the arguments before anything is
 * started, then installs a stream_ui to receive the message boxes and brackets run_loaded with
 * engine_start and engine_exit. The loaded design is engine-wide state, so each step in run_loaded
 * works on what the step before it left, and their order decides what gets saved and checked. A
 * step that fails returns DDF_TOOL_FAILED at once, and ddf_tool_run still shuts the engine down.
 */
#include "engine/ddf_tool.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "engine/checks/concheck.h"
#include "engine/checks/conn.h"
#include "engine/checks/drc_batch.h"
#include "engine/db/design.h"
#include "engine/db/dump.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/edit/copper_strip.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/pour.h"
#include "engine/engine_life.h"
#include "engine/files/ddf_load.h"
#include "engine/files/ddf_records.h"
#include "engine/files/ddf_write.h"
#include "engine/files/design_io.h"
#include "engine/router/autoroute.h"
#include "host/backend.h"
#include "libs/graph/geom.h"
#include "libs/rtl/safefile.h"

namespace {

// An option added to parse has to be added here and to the short form in ddf_tool_run by hand, as
// nothing ties the three together.
const char USAGE[] =
    "usage: ddfdump [--refill] [--save OUT] [--check] [--time] FILE.ddf\n"
    "       ddfdump --route [--strip] [--time] FILE.ddf [--save OUT]\n"
    "       ddfdump --help\n"
    "\n"
    "Loads the design file FILE.ddf with the program's loader, without a window.\n"
    "Without an option it prints the design's canonical dump (one line per\n"
    "object, in a fixed order) to standard output.\n"
    "\n"
    "  --refill    refills every copper polygon after the load, as Update All\n"
    "              does, before the save, the checks or the dump, and prints\n"
    "                refill: N polygons, M fill contours, T s\n"
    "  --save OUT  saves the loaded design to OUT with the program's writer\n"
    "              (design-file version 4.80), through a temporary file and a\n"
    "              rename, as the program saves; the temporary files that\n"
    "              killed saves of OUT left behind (OUT.saving-XXXXXX) are\n"
    "              removed after it.\n"
    "  --check     runs the connectivity check and the design-rule check of\n"
    "              every net, writes their reports beside FILE as the program\n"
    "              does (FILE.con, FILE.err) and prints one line per check:\n"
    "                connectivity check: N open connections, T s\n"
    "                design-rule check: N failing objects, M error positions, T s\n"
    "  --route     runs Route All on the loaded design with the design's router\n"
    "              settings, then prints\n"
    "                routed: R of C connections, V vias, T s\n"
    "              (C the connections open before the run, R of them routed, V the\n"
    "              vias the run added) and the two lines of --check; with --save\n"
    "              the routed design is saved to OUT first and the checks' reports\n"
    "              go beside OUT. A design without a routing direction on any\n"
    "              layer is not routed: the router's error goes to standard error,\n"
    "              nothing is saved or checked and the status is 1\n"
    "  --strip     with --route: removes every trace, copper area and via first\n"
    "              (the component pads and the board outline stay)\n"
    "  --time      prints the time of the load and of the save (of OUT, or of a\n"
    "              save to a temporary folder that is removed again)\n"
    "  --help      prints this text\n"
    "\n"
    "What the loader took in another form than the file gives it (a text cut to\n"
    "its field, a size clamped) is listed on standard error, one line each.\n"
    "A file that does not load prints the loader's error (file, line and record)\n"
    "on standard error; the status is then 1.\n"
    "\n"
    "Exit status: 0 done; 1 the design could not be loaded, routed or saved, or\n"
    "a check could not write its report; 2 bad arguments.\n";

// Message boxes go to the error stream and are counted.
struct stream_ui : host_ui_if {
  // Must be set before the object is installed, because message_box writes to it without a test.
  FILE* err = nullptr;
  // It only grows. run_loaded compares it with an earlier value to learn whether a check
  // complained.
  int boxes = 0;
  int message_box(msgbox_kind kind, const char* text, const char* caption) override {
    (void)caption;
    ++boxes;
    std::fprintf(err, "%s\n", text ? text : "");
    // Nobody is there to answer, so a yes/no question gets No and every other kind gets OK.
    return kind == msgbox_kind::yes_no ? ID_NO : ID_OK;
  }
};

// save and file point into argv rather than at copies, so the argument strings must outlive the
// run.
struct options {
  bool refill = false;
  bool check = false;
  bool route = false;
  bool strip = false;
  bool time = false;
  bool help = false;
  const char* save = nullptr;
  const char* file = nullptr;
};

// 0, or DDF_TOOL_USAGE with the reason on err.
int parse(int argc, const char* const* argv, options* o, FILE* err) {
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0) {
      o->help = true;
    } else if (std::strcmp(a, "--check") == 0) {
      o->check = true;
    } else if (std::strcmp(a, "--route") == 0) {
      o->route = true;
    } else if (std::strcmp(a, "--strip") == 0) {
      o->strip = true;
    } else if (std::strcmp(a, "--refill") == 0) {
      o->refill = true;
    } else if (std::strcmp(a, "--time") == 0) {
      o->time = true;
    } else if (std::strcmp(a, "--save") == 0) {
      if (i + 1 >= argc || o->save) {
        std::fprintf(err, "ddfdump: --save needs one output file\n");
        return DDF_TOOL_USAGE;
      }
      // Stepping i here consumes the name, so the loop does not go on to take it for an option or
      // for the design file.
      o->save = argv[++i];
    } else if (a[0] == '-' && a[1] != '\0') {
      // A lone "-" does not get here: it falls through and is taken as a file name.
      std::fprintf(err, "ddfdump: unknown option %s\n", a);
      return DDF_TOOL_USAGE;
    } else if (o->file) {
      std::fprintf(err, "ddfdump: one design file only\n");
      return DDF_TOOL_USAGE;
    } else {
      o->file = a;
    }
  }
  // --help lifts the need for a file, but not the errors found in the loop above.
  if (!o->help && !o->file) {
    std::fprintf(err, "ddfdump: no design file given\n");
    return DDF_TOOL_USAGE;
  }
  // Tested after the loop so that --strip may stand before --route.
  if (o->strip && !o->route) {
    std::fprintf(err, "ddfdump: --strip goes with --route\n");
    return DDF_TOOL_USAGE;
  }
  // Routing implies the checks. This also means that run_loaded prints no dump and sends its times
  // to the output stream.
  if (o->route) o->check = true;
  return 0;
}

using tool_clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system's time during a run does not distort it.
double seconds_since(tool_clock::time_point start) {
  return std::chrono::duration<double>(tool_clock::now() - start).count();
}

// A save timed where no output file was asked for: into a temporary folder
// that is removed again. 0, or -1 when the save failed (the error shown).
int timed_scratch_save(double* seconds) {
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "ddfdump-XXXXXX").string();
  // mkdtemp replaces the X characters in pattern itself, so from here on pattern names the folder
  // that was created. On failure there is nothing to remove and *seconds stays untouched.
  if (ec || !::mkdtemp(pattern.data())) return -1;
  const std::filesystem::path file = std::filesystem::path(pattern) / "saved.ddf";
  const auto start = tool_clock::now();
  const int r = ddf_save(file.string().c_str());
  *seconds = seconds_since(start);
  // Runs whether or not the save succeeded, and after the time was taken. An error in the removal
  // is ignored: only the save's own result counts.
  std::filesystem::remove_all(pattern, ec);
  return r == DDF_WRITE_OK ? 0 : -1;
}

// The connections open now (the lists built afresh).
uint32_t open_connections() {
  design_changed(OBJ_CONN_BITS);
  conn_build(CONN_ALL_NETS);
  return conn_open;
}

// Route All on the loaded design (after --strip's removal): prints the
// routed line. False when the router refused to start (its error is on the
// error stream: no layer has a routing direction).
bool route_loaded(const options& o, FILE* out) {
  if (o.strip) {
    int copper = 0;
    const int vias = copper_strip_all(&copper);
    std::fprintf(out, "stripped: %d copper objects, %d vias\n", copper, vias);
  }
  // Counted after the strip, so the total includes the connections that the removed copper had
  // made.
  const uint32_t before = open_connections();
  const int vias_before = pad_via_count();
  const auto start = tool_clock::now();
  // The run counter is how a refusal is recognised: if it has not moved after route_all, no run
  // was started.
  const uint64_t runs = autoroute_run_count();
  autoroute_begin();
  route_all();
  // Comes before the test below, so that the mode is left after a refusal too.
  autoroute_mode_exit();
  if (autoroute_run_count() == runs) return false;
  const double seconds = seconds_since(start);
  const uint32_t after = open_connections();
  // The counts are unsigned, so a plain difference would wrap if more connections were open
  // afterwards; 0 is printed then. With 40 open before and 3 after, the line says 37 of 40.
  std::fprintf(out, "routed: %u of %u connections, %d vias, %.2f s\n",
               static_cast<unsigned>(before >= after ? before - after : 0),
               static_cast<unsigned>(before), pad_via_count() - vias_before, seconds);
  return true;
}

// What the tool does after the engine is up; the exit status.
int run_loaded(const options& o, stream_ui& ui, FILE* out, FILE* err) {
  // Without --save and --check the output stream carries the dump, so the load, refill and save
  // lines go to the error stream.
  FILE* times = (o.save || o.check) ? out : err;  // never into a dump
  const auto load_start = tool_clock::now();
  // Named by the file, as the program's open names it (reports go beside it).
  const int loaded = design_load(o.file);
  const double load_seconds = seconds_since(load_start);
  // Printed before the result is looked at, so the notes of a failed load appear as well.
  for (const std::string& note : ddf_load_notes()) std::fprintf(err, "note: %s\n", note.c_str());
  if (loaded != 0) {
    std::fprintf(err, "ddfdump: %s not loaded\n", o.file);
    return DDF_TOOL_FAILED;
  }
  if (design_path.empty()) {
    // A path with a wildcard loads nothing and is no error for the program.
    std::fprintf(err, "ddfdump: %s: nothing loaded\n", o.file);
    return DDF_TOOL_FAILED;
  }
  if (o.time) std::fprintf(times, "load: %.2f s\n", load_seconds);
  // The routed design is the saved one: the router's and the checks'
  // reports go beside it, not beside the file it was loaded from.
  if (o.route && o.save) design_path = o.save;
  // Routing precedes the refill, the save and the checks so that all three see the routed design.
  // A refusal returns here, before any of them.
  if (o.route && !route_loaded(o, out)) return DDF_TOOL_FAILED;

  if (o.refill) {
    const auto start = tool_clock::now();
    {
      // The inner block ends the edit record before the clock is read, so closing it is part of
      // the refill time.
      edit_scope record;
      poly_refill_all();
      record.commit();
    }
    const double seconds = seconds_since(start);
    struct tally {
      int polygons = 0;
      long long contours = 0;
    } t;
    // The lambda captures nothing, so the totals travel through the context pointer, which has to
    // point to a tally.
    trc_for_each(
        0, TRC_POLY,
        [](trc_handle* h, void* context) {
          auto* c = static_cast<tally*>(context);
          ++c->polygons;
          // Each node of the fill list counts as one contour; a polygon without a fill adds 0 but
          // is still counted as a polygon.
          for (const glist* l = static_cast<const trc_poly*>(h->rec)->fill; l; l = l->next)
            ++c->contours;
          return 0;
        },
        &t);
    std::fprintf(times, "refill: %d polygons, %lld fill contours, %.2f s\n", t.polygons, t.contours,
                 seconds);
  }

  if (o.save) {
    const auto start = tool_clock::now();
    // A failed save ends the run before leftovers are removed and before any check.
    if (ddf_save(o.save) != DDF_WRITE_OK) return DDF_TOOL_FAILED;
    // What saves of this file killed earlier left behind goes now, as after
    // a save in the program.
    file_replace_leftovers_remove(o.save);
    // The time is read after the leftovers are removed, so it includes that work.
    if (o.time) std::fprintf(times, "save: %.2f s\n", seconds_since(start));
  } else if (o.time) {
    double seconds = 0;
    // Here --time came without --save, so a save is made just to be measured.
    if (timed_scratch_save(&seconds) != 0) return DDF_TOOL_FAILED;
    std::fprintf(times, "save: %.2f s\n", seconds);
  }

  if (o.check) {
    // A check that cannot create its report shows why and checks nothing.
    const int boxes = ui.boxes;
    auto start = tool_clock::now();
    conncheck_single = 0;
    concheck_run();
    const double conn_seconds = seconds_since(start);
    // No result of the check is looked at here; a box shown since the count was taken is the sign
    // that it failed.
    if (ui.boxes != boxes) return DDF_TOOL_FAILED;
    std::fprintf(out, "connectivity check: %u open connections, %.2f s\n",
                 static_cast<unsigned>(conn_open), conn_seconds);
    start = tool_clock::now();
    drc_run_all();
    const double drc_seconds = seconds_since(start);
    // The count taken before the first check still serves, since any box from that check has
    // already ended the run.
    if (ui.boxes != boxes) return DDF_TOOL_FAILED;
    std::fprintf(out, "design-rule check: %d failing objects, %d error positions, %.2f s\n",
                 drc_failed_objects(), drc_error_count(), drc_seconds);
    // Cleared only once the counts above have been printed.
    drc_errors_clear();
  }

  // --refill alone still gets here, so the dump then shows the refilled polygons.
  if (!o.save && !o.check) std::fputs(dump_design().c_str(), out);
  return DDF_TOOL_OK;
}

}  // namespace

const char* ddf_tool_usage() { return USAGE; }

int ddf_tool_run(int argc, const char* const* argv, FILE* out, FILE* err) {
  options o;
  // parse has already named the fault; the short usage follows it, and the engine has not been
  // started yet.
  if (const int r = parse(argc, argv, &o, err)) {
    std::fputs(
        "usage: ddfdump [--route [--strip]] [--refill] [--save OUT] [--check] [--time] FILE.ddf "
        "(ddfdump "
        "--help says more)\n",
        err);
    return r;
  }
  if (o.help) {
    std::fputs(USAGE, out);
    return DDF_TOOL_OK;
  }
  stream_ui ui;
  ui.err = err;
  // Installed before engine_start, so that boxes shown during the start reach err too.
  host_ui_if* previous = host_ui_set(&ui);
  engine_start();
  const int status = run_loaded(o, ui, out, err);
  engine_exit(0);
  // The host was given a pointer to the local ui, so the previous handler must be back before this
  // function returns. It is restored after engine_exit, so that boxes shown during shutdown still
  // go to err.
  host_ui_set(previous);
  std::fflush(out);
  return status;
}
