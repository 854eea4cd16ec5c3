#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

// Work that must overlap across processes (two programs on one data directory), and the
// processes a program started.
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

// The pid of the first child of `parent` whose command name is `name` (the kernel cuts it to 15
// characters); -1 when there is none.
inline pid_t child_named(pid_t parent, std::string_view name) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text;
    std::getline(stat, text);
    // "pid (comm) state ppid ...": the name may hold spaces, the last ')' ends it.
    const auto open = text.find('(');
    const auto close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) continue;
    const std::string comm = text.substr(open + 1, close - open - 1);
    std::istringstream rest(text.substr(close + 1));
    char state = 0;
    pid_t ppid = -1;
    rest >> state >> ppid;
    if (ppid == parent && comm == name) return static_cast<pid_t>(std::stol(pid));
  }
  return -1;
}

// The CPU time `pid` has used, user and system, in seconds; a negative value when it is gone.
inline double cpu_seconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return -1;
  const auto close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  // After "pid (comm) ": state is field 3; utime and stime are fields 14 and 15.
  for (int at = 3; at <= 15 && rest >> field; ++at) {
    if (at == 14) user = std::stoull(field);
    if (at == 15) system = std::stoull(field);
  }
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace varnell_test
