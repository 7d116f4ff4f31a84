/*
 * Converts copper layers between internal number, layer code and stack position, and keeps the
 * layer-stack expression and the via spans in step with the layer count. num_layers is the input
 * shared by most of this. A count change runs in a fixed order: layer_stack_build composes a text
 * from via_spans and the previous count, layer_pairs_parse turns it into layer_pairs_parsed, and
 * only then does the count-apply step, by default via_spans_restore, replace via_spans. Previews
 * and checks borrow the same globals, so they save them first and put them back.
 */
#include "engine/db/layers.h"

#include <cstring>
#include <string>
#include <vector>

#include "engine/db/design.h"
#include "engine/db/nets.h"
#include "host/errors.h"
#include "host/prompts.h"
#include "host/shell_hooks.h"
#include "libs/rtl/str.h"

// Each internal number 3..32 occurs exactly once, which the reverse search in layer_num_to_code
// relies on. Code 1 gives 4, and 4 is found at index 0, so it gives code 1 again.
const uint8_t layer_stack_order[LAYER_INNER_CODES] = {4,  3,  6,  5,  8,  7,  10, 9,  12, 11,
                                                      14, 13, 16, 15, 18, 17, 20, 19, 22, 21,
                                                      24, 23, 26, 25, 28, 27, 30, 29, 32, 31};

namespace {

// Scans of via_spans test only from, so this one value serves both as a free entry and as the end
// marker.
constexpr layer_span NO_SPAN = {LAYER_SPAN_END, LAYER_SPAN_END};

// The span table of a new design: two entries, both {0, 1}.
constexpr via_span_table default_spans() {
  via_span_table t{};
  for (layer_span& s : t) s = NO_SPAN;
  t[0] = {0, 1};
  t[1] = {0, 1};
  return t;
}

constexpr layer_pairs_table empty_pairs() {
  layer_pairs_table t{};
  for (layer_span& p : t.pair) p = NO_SPAN;
  return t;
}

}  // namespace

via_span_table via_spans = default_spans();
char layer_stack_text[LAYER_STACK_TEXT_SIZE] = "(|)";
int32_t layer_count_prev = 2;
layer_pairs_table layer_pairs_parsed = empty_pairs();

namespace {

// The errors of the layer-stack parser; each is formatted with the position.
// The parse result keeps the number of its error (layer_pairs_table).
constexpr error_id<arg_int> STACK_ERRORS[] = {
    ERR_STACK_EXTRA_PAREN,    ERR_STACK_MISSING_PAREN,  ERR_STACK_UNEXPECTED_CHAR,
    ERR_STACK_TOO_MANY_SPANS, ERR_STACK_TOO_FEW_LAYERS, ERR_STACK_TOO_MANY_LAYERS,
};

// The parser error of number n; null for another number.
const error_id<arg_int>* stack_error(int n) {
  for (const error_id<arg_int>& id : STACK_ERRORS)
    if (id.number == n) return &id;
  return nullptr;
}

constexpr int ANSWER_YES = 'Y';

void default_design_changed(uint32_t mask) { design_changed(mask); }

void default_count_apply(int, int) { via_spans_restore(); }

// A null member selects its default, so one hook can be set without the other; layer_hooks_set
// replaces both at once.
layer_hooks hooks;

void design_changed_call(uint32_t mask) {
  if (hooks.design_changed)
    hooks.design_changed(mask);
  else
    default_design_changed(mask);
}

void count_apply_call(int old_count, int new_count) {
  if (hooks.count_apply)
    hooks.count_apply(old_count, new_count);
  else
    default_count_apply(old_count, new_count);
}

// Layer code of a stack position on the current stack.
int pos_code(int position) {
  // The two ends are tested first because only inner positions equal their codes. With 4 layers,
  // positions 0, 1, 2, 3 give codes -1, 1, 2, -2.
  if (position == 0) return LAYER_CODE_TOP;
  if (position == num_layers - 1) return LAYER_CODE_BOTTOM;
  return position;
}

}  // namespace

bool layer_count_valid(int count) { return count >= 2 && count <= LAYER_MAX && count % 2 == 0; }

int layer_count() { return num_layers; }

int layer_inner_pairs() { return num_layers / 2 - 1; }

const char* layer_count_text(int i) {
  static const char* const texts[16] = {"  2 ", "  4 ", "  6 ", "  8 ", " 10 ", " 12 ",
                                        " 14 ", " 16 ", " 18 ", " 20 ", " 22 ", " 24 ",
                                        " 26 ", " 28 ", " 30 ", " 32 "};
  if (i < 0 || i > 15) return nullptr;
  return texts[i];
}

