// The library's printf-like formatter.
//
// It differs from the C library's in ways the program's texts rely on:
//  - a directive is '%', then in this order: '-' (left) or '|' (centred),
//    ' ' or '+' (sign), '0' (pad with the fill character), a width, '.' and a
//    precision (a sign is accepted), an optional 'L' or 'l' (no effect), and
//    the conversion letter in either case;
//  - the width is a hard cut: a field never grows beyond it;
//  - %x gives capital hexadecimal digits; %e, %f and %g print
//    "See StrFmtFlts()" (floating point is formatted with flt_to_str);
//  - %P<char> makes <char> the fill character of the '0' flag. It is global
//    and stays for later directives of this and every later call, so a caller
//    that changes it should set it back;
//  - any other letter prints '%' and the letter, and takes no argument.
//
// Arguments are type-safe: the variadic forms pack them into an array of
// tagged values, and the formatter never reads past that array.
//  - A directive with no argument left converts to an empty text.
//  - Integers of any width convert by every integer directive (c d u o x);
//    32-bit values follow C's reading (an unsigned to %d reads as signed 32
//    bits, a signed to %u as unsigned 32 bits); 64-bit values print in full.
//  - A string given to c, d, u, o or x prints its text; a double given to
//    them prints its value truncated toward zero.
//  - An integer given to %s prints in decimal (a char as the character);
//    a double given to %s prints "See StrFmtFlts()".
//  - %e, %f and %g consume one argument of any kind.
//  - %s of a null pointer prints "".
// Output never exceeds the destination: at most size - 1 characters and a
// terminator.
//
// Formats are code or message texts, never outside data (names, paths):
// write such a text through "%s".
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

enum class fmt_kind : uint8_t { int32, uint32, int64, uint64, dbl, str, chr };

// One packed argument.
struct fmt_arg {
  fmt_kind kind;
  union {
    int64_t i;      // int32, int64, chr (the byte value 0..255)
    uint64_t u;     // uint32, uint64
    double d;       // dbl
    const char* s;  // str (may be null)
  };
  size_t len;  // str: the length, or FMT_NUL_TERMINATED
};
constexpr size_t FMT_NUL_TERMINATED = static_cast<size_t>(-1);

// An argument list (the counterpart of va_list).
struct fmt_args {
  const fmt_arg* data = nullptr;
  size_t count = 0;
};

template <class>
inline constexpr bool fmt_unsupported_type = false;

// The kind an argument of type T is packed as.
template <class T>
constexpr fmt_kind fmt_kind_of() {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, char>) {
    return fmt_kind::chr;
  } else if constexpr (std::is_same_v<U, bool>) {
    return fmt_kind::int32;
  } else if constexpr (std::is_enum_v<U>) {
    return fmt_kind_of<std::underlying_type_t<U>>();
  } else if constexpr (std::is_integral_v<U>) {
    if constexpr (std::is_signed_v<U>)
      return sizeof(U) <= 4 ? fmt_kind::int32 : fmt_kind::int64;
    else
      return sizeof(U) <= 4 ? fmt_kind::uint32 : fmt_kind::uint64;
  } else if constexpr (std::is_floating_point_v<U>) {
    return fmt_kind::dbl;
  } else if constexpr (std::is_same_v<U, std::nullptr_t> ||
                       std::is_convertible_v<const U&, const char*> ||
                       std::is_convertible_v<const U&, std::string_view>) {
    return fmt_kind::str;
  } else {
    static_assert(fmt_unsupported_type<T>, "unsupported formatter argument type");
    return fmt_kind::int32;
  }
}

// Packs one argument.
template <class T>
fmt_arg fmt_pack(const T& v) {
  using U = std::remove_cvref_t<T>;
  fmt_arg a{};
  a.kind = fmt_kind_of<T>();
  a.len = FMT_NUL_TERMINATED;
  if constexpr (std::is_same_v<U, char>) {
    a.i = static_cast<unsigned char>(v);
  } else if constexpr (std::is_same_v<U, bool>) {
    a.i = v ? 1 : 0;
  } else if constexpr (std::is_enum_v<U>) {
    return fmt_pack(static_cast<std::underlying_type_t<U>>(v));
  } else if constexpr (std::is_integral_v<U>) {
    if constexpr (std::is_signed_v<U>)
      a.i = static_cast<int64_t>(v);
    else
      a.u = static_cast<uint64_t>(v);
  } else if constexpr (std::is_floating_point_v<U>) {
    a.d = static_cast<double>(v);
  } else if constexpr (std::is_same_v<U, std::nullptr_t>) {
    a.s = nullptr;
  } else if constexpr (std::is_convertible_v<const U&, const char*>) {
    a.s = static_cast<const char*>(v);
  } else {
    std::string_view sv(v);
    a.s = sv.data();
    a.len = sv.size();
  }
  return a;
}

// The core: formats into dst (size bytes; nothing is written when size is 0).
char* str_vformat_n(char* dst, size_t size, const char* format, fmt_args args);
template <size_t N>
char* str_vformat(char (&dst)[N], const char* format, fmt_args args) {
  return str_vformat_n(dst, N, format, args);
}
// Into a string, at most 31999 characters.
std::string str_vformat_string(const char* format, fmt_args args);

