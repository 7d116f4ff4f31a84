#include "engine/files/net_import.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/disp_hooks.h"
#include "engine/db/host_glue.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/db/tech.h"
#include "engine/db/trc.h"
#include "engine/db/trc_query.h"
#include "engine/db/units.h"
#include "engine/files/field.h"
#include "engine/files/report.h"
#include "host/backlog.h"
#include "host/errors.h"
#include "host/prompts.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/pelib/scan.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/names.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/str.h"

int net_option_code = -1;
net_import_counts net_import_last;

namespace {

// The borrowed marks PAD_NAMED (named by the current entry), PAD_ASSIGNED
// (given its net by this import) and NET_NAMED (named by this import) are
// listed in engine/db/flag_bits.h.
constexpr int SWAP_LEVEL_MAX = 255;

net_import_after_fn after_hook = nullptr;

// State of one import.
struct import_state {
  std::map<uint32_t, int> counts;  // pins of the current entry per existing net
  std::vector<pad_handle> entry;   // pads named by the current entry
  std::unordered_map<std::string, cmp_rec*> components;
  std::unordered_map<uint32_t, std::vector<pad_handle>> net_pads;  // at the start
  bool indexed = false;
};
import_state st;

// Indexes components by name (the first in list order wins) and the
// component pads by their net at the start of the import.
void index_design() {
  st.components.clear();
  st.net_pads.clear();
  for (cmp_rec* c = cmp_list; c; c = c->next) st.components.emplace(c->name, c);
  pad_for_each(
      [](pad_handle* h, void*) {
        if (h->pad && h->pad->cmp && h->pad->net != NO_NET) st.net_pads[h->pad->net].push_back(*h);
        return 0;
      },
      nullptr);
  st.indexed = true;
}

cmp_rec* component_by_name(const char* name) {
  if (!st.indexed) return cmp_by_name(name);
  auto it = st.components.find(name);
  return it == st.components.end() ? nullptr : it->second;
}

bool has_drill(const pad_rec* r) { return drill_diameter(r->code) > 0; }

// The default trace code list position <-> code (codes with width and
// clearance set, as the choice dialog lists them).
int code_at_position(int position) {
  int k = 0;
  for (int code = 0; code < TRC_CODES; ++code) {
    if (trc_code_width(code) <= 0 || trc_code_clearance(code) <= 0) continue;
    if (k++ == position) return code;
  }
  return -1;
}
int position_of_code(int wanted) {
  int k = 0;
  for (int code = 0; code < TRC_CODES; ++code) {
    if (trc_code_width(code) <= 0 || trc_code_clearance(code) <= 0) continue;
    if (code == wanted) return k;
    ++k;
  }
  return 0;
}

// The most characters of a refused record's text a message quotes (a
// program's bytes read as a netlist would otherwise fill the box).
constexpr size_t RECORD_EXCERPT_MAX = 40;

// A record the netlist grammar does not allow: the file, its line and the
// start of the text (invisible bytes as escapes), and that nothing was
// imported.
void report_refused(const scan_rec* s, int line, const char* what) {
  show_error(ERR_NETLIST_REFUSED, std::string(path_file_part(s->file_name)), line,
             str_printable(what, RECORD_EXCERPT_MAX));
}

// The header: "KEY=int" pairs up to the first '*'. 0 with the last level
// in *level (-1 when none), -1 at the end of the file (no net), -2 a pair
// whose value is no swap level (refused, shown).
int read_header(scan_rec* s, int32_t* level) {
  char token[SCAN_TOKEN_SIZE];
  *level = -1;
  for (;;) {
    if (scan_token(s, token, "*=", sizeof token) != 0) return -1;
    const int t = scan_terminator(s);
    if (t == '*') return 0;
    if (t != '=') return -1;
    const int line = s->line;
    int32_t value = 0;
    const int r = scan_field(s, &value, " \n", FIELD_I32, 0);
    if (r == FIELD_EOF) return -1;
    if (r != 0 || value < 0 || value > SWAP_LEVEL_MAX) {
      report_refused(s, line, token);
      return -2;
    }
    *level = value;
  }
}

// A name read that the import refuses (strict reading): empty, or one a
// design file cannot store (net_name_valid).
constexpr int NAME_EMPTY = -10;
constexpr int NAME_UNSTORABLE = -11;
// The whole normalised name last refused as NAME_UNSTORABLE, for the message.
std::string refused_name;

// True when nothing but blanks and line ends is left in the file.
bool only_blank_lines_left(scan_rec* s) {
  char token[SCAN_TOKEN_SIZE];
  while (scan_token(s, token, "\n", sizeof token) == 0)
    if (token[0] != '\0') return false;
  return true;
}

// A net name ended by '(' or a line end, normalised. 0 with *paren set, or a
// field error. Lenient reading (the netlist comparison) cuts the name to 40
// characters and, as every field, passes over an empty one. Strict reading
// (the import) takes the text after the '*' on its line as the name: an
// empty one is NAME_EMPTY (unless nothing follows in the file: the end), and
// one that the design could not be saved with (a control byte, more than 40
// characters) is NAME_UNSTORABLE, so that it is refused rather than cut or
// taken from the next line.
int read_name(scan_rec* s, char* name, bool* paren, bool strict) {
  if (!strict) {
    char raw[NET_IMPORT_NAME_MAX + 1];
    const int r = scan_field(s, raw, "(\n", FIELD_TEXT, sizeof raw);
    if (r != 0) return r;
    *paren = scan_terminator(s) == '(';
    name_normalize(raw);
    std::snprintf(name, NET_IMPORT_NAME_MAX + 1, "%s", raw);
    return 0;
  }
  char raw[SCAN_TOKEN_SIZE];
  if (scan_token(s, raw, "(\n", sizeof raw) != 0) return FIELD_EOF;
  const int t = scan_terminator(s);
  *paren = t == '(';
  name_normalize(raw);
  if (raw[0] == '\0') {
    if (t != '(' && only_blank_lines_left(s)) return FIELD_EOF;
    return NAME_EMPTY;
  }
  if (!net_name_valid(raw)) {
    refused_name = raw;
    return NAME_UNSTORABLE;
  }
  str_copy(name, raw, NET_IMPORT_NAME_MAX + 1);  // at most 40 characters here
  return 0;
}

// Reports a name that read_name refused (NAME_EMPTY, NAME_UNSTORABLE); the
// line is that of its '*'.
void report_name_refused(const scan_rec* s, int line, int r) {
  if (r == NAME_UNSTORABLE)
    show_error(ERR_NETLIST_NET_NAME_UNSTORABLE, std::string(path_file_part(s->file_name)), line,
               str_printable(refused_name, 2 * NET_IMPORT_NAME_MAX));
  else
    report_refused(s, line, "*");
}

bool next_paren = false;

void log_missing(FILE* log, int* error_flag, const cmp_rec* c, const char* comp, const char* pin) {
  *error_flag = 1;
  ++net_import_last.pins_missing;
  if (log) {
    std::fprintf(log, "\ncomponent: %s pin: %s not found\n", comp, pin);
    return;
  }
  const std::string text =
      c ? error_fmt(ERR_COMPONENT_HAS_NO_PIN, std::string(comp), std::string(pin))
        : error_fmt(ERR_NAMED_COMPONENT_NOT_FOUND, std::string(comp));
  show_error_text(text.c_str(), error_report::box);
}

void clear_entry() {
  for (pad_handle& h : st.entry)
    if (h.pad) pad_flags_set(&h, static_cast<uint8_t>(h.pad->flags & ~PAD_NAMED));
  st.entry.clear();
  st.counts.clear();
}

const net_option option_table[] = {{"WIDTH", net_option_width}, {nullptr, nullptr}};

void status_name(int col, const char* name) { stat_printf(0, col, "%-15s", name); }

void after_read_default() {}

}  // namespace

