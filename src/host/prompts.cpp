/*
 * Puts the engine's questions to the user through host_ui(): message boxes, an edit-bar prompt,
 * file dialogs and choice lists. The edit-bar prompt turns its target into text with default_text,
 * waits in key_wait and stores the answer through read_back unless it was cancelled. File dialogs
 * build a title and a filter first, and the buffer versions pass the chosen path on through
 * path_to_buffer. Names, codes and coordinate texts come from the shared services table, which the
 * engine has to register beforehand. The drop-down choice is shared state as well: it is set
 * before a prompt and dropped when that prompt ends.
 */
#include "host/prompts.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <variant>

#include "host/backend.h"
#include "host/evq.h"
#include "host/keypre.h"
#include "host/pump.h"
#include "libs/pelib/msgcat.h"
#include "libs/rtl/fmt.h"
#include "libs/rtl/num.h"
#include "libs/rtl/str.h"

namespace {

// Any entry may be null, so the code below tests each pointer before calling it; new uses need the
// same test.
prompt_services services;
int list_choice = PROMPT_LIST_NONE;

// Bound to keypad '*' by edit_bar_prompt: the key filter turns 772 into 42, which matches none of
// the codes that end the prompt's loop, so the wait goes on.
int star_key(int) { return '*'; }
int swallow_key(int) { return 0; }

// The visitor of a prompt_value made of one lambda per alternative.
template <class... F>
struct overloaded : F... {
  using F::operator()...;
};
// Deduction guide: lets a visitor be written as overloaded{...} without naming the types of its
// lambdas.
template <class... F>
overloaded(F...) -> overloaded<F...>;

bool is_text(const prompt_value& value) { return std::holds_alternative<prompt_text>(value); }

// Whether the value names something to edit.
bool has_target(const prompt_value& value) {
  // The two struct alternatives are judged by the pointer inside them; the generic lambda takes
  // the five plain number pointers.
  return std::visit(overloaded{[](const prompt_coord& c) { return c.value != nullptr; },
                               [](const prompt_text& t) { return t.buffer != nullptr; },
                               [](const auto* p) { return p != nullptr; }},
                    value);
}

// Flag 1 asks for signed text and 0 for unsigned, both from the service and in the decimal
// fallback.
std::string coord_text(int32_t v, int flag) {
  if (services.coord_to_text) return services.coord_to_text(v, flag);
  return str_format_string(flag ? "%d" : "%u", v);
}

// A decimal floating-point number at the start of the text (after blanks);
// 0 when there is none. Independent of the C locale.
double parse_double(const char* s) {
  while (*s == ' ' || *s == '\t') ++s;
  // std::from_chars does not accept a leading plus sign, so it is stepped over here.
  if (*s == '+') ++s;
  double v = 0;
  const char* end = s + std::strlen(s);
  auto r = std::from_chars(s, end, v, std::chars_format::general);
  // Only the start of the text has to be a number: "1.5mm" gives 1.5. A number beyond the range of
  // double gives 0, just as a text without a number does.
  return r.ec == std::errc() ? v : 0.0;
}

// Builds the text the edit field opens with. The target is dereferenced unchecked, so has_target
// must have accepted the value first.
std::string default_text(const prompt_value& value, int max_len) {
  return std::visit(overloaded{
                        [](const int32_t* v) { return str_format_string("%d", *v); },
                        [](const uint32_t* v) { return str_format_string("%u", *v); },
                        [](const int16_t* v) { return str_format_string("%d", *v); },
                        [](const uint16_t* v) { return str_format_string("%u", *v); },
                        [](const double* v) { return flt_to_string(*v, 'F', 3); },
                        [](const prompt_coord& c) {
                          // as_signed and in_design_units both pass flag 1; they differ only in
                          // the unit letter that edit_bar_prompt sets before it calls this.
                          return coord_text(*c.value, c.shown == coord_shown::as_unsigned ? 0 : 1);
                        },
                        [max_len](const prompt_text& t) {
                          // strnlen bounds the read, so the buffer needs no terminator within the
                          // 511 or max_len bytes looked at.
                          switch (t.start) {
                            case text_start::whole:
                              return std::string(t.buffer, strnlen(t.buffer, PROMPT_TEXT_MAX));
                            case text_start::limited:
                              return std::string(t.buffer,
                                                 strnlen(t.buffer, static_cast<size_t>(max_len)));
                            case text_start::empty:
                              break;
                          }
                          return std::string();
                        },
                    },
                    value);
}

// The service decides first whether the text is a coordinate. When it refuses or is not
// registered, the text is read as a plain integer and whatever the service left in v is ignored.
int32_t coord_value(const char* text) {
  int32_t v = 0;
  if (services.coord_from_text && services.coord_from_text(text, &v)) return v;
  return str_to_i32(text);
}

// The reverse of default_text: the alternative held by value selects the parser, and the result is
// written through the caller's pointer.
void read_back(const std::string& text, const prompt_value& value, int max_len) {
  const char* t = text.c_str();
  std::visit(overloaded{
                 [t](int32_t* v) { *v = str_to_i32(t); },
                 [t](uint32_t* v) { *v = str_to_u32(t); },
                 [t](int16_t* v) { *v = static_cast<int16_t>(str_to_i32(t)); },
                 [t](uint16_t* v) { *v = static_cast<uint16_t>(str_to_u32(t)); },
                 [t](double* v) { *v = parse_double(t); },
                 [t](const prompt_coord& c) { *c.value = coord_value(t); },
                 [&text, max_len](const prompt_text& b) {
                   // With max_len 8 and a 12-character answer, 8 bytes are copied and the
                   // terminator goes to index 8, the ninth byte. This is why the buffer must hold
                   // max_len + 1 bytes.
                   size_t n = std::min(text.size(), static_cast<size_t>(max_len));
                   std::memcpy(b.buffer, text.data(), n);
                   b.buffer[n] = '\0';
                 },
             },
             value);
}

// Items without a name (unnamed nets) are left out.
void add_name(const char* name, void*) {
  if (name && *name) host_ui().edit_bar_list_add(name);
}

// Travels to add_shape through the untyped context pointer of for_each_shape.
struct shape_filter {
  bool unused_only;
};
void add_shape(const char* name, bool in_use, void* context) {
  const shape_filter* f = static_cast<const shape_filter*>(context);
  // The shape named "BOARD" is kept out of both shape lists, whether or not it is in use.
  if (!name || std::strcmp(name, "BOARD") == 0) return;
  if (f->unused_only && in_use) return;
  host_ui().edit_bar_list_add(name);
}

// A chosen path into a caller's buffer: refused when it does not fit.
int path_to_buffer(int result, const std::string& chosen, char* path, size_t size) {
  // A cancelled dialog passes straight through, so no error box follows it.
  if (result != 0) return result;
  // Equal sizes are refused too, because the terminator needs a byte: a 10-character path fits
  // only when size is at least 11.
  if (!path || chosen.size() >= size) {
    std::string text = str_format_string("The path is too long:\n%s", chosen);
    msgbox_error(text.c_str(), nullptr);
    return 1;
  }
  std::memcpy(path, chosen.c_str(), chosen.size() + 1);
  return 0;
}

}  // namespace

