/*
 * Opens the error file only after the message file has opened; the destructor closes both
 * regardless.
 */
#include "support/message_files.h"

#include "engine/db/messages.h"

namespace zt {

MessageFiles::MessageFiles() {
  ok_ = message_file_open(MESSAGE_FILE_NAME) == 0 && error_file_open(ERROR_FILE_NAME) == 0;
}

MessageFiles::~MessageFiles() {
  message_file_close();
  error_file_close();
}

}  // namespace zt
