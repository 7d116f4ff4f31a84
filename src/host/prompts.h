// Prompts, questions and message boxes: the modal ways the engine asks the
// user something. All of them block the engine command until the user
// answers, while the window keeps painting (host/pump.h). Boxes carry the
// product name as their caption, the name the main window's title shows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "libs/pelib/msgcat.h"

// The product's name: the main window's title.
inline constexpr const char PRODUCT_NAME[] = "Fernholt Zuroza";
// The program's short name: the caption of every message box (the engine's,
// the document's and the application's own) and the name the About box shows.
inline constexpr const char MSGBOX_CAPTION[] = "QRV Zuroza";

// ---- Message boxes (owner: a window of the front end, null for the main
// window; results as the back end returns them) ---------------------------------
int msgbox_warning(const char* text, void* owner = nullptr);
// ID_YES (6) or ID_NO (7).
int msgbox_yes_no(const char* text, void* owner = nullptr);
int msgbox_error(const char* text, void* owner = nullptr);

// ---- Questions: the answer becomes 'Y' (89) or 'N' (78); result 0 ----------------
int ask_yes_no(const char* text, int* answer);
// The question is message `msg`.
int ask_yes_no_msg(message_id<> msg, int* answer);

// ---- The edit-bar prompt -----------------------------------------------------------

// Drop-down lists of the next prompt.
enum : int {
  PROMPT_LIST_NONE = 0,
  PROMPT_LIST_COMPONENTS = 1,
  PROMPT_LIST_NETS = 2,
  PROMPT_LIST_SHAPES = 3,         // every shape but "BOARD"
  PROMPT_LIST_UNUSED_SHAPES = 4,  // shapes no component uses, but "BOARD"
};

// What the edit-bar prompt edits: a pointer to a number, shown and read
// back in decimal (a double with 3 decimals), a coordinate, or a text.
enum class coord_shown {
  as_unsigned,      // the coordinate text of the value read as unsigned
  as_signed,        // the signed coordinate text
  in_design_units,  // signed, with 'S' (design units) made the sticky unit letter
};
// A coordinate in design units, shown and typed as a coordinate text.
struct prompt_coord {
  int32_t* value;
  coord_shown shown = coord_shown::as_unsigned;
};
enum class text_start {
  whole,    // the field starts with the buffer's text (at most PROMPT_TEXT_MAX)
  limited,  // with at most max_len characters of it
  empty,    // empty
};
// A text read back into a buffer of max_len + 1 bytes.
struct prompt_text {
  char* buffer;
  text_start start = text_start::whole;
};
using prompt_value =
    std::variant<int32_t*, uint32_t*, int16_t*, uint16_t*, double*, prompt_coord, prompt_text>;

// Longest text the prompt reads back (text kinds need max_len below this).
constexpr int PROMPT_TEXT_MAX = 511;

// Chooses the drop-down list of the next prompt (reset after every prompt).
void prompt_list_set(int list);
// Empties the edit bar's list and fills it with the chosen list.
void prompt_list_fill();

// Asks for a value in the main frame's edit bar. `text` is the prompt (null
// for none); `value` says what is edited (above; a null pointer asks nothing
// and gives 1). A text reads back at most max_len characters, so the
// caller's buffer must hold max_len + 1 bytes, and max_len must lie in
// 1..511 (otherwise nothing is asked and the result is 1); for numbers it
// limits the field (511 when outside 1..511). Unless keep_pointer is set,
// point input's pointer tracking is suspended and 258 and 264 are swallowed
// meanwhile. Results: 1 cancelled (Esc, or the window going away; the value
// is untouched), 2 accepted with Enter, 513 accepted with the left button.
int edit_bar_prompt(const char* text, prompt_value value, int max_len, bool keep_pointer);

// ---- File dialog ---------------------------------------------------------------------

// The filter of a list of extension items separated by '|': an item holding
// '*' is a pattern as it stands, one holding '.' gets "*" in front, any other
// "*." in front. Each pattern is offered in the case written, in lower case
// and in upper case (file names on Linux are case-sensitive), followed by
// "All files" matching every name. In the back end's "description|globs|"
// form, ended by "||".
std::string file_filter_build(const char* extensions);
// The title of a message text: cut at 127 characters; from a ';' on the text
// is replaced by " file ?".
std::string file_title_build(const char* message);

