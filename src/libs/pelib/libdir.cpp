/*
 * Reads a shape library's directory into memory once, when the library is opened, and answers
 * lookups from there, so that later calls touch the stream only to position it at an item. load
 * checks the header, then fills parallel tables of entries and names and a hash index over the
 * searchable names. lib_find turns a name into an entry index through that hash, and lib_seek
 * turns an index into a stream position. The lookups and seeks also move the handle's current
 * entry, so they change state even though they look like queries.
 */
#include "libs/pelib/libdir.h"

#include <cstring>

#include "libs/pelib/scan.h"
#include "libs/rtl/basetypes.h"
#include "libs/rtl/mem.h"

namespace {

constexpr char MAGIC_HYPHEN[] = "Zenotech-LIB";
constexpr char MAGIC_BLANK[] = "Zenotech LIB";
constexpr int MAGIC_SIZE = 16;
constexpr int HEADER_HYPHEN = 20;  // magic, count, name length
constexpr int HEADER_BLANK = 22;   // ... and the directory offset
// 2 + 4 + 3 bytes; the name's L + 1 bytes follow, which makes an entry L + 10 bytes long.
constexpr int ENTRY_FIXED = 9;     // used flag, item offset, 3 unused bytes

uint16_t get_u16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Each byte is widened before its shift: a top byte of 0x80 or more would not fit a signed int
// once shifted by 24.
uint32_t get_u32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// The cast to unsigned char gives bytes above 127 the same hash whether or not plain char is
// signed. load and lib_find must hash alike, or stored names would not be found.
uint32_t hash_bytes(const char* s, size_t n) {
  uint32_t h = 2166136261u;  // FNV-1a
  for (size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(s[i]);
    h *= 16777619u;
  }
  return h;
}

int seek_to(lib_dir* dir, long offset, int whence) {
  if (dir->scanner) return scan_seek(dir->scanner, offset, whence);
  return std::fseek(dir->file, offset, whence);
}

const char* name_of(const lib_dir* dir, int i) {
  return dir->names + static_cast<size_t>(i) * (dir->name_length + 1u);
}

void free_tables(lib_dir* dir) {
  mem_free(dir->entries);
  mem_free(dir->names);
  mem_free(dir->hash);
  dir->entries = nullptr;
  dir->names = nullptr;
  dir->hash = nullptr;
}

// Reads the header and the whole directory. False when the file is not a
// library with a directory or its header cannot be trusted.
bool load(lib_dir* dir) {
  if (seek_to(dir, 0, SEEK_SET) != 0) return false;
  unsigned char header[HEADER_BLANK] = {};
  size_t got = std::fread(header, 1, sizeof header, dir->file);
  if (got < static_cast<size_t>(HEADER_HYPHEN)) return false;

  char magic[MAGIC_SIZE + 1];
  std::memcpy(magic, header, MAGIC_SIZE);
  magic[MAGIC_SIZE] = '\0';
  // strcmp needs a zero byte right after the 12 characters; the last three of the 16 bytes are not
  // compared.
  if (std::strcmp(magic, MAGIC_HYPHEN) == 0) {
    dir->variant = 0;
    dir->dir_offset = HEADER_HYPHEN;
  } else if (std::strcmp(magic, MAGIC_BLANK) == 0) {
    if (got < static_cast<size_t>(HEADER_BLANK)) return false;
    dir->variant = 1;
    dir->dir_offset = get_u16(header + 20);
  } else {
    return false;
  }
  dir->count = get_u16(header + 16);
  dir->name_length = get_u16(header + 18);
  if (dir->name_length > LIB_NAME_MAX) return false;

  if (seek_to(dir, 0, SEEK_END) != 0) return false;
  long size = std::ftell(dir->file);
  if (size < 0 || static_cast<unsigned long>(size) > 0xFFFFFFFFul) return false;
  dir->file_size = static_cast<uint32_t>(size);
  // Keeps the subtraction below from wrapping. An offset equal to the file size passes and gives
  // an empty directory.
  if (dir->dir_offset > dir->file_size) return false;

  // Only entries that lie wholly inside the file exist.
  const size_t entry_size = dir->name_length + 10u;
  // With L = 8 an entry takes 18 bytes: a 200-byte file with its directory at 20 holds 180 / 18 =
  // 10 entries, even if the header declares 12.
  size_t present = (dir->file_size - dir->dir_offset) / entry_size;
  if (present > dir->count) present = dir->count;

  unsigned char* raw = nullptr;
  if (present > 0) {
    raw = static_cast<unsigned char*>(MEM_ALLOC(present * entry_size));
    if (seek_to(dir, dir->dir_offset, SEEK_SET) != 0) {
      mem_free(raw);
      return false;
    }
    // A short read lowers the count again; the division drops an entry read only in part.
    present = std::fread(raw, 1, present * entry_size, dir->file) / entry_size;
  }

  const size_t name_size = dir->name_length + 1u;
  dir->present = static_cast<int32_t>(present);
  // One element more than needed, so that an empty directory does not ask for zero bytes.
  dir->entries = static_cast<lib_entry*>(MEM_ALLOC((present + 1) * sizeof(lib_entry)));
  dir->names = static_cast<char*>(MEM_ALLOC((present + 1) * name_size));
  dir->first_free = -1;
  for (size_t i = 0; i < present; ++i) {
    const unsigned char* e = raw + i * entry_size;
    lib_entry& en = dir->entries[i];
    en.used = get_u16(e);
    en.offset = get_u32(e + 2);
    char* name = dir->names + i * name_size;
    std::memcpy(name, e + ENTRY_FIXED, name_size);
    // The file's name may lack a terminator; this one bounds the strlen below and every later use
    // of the name.
    name[dir->name_length] = '\0';
    size_t n = std::strlen(name);
    while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\t')) --n;
    // Only the key is trimmed: the stored name keeps its trailing blanks, and lib_entry_name
    // returns them.
    en.key_length = static_cast<uint16_t>(n);
    if (en.used == 0 && dir->first_free < 0) dir->first_free = static_cast<int32_t>(i);
  }
  mem_free(raw);

  // Index the names a search can reach (those before the first free slot);
  // a name stored twice is found at its lowest index, as a search from 0 would.
  const int32_t searchable = dir->first_free >= 0 ? dir->first_free : dir->present;
  // A power of two at least twice the number of names: 20 names need 40 slots and get 64. The mask
  // can then replace a modulo, and as half the slots or more stay empty, every probe ends.
  uint32_t table = 16;
  while (table < 2u * static_cast<uint32_t>(searchable)) table <<= 1;
  dir->hash_mask = table - 1;
  dir->hash = static_cast<int32_t*>(MEM_ALLOC(table * sizeof(int32_t)));
  // Bytes of 0xFF make each slot -1, the empty mark.
  std::memset(dir->hash, 0xFF, table * sizeof(int32_t));
  for (int32_t i = 0; i < searchable; ++i) {
    const char* name = name_of(dir, i);
    const uint16_t len = dir->entries[i].key_length;
    uint32_t slot = hash_bytes(name, len) & dir->hash_mask;
    while (true) {
      int32_t j = dir->hash[slot];
      if (j < 0) {
        dir->hash[slot] = i;
        break;
      }
      if (dir->entries[j].key_length == len && std::memcmp(name_of(dir, j), name, len) == 0) break;
      slot = (slot + 1) & dir->hash_mask;
    }
  }
  return true;
}

}  // namespace

