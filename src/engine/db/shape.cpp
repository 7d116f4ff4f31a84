/*
 * Keeps the named shapes and the single work area in which they are built. The add functions fill
 * the work arrays; shape_pack copies them into a new record with its pins sorted, and shape_store
 * measures the area, redirects the users of an equally named record and links the new one into the
 * list. shape_work_load goes the other way, from a record back to the work area. The shape list
 * owns its records, while the ordinal list only points at them. The work area is shared, so
 * loading or clearing discards what was being built.
 */
#include "engine/db/shape.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "engine/db/tech.h"
#include "host/font.h"
#include "libs/graph/geom.h"
#include "libs/rtl/mem.h"
#include "libs/rtl/names.h"
#include "libs/rtl/str.h"

shape_vertex* shape_work_points = nullptr;
shape_pin* shape_work_pads = nullptr;
shape_arc* shape_work_arcs = nullptr;
shape_attr* shape_work_atts = nullptr;
// Names lie one after another, each with its terminating zero, in the same order as
// shape_work_pads; name i is found by stepping over i strings.
char* shape_work_pin_names = nullptr;
int shape_work_point_count = 0;
int shape_work_pad_count = 0;
int shape_work_arc_count = 0;
int shape_work_att_count = 0;
shape_work_text shape_work_name_text{};
shape_work_text shape_work_alias_text{};
char shape_work_name[SHAPE_NAME_MAX + 1] = "";
// Index into the work pins of the pin that sorts before all others, whatever its name; -1 when
// there is none.
int shape_pin1 = -1;
// Non-zero makes shape_extents add the texts, pad sizes and margin.
int shape_edit_active = 0;

// Linked in ascending strcmp order of the names; shp_insert keeps that order.
shape_rec* shape_list = nullptr;

