/*
 * Holds both files open for the object's lifetime; ok_ is true only when both opened.
 */
#include "support/pelib/message_files.h"

#include "libs/pelib/msgcat.h"

namespace zt {

MessageFiles::MessageFiles() {
  ok_ = message_file_open(MESSAGE_FILE_NAME) == 0 && error_file_open(ERROR_FILE_NAME) == 0;
}

MessageFiles::~MessageFiles() {
  message_file_close();
  error_file_close();
}

}  // namespace zt
