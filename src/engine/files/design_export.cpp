/*
 * Builds three texts from the design in memory (placement, netlist, listing) and saves them for
 * the menu commands. Each command runs export_cmd, which offers a path, lets the save dialog
 * change it and passes it to design_export_write. There text_of builds the complete text before
 * file_replace is called. The builders read the global stores directly, so they describe the
 * design as it is at the moment of the call. The netlist and the listing both take their pins from
 * pins_by_net.
 */
#include "engine/files/design_export.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/units.h"
#include "host/backend.h"
#include "host/errors.h"
#include "host/prompts.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/safefile.h"
#include "libs/rtl/str.h"

namespace {

// Degrees of a rotation in 1/64 degree, shortest exact text ("90",
// "-360", "22.5", "0.015625").
std::string degrees_text(int32_t rotation) {
  char buf[32];
  // One step is 1/64 = 0.015625 degree, which has exactly six decimals, so "%.6f" loses nothing:
  // 1440 gives "22.500000" and then "22.5".
  std::snprintf(buf, sizeof buf, "%.6f", rotation / 64.0);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  // The point ends the stripping of zeros, so 5760 goes from "90.000000" to "90." and then "90",
  // not "9".
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// The pins of every net: "COMP-PIN" in the order of the components and their
// pins, by net number.
std::map<uint32_t, std::vector<std::string>> pins_by_net() {
  // The map's key order is what puts the netlist in net number order.
  std::map<uint32_t, std::vector<std::string>> nets;
  for (cmp_rec* c = cmp_list; c; c = c->next) {
    pad_array* pads = cmp_pads_collect(c);
    // The index is also the pin's index in the shape, so skipped pads must still count or later
    // pins would get the wrong names.
    for (size_t i = 0; i < pads->pads.size(); ++i) {
      const pad_handle* h = pads->pads[i];
      if (!h || h->pad->net == NO_NET) continue;
      const char* pin = shape_pin_name(c->shape, static_cast<int>(i));
      // A pin without a name leaves the part after the dash empty, as in "U1-".
      nets[h->pad->net].push_back(std::string(c->name) + "-" + (pin ? pin : ""));
    }
    // The array belongs to this loop and is released only after its last handle was read; the map
    // holds string copies.
    cmp_pads_release(pads);
  }
  return nets;
}

// A number without a net record gives an empty name: the netlist leaves such a net out, the
// listing still prints it.
std::string net_name(uint32_t number) {
  const net_rec* n = net_by_number(number);
  return n ? n->name : "";
}

// Millimetres of a length in design units (three decimals).
std::string mm(int64_t units) {
  // A scale of zero or less counts as 1, which keeps the division defined. At scale 1 there are
  // 1200 units to the inch, so 1200 gives "25.400".
  const double r = res_ratio_num > 0 ? res_ratio_num : 1;
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(units) * 25.4 / (1200.0 * r));
  return buf;
}

// Pads only: text as long as the width or longer comes back whole, with no blank added.
std::string pad_right(std::string s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// The extensions start with their dot, which export_cmd relies on when it skips one character for
// the dialog's default extension.
const char* extension_of(export_kind kind) {
  switch (kind) {
    case export_kind::placement:
      return ".plc";
    case export_kind::netlist:
      return ".net";
    case export_kind::documentation:
      return ".txt";
  }
  return ".txt";
}

std::string text_of(export_kind kind) {
  switch (kind) {
    case export_kind::placement:
      return placement_file_text();
    case export_kind::netlist:
      return netlist_file_text();
    case export_kind::documentation:
      return documentation_text();
  }
  return {};
}

int export_cmd(export_kind kind, message_id<> title) {
  const char* ext = extension_of(kind);
  // The same string carries the offered path into the dialog and the chosen one out of it.
  std::string path = export_offered_path(ext);
  file_dialog_request request;
  request.save = true;
  request.title = message_text(title);
  request.filter = file_filter_build(ext);
  request.folder = pcbs_folder;
  request.default_ext = ext + 1;
  if (host_ui().file_dialog(request, path) != ID_OK) return 0;
  if (!design_export_write(kind, path)) {
    // The general error naming the file appears only when show_write_refusal returns false, so one
    // failure does not bring up both.
    if (!show_write_refusal()) show_error(ERR_EXPORT_FILE_WRITE, path);
    return 0;
  }
  stat_print(message_fmt(MSG_EXPORT_FILE_WRITTEN, path).c_str());
  return 1;
}

}  // namespace

std::string design_folder() {
  if (!design_path.empty()) {
    char dir[PATH_MAX];
    // A path with an empty folder part falls through to the PCBs folder.
    if (path_dir(dir, design_path.c_str()) && *dir) return dir;
  }
  return pcbs_folder;
}

std::string export_offered_path(const char* ext) {
  if (!design_path.empty()) {
    char buf[PATH_MAX];
    std::snprintf(buf, sizeof buf, "%s", design_path.c_str());
    // The extension is changed in the local buffer, so design_path itself stays as it is; a result
    // other than 0 leads to the name in the PCBs folder.
    if (path_set_ext(buf, ext) == 0) return buf;
  }
  return path_join(design_name + ext, pcbs_folder);
}

std::string placement_file_text(int* values_changed) {
  int changed = 0;
  std::string out = "*VERSION 4 0\n";
  for (const cmp_rec* c = cmp_list; c; c = c->next) {
    std::string value = c->alias;
    if (value.find_first_of(",;") != std::string::npos) {
      std::replace(value.begin(), value.end(), ',', '.');
      std::replace(value.begin(), value.end(), ';', '.');
      // Counts values, not characters: "1,2;3" becomes "1.2.3" and adds one.
      ++changed;
    }
    // Widened before subtracting, since the difference of two 32-bit coordinates may not fit in 32
    // bits.
    const int64_t x = static_cast<int64_t>(c->x) - board_ref.x;
    const int64_t y = static_cast<int64_t>(c->y) - board_ref.y;
    out += std::string(c->name) + "," + value + "," + c->shape->name + "," + std::to_string(x) +
           "," + std::to_string(y) + "," + degrees_text(c->rotation) + ",;\n";
  }
  if (values_changed) *values_changed = changed;
  return out;
}

std::string netlist_file_text() {
  std::string out;
  for (const auto& [number, pins] : pins_by_net()) {
    const std::string name = net_name(number);
    // Skips the net's pins along with its name, because a pin line belongs to the "*NAME" line
    // before it.
    if (name.empty()) continue;
    out += "*" + name + "\n";
    for (size_t i = 0; i < pins.size(); ++i) {
      out += pins[i] + " ";
      // One test covers both the full line and the last pin, so ten pins end with one line break
      // and no empty line; 23 pins give lines of 10, 10 and 3.
      if (i % 10 == 9 || i + 1 == pins.size()) out += "\n";
    }
  }
  return out;
}

std::string documentation_text() {
  // The listing is for people: it is written in UTF-8. The design's texts
  // are built in their 8-bit form (Latin-1, one byte a character, so the
  // columns line up) and converted at the end; the path is the file
  // system's bytes and stays as it is when it is UTF-8 already.
  std::string head;
  // Kept apart from the rest because the conversion at the end would encode a UTF-8 path a second
  // time.
  if (!design_path.empty())
    head =
        "File: " + (str_utf8_valid(design_path) ? design_path : str_latin1_to_utf8(design_path)) +
        "\n";
  std::string out;
  out += "Design: " + design_name + "\n";
  const int64_t w = static_cast<int64_t>(board_max.x) - board_min.x;
  const int64_t h = static_cast<int64_t>(board_max.y) - board_min.y;
  out +=
      "Board: " + mm(w) + " x " + mm(h) + " mm, " + std::to_string(num_layers) + " copper layers\n";

  // Sorting pointers leaves cmp_list, whose order the placement file follows, untouched.
  std::vector<const cmp_rec*> cmps;
  for (const cmp_rec* c = cmp_list; c; c = c->next) cmps.push_back(c);
  std::stable_sort(cmps.begin(), cmps.end(), [](const cmp_rec* a, const cmp_rec* b) {
    return cmp_compare(a->name, b->name) < 0;
  });
  out += "\nComponents: " + std::to_string(cmps.size()) + "\n";
  out += "  " + pad_right("Name", 21) + pad_right("Value", 21) + pad_right("Shape", 21) +
         pad_right("X mm", 11) + pad_right("Y mm", 11) + pad_right("Angle", 8) + "Side\n";
  for (const cmp_rec* c : cmps) {
    // The sign only tells the side, which has its own column, so the angle is printed from the
    // magnitude: -5760 reads "90" and "bottom", and -23040 wraps to "0" and "bottom".
    const int32_t rot = c->rotation < 0 ? -c->rotation : c->rotation;
    out += "  " + pad_right(c->name, 21) + pad_right(c->alias, 21) + pad_right(c->shape->name, 21) +
           pad_right(mm(static_cast<int64_t>(c->x) - board_ref.x), 11) +
           pad_right(mm(static_cast<int64_t>(c->y) - board_ref.y), 11) +
           pad_right(degrees_text(rot % 23040), 8) + (c->rotation < 0 ? "bottom" : "top") + "\n";
  }

  // Must outlive the sorted list below, which points at the pin vectors inside this map.
  const auto nets = pins_by_net();
  out += "\nNets: " + std::to_string(nets.size()) + "\n";
  std::vector<std::pair<std::string, const std::vector<std::string>*>> named;
  for (const auto& [number, pins] : nets) named.emplace_back(net_name(number), &pins);
  // Names compare character by character, so "N10" comes before "N2"; nets of equal name stay in
  // number order.
  std::stable_sort(named.begin(), named.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [name, pins] : named) {
    out += "  " + name + " (" + std::to_string(pins->size()) + " pins):";
    for (const std::string& p : *pins) out += " " + p;
    out += "\n";
  }
  std::string text = str_latin1_to_utf8(out);
  // The path line keeps its place, after the design's name.
  if (!head.empty()) text.insert(text.find('\n') + 1, head);
  return text;
}

bool design_export_write(export_kind kind, const std::string& path) {
  return file_replace(path, text_of(kind));
}

int placement_export_cmd() {
  return export_cmd(export_kind::placement, MSG_EXPORT_PLACEMENT_TITLE);
}
int netlist_export_cmd() { return export_cmd(export_kind::netlist, MSG_EXPORT_NETLIST_TITLE); }
int documentation_export_cmd() {
  return export_cmd(export_kind::documentation, MSG_EXPORT_DOC_TITLE);
}
