// The one way of writing a file the user keeps (designs, reports, logs,
// plot, drill, export and block files, settings): the new contents go to a
// temporary file in the same folder, which is renamed over the old file only
// when everything was written. A failed write leaves the old file as it was.
//
// Every replacement here:
// - follows a symbolic link to the file it names only when the link belongs
//   to the user running the program or to root; a link of anyone else is
//   refused (write_refusal::foreign_link, errno EPERM) and nothing is
//   written through it. The link stays a link; the temporary file lies
//   beside the file it replaces;
// - refuses a file that is there and is no regular file (a FIFO, device,
//   socket or folder: write_refusal::not_regular) and leaves it untouched;
// - refuses a file without write permission (write_refusal::read_only,
//   errno EACCES), also for a user whom the system would let write it: no
//   write bit at all marks it read-only;
// - gives the new file the old one's owner and group (as far as the process
//   may set them: the owner only as root, the group when the user belongs to
//   it) and permission bits less set-user-ID and set-group-ID; a new file
//   gets the mode its writer asks for, less the umask;
// - writes a file with several hard links, or one whose group the new file
//   could not take, in place, so that the links keep sharing it: a whole
//   backup copy "<file>.old-XXXXXX" is made first and removed at the end; a
//   write cut off puts the old contents back, and a save killed in between
//   is undone by file_replace_recover (the design loader calls it);
// - flushes the file, then after the rename the folder, to the disk, so
//   that a save reported as done survives a power cut.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

// Why a replacement refused the file it was to write, before anything was
// written.
enum class write_refusal {
  none,
  foreign_link,  // a symbolic link on the way belongs to another user (EPERM)
  not_regular,   // the file is there and is no regular file (EINVAL, EISDIR)
  read_only,     // no write permission (EACCES)
};

// The refusal of the last check or replacement (none after a success, and
// after a failure of the system: then errno tells), and the name it refused:
// the link of another user, or the file reached through the links.
write_refusal file_write_last_refusal();
const std::string& file_write_refused_name();
// A short text for a refusal: "is a symbolic link of another user", ...;
// "" for none.
const char* file_write_refusal_text(write_refusal why);

// Whether a symbolic link of this owner is followed: the user running the
// program or root.
bool file_link_trusted(uid_t owner);

// Writes bytes as the new contents of path (a new file gets new_mode less
// the umask). False on any failure (the old file is untouched, the temporary
// file removed, errno and file_write_last_refusal tell why). The bytes go
// through the write layer below.
bool file_replace(const std::string& path, const std::string& bytes, mode_t new_mode = 0666);

// The write layer of file_replace: writes size bytes of data to stream and
// returns the count written (less on a failure, errno set). The default is
// std::fwrite; tests install one that fails part-way, as a full disk or a
// write cut off would. Returns the previous layer (null: the default).
using file_write_fn = size_t (*)(const void* data, size_t size, FILE* stream);
file_write_fn file_write_layer_set(file_write_fn fn);
// The temporary file of a replacement of path is "<path>.saving-XXXXXX"
// (six letters or digits); a file written in place has its backup copy
// "<path>.old-XXXXXX". A program killed while it writes leaves them behind.
//
// Removes such leftovers of earlier replacements of path from its folder:
// regular files of the user (never links, folders or other users' files)
// whose name is exactly the file-name part of path, ".saving-" or ".old-"
// and six letters or digits. Other files are never touched. Returns how
// many were removed. (Called after a successful save: the file is whole.)
int file_replace_leftovers_remove(const std::string& path);
// Whether name (a file-name part) is prefix followed by six letters or
// digits, as mkstemp fills "XXXXXX".
bool file_temp_name_matches(const std::string& name, const std::string& prefix);

// Puts back the old contents of a file whose write in place was killed
// before it ended: when a backup "<file>.old-XXXXXX" of the user lies beside
// the file path names, its contents are written into the file in place and
// the backup removed. True when contents were put back. (The backup is
// named after the name that was saved: the file's other hard links do not
// find it.)
bool file_replace_recover(const std::string& path);

// The file a replacement of path writes: path itself, or the file at the
// end of the chain of symbolic links it names (a relative link read from
// its own folder; a missing file at the end is the file to make). False
// with errno for a loop of links (ELOOP) and for a link of another user
// (EPERM, write_refusal::foreign_link).
bool file_replace_target(const std::string& path, std::string* target);
// Everything a replacement checks before it writes: the links on the way,
// the kind of the file (regular or missing) and its write permission. True
// with the target (when asked); false with the refusal and errno.
bool file_replace_check(const std::string& path, std::string* target = nullptr);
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

  // Opens the temporary file beside the file path names (through trusted
  // symbolic links), after the checks of file_replace_check; it gets the
  // owner, group and permission bits of the file it replaces (see above), or
  // new_mode less the umask for a new file. With append, the old contents
  // (if any) are copied in first. False with errno and the refusal.
  bool open(const std::string& path, bool append = false, mode_t new_mode = 0666);
  FILE* stream() const { return stream_; }
  const std::string& path() const { return path_; }
  // Flushes, checks for write errors and renames over the target (or writes
  // the target in place, see above). False (and the temporary file removed,
  // the old file kept) on any failure.
  bool commit();
  // Drops the temporary file; the old file stays.
  void discard();

 private:
  bool commit_in_place();

  FILE* stream_ = nullptr;
  std::string path_;
  std::string target_;  // the file path names through its links
  std::string temp_;
  bool in_place_ = false;  // several hard links, or a group the new file cannot take
  dev_t dev_ = 0;          // the file written in place
  ino_t ino_ = 0;
};
