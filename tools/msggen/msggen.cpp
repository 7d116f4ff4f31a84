// Builds the engine's message file "QRV_msg.msg" and error file "QRV_err.msg",
// and the header of named ids "msg_ids.h", from the catalogue
// resources/messages/messages.tsv.
//
//   zuroza_msggen <catalogue.tsv> <output folder>    the two message files
//   zuroza_msggen --ids <catalogue.tsv> <header>     the header of ids
//
// Each text n is written at byte offset (n + 1) x 60 and ended by a NUL; the
// slot at offset 0 holds no text. A text of 60 bytes or more runs on into the
// following slots.
//
// The header holds one constant per text, its type carrying the file and the
// argument kinds (libs/pelib/msg_id.h):
//   inline constexpr message_id<arg_text> MSG_ROUTING_NET{30};  // "Routing net %s"
// It is rewritten only when its content changes, so that editing a catalogue
// line that the header does not show rebuilds nothing.
//
// The tool refuses the catalogue (exit status 1, nothing written) when
//   - a line is malformed (not five tab-separated columns, a bad file name,
//     number, name or argument list, an empty text, a number given twice);
//   - a name is given twice (over both files), or does not start with MSG_ in
//     the message file and ERR_ in the error file;
//   - message number 0 or the name MSG_NONE is used: both stand for "no
//     message" (libs/pelib/msg_id.h);
//   - a text runs into the slot of another number of the same file;
//   - the directives of a text do not take exactly its declared arguments
//     (checked on the text as the program sees it: escapes resolved, and in
//     the message file the status-line control pairs removed), or use a
//     directive the texts must not use (%p changes the formatter's fill
//     character for every later call; unknown letters print literally);
//   - a text holds a backslash escape the reader does not know.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int SLOT = 60;
constexpr int MAX_NUMBER = 65000;
// The reader's buffer holds at most this many bytes of one text.
constexpr size_t MAX_TEXT = 1023;

struct entry {
  int number = 0;
  std::string name;  // the id's name
  std::string args;  // argument letters, in order
  std::string text;  // as stored
  int line = 0;
};

struct catalogue {
  std::map<int, entry> msg;
  std::map<int, entry> err;
};

std::string g_source;
int g_errors = 0;

void fail(int line, const std::string& what) {
  std::fprintf(stderr, "%s:%d: error: %s\n", g_source.c_str(), line, what.c_str());
  ++g_errors;
}

std::vector<std::string> split_tabs(const std::string& s) {
  std::vector<std::string> out;
  size_t i = 0;
  for (;;) {
    const size_t j = s.find('\t', i);
    if (j == std::string::npos) {
      out.push_back(s.substr(i));
      return out;
    }
    out.push_back(s.substr(i, j - i));
    i = j + 1;
  }
}

// The escapes the reader resolves; false for an unknown one.
bool resolve_escapes(const std::string& in, std::string& out, std::string& bad) {
  out.clear();
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '\\' || i + 1 == in.size()) {
      out += in[i];
      continue;
    }
    const char c = in[++i];
    switch (c) {
      case 'b':
      case 'B':
        out += '\b';
        break;
      case 'f':
      case 'F':
        out += '\f';
        break;
      case 'n':
      case 'N':
        out += '\n';
        break;
      case 'r':
      case 'R':
        out += '\r';
        break;
      case 't':
      case 'T':
        out += '\t';
        break;
      case '\\':
        out += '\\';
        break;
      default:
        bad = std::string("\\") + c;
        return false;
    }
  }
  return true;
}

// The status line's control pairs, removed from message texts.
std::string strip_controls(const std::string& in) {
  std::string out;
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] != '^') {
      out += in[i];
    } else if (i + 1 < in.size()) {
      if (in[i + 1] == '^') out += '^';
      ++i;
    }
  }
  return out;
}

// The argument letters the directives of a format take, or false with the
// reason in `bad`. Grammar: '%', '-' or '|', ' ' or '+', '0', width, '.' and
// a signed precision, 'L' or 'l', the conversion letter in either case.
bool directive_args(const std::string& f, std::string& args, std::string& bad) {
  args.clear();
  size_t i = 0;
  while ((i = f.find('%', i)) != std::string::npos) {
    const size_t start = i++;
    if (i < f.size() && (f[i] == '-' || f[i] == '|')) ++i;
    if (i < f.size() && (f[i] == ' ' || f[i] == '+')) ++i;
    if (i < f.size() && f[i] == '0') ++i;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
    if (i < f.size() && f[i] == '.') {
      ++i;
      if (i < f.size() && (f[i] == '-' || f[i] == '+')) ++i;
      while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
    }
    if (i < f.size() && (f[i] == 'L' || f[i] == 'l')) ++i;
    if (i >= f.size()) {
      bad = "a '%' at the end of the text";
      return false;
    }
    char c = f[i++];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    switch (c) {
      case '%':
        break;
      case 'c':
      case 'd':
      case 'u':
      case 'o':
      case 'x':
      case 's':
        args += c;
        break;
      case 'e':
      case 'f':
      case 'g':
        args += 'f';
        break;
      default:
        bad = "directive \"" + f.substr(start, i - start) + "\" is not allowed in a text";
        return false;
    }
  }
  return true;
}

