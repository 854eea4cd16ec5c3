#include <cstdio>

#include "commands.h"

namespace varnell_devtools {

int run_request(Args) {
  std::fprintf(stderr, "error: requests are not available yet\n");
  return 1;
}

}  // namespace varnell_devtools
