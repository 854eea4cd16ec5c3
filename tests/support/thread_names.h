#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

// The names of this process's threads, as the kernel lists them.
namespace varnell_test {

// Calls `visit` with the /proc folder of each of this process's threads named `name`.
template <typename Visit>
void each_thread_named(const std::string& name, Visit visit) {
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream comm(task.path() / "comm");
    std::string text;
    std::getline(comm, text);
    if (text == name) visit(task.path());
  }
}

inline int threads_named(const std::string& name) {
  int n = 0;
  each_thread_named(name, [&](const std::filesystem::path&) { ++n; });
  return n;
}

// A joined thread still shows in /proc a moment after pthread_join returns: the kernel wakes
// the joiner when the thread clears its id, before it releases the task. Waits (bounded) for
// the count to reach `count` and answers the last count seen.
inline int threads_named_settled(const std::string& name, int count) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int n = threads_named(name);
  while (n != count && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    n = threads_named(name);
  }
  return n;
}

}  // namespace varnell_test
