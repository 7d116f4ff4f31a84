/*
 * Keeps name and value attributes in linked lists sorted by name, each name once per list. Nodes
 * come from the shared att_pool, while each node owns one separately allocated text block holding
 * both strings. att_set checks and trims its input, then either replaces the text of the node
 * att_find returns or links in a new one.
 */
#include "engine/db/att.h"

#include <cstring>
#include <string>

#include "libs/pelib/blk.h"
#include "libs/rtl/mem.h"

blk_pool* att_pool = nullptr;

namespace {

// Texts trimmed of blanks at both ends.
std::string trimmed(const char* s) {
  // Null counts as empty text, so a null name is refused while a null value is stored as "".
  if (!s) return {};
  const char* b = s;
  while (*b == ' ' || *b == '\t') ++b;
  const char* e = b + std::strlen(b);
  while (e > b && (e[-1] == ' ' || e[-1] == '\t')) --e;
  return std::string(b, e);
}

// Within the length, no control character and none of the delimiters.
bool text_valid(const std::string& t, const char* delims) {
  if (t.size() > static_cast<size_t>(ATT_TEXT_MAX)) return false;
  for (const char c : t) {
    const auto u = static_cast<unsigned char>(c);
    // The control character test comes first because strchr would also match a zero byte, at the
    // end of delims. The unsigned copy lets bytes above 127 pass.
    if (u < 32 || u == 127 || std::strchr(delims, c)) return false;
  }
  return true;
}

constexpr const char* ATT_DELIMS = ";=,";

int compare_names(const char* a, const char* b) {
  const int r = std::strcmp(a, b);  // strcmp compares as unsigned char
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace

void att_pool_create() {
  if (!att_pool) att_pool = blk_create(sizeof(att_node), ATT_NODES_PER_BLOCK);
}

void att_pool_destroy() {
  // The texts are separate allocations; nodes still held by lists are freed
  // with the pool, their owners having freed their lists first.
  blk_destroy(att_pool);
  att_pool = nullptr;
}

bool att_name_valid(const char* name) {
  const std::string t = trimmed(name);
  return !t.empty() && text_valid(t, ATT_DELIMS);
}

bool att_value_valid(const char* value) {
  // A value may hold ',' (only ';', '=' and line ends end it in a file).
  return text_valid(trimmed(value), ";=");
}

const char* att_name(const att_node* node) {
  return node && node->text ? reinterpret_cast<const char*>(node->text + 1) : "";
}

const char* att_value(const att_node* node) {
  if (!node || !node->text) return "";
  const uint8_t n = node->text[0];
  // Skips the name's length byte, the name, its terminator and the value's length byte.
  return reinterpret_cast<const char*>(node->text + 1 + n + 1 + 1);
}

int att_set_text(att_node* node, const char* name, const char* value) {
  if (!node || !att_name_valid(name) || !att_value_valid(value)) return 0;
  const std::string n = trimmed(name), v = trimmed(value);
  // Layout: name length, name, 0, value length, value, 0. Name "AB" with value "x" takes 7 bytes,
  // the value starting at offset 5.
  const size_t size = 1 + n.size() + 1 + 1 + v.size() + 1;
  auto* text = static_cast<uint8_t*>(MEM_ALLOC(size));
  text[0] = static_cast<uint8_t>(n.size());
  std::memcpy(text + 1, n.c_str(), n.size() + 1);
  uint8_t* vp = text + 1 + n.size() + 1;
  vp[0] = static_cast<uint8_t>(v.size());
  std::memcpy(vp + 1, v.c_str(), v.size() + 1);
  // The old block goes only after the new one is filled, so name and value may point into the
  // node's own text.
  mem_free(node->text);
  node->text = text;
  return 1;
}

int att_set(att_node** list, const char* name, const char* value) {
  if (!list || !att_name_valid(name) || !att_value_valid(value)) return 0;
  const std::string n = trimmed(name);
  // Stored names are trimmed and att_find compares exactly, so the search needs the trimmed name:
  // " A " finds "A".
  if (att_node* found = att_find(list, n.c_str())) return att_set_text(found, n.c_str(), value);
  att_pool_create();
  auto* node = static_cast<att_node*>(blkget(att_pool));
  node->next = nullptr;
  // att_set_text frees the previous text, so a fresh node must hold null here.
  node->text = nullptr;
  att_set_text(node, n.c_str(), value);
  // The text must already be set, since the order is read from it. Walking the links rather than
  // the nodes makes insertion at the head no special case.
  att_node** link = list;
  while (*link && att_compare(*link, node) < 0) link = &(*link)->next;
  node->next = *link;
  *link = node;
  return 1;
}

// Each buffer needs ATT_TEXT_MAX + 1 bytes even for a short text, as strncpy fills the rest with
// zeros; a text of full length gets its terminator from the line after.
void att_get(const att_node* node, char* name, char* value) {
  if (name) {
    std::strncpy(name, att_name(node), ATT_TEXT_MAX);
    name[ATT_TEXT_MAX] = '\0';
  }
  if (value) {
    std::strncpy(value, att_value(node), ATT_TEXT_MAX);
    value[ATT_TEXT_MAX] = '\0';
  }
}

att_node* att_find(att_node** list, const char* name) {
  if (!list || !name) return nullptr;
  for (att_node* a = *list; a; a = a->next)
    if (std::strcmp(att_name(a), name) == 0) return a;
  return nullptr;
}

void att_free_text(att_node* node) {
  if (!node) return;
  mem_free(node->text);
  node->text = nullptr;
}

// A node that is not in this list is left alone, neither unlinked nor freed.
void att_delete(att_node** list, att_node* node) {
  if (!list || !node) return;
  for (att_node** link = list; *link; link = &(*link)->next) {
    if (*link == node) {
      *link = node->next;
      att_free_text(node);
      blk_free(att_pool, node);
      return;
    }
  }
}

void att_free_list(att_node** list) {
  if (!list) return;
  while (*list) {
    // The head moves on before the node is freed, so the list ends up null and can be filled
    // again.
    att_node* a = *list;
    *list = a->next;
    att_free_text(a);
    blk_free(att_pool, a);
  }
}

int att_compare(const att_node* a, const att_node* b) {
  return compare_names(att_name(a), att_name(b));
}

int att_count(const att_node* list) {
  int n = 0;
  for (; list; list = list->next) ++n;
  return n;
}

void att_reset() { att_pool_destroy(); }