bool parse_args(const std::string& col, std::string& args) {
  args.clear();
  if (col == "-") return true;
  for (size_t i = 0; i < col.size(); ++i) {
    const char c = col[i];
    if (i % 2 == 1) {
      if (c != ',') return false;
      continue;
    }
    if (std::string("duxocsf").find(c) == std::string::npos) return false;
    args += c;
  }
  return !args.empty() && col.size() % 2 == 1;
}

// MSG_ or ERR_ (by file), then at least one of A-Z, 0-9 and '_'.
bool valid_name(const std::string& name, const std::string& prefix) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  for (char c : name) {
    if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

bool parse_number(const std::string& col, int& n) {
  if (col.empty() || col.size() > 5) return false;
  n = 0;
  for (char c : col) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return n <= MAX_NUMBER;
}

void read_catalogue(std::istream& in, catalogue& cat) {
  std::map<std::string, int> names;  // name -> line
  std::string line;
  int no = 0;
  while (std::getline(in, line)) {
    ++no;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> cols = split_tabs(line);
    if (cols.size() != 5) {
      fail(no, "expected 5 tab-separated columns (file, number, name, arguments, text)");
      continue;
    }
    std::map<int, entry>* file = nullptr;
    if (cols[0] == "msg") {
      file = &cat.msg;
    } else if (cols[0] == "err") {
      file = &cat.err;
    } else {
      fail(no, "file must be msg or err, not \"" + cols[0] + "\"");
      continue;
    }
    entry e;
    e.line = no;
    if (!parse_number(cols[1], e.number)) {
      fail(no, "bad number \"" + cols[1] + "\"");
      continue;
    }
    const std::string prefix = file == &cat.msg ? "MSG_" : "ERR_";
    e.name = cols[2];
    if (!valid_name(e.name, prefix)) {
      fail(no, "bad name \"" + e.name + "\" (" + prefix + " then A-Z, 0-9 and '_')");
      continue;
    }
    if (file == &cat.msg && (e.number == 0 || e.name == "MSG_NONE")) {
      fail(no, "message number 0 and the name MSG_NONE stand for \"no message\"");
      continue;
    }
    if (names.count(e.name)) {
      fail(no, "name " + e.name + " is already given on line " + std::to_string(names[e.name]));
      continue;
    }
    if (!parse_args(cols[3], e.args)) {
      fail(no,
           "bad argument list \"" + cols[3] + "\" (\"-\" or letters of duxocsf separated by ',')");
      continue;
    }
    e.text = cols[4];
    if (e.text.empty()) {
      fail(no, "empty text");
      continue;
    }
    if (e.text.size() > MAX_TEXT) {
      fail(no, "text longer than " + std::to_string(MAX_TEXT) + " bytes");
      continue;
    }
    if (file->count(e.number)) {
      fail(no, cols[0] + " " + cols[1] + " is already given on line " +
                   std::to_string(file->at(e.number).line));
      continue;
    }
    names[e.name] = no;
    (*file)[e.number] = e;
  }
}

void check_file(const char* name, const std::map<int, entry>& texts, bool message_file) {
  for (const auto& [n, e] : texts) {
    // The slots the text covers beyond its own must be unused.
    const size_t slots = (e.text.size() + 1 + SLOT - 1) / SLOT;
    for (size_t k = 1; k < slots; ++k) {
      const int next = n + static_cast<int>(k);
      if (texts.count(next)) {
        fail(e.line, std::string(name) + " " + std::to_string(n) + " (" +
                         std::to_string(e.text.size()) + " bytes) runs into the slot of " + name +
                         " " + std::to_string(next) + "; shorten it to " +
                         std::to_string(k * SLOT - 1) + " bytes");
        break;
      }
    }
    std::string resolved, bad;
    if (!resolve_escapes(e.text, resolved, bad)) {
      fail(e.line,
           std::string(name) + " " + std::to_string(n) + ": unknown escape \"" + bad + "\"");
      continue;
    }
    if (message_file) resolved = strip_controls(resolved);
    std::string args;
    if (!directive_args(resolved, args, bad)) {
      fail(e.line, std::string(name) + " " + std::to_string(n) + ": " + bad);
      continue;
    }
    if (args != e.args) {
      const auto show = [](const std::string& a) {
        if (a.empty()) return std::string("-");
        std::string s;
        for (char c : a) {
          if (!s.empty()) s += ',';
          s += c;
        }
        return s;
      };
      fail(e.line, std::string(name) + " " + std::to_string(n) + ": its directives take \"" +
                       show(args) + "\" but its callers pass \"" + show(e.args) + "\"");
    }
  }
}

std::string build_image(const std::map<int, entry>& texts) {
  size_t size = SLOT;
  for (const auto& [n, e] : texts) {
    const size_t end = (static_cast<size_t>(n) + 1) * SLOT + e.text.size() + 1;
    if (end > size) size = end;
  }
  size = (size + SLOT - 1) / SLOT * SLOT;
  std::string image(size, '\0');
  for (const auto& [n, e] : texts) {
    image.replace((static_cast<size_t>(n) + 1) * SLOT, e.text.size(), e.text);
  }
  return image;
}

// The id type's kind of an argument letter.
const char* kind_type(char letter) {
  switch (letter) {
    case 'd':
      return "arg_int";
    case 'u':
      return "arg_uint";
    case 'x':
      return "arg_hex";
    case 'o':
      return "arg_oct";
    case 'c':
      return "arg_char";
    case 's':
      return "arg_text";
    default:
      return "arg_real";
  }
}

// A text as a comment: in quotes (so a '\\' never ends the line), bytes
// outside printable ASCII as '?'.
std::string comment_text(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    out += u >= 0x20 && u < 0x7f ? c : '?';
  }
  return out + "\"";
}

