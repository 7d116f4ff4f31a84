#include "engine/files/shplib.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/db/att.h"
#include "engine/db/cmp.h"
#include "engine/db/cmp_pads.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/files/ddf_load.h"
#include "engine/files/field.h"
#include "engine/files/shape_io.h"
#include "engine/files/shape_pads.h"
#include "host/backend.h"
#include "host/errors.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/pelib/libdir.h"
#include "libs/pelib/msgcat.h"
#include "libs/pelib/scan.h"
#include "libs/rtl/names.h"
#include "libs/rtl/paths.h"
#include "libs/rtl/str.h"

const char* const LIB_SHIPPED_NAME = "ZUROZA.LIB";
const char* const LIB_SHIPPED_TEXT_NAME = "ZUROZATX.LIB";

std::string lib_folder;

namespace {

char slots[LIB_SLOT_COUNT][LIB_SLOT_NAME_MAX + 1];
char slot_path[LIB_PATH_MAX + 1];
shplib_hooks hooks;

struct index_entry {
  std::string name;
  int64_t offset;
};
std::vector<index_entry> index_list;

void slots_default();
lib_dir* listed_dir = nullptr;
std::vector<std::string> choice_list;

// Text libraries are searched from their start for every shape; an index of
// each library read (name -> where its body starts, and the version it is
// read at), kept while the file's time and size stay the same, makes every
// later lookup one seek.
struct text_entry {
  int64_t offset;
  int32_t line;
  int major, minor;
};
struct text_index {
  int64_t mtime = 0;
  int64_t size = 0;
  std::unordered_map<std::string, text_entry> names;
};
std::unordered_map<std::string, text_index> text_indexes;

// The slots hold the shipped library from program start.
[[maybe_unused]] const bool slots_ready = (slots_default(), true);

void slots_default() {
  std::memset(slots, 0, sizeof slots);
  std::snprintf(slots[LIB_SLOT_SHIPPED], sizeof slots[0], "%s", LIB_SHIPPED_NAME);
}

// The library folder in use: the one set, else the data folder "shapes".
std::string folder_in_use() {
  if (!lib_folder.empty()) return lib_folder;
  for (const std::string& d : path_data_dirs()) {
    const std::string folder = path_join(std::string("shapes"), d);
    if (file_exists(path_join(std::string(LIB_SHIPPED_NAME), folder).c_str())) return folder;
  }
  return "ZBLIB";
}

// The normalised shape name, cut to 20 characters.
std::string normalised(const char* name) {
  char buf[SHAPE_NAME_MAX + 1];
  std::snprintf(buf, sizeof buf, "%s", name ? name : "");
  name_normalize(buf);
  return buf;
}

// The path as found on disk (exact case first, then case-insensitive).
std::string resolved(const char* path) {
  std::string out;
  path_resolve_case(path, out);
  return out;
}

const char* hook_slot_path(int slot) { return lib_path_by_slot(slot); }
int hook_load(const char* path, const char* name) { return shp_load(path, name); }

}  // namespace

// ---- Slots ----

int lib_slot_set(int slot, const char* name) {
  if (slot < 0 || slot >= LIB_SLOT_COUNT) return -1;
  const char* n = name ? name : "";
  if (std::strlen(n) > LIB_SLOT_NAME_MAX) return -1;
  std::snprintf(slots[slot], sizeof slots[slot], "%s", n);
  return 0;
}

const char* lib_slot_name(int slot) {
  if (slot < 0 || slot >= LIB_SLOT_COUNT) return nullptr;
  return slots[slot];
}

const char* lib_path_by_slot(int slot) {
  if (slot < 0 || slot >= LIB_SLOT_COUNT || slots[slot][0] == '\0') return nullptr;
  const std::string folder = folder_in_use();
  if (path_join(slot_path, slots[slot], folder.c_str()) != 0) return nullptr;
  return slot_path;
}

namespace {

// The file name lib_file_open opens for a library name.
std::string opened_name(const char* name) {
  char path[LIB_PATH_MAX + 8];
  std::snprintf(path, sizeof path, "%s", name ? name : "");
  if (path_default_ext(path, ".LIB") != 0) return "";
  return path;
}

}  // namespace

