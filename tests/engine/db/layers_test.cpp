/*
 * Checks the layer stack code against fixed answers: how a layer's position, code, internal
 * number, name and mask bit convert into each other, how a stack text such as "(|+|)" is parsed
 * into via spans and written back, and how a new layer count is confirmed and applied. The state
 * is global, so the fixture resets it around each test. num_layers must be set before a text is
 * parsed, because the parser judges the text against it. Parsing fills layer_pairs_parsed,
 * via_spans_restore copies that into via_spans, and the writer and the via masks work from
 * via_spans.
 */
#include "engine/db/layers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/db/design.h"
#include "host/errors.h"
#include "libs/pelib/msgfile.h"
#include "support/host/scripted_backend.h"
#include "support/temp_dir.h"

namespace {

// A message-file image: text n in slot n + 1 of 60 bytes.
std::string image(const std::vector<std::pair<int, std::string>>& texts) {
  std::string bytes;
  for (const auto& [n, text] : texts) {
    // Text 34, for example, starts at byte 35 * 60 = 2100.
    const size_t at = static_cast<size_t>(n + 1) * MSG_SLOT_SIZE;
    // Grows the image only when this text ends past it, so the texts may come in any order. The
    // extra byte keeps a terminating zero behind the text, and gaps between slots are zeros too.
    if (bytes.size() < at + text.size() + 1) bytes.resize(at + text.size() + 1, '\0');
    bytes.replace(at, text.size(), text);
  }
  return bytes;
}

// Layer state reset around every test, with short layer names and stack
// errors in small message files.
class Layers : public ::testing::Test {
 protected:
  void SetUp() override {
    layers_reset();
    design_modified = 0;
    // The names and questions expected further down come from these texts: 360 to 362 name the
    // layers, with the position filled into "IN%d", and 358 and 359 are asked when the count grows
    // or shrinks.
    ASSERT_EQ(message_file_open(tmp.write("m.msg", image({{34, "%s"},
                                                          {48, "NONE"},
                                                          {120, "ALL"},
                                                          {358, "Add?"},
                                                          {359, "Remove?"},
                                                          {360, "TOP"},
                                                          {361, "BOT"},
                                                          {362, "IN%d"}}))
                                    .c_str()),
              0);
    // Each error text has its own number and prints the position, so a warning shows both which
    // error was raised and where.
    ASSERT_EQ(
        error_file_open(
            tmp.write("e.msg", image({{85, "E85 at %d"}, {86, "E86 at %d"}, {87, "E87 at %d"}}))
                .c_str()),
        0);
  }
  void TearDown() override {
    message_file_close();
    error_file_close();
    layers_reset();
    design_modified = 0;
    // Leaves the connections marked as out of date, since the tests change global layer state that
    // outlives them.
    conn_dirty = 1;
  }

  // Makes `text` the design's stack on `count` layers, its spans the via table.
  void stack_set(int count, const char* text) {
    // Comes before the parse, which refuses a text whose layers do not match num_layers. A failed
    // assertion below leaves only this helper, not the calling test.
    num_layers = count;
    int error = 0;
    int position = 0;
    ASSERT_EQ(layer_pairs_parse(text, &error, &position), 1) << text << " error " << error;
    via_spans_restore();
    std::strcpy(layer_stack_text, text);
    // The previous count must match the stack just set, because layer_stack_default composes its
    // text from that count.
    layer_count_prev = count;
  }

  zt::TempDir tmp;
};

// The parsed table is read by its count, the via table below by its end marker, so comparing the
// two also checks that the marker sits in the right place.
std::vector<std::pair<int, int>> parsed_pairs() {
  std::vector<std::pair<int, int>> out;
  for (int i = 0; i < layer_pairs_parsed.count; ++i)
    out.emplace_back(layer_pairs_parsed.pair[i].from, layer_pairs_parsed.pair[i].to);
  return out;
}

std::vector<std::pair<int, int>> spans() {
  std::vector<std::pair<int, int>> out;
  // The bound comes first, so a table filled to VIA_TYPES entries ends the loop without a marker
  // inside that range.
  for (int i = 0; i < VIA_TYPES && via_spans[i].from != LAYER_SPAN_END; ++i)
    out.emplace_back(via_spans[i].from, via_spans[i].to);
  return out;
}

using pairs = std::vector<std::pair<int, int>>;

}  // namespace

