#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/paths.h"

// `varnell-devtools discord-fake` run in the background by the devtools tests of the Discord
// bot, its output kept in a file.
namespace varnell_test {

inline std::string read_all(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes `scenario` to DIR/S and runs the fake on it with the token of DIR/T, ready in DIR/R,
// `extra` after those arguments; waits up to 20 s for DIR/R/endpoints.json. Ended by SIGTERM.
class FakeProcess {
 public:
  FakeProcess(const std::filesystem::path& dir, const std::string& scenario,
              std::vector<std::string> extra = {})
      : dir_(dir) {
    write_file(dir / "S", scenario);
    const std::string out = (dir / "fake.out").string();
    std::vector<std::string> args = {
        devtools_path().string(), "discord-fake",       "--scenario", (dir / "S").string(),
        "--token-file",           (dir / "T").string(), "--ready",    (dir / "R").string()};
    args.insert(args.end(), extra.begin(), extra.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 1);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!std::filesystem::exists(dir / "R" / "endpoints.json") &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Ends it; its exit code.
  int stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~FakeProcess() { stop(); }
  FakeProcess(const FakeProcess&) = delete;
  FakeProcess& operator=(const FakeProcess&) = delete;
  std::string output() const { return read_all(dir_ / "fake.out"); }

 private:
  std::filesystem::path dir_;
  pid_t pid_ = -1;
};

}  // namespace varnell_test
