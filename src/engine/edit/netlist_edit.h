// The netlist editor's changes of the design: a new net by name, and a
// component pin given a net or taken out of its net. Each call is one edit
// record, so a refused change leaves the design as it was and a done one
// marks the design changed once; the back-annotation entries are written
// once the change is stored.
#pragma once

#include <cstdint>

// The most nets a design may hold before netlist_net_new refuses a new one.
constexpr int NETLIST_NETS_MAX = 65000;

// Results of netlist_net_new.
enum netlist_new_result : int {
  NETLIST_NEW_DONE = 0,
  NETLIST_NEW_TOO_MANY = -1,  // the design holds more than NETLIST_NETS_MAX nets
  NETLIST_NEW_BAD_NAME = -2,  // empty, or longer than a net name may be
  NETLIST_NEW_EXISTS = -3,    // a net of that name exists
  NETLIST_NEW_FAILED = -4,    // the net table refused it (shown by the table)
};

// A new net with the name (taken as given: the caller normalises it) and
// the default trace code (bits 0-5; other bits are dropped). On
// NETLIST_NEW_DONE *number is the new net's number.
int netlist_net_new(const char* name, int code, uint32_t* number);

// The named nets in the design.
int netlist_net_count();

// Gives the component pad at exactly (x, y) the net (NO_NET: no net), with
// the pad erased before and drawn after. A pad that had a net is logged for
// back-annotation with entry 7 (old net, component, pin); a pad given a net
// with entry 8 (new net, component, pin). Returns 1 when the pad changed; 0
// when nothing is there, it is a via, it already has that net, or the net
// does not exist (nothing changes, nothing is logged).
int netlist_pin_net_set(int32_t x, int32_t y, uint32_t net);
