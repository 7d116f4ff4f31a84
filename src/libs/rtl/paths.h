// Paths and files on Linux.
//
// Paths stored in designs, libraries and settings may be written with '\'
// or '/'; both are accepted as separators, and the paths this module builds
// are written with '/'. A ':' also ends a folder part (drive letters of
// stored paths). Extensions are looked for in the file-name part only, never
// at a '.' of a folder. A file that is not found with its exact case is
// looked up case-insensitively in its folder (and each folder in its parent).
// A result that does not fit its destination is refused, never cut.
//
// Data files of the program (message and error files, stroke font, shape
// libraries, technology files) are searched in, in this order:
//   1. the folder set by path_data_dir_set (tests, the front end),
//   2. the executable's folder,
//   3. <executable's folder>/../share/zuroza (build tree and installed tree),
//   4. the install prefix's data folder fixed at build time,
//   5. the entries of PATH, split at ':' (an empty entry is the current folder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// True for '/' and '\'.
inline bool path_is_sep(char c) { return c == '/' || c == '\\'; }

// Turns every '\' into '/' in place; returns s.
char* path_to_slashes(char* s);
std::string path_to_slashes(std::string s);

// Replaces the extension of the file-name part: trailing blanks removed;
// nothing for an empty path; when the file-name part holds a '.' (not as its
// first character), everything from that first '.' is replaced by ext,
// otherwise ext is appended. The path lives in a buffer of `size` bytes.
// Returns 0, or -1 (path unchanged apart from the trimmed blanks) when the
// result does not fit. "DESIGN.OLD" with ".DDF" gives "DESIGN.DDF";
// "/home/j.doe/board" with ".ddf" gives "/home/j.doe/board.ddf".
int path_set_ext(char* path, const char* ext, size_t size);
template <size_t N>
int path_set_ext(char (&path)[N], const char* ext) {
  return path_set_ext(path, ext, N);
}
// Trailing blanks removed; ext appended only when the file-name part holds
// no '.' (not counting a first character '.'). Returns 0, or -1 when the
// result does not fit (path unchanged apart from the trimmed blanks).
int path_default_ext(char* path, const char* ext, size_t size);
template <size_t N>
int path_default_ext(char (&path)[N], const char* ext) {
  return path_default_ext(path, ext, N);
}
// True when the file-name part of path has an extension.
bool path_has_ext(const char* path);

// The part after the last ':', '\' or '/'.
const char* path_file_part(const char* path);
char* path_file_part(char* path);

// dst (of `size` bytes) receives path up to and including its last ':', '/'
// or '\' (empty when there is none). Returns the file-name part of path, or
// null with dst empty when the folder part does not fit.
const char* path_dir(char* dst, const char* path, size_t size);
template <size_t N>
const char* path_dir(char (&dst)[N], const char* path) {
  return path_dir(dst, path, N);
}

// When name holds none of ':', '\' and '/': dst = dir, a '/' unless dir is
// empty or already ends in ':', '\' or '/', then name. Otherwise dst = name.
// Every '\' of the result is written as '/'. dst has `size` bytes.
// Returns 0, or -1 with dst empty when the result does not fit.
int path_join(char* dst, const char* name, const char* dir, size_t size);
template <size_t N>
int path_join(char (&dst)[N], const char* name, const char* dir) {
  return path_join(dst, name, dir, N);
}
std::string path_join(const std::string& name, const std::string& dir);

// Looks a path up on disk: the path itself when it exists, else the entry
// whose name equals it case-insensitively in each folder, from the first
// folder that does not exist with its exact case on. '\' is read as '/'.
// Returns 0 with the found path in out, or -1 (out = the path with '/').
int path_resolve_case(const char* path, std::string& out);

// Opens a file by a stored path: '\' read as '/', the case-insensitive
// lookup applied. For a mode that writes, a file that does not exist yet is
// created under its given name in the folder found. Null when it fails.
FILE* file_open(const char* path, const char* mode);

// 1 when the file exists (after the case-insensitive lookup), else 0.
int file_exists(const char* path);
// 0 with the modification time (seconds since 1970) in *t, or -1 when the
// file cannot be examined.
int file_mtime(const char* path, int64_t* t);

// Sets the first folder of the data-file search (empty or null: none).
void path_data_dir_set(const char* dir);
// The folder of the running executable ("" when it cannot be found).
std::string path_exe_dir();
// The data folders in search order, without the PATH entries.
std::vector<std::string> path_data_dirs();
// The entries of PATH split at ':' and trimmed, in order (empty ones kept:
// they stand for the current folder).
std::vector<std::string> path_env_dirs();

// Finds a data file: a name that holds a folder ('/', '\' or ':') is taken
// as it is; a bare name is searched in the data folders and then along
// PATH. Returns 0 with the full path in out (and its folder in *dir when
// dir is given), or -1.
int path_data_find(const char* name, std::string& out, std::string* dir = nullptr);

// Opens a data file found as by path_data_find. An empty name gives null.
// dir, when given, receives the folder it was found in ("" for a name that
// held a folder, or when nothing was found).
FILE* path_fopen(const char* name, const char* mode, std::string* dir = nullptr);
