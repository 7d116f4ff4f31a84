/*
 * Edits zero-terminated strings in the caller's buffer and builds new std::string results for
 * encodings, paths and command words. The in-place functions allocate nothing, and those that
 * shift text use memmove because source and target overlap. The path functions cut both parts into
 * views of the caller's text and resolve them on a stack of components; the buffer form wraps the
 * string form. UTF-8 checking and word splitting are forward scans that return false at the first
 * error.
 */
#include "libs/rtl/str.h"

#include <cstdint>
#include <cstring>
#include <vector>

char* str_copy(char* dst, const char* src, size_t size) {
  if (size == 0) return dst;
  size_t i = 0;
  if (src) {
    // The bound i + 1 < size keeps one byte for the terminator: with size 4 and "abcdef", i stops
    // at 3 and dst holds "abc".
    for (; i + 1 < size && src[i]; ++i) dst[i] = src[i];
  }
  dst[i] = 0;
  return dst;
}

char* str_insert_char(char* s, char c) {
  size_t n = std::strlen(s);
  // The move of n + 1 bytes takes the terminator along, so the buffer needs n + 2 bytes.
  std::memmove(s + 1, s, n + 1);
  s[0] = c;
  return s;
}

char* str_insert_char_n(char* s, size_t size, char c) {
  if (size == 0) return s;
  if (size == 1) {
    s[0] = 0;
    return s;
  }
  size_t n = strnlen(s, size - 1);
  // With size 4 and "abc", n drops from 3 to 2, so c, "ab" and the terminator fill the four bytes.
  // Size 1 has returned above, so size - 2 cannot wrap.
  if (n + 1 > size - 1) n = size - 2;  // the last character drops off
  std::memmove(s + 1, s, n);
  s[0] = c;
  s[n + 1] = 0;
  return s;
}

char* str_prepend(char* s, const char* t) {
  size_t k = t ? std::strlen(t) : 0;
  if (k == 0) return s;
  size_t n = std::strlen(s);
  // The old text has to move away before t is copied over its start. t must not lie inside s,
  // since memcpy allows no overlap.
  std::memmove(s + k, s, n + 1);
  std::memcpy(s, t, k);
  return s;
}

char* str_prepend_n(char* s, size_t size, const char* t) {
  if (size == 0) return s;
  size_t room = size - 1;
  size_t n = strnlen(s, room);
  size_t k = t ? std::strlen(t) : 0;
  if (k == 0) {
    s[n] = 0;
    return s;
  }
  // Here t alone fills the buffer and nothing of s survives. Past this test k is below room, so
  // room - k cannot wrap.
  if (k >= room) {
    std::memcpy(s, t, room);
    s[room] = 0;
    return s;
  }
  // With size 8, room is 7: "xyz" in front of "abcde" keeps the smaller of 5 and 7 - 3 = 4
  // characters, giving "xyzabcd".
  size_t keep = n < room - k ? n : room - k;
  std::memmove(s + k, s, keep);
  std::memcpy(s, t, k);
  s[k + keep] = 0;
  return s;
}

char* str_fill(char* buffer, int n, char c) {
  if (n < 1) return buffer;
  std::memset(buffer, static_cast<unsigned char>(c), static_cast<size_t>(n));
  // The terminator goes to index n, so the buffer needs n + 1 bytes.
  buffer[n] = 0;
  return buffer;
}

char* str_upper(char* s) {
  for (char* p = s; *p; ++p) *p = chr_upper(*p);
  return s;
}

char* str_lower(char* s) {
  for (char* p = s; *p; ++p) *p = chr_lower(*p);
  return s;
}

char* str_trim(char* s) {
  char* p = s;
  while (chr_is_blank(*p)) ++p;
  size_t n = std::strlen(p);
  while (n > 0 && chr_is_blank(p[n - 1])) --n;
  // p points into s, so the ranges may overlap. A text of blanks only arrives with n = 0 and
  // becomes empty.
  std::memmove(s, p, n);
  s[n] = 0;
  return s;
}

char* str_trim_right(char* s) {
  size_t n = std::strlen(s);
  while (n > 0 && chr_is_blank(s[n - 1])) --n;
  s[n] = 0;
  return s;
}

char* str_skip_blanks(char* s) {
  while (chr_is_blank(*s)) ++s;
  return s;
}

const char* str_skip_blanks(const char* s) {
  while (chr_is_blank(*s)) ++s;
  return s;
}