template <class... A>
char* str_format_n(char* dst, size_t size, const char* format, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return str_vformat_n(dst, size, format, fmt_args{});
  } else {
    const fmt_arg packed[] = {fmt_pack(args)...};
    return str_vformat_n(dst, size, format, fmt_args{packed, sizeof...(A)});
  }
}
// The destination array's size bounds the output.
template <size_t N, class... A>
char* str_format(char (&dst)[N], const char* format, const A&... args) {
  return str_format_n(dst, N, format, args...);
}
template <class... A>
std::string str_format_string(const char* format, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return str_vformat_string(format, fmt_args{});
  } else {
    const fmt_arg packed[] = {fmt_pack(args)...};
    return str_vformat_string(format, fmt_args{packed, sizeof...(A)});
  }
}

// The same arguments formatted by C's printf rules, for texts written in
// them (the debug log):
//  - flags '-', '+', ' ', '#' and '0' in any order; a width is a minimum, so a
//    longer text is never cut; '*' as the width or the precision takes it
//    from the next argument (a negative width left-justifies, a negative
//    precision counts as none);
//  - the length modifiers hh, h, l, ll, j, z, t and L are accepted; hh and h
//    narrow an integer as C does, the others change nothing (the argument
//    carries its own width);
//  - the letters are d i u o x X c s e E f F g G a A and %, case-sensitive
//    (%x writes small hexadecimal digits, %X capitals); numbers are written
//    exactly as the C library writes them;
//  - any other letter (%n and %p among them) is written as it stands and
//    takes no argument.
// The argument kinds convert as for the library's rules: a string to a
// numeric directive prints its text, a double to an integer directive its
// value truncated toward zero, an integer to a float directive its value, an
// integer to %s its decimal text and a double to %s its %g text; a directive
// with no argument left converts to an empty text (padded to its width).
// The output is bounded by the destination like the library's.
char* str_vformat_c_n(char* dst, size_t size, const char* format, fmt_args args);
// Into a string, at most 31999 characters.
std::string str_vformat_c_string(const char* format, fmt_args args);
template <class... A>
char* str_format_c_n(char* dst, size_t size, const char* format, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return str_vformat_c_n(dst, size, format, fmt_args{});
  } else {
    const fmt_arg packed[] = {fmt_pack(args)...};
    return str_vformat_c_n(dst, size, format, fmt_args{packed, sizeof...(A)});
  }
}
template <class... A>
std::string str_format_c_string(const char* format, const A&... args) {
  if constexpr (sizeof...(A) == 0) {
    return str_vformat_c_string(format, fmt_args{});
  } else {
    const fmt_arg packed[] = {fmt_pack(args)...};
    return str_vformat_c_string(format, fmt_args{packed, sizeof...(A)});
  }
}

// Sets the fill character of the '0' flag (as %P does); returns the old one.
char str_format_fill_set(char fill);

// One directive as read from the format.
struct fmt_directive {
  char letter;     // the conversion letter as written (0 at the end of the format)
  char justify;    // '-' left, '|' centred, 0 right
  char sign;       // ' ' or '+', 0 when none
  bool zero_fill;  // the '0' flag
  int width;       // -1 when none
  int precision;   // -1 when none
};

// A per-directive conversion. It writes a terminated text of at most room - 1
// characters at out (room >= 1). *format is the format position after the
// letter; the hook may read further characters and advance it (never past
// the terminator). arg is the next unused argument, null when none is left.
// Returns the number of arguments used (0 or 1). The formatter then adds the
// sign and justifies the text as for a standard conversion.
using fmt_hook_fn = int (*)(void* context, const fmt_directive& dir, const char** format,
                            const fmt_arg* arg, char* out, size_t room);
// Replaces the per-directive conversion for the next formatting call only
// (formatting calls made by the hook itself use the standard conversion).
void str_format_hook_set(fmt_hook_fn fn, void* context = nullptr);
// The standard conversion, for hooks that hand letters back to it.
int fmt_convert_standard(const fmt_directive& dir, const char** format, const fmt_arg* arg,
                         char* out, size_t room);

// Checking a format against its arguments (message texts read from files).
// The kind each standard directive consumes: c chr, d int32, u o x uint32,
// s str, e f g dbl.
// Writes the kinds the directives of format consume, in order, into kinds
// (at most max); returns their number (which may exceed max).
size_t fmt_arg_kinds(const char* format, fmt_kind* kinds, size_t max);
// Whether an argument of kind `given` fits a directive wanting `wanted`:
// every integer kind fits every integer directive; strings only %s; doubles
// only %e, %f, %g.
bool fmt_kind_fits(fmt_kind wanted, fmt_kind given);
// 0 when every directive of format that takes an argument finds one of a
// fitting kind in sig (unused extra arguments are allowed); otherwise the
// number (from 1) of the first directive that does not.
int fmt_check(const char* format, const fmt_kind* sig, size_t n);
inline int fmt_check(const char* format, std::initializer_list<fmt_kind> sig) {
  return fmt_check(format, sig.begin(), sig.size());
}
// The same against the types of a call's arguments.
template <class... A>
int fmt_check_args(const char* format, const A&...) {
  if constexpr (sizeof...(A) == 0) {
    return fmt_check(format, nullptr, 0);
  } else {
    const fmt_kind sig[] = {fmt_kind_of<A>()...};
    return fmt_check(format, sig, sizeof...(A));
  }
}

// Back to the state at program start (tests call it between cases).
void fmt_reset();