int layer_code_to_num(int code) {
  switch (code) {
    case LAYER_CODE_TOP:
      return LAYER_TOP;
    case LAYER_CODE_BOTTOM:
      return LAYER_BOTTOM;
    case LAYER_CODE_NONE:
      return LAYER_ALL;
    case LAYER_CODE_ALL:
      return LAYER_CODE_ALL;
    default:
      break;
  }
  if (code >= 1 && code <= LAYER_INNER_CODES) return layer_stack_order[code - 1];
  return -1;
}

int layer_num_to_code(int number) {
  if (number == LAYER_TOP) return LAYER_CODE_TOP;
  if (number == LAYER_BOTTOM) return LAYER_CODE_BOTTOM;
  if (number == LAYER_ALL) return LAYER_CODE_NONE;
  if (number == LAYER_CODE_ALL) return LAYER_CODE_ALL;
  // All 30 inner codes are searched whatever num_layers is, so the result may be a layer the
  // current stack lacks; via_mask_to_type tests for that itself.
  for (int k = 1; k <= LAYER_INNER_CODES; ++k)
    if (layer_stack_order[k - 1] == number) return k;
  return LAYER_CODE_UNKNOWN;
}

// message_text returns a shared buffer that the next fetch overwrites; returning a std::string
// copies the text out before that can happen.
std::string layer_code_name(int code) {
  switch (code) {
    case LAYER_CODE_TOP:
      return message_text(MSG_LAYER_TOP);
    case LAYER_CODE_BOTTOM:
      return message_text(MSG_LAYER_BOTTOM);
    case LAYER_CODE_NONE:
      return message_text(MSG_NO_LAYER);
    case LAYER_CODE_ALL:
      return message_text(MSG_ALL_LAYERS);
    default:
      break;
  }
  if (code >= 1 && code <= LAYER_INNER_CODES) return message_fmt(MSG_LAYER_INNER, code);
  return std::string();
}

std::string layer_name(int number) { return layer_code_name(layer_num_to_code(number)); }

int layer_pos_name(int position, char* buffer, size_t size) {
  if (position < 0 || position >= num_layers) return -1;
  str_copy(buffer, layer_code_name(pos_code(position)).c_str(), size);
  return position;
}

int layer_list_name(int i, char* buffer, size_t size) {
  if (i == 0) {
    str_copy(buffer, layer_code_name(LAYER_CODE_NONE).c_str(), size);
    return i;
  }
  if (i == num_layers + 1) {
    str_copy(buffer, layer_code_name(LAYER_CODE_ALL).c_str(), size);
    return i;
  }
  // List entries sit one above stack positions, so entry 1 is the top layer. A negative i also
  // ends up here and fails the range check of layer_pos_name.
  return layer_pos_name(i - 1, buffer, size) < 0 ? -1 : i;
}

// ---- Via layer spans ---------------------------------------------------------------

void via_spans_default() { via_spans = default_spans(); }

// Needs a parsed table: from an empty one every entry becomes an end marker and via_type_to_mask
// answers LAYER_MASK_ALL for every type. The extra last slot is always the marker, so scans stop
// even when all 32 entries are in use.
void via_spans_restore() {
  for (int i = 0; i < VIA_TYPES; ++i) via_spans[i] = layer_pairs_parsed.pair[i];
  via_spans[VIA_TYPES] = NO_SPAN;
}

uint32_t via_type_to_mask(int type) {
  if (type < 0 || type >= VIA_TYPES) return LAYER_MASK_ALL;
  // A type at or after the end marker names no entry.
  for (int i = 0; i <= type; ++i)
    if (via_spans[i].from == LAYER_SPAN_END) return LAYER_MASK_ALL;
  const layer_span span = via_spans[type];
  // via_spans can be out of step with num_layers, for instance while layer_set_inner_pairs waits
  // for its answer, so the span is checked against the current count.
  if (span.from > span.to || span.to >= num_layers) return LAYER_MASK_ALL;
  // The mask depends on the span and the stack's size alone; the one made
  // last is kept (the pad checks ask for the same via type over and over).
  static struct {
    int32_t layers = -1;
    layer_span span{};
    uint32_t mask = 0;
  } last;
  // The key holds the span's values, not the type, so a rewritten via_spans cannot bring back an
  // old mask and nothing has to clear the cache. The initial -1 matches no valid count.
  if (last.layers == num_layers && last.span.from == span.from && last.span.to == span.to)
    return last.mask;
  uint32_t mask = 0;
  // With 6 layers, span {1, 2} covers codes 1 and 2, which are internal layers 4 and 3, so bits 3
  // and 2 are set and the mask is 0x0C.
  for (int p = span.from; p <= span.to; ++p) mask |= layer_bit(layer_code_to_num(pos_code(p)));
  if (!mask) mask = LAYER_MASK_ALL;
  last.layers = num_layers;
  last.span = span;
  last.mask = mask;
  return mask;
}

