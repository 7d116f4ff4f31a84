/*
 * Writes an entry to a log in the state folder when the process dies from one of five fatal
 * signals or from an uncaught exception. crash_handler_install has to run first: it fills
 * log_path, which the handlers read, and hooks both the signals and std::terminate. An uncaught
 * exception is logged by on_terminate, whose abort then passes through on_signal, so it leaves two
 * entries. In the signal path, text is built in stack buffers and written with plain system calls,
 * because the heap may be corrupt by then.
 */
#include "frontend/zb_crash.h"

#include <execinfo.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstring>
#include <exception>

#include "libs/rtl/fileopen.h"

namespace {

// Empty until an install stores a path, and both handlers log nothing while it is empty. A plain
// array, so a handler can read it without touching a std::string.
char log_path[4096];
constexpr size_t kAltStackSize = 64 * 1024;
alignas(16) char alt_stack[kAltStackSize];
const int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// A row with sig 0 matches every signal, for the codes that tell how a signal was sent.
struct code_row {
  int sig, code;
  const char* name;
};
const code_row kCodes[] = {
    {SIGSEGV, SEGV_MAPERR, "SEGV_MAPERR"},
    {SIGSEGV, SEGV_ACCERR, "SEGV_ACCERR"},
    {SIGBUS, BUS_ADRALN, "BUS_ADRALN"},
    {SIGBUS, BUS_ADRERR, "BUS_ADRERR"},
    {SIGBUS, BUS_OBJERR, "BUS_OBJERR"},
    {SIGFPE, FPE_INTDIV, "FPE_INTDIV"},
    {SIGFPE, FPE_INTOVF, "FPE_INTOVF"},
    {SIGFPE, FPE_FLTDIV, "FPE_FLTDIV"},
    {SIGFPE, FPE_FLTOVF, "FPE_FLTOVF"},
    {SIGFPE, FPE_FLTUND, "FPE_FLTUND"},
    {SIGFPE, FPE_FLTRES, "FPE_FLTRES"},
    {SIGFPE, FPE_FLTINV, "FPE_FLTINV"},
    {SIGFPE, FPE_FLTSUB, "FPE_FLTSUB"},
    {SIGILL, ILL_ILLOPC, "ILL_ILLOPC"},
    {SIGILL, ILL_ILLOPN, "ILL_ILLOPN"},
    {SIGILL, ILL_ILLADR, "ILL_ILLADR"},
    {SIGILL, ILL_ILLTRP, "ILL_ILLTRP"},
    {SIGILL, ILL_PRVOPC, "ILL_PRVOPC"},
    {SIGILL, ILL_PRVREG, "ILL_PRVREG"},
    {SIGILL, ILL_COPROC, "ILL_COPROC"},
    {SIGILL, ILL_BADSTK, "ILL_BADSTK"},
    {0, SI_USER, "SI_USER"},
    {0, SI_TKILL, "SI_TKILL"},
    {0, SI_QUEUE, "SI_QUEUE"},
    {0, SI_KERNEL, "SI_KERNEL"},
};

// A tiny appender into a fixed buffer (async-signal-safe).
struct out_buf {
  char* p;
  size_t size, len = 0;
  // Cuts text that does not fit and keeps the buffer NUL-terminated; len does not count the NUL.
  void put(const char* s) {
    while (*s && len + 1 < size) p[len++] = *s++;
    p[len] = '\0';
  }
  // Digits come out lowest first and are then reversed. Zeros pad up to min_digits, so hex(5, 2)
  // gives "05"; min_digits must not exceed the two digits per byte of uintptr_t that t has room
  // for.
  void hex(uintptr_t v, int min_digits = 1) {
    char t[2 * sizeof v + 1];
    int n = 0;
    do {
      t[n++] = "0123456789ABCDEF"[v & 15];
      v >>= 4;
    } while (v != 0 || n < min_digits);
    char r[sizeof t + 1];
    for (int i = 0; i < n; ++i) r[i] = t[n - 1 - i];
    r[n] = '\0';
    put(r);
  }
  void dec(int v) {
    char t[16];
    int n = 0;
    // Negating v + 1 avoids overflow on the lowest int: -2147483648 becomes 2147483647, then
    // 2147483648 as unsigned.
    unsigned u = v < 0 ? unsigned(-(v + 1)) + 1 : unsigned(v);
    do {
      t[n++] = char('0' + u % 10);
      u /= 10;
    } while (u != 0);
    if (v < 0) put("-");
    char r[17];
    for (int i = 0; i < n; ++i) r[i] = t[n - 1 - i];
    r[n] = '\0';
    put(r);
  }
};

// The log is appended in place: never through a symbolic link planted at its
// name (O_NOFOLLOW), and only when it is a regular file (O_NONBLOCK: a FIFO
// there does not block; fstat is async-signal-safe). Readable by the user only.
int open_log() {
  const int fd =
      ::open(log_path,
             O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Continues after a short write and gives up silently on an error, since a crashing process has
// nowhere to report it.
void write_all(int fd, const char* s, size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, s, n);
    if (w <= 0) return;
    s += w;
    n -= size_t(w);
  }
}

void registers(void* uc_void, uintptr_t* sp, uintptr_t* fp, uintptr_t* pc) {
  *sp = *fp = *pc = 0;
  if (!uc_void) return;
  auto* uc = static_cast<ucontext_t*>(uc_void);
#if defined(__x86_64__)
  *sp = uintptr_t(uc->uc_mcontext.gregs[REG_RSP]);
  *fp = uintptr_t(uc->uc_mcontext.gregs[REG_RBP]);
  *pc = uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  *sp = uintptr_t(uc->uc_mcontext.sp);
  *fp = uintptr_t(uc->uc_mcontext.regs[29]);
  *pc = uintptr_t(uc->uc_mcontext.pc);
#else
  (void)uc;
#endif
}

void write_crash(int sig, siginfo_t* info, void* uc) {
  if (log_path[0] == '\0') return;
  const int fd = open_log();
  if (fd < 0) return;
  char buf[1024];
  // Entry 1.
  write_all(fd, "---- crash\n", 11);
  size_t n = crash_entry1(buf, sizeof buf, sig, info ? info->si_code : 0,
                          info ? uintptr_t(info->si_addr) : 0);
  write_all(fd, buf, n);
  write_all(fd, "\n\n", 2);
  // Entry 2: registers and the 64 bytes below the frame pointer, read through
  // process_vm_readv, which fails instead of faulting on a bad address.
  uintptr_t sp, fp, pc;
  registers(uc, &sp, &fp, &pc);
  // Reuses buf, which is possible only because entry 1 has already been written out.
  out_buf o{buf, sizeof buf};
  o.put("---- crash\nsp= 0x");
  o.hex(sp);
  o.put("  fp= 0x");
  o.hex(fp);
  o.put("  pc= 0x");
  o.hex(pc);
  o.put("\nStack=\n");
  unsigned char bytes[64];
  bool readable = false;
  // Keeps fp - 64 from wrapping below address 0.
  if (fp >= 64) {
    struct iovec local {
      bytes, sizeof bytes
    };
    struct iovec remote {
      reinterpret_cast<void*>(fp - 64), sizeof bytes
    };
    readable = ::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) == ssize_t(sizeof bytes);
  }
  for (int i = 0; i < 64; ++i) {
    // Downward from fp - 1.
    if (readable)
      o.hex(bytes[63 - i], 2);
    else
      o.put("??");
    o.put((i % 16) == 15 ? "\n" : " ");
  }
  write_all(fd, buf, o.len);
  write_all(fd, "Call stack:\n", 12);
  void* frames[48];
  const int count = ::backtrace(frames, 48);
  ::backtrace_symbols_fd(frames, count, fd);
  write_all(fd, "\n", 1);
  ::close(fd);
}

