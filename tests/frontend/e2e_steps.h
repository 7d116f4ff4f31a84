// The steps of the end-to-end session: each phase is a list of actions, and
// each action waits for its condition (a dialog shown, the design changed, a
// file written) before the next one runs. The actions run from a poll timer,
// so they run wherever the program is: idle, inside a command's wait for
// input, or inside a modal dialog. An action that is not done after its
// timeout fails the test and ends the run. Each phase's wall time (from its
// first action to its last action's condition) goes into a table.
#pragma once

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zt {

class e2e_steps {
 public:
  using act_fn = std::function<void()>;
  using until_fn = std::function<bool()>;

  // Starts a new phase: the actions added after it belong to it.
  void phase(std::string name) { phase_ = std::move(name); }
  // An action, then the condition that ends it (none: it ends at once).
  void act(act_fn act, until_fn until = {}, const char* what = "") {
    steps_.push_back({phase_, std::move(act), std::move(until), what});
  }
  void wait(until_fn until, const char* what = "") { act({}, std::move(until), what); }

  // What runs every 200 ms after a failure, until it answers false: it
  // ends the waits and dialogs of the program, so the test can return.
  void on_failure(until_fn rescue) { rescue_ = std::move(rescue); }

  // Runs the actions from the event loop, one poll every 10 ms.
  void start(int step_timeout_ms) {
    timeout_ms_ = step_timeout_ms;
    clock_.start();
    poll();
  }
  bool finished() const { return failed_ || next_ >= steps_.size(); }
  bool failed() const { return failed_; }
  // The phase that failed, with the action's description.
  const std::string& failure() const { return failure_; }

  struct timing {
    std::string phase;
    qint64 ms;
  };
  const std::vector<timing>& timings() const { return timings_; }
  // The table of phases and their times, for the test's output.
  std::string table(const char* title) const {
    std::string out = std::string(title) + "\n";
    qint64 total = 0;
    char line[160];
    for (const timing& t : timings_) {
      std::snprintf(line, sizeof line, "  %-44s %8lld ms\n", t.phase.c_str(),
                    static_cast<long long>(t.ms));
      out += line;
      total += t.ms;
    }
    std::snprintf(line, sizeof line, "  %-44s %8lld ms\n", "total", static_cast<long long>(total));
    return out + line;
  }

 private:
  struct step {
    std::string phase;
    act_fn act;
    until_fn until;
    const char* what;
  };

  void poll() {
    QTimer::singleShot(10, &owner_, [this] {
      if (finished()) return;
      step& s = steps_[next_];
      if (!acted_) {
        if (timings_.empty() || timings_.back().phase != s.phase) {
          timings_.push_back({s.phase, 0});
          std::printf("[ phase ] %s\n", s.phase.c_str());
          std::fflush(stdout);
          phase_start_ = clock_.elapsed();
        }
        acted_ = true;
        step_start_ = clock_.elapsed();
        // The next poll is due before the action runs: an action that enters
        // a nested loop still leaves the polls running.
        poll();
        if (s.act) s.act();
        return;
      }
      if (!s.until || s.until()) {
        timings_.back().ms = clock_.elapsed() - phase_start_;
        acted_ = false;
        ++next_;
      } else if (clock_.elapsed() - step_start_ > timeout_ms_) {
        failed_ = true;
        failure_ = s.phase + ": " + s.what;
        ADD_FAILURE() << "step not done after " << timeout_ms_ << " ms: " << failure_;
        rescue();
        return;
      }
      poll();
    });
  }

  void rescue() {
    QTimer::singleShot(200, &owner_, [this] {
      if (rescue_ && rescue_()) rescue();
    });
  }

  QObject owner_;
  until_fn rescue_;
  std::vector<step> steps_;
  std::vector<timing> timings_;
  std::string phase_;
  std::string failure_;
  QElapsedTimer clock_;
  qint64 phase_start_ = 0;
  qint64 step_start_ = 0;
  int timeout_ms_ = 30000;
  size_t next_ = 0;
  bool acted_ = false;
  bool failed_ = false;
};

}  // namespace zt