namespace {

// Starting value for the extents: the box begins inverted, from 27000 down to -27000, so the first
// item widened into it sets all four sides.
constexpr int32_t WORLD = 27000;

// Bytes used in the packed pin-name list of the work area.
int work_names_used = 0;

// One entry per shape added by shape_ordinal_add. It does not own the shape, so it must be
// redirected or cleared before the record is freed.
struct ordinal_node {
  ordinal_node* next;
  shape_rec* shape;
};
ordinal_node* ordinal_head = nullptr;

void default_board(const shape_rec* b) {
  board_min = {b->min_x, b->min_y};
  board_max = {b->max_x, b->max_y};
}

// While null, shape_store calls cmp_shape_replaced instead.
shape_replace_fn replace_hook = nullptr;
shape_board_fn board_hook = default_board;

// Offsets of the four arrays in a record's block, each 8-byte aligned.
constexpr size_t align8(size_t n) { return (n + 7) & ~static_cast<size_t>(7); }
// Byte offsets from the start of the record. They are never stored but computed anew from the four
// counts, so changing a count in a record would shift where its arrays are looked for.
struct layout {
  size_t vertices, pins, arcs, attrs, total;
};
// Each array starts at the end of the previous one rounded up to 8, for example 13 becomes 16. An
// empty array takes no room, and its offset equals that of the next.
layout layout_of(size_t nv, size_t np, size_t na, size_t nt) {
  layout l{};
  l.vertices = align8(sizeof(shape_rec));
  l.pins = align8(l.vertices + nv * sizeof(shape_vertex));
  l.arcs = align8(l.pins + np * sizeof(shape_pin));
  l.attrs = align8(l.arcs + na * sizeof(shape_arc));
  l.total = align8(l.attrs + nt * sizeof(shape_attr));
  return l;
}
layout layout_of(const shape_rec* s) {
  return layout_of(s->vertex_count, s->pin_count, s->arc_count, s->attr_count);
}

template <class T>
T* at(const shape_rec* s, size_t offset) {
  // The const is dropped here so that one helper serves both sets of accessors; the const ones put
  // it back in their return type.
  return reinterpret_cast<T*>(reinterpret_cast<char*>(const_cast<shape_rec*>(s)) + offset);
}

bool has_control(const char* s) {
  for (; *s; ++s)
    if (static_cast<unsigned char>(*s) < 32 || *s == 127) return true;
  return false;
}

// Not empty, at most max characters, no control character, none of `delims`,
// no blank at either end.
bool field_valid(const char* s, size_t max, const char* delims) {
  if (!s) return false;
  const size_t n = std::strlen(s);
  // The length test also protects the callers, which copy accepted text into buffers of max + 1
  // characters.
  if (n == 0 || n > max || has_control(s)) return false;
  if (std::strpbrk(s, delims)) return false;
  // Safe to index n - 1 because the empty string was turned away above.
  return s[0] != ' ' && s[n - 1] != ' ';
}

// The work-area pin names, one pointer per pin.
std::vector<const char*> work_name_index() {
  // The pointers lead into the work area itself, so the result holds only until a pin is added or
  // removed or the area is cleared.
  std::vector<const char*> names(static_cast<size_t>(shape_work_pad_count), "");
  const char* p = shape_work_pin_names;
  for (int i = 0; i < shape_work_pad_count && p; ++i) {
    names[static_cast<size_t>(i)] = p;
    p += std::strlen(p) + 1;
  }
  return names;
}

shape_text pack_text(const shape_work_text& t) {
  shape_text s{};
  s.x = t.x;
  s.y = t.y;
  s.height = t.height;
  s.width = t.width;
  // Line and angle are narrowed to 8 and 16 bits in the stored form; unpack_text widens them
  // again.
  s.line = static_cast<uint8_t>(t.line);
  s.angle = static_cast<int16_t>(t.angle);
  return s;
}

shape_work_text unpack_text(const shape_text& s) {
  return {s.x, s.y, s.height, s.width, s.line, s.angle};
}

// Both points go into both the minimum and the maximum, so the corners may come in either order,
// and a single point is passed twice.
void widen(int32_t* min_x, int32_t* min_y, int32_t* max_x, int32_t* max_y, int32_t x1, int32_t y1,
           int32_t x2, int32_t y2) {
  *min_x = std::min({*min_x, x1, x2});
  *max_x = std::max({*max_x, x1, x2});
  *min_y = std::min({*min_y, y1, y2});
  *max_y = std::max({*max_y, y1, y2});
}

void text_box(const char* text, const shape_work_text& t, int32_t* min_x, int32_t* min_y,
              int32_t* max_x, int32_t* max_y) {
  const int64_t stroke = static_cast<int64_t>(t.height) * t.line / 1000;
  int32_t x1, y1, x2, y2;
  font_text_extent(text, t.x, t.y, t.width, t.height, static_cast<int32_t>(stroke), t.angle, 0, &x1,
                   &y1, &x2, &y2);
  widen(min_x, min_y, max_x, max_y, x1, y1, x2, y2);
}

// The largest of the left and right extents and half the height of a pad
// code over the three layer groups.
int32_t pad_reach(int code) {
  int32_t reach = 0;
  for (int g = 0; g < PAD_GROUPS; ++g) {
    const pad_shape& p = pad_shape_get(g, code);
    // With x1 20, x2 30 and y 50 the candidates are 20, 30 and 25, so the reach is 30. The same
    // value is later used on all four sides of the pin.
    reach = std::max({reach, p.x1, p.x2, p.y / 2});
  }
  return reach;
}

void append_quoted(std::string* out, const char* s) {
  out->push_back('"');
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p; ++p) {
    if (*p == '"' || *p == '\\') {
      out->push_back('\\');
      out->push_back(static_cast<char>(*p));
    } else if (*p < 32 || *p >= 127) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", *p);
      out->append(buf);
    } else {
      out->push_back(static_cast<char>(*p));
    }
  }
  out->push_back('"');
}

}  // namespace

// ---- Records ----

