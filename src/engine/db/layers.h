// Copper layers: the three numberings of a layer, layer masks, layer names,
// the layer-stack expression and the via layer spans.
//
// The design has num_layers copper layers (design.h), an even number from 2
// to 32. A layer is known by
//   - its internal number, stored in copper records, pad masks and handles:
//     1 top, 2 bottom, 3..32 inner; 33 is the board outline in the clearance
//     check and 0 means all layers in queries;
//   - its layer code, used in dialogs, lists and names: -1 top, -2 bottom,
//     k >= 1 the k-th inner layer from the top; 0 and -3 are the two extra
//     entries of layer lists (before the first and after the last layer);
//   - its stack position: 0 top, 1 .. num_layers - 2 the inner layers from
//     the top (position = inner code), num_layers - 1 bottom.
// A layer mask is a u32 with bit L-1 set for internal layer L.
//
// The layer-stack expression describes the cores and the via spans of the
// board: every '|' is two layers joined by a core, '+' joins neighbouring
// cores, and every parenthesised group is one via span from its first to its
// last layer. "(|)" is a two-layer board with one through span;
// "((|)+(|))" gives the spans {0, 1}, {2, 3} and {0, 3}.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// ---- Numbering -----------------------------------------------------------------

constexpr int LAYER_ALL = 0;  // all layers, in queries
constexpr int LAYER_TOP = 1;
constexpr int LAYER_BOTTOM = 2;
constexpr int LAYER_MAX = 32;    // copper layers at most
constexpr int LAYER_BOARD = 33;  // the board outline, in the clearance check

constexpr int LAYER_CODE_TOP = -1;
constexpr int LAYER_CODE_BOTTOM = -2;
constexpr int LAYER_CODE_NONE = 0;  // the list entry before the first layer
constexpr int LAYER_CODE_ALL = -3;  // the list entry after the last layer
constexpr int LAYER_INNER_CODES = 30;
// layer_num_to_code's answer for a number that has no layer code (33, or a
// bad value from a file). No function takes it as a code.
constexpr int LAYER_CODE_UNKNOWN = 31;

constexpr uint32_t LAYER_MASK_ALL = 0xFFFFFFFFu;

// Internal layer number of inner code k at index k-1: the inner layers from
// the top are 4, 3, 6, 5, ... (swapped pairs).
extern const uint8_t layer_stack_order[LAYER_INNER_CODES];

// True for an even layer count from 2 to 32.
bool layer_count_valid(int count);

// num_layers, and num_layers / 2 - 1.
int layer_count();
int layer_inner_pairs();
// List text of the i-th selectable layer count (i = 0..15: "  2 " .. " 32 "),
// null outside 0..15.
const char* layer_count_text(int i);

// Code -> internal number: -1 -> 1, -2 -> 2, 1..30 through layer_stack_order,
// 0 -> 0 and -3 -> -3 (the two list entries pass through). Any other code
// (31 included) is refused with -1.
int layer_code_to_num(int code);
// Internal number -> code: 1 -> -1, 2 -> -2, an inner number its code 1..30,
// 0 -> 0, -3 -> -3; any other number (33 included) LAYER_CODE_UNKNOWN.
int layer_num_to_code(int number);

// Mask bit of internal layer 1..32; 0 for any other number.
inline uint32_t layer_bit(int layer) {
  return (layer >= 1 && layer <= LAYER_MAX) ? (1u << (layer - 1)) : 0u;
}

// ---- Names -----------------------------------------------------------------------
// Texts from the message file: top MSG_LAYER_TOP, bottom MSG_LAYER_BOTTOM,
// inner MSG_LAYER_INNER (a format with the inner code), code 0 MSG_NO_LAYER,
// code -3 MSG_ALL_LAYERS.

// The name of a layer code; an empty text for a code outside -3..30. Each
// call returns its own string, so two names can go into one line.
std::string layer_code_name(int code);
// The name of an internal layer number (0 and -3 are taken as codes); an
// empty text for a number with no code.
std::string layer_name(int number);
// Writes the name of the layer at a stack position into buffer (at most
// size - 1 characters, always terminated) and returns the position; -1 and
// nothing written when the position is outside 0 .. num_layers - 1.
int layer_pos_name(int position, char* buffer, size_t size);
// Entry i of a layer list with the two extra entries: 0 the code-0 text,
// num_layers + 1 the code -3 text, others layer_pos_name(i - 1). Returns i,
// or -1 with nothing written when i is outside 0 .. num_layers + 1.
int layer_list_name(int i, char* buffer, size_t size);

// ---- Via layer spans ---------------------------------------------------------------

// A via layer span, or a parsed layer pair: stack positions, from <= to.
struct layer_span {
  uint8_t from;
  uint8_t to;
};
constexpr int VIA_TYPES = 32;
constexpr uint8_t LAYER_SPAN_END = 255;

