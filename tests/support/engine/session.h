// A scripted session: one interactive engine command run from a script of
// keys, pointer moves, clicks and answers on the scripted engine back end
// (support/engine/scripted_engine_backend.h), with what it showed read back
// as numbered texts.
//
//   zt::scripted_engine_backend ui;
//   zt::command_session s(ui);
//   ui.move(100, 200).click(300, 300).yes();
//   EXPECT_EQ(s.run([] { return origin_set(); }), 1);
//   EXPECT_TRUE(s.shown(MSG_PICK_NEW_ORIGIN));
//   EXPECT_EQ(s.numbers(zt::message_channel::status), ...);
//
// A run never hangs: it sets a pump budget on the back end and catches
// zt::script_exhausted, which the back end throws when the command keeps
// waiting after the script ran out or past the budget. The back end reports
// every disagreement between script and engine (a wait with the script
// empty, a question without its answer next, steps left over) as a test
// failure naming the script position; the session adds no failure of its
// own, so a test of such a path wraps it in one EXPECT_NONFATAL_FAILURE.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "libs/pelib/msgcat.h"
#include "support/engine/scripted_engine_backend.h"

namespace zt {

// Where a text was shown.
enum class message_channel {
  status,    // status line (pane 0)
  box,       // warning or error box
  question,  // Yes/No question
  prompt,    // edit-bar prompt label
};
const char* channel_name(message_channel channel);

// A text the command showed, with the numbered text it was made from.
struct shown_message {
  message_channel channel;
  // 'm' for the message file, 'e' for the error file, 0 when no numbered
  // text fits.
  char file = 0;
  int number = 0;
  std::string text;
};

// The numbered texts of the open message and error files, as patterns that
// find a text made from them (each printf directive stands for any value).
class message_catalogue {
 public:
  // Reads the texts of the files open now (numbers 1 to 1023).
  message_catalogue();
  // The most specific numbered text found in `text` (the one with the most
  // literal characters, at least 4 of them; a shown "MSG : n", which stands
  // for a number without a text, gives n with file 0). False when none.
  bool identify(const std::string& text, char* file, int* number) const;
  // True when a text made from message (file 'm') or error ('e') number n
  // appears in `text`.
  bool appears(char file, int number, const std::string& text) const;

 private:
  struct entry;
  std::vector<entry> entries_;
};

class command_session {
 public:
  struct options {
    // Pumps one run may take (one per step, one per 55 ms of a rest).
    int pump_budget = 20000;
  };
  explicit command_session(scripted_engine_backend& ui);
  command_session(scripted_engine_backend& ui, const options& opt);
  ~command_session();
  command_session(const command_session&) = delete;
  command_session& operator=(const command_session&) = delete;

  // Runs the command under the pump budget and returns its result (for a
  // command without one, 0). When the back end ends it with
  // script_exhausted the result is `on_exhausted` and exhausted() is true.
  template <class F>
  int run(F&& command, int on_exhausted = -1) {
    begin();
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
        std::forward<F>(command)();
        end(nullptr);
        return 0;
      } else {
        const int r = static_cast<int>(std::forward<F>(command)());
        end(nullptr);
        return r;
      }
    } catch (const script_exhausted& e) {
      end(&e);
      return on_exhausted;
    }
  }

  // Whether the last run was ended by script_exhausted, and why (the back
  // end's text with the script position).
  bool exhausted() const { return exhausted_; }
  const std::string& exhausted_reason() const { return reason_; }
  // Script steps the last run consumed; pumps it took.
  size_t steps_used() const { return steps_used_; }
  int64_t pumps() const { return pumps_; }

  // Every text the last run showed on the status line (pane 0), in boxes,
  // questions and prompts, in order, with its numbered text.
  std::vector<shown_message> messages() const;
  // The numbers of those texts on one channel (0 for a text that fits none).
  std::vector<int> numbers(message_channel channel) const;
  // Whether the last run showed a text made from the id (on any channel, or
  // on the one given), and how often.
  template <class... K>
  bool shown(message_id<K...> id, std::optional<message_channel> on = std::nullopt) const {
    return count_of('m', id.number, on) > 0;
  }
  template <class... K>
  bool shown(error_id<K...> id, std::optional<message_channel> on = std::nullopt) const {
    return count_of('e', id.number, on) > 0;
  }
  template <class... K>
  int count(message_id<K...> id) const {
    return count_of('m', id.number, std::nullopt);
  }
  template <class... K>
  int count(error_id<K...> id) const {
    return count_of('e', id.number, std::nullopt);
  }
  // The catalogue of the files open when it was first needed.
  const message_catalogue& catalogue() const;

 private:
  void begin();
  void end(const script_exhausted* e);
  int count_of(char file, int number, std::optional<message_channel> on) const;
  // The log entries of the last run that carry a text, with their channel.
  std::vector<std::pair<message_channel, const shown_item*>> run_items() const;

  scripted_engine_backend& ui_;
  options opt_;
  size_t log_from_ = 0, log_to_ = 0;
  size_t steps_from_ = 0, steps_used_ = 0;
  int64_t pumps_ = 0;
  bool exhausted_ = false;
  std::string reason_;
  mutable std::optional<message_catalogue> catalogue_;
};

}  // namespace zt
