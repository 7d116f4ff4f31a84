// Calls of catalogue texts that must not compile. tests/compile_fail runs the
// compiler on this file once per case (-DCASE=n) and expects the refusal;
// case 0 holds the same calls done right and must compile, so a refusal is
// known to come from the case and not from the set-up.
#include <string>

#include "host/errors.h"

void calls() {
  const std::string net = "GND";
#if CASE == 0
  (void)message_fmt(MSG_ROUTING_NET, net);               // "Routing net %s"
  (void)message_fmt(MSG_GATE_SWAP_PIN, "U3", net, 'B');  // "%s pin %s gate %c"
  (void)error_fmt(ERR_STACK_MISSING_PAREN, 4);           // "Layer stack, at %d: ..."
  (void)message_text(MSG_ROUTE_START_POINT);             // no arguments
  show_error(ERR_STACK_MISSING_PAREN, error_report::status, 4);
  show_error(ERR_FILE_ERROR);
#elif CASE == 1
  (void)message_fmt(MSG_ROUTING_NET, 42);  // an int for %s
#elif CASE == 2
  (void)message_fmt(MSG_GATE_SWAP_PIN, "U3", net);  // the %c missing
#elif CASE == 3
  (void)error_fmt(ERR_STACK_MISSING_PAREN, 4, net);  // one argument too many
#elif CASE == 4
  show_error(ERR_STACK_MISSING_PAREN, net);  // a text for %d
#elif CASE == 5
  (void)message_text(MSG_ROUTING_NET);  // a format fetched bare, never filled
#elif CASE == 6
  (void)message_fmt(30, net);  // a bare number
#elif CASE == 7
  (void)message_fmt(ERR_FILE_ERROR);  // an error id for a message
#endif
}
