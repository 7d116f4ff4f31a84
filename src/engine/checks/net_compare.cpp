#include "engine/checks/net_compare.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/flag_bits.h"
#include "engine/db/host_glue.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/files/field.h"
#include "engine/files/net_import.h"
#include "engine/files/report.h"
#include "host/errors.h"
#include "host/gfx.h"
#include "host/prompts.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/pelib/scan.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/names.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/str.h"
#include "msg_ids.h"

namespace {

net_compare_counts counts;
std::string report_path_last;
std::string compare_path;  // the netlist last compared

const net_option no_options[] = {{nullptr, nullptr}};

// The header up to the first '*': true when one was found.
bool skip_header(scan_rec* s) {
  char token[SCAN_TOKEN_SIZE];
  for (;;) {
    if (scan_token(s, token, "*", sizeof token) != 0) return false;
    if (scan_terminator(s) == '*') return true;
  }
}

// A net name up to '(' or the line end, normalised as the import does; its
// options, when it has any, are read past. False at the end of the file.
bool read_first_name(scan_rec* s, char* name) {
  char raw[NET_IMPORT_NAME_MAX + 1];
  if (scan_field(s, raw, "(\n", FIELD_TEXT, sizeof raw) != 0) return false;
  const bool paren = scan_terminator(s) == '(';
  name_normalize(raw);
  std::snprintf(name, NET_IMPORT_NAME_MAX + 1, "%s", raw);
  if (paren) net_options_read(s, no_options);
  return true;
}

std::string net_name_of(uint32_t net) {
  const net_rec* r = net_by_number(net);
  return r ? std::string(r->name) : std::string();
}

std::string pin_of(const pad_handle& h) {
  const char* pin = pad_pin_name(&h);
  return pin ? pin : "";
}

using pad_key = std::pair<int32_t, int32_t>;

struct compare_run {
  FILE* report = nullptr;
  std::vector<char> matched;  // by net number
  std::set<pad_key> listed;   // pads the file names
  bool is_matched(uint32_t n) const { return n < matched.size() && matched[n]; }
  void match(uint32_t n) {
    if (n >= matched.size()) matched.resize(n + 1, 0);
    matched[n] = 1;
  }
};

// The design net holding most of the pads among the nets not matched yet;
// of equal counts the lowest number. NO_NET when none.
uint32_t best_match(const compare_run& run, const std::vector<pad_handle>& pads) {
  std::map<uint32_t, int> per_net;
  for (const pad_handle& h : pads)
    if (h.pad->net != NO_NET && !run.is_matched(h.pad->net)) ++per_net[h.pad->net];
  uint32_t best = NO_NET;
  int most = 0;
  for (const auto& [net, n] : per_net)
    if (n > most) {
      most = n;
      best = net;
    }
  return best;
}

// One net of the file with its pins read.
void compare_net(compare_run& run, const char* name, const std::vector<pad_handle>& pads) {
  std::string key = name;
  const uint32_t named = net_num_by_name(key.data());
  uint32_t m = NO_NET;
  if (named != NO_NET && run.is_matched(named)) {
    m = named;
  } else {
    m = best_match(run, pads);
    if (m != NO_NET && net_name_of(m) != name) {
      std::fprintf(run.report, "\nNew net name '%-10s' matches old net '%s'", name,
                   net_name_of(m).c_str());
      ++counts.net_diffs;
    }
  }
  // A file net that no design net matches is a new net: its pins are
  // differences as well.
  const std::string new_name = m != NO_NET ? net_name_of(m) : std::string(name);
  if (m == NO_NET) {
    std::fprintf(run.report, "\nNew net %s matches no net of the design", name);
    ++counts.net_diffs;
  }
  for (const pad_handle& h : pads) {
    run.listed.insert({h.x, h.y});
    if (m != NO_NET && h.pad->net == m) continue;
    const char* cmp = h.pad->cmp ? h.pad->cmp->name : "";
    if (h.pad->net == NO_NET)
      std::fprintf(run.report, "\nNot connected pin %s-%s is in new net %s", cmp, pin_of(h).c_str(),
                   new_name.c_str());
    else
      std::fprintf(run.report, "\n%s-%s in net %s is in new net %s", cmp, pin_of(h).c_str(),
                   net_name_of(h.pad->net).c_str(), new_name.c_str());
    ++counts.pin_diffs;
  }
  if (m != NO_NET) run.match(m);
}

// The pins of matched nets that the file names nowhere, in pad order.
void report_left_out(compare_run& run) {
  struct left_out {
    compare_run* run;
    std::vector<pad_handle> pads;
  } w{&run, {}};
  pad_for_each(
      [](pad_handle* h, void* context) {
        auto* w = static_cast<left_out*>(context);
        const pad_rec* p = h->pad;
        if (p && p->cmp && p->net != NO_NET && w->run->is_matched(p->net) &&
            !w->run->listed.count({h->x, h->y}))
          w->pads.push_back(*h);
        return 0;
      },
      &w);
  for (const pad_handle& h : w.pads) {
    std::fprintf(run.report, "\n%s-%s in net %s is not in the new netlist", h.pad->cmp->name,
                 pin_of(h).c_str(), net_name_of(h.pad->net).c_str());
    ++counts.pin_diffs;
  }
}

void compare_nets(compare_run& run, scan_rec* s, const char* first) {
  char name[NET_IMPORT_NAME_MAX + 1];
  std::snprintf(name, sizeof name, "%s", first);
  int missing = 0;
  for (;;) {
    stat_printf(0, 0, "Net : %10s", std::string(name));
    gfx_flush();
    char next[NET_IMPORT_NAME_MAX + 1] = "";
    const int more = net_import_pins(s, next, run.report, &missing);
    const bool paren = more && scan_terminator(s) == '(';
    const std::vector<pad_handle> pads = net_import_entry_take();
    compare_net(run, name, pads);
    if (!more) break;
    if (paren) net_options_read(s, no_options);
    std::snprintf(name, sizeof name, "%s", next);
    if (abort_poll()) {
      counts.interrupted = true;
      break;
    }
  }
  counts.missing = missing != 0;
  if (!counts.interrupted) report_left_out(run);
  net_for_each(
      [](net_rec* r, uint32_t n, void* context) {
        auto* run = static_cast<compare_run*>(context);
        if (!r->name[0] || run->is_matched(n)) return;
        std::fprintf(run->report, "\nOld netname %s not present in new netlist.", r->name);
        ++counts.net_diffs;
      },
      &run);
}

}  // namespace