scan_rec* lib_file_open(const char* name, scan_rec** scan, lib_dir** dir) {
  scan_rec* dummy_scan = nullptr;
  lib_dir* dummy_dir = nullptr;
  if (!scan) scan = &dummy_scan;
  if (!dir) dir = &dummy_dir;
  *scan = nullptr;
  *dir = nullptr;
  if (!name || !*name || std::strlen(name) > LIB_PATH_MAX) return nullptr;
  char path[LIB_PATH_MAX + 8];
  std::snprintf(path, sizeof path, "%s", name);
  if (path_default_ext(path, ".LIB") != 0) return nullptr;
  const std::string file = resolved(path);
  scan_rec* s = scan_open_mode(file.c_str(), 1);
  if (!s) return nullptr;
  lib_dir* d = lib_open_scan(s);
  if (!d) {
    scan_close(s);
    s = scan_open_mode(file.c_str(), 0);
    if (!s) return nullptr;
    // A text library is read through to index it: a long read can be
    // stopped with the user break, as a design load can.
    scan_poll_set(s, abort_poll);
  }
  *scan = s;
  *dir = d;
  return s;
}

// ---- Loading ----

int shp_next_section(scan_rec* scan, int* major, int* minor) {
  char token[SCAN_TOKEN_SIZE];
  for (;;) {
    if (scan_token(scan, token, "*", sizeof token) != 0) return 0;
    if (scan_terminator(scan) != '*') return 0;
    const int c = scan_getc(scan);
    if (c < 0) return 0;
    const int letter = std::toupper(c);
    if (letter == 'S') return 1;
    if (letter == 'P') {
      char header[SHAPE_NAME_MAX + 1];
      if (scan_field(scan, header, " \n", FIELD_TEXT, sizeof header) != 0) return 0;
      int mj = 0, mn = 0;
      if (ddf_read_version(scan, &mj, &mn) != 0 || mj < 0) return 0;
      *major = mj;
      *minor = mn;
    }
  }
}

int shp_find_section(scan_rec* scan, const char* name, int* major, int* minor) {
  const std::string wanted = normalised(name);
  *major = DDF_VERSION_MAJOR;
  *minor = DDF_VERSION_MINOR;
  while (shp_next_section(scan, major, minor)) {
    char got[SHAPE_NAME_MAX + 1];  // every stored name fits (20 characters)
    const int r = scan_field(scan, got, " \n", FIELD_TEXT, sizeof got);
    if (r == FIELD_EOF) return -2;
    if (r != 0) continue;
    name_normalize(got);
    if (wanted == got) return 0;
  }
  return -2;
}

namespace {

// The scanner's logical byte offset (-1 when the stream cannot tell).
int64_t scan_offset(scan_rec* scan) {
  if (scan_seek(scan, 0, SEEK_CUR) != 0) return -1;
  return std::ftell(scan_file(scan));
}

// The index of a text library open at its start, built when missing or when
// the file changed. Null when the file cannot be examined.
const text_index* text_index_of(const std::string& file, scan_rec* scan) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return nullptr;
  text_index& idx = text_indexes[file];
  if (idx.mtime == static_cast<int64_t>(st.st_mtime) &&
      idx.size == static_cast<int64_t>(st.st_size) && !idx.names.empty())
    return &idx;
  idx = text_index{};
  idx.mtime = static_cast<int64_t>(st.st_mtime);
  idx.size = static_cast<int64_t>(st.st_size);
  int major = DDF_VERSION_MAJOR, minor = DDF_VERSION_MINOR;
  while (shp_next_section(scan, &major, &minor)) {
    char got[SHAPE_NAME_MAX + 1];
    const int r = scan_field(scan, got, " \n", FIELD_TEXT, sizeof got);
    if (r == FIELD_EOF) break;
    if (r != 0) continue;
    name_normalize(got);
    const int32_t line = scan->line;
    const int64_t at = scan_offset(scan);
    if (at < 0) {
      text_indexes.erase(file);
      return nullptr;
    }
    idx.names.emplace(got, text_entry{at, line, major, minor});
  }
  if (scan_stopped(scan)) {
    // Not read to its end: no index is kept.
    text_indexes.erase(file);
    return nullptr;
  }
  return &idx;
}

}  // namespace

