/*
 * Runs a scripted command under a pump budget and turns what it showed into numbered texts.
 * begin() notes where the back end's log and step count stand, end() notes where they stopped, and
 * the queries read the slice between. run_items() picks the entries that carry a text, and a
 * catalogue built on first use matches them against patterns made from the message and error
 * formats. The queries cover the latest run, because each run overwrites the marks of the one
 * before.
 */
#include "support/engine/session.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <regex>

namespace zt {

const char* channel_name(message_channel channel) {
  switch (channel) {
    case message_channel::status:
      return "status";
    case message_channel::box:
      return "box";
    case message_channel::question:
      return "question";
    case message_channel::prompt:
      return "prompt";
  }
  return "?";
}

// ---- The catalogue ----------------------------------------------------------------

struct message_catalogue::entry {
  char file;
  int number;
  int literal;  // characters of the text outside its directives
  std::regex pattern;
};

namespace {

constexpr int kLastNumber = 1023;
// A format such as "%s" has no literal characters and would match every text, so identify() passes
// over formats with fewer than this.
constexpr int kMinLiteral = 4;

// The pattern of a format: its literal characters as they stand, each
// directive as the values it can print.
std::string format_pattern(const std::string& format, int* literal) {
  static const char* const kSpecial = "\\^$.|?*+()[]{}";
  std::string out;
  *literal = 0;
  for (size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c != '%') {
      if (std::strchr(kSpecial, c)) out += '\\';
      out += c;
      ++*literal;
      continue;
    }
    // For "Layer %2d: %s" the scan skips the 2 and stops at d, and later at s. The result is
    // "Layer \s*[-+]?\s*\d+: [\s\S]*?" with 8 literal characters, 6 before the number and 2 after
    // it.
    size_t j = i + 1;
    if (j < format.size() && format[j] == '%') {
      out += '%';
      ++*literal;
      i = j;
      continue;
    }
    while (j < format.size() && std::strchr("-+ #0123456789.*hlLzjt", format[j])) ++j;
    if (j >= format.size()) break;  // a directive cut off prints nothing
    switch (format[j]) {
      case 'd':
      case 'i':
      case 'u':
        out += "\\s*[-+]?\\s*\\d+";
        break;
      case 'x':
      case 'X':
      case 'o':
        out += "\\s*[0-9A-Fa-f]+";
        break;
      case 'c':
        out += "[\\s\\S]?";
        break;
      case 'e':
      case 'E':
      case 'f':
      case 'g':
      case 'G':
        out += "\\s*[-+0-9.eE]*";
        break;
      default:  // s, p and anything else: any text
        out += "[\\s\\S]*?";
        break;
    }
    i = j;
  }
  return out;
}

// The text without trailing blanks and tabs, as the reporters show it.
std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

// The number n of a shown "MSG : n" (a number without its text), or 0.
int bare_number(const std::string& text) {
  static const std::regex bare("MSG : (\\d+)");
  std::smatch m;
  if (!std::regex_search(text, m, bare)) return 0;
  return std::atoi(m[1].str().c_str());
}

}  // namespace

message_catalogue::message_catalogue() {
  auto add = [this](char file, int n, const std::string& text) {
    // Blanks left at the end of the format would be demanded of the shown text, which comes
    // without them.
    const std::string format = trimmed(text);
    if (format.empty()) return;
    entry e{file, n, 0, {}};
    const std::string pattern = format_pattern(format, &e.literal);
    try {
      e.pattern = std::regex(pattern);
    } catch (const std::regex_error&) {
      // A format that makes no valid pattern gets no entry, so appears() falls back to the bare
      // number for it.
      return;
    }
    entries_.push_back(std::move(e));
  };
  for (int n = 1; n <= kLastNumber; ++n) {
    // A text equal to this placeholder gets no entry, which leaves it to bare_number() and file 0
    // in identify().
    const std::string missing = "MSG : " + std::to_string(n);
    const std::string m = message_text_number(n);
    if (m != missing) add('m', n, m);
    if (error_number_has_text(n)) {
      const char* e = error_text_number(n);
      if (e && missing != e) add('e', n, e);
    }
  }
}

