// Shape libraries: the configured library slots, opening a library file in
// either form (a directory library with a binary directory of its shapes, or
// plain text where each shape is an 'S' record as in a design file), loading
// one shape from a library, the shape index of a design file, loading one
// shape into the shape work area for the editor, reloading a shape that
// components use, and choosing a shape in memory.
//
// File names stored in settings and designs are resolved case-insensitively
// when not found with their exact case; only the shape names used for
// matching are normalised, never the paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct lib_dir;
struct scan_rec;
struct shape_rec;
struct cmp_rec;

// ---- Library slots ----

constexpr int LIB_SLOT_COUNT = 31;
constexpr int LIB_SLOT_NAME_MAX = 19;
constexpr int LIB_PATH_MAX = 128;
// The slot that no "LibN" setting fills; it starts with the shipped library.
constexpr int LIB_SLOT_SHIPPED = 30;
// The shipped libraries (text and directory form) in the data folder
// "shapes".
extern const char* const LIB_SHIPPED_NAME;       // directory library
extern const char* const LIB_SHIPPED_TEXT_NAME;  // the same shapes as text

// The library folder ("" until set: the data folder "shapes" when one is
// found, else "ZBLIB").
extern std::string lib_folder;

// Sets the name of a slot (at most 19 characters; "" frees it). 0, or -1 for
// a slot outside 0..30 or a name too long (nothing changes).
int lib_slot_set(int slot, const char* name);
const char* lib_slot_name(int slot);
// The slot's name joined to the library folder, in a buffer shared by every
// call; null for a slot outside 0..30, an empty slot, or a path longer than
// 128 characters.
const char* lib_path_by_slot(int slot);

// Opens a library: ".LIB" appended when the file name has no extension, the
// file found case-insensitively. A file that starts with a library directory
// gives the directory in *dir; otherwise it is reopened as text and *dir is
// null. Returns the scanner (also in *scan), or null (both null) when the
// file cannot be opened or the name is longer than 128 characters.
scan_rec* lib_file_open(const char* name, scan_rec** scan, lib_dir** dir);

// ---- Loading a shape ----

// Loads the named shape from the library and stores it: 0, or -2 when the
// library or the shape is missing (a bad shape record is reported by the
// shape reader and gives its error).
int shp_load(const char* library, const char* name);
// Text libraries: the next 'S' record (1, the scanner just after the letter)
// or 0 at the end of the file or at a 'P' header whose version is bad or
// not accepted. A 'P' header passed on the way sets the version.
int shp_next_section(scan_rec* scan, int* major, int* minor);
// The 'S' record of that (normalised) name: 0 with the scanner just after
// the name, -2 when not found. The version starts as 4.80.
int shp_find_section(scan_rec* scan, const char* name, int* major, int* minor);

// ---- Shape index of a design file ----

// Indexes the 'S' records of a design file (but "BOARD") by name with the
// byte offset of the line after the record's first line. 0, or -1 after
// showing an error: the file cannot be read, a line starting with '*' and a
// letter outside C, L, N, P, S, T, V, X (file, line and letter reported), or
// no shape at all.
int shp_index_build(const char* file);
void shp_index_add(const char* name, int64_t offset);
int shp_index_count();
// 0 with the name of entry i (sorted; at most size - 1 characters), -1
// past the end.
int shp_index_name(int i, char* buffer, size_t size);
// Moves the scanner to entry i's body: 0, or -1.
int shp_index_seek(scan_rec* scan, int i);
void shp_index_free();
// Name order; an empty name sorts last.
int shp_index_compare(const char* a, const char* b);
// Loads the i-th indexed shape of a design file into the shape work area (its
// name into name_buffer, 21 bytes). 0, or -1 after an error.
int shp_load_from_file(int i, const char* path, char* name_buffer);

// ---- Entries of a directory library ----

// The directory the library dialog lists (not owned; shp_load_lib_entry sets
// and clears it).
void shp_lib_set(lib_dir* dir);
int shp_lib_entry_name(int i, char* buffer, size_t size);
// Loads the i-th entry of a directory library into the shape work area. 0,
// or -1 after an error (29 no file, 97 a text library, 62 a bad entry).
int shp_load_lib_entry(const char* path, int i, char* name_buffer);

// ---- Editing, reloading, choosing ----

// Services of the shape editor; by default none (nothing is opened or shown).
struct shplib_hooks {
  // Opens the shape editor on a shape copied into the work area.
  void (*edit_load)(shape_rec* shape) = nullptr;
  // The shape editor's two state switches after a reload.
  void (*edit_state)(int first, int second) = nullptr;
};
void shplib_hooks_set(const shplib_hooks& hooks);

// Copies the named shape into the work area and opens the shape editor on
// it: 0, or -1 with ERR_SHAPE_NOT_FOUND when no shape of that name is in
// memory.
int shp_edit_by_name(const char* name);
// The name under which shp_reload keeps the old copy of a shape: the name
// cut so that ".BAK" fits in 20 characters, with a digit when that would
// equal the name itself.
std::string shp_backup_name(const char* name);
// Reloads a shape from a library: its components move to a backup copy, the
// shape is loaded again and the components move to it. The reloaded shape, or
// null: when a component cannot take the copy (cmp_change_shape_near finds no
// place), every component is put back on the old shape as it was, a copy
// made for this reload is freed and ERR_SHAPE_RELOAD_UNDONE names the shape
// and the component; when the library does not give the shape again, the
// components stay on the backup copy.
shape_rec* shp_reload(const char* library, const char* name);
// Gives a component another shape, trying the offsets (0, 0), (0, 1), (1, 1),
// (1, 2), (2, 2), ... a bounded number of times: 0, or -1 when none fits.
int cmp_change_shape_near(cmp_rec* c, shape_rec* shape);
constexpr int SHAPE_CHANGE_TRIES = 64;

// Offers the shapes in memory (all, or those no component uses but "BOARD")
// in the host's choice dialog: 0 with the chosen name copied into buffer (21
// bytes), -1 when there is nothing to choose or the choice is cancelled.
int shp_choose(char* buffer, int all);
// Name of entry i of the last candidate list (kept until the next choice).
int shp_choice_name(int i, char* buffer, size_t size);
shape_rec* shp_choose_find(int all);

// Registers the libraries as the loader of shp_find_or_load.
void shplib_register();
// Back to the start state: slots (the shipped library in its slot), folder,
// index, hooks.
void shplib_reset();