int shp_load(const char* library, const char* name) {
  shape_ordinal_clear();
  scan_rec* scan = nullptr;
  lib_dir* dir = nullptr;
  if (!lib_file_open(library, &scan, &dir)) return -2;
  const std::string wanted = normalised(name);
  int result = -2;
  if (dir) {
    if (!wanted.empty() && lib_find_seek(dir, wanted.c_str()))
      result = shape_read_store(scan, wanted.c_str(), DDF_VERSION_MAJOR, DDF_VERSION_MINOR, 0, 0);
    lib_close(dir);
  } else if (!wanted.empty()) {
    const text_index* idx = text_index_of(resolved(opened_name(library).c_str()), scan);
    if (idx) {
      auto it = idx->names.find(wanted);
      if (it != idx->names.end() &&
          scan_seek(scan, static_cast<long>(it->second.offset), SEEK_SET) == 0) {
        scan->line = it->second.line;
        result = shape_read_store(scan, wanted.c_str(), it->second.major, it->second.minor, 0, 0);
      }
    } else if (!scan_stopped(scan)) {
      scan_seek(scan, 0, SEEK_SET);
      scan->line = 1;
      int major = DDF_VERSION_MAJOR, minor = DDF_VERSION_MINOR;
      if (shp_find_section(scan, wanted.c_str(), &major, &minor) == 0)
        result = shape_read_store(scan, wanted.c_str(), major, minor, 0, 0);
    }
  }
  if (scan_stopped(scan) == SCAN_STOPPED_ABORT)
    show_error(ERR_READ_STOPPED, std::string(path_file_part(scan->file_name)));
  scan_close(scan);
  // The pad codes the shape needs and the design lacks come with it: from
  // the file's own technology records (a text library or a design file),
  // else from the built-in technology the libraries are made for.
  if (result == 0) {
    const std::vector<int> missing = shape_pad_codes_undefined(find_shape(wanted.c_str()));
    if (!missing.empty())
      pad_codes_take(missing, dir ? nullptr : resolved(opened_name(library).c_str()).c_str());
  }
  return result;
}

// ---- Shape index ----

int shp_index_compare(const char* a, const char* b) {
  const bool ea = !a || !*a, eb = !b || !*b;
  if (ea || eb) return ea == eb ? 0 : (ea ? 1 : -1);
  return std::strcmp(a, b);
}

void shp_index_add(const char* name, int64_t offset) {
  index_entry e{name ? name : "", offset};
  if (e.name.size() > SHAPE_NAME_MAX) e.name.resize(SHAPE_NAME_MAX);
  auto at = std::upper_bound(index_list.begin(), index_list.end(), e,
                             [](const index_entry& x, const index_entry& y) {
                               return shp_index_compare(x.name.c_str(), y.name.c_str()) < 0;
                             });
  index_list.insert(at, e);
}

int shp_index_count() { return static_cast<int>(index_list.size()); }

int shp_index_name(int i, char* buffer, size_t size) {
  if (i < 0 || i >= shp_index_count() || !buffer || size == 0) return -1;
  std::snprintf(buffer, size, "%s", index_list[static_cast<size_t>(i)].name.c_str());
  return 0;
}

int shp_index_seek(scan_rec* scan, int i) {
  if (!scan || i < 0 || i >= shp_index_count()) return -1;
  return scan_seek(scan, static_cast<long>(index_list[static_cast<size_t>(i)].offset), SEEK_SET) ==
                 0
             ? 0
             : -1;
}

void shp_index_free() { index_list.clear(); }

