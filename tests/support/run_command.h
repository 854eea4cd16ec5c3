#pragma once

#include <string>
#include <vector>

namespace varnell_test {

struct CommandOutput {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs a program with arguments (no shell), optional standard input, and collects its output.
CommandOutput run_command(const std::vector<std::string>& argv, const std::string& input = {});

// Runs varnell-devtools with the given arguments.
CommandOutput run_devtools(const std::vector<std::string>& args, const std::string& input = {});

}  // namespace varnell_test
