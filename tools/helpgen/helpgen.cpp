// zuroza_helpgen: the program's help, made from the user guide.
//
//   zuroza_helpgen GUIDE.md OUTDIR
//
// Writes OUTDIR/index.html, the guide as one HTML page, and copies every
// picture the guide shows (a path relative to the guide's folder) to the
// same relative path under OUTDIR. Each heading gets an anchor made from its
// text (lower case, letters and digits kept, blanks as '-': "Pouring copper"
// becomes "pouring-copper"), which the program's context help opens; a list
// of the sections with the anchor "contents" comes first.
//
// The guide's Markdown is read as far as the guide uses it: headings,
// paragraphs, tables, indented code blocks, lists ("- "), pictures
// ("![text](path)"), links, `code` and **bold**. Ends with 0, or 1 with a
// message when a file cannot be read or written or a picture is missing.
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "libs/rtl/anchor.h"
#include "libs/rtl/safefile.h"

namespace fs = std::filesystem;

namespace {

std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

// The anchor of a heading.
std::string anchor_of(const std::string& heading) { return heading_anchor(heading); }

struct page {
  std::vector<std::string> pictures;  // relative paths, in order
  std::vector<std::pair<int, std::string>> headings;
};

// Inline markup: `code`, **bold**, ![text](path), [text](url).
std::string inline_html(const std::string& s, page& pg) {
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '`') {
      const size_t end = s.find('`', i + 1);
      if (end != std::string::npos) {
        out += "<code>" + escape(s.substr(i + 1, end - i - 1)) + "</code>";
        i = end + 1;
        continue;
      }
    }
    if (s.compare(i, 2, "**") == 0) {
      const size_t end = s.find("**", i + 2);
      if (end != std::string::npos) {
        out += "<b>" + inline_html(s.substr(i + 2, end - i - 2), pg) + "</b>";
        i = end + 2;
        continue;
      }
    }
    const bool picture = s.compare(i, 2, "![") == 0;
    if (picture || s[i] == '[') {
      const size_t text_at = i + (picture ? 2 : 1);
      const size_t close = s.find("](", text_at);
      const size_t end = close == std::string::npos ? close : s.find(')', close + 2);
      if (end != std::string::npos) {
        const std::string text = s.substr(text_at, close - text_at);
        const std::string target = s.substr(close + 2, end - close - 2);
        if (picture) {
          pg.pictures.push_back(target);
          out += "<img src=\"" + escape(target) + "\" alt=\"" + escape(text) + "\">";
        } else {
          out += "<a href=\"" + escape(target) + "\">" + inline_html(text, pg) + "</a>";
        }
        i = end + 1;
        continue;
      }
    }
    out += escape(std::string(1, s[i]));
    ++i;
  }
  return out;
}

std::vector<std::string> table_cells(const std::string& line) {
  std::vector<std::string> cells;
  std::string t = trim(line);
  if (!t.empty() && t.front() == '|') t.erase(0, 1);
  if (!t.empty() && t.back() == '|') t.pop_back();
  std::string cell;
  bool in_code = false;
  for (char c : t) {
    if (c == '`') in_code = !in_code;
    if (c == '|' && !in_code) {
      cells.push_back(trim(cell));
      cell.clear();
    } else {
      cell += c;
    }
  }
  cells.push_back(trim(cell));
  return cells;
}

bool is_separator_row(const std::string& line) {
  const std::string t = trim(line);
  if (t.empty() || t.front() != '|') return false;
  for (char c : t)
    if (c != '|' && c != '-' && c != ':' && c != ' ') return false;
  return true;
}

