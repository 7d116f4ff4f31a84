/*
 * Holds one pointer per host concern, each starting at a shared windowless default, and hands the
 * installed implementation to callers. The setters swap a single pointer, while host_set points
 * all four at one back end and remembers it separately. The rest starts external programs: the
 * default program_start forwards to host_spawn, which collects finished children before it starts
 * and records a new one.
 */
#include "host/backend.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace {

host_backend default_backend;
host_backend* current = &default_backend;  // the one host_set installed last
host_input_if* input = &default_backend;
host_view_if* view = &default_backend;
host_hooks_if* hooks = &default_backend;
host_ui_if* ui = &default_backend;

template <class T>
T* swap_in(T*& slot, T* next) {
  T* old = slot;
  // Null selects the default, so a slot is never null and the accessors can dereference it.
  slot = next ? next : static_cast<T*>(&default_backend);
  return old;
}

// Children started by host_spawn that have not been reaped yet. They are not
// waited for; finished ones are collected at the next start.
std::vector<pid_t> children;

void reap_children() {
  for (size_t i = 0; i < children.size();) {
    int status = 0;
    pid_t r = waitpid(children[i], &status, WNOHANG);
    // waitpid gives 0 while the child still runs. ECHILD means nothing is left to collect, so that
    // entry goes too. The last entry fills the gap, so i stays to examine it.
    if (r == children[i] || (r < 0 && errno == ECHILD)) {
      children[i] = children.back();
      children.pop_back();
    } else {
      ++i;
    }
  }
}

}  // namespace

host_input_if& host_input() { return *input; }
host_input_if* host_input_set(host_input_if* next) { return swap_in(input, next); }
host_view_if& host_view() { return *view; }
host_view_if* host_view_set(host_view_if* next) { return swap_in(view, next); }
host_hooks_if& host_hooks() { return *hooks; }
host_hooks_if* host_hooks_set(host_hooks_if* next) { return swap_in(hooks, next); }
host_ui_if& host_ui() { return *ui; }
host_ui_if* host_ui_set(host_ui_if* next) { return swap_in(ui, next); }

// Returns what the last host_set installed, even when a single-concern setter has replaced a
// pointer since.
host_backend* host_set(host_backend* backend) {
  host_backend* old = current;
  current = backend ? backend : &default_backend;
  host_input_set(current);
  host_view_set(current);
  host_hooks_set(current);
  host_ui_set(current);
  return old;
}

bool host_hooks_if::program_start(const std::vector<std::string>& argv, const std::string& folder,
                                  int& error_code) {
  return host_spawn(argv, folder, error_code);
}

bool host_spawn(const std::vector<std::string>& argv, const std::string& folder, int& error_code) {
  reap_children();
  if (argv.empty() || argv[0].empty()) {
    error_code = ENOENT;
    return false;
  }
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  int rc = posix_spawn_file_actions_init(&actions);
  if (rc != 0) {
    error_code = rc;
    return false;
  }
  // These calls return the error number instead of setting errno; a failed step skips the later
  // ones, so rc keeps the first error.
  if (!folder.empty()) rc = posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // The program gets standard input, output and error only: a descriptor
  // that a library opened without close-on-exec is not handed on either.
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#endif
  pid_t pid = 0;
  if (rc == 0) rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error_code = rc;
    return false;
  }
  children.push_back(pid);
  error_code = 0;
  return true;
}
