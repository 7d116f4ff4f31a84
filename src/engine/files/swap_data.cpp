// Reading the swap data: the package files, the design's cache and the
// checks of the data against the design's components.
#include "engine/files/swap_data.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/db/cmp.h"
#include "engine/db/design.h"
#include "engine/db/host_glue.h"
#include "engine/db/shape.h"
#include "engine/db/shp_geom.h"
#include "engine/files/report.h"
#include "host/errors.h"
#include "host/prompts.h"
#include "host/status.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/fileopen.h"
#include "libs/rtl/names.h"
#include "libs/rtl/paths.h"

namespace {

constexpr const char* kErrorFileName = "ZB_SWAP.ERR";
// A blank is missing from this set, so the words of a comment in parentheses arrive as one field.
// The body set adds it, because there a blank parts the kind, the letter and the first pin of a
// group.
constexpr const char* kNameSeps = ",:;()\n";
constexpr const char* kBodySeps = ",:;()\n ";

std::string pkg_file = "PKG.DAT";
std::string user_pkg_file = "$PKG.DAT";
// Cleared at the start of swap_data_load and set only by drop_marked. A format error in a data
// file is shown in a box but leaves this flag alone.
bool error_flag = false;

// Fields of a text file: each ends at the first character of a separator
// set (remembered in sep; '\n' at the line end, 0 at the end of the file).
// Blanks around a field are dropped; an empty field at a line end is skipped.
class field_reader {
 public:
  // The reader borrows the open file and never closes it. Callers declare a file_closer before the
  // reader, so the file outlives it on every return path.
  field_reader(FILE* f, const char* name) : f_(f), name_(name) {}
  // False at the end of the file.
  bool next(std::string& out, const char* seps) {
    for (;;) {
      if (!have_line_ && !read_line()) {
        sep = 0;
        return false;
      }
      while (pos_ < line_.size() && (line_[pos_] == ' ' || line_[pos_] == '\t')) ++pos_;
      size_t i = pos_;
      // A tab ends a field only when the set holds a blank, and is then reported as ' ', so
      // callers test for one character. With the name set, "74LS00 : DIP14" gives "74LS00" with
      // ':' and then "DIP14" with '\n'.
      while (i < line_.size() && !std::strchr(seps, line_[i]) &&
             !(line_[i] == '\t' && std::strchr(seps, ' ')))
        ++i;
      std::string field = line_.substr(pos_, i - pos_);
      while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) field.pop_back();
      if (i < line_.size()) {
        sep = line_[i] == '\t' ? ' ' : line_[i];
        pos_ = i + 1;
      } else {
        sep = '\n';
        have_line_ = false;
        // Skipping here lets a list go on after a comma at a line end and makes blank lines
        // harmless. An empty field before a real separator is still returned, since callers need
        // its separator, as for the '(' that opens a group.
        if (field.empty()) continue;
      }
      out = std::move(field);
      return true;
    }
  }
  // "file %s, line %d, %s" in a message box.
  void error(const char* what) const {
    char text[600];
    std::snprintf(text, sizeof text, "file %s, line %d, %s", name_.c_str(), line_no_, what);
    show_error_text(text, error_report::box);
  }
  char sep = 0;

 private:
  bool read_line() {
    line_.clear();
    pos_ = 0;
    int c;
    bool any = false;
    // A last line without '\n' still counts as a line, because any is set by its first character.
    // Dropping '\r' keeps files with CR LF line ends from leaving it in the last field.
    while ((c = std::fgetc(f_)) != EOF) {
      any = true;
      if (c == '\n') break;
      if (c != '\r') line_.push_back(static_cast<char>(c));
    }
    if (!any) return false;
    ++line_no_;
    have_line_ = true;
    return true;
  }
  FILE* f_;
  std::string name_;
  std::string line_;
  size_t pos_ = 0;
  bool have_line_ = false;
  int line_no_ = 0;
};

struct file_closer {
  FILE* f;
  ~file_closer() {
    if (f) std::fclose(f);
  }
};

// Both names are cut to 20 characters because the design's aliases were cut the same way by
// swap_alias_name. A longer name in a file therefore matches on its first 20 characters.
bool name_equal(const std::string& a, const std::string& b) {
  const std::string x = a.substr(0, SWAP_NAME_MAX), y = b.substr(0, SWAP_NAME_MAX);
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(x[i])) !=
        std::toupper(static_cast<unsigned char>(y[i])))
      return false;
  return true;
}

// Marks the types of that name; true when there was one.
bool mark_named(swap_types& types, const std::string& name) {
  bool any = false;
  for (swap_type& t : types)
    if (name_equal(t.name, name)) t.mark = any = true;
  return any;
}

