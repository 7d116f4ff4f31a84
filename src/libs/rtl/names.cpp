#include "libs/rtl/names.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "libs/rtl/num.h"
#include "libs/rtl/str.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Where name_split cuts a name (indices into the name trimmed at its end).
struct name_cut {
  size_t len = 0;         // length of the trimmed name
  bool trailing = false;  // the name has a trailing number
  // Without a trailing number: [0, lead) leading digits, [lead, len) the rest.
  size_t lead = 0;
  // With one: [0, start) text, [start, main_end) the main number, then the
  // '/' group or the trailing letter up to len.
  size_t start = 0;
  size_t main_end = 0;
};

name_cut cut_name(const char* s) {
  name_cut c;
  size_t len = strlen(s);
  while (len > 0 && chr_is_blank(s[len - 1])) --len;
  c.len = len;
  while (c.lead < len && is_digit(s[c.lead])) ++c.lead;
  if (len == 0) return c;

  const char last = s[len - 1];
  // A single letter after a number that is not the name's leading number
  // ("U12A", but not "1A" or "12A").
  const bool letter_after_number =
      is_letter(last) && len >= 2 && is_digit(s[len - 2]) && len - c.lead >= 2;
  if (!is_digit(last) && !letter_after_number) return c;

  c.trailing = true;
  const size_t last_digit = letter_after_number ? len - 2 : len - 1;
  size_t start = last_digit;
  while (start > 0 && (is_digit(s[start - 1]) || s[start - 1] == '/')) --start;
  // The number starts with a digit: a '/' in front of it belongs to the text.
  while (s[start] == '/') ++start;
  size_t main_end = start;
  while (main_end <= last_digit && s[main_end] != '/') ++main_end;
  c.start = start;
  c.main_end = main_end;
  return c;
}

bool put(char* dst, size_t size, const std::string& text) {
  if (text.size() + 1 > size) return false;
  memcpy(dst, text.data(), text.size());
  dst[text.size()] = 0;
  return true;
}

void pad_to(std::string& s, size_t width) {
  if (s.size() < width) s.append(width - s.size(), ' ');
}

// Shift-and search for a piece of a wildcard pattern ('?' any character, no
// '*') in text[from, to): the first position where it matches, or -1.
// Time: (to - from) x words, with one 64-bit word per 64 pattern characters.
long find_piece(const unsigned char* text, size_t from, size_t to, const unsigned char* piece,
                size_t len) {
  if (len == 0) return static_cast<long>(from);
  if (to < from || to - from < len) return -1;
  const size_t words = (len + 63) / 64;
  // masks[c * words + w]: bit j of word w set when piece[64 w + j] matches c.
  std::vector<uint64_t> masks(256 * words, 0);
  for (size_t j = 0; j < len; ++j) {
    const uint64_t bit = uint64_t{1} << (j % 64);
    const size_t w = j / 64;
    if (piece[j] == '?') {
      for (int c = 0; c < 256; ++c) masks[c * words + w] |= bit;
    } else {
      masks[piece[j] * words + w] |= bit;
    }
  }
  std::vector<uint64_t> state(words, 0);
  const size_t top_word = (len - 1) / 64;
  const uint64_t top_bit = uint64_t{1} << ((len - 1) % 64);
  for (size_t i = from; i < to; ++i) {
    const uint64_t* m = &masks[text[i] * words];
    uint64_t carry = 1;  // a match may start at every position
    for (size_t w = 0; w < words; ++w) {
      const uint64_t next_carry = state[w] >> 63;
      state[w] = ((state[w] << 1) | carry) & m[w];
      carry = next_carry;
    }
    if (state[top_word] & top_bit) return static_cast<long>(i + 1 - len);
  }
  return -1;
}

// Compares text[0, len) with a star-free piece; 0 or the difference of the
// first mismatching characters.
int piece_cmp(const unsigned char* text, const unsigned char* piece, size_t len) {
  for (size_t i = 0; i < len; ++i) {
    if (piece[i] != '?' && text[i] != piece[i]) return int{text[i]} - int{piece[i]};
  }
  return 0;
}

}  // namespace

char* name_normalize(char* s) {
  if (!s) return s;
  str_trim(s);
  for (char* p = s; *p; ++p) {
    if (chr_is_blank(*p)) {
      *p = '_';
    } else if (*p == ',') {
      *p = '.';
    }
  }
  return str_upper(s);
}

