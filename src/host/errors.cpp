#include "host/errors.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "host/prompts.h"
#include "host/pump.h"
#include "host/status.h"
#include "libs/rtl/fileopen.h"
#include "libs/rtl/fmt.h"
#include "libs/rtl/safefile.h"

namespace {

// Size of the framed text.
constexpr size_t FRAME_SIZE = 256;

struct note {
  int freq;
  int duration;
};
// Beep patterns: up to 4 notes each, a frequency of 0 ends a row.
constexpr note k_tunes[6][4] = {
    {{880, 4}, {440, 8}, {1175, 8}, {0, 0}},  // errors (bad file, failed check)
    {{440, 12}, {0, 0}, {0, 0}, {0, 0}},      // after a polygon refill
    {{1760, 3}, {880, 3}, {0, 0}, {0, 0}},    // a passed design-rule check
    {{880, 6}, {880, 6}, {880, 6}, {0, 0}},  {{880, 12}, {0, 0}, {0, 0}, {0, 0}},
    {{880, 3}, {0, 0}, {0, 0}, {0, 0}},
};

void trim_right_blanks(std::string& s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
}

}  // namespace

int show_error_text(const char* text, error_report how) {
  // The text may live in the shared buffer that the frame's fetch reuses.
  const std::string body = text ? text : "";
  // The frame loses its trailing blanks before it is filled, so it is
  // fetched as its stored format.
  std::string frame = message_text_number(MSG_ERROR_FRAME.number);
  trim_right_blanks(frame);
  char framed[FRAME_SIZE];
  str_format_n(framed, sizeof framed, frame.c_str(), body.c_str());

  if (how == error_report::box) {
    msgbox_warning(framed);
    return 0;
  }
  if (how == error_report::status) {
    beep();
    stat_print_at(0, framed);
    return 0;
  }
  int answer = 'Y';
  if (ask_yes_no(framed, &answer) != 0) {
    msgbox_warning(framed);
    return 0;
  }
  return answer == 'Y' || answer == 'y' ? 1 : 0;
}

int show_error_number(int n, error_report how) {
  // A number without a text in the error file is shown as the number.
  const char* text = error_number_has_text(n) ? error_text_number(n) : nullptr;
  std::string body = text ? std::string(text) : std::to_string(n);
  trim_right_blanks(body);
  return show_error_text(body.c_str(), how);
}

void status_alert(const char* text) {
  stat_cprintf(0, stat_cols() - 62, 0, "^r %-40s ^r", text ? text : "");
  screen_update();
}

int stat_right_col() { return stat_cols() - 80; }

void show_internal_error(const char* text) {
  stat_cprintf(0, 0, 0, "+++ %s +++   ", text ? text : "");
  screen_update();
}

int beep_tune_notes(int n) {
  if (n < 0 || n >= 6) return 0;
  int count = 0;
  while (count < 4 && k_tunes[n][count].freq != 0) ++count;
  return count;
}

void beep_tune_play(int n) {
  const int notes = beep_tune_notes(n);
  for (int i = 0; i < notes; ++i) beep();
}

void beep_tune(int n) { beep_tune_play(n); }

bool open_refused_unreadable_kind() {
  const file_refusal why = file_last_refusal();
  return why == file_refusal::folder || why == file_refusal::not_regular ||
         why == file_refusal::too_large || why == file_refusal::unreadable;
}

int show_open_error(const char* path, error_report how) {
  const std::string name = path ? path : "";
  switch (file_last_refusal()) {
    case file_refusal::folder:
      return show_error(ERR_FILE_IS_FOLDER, how, name);
    case file_refusal::not_regular:
      return show_error(ERR_FILE_NOT_REGULAR, how, name);
    case file_refusal::too_large:
      return show_error(ERR_FILE_TOO_LARGE, how, name,
                        static_cast<unsigned>(file_read_limit() / (1024 * 1024)));
    case file_refusal::unreadable:
      // There, but the system refuses it: the reason it gives.
      return show_error(ERR_FILE_CANNOT_OPEN, how, name,
                        std::string(std::strerror(file_last_errno() ? file_last_errno() : EIO)));
    default:
      return show_error(ERR_FILE_NOT_FOUND, how);
  }
}

bool show_write_refusal(error_report how) {
  const std::string name = file_write_refused_name();
  switch (file_write_last_refusal()) {
    case write_refusal::foreign_link:
      show_error(ERR_WRITE_FOREIGN_LINK, how, name);
      return true;
    case write_refusal::not_regular:
      show_error(ERR_WRITE_NOT_REGULAR, how, name);
      return true;
    default:
      return false;
  }
}