// Reduces the mask to its lowest and highest stack position, then looks for the narrowest span
// around both. With 4 layers and spans {0, 1}, {2, 3}, {0, 3}, mask 0x9 (layers 1 and 4) lies at
// positions 0 and 1 and gives type 0; mask 0x3 (top and bottom) needs 0 to 3 and gives type 2.
int via_mask_to_type(uint32_t mask) {
  if (mask == 0) return -1;
  int lowest = VIA_TYPES;
  int highest = -1;
  for (int layer = 1; layer <= LAYER_MAX; ++layer) {
    if (!(mask & layer_bit(layer))) continue;
    int position;
    if (layer == LAYER_TOP) {
      position = 0;
    } else if (layer == LAYER_BOTTOM) {
      position = num_layers - 1;
    } else {
      position = layer_num_to_code(layer);
      if (position > num_layers - 2) return -1;  // an inner layer the stack does not have
    }
    if (position < lowest) lowest = position;
    if (position > highest) highest = position;
  }
  int best = -1;
  int best_width = 0;
  for (int type = 0; type < VIA_TYPES && via_spans[type].from != LAYER_SPAN_END; ++type) {
    const layer_span s = via_spans[type];
    // Since lowest <= highest, a reversed entry cannot pass both tests.
    if (s.from > lowest || highest > s.to) continue;
    const int width = s.to - s.from;
    if (best < 0 || width < best_width) {
      best = type;
      best_width = width;
    }
  }
  return best;
}

// ---- The layer-stack parser ----------------------------------------------------

namespace {

constexpr int UNSET = -1;

// One open group of the expression. Groups are kept on an explicit stack, so
// deeply nested input cannot exhaust the call stack.
struct group_frame {
  int from = UNSET;
  int to = UNSET;
  int last_from = UNSET;  // span of the last sub-group
  int last_to = UNSET;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Reads the text once from left to right, giving two stack positions to each '|'. Spans are
// written straight into layer_pairs_parsed, so after a failure the table still holds the groups
// closed before the error.
struct stack_parser {
  const char* text;
  size_t len;
  size_t at = 0;
  int depth = 0;
  int next_layer = 0;
  int error = 0;
  size_t error_index = 0;

  bool fail(error_id<arg_int> err, size_t index) {
    error = err.number;
    error_index = index;
    return false;
  }

  // A '+' is skipped just like a blank, so "(||)" and "(|+|)" parse alike.
  void skip_blanks_and_joins() {
    while (at < len && (is_blank(text[at]) || text[at] == '+')) ++at;
  }

  // Ends the innermost group (at the end of the text or at a ')') and
  // stores its span.
  bool close_group(group_frame& g, bool top_level) {
    size_t index = at;
    // At the end of the text nothing is consumed and depth stays as it is, so groups left open
    // show up as depth > 0 once the loop in run is over.
    if (at < len) {  // a ')'
      --depth;
      index = at;
      ++at;
    }
    if (depth < 0) return fail(ERR_STACK_EXTRA_PAREN, index);
    // A group equal to its last sub-group adds no span, as in "((|))". An empty "()" is caught
    // too, since all four fields are still UNSET; this keeps UNSET from reaching the casts below.
    const bool same_as_last = g.from == g.last_from && g.to == g.last_to;
    if (!top_level && same_as_last) return fail(ERR_STACK_EXTRA_PAREN, index);
    layer_pairs_table& t = layer_pairs_parsed;
    if (t.count == VIA_TYPES) return fail(ERR_STACK_TOO_MANY_SPANS, index);
    if (!(top_level && same_as_last)) {
      // A group is stored when it closes, so inner groups precede the one around them. The order
      // matters, as the index becomes the via type.
      t.pair[t.count] = {static_cast<uint8_t>(g.from), static_cast<uint8_t>(g.to)};
      ++t.count;
    }
    return true;
  }

