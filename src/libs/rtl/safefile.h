// Safe replacement of files the user keeps (designs, reports, logs,
// settings): the new contents go to a temporary file in the same folder,
// which is renamed over the old file only when everything was written. A
// failed write leaves the old file as it was.
//
// Every replacement here:
// - replaces the file a symbolic link names (the link stays a link; the
//   temporary file lies beside the file it replaces);
// - refuses a file without write permission (errno EACCES), also for a user
//   whom the system would let write it: no write bit at all marks it
//   read-only;
// - gives the new file the old one's permission bits less set-user-ID and
//   set-group-ID;
// - flushes the file, then after the rename the folder, to the disk, so
//   that a save reported as done survives a power cut.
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

// The file a replacement of path writes: path itself, or the file at the
// end of the chain of symbolic links it names (a relative link read from
// its own folder; a missing file at the end is the file to make). False
// with errno for a loop of links.
bool file_replace_target(const std::string& path, std::string* target);
// Whether a replacement may write the file: true for a file that does not
// exist yet (the folder decides) and for one the user may write; false for
// one without write permission (no write bit at all, or the system refuses).
bool file_replace_writable(const std::string& path);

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

  // Opens the temporary file beside the file path names (through symbolic
  // links); it gets the permission bits of the file it replaces less
  // set-user-ID and set-group-ID (the usual ones for a new file). With
  // append, the old contents (if any) are copied in first. False when the
  // file is read-only (errno EACCES) or the folder cannot take the file.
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
  std::string target_;  // the file path names through its links
  std::string temp_;
};
