// Safe replacement of files the user keeps (designs, reports, logs,
// settings): the new contents go to a temporary file in the same folder,
// which is renamed over the old file only when everything was written. A
// failed write leaves the old file as it was.
#pragma once

#include <cstdio>
#include <string>

// Writes bytes as the new contents of path. False on any failure (the old
// file is untouched).
bool file_replace(const std::string& path, const std::string& bytes);

// A file written as a stream and put in place by commit().
class safe_file {
 public:
  safe_file() = default;
  ~safe_file();  // an uncommitted file is discarded
  safe_file(const safe_file&) = delete;
  safe_file& operator=(const safe_file&) = delete;

  // Opens the temporary file beside path. With append, the old contents (if
  // any) are copied in first. False when the folder cannot take the file.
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
