/*
 * Net edits run inside an edit_scope that undoes itself unless commit() is reached, so an early
 * return is enough to refuse a change. A net record with an empty name counts as no net
 * throughout. Clearing the marks is built from the other two mark functions: collect the marked
 * nets, then set each to false in one record.
 */
#include "engine/edit/net_props.h"

#include <cstring>
#include <string>

#include "engine/db/flag_bits.h"
#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "engine/db/units.h"
#include "engine/edit/edit_record.h"
#include "host/backlog.h"

namespace {

struct marked_list {
  std::vector<uint32_t> nets;
};

}  // namespace

int net_route_marks_set(const std::vector<std::pair<uint32_t, bool>>& marks) {
  edit_scope edit;
  int changed = 0;
  for (const auto& [number, on] : marks) {
    net_rec* r = net_by_number(number);
    if (!r || !r->name[0]) continue;
    // Only the mark bit can differ here, so comparing the whole byte tells whether the mark
    // changes.
    const uint8_t flags = on ? static_cast<uint8_t>(r->flags | NET_SELECTED)
                             : static_cast<uint8_t>(r->flags & ~NET_SELECTED);
    if (flags == r->flags) continue;
    net_flags_set(r, flags);
    ++changed;
  }
  edit.commit();
  return changed;
}

std::vector<uint32_t> net_route_marked() {
  marked_list list;
  // The lambda captures nothing, so the list reaches it through the context pointer.
  net_for_each(
      [](net_rec* r, uint32_t number, void* context) {
        if (r->name[0] && (r->flags & NET_SELECTED))
          static_cast<marked_list*>(context)->nets.push_back(number);
      },
      &list);
  return list.nets;
}

int net_route_marks_clear() {
  std::vector<std::pair<uint32_t, bool>> marks;
  for (uint32_t n : net_route_marked()) marks.emplace_back(n, false);
  return net_route_marks_set(marks);
}

int net_props_change(uint32_t net, const char* new_name, int code) {
  net_rec* r = net_by_number(net);
  if (!r || !r->name[0]) return NET_PROPS_NO_NET;
  if (!new_name || !new_name[0] || std::strlen(new_name) > static_cast<size_t>(NET_NAME_MAX))
    return NET_PROPS_BAD_NAME;
  if (code < 0 || code > NET_CODE_MASK) return NET_PROPS_BAD_CODE;
  // Copied because the log entries need the old name after the rename.
  const std::string old_name = r->name;
  const bool rename = old_name != new_name;
  if (rename) {
    std::string key = new_name;
    const uint32_t other = net_num_by_name(key.data());
    // A lookup that finds the net itself is no clash.
    if (other != NO_NET && other != net) return NET_PROPS_NAME_TAKEN;
  }
  const int old_code = r->flags & NET_CODE_MASK;
  if (!rename && old_code == code) return NET_PROPS_UNCHANGED;
  edit_scope edit;
  // With flags 0xC5 and code 7, the mask leaves 0xC0 and the result is 0xC7.
  if (old_code != code) net_flags_set(r, static_cast<uint8_t>((r->flags & ~NET_CODE_MASK) | code));
  if (rename && !net_name_set(net, new_name)) return NET_PROPS_BAD_NAME;  // the scope rolls back
  edit.commit();
  // Logged once the change is stored, so a refused one leaves no entry.
  if (old_code != code) {
    char old_w[COORD_TEXT_SIZE], new_w[COORD_TEXT_SIZE];
    // A code of TRC_CODES or more has no width looked up; -1 is passed instead.
    coord_to_text(old_code < TRC_CODES ? trc_code_width(old_code) : -1, old_w, 1);
    coord_to_text(code < TRC_CODES ? trc_code_width(code) : -1, new_w, 1);
    backanno_log_entry(11, old_name.c_str(), old_w, new_w);
  }
  if (rename) backanno_log_entry(10, old_name.c_str(), old_name.c_str(), new_name);
  return NET_PROPS_CHANGED;
}