// The signal is blocked while its own handler runs, so the raised one stays pending and ends the
// process under the default action once this returns.
void on_signal(int sig, siginfo_t* info, void* uc) {
  const int saved = errno;
  write_crash(sig, info, uc);
  errno = saved;
  // The default action: end the process (with a core dump where enabled).
  struct sigaction dfl;
  std::memset(&dfl, 0, sizeof dfl);
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
}

void on_terminate() {
  if (log_path[0] != '\0') {
    const int fd = open_log();
    if (fd >= 0) {
      const char* what = "unknown";
      if (std::exception_ptr e = std::current_exception()) {
        // Rethrowing is the way to reach the exception's type and text; one not derived from
        // std::exception is logged as "unknown".
        try {
          std::rethrow_exception(e);
        } catch (const std::exception& ex) {
          what = ex.what();
        } catch (...) {
        }
      }
      write_all(fd, "---- crash\nUncaught exception: ", 31);
      write_all(fd, what, std::strlen(what));
      write_all(fd, "\n\n", 2);
      ::close(fd);
    }
  }
  std::abort();  // logged again as SIGABRT, with the call stack
}

}  // namespace

const char* crash_signal_name(int sig) {
  switch (sig) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "Unknown signal";
  }
}

// The signal has to match too, as code numbers repeat between signals: on Linux 1 is SEGV_MAPERR
// for SIGSEGV but FPE_INTDIV for SIGFPE. Gives "" rather than null when no row fits.
const char* crash_code_name(int sig, int code) {
  for (const code_row& r : kCodes)
    if ((r.sig == sig || r.sig == 0) && r.code == code) return r.name;
  return "";
}