bool message_catalogue::identify(const std::string& text, char* file, int* number) const {
  const entry* best = nullptr;
  for (const entry& e : entries_) {
    // Only a strictly larger literal count replaces the best, so on a tie the earlier entry wins:
    // the lower number, and for the same number the message before the error.
    if (e.literal < kMinLiteral || (best && e.literal <= best->literal)) continue;
    if (std::regex_search(text, e.pattern)) best = &e;
  }
  if (best) {
    *file = best->file;
    *number = best->number;
    return true;
  }
  if (const int n = bare_number(text)) {
    *file = 0;
    *number = n;
    return true;
  }
  return false;
}

// Takes formats of any literal count, unlike identify(). An entry for the number decides alone;
// the bare "MSG : n" counts only when there is none, and then for either file.
bool message_catalogue::appears(char file, int number, const std::string& text) const {
  for (const entry& e : entries_)
    if (e.file == file && e.number == number) return std::regex_search(text, e.pattern);
  return bare_number(text) == number;
}

// ---- The session ------------------------------------------------------------------

command_session::command_session(scripted_engine_backend& ui) : command_session(ui, options()) {}

command_session::command_session(scripted_engine_backend& ui, const options& opt)
    : ui_(ui), opt_(opt) {}

command_session::~command_session() { ui_.set_pump_budget(0); }

void command_session::begin() {
  exhausted_ = false;
  reason_.clear();
  log_from_ = ui_.log().size();
  steps_from_ = ui_.steps_used();
  ui_.set_pump_budget(opt_.pump_budget);
}

void command_session::end(const script_exhausted* e) {
  pumps_ = ui_.pumps();
  ui_.set_pump_budget(0);
  log_to_ = ui_.log().size();
  steps_used_ = ui_.steps_used() - steps_from_;
  if (e) {
    exhausted_ = true;
    // Copied, since the exception is gone once run() leaves its handler.
    reason_ = e->what();
  }
}

const message_catalogue& command_session::catalogue() const {
  // Up to 2046 patterns are compiled here, so this waits for the first query and the result is
  // kept for later runs.
  if (!catalogue_) catalogue_.emplace();
  return *catalogue_;
}

std::vector<std::pair<message_channel, const shown_item*>> command_session::run_items() const {
  std::vector<std::pair<message_channel, const shown_item*>> out;
  const std::vector<shown_item>& log = ui_.log();
  // Keeps the range inside the log should that have shrunk since end(). Before the first run both
  // marks are 0 and the result is empty.
  const size_t to = std::min(log_to_, log.size());
  for (size_t i = std::min(log_from_, to); i < to; ++i) {
    const shown_item& item = log[i];
    switch (item.kind) {
      case shown_kind::status:
        if (item.value == 0 && !item.text.empty()) out.emplace_back(message_channel::status, &item);
        break;
      case shown_kind::warning:
      case shown_kind::error:
        out.emplace_back(message_channel::box, &item);
        break;
      case shown_kind::question:
        out.emplace_back(message_channel::question, &item);
        break;
      case shown_kind::prompt:
        out.emplace_back(message_channel::prompt, &item);
        break;
      default:
        break;
    }
  }
  return out;
}

std::vector<shown_message> command_session::messages() const {
  std::vector<shown_message> out;
  for (const auto& [channel, item] : run_items()) {
    shown_message m{channel, 0, 0, item->text};
    catalogue().identify(item->text, &m.file, &m.number);
    out.push_back(std::move(m));
  }
  return out;
}

std::vector<int> command_session::numbers(message_channel channel) const {
  std::vector<int> out;
  for (const shown_message& m : messages())
    if (m.channel == channel) out.push_back(m.number);
  return out;
}

int command_session::count_of(char file, int number, std::optional<message_channel> on) const {
  int n = 0;
  // Asks appears() rather than identify(), so one text can count for several ids when more than
  // one format fits it. Each item adds at most 1.
  for (const auto& [channel, item] : run_items())
    if ((!on || *on == channel) && catalogue().appears(file, number, item->text)) ++n;
  return n;
}

}  // namespace zt