char* str_pad_right(char* s, int width) {
  int n = static_cast<int>(std::strlen(s));
  if (n < width) {
    std::memset(s + n, ' ', static_cast<size_t>(width - n));
    s[width] = 0;
  }
  return s;
}

char* str_right_justify(char* s, int width) {
  if (width < 0) width = 0;
  int n = static_cast<int>(std::strlen(s));
  if (n < width) {
    std::memmove(s + (width - n), s, static_cast<size_t>(n));
    std::memset(s, ' ', static_cast<size_t>(width - n));
  }
  s[width] = 0;
  return s;
}

char* str_justify(char* s, int width, int mode, char fill) {
  if (width < 0) width = 0;
  int n = static_cast<int>(std::strlen(s));
  if (n >= width) return s;
  int pad = width - n;
  switch (mode) {
    case 0:
      std::memset(s + n, fill, static_cast<size_t>(pad));
      break;
    case 1:
      std::memmove(s + pad, s, static_cast<size_t>(n));
      std::memset(s, fill, static_cast<size_t>(pad));
      break;
    case 2: {
      // An odd pad puts the extra fill behind: "ab" in width 5 has pad 3, so one fill goes in
      // front and two go after the text.
      int front = pad / 2;
      std::memmove(s + front, s, static_cast<size_t>(n));
      std::memset(s, fill, static_cast<size_t>(front));
      std::memset(s + front + n, fill, static_cast<size_t>(pad - front));
      break;
    }
    default:
      break;
  }
  s[width] = 0;
  return s;
}

int str_index(char c, const char* s) {
  for (int i = 0;; ++i) {
    // The match is tested before the end of the string, so that c = 0 finds the terminator and
    // returns the length.
    if (s[i] == c) return i;
    if (s[i] == 0) return -1;
  }
}

std::string str_latin1_to_utf8(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x80) {
      out.push_back(ch);
    } else {
      // The top two bits go into the lead byte and the lower six into the second: 0xE9 becomes
      // 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

std::string str_printable(std::string_view s, size_t max) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    const bool invisible = c < 0x20 || (c >= 0x7F && c < 0xA0);
    // The full cost is checked before anything is added. With max 5, "abc" followed by a byte 0x01
    // would need 3 + 4 = 7, so the result is "abc..."; the dots do not count towards max.
    if (out.size() + (invisible ? 4 : 1) > max) return out + "...";
    if (invisible) {
      out += "\\x";
      out.push_back(digits[c >> 4]);
      out.push_back(digits[c & 15]);
    } else {
      out.push_back(ch);
    }
  }
  return out;
}

