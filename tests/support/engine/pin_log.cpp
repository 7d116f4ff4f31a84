/*
 * Renders a component's pin nets and the design's back-annotation log as plain strings that tests
 * can compare.
 */
#include "support/engine/pin_log.h"

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/pads.h"
#include "host/backlog.h"

namespace zt {

std::string pin_nets(const char* cmp, int count) {
  std::string out;
  for (int k = 0; k < count; ++k) {
    pad_handle* h = cmp_pin_pad(cmp_by_name(cmp), k);
    out += (k ? " " : "") + (h ? std::to_string(h->pad->net) : std::string("-"));
    // Freed on each turn, after its net went into the text.
    pad_handle_free(h);
  }
  return out;
}

std::vector<std::string> backanno_entries() {
  std::vector<backlog_entry> entries;
  backlog_read(backanno_log_path(design_path), &entries);
  std::vector<std::string> out;
  for (const backlog_entry& e : entries) {
    std::string s = std::to_string(e.kind) + ":";
    // Kind 2 with texts A and B gives "2:A,B".
    for (size_t i = 0; i < e.texts.size(); ++i) s += (i ? "," : "") + e.texts[i];
    out.push_back(s);
  }
  return out;
}

}  // namespace zt
