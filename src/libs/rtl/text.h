// Small text routines: joining, comparing, searching, a field tokenizer,
// number parsing with the shared parse status, and the inert attribute word
// of the status line's text window.
//
// Every routine works on zero-terminated byte strings. A routine that may
// make its result longer than its input takes the size of the destination
// and refuses (without writing a cut result) when the result does not fit.
#pragma once

#include <cstddef>
#include <cstdint>

// dst = a followed by b, in a buffer of `size` bytes. dst may be the same
// buffer as a (or b). Returns dst, or null when the result does not fit
// (dst is then left as it was).
char* str_concat(char* dst, const char* a, const char* b, size_t size);
template <size_t N>
char* str_concat(char (&dst)[N], const char* a, const char* b) {
  return str_concat(dst, a, b, N);
}

// 1 when the texts are equal, else 0.
int str_eq(const char* a, const char* b);

// Index of the first character of s that belongs to set; -1 when there is
// none (and for an empty s).
int str_find_any(const char* set, const char* s);

// Removes the first n characters of s in place (s becomes empty when n is
// not below its length; n below 1 changes nothing). Returns s.
char* str_delete_front(char* s, int n);

// Takes the next field of a separated line. s is trimmed at both ends; the
// field is s up to its first character that belongs to `separators`, trimmed
// at its end; the field and that separator are removed from s, which is
// trimmed again. Without a separator the field is all of s and s becomes
// empty. The separator that ended the field (0 when there was none) is kept
// for str_field_sep.
// Returns 0; -1 when s is empty (the field is then empty and the separator
// 0); -2 when the field does not fit the `field_size` bytes of `field` (the
// field is consumed from s all the same; `field` receives its first
// field_size - 1 characters so that the caller can name it in its error).
int str_next_field(char* field, char* s, const char* separators, size_t field_size);
template <size_t N>
int str_next_field(char (&field)[N], char* s, const char* separators) {
  return str_next_field(field, s, separators, N);
}
// The separator that ended the last field of str_next_field, 0 for none.
int str_field_sep();

// Number parsing that records its status in the shared parse status
// (num_parse_digits, num_parse_whole, num_parse_failed of libs/rtl/num.h).
// Leading blanks are skipped.
// Optional sign and decimal digits; the value wraps modulo 2^32.
int32_t str_to_int(const char* s);
// Optional "0x" or "0X", then the digits 0-9, a-f, A-F; wraps modulo 2^32.
uint32_t str_to_hex(const char* s);
// Optional sign, digits with at most one '.', optional exponent ('e' or 'E',
// optional sign, digits). An exponent letter without digits marks the parse
// as failed, and so does a value too large for a double (the value is then 0).
double str_to_dbl(const char* s);

// Attribute word of the status line's text window. The status writers set
// and restore it around their output; nothing else reads it.
// Sets the word to v and returns the old word.
int win_attr_set(int v);
// Clears the bits and returns the old word.
int win_attr_clear(int bits);
// Update hook of the text-window layer; does nothing (report writers call it
// with their title).
void win_update(const char* title = nullptr);
