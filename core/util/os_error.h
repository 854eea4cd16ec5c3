#pragma once

#include <string>
#include <system_error>

namespace varnell_core::util {

// A file-system failure as the user reads it: the system's message, then " (os error N)".
std::string os_error_text(int error);
std::string os_error_text(const std::error_code& error);

}  // namespace varnell_core::util
