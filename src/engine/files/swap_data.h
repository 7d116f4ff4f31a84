// Swap data: which pins of a part type form a gate, which gates are alike
// and which pins inside a gate may be exchanged. Read from the package data
// files ("PKG.DAT", shipped with the program, and the user's "$PKG.DAT"),
// kept for the design in a cache beside it (the design's path with ".dvc"),
// and checked against the design's components. Problems found while loading
// go to the swap error file ("ZB_SWAP.ERR" beside the design).
//
// Package file form (text; fields end at ',', ':', ';', '(', ')', a blank or
// the line end):
//
//   74HC00, 74LS00 : DIP14
//     (G A 1,2,3) (G B 4,5,6) (G C 10,9,8) (G D 13,12,11) (S 1,1,2);
//
// A record names its part types (aliases; text in parentheses after a name is
// a comment), then after ':' the package (read and ignored), then its groups
// up to ';': (G letter pins...) an external gate, (I letter pins...) an
// internal gate (exchanged only inside one component), (S classes...) the
// classes of the pins by their position in each gate (pins of a gate with the
// same class may be exchanged; by default every pin has its own class). A
// record with no groups ends right after the package: "NE555 : DIP8;".
//
// Cache form (written by this module only): per record the names, ":", one
// "(letter,internal,class,pin)" line per gate pin, ";". A last record
// without entries names the part types the package files have no data for;
// a part type the cache does not name makes the load read the package files
// again and rewrite the cache.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

struct cmp_rec;

// One pin of a gate. Consecutive entries with the same letter form a gate.
struct swap_pin {
  char letter = 0;        // gate letter, upper case
  uint16_t cls = 0;       // class inside the gate
  uint16_t pin = 0;       // pin number: the shape pin named by it in decimal
  bool internal = false;  // internal gate: only within one component
};
using swap_groups = std::vector<swap_pin>;

// One part type of the design (one normalised alias).
struct swap_type {
  std::string name;                           // the alias, normalised, at most 20 characters
  std::shared_ptr<const swap_groups> groups;  // shared by the types of one record
  bool mark = false;
  uint16_t pin_count = 0;  // pins of the shape of its first component
};
using swap_types = std::vector<swap_type>;

constexpr size_t SWAP_NAME_MAX = 20;

// A component's alias as the swap data name it: trimmed, blanks to '_', ','
// to '.', upper case, at most 20 characters.
std::string swap_alias_name(const char* alias);

// The package data files ("PKG.DAT" and "$PKG.DAT" by default). A bare name
// is searched among the data folders and along PATH.
void swap_pkg_files_set(const char* pkg, const char* user_pkg);
const std::string& swap_pkg_file();
const std::string& swap_user_pkg_file();

// Builds the design's part types and their swap data; problems go to the
// error file (and the user is offered to view it). The types without data
// are left out. Sets the load's error flag.
swap_types swap_data_load();
// Whether the last load wrote problems to the error file.
bool swap_data_had_errors();
// 1 to go on: at once when the last load found no problem, else the answer
// to a Yes/No question (preset No).
int swap_data_confirm();
// Frees the types (the shared group lists with the last type naming them).
void swap_data_free(swap_types* types);
// The design's swap cache, and its removal (after a gate swap found the
// data inconsistent with the design, so that it is read again).
std::string swap_dvc_path();
void swap_dvc_delete();
// Where the error file of the load goes.
std::string swap_error_path();

// The readers, for the load and for tests. A package file attaches each
// record's groups to the types it names (writing the record to `cache` when
// given): 1 read to its end, 0 not found or stopped at a format error (the
// types attached before it keep their data). The cache reader: 1 read, 0 no
// file or a format error.
int swap_pkg_parse(const char* path, swap_types& types, FILE* cache);
int swap_dvc_parse(const char* path, swap_types& types);

// Back to the state at program start (tests).
void swap_data_reset();