lib_dir* lib_open(FILE* file, scan_rec* scanner) {
  if (!file) return nullptr;
  // The table pointers are not set here and rely on the zero fill of the allocation: when load
  // fails early, lib_close still hands them to free_tables.
  auto* dir = static_cast<lib_dir*>(MEM_ALLOC(sizeof(lib_dir)));
  dir->tag = LIB_TAG;
  dir->file = file;
  dir->scanner = scanner;
  dir->current = -1;
  dir->free_entry = -1;
  dir->first_free = -1;
  if (!load(dir)) {
    lib_close(dir);
    return nullptr;
  }
  return dir;
}

lib_dir* lib_open_scan(scan_rec* scanner) {
  if (!scanner) return nullptr;
  return lib_open(scan_file(scanner), scanner);
}

void lib_close(lib_dir* dir) {
  if (!dir) return;
  if (!dir->scanner && dir->file) std::fclose(dir->file);
  dir->file = nullptr;
  free_tables(dir);
  dir->tag = DEAD_TAG;
  mem_free(dir);
}

// An entry with an empty name becomes the current one although the result is -1; an index out of
// range leaves the current entry alone.
int lib_entry_read(lib_dir* dir, int i) {
  if (i < 0 || i >= dir->present) return -1;
  dir->current = i;
  return name_of(dir, i)[0] != '\0' ? 0 : -1;
}

const char* lib_entry_name(lib_dir* dir, int i) {
  if (lib_entry_read(dir, i) != 0) return nullptr;
  return name_of(dir, i);
}

// The argument is not trimmed, so a name passed with a trailing blank matches nothing. A miss
// makes the first free slot current; if there is none, the handle stays unchanged.
int lib_find(lib_dir* dir, const char* name) {
  if (!name) return -1;
  const size_t len = std::strlen(name);
  if (len <= dir->name_length) {
    uint32_t slot = hash_bytes(name, len) & dir->hash_mask;
    for (int32_t j; (j = dir->hash[slot]) >= 0; slot = (slot + 1) & dir->hash_mask) {
      if (dir->entries[j].key_length == len && std::memcmp(name_of(dir, j), name, len) == 0) {
        dir->current = j;
        return j;
      }
    }
  }
  if (dir->first_free >= 0) {
    dir->free_entry = dir->first_free;
    dir->current = dir->first_free;
  }
  return -1;
}

// The used flag is not consulted, so entries at or after the first free slot, which lib_find
// cannot reach, can still be sought by index.
FILE* lib_seek(lib_dir* dir, int i) {
  if (i < 0 || i >= dir->present) return nullptr;
  dir->current = i;
  const uint32_t offset = dir->entries[i].offset;
  if (offset >= dir->file_size) return nullptr;
  if (seek_to(dir, static_cast<long>(offset), SEEK_SET) != 0) return nullptr;
  return dir->file;
}

FILE* lib_find_seek(lib_dir* dir, const char* name) {
  int i = lib_find(dir, name);
  return i < 0 ? nullptr : lib_seek(dir, i);
}
