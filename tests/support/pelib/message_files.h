// Opens the program's generated message and error files for a test, found as
// data files by name exactly as at engine start-up, and closes them again.
#pragma once

namespace zt {

class MessageFiles {
 public:
  MessageFiles();
  ~MessageFiles();
  MessageFiles(const MessageFiles&) = delete;
  MessageFiles& operator=(const MessageFiles&) = delete;
  bool ok() const { return ok_; }

 private:
  bool ok_ = false;
};

}  // namespace zt
