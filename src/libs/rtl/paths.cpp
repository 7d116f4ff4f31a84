/*
 * Maps stored paths to files on a case-sensitive system and searches the program's folders for
 * data files. The functions that write into a char buffer build the result in a std::string and
 * copy it out through put, so an oversized result leaves nothing half written. Disk lookups go
 * through path_resolve_case: file_open, file_exists, file_mtime and path_data_find all call it,
 * and path_fopen opens what path_data_find returns. The one state kept between calls is
 * g_data_override, which path_data_dirs reads afresh for each search.
 */
#include "libs/rtl/paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "libs/rtl/fileopen.h"
#include "libs/rtl/str.h"

#ifndef ZUROZA_INSTALL_DATA_DIR
#define ZUROZA_INSTALL_DATA_DIR ""
#endif

namespace {

std::string g_data_override;

bool ends_dir(char c) { return c == '/' || c == '\\' || c == ':'; }

// Index of the file-name part of path.
size_t file_part_index(const char* path) {
  // Stays 0 without a separator, so the whole path is the name. "C:\lib\a.ddf" gives 7, and a path
  // ending in a separator gives its length.
  size_t at = 0;
  for (size_t i = 0; path[i]; ++i) {
    if (ends_dir(path[i])) at = i + 1;
  }
  return at;
}

// Index of the '.' that starts the extension of path, or npos. A '.' that
// begins the file name (".hidden", "..") does not start an extension.
size_t ext_index(const char* path) {
  const size_t name = file_part_index(path);
  size_t i = name;
  while (path[i] == '.') ++i;
  // The first '.' after the leading ones counts, not the last: "a.tar.gz" gives 1, so path_set_ext
  // replaces all of ".tar.gz".
  for (; path[i]; ++i) {
    if (path[i] == '.') return i;
  }
  return std::string::npos;
}

bool put(char* dst, size_t size, const std::string& text) {
  // The extra byte is the closing zero: four characters need a size of 5. On refusal dst is left
  // as it was, and callers that promise an empty dst clear it themselves.
  if (!dst || text.size() + 1 > size) return false;
  memcpy(dst, text.data(), text.size());
  dst[text.size()] = 0;
  return true;
}

bool exists_any(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// Folders are ruled out because path_resolve_case accepts them too. stat follows links, so a link
// to a file passes.
bool exists_file(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool ascii_iequal(const std::string& a, const char* b) {
  const size_t n = a.size();
  if (strlen(b) != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (chr_lower(a[i]) != chr_lower(b[i])) return false;
  }
  return true;
}

// The entry of folder `dir` whose name equals `name` without regard to case
// (the first in byte order when several do); empty when there is none.
std::string find_entry_nocase(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string best;
  while (const dirent* e = readdir(d)) {
    if (ascii_iequal(name, e->d_name)) {
      // readdir returns entries in no fixed order; keeping the smallest makes the choice
      // repeatable. Of "lib" and "Lib", "Lib" wins.
      if (best.empty() || strcmp(e->d_name, best.c_str()) < 0) best = e->d_name;
    }
  }
  closedir(d);
  return best;
}

std::string join2(const std::string& dir, const std::string& name) {
  // Adding a '/' here would turn a relative name into one from the root.
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// "r+" is not matched here; mode_reads_only tests '+' itself, which sends such a mode to
// fopen_cloexec.
bool mode_writes(const char* mode) { return mode && (strchr(mode, 'w') || strchr(mode, 'a')); }
// A mode that only reads ("r", "rb"): such opens go through file_open_read.
bool mode_reads_only(const char* mode) { return mode && !mode_writes(mode) && !strchr(mode, '+'); }

// Opens a file for writing close-on-exec, so that no program started later
// inherits the descriptor.
FILE* fopen_cloexec(const std::string& path, const char* mode) {
  const std::string m = std::string(mode) + (std::strchr(mode, 'e') ? "" : "e");
  return fopen(path.c_str(), m.c_str());
}

}  // namespace

char* path_to_slashes(char* s) {
  if (!s) return s;
  for (char* p = s; *p; ++p) {
    if (*p == '\\') *p = '/';
  }
  return s;
}

std::string path_to_slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

int path_set_ext(char* path, const char* ext, size_t size) {
  if (!path) return -1;
  // Trimmed before the extension is sought, so that ext follows the name directly: "BOARD  " with
  // ".ddf" gives "BOARD.ddf".
  str_trim_right(path);
  if (!path[0]) return 0;
  if (!ext) ext = "";
  const size_t at = ext_index(path);
  std::string result(path, at == std::string::npos ? strlen(path) : at);
  result += ext;
  return put(path, size, result) ? 0 : -1;
}

int path_default_ext(char* path, const char* ext, size_t size) {
  if (!path) return -1;
  str_trim_right(path);
  // A name ending in '.' counts as having an extension and stays as it is. An empty path has none
  // and becomes ext alone, unlike in path_set_ext.
  if (ext_index(path) != std::string::npos) return 0;
  std::string result(path);
  result += ext ? ext : "";
  return put(path, size, result) ? 0 : -1;
}

bool path_has_ext(const char* path) { return path && ext_index(path) != std::string::npos; }

const char* path_file_part(const char* path) {
  if (!path) return path;
  return path + file_part_index(path);
}

char* path_file_part(char* path) {
  if (!path) return path;
  return path + file_part_index(path);
}

const char* path_dir(char* dst, const char* path, size_t size) {
  if (!path) path = "";
  const size_t at = file_part_index(path);
  if (!put(dst, size, std::string(path, at))) {
    if (dst && size > 0) dst[0] = 0;
    return nullptr;
  }
  // Points into the caller's path, so it lives only as long as that does.
  return path + at;
}

std::string path_join(const std::string& name, const std::string& dir) {
  std::string result;
  if (name.find_first_of(":\\/") != std::string::npos) {
    result = name;
  } else {
    result = dir;
    if (!result.empty() && !ends_dir(result.back())) result += '/';
    result += name;
  }
  return path_to_slashes(std::move(result));
}

int path_join(char* dst, const char* name, const char* dir, size_t size) {
  // Built completely before dst is touched, so name or dir may lie in dst itself.
  const std::string result = path_join(std::string(name ? name : ""), std::string(dir ? dir : ""));
  if (!put(dst, size, result)) {
    if (dst && size > 0) dst[0] = 0;
    return -1;
  }
  return 0;
}

int path_resolve_case(const char* path, std::string& out) {
  const std::string p = path_to_slashes(std::string(path ? path : ""));
  out = p;
  if (p.empty()) return -1;
  // An exact match wins over names differing only in case, and needs no folder to be read.
  if (exists_any(p)) return 0;

  // Walk the components from the first one that is not found as written.
  std::string cur;
  size_t i = 0;
  if (p[0] == '/') {
    cur = "/";
    i = 1;
  }
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    const std::string comp = p.substr(i, j - i);
    const bool last = j >= p.size();
    // Empty components, as from "//", are dropped; "." and ".." are taken as written, without a
    // folder search.
    if (comp.empty() || comp == "." || comp == "..") {
      if (!comp.empty()) cur = join2(cur, comp);
    } else {
      std::string next = join2(cur, comp);
      if (!exists_any(next)) {
        const std::string found = find_entry_nocase(cur, comp);
        // A match chosen earlier is final: no other folder differing only in case is tried when a
        // later component is missing.
        if (found.empty()) return -1;
        next = join2(cur, found);
      }
      cur = next;
    }
    if (!last && !cur.empty() && cur.back() != '/') cur += '/';
    i = j + 1;
  }
  // A path ending in '/' keeps it.
  out = cur;
  // Needed because "." and ".." were added unchecked, and a '/' after a regular file makes stat
  // fail.
  return exists_any(cur) ? 0 : -1;
}

FILE* file_open(const char* path, const char* mode) {
  if (!path || !path[0] || !mode) return nullptr;
  std::string found;
  if (mode_reads_only(mode)) {
    // Reading: regular files only, within the read limit (a name not found
    // is refused as missing).
    path_resolve_case(path, found);
    return file_open_read(found.c_str(), std::strchr(mode, 'b') != nullptr);
  }
  // An existing "BOARD.DDF" is opened when "board.ddf" is asked for, so no second file appears
  // beside it.
  if (path_resolve_case(path, found) == 0) return fopen_cloexec(found, mode);
  // A new file: its name as given, in its folder as found.
  const std::string p = path_to_slashes(std::string(path));
  const size_t slash = p.rfind('/');
  if (slash == std::string::npos) return fopen_cloexec(p, mode);
  // The slash is kept so that "/a.ddf" gives the folder "/" and not an empty one.
  std::string folder = p.substr(0, slash + 1);
  std::string folder_found;
  if (path_resolve_case(folder.c_str(), folder_found) == 0) folder = folder_found;
  if (folder.empty() || folder.back() != '/') folder += '/';
  return fopen_cloexec(folder + p.substr(slash + 1), mode);
}

int file_exists(const char* path) {
  std::string found;
  // A folder counts as well, since the lookup accepts whatever stat finds.
  return path && path[0] && path_resolve_case(path, found) == 0 ? 1 : 0;
}

int file_mtime(const char* path, int64_t* t) {
  std::string found;
  if (!path || path_resolve_case(path, found) != 0) return -1;
  struct stat st;
  if (::stat(found.c_str(), &st) != 0) return -1;
  if (t) *t = static_cast<int64_t>(st.st_mtime);
  return 0;
}

void path_data_dir_set(const char* dir) { g_data_override = dir ? dir : ""; }

std::string path_exe_dir() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  // readlink adds no closing zero and cuts silently, so a result filling the space is treated as
  // cut and refused.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof buf - 1) return {};
  buf[n] = 0;
  std::string exe(buf);
  const size_t slash = exe.rfind('/');
  if (slash == std::string::npos) return {};
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

std::vector<std::string> path_data_dirs() {
  std::vector<std::string> dirs;
  if (!g_data_override.empty()) dirs.push_back(path_to_slashes(g_data_override));
  const std::string exe = path_exe_dir();
  if (!exe.empty()) {
    dirs.push_back(exe);
    dirs.push_back(join2(exe, "../share/zuroza"));
  }
  const std::string install = ZUROZA_INSTALL_DATA_DIR;
  if (!install.empty()) dirs.push_back(install);
  return dirs;
}

std::vector<std::string> path_env_dirs() {
  std::vector<std::string> dirs;
  const char* env = getenv("PATH");
  if (!env) return dirs;
  const std::string path(env);
  size_t i = 0;
  for (;;) {
    size_t j = path.find(':', i);
    // A closing ':' yields one more empty entry: "/bin:" gives "/bin" and "".
    if (j == std::string::npos) j = path.size();
    std::string entry = path.substr(i, j - i);
    const size_t b = entry.find_first_not_of(" \t");
    const size_t e = entry.find_last_not_of(" \t");
    // The npos test comes first because substr throws for a start beyond the end; a blank entry
    // becomes empty.
    entry = b == std::string::npos ? std::string() : entry.substr(b, e - b + 1);
    dirs.push_back(entry);
    if (j >= path.size()) break;
    i = j + 1;
  }
  return dirs;
}

int path_data_find(const char* name, std::string& out, std::string* dir) {
  out.clear();
  if (dir) dir->clear();
  if (!name || !name[0]) return -1;
  const std::string n(name);
  if (n.find_first_of(":\\/") != std::string::npos) {
    std::string found;
    if (path_resolve_case(name, found) == 0 && exists_file(found)) {
      out = found;
      return 0;
    }
    return -1;
  }
  std::vector<std::string> dirs = path_data_dirs();
  for (std::string& d : path_env_dirs()) dirs.push_back(std::move(d));
  // The first folder with a match wins, even if a later one holds the name in its exact case. A
  // folder bearing the name is passed over.
  for (const std::string& d : dirs) {
    std::string found;
    if (path_resolve_case(join2(d, n).c_str(), found) == 0 && exists_file(found)) {
      out = found;
      // The entry as listed in the search, not cut from the found path.
      if (dir) *dir = d;
      return 0;
    }
  }
  return -1;
}

FILE* path_fopen(const char* name, const char* mode, std::string* dir) {
  std::string found;
  if (path_data_find(name, found, dir) != 0) return nullptr;
  const char* m = mode ? mode : "rb";
  FILE* f = mode_reads_only(m) ? file_open_read(found.c_str(), std::strchr(m, 'b') != nullptr)
                               : fopen_cloexec(found, m);
  // Found but not opened: dir is cleared so that it names a folder only along with a stream.
  if (!f && dir) dir->clear();
  return f;
}
