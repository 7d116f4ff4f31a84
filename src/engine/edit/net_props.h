// Changes the net dialogs make to nets: the routing marks ("selected for
// routing", NET_SELECTED) and a net's name and default trace code. Each call
// is one edit record, so a refused change leaves the design as it was and a
// done one marks the design changed once.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

// Sets (true) or clears (false) the routing mark of each listed net; the
// other bits of the flags byte stay. Unknown numbers are skipped. Returns
// how many nets changed.
int net_route_marks_set(const std::vector<std::pair<uint32_t, bool>>& marks);

// Clears the routing mark of every net. Returns how many nets changed.
int net_route_marks_clear();

// The nets that carry the routing mark, in number order.
std::vector<uint32_t> net_route_marked();

// Results of net_props_change.
enum net_props_result : int {
  NET_PROPS_UNCHANGED = 0,    // nothing differed
  NET_PROPS_CHANGED = 1,      // name and/or trace code stored
  NET_PROPS_NO_NET = -1,      // no net of that number
  NET_PROPS_NAME_TAKEN = -2,  // another net has the new name: nothing stored
  NET_PROPS_BAD_NAME = -3,    // the new name is empty or longer than 40 characters
  NET_PROPS_BAD_CODE = -4,    // the trace code is not 0..63
};

// Gives the net the new name and default trace code (bits 0-5 of its flags
// byte; bits 6 and 7 stay). A code change is logged for back-annotation
// (kind 11: net name, old code's width, new code's width), then a rename
// (kind 10: old name, old name, new name). The new name is taken as given
// (the caller upper-cases it); a name another net already has is refused
// whole, also when the code alone would have changed, and so is an empty name
// (it would delete the net).
int net_props_change(uint32_t net, const char* new_name, int code);
