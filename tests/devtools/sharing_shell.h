#pragma once

// A `varnell-devtools shell` fed at 60 Hz on a thread of its own that shares its session (on
// 127.0.0.1) as its script says, writing what it prints to a file: the tests of sharing and
// following read the engineer code from it while it runs, and the rest once it has ended.

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>

#include "support/paths.h"
#include "support/run_command.h"

namespace varnell_test {

class SharingShell {
 public:
  // Starts the shell with `script` (a script file's text) for `max_ms`, its data in `dir`.
  SharingShell(const std::filesystem::path& dir, const std::string& script, int max_ms)
      : out_(dir / "shell.out") {
    const auto script_file = dir / "S.jsonl";
    write_file(script_file, script);
    thread_ = std::thread([this, dir, script_file, max_ms] {
      run_command({"/bin/sh", "-c",
                   "exec \"$0\" shell --data-dir \"$1\" --feed 60 --max-ms \"$4\" --script \"$2\" "
                   "> \"$3\"",
                   devtools_path().string(), (dir / "D").string(), script_file.string(),
                   out_.string(), std::to_string(max_ms)});
    });
  }
  // Joined however the test ends, so a failed assertion reports instead of ending the run.
  ~SharingShell() { join(); }
  SharingShell(const SharingShell&) = delete;
  SharingShell& operator=(const SharingShell&) = delete;

  // The code remote_share_start answered, empty when none came within 20 s.
  std::string code() const {
    const std::regex answer(R"re("request":"remote_share_start","answer":"(gt7eng[a-z0-9]+)")re");
    for (int i = 0; i < 1000; ++i) {
      std::smatch match;
      const std::string text = std::filesystem::exists(out_) ? read_file(out_) : "";
      if (std::regex_search(text, match, answer)) return match[1];
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {};
  }
  // Waits for the shell's end.
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  // What it printed; whole once it has ended.
  std::string out() const { return read_file(out_); }

 private:
  std::filesystem::path out_;
  std::thread thread_;
};

}  // namespace varnell_test