void clear_marks(swap_types& types) {
  for (swap_type& t : types) t.mark = false;
}

// Gives every marked type the groups and writes the record to the cache.
void attach(swap_types& types, swap_groups groups, FILE* cache) {
  // The types of one record share a single constant list. Assigning it replaces what an earlier
  // record gave, so the last record naming a type wins, both here and when the cache is read back
  // in the same order.
  auto shared = std::make_shared<const swap_groups>(std::move(groups));
  bool first = true;
  for (swap_type& t : types) {
    if (!t.mark) continue;
    t.mark = false;
    t.groups = shared;
    if (cache) {
      std::fprintf(cache, "%s%s", first ? "" : ", ", t.name.c_str());
      first = false;
    }
  }
  // first is still true when no marked type was found, and then no body may be written without
  // names. For gate A with pins 1,2,3 and classes 1,1,2 the lines are (A,0,1,1), (A,0,1,2) and
  // (A,0,2,3).
  if (!cache || first) return;
  std::fputc(':', cache);
  for (const swap_pin& p : *shared)
    std::fprintf(cache, "\n(%c,%u,%u,%u)", p.letter, p.internal ? 1u : 0u,
                 static_cast<unsigned>(p.cls), static_cast<unsigned>(p.pin));
  std::fputs(";\n", cache);
}

// A number 0..65535 (min_value and up); false for anything else.
bool read_u16(const std::string& text, uint16_t* value, long min_value) {
  // The length limit keeps v at 999999 or less, so the sum cannot overflow before the range check.
  // "65535" passes and "65536" is refused; a sign or a blank fails the digit test.
  if (text.empty() || text.size() > 6) return false;
  long v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < min_value || v > 65535) return false;
  *value = static_cast<uint16_t>(v);
  return true;
}

enum class body_end { done, eof, error };

// The groups of a package record up to its ';'. `open_group`: the field
// before the body already ended with '(' (a group opens at once).
body_end pkg_body_parse(field_reader& r, swap_groups& groups, bool open_group) {
  // Text between groups is skipped until '(' or ';'. At the end of the file the groups gathered so
  // far stay in the caller's list, and swap_pkg_parse still attaches them.
  std::string f;
  for (;;) {
    if (!open_group) {
      do {
        if (!r.next(f, kBodySeps)) return body_end::eof;
      } while (r.sep != '(' && r.sep != ';');
      if (r.sep == ';') return body_end::done;
    }
    // The caller's '(' stands for the first group only; each later group has to find its own in
    // the loop above.
    open_group = false;
    if (!r.next(f, kBodySeps)) return body_end::eof;
    const char kind =
        static_cast<char>(std::toupper(static_cast<unsigned char>(f.empty() ? 0 : f[0])));
    if (kind == 'G' || kind == 'I') {
      if (!r.next(f, kBodySeps)) return body_end::eof;
      const char letter =
          static_cast<char>(std::toupper(static_cast<unsigned char>(f.empty() ? 0 : f[0])));
      if (!std::isalnum(static_cast<unsigned char>(letter))) {
        r.error("gate letter expected.");
        return body_end::error;
      }
      // Restarting at 0 for each gate gives its pins the classes 0, 1, 2 and so on, which makes no
      // two of them exchangeable until an S group says otherwise.
      uint16_t position = 0;
      do {
        if (!r.next(f, kBodySeps)) return body_end::eof;
        swap_pin p;
        p.letter = letter;
        p.cls = position++;
        p.internal = kind == 'I';
        if (!read_u16(f, &p.pin, 1)) {
          r.error("pin number expected.");
          return body_end::error;
        }
        groups.push_back(p);
      } while (r.sep == ',');
      if (r.sep == ';') return body_end::done;
    } else if (kind == 'S') {
      std::vector<uint16_t> classes;
      do {
        if (!r.next(f, kBodySeps)) return body_end::eof;
        uint16_t c = 0;
        if (!read_u16(f, &c, 0)) {
          r.error("Pinswap");
          return body_end::error;
        }
        classes.push_back(c);
      } while (r.sep == ',');
      // The k-th class goes to the k-th pin of every gate that has one; a
      // list longer than the last gate is an error.
      size_t start = 0;
      // This stays 0 when no gate came before the S group, so such a list is reported as an error.
      // Gates that follow the S group are not touched and keep their position classes.
      size_t last_size = 0;
      while (start < groups.size()) {
        // Only a change of letter ends a gate, so neighbouring groups with the same letter count
        // as one. With classes 1,1,2 and two gates of three pins, entries 0 to 2 and then 3 to 5
        // get 1,1,2.
        size_t end = start;
        while (end < groups.size() && groups[end].letter == groups[start].letter) ++end;
        for (size_t k = 0; k < classes.size() && start + k < end; ++k)
          groups[start + k].cls = classes[k];
        last_size = end - start;
        start = end;
      }
      if (classes.size() > last_size) {
        r.error("Pinswap");
        return body_end::error;
      }
      if (r.sep == ';') return body_end::done;
    } else {
      r.error("group kind G, I or S expected.");
      return body_end::error;
    }
  }
}

