// The core library's own translation unit; every module is linked in through CMake.
#include "varnell_core.h"

namespace varnell_core {
const char* version() { return "0.1.0"; }
}  // namespace varnell_core