// ---- Message boxes and questions --------------------------------------------------

int msgbox_warning(const char* text, void*) {
  return host_ui().message_box(msgbox_kind::warning, text ? text : "", MSGBOX_CAPTION);
}

int msgbox_yes_no(const char* text, void*) {
  // The back end's answer is returned as it is; a null text is shown as an empty one.
  return host_ui().message_box(msgbox_kind::yes_no, text ? text : "", MSGBOX_CAPTION);
}

int msgbox_error(const char* text, void*) {
  return host_ui().message_box(msgbox_kind::error, text ? text : "", MSGBOX_CAPTION);
}

int ask_yes_no(const char* text, int* answer) {
  int r = msgbox_yes_no(text, nullptr);
  // Every result other than ID_YES counts as 'N'. The question is asked even when answer is null,
  // and then the reply is dropped.
  if (answer) *answer = r == ID_YES ? 'Y' : 'N';
  return 0;
}

int ask_yes_no_msg(message_id<> msg, int* answer) { return ask_yes_no(message_text(msg), answer); }

// ---- Edit-bar prompt -----------------------------------------------------------------

void prompt_list_set(int list) { list_choice = list; }

void prompt_list_fill() {
  // Cleared before the choice is looked at, so PROMPT_LIST_NONE, an unknown choice or an
  // unregistered service leaves an empty list, not the names of an earlier prompt.
  host_ui().edit_bar_list_clear();
  switch (list_choice) {
    case PROMPT_LIST_COMPONENTS:
      if (services.for_each_component) services.for_each_component(add_name, nullptr);
      break;
    case PROMPT_LIST_NETS:
      if (services.for_each_net) services.for_each_net(add_name, nullptr);
      break;
    case PROMPT_LIST_SHAPES:
    case PROMPT_LIST_UNUSED_SHAPES: {
      // The filter lives on this stack frame, so for_each_shape has to finish its calls to
      // add_shape before it returns and must not keep the pointer.
      shape_filter f{list_choice == PROMPT_LIST_UNUSED_SHAPES};
      if (services.for_each_shape) services.for_each_shape(add_shape, &f);
      break;
    }
    default:
      break;
  }
}