shape_vertex* shape_vertices(shape_rec* s) { return at<shape_vertex>(s, layout_of(s).vertices); }
shape_pin* shape_pins(shape_rec* s) { return at<shape_pin>(s, layout_of(s).pins); }
shape_arc* shape_arcs(shape_rec* s) { return at<shape_arc>(s, layout_of(s).arcs); }
shape_attr* shape_attrs(shape_rec* s) { return at<shape_attr>(s, layout_of(s).attrs); }
const shape_vertex* shape_vertices(const shape_rec* s) {
  return at<shape_vertex>(s, layout_of(s).vertices);
}
const shape_pin* shape_pins(const shape_rec* s) { return at<shape_pin>(s, layout_of(s).pins); }
const shape_arc* shape_arcs(const shape_rec* s) { return at<shape_arc>(s, layout_of(s).arcs); }
const shape_attr* shape_attrs(const shape_rec* s) { return at<shape_attr>(s, layout_of(s).attrs); }

const char* shape_pin_name(const shape_rec* s, int i) {
  // A bad index or a shape without pins yields an empty string rather than null, so the result can
  // be used as text directly.
  if (!s || !s->pin_names || i < 0 || i >= s->pin_count) return "";
  const char* p = s->pin_names;
  for (int k = 0; k < i; ++k) p += std::strlen(p) + 1;
  return p;
}

// ---- Work area ----

void shape_work_alloc() {
  // The points pointer stands for all five buffers: they are allocated and freed together, which
  // makes repeated calls harmless.
  if (shape_work_points) return;
  shape_work_points =
      static_cast<shape_vertex*>(MEM_ALLOC(sizeof(shape_vertex) * SHAPE_MAX_POINTS));
  shape_work_pads = static_cast<shape_pin*>(MEM_ALLOC(sizeof(shape_pin) * SHAPE_MAX_PINS));
  shape_work_arcs = static_cast<shape_arc*>(MEM_ALLOC(sizeof(shape_arc) * SHAPE_MAX_ARCS));
  shape_work_atts = static_cast<shape_attr*>(MEM_ALLOC(sizeof(shape_attr) * SHAPE_MAX_ATTS));
  shape_work_pin_names = static_cast<char*>(MEM_ALLOC(SHAPE_PIN_NAMES_SIZE));
  shape_work_point_count = shape_work_pad_count = shape_work_arc_count = 0;
  shape_work_att_count = 0;
  work_names_used = 0;
}

void shape_work_free() {
  mem_free(shape_work_points);
  mem_free(shape_work_pads);
  mem_free(shape_work_arcs);
  mem_free(shape_work_atts);
  mem_free(shape_work_pin_names);
  shape_work_points = nullptr;
  shape_work_pads = nullptr;
  shape_work_arcs = nullptr;
  shape_work_atts = nullptr;
  shape_work_pin_names = nullptr;
  shape_work_point_count = shape_work_pad_count = shape_work_arc_count = 0;
  shape_work_att_count = 0;
  // The used count must drop with the buffer, or the next append would write behind names that no
  // longer exist.
  work_names_used = 0;
  shape_pin1 = -1;
}

void shape_work_clear() {
  // Buffers are kept between shapes and only the counts are reset, so old array contents remain
  // but are not read.
  shape_work_alloc();
  shape_work_point_count = shape_work_pad_count = shape_work_arc_count = 0;
  shape_work_att_count = 0;
  work_names_used = 0;
  shape_work_pin_names[0] = '\0';
  shape_work_name_text = {};
  shape_work_alias_text = {};
  shape_work_name[0] = '\0';
  shape_pin1 = -1;
}

void shape_pin1_set(int index) { shape_pin1 = index; }
int shape_pin1_get() { return shape_pin1; }

bool shape_name_valid(const char* name) {
  if (!field_valid(name, SHAPE_NAME_MAX, " \t,;=")) return false;
  char copy[SHAPE_NAME_MAX + 1];
  str_copy(copy, name);
  // The name must already be in normalized form: it is compared with its own normalized copy and
  // refused when they differ, instead of being changed silently.
  return std::strcmp(name_normalize(copy), name) == 0;
}
bool shape_pin_name_valid(const char* name) { return field_valid(name, SHAPE_PIN_NAME_MAX, ",;"); }
bool shape_att_key_valid(const char* key) { return field_valid(key, SHAPE_ATT_MAX, ",;="); }
bool shape_att_value_valid(const char* value) {
  // An empty value reads back as empty; only a non-empty one is checked.
  if (value && value[0] == '\0') return true;
  // A value may contain commas and equals signs, which a key may not; only the semicolon is
  // barred. Null is refused by field_valid.
  return field_valid(value, SHAPE_ATT_MAX, ";");
}

