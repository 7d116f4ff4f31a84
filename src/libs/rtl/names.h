// Reference names (U12, 12AB, R1/2): splitting into text and number parts,
// counting the number up, normalising, and a wildcard compare.
//
// A routine that writes into a caller's buffer takes its size and refuses
// (result -1) when the result does not fit; the templates take the size of
// an array argument.
#pragma once

#include <cstddef>

// Trims both ends, turns blanks (space, tab) into '_' and ',' into '.', and
// upper-cases ASCII letters, in place. Returns s.
char* name_normalize(char* s);

// Splits s just after its last character that is neither a digit nor a
// blank (at 0 when every character is one): prefix = s up to that point,
// suffix = the rest. Each of prefix and suffix has `size` bytes.
// Returns the length of the suffix + 1, or -1 (both empty) when a part does
// not fit. "R007" gives "R" and "007"; "JUMPER" gives "JUMPER" and "".
int name_split_digits(char* prefix, char* suffix, const char* s, size_t size);
template <size_t N>
int name_split_digits(char (&prefix)[N], char (&suffix)[N], const char* s) {
  return name_split_digits(prefix, suffix, s, N);
}

// Splits a reference-style name (trimmed at its end first) into a first and
// a second part; one of them is its number part, padded with blanks so that
// right-justified number parts line up by their main number:
//   "U12"  -> "U",  "12   "       "12AB" -> "12", "AB"
//   "U12A" -> "U",  "12A  "       "ABC"  -> "",   "ABC"
//   "R1/2" -> "R",  "1/2 "        "123"  -> "",   "123  "
//   "A1B"  -> "A",  "1B  "        "1A"   -> "1",  "A"
// A name ending in a letter has a trailing number with that letter ("U12A")
// only when the digit before the letter is not one of the name's leading
// digits ("1A" and "12AB" are a leading number and a text).
// Each of first and second has `size` bytes (strlen(s) + 3 always suffice).
// Returns 0, or -1 (both empty) when a part does not fit.
int name_split(const char* s, char* first, char* second, size_t size);
template <size_t N>
int name_split(const char* s, char (&first)[N], char (&second)[N]) {
  return name_split(s, first, second, N);
}

// Of the two parts of name_split, the number part is the one that starts
// with a digit: with an empty second part, first is the number when it
// starts with a digit (the text is then the empty second), else the text;
// when second starts with a digit it is the number and first the text;
// otherwise first is the number and second the text. text and number point
// at first or second.
void name_parts_order(const char* first, const char* second, const char** text,
                      const char** number);

// Adds n to the number of a name in place: U12 -> U13, 12AB -> 13AB,
// ABC -> ABC1 (a name without a number gets it appended), U12A -> U13A,
// R1/2 -> R2/2. Only the digits of the main number change; what follows
// them (a trailing letter, a '/' group) stays. s lives in a buffer of
// `size` bytes. Returns 0, or -1 (s unchanged) when the new name does not
// fit.
int name_increment(char* s, int n, size_t size);
template <size_t N>
int name_increment(char (&s)[N], int n) {
  return name_increment(s, n, N);
}
// name_increment(s, 1, size).
int name_next(char* s, size_t size);
template <size_t N>
int name_next(char (&s)[N]) {
  return name_increment(s, 1, N);
}

// 0 when text matches pattern: '?' matches any one character, '*' any run
// (also an empty one), other characters compare exactly (case-sensitive).
// Otherwise non-zero. Runs in time linear in the length of the text for
// pattern pieces (between stars) of up to 64 characters, and never
// backtracks exponentially.
int str_wildcmp(const char* text, const char* pattern);