// ---- Options ----

int net_option_width(const char* value) {
  const int32_t units = mil_text_to_units(value);
  if (!coord_text_valid() || !tech_tables_exist()) {
    net_option_code = -1;
    return 1;
  }
  int64_t best = WORLD_LIMIT;
  int code = -1;
  for (int c = 0; c < TRC_CODES; ++c) {
    int64_t d = static_cast<int64_t>(trc_code_width(c)) - units;
    if (d < 0) d = -d;
    if (d < best) {
      best = d;
      code = c;
    }
  }
  net_option_code = code;
  return 1;
}

int net_options_read(scan_rec* s, const net_option* table) {
  for (;;) {
    char key[80], value[80];
    int r = scan_field(s, key, "=)", FIELD_TEXT, sizeof key);
    if (r != 0) return r;
    if (scan_terminator(s) == ')') return 0;
    r = scan_field(s, value, ";)", FIELD_TEXT, sizeof value);
    if (r != 0) return r;
    name_normalize(key);
    name_normalize(value);
    for (const net_option* o = table; o && o->key; ++o)
      if (std::strcmp(o->key, key) == 0) o->handler(value);
    if (scan_terminator(s) == ')') return 0;
  }
}

// ---- Pins ----

namespace {

// Reads the pin names of the current entry up to the next entry or the end.
// 1 when another entry follows (its name in next_name), 0 at the end, -1 a
// refused record (strict reading only; shown). Strict reading refuses text
// that is neither a pin nor a line end ("R1,10K,R0805,..." of a placement
// file, a program's bytes) and a header text after '*' that is no name;
// the netlist comparison reads leniently and passes over such text.
int read_pins(scan_rec* s, std::vector<std::pair<std::string, std::string>>* pins, char* next_name,
              bool strict) {
  char token[SCAN_TOKEN_SIZE];
  for (;;) {
    const int line = s->line;
    if (scan_token(s, token, "*(-\n", sizeof token) != 0) return 0;
    if (token[0] == '+') return 0;
    const int t = scan_terminator(s);
    if (strict && t != '-' && token[0] != '\0') {
      report_refused(s, line, token);
      return -1;
    }
    if (t == '*') {
      const int star_line = s->line;
      const int r = read_name(s, next_name, &next_paren, strict);
      if (r == 0) return 1;
      if (strict && r != FIELD_EOF) {
        report_name_refused(s, star_line, r);
        return -1;
      }
      return 0;
    }
    if (t != '-') {
      if (t < 0) return 0;
      continue;
    }
    char comp[CMP_NAME_MAX + 1];
    char pin[SHAPE_PIN_NAME_MAX + 1];
    str_copy(comp, token, sizeof comp);
    const int r = scan_field(s, pin, " ,", FIELD_TEXT, sizeof pin);
    if (r == FIELD_EOF) return 0;
    str_upper(comp);
    str_upper(pin);
    pins->emplace_back(comp, pin);
  }
}

// Finds the pins of the current entry in the design: each found pad is
// marked as named and counted under its net; a missing one is logged.
void lookup_pins(const std::vector<std::pair<std::string, std::string>>& pins, FILE* log,
                 int* error_flag) {
  for (const auto& [comp, pin] : pins) {
    cmp_rec* c = component_by_name(comp.c_str());
    const int index = c ? shp_pin_index(c->shape, pin.c_str()) : -1;
    pad_handle* h = index >= 0 ? cmp_pin_pad(c, index) : nullptr;
    if (!h || !h->pad) {
      pad_handle_free(h);
      log_missing(log, error_flag, c, comp.c_str(), pin.c_str());
      continue;
    }
    ++net_import_last.pins_found;
    if (!(h->pad->flags & PAD_NAMED)) {
      pad_flags_set(h, static_cast<uint8_t>(h->pad->flags | PAD_NAMED));
      ++st.counts[h->pad->net];
      pad_handle copy = *h;
      copy.flags = 0;
      st.entry.push_back(copy);
    }
    pad_handle_free(h);
  }
}

}  // namespace