int shape_work_name_set(const char* name) {
  if (!shape_name_valid(name)) return -1;
  shape_work_alloc();
  str_copy(shape_work_name, name);
  return 0;
}

int shape_work_point_add(int32_t x, int32_t y, bool pen_up) {
  shape_work_alloc();
  if (shape_work_point_count >= SHAPE_MAX_POINTS) return -1;
  // The pen-up mark shares the x field with the coordinate, so the bit is forced on or off here
  // whatever the caller's x holds.
  shape_work_points[shape_work_point_count++] = {pen_up ? (x | SHAPE_PEN_UP) : (x & ~SHAPE_PEN_UP),
                                                 y};
  return 0;
}

// Appends a pin; the name is cut to 19 characters. Used by the reader too.
int shape_work_pin_append(const shape_pin& pin, const char* name) {
  shape_work_alloc();
  // Both limits are tested before anything is written, so a refused pin leaves the names, pins and
  // counts as they were.
  if (shape_work_pad_count >= SHAPE_MAX_PINS) return -1;
  char cut[SHAPE_PIN_NAME_MAX + 1];
  str_copy(cut, name ? name : "");
  const int len = static_cast<int>(std::strlen(cut));
  // The extra 1 is the terminating zero, which counts against the buffer: a name of 3 characters
  // uses 4 bytes.
  if (work_names_used + len + 1 > SHAPE_PIN_NAMES_SIZE) return -1;
  std::memcpy(shape_work_pin_names + work_names_used, cut, static_cast<size_t>(len) + 1);
  work_names_used += len + 1;
  shape_work_pads[shape_work_pad_count] = pin;
  // The first pin of an empty area becomes pin 1 until shape_pin1_set chooses another.
  if (shape_work_pad_count == 0) shape_pin1 = 0;
  shape_work_pad_count++;
  return 0;
}

// The checked way in for new pins; shape_work_load uses shape_work_pin_append directly, so stored
// names are not validated again.
int shape_work_pin_add(const shape_pin& pin, const char* name) {
  if (!shape_pin_name_valid(name)) return -1;
  return shape_work_pin_append(pin, name);
}

int shape_work_pin_remove(int i) {
  if (i < 0 || i >= shape_work_pad_count || !shape_work_pin_names) return -1;
  char* name = shape_work_pin_names;
  for (int k = 0; k < i; ++k) name += std::strlen(name) + 1;
  const int len = static_cast<int>(std::strlen(name)) + 1;
  char* const end = shape_work_pin_names + work_names_used;
  // The later names move down over the removed one, and the pin array is closed up in the same way
  // below, so that name i still belongs to pin i. The regions overlap, hence memmove.
  std::memmove(name, name + len, static_cast<size_t>(end - (name + len)));
  work_names_used -= len;
  std::copy(shape_work_pads + i + 1, shape_work_pads + shape_work_pad_count, shape_work_pads + i);
  shape_work_pad_count--;
  // Pin 1 follows its pin: with pin 1 at index 3, removing index 1 moves it to 2, and removing
  // index 3 itself leaves -1.
  if (shape_pin1 == i)
    shape_pin1 = -1;
  else if (shape_pin1 > i)
    shape_pin1--;
  return 0;
}

int shape_work_arc_add(const shape_arc& arc) {
  shape_work_alloc();
  if (shape_work_arc_count >= SHAPE_MAX_ARCS) return -1;
  shape_work_arcs[shape_work_arc_count++] = arc;
  return 0;
}

