// The crash log: on a fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, and an
// uncaught C++ exception) two entries are appended to "ZbError.log" in the
// state folder, then the signal's default action runs (so a core dump is
// still made). The handler runs on its own stack, so a stack overflow is
// logged too, and uses only async-signal-safe calls; it shows nothing. The
// next start offers the log when it grew (crash_log_grew).
//
// Entry 1: "An Error Occured!\nSignal nr: 11, SIGSEGV (SEGV_MAPERR)\nAddress: 0x..."
// Entry 2: "sp= 0x...  fp= 0x...  pc= 0x...\nStack=\n" and the 64 bytes below the
//          frame pointer (read without faulting; "??" for unreadable bytes),
//          16 to a line, then the call stack.
#pragma once

#include <cstdint>
#include <string>

constexpr const char* CRASH_LOG_NAME = "ZbError.log";

// Installs the handlers; the log is <state_dir>/ZbError.log (the folder is
// created). Returns false when the path is too long or a handler could not
// be installed.
bool crash_handler_install(const std::string& state_dir);
// The log's path ("" before install).
std::string crash_log_path();

// The name of a signal and of its si_code ("SIGSEGV", "SEGV_MAPERR");
// "Unknown signal" / "" when not in the table.
const char* crash_signal_name(int sig);
const char* crash_code_name(int sig, int code);

// Entry texts, built into a caller's buffer without allocating; return the
// length. Shared by the handler and the tests.
size_t crash_entry1(char* buf, size_t size, int sig, int code, uintptr_t addr);

// True when the log at path is larger than `known_size` (the size seen at the
// last start); new_size receives its size (0 when absent).
bool crash_log_grew(const std::string& path, int64_t known_size, int64_t* new_size);