  bool run() {
    skip_blanks_and_joins();
    // frames[0] is the top-level group.
    std::vector<group_frame> frames;
    frames.push_back(group_frame{});
    while (!frames.empty()) {
      group_frame& g = frames.back();
      skip_blanks_and_joins();
      if (at == len || text[at] == ')') {
        // Copied because pop_back destroys the frame, while the parent still needs its span.
        const group_frame done = g;
        if (!close_group(frames.back(), frames.size() == 1)) return false;
        frames.pop_back();
        if (!frames.empty()) {
          group_frame& parent = frames.back();
          // The parent starts where its first child or '|' starts and is extended by each later
          // one.
          if (parent.from == UNSET) parent.from = done.from;
          parent.to = done.to;
          parent.last_from = done.from;
          parent.last_to = done.to;
        }
        continue;
      }
      const char c = text[at];
      if (c == '(') {
        ++layer_pairs_parsed.nesting;
        ++depth;
        ++at;
        frames.push_back(group_frame{});
      } else if (c == '|') {
        // num_layers is even and next_layer grows by 2, so passing this test means next_layer + 1
        // is on the stack as well.
        if (next_layer >= num_layers) return fail(ERR_STACK_TOO_MANY_LAYERS, at);
        if (g.from == UNSET) g.from = next_layer;
        g.to = next_layer + 1;
        next_layer += 2;
        ++at;
      } else {
        return fail(ERR_STACK_UNEXPECTED_CHAR, at);
      }
    }
    while (at < len && is_blank(text[at])) ++at;
    if (depth > 0) return fail(ERR_STACK_MISSING_PAREN, at);
    if (at < len) return fail(ERR_STACK_UNEXPECTED_CHAR, at);
    if (next_layer < num_layers) return fail(ERR_STACK_TOO_FEW_LAYERS, at);
    return true;
  }
};

}  // namespace

int layer_pairs_parse(const char* text, int* error, int* position) {
  layer_pairs_table& t = layer_pairs_parsed;
  t = empty_pairs();
  int err = 0;
  int pos = 0;
  // Checked before any parsing because the parser depends on an even count within range. Position
  // 2 stands for index 0, by the same + 2 used for parser errors.
  if (!layer_count_valid(num_layers)) {
    err = ERR_STACK_TOO_MANY_LAYERS.number;
    pos = 2;
  } else if (!text) {
    t.pair[0] = {0, static_cast<uint8_t>(num_layers - 1)};
    t.count = 1;
  } else {
    stack_parser p{text, std::strlen(text)};
    if (!p.run()) {
      err = p.error;
      pos = static_cast<int>(p.error_index) + 2;
    }
  }
  t.error = err;
  t.position = pos;
  if (error) *error = err;
  if (position) *position = pos;
  return err == 0 ? 1 : 0;
}

// ---- Composing the expression ------------------------------------------------

namespace {

// Number of via_spans entries that start at `from` and that end at `to`.
void span_counts(int from, int to, int* opening, int* closing) {
  *opening = 0;
  *closing = 0;
  // Counts become parentheses in layer_stack_build: one '(' per span starting at a core's upper
  // layer, one ')' per span ending at its lower layer.
  for (int i = 0; i < VIA_TYPES && via_spans[i].from != LAYER_SPAN_END; ++i) {
    if (via_spans[i].from == from) ++*opening;
    if (via_spans[i].to == to) ++*closing;
  }
}

}  // namespace

void layer_stack_build(char* buffer, size_t size, int previous) {
  std::string out;
  const int n = num_layers;
  if (!layer_count_valid(n)) {
    str_copy(buffer, "", size);
    return;
  }
  if (previous == 2 || n < previous || !layer_count_valid(previous)) {
    out = "(|";
    for (int i = 0; i < n / 2 - 1; ++i) out += "+|";
    out += ")";
  } else {
    // Going from 4 to 6 layers with spans {0, 1}, {2, 3}, {0, 3}: p = 0 gives "((|)", p = 2 is a
    // new core and gives "+|", and p = 4 takes the counts of old positions 2 and 3 and gives
    // "+(|))". The result "((|)+|+(|))" parses to {0, 1}, {4, 5}, {0, 5}, so each via type keeps
    // its index.
    for (int p = 0; p < n; p += 2) {
      int opening = 0;
      int closing = 0;
      if (p == n - 2)
        span_counts(previous - 2, previous - 1, &opening, &closing);
      else if (p < previous - 2)
        span_counts(p, p + 1, &opening, &closing);
      if (opening) {
        if (p != 0) out += '+';
        out.append(static_cast<size_t>(opening), '(');
        out += '|';
      } else {
        out += "+|";
      }
      out.append(static_cast<size_t>(closing), ')');
    }
  }
  str_copy(buffer, out.c_str(), size);
}

int layer_stack_default() {
  if (num_layers == 2) {
    str_copy(layer_stack_text, "(|)");
  } else {
    // layer_count_prev must still be the count via_spans was made for, so it is updated only after
    // composing. via_spans itself is not changed here.
    const int previous = layer_stack_text[0] ? layer_count_prev : 2;
    layer_stack_build(layer_stack_text, sizeof layer_stack_text, previous);
  }
  int error = 0;
  int position = 0;
  layer_pairs_parse(layer_stack_text, &error, &position);
  layer_count_prev = num_layers;
  return 2;
}

int layer_stack_default_text(int pairs, char* buffer, size_t size) {
  if (pairs < 0 || pairs > 15) return -1;
  // A preview for another count: the design's stack stays as it is.
  char saved_text[LAYER_STACK_TEXT_SIZE];
  std::memcpy(saved_text, layer_stack_text, sizeof saved_text);
  const layer_pairs_table saved_pairs = layer_pairs_parsed;
  const int32_t saved_count = num_layers;
  const int32_t saved_prev = layer_count_prev;
  num_layers = 2 * pairs + 2;
  // Makes layer_stack_default compose from the design's present count. It overwrites the four
  // saved globals but not via_spans, which therefore needs no copy.
  layer_count_prev = saved_count;
  layer_stack_default();
  str_copy(buffer, layer_stack_text, size);
  const int length = size ? static_cast<int>(std::strlen(buffer)) : 0;
  std::memcpy(layer_stack_text, saved_text, sizeof saved_text);
  layer_pairs_parsed = saved_pairs;
  num_layers = saved_count;
  layer_count_prev = saved_prev;
  return length;
}

int layer_stack_check(const char* expression, int pairs) {
  if (pairs < 0 || pairs > 15) return 0;
  const layer_pairs_table saved_pairs = layer_pairs_parsed;
  const int32_t saved_count = num_layers;
  const int32_t saved_prev = layer_count_prev;
  num_layers = 2 * pairs + 2;
  int error = 0;
  int position = 0;
  const int ok = layer_pairs_parse(expression, &error, &position);
  // The globals are put back before the message box opens, so code running while it is shown sees
  // the design's own count and table.
  layer_pairs_parsed = saved_pairs;
  num_layers = saved_count;
  layer_count_prev = saved_prev;
  const error_id<arg_int>* id = ok ? nullptr : stack_error(error);
  if (id) show_error_text(error_fmt(*id, position).c_str(), error_report::box);
  return ok;
}

int layer_set_inner_pairs(int pairs) {
  if (pairs < 0 || pairs > 15) return 0;
  const int32_t old_count = num_layers;
  const int32_t old_prev = layer_count_prev;
  const int32_t new_count = 2 * pairs + 2;
  layer_count_prev = old_count;
  // Set before the change hook and the question, so both run with the new count already in
  // num_layers.
  num_layers = new_count;
  if (new_count == old_count) return 0;
  design_changed_call(OBJ_LAY | OBJ_PAD | OBJ_TRC);
  // Any answer other than Yes, including an untouched 0, takes the path that puts the old count
  // back.
  int answer = 0;
  ask_yes_no_msg(new_count > old_count ? MSG_ADD_NEW_LAYERS : MSG_REMOVE_LAYERS, &answer);
  if (answer == ANSWER_YES) {
    // Must come before the count-apply step, whose default copies the table parsed here. The old
    // via_spans is still needed to compose the text.
    layer_stack_default();
    count_apply_call(old_count, new_count);
    return 1;
  }
  num_layers = old_count;
  layer_count_prev = old_prev;
  layer_stack_default();
  return 0;
}

void layer_hooks_set(const layer_hooks& h) { hooks = h; }

// The parsed table is left empty while via_spans gets its two default entries, so a parse has to
// come before the next via_spans_restore.
void layers_reset() {
  num_layers = 2;
  str_copy(layer_stack_text, "(|)");
  layer_count_prev = 2;
  via_spans_default();
  layer_pairs_parsed = empty_pairs();
  hooks = layer_hooks{};
}