int edit_bar_prompt(const char* text, prompt_value value, int max_len, bool keep_pointer) {
  // Checked before the edit bar or any shared state is touched, so a refused call has nothing to
  // undo.
  if (!has_target(value)) return 1;
  if (is_text(value)) {
    // The text is read back into the caller's buffer of max_len + 1 bytes.
    if (max_len < 1 || max_len > PROMPT_TEXT_MAX) return 1;
  } else if (max_len < 1 || max_len > PROMPT_TEXT_MAX) {
    // For numbers the limit only restricts typing and guards no buffer, so a bad one is replaced
    // instead of refused.
    max_len = PROMPT_TEXT_MAX;
  }
  host_ui_if& ui = host_ui();
  ui.edit_bar_show(true);
  ui.edit_bar_enable(true);
  ui.edit_bar_label_set(text ? text : "");
  ui.edit_bar_limit_set(max_len);

  if (services.unit_letter_clear) services.unit_letter_clear();
  // key_wait sets this flag when a window command ends a wait. Clearing it first lets the caller
  // tell such a cancel from the user's own Esc.
  input_cancel_set(0);
  // Keypad '*' types a star here, and keeps doing so afterwards.
  keypre_bind(KEY_PAD_STAR, star_key);
  if (!keep_pointer) {
    if (services.input_ptr_suspend) services.input_ptr_suspend();
    keypre_bind(258, swallow_key);
    keypre_bind(264, swallow_key);
  }

  const prompt_coord* coord = std::get_if<prompt_coord>(&value);
  // Has to come after the clear above, which would drop the letter again, and before default_text,
  // which makes the coordinate text.
  if (coord && coord->shown == coord_shown::in_design_units && services.unit_letter_design)
    services.unit_letter_design();
  std::string shown = default_text(value, max_len);
  prompt_list_fill();
  ui.edit_bar_text_set(shown.c_str());
  ui.edit_bar_focus();

  int result = 0;
  // Only Enter, Esc, a negative code or the left button ends the loop. Other codes, including 0
  // for a key the filter swallowed, just start another wait.
  while (result == 0) {
    int k = key_wait(true);
    if (k == KEY_ENTER)
      result = 2;
    else if (k == KEY_ESC || k < 0)  // -1: the window is going away
      result = 1;
    else if (k == KEY_LBUTTON)
      result = 513;
  }

  // The field must be read before the cleanup below empties it. On a cancel read_back is not
  // called, so the caller's value keeps what it had.
  if (result != 1) {
    std::string answer = ui.edit_bar_text_get();
    if (answer.size() > static_cast<size_t>(PROMPT_TEXT_MAX)) answer.resize(PROMPT_TEXT_MAX);
    read_back(answer, value, max_len);
  }
  // An accepted prompt without a label text leaves the bar's label, list and text as they are; a
  // cancel clears them in either case.
  if (text || result == 1) {
    ui.edit_bar_label_set("");
    ui.edit_bar_list_clear();
    ui.edit_bar_text_set("");
  }
  if (!keep_pointer) {
    keypre_bind(258, nullptr);
    keypre_bind(264, nullptr);
  }
  // The choice serves one prompt, so the next one starts without a list unless prompt_list_set is
  // called again.
  list_choice = PROMPT_LIST_NONE;
  ui.edit_bar_enable(false);
  ui.edit_bar_show(false);
  ui.frame_activate();
  if (services.crsh_show) services.crsh_show();
  return result;
}

// ---- File dialog -----------------------------------------------------------------------

std::string file_filter_build(const char* extensions) {
  std::string filter;
  std::string_view rest = extensions ? extensions : "";
  while (!rest.empty()) {
    size_t bar = rest.find('|');
    // When no '|' is left, bar is npos and substr takes the whole remainder; the next line then
    // empties rest and ends the loop.
    std::string item(rest.substr(0, bar));
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
    // Skips the gaps left by doubled or leading bars, which would otherwise become the pattern
    // "*.".
    if (item.empty()) continue;
    std::string pattern;
    if (item.find('*') != std::string::npos)
      pattern = item;
    else if (item.find('.') != std::string::npos)
      pattern = "*" + item;
    else
      pattern = "*." + item;
    std::string lower = pattern, upper = pattern;
    for (char& c : lower) c = chr_lower(c);
    for (char& c : upper) c = chr_upper(c);
    // Case variants are added only where they differ: "pcb" gives "*.pcb|*.pcb;*.PCB|", while
    // "Pcb" gives the three globs "*.Pcb;*.pcb;*.PCB".
    std::string globs = pattern;
    if (lower != pattern) globs += ";" + lower;
    if (upper != pattern && upper != lower) globs += ";" + upper;
    filter += pattern + "|" + globs + "|";
  }
  filter += "All files(*)|*||";
  return filter;
}

