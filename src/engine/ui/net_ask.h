// Asking for a net: by name, from a choice list in name order, or by a
// click on copper, a pad or a via.
#pragma once

#include <cstdint>

#include "libs/pelib/msgcat.h"

// The number of lines the net choice list shows at most, and the width of
// a line.
constexpr int NET_CHOICE_LINES = 16;
constexpr int NET_CHOICE_WIDTH = 40;
// net_ask's answer for "all nets".
constexpr uint32_t NET_ASK_ALL = 65533;

// Offers every net in name order for a choice. Without nets: the
// no-nets message in status line 0 and NO_NET. Otherwise the choose-a-net
// message in status line 0 and the list; a cancelled choice gives NO_NET,
// a chosen line its net, a confirmation without a chosen line the first
// net of the name order.
uint32_t net_choose();

// Asks for a net with the prompt in the edit bar (at most 40 characters,
// starting with `text`, which must hold 41 bytes and gets the answer):
// - cancelled: text becomes "ESC", NO_NET;
// - Enter with an empty text: net_choose, or NO_NET when empty_means_none;
// - Enter with the all-nets text: NET_ASK_ALL;
// - Enter with a name: that net, or the net-not-found error and NO_NET;
// - the left button: the net of the copper, else the pad or via, at the
//   cursor on the current routing layer; with nothing there the
//   no-trace-pad-or-via error and the question again.
// The layer keys step layers while the question is open.
uint32_t net_ask(message_id<> prompt, char* text, int empty_means_none);
