// The via-reduction pass's per-net "done" marks (NET_DONE), changed through
// the edit record like any other net flag: the mark is stored with the
// design, so that a later pass goes on with the nets not yet done.
#pragma once

#include <cstdint>

// Sets (on) or clears the done mark of the net. 1 when it changed; 0 for no
// such net or no change.
int net_done_mark_set(uint32_t net, bool on);