std::string file_title_build(const char* message) {
  std::string t = message ? message : "";
  // The cut comes before the search, so a ';' beyond the first 127 characters has no effect.
  // "Open;x" becomes "Open file ?".
  if (t.size() > 127) t.resize(127);
  size_t semi = t.find(';');
  if (semi != std::string::npos) t = t.substr(0, semi) + " file ?";
  return t;
}

int file_dialog(message_id<> title_msg, std::string& path, const char* folder,
                const char* extensions) {
  file_dialog_request req;
  req.save = false;
  req.title = file_title_build(message_text(title_msg));
  req.filter = file_filter_build(extensions);
  req.folder = folder ? folder : "";
  std::string chosen;
  // A confirmed dialog without a name counts as cancelled; path is assigned only after this test.
  if (host_ui().file_dialog(req, chosen) != ID_OK || chosen.empty()) return 1;
  path = chosen;
  return 0;
}

int file_dialog(message_id<> title_msg, char* path, size_t size, const char* folder,
                const char* extensions) {
  // The choice goes into a local string first, so the caller's buffer is not written until the
  // length is known to fit.
  std::string chosen;
  int r = file_dialog(title_msg, chosen, folder, extensions);
  return path_to_buffer(r, chosen, path, size);
}

int file_choose(std::string& path, const char* folder, const char* extensions, int,
                message_id<> title_msg) {
  return file_dialog(title_msg, path, folder, extensions);
}

int file_choose(char* path, size_t size, const char* folder, const char* extensions, int,
                message_id<> title_msg) {
  return file_dialog(title_msg, path, size, folder, extensions);
}

int file_ask(int, message_id<> title_msg, std::string& path, const char* folder,
             const char* extensions) {
  return file_dialog(title_msg, path, folder, extensions);
}

int file_ask(int, message_id<> title_msg, char* path, size_t size, const char* folder,
             const char* extensions) {
  return file_dialog(title_msg, path, size, folder, extensions);
}

// ---- Choice dialog -----------------------------------------------------------------------

std::vector<std::string> choice_lines(int mode, bool* filled) {
  std::vector<std::string> lines;
  bool is_filled = true;
  switch (mode) {
    case CHOICE_TRACE_CODES:
    case CHOICE_TRACE_CODES_1:
      for (int code = 0; code < 32; ++code) {
        int32_t w = services.trc_code_width ? services.trc_code_width(code) : -1;
        int32_t c = services.trc_code_clearance ? services.trc_code_clearance(code) : -1;
        if (w <= 0 || c <= 0) continue;
        std::string ws = coord_text(w, 1), cs = coord_text(c, 1);
        lines.push_back(str_format_string("code: %2d, width: %8.8s, clearance: %8.8s", code,
                                          ws.c_str(), cs.c_str()));
      }
      if (lines.empty()) {
        lines.emplace_back("No trace codes available");
        is_filled = false;
      }
      break;
    case CHOICE_VIA_CODES:
      lines.emplace_back("Calculated via code");
      // Refreshes the table before its slots are read below.
      if (services.via_code_list) services.via_code_list();
      for (int slot = 0; slot < 16 && services.via_code_name; ++slot) {
        std::string name;
        if (!services.via_code_name(slot, &name)) break;
        if (name.size() > 80) name.resize(80);
        lines.push_back(std::move(name));
      }
      break;
    case CHOICE_CORNERS:
      lines = {"Normal", "Upper-Right", "Lower-Right", "Lower-Left", "Upper-Left"};
      break;
    default:
      is_filled = false;
      break;
  }
  if (filled) *filled = is_filled;
  return lines;
}

int choice_dialog(message_id<> title_msg, int* index, int mode) {
  if (!index) return -1;
  bool filled = false;
  std::vector<std::string> lines = choice_lines(mode, &filled);
  // The caller's index goes in as the starting selection; the dialog works on this copy, so a
  // cancel leaves the original alone.
  int chosen = *index;
  int r = host_ui().choice_dialog(message_text(title_msg), lines, filled, chosen);
  if (r != ID_OK) return -1;
  *index = filled && chosen >= 0 && chosen < static_cast<int>(lines.size()) ? chosen : -1;
  return 0;
}

// Copies the whole table, replacing every earlier entry; fields left null in s become
// unregistered.
void prompt_services_set(const prompt_services& s) { services = s; }
const prompt_services& prompt_services_get() { return services; }

void prompts_reset() {
  services = prompt_services();
  list_choice = PROMPT_LIST_NONE;
}