std::string convert(const std::vector<std::string>& lines, page& pg) {
  std::ostringstream body;
  size_t i = 0;
  auto blank = [&](size_t k) { return trim(lines[k]).empty(); };
  while (i < lines.size()) {
    const std::string& line = lines[i];
    if (blank(i)) {
      ++i;
      continue;
    }
    // Heading.
    size_t level = 0;
    while (level < line.size() && line[level] == '#') ++level;
    if (level > 0 && level <= 6 && level < line.size() && line[level] == ' ') {
      const std::string text = trim(line.substr(level));
      const std::string id = anchor_of(text);
      pg.headings.emplace_back(static_cast<int>(level), text);
      body << "<h" << level << " id=\"" << id << "\">" << inline_html(text, pg) << "</h" << level
           << ">\n";
      ++i;
      continue;
    }
    // Code block: lines indented by four blanks.
    if (line.compare(0, 4, "    ") == 0) {
      body << "<pre><code>";
      while (i < lines.size() && (lines[i].compare(0, 4, "    ") == 0 || blank(i))) {
        // A blank line ends the block unless more code follows.
        if (blank(i)) {
          size_t k = i;
          while (k < lines.size() && blank(k)) ++k;
          if (k == lines.size() || lines[k].compare(0, 4, "    ") != 0) break;
        }
        body << escape(lines[i].size() >= 4 ? lines[i].substr(4) : std::string()) << "\n";
        ++i;
      }
      body << "</code></pre>\n";
      continue;
    }
    // Table: a header row, the separator row, then rows.
    if (trim(line).front() == '|' && i + 1 < lines.size() && is_separator_row(lines[i + 1])) {
      body << "<table>\n<tr>";
      for (const std::string& c : table_cells(line))
        body << "<th>" << inline_html(c, pg) << "</th>";
      body << "</tr>\n";
      i += 2;
      while (i < lines.size() && !blank(i) && trim(lines[i]).front() == '|') {
        body << "<tr>";
        for (const std::string& c : table_cells(lines[i]))
          body << "<td>" << inline_html(c, pg) << "</td>";
        body << "</tr>\n";
        ++i;
      }
      body << "</table>\n";
      continue;
    }
    // List: "- " items, continued by indented lines.
    if (line.compare(0, 2, "- ") == 0 || line.compare(0, 2, "* ") == 0) {
      body << "<ul>\n";
      while (i < lines.size() &&
             (lines[i].compare(0, 2, "- ") == 0 || lines[i].compare(0, 2, "* ") == 0)) {
        std::string item = trim(lines[i].substr(2));
        ++i;
        while (i < lines.size() && !blank(i) && lines[i].compare(0, 2, "  ") == 0)
          item += " " + trim(lines[i++]);
        body << "<li>" << inline_html(item, pg) << "</li>\n";
      }
      body << "</ul>\n";
      continue;
    }
    // Paragraph: up to a blank line or the start of another block.
    std::string text;
    while (i < lines.size() && !blank(i)) {
      const std::string& l = lines[i];
      if (!text.empty() && (l[0] == '#' || l[0] == '|' || l.compare(0, 2, "- ") == 0)) break;
      text += (text.empty() ? "" : " ") + trim(l);
      ++i;
    }
    body << "<p>" << inline_html(text, pg) << "</p>\n";
  }
  return body.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: zuroza_helpgen GUIDE.md OUTDIR\n";
    return 2;
  }
  const fs::path guide = argv[1];
  const fs::path out = argv[2];
  std::ifstream in(guide, std::ios::binary);
  if (!in) {
    std::cerr << "zuroza_helpgen: cannot read " << guide.string() << "\n";
    return 1;
  }
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  page pg;
  const std::string body = convert(lines, pg);
  std::string title = "Help";
  for (const auto& [level, text] : pg.headings)
    if (level == 1) {
      title = text;
      break;
    }
  std::ostringstream html;
  html << "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>" << escape(title)
       << "</title>\n<style>\n"
       << "body { font-family: sans-serif; max-width: 60em; margin: 1em auto; padding: 0 1em; }\n"
       << "table { border-collapse: collapse; margin: 0.5em 0; }\n"
       << "th, td { border: 1px solid #999; padding: 2px 8px; text-align: left; }\n"
       << "pre { background: #eee; padding: 4px 8px; }\n"
       << "img { max-width: 100%; }\n</style>\n</head>\n<body>\n";
  // The sections first.
  html << "<div id=\"contents\">\n<p><b>Contents</b></p>\n<ul>\n";
  for (const auto& [level, text] : pg.headings)
    if (level == 2)
      html << "<li><a href=\"#" << anchor_of(text) << "\">" << escape(text) << "</a></li>\n";
  html << "</ul>\n</div>\n" << body << "</body>\n</html>\n";

  std::error_code ec;
  fs::create_directories(out, ec);
  if (ec) {
    std::cerr << "zuroza_helpgen: cannot make " << out.string() << ": " << ec.message() << "\n";
    return 1;
  }
  const fs::path index = out / "index.html";
  if (!file_replace(index.string(), html.str())) {
    std::cerr << "zuroza_helpgen: cannot write " << index.string() << "\n";
    return 1;
  }
  int failures = 0;
  for (const std::string& p : pg.pictures) {
    const fs::path rel(p);
    if (rel.is_absolute() || p.find("..") != std::string::npos ||
        p.find(':') != std::string::npos) {
      std::cerr << "zuroza_helpgen: a picture outside the guide's folder: " << p << "\n";
      ++failures;
      continue;
    }
    const fs::path from = guide.parent_path() / rel;
    const fs::path to = out / rel;
    fs::create_directories(to.parent_path(), ec);
    std::ifstream in(from, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in || !file_replace(to.string(), bytes.str())) {
      std::cerr << "zuroza_helpgen: cannot copy " << from.string() << "\n";
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
