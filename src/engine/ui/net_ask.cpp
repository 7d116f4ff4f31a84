// Asking for a net by name, from a list or at the cursor.
#include "engine/ui/net_ask.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/net_order.h"
#include "engine/db/nets.h"
#include "engine/ui/picks.h"
#include "engine/ui/point_input.h"
#include "host/backend.h"
#include "host/errors.h"
#include "host/evq.h"
#include "host/prompts.h"
#include "host/status.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/names.h"
#include "libs/rtl/str.h"
#include "msg_ids.h"

namespace {

constexpr int PROMPT_CANCELLED = 1;
constexpr int PROMPT_ENTER = 2;
constexpr int PROMPT_CLICK = 513;

}  // namespace

uint32_t net_choose() {
  if (net_count == 0) {
    stat_printf(0, 0, "%s", message_text(MSG_DESIGN_HAS_NO_NETS));
    return NO_NET;
  }
  stat_printf(0, 0, "%s", message_text(MSG_CHOOSE_NET));
  const std::vector<uint32_t> index = net_name_index();
  std::vector<std::string> lines;
  char line[NET_CHOICE_WIDTH + 1];
  // Row i of lines must name the net in index[i], because the chosen row is used to look up index.
  // The loop therefore stops at the first failing item; skipping it would shift the later rows.
  for (size_t i = 0; i < index.size(); ++i) {
    if (net_choice_item(static_cast<int>(i), line, sizeof line) < 0) break;
    lines.emplace_back(line);
  }
  int chosen = -1;
  const int answer =
      host_ui().choice_dialog(message_text(MSG_CHOOSE_NET), lines, !lines.empty(), chosen);
  if (answer != ID_OK) return NO_NET;
  if (chosen >= 0 && static_cast<size_t>(chosen) < lines.size())
    return index[static_cast<size_t>(chosen)];
  // Confirmed without a line: the first net of the order.
  return index.front();
}

// The text buffer must hold NET_NAME_MAX + 1 characters. Cancelling or entering a name ends the
// loop, while a click that hits nothing shows an error and asks again.
uint32_t net_ask(message_id<> prompt, char* text, int empty_means_none) {
  for (;;) {
    prompt_clear();
    layer_keys_enable(1);
    const int r = get_text(prompt, prompt_text{text, text_start::limited}, NET_NAME_MAX, 1);
    layer_keys_enable(0);
    if (r == PROMPT_CANCELLED || (r != PROMPT_ENTER && r != PROMPT_CLICK)) {
      // NO_NET is also returned for an unknown name, so this text is what lets a caller recognise
      // a cancelled prompt.
      str_copy(text, "ESC", NET_NAME_MAX + 1);
      return NO_NET;
    }
    if (r == PROMPT_ENTER) {
      // Done before the tests below, so that the empty check, the all-nets comparison and the
      // lookup work on the same normalized name.
      name_normalize(text);
      if (!text[0]) return empty_means_none ? NO_NET : net_choose();
      if (std::strcmp(text, message_text(MSG_FILTER_NET_ALL)) == 0) return NET_ASK_ALL;
      // The lookup works on a copy, so text keeps the normalized name for the caller.
      char name[NET_NAME_MAX + 1];
      str_copy(name, text, sizeof name);
      const uint32_t net = net_num_by_name(name);
      if (net == NO_NET) show_error(ERR_NET_NOT_FOUND);
      return net;
    }
    int x = 0;
    int y = 0;
    cursor_pos_get(&x, &y);
    uint32_t net = NO_NET;
    if (pick_net_at(x, y, cur_layer, &net)) return net;
    show_error(ERR_NO_TRACE_PAD_OR_VIA);
  }
}
