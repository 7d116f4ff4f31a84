// Numbers to text and text to numbers.
//
// Integers are written in any base from 8 to 36 with capital letters for the
// digit values 10 and up. Doubles are written by an own digit generator that
// works on the exact binary value: the last digit is rounded to the nearest,
// an exact tie away from zero (0.125 with two decimals gives 0.13, -2.5 with
// none gives -3.), and a value whose binary form lies below a tie rounds down
// (0.15 is 0.1499999999999999944... and gives 0.1 with one decimal). Decimal
// text is read back with a small status (digits read, failed, whole) that the
// field readers consult after each number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Room for any integer text with its terminator: a 64-bit value needs at most
// 22 digits (base 8) and a sign; a 32-bit value at most 11 digits and a sign.
constexpr size_t NUM_TEXT_MAX = 24;

// Integers to text. Each writes a terminated text (at most 12 bytes for the
// 32-bit forms) into buffer and returns buffer. Bases outside 8..36 are
// written in base 10.
char* u32_digits(char* buffer, uint32_t value, int base);
char* u32_to_str(char* buffer, uint32_t value, int base);
// '-' and the digits of the magnitude (INT32_MIN works).
char* i32_to_str(char* buffer, int32_t value, int base);
// The digits of the low 16 bits of value.
char* u16_to_str(char* buffer, uint32_t value, int base);
// The low 16 bits of value as a signed number.
char* i16_to_str(char* buffer, int32_t value, int base);
// 64-bit forms (the formatter's 64-bit arguments); NUM_TEXT_MAX bytes.
char* u64_to_str(char* buffer, uint64_t value, int base);
char* i64_to_str(char* buffer, int64_t value, int base);

// Doubles to text. style 'E', 'F' or 'G' in either case; a precision below 0
// counts as 0 and one above FLT_MAX_PRECISION as that maximum.
//   E: 0.ddd (p digits) E+xx;  F: fixed with p decimals;  G: E form when the
//   decimal exponent (value = 0.ddd x 10^e) is above 5, else F form.
// Infinities give "INF" / "-INF", a NaN gives "NAN". Any other style is F.
constexpr int FLT_MAX_PRECISION = 100;
std::string flt_to_string(double value, int style, int precision);
// Into a buffer of `size` bytes, cut to fit (always terminated).
char* flt_to_str_n(char* buffer, size_t size, double value, int style, int precision);
template <size_t N>
char* flt_to_str(char (&buffer)[N], double value, int style, int precision) {
  return flt_to_str_n(buffer, N, value, style, precision);
}

// For 0 <= x < 10 (meant for 0.1 <= x < 1): writes n + 1 digits, the units
// digit of x and its first n fraction digits, the last rounded by the next
// digit (5 and up goes up; carries run left and may make the units digit 1).
// Other x give n + 1 zeros. The buffer holds n + 2 bytes; n below 0 counts 0.
char* flt_digits(char* buffer, double x, int n);
// x times base to the power n, by repeated squaring (division for negative n).
double flt_pow_scale(double x, int n, double base);
// Estimate of the decimal exponent e of x > 0 (x < 10^e, usually x >= 10^(e-1)).
int flt_dec_exponent(double x);

// Text to integers. Resets the status, skips blanks, accepts '-' or '+' when
// is_signed, reads digits (0-9, and letters for bases above 10) of the base
// (2..36, others count as 10), negates after '-', records the end status and
// moves *pos to the first character not used. Values wrap modulo 2^32 (no
// overflow check); the result is the 32-bit pattern, to be read as int32_t
// for a signed parse.
uint32_t num_parse(const char** pos, int base, int is_signed);
// Signed and unsigned decimal parse of a whole text.
int32_t str_to_i32(const char* text);
uint32_t str_to_u32(const char* text);

// Status of the last parse.
// Nonzero when only blanks (or nothing) follow the number.
int num_parse_whole();
// Digits read.
int num_parse_digits();
// Nonzero when the parse failed (no digit read, or marked by num_parse_fail).
int num_parse_failed();
// The first character not used by the last parse (null before any parse).
const char* num_parse_end_pos();

// The status steps, for readers that scan numbers themselves: reset clears
// it; fail marks the parse as failed; count counts one digit; end records
// the end position (failed when no digit was counted, whole when only blanks
// follow it).
void num_parse_reset();
void num_parse_fail();
void num_parse_count();
void num_parse_end(const char* pos);
