// varnell: the desktop program. Its entry does nothing but hand its arguments to the
// application builder.
#include <cstdio>
#include <string_view>
#include <vector>

#include "app/startup/run.h"

int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  auto options = varnell_app::startup::read_run_options(args);
  if (!options) {
    std::fprintf(stderr, "%s\n", options.error().c_str());
    return 2;
  }
  return varnell_app::startup::run(*options);
}