int shape_work_att_set(const char* key, const char* value) {
  if (!shape_att_key_valid(key) || !shape_att_value_valid(value)) return -1;
  shape_work_alloc();
  char upper[SHAPE_ATT_MAX + 1];
  str_copy(upper, key);
  // Keys are stored in upper case, so setting the same key in another case replaces its value
  // instead of adding a second entry.
  str_upper(upper);
  for (int i = 0; i < shape_work_att_count; ++i) {
    if (std::strcmp(shape_work_atts[i].key, upper) == 0) {
      str_copy(shape_work_atts[i].value, value);
      return 0;
    }
  }
  // Tested only after the search, so existing values can still be changed when the table is full.
  if (shape_work_att_count >= SHAPE_MAX_ATTS) return -1;
  shape_attr& a = shape_work_atts[shape_work_att_count++];
  str_copy(a.key, upper);
  str_copy(a.value, value);
  return 0;
}

const char* shape_work_pin_name(int i) {
  if (i < 0 || i >= shape_work_pad_count || !shape_work_pin_names) return "";
  const char* p = shape_work_pin_names;
  for (int k = 0; k < i; ++k) p += std::strlen(p) + 1;
  return p;
}

// The counterpart of shape_pack. The record is only read, so it stays in the list unchanged until
// shape_store replaces it.
void shape_work_load(const shape_rec* s) {
  shape_work_clear();
  str_copy(shape_work_name, s->name);
  shape_work_name_text = unpack_text(s->name_text);
  shape_work_alias_text = unpack_text(s->alias_text);
  std::copy_n(shape_vertices(s), s->vertex_count, shape_work_points);
  shape_work_point_count = s->vertex_count;
  std::copy_n(shape_arcs(s), s->arc_count, shape_work_arcs);
  shape_work_arc_count = s->arc_count;
  std::copy_n(shape_attrs(s), s->attr_count, shape_work_atts);
  shape_work_att_count = s->attr_count;
  // Pins go in one by one because the append also rebuilds the packed names and their used count.
  for (int i = 0; i < s->pin_count; ++i)
    shape_work_pin_append(shape_pins(s)[i], shape_pin_name(s, i));
  // shape_pack places pin 1 first, so index 0 is taken as pin 1 again.
  shape_pin1 = s->pin_count > 0 ? 0 : -1;
}

// Outside the editor: pins by their bare positions, outline points as stored,
// arcs by their boxes; an empty shape is 0, 0 to 100, 100. Inside it (a shape
// stored while the editor runs gets these wider extents too): the name and
// alias texts first, pins widened by their pad sizes, and 10 units all round.
void shape_extents(int32_t* min_x, int32_t* min_y, int32_t* max_x, int32_t* max_y) {
  shape_work_alloc();
  *min_x = *min_y = WORLD;
  *max_x = *max_y = -WORLD;
  if (shape_edit_active) {
    text_box(shape_work_name, shape_work_name_text, min_x, min_y, max_x, max_y);
    text_box("ALIAS", shape_work_alias_text, min_x, min_y, max_x, max_y);
  }
  // In the editor an empty shape keeps the box of its two texts, and returns before the margin is
  // added.
  if (shape_work_pad_count == 0 && shape_work_point_count == 0 && shape_work_arc_count == 0) {
    if (!shape_edit_active) {
      *min_x = *min_y = 0;
      *max_x = *max_y = 100;
    }
    return;
  }
  for (int i = 0; i < shape_work_pad_count; ++i) {
    const shape_pin& p = shape_work_pads[i];
    // A pin at x 100 with reach 30 covers 70 to 130 in the editor, and just 100 outside it.
    const int32_t r = shape_edit_active ? pad_reach(p.pad_code) : 0;
    widen(min_x, min_y, max_x, max_y, p.x - r, p.y - r, p.x + r, p.y + r);
  }
  for (int i = 0; i < shape_work_point_count; ++i) {
    const shape_vertex& v = shape_work_points[i];
    widen(min_x, min_y, max_x, max_y, v.x, v.y, v.x, v.y);
  }
  for (int i = 0; i < shape_work_arc_count; ++i) {
    const shape_arc& a = shape_work_arcs[i];
    // A temporary arc is built only to obtain its bounding box; the box belongs to the arc, so it
    // is read before arc_free.
    garc* g = arc_new(a.cx, a.cy, a.r, a.start, a.sweep);
    const gbox* b = g->box;
    widen(min_x, min_y, max_x, max_y, b->x1, b->y1, b->x2, b->y2);
    arc_free(g);
  }
  if (shape_edit_active) {
    *min_x -= 10;
    *min_y -= 10;
    *max_x += 10;
    *max_y += 10;
  }
}

