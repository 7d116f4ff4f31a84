// Named text ids: their types carry the argument kinds of the catalogue, so a
// call that fills a text with the wrong kinds or count does not compile. The
// checks are static_asserts on the calls themselves; tests/compile_fail holds
// the same mistake as a file that the build must refuse.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "libs/pelib/msgcat.h"
#include "support/pelib/message_files.h"

namespace {

// What each kind accepts.
enum plain_enum { PLAIN_ONE = 1 };
enum class scoped_enum { one };
static_assert(msg_arg_fits<arg_int, int> && msg_arg_fits<arg_int, int64_t> &&
              msg_arg_fits<arg_int, uint16_t> && msg_arg_fits<arg_int, plain_enum>);
static_assert(msg_arg_fits<arg_uint, unsigned> && msg_arg_fits<arg_hex, uint32_t> &&
              msg_arg_fits<arg_oct, int>);
static_assert(!msg_arg_fits<arg_int, bool> && !msg_arg_fits<arg_int, char> &&
              !msg_arg_fits<arg_int, double> && !msg_arg_fits<arg_int, const char*> &&
              !msg_arg_fits<arg_int, scoped_enum>);
static_assert(msg_arg_fits<arg_char, char> && msg_arg_fits<arg_char, int> &&
              !msg_arg_fits<arg_char, const char*>);
static_assert(msg_arg_fits<arg_text, const char*> && msg_arg_fits<arg_text, char*> &&
              msg_arg_fits<arg_text, char[8]> && msg_arg_fits<arg_text, std::string> &&
              msg_arg_fits<arg_text, std::string_view>);
static_assert(!msg_arg_fits<arg_text, int> && !msg_arg_fits<arg_text, char> &&
              !msg_arg_fits<arg_text, std::nullptr_t>);
static_assert(msg_arg_fits<arg_real, double> && msg_arg_fits<arg_real, float> &&
              !msg_arg_fits<arg_real, int>);

// Whether the calls compile with arguments of these types.
template <class Id, class... A>
constexpr bool message_fmt_compiles = requires(Id id, const A&... a) {
  message_fmt(id, a...);
};
template <class Id, class... A>
constexpr bool error_fmt_compiles = requires(Id id, const A&... a) {
  error_fmt(id, a...);
};
template <class Id>
constexpr bool message_text_compiles = requires(Id id) {
  message_text(id);
};
template <class Id>
constexpr bool error_text_compiles = requires(Id id) {
  error_text(id);
};

using routing_net = decltype(MSG_ROUTING_NET);  // "Routing net %s"
static_assert(message_fmt_compiles<routing_net, const char*>);
static_assert(message_fmt_compiles<routing_net, std::string>);
static_assert(message_fmt_compiles<routing_net, char[4]>);
static_assert(!message_fmt_compiles<routing_net, int>);               // wrong kind
static_assert(!message_fmt_compiles<routing_net>);                    // too few
static_assert(!message_fmt_compiles<routing_net, const char*, int>);  // too many
// "Gate swap: %s pin %s gate %c"
static_assert(message_fmt_compiles<decltype(MSG_GATE_SWAP_PIN), const char*, std::string, char>);
static_assert(!message_fmt_compiles<decltype(MSG_GATE_SWAP_PIN), const char*, char, char>);
// "Layer stack, at %d: missing ')'"
static_assert(error_fmt_compiles<decltype(ERR_STACK_MISSING_PAREN), int>);
static_assert(!error_fmt_compiles<decltype(ERR_STACK_MISSING_PAREN), double>);
static_assert(!error_fmt_compiles<decltype(ERR_STACK_MISSING_PAREN), const char*>);
// A message id is no error id, and the other way round.
static_assert(!message_fmt_compiles<decltype(ERR_FILE_ERROR)>);
static_assert(!error_fmt_compiles<decltype(MSG_ROUTE_START_POINT)>);
static_assert(!error_text_compiles<decltype(MSG_ROUTE_START_POINT)>);
// A text with arguments is filled, never fetched as its bare format.
static_assert(message_text_compiles<decltype(MSG_ROUTE_START_POINT)>);
static_assert(!message_text_compiles<routing_net>);
static_assert(!error_text_compiles<decltype(ERR_STACK_MISSING_PAREN)>);
// Bare numbers are not ids.
static_assert(!message_fmt_compiles<int> && !message_text_compiles<int>);

// Texts without arguments share a type, so a table can hold them.
static_assert(std::is_same_v<decltype(MSG_LAYER_TOP), decltype(MSG_LAYER_BOTTOM)>);

TEST(MessageIds, NameTheirCatalogueTexts) {
  zt::MessageFiles files;
  ASSERT_TRUE(files.ok());
  const message_id<> sides[] = {MSG_LAYER_TOP, MSG_LAYER_BOTTOM};
  EXPECT_STREQ(message_text(sides[1]), "Bottom");
  EXPECT_EQ(message_fmt(MSG_ROUTING_NET, std::string("GND")), "Routing net GND");
  EXPECT_EQ(message_fmt(MSG_ROUTING_NET, std::string_view("VCC12", 3)), "Routing net VCC");
  EXPECT_EQ(error_fmt(ERR_STACK_MISSING_PAREN, 12), "Layer stack, at 12: missing ')'");
  EXPECT_TRUE(error_has_text(ERR_FILE_ERROR));
}

}  // namespace
