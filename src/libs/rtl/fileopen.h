// Opening files safely.
//
// Reading: every reader of a file that comes from outside the program
// (design, technology file, shape library, netlist, placement, message files,
// stroke font, settings) opens it through file_open_read. Only a regular file
// is opened: a folder, a FIFO, a socket or a device (/dev/zero) is refused
// before anything is read, and without blocking (a FIFO nobody writes to
// would block the open itself). A regular file larger than the read limit
// (FILE_READ_SIZE_LIMIT, 1 GiB: far beyond any real design, library or
// technology file) is refused too, so that no reader can be kept busy
// forever; the text scanner also stops at the limit when a file grows while
// it is read.
//
// Writing in place: files the program appends to or creates under their own
// name for the user (the crash log, the debug log, the text logs) are opened
// with O_NOFOLLOW, so a symbolic link planted at their name is never
// followed. The program's own folders are created with mode 0700.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

// The largest file a reader accepts.
constexpr int64_t FILE_READ_SIZE_LIMIT = int64_t{1} << 30;

// Why a file was not opened for reading.
enum class file_refusal {
  none,         // opened
  missing,      // no such file (or a folder of its path is missing)
  folder,       // the name is a folder
  not_regular,  // a FIFO, socket or device
  too_large,    // larger than the read limit
  unreadable,   // no permission, or another error of the open
};

// Opens a regular file for reading (binary or text mode, the same on Linux).
// Null when refused or not opened, with the reason in *why (when given) and
// in file_last_refusal().
FILE* file_open_read(const char* path, bool binary = true, file_refusal* why = nullptr);
// The reason of the last file_open_read (none after a success).
file_refusal file_last_refusal();
// The system's error number behind the last refusal (EACCES, ELOOP, ...); 0
// after a success and for the refusals found by looking at the file (a
// folder, FIFO or device, a file over the limit).
int file_last_errno();
// A short text for a refusal: "is not a regular file", ...; "" for none.
const char* file_refusal_text(file_refusal why);

// The read limit in force (tests lower it; 0 or less restores the default).
int64_t file_read_limit();
void file_read_limit_set(int64_t bytes);

// Opens path for appending, creating it with `mode` (less the umask) when
// missing, never through a symbolic link at its last component (fails with
// ELOOP) and only when it is a regular file (fails with EINVAL otherwise).
// The descriptor (close-on-exec), or -1 with errno.
int file_open_append(const char* path, mode_t mode);
// The same as a stream; null with errno.
FILE* file_open_append_stream(const char* path, mode_t mode);

// Creates a folder and its missing parents, each new one with mode 0700.
// True when path is a folder afterwards.
bool dir_create_private(const std::string& path);

// A folder only its owner may use: it exists, is no symbolic link, belongs to
// the user and grants nothing to group and others. False with the reason in
// *why. (Nothing is created: dir_create_private first where a missing folder
// is to be made.)
bool dir_check_private(const std::string& path, std::string* why = nullptr);

// Back to the state at program start (the default read limit).
void fileopen_reset();