int net_import_pins(scan_rec* s, char* next_name, FILE* log, int* error_flag) {
  std::vector<std::pair<std::string, std::string>> pins;
  const int more = read_pins(s, &pins, next_name, false);
  lookup_pins(pins, log, error_flag);
  return more > 0 ? 1 : 0;
}

std::vector<pad_handle> net_import_entry_take() {
  std::vector<pad_handle> pads = st.entry;
  clear_entry();
  return pads;
}

// ---- Nets ----

uint32_t high_match() {
  uint32_t result = NO_NET;
  while (!st.counts.empty()) {
    auto best = st.counts.end();
    for (auto it = st.counts.begin(); it != st.counts.end(); ++it) {
      if (it->first == NO_NET) continue;
      if (best == st.counts.end() || it->second > best->second) best = it;
    }
    if (best == st.counts.end()) break;
    const uint32_t n = best->first;
    st.counts.erase(best);
    net_rec* rec = net_by_number(n);
    if (!rec) {
      show_internal_error("Fndnnet() failed in high_match");
      result = NO_NET;
      break;
    }
    if (rec->flags & NET_NAMED) continue;
    result = n;
    break;
  }
  st.counts.clear();
  return result;
}

void net_import_release(uint32_t n) {
  auto release_one = [n](pad_handle& h) {
    if (!h.pad || h.pad->net != n || (h.pad->flags & PAD_ASSIGNED)) return;
    pad_set_net(&h, NO_NET, has_drill(h.pad) ? LAYER_MASK_ALL : h.pad->mask);
  };
  if (st.indexed) {
    auto it = st.net_pads.find(n);
    if (it != st.net_pads.end())
      for (pad_handle& h : it->second) release_one(h);
    return;
  }
  std::vector<pad_handle> all;
  pad_for_each(
      [](pad_handle* h, void* all) {
        if (h->pad && h->pad->cmp) static_cast<std::vector<pad_handle>*>(all)->push_back(*h);
        return 0;
      },
      &all);
  for (pad_handle& h : all) release_one(h);
}