// The name list of a record up to ':'. 1 done (sep ':'), 0 end of file,
// -1 a format error (reported). `used` tells whether it named a type.
int name_list_read(field_reader& r, swap_types& types, bool* used, bool comments) {
  *used = false;
  std::string f;
  for (;;) {
    if (!r.next(f, kNameSeps)) return 0;
    if (!f.empty() && mark_named(types, f)) *used = true;
    // For "74HC00 (quad) : DIP14" the fields are "74HC00" with '(', "quad" with ')' and an empty
    // one with ':'. Only the separator of that third field is used, to decide whether the list
    // goes on.
    if (comments && r.sep == '(') {
      if (!r.next(f, kNameSeps)) return 0;
      if (r.sep == ')' && !r.next(f, kNameSeps)) return 0;
    }
    if (r.sep == ',' || r.sep == '\n') continue;
    if (r.sep == ':') return 1;
    // The marks set by this record's earlier names are cleared, or a later attach would give those
    // types the data of another record.
    r.error(" : expected.");
    clear_marks(types);
    return -1;
  }
}

// Skips fields up to one that ends with ';'. False at the end of the file.
bool skip_record(field_reader& r) {
  std::string f;
  do {
    if (!r.next(f, kBodySeps)) return false;
  } while (r.sep != ';');
  return true;
}

// Removes each marked type and names it in the error file. The flag is set even when err is null,
// so the problem is still known when no error file could be opened.
void drop_marked(swap_types& types, FILE* err, message_id<> msg) {
  for (auto it = types.begin(); it != types.end();) {
    if (!it->mark) {
      ++it;
      continue;
    }
    if (err) std::fprintf(err, "\n%s%s", message_text(msg), it->name.c_str());
    error_flag = true;
    it = types.erase(it);
  }
}

// The caller must make sure the component has a shape. Pins are matched by name, so number 7 looks
// for the pin "7"; eight bytes hold the longest value, "65535", with its terminator.
bool cmp_has_pin(const cmp_rec* c, uint16_t pin) {
  char name[8];
  std::snprintf(name, sizeof name, "%u", static_cast<unsigned>(pin));
  return shp_pin_index(c->shape, name) >= 0;
}

std::string data_file_path(const std::string& name) {
  std::string out;
  if (path_data_find(name.c_str(), out) != 0) return {};
  return out;
}

// The cache is stale when a package file is newer.
void dvc_drop_if_stale(const std::string& dvc) {
  int64_t t_dvc = 0;
  if (file_mtime(dvc.c_str(), &t_dvc) != 0) return;
  for (const std::string* name : {&pkg_file, &user_pkg_file}) {
    const std::string p = data_file_path(*name);
    int64_t t = 0;
    // One newer package file is enough to remove the cache. With equal times the cache is kept.
    if (!p.empty() && file_mtime(p.c_str(), &t) == 0 && t > t_dvc) {
      std::remove(dvc.c_str());
      return;
    }
  }
}

void swap_data_read(swap_types& types) {
  const std::string dvc = swap_dvc_path();
  if (!dvc.empty()) dvc_drop_if_stale(dvc);
  // The cache also lists the types the package files have no data for; a
  // type it does not name at all (a part type new to the design) means it is
  // out of date.
  bool cached = !dvc.empty() && swap_dvc_parse(dvc.c_str(), types);
  for (const swap_type& t : types)
    if (!t.groups) cached = false;
  if (!cached) {
    // A rejected cache may already have given some types their groups or left marks, so everything
    // is wiped before the package files are read.
    for (swap_type& t : types) {
      t.groups.reset();
      t.mark = false;
    }
    stat_clear_row(0);
    stat_print_at(0, message_fmt(MSG_READING_SWAP_DATA, pkg_file.c_str()).c_str());
    FILE* cache = dvc.empty() ? nullptr : report_file_open(dvc.c_str(), "w", "");
    // The user's file comes second, so its records replace the shipped ones for the same part
    // type.
    for (const std::string* name : {&pkg_file, &user_pkg_file}) {
      const std::string p = data_file_path(*name);
      if (!p.empty()) swap_pkg_parse(p.c_str(), types, cache);
    }
    if (cache) {
      // Types still without groups get an empty list and a closing cache record. On the next load
      // that list is not null, so the cache is accepted although these types have no data.
      for (swap_type& t : types) t.mark = !t.groups;
      attach(types, {}, cache);
      // A cache that could not be written is simply read again next time.
      if (report_file_close(cache, dvc.c_str(), nullptr) != 0) std::remove(dvc.c_str());
    }
  }
  stat_clear_row(0);
}

}  // namespace