int net_compare_file(const char* netlist_path, void (*unmark_nets)()) {
  counts = net_compare_counts{};
  report_path_last.clear();
  // The pins of the entry being read carry the pad mark meanwhile; it is
  // cleared on every pad when the comparison ends, whichever way.
  flag_borrow_scope marks(FLAG_PAD, PAD_NAMED, true);
  if (!marks.ok()) return -1;  // another command holds the mark: never nested
  const std::string path = netlist_path ? netlist_path : "";
  scan_rec* s = path.empty() ? nullptr : scan_open_text(path.c_str());
  char first[NET_IMPORT_NAME_MAX + 1] = "";
  // A file without a single net entry is no netlist: nothing is written.
  if (!s || !skip_header(s) || !read_first_name(s, first)) {
    if (s) scan_close(s);
    show_error(ERR_NETLIST_FILE_UNREADABLE);
    return -1;
  }
  std::vector<char> report_name(path.size() + 8);
  std::memcpy(report_name.data(), path.c_str(), path.size() + 1);
  path_set_ext(report_name.data(), ".dif", report_name.size());
  const std::string report = report_name.data();
  compare_run run;
  run.report = report_file_open(report.c_str(), "w", nullptr);
  if (!run.report) {
    scan_close(s);
    if (!show_write_refusal()) show_error(ERR_DIFF_REPORT_CREATE);
    return -1;
  }
  wait_cursor_begin();
  std::fprintf(run.report, "Result of netlist comparison of %s against design %s\n\n", path.c_str(),
               design_path.c_str());
  stat_clear_line0();
  compare_nets(run, s, first);
  const bool identical =
      !counts.interrupted && !counts.missing && counts.pin_diffs == 0 && counts.net_diffs == 0;
  if (identical) {
    std::fprintf(run.report, "\n\n Netlists are identical");
  } else {
    std::fprintf(run.report, "\n");
    if (counts.pin_diffs) std::fprintf(run.report, "\n %d pins in other nets.\n", counts.pin_diffs);
    if (counts.net_diffs) std::fprintf(run.report, "\n %d differences found.\n", counts.net_diffs);
    if (counts.missing) std::fprintf(run.report, "\n Missing components.\n");
    if (counts.interrupted) std::fprintf(run.report, "\n == Interrupted ==");
  }
  const int written = report_file_close(run.report, report.c_str(), nullptr);
  wait_cursor_end();
  scan_close(s);
  if (written != 0) return -1;  // report_file_close has shown the error
  // The comparison ends with no net selected and the router's marks off
  // (bits 6 and 7 of every net's flags), as an import does.
  if (unmark_nets)
    unmark_nets();
  else
    net_import_unmark_nets();
  report_path_last = report;
  stat_clear_line0();
  if (identical)
    stat_print_at(0, message_text(MSG_NETLISTS_IDENTICAL));
  else
    stat_print_at(0, message_fmt(MSG_NETLISTS_DIFFER, report).c_str());
  return 0;
}

int net_compare(void (*unmark_nets)()) {
  counts = net_compare_counts{};
  std::string path = compare_path.empty() ? net_path : compare_path;
  std::string folder = path_join_dir(pcbs_folder, "..");
  if (file_ask(0, MSG_COMPARE_WITH_NETLIST_FILE, path, folder.c_str(), ".net") != 0) return 1;
  compare_path = path;
  return net_compare_file(path.c_str(), unmark_nets);
}

const char* net_compare_report_path() { return report_path_last.c_str(); }

int net_compare_identical() {
  return !report_path_last.empty() && !counts.interrupted && !counts.missing &&
                 counts.pin_diffs == 0 && counts.net_diffs == 0
             ? 1
             : 0;
}

const net_compare_counts& net_compare_last() { return counts; }

void net_compare_reset() {
  counts = net_compare_counts{};
  report_path_last.clear();
  compare_path.clear();
}
