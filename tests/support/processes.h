#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

// Work that must overlap across processes (two programs on one data directory).
namespace varnell_test {

// Runs `body(p)` (true on success) in `count` forked processes at once, p = 0 .. count-1,
// and waits for them all: true when every one succeeded.
template <class Body>
bool run_in_processes(int count, Body&& body) {
  std::vector<pid_t> children;
  for (int p = 0; p < count; ++p) {
    const pid_t child = ::fork();
    if (child == 0) ::_exit(body(p) ? 0 : 1);
    if (child < 0) return false;
    children.push_back(child);
  }
  bool all = true;
  for (pid_t child : children) {
    int status = 0;
    all = ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
          all;
  }
  return all;
}

}  // namespace varnell_test