int shp_index_build(const char* file) {
  shp_index_free();
  FILE* f = file ? file_open(file, "rb") : nullptr;
  if (!f) {
    show_open_error(file);
    return -1;
  }
  std::string line;
  int64_t offset = 0;
  int number = 0;
  int records = 0;  // lines that start a record ('*' and a letter)
  int bad_letter = 0;
  for (;;) {
    line.clear();
    int c;
    while ((c = std::fgetc(f)) != EOF) {
      ++offset;
      if (c == '\n') break;
      if (line.size() < 254) line.push_back(static_cast<char>(c));
    }
    if (c == EOF && line.empty()) break;
    ++number;
    size_t p = 0;
    while (p < line.size() && line[p] == '\r') ++p;
    if (p + 1 < line.size() && line[p] == '*' && line[p + 1] != ' ' && line[p + 1] != '\t' &&
        line[p + 1] != '\r') {
      const int letter = std::toupper(static_cast<unsigned char>(line[p + 1]));
      ++records;
      if (std::strchr("CLNPTVX", letter)) {
        // passed over
      } else if (letter == 'S') {
        size_t q = p + 2;
        while (q < line.size() && (line[q] == ' ' || line[q] == '\t')) ++q;
        std::string name;
        while (q < line.size() && line[q] != ' ' && line[q] != '\t' && line[q] != '\r' &&
               name.size() < SHAPE_NAME_MAX)
          name.push_back(line[q++]);
        char norm[SHAPE_NAME_MAX + 1];
        std::snprintf(norm, sizeof norm, "%s", name.c_str());
        name_normalize(norm);
        if (std::strcmp(norm, "BOARD") != 0) shp_index_add(norm, offset);
      } else {
        bad_letter = letter;
        break;
      }
    }
    if (c == EOF) break;
  }
  std::fclose(f);
  if (bad_letter) {
    const std::string text = error_fmt(ERR_FILE_ERROR) + ": " +
                             error_fmt(ERR_BAD_RECORD_LETTER, std::string(path_file_part(file)),
                                       number, static_cast<char>(bad_letter));
    show_error_text(text.c_str(), error_report::box);
    stat_clear();
    shp_index_free();
    return -1;
  }
  if (index_list.empty()) {
    // What the file holds instead, so that a file of the wrong kind (a
    // program, a library of another form, an empty file) tells itself.
    show_error(ERR_NO_SHAPE_RECORD, std::string(path_file_part(file)), number, records);
    stat_clear();
    return -1;
  }
  return 0;
}

namespace {

// A shape of a library or design file that could not be read: the file,
// the shape and what was found instead.
void report_shape_not_read(const char* path, const char* name, const char* found) {
  show_error(ERR_SHAPE_NOT_READ, std::string(path_file_part(path)), str_printable(name),
             std::string(found));
}
const char* shape_read_failure(int r) {
  return r == SHAPE_READ_EOF ? "the file ends inside it" : "a field of it holds no valid value";
}

}  // namespace

int shp_load_from_file(int i, const char* path, char* name_buffer) {
  if (!file_exists(path ? path : "")) {
    show_error(ERR_FILE_NOT_FOUND);
    return -1;
  }
  if (shp_index_build(path) != 0) return -1;
  const std::string file = resolved(path);
  scan_rec* scan = scan_open_text(file.c_str());
  if (!scan) {
    const std::string text = message_fmt(MSG_CANNOT_OPEN_FILE, std::string("design"), file);
    show_error_text(text.c_str(), error_report::box);
    shp_index_free();
    return -1;
  }
  char name[SHAPE_NAME_MAX + 1] = "";
  int result = -1;
  if (shp_index_name(i, name, sizeof name) != 0 || shp_index_seek(scan, i) != 0) {
    show_error(ERR_LIBRARY_ENTRY_MISSING, std::string(path_file_part(path)), i + 1,
               shp_index_count());
  } else if (const int r = shape_read(scan, name, DDF_VERSION_MAJOR, DDF_VERSION_MINOR, 0, 0);
             r != 0) {
    report_shape_not_read(path, name, shape_read_failure(r));
  } else {
    result = 0;
  }
  if (name_buffer) std::snprintf(name_buffer, SHAPE_NAME_MAX + 1, "%s", name);
  scan_close(scan);
  shp_index_free();
  return result;
}

// ---- Directory entries ----

void shp_lib_set(lib_dir* dir) { listed_dir = dir; }

int shp_lib_entry_name(int i, char* buffer, size_t size) {
  if (!listed_dir || !buffer || size == 0) return -1;
  const char* n = lib_entry_name(listed_dir, i);
  if (!n) return -1;
  std::snprintf(buffer, size, "%s", n);
  return 0;
}

