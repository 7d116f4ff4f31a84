// Shape-library directory: a .LIB file holds many shapes in the design file's
// text form after a binary directory of fixed-size entries, each giving a
// shape's name and the file offset of its text.
//
// Header (little-endian): 16 bytes of magic text, "Zenotech-LIB" (the
// directory follows at offset 20) or "Zenotech LIB" (the directory offset is
// the 16-bit word at 20); the entry count at 16 and the name length L at 18.
// Entry i lies at directory offset + i * (L + 10): a 16-bit used flag (0 marks
// a free slot, where searches stop), the 32-bit item offset, 3 unused bytes
// and the name in L + 1 bytes.
//
// The directory is read whole when the library is opened and checked against
// the file: an absurd name length or a directory outside the file refuses the
// file, entries beyond the end of the file do not exist, and item offsets
// beyond the end are refused when seeking. Each handle keeps its own entries.
#pragma once

#include <cstdint>
#include <cstdio>

struct scan_rec;

constexpr uint16_t LIB_TAG = 0xF7F5;
// Longest name length a directory may declare (names have at most 20
// characters; anything beyond this is a damaged file).
constexpr int LIB_NAME_MAX = 255;

// One directory entry as read from the file.
struct lib_entry {
  uint16_t used;        // 0 marks a free slot
  uint16_t key_length;  // length of the name without trailing blanks and tabs
  uint32_t offset;      // file offset of the item
};

struct lib_dir {
  uint16_t tag;          // LIB_TAG; DEAD_TAG once closed
  FILE* file;            // the stream
  scan_rec* scanner;     // set when opened through a scanner, else null
  uint16_t count;        // entries declared by the header
  uint16_t name_length;  // L
  int32_t current;       // entry last read, -1 at first (32 bits: up to 65535 entries)
  int32_t free_entry;    // first free slot met by a search, -1 until met
  uint32_t file_size;    // taken at open
  uint16_t dir_offset;   // 20, or the value read in the blank form
  uint16_t variant;      // 0 hyphen form, 1 blank form

  // The directory in memory.
  int32_t present;     // entries that lie wholly inside the file (<= count)
  int32_t first_free;  // index of the first entry with used flag 0, or -1
  lib_entry* entries;  // `present` entries
  char* names;         // `present` names of name_length + 1 bytes each, terminated
  int32_t* hash;       // open-addressing index: name -> lowest entry index, -1 empty
  uint32_t hash_mask;  // hash table size - 1
};

// Opens the directory of a library on `file`, or through `scanner` (whose
// stream `file` is). Null when the file is not a library with a directory
// (wrong magic, damaged header). Without a scanner the handle owns the
// stream: lib_close closes it, and a failed open closes it at once.
lib_dir* lib_open(FILE* file, scan_rec* scanner);
lib_dir* lib_open_scan(scan_rec* scanner);
// Closes the stream unless it came through a scanner, stamps DEAD_TAG and
// frees the handle. Null is ignored.
void lib_close(lib_dir* dir);

// Makes entry i the current entry: 0 when it exists and has a name, -1 when i
// is not below the count, lies beyond the end of the file, or its name is empty.
int lib_entry_read(lib_dir* dir, int i);
// The name of entry i as stored (valid until the next call on the handle), or
// null when lib_entry_read fails.
const char* lib_entry_name(lib_dir* dir, int i);
// The index of the entry with this name (trailing blanks and tabs of the
// stored name ignored, case-sensitive), searching from entry 0 and stopping
// at the first free slot, whose index then becomes the handle's free entry.
// -1 when absent.
int lib_find(lib_dir* dir, const char* name);
// The stream positioned at entry i's item (through the scanner when there is
// one), or null when the entry does not exist or its offset lies outside the
// file.
FILE* lib_seek(lib_dir* dir, int i);
// lib_seek of the named entry, or null when it is absent.
FILE* lib_find_seek(lib_dir* dir, const char* name);
