// Safe replacement of files the user keeps (designs, reports, logs,
// settings): the new contents go to a temporary file in the same folder,
// which is renamed over the old file only when everything was written. A
// failed write leaves the old file as it was.
#pragma once

#include <cstdio>
#include <string>

// Writes bytes as the new contents of path. False on any failure (the old
// file is untouched, the temporary file removed, errno tells why). The bytes
// go through the write layer below.
bool file_replace(const std::string& path, const std::string& bytes);

// The write layer of file_replace: writes size bytes of data to stream and
// returns the count written (less on a failure, errno set). The default is
// std::fwrite; tests install one that fails part-way, as a full disk or a
// write cut off would. Returns the previous layer (null: the default).
using file_write_fn = size_t (*)(const void* data, size_t size, FILE* stream);
file_write_fn file_write_layer_set(file_write_fn fn);
// The temporary file of a replacement of path is "<path>.saving-XXXXXX"
// (six letters or digits). A program killed while it writes leaves it behind;
// the old file stays whole.
//
// Removes such leftovers of earlier replacements of path from its folder:
// regular files (never links, folders or other users' files) whose name is
// exactly the file-name part of path, ".saving-" and six letters or digits.
// Other files are never touched. Returns how many were removed.
int file_replace_leftovers_remove(const std::string& path);
// Whether name (a file-name part) is suffix followed by six letters or
// digits, as mkstemp fills "XXXXXX".
bool file_temp_name_matches(const std::string& name, const std::string& prefix);

// Writes through the current layer.
size_t file_write(const void* data, size_t size, FILE* stream);
// Back to the default layer (tests call it between cases).
void safefile_reset();

// A file written as a stream and put in place by commit().
class safe_file {
 public:
  safe_file() = default;
  ~safe_file();  // an uncommitted file is discarded
  safe_file(const safe_file&) = delete;
  safe_file& operator=(const safe_file&) = delete;

  // Opens the temporary file beside path; it gets the permissions of the
  // file it replaces (the usual ones for a new file). With append, the old
  // contents (if any) are copied in first. False when the folder cannot take the file.
  bool open(const std::string& path, bool append = false);
  FILE* stream() const { return stream_; }
  const std::string& path() const { return path_; }
  // Flushes, checks for write errors and renames over the target. False (and
  // the temporary file removed, the old file kept) on any failure.
  bool commit();
  // Drops the temporary file; the old file stays.
  void discard();

 private:
  FILE* stream_ = nullptr;
  std::string path_;
  std::string temp_;
};