int shp_load_lib_entry(const char* path, int i, char* name_buffer) {
  scan_rec* scan = nullptr;
  lib_dir* dir = nullptr;
  if (!lib_file_open(path, &scan, &dir)) {
    show_open_error(path);
    return -1;
  }
  if (!dir) {
    show_error(ERR_NOT_DIRECTORY_LIBRARY);
    scan_close(scan);
    return -1;
  }
  shp_lib_set(dir);
  char name[SHAPE_NAME_MAX + 1] = "";
  int result = -1;
  if (shp_lib_entry_name(i, name, sizeof name) == 0) {
    // Stored names may carry trailing blanks.
    size_t n = std::strlen(name);
    while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\t')) name[--n] = '\0';
    if (!lib_seek(dir, i))
      report_shape_not_read(path, name, "its text lies beyond the end of the file");
    else if (const int r = shape_read(scan, name, DDF_VERSION_MAJOR, DDF_VERSION_MINOR, 0, 0); r)
      report_shape_not_read(path, name, shape_read_failure(r));
    else
      result = 0;
  } else {
    int listed = 0;
    char other[SHAPE_NAME_MAX + 1];
    while (shp_lib_entry_name(listed, other, sizeof other) == 0) ++listed;
    show_error(ERR_LIBRARY_ENTRY_MISSING, std::string(path_file_part(path)), i + 1, listed);
  }
  if (name_buffer) std::snprintf(name_buffer, SHAPE_NAME_MAX + 1, "%s", name);
  shp_lib_set(nullptr);
  lib_close(dir);
  scan_close(scan);
  return result;
}

// ---- Editing, reloading ----

void shplib_hooks_set(const shplib_hooks& h) { hooks = h; }

int shp_edit_by_name(const char* name) {
  const std::string n = normalised(name);
  shape_rec* s = find_shape(n.c_str());
  if (!s) {
    show_error(ERR_SHAPE_NOT_FOUND);
    return -1;
  }
  shape_work_load(s);
  if (hooks.edit_load) hooks.edit_load(s);
  return 0;
}

std::string shp_backup_name(const char* name) {
  std::string base = name ? name : "";
  const size_t keep = SHAPE_NAME_MAX - 4;
  if (base.size() > keep) base.resize(keep);
  std::string b = base + ".BAK";
  for (int k = 1; b == (name ? name : "") && k <= 9; ++k) {
    std::string shorter = base.substr(0, keep - 1);
    b = shorter + ".BA" + static_cast<char>('0' + k);
  }
  return b;
}

int cmp_change_shape_near(cmp_rec* c, shape_rec* shape) {
  int32_t dx = 0, dy = 0;
  for (int t = 0; t < SHAPE_CHANGE_TRIES; ++t) {
    if (cmp_change_shape(c, shape, dx, dy) == 0) return 0;
    if (dx == dy)
      ++dy;
    else
      ++dx;
  }
  return -1;
}

namespace {

// Moves every component on `from` to `to`; the number left on `from`.
int move_components(shape_rec* from, shape_rec* to) {
  int left = 0;
  for (cmp_rec* c = cmp_list; c; c = c->next)
    if (c->shape == from && cmp_change_shape_near(c, to) != 0) ++left;
  return left;
}

// What a component was before it moved to another shape.
struct cmp_before {
  cmp_rec* c;
  int32_t x, y;
  cmp_text name_text, alias_text;
  std::vector<std::string> att_names;
};

cmp_before cmp_before_of(cmp_rec* c) {
  cmp_before b{c, c->x, c->y, c->name_text, c->alias_text, {}};
  for (const att_node* a = c->atts; a; a = a->next) b.att_names.emplace_back(att_name(a));
  return b;
}

// Puts a component back on `shape` exactly as it was: its place, its texts,
// its pads (remade with their nets) and its attributes (those the move took
// from the new shape go again). No fit test: it was there before.
void cmp_put_back(const cmp_before& b, shape_rec* shape) {
  cmp_rec* c = b.c;
  cmp_erase(c);
  pad_array* saved = cmp_pads_take(c);
  c->x = b.x;
  c->y = b.y;
  c->shape = shape;
  c->name_text = b.name_text;
  c->alias_text = b.alias_text;
  cmp_pads_make(c, saved, 1);
  cmp_pads_release(saved);
  for (att_node* a = c->atts; a;) {
    att_node* next = a->next;
    if (std::find(b.att_names.begin(), b.att_names.end(), att_name(a)) == b.att_names.end())
      att_delete(&c->atts, a);
    a = next;
  }
  cmp_draw(c);
}

bool shape_used(const shape_rec* s) {
  for (const cmp_rec* c = cmp_list; c; c = c->next)
    if (c->shape == s) return true;
  return false;
}

}  // namespace