// ---- Pin order ----

std::string pin_name_key(const char* name) {
  const size_t size = std::strlen(name) + 3;
  std::vector<char> first(size), second(size);
  // A name that cannot be split is its own key and sorts as plain text.
  if (name_split(name, first.data(), second.data(), size) != 0) return name;
  // The number part is right-aligned by its digits: the blanks the split
  // pads it with at its end are dropped first, so that 2 sorts before 10.
  str_trim(first.data());
  str_trim(second.data());
  const std::string a = first.data(), b = second.data();
  // Pads to five characters with blanks in front: 2 becomes four blanks and 2, 10 becomes three
  // blanks and 10, and since a blank sorts before a digit, 2 comes first. Longer numbers are left
  // as they are.
  auto right5 = [](const std::string& s) {
    return s.size() < 5 ? std::string(5 - s.size(), ' ') + s : s;
  };
  const auto digit = [](const std::string& s) { return !s.empty() && s[0] >= '0' && s[0] <= '9'; };
  // With parts A and 10 the key is A, three blanks and 10; with parts 12 and A it is three blanks,
  // 12 and A. Only one part is padded, the first if it starts with a digit, otherwise the second.
  if (!a.empty()) return digit(a) ? right5(a) + b : a + right5(b);
  return digit(b) ? right5(b) : b;
}

int pin_name_compare(int index_a, const char* name_a, int index_b, const char* name_b) {
  if (index_a == index_b) return 0;
  // The indices are work-area indices, as shape_pin1 is; they decide before the names are looked
  // at.
  if (index_a == shape_pin1) return -1;
  if (index_b == shape_pin1) return 1;
  const std::string ka = pin_name_key(name_a), kb = pin_name_key(name_b);
  // std::string compares char_traits<char>, which orders as unsigned bytes.
  return ka.compare(kb);
}

// ---- Packing and storing ----

shape_rec* shape_pack(const char* name) {
  // Copies the work area and leaves it untouched. The caller owns the result and frees it with
  // shape_rec_free; the extents are not set here but by shape_store.
  shape_work_alloc();
  const layout l = layout_of(shape_work_point_count, shape_work_pad_count, shape_work_arc_count,
                             shape_work_att_count);
  auto* s = static_cast<shape_rec*>(MEM_ALLOC(l.total));
  s->next = nullptr;
  // The counts must be in place before the array accessors are used below, since those derive
  // their offsets from them.
  s->vertex_count = static_cast<uint16_t>(shape_work_point_count);
  s->pin_count = static_cast<uint16_t>(shape_work_pad_count);
  s->arc_count = static_cast<uint16_t>(shape_work_arc_count);
  s->attr_count = static_cast<uint16_t>(shape_work_att_count);
  str_copy(s->name, name ? name : "");
  s->name_text = pack_text(shape_work_name_text);
  s->alias_text = pack_text(shape_work_alias_text);
  std::copy_n(shape_work_points, shape_work_point_count, shape_vertices(s));
  std::copy_n(shape_work_arcs, shape_work_arc_count, shape_arcs(s));
  std::copy_n(shape_work_atts, shape_work_att_count, shape_attrs(s));
  s->pin_names = nullptr;
  if (shape_work_pad_count > 0) {
    const std::vector<const char*> names = work_name_index();
    std::vector<int> order(static_cast<size_t>(shape_work_pad_count));
    std::iota(order.begin(), order.end(), 0);
    std::vector<std::string> keys(order.size());
    // Keys are built once per pin, as the sort compares each pin several times.
    for (size_t i = 0; i < order.size(); ++i) keys[i] = pin_name_key(names[i]);
    // Stable, so that pins of equal keys keep their order and a written
    // shape reads back the same.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      // Pin 1 is less than every other pin, but not less than itself, which the sort requires of
      // its ordering.
      if (a == shape_pin1 || b == shape_pin1) return a == shape_pin1 && b != shape_pin1;
      return keys[static_cast<size_t>(a)] < keys[static_cast<size_t>(b)];
    });
    size_t bytes = 0;
    for (const char* n : names) bytes += std::strlen(n) + 1;
    // The names form a second block beside the record, so shape_rec_free releases two blocks.
    s->pin_names = static_cast<char*>(MEM_ALLOC(bytes));
    char* out = s->pin_names;
    shape_pin* pins = shape_pins(s);
    for (size_t i = 0; i < order.size(); ++i) {
      const size_t k = static_cast<size_t>(order[i]);
      // Pin and name are taken through the same index k, which keeps them paired in the sorted
      // record: order 2, 0, 1 writes work pin 2 first, then 0, then 1.
      pins[i] = shape_work_pads[k];
      const size_t n = std::strlen(names[k]) + 1;
      std::memcpy(out, names[k], n);
      out += n;
    }
  }
  return s;
}