int name_split_digits(char* prefix, char* suffix, const char* s, size_t size) {
  if (!s) s = "";
  const size_t len = strlen(s);
  size_t split = 0;
  for (size_t i = 0; i < len; ++i) {
    if (!is_digit(s[i]) && !chr_is_blank(s[i])) split = i + 1;
  }
  const std::string pre(s, split);
  const std::string suf(s + split, len - split);
  if (!put(prefix, size, pre) || !put(suffix, size, suf)) {
    if (size > 0) prefix[0] = suffix[0] = 0;
    return -1;
  }
  return static_cast<int>(suf.size()) + 1;
}

int name_split(const char* s, char* first, char* second, size_t size) {
  if (!s) s = "";
  const name_cut c = cut_name(s);
  std::string a, b;
  if (!c.trailing) {
    a.assign(s, c.lead);
    b.assign(s + c.lead, c.len - c.lead);
  } else {
    a.assign(s, c.start);
    b.assign(s + c.start, c.main_end - c.start);
    // The main number padded to one less than the index where it ends, then
    // the '/' group or trailing letter, the whole padded to that index + 2.
    pad_to(b, c.main_end - 1);
    b.append(s + c.main_end, c.len - c.main_end);
    pad_to(b, c.main_end + 2);
  }
  if (!put(first, size, a) || !put(second, size, b)) {
    if (size > 0) first[0] = second[0] = 0;
    return -1;
  }
  return 0;
}

void name_parts_order(const char* first, const char* second, const char** text,
                      const char** number) {
  if (!first) first = "";
  if (!second) second = "";
  const char* t;
  const char* n;
  if (!second[0]) {
    if (is_digit(first[0])) {
      n = first;
      t = second;
    } else {
      t = first;
      n = second;
    }
  } else if (is_digit(second[0])) {
    n = second;
    t = first;
  } else {
    n = first;
    t = second;
  }
  if (text) *text = t;
  if (number) *number = n;
}

int name_increment(char* s, int n, size_t size) {
  if (!s) return -1;
  const name_cut c = cut_name(s);
  // The digits of the number part: [from, to) of the trimmed name; a name
  // without a number gets one appended.
  size_t from, to;
  if (c.trailing) {
    from = c.start;
    to = c.main_end;
  } else {
    from = 0;
    to = c.lead;
    if (to == 0) from = to = c.len;
  }
  const std::string digits(s + from, to - from);
  const uint32_t value =
      static_cast<uint32_t>(str_to_i32(digits.c_str())) + static_cast<uint32_t>(n);
  char number[NUM_TEXT_MAX];
  i32_to_str(number, static_cast<int32_t>(value), 10);

  std::string result(s, from);
  result += number;
  result.append(s + to, c.len - to);
  if (result.size() + 1 > size) return -1;
  memcpy(s, result.data(), result.size());
  s[result.size()] = 0;
  return 0;
}

int name_next(char* s, size_t size) { return name_increment(s, 1, size); }

int str_wildcmp(const char* text, const char* pattern) {
  if (!text) text = "";
  if (!pattern) pattern = "";
  const auto* t = reinterpret_cast<const unsigned char*>(text);
  const auto* p = reinterpret_cast<const unsigned char*>(pattern);
  const size_t tn = strlen(text);
  const size_t pn = strlen(pattern);

  const unsigned char* star = static_cast<const unsigned char*>(memchr(p, '*', pn));
  if (!star) {
    // No star: the lengths must agree and every character match.
    const size_t n = tn < pn ? tn : pn;
    const int d = piece_cmp(t, p, n);
    if (d) return d;
    if (tn != pn) return tn > pn ? int{t[n]} : -int{p[n]};
    return 0;
  }

  // Pieces between stars: the first must match the start of the text, the
  // last its end, and the ones between are found leftmost, in order, in what
  // lies between (the leftmost choice never loses a match).
  const size_t head = static_cast<size_t>(star - p);
  size_t last_star = pn - 1;
  while (p[last_star] != '*') --last_star;
  const size_t tail = pn - last_star - 1;
  if (head > tn) {
    const int d = piece_cmp(t, p, tn);
    return d ? d : -int{p[tn]};
  }
  if (const int d = piece_cmp(t, p, head)) return d;
  if (head + tail > tn) return 1;
  if (piece_cmp(t + tn - tail, p + last_star + 1, tail)) return 1;

  size_t pos = head;
  const size_t limit = tn - tail;
  size_t i = head + 1;
  while (i <= last_star) {
    size_t j = i;
    while (j < last_star && p[j] != '*') ++j;
    const size_t len = j - i;
    if (len > 0) {
      const long at = find_piece(t, pos, limit, p + i, len);
      if (at < 0) return 1;
      pos = static_cast<size_t>(at) + len;
    }
    i = j + 1;
  }
  return 0;
}