// Returns the length without the NUL, after any cut. Signal 11 with code 1 at address 16 gives
// "Signal nr: 11, SIGSEGV (SEGV_MAPERR)" and "Address: 0x10" below the first line.
size_t crash_entry1(char* buf, size_t size, int sig, int code, uintptr_t addr) {
  out_buf o{buf, size};
  if (size) buf[0] = '\0';
  o.put("An Error Occured!\nSignal nr: ");
  o.dec(sig);
  o.put(", ");
  o.put(crash_signal_name(sig));
  const char* cn = crash_code_name(sig, code);
  if (*cn) {
    o.put(" (");
    o.put(cn);
    o.put(")");
  }
  o.put("\nAddress: 0x");
  o.hex(addr);
  return o.len;
}

// Returns false before hooking anything if the path, the folder or the alternate stack fails. If
// only a sigaction call fails, the result is also false, but the other signals and the terminate
// handler stay hooked.
bool crash_handler_install(const std::string& state_dir) {
  const std::string path = state_dir + "/" + CRASH_LOG_NAME;
  // Equal length is refused too, because the copy below includes the NUL.
  if (path.size() >= sizeof log_path) return false;
  // The state folder is the user's own (mode 0700 for what is made here).
  if (state_dir.empty() || !dir_create_private(state_dir)) return false;
  std::memcpy(log_path, path.c_str(), path.size() + 1);
  // Loads the unwinder now: the first backtrace call may allocate.
  void* warm[4];
  (void)::backtrace(warm, 4);
  // After a stack overflow the normal stack has no room for a handler, so SA_ONSTACK below moves
  // it here. The kernel keeps this setting per thread, so it covers the thread that calls install.
  stack_t ss{};
  ss.ss_sp = alt_stack;
  ss.ss_size = kAltStackSize;
  ss.ss_flags = 0;
  if (::sigaltstack(&ss, nullptr) != 0) return false;
  bool ok = true;
  for (int sig : kSignals) {
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_sigaction = on_signal;
    // SA_RESETHAND restores the default action on entry, so the same fault inside the handler ends
    // the process instead of recursing.
    sa.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&sa.sa_mask);
    if (::sigaction(sig, &sa, nullptr) != 0) ok = false;
  }
  std::set_terminate(on_terminate);
  return ok;
}

std::string crash_log_path() { return log_path; }

// A log that cannot be found counts as size 0, and new_size is written in either case, so it must
// not be null. With a known size of 500, a log of 812 bytes gives true; a deleted or shortened one
// gives false.
bool crash_log_grew(const std::string& path, int64_t known_size, int64_t* new_size) {
  struct stat st;
  *new_size = ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : 0;
  return *new_size > known_size;
}
