// Typed ids of the numbered texts.
//
// The catalogue resources/messages/messages.tsv gives every text a name, a
// number and the kinds of the arguments its directives take. The build turns
// it into "msg_ids.h": one constant per text, whose type carries the file and
// the argument kinds, e.g.
//
//   inline constexpr message_id<arg_text> MSG_ROUTING_NET{30};  // "Routing net %s"
//
// The calls that fill a text (message_fmt, error_fmt, show_error, in
// libs/pelib/msgcat.h and host/errors.h) take such an id and accept exactly
// the arguments its kinds allow, so a wrong kind or a wrong count does not
// compile. Texts without arguments share one type per file (message_id<>,
// error_id<>), so they can be chosen at run time from a table.
#pragma once

#include <cstddef>
#include <string_view>
#include <type_traits>

// The argument kinds, one per letter of the catalogue's argument column.
struct arg_int {};   // d
struct arg_uint {};  // u
struct arg_hex {};   // x
struct arg_oct {};   // o
struct arg_char {};  // c
struct arg_text {};  // s
struct arg_real {};  // f (also e, g)

// Whether an argument of type T (references and cv removed) may fill a
// directive of kind K:
//   integer directives (d u x o): any integer but bool and plain char, or an
//     unscoped enumeration (a character belongs to %c or %s);
//   %c: any integer but bool (a char, or an int holding the character);
//   %s: a text: const char*, a char array, std::string, std::string_view;
//   %f: a floating-point number.
template <class K, class T>
inline constexpr bool msg_arg_fits = false;

namespace msg_id_detail {
template <class T>
inline constexpr bool integer_number = (std::is_integral_v<T> && !std::is_same_v<T, bool> &&
                                        !std::is_same_v<T, char>) ||
                                       (std::is_enum_v<T> && std::is_convertible_v<T, int>);
template <class T>
inline constexpr bool character = std::is_integral_v<T> && !std::is_same_v<T, bool>;
template <class T>
inline constexpr bool text =
    !std::is_same_v<T, std::nullptr_t> && std::is_convertible_v<const T&, std::string_view>;
}  // namespace msg_id_detail

template <class T>
inline constexpr bool msg_arg_fits<arg_int, T> = msg_id_detail::integer_number<T>;
template <class T>
inline constexpr bool msg_arg_fits<arg_uint, T> = msg_id_detail::integer_number<T>;
template <class T>
inline constexpr bool msg_arg_fits<arg_hex, T> = msg_id_detail::integer_number<T>;
template <class T>
inline constexpr bool msg_arg_fits<arg_oct, T> = msg_id_detail::integer_number<T>;
template <class T>
inline constexpr bool msg_arg_fits<arg_char, T> = msg_id_detail::character<T>;
template <class T>
inline constexpr bool msg_arg_fits<arg_text, T> = msg_id_detail::text<T>;
template <class T>
inline constexpr bool msg_arg_fits<arg_real, T> = std::is_floating_point_v<T>;

// Which file a text lives in.
enum class msg_file { message, error };

// A text of file F whose directives take arguments of kinds K..., in order.
// Made by the generated header; code names the constants, never numbers.
template <msg_file F, class... K>
struct text_id {
  int number;

  friend constexpr bool operator==(const text_id&, const text_id&) = default;

  // Whether arguments of types A... fill the text: as many as its kinds, each
  // fitting its kind.
  template <class... A>
  static constexpr bool accepts() {
    if constexpr (sizeof...(A) != sizeof...(K)) {
      return false;
    } else {
      return (msg_arg_fits<K, std::remove_cvref_t<A>> && ...);
    }
  }
};

template <class... K>
using message_id = text_id<msg_file::message, K...>;
template <class... K>
using error_id = text_id<msg_file::error, K...>;

// No message: for the calls whose text may be left out (a point input or a
// text prompt without a prompt text). The catalogue keeps message number 0
// free for it.
inline constexpr message_id<> MSG_NONE{0};

// Whether id type Id is filled by arguments of types A... (the constraint of
// every call that formats a text).
template <class Id, class... A>
concept text_id_accepts = Id::template accepts<A...>();
