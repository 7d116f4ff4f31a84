// A FIFO planted where a reader expects a file, with a watchdog: a reader
// that opened it and waits for a writer (it would wait forever) is released
// after a few seconds, and the test fails instead of hanging.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace zt {

class FifoGuard {
 public:
  // Makes the FIFO at path (which must not exist).
  explicit FifoGuard(std::string path, int seconds = 5);
  ~FifoGuard();
  FifoGuard(const FifoGuard&) = delete;
  FifoGuard& operator=(const FifoGuard&) = delete;

  const std::string& path() const { return path_; }
  bool made() const { return made_; }
  // True when the watchdog had to release a blocked reader.
  bool released_a_reader() const { return released_; }

 private:
  std::string path_;
  bool made_ = false;
  std::atomic<bool> released_{false};
  std::mutex mutex_;
  std::condition_variable done_;
  bool stop_ = false;
  std::thread watchdog_;
};

}  // namespace zt
