#pragma once

#include <cstdio>
#include <string_view>

// How every sub-command reports on stderr, with the exit code that goes with it.
namespace varnell_devtools {

// One line of output on stdout, whole also when another thread prints at the same time.
inline void print_line(std::string_view line) {
  flockfile(stdout);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  funlockfile(stdout);
}

// "error: TEXT"; exit code 1.
inline int print_error(std::string_view text) {
  std::fprintf(stderr, "error: %.*s\n", static_cast<int>(text.size()), text.data());
  return 1;
}

// TEXT then the command's usage line; exit code 2.
inline int usage_error(std::string_view usage, std::string_view text) {
  std::fprintf(stderr, "%.*s%.*s", static_cast<int>(text.size()), text.data(),
               static_cast<int>(usage.size()), usage.data());
  return 2;
}

}  // namespace varnell_devtools
