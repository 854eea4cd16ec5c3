#pragma once

#include "varnell_version.h"

namespace varnell_core {

// The program's version, CMake's project version ("0.7.0"): the one constant that the log
// header, the application information and shared-session files name.
inline const char* version() { return VARNELL_VERSION; }

}  // namespace varnell_core