// A file-open dialog titled by message title_msg (file_title_build), in
// `folder`, offering the extensions. Returns 0 with the chosen full path in
// `path`, or 1 when cancelled (path untouched).
int file_dialog(message_id<> title_msg, std::string& path, const char* folder,
                const char* extensions);
// The same into a buffer of `size` bytes. A chosen path that does not fit is
// refused (never cut): an error box names it, path stays untouched and the
// result is 1.
int file_dialog(message_id<> title_msg, char* path, size_t size, const char* folder,
                const char* extensions);
// The same in the argument orders of the document and the engine.
int file_choose(std::string& path, const char* folder, const char* extensions, int ignored,
                message_id<> title_msg);
int file_choose(char* path, size_t size, const char* folder, const char* extensions, int ignored,
                message_id<> title_msg);
int file_ask(int ignored, message_id<> title_msg, std::string& path, const char* folder,
             const char* extensions);
int file_ask(int ignored, message_id<> title_msg, char* path, size_t size, const char* folder,
             const char* extensions);

// ---- Choice dialog ---------------------------------------------------------------------

enum : int {
  CHOICE_TRACE_CODES = 0,  // modes 0 and 1
  CHOICE_TRACE_CODES_1 = 1,
  CHOICE_VIA_CODES = 2,
  CHOICE_CORNERS = 3,
};
// The lines of a mode: trace codes whose width and clearance are both set
// (above 0) with their sizes, via codes, or corner positions. `filled` tells
// whether the list holds real entries (false for the single "No trace codes
// available" line, which is shown disabled).
std::vector<std::string> choice_lines(int mode, bool* filled);
// Runs the dialog titled by message title_msg. Returns 0 when confirmed
// (index = the chosen list position, -1 when nothing was selected or the
// list is empty), -1 when cancelled (index untouched).
int choice_dialog(message_id<> title_msg, int* index, int mode);

// ---- Engine services the prompts use, registered by the engine ---------------------
// Null entries give safe defaults: empty lists, no trace or via codes, plain
// decimal coordinates.
struct prompt_services {
  // Calls fn(name, context) for each component in component-list order.
  void (*for_each_component)(void (*fn)(const char* name, void* context), void* context) = nullptr;
  // Calls fn for each net name in net-number order (nets without a name skipped).
  void (*for_each_net)(void (*fn)(const char* name, void* context), void* context) = nullptr;
  // Calls fn(name, in_use, context) for each shape in shape-list order.
  void (*for_each_shape)(void (*fn)(const char* name, bool in_use, void* context),
                         void* context) = nullptr;
  // Suspends point input's pointer tracking while the edit bar asks.
  int (*input_ptr_suspend)() = nullptr;
  // Shows the cursor graphics again after a prompt.
  void (*crsh_show)() = nullptr;
  // Clears the sticky unit letter of coordinate texts.
  void (*unit_letter_clear)() = nullptr;
  // Makes 'S' (design units) the sticky unit letter.
  void (*unit_letter_design)() = nullptr;
  // A coordinate as text in the board unit; flag 1 signed.
  std::string (*coord_to_text)(int32_t v, int flag) = nullptr;
  // A coordinate text back to design units; false when it is not one.
  bool (*coord_from_text)(const char* text, int32_t* v) = nullptr;
  // Width and clearance of a trace code 0..31; -1 when not defined.
  int32_t (*trc_code_width)(int code) = nullptr;
  int32_t (*trc_code_clearance)(int code) = nullptr;
  // Refreshes the via-code table; the list text of slot 0..15 (false: empty slot).
  void (*via_code_list)() = nullptr;
  bool (*via_code_name)(int slot, std::string* name) = nullptr;
};
void prompt_services_set(const prompt_services& services);
const prompt_services& prompt_services_get();

// Back to the state at program start (tests call it between cases).
// No services registered, no list choice.
void prompts_reset();