// Every stack position of the usual counts: its internal number (the stack
// from the top), code, name, mask bit, and the through via over all of them.
TEST_F(Layers, NumbersCodesNamesAndMasksOfEachStack) {
  struct stack_case {
    int count;
    std::vector<int> numbers;  // internal numbers from the top
  };
  // Inner numbers come in swapped pairs: an odd position p holds number p + 3, an even one p + 1,
  // and the last position holds 2. On six layers, positions 1 to 4 therefore give 4, 3, 6, 5.
  const stack_case cases[] = {
      {2, {1, 2}},
      {4, {1, 4, 3, 2}},
      {6, {1, 4, 3, 6, 5, 2}},
      {8, {1, 4, 3, 6, 5, 8, 7, 2}},
      {16, {1, 4, 3, 6, 5, 8, 7, 10, 9, 12, 11, 14, 13, 16, 15, 2}},
      {32, {1,  4,  3,  6,  5,  8,  7,  10, 9,  12, 11, 14, 13, 16, 15, 18,
            17, 20, 19, 22, 21, 24, 23, 26, 25, 28, 27, 30, 29, 32, 31, 2}},
  };
  for (const stack_case& c : cases) {
    SCOPED_TRACE(c.count);
    ASSERT_EQ(static_cast<int>(c.numbers.size()), c.count);
    num_layers = c.count;
    EXPECT_EQ(layer_count(), c.count);
    EXPECT_EQ(layer_inner_pairs(), c.count / 2 - 1);
    // The argument is the number of inner pairs, not of layers, and the text is padded to four
    // characters: "  8 " for 3 pairs, " 16 " for 7.
    EXPECT_EQ(std::string(layer_count_text(c.count / 2 - 1)),
              (c.count < 10 ? "  " : " ") + std::to_string(c.count) + " ");
    // Collects the bits of the positions seen so far. Each new bit must be absent from it, which
    // proves that no two positions share a number.
    uint32_t all = 0;
    for (int p = 0; p < c.count; ++p) {
      SCOPED_TRACE(p);
      const int number = c.numbers[static_cast<size_t>(p)];
      // Codes are -1 for the top, -2 for the bottom and the position itself for an inner layer.
      const int code = p == 0 ? -1 : p == c.count - 1 ? -2 : p;
      const std::string name = p == 0 ? "TOP" : p == c.count - 1 ? "BOT" : "IN" + std::to_string(p);
      EXPECT_EQ(layer_code_to_num(code), number);
      EXPECT_EQ(layer_num_to_code(number), code);
      EXPECT_EQ(layer_name(number), name);
      char buffer[16] = "";
      EXPECT_EQ(layer_pos_name(p, buffer, sizeof buffer), p);
      EXPECT_EQ(std::string(buffer), name);
      // List entries lie one above the positions, because entry 0 is "NONE" and the entry after
      // the last layer is "ALL".
      EXPECT_EQ(layer_list_name(p + 1, buffer, sizeof buffer), p + 1);
      EXPECT_EQ(std::string(buffer), name);
      EXPECT_EQ(layer_bit(number), 1u << (number - 1));
      EXPECT_EQ(all & layer_bit(number), 0u) << "two positions share layer " << number;
      all |= layer_bit(number);
      // A via of the through type covers every single layer.
      via_spans[0] = {0, static_cast<uint8_t>(c.count - 1)};
      via_spans[1] = {LAYER_SPAN_END, LAYER_SPAN_END};
      EXPECT_EQ(via_mask_to_type(layer_bit(number)), 0);
    }
    // Shifting a 32-bit value by 32 is undefined in C++, so the full stack needs its mask written
    // out.
    EXPECT_EQ(all, c.count == 32 ? 0xFFFFFFFFu : (1u << c.count) - 1);
    EXPECT_EQ(via_type_to_mask(0), all);
    char buffer[16] = "";
    EXPECT_EQ(layer_list_name(0, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "NONE");
    EXPECT_EQ(layer_list_name(c.count + 1, buffer, sizeof buffer), c.count + 1);
    EXPECT_STREQ(buffer, "ALL");
  }
}

TEST_F(Layers, CodeConversionRefusesWhatIsNoLayer) {
  // Codes 0 and -3 pass through unchanged as none and all. Inner codes run from 1 to 30, the most
  // a 32-layer stack holds, and convert even though the stack has only two layers here.
  struct {
    int code, number;
  } codes[] = {{0, 0},   {-3, -3}, {1, 4},   {2, 3},   {29, 32},
               {30, 31}, {31, -1}, {32, -1}, {-4, -1}, {1000, -1}};
  for (const auto& c : codes) EXPECT_EQ(layer_code_to_num(c.code), c.number) << c.code;
  struct {
    int number, code;
  } numbers[] = {{0, 0},
                 {-3, -3},
                 {4, 1},
                 {2, -2},
                 {33, LAYER_CODE_UNKNOWN},
                 {34, LAYER_CODE_UNKNOWN},
                 {-1, LAYER_CODE_UNKNOWN}};
  for (const auto& n : numbers) EXPECT_EQ(layer_num_to_code(n.number), n.code) << n.number;
  // The unknown code converts back to nothing and has no name.
  EXPECT_EQ(layer_code_to_num(layer_num_to_code(33)), -1);
  EXPECT_EQ(layer_name(33), "");
  EXPECT_EQ(layer_code_name(31), "");
  EXPECT_EQ(layer_bit(33), 0u);
  EXPECT_EQ(layer_bit(0), 0u);
  // 16 inner pairs would make 34 layers, above the limit of 32, and -1 would make none.
  EXPECT_EQ(layer_count_text(16), nullptr);
  EXPECT_EQ(layer_count_text(-1), nullptr);
}

TEST_F(Layers, NamesAreSeparateStringsAndBoundedCopies) {
  num_layers = 4;
  // Two names in one line do not overwrite each other.
  EXPECT_EQ(layer_code_name(-1) + "/" + layer_code_name(2), "TOP/IN2");
  EXPECT_EQ(layer_name(0), "NONE");
  EXPECT_EQ(layer_name(-3), "ALL");

  // On four layers the positions run from 0 to 3 and the list entries from 0 to 5. A refused index
  // must leave the buffer as it was, which the preset text shows.
  char buffer[8] = "keep";
  EXPECT_EQ(layer_pos_name(4, buffer, sizeof buffer), -1);
  EXPECT_EQ(layer_pos_name(-1, buffer, sizeof buffer), -1);
  EXPECT_EQ(layer_list_name(6, buffer, sizeof buffer), -1);
  EXPECT_EQ(layer_list_name(-1, buffer, sizeof buffer), -1);
  EXPECT_STREQ(buffer, "keep");
  // "BOT" needs four bytes with its terminator, so it is cut to "BO". The return value is still
  // the position and does not tell of the cut.
  char small[3];
  EXPECT_EQ(layer_pos_name(3, small, sizeof small), 3);
  EXPECT_STREQ(small, "BO");
}

TEST_F(Layers, ParserErrorsAndPairs) {
  struct parse_case {
    int count;
    const char* text;
    int error;  // 0: valid
    int position;
    pairs expected;
  };
  const std::string twenty = "(|+|+|+|+|+|+|+|+|+|)";
  // Each "|" stands for two layers, and a group is recorded when it closes, so inner spans come
  // before the one around them. An error position is the zero-based index of the offending
  // character plus 2: the "x" in "(|x)" has index 2 and is reported at 4. Where the text ends too
  // early, the index is its length, so "(|" also gives 4.
  const parse_case cases[] = {
      {2, "(|)", 0, 0, {{0, 1}}},
      {2, " + ( | ) ", 0, 0, {{0, 1}}},
      {4, "((|)+(|))", 0, 0, {{0, 1}, {2, 3}, {0, 3}}},
      // A bare top level spanning more than its last group is a span too.
      {4, "(|)+(|)", 0, 0, {{0, 1}, {2, 3}, {0, 3}}},
      {4, "(|+|)", 0, 0, {{0, 3}}},
      {20, twenty.c_str(), 0, 0, {{0, 19}}},
      {4, "(|)", ERR_STACK_TOO_FEW_LAYERS.number, 5, {}},
      {2, "", ERR_STACK_TOO_FEW_LAYERS.number, 2, {}},
      {2, "(|+|)", ERR_STACK_TOO_MANY_LAYERS.number, 5, {}},
      {2, "(|))", ERR_STACK_EXTRA_PAREN.number, 5, {}},
      {2, ")", ERR_STACK_EXTRA_PAREN.number, 2, {}},
      {2, "()", ERR_STACK_EXTRA_PAREN.number, 3, {}},
      {2, "((|)", ERR_STACK_EXTRA_PAREN.number, 6, {}},
      {2, "((|))", ERR_STACK_EXTRA_PAREN.number, 6, {}},
      {2, "(|", ERR_STACK_MISSING_PAREN.number, 4, {}},
      {2, "(|x)", ERR_STACK_UNEXPECTED_CHAR.number, 4, {}},
  };
  for (const parse_case& c : cases) {
    SCOPED_TRACE(c.text);
    num_layers = c.count;
    // Starts at a value the parser does not report, so a valid text passes only if the parser
    // really writes 0 to both outputs.
    int error = -1;
    int position = -1;
    EXPECT_EQ(layer_pairs_parse(c.text, &error, &position), c.error == 0 ? 1 : 0);
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(position, c.position);
    EXPECT_EQ(layer_pairs_parsed.error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(parsed_pairs(), c.expected);
    }
  }
  // No text at all is one through span.
  num_layers = 6;
  // The error and position pointers may be null, as here.
  EXPECT_EQ(layer_pairs_parse(nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(parsed_pairs(), (pairs{{0, 5}}));
  EXPECT_EQ(layer_pairs_parsed.pair[1].from, LAYER_SPAN_END);
}

TEST_F(Layers, ParserRefusesBadCountsAndDeepNesting) {
  int error = 0;
  int position = 0;
  // Odd counts, counts below 2 and counts above 32 are refused whatever the text says, all with
  // the same error number.
  for (int bad : {0, 1, 3, 34, 1000, -2}) {
    num_layers = bad;
    EXPECT_EQ(layer_pairs_parse("(|)", &error, &position), 0) << bad;
    EXPECT_EQ(error, ERR_STACK_TOO_MANY_LAYERS.number);
    EXPECT_EQ(layer_pairs_parsed.count, 0);
  }
  // Far deeper than any call stack: refused without recursion.
  num_layers = 2;
  const std::string deep = std::string(200000, '(') + "|" + std::string(200000, ')');
  EXPECT_EQ(layer_pairs_parse(deep.c_str(), &error, &position), 0);
  EXPECT_EQ(error, ERR_STACK_EXTRA_PAREN.number);
  const std::string open = std::string(200000, '(') + "|";
  EXPECT_EQ(layer_pairs_parse(open.c_str(), &error, &position), 0);
  EXPECT_EQ(error, ERR_STACK_EXTRA_PAREN.number);
  // Even after a refused text, the recorded count must stay within the table, since readers loop
  // up to it.
  EXPECT_LE(layer_pairs_parsed.count, VIA_TYPES);
}

TEST_F(Layers, StackTextsRoundTripThroughParserAndWriter) {
  // The nested text "(((|)+|)+|)" gives the spans 0-1, 0-3 and 0-5, and "((|)+(|+|)+(|))" gives
  // 0-1, 2-5, 6-7 and 0-7.
  const std::pair<int, const char*> texts[] = {
      {2, "(|)"},
      {4, "(|+|)"},
      {4, "((|)+(|))"},
      {6, "((|)+|+(|))"},
      {6, "(((|)+|)+|)"},
      {8, "((|)+(|+|)+(|))"},
      {16, "((|)+(|)+(|)+(|)+(|)+(|)+(|)+(|))"},
      {32, "(|+|+|+|+|+|+|+|+|+|+|+|+|+|+|+|)"},
  };
  for (const auto& [count, text] : texts) {
    SCOPED_TRACE(text);
    stack_set(count, text);
    const pairs before = spans();
    char written[LAYER_STACK_TEXT_SIZE];
    // The last argument is the count the via table belongs to. Being equal to num_layers here, it
    // asks for the spans to be written as they are.
    layer_stack_build(written, sizeof written, count);
    EXPECT_STREQ(written, text);
    ASSERT_EQ(layer_pairs_parse(written, nullptr, nullptr), 1);
    EXPECT_EQ(parsed_pairs(), before);
  }
}

TEST_F(Layers, StackBuildKeepsTheOldVias) {
  char text[LAYER_STACK_TEXT_SIZE];
  // From two layers (or shrinking): the default.
  num_layers = 8;
  layer_stack_build(text, sizeof text, 2);
  EXPECT_STREQ(text, "(|+|+|+|)");
  // 4 -> 6: the old last pair maps onto the new last pair, the new middle
  // pair gets no vias.
  stack_set(4, "(|+|)");
  // These spans differ from the text set above, so the result shows that the builder reads the via
  // table. Going to six layers, 0-3 becomes 0-5, 0-1 stays and 2-3 becomes 4-5.
  via_spans[0] = {0, 3};
  via_spans[1] = {0, 1};
  via_spans[2] = {2, 3};
  via_spans[3] = {LAYER_SPAN_END, LAYER_SPAN_END};
  num_layers = 6;
  layer_stack_build(text, sizeof text, 4);
  EXPECT_STREQ(text, "((|)+|+(|))");
  stack_set(6, "((|)+|+(|))");
  num_layers = 4;
  layer_stack_build(text, sizeof text, 6);
  EXPECT_STREQ(text, "(|+|)");
  // A small buffer gets a terminated prefix.
  char small[4];
  num_layers = 8;
  layer_stack_build(small, sizeof small, 2);
  EXPECT_STREQ(small, "(|+");

  // layer_stack_default: "(|)" on two layers, else composed from the
  // previous count.
  stack_set(4, "((|)+(|))");
  // The previous count is still 4 from stack_set, and the call moves it on to 6.
  num_layers = 6;
  EXPECT_EQ(layer_stack_default(), 2);
  EXPECT_STREQ(layer_stack_text, "((|)+|+(|))");
  EXPECT_EQ(layer_count_prev, 6);
  EXPECT_EQ(parsed_pairs(), (pairs{{0, 1}, {4, 5}, {0, 5}}));
  num_layers = 2;
  layer_stack_default();
  EXPECT_STREQ(layer_stack_text, "(|)");
  EXPECT_EQ(parsed_pairs(), (pairs{{0, 1}}));
}

TEST_F(Layers, ViaTypesAndMasks) {
  // The new-design table: both types through.
  EXPECT_EQ(spans(), (pairs{{0, 1}, {0, 1}}));
  EXPECT_EQ(via_type_to_mask(0), 3u);
  EXPECT_EQ(via_mask_to_type(layer_bit(1)), 0) << "first of equal width";

  stack_set(4, "(|+|)");
  via_spans[0] = {0, 3};
  via_spans[1] = {0, 1};
  via_spans[2] = {2, 3};
  via_spans[3] = {LAYER_SPAN_END, LAYER_SPAN_END};
  EXPECT_EQ(via_type_to_mask(0), 0xFu);
  // Span 0-1 covers positions, not numbers: on four layers these hold numbers 1 and 4, so the mask
  // is 9. Span 2-3 holds numbers 3 and 2, mask 6.
  EXPECT_EQ(via_type_to_mask(1), layer_bit(1) | layer_bit(4));
  EXPECT_EQ(via_type_to_mask(2), layer_bit(3) | layer_bit(2));
  // The narrowest span covering the whole mask wins. Layer 4 at position 1 fits type 1, layer 3 at
  // position 2 fits type 2, and both together fit only the through type 0.
  EXPECT_EQ(via_mask_to_type(layer_bit(4)), 1);
  EXPECT_EQ(via_mask_to_type(layer_bit(3)), 2);
  EXPECT_EQ(via_mask_to_type(layer_bit(3) | layer_bit(4)), 0);
  EXPECT_EQ(via_mask_to_type(0), -1);
  EXPECT_EQ(via_mask_to_type(layer_bit(5)), -1) << "layer 5 is not in a 4-layer stack";
  EXPECT_EQ(via_mask_to_type(layer_bit(1) | layer_bit(32)), -1);

  // Types that name no entry are refused with -1 (all layers).
  for (int type : {3, 31, 32, -1, 1000}) EXPECT_EQ(via_type_to_mask(type), LAYER_MASK_ALL) << type;
  // Overwrites the end marker, so types 3 and 4 are now real entries and are refused for their
  // contents.
  via_spans[3] = {3, 1};  // reversed
  via_spans[4] = {0, 5};  // past the stack, as after a reduction
  via_spans[5] = {LAYER_SPAN_END, LAYER_SPAN_END};
  EXPECT_EQ(via_type_to_mask(3), LAYER_MASK_ALL);
  EXPECT_EQ(via_type_to_mask(4), LAYER_MASK_ALL);
  // A full table without an end marker in the first 32 entries.
  for (int i = 0; i < VIA_TYPES; ++i) via_spans[static_cast<size_t>(i)] = {0, 1};
  // The table has one entry more than VIA_TYPES, kept for the marker, so type 31 is still a usable
  // type.
  via_spans[VIA_TYPES] = {LAYER_SPAN_END, LAYER_SPAN_END};
  EXPECT_EQ(via_type_to_mask(31), layer_bit(1) | layer_bit(4));
  EXPECT_EQ(via_mask_to_type(layer_bit(1)), 0);
}

TEST_F(Layers, SpansRestoreCopiesTheParsedTableAndEndsIt) {
  num_layers = 4;
  ASSERT_EQ(layer_pairs_parse("((|)+(|))", nullptr, nullptr), 1);
  via_spans_restore();
  EXPECT_EQ(spans(), (pairs{{0, 1}, {2, 3}, {0, 3}}));
  EXPECT_EQ(via_spans[3].from, LAYER_SPAN_END);
  EXPECT_EQ(via_spans[VIA_TYPES].from, LAYER_SPAN_END);
  via_spans_default();
  EXPECT_EQ(spans(), (pairs{{0, 1}, {0, 1}}));
}

TEST_F(Layers, DefaultTextPreviewLeavesTheDesignStack) {
  stack_set(4, "((|)+(|))");
  // A copy of the whole table, error and count included, for comparison after the previews.
  const layer_pairs_table parsed = layer_pairs_parsed;
  char text[LAYER_STACK_TEXT_SIZE] = "";
  // The argument counts inner pairs, so 2 means six layers. The result is the number of characters
  // written, which for a cut text is the shortened length, as the 3 further down shows.
  EXPECT_EQ(layer_stack_default_text(2, text, sizeof text), 11);
  EXPECT_STREQ(text, "((|)+|+(|))");
  EXPECT_EQ(layer_stack_default_text(0, text, sizeof text), 3);
  EXPECT_STREQ(text, "(|)");
  char small[4];
  EXPECT_EQ(layer_stack_default_text(1, small, sizeof small), 3);
  EXPECT_STREQ(small, "((|");
  EXPECT_EQ(layer_stack_default_text(16, text, sizeof text), -1);
  EXPECT_STREQ(text, "(|)");
  // The design's stack, parsed table and counts are untouched.
  EXPECT_STREQ(layer_stack_text, "((|)+(|))");
  EXPECT_EQ(std::memcmp(&parsed, &layer_pairs_parsed, sizeof parsed), 0);
  EXPECT_EQ(num_layers, 4);
  EXPECT_EQ(layer_count_prev, 4);
}

TEST_F(Layers, CheckShowsTheParserErrorAndKeepsTheDesign) {
  zt::scripted_backend ui;
  stack_set(4, "((|)+(|))");
  const layer_pairs_table parsed = layer_pairs_parsed;
  // The text is judged against the proposed two inner pairs, six layers, and not against the
  // design's four.
  EXPECT_EQ(layer_stack_check("(|+|+|)", 2), 1);
  EXPECT_TRUE(ui.warnings().empty());
  EXPECT_EQ(layer_stack_check("(|x)", 0), 0);
  ASSERT_EQ(ui.warnings().size(), 1u);
  EXPECT_EQ(ui.warnings()[0], "E87 at 4");
  EXPECT_EQ(layer_stack_check("(|)", 16), 0);
  EXPECT_EQ(ui.warnings().size(), 1u) << "a bad count is refused without a box";
  EXPECT_EQ(num_layers, 4);
  EXPECT_EQ(layer_count_prev, 4);
  EXPECT_EQ(std::memcmp(&parsed, &layer_pairs_parsed, sizeof parsed), 0);
}

namespace {
// The hook is handed nothing but the two counts, so its calls are logged at file scope. The log
// outlives a test and must be cleared before use.
std::vector<std::pair<int, int>> applied;
void record_apply(int old_count, int new_count) { applied.emplace_back(old_count, new_count); }
}  // namespace

TEST_F(Layers, CountChangeAsksAndAppliesOrPutsBack) {
  zt::scripted_backend ui;
  applied.clear();

  // No: the count and stack stay, the design is marked changed all the same.
  ui.no();
  // One inner pair means four layers, up from two, hence the "Add?" question.
  EXPECT_EQ(layer_set_inner_pairs(1), 0);
  EXPECT_EQ(ui.questions(), std::vector<std::string>{"Add?"});
  EXPECT_EQ(num_layers, 2);
  EXPECT_STREQ(layer_stack_text, "(|)");
  EXPECT_EQ(layer_count_prev, 2);
  EXPECT_EQ(design_modified, 1);
  EXPECT_EQ(ui.hook_count("doc_set_modified"), 1);

  // Yes without a remap hook: the new stack's spans become the via table.
  ui.yes();
  EXPECT_EQ(layer_set_inner_pairs(1), 1);
  EXPECT_EQ(num_layers, 4);
  EXPECT_STREQ(layer_stack_text, "(|+|)");
  EXPECT_EQ(layer_count_prev, 4);
  EXPECT_EQ(spans(), (pairs{{0, 3}}));

  // Yes with the remap hook: called with the old and new counts.
  layer_hooks hooks;
  hooks.count_apply = record_apply;
  layer_hooks_set(hooks);
  ui.yes();
  EXPECT_EQ(layer_set_inner_pairs(0), 1);
  EXPECT_EQ(ui.questions().back(), "Remove?");
  // The hook receives layer counts, 4 and 2, although the call was made with a number of inner
  // pairs.
  EXPECT_EQ(applied, (pairs{{4, 2}}));
  EXPECT_EQ(num_layers, 2);
  EXPECT_STREQ(layer_stack_text, "(|)");

  // The same count, or a count outside 2..32: no question, nothing changes.
  ui.clear_log();
  EXPECT_EQ(layer_set_inner_pairs(0), 0);
  EXPECT_EQ(layer_set_inner_pairs(16), 0);
  EXPECT_EQ(layer_set_inner_pairs(-1), 0);
  EXPECT_TRUE(ui.questions().empty());
  EXPECT_EQ(num_layers, 2);
  EXPECT_EQ(applied.size(), 1u);
}