void net_import_assign(uint32_t n) {
  for (pad_handle& h : st.entry) {
    pad_rec* r = h.pad;
    if (!r || !(r->flags & PAD_NAMED)) continue;
    if ((r->flags & PAD_ASSIGNED) && r->net != n) {
      const char* pin = pad_pin_name(&h);
      show_error(ERR_PIN_IN_OTHER_NET, std::string(r->cmp ? r->cmp->name : ""),
                 std::string(pin ? pin : ""));
      pad_flags_set(&h, static_cast<uint8_t>(r->flags & ~PAD_NAMED));
      continue;
    }
    pad_set_net(&h, n, LAYER_MASK_ALL);
    pad_flags_set(&h, static_cast<uint8_t>((r->flags | PAD_ASSIGNED) & ~PAD_NAMED));
  }
  st.entry.clear();
}

void net_import_unmark_pads() {
  pad_for_each(
      [](pad_handle* h, void*) {
        if (h->pad && h->pad->cmp)
          pad_flags_set(h, static_cast<uint8_t>(h->pad->flags & ~(PAD_NAMED | PAD_ASSIGNED)));
        return 0;
      },
      nullptr);
}

void net_import_unmark_nets() {
  net_for_each(
      [](net_rec* r, uint32_t, void*) { net_flags_set(r, static_cast<uint8_t>(r->flags & ~0xC0)); },
      nullptr);
}