void write_ids(std::ostream& out, const char* template_name, const std::map<int, entry>& texts) {
  for (const auto& [n, e] : texts) {
    std::string type = template_name;
    type += '<';
    for (size_t i = 0; i < e.args.size(); ++i) {
      if (i) type += ", ";
      type += kind_type(e.args[i]);
    }
    type += '>';
    out << "inline constexpr " << type << ' ' << e.name << '{' << n << "};  // "
        << comment_text(e.text) << '\n';
  }
}

std::string build_header(const catalogue& cat) {
  std::ostringstream out;
  out << "// Generated by zuroza_msggen from resources/messages/messages.tsv: do not edit.\n"
         "// The named ids of the numbered texts; their types carry the argument kinds\n"
         "// (libs/pelib/msg_id.h).\n"
         "#pragma once\n"
         "\n"
         "#include \"libs/pelib/msg_id.h\"\n"
         "\n"
         "// ---- The message file \"QRV_msg.msg\" ----\n";
  write_ids(out, "message_id", cat.msg);
  out << "\n// ---- The error file \"QRV_err.msg\" ----\n";
  write_ids(out, "error_id", cat.err);
  return out.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

// Whether the file at path holds exactly these bytes.
bool same_content(const std::string& path, const std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream old;
  old << in.rdbuf();
  return old.str() == bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const bool ids = argc == 4 && std::string(argv[1]) == "--ids";
  if (argc != 3 && !ids) {
    const char* self = argc > 0 ? argv[0] : "zuroza_msggen";
    std::fprintf(stderr,
                 "usage: %s <catalogue.tsv> <output folder>\n"
                 "       %s --ids <catalogue.tsv> <header>\n",
                 self, self);
    return 2;
  }
  if (ids) ++argv;
  g_source = argv[1];
  std::ifstream in(g_source, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: error: cannot read the catalogue\n", g_source.c_str());
    return 1;
  }
  catalogue cat;
  read_catalogue(in, cat);
  check_file("msg", cat.msg, true);
  check_file("err", cat.err, false);
  if (g_errors) {
    std::fprintf(stderr, "%s: %d error(s); the message files were not written\n", g_source.c_str(),
                 g_errors);
    return 1;
  }
  if (ids) {
    const std::string header = argv[2];
    const std::string bytes = build_header(cat);
    if (!same_content(header, bytes) && !write_file(header, bytes)) {
      std::fprintf(stderr, "%s: error: cannot write %s\n", g_source.c_str(), header.c_str());
      return 1;
    }
    return 0;
  }
  const std::string dir = argv[2];
  const std::string msg_path = dir + "/QRV_msg.msg";
  const std::string err_path = dir + "/QRV_err.msg";
  if (!write_file(msg_path, build_image(cat.msg)) || !write_file(err_path, build_image(cat.err))) {
    std::fprintf(stderr, "%s: error: cannot write the message files into %s\n", g_source.c_str(),
                 dir.c_str());
    return 1;
  }
  return 0;
}