void shape_rec_free(shape_rec* s) {
  if (!s) return;
  mem_free(s->pin_names);
  mem_free(s);
}

// The list owns the returned record. Any pointer to an earlier record of the same name is invalid
// afterwards.
shape_rec* shape_store(const char* name) {
  shape_rec* s = shape_pack(name);
  int32_t x1, y1, x2, y2;
  // Measured from the work area rather than from the new record, so the area must still hold the
  // shape that was packed.
  shape_extents(&x1, &y1, &x2, &y2);
  s->min_x = x1;
  s->max_x = x2;
  s->min_y = y1;
  s->max_y = y2;
  // The shape named BOARD also defines the board; by default its extents become board_min and
  // board_max, which is why they are filled in first.
  if (std::strcmp(s->name, "BOARD") == 0 && board_hook) board_hook(s);
  if (shape_rec* old = find_shape(s->name)) {
    // Nothing may keep the old record: its users and the ordinal list move to
    // the new one before it is freed.
    if (replace_hook)
      replace_hook(old, s);
    else
      cmp_shape_replaced(old, s);
    for (ordinal_node* n = ordinal_head; n; n = n->next)
      if (n->shape == old) n->shape = s;
    // Unlinks as well as frees, so the insertion below does not leave two records with this name.
    shp_free(old);
  }
  shp_insert(s);
  design_changed(OBJ_SHP);
  return s;
}

// ---- The shape list ----

shape_rec* find_shape(const char* name) {
  if (!name) return nullptr;
  // An exact, case-sensitive match; the whole list may be walked although it is sorted.
  for (shape_rec* s = shape_list; s; s = s->next)
    if (std::strcmp(s->name, name) == 0) return s;
  return nullptr;
}

void shp_insert(shape_rec* s) {
  // Walking the links instead of the records makes insertion at the head or into an empty list the
  // same as anywhere else. A record goes before one of equal name.
  shape_rec** link = &shape_list;
  while (*link && std::strcmp((*link)->name, s->name) < 0) link = &(*link)->next;
  s->next = *link;
  *link = s;
}

// Frees the record only if it is found in the list; otherwise it returns 0 and leaves it alone.
// Ordinal entries are not updated here.
int shp_free(shape_rec* s) {
  for (shape_rec** link = &shape_list; *link; link = &(*link)->next) {
    if (*link == s) {
      *link = s->next;
      shape_rec_free(s);
      return 1;
    }
  }
  return 0;
}

void shp_for_each(shape_fn fn, void* context) {
  for (shape_rec* s = shape_list; s;) {
    // The successor is read before the call, so fn may free the shape it is given, but not the one
    // after it.
    shape_rec* next = s->next;
    fn(s, context);
    s = next;
  }
}

int shape_count() {
  int n = 0;
  for (const shape_rec* s = shape_list; s; s = s->next) ++n;
  return n;
}

void shape_free_all() {
  // The ordinal entries point at the records, so they go first.
  shape_ordinal_clear();
  while (shape_list) {
    shape_rec* s = shape_list;
    shape_list = s->next;
    shape_rec_free(s);
  }
}

void shape_replace_hook_set(shape_replace_fn fn) { replace_hook = fn; }
// Null restores the default, so a BOARD shape still sets the board limits.
void shape_board_hook_set(shape_board_fn fn) { board_hook = fn ? fn : default_board; }