// The via layer-span table: the entry index is the via type stored in a
// via; at most 32 entries, ended by an entry whose from is 255 (33 slots).
using via_span_table = std::array<layer_span, VIA_TYPES + 1>;
extern via_span_table via_spans;

// The table of a new design: two entries, both {0, 1}.
void via_spans_default();
// Copies the parsed layer-pair table into via_spans (and ends it).
void via_spans_restore();

// Mask of the layers a via type spans; LAYER_MASK_ALL (-1) when the type is
// not an entry of the table (negative, beyond the end marker), its entry is
// reversed or reaches past the stack, or the mask is empty. Callers AND the
// result with the layers they want, so a refusal keeps them all.
uint32_t via_type_to_mask(int type);
// The narrowest via type whose span covers every layer of the mask (on equal
// width the lower type); -1 for an empty mask, a mask naming a layer outside
// the stack, or no covering entry.
int via_mask_to_type(uint32_t mask);

// ---- The layer-stack expression ------------------------------------------------

constexpr size_t LAYER_STACK_TEXT_SIZE = 255;
// The expression of the design (at most 254 characters), "(|)" for two layers.
extern char layer_stack_text[LAYER_STACK_TEXT_SIZE];
// The layer count for which layer_stack_text was last composed.
extern int32_t layer_count_prev;

// The table the parser fills: up to 32 pairs, free entries {255, 255}, the
// entry after the last one with from 255; the pair and nesting counts; the
// error number and position of the last parse (0 after a valid one).
struct layer_pairs_table {
  layer_span pair[VIA_TYPES];
  int count;
  int nesting;
  int error;
  int position;
};
extern layer_pairs_table layer_pairs_parsed;

// Parses an expression for num_layers into layer_pairs_parsed. 1 valid; 0
// wrong, with the number of the error text (each takes the position) and the
// offending character's index + 2:
//   ERR_STACK_EXTRA_PAREN an extra ')' or a redundant group,
//   ERR_STACK_MISSING_PAREN a missing ')', ERR_STACK_UNEXPECTED_CHAR an
//   unexpected character, ERR_STACK_TOO_MANY_SPANS more than 32 spans,
//   ERR_STACK_TOO_FEW_LAYERS fewer layers than num_layers,
//   ERR_STACK_TOO_MANY_LAYERS more layers than num_layers.
// A null text is the single pair {0, num_layers - 1}. With num_layers not a
// valid count every text is wrong (ERR_STACK_TOO_MANY_LAYERS at its start).
int layer_pairs_parse(const char* text, int* error, int* position);

// Composes the expression for num_layers into buffer (at most size - 1
// characters), keeping the vias of via_spans composed for `previous` layers:
// the default "(|+|...+|)" when previous is 2 or above num_layers; otherwise
// pair by pair, the old last pair mapping onto the new last pair and new
// middle pairs getting no vias. With previous = num_layers this writes the
// expression of via_spans itself.
void layer_stack_build(char* buffer, size_t size, int previous);
// Sets layer_stack_text for num_layers ("(|)" for two layers, else
// layer_stack_build from layer_count_prev, or from 2 when the text is empty),
// parses it and makes layer_count_prev num_layers. Returns 2.
int layer_stack_default();
// The default expression for 2 x pairs + 2 layers, composed from the current
// stack, copied into buffer; returns its length. The design's stack text,
// parsed table, num_layers and layer_count_prev are left as they were.
// Pairs outside 0..15: -1, buffer untouched.
int layer_stack_default_text(int pairs, char* buffer, size_t size);
// 1 when the expression is valid for 2 x pairs + 2 layers; otherwise the
// parser's error text (formatted with its position) goes to a message box
// and the result is 0. The design's parsed table is left as it was. Pairs
// outside 0..15: 0 and no box.
int layer_stack_check(const char* expression, int pairs);

// Sets num_layers to 2 x pairs + 2 after asking the user: the design is
// marked changed, MSG_ADD_NEW_LAYERS or MSG_REMOVE_LAYERS is asked; Yes
// composes and parses the new stack and applies the count to the design
// (the count-apply hook); No puts the count back and rebuilds the stack
// text (the design stays marked changed). Returns 1 when the count changed,
// 0 when it did not (the same count, No, or pairs outside 0..15, which are
// refused without a question).
int layer_set_inner_pairs(int pairs);

// ---- Hooks of the modules above ------------------------------------------------

struct layer_hooks {
  // Marks the design changed with a change mask; null: sets design_modified,
  // tells the front end (doc_set_modified) and sets conn_dirty for masks
  // that touch copper or pads.
  void (*design_changed)(uint32_t mask) = nullptr;
  // Applies a new layer count to the stores after the new expression has
  // been parsed; null: only via_spans_restore (no stores to remap yet).
  void (*count_apply)(int old_count, int new_count) = nullptr;
};
void layer_hooks_set(const layer_hooks& hooks);

// Puts the layer state of a new engine back: 2 layers, the default stack
// "(|)" and via spans, an empty parsed table, the default hooks.
void layers_reset();
