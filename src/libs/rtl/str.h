// In-place operations on zero-terminated byte strings, and memory moves.
//
// Blanks are the space and the tab. Case mapping is ASCII only: names are
// matched that way, and bytes above 127 pass through unchanged.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Copies at most size - 1 characters of src and always terminates. Size 1
// writes only the terminator; size 0 writes nothing. A null src copies "".
char* str_copy(char* dst, const char* src, size_t size);
template <size_t N>
char* str_copy(char (&dst)[N], const char* src) {
  return str_copy(dst, src, N);
}

// Moves the whole string one place right and puts c in front. The caller
// guarantees room; new code uses str_insert_char_n.
char* str_insert_char(char* s, char c);
// Bounded form: s lives in a buffer of `size` bytes; a character that would
// no longer fit drops off the end (the text stays terminated within size).
char* str_insert_char_n(char* s, size_t size, char c);

// Puts t in front of s (nothing when t is empty). The caller guarantees room;
// new code uses str_prepend_n.
char* str_prepend(char* s, const char* t);
// Bounded form: the result is cut to size - 1 characters.
char* str_prepend_n(char* s, size_t size, const char* t);

// n copies of c and a terminator; nothing at all is written when n < 1.
char* str_fill(char* buffer, int n, char c);

// Every ASCII letter to upper case.
char* str_upper(char* s);
// Every ASCII letter to lower case.
char* str_lower(char* s);
// ASCII case mapping of one byte.
inline char chr_upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
inline char chr_lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
inline bool chr_is_blank(char c) { return c == ' ' || c == '\t'; }

// Leading and trailing blanks removed; the rest moved to the start.
char* str_trim(char* s);
// Trailing blanks removed.
char* str_trim_right(char* s);
// The first character that is not a blank.
char* str_skip_blanks(char* s);
const char* str_skip_blanks(const char* s);

// A shorter string is padded with spaces to `width`; a longer one is left as
// it is. The buffer holds width + 1 bytes.
char* str_pad_right(char* s, int width);
// A shorter string moves right behind leading spaces; every string is then
// terminated at `width` (a longer one is cut). The buffer holds width + 1 bytes.
char* str_right_justify(char* s, int width);
// A string shorter than `width` is completed with `fill`: mode 0 behind,
// mode 1 in front, mode 2 half in front (the smaller half when odd) and the
// rest behind; any other mode only terminates at the width. A string at least
// as long as the width is unchanged. The buffer holds width + 1 bytes.
char* str_justify(char* s, int width, int mode, char fill);

// Position of the first c in s, -1 when there is none (c = 0 gives the length).
int str_index(char c, const char* s);

// Texts for people outside the program: the engine's 8-bit texts are
// Latin-1; the result is the same characters in UTF-8.
std::string str_latin1_to_utf8(std::string_view s);
// A text quoted in a message: every byte that shows nothing (0..31, 127 and
// the Latin-1 controls 128..159) written as "\xNN", so that a name with an
// invisible byte does not look like another name. The result holds at most
// `max` characters of the text (an escape counts 4 and is never split); a
// longer text is cut there and "..." follows.
std::string str_printable(std::string_view s, size_t max = std::string_view::npos);
// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool str_utf8_valid(std::string_view s);

// Overlapping move of n bytes.
void mem_move(void* dst, const void* src, size_t n);
// n bytes set to `byte`.
void mem_fill(void* buffer, int byte, size_t n);

// Joins a directory and a relative path, resolving the components "." and
// ".." of the relative part: "." is dropped, ".." removes the last component
// (never the root or a drive such as "C:"). Any other component, dotted
// names included, is appended. One '/' stands between components; '\' and
// '/' are both accepted in either part, and the result is written with '/'.
// A separator at the end of the relative part is kept (as '/'). An empty
// directory gives the relative part alone (never a root).
std::string path_join_dir(std::string_view dir, std::string_view rel);
// The same into a buffer of `size` bytes; returns the end of dst (its
// terminator), or null with dst = "" when the result does not fit.
char* path_join_dir(char* dst, size_t size, const char* dir, const char* rel);
template <size_t N>
char* path_join_dir(char (&dst)[N], const char* dir, const char* rel) {
  return path_join_dir(dst, N, dir, rel);
}

// Splits a command text into words as a POSIX shell splits them, without
// running one and without any expansion: blanks, tabs and line ends
// separate words; single quotes keep everything up to the next single
// quote; double quotes keep everything but a backslash before '$', '`',
// '"', '\\' or a line end; outside quotes a backslash keeps the next
// character. False (and *words empty) for an unclosed quote or a backslash
// at the end.
bool str_split_words(std::string_view text, std::vector<std::string>* words);