// ---- Ordinal list ----

void shape_ordinal_add(shape_rec* s) {
  auto* n = static_cast<ordinal_node*>(MEM_ALLOC(sizeof(ordinal_node)));
  n->shape = s;
  // Added at the head, which saves a walk to the end; shape_by_ordinal turns the order round.
  n->next = ordinal_head;
  ordinal_head = n;
}

shape_rec* shape_by_ordinal(int n) {
  if (n < 0) return nullptr;
  int count = 0;
  for (ordinal_node* p = ordinal_head; p; p = p->next) ++count;
  // The list holds the newest first: the n-th read is count - 1 - n from the head.
  int k = count - 1 - n;
  if (k < 0) return nullptr;
  ordinal_node* p = ordinal_head;
  while (k-- > 0) p = p->next;
  return p->shape;
}

void shape_ordinal_clear() {
  while (ordinal_head) {
    ordinal_node* n = ordinal_head;
    ordinal_head = n->next;
    mem_free(n);
  }
}

// ---- Dump ----

std::string shape_dump(const shape_rec* s) {
  std::string out;
  char buf[160];
  out += "shape ";
  // Free text bypasses the fixed buffer, which then only has to hold numbers and labels.
  append_quoted(&out, s->name);
  std::snprintf(buf, sizeof buf, " extent %d %d %d %d points %u pins %u arcs %u atts %u\n",
                s->min_x, s->max_x, s->min_y, s->max_y, s->vertex_count, s->pin_count, s->arc_count,
                s->attr_count);
  out += buf;
  const shape_text* texts[2] = {&s->name_text, &s->alias_text};
  const char* labels[2] = {"name_text", "alias_text"};
  for (int i = 0; i < 2; ++i) {
    const shape_text& t = *texts[i];
    std::snprintf(buf, sizeof buf, "%s x %d y %d h %d w %d line %u angle %d\n", labels[i], t.x, t.y,
                  t.height, t.width, t.line, t.angle);
    out += buf;
  }
  const shape_vertex* v = shape_vertices(s);
  for (int i = 0; i < s->vertex_count; ++i) {
    // The pen-up bit is taken out of x and printed as a word, so the coordinate reads as it was
    // entered.
    std::snprintf(buf, sizeof buf, "point %d %d %d%s\n", i, v[i].x & ~SHAPE_PEN_UP, v[i].y,
                  (v[i].x & SHAPE_PEN_UP) ? " up" : "");
    out += buf;
  }
  const shape_pin* p = shape_pins(s);
  for (int i = 0; i < s->pin_count; ++i) {
    std::snprintf(buf, sizeof buf, "pin %d ", i);
    out += buf;
    append_quoted(&out, shape_pin_name(s, i));
    std::snprintf(buf, sizeof buf, " code %u rot %d layers %08X at %d %d\n", p[i].pad_code,
                  p[i].rotation, p[i].layers, p[i].x, p[i].y);
    out += buf;
  }
  const shape_arc* a = shape_arcs(s);
  for (int i = 0; i < s->arc_count; ++i) {
    std::snprintf(buf, sizeof buf, "arc %d centre %d %d r %d start %d sweep %d\n", i, a[i].cx,
                  a[i].cy, a[i].r, a[i].start, a[i].sweep);
    out += buf;
  }
  const shape_attr* t = shape_attrs(s);
  for (int i = 0; i < s->attr_count; ++i) {
    std::snprintf(buf, sizeof buf, "att %d ", i);
    out += buf;
    append_quoted(&out, t[i].key);
    out += ' ';
    append_quoted(&out, t[i].value);
    out += '\n';
  }
  return out;
}

void shape_reset() {
  shape_free_all();
  shape_work_free();
  shape_edit_active = 0;
  // The texts and the name are cleared here because shape_work_free leaves them; shape_work_clear
  // would allocate the buffers again.
  shape_work_name_text = {};
  shape_work_alias_text = {};
  shape_work_name[0] = '\0';
  replace_hook = nullptr;
  board_hook = default_board;
}