namespace {

// What dropping the nets the netlist no longer names works with.
struct drop_work {
  std::vector<char> dropped;  // by net number: 1 when dropped
  std::vector<pad_handle> pins;
  std::vector<pad_handle> vias;
  bool is_dropped(uint32_t net) const { return net < dropped.size() && dropped[net]; }
};

}  // namespace

void net_import_drop_missing() {
  drop_work w;
  std::vector<char>& dropped = w.dropped;
  dropped.assign(net_count, 0);
  bool any = false;
  net_for_each(
      [](net_rec* r, uint32_t n, void* context) {
        if (r->flags & NET_NAMED) return;
        stat_printf(0, 32, "%-15s", r->name);
        auto& d = static_cast<drop_work*>(context)->dropped;
        if (n < d.size()) d[n] = 1;
      },
      &w);
  for (uint32_t n = 0; n < dropped.size(); ++n) {
    if (!dropped[n]) continue;
    net_rec* r = net_by_number(n);
    if (r && r->name[0]) ++net_import_last.nets_dropped;
    net_delete(n);
    any = true;
  }
  if (any) {
    pad_for_each(
        [](pad_handle* h, void* context) {
          auto& d = *static_cast<drop_work*>(context);
          if (!h->pad || !d.is_dropped(h->pad->net)) return 0;
          (h->pad->cmp ? d.pins : d.vias).push_back(*h);
          return 0;
        },
        &w);
    for (pad_handle& h : w.pins) {
      const cmp_rec* c = h.pad->cmp;
      pad_set_net(&h, NO_NET, shp_pin_layers(c->shape, h.pad->pin, c->rotation));
    }
    // The dropped nets' copper goes with them: the numbers are handed out
    // again by net_new, and copper must never pass to an unrelated net.
    trc_for_each(
        0, TRC_ALL,
        [](trc_handle* h, void* context) {
          if (h->rec && static_cast<drop_work*>(context)->is_dropped(h->rec->net) &&
              trc_remove(h)) {
            trc_record_free(h);
            ++net_import_last.traces_removed;
          }
          return 0;
        },
        &w);
    // Without their copper and pins the dropped nets' vias connect nothing.
    for (pad_handle& v : w.vias) {
      pad_handle* h = pad_at(v.x, v.y);
      if (h && h->pad == v.pad && pad_remove(h)) ++net_import_last.vias_removed;
      pad_handle_free(h);
    }
    // A power plane of a dropped net has no net any more.
    for (int i = 0; i < 32; ++i)
      if (w.is_dropped(plane_net[i])) plane_net_set(i + 1, NO_NET);
  }
  net_import_unmark_nets();
}

// ---- Reading ----

std::string net_import_log_path() {
  if (!design_path.empty()) {
    char dir[PATH_MAX];
    if (path_dir(dir, design_path.c_str())) return std::string(dir) + NET_IMPORT_LOG_NAME;
  }
  if (!pcbs_folder.empty()) return path_join(std::string(NET_IMPORT_LOG_NAME), pcbs_folder);
  return NET_IMPORT_LOG_NAME;
}

