// The order of nets by name: stepping from a net to the one before or after
// it, and the lines of a choice list of every net.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Compares two net numbers: a net without a record sorts after one with a
// record, a net with an empty name after a named one; otherwise the names
// in byte order. Negative, 0 or positive, as a before, equal to or after b.
int net_name_order(uint32_t a, uint32_t b);

// Every net number 0 .. net_count - 1 in name order (equal names: lower
// number first).
std::vector<uint32_t> net_name_index();

// Writes the name of the net at `position` of the name order into buffer
// (at most size - 1 characters, always terminated) and returns the
// position; -1 with nothing written when position is not below net_count,
// or that net has no record or an empty name.
int net_choice_item(int position, char* buffer, size_t size);

// The net before (direction 0) or after (direction 1) `net` in name order;
// NO_NET past either end or without nets. A net that is not in the order
// counts as standing after the last one.
uint32_t net_neighbour(uint32_t net, int direction);