bool str_utf8_valid(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int more = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if (c >= 0xC2 && c <= 0xDF) {
      // Lead bytes 0xC0 and 0xC1 are refused because they could only start overlong forms of
      // values below 0x80.
      more = 1;
      cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
      more = 2;
      cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
      more = 3;
      cp = c & 0x07;
    } else {
      return false;
    }
    // i still points at the lead byte, so more + 1 bytes have to remain; this keeps s[i + k] in
    // range below.
    if (s.size() - i <= static_cast<size_t>(more)) return false;  // cut short
    for (int k = 1; k <= more; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // Well-shaped sequences can still encode forbidden values: 0xE0 0x80 0x80 yields 0, overlong
    // in three bytes, and 0xED 0xA0 0x80 yields the surrogate 0xD800.
    if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (more == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
      return false;
    i += static_cast<size_t>(more) + 1;
  }
  return true;
}

void mem_move(void* dst, const void* src, size_t n) {
  // A zero count skips the call, so null pointers are allowed together with n = 0.
  if (n) std::memmove(dst, src, n);
}

void mem_fill(void* buffer, int byte, size_t n) {
  if (n) std::memset(buffer, byte & 0xFF, n);
}

namespace {

bool is_sep(char c) { return c == '/' || c == '\\'; }

// Splits a path at its separators (either kind); empty components are dropped.
void split_components(std::string_view p, std::vector<std::string_view>& out) {
  size_t i = 0;
  while (i < p.size()) {
    while (i < p.size() && is_sep(p[i])) ++i;
    size_t j = i;
    while (j < p.size() && !is_sep(p[j])) ++j;
    // The pieces are views into p and stay valid only as long as its text does.
    if (j > i) out.push_back(p.substr(i, j - i));
    i = j;
  }
}

bool is_drive(std::string_view c) {
  return c.size() == 2 && c[1] == ':' &&
         ((c[0] >= 'A' && c[0] <= 'Z') || (c[0] >= 'a' && c[0] <= 'z'));
}

}  // namespace

std::string path_join_dir(std::string_view dir, std::string_view rel) {
  // Both separators are read; paths are written with '/'.
  const char sep = '/';

  // The fixed head of the result: a root separator and/or a drive, which ".."
  // never removes.
  std::string head;
  bool rooted = !dir.empty() && is_sep(dir[0]);
  std::vector<std::string_view> comps;
  split_components(dir, comps);
  size_t fixed = 0;  // leading ".." components of a relative result
  if (rooted) head.push_back(sep);
  if (!comps.empty() && is_drive(comps[0])) {
    head.append(comps[0]);
    // The drive moves from the components into head, where ".." cannot pop it.
    comps.erase(comps.begin());
    rooted = true;
    head.push_back(sep);
  }
  // Resolve "." and ".." within the directory itself as well.
  std::vector<std::string_view> out;
  auto push = [&](std::string_view c) {
    if (c == ".") return;
    if (c == "..") {
      // Only entries above the ".." components kept at the bottom can be popped. For dir "a" and
      // rel "../../b", the first ".." removes "a", the second is kept and sets fixed to 1, and the
      // result is "../b".
      if (out.size() > fixed) {
        out.pop_back();
        return;
      }
      if (rooted) return;  // ".." of a root stays at the root
      out.push_back(c);
      fixed = out.size();
      return;
    }
    out.push_back(c);
  };
  for (auto c : comps) push(c);
  std::vector<std::string_view> rc;
  // A separator at the front of rel makes no root: "/b" joined to "a" gives "a/b".
  split_components(rel, rc);
  for (auto c : rc) push(c);

  std::string result = head;
  for (size_t i = 0; i < out.size(); ++i) {
    if (i) result.push_back(sep);
    result.append(out[i]);
  }
  // A drive alone is written without a separator after it ("C:").
  if (out.empty() && head.size() > 1 && head.back() == sep) result.pop_back();
  // Without the test for an empty result, an empty dir joined with "./" would turn into the root
  // "/".
  if (!rel.empty() && is_sep(rel.back()) && !result.empty() && !is_sep(result.back()))
    result.push_back(sep);
  return result;
}

char* path_join_dir(char* dst, size_t size, const char* dir, const char* rel) {
  if (size == 0) return nullptr;
  // The result is built aside, so dst may be the same buffer as dir or rel; when it does not fit,
  // that input is emptied too.
  std::string r = path_join_dir(std::string_view(dir ? dir : ""), std::string_view(rel ? rel : ""));
  if (r.size() + 1 > size) {
    dst[0] = 0;
    return nullptr;
  }
  std::memcpy(dst, r.c_str(), r.size() + 1);
  return dst + r.size();
}

bool str_split_words(std::string_view text, std::vector<std::string>* words) {
  words->clear();
  auto fail = [words] {
    words->clear();
    return false;
  };
  std::string word;
  bool in_word = false;  // a word has begun (an empty quoted word counts)
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i++];
    if (c == ' ' || c == '\t' || c == '\n') {
      if (in_word) words->push_back(word);
      word.clear();
      in_word = false;
    } else if (c == '\\') {
      if (i == text.size()) return fail();
      const char next = text[i++];
      // A joined line leaves in_word as it was, so the join neither ends a word nor starts one.
      if (next != '\n') {  // a backslash before a line end joins the lines
        word += next;
        in_word = true;
      }
    } else if (c == '\'') {
      const size_t end = text.find('\'', i);
      if (end == std::string_view::npos) return fail();
      // Quoted text is added to the word in progress, so a'b c'd becomes the single word "ab cd".
      word.append(text.substr(i, end - i));
      in_word = true;
      i = end + 1;
    } else if (c == '"') {
      in_word = true;
      for (;;) {
        if (i == text.size()) return fail();
        const char d = text[i++];
        if (d == '"') break;
        // Before any other character the backslash itself is kept. As the last byte of the text it
        // is kept too, and the next pass fails for the unclosed quote.
        if (d == '\\' && i < text.size() &&
            std::string_view("$`\"\\\n").find(text[i]) != std::string_view::npos) {
          const char e = text[i++];
          if (e != '\n') word += e;
          continue;
        }
        word += d;
      }
    } else {
      word += c;
      in_word = true;
    }
  }
  // The last word has no separator behind it to store it.
  if (in_word) words->push_back(word);
  return true;
}
