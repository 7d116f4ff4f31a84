#include "support/fifo_guard.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

namespace zt {

FifoGuard::FifoGuard(std::string path, int seconds) : path_(std::move(path)) {
  made_ = ::mkfifo(path_.c_str(), 0600) == 0;
  if (!made_) return;
  watchdog_ = std::thread([this, seconds] {
    std::unique_lock<std::mutex> lock(mutex_);
    if (done_.wait_for(lock, std::chrono::seconds(seconds), [this] { return stop_; })) return;
    // Still running: a reader may be blocked in its open or its read. A
    // writer that comes and goes gives it the end of the file.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
      released_ = true;
      ::close(fd);
    }
  });
}

FifoGuard::~FifoGuard() {
  if (watchdog_.joinable()) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    done_.notify_all();
    watchdog_.join();
  }
  if (made_) ::unlink(path_.c_str());
}

}  // namespace zt