shape_rec* shp_reload(const char* library, const char* name) {
  const std::string n = normalised(name);
  shape_rec* old_shape = shp_find_or_load(n);
  if (!old_shape) return nullptr;
  const std::string b = shp_backup_name(n.c_str());
  const bool had_backup = find_shape(b.c_str()) != nullptr;
  // Storing over an older backup moves its users to the new copy.
  shape_work_load(old_shape);
  shape_rec* backup = shape_store(b.c_str());
  if (!backup) return nullptr;
  // Every component of the shape moves to the copy, or none does: one that
  // cannot take it (no place found within the tries) puts back those that
  // moved, so that no design is left split between the two.
  std::vector<cmp_before> moved;
  for (cmp_rec* c = cmp_list; c; c = c->next) {
    if (c->shape != old_shape) continue;
    const cmp_before before = cmp_before_of(c);
    if (cmp_change_shape_near(c, backup) == 0) {
      moved.push_back(before);
      continue;
    }
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) cmp_put_back(*it, old_shape);
    if (!had_backup && !shape_used(backup)) shp_free(backup);
    show_error(ERR_SHAPE_RELOAD_UNDONE, n, std::string(c->name));
    return nullptr;
  }
  shp_free(old_shape);
  if (shp_load(library, n.c_str()) != 0) return nullptr;
  shape_rec* fresh = find_shape(n.c_str());
  // A shape whose pads would have no copper is not given to the
  // components: they stay on the backup copy.
  if (!fresh || !shape_pad_codes_ready(fresh)) return nullptr;
  if (hooks.edit_state) hooks.edit_state(0, 1);
  move_components(backup, fresh);
  return fresh;
}

// ---- Choice ----

int shp_choose(char* buffer, int all) {
  choice_list.clear();
  if (!shape_list) {
    stat_print_at(0, message_text(MSG_NO_SHAPES_TO_CHOOSE));
    return -1;
  }
  stat_print_at(0, message_text(MSG_CHOOSE_SHAPE));
  for (shape_rec* s = shape_list; s; s = s->next) {
    if (!all && (std::strcmp(s->name, "BOARD") == 0 || cmp_by_shape(s->name))) continue;
    choice_list.emplace_back(s->name);
  }
  int result = -1;
  if (!choice_list.empty()) {
    int index = 0;
    const int r = host_ui().choice_dialog(message_text(MSG_CHOOSE_SHAPE), choice_list, true, index);
    if (r == ID_OK && index >= 0 && index < static_cast<int>(choice_list.size())) {
      if (buffer)
        std::snprintf(buffer, SHAPE_NAME_MAX + 1, "%s",
                      choice_list[static_cast<size_t>(index)].c_str());
      result = 0;
    }
  }
  if (result != 0) stat_print_at(0, message_text(MSG_NO_SHAPES_TO_CHOOSE));
  return result;
}

int shp_choice_name(int i, char* buffer, size_t size) {
  if (i < 0 || i >= static_cast<int>(choice_list.size()) || !buffer || size == 0) return -1;
  std::snprintf(buffer, size, "%s", choice_list[static_cast<size_t>(i)].c_str());
  return 0;
}

shape_rec* shp_choose_find(int all) {
  char name[SHAPE_NAME_MAX + 1] = "";
  if (shp_choose(name, all) != 0) return nullptr;
  return find_shape(name);
}

void shplib_register() {
  shp_library_hooks h;
  h.slot_path = hook_slot_path;
  h.load = hook_load;
  shp_library_hooks_set(h);
}

void shplib_reset() {
  slots_default();
  lib_folder.clear();
  index_list.clear();
  text_indexes.clear();
  listed_dir = nullptr;
  choice_list.clear();
  hooks = shplib_hooks{};
}
