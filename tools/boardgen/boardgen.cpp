// boardgen [-n COMPONENTS] [-l LAYERS] [-s SEED] [-name NAME] [-nopour]
//          [-real [-pourall] [-arcpoints N] [-tile CELLS] [-comma] [-complete]] OUT.ddf
//
// Generates a design (src/engine/files/boardgen.h: 1..5000 components, 2 or 4
// layers, the same file for the same options) and writes it as a design file
// through the engine's writer, replacing OUT.ddf safely. -real makes the
// realistic board; with it -pourall pours every copper layer, -arcpoints sets
// the points per full circle of the pours' cut-outs (8..1024, 16), -tile the
// side of one pour area in cells (0: one pour a layer), -comma writes
// component values with a decimal comma and -complete routes every
// connection (those it finds no way for are left out of the netlist). Prints what was made; errors
// go to standard error with status 1.
#include "engine/files/boardgen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/engine_life.h"
#include "engine/files/ddf_write.h"
#include "host/backend.h"

namespace {

// Message boxes go to standard error.
struct stderr_ui : host_ui_if {
  int message_box(msgbox_kind, const char* text, const char*) override {
    std::fprintf(stderr, "%s\n", text ? text : "");
    return 0;
  }
};

int usage() {
  std::fprintf(
      stderr,
      "usage: boardgen [-n COMPONENTS] [-l 2|4] [-s SEED] [-name NAME] [-nopour]\n"
      "                [-real [-pourall] [-arcpoints N] [-tile CELLS] [-comma] [-complete]]\n"
      "                OUT.ddf\n");
  return 2;
}

// An option's value that is no number in its range: the option and what it
// takes are named.
int bad_value(const std::string& option, const std::string& takes, const char* value) {
  std::fprintf(stderr, "boardgen: %s takes %s, not '%s'\n", option.c_str(), takes.c_str(), value);
  return 2;
}

bool number(const char* text, long long lo, long long hi, long long* out) {
  char* end = nullptr;
  const long long v = std::strtoll(text, &end, 10);
  if (end == text || *end != '\0' || v < lo || v > hi) return false;
  *out = v;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  boardgen_options o;
  std::string name = "GEN";
  const char* out = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    long long v = 0;
    if (i + 1 < argc && (a == "-n" || a == "-l" || a == "-s" || a == "-name" || a == "-arcpoints" ||
                         a == "-tile")) {
      const char* value = argv[++i];
      if (a == "-name") {
        name = value;
      } else if (a == "-n") {
        if (!number(value, BOARDGEN_MIN_COMPONENTS, BOARDGEN_MAX_COMPONENTS, &v))
          return bad_value(a,
                           std::to_string(BOARDGEN_MIN_COMPONENTS) + ".." +
                               std::to_string(BOARDGEN_MAX_COMPONENTS) + " components",
                           value);
        o.components = static_cast<int>(v);
      } else if (a == "-l") {
        if (!number(value, 2, 4, &v) || v == 3) return bad_value(a, "2 or 4 layers", value);
        o.layers = static_cast<int>(v);
      } else if (a == "-s") {
        if (!number(value, 0, 0x7FFFFFFFFFFFFFFFll, &v))
          return bad_value(a, "a seed of 0..9223372036854775807", value);
        o.seed = static_cast<uint64_t>(v);
      } else if (a == "-arcpoints") {
        if (!number(value, 8, 1024, &v)) return bad_value(a, "8..1024 points", value);
        o.pour_arc_points = static_cast<int>(v);
      } else {  // -tile
        if (!number(value, 0, 1000, &v)) return bad_value(a, "0..1000 cells", value);
        o.pour_tile = static_cast<int>(v);
      }
    } else if (a == "-nopour") {
      o.pours = false;
    } else if (a == "-real") {
      o.realistic = true;
    } else if (a == "-pourall") {
      o.pour_every_layer = true;
    } else if (a == "-comma") {
      o.comma_values = true;
    } else if (a == "-complete") {
      o.complete = true;
    } else if (a[0] != '-' && !out) {
      out = argv[i];
    } else {
      return usage();
    }
  }
  if (!out) return usage();
  o.name = name.c_str();
  stderr_ui ui;
  host_ui_set(&ui);
  engine_start();
  boardgen_result made;
  int status = 0;
  if (boardgen_build(o, &made) != 0) {
    std::fprintf(stderr, "boardgen: options out of range\n");
    status = 1;
  } else if (ddf_save(out) != DDF_WRITE_OK) {
    status = 1;
  } else {
    std::printf("%s: %d components, %d nets, %d of %d connections routed, %d segments, %d vias\n",
                out, made.components, made.nets, made.routed, made.connections, made.segments,
                made.vias);
    if (o.realistic)
      std::printf(
          "%d pins (%d on ground), %d any-angle segments, %d arcs, %d texts on copper, %d pours "
          "of %lld points\n",
          made.pins, made.ground_pins, made.vectors, made.arcs, made.texts, made.pours,
          static_cast<long long>(made.pour_points));
    if (made.pour_failures)
      std::printf("%lld polygon operations of the pours gave up\n",
                  static_cast<long long>(made.pour_failures));
  }
  engine_exit(0);
  host_ui_set(nullptr);
  return status;
}