std::string swap_alias_name(const char* alias) {
  std::string s = alias ? alias : "";
  std::vector<char> buf(s.begin(), s.end());
  buf.push_back(0);
  name_normalize(buf.data());
  std::string out = buf.data();
  // The cut comes after normalising, so the limit applies to the name in its final form.
  if (out.size() > SWAP_NAME_MAX) out.resize(SWAP_NAME_MAX);
  return out;
}

void swap_pkg_files_set(const char* pkg, const char* user_pkg) {
  pkg_file = pkg ? pkg : "";
  user_pkg_file = user_pkg ? user_pkg : "";
}
const std::string& swap_pkg_file() { return pkg_file; }
const std::string& swap_user_pkg_file() { return user_pkg_file; }

int swap_pkg_parse(const char* path, swap_types& types, FILE* cache) {
  FILE* f = file_open_read(path);
  if (!f) return 0;
  file_closer closer{f};
  field_reader r(f, path);
  clear_marks(types);
  for (;;) {
    bool used = false;
    const int names = name_list_read(r, types, &used, true);
    if (names <= 0) {
      clear_marks(types);
      return names == 0 ? 1 : 0;
    }
    std::string package;
    if (!r.next(package, kNameSeps)) return 1;
    // A package ended by ';' has no groups. The marks are dropped without an attach, so these
    // types keep what an earlier record gave them.
    if (r.sep == ';') {
      clear_marks(types);
      continue;
    }
    if (!used) {
      if (!skip_record(r)) return 1;
      continue;
    }
    swap_groups groups;
    // The separator after the package tells whether its group has already opened: "DIP14 (G" ends
    // at '(' and the first group is under way, while "DIP14" at a line end leaves the parser to
    // find the '('.
    const body_end e = pkg_body_parse(r, groups, r.sep == '(');
    if (e == body_end::error) {
      clear_marks(types);
      return 0;
    }
    attach(types, std::move(groups), cache);
    if (e == body_end::eof) return 1;
  }
}

int swap_dvc_parse(const char* path, swap_types& types) {
  FILE* f = file_open_read(path);
  if (!f) return 0;
  file_closer closer{f};
  stat_print_at(2, message_fmt(MSG_READING_SWAP_DATA, path).c_str());
  field_reader r(f, path);
  clear_marks(types);
  std::string fld;
  for (;;) {
    bool used = false;
    const int names = name_list_read(r, types, &used, false);
    if (names < 0) return 0;
    if (names == 0) return 1;
    if (!used) {
      if (!skip_record(r)) return 1;
      continue;
    }
    swap_groups groups;
    for (;;) {
      // Unlike a package file, a cache that ends inside a record is an error, and the load then
      // reads the package files again.
      do {
        if (!r.next(fld, kNameSeps)) {
          r.error("; expected.");
          clear_marks(types);
          return 0;
        }
      } while (r.sep != '(' && r.sep != ';');
      if (r.sep == ';') break;
      std::string v[4];
      bool ok = true;
      for (std::string& s : v)
        if (!r.next(s, kNameSeps)) ok = false;
      swap_pin p;
      uint16_t internal = 0;
      // The tests run from left to right, so the first character is looked at only once the letter
      // field is known to have length 1. "(A,0,1,2)" becomes gate A, external, class 1, pin 2.
      ok = ok && r.sep == ')' && v[0].size() == 1 &&
           std::isalnum(static_cast<unsigned char>(v[0][0])) && read_u16(v[1], &internal, 0) &&
           internal <= 1 && read_u16(v[2], &p.cls, 0) && read_u16(v[3], &p.pin, 1);
      if (!ok) {
        r.error("(letter,internal,class,pin) expected.");
        clear_marks(types);
        return 0;
      }
      p.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(v[0][0])));
      p.internal = internal != 0;
      groups.push_back(p);
    }
    attach(types, std::move(groups), nullptr);
  }
}

