/*
 * Adds nets and moves component pins between nets. Both edits check their input first, change the
 * stores inside an edit_scope and commit. Only the pin change writes back-annotation entries,
 * after its scope has closed, using names gathered before the change.
 */
#include "engine/edit/netlist_edit.h"

#include <cstring>
#include <string>

#include "engine/db/cmp.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/edit/edit_record.h"
#include "host/backlog.h"

namespace {

// Back-annotation texts keep at most this many characters.
constexpr size_t LOG_NET_CHARS = 40;
constexpr size_t LOG_CMP_CHARS = 20;

// A net number without a record is logged with an empty name. Net and component names are cut to
// their limits, while the pin name goes in whole.
void log_pin(int kind, uint32_t net, const std::string& cmp, const std::string& pin) {
  const net_rec* r = net_by_number(net);
  const std::string name = r ? std::string(r->name).substr(0, LOG_NET_CHARS) : std::string();
  backanno_log_entry(kind, name.c_str(), cmp.substr(0, LOG_CMP_CHARS).c_str(), pin.c_str());
}

}  // namespace

int netlist_net_count() {
  int count = 0;
  net_for_each(
      [](net_rec* r, uint32_t, void* context) {
        if (r->name[0]) ++*static_cast<int*>(context);
      },
      &count);
  return count;
}

int netlist_net_new(const char* name, int code, uint32_t* number) {
  if (netlist_net_count() > NETLIST_NETS_MAX) return NETLIST_NEW_TOO_MANY;
  if (!name || !name[0] || std::strlen(name) > static_cast<size_t>(NET_NAME_MAX))
    return NETLIST_NEW_BAD_NAME;
  // The lookup takes a writable buffer, so it gets a copy of the name.
  std::string key = name;
  if (net_num_by_name(key.data()) != NO_NET) return NETLIST_NEW_EXISTS;
  edit_scope edit;
  // Masking keeps the code out of the upper flag bits: 70 becomes 6.
  const uint32_t n = net_new(name, static_cast<uint8_t>(code & NET_CODE_MASK));
  if (n == NO_NET) return NETLIST_NEW_FAILED;  // the scope rolls back
  edit.commit();
  if (number) *number = n;
  return NETLIST_NEW_DONE;
}

int netlist_pin_net_set(int32_t x, int32_t y, uint32_t net) {
  if (net != NO_NET) {
    const net_rec* r = net_by_number(net);
    if (!r || !r->name[0]) return 0;
  }
  pad_handle* h = pad_at(x, y);
  if (!h || !h->pad || !h->pad->cmp || h->pad->net == net) {
    pad_handle_free(h);
    return 0;
  }
  // Net and names are read now because the pad's net is about to change and the handle is freed
  // before logging.
  const uint32_t old_net = h->pad->net;
  const std::string cmp = h->pad->cmp->name;
  const char* pin_name = pad_pin_name(h);
  const std::string pin = pin_name ? pin_name : "";
  {
    edit_scope edit;
    // Passing the pad's own mask back keeps its layers as they are.
    pad_set_net(h, net, h->pad->mask);
    edit.commit();
  }
  pad_handle_free(h);
  // The removal from the old net is logged before the addition.
  if (old_net != NO_NET) log_pin(7, old_net, cmp, pin);
  if (net != NO_NET) log_pin(8, net, cmp, pin);
  return 1;
}
