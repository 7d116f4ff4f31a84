// Removing the vias that connect nothing: of every net, or of one net.

#include <cstdint>
#include <vector>

#include "engine/db/contacts.h"
#include "engine/db/nets.h"
#include "engine/db/pads.h"
#include "engine/edit/edit_record.h"
#include "engine/edit/via_edit.h"

namespace {

// Removes the vias of the net (ANY_NET: every net, netless vias included)
// that are connected on no layer, in one level of the edit record; the
// number removed.
int vias_unconnected_remove(uint32_t net) {
  struct collect {
    uint32_t net;
    std::vector<pad_handle> vias;
  } c{net, {}};
  pad_for_each(
      [](pad_handle* h, void* context) {
        auto* cc = static_cast<collect*>(context);
        const pad_rec* p = h->pad;
        if (p->cmp) return 0;
        if (cc->net != ANY_NET && p->net != cc->net) return 0;
        if (pad_conn_count(h) == 0) cc->vias.push_back(*h);
        return 0;
      },
      &c);
  if (c.vias.empty()) return 0;
  edit_scope record;
  for (pad_handle& v : c.vias) {
    // The handle owns the record once it is out of the tree and frees it.
    pad_handle* owned = pad_handle_copy(pad_handle_new(), &v);
    pad_remove(owned);
    pad_handle_free(owned);
  }
  // Vias are pad records: the mask names them beside the copper they served.
  design_changed(OBJ_TRC | OBJ_PAD);
  record.commit();
  return static_cast<int>(c.vias.size());
}

}  // namespace

int via_delete_unused() {
  vias_unconnected_remove(ANY_NET);
  return 1;
}

int via_delete_unused_net(uint32_t net) { return vias_unconnected_remove(net); }

int via_remove(const pad_handle* via) {
  if (!via || !via->pad || via->pad->cmp) return 0;
  edit_scope record;
  pad_handle* owned = pad_handle_copy(pad_handle_new(), via);
  if (!pad_remove(owned)) {
    pad_handle_free(owned);
    return 0;
  }
  pad_handle_free(owned);
  design_changed(OBJ_TRC | OBJ_PAD);
  record.commit();
  return 1;
}