namespace {

// One entry of the netlist as read: its name, the trace code its options
// give (-1: the default) and its pins.
struct netlist_entry {
  char name[NET_IMPORT_NAME_MAX + 1] = "";
  int code = -1;
  std::vector<std::pair<std::string, std::string>> pins;
};

// Results of reading a netlist.
enum class read_result { ok, no_netlist, refused, stopped };

// Reads the file from its start entry by entry, handing each to on_entry
// (false from it ends the reading: ok). Only the entry being read is held.
template <class F>
read_result read_netlist(scan_rec* s, int32_t* level, F&& on_entry) {
  const int h = read_header(s, level);
  if (scan_stopped(s)) return read_result::stopped;
  if (h == -2) return read_result::refused;
  if (h != 0) return read_result::no_netlist;
  netlist_entry e;
  bool paren = false;
  const int star_line = s->line;
  if (const int r = read_name(s, e.name, &paren, true); r != 0) {
    if (scan_stopped(s)) return read_result::stopped;
    if (r != NAME_EMPTY && r != NAME_UNSTORABLE) return read_result::no_netlist;
    report_name_refused(s, star_line, r);
    return read_result::refused;
  }
  for (;;) {
    const int line = s->line;
    if (paren) {
      net_option_code = -1;
      if (net_options_read(s, option_table) != 0) {
        if (scan_stopped(s)) return read_result::stopped;
        report_refused(s, line, (std::string(e.name) + "(").c_str());
        return read_result::refused;
      }
      e.code = net_option_code;
    }
    char next[NET_IMPORT_NAME_MAX + 1] = "";
    next_paren = false;
    const int more = read_pins(s, &e.pins, next, true);
    if (scan_stopped(s)) return read_result::stopped;
    if (more < 0) return read_result::refused;
    if (!on_entry(e) || more == 0) return read_result::ok;
    e = netlist_entry{};
    std::snprintf(e.name, sizeof e.name, "%s", next);
    paren = next_paren;
  }
}

// The reading's end that nothing was imported for: shown, and noted in
// net_import_last. 0.
int not_imported(read_result r, const scan_rec* s) {
  switch (r) {
    case read_result::ok:
      break;
    case read_result::no_netlist:
      net_import_last.refused = true;
      show_error(ERR_NOT_A_NETLIST, std::string(path_file_part(s->file_name)));
      break;
    case read_result::refused:
      net_import_last.refused = true;
      break;
    case read_result::stopped:
      net_import_last.interrupted = true;
      stat_clear();
      stat_print_at(0, "== Interrupted ==");
      beep();
      break;
  }
  return 0;
}

}  // namespace

int net_import_read(scan_rec* s, int default_code) {
  net_import_last = net_import_counts{};
  abort_poll();  // a break left over from before is dropped
  // The whole file is read once before anything is imported (holding one
  // entry at a time): a refused record, or a file that is no netlist,
  // changes nothing. The import reads it again from its start.
  int32_t level = -1;
  size_t count = 0;
  const read_result checked = read_netlist(s, &level, [&count](const netlist_entry&) {
    ++count;
    return true;
  });
  if (checked != read_result::ok) return not_imported(checked, s);
  if (scan_seek(s, 0, SEEK_SET) != 0) return not_imported(read_result::stopped, s);
  s->line = 1;
  if (level >= 0) swap_level = level;

  const std::string log_path = net_import_log_path();
  const std::string title = message_fmt(MSG_NETLIST_IMPORT_FOR, design_path);
  FILE* log = report_file_open(log_path.c_str(), "w", title.c_str());
  if (!log && !show_write_refusal()) show_error(ERR_FILE_NOT_FOUND);
  int error_flag = 0;

  // The import's marks start clear: a design file may carry bit 7 in its
  // net flags, which would otherwise hide those nets from the take-over and
  // from the drop.
  net_import_unmark_nets();
  index_design();
  stat_clear();
  stat_printf(0, 0, "%s", "Net : ");
  bool aborted = false;
  size_t i = 0;
  const read_result imported = read_netlist(s, &level, [&](netlist_entry& e) {
    const bool more = ++i < count;
    clear_entry();
    ++net_import_last.entries;
    status_name(6, e.name);
    net_rec* existing = net_by_name(e.name);
    uint32_t n = existing ? existing->number : NO_NET;
    const bool taken = existing && (existing->flags & NET_NAMED);
    const int code = e.code >= 0 ? e.code : default_code;
    lookup_pins(e.pins, log, &error_flag);
    if (!taken) {
      n = high_match();
      if (n == NO_NET)
        n = net_new("~TMP~", static_cast<uint8_t>(code));
      else
        net_import_release(n);
    }
    if (n == NO_NET) {
      if (more) show_error(ERR_NO_SUCH_NET);
    } else {
      net_import_assign(n);
      if (net_rec* r = net_by_number(n)) net_flags_set(r, static_cast<uint8_t>(code + NET_NAMED));
      net_name_set(n, e.name);
    }
    if (!more) return false;
    aborted = abort_poll() != 0;
    return !aborted;
  });
  // The file changed between the readings (or the second one was stopped):
  // what was imported stays until the command's edit record rolls it back.
  if (imported == read_result::stopped) aborted = true;
  if (imported == read_result::refused || imported == read_result::no_netlist)
    net_import_last.refused = true;
  clear_entry();
  st = import_state{};

  if (log) report_file_end(log, log_path.c_str(), nullptr);
  if (error_flag && log) {
    stat_clear();
    const std::string text = message_fmt(MSG_VIEW_LOG_QUESTION, error_fmt(ERR_NETLIST_IMPORT));
    int answer = 'N';
    ask_yes_no(text.c_str(), &answer);
    if (answer == 'Y') text_view(log_path.c_str());
  } else if (log) {
    std::remove(log_path.c_str());
  }
  net_import_unmark_pads();
  if (aborted || net_import_last.refused) {
    // Nothing is dropped: the nets the file did not name yet keep theirs.
    net_import_unmark_nets();
    if (!aborted) return 0;
    net_import_last.interrupted = true;
    stat_clear();
    stat_print_at(0, "== Interrupted ==");
    beep();
    return 0;
  }
  stat_clear();
  stat_printf(0, 0, "%s %s", message_text(MSG_NETLIST_IMPORTED), "net : ");
  net_import_drop_missing();
  return 1;
}

