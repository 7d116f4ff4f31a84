// Applying a new copper layer count to the stores: via types remapped onto
// the new stack's spans, component pad masks and inner copper moved with
// their layers, and the copper and texts of removed layers deleted.
#pragma once

#include <array>

// The via type every old via type becomes, -1 for a via that is removed,
// from the old via_spans (old_count layers) onto the freshly parsed layer
// pairs (new_count layers). Entries past the old table's end count as the
// old through span. *insertion gets the stack position after which new
// inner layers go (growing), or new_count - 2 (shrinking or equal).
std::array<int, 32> layer_via_remap(int old_count, int new_count, int* insertion);

// The new stack position of an old one (old_count -> new_count layers, new
// inner layers inserted after `insertion` when growing); -1 for a position
// that no longer exists.
int layer_pos_remap(int position, int old_count, int new_count, int insertion);

// Applies the count: called after num_layers became new_count and the new
// layer-stack expression has been parsed. Vias get their new types (with
// their masks and default codes) or are removed; component pad masks follow
// their layers (a through-hole pad spanning top to bottom also gets the new
// inner layers); growing moves the inner copper below the insertion
// position down the stack; shrinking deletes the copper and texts of the
// removed inner layers and resets the routing layers to 1 and 2. One edit
// record; the design is marked changed once.
void layer_count_apply(int old_count, int new_count);
