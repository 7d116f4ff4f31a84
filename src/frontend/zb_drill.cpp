/*
 * Turns the plot data of an IPF file into Excellon drill text and saves it under a name the user
 * picks. Control runs from drill_default, which reads the data, asks for the path and writes,
 * through excellon_text, which groups and orders the holes, to excellon_inch, which formats each
 * diameter and coordinate. The text is built whole in memory before the file is replaced, and a
 * failed read, a cancel or a failed write returns 0.
 */
#include "frontend/zb_drill.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <vector>

#include "frontend/zb_print.h"
#include "host/backend.h"
#include "host/errors.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/safefile.h"
#include "msg_ids.h"

std::string excellon_inch(int64_t units) {
  // units / 1200 inch in 1/10000 inch: units x 25 / 3, rounded.
  const int64_t a = (units < 0 ? -units : units) * 25;
  // Adding 1 before dividing rounds to nearest, as thirds never tie: 2 units give 50, then 51 / 3
  // = 17, so "0.0017".
  const int64_t q = (a + 1) / 3;
  char text[40];
  // The sign is printed apart because q / 10000 is 0 below one inch and would lose it.
  std::snprintf(text, sizeof text, "%s%" PRId64 ".%04" PRId64, units < 0 && q != 0 ? "-" : "",
                q / 10000, q % 10000);
  return text;
}

std::string excellon_text(const ipf_data& d) {
  // Tools by diameter; each pad code goes to the tool of its diameter.
  std::map<int32_t, int> tool_of_diameter;
  for (const ipf_tool& t : d.tools) tool_of_diameter.emplace(t.diameter, 0);
  int n = 0;
  // The map iterates in ascending key order, so diameters 60, 30, 60 become 30 = tool 1 and 60 =
  // tool 2.
  for (auto& [dia, tool] : tool_of_diameter) tool = ++n;
  std::map<int, int> tool_of_code;
  for (const ipf_tool& t : d.tools) tool_of_code[t.code] = tool_of_diameter[t.diameter];
  // Tool numbers start at 1, so slot 0 stays empty.
  std::vector<std::vector<const ipf_hole*>> holes(static_cast<size_t>(n) + 1);
  for (const ipf_hole& h : d.holes) {
    auto it = tool_of_code.find(h.code);
    if (it != tool_of_code.end()) holes[static_cast<size_t>(it->second)].push_back(&h);
  }
  std::string out;
  auto line = [&out](const std::string& s) {
    out += s;
    out += '\n';
  };
  line("M48");
  line(";DRILL FILE " + d.design);
  line(";TOOLS " + std::to_string(n) + " HOLES " + std::to_string(d.holes.size()));
  line("INCH");
  char buf[64];
  for (const auto& [dia, tool] : tool_of_diameter) {
    std::snprintf(buf, sizeof buf, "T%02dC", tool);
    // A diameter of 30 units as tool 1 gives "T01C0.0250".
    line(buf + excellon_inch(dia));
  }
  line("%");
  line("G90");
  line("G05");
  for (int tool = 1; tool <= n; ++tool) {
    auto& list = holes[static_cast<size_t>(tool)];
    // Holes at the same position keep their input order.
    std::stable_sort(list.begin(), list.end(), [](const ipf_hole* a, const ipf_hole* b) {
      if (a->x != b->x) return a->x < b->x;
      return a->y < b->y;
    });
    std::snprintf(buf, sizeof buf, "T%02d", tool);
    line(buf);
    for (const ipf_hole* h : list) line("X" + excellon_inch(h->x) + "Y" + excellon_inch(h->y));
  }
  line("T00");
  line("M30");
  return out;
}

int drill_default(const char* ipf_path, QWidget*) {
  ipf_data d;
  int bad_line = 0;
  if (!ipf_read(ipf_path, &d, &bad_line)) {
    show_error(ERR_PLOT_FILE_BAD, ipf_path, bad_line);
    return 0;
  }
  host_ui().status_pane_set(0, message_text(MSG_MAKE_DRILL_FILE));
  char initial[PATH_MAX];
  std::snprintf(initial, sizeof initial, "%s", d.design.empty() ? ipf_path : d.design.c_str());
  path_set_ext(initial, ".drl");
  file_dialog_request request;
  request.save = true;
  request.title = message_text(MSG_MAKE_DRILL_FILE);
  request.filter = "Excellon drill files (*.drl)|*.drl;*.DRL|All files (*.*)|*||";
  request.default_ext = "drl";
  std::string path = initial;
  if (host_ui().file_dialog(request, path) != ID_OK) return 0;
  if (!file_replace(path, excellon_text(d))) {
    if (!show_write_refusal()) show_error(ERR_DRILL_FILE_WRITE, path);
    return 0;
  }
  // The map serves as a set: pad codes sharing a diameter count as one tool, as in excellon_text.
  std::map<int32_t, int> diameters;
  for (const ipf_tool& t : d.tools) diameters[t.diameter] = 1;
  const std::string done =
      message_fmt(MSG_DRILL_FILE_WRITTEN, path, static_cast<int>(diameters.size()),
                  static_cast<int>(d.holes.size()));
  host_ui().status_pane_set(0, done.c_str());
  return 1;
}