int net_import_file(const char* path, int default_code) {
  if (!path || !*path) return 1;
  std::string file;
  path_resolve_case(path, file);
  scan_rec* s = scan_open_text(file.c_str());
  if (!s) {
    // A missing netlist is no error here; one that is there but cannot be
    // read as a file is.
    if (open_refused_unreadable_kind()) show_open_error(file.c_str());
    return 1;
  }
  net_path = file;
  // A long read can be stopped with the user break, as a design load can.
  scan_poll_set(s, abort_poll);
  net_import_read(s, default_code);
  scan_close(s);
  (after_hook ? after_hook : after_read_default)();
  return 0;
}

int net_import(int netlist) {
  std::string path = net_path;
  int answer = 'N';
  std::string folder = path_join_dir(pcbs_folder, "..");
  if (!path.empty()) {
    const std::string q = message_fmt(MSG_READ_NETLIST, path);
    ask_yes_no(q.c_str(), &answer);
  }
  if (answer != 'Y') {
    if (netlist == 0) return 1;
    if (file_ask(0, MSG_OPEN_NETLIST_FILE, path, folder.c_str(), ".net|.ntl") != 0) return 1;
  }
  if (!file_exists(path.c_str())) {
    show_error(ERR_NETLIST_FILE_UNREADABLE);
    stat_clear();
    return 1;
  }
  int position = position_of_code(1);
  int code = 1;
  if (choice_dialog(MSG_NET_TRACE_CODE, &position, CHOICE_TRACE_CODES) == 0 && position >= 0) {
    const int c = code_at_position(position);
    if (c >= 0) code = c;
  }
  if (net_import_file(path.c_str(), code) != 0) {
    // A file that is there but no readable file (a folder, a FIFO) was
    // named with its reason already.
    if (!open_refused_unreadable_kind()) show_error(ERR_NETLIST_FILE_UNREADABLE);
  } else if (!net_import_last.refused) {
    design_log_entry(7);
  }
  redraw_or_zoom_full();
  stat_clear();
  return 1;
}

void net_import_after_hook_set(net_import_after_fn fn) { after_hook = fn; }

void net_import_reset() {
  st = import_state{};
  net_option_code = -1;
  net_import_last = net_import_counts{};
  after_hook = nullptr;
  next_paren = false;
  refused_name.clear();
}
