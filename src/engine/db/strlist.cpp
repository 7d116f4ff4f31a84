/*
 * Walks, searches and edits strings packed back to back in one caller-owned buffer, reaching a
 * string by stepping over those before it. The buffer holds no count, so n must match the strings
 * really stored, and the editing functions take their offsets from strlist_nth and strlist_size.
 */
#include "engine/db/strlist.h"

#include <cstring>

const char* strlist_nth(const char* list, int n) {
  for (int i = 0; i < n; ++i) list += std::strlen(list) + 1;
  return list;
}

char* strlist_nth(char* list, int n) {
  return const_cast<char*>(strlist_nth(static_cast<const char*>(list), n));
}

int strlist_find(const char* list, const char* text, int n) {
  if (!text) return -1;
  for (int i = 0; i < n; ++i) {
    if (std::strcmp(list, text) == 0) return i;
    list += std::strlen(list) + 1;
  }
  return -1;
}

size_t strlist_size(const char* list, int n) {
  if (n < 1) return 0;
  return static_cast<size_t>(strlist_nth(list, n) - list);
}

int strlist_move(char* destination, size_t capacity, const char* list, int n) {
  const size_t size = strlist_size(list, n);
  if (size > capacity) return 0;
  if (size > 0) std::memmove(destination, list, size);
  return 1;
}

int strlist_replace(char* list, size_t capacity, const char* text, int i, int n) {
  if (!text || i < 0 || i >= n) return 0;
  char* at = strlist_nth(list, i);
  const size_t old_len = std::strlen(at);
  const size_t new_len = std::strlen(text);
  const size_t total = strlist_size(list, n);
  // Replacing BC by WXYZ in the list A, BC, D needs 7 - 2 + 4 = 9 bytes. The strings behind are
  // moved before the text is written, because a longer text would overwrite their start.
  if (total - old_len + new_len > capacity) return 0;
  char* rest = at + old_len + 1;
  const size_t rest_size = total - static_cast<size_t>(rest - list);
  std::memmove(at + new_len + 1, rest, rest_size);
  std::memmove(at, text, new_len);
  at[new_len] = '\0';
  return 1;
}

int strlist_delete(char* list, int i, int n) {
  if (i < 0 || i >= n) return n;
  if (i < n - 1) {
    char* at = strlist_nth(list, i);
    char* next = at + std::strlen(at) + 1;
    const size_t rest = strlist_size(list, n) - static_cast<size_t>(next - list);
    std::memmove(at, next, rest);
  }
  return n - 1;
}