std::string swap_dvc_path() {
  if (design_path.empty()) return {};
  std::string p = path_join(design_path, pcbs_folder);
  std::vector<char> buf(p.begin(), p.end());
  // The added zero bytes end the string and leave room for the new extension.
  buf.resize(p.size() + 16, 0);
  if (path_set_ext(buf.data(), ".dvc", buf.size()) != 0) return {};
  return buf.data();
}

void swap_dvc_delete() {
  const std::string p = swap_dvc_path();
  if (!p.empty()) std::remove(p.c_str());
}

std::string swap_error_path() {
  if (!design_path.empty()) {
    const std::string full = path_join(design_path, pcbs_folder);
    std::vector<char> dir(full.size() + 2, 0);
    if (path_dir(dir.data(), full.c_str(), dir.size()) && dir[0])
      return std::string(dir.data()) + kErrorFileName;
  }
  if (!pcbs_folder.empty()) return path_join(std::string(kErrorFileName), pcbs_folder);
  return kErrorFileName;
}

swap_types swap_data_load() {
  error_flag = false;
  swap_types types;
  struct ctx_t {
    swap_types* types;
  } ctx{&types};
  for_each_component(
      [](cmp_rec* c, void* p) {
        swap_types& ts = *static_cast<ctx_t*>(p)->types;
        const std::string name = swap_alias_name(c->alias);
        if (name.empty()) return;
        const uint16_t pins = c->shape ? c->shape->pin_count : 0;
        for (swap_type& t : ts)
          if (t.name == name) {
            // The first component with an alias sets the pin count; a later one that differs marks
            // the type to be dropped, since one set of pin numbers could not fit both. A component
            // without a shape counts as 0 pins.
            if (t.pin_count != pins) t.mark = true;
            return;
          }
        swap_type t;
        t.name = name;
        t.pin_count = pins;
        ts.push_back(std::move(t));
      },
      &ctx);

  const std::string err_path = swap_error_path();
  const std::string title =
      message_fmt(MSG_SWAP_DATA_CHECK, path_join(design_path, pcbs_folder).c_str());
  FILE* err = report_file_open(err_path.c_str(), "w", title.c_str());
  if (!err && !show_write_refusal()) show_error(ERR_FILE_NOT_FOUND);

  // This has to come before swap_data_read, whose parsers use the same marks for the names of a
  // record and clear them first.
  drop_marked(types, err, MSG_PIN_COUNTS_DIFFER);
  swap_data_read(types);
  // Both null and empty lists go, which lets the pin check below use the groups pointer without a
  // test.
  types.erase(std::remove_if(types.begin(), types.end(),
                             [](const swap_type& t) { return !t.groups || t.groups->empty(); }),
              types.end());

  // Every pin the data name must be a pin of each component of the type.
  for (swap_type& t : types) {
    struct pin_ctx {
      swap_type* t;
    } pc{&t};
    for_each_component(
        [](cmp_rec* c, void* p) {
          swap_type& ty = *static_cast<pin_ctx*>(p)->t;
          if (ty.mark || swap_alias_name(c->alias) != ty.name || !c->shape) return;
          for (const swap_pin& sp : *ty.groups)
            if (!cmp_has_pin(c, sp.pin)) {
              ty.mark = true;
              return;
            }
        },
        &pc);
  }
  drop_marked(types, err, MSG_PIN_MISSING_IN_SHAPE);

  // The file is closed before it is offered for viewing or removed.
  if (err) report_file_close(err, err_path.c_str(), message_text(MSG_SWAP_DATA_CHECK_END));
  if (error_flag) {
    if (err) {
      stat_clear();
      const std::string text = message_fmt(MSG_VIEW_LOG_QUESTION, error_fmt(ERR_PIN_SWAP_DATA));
      int answer = 'N';
      ask_yes_no(text.c_str(), &answer);
      if (answer == 'Y') text_view(err_path.c_str());
    }
  } else if (err) {
    // Without a problem the file holds nothing but its title and end text, so it is not left
    // beside the design.
    std::remove(err_path.c_str());
  }
  return types;
}

bool swap_data_had_errors() { return error_flag; }

int swap_data_confirm() {
  if (!error_flag) return 1;
  int answer = 'N';
  ask_yes_no_msg(MSG_SWAP_DATA_ERRORS_GO_ON, &answer);
  return answer == 'Y' ? 1 : 0;
}

void swap_data_free(swap_types* types) {
  if (types) types->clear();
}

void swap_data_reset() {
  // These names repeat the initial values at the top and must be changed together with them.
  pkg_file = "PKG.DAT";
  user_pkg_file = "$PKG.DAT";
  error_flag = false;
}
